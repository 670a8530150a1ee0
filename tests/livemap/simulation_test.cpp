// The built-in track and the simulated recording source that serves it.
#include <gtest/gtest.h>

#include "livemap/testdata.h"
#include "livemap_env.h"

namespace {

namespace fs = std::filesystem;

// One expected sample; index is its position in reading order and the subscript into the collected
// rows.
struct Row {
  int index;
  double lat, lon, depth;
};
// The rows the track must hold exactly.
const Row kGivenRows[] = {
    {0, 57.825268, 11.623562, 19.06},    {1, 57.825267, 11.623548, 19.09},    {2, 57.825265, 11.623531, 19.18},
    {366, 57.824382, 11.623515, 25.45},  {919, 57.825403, 11.624395, 7.69},   {1213, 57.825038, 11.623085, 20.37},
    {1214, 57.825023, 11.623093, 20.37}, {1215, 57.824998, 11.623105, 20.58},
};

TEST(SimTrack, GivenRowsAreReadInOrder) {
  vInitTestData();
  EXPECT_EQ(GetTestDataCount(), 1215);
  std::vector<std::array<double, 3>> rows;
  // The count is the index of the last row, so the inclusive bound reads 1216 rows, 0 to 1215.
  for (int i = 0; i <= GetTestDataCount(); ++i) {
    const double lat = GetLat();
    const double lon = GetLong();
    // GetDpt steps the cursor, so it has to come after the latitude and longitude of the same row.
    rows.push_back({lat, lon, GetDpt()});
  }
  ASSERT_EQ(rows.size(), 1216u);
  for (const Row& r : kGivenRows) {
    EXPECT_EQ(rows[static_cast<size_t>(r.index)][0], r.lat) << r.index;
    EXPECT_EQ(rows[static_cast<size_t>(r.index)][1], r.lon) << r.index;
    EXPECT_EQ(rows[static_cast<size_t>(r.index)][2], r.depth) << r.index;
  }
  for (size_t i = 0; i < rows.size(); ++i) {
    EXPECT_EQ(rows[i][0], kTestDataRows[i][0]);
    EXPECT_GT(rows[i][2], 0.0);
  }
  // The cursor is back on row 0.
  EXPECT_EQ(GetLat(), 57.825268);
}

TEST(SimTrack, OnlyTheDepthMovesTheCursor) {
  vInitTestData();
  // If either getter moved the cursor, the second pass at the latest would no longer see row 0.
  for (int i = 0; i < 3; ++i) {
    EXPECT_EQ(GetLat(), 57.825268);
    EXPECT_EQ(GetLong(), 11.623562);
  }
  EXPECT_EQ(GetDpt(), 19.06);
  EXPECT_EQ(GetLat(), 57.825267);
  // A second init mid-read starts again at row 0.
  for (int i = 0; i < 100; ++i) GetDpt();
  // The cursor stands on row 101 here: one depth read above and 100 in the loop.
  vInitTestData();
  EXPECT_EQ(GetLong(), 11.623562);
  EXPECT_EQ(GetTestDataCount(), 1215);
}

TEST(SimTrack, LastRowWrapsToTheFirst) {
  vInitTestData();
  // These reads use up rows 0 to 1213 and leave the cursor on row 1214.
  for (int i = 0; i < 1214; ++i) GetDpt();
  EXPECT_EQ(GetLat(), 57.825023);
  EXPECT_EQ(GetDpt(), 20.37);  // row 1214, the cursor to 1215
  EXPECT_EQ(GetLat(), 57.824998);
  EXPECT_EQ(GetDpt(), 20.58);  // row 1215, the cursor to 0
  EXPECT_EQ(GetLat(), 57.825268);
  EXPECT_EQ(GetDpt(), 19.06);
}

class SimSource : public livemap_test::StoreTest {
 protected:
  void TearDown() override {
    // Puts back the position that AtTheReferenceTheSamplesAreTheTrack expects to find before it
    // sets its own.
    U_DATAFILEMNG_vSetSimulationPosition(34.10404, -84.20632);
    StoreTest::TearDown();
  }
};

TEST_F(SimSource, AtTheReferenceTheSamplesAreTheTrack) {
  double lat = 0, lon = 0;
  U_DATAFILEMNG_vGetSimulationPosition(&lat, &lon);
  EXPECT_EQ(lat, 34.10404);
  EXPECT_EQ(lon, -84.20632);
  // At the reference the shift is zero, so the samples can be compared with the table exactly.
  U_DATAFILEMNG_vSetSimulationPosition(TESTDATA_REFERENCE_LAT, TESTDATA_REFERENCE_LONG);
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  EXPECT_EQ(DataFileMng.s32SimLogMax, 1215);
  // The index is -1 until the first read, which still serves row 0.
  EXPECT_EQ(DataFileMng.s32SimLogIndex, -1);
  float depth = 0;
  // Two reads past the end show the wrap: i = 1216 expects row 0 and i = 1217 row 1.
  for (int i = 0; i < 1216 + 2; ++i) {
    ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
    const int row = i % 1216;
    EXPECT_EQ(lat, kTestDataRows[row][0]) << i;
    EXPECT_EQ(lon, kTestDataRows[row][1]) << i;
    // The depth is served as a float, so the table's double is narrowed first; 19.06 and 19.06F
    // are not equal.
    EXPECT_EQ(depth, static_cast<float>(kTestDataRows[row][2])) << i;
  }
  // After a read the index names the row to be served next: the last one was row 1, so it is 2.
  EXPECT_EQ(DataFileMng.s32SimLogIndex, 2);
  EXPECT_TRUE(log_.contains("simulation mode ON"));
}

TEST_F(SimSource, PositionShiftsTheTrackInDegrees) {
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  U_DATAFILEMNG_vSetSimulationPosition(-33.5, 151.25);
  EXPECT_TRUE(log_.contains("sim lat -33.500000, sim long 151.250000"));
  double lat = 0, lon = 0;
  float depth = 0;
  for (const int row : {0, 1, 2}) {
    ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
    // EXPECT_EQ compares doubles exactly, so the terms stay in this order; another grouping could
    // round differently.
    EXPECT_EQ(lat, -33.5 - TESTDATA_REFERENCE_LAT + kTestDataRows[row][0]);
    EXPECT_EQ(lon, 151.25 - TESTDATA_REFERENCE_LONG + kTestDataRows[row][1]);
  }
  EXPECT_EQ(DataFileMng.dSimLogLat[366], -33.5 - TESTDATA_REFERENCE_LAT + 57.824382);
  EXPECT_EQ(DataFileMng.fSimLogDpt[919], 7.69F);
}

TEST_F(SimSource, PositionSetWhileOffEmptiesTheLogUntilTheModeIsOn) {
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  U_DATAFILEMNG_vSetSimulationMode(FALSE);
  EXPECT_TRUE(log_.contains("simulation mode OFF"));
  double lat = 0, lon = 0;
  float depth = 0;
  EXPECT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), FALSE);
  // A position set while the mode is off leaves no samples behind, so none for the old position
  // can be served.
  U_DATAFILEMNG_vSetSimulationPosition(50.0, 8.0);
  EXPECT_EQ(DataFileMng.s32SimLogMax, 0);
  EXPECT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), FALSE);
  U_DATAFILEMNG_vInitSimulation();  // off: nothing to fill
  EXPECT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), FALSE);
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  // Switching on has filled the log for the position set meanwhile, starting at row 0.
  ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
  EXPECT_EQ(lat, 50.0 - TESTDATA_REFERENCE_LAT + 57.825268);
  EXPECT_EQ(depth, 19.06F);
}

TEST_F(SimSource, SwitchingOnAgainRestartsFromTheFirstSample) {
  U_DATAFILEMNG_vSetSimulationPosition(TESTDATA_REFERENCE_LAT, TESTDATA_REFERENCE_LONG);
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  double lat = 0, lon = 0;
  float depth = 0;
  for (int i = 0; i < 10; ++i) U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth);
  // Switching on while already on rewinds too: ten rows have been served, yet the next sample is
  // row 0.
  U_DATAFILEMNG_vSetSimulationMode(TRUE);
  ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
  EXPECT_EQ(lat, 57.825268);
  // A served log is not refilled by the init.
  U_DATAFILEMNG_vInitSimulation();
  ASSERT_EQ(U_DATAFILEMNG_bGetNextSimulationData(&lat, &lon, &depth), TRUE);
  // This is row 1; a refill would have served 57.825268 of row 0 again.
  EXPECT_EQ(lat, 57.825267);
}

}  // namespace
