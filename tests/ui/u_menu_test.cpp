// The menu registration calls: the message each one posts (command,
// placement, descriptor, record), the alternative title, zeroed fields, the
// wait variant, and nothing at all before "TMNU" is published.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "runtime/l_sema.h"
#include "menu_env.h"
#include "support/svc_fixture.h"
#include "ui/u_menu_view.h"
#include "text/phrases.h"

// The spot values registrants rely on.
static_assert(MENU_SET_LANGUAGE == 129);
// Checked while compiling: an enumerator put in or taken out ahead of one of these shifts its
// number and stops the build.
static_assert(MENU_TRANSDUCER_SELECT == 469);
static_assert(MENU_NMEA2K_TO_DATA_VIEW == 897);
static_assert(DATETIME_MENU_LAYER == 351);
// NO_PRIORITY is negative, so it cannot be mistaken for one of the priorities counted from 0.
static_assert(NO_PRIORITY == -1 && NUM_MENU_PRIORITIES == 940);
static_assert(M_CHECK_MARK == 20 && NUM_TAB_PRIORITIES == 14 && M_EXCLUSIVE_BASIC == 5);

namespace {

using menu_test::MenuTest;

// These functions are compared by address and do nothing if run. Two of them are needed so that a
// call which swaps its handlers is noticed.
void fn_a() {}
void fn_b() {}
BOOLEAN get_check(U32) { return TRUE; }
BOOLEAN set_check(U32) { return FALSE; }
void draw_box(BITMAP*, POINT, S32, S32) {}

// Distinct addresses standing for registrants' static data.
const char kBlob[16] = {};
// Points into a plain byte array, so it may be compared but not read as an ICON. The offsets 0 and
// 1 give two different addresses.
const ICON* const kIcon = reinterpret_cast<const ICON*>(&kBlob[0]);
const ICON* const kIcon2 = reinterpret_cast<const ICON*>(&kBlob[1]);
// Passed both as a list of icons and, through kIcons + 1, as a second list with an address of its
// own.
const ICON* const kIcons[2] = {kIcon, kIcon2};
// The limits, levels, multipliers and values are likewise recognised by address: the record must
// hold the very pointer the caller passed, so a registrant's tables have to outlive the call.
const MENU_LIMITS kLimits[] = {{U_NONE, 0, 10, 1}};
const MENU_STEP_LEVELS kLevels[] = {{U_NONE, 1, 2, 3}};
const MENU_STEP_MULTIPLIER kMults[] = {{U_NONE, 1, 2, 3, 4}};
const U32 kValues[2] = {3, 4};
const MENU_FUNCTION kFns[2] = {fn_a, fn_b};
const BOOLEAN kConfirm[2] = {TRUE, FALSE};
BOOLEAN g_tabFlags[2] = {TRUE, FALSE};
constexpr FOURCHARID kId = FOURCC("STST");
// View and pane differ from the USED_BY_ALL and SPLIT_FULL_WINDOW that most other calls send, so
// an express call that dropped its arguments would be caught.
constexpr LAYER_ID kView = static_cast<LAYER_ID>(44);
constexpr SPLIT_WINDOW_TYPE kPane = SPLIT_RIGHT_WINDOW;

// The kind of container an entry goes into. expect_placement() turns it into the message fields
// that must be filled and those that must be null.
enum class Where { Express, Quick, Info, Main, Sub, TabMenu, Floating };

// One registration call and what its message must hold. Both the posting test and the test before
// publication run the same rows, so a new call added to the table is covered by both.
struct Row {
  const char* name;
  // The arguments are bound in the lambda, so building the table posts nothing; the message goes
  // out when a test invokes it.
  std::function<BOOLEAN()> call;
  Where where;
  // Tells the menu task which member of the parameter union is in use; record must check that same
  // member.
  MENU_CONTROL control;
  bool icon;     // pMenuIcon is kIcon
  bool altName;  // the title is the second title (floating calls name the menu first)
  std::function<void(const CONTROL_PARAMETERS&)> record;
};

// Builds on the menu fixture with a set of separate titles. Titles are compared by address, so one
// landing in the wrong field shows up at once.
class UMenuTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    title_ = phrases_.make("title");
    other_ = phrases_.make("other");
    where_ = phrases_.make("container");
    tab_ = phrases_.make("tab");
    choices_[0] = phrases_.make("c0");
    choices_[1] = phrases_.make("c1");
  }
  // The one message posted to the menu task.
  MSGHEADER* take_one() {
    // Returns the mail to the caller, who must free it with H_MEMORY_vDumpMail. The second receive
    // proves that nothing else was posted. These are EXPECTs because gtest's ASSERTs cannot be
    // used in a function that returns a value, so callers must be ready for null.
    MSGHEADER* msg = L_MBOX_Receive(M_MENU);
    EXPECT_NE(msg, nullptr);
    EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr);
    return msg;
  }
  // A member and not a constant table, because the titles it uses exist only after SetUp.
  std::vector<Row> rows();

  MENU_TITLE title_ = nullptr, other_ = nullptr, where_ = nullptr, tab_ = nullptr;
  MENU_TITLE choices_[2] = {};
};

// Returns a checker for the action record. The lambda captures by value, so it stays usable after
// this function has returned. The defaults fit the plain calls: no second function and no selector
// icon. Rows using it have to register fn_a with confirmation TRUE.
auto action_rec(MENU_FUNCTION fn2 = nullptr, const ICON* sel = nullptr) {
  return [=](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.action.pt2Function, fn_a);
    EXPECT_EQ(r.action.pt2Function2, fn2);
    EXPECT_TRUE(r.action.confirm);
    EXPECT_EQ(r.action.pSelectorIcon, sel);
  };
}
// Serves all slider kinds. With var the levels and multipliers must arrive; without it they must
// be null, so a plain slider cannot carry stale step tables.
auto slider_rec(bool var = false, const ICON* sel = nullptr) {
  return [=](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.slider.FourCharId, kId);
    EXPECT_EQ(r.slider.pLimits, kLimits);
    EXPECT_EQ(r.slider.pLevels, var ? kLevels : nullptr);
    EXPECT_EQ(r.slider.pMultipliers, var ? kMults : nullptr);
    EXPECT_EQ(r.slider.pSelectorIcon, sel);
    // The texts are not compared with particular titles, because the callers of this checker pass
    // different ones: the rows give o, w and tb, the single centred calls w, tb and t. It is
    // enough that they are set and that left and right differ.
    EXPECT_NE(r.slider.pCtrlTextLeft, nullptr);
    EXPECT_NE(r.slider.pCtrlTextRight, r.slider.pCtrlTextLeft);
    EXPECT_NE(r.slider.valueStrSuffix, nullptr);
  };
}
// Shared by the express, main and sub menu variants of the numeric entry, which differ in
// placement and not in this record.
auto num_rec() {
  return [](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.numEntry.FourCharId, kId);
    EXPECT_EQ(r.numEntry.pLimits, kLimits);
    EXPECT_NE(r.numEntry.pCtrlTextLeft, nullptr);
    EXPECT_NE(r.numEntry.valueStrSuffix, nullptr);
  };
}
auto prog_rec() {
  return [](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.progress.FourCharId, kId);
    EXPECT_EQ(r.progress.pLimits, kLimits);
    EXPECT_NE(r.progress.pCtrlTextRight, nullptr);
  };
}
// A selector shows either texts or icons. With icons TRUE the icon list must be kIcons and the
// text list null; with FALSE it is the other way round.
auto selector_rec(bool icons) {
  return [=](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.selector.FourCharId, kId);
    EXPECT_EQ(r.selector.numberSelections, 2u);
    EXPECT_EQ(r.selector.pSelectionValueArray, kValues);
    EXPECT_EQ(r.selector.pSelectionIcons, icons ? kIcons : nullptr);
    // Compares two truth values: the text list is null exactly when icons are in use.
    EXPECT_EQ(r.selector.pSelectionList == nullptr, icons);
  };
}
// The defaults fit most action lists. The sub menu variant takes no confirmation array and expects
// null, and the floating one expects its icon and bIsActive TRUE.
auto list_rec(const BOOLEAN* confirm = kConfirm, const ICON* sel = nullptr, BOOLEAN active = FALSE) {
  return [=](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.actionList.pt2Function, kFns);
    EXPECT_EQ(r.actionList.numberChoices, 2u);
    EXPECT_EQ(r.actionList.FourCharId, kId);
    EXPECT_EQ(r.actionList.bConfirm, confirm);
    EXPECT_EQ(r.actionList.pSelectorIcon, sel);
    EXPECT_EQ(r.actionList.bIsActive, active);
  };
}
// The function is null except for the variant with an action, which must carry fn_b.
auto sub_rec(MENU_FUNCTION fn = nullptr) {
  return [=](const CONTROL_PARAMETERS& r) {
    EXPECT_NE(r.submenu.pSubMenuChoices, nullptr);
    EXPECT_NE(r.submenu.pSubMenuNames, nullptr);
    EXPECT_EQ(r.submenu.pSubMenuIcons, kIcons);
    EXPECT_EQ(r.submenu.numberChoices, 2u);
    EXPECT_EQ(r.submenu.pt2Function, fn);
    EXPECT_FALSE(r.submenu.bIsActive);
  };
}
// The context is an arbitrary number that must come through unchanged. The two callbacks are
// compared and not called.
auto check_rec() {
  return [](const CONTROL_PARAMETERS& r) {
    EXPECT_EQ(r.checkList.context, 77u);
    EXPECT_EQ(r.checkList.getCheck, get_check);
    EXPECT_EQ(r.checkList.setCheck, set_check);
  };
}
auto mark_rec() {
  return [](const CONTROL_PARAMETERS& r) {
    // The record's pTab is null even for the tab menu variant, whose tab travels in the
    // descriptor's pTabMenuTab.
    EXPECT_EQ(r.checkMark.FourCharId, kId);
    EXPECT_EQ(r.checkMark.pTab, nullptr);
  };
}

// Builds the table that two tests walk through. Each row gives the call, its placement, the
// control kind, whether the entry carries kIcon, and a checker for the record. To add a call,
// choose arguments the matching checker expects; a control with a record of its own gets a lambda
// in its row.
std::vector<Row> UMenuTest::rows() {
  // Local copies let the lambdas hold the titles by value instead of reaching through this. The
  // title under test is t, the container w and the tab tb; o, w and tb are also passed as the
  // three control texts.
  const MENU_TITLE t = title_, o = other_, w = where_, tb = tab_;
  // This remains a pointer to the fixture's array, so rows must not be called after the fixture is
  // gone.
  const MENU_TITLE* ch = choices_;
  // Every row uses this priority and the level on the next line, so the posting test can check
  // both once, outside the table.
  const auto P = MENU_PRIORITY_7;
  const auto L = M_ADVANCED;
  using W = Where;
  return {
      {"HotAction", [=] { return U_MENU_bRegisterHotActionMenu(t, kIcon, P, fn_a, TRUE, L, kView, kPane); }, W::Express,
       M_ACTION, true, false, action_rec()},
      {"HotActionList",
       [=] { return U_MENU_bRegisterHotActionListMenu(t, kIcon, P, ch, kFns, 2, L, kView, kPane, kId, kConfirm); },
       W::Express, M_ACTION_LIST, true, false, list_rec()},
      {"HotActionListShrunken",
       [=] {
         // Takes the same arguments as the ordinary hot action list and fills the same record; the
         // control kind is what sets the two apart.
         return U_MENU_bRegisterHotActionListShrunkenMenu(t, kIcon, P, ch, kFns, 2, L, kView, kPane, kId, kConfirm);
       },
       W::Express, M_ACTION_LIST_SHRUNKEN, true, false, list_rec()},
      {"HotIconSelector",
       [=] { return U_MENU_bRegisterHotIconSelectorMenu(t, kIcon, P, kId, 2, kIcons, kValues, L, kView, kPane); },
       W::Express, M_SELECTION_BOX, true, false, selector_rec(true)},
      {"HotNumEntry",
       [=] { return U_MENU_bRegisterHotNumEntryMenu(t, kIcon, P, kId, kLimits, o, w, tb, L, kView, kPane); },
       W::Express, M_NUMERIC_ENTRY, true, false, num_rec()},
      {"HotProgBar",
       [=] { return U_MENU_bRegisterHotProgBarMenu(t, kIcon, P, kId, kLimits, o, w, tb, L, kView, kPane); }, W::Express,
       M_PROGRESS_BAR, true, false, prog_rec()},
      {"HotSelector",
       [=] { return U_MENU_bRegisterHotSelectorMenu(t, kIcon, P, kId, 2, ch, kValues, L, kView, kPane); }, W::Express,
       M_SELECTION_BOX, true, false, selector_rec(false)},
      {"HotSlider", [=] { return U_MENU_bRegisterHotSliderMenu(t, kIcon, P, kId, kLimits, o, w, tb, L, kView, kPane); },
       W::Express, M_SLIDER, true, false, slider_rec()},
      {"HotVarStepSlider",
       [=] {
         // Levels and multipliers follow the limits in the argument list; slider_rec(true) fails
         // if they are swapped or lost.
         return U_MENU_bRegisterHotVarStepSliderMenu(t, kIcon, P, kId, kLimits, kLevels, kMults, o, w, tb, L, kView,
                                                     kPane);
       },
       W::Express, M_SLIDER_VARIABLE_STEP, true, false, slider_rec(true)},
      {"HotImmediateSlider",
       [=] { return U_MENU_bRegisterHotImmediateSliderMenu(t, kIcon, P, kId, kLimits, o, w, tb, L, kView, kPane); },
       W::Express, M_SLIDER_IMMEDIATE, true, false, slider_rec()},
      {"HotSubMenuWithNoArrow",
       [=] { return U_MENU_bRegisterHotSubMenuWithNoArrow(t, kIcon, P, ch, ch, kIcons, 2, L, kView, kPane); },
       W::Express, M_SUB_MENU_HOT, true, false, sub_rec()},
      {"HotSubMenu", [=] { return U_MENU_bRegisterHotSubMenu(t, kIcon, P, ch, ch, kIcons, 2, L, kView, kPane); },
       W::Express, M_SUB_MENU, true, false, sub_rec()},
      {"QuickSlider", [=] { return U_MENU_bRegisterQuickSliderMenu(t, P, kId, kLimits, o, w, tb, L); }, W::Quick,
       M_SLIDER, false, false, slider_rec()},
      {"QuickSelector", [=] { return U_MENU_bRegisterQuickSelectorMenu(t, P, kId, 2, ch, kValues, L); }, W::Quick,
       M_SELECTION_BOX, false, false, selector_rec(false)},
      {"QuickVarStepSlider",
       [=] { return U_MENU_bRegisterQuickVarStepSliderMenu(t, P, kId, kLimits, kLevels, kMults, o, w, tb, L); },
       W::Quick, M_SLIDER_VARIABLE_STEP, false, false, slider_rec(true)},
      {"InfoActionList", [=] { return U_MENU_bRegisterInfoActionListMenu(t, w, P, ch, kFns, 2, L, kId, kConfirm); },
       W::Info, M_ACTION_LIST, false, false, list_rec()},
      {"InfoActionListWithIcon",
       [=] { return U_MENU_bRegisterInfoActionListMenuWithIcon(t, w, kIcon2, P, ch, kFns, 2, L, kId, kConfirm); },
       W::Info, M_ACTION_LIST, false, false, list_rec(kConfirm, kIcon2)},
      {"InfoAction", [=] { return U_MENU_bRegisterInfoActionMenu(t, w, P, fn_a, TRUE, L); }, W::Info, M_ACTION, false,
       false, action_rec()},
      {"InfoActionWithIcon", [=] { return U_MENU_bRegisterInfoActionMenuWithIcon(t, w, kIcon2, P, fn_a, TRUE, L); },
       W::Info, M_ACTION, false, false, action_rec(nullptr, kIcon2)},
      {"InfoSlider", [=] { return U_MENU_bRegisterInfoSliderMenu(t, w, P, kId, kLimits, o, w, tb, L); }, W::Info,
       M_SLIDER, false, false, slider_rec()},
      {"InfoSliderWithIcon",
       [=] { return U_MENU_bRegisterInfoSliderMenuWithIcon(t, w, kIcon2, P, kId, kLimits, o, w, tb, L); }, W::Info,
       M_SLIDER, false, false, slider_rec(false, kIcon2)},
      {"MainAction", [=] { return U_MENU_bRegisterMainActionMenu(t, w, P, fn_a, TRUE, L); }, W::Main, M_ACTION, false,
       false, action_rec()},
      {"MainActionList", [=] { return U_MENU_bRegisterMainActionListMenu(t, w, P, ch, kFns, 2, L, kId, kConfirm); },
       W::Main, M_ACTION_LIST, false, false, list_rec()},
      {"MainIconSelector", [=] { return U_MENU_bRegisterMainIconSelectorMenu(t, w, P, kId, 2, kIcons, kValues, L); },
       W::Main, M_SELECTION_BOX, false, false, selector_rec(true)},
      {"MainNumEntry", [=] { return U_MENU_bRegisterMainNumEntryMenu(t, w, P, kId, kLimits, o, w, tb, L); }, W::Main,
       M_NUMERIC_ENTRY, false, false, num_rec()},
      {"MainProgBar", [=] { return U_MENU_bRegisterMainProgBarMenu(t, w, P, kId, kLimits, o, w, tb, L); }, W::Main,
       M_PROGRESS_BAR, false, false, prog_rec()},
      {"MainSelector", [=] { return U_MENU_bRegisterMainSelectorMenu(t, w, P, kId, 2, ch, kValues, L); }, W::Main,
       M_SELECTION_BOX, false, false, selector_rec(false)},
      {"MainSlider", [=] { return U_MENU_bRegisterMainSliderMenu(t, w, P, kId, kLimits, o, w, tb, L); }, W::Main,
       M_SLIDER, false, false, slider_rec()},
      {"MainVarStepSlider",
       [=] { return U_MENU_bRegisterMainVarStepSliderMenu(t, w, P, kId, kLimits, kLevels, kMults, o, w, tb, L); },
       W::Main, M_SLIDER_VARIABLE_STEP, false, false, slider_rec(true)},
      {"MainSubMenuWithIcon", [=] { return U_MENU_bRegisterMainSubMenuWithIcon(t, w, kIcon, P, ch, ch, kIcons, 2, L); },
       W::Main, M_SUB_MENU, true, false, sub_rec()},
      {"MainSubMenu", [=] { return U_MENU_bRegisterMainSubMenu(t, w, P, ch, ch, kIcons, 2, L); }, W::Main, M_SUB_MENU,
       false, false, sub_rec()},
      {"MainSubMenuWithAction",
       [=] { return U_MENU_bRegisterMainSubMenuWithAction(t, w, P, ch, ch, kIcons, 2, L, fn_b); }, W::Main, M_SUB_MENU,
       false, false, sub_rec(fn_b)},
      {"MainTabMenu",
       [=] { return U_MENU_bRegisterMainTabMenu(t, w, P, ch, 2, kIcons, kIcons + 1, draw_box, g_tabFlags, L); },
       W::Main, M_TABBED_MENU, false, false,
       [](const CONTROL_PARAMETERS& r) {
         EXPECT_EQ(r.tabmenu.numberChoices, 2u);
         EXPECT_EQ(r.tabmenu.pTabActiveIcons, kIcons);
         // The lists given for active and inactive icons start at different addresses, so
         // exchanging them would fail here.
         EXPECT_EQ(r.tabmenu.pTabInactiveIcons, kIcons + 1);
         EXPECT_EQ(r.tabmenu.pDrawDatabox, draw_box);
         EXPECT_EQ(r.tabmenu.pTabActive, g_tabFlags);
         EXPECT_FALSE(r.tabmenu.bIsActive);
       }},
      {"MainMenuCheckMark", [=] { return U_MENU_bRegisterMainMenuCheckMarkMenu(t, w, P, kId, L); }, W::Main,
       M_CHECK_MARK, false, false, mark_rec()},
      {"SubMenuVarStepSlider",
       [=] { return U_MENU_bRegisterSubMenuVarStepSliderMenu(t, w, P, kId, kLimits, kLevels, kMults, o, w, tb, L); },
       W::Sub, M_SLIDER_VARIABLE_STEP, false, false, slider_rec(true)},
      {"SubMenuAction", [=] { return U_MENU_bRegisterSubMenuActionMenu(t, w, kIcon, P, fn_a, TRUE, L); }, W::Sub,
       M_ACTION, true, false, action_rec()},
      {"HotSubMenuAction", [=] { return U_MENU_bRegisterHotSubMenuActionMenu(t, w, kIcon, P, fn_a, TRUE, L); }, W::Sub,
       M_ACTION_HOT, true, false, action_rec()},
      {"SubMenuActionList", [=] { return U_MENU_bRegisterSubMenuActionListMenu(t, w, kIcon, P, ch, kFns, 2, L, kId); },
       W::Sub, M_ACTION_LIST, true, false, list_rec(nullptr)},
      {"SubMenuIconSelector",
       [=] { return U_MENU_bRegisterSubMenuIconSelectorMenu(t, w, kIcon, P, kId, 2, kIcons, kValues, L); }, W::Sub,
       M_SELECTION_BOX, true, false, selector_rec(true)},
      {"SubMenuNumEntry",
       [=] { return U_MENU_bRegisterSubMenuNumEntryMenu(t, w, kIcon, P, kId, kLimits, o, w, tb, L); }, W::Sub,
       M_NUMERIC_ENTRY, true, false, num_rec()},
      {"SubMenuProgBar", [=] { return U_MENU_bRegisterSubMenuProgBarMenu(t, w, kIcon, P, kId, kLimits, o, w, tb, L); },
       W::Sub, M_PROGRESS_BAR, true, false, prog_rec()},
      {"SubMenuSelector", [=] { return U_MENU_bRegisterSubMenuSelectorMenu(t, w, kIcon, P, kId, 2, ch, kValues, L); },
       W::Sub, M_SELECTION_BOX, true, false, selector_rec(false)},
      {"SubMenuSlider", [=] { return U_MENU_bRegisterSubMenuSliderMenu(t, w, kIcon, P, kId, kLimits, o, w, tb, L); },
       W::Sub, M_SLIDER, true, false, slider_rec()},
      {"SubMenuCheckList",
       [=] { return U_MENU_bRegisterSubMenuCheckListMenu(t, w, kIcon, P, 77, get_check, set_check, L); }, W::Sub,
       M_CHECK_LIST, true, false, check_rec()},
      {"SubMenuCheckBox",
       [=] { return U_MENU_bRegisterSubMenuCheckBoxMenu(t, w, kIcon, P, 77, get_check, set_check, L); }, W::Sub,
       M_CHECK_BOX, true, false, check_rec()},
      {"SubMenuCheckMark", [=] { return U_MENU_bRegisterSubMenuCheckMarkMenu(t, w, P, kId, L); }, W::Sub, M_CHECK_MARK,
       false, false, mark_rec()},
      {"SubMenuSubMenu", [=] { return U_MENU_bRegisterSubMenuSubMenu(t, w, kIcon, P, ch, ch, kIcons, 2, L); }, W::Sub,
       M_SUB_MENU, true, false, sub_rec()},
      {"SubMenuLeftRightAction",
       [=] { return U_MENU_bRegisterSubMenuLeftRightActionMenu(t, w, kIcon, o, fn_a, fn_b, tb, fn_b, fn_a, P, L); },
       W::Sub, M_LEFT_RIGHT_ACTION, true, false,
       [=](const CONTROL_PARAMETERS& r) {
         // The two functions are passed crosswise, fn_a then fn_b for the left side and fn_b then
         // fn_a for the right. Mixing up the sides, or selection with release, therefore breaks a
         // check.
         const M_LEFT_RIGHT_ACTION_PARAMETERS& lr = r.leftRightAction;
         EXPECT_EQ(lr.left.pText, o);
         EXPECT_EQ(lr.left.fnSelected, fn_a);
         EXPECT_EQ(lr.left.fnRelease, fn_b);
         EXPECT_EQ(lr.right.pText, tb);
         EXPECT_EQ(lr.right.fnSelected, fn_b);
         EXPECT_EQ(lr.right.fnRelease, fn_a);
         // The caller passes no such flag; the registration call itself sets it for both sides.
         EXPECT_TRUE(lr.left.bContinuousAction);
         EXPECT_TRUE(lr.right.bContinuousAction);
       }},
      {"TabMenuSubMenu", [=] { return U_MENU_bRegisterTabMenuSubMenu(t, w, tb, P, ch, ch, kIcons, 2, L); }, W::TabMenu,
       M_SUB_MENU, false, false, sub_rec()},
      {"TabMenuAction", [=] { return U_MENU_bRegisterTabMenuActionMenu(t, w, tb, kIcon, P, fn_a, TRUE, L); },
       W::TabMenu, M_ACTION, true, false, action_rec()},
      {"TabMenuActionHold",
       [=] { return U_MENU_bRegisterTabMenuActionMenuHold(t, w, tb, kIcon, P, fn_a, fn_b, TRUE, L); }, W::TabMenu,
       M_ACTION, true, false, action_rec(fn_b)},
      {"TabMenuSelector",
       [=] { return U_MENU_bRegisterTabMenuSelectorMenu(t, w, tb, kIcon, P, kId, 2, ch, kValues, L); }, W::TabMenu,
       M_SELECTION_BOX, true, false, selector_rec(false)},
      {"TabMenuIconSelector",
       [=] { return U_MENU_bRegisterTabMenuIconSelectorMenu(t, w, tb, kIcon, P, kId, 2, kIcons, kValues, L); },
       W::TabMenu, M_SELECTION_BOX, true, false, selector_rec(true)},
      {"TabMenuSlider",
       [=] { return U_MENU_bRegisterTabMenuSliderMenu(t, w, tb, kIcon, P, kId, kLimits, o, w, tb, L); }, W::TabMenu,
       M_SLIDER, true, false, slider_rec()},
      {"TabMenuCheckMark", [=] { return U_MENU_bRegisterTabMenuCheckMarkMenu(t, w, tb, P, kId, L); }, W::TabMenu,
       M_CHECK_MARK, false, false, mark_rec()},
      {"FloatingMenuCheckList",
       [=] { return U_MENU_bRegisterFloatingMenuCheckListMenu(t, w, kIcon, P, 77, get_check, set_check, L); },
       W::Floating, M_CHECK_LIST, true, false, check_rec()},
      {"FloatingCheckMark", [=] { return U_MENU_bRegisterFloatingCheckMarkMenu(t, w, kIcon, P, kId, L); }, W::Floating,
       M_CHECK_MARK, false, false, mark_rec()},
      {"FloatingSelector", [=] { return U_MENU_bRegisterFloatingSelectorMenu(w, t, kIcon, P, kId, 2, ch, kValues, L); },
       W::Floating, M_SELECTION_BOX, true, false, selector_rec(false)},
      {"FloatingIconSelector",
       [=] { return U_MENU_bRegisterFloatingIconSelectorMenu(w, t, kIcon, P, kId, 2, kIcons, kValues, L); },
       W::Floating, M_SELECTION_BOX, true, false, selector_rec(true)},
      {"FloatingAction", [=] { return U_MENU_bRegisterFloatingActionMenu(w, t, kIcon2, P, fn_a, TRUE, L); },
       W::Floating, M_ACTION, false, false, action_rec(nullptr, kIcon2)},
      {"FloatingActionList",
       [=] { return U_MENU_bRegisterFloatingActionListMenu(w, t, kIcon2, P, ch, kFns, 2, L, kId, kConfirm); },
       W::Floating, M_ACTION_LIST, false, false, list_rec(kConfirm, kIcon2, TRUE)},
      {"FloatingMenuActionExt",
       [=] { return U_MENU_bRegisterFloatingMenuActionExtItem(w, t, kIcon, kIcon2, TRUE, FALSE, P, fn_a, TRUE, L); },
       W::Floating, M_ACTION_EXT, true, false,
       [](const CONTROL_PARAMETERS& r) {
         EXPECT_EQ(r.actionExt.pt2Function, fn_a);
         EXPECT_TRUE(r.actionExt.confirm);
         // The caller gives TRUE and FALSE for these two flags, in this order, so a swap is
         // visible.
         EXPECT_TRUE(r.actionExt.bDispIconAlways);
         EXPECT_FALSE(r.actionExt.bDispIconOnly);
         EXPECT_EQ(r.actionExt.pMenuActiveIcon, kIcon2);
       }},
      {"FloatingMenuSlider",
       [=] { return U_MENU_bRegisterFloatingMenuSliderItem(w, t, kIcon, P, kId, kLimits, o, w, tb, L); }, W::Floating,
       M_SLIDER, true, false, slider_rec()},
      {"FloatingMenuSliderWithIcon",
       [=] {
         // Two icons with two destinations: kIcon belongs to the entry and arrives in pMenuIcon,
         // kIcon2 belongs to the slider and arrives in the record's pSelectorIcon.
         return U_MENU_bRegisterFloatingMenuSliderItemWithIcon(w, t, kIcon, kIcon2, P, kId, kLimits, o, w, tb, L);
       },
       W::Floating, M_SLIDER, true, false, slider_rec(false, kIcon2)},
  };
}

// Checks the fields that say where an entry goes. At most one container name is set; express and
// quick entries have none, since view and pane, or the quick pane alone, place them. All the
// fields are checked for each kind, so a name put in the wrong one fails twice.
void expect_placement(const MSG_ADD_MENU_ITEM& m, Where where, MENU_TITLE container, MENU_TITLE tab, const char* name) {
  SCOPED_TRACE(name);
  const bool express = where == Where::Express;
  EXPECT_EQ(m.view, express ? kView : USED_BY_ALL);
  // Express entries carry the pane they were given, quick ones a pane value of their own, and the
  // rest the full window.
  EXPECT_EQ(m.splitType, express ? kPane : where == Where::Quick ? SPLIT_QUICK_WINDOW : SPLIT_FULL_WINDOW);
  // Floating entries use the same field as main menu entries for their container. The two can be
  // told apart by the message's command, which the caller checks.
  EXPECT_EQ(m.pTabName, where == Where::Main || where == Where::Floating ? container : nullptr);
  EXPECT_EQ(m.pSubMenuName, where == Where::Sub ? container : nullptr);
  EXPECT_EQ(m.pInfoMenuName, where == Where::Info ? container : nullptr);
  EXPECT_EQ(m.pTabMenuName, where == Where::TabMenu ? container : nullptr);
  // A tab menu entry needs two names, the menu above and the tab within it; for the other kinds
  // this one stays null.
  EXPECT_EQ(m.descriptor.pTabMenuTab, where == Where::TabMenu ? tab : nullptr);
}

TEST_F(UMenuTest, EveryEntryCallPostsItsCommandPlacementAndControl) {
  // Until the box is published the calls return FALSE and post nothing, so this has to come first.
  menu_test::publish_menu_mailbox();
  for (const Row& row : rows()) {
    SCOPED_TRACE(row.name);
    ASSERT_TRUE(row.call());
    // The box is emptied for each row, so a message too many is blamed on the row that sent it.
    MSGHEADER* msg = take_one();
    ASSERT_NE(msg, nullptr);
    const auto* m = reinterpret_cast<const MSG_ADD_MENU_ITEM*>(msg);
    EXPECT_EQ(msg->MsgPriority, 3);
    // Floating entries have a command of their own; the other six kinds share one and differ in
    // their placement fields.
    EXPECT_EQ(m->header.Cmd,
              row.where == Where::Floating ? CMD_ID_REGISTER_FLOATING_MENU_ITEM : CMD_ID_REGISTER_MENU_ITEM);
    expect_placement(*m, row.where, where_, tab_, row.name);
    // The title must land here whether the call names it first or, as several floating calls do,
    // after the menu.
    EXPECT_EQ(m->descriptor.pMenuName, title_);
    EXPECT_EQ(m->descriptor.menuPriority, MENU_PRIORITY_7);
    EXPECT_EQ(m->descriptor.menuUserLevel, M_ADVANCED);
    EXPECT_EQ(m->descriptor.control, row.control);
    EXPECT_EQ(m->pMenuIcon, row.icon ? kIcon : nullptr);
    // Runs the row's own checker on the union. The mail has to live until this is done, as the
    // record lies inside it.
    row.record(m->descriptor.parameters);
    H_MEMORY_vDumpMail(msg);
  }
}

TEST_F(UMenuTest, EveryCallReturnsFalseAndPostsNothingBeforeTheMenuTaskIsUp) {
  // EXPECT and not ASSERT, so one run lists all the calls that wrongly report success.
  for (const Row& row : rows()) EXPECT_FALSE(row.call()) << row.name;
  EXPECT_FALSE(U_MENU_bRegisterTab(tab_, SONAR_TAB_PRIORITY, nullptr, M_BASIC));
  EXPECT_FALSE(U_MENU_bRegisterExpressMenu(kView, kPane));
  EXPECT_FALSE(U_MENU_bRegisterFloatingMenu(title_, nullptr, nullptr, TRUE, "x"));
  EXPECT_FALSE(U_MENU_bUnregisterMainMenuItem(title_, tab_));
  // This variant must also give up at once: with no menu task there is nobody to signal the
  // semaphore, and waiting would hang the test.
  EXPECT_FALSE(U_MENU_bUnregisterSubMenuItemWait(where_, title_, SEMA_TIMER_EXIT_KEY));
  // This call and the next return nothing, so the empty box below is the evidence for them.
  U_MENU_vClearMenus();
  U_MENU_vActivateSpecifiedHotMenu(352);
  EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr);
  // Published but not valid: still nothing.
  menu_test::publish_menu_mailbox();
  // Publishes the entry again with a lifetime of 1 in place of DB_NEVER_EXPIRES. The clock is then
  // moved on by 2000 ms and the database told to deal with outdated entries, which leaves "TMNU"
  // present but invalid.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TMNU"), M_MENU, P_NORMAL, D_MAILBOX, nullptr, 1);
  svc_clock::advance_ms(2000);
  H_DATABASE_vSendAllInvalidData();
  // One call is enough here, as the whole table has been tried above.
  EXPECT_FALSE(rows().front().call());
  EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr);
}

// The fields a call leaves unset are zero even in a reused block.
TEST_F(UMenuTest, UnsetFieldsAreZeroInAReusedBlock) {
  menu_test::publish_menu_mailbox();
  // Eight blocks of the message's size are filled with 0xA5 and given back, so that the next
  // allocation is likely to reuse one. A field the call forgets would then read as 0xA5 bytes and
  // not as an accidental zero.
  std::vector<void*> blocks;
  for (int i = 0; i < 8; ++i) {
    void* b = H_MEMORY_pvMalloc(sizeof(MSG_ADD_MENU_ITEM));
    std::memset(b, 0xA5, sizeof(MSG_ADD_MENU_ITEM));
    blocks.push_back(b);
  }
  // Freed after all eight have been taken; freeing inside the first loop could hand out the same
  // block eight times.
  for (void* b : blocks) H_MEMORY_vFree(b);

  ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(title_, tab_, MENU_PRIORITY_1, fn_a, FALSE, M_BASIC));
  auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(take_one());
  EXPECT_EQ(m->descriptor.pTabMenuTab, nullptr);
  EXPECT_EQ(m->pInfoMenuName, nullptr);
  // Past the action record the union is all zero.
  const auto* bytes = reinterpret_cast<const unsigned char*>(&m->descriptor.parameters);
  // The action record occupies the start of the union. The bytes after it belong to larger records
  // and must be zero too, which needs the whole union cleared and not just the member in use.
  for (size_t i = sizeof(M_ACTION_PARAMETERS); i < sizeof(CONTROL_PARAMETERS); ++i) ASSERT_EQ(bytes[i], 0) << i;
  H_MEMORY_vDumpMail(&m->header.msghdr);

  // The container comes first and the entry second, and the checks below tell them apart. A
  // removal message has several name fields as well, and those that do not apply must be null.
  ASSERT_TRUE(U_MENU_bUnregisterFloatingMenuItem(where_, title_));
  auto* r = reinterpret_cast<MSG_REMOVE_MENU*>(take_one());
  EXPECT_EQ(r->header.Cmd, CMD_ID_UNREGISTER_FLOATING_MENU_ITEM);
  EXPECT_EQ(r->pMenuName, title_);
  EXPECT_EQ(r->pTabName, where_);
  EXPECT_EQ(r->view, USED_BY_ALL);
  EXPECT_EQ(r->splitType, SPLIT_FULL_WINDOW);
  EXPECT_EQ(r->pInfoMenuName, nullptr);
  EXPECT_EQ(r->pSubMenuName, nullptr);
  EXPECT_EQ(r->pTabMenuName, nullptr);
  EXPECT_EQ(r->pTabMenuTab, nullptr);
  H_MEMORY_vDumpMail(&r->header.msghdr);
}

TEST_F(UMenuTest, AlternativeTitlesAreCutTo39CharactersAndAZero) {
  menu_test::publish_menu_mailbox();
  // Longer than the field, so the cut is exercised: 39 characters stay and the 40th place holds
  // the zero.
  const std::string fifty(50, 'x');
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(title_, fn_a, fn_b, TRUE, fifty.c_str()));
  auto* f = reinterpret_cast<MSG_ADD_FLOATING_MENU*>(take_one());
  EXPECT_EQ(f->header.Cmd, CMD_ID_REGISTER_FLOATING_MENU);
  EXPECT_EQ(f->pFloatingMenuName, title_);
  EXPECT_EQ(f->GoToKeyHandler, fn_a);
  EXPECT_EQ(f->ExitKeyHandler, fn_b);
  EXPECT_TRUE(f->bDisplayAltName);
  EXPECT_EQ(std::string(f->aStrAltName), std::string(39, 'x'));
  // The terminator is checked by itself, because the string comparison above could read past the
  // field if it were absent.
  EXPECT_EQ(f->aStrAltName[39], 0);
  H_MEMORY_vDumpMail(&f->header.msghdr);

  // A short one is padded with zeros; a null one sends no title and FALSE.
  U_MENU_ActivateInfoMenu(title_, choices_, 2, TRUE, "abc");
  auto* i = reinterpret_cast<MSG_ACTIVATE_INFO_MENU*>(take_one());
  EXPECT_EQ(i->header.Cmd, CMD_ID_ACTIVATE_INFO_MENU);
  // The message carries the address of the caller's array and not a copy of its titles, so the
  // array must stay alive until the menu task has handled the message.
  EXPECT_EQ(i->pActiveMenus, choices_);
  EXPECT_EQ(i->u8numActiveMenus, 2);
  EXPECT_TRUE(i->bDisplayAltName);
  EXPECT_STREQ(i->aStrAltName, "abc");
  // "abc" fills places 0 to 2, so the padding starts at 3 and runs to the end of the field.
  for (U32 k = 3; k < MENU_ALT_NAME_SIZE; ++k) EXPECT_EQ(i->aStrAltName[k], 0);
  H_MEMORY_vDumpMail(&i->header.msghdr);

  // The caller asks for the alternative name with TRUE but gives none; the flag in the message has
  // to follow the text and not the argument.
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(title_, nullptr, nullptr, TRUE, nullptr));
  f = reinterpret_cast<MSG_ADD_FLOATING_MENU*>(take_one());
  EXPECT_FALSE(f->bDisplayAltName);
  for (char c : f->aStrAltName) EXPECT_EQ(c, 0);
  H_MEMORY_vDumpMail(&f->header.msghdr);
}

// Covers the calls that do not add an ordinary entry: containers, single centred menus, removals,
// activation, and clearing, hiding and restoring. Each case names its command and checks the
// fields of its own message type.
TEST_F(UMenuTest, ContainerRemovalAndActivationCalls) {
  menu_test::publish_menu_mailbox();
  struct Case {
    const char* name;
    // The return value is dropped on purpose, as some of these calls return nothing; the message
    // in the box is what counts.
    std::function<void()> call;
    CMD_ID cmd;
    // Takes the bare header because the message type differs from case to case; each check casts
    // to the type that its command implies.
    std::function<void(MSGHEADER*)> check;
  };
  const MENU_TITLE t = title_, w = where_, tb = tab_;
  const MENU_TITLE* ch = choices_;
  const std::vector<Case> cases = {
      {"Tab", [=] { U_MENU_bRegisterTab(t, NAV_TAB_PRIORITY, kIcon, M_SUPER_USER); }, CMD_ID_REGISTER_MENU_TAB,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ADD_MENU_TAB*>(h);
         EXPECT_EQ(m->pTabName, t);
         EXPECT_EQ(m->priority, NAV_TAB_PRIORITY);
         EXPECT_EQ(m->pTabIcon, kIcon);
         EXPECT_EQ(m->menuUserLevel, M_SUPER_USER);
       }},
      {"SubMenu", [=] { U_MENU_bRegisterSubMenu(t, MENU_PRIORITY_9, kIcon, M_BASIC); }, CMD_ID_REGISTER_SUB_MENU,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ADD_SUB_MENU*>(h);
         EXPECT_EQ(m->pSubMenuName, t);
         EXPECT_EQ(static_cast<S32>(m->priority), MENU_PRIORITY_9);
       }},
      {"Express", [=] { U_MENU_bRegisterExpressMenu(kView, kPane); }, CMD_ID_REGISTER_HOT_MENU,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ADD_HOT_MENU*>(h);
         EXPECT_EQ(m->view, kView);
         EXPECT_EQ(m->type, kPane);
       }},
      {"Info", [=] { U_MENU_bRegisterInfoMenu(t); }, CMD_ID_REGISTER_INFO_MENU,
       [=](MSGHEADER* h) { EXPECT_EQ(reinterpret_cast<MSG_ADD_INFO_MENU*>(h)->pInfoMenuName, t); }},
      {"UnregisterFloating", [=] { U_MENU_bUnregisterFloatingMenu(t); }, CMD_ID_UNREGISTER_FLOATING_MENU,
       [=](MSGHEADER* h) { EXPECT_EQ(reinterpret_cast<MSG_REMOVE_FLOATING_MENU*>(h)->pFloatingMenuName, t); }},
      {"ActivateFloating", [=] { U_MENU_ActivateFloatingMenu(t); }, CMD_ID_ACTIVATE_FLOATING_MENU,
       [=](MSGHEADER* h) { EXPECT_EQ(reinterpret_cast<MSG_ACTIVATE_FLOATING_MENU*>(h)->pFloatingMenuName, t); }},
      {"UnregisterSingleCentered", [=] { U_MENU_bUnregisterSingleCenteredMenu(t); },
       CMD_ID_UNREGISTER_SINGLE_CENTERED_MENU,
       [=](MSGHEADER* h) {
         EXPECT_EQ(reinterpret_cast<MSG_REMOVE_SINGLE_CENTERED_MENU*>(h)->pSingleCenteredMenuName, t);
       }},
      {"SingleCenteredSelector",
       [=] { U_MENU_bRegisterSingleCenteredMenuSelectorMenu(t, kId, 2, ch, kValues, TRUE, FALSE); },
       CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(h);
         // One title serves as both the container and the entry, since a single centred menu holds
         // just that entry.
         EXPECT_EQ(m->pTabName, t);
         EXPECT_EQ(m->descriptor.pMenuName, t);
         EXPECT_EQ(m->view, USED_BY_ALL);
         EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
         EXPECT_EQ(m->pMenuIcon, nullptr);
         // The caller passes neither priority nor level; the call fills in these fixed values.
         EXPECT_EQ(m->descriptor.menuPriority, MENU_PRIORITY_0);
         EXPECT_EQ(m->descriptor.menuUserLevel, M_BASIC);
         EXPECT_EQ(m->descriptor.control, M_SELECTION_BOX);
         // The checkers of the table are reused here: the record is the same, and only the message
         // around it differs.
         selector_rec(false)(m->descriptor.parameters);
         // The call ends with TRUE, FALSE for these two flags, and the variable step case below
         // ends with FALSE, TRUE, so between them a swap cannot pass.
         EXPECT_TRUE(m->bDisplayMenu);
         EXPECT_FALSE(m->bLoopSelection);
       }},
      {"SingleCenteredVarStep",
       [=] {
         U_MENU_bRegisterSingleCenteredMenuVarStepSliderMenu(t, kIcon, kId, kLimits, kLevels, kMults, w, tb, t, FALSE,
                                                             TRUE);
       },
       CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(h);
         // This variant takes an icon for the entry, unlike the selector above, where the field
         // must be null.
         EXPECT_EQ(m->pMenuIcon, kIcon);
         EXPECT_EQ(m->descriptor.control, M_SLIDER_VARIABLE_STEP);
         slider_rec(true)(m->descriptor.parameters);
         EXPECT_TRUE(m->bLoopSelection);
       }},
      {"SingleCenteredSlider",
       [=] { U_MENU_bRegisterSingleCenteredMenuSliderMenu(t, kId, kLimits, w, tb, t, TRUE, TRUE); },
       CMD_ID_REGISTER_SINGLE_CENTERED_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ADD_SINGLE_CENTERED_MENU_ITEM*>(h);
         EXPECT_EQ(m->descriptor.control, M_SLIDER);
         slider_rec()(m->descriptor.parameters);
       }},
      {"ActivateSingleCentered", [=] { U_MENU_vActivateSingleCenteredMenu(t, kView, TRUE, FALSE, w); },
       CMD_ID_ACTIVATE_SINGLE_CENTERED_MENU,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_ACTIVATE_SINGLE_CENTERED_MENU*>(h);
         EXPECT_EQ(m->pSingleCenteredMenuName, t);
         // The view is passed explicitly here and must come through, unlike in the registering
         // calls, which send USED_BY_ALL.
         EXPECT_EQ(m->eCurrentView, kView);
         EXPECT_TRUE(m->bDisplayMenu);
         EXPECT_FALSE(m->bLoopSelection);
         EXPECT_EQ(m->pMenuLocation, w);
       }},
      {"UnregisterTab", [=] { U_MENU_bUnregisterTab(t); }, CMD_ID_UNREGISTER_MENU_TAB,
       [=](MSGHEADER* h) { EXPECT_EQ(reinterpret_cast<MSG_REMOVE_TAB*>(h)->pTabName, t); }},
      {"UnregisterMain", [=] { U_MENU_bUnregisterMainMenuItem(t, w); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
         EXPECT_EQ(m->pMenuName, t);
         // A main menu entry is found by its tab, so this field is filled and the sub menu name is
         // null.
         EXPECT_EQ(m->pTabName, w);
         EXPECT_EQ(m->view, USED_BY_ALL);
         EXPECT_EQ(m->pSubMenuName, nullptr);
       }},
      {"UnregisterHot", [=] { U_MENU_bUnregisterHotMenuItem(t, kView, kPane); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
         // A hot entry has no container name; view and pane identify it.
         EXPECT_EQ(m->pTabName, nullptr);
         EXPECT_EQ(m->view, kView);
         EXPECT_EQ(m->splitType, kPane);
       }},
      {"UnregisterQuick", [=] { U_MENU_bUnregisterQuickMenuItem(t); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
         EXPECT_EQ(m->view, USED_BY_ALL);
         EXPECT_EQ(m->splitType, SPLIT_FULL_WINDOW);
         EXPECT_EQ(m->pTabName, nullptr);
       }},
      {"UnregisterSub", [=] { U_MENU_bUnregisterSubMenuItem(w, t); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
         // This call takes the container first and the entry second, the reverse of the main menu
         // removal above. Both are titles, so the compiler would not notice a mix-up.
         EXPECT_EQ(m->pMenuName, t);
         EXPECT_EQ(m->pSubMenuName, w);
         EXPECT_EQ(m->view, USED_BY_ALL);
       }},
      {"UnregisterTabMenu", [=] { U_MENU_bUnregisterTabMenuItem(t, w, tb); }, CMD_ID_UNREGISTER_MENU_ITEM,
       [=](MSGHEADER* h) {
         auto* m = reinterpret_cast<MSG_REMOVE_MENU*>(h);
         // Three names are needed to find the entry: its own, the tab menu's and the tab's.
         EXPECT_EQ(m->pTabMenuName, w);
         EXPECT_EQ(m->pTabMenuTab, tb);
         EXPECT_EQ(m->pSubMenuName, nullptr);
       }},
      {"ActivateHot", [] { U_MENU_vActivateSpecifiedHotMenu(352); }, CMD_ID_ACTIVATE_HOT_MENU,
       [](MSGHEADER* h) { EXPECT_EQ(reinterpret_cast<MSG_ACTIVATE_HOT_MENU*>(h)->u32view, 352u); }},
      {"Clear", [] { U_MENU_vClearMenus(); }, CMD_ID_CLEAR_MENU, [](MSGHEADER*) {}},
      {"Hide", [] { U_MENU_vHideMenus(); }, CMD_ID_HIDE_MENU, [](MSGHEADER*) {}},
      {"Restore", [] { U_MENU_vRestoreMenus(); }, CMD_ID_RESTORE_MENU, [](MSGHEADER*) {}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    c.call();
    MSGHEADER* msg = take_one();
    ASSERT_NE(msg, nullptr);
    // The command can be read through GENERIC_MESSAGE whichever message it is; this is checked
    // before the case's cast is relied on.
    EXPECT_EQ(reinterpret_cast<GENERIC_MESSAGE*>(msg)->Cmd, c.cmd);
    EXPECT_EQ(msg->MsgPriority, 3);
    // Zero means that nobody waits for the message to be handled; the waiting removal is tested
    // separately below.
    EXPECT_EQ(msg->sema, 0);
    c.check(msg);
    H_MEMORY_vDumpMail(msg);
  }
  // This call must post nothing, so the box has to be empty after it.
  U_PALETTE_vRegisterMenuItem();
  EXPECT_EQ(L_MBOX_Receive(M_MENU), nullptr);
}

// The wait variant returns once the menu task has handled the removal.
TEST_F(UMenuTest, TheWaitingRemovalReturnsAfterTheMenuTaskHandledIt) {
  menu_test::publish_menu_mailbox();
  // Static because the registration below passes this array's address on, and the menu state may
  // still refer to it after the test body ends.
  static MENU_TITLE names[1];
  names[0] = where_;
  // Built from the outside in: the tab, the sub menu entry on it, then the action inside the sub
  // menu. pump() has the menu task's code handle the three messages.
  U_MENU_bRegisterTab(tab_, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterMainSubMenu(other_, tab_, MENU_PRIORITY_1, names, names, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(title_, where_, nullptr, MENU_PRIORITY_1, fn_a, FALSE, M_BASIC);
  menu_test::pump();
  // Confirms that the entry to be removed is there; without it the zero at the end would prove
  // nothing.
  ASSERT_EQ(g_menu.subMenus[0].numMenuItems, 1);

  // Written by the calling thread and read by this one, hence atomic.
  std::atomic<bool> returned{false};
  // The call blocks until its message has been handled, so it needs a thread of its own while this
  // one plays the menu task.
  std::thread caller([&] {
    EXPECT_TRUE(U_MENU_bUnregisterSubMenuItemWait(where_, title_, SEMA_TIMER_EXIT_KEY));
    returned = true;
  });
  // Blocks until the other thread has posted, so the test does not depend on which thread runs
  // first.
  MSGHEADER* msg = L_MBOX_ReceiveWait(M_MENU);
  ASSERT_NE(msg, nullptr);
  // Gives the caller time to return too early. The message has been received but not handled, so
  // the flag must still be FALSE.
  test_support::settle();
  EXPECT_FALSE(returned.load());
  // Handles the removal as the menu task would and then frees the mail. The caller must be
  // released by the end of these two steps, or join() would not return.
  T_MENU_bHandleRegistration(reinterpret_cast<GENERIC_MESSAGE*>(msg));
  H_MEMORY_vDumpMail(msg);
  caller.join();
  EXPECT_TRUE(returned.load());
  // The wait ended for the right reason: the entry is really gone.
  EXPECT_EQ(g_menu.subMenus[0].numMenuItems, 0);
}

}  // namespace

namespace {

// The menu calls of the view and keyboard tasks post menu registrations.
TEST_F(UMenuTest, TheViewMenuCallsPostMenuRegistrations) {
  menu_test::publish_menu_mailbox();
  // Differs from kView, so these checks do not rest on the value the table uses.
  const LAYER_ID view = static_cast<LAYER_ID>(46);

  ASSERT_TRUE(U_MENU_bRegisterActivePaneSelector(view, SPLIT_LEFT_WINDOW, TRUE));
  auto* m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(take_one());
  // These calls use the program's own phrases in place of the fixture's titles, so the address of
  // the phrase is the expected value.
  EXPECT_EQ(m->descriptor.pMenuName, &UI_Active_Pane);
  EXPECT_EQ(m->view, view);
  EXPECT_EQ(m->splitType, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(m->descriptor.control, M_SELECTION_BOX);
  const M_SELECTION_BOX_PARAMETERS& s = m->descriptor.parameters.selector;
  EXPECT_EQ(s.FourCharId, FOURCC("CVAS"));
  ASSERT_EQ(s.numberSelections, 2u);
  EXPECT_EQ(s.pSelectionList[0], &UI_Upper);
  // The labels speak of upper and lower for a horizontal split, yet the stored values remain those
  // of the left and right windows. The orientation changes the wording and not the meaning.
  EXPECT_EQ(s.pSelectionValueArray[1], static_cast<U32>(SPLIT_RIGHT_WINDOW));
  EXPECT_EQ(m->pMenuIcon, U_MENU_pSelectActiveSideIcon());
  // s refers into the mail, so it must not be used after this.
  H_MEMORY_vDumpMail(&m->header.msghdr);

  // The slider's end texts follow the split's orientation.
  const struct {
    // Passed as the last argument; it decides which pair of end texts the slider must show.
    BOOLEAN horizontal;
    MENU_TITLE left;
    MENU_TITLE right;
  } sliders[] = {{FALSE, &UI_Left, &UI_Right}, {TRUE, &UI_Upper, &UI_Lower}};
  for (const auto& c : sliders) {
    ASSERT_TRUE(U_MENU_bRegisterSplitSlider(view, SPLIT_RIGHT_WINDOW, FOURCC("SSPL"), c.horizontal));
    m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(take_one());
    EXPECT_EQ(m->descriptor.control, M_SLIDER);
    EXPECT_EQ(m->pMenuIcon, U_MENU_pAdjustScreenSizeIcon());
    const M_SLIDER_PARAMETERS& sl = m->descriptor.parameters.slider;
    EXPECT_EQ(sl.FourCharId, FOURCC("SSPL"));
    // The limits keep the split between 20 and 80, so neither end of the slider reaches 0 or 100.
    EXPECT_FLOAT_EQ(sl.pLimits[0].fMinimum, 20.0f);
    EXPECT_FLOAT_EQ(sl.pLimits[0].fMaximum, 80.0f);
    EXPECT_EQ(sl.pCtrlTextLeft, c.left);
    EXPECT_EQ(sl.pCtrlTextRight, c.right);
    // This slider has no suffix, which is why slider_rec(), which asks for one, is not used here.
    EXPECT_EQ(sl.valueStrSuffix, nullptr);
    H_MEMORY_vDumpMail(&m->header.msghdr);
  }
  // Both icons are a menu line's 24 x 24 pictures, and not the same one.
  for (const ICON* icon : {U_MENU_pSelectActiveSideIcon(), U_MENU_pAdjustScreenSizeIcon()}) {
    EXPECT_EQ(icon->nWidth, 24);
    EXPECT_EQ(icon->nHeight, 24);
    // A 32-bit picture has 4 bytes for each pixel; the comparison below relies on that for its
    // length, 24 x 24 x 4 = 2304 bytes.
    EXPECT_EQ(icon->eCompression, ICON_PNG_IMAGE32);
  }
  EXPECT_NE(std::memcmp(U_MENU_pSelectActiveSideIcon()->pBitmap, U_MENU_pAdjustScreenSizeIcon()->pBitmap, 24 * 24 * 4),
            0);

  // A selector without any choices, with a count of 0 and null tables, is still accepted and
  // posted.
  ASSERT_TRUE(U_MENU_bRegisterMainSelectorMenu(&UI_Visible, &UI_Views, MENU_PRIORITY(40), FOURCC("SVWC"), 0, nullptr,
                                               nullptr, M_BASIC));
  m = reinterpret_cast<MSG_ADD_MENU_ITEM*>(take_one());
  EXPECT_EQ(m->descriptor.pMenuName, &UI_Visible);
  EXPECT_EQ(m->pTabName, &UI_Views);
  // The priority is a plain number cast to the enumeration, and it must arrive as 40.
  EXPECT_EQ(m->descriptor.menuPriority, 40);
  H_MEMORY_vDumpMail(&m->header.msghdr);

  U_MENU_vActivateSpecifiedHotMenu(352);
  MSGHEADER* a = take_one();
  EXPECT_EQ(reinterpret_cast<MSG_ACTIVATE_HOT_MENU*>(a)->u32view, 352u);
  H_MEMORY_vDumpMail(a);
}

}  // namespace
