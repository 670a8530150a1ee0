// The fishing-spot searches: the species and advanced searches against a
// brute-force search in python (tools/fishspot/search_oracle.py) on the
// generator's lakes, the class tables and single tests as tables of cases,
// the result bitmap and its sequence numbers, boxes, and a thread polling
// the status while a search runs.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstdio>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fishspot/cfs_utm.h"
#include "fishspot_env.h"
#include "search_oracle_env.h"
#include "support/fishspot_lake.h"
#include "support/log_capture.h"
#include "support/temp_root.h"

namespace {

using fishspot_test::EngineLake;
using fishspot_test::marked;
using fishspot_test::advanced;
using fishspot_test::advanced_query;
using fishspot_test::Cell;
using fishspot_test::kNibbleNames;
using fishspot_test::kSunNames;
using fishspot_test::lake_json;
using fishspot_test::Marks;
using fishspot_test::SearchLake;
using fishspot_test::species_info;
using fishspot_test::species_query;
using fishspot_test::varied_cells;

// Protected inheritance lets the tests call install, oracle and engineMarks and reach lake_
// directly. The suites further down that use plain TEST work on the engine's tables or marks
// without installing a lake.
class CfsSearch : public ::testing::Test, protected SearchLake {};

// ---- Against the oracle ----

TEST_F(CfsSearch, SpeciesListsMarkWhatTheOracleMarks) {
  install("Varied", 48, 64, varied_cells(48 * 64, 7));
  // Each condition is twelve numbers. The first pair bounds the depth, both ends included; a pair
  // of 0 to 15 excludes no four-bit value. The ninth number is the distance type and the tenth the
  // value it is tested with; types -1, 13 and 99 switch the distance test off. A cell is marked if
  // at least one condition of the list holds in full.
  const struct {
    const char* what;
    std::vector<std::vector<int>> conditions;
  } cases[] = {
      {"one condition, drop-off distance", {{5, 20, 0, 15, 0, 15, 0, 5, 12, 3, 0, 4}}},
      {"type 13: no distance test", {{5, 20, 0, 15, 0, 15, 0, 5, 13, 0, 0, 4}}},
      {"type -1: no distance test", {{0, 44, 2, 9, 1, 12, 1, 4, -1, -1, 1, 3}}},
      {"bounds met exactly", {{10, 10, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}, {0, 44, 15, 15, 0, 0, 0, 15, 5, 15, 0, 15}}},
      {"only the second condition holds", {{100, 200, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}, {0, 12, 0, 7, 0, 7, 0, 7, 4, 6, 0, 7}}},
      {"eight conditions",
       {{0, 3, 0, 15, 0, 15, 0, 15, 0, 2, 0, 15}, {4, 6, 0, 15, 0, 15, 0, 15, 1, 2, 0, 15},
        {7, 9, 0, 15, 0, 15, 0, 15, 2, 2, 0, 15}, {10, 12, 0, 15, 0, 15, 0, 15, 3, 2, 0, 15},
        {13, 15, 0, 15, 0, 15, 0, 15, 5, 2, 0, 15}, {16, 18, 0, 15, 0, 15, 0, 15, 7, 2, 0, 15},
        {19, 21, 0, 15, 0, 15, 0, 15, 9, 2, 0, 15}, {22, 44, 0, 15, 0, 15, 0, 15, 11, 2, 0, 15}}},
      {"the other distance types",
       {{0, 44, 0, 15, 0, 15, 0, 15, 6, 1, 0, 15}, {0, 44, 0, 15, 0, 15, 0, 15, 8, 1, 0, 15},
        {0, 44, 0, 15, 0, 15, 0, 15, 10, 1, 0, 15}, {0, 44, 0, 15, 0, 15, 0, 15, 4, 0, 0, 15}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFishSearch& e = lake_.engine();
    // Marks add up over searches, so without clearing, a case would be compared with the union of
    // itself and the cases before it.
    e.vClearSearchResult();
    FISH_INFO_SPECIES_SEARCH_INFO info = species_info(c.conditions);
    ASSERT_TRUE(e.bSearchSpieces(&info));
    const Marks want = oracle(species_query(c.conditions));
    EXPECT_EQ(engineMarks(), want);
    // The engine keeps its own counter beside the bitmap, so the two can disagree and both are
    // checked.
    EXPECT_EQ(e.s32GetMatchingCount(), static_cast<S32>(want.size()));
    EXPECT_FALSE(want.empty()) << "a case that marks nothing proves little";
  }
}

TEST_F(CfsSearch, TheTestSearchUsesItsSevenRows) {
  // The engine's table written out a second time, so that a changed value in possibleValuesXML
  // fails here instead of changing both sides of the comparison.
  const int rows[CFS_TEST_CONDITIONS][CFS_CONDITION_FIELDS] = {
      {4, 12, 1, 5, 1, 5, 1, 5, 6, 1, 3, 4},  {4, 12, 1, 5, 4, 5, 1, 5, -1, -1, 3, 4},
      {4, 12, 2, 3, 1, 5, 1, 5, 10, 5, 1, 1}, {4, 12, 1, 5, 4, 5, 1, 5, 10, 5, 1, 1},
      {4, 12, 2, 3, 1, 5, 1, 5, 9, 5, 1, 1},  {4, 12, 1, 5, 4, 5, 1, 5, 9, 5, 1, 1},
      {3, 8, 1, 5, 1, 5, 1, 2, 12, 2, 3, 4},
  };
  std::vector<std::vector<int>> conditions;
  for (const auto& r : rows) {
    conditions.emplace_back(std::begin(r), std::end(r));
    // The row was appended just before, so size() - 1 is its index in the engine's table.
    EXPECT_TRUE(std::equal(std::begin(r), std::end(r), possibleValuesXML[conditions.size() - 1]));
  }
  // Cells in the test rows' ranges, so that each row can hold.
  std::vector<Cell> cells;
  std::mt19937 rng(3);
  // Steps of 1 or 2 leave gaps, so the cell file has deltas of both sizes. The seed is fixed and
  // mt19937 gives the same sequence everywhere, so a failure can be repeated.
  for (int p = 0; p < 40 * 40; p += 1 + static_cast<int>(rng() % 2)) {
    // Depths run from 3 to 13, where the rows accept 3 to 12, and the four-bit fields below run
    // from 0 to 6, so there are values inside and outside the bounds.
    Cell c{p, {{"depth", 3 + static_cast<int>(rng() % 11)}}};
    for (const char* n : kNibbleNames) c.fields.emplace_back(n, static_cast<int>(rng() % 7));
    cells.push_back(c);
  }
  install("Trial", 40, 40, cells);
  CFishSearch& e = lake_.engine();
  // The overload without an argument takes its conditions from the engine's table; the oracle gets
  // the copy above.
  ASSERT_TRUE(e.bSearchSpieces());
  const Marks want = oracle(species_query(conditions));
  EXPECT_FALSE(want.empty());
  EXPECT_EQ(engineMarks(), want);
  EXPECT_EQ(e.s32GetMatchingCount(), static_cast<S32>(want.size()));
}

TEST_F(CfsSearch, AdvancedCriteriaMarkWhatTheOracleMarks) {
  install("Varied", 48, 64, varied_cells(48 * 64, 11));
  using F = std::vector<std::pair<std::string, int>>;
  // The same field list builds the engine's record and the oracle's query, so both get the same
  // criteria. Where no distance is to be tested the type is set to 99: a type left at 0 would read
  // the shoreline distance.
  const struct {
    const char* what;
    F fields;
  } cases[] = {
      {"entire lake, nothing else", {{"bEntireLake", 1}, {"s32ProximitySearchType", 99}}},
      {"regions, depth between", {{"bInlets", 1}, {"bCovesBaysSideChannel", 1}, {"s32DepthEnum", 3}, {"s32DepthLower", 8}, {"s32DepthHigher", 30}, {"s32ProximitySearchType", 99}}},
      {"depth less, slopes, aspects", {{"bEntireLake", 1}, {"s32DepthEnum", 1}, {"s32DepthLower", 25}, {"bGradual", 1}, {"bSharp", 1}, {"bNorth", 1}, {"bSouthwest", 1}, {"bWest", 1}, {"s32ProximitySearchType", 99}}},
      {"depth greater, within 100 of the shore", {{"bEntireLake", 1}, {"s32DepthEnum", 2}, {"s32DepthLower", 12}, {"s32ProximityEnum", 1}, {"s32ProximityDistance", 100}, {"s32ProximitySearchType", 0}}},
      {"beyond 50 of deep water", {{"bMainLakeChannel", 1}, {"bCovesBaysWithInlets", 1}, {"s32ProximityEnum", 2}, {"s32ProximityDistance", 50}, {"s32ProximitySearchType", 4}}},
      {"any distance of drop-offs", {{"bEntireLake", 1}, {"s32ProximityEnum", 0}, {"s32ProximitySearchType", 12}}},
      {"summer midday exposure 2", {{"bEntireLake", 1}, {"s32Season", 2}, {"s32TimeOfDay", 2}, {"s32SunExposure", 2}, {"s32ProximitySearchType", 99}}},
      {"spring morning exposure 1", {{"bEntireLake", 1}, {"s32Season", 1}, {"s32TimeOfDay", 1}, {"s32SunExposure", 1}, {"s32ProximitySearchType", 99}}},
      {"autumn afternoon exposure 0", {{"bEntireLake", 1}, {"s32Season", 3}, {"s32TimeOfDay", 3}, {"s32SunExposure", 0}, {"s32ProximitySearchType", 99}}},
      {"structures without spots on spots", {{"bEntireLake", 1}, {"bPointsHumps", 1}, {"bLedgesLips", 1}, {"s32ProximitySearchType", 99}}},
      {"spots on spots, plan side", {{"bEntireLake", 1}, {"bInsideBends", 1}, {"bSpotsOnSpots", 1}, {"s32ProximitySearchType", 99}}},
      {"spots on spots, profile side", {{"bEntireLake", 1}, {"bBasesOfDropoffs", 1}, {"bSpotsOnSpots", 1}, {"s32ProximitySearchType", 99}}},
      {"spots on spots, both sides", {{"bEntireLake", 1}, {"bPointsHumps", 1}, {"bLedgesLips", 1}, {"bSpotsOnSpots", 1}, {"s32ProximitySearchType", 7}, {"s32ProximityEnum", 2}, {"s32ProximityDistance", 250}}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CFishSearch& e = lake_.engine();
    e.vClearSearchResult();
    CAdvancedSearchData a = advanced(c.fields);
    // The return value is the number of marked cells, which equals this search's own finds because
    // the result was cleared just before.
    const int count = e.s32AdvancedSearch(&a);
    const Marks want = oracle(advanced_query(c.fields));
    EXPECT_EQ(engineMarks(), want);
    EXPECT_EQ(count, static_cast<int>(want.size()));
    EXPECT_FALSE(want.empty()) << "a case that marks nothing proves little";
  }
}

// Cell files of every odd shape, against the oracle with a condition every
// cell meets.
TEST_F(CfsSearch, OddCellFilesPlaceCellsAsTheOracleDoes) {
  const std::vector<std::vector<int>> all = {{0, 100, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}};
  const struct {
    const char* what;
    int rows, cols;
    // A cell gives its index in the grid, then its fields. A true third member puts a skip record
    // in front of it, and the fourth is then the delta stored in the cell's own record, which the
    // engine has to ignore.
    std::vector<Cell> cells;
    std::vector<unsigned char> tail;  // appended to the cell file
    // False for the two cases in which a cell lies past the grid, since the walk then stops for
    // that reason. In "first delta 0" the cells get places 0, 1, 2, 3, 4 and then 42, past the 42
    // cells of the grid: six records are read and the seventh is not.
    bool quits;                       // the file ends before the last row
    // Records read, skip records too; -1: every whole record of the file. A
    // walk that leaves the grid has read the record that lies past it and no
    // more.
    int records;
  } cases[] = {
      {"gaps of 0xFFFE and 0xFFFF and more", 500, 500, {{0, {}}, {0xFFFE, {}}, {0xFFFE + 0xFFFF, {}}, {0xFFFE + 0xFFFF + 70000, {}}, {249999, {}}}, {}, true, -1},
      {"first delta 0, later deltas 0 and 1", 6, 7, {{0, {}}, {0, {}}, {1, {}}, {2, {}}, {2, {}}, {40, {}}, {41, {}}}, {}, false, 6},
      {"first cell further on, later at the last position", 6, 7, {{5, {}}, {41, {}}}, {}, true, -1},
      {"the record after a skip record", 6, 7, {{3, {}}, {9, {}, true, 500}, {12, {}, true, 1}, {30, {}}}, {}, true, 6},
      {"16n + 7 bytes", 6, 7, {{1, {}}, {8, {}}, {20, {}}}, std::vector<unsigned char>(7, 0x01), true, 3},
      {"a trailing skip record", 6, 7, {{1, {}}, {8, {}}, {20, {}}}, {0xFF, 0xFF, 3, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0}, true, 4},
      {"a file ending before the last row", 6, 7, {{1, {}}, {8, {}}, {20, {}}}, {}, true, 3},
      {"cells past the end of the grid", 3, 4, {{2, {}}, {11, {}}, {12, {}}, {30, {}}}, {}, false, 3},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    // Made anew for each case, so a line logged by an earlier case cannot satisfy the checks
    // below.
    test_support::LogCapture log;
    install("Odd", c.rows, c.cols, c.cells);
    // Has to come after install, which writes the cell file the tail is added to.
    if (!c.tail.empty()) appendToCellFile(c.tail);
    CFishSearch& e = lake_.engine();
    FISH_INFO_SPECIES_SEARCH_INFO info = species_info(all);
    ASSERT_TRUE(e.bSearchSpieces(&info));
    const Marks want = oracle(species_query(all));
    EXPECT_EQ(engineMarks(), want);
    EXPECT_EQ(e.s32GetMatchingCount(), static_cast<S32>(want.size()));
    EXPECT_EQ(log.contains("quit all for loop"), c.quits);
    EXPECT_TRUE(log.contains("search finished, used time"));
    // The count of the log line is of records read, skip records too.
    const long long records =
        c.records >= 0 ? c.records : static_cast<long long>(std::filesystem::file_size(cellFile()) / 16);
    EXPECT_TRUE(log.contains("png count: " + std::to_string(records) + ", match count " + std::to_string(want.size())))
        << "records " << records;
    // Holds for files that end early too: running out of records is a normal end of the search,
    // not a failure.
    EXPECT_EQ(e.m_SearchPercentage.load(), 100);
    EXPECT_TRUE(e.m_bLakeSearchFinished.load());
  }
}

// After the first record a delta of 0 still moves on by one place. The second cell 0 therefore
// lands on 1 and pushes what follows along: cell 9 is marked at 10, and cell 41 falls off the
// grid, so four of the five cells are counted.
TEST_F(CfsSearch, FirstAndLaterRecordsLieWhereTheirDistancesPutThem) {
  // Exact places, beside the oracle: 7 columns, 6 rows.
  install("Places", 6, 7, {{0, {}}, {0, {}}, {1, {}}, {9, {}, true, 4}, {41, {}}});
  CFishSearch& e = lake_.engine();
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}});
  EXPECT_EQ(e.s32AdvancedSearch(&a), 4);
  // Positions 0, 1 (delta 0), 2 (delta 1), 10 (skip of 8: the record's own
  // delta 4 ignored); the last record's delta 32 puts it at 42, past the grid.
  const Marks want = {{0, 5}, {1, 5}, {2, 5}, {3, 4}};
  // Marks are column and height. Position 10 is file row 1, column 3, and its height is 6 - 1 - 1
  // = 4.
  EXPECT_EQ(engineMarks(), want);
}

TEST_F(CfsSearch, RowZeroOfATallLakeIsTheTopPosition) {
  // File row r lies at height position height - 1 - r: row 0 of a lake of
  // 10240 rows is position 10239, the last the bitmap holds.
  install("Tall", CFS_RESULT_POSITIONS, 1, {{0, {}}, {CFS_RESULT_POSITIONS - 1, {}}});
  CFishSearch& e = lake_.engine();
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}});
  EXPECT_EQ(e.s32AdvancedSearch(&a), 2);
  // With one column the cell index is the file row, so cell 0 goes to height 10239 and cell 10239
  // to height 0. Both ends of the bitmap's height are used.
  EXPECT_TRUE(marked(0, CFS_RESULT_POSITIONS - 1));
  EXPECT_TRUE(marked(0, 0));
}

TEST_F(CfsSearch, EmptyListsAndClearedCriteriaMarkNothing) {
  install("Varied", 20, 20, varied_cells(400, 5));
  CFishSearch& e = lake_.engine();
  FISH_INFO_SPECIES_SEARCH_INFO none{};
  const int before = e.s32GetSequenceNo();
  // A list without conditions is still a search: it succeeds, sets the finished flag and takes a
  // sequence number, though it marks nothing.
  EXPECT_TRUE(e.bSearchSpieces(&none));
  EXPECT_EQ(e.s32GetMatchingCount(), 0);
  EXPECT_TRUE(e.m_bLakeSearchFinished.load());
  EXPECT_EQ(e.s32GetSequenceNo(), before + 1);
  EXPECT_TRUE(engineMarks().empty());
  // A cleared record with no distance test: no region is selected.
  CAdvancedSearchData zero = advanced({{"s32ProximitySearchType", 99}});
  // The region table is empty unless a region or the entire lake is chosen, so no cell can pass
  // whatever its other fields hold.
  EXPECT_EQ(e.s32AdvancedSearch(&zero), 0);
  EXPECT_TRUE(engineMarks().empty());
}

TEST_F(CfsSearch, NoLakeOrNoCellFileGivesNothingAndNoLakeChangesNothing) {
  install("Gone", 4, 4, {{0, {}}});
  CFishSearch& e = lake_.engine();
  FISH_INFO_SPECIES_SEARCH_INFO info = species_info({{0, 100, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}});
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}});

  e.m_bLakeLoaded.store(false);
  // Without a lake both searches return before they take a number, so a caller watching the
  // sequence sees no new search.
  const int seq = e.s32GetSequenceNo();
  // Class 12 serves as a marker. Setting up a search accepts classes up to 9 at most, so a rebuilt
  // table would have lost it.
  e.m_bAspect[12] = true;  // the tables are not rebuilt without a lake
  EXPECT_FALSE(e.bSearchSpieces(&info));
  EXPECT_EQ(e.s32AdvancedSearch(&a), 0);
  EXPECT_EQ(e.s32GetSequenceNo(), seq);
  EXPECT_TRUE(e.m_bAspect[12]);

  e.m_bLakeLoaded.store(true);
  std::remove(cellFile().c_str());
  EXPECT_FALSE(e.bSearchSpieces(&info));
  EXPECT_EQ(e.s32AdvancedSearch(&a), 0);
  EXPECT_FALSE(e.m_bLakeSearchFinished.load());
  // With a lake but no cell file each of the two searches has taken a number before failing. The
  // finished flag stays down, so bCheckSequenceNo does not report them as results.
  EXPECT_EQ(e.s32GetSequenceNo(), seq + 2);

  // An empty cell file: nothing to scan.
  fishspot_test::write_text(cellFile(), "");
  EXPECT_FALSE(e.bSearchSpieces(&info));
  EXPECT_FALSE(e.m_bLakeSearchFinished.load());
}

// ---- The class tables and single tests ----

std::set<int> accepted(const bool (&table)[16]) {
  // A set prints as class numbers when a comparison fails. All sixteen entries are looked at, so a
  // stray true in 10 to 15 shows as well.
  std::set<int> out;
  for (int i = 0; i < 16; ++i)
    if (table[i]) out.insert(i);
  return out;
}

std::set<int> range(int from, int to) {
  // Both ends are included: range(0, 9) has ten classes.
  std::set<int> out;
  for (int i = from; i <= to; ++i) out.insert(i);
  return out;
}

TEST(CfsSearchTables, AspectSlopeRegionAndStructureTables) {
  CFishSearch& e = *CFishSearch::instance();
  using F = std::vector<std::pair<std::string, int>>;
  struct Case {
    const char* what;
    F fields;
    std::set<int> aspect, slope, region, plan, prof;
  };
  // With nothing chosen, aspect, slope, plan and profile accept 0 to 9 but region accepts nothing.
  // Choosing a direction keeps aspect 0 beside it, as in {0, 3} for east, while choosing a slope
  // does not keep slope 0. Choosing a structure on the plan side alone empties the profile table,
  // and the other way round.
  const Case cases[] = {
      {"nothing set", {}, range(0, 9), range(0, 9), {}, range(0, 9), range(0, 9)},
      {"north and northwest, flat, very sharp", {{"bNorth", 1}, {"bNorthwest", 1}, {"bFlat", 1}, {"bVerySharp", 1}}, {0, 1, 8}, {1, 5}, {}, range(0, 9), range(0, 9)},
      {"every direction", {{"bNorth", 1}, {"bNortheast", 1}, {"bEast", 1}, {"bSoutheast", 1}, {"bSouth", 1}, {"bSouthwest", 1}, {"bWest", 1}, {"bNorthwest", 1}}, range(0, 8), range(0, 9), {}, range(0, 9), range(0, 9)},
      {"east, gradual moderate sharp", {{"bEast", 1}, {"bGradual", 1}, {"bModerate", 1}, {"bSharp", 1}}, {0, 3}, {2, 3, 4}, {}, range(0, 9), range(0, 9)},
      {"entire lake beats the regions", {{"bEntireLake", 1}, {"bInlets", 1}}, range(0, 9), range(0, 9), range(0, 9), range(0, 9), range(0, 9)},
      {"each region", {{"bMainLakeChannel", 1}, {"bInlets", 1}, {"bCovesBaysWithInlets", 1}, {"bCovesBaysSideChannel", 1}}, range(0, 9), range(0, 9), {1, 2, 3, 4}, range(0, 9), range(0, 9)},
      {"inlets alone", {{"bInlets", 1}}, range(0, 9), range(0, 9), {2}, range(0, 9), range(0, 9)},
      {"points/humps", {{"bPointsHumps", 1}}, range(0, 9), range(0, 9), {}, {2, 3}, {}},
      {"inside bends", {{"bInsideBends", 1}}, range(0, 9), range(0, 9), {}, {4, 5}, {}},
      {"bases of drop-offs", {{"bBasesOfDropoffs", 1}}, range(0, 9), range(0, 9), {}, {}, {2, 3}},
      {"ledges/lips", {{"bLedgesLips", 1}}, range(0, 9), range(0, 9), {}, {}, {4, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    CAdvancedSearchData a = advanced(c.fields);
    // The cases run on one engine without a reset between them, so an entry left over from the
    // case before fails here: "each region" follows the entire lake's 0 to 9 and must come down to
    // 1 to 4.
    e.vSetupAdvancedSearch(&a);
    EXPECT_EQ(accepted(e.m_bAspect), c.aspect);
    EXPECT_EQ(accepted(e.m_bSlope), c.slope);
    EXPECT_EQ(accepted(e.m_bRegion), c.region);
    EXPECT_EQ(accepted(e.m_bPlan), c.plan);
    EXPECT_EQ(accepted(e.m_bProof), c.prof);
  }
}

TEST(CfsSearchTables, DistanceClassesAtEachBound) {
  CFishSearch& e = *CFishSearch::instance();
  // Kind 1 is within, kind 2 beyond, and 0 and 3 ignore the distance. Within accepts a class once
  // the distance reaches its far bound: 49 gives class 1, 50 adds class 2. Beyond drops a class
  // once the distance is past its near bound: 25 keeps class 2, 26 does not. The steps are at 25,
  // 50, 100, 250 and 500.
  const struct {
    int kind, distance;
    std::set<int> classes;
  } cases[] = {
      {1, 24, {}},          {1, 25, {1}},          {1, 49, {1}},          {1, 50, {1, 2}},
      {1, 99, {1, 2}},      {1, 100, {1, 2, 3}},   {1, 249, {1, 2, 3}},   {1, 250, {1, 2, 3, 4}},
      {1, 499, {1, 2, 3, 4}}, {1, 500, range(1, 5)}, {1, 5000, range(1, 5)},
      {2, 25, {2, 3, 4, 5, 6, 9}}, {2, 26, {3, 4, 5, 6, 9}}, {2, 50, {3, 4, 5, 6, 9}}, {2, 51, {4, 5, 6, 9}},
      {2, 100, {4, 5, 6, 9}}, {2, 101, {5, 6, 9}}, {2, 250, {5, 6, 9}}, {2, 251, {6, 9}},
      {2, 500, {6, 9}},     {2, 501, {9}},
      {0, 100, {1, 2, 3, 4, 5, 6, 9}}, {3, 100, {1, 2, 3, 4, 5, 6, 9}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << "kind " << c.kind << " distance " << c.distance);
    CAdvancedSearchData a{};
    a.s32ProximityEnum = c.kind;
    a.s32ProximityDistance = c.distance;
    e.vSetupAdvancedSearch(&a);
    EXPECT_EQ(accepted(e.m_bProximity), c.classes);
  }
}

CFishSearch::CCfsData cell_of(int depth, int plan = 0, int prof = 0) {
  // Fields not given are zero, so a test sees just the depth, plan and profile it sets.
  CFishSearch::CCfsData c{};
  c.depth = static_cast<U16>(depth);
  c.plan = static_cast<U8>(plan);
  c.prof = static_cast<U8>(prof);
  return c;
}

TEST(CfsSearchTables, DepthTest) {
  CFishSearch& e = *CFishSearch::instance();
  // Kind 1 is strictly less and kind 2 strictly greater than the lower value, so a depth of 10
  // fails both at 10. Kind 3 includes both bounds. Kinds 0 and 4 pass whatever the depth.
  const struct {
    int kind, lower, higher, depth;
    bool passes;
  } cases[] = {
      {1, 10, 0, 9, true},   {1, 10, 0, 10, false}, {2, 10, 0, 10, false}, {2, 10, 0, 11, true},
      {3, 10, 20, 9, false}, {3, 10, 20, 10, true}, {3, 10, 20, 20, true}, {3, 10, 20, 21, false},
      {0, 10, 20, 500, true}, {4, 10, 20, 0, true},
  };
  for (const auto& c : cases) {
    CAdvancedSearchData a{};
    a.s32DepthEnum = c.kind;
    a.s32DepthLower = c.lower;
    a.s32DepthHigher = c.higher;
    CFishSearch::CCfsData cell = cell_of(c.depth);
    EXPECT_EQ(e.bCheckDepth(&a, &cell), c.passes) << c.kind << " " << c.lower << " " << c.higher << " " << c.depth;
  }
}

TEST(CfsSearchTables, SunExposureTest) {
  CFishSearch& e = *CFishSearch::instance();
  CFishSearch::CCfsData cell = cell_of(10);
  // The three values differ within each season and within each time of day, so reading the right
  // season at the wrong time, or the reverse, gives a different number.
  cell.springMorning = 1;
  cell.springMidday = 2;
  cell.springAfternoon = 3;
  cell.summerMorning = 3;
  cell.summerMidday = 0;
  cell.summerAfternoon = 1;
  cell.autumnMorning = 2;
  cell.autumnMidday = 3;
  cell.autumnAfternoon = 0;
  // Past 20 feet the cell's value is not used: exposure 1 passes and the others tried fail, even
  // for a season of 9. At exactly 20 the cell's value still counts. A morning below 2 feet fails
  // although the value matches, while midday at the same depth is not affected. An unknown time of
  // day fails, but an unknown season passes.
  const struct {
    const char* what;
    int depth, season, time, exposure;
    bool passes;
  } cases[] = {
      {"spring morning", 10, 1, 1, 1, true},     {"spring morning, other", 10, 1, 1, 2, false},
      {"spring midday", 10, 1, 2, 2, true},      {"spring afternoon", 10, 1, 3, 3, true},
      {"summer morning", 10, 2, 1, 3, true},     {"summer midday", 10, 2, 2, 0, true},
      {"summer afternoon", 10, 2, 3, 1, true},   {"summer afternoon, other", 10, 2, 3, 0, false},
      {"autumn morning", 10, 3, 1, 2, true},     {"autumn midday", 10, 3, 2, 3, true},
      {"autumn afternoon", 10, 3, 3, 0, true},   {"deeper than 20, exposure 1", 21, 1, 2, 1, true},
      {"deeper than 20, exposure 2", 21, 1, 2, 2, false}, {"deeper than 20, season 9", 21, 9, 2, 0, false},
      {"20 feet: the cell's value", 20, 1, 2, 2, true},   {"20 feet, exposure 1", 20, 1, 2, 1, false},
      {"morning below 2 feet", 1, 1, 1, 1, false},       {"morning at 2 feet", 2, 1, 1, 1, true},
      {"midday below 2 feet", 1, 1, 2, 2, true},         {"time 0", 10, 1, 0, 1, false},
      {"time 4", 10, 2, 4, 1, false},                    {"season 4 passes", 10, 4, 0, 3, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAdvancedSearchData a{};
    a.s32Season = c.season;
    a.s32TimeOfDay = c.time;
    a.s32SunExposure = c.exposure;
    // The one field that changes between cases; the nine exposure values stay as set above.
    cell.depth = static_cast<U16>(c.depth);
    EXPECT_EQ(e.bCheckSunExposure(&a, &cell), c.passes);
  }
}

TEST(CfsSearchTables, ProximityReadsTheFieldOfEachType) {
  CFishSearch& e = *CFishSearch::instance();
  // The index is the search type, so the order of this list is the mapping under test.
  U8 CFishSearch::CCfsData::*const fields[] = {
      &CFishSearch::CCfsData::shorelineDist, &CFishSearch::CCfsData::boatrampDist,
      &CFishSearch::CCfsData::vegetationDist, &CFishSearch::CCfsData::shallowDist,
      &CFishSearch::CCfsData::deepDist,      &CFishSearch::CCfsData::dropoffDist,
      &CFishSearch::CCfsData::pointsDist,    &CFishSearch::CCfsData::insidebendsDist,
      &CFishSearch::CCfsData::ledgesDist,    &CFishSearch::CCfsData::inletsDist,
      &CFishSearch::CCfsData::covesDist,     &CFishSearch::CCfsData::mainlakeDist,
      &CFishSearch::CCfsData::sharpslopeDist,
  };
  CAdvancedSearchData a{};
  a.s32ProximityEnum = 1;
  a.s32ProximityDistance = 25;  // class 1 only
  // The table of accepted classes does not depend on the type, which bCheckProximity reads from
  // the record. One setup therefore serves the whole loop.
  e.vSetupAdvancedSearch(&a);
  for (int type = 0; type <= 12; ++type) {
    SCOPED_TRACE(type);
    a.s32ProximitySearchType = type;
    // A fresh cell for each type, so the 2 set for the type before does not linger.
    CFishSearch::CCfsData cell{};
    for (auto f : fields) cell.*f = 1;
    EXPECT_TRUE(e.bCheckProximity(&a, &cell));
    // The other twelve fields still hold the accepted class 1, so the check can fail only if it
    // reads the field that belongs to this type.
    cell.*fields[type] = 2;
    EXPECT_FALSE(e.bCheckProximity(&a, &cell));
    EXPECT_EQ(CFS_s32ProximityClass(cell, type), 2);
  }
  // Its distances are class 0, which the table does not accept, so TRUE here must come from
  // leaving the test out and not from a match.
  CFishSearch::CCfsData cell{};
  for (int type : {-1, 13, 99}) {
    a.s32ProximitySearchType = type;
    EXPECT_TRUE(e.bCheckProximity(&a, &cell)) << type;
  }
}

TEST(CfsSearchTables, StructureTestEachBranch) {
  CFishSearch& e = *CFishSearch::instance();
  using F = std::vector<std::pair<std::string, int>>;
  // Without spots on spots an accepted plan or an accepted profile is enough: plan 9 passes with
  // profile 12. With it, plan 3 or 5 and profile 3 or 5 pass by themselves, while plan 2 or 4
  // needs a profile from 2 to 5 and profile 2 or 4 needs a plan from 2 to 5. If both sides are
  // chosen, either may pass the cell, as profile 5 does with plan 0.
  const struct {
    const char* what;
    F fields;
    int plan, prof;
    bool passes;
  } cases[] = {
      {"no structure: plan 9", {}, 9, 12, true},
      {"no structure: profile 9", {}, 12, 9, true},
      {"no structure: both past 9", {}, 10, 10, false},
      {"points: plan 2", {{"bPointsHumps", 1}}, 2, 0, true},
      {"points: profile only", {{"bPointsHumps", 1}}, 0, 2, false},
      {"spots, points: plan 3", {{"bPointsHumps", 1}, {"bSpotsOnSpots", 1}}, 3, 0, true},
      {"spots, points: plan 2, profile 0", {{"bPointsHumps", 1}, {"bSpotsOnSpots", 1}}, 2, 0, false},
      {"spots, points: plan 2, profile 2", {{"bPointsHumps", 1}, {"bSpotsOnSpots", 1}}, 2, 2, true},
      {"spots, points: plan 2, profile 5", {{"bPointsHumps", 1}, {"bSpotsOnSpots", 1}}, 2, 5, true},
      {"spots, points: plan 2, profile 6", {{"bPointsHumps", 1}, {"bSpotsOnSpots", 1}}, 2, 6, false},
      {"spots, bends: plan 5", {{"bInsideBends", 1}, {"bSpotsOnSpots", 1}}, 5, 0, true},
      {"spots, bends: plan 4, profile 1", {{"bInsideBends", 1}, {"bSpotsOnSpots", 1}}, 4, 1, false},
      {"spots, bends: plan 3 not accepted", {{"bInsideBends", 1}, {"bSpotsOnSpots", 1}}, 3, 3, false},
      {"spots, ledges: profile 5", {{"bLedgesLips", 1}, {"bSpotsOnSpots", 1}}, 0, 5, true},
      {"spots, ledges: profile 4, plan 2", {{"bLedgesLips", 1}, {"bSpotsOnSpots", 1}}, 2, 4, true},
      {"spots, ledges: profile 4, plan 6", {{"bLedgesLips", 1}, {"bSpotsOnSpots", 1}}, 6, 4, false},
      {"spots, bases: profile 3", {{"bBasesOfDropoffs", 1}, {"bSpotsOnSpots", 1}}, 0, 3, true},
      {"spots, bases: profile 2, plan 1", {{"bBasesOfDropoffs", 1}, {"bSpotsOnSpots", 1}}, 1, 2, false},
      {"spots, nothing chosen", {{"bSpotsOnSpots", 1}}, 3, 3, false},
      {"spots, points with ledges: the profile side", {{"bPointsHumps", 1}, {"bLedgesLips", 1}, {"bSpotsOnSpots", 1}}, 0, 5, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    CAdvancedSearchData a = advanced(c.fields);
    // Must run before the check, which reads the plan and profile tables filled here.
    e.vSetupAdvancedSearch(&a);
    CFishSearch::CCfsData cell = cell_of(0, c.plan, c.prof);
    EXPECT_EQ(e.bChekPlanProof(&a, &cell), c.passes);
  }
}

TEST_F(CfsSearch, AspectsAndSlopesPastNineFailWhenNoneIsChosen) {
  std::vector<Cell> cells;
  // File row 0 varies the aspect with an accepted slope, and file row 1 varies the slope with an
  // accepted aspect, so a failure points to one table. Ten of sixteen pass in each row, which
  // makes the 20 below.
  for (int v = 0; v < 16; ++v) cells.push_back({v, {{"aspect", v}, {"slope", 3}}});
  for (int v = 0; v < 16; ++v) cells.push_back({16 + v, {{"aspect", 4}, {"slope", v}}});
  install("Classes", 2, 16, cells);
  CFishSearch& e = lake_.engine();
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}});
  EXPECT_EQ(e.s32AdvancedSearch(&a), 20);
  for (int v = 0; v < 16; ++v) {
    // File row 0 of two lies at height 1, so the aspects are looked up there and the slopes at
    // height 0.
    EXPECT_EQ(marked(v, 1), v <= 9) << "aspect " << v;
    EXPECT_EQ(marked(v, 0), v <= 9) << "slope " << v;
  }
}

TEST_F(CfsSearch, SeasonZeroLeavesExposureUntested) {
  install("Deep", 1, 2, {{0, {{"depth", 30}}}, {1, {{"depth", 1}}}});
  CFishSearch& e = lake_.engine();
  // Time 0 and exposure 3 would both fail if they were tested: time 0 matches nothing, and at 30
  // feet exposure 1 is the one that passes. Two finds therefore show that season 0 skips the whole
  // test, shallow and deep.
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}, {"s32TimeOfDay", 0}, {"s32SunExposure", 3}});
  EXPECT_EQ(e.s32AdvancedSearch(&a), 2);
  // Needed because the two marks of the first search would otherwise remain for the second.
  e.vClearSearchResult();
  a.s32Season = 1;
  EXPECT_EQ(e.s32AdvancedSearch(&a), 0);
}

// ---- Marks and sequence numbers ----

TEST(CfsMarks, WriteMatchPixelBitsAndBounds) {
  CFishSearch& e = *CFishSearch::instance();
  // CfsResult is shared by the whole process, so marks of an earlier test could make the first
  // write return 0.
  e.vClearSearchResult();
  EXPECT_EQ(e.s32WriteMatchPixel(0, 0), 1);
  EXPECT_EQ(CfsResult[0][0], 0x80);
  // The return value is 1 for a newly set mark and 0 for one already there, which is how a cell
  // found twice is counted once.
  EXPECT_EQ(e.s32WriteMatchPixel(0, 0), 0);
  EXPECT_EQ(e.s32WriteMatchPixel(13, 7), 1);
  // Eight columns share a byte, the leftmost in the highest bit: column 13 is byte 1, bit 5 from
  // the left, 0x80 >> 5 = 0x04.
  EXPECT_EQ(CfsResult[1][7], 0x04);
  EXPECT_EQ(e.s32WriteMatchPixel(8191, 10239), 1);
  EXPECT_EQ(CfsResult[1023][10239], 0x01);
  // The first column and the first height past the bitmap, then negative ones, are refused with 0
  // and so are not counted.
  EXPECT_EQ(e.s32WriteMatchPixel(8192, 0), 0);
  EXPECT_EQ(e.s32WriteMatchPixel(0, 10240), 0);
  EXPECT_EQ(e.s32WriteMatchPixel(-1, 0), 0);
  EXPECT_EQ(e.s32WriteMatchPixel(0, -1), 0);
  e.vClearSearchResult();
}

TEST_F(CfsSearch, SecondSearchAddsAndACellFoundTwiceCountsOnce) {
  install("Twice", 1, 4, {{0, {{"depth", 5}}}, {1, {{"depth", 10}}}, {2, {{"depth", 15}}}, {3, {{"depth", 20}}}});
  CFishSearch& e = lake_.engine();
  FISH_INFO_SPECIES_SEARCH_INFO shallow = species_info({{0, 10, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}});
  FISH_INFO_SPECIES_SEARCH_INFO middle = species_info({{10, 15, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}});
  ASSERT_TRUE(e.bSearchSpieces(&shallow));
  EXPECT_EQ(e.s32GetMatchingCount(), 2);
  EXPECT_TRUE(e.bHasSearchResult());
  ASSERT_TRUE(e.bSearchSpieces(&middle));
  // The first search finds depths 5 and 10, the second 10 and 15. Depth 10 is in both, so the
  // total is 3 and not 4.
  EXPECT_EQ(e.s32GetMatchingCount(), 3);
  // The extra parentheses keep the preprocessor from splitting the braces at their commas into
  // macro arguments.
  EXPECT_EQ(engineMarks(), (Marks{{0, 0}, {1, 0}, {2, 0}}));

  const int seq = e.s32GetSequenceNo();
  e.vClearSearchResult();
  EXPECT_EQ(e.s32GetMatchingCount(), 0);
  EXPECT_FALSE(e.bHasSearchResult());
  EXPECT_TRUE(engineMarks().empty());
  // Clearing takes a sequence number too, so someone who remembers the old one can tell that the
  // result has changed.
  EXPECT_EQ(e.s32GetSequenceNo(), seq + 1);
  EXPECT_FALSE(e.m_bLakeSearchFinished.load());
  EXPECT_EQ(e.m_SearchPercentage.load(), 0);

  // Keeping the result: status cleared, marks and count kept.
  ASSERT_TRUE(e.bSearchSpieces(&shallow));
  e.vClearSearchStatusKeepResult();
  EXPECT_EQ(e.s32GetMatchingCount(), 2);
  EXPECT_EQ(engineMarks().size(), 2u);
  EXPECT_FALSE(e.m_bLakeSearchFinished.load());
  EXPECT_EQ(e.m_SearchTimeinMs.load(), 0);
}

TEST_F(CfsSearch, SequenceNumberTellsAFinishedNewerSearch) {
  install("Seq", 1, 2, {{0, {}}});
  CFishSearch& e = lake_.engine();
  FISH_INFO_SPECIES_SEARCH_INFO all = species_info({{0, 100, 0, 15, 0, 15, 0, 15, 99, 0, 0, 15}});
  // Not finished: FALSE for every number.
  const int cleared = e.s32GetSequenceNo();
  // Clearing and starting move the number on before there is a result, so the finished flag has to
  // be up before a difference counts.
  EXPECT_FALSE(e.bCheckSequenceNo(cleared));
  EXPECT_FALSE(e.bCheckSequenceNo(cleared - 1));
  ASSERT_TRUE(e.bSearchSpieces(&all));
  const int current = e.s32GetSequenceNo();
  EXPECT_EQ(current, cleared + 1);
  // The comparison is for a different number, not a lower one: current + 1 is reported as newer as
  // well.
  const struct {
    int number;
    bool newer;
  } cases[] = {{current, false}, {current - 1, true}, {0, true}, {current + 1, true}};
  for (const auto& c : cases) EXPECT_EQ(e.bCheckSequenceNo(c.number), c.newer) << c.number;
  // A sequence number of 0 is never a search.
  e.m_s32CfsSearchSeqNo.store(0);
  EXPECT_FALSE(e.bCheckSequenceNo(5));
  // Put back because the engine outlives the test.
  e.m_s32CfsSearchSeqNo.store(current);
}

// ---- Corners and boxes ----

bool geoconvert(double easting, double northing, int zone, double* lat, double* lon) {
  const std::string line = "echo '" + std::to_string(zone) + "n " + std::to_string(easting) + " " +
                           std::to_string(northing) + "' | GeoConvert -p 9";
  std::FILE* pipe = ::popen(line.c_str(), "r");
  if (pipe == nullptr) return false;
  const bool ok = std::fscanf(pipe, "%lf %lf", lat, lon) == 2;
  // pclose runs first in the condition, so the pipe is closed even when the numbers could not be
  // read.
  return ::pclose(pipe) == 0 && ok;
}

TEST_F(CfsSearch, BoxesFindMarkedCellsAndNothingOutside) {
  // 40 columns, 30 rows; cells at file row 5 column 7 (position 24) and at
  // file row 29 column 0 (position 0).
  install("Box", 30, 40, {{5 * 40 + 7, {}}, {29 * 40, {}}});
  CFishSearch& e = lake_.engine();
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}});
  ASSERT_EQ(e.s32AdvancedSearch(&a), 2);
  ASSERT_TRUE(marked(7, 24));
  // The lake's lower-left corner is (376015, 5210015) and a cell is 30 metres, so column 7 and
  // height 24 start at (376225, 5210735).
  const double x = 376015 + 7 * 30;
  const double y = 5210015 + 24 * 30;
  double lat = 0, lon = 0;
  // The engine hands back the marked cell's lower-left corner, longitude first; geoconvert below
  // gives latitude first.
  ASSERT_TRUE(e.bHasFishInBoundary(x, y, x + 30, y + 30, &lon, &lat));
  double wantLat = 0, wantLon = 0;
  ASSERT_TRUE(geoconvert(x, y, 15, &wantLat, &wantLon));
  EXPECT_NEAR(lat, wantLat, 9e-8);  // 1 cm
  // A degree of longitude shrinks with the cosine of the latitude, so the same centimetre is more
  // degrees here: about 1.3e-7 at 47 north.
  EXPECT_NEAR(lon, wantLon, 9e-8 / std::cos(wantLat * M_PI / 180));

  // The boxes one cell north and east share an edge with the marked cell and must not find it.
  // Those to the west and south end 1 metre short of the lake: -1 / 30 cut toward zero would
  // become column or row 0, where the other cell is marked. The last two before the empty box
  // start right at the bitmap's limits.
  const struct {
    const char* what;
    double left, bottom, right, top;
    bool finds;
  } cases[] = {
      {"the cell's box", x, y, x + 30, y + 30, true},
      {"a wider box round it", x - 95, y - 65, x + 100, y + 70, true},
      {"one cell north", x, y + 30, x + 30, y + 60, false},
      {"one cell east", x + 30, y, x + 60, y + 30, false},
      {"the lower-left cell", 376015, 5210015, 376045, 5210045, true},
      {"west of the lower-left cell", 376015 - 90, 5210015, 376015 - 1, 5210045, false},
      {"south of the lower-left cell", 376015, 5210015 - 90, 376045, 5210015 - 1, false},
      {"north of the bitmap", x, 5210015 + 10240.0 * 30, x + 30, 5210015 + 10250.0 * 30, false},
      {"east of the bitmap", 376015 + 8192.0 * 30, y, 376015 + 8200.0 * 30, y + 30, false},
      {"an empty box", x + 30, y, x, y + 30, false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(e.bHasFishInBoundary(c.left, c.bottom, c.right, c.top, &lon, &lat), c.finds) << c.what;
  }
  // A lake without a cell size finds nothing (and the walk ends).
  e.m_s32CellSize = 0;
  EXPECT_FALSE(e.bHasFishInBoundary(x, y, x + 30, y + 30, &lon, &lat));
}

TEST_F(CfsSearch, BoundariesAfterAFinishedSearchAndUtmPosition) {
  install("Corners", 3, 3, {{0, {}}});
  CFishSearch& e = lake_.engine();
  e.m_dUtmRightTopX = 376105;
  e.m_dUtmRightTopY = 5210105;
  e.m_dLeftBottomLat = 47.03;
  e.m_dLeftBottomLong = -94.63;
  e.m_dRightTopLat = 47.04;
  e.m_dRightTopLong = -94.62;
  double l = 0, b = 0, r = 0, t = 0;
  // The corners are known already, but the engine withholds them until a search has finished. The
  // search with an empty list below is enough to meet that.
  EXPECT_FALSE(e.bGetLakeBoundary(&l, &b, &r, &t));
  EXPECT_FALSE(e.bGetLakeBoundaryinUTM(&l, &b, &r, &t));
  FISH_INFO_SPECIES_SEARCH_INFO none{};
  ASSERT_TRUE(e.bSearchSpieces(&none));
  ASSERT_TRUE(e.bGetLakeBoundary(&l, &b, &r, &t));
  // Compared exactly, since stored values are handed out without arithmetic. The order is left,
  // bottom, right, top, so longitude comes before latitude.
  EXPECT_EQ(l, -94.63);
  EXPECT_EQ(b, 47.03);
  EXPECT_EQ(r, -94.62);
  EXPECT_EQ(t, 47.04);
  ASSERT_TRUE(e.bGetLakeBoundaryinUTM(&l, &b, &r, &t));
  EXPECT_EQ(l, 376015);
  EXPECT_EQ(b, 5210015);
  EXPECT_EQ(r, 376105);
  EXPECT_EQ(t, 5210105);
  e.m_bLakeLoaded.store(false);
  // The finished flag is still up from the search, so this refusal comes from the missing lake
  // alone.
  EXPECT_FALSE(e.bGetLakeBoundary(&l, &b, &r, &t));
  e.m_bLakeLoaded.store(true);

  double ux = 0, uy = 0;
  // Takes latitude first and gives easting first. The position is the lake's lower-left corner, so
  // the result must come back to its UTM origin within a centimetre.
  e.vGetUtmPosition(47.03202450798, -94.63182338248, &ux, &uy);
  EXPECT_NEAR(ux, 376015, 0.01);
  EXPECT_NEAR(uy, 5210015, 0.01);
  EXPECT_EQ(e.s32GetCellSize(), 30);
  EXPECT_EQ(e.s32GetUtmZone(), 15);
}

// ---- Status seen from another thread ----

TEST_F(CfsSearch, APollingThreadSeesOneHundredBeforeTheFinishedFlag) {
  // A grid of 30,000 places gives the search some work to do while the poller looks on.
  install("Busy", 200, 150, varied_cells(200 * 150, 21));
  CFishSearch& e = lake_.engine();
  e.vClearSearchResult();  // not finished before the poller starts
  std::atomic<bool> ordered{true}, rising{true};
  std::atomic<int> looks{0};
  std::thread poller([&] {
    int last = 0;
    for (;;) {
      // The flag must be read before the percentage. The other way round, the search could end
      // between the two reads, and the poller would hold an old percentage beside a raised flag
      // and report a wrong order that never happened.
      const bool finished = e.m_bLakeSearchFinished.load();
      const int percent = e.m_SearchPercentage.load();
      const int seq = e.s32GetSequenceNo();
      (void)e.s32GetMatchingCount();
      (void)e.bCheckSequenceNo(seq);
      looks.fetch_add(1);
      // Equal values are fine, since many looks fall within one step; just a drop counts.
      if (percent < last) rising.store(false);
      last = percent;
      if (finished) {
        if (percent != 100) ordered.store(false);
        // The sole way out of the loop. A search that fails to raise the flag would leave join
        // below waiting for good.
        return;
      }
    }
  });
  CAdvancedSearchData a = advanced({{"bEntireLake", 1}, {"s32ProximitySearchType", 99}});
  const int count = e.s32AdvancedSearch(&a);
  // Joined before the checks, so the poller has made its last look and the flags it sets are
  // final.
  poller.join();
  EXPECT_GT(count, 0);
  EXPECT_TRUE(ordered.load());
  EXPECT_TRUE(rising.load());
  EXPECT_GT(looks.load(), 0);
}

}  // namespace
