// The live mapper's contour-follow entry points that build on a trace: the
// three that pass their arguments on, and the new trace from a place on the
// followed path.
#include <gtest/gtest.h>

#include <cstring>
#include <memory>

#include "ftc_env.h"
#include "livemap/u_mapgenerator_path.h"
#include "support/log_capture.h"

namespace ftc_entry_test {

using ftc_test::depth_grid;
using ftc_test::fill;
using ftc_test::lat_of;
using ftc_test::lon_of;
using ftc_test::TracerTest;

// Depth 3 m + 0.2 m per cell east of x = 400: the 24 m line is column 509.
void trace_ramp() {
  fill(depth_grid(), [](S32 x, S32) { return 240 + 16 * (x - 400); });
  ASSERT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 1);
}

void expect_equal(const MWShmFTCResult_Struct& a, const MWShmFTCResult_Struct& b) {
  EXPECT_EQ(a.s32FTCStatus, b.s32FTCStatus);
  EXPECT_EQ(a.s32FTCPointsA, b.s32FTCPointsA);
  EXPECT_EQ(a.s32FTCPointsB, b.s32FTCPointsB);
  EXPECT_EQ(a.s32FTCPointsHL, b.s32FTCPointsHL);
  for (S32 i = 0; i < FTC_RESULT_POINTS; ++i) {
    EXPECT_EQ(a.dLatA[i], b.dLatA[i]);
    EXPECT_EQ(a.dLonA[i], b.dLonA[i]);
    EXPECT_EQ(a.dLatB[i], b.dLatB[i]);
    EXPECT_EQ(a.dLonB[i], b.dLonB[i]);
    EXPECT_EQ(a.dLatHL[i], b.dLatHL[i]);
    EXPECT_EQ(a.dLonHL[i], b.dLonHL[i]);
  }
  EXPECT_EQ(a.dFTCContourDeptm, b.dFTCContourDeptm);
  EXPECT_EQ(a.dFTCRouteOffsetm, b.dFTCRouteOffsetm);
  EXPECT_EQ(a.bFTCRouteHasOffset, b.bFTCRouteHasOffset);
}

// Runs `call` twice from the same tracer data, once through the live mapper
// and once straight, and expects the same result and the same publication.
template <typename Live, typename Direct>
void expect_same(Live live, Direct direct) {
  auto start = std::make_unique<MapGenerator_FTCData_Struct>();
  std::memcpy(start.get(), &MapGenerator_FTCData, sizeof MapGenerator_FTCData);
  const MWShmFTCResult_Struct before = MWShmFTCResult;
  const BOOLEAN bLive = live();
  const MWShmFTCResult_Struct viaLive = MWShmFTCResult;
  std::memcpy(&MapGenerator_FTCData, start.get(), sizeof MapGenerator_FTCData);
  MWShmFTCResult = before;
  const BOOLEAN bDirect = direct();
  EXPECT_EQ(bLive, bDirect);
  expect_equal(viaLive, MWShmFTCResult);
}

TEST_F(TracerTest, UpdatesAndStretchesPassTheirArgumentsOn) {
  trace_ramp();
  expect_same([] { return U_LIVEMAPPER_bUpdateFTCContourSeg(2, -1, 3.0); },
              [] { return U_MAPGENERATOR_bUpdateFTCContourSeg(2, -1, 3.0); });
  EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT);
  expect_same([] { return U_LIVEMAPPER_bUpdateFTCContour(1, 5.0, FALSE); },
              [] { return U_MAPGENERATOR_bUpdateFTCContour(1, 5.0, FALSE); });
  EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT);
  const double dLat = lat_of(480);
  const double dLong = lon_of(509);
  expect_same([&] { return U_LIVEMAPPER_bExtendFTCContour(dLat, dLong, 1); },
              [&] { return U_MAPGENERATOR_bExtendFTCContour(dLat, dLong, 1); });
  EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT);
}

TEST_F(TracerTest, NewTraceFromAPlaceOnTheFollowedPath) {
  trace_ramp();
  ASSERT_EQ(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 0.0), TRUE);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ASSERT_GT(f.s32Ind_D_Index, 3);
  // A processed point and the traced cell it came from (half A runs north
  // along x = 509 from the seed (509, 506)).
  const S32 k = 3;
  const S32 cell = f.s32IndIndex[k];
  const S32 expectedY = f.s32IndY_A[cell];
  double dLat = 0.0, dLong = 0.0;
  U_MAPGENERATOR_vFTCGridToDeg(f.dIndX[k], f.dIndY[k], &dLat, &dLong);
  MWShmFTCResult.s32FTCStatus = MW_FOLLOW_CONTOUR_INVALID;
  test_support::LogCapture log;
  EXPECT_EQ(U_LIVEMAPPER_bExtendFTCContourSeg(dLat, dLong, 2, 0.0, 1.0), TRUE);
  EXPECT_TRUE(log.contains("U_LIVEMAPPER_bExtendFTCContourSeg: original lat "));
  EXPECT_TRUE(log.contains("U_LIVEMAPPER_bExtendFTCContourSeg: find new contour\n"));
  // Seeded as a depth line again, on the traced cell itself, with a
  // bottom-type minimum of 0 in the request.
  EXPECT_TRUE(log.contains("s32TraceMode: 1, s32BTDisplayMinRange: 0\n"));
  EXPECT_EQ(f.s32HitX, 509);
  EXPECT_EQ(f.s32HitY, expectedY);
  EXPECT_EQ(f.s32FTCSideSelected, 2);
  EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT);
}

TEST_F(TracerTest, NewTraceFailsWithoutATracedCellOrALine) {
  // No half chosen yet: no traced cell lies under any position.
  trace_ramp();
  test_support::LogCapture log;
  EXPECT_EQ(U_LIVEMAPPER_bExtendFTCContourSeg(lat_of(480), lon_of(509), 1, 0.0, 1.0), FALSE);
  EXPECT_TRUE(log.contains("U_LIVEMAPPER_bExtendFTCContourSeg: original lat "));
  EXPECT_FALSE(log.contains("find new contour"));
  EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_QUERY_RESULT);

  // A traced cell, but the grid no longer holds a line there.
  ASSERT_EQ(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 0.0), TRUE);
  fill(depth_grid(), [](S32, S32) { return 400; });
  EXPECT_EQ(U_LIVEMAPPER_bExtendFTCContourSeg(lat_of(480), lon_of(509), 1, 0.0, 1.0), FALSE);
  EXPECT_FALSE(log.contains("find new contour"));
  EXPECT_TRUE(log.contains("FTC no close contour found in 5x5 patch\n"));
  EXPECT_EQ(MapGenerator_FTCData.s32ActiveTraceMode, MW_FOLLOW_CONTOUR_TRACEMODE_NONE);
}

}  // namespace ftc_entry_test
