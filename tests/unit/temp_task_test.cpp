// The water-temperature task: the thermistor table through its given points,
// the conversion with the offset in either unit, plausibility, the first
// reading's menus and readout offer, the primary sensor, the alarm state
// machine and its set-point, the unit switch and the demonstration curve.
#include <gtest/gtest.h>

#include <cstring>

#include "runtime/h_database.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "ui/u_menu_priority.h"
#include "unit/t_temp.h"
#include "unit/u_info.h"
#include "sensor_env.h"

namespace {

using sensor_test::alarms;
using sensor_test::get_float;

// The table index is the raw count divided by 64, so 32768 / 64 = 512. Other inputs below are
// written as index * 64 for the same reason.
constexpr U32 kRaw25 = 32768;  // index 512: 24.95 C
constexpr U32 kRawHot = 0;     // index 0: 99.9 C, implausible

// The expected points are compared exactly, so an edit to the table must keep these entries to the
// last digit. More counts mean colder water.
TEST(WaterTempTable, PassesThroughTheGivenPointsAndFallsWithTheCounts) {
  const struct {
    U32 index;
    float celsius;
  } points[] = {{0, 99.9f},    {64, 99.9f}, {128, 76.66f},  {256, 52.3f},    {384, 37.14f}, {512, 24.95f},
                {640, 13.59f}, {768, 1.4f}, {896, -14.69f}, {1000, -44.19f}, {1023, -65.0f}};
  for (const auto& p : points) EXPECT_EQ(s_fWaterTempLookup[p.index], p.celsius) << p.index;
  // Indices 0 to 64 form a flat stretch at 99.9; from 65 on each entry must be strictly lower than
  // the one before, so two equal neighbours fail the test.
  for (U32 i = 1; i <= 64; ++i) EXPECT_EQ(s_fWaterTempLookup[i], 99.9f) << i;
  for (U32 i = 65; i < T_TEMP_TABLE_SIZE; ++i) EXPECT_LT(s_fWaterTempLookup[i], s_fWaterTempLookup[i - 1]) << i;
}

// Covers the index division and its limit: 32831 / 64 still gives 512, 65535 / 64 gives 1023, the
// last entry, and 65536 / 64 gives 1024, which is refused. Plausibility is not judged here, since
// -65 C converts with TRUE.
TEST(WaterTempConversion, RawValuesWithOffsets) {
  const struct {
    U32 raw;
    float offset;
    UNIT_TYPE units;
    BOOLEAN ok;
    float celsius;
  } cases[] = {
      {kRaw25, 0.0f, U_CELSIUS, TRUE, 24.95f},     {kRaw25, 1.8f, U_FAHRENHEIT, TRUE, 25.95f},    // 1.8 F is 1 C
      {kRaw25, 1.0f, U_CELSIUS, TRUE, 25.95f},     {kRaw25 + 63, 0.0f, U_CELSIUS, TRUE, 24.95f},  // the same index
      {65535, 0.0f, U_CELSIUS, TRUE, -65.0f},                                                     // the last index
      {65536, 0.0f, U_CELSIUS, FALSE, 0.0f},  // past the table: dropped
      {0xFFFFFFFFu, 0.0f, U_CELSIUS, FALSE, 0.0f},
  };
  for (const auto& c : cases) {
    float t = 0.0f;
    EXPECT_EQ(T_TEMP_bConvert(c.raw, c.offset, c.units, &t), c.ok) << c.raw;
    // On a refused value only the return code is checked; what is left in the output is not part
    // of the contract tested here.
    if (c.ok != FALSE) {
      EXPECT_NEAR(t, c.celsius, 1e-5f) << c.raw;
    }
  }
}

// The rows are one continuous run: each starts in the state the previous row left, so inserting or
// reordering rows changes what the later ones expect. The bounds differ by direction: 19.0 already
// leaves the band below while 21.0 does not yet leave it above, and after an alarm on the way down
// 21.0 does.
TEST(WaterTempAlarm, StateMachineAtItsBounds) {
  // Set-point 20 C, window and hysteresis 0.5: sounds at 19.5 coming up and
  // re-arms only after leaving 19.0..21.0.
  const struct {
    float t;
    bool sound;
    SPEED_STATE next;
  } steps[] = {
      {15.0f, false, WAITING_TO_EXCEED_SP},
      {19.49f, false, WAITING_TO_EXCEED_SP},
      {19.5f, true, WAITING_TO_EXCEED_SP_PLUS_HYST},
      {20.5f, false, WAITING_TO_EXCEED_SP_PLUS_HYST},
      {19.01f, false, WAITING_TO_EXCEED_SP_PLUS_HYST},
      {21.0f, false, WAITING_TO_EXCEED_SP_PLUS_HYST},
      {19.0f, false, WAITING_TO_EXCEED_SP},  // left the band below: armed again
      {19.5f, true, WAITING_TO_EXCEED_SP_PLUS_HYST},
      {21.01f, false, WAITING_TO_DROP_BELOW_SP},  // left the band above
      {20.5f, false, WAITING_TO_DROP_BELOW_SP},
      {20.49f, true, WAITING_TO_DROP_BELOW_SP_LESS_HYST},  // coming down
      {19.5f, false, WAITING_TO_DROP_BELOW_SP_LESS_HYST},
      {21.0f, false, WAITING_TO_DROP_BELOW_SP},  // left the band above again
      {18.99f, true, WAITING_TO_DROP_BELOW_SP_LESS_HYST},
      {18.99f, false, WAITING_TO_EXCEED_SP},  // below the band: armed for the way up
  };
  // From the initial state the first reading only picks a side and never sounds here: 15.0 leads
  // to waiting for the rise.
  SPEED_STATE s = INITIAL_STATE;
  for (const auto& st : steps) {
    EXPECT_EQ(T_TEMP_bAlarmStep(&s, st.t, 20.0f, 0.5f, 0.5f) != FALSE, st.sound) << st.t;
    EXPECT_EQ(s, st.next) << st.t;
  }
}

// The raw value falls from 41600 to 35200 in 240 steps and climbs back in the next 240. The
// division truncates: 239 * 6400 / 240 = 6373, giving 35227 at step 239 and 41573 at step 479. In
// table indices that is 650 to 550 and back.
TEST(WaterTempSimulation, CurveRepeatsEvery480Steps) {
  EXPECT_EQ(T_TEMP_u32SimRaw(0), 41600u);
  EXPECT_EQ(T_TEMP_u32SimRaw(239), 41600u - 239u * 6400u / 240u);
  EXPECT_EQ(T_TEMP_u32SimRaw(240), 35200u);
  EXPECT_EQ(T_TEMP_u32SimRaw(479), 35200u + 239u * 6400u / 240u);
  for (U32 p = 0; p < 480; ++p) EXPECT_EQ(T_TEMP_u32SimRaw(p + 480), T_TEMP_u32SimRaw(p)) << p;
}

class TempTask : public sensor_test::Sensors {
 protected:
  // The base fixture comes first because the entries written below need its set-up. The window ids
  // are then stored as 0 and never expire, so each test begins with no readout chosen.
  void SetUp() override {
    sensor_test::Sensors::SetUp();
    T_TEMP_vResetForTests();
    U_INFO_vResetForTests();
    for (FOURCHARID id : fcidWindow)
      H_DATABASE_bUpdateEverythingU32(id, 0, P_NORMAL, D_FCID, nullptr, DB_NEVER_EXPIRES);
  }
  // Undoes the set-up in reverse: task state first, then the messages still queued for the task,
  // which take_all hands back to message memory, and the base fixture last.
  void TearDown() override {
    T_TEMP_vResetForTests();
    U_INFO_vResetForTests();
    unit_test::take_all(M_WTEMP);
    sensor_test::Sensors::TearDown();
  }
  // Celsius (region 1) unless told; the inputs published before the start.
  void start(U32 transducer, U32 aux, bool celsius = true) {
    if (celsius) sensor_test::set_u32(FOURCC("SLNS"), 1);
    // Both inputs are stored before the task starts, so the first pass of the handler already has
    // a reading for each sensor.
    sensor_test::set_input(FOURCC("AD02"), transducer);
    sensor_test::set_input(FOURCC("AD00"), aux);
    T_TEMP_vStart();
    T_TEMP_vHandle();
  }
  // The array reference of five characters accepts only four-letter ids plus the terminator, so an
  // id of the wrong length does not compile.
  void input(const char (&id)[5], U32 raw) {
    sensor_test::set_input(FOURCC(id), raw);
    T_TEMP_vHandle();
  }
  void setting(const char (&id)[5], float v) {
    sensor_test::set_float(FOURCC(id), v);
    T_TEMP_vHandle();
  }
  // Once sent, the message belongs to the receiving side and must not be touched here again.
  void command(CMD_ID cmd) {
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(cmd);
    H_MEMORY_eSendMail(M_WTEMP, &msg->msghdr, NORMAL_PRIORITY);
    T_TEMP_vHandle();
  }
};

TEST_F(TempTask, FirstReadingPublishesAndOffersTheReadoutOnce) {
  start(kRaw25, kRaw25);
  EXPECT_EQ(unit_test::get("TTEM"), static_cast<U32>(M_WTEMP));
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMT")), 24.95f);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMS")), 24.95f);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMP")), 24.95f);
  // This entry holds an id, not a number. The readout is a chain: "SIS1" names "BTMP", "BTMP"
  // names "ITMP", and "ITMP" carries the 24.95.
  EXPECT_EQ(unit_test::get("BTMP"), FOURCC("ITMP"));
  EXPECT_EQ(unit_test::get("IFTS"), static_cast<U32>(TRUE));
  EXPECT_EQ(unit_test::get("IFTA"), static_cast<U32>(TRUE));
  EXPECT_EQ(unit_test::get("SIS1"), FOURCC("BTMP"));
  EXPECT_EQ(unit_test::get("SFTM"), static_cast<U32>(TRUE));
  EXPECT_EQ(U_INFO_u32Requests(), 1u);  // the menus and the offer come once for both sensors
  EXPECT_EQ(sensor_test::menu_lines(), (std::vector<U32>{MENU_TEMP_OFFSET, MENU_TEMPERATURE_ALARM, MENU_UNITS_TEMP}));
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetch(FOURCC("ITMP"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_TEMPERATURE);
  EXPECT_EQ(a.u32TimeOut, 8000u);
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(0));
  EXPECT_TRUE(T_TEMP_bIsSensorPresent(1));
}

TEST_F(TempTask, ImplausibleAndOutOfTableValuesAreDropped) {
  // Both sensors read 99.9 C, so neither counts as present and only the unit menu is registered,
  // without the offset and alarm lines.
  start(kRawHot, kRawHot);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ITMP")));
  EXPECT_FALSE(T_TEMP_bIsSensorPresent(0));
  EXPECT_TRUE(sensor_test::menu_lines() == std::vector<U32>{MENU_UNITS_TEMP});
  // Two different reasons to drop a value: 65536 falls on index 1024, past the table, while index
  // 1023 converts to -65 C and fails plausibility.
  input("AD02", 65536);
  input("AD02", 1023u * 64);  // -65 C
  EXPECT_FALSE(sensor_test::exists(FOURCC("ITMP")));
  input("AD02", kRaw25);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMP")), 24.95f);
  // 70000 / 64 = 1093 is out of the table; a dropped value must neither erase nor alter the last
  // good reading.
  input("AD02", 70000);  // the last value stays
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMT")), 24.95f);
}

TEST_F(TempTask, WithOnlyTheAuxiliarySensorTheTemperatureFollowsIt) {
  start(kRawHot, kRaw25);
  EXPECT_FALSE(sensor_test::exists(FOURCC("ITMT")));
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMP")), 24.95f);
  input("AD00", 640u * 64);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMP")), 13.59f);
  // Once the transducer's sensor is found it is the primary one.
  input("AD02", 384u * 64);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMP")), 37.14f);
  // The auxiliary value still arrives, but it must no longer move "ITMP" once sensor 0 is the
  // primary.
  input("AD00", kRaw25);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMP")), 37.14f);
}

TEST_F(TempTask, OffsetInFahrenheitIsHalfDegreesCelsius) {
  start(kRaw25, kRaw25, false);
  setting("SCAT", 1.8f);
  input("AD02", kRaw25);
  EXPECT_NEAR(get_float(FOURCC("ITMP")), 25.95f, 1e-5f);
}

TEST_F(TempTask, AlarmSoundsOnceAtTheSetPointBandAndRearmsOutsideIt) {
  // The auxiliary input is implausible, so all alarms counted here come from sensor 0.
  start(kRaw25, kRawHot);
  svc_clock::advance_ms(5000);  // the alarm waits 5 s after the start
  setting("SATM", 20.0f);
  // Temperatures by the offset on 24.95 C.
  const struct {
    float offset;
    int alarms;
  } steps[] = {{-9.95f, 0}, {-5.55f, 0}, {-5.35f, 1}, {-4.95f, 0}, {-5.75f, 0}, {-6.05f, 0}, {-5.35f, 1}};
  // The offsets give 15.0, 19.4, 19.6, 20.0, 19.2, 18.9 and 19.6 C. The first 19.6 sounds, 19.2 is
  // still inside the band and keeps the alarm quiet, 18.9 re-arms it and the second 19.6 sounds
  // again. Each row counts only its own alarms.
  for (const auto& s : steps) {
    setting("SCAT", s.offset);
    input("AD02", kRaw25);
    const auto posted = alarms();
    ASSERT_EQ(posted.size(), static_cast<size_t>(s.alarms)) << s.offset;
    if (s.alarms == 1) {
      EXPECT_EQ(posted[0].rank, WATER_TEMPERATURE_ALARM);
      EXPECT_STREQ(posted[0].text, "Temp. Alarm");
      EXPECT_EQ(posted[0].initial, TONE_GENERAL_ALERT);
    }
  }
}

TEST_F(TempTask, NoAlarmInTheFirstFiveSeconds) {
  start(kRaw25, kRawHot);
  setting("SATM", 20.0f);
  // One millisecond short of the wait, so the readings that follow must not reach the alarm state
  // machine.
  svc_clock::advance_ms(4999);
  setting("SCAT", -9.95f);
  input("AD02", kRaw25);
  input("AD02", kRaw25);  // 15 C: the state machine has not even started
  setting("SCAT", 0.0f);
  input("AD02", kRaw25);
  EXPECT_TRUE(alarms().empty());
  // Exactly 5000 ms now. 15 C arms the alarm and 24.95 - 5.0 = 19.95 C sounds it, which shows the
  // wait ends at this bound.
  svc_clock::advance_ms(1);
  setting("SCAT", -9.95f);
  input("AD02", kRaw25);
  setting("SCAT", -5.0f);
  input("AD02", kRaw25);
  EXPECT_EQ(alarms().size(), 1u);
}

TEST_F(TempTask, SetPointOffSendsTheClears) {
  start(kRaw25, kRaw25);
  setting("SATM", 20.0f);
  EXPECT_TRUE(alarms().empty());
  // A set-point of 0 means off. A clear goes out for each sensor, in sensor order, although no
  // alarm had sounded.
  setting("SATM", 0.0f);
  const auto posted = alarms();
  ASSERT_EQ(posted.size(), 2u);
  EXPECT_EQ(posted[0].cmd, static_cast<U32>(CMD_ID_CLEAR_ALARM));
  EXPECT_EQ(posted[0].rank, WATER_TEMPERATURE_ALARM);  // sensor 0, the primary
  EXPECT_EQ(posted[1].rank, AUX_WATER_TEMPERATURE_ALARM);
  EXPECT_FALSE(T_TEMP_sSensor(0).bAlarmEnabled);
}

TEST_F(TempTask, UnitSwitchConvertsTheOffsets) {
  start(kRaw25, kRaw25);
  EXPECT_EQ(T_TEMP_sSensor(0).eUnits, U_CELSIUS);
  setting("SCAT", 7.0f);
  setting("SCAX", 3.0f);
  // 7 * 1.8 = 12.6 is limited to 10, and 3 * 1.8 = 5.4 fits. The limit loses information, so
  // switching back gives 10 / 1.8 = 5.56 and not 7.
  sensor_test::set_u32(FOURCC("SUTE"), U_FAHRENHEIT);
  T_TEMP_vHandle();
  T_TEMP_vHandle();                                   // the offsets' own notices
  EXPECT_FLOAT_EQ(get_float(FOURCC("SCAT")), 10.0f);  // 12.6 clamped
  EXPECT_FLOAT_EQ(get_float(FOURCC("SCAX")), 5.4f);
  // The window is half a degree of the chosen unit, held in Celsius: 0.5 / 1.8 = 0.2777778.
  EXPECT_NEAR(T_TEMP_sSensor(0).fAlarmWindow, 0.2777778f, 1e-7f);
  sensor_test::set_u32(FOURCC("SUTE"), U_CELSIUS);
  T_TEMP_vHandle();
  T_TEMP_vHandle();
  EXPECT_NEAR(get_float(FOURCC("SCAT")), 5.555556f, 1e-5f);
  // The offset notice of "SCAT" set both sensors' offsets to 10 on the way.
  EXPECT_NEAR(get_float(FOURCC("SCAX")), 5.555556f, 1e-5f);
  EXPECT_FLOAT_EQ(T_TEMP_sSensor(1).fAlarmHysteresis, 0.5f);
}

TEST_F(TempTask, SimulatorFollowsTheCurveOneStepPerUpdate) {
  start(kRaw25, kRaw25);
  sensor_test::set_u32(FOURCC("CCST"), STATE_SIMULATION);
  command(CMD_ID_RUN_SYSTEM);
  T_TEMP_vHandle();
  // 960 updates are two full periods, so the position ends at 34 where it began. For k = 0 the raw
  // value is 41600 - 906 = 40694, which is index 635.
  for (U32 k = 0; k < 960; ++k) {
    input("AD02", kRaw25);  // the input's value is not read
    const U32 p = (34 + k) % 480;
    ASSERT_FLOAT_EQ(get_float(FOURCC("ITMT")), s_fWaterTempLookup[T_TEMP_u32SimRaw(p) / 64]) << k;
  }
  EXPECT_EQ(T_TEMP_sSensor(0).u16SimPosition, (34u + 960u) % 480u);
  // Back to a normal run: the inputs count again.
  sensor_test::set_u32(FOURCC("CCST"), STATE_NORMAL_RUN);
  // The state change is handled before the next input, so that input is already read as a real
  // one.
  T_TEMP_vHandle();
  input("AD02", 640u * 64);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMT")), 13.59f);
}

TEST_F(TempTask, AfterShutdownMessagesAreOnlyReleased) {
  start(kRaw25, kRaw25);
  command(CMD_ID_SHUTDOWN);
  // Index 640 would publish 13.59; the old 24.95 shows the message had no effect.
  input("AD02", 640u * 64);
  EXPECT_FLOAT_EQ(get_float(FOURCC("ITMT")), 24.95f);
}

}  // namespace
