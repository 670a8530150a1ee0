// The open menu's active list: user levels, the highlighted line and the
// window when lines come and go, the views selector, the quick set-up menu,
// the queries and closing.
#include <gtest/gtest.h>

#include <vector>

#include <atomic>
#include <thread>

#include "runtime/l_mutex.h"
#include "runtime/l_timer.h"
#include "menu_env.h"
#include "support/svc_fixture.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"

namespace {

using menu_test::MenuTest;
using menu_test::pump;

// An action that does nothing. The tests look at which lines are listed and highlighted, so a
// registered line only needs something to point at.
void noop() {}

// These records sit at namespace scope so that the lambdas installed in SetUp, which capture
// nothing, can reach them. They outlive a single test, which is why SetUp empties them each time.
std::vector<LAYER_ID> g_removedLayers;
std::vector<U32> g_releasedKeys;
std::vector<BOOLEAN> g_cursorClaims;

// Fixture for an open menu. Tests write the state in g_menu directly instead of pressing keys, and
// the layer and key calls that the menu makes are recorded instead of reaching other tasks.
class MenuActiveTest : public MenuTest {
 protected:
  // The base fixture comes first because the hooks replaced here belong to it. The Setup tab is
  // registered and pumped last, so each test starts with one tab in place and empty records.
  void SetUp() override {
    MenuTest::SetUp();
    menu_test::publish_menu_mailbox();
    g_removedLayers.clear();
    g_releasedKeys.clear();
    g_cursorClaims.clear();
    peers_.table.vUnRegisterLayer = [](LAYER_ID l) { g_removedLayers.push_back(l); };
    peers_.table.vUnregisterKeys = [](U32 k) { g_releasedKeys.push_back(k); };
    peers_.table.vRegisterCursorKey = [](BOOLEAN repeat) { g_cursorClaims.push_back(repeat); };
    setup_ = phrases_.make("Setup");
    U_MENU_bRegisterTab(setup_, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    pump();
  }

  // n main-menu lines of priorities 100, 102, ...; returns their titles.
  std::vector<MENU_TITLE> main_lines(int n, MENU_USER_LEVEL level = M_BASIC) {
    std::vector<MENU_TITLE> out;
    for (int i = 0; i < n; ++i) {
      out.push_back(phrases_.make("line " + std::to_string(i)));
      U_MENU_bRegisterMainActionMenu(out.back(), setup_, static_cast<MENU_PRIORITY>(100 + 2 * i), noop, FALSE, level);
    }
    pump();
    return out;
  }

  // Opens the main menu on the Setup tab by setting the state and building the list at once. It
  // sets no highlight; a test that needs one calls highlight() afterwards.
  void open_main_menu() {
    g_menu.activeMenu = MAIN_MENU;
    g_menu.activeTab = SETUP_TAB_PRIORITY;
    T_MENU_vUpdateActiveMenuList();
  }

  // Puts the highlight on a listed line and sets the visible window, both ends inclusive: 5 to 11
  // is seven rows. The list must already be built and index must be below numActiveMenuItems,
  // because the title is read from that entry.
  void highlight(S32 index, S32 top, S32 bottom) {
    g_menu.bMenuItemActive = TRUE;
    g_menu.activeMenuItemIndex = index;
    g_menu.topMenuItem = top;
    g_menu.bottomMenuItem = bottom;
    g_menu.pActiveItemTitle = g_menu.activeMenuList[index]->pMenuTitle;
  }

  // Reads only the first numActiveMenuItems entries, the part of the array that is in use. Titles
  // are pointers, so comparing two such vectors checks identity and order, not the wording.
  std::vector<MENU_TITLE> listed() const {
    std::vector<MENU_TITLE> out;
    for (S32 i = 0; i < g_menu.numActiveMenuItems; ++i) out.push_back(g_menu.activeMenuList[i]->pMenuTitle);
    return out;
  }

  // The title doubles as the key of the tab: lines name it as their parent, and the tab is
  // unregistered by it.
  MENU_TITLE setup_ = nullptr;
};

TEST_F(MenuActiveTest, UserLevelsDecideWhichLinesAreListed) {
  const MENU_TITLE basic = phrases_.make("basic"), exclusive = phrases_.make("exclusive");
  const MENU_TITLE advanced = phrases_.make("advanced"), super = phrases_.make("super");
  U_MENU_bRegisterMainActionMenu(basic, setup_, MENU_PRIORITY_1, noop, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(exclusive, setup_, MENU_PRIORITY_2, noop, FALSE, M_EXCLUSIVE_BASIC);
  U_MENU_bRegisterMainActionMenu(advanced, setup_, MENU_PRIORITY_3, noop, FALSE, M_ADVANCED);
  U_MENU_bRegisterMainActionMenu(super, setup_, MENU_PRIORITY_4, noop, FALSE, M_SUPER_USER);
  pump();
  struct Case {
    U32 level;
    std::vector<MENU_TITLE> expected;
  };
  // A line normally shows at its own level and above. The exclusive one breaks that pattern: it
  // shows at M_BASIC and is gone at M_ADVANCED, M_SUPER_USER and M_DIAGNOSTIC. With
  // M_EXCLUSIVE_BASIC as the user's level, all four lines are listed.
  for (const Case& c : {Case{M_BASIC, {basic, exclusive}}, Case{M_ADVANCED, {basic, advanced}},
                        Case{M_SUPER_USER, {basic, advanced, super}}, Case{M_DIAGNOSTIC, {basic, advanced, super}},
                        Case{M_EXCLUSIVE_BASIC, {basic, exclusive, advanced, super}}}) {
    // The level is set before the menu is opened, because the filter is applied while the list is
    // being built.
    menu_test::set_user_level(c.level);
    open_main_menu();
    EXPECT_EQ(listed(), c.expected) << "level " << c.level;
  }
}

TEST_F(MenuActiveTest, LoweringTheLevelSwitchesAHiddenTabToSetup) {
  const MENU_TITLE sonar = phrases_.make("Sonar"), top = phrases_.make("Network");
  U_MENU_bRegisterTab(sonar, SONAR_TAB_PRIORITY, nullptr, M_ADVANCED);
  U_MENU_bRegisterTab(top, NETWORK_TAB_PRIORITY, nullptr, M_ADVANCED);
  const MENU_TITLE line = phrases_.make("in sonar");
  // The line itself is M_BASIC while its tab is M_ADVANCED, so when it disappears later, the level
  // of the tab is the cause and not its own.
  U_MENU_bRegisterMainActionMenu(line, sonar, MENU_PRIORITY_1, noop, FALSE, M_BASIC);
  pump();
  menu_test::set_user_level(M_ADVANCED);
  g_menu.activeMenu = MAIN_MENU;
  g_menu.activeTab = SONAR_TAB_PRIORITY;
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(listed(), std::vector<MENU_TITLE>{line});
  // lastTabIndex is the highest tab visible at the current level; here the network tab, which
  // comes after the sonar tab.
  EXPECT_EQ(g_menu.lastTabIndex, NETWORK_TAB_PRIORITY);

  // Nothing is registered or removed here. The next list update alone has to notice the lower
  // level, hide both tabs and move the open menu to Setup.
  menu_test::set_user_level(M_BASIC);
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(g_menu.activeTab, SETUP_TAB_PRIORITY);
  EXPECT_FALSE(g_menu.mainMenuTabs[SONAR_TAB_PRIORITY].bTabActive);
  EXPECT_EQ(g_menu.lastTabIndex, SETUP_TAB_PRIORITY);
  // Setup is shown but has no lines of its own in this test, so the list is empty and the sonar
  // line does not leak into it.
  EXPECT_TRUE(listed().empty());
  // Lines for the hidden high tab are dropped until a tab registration raises the index again.
  U_MENU_bRegisterMainActionMenu(phrases_.make("net"), top, MENU_PRIORITY_1, noop, FALSE, M_BASIC);
  pump();
  EXPECT_EQ(g_menu.mainMenuTabs[NETWORK_TAB_PRIORITY].numMenuItems, 0);
}

TEST_F(MenuActiveTest, WithoutASetupTabTheFirstRegisteredTabIsShown) {
  // Only the sonar and network tabs: a vanished active tab falls back to the
  // first tab there is, not to the missing Setup tab (an empty menu that hid
  // the registered ones).
  U_MENU_bUnregisterTab(setup_);
  const MENU_TITLE sonar = phrases_.make("Sonar"), net = phrases_.make("Network");
  // The network tab is registered before the sonar tab on purpose: the first tab is the one with
  // the lowest index, not the one registered earliest.
  U_MENU_bRegisterTab(net, NETWORK_TAB_PRIORITY, nullptr, M_BASIC);
  U_MENU_bRegisterTab(sonar, SONAR_TAB_PRIORITY, nullptr, M_BASIC);
  const MENU_TITLE line = phrases_.make("in sonar");
  U_MENU_bRegisterMainActionMenu(line, sonar, MENU_PRIORITY_1, noop, FALSE, M_BASIC);
  pump();
  g_menu.activeMenu = MAIN_MENU;
  // The active tab still names Setup, which is gone by now, so the update has to pick another one.
  g_menu.activeTab = SETUP_TAB_PRIORITY;
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(g_menu.activeTab, SONAR_TAB_PRIORITY);
  EXPECT_EQ(listed(), std::vector<MENU_TITLE>{line});
  // The query must agree with the tab that the update has just chosen.
  EXPECT_EQ(T_MENU_s32FallbackTab(), SONAR_TAB_PRIORITY);
  // With Setup back, Setup is the fallback again.
  U_MENU_bRegisterTab(setup_, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
  pump();
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(T_MENU_s32FallbackTab(), SETUP_TAB_PRIORITY);
}

// In the main menu the highlight belongs to the line, not to the row. As long as the line's new
// position is inside the window, the window does not move.
TEST_F(MenuActiveTest, MainMenuHighlightFollowsItsLineInsideTheWindow) {
  const std::vector<MENU_TITLE> lines = main_lines(20);
  open_main_menu();
  ASSERT_EQ(g_menu.numActiveMenuItems, 20);
  highlight(8, 5, 11);
  U_MENU_bRegisterMainActionMenu(phrases_.make("above"), setup_, static_cast<MENU_PRIORITY>(101), noop, FALSE, M_BASIC);
  pump();
  EXPECT_EQ(g_menu.activeMenuItemIndex, 9);
  EXPECT_EQ(g_menu.activeMenuList[9]->pMenuTitle, lines[8]);
  EXPECT_EQ(g_menu.topMenuItem, 5);
  EXPECT_EQ(g_menu.bottomMenuItem, 11);
  // The menu index counts from the top of the window: 9 - 5 = 4.
  EXPECT_EQ(T_MENU_s32GetMenuIndex(), 4);
}

TEST_F(MenuActiveTest, MainMenuHighlightOnTheLastRowScrollsTheWindow) {
  const std::vector<MENU_TITLE> lines = main_lines(20);
  open_main_menu();
  highlight(11, 5, 11);
  U_MENU_bRegisterMainActionMenu(phrases_.make("above"), setup_, static_cast<MENU_PRIORITY>(101), noop, FALSE, M_BASIC);
  pump();
  EXPECT_EQ(g_menu.activeMenuItemIndex, 12);
  EXPECT_EQ(g_menu.activeMenuList[12]->pMenuTitle, lines[11]);
  EXPECT_EQ(g_menu.topMenuItem, 6);
  EXPECT_EQ(g_menu.bottomMenuItem, 12);
}

// With its line gone, the highlight has nothing to follow. It is switched off, its title is
// cleared and the window returns to the top: 0 to 6, seven of the nine lines left.
TEST_F(MenuActiveTest, MainMenuHighlightOfARemovedLineIsCleared) {
  const std::vector<MENU_TITLE> lines = main_lines(10);
  open_main_menu();
  highlight(9, 3, 9);
  U_MENU_bUnregisterMainMenuItem(lines[9], setup_);
  pump();
  EXPECT_FALSE(g_menu.bMenuItemActive);
  EXPECT_EQ(g_menu.pActiveItemTitle, nullptr);
  EXPECT_EQ(g_menu.activeMenuItemIndex, 0);
  EXPECT_EQ(g_menu.topMenuItem, 0);
  EXPECT_EQ(g_menu.bottomMenuItem, 6);
}

// Unlike the main menu, a sub-menu keeps the row: the index stays at 8 while the lines shift, so
// the highlight ends up on the line that was above it, lines[7].
TEST_F(MenuActiveTest, SubMenuHighlightKeepsItsRow) {
  // The array is handed over by address; static storage keeps that address valid after the test
  // body returns.
  static MENU_TITLE names[1];
  names[0] = phrases_.make("Sub");
  U_MENU_bRegisterMainSubMenu(phrases_.make("More"), setup_, MENU_PRIORITY_1, names, names, nullptr, 1, M_BASIC);
  // The sub-menu is taken in first, because the lines registered below name it as their parent.
  pump();
  std::vector<MENU_TITLE> lines;
  for (int i = 0; i < 20; ++i) {
    lines.push_back(phrases_.make("s" + std::to_string(i)));
    U_MENU_bRegisterSubMenuActionMenu(lines.back(), names[0], nullptr, static_cast<MENU_PRIORITY>(100 + 2 * i), noop,
                                      FALSE, M_BASIC);
  }
  pump();
  // One level down, with the first sub-menu slot open at that level. The three fields together
  // select the list that the update builds.
  g_menu.activeMenu = MAIN_SUB_MENU;
  g_menu.menuLevel = 1;
  g_menu.activeSubMenu[0] = 0;
  T_MENU_vUpdateActiveMenuList();
  ASSERT_EQ(g_menu.numActiveMenuItems, 20);
  g_menu.bMenuItemActive = TRUE;
  g_menu.activeMenuItemIndex = 8;
  g_menu.topMenuItem = 5;
  g_menu.bottomMenuItem = 11;
  U_MENU_bRegisterSubMenuActionMenu(phrases_.make("above"), names[0], nullptr, static_cast<MENU_PRIORITY>(101), noop,
                                    FALSE, M_BASIC);
  pump();
  EXPECT_EQ(g_menu.activeMenuItemIndex, 8);
  EXPECT_EQ(g_menu.activeMenuList[8]->pMenuTitle, lines[7]);
  EXPECT_EQ(g_menu.topMenuItem, 5);
  EXPECT_EQ(g_menu.bottomMenuItem, 11);
  EXPECT_EQ(T_MENU_aGetActiveMenuTitle(), names[0]);
}

// The express menu mixes the two behaviours: the highlight follows its line from index 4 to 5, and
// the window stays at 2 to 8 because 5 is still inside it.
TEST_F(MenuActiveTest, ExpressWindowStaysWhileTheHighlightFollowsItsLine) {
  std::vector<MENU_TITLE> lines;
  const LAYER_ID view = static_cast<LAYER_ID>(21);
  for (int i = 0; i < 10; ++i) {
    lines.push_back(phrases_.make("e" + std::to_string(i)));
    U_MENU_bRegisterHotActionMenu(lines.back(), nullptr, static_cast<MENU_PRIORITY>(100 + 2 * i), noop, FALSE, M_BASIC,
                                  view, SPLIT_FULL_WINDOW);
  }
  pump();
  g_menu.activeMenu = EXPRESS_MENU;
  g_menu.activeHotMenu = 0;
  T_MENU_vUpdateActiveMenuList();
  g_menu.activeMenuItemIndex = 4;
  g_menu.topMenuItem = 2;
  g_menu.bottomMenuItem = 8;
  // The other lines start at priority 100, so MENU_PRIORITY_0 puts this one ahead of them all and
  // each of them moves down by one.
  U_MENU_bRegisterHotActionMenu(phrases_.make("top"), nullptr, MENU_PRIORITY_0, noop, FALSE, M_BASIC, view,
                                SPLIT_FULL_WINDOW);
  pump();
  EXPECT_EQ(g_menu.activeMenuItemIndex, 5);
  EXPECT_EQ(g_menu.activeMenuList[5]->pMenuTitle, lines[4]);
  EXPECT_EQ(g_menu.topMenuItem, 2);
  EXPECT_EQ(g_menu.bottomMenuItem, 8);
  EXPECT_EQ(T_MENU_u32GetHotMenuView(), 21u);

  // Removing lines below: the window would reach past the end and moves up.
  for (int i = 5; i < 10; ++i) U_MENU_bUnregisterHotMenuItem(lines[i], view, SPLIT_FULL_WINDOW);
  pump();
  // Eleven lines less five leaves "top" and e0 to e4. Six lines do not fill seven rows, so the
  // window becomes 0 to 5, and the highlight is still on e4.
  EXPECT_EQ(g_menu.numActiveMenuItems, 6);
  EXPECT_EQ(g_menu.topMenuItem, 0);  // shorter than the window
  EXPECT_EQ(g_menu.bottomMenuItem, 5);
  EXPECT_EQ(g_menu.activeMenuList[g_menu.activeMenuItemIndex]->pMenuTitle, lines[4]);

  // The highlighted line removed: the first line.
  U_MENU_bUnregisterHotMenuItem(lines[4], view, SPLIT_FULL_WINDOW);
  pump();
  EXPECT_EQ(g_menu.activeMenuItemIndex, 0);
}

// On this layer the list is filtered by title: the View_ titles pass, and so does a line whose
// text names NMEA 2000. What passes keeps the order of registration, as all the lines have the
// same priority.
TEST_F(MenuActiveTest, TheViewsSelectorListsOnlyViewGroupsAndNmea2000Lines) {
  const LAYER_ID views = VIRTUAL_DISPLAY_VIEW_LAYER;
  const MENU_TITLE nmea = phrases_.make("NMEA 2000 Gauges"), other = phrases_.make("Sonar Zoom");
  // One digit short of "NMEA 2000", so a match on a shorter piece of the text would wrongly let it
  // in.
  const MENU_TITLE almost = phrases_.make("NMEA 200");
  for (MENU_TITLE t : {&View_Sonar, other, &View_Chart, nmea, almost, &View_Radar, &View_System}) {
    U_MENU_bRegisterHotActionMenu(t, nullptr, NO_PRIORITY, noop, FALSE, M_BASIC, views, SPLIT_FULL_WINDOW);
  }
  // The same title on an ordinary view makes a second express menu, so the selector has to be
  // looked up by its view below instead of by a fixed slot.
  U_MENU_bRegisterHotActionMenu(other, nullptr, NO_PRIORITY, noop, FALSE, M_BASIC, static_cast<LAYER_ID>(21),
                                SPLIT_FULL_WINDOW);
  pump();
  g_menu.activeMenu = EXPRESS_MENU;
  for (U8 i = 0; i < NUM_HOT_MENUS; ++i) {
    if (g_menu.hotMenus[i].view == views) g_menu.activeHotMenu = i;
  }
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(listed(), (std::vector<MENU_TITLE>{&View_Sonar, &View_Chart, nmea, &View_Radar, &View_System}));
}

TEST_F(MenuActiveTest, TheQuickSetupMenuListsEveryLineInAWindowOfFour) {
  // The lines are registered with M_DIAGNOSTIC first, to show that the user's level plays no part
  // in this menu.
  static const MENU_LIMITS kLimits[] = {{U_NONE, 0, 10, 1}};
  for (int i = 0; i < 3; ++i) {
    U_MENU_bRegisterQuickSliderMenu(phrases_.make("q" + std::to_string(i)), MENU_PRIORITY_1, FOURCC("SQQQ"), kLimits,
                                    nullptr, nullptr, nullptr, M_DIAGNOSTIC);
  }
  pump();
  g_menu.activeMenu = QUICK_SETUP_MENU;
  // A stale window start: with three lines the last index is 2, so 3 is past the end and the
  // update must bring it back to 0.
  g_menu.topMenuItem = 3;
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(g_menu.numActiveMenuItems, 3);  // no level filter
  EXPECT_EQ(g_menu.topMenuItem, 0);
  EXPECT_EQ(g_menu.bottomMenuItem, 2);
  for (int i = 3; i < 6; ++i) {
    U_MENU_bRegisterQuickSliderMenu(phrases_.make("q" + std::to_string(i)), MENU_PRIORITY_1, FOURCC("SQQQ"), kLimits,
                                    nullptr, nullptr, nullptr, M_BASIC);
  }
  pump();
  // Six lines are listed, but the window stops at four rows, 0 to 3. With three lines it ended at
  // the last of them, 2.
  EXPECT_EQ(g_menu.numActiveMenuItems, 6);
  EXPECT_EQ(g_menu.bottomMenuItem, 3);
}

// Registers five lines more than the list takes, so the surplus has to be left out when the list
// is built.
TEST_F(MenuActiveTest, AtMost80LinesAreListed) {
  main_lines(85);
  open_main_menu();
  EXPECT_EQ(g_menu.numActiveMenuItems, 80);
}

TEST_F(MenuActiveTest, ClosingGivesBackTheKeysAndKeepsExitForAGracePeriod) {
  main_lines(3);
  open_main_menu();
  // This flag says that the menu holds its keys. Closing gives keys back only when it is set.
  g_menu.bViewkeysRegistered = TRUE;
  // FALSE means that no other menu follows, so activeMenu ends as NO_MENU; the second close below
  // passes TRUE and leaves it alone.
  T_MENU_vDoRemoveMenus(FALSE);
  EXPECT_EQ(g_removedLayers,
            (std::vector<LAYER_ID>{CONFIRM_MENU_LAYER, SUB_MENU_LAYER, MAIN_MENU_LAYER, EXPRESS_MENU_LAYER}));
  EXPECT_EQ(g_releasedKeys, std::vector<U32>{MENU_KEYS_ALL_BUT_EXIT});
  // The close only asks for the grace period; the menu task arms its own
  // timer in its own thread.
  EXPECT_TRUE(g_menu.bExitGraceWanted);
  EXPECT_FALSE(g_menu.bExitGraceRunning);
  // The test supplies the timer itself, and it must exist before the grace period is served, since
  // serving arms it.
  g_menu.pExitTimer = L_TIMER_Allocate();
  T_MENU_vServeExitGrace();
  EXPECT_TRUE(g_menu.bExitGraceRunning);
  EXPECT_EQ(g_menu.pExitTimer->Semaphore, SEMA_TIMER_EXIT_KEY);
  EXPECT_EQ(L_TIMER_GetRemaining(g_menu.pExitTimer), MENU_EXIT_GRACE_MS);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  // Starts from a value that is not NO_MENU, so a fetch that finds nothing cannot pass for a
  // published one.
  U32 published = 99;
  H_DATABASE_bFetchU32(FOURCC("CMNU"), &published, nullptr, nullptr);
  EXPECT_EQ(published, static_cast<U32>(NO_MENU));

  // Closed again while the grace timer runs: EXIT goes back at once.
  g_releasedKeys.clear();
  open_main_menu();
  g_menu.bViewkeysRegistered = TRUE;
  T_MENU_vDoRemoveMenus(TRUE);
  EXPECT_EQ(g_releasedKeys, (std::vector<U32>{MENU_KEYS_ALL_BUT_EXIT, MENU_KEY_EXIT}));
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);  // another menu opens at once
  // The test allocated the timer, so it stops and releases it, and clears the pointer so that
  // g_menu does not keep a released timer.
  L_TIMER_Stop(g_menu.pExitTimer);
  L_TIMER_Release(g_menu.pExitTimer);
  g_menu.pExitTimer = nullptr;
}

// Two menus in a row, each giving back exactly what it claimed. The quick menu's keys and the
// cursor go back in a single call.
TEST_F(MenuActiveTest, TheQuickSetupsKeysAreGivenBackOnceAndTheNextMenuKeepsTheMenuKeysClaim) {
  T_MENU_vActivateQuickMenu();
  T_MENU_vRemoveQuickConfigMenu();
  EXPECT_EQ(g_releasedKeys, std::vector<U32>{MENU_KEYS_QUICK | KEY_BIT_CURSOR});
  // The main menu opened and closed after it gives back its own keys alone:
  // the MENU key's claim of the menu task stays, so MENU opens it again.
  g_releasedKeys.clear();
  main_lines(1);
  open_main_menu();
  // Claims the keys through the real call instead of setting the flag by hand, so the claim and
  // the release are checked as a pair.
  T_MENU_vRegisterMenuKeys();
  T_MENU_vDoRemoveMenus(FALSE);
  EXPECT_EQ(g_releasedKeys, std::vector<U32>{MENU_KEYS_ALL_BUT_EXIT});
  // Spells out what matters about the mask: it must not contain the MENU key, whatever else is
  // added to it later.
  for (U32 keys : g_releasedKeys) EXPECT_EQ(keys & KEY_BIT_MENU, 0u);
}

TEST_F(MenuActiveTest, ClosingFoldsAnOpenedSubMenuLineAndKeepsTheExpressPosition) {
  static MENU_TITLE names[1];
  names[0] = phrases_.make("Sub");
  U_MENU_bRegisterHotSubMenu(phrases_.make("More"), nullptr, MENU_PRIORITY_1, names, names, nullptr, 1, M_BASIC,
                             static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterHotActionMenu(phrases_.make("x"), nullptr, MENU_PRIORITY_0, noop, FALSE, M_BASIC,
                                static_cast<LAYER_ID>(21), SPLIT_FULL_WINDOW);
  pump();
  g_menu.activeMenu = EXPRESS_MENU;
  g_menu.activeHotMenu = 0;
  T_MENU_vUpdateActiveMenuList();
  // "x" has priority 0 and comes first, so the sub-menu line is at index 1.
  g_menu.activeMenuItemIndex = 1;
  MENU_ITEM* sub = g_menu.activeMenuList[1];
  // An unfolded line is marked in two places, the flag and the value. Closing must reset both, or
  // the line would be half open the next time.
  sub->parameters.submenu.bIsActive = TRUE;
  sub->value = DB_U32(1);
  T_MENU_vRemoveMenus();
  EXPECT_FALSE(sub->parameters.submenu.bIsActive);
  EXPECT_EQ(sub->value.u32Val, 0u);
  // The position is stored per express menu.
  EXPECT_EQ(g_menu.hotMenus[0].lastUsedMenuItem, 1);
  EXPECT_TRUE(g_releasedKeys.empty());  // the keys were not held
}

// T_MENU_vRemoveMenus treats menus by kind: the quick set-up menu is left open, while a floating
// menu is closed and the navigation side is told through its hook.
TEST_F(MenuActiveTest, TheQuickSetupMenuSurvivesRemoveMenus) {
  g_menu.activeMenu = QUICK_SETUP_MENU;
  T_MENU_vRemoveMenus();
  EXPECT_EQ(g_menu.activeMenu, QUICK_SETUP_MENU);
  static bool cleared;
  // A static is initialised only once, so it is set again here for repeated runs in the same
  // process. It is static so that the lambda can use it without a capture.
  cleared = false;
  hooks_.table.T_NAV_vClearGoToMenu = [] { cleared = true; };
  g_menu.activeMenu = FLOATING_MENU;
  T_MENU_vRemoveMenus();
  EXPECT_TRUE(cleared);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
}

TEST_F(MenuActiveTest, TheSingleCentredMenuClosesWithAllItsKeysAtOnce) {
  static MENU_TITLE choices[2];
  choices[0] = phrases_.make("a");
  choices[1] = phrases_.make("b");
  static const U32 kValues[2] = {5, 6};
  // The stored value decides the selection: 6 is the second entry of kValues, hence the text "b".
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSEL"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const MENU_TITLE title = phrases_.make("pick");
  U_MENU_bRegisterSingleCenteredMenuSelectorMenu(title, FOURCC("SSEL"), 2, choices, kValues, FALSE, TRUE);
  pump();
  EXPECT_TRUE(g_menu.bLoopSelections);
  char text[MENU_VALUE_STRING_SIZE] = {};
  // For text choices the answer is in the buffer and the return value is -1. An unknown title
  // returns -1 as well, so the return value alone does not tell the two apart.
  EXPECT_EQ(T_MENU_u32GetSelection(title, text), static_cast<U32>(-1));
  EXPECT_STREQ(text, "b");
  EXPECT_EQ(T_MENU_u32GetSelection(phrases_.make("other"), text), static_cast<U32>(-1));

  g_menu.bViewkeysRegistered = TRUE;
  T_MENU_vDoRemoveSingleCenteredMenu();
  // This menu has no grace period: EXIT goes back together with the other keys, and no timer is
  // created.
  EXPECT_EQ(g_releasedKeys, std::vector<U32>{MENU_KEYS_ALL});
  EXPECT_EQ(g_menu.pExitTimer, nullptr);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
}

TEST_F(MenuActiveTest, AnIconSelectorInTheSingleCentredMenuAnswersItsChoice) {
  static const char blob[2] = {};
  // Only the addresses matter, two distinct non-null ones. The bytes behind them are no icons and
  // must not be read as such.
  static const ICON* const icons[2] = {reinterpret_cast<const ICON*>(&blob[0]),
                                       reinterpret_cast<const ICON*>(&blob[1])};
  static const U32 kValues[2] = {5, 6};
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSEL"), 6, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  MSG_ADD_SINGLE_CENTERED_MENU_ITEM m{};
  m.descriptor.pMenuName = phrases_.make("icons");
  m.descriptor.control = M_SELECTION_BOX;
  m.descriptor.menuUserLevel = M_BASIC;
  m.descriptor.parameters.selector = {FOURCC("SSEL"), nullptr, icons, kValues, 0, 2};
  // The message is a local, handed straight to the registration function without the mailbox, so
  // no pump is needed.
  T_MENU_vRegisterSingleCenteredMenuItem(&m);
  // For icons the index is the answer: the value 6 is at position 1. There is no text to write, so
  // the buffer may be null.
  EXPECT_EQ(T_MENU_u32GetSelection(m.descriptor.pMenuName, nullptr), 1u);
}

// The cursor key is claimed according to the highlighted line: without repeat on a left/right
// line, with repeat on an action line.
TEST_F(MenuActiveTest, ALeftRightLineUnderTheCursorClaimsTheCursorWithoutRepeat) {
  static MENU_TITLE names[1];
  names[0] = phrases_.make("Sub");
  // Creates the sub-menu directly, with no main-menu line leading to it.
  T_MENU_s32RegisterSubMenu(names, nullptr, 0);
  U_MENU_bRegisterSubMenuLeftRightActionMenu(phrases_.make("lr"), names[0], nullptr, phrases_.make("L"), noop, noop,
                                             phrases_.make("R"), noop, noop, MENU_PRIORITY_1, M_BASIC);
  U_MENU_bRegisterSubMenuActionMenu(phrases_.make("act"), names[0], nullptr, MENU_PRIORITY_2, noop, FALSE, M_BASIC);
  pump();
  g_menu.activeMenu = MAIN_SUB_MENU;
  g_menu.menuLevel = 1;
  g_menu.bMenuItemActive = TRUE;
  g_menu.activeMenuItemIndex = 0;
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(g_cursorClaims, std::vector<BOOLEAN>{FALSE});
  T_MENU_vUpdateActiveMenuList();
  // Updating with the highlight unchanged must not claim again; a new claim is made only when the
  // kind of claim changes, as in the next step.
  EXPECT_EQ(g_cursorClaims.size(), 1u);  // once
  g_menu.activeMenuItemIndex = 1;
  T_MENU_vUpdateActiveMenuList();
  EXPECT_EQ(g_cursorClaims, (std::vector<BOOLEAN>{FALSE, TRUE}));
}

}  // namespace

namespace {

// Calls from other tasks change the menu state only under RES_MENU: while
// the menu layer draws (holding the mutex) they wait.
TEST_F(MenuActiveTest, CallsFromOtherTasksWaitForTheMenuMutex) {
  // Three lines on the Setup tab are the baseline for the counts at the end: 3 while the mutex is
  // held, 4 after it is released.
  main_lines(3);
  struct Case {
    const char* name;
    void (*call)();
    ACTIVE_MENU before, after;
  };
  const Case cases[] = {
      {"UpdateActivateMenu", [] { T_MENU_vUpdateActivateMenu(MAIN_GRP_MENU); }, NO_MENU, MAIN_GRP_MENU},
      {"RemoveMenus", [] { T_MENU_vRemoveMenus(); }, MAIN_MENU, NO_MENU},
      {"DoRemoveSingleCentred", [] { T_MENU_vDoRemoveSingleCenteredMenu(); }, SINGLE_CENTERED_MENU, NO_MENU},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    g_menu.activeMenu = c.before;
    // The test thread takes the part of the drawing menu layer by holding the mutex.
    ASSERT_EQ(L_MUTEX_LockWait(RES_MENU), 0);
    // Atomic because the other thread writes it while this one reads it.
    std::atomic<bool> done{false};
    std::thread other([&] {
      c.call();
      done = true;
    });
    // Waits until the other thread is really queued on the mutex. Without this, the checks below
    // could pass merely because the thread had not started yet.
    ASSERT_TRUE(test_support::eventually([] { return MUTEX_u32Waiters(RES_MENU) == 1; }));
    EXPECT_FALSE(done.load());
    EXPECT_EQ(g_menu.activeMenu, c.before);
    L_MUTEX_Unlock(RES_MENU);
    // The join comes before the last check, so the call has finished and its result is visible
    // here.
    other.join();
    EXPECT_EQ(g_menu.activeMenu, c.after);
  }
  // A registration from the menu task's loop waits the same way.
  ASSERT_EQ(L_MUTEX_LockWait(RES_MENU), 0);
  std::thread loop([] {
    // Uses a title that exists already, so the second thread does not touch the fixture's phrases.
    U_MENU_bRegisterMainActionMenu(&View_Radar, g_menu.mainMenuTabs[SETUP_TAB_PRIORITY].pTabTitle, MENU_PRIORITY_0,
                                   noop, FALSE, M_BASIC);
    pump();
  });
  ASSERT_TRUE(test_support::eventually([] { return MUTEX_u32Waiters(RES_MENU) == 1; }));
  EXPECT_EQ(g_menu.mainMenuTabs[SETUP_TAB_PRIORITY].numMenuItems, 3);
  L_MUTEX_Unlock(RES_MENU);
  loop.join();
  EXPECT_EQ(g_menu.mainMenuTabs[SETUP_TAB_PRIORITY].numMenuItems, 4);
}

}  // namespace

namespace {

// With the default hooks, closing posts the layer removals to the view task
// and the keys back to the keyboard task.
TEST_F(MenuActiveTest, ClosingTellsTheViewAndKeyboardTasks) {
  // Installing again drops the recorders from SetUp, so the calls end up as messages in the
  // mailboxes.
  peers_.uninstall();
  peers_.install();
  // The mailboxes of the view and keyboard tasks are published in the database, where the senders
  // look them up.
  H_DATABASE_bUpdateEverythingU32(FOURCC("TVUE"), M_VIEW, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), M_KEYB, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  g_menu.activeMenu = MAIN_MENU;
  g_menu.bViewkeysRegistered = TRUE;
  T_MENU_vDoRemoveMenus(FALSE);
  std::vector<LAYER_ID> layers;
  // Receiving from an empty mailbox gives null, which ends the loop. Each message is freed only
  // after its last field has been read.
  while (MSGHEADER* m = L_MBOX_Receive(M_VIEW)) {
    auto* msg = reinterpret_cast<MSG_UNREGISTER_LAYER*>(m);
    EXPECT_EQ(msg->header.Cmd, CMD_ID_UNREGISTER_LAYER);
    layers.push_back(msg->layer);
    H_MEMORY_vDumpMail(m);
  }
  EXPECT_EQ(layers, (std::vector<LAYER_ID>{CONFIRM_MENU_LAYER, SUB_MENU_LAYER, MAIN_MENU_LAYER, EXPRESS_MENU_LAYER}));
  MSGHEADER* k = L_MBOX_Receive(M_KEYB);
  ASSERT_NE(k, nullptr);
  auto* keys = reinterpret_cast<MSG_UNREGISTER_FOR_KEYS*>(k);
  EXPECT_EQ(keys->header.Cmd, CMD_ID_UNREGISTER_FOR_KEYS);
  EXPECT_EQ(keys->keys, MENU_KEYS_ALL_BUT_EXIT);
  // The message carries the mailbox of the menu task, so the keyboard task knows whose claim is
  // given up.
  EXPECT_EQ(keys->mailbox, M_MENU);
  H_MEMORY_vDumpMail(k);
  // Nothing more follows: EXIT is not given back yet on this first close.
  EXPECT_EQ(L_MBOX_Receive(M_KEYB), nullptr);
}

}  // namespace

namespace {

// The open tab of a tabbed menu: a window of 7 lines, 4 in the Dromel menu.
TEST_F(MenuActiveTest, TabbedMenusShowTheirActiveTabInTheirWindow) {
  static MENU_TITLE tabs[2];
  tabs[0] = phrases_.make("T0");
  tabs[1] = phrases_.make("T1");
  // Marks the second tab as the active one. The single line on tabs[0] is there to show that lines
  // of the other tab are not counted.
  static BOOLEAN flags[2] = {FALSE, TRUE};
  const MENU_TITLE other = phrases_.make("Other");
  for (MENU_TITLE menu : {&Dromel, other}) {
    U_MENU_bRegisterMainTabMenu(menu, setup_, MENU_PRIORITY_1, tabs, 2, nullptr, nullptr, nullptr, flags, M_BASIC);
    for (int i = 0; i < 6; ++i) {
      U_MENU_bRegisterTabMenuActionMenu(phrases_.make("t" + std::to_string(i)), menu, tabs[1], nullptr,
                                        static_cast<MENU_PRIORITY>(100 + i), noop, FALSE, M_BASIC);
    }
    U_MENU_bRegisterTabMenuActionMenu(phrases_.make("t0 line"), menu, tabs[0], nullptr, MENU_PRIORITY_1, noop, FALSE,
                                      M_BASIC);
  }
  pump();
  struct Case {
    S32 slot;
    S32 bottom;
  };
  // Slots follow the order of registration, so slot 0 is Dromel. Both menus list six lines: four
  // rows end at index 3, while seven rows are not filled and end at the last line, 5.
  for (const Case& c : {Case{0, 3}, Case{1, 5}}) {
    g_menu.activeMenu = MAIN_TAB_MENU;
    g_menu.activeTabMenu = c.slot;
    g_menu.activeMenuItemIndex = 0;
    g_menu.topMenuItem = 0;
    T_MENU_vUpdateActiveMenuList();
    EXPECT_EQ(g_menu.numActiveMenuItems, 6) << c.slot;
    EXPECT_EQ(g_menu.bottomMenuItem, c.bottom) << c.slot;
  }
}

}  // namespace
