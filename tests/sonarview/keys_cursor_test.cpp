// The keys of the sonar views and the sonar cursor: the keys claimed in each
// view and pane, the cursor's steps, gaps and bounds, the readouts under the
// cursor, the zoom, INFO and EXIT keys, the ice flasher's cursor and zoom,
// and the playback pause while the cursor is shown.
#include <cmath>
#include <set>
#include <utility>
#include <vector>

#include "board/dd_keyboard.h"
#include "board/h_keyboard.h"
#include "history_env.h"
#include "navdata/nv_math.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"
#include "sonar/sonar_states.h"
#include "sonarview/t_n_history_keys.h"
#include "support/temp_root.h"
#include "ui/t_keyboard.h"
#include "ui/u_keyboard.h"

namespace {

using history_test::fetch_float;
using history_test::fetch_u32;
using history_test::HistoryEnv;
using history_test::set_u32;
using history_test::signalled;

struct KeyMessage {
  U32 cmd;
  U32 keys;
  KEY_STATE state;
  BOOLEAN repeat;
  BOOLEAN accelerate;
  CURSOR_MODE mode;
};

struct DistanceCall {
  POINT boat;
  POINT cursor;
};
std::vector<DistanceCall>& distance_calls() {
  static std::vector<DistanceCall> v;
  return v;
}

class KeysAndCursor : public HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    L_MBOX_DefineSema(M_KEYB, SEMA_MBOX_KEYB);
    H_DATABASE_bUpdateEverythingU32(FOURCC("TKBD"), static_cast<U32>(M_KEYB), P_NORMAL, D_MAILBOX, nullptr,
                                    DB_NEVER_EXPIRES);
    savedLayer = t_view::s_currentLayer.load();
    savedDataBoxes = s_eDataBoxOption;
    savedZoomRts = s_u32SonarZoomRtsWidth;
    savedZoomMult = s_fZoomViewRtsWidthMultiplier;
    savedUnzoomed = s_u32UnZoomedWidth;
    T_N_HISTORY_vResetKeysForTests();
    distance_calls().clear();
    hooks.table.updateCursorDistAndBearing = [](const POINT* boat, const POINT* at) {
      distance_calls().push_back({*boat, *at});
    };
    hooks.install();
    clicks();
  }
  void TearDown() override {
    T_N_HISTORY_vResetKeysForTests();
    t_view::s_currentLayer.store(savedLayer);
    s_eDataBoxOption = savedDataBoxes;
    s_u32SonarZoomRtsWidth = savedZoomRts;
    s_fZoomViewRtsWidthMultiplier = savedZoomMult;
    s_u32UnZoomedWidth = savedUnzoomed;
    s_bFlasherICEOn.store(FALSE);
    s_bFlasherCursorRegistered.store(FALSE);
    keys();
    clicks();
    history_test::clear(SEMA_MBOX_HISTORY);
    history_test::clear(SEMA_VIEW_UPDATE);
    HistoryEnv::TearDown();
  }

  // The view and pane of the view task and the database, with the windows
  // set up for it and the cursor window the full screen.
  void show(LAYER_ID view, SPLIT_WINDOW_TYPE split = SPLIT_FULL_WINDOW) {
    H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), view, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("CVAS"), split, P_NORMAL);
    t_view::s_currentLayer.store(view);
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(view);
    CursorWindow = WINDOW_LOCATION{0, 479, 799, 0};
    // As the view's draw does once it has laid out its pane.
    T_N_HISTORY_vCursorWindowDrawn(view);
  }

  static std::vector<KeyMessage> keys() {
    std::vector<KeyMessage> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_KEYB)) {
      const U32 cmd = reinterpret_cast<const GENERIC_MESSAGE*>(m)->Cmd;
      if (cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_REGISTER_FOR_KEYS*>(m);
        EXPECT_EQ(r->mailbox, M_HISTORY);
        EXPECT_EQ(r->usage, REGISTER_VIEW);
        out.push_back({cmd, r->keys, r->state, r->repeat, r->accelerate, r->cursor_mode});
      } else if (cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        const auto* r = reinterpret_cast<const MSG_UNREGISTER_FOR_KEYS*>(m);
        out.push_back({cmd, r->keys, KEY_UP, FALSE, FALSE, NOT_CURSOR_KEY});
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  static std::set<U32> claimed(const std::vector<KeyMessage>& msgs) {
    std::set<U32> s;
    for (const KeyMessage& k : msgs) {
      if (k.cmd == CMD_ID_REGISTER_FOR_KEYS) s.insert(k.keys);
    }
    return s;
  }
  static std::set<U32> given_back(const std::vector<KeyMessage>& msgs) {
    std::set<U32> s;
    for (const KeyMessage& k : msgs) {
      if (k.cmd == CMD_ID_UNREGISTER_FOR_KEYS) s.insert(k.keys);
    }
    return s;
  }
  // "good", "bad", "both" or "" for the clicks since the last call.
  static std::string clicks() {
    const bool good = signalled(SEMA_KEYCLICK_GOOD);
    const bool bad = signalled(SEMA_KEYCLICK_BAD);
    history_test::clear(SEMA_KEYCLICK_GOOD);
    history_test::clear(SEMA_KEYCLICK_BAD);
    return good && bad ? "both" : good ? "good" : bad ? "bad" : "";
  }

  static void press(U32 key, CURSOR_POSITION dir = CURSOR_UP, U32 count = 1, KEY_STATE state = KEY_DOWN) {
    MSG_KEY_CHANGE k{};
    k.header.Cmd = CMD_ID_KEY_CHANGE;
    k.key = key;
    k.state = state;
    k.count = count;
    k.cursor = dir;
    T_N_HISTORY_vHandleKeyChange(&k);
  }
  static S32 fetch_s32(const char (&item)[5], S32 absent = -99999) {
    S32 v = absent;
    H_DATABASE_bFetchS32(FOURCC(item), &v, nullptr, nullptr);
    return v;
  }
  static bool exists(const char (&item)[5]) {
    U32 v = 0;
    return H_DATABASE_bFetchU32(FOURCC(item), &v, nullptr, nullptr) != FALSE;
  }
  // The cursor shown at (x, y) without the activation's readouts.
  static void cursor_at(S32 x, S32 y) {
    s_bCursorActive.store(TRUE);
    s_CurrentCursorPosition = POINT{x, y};
  }

  S32 savedLayer = 0;
  U32 savedDataBoxes = 0, savedZoomRts = 0, savedUnzoomed = 0;
  float savedZoomMult = 0.0f;
};

// ---- Claims ----

TEST_F(KeysAndCursor, KeyClaimsFollowTheViewAndPane) {
  constexpr U32 Z = HISTORY_KEY_ZOOM, I = HISTORY_KEY_INFO, C = HISTORY_KEY_CURSOR;
  struct Case {
    S32 view;
    SPLIT_WINDOW_TYPE split;
    std::set<U32> keys;
  };
  const Case cases[] = {
      {21, SPLIT_FULL_WINDOW, {Z, I, C}}, {22, SPLIT_FULL_WINDOW, {Z, I, C}}, {68, SPLIT_FULL_WINDOW, {I}},
      {33, SPLIT_FULL_WINDOW, {Z, C}},    {72, SPLIT_FULL_WINDOW, {Z, C}},    {71, SPLIT_FULL_WINDOW, {Z, I}},
      {32, SPLIT_FULL_WINDOW, {Z, I, C}}, {70, SPLIT_FULL_WINDOW, {Z, I, C}}, {66, SPLIT_RIGHT_WINDOW, {Z, I, C}},
      {66, SPLIT_LEFT_WINDOW, {I}},       {67, SPLIT_RIGHT_WINDOW, {Z, I, C}}, {67, SPLIT_LEFT_WINDOW, {I}},
      {29, SPLIT_LEFT_WINDOW, {Z, I, C}}, {29, SPLIT_RIGHT_WINDOW, {}},        {52, SPLIT_LEFT_WINDOW, {Z, I, C}},
      {52, SPLIT_RIGHT_WINDOW, {}},       {74, SPLIT_LEFT_WINDOW, {I}},        {59, SPLIT_RIGHT_WINDOW, {C}},
      {38, SPLIT_FULL_WINDOW, {C}},       {30, SPLIT_FULL_WINDOW, {C}},     {30, SPLIT_LEFT_WINDOW, {Z, I, C}},
      {40, SPLIT_FULL_WINDOW, {}},        {24, SPLIT_FULL_WINDOW, {}},
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vResetKeysForTests();
    vCheckKeyRegistration(static_cast<LAYER_ID>(c.view), c.split);
    const std::vector<KeyMessage> msgs = keys();
    EXPECT_EQ(claimed(msgs), c.keys) << "view " << c.view << " split " << c.split;
    EXPECT_TRUE(given_back(msgs).empty()) << "view " << c.view;
    for (const KeyMessage& k : msgs) {
      EXPECT_EQ(k.state, KEY_DOWN);
      EXPECT_EQ(k.mode, k.keys == C ? CURSOR_8 : NOT_CURSOR_KEY) << k.keys;
      EXPECT_EQ(k.repeat, k.keys == C ? TRUE : FALSE) << k.keys;
      // The cursor's repeats are counted: its step grows with the count.
      EXPECT_EQ(k.accelerate, k.keys == C ? TRUE : FALSE) << k.keys;
    }
  }
}

TEST_F(KeysAndCursor, TheCurrentViewAndPaneAreReadForMinusThree) {
  set_u32("CVEW", 66);
  set_u32("CVAS", SPLIT_RIGHT_WINDOW);
  EXPECT_TRUE(T_N_HISTORY_bIs2DZoomKeyView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT));
  EXPECT_TRUE(T_N_HISTORY_bIsMyCursorView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT));
  EXPECT_FALSE(T_N_HISTORY_bIsFlasherView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT));
  set_u32("CVAS", SPLIT_LEFT_WINDOW);
  EXPECT_TRUE(T_N_HISTORY_bIsFlasherView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT));
  EXPECT_FALSE(T_N_HISTORY_bIsMyCursorView(HISTORY_VIEW_CURRENT, HISTORY_SPLIT_CURRENT));
  EXPECT_TRUE(bVerticalScrollingWindow(SONAR_SIDEVIEW, SPLIT_FULL_WINDOW));
  EXPECT_TRUE(bVerticalScrollingWindow(static_cast<LAYER_ID>(29), SPLIT_RIGHT_WINDOW));
  EXPECT_FALSE(bVerticalScrollingWindow(static_cast<LAYER_ID>(29), SPLIT_LEFT_WINDOW));
  EXPECT_TRUE(bVerticalScrollingWindow(static_cast<LAYER_ID>(55), SPLIT_LEFT_WINDOW));
  EXPECT_TRUE(T_N_HISTORY_bIs2DiewWithoutSplit(static_cast<LAYER_ID>(74)));
  EXPECT_FALSE(T_N_HISTORY_bIs2DiewWithoutSplit(static_cast<LAYER_ID>(33)));
}

TEST_F(KeysAndCursor, LeavingTheSonarViewsGivesEveryKeyBackOnce) {
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  keys();
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_TRUE(keys().empty()) << "claims are not repeated";
  vCheckKeyRegistration(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  std::vector<KeyMessage> msgs = keys();
  EXPECT_EQ(given_back(msgs), (std::set<U32>{HISTORY_KEY_ZOOM | HISTORY_KEY_INFO, HISTORY_KEY_CURSOR}));
  EXPECT_TRUE(claimed(msgs).empty());
  // From the flasher view (INFO only) the INFO key goes back too.
  vCheckKeyRegistration(SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(claimed(keys()), std::set<U32>{HISTORY_KEY_INFO});
  vCheckKeyRegistration(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(given_back(keys()), std::set<U32>{HISTORY_KEY_INFO});
  EXPECT_FALSE(s_bInfoKeyRegistered);
}

TEST_F(KeysAndCursor, TheFlasherKeysLeaveTheCursorPadAlone) {
  s_bFlasherCursorRegistered.store(TRUE);
  vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_EQ(claimed(keys()), (std::set<U32>{HISTORY_KEY_ZOOM, HISTORY_KEY_INFO}));
}

// ---- Cursor steps ----

TEST_F(KeysAndCursor, TheStepGrowsWithTheRepeatCountUpTo200) {
  show(CHART_VIEW_PRIORITY);
  struct Case {
    U32 count;
    CURSOR_POSITION dir;
    S32 dx, dy;
    const char* click;
  };
  const Case cases[] = {
      {1, CURSOR_NORTH, 0, 1, "good"},        {2, CURSOR_EAST, 4, 0, ""},
      {50, CURSOR_NORTH_EAST, 100, 100, ""},  {99, CURSOR_SOUTH, 0, -198, ""},
      {100, CURSOR_WEST, -200, 0, ""},        {101, CURSOR_SOUTH_WEST, -200, -200, ""},
      {150, CURSOR_NORTH_WEST, -200, 200, ""}, {1, CURSOR_SOUTH_EAST, 1, -1, "good"},
      {0, CURSOR_UP, 0, 0, ""},
  };
  for (const Case& c : cases) {
    cursor_at(400, 240);
    clicks();
    press(HISTORY_KEY_CURSOR, c.dir, c.count);
    EXPECT_EQ(s_CurrentCursorPosition.x, 400 + c.dx) << c.count << " dir " << c.dir;
    EXPECT_EQ(s_CurrentCursorPosition.y, 240 + c.dy) << c.count << " dir " << c.dir;
    EXPECT_EQ(clicks(), c.click) << c.count;
  }
}

TEST_F(KeysAndCursor, TheCursorStaysInsideItsWindow) {
  show(CHART_VIEW_PRIORITY);
  CursorWindow = WINDOW_LOCATION{10, 400, 700, 20};
  const std::pair<POINT, CURSOR_POSITION> cases[] = {
      {{15, 25}, CURSOR_SOUTH_WEST}, {{695, 395}, CURSOR_NORTH_EAST}};
  cursor_at(cases[0].first.x, cases[0].first.y);
  press(HISTORY_KEY_CURSOR, cases[0].second, 150);
  EXPECT_EQ(s_CurrentCursorPosition.x, 10);
  EXPECT_EQ(s_CurrentCursorPosition.y, 20);
  cursor_at(cases[1].first.x, cases[1].first.y);
  press(HISTORY_KEY_CURSOR, cases[1].second, 150);
  EXPECT_EQ(s_CurrentCursorPosition.x, 700);
  EXPECT_EQ(s_CurrentCursorPosition.y, 400);
}

// ---- A held cursor key, from the keypad through the keyboard task ----

// The keypad's contacts, the key processing and the keyboard task's claims
// as the unit runs them, on the virtual clock: the history task's claim of
// the cursor pad configures the key, and every poll's key change reaches the
// history task's key handler.
class HeldCursorKey : public KeysAndCursor {
 protected:
  void SetUp() override {
    KeysAndCursor::SetUp();
    ::setenv("TORVEX_ROOT", root_.path().c_str(), 1);  // no keypad device: the contacts are posted
    path_map::reset_for_tests();
    L_MBOX_DefineSema(M_HISTORY, SEMA_MBOX_HISTORY);
    opt_fakekey.store(0xFFFFFFFFu);
    DD_KEYBOARD_vResetForTests();
    T_KEYBOARD_vResetForTests();
    H_KEYBOARD_vSetCursorKeyMode(HKEY_VIEW);
    H_KEYBOARD_vInit();
  }
  void TearDown() override {
    release_arms();
    T_KEYBOARD_vResetForTests();
    H_KEYBOARD_vInit();
    // Last: the key reader that the set-up started ends here, before the
    // root it maps its device path in is unset; one left running could still
    // be starting when the program ends.
    DD_KEYBOARD_vResetForTests();
    while (MSGHEADER* m = L_MBOX_Receive(M_HISTORY)) H_MEMORY_vDumpMail(m);
    ::unsetenv("TORVEX_ROOT");
    path_map::reset_for_tests();
    KeysAndCursor::TearDown();
  }

  // The 2D view with the cursor shown at (x, y); the history task's claims
  // handed to the keyboard task.
  void cursor_in_2d_view(S32 x, S32 y) {
    show(SONAR_VIEW_PRIORITY);
    vCheckKeyRegistration(SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
    T_KEYBOARD_vHandle(SEMA_MBOX_KEYB);
    T_N_HISTORY_vSetCursorActive();
    while (MSGHEADER* m = L_MBOX_Receive(M_KEYB)) H_MEMORY_vDumpMail(m);  // the EXIT claim
    cursor_at(x, y);
  }

  static void arm(DKEY_ID contact, bool down) {
    DD_KEYBOARD_bPostInputEvent(1 /* EV_KEY */, g_DD_KEYBOARD_au16InputCode[contact], down ? 1 : 0);
  }
  static void release_arms() {
    for (DKEY_ID c : {DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}) arm(c, false);
  }

  // The keyboard task's polls every 25 ms for `ms`, each key change handed
  // to the history task as its loop does.
  static U32 poll_for(U64 ms) {
    U32 changes = 0;
    for (U64 t = 0; t < ms; t += T_KEYBOARD_POLL_MS) {
      svc_clock::advance_ms(T_KEYBOARD_POLL_MS);
      T_KEYBOARD_vPoll();
      while (MSGHEADER* m = L_MBOX_Receive(M_HISTORY)) {
        if (reinterpret_cast<const GENERIC_MESSAGE*>(m)->Cmd == CMD_ID_KEY_CHANGE) {
          T_N_HISTORY_vHandleKeyChange(m);
          ++changes;
        }
        H_MEMORY_vDumpMail(m);
      }
    }
    return changes;
  }

  // Presses the arms, the first poll seeing them at once, and holds them
  // until `ms` after that poll (a poll exactly then included).
  static U32 hold(std::initializer_list<DKEY_ID> arms, U64 ms) {
    for (DKEY_ID c : arms) arm(c, true);
    U32 changes = poll_for(T_KEYBOARD_POLL_MS);
    changes += poll_for(ms);
    return changes;
  }

  test_support::TempRoot root_{test_support::kFolderOnly};
};

TEST_F(HeldCursorKey, TheCursorSpeedsUpWhileTheKeyIsHeld) {
  // The press moves 1 pixel; the first repeat comes 200 ms later with count
  // 2, then one every 125 ms with the count up by one; each moves 2 x count
  // pixels. Held times on and either side of each repeat.
  struct Case {
    U64 heldMs;
    S32 dx;
    U32 changes;  // key changes the history task received
  };
  const Case cases[] = {
      {0, 1, 1},    {175, 1, 1},   {200, 5, 2},   {225, 5, 2},   {300, 5, 2},
      {325, 11, 3}, {350, 11, 3},  {450, 19, 4},  {950, 71, 8},  {975, 71, 8},
  };
  for (const Case& c : cases) {
    cursor_in_2d_view(100, 240);
    const U32 changes = hold({DKEY_CURSOR_RIGHT}, c.heldMs);
    EXPECT_EQ(s_CurrentCursorPosition.x, 100 + c.dx) << "held " << c.heldMs << " ms";
    EXPECT_EQ(s_CurrentCursorPosition.y, 240) << "held " << c.heldMs << " ms";
    EXPECT_EQ(changes, c.changes) << "held " << c.heldMs << " ms";
    release_arms();
    poll_for(T_KEYBOARD_POLL_MS);
    EXPECT_EQ(s_CurrentCursorPosition.x, 100 + c.dx) << "the release does not move it";
  }
}

TEST_F(HeldCursorKey, AHeldDiagonalStopsAtTheWindowsCorner) {
  // From (100, 240) up and right: 1 + 4 + 6 + ... + 2k pixels after the
  // repeat of count k, that is k(k + 1) - 1. The top (479) is reached with
  // count 15 (239 pixels, at 1825 ms), the right edge (799) with count 26
  // (701 pixels, at 3200 ms); one repeat short of each it is still inside.
  struct Case {
    U64 heldMs;
    S32 x, y;
  };
  const Case cases[] = {
      {1700, 100 + 209, 240 + 209}, {1825, 100 + 239, 479}, {3175, 100 + 649, 479},
      {3200, 799, 479},             {4000, 799, 479},
  };
  for (const Case& c : cases) {
    cursor_in_2d_view(100, 240);
    hold({DKEY_CURSOR_UP, DKEY_CURSOR_RIGHT}, c.heldMs);
    EXPECT_EQ(s_CurrentCursorPosition.x, c.x) << "held " << c.heldMs << " ms";
    EXPECT_EQ(s_CurrentCursorPosition.y, c.y) << "held " << c.heldMs << " ms";
    release_arms();
    poll_for(T_KEYBOARD_POLL_MS);
  }
}

TEST_F(HeldCursorKey, TheStepStopsGrowingAt200Pixels) {
  // Count 100 comes 200 + 98 x 125 ms after the press; from then on every
  // repeat moves 200 pixels. The window is made wide enough not to stop it.
  cursor_in_2d_view(0, 240);
  CursorWindow = WINDOW_LOCATION{-1000000, 479, 1000000, 0};
  hold({DKEY_CURSOR_RIGHT}, 12450 - 125);
  const S32 before = s_CurrentCursorPosition.x;
  EXPECT_EQ(before, 99 * 100 - 1) << "k(k + 1) - 1 after count 99";
  poll_for(125);
  EXPECT_EQ(s_CurrentCursorPosition.x, before + 198 + 2) << "count 100: 200 pixels";
  poll_for(125);
  EXPECT_EQ(s_CurrentCursorPosition.x, before + 400) << "count 101: still 200 pixels";
  poll_for(250);
  EXPECT_EQ(s_CurrentCursorPosition.x, before + 800);
}

TEST_F(KeysAndCursor, TheDualBeamCursorNeverRestsInTheGapBetweenThePanes) {
  for (const U32 boxes : {0u, 2u}) {
    s_eDataBoxOption = boxes;
    show(SONAR_DUAL_BEAM_VIEW_PRIORITY);
    const S32 lo = boxes == 2 ? 477 : 397;
    for (const CURSOR_POSITION dir : {CURSOR_EAST, CURSOR_WEST}) {
      cursor_at(dir == CURSOR_EAST ? lo - 80 : lo + 80, 240);
      std::vector<S32> seen;
      for (int i = 0; i < 160; ++i) {
        press(HISTORY_KEY_CURSOR, dir, 1);
        seen.push_back(s_CurrentCursorPosition.x);
        EXPECT_FALSE(s_CurrentCursorPosition.x >= lo && s_CurrentCursorPosition.x <= lo + 4)
            << "rests at " << s_CurrentCursorPosition.x << " boxes " << boxes;
      }
      // The pixels on either side of the gap are reached.
      EXPECT_NE(std::find(seen.begin(), seen.end(), lo - 1), seen.end());
      EXPECT_NE(std::find(seen.begin(), seen.end(), lo + 5), seen.end());
    }
    // A step that lands inside the gap jumps to its far side.
    cursor_at(lo - 3, 240);
    press(HISTORY_KEY_CURSOR, CURSOR_EAST, 2);
    EXPECT_EQ(s_CurrentCursorPosition.x, lo + 5);
    cursor_at(lo + 6, 240);
    press(HISTORY_KEY_CURSOR, CURSOR_WEST, 2);
    EXPECT_EQ(s_CurrentCursorPosition.x, lo - 1);
  }
}

TEST_F(KeysAndCursor, TheZoomViewCursorJumpsTheDividerMovingRight) {
  s_u32UnZoomedWidth = 320;
  show(SONAR_ZOOM_VIEW_PRIORITY);
  struct Case {
    S32 from;
    CURSOR_POSITION dir;
    S32 to;
  };
  // The edge is 480: a move right landing strictly between 476 and 480 jumps to it.
  const Case cases[] = {{475, CURSOR_EAST, 476}, {476, CURSOR_EAST, 480}, {478, CURSOR_EAST, 480},
                        {479, CURSOR_EAST, 480}, {480, CURSOR_EAST, 481}, {480, CURSOR_WEST, 479}};
  for (const Case& c : cases) {
    cursor_at(c.from, 240);
    press(HISTORY_KEY_CURSOR, c.dir, 1);
    EXPECT_EQ(s_CurrentCursorPosition.x, c.to) << c.from << " dir " << c.dir;
  }
}

// ---- Activation, EXIT and the playback pause ----

TEST_F(KeysAndCursor, TheFirstCursorKeyShowsTheCursorAndPausesAPlayback) {
  show(SONAR_VIEW_PRIORITY);
  set_u32("CCST", STATE_PLAYBACK);
  set_u32("CPSP", PLAYBACK_MODE_2XFORWARD);
  press(HISTORY_KEY_CURSOR, CURSOR_NORTH, 1);
  EXPECT_TRUE(s_bCursorActive.load());
  EXPECT_EQ(fetch_u32("ICAC"), 1u);
  EXPECT_EQ(s_CurrentCursorPosition.x, 399);
  EXPECT_EQ(s_CurrentCursorPosition.y, 239);
  EXPECT_EQ(fetch_s32("ICPX"), 399);
  EXPECT_EQ(fetch_u32("CPSP"), PLAYBACK_MODE_PAUSED);
  EXPECT_EQ(clicks(), "good");
  const std::vector<KeyMessage> msgs = keys();
  ASSERT_EQ(msgs.size(), 1u);
  EXPECT_EQ(msgs[0].keys, HISTORY_KEY_EXIT);
  EXPECT_EQ(msgs[0].repeat, TRUE);
  EXPECT_EQ(msgs[0].mode, CURSOR_8);

  press(HISTORY_KEY_EXIT);
  EXPECT_FALSE(s_bCursorActive.load());
  EXPECT_EQ(fetch_u32("ICAC"), 0u);
  EXPECT_EQ(fetch_u32("CPSP"), PLAYBACK_MODE_2XFORWARD);
  EXPECT_TRUE(bForceResample.load());
  EXPECT_EQ(given_back(keys()), std::set<U32>{HISTORY_KEY_EXIT});
  EXPECT_EQ(clicks(), "good");
}

// The unit has just moved onto a view it has not drawn yet: the cursor
// window is still the last view's (or none), and a cursor shown now would
// stand at its middle, at 0,0 before any sonar picture. The key waits for the
// view's first picture; a key whose view is left before it is drawn is
// dropped.
TEST_F(KeysAndCursor, ACursorKeyBeforeTheViewsFirstPictureShowsTheCursorWithIt) {
  show(CHART_PLUS_2D_VIEW_PRIORITY);
  CursorWindow = WINDOW_LOCATION{403, 479, 799, 0};
  // The view task moves on without drawing.
  const auto move_to = [](LAYER_ID view) {
    H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), view, P_NORMAL);
    t_view::s_currentLayer.store(view);
  };
  move_to(SONAR_VIEW_PRIORITY);
  history_test::clear(SEMA_VIEW_UPDATE);
  press(HISTORY_KEY_CURSOR, CURSOR_NORTH, 1);
  EXPECT_FALSE(s_bCursorActive.load());
  EXPECT_TRUE(signalled(SEMA_VIEW_UPDATE)) << "the view is asked for its picture";
  EXPECT_EQ(clicks(), "good");
  T_N_HISTORY_vShowPendingCursor();
  EXPECT_FALSE(s_bCursorActive.load()) << "not before the picture";
  // The 2D view's first picture: its pane left of the colour bar.
  history_test::clear(SEMA_MBOX_HISTORY);
  CursorWindow = WINDOW_LOCATION{0, 479, 765, 0};
  T_N_HISTORY_vCursorWindowDrawn(SONAR_VIEW_PRIORITY);
  EXPECT_TRUE(signalled(SEMA_MBOX_HISTORY)) << "the history task is woken";
  T_N_HISTORY_vShowPendingCursor();
  EXPECT_TRUE(s_bCursorActive.load());
  EXPECT_EQ(s_CurrentCursorPosition.x, 382);
  EXPECT_EQ(s_CurrentCursorPosition.y, 239);
  EXPECT_EQ(fetch_u32("ICAC"), 1u);
  EXPECT_EQ(claimed(keys()), std::set<U32>{HISTORY_KEY_EXIT});
  // Shown once: the next wake-up moves nothing.
  s_CurrentCursorPosition = POINT{300, 200};
  T_N_HISTORY_vShowPendingCursor();
  EXPECT_EQ(s_CurrentCursorPosition.x, 300);
  T_N_HISTORY_vDeactivateCursor();
  keys();

  // Pressed in a view the unit leaves before drawing it: dropped, also when
  // the unit comes back to that view later.
  move_to(SONAR_ZOOM_VIEW_PRIORITY);
  press(HISTORY_KEY_CURSOR, CURSOR_NORTH, 1);
  EXPECT_FALSE(s_bCursorActive.load());
  move_to(VEXA_DIGIT_VIEW_PRIORITY);
  T_N_HISTORY_vShowPendingCursor();
  move_to(SONAR_ZOOM_VIEW_PRIORITY);
  history_test::clear(SEMA_MBOX_HISTORY);
  T_N_HISTORY_vCursorWindowDrawn(SONAR_ZOOM_VIEW_PRIORITY);
  EXPECT_FALSE(signalled(SEMA_MBOX_HISTORY));
  T_N_HISTORY_vShowPendingCursor();
  EXPECT_FALSE(s_bCursorActive.load());
  EXPECT_TRUE(keys().empty());
}

TEST_F(KeysAndCursor, OutsidePlaybackTheModeIsLeftAlone) {
  show(SONAR_VIEW_PRIORITY);
  set_u32("CCST", STATE_NORMAL_RUN);
  set_u32("CPSP", PLAYBACK_MODE_STOP);
  T_N_HISTORY_vSetCursorActive();
  EXPECT_EQ(fetch_u32("CPSP"), PLAYBACK_MODE_STOP);
  T_N_HISTORY_vDeactivateCursor();
  EXPECT_EQ(fetch_u32("CPSP"), PLAYBACK_MODE_STOP);
}

TEST_F(KeysAndCursor, DataBoxesShiftTheCursorRightOfTheirColumn) {
  show(SONAR_VIEW_PRIORITY);
  s_eDataBoxOption = DATA_BOXES_ON;
  T_N_HISTORY_vSetCursorActive();
  EXPECT_EQ(s_CurrentCursorPosition.x, (160 + 799) / 2);
  T_N_HISTORY_vDeactivateCursor();
  CursorWindow = WINDOW_LOCATION{200, 479, 799, 0};
  T_N_HISTORY_vSetCursorActive();
  EXPECT_EQ(s_CurrentCursorPosition.x, (200 + 799) / 2);
}

TEST_F(KeysAndCursor, TheMenuActionShowsTheCursorAndWakesTheTask) {
  show(SONAR_VIEW_PRIORITY);
  history_test::clear(SEMA_MBOX_HISTORY);
  T_N_HISTORY_vShowCursor();
  EXPECT_TRUE(s_bShowCursor.load());
  EXPECT_TRUE(s_bCursorActive.load());
  EXPECT_TRUE(signalled(SEMA_MBOX_HISTORY));
  EXPECT_EQ(clicks(), "good");
  press(HISTORY_KEY_EXIT);
  EXPECT_FALSE(s_bShowCursor.load());
}

TEST_F(KeysAndCursor, AViewChangeRemovesTheCursor) {
  show(SONAR_VIEW_PRIORITY);
  set_u32("CCST", STATE_PLAYBACK);
  set_u32("CPSP", PLAYBACK_MODE_4XREVERSE);
  T_N_HISTORY_vSetCursorActive();
  keys();
  T_N_HISTORY_vViewKeysChanged(CHART_VIEW_PRIORITY, SPLIT_FULL_WINDOW);
  EXPECT_FALSE(s_bCursorActive.load());
  EXPECT_EQ(fetch_u32("ICAC"), 0u);
  EXPECT_EQ(fetch_u32("CPSP"), PLAYBACK_MODE_4XREVERSE);
  EXPECT_EQ(given_back(keys()).count(HISTORY_KEY_EXIT), 1u);
}

// ---- Readouts ----

TEST_F(KeysAndCursor, TheDepthRowsSpanTheWindowsRange) {
  show(SONAR_VIEW_PRIORITY);
  SonarViewInfo.Window[0].fUpperDisplayedMetres = 2.0f;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 50.0f;
  struct Case {
    S32 y;
    float depth;
  };
  for (const Case c : {Case{0, 50.0f}, Case{479, 2.0f}, Case{1, 50.0f - 48.0f / 479.0f}}) {
    H_DATABASE_bUpdateValueS32(FOURCC("ICPY"), c.y, P_NORMAL);
    vUpdateCursorDepthHorizScroll();
    EXPECT_NEAR(fetch_float("ICCD"), c.depth, 1e-4) << c.y;
  }
}

TEST_F(KeysAndCursor, InBottomLockTheZoomPaneReadsTheHeightAboveTheBottom) {
  s_u32UnZoomedWidth = 320;
  show(SONAR_ZOOM_VIEW_PRIORITY);
  SonarViewInfo.bBottomLockZoom = TRUE;
  SonarViewInfo.Window[1].fUpperDisplayedMetres = 2.0f;  // shown above the bottom
  SonarViewInfo.Window[1].fLowerDisplayedMetres = 3.0f;  // and below it
  SonarViewInfo.Window[0].fUpperDisplayedMetres = 0.0f;
  SonarViewInfo.Window[0].fLowerDisplayedMetres = 40.0f;
  struct Case {
    S32 x, y;
    float depth;
  };
  // x 476 is the zoom pane's last column (796 - 320), 477 is not.
  const Case cases[] = {{100, 0, -3.0f}, {476, 479, 2.0f}, {300, 287, 287.0f * 5.0f / 479.0f - 3.0f},
                        {477, 0, 40.0f}};
  for (const Case& c : cases) {
    H_DATABASE_bUpdateValueS32(FOURCC("ICPX"), c.x, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ICPY"), c.y, P_NORMAL);
    vUpdateCursorDepthHorizScroll();
    EXPECT_NEAR(fetch_float("ICCD"), c.depth, 0.02) << c.x << "," << c.y;
  }
  SonarViewInfo.bBottomLockZoom = FALSE;
}

TEST_F(KeysAndCursor, TheColumnUnderTheCursorIsReadBackwardsFromTheNewest) {
  show(SONAR_VIEW_PRIORITY);
  FULL_SCREEN_TSU* store = s_sBeamInfo[SonarViewInfo.Window[0].Beam < BEAM_COMPOSITE_2D
                                           ? SonarViewInfo.Window[0].Beam
                                           : BEAM_LOW_FREQUENCY]
                               .pTSUStore;
  ASSERT_NE(store, nullptr);
  store->u32NextFreeColumn = 10;
  store->aTsuStore[9].fDepthMetres = 12.5f;
  store->aTsuStore[9].Location = SONAR_PING_LOCATION{TRUE, 1113195, 2273031};
  store->aTsuStore[819].fDepthMetres = 7.0f;
  store->aTsuStore[819].Location = SONAR_PING_LOCATION{FALSE, 0, 0};
  set_u32("ILAT", 2000000);
  set_u32("ILON", 1000000);

  s_CurrentCursorPosition = POINT{799, 100};
  vUpdateSonarCursorPositionHorizScroll(799);
  EXPECT_FLOAT_EQ(fetch_float("ICDP"), 12.5f);
  EXPECT_EQ(fetch_s32("ICLN"), 1113195);
  EXPECT_EQ(fetch_s32("ICLT"), 2273031);
  EXPECT_EQ(fetch_u32("ICLV"), 1u);
  POSITION expected{};
  const POINT mm{1113195, 2273031};
  nv_MeterToDegr(&mm, &expected);
  EXPECT_NEAR(fetch_float("ICTD"), expected.lat, 1e-4);
  EXPECT_NEAR(fetch_float("ICND"), expected.lon, 1e-4);
  EXPECT_NEAR(fetch_float("ICND"), 10.0, 0.01);
  ASSERT_EQ(distance_calls().size(), 1u);
  EXPECT_EQ(distance_calls()[0].boat.x, 1000000);
  EXPECT_EQ(distance_calls()[0].boat.y, 2000000);
  EXPECT_EQ(distance_calls()[0].cursor.x, 1113195);
  EXPECT_EQ(fetch_s32("ICPY"), 100);

  // Ten columns left of the newest the ring wraps to its last column; that
  // ping had no position, so no position is claimed for it.
  s_CurrentCursorPosition = POINT{789, 100};
  vUpdateSonarCursorPositionHorizScroll(799);
  EXPECT_FLOAT_EQ(fetch_float("ICDP"), 7.0f);
  EXPECT_EQ(fetch_u32("ICLV"), 0u);
  EXPECT_EQ(distance_calls().size(), 1u);
}

TEST_F(KeysAndCursor, OverTheZoomPanesStripNoColumnIsRead) {
  s_u32UnZoomedWidth = 320;
  s_u32SonarZoomRtsWidth = 66;
  s_fZoomViewRtsWidthMultiplier = 1.0f;
  show(SONAR_ZOOM_VIEW_PRIORITY);
  set_u32("ICCV", TRUE);  // as the history task starts
  // e = 800 - 320 - 66 = 414: the zoom strip lies strictly between 348 and 414.
  struct Case {
    S32 x;
    bool valid;
  };
  const Case cases[] = {{348, true}, {349, false}, {380, false}, {413, false}, {300, true}, {413, false}, {414, true}};
  for (const Case& c : cases) {
    H_DATABASE_vDeleteEntry(FOURCC("ICDP"));
    s_CurrentCursorPosition = POINT{c.x, 200};
    vUpdateSonarCursorPositionHorizScroll(799);
    EXPECT_EQ(fetch_s32("ICPX"), c.x);
    EXPECT_EQ(fetch_u32("ICCV"), c.valid ? 1u : 0u) << c.x;
    EXPECT_EQ(exists("ICDP"), c.valid) << c.x;
    if (!c.valid) {
      EXPECT_EQ(fetch_u32("ICLV"), 0u) << c.x;
    }
  }
}

// ---- ZOOM IN / ZOOM OUT ----

TEST_F(KeysAndCursor, ZoomKeysStepTheSensitivityAndTheZoomLevel) {
  show(SONAR_VIEW_PRIORITY);
  struct Case {
    U32 key;
    U32 sensitivity, level;
    U32 sensitivityAfter, levelAfter;
    const char* click;
  };
  const Case cases[] = {
      {HISTORY_KEY_ZOOM_IN, 19, 2, 20, 3, "good"},  {HISTORY_KEY_ZOOM_IN, 20, 2, 20, 3, "both"},
      {HISTORY_KEY_ZOOM_IN, 5, 3, 6, 3, "both"},    {HISTORY_KEY_ZOOM_IN, 20, 3, 20, 3, "bad"},
      {HISTORY_KEY_ZOOM_OUT, 2, 1, 1, 0, "good"},   {HISTORY_KEY_ZOOM_OUT, 1, 1, 1, 0, "both"},
      {HISTORY_KEY_ZOOM_OUT, 1, 0, 1, 0, "bad"},
  };
  for (const Case& c : cases) {
    set_u32("SSS2", c.sensitivity);
    set_u32("SSZL", c.level);
    clicks();
    press(c.key);
    EXPECT_EQ(fetch_u32("SSS2"), c.sensitivityAfter) << c.key << " " << c.sensitivity;
    EXPECT_EQ(fetch_u32("SSZL"), c.levelAfter) << c.key << " " << c.level;
    EXPECT_EQ(clicks(), c.click) << c.key << " " << c.sensitivity << " " << c.level;
  }
}

TEST_F(KeysAndCursor, InBottomLockTheZoomLevelStays) {
  show(SONAR_ZOOM_VIEW_PRIORITY);
  set_u32("SSZL", 1);
  SonarViewInfo.bBottomLockZoom = TRUE;
  press(HISTORY_KEY_ZOOM_IN);
  EXPECT_EQ(fetch_u32("SSZL"), 1u);
  EXPECT_EQ(clicks(), "bad");
  SonarViewInfo.bBottomLockZoom = FALSE;
  // The zoom view has no sensitivity step: only the level moves.
  set_u32("SSS2", 7);
  press(HISTORY_KEY_ZOOM_IN);
  EXPECT_EQ(fetch_u32("SSZL"), 2u);
  EXPECT_EQ(fetch_u32("SSS2"), 7u);
}

// ---- INFO ----

TEST_F(KeysAndCursor, InfoStepsTheTransducersChoiceAndRemovesTheCursor) {
  show(SONAR_VIEW_PRIORITY);
  struct Case {
    U32 transducer;
    BOOLEAN chirp;
    const char* item;
    std::vector<U32> cycle;
  };
  const Case cases[] = {
      {23, TRUE, "SCFT", {11, 12, 14, 11}}, {27, FALSE, "SICA", {0, 1, 2, 0}},
      {29, TRUE, "SICA", {2, 0, 1}},        {27, TRUE, "SICR", {5, 6, 0, 1}},
      {1, TRUE, "SCFT", {12, 13, 16, 12}},  {1, TRUE, "SCFT", {99, 12}},
      {4, TRUE, "SCFT", {11, 13, 15, 11}},  {15, TRUE, "SCFT", {13, 17, 13}},
      {19, TRUE, "SCFT", {14, 11, 11}},     {21, TRUE, "SCFT", {11, 13}},
      {3, TRUE, "SCFT", {14, 14}},
  };
  for (const Case& c : cases) {
    set_u32("SSTS", c.transducer);
    set_u32("SCFE", c.chirp);
    set_u32(*reinterpret_cast<const char(*)[5]>(c.item), c.cycle[0]);
    for (size_t i = 1; i < c.cycle.size(); ++i) {
      T_N_HISTORY_vSetCursorActive();
      press(HISTORY_KEY_INFO);
      EXPECT_EQ(fetch_u32(*reinterpret_cast<const char(*)[5]>(c.item)), c.cycle[i])
          << "transducer " << c.transducer << " step " << i;
      EXPECT_FALSE(s_bCursorActive.load());
      EXPECT_EQ(fetch_u32("ICAC"), 0u);
    }
  }
}

TEST_F(KeysAndCursor, InfoStepsTheBeamsOnlyWhereTheModelHasThem) {
  show(SONAR_VIEW_PRIORITY);
  set_u32("SCFE", FALSE);
  const U32 beams = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  for (const U32 transducer : {1u, 4u}) {
    const bool has = transducer == 1 ? (beams & BEAM_MASK_2D_83KHZ) != 0 : (beams & BEAM_MASK_2D_50KHZ) != 0;
    set_u32("SSTS", transducer);
    set_u32("SSSV", 1);
    press(HISTORY_KEY_INFO);
    EXPECT_EQ(fetch_u32("SSSV"), has ? 5u : 1u) << transducer;
    press(HISTORY_KEY_INFO);
    EXPECT_EQ(fetch_u32("SSSV"), has ? 0u : 1u) << transducer;
  }
}

TEST_F(KeysAndCursor, InfoOutsideTheInfoViewsDoesNothing) {
  show(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  set_u32("SSTS", 23);
  set_u32("SCFE", TRUE);
  set_u32("SCFT", 11);
  T_N_HISTORY_vSetCursorActive();
  clicks();
  press(HISTORY_KEY_INFO);
  EXPECT_EQ(fetch_u32("SCFT"), 11u);
  EXPECT_TRUE(s_bCursorActive.load());
  EXPECT_EQ(clicks(), "");
}

// ---- Ice mode ----

TEST_F(KeysAndCursor, TheFlasherCursorMovesWithinItsRangeAndExitRemovesIt) {
  s_bFlasherICEOn.store(TRUE);
  show(SONAR_FLASHER_ICE_PRIORITY);
  keys();  // the flasher view's own claims
  press(HISTORY_KEY_CURSOR, CURSOR_NORTH);
  EXPECT_FALSE(s_bFlasherCurorOn.load());
  EXPECT_EQ(clicks(), "");
  press(HISTORY_KEY_CURSOR, CURSOR_SOUTH);
  EXPECT_TRUE(s_bFlasherCurorOn.load());
  EXPECT_EQ(s_u8FlasherCursorPressed.load(), 5);
  EXPECT_EQ(claimed(keys()), std::set<U32>{HISTORY_KEY_EXIT});
  EXPECT_EQ(clicks(), "good");
  struct Case {
    U16 pos;
    CURSOR_POSITION dir;
    U16 after;
    const char* click;
  };
  const Case cases[] = {{1021, CURSOR_SOUTH, 1022, "good"}, {1022, CURSOR_SOUTH, 1022, "bad"},
                        {2, CURSOR_NORTH, 1, "good"},       {1, CURSOR_NORTH, 1, "bad"},
                        {0, CURSOR_NORTH, 0, "bad"},        {500, CURSOR_NORTH_EAST, 500, "bad"}};
  for (const Case& c : cases) {
    s_u16FlasherCursorPos.store(c.pos);
    press(HISTORY_KEY_CURSOR, c.dir);
    EXPECT_EQ(s_u16FlasherCursorPos.load(), c.after) << c.pos;
    EXPECT_EQ(clicks(), c.click) << c.pos << " dir " << c.dir;
  }
  // The release after a move shows the cursor data for a while.
  s_u8FlasherCursorPressed.store(1);
  press(HISTORY_KEY_CURSOR, CURSOR_UP, 1, KEY_UP);
  EXPECT_TRUE(s_bShowCursorData.load());
  EXPECT_EQ(s_u8FlasherCursorPressed.load(), 0);
  EXPECT_FALSE(s_bCursorActive.load()) << "the sonar cursor is not shown in the flasher view";

  press(HISTORY_KEY_EXIT);
  EXPECT_FALSE(s_bFlasherCurorOn.load());
  EXPECT_FALSE(s_bShowCursorData.load());
  EXPECT_EQ(given_back(keys()), std::set<U32>{HISTORY_KEY_EXIT});
}

TEST_F(KeysAndCursor, TheFlasherZoomTurnsOnAndOffWithTheZoomKeys) {
  s_bFlasherICEOn.store(TRUE);
  show(SONAR_FLASHER_ICE_PRIORITY);
  press(HISTORY_KEY_ZOOM_OUT);
  EXPECT_EQ(clicks(), "bad");
  press(HISTORY_KEY_ZOOM_IN);
  EXPECT_TRUE(s_bFlasherZoomOn.load());
  EXPECT_EQ(s_zoomFlasherLevel.load(), 0);
  EXPECT_EQ(clicks(), "good");
  press(HISTORY_KEY_ZOOM_IN);
  EXPECT_EQ(clicks(), "bad");
  // West and east move the zoomed band within 0..10.
  s_u8FlasherZoomPos.store(10);
  press(HISTORY_KEY_CURSOR, CURSOR_WEST);
  EXPECT_EQ(s_u8FlasherZoomPos.load(), 10);
  EXPECT_EQ(clicks(), "bad");
  press(HISTORY_KEY_CURSOR, CURSOR_EAST);
  EXPECT_EQ(s_u8FlasherZoomPos.load(), 9);
  EXPECT_EQ(clicks(), "good");
  s_zoomFlasherLevel.store(1);
  press(HISTORY_KEY_ZOOM_OUT);
  EXPECT_EQ(s_zoomFlasherLevel.load(), 0);
  EXPECT_TRUE(s_bFlasherZoomOn.load());
  press(HISTORY_KEY_ZOOM_OUT);
  EXPECT_FALSE(s_bFlasherZoomOn.load());
  EXPECT_EQ(clicks(), "good");
  press(HISTORY_KEY_CURSOR, CURSOR_EAST);
  EXPECT_EQ(clicks(), "bad") << "no band to move with the zoom off";
}

TEST_F(KeysAndCursor, InTheIceZoomViewTheCursorPadMovesTheZoomWindow) {
  s_bFlasherICEOn.store(TRUE);
  show(SONAR_ZOOM_ICE_VIEW_PRIORITY);
  SonarViewInfo.Window[1].u32UpperDigits = 0;
  press(HISTORY_KEY_CURSOR, CURSOR_NORTH);
  EXPECT_EQ(clicks(), "bad") << "the zoom window is at the surface";
  EXPECT_FALSE(s_bCursorActive.load());
  // With the cursor shown by the menu the pad moves the cursor instead.
  s_bShowCursor.store(TRUE);
  press(HISTORY_KEY_CURSOR, CURSOR_NORTH);
  EXPECT_TRUE(s_bCursorActive.load());
}

TEST_F(KeysAndCursor, TheFactoryResetTurnsTheFlasherStateOff) {
  s_bFlasherCurorOn.store(TRUE);
  s_bFlasherZoomOn.store(TRUE);
  s_u8FlasherZoomPos.store(3);
  s_u16FlasherCursorPos.store(400);
  T_N_HISTORY_vResetFlasher();
  EXPECT_FALSE(T_N_HISTORY_bFlasherCursorOn());
  EXPECT_FALSE(s_bFlasherZoomOn.load());
  EXPECT_EQ(s_u8FlasherZoomPos.load(), 10);
  EXPECT_EQ(s_u16FlasherCursorPos.load(), 0);
}

}  // namespace
