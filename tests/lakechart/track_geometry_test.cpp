// The contour track's geometry: the sideways offset, knot removal, segment
// crossings, smoothing, resampling, the track-point append and the point
// conversions.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "lakechart/cl_heap.h"
#include "lakechart/cl_ihelmo.h"
#include "lakechart/cl_track.h"
#include "lakechart_env.h"

namespace {

constexpr double kPiTrack = 3.141592653589793;

// A heap array holding `pts` (freed by the routine that replaces it).
DPOINT* heap_points(const std::vector<DPOINT>& pts) {
  // The array must come from cl_malloc, because routines taking a DPOINT** may free it and put
  // their own in its place. After such a call, free what the pointer holds then, not the address
  // passed in.
  auto* p = static_cast<DPOINT*>(cl_malloc(static_cast<unsigned>(pts.size() * sizeof(DPOINT))));
  if (p != nullptr) std::memcpy(p, pts.data(), pts.size() * sizeof(DPOINT));
  return p;
}

// A zero or negative count gives an empty vector, which also covers a null array, as adding 0 to a
// null pointer is allowed in C++.
std::vector<DPOINT> as_vector(const DPOINT* p, int n) { return std::vector<DPOINT>(p, p + (n > 0 ? n : 0)); }

// A record whose raw track is `in` (a heap copy); released by the fixture.
struct TrackRecord {
  // Owns both arrays of the record, the copied input and the output that OffsetTrackPoints hangs
  // on it. Do not copy a TrackRecord: the copy would hold the same pointers and the destructors
  // would free them twice.
  IHELMOCONTOUR r{};
  explicit TrackRecord(const std::vector<DPOINT>& in, double offset, int range, int level) {
    r.pInPoints = in.empty() ? nullptr : heap_points(in);
    r.iInCount = static_cast<int>(in.size());
    r.dblOffset = offset;
    r.iKnotRange = range;
    r.iSmoothLevel = level;
    // −1 is a marker that no real count can equal, so a test can tell whether the routine wrote
    // the field.
    r.nTrackPoints = -1;
  }
  ~TrackRecord() {
    if (r.pInPoints != nullptr) cl_free(r.pInPoints);
    if (r.pOutPoints != nullptr) cl_free(r.pOutPoints);
  }
  std::vector<DPOINT> out() const { return as_vector(r.pOutPoints, r.iOutCount); }
};

class TrackGeometry : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(heap_.installed());
    // The baseline is taken before the test body. Locals of the body, TrackRecords included, are
    // destroyed before TearDown compares, so their arrays are already back; an array the test
    // forgets to free fails the test.
    free_ = ClFreeMemorySize();
  }
  // Every routine gives back what it took: the heap is as it was.
  void TearDown() override { EXPECT_EQ(ClFreeMemorySize(), free_) << "heap blocks left over"; }
  lakechart_test::InstalledHeap heap_{1u << 20};
  int free_ = 0;
};

// n points make n − 1 steps, so 11 points at step 10 give a track 100 long.
std::vector<DPOINT> straight_east(int n, double step) {
  std::vector<DPOINT> v;
  for (int i = 0; i < n; ++i) v.push_back({i * step, 0.0});
  return v;
}

TEST_F(TrackGeometry, AStraightTrackMovesEachPointToTheSideOfTheOffset) {
  // A positive offset lies to the right of travel: south of an eastward track.
  for (const double d : {3.0, -3.0}) {
    // A range of 8 lets knot removal run on the six points, so this also shows that it leaves a
    // straight line alone.
    TrackRecord t(straight_east(6, 10.0), d, 8, 0);
    OffsetTrackPoints(&t.r);
    const auto out = t.out();
    ASSERT_EQ(out.size(), 6u) << "offset " << d;
    for (int i = 0; i < 6; ++i) {
      EXPECT_NEAR(out[i].x, i * 10.0, 1e-9) << i;
      EXPECT_NEAR(out[i].y, -d, 1e-9) << i;
    }
  }
}

TEST_F(TrackGeometry, AZeroOffsetCopiesTheInputWithoutKnotRemovalOrSmoothing) {
  // A zigzag that smoothing at level 1 would change.
  const std::vector<DPOINT> in = {{0, 0}, {3, 3}, {6, 0}, {9, 3}, {12, 0}};
  TrackRecord t(in, 0.0, 5, 1);
  OffsetTrackPoints(&t.r);
  ASSERT_EQ(t.r.iOutCount, 5);
  // The output has to be its own array, since the record frees input and output separately; a
  // shared one would be released twice.
  ASSERT_NE(t.r.pOutPoints, t.r.pInPoints);
  for (int i = 0; i < 5; ++i) {
    EXPECT_EQ(t.r.pOutPoints[i].x, in[i].x);
    EXPECT_EQ(t.r.pOutPoints[i].y, in[i].y);
  }
  EXPECT_EQ(t.r.nTrackPoints, -1) << "only an empty track sets the count";
}

TEST_F(TrackGeometry, AnEmptyTrackHasNoPoints) {
  // An empty vector becomes a null input with count 0. The routine must then set the count to 0
  // and allocate nothing.
  TrackRecord t({}, 2.0, 5, 1);
  OffsetTrackPoints(&t.r);
  EXPECT_EQ(t.r.nTrackPoints, 0);
  EXPECT_EQ(t.r.pOutPoints, nullptr);
}

TEST_F(TrackGeometry, AOnePointTrackComesBackUnchangedAndReadsOnlyItsPoint) {
  // The raw array is exactly one point long outside the heap, so a read past
  // it is caught by the address sanitizer.
  std::vector<DPOINT> one = {{12.5, -7.25}};
  // A plain record is used instead of TrackRecord, whose destructor would hand the vector's memory
  // to cl_free. Only the output comes from the heap and is freed below. With a single point there
  // is no direction of travel, so the offset of 4 has no effect.
  IHELMOCONTOUR r{};
  r.pInPoints = one.data();
  r.iInCount = 1;
  r.dblOffset = 4.0;
  r.iKnotRange = 8;
  r.iSmoothLevel = 2;
  OffsetTrackPoints(&r);
  ASSERT_EQ(r.iOutCount, 1);
  ASSERT_NE(r.pOutPoints, nullptr);
  EXPECT_EQ(r.pOutPoints[0].x, 12.5);
  EXPECT_EQ(r.pOutPoints[0].y, -7.25);
  cl_free(r.pOutPoints);
}

TEST_F(TrackGeometry, ABendOnTheOutsideTakesThreePointsAndOnTheInsideOne) {
  // East, then north: a left turn at (10, 0). Offset +2 (right) runs on the
  // outside, −2 on the inside.
  const std::vector<DPOINT> in = {{0, 0}, {10, 0}, {10, 10}};
  // Range 0 and level 0 switch off knot removal and smoothing, so the points checked are those of
  // the offset step alone.
  TrackRecord outside(in, 2.0, 0, 0);
  OffsetTrackPoints(&outside.r);
  const auto o = outside.out();
  ASSERT_EQ(o.size(), 5u);
  // The three outside points all lie 2 from the corner: square to the first leg at (10, −2), on
  // the bisector at (11.414, −1.414), and square to the second leg at (12, 0). c = 2 / √2 = 1.414
  // is the bisector's share on each axis.
  const double c = 2.0 / std::sqrt(2.0);
  const std::vector<DPOINT> wantOut = {{0, -2}, {10, -2}, {10 + c, -c}, {12, 0}, {12, 10}};
  for (std::size_t i = 0; i < wantOut.size(); ++i) {
    EXPECT_NEAR(o[i].x, wantOut[i].x, 1e-9) << i;
    EXPECT_NEAR(o[i].y, wantOut[i].y, 1e-9) << i;
  }
  TrackRecord inside(in, -2.0, 0, 0);
  OffsetTrackPoints(&inside.r);
  const auto v = inside.out();
  ASSERT_EQ(v.size(), 3u);
  // The inside keeps just the bisector point, (8.586, 1.414). It is 2 from the corner and so is
  // not the point (8, 2) where the two moved legs would meet.
  const std::vector<DPOINT> wantIn = {{0, 2}, {10 - c, c}, {8, 10}};
  for (std::size_t i = 0; i < wantIn.size(); ++i) {
    EXPECT_NEAR(v[i].x, wantIn[i].x, 1e-9) << i;
    EXPECT_NEAR(v[i].y, wantIn[i].y, 1e-9) << i;
  }
}

TEST_F(TrackGeometry, PointsWithin02OfTheLastAreNotAppended) {
  // Doubling back on itself: two input points 0.1 apart give one output point.
  const std::vector<DPOINT> in = {{0, 0}, {10, 0}, {10.1, 0}, {20, 0}};
  // The moved points are (0, −1), (10, −1), (10.1, −1) and (20, −1). The third is 0.1 from the
  // last one kept and is dropped; the fourth is then measured against (10, −1).
  TrackRecord t(in, 1.0, 0, 0);
  OffsetTrackPoints(&t.r);
  EXPECT_EQ(t.r.iOutCount, 3);
}

// An input whose segment 2 crosses segment 0 at (7, 0): a knot.
const std::vector<DPOINT> kKnotted = {{0, 0}, {10, 0}, {8, 5}, {6, -5}, {6, -10}, {6, -15}};

TEST_F(TrackGeometry, KnotRemovalCutsTheLoopAtTheCrossing) {
  DPOINT* p = heap_points(kKnotted);
  // Segment 2 runs from (8, 5) to (6, −5) and meets y = 0 halfway, at x = 7. The points (10, 0)
  // and (8, 5) between the crossing segments go and (7, 0) comes in, so 6 − 2 + 1 = 5 remain.
  const int n = RemoveKnots(6, &p, 1.0, 3);
  const std::vector<DPOINT> want = {{0, 0}, {7, 0}, {6, -5}, {6, -10}, {6, -15}};
  ASSERT_EQ(n, 5);
  for (int i = 0; i < n; ++i) {
    EXPECT_NEAR(p[i].x, want[i].x, 1e-9) << i;
    EXPECT_NEAR(p[i].y, want[i].y, 1e-9) << i;
  }
  cl_free(p);
}

TEST_F(TrackGeometry, KnotRemovalNeedsARangeAbove2AndMoreThan3Points) {
  struct Case {
    std::vector<DPOINT> in;
    int range;
    bool searched;  // the array is replaced
    int count;
  };
  // The knot lies two segments ahead, yet a range of 2 does not search at all, while 3 finds it.
  // Once a search runs the array is replaced even if nothing was cut, as the four points in a line
  // show, so callers must not keep the old pointer.
  const std::vector<Case> cases = {
      {kKnotted, 2, false, 6},
      {kKnotted, 3, true, 5},
      {kKnotted, 0, false, 6},
      {{{0, 0}, {10, 0}, {8, 5}}, 10, false, 3},          // 2 segments
      {{{0, 0}, {10, 0}, {20, 0}, {30, 0}}, 10, true, 4},  // 3 segments: searched
  };
  for (const Case& c : cases) {
    DPOINT* p = heap_points(c.in);
    DPOINT* const before = p;
    const int n = RemoveKnots(static_cast<int>(c.in.size()), &p, 1.0, c.range);
    EXPECT_EQ(p != before, c.searched) << "range " << c.range << ", " << c.in.size() << " points";
    EXPECT_EQ(n, c.count) << "range " << c.range << ", " << c.in.size() << " points";
    if (n == static_cast<int>(c.in.size())) {
      for (int i = 0; i < n; ++i) EXPECT_EQ(p[i].x, c.in[static_cast<std::size_t>(i)].x);
    }
    cl_free(p);
  }
}

TEST_F(TrackGeometry, AStraightTrackKeepsEveryPointThroughKnotRemoval) {
  DPOINT* p = heap_points(straight_east(8, 5.0));
  // Neighbouring segments here are parallel and on one line, which must not be taken for a
  // crossing. The points come through unchanged, hence the exact comparison.
  ASSERT_EQ(RemoveKnots(8, &p, -2.0, 6), 8);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(p[i].x, i * 5.0);
  cl_free(p);
}

// Proper crossing of segments ab and cd (touching at an end does not count).
bool segments_cross(const DPOINT& a, const DPOINT& b, const DPOINT& c, const DPOINT& d) {
  // Twice the signed area of the triangle p, q, r: positive when r lies left of the line from p to
  // q, negative when right, 0 when on it.
  auto orient = [](const DPOINT& p, const DPOINT& q, const DPOINT& r) {
    return (q.x - p.x) * (r.y - p.y) - (q.y - p.y) * (r.x - p.x);
  };
  const double o1 = orient(a, b, c);
  const double o2 = orient(a, b, d);
  const double o3 = orient(c, d, a);
  const double o4 = orient(c, d, b);
  const double eps = 1e-9;
  // Two segments cross when each has its ends strictly on opposite sides of the other. For (0,
  // 0)–(10, 0) and (8, 5)–(6, −5) the values are 50 and −50, then −70 and 30, so they cross. The
  // margin eps keeps rounding at a shared point from counting.
  return ((o1 > eps && o2 < -eps) || (o1 < -eps && o2 > eps)) && ((o3 > eps && o4 < -eps) || (o3 < -eps && o4 > eps));
}

int self_crossings(const std::vector<DPOINT>& v) {
  int n = 0;
  // Written as i + 1 < size because size − 1 would wrap round for an empty vector. The inner loop
  // starts at i + 2, since neighbouring segments share a point.
  for (std::size_t i = 0; i + 1 < v.size(); ++i) {
    for (std::size_t j = i + 2; j + 1 < v.size(); ++j) {
      if (segments_cross(v[i], v[i + 1], v[j], v[j + 1])) ++n;
    }
  }
  return n;
}

TEST_F(TrackGeometry, AnOffsetIntoATightUTurnLeavesNoSelfCrossing) {
  // East along y = 0, a left turn of radius 2 about (50, 2), then back
  // west-north-west: the inner offsets of the two legs cross before the turn.
  std::vector<DPOINT> in;
  // The points are 11 on the first leg, 5 on the arc from −60 to 60 degrees and 11 on the way
  // back. The offset of 3 to the inside exceeds the turn's radius of 2, which is what folds the
  // moved line over itself.
  for (int x = 0; x <= 50; x += 5) in.push_back({static_cast<double>(x), 0.0});
  for (int a = -60; a <= 60; a += 30) {
    const double t = a * kPiTrack / 180.0;
    in.push_back({50.0 + 2.0 * std::cos(t), 2.0 + 2.0 * std::sin(t)});
  }
  for (int k = 0; k <= 10; ++k) in.push_back({50.0 - 5.0 * k, 4.0 + 2.0 * k});
  TrackRecord raw(in, -3.0, 0, 0);
  OffsetTrackPoints(&raw.r);
  // Checked first without knot removal; if the raw line had no crossing, the zero count below
  // would prove nothing.
  ASSERT_GT(self_crossings(raw.out()), 0) << "the moved line alone crosses itself";
  TrackRecord cleaned(in, -3.0, 12, 0);
  OffsetTrackPoints(&cleaned.r);
  const auto out = cleaned.out();
  ASSERT_GE(out.size(), 4u);
  EXPECT_EQ(self_crossings(out), 0);
  EXPECT_NEAR(out.front().x, 0.0, 1e-9);
  EXPECT_NEAR(out.front().y, 3.0, 1e-9);
  // The last leg runs along (−5, 2), of length √29, so its left normal is (−2, −5) / √29. Moving 3
  // along it shifts x by −6 / √29, about −1.114.
  EXPECT_NEAR(out.back().x, in.back().x - 3.0 * 2.0 / std::sqrt(29.0), 1e-9) << "moved to the left of travel";
}

TEST_F(TrackGeometry, SegmentCrossings) {
  struct Case {
    DPOINT s1, e1, s2, e2;
    int crosses;
    DPOINT at;
  };
  // The last two cases share the crossing (5, 5) of their full lines: it is past the end (4, 4) of
  // the first segment in one, and before the start (6, 4) of the second in the other. Vertical
  // lines have no finite slope and parallel ones no single meeting point, so each gets its own
  // case.
  const std::vector<Case> cases = {
      {{0, 0}, {10, 10}, {0, 10}, {10, 0}, 1, {5, 5}},
      {{0, -5}, {0, 5}, {-5, 0}, {5, 0}, 1, {0, 0}},     // the first line vertical
      {{-5, 1}, {5, 1}, {2, -5}, {2, 5}, 1, {2, 1}},     // the second line vertical
      {{0, 0}, {10, 0}, {0, 1}, {10, 1}, 0, {0, 0}},     // parallel
      {{0, 0}, {10, 0}, {10, 1}, {0, 1}, 0, {0, 0}},     // opposite
      {{0, 0}, {4, 4}, {0, 10}, {10, 0}, 0, {0, 0}},     // lines cross beyond segment 1
      {{0, 0}, {10, 10}, {6, 4}, {10, 0}, 0, {0, 0}},    // lines cross beyond segment 2
  };
  for (const Case& c : cases) {
    DPOINT s1 = c.s1, e1 = c.e1, s2 = c.s2, e2 = c.e2;
    // IntersectLines takes the headings as input. atan2 gives −π to π; adding a full turn and
    // taking the remainder brings it into 0 to 2π, so a line going straight down has 3π/2 rather
    // than −π/2.
    const double h1 = std::fmod(std::atan2(e1.y - s1.y, e1.x - s1.x) + 2 * kPiTrack, 2 * kPiTrack);
    const double h2 = std::fmod(std::atan2(e2.y - s2.y, e2.x - s2.x) + 2 * kPiTrack, 2 * kPiTrack);
    DPOINT x{-99, -99};
    EXPECT_EQ(IntersectLines(&s1, &e1, &h1, &s2, &e2, &h2, &x), c.crosses) << c.s1.x << "," << c.s1.y;
    if (c.crosses != 0) {
      EXPECT_NEAR(x.x, c.at.x, 1e-6);
      EXPECT_NEAR(x.y, c.at.y, 1e-6);
    } else {
      EXPECT_EQ(x.x, -99) << "no point is written without a crossing";
    }
  }
}

TEST_F(TrackGeometry, SmoothingLevel1TakesTheMeanOfThree) {
  // The middle point becomes ((0 + 3 + 6) / 3, (0 + 3 + 0) / 3) = (3, 1). The ends have a
  // neighbour on one side and stay put.
  DPOINT* p = heap_points({{0, 0}, {3, 3}, {6, 0}});
  ASSERT_EQ(SmoothTrackLine(3, &p, 1), 3);
  EXPECT_EQ(p[0].x, 0.0);
  EXPECT_EQ(p[0].y, 0.0);
  EXPECT_NEAR(p[1].x, 3.0, 1e-12);
  EXPECT_NEAR(p[1].y, 1.0, 1e-12);
  EXPECT_EQ(p[2].x, 6.0);
  EXPECT_EQ(p[2].y, 0.0);
  cl_free(p);
}

TEST_F(TrackGeometry, SmoothingLevels) {
  const std::vector<DPOINT> in = {{0, 0}, {1, 5}, {2, 0}, {3, 10}, {4, 0}, {5, 5}, {6, 0}};
  struct Case {
    int level;
    std::vector<double> y;
  };
  // At level 1 point 2 is (5 + 0 + 10) / 3 = 5; using the already smoothed point 1 would give a
  // smaller value. At level 2 it is (0 + 5 + 0 + 10 + 0) / 5 = 3. Level −1 acts as 1 and level 7
  // as 2.
  const std::vector<Case> cases = {
      {0, {0, 5, 0, 10, 0, 5, 0}},
      {1, {0, 5.0 / 3, 15.0 / 3, 10.0 / 3, 15.0 / 3, 5.0 / 3, 0}},
      {-1, {0, 5.0 / 3, 15.0 / 3, 10.0 / 3, 15.0 / 3, 5.0 / 3, 0}},
      // Points 1 and 5 take three, points 2 to 4 five; all from the input.
      {2, {0, 5.0 / 3, 3.0, 4.0, 3.0, 5.0 / 3, 0}},
      {7, {0, 5.0 / 3, 3.0, 4.0, 3.0, 5.0 / 3, 0}},
  };
  for (const Case& c : cases) {
    DPOINT* p = heap_points(in);
    DPOINT* const before = p;
    ASSERT_EQ(SmoothTrackLine(7, &p, c.level), 7);
    if (c.level == 0) {
      EXPECT_EQ(p, before);
    }
    for (int i = 0; i < 7; ++i) {
      // x is evenly spaced, so its mean over a symmetric window is the point's own x and smoothing
      // must not move it.
      EXPECT_NEAR(p[i].x, in[i].x, 1e-12) << "level " << c.level << " point " << i;
      EXPECT_NEAR(p[i].y, c.y[i], 1e-12) << "level " << c.level << " point " << i;
    }
    cl_free(p);
  }
}

TEST_F(TrackGeometry, SmoothingFewerThanThreePointsTouchesNothingOutsideTheArray) {
  // Arrays of exactly one and two points outside the heap: a read or write
  // past them is caught by the address sanitizer, a release by the heap.
  for (int n = 1; n <= 2; ++n) {
    for (const int level : {1, 2, 5}) {
      std::vector<DPOINT> v = {{1.5, 2.5}, {3.5, 4.5}};
      v.resize(static_cast<std::size_t>(n));
      // resize alone keeps room for two points, and a read past the one in use could go unnoticed;
      // shrinking asks for an allocation of the exact size.
      v.shrink_to_fit();
      DPOINT* p = v.data();
      EXPECT_EQ(SmoothTrackLine(n, &p, level), n);
      EXPECT_EQ(p, v.data());
      EXPECT_EQ(v[0].x, 1.5);
      EXPECT_EQ(v[static_cast<std::size_t>(n) - 1].y, n == 1 ? 2.5 : 4.5);
    }
  }
}

TEST_F(TrackGeometry, ResamplingAStraightTrackOf100To5Points) {
  DPOINT* p = heap_points(straight_east(11, 10.0));
  ASSERT_EQ(ReSampleToOriginalSpacing(11, &p, 5), 5);
  // The spacing is 100 / 5 = 20, not 100 / 4. The first four points follow it, and the fifth is
  // set to the track's end instead of 80, so the last gap is 40.
  const double want[5] = {0, 20, 40, 60, 100};
  for (int i = 0; i < 5; ++i) {
    EXPECT_NEAR(p[i].x, want[i], 1e-9) << i;
    EXPECT_EQ(p[i].y, 0.0);
  }
  cl_free(p);
}

TEST_F(TrackGeometry, ResamplingSpacesPointsByTheLengthOverN) {
  // An L of length 30 + 50 in uneven steps, resampled to 8: 10 apart.
  std::vector<DPOINT> in = {{0, 0}, {7, 0}, {30, 0}, {30, 13}, {30, 21}, {30, 50}};
  DPOINT* p = heap_points(in);
  const int n = ReSampleToOriginalSpacing(static_cast<int>(in.size()), &p, 8);
  ASSERT_EQ(n, 8);
  // The length of 80 over 8 gives 10, putting the corner at 30 on a sample, so each straight
  // distance equals the distance along the track. The loop leaves out the last gap, which runs
  // from 60 to the end and is 20.
  for (int i = 1; i + 1 < n; ++i) {
    const double d = std::hypot(p[i].x - p[i - 1].x, p[i].y - p[i - 1].y);
    EXPECT_NEAR(d, 10.0, 1e-9) << i;
  }
  EXPECT_NEAR(p[3].x, 30.0, 1e-9) << "the corner";
  EXPECT_NEAR(p[3].y, 0.0, 1e-9);
  EXPECT_EQ(p[n - 1].x, 30.0) << "the last point is the track's end";
  EXPECT_EQ(p[n - 1].y, 50.0);
  cl_free(p);
}

TEST_F(TrackGeometry, ResamplingRefusesAnEmptyTrackAndNoPoints) {
  // With a count of 0 the null array must not be touched. On each refusal the result is 0 and the
  // array stays with the caller, who still has to free it.
  EXPECT_EQ(ReSampleToOriginalSpacing(0, nullptr, 5), 0);
  DPOINT* p = heap_points(straight_east(3, 1.0));
  DPOINT* const before = p;
  EXPECT_EQ(ReSampleToOriginalSpacing(3, &p, 0), 0);
  EXPECT_EQ(ReSampleToOriginalSpacing(3, &p, -4), 0);
  EXPECT_EQ(p, before);
  EXPECT_EQ(p[2].x, 2.0);
  cl_free(p);
}

TEST_F(TrackGeometry, ResamplingGivesUpWhenTheHeapRefusesTheArray) {
  DPOINT* p = heap_points(straight_east(3, 1.0));
  DPOINT* const before = p;
  // More points than the whole heap holds.
  EXPECT_EQ(ReSampleToOriginalSpacing(3, &p, 1 << 20), 0);
  EXPECT_EQ(p, before);
  cl_free(p);
}

TEST_F(TrackGeometry, TrackPointAppend) {
  struct Case {
    double x, y;
    bool appended;
    DPOINT last = {10.0, 10.0};
  };
  // The bound applies to each axis on its own: (9.8, 10.2) is about 0.28 from the last point and
  // is still dropped, whereas 0.2001 on one axis is enough to append. A difference of exactly 0.2
  // counts as near.
  const std::vector<Case> cases = {
      {10.2, 10.2, false}, {9.8, 9.8, false},  {10.2001, 10.0, true},
      {10.0, 9.7999, true}, {9.8, 10.2, false}, {10.0, 10.0, false},
      // From the origin the differences are exactly the bound's 0.2.
      {0.2, 0.0, false, {0.0, 0.0}}, {0.0, -0.2, false, {0.0, 0.0}}, {-0.2, 0.2, false, {0.0, 0.0}},
      {0.2000001, 0.0, true, {0.0, 0.0}},
  };
  for (const Case& c : cases) {
    // The second slot leaves room for the append; the caller has to provide it, as the routine is
    // told the count but not the size.
    DPOINT pts[2] = {c.last, {-1, -1}};
    int n = 1;
    AddNewTrackPoint(c.x, c.y, pts, &n);
    EXPECT_EQ(n, c.appended ? 2 : 1) << c.x << ", " << c.y;
    if (c.appended) {
      EXPECT_EQ(pts[1].x, c.x);
    }
  }
  // With no points there is no last one to compare with, so the point goes in at index 0 and the
  // count becomes 1.
  DPOINT first{0, 0};
  int n = 0;
  AddNewTrackPoint(3.0, 4.0, &first, &n);
  EXPECT_EQ(n, 1);
  EXPECT_EQ(first.x, 3.0);
}

TEST_F(TrackGeometry, PointConversions) {
  struct Case {
    double x, y;
    int cx, cy;
  };
  // Halves round away from zero: −2.5 gives −3 and 0.5 gives 1. Values beyond the int range stop
  // at its ends, as 1e12 does. The smallest int is written as −2147483647 − 1 because 2147483648
  // does not fit an int.
  const std::vector<Case> cases = {
      {-2.5, 2.5, -3, 3}, {2.4999, -2.4999, 2, -2}, {0.5, -0.5, 1, -1},
      {0.0, -0.0, 0, 0},  {-7.49, 7.51, -7, 8},     {1e12, -1e12, 2147483647, -2147483647 - 1},
  };
  for (const Case& c : cases) {
    const DPOINT d{c.x, c.y};
    CL_POINT p{99, 99};
    DPOINTtoCL_POINT(&p, &d);
    EXPECT_EQ(p.x, c.cx) << c.x;
    EXPECT_EQ(p.y, c.cy) << c.y;
  }
  DPOINT d{};
  // A double holds every 32-bit integer exactly, so the way back can be compared without a
  // tolerance.
  CL_POINTtoDPOINT(&d, -7, 2147483647);
  EXPECT_EQ(d.x, -7.0);
  EXPECT_EQ(d.y, 2147483647.0);
}

}  // namespace
