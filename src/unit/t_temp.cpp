/*
 * Turns the raw counts of two temperature sensors into Celsius values, publishes them in the
 * database and raises an alarm when the set-point is crossed. T_TEMP_vStart writes defaults, waits
 * for both inputs and the alarm mailbox and registers for changes; it has to run before messages
 * are handled. After that the database posts each change to the task's mailbox, where raw counts
 * pass through conversion, a plausibility check, publishing and the alarm check, while settings
 * update the sensors' control blocks. Those blocks and the flags are plain variables that belong
 * to the task's thread; only the stop flag is atomic.
 */
#include "unit/t_temp.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "unit/u_info.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_temp";
// Alarms are held back for this long after the start, so the first readings cannot set one off.
constexpr U64 kAlarmDelayMs = 5000;
constexpr float kMinPlausible = -20.0f;
constexpr float kMaxPlausible = 80.0f;
constexpr U32 kSimSteps = 480;
constexpr float kFahrenheitBand = 0.2777778f;  // 0.5 F in C
constexpr float kCelsiusBand = 0.5f;

constexpr MENU_LIMITS kOffsetLimits[] = {{U_NONE, -10.0f, 10.0f, 0.5f}};
constexpr MENU_LIMITS kAlarmLimits[] = {
    {U_FAHRENHEIT, 32.0f, 120.0f, 1.0f}, {U_CELSIUS, 0.0f, 50.0f, 1.0f}, {U_NONE, 0.0f, 50.0f, 1.0f}};
const MENU_TITLE kUnitTitles[] = {&Sensor_Celsius, &Sensor_Fahrenheit};
const U32 kUnitValues[] = {U_CELSIUS, U_FAHRENHEIT};

// The task's thread; T_TEMP_bIsSensorPresent reads one byte.
TEMP_SENSOR_CONTROL s_sTempControl[2];
bool s_bMenusInitialized = false;
bool s_bDemo = false;
bool s_bRunning = true;
bool s_bDelayDone = false;
U64 s_startMs = 0;
MBOX s_alarmMailbox = 0;
std::atomic<bool> s_stop{false};

// Sensor 0 reads AD02 and sensor 1 reads AD00; the index, not the item's number, ties the two
// arrays to s_sTempControl.
const FOURCHARID kRawItem[2] = {FOURCC("AD02"), FOURCC("AD00")};
const FOURCHARID kFoundItem[2] = {FOURCC("IFTS"), FOURCC("IFTA")};

// Returns the entry for the current language as it stands, without falling back to English if it
// is null.
const char* phrase(const ARRAY_OF_STRING_PTRS& p) { return p[nCurrentLanguage() % LANGUAGE_COUNT]; }

float band(UNIT_TYPE u) { return u == U_FAHRENHEIT ? kFahrenheitBand : kCelsiusBand; }

// Puts one control block back to its defaults, with the alarm disabled and the sensor not found.
// Both sensors start with the same alarm and calibration items.
void init_sensor(U32 i) {
  TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
  c = TEMP_SENSOR_CONTROL{};
  c.u32Source = i;
  c.u8SensorType = static_cast<U8>(i);
  c.eUnits = U_CELSIUS;
  c.fcidInfoItem = i == 0 ? FOURCC("ITMT") : FOURCC("ITMS");
  c.fcidAlarmItem = FOURCC("SATM");
  c.fcidCalibrationItem = FOURCC("SCAT");
  c.fAlarmHysteresis = kCelsiusBand;
  c.fAlarmWindow = kCelsiusBand;
  c.pString = &Sensor_Temperature;
  // Different starting points keep the two simulated sensors from showing the same temperature.
  c.u16SimPosition = i == 0 ? 34 : 0;
  c.eTempAlarmState = INITIAL_STATE;
}

// Sensor 0 wins whenever it has been found, and sensor 1 stands in only while it has not. With
// neither found the answer is 0.
U32 primary() {
  if (s_sTempControl[0].bSensorFound != FALSE) return 0;
  if (s_sTempControl[1].bSensorFound != FALSE) return 1;
  return 0;
}

// Twice the input's own timeout, so one late reading does not expire the published value: 1500
// gives 3000. A stored 0 marks an input that never expires and gives 1.
U32 item_timeout(const TEMP_SENSOR_CONTROL& c) { return c.u32AdcTimeOut == 0 ? 1 : 2 * c.u32AdcTimeOut; }

void vSetDefaultSettings(bool forced) {
  const U32 p = forced ? P_NORMAL : P_DEFAULT_SETTING;
  // Region stays 0 if SLNS cannot be read, which selects Fahrenheit; only region 1 selects
  // Celsius.
  U32 region = 0;
  H_DATABASE_bFetchU32(FOURCC("SLNS"), &region, nullptr, nullptr);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SUTE"), region == 1 ? U_CELSIUS : U_FAHRENHEIT, p, D_UNITS, nullptr,
                                  DB_NEVER_EXPIRES);
  for (FOURCHARID id : {FOURCC("SFTM"), FOURCC("IFTS"), FOURCC("IFTA")})
    H_DATABASE_bUpdateEverythingBoolean(id, FALSE, p, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A set-point of 0 means the alarm is off, because set_point disables anything below 0.1.
  for (FOURCHARID id : {FOURCC("SATX"), FOURCC("SATM")})
    H_DATABASE_bUpdateEverythingFloat(id, 0.0f, p, D_TEMPERATURE, Sensor_Temp_Alarm, DB_NEVER_EXPIRES);
  for (FOURCHARID id : {FOURCC("SCAX"), FOURCC("SCAT")})
    H_DATABASE_bUpdateEverythingFloat(id, 0.0f, p, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
}

void raise_alarm() {
  if (s_alarmMailbox == 0) return;
  auto* m = H_MEMORY_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
  m->Priority = WATER_TEMPERATURE_ALARM;
  m->pMessageString = phrase(Sensor_Temp_Alarm);
  m->InitialToneID = TONE_GENERAL_ALERT;
  m->ReminderToneID = TONE_USE_CUSTOM;
  H_MEMORY_eSendMail(s_alarmMailbox, &m->header.msghdr, NORMAL_PRIORITY);
}

void clear_alarm(ALARM_PRIORITY p) {
  MBOX alarm = s_alarmMailbox;
  // Before the start has stored the alarm mailbox it is looked up here; if it is not registered
  // yet there is nothing to clear.
  if (alarm == 0 && H_DATABASE_bFetchMailbox(FOURCC("TALR"), &alarm) == FALSE) return;
  auto* m = H_MEMORY_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
  m->Priority = p;
  H_MEMORY_eSendMail(alarm, &m->header.msghdr, NORMAL_PRIORITY);
}

void vCheckForTemperatureAlarm(U32 i) {
  TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
  if (!s_bDelayDone || c.bAlarmEnabled == FALSE) return;
  // The step comes first in the condition on purpose: it keeps the state of the secondary sensor
  // current as well, though only the primary one may raise the alarm.
  if (T_TEMP_bAlarmStep(&c.eTempAlarmState, c.fTemperature, c.fAlarmSetpoint, c.fAlarmWindow, c.fAlarmHysteresis) !=
          FALSE &&
      i == primary()) {
    raise_alarm();
  }
}

void vInitializeMenus() {
  // Runs once, when the first sensor delivers a plausible reading; a second sensor finds the flag
  // set and registers nothing again.
  if (s_bMenusInitialized) return;
  s_bMenusInitialized = true;
  U_MENU_bRegisterMainSliderMenu(&Sensor_Temp_Offset, &UI_Setup, MENU_TEMP_OFFSET, FOURCC("SCAT"), kOffsetLimits,
                                 nullptr, nullptr, &Sensor_Degree_Suffix, M_ADVANCED);
  // The value stored under BTMP is itself an item id, ITMP, so the info box entry points at the
  // primary temperature.
  H_DATABASE_bUpdateEverythingU32(FOURCC("BTMP"), FOURCC("ITMP"), P_NORMAL, D_FCID, Sensor_Temperature,
                                  DB_NEVER_EXPIRES);
  U_MENU_bRegisterMainSliderMenu(&Sensor_Temp_Alarm, &UI_Alarms, MENU_TEMPERATURE_ALARM, FOURCC("SATM"), kAlarmLimits,
                                 &Sensor_Off, nullptr, nullptr, M_BASIC);
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  BOOLEAN offered = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SFTM"), &offered, nullptr, nullptr);
  // SFTM remembers that the reading was offered in the info box and is set only if that succeeded.
  // Demo mode ignores the stored answer and offers it again.
  if (offered == FALSE || s_bDemo) {
    if (U_INFO_bDisplayInInfoBox(FOURCC("BTMP"), 1) != FALSE)
      H_DATABASE_bUpdateValueBoolean(FOURCC("SFTM"), TRUE, P_NORMAL);
  }
}

// Publishes a plausible temperature of sensor i (vUpdateDatabaseNormal).
void publish(U32 i) {
  TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
  // Must come before the primary() test below: a first reading from sensor 1 then already counts
  // as primary and reaches ITMP, until sensor 0 is found and takes over.
  if (c.bSensorFound == FALSE) {
    c.bSensorFound = TRUE;
    H_DATABASE_bUpdateEverythingBoolean(kFoundItem[i], TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    vInitializeMenus();
    c.bMenusUp = TRUE;
  }
  H_DATABASE_bUpdateEverythingFloat(c.fcidInfoItem, c.fTemperature, P_NORMAL, D_TEMPERATURE, Sensor_Temperature,
                                    item_timeout(c));
  if (i == primary())
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ITMP"), c.fTemperature, P_NORMAL, D_TEMPERATURE, Sensor_Temperature,
                                      item_timeout(c));
  vCheckForTemperatureAlarm(i);
}

void reading(U32 i, U32 raw) {
  TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
  float t = 0.0f;
  if (T_TEMP_bConvert(raw, c.fCalibration, c.eUnits, &t) == FALSE) return;
  c.u32RawCounts = raw;
  // Both limits are exclusive. Written as a negated range test, it also drops a value that is not
  // a number. The raw counts are kept, but temperature and alarm state stay as they were.
  if (!(t > kMinPlausible && t < kMaxPlausible)) return;  // implausible: dropped
  c.fTemperature = t;
  publish(i);
}

void new_raw(U32 i, const MESSAGE_NEW_DATA* nd) {
  // In demo mode a message only sets the pace: its value and validity are ignored and the next
  // simulated count is used, returning to position 0 after 479.
  if (s_bDemo) {
    TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
    const U32 raw = T_TEMP_u32SimRaw(c.u16SimPosition);
    c.u16SimPosition = static_cast<U16>((c.u16SimPosition + 1) % kSimSteps);
    reading(i, raw);
    return;
  }
  if (nd->bValid != FALSE) reading(i, nd->dbValue.u32Val);
}

void set_units(UNIT_TYPE u) {
  const UNIT_TYPE old = s_sTempControl[0].eUnits;
  if (u != old && (u == U_CELSIUS || u == U_FAHRENHEIT)) {
    for (TEMP_SENSOR_CONTROL& c : s_sTempControl) {
      // Offsets are differences, so only the factor applies and not the 32 degrees: 2.0 C becomes
      // 3.6 F. 8 C would be 14.4 F and is held at 10, the menu's limit, so converting back gives
      // about 5.6 C.
      c.fCalibration =
          old == U_CELSIUS ? std::clamp(c.fCalibration * 1.8f, -10.0f, 10.0f) : c.fCalibration * 0.5555556f;
      c.eUnits = u;
    }
    H_DATABASE_bUpdateValueFloat(FOURCC("SCAX"), s_sTempControl[1].fCalibration, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("SCAT"), s_sTempControl[0].fCalibration, P_NORMAL);
  }
  for (TEMP_SENSOR_CONTROL& c : s_sTempControl) {
    c.fAlarmHysteresis = band(c.eUnits);
    c.fAlarmWindow = band(c.eUnits);
  }
}

void set_point(U32 i, float value) {
  TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
  // Starting over makes the next reading decide on which side of the new set-point the temperature
  // lies, without an alarm for that reading.
  c.eTempAlarmState = INITIAL_STATE;
  c.fAlarmSetpoint = value;
  if (value < 0.1f) {
    c.bAlarmEnabled = FALSE;
    const bool transducerPrimary = primary() == 0;
    // The primary sensor clears WATER_TEMPERATURE_ALARM, the other one the auxiliary alarm. With
    // sensor 1 as primary, i 1 compares true with false and gives the water alarm, i 0 compares
    // false with false and gives the auxiliary one.
    const ALARM_PRIORITY p = (i == 1) == transducerPrimary ? AUX_WATER_TEMPERATURE_ALARM : WATER_TEMPERATURE_ALARM;
    clear_alarm(p);
  } else {
    c.bAlarmEnabled = TRUE;
  }
}

void state_test() {
  U32 state = 0;
  H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr);
  // Entering a demo state also forces the default settings over the stored ones. If CCST cannot be
  // read, state is 0.
  if (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE) {
    s_bDemo = true;
    vSetDefaultSettings(true);
  } else {
    s_bDemo = false;
  }
}

void new_data(const MESSAGE_NEW_DATA* nd) {
  // Checked on each message rather than by a timer, and before the message is used, so the first
  // one at or after 5 seconds can already raise an alarm.
  if (!s_bDelayDone && svc_clock::mono_ms() - s_startMs >= kAlarmDelayMs) s_bDelayDone = true;
  const FOURCHARID id = nd->FourCharId;
  if (id == kRawItem[0]) {
    new_raw(0, nd);
  } else if (id == kRawItem[1]) {
    new_raw(1, nd);
  } else if (id == FOURCC("SUTE")) {
    set_units(static_cast<UNIT_TYPE>(nd->dbValue.u32Val));
  } else if (id == FOURCC("SATM")) {
    // SATM sets both sensors, while SATX sets only the second, so the later message decides for
    // sensor 1. SCAT and SCAX work the same way for the offsets.
    set_point(0, nd->dbValue.fVal);
    set_point(1, nd->dbValue.fVal);
  } else if (id == FOURCC("SATX")) {
    set_point(1, nd->dbValue.fVal);
  } else if (id == FOURCC("SCAT")) {
    s_sTempControl[0].fCalibration = nd->dbValue.fVal;
    s_sTempControl[1].fCalibration = nd->dbValue.fVal;
  } else if (id == FOURCC("SCAX")) {
    s_sTempControl[1].fCalibration = nd->dbValue.fVal;
  } else if (id == FOURCC("CCST")) {
    state_test();
  }
}

void handle(MSGHEADER* msg) {
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA:
      new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(msg));
      break;
    case CMD_ID_RESET_POS:
      vSetDefaultSettings(true);
      break;
    case CMD_ID_RUN_SYSTEM:
      state_test();
      // The state is tested once directly, then registered, so later changes arrive as new data
      // and reach state_test through new_data.
      H_DATABASE_bRegisterForDataWithConditions(FOURCC("CCST"), M_WTEMP, TRUE, FALSE, FALSE);
      break;
    case CMD_ID_SHUTDOWN:
      s_bRunning = false;
      break;
    default:
      break;
  }
}

// Start of one sensor: its input, its first reading and its settings.
void start_sensor(U32 i) {
  init_sensor(i);
  TEMP_SENSOR_CONTROL& c = s_sTempControl[i];
  DB_DATA_TYPE raw{};
  DB_ATTRIBUTES adc{};
  BOOLEAN valid = FALSE;
  // Blocks the task until the input exists in the database, trying about every 10 ms; a stop
  // request ends the wait and leaves the sensor at its defaults.
  while (H_DATABASE_bFetch(kRawItem[i], &raw, &valid, &adc) == FALSE) {
    sched_yield();
    svc_clock::svc_usleep(10000);
    if (s_stop.load()) return;
  }
  c.u32AdcTimeOut = adc.u32TimeOut == DB_NEVER_EXPIRES ? 0 : adc.u32TimeOut;
  H_DATABASE_bRegisterForDataWithConditions(kRawItem[i], M_WTEMP, TRUE, TRUE, TRUE);
  float v = 0.0f;
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SATM"), M_WTEMP, TRUE, FALSE, FALSE);
  if (H_DATABASE_bFetchFloat(FOURCC("SATM"), &v, nullptr, nullptr) != FALSE) {
    c.fAlarmSetpoint = v;
    c.bAlarmEnabled = v > 0.1f ? TRUE : FALSE;
  }
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SCAT"), M_WTEMP, TRUE, FALSE, FALSE);
  if (H_DATABASE_bFetchFloat(FOURCC("SCAT"), &v, nullptr, nullptr) != FALSE) c.fCalibration = v;
  U32 units = U_FAHRENHEIT;
  H_DATABASE_bFetchU32(FOURCC("SUTE"), &units, nullptr, nullptr);
  c.eUnits = units == U_CELSIUS ? U_CELSIUS : U_FAHRENHEIT;
  c.fAlarmHysteresis = band(c.eUnits);
  c.fAlarmWindow = band(c.eUnits);
  // Comes last because the conversion needs the offset and units loaded above. The alarm delay has
  // not ended at this point, so this reading cannot raise an alarm.
  if (valid != FALSE) reading(i, raw.u32Val);
}

}  // namespace

// The units describe only the offset; the result is Celsius either way, so 3.6 in Fahrenheit adds
// 2.0. Each table entry covers 64 counts: 41600 reads index 650. Counts beyond the table return
// FALSE and leave *pfCelsius untouched.
BOOLEAN T_TEMP_bConvert(U32 u32Raw, float fCalibration, UNIT_TYPE eUnits, float* pfCelsius) {
  const U32 index = u32Raw / 64;
  if (index >= T_TEMP_TABLE_SIZE) return FALSE;
  const float offset = eUnits == U_FAHRENHEIT ? fCalibration * 0.5555556f : fCalibration;
  *pfCelsius = s_fWaterTempLookup[index] + offset;
  return TRUE;
}

// A triangle wave over 480 steps: 41600 at 0, 38400 at 120, 35200 at 240 and back up to 41573 at
// 479.
U32 T_TEMP_u32SimRaw(U32 p) {
  p %= kSimSteps;
  return p < 240 ? 41600 - p * 6400 / 240 : 35200 + (p - 240) * 6400 / 240;
}

BOOLEAN T_TEMP_bAlarmStep(SPEED_STATE* s, float t, float sp, float w, float h) {
  switch (*s) {
    case INITIAL_STATE:
      *s = t > sp ? WAITING_TO_DROP_BELOW_SP : WAITING_TO_EXCEED_SP;
      return FALSE;
    case WAITING_TO_EXCEED_SP:
      if (t >= sp - w) {
        *s = WAITING_TO_EXCEED_SP_PLUS_HYST;
        return TRUE;
      }
      return FALSE;
    case WAITING_TO_DROP_BELOW_SP:
      if (t < sp + w) {
        *s = WAITING_TO_DROP_BELOW_SP_LESS_HYST;
        return TRUE;
      }
      return FALSE;
    case WAITING_TO_EXCEED_SP_PLUS_HYST:
      // Rearms outside w + h only: above 26 it waits for a fall, at 24 or below for a new rise.
      // Small swings in between cannot repeat the alarm.
      if (t > sp + w + h) {
        *s = WAITING_TO_DROP_BELOW_SP;
      } else if (t <= sp - (w + h)) {
        *s = WAITING_TO_EXCEED_SP;
      }
      return FALSE;
    case WAITING_TO_DROP_BELOW_SP_LESS_HYST:
      if (t < sp - (w + h)) {
        *s = WAITING_TO_EXCEED_SP;
      } else if (t >= sp + w + h) {
        *s = WAITING_TO_DROP_BELOW_SP;
      }
      return FALSE;
    default:
      *s = INITIAL_STATE;
      return FALSE;
  }
}

void T_TEMP_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_TEMP_vMain", static_cast<long>(syscall(SYS_gettid)));
  s_startMs = svc_clock::mono_ms();
  // A result other than FALSE is taken to mean that another task already owns the mailbox entry,
  // which ends in a reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TTEM"), static_cast<U32>(M_WTEMP), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Water Temperature Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  vSetDefaultSettings(false);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SUTE"), M_WTEMP, TRUE, TRUE, TRUE);
  // The auxiliary sensor's own set-point and offset.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SATX"), M_WTEMP, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SCAX"), M_WTEMP, TRUE, FALSE, FALSE);
  start_sensor(0);
  start_sensor(1);
  U_MENU_bRegisterMainSelectorMenu(&Sensor_Units_Temp, &UI_Setup, MENU_UNITS_TEMP, FOURCC("SUTE"), 2, kUnitTitles,
                                   kUnitValues, M_BASIC);
  MBOX alarm = 0;
  // Alarms can only be sent once the alarm task has registered its mailbox, so the start waits for
  // it. A stop request returns without signalling SEMA_TEMP_INIT.
  while (H_DATABASE_bFetchMailbox(FOURCC("TALR"), &alarm) == FALSE) {
    svc_clock::svc_usleep(1000);
    if (s_stop.load()) return;
  }
  s_alarmMailbox = alarm;
  L_SEMA_Signal(SEMA_TEMP_INIT);
}

void T_TEMP_vHandle() {
  while (MSGHEADER* msg = L_MBOX_Receive(M_WTEMP)) {
    // After a shutdown message the mailbox is still emptied and each message released, but none is
    // acted on.
    if (s_bRunning) handle(msg);
    H_MEMORY_vDumpMail(msg);
  }
}

void T_TEMP_vMain() {
  T_TEMP_vStart();
  while (!s_stop.load()) {
    L_SEMA_Wait(SEMA_MBOX_WTEMP);
    // T_TEMP_vRequestStop signals this semaphore just to wake the task, so the flag is checked
    // again before any mail is handled.
    if (s_stop.load()) break;
    T_TEMP_vHandle();
  }
}

BOOLEAN T_TEMP_bIsSensorPresent(U32 nSensorIndex) {
  return nSensorIndex < 2 ? s_sTempControl[nSensorIndex].bSensorFound : FALSE;
}

// Only the lowest bit of the index counts, so 2 gives sensor 0. The reference is to the live
// block, which the task keeps changing.
const TEMP_SENSOR_CONTROL& T_TEMP_sSensor(U32 nSensorIndex) { return s_sTempControl[nSensorIndex & 1]; }

void T_TEMP_vRequestStop() {
  // Set before the signal, so the task sees it as soon as it wakes.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_WTEMP);
}

// Restores only the variables held here; database items and registered menus remain. It must not
// run while the task is active, since the control blocks have no lock.
void T_TEMP_vResetForTests() {
  init_sensor(0);
  init_sensor(1);
  s_bMenusInitialized = false;
  s_bDemo = false;
  s_bRunning = true;
  s_bDelayDone = false;
  s_startMs = 0;
  s_alarmMailbox = 0;
  s_stop.store(false);
}
