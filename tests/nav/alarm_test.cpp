// Navigation alarms and notes: edges of off course and drift, the past and
// arrival alarms with their expiry and the arrival handling (run once, also
// when expiry and dismissal meet), the AIS alarm text, the error banner, the
// note composition and its countdown, and all of it without "TALR".
#include <thread>

#include "nav_env.h"

namespace nav_test {
namespace {

// Calls the alarm functions directly, one call of T_NAV_vUpdateAlarms standing for one tick, and
// compares the messages posted and the state kept in T_NAV_ALARM_state(). Reading through alarms()
// or alarm_trace() uses up what was posted, so each look covers only what came since the last one,
// and many bare alarms() calls are there just to drop earlier messages. Dismissals are played by
// calling the cancel callback an alarm carries. The arrival stub keeps the completion callback
// without running it, so a test decides when the arrival handling counts as finished.
class NavAlarm : public NavTest {};

// Atomic because the expiry and the dismissal may run the arrival handling on two different
// threads.
std::atomic<int> g_arrivals{0};
void (*g_complete)() = nullptr;
// Stores the completion callback instead of calling it. The alarm logic therefore stays in its
// "arrival being handled" state until a test calls g_complete() itself.
void arrival(void (*complete)()) {
  g_arrivals.fetch_add(1);
  g_complete = complete;
}

// Off course and drift are reported as levels, tick after tick, yet messages may go out only on
// the edges: one set when the condition begins, one clear when it ends.
TEST_F(NavAlarm, ALastingConditionRaisesOnceAndItsEndClears) {
  struct Case {
    const char* what;
    int index;  // 0 off course, 1 drift
    ALARM_PRIORITY priority;
  };
  for (const Case& c : {Case{"off course", 0, NAV_OFF_COURSE_ALARM}, Case{"drift", 1, NAV_DRIFT_ALARM}}) {
    SCOPED_TRACE(c.what);
    // Both cases share one fixture, so the second would otherwise start from the first one's state
    // and tick count.
    T_NAV_ALARM_vResetForTests();
    // Only the condition under test is TRUE, so a message for the other alarm would show up as a
    // wrong priority or an extra entry.
    const BOOLEAN on[2] = {c.index == 0 ? TRUE : FALSE, c.index == 1 ? TRUE : FALSE};
    for (int tick = 0; tick < 3; ++tick) T_NAV_vUpdateAlarms(on[0], on[1], FALSE, FALSE, nullptr);
    const std::vector<Alarm> raised = alarms();
    ASSERT_EQ(raised.size(), 1u) << "raised once for three ticks";
    EXPECT_EQ(raised[0].cmd, CMD_ID_SET_ALARM);
    EXPECT_EQ(raised[0].mailboxPriority, 3u);
    EXPECT_EQ(raised[0].priority, c.priority);
    EXPECT_EQ(raised[0].text, c.index == 0 ? "Off Course Alarm" : "Drift Alarm");
    EXPECT_EQ(raised[0].initial, TONE_USE_CUSTOM);
    ASSERT_NE(raised[0].initialTone, nullptr);
    ASSERT_NE(raised[0].reminderTone, nullptr);
    EXPECT_EQ(raised[0].initialTone->u32NumPulses, 2u);
    EXPECT_EQ(raised[0].initialTone->tone[0].ticksToneDuration, 150u);
    EXPECT_EQ(raised[0].initialTone->tone[1].ticksSpaceDuration, 150u);
    // The reminder leaves 1500 ticks after its second pulse where the initial tone leaves 150, so
    // it repeats ten times more slowly.
    EXPECT_EQ(raised[0].reminderTone->tone[1].ticksSpaceDuration, 1500u);
    EXPECT_FLOAT_EQ(raised[0].reminderTone->tone[0].sFreq.fNormal, 2600.0f);
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(alarm_trace(), "clear " + std::to_string(c.priority));
    // A second quiet tick proves that the clear belongs to the edge and is not sent again while
    // the condition stays off.
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    EXPECT_EQ(alarm_trace(), "");
  }
}

// A dismissed alarm is already gone from the screen, so the end of the condition must not send a
// clear. The dismissal is remembered in bOffCourseCleared, and the tick that sees the condition
// end resets that flag. Were it left set, the next off course would be raised but never cleared,
// and the last trace would read "set 7" alone.
TEST_F(NavAlarm, OffCourseEndingAfterADismissalSendsNoClear) {
  T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
  const std::vector<Alarm> raised = alarms();
  ASSERT_EQ(raised.size(), 1u);
  ASSERT_EQ(raised[0].cancel, &T_NAV_vOffCourseAlarmCancelled);
  raised[0].cancel();  // the user dismissed it
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(alarm_trace(), "");
  EXPECT_FALSE(T_NAV_ALARM_state().bOffCourseCleared) << "the dismissal is used up";
  // The next off course is raised and cleared as usual.
  T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(alarm_trace(), "set 7, clear 7");
}

// Both conditions hold in the same tick, and past waypoint wins. Only one of the two may be up,
// because they share one expiry and one arrival handling.
TEST_F(NavAlarm, PastAndArrivalTogetherRaiseOnlyPast) {
  T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, TRUE, arrival);
  const std::vector<Alarm> raised = alarms();
  ASSERT_EQ(raised.size(), 1u);
  EXPECT_EQ(raised[0].priority, NAV_PAST_WAYPOINT_ALARM);
  EXPECT_EQ(raised[0].text, "Past Waypoint");
  EXPECT_EQ(raised[0].initial, TONE_GENERAL_ALERT);
  EXPECT_EQ(raised[0].reminderTone, nullptr);
  EXPECT_EQ(raised[0].cancel, &T_NAV_vPastWaypointAlarmCancelled);
}

// Raised at tick t, taken down at t + 5 (not at t + 4), the arrival handling
// run once with the matching completion callback; no new alarm until that
// callback ran.
TEST_F(NavAlarm, PastOrArrivalIsTakenDownAtTickPlusFiveAndArrivalRunsOnce) {
  for (bool past : {true, false}) {
    SCOPED_TRACE(past ? "past waypoint" : "arrival");
    T_NAV_ALARM_vResetForTests();
    g_arrivals = 0;
    g_complete = nullptr;
    // An unrelated alarm comes and goes first, so the expiry is measured from a later tick and not
    // from the one right after the reset.
    T_NAV_vUpdateAlarms(TRUE, FALSE, FALSE, FALSE, nullptr);  // tick 0: something else first
    T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
    alarms();
    const S32 t = T_NAV_ALARM_state().nTick;
    T_NAV_vUpdateAlarms(FALSE, FALSE, past, !past, arrival);  // tick t
    // The trace names an alarm by its priority: 9 is past waypoint, 10 is arrival.
    const std::string p = std::to_string(past ? 9 : 10);
    EXPECT_EQ(alarm_trace(), "set " + p);
    // The expiry is an absolute tick. With t = 2 it is 7: ticks 3 to 6 send nothing and tick 7
    // sends the clear and runs the arrival handling.
    EXPECT_EQ(T_NAV_ALARM_state().nArrivalExpires, t + 5);
    for (int k = 1; k <= 4; ++k) T_NAV_vUpdateAlarms(FALSE, FALSE, past, !past, arrival);
    EXPECT_EQ(alarm_trace(), "") << "still up at t + 4";
    EXPECT_EQ(g_arrivals.load(), 0);
    T_NAV_vUpdateAlarms(FALSE, FALSE, past, !past, arrival);  // t + 5
    EXPECT_EQ(alarm_trace(), "clear " + p);
    EXPECT_EQ(g_arrivals.load(), 1);
    // Each alarm hands over its own completion callback; the wrong one would not release the alarm
    // that was raised.
    EXPECT_EQ(g_complete, past ? &T_NAV_vPastWaypointAlarmCancelledComplete : &T_NAV_vArrivalAlarmCancelledComplete);
    // Seven ticks outlast a whole five-tick alarm life, with the condition still true. Only the
    // outstanding completion keeps a new alarm from being raised here.
    for (int k = 0; k < 7; ++k) T_NAV_vUpdateAlarms(FALSE, FALSE, past, !past, arrival);
    EXPECT_EQ(alarm_trace(), "") << "no new alarm while the completion has not run";
    EXPECT_EQ(g_arrivals.load(), 1);
    g_complete();
    T_NAV_vUpdateAlarms(FALSE, FALSE, past, !past, arrival);
    EXPECT_EQ(alarm_trace(), "set " + p) << "raised again once completed";
  }
}

// The dismissal runs the arrival handling at once, inside the cancel callback, one tick after the
// alarm was raised. It takes the place of the expiry, which must then neither send a clear nor run
// the handling again.
TEST_F(NavAlarm, AnEarlierDismissalRunsArrivalThenNoClearFollows) {
  g_arrivals = 0;
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, arrival);
  const std::vector<Alarm> raised = alarms();
  ASSERT_EQ(raised.size(), 1u);
  ASSERT_EQ(raised[0].cancel, &T_NAV_vArrivalAlarmCancelled);
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, arrival);
  raised[0].cancel();
  EXPECT_EQ(g_arrivals.load(), 1);
  EXPECT_EQ(g_complete, &T_NAV_vArrivalAlarmCancelledComplete);
  // Eight ticks pass well beyond the expiry at tick five. The condition stays true, but
  // g_complete() is not called, so no new set may appear either.
  for (int k = 0; k < 8; ++k) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, TRUE, arrival);
  EXPECT_EQ(alarm_trace(), "") << "no take-down after the dismissal";
  EXPECT_EQ(g_arrivals.load(), 1);
  raised[0].cancel();
  EXPECT_EQ(g_arrivals.load(), 1) << "a second dismissal runs nothing";
}

// The tick's expiry and the alarm task's dismissal at the same moment: the
// arrival handling runs once (else a route point would be skipped).
TEST_F(NavAlarm, ExpiryAndDismissalMeetingRunTheArrivalOnce) {
  // How the two threads interleave differs from run to run, so the meeting is tried many times.
  for (int round = 0; round < 200; ++round) {
    T_NAV_ALARM_vResetForTests();
    g_arrivals = 0;
    T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, FALSE, arrival);
    // The raise was tick t, and these four calls reach t + 4. The next update is therefore the one
    // that expires the alarm.
    for (int k = 0; k < 4; ++k) T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, FALSE, arrival);
    std::atomic<bool> go{false};
    std::thread alarmTask([&] {
      // Spinning on the flag keeps the time needed to start the thread out of the race, so the
      // dismissal and the expiring update begin close together.
      while (!go.load()) {
      }
      T_NAV_vPastWaypointAlarmCancelled();
    });
    go = true;
    T_NAV_vUpdateAlarms(FALSE, FALSE, TRUE, FALSE, arrival);
    alarmTask.join();
    // Read only after the join, when both sides have finished. A count of 2 would mean both ran
    // the handling, 0 that each left it to the other.
    ASSERT_EQ(g_arrivals.load(), 1) << "round " << round;
    // Takes this round's messages out so that they do not pile up over the rounds.
    alarms();
  }
}

// The flags and the countdown follow the conditions even when there is nowhere to post. Only
// nUINoteCount depends on a message really going out, since it counts notes that a user can still
// dismiss.
TEST_F(NavAlarm, WithoutTheAlarmMailboxNothingIsSentYetStateChanges) {
  H_DATABASE_vInit();  // no "TALR"
  language_env::set_language(LANGUAGE_ENGLISH);
  T_NAV_vUpdateAlarms(TRUE, FALSE, TRUE, FALSE, arrival);
  T_NAV_vSetNavUIError(&Drift_Alarm);
  T_NAV_vSetNavUINote(&MOB_navigation_started, nullptr, FALSE);
  T_NAV_ALARM_vSetNavUIRawNote("raw");
  EXPECT_TRUE(alarms().empty());
  const NAV_ALARM_STATE s = T_NAV_ALARM_state();
  EXPECT_TRUE(s.bOffCourseActive);
  EXPECT_TRUE(s.bPastWaypointActive);
  EXPECT_TRUE(s.bUIErrorActive) << "the error flag is set anyway";
  EXPECT_EQ(s.nUINoteCountdown, 5) << "the note still counts down";
  EXPECT_EQ(s.nUINoteCount, 0) << "nothing posted, nothing to dismiss";
}

// T_NAV_vSetAlarm accepts only priorities it has a text and tone for. NAV_UI_ALARM is refused as
// well, although errors and notes use it through their own functions. The unchanged block count
// shows that no message was allocated and then lost.
TEST_F(NavAlarm, UnknownPriorityIsIgnored) {
  const S32 before = free_blocks();
  T_NAV_vSetAlarm(DEPTH_ALARM, "x");
  T_NAV_vSetAlarm(NAV_UI_ALARM, "x");
  EXPECT_TRUE(alarms().empty());
  EXPECT_EQ(free_blocks(), before);
}

// Every error uses the same priority, 13, so an error still showing is cleared before the next one
// is set. A dismissal resets the active flag, and the next error then goes out without a clear in
// front.
TEST_F(NavAlarm, ErrorBannerReplacesAnEarlierErrorAndClears) {
  T_NAV_vSetNavUIError(&Drift_Alarm);
  std::vector<Alarm> a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].priority, NAV_UI_ALARM);
  EXPECT_EQ(a[0].text, "Drift Alarm");
  EXPECT_EQ(a[0].cancel, &T_NAV_vUIErrorCancelled);
  T_NAV_vSetNavUIError(&Arrival_Alarm);
  EXPECT_EQ(alarm_trace(), "clear 13, set 13");
  T_NAV_vUIErrorCancelled();
  T_NAV_vSetNavUIError(&Arrival_Alarm);
  EXPECT_EQ(alarm_trace(), "set 13") << "after a dismissal no clear first";
  T_NAV_vClearNavUIError();
  EXPECT_EQ(alarm_trace(), "clear 13");
  EXPECT_FALSE(T_NAV_ALARM_state().bUIErrorActive);
}

// Everything from the opening brace through the closing one is replaced, whatever stands between
// them. A null parameter counts as empty, which leaves both spaces around the placeholder, and a
// brace that is never closed swallows the rest of the text.
TEST_F(NavAlarm, NoteTextsAndPlaceholders) {
  static const char* const kWaypointCreated[LANGUAGE_COUNT] = {"Waypoint {XXX} Created"};
  static const char* const kPlain[LANGUAGE_COUNT] = {"No placeholder here"};
  static const char* const kOpen[LANGUAGE_COUNT] = {"Open {brace never closed"};
  struct Case {
    const ARRAY_OF_STRING_PTRS* text;
    const char* param;
    BOOLEAN name;
    const char* expected;
  };
  const Case cases[] = {
      {&kWaypointCreated, "WP001", TRUE, "Waypoint WP001 Created"},
      {&kWaypointCreated, "17", FALSE, "Waypoint 17 Created"},
      {&kWaypointCreated, nullptr, FALSE, "Waypoint  Created"},
      {&kPlain, "WP001", TRUE, "No placeholder here"},
      {&kOpen, "X", FALSE, "Open X"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.expected);
    T_NAV_vSetNavUINote(c.text, c.param, c.name);
    const std::vector<Alarm> a = alarms();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].priority, NAV_UI_ALARM);
    EXPECT_EQ(a[0].text, c.expected);
    // Because the buffer is shared, composing a new note overwrites the text an earlier note
    // points to.
    EXPECT_EQ(a[0].pointer, T_NAV_ALARM_pcNoteText()) << "every note points to the one buffer";
    EXPECT_EQ(a[0].cancel, &T_NAV_vUINoteCancelled);
  }
}

// Text, placeholder and parameter are all two bytes a character here, so the braces must be found
// and the name inserted in wide characters.
TEST_F(NavAlarm, NoteInAWideLanguageIsWide) {
  static const char* const kWaypointCreated[LANGUAGE_COUNT] = {"Waypoint {XXX} Created"};
  // The wide English of language 26: the English text widened.
  static char wide[64];
  language_env::set_language(LANGUAGE_ENGLISH_UNICODE);
  U_WSTRING_vAscii2Unicode(wide, "Waypoint {XXX} Created", sizeof wide, TRUE);
  static const char* table[LANGUAGE_COUNT] = {};
  table[LANGUAGE_ENGLISH_UNICODE] = wide;
  char name[16] = {};
  U_WSTRING_vAscii2Unicode(name, "WP001", sizeof name, TRUE);
  T_NAV_vSetNavUINote(reinterpret_cast<const ARRAY_OF_STRING_PTRS*>(&table), name, TRUE);
  const std::vector<Alarm> a = alarms();
  ASSERT_EQ(a.size(), 1u);
  char expected[64] = {};
  U_WSTRING_vAscii2Unicode(expected, "Waypoint WP001 Created", sizeof expected, TRUE);
  // The length is given because the zero bytes in widened ASCII would end a C string early. It is
  // 22 characters of two bytes, 44 in all.
  EXPECT_EQ(a[0].text, std::string(expected, 44));
  (void)kWaypointCreated;
}

// Covers both ways into the buffer. The raw text of 600 characters is cut to leave exactly one
// byte for the terminator; the composed note is only required to stay below the buffer size.
TEST_F(NavAlarm, ALongNoteStaysWithinItsBufferTerminated) {
  const std::string longText(600, 'a');
  T_NAV_ALARM_vSetNavUIRawNote(longText.c_str());
  const std::vector<Alarm> a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].text.size(), NAV_NOTE_BYTES - 1);
  static const char* const kLong[LANGUAGE_COUNT] = {"{X}"};
  const std::string param(300, 'b');
  T_NAV_vSetNavUINote(&kLong, param.c_str(), FALSE);
  const std::vector<Alarm> b = alarms();
  ASSERT_EQ(b.size(), 1u);
  EXPECT_LT(b[0].text.size(), NAV_NOTE_BYTES);
}

// A note is taken down by ticks or by the user, and the two share the countdown. Dismissals lower
// nUINoteCount, and only the one that brings it to zero stops the countdown.
TEST_F(NavAlarm, NoteCountdownAndDismissal) {
  T_NAV_vSetNavUINote(&MOB_navigation_started, nullptr, FALSE);
  alarms();
  for (int k = 1; k <= 4; ++k) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(alarm_trace(), "") << "up for four ticks";
  T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(alarm_trace(), "clear 13") << "taken down at the fifth";
  EXPECT_EQ(T_NAV_ALARM_state().nUINoteCount, 0);
  // Two notes, both dismissed: the countdown stops with the last.
  T_NAV_ALARM_vSetNavUIRawNoteWithTimeout("one", 3);
  T_NAV_ALARM_vSetNavUIRawNote("two");
  alarms();
  EXPECT_EQ(T_NAV_ALARM_state().nUINoteCount, 2);
  T_NAV_vUINoteCancelled();
  EXPECT_EQ(T_NAV_ALARM_state().nUINoteCountdown, 5) << "one still shown";
  T_NAV_vUINoteCancelled();
  EXPECT_EQ(T_NAV_ALARM_state().nUINoteCountdown, 0);
  for (int k = 0; k < 6; ++k) T_NAV_vUpdateAlarms(FALSE, FALSE, FALSE, FALSE, nullptr);
  EXPECT_EQ(alarm_trace(), "") << "no take-down after the last dismissal";
}

// The alarm text is written into the device record and the alarm message points at it there, so
// the record has to stay in place while the alarm is up. The same record carries the dismissal
// flag.
TEST_F(NavAlarm, AisAlarmNamesTheWholeMmsi) {
  // The banner names the target by its whole number, up to the nine digits
  // of an MMSI.
  struct Case {
    unsigned long mmsi;
    const char* text;
  };
  for (const Case& c : {Case{1, "AIS Alarm for <1>"}, Case{366123456, "AIS Alarm for <366123456>"},
                        Case{999999999, "AIS Alarm for <999999999>"}}) {
    SCOPED_TRACE(c.mmsi);
    ais_DeviceInfo other{};
    other.aisInfo.MMSI = c.mmsi;
    T_NAV_vUpdateAisAlarm(TRUE, &other);
    const std::vector<Alarm> a = alarms();
    ASSERT_EQ(a.size(), 1u);
    EXPECT_EQ(a[0].text, c.text);
    EXPECT_STREQ(other.sAlarmString, c.text);
    T_NAV_vUpdateAisAlarm(FALSE, &other);
    EXPECT_EQ(alarm_trace(), "clear 15");
  }
  ais_DeviceInfo info{};
  info.aisInfo.MMSI = 366123456;
  T_NAV_vUpdateAisAlarm(TRUE, &info);
  const std::vector<Alarm> a = alarms();
  ASSERT_EQ(a.size(), 1u);
  EXPECT_EQ(a[0].priority, AIS_CPA_ALARM);
  EXPECT_EQ(a[0].pointer, info.sAlarmString);
  T_NAV_vUpdateAisAlarm(TRUE, &info);
  EXPECT_EQ(alarm_trace(), "") << "raised once";
  // Sets the flag a dismissal leaves behind. The FALSE update that follows uses it up without
  // sending a clear, so the last pair of updates gives the normal set and clear again.
  info.bAisAlarmCleared = TRUE;
  T_NAV_vUpdateAisAlarm(FALSE, &info);
  EXPECT_EQ(alarm_trace(), "") << "dismissed: no clear";
  EXPECT_FALSE(info.bAisAlarmCleared);
  T_NAV_vUpdateAisAlarm(TRUE, &info);
  T_NAV_vUpdateAisAlarm(FALSE, &info);
  EXPECT_EQ(alarm_trace(), "set 15, clear 15");
}

}  // namespace
}  // namespace nav_test
