// The wireless remote's buttons: the view buttons and the pairing gesture,
// short and held presses of MENU, MARK and DATA_BOX, the data page and the
// sync dialog.
#include "btremote_env.h"
#include "sonar/s_transducer_phrases.h"
#include "text/phrases.h"

using namespace btr_env;
using btremote::state;

namespace {

// The recorded messages pile up until clear() or a fresh set-up, so a test that wants only the
// effect of its own button presses clears them first, as start_2d() does.
class RemoteButtons : public RemoteTest {
 protected:
  // Menus up, the 2D sonar view, MENU short = RTS Window, MENU held = Sonar Colors.
  void start_2d() {
    start();
    hello();
    notice("CVEW", SONAR_VIEW_PRIORITY);
    // The rows can be picked only after hello() has built the menus. Row 7 is MENU short, value 7
    // - 5 = 2, and row 17 is MENU held, value 17 - 12 = 5.
    T_BTREMOTE_bSelect(7);
    T_BTREMOTE_bSelect(17);
    pump();
    clear();
  }
  // Counts the recorded registrations or removals of a layer, not whether it is up now. A layer
  // removed twice since the last clear() therefore gives 2.
  int count_layer(LAYER_ID layer, bool registered) {
    drain();
    int n = 0;
    for (const Layer& l : layers) n += l.layer == layer && l.registered == registered ? 1 : 0;
    return n;
  }
};

// The second press marks the pair as a double press and sends no key. The first release already
// ends the gesture, so the late release of VIEW2 must find nothing held and send nothing either.
TEST_F(RemoteButtons, ViewButtonsStepTheViewsAndBothTogetherSendOnlyTheFirstPair) {
  start();
  button(REMOTE_KEY_VIEW1, REMOTE_KEY_PRESS);
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_PRESS);
  EXPECT_EQ(state().s_bDoubleKeyPress, TRUE);
  button(REMOTE_KEY_VIEW1, REMOTE_KEY_RELEASE);
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_RELEASE);
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
  drain();
  // VIEW1 reaches the view task as the EXIT key, once down and once up. No VIEW key from the
  // second button may appear.
  EXPECT_EQ(keys, (std::vector<Key>{{M_VIEWKEY, KEY_BIT_EXIT, KEY_DOWN, 1, CURSOR_UP},
                                    {M_VIEWKEY, KEY_BIT_EXIT, KEY_UP, 1, CURSOR_UP}}));
  keys.clear();
  // VIEW2 alone must work again afterwards, so nothing of the double press may linger.
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_PRESS);
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_RELEASE);
  drain();
  EXPECT_EQ(keys, (std::vector<Key>{{M_VIEWKEY, KEY_BIT_VIEW, KEY_DOWN, 1, CURSOR_UP},
                                    {M_VIEWKEY, KEY_BIT_VIEW, KEY_UP, 1, CURSOR_UP}}));
}

TEST_F(RemoteButtons, ViewButtonsSendNothingWhileTheViewTaskIsDown) {
  start();
  // The TVUE entry stands for the running view task. Without it the button has no receiver and
  // must post neither the down nor the up.
  H_DATABASE_vDeleteEntry(FOURCC("TVUE"));
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_PRESS);
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_RELEASE);
  drain();
  EXPECT_TRUE(keys.empty());
}

// The press length is taken from the times given with press and release. The limit is strict: 1000
// ms still runs the short action and 1001 ms the held one.
TEST_F(RemoteButtons, MenuReleasedAfter1000MsIsShortAndAfter1001IsHeld) {
  struct Case {
    U32 held;
    MENU_TITLE shown;
  } cases[] = {{999, &sonar_text::RTS_Window}, {1000, &sonar_text::RTS_Window}, {1001, &sonar_text::Sonar_Colors}};
  for (const Case& c : cases) {
    SetUp();
    start_2d();
    const U32 t = static_cast<U32>(svc_clock::mono_ms());
    button_at(REMOTE_KEY_MENU, REMOTE_KEY_PRESS, t);
    button_at(REMOTE_KEY_MENU, REMOTE_KEY_RELEASE, t + c.held);
    drain();
    ASSERT_EQ(activated.size(), 1u) << c.held;
    EXPECT_EQ(activated[0], c.shown) << c.held;
    EXPECT_EQ(state().s_bLastKeyPressAndHold, c.held > 1000 ? TRUE : FALSE);
    EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
    TearDown();
  }
}

// A key still down is dealt with by a timer that fires at exactly 1000 ms, whereas a release
// stamped 1000 ms after the press counts as short.
TEST_F(RemoteButtons, UnreleasedMenuRunsTheHoldActionAtTheTimerAndTheReleaseDoesNothing) {
  start_2d();
  button(REMOTE_KEY_MENU, REMOTE_KEY_PRESS);
  advance(999);
  drain();
  EXPECT_TRUE(activated.empty());
  advance(1);
  drain();
  ASSERT_EQ(activated, (std::vector<MENU_TITLE>{&sonar_text::Sonar_Colors}));
  // The key is not set free yet. This state swallows the coming release, which would otherwise run
  // a second action.
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_WAITING_FOR_RELEASE);
  keys.clear();
  activated.clear();
  button(REMOTE_KEY_MENU, REMOTE_KEY_RELEASE);
  drain();
  EXPECT_TRUE(activated.empty());
  EXPECT_TRUE(keys.empty());
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
}

TEST_F(RemoteButtons, ButtonsBeyondSixAndPressesWhileHeldAreDropped) {
  start_2d();
  button(7, REMOTE_KEY_PRESS);
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
  // A dropped button must leave IBTR at 0, the item that a Normal report sets to 1.
  EXPECT_EQ(get("IBTR"), 0u);
  button(0xFFFFFFFF, REMOTE_KEY_PRESS);
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
  // One button is handled at a time. The VIEW2 press during DATA_BOX is ignored altogether, so
  // DATA_BOX stays the current key and no view key is sent.
  button(REMOTE_KEY_VIEW2, REMOTE_KEY_PRESS);
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_DATA_BOX);
  drain();
  EXPECT_TRUE(keys.empty());
}

TEST_F(RemoteButtons, DataBoxShortTogglesThePageAndItsKeyClaimAndHeldSwitchesThePage) {
  start_2d();
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE);
  EXPECT_EQ(state().s_bDataBarDisplayOn.load(), TRUE);
  EXPECT_EQ(count_layer(INFO_BT_REMOTE_LAYER, true), 1);
  // All keys but POWER: CURSOR on its own claim.
  EXPECT_EQ(claims, (std::vector<U32>{0x3FF & ~1u & ~16u, 16u}));
  const U32 t = static_cast<U32>(svc_clock::mono_ms());
  button_at(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS, t);
  button_at(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE, t + 1001);
  // A held press flips between the pages 1 and 2 and leaves the display on.
  EXPECT_EQ(state().s_u32DataBarPage.load(), 2u);
  EXPECT_EQ(state().s_bDataBarDisplayOn.load(), TRUE);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
  // This time the timer runs the held action and brings page 1 back. The release that follows must
  // not count as a short press, which would switch the page off.
  advance(1000);
  EXPECT_EQ(state().s_u32DataBarPage.load(), 1u);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE);
  EXPECT_EQ(state().s_bDataBarDisplayOn.load(), TRUE);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
  button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE);
  EXPECT_EQ(state().s_bDataBarDisplayOn.load(), FALSE);
  EXPECT_EQ(count_layer(INFO_BT_REMOTE_LAYER, false), 1);
  // The two claims, 0x3EE and 0x10, are given back by a single release of their union 0x3FE. Bit
  // 0, POWER, was not claimed and is not in it.
  EXPECT_EQ(releases, (std::vector<U32>{0x3FE}));
}

// The page number must not change while the page is hidden, otherwise the next short press would
// open page 2.
TEST_F(RemoteButtons, HeldDataBoxWithoutThePageChangesNothing) {
  start_2d();
  const U32 t = static_cast<U32>(svc_clock::mono_ms());
  button_at(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS, t);
  button_at(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE, t + 1500);
  EXPECT_EQ(state().s_bDataBarDisplayOn.load(), FALSE);
  EXPECT_EQ(state().s_u32DataBarPage.load(), 1u);
}

// The button cases only press and do not release, so the page has to go on the press itself. The
// last two cases reach it without the remote, through a view notice and a front panel key.
TEST_F(RemoteButtons, DataPageGoesOnAnotherButtonAViewChangeOrAFrontPanelKey) {
  struct Case {
    const char* what;
    void (*act)(RemoteButtons*);
  } cases[] = {
      {"MENU", [](RemoteButtons* t) { t->button(REMOTE_KEY_MENU, REMOTE_KEY_PRESS); }},
      {"PLUS", [](RemoteButtons* t) { t->button(REMOTE_KEY_PLUS, REMOTE_KEY_PRESS); }},
      {"VIEW1", [](RemoteButtons* t) { t->button(REMOTE_KEY_VIEW1, REMOTE_KEY_PRESS); }},
      {"view", [](RemoteButtons* t) { t->notice("CVEW", CHART_VIEW_PRIORITY); }},
      {"key", [](RemoteButtons* t) { t->front_key(KEY_BIT_MENU); }},
  };
  for (const Case& c : cases) {
    SetUp();
    start_2d();
    button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_PRESS);
    button(REMOTE_KEY_DATA_BOX, REMOTE_KEY_RELEASE);
    ASSERT_EQ(state().s_bDataBarDisplayOn.load(), TRUE);
    c.act(this);
    EXPECT_EQ(state().s_bDataBarDisplayOn.load(), FALSE) << c.what;
    EXPECT_EQ(count_layer(INFO_BT_REMOTE_LAYER, false), 1) << c.what;
    TearDown();
  }
}

// Without a position fix the mark is refused with the bad key click, which
// shows that the short MARK asked the navigation task for one.
TEST_F(RemoteButtons, ShortMarkMarksAtTheBoat) {
  start_2d();
  // Clears any earlier bad click so that the checks below see only what MARK causes. None may come
  // at the press, because only the release tells short from held.
  L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
  button(REMOTE_KEY_MARK, REMOTE_KEY_PRESS);
  EXPECT_FALSE(signalled(SEMA_KEYCLICK_BAD));
  button(REMOTE_KEY_MARK, REMOTE_KEY_RELEASE);
  EXPECT_TRUE(signalled(SEMA_KEYCLICK_BAD));
  EXPECT_EQ(state().s_eKey, REMOTE_KEY_NONE);
  EXPECT_EQ(state().s_bLastKeyPressAndHold, FALSE);
  drain();
  // The factory action of a held MARK is Power Off, so a short press must not come near it.
  EXPECT_TRUE(power_offs.empty());
}

// ---- Sync ----

TEST_F(RemoteButtons, SyncPostsPairingShowsTheDialogAndClaimsTheKeys) {
  start_2d();
  T_BTREMOTE_vSyncNewRemote();
  drain();
  EXPECT_EQ(commands, (std::vector<Command>{{BLUETOOTH_TYPE_SET_MODE, REMOTE_MODE_PAIRING, 3}}));
  EXPECT_EQ(state().s_bSyncMessage.load(), TRUE);
  EXPECT_EQ(count_layer(INFO_BT_CONF_LAYER, true), 1);
  ASSERT_FALSE(layers.empty());
  EXPECT_EQ(layers.back().draw, T_BTREMOTE_vRenderSyncMessage);
  // The dialog takes the keys in two claims, the same number as the data page.
  EXPECT_EQ(claims.size(), 2u);
}

// The cursor direction matters only for the CURSOR key, where EAST closes and WEST does not. A key
// that does not close the dialog is answered with the bad key click and leaves the layer
// registered.
TEST_F(RemoteButtons, ExitOrCursorRightClosesTheSyncDialogAndOtherKeysDoNot) {
  struct Case {
    U32 key;
    CURSOR_POSITION cursor;
    bool closes;
  } cases[] = {{KEY_BIT_EXIT, CURSOR_UP, true},
               {KEY_BIT_CURSOR, CURSOR_EAST, true},
               {KEY_BIT_CURSOR, CURSOR_WEST, false},
               {KEY_BIT_MENU, CURSOR_UP, false}};
  for (const Case& c : cases) {
    SetUp();
    start_2d();
    T_BTREMOTE_vSyncNewRemote();
    clear();
    // Set after the dialog is up, so that a click heard later can come only from the front panel
    // key.
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    front_key(c.key, c.cursor);
    EXPECT_EQ(state().s_bSyncMessage.load(), c.closes ? FALSE : TRUE) << c.key;
    EXPECT_EQ(count_layer(INFO_BT_CONF_LAYER, false), c.closes ? 1 : 0) << c.key;
    EXPECT_EQ(signalled(SEMA_KEYCLICK_BAD), !c.closes) << c.key;
    TearDown();
  }
}

TEST_F(RemoteButtons, NormalReportClosesTheSyncDialogAndShowsCompleteFor2Seconds) {
  start_2d();
  T_BTREMOTE_vSyncNewRemote();
  clear();
  mode("05");
  drain();
  EXPECT_EQ(state().s_bSyncMessage.load(), FALSE);
  EXPECT_EQ(state().s_bSyncComplete.load(), TRUE);
  EXPECT_EQ(get("IBTR"), 1u);
  EXPECT_EQ(get("IBTD"), 1u);
  ASSERT_EQ(layers.size(), 2u);
  // The order matters, as dialog and note share one layer: the dialog's entry has to be removed
  // before the note is registered, or the removal would take the note away.
  EXPECT_FALSE(layers[0].registered);
  EXPECT_TRUE(layers[1].registered);
  EXPECT_EQ(layers[1].draw, T_BTREMOTE_vRenderMessageBox);
  advance(1999);
  EXPECT_EQ(state().s_bSyncComplete.load(), TRUE);
  advance(1);
  EXPECT_EQ(state().s_bSyncComplete.load(), FALSE);
  // Two removals since the clear(): the dialog's at the report and the note's when its 2000 ms ran
  // out.
  EXPECT_EQ(count_layer(INFO_BT_CONF_LAYER, false), 2);
}

}  // namespace
