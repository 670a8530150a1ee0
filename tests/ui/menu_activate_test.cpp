// Opening of the other menu kinds: the tabbed menu with its tab row, info,
// floating and single-centred menus on request, the express menu following
// the pane, its collapsed form, and the express lines that act at once.
#include <gtest/gtest.h>

#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/u_wstring.h"
#include "menu_env.h"
#include "ui_env.h"
#include "ui/t_menu_phrases.h"

namespace {

using menu_test::MenuTest;
using menu_test::pump;

// Results recorded by the stubs and actions below. The stubs are lambdas that capture nothing, so
// they can only report through namespace-scope variables, and SetUp clears these before each test.
// In g_clicks true is a good key click and false a bad one.
std::vector<bool> g_clicks;
// Layers in the order they were registered, so back() is the one opened last. The sub menu stub
// takes no layer argument and records SUB_MENU_LAYER itself, so both kinds can be compared the
// same way.
std::vector<LAYER_ID> g_layers;
int g_goto = 0;
int g_exit = 0;
int g_hot = 0;
void go() { ++g_goto; }
void leave() { ++g_exit; }
void hot() { ++g_hot; }
void act() {}

// Runs the menu task's message handler on the test's own thread, with the neighbouring calls
// replaced by stubs that record or do nothing. Registrations go through the mailbox and need
// pump() or handle_all() before their effect can be checked, while key() calls the handler
// directly and takes effect at once.
class MenuActivateTest : public MenuTest {
 protected:
  void SetUp() override {
    MenuTest::SetUp();
    COLOR_vResetForTests();
    H_DATABASE_bUpdateValueU32(FOURCC("SMDL"), 622, P_NORMAL);
    U_WSTRING_vUpdateCurrentLanguage();
    G_TRUETYPE_vResetForTests();
    // A failed ASSERT here ends SetUp and skips the test body, but TearDown still runs and resets
    // the fonts.
    ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
    menu_test::publish_menu_mailbox();
    g_clicks.clear();
    g_layers.clear();
    g_goto = g_exit = g_hot = 0;
    peers_.table.vKeyClick = [](BOOLEAN good) { g_clicks.push_back(good != FALSE); };
    peers_.table.vRegisterLayer = [](DRAW_FUNCTION*, LAYER_ID l) { g_layers.push_back(l); };
    peers_.table.vUnRegisterLayer = [](LAYER_ID) {};
    peers_.table.vRegisterKeys = [](U32, KEY_STATE, BOOLEAN, BOOLEAN, CURSOR_MODE, KEY_USAGE) {};
    peers_.table.vUnregisterKeys = [](U32) {};
    peers_.table.vRegisterCursorKey = [](BOOLEAN) {};
    peers_.table.vRegisterSubMenuLayer = []() { g_layers.push_back(SUB_MENU_LAYER); };
    // The tab comes last, when the stubs are already in place for whatever handling the message
    // calls. Main menu lines in the tests are registered under this title, so it has to be handled
    // before them.
    setup_ = phrases_.make("Setup");
    U_MENU_bRegisterTab(setup_, SETUP_TAB_PRIORITY, nullptr, M_BASIC);
    pump();
  }
  void TearDown() override {
    MenuTest::TearDown();
    G_TRUETYPE_vResetForTests();
  }
  // Empties the menu mailbox, including messages the handler itself posts there while the loop
  // runs. Each message is released only after the handler returns, because the handler reads it in
  // place.
  static void handle_all() {
    while (MSGHEADER* m = L_MBOX_Receive(M_MENU)) {
      T_MENU_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(m));
      H_MEMORY_vDumpMail(m);
    }
  }
  // Sends one press straight to the handler from a message on the stack, so nothing here is
  // released with H_MEMORY_vDumpMail. Only the cursor key also gets a release, with the cursor
  // back at CURSOR_UP; for the other keys the tests see the effect of the press alone.
  static void key(U32 k, CURSOR_POSITION c = CURSOR_UP) {
    MSG_KEY_CHANGE m{};
    m.header.Cmd = CMD_ID_KEY_CHANGE;
    m.key = k;
    m.state = KEY_DOWN;
    m.count = 1;
    m.cursor = c;
    T_MENU_vHandleMessage(&m.header);
    MSG_KEY_CHANGE up = m;
    up.state = KEY_UP;
    up.cursor = CURSOR_UP;
    if (k == KEY_BIT_CURSOR) T_MENU_vHandleMessage(&up.header);
  }
  static U32 cmnu() {
    // Starts at 99 rather than 0, so a fetch that wrote nothing would show up as 99 and not pass
    // for a cleared entry.
    U32 v = 99;
    H_DATABASE_bFetchU32(FOURCC("CMNU"), &v, nullptr, nullptr);
    return v;
  }
  static void put(FOURCHARID id, S32 v) {
    H_DATABASE_bUpdateEverythingS32(id, v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  MENU_TITLE setup_ = nullptr;
};

// An 800 by 480 drawing target with two 16-bit pixels to a word: 800 * 480 / 2 = 192000 words,
// plus 2 spare. It is filled with 0x001F, so a pixel that still reads 0x001F was not drawn over.
// The bitmap refers to the buffer in words, so a copied Screen would still draw into the first
// one's pixels.
struct Screen {
  BITMAP bmp{};
  std::vector<U32> words = std::vector<U32>(800 * 480 / 2 + 2, 0);
  Screen() {
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, 0x001F);
  }
  // Takes y in the coordinates of the drawing code and converts it to a bitmap row; x is used as
  // it is.
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
};

TEST_F(MenuActivateTest, ALineAddedOrRemovedWhileAMenuIsOpenRedrawsTheScreen) {
  const MENU_TITLE first = phrases_.make("First");
  const MENU_TITLE later = phrases_.make("Later");
  U_MENU_bRegisterMainActionMenu(first, setup_, MENU_PRIORITY(90), act, FALSE, M_BASIC);
  pump();
  // Closed menu: the registration changes the lists only.
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  U_MENU_bRegisterMainActionMenu(later, setup_, MENU_PRIORITY(91), act, FALSE, M_BASIC);
  pump();
  EXPECT_FALSE(ui_test::signalled(SEMA_VIEW_UPDATE));

  key(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, MAIN_MENU);
  // Clearing the semaphore before each step makes the signal checked afterwards belong to that
  // step alone, not to the opening of the menu or the step before.
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  U_MENU_bUnregisterMainMenuItem(later, setup_);
  pump();
  EXPECT_TRUE(ui_test::signalled(SEMA_VIEW_UPDATE));
  L_SEMA_SetPending(SEMA_VIEW_UPDATE);
  U_MENU_bRegisterMainActionMenu(later, setup_, MENU_PRIORITY(91), act, FALSE, M_BASIC);
  pump();
  EXPECT_TRUE(ui_test::signalled(SEMA_VIEW_UPDATE));
}

TEST_F(MenuActivateTest, TheTabbedMenuOpensOnItsTabRowAndLeadsBack) {
  // Static because the menu keeps the pointer: setting flags[1] further down changes what EAST
  // does without another registration. The titles are filled in at run time since they come from
  // the fixture's phrases_.
  static BOOLEAN flags[2] = {TRUE, FALSE};
  static MENU_TITLE tabs[2];
  tabs[0] = phrases_.make("Depth");
  tabs[1] = phrases_.make("Speed");
  const MENU_TITLE tabbed = phrases_.make("Trolling");
  U_MENU_bRegisterMainActionMenu(phrases_.make("First"), setup_, MENU_PRIORITY(90), act, FALSE, M_BASIC);
  U_MENU_bRegisterMainTabMenu(tabbed, setup_, MENU_PRIORITY(100), tabs, 2, nullptr, nullptr, nullptr, flags, M_BASIC);
  pump();
  U_MENU_bRegisterTabMenuActionMenu(phrases_.make("Auto"), tabbed, tabs[0], nullptr, MENU_PRIORITY(5), act, FALSE,
                                    M_BASIC);
  U_MENU_bRegisterTabMenuActionMenu(phrases_.make("Manual"), tabbed, tabs[0], nullptr, MENU_PRIORITY(6), act, FALSE,
                                    M_BASIC);
  pump();
  key(KEY_BIT_MENU);
  key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  // From the freshly opened menu it takes two presses to reach index 1, the tabbed menu's line,
  // which sorts after "First" (priority 100 against 90).
  key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  ASSERT_EQ(g_menu.activeMenuItemIndex, 1);
  svc_clock::advance_ms(600);
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenu, MAIN_TAB_MENU);
  EXPECT_EQ(cmnu(), static_cast<U32>(MAIN_TAB_MENU));
  EXPECT_EQ(g_layers.back(), TAB_MENU_LAYER);
  EXPECT_FALSE(g_menu.bTabMenuItemActive);
  // Only the lines of the tab in front are counted: "Auto" and "Manual" belong to Depth, and
  // Speed, which has none, gives 0 below.
  EXPECT_EQ(g_menu.numActiveMenuItems, 2);

  // The other tab's flag is off: EAST on the tab row stays, with the bad click.
  svc_clock::advance_ms(600);
  // Drops the clicks made on the way here, so the list holds just the answer to the refused EAST.
  g_clicks.clear();
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_menu.tabMenus[g_menu.activeTabMenu].activeTab, 0);
  EXPECT_EQ(g_clicks, std::vector<bool>{false});
  flags[1] = TRUE;
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_menu.tabMenus[g_menu.activeTabMenu].activeTab, 1);
  EXPECT_EQ(g_menu.numActiveMenuItems, 0);
  key(KEY_BIT_CURSOR, CURSOR_WEST);
  // Speed is switched off again once Depth is back in front. The array is static, so a repeated
  // run in the same process also starts from the value left here.
  flags[1] = FALSE;

  // Drawn at the left edge, at least 410 wide, the tab row focused.
  Screen s;
  T_MENU_vDrawTabMenuLayer(&s.bmp, nullptr);
  EXPECT_GE(g_menu.minMenuWidth, 410u);
  EXPECT_EQ(s.at(0, 441), 0x0000);
  EXPECT_EQ(s.at(static_cast<S32>(g_menu.minMenuWidth) + 1, 460), 0x0000);
  EXPECT_EQ(s.at(1, 420), 0xFDC4);  // the focus on the tab row

  // SOUTH moves the focus from the tab row into the lines. EXIT then unwinds one level at a time:
  // first back to the tab row, then to the main menu.
  key(KEY_BIT_CURSOR, CURSOR_SOUTH);
  EXPECT_TRUE(g_menu.bTabMenuItemActive);
  key(KEY_BIT_EXIT);
  EXPECT_FALSE(g_menu.bTabMenuItemActive);
  EXPECT_EQ(g_menu.activeMenu, MAIN_TAB_MENU);
  key(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, MAIN_MENU);
  EXPECT_EQ(cmnu(), static_cast<U32>(MAIN_MENU));
  EXPECT_EQ(g_menu.activeMenuItemIndex, 1);  // back on the tabbed menu's line
}

TEST_F(MenuActivateTest, AnInfoMenuShowsTheListedLinesAndAnUnknownOneChangesNothing) {
  const MENU_TITLE info = phrases_.make("Waypoint");
  U_MENU_bRegisterInfoMenu(info);
  pump();
  static MENU_TITLE lines[3];
  for (int i = 0; i < 3; ++i) {
    lines[i] = phrases_.make("Info " + std::to_string(i));
    U_MENU_bRegisterInfoActionMenu(lines[i], info, static_cast<MENU_PRIORITY>(10 + i), act, FALSE, M_BASIC);
  }
  pump();
  U_MENU_ActivateInfoMenu(phrases_.make("Never registered"), lines, 3, FALSE, nullptr);
  handle_all();
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  // Leaves out the middle line, so entry 1 of the active list must be lines[2]; a menu that
  // ignored the list and showed all the registered lines would have 3 entries with lines[1] there.
  const MENU_TITLE shown[2] = {lines[0], lines[2]};
  U_MENU_ActivateInfoMenu(info, shown, 2, TRUE, "Buoy 7");
  handle_all();
  EXPECT_EQ(g_menu.activeMenu, INFO_MENU);
  EXPECT_EQ(cmnu(), static_cast<U32>(INFO_MENU));
  ASSERT_EQ(g_menu.numActiveMenuItems, 2);
  EXPECT_EQ(g_menu.activeMenuList[1]->pMenuTitle, lines[2]);
  EXPECT_STREQ(g_menu.infoMenus[g_menu.activeInfoMenu].aStrAltName, "Buoy 7");
  EXPECT_EQ(g_layers.back(), SUB_MENU_LAYER);
  Screen s;
  T_MENU_vDrawSubMenuLayer(&s.bmp, nullptr);
  EXPECT_EQ(g_menu.activeItemAnchor.y, 386);
  key(KEY_BIT_INFO);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
}

TEST_F(MenuActivateTest, TheGoToFloatingMenuTakesItsFirstActionForGotoAndExitCallsItsHandler) {
  // The third argument, leave, is the exit handler counted in g_exit.
  U_MENU_bRegisterFloatingMenu(&GoTo_, nullptr, leave, FALSE, nullptr);
  handle_all();
  // Priority 5 puts go ahead of act at priority 6. Since act counts nothing, g_goto rises only
  // when the first action runs, and it reaches 2 because MARK triggers that action just as GOTO
  // does.
  U_MENU_bRegisterFloatingActionMenu(&GoTo_, phrases_.make("Go to cursor"), nullptr, MENU_PRIORITY(5), go, FALSE,
                                     M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(&GoTo_, phrases_.make("Go to waypoint"), nullptr, MENU_PRIORITY(6), act, FALSE,
                                     M_BASIC);
  handle_all();
  U_MENU_ActivateFloatingMenu(&GoTo_);
  handle_all();
  ASSERT_EQ(g_menu.activeMenu, FLOATING_MENU);
  EXPECT_EQ(g_menu.numActiveMenuItems, 2);
  key(KEY_BIT_GOTO);
  EXPECT_EQ(g_goto, 1);
  key(KEY_BIT_MARK);
  EXPECT_EQ(g_goto, 2);
  // A second activation while it is open is dropped.
  U_MENU_ActivateFloatingMenu(&GoTo_);
  handle_all();
  EXPECT_EQ(g_menu.activeMenu, FLOATING_MENU);
  // One EXIT is enough to close the menu and calls the handler once, so the second activation left
  // no further menu underneath.
  key(KEY_BIT_EXIT);
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  EXPECT_EQ(g_exit, 1);
}

TEST_F(MenuActivateTest, TheSingleCentredPopUpEditsACopyOfAnExistingLine) {
  static const U32 values[2] = {0, 1};
  static MENU_TITLE choices[2];
  choices[0] = phrases_.make("Off");
  choices[1] = phrases_.make("On");
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSC1"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const MENU_TITLE line = phrases_.make("Track");
  U_MENU_bRegisterMainSelectorMenu(line, setup_, MENU_PRIORITY(100), FOURCC("SSC1"), 2, choices, values, M_BASIC);
  pump();
  // A title that no line carries opens nothing.
  U_MENU_vActivateSingleCenteredMenu(phrases_.make("Nowhere"), static_cast<LAYER_ID>(0), TRUE, TRUE, setup_);
  handle_all();
  EXPECT_EQ(g_menu.activeMenu, NO_MENU);
  U_MENU_vActivateSingleCenteredMenu(line, static_cast<LAYER_ID>(0), TRUE, TRUE, setup_);
  handle_all();
  ASSERT_EQ(g_menu.activeMenu, SINGLE_CENTERED_MENU);
  ASSERT_EQ(g_menu.numActiveMenuItems, 1);
  MENU_ITEM* copy = g_menu.activeMenuList[0];
  // "Track" is the only line under Setup, so pFirstItem is the original and a different pointer
  // means the pop-up has its own item. Both use the database entry SSC1, which is why the edits
  // below are read from there.
  EXPECT_NE(copy, g_menu.mainMenuTabs[SETUP_TAB_PRIORITY].pFirstItem);
  EXPECT_TRUE(g_menu.bLoopSelections);
  svc_clock::advance_ms(600);
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  // 9 is neither of the two selectable values, so a fetch that wrote nothing cannot pass as a
  // result.
  U32 v = 9;
  H_DATABASE_bFetchU32(FOURCC("SSC1"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 1u);  // the copy writes the line's item
  // The value was already the last choice, 1; with bLoopSelections set, EAST goes round to the
  // first, 0, instead of stopping.
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  H_DATABASE_bFetchU32(FOURCC("SSC1"), &v, nullptr, nullptr);
  EXPECT_EQ(v, 0u);  // looped
  // No title bar on the pop-up.
  Screen s;
  T_MENU_vDrawSubMenuLayer(&s.bmp, nullptr);
  // Keeps the sampled column on the screen should the anchor lie left of it.
  const S32 x = std::max(T_MENU_s32FindLeftMenuAnchor(), 0);
  EXPECT_NE(s.at(x + 5, 460), 0x3A08);
  EXPECT_EQ(s.at(x, 439 - 54), 0x0000);
}

TEST_F(MenuActivateTest, TheExpressMenuFollowsThePaneAndCollapsesToItsLine) {
  put(FOURCC("CVEW"), 20);
  put(FOURCC("CVAS"), SPLIT_LEFT_WINDOW);
  // One express menu per pane of view 20, each with three lines. The pane number in the title
  // keeps the six titles distinct.
  for (SPLIT_WINDOW_TYPE pane : {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW}) {
    U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), pane);
    pump();
    for (int i = 0; i < 3; ++i) {
      U_MENU_bRegisterHotActionMenu(phrases_.make(std::to_string(pane) + " line " + std::to_string(i)), nullptr,
                                    static_cast<MENU_PRIORITY>(10 + i), act, FALSE, M_BASIC, static_cast<LAYER_ID>(20),
                                    pane);
    }
    pump();
  }
  // Looks up which slot holds the right pane instead of relying on the order of registration.
  const S32 rightSlot = g_menu.hotMenus[1].type == SPLIT_RIGHT_WINDOW ? 1 : 0;
  // A remembered line other than the first, so that index 2 after the switch shows the menu
  // restored it and did not just start at the top.
  g_menu.hotMenus[rightSlot].lastUsedMenuItem = 2;
  key(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  EXPECT_NE(g_menu.activeHotMenu, rightSlot);
  put(FOURCC("CVAS"), SPLIT_RIGHT_WINDOW);
  // The change notice is built by hand and carries the same value as the database entry written
  // above, so the handler finds the right pane whichever of the two it reads.
  MESSAGE_NEW_DATA m{};
  m.Header.Cmd = CMD_ID_NEW_DATA;
  m.FourCharId = FOURCC("CVAS");
  m.dbValue = DB_S32(SPLIT_RIGHT_WINDOW);
  T_MENU_vHandleMessage(&m.Header);
  EXPECT_EQ(g_menu.activeHotMenu, rightSlot);
  EXPECT_EQ(g_menu.activeMenuItemIndex, 2);

  // Collapsed on the middle line: frame above and below, both markers.
  key(KEY_BIT_CURSOR, CURSOR_NORTH);
  ASSERT_EQ(g_menu.activeMenuItemIndex, 1);
  Screen list;
  T_MENU_vDrawHotMenuLayer(&list.bmp, nullptr);
  g_menu.bShowMenuList = FALSE;
  // A fresh screen for the collapsed drawing, so no pixel of the full list drawn before can be
  // mistaken for part of it.
  Screen s;
  T_MENU_vDrawHotMenuLayer(&s.bmp, nullptr);
  // Read after the collapsed drawing, as the sampled points are all offsets from the anchor in
  // force for it.
  const S32 ax = g_menu.activeItemAnchor.x;
  const S32 ay = g_menu.activeItemAnchor.y;
  EXPECT_EQ(s.at(ax, ay - 24), 0x0000);
  EXPECT_EQ(s.at(ax, ay + 77), 0x0000);
  EXPECT_EQ(s.at(ax + 5, ay + 60), 0x5ACB);
  EXPECT_EQ(s.at(ax + 5, ay - 20), 0x5ACB);
  // The next check samples this row, which must lie inside the 480 rows of the bitmap.
  ASSERT_LT(ay + 90, 480);
  EXPECT_EQ(s.at(ax + 5, ay + 90), 0x001F);  // nothing of the list above
}

TEST_F(MenuActivateTest, ExpressSubMenuLinesOpenOutThenOpenTheChosenSubMenu) {
  // View and pane match the express menu registered below, so the MENU key opens that one; in the
  // tests without an express menu it opens the main menu.
  put(FOURCC("CVEW"), 20);
  put(FOURCC("CVAS"), SPLIT_FULL_WINDOW);
  U_MENU_bRegisterExpressMenu(static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  static MENU_TITLE names[2];
  names[0] = phrases_.make("Sonar views");
  names[1] = phrases_.make("Chart views");
  U_MENU_bRegisterHotSubMenuWithNoArrow(phrases_.make("Views"), nullptr, MENU_PRIORITY(10), names, names, nullptr, 2,
                                        M_BASIC, static_cast<LAYER_ID>(20), SPLIT_FULL_WINDOW);
  pump();
  for (int i = 0; i < 2; ++i) {
    U_MENU_bRegisterSubMenuActionMenu(phrases_.make("in " + std::to_string(i)), names[i], nullptr, MENU_PRIORITY(5),
                                      hot, FALSE, M_BASIC);
  }
  pump();
  key(KEY_BIT_MENU);
  ASSERT_EQ(g_menu.activeMenu, EXPRESS_MENU);
  key(KEY_BIT_CURSOR, CURSOR_WEST);  // nothing
  EXPECT_FALSE(g_menu.activeMenuList[0]->parameters.submenu.bIsActive);
  // EAST does two things in turn: on the closed line it opens out the choices, and on the opened
  // line it enters the chosen sub menu. SOUTH in between moves the choice from 0 to 1, so
  // names[1], "Chart views", is the one opened.
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_TRUE(g_menu.activeMenuList[0]->parameters.submenu.bIsActive);
  key(KEY_BIT_CURSOR, CURSOR_SOUTH);  // the second choice
  EXPECT_EQ(g_menu.activeMenuList[0]->value.u32Val, 1u);
  key(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(g_menu.activeMenu, EXPRESS_SUB_MENU);
  EXPECT_EQ(T_MENU_aGetActiveMenuTitle(), names[1]);
  // The title is also kept as the last sub menu opened from the express menu.
  EXPECT_EQ(g_menu.pLastHotSubMenuTitle, names[1]);
}

}  // namespace
