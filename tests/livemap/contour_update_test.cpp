// The offset paths of the contour-follow tracer on halves laid out by hand:
// the segment update (window, signed offset, stretch, index array, highlight)
// and the contour update (both halves joined through the seed), and the
// published highlight that never exceeds the result's 120 entries.
#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "ftc_env.h"
#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_path.h"
#include "support/log_capture.h"

namespace contour_update_test {

constexpr double kRefLat = 47.0;
constexpr double kRefLong = 8.0;
constexpr double kMetresPerDegree = 111177.4733520388;

struct Cell {
  S32 x, y;
};

// Saves the tracer's data and the result, and puts them back afterwards.
class ContourUpdateTest : public testing::Test {
 protected:
  void SetUp() override {
    saved_data_ = std::make_unique<MapGenerator_FTCData_Struct>(MapGenerator_FTCData);
    saved_result_ = std::make_unique<MWShmFTCResult_Struct>(MWShmFTCResult);
    MapGenerator_FTCData.dFTCRefLat = kRefLat;
    MapGenerator_FTCData.dFTCRefLong = kRefLong;
    MapGenerator_FTCData.s32FTCDirection = 1;
    MapGenerator_FTCData.s32FTCSideSelected = -1;
    MapGenerator_FTCData.bFTCIsLoop = FALSE;
    MWShmFTCResult = MWShmFTCResult_Struct{};
  }
  void TearDown() override {
    MapGenerator_FTCData = *saved_data_;
    MWShmFTCResult = *saved_result_;
  }

  static void set_half(bool bA, const std::vector<Cell>& cells) {
    MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
    S32* x = bA ? f.s32IndX_A : f.s32IndX_B;
    S32* y = bA ? f.s32IndY_A : f.s32IndY_B;
    for (size_t i = 0; i < cells.size(); ++i) {
      x[i] = cells[i].x;
      y[i] = cells[i].y;
    }
    (bA ? f.s32Ind_A_Index : f.s32Ind_B_Index) = static_cast<S32>(cells.size());
  }
  // An open straight line on the column x = 509 through the seed (509, 506):
  // A runs north, B south, the deeper water to the east.
  static void straight_line(S32 nA, S32 nB) {
    std::vector<Cell> a, b;
    for (S32 i = 0; i < nA; ++i) a.push_back({509, 506 - i});
    for (S32 i = 0; i < nB; ++i) b.push_back({509, 506 + i});
    set_half(true, a);
    set_half(false, b);
  }

  // Published degrees back to grid coordinates.
  static double grid_x(double lon) {
    return 507.0 + (lon - kRefLong) * kMetresPerDegree * std::cos(kRefLat * 0.017453292519943295);
  }
  static double grid_y(double lat) { return 507.0 + (kRefLat - lat) * kMetresPerDegree; }

  struct Point {
    double x, y;
  };
  static std::vector<Point> published(bool bA) {
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    std::vector<Point> out;
    const S32 n = bA ? r.s32FTCPointsA : r.s32FTCPointsB;
    for (S32 i = 0; i < n; ++i) {
      out.push_back({grid_x(bA ? r.dLonA[i] : r.dLonB[i]), grid_y(bA ? r.dLatA[i] : r.dLatB[i])});
    }
    return out;
  }
  static std::vector<Point> highlight() {
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    std::vector<Point> out;
    for (S32 i = 0; i < r.s32FTCPointsHL; ++i) out.push_back({grid_x(r.dLonHL[i]), grid_y(r.dLatHL[i])});
    return out;
  }

 private:
  std::unique_ptr<MapGenerator_FTCData_Struct> saved_data_;
  std::unique_ptr<MWShmFTCResult_Struct> saved_result_;
};

// Half A, 84 cells, 10 m: the window is min(max(28, 40), 42), the path lies
// 10 m to the east (the deeper side), thinned, and goes out whole into A.
TEST_F(ContourUpdateTest, SegmentOfHalfAMovesToTheDeeperSide) {
  straight_line(84, 27);
  test_support::LogCapture log;
  EXPECT_EQ(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 10.0), TRUE);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const MWShmFTCResult_Struct& r = MWShmFTCResult;
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: FTC, s32MaxDeLoopRange: 40\n")) << log.text();
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: OffsetRoute 10.000000\n")) << log.text();
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: s32FTCSideSelected 1\n")) << log.text();
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: side: 1\n")) << log.text();
  EXPECT_EQ(r.s32FTCStatus, MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT);
  EXPECT_EQ(f.s32FTCSideSelected, 1);
  EXPECT_EQ(f.s32IndIndex_Index, 84);
  EXPECT_EQ(r.bFTCRouteHasOffset, TRUE);
  EXPECT_EQ(r.dFTCRouteOffsetm, 10.0);
  // Thinned to chords of at most 8 m: far fewer points than cells.
  EXPECT_GE(f.s32Ind_D_Index, 84 / 8);
  EXPECT_LE(f.s32Ind_D_Index, 20);
  EXPECT_EQ(r.s32FTCPointsA, f.s32Ind_D_Index);
  EXPECT_EQ(r.s32FTCPointsB, 0);
  const auto pts = published(true);
  for (const Point& p : pts) EXPECT_NEAR(p.x, 519.0, 1e-6);
  EXPECT_GT(pts.front().y, pts.back().y);  // running north, away from the seed
  // Each path point came from the traced cell of its index, in order.
  EXPECT_EQ(f.s32IndIndex[0], 0);
  EXPECT_EQ(f.s32IndIndex[f.s32Ind_D_Index - 1], 83);
  for (S32 i = 0; i < f.s32Ind_D_Index; ++i) {
    if (i > 0) {
      EXPECT_LT(f.s32IndIndex[i - 1], f.s32IndIndex[i]) << i;
    }
    EXPECT_NEAR(f.dIndY[i], f.s32IndY_A[f.s32IndIndex[i]], 3.0) << i;
  }
}

// Only whole metres count, and a half needs more than 10 cells to move.
TEST_F(ContourUpdateTest, SmallOffsetsAndShortHalvesStayOnTheLine) {
  struct Case {
    S32 cells;
    double offset;
    bool moves;
  };
  for (const Case c : {Case{84, 0.9, false}, Case{84, -0.9, false}, Case{84, 1.0, true}, Case{10, 10.0, false},
                       Case{11, 10.0, true}}) {
    SCOPED_TRACE(testing::Message() << c.cells << " cells, " << c.offset << " m");
    straight_line(c.cells, 27);
    test_support::LogCapture log;
    U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, c.offset);
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    EXPECT_EQ(r.bFTCRouteHasOffset, c.moves ? TRUE : FALSE);
    EXPECT_EQ(r.dFTCRouteOffsetm, c.moves ? c.offset : 0.0);
    EXPECT_EQ(log.contains("OffsetRoute"), c.moves);
    const double x = c.moves ? 509.0 + c.offset : 509.0;
    for (const Point& p : published(true)) EXPECT_NEAR(p.x, x, 1e-6);
  }
}

// -1.5 m counts as one whole metre: the window is max(28, 4) and the path
// moves the whole 1.5 m, to the shallow side.
TEST_F(ContourUpdateTest, NegativeOffsetGoesToTheShallowSide) {
  straight_line(84, 27);
  test_support::LogCapture log;
  U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, -1.5);
  EXPECT_TRUE(log.contains("s32MaxDeLoopRange: 28\n")) << log.text();
  EXPECT_TRUE(log.contains("OffsetRoute -1.500000\n")) << log.text();
  for (const Point& p : published(true)) EXPECT_NEAR(p.x, 507.5, 1e-6);
}

TEST_F(ContourUpdateTest, NegativeDirectionReversesTheStretch) {
  straight_line(84, 27);
  U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 10.0);
  const auto forward = published(true);
  U_MAPGENERATOR_bUpdateFTCContourSeg(1, -1, 10.0);
  const auto reverse = published(true);
  ASSERT_EQ(forward.size(), reverse.size());
  for (size_t i = 0; i < forward.size(); ++i) {
    EXPECT_EQ(forward[i].x, reverse[reverse.size() - 1 - i].x) << i;
    EXPECT_EQ(forward[i].y, reverse[reverse.size() - 1 - i].y) << i;
  }
}

// Any section but 1 follows half B (27 cells: window min(max(9, 40), 13)).
// Section 2 shifts it by -10 m, to the east, the deeper side of B running
// south; section 3 keeps half A's sign and moves it west.
TEST_F(ContourUpdateTest, OtherSectionsFollowHalfB) {
  struct Case {
    S32 section;
    const char* offset_line;
    double x;
  };
  for (const Case c : {Case{2, "OffsetRoute -10.000000\n", 519.0}, Case{3, "OffsetRoute 10.000000\n", 499.0}}) {
    SCOPED_TRACE(c.section);
    straight_line(84, 27);
    test_support::LogCapture log;
    U_MAPGENERATOR_bUpdateFTCContourSeg(c.section, 1, 10.0);
    EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: FTC, s32MaxDeLoopRange: 13\n")) << log.text();
    EXPECT_TRUE(log.contains(std::string("]U_MAPGENERATOR_bUpdateFTCContourSeg: ") + c.offset_line)) << log.text();
    EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: side: " + std::to_string(c.section) + "\n"))
        << log.text();
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    EXPECT_EQ(r.s32FTCPointsA, 0);
    EXPECT_EQ(r.dFTCRouteOffsetm, c.x > 509.0 ? -10.0 : 10.0);
    const auto pts = published(false);
    ASSERT_FALSE(pts.empty());
    for (const Point& p : pts) EXPECT_NEAR(p.x, c.x, 1e-6);
    EXPECT_LT(pts.front().y, pts.back().y);  // B runs south
  }
}

// A long half: 60 points go out, and the highlight ends at the traced cell of
// the first point held back.
TEST_F(ContourUpdateTest, HighlightEndsAtTheFirstUnpublishedPoint) {
  straight_line(600, 27);
  test_support::LogCapture log;
  U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 0.0);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  ASSERT_GT(f.s32Ind_D_Index, 60);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 60);
  const S32 k = f.s32IndIndex[60];
  EXPECT_EQ(k, 480);  // chords of 8 cells
  EXPECT_TRUE(log.contains(": FTC HL data, s32Data0: 480, s32DataD: ")) << log.text();
  const auto hl = highlight();
  ASSERT_GE(hl.size(), 2u);
  EXPECT_NEAR(hl.front().y, 506.0, 1e-6);
  EXPECT_NEAR(hl.back().y, 506.0 - (k - 1), 1e-6);
}

// When the whole path is published the highlight covers the whole half.
TEST_F(ContourUpdateTest, WholePathPublishedHighlightsTheWholeHalf) {
  straight_line(84, 27);
  test_support::LogCapture log;
  U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 10.0);
  EXPECT_TRUE(
      log.contains("]U_MAPGENERATOR_bUpdateFTCContourSeg: FTC HL data, s32Data0: 84, s32DataD: 5, dXTEMax: 0.500000\n"))
      << log.text();
  const auto hl = highlight();
  ASSERT_EQ(hl.size(), 5u);  // cells 0, 25, 50, 75 and 83 of a straight line
  EXPECT_NEAR(hl.front().y, 506.0, 1e-6);
  EXPECT_NEAR(hl.back().y, 506.0 - 83, 1e-6);
  for (const Point& p : hl) EXPECT_NEAR(p.x, 509.0, 1e-6);
}

TEST_F(ContourUpdateTest, AnEmptyHalfPublishesNothing) {
  straight_line(0, 27);
  EXPECT_EQ(U_MAPGENERATOR_bUpdateFTCContourSeg(1, 1, 10.0), TRUE);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 0);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsB, 0);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsHL, 0);
  EXPECT_EQ(MWShmFTCResult.bFTCRouteHasOffset, FALSE);
}

// A zigzag that no tolerance thins, highlighted whole by the contour update:
// it is published as at most 120 points sampled evenly, both ends kept, and
// nothing behind the highlight arrays is touched.
TEST_F(ContourUpdateTest, HighlightNeverExceedsTheResultArrays) {
  struct Case {
    S32 cells;
    S32 amplitude;
    S32 used;  // points of the thinned highlight that are sampled
  };
  for (const Case c : {Case{500, 2, 500}, Case{3000, 10, 1024}, Case{120, 2, 120}, Case{121, 2, 121}}) {
    SCOPED_TRACE(c.cells);
    std::vector<Cell> a;
    for (S32 i = 0; i < c.cells; ++i) a.push_back({i, (i % 2) * c.amplitude});
    set_half(true, a);
    set_half(false, {});
    MWShmFTCResult.dFTCContourDeptm = 12.5;
    U_MAPGENERATOR_bUpdateFTCContour(1, 0.0, FALSE);
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    ASSERT_EQ(r.s32FTCPointsHL, std::min(c.used, 120));
    EXPECT_EQ(r.dFTCContourDeptm, 12.5);
    // Whole cells: every published point is a cell of the half.
    const auto hl = highlight();
    for (S32 i = 0; i < r.s32FTCPointsHL; ++i) {
      const S32 src = c.used <= 120 ? i : static_cast<S32>(static_cast<S64>(i) * (c.used - 1) / 119);
      EXPECT_NEAR(hl[i].x, a[src].x, 1e-6) << i;
      EXPECT_NEAR(hl[i].y, a[src].y, 1e-6) << i;
    }
    EXPECT_NEAR(hl.back().x, a[c.used - 1].x, 1e-6);
  }
}

// Contour update of an open line: both halves move to the deeper side, B's
// points go in front reversed, A's part is published, and the highlight runs
// over the whole line.
TEST_F(ContourUpdateTest, ContourJoinsBothHalvesThroughTheSeed) {
  straight_line(84, 27);
  test_support::LogCapture log;
  EXPECT_EQ(U_MAPGENERATOR_bUpdateFTCContour(1, 10.0, FALSE), TRUE);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const MWShmFTCResult_Struct& r = MWShmFTCResult;
  EXPECT_EQ(r.s32FTCStatus, MW_FOLLOW_CONTOUR_CHANGE_SETTING_RESULT);
  EXPECT_EQ(r.dFTCRouteOffsetm, 10.0);
  EXPECT_EQ(r.bFTCRouteHasOffset, TRUE);
  const S32 total = f.s32Ind_D_Index;
  for (S32 i = 0; i < total; ++i) EXPECT_NEAR(f.dIndX[i], 519.0, 1e-6) << i;
  // From B's far end (south) through the seed to A's end (north).
  EXPECT_GT(f.dIndY[0], 530.0);
  EXPECT_LT(f.dIndY[total - 1], 430.0);
  for (S32 i = 1; i < total; ++i) EXPECT_LE(f.dIndY[i], f.dIndY[i - 1] + 0.5) << i;
  const S32 nA = r.s32FTCPointsA;
  const S32 nO = total - nA;
  EXPECT_GT(nO, 0);
  EXPECT_TRUE(log.contains("U_MAPGENERATOR_bUpdateFTCContour: FTC, merge processed arrays, total: " +
                           std::to_string(total) + ", inserted points: " + std::to_string(nO) + "\n"))
      << log.text();
  EXPECT_EQ(r.s32FTCPointsB, 0);
  const auto pts = published(true);
  for (S32 i = 0; i < nA; ++i) {
    EXPECT_NEAR(pts[i].x, f.dIndX[nO + i], 1e-6) << i;
    EXPECT_NEAR(pts[i].y, f.dIndY[nO + i], 1e-6) << i;
  }
  EXPECT_NEAR(pts.front().y, 506.0, 1.0);  // the seed's end of half A
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContour: FTC HL data, s32Data0: 111, ")) << log.text();
  const auto hl = highlight();
  ASSERT_GE(hl.size(), 2u);
  EXPECT_NEAR(hl.front().y, 506.0 + 26, 1e-6);
  EXPECT_NEAR(hl.back().y, 506.0 - 83, 1e-6);
}

// A new offset alone keeps the followed half and the published highlight.
TEST_F(ContourUpdateTest, OffsetChangeKeepsTheHalfAndTheHighlight) {
  straight_line(84, 27);
  U_MAPGENERATOR_bUpdateFTCContour(1, 10.0, FALSE);
  const MWShmFTCResult_Struct before = MWShmFTCResult;
  test_support::LogCapture log;
  U_MAPGENERATOR_bUpdateFTCContour(2, 5.0, TRUE);
  const MWShmFTCResult_Struct& r = MWShmFTCResult;
  EXPECT_EQ(MapGenerator_FTCData.s32FTCSideSelected, 1);
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_bUpdateFTCContour: side: 2\n")) << log.text();
  EXPECT_FALSE(log.contains("FTC HL data")) << log.text();
  EXPECT_EQ(r.s32FTCPointsHL, before.s32FTCPointsHL);
  for (S32 i = 0; i < r.s32FTCPointsHL; ++i) {
    EXPECT_EQ(r.dLatHL[i], before.dLatHL[i]);
    EXPECT_EQ(r.dLonHL[i], before.dLonHL[i]);
  }
  EXPECT_EQ(r.dFTCRouteOffsetm, 5.0);
  EXPECT_GT(r.s32FTCPointsA, 0);
  for (const Point& p : published(true)) EXPECT_NEAR(p.x, 514.0, 1e-6);
}

// A loop is followed alone: nothing joined, half of its path published.
TEST_F(ContourUpdateTest, ContourOfALoopPublishesHalfItsPath) {
  std::vector<Cell> ring;
  for (S32 i = 0; i < 40; ++i) ring.push_back({500 + i, 500});
  for (S32 i = 0; i < 40; ++i) ring.push_back({540, 500 + i});
  for (S32 i = 0; i < 40; ++i) ring.push_back({540 - i, 540});
  for (S32 i = 0; i <= 40; ++i) ring.push_back({500, 540 - i});
  set_half(true, ring);
  std::vector<Cell> reversed(ring.rbegin(), ring.rend());
  set_half(false, reversed);
  MapGenerator_FTCData.bFTCIsLoop = TRUE;
  test_support::LogCapture log;
  U_MAPGENERATOR_bUpdateFTCContour(1, 0.0, FALSE);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  EXPECT_FALSE(log.contains("merge processed arrays")) << log.text();
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, (f.s32Ind_D_Index + 1) / 2);
  EXPECT_TRUE(log.contains(": FTC HL data, s32Data0: 161, ")) << log.text();
}

}  // namespace contour_update_test

namespace contour_update_traced_test {

using ftc_test::TracerTest;
using ftc_test::lat_of;
using ftc_test::lon_of;

// Depth 10 m + 0.05 m per metre from (507, 488): the 1 m interval's line
// through the cursor cell (507, 507) is a ring of about 20 m radius, deeper
// outside. A gap of no data two rows high (y 488 and 489) west of the centre
// cuts it into an open line.
S32 hollow(S32 x, S32 y, bool bGap) {
  if (bGap && x < 507 && (y == 488 || y == 489)) return -1;
  const double d = std::hypot(x - 507.0, y - 488.0);
  return static_cast<S32>((10.0 + 0.05 * d) * 80.0);
}

class TracedUpdateTest : public TracerTest {
 protected:
  void trace(bool bGap) {
    ftc_test::fill(ftc_test::depth_grid(), [bGap](S32 x, S32 y) { return hollow(x, y, bGap); });
    test_support::LogCapture log;
    ASSERT_EQ(U_LIVEMAPPER_s32GetFTCContour(lat_of(507), lon_of(507), 1.0, MW_FOLLOW_CONTOUR_TRACEMODE_2D, 0), 1);
  }
  // Distance of a published point from the hollow's centre, metres.
  static double from_centre(double lat, double lon) {
    return std::hypot(lon * ftc_test::kK - 0.0, lat * ftc_test::kK - (507 - 488));
  }
  static std::vector<double> radii(bool bA) {
    const MWShmFTCResult_Struct& r = MWShmFTCResult;
    std::vector<double> out;
    const S32 n = bA ? r.s32FTCPointsA : r.s32FTCPointsB;
    for (S32 i = 0; i < n; ++i) out.push_back(from_centre(bA ? r.dLatA[i] : r.dLatB[i], bA ? r.dLonA[i] : r.dLonB[i]));
    return out;
  }
};

TEST_F(TracedUpdateTest, OpenLineHalfAAtTenMetres) {
  trace(true);
  ASSERT_EQ(MapGenerator_FTCData.s32Ind_A_Index, 84);
  ASSERT_EQ(MapGenerator_FTCData.s32Ind_B_Index, 27);
  test_support::LogCapture log;
  U_LIVEMAPPER_bUpdateFTCContourSeg(1, 1, 10.0);
  EXPECT_TRUE(log.contains(": FTC, s32MaxDeLoopRange: 40\n")) << log.text();
  EXPECT_TRUE(log.contains(": OffsetRoute 10.000000\n")) << log.text();
  const MWShmFTCResult_Struct& r = MWShmFTCResult;
  EXPECT_EQ(r.s32FTCPointsA, 20);
  EXPECT_EQ(r.s32FTCPointsA, MapGenerator_FTCData.s32Ind_D_Index);
  EXPECT_EQ(r.s32FTCPointsB, 0);
  EXPECT_EQ(r.dFTCRouteOffsetm, 10.0);
  EXPECT_EQ(r.bFTCRouteHasOffset, TRUE);
  // The line lies about 20 m from the centre, the path 10 m further out.
  for (const double d : radii(true)) {
    EXPECT_GT(d, 28.0);
    EXPECT_LT(d, 32.0);
  }
}

TEST_F(TracedUpdateTest, OpenLineHalfBAtTenMetres) {
  trace(true);
  test_support::LogCapture log;
  U_LIVEMAPPER_bUpdateFTCContourSeg(2, 1, 10.0);
  EXPECT_TRUE(log.contains(": FTC, s32MaxDeLoopRange: 13\n")) << log.text();
  EXPECT_TRUE(log.contains(": OffsetRoute -10.000000\n")) << log.text();
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 0);
  EXPECT_GT(MWShmFTCResult.s32FTCPointsB, 0);
  for (const double d : radii(false)) {
    EXPECT_GT(d, 28.0);
    EXPECT_LT(d, 32.0);
  }
}

// The loop of 113 cells at 5 m: 22 path points, half of them published, and
// the highlight from the seed to the traced cell of path point 11.
TEST_F(TracedUpdateTest, LoopAtFiveMetres) {
  trace(false);
  ASSERT_EQ(MapGenerator_FTCData.bFTCIsLoop, TRUE);
  ASSERT_EQ(MapGenerator_FTCData.s32Ind_A_Index, 113);
  test_support::LogCapture log;
  U_LIVEMAPPER_bUpdateFTCContourSeg(1, 1, 5.0);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  EXPECT_EQ(f.s32Ind_D_Index, 22);
  EXPECT_EQ(MWShmFTCResult.s32FTCPointsA, 11);
  EXPECT_TRUE(log.contains(": FTC HL data, s32Data0: " + std::to_string(f.s32IndIndex[11]) + ", ")) << log.text();
  for (const double d : radii(true)) {
    EXPECT_GT(d, 23.0);
    EXPECT_LT(d, 27.0);
  }
}

// The contour update of the open line joins both halves, each moved out to
// the deeper side, and highlights all 111 traced cells.
TEST_F(TracedUpdateTest, ContourOfTheOpenLine) {
  trace(true);
  test_support::LogCapture log;
  U_LIVEMAPPER_bUpdateFTCContour(1, 10.0, FALSE);
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const S32 nO = f.s32Ind_D_Index - MWShmFTCResult.s32FTCPointsA;
  EXPECT_TRUE(log.contains("FTC, merge processed arrays, total: " + std::to_string(f.s32Ind_D_Index) +
                           ", inserted points: " + std::to_string(nO) + "\n"))
      << log.text();
  EXPECT_TRUE(log.contains(": FTC HL data, s32Data0: 111, ")) << log.text();
  for (S32 i = 0; i < f.s32Ind_D_Index; ++i) {
    const double d = std::hypot(f.dIndX[i] - 507.0, f.dIndY[i] - 488.0);
    EXPECT_GT(d, 28.0) << i;
    EXPECT_LT(d, 32.0) << i;
  }
  EXPECT_LE(MWShmFTCResult.s32FTCPointsHL, 120);
}

}  // namespace contour_update_traced_test
