// The depth alarm: its states per source with the 10 ft and 5 s hysteresis,
// the messages it posts to the alarm task, its cancel callbacks, the
// two-set-point variant, and the process task's hook that reaches it.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/s_depthalarm.h"
#include "support/svc_fixture.h"

namespace {

// What the alarm task was sent: 'S' set (with its rank and text), 'C' clear.
struct Sent {
  char kind;
  U32 rank;
  std::string text;
  const TONE_BURST* initial = nullptr;
  const TONE_BURST* reminder = nullptr;
  void (*cancel)() = nullptr;
};

class DepthAlarm : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateEverythingU32(FOURCC("TALR"), M_ALARM, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
    S_DEPTHALARM_vResetForTests();
  }
  void TearDown() override {
    sent();
    S_DEPTHALARM_vResetForTests();
    SvcFixture::TearDown();
  }
  static std::vector<Sent> sent() {
    std::vector<Sent> out;
    while (MSGHEADER* m = L_MBOX_Receive(M_ALARM)) {
      const auto* g = reinterpret_cast<const GENERIC_MESSAGE*>(m);
      if (g->Cmd == CMD_ID_SET_ALARM) {
        const auto* s = reinterpret_cast<const ALARM_SET_MESSAGE*>(m);
        out.push_back({'S', s->Priority, s->pMessageString, s->pInitialCustomTone, s->pReminderCustomTone,
                       s->pFunctionAlarmCancel});
      } else if (g->Cmd == CMD_ID_CLEAR_ALARM) {
        out.push_back({'C', reinterpret_cast<const ALARM_CLEAR_MESSAGE*>(m)->Priority, ""});
      }
      H_MEMORY_vDumpMail(m);
    }
    return out;
  }
  static std::string kinds() {
    std::string s;
    for (const Sent& m : sent()) s += m.kind;
    return s;
  }
  static void depth(float d, float sp = 3.0f, DEPTH_SOURCE src = DEPTH_SOURCE_LOCAL_DEPTH) {
    S_DEPTHALARM_vCompareNewDepthAgainstAlarmSetPoint(src, d, sp);
  }
  static DEPTH_ALARM_STATE state(DEPTH_SOURCE src = DEPTH_SOURCE_LOCAL_DEPTH) { return S_DEPTHALARM_eState(src); }
};

TEST(DepthAlarmTones, PulsesAndHysteresis) {
  EXPECT_EQ(g_tDepthAlarmTone.u32NumPulses, 1u);
  EXPECT_EQ(g_tDepthAlarmTone.s32RepeatCount, 2);
  EXPECT_EQ(g_tDepthAlarmTone.tone[0].sFreq.fNormal, 2500.0f);
  EXPECT_EQ(g_tDepthAlarmTone.tone[0].ticksToneDuration, 400u);
  EXPECT_EQ(g_tDepthAlarmTone.tone[0].ticksSpaceDuration, 50u);
  EXPECT_EQ(g_tDepthAlarmReminderTone.s32RepeatCount, 1);
  EXPECT_EQ(g_tDepthAlarmReminderTone.tone[0].ticksSpaceDuration, 1500u);
  // Ten feet by the unit conversion, whose foot is the single-precision 0.3048.
  EXPECT_DOUBLE_EQ(S_DEPTHALARM_dHysteresisMetres(), 10.0 * static_cast<double>(0.3048f));
  EXPECT_NEAR(S_DEPTHALARM_dHysteresisMetres(), 3.048, 1e-6);
}

TEST_F(DepthAlarm, SetsAtTheSetPointAndClearsMoreThanFiveSecondsAfterTheLastShallowDepth) {
  depth(3.5f);
  EXPECT_EQ(kinds(), "");
  depth(2.9f);
  const auto set = sent();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].kind, 'S');
  EXPECT_EQ(set[0].rank, static_cast<U32>(DEPTH_ALARM));
  EXPECT_EQ(set[0].text, "Depth Alarm");
  EXPECT_EQ(set[0].initial, &g_tDepthAlarmTone);
  EXPECT_EQ(set[0].reminder, &g_tDepthAlarmReminderTone);
  EXPECT_EQ(set[0].cancel, &vAlarmCancelledCallback);
  EXPECT_EQ(state(), DEPTH_ALARM_ACTIVE);
  // Within 10 ft above the set point: active until 5 s have passed since
  // the last depth at or below it ("more than 5000 ms").
  for (int i = 0; i < 5; ++i) {
    svc_clock::advance_ms(1000);
    depth(3.2f);
  }
  EXPECT_EQ(kinds(), "") << "5000 ms exactly";
  EXPECT_EQ(state(), DEPTH_ALARM_ACTIVE);
  svc_clock::advance_ms(1);
  depth(3.2f);
  EXPECT_EQ(kinds(), "C");
  EXPECT_EQ(state(), DEPTH_ALARM_CLEARED);
  // A depth at the set point itself sets it again, and restarts the time.
  depth(3.0f);
  EXPECT_EQ(kinds(), "S");
  svc_clock::advance_ms(4000);
  depth(3.0f);
  svc_clock::advance_ms(4000);
  depth(3.2f);
  EXPECT_EQ(kinds(), "");
}

TEST_F(DepthAlarm, BeyondTenFeetClearsAtOnce) {
  const struct {
    float depth;
    const char* sent;
  } cases[] = {{6.2f, "C"}, {6.05f, "C"}, {6.04f, ""}, {3.01f, ""}};
  for (const auto& c : cases) {
    depth(2.9f);
    EXPECT_EQ(kinds(), "S");
    depth(c.depth);
    EXPECT_EQ(kinds(), c.sent) << c.depth;
    // Back to clear for the next case.
    depth(0.0f, 0.0f);
    sent();
  }
}

TEST_F(DepthAlarm, CancelledAlarmWaitsForDeeperWaterBeforeItSetsAgain) {
  depth(2.9f);
  EXPECT_EQ(kinds(), "S");
  vAlarmCancelledCallback();  // the user acknowledged it
  EXPECT_EQ(state(), DEPTH_ALARM_MANUALLY_CANCELLED);
  depth(2.8f);
  depth(2.0f);
  EXPECT_EQ(kinds(), "");
  depth(3.1f);
  EXPECT_EQ(state(), DEPTH_ALARM_CLEARED);
  EXPECT_EQ(kinds(), "") << "re-armed silently";
  depth(2.9f);
  EXPECT_EQ(kinds(), "S");
  EXPECT_EQ(state(), DEPTH_ALARM_ACTIVE);
}

TEST_F(DepthAlarm, SetPointZeroSwitchesTheAlarmOff) {
  depth(2.9f);
  sent();
  depth(2.9f, 0.0f);
  EXPECT_EQ(kinds(), "C");
  EXPECT_EQ(state(), DEPTH_ALARM_CLEARED);
  // Cancelled: nothing sent, and it stays cancelled until the next compare
  // with a set point.
  depth(2.9f);
  sent();
  vAlarmCancelledCallback();
  depth(2.9f, 0.0f);
  EXPECT_EQ(kinds(), "");
  EXPECT_EQ(state(), DEPTH_ALARM_MANUALLY_CANCELLED);
  depth(3.5f);
  EXPECT_EQ(state(), DEPTH_ALARM_CLEARED);
  EXPECT_EQ(kinds(), "");
}

TEST_F(DepthAlarm, RemoteSourceKeepsItsOwnStateRankTextAndCallback) {
  depth(2.0f, 3.0f, DEPTH_SOURCE_REMOTE_DEPTH);
  const auto set = sent();
  ASSERT_EQ(set.size(), 1u);
  EXPECT_EQ(set[0].rank, static_cast<U32>(REMOTE_DEPTH_ALARM));
  EXPECT_EQ(set[0].text, "Remote Depth Alarm");
  EXPECT_EQ(set[0].cancel, &vRemoteAlarmCancelledCallback);
  EXPECT_EQ(state(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
  vRemoteAlarmCancelledCallback();
  EXPECT_EQ(state(DEPTH_SOURCE_REMOTE_DEPTH), DEPTH_ALARM_MANUALLY_CANCELLED);
  EXPECT_EQ(state(DEPTH_SOURCE_LOCAL_DEPTH), DEPTH_ALARM_CLEARED);
  // A source the alarm does not know is refused.
  depth(1.0f, 3.0f, 2);
  EXPECT_EQ(kinds(), "");
  EXPECT_EQ(S_DEPTHALARM_eState(2), DEPTH_ALARM_CLEARED);
}

TEST_F(DepthAlarm, WithoutTheAlarmTaskTheStateStillChanges) {
  H_DATABASE_vInit();
  depth(2.0f);
  EXPECT_EQ(state(), DEPTH_ALARM_ACTIVE);
  EXPECT_EQ(kinds(), "");
}

TEST_F(DepthAlarm, TwoSetPoints) {
  const auto two = [](float d) {
    S_DEPTH2ALARM_vCompareNewDepthAgainstAlarmSetPoint(DEPTH_SOURCE_LOCAL_DEPTH, d, 3.0f, 30.0f);
  };
  two(10.0f);
  EXPECT_EQ(kinds(), "");
  two(2.5f);
  auto s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].text, "Shallow Water2");
  two(10.0f);
  EXPECT_EQ(kinds(), "C") << "more than 10 ft above the shallow set point";
  two(30.0f);
  s = sent();
  ASSERT_EQ(s.size(), 1u);
  EXPECT_EQ(s[0].text, "Deep Water");
  two(20.0f);
  EXPECT_EQ(kinds(), "C") << "more than 10 ft above the deep set point";
  EXPECT_EQ(state(), DEPTH_ALARM_CLEARED);
}

}  // namespace
