// The open menu: its active list (the lines it shows, by user level), the
// highlighted line and the visible window, the queries other modules make,
// and closing. Every change runs under RES_MENU (recursive), also when the
// caller is another task.
#include <cstring>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/model.h"
#include "runtime/svc_log.h"
#include "runtime/u_wstring.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"

namespace {

U32 current_user_level() {
  U32 level = M_BASIC;
  H_DATABASE_bFetchU32(FOURCC("CUSR"), &level, nullptr, nullptr);
  return level;
}

bool in_list(const MENU_ITEM* head, const MENU_ITEM* wanted) {
  if (wanted == nullptr) return false;
  for (const MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) {
    if (p == wanted) return true;
  }
  return false;
}

S32 position_in_active_list(const MENU_ITEM* item) {
  for (S32 i = 0; i < s_numActiveMenuItems; ++i) {
    if (s_activeMenuList[i] == item) return i;
  }
  return -1;
}

bool append(MENU_ITEM* item) {
  if (s_numActiveMenuItems >= static_cast<S16>(MAX_ACTIVE_MENU_ITEMS)) return false;
  s_activeMenuList[s_numActiveMenuItems++] = item;
  return true;
}

// The title's text in the current language starts with the narrow prefix
// (compared unit by unit in the wide-text languages).
bool title_starts_with(MENU_TITLE title, const char* prefix) {
  const char* text = T_MENU_pcTitleText(title);
  const size_t n = std::strlen(prefix);
  if (!U_WSTRING_bIsUnicodeLanguage()) return std::strncmp(text, prefix, n) == 0;
  for (size_t i = 0; i < n; ++i) {
    if (text[2 * i] != 0 || text[2 * i + 1] != prefix[i]) return false;
  }
  return true;
}

bool views_selector_line(const MENU_ITEM* item) {
  const MENU_TITLE t = item->pMenuTitle;
  return t == &View_Sonar || t == &View_Chart || t == &View_Radar || t == &View_System ||
         title_starts_with(t, "NMEA 2000");
}

// The head of the list the open menu shows, or null.
MENU_ITEM* source_head() {
  switch (s_activeMenu) {
    case QUICK_SETUP_MENU:
      return s_quickMenu.pFirstItem;
    case EXPRESS_MENU:
      return s_activeHotMenu < NUM_HOT_MENUS ? s_hotMenus[s_activeHotMenu].pFirstItem : nullptr;
    case MAIN_MENU:
      return s_activeTab >= 0 && s_activeTab < NUM_TAB_PRIORITIES ? s_mainMenuTabs[s_activeTab].pFirstItem : nullptr;
    case EXPRESS_SUB_MENU:
    case EXPRESS_SUB_MENU1:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU: {
      const S32 level = s_menuLevel >= 1 && s_menuLevel <= MAX_MENU_LEVEL ? s_menuLevel : 1;
      const S32 slot = s_activeSubMenu[level - 1];
      return slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS) ? s_subMenus[slot].pFirstItem : nullptr;
    }
    case INFO_MENU:
      return s_activeInfoMenu >= 0 && s_activeInfoMenu < static_cast<S32>(NUM_INFO_MENUS)
                 ? s_infoMenus[s_activeInfoMenu].pFirstItem
                 : nullptr;
    case FLOATING_MENU:
      return s_activeFloatingMenu >= 0 && s_activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)
                 ? s_floatingMenus[s_activeFloatingMenu].pFirstItem
                 : nullptr;
    case SINGLE_CENTERED_MENU:
      return s_singleCenteredMenus[0].pFirstItem;
    case MAIN_TAB_MENU: {
      if (s_activeTabMenu < 0 || s_activeTabMenu >= static_cast<S32>(NUM_TAB_MENUS)) return nullptr;
      const TAB_MENU& t = s_tabMenus[s_activeTabMenu];
      return t.activeTab >= 0 && t.activeTab < t.numTabs ? t.tabs[t.activeTab].pFirstItem : nullptr;
    }
    case NO_MENU:
    case MAIN_GRP_MENU:
      break;
  }
  return nullptr;
}

// The quick set-up menu: every line, window of 4 (6 on ice models) from the top.
void rebuild_quick_menu() {
  for (MENU_ITEM* p = s_quickMenu.pFirstItem; p != nullptr && append(p); p = p->pNextMenu) {
  }
  const S32 window = MODEL_bIceModel() ? 6 : 4;
  s_TopMenuItem = 0;
  s_BottomMenuItem = s_numActiveMenuItems < window ? s_numActiveMenuItems - 1 : window - 1;
}

// Main menu: tab states, the Setup tab when the active one went away, and
// the highest active slot.
void refresh_tabs(U32 level) {
  S32 highest = 0;
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    MENU_TAB& t = s_mainMenuTabs[i];
    t.bTabActive = t.pTabTitle != nullptr && level >= static_cast<U32>(t.activeLevel) ? TRUE : FALSE;
    if (t.bTabActive) highest = i;
  }
  if (s_activeTab < 0 || s_activeTab >= NUM_TAB_PRIORITIES || !s_mainMenuTabs[s_activeTab].bTabActive) {
    s_activeTab = SETUP_TAB_PRIORITY;
  }
  s_lastTabIndex = highest;
}

S32& saved_distance() {
  switch (s_activeMenu) {
    case MAIN_MENU:
      return s_currentTopOffset;
    case INFO_MENU:
      return s_currentInfoMenuTopOffset;
    case FLOATING_MENU:
      return s_currentFloatingMenuTopOffset;
    case SINGLE_CENTERED_MENU:
      return s_currentSingleCenteredMenuTopOffset;
    case MAIN_TAB_MENU:
      return s_currentTabMenuTopOffset;
    default:
      return s_currentSubMenuTopOffset;
  }
}

S32& kind_top() {
  switch (s_activeMenu) {
    case INFO_MENU:
      return s_TopInfoMenuItem;
    case FLOATING_MENU:
      return s_TopFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
      return s_TopSingleCenteredMenuItem;
    case MAIN_TAB_MENU:
      return s_TopTabMenuItem;
    default:
      return s_TopSubMenuItem;
  }
}

void compute_bottom(S32 window) {
  const S32 n = s_numActiveMenuItems;
  if (n == 0) {
    s_BottomMenuItem = s_TopMenuItem;
  } else if (n < window) {
    s_BottomMenuItem = s_TopMenuItem + n - 1;
  } else {
    s_BottomMenuItem = s_TopMenuItem + window - 1;
    if (s_BottomMenuItem >= n) {
      s_BottomMenuItem = n - 1;
      s_TopMenuItem = n - window;
    }
  }
}

}  // namespace

BOOLEAN T_MENU_bLevelVisible(MENU_USER_LEVEL lineLevel, U32 u32UserLevel) {
  if (u32UserLevel == M_BASIC) {
    return lineLevel == 0 || lineLevel == M_BASIC || lineLevel == M_EXCLUSIVE_BASIC ? TRUE : FALSE;
  }
  return static_cast<U32>(lineLevel) <= u32UserLevel ? TRUE : FALSE;
}

void T_MENU_vPublishActiveMenu() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CMNU"), s_activeMenu, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

void T_MENU_vUpdateActiveMenuList() {
  MutexGuard lock(RES_MENU);
  // What the rebuild starts from.
  const S32 oldIndex = s_activeMenuItemIndex;
  const S32 oldTop = s_TopMenuItem;
  const S32 oldBottom = s_BottomMenuItem;
  MENU_ITEM* const oldLine =
      oldIndex >= 0 && oldIndex < s_numActiveMenuItems ? s_activeMenuList[oldIndex] : nullptr;
  S32 distance = oldIndex - oldTop;

  s_numActiveMenuItems = 0;
  s_bLoopSelections = FALSE;
  const U32 level = current_user_level();
  S32 window = MENU_WINDOW_LINES;
  if (s_activeMenu == MAIN_TAB_MENU && s_activeTabMenu >= 0 && s_activeTabMenu < static_cast<S32>(NUM_TAB_MENUS) &&
      s_tabMenus[s_activeTabMenu].pTabMenuName == &Dromel) {
    window = 4;
  }

  if (s_activeMenu == QUICK_SETUP_MENU) {
    rebuild_quick_menu();
    return;
  }
  if (s_activeMenu == MAIN_MENU) refresh_tabs(level);
  if (s_activeMenu == SINGLE_CENTERED_MENU) {
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = 0;
    distance = 0;
    s_bLoopSelections = s_singleCenteredMenus[0].bLoopSelection;
  }

  MENU_ITEM* const head = source_head();
  // Express and info menus: the highlighted line must still be in the container.
  const bool oldLineKept = in_list(head, oldLine);

  const bool onlyFlagged =
      s_activeMenu == INFO_MENU || s_activeMenu == FLOATING_MENU || s_activeMenu == SINGLE_CENTERED_MENU;
  const bool viewsSelector = s_activeMenu == EXPRESS_MENU && s_activeHotMenu < NUM_HOT_MENUS &&
                             s_hotMenus[s_activeHotMenu].view == VIRTUAL_DISPLAY_VIEW_LAYER;
  bool titleMet = false;
  S32 titleIndex = oldIndex;
  for (MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) {
    if (s_activeMenu == MAIN_MENU && !titleMet && s_pActiveItemTitle != nullptr &&
        p->pMenuTitle == s_pActiveItemTitle) {
      titleMet = true;
      const bool listed = T_MENU_bLevelVisible(p->activeLevel, level);
      titleIndex = listed ? s_numActiveMenuItems : s_numActiveMenuItems - 1;
    }
    if (!T_MENU_bLevelVisible(p->activeLevel, level)) continue;
    if (onlyFlagged && !p->bActive) continue;
    if (viewsSelector && !views_selector_line(p)) continue;
    if (!append(p)) break;
  }
  const S32 n = s_numActiveMenuItems;

  // The highlighted line.
  bool clearHighlight = false;
  switch (s_activeMenu) {
    case EXPRESS_MENU:
    case INFO_MENU: {
      if (!oldLineKept && s_activeMenu == INFO_MENU) s_TopMenuItem = 0;
      const S32 pos = oldLineKept ? position_in_active_list(oldLine) : -1;
      s_activeMenuItemIndex = pos < 0 ? 0 : pos;
      break;
    }
    case MAIN_MENU: {
      S32 index = oldIndex;
      if (titleMet && titleIndex != oldIndex) {
        index = titleIndex;
        if (index > oldBottom) {
          distance = oldBottom - oldTop;
        } else if (index < oldTop) {
          distance = 0;
        } else {
          distance = index - oldTop;
        }
      }
      // A hidden highlighted line with nothing listed before it: the first line.
      if (index < 0) index = 0;
      const MENU_ITEM* line = index < n ? s_activeMenuList[index] : oldLine;
      if (line != nullptr && in_list(head, line)) {
        const S32 pos = position_in_active_list(line);
        s_activeMenuItemIndex = pos < 0 ? 0 : pos;
      } else {
        clearHighlight = true;
      }
      break;
    }
    case EXPRESS_SUB_MENU:
    case EXPRESS_SUB_MENU1:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU:
    case FLOATING_MENU:
    case MAIN_TAB_MENU: {
      const MENU_ITEM* line = oldIndex >= 0 && oldIndex < n ? s_activeMenuList[oldIndex] : oldLine;
      if (line != nullptr && in_list(head, line)) {
        const S32 pos = position_in_active_list(line);
        s_activeMenuItemIndex = pos < 0 ? 0 : pos;
      } else {
        s_activeMenuItemIndex = 0;
        s_TopMenuItem = 0;
      }
      break;
    }
    case SINGLE_CENTERED_MENU:
    case NO_MENU:
    case MAIN_GRP_MENU:
    case QUICK_SETUP_MENU:
      break;
  }

  // The window.
  if (clearHighlight) {
    s_bMenuItemActive = FALSE;
    s_pActiveItemTitle = nullptr;
    s_activeMenuItemIndex = 0;
    s_TopMenuItem = 0;
  } else if (s_activeMenu == EXPRESS_MENU) {
    if (n < MENU_WINDOW_LINES) s_TopMenuItem = 0;
  } else {
    s_TopMenuItem = s_activeMenuItemIndex > distance && n > window ? s_activeMenuItemIndex - distance : 0;
  }
  compute_bottom(window);
  if (!clearHighlight && s_activeMenu != EXPRESS_MENU) saved_distance() = s_activeMenuItemIndex - s_TopMenuItem;
  if (s_activeMenu != EXPRESS_MENU && s_activeMenu != MAIN_MENU) kind_top() = s_TopMenuItem;
  if (s_activeMenu == MAIN_MENU && s_bMenuItemActive && s_activeMenuItemIndex < n) {
    s_pActiveItemTitle = s_activeMenuList[s_activeMenuItemIndex]->pMenuTitle;
  }

  T_MENU_vRegisterCursorKeyleftRightAction();
}

void T_MENU_vRegisterCursorKeyleftRightAction() {
  const bool leftRight = s_bMenuItemActive && s_activeMenuItemIndex >= 0 &&
                         s_activeMenuItemIndex < s_numActiveMenuItems &&
                         s_activeMenuList[s_activeMenuItemIndex]->control == M_LEFT_RIGHT_ACTION;
  if (leftRight && !s_bReregisterCursorKey) {
    g_MENU_hooks.vRegisterCursorKey(FALSE);
    s_bReregisterCursorKey = TRUE;
  } else if (!leftRight && s_bReregisterCursorKey) {
    g_MENU_hooks.vRegisterCursorKey(TRUE);
    s_bReregisterCursorKey = FALSE;
  }
}

void T_MENU_vDeactivateMenuItem() {
  MutexGuard lock(RES_MENU);
  s_bMenuItemActive = FALSE;
  s_pActiveItemTitle = nullptr;
  s_activeMenuItemIndex = 0;
  s_TopMenuItem = 0;
}

void T_MENU_vUpdateBottomMenuIndex() {
  MutexGuard lock(RES_MENU);
  compute_bottom(MENU_WINDOW_LINES);
}

void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu) {
  MutexGuard lock(RES_MENU);
  if (activeMenu != NO_MENU) T_MENU_vDoRemoveMenus(TRUE);
  s_activeMenu = activeMenu;
  T_MENU_vPublishActiveMenu();
}

void T_MENU_vRemoveMenus() {
  MutexGuard lock(RES_MENU);
  if (s_activeMenu == FLOATING_MENU) g_MENU_hooks.T_NAV_vClearGoToMenu();
  if (s_activeMenu == QUICK_SETUP_MENU) return;
  T_MENU_vDoRemoveMenus(FALSE);
}

namespace {
// Folds an opened-out sub-menu or action-list line.
void fold(MENU_ITEM* item, bool withHotSubMenu) {
  switch (item->control) {
    case M_SUB_MENU_HOT:
      if (!withHotSubMenu) break;
      [[fallthrough]];
    case M_SUB_MENU:
      if (item->parameters.submenu.bIsActive) {
        item->parameters.submenu.bIsActive = FALSE;
        item->value = DB_U32(0);
      }
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      if (item->parameters.actionList.bIsActive) {
        item->parameters.actionList.bIsActive = FALSE;
        item->value = DB_U32(0);
      }
      break;
    default:
      break;
  }
}

MENU_ITEM* highlighted() {
  return s_activeMenuItemIndex >= 0 && s_activeMenuItemIndex < s_numActiveMenuItems
             ? s_activeMenuList[s_activeMenuItemIndex]
             : nullptr;
}
}  // namespace

void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu) {
  MutexGuard lock(RES_MENU);
  g_MENU_hooks.vUnRegisterLayer(CONFIRM_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(SUB_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(MAIN_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(EXPRESS_MENU_LAYER);

  if (s_bViewkeysRegistered) {
    const U32 held = s_u32MenuKeysHeld != 0 ? s_u32MenuKeysHeld : MENU_KEYS_ALL;
    g_MENU_hooks.vUnregisterKeys(held & ~MENU_KEY_EXIT);
    if (s_bExitGraceRunning || s_bExitGraceWanted) {
      g_MENU_hooks.vUnregisterKeys(MENU_KEY_EXIT);
    } else {
      // EXIT stays with the menu task for the grace period; the timer is the
      // menu task's own and is armed in its thread (T_MENU_vServeExitGrace),
      // which this wakes when another task closed the menus.
      s_bExitGraceWanted = TRUE;
      L_SEMA_Signal(SEMA_MBOX_MENU);
    }
    s_bViewkeysRegistered = FALSE;
    s_u32MenuKeysHeld = 0;
  }

  if (s_activeMenu == EXPRESS_MENU && s_activeHotMenu < NUM_HOT_MENUS) {
    s_hotMenus[s_activeHotMenu].lastUsedMenuItem = s_activeMenuItemIndex;
  }
  if (MENU_ITEM* item = highlighted()) fold(item, true);

  s_repeatActive = FALSE;
  if (!bWillPopNewMenu) {
    s_activeMenu = NO_MENU;
    T_MENU_vPublishActiveMenu();
  }
  s_bConfirmActive = FALSE;
  s_menuLevel = 0;
}

void T_MENU_vDoRemoveSingleCenteredMenu() {
  MutexGuard lock(RES_MENU);
  g_MENU_hooks.vUnRegisterLayer(CONFIRM_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(SUB_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(MAIN_MENU_LAYER);
  g_MENU_hooks.vUnRegisterLayer(EXPRESS_MENU_LAYER);
  if (s_bViewkeysRegistered) {
    g_MENU_hooks.vUnregisterKeys(s_u32MenuKeysHeld != 0 ? s_u32MenuKeysHeld : MENU_KEYS_ALL);
    s_bViewkeysRegistered = FALSE;
    s_u32MenuKeysHeld = 0;
  }
  if (MENU_ITEM* item = highlighted()) fold(item, false);
  s_repeatActive = FALSE;
  s_activeMenu = NO_MENU;
  T_MENU_vPublishActiveMenu();
  s_bConfirmActive = FALSE;
  s_menuLevel = 0;
}

void T_MENU_vRemoveHotMenuListIfActive(MENU_TITLE pMenuTitle) {
  MutexGuard lock(RES_MENU);
  if (s_activeMenu != EXPRESS_MENU || s_bShowMenuList) return;
  const MENU_ITEM* item = highlighted();
  if (item != nullptr && item->pMenuTitle == pMenuTitle) T_MENU_vDoRemoveMenus(FALSE);
}

U32 T_MENU_u32GetHotMenuView() {
  return s_activeHotMenu < NUM_HOT_MENUS ? static_cast<U32>(s_hotMenus[s_activeHotMenu].view) : 0;
}

// Menus shown with an alternative title answer with their own name: callers
// expect a 27-language title.
MENU_TITLE T_MENU_aGetActiveMenuTitle() {
  switch (s_activeMenu) {
    case MAIN_MENU:
      return s_activeTab >= 0 && s_activeTab < NUM_TAB_PRIORITIES ? s_mainMenuTabs[s_activeTab].pTabTitle : nullptr;
    case INFO_MENU:
      return s_activeInfoMenu >= 0 && s_activeInfoMenu < static_cast<S32>(NUM_INFO_MENUS)
                 ? s_infoMenus[s_activeInfoMenu].pInfoMenuName
                 : nullptr;
    case FLOATING_MENU:
      return s_activeFloatingMenu >= 0 && s_activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)
                 ? s_floatingMenus[s_activeFloatingMenu].pFloatingMenuName
                 : nullptr;
    case SINGLE_CENTERED_MENU:
      return s_singleCenteredMenus[0].pSingleCenteredMenuName;
    case EXPRESS_MENU:
      return nullptr;
    default: {
      if (s_menuLevel < 1 || s_menuLevel > MAX_MENU_LEVEL) return nullptr;
      const S32 slot = s_activeSubMenu[s_menuLevel - 1];
      return slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS) ? s_subMenus[slot].pSubMenuName : nullptr;
    }
  }
}

S32 T_MENU_s32GetMenuIndex() { return s_activeMenuItemIndex - s_TopMenuItem; }

U32 T_MENU_u32GetMinMenuWidth() { return s_minMenuWidth + 1; }

U32 T_MENU_u32GetSelection(MENU_TITLE pMenuTitle, char* pSelection) {
  MutexGuard lock(RES_MENU);
  if (s_activeMenu != SINGLE_CENTERED_MENU) return static_cast<U32>(-1);
  MENU_ITEM* item = highlighted();
  if (item == nullptr || item->pMenuTitle != pMenuTitle) return static_cast<U32>(-1);
  if (item->control == M_SELECTION_BOX && item->parameters.selector.pSelectionList == nullptr) {
    return item->parameters.selector.CurSelection;
  }
  T_MENU_vUpdateDisplayStrings(item, TRUE);
  if (pSelection != nullptr) std::memcpy(pSelection, item->value_string, MENU_VALUE_STRING_SIZE);
  return static_cast<U32>(-1);
}

MENU_KEY_HANDLER T_MENU_pGetFloatingMenuGoToKeyHandler() {
  return s_activeFloatingMenu >= 0 && s_activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)
             ? s_floatingMenus[s_activeFloatingMenu].GoToKeyHandler
             : nullptr;
}

void T_MENU_vSetSubMenuFocus(MENU_TITLE pMenuName) {
  if (pMenuName == nullptr) return;
  MutexGuard lock(RES_MENU);
  for (S32 i = 0; i < s_numActiveMenuItems; ++i) {
    if (s_activeMenuList[i]->pMenuTitle == pMenuName) {
      s_activeMenuItemIndex = i;
      svc_log("menu focus on line %d", static_cast<int>(i));
      return;
    }
  }
}

MENU_TITLE T_MENU_pGetCurrentSubMenu(BOOLEAN) { return s_pLastSubMenuTitle; }

void T_MENU_vActiveSubMenuByMenuName(void*) {}

void T_MENU_tmpFileLogMe(const char*) {}
