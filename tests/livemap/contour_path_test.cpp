// Contour path post-processing: decimation, loop removal, their twins that
// carry an index array, and smoothing with headings.
#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

#include "livemap/u_mapgenerator_ftc.h"
#include "livemap/u_mapgenerator_path.h"
#include "support/log_capture.h"

namespace contour_path_test {

struct Path {
  std::vector<double> x, y;
  std::vector<S32> index;
  S32 n = 0;

  explicit Path(const std::vector<std::pair<double, double>>& pts) {
    for (const auto& [px, py] : pts) {
      x.push_back(px);
      y.push_back(py);
      index.push_back(static_cast<S32>(index.size()));
    }
    n = static_cast<S32>(pts.size());
  }
  std::vector<std::pair<double, double>> points() const {
    std::vector<std::pair<double, double>> out;
    for (S32 i = 0; i < n; ++i) out.emplace_back(x[i], y[i]);
    return out;
  }
  std::vector<S32> indexes() const { return {index.begin(), index.begin() + n}; }
};

std::vector<std::pair<double, double>> line_on_x(int count) {
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i < count; ++i) pts.emplace_back(i, 0.0);
  return pts;
}

const std::vector<std::pair<double, double>> kZigzag = {{0, 0}, {1, 1.5}, {2, 0}, {3, 1.5},
                                                        {4, 0}, {5, 1.5}, {6, 0}, {7, 1.5}};
// One loop: the path goes east, turns north, back west across its own line
// and on to the south-east.
const std::vector<std::pair<double, double>> kLooped = {{0, 0},   {10, 0},   {20, 0},   {20, 10},
                                                        {15, 10}, {15, -10}, {30, -10}, {40, -10}};

// The loop flag that the smoothing reads, set for one test and put back.
class LoopFlag {
 public:
  explicit LoopFlag(BOOLEAN b) : saved_(MapGenerator_FTCData.bFTCIsLoop) { MapGenerator_FTCData.bFTCIsLoop = b; }
  ~LoopFlag() { MapGenerator_FTCData.bFTCIsLoop = saved_; }

 private:
  BOOLEAN saved_;
};

// Direction in degrees from +x towards +y, 0 given as 360.
double direction(double dx, double dy) {
  double a = std::atan2(dy, dx) * 180.0 / M_PI;
  if (a <= 0.0) a += 360.0;
  return a;
}

TEST(ContourPath, FourPointsAreLeftAloneWithBothLogLines) {
  Path p(kZigzag);
  p.n = 4;
  const auto before = p.points();
  struct Op {
    const char* name;
    const char* out_line;
    void (*run)(Path&);
  };
  const Op ops[] = {
      {"U_MAPGENERATOR_vRemoveLoops", "Loop, s32Data out: 4\n",
       [](Path& q) { U_MAPGENERATOR_vRemoveLoops(q.x.data(), q.y.data(), &q.n, 10); }},
      {"U_MAPGENERATOR_vRemoveLoopsExt", "Loop, s32Data out: 4\n",
       [](Path& q) { U_MAPGENERATOR_vRemoveLoopsExt(q.x.data(), q.y.data(), q.index.data(), &q.n, 10); }},
      {"U_MAPGENERATOR_vDecimateRoute", "s32Data out: 4\n",
       [](Path& q) { U_MAPGENERATOR_vDecimateRoute(q.x.data(), q.y.data(), &q.n, 25, 1); }},
      {"U_MAPGENERATOR_vDecimateRouteExt", "s32Data out: 4\n",
       [](Path& q) { U_MAPGENERATOR_vDecimateRouteExt(q.x.data(), q.y.data(), q.index.data(), &q.n, 25, 1); }},
  };
  for (const Op& op : ops) {
    SCOPED_TRACE(op.name);
    test_support::LogCapture log;
    op.run(p);
    EXPECT_EQ(p.n, 4);
    EXPECT_EQ(p.points(), before);
    EXPECT_EQ(p.indexes(), (std::vector<S32>{0, 1, 2, 3}));
    EXPECT_TRUE(log.contains(std::string("]") + op.name + ": s32Data in: 4\n")) << log.text();
    EXPECT_TRUE(log.contains(std::string("]") + op.name + ": " + op.out_line)) << log.text();
  }
}

TEST(ContourPath, FiveCollinearPointsBecomeTheirEnds) {
  Path p(line_on_x(5));
  U_MAPGENERATOR_vDecimateRoute(p.x.data(), p.y.data(), &p.n, 8, 1);
  EXPECT_EQ(p.points(), (std::vector<std::pair<double, double>>{{0, 0}, {4, 0}}));
}

// A chord of exactly dMaxDist passes, one longer fails; the twin carries the
// original indexes of the points that stay.
TEST(ContourPath, TwentyPointsKeepEveryEighth) {
  for (const double tol : {0.0, 1.0, 4.0}) {
    SCOPED_TRACE(tol);
    Path p(line_on_x(20));
    U_MAPGENERATOR_vDecimateRoute(p.x.data(), p.y.data(), &p.n, 8, tol);
    EXPECT_EQ(p.points(), (std::vector<std::pair<double, double>>{{0, 0}, {8, 0}, {16, 0}, {19, 0}}));
    Path q(line_on_x(20));
    U_MAPGENERATOR_vDecimateRouteExt(q.x.data(), q.y.data(), q.index.data(), &q.n, 8, tol);
    EXPECT_EQ(q.points(), p.points());
    EXPECT_EQ(q.indexes(), (std::vector<S32>{0, 8, 16, 19}));
  }
}

// Deviations are truncated to whole units: 1.5 passes a tolerance of 1, and
// fails one of 0.5.
TEST(ContourPath, ZigzagAgainstTheCrossTrackTolerance) {
  Path loose(kZigzag);
  U_MAPGENERATOR_vDecimateRoute(loose.x.data(), loose.y.data(), &loose.n, 25, 1);
  EXPECT_EQ(loose.points(), (std::vector<std::pair<double, double>>{{0, 0}, {7, 1.5}}));

  Path tight(kZigzag);
  U_MAPGENERATOR_vDecimateRouteExt(tight.x.data(), tight.y.data(), tight.index.data(), &tight.n, 25, 0.5);
  EXPECT_EQ(tight.points(), kZigzag);
  EXPECT_EQ(tight.indexes(), (std::vector<S32>{0, 1, 2, 3, 4, 5, 6, 7}));
}

TEST(ContourPath, DecimationKeepsTheIndexOfEachKeptPoint) {
  // A right angle: some points go, and each kept one carries its own index.
  std::vector<std::pair<double, double>> pts;
  for (int i = 0; i <= 5; ++i) pts.emplace_back(i, 0);
  for (int i = 1; i <= 5; ++i) pts.emplace_back(5, i);
  Path p(pts);
  U_MAPGENERATOR_vDecimateRouteExt(p.x.data(), p.y.data(), p.index.data(), &p.n, 25, 1);
  ASSERT_GT(p.n, 2);
  ASSERT_LT(p.n, 11);
  for (S32 i = 0; i < p.n; ++i) EXPECT_EQ(p.points()[i], pts[p.index[i]]) << i;
  for (S32 i = 1; i < p.n; ++i) EXPECT_LT(p.index[i - 1], p.index[i]) << i;
  EXPECT_EQ(p.index[0], 0);
  EXPECT_EQ(p.index[p.n - 1], 10);
}

TEST(ContourPath, TheLoopIsCutAtItsCrossing) {
  const std::vector<std::pair<double, double>> cut = {{0, 0}, {10, 0}, {15, 0}, {15, -10}, {30, -10}, {40, -10}};
  {
    test_support::LogCapture log;
    Path p(kLooped);
    U_MAPGENERATOR_vRemoveLoops(p.x.data(), p.y.data(), &p.n, 10);
    EXPECT_EQ(p.points(), cut);
    EXPECT_TRUE(log.contains("]U_MAPGENERATOR_vRemoveLoops: s32Data in: 8\n")) << log.text();
    EXPECT_TRUE(log.contains("]U_MAPGENERATOR_vRemoveLoops: Loop, i: 1, j: 5\n")) << log.text();
    EXPECT_TRUE(log.contains("]U_MAPGENERATOR_vRemoveLoops: Loop, s32Data out: 6\n")) << log.text();
  }
  test_support::LogCapture log;
  Path q(kLooped);
  U_MAPGENERATOR_vRemoveLoopsExt(q.x.data(), q.y.data(), q.index.data(), &q.n, 10);
  EXPECT_EQ(q.points(), cut);
  // The crossing replaces point 2, which keeps its entry.
  EXPECT_EQ(q.indexes(), (std::vector<S32>{0, 1, 2, 5, 6, 7}));
  EXPECT_TRUE(log.contains("]U_MAPGENERATOR_vRemoveLoopsExt: Loop, i: 1, j: 5\n")) << log.text();
}

// The window ends at s32MaxDeLoopRange for the first segment and grows by
// one per segment: the crossing (segments 1 and 5) is seen from a range of 4;
// the largest range grows without overflow.
TEST(ContourPath, TheWindowBoundsTheLookAhead) {
  for (const auto& [range, out] : {std::pair{3, 8}, std::pair{4, 6}, std::pair{INT32_MAX, 6}}) {
    SCOPED_TRACE(range);
    Path p(kLooped);
    U_MAPGENERATOR_vRemoveLoops(p.x.data(), p.y.data(), &p.n, range);
    EXPECT_EQ(p.n, out);
  }
}

// Two short segments that cross: with |D| below 1 they count as parallel.
TEST(ContourPath, CrossingsWithATinyDeterminantAreNeverCut) {
  for (const auto& [len, out] : {std::pair{0.9, 6}, std::pair{1.0, 4}, std::pair{2.0, 4}}) {
    SCOPED_TRACE(len);
    Path p({{0, 0}, {len, 0}, {len, 2}, {len / 2, 0.5}, {len / 2, -0.5}, {len / 2, -3}});
    U_MAPGENERATOR_vRemoveLoops(p.x.data(), p.y.data(), &p.n, 10);
    EXPECT_EQ(p.n, out);
    if (out == 4) {
      EXPECT_DOUBLE_EQ(p.x[1], len / 2);
      EXPECT_DOUBLE_EQ(p.y[1], 0.0);
    }
  }
}

TEST(ContourPath, HeadingsOnTheAxes) {
  LoopFlag open(FALSE);
  struct Case {
    double dx, dy, heading;
  };
  for (const Case c : {Case{1, 0, 360}, Case{-1, 0, 180}, Case{0, 1, 90}, Case{0, -1, 270}}) {
    SCOPED_TRACE(c.heading);
    std::vector<std::pair<double, double>> pts;
    for (int i = 0; i < 12; ++i) pts.emplace_back(c.dx * i, c.dy * i);
    Path p(pts);
    std::vector<double> heading(12, -1.0);
    U_MAPGENERATOR_vSmoothAndGetHeading(p.x.data(), p.y.data(), heading.data(), p.n);
    for (const double h : heading) EXPECT_EQ(h, c.heading);
  }
}

// Smoothing of an open path against the filter worked by hand: seeds two
// steps beyond each end, weights 0.3 and 0.7, forward then backward.
TEST(ContourPath, SmoothingOfAnOpenPath) {
  LoopFlag open(FALSE);
  Path p({{0, 5}, {1, 5}, {3, 5}});
  std::vector<double> heading(3);
  U_MAPGENERATOR_vSmoothAndGetHeading(p.x.data(), p.y.data(), heading.data(), p.n);
  EXPECT_DOUBLE_EQ(p.x[0], 0.3216304);
  EXPECT_DOUBLE_EQ(p.x[1], 1.059472);
  EXPECT_DOUBLE_EQ(p.x[2], 1.80496);
  for (S32 i = 0; i < 3; ++i) EXPECT_DOUBLE_EQ(p.y[i], 5.0);
  for (const double h : heading) EXPECT_EQ(h, 360.0);
}

// On a loop the seeds and the end differences wrap around the joint: point 0
// looks at points n - 1 and 1, point n - 1 at n - 2 and 0.
TEST(ContourPath, SmoothingOfALoopWrapsAround) {
  LoopFlag loop(TRUE);
  Path p({{0, 0}, {4, 1}, {4, 4}, {0, 4}, {0, 0}});
  std::vector<double> heading(5);
  U_MAPGENERATOR_vSmoothAndGetHeading(p.x.data(), p.y.data(), heading.data(), p.n);
  EXPECT_DOUBLE_EQ(p.x[0], 1.0901083284);
  EXPECT_DOUBLE_EQ(p.x[4], 1.6296840000000001);
  const S32 n = p.n;
  EXPECT_DOUBLE_EQ(heading[0], direction(p.x[1] - p.x[n - 1], p.y[1] - p.y[n - 1]));
  EXPECT_DOUBLE_EQ(heading[n - 1], direction(p.x[0] - p.x[n - 2], p.y[0] - p.y[n - 2]));
  for (S32 i = 1; i < n - 1; ++i) {
    EXPECT_DOUBLE_EQ(heading[i], direction(p.x[i + 1] - p.x[i - 1], p.y[i + 1] - p.y[i - 1])) << i;
  }
}

TEST(ContourPath, OpenEndsUseTheTwoPointsInward) {
  LoopFlag open(FALSE);
  Path p({{0, 0}, {3, 1}, {5, 4}, {6, 8}, {6, 12}});
  std::vector<double> heading(5);
  U_MAPGENERATOR_vSmoothAndGetHeading(p.x.data(), p.y.data(), heading.data(), p.n);
  EXPECT_DOUBLE_EQ(heading[0], direction(p.x[2] - p.x[0], p.y[2] - p.y[0]));
  EXPECT_DOUBLE_EQ(heading[4], direction(p.x[4] - p.x[2], p.y[4] - p.y[2]));
}

TEST(ContourPath, TooShortToSmoothIsLeftAlone) {
  LoopFlag open(FALSE);
  Path p({{0, 0}, {3, 1}});
  std::vector<double> heading(2, -1.0);
  U_MAPGENERATOR_vSmoothAndGetHeading(p.x.data(), p.y.data(), heading.data(), p.n);
  EXPECT_EQ(p.points(), (std::vector<std::pair<double, double>>{{0, 0}, {3, 1}}));
  EXPECT_EQ(heading, (std::vector<double>{-1.0, -1.0}));
}

}  // namespace contour_path_test
