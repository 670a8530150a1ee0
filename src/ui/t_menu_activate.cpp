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

// Each change of the open menu in this file goes through here, so the stored state and the
// published one can't drift apart. The field is written first because T_MENU_vPublishActiveMenu
// takes no argument and has to find the new state in g_menu.
void set_state(ACTIVE_MENU state) {
  g_menu.activeMenu = state;
  T_MENU_vPublishActiveMenu();
}

// Walks the linked items themselves, not the active list, so texts can be renewed before or after
// a rebuild. An empty list (null head) is simply skipped.
void refresh_list(MENU_ITEM* head) {
  for (MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) T_MENU_vUpdateDisplayStrings(p, TRUE);
}

// Every claim is also added to u32MenuKeysHeld, so that a later release can hand back all the
// menu's keys with one mask. A key registered past this function would be missing from that mask.
// The single `repeat` value fills two parameters of vRegisterKeys.
void claim(U32 keys, KEY_STATE state, BOOLEAN repeat, CURSOR_MODE mode, KEY_USAGE usage) {
  T_MENU_peers().vRegisterKeys(keys, state, repeat, repeat, mode, usage);
  g_menu.u32MenuKeysHeld |= keys;
  g_menu.bViewkeysRegistered = TRUE;
}

// The cursor is claimed apart from the other keys because it reports KEY_CHANGE and repeats, while
// they report KEY_DOWN without repeat. Claiming it also settles a pending wish to register it
// again, hence the cleared flag.
void claim_cursor() {
  claim(KEY_BIT_CURSOR, KEY_CHANGE, TRUE, CURSOR_4, REGISTER_MENU);
  g_menu.bReregisterCursorKey = FALSE;
}

// The first express menu of the view whose pane is `pane` or the whole
// window; -1 when there is none.
S32 find_hot_menu(LAYER_ID view, SPLIT_WINDOW_TYPE pane) {
  // View 0 counts as no view; without this test a table entry whose view field is 0 would match
  // it.
  if (view == 0) return -1;
  for (U32 i = 0; i < NUM_HOT_MENUS; ++i) {
    // Table order decides, not how closely the pane fits: if slot 2 holds a full-window menu and
    // slot 5 one for exactly this pane, both of the same view, slot 2 is returned.
    if (g_menu.hotMenus[i].view == view &&
        (g_menu.hotMenus[i].type == pane || g_menu.hotMenus[i].type == SPLIT_FULL_WINDOW)) {
      return static_cast<S32>(i);
    }
  }
  return -1;
}

// The caller must pass a valid slot, since it indexes hotMenus unchecked; both callers test for
// slot >= 0 and a non-empty menu first. The slot and the state are set before the rebuild, which
// takes no arguments and works from g_menu.
void open_express(S32 slot) {
  g_menu.activeHotMenu = static_cast<U8>(slot);
  HOT_MENU& h = g_menu.hotMenus[slot];
  g_menu.activeMenuItemIndex = h.lastUsedMenuItem;
  set_state(EXPRESS_MENU);
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  // The rebuild keeps the line highlighted before, which belonged to another
  // list: the express menu's own last line is taken again.
  if (g_menu.numActiveMenuItems > 0) {
    // The stored line may lie past the end if fewer lines are active now: a last line of 6 with 4
    // active lines becomes 3. The empty list is excluded above because std::clamp needs a lower
    // bound no greater than the upper one, and here that would be 0 and -1.
    g_menu.activeMenuItemIndex = std::clamp<S32>(h.lastUsedMenuItem, 0, g_menu.numActiveMenuItems - 1);
  }
  refresh_list(h.pFirstItem);
  T_MENU_peers().vRegisterLayer(T_MENU_vDrawHotMenuLayer, EXPRESS_MENU_LAYER);
}

// The first active main-menu tab with that title, or -1.
S32 find_active_tab(MENU_TITLE title) {
  // Titles are compared by address, not by text, so a tab matches only if it was registered with
  // the very same phrase object.
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    if (g_menu.mainMenuTabs[i].bTabActive && g_menu.mainMenuTabs[i].pTabTitle == title) return i;
  }
  return -1;
}

// Position of the line with that title among the first 80 of a tab, or -1.
S32 find_line(S32 tab, MENU_TITLE title) {
  // The position counts from 0 along the linked list, so the last line that can be found is 79; a
  // title further down is reported as absent.
  S32 i = 0;
  for (const MENU_ITEM* p = g_menu.mainMenuTabs[tab].pFirstItem; p != nullptr && i < 80; p = p->pNextMenu, ++i) {
    if (p->pMenuTitle == title) return i;
  }
  return -1;
}

// Shows the unit's "Accessories" tab (the one the start-up task registers)
// with the line of that title highlighted (the way back from a jump);
// nothing when either is missing.
void return_to_accessories(MENU_TITLE line) {
  const S32 tab = find_active_tab(&UI_Accessories);
  if (tab < 0) return;
  // The tab is switched before the line is looked up, so the tab change stays even if the line
  // isn't found; only the highlight is then left alone.
  g_menu.activeTab = tab;
  const S32 index = find_line(tab, line);
  if (index < 0) return;
  g_menu.activeMenuItemIndex = index;
  // The remembered main-menu line is moved along with the highlight, because closing a sub-menu or
  // tabbed menu later restores the highlight from it.
  g_menu.u32LastMainMenuIndex = static_cast<U32>(index);
  g_menu.pActiveItemTitle = line;
  g_menu.bMenuItemActive = TRUE;
}

S32 find_sub_menu(MENU_TITLE name) {
  // The scan ends at the first unregistered entry, so it relies on the table being filled from the
  // front without gaps; a menu behind a gap would not be found.
  for (U32 i = 0; i < NUM_SUB_MENUS && g_menu.subMenus[i].menuRegistered; ++i) {
    if (g_menu.subMenus[i].pSubMenuName == name) return static_cast<S32>(i);
  }
  return -1;
}

}  // namespace

void T_MENU_vClick(BOOLEAN bGood) { T_MENU_peers().vKeyClick(bGood); }

void T_MENU_vRegisterMenuKeys() {
  MutexGuard lock(RES_MENU);
  claim(MENU_KEYS_MENU, KEY_DOWN, FALSE, NOT_CURSOR_KEY, REGISTER_MENU);
  claim_cursor();
}

void T_MENU_vActivateMenuItem() { g_menu.bMenuItemActive = TRUE; }

// The confirmation lies over the open menu as a layer and a flag. activeMenu and the highlight
// aren't touched, so cancelling only has to undo those two things.
void T_MENU_vAskConfirmation() {
  MutexGuard lock(RES_MENU);
  T_MENU_peers().vRegisterLayer(T_MENU_vDrawConfirmMenuLayer, CONFIRM_MENU_LAYER);
  g_menu.bConfirmActive = TRUE;
}

void T_MENU_vCancelConfirmation() {
  MutexGuard lock(RES_MENU);
  T_MENU_peers().vUnRegisterLayer(CONFIRM_MENU_LAYER);
  g_menu.bConfirmActive = FALSE;
}

void T_MENU_vActivateHotMenu() {
  MutexGuard lock(RES_MENU);
  g_menu.timer = now_ms();
  const LAYER_ID view = U_VIEW_eCurrentView();
  const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
  g_menu.activeHotMenu = 0;
  g_menu.bShowMenuList = TRUE;
  g_menu.menuLevel = 0;
  const S32 slot = find_hot_menu(view, pane);
  // The keys are claimed before the choice between express and main menu, because neither
  // open_express nor T_MENU_vActivateMainMenu claims any itself.
  T_MENU_vRegisterMenuKeys();
  if (slot >= 0 && g_menu.hotMenus[slot].numMenuItems > 0) {
    open_express(slot);
    return;
  }
  // No express menu, or an empty one: the main menu.
  T_MENU_vActivateMainMenu();
}

void T_MENU_vActivateMainMenu() {
  MutexGuard lock(RES_MENU);
  // The old state has to be read before set_state overwrites it; the test further down needs it to
  // tell whose line activeMenuItemIndex holds.
  const ACTIVE_MENU was = g_menu.activeMenu;
  set_state(MAIN_MENU);
  g_menu.menuLevel = 0;
  g_menu.topMenuItem = 0;
  // The express menu keeps its line (only when it was the one open: any
  // other index would be another menu's).
  if (was == EXPRESS_MENU && g_menu.activeHotMenu < NUM_HOT_MENUS) {
    g_menu.hotMenus[g_menu.activeHotMenu].lastUsedMenuItem = g_menu.activeMenuItemIndex;
  }
  // Must come after the express menu's line was stored above, or 0 would be remembered instead.
  g_menu.activeMenuItemIndex = 0;
  g_menu.bActivatingMainMenu = TRUE;
  T_MENU_peers().vUnRegisterLayer(EXPRESS_MENU_LAYER);
  g_menu.bMenuItemActive = FALSE;
  g_menu.pActiveItemTitle = nullptr;
  // The list is rebuilt now as well as at the first drawing, so that keys
  // that come before the first redraw find it; the rebuild also settles the
  // tab shown, whose lines get fresh texts.
  T_MENU_vUpdateActiveMenuList();
  if (g_menu.activeTab >= 0 && g_menu.activeTab < NUM_TAB_PRIORITIES)
    refresh_list(g_menu.mainMenuTabs[g_menu.activeTab].pFirstItem);
  T_MENU_peers().vRegisterLayer(T_MENU_vDrawMainMenuLayer, MAIN_MENU_LAYER);
}

// Differs from T_MENU_vActivateHotMenu in two ways: the view comes from the caller, while the pane
// is still the current one, and a view without a usable express menu doesn't fall back to the main
// menu but ends with no menu open.
void T_MENU_vActivateSpecifiedHotMenu(U32 u32View) {
  MutexGuard lock(RES_MENU);
  g_menu.timer = now_ms();
  const SPLIT_WINDOW_TYPE pane = U_VIEW_eCurrentSplit();
  // Sampled before anything is torn down, because it also decides at the end which clean-up is
  // needed when no express menu is found.
  const bool wasOpen = g_menu.activeMenu != NO_MENU;
  if (wasOpen) T_MENU_peers().vUnregisterKeys(KEY_BIT_VIEW | KEY_BIT_EXIT);
  T_MENU_peers().vUnRegisterLayer(CONFIRM_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(SUB_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(MAIN_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(EXPRESS_MENU_LAYER);
  g_menu.repeatActive = FALSE;
  g_menu.bConfirmActive = FALSE;
  g_menu.activeHotMenu = 0;
  g_menu.topMenuItem = 0;
  g_menu.bShowMenuList = TRUE;
  g_menu.menuLevel = 0;
  const S32 slot = find_hot_menu(static_cast<LAYER_ID>(u32View), pane);
  T_MENU_vRegisterMenuKeys();
  if (slot >= 0 && g_menu.hotMenus[slot].numMenuItems > 0) {
    open_express(slot);
    return;
  }
  // Nothing to open: no menu stays behind with its layers gone, and the
  // keys are not kept with no menu open.
  if (wasOpen) {
    T_MENU_vDoRemoveMenus(FALSE);
  } else {
    // No menu was open, so what has to go back are the keys claimed a few lines above; the mask
    // collected by claim() covers them, and it is zeroed so that they aren't counted as held any
    // more.
    T_MENU_peers().vUnregisterKeys(g_menu.u32MenuKeysHeld);
    g_menu.u32MenuKeysHeld = 0;
    g_menu.bViewkeysRegistered = FALSE;
  }
}

// A refusal gives the bad click and returns FALSE before any menu state is changed, so the menu
// that was open carries on as it was. The range test stands before the numMenuItems test because
// the latter indexes the table.
BOOLEAN T_MENU_bActivateSubMenu(S32 subMenuID) {
  MutexGuard lock(RES_MENU);
  if (subMenuID < 0 || subMenuID >= static_cast<S32>(NUM_SUB_MENUS) || g_menu.subMenus[subMenuID].numMenuItems == 0) {
    T_MENU_vClick(FALSE);
    return FALSE;
  }
  // The state arrays hold four nested levels: a fifth opening is refused.
  if (g_menu.menuLevel >= MAX_MENU_LEVEL) {
    svc_log("menu: no sub-menu level past %d", static_cast<int>(MAX_MENU_LEVEL));
    T_MENU_vClick(FALSE);
    return FALSE;
  }
  refresh_list(g_menu.subMenus[subMenuID].pFirstItem);
  const ACTIVE_MENU from = g_menu.activeMenu;
  // callingMenu works as a stack indexed by the level before the step. From the main menu at level
  // 0, callingMenu[0] becomes MAIN_MENU and the level 1; T_MENU_vDeactivateSubMenu then reads
  // entry 1 - 1 = 0 to find the way back.
  g_menu.callingMenu[g_menu.menuLevel] = from;
  ++g_menu.menuLevel;
  ACTIVE_MENU to = from;
  // Main sub-menus have a state of their own for each depth, while express sub-menus share
  // EXPRESS_SUB_MENU1 from the second level down. A state not listed keeps its value, and only
  // menuLevel tells the depth.
  switch (from) {
    case EXPRESS_MENU:
      to = EXPRESS_SUB_MENU;
      g_menu.pLastHotSubMenuTitle = g_menu.subMenus[subMenuID].pSubMenuName;
      // The express line is saved here because activeMenuItemIndex is reset to 0 for the sub-menu
      // below.
      if (g_menu.activeHotMenu < NUM_HOT_MENUS)
        g_menu.hotMenus[g_menu.activeHotMenu].lastUsedMenuItem = g_menu.activeMenuItemIndex;
      break;
    case MAIN_MENU:
    case MAIN_TAB_MENU:
      to = MAIN_SUB_MENU;
      break;
    case EXPRESS_SUB_MENU:
    case EXPRESS_SUB_MENU1:
      to = EXPRESS_SUB_MENU1;
      break;
    case MAIN_SUB_MENU:
      to = MAIN_SUB_MENU_1;
      break;
    case MAIN_SUB_MENU_1:
      to = MAIN_SUB_MENU_2;
      break;
    case MAIN_SUB_MENU_2:
      to = MAIN_SUB_MENU_3;
      break;
    case INFO_MENU:
      to = INFO_SUB_MENU;
      break;
    default:
      break;
  }
  set_state(to);
  g_menu.currentSubMenuTopOffset = 0;
  // menuLevel has already been raised, so the first sub-menu goes to entry 0, the same index as
  // its caller in callingMenu.
  g_menu.activeSubMenu[g_menu.menuLevel - 1] = subMenuID;
  g_menu.topSubMenuItem = 0;
  g_menu.topMenuItem = 0;
  g_menu.activeMenuItemIndex = 0;
  g_menu.bMenuItemActive = TRUE;
  T_MENU_vUpdateActiveMenuList();
  // Only the step out of a top menu registers the layer. Deeper steps, such as MAIN_SUB_MENU to
  // MAIN_SUB_MENU_1, go on using the one already there.
  if (from == EXPRESS_MENU || from == MAIN_MENU || from == MAIN_TAB_MENU || from == INFO_MENU) {
    T_MENU_peers().vRegisterSubMenuLayer();
  }
  return TRUE;
}

void T_MENU_vActivateSubMenu(S32 subMenuID) { T_MENU_bActivateSubMenu(subMenuID); }

void T_MENU_vDeactivateSubMenu() {
  MutexGuard lock(RES_MENU);
  // At level 0 there is no caller to return to, and the index below would be -1.
  if (g_menu.menuLevel < 1) return;
  const ACTIVE_MENU back = g_menu.callingMenu[g_menu.menuLevel - 1];
  g_menu.callingMenu[g_menu.menuLevel - 1] = NO_MENU;
  --g_menu.menuLevel;
  // Every change of the open menu is published, the way back too.
  set_state(back);
  // The range test relies on the states from MAIN_SUB_MENU to MAIN_SUB_MENU_3 having consecutive
  // values. Going back from MAIN_SUB_MENU_1 to MAIN_SUB_MENU keeps the layer; going back to
  // MAIN_MENU removes it and returns to the remembered main-menu line.
  if (back < MAIN_SUB_MENU || back > MAIN_SUB_MENU_3) {
    T_MENU_peers().vUnRegisterLayer(SUB_MENU_LAYER);
    g_menu.activeMenuItemIndex = static_cast<S32>(g_menu.u32LastMainMenuIndex);
  }
  // Set by T_MENU_vJumpIntoSubMenu and used up once. It runs after the normal restore, so that its
  // line replaces the remembered one, and before the rebuild, so that the list is built for the
  // tab it selects.
  if (g_menu.bJumpIntoDromelReady) {
    g_menu.bJumpIntoDromelReady = FALSE;
    return_to_accessories(&Dromel);
  }
  T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vActivateInfoMenu(const MSG_ACTIVATE_INFO_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  // A second request while an info menu is open is dropped whole, so its lines and alternative
  // name don't replace those shown.
  if (g_menu.activeMenu == INFO_MENU || pMsg == nullptr) return;
  S32 slot = -1;
  for (U32 i = 0; i < NUM_INFO_MENUS; ++i) {
    // The null test keeps a slot without a name from matching a message whose name is null too.
    if (g_menu.infoMenus[i].pInfoMenuName != nullptr && g_menu.infoMenus[i].pInfoMenuName == pMsg->pInfoMenuName) {
      slot = static_cast<S32>(i);
      break;
    }
  }
  // An info menu never registered: the state stays as it is.
  if (slot < 0) {
    svc_log("menu: info menu not registered");
    return;
  }
  INFO_MENU_TYPE& m = g_menu.infoMenus[slot];
  // Index of the last line: 5 titles give 4, and none gives -1. The cast to a signed type comes
  // before the subtraction.
  g_menu.bottomInfoMenuItem = static_cast<S32>(pMsg->u8numActiveMenus) - 1;
  m.bDisplayAltName = pMsg->bDisplayAltName;
  if (m.bDisplayAltName) {
    // The full MENU_ALT_NAME_SIZE bytes are copied whatever the name's length, so the message must
    // carry the whole buffer. Zeroing the last two elements ends the name even if the sender
    // filled it to the brim.
    std::memcpy(m.aStrAltName, pMsg->aStrAltName, MENU_ALT_NAME_SIZE);
    m.aStrAltName[MENU_ALT_NAME_SIZE - 1] = m.aStrAltName[MENU_ALT_NAME_SIZE - 2] = 0;
  }
  // Each line is switched off first and on again only if the message names its title, so nothing
  // is left over from an earlier opening. This has to precede the rebuild of the active list
  // below. A null title array switches all the lines off.
  for (MENU_ITEM* p = m.pFirstItem; p != nullptr; p = p->pNextMenu) {
    p->bActive = FALSE;
    for (U32 k = 0; k < pMsg->u8numActiveMenus && pMsg->pActiveMenus != nullptr; ++k) {
      if (p->pMenuTitle == pMsg->pActiveMenus[k]) p->bActive = TRUE;
    }
  }
  g_menu.activeInfoMenu = slot;
  g_menu.menuLevel = 0;
  g_menu.topMenuItem = g_menu.topInfoMenuItem = g_menu.currentInfoMenuTopOffset = 0;
  set_state(INFO_MENU);
  g_menu.activeMenuItemIndex = 0;
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  T_MENU_vRegisterMenuKeys();
  T_MENU_peers().vRegisterSubMenuLayer();
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateFloatingMenu(const MSG_ACTIVATE_FLOATING_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  if (g_menu.activeMenu == FLOATING_MENU || pMsg == nullptr) return;
  // The removal comes before the lookup, so a request for an unknown or empty floating menu still
  // closes what was open.
  T_MENU_vDoRemoveMenus(FALSE);
  // A floating menu takes EXIT at once: no grace period.
  if (g_menu.bExitGraceRunning || g_menu.bExitGraceWanted) {
    if (g_menu.bExitGraceRunning && g_menu.pExitTimer != nullptr) L_TIMER_Stop(g_menu.pExitTimer);
    g_menu.bExitGraceRunning = g_menu.bExitGraceWanted = FALSE;
    // This release must stay ahead of T_MENU_vRegisterMenuKeys below; the other way round it could
    // take away an EXIT key just claimed for the floating menu.
    T_MENU_peers().vUnregisterKeys(MENU_KEY_EXIT);
  }
  for (U32 i = 0; i < NUM_FLOATING_MENUS; ++i) {
    FLOATING_MENU_TYPE& m = g_menu.floatingMenus[i];
    if (m.pFloatingMenuName == nullptr || m.pFloatingMenuName != pMsg->pFloatingMenuName) continue;
    if (m.numMenuItems > 0) {
      set_state(FLOATING_MENU);
      g_menu.activeFloatingMenu = static_cast<S32>(i);
      g_menu.menuLevel = 0;
      g_menu.topMenuItem = g_menu.topFloatingMenuItem = g_menu.currentFloatingMenuTopOffset = 0;
      g_menu.activeMenuItemIndex = 0;
      T_MENU_vActivateMenuItem();
      T_MENU_vUpdateActiveMenuList();
      // The go-to menu's handler is taken from its first line, once: later openings find it set
      // and leave it. The control type is tested first because M_ACTION and M_ACTION_EXT keep
      // their function in different members of parameters.
      if (m.pFloatingMenuName == &GoTo_ && m.GoToKeyHandler == nullptr && m.pFirstItem != nullptr) {
        if (m.pFirstItem->control == M_ACTION) m.GoToKeyHandler = m.pFirstItem->parameters.action.pt2Function;
        if (m.pFirstItem->control == M_ACTION_EXT) m.GoToKeyHandler = m.pFirstItem->parameters.actionExt.pt2Function;
      }
      T_MENU_vRegisterMenuKeys();
      T_MENU_peers().vRegisterSubMenuLayer();
    }
    break;
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

// Fills slot 0 with a one-line menu made from a copy, so that the source line stays linked in its
// own menu. The slot is cleared before the copy is made, so a failed copy leaves it empty and
// returns FALSE.
BOOLEAN T_MENU_bAddSingleCenteredMenu(const MENU_ITEM* pItem, BOOLEAN bLoopSelection) {
  MutexGuard lock(RES_MENU);
  if (pItem == nullptr) return FALSE;
  SINGLE_CENTERED_MENU_TYPE& m = g_menu.singleCenteredMenus[0];
  T_MENU_vClearSingleCenteredMenu(0);
  MENU_ITEM* copy = T_MENU_pCopyItem(pItem);
  if (copy == nullptr) return FALSE;
  // Whatever link the copy carries is cut, so that the list ends after this one line and doesn't
  // run on into the source menu.
  copy->pNextMenu = nullptr;
  T_MENU_vUpdateDisplayStrings(copy, TRUE);
  // The copy is made active even if the source line is switched off in its own menu.
  copy->bActive = TRUE;
  T_MENU_bInsertItem(&m.pFirstItem, &m.pLastItem, copy);
  m.numMenuItems = 1;
  m.pSingleCenteredMenuName = pItem->pMenuTitle;
  m.bLoopSelection = bLoopSelection;
  return TRUE;
}

void T_MENU_vActivateSingleCenteredMenu(const MSG_ACTIVATE_SINGLE_CENTERED_MENU* pMsg) {
  MutexGuard lock(RES_MENU);
  if (g_menu.activeMenu == SINGLE_CENTERED_MENU || pMsg == nullptr) return;
  // The first match wins. With a location given, main-menu tabs of that title are searched before
  // sub-menus of that name; without one, the express menus of the message's view are searched.
  const MENU_ITEM* found = nullptr;
  auto search = [&](const MENU_ITEM* head) {
    for (const MENU_ITEM* p = head; p != nullptr && found == nullptr; p = p->pNextMenu) {
      if (p->pMenuTitle == pMsg->pSingleCenteredMenuName) found = p;
    }
  };
  if (pMsg->pMenuLocation != nullptr) {
    for (const MENU_TAB& t : g_menu.mainMenuTabs) {
      if (found == nullptr && t.pTabTitle == pMsg->pMenuLocation && t.numMenuItems > 0) search(t.pFirstItem);
    }
    for (const SUB_MENU& s : g_menu.subMenus) {
      if (found == nullptr && s.pSubMenuName == pMsg->pMenuLocation) search(s.pFirstItem);
    }
  } else {
    for (const HOT_MENU& h : g_menu.hotMenus) {
      if (found == nullptr && h.view == pMsg->eCurrentView && h.numMenuItems > 0) search(h.pFirstItem);
    }
  }
  // If the line isn't found or can't be copied, the menu state stays as it was and only a redraw
  // is requested. The null test has to come first, since pMsg's line is handed on only when there
  // is one.
  if (found == nullptr || T_MENU_bAddSingleCenteredMenu(found, pMsg->bLoopSelection) == FALSE) {
    L_SEMA_Signal(SEMA_VIEW_UPDATE);
    return;
  }
  set_state(SINGLE_CENTERED_MENU);
  g_menu.menuLevel = 0;
  g_menu.topMenuItem = g_menu.topSingleCenteredMenuItem = g_menu.currentSingleCenteredMenuTopOffset = 0;
  g_menu.activeMenuItemIndex = 0;
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  // Without bDisplayMenu the menu becomes the active one but gets no layer; only the text of its
  // highlighted line is renewed. No keys are claimed here in either case.
  if (pMsg->bDisplayMenu) {
    T_MENU_peers().vRegisterSubMenuLayer();
  } else if (MENU_ITEM* item = T_MENU_pHighlighted()) {
    T_MENU_vUpdateDisplayStrings(item, TRUE);
  }
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_MENU_vActivateTabMenu(S32 tabMenuID) {
  MutexGuard lock(RES_MENU);
  if (tabMenuID < 0 || tabMenuID >= static_cast<S32>(NUM_TAB_MENUS) || g_menu.tabMenus[tabMenuID].numTabs <= 0) {
    T_MENU_vClick(FALSE);
    return;
  }
  TAB_MENU& t = g_menu.tabMenus[tabMenuID];
  // The loop is bounded by numTabs and by the array size, so a count above TAB_MENU_MAX_TABS can't
  // read past tabs.
  for (S32 i = 0; i < t.numTabs && i < static_cast<S32>(TAB_MENU_MAX_TABS); ++i) refresh_list(t.tabs[i].pFirstItem);
  // Only an opening from the main menu changes the state and adds the layer. When called in
  // MAIN_TAB_MENU, for example, it switches to the other tabbed menu under the layer already
  // registered.
  const bool fromMain = g_menu.activeMenu == MAIN_MENU;
  set_state(fromMain ? MAIN_TAB_MENU : g_menu.activeMenu);
  g_menu.activeTabMenu = tabMenuID;
  g_menu.activeMenuItemIndex = 0;
  g_menu.topTabMenuItem = g_menu.topMenuItem = g_menu.currentTabMenuTopOffset = 0;
  g_menu.bTabMenuItemActive = FALSE;
  T_MENU_vUpdateActiveMenuList();
  if (fromMain) T_MENU_peers().vRegisterLayer(T_MENU_vDrawTabMenuLayer, TAB_MENU_LAYER);
}

void T_MENU_vDeactivateTabMenu() {
  MutexGuard lock(RES_MENU);
  set_state(MAIN_MENU);
  T_MENU_peers().vUnRegisterLayer(TAB_MENU_LAYER);
  g_menu.bMenuItemActive = TRUE;
  // After a jump the way back leads to the Accessories line titled like the tabbed menu, not to
  // the remembered main-menu line. The flag is cleared so that the next ordinary closing uses the
  // remembered line again.
  if (g_menu.bJumpIntoTabMenuReady) {
    return_to_accessories(g_menu.pJumpTabMenuName);
    g_menu.bJumpIntoTabMenuReady = FALSE;
  } else {
    g_menu.activeMenuItemIndex = static_cast<S32>(g_menu.u32LastMainMenuIndex);
    g_menu.pActiveItemTitle = nullptr;
  }
  T_MENU_vUpdateActiveMenuList();
}

void T_MENU_vJumpIntoTabMenu(MENU_TITLE pMenuName) {
  MutexGuard lock(RES_MENU);
  // The main menu is opened first so that it lies beneath the tabbed menu and closing that one has
  // somewhere to return to.
  T_MENU_vActivateMainMenu();
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  S32 slot = -1;
  for (U32 i = 0; i < NUM_TAB_MENUS && g_menu.tabMenus[i].menuRegistered; ++i) {
    if (g_menu.tabMenus[i].pTabMenuName == pMenuName) {
      slot = static_cast<S32>(i);
      break;
    }
  }
  // An unknown name leaves the main menu open, with no jump keys claimed and the return flag
  // untouched.
  if (slot < 0) return;
  TAB_MENU& t = g_menu.tabMenus[slot];
  if (t.numTabs > 0) {
    for (S32 i = 0; i < t.numTabs && i < static_cast<S32>(TAB_MENU_MAX_TABS); ++i) refresh_list(t.tabs[i].pFirstItem);
    set_state(MAIN_TAB_MENU);
    g_menu.activeTabMenu = slot;
    g_menu.activeMenuItemIndex = 0;
    g_menu.topTabMenuItem = g_menu.topMenuItem = g_menu.currentTabMenuTopOffset = 0;
    g_menu.bTabMenuItemActive = FALSE;
    T_MENU_vUpdateActiveMenuList();
    T_MENU_peers().vRegisterLayer(T_MENU_vDrawTabMenuLayer, TAB_MENU_LAYER);
  } else {
    T_MENU_vClick(FALSE);
  }
  claim(MENU_KEYS_JUMP_TAB, KEY_DOWN, FALSE, CURSOR_4, REGISTER_CONTRAST);
  claim_cursor();
  claim(KEY_BIT_EXIT, KEY_DOWN, FALSE, CURSOR_4, REGISTER_MENU);
  // Read by T_MENU_vDeactivateTabMenu, which uses the name stored next to it as the title of the
  // line to highlight.
  g_menu.bJumpIntoTabMenuReady = TRUE;
  g_menu.pJumpTabMenuName = pMenuName;
}

void T_MENU_vJumpIntoSubMenu(MENU_TITLE pMenuName, BOOLEAN bKeyRegister) {
  MutexGuard lock(RES_MENU);
  // The jump is made only if T_MENU_vSetJumpReady armed it. An unarmed call opens nothing but
  // still runs the steps after this block.
  if (g_menu.bJumpIntoSubMenuReady) {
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
  g_menu.bJumpIntoSubMenuReady = FALSE;
  // For these four titles closing the sub-menu leads to the Dromel line of the Accessories tab:
  // T_MENU_vDeactivateSubMenu checks the flag set here.
  if (pMenuName == &Auto_Up || pMenuName == &Goto_Depth_Presets || pMenuName == &Cycle_Mode ||
      pMenuName == &Bottom_Tracking) {
    g_menu.pJumpSubMenuName = pMenuName;
    g_menu.bJumpIntoDromelReady = TRUE;
  }
}

// Arms or disarms the next T_MENU_vJumpIntoSubMenu. The arming is good for one jump, as that
// function clears the flag unless it fails to find the sub-menu.
void T_MENU_vSetJumpReady(BOOLEAN bReady) {
  MutexGuard lock(RES_MENU);
  g_menu.bJumpIntoSubMenuReady = bReady;
}

void T_MENU_vActivateQuickMenu() {
  MutexGuard lock(RES_MENU);
  g_menu.bShowMenuList = TRUE;
  g_menu.menuLevel = 0;
  g_menu.activeMenuItemIndex = 0;
  g_menu.bQuickConfigMenuDisplayed = TRUE;
  // The state is set before the rebuild, so that the list is built for the quick menu and not for
  // the menu open before.
  set_state(QUICK_SETUP_MENU);
  T_MENU_vActivateMenuItem();
  T_MENU_vUpdateActiveMenuList();
  T_MENU_peers().vRegisterLayer(T_MENU_vDrawQuickMenuLayer, QUICK_CONFIGURE_LAYER);
  claim(MENU_KEYS_QUICK, KEY_DOWN, FALSE, CURSOR_4, REGISTER_CONTRAST);
  claim_cursor();
}

// Only the flag changes: state, level, highlight, layers and keys are kept, so
// T_MENU_vRestoreMenus can bring back the same menu by clearing it.
void T_MENU_vHideMenus() {
  MutexGuard lock(RES_MENU);
  g_menu.bMenuHidden = TRUE;
}

void T_MENU_vRestoreMenus() {
  MutexGuard lock(RES_MENU);
  g_menu.bMenuHidden = FALSE;
}

// TRUE means that the command was recognised, not that a menu opened: an info menu never
// registered still gives TRUE. FALSE leaves the message to the caller. Cmd alone decides which
// message type pMsg is cast to, so the sender must match the two, and pMsg must not be null.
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
      // Opened by a message (the views selector of a held VIEW), not a key
      // of the menu's own: ask for the redraw a key would, or a still view
      // never shows the menu.
      if (g_menu.activeMenu == EXPRESS_MENU) L_SEMA_Signal(SEMA_VIEW_UPDATE);
      return TRUE;
    case CMD_ID_CLEAR_MENU:
      T_MENU_vRemoveMenus();
      UI_hooks().T_NAV_GROUP_vShutdown();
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
