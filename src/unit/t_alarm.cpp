/*
 * Runs the alarm task: it keeps at most one alarm per rank in a table indexed by priority and puts
 * the occupied slot with the lowest rank in front. Set, clear and key messages arrive through
 * T_ALARM_vHandle; vAddAlarm and vClearAlarm change the table, and vGetHighestPriorityAlarm then
 * picks the front alarm, sends its tone and arms the reminder timer. A set message itself becomes
 * the slot's content and is freed when the slot is cleared. The table, its count and the front
 * rank are guarded by RES_ALARMLIST, which the drawing function takes too. T_ALARM_vStart must run
 * first, as it finds the tone mailbox and allocates the timer.
 */
#include "unit/t_alarm.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "graphics/g_fonts.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "sonar/s_transducer_menus.h"
#include "text/phrases.h"
#include "ui/t_display.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/u_view.h"
#include "unit/unit_hooks.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_alarm";
// Ends with 0. Each semaphore listed needs a case in T_ALARM_vHandle, whose default branch logs an
// error and resets the unit.
constexpr SEMA kWaitList[] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS, 0};

// Guarded by RES_ALARMLIST.
ALARM_SET_MESSAGE* pAlarmSetMessageList[NUMBER_OF_SUPPORTED_ALARMS] = {};
// The number of occupied slots. Its step from 0 to 1 takes the alarm layer and keys, and its
// return to 0 gives them back.
U32 s_u32ActiveAlarmsInList = 0;
ALARM_PRIORITY s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
// The alarm task's thread only.
TIMER_INFO* s_pReminderToneTimer = nullptr;
MBOX s_ToneMailbox = 0;
// Cleared at shutdown; set, clear, key and reminder events are then ignored until
// T_ALARM_vResetForTests sets it again.
std::atomic<bool> s_bProcessing{true};
std::atomic<bool> s_stop{false};

const char* phrase(const ARRAY_OF_STRING_PTRS& table) { return table[nCurrentLanguage() % LANGUAGE_COUNT]; }

// TONE_USE_CUSTOM without a custom tone means "no tone". vGetHighestPriorityAlarm writes exactly
// this pair to mark the initial tone as played.
bool has_initial(const ALARM_SET_MESSAGE* m) {
  return m->InitialToneID != TONE_USE_CUSTOM || m->pInitialCustomTone != nullptr;
}
bool has_reminder(const ALARM_SET_MESSAGE* m) {
  return m->ReminderToneID != TONE_USE_CUSTOM || m->pReminderCustomTone != nullptr;
}

// The custom tone travels as a pointer, so its burst data must stay valid after the alarm that
// named it has been cleared.
void send_tone(TONE_SEQUENCE id, const TONE_BURST* custom) {
  if (s_ToneMailbox == 0) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_PLAY_TONE>(CMD_ID_PLAY_TONE);
  msg->u32Priority = 0;
  msg->StandardToneID = id;
  msg->pCustomTone = custom;
  msg->bAlarmTone = TRUE;
  H_MEMORY_eSendMail(s_ToneMailbox, &msg->header.msghdr, NORMAL_PRIORITY);
}

// The reminder timer, one-shot; a length without end is not armed.
void start_reminder(U32 ms) {
  if (ms == 0xFFFFFFFFu) return;
  L_TIMER_Start(s_pReminderToneTimer, ms, 0, SEMA_TIMER_ALARM);
}
// Also drops an expiry already signalled: it belonged to the alarm that left.
void stop_reminder() {
  // The timer is null until T_ALARM_vStart has allocated it and again after a test reset.
  if (s_pReminderToneTimer != nullptr) L_TIMER_Stop(s_pReminderToneTimer);
  L_SEMA_SetPending(SEMA_TIMER_ALARM);
}

void take_layer_and_keys() {
  U_VIEW_bRegisterLayer(vDrawCurrentAlarm, ALARM_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr, nullptr, nullptr);
  U_KEYBOARD_bRegisterKeys(M_ALARM, ALARM_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_8, REGISTER_ALARM);
}
void give_back_layer_and_keys() {
  U_VIEW_bUnRegisterLayer(ALARM_LAYER);
  U_KEYBOARD_bUnregisterKeys(M_ALARM, ALARM_KEYS);
}

void write_hach() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("HACH"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Re-selects the alarm in front: the occupied slot of the lowest rank.
// RES_ALARMLIST held.
void vGetHighestPriorityAlarm() {
  // Rank 0 wins over all others. With slots 3 and 7 occupied, 3 is in front; when it is cleared,
  // the next call finds 7.
  U32 p = 0;
  while (p < NUMBER_OF_SUPPORTED_ALARMS && pAlarmSetMessageList[p] == nullptr) ++p;
  if (p == NUMBER_OF_SUPPORTED_ALARMS) {
    s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
    s_u32ActiveAlarmsInList = 0;
    give_back_layer_and_keys();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    stop_reminder();
    return;
  }
  // An alarm added or removed behind the front one ends here, so the front alarm's tone and
  // running reminder are not disturbed.
  if (p == s_CurrentAlarmMessageBeingDisplayed) return;  // nothing is replayed
  s_CurrentAlarmMessageBeingDisplayed = static_cast<ALARM_PRIORITY>(p);
  stop_reminder();
  ALARM_SET_MESSAGE* m = pAlarmSetMessageList[p];
  if (has_initial(m)) {
    send_tone(m->InitialToneID, m->pInitialCustomTone);
    if (has_reminder(m)) {
      // The timer alarm's first reminder comes after the length of its reminder tone. Other alarms
      // wait for the initial tone plus one second: 500 ms gives 1500.
      if (p == TIMER_ALARM) {
        start_reminder(T_TONE_u32CalculateToneLength(m->ReminderToneID, m->pReminderCustomTone));
      } else {
        const U32 initial = T_TONE_u32CalculateToneLength(m->InitialToneID, m->pInitialCustomTone);
        // Guards the addition against wrapping: an endless tone, 0xFFFFFFFF, plus 1000 would come
        // out as 999. The endless value is passed on instead, and start_reminder does not arm it.
        start_reminder(initial >= 0xFFFFFFFFu - 1000u ? 0xFFFFFFFFu : initial + 1000u);
      }
    }
    // The initial tone sounds only the first time the alarm comes to the front.
    m->InitialToneID = TONE_USE_CUSTOM;
    m->pInitialCustomTone = nullptr;
  } else if (has_reminder(m)) {
    // Reached when the initial tone has already been played or there was none, for example when an
    // alarm returns to the front after a more urgent one has gone.
    start_reminder(1000);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Removes the alarm of slot p (occupied). RES_ALARMLIST held.
void vClearAlarm(U32 p) {
  H_MEMORY_vDumpMail(&pAlarmSetMessageList[p]->header.msghdr);
  pAlarmSetMessageList[p] = nullptr;
  // Clearing an alarm behind the front one leaves the front alarm's reminder running.
  if (p == s_CurrentAlarmMessageBeingDisplayed) stop_reminder();
  if (s_u32ActiveAlarmsInList > 0) --s_u32ActiveAlarmsInList;
  if (s_u32ActiveAlarmsInList == 0) {
    s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
    give_back_layer_and_keys();
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    vGetHighestPriorityAlarm();
  }
  write_hach();
}

// A set message whose block is too small to hold one, or whose rank is
// outside the table, is refused: a sender's mistake must not reach the
// table or read past its message.
bool well_formed(MSGHEADER* msg) {
  // A size of 0 is let through; a non-zero size below the structure is refused. The rank is tested
  // later, in vAddAlarm. On false the caller frees the message and no callback runs, as its fields
  // may lie outside the block.
  const U32 room = H_MEMORY_u32UsableSize(H_MEMORY_GetMap(msg));
  if (room != 0 && room < sizeof(ALARM_SET_MESSAGE)) {
    log_me("[%d]%s: an alarm message of %u bytes refused", __LINE__, "T_ALARM", static_cast<unsigned>(room));
    return false;
  }
  return true;
}

// The callback pointer lives in the message, so it is called before the message is freed.
void refuse(ALARM_SET_MESSAGE* m) {
  if (m->pFunctionAlarmCancel != nullptr) m->pFunctionAlarmCancel();
  H_MEMORY_vDumpMail(&m->header.msghdr);
}

// Takes ownership of m on every path: it ends up in a slot or is freed by refuse.
void vAddAlarm(ALARM_SET_MESSAGE* m, bool extended) {
  U32 state = 0;
  // Alarms are refused while "CCST" cannot be read and during the inline test.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) == FALSE || state == STATE_INLINE_TEST) {
    refuse(m);
    return;
  }
  // Must precede any use of the table, because the rank is the index.
  if (m->Priority >= NUMBER_OF_SUPPORTED_ALARMS) {
    log_me("[%d]%s: an alarm of rank %u refused", __LINE__, "T_ALARM", static_cast<unsigned>(m->Priority));
    refuse(m);
    return;
  }
  MutexGuard lock(RES_ALARMLIST);
  const U32 p = m->Priority;
  // A second alarm of the same rank replaces the first, whose cancel callback runs. If the old one
  // was in front, vClearAlarm moves the front away, so the new one counts as newly arrived and its
  // initial tone sounds.
  if (pAlarmSetMessageList[p] != nullptr) {
    if (pAlarmSetMessageList[p]->pFunctionAlarmCancel != nullptr) pAlarmSetMessageList[p]->pFunctionAlarmCancel();
    vClearAlarm(p);
  }
  m->bExtended = extended ? TRUE : FALSE;
  if (!extended) {
    // A plain alarm has no answers: its choice texts and answer callbacks
    // are cleared by name (whatever the sender left in them).
    m->pLeftChoice = nullptr;
    m->pRightChoice = nullptr;
    m->pFunctionCbLeftKeyAction = nullptr;
    m->pFunctionCbRightKeyAction = nullptr;
  }
  pAlarmSetMessageList[p] = m;
  // Tested before the count goes up, so that the layer and keys are taken for the first alarm and
  // not again for later ones.
  if (s_u32ActiveAlarmsInList == 0 && s_CurrentAlarmMessageBeingDisplayed != TIMER_ALARM) take_layer_and_keys();
  ++s_u32ActiveAlarmsInList;
  vGetHighestPriorityAlarm();
}

// An empty slot or a rank outside the table is ignored. Unlike an acknowledgement, this removal
// does not run the cancel callback.
void clear(const ALARM_CLEAR_MESSAGE* m) {
  MutexGuard lock(RES_ALARMLIST);
  if (m->Priority < NUMBER_OF_SUPPORTED_ALARMS && pAlarmSetMessageList[m->Priority] != nullptr)
    vClearAlarm(m->Priority);
}

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

void keys(const MSG_KEY_CHANGE* k) {
  MutexGuard lock(RES_ALARMLIST);
  const ALARM_PRIORITY front = s_CurrentAlarmMessageBeingDisplayed;
  const UNIT_HOOKS& hooks = UNIT_hooks();
  // The alarm timer sees the key first while its alarm is in front, or while its setup is open and
  // no alarm is shown. A key it does not take goes on to the normal handling below.
  if (front == TIMER_ALARM || (front == NO_ALARM && hooks.alarmTimerSetupOpen() != FALSE)) {
    if (hooks.alarmTimerHandleKey(k) != FALSE) return;
  }
  if (front == NO_ALARM) {
    click(true);
    return;
  }
  ALARM_SET_MESSAGE* m = pAlarmSetMessageList[front];
  if (m == nullptr) return;
  // An extended alarm is a question: west answers left, east answers right, and another key gives
  // the bad click and leaves the alarm standing. A side without a callback still closes the alarm.
  if (m->bExtended != FALSE) {
    const bool east = k->key == KEY_BIT_CURSOR && k->cursor == CURSOR_EAST;
    const bool west = k->key == KEY_BIT_CURSOR && k->cursor == CURSOR_WEST;
    if (!east && !west) {
      click(false);
      return;
    }
    click(true);
    log_me("[%d]%s: alarm %u answered (%s)", __LINE__, "T_ALARM", static_cast<unsigned>(front),
           west ? "left" : "right");
    const ALARM_CALLBACK answer = west ? m->pFunctionCbLeftKeyAction : m->pFunctionCbRightKeyAction;
    if (answer != nullptr) answer();
    // The callback may itself have cleared the alarm, so the slot is looked at again and m is no
    // longer used.
    if (pAlarmSetMessageList[front] != nullptr) vClearAlarm(front);
    return;
  }
  click(true);
  log_me("[%d]%s: alarm %u acknowledged", __LINE__, "T_ALARM", static_cast<unsigned>(front));
  // A plain alarm is acknowledged by whichever key arrives; the callback runs with RES_ALARMLIST
  // held.
  if (m->pFunctionAlarmCancel != nullptr) m->pFunctionAlarmCancel();
  if (pAlarmSetMessageList[front] != nullptr) vClearAlarm(front);
}

void reminder() {
  MutexGuard lock(RES_ALARMLIST);
  const ALARM_PRIORITY front = s_CurrentAlarmMessageBeingDisplayed;
  // The front alarm may have gone between the timer's expiry and this call.
  if (front == NO_ALARM || pAlarmSetMessageList[front] == nullptr) return;
  const ALARM_SET_MESSAGE* m = pAlarmSetMessageList[front];
  if (!has_reminder(m)) return;
  BOOLEAN standby = FALSE;
  BOOLEAN valid = FALSE;
  // Standby is left before the tone is sent.
  if (H_DATABASE_bFetchBoolean(FOURCC("CSBM"), &standby, &valid, nullptr) != FALSE && standby != FALSE)
    T_DISPLAY_vStandbyMode(FALSE);
  send_tone(m->ReminderToneID, m->pReminderCustomTone);
  // The tone repeats for as long as the alarm stays in front: a 2000 ms tone is sent again every
  // 2000 ms. An endless one is sent once, since start_reminder does not arm for it.
  start_reminder(T_TONE_u32CalculateToneLength(m->ReminderToneID, m->pReminderCustomTone));
}

// Writes the alarm settings back to their defaults and stops the alarm timer. Alarms already in
// the table are not touched.
void factory_reset() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("STAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  UNIT_hooks().alarmTimerStop();
  // The strings are indexed at 0 to 3, so each name in these lists must have four characters.
  for (const char* name : {"SDA1", "SDA2"})
    H_DATABASE_bUpdateEverythingFloat(MAKE_FOURCHARID(name[0], name[1], name[2], name[3]), 0.0f, P_NORMAL, D_DEPTH,
                                      nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SATP"), -41.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SWTP"), 0.0f, P_NORMAL, D_TEMPERATURE, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SAI1"), 0.0f, P_NORMAL, D_PERCENT, nullptr, DB_NEVER_EXPIRES);
  for (const char* name : {"SAI2", "SAI4", "SAI5", "SAI6", "SAI7", "SAI8", "SAI9", "SAIA", "SAIC"})
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(name[0], name[1], name[2], name[3]), 0, P_NORMAL, D_UNSIGNED32,
                                    nullptr, DB_NEVER_EXPIRES);
}

// Frees all alarms without running their callbacks, then turns off further handling.
void shutdown() {
  MutexGuard lock(RES_ALARMLIST);
  for (ALARM_SET_MESSAGE*& slot : pAlarmSetMessageList) {
    if (slot == nullptr) continue;
    H_MEMORY_vDumpMail(&slot->header.msghdr);
    slot = nullptr;
  }
  s_u32ActiveAlarmsInList = 0;
  s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
  stop_reminder();
  s_bProcessing.store(false);  // vDisableAlarmHandling
}

// One message; true when it was kept in a slot.
bool handle_message(MSGHEADER* msg) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(msg);
  const bool processing = s_bProcessing.load();
  switch (generic->Cmd) {
    case CMD_ID_SET_ALARM:
    case CMD_ID_SET_EXT_ALARM:
      if (!processing || !well_formed(msg)) return false;
      vAddAlarm(reinterpret_cast<ALARM_SET_MESSAGE*>(msg), generic->Cmd == CMD_ID_SET_EXT_ALARM);
      return true;  // kept, or released by the refusal
    case CMD_ID_CLEAR_ALARM:
      if (processing) clear(reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(msg));
      return false;
    case CMD_ID_KEY_CHANGE:
      if (processing) keys(reinterpret_cast<const MSG_KEY_CHANGE*>(msg));
      U_KEYBOARD_vLogHandled(M_ALARM, reinterpret_cast<const MSG_KEY_CHANGE*>(msg));
      return false;
    // Unlike the cases above, the reset does not depend on processing.
    case CMD_ID_RESET_POS:
      factory_reset();
      return false;
    case CMD_ID_SHUTDOWN:
      shutdown();
      return false;
    default:
      return false;
  }
}

}  // namespace

// Holds the same entries as kWaitList, the list T_ALARM_vMain waits on, so the two must be changed
// together.
const SEMA g_T_ALARM_waitList[4] = {SEMA_MBOX_ALARM, SEMA_TIMER_ALARM, SEMA_CLEAR_ALARMS, 0};

void T_ALARM_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_ALARM_vMain", static_cast<long>(syscall(SYS_gettid)));
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), static_cast<U32>(M_ALARM), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Alarm Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  write_hach();
  // Polls until "TTON" has been published; the task gets no further without a tone mailbox, since
  // send_tone needs one.
  MBOX tone = 0;
  while (H_DATABASE_bFetchMailbox(FOURCC("TTON"), &tone) == FALSE) svc_clock::svc_usleep(1000);
  s_ToneMailbox = tone;
  const UNIT_HOOKS& hooks = UNIT_hooks();
  // A hook that returns null leaves its menu entry unregistered.
  if (MENU_FUNCTION setup = hooks.alarmTimerMenuAction(ALARM_TIMER_ACTION_SETUP))
    U_MENU_bRegisterMainActionMenu(&Alarm_Timer_Setup, &UI_Alarms, MENU_ALARM_TIMER_SETUP, setup, FALSE, M_BASIC);
  if (MENU_FUNCTION start = hooks.alarmTimerMenuAction(ALARM_TIMER_ACTION_START))
    U_MENU_bRegisterMainActionMenu(&Alarm_Start_Timer, &UI_Alarms, MENU_ALARM_TIMER_START, start, FALSE, M_BASIC);
  s_pReminderToneTimer = L_TIMER_Allocate();
  if (s_pReminderToneTimer == nullptr) {
    ERROR_error(kSourceName, __LINE__, "Unable to allocate an Alarm Timer");
    U_RESET_vReset(FALSE, FALSE);
  }
  // Drops a request to clear all alarms that was signalled before the task was ready.
  L_SEMA_SetPending(SEMA_CLEAR_ALARMS);
  U32 seconds = 0;
  H_DATABASE_bFetchU32(FOURCC("STAW"), &seconds, nullptr, nullptr);
  hooks.alarmTimerLoad(seconds);
}

void T_ALARM_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_MBOX_ALARM:
      // Drains the mailbox completely, so one signal can cover several messages.
      while (MSGHEADER* msg = L_MBOX_Receive(M_ALARM)) {
        if (!handle_message(msg)) H_MEMORY_vDumpMail(msg);
      }
      break;
    case SEMA_TIMER_ALARM:
      if (s_bProcessing.load()) reminder();
      break;
    case SEMA_CLEAR_ALARMS:
      T_ALARM_vHandleClearAllAlarms();
      break;
    default:
      ERROR_error(kSourceName, __LINE__, "Invalid event");
      U_RESET_vReset(FALSE, FALSE);
  }
}

void T_ALARM_vMain() {
  T_ALARM_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // T_ALARM_vRequestStop wakes the wait through the mailbox semaphore, so the flag is tested
    // before the event is handled.
    if (s_stop.load()) break;
    T_ALARM_vHandle(fired);
  }
}

void T_ALARM_vHandleClearAllAlarms() {
  MutexGuard lock(RES_ALARMLIST);
  for (U32 p = 0; p < NUMBER_OF_SUPPORTED_ALARMS; ++p) {
    if (pAlarmSetMessageList[p] != nullptr) vClearAlarm(p);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void vDrawCurrentAlarm(BITMAP* pBmp, WINDOW_SPECIFICATION*) {
  // Held for the whole drawing, so the alarm task cannot free the message while its texts are
  // being read.
  MutexGuard lock(RES_ALARMLIST);
  const ALARM_PRIORITY front = s_CurrentAlarmMessageBeingDisplayed;
  if (front == NO_ALARM || front >= NUMBER_OF_SUPPORTED_ALARMS) return;
  const ALARM_SET_MESSAGE* m = pAlarmSetMessageList[front];
  if (m == nullptr || m->pMessageString == nullptr) return;
  if (m->bExtended != FALSE) {
    const FONT_DEF* font =
        U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
    // The two flags tell the dialog which sides have a callback.
    U_DIALOG_vDrawDialogWithConfirm(pBmp, phrase(Confirm), m->pMessageString, font, m->pLeftChoice, m->pRightChoice,
                                    JUSTIFICATION_CENTER, JUSTIFICATION_CENTER,
                                    m->pFunctionCbLeftKeyAction != nullptr ? TRUE : FALSE,
                                    m->pFunctionCbRightKeyAction != nullptr ? TRUE : FALSE, FALSE, 0);
    return;
  }
  U_DIALOG_vDrawDialogAlarm(pBmp, m->pMessageString);
}

ALARM_PRIORITY T_ALARM_eAlarmInFront() {
  MutexGuard lock(RES_ALARMLIST);
  return s_CurrentAlarmMessageBeingDisplayed;
}

U32 T_ALARM_u32ActiveAlarms() {
  MutexGuard lock(RES_ALARMLIST);
  return s_u32ActiveAlarmsInList;
}

BOOLEAN T_ALARM_bSlotOccupied(ALARM_PRIORITY ePriority) {
  MutexGuard lock(RES_ALARMLIST);
  return ePriority < NUMBER_OF_SUPPORTED_ALARMS && pAlarmSetMessageList[ePriority] != nullptr ? TRUE : FALSE;
}

bool T_ALARM_bReminderRemaining(TICKS* pRemaining) {
  // Without an allocated, running timer the result is false and *pRemaining is left as it was.
  if (s_pReminderToneTimer == nullptr || s_pReminderToneTimer->u8TimerState.load() == TMRST_IDLE) return false;
  *pRemaining = L_TIMER_GetRemaining(s_pReminderToneTimer);
  return true;
}

void T_ALARM_vRequestStop() {
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_ALARM);
}

void T_ALARM_vResetForTests() {
  {
    MutexGuard lock(RES_ALARMLIST);
    for (ALARM_SET_MESSAGE*& slot : pAlarmSetMessageList) {
      if (slot != nullptr) H_MEMORY_vDumpMail(&slot->header.msghdr);
      slot = nullptr;
    }
    s_u32ActiveAlarmsInList = 0;
    s_CurrentAlarmMessageBeingDisplayed = NO_ALARM;
  }
  if (s_pReminderToneTimer != nullptr) {
    L_TIMER_Stop(s_pReminderToneTimer);
    L_TIMER_Release(s_pReminderToneTimer);
  }
  s_pReminderToneTimer = nullptr;
  s_ToneMailbox = 0;
  s_bProcessing.store(true);
  s_stop.store(false);
}
