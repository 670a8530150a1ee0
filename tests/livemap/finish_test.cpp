// Finishing a sub-tile: the fill passes, smoothing, shaving, placement with
// its cuts and offsets, the covered range and corners, the cancel, and the
// single-call variant.
#include <gtest/gtest.h>

#include <cmath>

#include "gridder_env.h"
#include "livemap/u_mapgenerator_internal.h"

namespace {

using gridder_test::GridderTest;
using gridder_test::load;
using gridder_test::Pt;
namespace md = mapgenerator_detail;

// The base SetUp runs first, then both sub-tile arrays are set to -1, the no-data value, so a test
// need write just the cells it cares about. The finishing code takes its window, flags and arrays
// from the globals MapGenerator and MapGenerator_Tile.
class FinishTest : public GridderTest {
 protected:
  void SetUp() override {
    GridderTest::SetUp();
    for (auto& col : MapGenerator.s16SubArrayA) std::fill(std::begin(col), std::end(col), S16{-1});
    for (auto& col : MapGenerator.s16SubArrayA_bt) std::fill(std::begin(col), std::end(col), S16{-1});
  }
  // The window is half-open: xmin and ymin belong to it, xmax and ymax do not. window(0, 5, 0, 1)
  // is five cells in a single row.
  static void window(S16 xmin, S16 xmax, S16 ymin, S16 ymax) {
    MapGenerator_Tile.s16xmin = xmin;
    MapGenerator_Tile.s16xmax = xmax;
    MapGenerator_Tile.s16ymin = ymin;
    MapGenerator_Tile.s16ymax = ymax;
  }
  static S16& a(S32 kx, S32 ky) { return MapGenerator.s16SubArrayA[kx][ky]; }
};

// In a window from (10, 20) the computed cells sit on even columns and rows. The vertical pass
// fills the gaps along computed columns, the horizontal one those along computed rows, each with
// the truncated mean of two neighbours: (20 + 31) / 2 = 25. If either is -1 the gap stays -1, so
// the marker never enters a mean.
TEST_F(FinishTest, FillPassesTakeTheMeansOfValidNeighbours) {
  window(10, 15, 20, 25);
  // Step 1 along computed column 10: 20 and 31 give 25; an invalid partner
  // leaves the cell between without data.
  a(10, 20) = 20;
  a(10, 22) = 31;
  a(10, 24) = -1;
  md::fill_vertical(MapGenerator.s16SubArrayA, MapGenerator_Tile);
  EXPECT_EQ(a(10, 21), 25);
  EXPECT_EQ(a(10, 23), -1);
  // Step 2 along computed row 20: 20 and 40 give 30, then 40 and -1 nothing.
  a(12, 20) = 40;
  md::fill_horizontal(MapGenerator.s16SubArrayA, MapGenerator_Tile);
  EXPECT_EQ(a(11, 20), 30);
  EXPECT_EQ(a(13, 20), -1);
  EXPECT_EQ(a(11, 22), -1);  // 31 beside -1
}

TEST_F(FinishTest, ACentreCellNeedsTwoValidNeighbours) {
  struct Case {
    S16 left, right, up, down;
    S16 centre;
  } cases[] = {
      {-1, -1, -1, 40, -1},  // one valid neighbour
      {10, 11, 13, -1, 11},  // 34 / 3
      {10, -1, -1, 13, 11},  // 23 / 2
      {7, 8, 9, 10, 8},      // 34 / 4
      {-1, -1, -1, -1, -1},
  };
  // Three by three cells hold one centre, (1, 1), between the four neighbours set below.
  window(0, 3, 0, 3);
  for (const Case& c : cases) {
    // Cleared in each round, so that the mean of the case before cannot remain where this one
    // expects no data.
    a(1, 1) = -1;
    a(0, 1) = c.left;
    a(2, 1) = c.right;
    a(1, 0) = c.up;
    a(1, 2) = c.down;
    md::fill_centres(MapGenerator.s16SubArrayA, MapGenerator_Tile);
    EXPECT_EQ(a(1, 1), c.centre) << c.left << " " << c.right << " " << c.up << " " << c.down;
  }
}

// Each line is run forward and then backward, a cell becoming the truncated mean of itself and the
// neighbour just handled; the cell where a run starts keeps its value. For 0, 100, 100 the
// backward run keeps 75, then takes (50 + 75) / 2 = 62 and (0 + 62) / 2 = 31.
TEST_F(FinishTest, SmoothingAveragesWithTheAlreadySmoothedNeighbour) {
  struct Case {
    S16 in[3];
    S16 out[3];
  } cases[] = {
      {{0, 100, 100}, {31, 62, 75}},  // forward 0, 50, 75; backward 31, 62, 75
      {{100, 100, 0}, {87, 75, 50}},  // forward 100, 100, 50
      {{0, -1, 100}, {0, -1, 100}},   // an invalid cell breaks the chain
      {{8, 8, 8}, {8, 8, 8}},
  };
  for (const Case& c : cases) {
    // A column one cell wide, then the same as a row one cell high.
    window(50, 51, 60, 63);
    for (int i = 0; i < 3; ++i) a(50, 60 + i) = c.in[i];
    // The window is one cell wide, so smoothing across it has no neighbour to average with and the
    // result shows the lengthwise pass alone.
    md::smooth(MapGenerator.s16SubArrayA, MapGenerator_Tile);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a(50, 60 + i), c.out[i]) << "column " << i;
    window(60, 63, 50, 51);
    for (int i = 0; i < 3; ++i) a(60 + i, 50) = c.in[i];
    md::smooth(MapGenerator.s16SubArrayA, MapGenerator_Tile);
    for (int i = 0; i < 3; ++i) EXPECT_EQ(a(60 + i, 50), c.out[i]) << "row " << i;
  }
}

// Depths below the shaving offset are cleared and a depth equal to it stays: 9 goes, 10 remains.
TEST_F(FinishTest, ShavingClearsTheShallowFringeWithItsBottomType) {
  window(0, 5, 0, 1);
  const S16 in[5] = {9, 10, 0, -1, 400};
  const S16 out[5] = {-1, 10, -1, -1, 400};
  for (int i = 0; i < 5; ++i) {
    a(i, 0) = in[i];
    MapGenerator.s16SubArrayA_bt[i][0] = 20;
  }
  a(5, 0) = 3;  // outside the window
  md::shave();
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(a(i, 0), out[i]) << i;
    // The bottom type becomes -1 just where shaving removed a depth. The cell that had no depth
    // beforehand keeps its 20.
    EXPECT_EQ(MapGenerator.s16SubArrayA_bt[i][0], out[i] == -1 && in[i] != -1 ? -1 : 20) << i;
  }
  EXPECT_EQ(a(5, 0), 3);
  MapGenerator.s16SLShavingOffset = 0;  // no shaving at all
  a(0, 0) = 9;
  md::shave();
  EXPECT_EQ(a(0, 0), 9);
}

// With bottom-type data the bottom-type array is filled and smoothed as the
// depths are; without, it is left as the gridder wrote it.
TEST_F(FinishTest, TheBottomTypeArrayIsFinishedOnlyWhenTheSubTileHasOne) {
  for (const bool withBT : {true, false}) {
    SCOPED_TRACE(withBT);
    for (auto& col : MapGenerator.s16SubArrayA) std::fill(std::begin(col), std::end(col), S16{-1});
    for (auto& col : MapGenerator.s16SubArrayA_bt) std::fill(std::begin(col), std::end(col), S16{-1});
    window(10, 17, 20, 27);
    MapGenerator.s16TileProcessing = 0;
    MapGenerator.bLocalUpdate = FALSE;
    MapGenerator.bThreadOn = TRUE;
    MapGenerator.bSubTileHasBTData = withBT ? TRUE : FALSE;
    // The computed cells (every other one) hold the same values in both.
    for (S32 kx = 10; kx < 17; kx += 2) {
      for (S32 ky = 20; ky < 27; ky += 2) {
        // Values slope from 180 at (10, 20) to 246 at (16, 26), far above the depth of 9 that
        // shaving clears in the test before.
        a(kx, ky) = static_cast<S16>(40 + 8 * kx + 3 * ky);
        MapGenerator.s16SubArrayA_bt[kx][ky] = a(kx, ky);
      }
    }
    S16 before[7][7];
    for (S32 i = 0; i < 7; ++i) {
      for (S32 j = 0; j < 7; ++j) before[i][j] = MapGenerator.s16SubArrayA_bt[10 + i][20 + j];
    }
    U_MAPGENERATOR_vTileMapper_V2_Finalize();
    int changed = 0;
    for (S32 i = 0; i < 7; ++i) {
      for (S32 j = 0; j < 7; ++j) {
        const S16 bt = MapGenerator.s16SubArrayA_bt[10 + i][20 + j];
        if (withBT) {
          EXPECT_EQ(bt, a(10 + i, 20 + j)) << i << "," << j;
        } else {
          EXPECT_EQ(bt, before[i][j]) << i << "," << j;
        }
        changed += bt != before[i][j];
      }
    }
    // Guards the comparisons above, which would also hold if neither array had been touched: with
    // bottom-type data the gaps must have been filled, without it not one cell may differ.
    EXPECT_EQ(changed > 0, withBT);
    EXPECT_GE(a(11, 21), 0) << "the depths are always finished";
  }
}

// A local update's window of 76 ... 132 filled with one depth and finished.
void finish_local_update(S32 dx, S32 dy, bool mapAvailable) {
  // Finishing trims three cells from each side of this window, so 57 filled cells give 51 placed
  // ones, with cell 79 landing at 482. The depth is uniform, so filling and smoothing leave it at
  // 200.
  MapGenerator.bLocalUpdate = TRUE;
  MapGenerator.bMapAvailable = mapAvailable ? TRUE : FALSE;
  MapGenerator.s32LUDeltaX = dx;
  MapGenerator.s32LUDeltaY = dy;
  MapGenerator.bThreadOn = TRUE;
  MapGenerator_Tile.s16xmin = MapGenerator_Tile.s16ymin = 76;
  MapGenerator_Tile.s16xmax = MapGenerator_Tile.s16ymax = 133;
  for (S32 kx = 76; kx < 133; ++kx) {
    for (S32 ky = 76; ky < 133; ++ky) MapGenerator.s16SubArrayA[kx][ky] = 200;
  }
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
}

// The expected range is 482 to 533 shifted by the offsets and clamped to 0 and 1015, which is five
// sub-tiles of 203 cells. For 507 and -507, X would run from 989 to 1040 and is cut at 1015; Y
// would run from -25 to 26 and is cut at 0.
TEST_F(FinishTest, LocalUpdatesArePlacedAroundTheirPositionAndCutAtTheMapEdges) {
  struct Case {
    S32 dx, dy;
    S16 range[4];
  } cases[] = {
      {0, 0, {482, 533, 482, 533}},       // 51 × 51 around cell 507
      {-500, 0, {0, 33, 482, 533}},       // cut at the west edge
      {-482, 0, {0, 51, 482, 533}},       // just at the edge: whole
      {-483, 0, {0, 50, 482, 533}},       // one past: cut by one
      {507, -507, {989, 1015, 0, 26}},    // north-east corner
  };
  for (const Case& c : cases) {
    U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
    finish_local_update(c.dx, c.dy, false);
    SCOPED_TRACE(std::to_string(c.dx) + "," + std::to_string(c.dy));
    for (int k = 0; k < 4; ++k) {
      EXPECT_EQ(MWShmGrid.s16UpdateRangeLast[k], c.range[k]) << k;
      EXPECT_EQ(MapGenerator.s16M2MRange[k], c.range[k]) << k;
    }
    // Two depth arrays take turns, and s32CurrentArray tells which one holds the latest map.
    const S32 p = MWShmGrid.s32CurrentArray;
    S16(*d)[MWSHMGRID_SIZE] = p == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
    EXPECT_EQ(d[c.range[0]][c.range[2]], 200);
    EXPECT_EQ(d[c.range[1] - 1][c.range[3] - 1], 200);
    if (c.range[1] < 1024) {
      EXPECT_EQ(d[c.range[1]][c.range[2]], -1);
    }
    EXPECT_FALSE(MapGenerator.bThreadOn);
    EXPECT_TRUE(MapGenerator.bNewTileAvailable);
    EXPECT_TRUE(MapGenerator.bMapAvailable);
  }
}

// Cells of sub-tile 0 land 403 further on, without its three-cell rim. Column 30 lies inside the
// rim and gives 433; row 0 is moved up to 3 and gives 406; both ends are 403 + 206 = 609.
TEST_F(FinishTest, TheCoveredRangeStartsWithTheFirstSubTileAndWidensWithCorners) {
  U_MAPGENERATOR_vMappingPrepare(10.0, 20.0);
  MapGenerator_Tile.s16xmin = 30;  // the gridder's window began there
  MapGenerator_Tile.s16xmax = 209;
  MapGenerator_Tile.s16ymin = 0;
  MapGenerator_Tile.s16ymax = 209;
  MapGenerator.s16TileProcessing = 0;
  MapGenerator.bLocalUpdate = FALSE;
  MapGenerator.bThreadOn = TRUE;
  for (auto& col : MapGenerator.s16SubArrayA) std::fill(std::begin(col), std::end(col), S16{80});
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  const S16 first[4] = {433, 609, 406, 609};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(MapGenerator.s16M2MRange[k], first[k]) << k;
  const double m2degLat = 180 * 4.9970154816921614e-08;
  const double m2degLong = 180 / (std::cos(10.0 * 0.017453292519943295) * 20011945.203366984);
  EXPECT_DOUBLE_EQ(MapGenerator.dLatUL, 10.0 - (406 - 507) * m2degLat);
  EXPECT_DOUBLE_EQ(MapGenerator.dLongUL, 20.0 + (433 - 507) * m2degLong);
  // The last covered cell is 608, one before the exclusive end 609. Rows count southward, so a
  // larger row gives a smaller latitude.
  EXPECT_DOUBLE_EQ(MapGenerator.dLatLR, 10.0 - (608 - 507) * m2degLat);
  EXPECT_DOUBLE_EQ(MapGenerator.dLongLR, 20.0 + (608 - 507) * m2degLong);
  // Sub-tile 20 (X -2, Y -2) widens it to the north-west corner.
  MapGenerator_Tile.s16xmin = 0;
  MapGenerator.s16TileProcessing = 20;
  // Set again because the finish before it cleared the flag.
  MapGenerator.bThreadOn = TRUE;
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  const S16 wide[4] = {0, 609, 0, 609};
  for (int k = 0; k < 4; ++k) EXPECT_EQ(MapGenerator.s16M2MRange[k], wide[k]) << k;
  EXPECT_DOUBLE_EQ(MapGenerator.dLatUL, 10.0 + 507 * m2degLat);
}

// The second pass would have set (11, 10) to (20 + 40) / 2 = 30, so its -1 shows where the work
// stopped. The cancel flag is used up and the thread flag cleared, while the shared map and its
// sequence number stay as they were.
TEST_F(FinishTest, ACancelBeforeTheCallStopsAfterTheFirstPass) {
  window(0, MAPGENERATOR_SUB_SIZE, 0, MAPGENERATOR_SUB_SIZE);
  MapGenerator.s16TileProcessing = 0;
  MapGenerator.bThreadOn = TRUE;
  a(10, 10) = 20;
  a(10, 12) = 30;
  a(12, 10) = 40;
  MapGenerator.bThreadCancelFlag = TRUE;
  const U32 counter = MWShmGrid.u32SequencyNo;
  // A marker inside the area sub-tile 0 covers, 406 to 608, which a placement into this array
  // would overwrite.
  MWShmGrid.s16Depth0[406 + 7][406 + 7] = 1234;
  U_MAPGENERATOR_vTileMapper_V2_Finalize();
  EXPECT_EQ(a(10, 11), 25);  // the first pass ran
  EXPECT_EQ(a(11, 10), -1);  // the second did not
  EXPECT_EQ(MapGenerator.s16TileNext, 1000);
  EXPECT_FALSE(MapGenerator.bThreadOn);
  EXPECT_FALSE(MapGenerator.bThreadCancelFlag);
  EXPECT_FALSE(MapGenerator.bMapAvailable);
  EXPECT_FALSE(MapGenerator.bNewTileAvailable);
  EXPECT_EQ(MWShmGrid.u32SequencyNo.load(), counter);
  EXPECT_FALSE(MWShmGrid.bValid);
  EXPECT_EQ(MWShmGrid.s16Depth0[406 + 7][406 + 7], 1234);
}

// Both ways get the same 300 points for a sub-tile, each after a fresh prepare. The stepwise
// result is copied out first, because the second run works on the same shared grid.
TEST_F(FinishTest, TheSingleCallGivesWhatTheSlicedStepsGiveForSoundings) {
  static S16 sliced[MWSHMGRID_SIZE][MWSHMGRID_SIZE];
  std::mt19937 rng(7);
  std::uniform_int_distribution<S32> pos(-1370, 1370);
  std::uniform_real_distribution<float> dep(0.5F, 40.0F);
  for (S16 tile : {S16{0}, S16{7}, S16{24}}) {
    std::vector<Pt> pts;
    for (int i = 0; i < 300; ++i) pts.push_back({pos(rng), pos(rng), dep(rng), 1.0F + i % 3});
    U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
    MapGenerator.s16TileProcessing = tile;
    MapGenerator.bSubTileHasBTData = FALSE;
    load(pts);
    grid_all();
    U_MAPGENERATOR_vTileMapper_V2_Finalize();
    const S32 pair = MWShmGrid.s32CurrentArray;
    std::memcpy(sliced, pair == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1, sizeof sliced);
    const U32 counter = MWShmGrid.u32SequencyNo;

    U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
    MapGenerator.s16TileProcessing = tile;
    MapGenerator.bSubTileHasBTData = TRUE;  // depth only all the same
    // Cleared first, so that the check below shows the single call does not raise it even with
    // bSubTileHasBTData set.
    MWShmGrid.bValidBT = FALSE;
    load(pts);
    U_MAPGENERATOR_vTileMapper_V2();
    EXPECT_NE(MWShmGrid.s32CurrentArray, pair);
    EXPECT_EQ(MWShmGrid.u32SequencyNo.load(), counter + 10);
    EXPECT_FALSE(MWShmGrid.bValidBT);
    EXPECT_FALSE(MapGenerator.bThreadOn);
    EXPECT_TRUE(MapGenerator.bMapAvailable);
    // The single call placed its map in the array the stepwise run did not use, hence the reversed
    // choice.
    const S16(*single)[MWSHMGRID_SIZE] = pair == 0 ? MWShmGrid.s16Depth1 : MWShmGrid.s16Depth0;
    // The same cells hold data; values may differ by one where the single
    // call's sums, taken in another order (no points leave its band by
    // rows), round the other way.
    int differ = 0;
    for (S32 x = 0; x < MWSHMGRID_SIZE; ++x) {
      for (S32 y = 0; y < MWSHMGRID_SIZE; ++y) {
        ASSERT_EQ(sliced[x][y] >= 0, single[x][y] >= 0) << x << "," << y << " tile " << tile;
        ASSERT_LE(std::abs(sliced[x][y] - single[x][y]), 1) << x << "," << y << " tile " << tile;
        differ += sliced[x][y] != single[x][y];
      }
    }
    EXPECT_LT(differ, 200) << "tile " << tile;
    int valid = 0;
    // Sub-tiles are 203 rows high and Y -2 starts at row 0, so for Y 0 the middle is 203 · 2 + 101
    // = 507. More than 100 valid cells there rule out two empty maps that merely agree.
    const S32 row = 203 * (2 + MapGenerator.s8TileSeqY[tile]) + 101;  // the sub-tile's middle row
    for (S32 x = 0; x < MWSHMGRID_SIZE; ++x) valid += single[x][row] >= 0;
    EXPECT_GT(valid, 100);
  }
  // A cancel asked for before the single call: nothing placed.
  const U32 counter = MWShmGrid.u32SequencyNo;
  // One sounding is loaded so that there is something to place; the unchanged sequence number then
  // shows that the cancel kept it out of the map.
  load({{0, 0, 5.0F, 0}});
  MapGenerator.bThreadCancelFlag = TRUE;
  U_MAPGENERATOR_vTileMapper_V2();
  EXPECT_EQ(MapGenerator.s16TileNext, 1000);
  EXPECT_FALSE(MapGenerator.bThreadOn);
  EXPECT_FALSE(MapGenerator.bThreadCancelFlag);
  EXPECT_EQ(MWShmGrid.u32SequencyNo.load(), counter);
}

}  // namespace
