/*
 * Turns raw supply readings into volts and a charge percentage, publishes both, and raises or
 * clears the voltage alarms. Start-up registers the task's mailbox, settles the defaults and waits
 * until the reading and the alarm mailbox exist; then the loop wakes on its semaphore and empties
 * the mailbox. Shutdown goes by a running average, so a single dip weighs little, while the alarms
 * go by the latest sample. Once shutdown has been requested, later messages are released
 * unhandled.
 */
#include "unit/t_battery.h"

#include <sched.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "text/phrases.h"
#include "ui/u_alarm_msg.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_battery";
constexpr float kOffVolts = 8.0f;
constexpr float kHighVolts = 18.0f;
constexpr float kShutdownAverage = 8.0f;
constexpr float kInitialRegister = 169.0f;  // 13 x 13.0 V

// Volts of 10 %, 20 % ... 100 % charge; 10.5 V is empty.
constexpr float s_f32volt[10] = {11.6f, 11.65f, 11.75f, 11.85f, 11.95f, 12.05f, 12.1f, 12.2f, 12.25f, 12.35f};
constexpr float kEmptyVolts = 10.5f;
// The bottom end equals kOffVolts, so the lowest slider position switches the alarm off.
constexpr MENU_LIMITS alowBattLimits[] = {{U_NONE, 8.0f, 13.5f, 0.5f}};

// The task's thread only (the two reads for tests are single words).
float s_fLowVoltageAlarmSetpoint = kOffVolts;
bool s_bBatAlarmActive = false;
bool bBatHighWarningActive = false;
U32 s_u32AdcTimeOut = 0;
MBOX s_u32AlarmMailbox = 0;
std::atomic<bool> s_bWaitingForShutdown{false};
std::atomic<float> fRegister{kInitialRegister};
S8 s_s8DisplayPercentage = -1;
std::atomic<bool> s_stop{false};

const char* phrase(const ARRAY_OF_STRING_PTRS& p) { return p[nCurrentLanguage() % LANGUAGE_COUNT]; }

// The message carries the text pointer itself, so the text must outlive the alarm; the callers
// here pass strings from the phrase tables.
void post_alarm(ALARM_PRIORITY p, const char* text, TONE_SEQUENCE initial) {
  if (s_u32AlarmMailbox == 0) return;
  auto* m = H_MEMORY_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
  m->Priority = p;
  m->pMessageString = text;
  m->InitialToneID = initial;
  m->ReminderToneID = TONE_USE_CUSTOM;
  H_MEMORY_eSendMail(s_u32AlarmMailbox, &m->header.msghdr, NORMAL_PRIORITY);
}

void clear_alarm(ALARM_PRIORITY p) {
  MBOX alarm = s_u32AlarmMailbox;
  if (alarm == 0 && H_DATABASE_bFetchMailbox(FOURCC("TALR"), &alarm) == FALSE) return;
  auto* m = H_MEMORY_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
  m->Priority = p;
  H_MEMORY_eSendMail(alarm, &m->header.msghdr, NORMAL_PRIORITY);
}

// Twice the reading's own timeout, so 500 gives 1000 and one late reading does not expire the
// published items.
U32 item_timeout() { return s_u32AdcTimeOut == 0 ? 1 : 2 * s_u32AdcTimeOut; }

}  // namespace

void T_BATTERY_vNewVolts(float v) {
  // The register holds 13 times the average: a sample keeps 12/13 of it and adds itself. From 169,
  // a sample of 6.0 V gives 162, an average of about 12.46 V; a steady 6.0 V takes 16 samples to
  // get below 8.0 V.
  const float reg = v + fRegister.load() * 0.9230769f;
  fRegister.store(reg);
  MBOX keyboard = 0;
  // With no "TKBD" mailbox the sample is handled as usual and the request is tried again on the
  // next low average.
  if (reg * 0.07692308f < kShutdownAverage && H_DATABASE_bFetchMailbox(FOURCC("TKBD"), &keyboard) != FALSE) {
    log_me("[%d]%s: supply below %.1f V: shutting down", __LINE__, "T_BATTERY", static_cast<double>(kShutdownAverage));
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
    H_MEMORY_eSendMail(keyboard, &msg->msghdr, NORMAL_PRIORITY);
    s_bWaitingForShutdown.store(true);
    return;
  }
  if (v >= kHighVolts) {
    // The flag limits this to one message per rise; a return below 18.0 V clears the alarm and
    // lets the next rise post again.
    if (!bBatHighWarningActive) post_alarm(VOLTAGE_HIGH_WARNING, phrase(Sensor_Input_Voltage_High), TONE_USE_CUSTOM);
    bBatHighWarningActive = true;
  } else if (bBatHighWarningActive) {
    clear_alarm(VOLTAGE_HIGH_WARNING);
    bBatHighWarningActive = false;
  }
  if (s_fLowVoltageAlarmSetpoint > kOffVolts) {
    if (v <= s_fLowVoltageAlarmSetpoint) {
      if (!s_bBatAlarmActive) post_alarm(LOW_BATTERY_ALARM, phrase(Sensor_Low_Voltage), TONE_GENERAL_ALERT);
      s_bBatAlarmActive = true;
    } else {
      s_bBatAlarmActive = false;  // the alarm on screen stays until acknowledged
    }
  }
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IVLT"), v, P_NORMAL, D_VOLTAGE, Sensor_Voltage, item_timeout());
  s_s8DisplayPercentage =
      static_cast<S8>(T_BATTERY_s32ShownPercentage(s_s8DisplayPercentage, T_BATTERY_s32Percentage(v)));
  H_DATABASE_bUpdateEverythingU32(FOURCC("IBAT"), static_cast<U32>(s_s8DisplayPercentage), P_NORMAL, D_PERCENT,
                                  Sensor_Battery, item_timeout());
}

namespace {

void new_supply(U32 raw) { T_BATTERY_vNewVolts(T_BATTERY_fVolts(raw)); }

void new_setpoint(float volts) {
  s_fLowVoltageAlarmSetpoint = volts;
  // Forgetting the active state lets the next sample at or below the new limit post again.
  s_bBatAlarmActive = false;
  if (volts <= kOffVolts) clear_alarm(LOW_BATTERY_ALARM);
}

void handle(MSGHEADER* msg) {
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  switch (g->Cmd) {
    case CMD_ID_NEW_DATA: {
      const auto* nd = reinterpret_cast<const MESSAGE_NEW_DATA*>(msg);
      if (nd->FourCharId == FOURCC("AD05")) {
        // An invalid reading leaves the average, the alarms and the published items as they were.
        if (nd->bValid == FALSE) {
          log_me("[%d]%s: BATTERY_VOLTAGE_ADC data lost\n", __LINE__, "T_BATTERY");
        } else {
          new_supply(nd->dbValue.u32Val);
        }
      } else if (nd->FourCharId == FOURCC("SLBV")) {
        new_setpoint(nd->dbValue.fVal);
      }
      break;
    }
    case CMD_ID_RESET_POS:
      H_DATABASE_bUpdateValueFloat(FOURCC("SLBV"), kOffVolts, P_NORMAL);
      break;
    case CMD_ID_RUN_SYSTEM:
      U_MENU_bRegisterMainSliderMenu(&Sensor_Low_Battery_Alarm, &UI_Alarms, MENU_LOW_BATT_ALARM, FOURCC("SLBV"),
                                     alowBattLimits, &Sensor_Off, nullptr, &Sensor_Volt_Suffix, M_BASIC);
      break;
    default:
      break;
  }
}

}  // namespace

float T_BATTERY_fVolts(U32 u32Raw) {
  // The low six bits are dropped and the division by 100 rounds down: raw 32768 gives 512, then
  // 123371, then 1233, which is 12.33 V.
  const U32 hundredths = ((u32Raw / 64) * 227 + 7147) / 100;
  return static_cast<float>(hundredths) * 0.01f;
}

S32 T_BATTERY_s32Percentage(float fVolts) {
  if (fVolts > s_f32volt[9]) return 100;
  if (fVolts < kEmptyVolts) return 0;
  // Finds the first entry above the voltage and interpolates from the one before it: 12.175 V
  // stops at index 7 (12.2 V), three quarters of the way from 12.1 V, so 77.5 is cut to 77. Below
  // 11.6 V the lower end is 10.5 V, and 11.0 V gives 4.
  U32 i = 0;
  while (i < 10 && !(s_f32volt[i] > fVolts)) ++i;
  if (i == 10) return 100;  // exactly the full voltage
  const float high = s_f32volt[i];
  const float low = i == 0 ? kEmptyVolts : s_f32volt[i - 1];
  const float fraction = (fVolts - low) / (high - low);
  return static_cast<S32>((static_cast<float>(i) + fraction) * 10.0f);
}

S32 T_BATTERY_s32ShownPercentage(S32 shown, S32 computed) {
  // A fall shows at once, but a rise must exceed 2 points or reach 100, which steadies the figure:
  // with 50 shown, 52 stays 50, 53 shows 53 and 49 shows 49. A negative value means nothing has
  // been shown yet.
  if (shown < 0 || computed < shown || computed == 100 || computed > shown + 2) return computed;
  return shown;
}

void T_BATTERY_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_BATTERY_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TBAT"), static_cast<U32>(M_BATTERY), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Battery Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("AD05"), M_BATTERY, TRUE, TRUE, TRUE);
  DB_ATTRIBUTES adc{};
  // The attributes supply the timeout used for the published items; the stop flag is the way out
  // if the reading never appears.
  while (H_DATABASE_bFetch(FOURCC("AD05"), nullptr, nullptr, &adc) == FALSE) {
    sched_yield();
    svc_clock::svc_usleep(1000);
    if (s_stop.load()) return;
  }
  s_u32AdcTimeOut = adc.u32TimeOut == DB_NEVER_EXPIRES ? 0 : adc.u32TimeOut;
  {
    DB_DATA_TYPE v = DB_FLOAT(kOffVolts);
    DB_ATTRIBUTES a{D_VOLTAGE, Sensor_Low_Voltage, DB_NEVER_EXPIRES};
    H_DATABASE_vReadOrSetDefault(FOURCC("SLBV"), &v, P_DEFAULT_SETTING, &a);
    s_fLowVoltageAlarmSetpoint = v.fVal;
  }
  {
    DB_DATA_TYPE v = DB_U32(FOURCC("IVLT"));
    DB_ATTRIBUTES a{D_FCID, Sensor_Voltage, DB_NEVER_EXPIRES};
    H_DATABASE_vReadOrSetDefault(FOURCC("BVLT"), &v, P_DEFAULT_SETTING, &a);
  }
  {
    BOOLEAN ice = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
    DB_DATA_TYPE v = DB_U32(FOURCC("IBAT"));
    DB_ATTRIBUTES a{D_FCID, ice != FALSE ? Sensor_Battery : nullptr, DB_NEVER_EXPIRES};
    H_DATABASE_vReadOrSetDefault(FOURCC("BBAT"), &v, P_DEFAULT_SETTING, &a);
  }
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SLBV"), M_BATTERY, TRUE, FALSE, FALSE);
  MBOX alarm = 0;
  while (H_DATABASE_bFetchMailbox(FOURCC("TALR"), &alarm) == FALSE) {
    svc_clock::svc_usleep(1000);
    if (s_stop.load()) return;
  }
  // Set before the first sample below, since that sample may already post an alarm.
  s_u32AlarmMailbox = alarm;
  // The reading already there counts as the first sample: a unit whose link
  // does not read the inputs again yet (System Status) still shows its supply.
  DB_DATA_TYPE raw{};
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetch(FOURCC("AD05"), &raw, &valid, nullptr) != FALSE && valid != FALSE) new_supply(raw.u32Val);
}

void T_BATTERY_vHandle() {
  // One wake-up may stand for several messages, so the mailbox is read until it is empty.
  while (MSGHEADER* msg = L_MBOX_Receive(M_BATTERY)) {
    if (!s_bWaitingForShutdown.load()) handle(msg);
    H_MEMORY_vDumpMail(msg);
  }
}

void T_BATTERY_vMain() {
  T_BATTERY_vStart();
  while (!s_stop.load()) {
    L_SEMA_Wait(SEMA_MBOX_BATT);
    if (s_stop.load()) break;
    T_BATTERY_vHandle();
  }
}

float T_BATTERY_fAverage() { return fRegister.load() * 0.07692308f; }
BOOLEAN T_BATTERY_bShutdownRequested() { return s_bWaitingForShutdown.load() ? TRUE : FALSE; }

void T_BATTERY_vRequestStop() {
  // The flag goes first: signalled earlier, the task could wake, see no stop and wait again.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_BATT);
}

void T_BATTERY_vResetForTests() {
  s_fLowVoltageAlarmSetpoint = kOffVolts;
  s_bBatAlarmActive = false;
  bBatHighWarningActive = false;
  s_u32AdcTimeOut = 0;
  s_u32AlarmMailbox = 0;
  s_bWaitingForShutdown.store(false);
  fRegister.store(kInitialRegister);
  s_s8DisplayPercentage = -1;
  s_stop.store(false);
}
