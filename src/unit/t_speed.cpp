/*
 * Turns each poll of the paddle wheel, or the GPS speed found in the database, into published
 * speeds and a running trip log. T_SPEED_vMain sets up once through T_SPEED_vStart and then sleeps
 * on two semaphores: mail changes the calibration and the mode flags, the timer leads to
 * T_SPEED_vPollSensor. A poll feeds the water speed and the trip totals, each with a first-time
 * step that registers menus and readouts. Polling waits for the run command unless the unit is in
 * the inline test, and it ends with the shutdown message. The trip-log renderer shares only
 * database items with the task.
 */
#include "unit/t_speed.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>
#include <cstdlib>

#include "assets/images.h"
#include "board/h_speed.h"
#include "graphics/g_fonts.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "unit/t_info_draw.h"
#include "unit/u_info.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_speed";
constexpr SEMA kWaitList[] = {SEMA_MBOX_SPEED, SEMA_TIMER_SPEED, 0};
constexpr TICKS kPollMs = 1000;
constexpr U32 kWaterSpeedTimeOut = 4;
constexpr U32 kSpeedTimeOut = 2;
constexpr float kDemoStart = 4.0f;
constexpr float kDemoMin = 4.0f;
constexpr float kDemoMax = 9.9f;
// The ten steps add up to zero, so they favour no direction. From 4.0 a step of 1.25 gives 5.25; a
// step of -0.25 gives 3.75, which is under kDemoMin and goes back to kDemoStart.
constexpr float kDemoSteps[10] = {1.25f, 1.0f, 0.75f, 0.5f, 0.25f, -0.25f, -0.5f, -0.75f, -1.0f, -1.25f};

constexpr MENU_LIMITS speedCalLimits[] = {{U_NONE, -20.0f, 20.0f, 1.0f}};
const MENU_TITLE kSpeedUnitTitles[] = {&Sensor_kph, &Sensor_mph, &Sensor_kts};
// Entry i belongs to title i above, and first_speed passes the counts as literals (3 here, 4 for
// distance), so titles, values and count change together.
const U32 kSpeedUnitValues[] = {U_KPH, U_MPH, U_KNOTS};
const MENU_TITLE kDistanceUnitTitles[] = {&Sensor_Meters_Kilometers, &Sensor_Meters_Nautical_Miles,
                                          &Sensor_Feet_Statute_Miles, &Sensor_Feet_Nautical_Miles};
const U32 kDistanceUnitValues[] = {U_KM, U_NAUT_MILES_M, U_STAT_MILES, U_NAUT_MILES_FT};

// The task's thread (the reads for tests are single words).
S32 s_s32SpeedCalibration = 0;
float s_fTimeLogDistance = 0.0f;
U32 s_u32TimeLogTime = 0;
// Milliseconds not yet counted in s_u32TimeLogTime; a poll that updates the log leaves this below
// 1000.
U32 s_nExcessTicks = 0;
TICKS s_nTicks = 0;
bool s_bPOS_mode = false;
bool s_bInlinetest_mode = false;
bool s_bFirstPaddleWheelDetected = false;
bool s_bWaterSpeedDetected = false;
bool s_bSpeedDetected = false;
bool s_bRunning = false;  // the run command came
bool s_bShutdown = false;
// Holds the invented speed itself, with no factor of ten: the poll uses it directly as its
// reading.
float fCurrentSpeedx10 = kDemoStart;
TIMER_INFO* s_pPollTimer = nullptr;
std::atomic<bool> s_stop{false};

// The priority decides how strong these values are: T_SPEED_vStart writes them as default settings
// and reads SCAS back, CMD_ID_RESET_POS writes them with P_NORMAL. With SFSP cleared, first_speed
// offers the speed readout again.
void set_defaults(U32 p) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUDS"), U_STAT_MILES, p, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUSD"), U_FEET, p, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUSP"), U_MPH, p, D_UNITS, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCAS"), 0, p, D_PERCENT, Sensor_Speed_Calibration, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SFSP"), FALSE, p, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

U32 run_state() {
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
  return state;
}

void publish_trip(float speed) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISPD"), speed, P_NORMAL, D_SPEED, Sensor_Speed, kSpeedTimeOut);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("STLD"), s_fTimeLogDistance, P_NORMAL, D_DISTANCE, nullptr,
                                    DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("STLT"), s_u32TimeLogTime, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  // The leftover milliseconds count here: 10.25 m in 2 s and 50 ms gives 10.25 / 2.05 = 5.0. Until
  // a whole second is logged the average is 0, which also keeps zero out of the divisor.
  const float seconds = static_cast<float>(s_u32TimeLogTime) + static_cast<float>(s_nExcessTicks) * 0.001f;
  const float average = s_u32TimeLogTime == 0 ? 0.0f : s_fTimeLogDistance / seconds;
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ITLS"), average, P_NORMAL, D_SPEED, nullptr, kSpeedTimeOut);
}

// Runs once, at the first usable speed, in place of the normal trip step. It adds no distance,
// because there is no earlier time mark to measure from.
void first_speed(float speed) {
  s_bSpeedDetected = true;
  U_MENU_bRegisterMainSelectorMenu(&Sensor_Units_Speed, &UI_Setup, MENU_UNITS_SPEED, FOURCC("SUSP"), 3,
                                   kSpeedUnitTitles, kSpeedUnitValues, M_BASIC);
  U_MENU_bRegisterMainSelectorMenu(&Sensor_Units_Distance, &UI_Setup, MENU_UNITS_DISTANCE, FOURCC("SUDS"), 4,
                                   kDistanceUnitTitles, kDistanceUnitValues, M_BASIC);
  U_MENU_bRegisterMainActionMenu(&Sensor_Triplog_Reset, &UI_Setup, MENU_RESET_TRIP_LOG, T_SPEED_vResetTripLog, TRUE,
                                 M_ADVANCED);
  H_DATABASE_bUpdateEverythingVoidPointer(FOURCC("BTLX"), reinterpret_cast<void*>(&IBRF_vRenderTripLogInfoBox),
                                          P_NORMAL, D_POINTER, Sensor_Triplog, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("BSPD"), FOURCC("ISPD"), P_NORMAL, D_FCID, Sensor_Speed, DB_NEVER_EXPIRES);
  BOOLEAN offered = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SFSP"), &offered, nullptr, nullptr);
  // SFSP remembers that the readout was offered, so it is not forced on the user again except in
  // store mode. The flag is set only when the box accepted it, so a refusal leaves the offer open.
  if (offered == FALSE || s_bPOS_mode) {
    if (U_INFO_bDisplayInInfoBox(FOURCC("BSPD"), 4) != FALSE)
      H_DATABASE_bUpdateValueBoolean(FOURCC("SFSP"), TRUE, P_NORMAL);
  }
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  // Called for its side effect: the mark moves to now, so the next poll measures from here.
  L_TIMER_GetElapsed(&s_nTicks);
  s_nExcessTicks = 0;
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISPD"), speed, P_NORMAL, D_SPEED, Sensor_Speed, kSpeedTimeOut);
  DB_DATA_TYPE d = DB_FLOAT(0.0f);
  DB_ATTRIBUTES da{D_DISTANCE, nullptr, DB_NEVER_EXPIRES};
  // A stored total is kept and 0 is written only when there is none, so the trip log continues
  // across restarts. From here on the variables lead and publish_trip writes them back.
  H_DATABASE_vReadOrSetDefault(FOURCC("STLD"), &d, P_NORMAL, &da);
  DB_DATA_TYPE t = DB_U32(0);
  DB_ATTRIBUTES ta{D_TIME, nullptr, DB_NEVER_EXPIRES};
  H_DATABASE_vReadOrSetDefault(FOURCC("STLT"), &t, P_NORMAL, &ta);
  s_fTimeLogDistance = d.fVal;
  s_u32TimeLogTime = t.u32Val;
  const float average = s_u32TimeLogTime == 0 ? 0.0f : s_fTimeLogDistance / static_cast<float>(s_u32TimeLogTime);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ITLS"), average, P_NORMAL, D_SPEED, nullptr, kSpeedTimeOut);
}

void publish_water_speed(float speed) {
  if (!s_bWaterSpeedDetected) {
    s_bWaterSpeedDetected = true;
    U_MENU_bRegisterMainProgBarMenu(&Sensor_Speed_Calibration, &UI_Setup, MENU_SPEED_CALIBRATION, FOURCC("SCAS"),
                                    speedCalLimits, nullptr, nullptr, &Sensor_Percent_Suffix, M_ADVANCED);
    H_DATABASE_bUpdateEverythingU32(FOURCC("BSTW"), FOURCC("ISTW"), P_NORMAL, D_FCID, Sensor_Water_Speed,
                                    DB_NEVER_EXPIRES);
    L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  }
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISTW"), speed, P_NORMAL, D_SPEED, Sensor_Water_Speed, kWaterSpeedTimeOut);
}

void stop_polling() {
  // A second call does nothing, because the pointer is cleared after the release.
  if (s_pPollTimer == nullptr) return;
  L_TIMER_Stop(s_pPollTimer);
  L_TIMER_Release(s_pPollTimer);
  s_pPollTimer = nullptr;
}

void handle(MSGHEADER* msg) {
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  switch (g->Cmd) {
    case CMD_ID_SHUTDOWN:
      s_bShutdown = true;
      stop_polling();
      break;
    case CMD_ID_NEW_DATA: {
      const auto* nd = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
      if (nd->FourCharId == FOURCC("SCAS")) {
        s_s32SpeedCalibration = nd->dbValue.s32Val;
      } else if (nd->FourCharId == FOURCC("CCST")) {
        // Follows the state both ways, so leaving the store mode ends the invented speed. These
        // messages come only after the run command, which makes the subscription.
        s_bPOS_mode = nd->dbValue.u32Val == STATE_POINT_OF_SALE;
      }
      break;
    }
    case CMD_ID_RESET_POS:
      set_defaults(P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM:
      if (!s_bRunning) {
        // Read directly, because the CCST subscription is made only below and a state set earlier
        // could be missed.
        const U32 state = run_state();
        if (state == STATE_POINT_OF_SALE) s_bPOS_mode = true;
        if (state == STATE_INLINE_TEST) s_bInlinetest_mode = true;
        s_bRunning = true;
        H_DATABASE_bRegisterForDataWithConditions(FOURCC("CCST"), M_SPEED, TRUE, FALSE, FALSE);
      }
      break;
    default:
      break;
  }
}

}  // namespace

const SEMA g_T_SPEED_waitList[3] = {SEMA_MBOX_SPEED, SEMA_TIMER_SPEED, 0};

// The order matters: sensor or invented value, calibration, water speed, and only then may the GPS
// speed replace it for the trip log. So the water speed stays the paddle wheel's even while the
// log runs on GPS.
void T_SPEED_vPollSensor() {
  if (run_state() == STATE_PLAYBACK) return;
  float speed = 0.0f;
  bool valid = H_SPEED_bGetSpeed(&speed) != FALSE;
  if (!valid && s_bPOS_mode) {
    fCurrentSpeedx10 += kDemoSteps[std::rand() % 10];
    if (fCurrentSpeedx10 > kDemoMax || fCurrentSpeedx10 < kDemoMin) fCurrentSpeedx10 = kDemoStart;
    speed = fCurrentSpeedx10;
    valid = true;
  }
  if (valid) {
    // The calibration is a percentage: 5.0 with a setting of 10 becomes 5.5, with -20 it becomes
    // 4.0. The GPS speed below is not scaled.
    speed = speed + static_cast<float>(s_s32SpeedCalibration) * 0.01f * speed;
    if (s_bFirstPaddleWheelDetected || s_bInlinetest_mode) {
      publish_water_speed(speed);
    } else {
      s_bFirstPaddleWheelDetected = true;  // one reading only arms the detection
    }
  } else {
    s_bFirstPaddleWheelDetected = false;
  }
  float sog = 0.0f;
  BOOLEAN sogValid = FALSE;
  if (H_DATABASE_bFetchFloat(FOURCC("ISOG"), &sog, &sogValid, nullptr) != FALSE && sogValid != FALSE) {
    speed = sog;
  } else if (!valid) {
    return;
  }
  if (!s_bSpeedDetected) {
    first_speed(speed);
    return;
  }
  const TICKS elapsed = L_TIMER_GetElapsed(&s_nTicks);
  s_nExcessTicks += elapsed;
  // Metres per second times milliseconds: 5.0 over 1000 ms adds 5 m.
  s_fTimeLogDistance += speed * 0.001f * static_cast<float>(elapsed);
  // Carries whole seconds: 999 left over plus 1002 elapsed is 2001, which adds 2 s and leaves 1 ms
  // for the next poll.
  while (s_nExcessTicks >= 1000) {
    s_nExcessTicks -= 1000;
    ++s_u32TimeLogTime;
  }
  publish_trip(speed);
}

// Variables and items are cleared together: the variables alone would leave the old figures on
// show until the next poll, and the items alone would be overwritten by publish_trip.
void T_SPEED_vResetTripLog() {
  s_fTimeLogDistance = 0.0f;
  H_DATABASE_bUpdateValueFloat(FOURCC("STLD"), 0.0f, P_NORMAL);
  s_u32TimeLogTime = 0;
  H_DATABASE_bUpdateValueU32(FOURCC("STLT"), 0, P_NORMAL);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

void T_SPEED_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_SPEED_vMain", static_cast<long>(syscall(SYS_gettid)));
  // Any result but FALSE means the item was there already, so another task holds this mailbox and
  // the unit resets.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TSPD"), static_cast<U32>(M_SPEED), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Speed Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  set_defaults(P_DEFAULT_SETTING);
  S32 cal = 0;
  // Read back after the defaults, because a stored calibration may outrank the 0 just offered.
  if (H_DATABASE_bFetchS32(FOURCC("SCAS"), &cal, nullptr, nullptr) == FALSE) cal = 0;
  s_s32SpeedCalibration = cal;
  if (H_DATABASE_bRegisterForDataWithConditions(FOURCC("SCAS"), M_SPEED, TRUE, FALSE, FALSE) == FALSE) {
    ERROR_error(kSourceName, __LINE__, "T_SPEED: Database problem");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_SPEED_vInit();
  // Started after the sensor is set up, since an expiry leads to H_SPEED_bGetSpeed.
  s_pPollTimer = L_TIMER_Start(nullptr, kPollMs, kPollMs, SEMA_TIMER_SPEED);
  if (s_pPollTimer == nullptr) {
    ERROR_error(kSourceName, __LINE__, "Unable to allocate a Speed Timer");
    U_RESET_vReset(FALSE, FALSE);
  }
}

void T_SPEED_vHandle(SEMA fired) {
  if (fired == SEMA_MBOX_SPEED) {
    // One signal may stand for several messages, so the mailbox is emptied. After a shutdown they
    // are still received and freed, just not acted on.
    while (MSGHEADER* msg = L_MBOX_Receive(M_SPEED)) {
      if (!s_bShutdown) handle(msg);
      H_MEMORY_vDumpMail(msg);
    }
    return;
  }
  if (fired != SEMA_TIMER_SPEED || s_bShutdown) return;
  if (!s_bRunning) {
    if (run_state() != STATE_INLINE_TEST) return;
    s_bInlinetest_mode = true;
  }
  T_SPEED_vPollSensor();
}

void T_SPEED_vMain() {
  T_SPEED_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // A stop request wakes the wait through the mailbox semaphore, so the flag is checked again
    // before the signal is treated as mail.
    if (s_stop.load()) break;
    T_SPEED_vHandle(fired);
  }
}

double IBRF_dTripLogShownDistance(double dMetres, UNIT_TYPE eUnits) {
  // The unit is picked from the converted value: 92.6 m is 0.05 nautical miles, under 0.1, so
  // U_NAUT_MILES_M gives 92.6 in metres; 500 m in U_KM is 0.5, under 1, and gives 500. At the
  // limit itself the large unit stays.
  const double v = dConvertFromInternal(dMetres, D_DISTANCE, eUnits);
  switch (eUnits) {
    case U_NAUT_MILES_FT:
      return v < 0.1 ? v * 6076.1 : v;
    case U_NAUT_MILES_M:
      return v < 0.1 ? v * 1852.0 : v;
    case U_STAT_MILES:
      return v < 0.1 ? v * 5280.0 : v;
    case U_KM:
      return v < 1.0 ? v * 1000.0 : v;
    default:
      return v;
  }
}

void IBRF_vRenderTripLogInfoBox(BITMAP* pBitmap, POINT* ppt, VIB_DIRECTION, U32 nLang) {
  if (pBitmap == nullptr || ppt == nullptr) return;
  if (H_DATABASE_bFetch(FOURCC("ISPD"), nullptr, nullptr, nullptr) == FALSE) return;
  using namespace t_info_draw;
  const bool w = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const FONT_DEF* bold21 = w ? arialuni_size21_font_def_ptr : myriad_pro_bold_size21_font_def_ptr;
  const FONT_DEF* bold19 = w ? arialuni_size19_font_def_ptr : myriad_pro_bold_size19_font_def_ptr;
  const FONT_DEF* units17 = w ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const S32 x = ppt->x;
  const S32 y = ppt->y;
  T_INFO_vDrawInfoBar(pBitmap, 158, 94, x, y, IBS_SEMITRANSPARENT_DRUVE_DARK_GRAY_BAR);
  // The cells fill 158 x 94 exactly: 59 rows for distance and speed, 2 for this rule, 33 for the
  // time; across, two 78-wide cells with a 2-wide divider at x + 78.
  fill(pBitmap, 0, x + 4, y + 59, 150, 2);
  const ICON* icon = &TripLog_icon;
  put_icon(pBitmap, icon, x + 4, y + 94 - 4 - static_cast<S32>(G_ICON_u32GetHeight(icon)));
  T_INFO_nDrawInfoBox(pBitmap, 158, 33, x, y + 61, FOURCC("STLT"), bold21, units17, IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
  fill(pBitmap, 0, x + 78, y + 2, 2, 55);
  float metres = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("STLD"), &metres, nullptr, nullptr);
  const double shown = IBRF_dTripLogShownDistance(metres, H_DATABASE_CurrentUnits(D_DISTANCE));
  // A distance that rounds to 100.0 or more takes the smaller font, to make room for its third
  // digit.
  T_INFO_nDrawInfoBox(pBitmap, 78, 59, x, y, FOURCC("STLD"), shown > 99.95 ? bold19 : bold21, units17, IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
  T_INFO_nDrawInfoBox(pBitmap, 78, 59, x + 80, y, FOURCC("ITLS"), bold21, units17, IBS_NONE,
                      INSTRUMENTATION_JUSTIFY_RIGHT, nLang);
}

float T_SPEED_fDemoSpeed() { return fCurrentSpeedx10; }
float T_SPEED_fTripDistance() { return s_fTimeLogDistance; }
U32 T_SPEED_u32TripSeconds() { return s_u32TimeLogTime; }
U32 T_SPEED_u32ExcessTicks() { return s_nExcessTicks; }

void T_SPEED_vRequestStop() {
  // Set before the signal, so that the woken loop finds it.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_SPEED);
}

void T_SPEED_vResetForTests() {
  // Goes first, while the timer pointer is still held. A new file-level variable needs its own
  // line below, or its value carries over into the next test.
  stop_polling();
  s_s32SpeedCalibration = 0;
  s_fTimeLogDistance = 0.0f;
  s_u32TimeLogTime = 0;
  s_nExcessTicks = 0;
  s_nTicks = 0;
  s_bPOS_mode = false;
  s_bInlinetest_mode = false;
  s_bFirstPaddleWheelDetected = false;
  s_bWaterSpeedDetected = false;
  s_bSpeedDetected = false;
  s_bRunning = false;
  s_bShutdown = false;
  fCurrentSpeedx10 = kDemoStart;
  s_stop.store(false);
}
