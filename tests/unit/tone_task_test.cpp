// The tone task: tone lengths, the buzzer's trace of the standard bursts at
// each pitch, the sound modes, pre-emption, the pitch and mode settings, the
// menus and a burst without end. The task runs from the test's thread on the
// virtual clock (unit_env.h).
#include <gtest/gtest.h>

#include "sonar/s_depthalarm.h"
#include "ui/u_menu_msg.h"
#include "ui/u_menu_priority.h"
#include "unit_env.h"

namespace {

using unit_test::get;
using unit_test::set;
using unit_test::Tone;

class ToneTask : public unit_test::UnitTasks {};

TONE_BURST custom(S32 repeat, std::initializer_list<TONE_PULSE> pulses, TICKS between = 0) {
  TONE_BURST b{};
  b.u32NumPulses = static_cast<U32>(pulses.size());
  b.s32RepeatCount = repeat;
  U32 i = 0;
  for (const TONE_PULSE& p : pulses) b.tone[i++] = p;
  b.ticksSpaceBetweenBurstDuration = between;
  return b;
}
TONE_PULSE pulse(float hz, TICKS on, TICKS off) { return TONE_PULSE{TONE_FREQUENCY{hz * 2, hz, hz / 2}, on, off}; }

TEST(ToneLength, StandardAndCustomBursts) {
  const TONE_BURST forever = custom(TONE_REPEAT_FOREVER, {pulse(1000, 10, 10)});
  const TONE_BURST never = custom(0, {pulse(1000, 10, 10)});
  const TONE_BURST three = custom(3, {pulse(1000, 10, 5), pulse(500, 20, 0)}, 7);
  const struct {
    TONE_SEQUENCE id;
    const TONE_BURST* burst;
    U32 ms;
  } cases[] = {
      {TONE_TEST, nullptr, 3000},
      {TONE_START, nullptr, 50},
      {TONE_KEYCLICK_GOOD, nullptr, 70},
      {TONE_KEYCLICK_BAD, nullptr, 190},
      {TONE_LARGE_FISH, nullptr, 240},
      {TONE_MEDIUM_FISH, nullptr, 120},
      {TONE_SMALL_FISH, nullptr, 120},
      {TONE_GENERAL_ALERT, nullptr, 600},
      {TONE_ALARM_ALERT, nullptr, 200},
      // A standard id wins over the custom burst.
      {TONE_KEYCLICK_GOOD, &three, 70},
      {TONE_USE_CUSTOM, &g_tDepthAlarmTone, 900},
      {TONE_USE_CUSTOM, &g_tDepthAlarmReminderTone, 1900},
      {TONE_USE_CUSTOM, &three, 3 * (15 + 20 + 7)},
      {NUM_STANDARD_TONES, &three, 3 * (15 + 20 + 7)},
      {TONE_USE_CUSTOM, nullptr, 0},
      {NUM_STANDARD_TONES, nullptr, 0},
      {TONE_USE_CUSTOM, &forever, 0xFFFFFFFFu},
      {TONE_USE_CUSTOM, &never, 0},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(T_TONE_u32CalculateToneLength(c.id, c.burst), c.ms) << "tone " << c.id;
  }
}

TEST_F(ToneTask, StartPublishesSettingsMenusAndPlaysTheStartBurst) {
  zero();
  T_TONE_vStart();
  EXPECT_EQ(get("TTON"), static_cast<U32>(M_TONE));
  EXPECT_EQ(get("STON"), static_cast<U32>(PITCH_NORMAL));
  EXPECT_EQ(get("STMD"), static_cast<U32>(TONE_MODE_ALL));
  EXPECT_EQ(get("CKCK"), 1u);
  // "Alarm Tone" in "Alarms" and "Sound Control" in "Setup".
  const auto menus = unit_test::take_all(M_MENU);
  ASSERT_EQ(menus.size(), 2u);
  const auto& pitch = menus[0].as<MSG_ADD_MENU_ITEM>();
  EXPECT_EQ(pitch.descriptor.menuPriority, MENU_TONE_FREQUENCY);
  EXPECT_EQ(pitch.descriptor.menuUserLevel, M_BASIC);
  EXPECT_STREQ((*pitch.descriptor.pMenuName)[0], "Alarm Tone");
  EXPECT_STREQ((*pitch.pTabName)[0], "Alarms");
  const auto& mode = menus[1].as<MSG_ADD_MENU_ITEM>();
  EXPECT_EQ(mode.descriptor.menuPriority, MENU_TONE_MODE);
  EXPECT_EQ(mode.descriptor.menuUserLevel, M_ADVANCED);
  EXPECT_STREQ((*mode.descriptor.pMenuName)[0], "Sound Control");
  EXPECT_STREQ((*mode.pTabName)[0], "Setup");
  run_for(200);
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, 1000, 50}}));
  EXPECT_FALSE(T_TONE_bPlaying());
}

TEST_F(ToneTask, StoredSettingsWinAndIceModeStartsSilentOfClicks) {
  set("STON", PITCH_LOW);
  set("SICE", 1);
  zero();
  T_TONE_vStart();
  EXPECT_EQ(T_TONE_ePitch(), PITCH_LOW);
  EXPECT_EQ(get("STMD"), static_cast<U32>(TONE_MODE_ALARMS_ONLY));
  run_for(200);
  EXPECT_TRUE(tones().empty()) << "no start burst outside \"All Sounds\"";
}

// The buzzer's trace of each standard burst at each pitch.
TEST_F(ToneTask, ClicksAndFishTonesAtEachPitch) {
  start_tone_task();
  const struct {
    TONE_PITCH pitch;
    SEMA request;
    std::vector<Tone> trace;
  } cases[] = {
      {PITCH_NORMAL, SEMA_KEYCLICK_GOOD, {{0, 1010, 70}}},
      {PITCH_NORMAL, SEMA_KEYCLICK_BAD, {{0, 1010, 70}, {71, 990, 110}}},
      {PITCH_HIGH, SEMA_KEYCLICK_GOOD, {{0, 1390, 70}}},
      {PITCH_LOW, SEMA_KEYCLICK_BAD, {{0, 830, 70}, {71, 800, 110}}},
      {PITCH_NORMAL, SEMA_FISH_ALARM_LARGE, {{0, 2090, 40}, {60, 2090, 40}, {120, 2090, 40}, {180, 2090, 40}}},
      {PITCH_NORMAL, SEMA_FISH_ALARM_MEDIUM, {{0, 1390, 40}, {60, 1390, 40}}},
      {PITCH_LOW, SEMA_FISH_ALARM_SMALL, {{0, 810, 40}, {60, 810, 40}}},
  };
  for (const auto& c : cases) {
    set("STON", c.pitch);
    serve();
    run_for(4000);  // a new pitch plays its test burst first
    zero();
    L_SEMA_Signal(c.request);
    run_for(1000);
    EXPECT_EQ(tones(), c.trace) << "pitch " << c.pitch << ", semaphore " << c.request;
  }
}

TEST_F(ToneTask, AlarmsOnlySilencesClicksAndPlainRequestsButNotAlarmTones) {
  start_tone_task();
  set("STMD", TONE_MODE_ALARMS_ONLY);
  serve();
  zero();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  play(TONE_GENERAL_ALERT);
  run_for(1000);
  EXPECT_TRUE(tones().empty());
  // A fish tone is not a click: it sounds unless the unit is silent.
  L_SEMA_Signal(SEMA_FISH_ALARM_SMALL);
  run_for(1000);
  EXPECT_EQ(tones().size(), 2u);
  zero();
  play(TONE_ALARM_ALERT, nullptr, true);
  run_for(1000);
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, 2070, 150}}));
  // "No Sounds": nothing at all.
  set("STMD", TONE_MODE_SILENT);
  serve();
  zero();
  play(TONE_ALARM_ALERT, nullptr, true);
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  run_for(1000);
  EXPECT_TRUE(tones().empty());
}

TEST_F(ToneTask, ClicksWaitForNothingAndMessagesPreempt) {
  start_tone_task();
  zero();
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  serve();
  run_for(30);
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);  // dropped: a fish tone plays
  run_for(20);
  play(TONE_ALARM_ALERT);  // pre-empts the fish tone at once
  run_for(1000);
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, 2090, 40}, {50, 2070, 150}}));
  // A click during a click is dropped too; the key-click switch "CKCK" off
  // silences them.
  zero();
  L_SEMA_Signal(SEMA_KEYCLICK_BAD);
  serve();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  run_for(1000);
  EXPECT_EQ(tones().size(), 2u) << "the bad click's two pulses only";
  set("CKCK", 0);
  serve();
  zero();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  run_for(500);
  EXPECT_TRUE(tones().empty());
}

// A pause that ended just before a message replaced its burst must not step
// the new burst: the new one keeps its first pulse whole.
TEST_F(ToneTask, AnExpiryOfTheReplacedBurstIsDropped) {
  start_tone_task();
  zero();
  L_SEMA_Signal(SEMA_FISH_ALARM_LARGE);
  run_for(40);  // the first pulse over, 20 ms of pause armed
  svc_clock::advance_ms(20);
  ASSERT_TRUE(test_support::eventually([] { return unit_test::signalled(SEMA_TIMER_TONE2); }));
  auto* msg = H_MEMORY_pNewMessage<MSG_PLAY_TONE>(CMD_ID_PLAY_TONE);
  msg->StandardToneID = TONE_ALARM_ALERT;
  H_MEMORY_eSendMail(M_TONE, &msg->header.msghdr, NORMAL_PRIORITY);
  // The message is served before the pause's expiry.
  L_SEMA_Wait(SEMA_MBOX_TONE);
  T_TONE_vHandle(SEMA_MBOX_TONE);
  run_for(1000);
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, 2090, 40}, {60, 2070, 150}}));
}

TEST_F(ToneTask, PitchOutsideItsRangeIsCorrectedAndANewPitchPlaysTheTestBurst) {
  start_tone_task();
  const struct {
    U32 written;
    U32 stored;
  } cases[] = {{7, PITCH_LOW}, {4, PITCH_LOW}, {0, PITCH_HIGH}, {1, PITCH_HIGH}, {3, PITCH_LOW}, {2, PITCH_NORMAL}};
  for (const auto& c : cases) {
    set("STON", c.written);
    serve();
    serve();  // the corrected value comes back as a notice of its own
    EXPECT_EQ(get("STON"), c.stored) << "written " << c.written;
    EXPECT_EQ(T_TONE_ePitch(), c.stored) << "written " << c.written;
    run_for(4000);
  }
  // The test burst at the new pitch, whole: 3000 ms.
  zero();
  set("STON", PITCH_LOW);
  serve();
  run_for(4000);
  const std::vector<Tone> once = {{0, 875, 100}, {101, 250, 200}, {401, 1500, 100}};
  std::vector<Tone> expected = once;
  for (const Tone& t : once) expected.push_back({t.at + 1502, t.hz, t.ms});
  EXPECT_EQ(tones(), expected);
  // The same pitch again plays nothing.
  set("STON", PITCH_HIGH);
  serve();
  run_for(4000);
  set("STMD", TONE_MODE_SILENT);
  serve();
  zero();
  set("STON", PITCH_NORMAL);
  serve();
  run_for(4000);
  EXPECT_TRUE(tones().empty()) << "silent: the new pitch is taken without a sample";
  EXPECT_EQ(T_TONE_ePitch(), PITCH_NORMAL);
}

TEST_F(ToneTask, BurstWithoutEndSoundsUntilReplacedAndAZeroSpaceLastsOneMillisecond) {
  start_tone_task();
  static const TONE_BURST forever = custom(TONE_REPEAT_FOREVER, {pulse(600, 100, 0), pulse(700, 50, 0)}, 0);
  zero();
  play(TONE_USE_CUSTOM, &forever);
  run_for(10000);
  EXPECT_TRUE(T_TONE_bPlaying());
  const auto heard = tones();
  ASSERT_GT(heard.size(), 100u);
  // Each pulse, then 1 ms of silence, then the next.
  EXPECT_EQ(heard[0], (Tone{0, 600, 100}));
  EXPECT_EQ(heard[1], (Tone{101, 700, 50}));
  EXPECT_EQ(heard[2].at, 152u);
  play(TONE_KEYCLICK_GOOD);
  run_for(1000);
  EXPECT_FALSE(T_TONE_bPlaying());
  EXPECT_EQ(tones().back().hz, 1010u);
}

TEST_F(ToneTask, ABurstThatCannotEndOrHasNoPulseIsRefused) {
  start_tone_task();
  static const TONE_BURST none = custom(0, {pulse(600, 100, 0)});
  static const TONE_BURST negative = custom(-5, {pulse(600, 100, 0)});
  static TONE_BURST empty = custom(1, {pulse(600, 100, 0)});
  empty.u32NumPulses = 0;
  zero();
  for (const TONE_BURST* b : {&none, &negative, static_cast<const TONE_BURST*>(&empty)}) play(TONE_USE_CUSTOM, b);
  play(TONE_USE_CUSTOM, nullptr);  // no burst at all
  run_for(2000);
  EXPECT_TRUE(tones().empty());
  // Too many pulses: the first five play.
  static TONE_BURST many =
      custom(1, {pulse(100, 10, 0), pulse(200, 10, 0), pulse(300, 10, 0), pulse(400, 10, 0), pulse(500, 10, 0)});
  many.u32NumPulses = 9;
  play(TONE_USE_CUSTOM, &many);
  run_for(1000);
  EXPECT_EQ(tones().size(), 5u);
}

TEST_F(ToneTask, IceModeFactoryResetAndShutdown) {
  start_tone_task();
  set("SICE", 1);
  serve();
  EXPECT_EQ(T_TONE_eMode(), TONE_MODE_ALARMS_ONLY);
  EXPECT_EQ(get("STMD"), static_cast<U32>(TONE_MODE_ALARMS_ONLY));
  EXPECT_TRUE(unit_test::signalled(SEMA_NVRAM_UPDATE));
  set("STON", PITCH_HIGH);
  serve();
  run_for(4000);
  post(M_TONE, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS)->msghdr);
  serve();
  EXPECT_EQ(get("STON"), static_cast<U32>(PITCH_NORMAL));
  EXPECT_EQ(get("STMD"), static_cast<U32>(TONE_MODE_ALARMS_ONLY)) << "the ice default";
  set("SICE", 0);
  serve();
  EXPECT_EQ(get("STMD"), static_cast<U32>(TONE_MODE_ALL));
  run_for(4000);
  // Shutdown silences the buzzer and the task keeps serving.
  zero();
  play(TONE_ALARM_ALERT, nullptr, true);
  run_for(50);
  post(M_TONE, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN)->msghdr);
  const auto ev = sim_buzzer::events();
  ASSERT_FALSE(ev.empty());
  EXPECT_EQ(ev.back().frequency, 0u);
  EXPECT_EQ(ev.back().time_ms - zero_ms, 50u);
}

}  // namespace
