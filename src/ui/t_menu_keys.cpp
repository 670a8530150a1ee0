// Keys of the open menu: MENU, EXIT, MARK, GOTO, INFO and the cursor turned
// into highlight moves, openings and closings, registrants' callbacks,
// confirmations and value changes written to the line's database item
// (owner priority 2). Runs in the menu task under RES_MENU.
//
// A cursor event carries the keyboard's repeat count c (1 on the press);
// one event applies 1 step while c < 20 and c - 19 steps from then on.
// Sliders write their item once, when the key is let go; an immediate slider
// writes at every event, one step behind, and again at the release.
#include <algorithm>
#include <cmath>

#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"

namespace {

TICKS now_ms() { return static_cast<TICKS>(svc_clock::mono_ms()); }

void good() { T_MENU_vClick(TRUE); }
void bad() { T_MENU_vClick(FALSE); }
// A held key repeats with a rising count, so the good click sounds on the press and not at each
// repeat.
void good_on_first(U32 count) {
  if (count <= 1) good();
}

bool sub_menu_state(ACTIVE_MENU m) {
  return m == EXPRESS_SUB_MENU || m == EXPRESS_SUB_MENU1 || m == MAIN_SUB_MENU || m == MAIN_SUB_MENU_1 ||
         m == MAIN_SUB_MENU_2 || m == MAIN_SUB_MENU_3 || m == INFO_SUB_MENU;
}

// Lines shown at once in the open menu.
S32 window_height() {
  // The result is the h that the window arithmetic and the two list-moving functions work with, so
  // it has to match the number of lines drawn.
  if (g_menu.activeMenu == QUICK_SETUP_MENU) return static_cast<S32>(T_MENU_u32QuickMenuItemsToDisplay());
  if (g_menu.activeMenu == MAIN_TAB_MENU && T_MENU_bDromelTabMenu()) return 4;
  return MENU_WINDOW_LINES;
}

// The first visible line of the open menu's kind.
S32& window_top() {
  // Returns a reference, so that set_window can store into the field of the menu kind now open.
  // Sub-menus of every level share one field.
  if (sub_menu_state(g_menu.activeMenu)) return g_menu.topSubMenuItem;
  if (g_menu.activeMenu == FLOATING_MENU) return g_menu.topFloatingMenuItem;
  if (g_menu.activeMenu == MAIN_TAB_MENU) return g_menu.topTabMenuItem;
  return g_menu.topMenuItem;
}

// The window from `top`, at most h lines, pulled back from the end.
void set_window(S32 top, S32 h) {
  const S32 n = g_menu.numActiveMenuItems;
  top = std::max(top, 0);
  S32 bottom = top + std::min(n, h) - 1;
  if (bottom > n - 1) {
    bottom = n - 1;
    top = std::max(0, bottom - h + 1);
  }
  window_top() = top;
  // topMenuItem follows the open menu whichever kind it is, next to the kind's own field.
  g_menu.topMenuItem = top;
  // An empty list would give a bottom of -1; it is held at the top, so both are 0.
  g_menu.bottomMenuItem = std::max(bottom, top);
}

void title_follows() {
  // Without a highlighted line the remembered title stays as it was.
  if (MENU_ITEM* item = T_MENU_pHighlighted()) g_menu.pActiveItemTitle = item->pMenuTitle;
}

// While a line is opened out, its value is the index of the choice under the cursor, and the
// vertical keys move that index instead of the highlight.
bool opened_out(const MENU_ITEM* item) {
  switch (item->control) {
    case M_SUB_MENU:
    case M_SUB_MENU_HOT:
      return item->parameters.submenu.bIsActive != FALSE;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      return item->parameters.actionList.bIsActive != FALSE;
    default:
      return false;
  }
}

U32 choices(const MENU_ITEM* item) {
  return item->control == M_SUB_MENU || item->control == M_SUB_MENU_HOT ? item->parameters.submenu.numberChoices
                                                                        : item->parameters.actionList.numberChoices;
}

// Folds an opened-out sub-menu or action-list line; FALSE when it was not
// opened out.
bool fold(MENU_ITEM* item) {
  if (item == nullptr) return false;
  switch (item->control) {
    case M_SUB_MENU:
      if (!item->parameters.submenu.bIsActive) return false;
      item->parameters.submenu.bIsActive = FALSE;
      break;
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      if (!item->parameters.actionList.bIsActive) return false;
      item->parameters.actionList.bIsActive = FALSE;
      break;
    default:
      return false;
  }
  // The value served as the choice index; zero makes the next unfolding start at the first choice.
  item->value = DB_U32(0);
  return true;
}

void rebuild() { T_MENU_vUpdateActiveMenuList(); }

// The next (or previous) active main-menu tab, wrapping between 0 and
// g_menu.lastTabIndex; -1 when no tab is active (the search is bounded).
S32 next_main_tab(bool forward) {
  // Clamping keeps the index inside mainMenuTabs whatever lastTabIndex holds.
  const S32 last = std::clamp<S32>(g_menu.lastTabIndex, 0, NUM_TAB_PRIORITIES - 1);
  S32 i = g_menu.activeTab;
  // Runs last + 1 times, so the present tab is tested last. With last = 3 and tab 3 active, going
  // forward tries 0, 1, 2 and then 3; a single active tab is therefore returned as its own
  // neighbour.
  for (S32 k = 0; k <= last; ++k) {
    i = forward ? (i >= last ? 0 : i + 1) : (i <= 0 ? last : i - 1);
    if (g_menu.mainMenuTabs[i].bTabActive) return i;
  }
  return -1;
}

// Zero means that the line has no item to write, and T_MENU_vWriteValue then does nothing. Action
// lists and sub-menus land there too, because their value is only a choice index.
FOURCHARID bound_item(const MENU_ITEM* item) {
  switch (item->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
    case M_SLIDER_VARIABLE_STEP:
      return item->parameters.slider.FourCharId;
    case M_PROGRESS_BAR:
      return item->parameters.progress.FourCharId;
    case M_NUMERIC_ENTRY:
      return item->parameters.numEntry.FourCharId;
    case M_SELECTION_BOX:
      return item->parameters.selector.FourCharId;
    case M_SELECTION_BUTTONS:
      return item->parameters.button.FourCharId;
    case M_CHECK_MARK:
      return item->parameters.checkMark.FourCharId;
    default:
      return 0;
  }
}

// 'SN01'..'SN16' and 'SO01'..'SO16': only their two lowest bits are chosen.
bool selection_item(FOURCHARID id) {
  // The first character sits in the lowest byte. 'SN07' gives S, N, 0, 7 and number 7, which is
  // accepted; 'SN17' has the right form but is out of range.
  const char c0 = static_cast<char>(id & 0xFF);
  const char c1 = static_cast<char>((id >> 8) & 0xFF);
  const char c2 = static_cast<char>((id >> 16) & 0xFF);
  const char c3 = static_cast<char>((id >> 24) & 0xFF);
  if (c0 != 'S' || (c1 != 'N' && c1 != 'O') || c2 < '0' || c2 > '9' || c3 < '0' || c3 > '9') return false;
  const int number = (c2 - '0') * 10 + (c3 - '0');
  return number >= 1 && number <= 16;
}

double as_double(DB_DATA_TYPE v, DATA_FORMAT f) {
  // A format that is neither float nor unsigned is read as signed.
  return f == DF_FLOAT ? v.fVal : f == DF_UNSIGNED32 ? static_cast<double>(v.u32Val) : static_cast<double>(v.s32Val);
}

DB_DATA_TYPE from_double(double d, DATA_FORMAT f) {
  if (f == DF_FLOAT) return DB_FLOAT(static_cast<float>(d));
  if (f == DF_UNSIGNED32) return DB_U32(d <= 0 ? 0u : static_cast<U32>(std::llround(d)));
  return DB_S32(static_cast<S32>(std::llround(d)));
}

// While a line is being edited the value in display units leads and the stored value is derived
// from it, so repeated steps do not pile up conversion errors.
void to_internal(DATA_TYPE type, DB_DATA_TYPE* value, const DB_DATA_TYPE* unitsValue, DATA_FORMAT f, UNIT_TYPE u) {
  *value = from_double(UI_hooks().dConvertToInternal(as_double(*unitsValue, f), type, u), f);
}

// Limits of a numeric line: minimum, maximum and step.
struct Range {
  DB_DATA_TYPE* min;
  DB_DATA_TYPE* max;
  DB_DATA_TYPE* step;
};
// Returns pointers into the entry itself, valid only while the entry lives. Any control other than
// the two named is treated as a slider, so call it for numeric lines only.
Range range_of(MENU_ITEM* item) {
  CONTROL_PARAMETERS& p = item->parameters;
  switch (item->control) {
    case M_PROGRESS_BAR:
      return {&p.progress.minValue, &p.progress.maxValue, &p.progress.stepValue};
    case M_NUMERIC_ENTRY:
      return {&p.numEntry.minValue, &p.numEntry.maxValue, &p.numEntry.stepValue};
    default:
      return {&p.slider.minValue, &p.slider.maxValue, &p.slider.stepValue};
  }
}

// Moves the entry's value by n steps and refreshes its text, also when it was already at the
// limit, since the value may have been clamped. It does not touch the database; the callers decide
// when to write.
bool step_value(MENU_ITEM* item, bool up, U32 n) {
  const Range r = range_of(item);
  const bool moved = up ? T_MENU_bIncrementValue(item->DataType, &item->value, &item->unitsValue, item->dataFormat,
                                                 item->units, *r.max, *r.step, n)
                        : T_MENU_bDecrementValue(item->DataType, &item->value, &item->unitsValue, item->dataFormat,
                                                 item->units, *r.min, *r.max, *r.step, n);
  T_MENU_vUpdateDisplayStrings(item, FALSE);
  return moved;
}

// What the title of the menu now shown is, for the registrants that ask.
void remember_sub_menu_title() {
  // The express menu has no title to report and the main menu reports its tab's, with the index
  // tested before it is used.
  if (g_menu.activeMenu == EXPRESS_MENU) {
    g_menu.pLastSubMenuTitle = nullptr;
  } else if (g_menu.activeMenu == MAIN_MENU) {
    g_menu.pLastSubMenuTitle = g_menu.activeTab >= 0 && g_menu.activeTab < NUM_TAB_PRIORITIES
                                   ? g_menu.mainMenuTabs[g_menu.activeTab].pTabTitle
                                   : nullptr;
  } else {
    g_menu.pLastSubMenuTitle = T_MENU_aGetActiveMenuTitle();
  }
}

// ---- EAST (east) and WEST on the highlighted line, one function per kind
// of control ----

// Sliders: one step, the value written when the menu closes.
void slide(MENU_ITEM* item, bool east, U32 count) {
  // Nothing is written here. T_MENU_vHandleKeys writes the item when the key is released or the
  // direction changes, which is why a long slide costs a single database update.
  if (!step_value(item, east, T_MENU_u32StepCount(count))) {
    bad();
  } else {
    good_on_first(count);
  }
}

// A slider whose step grows with the value.
void slide_variable_step(MENU_ITEM* item, bool east, U32 count) {
  CONTROL_PARAMETERS& p = item->parameters;
  U32 steps = T_MENU_u32StepCount(count);
  // Has to run before the move: it judges the step from the present value and may cut steps down
  // to 1 near a level boundary.
  p.slider.stepValue = T_MENU_variableStep(item, &steps, east ? TRUE : FALSE);
  const Range r = range_of(item);
  const bool moved = east ? T_MENU_bIncrementValue(item->DataType, &item->value, &item->unitsValue, item->dataFormat,
                                                   item->units, *r.max, p.slider.stepValue, steps)
                          : T_MENU_bDecrementValue(item->DataType, &item->value, &item->unitsValue, item->dataFormat,
                                                   item->units, *r.min, *r.max, p.slider.stepValue, steps);
  T_MENU_vUpdateDisplayStrings(item, FALSE);
  if (!moved) {
    bad();
  } else {
    good_on_first(count);
  }
}

// A progress bar: one step, written at once.
void step_progress_bar(MENU_ITEM* item, bool east, U32 count) {
  // At the limit nothing is written, so holding the key there does not keep updating the item.
  if (!step_value(item, east, T_MENU_u32StepCount(count))) {
    bad();
    return;
  }
  T_MENU_vWriteValue(item);
  good_on_first(count);
}

// A numeric entry: one step; going up it writes also at the limit, going
// down only when it moved.
void step_numeric_entry(MENU_ITEM* item, bool east, U32 count) {
  const bool moved = step_value(item, east, T_MENU_u32StepCount(count));
  if (!moved) {
    bad();
  } else {
    good_on_first(count);
  }
  if (east || moved) T_MENU_vWriteValue(item);
}

// A selector: the next or previous choice (round when the selections loop),
// written at once.
void select_choice(MENU_ITEM* item, bool east, U32 count) {
  M_SELECTION_BOX_PARAMETERS& s = item->parameters.selector;
  if (east) {
    // Computed in 32 bits, so a CurSelection of 255 gives 256 and not 0 before the comparison.
    U32 next = s.CurSelection + 1U;
    if (next >= s.numberSelections) {
      // With three choices and the last one selected, EAST goes to choice 0 if selections loop and
      // sounds the bad click if not. An empty selector is refused in either case. WEST stops at
      // the first choice regardless of looping.
      if (!g_menu.bLoopSelections || s.numberSelections == 0) {
        bad();
        return;
      }
      next = 0;
    }
    s.CurSelection = static_cast<U8>(next);
  } else {
    if (s.CurSelection == 0) {
      bad();
      return;
    }
    --s.CurSelection;
  }
  // What gets written is the value listed for the choice, not its index.
  if (s.pSelectionValueArray != nullptr && s.CurSelection < s.numberSelections) {
    item->value = DB_U32(s.pSelectionValueArray[s.CurSelection]);
  }
  T_MENU_vWriteValue(item);
  good_on_first(count);
  // The split view's pane selector brings the express menu's list back on
  // the next choice only.
  if (east && s.FourCharId == FOURCC("CVAS")) g_menu.bShowMenuList = TRUE;
}

// An action of the express menu has done what it was opened for: the menu
// closes, unless the action opened another menu in its place.
void close_express_menu_after(bool express) {
  if (express && g_menu.activeMenu == EXPRESS_MENU) T_MENU_vDoRemoveMenus(FALSE);
}

// An action: EAST runs it (after the confirmation when it asks for one),
// WEST takes the confirmation down.
void run_action(MENU_ITEM* item, bool east, U32 count) {
  // The function and the confirm flag are read out before anything is closed, so the later call
  // does not depend on the entry once its menu has been taken down.
  const CONTROL_PARAMETERS& p = item->parameters;
  const bool confirm = item->control == M_ACTION ? p.action.confirm != FALSE : p.actionExt.confirm != FALSE;
  const MENU_FUNCTION fn = item->control == M_ACTION ? p.action.pt2Function : p.actionExt.pt2Function;
  if (!east) {
    if (g_menu.bConfirmActive) {
      T_MENU_vCancelConfirmation();
      good_on_first(count);
    } else {
      bad();
    }
    return;
  }
  // Remembered before the function runs, because the function may itself open or close a menu.
  // close_express_menu_after then compares it with the menu open afterwards.
  const bool express = g_menu.activeMenu == EXPRESS_MENU;
  if (!confirm) {
    // The info menu is taken down first, so the action starts without it on the screen.
    if (g_menu.activeMenu == INFO_MENU) T_MENU_vRemoveMenus();
    if (fn != nullptr) fn();
    // Two presses are needed when a confirmation is asked for: the first ends in
    // T_MENU_vAskConfirmation below, the second finds bConfirmActive set and runs the function.
    close_express_menu_after(express);
  } else if (g_menu.bConfirmActive) {
    T_MENU_vCancelConfirmation();
    if (fn != nullptr) fn();
    close_express_menu_after(express);
  } else {
    T_MENU_vAskConfirmation();
    good_on_first(count);
  }
}

// A sub-menu line: EAST unfolds its choices or opens the sub-menu chosen,
// WEST folds the choices.
void open_sub_menu(MENU_ITEM* item, bool east, U32 count) {
  M_SUB_MENU_PARAMETERS& s = item->parameters.submenu;
  if (!east) {
    // A line with a single choice is not unfolded by EAST, so WEST has nothing to fold there.
    if (s.bIsActive && s.numberChoices > 1) {
      fold(item);
      good_on_first(count);
    } else {
      bad();
    }
    return;
  }
  good_on_first(count);
  if (s.numberChoices == 1) {
    // Recorded before the activation, which replaces the list that the index refers to.
    g_menu.u32LastMainMenuIndex = static_cast<U32>(g_menu.activeMenuItemIndex);
    T_MENU_bActivateSubMenu(s.subMenuID);
  } else if (s.bIsActive) {
    g_menu.u32LastMainMenuIndex = static_cast<U32>(g_menu.activeMenuItemIndex);
    // Read before fold(), which sets the value to 0; in the other order the first sub-menu would
    // open each time. With subMenuID 5 and choice 2 slot 7 is opened.
    const S32 choice = item->value.s32Val;
    fold(item);
    T_MENU_bActivateSubMenu(s.subMenuID + choice);
  } else {
    // The first EAST only unfolds and puts the cursor on choice 0; the next one opens the choice.
    s.bIsActive = TRUE;
    item->value = DB_U32(0);
  }
  // Runs after the activation, so the title taken is that of the menu just opened.
  remember_sub_menu_title();
}

// An action list: EAST unfolds it or runs the chosen action (after the
// confirmation when it asks for one), WEST takes the confirmation down or
// folds the list.
void run_action_list(MENU_ITEM* item, bool east, U32 count) {
  M_ACTION_LIST_PARAMETERS& a = item->parameters.actionList;
  if (!east) {
    // WEST undoes one stage per press: the pending confirmation first, then the unfolded list.
    // Only when neither exists does it sound the bad click.
    if (g_menu.bConfirmActive) {
      T_MENU_vCancelConfirmation();
      good();
    } else if (fold(item)) {
      good();
    } else {
      bad();
    }
    return;
  }
  if (!a.bIsActive) {
    a.bIsActive = TRUE;
    item->value = DB_U32(0);
    good_on_first(count);
    return;
  }
  const U32 choice = item->value.u32Val;
  // Guards the two tables below, both of which are indexed by the choice.
  if (choice >= a.numberChoices) {
    bad();
    return;
  }
  // pt2Function is a table here, one function per choice. A missing table or entry means that the
  // choice runs nothing.
  const MENU_FUNCTION fn = a.pt2Function != nullptr ? a.pt2Function[choice] : nullptr;
  const bool confirm = a.bConfirm != nullptr && a.bConfirm[choice];
  if (!confirm) {
    if (g_menu.activeMenu == INFO_MENU) T_MENU_vRemoveMenus();
    if (fn != nullptr) fn();
  } else if (g_menu.bConfirmActive) {
    T_MENU_vCancelConfirmation();
    // Decided before the function runs, as it may change the open menu. A confirmed choice from a
    // full action list in the express menu closes that menu and opens it afresh, so the list
    // starts anew.
    const bool reopen = g_menu.activeMenu == EXPRESS_MENU && item->control == M_ACTION_LIST;
    if (fn != nullptr) fn();
    if (reopen) {
      T_MENU_vDoRemoveMenus(FALSE);
      T_MENU_vActivateHotMenu();
    }
  } else {
    T_MENU_vAskConfirmation();
    good_on_first(count);
  }
}

// A check list line: EAST checks it (silently).
void check_list(MENU_ITEM* item, bool east) {
  const M_CHECK_LIST_PARAMETERS& c = item->parameters.checkList;
  // Without a setCheck callback the line does nothing, and there is no click either way.
  if (!east || c.setCheck == nullptr) return;
  c.setCheck(c.context);
  T_MENU_vUpdateDisplayStrings(item, TRUE);
}

// A check box: EAST checks it with the good click.
void check_box(MENU_ITEM* item, bool east) {
  if (!east) return;
  good();
  const M_CHECK_LIST_PARAMETERS& c = item->parameters.checkList;
  // The text is refreshed after the callback, so that it can show the state the callback has just
  // set.
  if (c.setCheck != nullptr) c.setCheck(c.context);
  T_MENU_vUpdateDisplayStrings(item, TRUE);
}

// A left/right action: the side's function starts.
void start_left_right_action(MENU_ITEM* item, bool east) {
  // Starts a function that goes on until the key is let go. The flag set below tells
  // T_MENU_vHandleKeys to call the same side's fnRelease; a side without fnSelected leaves it
  // alone, so no release follows a start that did not happen.
  const CONTINUOUS_ACTION& side = east ? item->parameters.leftRightAction.right : item->parameters.leftRightAction.left;
  if (side.fnSelected == nullptr) {
    bad();
    return;
  }
  side.fnSelected();
  g_menu.bLeftRightActionStarted = TRUE;
}

// A tabbed-menu line: EAST opens the tabbed menu, WEST folds the line.
void open_tabbed_menu(MENU_ITEM* item, bool east, U32 count) {
  M_TAB_MENU_PARAMETERS& t = item->parameters.tabmenu;
  if (!east) {
    if (t.numberChoices > 1 && t.bIsActive) {
      t.bIsActive = FALSE;
      item->value = DB_U32(0);
      good_on_first(count);
    } else {
      bad();
    }
    return;
  }
  g_menu.bShowMenuList = TRUE;
  g_menu.u32LastMainMenuIndex = static_cast<U32>(g_menu.activeMenuItemIndex);
  const S32 slot = t.tabMenuID;
  // Looked up before the activation so that one press gives one click: the good one here, or the
  // bad one from T_MENU_vActivateTabMenu. It also keeps a slot number out of range away from the
  // array.
  const bool hasTabs = slot >= 0 && slot < static_cast<S32>(NUM_TAB_MENUS) && g_menu.tabMenus[slot].numTabs > 0;
  T_MENU_vActivateTabMenu(slot);  // for a slot without tabs: the bad click and nothing else
  if (hasTabs) good_on_first(count);
}

// A check mark: either key turns it over, written at once.
void turn_check_mark(MENU_ITEM* item) {
  // Any value other than zero counts as checked and turns to 0.
  item->value = DB_U32(item->value.u32Val == 0 ? 1u : 0u);
  T_MENU_vWriteValue(item);
  good();
}

// EAST or WEST on the highlighted line, by its kind of control.
void east_west(MENU_ITEM* item, bool east, U32 count) {
  // The hot kinds of action and sub-menu are absent because T_MENU_vHandleKeys deals with them
  // before it gets here. Kinds without a case ignore the key silently.
  switch (item->control) {
    case M_SLIDER:
    case M_SLIDER_IMMEDIATE:
      return slide(item, east, count);
    case M_SLIDER_VARIABLE_STEP:
      return slide_variable_step(item, east, count);
    case M_PROGRESS_BAR:
      return step_progress_bar(item, east, count);
    case M_NUMERIC_ENTRY:
      return step_numeric_entry(item, east, count);
    case M_SELECTION_BOX:
    case M_SELECTION_BUTTONS:
      return select_choice(item, east, count);
    case M_ACTION:
    case M_ACTION_EXT:
      return run_action(item, east, count);
    case M_SUB_MENU:
      return open_sub_menu(item, east, count);
    case M_ACTION_LIST:
    case M_ACTION_LIST_SHRUNKEN:
      return run_action_list(item, east, count);
    case M_CHECK_LIST:
      return check_list(item, east);
    case M_CHECK_BOX:
      return check_box(item, east);
    case M_LEFT_RIGHT_ACTION:
      return start_left_right_action(item, east);
    case M_TABBED_MENU:
      return open_tabbed_menu(item, east, count);
    case M_CHECK_MARK:
      return turn_check_mark(item);
    default:
      return;
  }
}

void east_or_west(U32 count, bool east) {
  // The vertical handlers stamp g_menu.timer. A sideways event within the hold-off after an up or
  // down event is dropped without a click, so a slipping thumb does not change the line just
  // reached.
  if (now_ms() - g_menu.timer < MENU_EAST_WEST_HOLD_OFF_MS) return;
  // With the focus on the tab row the sideways keys change the tab; they act on a line only once
  // NORTH or SOUTH has moved the focus into the list.
  if (g_menu.activeMenu == MAIN_MENU && !g_menu.bMenuItemActive) {
    const S32 next = next_main_tab(east);
    if (next < 0) {
      bad();
      return;
    }
    g_menu.activeTab = next;
    // The lines of the new tab get fresh texts before rebuild() makes them the active list.
    for (MENU_ITEM* p = g_menu.mainMenuTabs[next].pFirstItem; p != nullptr; p = p->pNextMenu) {
      T_MENU_vUpdateDisplayStrings(p, TRUE);
    }
    good();
    rebuild();
    return;
  }
  if (g_menu.activeMenu == MAIN_TAB_MENU && !g_menu.bTabMenuItemActive) {
    if (g_menu.activeTabMenu < 0 || g_menu.activeTabMenu >= static_cast<S32>(NUM_TAB_MENUS)) return;
    TAB_MENU& t = g_menu.tabMenus[g_menu.activeTabMenu];
    const S32 numTabs = std::clamp<S32>(t.numTabs, 0, static_cast<S32>(TAB_MENU_MAX_TABS));
    // activeTab may equal numTabs when no tab was active at registration. With four tabs and a
    // value of 4, EAST then begins at tab 0 and WEST at tab 3, so the index stays in range.
    S32 i = t.activeTab;
    S32 found = -1;
    for (S32 k = 0; k < numTabs; ++k) {
      i = east ? (i + 1 >= numTabs ? 0 : i + 1) : (i <= 0 ? numTabs - 1 : i - 1);
      if (t.tabs[i].pTabActive != nullptr && *t.tabs[i].pTabActive) {
        found = i;
        break;
      }
    }
    // The search comes round to the present tab last, so finding that one again means that there
    // is no other active tab.
    if (found >= 0 && found != t.activeTab) {
      t.activeTab = found;
      good();
    } else {
      bad();
    }
    rebuild();
    return;
  }
  MENU_ITEM* item = T_MENU_pHighlighted();
  if (item == nullptr) {
    bad();
    return;
  }
  if (g_menu.activeMenu == EXPRESS_MENU) {
    // In the express menu adjusting a value takes the list off the screen. EAST on a line that
    // runs or opens something keeps it, and so does the one selector named in the test.
    g_menu.bShowMenuList = FALSE;
    const MENU_CONTROL c = item->control;
    if (east && (c == M_ACTION || c == M_ACTION_EXT || c == M_SUB_MENU || c == M_ACTION_LIST || c == M_TABBED_MENU ||
                 (c == M_SELECTION_BOX && item->parameters.selector.FourCharId == FOURCC("CVAS")))) {
      g_menu.bShowMenuList = TRUE;
    }
  }
  east_west(item, east, count);
}

}  // namespace

// Counts up to 20 give 1 step, 21 gives 2 and 30 gives 11, so the pace picks up without a jump at
// the change.
U32 T_MENU_u32StepCount(U32 u32Count) { return u32Count < 20 ? 1 : u32Count - 19; }

void T_MENU_vWriteValue(const MENU_ITEM* pItem) {
  if (pItem == nullptr) return;
  const FOURCHARID id = bound_item(pItem);
  if (id == 0) return;
  if (selection_item(id)) {
    // Bits 0 and 1 come from the line, bits 2 to 4 are kept from the item and higher bits are
    // cleared. With 0x17 stored and 2 chosen, 2 | (0x17 & 0x1C) = 0x16 is written.
    U32 current = 0;
    H_DATABASE_bFetchU32(id, &current, nullptr, nullptr);
    H_DATABASE_bUpdateValueU32(id, (pItem->value.u32Val & 3u) | (current & 0x1Cu), P_NORMAL);
    return;
  }
  H_DATABASE_bUpdateValue(id, pItem->value, P_NORMAL);
}

// Works on unitsValue, the number as displayed, and derives value from it at the end. FALSE means
// that it stood at the maximum already or that a float step is not positive; a move cut short by
// the maximum still counts as TRUE.
BOOLEAN T_MENU_bIncrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits, DB_DATA_TYPE maxValue,
                               DB_DATA_TYPE stepValue, U32 u32Count) {
  BOOLEAN moved = TRUE;
  if (dataFormat == DF_FLOAT) {
    const float u = unitsValue->fVal;
    const float step = stepValue.fVal;
    // A step of zero or less must not reach the division below. A value above the maximum is
    // pulled down to it here.
    if (u >= maxValue.fVal || step <= 0.0f) {
      unitsValue->fVal = u >= maxValue.fVal ? maxValue.fVal : u;
      moved = u >= maxValue.fVal ? FALSE : TRUE;
      if (step <= 0.0f) moved = FALSE;
    } else {
      // Snapped onto the step grid first (halves to the even multiple).
      const double k = std::nearbyint(static_cast<double>(u) / step);
      // From 1.3 with step 0.5 and one count: 1.3 / 0.5 = 2.6 rounds to 3, and (1 + 3) x 0.5 =
      // 2.0. From 1.25 the quotient 2.5 goes to the even 2 and the result is 1.5.
      const double next = (static_cast<double>(u32Count) + k) * step;
      unitsValue->fVal = static_cast<float>(std::min(next, static_cast<double>(maxValue.fVal)));
    }
  } else if (dataFormat == DF_UNSIGNED32) {
    const U32 u = unitsValue->u32Val;
    if (u < maxValue.u32Val) {
      // Summed in 64 bits: near the top of the 32-bit range the sum would otherwise wrap to a
      // small number and slip under the maximum.
      const U64 next = static_cast<U64>(u) + static_cast<U64>(u32Count) * stepValue.u32Val;
      unitsValue->u32Val = next > maxValue.u32Val ? maxValue.u32Val : static_cast<U32>(next);
    } else {
      unitsValue->u32Val = maxValue.u32Val;
      moved = FALSE;
    }
  } else {
    const S32 u = unitsValue->s32Val;
    if (u < maxValue.s32Val) {
      const S64 next = static_cast<S64>(u) + static_cast<S64>(u32Count) * stepValue.s32Val;
      unitsValue->s32Val = next > maxValue.s32Val ? maxValue.s32Val : static_cast<S32>(next);
    } else {
      unitsValue->s32Val = maxValue.s32Val;
      moved = FALSE;
    }
  }
  // Done also when nothing moved, since unitsValue may have been clamped and the stored value must
  // match it.
  to_internal(dataType, value, unitsValue, dataFormat, currentUnits);
  return moved;
}

// The counterpart of T_MENU_bIncrementValue, stopping at the minimum. FALSE means that the value
// was at or below the minimum already, or that a float step is not positive.
BOOLEAN T_MENU_bDecrementValue(DATA_TYPE dataType, DB_DATA_TYPE* value, DB_DATA_TYPE* unitsValue,
                               DATA_FORMAT dataFormat, UNIT_TYPE currentUnits, DB_DATA_TYPE minValue,
                               DB_DATA_TYPE maxValue, DB_DATA_TYPE stepValue, U32 u32Count) {
  BOOLEAN moved = TRUE;
  if (dataFormat == DF_FLOAT) {
    const float u = unitsValue->fVal;
    const float step = stepValue.fVal;
    if (u <= minValue.fVal || step <= 0.0f) {
      if (u <= minValue.fVal) unitsValue->fVal = minValue.fVal;
      moved = FALSE;
    } else {
      const double k = std::nearbyint(static_cast<double>(u) / step);
      // From 1.3 with step 0.5 and one count the quotient rounds to 3 and (3 - 1) x 0.5 = 1.0, so
      // the first step also brings an off-grid value onto the grid.
      const double next = (k - static_cast<double>(u32Count)) * step;
      unitsValue->fVal = static_cast<float>(std::max(next, static_cast<double>(minValue.fVal)));
    }
  } else if (dataFormat == DF_UNSIGNED32) {
    const U32 u = unitsValue->u32Val;
    if (u > minValue.u32Val) {
      // From 25 with step 10, two counts and a minimum of 10, down is 20 and 5 would remain, so
      // the minimum 10 is taken. The test down >= u comes first because u - down is unsigned.
      const U64 down = static_cast<U64>(u32Count) * stepValue.u32Val;
      // Below the minimum, or wrapped past zero: the minimum.
      unitsValue->u32Val = down >= u || u - down < minValue.u32Val || u - down > maxValue.u32Val
                               ? minValue.u32Val
                               : static_cast<U32>(u - down);
    } else {
      unitsValue->u32Val = minValue.u32Val;
      moved = FALSE;
    }
  } else {
    const S32 u = unitsValue->s32Val;
    if (u > minValue.s32Val) {
      // In 64 bits, so a large step from a very negative value cannot overflow before it is
      // compared with the minimum.
      const S64 next = static_cast<S64>(u) - static_cast<S64>(u32Count) * stepValue.s32Val;
      unitsValue->s32Val = next < minValue.s32Val ? minValue.s32Val : static_cast<S32>(next);
    } else {
      unitsValue->s32Val = minValue.s32Val;
      moved = FALSE;
    }
  }
  to_internal(dataType, value, unitsValue, dataFormat, currentUnits);
  return moved;
}

STEP_LEVEL T_MENU_eFindCurStepLevel(float v, const MENU_STEP_LEVELS& levels) {
  // The thresholds must ascend. A value equal to one belongs to the level above it: with 10, 50
  // and 100, 9.9 is in the first level and 10 in the second.
  if (v < levels.fStep1) return VAR_STEP_1;
  if (v < levels.fStep2) return VAR_STEP_2;
  if (v < levels.fStep3) return VAR_STEP_3;
  return VAR_STEP_4;
}

// Returns the multiplier of the level the value is in, and sets *increment to 1 when the full
// repeat would reach or cross into a neighbouring level. Acceleration thus slows at each boundary
// instead of carrying a coarse step into a finer level.
U32 T_MENU_eGetStepLevel(MENU_ITEM* pItem, U32* increment, BOOLEAN bUp) {
  const M_SLIDER_PARAMETERS& s = pItem->parameters.slider;
  const DATA_FORMAT f = pItem->dataFormat;
  const MENU_STEP_LEVELS levels{U_NONE, static_cast<float>(as_double(s.accelStep1, f)),
                                static_cast<float>(as_double(s.accelStep2, f)),
                                static_cast<float>(as_double(s.accelStep3, f))};
  const double v = as_double(pItem->unitsValue, f);
  const STEP_LEVEL level = T_MENU_eFindCurStepLevel(static_cast<float>(v), levels);
  const U32 mult[4] = {s.multipliers.mult1, s.multipliers.mult2, s.multipliers.mult3, s.multipliers.mult4};
  const float thresholds[3] = {levels.fStep1, levels.fStep2, levels.fStep3};
  // The level is used as an array index here and below, so the enumerators must run from 0 in
  // ascending order.
  const U32 step = mult[level];
  const double n = *increment;
  if (bUp) {
    // With thresholds 10 and 50, multipliers 1 and 5 and a repeat of 3: going up from 8, 8 > 10 -
    // 3 cuts the repeat to 1, and from 40, 40 >= 50 - 15 does the same. The top level has no
    // boundary above it and keeps its repeat.
    if (level == VAR_STEP_1 && v > thresholds[0] - static_cast<double>(mult[0]) * n) *increment = 1;
    if ((level == VAR_STEP_2 || level == VAR_STEP_3) && v >= thresholds[level] - static_cast<double>(step) * n) {
      *increment = 1;
    }
  } else if (level != VAR_STEP_1 && v < thresholds[level - 1] + static_cast<double>(step) * n) {
    *increment = 1;
  }
  return step;
}

// The step size for one event, in display units: the level's multiplier times the increment of the
// matching limits row. *increment may come back as 1, so the caller must use it after this call
// and not before.
DB_DATA_TYPE T_MENU_variableStep(MENU_ITEM* pItem, U32* increment, BOOLEAN bUp) {
  const M_SLIDER_PARAMETERS& s = pItem->parameters.slider;
  const U32 size = T_MENU_eGetStepLevel(pItem, increment, bUp);
  // The increment of the limits row of the line's units (the U_NONE row
  // ends the scan): a row stepping by 0.25 steps by 0.25 x the multiplier.
  double rowIncrement = 1.0;
  if (s.pLimits != nullptr) {
    // The table must end with a U_NONE row, or the scan runs past it. If the units are not listed,
    // that last row's increment is used. A multiplier of 5 with an increment of 0.25 gives 1.25,
    // which an integer format rounds.
    const MENU_LIMITS* row = s.pLimits;
    while (row->Units != pItem->units && row->Units != U_NONE) ++row;
    rowIncrement = row->fIncrement;
  }
  return from_double(static_cast<double>(size) * rowIncrement, pItem->dataFormat);
}

// Moves the highlight one line up and lets the window follow. FALSE means that it was on the first
// line and stayed there; in the main menu that step leads to the tab row and counts as a move.
BOOLEAN T_MENU_bMoveUpMenuList(U8 u8MaxMenuItems) {
  MutexGuard lock(RES_MENU);
  const S32 h = u8MaxMenuItems;
  if (g_menu.activeMenuItemIndex <= 0) {
    if (g_menu.activeMenu == MAIN_MENU) {
      g_menu.bMenuItemActive = FALSE;
      g_menu.pActiveItemTitle = nullptr;
      g_menu.activeMenuItemIndex = 0;
      set_window(0, h);
      // Comes after the highlight has changed, here and in the other moves, because a left/right
      // action line needs the cursor claimed without repeat.
      T_MENU_vRegisterCursorKeyleftRightAction();
      return TRUE;
    }
    if (g_menu.numActiveMenuItems > 0) g_menu.pActiveItemTitle = g_menu.activeMenuList[0]->pMenuTitle;
    return FALSE;
  }
  --g_menu.activeMenuItemIndex;
  const S32 top = window_top();
  // The window moves only if the highlight would leave it at the top; otherwise it stays where it
  // is.
  set_window(g_menu.activeMenuItemIndex < top ? g_menu.activeMenuItemIndex : top, h);
  title_follows();
  T_MENU_vRegisterCursorKeyleftRightAction();
  return TRUE;
}

BOOLEAN T_MENU_bMoveDownMenuList(U8 u8MaxMenuItems) {
  MutexGuard lock(RES_MENU);
  const S32 h = u8MaxMenuItems;
  // An empty list gives 0 >= -1 and is refused here as well.
  if (g_menu.activeMenuItemIndex >= g_menu.numActiveMenuItems - 1) return FALSE;
  ++g_menu.activeMenuItemIndex;
  const S32 top = window_top();
  set_window(g_menu.activeMenuItemIndex > top + h - 1 ? g_menu.activeMenuItemIndex - h + 1 : top, h);
  title_follows();
  T_MENU_vRegisterCursorKeyleftRightAction();
  return TRUE;
}

// Tries the meanings of the key in a fixed order: tab row, entry into the main menu's list, choice
// within an opened-out line, one line up, and last the wrap to the bottom. It takes no lock;
// T_MENU_vHandleCursorKey holds RES_MENU around it.
void T_MENU_vHandleCursorKeyNorth(U32) {
  // Stamped before any test, so even a refused vertical key starts the sideways hold-off of
  // east_or_west.
  g_menu.timer = now_ms();
  // A pending confirmation pins the highlight; otherwise it could be answered for a different line
  // from the one that asked.
  if (g_menu.bConfirmActive) {
    bad();
    return;
  }
  g_menu.bShowMenuList = TRUE;
  if (g_menu.activeMenu == SINGLE_CENTERED_MENU || g_menu.activeMenu == MAIN_GRP_MENU) return;
  const S32 n = g_menu.numActiveMenuItems;
  const S32 h = window_height();
  // On the first line the focus goes back to the tab row; activeMenuItemIndex remains 0.
  if ((g_menu.activeMenu == MAIN_TAB_MENU || g_menu.activeMenu == QUICK_SETUP_MENU ||
       g_menu.activeMenu == EXPRESS_MENU) &&
      g_menu.activeMenuItemIndex == 0 && g_menu.bTabMenuItemActive) {
    g_menu.bTabMenuItemActive = FALSE;
    good();
    return;
  }
  if (g_menu.activeMenu == MAIN_MENU && !g_menu.bMenuItemActive) {
    if (n == 0) {
      bad();
      return;
    }
    g_menu.bMenuItemActive = TRUE;
    // From the tab row NORTH enters the list at its end. With 10 lines and h = 6 the window starts
    // at 4; with fewer lines than h the negative start is raised to 0 in set_window.
    g_menu.activeMenuItemIndex = n - 1;
    set_window(n - h, h);
    title_follows();
    T_MENU_vRegisterCursorKeyleftRightAction();
    good();
    return;
  }
  MENU_ITEM* item = T_MENU_pHighlighted();
  // The cursor moves among the unfolded choices and does not wrap; the line has to be folded or
  // used before the highlight can leave it.
  if (item != nullptr && opened_out(item)) {
    if (item->value.u32Val > 0) {
      item->value = DB_U32(item->value.u32Val - 1);
      good();
    } else {
      bad();
    }
    return;
  }
  if (g_menu.activeMenuItemIndex > 0 || g_menu.activeMenu == MAIN_MENU) {
    if (n == 0) {
      bad();
      return;
    }
    T_MENU_vClick(T_MENU_bMoveUpMenuList(static_cast<U8>(h)));
    return;
  }
  if (n == 0) {
    bad();
    return;
  }
  g_menu.activeMenuItemIndex = n - 1;
  set_window(n < h ? 0 : n - h, h);
  // In a tabbed menu NORTH on the tab row lands here, so the focus has to be switched to the lines
  // along with the wrap.
  if (g_menu.activeMenu == MAIN_TAB_MENU) g_menu.bTabMenuItemActive = TRUE;
  title_follows();
  T_MENU_vRegisterCursorKeyleftRightAction();
  good();
}

// Mirrors T_MENU_vHandleCursorKeyNorth with the same order of cases and needs RES_MENU held in the
// same way.
void T_MENU_vHandleCursorKeySouth(U32) {
  g_menu.timer = now_ms();
  if (g_menu.bConfirmActive) {
    bad();
    return;
  }
  g_menu.bShowMenuList = TRUE;
  if (g_menu.activeMenu == SINGLE_CENTERED_MENU || g_menu.activeMenu == MAIN_GRP_MENU) return;
  const S32 n = g_menu.numActiveMenuItems;
  const S32 h = window_height();
  // Only the focus moves from the tab row to the lines; the highlighted index is left as it is.
  if (g_menu.activeMenu == MAIN_TAB_MENU && !g_menu.bTabMenuItemActive) {
    g_menu.bTabMenuItemActive = TRUE;
    good();
    return;
  }
  if (g_menu.activeMenu == MAIN_MENU && !g_menu.bMenuItemActive) {
    if (n == 0) {
      bad();
      return;
    }
    g_menu.bMenuItemActive = TRUE;
    g_menu.activeMenuItemIndex = 0;
    set_window(0, h);
    title_follows();
    T_MENU_vRegisterCursorKeyleftRightAction();
    good();
    return;
  }
  MENU_ITEM* item = T_MENU_pHighlighted();
  if (item != nullptr && opened_out(item)) {
    // With three choices the index runs from 0 to 2, and SOUTH at 2 sounds the bad click.
    if (item->value.u32Val + 1 < choices(item)) {
      item->value = DB_U32(item->value.u32Val + 1);
      good();
    } else {
      bad();
    }
    return;
  }
  if (g_menu.activeMenuItemIndex < n - 1) {
    T_MENU_vClick(T_MENU_bMoveDownMenuList(static_cast<U8>(h)));
    return;
  }
  if (n == 0) {
    bad();
    return;
  }
  if (g_menu.activeMenu == MAIN_MENU) {
    // From the last line the focus goes back to the tab row.
    g_menu.bMenuItemActive = FALSE;
    g_menu.pActiveItemTitle = nullptr;
    g_menu.activeMenuItemIndex = 0;
    set_window(0, h);
    T_MENU_vRegisterCursorKeyleftRightAction();
    good();
    return;
  }
  // Outside the main menu the highlight wraps from the last line to the first.
  g_menu.activeMenuItemIndex = 0;
  set_window(0, h);
  title_follows();
  T_MENU_vRegisterCursorKeyleftRightAction();
  good();
}

void T_MENU_vHandleCursorKeyEast(U32 u32Count) { east_or_west(u32Count, true); }
void T_MENU_vHandleCursorKeyWest(U32 u32Count) { east_or_west(u32Count, false); }

// Runs the handler for one direction under the lock. Any other direction value is ignored without
// a click.
void T_MENU_vHandleCursorKey(U32 u32Count, U32 direction) {
  MutexGuard lock(RES_MENU);
  switch (direction) {
    case CURSOR_NORTH:
      T_MENU_vHandleCursorKeyNorth(u32Count);
      break;
    case CURSOR_SOUTH:
      T_MENU_vHandleCursorKeySouth(u32Count);
      break;
    case CURSOR_EAST:
      T_MENU_vHandleCursorKeyEast(u32Count);
      break;
    case CURSOR_WEST:
      T_MENU_vHandleCursorKeyWest(u32Count);
      break;
    default:
      break;
  }
}

void T_MENU_vHandleMenuKey(const MSG_KEY_CHANGE*) {
  MutexGuard lock(RES_MENU);
  // Repeated presses walk from no menu to the express menu, then to the main menu, then to none;
  // from a sub-menu listed below everything closes at once. A pending confirmation in the express
  // menu makes the key close it instead of going on.
  switch (g_menu.activeMenu) {
    case NO_MENU:
      T_MENU_vActivateHotMenu();
      good();
      break;
    case EXPRESS_MENU:
      if (g_menu.bConfirmActive) {
        T_MENU_vDoRemoveMenus(FALSE);
      } else {
        T_MENU_vActivateMainMenu();
      }
      good();
      break;
    case MAIN_MENU:
    case EXPRESS_SUB_MENU:
    case EXPRESS_SUB_MENU1:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
      T_MENU_vDoRemoveMenus(FALSE);
      good();
      break;
    // Info, floating, tabbed and the remaining menus are not left by this key; they answer with
    // the bad click.
    default:
      bad();
      break;
  }
}

void T_MENU_vHandleExitKey(const MSG_KEY_CHANGE*) {
  MutexGuard lock(RES_MENU);
  // Read before the quick set-up branch sets activeMenu to NO_MENU, so the switch still acts on
  // the menu that was on the screen.
  const ACTIVE_MENU at = g_menu.activeMenu;
  const bool quick = g_menu.bQuickConfigMenuDisplayed != FALSE;
  if (quick) {
    UI_hooks().T_STARTUP_vRemoveQuickConfigMenu();
    g_menu.bQuickConfigMenuDisplayed = FALSE;
    g_menu.activeMenu = NO_MENU;
    T_MENU_vPublishActiveMenu();
  }
  MENU_ITEM* item = T_MENU_pHighlighted();
  switch (at) {
    case EXPRESS_MENU:
    case INFO_MENU:
    case FLOATING_MENU:
    case SINGLE_CENTERED_MENU: {
      // The first that applies: cancel, fold, close.
      if (g_menu.bConfirmActive) {
        T_MENU_vCancelConfirmation();
      } else if (fold(item)) {
      } else {
        // The floating menu's exit handler is fetched before the menus are removed, as the removal
        // may change which floating menu is active, and called afterwards, so it can open
        // something of its own.
        MENU_KEY_HANDLER onExit = nullptr;
        if (at == FLOATING_MENU) {
          UI_hooks().T_NAV_vClearGoToMenu();
          if (g_menu.activeFloatingMenu >= 0 && g_menu.activeFloatingMenu < static_cast<S32>(NUM_FLOATING_MENUS)) {
            onExit = g_menu.floatingMenus[g_menu.activeFloatingMenu].ExitKeyHandler;
          }
        }
        // The quick set-up menu has been taken down above and must not be removed a second time.
        if (!quick) T_MENU_vDoRemoveMenus(FALSE);
        if (onExit != nullptr) onExit();
      }
      break;
    }
    case MAIN_MENU:
      // Each press goes back one stage: confirmation, opened-out line, from the lines to the tab
      // row, and finally out of the menu.
      if (g_menu.bConfirmActive) {
        T_MENU_vCancelConfirmation();
      } else if (g_menu.bMenuItemActive) {
        if (!fold(item)) {
          g_menu.bMenuItemActive = FALSE;
          g_menu.pActiveItemTitle = nullptr;
          g_menu.activeMenuItemIndex = 0;
          g_menu.topMenuItem = 0;
          g_menu.bottomMenuItem = std::min<S32>(g_menu.numActiveMenuItems - 1, MENU_WINDOW_LINES - 1);
          T_MENU_vRegisterCursorKeyleftRightAction();
        }
      } else {
        T_MENU_vDoRemoveMenus(FALSE);
      }
      break;
    case EXPRESS_SUB_MENU:
    case MAIN_SUB_MENU:
    case MAIN_SUB_MENU_1:
    case MAIN_SUB_MENU_2:
    case MAIN_SUB_MENU_3:
    case INFO_SUB_MENU:
      // A cancelled confirmation or a folded line keeps the highlight where
      // it is; only leaving the level takes the recorded one.
      if (g_menu.bConfirmActive) {
        T_MENU_vCancelConfirmation();
      } else if (fold(item)) {
      } else {
        T_MENU_vDeactivateSubMenu();
        // menuLevel has already been changed by the deactivation. At level 0 there is no recorded
        // line to go back to.
        if (g_menu.menuLevel >= 1 && g_menu.menuLevel <= MAX_MENU_LEVEL) {
          // A recorded index outside the list (data-box lines come and go)
          // is taken as the first line.
          const S32 recorded = g_menu.menuItemRange[g_menu.menuLevel].s32_LastActiveMenuIndex;
          g_menu.activeMenuItemIndex = recorded >= 0 ? recorded : 0;
          // Has to follow the assignment of the index, so that the list is rebuilt around the
          // restored line.
          T_MENU_vUpdateActiveMenuList();
        }
      }
      break;
    case MAIN_TAB_MENU:
      // The first EXIT returns from the lines to the tab row with the window at the top; the next
      // one leaves the tabbed menu.
      if (g_menu.bTabMenuItemActive) {
        const S32 window = T_MENU_bDromelTabMenu() ? 4 : MENU_WINDOW_LINES;
        g_menu.bTabMenuItemActive = FALSE;
        g_menu.activeMenuItemIndex = 0;
        g_menu.topTabMenuItem = g_menu.topMenuItem = 0;
        g_menu.bottomMenuItem = std::min<S32>(g_menu.numActiveMenuItems - 1, window - 1);
      } else {
        T_MENU_vDeactivateTabMenu();
      }
      break;
    case EXPRESS_SUB_MENU1:
    case MAIN_GRP_MENU:
    default:
      break;
  }
  // EXIT gives the good click whatever it did, so the branches above must not click themselves.
  good();
}

void T_MENU_vHandleKeys(const MSG_KEY_CHANGE* pMsg) {
  if (pMsg == nullptr) return;
  // The handlers called from here take RES_MENU again in the same task, so it must be a lock that
  // its holder can take repeatedly.
  MutexGuard lock(RES_MENU);
  const U32 key = pMsg->key;
  const bool down = pMsg->state == KEY_DOWN;
  // While the menu is hidden only an EXIT press counts. It makes the menu visible again and is
  // then handled as a normal EXIT; all other keys are swallowed without a click.
  if (g_menu.bMenuHidden) {
    if (key == KEY_BIT_EXIT && down && g_menu.activeMenu != NO_MENU) {
      g_menu.bMenuHidden = FALSE;
      T_MENU_vHandleExitKey(pMsg);
    }
    return;
  }
  // Tested before the check for an open menu, because this is the key that opens one.
  if (key == KEY_BIT_MENU) {
    if (down) T_MENU_vHandleMenuKey(pMsg);
    return;
  }
  if (g_menu.activeMenu == NO_MENU) return;
  MENU_ITEM* item = T_MENU_pHighlighted();
  switch (key) {
    case KEY_BIT_EXIT:
      if (down) T_MENU_vHandleExitKey(pMsg);
      break;
    case KEY_BIT_MARK:
      if (!down) break;
      // MARK and GOTO share one handler in a floating menu; without a handler MARK is refused.
      if (g_menu.activeMenu == FLOATING_MENU && T_MENU_pGetFloatingMenuGoToKeyHandler() != nullptr) {
        T_MENU_pGetFloatingMenuGoToKeyHandler()();
      } else {
        bad();
      }
      break;
    case KEY_BIT_GOTO: {
      if (!down) break;
      bool applied = false;
      if (g_menu.activeMenu == FLOATING_MENU) {
        if (MENU_KEY_HANDLER h = T_MENU_pGetFloatingMenuGoToKeyHandler()) {
          h();
          applied = true;
        }
      }
      // The line's priority tells which destination it stands for. The range test relies on the
      // enumerators from MENU_GO_TO_WAYPOINT to MENU_GOTO_ROUTE4 being adjacent, with nothing else
      // between them.
      if (g_menu.activeMenu == INFO_MENU && item != nullptr && item->priority >= MENU_GO_TO_WAYPOINT &&
          item->priority <= MENU_GOTO_ROUTE4) {
        // Done before the menus are cleared, while the entry holding the priority is still there.
        UI_hooks().T_NAV_vGoToWaypointInMenu(item->priority);
        U_MENU_vClearMenus();
        applied = true;
      }
      if (!applied) bad();
      break;
    }
    case KEY_BIT_INFO:
      if (!down) break;
      // INFO closes the info menu; elsewhere it is a second way to turn a check mark over.
      if (g_menu.activeMenu == INFO_MENU) {
        good();
        T_MENU_vRemoveMenus();
      } else if (item != nullptr && item->control == M_CHECK_MARK) {
        item->value = DB_U32(item->value.u32Val == 0 ? 1u : 0u);
        T_MENU_vWriteValue(item);
        good();
      } else {
        bad();
      }
      break;
    case KEY_BIT_CURSOR: {
      const U32 dir = pMsg->cursor;
      if (item != nullptr && (item->control == M_ACTION_HOT || item->control == M_SUB_MENU_HOT) &&
          (dir == CURSOR_EAST || dir == CURSOR_WEST)) {
        // EAST acts on its press and on each repeat, as the other action
        // lines do; the release acts no more (a click would act twice).
        if (dir == CURSOR_WEST || !down) break;
        if (item->control == M_ACTION_HOT) {
          // A hot action runs only while the menu list is on the screen; otherwise EAST has no
          // effect on it.
          if (g_menu.bShowMenuList && item->parameters.action.pt2Function != nullptr) {
            item->parameters.action.pt2Function();
          }
        } else {
          M_SUB_MENU_PARAMETERS& s = item->parameters.submenu;
          // The line's own function runs before the sub-menu opens, so it can prepare the lines
          // that will be shown.
          if (s.pt2Function != nullptr) s.pt2Function();
          g_menu.bShowMenuList = TRUE;
          if (s.numberChoices == 1) {
            T_MENU_bActivateSubMenu(s.subMenuID);
          } else if (s.bIsActive) {
            const S32 choice = item->value.s32Val;
            // Folded by hand, since fold() does not handle the hot kind. The choice is read
            // beforehand because the value is then reset.
            s.bIsActive = FALSE;
            item->value = DB_U32(0);
            T_MENU_bActivateSubMenu(s.subMenuID + choice);
          } else {
            s.bIsActive = TRUE;
            item->value = DB_U32(0);
            good();
          }
        }
        break;
      }
      // An immediate slider skips the short path, so each event first writes the value reached so
      // far and then steps. Held EAST from 10 with step 1: the press makes 11, the next event
      // writes 11 and makes 12, and the release writes 12.
      const bool immediate = item != nullptr && item->control == M_SLIDER_IMMEDIATE;
      // Taken by the first press and by repeats in the same direction. A release, or a new
      // direction while the old one is still held, goes on below so that the old direction is
      // finished first.
      if (pMsg->state != KEY_UP && (dir == g_menu.u32LastCursorDown || !g_menu.repeatActive) && !immediate) {
        g_menu.repeatActive = TRUE;
        g_menu.u32LastCursorDown = dir;
        T_MENU_vHandleCursorKey(pMsg->count, dir);
        break;
      }
      // Finish the direction held last.
      const U32 last = g_menu.u32LastCursorDown;
      if (item != nullptr && (last == CURSOR_EAST || last == CURSOR_WEST)) {
        if (item->control == M_SLIDER || item->control == M_SLIDER_VARIABLE_STEP || immediate) {
          T_MENU_vWriteValue(item);
        } else if (item->control == M_LEFT_RIGHT_ACTION && g_menu.bLeftRightActionStarted) {
          // Cleared before the call, so that one start is followed by one release.
          g_menu.bLeftRightActionStarted = FALSE;
          const CONTINUOUS_ACTION& side =
              last == CURSOR_EAST ? item->parameters.leftRightAction.right : item->parameters.leftRightAction.left;
          if (side.fnRelease != nullptr) side.fnRelease();
        }
      }
      // u32LastCursorDown keeps its value after a release; repeatActive alone decides whether the
      // next press counts as new.
      if (pMsg->state == KEY_UP) {
        g_menu.repeatActive = FALSE;
        // An action may have a second function, which runs when EAST is let go on its line, after
        // pt2Function was handled at the press.
        if (item != nullptr && item->control == M_ACTION && item->parameters.action.pt2Function2 != nullptr &&
            last == CURSOR_EAST) {
          item->parameters.action.pt2Function2();
        }
      } else {
        // The direction changed without a release in between: the new one becomes the held one and
        // makes its first step at once.
        g_menu.repeatActive = TRUE;
        g_menu.u32LastCursorDown = dir;
        T_MENU_vHandleCursorKey(pMsg->count, dir);
      }
      break;
    }
    default:
      // Keys with no use in a menu are refused once, at the press; their release is silent.
      if (down) bad();
      break;
  }
}
