/*
 * Brings the unit up: starts the first tasks in order, shows the splash, menu and notice screens,
 * settles the state to run in and sends the run command. T_STARTUP_vInit does the first part in
 * one pass; after it the task sleeps on its semaphores and T_STARTUP_vHandle passes on keys,
 * database changes and timer expiries. These lead to T_STARTUP_vStartSystem, which may be called
 * several times but starts the system once, and which a disclaimer can hold back until a key or a
 * countdown. Progress is kept in one STARTUP_STATE, and one timer serves first the screens and
 * then the database poll.
 */
#include "unit/t_startup.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "assets/images.h"
#include "board/h_display.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/h_nvram.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/t_nvram.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/version.h"
#include "sonar/s_transducer.h"
#include "text/phrases.h"
#include "ui/t_keyboard.h"
#include "ui/t_menu.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "ui/u_menu_msg.h"
#include "ui/u_menu_priority.h"
#include "unit/t_info_layers.h"
#include "unit/t_startup_text.h"
#include "unit/unit_hooks.h"

// Turns TRUE once T_STARTUP_vInit has returned, just before the loop takes its first signal.
std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

// Items that T_STARTUP_vNVRVirginSetup fills in when they are missing. The all-ones default of
// SENU has a second effect: T_STARTUP_vChooseStartState reads that value as a unit still due for
// burn-in.
const STARTUP_HEADER_ITEM s_sMyItems[9] = {
    {FOURCC("SMDL"), T_STARTUP_MODEL, T_STARTUP_MODEL},
    {FOURCC("CREV"), 0, 0},
    {FOURCC("SEDB"), 0xFFFFFFFFu, 0},
    {FOURCC("SEDU"), 0xFFFFFFFFu, 0},
    {FOURCC("SEIB"), 0xFFFFFFFFu, 0},
    {FOURCC("SEIU"), 0xFFFFFFFFu, 0},
    {FOURCC("SENB"), 0xFFFFFFFFu, 0},
    {FOURCC("SENU"), 0xFFFFFFFFu, 0},
    {FOURCC("SETB"), 0xFFFFFFFFu, 0},
};

// Indexed by s32MenuLine: T_STARTUP_vStartSystem takes the state from the chosen row. The order
// therefore fixes what each line starts, the opening choice of 0 or 1 in handle_key relies on it,
// and T_STARTUP_MENU_LAST_LINE must stay within the table.
const STARTUP_MENU_LINE s_structStartupMenu[4] = {
    {&startup_text::Normal, TRUE, FALSE, STATE_NORMAL_RUN},
    {&startup_text::Simulator, FALSE, TRUE, STATE_SIMULATION},
    {&startup_text::System_Status, FALSE, FALSE, STATE_DIAGNOSTIC},
    {&startup_text::PC_Connect, FALSE, FALSE, STATE_PC_CONNECT},
};

// Receivers of the run command, served in this order. A task whose mailbox is not listed gets no
// CMD_ID_RUN_SYSTEM from here.
const MBOX mboxTaskMailboxes[31] = {
    M_DISPLAY,        M_KEYB,      M_MENU,         M_NVRAM,      M_VIEWKEY, M_VIEW,         M_COM1A,
    M_INLINETEST,     M_TONE,      M_INFO,         M_ACCESSORY,  M_SPEED,   M_MMC,          M_CHART,
    M_CHART3D,        M_HTML,      M_NAV,          M_CHART_INFO, M_NMEA,    M_ALARM,        M_PCCOM,
    M_WTEMP,          M_BATTERY,   M_PING,         M_PROCESS,    M_HISTORY, M_SYSTIME_EDIT, M_MESSAGEBOX,
    M_MAPWEAVER_LIVE, M_BT_REMOTE, M_NMEA2K_STACK,
};

// The System Status pages in the order VIEW steps through them; EXIT goes backwards. The step
// function counts modulo a literal 3, so a new page needs a change there as well.
const LAYER_ID layerSequence[3] = {DIAGNOSTIC_SELF_TEST, DIAGNOSTIC_ACCESSORY_CATALOG, DIAGNOSTIC_GPS_CARTOGRAPHY};

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_startup";
constexpr SEMA kWaitList[] = {SEMA_MBOX_STARTUP, SEMA_TIMER_DBPOLL, SEMA_TIMER_STARTUP, SEMA_PERSONAL_DATA, 0};
// The priority of a task while the start-up task brings it up.
constexpr PRIORITY kRaisedPriority = 2;
// Smaller numbers are more urgent, as kRaisedPriority shows, so with 100 this task stands back
// once the system runs.
constexpr PRIORITY kOwnPriorityAfterStart = 100;
constexpr U32 kMailboxPriority = 3;

// T_STARTUP_vResetForTests deletes this object and makes a new one, so a reference obtained from
// T_STARTUP_state() must not be kept across that call.
STARTUP_STATE* s_pState = new STARTUP_STATE();

// The hidden cursor sequence of System Status: four presses toggle the
// super-user item; up, up, down, then right sets it, then left clears it.
constexpr CURSOR_POSITION kSecretPrefix[] = {CURSOR_NORTH, CURSOR_NORTH, CURSOR_SOUTH};
constexpr CURSOR_POSITION kSecretOn = CURSOR_EAST;
constexpr CURSOR_POSITION kSecretOff = CURSOR_WEST;

// Callers rely on this not returning: T_STARTUP_mboxFetchMailbox, for one, has no return value
// after it.
[[noreturn]] void fatal(U32 line, const char* text) {
  ERROR_error(kSourceName, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

// True only for an item that is both present and valid. Callers that ignore the result preset
// their variable, as T_STARTUP_vStartSystem does with SSTS, and go on with that value.
bool fetch_u32(FOURCHARID id, U32* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(id, value, &valid, nullptr) != FALSE && valid != FALSE;
}
// Asks for presence alone, whatever the validity, unlike fetch_u32.
bool exists(FOURCHARID id) { return H_DATABASE_bFetch(id, nullptr, nullptr, nullptr) != FALSE; }
// Present (and valid) and equal to the value.
bool is(FOURCHARID id, U32 value) {
  U32 v = 0;
  return fetch_u32(id, &v) && v == value;
}
void set_u32(FOURCHARID id, U32 value, U32 priority = P_NORMAL, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(id, value, priority, type, nullptr, DB_NEVER_EXPIRES);
}
void view_update() { L_SEMA_Signal(SEMA_VIEW_UPDATE); }
void good_click() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad_click() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }
// Changes then arrive in this task's mailbox as CMD_ID_NEW_DATA and end in handle_new_data, which
// needs a case for each item subscribed to.
void subscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_STARTUP, TRUE, FALSE, FALSE); }

// Tasks publish their mailbox as a database item, so 0 means that the task is not there or not
// ready yet. await_mailbox and the senders below build on that.
MBOX published(FOURCHARID id) {
  MBOX m = 0;
  return H_DATABASE_bFetchMailbox(id, &m) != FALSE ? m : 0;
}

// The NVRAM task's messages carry their header as `msg`.
template <class T>
T* new_nvram_message(CMD_ID cmd) {
  auto* m = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  // Cleared as a whole, so that fields the caller does not set reach the NVRAM task as zero.
  std::memset(static_cast<void*>(m), 0, sizeof(T));
  m->msg.Cmd = cmd;
  return m;
}

void send_to_nvram(CMD_ID cmd, FOURCHARID id) {
  const MBOX m = published(FOURCC("TNVR"));
  // Without an NVRAM task the request is dropped and the value lives in the database alone.
  if (m == 0) return;
  auto* msg = new_nvram_message<MSG_NVRAM_WRITE_TO_NVR>(cmd);
  msg->id = id;
  H_MEMORY_eSendMail(m, &msg->msg.msghdr, kMailboxPriority);
}

// Task ids count from 1 and the array from 0.
bool task_started(TASK id) { return T_STARTUP_state().abStarted[id - 1]; }

}  // namespace

// The priority is raised before the start, so that the new task does its set-up ahead of the
// others. With a null `kept` the old priority comes back at once; otherwise the caller gets it and
// must restore it, as T_STARTUP_vInit does for the display and view tasks at its end.
void T_STARTUP_vExecWithHighPriority(TASK id, PRIORITY* kept) {
  STARTUP_STATE& s = T_STARTUP_state();
  const PRIORITY old = L_TASK_GetPriority(id);
  L_TASK_SetPriority(id, kRaisedPriority);
  if (id == ADCTASK) {
    UNIT_hooks().startAdcTask(id);
  } else {
    UNIT_hooks().startTask(id);
  }
  // The thread id tells whether a thread really came up. Later steps ask task_started before they
  // wait for a task, since waiting for one that never ran would not end.
  s.abStarted[id - 1] = TASK_psBlock(id)->ThreadID.load() != 0;
  svc_clock::svc_usleep(100);
  if (kept != nullptr) {
    *kept = old;
  } else {
    L_TASK_SetPriority(id, old);
  }
  if (!s.abStarted[id - 1]) log_me("STARTUP: task %d %s was not started: not awaited", id, get_task_name(id));
}

namespace {

// Polls a task's mailbox item every 100 us while the task runs.
void await_mailbox(TASK id, FOURCHARID item) {
  // A task that was not started never publishes its mailbox, and the loop below has no time limit.
  if (!task_started(id)) return;
  while (published(item) == 0) svc_clock::svc_usleep(100);
}

// "CVEW" := the layer. With a view task the view is set through it (it
// writes "CVEW" and shows the layer in one step, whoever else writes the
// item); without one the item is written.
void set_view(LAYER_ID layer) {
  const MBOX m = published(FOURCC("TVUE"));
  if (m == 0) {
    set_u32(FOURCC("CVEW"), static_cast<U32>(layer));
    return;
  }
  auto* msg = H_MEMORY_pNewMessage<MSG_LAYER_FROM_HOT>(CMD_ID_SET_VIEW);
  msg->layer = static_cast<U32>(layer);
  H_MEMORY_eSendMail(m, &msg->header.msghdr, kMailboxPriority);
}

// A start-up screen as a view: registered and acknowledged before "CVEW"
// names it, so that the view task never shows a layer it does not hold.
void register_screen(DRAW_FUNCTION* draw, LAYER_ID layer) {
  // Callers run stop_and_clear_timer first, because the acknowledgement below comes on
  // SEMA_TIMER_STARTUP, the timer's own semaphore. An expiry still pending there would be taken
  // for the view task's answer, and "CVEW" could name a layer that is not registered yet.
  const MBOX m = published(FOURCC("TVUE"));
  if (m == 0) return;
  auto* msg = H_MEMORY_pNewMessage<MSG_REGISTER_LAYER>(CMD_ID_REGISTER_LAYER);
  msg->layer = layer;
  msg->where_used = USED_BY_NONE;
  msg->pDrawFunction = draw;
  msg->bDisplay = TRUE;
  msg->eLocation = SPLIT_FULL_WINDOW;
  // Zero means the view task has answered and the message is ours again to free. On any other
  // result it is left alone, since the receiver may still hold it.
  if (L_MBOX_SendWait(m, &msg->header.msghdr, kMailboxPriority, SEMA_TIMER_STARTUP) == 0) H_MEMORY_vFree(msg);
  set_view(layer);
}

void stop_timer() {
  STARTUP_STATE& s = T_STARTUP_state();
  // Leaves an expiry that was already signalled in place; stop_and_clear_timer removes that too.
  if (s.pTimer != nullptr) L_TIMER_Stop(s.pTimer);
}
// Restarts the one timer on 76 (one-shot, or every `recur` ms).
void start_timer(TICKS first, TICKS recur) {
  STARTUP_STATE& s = T_STARTUP_state();
  // The timer is gone after shut_down, and a late key press must not start it again.
  if (s.pTimer == nullptr) return;
  L_TIMER_Stop(s.pTimer);
  L_TIMER_Start(s.pTimer, first, recur, SEMA_TIMER_STARTUP);
}
// Stops the timer and forgets a pending expiry.
void stop_and_clear_timer() {
  stop_timer();
  // Takes signals without waiting until none is left, as several may have piled up.
  while (L_SEMA_WaitTicks(SEMA_TIMER_STARTUP, 0) == 0) {
  }
}

// The splash's first time-out; a testing aid may shorten it.
TICKS splash_ms() {
  const char* v = std::getenv("TORVEX_SPLASH_MS");
  // Unset or empty gives the full time. "500" gives 500 and "0" ends the splash at once; "500ms"
  // leaves text behind the number and "-1" wraps round to a huge value, so both fall back to the
  // full time.
  if (v == nullptr || *v == '\0') return T_STARTUP_SPLASH_MS;
  char* end = nullptr;
  const unsigned long ms = std::strtoul(v, &end, 10);
  if (*end != '\0' || ms > T_STARTUP_SPLASH_MS) {
    log_me("STARTUP: TORVEX_SPLASH_MS \"%.20s\" is not 0 to 12000: 12000 used", v);
    return T_STARTUP_SPLASH_MS;
  }
  return static_cast<TICKS>(ms);
}

// Counts the ice transducer as connected. bIceTranducerConnected records that this was done, so
// that T_STARTUP_vStartSystem does not repeat it on its final pass.
void accept_ice_transducer() {
  STARTUP_STATE& s = T_STARTUP_state();
  s.bTransducerConnected.store(TRUE);
  s.bIceTranducerConnected = TRUE;
  set_u32(FOURCC("ITXD"), 1, P_NORMAL, D_UNSIGNED32);
}

void T_STARTUP_vStartQuickConfig() {
  // Shown before it opens: an EXIT at once then finds it to remove.
  T_STARTUP_state().bQuickConfigMenuDisplayed.store(TRUE);
  T_MENU_vActivateQuickMenu();
  view_update();
}

// The ice-mode check of the timer and of the menu's selection: TRUE when the
// note was put up instead of starting.
bool ice_note_needed() {
  STARTUP_STATE& s = T_STARTUP_state();
  // The note is due only when the setting and the model disagree, for example ice mode on a model
  // that is not an ice model. Both sides are reduced to true or false first, so two different
  // non-zero values still count as equal.
  if ((s.bIceMode.load() != FALSE) == (MODEL_bIceModel() != FALSE)) return false;
  stop_and_clear_timer();
  register_screen(T_STARTUP_vDisplayIceNotification, STARTUP_ICE_MODE_DISCLAIMER);
  // From now on the timer starts nothing and handle_key accepts only EXIT, so the user has to
  // acknowledge the note.
  s.bInIceNote = TRUE;
  return true;
}

void start_after_key() {
  STARTUP_STATE& s = T_STARTUP_state();
  // A normal run starts without delay. The other states wait until the process is old enough, and
  // the whole start-up task sleeps meanwhile.
  if (s.eState.load() != STATE_NORMAL_RUN) {
    const U32 wait = T_STARTUP_u32KeyStartDelayMs(L_UTILS_u64ProcessMs());
    if (wait > 0) svc_clock::sleep_ms(wait);
  }
}

void T_STARTUP_vHandleDiagnosticModeKeys(const MSG_KEY_CHANGE* k) {
  STARTUP_STATE& s = T_STARTUP_state();
  // In System Status the keys are registered with KEY_CHANGE, so releases arrive too and would
  // count every press twice.
  if (k->state != KEY_DOWN) return;
  const auto fix = [] {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetch(FOURCC("IPFI"), nullptr, &valid, nullptr) != FALSE && valid != FALSE;
  };
  // Adding 3 before the modulo keeps the index from going negative: from page 0, EXIT gives (0 - 1
  // + 3) % 3 = 2. Page 2 is the GPS page and is passed over without a valid "IPFI", so the same
  // press then lands on page 1. Three tries cover the whole ring.
  const auto step = [&](int dir) {
    for (int i = 0; i < 3; ++i) {
      s.numSequence = static_cast<U32>((static_cast<int>(s.numSequence) + dir + 3) % 3);
      if (layerSequence[s.numSequence] != DIAGNOSTIC_GPS_CARTOGRAPHY || fix()) break;
    }
    set_view(layerSequence[s.numSequence]);
    good_click();
  };
  switch (k->key) {
    case KEY_BIT_VIEW:
      step(+1);
      return;
    case KEY_BIT_EXIT:
      step(-1);
      return;
    case KEY_BIT_MENU:
      good_click();
      return;
    case KEY_BIT_CURSOR: {
      constexpr U32 prefix = sizeof kSecretPrefix / sizeof kSecretPrefix[0];
      if (s.u32SecretStep < prefix) {
        // A wrong press drops back to the beginning and is not itself taken as a first press:
        // after up, up, a third up gives 0 and not 1. The click is the same for right and wrong
        // presses.
        s.u32SecretStep = k->cursor == kSecretPrefix[s.u32SecretStep] ? s.u32SecretStep + 1 : 0;
        bad_click();
        return;
      }
      // Cleared before the last press is judged, so a wrong fourth press means entering the whole
      // sequence again.
      s.u32SecretStep = 0;
      if (k->cursor != kSecretOn && k->cursor != kSecretOff) {
        bad_click();
        return;
      }
      const BOOLEAN on = k->cursor == kSecretOn ? TRUE : FALSE;
      H_DATABASE_bUpdateEverythingBoolean(FOURCC("SMSU"), on, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      // Has the changed item saved. The pause after it holds up this task, and then one of two
      // sounds tells on from off.
      L_SEMA_Signal(SEMA_NVRAM_UPDATE);
      svc_clock::sleep_ms(500);
      L_SEMA_Signal(on != FALSE ? SEMA_FISH_ALARM_LARGE : SEMA_FISH_ALARM_SMALL);
      return;
    }
    default:
      bad_click();
  }
}

// The checks run from the most specific situation to the general one: System Status, disclaimer,
// ice note, system already running, and last the splash and menu keys. Each returns, so a key acts
// on one screen only.
void handle_key(const MSG_KEY_CHANGE* k) {
  STARTUP_STATE& s = T_STARTUP_state();
  if (s.eState.load() == STATE_DIAGNOSTIC && s.bSystemStarted.load() != FALSE) {
    T_STARTUP_vHandleDiagnosticModeKeys(k);
    return;
  }
  if (k->state != KEY_DOWN) return;
  if (s.eDisclaimerState.load() == DISCLAIMER_ACTIVE) {
    // A key during the demonstration countdown shows that a user is present, so the unit goes to a
    // normal run instead of the store mode.
    if (s.eState.load() == STATE_PRE_POINT_OF_SALE) {
      s.eState.store(STATE_NORMAL_RUN);
      U32 t = 0;
      if (fetch_u32(FOURCC("SSTS"), &t) && t == T_STARTUP_ICE_TRANSDUCER) s.bTransducerConnected.store(TRUE);
    }
    start_after_key();
    // Must be set before the start: T_STARTUP_vStartSystem returns early as long as the disclaimer
    // is active.
    s.eDisclaimerState.store(DISCLAIMER_FINISHED);
    good_click();
    view_update();
    T_STARTUP_vStartSystem();
    return;
  }
  if (s.bInIceNote != FALSE) {
    if (k->key == KEY_BIT_EXIT) {
      good_click();
      T_STARTUP_vStartSystem();
    } else {
      bad_click();
    }
    return;
  }
  if (s.bSystemStarted.load() != FALSE) return;
  switch (k->key) {
    case KEY_BIT_EXIT:
      good_click();
      start_after_key();
      T_STARTUP_vStartSystem();
      return;
    case KEY_BIT_MENU:
      if (s.bInMenu.load() == FALSE) {
        good_click();
        // The menu opens on the normal run when a transducer is connected and on the simulator
        // when not.
        s.s32MenuLine.store(s.bTransducerConnected.load() != FALSE ? 0 : 1);
        U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
        set_u32(FOURCC("HACH"), 0);
        // Ends the splash time-out and clears its signal, which register_screen needs for its
        // acknowledgement.
        stop_and_clear_timer();
        register_screen(T_STARTUP_vDisplayStartupMenu, STARTUP_MENU_VIEW_PRIORITY);
        s.bInMenu.store(TRUE);
      } else {
        bad_click();
      }
      // Each press, even a refused one, gives the idle time anew. When it runs out,
      // T_STARTUP_vHandleStartupTimer starts the line that is marked.
      start_timer(T_STARTUP_MENU_IDLE_MS, 0);
      return;
    case KEY_BIT_CURSOR:
      if (s.bInMenu.load() == FALSE) return;
      start_timer(T_STARTUP_MENU_IDLE_MS, 0);
      switch (k->cursor) {
        case CURSOR_EAST:
          good_click();
          // When the note goes up instead, the menu choice is kept: bInMenu stays TRUE, and EXIT
          // from the note starts that line.
          if (!ice_note_needed()) T_STARTUP_vStartSystem();
          return;
        case CURSOR_SOUTH:
          // Together with the check for 0 below this keeps s32MenuLine a valid index into
          // s_structStartupMenu; the marker stops at the ends and does not wrap.
          if (s.s32MenuLine.load() >= T_STARTUP_MENU_LAST_LINE) {
            bad_click();
          } else {
            s.s32MenuLine.fetch_add(1);
            good_click();
            view_update();
          }
          return;
        case CURSOR_NORTH:
          if (s.s32MenuLine.load() <= 0) {
            bad_click();
          } else {
            s.s32MenuLine.fetch_sub(1);
            good_click();
            view_update();
          }
          return;
        default:
          bad_click();
          return;
      }
    default:
      bad_click();
  }
}

void handle_new_data(const MESSAGE_NEW_DATA* n) {
  STARTUP_STATE& s = T_STARTUP_state();
  switch (n->FourCharId) {
    case FOURCC("SDBO"):
      s.eDataBoxOption = n->dbValue.u32Val;
      return;
    case FOURCC("CCST"):
      // The state the system is started in comes from here when another task
      // (the factory test) chooses it before the start.
      if (n->dbValue.u32Val == STATE_STARTUP) return;
      s.eState.store(n->dbValue.u32Val);
      // With the menu still marked open, T_STARTUP_vStartSystem would replace the state just
      // received with the one of the marked line.
      s.bInMenu.store(FALSE);
      if (n->dbValue.u32Val == STATE_INLINE_TEST) {
        U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
        view_update();
      }
      // T_STARTUP_vStartSystem writes CCST itself, but sets bSystemStarted first, so that change
      // does not start the system again.
      if (s.bSystemStarted.load() == FALSE) T_STARTUP_vStartSystem();
      return;
    case FOURCC("SMDL"): {
      // A new model puts the language back to English, in the variant that goes with the stored
      // region, and saves it.
      const U32 language = is(FOURCC("SLNS"), 1) ? LANGUAGE_ENGLISH_UNICODE : LANGUAGE_ENGLISH;
      set_u32(FOURCC("SLNG"), language);
      send_to_nvram(CMD_ID_WRITE_TO_NVR, FOURCC("SLNG"));
      return;
    }
    default:
      return;
  }
}

void shut_down() {
  STARTUP_STATE& s = T_STARTUP_state();
  if (s.pTimer != nullptr) {
    L_TIMER_Stop(s.pTimer);
    L_TIMER_Release(s.pTimer);
    // The null pointer makes stop_timer and start_timer do nothing from here on, and bShutDown
    // below makes the message and timer handlers ignore what still arrives.
    s.pTimer = nullptr;
  }
  U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
  T_STARTUP_vUnRegisterSplashScreen();
  U_VIEW_bUnRegisterLayer(STARTUP_MENU_VIEW_PRIORITY);
  U_VIEW_bUnRegisterLayer(STARTUP_ICE_MODE_DISCLAIMER);
  U_VIEW_bUnRegisterLayer(STARTUP_CHART_DISCLAIMER);
  s.bShutDown = TRUE;
  if (s.bDiagnosticMode != FALSE) {
    // System Status forced SVST to TRUE at the start; the value noted at that time is put back so
    // the setting survives.
    H_DATABASE_bUpdateValueBoolean(FOURCC("SVST"), s.bInitialState, P_NORMAL);
  }
}

bool T_STARTUP_bIsInLanguageList(U32 language, const U32* list, size_t n) {
  return std::find(list, list + n, language) != list + n;
}

void T_STARTUP_vResetRegion() {
  set_u32(FOURCC("SLNS"), 0);
  send_to_nvram(CMD_ID_WRITE_TO_NVR, FOURCC("SLNS"));
}
void T_STARTUP_vResetLanguage() {
  // Depends on the region, so callers that reset both must reset the region first.
  set_u32(FOURCC("SLNG"), is(FOURCC("SLNS"), 1) ? LANGUAGE_ENGLISH_UNICODE : LANGUAGE_ENGLISH);
  send_to_nvram(CMD_ID_WRITE_TO_NVR, FOURCC("SLNG"));
}

}  // namespace

STARTUP_STATE& T_STARTUP_state() { return *s_pState; }

void T_STARTUP_vResetForTests() {
  // The timer is released before its only pointer goes away with the state object.
  if (s_pState->pTimer != nullptr) {
    L_TIMER_Stop(s_pState->pTimer);
    L_TIMER_Release(s_pState->pTimer);
  }
  delete s_pState;
  s_pState = new STARTUP_STATE();
  bStartupTaskInitialized.store(FALSE);
}

// ---- Pure helpers ----

U32 T_STARTUP_u32SplitOwnerText(char (&text)[T_STARTUP_OWNER_BYTES + 1], const char* apLines[T_STARTUP_OWNER_LINES]) {
  // The split works inside `text`: separators are overwritten with zeros and apLines points into
  // the buffer, so the lines live only as long as it does. The end mark set here bounds the scan
  // even when the buffer came in full.
  text[T_STARTUP_OWNER_BYTES] = '\0';
  U32 n = 0;
  char* p = text;
  // Line n starts at p; a separator ends it and starts the next, up to four.
  while (n < T_STARTUP_OWNER_LINES) {
    apLines[n++] = p;
    char* sep = p;
    while (*sep != '\0' && *sep != T_STARTUP_OWNER_SEPARATOR) ++sep;
    // The last line ends with the text. After four lines the loop ends instead, and since the
    // fourth separator was overwritten, anything behind it is cut off.
    if (*sep == '\0') break;
    *sep = '\0';
    p = sep + 1;
  }
  // An empty text counts as no line at all, while a lone separator gives two empty lines.
  if (n == 1 && apLines[0][0] == '\0') return 0;
  return n;
}

U32 T_STARTUP_u32KeyStartDelayMs(U64 u64ProcessMs) {
  constexpr U64 kHold = 6000;
  constexpr U64 kMax = 3000;
  // Keeps the subtraction below from wrapping. A key at 2000 ms would need 4000 and gets the limit
  // of 3000, one at 4500 ms waits 1500, and from 6000 ms there is no wait.
  if (u64ProcessMs >= kHold) return 0;
  return static_cast<U32>(std::min(kHold - u64ProcessMs, kMax));
}

void T_STARTUP_vFormatBurnIn(char* pOut, size_t uOutBytes, const char* pFlashText, S64 s64ElapsedSeconds) {
  constexpr size_t kMaxChars = 55;
  char text[kMaxChars + 1];
  int n = std::snprintf(text, sizeof text, "%s %s", "Burn-In", pFlashText != nullptr ? pFlashText : "");
  // A negative time means no clock. snprintf returns the length it wanted to write, so a text that
  // was cut short or fills the buffer fails the comparison, and the offset text + n stays inside
  // the buffer.
  if (s64ElapsedSeconds >= 0 && n >= 0 && static_cast<size_t>(n) < kMaxChars) {
    // 359999 s is 99:59:59, the most that two digits of hours can show. 3661 s gives 01:01:01.
    const S64 t = std::min<S64>(s64ElapsedSeconds, 359999);
    std::snprintf(text + n, sizeof text - static_cast<size_t>(n), " %02d:%02d:%02d ", static_cast<int>(t / 3600),
                  static_cast<int>(t / 60 % 60), static_cast<int>(t % 60));
  }
  std::snprintf(pOut, uOutBytes, "%s", text);
}

void T_STARTUP_vFormatCountdown(char* pOut, size_t uOutBytes, int nSeconds) {
  char figure[16];
  // The figure is padded to two places and later cut to two, so the text keeps its length through
  // the countdown: 5 comes out as " 5" in place of "##".
  std::snprintf(figure, sizeof figure, "%2d", nSeconds);
  const char* tmpl = "Demonstration mode in ## seconds";
  const char* at = std::strstr(tmpl, "##");
  std::snprintf(pOut, uOutBytes, "%.*s%.2s%s", static_cast<int>(at - tmpl), tmpl, figure, at + 2);
}

// ---- The steps of T_STARTUP_vInit ----

MBOX T_STARTUP_mboxFetchMailbox(FOURCHARID id4ID, TASK owner) {
  // Zero tells the caller to carry on without NVRAM. Only a task that runs but does not publish
  // its mailbox within the tries, 100 ms apart, is fatal.
  if (!task_started(owner)) return 0;
  for (int i = 0; i < T_STARTUP_NVRAM_TRIES; ++i) {
    U32 m = 0;
    if (fetch_u32(id4ID, &m) && m != 0) return static_cast<MBOX>(m);
    svc_clock::sleep_ms(100);
  }
  fatal(__LINE__, "STARTUP: Where's tNVRAM");
}

void T_STARTUP_vNVRVirginSetup(MBOX mboxNvram) {
  const auto to_header = [mboxNvram](FOURCHARID id) {
    if (mboxNvram == 0) return;
    auto* msg = new_nvram_message<MSG_NVRAM_WRITE_TO_HEADER>(CMD_ID_WRITE_TO_HEADER);
    // The message names the item and carries no value, so the database is always updated before
    // this is sent.
    msg->id = id;
    H_MEMORY_eSendMail(mboxNvram, &msg->msg.msghdr, kMailboxPriority);
  };
  for (const STARTUP_HEADER_ITEM& row : s_sMyItems) {
    // Items that exist are left as they are, so on later starts this loop writes nothing. The one
    // exception is a model of 0, which counts as not set and is replaced by the default.
    if (!exists(row.item)) {
      DB_DATA_TYPE v = DB_U32(row.defaultValue);
      DB_ATTRIBUTES a{D_UNKNOWN, nullptr, DB_NEVER_EXPIRES};
      H_DATABASE_vReadOrSetDefault(row.item, &v, P_NORMAL, &a);
      to_header(row.item);
    } else if (row.item == FOURCC("SMDL") && is(row.item, 0)) {
      H_DATABASE_bUpdateEverything(row.item, DB_U32(row.defaultValue), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      to_header(row.item);
    }
  }
}

BOOLEAN T_STARTUP_bReadPersonalizationData() {
  STARTUP_STATE& s = T_STARTUP_state();
  std::memset(s.personalString, 0, sizeof s.personalString);
  const MBOX m = published(FOURCC("TNVR"));
  if (m == 0) return FALSE;
  PERSONALIZATION_DATA_BLOCK block{};
  auto* msg = new_nvram_message<MSG_READ_PERSONALIZED>(CMD_ID_READ_PERSONALIZED);
  // The NVRAM task fills a block on this function's stack, which is why the message is sent with a
  // wait: the function must not go on before the answer.
  msg->pPersonData = &block;
  msg->bSuccess = FALSE;
  if (L_MBOX_SendWait(m, &msg->msg.msghdr, kMailboxPriority, SEMA_PERSONAL_DATA) != 0) return FALSE;
  // Copied out first, because the next line gives the message back.
  const BOOLEAN ok = msg->bSuccess;
  H_MEMORY_vFree(msg);
  if (ok == FALSE) return FALSE;
  // personalString needs one byte more than is copied, for the end mark;
  // T_STARTUP_u32SplitOwnerText expects the same size.
  std::memcpy(s.personalString, block.au16Words, T_STARTUP_OWNER_BYTES);
  s.personalString[T_STARTUP_OWNER_BYTES] = '\0';
  view_update();
  return TRUE;
}

// Makes region and language fit each other and the model. Region comes first because
// T_STARTUP_vResetLanguage reads it: a language of 22 in region 0 is not in kAll and becomes
// LANGUAGE_ENGLISH, while 17 in region 1 is not in kAsian and becomes LANGUAGE_ENGLISH_UNICODE.
// Number 26 is in both lists and stays in either region.
void T_STARTUP_vFixLanguage() {
  static constexpr U32 kAll[] = {0, 17, 15, 14, 1, 2, 18, 3, 4, 5, 6, 7, 8, 19, 20, 9, 10, 11, 16, 12, 13, 21, 26};
  static constexpr U32 kAsian[] = {26, 22, 23, 24, 25};
  U32 region = 0;
  if (!fetch_u32(FOURCC("SLNS"), &region) || region > 1) {
    T_STARTUP_vResetRegion();
    region = 0;
  }
  U32 language = 0;
  if (!fetch_u32(FOURCC("SLNG"), &language)) {
    T_STARTUP_vResetLanguage();
    return;
  }
  // Domestic models know only region 0 with English or Spanish, so the region is reset even when
  // it was valid.
  if (MODEL_bDomesticModel() != FALSE) {
    T_STARTUP_vResetRegion();
    if (language != LANGUAGE_ENGLISH && language != LANGUAGE_SPANISH) T_STARTUP_vResetLanguage();
  } else if (region == 0) {
    if (!T_STARTUP_bIsInLanguageList(language, kAll, std::size(kAll))) T_STARTUP_vResetLanguage();
  } else if (!T_STARTUP_bIsInLanguageList(language, kAsian, std::size(kAsian))) {
    T_STARTUP_vResetLanguage();
  }
}

void T_STARTUP_vSetupMenuTabs() {
  using namespace startup_text;
  U_MENU_bRegisterTab(&UI_Views, SELECT_VIEWS_TAB_PRIORITY, &ViewTab_icon, M_BASIC);
  U_MENU_bRegisterTab(&UI_Alarms, ALARM_TAB_PRIORITY, &Alarm_icon, M_ADVANCED);
  // The tab the main menu shows first keeps its whole label beside the
  // others in a full strip: no icon, as the start-up registers it.
  U_MENU_bRegisterTab(&UI_Setup, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterTab(&UI_Accessories, ACCESSORY_TAB_PRIORITY, &acc_icon, M_BASIC);
  // Titles, numbers and count must come from the same region, as the menu pairs a title with a
  // number by position.
  const bool asian = is(FOURCC("SLNS"), 1);
  U_MENU_bRegisterMainSelectorMenu(
      &Language, &UI_Setup, MENU_SET_LANGUAGE, FOURCC("SLNG"), asian ? kAsianLanguageCount : kWesternLanguageCount,
      asian ? s_pLanguageListAsian : s_pLanguageListAll, asian ? s_pLanguageNumsAsian : s_pLanguageNumsAll, M_BASIC);
  U32 language = 0;
  fetch_u32(FOURCC("SLNG"), &language);
  // Codes from LANGUAGE_JAPANESE up leave the font set as it is. Below that, three languages take
  // set 1 and the rest set 0.
  if (language < LANGUAGE_JAPANESE) {
    const bool cyrillic_page =
        language == LANGUAGE_CROATIAN || language == LANGUAGE_RUSSIAN || language == LANGUAGE_BULGARIAN;
    G_TRUETYPE_vSelectFontSet(cyrillic_page ? 1 : 0);
  }
  U_MENU_bRegisterMainSelectorMenu(&Sonar, &UI_Setup, MENU_SONAR_ENABLED, FOURCC("SSEN"), 2, kOffOn, kZeroOne,
                                   M_ADVANCED);
}

void T_STARTUP_vFirstBoot() {
  // The presence of SQCD marks a unit that has been started before; its value does not matter
  // here. On a first boot SSRD is set as well, so T_STARTUP_vStartSystem restores the defaults
  // once more and then clears it.
  if (exists(FOURCC("SQCD"))) return;
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SQCD"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SSRD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_KEYBOARD_vRestoreFactoryDefaults();
}

void T_STARTUP_vSetupQuickConfig() {
  using namespace startup_text;
  BOOLEAN srdf = FALSE;
  // The quick set-up is prepared only while SRDF asks for it; T_STARTUP_vRemoveQuickConfigMenu
  // clears that item when the user is done.
  if (H_DATABASE_bFetchBoolean(FOURCC("SRDF"), &srdf, nullptr, nullptr) == FALSE || srdf == FALSE) return;
  set_u32(FOURCC("SSMD"), 0, P_DEFAULT_SETTING, D_DEPTH);
  const bool asian = is(FOURCC("SLNS"), 1);
  U_MENU_bRegisterQuickSelectorMenu(
      &Language, MENU_SET_LANGUAGE, FOURCC("SLNG"), asian ? kAsianLanguageCount : kWesternLanguageCount,
      asian ? s_pLanguageListAsian : s_pLanguageListAll, asian ? s_pLanguageNumsAsian : s_pLanguageNumsAll, M_BASIC);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSWA"), 0, 5, D_UNKNOWN, Water_Type, DB_NEVER_EXPIRES);
  U_MENU_bRegisterQuickSelectorMenu(&Water_Type, MENU_WATER_TYPE, FOURCC("SSWA"), 3, kWaterTypes, kWaterValues,
                                    M_BASIC);
  // The menu gets pointers to these arrays, so they are static and stay valid after the return.
  // Nine places hold the longer list below, which has eight entries.
  static U32 s_au32Transducers[9];
  static const ARRAY_OF_STRING_PTRS* s_apNames[9];
  U32 n = 0;
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  static constexpr U32 kIce[] = {T_STARTUP_ICE_TRANSDUCER, 1};
  static constexpr U32 kOpen[] = {1, 29, 4, 19, 20, 21, 22, 24};
  const U32* ids = ice != FALSE ? kIce : kOpen;
  const size_t count = ice != FALSE ? std::size(kIce) : std::size(kOpen);
  for (size_t i = 0; i < count; ++i) {
    const TRANSDUCER_NAME* name = S_TRANSDUCER_pasGetTransducerName(static_cast<U8>(ids[i]));
    // Transducers without a name are left out. Both arrays grow with the same index, so a name
    // stays next to its number and n counts only what was kept.
    if (name == nullptr) continue;
    s_au32Transducers[n] = ids[i];
    s_apNames[n] = name;
    ++n;
  }
  U_MENU_bRegisterQuickSelectorMenu(&Connected_Transducer, MENU_TRANSDUCER_SELECT, FOURCC("LSTS"), n, s_apNames,
                                    s_au32Transducers, M_BASIC);
  if (ice != FALSE) {
    U_MENU_bRegisterQuickSelectorMenu(&Local_Time_Zone, MENU_TIME_ZONE, FOURCC("SLTZ"), kTimeZoneCount,
                                      s_apTimeZoneNames, kTimeZoneMinutes, M_BASIC);
    U_MENU_bRegisterQuickSelectorMenu(&Daylight_Saving_Time, MENU_DST, FOURCC("SDST"), 2, kOffOn, kZeroOne, M_BASIC);
  }
}

// Picks the state from the strongest reason down: a sonar or demonstration switched off forces a
// normal run, then an ice transducer keeps its own choice, then burn-in, then a detected
// transducer. What is left is a unit with nothing connected, which goes into the store mode.
void T_STARTUP_vChooseStartState() {
  STARTUP_STATE& s = T_STARTUP_state();
  const bool ice_transducer = is(FOURCC("SSTS"), T_STARTUP_ICE_TRANSDUCER);
  BOOLEAN demo = TRUE;
  const bool demo_known = H_DATABASE_bFetchBoolean(FOURCC("SDEN"), &demo, nullptr, nullptr) != FALSE;
  BOOLEAN sonar = TRUE;
  const bool sonar_known = H_DATABASE_bFetchBoolean(FOURCC("SSEN"), &sonar, nullptr, nullptr) != FALSE;
  if (ice_transducer) {
    s.bTransducerConnected.store(FALSE);
    s.s32TransducerConnectedTimer = 0;
    // Provisional: the check for a switched-off sonar or demonstration further down can still turn
    // it into a normal run.
    s.eState.store(demo_known && demo != FALSE ? STATE_PRE_POINT_OF_SALE : STATE_NORMAL_RUN);
  }
  s.bTransducerConnected.store(UNIT_hooks().transducerConnected() != FALSE ? TRUE : FALSE);
  // With the demonstration off the unit counts as connected whatever the hook reported, which
  // keeps it out of the store mode.
  if (demo_known && demo == FALSE) s.bTransducerConnected.store(TRUE);
  set_u32(FOURCC("SSPM"), 0);
  set_u32(FOURCC("SSMS"), 0);
  set_u32(FOURCC("SSCS"), 0);
  set_u32(FOURCC("ITXD"), s.bTransducerConnected.load(), P_NORMAL, D_UNSIGNED32);
  if ((sonar_known && sonar == FALSE) || (demo_known && demo == FALSE)) {
    s.eState.store(STATE_NORMAL_RUN);
    s.s32TransducerConnectedTimer = 0;
    return;
  }
  if (ice_transducer) return;
  const bool burn_in = is(FOURCC("SENU"), 0xFFFFFFFFu);
  if (burn_in) {
    // Burn-in wins over a connected transducer, so the flag is cleared to let the code go on to
    // the layer below.
    s.bTransducerConnected.store(FALSE);
  } else if (s.bTransducerConnected.load() != FALSE) {
    s.s32TransducerConnectedTimer = 0;
    s.eState.store(STATE_NORMAL_RUN);
    return;
  }
  U_VIEW_bRegisterLayer(T_STARTUP_vDrawTransducerNotDetected, TRANSDUCER_NOT_DETECTED_LAYER, USED_BY_ALL, 0, 0, FALSE,
                        nullptr, nullptr, nullptr);
  if (burn_in) {
    s.eState.store(STATE_BURN_IN);
    // Published as present although the flag is FALSE; T_STARTUP_bIsSonarTransducerDetected gives
    // the same answer during burn-in.
    set_u32(FOURCC("ITXD"), 1, P_NORMAL, D_UNSIGNED32);
    s.tBurnInTimerStart.store(svc_clock::wall_seconds());
  } else {
    // With 0 the first database poll takes the counter below 1 and removes the "not detected"
    // layer.
    s.s32TransducerConnectedTimer = 0;
    s.eState.store(STATE_POINT_OF_SALE);
  }
}

void T_STARTUP_vRegisterSplashScreen() {
  U_VIEW_bRegisterLayer(T_STARTUP_vDisplaySplashScreen, STARTUP_SPLASH_VIEW_PRIORITY, USED_BY_NONE, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
}

void T_STARTUP_vUnRegisterSplashScreen() {
  T_STARTUP_state().bDisplayFullSplashScreen.store(FALSE);
  U_VIEW_bUnRegisterLayer(STARTUP_SPLASH_VIEW_PRIORITY);
}

BOOLEAN T_STARTUP_bIsSonarTransducerDetected() {
  const STARTUP_STATE& s = T_STARTUP_state();
  return s.eState.load() == STATE_BURN_IN ? TRUE : s.bTransducerConnected.load();
}

// The order of the steps carries the function: a mailbox is awaited before mail goes to its task,
// the unit header is filled before the model is read, and the weak defaults are in place before
// the start state is chosen. Moving a step means checking what it reads.
void T_STARTUP_vInit() {
  STARTUP_STATE& s = T_STARTUP_state();
  // 1. The mailbox.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TTAR"), M_STARTUP, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES) !=
      FALSE) {
    fatal(__LINE__, "Somebody else registered the Startup Task Mailbox");
  }
  // 2. Pending detection, the weak language defaults, the start state.
  s.bTransducerConnected.store(FALSE);
  // All ones stands for detection still pending; T_STARTUP_vChooseStartState replaces it.
  set_u32(FOURCC("ITXD"), 0xFFFFFFFFu, P_NORMAL, D_UNSIGNED32);
  set_u32(FOURCC("ECPM"), 0);
  set_u32(FOURCC("ELPM"), 0);
  set_u32(FOURCC("ENPM"), 0);
  set_u32(FOURCC("SLNG"), 0, P_DEFAULT_SETTING);
  set_u32(FOURCC("SLNS"), 0, P_DEFAULT_SETTING);
  set_u32(FOURCC("CCST"), STATE_STARTUP);
  subscribe(FOURCC("CCST"));
  // 3. The text engine is up already: Main's platform set-up starts it
  // before any task. Starting it again here would only rebuild its caches
  // (and leave the first engine's memory behind) on the way to the splash.
  // 4. The one timer: the splash's time-out.
  s.pTimer = L_TIMER_Allocate();
  if (s.pTimer == nullptr) fatal(__LINE__, "NO TIMER");
  stop_and_clear_timer();
  L_TIMER_Start(s.pTimer, splash_ms(), 0, SEMA_TIMER_STARTUP);
  // 5. The display and view tasks stay raised until the end of this pass.
  PRIORITY display_priority = 0;
  PRIORITY view_priority = 0;
  T_STARTUP_vExecWithHighPriority(DISPTASK, &display_priority);
  if (task_started(DISPTASK)) {
    // Waited for only when the task runs, since nobody else would give this signal.
    L_SEMA_Wait(SEMA_DISPINIT_COMPLETE);
  } else {
    // Without the display task nobody opens the screen: a cleared page 0 is
    // shown until the view task draws.
    H_DISPLAY_vShowFirstScreen();
  }
  T_STARTUP_vExecWithHighPriority(VIEWTASK, &view_priority);
  // Needed before set_view: without a published mailbox that would write "CVEW" directly and go
  // round the view task.
  await_mailbox(VIEWTASK, FOURCC("TVUE"));
  T_STARTUP_vRegisterSplashScreen();
  set_view(STARTUP_SPLASH_VIEW_PRIORITY);
  T_STARTUP_vExecWithHighPriority(ADCTASK, nullptr);
  T_STARTUP_vExecWithHighPriority(VIEWKEYTASK, nullptr);
  T_STARTUP_vExecWithHighPriority(NVRTASK, nullptr);
  // 6. The unit header. Without an NVRAM task the defaults are set here and
  // nothing is written.
  T_STARTUP_vNVRVirginSetup(T_STARTUP_mboxFetchMailbox(FOURCC("TNVR"), NVRTASK));
  // 7. The owner text.
  T_STARTUP_bReadPersonalizationData();
  // 8. The keyboard and the start-up keys.
  T_STARTUP_vExecWithHighPriority(KBDTASK, nullptr);
  await_mailbox(KBDTASK, FOURCC("TKBD"));
  U_KEYBOARD_bRegisterKeys(M_STARTUP, T_STARTUP_KEYS, KEY_DOWN, FALSE, FALSE, CURSOR_4, REGISTER_STARTUP);
  // 9. The model.
  U32 model = 0;
  // The header step has just set a missing model, so a failure here means that the database itself
  // does not work.
  if (!fetch_u32(FOURCC("SMDL"), &model)) fatal(__LINE__, "Registering for SMDL");
  subscribe(FOURCC("SMDL"));
  view_update();
  // 10. The software version.
  VERSION_bDetectVersionChange();
  // 11. The operating time.
  {
    DB_DATA_TYPE age = DB_U32(0);
    DB_ATTRIBUTES a{D_TIME, startup_text::Time_of_Operation, 18000};
    H_DATABASE_vReadOrSetDefault(FOURCC("SAGE"), &age, P_NORMAL, &a);
    set_u32(FOURCC("SAGS"), age.u32Val, P_NORMAL, D_TIME);
  }
  // 12. Ice mode, demonstration and sonar (weak: stored values win).
  BOOLEAN ice = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr) != FALSE) s.bIceMode.store(ice);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SDEN"), TRUE, P_UNOWNED, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SSEN"), TRUE, P_UNOWNED, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // 13. The menu task.
  T_STARTUP_vExecWithHighPriority(MENUTASK, nullptr);
  await_mailbox(MENUTASK, FOURCC("TMNU"));
  // 14. Tabs and selectors.
  T_STARTUP_vSetupMenuTabs();
  // 15. System Status.
  {
    DB_DATA_TYPE v = DB_U32(FALSE);
    DB_ATTRIBUTES a{D_UNKNOWN, startup_text::Self_Test, DB_NEVER_EXPIRES};
    H_DATABASE_vReadOrSetDefault(FOURCC("SVST"), &v, P_NORMAL, &a);
    U_VIEW_bRegisterLayer(T_STARTUP_vDrawSelfTestView, DIAGNOSTIC_SELF_TEST, USED_BY_NONE, 0, FOURCC("SVST"), FALSE,
                          &startup_text::Playback, &startup_text::Simulation, &startup_text::Simulation);
    // The readout column of the info task over it.
    U_VIEW_bRegisterLayer(T_INFO_vDrawInfoLayer_Instrumentation_SonarView, INFO_SELF_TEST_LAYER, DIAGNOSTIC_SELF_TEST,
                          0, 0, TRUE, nullptr, nullptr, nullptr);
  }
  // 16. The language against the model.
  T_STARTUP_vFixLanguage();
  // 17.
  fetch_u32(FOURCC("SLNG"), &s.u32Language);
  fetch_u32(FOURCC("SDBO"), &s.eDataBoxOption);
  subscribe(FOURCC("SDBO"));
  // 18. First boot, 19. the quick set-up lines.
  T_STARTUP_vFirstBoot();
  T_STARTUP_vSetupQuickConfig();
  // 20. Transducer and start state.
  T_STARTUP_vChooseStartState();
  // 21.
  if (task_started(DISPTASK)) L_TASK_SetPriority(DISPTASK, display_priority);
  if (task_started(VIEWTASK)) L_TASK_SetPriority(VIEWTASK, view_priority);
  view_update();
  // Inactive lets the first call of T_STARTUP_vStartSystem decide whether a disclaimer is shown.
  s.eDisclaimerState.store(DISCLAIMER_INACTIVE);
  log_me("STARTUP: start state %u, transducer %s", s.eState.load(),
         s.bTransducerConnected.load() != FALSE ? "connected" : "not detected");
}

// ---- The loop ----

void T_STARTUP_vHandleStartupTimer() {
  STARTUP_STATE& s = T_STARTUP_state();
  if (s.bShutDown != FALSE) return;
  if (s.eDisclaimerState.load() == DISCLAIMER_ACTIVE && s.nDemoModeCounter.load() > 0) {
    // fetch_sub returns the value before the subtraction, hence the - 1: a counter of 1 gives 0
    // and the store mode starts on this tick.
    if (s.nDemoModeCounter.fetch_sub(1) - 1 == 0) {
      s.eDisclaimerState.store(DISCLAIMER_FINISHED);
      s.eState.store(STATE_POINT_OF_SALE);
      T_STARTUP_vStartSystem();
    }
    view_update();
    return;
  }
  // A disclaimer without a countdown, and the ice note, wait for a key; a stray expiry must not
  // start the system past them.
  if (s.eDisclaimerState.load() == DISCLAIMER_ACTIVE || s.bInIceNote != FALSE) return;
  if (ice_note_needed()) return;
  T_STARTUP_vStartSystem();
}

void T_STARTUP_vHandleDBPOLLTimer() {
  STARTUP_STATE& s = T_STARTUP_state();
  if (s.bShutDown != FALSE) return;
  H_DATABASE_vSendAllInvalidData();
  U32 age = 0;
  if (fetch_u32(FOURCC("SAGE"), &age)) {
    // The operating time is raised only every T_STARTUP_AGE_POLLS polls, by a whole step, so the
    // time since the last step is lost when the unit is switched off.
    if (--s.u32AgeCountdown == 0) {
      s.u32AgeCountdown = T_STARTUP_AGE_POLLS;
      H_DATABASE_bUpdateValueU32(FOURCC("SAGE"), age + T_STARTUP_AGE_STEP_S, P_NORMAL);
      set_u32(FOURCC("SAGS"), age + T_STARTUP_AGE_STEP_S, P_NORMAL, D_TIME);
    }
  }
  if (s.bTransducerConnected.load() == FALSE) {
    // In burn-in the counter is filled up again at each poll, so it cannot run down while that
    // state lasts. Once it has gone below zero the outer check fails and the layer is not removed
    // over and over.
    if (is(FOURCC("CCST"), STATE_BURN_IN)) s.s32TransducerConnectedTimer = 4000;
    if (s.s32TransducerConnectedTimer >= 0) {
      s.s32TransducerConnectedTimer -= static_cast<S32>(T_STARTUP_POLL_MS);
      if (s.s32TransducerConnectedTimer < 1) {
        U_VIEW_bUnRegisterLayer(TRANSDUCER_NOT_DETECTED_LAYER);
        set_u32(FOURCC("HACH"), 0);
        view_update();
      }
    }
  }
}

void T_STARTUP_vHandleMessage(MSGHEADER* pMsg) {
  STARTUP_STATE& s = T_STARTUP_state();
  const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(pMsg);
  if (s.bShutDown == FALSE) {
    switch (g->Cmd) {
      case CMD_ID_KEY_CHANGE:
        handle_key(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
        U_KEYBOARD_vLogHandled(M_STARTUP, reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
        break;
      case CMD_ID_NEW_DATA:
        handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
        break;
      case CMD_ID_SHUTDOWN:
        shut_down();
        break;
      default:
        break;
    }
  }
  // Each message is freed here, also after a shutdown and for unknown commands, so the handlers
  // above must neither free it nor keep a pointer to it.
  H_MEMORY_vDumpMail(pMsg);
}

void T_STARTUP_vHandle(SEMA fired) {
  switch (fired) {
    case SEMA_MBOX_STARTUP:
      while (MSGHEADER* m = L_MBOX_Receive(M_STARTUP)) T_STARTUP_vHandleMessage(m);
      return;
    case SEMA_TIMER_STARTUP:
      T_STARTUP_vHandleStartupTimer();
      return;
    case SEMA_TIMER_DBPOLL:
      T_STARTUP_vHandleDBPOLLTimer();
      return;
    default:
      return;  // SEMA_PERSONAL_DATA: nothing to do
  }
}

void T_STARTUP_vMain() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_STARTUP_vMain", static_cast<long>(syscall(SYS_gettid)));
  T_STARTUP_vInit();
  bStartupTaskInitialized.store(TRUE);
  for (;;) T_STARTUP_vHandle(L_SEMA_WaitMultiple(kWaitList));
}

// Usually runs in two passes. The first puts up the disclaimer and returns; the key or the
// countdown then marks it finished and calls again, and that pass starts the system.
// bSystemStarted makes further calls return without effect.
void T_STARTUP_vStartSystem() {
  STARTUP_STATE& s = T_STARTUP_state();
  U32 transducer = 0;
  fetch_u32(FOURCC("SSTS"), &transducer);
  const bool ice_transducer = transducer == T_STARTUP_ICE_TRANSDUCER;
  if (s.eDisclaimerState.load() == DISCLAIMER_INACTIVE) {
    if (s.bInMenu.load() != FALSE) {
      s.eState.store(s_structStartupMenu[s.s32MenuLine.load()].state);
      if (s.eState.load() == STATE_NORMAL_RUN && ice_transducer) accept_ice_transducer();
    }
    const U32 st = s.eState.load();
    if (opt_nodisclaimer.load() == FALSE &&
        (st == STATE_NORMAL_RUN || st == STATE_SIMULATION || st == STATE_PRE_POINT_OF_SALE)) {
      // The splash or idle time-out must not fire behind the disclaimer, and register_screen needs
      // the semaphore empty.
      stop_and_clear_timer();
      register_screen(T_STARTUP_vDisplayDisclaimer, STARTUP_CHART_DISCLAIMER);
      s.eDisclaimerState.store(DISCLAIMER_ACTIVE);
      if (ice_transducer && st == STATE_PRE_POINT_OF_SALE) {
        // Only this case goes on without a key: the countdown handler takes one off per tick and
        // starts the store mode at zero.
        s.nDemoModeCounter.store(T_STARTUP_DEMO_SECONDS);
        start_timer(T_STARTUP_COUNTDOWN_MS, T_STARTUP_COUNTDOWN_MS);
      }
    }
  }
  if (s.bSystemStarted.load() != FALSE || s.eDisclaimerState.load() == DISCLAIMER_ACTIVE) return;
  s.bSystemStarted.store(TRUE);
  stop_timer();
  if (s.eState.load() == STATE_NORMAL_RUN && ice_transducer && s.bIceTranducerConnected == FALSE) {
    accept_ice_transducer();
  }
  if (s.bInMenu.load() != FALSE) s.eState.store(s_structStartupMenu[s.s32MenuLine.load()].state);
  // Written before the run command goes out, since the tasks read it on receiving that command, as
  // the speed task does to choose its mode.
  set_u32(FOURCC("CCST"), s.eState.load());
  // System Status.
  if (is(FOURCC("CCST"), STATE_DIAGNOSTIC)) {
    s.bDiagnosticMode = TRUE;
    BOOLEAN svst = FALSE;
    H_DATABASE_bFetchBoolean(FOURCC("SVST"), &svst, nullptr, nullptr);
    // Remembered so that shut_down can put the user's setting back.
    s.bInitialState = svst;
    H_DATABASE_bUpdateValueBoolean(FOURCC("SVST"), TRUE, P_NORMAL);
  }
  // The start-up keys are given up for the tasks that run from now on. System Status takes them
  // again right after, this time with releases included.
  U_KEYBOARD_bUnregisterKeys(M_STARTUP, T_STARTUP_KEYS_RELEASED);
  if (s.eState.load() == STATE_DIAGNOSTIC) {
    U_KEYBOARD_bRegisterKeys(M_STARTUP, T_STARTUP_KEYS, KEY_CHANGE, FALSE, FALSE, CURSOR_4, REGISTER_SYSTEM_STATUS);
    set_view(DIAGNOSTIC_SELF_TEST);
  }
  if (is(FOURCC("CCST"), STATE_NORMAL_RUN) || is(FOURCC("CCST"), STATE_SIMULATION)) {
    if (!exists(FOURCC("SQCD"))) {
      H_DATABASE_bUpdateEverythingBoolean(FOURCC("SSRD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      T_KEYBOARD_vRestoreFactoryDefaults();
    }
    BOOLEAN srdf = FALSE;
    if (H_DATABASE_bFetchBoolean(FOURCC("SRDF"), &srdf, nullptr, nullptr) != FALSE && srdf != FALSE) {
      // Written before the menu opens, so SQCD reads FALSE until the user has finished;
      // T_STARTUP_vRemoveQuickConfigMenu then sets it to TRUE.
      H_DATABASE_bUpdateEverythingBoolean(FOURCC("SQCD"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
      svc_clock::sleep_ms(1000);
      T_STARTUP_vStartQuickConfig();
    }
  }
  // Defaults restored after a card update.
  BOOLEAN ssrd = FALSE;
  if (H_DATABASE_bFetchBoolean(FOURCC("SSRD"), &ssrd, nullptr, nullptr) != FALSE && ssrd != FALSE) {
    T_KEYBOARD_vRestoreFactoryDefaults();
    // Cleared after the restore, so that later starts keep the user's settings.
    H_DATABASE_bUpdateValueBoolean(FOURCC("SSRD"), FALSE, P_NORMAL);
  }
  // The run command, in table order.
  for (MBOX m : mboxTaskMailboxes) {
    // A new message for every mailbox, because each receiver frees the one it gets.
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
    H_MEMORY_eSendMail(m, &msg->msghdr, kMailboxPriority);
  }
  if (s.pTimer == nullptr ||
      L_TIMER_Start(s.pTimer, T_STARTUP_POLL_MS, T_STARTUP_POLL_MS, SEMA_TIMER_DBPOLL) == nullptr) {
    fatal(__LINE__, "Timer Problems");
  }
  s.bDisplayFullSplashScreen.store(FALSE);
  // Whichever of these screens was up is removed; the calls do not depend on how the start was
  // reached.
  U_VIEW_bUnRegisterLayer(STARTUP_SPLASH_VIEW_PRIORITY);
  U_VIEW_bUnRegisterLayer(STARTUP_MENU_VIEW_PRIORITY);
  U_VIEW_bUnRegisterLayer(STARTUP_ICE_MODE_DISCLAIMER);
  U_VIEW_bUnRegisterLayer(STARTUP_CHART_DISCLAIMER);
  if (s.eState.load() == STATE_NORMAL_RUN || s.eState.load() == STATE_SIMULATION) {
    U_MENU_bRegisterMainSelectorMenu(&startup_text::Demonstration, &UI_Setup, MENU_DEMO_ENABLED, FOURCC("SDEN"), 2,
                                     startup_text::kOffVisible, startup_text::kZeroOne, M_BASIC);
  }
  log_me("system started (state %u)", s.eState.load());
  // Last, so that the whole start runs at the old priority before this task steps back.
  L_TASK_SetPriority(STARTTASK, kOwnPriorityAfterStart);
}

void T_STARTUP_vRemoveQuickConfigMenu() {
  using namespace startup_text;
  STARTUP_STATE& s = T_STARTUP_state();
  // The exchange reads and clears the flag in one step, so of two callers only one removes the
  // menu.
  if (s.bQuickConfigMenuDisplayed.exchange(FALSE) == FALSE) return;
  // The menu's own removal gives back exactly the keys the quick set-up
  // claimed and its layer; giving back every key of the menu task would take
  // the MENU key from the main menu too.
  T_MENU_vRemoveQuickConfigMenu();
  view_update();
  U_MENU_bUnregisterQuickMenuItem(&Language);
  U_MENU_bUnregisterQuickMenuItem(&Water_Type);
  // The same condition under which T_STARTUP_vSetupQuickConfig added these two lines; both go back
  // to the item SICE.
  if (s.bIceMode.load() != FALSE) {
    U_MENU_bUnregisterQuickMenuItem(&Local_Time_Zone);
    U_MENU_bUnregisterQuickMenuItem(&Daylight_Saving_Time);
  }
  U_MENU_bUnregisterQuickMenuItem(&Connected_Transducer);
  // With SRDF cleared the next start leaves the quick set-up out, and SQCD records that it was
  // completed.
  H_DATABASE_bUpdateValueBoolean(FOURCC("SRDF"), FALSE, P_NORMAL);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SQCD"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
