// The open menu: its active list (the lines it shows, by user level), the
// highlighted line and the visible window, the queries other modules make,
// and closing. Every change runs under RES_MENU (recursive), also when the
// caller is another task.
#include <cstring>
#include <string>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/model.h"
#include "runtime/svc_log.h"
#include "runtime/u_wstring.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"

namespace {

// Works on g_menu, the state these functions share. T_MENU_vUpdateActiveMenuList is the centre: it
// picks the linked list of the open menu, copies the lines the user may see into activeMenuList,
// finds the highlighted line again and lays the visible window around it. The queries and the
// closing functions then rely on that array, its count and the highlight index, so a change to a
// container or to the user level shows only after a rebuild. Closing gives back layers and keys,
// folds the highlighted line and publishes the menu state. Functions that take RES_MENU may call
// each other, because the lock is recursive.
U32 current_user_level() {
  U32 level = M_BASIC;
  H_DATABASE_bFetchU32(FOURCC("CUSR"), &level, nullptr, nullptr);
  return level;
}

// Compares addresses and never reads through wanted, so a line that has since been unlinked can
// still be asked about.
bool in_list(const MENU_ITEM* head, const MENU_ITEM* wanted) {
  if (wanted == nullptr) return false;
  for (const MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) {
    if (p == wanted) return true;
  }
  return false;
}

S32 position_in_active_list(const MENU_ITEM* item) {
  for (S32 i = 0; i < g_menu.numActiveMenuItems; ++i) {
    if (g_menu.activeMenuList[i] == item) return i;
  }
  return -1;
}

// Returns false once the array is full. The loops that call it stop there, so further lines of a
// long container are left out.
bool append(MENU_ITEM* item) {
  if (g_menu.numActiveMenuItems >= static_cast<S16>(MAX_ACTIVE_MENU_ITEMS)) return false;
  g_menu.activeMenuList[g_menu.numActiveMenuItems++] = item;
  return true;
}

// The title's text in the current language starts with the narrow prefix
// (compared unit by unit in the wide-text languages).
bool title_starts_with(MENU_TITLE title, const char* prefix) {
  const char* text = T_MENU_pcTitleText(title);
  const size_t n = std::strlen(prefix);
  if (!U_WSTRING_bIsUnicodeLanguage()) return std::strncmp(text, prefix, n) == 0;
  // A wide unit is two bytes, high byte first, so 'N' must appear as 0 then 'N'. A text shorter
  // than the prefix ends the loop safely within its zero unit, which cannot match a prefix
  // character.
  for (size_t i = 0; i < n; ++i) {
    if (text[2 * i] != 0 || text[2 * i + 1] != prefix[i]) return false;
  }
  return true;
}

// The four fixed titles are recognised by address. The "NMEA 2000" lines are recognised by how
// their text begins, so different title objects can match.
bool views_selector_line(const MENU_ITEM* item) {
  const MENU_TITLE t = item->pMenuTitle;
  return t == &View_Sonar || t == &View_Chart || t == &View_Radar || t == &View_System ||
         title_starts_with(t, "NMEA 2000");
}

// The head of the list the open menu shows, or null.
MENU_ITEM* source_head() {
  switch (g_menu.activeMenu) {
    case QUICK_SETUP_MENU:
      return g_menu.quickMenu.pFirstItem;
    case EXPRESS_MENU:
      return g_menu.activeHotMenu < NUM_HOT_MENUS ? g_menu.hotMenus[g_menu.activeHotMenu].pFirstItem : nullptr;
    case MAIN_MENU:
      return g_menu.activeTab >= 0 && g_menu.activeTab < NUM_TAB_PRIORITIES
                 ? g_menu.mainMenuTabs[g_menu.activeTab].pFirstItem
                 : nullptr;
    case EXPRESS_SUB_MENU:
    case EXPRESS_SUB_MENU1:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU: {
      // menuLevel counts from 1 while activeSubMenu counts from 0: level 2 reads activeSubMenu[1].
      // A level outside the range is treated as level 1, so the array is never indexed with -1.
      const S32 level = g_menu.menuLevel >= 1 && g_menu.menuLevel <= MAX_MENU_LEVEL ? g_menu.menuLevel : 1;
      const S32 slot = g_menu.activeSubMenu[level - 1];
      return slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS) ? g_menu.subMenus[slot].pFirstItem : nullptr;
    }
    case INFO_MENU:
      return g_menu.activeInfoMenu >= 0 && g_menu.activeInfoMenu < static_cast<S32>(NUM_INFO_MENUS)
                 ? g_menu.infoMenus[g_menu.activeInfoMenu].pFirstItem
                 : nullptr;
    case FLOATING_MENU:
      return g_menu.activeFloatingMenu >= 0 && g_menu.activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)
                 ? g_menu.floatingMenus[g_menu.activeFloatingMenu].pFirstItem
                 : nullptr;
    case SINGLE_CENTERED_MENU:
      return g_menu.singleCenteredMenus[0].pFirstItem;
    case MAIN_TAB_MENU: {
      // Two indexes are checked in turn: the tab menu first, then the tab inside it against that
      // menu's own numTabs.
      if (g_menu.activeTabMenu < 0 || g_menu.activeTabMenu >= static_cast<S32>(NUM_TAB_MENUS)) return nullptr;
      const TAB_MENU& t = g_menu.tabMenus[g_menu.activeTabMenu];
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
  // The append call sits in the loop condition, so the walk ends at the end of the list or when
  // the array is full. No user level is applied here.
  for (MENU_ITEM* p = g_menu.quickMenu.pFirstItem; p != nullptr && append(p); p = p->pNextMenu) {
  }
  const S32 window = MODEL_bIceModel() ? 6 : 4;
  g_menu.topMenuItem = 0;
  // With 3 lines and a window of 4 the bottom is 2; with 9 lines it is 3. An empty list gives -1.
  g_menu.bottomMenuItem = g_menu.numActiveMenuItems < window ? g_menu.numActiveMenuItems - 1 : window - 1;
}

}  // namespace

// The tab the main menu shows when its active one went away: the Setup tab
// when it is there, else the first tab that is (a missing tab would show an
// empty menu and hide the ones registered).
S32 T_MENU_s32FallbackTab() {
  // Relies on the bTabActive flags, so refresh_tabs brings all of them up to date before it asks
  // for the fallback.
  if (g_menu.mainMenuTabs[SETUP_TAB_PRIORITY].bTabActive) return SETUP_TAB_PRIORITY;
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    if (g_menu.mainMenuTabs[i].bTabActive) return i;
  }
  // With no tab active the result is still a valid index into mainMenuTabs.
  return SETUP_TAB_PRIORITY;
}

namespace {

// Main menu: tab states, the fallback tab when the active one went away, and
// the highest active slot.
void refresh_tabs(U32 level) {
  S32 highest = 0;
  for (S32 i = 0; i < NUM_TAB_PRIORITIES; ++i) {
    MENU_TAB& t = g_menu.mainMenuTabs[i];
    // A slot without a title counts as absent. The level test is a plain comparison and does not
    // go through T_MENU_bLevelVisible.
    t.bTabActive = t.pTabTitle != nullptr && level >= static_cast<U32>(t.activeLevel) ? TRUE : FALSE;
    if (t.bTabActive) highest = i;
  }
  // Must follow the loop: both this test and the fallback read flags the loop has just written.
  if (g_menu.activeTab < 0 || g_menu.activeTab >= NUM_TAB_PRIORITIES ||
      !g_menu.mainMenuTabs[g_menu.activeTab].bTabActive) {
    g_menu.activeTab = T_MENU_s32FallbackTab();
  }
  g_menu.lastTabIndex = highest;
}

// Returns a reference so that the rebuild can assign through it. The value is the row of the
// highlighted line counted from the top of the window, kept separately for each kind of menu;
// kinds without a case share the sub-menu field.
S32& saved_distance() {
  switch (g_menu.activeMenu) {
    case MAIN_MENU:
      return g_menu.currentTopOffset;
    case INFO_MENU:
      return g_menu.currentInfoMenuTopOffset;
    case FLOATING_MENU:
      return g_menu.currentFloatingMenuTopOffset;
    case SINGLE_CENTERED_MENU:
      return g_menu.currentSingleCenteredMenuTopOffset;
    case MAIN_TAB_MENU:
      return g_menu.currentTabMenuTopOffset;
    default:
      return g_menu.currentSubMenuTopOffset;
  }
}

// The same idea for the first visible line. The main and express menus have no case here and would
// land on the sub-menu field, so the caller has to exclude them.
S32& kind_top() {
  switch (g_menu.activeMenu) {
    case INFO_MENU:
      return g_menu.topInfoMenuItem;
    case FLOATING_MENU:
      return g_menu.topFloatingMenuItem;
    case SINGLE_CENTERED_MENU:
      return g_menu.topSingleCenteredMenuItem;
    case MAIN_TAB_MENU:
      return g_menu.topTabMenuItem;
    default:
      return g_menu.topSubMenuItem;
  }
}

// Derives bottomMenuItem from topMenuItem and may move the top as well. With 10 lines, a window of
// 4 and top 8, the bottom would be 11; it is cut to 9 and the top goes back to 6, so the window
// stays full. A list shorter than the window is not adjusted, so its last line comes out right
// only when the top is 0.
void compute_bottom(S32 window) {
  const S32 n = g_menu.numActiveMenuItems;
  if (n == 0) {
    g_menu.bottomMenuItem = g_menu.topMenuItem;
  } else if (n < window) {
    g_menu.bottomMenuItem = g_menu.topMenuItem + n - 1;
  } else {
    g_menu.bottomMenuItem = g_menu.topMenuItem + window - 1;
    if (g_menu.bottomMenuItem >= n) {
      g_menu.bottomMenuItem = n - 1;
      g_menu.topMenuItem = n - window;
    }
  }
}

}  // namespace

// For the basic user this is a test against three accepted values, not an order. For other users a
// line is visible when its level is not above theirs.
BOOLEAN T_MENU_bLevelVisible(MENU_USER_LEVEL lineLevel, U32 u32UserLevel) {
  if (u32UserLevel == M_BASIC) {
    return lineLevel == 0 || lineLevel == M_BASIC || lineLevel == M_EXCLUSIVE_BASIC ? TRUE : FALSE;
  }
  return static_cast<U32>(lineLevel) <= u32UserLevel ? TRUE : FALSE;
}

// Writes the current activeMenu to the database entry CMNU. Call it after each change of
// activeMenu, or readers of that entry keep the former menu. It takes no lock itself; the callers
// here hold RES_MENU.
void T_MENU_vPublishActiveMenu() {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CMNU"), g_menu.activeMenu, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

namespace {

// The English text of a title (the log is read in English whatever the
// unit's language).
const char* english(MENU_TITLE t) { return t != nullptr && (*t)[0] != nullptr ? (*t)[0] : ""; }

// The lines the main menu lists on its tab, or one of its sub-menus, logged
// when they change (the menu opens, the tab changes, a sub-menu opens, a
// task adds or removes a line): what the user can reach, for whoever reads
// the log. RES_MENU held.
void log_main_menu_lines() {
  static std::string s_logged;  // guarded by RES_MENU
  const char* kind = nullptr;
  MENU_TITLE name = nullptr;
  if (g_menu.activeMenu == MAIN_MENU && g_menu.activeTab >= 0 && g_menu.activeTab < NUM_TAB_PRIORITIES) {
    kind = "tab";
    name = g_menu.mainMenuTabs[g_menu.activeTab].pTabTitle;
  } else if (g_menu.activeMenu >= MAIN_SUB_MENU && g_menu.activeMenu <= MAIN_SUB_MENU_3 && g_menu.menuLevel >= 1 &&
             g_menu.menuLevel <= MAX_MENU_LEVEL) {
    const S32 slot = g_menu.activeSubMenu[g_menu.menuLevel - 1];
    if (slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS)) {
      kind = "sub-menu";
      name = g_menu.subMenus[slot].pSubMenuName;
    }
  }
  if (kind == nullptr) {
    // Forgetting the last text makes the same tab or sub-menu be logged again when it is next
    // opened.
    s_logged.clear();
    return;
  }
  // The kind and name are part of the compared text, so two tabs with identical lines still count
  // as a change. The newlines keep neighbouring titles from running together.
  std::string shown = std::string(kind) + '\n' + english(name) + '\n';
  for (S32 i = 0; i < g_menu.numActiveMenuItems; ++i) {
    shown += english(g_menu.activeMenuList[i]->pMenuTitle);
    shown += '\n';
  }
  if (shown == s_logged) return;
  s_logged = shown;
  // One log line a menu line: a log line has a bounded length.
  log_me("main menu: %s \"%.60s\" lists %d lines", kind, english(name), static_cast<int>(g_menu.numActiveMenuItems));
  for (S32 i = 0; i < g_menu.numActiveMenuItems; ++i) {
    log_me("main menu: %s \"%.60s\" line %d \"%.100s\"", kind, english(name), static_cast<int>(i + 1),
           english(g_menu.activeMenuList[i]->pMenuTitle));
  }
}

}  // namespace

// Rebuilds the active list and then restores the highlight and the window. The order matters: the
// old position is saved first, the list is refilled, the highlight is placed in the new list, and
// the window is computed from the highlight.
void T_MENU_vUpdateActiveMenuList() {
  MutexGuard lock(RES_MENU);
  // What the rebuild starts from.
  const S32 oldIndex = g_menu.activeMenuItemIndex;
  const S32 oldTop = g_menu.topMenuItem;
  const S32 oldBottom = g_menu.bottomMenuItem;
  // Has to be read before the count is reset below, since the bounds test uses the old count. It
  // is null when the old index pointed at no line.
  MENU_ITEM* const oldLine =
      oldIndex >= 0 && oldIndex < g_menu.numActiveMenuItems ? g_menu.activeMenuList[oldIndex] : nullptr;
  // The row of the highlighted line inside the old window: index 9 with top 6 gives 3. Keeping
  // this number keeps the highlight at the same height on the screen.
  S32 distance = oldIndex - oldTop;

  g_menu.numActiveMenuItems = 0;
  g_menu.bLoopSelections = FALSE;
  const U32 level = current_user_level();
  S32 window = MENU_WINDOW_LINES;
  // The tab menu whose name is the Dromel title, compared by address, shows 4 lines instead of
  // MENU_WINDOW_LINES.
  if (g_menu.activeMenu == MAIN_TAB_MENU && g_menu.activeTabMenu >= 0 &&
      g_menu.activeTabMenu < static_cast<S32>(NUM_TAB_MENUS) &&
      g_menu.tabMenus[g_menu.activeTabMenu].pTabMenuName == &Dromel) {
    window = 4;
  }

  // The quick set-up menu leaves here with its own window. Its highlight index is not changed, and
  // the filters, the logging and the cursor key step below do not run for it.
  if (g_menu.activeMenu == QUICK_SETUP_MENU) {
    rebuild_quick_menu();
    return;
  }
  // Must come before source_head, which reads activeTab; this call may replace it.
  if (g_menu.activeMenu == MAIN_MENU) refresh_tabs(level);
  // This menu goes back to its first line at every rebuild, and it is the one kind that can turn
  // bLoopSelections on again after the reset above.
  if (g_menu.activeMenu == SINGLE_CENTERED_MENU) {
    g_menu.activeMenuItemIndex = 0;
    g_menu.topMenuItem = 0;
    distance = 0;
    g_menu.bLoopSelections = g_menu.singleCenteredMenus[0].bLoopSelection;
  }

  MENU_ITEM* const head = source_head();
  // Express and info menus: the highlighted line must still be in the container.
  const bool oldLineKept = in_list(head, oldLine);

  // The bActive flag of a line counts in these three kinds only; elsewhere an inactive line is
  // still listed.
  const bool onlyFlagged =
      g_menu.activeMenu == INFO_MENU || g_menu.activeMenu == FLOATING_MENU || g_menu.activeMenu == SINGLE_CENTERED_MENU;
  const bool viewsSelector = g_menu.activeMenu == EXPRESS_MENU && g_menu.activeHotMenu < NUM_HOT_MENUS &&
                             g_menu.hotMenus[g_menu.activeHotMenu].view == VIRTUAL_DISPLAY_VIEW_LAYER;
  bool titleMet = false;
  S32 titleIndex = oldIndex;
  for (MENU_ITEM* p = head; p != nullptr; p = p->pNextMenu) {
    // The main menu follows its highlighted line by title, since other lines may come or go in
    // front of it. If the title was at index 2 and a visible line is inserted before it,
    // titleIndex becomes 3.
    if (g_menu.activeMenu == MAIN_MENU && !titleMet && g_menu.pActiveItemTitle != nullptr &&
        p->pMenuTitle == g_menu.pActiveItemTitle) {
      titleMet = true;
      const bool listed = T_MENU_bLevelVisible(p->activeLevel, level);
      // The count at this moment is the index the line is about to receive. When the line is
      // hidden, the one listed just before it is taken instead, which gives -1 if there is none;
      // the main menu case corrects that.
      titleIndex = listed ? g_menu.numActiveMenuItems : g_menu.numActiveMenuItems - 1;
    }
    if (!T_MENU_bLevelVisible(p->activeLevel, level)) continue;
    if (onlyFlagged && !p->bActive) continue;
    if (viewsSelector && !views_selector_line(p)) continue;
    if (!append(p)) break;
  }
  const S32 n = g_menu.numActiveMenuItems;
  log_main_menu_lines();

  // The highlighted line.
  bool clearHighlight = false;
  switch (g_menu.activeMenu) {
    case EXPRESS_MENU:
    case INFO_MENU: {
      if (!oldLineKept && g_menu.activeMenu == INFO_MENU) g_menu.topMenuItem = 0;
      const S32 pos = oldLineKept ? position_in_active_list(oldLine) : -1;
      g_menu.activeMenuItemIndex = pos < 0 ? 0 : pos;
      break;
    }
    case MAIN_MENU: {
      S32 index = oldIndex;
      // The line moved, so its row is chosen against the old window. For an old window of 4 to 11,
      // a new index of 13 gives distance 7 and puts it on the last row; index 2 gives distance 0,
      // the first row; index 6 gives 2, so the top stays at 4.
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
      // If the list has become too short for the index, the old line is tried. It counts only
      // while it is still in the container, which in_list checks by address before anything else
      // is done with it.
      const MENU_ITEM* line = index < n ? g_menu.activeMenuList[index] : oldLine;
      if (line != nullptr && in_list(head, line)) {
        const S32 pos = position_in_active_list(line);
        g_menu.activeMenuItemIndex = pos < 0 ? 0 : pos;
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
      // Here the position is kept rather than the line: index 2 stays 2 even if another line now
      // sits there. The old line is used only when the list no longer reaches that index.
      const MENU_ITEM* line = oldIndex >= 0 && oldIndex < n ? g_menu.activeMenuList[oldIndex] : oldLine;
      if (line != nullptr && in_list(head, line)) {
        const S32 pos = position_in_active_list(line);
        g_menu.activeMenuItemIndex = pos < 0 ? 0 : pos;
      } else {
        g_menu.activeMenuItemIndex = 0;
        g_menu.topMenuItem = 0;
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
    // Nothing is left to highlight, so the same fields are reset as in T_MENU_vDeactivateMenuItem.
    g_menu.bMenuItemActive = FALSE;
    g_menu.pActiveItemTitle = nullptr;
    g_menu.activeMenuItemIndex = 0;
    g_menu.topMenuItem = 0;
  } else if (g_menu.activeMenu == EXPRESS_MENU) {
    // The express menu keeps its top line, and its drawing moves the window to the cursor later.
    // Only a list shorter than the window is forced back to the top.
    if (n < MENU_WINDOW_LINES) g_menu.topMenuItem = 0;
  } else {
    // Puts the highlight back on its old row: with 20 lines, a window of 8, index 9 and distance
    // 3, the top is 6. An index not above the distance, or a list that fits the window, starts at
    // 0.
    g_menu.topMenuItem =
        g_menu.activeMenuItemIndex > distance && n > window ? g_menu.activeMenuItemIndex - distance : 0;
  }
  compute_bottom(window);
  // Saved after compute_bottom, because that call may have moved the top and so changed the row.
  if (!clearHighlight && g_menu.activeMenu != EXPRESS_MENU)
    saved_distance() = g_menu.activeMenuItemIndex - g_menu.topMenuItem;
  // The two excluded menus have no top field of their own and would overwrite the one of the
  // sub-menus.
  if (g_menu.activeMenu != EXPRESS_MENU && g_menu.activeMenu != MAIN_MENU) kind_top() = g_menu.topMenuItem;
  // Remembers the title by which the next rebuild finds this line again. The index test protects
  // against an empty list, where the index is 0 and there is no entry.
  if (g_menu.activeMenu == MAIN_MENU && g_menu.bMenuItemActive && g_menu.activeMenuItemIndex < n) {
    g_menu.pActiveItemTitle = g_menu.activeMenuList[g_menu.activeMenuItemIndex]->pMenuTitle;
  }

  // Comes last because it looks at the control of the line that is highlighted now.
  T_MENU_vRegisterCursorKeyleftRightAction();
}

// Compares what the highlighted line needs with bReregisterCursorKey, which records what was last
// asked for. The peer is therefore called only when the need changes, not at each rebuild.
void T_MENU_vRegisterCursorKeyleftRightAction() {
  const bool leftRight = g_menu.bMenuItemActive && g_menu.activeMenuItemIndex >= 0 &&
                         g_menu.activeMenuItemIndex < g_menu.numActiveMenuItems &&
                         g_menu.activeMenuList[g_menu.activeMenuItemIndex]->control == M_LEFT_RIGHT_ACTION;
  if (leftRight && !g_menu.bReregisterCursorKey) {
    T_MENU_peers().vRegisterCursorKey(FALSE);
    g_menu.bReregisterCursorKey = TRUE;
  } else if (!leftRight && g_menu.bReregisterCursorKey) {
    T_MENU_peers().vRegisterCursorKey(TRUE);
    g_menu.bReregisterCursorKey = FALSE;
  }
}

// Leaves the list and bottomMenuItem as they are, so the bottom can be out of step with the new
// top until it is computed again.
void T_MENU_vDeactivateMenuItem() {
  MutexGuard lock(RES_MENU);
  g_menu.bMenuItemActive = FALSE;
  g_menu.pActiveItemTitle = nullptr;
  g_menu.activeMenuItemIndex = 0;
  g_menu.topMenuItem = 0;
}

// Uses the line count of the last rebuild and the full MENU_WINDOW_LINES, and can pull topMenuItem
// back to keep the window full.
void T_MENU_vUpdateBottomMenuIndex() {
  MutexGuard lock(RES_MENU);
  compute_bottom(MENU_WINDOW_LINES);
}

void T_MENU_vUpdateActivateMenu(ACTIVE_MENU activeMenu) {
  MutexGuard lock(RES_MENU);
  // The old menu is cleaned up while activeMenu still names it, because the clean-up depends on
  // the kind. With TRUE it does not publish NO_MENU, so readers see one change, from the old menu
  // to the new. Passing NO_MENU here skips the clean-up and only sets and publishes the state.
  if (activeMenu != NO_MENU) T_MENU_vDoRemoveMenus(TRUE);
  g_menu.activeMenu = activeMenu;
  T_MENU_vPublishActiveMenu();
}

// The general request to close. It does not close the quick set-up menu, and for a floating menu
// the navigation hook runs first, while the menu still counts as open.
void T_MENU_vRemoveMenus() {
  MutexGuard lock(RES_MENU);
  if (g_menu.activeMenu == FLOATING_MENU) UI_hooks().T_NAV_vClearGoToMenu();
  if (g_menu.activeMenu == QUICK_SETUP_MENU) return;
  T_MENU_vDoRemoveMenus(FALSE);
}

namespace {
// Folds an opened-out sub-menu or action-list line.
void fold(MENU_ITEM* item, bool withHotSubMenu) {
  // The flag and the value are reset together so that they agree. Only the controls named here are
  // touched, and the hot sub-menu only when the caller asks for it.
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

// Null when the list is empty or the index lies outside it, so each caller tests the result.
MENU_ITEM* highlighted() {
  return g_menu.activeMenuItemIndex >= 0 && g_menu.activeMenuItemIndex < g_menu.numActiveMenuItems
             ? g_menu.activeMenuList[g_menu.activeMenuItemIndex]
             : nullptr;
}
}  // namespace

// Closes whatever is open. With bWillPopNewMenu TRUE, activeMenu is left unchanged and nothing is
// published, so the caller must set and publish the next menu, as T_MENU_vUpdateActivateMenu does.
void T_MENU_vDoRemoveMenus(BOOLEAN bWillPopNewMenu) {
  MutexGuard lock(RES_MENU);
  T_MENU_peers().vUnRegisterLayer(CONFIRM_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(SUB_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(MAIN_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(EXPRESS_MENU_LAYER);

  if (g_menu.bViewkeysRegistered) {
    // A mask of 0 is taken to mean that all menu keys are held. EXIT is taken out because it is
    // handled separately below.
    const U32 held = g_menu.u32MenuKeysHeld != 0 ? g_menu.u32MenuKeysHeld : MENU_KEYS_ALL;
    T_MENU_peers().vUnregisterKeys(held & ~MENU_KEY_EXIT);
    // With a grace period already running or asked for, no second one is requested and EXIT is
    // given back at once.
    if (g_menu.bExitGraceRunning || g_menu.bExitGraceWanted) {
      T_MENU_peers().vUnregisterKeys(MENU_KEY_EXIT);
    } else {
      // EXIT stays with the menu task for the grace period; the timer is the
      // menu task's own and is armed in its thread (T_MENU_vServeExitGrace),
      // which this wakes when another task closed the menus.
      g_menu.bExitGraceWanted = TRUE;
      L_SEMA_Signal(SEMA_MBOX_MENU);
    }
    // Clearing the flag makes a second close skip the key release.
    g_menu.bViewkeysRegistered = FALSE;
    g_menu.u32MenuKeysHeld = 0;
  }

  // Needs activeMenu and the highlight index as they were while the menu was open, so it comes
  // before the state is reset.
  if (g_menu.activeMenu == EXPRESS_MENU && g_menu.activeHotMenu < NUM_HOT_MENUS) {
    g_menu.hotMenus[g_menu.activeHotMenu].lastUsedMenuItem = g_menu.activeMenuItemIndex;
  }
  if (MENU_ITEM* item = highlighted()) fold(item, true);

  g_menu.repeatActive = FALSE;
  if (!bWillPopNewMenu) {
    g_menu.activeMenu = NO_MENU;
    T_MENU_vPublishActiveMenu();
  }
  g_menu.bConfirmActive = FALSE;
  g_menu.menuLevel = 0;
}

// Differs from T_MENU_vDoRemoveMenus in three ways: EXIT is released together with the other keys,
// without a grace period; an opened hot sub-menu line is not folded; and the state always ends as
// NO_MENU and is published.
void T_MENU_vDoRemoveSingleCenteredMenu() {
  MutexGuard lock(RES_MENU);
  T_MENU_peers().vUnRegisterLayer(CONFIRM_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(SUB_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(MAIN_MENU_LAYER);
  T_MENU_peers().vUnRegisterLayer(EXPRESS_MENU_LAYER);
  if (g_menu.bViewkeysRegistered) {
    T_MENU_peers().vUnregisterKeys(g_menu.u32MenuKeysHeld != 0 ? g_menu.u32MenuKeysHeld : MENU_KEYS_ALL);
    g_menu.bViewkeysRegistered = FALSE;
    g_menu.u32MenuKeysHeld = 0;
  }
  if (MENU_ITEM* item = highlighted()) fold(item, false);
  g_menu.repeatActive = FALSE;
  g_menu.activeMenu = NO_MENU;
  T_MENU_vPublishActiveMenu();
  g_menu.bConfirmActive = FALSE;
  g_menu.menuLevel = 0;
}

// Acts only while the express menu is collapsed to one line and that line carries this very title
// object; with the whole list shown it does nothing.
void T_MENU_vRemoveHotMenuListIfActive(MENU_TITLE pMenuTitle) {
  MutexGuard lock(RES_MENU);
  if (g_menu.activeMenu != EXPRESS_MENU || g_menu.bShowMenuList) return;
  const MENU_ITEM* item = highlighted();
  if (item != nullptr && item->pMenuTitle == pMenuTitle) T_MENU_vDoRemoveMenus(FALSE);
}

// Asked by the view task while it draws: under RES_MENU.
U32 T_MENU_u32GetHotMenuView() {
  MutexGuard lock(RES_MENU);
  return g_menu.activeHotMenu < NUM_HOT_MENUS ? static_cast<U32>(g_menu.hotMenus[g_menu.activeHotMenu].view) : 0;
}

// Menus shown with an alternative title answer with their own name: callers
// expect a 27-language title.
MENU_TITLE T_MENU_aGetActiveMenuTitle() {
  switch (g_menu.activeMenu) {
    case MAIN_MENU:
      return g_menu.activeTab >= 0 && g_menu.activeTab < NUM_TAB_PRIORITIES
                 ? g_menu.mainMenuTabs[g_menu.activeTab].pTabTitle
                 : nullptr;
    case INFO_MENU:
      return g_menu.activeInfoMenu >= 0 && g_menu.activeInfoMenu < static_cast<S32>(NUM_INFO_MENUS)
                 ? g_menu.infoMenus[g_menu.activeInfoMenu].pInfoMenuName
                 : nullptr;
    case FLOATING_MENU:
      return g_menu.activeFloatingMenu >= 0 && g_menu.activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)
                 ? g_menu.floatingMenus[g_menu.activeFloatingMenu].pFloatingMenuName
                 : nullptr;
    case SINGLE_CENTERED_MENU:
      return g_menu.singleCenteredMenus[0].pSingleCenteredMenuName;
    case EXPRESS_MENU:
      return nullptr;
    // Sub-menus are found through the 1-based menuLevel. Closing sets it to 0, so the answer is
    // then null.
    default: {
      if (g_menu.menuLevel < 1 || g_menu.menuLevel > MAX_MENU_LEVEL) return nullptr;
      const S32 slot = g_menu.activeSubMenu[g_menu.menuLevel - 1];
      return slot >= 0 && slot < static_cast<S32>(NUM_SUB_MENUS) ? g_menu.subMenus[slot].pSubMenuName : nullptr;
    }
  }
}

// The row inside the window, 0 for the top line: index 9 with top 6 gives 3.
S32 T_MENU_s32GetMenuIndex() { return g_menu.activeMenuItemIndex - g_menu.topMenuItem; }

U32 T_MENU_u32GetMinMenuWidth() { return g_menu.minMenuWidth + 1; }

// Answers in one of two ways: the selection number as the result, or the value text in pSelection
// with -1 as the result. When no matching line is highlighted the result is also -1, but
// pSelection is left untouched.
U32 T_MENU_u32GetSelection(MENU_TITLE pMenuTitle, char* pSelection) {
  MutexGuard lock(RES_MENU);
  if (g_menu.activeMenu != SINGLE_CENTERED_MENU) return static_cast<U32>(-1);
  MENU_ITEM* item = highlighted();
  if (item == nullptr || item->pMenuTitle != pMenuTitle) return static_cast<U32>(-1);
  if (item->control == M_SELECTION_BOX && item->parameters.selector.pSelectionList == nullptr) {
    return item->parameters.selector.CurSelection;
  }
  T_MENU_vUpdateDisplayStrings(item, TRUE);
  // Copies the full MENU_VALUE_STRING_SIZE bytes whatever the text length, so the caller's buffer
  // must be at least that large. The strings are refreshed just before, so the copy is current.
  if (pSelection != nullptr) std::memcpy(pSelection, item->value_string, MENU_VALUE_STRING_SIZE);
  return static_cast<U32>(-1);
}

MENU_KEY_HANDLER T_MENU_pGetFloatingMenuGoToKeyHandler() {
  return g_menu.activeFloatingMenu >= 0 && g_menu.activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)
             ? g_menu.floatingMenus[g_menu.activeFloatingMenu].GoToKeyHandler
             : nullptr;
}

// Moves only the highlight index, to the first line with this title object; the window and
// pActiveItemTitle stay as they are. Without a match nothing changes.
void T_MENU_vSetSubMenuFocus(MENU_TITLE pMenuName) {
  if (pMenuName == nullptr) return;
  MutexGuard lock(RES_MENU);
  for (S32 i = 0; i < g_menu.numActiveMenuItems; ++i) {
    if (g_menu.activeMenuList[i]->pMenuTitle == pMenuName) {
      g_menu.activeMenuItemIndex = i;
      svc_log("menu focus on line %d", static_cast<int>(i));
      return;
    }
  }
}

MENU_TITLE T_MENU_pGetCurrentSubMenu(BOOLEAN) { return g_menu.pLastSubMenuTitle; }

void T_MENU_vActiveSubMenuByMenuName(void*) {}

void T_MENU_tmpFileLogMe(const char*) {}
