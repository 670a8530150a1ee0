// The menu task (MENUTASK 15, mailbox M_MENU): start, the loop over its
// mailbox and the EXIT grace timer, and the handling of run, shutdown,
// point-of-sale reset, database changes (user level, language and language
// set, view and pane, data boxes) and key changes. Each message is handled
// under RES_MENU.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <sys/syscall.h>
#include <unistd.h>

#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/system_states.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"
#include "runtime/u_wstring.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu.h"
#include "text/phrases.h"

// The view task's expedited redraw (ui/t_view.h names the "CMNU" value of
// the express menu itself and cannot be included beside ui/t_menu.h).
void T_VIEW_vRequestExpeditedViewUpdate();

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/t_menu";
// The list is passed without a count, so the zero must stay as its last entry. T_MENU_vMain tells
// the two wake-ups apart by the value the wait returns.
constexpr SEMA kWaitList[] = {SEMA_TIMER_EXIT_KEY, SEMA_MBOX_MENU, 0};
constexpr U32 kDataBoxesOn = 2;  // DATA_BOXES_ON of "SDBO"

// Set by T_MENU_vRequestStop and read by the loop in T_MENU_vMain on both sides of its wait.
std::atomic<bool> s_stop{false};
// A language-set question is on screen (set by the menu task, cleared by the
// message-box task's answer).
std::atomic<BOOLEAN> bSwitchingLanguage{FALSE};

void subscribe(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_MENU, TRUE, FALSE, FALSE); }

// The fallback comes back in two cases: the fetch fails, or it succeeds but the value is marked as
// not valid. Callers therefore can't tell a missing value from one that equals the fallback.
U32 fetch_u32(FOURCHARID id, U32 fallback) {
  U32 v = fallback;
  BOOLEAN valid = FALSE;
  if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return fallback;
  return v;
}

MENU_TITLE setup_tab() { return &UI_Setup; }

const MENU_TITLE kUserModeChoices[2] = {&Angler, &Custom};
// Paired by index with kUserModeChoices: Angler stands for M_BASIC and Custom for M_ADVANCED. Both
// arrays and the count of 2 given in handle_run_system must change together.
const U32 kUserModeValues[2] = {M_BASIC, M_ADVANCED};

// Copies the current level from CUSR to SUSR, where handle_run_system reads it back. Any level
// other than M_ADVANCED is stored as M_BASIC.
void handle_shutdown() {
  const U32 level = fetch_u32(FOURCC("CUSR"), M_BASIC);
  H_DATABASE_bUpdateValueU32(FOURCC("SUSR"), level == M_ADVANCED ? M_ADVANCED : M_BASIC, P_NORMAL);
  if (g_menu.activeMenu == FLOATING_MENU) UI_hooks().T_NAV_vClearGoToMenu();
  // activeMenu is read afresh here, after the hook for the floating menu has run. A quick setup
  // menu is left standing.
  if (g_menu.activeMenu != QUICK_SETUP_MENU) T_MENU_vDoRemoveMenus(FALSE);
  T_MENU_peers().vUnregisterKeys(KEY_BIT_MENU);
}

// The point-of-sale state overrides the stored level: with SUSR at M_ADVANCED the unit still runs
// at M_BASIC, and SUSR itself is not changed. CUSR is written before the user mode selector that
// is bound to it is registered.
void handle_run_system() {
  const U32 state = fetch_u32(FOURCC("CCST"), 0);
  const U32 level = state == STATE_POINT_OF_SALE ? M_BASIC : fetch_u32(FOURCC("SUSR"), M_BASIC);
  H_DATABASE_bUpdateValueU32(FOURCC("CUSR"), level, P_NORMAL);
  subscribe(FOURCC("CUSR"));
  T_MENU_peers().vRegisterKeys(KEY_BIT_MENU, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
  U_MENU_bRegisterMainSelectorMenu(&User_Mode, setup_tab(), MENU_USER_MODE, FOURCC("CUSR"), 2, kUserModeChoices,
                                   kUserModeValues, M_BASIC);
}

// Selects the first active tab at or after SETUP_TAB_PRIORITY, or tab 0 if none is active there.
// The second loop bound keeps the index inside mainMenuTabs whatever lastTabIndex holds.
void handle_reset_pos() {
  S32 tab = 0;
  for (S32 i = SETUP_TAB_PRIORITY; i <= g_menu.lastTabIndex && i < NUM_TAB_PRIORITIES; ++i) {
    if (g_menu.mainMenuTabs[i].bTabActive) {
      tab = i;
      break;
    }
  }
  g_menu.activeTab = tab;
  H_DATABASE_bUpdateValueU32(FOURCC("CUSR"), M_BASIC, P_NORMAL);
  if (g_menu.activeMenu == QUICK_SETUP_MENU) return;
  if (g_menu.activeMenu == FLOATING_MENU) {
    UI_hooks().T_NAV_vClearGoToMenu();
    // The menu state is tested again because the hook may have changed it. A quick setup menu
    // found now is kept, as in the test above.
    if (g_menu.activeMenu == QUICK_SETUP_MENU) return;
  } else {
    T_MENU_vDoRemoveMenus(FALSE);
  }
}

// The text of a phrase in the language's form. A language without a text of
// its own shows the English one, widened when the current language is a
// wide-text one (the message box reads 16-bit units there).
const char* phrase_text(MENU_TITLE title, U32 language, char* buffer, U32 size) {
  // The result points either at the phrase table or into the caller's buffer, so the buffer has to
  // live as long as the text is in use.
  if ((*title)[language] != nullptr) return (*title)[language];
  std::snprintf(buffer, size, "%s", (*title)[0] != nullptr ? (*title)[0] : "");
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) T_MENU_vWidenInPlace(buffer, size);
  return buffer;
}

void ask_language_set(MENU_TITLE title, U32 language) {
  // Only the menu task asks; the message box keeps the pointers while shown.
  static char s_acTitle[128];
  static char s_acWarning[512];
  // Raised before the question is posted, because the answer comes from another task. Raised
  // afterwards, it could overwrite the clear made by a quick answer, and handle_language would
  // then ask no further question.
  bSwitchingLanguage.store(TRUE);
  const char* t = phrase_text(title, language, s_acTitle, sizeof s_acTitle);
  const char* w = phrase_text(&Change_Language_Set_Warning, language, s_acWarning, sizeof s_acWarning);
  T_MENU_peers().vAskLanguageChange(t, w, T_MENU_vCancelLanguageModeChange, T_MENU_vConfirmLanguageModeChange, TRUE, 0);
}

void handle_language(U32 language) {
  if (U_WSTRING_bIsUnicodeLanguage() == FALSE) {
    G_TRUETYPE_vSelectFontSet(
        language == LANGUAGE_CROATIAN || language == LANGUAGE_RUSSIAN || language == LANGUAGE_BULGARIAN ? 1 : 0);
  }
  U_WSTRING_vUpdateCurrentLanguage();
  T_MENU_vUpdateActiveMenuList();
  const U32 set = fetch_u32(FOURCC("SLNS"), 0);
  // One question at a time. The language and the menu list are already up to date at this point,
  // so only the question is skipped.
  if (bSwitchingLanguage.load()) return;
  // The two English entries act as the switch between the language sets. With SLNS at 0,
  // LANGUAGE_ENGLISH_UNICODE asks about Asian mode; with SLNS at 1, LANGUAGE_ENGLISH asks about
  // international mode. Other pairs change the language without a question.
  if (language == LANGUAGE_ENGLISH_UNICODE && set == 0) {
    ask_language_set(&Asian_Mode, LANGUAGE_ENGLISH_UNICODE);
  } else if (language == LANGUAGE_ENGLISH && set == 1) {
    ask_language_set(&International_Mode, LANGUAGE_ENGLISH);
  }
}

void handle_new_data(const MESSAGE_NEW_DATA* m) {
  const FOURCHARID id = m->FourCharId;
  if (id == FOURCC("CUSR")) {
    T_MENU_vUpdateActiveMenuList();
  } else if (id == FOURCC("CVEW") || id == FOURCC("CVAS")) {
    if (g_menu.activeMenu == EXPRESS_MENU) {
      const LAYER_ID view = U_VIEW_eCurrentView();
      const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
      g_menu.topMenuItem = 0;
      g_menu.activeHotMenu = 0;
      g_menu.bShowMenuList = TRUE;
      // Stays at -1 when no express menu matches both the view and the pane; the cursor is then
      // left where the rebuild puts it.
      S32 found = -1;
      for (U32 i = 0; i < NUM_HOT_MENUS; ++i) {
        if (g_menu.hotMenus[i].view == view && g_menu.hotMenus[i].type == pane) {
          found = static_cast<S32>(i);
          g_menu.activeHotMenu = static_cast<U8>(i);
          g_menu.activeMenuItemIndex = g_menu.hotMenus[i].lastUsedMenuItem;
          break;
        }
      }
      T_MENU_vActivateMenuItem();
      T_MENU_vUpdateActiveMenuList();
      // The rebuild looks for the line of the pane left; the new pane's
      // express menu opens at its own last line.
      if (found >= 0 && g_menu.numActiveMenuItems > 0) {
        // The list may now be shorter than when the line was remembered: a last line of 5 in a
        // list of 3 items becomes 2. The test for at least one item matters, since std::clamp is
        // undefined when its upper bound is below its lower one.
        g_menu.activeMenuItemIndex =
            std::clamp<S32>(g_menu.hotMenus[found].lastUsedMenuItem, 0, g_menu.numActiveMenuItems - 1);
      }
    }
    if (id == FOURCC("CVEW")) g_menu.s32MainMenuOffset = U_VIEW_eCurrentView() == BIRDS_EYE_VIEW_PRIORITY ? 38 : 0;
  } else if (id == FOURCC("IPCS")) {
    if (UI_hooks().T_NAV_bGPSDetected()) L_SEMA_Signal(SEMA_GPS_DETECTED);
    T_MENU_vUpdateActiveMenuList();
  } else if (id == FOURCC("SDBO")) {
    // A value of 2 gives both readout items M_ADVANCED, any other value M_SUPER_USER. Changing the
    // level does not rebuild the shown list, hence the update calls.
    const S32 level = m->dbValue.u32Val == kDataBoxesOn ? M_ADVANCED : M_SUPER_USER;
    T_MENU_vChangeMenuActiveLevel(&Select_Readouts, setup_tab(), level);
    T_MENU_vUpdateActiveMenuList();
    T_MENU_vChangeMenuActiveLevel(&Select_CNavigating_Readouts, setup_tab(), level);
    T_MENU_vUpdateActiveMenuList();
  } else if (id == FOURCC("SDt0") || id == FOURCC("SDt1") || id == FOURCC("SDt2")) {
    // menuLevel counts from 1 while menuItemRange counts from 0, so level 1 uses entry 0. The
    // remembered line moves with the data box: from 4 to 5 on a nonzero value, to 3 on zero.
    if (g_menu.menuLevel >= 1 && g_menu.menuLevel <= MAX_MENU_LEVEL) {
      S32& index = g_menu.menuItemRange[g_menu.menuLevel - 1].s32_LastActiveMenuIndex;
      index += m->dbValue.u32Val != 0 ? 1 : -1;
      if (index < 0) index = 0;  // never an index before the first line
    }
  } else if (id == FOURCC("SLNG")) {
    handle_language(m->dbValue.u32Val);
  }
}

void handle_key_change(const MSG_KEY_CHANGE* k) {
  if (g_menu.bExitGraceRunning) {
    if (k->key == KEY_BIT_EXIT) return;  // swallowed: the EXIT that closed a menu bounced
    // Any key other than EXIT ends the grace early: the EXIT registration is given back, the timer
    // is stopped, and the key is then handled as usual below.
    T_MENU_peers().vUnregisterKeys(MENU_KEY_EXIT);
    if (g_menu.pExitTimer != nullptr) L_TIMER_Stop(g_menu.pExitTimer);
    g_menu.bExitGraceRunning = FALSE;
    L_SEMA_SetPending(SEMA_TIMER_EXIT_KEY);
  }
  // Taken before the keys are handled, so that a menu opened or closed by this key can be
  // recognised afterwards.
  const ACTIVE_MENU before = g_menu.activeMenu;
  T_MENU_vHandleKeys(k);
  if (k->state != KEY_DOWN) return;
  const MENU_ITEM* item = T_MENU_pHighlighted();
  if (item == nullptr || g_menu.activeMenu == NO_MENU || !g_menu.bMenuItemActive) {
    // A menu opened or closed with no line under the cursor (the main menu
    // opens on its tabs) is shown at once too: a still view would
    // otherwise not redraw.
    if (g_menu.activeMenu != before || g_menu.activeMenu == MAIN_MENU) T_VIEW_vRequestExpeditedViewUpdate();
    return;
  }
  // The first two slider kinds count for any key pressed, the variable-step kind only for east and
  // west. These signal SEMA_VIEW_UPDATE; everything else asks for the expedited redraw.
  const bool slider =
      item->control == M_SLIDER || item->control == M_SLIDER_IMMEDIATE ||
      (item->control == M_SLIDER_VARIABLE_STEP && (k->cursor == CURSOR_EAST || k->cursor == CURSOR_WEST));
  if (slider) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
  } else {
    T_VIEW_vRequestExpeditedViewUpdate();
  }
}

}  // namespace

BOOLEAN T_MENU_bSwitchingLanguage() { return bSwitchingLanguage.load(); }

// Titles are compared as pointers, not as text, so callers must pass the same phrase objects the
// tab was built with. Only the first tab with that title is searched, and an item that isn't found
// changes nothing.
void T_MENU_vChangeMenuActiveLevel(MENU_TITLE pMenuName, MENU_TITLE pTabName, S32 s32ActiveLevel) {
  // handle_new_data gets here with RES_MENU already held by T_MENU_vHandleMessage, so this relies
  // on the mutex letting its owner lock it again.
  MutexGuard lock(RES_MENU);
  for (S32 i = 0; i <= g_menu.lastTabIndex && i < NUM_TAB_PRIORITIES; ++i) {
    if (g_menu.mainMenuTabs[i].pTabTitle != pTabName) continue;
    for (MENU_ITEM* p = g_menu.mainMenuTabs[i].pFirstItem; p != nullptr; p = p->pNextMenu) {
      if (p->pMenuTitle == pMenuName) {
        p->activeLevel = static_cast<MENU_USER_LEVEL>(s32ActiveLevel);
        return;
      }
    }
    return;
  }
}

// Toggles SLNS: 0 becomes 1, anything else becomes 0. The switching flag is dropped last, so
// handle_language asks nothing new while these updates are being made.
void T_MENU_vConfirmLanguageModeChange() {
  const U32 set = fetch_u32(FOURCC("SLNS"), 0);
  if (set == 0) log_me("menu: language set changes to the Asian set");
  H_DATABASE_bUpdateValueU32(FOURCC("SLNS"), set == 0 ? 1 : 0, P_NORMAL);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SDBV"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SRDF"), TRUE, P_NORMAL);
  H_DATABASE_bUpdateValueBoolean(FOURCC("SSRD"), TRUE, P_NORMAL);
  U32 nav = 0;
  // TNAV holds a mailbox number; with no entry or a zero there is nobody to send the message to,
  // and it is not allocated.
  if (H_DATABASE_bFetchU32(FOURCC("TNAV"), &nav, nullptr, nullptr) && nav != 0) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_NAV_WIPE_FLASH);
    H_MEMORY_eSendMail(static_cast<MBOX>(nav), &msg->msghdr, NORMAL_PRIORITY);
  }
  bSwitchingLanguage.store(FALSE);
}

void T_MENU_vCancelLanguageModeChange() {
  const U32 set = fetch_u32(FOURCC("SLNS"), 0);
  T_MENU_vClick(TRUE);
  // Falls back to a language of the set that stays in force. Neither value is one of the two
  // English entries, so the resulting SLNG change does not raise the question again.
  H_DATABASE_bUpdateValueU32(FOURCC("SLNG"), set == 0 ? LANGUAGE_TURKISH : LANGUAGE_CHINESE_TRADITIONAL, P_NORMAL);
  bSwitchingLanguage.store(FALSE);
}

void T_MENU_vInit() {
  log_me("[%d]%s: LWP ID %ld", __LINE__, "T_MENU_vInit", static_cast<long>(syscall(SYS_gettid)));
  // A result other than FALSE is taken to mean that TMNU already had an owner, and leads to a
  // reset.
  if (H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), static_cast<U32>(M_MENU), P_NORMAL, D_MAILBOX, nullptr,
                                      DB_NEVER_EXPIRES) != FALSE) {
    ERROR_error(kSourceName, __LINE__, "Somebody else registered the Menu Task Maibox");
    U_RESET_vReset(FALSE, FALSE);
  }
  {
    MutexGuard lock(RES_MENU);
    g_menu.activeMenu = NO_MENU;
    g_menu.activeMenuItemIndex = 0;
    g_menu.bConfirmActive = FALSE;
  }
  U_WSTRING_vUpdateCurrentLanguage();
  subscribe(FOURCC("SLNG"));
  subscribe(FOURCC("CVEW"));
  subscribe(FOURCC("CVAS"));
  subscribe(FOURCC("IPCS"));
  H_DATABASE_bUpdateEverythingU32(FOURCC("CMNU"), NO_MENU, P_DEFAULT_SETTING, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  {
    MutexGuard lock(RES_MENU);
    // The containers start empty (the menu task owns them from here on).
    g_menu.bActivatingMainMenu = FALSE;
    g_menu.s32MainMenuOffset = 0;
    g_menu.bIceModel = MODEL_bIceModel();
    // The grace timer is the task's own: armed and stopped only here.
    if (g_menu.pExitTimer == nullptr) g_menu.pExitTimer = L_TIMER_Allocate();
    g_menu.bExitGraceRunning = g_menu.bExitGraceWanted = FALSE;
  }
  subscribe(FOURCC("SDBO"));
  subscribe(FOURCC("SDt0"));
  subscribe(FOURCC("SDt1"));
  subscribe(FOURCC("SDt2"));
}

// Turns a pending grace request into a running timer. If the timer is missing or won't start, the
// EXIT key is released at once, since no timer signal would come to release it later.
void T_MENU_vServeExitGrace() {
  MutexGuard lock(RES_MENU);
  if (!g_menu.bExitGraceWanted) return;
  g_menu.bExitGraceWanted = FALSE;
  if (g_menu.pExitTimer == nullptr ||
      L_TIMER_Start(g_menu.pExitTimer, MENU_EXIT_GRACE_MS, 0, SEMA_TIMER_EXIT_KEY) == nullptr) {
    T_MENU_peers().vUnregisterKeys(MENU_KEY_EXIT);
    return;
  }
  g_menu.bExitGraceRunning = TRUE;
}

void T_MENU_vHandleExitTimer() {
  MutexGuard lock(RES_MENU);
  if (!g_menu.bExitGraceRunning) return;  // a late signal of a stopped timer
  T_MENU_peers().vUnregisterKeys(MENU_KEY_EXIT);
  if (g_menu.pExitTimer != nullptr) L_TIMER_Stop(g_menu.pExitTimer);
  g_menu.bExitGraceRunning = FALSE;
}

void T_MENU_vHandleMessage(GENERIC_MESSAGE* pMsg) {
  // Held for the whole message, including the hooks and peer calls made by the handlers.
  MutexGuard lock(RES_MENU);
  switch (pMsg->Cmd) {
    case CMD_ID_SHUTDOWN:
      handle_shutdown();
      break;
    case CMD_ID_NEW_DATA:
      handle_new_data(reinterpret_cast<const MESSAGE_NEW_DATA*>(pMsg));
      break;
    case CMD_ID_RESET_POS:
      handle_reset_pos();
      break;
    case CMD_ID_KEY_CHANGE:
      handle_key_change(reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      U_KEYBOARD_vLogHandled(M_MENU, reinterpret_cast<const MSG_KEY_CHANGE*>(pMsg));
      break;
    case CMD_ID_RUN_SYSTEM:
      handle_run_system();
      break;
    default:
      // Activation gets the first look; registration sees the message only if activation did not
      // take it.
      if (!T_MENU_bHandleActivation(pMsg)) T_MENU_bHandleRegistration(pMsg);
      break;
  }
}

void T_MENU_vMain() {
  T_MENU_vInit();
  s_stop.store(false);
  while (!s_stop.load()) {
    const SEMA fired = L_SEMA_WaitMultiple(kWaitList);
    // A stop request wakes the loop through the mailbox semaphore, so the flag is tested before
    // any mail is read.
    if (s_stop.load()) break;
    if (fired == SEMA_TIMER_EXIT_KEY) {
      T_MENU_vHandleExitTimer();
    } else if (fired == SEMA_MBOX_MENU) {
      // One wake-up empties the mailbox. Each message is released right after its handler returns,
      // so handlers must not keep pointers into it.
      while (MSGHEADER* msg = L_MBOX_Receive(M_MENU)) {
        T_MENU_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(msg));
        H_MEMORY_vDumpMail(msg);
      }
    }
    // Runs after each wake-up, so a grace period requested while handling a message starts once
    // the mailbox is empty.
    T_MENU_vServeExitGrace();
  }
}

void T_MENU_vRequestStop() {
  // The flag must be set before the signal; otherwise the task could wake, still read false and go
  // back to waiting.
  s_stop.store(true);
  L_SEMA_Signal(SEMA_MBOX_MENU);
}
