// The wireless remote's key actions: the view class of a view and pane, the
// MENU, MARK and PLUS/MINUS actions, their confirmation and its end, and the
// direct actions.
#include <cstring>

#include "assets/images.h"
#include "btremote_env.h"
#include "runtime/l_mutex.h"
#include "sonar/s_transducer_phrases.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_messagebox.h"

using namespace btr_env;
using btremote::state;

namespace {

// Each test feeds notices or buttons in, lets the queued work run, and compares the recorded
// vectors (keys, activated, layers, power_offs) with the expected sequence.
class RemoteActions : public RemoteTest {
 public:
  // The pane goes in before the CVEW notice, so whatever handles the notice already finds it. The
  // left pane is written even by default, so a right pane from an earlier call does not linger.
  void view(LAYER_ID v, SPLIT_WINDOW_TYPE pane = SPLIT_LEFT_WINDOW) {
    set("CVAS", static_cast<U32>(pane));
    notice("CVEW", static_cast<U32>(v));
  }
  // Clears last, so that expectations count what the test does and not what start-up recorded.
  void start_menus(bool ice = false) {
    start(ice);
    hello();
    clear();
  }
  // Drains only after both edges, so a test sees the key-down and key-up together. Tests that look
  // between the two call button() themselves.
  void press_release(U32 key) {
    button(key, REMOTE_KEY_PRESS);
    button(key, REMOTE_KEY_RELEASE);
    drain();
  }
  // Reads the pointer under the remote's mutex and hands out only a bool, so no pointer leaves the
  // lock.
  bool box_shown() {
    MutexGuard lock(RES_BT_REMOTE);
    return state().s_pMessageBox != nullptr;
  }
};

// These flags have static storage because the hooks below are lambdas without captures, which
// could not read a test's local variables.
BOOLEAN g_shoalcraft = FALSE;
BOOLEAN g_tovrine = FALSE;

TEST_F(RemoteActions, ViewClassOfEachViewAndPane) {
  // Starting from the default hooks leaves every hook but these two as it was.
  ACCESSORY_HOOKS hooks = ACCESSORY_defaultHooks();
  hooks.isChartShoalcraft = [] { return g_shoalcraft; };
  hooks.isChartTovrine = [] { return g_tovrine; };
  ACCESSORY_vSetHooks(&hooks);
  start();
  // The pane matters for split views: view 26 is DI on the right but 2D on the left. Either flag
  // turns a chart from NAV to QOR: view 40 gives NAV with both FALSE and QOR with shoalcraft TRUE.
  struct Case {
    S32 view;
    SPLIT_WINDOW_TYPE pane;
    BOOLEAN shoalcraft, tovrine;
    REMOTE_KEY_VIEW want;
  } cases[] = {
      {21, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {72, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {35, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_DI},
      {24, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {60, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_360},
      {26, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_DI},
      {26, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {28, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {38, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_DI},
      {36, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {31, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_360},
      {31, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {34, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_DI},
      {34, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {39, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {39, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {40, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_CHART_NAV},
      {40, SPLIT_LEFT_WINDOW, TRUE, FALSE, REMOTE_VIEW_CHART_QOR},
      {49, SPLIT_LEFT_WINDOW, FALSE, TRUE, REMOTE_VIEW_CHART_QOR},
      {76, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_CHART_NAV},
      {50, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_CHART_NAV},
      {50, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_INVALID},
      {104, SPLIT_RIGHT_WINDOW, FALSE, TRUE, REMOTE_VIEW_CHART_QOR},
      {104, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_INVALID},
      {52, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_CHART_NAV},
      {75, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {53, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_DI},
      {55, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {59, SPLIT_LEFT_WINDOW, TRUE, FALSE, REMOTE_VIEW_CHART_QOR},
      {59, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_SI},
      {66, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_FLASHER},
      {67, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_SONAR_2D},
      {68, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_FLASHER},
      {74, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_FLASHER},
      {74, SPLIT_RIGHT_WINDOW, FALSE, FALSE, REMOTE_VIEW_CHART_NAV},
      {61, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_INVALID},
      {20, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_INVALID},
      {77, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_INVALID},
      {105, SPLIT_LEFT_WINDOW, FALSE, FALSE, REMOTE_VIEW_INVALID},
  };
  for (const Case& c : cases) {
    // The flags are set before the view, so the result holds whether the hooks are asked on the
    // notice or on the query.
    g_shoalcraft = c.shoalcraft;
    g_tovrine = c.tovrine;
    view(static_cast<LAYER_ID>(c.view), c.pane);
    EXPECT_EQ(T_BTREMOTE_eActiveView(), c.want) << c.view << " pane " << c.pane;
  }
  // EXPECT_EQ does not end the test, so this line is reached even after failing rows and takes the
  // two lambdas out again.
  ACCESSORY_vSetHooks(nullptr);
}

TEST_F(RemoteActions, MenuOnDiSiOr360DoesNothing) {
  start_menus();
  for (LAYER_ID v : {static_cast<LAYER_ID>(23), static_cast<LAYER_ID>(24), static_cast<LAYER_ID>(25)}) {
    view(v);
    // Clearing after the view change keeps anything that change recorded from counting as a
    // response to MENU.
    clear();
    press_release(REMOTE_KEY_MENU);
    EXPECT_TRUE(keys.empty()) << v;
    EXPECT_TRUE(activated.empty()) << v;
    EXPECT_TRUE(layers.empty()) << v;
  }
}

TEST_F(RemoteActions, MenuStepsTheSettingShowsTheBoxAndEndsAfter2Seconds) {
  start_menus();
  view(SONAR_VIEW_PRIORITY);
  T_BTREMOTE_bSelect(7);  // RTS Window
  pump();
  clear();
  press_release(REMOTE_KEY_MENU);
  // Titles are compared by address, so this must be the very phrase object and not merely equal
  // text.
  EXPECT_EQ(activated, (std::vector<MENU_TITLE>{&sonar_text::RTS_Window}));
  // One step of the setting is a key-down and key-up pair to the east with count 1.
  EXPECT_EQ(keys, (std::vector<Key>{{M_MENU, KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_EAST},
                                    {M_MENU, KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_EAST}}));
  // ASSERT stops the test here, since layers[0] is read next. The box check below guards the
  // pointer in the same way.
  ASSERT_EQ(layers.size(), 1u);
  EXPECT_EQ(layers[0].layer, INFO_BT_CONF_LAYER);
  EXPECT_EQ(layers[0].draw, T_BTREMOTE_vRenderMessageBox);
  ASSERT_TRUE(box_shown());
  EXPECT_EQ(state().s_pMessageBox->pTitle, &sonar_text::RTS_Window);
  EXPECT_EQ(state().s_pMessageBox->pTitleIcon, &confirm_icon);
  // Brackets the timeout: the box is still there at 1999 ms and gone one millisecond later, at
  // 2000.
  advance(1999);
  EXPECT_TRUE(box_shown());
  advance(1);
  EXPECT_FALSE(box_shown());
  drain();
  // The box's layer goes (the menu's own layers go with the menu).
  std::vector<bool> box;
  // Keeps only the box's own layer, in order, so the result reads as registered once and then
  // removed once.
  for (const Layer& l : layers) {
    if (l.layer == INFO_BT_CONF_LAYER) box.push_back(l.registered);
  }
  EXPECT_EQ(box, (std::vector<bool>{true, false}));
}

TEST_F(RemoteActions, MenuKeyStepsWithoutTheMenuTaskSendNoKeys) {
  start_menus();
  view(SONAR_VIEW_PRIORITY);
  T_BTREMOTE_bSelect(7);
  // Without its TMNU entry the menu task cannot be looked up, and the key step must then be
  // dropped.
  H_DATABASE_vDeleteEntry(FOURCC("TMNU"));
  clear();
  press_release(REMOTE_KEY_MENU);
  EXPECT_TRUE(keys.empty());
}

TEST_F(RemoteActions, BoxStaysWhileTheButtonRepeatsAndGoesOnAnotherButtonOrAViewChange) {
  start_menus();
  view(SONAR_VIEW_PRIORITY);
  T_BTREMOTE_bSelect(7);
  pump();
  press_release(REMOTE_KEY_MENU);
  advance(1500);
  press_release(REMOTE_KEY_MENU);
  // By now 3000 ms have passed since the first press but only 1500 since the second, so the box
  // survives only if the repeat restarts the 2000 ms.
  advance(1500);
  EXPECT_TRUE(box_shown());
  // The repeat steps the menu already active instead of activating it again.
  EXPECT_EQ(activated.size(), 1u);
  press_release(REMOTE_KEY_VIEW2);
  EXPECT_FALSE(box_shown());
  press_release(REMOTE_KEY_MENU);
  EXPECT_TRUE(box_shown());
  // The notice names the view already set, so the notice alone ends the box, even when the view
  // stays the same.
  notice("CVEW", SONAR_VIEW_PRIORITY);
  EXPECT_FALSE(box_shown());
}

TEST_F(RemoteActions, PlusPressSendsKeyDownEastAndItsReleaseKeyUp) {
  start_menus();
  view(SONAR_VIEW_PRIORITY);
  clear();
  // Only the press is sent, to show that the key-down goes out at once and does not wait for the
  // release.
  button(REMOTE_KEY_PLUS, REMOTE_KEY_PRESS);
  drain();
  EXPECT_EQ(activated, (std::vector<MENU_TITLE>{&BTR_Sensitivity}));
  EXPECT_EQ(keys, (std::vector<Key>{{M_MENU, KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_EAST}}));
  // Empties keys alone; activated keeps its one entry, so the later count of 1 proves that MINUS
  // activated nothing.
  keys.clear();
  button(REMOTE_KEY_PLUS, REMOTE_KEY_RELEASE);
  drain();
  EXPECT_EQ(keys, (std::vector<Key>{{M_MENU, KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_EAST}}));
  EXPECT_NE(state().s_pConfTimer, nullptr);
  // MINUS right after keeps the menu (no second activation) and steps west.
  keys.clear();
  press_release(REMOTE_KEY_MINUS);
  EXPECT_EQ(activated.size(), 1u);
  EXPECT_EQ(keys, (std::vector<Key>{{M_MENU, KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_WEST},
                                    {M_MENU, KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_WEST}}));
  advance(2000);
  EXPECT_EQ(state().s_pMenuString, nullptr);
}

TEST_F(RemoteActions, PlusMinusZoomTheChart) {
  start_menus();
  view(CHART_VIEW_PRIORITY);
  clear();
  press_release(REMOTE_KEY_PLUS);
  press_release(REMOTE_KEY_MINUS);
  std::vector<Key> nav;
  std::vector<Key> menu;
  // Splits the keys by mailbox. Order is checked within the M_NAV list, but not between the two
  // lists.
  for (const Key& k : keys) (k.mbox == M_NAV ? nav : menu).push_back(k);
  EXPECT_EQ(nav, (std::vector<Key>{{M_NAV, KEY_BIT_ZOOM_IN, KEY_DOWN, 1, 0},
                                   {M_NAV, KEY_BIT_ZOOM_IN, KEY_UP, 1, 0},
                                   {M_NAV, KEY_BIT_ZOOM_OUT, KEY_DOWN, 1, 0},
                                   {M_NAV, KEY_BIT_ZOOM_OUT, KEY_UP, 1, 0}}));
  // The releases still reach the menu task.
  EXPECT_EQ(menu.size(), 2u);
  EXPECT_TRUE(activated.empty());
}

TEST_F(RemoteActions, IceChirpIrWithAnotherTransducerIsNotSupported) {
  set("YST1", 5);
  start_menus(true);
  view(SONAR_VIEW_PRIORITY);
  T_BTREMOTE_bSelect(79);  // CHIRP IR on the MENU key
  pump();
  clear();
  // The count is taken beforehand, so the check is for one more message whatever was already
  // queued.
  const U32 before = T_MESSAGEBOX_u32CountConf();
  press_release(REMOTE_KEY_MENU);
  EXPECT_TRUE(keys.empty());
  EXPECT_TRUE(activated.empty());
  EXPECT_FALSE(box_shown());
  ASSERT_EQ(T_MESSAGEBOX_u32CountConf(), before + 1);
  char head[128] = {};
  T_MESSAGEBOX_vCopyHeadStatement(head, sizeof head);
  EXPECT_STREQ(head, "Feature Not Supported");
  // Removes the message this test raised, so that it is not left in the queue.
  T_MESSAGEBOX_vRemoveAllMatching("Feature Not Supported");
}

TEST_F(RemoteActions, MarkHeldPowerOffAsksTheKeyboardTaskToPowerOff) {
  start_menus();
  // The hold length comes from the time stamps on the two events: the release is stamped 1500 ms
  // after the press, and the clock is not advanced.
  const U32 t = static_cast<U32>(svc_clock::mono_ms());
  button_at(REMOTE_KEY_MARK, REMOTE_KEY_PRESS, t);
  button_at(REMOTE_KEY_MARK, REMOTE_KEY_RELEASE, t + 1500);
  drain();
  EXPECT_EQ(power_offs, (std::vector<bool>{true}));
}

TEST_F(RemoteActions, MarkHeldMobSignalsTheLongGoTo) {
  start_menus();
  T_BTREMOTE_bSelect(52);
  // Set to pending first, so that a signal seen later can only come from this hold.
  L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
  button(REMOTE_KEY_MARK, REMOTE_KEY_PRESS);
  // No release is sent: the action fires while the button is still down, within 1000 ms.
  advance(1000);
  EXPECT_TRUE(signalled(SEMA_KEYBOARD_LONG_GOTO));
  drain();
  // The selected action replaces the power-off of the previous test, so no request may appear.
  EXPECT_TRUE(power_offs.empty());
  L_SEMA_SetPending(SEMA_KEYBOARD_LONG_GOTO);
}

TEST_F(RemoteActions, MarkHeldSonarTogglesThroughItsOwnMenuWithTheBox) {
  start_menus();
  T_BTREMOTE_bSelect(53);
  // Calls the action directly with option 2, so the key pair expected below comes from the action
  // and not from button edges.
  T_BTREMOTE_vKeyMark(2);
  drain();
  // Its Off/On menu, looping, prepared under the action's title.
  EXPECT_TRUE(box_shown());
  EXPECT_EQ(keys, (std::vector<Key>{{M_MENU, KEY_BIT_CURSOR, KEY_DOWN, 1, CURSOR_EAST},
                                    {M_MENU, KEY_BIT_CURSOR, KEY_UP, 1, CURSOR_EAST}}));
  EXPECT_NE(state().s_pConfTimer, nullptr);
}

TEST_F(RemoteActions, OptionsBeyondTheTablesDoNothing) {
  start_menus();
  view(SONAR_VIEW_PRIORITY);
  // This 7 is an option index, unlike the 7 given to T_BTREMOTE_bSelect, which picks a working
  // action. For MARK, option 2 acts in the test above and 3 is already out of range.
  T_BTREMOTE_vKeyMenu(REMOTE_VIEW_SONAR_2D, 7);
  T_BTREMOTE_vKeyMark(3);
  T_BTREMOTE_vKeyMenu(REMOTE_VIEW_RADAR, 0);
  drain();
  EXPECT_TRUE(keys.empty());
  EXPECT_FALSE(box_shown());
  EXPECT_TRUE(power_offs.empty());
}

// The confirmation's value text holds the menu line's whole value text.
TEST(RemoteConfirmation, StatementHoldsTheMenuValueText) {
  // The sizeof operand is not evaluated, so no box is built; shrinking the field below the menu's
  // value size fails here.
  EXPECT_GE(sizeof(CONF_MSG_BOX{}.cStatement), MENU_VALUE_STRING_SIZE);
}

// These arrays have their own addresses, yet the first two must be recognised as palette titles,
// so the match has to be by text.
const ARRAY_OF_STRING_PTRS kSiColors = {"SI Colors"};
const ARRAY_OF_STRING_PTRS k360Color = {"360 Color"};
const ARRAY_OF_STRING_PTRS kOther = {"Chart Speed"};

// A selection beyond the palette names keeps the menu's text.
TEST(RemoteConfirmation, PaletteNamesOnlyWithinTheirTables) {
  // Names count from one: selection 18 gives "Palette 19" and 19 is past the end, while SI Colors
  // ends at selection 11. 0xFFFFFFFE would be -2 if taken as signed, and must also count as out of
  // range.
  struct Case {
    MENU_TITLE title;
    U32 selection;
    const char* want;
  } cases[] = {{&sonar_text::Sonar_Colors, 0, "Palette 1"},  {&sonar_text::Sonar_Colors, 18, "Palette 19"},
               {&sonar_text::Sonar_Colors, 19, "menu text"}, {&sonar_text::Sonar_Colors, 0xFFFFFFFE, "menu text"},
               {&kSiColors, 11, "Palette 12"},               {&kSiColors, 12, "menu text"},
               {&k360Color, 0, "Palette 1"},                 {&kOther, 3, "menu text"}};
  for (const Case& c : cases) {
    // Refilled for each row, so "menu text" afterwards means the call left the buffer alone.
    char statement[CONF_STATEMENT_BYTES] = "menu text";
    T_BTREMOTE_vPaletteStatement(c.title, c.selection, statement);
    EXPECT_STREQ(statement, c.want) << (*c.title)[0] << " " << c.selection;
  }
}

}  // namespace
