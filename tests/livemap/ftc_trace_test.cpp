// The contour-follow request end to end on the shared grid: depth and
// bottom-type seeding, the trace of ramps, hollows and rings, its limits, the
// orientation of the halves and what is published.
#include <gtest/gtest.h>

#include <cmath>
#include <thread>

#include "ftc_env.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/log_capture.h"

namespace ftc_trace_test {

using ftc_test::bt_grid;
using ftc_test::depth_grid;
using ftc_test::fill;
using ftc_test::TracerTest;
using ftc_test::lat_of;
using ftc_test::lon_of;
using ftc_test::trace_map;

// Depth 3 m + 0.2 m per cell east of x = 400, in 1/80 m.
S32 ramp(S32 x, S32) { return 240 + 16 * (x - 400); }

TEST_F(TracerTest, RampSeedsBesideTheCursorAndPutsTheDeepSideRightOfA) {
  fill(depth_grid(), ramp);
  test_support::LogCapture log;
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 1);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  // The tenth offset of the spiral, (2, -1), is the first shallow-side cell.
  EXPECT_EQ(f.s32HitX, 509);
  EXPECT_EQ(f.s32HitY, 506);
  EXPECT_EQ(f.s32FTCContourMultiplier, 24);
  EXPECT_TRUE(log.contains("FTC closest contour, index on main grid: 509, 506, depth: 24.800000\n"));
  EXPECT_TRUE(log.contains("dGrad: -16.000000"));
  EXPECT_TRUE(log.contains("FTC, gradient negative, flipping buffer!"));
  // The line is the column x = 509 over the window y 1 … 1015: A runs north.
  ASSERT_EQ(f.s32Ind_A_Index, 506);
  ASSERT_EQ(f.s32Ind_B_Index, 510);
  for (S32 i = 0; i < f.s32Ind_A_Index; ++i) {
    EXPECT_EQ(f.s32IndX_A[i], 509);
    EXPECT_EQ(f.s32IndY_A[i], 506 - i);
  }
  for (S32 i = 0; i < f.s32Ind_B_Index; ++i) {
    EXPECT_EQ(f.s32IndX_B[i], 509);
    EXPECT_EQ(f.s32IndY_B[i], 506 + i);
  }
  EXPECT_EQ(f.dFTCContourDpt, 24.000000000000004);
  EXPECT_EQ(f.s32FTCDirection, 1);
  EXPECT_EQ(f.s32FTCSideSelected, -1);
  EXPECT_EQ(f.bFTCDataValid, TRUE);
  EXPECT_EQ(f.bFTCIsLoop, FALSE);
  EXPECT_EQ(f.s32ActiveTraceMode, MW_FOLLOW_CONTOUR_TRACEMODE_2D);
  const MWShmFTCResult_Struct& r = MWShmFTCResult;
  EXPECT_EQ(r.s32FTCStatus, MW_FOLLOW_CONTOUR_QUERY_RESULT);
  EXPECT_EQ(r.dFTCContourDeptm, 24.000000000000004);
  EXPECT_EQ(r.s32FTCPointsA, 60);
  EXPECT_EQ(r.s32FTCPointsB, 60);
  EXPECT_EQ(r.s32FTCPointsHL, 0);
  EXPECT_EQ(r.bFTCRouteHasOffset, FALSE);
  EXPECT_DOUBLE_EQ(r.dLatA[0], lat_of(506));
  EXPECT_DOUBLE_EQ(r.dLonA[0], lon_of(509));
  EXPECT_DOUBLE_EQ(r.dLatA[59], lat_of(506 - 413));
  EXPECT_DOUBLE_EQ(r.dLatB[1], lat_of(506 + 7));
  EXPECT_TRUE(log.contains("FTC shm updated, contour depth: 24.000000, shmPointsA: 60, shmPointsB: 60\n"));
  EXPECT_TRUE(log.contains("point find 506, 510\n"));
}

struct BandCase {
  bool useOffset;
  float offset;
  double interval;
  const char* logged;
  S32 band;
  double depth;
};

TEST_F(TracerTest, IntervalAndLakeOffsetBandTheDepth) {
  // 17.4 m west of x = 508, 20 m from it on.
  fill(depth_grid(), [](S32 x, S32) { return x <= 507 ? 1392 : 1600; });
  const BandCase cases[] = {
      {true, 0.5F, 2.0, "depth: 17.900000\n", 8, 16.0},
      {false, 0.5F, 2.0, "depth: 17.400000\n", 8, 16.0},
      {true, 3.0F, 2.0, "depth: 20.400000\n", 10, 20.0},
      {false, 0.0F, 5.0, "depth: 17.400000\n", 3, 15.0},
  };
  for (const BandCase& c : cases) {
    LiveMapper.bUseDptOffset = c.useOffset ? TRUE : FALSE;
    LiveMapper.fDptOffset = c.offset;
    test_support::LogCapture log;
    EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), c.interval, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0),
              1);
    EXPECT_TRUE(log.contains(std::string("index on main grid: 507, 507, ") + c.logged)) << c.logged;
    EXPECT_EQ(MapGenerator_FTCData.s32FTCContourMultiplier, c.band);
    EXPECT_EQ(MapGenerator_FTCData.dFTCContourDpt, c.band * 0.0125 * (c.interval * 80.0));
    EXPECT_NEAR(MapGenerator_FTCData.dFTCContourDpt, c.depth, 1e-12);
    EXPECT_EQ(MapGenerator_FTCData.s32IndX_A[1], 507);
  }
}

TEST_F(TracerTest, DepthSeedReachesFiveCellsFromTheCursor) {
  // A deeper column at x = cursor + 6 puts the line five cells east.
  fill(depth_grid(), [](S32 x, S32) { return x >= 513 ? 800 : 400; });
  EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(lat_of(507), lon_of(507), 1.0, 0.0F), TRUE);
  // The ring of radius 5 reaches x + 5 first at its south-east corner.
  EXPECT_EQ(MapGenerator_FTCData.s32HitX, 512);
  EXPECT_EQ(MapGenerator_FTCData.s32HitY, 512);
  fill(depth_grid(), [](S32 x, S32) { return x >= 514 ? 800 : 400; });
  test_support::LogCapture log;
  EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(lat_of(507), lon_of(507), 1.0, 0.0F), FALSE);
  EXPECT_TRUE(log.contains("FTC no close contour found in 5x5 patch\n"));
  EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), MW_FOLLOW_CONTOUR_TRACEMODE_NONE);
}

TEST_F(TracerTest, DepthSeedRefusesCellsOutsideTheMapAndBadInput) {
  // A band step every third column: every cell has a line within two cells.
  fill(depth_grid(), [](S32 x, S32) { return 400 + 80 * (x / 3); });
  S16 range[4] = {100, 600, 200, 700};
  std::memcpy(MapGenerator.s16M2MRange, range, sizeof range);
  struct Case {
    S32 x, y;
    double interval;
    bool found;
  } cases[] = {
      {100, 200, 1.0, true},  {99, 200, 1.0, false},  {599, 699, 1.0, true},
      {600, 300, 1.0, false}, {300, 700, 1.0, false}, {300, 199, 1.0, false},
      {300, 300, 0.0, false}, {300, 300, -1.0, false}, {300, 300, std::nan(""), false},
      {300, 300, INFINITY, false},
  };
  for (const Case& c : cases) {
    MapGenerator_FTCData.s32ActiveTraceMode = 7;
    EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(lat_of(c.y), lon_of(c.x), c.interval, 0.0F), c.found ? TRUE : FALSE)
        << c.x << ", " << c.y << " interval " << c.interval;
    EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), c.found ? 1 : 0);
  }
  // Positions far off the map, or not numbers, are simply outside it.
  EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(1.0e300, -1.0e300, 1.0, 0.0F), FALSE);
  EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(std::nan(""), 0.0, 1.0, 0.0F), FALSE);
  EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(lat_of(300), lon_of(300), 1.0, std::nanf("")), FALSE);
  MWShmGrid.bValid = FALSE;
  EXPECT_EQ(U_MAPGENERATOR_bHasCloseContour(lat_of(300), lon_of(300), 1.0, 0.0F), FALSE);
}

struct BtCase {
  S32 cursor;
  S32 minimum;
  S32 blockValue;  // one cell of the 5 × 5 block, at (+2, +2)
  bool found;
};

TEST_F(TracerTest, BottomTypeSeedIsTheCursorCell) {
  const BtCase cases[] = {
      {17, 10, 12, true},   // at or above the minimum: the cursor
      {17, 17, 12, true},
      {17, 18, 18, false},  // nothing above the minimum in the block
      {17, 18, 19, true},   // a larger value in the block
      {-1, 0, 30, false},   // no data under the cursor
      {-5, 0, 30, false},
  };
  for (const BtCase& c : cases) {
    U_MAPGENERATOR_vClearArray(bt_grid());
    bt_grid()[507][507] = static_cast<S16>(c.cursor);
    bt_grid()[509][509] = static_cast<S16>(c.blockValue);
    test_support::LogCapture log;
    EXPECT_EQ(U_MAPGENERATOR_bHasBTContour(lat_of(507), lon_of(507), c.minimum), c.found ? TRUE : FALSE)
        << c.cursor << " " << c.minimum << " " << c.blockValue;
    EXPECT_EQ(U_MAPGENERATOR_s32GetActiveTraceMode(), c.found ? MW_FOLLOW_CONTOUR_TRACEMODE_BT : 0);
    if (c.found) {
      EXPECT_EQ(MapGenerator_FTCData.s32HitX, 507);
      EXPECT_EQ(MapGenerator_FTCData.s32HitY, 507);
      EXPECT_EQ(MapGenerator_FTCData.s32FTCContourMultiplier, c.cursor);
      EXPECT_TRUE(log.contains("FTC BT contour, index on main grid: 507, 507, BT: " + std::to_string(c.cursor)));
    } else if (c.cursor >= 0) {
      EXPECT_TRUE(log.contains("FTC no BT contour found \n"));
    }
  }
  // The block is 5 × 5: a larger value three cells off does not count.
  U_MAPGENERATOR_vClearArray(bt_grid());
  bt_grid()[507][507] = 17;
  bt_grid()[510][507] = 40;
  EXPECT_EQ(U_MAPGENERATOR_bHasBTContour(lat_of(507), lon_of(507), 18), FALSE);
  MWShmGrid.bValidBT = FALSE;
  bt_grid()[507][507] = 30;
  EXPECT_EQ(U_MAPGENERATOR_bHasBTContour(lat_of(507), lon_of(507), 18), FALSE);
}

TEST_F(TracerTest, BottomTypeLineIsTracedWithItsValue) {
  fill(bt_grid(), [](S32 x, S32) { return x <= 507 ? 17 : 30; });
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_BT, 10), 2);
  EXPECT_EQ(MapGenerator_FTCData.dFTCContourDpt, 1.7000000000000002);
  EXPECT_EQ(MWShmFTCResult.dFTCContourDeptm, 1.7000000000000002);
  EXPECT_EQ(MapGenerator_FTCData.s32ActiveTraceMode, MW_FOLLOW_CONTOUR_TRACEMODE_BT);
  // Higher values east: walking along A away from the seed they lie right,
  // so A runs north.
  EXPECT_EQ(MapGenerator_FTCData.s32IndY_A[1], 506);
  EXPECT_EQ(MapGenerator_FTCData.s32IndY_B[1], 508);
}

struct ModeCase {
  S32 mode;
  S32 bothFound;             // result when both seeds exist
  std::vector<const char*> order;  // the seedings' failure lines, in order, when none exists
};

TEST_F(TracerTest, TraceModeChoosesWhichSeedingRunsFirst) {
  const char* kDepth = "FTC no close contour found in 5x5 patch\n";
  const char* kBt = "FTC no BT contour found \n";
  const ModeCase cases[] = {
      {0, 2, {kBt}}, {2, 2, {kBt}}, {3, 2, {kBt, kDepth}}, {4, 1, {kDepth, kBt}}, {1, 1, {kDepth}}, {9, 2, {kBt}},
  };
  for (const ModeCase& c : cases) {
    SCOPED_TRACE(c.mode);
    fill(depth_grid(), ramp);
    fill(bt_grid(), [](S32 x, S32) { return x <= 507 ? 17 : 30; });
    EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, c.mode, 10), c.bothFound);
    fill(depth_grid(), [](S32, S32) { return 400; });
    fill(bt_grid(), [](S32, S32) { return 5; });
    test_support::LogCapture log;
    EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, c.mode, 10), 0);
    const std::string text = log.text();
    std::size_t at = 0;
    for (const char* line : c.order) {
      const std::size_t found = text.find(line, at);
      ASSERT_NE(found, std::string::npos) << line;
      at = found + 1;
    }
    EXPECT_EQ(log.count(kDepth) + log.count(kBt), static_cast<int>(c.order.size()));
  }
}

// Depth 10 m + 0.05 m per metre from (507, 488), in 1/80 m.
S32 hollow(S32 x, S32 y) {
  const double d = std::hypot(x - 507.0, y - 488.0);
  return static_cast<S32>((10.0 + 0.05 * d) * 80.0);
}

TEST_F(TracerTest, CircularHollowIsAClosedLoop) {
  fill(depth_grid(), hollow);
  test_support::LogCapture log;
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 1);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  EXPECT_TRUE(log.contains("FTC, contour is closed\n"));
  EXPECT_EQ(f.bFTCIsLoop, TRUE);
  ASSERT_EQ(f.s32Ind_A_Index, 113);
  ASSERT_EQ(f.s32Ind_B_Index, 113);
  EXPECT_EQ(f.s32IndX_A[112], f.s32HitX);
  EXPECT_EQ(f.s32IndY_A[112], f.s32HitY);
  for (S32 i = 0; i < 113; ++i) {
    EXPECT_EQ(f.s32IndX_B[i], f.s32IndX_A[112 - i]);
    EXPECT_EQ(f.s32IndY_B[i], f.s32IndY_A[112 - i]);
  }
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 9);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsB, 9);
  EXPECT_DOUBLE_EQ(MWShmFTCResult.dLatA[8], lat_of(f.s32IndY_A[56]));
  EXPECT_DOUBLE_EQ(MWShmFTCResult.dLatB[8], lat_of(f.s32IndY_B[56]));
}

struct GapCase {
  S32 width;  // rows of missing data across the ring, west of the centre, from row 488
  bool loop;
  S32 nA, nB;
  S32 pointsA, pointsB;
  const char* log;
};

TEST_F(TracerTest, GapInTheHollowIsMergedWhenItsEndsAreTwoCellsApart) {
  const GapCase cases[] = {
      {1, true, 112, 112, 9, 9, "FTC A, B endpoints are close, merging\n"},
      {2, false, 84, 27, 13, 5, "FTC, pointsA: 84, points B: 27\n"},
  };
  for (const GapCase& c : cases) {
    fill(depth_grid(), [&](S32 x, S32 y) { return x < 507 && y >= 488 && y < 488 + c.width ? -1 : hollow(x, y); });
    test_support::LogCapture log;
    EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 1);
    const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
    EXPECT_TRUE(log.contains(c.log)) << c.width;
    EXPECT_EQ(log.contains("endpoints are close"), c.loop);
    EXPECT_EQ(f.bFTCIsLoop, c.loop ? TRUE : FALSE);
    EXPECT_EQ(f.s32Ind_A_Index, c.nA);
    EXPECT_EQ(f.s32Ind_B_Index, c.nB);
    EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, c.pointsA);
    EXPECT_EQ(MWShmFTCResult.s32FTCPointsB, c.pointsB);
    // Both halves start on the seed.
    EXPECT_EQ(f.s32IndX_A[0], f.s32HitX);
    EXPECT_EQ(f.s32IndX_B[0], f.s32HitX);
    if (c.loop) {
      EXPECT_EQ(f.s32IndY_A[c.nA - 1], f.s32HitY);
    } else {
      // The open ends lie on either side of the gap, three rows apart.
      EXPECT_EQ(std::abs(f.s32IndY_A[c.nA - 1] - f.s32IndY_B[c.nB - 1]), 3);
    }
  }
}

TEST_F(TracerTest, CoverageOfEightCellsOrLessIsTooSmall) {
  struct Case {
    S32 block;  // side of a deeper square; the line around it spans block + 1
    bool traced;
  } cases[] = {{7, false}, {8, true}, {3, false}};
  for (const Case& c : cases) {
    fill(depth_grid(), [&](S32 x, S32 y) { return x >= 600 && x < 600 + c.block && y >= 600 && y < 600 + c.block ? 800 : 400; });
    MWShmFTCResult.s32FTCStatus = MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT;
    MapGenerator_FTCData.bFTCDataValid = TRUE;
    test_support::LogCapture log;
    EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(601), lon_of(599), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0),
              c.traced ? 1 : 0)
        << c.block;
    const std::string extent = std::to_string(c.block + 1);
    EXPECT_TRUE(log.contains("FTC, contour coverage X: " + extent + ", Y: " + extent + "\n"));
    EXPECT_EQ(log.contains("FTC, contour coverage too small!\n"), !c.traced);
    EXPECT_EQ(MapGenerator_FTCData.bFTCDataValid, c.traced ? TRUE : FALSE);
    EXPECT_EQ(MWShmFTCResult.s32FTCStatus,
              c.traced ? MW_FOLLOW_CONTOUR_QUERY_RESULT : MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT);
    // The halves hold the line either way: 4 · block cells, A ending on the seed.
    EXPECT_EQ(MapGenerator_FTCData.s32Ind_A_Index, 4 * c.block + 1);
  }
}

// Shallow columns at even x from 100 (band 1 at 1 m), each beside a deeper
// one (band 10), rows 10 … 1009; the last shallow column holds `last` cells.
// Every shallow cell is on the line: 8000 + last marked cells.
void columns(S32 last) {
  fill(depth_grid(), [&](S32 x, S32 y) {
    if (x < 100 || x > 117 || y < 10 || y > 1009) return -1;
    if (x % 2 == 1) return 800;
    return x < 116 || y < 10 + last ? 80 : -1;
  });
}

TEST_F(TracerTest, TraceGivesUpAboveOneCellLessThanTheArrays) {
  columns(191);  // 8191 marked cells
  ASSERT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(12), lon_of(100), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 1);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ASSERT_EQ(f.s32Ind_A_Index + f.s32Ind_B_Index, 1001);
  const S32 nA = f.s32Ind_A_Index;
  const S32 a1 = f.s32IndY_A[1];
  for (S32 last : {192, 193}) {
    columns(last);
    test_support::LogCapture log;
    EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(12), lon_of(100), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 0);
    EXPECT_TRUE(log.contains("exiting FTC tracing, too many pixels...\n"));
    // What the last trace left stays, the seed's mode too.
    EXPECT_EQ(f.s32Ind_A_Index, nA);
    EXPECT_EQ(f.s32IndY_A[1], a1);
    EXPECT_EQ(f.bFTCDataValid, TRUE);
    EXPECT_EQ(f.s32ActiveTraceMode, MW_FOLLOW_CONTOUR_TRACEMODE_2D);
    EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_QUERY_RESULT);
  }
}

TEST_F(TracerTest, AlternatingBandsMarkTooManyCells) {
  fill(depth_grid(), [](S32 x, S32 y) {
    if (x < 200 || x >= 330 || y < 200 || y >= 330) return -1;
    return x % 2 == 0 ? 80 : 800;
  });
  test_support::LogCapture log;
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(250), lon_of(200), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 0);
  EXPECT_TRUE(log.contains("exiting FTC tracing, too many pixels...\n"));
}

// A bottom-type line along row 500 from x 496 to 507 with larger values on
// the row `side`: seeded at (500, 500), A takes the 7 cells east, B the 4
// west, so B is shorter than six and the chord joins the two ends.
void short_line(S32 side) {
  U_MAPGENERATOR_vClearArray(bt_grid());
  for (S32 x = 496; x <= 507; ++x) {
    bt_grid()[x][500] = 5;
    bt_grid()[x][side] = 9;
  }
}

TEST_F(TracerTest, ShortHalvesAreOrientedByTheChordBetweenTheirEnds) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  // Stale cells in B that the chord must not use.
  for (S32 i = 0; i < 8; ++i) {
    MapGenerator_FTCData.s32IndX_B[i] = 900;
    MapGenerator_FTCData.s32IndY_B[i] = 100 + 50 * i;
  }
  short_line(501);
  test_support::LogCapture log;
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(500), lon_of(500), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_BT, 0), 2);
  EXPECT_TRUE(log.contains("ddx: 0.000000, ddy: 1.000000, s32dx1: 0, s32dy1: 11\n"));
  EXPECT_TRUE(log.contains("s32FTCDirection: 1, dGrad: 4.000000\n"));
  EXPECT_EQ(f.s32Ind_A_Index, 8);
  EXPECT_EQ(f.s32Ind_B_Index, 5);
  EXPECT_EQ(f.s32IndX_A[7], 507);
  EXPECT_EQ(f.s32IndX_B[4], 496);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 0);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsB, 0);

  short_line(499);
  EXPECT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(500), lon_of(500), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_BT, 0), 2);
  EXPECT_TRUE(log.contains("s32FTCDirection: -1, dGrad: -4.000000\n"));
  EXPECT_EQ(f.s32Ind_A_Index, 5);
  EXPECT_EQ(f.s32Ind_B_Index, 8);
  EXPECT_EQ(f.s32IndX_A[4], 496);
  EXPECT_EQ(f.s32IndX_B[7], 507);
}

TEST_F(TracerTest, RequestWaitsForTheGridLockBeforeSeeding) {
  fill(depth_grid(), ramp);
  trace_map()[600][600] = 77;
  S32 result = -1;
  std::thread requester;
  {
    const MutexGuard lock(RES_MWL_BUFFER);
    requester = std::thread(
        [&] { result = U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0); });
    EXPECT_TRUE(test_support::eventually([] { return MUTEX_u32Waiters(RES_MWL_BUFFER) == 1; }));
    // The writer still owns the grid: nothing seeded, nothing marked.
    EXPECT_EQ(MapGenerator_FTCData.s32ActiveTraceMode, MW_FOLLOW_CONTOUR_TRACEMODE_NONE);
    EXPECT_EQ(trace_map()[600][600], 77);
    EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_INVALID);
  }
  requester.join();
  EXPECT_EQ(result, 1);
  EXPECT_EQ(trace_map()[600][600], -1);
  EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_QUERY_RESULT);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MWL_BUFFER), 0);
}

}  // namespace ftc_trace_test
