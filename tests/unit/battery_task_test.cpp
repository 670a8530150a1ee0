// The battery task: volts and percentage of the supply input (against a
// numpy float32 evaluation of every 12-bit reading), the filter and the
// shutdown request, the low-battery alarm and the high-voltage warning, the
// shown percentage, the set-point and the run and reset commands.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <map>
#include <string>

#include "runtime/h_database.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "ui/u_menu_priority.h"
#include "unit/t_battery.h"
#include "sensor_env.h"
#include "support/test_paths.h"

namespace {

using sensor_test::alarms;
using sensor_test::get_float;

// A test publishes a raw reading in AD05 or hands volts straight to T_BATTERY_vNewVolts(), and
// serves the task itself with T_BATTERY_vHandle(). Results are read from the database, the posted
// alarms and the keyboard task's mailbox, where a shutdown request arrives.
class BatteryTask : public sensor_test::Sensors {
 protected:
  void SetUp() override {
    sensor_test::Sensors::SetUp();
    T_BATTERY_vResetForTests();
  }
  void TearDown() override {
    T_BATTERY_vResetForTests();
    // Mail the task did not take would otherwise wait in its mailbox for the next test.
    unit_test::take_all(M_BATTERY);
    sensor_test::Sensors::TearDown();
  }
  // The task started on a 13 V supply already published.
  void start(U32 raw = 0x874u << 4) {
    // The input is there before the task starts, so the start already finds a first sample.
    sensor_test::set_input(FOURCC("AD05"), raw);
    T_BATTERY_vStart();
    T_BATTERY_vHandle();
    // Alarms and menu lines caused by the start are thrown away, leaving only those a test
    // provokes.
    alarms();
    sensor_test::menu_lines();
  }
  // The task started on an input that has expired: no first sample, the
  // filter at its 13.0 V.
  void start_cold() {
    // With a time-out of 1 and the clock moved on by 1500 ms, the reading is stale when the task
    // starts.
    H_DATABASE_bUpdateEverythingU32(FOURCC("AD05"), 0x874u << 4, P_NORMAL, D_UNKNOWN, nullptr, 1);
    svc_clock::advance_ms(1500);
    T_BATTERY_vStart();
    T_BATTERY_vHandle();
    alarms();
    sensor_test::menu_lines();
  }
  // One reading as the input would deliver it; the task is served once, after the new value is in
  // the database.
  void sample(U32 raw) {
    sensor_test::set_input(FOURCC("AD05"), raw);
    T_BATTERY_vHandle();
  }
  // Empties the keyboard task's mailbox, so each call counts the requests since the last one and
  // drops other messages.
  U32 shutdowns() {
    U32 n = 0;
    for (const unit_test::Taken& t : unit_test::take_all(M_KEYB)) n += t.cmd == CMD_ID_SHUTDOWN ? 1 : 0;
    return n;
  }
};

TEST(BatteryConversion, VoltsAndPercentageOfGivenReadings) {
  // A raw value holds the 12-bit reading in its upper bits and is divided by 64 for the formula.
  // For 0x874 shifted by 4 that is 34624 / 64 = 541, then (541 x 227 + 7147) / 100 = 1299 in whole
  // numbers, or 12.99 V.
  const struct {
    U32 raw;
    float volts;
    S32 percent;
  } cases[] = {
      {0x8000, 12.33f, 97},         // (512 x 227 + 7147) / 100 = 1233; (9 + 0.7999962) x 10
      {0x874u << 4, 12.99f, 100},   // the simulated board's supply
      {0x0D20u << 4, 19.78f, 100},  // the board's former default: a high-voltage warning
      {0, 0.71f, 0},                // (0 + 7147) / 100
      {0xFFF0, 23.93f, 100},        // the largest 12-bit reading
  };
  for (const auto& c : cases) {
    EXPECT_FLOAT_EQ(T_BATTERY_fVolts(c.raw), c.volts) << c.raw;
    // The percentage is taken from the computed volts and not from the table's literal, so it is
    // checked with the same rounding the task meets.
    EXPECT_EQ(T_BATTERY_s32Percentage(T_BATTERY_fVolts(c.raw)), c.percent) << c.raw;
  }
}

// 10.5 V and 12.35 V bound the range, and values beyond them stay at 0 and 100. In between the
// fraction is dropped: 11.59 V lies just under the 10 % point and gives 9.
TEST(BatteryConversion, PercentageAtTheTableBounds) {
  const struct {
    float volts;
    S32 percent;
  } cases[] = {
      {10.49f, 0}, {10.5f, 0}, {11.6f, 10}, {12.35f, 100}, {12.36f, 100}, {11.0f, 4}, {11.59f, 9},
  };
  for (const auto& c : cases) EXPECT_EQ(T_BATTERY_s32Percentage(c.volts), c.percent) << c.volts;
}

// Every 12-bit supply reading against numpy's single-precision evaluation of
// the same formula (tests/unit/battery_oracle.py).
TEST(BatteryConversion, EveryReadingMatchesTheFloat32Oracle) {
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/unit/battery_oracle.py";
  FILE* p = popen(cmd.c_str(), "r");
  ASSERT_NE(p, nullptr);
  std::map<U32, S32> oracle;
  unsigned reading = 0;
  int percent = 0;
  while (std::fscanf(p, "%u %d", &reading, &percent) == 2) oracle[reading] = percent;
  // Checked only after the output was read to its end, when the exit status tells whether the
  // script ran through.
  ASSERT_EQ(pclose(p), 0) << "the oracle needs python3-numpy (scripts/deps.sh)";
  // The map merges repeated readings, so this size proves that each of the 4096 occurs.
  ASSERT_EQ(oracle.size(), 4096u);
  U32 mismatches = 0;
  for (const auto& [r, want] : oracle) {
    const S32 got = T_BATTERY_s32Percentage(T_BATTERY_fVolts(r << 4));
    // The counter rises only on a difference. The first five are spelled out; the rest merely
    // count towards the check below, which keeps a broken formula from printing thousands of
    // lines.
    if (got != want && ++mismatches <= 5) ADD_FAILURE() << "reading " << r << ": " << got << " %, numpy " << want;
  }
  EXPECT_EQ(mismatches, 0u);
}

TEST(BatteryConversion, ShownPercentageWaitsForARiseOfThree) {
  const struct {
    S32 shown, computed, want;
  } cases[] = {
      {-1, 40, 40},    // nothing shown yet
      {50, 52, 50},    // a rise of 2 waits
      {50, 53, 53},    // a rise of 3 shows
      {50, 49, 49},    // any fall shows at once
      {99, 100, 100},  // full always shows
      {50, 50, 50},
  };
  for (const auto& c : cases) EXPECT_EQ(T_BATTERY_s32ShownPercentage(c.shown, c.computed), c.want) << c.shown;
}

TEST_F(BatteryTask, StartPublishesTheMailboxTheChoicesAndTheSupplyAlreadyRead) {
  start();
  U32 mbox = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("TBAT"), &mbox, nullptr, nullptr));
  EXPECT_EQ(mbox, static_cast<U32>(M_BATTERY));
  // BVLT and BBAT hold the ids of the items to show, not the measurements themselves.
  EXPECT_EQ(unit_test::get("BVLT"), FOURCC("IVLT"));
  EXPECT_EQ(unit_test::get("BBAT"), FOURCC("IBAT"));
  EXPECT_FLOAT_EQ(get_float(FOURCC("SLBV")), 8.0f);
  EXPECT_FLOAT_EQ(get_float(FOURCC("IVLT")), 12.99f);
  EXPECT_EQ(unit_test::get("IBAT"), 100u);
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetch(FOURCC("IVLT"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_VOLTAGE);
  EXPECT_EQ(a.u32TimeOut, 8000u);  // twice the input's
}

TEST_F(BatteryTask, OneLowSampleDoesNotShutDown) {
  // A cold start puts the filter at exactly 13.0 V, so the result does not depend on a first
  // reading.
  start_cold();
  const U32 low = 233u * 64;  // (233 x 227 + 7147) / 100 = 600: 6.00 V
  ASSERT_FLOAT_EQ(T_BATTERY_fVolts(low), 6.0f);
  sample(low);
  EXPECT_EQ(shutdowns(), 0u);
  sample(0x874u << 4);
  EXPECT_EQ(shutdowns(), 0u);
  EXPECT_FALSE(T_BATTERY_bShutdownRequested());
  // IVLT shows the latest sample itself. A filtered value would still be pulled down by the 6 V
  // before it.
  EXPECT_FLOAT_EQ(get_float(FOURCC("IVLT")), 12.99f);
}

TEST_F(BatteryTask, SixteenSamplesOfSixVoltsFromThirteenAskTheKeyboardTaskToShutDown) {
  start_cold();
  EXPECT_FLOAT_EQ(T_BATTERY_fAverage(), 13.0f);
  for (int i = 1; i <= 15; ++i) {
    // Handing over the volts directly skips the conversion, so the filter gets exactly 6.0 sixteen
    // times.
    T_BATTERY_vNewVolts(6.0f);
    // Looking after each sample pins the request to the sixteenth; a single look at the end would
    // accept an earlier one.
    ASSERT_EQ(shutdowns(), 0u) << "after " << i;
  }
  T_BATTERY_vNewVolts(6.0f);
  EXPECT_EQ(shutdowns(), 1u);
  EXPECT_TRUE(T_BATTERY_bShutdownRequested());
  // From then on the task only releases messages.
  sample(0x874u << 4);
  EXPECT_EQ(shutdowns(), 0u);
  EXPECT_TRUE(alarms().empty());
}

TEST_F(BatteryTask, LowBatteryAlarmOnceAtTheSetPointAndAgainOnlyAfterRisingAbove) {
  start();
  // The new set-point reaches the task as mail, so it must be served before the first voltage, and
  // whatever it posts is dropped.
  sensor_test::set_float(FOURCC("SLBV"), 11.0f);
  T_BATTERY_vHandle();
  alarms();
  // The set-point itself counts as low. After the alarm at 11.0 V, 10.99 V and a second 11.0 V
  // stay silent; only 11.01 V, above the set-point, arms it again for the last row.
  const struct {
    float volts;
    bool alarm;
  } steps[] = {{11.01f, false}, {11.0f, true}, {10.99f, false}, {11.0f, false}, {11.01f, false}, {11.0f, true}};
  for (const auto& s : steps) {
    T_BATTERY_vNewVolts(s.volts);
    const auto posted = alarms();
    ASSERT_EQ(posted.size(), s.alarm ? 1u : 0u) << s.volts;
    if (s.alarm) {
      EXPECT_EQ(posted[0].rank, LOW_BATTERY_ALARM);
      EXPECT_STREQ(posted[0].text, "Low Voltage");
      EXPECT_EQ(posted[0].initial, TONE_GENERAL_ALERT);
    }
  }
}

TEST_F(BatteryTask, SetPointOffClearsTheAlarm) {
  start();
  // Values up to 8.0 V mean off. On and off alternate, so both off values really switch off an
  // alarm that was on.
  for (float sp : {11.0f, 8.0f, 11.5f, 7.5f}) {
    sensor_test::set_float(FOURCC("SLBV"), sp);
    T_BATTERY_vHandle();
    const auto posted = alarms();
    if (sp > 8.0f) {
      EXPECT_TRUE(posted.empty()) << sp;
      continue;
    }
    ASSERT_EQ(posted.size(), 1u) << sp;
    EXPECT_EQ(posted[0].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
    EXPECT_EQ(posted[0].rank, LOW_BATTERY_ALARM);
    // No alarm at 8 V or below while it is off.
    T_BATTERY_vNewVolts(7.9f);
    // With the set-point at 8.0 V, 7.9 V lies below it, so the silence comes from the alarm being
    // off and not from the level.
    EXPECT_TRUE(alarms().empty());
  }
}

TEST_F(BatteryTask, HighVoltageWarnsAtEighteenAndClearsBelow) {
  start();
  // Only crossings are posted: 18.0 V sets the warning, 18.5 V does not repeat it, 17.99 V clears
  // it once and 17.0 V adds nothing. The command is compared only in rows that expect a post.
  const struct {
    float volts;
    int posts;
    U32 cmd;
  } steps[] = {{17.99f, 0, 0}, {18.0f, 1, CMD_ID_SET_ALARM}, {18.5f, 0, 0}, {17.99f, 1, CMD_ID_CLEAR_ALARM},
               {17.0f, 0, 0},  {18.01f, 1, CMD_ID_SET_ALARM}};
  for (const auto& s : steps) {
    T_BATTERY_vNewVolts(s.volts);
    const auto posted = alarms();
    ASSERT_EQ(posted.size(), static_cast<size_t>(s.posts)) << s.volts;
    if (s.posts == 1) {
      EXPECT_EQ(posted[0].cmd, s.cmd) << s.volts;
      EXPECT_EQ(posted[0].rank, VOLTAGE_HIGH_WARNING);
      if (s.cmd == CMD_ID_SET_ALARM) {
        EXPECT_STREQ(posted[0].text, "Input Voltage High");
      }
    }
  }
}

TEST_F(BatteryTask, ShownPercentageThroughTheTask) {
  start();
  // 11.95 V is 50 %, 11.97 V 52 %, 11.99 V 53 %, 11.9 V 44 % (single precision).
  const struct {
    float volts;
    U32 shown;
  } steps[] = {{11.95f, 50}, {11.97f, 50}, {11.99f, 53}, {11.97f, 52}, {11.9f, 44}};
  // The start leaves 100 % on show. 50 is a fall and shows at once, 52 is a rise of only 2 and
  // waits, 53 is 3 above the 50 still shown, and the falls to 52 and 44 show directly.
  for (const auto& s : steps) {
    T_BATTERY_vNewVolts(s.volts);
    EXPECT_EQ(unit_test::get("IBAT"), s.shown) << s.volts;
  }
}

TEST_F(BatteryTask, InvalidInputIsOnlyLogged) {
  start();
  const float before = get_float(FOURCC("IVLT"));
  auto* nd = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
  std::memset(static_cast<void*>(nd), 0, sizeof *nd);
  nd->Header.Cmd = CMD_ID_NEW_DATA;
  nd->FourCharId = FOURCC("AD05");
  // Taken as a reading, 0 would convert to 0.71 V, so using the invalid value would be visible in
  // IVLT.
  nd->dbValue = DB_U32(0);
  nd->bValid = FALSE;
  H_MEMORY_eSendMail(M_BATTERY, &nd->Header.msghdr, NORMAL_PRIORITY);
  T_BATTERY_vHandle();
  EXPECT_FLOAT_EQ(get_float(FOURCC("IVLT")), before);
  EXPECT_EQ(unit_test::take_all(M_KEYB).size(), 0u);
}

TEST_F(BatteryTask, RunRegistersTheSliderAndResetRestoresTheSetPoint) {
  start();
  sensor_test::set_float(FOURCC("SLBV"), 11.5f);
  T_BATTERY_vHandle();
  // The run command comes first and the reset second. The reset writes SLBV, and that change comes
  // back to the task as mail of its own.
  for (CMD_ID cmd : {CMD_ID_RUN_SYSTEM, CMD_ID_RESET_POS}) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(M_BATTERY, &msg->msghdr, NORMAL_PRIORITY);
  }
  T_BATTERY_vHandle();
  T_BATTERY_vHandle();  // the reset's own notice
  // start() has already discarded earlier menu lines, so this one comes from the run command.
  EXPECT_EQ(sensor_test::menu_lines(), std::vector<U32>{MENU_LOW_BATT_ALARM});
  EXPECT_FLOAT_EQ(get_float(FOURCC("SLBV")), 8.0f);
}

}  // namespace
