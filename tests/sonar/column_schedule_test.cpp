// Column scheduling: columns per ping from the chart speed, ice mode and
// playback speed, the counters' reset, and the columns a beam missing from
// one of two ping sequences receives.
#include <gtest/gtest.h>

#include <vector>

#include "runtime/h_memory.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_columns.h"
#include "fake_sonar_db.h"
#include "sonar_hook_double.h"
#include "support/svc_fixture.h"

namespace {

class ColumnSchedule : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    hooks.install();
    T_N_PROCESS_vResetForTests();
  }
  void TearDown() override {
    T_N_PROCESS_vResetForTests();
    hooks.uninstall();
    db.uninstall();
    test_support::end_virtual_clock();
  }
  void state(U32 s) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvMalloc(sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FOURCC("CCST");
    m->dbValue.u32Val = s;
    m->bValid = TRUE;
    db.set(FOURCC("CCST"), s);
    T_N_PROCESS_bHandleMessage(&m->Header.msghdr);
  }
  // Columns asked for by one ping of the beam (all beams, as asked).
  std::vector<SonarHookDouble::Columns> ping(BEAM beam) {
    const size_t before = hooks.columns_added().size();
    vAddNewColumns(beam, 7);
    const auto all = hooks.columns_added();
    return std::vector<SonarHookDouble::Columns>(all.begin() + static_cast<long>(before), all.end());
  }
  U32 columns_of(BEAM beam) {
    U32 n = 0;
    for (const auto& c : ping(beam)) n += c.beam == beam ? c.count : 0;
    return n;
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  SonarHookDouble& hooks = SonarHookDouble::instance();
};

TEST_F(ColumnSchedule, ChartSpeedSetsTheColumnsPerPing) {
  struct Case {
    U32 speed;
    std::vector<U32> columns;  // for pings 1, 2, ...
  };
  const Case cases[] = {
      {5, {1, 1, 1, 1, 1}},
      {10, {2, 2, 2}},
      {3, {0, 1, 0, 1, 1, 0, 1, 0, 1, 1}},  // 0.6 a ping
      {1, {0, 0, 0, 0, 1, 0, 0, 0, 0, 1}},  // one in five
      {7, {1, 1, 2, 1, 2}},                 // 1.4 a ping
  };
  for (const Case& c : cases) {
    vInitColumnScheduling();
    db.set(FOURCC("SSSP"), c.speed);
    for (size_t k = 0; k < c.columns.size(); ++k) {
      EXPECT_EQ(columns_of(BEAM_200KHZ), c.columns[k]) << "speed " << c.speed << " ping " << k + 1;
    }
    // Each case ends where the fraction is exhausted: both counters are back to 0.
    EXPECT_EQ(T_N_PROCESS_u32ScheduledPings(BEAM_200KHZ), 0u) << c.speed;
    EXPECT_EQ(T_N_PROCESS_u32ScheduledColumns(BEAM_200KHZ), 0u) << c.speed;
  }
}

TEST_F(ColumnSchedule, SpeedThreeCountsUpThenResetsOnTheFifthPing) {
  db.set(FOURCC("SSSP"), 3);
  const U32 pings[] = {1, 2, 3, 4, 0};
  const U32 columns[] = {0, 1, 1, 2, 0};
  for (U32 k = 0; k < 5; ++k) {
    columns_of(BEAM_LOW_FREQUENCY);
    EXPECT_EQ(T_N_PROCESS_u32ScheduledPings(BEAM_LOW_FREQUENCY), pings[k]) << k;
    EXPECT_EQ(T_N_PROCESS_u32ScheduledColumns(BEAM_LOW_FREQUENCY), columns[k]) << k;
  }
  // A change of speed resets every beam's counters.
  columns_of(BEAM_LOW_FREQUENCY);
  columns_of(BEAM_200KHZ);
  db.set(FOURCC("SSSP"), 4);
  columns_of(BEAM_200KHZ);
  EXPECT_EQ(T_N_PROCESS_u32ScheduledPings(BEAM_LOW_FREQUENCY), 0u);
  EXPECT_EQ(T_N_PROCESS_u32ScheduledPings(BEAM_200KHZ), 1u);
}

TEST_F(ColumnSchedule, SpeedOneInIceModeGivesOneColumnEveryTenthPing) {
  db.set(FOURCC("SICE"), TRUE);
  T_N_PROCESS_vRegisterDatabaseItems(FALSE);
  ASSERT_TRUE(T_N_PROCESS_bIceMode());
  db.set(FOURCC("SSSP"), 1);
  vInitColumnScheduling();
  for (U32 k = 1; k <= 30; ++k) EXPECT_EQ(columns_of(BEAM_200KHZ), k % 10 == 0 ? 1u : 0u) << k;
  // Other speeds are as in open water.
  db.set(FOURCC("SSSP"), 5);
  EXPECT_EQ(columns_of(BEAM_200KHZ), 1u);
}

TEST_F(ColumnSchedule, PlaybackSpeedsMultiplyTheChartSpeed) {
  db.set(FOURCC("SSSP"), 5);
  state(STATE_PLAYBACK);
  struct Case {
    U32 mode;
    U32 columns;
  };
  const Case cases[] = {{PLAYBACK_MODE_4XFORWARD, 4}, {PLAYBACK_MODE_4XREVERSE, 4}, {PLAYBACK_MODE_2XFORWARD, 2},
                        {PLAYBACK_MODE_2XREVERSE, 2}, {PLAYBACK_MODE_FORWARD, 1},   {8, 1}};
  for (const Case& c : cases) {
    T_N_PROCESS_vSetPlaybackMode(c.mode);
    EXPECT_EQ(columns_of(BEAM_200KHZ), c.columns) << c.mode;
    EXPECT_EQ(columns_of(BEAM_200KHZ), c.columns) << c.mode;
  }
  // Outside playback the mode does not count.
  T_N_PROCESS_vSetPlaybackMode(PLAYBACK_MODE_4XFORWARD);
  state(STATE_NORMAL_RUN);
  EXPECT_EQ(columns_of(BEAM_200KHZ), 1u);
}

TEST_F(ColumnSchedule, ABeamMissingFromOneOfTwoSequencesGetsTheCurrentPingsColumns) {
  db.set(FOURCC("SSSP"), 5);
  // Sequences 1 0 3 | 1 0 | 1 ...: beam 3 is missing from the second.
  for (BEAM b : {BEAM(1), BEAM(0), BEAM(3), BEAM(1), BEAM(0)}) {
    const auto got = ping(b);
    ASSERT_EQ(got.size(), 1u) << int(b);
    EXPECT_EQ(got[0].beam, b);
  }
  const auto closing = ping(BEAM_200KHZ);
  ASSERT_EQ(closing.size(), 2u);
  EXPECT_EQ(closing[0].beam, BEAM_200KHZ);
  EXPECT_EQ(closing[1].beam, BEAM_SIDE_RIGHT);
  EXPECT_EQ(closing[1].count, 1u);
  EXPECT_EQ(closing[1].transducer, 7u);
  // Steady sequences 1 0 3 | 1 0 3 | 1: nobody is missing.
  for (BEAM b : {BEAM(0), BEAM(3), BEAM(1), BEAM(0), BEAM(3)}) ping(b);
  EXPECT_EQ(ping(BEAM_200KHZ).size(), 1u);
  // Beams past 4 are not scheduled.
  EXPECT_TRUE(ping(5).empty());
}

TEST_F(ColumnSchedule, ColumnsAreDueForBeamsZeroToFourThatTransmitted) {
  struct Case {
    BEAM beam;
    U8 cycles;
    BOOLEAN due;
  };
  const Case cases[] = {{0, 1, TRUE}, {4, 30, TRUE}, {5, 30, FALSE}, {255, 1, FALSE}, {1, 0, FALSE}};
  for (const Case& c : cases) EXPECT_EQ(bCheckAddColumns(c.beam, c.cycles, 1), c.due) << int(c.beam);
}

}  // namespace
