// The boat simulator: its start, its step once a tick (mode, square course,
// rudder, movement, speed, publication) and its start point from the cursor.
#include "nav/t_nav_sim.h"

#include <algorithm>
#include <cmath>
#include <mutex>

#include "nav/nav_hooks.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "navdata/datum.h"
#include "navdata/magvar.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "text/phrases.h"

namespace {

constexpr double kDegToRad = 0.017453292519943295;
// The factor is about 0.134 m/s per unit of thrust, so a thrust of 10 gives about 1.34 m/s in
// choose_mode.
constexpr float kLinkSpeedPerThrust = 0.1f * 1.34112f;  // thrust setting to m/s
constexpr float kSquareSpeed = 2.5f;
constexpr float kSquareTurnGain = 0.2f;
constexpr float kLinkTurnGain = 0.8f;
constexpr float kMaxRudder = 20.0f;
// Measured from the boat to the aim point in follow_square. A step covers a finite distance, so
// the boat seldom lands exactly on a corner and needs this margin to count as arrived.
constexpr double kAimReached = 15.0;  // internal distance units
constexpr U32 kWeavePeriodMs = 20000;
constexpr U32 kWeaveWindowMs = 4000;

struct DOUBLE_POINT {
  double dX;
  double dY;
};

struct BOAT_DESCRIPTOR {
  double fHeadingDegrees;
  float fSpeedMetresPerSecond;
  float fSpeedLimitMetresPerSecond;
  float fTurnGain;
  // Degrees turned in one step for each degree of rudder and each m/s of speed. At 2.5 m/s, gain
  // 0.2 and the full 20 degrees of rudder, a step turns the boat 10 degrees.
  float fRudderAngle;
  float fAccelerationMetresPerSecondPerSecond;
  // Kept as doubles so that the fraction of a unit left over by each step adds up. Rounding
  // happens in boat_point, on a copy, never on this value.
  DOUBLE_POINT CurrentPositionDoubleMM;
};

struct SIMULATION_STEP {
  // The sign decides how fSpeedLimit is read in accelerate: above zero the limit is a ceiling,
  // otherwise it is a floor.
  float fAcceleration;
  float fSpeedLimit;
  POINT ptAimpoint;  // east, north of the start point
};

// The corners of a square with sides of 1000, run north, west, south and east: (0, 1000), (-1000,
// 1000), (-1000, 0), then the start point again. The speed values of an entry apply from the
// moment the boat sets off for that corner.
constexpr SIMULATION_STEP s_BoatSimulatorAimPoints[4] = {
    {0.1f, 2.5f, {0, 1000}},
    {-0.05f, 2.0f, {-1000, 1000}},
    {0.1f, 2.5f, {-1000, 0}},
    {-0.1f, 2.5f, {0, 0}},
};
// Degrees added to the rudder, one entry per step. The eight entries sum to zero, so a full cycle
// swings the boat to both sides without favouring one.
constexpr S32 s_as32RudderAdjustment[8] = {0, -7, -15, -7, 0, 7, 15, 7};

// The menu task (start position) and the navigation task (init, step) both
// reach the boat.
std::mutex s_simMutex;
// The gain is zero until init_locked has run, and steer divides by it, so the initialisation has
// to come before the first step.
BOAT_DESCRIPTOR s_Boat{};
POINT s_ptSimulationStartPoint{};
POINT s_ptAbsoluteAimPoint{};
// The corner being steered for, not the last one reached.
U32 s_u32IndexInAimpointList = 0;
BOOLEAN s_bSimulatingSquare = TRUE;
// TRUE when the last step ran with the link on. Comparing it with the present state lets
// choose_mode act once on each change instead of on every tick.
BOOLEAN s_bIhelmoOn = FALSE;
BOOLEAN s_bCurrentNavInProgress = FALSE;
POINT s_ptTempRestoreAbsoluteAimPoint{};
U32 s_u32TempRestoreIndexInAimpointList = 0;
U32 s_u32RudderAdjustmentIndex = 0;
TICKS s_TimeStamp = 0;

// The reference to an array of five characters accepts just a four-letter literal with its
// terminator; an id of another length does not compile.
void put_u32(const char (&id)[5], U32 v, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_s32(const char (&id)[5], S32 v, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_float(const char (&id)[5], float v, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
// The value starts as FALSE, so an item that the fetch does not fill counts as off.
BOOLEAN setting(const char (&id)[5]) {
  BOOLEAN on = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC(id), &on, nullptr, nullptr);
  return on != FALSE ? TRUE : FALSE;
}

bool simulated_state() {
  U32 state = 0;
  return H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE &&
         (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE);
}

// Takes 64 bits so that a start point near the limit plus an offset cannot overflow before it is
// wrapped. One turn is added or taken off, so the input may lie at most one turn outside the
// range.
S32 wrap_x(S64 x) {
  if (x > NV_X_LIMIT) x -= NV_X_WRAP;
  if (x < -NV_X_LIMIT) x += NV_X_WRAP;
  return static_cast<S32>(x);
}

// East and west wrap round the globe, but north and south have no far side to come back on, so y
// is held at the limit instead.
POINT offset_from_start(POINT offset) {
  return POINT{wrap_x(static_cast<S64>(s_ptSimulationStartPoint.x) + offset.x),
               static_cast<S32>(std::clamp<S64>(static_cast<S64>(s_ptSimulationStartPoint.y) + offset.y,
                                                -NV_Y_LIMIT, NV_Y_LIMIT))};
}

// Degrees in the user's datum when "SDTM" can be read.
POSITION user_datum(POSITION wgs) {
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    WGS84_2_Datum(wgs.lat, wgs.lon, &wgs.lat, &wgs.lon, static_cast<DATUM_PLANE>(datum));
  }
  return wgs;
}

POINT boat_point() {
  return POINT{wrap_x(std::lrint(s_Boat.CurrentPositionDoubleMM.dX)),
               static_cast<S32>(std::lrint(s_Boat.CurrentPositionDoubleMM.dY))};
}

// fmod keeps the sign of its input, so a negative angle needs the extra turn: -90 becomes 270, and
// 450 becomes 90.
double normalise_360(double degrees) {
  double h = std::fmod(degrees, 360.0);
  if (h < 0.0) h += 360.0;
  return h;
}

// The caller holds s_simMutex. The aim point goes back to the first corner, but
// s_u32IndexInAimpointList is left as it is; T_NAV_vRestartSimulatorPattern is what sets it to 0.
void init_locked() {
  U32 time = NAV_SIM_START_TIME;
  // Read before the last line of this function sets "IDTM" back to the start time, so the magnetic
  // variation is worked out for the time in force until now.
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &time, nullptr, nullptr);
  // 1.
  POINT start{};
  POSITION startDeg{NAV_SIM_DEFAULT_LAT, NAV_SIM_DEFAULT_LON};
  S32 north = 0;
  S32 east = 0;
  // Both halves must be readable. With just one of them the default position is used whole, never
  // a mix of a stored and a default coordinate. Either way start and startDeg describe the same
  // point.
  if (H_DATABASE_bFetchS32(FOURCC("SNLT"), &north, nullptr, nullptr) != FALSE &&
      H_DATABASE_bFetchS32(FOURCC("SNLN"), &east, nullptr, nullptr) != FALSE) {
    start = POINT{east, north};
    nv_MeterToDegr(&start, &startDeg);
  } else {
    nv_DegrToMeter(&startDeg, &start);
  }
  NAV_hooks().setMWLSimulationPosition(startDeg.lat, startDeg.lon);
  // 2.
  s_Boat.fHeadingDegrees = 90.0;
  s_Boat.fSpeedMetresPerSecond = 0.0f;
  s_Boat.fRudderAngle = 0.0f;
  s_Boat.fTurnGain = kSquareTurnGain;
  s_Boat.fAccelerationMetresPerSecondPerSecond = 0.1f;
  s_Boat.fSpeedLimitMetresPerSecond = kSquareSpeed;
  s_Boat.CurrentPositionDoubleMM = DOUBLE_POINT{static_cast<double>(start.x), static_cast<double>(start.y)};
  s_ptSimulationStartPoint = start;
  s_ptAbsoluteAimPoint = offset_from_start(POINT{0, 1000});
  // Resuming before anything was saved goes back to this leg, never to a
  // point of its own.
  s_ptTempRestoreAbsoluteAimPoint = s_ptAbsoluteAimPoint;
  s_u32TempRestoreIndexInAimpointList = s_u32IndexInAimpointList;
  // The first step moves one tick's distance.
  L_TIMER_GetElapsed(&s_TimeStamp);
  // 3.
  const POSITION shown = user_datum(startDeg);
  // 4.
  put_u32("IPFI", 2);
  static const U8 kSatellites[9][4] = {{4, 72, 123, 166}, {7, 191, 13, 166}, {28, 43, 71, 166},
                                       {24, 166, 115, 168}, {20, 24, 27, 165}, {9, 22, 145, 35},
                                       {5, 136, 158, 159}, {2, 10, 43, 0},    {8, 59, 159, 168}};
  for (U32 i = 0; i < 9; ++i) {
    const U8* b = kSatellites[i];
    // The first byte lands in the lowest eight bits. The casts come before the shifts because a
    // byte above 127 moved up by 24 as a signed int would run into the sign bit.
    const U32 value = b[0] | static_cast<U32>(b[1]) << 8 | static_cast<U32>(b[2]) << 16 | static_cast<U32>(b[3]) << 24;
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID('I', 'S', 'A', static_cast<char>('1' + i)), value, P_NORMAL,
                                    D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  put_u32("IGSM", 3);
  put_float("IHDP", 1.0f);
  put_float("IEPE", 5.3f, D_DISTANCE);
  put_float("IALT", 330.0f, D_DEPTH);
  put_s32("ILAT", start.y, D_POSITION_LAT_MM);
  put_s32("ILON", start.x, D_POSITION_LON_MM);
  put_u32("CGPS", 7);
  put_float("ILTD", static_cast<float>(shown.lat), D_POSITION_LAT);
  put_float("ILND", static_cast<float>(shown.lon), D_POSITION_LON);
  // The cursor items take the start point as well. They are the ones
  // T_NAV_vSetBoatSimulationStartPosition reads when the cursor is active.
  put_s32("ICLT", start.y, D_POSITION_LAT_MM);
  put_s32("ICLN", start.x, D_POSITION_LON_MM);
  put_float("ICTD", static_cast<float>(shown.lat), D_POSITION_LAT);
  put_float("ICND", static_cast<float>(shown.lon), D_POSITION_LON);
  put_float("IHDG", 0.0f, D_HEADING);
  // T_NAV_vUpdateBoatPosition does nothing until "ISOG", "IHDG" and "IDTM" can all be read, so
  // writing them here is also what lets the steps begin.
  put_float("ISOG", 0.0f, D_SPEED);
  put_float("IMGV", static_cast<float>(dMagneticVariation(0.0, startDeg.lat, startDeg.lon, time)));
  put_u32("IDTM", NAV_SIM_START_TIME, D_DATETIME);
}

// 1. The mode of this tick.
void choose_mode(bool linkOn, bool navigating) {
  if (!linkOn) {
    s_Boat.fSpeedMetresPerSecond = kSquareSpeed;
    s_Boat.fSpeedLimitMetresPerSecond = kSquareSpeed;
    if (s_bIhelmoOn != FALSE) {
      s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint;
      s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
      s_Boat.fTurnGain = kSquareTurnGain;
      s_bSimulatingSquare = TRUE;
      s_bCurrentNavInProgress = FALSE;
      s_bIhelmoOn = FALSE;
    }
    if (navigating) {
      U32 destination = 0xFFFF;
      H_DATABASE_bFetchU32(FOURCC("IDWP"), &destination, nullptr, nullptr);
      // The current aim is passed in as the starting value, so if no waypoint is copied the boat
      // keeps its course.
      POINT aim = s_ptAbsoluteAimPoint;
      T_NAV_vCopyWaypointPoint(destination, &aim);
      s_ptAbsoluteAimPoint = aim;
      s_ptTempRestoreAbsoluteAimPoint = aim;
      s_bCurrentNavInProgress = TRUE;
      // Keeps follow_square from swapping the destination for the next corner when the boat
      // arrives there.
      s_bSimulatingSquare = FALSE;
    } else if (s_bCurrentNavInProgress != FALSE) {
      s_bCurrentNavInProgress = FALSE;
      s_ptAbsoluteAimPoint = s_ptTempRestoreAbsoluteAimPoint;
      s_u32IndexInAimpointList = s_u32TempRestoreIndexInAimpointList;
      s_bSimulatingSquare = TRUE;
    }
    return;
  }
  // Done on the first step with the link only. The gain stays until the link goes off, when the
  // branch above puts the square's gain back.
  if (s_bIhelmoOn == FALSE) s_Boat.fTurnGain = kLinkTurnGain;
  s_bIhelmoOn = TRUE;
  float speed = 0.0f;
  if (setting("IPRP") != FALSE) {
    float thrust = 0.0f;
    H_DATABASE_bFetchFloat(FOURCC("IPPT"), &thrust, nullptr, nullptr);
    // A thrust that is no number moves nothing.
    if (std::isfinite(thrust)) speed = thrust * kLinkSpeedPerThrust;
  }
  s_Boat.fSpeedMetresPerSecond = speed;
  // With speed and limit equal, accelerate ends at this same speed whichever sign the acceleration
  // has, unless follow_square sets a new limit in the same step or "SICE" is on.
  s_Boat.fSpeedLimitMetresPerSecond = speed;
}

// 2. The next leg of the square once the boat is at its aim point.
void follow_square(POINT boat) {
  if (s_bSimulatingSquare == FALSE) return;
  if (T_NAV_fDistanceBetweenPoints(&boat, &s_ptAbsoluteAimPoint) >= kAimReached) return;
  // The modulo closes the course: after entry 3, the start point, comes entry 0 again.
  s_u32IndexInAimpointList = (s_u32IndexInAimpointList + 1) % 4;
  s_u32TempRestoreIndexInAimpointList = s_u32IndexInAimpointList;
  const SIMULATION_STEP& step = s_BoatSimulatorAimPoints[s_u32IndexInAimpointList];
  s_Boat.fAccelerationMetresPerSecondPerSecond = step.fAcceleration;
  s_Boat.fSpeedLimitMetresPerSecond = step.fSpeedLimit;
  // Each corner is measured from the start point, not from the boat, so turning up to 15 units
  // early does not make the square drift lap by lap.
  s_ptAbsoluteAimPoint = offset_from_start(step.ptAimpoint);
}

// 3. The rudder toward the aim point, with the weave while navigating.
void steer(POINT boat, bool navigating) {
  // The formula below divides by the speed, and a boat that stands still cannot turn anyway.
  if (s_Boat.fSpeedMetresPerSecond == 0.0f) {
    s_Boat.fRudderAngle = 0.0f;
  } else {
    double bearing = 0.0;
    nv_RouteAngle(&boat, &s_ptAbsoluteAimPoint, &bearing);
    double error = normalise_360(bearing - s_Boat.fHeadingDegrees);
    // Chooses the shorter way round. From heading 350 to bearing 10 the difference -340 becomes
    // 20, a turn to the right; a difference of 270 becomes -90, to the left.
    if (error > 180.0) error -= 360.0;
    // The inverse of the turn in move, so an error small enough for the clamp is closed in one
    // step. At 2.5 m/s and gain 0.2 the divisor is 0.5: an error of 4 gives a rudder of 8 and a
    // turn of 4, while an error of 90 is held at 20 and turns 10 per step. A change to one formula
    // needs the same change in the other.
    const double rudder = error / (static_cast<double>(s_Boat.fSpeedMetresPerSecond) * s_Boat.fTurnGain);
    s_Boat.fRudderAngle = static_cast<float>(std::clamp(rudder, -static_cast<double>(kMaxRudder),
                                                        static_cast<double>(kMaxRudder)));
  }
  // True for the first 4 seconds of every 20. The adjustment is added after the clamp, so the
  // rudder can reach 35 degrees, and the index carries on in the next window from where it
  // stopped.
  if (navigating && H_TICK_u32ReadFreeRunningTimerInMilliSeconds() % kWeavePeriodMs < kWeaveWindowMs) {
    s_u32RudderAdjustmentIndex = (s_u32RudderAdjustmentIndex + 1) % 8;
    s_Boat.fRudderAngle += static_cast<float>(s_as32RudderAdjustment[s_u32RudderAdjustmentIndex]);
  }
}

// 5. The movement over dt milliseconds.
void move(TICKS dt) {
  BOOLEAN liveMap = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("CMWL"), &liveMap, nullptr, nullptr);
  if (liveMap != FALSE && simulated_state()) {
    // The live map's simulation track drives the boat.
    POSITION pos{};
    float lat = 0.0f;
    float lon = 0.0f;
    float heading = 0.0f;
    H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr);
    H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr);
    H_DATABASE_bFetchFloat(FOURCC("IHDG"), &heading, nullptr, nullptr);
    pos.lat = lat;
    pos.lon = lon;
    POINT pt{};
    // When the conversion fails the boat stays at its last position, though the heading below is
    // still taken over.
    if (NV_bSucceeded(nv_DegrToMeter(&pos, &pt))) {
      s_Boat.CurrentPositionDoubleMM = DOUBLE_POINT{static_cast<double>(pt.x), static_cast<double>(pt.y)};
    }
    s_Boat.fHeadingDegrees = static_cast<float>(normalise_360(heading + 360.0));
    return;
  }
  DOUBLE_POINT& at = s_Boat.CurrentPositionDoubleMM;
  // The scale depends on the latitude, so it is fetched anew for each step at the position where
  // the step begins.
  const double k = U_NAV_u16ScalingMMPerKm(static_cast<S32>(std::lrint(at.dY)));
  const double distance = s_Boat.fSpeedMetresPerSecond * (1.0 / 1024.0) * (static_cast<double>(dt) * 0.001) * k;
  // Heading runs clockwise from north, hence sine for east and cosine for north: at 90 degrees
  // only x grows. The move uses the old heading; the turn below takes effect in the next step.
  at.dX += std::sin(s_Boat.fHeadingDegrees * kDegToRad) * distance;
  at.dY += std::cos(s_Boat.fHeadingDegrees * kDegToRad) * distance;
  // The x axis closes on itself at 180 degrees.
  if (at.dX > NV_X_LIMIT) at.dX -= NV_X_WRAP;
  if (at.dX < -NV_X_LIMIT) at.dX += NV_X_WRAP;
  // Per step, not per millisecond: dt has no part in it, so more frequent steps turn the boat
  // faster.
  const double turn = static_cast<double>(s_Boat.fSpeedMetresPerSecond) * s_Boat.fTurnGain * s_Boat.fRudderAngle;
  s_Boat.fHeadingDegrees = static_cast<float>(normalise_360(s_Boat.fHeadingDegrees + 360.0 + turn));
}

// 6. The speed after dt milliseconds of acceleration, stopped at the limit.
void accelerate(TICKS dt) {
  if (setting("SICE") != FALSE) {
    s_Boat.fSpeedMetresPerSecond = 0.0f;
    return;
  }
  const float accel = s_Boat.fAccelerationMetresPerSecondPerSecond;
  float speed = s_Boat.fSpeedMetresPerSecond + static_cast<float>(static_cast<double>(dt) * 0.001 * accel);
  // Speeding up stops at the limit from below, slowing down from above. From 2.5 m/s at -0.05 for
  // 1000 ms the result is 2.45 with a limit of 2.0. An acceleration of zero takes the second
  // branch.
  speed = accel > 0.0f ? std::min(speed, s_Boat.fSpeedLimitMetresPerSecond)
                       : std::max(speed, s_Boat.fSpeedLimitMetresPerSecond);
  s_Boat.fSpeedMetresPerSecond = speed;
}

// 7. What a receiver would publish.
void publish(U32 time, bool linkOn) {
  put_float("ISOG", s_Boat.fSpeedMetresPerSecond, D_SPEED);
  put_float("IHDG", static_cast<float>(s_Boat.fHeadingDegrees), D_HEADING);
  // Tenths of a degree with the rest cut off: 123.46 is sent as 1234.
  if (linkOn) put_s32("IPMH", static_cast<S32>(s_Boat.fHeadingDegrees * 10.0), D_UNKNOWN);
  const POINT pt = boat_point();
  put_s32("ILAT", pt.y, D_POSITION_LAT_MM);
  put_s32("ILON", pt.x, D_POSITION_LON_MM);
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  // Uses the position before the datum shift; only the two degree items below are given in the
  // user's datum.
  put_float("IMGV", static_cast<float>(dMagneticVariation(0.0, pos.lat, pos.lon, time)));
  const POSITION shown = user_datum(pos);
  put_float("ILTD", static_cast<float>(shown.lat), D_POSITION_LAT);
  put_float("ILND", static_cast<float>(shown.lon), D_POSITION_LON);
  // The clock gains one per step, whatever time really passed.
  put_u32("IDTM", time + 1, D_DATETIME);
}

// 8.
void request_redraw() {
  // Other views get no signal. The combination with instruments counts only while its left window
  // is the current split.
  const LAYER_ID view = U_VIEW_eCurrentView();
  if (T_NAV_bIsMyChartView(UNKNOWN_VIEW) != FALSE || view == BIRDS_EYE_VIEW_PRIORITY ||
      view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ||
      (view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY && U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW)) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  }
}

}  // namespace

// Takes the mutex itself, and std::mutex is not recursive, so code that already holds it must call
// init_locked instead.
void T_NAV_vInitSimulation() {
  std::lock_guard<std::mutex> lock(s_simMutex);
  init_locked();
}

// The boat and the aim point stay where they are until init_locked runs; together the two give a
// course that begins at corner 0 with a matching index.
void T_NAV_vRestartSimulatorPattern() {
  std::lock_guard<std::mutex> lock(s_simMutex);
  s_u32IndexInAimpointList = 0;
  s_bSimulatingSquare = TRUE;
}

void T_NAV_vSetBoatSimulationStartPosition() {
  BOOLEAN active = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("ICAC"), &active, nullptr, nullptr);
  POINT cursor{};
  bool known = false;
  if (active != FALSE) {
    known = H_DATABASE_bFetchS32(FOURCC("ICLT"), &cursor.y, nullptr, nullptr) != FALSE &&
            H_DATABASE_bFetchS32(FOURCC("ICLN"), &cursor.x, nullptr, nullptr) != FALSE;
    // The sonar cursor activates before it publishes a position: answered
    // as an inactive cursor.
    if (!known) log_me("simulation position: cursor position unknown");
  }
  if (!known) {
    T_NAV_vSetNavUINote(&Position_Cursor_First, nullptr, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  // Stored before the initialisation below, which reads the start point back from these two items.
  // Outside the simulation states they simply wait for the next initialisation.
  put_s32("SNLT", cursor.y, D_POSITION_LAT_MM);
  put_s32("SNLN", cursor.x, D_POSITION_LON_MM);
  POSITION pos{};
  nv_MeterToDegr(&cursor, &pos);
  NAV_hooks().setMWLSimulationPosition(pos.lat, pos.lon);
  if (simulated_state()) T_NAV_vInitSimulation();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_NAV_vUpdateBoatPosition() {
  std::lock_guard<std::mutex> lock(s_simMutex);
  float sog = 0.0f;
  float hdg = 0.0f;
  U32 time = 0;
  // The speed and heading read here are not used further; the test is whether the items exist.
  // Only the time goes on, to publish.
  if (H_DATABASE_bFetchFloat(FOURCC("ISOG"), &sog, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchFloat(FOURCC("IHDG"), &hdg, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchU32(FOURCC("IDTM"), &time, nullptr, nullptr) == FALSE) {
    return;
  }
  const bool linkOn = setting("SINE") != FALSE;
  U32 inip = 0;
  const bool navigating = H_DATABASE_bFetchU32(FOURCC("INIP"), &inip, nullptr, nullptr) != FALSE && inip != 0;
  choose_mode(linkOn, navigating);
  // Taken before the move, so the arrival test and the steering both judge the same position.
  const POINT boat = boat_point();
  follow_square(boat);
  steer(boat, navigating);
  // Read once and shared, so that movement and acceleration cover the same span of time.
  const TICKS dt = L_TIMER_GetElapsed(&s_TimeStamp);
  move(dt);
  accelerate(dt);
  publish(time, linkOn);
  request_redraw();
}

// Copied under the mutex, so the values all belong to the same finished step. They are matched by
// position, so their order must follow the members of NAV_SIM_STATE.
NAV_SIM_STATE T_NAV_SIM_state() {
  std::lock_guard<std::mutex> lock(s_simMutex);
  return NAV_SIM_STATE{s_Boat.fHeadingDegrees,
                       s_Boat.fSpeedMetresPerSecond,
                       s_Boat.fSpeedLimitMetresPerSecond,
                       s_Boat.fTurnGain,
                       s_Boat.fRudderAngle,
                       s_Boat.fAccelerationMetresPerSecondPerSecond,
                       s_Boat.CurrentPositionDoubleMM.dX,
                       s_Boat.CurrentPositionDoubleMM.dY,
                       s_ptSimulationStartPoint,
                       s_ptAbsoluteAimPoint,
                       s_u32IndexInAimpointList,
                       s_bSimulatingSquare};
}

// Restores the values the statics have at program start, including a turn gain of zero, so a test
// must initialise the simulation before it steps the boat.
void T_NAV_vResetSimulatorForTests() {
  std::lock_guard<std::mutex> lock(s_simMutex);
  s_Boat = BOAT_DESCRIPTOR{};
  s_ptSimulationStartPoint = POINT{};
  s_ptAbsoluteAimPoint = POINT{};
  s_u32IndexInAimpointList = 0;
  s_bSimulatingSquare = TRUE;
  s_bIhelmoOn = FALSE;
  s_bCurrentNavInProgress = FALSE;
  s_ptTempRestoreAbsoluteAimPoint = POINT{};
  s_u32TempRestoreIndexInAimpointList = 0;
  s_u32RudderAdjustmentIndex = 0;
  s_TimeStamp = 0;
}
