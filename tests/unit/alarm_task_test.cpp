// The alarm task with the tone task: ranks and the alarm in front, initial
// and reminder tones on the buzzer's trace (and measured from its WAV by a
// script of its own), keys, clear-all, refusals, replacement, shutdown, the
// factory reset and the layer's drawing. Both tasks run from the test's
// thread on the virtual clock (unit_env.h).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "graphics/g_truetype.h"
#include "sonar/s_depthalarm.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"
#include "ui/u_view.h"
#include "unit/unit_hooks.h"
#include "unit_env.h"
#include "support/command_output.h"
#include "support/test_paths.h"

namespace {

using unit_test::get;
using unit_test::set;
using unit_test::Taken;
using unit_test::Tone;

// Callbacks the alarms carry: each counts its calls.
std::array<int, 6> g_calls{};
void cancel0() { ++g_calls[0]; }
void cancel1() { ++g_calls[1]; }
void left() { ++g_calls[2]; }
void right() { ++g_calls[3]; }
void cancel4() { ++g_calls[4]; }

const TONE_BURST kReminderOnly = {1, 1, {TONE_PULSE{TONE_FREQUENCY{900, 600, 300}, 100, 200}}, 0};

class AlarmTask : public unit_test::UnitTasks {
 protected:
  void SetUp() override {
    unit_test::UnitTasks::SetUp();
    g_calls.fill(0);
    S_DEPTHALARM_vResetForTests();
    start_both();
  }
  void TearDown() override {
    S_DEPTHALARM_vResetForTests();
    unit_test::UnitTasks::TearDown();
  }

  ALARM_SET_MESSAGE* alarm(ALARM_PRIORITY p, const char* text = "Alarm text") {
    auto* m = H_MEMORY_pNewMessage<ALARM_SET_MESSAGE>(CMD_ID_SET_ALARM);
    m->Priority = p;
    m->pMessageString = text;
    return m;
  }
  void send(ALARM_SET_MESSAGE* m, bool extended = false) {
    m->header.Cmd = extended ? CMD_ID_SET_EXT_ALARM : CMD_ID_SET_ALARM;
    post(M_ALARM, &m->header.msghdr);
  }
  void clear(ALARM_PRIORITY p) {
    auto* m = H_MEMORY_pNewMessage<ALARM_CLEAR_MESSAGE>(CMD_ID_CLEAR_ALARM);
    m->Priority = p;
    post(M_ALARM, &m->header.msghdr);
  }
  void key(U32 bit, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* m = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    m->key = bit;
    m->state = KEY_DOWN;
    m->cursor = cursor;
    // The click semaphores are the tone task's: look at them before it does.
    H_MEMORY_eSendMail(M_ALARM, &m->header.msghdr, 1);
    L_SEMA_Wait(SEMA_MBOX_ALARM);
    T_ALARM_vHandle(SEMA_MBOX_ALARM);
  }
  // The click since the last look: 'g', 'b' or '-'; taken.
  static char click() {
    char c = '-';
    if (unit_test::signalled(SEMA_KEYCLICK_BAD)) {
      L_SEMA_Wait(SEMA_KEYCLICK_BAD);
      c = 'b';
    }
    if (unit_test::signalled(SEMA_KEYCLICK_GOOD)) {
      L_SEMA_Wait(SEMA_KEYCLICK_GOOD);
      c = c == '-' ? 'g' : '?';
    }
    return c;
  }
  // The layer and key traffic since the last look: "+L" layer registered,
  // "-L" removed, "+K<mask>", "-K<mask>".
  static std::string traffic() {
    std::string s;
    for (const Taken& t : unit_test::take_all(M_VIEW)) {
      if (t.cmd == CMD_ID_REGISTER_LAYER && t.as<MSG_REGISTER_LAYER>().layer == ALARM_LAYER) s += "+L";
      if (t.cmd == CMD_ID_UNREGISTER_LAYER && t.as<MSG_UNREGISTER_LAYER>().layer == ALARM_LAYER) s += "-L";
    }
    for (const Taken& t : unit_test::take_all(M_KEYB)) {
      char buf[32];
      if (t.cmd == CMD_ID_REGISTER_FOR_KEYS) {
        const auto& r = t.as<MSG_REGISTER_FOR_KEYS>();
        std::snprintf(buf, sizeof buf, "+K%X%s", r.keys, r.usage == REGISTER_ALARM ? "" : "?");
        s += buf;
      }
      if (t.cmd == CMD_ID_UNREGISTER_FOR_KEYS) {
        std::snprintf(buf, sizeof buf, "-K%X", t.as<MSG_UNREGISTER_FOR_KEYS>().keys);
        s += buf;
      }
    }
    return s;
  }
};

TEST_F(AlarmTask, StartPublishesItsMailboxAndHach) {
  EXPECT_EQ(get("TALR"), static_cast<U32>(M_ALARM));
  EXPECT_EQ(get("HACH"), 0u);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), NO_ALARM);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
}

// The depth alarm's tones at medium pitch: the initial tone (two pulses),
// then the reminder 1000 ms after it ends and back to back from then on.
TEST_F(AlarmTask, DepthAlarmToneTraceAndItsWaveMeasured) {
  S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, 2.9f, 3.0f);
  serve();
  EXPECT_EQ(T_ALARM_eAlarmInFront(), DEPTH_ALARM);
  EXPECT_EQ(traffic(), "+L+K3FE");
  run_for(4300);
  const std::vector<Tone> expected = {{0, 2500, 400}, {450, 2500, 400}, {1900, 2500, 400}, {3800, 2500, 400}};
  EXPECT_EQ(tones(), expected);
  // The same as heard: the WAV of the trace, measured by a script.
  const std::string wav = root.path() + "/depth_alarm.wav";
  ASSERT_TRUE(sim_buzzer::write_wav(wav, svc_clock::mono_ms()));
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/unit/buzzer_wav.py " + wav;
  std::string out;
  ASSERT_EQ(test_support::command_output(cmd, &out), 0) << out;
  std::istringstream in(out);
  std::vector<std::array<double, 3>> measured;
  double a, b, c;
  while (in >> a >> b >> c) measured.push_back({a, b, c});
  ASSERT_EQ(measured.size(), expected.size()) << out;
  for (size_t i = 0; i < expected.size(); ++i) {
    EXPECT_NEAR(measured[i][0], static_cast<double>(expected[i].at), 2.0) << out;
    EXPECT_NEAR(measured[i][1], 400.0, 2.0) << out;
    EXPECT_NEAR(measured[i][2], 2500.0, 25.0) << out;
  }
  // Acknowledged: the tones stop, the layer and keys go.
  key(KEY_BIT_EXIT);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(T_ALARM_eAlarmInFront(), NO_ALARM);
  EXPECT_EQ(S_DEPTHALARM_eState(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_MANUALLY_CANCELLED);
  EXPECT_EQ(traffic(), "-L-K3FE");
  zero();
  run_for(5000);
  EXPECT_TRUE(tones().empty());
}

TEST_F(AlarmTask, GoodClickMeasuredFromItsWave) {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  run_for(200);
  const std::string wav = root.path() + "/click.wav";
  ASSERT_TRUE(sim_buzzer::write_wav(wav, svc_clock::mono_ms()));
  std::string out;
  ASSERT_EQ(test_support::command_output(
                std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/unit/buzzer_wav.py " + wav, &out),
            0)
      << out;
  double at = -1, ms = -1, hz = -1;
  std::istringstream in(out);
  ASSERT_TRUE(in >> at >> ms >> hz) << out;
  EXPECT_NEAR(at, 0.0, 2.0);
  EXPECT_NEAR(ms, 70.0, 2.0);
  EXPECT_NEAR(hz, 1010.0, 10.1);
}

TEST_F(AlarmTask, MoreImportantAlarmStaysInFrontAndTheNextComesWithItsInitialTone) {
  auto* depth = alarm(DEPTH_ALARM);
  depth->InitialToneID = TONE_ALARM_ALERT;
  send(depth);
  auto* battery = alarm(LOW_BATTERY_ALARM);
  battery->InitialToneID = TONE_GENERAL_ALERT;
  send(battery);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), DEPTH_ALARM);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 2u);
  run_for(2000);
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, 2070, 150}})) << "no tone for the battery alarm";
  zero();
  clear(DEPTH_ALARM);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), LOW_BATTERY_ALARM);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
  run_for(2000);
  EXPECT_EQ(tones(), (std::vector<Tone>{{0, 2070, 150}, {200, 2070, 150}, {400, 2070, 150}}));
  // A more important alarm comes: battery goes back; when it returns its
  // initial tone has sounded already.
  auto* hardware = alarm(HARDWARE_FAULT_ALARM);
  send(hardware);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), HARDWARE_FAULT_ALARM);
  zero();
  clear(HARDWARE_FAULT_ALARM);
  run_for(2000);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), LOW_BATTERY_ALARM);
  EXPECT_TRUE(tones().empty());
  // A clear of an empty slot, or of no slot at all, does nothing.
  clear(DEPTH_ALARM);
  clear(NO_ALARM);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
}

TEST_F(AlarmTask, SetOnAnOccupiedSlotRunsTheOldCancelCallbackAndReplacesIt) {
  auto* first = alarm(WATER_TEMPERATURE_ALARM, "first");
  first->pFunctionAlarmCancel = cancel0;
  send(first);
  auto* second = alarm(WATER_TEMPERATURE_ALARM, "second");
  second->pFunctionAlarmCancel = cancel1;
  send(second);
  EXPECT_EQ(g_calls[0], 1);
  EXPECT_EQ(g_calls[1], 0);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 1u);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), WATER_TEMPERATURE_ALARM);
  key(KEY_BIT_MENU);
  EXPECT_EQ(g_calls[1], 1) << "the new alarm's callback answers the key";
  EXPECT_EQ(g_calls[0], 1);
}

TEST_F(AlarmTask, PlainAlarmIsAcknowledgedByAnyKeyButPower) {
  const U32 keys[] = {KEY_BIT_VIEW,     KEY_BIT_MENU, KEY_BIT_EXIT, KEY_BIT_CURSOR, KEY_BIT_ZOOM_IN,
                      KEY_BIT_ZOOM_OUT, KEY_BIT_MARK, KEY_BIT_GOTO, KEY_BIT_INFO};
  for (U32 bit : keys) {
    auto* m = alarm(NAV_ARRIVAL_ALARM);
    m->pFunctionAlarmCancel = cancel0;
    send(m);
    traffic();
    g_calls.fill(0);
    key(bit, bit == KEY_BIT_CURSOR ? CURSOR_NORTH : CURSOR_UP);
    EXPECT_EQ(click(), 'g') << "key " << bit;
    EXPECT_EQ(g_calls[0], 1) << "key " << bit;
    EXPECT_EQ(T_ALARM_eAlarmInFront(), NO_ALARM) << "key " << bit;
    // Power is not among the keys the alarm takes.
    EXPECT_EQ(traffic(), "-L-K3FE");
    EXPECT_EQ(ALARM_KEYS & KEY_BIT_POWER, 0u);
  }
  // No alarm in front: a good click and nothing else.
  key(KEY_BIT_EXIT);
  EXPECT_EQ(click(), 'g');
}

TEST_F(AlarmTask, ExtendedAlarmTakesOnlyCursorEastAndWest) {
  const struct {
    CURSOR_POSITION cursor;
    int callback;
  } answers[] = {{CURSOR_WEST, 2}, {CURSOR_EAST, 3}};
  for (const auto& a : answers) {
    auto* m = alarm(AIS_CPA_ALARM);
    m->pLeftChoice = "Left";
    m->pRightChoice = "Right";
    m->pFunctionCbLeftKeyAction = left;
    m->pFunctionCbRightKeyAction = right;
    m->pFunctionAlarmCancel = cancel0;
    send(m, true);
    g_calls.fill(0);
    for (U32 bit : {KEY_BIT_EXIT, KEY_BIT_MENU, KEY_BIT_VIEW, KEY_BIT_INFO}) {
      key(bit);
      EXPECT_EQ(click(), 'b');
    }
    for (CURSOR_POSITION c : {CURSOR_NORTH, CURSOR_SOUTH, CURSOR_NORTH_EAST, CURSOR_SOUTH_WEST}) {
      key(KEY_BIT_CURSOR, c);
      EXPECT_EQ(click(), 'b');
    }
    EXPECT_EQ(T_ALARM_eAlarmInFront(), AIS_CPA_ALARM);
    key(KEY_BIT_CURSOR, a.cursor);
    EXPECT_EQ(click(), 'g');
    EXPECT_EQ(g_calls[a.callback], 1);
    EXPECT_EQ(g_calls[5 - a.callback], 0);
    EXPECT_EQ(g_calls[0], 0) << "an answer is not a cancel";
    EXPECT_EQ(T_ALARM_eAlarmInFront(), NO_ALARM);
  }
}

// Command 60 carries no answers: whatever the sender left in the choice
// texts and answer callbacks is cleared by name, so a plain alarm is never
// drawn or answered as an extended one.
TEST_F(AlarmTask, PlainAlarmLosesTheAnswersItsSenderLeftInIt) {
  auto* m = alarm(NAV_DRIFT_ALARM);
  m->pLeftChoice = "Left";
  m->pRightChoice = "Right";
  m->pFunctionCbLeftKeyAction = left;
  m->pFunctionCbRightKeyAction = right;
  m->pFunctionAlarmCancel = cancel0;
  m->pLeftIcon = &Smfish_icon;
  send(m);
  key(KEY_BIT_CURSOR, CURSOR_WEST);
  EXPECT_EQ(click(), 'g');
  EXPECT_EQ(g_calls[2], 0);
  EXPECT_EQ(g_calls[0], 1);
}

TEST_F(AlarmTask, ReminderOnlySoundsAfterOneSecondThenBackToBack) {
  auto* m = alarm(NAV_OFF_COURSE_ALARM);
  m->pReminderCustomTone = &kReminderOnly;
  send(m);
  run_for(999);
  EXPECT_TRUE(tones().empty());
  run_for(1);
  EXPECT_EQ(tones(), (std::vector<Tone>{{1000, 600, 0}}));
  run_for(1000);
  EXPECT_EQ(tones(), (std::vector<Tone>{{1000, 600, 100}, {1300, 600, 100}, {1600, 600, 100}, {1900, 600, 100}}));
  // The reminder wakes a display in standby.
  set("CSBM", 1);
  run_for(300);
  EXPECT_EQ(get("CSBM"), 0u);
}

TEST_F(AlarmTask, ClearAllRemovesEveryAlarmTheLayerAndTheKeys) {
  for (ALARM_PRIORITY p : {MOST_SERIOUS_ALARM, TIMER_ALARM, LEAST_IMPORTANT_ALARM}) send(alarm(p));
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 3u);
  EXPECT_EQ(traffic(), "+L+K3FE");
  L_SEMA_Signal(SEMA_CLEAR_ALARMS);
  serve();
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), NO_ALARM);
  for (ALARM_PRIORITY p : {MOST_SERIOUS_ALARM, TIMER_ALARM, LEAST_IMPORTANT_ALARM})
    EXPECT_FALSE(T_ALARM_bSlotOccupied(p));
  const std::string t = traffic();
  EXPECT_NE(t.find("-L"), std::string::npos) << t;
  EXPECT_NE(t.find("-K3FE"), std::string::npos) << t;
  EXPECT_EQ(t.find('+'), std::string::npos) << t;
}

TEST_F(AlarmTask, RefusedOutsideTheRunStatesAndOutsideTheTable) {
  const struct {
    bool present;
    U32 state;
    ALARM_PRIORITY rank;
    bool refused;
  } cases[] = {
      {false, 0, DEPTH_ALARM, true},
      {true, STATE_INLINE_TEST, DEPTH_ALARM, true},
      {true, STATE_PC_CONNECT, DEPTH_ALARM, false},
      {true, STATE_SPECIAL_IN_HOUSE, DEPTH_ALARM, false},
      {true, STATE_NORMAL_RUN, LEAST_IMPORTANT_ALARM, false},
      {true, STATE_NORMAL_RUN, NUMBER_OF_SUPPORTED_ALARMS, true},
  };
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    if (c.present) set("CCST", c.state);
    g_calls.fill(0);
    auto* m = alarm(c.rank);
    m->pFunctionAlarmCancel = cancel4;
    send(m);
    EXPECT_EQ(g_calls[4], c.refused ? 1 : 0) << "state " << c.state << " rank " << c.rank;
    EXPECT_EQ(T_ALARM_u32ActiveAlarms(), c.refused ? 0u : 1u) << "state " << c.state << " rank " << c.rank;
    L_SEMA_Signal(SEMA_CLEAR_ALARMS);
    serve();
  }
}

TEST_F(AlarmTask, AfterShutdownASetIsReleasedWithoutEffect) {
  send(alarm(DEPTH_ALARM));
  post(M_ALARM, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN)->msghdr);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_EQ(T_ALARM_eAlarmInFront(), NO_ALARM);
  auto* m = alarm(LOW_BATTERY_ALARM);
  m->pFunctionAlarmCancel = cancel0;
  m->InitialToneID = TONE_ALARM_ALERT;
  send(m);
  key(KEY_BIT_EXIT);
  EXPECT_EQ(click(), '-');
  run_for(2000);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
  EXPECT_FALSE(T_ALARM_bSlotOccupied(LOW_BATTERY_ALARM));
  EXPECT_EQ(g_calls[0], 0);
  EXPECT_TRUE(tones().empty());
  EXPECT_TRUE(unit_test::take_all(M_ALARM).empty());
}

TEST_F(AlarmTask, TooSmallAMessageIsRefused) {
  // A sender that posts a bare header with the set command loses nothing
  // else and the table stays as it was.
  post(M_ALARM, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SET_ALARM)->msghdr);
  EXPECT_EQ(T_ALARM_u32ActiveAlarms(), 0u);
}

TEST_F(AlarmTask, FactoryResetWritesTheAlarmSettings) {
  set("STAW", 90);
  H_DATABASE_bUpdateValueFloat(FOURCC("SDA1"), 4.5f, P_NORMAL);
  set("SAI5", 7);
  post(M_ALARM, &H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RESET_POS)->msghdr);
  EXPECT_EQ(get("STAW"), 0u);
  float f = 1.0f;
  H_DATABASE_bFetchFloat(FOURCC("SDA1"), &f, nullptr, nullptr);
  EXPECT_EQ(f, 0.0f);
  H_DATABASE_bFetchFloat(FOURCC("SATP"), &f, nullptr, nullptr);
  EXPECT_EQ(f, -41.0f);
  EXPECT_EQ(get("SAI5"), 0u);
  EXPECT_EQ(get("SAIC"), 0u);
}

// The countdown timer's hooks: its menu lines when it offers actions, the
// keys while its dialog is open, its value at start.
MENU_FUNCTION g_action = [] {};
U32 g_loaded = 0;
int g_timerKeys = 0;

TEST_F(AlarmTask, TimerHooksGetTheirMenuLinesKeysAndValue) {
  static UNIT_HOOKS table = UNIT_defaultHooks();
  table.alarmTimerMenuAction = [](ALARM_TIMER_ACTION) { return g_action; };
  table.alarmTimerSetupOpen = [] { return TRUE; };
  table.alarmTimerHandleKey = [](const MSG_KEY_CHANGE*) {
    ++g_timerKeys;
    return TRUE;
  };
  table.alarmTimerLoad = [](U32 s) { g_loaded = s; };
  UNIT_vSetHooks(&table);
  T_ALARM_vResetForTests();
  set("STAW", 125);
  T_ALARM_vStart();
  UNIT_vSetHooks(nullptr);
  EXPECT_EQ(g_loaded, 125u);
  const auto menus = unit_test::take_all(M_MENU);
  EXPECT_EQ(menus.size(), 2u);
  // With the defaults the dialog is never open: a key gives the good click.
  key(KEY_BIT_EXIT);
  EXPECT_EQ(g_timerKeys, 0);
  EXPECT_EQ(click(), 'g');
  UNIT_vSetHooks(&table);
  key(KEY_BIT_EXIT);
  UNIT_vSetHooks(nullptr);
  EXPECT_EQ(g_timerKeys, 1);
  EXPECT_EQ(click(), '-');
}

// The layer: the banner of a plain alarm, the confirm dialog of an extended
// one, nothing without text or alarm.
TEST_F(AlarmTask, LayerDrawsBannerOrDialog) {
  G_TRUETYPE_bInit();
  std::vector<U32> words(800 * 480 / 2 + 2, 0);
  BITMAP bmp{};
  G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
  const auto changed = [&] {
    G_BMP_vSet(&bmp, 0x001F);
    vDrawCurrentAlarm(&bmp, nullptr);
    int n = 0;
    for (S32 y = 0; y < 480; y += 2)
      for (S32 x = 0; x < 800; x += 2) n += G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)) != 0x001F;
    return n;
  };
  EXPECT_EQ(changed(), 0);
  send(alarm(DEPTH_ALARM, nullptr));
  EXPECT_EQ(changed(), 0) << "no text, nothing drawn";
  clear(DEPTH_ALARM);
  send(alarm(DEPTH_ALARM, "Depth Alarm"));
  EXPECT_GT(changed(), 100);
  EXPECT_GE(U_DIALOG_pLastBanner()->u32Lines, 1u);
  clear(DEPTH_ALARM);
  auto* m = alarm(AIS_CPA_ALARM, "Collision course");
  m->pLeftChoice = "Ignore";
  m->pRightChoice = "Show";
  m->pFunctionCbRightKeyAction = right;
  send(m, true);
  EXPECT_GT(changed(), 100);
  EXPECT_GE(U_DIALOG_pLastGeometry()->u32Lines, 1u);
}

}  // namespace
