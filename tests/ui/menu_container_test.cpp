// Menu entries in their containers: order by priority, replacement in place,
// express menus for every view, floating, sub-menu and tabbed-menu slots,
// tabs, removals and the single-centred pop-up.
#include <gtest/gtest.h>

#include <vector>

#include "menu_env.h"
#include "ui/t_menu_phrases.h"

namespace {

using menu_test::MenuTest;
using menu_test::pump;
using menu_test::titles;

// These tests drive the menu containers from outside: they queue registrations and removals
// through the U_MENU_ calls, let pump() carry them out, and then read the shared g_menu to see
// which slot and which place in its list an entry got. A TRUE from a registration does not mean
// the entry was accepted, since several tests assert TRUE for a line that is then dropped, so the
// proof lies in g_menu after pump(). Some tests skip the queue and call the T_MENU_ functions
// directly, or set g_menu by hand to reach a state such as an open floating menu. Titles are
// pointers and are compared as such, so a test keeps the pointer that phrases_.make() gave it.
void container_noop() {}

class MenuContainerTest : public MenuTest {
 protected:
  // The order matters: the base fixture comes first, the mailbox is published before the first
  // registration, and pump() makes the tab real. A test body therefore starts with an empty Setup
  // tab that can take lines. A failed ASSERT here makes gtest skip the body.
  void SetUp() override {
    MenuTest::SetUp();
    menu_test::publish_menu_mailbox();
    tab_ = phrases_.make("Setup");
    ASSERT_TRUE(U_MENU_bRegisterTab(tab_, SETUP_TAB_PRIORITY, nullptr, M_BASIC));
    pump();
  }
  // Pumps after each line, so entries are inserted one at a time in call order, which the ordering
  // tests rely on. A failed ASSERT leaves just this helper; the calling test runs on.
  void action(MENU_TITLE title, MENU_PRIORITY priority) {
    ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(title, tab_, priority, container_noop, FALSE, M_BASIC));
    pump();
  }
  // A tab's priority is also its index in mainMenuTabs. The reference is to the live slot, so a
  // later read sees what the last pump() changed.
  MENU_TAB& tab() { return g_menu.mainMenuTabs[SETUP_TAB_PRIORITY]; }
  // Matches view and pane together, so one view can own several slots. A null result means that
  // the exact pair has no menu, which the pane test uses to show that none was created.
  HOT_MENU* express(LAYER_ID view, SPLIT_WINDOW_TYPE pane) {
    for (HOT_MENU& h : g_menu.hotMenus) {
      if (h.view == view && h.type == pane) return &h;
    }
    return nullptr;
  }
  MENU_TITLE tab_ = nullptr;
};

// Worked through: second5 finds first5 at the head and goes behind it, and 7 goes to the end. new5
// then meets a run of two fives; it would go before the run, but the run starts at the head, so it
// lands between first5 and second5.
TEST_F(MenuContainerTest, EqualPrioritiesGoBeforeTheirRunExceptBehindTheHead) {
  const MENU_TITLE first5 = phrases_.make("first 5"), second5 = phrases_.make("second 5");
  const MENU_TITLE seven = phrases_.make("7"), new5 = phrases_.make("new 5");
  action(first5, MENU_PRIORITY_3);  // 5
  action(second5, MENU_PRIORITY_3);
  action(seven, MENU_PRIORITY_5);  // 7
  action(new5, MENU_PRIORITY_3);
  EXPECT_EQ(titles(tab().pFirstItem), (std::vector<MENU_TITLE>{first5, new5, second5, seven}));
  EXPECT_EQ(tab().numMenuItems, 4);
  // An insertion in the middle must leave the tail pointer alone.
  EXPECT_EQ(tab().pLastItem->pMenuTitle, seven);
}

// Step by step the list is a; b a; b a c; d b a c. Entries with NO_PRIORITY do not follow the rule
// for equal priorities: c goes behind a, although a is not the head by then and a numbered entry
// would have gone before its equal.
TEST_F(MenuContainerTest, NoPriorityGoesLastAndLaterPrioritiesBeforeIt) {
  const MENU_TITLE a = phrases_.make("a"), b = phrases_.make("b"), c = phrases_.make("c"), d = phrases_.make("d");
  action(a, NO_PRIORITY);
  action(b, MENU_PRIORITY_8);
  action(c, NO_PRIORITY);
  action(d, MENU_PRIORITY_2);
  EXPECT_EQ(titles(tab().pFirstItem), (std::vector<MENU_TITLE>{d, b, a, c}));
  EXPECT_EQ(tab().pLastItem->pMenuTitle, c);
}

// A title identifies its entry within a list, so registering b again swaps the content and adds
// nothing. Inserted afresh with MENU_PRIORITY_10, b would end up behind c; the expected order a,
// b, c shows that the old place wins over the new priority.
TEST_F(MenuContainerTest, TheSameTitleIsReplacedInPlace) {
  const MENU_TITLE a = phrases_.make("a"), b = phrases_.make("b"), c = phrases_.make("c");
  action(a, MENU_PRIORITY_1);
  action(b, MENU_PRIORITY_2);
  action(c, MENU_PRIORITY_3);
  static const MENU_TITLE kChoices[1] = {nullptr};
  static const U32 kValues[1] = {7};
  ASSERT_TRUE(
      U_MENU_bRegisterMainSelectorMenu(b, tab_, MENU_PRIORITY_10, FOURCC("SABC"), 1, kChoices, kValues, M_ADVANCED));
  pump();
  EXPECT_EQ(titles(tab().pFirstItem), (std::vector<MENU_TITLE>{a, b, c}));
  EXPECT_EQ(tab().numMenuItems, 3);
  // The second entry is b's place. It now carries the selector's control, id and the new priority,
  // so after a replacement the priorities along a list need not ascend.
  const MENU_ITEM* replaced = tab().pFirstItem->pNextMenu;
  EXPECT_EQ(replaced->control, M_SELECTION_BOX);
  EXPECT_EQ(replaced->priority, MENU_PRIORITY_10);
  EXPECT_EQ(replaced->parameters.selector.FourCharId, FOURCC("SABC"));
}

// The tab has to exist when the line is processed. The line is neither kept for later nor does it
// create a tab, unlike an express line for one given view, which creates its menu.
TEST_F(MenuContainerTest, ALineForAnUnregisteredTabIsDropped) {
  const MENU_TITLE other = phrases_.make("Sonar");
  ASSERT_TRUE(U_MENU_bRegisterMainActionMenu(phrases_.make("x"), other, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC));
  pump();
  for (const MENU_TAB& t : g_menu.mainMenuTabs) EXPECT_EQ(t.pTabTitle == other, false);
  EXPECT_EQ(tab().numMenuItems, 0);
}

// A line for USED_BY_ALL is kept for future express menus only if at least one exists when it is
// processed. "early" comes before the first menu and is lost; "late" comes after two menus and
// goes to both, and to the kept list.
TEST_F(MenuContainerTest, ALineForEveryExpressMenuReachesOnlyMenusThatExistAndLaterOnes) {
  const MENU_TITLE early = phrases_.make("early"), late = phrases_.make("late");
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(early, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC, USED_BY_ALL,
                                            SPLIT_FULL_WINDOW));
  pump();
  EXPECT_EQ(g_menu.savedHotMenuItems.pFirstItem, nullptr);

  // The two menus differ in pane as well as view. "late" is later registered with
  // SPLIT_FULL_WINDOW and still reaches the left pane's menu, so the pane does not narrow a line
  // meant for all views.
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW));
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(40), SPLIT_LEFT_WINDOW));
  pump();
  EXPECT_TRUE(titles(express(static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW)->pFirstItem).empty());

  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(late, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC, USED_BY_ALL,
                                            SPLIT_FULL_WINDOW));
  // View 52 is registered after "late", so its menu can get the line just from savedHotMenuItems.
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(52), SPLIT_RIGHT_WINDOW));
  pump();
  for (auto [view, pane] :
       {std::pair{21, SPLIT_FULL_WINDOW}, std::pair{40, SPLIT_LEFT_WINDOW}, std::pair{52, SPLIT_RIGHT_WINDOW}}) {
    HOT_MENU* h = express(static_cast<LAYER_ID>(view), pane);
    ASSERT_NE(h, nullptr) << view;
    EXPECT_EQ(titles(h->pFirstItem), (std::vector<MENU_TITLE>{late})) << view;
    EXPECT_EQ(h->numMenuItems, 1) << view;
  }
  // The kept list holds one entry of its own, however many menus were served.
  EXPECT_EQ(titles(g_menu.savedHotMenuItems.pFirstItem), (std::vector<MENU_TITLE>{late}));
  EXPECT_EQ(g_menu.savedHotMenuItems.numMenuItems, 1);
  // Each express menu holds its own entry.
  EXPECT_NE(express(static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW)->pFirstItem,
            express(static_cast<LAYER_ID>(52), SPLIT_RIGHT_WINDOW)->pFirstItem);

  // Removal for every express menu takes it from all of them and from the kept list.
  ASSERT_TRUE(U_MENU_bUnregisterQuickMenuItem(late));
  pump();
  // The kept list has to be emptied as well, or the next express menu to be registered would bring
  // the removed line back.
  EXPECT_EQ(g_menu.savedHotMenuItems.pFirstItem, nullptr);
  EXPECT_EQ(express(static_cast<LAYER_ID>(40), SPLIT_LEFT_WINDOW)->pFirstItem, nullptr);
  EXPECT_EQ(express(static_cast<LAYER_ID>(52), SPLIT_RIGHT_WINDOW)->numMenuItems, 0);
}

// Follows view 30 through its panes: a line creates the missing menu, a second pane needs its own
// registration, and a removal for the full window covers both panes.
TEST_F(MenuContainerTest, ExpressLinesByViewAndPane) {
  const MENU_TITLE line = phrases_.make("line");
  // A line for a view without express menu creates it.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(line, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC,
                                            static_cast<LAYER_ID>(30), SPLIT_LEFT_WINDOW));
  pump();
  ASSERT_NE(express(static_cast<LAYER_ID>(30), SPLIT_LEFT_WINDOW), nullptr);
  // A line for another pane of that view is dropped; no second menu is made.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(phrases_.make("right"), nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC,
                                            static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW));
  pump();
  EXPECT_EQ(express(static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW), nullptr);
  EXPECT_EQ(express(static_cast<LAYER_ID>(30), SPLIT_LEFT_WINDOW)->numMenuItems, 1);
  // Registering the right pane's menu and its line, then removing by the full window: both panes lose it.
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW));
  // The same kind of line that was dropped above is accepted now, because the right pane's menu
  // was queued ahead of it.
  ASSERT_TRUE(U_MENU_bRegisterHotActionMenu(line, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC,
                                            static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW));
  pump();
  EXPECT_EQ(express(static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW)->numMenuItems, 1);
  ASSERT_TRUE(U_MENU_bUnregisterHotMenuItem(line, static_cast<LAYER_ID>(30), SPLIT_FULL_WINDOW));
  pump();
  EXPECT_EQ(express(static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW)->numMenuItems, 0);
  EXPECT_EQ(express(static_cast<LAYER_ID>(30), SPLIT_LEFT_WINDOW)->numMenuItems, 0);
  // A second registration of the same pair is ignored.
  ASSERT_TRUE(U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(30), SPLIT_RIGHT_WINDOW));
  pump();
  int slots = 0;
  // Counts slots by view alone: left and right make 2, and a duplicate of the right pane would
  // make 3.
  for (const HOT_MENU& h : g_menu.hotMenus) slots += h.view == 30 ? 1 : 0;
  EXPECT_EQ(slots, 2);
}

// There are four floating slots, 0 to 3. When they are full a new name takes over slot 3 and the
// menu there is lost, whereas a fifth info menu is turned away.
TEST_F(MenuContainerTest, AFifthFloatingMenuReusesSlotThree) {
  MENU_TITLE names[5];
  for (int i = 0; i < 5; ++i) names[i] = phrases_.make("float " + std::to_string(i));
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(names[i], nullptr, nullptr, FALSE, nullptr));
  // Gives slot 3 a line beforehand, so that the later count of 0 proves the takeover emptied the
  // slot and did not merely rename it.
  ASSERT_TRUE(U_MENU_bRegisterFloatingActionMenu(names[3], phrases_.make("line"), nullptr, MENU_PRIORITY_1, container_noop, FALSE,
                                                 M_BASIC));
  pump();
  ASSERT_EQ(g_menu.floatingMenus[3].numMenuItems, 1);
  EXPECT_TRUE(g_menu.floatingMenus[3].pFirstItem->bActive);

  // Also sets the alternative name, to show that the slot takes over the new menu's settings along
  // with its name.
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(names[4], nullptr, nullptr, TRUE, "Alt"));
  pump();
  for (int i = 0; i < 3; ++i) EXPECT_EQ(g_menu.floatingMenus[i].pFloatingMenuName, names[i]);
  EXPECT_EQ(g_menu.floatingMenus[3].pFloatingMenuName, names[4]);
  EXPECT_EQ(g_menu.floatingMenus[3].numMenuItems, 0);
  EXPECT_EQ(g_menu.floatingMenus[3].pFirstItem, nullptr);
  EXPECT_TRUE(g_menu.floatingMenus[3].bDisplayAltName);
  EXPECT_STREQ(g_menu.floatingMenus[3].aStrAltName, "Alt");

  // The same name again empties its own slot.
  ASSERT_TRUE(U_MENU_bRegisterFloatingActionMenu(names[1], phrases_.make("l1"), nullptr, MENU_PRIORITY_1, container_noop, FALSE,
                                                 M_BASIC));
  // Queued behind the line for names[1], so the line is added and then cleared within one pump().
  // A known name is matched to its own slot before slot 3 is considered: slot 1 keeps the name.
  ASSERT_TRUE(U_MENU_bRegisterFloatingMenu(names[1], nullptr, nullptr, FALSE, nullptr));
  pump();
  EXPECT_EQ(g_menu.floatingMenus[1].pFloatingMenuName, names[1]);
  EXPECT_EQ(g_menu.floatingMenus[1].numMenuItems, 0);
}

// "shown" takes slot 0 and "other" slot 1, in order of registration; the indexes below depend on
// that. Both hold the same line title, so a removal has to pick the right menu as well as the
// right line.
TEST_F(MenuContainerTest, FloatingRemovalsActOnlyWhileAFloatingMenuIsOpenAndNeverOnTheOpenOne) {
  const MENU_TITLE shown = phrases_.make("shown"), other = phrases_.make("other"), line = phrases_.make("line");
  U_MENU_bRegisterFloatingMenu(shown, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingMenu(other, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingActionMenu(shown, line, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(other, line, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC);
  pump();
  // No floating menu open: dropped.
  U_MENU_bUnregisterFloatingMenuItem(other, line);
  pump();
  EXPECT_EQ(g_menu.floatingMenus[1].numMenuItems, 1);

  // Opens the floating menu by hand. T_MENU_vUpdateActiveMenuList() must follow, because it fills
  // activeMenuList from the menu these two fields select.
  g_menu.activeMenu = FLOATING_MENU;
  g_menu.activeFloatingMenu = 0;
  T_MENU_vUpdateActiveMenuList();
  ASSERT_EQ(g_menu.numActiveMenuItems, 1);
  // With slot 0 open, the removal from "other" works, while the two aimed at "shown", its line and
  // the menu itself, are ignored.
  U_MENU_bUnregisterFloatingMenuItem(other, line);
  U_MENU_bUnregisterFloatingMenuItem(shown, line);
  U_MENU_bUnregisterFloatingMenu(shown);
  pump();
  EXPECT_EQ(g_menu.floatingMenus[1].numMenuItems, 0);
  EXPECT_EQ(g_menu.floatingMenus[0].numMenuItems, 1);
  // activeMenuList holds the container's own entry pointers, not copies. Freeing an entry of the
  // open menu would leave a dangling pointer here, hence the refusal above.
  EXPECT_EQ(g_menu.activeMenuList[0], g_menu.floatingMenus[0].pFirstItem);
}

// A sub-menu line claims one slot per choice, in a row, and stores the first slot as subMenuID.
// With slot 0 taken by "first", the choices A, B and C get slots 1, 2 and 3, and an expected id of
// 1 cannot be mistaken for a zeroed field.
TEST_F(MenuContainerTest, SubMenuLinesCreateOneSubMenuPerChoiceAndReuseThem) {
  const MENU_TITLE a = phrases_.make("A"), b = phrases_.make("B"), c = phrases_.make("C");
  static MENU_TITLE names[3];
  names[0] = a;
  names[1] = b;
  names[2] = c;
  const MENU_TITLE line = phrases_.make("More");
  // An unrelated sub-menu takes slot 0 first.
  static MENU_TITLE first[1];
  first[0] = phrases_.make("first");
  ASSERT_TRUE(
      U_MENU_bRegisterMainSubMenu(phrases_.make("F"), tab_, MENU_PRIORITY_0, first, first, nullptr, 1, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(line, tab_, MENU_PRIORITY_1, names, names, nullptr, 3, M_BASIC));
  pump();
  const MENU_ITEM* item = tab().pFirstItem->pNextMenu;
  ASSERT_EQ(item->pMenuTitle, line);
  EXPECT_EQ(item->parameters.submenu.subMenuID, 1);
  EXPECT_EQ(g_menu.subMenus[1].pSubMenuName, a);
  EXPECT_EQ(g_menu.subMenus[2].pSubMenuName, b);
  EXPECT_EQ(g_menu.subMenus[3].pSubMenuName, c);
  // subMenuIndex is the last slot used, not a count: four sub-menus give 3.
  EXPECT_EQ(g_menu.subMenuIndex, 3);
  EXPECT_FALSE(item->parameters.submenu.bIsActive);

  // Owners may register the same line again. Its choices are found by name, so the id stays 1 and
  // slot 4 stays free; otherwise each repeat would use up three more slots.
  ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(line, tab_, MENU_PRIORITY_1, names, names, nullptr, 3, M_BASIC));
  ASSERT_TRUE(
      U_MENU_bRegisterSubMenuActionMenu(phrases_.make("in B"), b, nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC));
  pump();
  EXPECT_EQ(tab().pFirstItem->pNextMenu->parameters.submenu.subMenuID, 1);
  EXPECT_FALSE(g_menu.subMenus[4].menuRegistered);
  EXPECT_EQ(g_menu.subMenus[2].numMenuItems, 1);
  // A line for a sub-menu that does not exist is dropped.
  ASSERT_TRUE(U_MENU_bRegisterSubMenuActionMenu(phrases_.make("x"), phrases_.make("none"), nullptr, MENU_PRIORITY_1,
                                                container_noop, FALSE, M_BASIC));
  pump();
  for (const SUB_MENU& s : g_menu.subMenus) EXPECT_LE(s.numMenuItems, 1);
}

// A sub-menu line registered without choices opens the sub-menu of its own
// title: the lines its owner puts there are kept, in the main menu's tabs
// and inside another sub-menu alike.
TEST_F(MenuContainerTest, ASubMenuLineWithoutChoicesHoldsTheLinesOfItsTitle) {
  static MENU_TITLE first[1];
  first[0] = phrases_.make("first");
  ASSERT_TRUE(
      U_MENU_bRegisterMainSubMenu(phrases_.make("F"), tab_, MENU_PRIORITY_0, first, first, nullptr, 1, M_BASIC));
  const MENU_TITLE config = phrases_.make("Config");
  const MENU_TITLE spectrum = phrases_.make("Spectrum");
  // With no choice array and a count of 0, the line's own title names its sub-menu. The entry then
  // reports one choice, as checked below, although none was passed.
  ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(config, tab_, MENU_PRIORITY_1, nullptr, nullptr, nullptr, 0, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterSubMenuActionMenu(phrases_.make("Reset"), config, nullptr, MENU_PRIORITY_1, container_noop, FALSE,
                                                M_BASIC));
  // Everything here is queued for a single pump(), so the order is essential: "Config" must exist
  // before its lines arrive, and "Spectrum" before "Band", since a line for an unknown sub-menu is
  // dropped.
  ASSERT_TRUE(
      U_MENU_bRegisterSubMenuSubMenu(spectrum, config, nullptr, MENU_PRIORITY_2, nullptr, nullptr, nullptr, 0, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterSubMenuActionMenu(phrases_.make("Band"), spectrum, nullptr, MENU_PRIORITY_1, container_noop, FALSE,
                                                M_BASIC));
  pump();
  const MENU_ITEM* line = tab().pFirstItem->pNextMenu;
  ASSERT_NE(line, nullptr);
  ASSERT_EQ(line->pMenuTitle, config);
  EXPECT_EQ(line->parameters.submenu.numberChoices, 1u);
  // "first" holds slot 0, so "Config" gets slot 1 and the nested "Spectrum" slot 2. Nested
  // sub-menus share the one subMenus table with those opened from a tab.
  const S32 slot = line->parameters.submenu.subMenuID;
  ASSERT_EQ(slot, 1);
  EXPECT_EQ(g_menu.subMenus[1].pSubMenuName, config);
  ASSERT_EQ(g_menu.subMenus[1].numMenuItems, 2) << "the reset line and the inner sub-menu line";
  const MENU_ITEM* inner = g_menu.subMenus[1].pFirstItem->pNextMenu;
  ASSERT_EQ(inner->pMenuTitle, spectrum);
  const S32 innerSlot = inner->parameters.submenu.subMenuID;
  ASSERT_EQ(innerSlot, 2);
  EXPECT_EQ(g_menu.subMenus[2].pSubMenuName, spectrum);
  EXPECT_EQ(g_menu.subMenus[2].numMenuItems, 1);
  // Registered again (as the owners rebuild their menus): the same slot.
  ASSERT_TRUE(U_MENU_bRegisterMainSubMenu(config, tab_, MENU_PRIORITY_1, nullptr, nullptr, nullptr, 0, M_BASIC));
  pump();
  EXPECT_EQ(tab().pFirstItem->pNextMenu->parameters.submenu.subMenuID, 1);
  EXPECT_FALSE(g_menu.subMenus[3].menuRegistered);
}

// If no slot can be had for a choice, the whole line is refused, so the tab never shows an entry
// without a sub-menu behind it.
TEST_F(MenuContainerTest, ASubMenuLineIsRefusedWhenTheSubMenusAreFull) {
  std::vector<MENU_TITLE> names(NUM_SUB_MENUS);
  for (U32 i = 0; i < NUM_SUB_MENUS; ++i) {
    names[i] = phrases_.make("s" + std::to_string(i));
    // Called directly, without the mailbox, to fill the table. The last argument picks the name
    // from the array and the result is the slot taken, so name i must land in slot i.
    ASSERT_EQ(T_MENU_s32RegisterSubMenu(names.data(), nullptr, i), static_cast<S32>(i));
  }
  static MENU_TITLE extra[1];
  extra[0] = phrases_.make("one too many");
  ASSERT_TRUE(
      U_MENU_bRegisterMainSubMenu(phrases_.make("line"), tab_, MENU_PRIORITY_1, extra, extra, nullptr, 1, M_BASIC));
  pump();
  EXPECT_EQ(tab().numMenuItems, 0);
  EXPECT_EQ(tab().pFirstItem, nullptr);
}

TEST_F(MenuContainerTest, TabbedMenuSlotsTabsAndLines) {
  const MENU_TITLE menu = phrases_.make("Tabbed");
  static MENU_TITLE tabNames[2];
  tabNames[0] = phrases_.make("T0");
  tabNames[1] = phrases_.make("T1");
  // Static because the menu keeps a pointer into this array, not a copy: pTabActive is compared
  // with &flags[1] below. An owner's flag array must live as long as its menu.
  static BOOLEAN flags[2] = {FALSE, FALSE};
  ASSERT_TRUE(
      U_MENU_bRegisterMainTabMenu(menu, tab_, MENU_PRIORITY_1, tabNames, 2, nullptr, nullptr, nullptr, flags, M_BASIC));
  pump();
  ASSERT_TRUE(g_menu.tabMenus[0].menuRegistered);
  EXPECT_EQ(g_menu.tabMenus[0].numTabs, 2);
  EXPECT_EQ(g_menu.tabMenus[0].activeTab, 2);  // no flag set: the number of tabs
  EXPECT_EQ(g_menu.tabMenus[0].tabs[1].pTabActive, &flags[1]);
  EXPECT_EQ(tab().pFirstItem->parameters.tabmenu.tabMenuID, 0);

  const MENU_TITLE line = phrases_.make("line");
  // A tabbed-menu line is addressed by menu and tab title together. The second line names a tab
  // the menu lacks and is dropped, although its menu exists.
  ASSERT_TRUE(
      U_MENU_bRegisterTabMenuActionMenu(line, menu, tabNames[1], nullptr, MENU_PRIORITY_1, container_noop, FALSE, M_BASIC));
  ASSERT_TRUE(U_MENU_bRegisterTabMenuActionMenu(phrases_.make("no tab"), menu, phrases_.make("T9"), nullptr,
                                                MENU_PRIORITY_1, container_noop, FALSE, M_BASIC));
  pump();
  EXPECT_EQ(titles(g_menu.tabMenus[0].tabs[1].pFirstItem), (std::vector<MENU_TITLE>{line}));
  EXPECT_EQ(g_menu.tabMenus[0].tabs[1].numMenuItems, 0);  // tab lists keep no count
  EXPECT_EQ(g_menu.tabMenus[0].tabs[0].pFirstItem, nullptr);
  ASSERT_TRUE(U_MENU_bUnregisterTabMenuItem(line, menu, tabNames[1]));
  pump();
  EXPECT_EQ(g_menu.tabMenus[0].tabs[1].pFirstItem, nullptr);

  // The flag at index 1 is set, so activeTab is 1, where the first menu without a set flag got 2,
  // one past its last tab. A new menu title takes the next slot even though the tab names are the
  // same.
  static BOOLEAN second[2] = {FALSE, TRUE};
  ASSERT_TRUE(U_MENU_bRegisterMainTabMenu(phrases_.make("Other"), tab_, MENU_PRIORITY_2, tabNames, 2, nullptr, nullptr,
                                          nullptr, second, M_BASIC));
  pump();
  EXPECT_EQ(g_menu.tabMenus[1].activeTab, 1);
  EXPECT_EQ(g_menu.tabMenuIndex, 1);
}

// Unregistering a tab clears its title and active flag but leaves its list in the slot. When the
// tab is registered again, line a is back without its owner having to register it anew.
TEST_F(MenuContainerTest, RemovingATabKeepsItsLinesForItsReturn) {
  const MENU_TITLE a = phrases_.make("a");
  action(a, MENU_PRIORITY_1);
  const MENU_TITLE alarms = phrases_.make("Alarms");
  U_MENU_bRegisterTab(alarms, ALARM_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterTab(phrases_.make("Data"), DATA_TAB_PRIORITY, nullptr, M_BASIC);
  pump();
  // Makes the tab about to be removed the current one, which forces the choice of a successor.
  g_menu.activeTab = SETUP_TAB_PRIORITY;
  ASSERT_TRUE(U_MENU_bUnregisterTab(tab_));
  pump();
  EXPECT_EQ(tab().pTabTitle, nullptr);
  EXPECT_FALSE(tab().bTabActive);
  EXPECT_EQ(g_menu.activeTab, DATA_TAB_PRIORITY);  // the first active slot from Setup up
  ASSERT_TRUE(U_MENU_bRegisterTab(tab_, SETUP_TAB_PRIORITY, nullptr, M_BASIC));
  pump();
  EXPECT_EQ(titles(tab().pFirstItem), (std::vector<MENU_TITLE>{a}));
  EXPECT_EQ(g_menu.lastTabIndex, DATA_TAB_PRIORITY);

  // Nothing active from Setup up: slot 0.
  U_MENU_bUnregisterTab(phrases_.make("not a tab"));
  // Removing a tab that is not the current one must leave activeTab as it is. The Data tab stays
  // current while Setup goes.
  g_menu.activeTab = DATA_TAB_PRIORITY;
  U_MENU_bUnregisterTab(tab_);
  pump();
  EXPECT_EQ(g_menu.activeTab, DATA_TAB_PRIORITY);
  g_menu.activeTab = DATA_TAB_PRIORITY;
  EXPECT_TRUE(U_MENU_bUnregisterTab(g_menu.mainMenuTabs[DATA_TAB_PRIORITY].pTabTitle));
  pump();
  // The Alarms tab is still registered, yet the result is plain 0: when the search from Setup up
  // finds nothing, the other active tabs are not considered.
  EXPECT_EQ(g_menu.activeTab, 0);
}

// Six registrations are queued for four slots. The fifth name is ignored and the repeated third
// name gets no second slot, so names 0 to 3 keep their order and the index stops at 3.
TEST_F(MenuContainerTest, InfoMenusTakeFourSlotsAndKeepTheirLines) {
  MENU_TITLE names[5];
  for (int i = 0; i < 5; ++i) {
    names[i] = phrases_.make("info " + std::to_string(i));
    U_MENU_bRegisterInfoMenu(names[i]);
  }
  U_MENU_bRegisterInfoMenu(names[2]);
  pump();
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g_menu.infoMenus[i].pInfoMenuName, names[i]);
  EXPECT_EQ(g_menu.infoMenuIndex, 3);
  U_MENU_bRegisterInfoActionMenu(phrases_.make("l"), names[2], MENU_PRIORITY_1, container_noop, FALSE, M_BASIC);
  // names[4] never got a menu, so this line has nowhere to go; the count of 1 in slot 2 comes from
  // the line before it.
  U_MENU_bRegisterInfoActionMenu(phrases_.make("l"), names[4], MENU_PRIORITY_1, container_noop, FALSE, M_BASIC);
  pump();
  EXPECT_EQ(g_menu.infoMenus[2].numMenuItems, 1);
}

TEST_F(MenuContainerTest, QuickMenuLines) {
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 10, 1}};
  const MENU_TITLE q = phrases_.make("q");
  U_MENU_bRegisterQuickSliderMenu(q, MENU_PRIORITY_1, FOURCC("SQQQ"), kLimits, nullptr, nullptr, nullptr, M_BASIC);
  pump();
  EXPECT_EQ(titles(g_menu.quickMenu.pFirstItem), (std::vector<MENU_TITLE>{q}));
  EXPECT_EQ(g_menu.quickMenu.numMenuItems, 1);
  // A quick-menu removal acts on the express menus only.
  U_MENU_bUnregisterQuickMenuItem(q);
  // The call just pumped is the one that took the "late" line out of the express menus in an
  // earlier test. The quick menu's own list is not touched by it.
  pump();
  EXPECT_EQ(g_menu.quickMenu.numMenuItems, 1);
}

// The pop-up holds one line. A new registration displaces the old line even though the titles
// differ, while a tab's list replaces an entry just when the title matches.
TEST_F(MenuContainerTest, ASingleCentredLineReplacesThePreviousOneAndOpens) {
  static MENU_TITLE choices[2];
  choices[0] = phrases_.make("Off");
  choices[1] = phrases_.make("On");
  static const U32 kValues[2] = {0, 1};
  // Stored before the registration, because the entry's text is worked out on insertion: the value
  // 1 equals kValues[1], which selects the second choice, "On".
  H_DATABASE_bUpdateEverythingU32(FOURCC("SPOP"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const MENU_TITLE first = phrases_.make("first"), second = phrases_.make("second");
  ASSERT_TRUE(U_MENU_bRegisterSingleCenteredMenuSelectorMenu(first, FOURCC("SPOP"), 2, choices, kValues, FALSE, TRUE));
  pump();
  // Differs from the first registration in its last flag, FALSE after TRUE; bLoopSelections is
  // expected to follow this later one.
  ASSERT_TRUE(
      U_MENU_bRegisterSingleCenteredMenuSelectorMenu(second, FOURCC("SPOP"), 2, choices, kValues, FALSE, FALSE));
  pump();
  EXPECT_EQ(titles(g_menu.singleCenteredMenus[0].pFirstItem), (std::vector<MENU_TITLE>{second}));
  EXPECT_EQ(g_menu.singleCenteredMenus[0].pSingleCenteredMenuName, second);
  EXPECT_EQ(g_menu.activeMenu, SINGLE_CENTERED_MENU);
  U32 published = 0;
  // The open menu is also published in the database under CMNU, so both that item and
  // g_menu.activeMenu have to agree.
  H_DATABASE_bFetchU32(FOURCC("CMNU"), &published, nullptr, nullptr);
  EXPECT_EQ(published, static_cast<U32>(SINGLE_CENTERED_MENU));
  ASSERT_EQ(g_menu.numActiveMenuItems, 1);
  EXPECT_STREQ(g_menu.activeMenuList[0]->value_string, "On");  // strings refreshed on insertion
  EXPECT_FALSE(g_menu.bLoopSelections);
}

// Building an entry keeps only what its control uses.
TEST_F(MenuContainerTest, BuildingAnEntryCopiesOnlyTheFieldsOfItsControl) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SGAI"), 2.5f, P_NORMAL, D_FLOAT, nullptr, DB_NEVER_EXPIRES);
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 10, 0.5f}};
  MENU_DESCRIPTOR d{};
  d.pMenuName = phrases_.make("gain");
  d.menuPriority = MENU_PRIORITY_4;
  d.menuUserLevel = M_ADVANCED;
  d.control = M_SLIDER;
  d.parameters.slider.FourCharId = FOURCC("SGAI");
  d.parameters.slider.pLimits = kLimits;
  d.parameters.slider.minValue = DB_FLOAT(3.0f);  // inline limits are not copied
  // Set to 2 on purpose: the entry is expected to hold 0, so a precision given in the descriptor
  // does not reach a slider that is built this way.
  d.parameters.slider.u8precision = 2;
  MENU_ITEM* item = T_MENU_pMenuItemInitEntry(&d, nullptr);
  ASSERT_NE(item, nullptr);
  EXPECT_EQ(item->parameters.slider.pLimits, kLimits);
  EXPECT_EQ(item->parameters.slider.minValue.u64Bits, 0u);
  EXPECT_EQ(item->parameters.slider.u8precision, 0);
  // The value comes from the database item the slider names, not from the descriptor, so an entry
  // shows the current setting from the start.
  EXPECT_FLOAT_EQ(item->value.fVal, 2.5f);
  EXPECT_EQ(item->DataType, D_FLOAT);
  EXPECT_EQ(item->dataFormat, DF_FLOAT);
  EXPECT_EQ(item->activeLevel, M_ADVANCED);
  EXPECT_FALSE(item->bActive);
  H_MEMORY_vFree(item);

  MENU_DESCRIPTOR lr{};
  lr.pMenuName = phrases_.make("lr");
  lr.control = M_LEFT_RIGHT_ACTION;
  // Both sides ask for continuous action and both entries are expected without it, while the
  // release function given as the fourth field is kept.
  lr.parameters.leftRightAction.left = {phrases_.make("L"), TRUE, container_noop, container_noop};
  lr.parameters.leftRightAction.right = {phrases_.make("R"), TRUE, container_noop, nullptr};
  item = T_MENU_pMenuItemInitEntry(&lr, nullptr);
  EXPECT_FALSE(item->parameters.leftRightAction.left.bContinuousAction);
  EXPECT_FALSE(item->parameters.leftRightAction.right.bContinuousAction);
  EXPECT_EQ(item->parameters.leftRightAction.left.fnRelease, container_noop);
  H_MEMORY_vFree(item);

  // Any distinct non-null address will do as an icon, because the test just compares the pointer.
  static const ICON* const kIcon = reinterpret_cast<const ICON*>(&kLimits);
  MENU_DESCRIPTOR al{};
  al.pMenuName = phrases_.make("al");
  al.control = M_ACTION_LIST_SHRUNKEN;
  al.parameters.actionList.pSelectorIcon = kIcon;
  al.parameters.actionList.bIsActive = TRUE;
  al.parameters.actionList.numberChoices = 3;
  item = T_MENU_pMenuItemInitEntry(&al, nullptr);
  EXPECT_EQ(item->parameters.actionList.pSelectorIcon, nullptr);
  EXPECT_FALSE(item->parameters.actionList.bIsActive);
  EXPECT_EQ(item->parameters.actionList.numberChoices, 3u);
  H_MEMORY_vFree(item);
  // The same descriptor with another control: the selector icon is copied for M_ACTION_LIST and
  // left null for the shrunken kind. The control alone decides.
  al.control = M_ACTION_LIST;
  item = T_MENU_pMenuItemInitEntry(&al, nullptr);
  EXPECT_EQ(item->parameters.actionList.pSelectorIcon, kIcon);
  H_MEMORY_vFree(item);
}

// T_MENU_bDeleteItem() gets the addresses of head and tail because it may have to change either.
// The steps cover the tail, a title no longer present (FALSE, list unchanged), the head, and the
// sole remaining entry, after which both pointers must be null.
TEST_F(MenuContainerTest, DeletionFixesHeadAndTail) {
  const MENU_TITLE a = phrases_.make("a"), b = phrases_.make("b"), c = phrases_.make("c");
  action(a, MENU_PRIORITY_1);
  action(b, MENU_PRIORITY_2);
  action(c, MENU_PRIORITY_3);
  EXPECT_TRUE(T_MENU_bDeleteItem(&tab().pFirstItem, &tab().pLastItem, c));
  EXPECT_EQ(tab().pLastItem->pMenuTitle, b);
  EXPECT_FALSE(T_MENU_bDeleteItem(&tab().pFirstItem, &tab().pLastItem, c));
  EXPECT_TRUE(T_MENU_bDeleteItem(&tab().pFirstItem, &tab().pLastItem, a));
  EXPECT_EQ(tab().pFirstItem->pMenuTitle, b);
  EXPECT_TRUE(T_MENU_bDeleteItem(&tab().pFirstItem, &tab().pLastItem, b));
  EXPECT_EQ(tab().pFirstItem, nullptr);
  EXPECT_EQ(tab().pLastItem, nullptr);
}

}  // namespace

namespace {

// The single-centred removal acts only while the pop-up is open and its
// highlighted line is not the first; the open list never keeps a freed entry.
TEST_F(MenuContainerTest, TheSingleCentredRemovalActsOnlyOnAnOpenPopUpOffItsFirstLine) {
  static MENU_TITLE choices[1];
  choices[0] = phrases_.make("Only");
  static const U32 kValues[1] = {0};
  const MENU_TITLE title = phrases_.make("pop");
  U_MENU_bRegisterSingleCenteredMenuSelectorMenu(title, FOURCC("SPOP"), 1, choices, kValues, FALSE, FALSE);
  pump();
  ASSERT_EQ(g_menu.activeMenu, SINGLE_CENTERED_MENU);
  U_MENU_bUnregisterSingleCenteredMenu(title);
  pump();
  EXPECT_EQ(g_menu.singleCenteredMenus[0].numMenuItems, 1);  // highlighted line 0: kept

  // The highlight is moved by hand. The pop-up has a single line, so 1 is past its end, but the
  // removal needs nothing more than an index other than 0.
  g_menu.activeMenuItemIndex = 1;
  U_MENU_bUnregisterSingleCenteredMenu(title);
  pump();
  EXPECT_EQ(g_menu.singleCenteredMenus[0].numMenuItems, 0);
  EXPECT_EQ(g_menu.singleCenteredMenus[0].pFirstItem, nullptr);
  EXPECT_EQ(g_menu.singleCenteredMenus[0].pSingleCenteredMenuName, nullptr);
  // Removing the line does not close the pop-up. It stays the active menu with an empty open list,
  // so code that handles the active menu has to cope with zero lines.
  EXPECT_EQ(g_menu.activeMenu, SINGLE_CENTERED_MENU);
  EXPECT_EQ(g_menu.numActiveMenuItems, 0);

  // Closed: ignored.
  U_MENU_bRegisterSingleCenteredMenuSelectorMenu(title, FOURCC("SPOP"), 1, choices, kValues, FALSE, FALSE);
  pump();
  T_MENU_vDoRemoveSingleCenteredMenu();
  // The index is set off the first line again, so that the closed pop-up is the one reason left
  // for the removal to be ignored.
  g_menu.activeMenuItemIndex = 1;
  U_MENU_bUnregisterSingleCenteredMenu(title);
  pump();
  EXPECT_EQ(g_menu.singleCenteredMenus[0].numMenuItems, 1);
}

}  // namespace
