// The display task and its power-key menu, driven from the test's thread:
// start and its retry of the registrations, the menu's keys, rows, values,
// standby, jig charge, the reset and shutdown commands, and the layer's
// geometry on a screen of the test's own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <atomic>
#include <thread>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/h_backlight.h"
#include "board/png_write.h"
#include "board/h_display.h"
#include "board/h_keyboard.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "support/hook_double.h"
#include "support/svc_fixture.h"
#include "ui/t_display.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "ui_env.h"

namespace {

constexpr COLOR kOrange = 0xFDC4;  // entry 241
constexpr COLOR kWhite = 0xFFFF;
constexpr COLOR kPaper = 0x001F;

struct TaskScreen {
  BITMAP bmp{};
  std::vector<U32> words;
  TaskScreen() {
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    G_BMP_vSet(&bmp, kPaper);
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
  // The leftmost and rightmost x of a colour in a band of rows; -1 when none.
  std::pair<S32, S32> span(COLOR c, S32 y0, S32 y1, S32 x0 = 0, S32 x1 = 799) const {
    S32 lo = -1;
    S32 hi = -1;
    for (S32 y = y0; y <= y1; ++y) {
      for (S32 x = x0; x <= x1; ++x) {
        if (at(x, y) != c) continue;
        if (lo < 0 || x < lo) lo = x;
        if (x > hi) hi = x;
      }
    }
    return {lo, hi};
  }
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct KeyMessage {
  U32 cmd;
  U32 keys;
  KEY_STATE state;
  BOOLEAN repeat;
  LAYER_ID layer;
};

class DisplayTask : public ui_test::UiTest {
 protected:
  void SetUp() override {
    ui_test::UiTest::SetUp();
    G_TRUETYPE_bInit();
    L_MBOX_DefineSema(M_DISPLAY, SEMA_MBOX_DISPLAY);
    T_DISPLAY_vResetForTests();
    H_BACKLIGHT_vProvideSimulated();
    publish("TVUE", M_VIEW);
    if (keyboard_up_at_start) publish("TKBD", M_KEYB);
    H_BACKLIGHT_vSetup(M_DISPLAY);
    T_DISPLAY_vStart();
    pump();
    ui_test::drain_commands(M_VIEW);
    ui_test::drain_commands(M_KEYB);
    click();
  }
  void TearDown() override {
    ui_test::drain_commands(M_DISPLAY);
    T_DISPLAY_vResetForTests();
    ui_test::UiTest::TearDown();
  }

  static void publish(const char (&item)[5], MBOX mbox) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(item), static_cast<U32>(mbox), P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NEVER_EXPIRES);
  }
  static void set(const char (&item)[5], U32 value) { H_DATABASE_bUpdateValueU32(FOURCC(item), value, P_NORMAL); }
  static U32 get(const char (&item)[5]) {
    U32 v = 0xFFFF;
    H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr);
    return v;
  }
  // Serves whatever waits in the task's mailbox (keys, change notices).
  static void pump() { T_DISPLAY_vHandle(SEMA_MBOX_DISPLAY); }

  static void key(U32 bit, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* msg = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    msg->key = bit;
    msg->state = state;
    msg->cursor = cursor;
    H_MEMORY_eSendMail(M_DISPLAY, &msg->header.msghdr, 1);
    pump();
  }
  static void press(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) { key(bit, KEY_DOWN, cursor); }
  static void cursor(CURSOR_POSITION c) { press(KEY_BIT_CURSOR, c); }
  static void command(CMD_ID cmd) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(M_DISPLAY, &msg->msghdr, 3);
    pump();
  }

  // The click since the last look: 'g' good, 'b' bad, '-' none (both taken).
  static char click() {
    char c = '-';
    if (ui_test::signalled(SEMA_KEYCLICK_BAD)) {
      L_SEMA_Wait(SEMA_KEYCLICK_BAD);
      c = 'b';
    }
    if (ui_test::signalled(SEMA_KEYCLICK_GOOD)) {
      L_SEMA_Wait(SEMA_KEYCLICK_GOOD);
      c = c == 'b' ? '2' : 'g';
    }
    return c;
  }

  // Key and layer messages posted to the keyboard and view tasks.
  static std::vector<KeyMessage> posted(MBOX mbox) {
    std::vector<KeyMessage> out;
    while (MSGHEADER* m = ui_test::take(mbox)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      KeyMessage k{g->Cmd, 0, KEY_UP, FALSE, NO_VIEW_PRIORITY};
      if (g->Cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m);
        k.keys = r->keys;
        k.state = r->state;
        k.repeat = r->repeat;
      } else if (g->Cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        k.keys = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(m)->keys;
      } else if (g->Cmd == CMD_ID_REGISTER_LAYER) {
        k.layer = reinterpret_cast<const MSG_REGISTER_LAYER*>(m)->layer;
      } else if (g->Cmd == CMD_ID_UNREGISTER_LAYER) {
        k.layer = reinterpret_cast<const MSG_UNREGISTER_LAYER*>(m)->layer;
      }
      out.push_back(k);
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }

  void open_menu() {
    set("SQCD", TRUE);
    press(KEY_BIT_POWER);
    ASSERT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
    click();
    posted(M_VIEW);
    posted(M_KEYB);
  }
  // One redraw of the layer, change notices served afterwards.
  static TaskScreen draw() {
    TaskScreen s;
    T_DISPLAY_vDrawLayer(&s.bmp, nullptr);
    pump();
    return s;
  }
  // Highlights the row holding `item` with south steps from the top.
  void highlight(POWER_KEY_MENU_ITEMS item) {
    draw();
    for (int i = 0; i < 8 && T_DISPLAY_sMenuState().eActiveMenuItem != item; ++i) cursor(CURSOR_SOUTH);
    ASSERT_EQ(T_DISPLAY_sMenuState().eActiveMenuItem, item);
    click();
  }
  std::string brightness_file() const { return read_file(path_map::map(BRIGHTNESS_DIGITAL)); }
  std::string run_file() const { return read_file(path_map::map(BACKLIGHT_PWM_RUN)); }

  bool keyboard_up_at_start = true;
  test_support::UiHookDouble& hooks = test_support::ui_hooks();
};

TEST_F(DisplayTask, StartPublishesItsItemsAndDefaults) {
  EXPECT_EQ(get("TDSP"), static_cast<U32>(M_DISPLAY));
  EXPECT_TRUE(H_DATABASE_bFetch(FOURCC("DSFB"), nullptr, nullptr, nullptr));
  EXPECT_EQ(get("SPAL"), 1u);
  EXPECT_EQ(get("CSBM"), 0u);
  EXPECT_TRUE(ui_test::signalled(SEMA_DISPINIT_COMPLETE));
  EXPECT_FALSE(T_DISPLAY_sMenuState().bRetryTimerRunning);
}

TEST_F(DisplayTask, PowerBeforeTheQuickSetUpClicksAndOpensNothing) {
  press(KEY_BIT_POWER);
  EXPECT_EQ(click(), 'g');
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
  EXPECT_TRUE(posted(M_VIEW).empty());

  // In the point-of-sale state it opens without the quick set-up.
  set("CCST", STATE_POINT_OF_SALE);
  pump();
  press(KEY_BIT_POWER);
  EXPECT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
}

TEST_F(DisplayTask, PowerOpensTheMenuOnRowZeroAndClaimsTheKeys) {
  set("SQCD", TRUE);
  press(KEY_BIT_POWER);
  EXPECT_EQ(click(), 'g');
  const T_DISPLAY_MENU_STATE s = T_DISPLAY_sMenuState();
  EXPECT_TRUE(s.bMenuOpen);
  EXPECT_EQ(s.u32ActiveMenuIndex, 0u);
  EXPECT_EQ(s.u32TopMenuIndex, 0u);
  const auto view = posted(M_VIEW);
  ASSERT_EQ(view.size(), 1u);
  EXPECT_EQ(view[0].cmd, static_cast<U32>(CMD_ID_REGISTER_LAYER));
  EXPECT_EQ(view[0].layer, CONTRAST_LAYER);
  const auto keys = posted(M_KEYB);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].keys, 0x1FF8Eu);
  EXPECT_FALSE(keys[0].repeat);
  EXPECT_EQ(keys[1].keys, 0x60u);
  EXPECT_TRUE(keys[1].repeat);
  EXPECT_EQ(keys[2].keys, 0x10u);
  EXPECT_TRUE(keys[2].repeat);
  for (const auto& k : keys) EXPECT_EQ(k.state, KEY_CHANGE);
}

// While the menu is open the cursor's first repeat comes after 400 ms, as in
// every menu, not after the 200 ms of a view: a press of an ordinary length
// moves one row. Closing gives the mode of the menu task's state back.
TEST_F(DisplayTask, TheOpenMenuDelaysTheCursorRepeatAsAMenuDoes) {
  const HKEY_ID before = H_KEYBOARD_eCursorKeyMode();
  set("SQCD", TRUE);
  for (U32 menu : {0u, 1u}) {
    SCOPED_TRACE(menu);
    H_DATABASE_bUpdateEverythingU32(FOURCC("CMNU"), menu, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_KEYBOARD_vSetCursorKeyMode(menu != 0 ? HKEY_MENU : HKEY_VIEW);
    press(KEY_BIT_POWER);
    ASSERT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
    EXPECT_EQ(H_KEYBOARD_eCursorKeyMode(), HKEY_MENU);
    press(KEY_BIT_EXIT);  // on row 0: closes
    ASSERT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
    EXPECT_EQ(H_KEYBOARD_eCursorKeyMode(), menu != 0 ? HKEY_MENU : HKEY_VIEW);
  }
  H_KEYBOARD_vSetCursorKeyMode(before);
}

TEST_F(DisplayTask, ExitGoesToRowZeroThenClosesAndRestoresTheBrightness) {
  set("SBAK", 8);
  pump();
  open_menu();
  draw();
  for (int i = 0; i < 3; ++i) cursor(CURSOR_SOUTH);
  ASSERT_EQ(T_DISPLAY_sMenuState().u32ActiveMenuIndex, 3u);
  click();
  // Brightness changed from outside the menu: the close gives it back.
  set("SBAK", 3);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(click(), 'g');
  EXPECT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
  EXPECT_EQ(T_DISPLAY_sMenuState().u32ActiveMenuIndex, 0u);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(click(), 'g');
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
  EXPECT_EQ(get("SBAK"), 8u);
  const auto view = posted(M_VIEW);
  ASSERT_FALSE(view.empty());
  EXPECT_EQ(view.back().cmd, static_cast<U32>(CMD_ID_UNREGISTER_LAYER));
  EXPECT_EQ(view.back().layer, CONTRAST_LAYER);
  const auto keys = posted(M_KEYB);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().cmd, static_cast<U32>(CMD_ID_UNREGISTER_FOR_KEYS));
  EXPECT_EQ(keys.back().keys, 0x1FFFEu);

  // Changed in the menu: it stays. Power on row 0 closes too.
  open_menu();
  highlight(PwrMnu_Backlight_Adj);
  cursor(CURSOR_WEST);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(get("SBAK"), 7u);
  press(KEY_BIT_POWER);
  press(KEY_BIT_POWER);
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
  EXPECT_EQ(get("SBAK"), 7u);
  EXPECT_EQ(brightness_file(), "113");
}

TEST_F(DisplayTask, RowsFollowTheAccessoriesAndIceMode) {
  const struct {
    U32 sofc, ipuf, svms, sice;
    std::vector<U32> rows;
  } cases[] = {
      {0, 0, 0, 0, {2, 4, 5, 6}}, {0, 0, 0, 1, {2, 3, 4, 5, 6}},    {1, 0, 0, 1, {0, 1, 2, 3, 4, 5, 6}},
      {1, 1, 0, 0, {2, 4, 5, 6}}, {1, 1, 1, 0, {0, 1, 2, 4, 5, 6}},
  };
  open_menu();
  for (const auto& c : cases) {
    set("SOFC", c.sofc);
    set("IPUF", c.ipuf);
    set("SVMS", c.svms);
    set("SICE", c.sice);
    draw();
    const T_DISPLAY_MENU_STATE s = T_DISPLAY_sMenuState();
    ASSERT_EQ(s.u32MenuItemCount, c.rows.size()) << c.sofc << c.ipuf << c.svms << c.sice;
    EXPECT_EQ(std::vector<U32>(s.aMenuItemList, s.aMenuItemList + s.u32MenuItemCount), c.rows);
    const U32 visible = std::min<U32>(6, static_cast<U32>(c.rows.size()));
    EXPECT_EQ(s.u32BottomMenuIndex, visible - 1);
  }
}

TEST_F(DisplayTask, MoreTabShowsOnlyWhenRowsAreHidden) {
  open_menu();
  // Four rows: the frame's black outline starts at yb + 8 = 262.
  TaskScreen four = draw();
  const S32 left = four.span(kOrange, 430, 470).first;  // the highlight's left edge, x0 + 8
  ASSERT_GT(left, 0);
  EXPECT_EQ(four.at(left - 1, 262), 0x0000);
  EXPECT_NE(four.at(left - 1, 140), 0x0000);
  // Seven rows, six visible: 24 pixels more for the tab under yb + 8 = 154.
  set("SOFC", 1);
  set("SICE", TRUE);
  TaskScreen seven = draw();
  EXPECT_EQ(seven.at(left - 1, 131), 0x0000);
  EXPECT_NE(seven.at(left - 1, 129), 0x0000);
  const T_DISPLAY_MENU_STATE s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32TopMenuIndex, 0u);
  EXPECT_EQ(s.u32BottomMenuIndex, 5u);
}

TEST_F(DisplayTask, NorthOnRowZeroOfSevenWrapsToTheLastRow) {
  set("SOFC", 1);
  set("SICE", TRUE);
  open_menu();
  draw();
  cursor(CURSOR_NORTH);
  EXPECT_EQ(click(), 'g');
  T_DISPLAY_MENU_STATE s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32ActiveMenuIndex, 6u);
  EXPECT_EQ(s.u32TopMenuIndex, 1u);
  EXPECT_EQ(s.u32BottomMenuIndex, 6u);
  EXPECT_EQ(s.eActiveMenuItem, PwrMnu_Standby);
  // North from the top visible row scrolls up by one.
  for (int i = 0; i < 5; ++i) cursor(CURSOR_NORTH);
  s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32ActiveMenuIndex, 1u);
  EXPECT_EQ(s.u32TopMenuIndex, 1u);
  cursor(CURSOR_NORTH);
  s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32ActiveMenuIndex, 0u);
  EXPECT_EQ(s.u32TopMenuIndex, 0u);
  // South from the bottom visible row scrolls down; from the last row wraps.
  for (int i = 0; i < 6; ++i) cursor(CURSOR_SOUTH);
  s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32ActiveMenuIndex, 6u);
  EXPECT_EQ(s.u32TopMenuIndex, 1u);
  cursor(CURSOR_SOUTH);
  s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32ActiveMenuIndex, 0u);
  EXPECT_EQ(s.u32TopMenuIndex, 0u);
  // A diagonal or no direction is a bad click.
  click();
  cursor(CURSOR_NORTH_EAST);
  EXPECT_EQ(click(), 'b');
  key(KEY_BIT_CURSOR, KEY_UP);
  EXPECT_EQ(click(), '-');
}

TEST_F(DisplayTask, AShorterListKeepsTheHighlightInside) {
  set("SOFC", 1);
  set("SICE", TRUE);
  open_menu();
  draw();
  cursor(CURSOR_NORTH);  // row 6 of 7, rows 1..6 visible
  // The downrigger leaves and ice mode ends while the menu is open.
  set("SOFC", 0);
  set("SICE", FALSE);
  draw();
  T_DISPLAY_MENU_STATE s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32MenuItemCount, 4u);
  EXPECT_EQ(s.u32ActiveMenuIndex, 3u);
  EXPECT_LE(s.u32TopMenuIndex, 3u);
  EXPECT_EQ(s.u32BottomMenuIndex, 3u);
  EXPECT_EQ(s.eActiveMenuItem, PwrMnu_Standby);
  // The next south wraps inside the list.
  cursor(CURSOR_SOUTH);
  s = T_DISPLAY_sMenuState();
  EXPECT_EQ(s.u32ActiveMenuIndex, 0u);
  EXPECT_EQ(s.eActiveMenuItem, PwrMnu_Sonar_Control);
  // Even without a redraw between the change and the key.
  cursor(CURSOR_NORTH);  // row 3 of 4
  set("SOFC", 0);
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(T_DISPLAY_sMenuState().u32ActiveMenuIndex, 0u);
}

TEST_F(DisplayTask, BrightnessStepsAndTheirBounds) {
  open_menu();
  highlight(PwrMnu_Backlight_Adj);
  const struct {
    U32 from;
    CURSOR_POSITION dir;
    char click;
    U32 to;
  } cases[] = {
      {10, CURSOR_EAST, 'b', 10}, {9, CURSOR_EAST, 'g', 10}, {0, CURSOR_WEST, 'b', 0},
      {1, CURSOR_WEST, 'g', 0},   {5, CURSOR_WEST, 'g', 4},  {0, CURSOR_EAST, 'g', 1},
  };
  for (const auto& c : cases) {
    set("SBAK", c.from);
    pump();
    cursor(c.dir);
    EXPECT_EQ(click(), c.click) << c.from;
    EXPECT_EQ(get("SBAK"), c.to) << c.from;
    EXPECT_EQ(brightness_file(), std::to_string(H_BACKLIGHT_nPwmValue(static_cast<S32>(c.to)))) << c.from;
  }
  EXPECT_TRUE(T_DISPLAY_sMenuState().bBacklightChanged);
}

TEST_F(DisplayTask, NightModeStepsTheBrightnessAtTheNextDraw) {
  open_menu();
  highlight(PwrMnu_Contrast_Adj);
  cursor(CURSOR_WEST);  // already "Off"
  EXPECT_EQ(click(), 'b');
  cursor(CURSOR_EAST);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(get("SPAL"), 3u);
  EXPECT_EQ(get("SBAK"), 10u);
  draw();
  EXPECT_EQ(get("SBAK"), 6u);
  EXPECT_EQ(brightness_file(), "75");
  cursor(CURSOR_EAST);  // already "On"
  EXPECT_EQ(click(), 'b');
  cursor(CURSOR_WEST);
  EXPECT_EQ(get("SPAL"), 1u);
  draw();
  EXPECT_EQ(get("SBAK"), 10u);
  EXPECT_TRUE(T_DISPLAY_sMenuState().bBacklightChanged);
}

TEST_F(DisplayTask, SonarSwitchAndAnOutOfRangeValue) {
  open_menu();
  set("SSEN", 5);
  draw();
  EXPECT_EQ(get("SSEN"), 1u);
  cursor(CURSOR_EAST);  // on row 0, the sonar: already "On"
  EXPECT_EQ(click(), 'b');
  cursor(CURSOR_WEST);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(get("SSEN"), 0u);
  // Rows without an action.
  highlight(PwrMnu_Standby);
  cursor(CURSOR_WEST);
  EXPECT_EQ(click(), 'b');
}

TEST_F(DisplayTask, StandbySwallowsKeysAndPowerWakes) {
  open_menu();
  highlight(PwrMnu_Standby);
  posted(M_KEYB);
  cursor(CURSOR_EAST);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(get("CSBM"), 1u);
  EXPECT_EQ(run_file(), "0");
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
  // The menu's claims stay for standby: nothing is given back (a give-back
  // would reach the keyboard task after any new claim).
  EXPECT_TRUE(posted(M_KEYB).empty());

  press(KEY_BIT_ZOOM_IN);
  key(KEY_BIT_ZOOM_IN, KEY_UP);
  press(KEY_BIT_MENU);
  EXPECT_EQ(click(), '-');
  EXPECT_EQ(get("CSBM"), 1u);
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);

  press(KEY_BIT_POWER);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(get("CSBM"), 0u);
  EXPECT_EQ(run_file(), "1");
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
  auto keys = posted(M_KEYB);
  ASSERT_FALSE(keys.empty());
  EXPECT_EQ(keys.back().cmd, static_cast<U32>(CMD_ID_UNREGISTER_FOR_KEYS));
  EXPECT_EQ(keys.back().keys, 0x1FFFEu);

  // Standby from outside the menu (the alarm task's call) claims the keys.
  T_DISPLAY_vStandbyMode(TRUE);
  keys = posted(M_KEYB);
  ASSERT_EQ(keys.size(), 3u);
  EXPECT_EQ(keys[0].keys, 0x1FF8Eu);
  EXPECT_EQ(keys[1].keys, 0x60u);
  EXPECT_EQ(keys[2].keys, 0x10u);
  EXPECT_EQ(run_file(), "0");
}

TEST_F(DisplayTask, OtherKeysInTheOpenMenuClickBad) {
  open_menu();
  for (U32 bit : {KEY_BIT_VIEW, KEY_BIT_MENU, KEY_BIT_MARK, KEY_BIT_GOTO, KEY_BIT_INFO, KEY_BIT_ZOOM_IN}) {
    press(bit);
    EXPECT_EQ(click(), 'b') << bit;
  }
  // Their releases are dropped.
  key(KEY_BIT_MENU, KEY_UP);
  key(KEY_BIT_ZOOM_OUT, KEY_UP);
  EXPECT_EQ(click(), '-');
  EXPECT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
}

TEST_F(DisplayTask, ResetCommandClosesTheMenuAndPointOfSaleSetsFullBrightness) {
  open_menu();
  highlight(PwrMnu_Contrast_Adj);
  cursor(CURSOR_EAST);
  ASSERT_EQ(get("SPAL"), 3u);
  command(CMD_ID_RESET_POS);
  EXPECT_FALSE(T_DISPLAY_sMenuState().bMenuOpen);
  EXPECT_EQ(get("SPAL"), 1u);

  set("SBAK", 5);
  set("SPAL", 3);
  pump();
  set("CCST", STATE_POINT_OF_SALE);
  pump();
  EXPECT_EQ(get("SBAK"), 10u);
  EXPECT_EQ(get("SPAL"), 1u);
  EXPECT_EQ(brightness_file(), "250");
  // In the point-of-sale state a press raises "CKCK" and a release lowers it.
  press(KEY_BIT_POWER);
  EXPECT_EQ(get("CKCK"), 1u);
  key(KEY_BIT_CURSOR, KEY_UP);
  EXPECT_EQ(get("CKCK"), 0u);
}

TEST_F(DisplayTask, OperatingModesSetTheBrightnessAndPalette) {
  const struct {
    U32 state;
    U32 sbak;
    U32 spal;
  } cases[] = {
      {STATE_POINT_OF_SALE, 10, 1},
      {STATE_INLINE_TEST, 10, 1},
      {STATE_BURN_IN, 10, 1},
      {STATE_NORMAL_RUN, 4, 3},
  };
  for (const auto& c : cases) {
    set("CCST", STATE_STARTUP);
    pump();
    set("SBAK", 4);
    set("SPAL", 3);
    pump();
    set("CCST", c.state);
    pump();
    EXPECT_EQ(get("SBAK"), c.sbak) << c.state;
    EXPECT_EQ(get("SPAL"), c.spal) << c.state;
  }
}

TEST_F(DisplayTask, JigChargeCountsDownOnTheVirtualClock) {
  set("SICE", TRUE);
  set("SBAK", 7);
  pump();
  open_menu();
  highlight(PwrMnu_Jig_Charge);
  cursor(CURSOR_WEST);  // no key starts it
  EXPECT_EQ(click(), 'b');
  cursor(CURSOR_EAST);
  EXPECT_EQ(click(), 'b');
  EXPECT_FALSE(T_DISPLAY_sMenuState().bJigChargeOn);

  T_DISPLAY_vJigChargeMode();
  pump();
  EXPECT_EQ(get("SBAK"), 10u);
  EXPECT_EQ(brightness_file(), "250");
  std::vector<int> seen;
  for (int step = 0; step < 120 && T_DISPLAY_sMenuState().bJigChargeOn; ++step) {
    if (ui_test::signalled(SEMA_VIEW_UPDATE)) L_SEMA_Wait(SEMA_VIEW_UPDATE);
    TaskScreen s = draw();
    if (T_DISPLAY_sMenuState().bJigChargeOn) {
      // Each frame of the countdown asks for the next one.
      EXPECT_TRUE(ui_test::signalled(SEMA_VIEW_UPDATE)) << step;
      const int n = T_DISPLAY_sMenuState().u8JigChargeCounter;
      if (seen.empty() || seen.back() != n) seen.push_back(n);
      // The counter is drawn in its orange at (391, 18).
      EXPECT_NE(s.span(kOrange, 18, 36, 391, 430).first, -1) << n;
    }
    svc_clock::advance_ms(100);
  }
  EXPECT_EQ(seen, (std::vector<int>{10, 9, 8, 7, 6, 5, 4, 3, 2, 1}));
  EXPECT_FALSE(T_DISPLAY_sMenuState().bJigChargeOn);
  EXPECT_EQ(get("SBAK"), 7u);
  EXPECT_EQ(brightness_file(), "113");
  EXPECT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
}

TEST_F(DisplayTask, JigChargeAddsUpToSixtyAndExitEndsIt) {
  set("SICE", TRUE);
  set("SBAK", 8);
  pump();
  open_menu();
  highlight(PwrMnu_Jig_Charge);
  T_DISPLAY_vJigChargeMode();
  EXPECT_EQ(T_DISPLAY_sMenuState().u8JigChargeCounter, 10u);
  cursor(CURSOR_WEST);  // while it runs, left adds time
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(T_DISPLAY_sMenuState().u8JigChargeCounter, 20u);
  for (int i = 0; i < 3; ++i) T_DISPLAY_vJigChargeMode();
  EXPECT_EQ(T_DISPLAY_sMenuState().u8JigChargeCounter, 50u);
  T_DISPLAY_vJigChargeMode();
  EXPECT_EQ(T_DISPLAY_sMenuState().u8JigChargeCounter, 60u);
  T_DISPLAY_vJigChargeMode();
  EXPECT_EQ(T_DISPLAY_sMenuState().u8JigChargeCounter, 60u);
  // Power only clicks; exit ends it with the brightness of before.
  press(KEY_BIT_POWER);
  EXPECT_EQ(click(), 'g');
  EXPECT_TRUE(T_DISPLAY_sMenuState().bJigChargeOn);
  press(KEY_BIT_EXIT);
  EXPECT_EQ(click(), 'g');
  EXPECT_FALSE(T_DISPLAY_sMenuState().bJigChargeOn);
  EXPECT_TRUE(T_DISPLAY_sMenuState().bMenuOpen);
  EXPECT_EQ(get("SBAK"), 8u);
}

TEST_F(DisplayTask, JigChargeScreenLayout) {
  set("SICE", TRUE);
  pump();
  open_menu();
  T_DISPLAY_vJigChargeMode();
  TaskScreen s = draw();
  // "Jig Charge" centred on x 399 from y 447.
  const auto title = s.span(kWhite, 447, 475);
  ASSERT_NE(title.first, -1);
  EXPECT_NEAR((title.first + title.second) / 2.0, 399.0, 2.0);
  // "Exit" ends at x 739; nothing white right of it.
  const auto exit_text = s.span(kWhite, 18, 40, 600, 799);
  EXPECT_LE(exit_text.second, 739);
  EXPECT_GE(exit_text.second, 733);
  // "Add 10 sec" starts at x 60.
  const auto add = s.span(kWhite, 18, 40, 0, 380);
  EXPECT_GE(add.first, 60);
  EXPECT_LE(add.first, 64);
  // The counter starts at x 391.
  const auto counter = s.span(kOrange, 18, 40, 380, 600);
  EXPECT_GE(counter.first, 391);
  EXPECT_LE(counter.first, 395);
}

TEST_F(DisplayTask, GeometryFollowsTheDataBoxColumn) {
  open_menu();
  TaskScreen at0 = draw();
  // The highlighted row 0: outlines in entry 241 from (x0 + 8, 425), 54 high.
  const S32 left = at0.span(kOrange, 440, 470).first;
  ASSERT_NE(left, -1);
  EXPECT_EQ(at0.at(left, 425), kOrange);
  EXPECT_NE(at0.at(left, 424), kOrange);
  EXPECT_EQ(at0.at(left, 478), kOrange);
  EXPECT_EQ(at0.at(left + 2, 427), kOrange);  // the third outline
  // Rows 54 apart: standby, the fourth row, has its base at 425 - 3 * 54.
  highlight(PwrMnu_Standby);
  TaskScreen standby = draw();
  EXPECT_EQ(standby.at(left, 263), kOrange);
  EXPECT_NE(standby.at(left, 262), kOrange);
  EXPECT_EQ(standby.at(left, 316), kOrange);

  // With the data-box column 160 wide the menu moves 80 to the right.
  hooks.table.T_INFO_u32XOrigin = [] { return U32{160}; };
  TaskScreen moved = draw();
  EXPECT_EQ(moved.span(kOrange, 270, 300).first, left + 80);
  EXPECT_EQ(moved.at(left + 80, 263), kOrange);
}

// The hint under the menu ("Press and hold POWER to turn unit Off") stays
// on one line right of every readout column, the big-digit views' 300
// pixels included, and its text stays inside the banner.
TEST_F(DisplayTask, TheHintBarStaysOneLineRightOfEveryReadoutColumn) {
  open_menu();
  static U32 s_origin = 0;
  hooks.table.T_INFO_u32XOrigin = [] { return s_origin; };
  for (U32 origin : {0u, 160u, 300u}) {
    SCOPED_TRACE(origin);
    s_origin = origin;
    TaskScreen s = draw();
    const BANNER_GEOMETRY b = *U_DIALOG_pLastBanner();
    EXPECT_EQ(b.u32Lines, 1u);
    EXPECT_EQ(b.u32Height, 34u);
    EXPECT_EQ(b.ptCorner.x, static_cast<S32>(origin));
    EXPECT_EQ(b.ptCorner.y, 0);
    // The white text: inside the inner rows 2..31, right of the column, and
    // nothing of it in a second line above.
    const auto [lo, hi] = s.span(kWhite, 2, 31);
    ASSERT_NE(lo, -1);
    EXPECT_GT(lo, static_cast<S32>(origin) + 2);
    EXPECT_LT(hi, 798);
    EXPECT_EQ(s.span(kWhite, 0, 1).first, -1);
    EXPECT_EQ(s.span(kWhite, 32, 80).first, -1);
    if (origin == 300) {
      if (const char* keep = std::getenv("TORVEX_UI_PNG_DIR"); keep != nullptr) {
        const std::string path = std::string(keep) + "/power_menu_big_digits.png";
        PNG_bWriteRgb565(path.c_str(), reinterpret_cast<const COLOR*>(s.words.data()), 800, 480, 1600);
      }
    }
  }
}

TEST_F(DisplayTask, EveryBrightnessChangeReachesTheHardware) {
  set("SBAK", 6);
  pump();
  EXPECT_EQ(brightness_file(), "75");
  // A board revision notice turns the backlight to full.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("CREV"), M_DISPLAY, TRUE, FALSE, FALSE);
  set("CREV", 3);
  pump();
  EXPECT_EQ(brightness_file(), "250");
  EXPECT_EQ(get("SBAK"), 6u);
}

TEST_F(DisplayTask, TheLayerAndTheKeysShareTheMenuStateUnderOneLock) {
  set("SICE", TRUE);
  open_menu();
  std::atomic<bool> stop{false};
  std::atomic<int> draws{0};
  // The view task's part: redraws while the list grows and shrinks.
  std::thread view([&] {
    while (!stop.load()) {
      TaskScreen s;
      T_DISPLAY_vDrawLayer(&s.bmp, nullptr);
      draws.fetch_add(1);
    }
  });
  // Every state seen is whole: the highlight and the visible range inside
  // the list.
  for (int i = 0; i < 300; ++i) {
    set("SOFC", i % 3 == 0 ? 1 : 0);
    cursor(i % 5 == 0 ? CURSOR_NORTH : CURSOR_SOUTH);
    const T_DISPLAY_MENU_STATE st = T_DISPLAY_sMenuState();
    ASSERT_GT(st.u32MenuItemCount, 0u) << i;
    ASSERT_LT(st.u32ActiveMenuIndex, st.u32MenuItemCount) << i;
    ASSERT_LE(st.u32TopMenuIndex, st.u32ActiveMenuIndex) << i;
    ASSERT_LE(st.u32ActiveMenuIndex, st.u32BottomMenuIndex) << i;
    ASSERT_LT(st.u32BottomMenuIndex, st.u32MenuItemCount) << i;
    ASSERT_LT(st.u32BottomMenuIndex - st.u32TopMenuIndex, T_DISPLAY_VISIBLE_ROWS) << i;
    ASSERT_EQ(st.eActiveMenuItem, st.aMenuItemList[st.u32ActiveMenuIndex]) << i;
    click();
  }
  test_support::eventually([&] { return draws.load() > 10; });
  stop.store(true);
  view.join();
  EXPECT_GT(draws.load(), 0);
}

class DisplayTaskLateKeyboard : public DisplayTask {
 protected:
  void SetUp() override {
    keyboard_up_at_start = false;
    DisplayTask::SetUp();
  }
};

TEST_F(DisplayTaskLateKeyboard, PowerKeyIsRegisteredAtTheNextRetry) {
  EXPECT_TRUE(T_DISPLAY_sMenuState().bRetryTimerRunning);
  EXPECT_TRUE(ui_test::signalled(SEMA_DISPINIT_COMPLETE));
  for (int t = 100; t <= 300; t += 100) {
    svc_clock::advance_ms(100);
    ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_DISPLAY1)) << t;
    T_DISPLAY_vHandle(SEMA_TIMER_DISPLAY1);
    EXPECT_TRUE(T_DISPLAY_sMenuState().bRetryTimerRunning) << t;
  }
  // The keyboard task comes up at 350 ms; the retry at 400 ms registers.
  svc_clock::advance_ms(50);
  publish("TKBD", M_KEYB);
  EXPECT_TRUE(posted(M_KEYB).empty());
  svc_clock::advance_ms(50);
  ASSERT_TRUE(ui_test::take_signal(SEMA_TIMER_DISPLAY1));
  T_DISPLAY_vHandle(SEMA_TIMER_DISPLAY1);
  const auto keys = posted(M_KEYB);
  ASSERT_EQ(keys.size(), 1u);
  EXPECT_EQ(keys[0].cmd, static_cast<U32>(CMD_ID_REGISTER_FOR_KEYS));
  EXPECT_EQ(keys[0].keys, KEY_BIT_POWER);
  EXPECT_EQ(keys[0].state, KEY_DOWN);
  EXPECT_FALSE(T_DISPLAY_sMenuState().bRetryTimerRunning);
  // Released: no more retries.
  svc_clock::advance_ms(300);
  test_support::settle();
  EXPECT_FALSE(ui_test::signalled(SEMA_TIMER_DISPLAY1));
}

TEST_F(DisplayTask, AScreenIsShownAndShutdownBlacksItAndAcknowledges) {
  // A full-screen bitmap by message: shown, its header released.
  U32* page = H_DISPLAY_pu32GetDisplayBuffer();
  ASSERT_NE(page, nullptr);
  std::fill(page, page + 192000, 0xFFFFFFFFu);
  BITMAP* header = G_BUFFERS_pCreateFullScreenBitmapHeader();
  ASSERT_NE(header, nullptr);
  header->pBuffer = page;
  auto* show = H_MEMORY_pNewMessage<MSG_DISPLAY_SCREEN>(CMD_ID_DISPLAY_SCREEN);
  show->pBitmap = header;
  H_MEMORY_eSendMail(M_DISPLAY, &show->header.msghdr, 3);
  ui_test::serve(T_DISPLAY_vHandle, SEMA_MBOX_DISPLAY);
  ASSERT_EQ(ui_test::shown(10, 10), 0xFFFF);
  ASSERT_EQ(ui_test::shown(799, 479), 0xFFFF);

  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
  L_MBOX_Send(M_DISPLAY, &msg->msghdr, 3, SEMA_TIMER_DISPLAY2);
  ui_test::serve(T_DISPLAY_vHandle, SEMA_MBOX_DISPLAY);
  EXPECT_TRUE(ui_test::signalled(SEMA_TIMER_DISPLAY2));
  EXPECT_EQ(ui_test::shown(10, 10), 0x0000);
  EXPECT_EQ(ui_test::shown(799, 479), 0x0000);
  // Every page is black, whichever is shown next.
  for (int i = 0; i < 4; ++i) {
    U32* p = H_DISPLAY_pu32GetDisplayBuffer();
    if (p == nullptr) continue;
    EXPECT_EQ(std::count(p, p + 192000, 0u), 192000) << i;
    H_DISPLAY_vFreeDisplayBuffer(p);
  }
  H_MEMORY_vFree(msg);
}

}  // namespace
