// The countdown timer of the alarm task, with the alarm and tone tasks run
// from the test's thread (unit_env.h) and the timer's hooks installed: the
// set-up dialog's keys and limits, "Save Changes?", the countdown and its
// expiry (also across the wrap of the millisecond clock), "Repeat", "Clear",
// the warning closing by itself, the held-cursor acceleration and the
// factory reset.
#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"
#include "support/language_env.h"
#include "text/phrases.h"
#include "ui/u_menu_priority.h"
#include "unit/t_alarm_timer.h"
#include "unit/unit_hooks.h"
#include "unit_env.h"

namespace {

using unit_test::get;
using unit_test::signalled;

// Any action other than the set-up one gets the start function, so the hook has a function to
// return for every value.
MENU_FUNCTION timer_action(ALARM_TIMER_ACTION a) {
  return a == ALARM_TIMER_ACTION_SETUP ? T_ALARM_vInitTimer : T_ALARM_vStartTimer;
}

// NONE also covers both clicks given at once, which clicks() cannot attribute to either.
enum Click { NONE, GOOD, BAD };

// The tests drive the timer by hand: key() mails a key and serves the alarm task, tick() moves the
// clock and runs the check. The outcome is then read from the click semaphores, the view and menu
// mailboxes, the database and T_ALARM_sTimerState(). Reading a mailbox or the clicks empties them,
// so the order of the looks matters.
class AlarmTimer : public unit_test::UnitTasks {
 protected:
  void SetUp() override {
    unit_test::UnitTasks::SetUp();
    T_ALARM_vResetTimerForTests();
    // Starting from a copy of the default table keeps every hook that is not replaced below at its
    // default.
    hooks = UNIT_defaultHooks();
    hooks.T_ALARM_vCheckTimer = T_ALARM_vCheckTimer;
    hooks.alarmTimerMenuAction = timer_action;
    hooks.alarmTimerSetupOpen = T_ALARM_bTimerSetupOpen;
    hooks.alarmTimerHandleKey = T_ALARM_bHandleTimerKey;
    hooks.alarmTimerLoad = T_ALARM_vLoadTimer;
    hooks.alarmTimerStop = T_ALARM_vStopTimer;
    // The table is passed by address and lives in the fixture, so TearDown must put the default
    // back before the fixture is destroyed.
    UNIT_vSetHooks(&hooks);
    // ITAW gets a known value before each test; itaw() reads it back as a signed number.
    H_DATABASE_bUpdateEverythingS32(FOURCC("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    T_ALARM_vResetTimerForTests();
    // A null table restores the default one, and hooks_left_check.cpp tests for exactly that
    // state.
    UNIT_vSetHooks(nullptr);
    unit_test::UnitTasks::TearDown();
  }
  // The alarm task started with a stored length.
  void start(U32 seconds) {
    // The length has to be in the database before the tasks start, because the alarm task loads it
    // from STAW while starting.
    H_DATABASE_bUpdateEverythingU32(FOURCC("STAW"), seconds, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
    start_both();
    // Drops any click given during the start, so that the first one a test sees is its own.
    clicks();
  }
  // The click given since the last look (the tone task has not taken it).
  static Click clicks() {
    const bool good = signalled(SEMA_KEYCLICK_GOOD);
    const bool bad = signalled(SEMA_KEYCLICK_BAD);
    // Both semaphores go back to pending, so the next look reports only what was signalled after
    // this one.
    L_SEMA_SetPending(SEMA_KEYCLICK_GOOD);
    L_SEMA_SetPending(SEMA_KEYCLICK_BAD);
    // Both clicks together give NONE, so a key that signals good and bad at once fails a check for
    // either.
    return good && !bad ? GOOD : bad && !good ? BAD : NONE;
  }
  // A key through the alarm task; the click it gave.
  Click key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP, KEY_STATE state = KEY_DOWN) {
    // Forgets earlier clicks, so the value returned belongs to this key alone.
    clicks();
    auto* m = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    m->key = bit;
    m->state = state;
    m->cursor = cursor;
    H_MEMORY_eSendMail(M_ALARM, &m->header.msghdr, 1);
    // The same thread sends and serves, so the wait has to stand after the send that signals the
    // mailbox.
    L_SEMA_Wait(SEMA_MBOX_ALARM);
    T_ALARM_vHandle(SEMA_MBOX_ALARM);
    return clicks();
  }
  // Returns the click of the press; that of the release is discarded. Without the release the
  // cursor would count as held, and a redraw of the dialog could go on changing the field.
  Click cursor(CURSOR_POSITION c) {
    const Click k = key(KEY_BIT_CURSOR, c);
    key(KEY_BIT_CURSOR, CURSOR_UP, KEY_UP);  // released
    return k;
  }
  // One second of the info task's check, the alarm task served after it.
  void tick(U32 ms = 1000) {
    // The clock moves first, so the check sees the new time. The alarm task is served last, so an
    // alarm raised by the check is already in its slot when tick() returns.
    svc_clock::advance_ms(ms);
    T_ALARM_vCheckTimer();
    serve();
  }
  // Empties the view mailbox, so registrations and removals must be collected in the same call; a
  // second call would find neither. With a null argument the registrations are dropped.
  static std::vector<LAYER_ID> unregistered_layers(std::vector<LAYER_ID>* registered) {
    std::vector<LAYER_ID> out;
    for (const unit_test::Taken& t : unit_test::take_all(M_VIEW)) {
      if (t.cmd == CMD_ID_UNREGISTER_LAYER) out.push_back(t.as<MSG_UNREGISTER_LAYER>().layer);
      if (t.cmd == CMD_ID_REGISTER_LAYER && registered != nullptr)
        registered->push_back(t.as<MSG_REGISTER_LAYER>().layer);
    }
    return out;
  }
  // The title of the last line registered at 683 since the last look.
  static MENU_TITLE timer_line() {
    // Stays null if the line was not registered again. Since the look empties the menu mailbox,
    // tests also call this just to discard earlier registrations.
    MENU_TITLE last = nullptr;
    for (const unit_test::Taken& t : unit_test::take_all(M_MENU)) {
      if (t.cmd != CMD_ID_REGISTER_MENU_ITEM) continue;
      const auto& m = t.as<MSG_ADD_MENU_ITEM>();
      // The start and stop titles share one menu priority, so the last registration is the one in
      // force.
      if (m.descriptor.menuPriority == MENU_ALARM_TIMER_START) last = m.descriptor.pMenuName;
    }
    return last;
  }
  static S32 itaw() {
    // No equality check in the tests expects -1, so a fetch that delivers nothing cannot pass for
    // a remaining time of 0.
    S32 v = -1;
    H_DATABASE_bFetchS32(FOURCC("ITAW"), &v, nullptr, nullptr);
    return v;
  }
  // Filled in by SetUp and installed by address for the length of one test.
  UNIT_HOOKS hooks{};
};

TEST_F(AlarmTimer, StartRegistersTheTwoMenuLinesAndLoadsTheLength) {
  // 3723 s is 1 x 3600 + 2 x 60 + 3, so the three fields get different values and a mix-up between
  // them would show.
  H_DATABASE_bUpdateEverythingU32(FOURCC("STAW"), 3723, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  unit_test::set("CCST", STATE_NORMAL_RUN);
  T_TONE_vStart();
  T_ALARM_vStart();
  std::vector<U32> priorities;
  for (const unit_test::Taken& t : unit_test::take_all(M_MENU)) {
    if (t.cmd != CMD_ID_REGISTER_MENU_ITEM) continue;
    const auto& m = t.as<MSG_ADD_MENU_ITEM>();
    // The lower bound lets through any line of this tab from the set-up line upwards, so an
    // unexpected extra line there fails the comparison as well.
    if (m.pTabName == &UI_Alarms && m.descriptor.menuPriority >= MENU_ALARM_TIMER_SETUP)
      priorities.push_back(m.descriptor.menuPriority);
  }
  EXPECT_EQ(priorities, (std::vector<U32>{MENU_ALARM_TIMER_SETUP, MENU_ALARM_TIMER_START}));
  const T_ALARM_TIMER_STATE s = T_ALARM_sTimerState();
  EXPECT_EQ(s.u32Value, 3723u);
  EXPECT_EQ(s.u32Hours, 1u);
  EXPECT_EQ(s.u32Minutes, 2u);
  EXPECT_EQ(s.u32Seconds, 3u);
}

// 86399 s is 23:59:59, the longest length the three fields can show. 86400 would need an hour
// field of 24 and is replaced by 0, not cut down to the maximum.
TEST_F(AlarmTimer, AStoredLengthBeyondTheDialogsRangeLoadsAsZero) {
  const struct {
    U32 stored;
    U32 loaded;
  } cases[] = {{86399, 86399}, {86400, 0}, {0xFFFFFFFFu, 0}, {0, 0}};
  for (const auto& c : cases) {
    T_ALARM_vLoadTimer(c.stored);
    const T_ALARM_TIMER_STATE s = T_ALARM_sTimerState();
    EXPECT_EQ(s.u32Value, c.loaded) << c.stored;
    EXPECT_LE(s.u32Hours, 23u) << c.stored;
    // Putting the fields together again proves that they were reset along with the total and hold
    // nothing from the case before.
    EXPECT_EQ(s.u32Hours * 3600 + s.u32Minutes * 60 + s.u32Seconds, c.loaded) << c.stored;
  }
}

TEST_F(AlarmTimer, SetupDialogTakesItsLayerAndKeys) {
  start(0);
  T_ALARM_vInitTimer();
  EXPECT_EQ(clicks(), GOOD);
  EXPECT_TRUE(T_ALARM_bTimerSetupOpen());
  std::vector<LAYER_ID> registered;
  // The view mailbox is emptied only for its registrations here; the key claims wait in the
  // keyboard task's own mailbox.
  unregistered_layers(&registered);
  EXPECT_EQ(registered, std::vector<LAYER_ID>{ALARM_TIMER_LAYER});
  std::vector<std::pair<U32, KEY_STATE>> claims;
  for (const unit_test::Taken& t : unit_test::take_all(M_KEYB)) {
    if (t.cmd == CMD_ID_REGISTER_FOR_KEYS) {
      const auto& r = t.as<MSG_REGISTER_FOR_KEYS>();
      claims.push_back({r.keys, r.state});
      EXPECT_EQ(r.usage, REGISTER_ALARM);
      EXPECT_EQ(r.mailbox, M_ALARM);
    }
  }
  // The order of the claims counts too. The two masks share no bit, as 0x3EE has 0x10 clear, so no
  // key is claimed for both states.
  EXPECT_EQ(claims, (std::vector<std::pair<U32, KEY_STATE>>{{0x3EE, KEY_DOWN}, {0x10, KEY_CHANGE}}));
}

TEST_F(AlarmTimer, FieldsStopAtTheirLimitsWithTheBadClick) {
  // 86398 s, which loads as 23:59:58: hours and minutes stand at their limits and seconds one
  // below.
  start(23 * 3600 + 59 * 60 + 58);
  T_ALARM_vInitTimer();
  // The rows form one walk: each starts from the field and values the row before left behind, with
  // the hours highlighted at first. A field at its limit refuses the step and does not carry into
  // the next, so 59 minutes never turn into another hour.
  const struct {
    CURSOR_POSITION dir;
    Click click;
    U32 h, m, s;
  } steps[] = {
      {CURSOR_EAST, BAD, 23, 59, 58},                                          // hours at 23
      {CURSOR_SOUTH, GOOD, 23, 59, 58},                                        // to minutes
      {CURSOR_EAST, BAD, 23, 59, 58},                                          // minutes at 59
      {CURSOR_SOUTH, GOOD, 23, 59, 58},                                        // to seconds
      {CURSOR_EAST, GOOD, 23, 59, 59},      {CURSOR_EAST, BAD, 23, 59, 59},    // seconds at 59
      {CURSOR_WEST, GOOD, 23, 59, 58},      {CURSOR_NORTH, GOOD, 23, 59, 58},  // back to minutes
      {CURSOR_NORTH, GOOD, 23, 59, 58},                                        // hours
      {CURSOR_NORTH, BAD, 23, 59, 58},                                         // above hours: nothing
      {CURSOR_NORTH_EAST, BAD, 23, 59, 58},
  };
  for (const auto& s : steps) {
    EXPECT_EQ(cursor(s.dir), s.click) << s.dir;
    const T_ALARM_TIMER_STATE t = T_ALARM_sTimerState();
    EXPECT_EQ(t.u32Hours, s.h);
    EXPECT_EQ(t.u32Minutes, s.m);
    EXPECT_EQ(t.u32Seconds, s.s);
    // The total must follow the fields at each step and not only on saving; at 23:59:59 it is
    // 86399.
    EXPECT_EQ(t.u32Value, s.h * 3600 + s.m * 60 + s.s);
  }
}

TEST_F(AlarmTimer, FieldsStopAtZeroAndTheLastItemStopsTheCursor) {
  start(0);
  T_ALARM_vInitTimer();
  // Hours, minutes and seconds in turn: refused at 0, up to 1, back to 0, then down one item. The
  // length is therefore 0 again when the highlight reaches "Save and start".
  for (int item = 0; item < 3; ++item) {
    EXPECT_EQ(cursor(CURSOR_WEST), BAD) << item;
    EXPECT_EQ(cursor(CURSOR_EAST), GOOD) << item;
    EXPECT_EQ(cursor(CURSOR_WEST), GOOD) << item;
    EXPECT_EQ(cursor(CURSOR_SOUTH), GOOD) << item;
  }
  EXPECT_EQ(T_ALARM_sTimerState().eHighlight, ITEM_SAVE_AND_START);
  EXPECT_EQ(cursor(CURSOR_EAST), BAD);  // start with a length of 0
  EXPECT_EQ(cursor(CURSOR_WEST), BAD);
  EXPECT_EQ(cursor(CURSOR_SOUTH), GOOD);
  EXPECT_EQ(cursor(CURSOR_SOUTH), BAD);  // below "Save"
  EXPECT_EQ(key(KEY_BIT_MARK), BAD);
}

TEST_F(AlarmTimer, ExitWithoutAChangeClosesAtOnce) {
  start(90);
  T_ALARM_vInitTimer();
  // Empties the mailbox, so the removal found below must come from the exit key.
  unit_test::take_all(M_VIEW);
  EXPECT_EQ(key(KEY_BIT_EXIT), GOOD);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  EXPECT_EQ(unregistered_layers(nullptr), std::vector<LAYER_ID>{ALARM_TIMER_LAYER});
  // Keys now go to the alarm task as ever.
  EXPECT_EQ(key(KEY_BIT_EXIT), GOOD);
}

TEST_F(AlarmTimer, ExitWithAChangeAsksAndNoRestores) {
  start(90);
  T_ALARM_vInitTimer();
  // 90 s loads as 0:01:30. South moves from hours to minutes, so the step east makes the length
  // 150 s, which differs from the stored one.
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_EAST);  // 1:31
  EXPECT_EQ(key(KEY_BIT_EXIT), GOOD);
  EXPECT_TRUE(T_ALARM_sTimerState().bExitWarning);
  EXPECT_TRUE(T_ALARM_bTimerSetupOpen());
  EXPECT_EQ(key(KEY_BIT_EXIT), BAD);      // the question is open
  // While the question is open a move up or down is ignored without a click, whereas a second exit
  // key is refused with one.
  EXPECT_EQ(cursor(CURSOR_SOUTH), NONE);  // no moving under it
  EXPECT_EQ(T_ALARM_sTimerState().eHighlight, ITEM_MINUTES);
  EXPECT_EQ(cursor(CURSOR_WEST), GOOD);  // "No"
  const T_ALARM_TIMER_STATE s = T_ALARM_sTimerState();
  EXPECT_EQ(s.u32Value, 90u);
  EXPECT_EQ(s.u32Minutes, 1u);
  EXPECT_EQ(s.u32Seconds, 30u);
  EXPECT_FALSE(s.bDisplayed);
  EXPECT_FALSE(s.bExitWarning);
  // The change lived only in the dialog; nothing was written to the database before the answer.
  EXPECT_EQ(get("STAW"), 90u);
}

TEST_F(AlarmTimer, YesAndSaveStoreTheLength) {
  start(90);
  T_ALARM_vInitTimer();
  // One hour is added to 0:01:30, giving 3600 + 90 = 3690 s.
  cursor(CURSOR_EAST);  // 1:01:30
  key(KEY_BIT_EXIT);
  EXPECT_EQ(cursor(CURSOR_EAST), GOOD);  // "Yes"
  EXPECT_EQ(get("STAW"), 3690u);
  // While no countdown runs, ITAW shows the full stored length.
  EXPECT_EQ(itaw(), 3690);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  T_ALARM_vInitTimer();
  // Four steps down lead from hours over minutes, seconds and "Save and start" to "Save and
  // close".
  for (int i = 0; i < 4; ++i) cursor(CURSOR_SOUTH);
  cursor(CURSOR_WEST);  // nothing to lower on "Save"
  // Stops the test here if the highlight is elsewhere, since east would then change a field or
  // start the countdown.
  ASSERT_EQ(T_ALARM_sTimerState().eHighlight, ITEM_SAVE_AND_CLOSE);
  EXPECT_EQ(cursor(CURSOR_EAST), GOOD);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  EXPECT_EQ(get("STAW"), 3690u);
}

TEST_F(AlarmTimer, FiveSecondsRaiseTheAlarmWithinTheNextSecond) {
  start(5);
  timer_line();
  T_ALARM_vStartTimer();
  EXPECT_EQ(clicks(), GOOD);
  EXPECT_EQ(timer_line(), &Timer_Stop_Timer);
  // The item falls from 4 to 0 over five seconds. At 0 exactly 5000 ms have passed, which is not
  // yet past the length, so the slot stays empty.
  for (S32 left = 4; left >= 0; --left) {
    tick();
    EXPECT_EQ(itaw(), left);
    EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM)) << left;
  }
  // 5000 ms have passed but not more: the next second raises it.
  tick();
  EXPECT_TRUE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  EXPECT_EQ(T_ALARM_eAlarmInFront(), TIMER_ALARM);
  EXPECT_TRUE(T_ALARM_sTimerState().bToConfirm);
  std::vector<LAYER_ID> registered;
  unregistered_layers(&registered);
  // Looks for the warning's layer among the others, as raising an alarm may register more than
  // one.
  EXPECT_NE(std::find(registered.begin(), registered.end(), ALARM_TIMER_WARNING_LAYER), registered.end());
}

TEST_F(AlarmTimer, ExpiresRightAcrossTheWrapOfTheMillisecondClock) {
  start(5);
  // Move the clock to 2.5 s before its low 32 bits wrap.
  const U32 now = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // The first part is the distance to the wrap, worked out in 64 bits because it would not fit 32
  // if the clock stood at 0. Stopping 2500 ms short leaves the clock at 2^32 - 2500.
  svc_clock::advance_ms(static_cast<U64>(0xFFFFFFFFu - now) + 1 - 2500);
  ASSERT_EQ(H_TICK_u32ReadFreeRunningTimerInMilliSeconds(), 0xFFFFFFFFu - 2499u);
  T_ALARM_vStartTimer();
  // The third of these seconds crosses the wrap: the clock reads 500 ms before it after two ticks
  // and 500 ms past it after three.
  for (int i = 0; i < 5; ++i) {
    tick();
    EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM)) << i;
    // Elapsed time taken wrongly across the wrap could show as a remaining time above the length;
    // 4 is the most that may be left after one second.
    EXPECT_LE(itaw(), 4);
  }
  tick();
  EXPECT_TRUE(T_ALARM_bSlotOccupied(TIMER_ALARM));
}

TEST_F(AlarmTimer, RepeatRestartsAndClearStops) {
  start(5);
  T_ALARM_vStartTimer();
  // A 5 s length needs six ticks, since the alarm comes only once more than 5000 ms have passed.
  for (int i = 0; i < 6; ++i) tick();
  ASSERT_TRUE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  unit_test::take_all(M_VIEW);
  EXPECT_EQ(cursor(CURSOR_EAST), GOOD);  // "Repeat"
  serve();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  EXPECT_TRUE(T_ALARM_sTimerState().bLaunched);
  EXPECT_FALSE(T_ALARM_sTimerState().bToConfirm);
  const std::vector<LAYER_ID> gone = unregistered_layers(nullptr);
  EXPECT_NE(std::find(gone.begin(), gone.end(), ALARM_TIMER_WARNING_LAYER), gone.end());
  // Five quiet seconds after "Repeat" show that the countdown began again with the full length.
  for (int i = 0; i < 5; ++i) tick();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  tick();
  ASSERT_TRUE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  timer_line();
  EXPECT_EQ(cursor(CURSOR_WEST), GOOD);  // "Clear"
  serve();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  EXPECT_FALSE(T_ALARM_sTimerState().bLaunched);
  EXPECT_EQ(itaw(), 5);
  EXPECT_EQ(timer_line(), &Alarm_Start_Timer);
  // Ten seconds are well past the sixth, at which a countdown still running would have raised the
  // alarm again.
  for (int i = 0; i < 10; ++i) tick();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
}

TEST_F(AlarmTimer, UnansweredTheWarningClosesByItself) {
  start(1);
  T_ALARM_vStartTimer();
  // After the first second exactly 1000 ms have passed, so the alarm has to wait for the second
  // one.
  tick();
  tick();  // expired
  ASSERT_TRUE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  timer_line();
  for (int i = 1; i <= 30; ++i) {
    tick();
    ASSERT_TRUE(T_ALARM_sTimerState().bToConfirm) << i;
  }
  // Closing unanswered ends like "Clear": the slot is freed, the menu offers the start again and
  // ITAW returns to the full length.
  tick();  // the call after the 30th
  EXPECT_FALSE(T_ALARM_sTimerState().bToConfirm);
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  EXPECT_EQ(timer_line(), &Alarm_Start_Timer);
  EXPECT_EQ(itaw(), 1);
}

TEST_F(AlarmTimer, StopTimerWhileCounting) {
  start(60);
  T_ALARM_vStartTimer();
  tick();
  timer_line();
  T_ALARM_vClearTimer();
  EXPECT_EQ(clicks(), GOOD);
  EXPECT_FALSE(T_ALARM_sTimerState().bLaunched);
  EXPECT_EQ(itaw(), 60);
  EXPECT_EQ(timer_line(), &Alarm_Start_Timer);
  // Seventy seconds exceed the 61 a running countdown of 60 s would need.
  for (int i = 0; i < 70; ++i) tick();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
}

TEST_F(AlarmTimer, StartingWithZeroIsOnlyTheBadClick) {
  start(0);
  // Discards the line registered at the start, so the null below proves that the refused start did
  // not register it again.
  timer_line();
  T_ALARM_vStartTimer();
  EXPECT_EQ(clicks(), BAD);
  EXPECT_FALSE(T_ALARM_sTimerState().bLaunched);
  EXPECT_EQ(timer_line(), nullptr);
}

TEST_F(AlarmTimer, SaveAndStartStartsTheCountdown) {
  start(0);
  T_ALARM_vInitTimer();
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_EAST);
  cursor(CURSOR_EAST);  // 2 s
  // From seconds the next item down is "Save and start", where a step east stores the 2 s and
  // launches the countdown in one go.
  cursor(CURSOR_SOUTH);
  EXPECT_EQ(cursor(CURSOR_EAST), GOOD);
  EXPECT_FALSE(T_ALARM_bTimerSetupOpen());
  EXPECT_TRUE(T_ALARM_sTimerState().bLaunched);
  EXPECT_EQ(get("STAW"), 2u);
  tick();
  tick();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
  tick();
  EXPECT_TRUE(T_ALARM_bSlotOccupied(TIMER_ALARM));
}

TEST_F(AlarmTimer, HeldCursorAcceleratesFromTheFourthRedraw) {
  start(0);
  // The test really draws the dialog, so it needs the colours, a language and the fonts; the last
  // two are reset again at the end.
  COLOR_vResetForTests();
  language_env::set_language(LANGUAGE_ENGLISH);
  G_TRUETYPE_vResetForTests();
  ASSERT_TRUE(G_TRUETYPE_bInit());
  T_ALARM_vInitTimer();
  cursor(CURSOR_SOUTH);
  cursor(CURSOR_SOUTH);  // seconds
  Canvas c(800, 480);
  // Sent without a release, so the cursor counts as held. The press itself adds the first second.
  key(KEY_BIT_CURSOR, CURSOR_EAST);  // pressed and held: 1
  std::vector<U32> seen;
  for (int i = 0; i < 8; ++i) {
    // The repeat is paced by redraws and not by the clock, which stands still here. Redraw 4 adds
    // 4 / 5 + 1 = 1, redraws 5 to 8 add 5 / 5 + 1 = 2 each, so 1 becomes 2, 4, 6, 8 and 10.
    T_ALARM_vDrawTimer(&c.bmp, nullptr);
    seen.push_back(T_ALARM_sTimerState().u32Seconds);
  }
  // Redraws 1-3 hold; from the 4th each adds steps / 5 + 1.
  EXPECT_EQ(seen, (std::vector<U32>{1, 1, 1, 2, 4, 6, 8, 10}));
  key(KEY_BIT_CURSOR, CURSOR_UP, KEY_UP);
  // Once released, further redraws must leave both the field and the total alone.
  T_ALARM_vDrawTimer(&c.bmp, nullptr);
  T_ALARM_vDrawTimer(&c.bmp, nullptr);
  EXPECT_EQ(T_ALARM_sTimerState().u32Seconds, 10u);
  EXPECT_EQ(T_ALARM_sTimerState().u32Value, 10u);
  // Held west runs down to 0 and stops there.
  key(KEY_BIT_CURSOR, CURSOR_WEST);
  // Twenty redraws ask for more than the 10 s present, so an unsigned field that did not stop at 0
  // would wrap to a huge number.
  for (int i = 0; i < 20; ++i) T_ALARM_vDrawTimer(&c.bmp, nullptr);
  EXPECT_EQ(T_ALARM_sTimerState().u32Seconds, 0u);
  key(KEY_BIT_CURSOR, CURSOR_UP, KEY_UP);
  EXPECT_FALSE(c.painted().empty());
  G_TRUETYPE_vResetForTests();
  COLOR_vResetForTests();
}

TEST_F(AlarmTimer, FactoryResetStopsTheCountdown) {
  start(30);
  T_ALARM_vStartTimer();
  tick();
  auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS);
  post(M_ALARM, &msg->msghdr);
  EXPECT_EQ(get("STAW"), 0u);
  const T_ALARM_TIMER_STATE s = T_ALARM_sTimerState();
  EXPECT_FALSE(s.bLaunched);
  EXPECT_EQ(s.u32Value, 0u);
  // Forty seconds would be enough for the 30 s countdown to expire if the reset had left it
  // running.
  for (int i = 0; i < 40; ++i) tick();
  EXPECT_FALSE(T_ALARM_bSlotOccupied(TIMER_ALARM));
}

}  // namespace
