#include "ui/t_viewkey.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <atomic>

#include "board/h_keyboard.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "ui/t_view.h"
#include "ui/t_view_capture.h"
#include "ui/t_view_state.h"
#include "ui/u_keyboard.h"
#include "ui/CViewSelectMenu.h"
#include "ui/u_menu.h"
#include "ui/ui_hooks.h"

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_viewkey";

// Owned by the view-key task's thread.
KEY_STATE s_eViewKeyState = KEY_UP;
// Set when the hold timer of the press now down asked for the view-select
// menu: that press has done its work, and its release steps no view (the
// menu holds the key once it is open; a release that comes before its claim
// does, or one with no menu to open, must not step either).
bool s_bHoldOpenedMenu = false;
TIMER_INFO* s_pQuickViewMenuTimer = nullptr;
bool s_bRunning = false;  // the first run command has been served
std::atomic<bool> s_stop{false};

constexpr SEMA kWaitList[] = {SEMA_MBOX_VIEWKEY, SEMA_TIMER_QUICK_VIEW, 0};

bool read_state(U32* state) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC("CCST"), state, &valid, nullptr) != FALSE && valid != FALSE;
}

// The click and the screenshot reset that follow a view change by key (the
// refresh flags were marked before the change).
void after_key_change() {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  T_VIEW_vResetViewScreenshot();
}

void T_VIEWKEY_vHandleRunSystem() {
  U32 state = 0;
  if (!read_state(&state)) {
    T_VIEWKEY_vSetBackgroundLayer(VIEW_FALLBACK);
  } else if (state == STATE_INLINE_TEST || state == STATE_DIAGNOSTIC) {
    // The test and diagnostic states choose their own views.
  } else if (state == STATE_POINT_OF_SALE) {
    T_VIEWKEY_vSetBackgroundLayer(VIEW_FALLBACK);
  } else {
    S32 saved = 0;
    BOOLEAN valid = FALSE;
    const bool have = H_DATABASE_bFetchS32(FOURCC("SVEW"), &saved, &valid, nullptr) != FALSE && valid != FALSE;
    T_VIEWKEY_vSetBackgroundLayer(have ? static_cast<LAYER_ID>(saved) : VIEW_FALLBACK);
  }
  // The keyboard task may not have published its mailbox yet.
  while (U_KEYBOARD_bRegisterKeys(M_VIEWKEY, KEY_BIT_VIEW | KEY_BIT_EXIT, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY,
                                  REGISTER_EXCLUSIVE) == FALSE) {
    svc_clock::svc_usleep(1000);
  }
}

void T_VIEWKEY_vHandleKeys(const MSG_KEY_CHANGE* msg) {
  if (msg->key == KEY_BIT_VIEW) {
    if (msg->state == KEY_DOWN) {
      L_TIMER_Start(s_pQuickViewMenuTimer, T_VIEWKEY_HOLD_MS, 0, SEMA_TIMER_QUICK_VIEW);
      s_eViewKeyState = KEY_DOWN;
      s_bHoldOpenedMenu = false;
    } else if (msg->state == KEY_UP) {
      L_TIMER_Stop(s_pQuickViewMenuTimer);
      // A release whose press this task never saw is not a press of VIEW:
      // the press went to the key's owner before (the disclaimer or a menu,
      // which the VIEW press closed), and stepping now would move the view
      // the user just reached.
      const bool pressed_here = s_eViewKeyState == KEY_DOWN;
      s_eViewKeyState = KEY_UP;
      if (!pressed_here) return;
      if (s_bHoldOpenedMenu) {
        // The release of a long press: the view-select menu was its answer.
        s_bHoldOpenedMenu = false;
        return;
      }
      UI_hooks().T_NAV_vUnRegisterSnapshotPreviewLayer();
      t_view::mark_view_changing();
      T_VIEW_vSetNextBackgroundLayer();
      after_key_change();
    }
    return;
  }
  if (msg->key == KEY_BIT_EXIT) {
    if (msg->state == KEY_DOWN) {
      t_view::mark_view_changing();
      T_VIEWKEY_vSetPriorBackgroundLayer();
      after_key_change();
    }
    return;
  }
  if (msg->state != KEY_UP) L_SEMA_Signal(SEMA_KEYCLICK_BAD);
}

void T_VIEWKEY_vHandleHoldTimer() {
  // A press whose release went to another owner (one that claimed the keys
  // between the two, an alarm box coming up) leaves this task's state down
  // though the key is up: the key itself says whether it is still held, so
  // such a press opens no view-select menu over the alarm.
  if (s_eViewKeyState == KEY_DOWN && H_KEYBOARD_bIsDown(HKEY_VIEW) == FALSE) s_eViewKeyState = KEY_UP;
  if (s_eViewKeyState == KEY_DOWN) {
    U32 state = 0;
    BOOLEAN clicks = FALSE;
    const bool pos = read_state(&state) && state == STATE_POINT_OF_SALE;
    H_DATABASE_bFetchBoolean(FOURCC("CKCK"), &clicks, nullptr, nullptr);
    if (!pos || clicks != FALSE) {
      L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
      log_me("view key held: view-select menu");
      s_bHoldOpenedMenu = true;
      GUI_vUnRegisterSelectViewMenu();
      GUI_vRegisterSelectViewMenu();
      U_MENU_vActivateSpecifiedHotMenu(static_cast<U32>(VIRTUAL_DISPLAY_VIEW_LAYER));
    }
  }
  L_TIMER_Stop(s_pQuickViewMenuTimer);
}

void T_VIEWKEY_vHandleShutdown() {
  U32 state = 0;
  if (!read_state(&state)) return;
  if (state != STATE_NORMAL_RUN && state != STATE_SIMULATION && state != STATE_PLAYBACK) return;
  S32 view = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, &valid, nullptr) == FALSE) {
    ERROR_error(kSourceName, __LINE__, "T_VIEW, no CVEW item");
    U_RESET_vReset(FALSE, FALSE);
  }
  if (valid == FALSE) {
    ERROR_error(kSourceName, __LINE__, "T_VIEW, CVEW invalid");
    U_RESET_vReset(FALSE, FALSE);
  }
  // A view the unit left only because its layer went (the sonar's views go
  // before this save in the shutdown walk) is still the user's.
  const LAYER_ID wanted = T_VIEW_eWantedView();
  if (wanted != NO_VIEW_PRIORITY) view = wanted;
  if (view != NO_VIEW_PRIORITY) H_DATABASE_bUpdateValueS32(FOURCC("SVEW"), view, P_NORMAL);
}

void handle_message(MSGHEADER* header) {
  const auto* generic = reinterpret_cast<const GENERIC_MESSAGE*>(header);
  switch (generic->Cmd) {
    case CMD_ID_RUN_SYSTEM:
      if (!s_bRunning) {
        s_bRunning = true;
        T_VIEWKEY_vHandleRunSystem();
      }
      break;
    case CMD_ID_KEY_CHANGE:
      T_VIEWKEY_vHandleKeys(reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      U_KEYBOARD_vLogHandled(M_VIEWKEY, reinterpret_cast<const MSG_KEY_CHANGE*>(header));
      break;
    case CMD_ID_SHUTDOWN:
      T_VIEW_vStopPlayback();
      T_VIEWKEY_vHandleShutdown();
      break;
    case CMD_ID_RESET_POS: {
      U32 state = 0;
      if (!(read_state(&state) && state == STATE_INLINE_TEST)) T_VIEWKEY_vSetBackgroundLayer(VIEW_FALLBACK);
      break;
    }
    default:
      break;
  }
}

}  // namespace

const SEMA* T_VIEWKEY_psWaitList() { return kWaitList; }

void T_VIEWKEY_vStart() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_VIEWKEY_vMain", static_cast<long>(syscall(SYS_gettid)));
  s_pQuickViewMenuTimer = L_TIMER_Allocate();
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TVKY"), static_cast<U32>(M_VIEWKEY), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the View Key Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
}

void T_VIEWKEY_vHandle(SEMA fired) {
  if (fired == SEMA_MBOX_VIEWKEY) {
    while (MSGHEADER* msg = L_MBOX_Receive(M_VIEWKEY)) {
      handle_message(msg);
      H_MEMORY_vDumpMail(msg);
    }
  } else if (fired == SEMA_TIMER_QUICK_VIEW) {
    T_VIEWKEY_vHandleHoldTimer();
  }
}

void T_VIEWKEY_vMain() {
  T_VIEWKEY_vStart();
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    if (s_stop.load()) break;
    if (fired > 0) T_VIEWKEY_vHandle(fired);
  }
}

void T_VIEWKEY_vRequestStop() {
  s_stop.store(true);
  L_SEMA_Signal(SEMA_TIMER_QUICK_VIEW);
}

void T_VIEWKEY_vResetForTests() {
  s_eViewKeyState = KEY_UP;
  s_bHoldOpenedMenu = false;
  s_pQuickViewMenuTimer = nullptr;
  s_bRunning = false;
  s_stop.store(false);
}
