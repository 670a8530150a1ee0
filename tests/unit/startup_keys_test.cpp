// The start-up task's keys and timer: the options menu, the start by EXIT
// and its wait, the disclaimer countdown of the ice transducer, a start
// state chosen through "CCST", and System Status.
#include <gtest/gtest.h>

#include "runtime/model.h"
#include "runtime/system_states.h"
#include "unit/startup_env.h"

namespace startup_test {
namespace {

// The tests run the task's handlers in their own thread. press() builds a key message and passes
// it straight to T_STARTUP_vHandleMessage, and a tick of the countdown is a direct call of
// T_STARTUP_vHandleStartupTimer. What a key did is then read from T_STARTUP_state(), from "CCST"
// in the database and from the two key click signals.
class StartupKeys : public Startup {
 protected:
  void SetUp() override {
    // The base runs first because it saves opt_nodisclaimer for TearDown. With the store below
    // ahead of it, TRUE would be saved and restored, and would leak into later tests.
    Startup::SetUp();
    opt_nodisclaimer.store(TRUE);
    // No ice-mode note: the setting agrees with the model.
    T_STARTUP_state().bIceMode.store(MODEL_bIceModel());
    // Discards clicks that are still pending, so that good() and bad() answer for the test's own
    // keys.
    took_signal(SEMA_KEYCLICK_GOOD);
    took_signal(SEMA_KEYCLICK_BAD);
  }
  // Reading the click also consumes it, so a second call is false until another key has clicked.
  bool good() { return took_signal(SEMA_KEYCLICK_GOOD); }
  bool bad() { return took_signal(SEMA_KEYCLICK_BAD); }
};

TEST_F(StartupKeys, MenuOpensTheOptionsAtTheLineOfTheTransducer) {
  for (const bool transducer : {true, false}) {
    // The first pass leaves the menu open, which would make the next menu key a refused one. The
    // reset closes it, and the timer is allocated again as in the fixture's SetUp.
    T_STARTUP_vResetForTests();
    T_STARTUP_state().pTimer = L_TIMER_Allocate();
    T_STARTUP_state().bTransducerConnected.store(transducer ? TRUE : FALSE);
    press(KEY_BIT_MENU);
    EXPECT_TRUE(good());
    EXPECT_EQ(T_STARTUP_state().bInMenu.load(), TRUE);
    EXPECT_EQ(T_STARTUP_state().s32MenuLine.load(), transducer ? 0 : 1);
    press(KEY_BIT_MENU);  // again: refused
    EXPECT_TRUE(bad());
  }
}

TEST_F(StartupKeys, CursorMovesWithinTheThreeLines) {
  T_STARTUP_state().bTransducerConnected.store(TRUE);
  press(KEY_BIT_MENU);
  // Takes the good click of the menu key, which would otherwise be counted for the first step,
  // where a bad click is expected.
  good();
  const struct {
    CURSOR_POSITION dir;
    S32 line_after;
    bool click_good;
  } steps[] = {
      {CURSOR_NORTH, 0, false},                                                     // at line 0: bad click, kept
      {CURSOR_SOUTH, 1, true},  {CURSOR_SOUTH, 2, true}, {CURSOR_SOUTH, 2, false},  // at line 2: bad click, kept
      {CURSOR_NORTH, 1, true},  {CURSOR_WEST, 1, false},
  };
  for (const auto& s : steps) {
    press(KEY_BIT_CURSOR, s.dir);
    EXPECT_EQ(T_STARTUP_state().s32MenuLine.load(), s.line_after) << s.dir;
    EXPECT_EQ(good(), s.click_good) << s.dir;
    EXPECT_EQ(bad(), !s.click_good) << s.dir;
  }
  // Moving the highlight, refused or not, must not start the system.
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), FALSE);
}

TEST_F(StartupKeys, IdleMenuStartsTheHighlightedLineAfterFiveSeconds) {
  T_STARTUP_state().bTransducerConnected.store(FALSE);  // Simulator highlighted
  press(KEY_BIT_MENU);
  // One millisecond short of the five seconds the timer must still be silent; the next one
  // completes the 5000 ms.
  svc_clock::advance_ms(4999);
  EXPECT_FALSE(took_signal(SEMA_TIMER_STARTUP));
  svc_clock::advance_ms(1);
  // The signal may arrive a little after the clock has moved, so it is waited for instead of being
  // checked at once.
  ASSERT_TRUE(test_support::eventually([] { return test_support::signalled(SEMA_TIMER_STARTUP); }));
  L_SEMA_SetPending(SEMA_TIMER_STARTUP);
  // No task loop runs here to react to the signal, so the test calls the handler itself.
  T_STARTUP_vHandleStartupTimer();
  EXPECT_EQ(u32(FOURCC("CCST")), STATE_SIMULATION);
}

TEST_F(StartupKeys, RightSelectsTheLine) {
  T_STARTUP_state().bTransducerConnected.store(TRUE);
  press(KEY_BIT_MENU);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), TRUE);
  EXPECT_EQ(u32(FOURCC("CCST")), STATE_SIMULATION);
}

TEST_F(StartupKeys, KeyStartWaitCountsFromTheProcessStart) {
  // 6000 ms from the process start less the time since, at most 3000 ms; a
  // process older than 6000 ms waits nothing (never a negative or wrapped
  // wait).
  const struct {
    U64 process_ms;
    // At 1000 ms the remainder is 5000 and is capped to 3000. At 3001 ms it is 2999, the first
    // value below the cap, and at 6001 ms the subtraction would go below zero, so the wait is 0.
    U32 wait;
  } cases[] = {{0, 3000}, {1000, 3000}, {2999, 3000}, {3000, 3000}, {3001, 2999},
               {5999, 1}, {6000, 0},    {6001, 0},    {86400000, 0}};
  for (const auto& c : cases) EXPECT_EQ(T_STARTUP_u32KeyStartDelayMs(c.process_ms), c.wait) << c.process_ms;
}

TEST_F(StartupKeys, ExitInSimulationWaitsInNormalRunNot) {
  for (const U32 state : {STATE_SIMULATION, STATE_NORMAL_RUN}) {
    T_STARTUP_vResetForTests();
    T_STARTUP_state().pTimer = L_TIMER_Allocate();
    T_STARTUP_state().eState.store(state);
    // Computed before the key is pressed, because the wait itself makes the process older and
    // would give a smaller value afterwards.
    const U32 expected = state == STATE_NORMAL_RUN ? 0 : T_STARTUP_u32KeyStartDelayMs(L_UTILS_u64ProcessMs());
    // The key handler sleeps on the virtual clock, so it needs the second thread of run_sleeping
    // to move the clock; pressed without it, the key would not return.
    const U64 took = run_sleeping([] { press(KEY_BIT_EXIT); });
    EXPECT_EQ(took, expected) << state;
    EXPECT_EQ(u32(FOURCC("CCST")), state);
  }
}

TEST_F(StartupKeys, IceTransducerCountsThirtySecondsIntoPointOfSale) {
  // Undoes the fixture's setting, since the countdown belongs to the disclaimer.
  opt_nodisclaimer.store(FALSE);
  set(FOURCC("SSTS"), 27);
  set(FOURCC("SDEN"), 1);
  // The state has to be chosen before the start: T_STARTUP_vStartSystem then opens the disclaimer
  // with a count of 30 and leaves the system unstarted.
  T_STARTUP_vChooseStartState();
  ASSERT_EQ(T_STARTUP_state().eState.load(), STATE_PRE_POINT_OF_SALE);
  T_STARTUP_vStartSystem();
  ASSERT_EQ(T_STARTUP_state().eDisclaimerState.load(), DISCLAIMER_ACTIVE);
  EXPECT_EQ(T_STARTUP_state().nDemoModeCounter.load(), 30);
  // 21 ticks take the count from 30 to 9, the first value with one digit, which the text pads with
  // a space to keep its width.
  for (int i = 0; i < 21; ++i) T_STARTUP_vHandleStartupTimer();
  EXPECT_EQ(T_STARTUP_state().nDemoModeCounter.load(), 9);
  char text[64];
  T_STARTUP_vFormatCountdown(text, sizeof text, T_STARTUP_state().nDemoModeCounter.load());
  EXPECT_STREQ(text, "Demonstration mode in  9 seconds");
  // Eight more ticks leave 1 and the system still waits; the tick after them brings the count to
  // its end and starts it.
  for (int i = 0; i < 8; ++i) T_STARTUP_vHandleStartupTimer();
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), FALSE);
  T_STARTUP_vHandleStartupTimer();
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), TRUE);
  // The state published at the start is the point of sale itself, not the preliminary state chosen
  // before the countdown.
  EXPECT_EQ(u32(FOURCC("CCST")), STATE_POINT_OF_SALE);
}

TEST_F(StartupKeys, KeyDuringTheCountdownStartsNormalRunWithTheIceTransducer) {
  opt_nodisclaimer.store(FALSE);
  set(FOURCC("SSTS"), 27);
  set(FOURCC("SDEN"), 1);
  T_STARTUP_vChooseStartState();
  T_STARTUP_vStartSystem();
  // Five ticks leave 25 on the counter, so the key arrives while the countdown is running.
  for (int i = 0; i < 5; ++i) T_STARTUP_vHandleStartupTimer();
  // Normal run: the key starts at once.
  EXPECT_EQ(run_sleeping([] { press(KEY_BIT_VIEW); }), 0u);
  EXPECT_EQ(u32(FOURCC("CCST")), STATE_NORMAL_RUN);
  EXPECT_EQ(T_STARTUP_state().bTransducerConnected.load(), TRUE);
  EXPECT_EQ(u32(FOURCC("ITXD")), 1u);
}

TEST_F(StartupKeys, InlineTestStateBeforeTheStartRemovesTheNoteAndStartsInIt) {
  // The view's mailbox is looked up in the database, so it is published first; the removal of the
  // note then lands where drain() can read it.
  publish(FOURCC("TVUE"), M_VIEW);
  // With M_STARTUP registered for "CCST", setting the item posts a message there, and the loop
  // below hands it to the handler as the task would.
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("CCST"), M_STARTUP, TRUE, FALSE, FALSE);
  set(FOURCC("CCST"), STATE_INLINE_TEST);
  while (MSGHEADER* m = L_MBOX_Receive(M_STARTUP)) T_STARTUP_vHandleMessage(m);
  EXPECT_EQ(count(drain(M_VIEW), CMD_ID_UNREGISTER_LAYER, TRANSDUCER_NOT_DETECTED_LAYER), 1);
  EXPECT_EQ(T_STARTUP_state().bSystemStarted.load(), TRUE);
  EXPECT_EQ(T_STARTUP_state().eState.load(), STATE_INLINE_TEST);
  EXPECT_EQ(u32(FOURCC("CCST")), STATE_INLINE_TEST);
}

TEST_F(StartupKeys, SystemStatusViewCyclesAndSkipsTheGpsViewWithoutAFix) {
  T_STARTUP_state().bTransducerConnected.store(TRUE);
  press(KEY_BIT_MENU);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  ASSERT_EQ(u32(FOURCC("CCST")), STATE_DIAGNOSTIC);
  EXPECT_EQ(static_cast<S32>(u32(FOURCC("CVEW"))), DIAGNOSTIC_SELF_TEST);
  good();
  press(KEY_BIT_VIEW);
  EXPECT_EQ(static_cast<S32>(u32(FOURCC("CVEW"))), DIAGNOSTIC_ACCESSORY_CATALOG);
  // The second press is already back at the self test, because the GPS view between the two is
  // left out while there is no fix.
  press(KEY_BIT_VIEW);
  EXPECT_EQ(static_cast<S32>(u32(FOURCC("CVEW"))), DIAGNOSTIC_SELF_TEST);
  EXPECT_TRUE(good());
  // With a fix the GPS view is in the cycle.
  set(FOURCC("IPFI"), 1);
  // From the self test EXIT lands on the GPS view, which the presses above could not reach.
  press(KEY_BIT_EXIT);
  EXPECT_EQ(static_cast<S32>(u32(FOURCC("CVEW"))), DIAGNOSTIC_GPS_CARTOGRAPHY);
  // The key releases are registered too, and do nothing.
  press(KEY_BIT_VIEW, CURSOR_UP, KEY_UP);
  EXPECT_EQ(static_cast<S32>(u32(FOURCC("CVEW"))), DIAGNOSTIC_GPS_CARTOGRAPHY);
}

TEST_F(StartupKeys, HiddenCursorSequenceTogglesTheSuperUser) {
  T_STARTUP_state().bTransducerConnected.store(TRUE);
  press(KEY_BIT_MENU);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_SOUTH);
  press(KEY_BIT_CURSOR, CURSOR_EAST);
  ASSERT_EQ(u32(FOURCC("CCST")), STATE_DIAGNOSTIC);
  // The two sequences differ in their last key alone: CURSOR_EAST turns the super user on,
  // CURSOR_WEST turns it off.
  const auto sequence = [](CURSOR_POSITION last) {
    for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_NORTH, CURSOR_SOUTH, last}) press(KEY_BIT_CURSOR, c);
  };
  // The whole sequence takes 500 ms of virtual time, slept inside the key handling, so it also has
  // to go through run_sleeping.
  EXPECT_EQ(run_sleeping([&] { sequence(CURSOR_EAST); }), 500u);
  EXPECT_EQ(u32(FOURCC("SMSU")), 1u);
  EXPECT_TRUE(took_signal(SEMA_FISH_ALARM_LARGE));
  EXPECT_TRUE(took_signal(SEMA_NVRAM_UPDATE));
  run_sleeping([&] { sequence(CURSOR_WEST); });
  EXPECT_EQ(u32(FOURCC("SMSU")), 0u);
  EXPECT_TRUE(took_signal(SEMA_FISH_ALARM_SMALL));
  // A broken sequence changes nothing.
  run_sleeping([&] {
    // The second CURSOR_NORTH is missing, so the keys end like the valid sequence without matching
    // it.
    for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_SOUTH, CURSOR_EAST}) press(KEY_BIT_CURSOR, c);
  });
  EXPECT_EQ(u32(FOURCC("SMSU")), 0u);
  EXPECT_FALSE(took_signal(SEMA_FISH_ALARM_LARGE));
}

}  // namespace
}  // namespace startup_test
