// The navigation task's one-second tick: everything derived from the
// database position once a second.
#include "nav/t_nav_tick.h"

#include <atomic>
#include <cmath>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_sim.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "navdata/u_nav_track.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/h_tick.h"
#include "runtime/l_mutex.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"

namespace {

// Turns the boat's position, course and speed in the database into track points, distance run, leg
// readouts and alarm conditions. T_NAV_vHandleUpdateTimer runs the steps in a fixed order: the
// position is settled first, then sampling, drift and readouts all work from that one point. The
// plain statics carry state from tick to tick without a lock, so the handler and the setters
// belong on the navigation task's thread. The route, waypoints and track are shared and are
// reached under RES_NAV_DATA.
constexpr TICKS kTickMs = 1000;
// 99 h 59 min: a time to go this long or longer is not shown.
constexpr double kMaxTimeToGo = 359940.0;
constexpr double kDegToRad = 0.017453292519943295;
// In the internal distance unit, like "SNTD", which it replaces when that cannot be read.
constexpr float kDefaultTrackDistance = 5.0f;
constexpr U32 kPlaybackEndFill = 12;
constexpr U16 kNone = 0xFFFF;

// Written by the navigation task; read by others (T_NAV_pTickTimer).
std::atomic<TIMER_INFO*> s_pTickTimer{nullptr};

// Owned by the navigation task's thread.
S32 s_nTrackTickCounter = 0;
BOOLEAN s_bAddPowerOnGapPoint = TRUE;
float s_fDistTraveled = -1.0f;
U32 s_u32NavStartTime = 0;
POINT ptPrevBoatMM{};
POINT s_ptOWT{};
U32 s_u32TimeOWT = 0;

// fmod keeps the sign of its dividend, so 360 is added first: 10 - 350 = -340 becomes 20. Inputs
// must not lie below -360.
double mod360(double a) { return std::fmod(a + 360.0, 360.0); }

bool fetch_u32(FOURCHARID id, U32* v, BOOLEAN* valid = nullptr) {
  return H_DATABASE_bFetchU32(id, v, valid, nullptr) != FALSE;
}
bool fetch_s32(FOURCHARID id, S32* v, BOOLEAN* valid = nullptr) {
  return H_DATABASE_bFetchS32(id, v, valid, nullptr) != FALSE;
}
bool fetch_float(FOURCHARID id, float* v, BOOLEAN* valid = nullptr) {
  return H_DATABASE_bFetchFloat(id, v, valid, nullptr) != FALSE;
}
bool fetch_bool(FOURCHARID id, BOOLEAN* v) { return H_DATABASE_bFetchBoolean(id, v, nullptr, nullptr) != FALSE; }

// Entries written by these helpers never expire: a figure that no longer holds must be overwritten
// or deleted.
void put_float(const char (&id)[5], double value, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), static_cast<float>(value), P_NORMAL, type, nullptr,
                                    DB_NEVER_EXPIRES);
}
void put_s32(const char (&id)[5], S32 value, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_u32(const char (&id)[5], U32 value, DATA_TYPE type) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_bool(const char (&id)[5], BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// The boat: "ILON", "ILAT" readable, valid and not 0.
bool boat_position(POINT* p) {
  S32 x = 0;
  S32 y = 0;
  BOOLEAN vx = FALSE;
  BOOLEAN vy = FALSE;
  if (!fetch_s32(FOURCC("ILON"), &x, &vx) || !fetch_s32(FOURCC("ILAT"), &y, &vy)) return false;
  if (vx == FALSE || vy == FALSE || x == 0 || y == 0) return false;
  *p = POINT{x, y};
  return true;
}

double bearing(POINT from, POINT to) {
  DOUBLE b = 0;
  nv_RouteAngle(&from, &to, &b);
  return b;
}

// The calculation wants both points in degrees and the bearing between them, and gives nautical
// miles. The result is in the internal unit, so it can be compared directly with the limits from
// the database.
double distance(POINT from, POINT to) {
  const DOUBLE b = bearing(from, to);
  POSITION a{};
  POSITION c{};
  nv_MeterToDegr(&from, &a);
  nv_MeterToDegr(&to, &c);
  DOUBLE nm = 0;
  nv_CalcDistance(&a, &c, b, &nm);
  return dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES);
}

// The waypoint of a table slot, when the slot holds one (RES_NAV_DATA held).
bool waypoint_point(U32 index, POINT* p) {
  if (index >= NAV_WAYPOINT_SLOTS) return false;
  const WAYPOINT& w = T_NAV_pWaypointTable()[index];
  if (NAV_SLOT_bIsWaypoint(w.u8StatusBits) == FALSE) return false;
  *p = w.pt;
  return true;
}

// The route point at `at` of the route being navigated, when it names a
// waypoint that exists (RES_NAV_DATA held).
bool route_point(U32 at, POINT* p) {
  if (at >= NAV_ROUTE_POINTS) return false;
  return waypoint_point(T_NAV_pGetCurrentRoute()->anWaypoint[at], p);
}

// ---- Track sampling ----

void sample_track(POINT P, bool haveState, U32 state) {
  ++s_nTrackTickCounter;
  U32 interval = 0;
  if (!fetch_u32(FOURCC("SNTI"), &interval)) return;
  // The sign is tested before the cast, since a negative counter would turn into a huge number and
  // pass. With an interval of 5 the fifth tick goes on.
  if (s_nTrackTickCounter < 0 || static_cast<U32>(s_nTrackTickCounter) < interval) return;
  U32 fix = 0;
  BOOLEAN fixValid = FALSE;
  // The counter is not cleared here, so the first tick with a good fix samples at once.
  if (!fetch_u32(FOURCC("IPFI"), &fix, &fixValid) || fixValid == FALSE || fix == 0) return;

  // One try of the lock covers reading the track and appending to it: the
  // tick never waits on it. Held by another task, the point is dropped.
  const ERC erc = L_MUTEX_Lock(RES_NAV_DATA);
  // Code -23 is handled like success, including the unlock later. Any other code restarts the
  // count, so the next try comes a full interval later.
  if (erc != 0 && erc != -23) {
    s_nTrackTickCounter = 0;
    return;
  }
  TRACK* track = T_NAV_pGetCurrentTrackPtr();
  const TRACK_HEADER& h = track->header;
  // Stands before the distance test, so the room check also runs on passes that add no point.
  T_NAV_vCheckTrackMemory(interval, h.u16Count);

  // An empty track measures from 0,0, which lets the first point through unless the boat is within
  // the threshold of it.
  const POINT last = h.u16Count != 0 ? h.ptLast : POINT{0, 0};
  // Widened to 64 bits so that the subtraction itself cannot overflow.
  const POINT move{U_NAV_s32WrapX(S64{last.x} - P.x), static_cast<S32>(S64{last.y} - P.y)};
  float sntd = kDefaultTrackDistance;
  if (!fetch_float(FOURCC("SNTD"), &sntd)) sntd = kDefaultTrackDistance;
  const double metres = dConvertFromInternal(sntd, D_DISTANCE, U_METRES);
  // Mercator metres at the boat's latitude; the division truncates.
  const S32 threshold = static_cast<S32>(std::lrint(U_NAV_u16ScalingMMPerKm(P.y) * metres) / 1024);
  // A boat still too near leaves the counter alone, so the test is repeated each tick until it has
  // moved far enough.
  if (U_NAV_bDistanceLessThanOrEqual(move, threshold) != FALSE) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }

  const BOOLEAN gap = s_bAddPowerOnGapPoint;
  // Used up by the first pass that gets this far, even if recording is off and no point is stored.
  s_bAddPowerOnGapPoint = FALSE;
  const U16 depth = T_NAV_u16GetDepth();
  const bool simulated = haveState && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE);
  // A simulated boat in ice mode and a stopped track store nothing, yet the counter restarts
  // below.
  if (!(simulated && T_NAV_bInIceMode() != FALSE) && T_NAV_bTrackEnabled() != FALSE) {
    // Where the next entry goes: after the newest one.
    const U16 next = U_NAV_u16RingIndex(h.u16FirstDelta, h.u16Count + NAV_TRACK_RING_ENTRIES - 1u);
    // The index in next had to be worked out before this call, which changes the header it is
    // derived from.
    U_NAV_vAddTrackPoint(track, P, depth, gap);
    U32 now = 0;
    // Only the normal run state writes the journal, so simulated and played-back points stay out
    // of it.
    if (fetch_u32(FOURCC("CCST"), &now) && now == STATE_NORMAL_RUN) T_NAV_vAddCurrentTrackPointsToNVRAM(next);
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  s_nTrackTickCounter = 0;
}

// ---- Readouts ----

struct Leg {
  // Position of the leg's destination in the route; its origin is at nip - 1. read_leg refuses 0,
  // so that subtraction cannot wrap.
  U32 nip;
  float snao, snaa, trk, sog, hdg;
  U32 dwp;
  // sncm lets navigation continue past the final point; ccnc remembers that this point was reached
  // or passed.
  BOOLEAN sncm, ccnc;
};

// Every input of the readouts, or false.
bool read_leg(Leg* l) {
  BOOLEAN sogValid = FALSE;
  BOOLEAN hdgValid = FALSE;
  // An "INIP" of 0 means that no leg is being navigated; the distance run uses the same test.
  if (!fetch_u32(FOURCC("INIP"), &l->nip) || l->nip == 0) return false;
  if (!fetch_float(FOURCC("SNAO"), &l->snao) || !fetch_float(FOURCC("SNAA"), &l->snaa)) return false;
  if (!fetch_u32(FOURCC("IDWP"), &l->dwp) || !fetch_float(FOURCC("ITRK"), &l->trk)) return false;
  if (!fetch_float(FOURCC("ISOG"), &l->sog, &sogValid) || sogValid == FALSE) return false;
  if (!fetch_float(FOURCC("IHDG"), &l->hdg, &hdgValid) || hdgValid == FALSE) return false;
  if (!fetch_bool(FOURCC("SNCM"), &l->sncm) || !fetch_bool(FOURCC("CCNC"), &l->ccnc)) return false;
  float hdc = 0;
  // "IHDC" takes the place of "IHDG" when readable, but "IHDG" must be valid in either case.
  if (fetch_float(FOURCC("IHDC"), &hdc)) l->hdg = hdc;
  return true;
}

void on_arrival(void (*pfComplete)()) { T_NAV_vOnArrival(pfComplete); }

// Steps 9 and 10 of the tick: the readouts of the leg and the alarm call.
void navigation_readouts(POINT P, BOOLEAN drift) {
  Leg leg{};
  if (!read_leg(&leg)) {
    // The alarm call is made without a leg too, so drift is still reported and the leg's
    // conditions are passed as FALSE.
    T_NAV_vUpdateAlarms(FALSE, drift, FALSE, FALSE, on_arrival);
    return;
  }
  POINT D{};
  T_NAV_vCopyWaypointPoint(leg.dwp, &D);
  const double brg = bearing(P, D);
  put_float("IBRG", brg, D_HEADING);
  const double dtg = distance(P, D);
  put_float("IDTG", dtg, D_DISTANCE);
  // The leg's track relative to the bearing of the destination: 0 with the point straight ahead
  // along the leg, 180 with it straight behind.
  const double w = mod360(leg.trk - brg);
  // Positive to the right of the leg. Track 90, bearing 60 and distance 1000 give w = 30 and an
  // error of 500.
  const double xte = dtg * std::sin(w * kDegToRad);
  put_float("IXTE", xte, D_DISTANCE);
  // The part of the speed directed at the destination. It is negative when the boat draws away,
  // which makes the time to go -1.
  const double dcv = leg.sog * std::cos(mod360(leg.hdg - brg) * kDegToRad);
  put_float("IDCV", dcv, D_SPEED);
  const S32 ttg = T_NAV_s32TimeToGo(dtg, dcv);
  put_s32("ITTG", ttg, D_TIME);

  // The destination counts as passed once it is abeam or behind, seen along the leg's track and
  // not along the boat's heading.
  const bool passedNow = w >= 90.0 && w <= 270.0;
  BOOLEAN arrive = leg.snaa > dtg ? TRUE : FALSE;
  BOOLEAN passed = passedNow ? TRUE : FALSE;
  bool published = true;
  U32 count = 0;
  {
    MutexGuard lock(RES_NAV_DATA);
    count = ROUTE_nCount(*T_NAV_pGetCurrentRoute());
  }
  BOOLEAN ccnc = leg.ccnc;
  // The test of count > 0 protects the unsigned count - 1. "IACE" and "IPPD" are not written in
  // this branch.
  if (leg.sncm != FALSE && count > 0 && leg.nip == count - 1) {
    // Continuous navigation past the final point: no arrival figures.
    ccnc = (ccnc != FALSE || arrive != FALSE || passed != FALSE) ? TRUE : FALSE;
    // Cleared only after ccnc has taken them in, so the alarm call below sees neither arrival nor
    // passing.
    arrive = FALSE;
    passed = FALSE;
    published = false;
  } else {
    put_bool("IACE", arrive);
    put_bool("IPPD", passed);
  }
  put_bool("CCNC", ccnc);

  // Distance and time to the route's final point.
  double dtf = dtg;
  bool haveOrigin = false;
  bool haveDestination = false;
  POINT origin{};
  POINT destination{};
  {
    MutexGuard lock(RES_NAV_DATA);
    // Adds the legs after the current one: with 5 points and nip 2, i runs over 2 and 3. count >=
    // 2 is tested first because count - 2 is unsigned. A leg with a missing waypoint adds nothing.
    for (U32 i = leg.nip; count >= 2 && i <= count - 2 && i + 1 < NAV_ROUTE_POINTS; ++i) {
      POINT a{};
      POINT b{};
      if (!route_point(i, &a) || !route_point(i + 1, &b)) continue;
      dtf += distance(a, b);
    }
    haveOrigin = route_point(leg.nip - 1, &origin);
    haveDestination = route_point(leg.nip, &destination);
  }
  put_float("IDTF", dtf, D_DISTANCE);
  const S32 ttf = T_NAV_s32TimeToGo(dtf, dcv);
  put_s32("ITTF", ttf, D_TIME);

  if (haveOrigin) put_float("ICMG", bearing(origin, P), D_HEADING);
  const bool mob = T_NAV_u16MOBWaypoint() != kNone;
  // Speed along the leg's track, whereas "IDCV" is speed along the direct bearing to the
  // destination.
  put_float("IVMG", mob ? 0.0 : leg.sog * std::cos(mod360(leg.hdg - leg.trk) * kDegToRad), D_SPEED);

  double m = 0;
  if (haveDestination) {
    // The distance from the made-good origin, projected on the line from there to the destination:
    // 1000 covered at 60 degrees off that line counts as 500.
    m = distance(s_ptOWT, P) * std::cos(mod360(bearing(s_ptOWT, D) - bearing(s_ptOWT, P)) * kDegToRad);
  }
  U32 idtm = 0;
  fetch_u32(FOURCC("IDTM"), &idtm);
  // Signed and 64 bits wide, so a clock that has gone back gives a negative time and not a huge
  // one.
  const S64 elapsed = S64{idtm} - S64{s_u32TimeOWT};
  if (s_u32NavStartTime == 0) s_u32NavStartTime = idtm;
  H_DATABASE_bUpdateValueS32(FOURCC("IETM"), static_cast<S32>(idtm - s_u32NavStartTime), P_NORMAL);
  // The time test also keeps the division away from zero. Otherwise the entry is deleted, since an
  // old value would never expire.
  if (m > 5.0 && elapsed > 5) {
    put_float("ISMG", m / static_cast<double>(elapsed), D_SPEED);
  } else {
    H_DATABASE_vDeleteEntry(FOURCC("ISMG"));
  }
  // -1 is caught first; added as an unsigned number it would give an arrival one second ago.
  put_u32("IETA", ttg == -1 ? 0xFFFFFFFFu : idtm + static_cast<U32>(ttg), D_DATETIME);
  put_u32("IETF", ttf == -1 ? 0xFFFFFFFFu : idtm + static_cast<U32>(ttf), D_DATETIME);

  if (mob) {
    // Counts from the made-good time; anything outside 0 to 359939 seconds is published as all
    // ones.
    put_u32("MOBT", elapsed >= 0 && elapsed < static_cast<S64>(kMaxTimeToGo) ? static_cast<U32>(elapsed) : 0xFFFFFFFFu,
            D_LONG_TIME);
    T_NAV_vUpdateAlarms(FALSE, drift, FALSE, FALSE, on_arrival);
    return;
  }
  BOOLEAN offCourse = FALSE;
  // A limit of 0 switches the off-course condition off.
  if (leg.snao == 0.0f) {
    offCourse = FALSE;
  } else if (std::fabs(xte) > leg.snao) {
    offCourse = TRUE;
  } else if (!published && passedNow && dtg > leg.snao) {
    // Running straight on past the final point keeps the cross-track error near 0, so the distance
    // from the point is tested instead.
    offCourse = TRUE;
  } else {
    U32 owp = kNone;
    fetch_u32(FOURCC("IOWP"), &owp);
    POINT O{};
    T_NAV_vCopyWaypointPoint(owp, &O);
    // The cross-track error is measured from the endless line through the leg and says nothing
    // about a boat short of its start. With track 90 and the origin bearing 90, r is 0, and the
    // distance to the origin decides.
    const double r = mod360(leg.trk - bearing(P, O));
    // The leg's origin still lies ahead of the boat.
    if (r < 90.0 || r > 270.0) offCourse = distance(P, O) > leg.snao ? TRUE : FALSE;
  }
  T_NAV_vUpdateAlarms(offCourse, drift, passed, arrive, on_arrival);
}

void scan_ais() {
  BOOLEAN on = FALSE;
  if (!fetch_bool(FOURCC("SAIS"), &on) || on == FALSE) return;
  // Held for the whole scan, because target is a pointer into the AIS data.
  MutexGuard lock(RES_AIS_DATA);
  ais_DeviceInfo* target = nullptr;
  for (S32 n = 0; T_NMEA_bScanAisPoints(n, &target) != FALSE;) {
    // A removed target's place is taken by the next one: look again.
    if (T_NMEA_bAisCheckTimeout(target, static_cast<UINT>(n)) != FALSE) continue;
    T_NAV_vUpdateAisAlarm(T_NMEA_bAisHasAlarm(target), target);
    ++n;
  }
}

}  // namespace

U16 T_NAV_u16GetDepth() {
  float metres = 0.0f;
  BOOLEAN valid = FALSE;
  if (!fetch_float(FOURCC("IDEP"), &metres, &valid) || valid == FALSE) return 0;
  // Written as a negated comparison so that a NaN also gives 0.
  if (!(metres > 0.0f)) return 0;
  // 12.34 m gives 1234. The cap gives 65535, the largest value a U16 holds.
  return static_cast<U16>(std::lround(std::fmin(static_cast<double>(metres), 655.35) * 100.0));
}

S32 T_NAV_s32TimeToGo(double dDistance, double dClosingSpeed) {
  // The negated form also sends a NaN speed to -1.
  if (!(dClosingSpeed > 0.0)) return -1;
  // Compared before the conversion: a tiny speed gives no integer at all.
  const double t = std::round(dDistance / dClosingSpeed);
  // Too long a time, infinity and NaN all fail the first test, so the cast below only sees values
  // that fit.
  if (!(t < kMaxTimeToGo) || t < 0.0) return -1;
  return static_cast<S32>(t);
}

void T_NAV_vAddCurrentTrackPointsToNVRAM(U16 nNext) {
  const TRACK* track = T_NAV_pGetCurrentTrackPtr();
  const TRACK_HEADER& h = track->header;
  if (h.u16Count == 0) return;
  if (h.u16Count == 1) {
    // The track holds its first point only: the journal's base point.
    T_NAV_NVRAM_vAddCurrentTrackPoint(track, nNext, kNone, FALSE);
    return;
  }
  const U16 last = U_NAV_u16NewestDeltaIndex(&h);
  // Number of new entries, the newest included. If they run from two before the ring's end to
  // index 1, the sum is 4 less the ring size, and adding the size gives 4.
  S32 n = S32{last} + 1 - S32{nNext};
  if (n < 0) n += static_cast<S32>(NAV_TRACK_RING_ENTRIES);
  U16 next = nNext;
  while (n > 0) {
    const BOOLEAN gap = U_NAV_bTrackDeltaIsGapPoint(track, next);
    T_NAV_NVRAM_vAddCurrentTrackPoint(track, next, last, gap);
    // A gap point takes three ring entries; stepping by one would read its other two as points of
    // their own.
    const U32 step = gap != FALSE ? 3u : 1u;
    next = U_NAV_u16RingIndex(next, step);
    n -= static_cast<S32>(step);
  }
}

void T_NAV_vHandleUpdateTimer() {
  // 1.
  U32 idtm = 0;
  fetch_u32(FOURCC("IDTM"), &idtm);
  // 2. A zoom key held long enough zooms on.
  T_NAV_vCheckZoomKeyHold();
  // 3. Nothing more without a position.
  POINT P{};
  // The simulated boat needs a position here too, so T_NAV_vInitSimulation has to publish the
  // start point before it can move.
  if (!boat_position(&P)) return;
  // 4. The simulated boat moves first.
  U32 state = 0;
  const bool haveState = fetch_u32(FOURCC("CCST"), &state);
  if (haveState && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) && T_NAV_bInIceMode() == FALSE) {
    T_NAV_vUpdateBoatPosition();
    POINT moved{};
    // If the new position cannot be read, the tick goes on with the one from before the move.
    if (boat_position(&moved)) P = moved;
  }
  // 5.-6. Playing backwards takes the newest point off; otherwise sampling.
  U32 mode = 0;
  if (haveState && state == STATE_PLAYBACK && fetch_u32(FOURCC("CPSP"), &mode) &&
      (mode == kPlaybackEndFill || (mode >= 2 && mode <= 5))) {
    MutexGuard lock(RES_NAV_DATA);
    U_NAV_bRemoveTrackPoint(T_NAV_pGetCurrentTrackPtr(), P);
  } else {
    sample_track(P, haveState, state);
  }
  // 7. Distance run.
  U32 nip = 0;
  if (fetch_u32(FOURCC("INIP"), &nip) && nip != 0) {
    // -1 marks that there is no previous position: this tick only stores one, and the next adds
    // the first stretch.
    if (s_fDistTraveled == -1.0f) {
      s_fDistTraveled = 0.0f;
    } else {
      s_fDistTraveled += T_NAV_fDistanceBetweenPoints(&ptPrevBoatMM, &P);
      H_DATABASE_bUpdateValueFloat(FOURCC("IDST"), s_fDistTraveled, P_NORMAL);
    }
    ptPrevBoatMM = P;
  } else {
    // Keeps movement made while not navigating out of the next distance run.
    s_fDistTraveled = -1.0f;
  }
  // 8. Drift from the anchor point.
  BOOLEAN drift = FALSE;
  float cnda = 0.0f;
  S32 anchorY = 0;
  S32 anchorX = 0;
  // A missing or zero "CNDA" switches the drift condition off.
  if (fetch_float(FOURCC("CNDA"), &cnda) && cnda > 0.0f && fetch_s32(FOURCC("IDLT"), &anchorY) &&
      fetch_s32(FOURCC("IDLN"), &anchorX)) {
    drift = distance(P, POINT{anchorX, anchorY}) > cnda ? TRUE : FALSE;
  }
  // 9.-10.
  navigation_readouts(P, drift);
  // 11.
  scan_ais();
  // 12.
  BOOLEAN cursor = FALSE;
  S32 cy = 0;
  S32 cx = 0;
  if (fetch_bool(FOURCC("ICAC"), &cursor) && cursor != FALSE && fetch_s32(FOURCC("ICLT"), &cy) &&
      fetch_s32(FOURCC("ICLN"), &cx)) {
    const POINT cursorMM{cx, cy};
    T_NAV_vUpdateCursorDistAndBearing(&P, &cursorMM);
  }
}

const void* T_NAV_pTickTimer() { return s_pTickTimer.load(); }

void T_NAV_vStartUpdateTimer() {
  // A second start would overwrite the pointer and leave the first timer running with no way to
  // stop it.
  if (s_pTickTimer.load() != nullptr) return;
  s_pTickTimer.store(L_TIMER_Start(nullptr, kTickMs, kTickMs, SEMA_TIMER_NAV));
}

void T_NAV_vResetDistanceRun() { s_fDistTraveled = -1.0f; }
void T_NAV_vSetNavStartTime(U32 u32Time) { s_u32NavStartTime = u32Time; }
// Point and time belong together: "ISMG" divides the distance made good from the one by the
// seconds since the other.
void T_NAV_vSetMadeGoodOrigin(POINT pt, U32 u32Time) {
  s_ptOWT = pt;
  s_u32TimeOWT = u32Time;
}
POINT T_NAV_ptMadeGoodOrigin() { return s_ptOWT; }
U32 T_NAV_u32MadeGoodTime() { return s_u32TimeOWT; }
S32 T_NAV_nTrackTickCounter() { return s_nTrackTickCounter; }

void T_NAV_vResetTrackControlForTests();

void T_NAV_vResetTickForTests() {
  // The exchange takes the pointer out in one step, so a timer is stopped and released once only.
  if (TIMER_INFO* timer = s_pTickTimer.exchange(nullptr)) {
    L_TIMER_Stop(timer);
    L_TIMER_Release(timer);
  }
  s_nTrackTickCounter = 0;
  s_bAddPowerOnGapPoint = TRUE;
  s_fDistTraveled = -1.0f;
  s_u32NavStartTime = 0;
  ptPrevBoatMM = POINT{};
  s_ptOWT = POINT{};
  s_u32TimeOWT = 0;
  T_NAV_vResetTrackControlForTests();
}
