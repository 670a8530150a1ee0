// The key processing: presses, releases, repeat timing, acceleration,
// cursor directions and the order of pending events.
#include <gtest/gtest.h>

#include <array>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/dd_keyboard.h"
#include "board/h_keyboard.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

namespace {

// Checks how contact changes become key events, with a virtual clock in place of real waiting. A
// test posts contact changes to the keyboard driver, then advances the clock in 25 ms polls; each
// poll lets the key processing read the contacts and queue events, which are fetched until none
// are left. The fixture resets the driver before it initialises the key processing, because a
// contact held at that moment is not reported as a press. Key setup, cursor mode and the clock are
// shared state, so a test sets what it depends on.
constexpr U16 kEvKey = 1;  // EV_KEY

// Goes through the wiring table, so tests name contacts and not input codes. The change becomes a
// key event at a later poll, not here.
void press(DKEY_ID contact, bool down) {
  DD_KEYBOARD_bPostInputEvent(kEvKey, g_DD_KEYBOARD_au16InputCode[contact], down ? 1 : 0);
}

struct Event {
  HKEY_ID key;
  KEY_STATE state;
  U32 count;
  CURSOR_POSITION cursor;
};

// Empties the queue, so that events of one poll cannot turn up in the result of the next.
std::vector<Event> fetch_all() {
  std::vector<Event> out;
  Event e{};
  while (H_KEYBOARD_bFetchKeyEvent(&e.key, &e.state, &e.count, &e.cursor) == TRUE) out.push_back(e);
  return out;
}

class KeyProcessing : public ::testing::Test {
 protected:
  void SetUp() override {
    svc_clock::use_virtual();
    ::setenv("TORVEX_ROOT", root_.path().c_str(), 1);
    path_map::reset_for_tests();
    // This value is no contact's number, so the fake key presses nothing during these tests.
    opt_fakekey.store(0xFFFFFFFFu);
    DD_KEYBOARD_vResetForTests();
    // The cursor mode decides the first repeat delay, so it is put back to a known value before
    // the key processing starts.
    H_KEYBOARD_vSetCursorKeyMode(HKEY_VIEW);
    H_KEYBOARD_vInit();
  }
  void TearDown() override {
    DD_KEYBOARD_vResetForTests();
    opt_fakekey.store(0xFFFFFFFFu);
    ::unsetenv("TORVEX_ROOT");
    path_map::reset_for_tests();
    svc_clock::use_real();
  }
  // One poll every 25 ms for `ms` milliseconds; the events of each poll.
  std::vector<std::pair<U64, Event>> poll_for(U64 ms) {
    std::vector<std::pair<U64, Event>> out;
    // The times count from the start of the call, and the clock moves before the poll:
    // poll_for(25) is exactly one poll and poll_for(1000) is forty, the first at 25.
    for (U64 t = 25; t <= ms; t += 25) {
      svc_clock::advance_ms(25);
      if (H_KEYBOARD_bProcessKeys() == TRUE) {
        for (const Event& e : fetch_all()) out.emplace_back(t, e);
      }
    }
    return out;
  }
  test_support::TempRoot root_{test_support::kFolderOnly};
};
TEST_F(KeyProcessing, HeldRepeatingKeyCountsUpWithAcceleration) {
  struct Case {
    BOOLEAN accelerate;
    std::vector<U32> counts;
  };
  const Case cases[] = {{TRUE, {1, 2, 3, 4, 5}}, {FALSE, {1, 1, 1, 1, 1}}};
  for (const Case& c : cases) {
    // Starts the count afresh, so that the second case does not carry on from the first.
    H_KEYBOARD_vInit();
    H_KEYBOARD_vSetupKey(HKEY_ZOOM_IN, TRUE, c.accelerate, NOT_CURSOR_KEY);
    press(DKEY_ZOOM_IN, true);
    const auto events = poll_for(1000);
    press(DKEY_ZOOM_IN, false);
    // Press at the first poll (25 ms), repeats 500 ms later and every 125 ms.
    const std::vector<U64> times = {25, 525, 650, 775, 900};
    ASSERT_EQ(times.size(), events.size());
    for (size_t i = 0; i < events.size(); ++i) {
      EXPECT_EQ(times[i], events[i].first) << i;
      EXPECT_EQ(HKEY_ZOOM_IN, events[i].second.key);
      EXPECT_EQ(KEY_DOWN, events[i].second.state);
      EXPECT_EQ(c.counts[i], events[i].second.count) << i;
      EXPECT_EQ(CURSOR_UP, events[i].second.cursor);
    }
    // The release was posted after the last poll and comes out at this one. Taking it here also
    // leaves the key up for the next case.
    const auto release = poll_for(25);
    ASSERT_EQ(1u, release.size());
    EXPECT_EQ(KEY_UP, release[0].second.state);
  }
}

TEST_F(KeyProcessing, CursorFirstRepeatFollowsTheCursorKeyMode) {
  const std::pair<HKEY_ID, U64> cases[] = {{HKEY_VIEW, 200}, {HKEY_MENU, 400}};
  for (const auto& [mode, first] : cases) {
    H_KEYBOARD_vInit();
    H_KEYBOARD_vSetCursorKeyMode(mode);
    H_KEYBOARD_vSetupKey(HKEY_CURSOR, TRUE, FALSE, CURSOR_4);
    press(DKEY_CURSOR_UP, true);
    // The press is seen at 25 ms, so the first repeat falls on the very last poll: 225 ms for a
    // delay of 200, 425 ms for 400.
    const auto events = poll_for(first + 25);
    press(DKEY_CURSOR_UP, false);
    ASSERT_EQ(2u, events.size()) << mode;
    EXPECT_EQ(25u, events[0].first);
    EXPECT_EQ(25u + first, events[1].first) << mode;
    EXPECT_EQ(CURSOR_NORTH, events[1].second.cursor);
    // Lets the release through, so its event does not end up among those of the next mode.
    poll_for(25);
  }
  H_KEYBOARD_vSetCursorKeyMode(HKEY_VIEW);
}

TEST_F(KeyProcessing, CursorDirectionsFromTheArms) {
  struct Case {
    std::vector<DKEY_ID> arms;
    CURSOR_MODE mode;
    CURSOR_POSITION direction;
  };
  const Case cases[] = {
      {{DKEY_CURSOR_UP}, CURSOR_4, CURSOR_NORTH},
      {{DKEY_CURSOR_RIGHT}, CURSOR_4, CURSOR_EAST},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_LEFT}, CURSOR_8, CURSOR_NORTH_WEST},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_LEFT}, CURSOR_4, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_DOWN, DKEY_CURSOR_RIGHT}, CURSOR_8, CURSOR_SOUTH_EAST},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_DOWN}, CURSOR_8, CURSOR_ILLEGAL},
      {{DKEY_CURSOR_UP, DKEY_CURSOR_DOWN, DKEY_CURSOR_LEFT, DKEY_CURSOR_RIGHT}, CURSOR_8, CURSOR_ILLEGAL},
  };
  for (const Case& c : cases) {
    H_KEYBOARD_vInit();
    H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, c.mode);
    for (DKEY_ID arm : c.arms) press(arm, true);
    const auto down = poll_for(25);
    // The four arms belong to one key, so several arms pressed together give a single event, and
    // an illegal combination is still reported as a press.
    ASSERT_EQ(1u, down.size());
    EXPECT_EQ(HKEY_CURSOR, down[0].second.key);
    EXPECT_EQ(c.direction, down[0].second.cursor) << c.arms.size() << " arms, mode " << c.mode;
    for (DKEY_ID arm : c.arms) press(arm, false);
    const auto up = poll_for(25);
    ASSERT_EQ(1u, up.size());
    EXPECT_EQ(KEY_UP, up[0].second.state);
    EXPECT_EQ(CURSOR_UP, up[0].second.cursor);
  }
}

TEST_F(KeyProcessing, DirectionChangeWaitsForAPollWithAnEvent) {
  H_KEYBOARD_vSetupKey(HKEY_CURSOR, FALSE, FALSE, CURSOR_8);
  press(DKEY_CURSOR_UP, true);
  ASSERT_EQ(1u, poll_for(25).size());
  press(DKEY_CURSOR_RIGHT, true);
  // The new direction alone is no event of the poll...
  EXPECT_TRUE(poll_for(100).empty());
  // ...and goes out with the next poll that has one.
  press(DKEY_MARK, true);
  const auto events = poll_for(25);
  // The mark key makes this poll report something, and the cursor's pending direction goes out
  // with it, ahead of the mark itself.
  ASSERT_EQ(2u, events.size());
  EXPECT_EQ(HKEY_CURSOR, events[0].second.key);
  EXPECT_EQ(CURSOR_NORTH_EAST, events[0].second.cursor);
  EXPECT_EQ(KEY_DOWN, events[0].second.state);
  EXPECT_EQ(HKEY_MARK, events[1].second.key);
}

TEST_F(KeyProcessing, PendingEventsComeOutByKeyIdAndAShortTapIsLost) {
  for (DKEY_ID c : {DKEY_INFO, DKEY_GOTO, DKEY_POWER, DKEY_EXIT}) press(c, true);
  const auto events = poll_for(25);
  std::vector<HKEY_ID> keys;
  for (const auto& e : events) keys.push_back(e.second.key);
  // The contacts were posted as info, goto, power, exit, so this order cannot come from the order
  // of pressing.
  EXPECT_EQ((std::vector<HKEY_ID>{HKEY_POWER, HKEY_EXIT, HKEY_GOTO, HKEY_INFO}), keys);
  // Fetching the events does not clear the held state; it follows the contact until its release.
  EXPECT_EQ(TRUE, H_KEYBOARD_bIsDown(HKEY_GOTO));
  EXPECT_EQ(TRUE, H_KEYBOARD_bIsPowerPressed());
  // Pressed and released between two polls: nothing.
  press(DKEY_MENU, true);
  // The clock does not move between the two calls, so the press lasted 0 ms and is too short to be
  // kept for the next poll.
  press(DKEY_MENU, false);
  EXPECT_TRUE(poll_for(25).empty());
}

TEST_F(KeyProcessing, APressThatALatePollMissedGivesItsPressAndItsRelease) {
  // 150 ms held, and the poll that should have seen it came after the release.
  press(DKEY_MENU, true);
  svc_clock::advance_ms(150);
  press(DKEY_MENU, false);
  const auto events = poll_for(25);
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(HKEY_MENU, events[0].second.key);
  EXPECT_EQ(KEY_DOWN, events[0].second.state);
  // The driver shows the missed press at one read and the release at the next, so the pair is
  // spread over two polls.
  const auto after = poll_for(25);
  ASSERT_EQ(1u, after.size());
  EXPECT_EQ(HKEY_MENU, after[0].second.key);
  EXPECT_EQ(KEY_UP, after[0].second.state);
  EXPECT_TRUE(poll_for(50).empty());
}

TEST_F(KeyProcessing, KeyHeldAtStartCountsFromItsNextPress) {
  press(DKEY_VIEW, true);
  H_KEYBOARD_vInit();
  EXPECT_TRUE(poll_for(100).empty());
  press(DKEY_VIEW, false);
  // The release of the key held at the start is reported, though its press was not; after it the
  // key works normally.
  ASSERT_EQ(1u, poll_for(25).size());
  press(DKEY_VIEW, true);
  const auto events = poll_for(25);
  ASSERT_EQ(1u, events.size());
  EXPECT_EQ(KEY_DOWN, events[0].second.state);
}

}  // namespace
