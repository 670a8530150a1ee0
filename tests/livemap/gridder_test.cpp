// The gridder: weights, frame geometry, window, the weighted cells with their
// band classes and bounds, slices on the virtual clock and the cancel.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <random>
#include <thread>

#include "gridder_env.h"
#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"

namespace {

using gridder_test::GridderTest;
using gridder_test::kMid;
using gridder_test::load;
using gridder_test::mean_cell;
using gridder_test::Pt;

S32 formula_weight(S32 k) {
  if (k < 13) k = 13;
  if (k <= 112) return static_cast<S32>((5.0 - std::sqrt(8.0 * k) * 0.1423333333333333) * 12769156.0);
  if (k <= 1249) return static_cast<S32>(1057592576.5440001 / k);
  const double d = k;
  return static_cast<S32>(1324799935000.0 / (d * d));
}

TEST(GridderWeights, EveryEntryIsItsFormulaAndTheCheckValuesHold) {
  for (S32 k = 0; k < MAPGENERATOR_WEIGHTS; ++k) {
    ASSERT_EQ(kMapGeneratorWeights[static_cast<size_t>(k)], formula_weight(k)) << "k " << k;
  }
  const std::pair<S32, S32> checks[] = {{0, 45311083},   {12, 45311083},  {13, 45311083}, {14, 44611416},
                                        {112, 9442783},  {113, 9359226},  {1249, 846751}, {1250, 847871},
                                        {11299, 10376}};
  for (const auto& [k, w] : checks) EXPECT_EQ(kMapGeneratorWeights[static_cast<size_t>(k)], w) << "k " << k;
}

TEST_F(GridderTest, InitSetsTheConstantsTheSequenceAndClearsTheDepthArrays) {
  MWShmGrid.s16Depth0[3][4] = 77;
  MWShmGrid.s16Depth1[1023][1023] = 78;
  MWShmGrid.s16BT0[5][5] = 79;
  MapGenerator.u32SequenceNo = 55;
  U_MAPGENERATOR_vInit();
  EXPECT_EQ(MWShmGrid.s16Depth0[3][4], -1);
  EXPECT_EQ(MWShmGrid.s16Depth1[1023][1023], -1);
  EXPECT_EQ(MWShmGrid.s16BT0[5][5], 79);  // bottom type left as it was
  EXPECT_EQ(MapGenerator.u32SequenceNo, 0u);
  EXPECT_EQ(MapGenerator.s32CurrentArray, MAPWEAVER_DATA_ARRAY_INVALID);
  EXPECT_EQ(MapGenerator.s16MapSize, 1015);
  EXPECT_EQ(MapGenerator.s32ExRangeSq10, 40000);
  EXPECT_EQ(MapGenerator.s32SLWeightMag, 3);
  EXPECT_EQ(MapGenerator.s16SLShavingOffset, 10);
  EXPECT_EQ(MapGenerator.s32IDWeights[14], 44611416);
  const S8 seq[][3] = {{0, 0, 0}, {1, 1, 0}, {4, -1, 1}, {9, 2, -1}, {12, 2, 2}, {16, -2, 2}, {20, -2, -2}, {24, 2, -2}};
  for (const auto& s : seq) {
    EXPECT_EQ(MapGenerator.s8TileSeqX[s[0]], s[1]) << "i " << int(s[0]);
    EXPECT_EQ(MapGenerator.s8TileSeqY[s[0]], s[2]) << "i " << int(s[0]);
  }
}

TEST_F(GridderTest, PrepareSetsTheFrameAndHidesTheGrid) {
  MWShmGrid.bValid = TRUE;
  MWShmGrid.bValidBT = TRUE;
  MapGenerator.bMapAvailable = TRUE;
  U_MAPGENERATOR_vMappingPrepare(60.0, 10.5);
  const double c = std::cos(60.0 * 0.017453292519943295);
  EXPECT_FALSE(MWShmGrid.bValid);
  EXPECT_FALSE(MWShmGrid.bValidBT);
  EXPECT_FALSE(MapGenerator.bMapAvailable);
  EXPECT_EQ(MapGenerator.s16TileNext, 0);
  EXPECT_EQ(MapGenerator.s16TileProcessing, -1);
  EXPECT_EQ(MapGenerator.s16TotalTiles, 25);
  EXPECT_DOUBLE_EQ(MapGenerator.dMapCenterLong, 10.5);
  EXPECT_DOUBLE_EQ(MapGenerator.dMapGridLatStep, 203 * 180 * 4.9970154816921614e-08);
  EXPECT_DOUBLE_EQ(MapGenerator.dMapGridLongStep, 203 * 180 / (c * 20011945.203366984));
  EXPECT_DOUBLE_EQ(MapGenerator.dDataBBLatStep, 137 * 180 * 4.9970154816921614e-08);
  EXPECT_DOUBLE_EQ(MapGenerator.dDataBBLongStep_LU, 61 * 180 / (c * 20011945.203366984));
  EXPECT_DOUBLE_EQ(MapGenerator.ddLat2dm, -1111774.733520388);
  EXPECT_DOUBLE_EQ(MapGenerator.ddLong2dm, c * 1111774.733520388);
}

TEST_F(GridderTest, TheWindowFollowsThePoints) {
  struct Case {
    std::vector<Pt> points;
    bool local;
    S16 xmin, xmax, ymin, ymax;
  } cases[] = {
      {{}, false, 293, 209, 293, 209},                       // no points: empty
      {{{0, 0, 2, 0}}, false, 84, 209, 84, 209},             // 20 cells before the point
      {{{-5, 15, 2, 0}}, false, 84, 209, 85, 209},           // divisions truncate toward zero
      {{{-15, -1370, 2, 0}}, false, 83, 209, 0, 209},        // cut at 0
      {{{-1040, 1370, 2, 0}}, false, 0, 209, 221, 209},      // -104 - 20 + 104 < 0
      {{{0, 0, 2, 0}}, true, 76, 133, 76, 133},              // a local update's fixed window
  };
  for (const Case& c : cases) {
    load(c.points);
    MapGenerator.bLocalUpdate = c.local ? TRUE : FALSE;
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    const MapGenerator_Tile_Struct& t = MapGenerator_Tile;
    EXPECT_EQ(t.s16xmin, c.xmin);
    EXPECT_EQ(t.s16xmax, c.xmax);
    EXPECT_EQ(t.s16ymin, c.ymin);
    EXPECT_EQ(t.s16ymax, c.ymax);
    EXPECT_EQ(t.s16xmin_next, t.s16xmin);
    EXPECT_EQ(t.s32Data, static_cast<S32>(c.points.size()));
    EXPECT_TRUE(MapGenerator.bThreadOn);
    EXPECT_EQ(MapGenerator.s16SubArrayA[0][0], -1);
  }
}

TEST_F(GridderTest, ASingleSoundingMakesEveryCellWithin20MetresItsDepth) {
  struct Case {
    float depth;
    S16 value;
  } cases[] = {{2.0F, 160}, {12.5F, 1000}};
  for (const Case& c : cases) {
    grid({{0, 0, c.depth, 0}});
    int valid = 0, nines = 0;
    for (S32 kx = 0; kx < MAPGENERATOR_SUB_SIZE; ++kx) {
      for (S32 ky = 0; ky < MAPGENERATOR_SUB_SIZE; ++ky) {
        const S32 dx = (kx - kMid) * 10, dy = (ky - kMid) * 10;
        const bool computed = kx >= 84 && ky >= 84 && kx % 2 == 0 && ky % 2 == 0;
        const S32 r2 = dx * dx + dy * dy;
        const S16 want = computed && r2 < 40000 ? mean_cell({{kMapGeneratorWeights[r2 >> 3], c.depth}}, 80.0) : -1;
        if (want >= 0) {
          ASSERT_TRUE(want == c.value || (c.value == 1000 && want == 999)) << want;
          nines += want == 999;
        }
        ASSERT_EQ(depth(kx, ky), want) << kx << "," << ky << " depth " << c.depth;
        ASSERT_EQ(bottom(kx, ky), -1);
        valid += want >= 0;
      }
    }
    EXPECT_EQ(valid, 305);  // computed cells closer than 20 m: a² + b² < 100 in steps of 2 m
    // 12.5 m gives 999 only where the single-precision quotient falls short.
    EXPECT_LT(nines, valid / 2);
  }
}

TEST_F(GridderTest, CellsAtTheNearBoundAndTheSinglePrecisionQuotient) {
  // A sounding offset from a cell by (dx, dy) decimetres.
  struct Case {
    S32 x, y;
    float depth;
    S32 kx, ky;
    S16 value;
  } cases[] = {
      {0, 0, 2.0F, 124, kMid, -1},     // r² 40000: not near
      {1, 0, 2.0F, 124, kMid, 160},    // r² 39601
      {-1, 0, 2.0F, 124, kMid, -1},    // r² 40401
      {0, 1, 2.0F, kMid, 124, 160},    // the same southward
      {0, -1, 2.0F, kMid, 124, -1},
      {0, 0, 12.5F, kMid, kMid, 1000},  // r² 0
      {-9, -6, 12.5F, kMid, kMid, 1000},  // r² 117, entry 14
      {-11, 0, 12.5F, kMid, kMid, 999},   // r² 121, entry 15
      {-10, -5, 12.5F, kMid, kMid, 999},  // r² 125, entry 15
      {-8, -8, 12.5F, kMid, kMid, 1000},  // r² 128, entry 16
  };
  for (const Case& c : cases) {
    grid_anchored({{c.x, c.y, c.depth, 0}});
    EXPECT_EQ(depth(c.kx, c.ky), c.value) << c.x << "," << c.y << " at " << c.kx << "," << c.ky;
  }
}

TEST_F(GridderTest, NearAndFarSoundingsWeighTogether) {
  // At 0 and 1 m two soundings weigh the same: the plain mean.
  grid_anchored({{0, 0, 2.0F, 0}, {-10, 0, 4.0F, 0}});
  EXPECT_EQ(depth(kMid, kMid), 240);
  // A sounding 25 m away weighs in where a nearer one makes the cell valid.
  grid_anchored({{0, 0, 2.0F, 0}, {-250, 0, 100.0F, 0}});
  const S32 wFar = kMapGeneratorWeights[62500 >> 3];
  EXPECT_EQ(depth(kMid, kMid), mean_cell({{45311083, 2.0F}, {wFar, 100.0F}}, 80.0));
  EXPECT_EQ(depth(kMid, kMid), 163);
  // 24 m and 1 m away.
  EXPECT_EQ(depth(kMid - 24, kMid), mean_cell({{45311083, 100.0F}, {kMapGeneratorWeights[57600 >> 3], 2.0F}}, 80.0));
  // 12 m from the first and 37 m from the second: the first alone.
  EXPECT_EQ(depth(kMid + 12, kMid), 160);
  // 20 m from the first and 45 m from the second: no data.
  EXPECT_EQ(depth(kMid + 20, kMid), -1);
}

TEST_F(GridderTest, TheBandDecidesWhoContributes) {
  const S32 w10m = 847871;  // r² 10000
  struct Case {
    const char* name;
    std::vector<Pt> points;
    S16 depth, bottom;
  } cases[] = {
      {"sounding alone", {{0, 0, 4.0F, 0}}, 320, -1},
      // Shoreline 10 m away pulls toward 0 with three times the weight: 302.
      {"shoreline beside a sounding", {{0, 0, 4.0F, 0}, {100, 0, 0.0F, 0}}, 302, -1},
      // Without shoreline every point is a sounding, a negative one too.
      {"depth only", {{0, 0, 4.0F, 0}, {100, 0, -1.0F, 0}},
       mean_cell({{45311083, 4.0F}, {w10m, -1.0F}}, 80.0), -1},
      // Shoreline only: the column is skipped.
      {"shoreline only", {{0, 0, 0.0F, 0}, {100, 0, 0.05F, 0}}, -1, -1},
      // Bottom type with shoreline: depth 0 adds weight only, the value counts.
      {"shoreline with bottom type", {{0, 0, 0.0F, 1.5F}}, -1, 15},
      {"sounding with bottom type", {{0, 0, 3.0F, 2.5F}}, 240, 25},
      // With bottom type and shoreline, a shallow 0.05 m sounding is a
      // sounding, not shoreline.
      {"bottom type, shoreline and shallow sounding",
       {{0, 0, 4.0F, 2.0F}, {100, 0, 0.0F, 0}, {-100, 0, 0.05F, 0}},
       mean_cell({{45311083, 4.0F}, {w10m, 0.05F}}, 80.0, 3 * S64{w10m}), 20},
  };
  for (const Case& c : cases) {
    grid_anchored(c.points);
    EXPECT_EQ(depth(kMid, kMid), c.depth) << c.name;
    EXPECT_EQ(bottom(kMid, kMid), c.bottom) << c.name;
  }
  // Shoreline-only: not a single cell written.
  // (0.1 in single precision is a little above 0.1: a sounding; 0.09 is not.)
  grid({{0, 0, 0.0F, 0}, {300, 300, 0.09F, 0}, {-300, 200, -0.09F, 0}});
  for (S32 kx = 0; kx < MAPGENERATOR_SUB_SIZE; ++kx) {
    for (S32 ky = 0; ky < MAPGENERATOR_SUB_SIZE; ++ky) ASSERT_EQ(depth(kx, ky), -1) << kx << "," << ky;
  }
}

TEST(GridderCells, ConversionsSaturateAndRefuseNonFiniteMeans) {
  const float inf = std::numeric_limits<float>::infinity();
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float q;
    double scale;
    S16 cell;
  } cases[] = {
      {2.0F, 80.0, 160},        {409.5F, 80.0, 32760},  {409.6F, 80.0, 32767},  {500.0F, 80.0, 32767},
      {3276.7F, 10.0, 32766},   {3276.8F, 10.0, 32767}, {1e30F, 10.0, 32767},   {inf, 80.0, -1},
      {-inf, 80.0, -1},         {nan, 80.0, -1},        {-0.5F, 80.0, -40},     {-500.0F, 80.0, -1},
      {-409.6F, 80.0, -32768},  {12.4999990F, 80.0, 999},
  };
  for (const Case& c : cases) EXPECT_EQ(U_MAPGENERATOR_s16CellOf(c.q, c.scale), c.cell) << c.q << " x " << c.scale;
}

TEST_F(GridderTest, DepthsPastTheCellRangeSaturate) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  grid({{0, 0, 600.0F, 5000.0F}});
  EXPECT_EQ(depth(kMid, kMid), 32767);
  EXPECT_EQ(bottom(kMid, kMid), 32767);
  EXPECT_EQ(depth(kMid + 18, kMid), 32767);
  grid({{0, 0, 409.7F, 0}});
  EXPECT_EQ(depth(kMid, kMid), 32767);
  // A non-finite depth among soundings leaves the cells it reaches without data.
  grid({{0, 0, 4.0F, 0}, {50, 0, nan, 0}});
  EXPECT_EQ(depth(kMid, kMid), -1);
  grid({{0, 0, 4.0F, 0}, {50, 0, std::numeric_limits<float>::infinity(), 0}});
  EXPECT_EQ(depth(kMid, kMid), -1);
}

// Columns whose band holds soundings or bottom type, in gridding order.
std::vector<S32> data_columns(const std::vector<Pt>& points, S16 xmin, S16 xmax) {
  std::vector<S32> cols;
  for (S32 kx = xmin; kx < xmax; kx += 2) {
    for (const Pt& p : points) {
      const S32 dx = p.x - (kx - kMid) * 10;
      if (dx >= -299 && dx <= 299 && (static_cast<double>(p.depth) > 0.1 || p.bt > 0.0F)) {
        cols.push_back(kx);
        break;
      }
    }
  }
  return cols;
}

std::vector<Pt> random_points(std::mt19937& rng, int count) {
  std::uniform_int_distribution<S32> pos(-1370, 1370);
  std::uniform_int_distribution<int> kind(0, 9);
  std::uniform_real_distribution<float> dep(0.2F, 60.0F);
  std::vector<Pt> pts;
  // Clusters leave gaps of columns without data.
  const S32 cx = pos(rng), cy = pos(rng);
  for (int i = 0; i < count; ++i) {
    Pt p{std::clamp(cx + pos(rng) / 4, -1370, 1370), std::clamp(cy + pos(rng) / 4, -1370, 1370), dep(rng), 0.0F};
    const int k = kind(rng);
    if (k == 0) p.depth = 0.0F;      // shoreline
    if (k <= 3) p.bt = dep(rng) / 10;  // bottom type
    pts.push_back(p);
  }
  return pts;
}

TEST_F(GridderTest, ABudgetOfZeroGridsOneColumnWithDataPerCall) {
  std::mt19937 rng(133);
  for (int round = 0; round < 5; ++round) {
    const std::vector<Pt> pts = random_points(rng, 40);
    load(pts);
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    const MapGenerator_Tile_Struct& t = MapGenerator_Tile;
    const std::vector<S32> cols = data_columns(pts, t.s16xmin, t.s16xmax);
    ASSERT_FALSE(cols.empty());
    size_t calls = 0;
    for (;; ++calls) {
      ASSERT_LE(calls, cols.size()) << "more calls than columns with data";
      const BOOLEAN done = U_MAPGENERATOR_bTileMapper_V2_RunGridder(0);
      if (calls < cols.size()) {
        EXPECT_GE(t.s16xmin_next, cols[calls] + 2) << "call " << calls;
        if (!done) {
          EXPECT_EQ(t.s16xmin_next, cols[calls] + 2);
        }
      }
      svc_clock::advance_ms(1);
      if (done) break;
    }
    // One call per data column, and one more when the last of them leaves
    // columns without data behind it.
    const size_t extra = cols.back() + 2 < t.s16xmax ? 1 : 0;
    EXPECT_EQ(calls + 1, cols.size() + extra);
    EXPECT_TRUE(t.bGridderDone);
    EXPECT_GE(t.s16xmin_next, t.s16xmax);
    // A call after the end returns TRUE at once.
    EXPECT_TRUE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(0));
  }
}

TEST_F(GridderTest, AnySequenceOfBudgetsGivesTheArraysOfOneLongCall) {
  static S16 wantA[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];
  static S16 wantBT[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];
  std::mt19937 rng(20261214);
  std::uniform_int_distribution<int> budget(0, 3);
  std::uniform_int_distribution<int> step(0, 120);
  for (int round = 0; round < 12; ++round) {
    const std::vector<Pt> pts = random_points(rng, 10 + round * 40);
    load(pts);
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    ASSERT_TRUE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(1000000));
    std::memcpy(wantA, MapGenerator.s16SubArrayA, sizeof wantA);
    std::memcpy(wantBT, MapGenerator.s16SubArrayA_bt, sizeof wantBT);

    load(pts);
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    int calls = 0;
    while (!U_MAPGENERATOR_bTileMapper_V2_RunGridder(budget(rng) == 0 ? 80 : 0)) {
      ASSERT_LT(++calls, MAPGENERATOR_SUB_SIZE);
      svc_clock::advance_ms(static_cast<U64>(step(rng)));
    }
    EXPECT_EQ(std::memcmp(wantA, MapGenerator.s16SubArrayA, sizeof wantA), 0) << "round " << round;
    EXPECT_EQ(std::memcmp(wantBT, MapGenerator.s16SubArrayA_bt, sizeof wantBT), 0) << "round " << round;
  }
}

TEST_F(GridderTest, SlicesCutWhileTheClockMovesGiveTheArraysOfOneLongCall) {
  // Another thread moves the virtual clock on while the gridder works, so
  // slices of a few milliseconds end after columns that no test chooses: the
  // arrays must not depend on where they end.
  static S16 wantA[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];
  static S16 wantBT[MAPGENERATOR_SUB_SIZE][MAPGENERATOR_SUB_SIZE];
  std::mt19937 rng(8080);
  std::uniform_int_distribution<int> budget(1, 4);
  for (int round = 0; round < 4; ++round) {
    const std::vector<Pt> pts = random_points(rng, 2000);
    load(pts);
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    ASSERT_TRUE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(1000000));
    std::memcpy(wantA, MapGenerator.s16SubArrayA, sizeof wantA);
    std::memcpy(wantBT, MapGenerator.s16SubArrayA_bt, sizeof wantBT);

    load(pts);
    U_MAPGENERATOR_vTileMapper_V2_Setup();
    std::atomic<bool> stop{false};
    std::thread ticker([&] {
      while (!stop.load()) svc_clock::advance_ms(1);
    });
    while (!U_MAPGENERATOR_bTileMapper_V2_RunGridder(budget(rng))) {
    }
    stop.store(true);
    ticker.join();
    EXPECT_EQ(std::memcmp(wantA, MapGenerator.s16SubArrayA, sizeof wantA), 0) << "round " << round;
    EXPECT_EQ(std::memcmp(wantBT, MapGenerator.s16SubArrayA_bt, sizeof wantBT), 0) << "round " << round;
  }
}

TEST_F(GridderTest, ACancelEndsTheSubTileAfterOneColumn) {
  const std::vector<Pt> pts = {{-300, 0, 3.0F, 0}, {0, 0, 3.0F, 0}, {300, 0, 3.0F, 0}};
  load(pts);
  U_MAPGENERATOR_vTileMapper_V2_Setup();
  const S16 first = MapGenerator_Tile.s16xmin;
  U_MAPGENERATOR_vCancelMapping();
  EXPECT_EQ(MapGenerator.s16TileProcessing, -1);
  EXPECT_TRUE(MapGenerator.bThreadCancelFlag);
  EXPECT_TRUE(U_MAPGENERATOR_bTileMapper_V2_RunGridder(80));
  EXPECT_EQ(MapGenerator.s16TileNext, 1000);
  EXPECT_FALSE(MapGenerator.bThreadOn);
  EXPECT_FALSE(MapGenerator.bThreadCancelFlag);
  EXPECT_EQ(MapGenerator_Tile.s16xmin_next, first + 2);
  // Not gridding: a cancel leaves no request behind.
  U_MAPGENERATOR_vCancelMapping();
  EXPECT_FALSE(MapGenerator.bThreadCancelFlag);
}

}  // namespace
