// Opening of menus: the express menu of the current view pane, the main
// menu, sub-menus up to four levels deep and the way back, info, floating and
// single-centred menus on request, tabbed menus, the quick set-up menu and
// the jumps into a named sub-menu or tabbed menu. Opening sets the menu
// state, publishes it in "CMNU", rebuilds the active list, claims the menu
// task's keys and registers the menu's layer with the view task.
//
// Everything takes RES_MENU (recursive), also the functions other tasks call
// (the start-up task, the chart settings menus), so that they are serialised
// with the menu task.
#include <algorithm>
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"

namespace {

TICKS now_ms() { return static_cast<TICKS>(svc_clock::mono_ms()); }

void set_state(ACTIVE_MENU state) {
  s_activeMenu = state;
  T_MENU_vPublishActiveMenu();
}

void refresh_list(MENU_ITEM* head) {
  for (MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) T_MENU_vUpdateDisplayStrings(p, TRUE);
}

void claim(U32 keys, KEY_STATE state, BOOLEAN repeat, CURSOR_MODE mode, KEY_USAGE usage) {
  g_MENU_hooks.vRegisterKeys(keys, state, repeat, repeat, mode, usage);
  s_u32MenuKeysHeld |= keys;
  s_bViewkeysRegistered = TRUE;
}

void claim_cursor() {
  claim(KEY_BIT_CURSOR, KEY_CHANGE, TRUE, CURSOR_4, REGISTER_MENU);
  s_bReregisterCursorKey = FALSE;
}

// The first express menu of the view whose pane is `pane` or the whole
// window; -1 when there is none.
S32 find_hot_menu(LAYER_ID view, SPLIT_WINDOW_TYPE pane) {
  if (view == 0) return -1;
  for (U32 i = 0; i < NUM_HOT_MENUS; ++i) {
    if (s_hotMenus[i].view == view && (s_hotMenus[i].type == pane || s_hotMenus[i].type == SPLIT_FULL_WINDOW)) {
      return static_cast<S32>(i);
    }
  }
  return -1;
}

void open_express(S32 slot) {
  s_activeHotMenu = static_cast<U8>(slot);
  HOT_MENU& h = s_hotMenus[slot];
  s_activeMenuItemIndex = h.lastUsedMenuItem;
  set_state(EXPRESS_MENU);
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  // The rebuild keeps the line highlighted before, which belonged to another
  // list: the express menu's own last line is taken again.
  if (s_numActiveMenuItems > 0) {
    s_activeMenuItemIndex = std::clamp<S32>(h.lastUsedMenuItem, 0, s_numActiveMenuItems - 1);
  }
  refresh_list(h.pFirstItem);
  g_MENU_hooks.vRegisterLayer(T_MENU_vDrawHotMenuLayer, EXPRESS_MENU_LAYER);
}

// The first active main-menu tab with that title, or -1.
S32 find_active_tab(MENU_TITLE title) {
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    if (s_mainMenuTabs[i].bTabActive && s_mainMenuTabs[i].pTabTitle == title) return i;
  }
  return -1;
}

// Position of the line with that title among the first 80 of a tab, or -1.
S32 find_line(S32 tab, MENU_TITLE title) {
  S32 i = 0;
  for (const MENU_ITEM* p = s_mainMenuTabs[tab].pFirstItem; p != nullptr && i < 80; p = p->pNextMenu, ++i) {
    if (p->pMenuTitle == title) return i;
  }
  return -1;
}

// Shows the Accessories tab with the line of that title highlighted (the way
// back from a jump); nothing when either is missing.
void return_to_accessories(MENU_TITLE line) {
  const S32 tab = find_active_tab(&Accessories);
  if (tab < 0) return;
  s_activeTab = tab;
  const S32 index = find_line(tab, line);
  if (index < 0) return;
  s_activeMenuItemIndex = index;
  s_u32LastMainMenuIndex = static_cast<U32>(index);
  s_pActiveItemTitle = line;
  s_bMenuItemActive = TRUE;
}

S32 find_sub_menu(MENU_TITLE name) {
  for (U32 i = 0; i < NUM_SUB_MENUS && s_subMenus[i].menuRegistered; ++i) {
    if (s_subMenus[i].pSubMenuName == name) return static_cast<S32>(i);
  }
  return -1;
}

}  // namespace

void T_MENU_vClick(BOOLEAN bGood) { g_MENU_hooks.vKeyClick(bGood); }

void T_MENU_vRegisterMenuKeys() {
  MutexGuard lock(RES_MENU);
  claim(MENU_KEYS_MENU, KEY_DOWN, FALSE, NOT_CURSOR_KEY, REGISTER_MENU);
  claim_cursor();
}

void T_MENU_vActivateMenuItem() { s_bMenuItemActive = TRUE; }

void T_MENU_vAskConfirmation() {
  MutexGuard lock(RES_MENU);
  g_MENU_hooks.vRegisterLayer(T_MENU_vDrawConfirmMenuLayer, CONFIRM_MENU_LAYER);
  s_bConfirmActive = TRUE;
}

void T_MENU_vCancelConfirmation() {
  MutexGuard lock(RES_MENU);
  g_MENU_hooks.vUnRegisterLayer(CONFIRM_MENU_LAYER);
  s_bConfirmActive = FALSE;
}

void T_MENU_vActivateHotMenu() {
  MutexGuard lock(RES_MENU);
  s_timer = now_ms();
  const LAYER_ID view = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
  s_activeHotMenu = 0;
  s_bShowMenuList = TRUE;
  s_menuLevel = 0;
  const S32 slot = find_hot_menu(view, pane);
  T_MENU_vRegisterMenuKeys();
  if (slot >= 0 && s_hotMenus[slot].numMenuItems > 0) {
    open_express(slot);
    return;
  }
  // No express menu, or an empty one: the main menu.
  T_MENU_vActivateMainMenu();
}

void T_MENU_vActivateMainMenu() {
  MutexGuard lock(RES_MENU);
  const ACTIVE_MENU was = s_activeMenu;
  set_state(MAIN_MENU);
  s_menuLevel = 0;
  s_TopMenuItem = 0;
  // The express menu keeps its line (only when it was the one open: any
  // other index would be another menu's).
  if (was == EXPRESS_MENU && s_activeHotMenu < NUM_HOT_MENUS) {
    s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
  }
  s_activeMenuItemIndex = 0;
  s_bActivatingMainMenu = TRUE;
  g_MENU_hooks.vUnRegisterLayer(EXPRESS_MENU_LAYER);
  s_bMenuItemActive = FALSE;
  s_pActiveItemTitle = nullptr;
  // The list is rebuilt now as well as at the first drawing, so that keys
  // that come before the first redraw find it; the rebuild also settles the
  // tab shown, whose lines get fresh texts.
  T_MENU_vUpdateActiveMenuList();
  if (s_activeTab >= 0 && s_activeTab < NUM_TAB_PRIORITIES) refresh_list(s_mainMenuTabs[s_activeTab].pFirstItem);
  g_MENU_hooks.vRegisterLayer(T_MENU_vDrawMainMenuLayer, MAIN_MENU_LAYER);
}

void T_MENU_vActivateSpecifiedHotMenu(U32 u32View) {
  MutexGuard lock(RES_MENU);
  s_timer = now_ms();
  const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
  const bool wasOpen = s_activeMenu != NO_MENU;
  if (wasOpen) g_MENU_hooks.vUnregisterKeys(KEY_BIT_VIEW | KEY_BIT_EXIT);
  g_MENU_hooks.vUnRegisterLayer(CONFIRM_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(SUB_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(MAIN_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(EXPRESS_MENU_LAYER);
  s_repeatActive = FALSE;
  s_bConfirmActive = FALSE;
  s_activeHotMenu = 0;
  s_TopMenuItem = 0;
  s_bShowMenuList = TRUE;
  s_menuLevel = 0;
  const S32 slot = find_hot_menu(static_cast<LAYER_ID>(u32View), pane);
  T_MENU_vRegisterMenuKeys();
  if (slot >= 0 && s_hotMenus[slot].numMenuItems > 0) {
    open_express(slot);
    return;
  }
  // Nothing to open: no menu stays behind with its layers gone, and the
  // keys are not kept with no menu open.
  if (wasOpen) {
    T_MENU_vDoRemoveMenus(FALSE);
  } else {
    g_MENU_hooks.vUnregisterKeys(s_u32MenuKeysHeld);
    s_u32MenuKeysHeld = 0;
    s_bViewkeysRegistered = FALSE;
  }
}

BOOLEAN T_MENU_bActivateSubMenu(S32 subMenuID) {
  MutexGuard lock(RES_MENU);
  if (subMenuID < 0 || subMenuID >= static_cast<S32>(NUM_SUB_MENUS) || s_subMenus[subMenuID].numMenuItems == 0) {
    T_MENU_vClick(FALSE);
    return FALSE;
  }
  // The state arrays hold four nested levels: a fifth opening is refused.
  if (s_menuLevel >= MAX_MENU_LEVEL) {
    svc_log("menu: no sub-menu level past %d", static_cast<int>(MAX_MENU_LEVEL));
    T_MENU_vClick(FALSE);
    return FALSE;
  }
  refresh_list(s_subMenus[subMenuID].pFirstItem);
  const ACTIVE_MENU from = s_activeMenu;
  s_callingMenu[s_menuLevel] = from;
  ++s_menuLevel;
  ACTIVE_MENU to = from;
  switch (from) {
    case EXPRESS_MENU:
      to = EXPRESS_SUB_MENU;
      s_pLastHotSubMenuTitle = s_subMenus[subMenuID].pSubMenuName;
      if (s_activeHotMenu < NUM_HOT_MENUS) s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
      break;
    case MAIN_MENU:
    case MAIN_TAB_MENU: to = MAIN_SUB_MENU; break;
    case EXPRESS_SUB_MENU:
    case EXPRESS_SUB_MENU1: to = EXPRESS_SUB_MENU1; break;
    case MAIN_SUB_MENU: to = MAIN_SUB_MENU_1; break;
    case MAIN_SUB_MENU_1: to = MAIN_SUB_MENU_2; break;
    case MAIN_SUB_MENU_2: to = MAIN_SUB_MENU_3; break;
    case INFO_MENU: to = INFO_SUB_MENU; break;
    default: break;
  }
  set_state(to);
  s_currentSubMenuTopOffset = 0;
  s_activeSubMenu[s_menuLevel - 1] = subMenuID;
  s_TopSubMenuItem = 0;
  s_TopMenuItem = 0;
  s_activeMenuItemIndex = 0;
  s_bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
  if (from == EXPRESS_MENU || from == MAIN_MENU || from == MAIN_TAB_MENU || from == INFO_MENU) {
    g_MENU_hooks.vRegisterSubMenuLayer();
  }
  return TRUE;
}

void T_MENU_vActivateSubMenu(S32 subMenuID) { T_MENU_bActivateSubMenu(subMenuID); }

void T_MENU_vDeactivateSubMenu() {
  MutexGuard lock(RES_MENU);
  if (s_menuLevel < 1) return;
  const ACTIVE_MENU back = s_callingMenu[s_menuLevel - 1];
  s_callingMenu[s_menuLevel - 1] = NO_MENU;
  --s_menuLevel;
  // Every change of the open menu is published, the way back too.
  set_state(back);
  if (back < MAIN_SUB_MENU || back > MAIN_SUB_MENU_3) {
    g_MENU_hooks.vUnRegisterLayer(SUB_MENU_LAYER);
    s_activeMenuItemIndex = static_cast<S32>(s_u32LastMainMenuIndex);
  }
  if (s_bJumpIntoDromelReady) {
    s_bJumpIntoDromelReady = FALSE;
    return_to_accessories(&Dromel);
  }
  T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  if (s_activeMenu == INFO_MENU || pMsg == nullptr) return;
  S32 slot = -1;
  for (U32 i = 0; i < NUM_INFO_MENUS; ++i) {
    if (s_infoMenus[i].pInfoMenuName != nullptr && s_infoMenus[i].pInfoMenuName == pMsg->pInfoMenuName) {
      slot = static_cast<S32>(i);
      break;
    }
  }
  // An info menu never registered: the state stays as it is.
  if (slot < 0) {
    svc_log("menu: info menu not registered");
    return;
  }
  INFO_MENU_TYPE& m = s_infoMenus[slot];
  s_BottomInfoMenuItem = static_cast<S32>(pMsg->u8numActiveMenus) - 1;
  m.bDisplayAltName = pMsg->bDisplayAltName;
  if (m.bDisplayAltName) {
    std::memcpy(m.aStrAltName, pMsg->aStrAltName, MENU_ALT_NAME_SIZE);
    m.aStrAltName[MENU_ALT_NAME_SIZE - 1] = m.aStrAltName[MENU_ALT_NAME_SIZE - 2] = 0;
  }
  for (MENU_ITEM* p = m.pFirstItem; p != nullptr; p = p->pNextMenu) {
    p->bActive = FALSE;
    for (U32 k = 0; k < pMsg->u8numActiveMenus && pMsg->pActiveMenus != nullptr; ++k) {
      if (p->pMenuTitle == pMsg->pActiveMenus[k]) p->bActive = TRUE;
    }
  }
  s_activeInfoMenu = slot;
  s_menuLevel = 0;
  s_TopMenuItem = s_TopInfoMenuItem = s_currentInfoMenuTopOffset = 0;
  set_state(INFO_MENU);
  s_activeMenuItemIndex = 0;
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  T_MENU_vRegisterMenuKeys();
  g_MENU_hooks.vRegisterSubMenuLayer();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  if (s_activeMenu == FLOATING_MENU || pMsg == nullptr) return;
  T_MENU_vDoRemoveMenus(FALSE);
  // A floating menu takes EXIT at once: no grace period.
  if (s_bExitGraceRunning || s_bExitGraceWanted) {
    if (s_bExitGraceRunning && s_pExitTimer != nullptr) L_TIMER_Stop(s_pExitTimer);
    s_bExitGraceRunning = s_bExitGraceWanted = FALSE;
    g_MENU_hooks.vUnregisterKeys(MENU_KEY_EXIT);
  }
  for (U32 i = 0; i < NUM_FLOATING_MENUS; ++i) {
    FLOATING_MENU_TYPE& m = s_floatingMenus[i];
    if (m.pFloatingMenuName == nullptr || m.pFloatingMenuName != pMsg->pFloatingMenuName) continue;
    if (m.numMenuItems > 0) {
      set_state(FLOATING_MENU);
      s_activeFloatingMenu = static_cast<S32>(i);
      s_menuLevel = 0;
      s_TopMenuItem = s_TopFloatingMenuItem = s_currentFloatingMenuTopOffset = 0;
      s_activeMenuItemIndex = 0;
      T_MENU_vActivateMenuItem();
      T_MENU_vUpdateActiveMenuList();
      if (m.pFloatingMenuName == &GoTo_ && m.GoToKeyHandler == nullptr && m.pFirstItem != nullptr) {
        if (m.pFirstItem->control == M_ACTION) m.GoToKeyHandler = m.pFirstItem->parameters.action.pt2Function;
        if (m.pFirstItem->control == M_ACTION_EXT) m.GoToKeyHandler = m.pFirstItem->parameters.actionExt.pt2Function;
      }
      T_MENU_vRegisterMenuKeys();
      g_MENU_hooks.vRegisterSubMenuLayer();
    }
    break;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

BOOLEAN T_MENU_bAddSingleCenteredMenu(const MENU_ITEM* pItem, BOOLEAN bLoopSelection) {
  MutexGuard lock(RES_MENU);
  if (pItem == nullptr) return FALSE;
  SINGLE_CENTERED_MENU_TYPE& m = s_singleCenteredMenus[0];
  T_MENU_vClearSingleCenteredMenu(0);
  MENU_ITEM* copy = T_MENU_pCopyItem(pItem);
  if (copy == nullptr) return FALSE;
  copy->pNextMenu = nullptr;
  T_MENU_vUpdateDisplayStrings(copy, TRUE);
  copy->bActive = TRUE;
  T_MENU_bInsertItem(&m.pFirstItem, &m.pLastItem, copy);
  m.numMenuItems = 1;
  m.pSingleCenteredMenuName = pItem->pMenuTitle;
  m.bLoopSelection = bLoopSelection;
  return TRUE;
}

void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  if (s_activeMenu == SINGLE_CENTERED_MENU || pMsg == nullptr) return;
  const MENU_ITEM* found = nullptr;
  auto search = [&](const MENU_ITEM* head) {
    for (const MENU_ITEM* p = head; p != nullptr && found == nullptr; p = p->pNextMenu) {
      if (p->pMenuTitle == pMsg->pSingleCenteredMenuName) found = p;
    }
  };
  if (pMsg->pMenuLocation != nullptr) {
    for (const MENU_TAB& t : s_mainMenuTabs) {
      if (found == nullptr && t.pTabTitle == pMsg->pMenuLocation && t.numMenuItems > 0) search(t.pFirstItem);
    }
    for (const SUB_MENU& s : s_subMenus) {
      if (found == nullptr && s.pSubMenuName == pMsg->pMenuLocation) search(s.pFirstItem);
    }
  } else {
    for (const HOT_MENU& h : s_hotMenus) {
      if (found == nullptr && h.view == pMsg->eCurrentView && h.numMenuItems > 0) search(h.pFirstItem);
    }
  }
  if (found == nullptr || T_MENU_bAddSingleCenteredMenu(found, pMsg->bLoopSelection) == FALSE) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  set_state(SINGLE_CENTERED_MENU);
  s_menuLevel = 0;
  s_TopMenuItem = s_TopSingleCenteredMenuItem = s_currentSingleCenteredMenuTopOffset = 0;
  s_activeMenuItemIndex = 0;
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  if (pMsg->bDisplayMenu) {
    g_MENU_hooks.vRegisterSubMenuLayer();
  } else if (MENU_ITEM* item = T_MENU_pHighlighted()) {
    T_MENU_vUpdateDisplayStrings(item, TRUE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateTabMenu(S32 tabMenuID) {
  MutexGuard lock(RES_MENU);
  if (tabMenuID < 0 || tabMenuID >= static_cast<S32>(NUM_TAB_MENUS) || s_tabMenus[tabMenuID].numTabs <= 0) {
    T_MENU_vClick(FALSE);
    return;
  }
  TAB_MENU& t = s_tabMenus[tabMenuID];
  for (S32 i = 0; i < t.numTabs && i < static_cast<S32>(TAB_MENU_MAX_TABS); ++i) refresh_list(t.tabs[i].pFirstItem);
  const bool fromMain = s_activeMenu == MAIN_MENU;
  set_state(fromMain ? MAIN_TAB_MENU : s_activeMenu);
  s_activeTabMenu = tabMenuID;
  s_activeMenuItemIndex = 0;
  s_TopTabMenuItem = s_TopMenuItem = s_currentTabMenuTopOffset = 0;
  s_bTabMenuItemActive = FALSE;
  T_MENU_vUpdateActiveMenuList();
  if (fromMain) g_MENU_hooks.vRegisterLayer(T_MENU_vDrawTabMenuLayer, TAB_MENU_LAYER);
}

void T_MENU_vDeactivateTabMenu() {
  MutexGuard lock(RES_MENU);
  set_state(MAIN_MENU);
  g_MENU_hooks.vUnRegisterLayer(TAB_MENU_LAYER);
  s_bMenuItemActive = TRUE;
  if (s_bJumpIntoTabMenuReady) {
    return_to_accessories(s_pJumpTabMenuName);
    s_bJumpIntoTabMenuReady = FALSE;
  } else {
    s_activeMenuItemIndex = static_cast<S32>(s_u32LastMainMenuIndex);
    s_pActiveItemTitle = nullptr;
  }
  T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vJumpIntoTabMenu(MENU_TITLE pMenuName) {
  MutexGuard lock(RES_MENU);
  T_MENU_vActivateMainMenu();
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  S32 slot = -1;
  for (U32 i = 0; i < NUM_TAB_MENUS && s_tabMenus[i].menuRegistered; ++i) {
    if (s_tabMenus[i].pTabMenuName == pMenuName) {
      slot = static_cast<S32>(i);
      break;
    }
  }
  if (slot < 0) return;
  TAB_MENU& t = s_tabMenus[slot];
  if (t.numTabs > 0) {
    for (S32 i = 0; i < t.numTabs && i < static_cast<S32>(TAB_MENU_MAX_TABS); ++i) refresh_list(t.tabs[i].pFirstItem);
    set_state(MAIN_TAB_MENU);
    s_activeTabMenu = slot;
    s_activeMenuItemIndex = 0;
    s_TopTabMenuItem = s_TopMenuItem = s_currentTabMenuTopOffset = 0;
    s_bTabMenuItemActive = FALSE;
    T_MENU_vUpdateActiveMenuList();
    g_MENU_hooks.vRegisterLayer(T_MENU_vDrawTabMenuLayer, TAB_MENU_LAYER);
  } else {
    T_MENU_vClick(FALSE);
  }
  claim(MENU_KEYS_JUMP_TAB, KEY_DOWN, FALSE, CURSOR_4, REGISTER_CONTRAST);
  claim_cursor();
  claim(KEY_BIT_EXIT, KEY_DOWN, FALSE, CURSOR_4, REGISTER_MENU);
  s_bJumpIntoTabMenuReady = TRUE;
  s_pJumpTabMenuName = pMenuName;
}

void T_MENU_vJumpIntoSubMenu(MENU_TITLE pMenuName, BOOLEAN bKeyRegister) {
  MutexGuard lock(RES_MENU);
  if (s_bJumpIntoSubMenuReady) {
    T_MENU_vActivateMainMenu();
    T_MENU_vActivateMenuItem();
    T_MENU_vUpdateActiveMenuList();
    const S32 slot = find_sub_menu(pMenuName);
    if (slot < 0) return;  // the jump stays armed
    T_MENU_bActivateSubMenu(slot);
    if (bKeyRegister) {
      claim(MENU_KEYS_JUMP_SUB, KEY_DOWN, FALSE, CURSOR_4, REGISTER_CONTRAST);
      claim_cursor();
    }
  }
  s_bJumpIntoSubMenuReady = FALSE;
  if (pMenuName == &Auto_Up || pMenuName == &Goto_Depth_Presets || pMenuName == &Cycle_Mode ||
      pMenuName == &Bottom_Tracking) {
    s_pJumpSubMenuName = pMenuName;
    s_bJumpIntoDromelReady = TRUE;
  }
}

void T_MENU_vSetJumpReady(BOOLEAN bReady) {
  MutexGuard lock(RES_MENU);
  s_bJumpIntoSubMenuReady = bReady;
}

void T_MENU_vActivateQuickMenu() {
  MutexGuard lock(RES_MENU);
  s_bShowMenuList = TRUE;
  s_menuLevel = 0;
  s_activeMenuItemIndex = 0;
  s_bQuickConfigMenuDisplayed = TRUE;
  set_state(QUICK_SETUP_MENU);
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  g_MENU_hooks.vRegisterLayer(T_MENU_vDrawQuickMenuLayer, QUICK_CONFIGURE_LAYER);
  claim(MENU_KEYS_QUICK, KEY_DOWN, FALSE, CURSOR_4, REGISTER_CONTRAST);
  claim_cursor();
}

void T_MENU_vHideMenus() {
  MutexGuard lock(RES_MENU);
  s_bMenuHidden = TRUE;
}

void T_MENU_vRestoreMenus() {
  MutexGuard lock(RES_MENU);
  s_bMenuHidden = FALSE;
}

BOOLEAN T_MENU_bHandleActivation(GENERIC_MESSAGE* pMsg) {
  MutexGuard lock(RES_MENU);
  switch (pMsg->Cmd) {
    case CMD_ID_ACTIVATE_FLOATING_MENU:
      T_MENU_vActivateFloatingMenu(reinterpret_cast<const MSG_ACTIVATE_FLOATING_MENU*>(pMsg));
      return TRUE;
    case CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU:
      T_MENU_vActivateSingleCenteredMenu(reinterpret_cast<const MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(pMsg));
      return TRUE;
    case CMD_ID_ACTIVATE_INFO_MENU:
      T_MENU_vActivateInfoMenu(reinterpret_cast<const MSG_ACTIVATE_INFO_MENU*>(pMsg));
      return TRUE;
    case CMD_ID_ACTIVATE_HOT_MENU:
      T_MENU_vActivateSpecifiedHotMenu(reinterpret_cast<const MSG_ACTIVATE_HOT_MENU*>(pMsg)->u32view);
      return TRUE;
    case CMD_ID_CLEAR_MENU:
      T_MENU_vRemoveMenus();
      g_MENU_hooks.T_NAV_GROUP_vShutdown();
      return TRUE;
    case CMD_ID_HIDE_MENU:
      T_MENU_vHideMenus();
      return TRUE;
    case CMD_ID_RESTORE_MENU:
      T_MENU_vRestoreMenus();
      return TRUE;
    default:
      return FALSE;
  }
}
