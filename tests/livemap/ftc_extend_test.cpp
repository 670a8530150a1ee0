// The followed contour served to the boat: the stretch ahead on open and
// closed paths in both directions, the traced cell behind a path point, and
// the shallowest gridded depth under the path.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

namespace ftc_extend_test {

constexpr double kRefLat = 47.25;
constexpr double kRefLong = 8.75;
constexpr double kMetresPerDegree = 111177.4733520388;

double lat_of(double y) { return kRefLat + (507.0 - y) * 8.99462786704589e-6; }
double lon_of(double x) {
  return kRefLong + (x - 507.0) / (kMetresPerDegree * std::cos(kRefLat * 0.017453292519943295));
}

// Inclusive runs of path indices, each ascending or descending.
std::vector<int> runs(std::initializer_list<std::pair<int, int>> parts) {
  std::vector<int> v;
  for (const auto& [from, to] : parts) {
    const int step = from <= to ? 1 : -1;
    for (int i = from;; i += step) {
      v.push_back(i);
      if (i == to) break;
    }
  }
  return v;
}

class FtcExtendTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    reset();
  }

  static void reset() {
    MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    d.dFTCRefLat = kRefLat;
    d.dFTCRefLong = kRefLong;
    d.s32Ind_D_Index = 0;
    d.s32Ind_A_Index = 0;
    d.s32Ind_B_Index = 0;
    d.s32FTCSideSelected = 1;
    d.bFTCIsLoop = FALSE;
    // What the extension must leave alone, and counts it must replace.
    MWShmFTCResult_Struct& r = MWShmFTCResult;
    r.s32FTCStatus = MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT;
    r.s32FTCPointsA = 77;
    r.s32FTCPointsB = 77;
    r.s32FTCPointsHL = 5;
    r.dFTCContourDeptm = 12.5;
    r.dFTCRouteOffsetm = 3.0;
    r.bFTCRouteHasOffset = TRUE;
  }

  // An open path along a row, 2 m between points.
  static void open_path(int n) {
    MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    for (int i = 0; i < n; ++i) {
      d.dIndX[i] = 300.0 + 2.0 * i;
      d.dIndY[i] = 400.25;
    }
    d.s32Ind_D_Index = n;
    d.bFTCIsLoop = FALSE;
  }

  // A closed path on a circle of 80 m around the map centre.
  static void loop_path(int n) {
    MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    for (int i = 0; i < n; ++i) {
      const double a = 2.0 * M_PI * i / n;
      d.dIndX[i] = 507.0 + 80.0 * std::cos(a);
      d.dIndY[i] = 507.0 + 80.0 * std::sin(a);
    }
    d.s32Ind_D_Index = n;
    d.bFTCIsLoop = TRUE;
  }

  static void extend_from(int m, S32 direction) {
    const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    EXPECT_EQ(U_MAPGENERATOR_bExtendFTCContour(lat_of(d.dIndY[m]), lon_of(d.dIndX[m]), direction), TRUE);
  }

  // The published stretch as path indices (-1 for a point that is none of
  // the path's), read from the side that the followed half selects.
  static std::vector<int> published() {
    const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    const bool a = d.s32FTCSideSelected == 1;
    const int count = a ? r.s32FTCPointsA : r.s32FTCPointsB;
    const double* lat = a ? r.dLatA : r.dLatB;
    const double* lon = a ? r.dLonA : r.dLonB;
    std::vector<int> v;
    for (int k = 0; k < count; ++k) {
      int found = -1;
      for (int i = 0; i < d.s32Ind_D_Index && found < 0; ++i) {
        if (std::fabs(lat[k] - lat_of(d.dIndY[i])) < 1e-10 && std::fabs(lon[k] - lon_of(d.dIndX[i])) < 1e-10) {
          found = i;
        }
      }
      v.push_back(found);
    }
    return v;
  }
};

// ---- Extension ----

struct ExtendCase {
  const char* name;
  bool loop;
  int n;
  S32 side;
  S32 direction;
  int from;
  std::vector<int> expected;
  const char* lap;  // the "second lap" numbers, or null when there is none
};

TEST_F(FtcExtendTest, TheStretchAheadFollowsTheSideDirectionAndShapeOfThePath) {
  const std::vector<ExtendCase> cases = {
      {"open forward from 10", false, 100, 1, 1, 10, runs({{10, 69}}), nullptr},
      {"open forward from 70", false, 100, 1, 1, 70, runs({{70, 99}}), nullptr},
      {"open forward from 40: exactly 60", false, 100, 1, 1, 40, runs({{40, 99}}), nullptr},
      {"open forward one before the end", false, 100, 1, 1, 98, runs({{98, 99}}), nullptr},
      {"open reverse from 10", false, 100, 1, -1, 10, runs({{10, 0}}), nullptr},
      {"open reverse from 80", false, 100, 1, -1, 80, runs({{80, 21}}), nullptr},
      {"open reverse from 59: exactly 60", false, 100, 1, -1, 59, runs({{59, 0}}), nullptr},
      {"open reverse one after the start", false, 100, 1, -1, 1, runs({{1, 0}}), nullptr},
      {"side B forward is the reverse", false, 100, 2, 1, 80, runs({{80, 21}}), nullptr},
      {"side B reverse is forward", false, 100, 2, -1, 10, runs({{10, 69}}), nullptr},
      {"side B without direction: forward", false, 100, 2, 0, 10, runs({{10, 69}}), nullptr},
      {"side A without direction: forward", false, 100, 1, 0, 10, runs({{10, 69}}), nullptr},
      {"loop forward from 180", true, 200, 1, 1, 180, runs({{180, 199}, {1, 40}}), "20, s32Data2: 40"},
      {"loop forward from 140: no lap", true, 200, 1, 1, 140, runs({{140, 199}}), nullptr},
      {"loop forward from 141", true, 200, 1, 1, 141, runs({{141, 199}, {1, 1}}), "59, s32Data2: 1"},
      {"loop forward from the end", true, 200, 1, 1, 199, runs({{199, 199}, {1, 59}}), "1, s32Data2: 59"},
      {"loop reverse from 10", true, 200, 1, -1, 10, runs({{10, 0}, {198, 150}}), "11, s32Data2: 49"},
      {"loop reverse from 100", true, 200, 1, -1, 100, runs({{100, 39}}), nullptr},
      {"loop reverse from 61", true, 200, 1, -1, 61, runs({{61, 0}}), nullptr},
      {"loop reverse from 59: no lap", true, 200, 1, -1, 59, runs({{59, 0}}), nullptr},
      {"loop reverse from 58", true, 200, 1, -1, 58, runs({{58, 0}, {198, 198}}), "59, s32Data2: 1"},
      {"loop reverse from the start", true, 200, 1, -1, 0, runs({{0, 0}, {198, 140}}), "1, s32Data2: 59"},
      {"loop of 9 forward from 0", true, 9, 1, 1, 0, runs({{0, 4}}), nullptr},
      {"loop of 9 forward from 7", true, 9, 2, -1, 7, runs({{7, 8}, {1, 3}}), "2, s32Data2: 3"},
      {"loop of 9 reverse from 8", true, 9, 1, -1, 8, runs({{8, 2}}), nullptr},
      {"loop of 9 reverse from 1", true, 9, 2, 1, 1, runs({{1, 0}, {7, 5}}), "2, s32Data2: 3"},
  };
  for (const ExtendCase& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    if (c.loop) {
      loop_path(c.n);
    } else {
      open_path(c.n);
    }
    MapGenerator_FTCData.s32FTCSideSelected = c.side;
    test_support::LogCapture log;
    extend_from(c.from, c.direction);
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    EXPECT_EQ(r.s32FTCStatus, MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT);
    EXPECT_EQ(published(), c.expected);
    EXPECT_EQ(c.side == 1 ? r.s32FTCPointsB : r.s32FTCPointsA, 0);
    const bool reverse = (c.side == 1 && c.direction < 0) || (c.side == 2 && c.direction > 0);
    EXPECT_EQ(log.count("U_MAPGENERATOR_bExtendFTCContour: reverse!"), reverse ? 1 : 0);
    EXPECT_EQ(log.count("s32IndMin: " + std::to_string(c.from) + "\n"), 1);
    EXPECT_EQ(log.count("second lap"), c.lap != nullptr ? 1 : 0);
    if (c.lap != nullptr) {
      EXPECT_EQ(log.count(std::string("second lap, s32Data: ") + c.lap + "\n"), 1);
    }
    // Fields that belong to the other publications stay as they were.
    EXPECT_EQ(r.s32FTCPointsHL, 5);
    EXPECT_EQ(r.dFTCContourDeptm, 12.5);
    EXPECT_EQ(r.dFTCRouteOffsetm, 3.0);
    EXPECT_EQ(r.bFTCRouteHasOffset, TRUE);
  }
}

TEST_F(FtcExtendTest, TheEndOfAnOpenPathPublishesAnEmptyStretch) {
  const struct {
    const char* name;
    S32 side;
    S32 direction;
    int from;
  } cases[] = {{"A forward at the last point", 1, 1, 99},
               {"A reverse at the first point", 1, -1, 0},
               {"B forward (reverse) at the first point", 2, 1, 0},
               {"B reverse (forward) at the last point", 2, -1, 99}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    reset();
    open_path(100);
    MapGenerator_FTCData.s32FTCSideSelected = c.side;
    test_support::LogCapture log;
    extend_from(c.from, c.direction);
    EXPECT_EQ(MWShmFTCResult.s32FTCStatus, MW_FOLLOW_CONTOUR_EXTEND_CONTOUR_RESULT);
    EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 0);
    EXPECT_EQ(MWShmFTCResult.s32FTCPointsB, 0);
    EXPECT_EQ(log.count("U_MAPGENERATOR_bExtendFTCContour: no data left\n"), 1);
  }
}

TEST_F(FtcExtendTest, PublishedPointsAreThePathInDegreesAroundTheTracesReference) {
  open_path(100);
  MapGenerator_FTCData.dIndX[12] = 321.75;
  MapGenerator_FTCData.dIndY[12] = 87.5;
  extend_from(10, 1);
  ASSERT_EQ(MWShmFTCResult.s32FTCPointsA, 60);
  // 507 - 87.5 = 419.5 m north of the reference; 185.25 m west of it.
  EXPECT_DOUBLE_EQ(MWShmFTCResult.dLatA[2], kRefLat + 419.5 * 8.99462786704589e-6);
  EXPECT_DOUBLE_EQ(MWShmFTCResult.dLonA[2],
                   kRefLong - 185.25 / (111177.4733520388 * std::cos(47.25 * 0.017453292519943295)));
}

TEST_F(FtcExtendTest, TheNearestPointWinsAndTiesGoToTheLowerIndex) {
  open_path(100);
  // The path comes back over point 10 as point 30.
  MapGenerator_FTCData.dIndX[30] = MapGenerator_FTCData.dIndX[10];
  MapGenerator_FTCData.dIndY[30] = MapGenerator_FTCData.dIndY[10];
  {
    test_support::LogCapture log;
    extend_from(30, 1);
    EXPECT_EQ(log.count("s32IndMin: 10\n"), 1);
    EXPECT_EQ(published().size(), 60U);
  }
  {
    // 0.7 m beside point 50, 1.3 m from point 51: point 50.
    test_support::LogCapture log;
    const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    EXPECT_EQ(U_MAPGENERATOR_bExtendFTCContour(lat_of(d.dIndY[50] + 0.3), lon_of(d.dIndX[50] + 0.7), 1), TRUE);
    EXPECT_EQ(log.count("s32IndMin: 50\n"), 1);
    EXPECT_EQ(log.count("dDistMin: 0.761577, "), 1);
  }
}

TEST_F(FtcExtendTest, AnEmptyLoopPublishesNothingInEitherDirection) {
  loop_path(0);
  for (const S32 direction : {1, -1}) {
    SCOPED_TRACE(direction);
    MWShmFTCResult.s32FTCPointsA = 77;
    extend_from(0, direction);
    EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 0);
    EXPECT_EQ(MWShmFTCResult.s32FTCPointsB, 0);
  }
}

// ---- Traced-point lookup ----

class FtcOriginalPointTest : public FtcExtendTest {
 protected:
  void SetUp() override {
    FtcExtendTest::SetUp();
    // Half A of 40 cells down a column, half B of 20 along a row; the path
    // of 30 points comes from every other cell of the followed half.
    MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    for (int i = 0; i < 40; ++i) {
      d.s32IndX_A[i] = 600;
      d.s32IndY_A[i] = 200 + i;
    }
    for (int i = 0; i < 20; ++i) {
      d.s32IndX_B[i] = 600 - i;
      d.s32IndY_B[i] = 200;
    }
    d.s32Ind_A_Index = 40;
    d.s32Ind_B_Index = 20;
    open_path(30);
    for (int i = 0; i < 30; ++i) d.s32IndIndex[i] = (i * 2 + 1) % 20;
  }

  // The lookup from processed point m; the written position or NaN.
  static std::pair<BOOLEAN, std::pair<double, double>> lookup(int m) {
    const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    double lat = NAN;
    double lon = NAN;
    const BOOLEAN ok = U_MAPGENERATOR_bGetOriginalPoint(lat_of(d.dIndY[m]), lon_of(d.dIndX[m]), &lat, &lon);
    return {ok, {lat, lon}};
  }
};

TEST_F(FtcOriginalPointTest, APathPointLeadsBackToTheTracedCellItCameFrom) {
  const struct {
    S32 side;
    int from;
    int cell;  // the traced cell of the side expected
  } cases[] = {
      {1, 7, 15},   // s32IndIndex[7] = 15
      {1, 29, 19},  // point 29 < 40 cells: s32IndIndex[29] = 19
      {2, 19, 19},  // the last index below B's 20 cells
      {2, 20, 1},   // 20 is not below B's count: index 0 is used, s32IndIndex[0] = 1
      {2, 29, 1},
  };
  const MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.from);
    MapGenerator_FTCData.s32FTCSideSelected = c.side;
    const auto [ok, pos] = lookup(c.from);
    ASSERT_EQ(ok, TRUE);
    const S32 x = c.side == 1 ? d.s32IndX_A[c.cell] : d.s32IndX_B[c.cell];
    const S32 y = c.side == 1 ? d.s32IndY_A[c.cell] : d.s32IndY_B[c.cell];
    EXPECT_DOUBLE_EQ(pos.first, lat_of(y));
    EXPECT_DOUBLE_EQ(pos.second, lon_of(x));
  }
}

TEST_F(FtcOriginalPointTest, TiesGoToTheLowerIndex) {
  MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  d.dIndX[25] = d.dIndX[4];
  d.dIndY[25] = d.dIndY[4];
  d.s32IndIndex[4] = 3;
  d.s32IndIndex[25] = 33;
  const auto [ok, pos] = lookup(25);
  ASSERT_EQ(ok, TRUE);
  EXPECT_DOUBLE_EQ(pos.first, lat_of(d.s32IndY_A[3]));
}

TEST_F(FtcOriginalPointTest, NoSideNoTraceOrAStaleIndexWritesNothing) {
  const struct {
    const char* name;
    S32 side;
    S32 countA;
    S32 countB;
    S32 index7;
  } cases[] = {
      {"no side chosen yet", -1, 40, 20, 15},
      {"side 3", 3, 40, 20, 15},
      {"side 0", 0, 40, 20, 15},
      {"A empty", 1, 0, 20, 15},
      {"B empty", 2, 40, 0, 15},
      {"B negative count", 2, 40, -3, 15},
      {"index map past the half", 1, 40, 20, 40},
      {"index map negative", 1, 40, 20, -1},
  };
  MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    d.s32FTCSideSelected = c.side;
    d.s32Ind_A_Index = c.countA;
    d.s32Ind_B_Index = c.countB;
    d.s32IndIndex[7] = c.index7;
    const auto [ok, pos] = lookup(7);
    EXPECT_EQ(ok, FALSE);
    EXPECT_TRUE(std::isnan(pos.first));
    EXPECT_TRUE(std::isnan(pos.second));
  }
  // The last cell of the half is still a valid target.
  d.s32FTCSideSelected = 1;
  d.s32Ind_A_Index = 40;
  d.s32IndIndex[7] = 39;
  EXPECT_EQ(lookup(7).first, TRUE);
}

// ---- Minimum depth ----

class FtcMinDepthTest : public FtcExtendTest {
 protected:
  void SetUp() override {
    FtcExtendTest::SetUp();
    MWShmGrid.s32CurrentArray = 0;
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth0);
    U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth1);
  }
  static void path(const std::vector<std::pair<double, double>>& points) {
    MapGenerator_FTCData_Struct& d = MapGenerator_FTCData;
    for (size_t i = 0; i < points.size(); ++i) {
      d.dIndX[i] = points[i].first;
      d.dIndY[i] = points[i].second;
    }
    d.s32Ind_D_Index = static_cast<S32>(points.size());
  }
};

TEST_F(FtcMinDepthTest, OnlyCellsInsideTheOuterRingWithDepthCount) {
  // Every cell that a point could fall on holds 800 (10 m); the ring's cells
  // too, so a point counts only through the bounds it falls within.
  const struct {
    double x, y;
    bool counts;
  } cases[] = {
      {0.4, 500.0, false},     // first index 0
      {0.6, 500.0, true},      // first index 1
      {500.0, 0.4, false},     // second index 0
      {500.0, 0.6, true},      // second index 1
      {1022.4, 500.0, true},   // first index 1022
      {1022.5, 500.0, false},  // first index 1023
      {500.0, 1022.4, true},
      {500.0, 1022.5, false},
      {-0.7, 500.0, false},  // -0.2 truncates to 0
      {-5000.0, 1e12, false},
      {NAN, 500.0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
    if (!std::isnan(c.x)) {
      const S32 xi = static_cast<S32>(std::clamp(std::trunc(c.x + 0.5), 0.0, 1023.0));
      const S32 yi = static_cast<S32>(std::clamp(std::trunc(c.y + 0.5), 0.0, 1023.0));
      MWShmGrid.s16Depth0[xi][yi] = 800;
    }
    path({{c.x, c.y}});
    double depth = -1.0;
    EXPECT_EQ(U_MAPGENERATOR_bGetFtcMinimumDepth(&depth), c.counts ? TRUE : FALSE);
    EXPECT_EQ(depth, c.counts ? 10.0 : 0.0);
  }
}

TEST_F(FtcMinDepthTest, TheShallowestPositiveValueOfTheCurrentArrayIsTheAnswer) {
  MWShmGrid.s16Depth0[10][20] = 0;     // no depth
  MWShmGrid.s16Depth0[11][20] = 1000;  // 12.5 m
  MWShmGrid.s16Depth0[12][20] = 243;   // 3.0375 m
  MWShmGrid.s16Depth0[13][20] = 401;
  MWShmGrid.s16Depth1[11][20] = 80;  // only in the other array
  path({{10.0, 20.0}, {11.2, 19.6}, {12.0, 20.3}, {13.0, 20.0}});
  double depth = -1.0;
  EXPECT_EQ(U_MAPGENERATOR_bGetFtcMinimumDepth(&depth), TRUE);
  EXPECT_EQ(depth, 243 * 0.0125);

  MWShmGrid.s32CurrentArray = 1;
  EXPECT_EQ(U_MAPGENERATOR_bGetFtcMinimumDepth(&depth), TRUE);
  EXPECT_EQ(depth, 1.0);

  // A point past the path's count is not looked at.
  MWShmGrid.s32CurrentArray = 0;
  MapGenerator_FTCData.s32Ind_D_Index = 2;
  EXPECT_EQ(U_MAPGENERATOR_bGetFtcMinimumDepth(&depth), TRUE);
  EXPECT_EQ(depth, 12.5);
}

TEST_F(FtcMinDepthTest, NoDepthUnderThePathWritesZero) {
  double depth = -1.0;
  EXPECT_EQ(U_MAPGENERATOR_bGetFtcMinimumDepth(&depth), FALSE);  // empty path
  EXPECT_EQ(depth, 0.0);
  MWShmGrid.s16Depth0[30][30] = 0;
  path({{30.0, 30.0}, {31.0, 30.0}});  // 0 and -1
  depth = -1.0;
  EXPECT_EQ(U_MAPGENERATOR_bGetFtcMinimumDepth(&depth), FALSE);
  EXPECT_EQ(depth, 0.0);
}

// The query reads under RES_MWL_BUFFER: a writer that, as the grid writer
// does under the mutex, switches to the other array, clears it and fills it
// again is never seen half-way, so the path always has its depth.
TEST_F(FtcMinDepthTest, AGridSwitchedUnderTheMutexIsNeverReadHalfWay) {
  path({{100.0, 100.0}, {900.0, 900.0}});
  MWShmGrid.s16Depth0[100][100] = 800;
  std::atomic<bool> done{false};
  std::thread writer([&] {
    S16 value = 800;
    for (int i = 0; i < 200; ++i) {
      const MutexGuard lock(RES_MWL_BUFFER);
      MWShmGrid.s32CurrentArray = MWShmGrid.s32CurrentArray == 0 ? 1 : 0;
      S16(*to)[MWSHMGRID_SIZE] = MWShmGrid.s32CurrentArray == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
      U_MAPGENERATOR_vClearArray(to);
      value = value == 800 ? 400 : 800;
      to[100][100] = value;
      to[900][900] = static_cast<S16>(value + 1);
    }
    done.store(true);
  });
  int reads = 0;
  int wrong = 0;
  while (!done.load()) {
    double depth = 0.0;
    if (U_MAPGENERATOR_bGetFtcMinimumDepth(&depth) != TRUE || (depth != 10.0 && depth != 5.0)) ++wrong;
    ++reads;
  }
  writer.join();
  EXPECT_EQ(wrong, 0) << "of " << reads;
}

}  // namespace ftc_extend_test
