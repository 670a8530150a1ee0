// The line and polygon helpers: segment intersection, closest points and
// distances, directions and the even-odd point-in-ring test, as a table of
// exact cases and against shapely on random segments and rings; and the
// coverage types that refuse every operation.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <limits>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "tests/tovrine/duz_chart_writer.h"
#include "tovrine/DuzCoverage.h"
#include "tovrine/DuzException.h"
#include "tovrine/DuzLine.h"

using namespace DuzLib;

namespace duz_line_test {

// Returns the message so that a test can check type and text in one step. Another exception type
// is not caught here and ends the test as a failure.
template <typename F>
std::string NotImplementedBy(F f) {
  try {
    f();
  } catch (const DuzNotImplementedException& e) {
    return e.what();
  }
  return "(nothing thrown)";
}

bool IsNaNVertex(const DuzVertex& v) { return std::isnan(v.m_x) && std::isnan(v.m_y); }

TEST(DuzLineTest, Intersections) {
  // Bounded means that the segments meet, ends included: {0, 0, 1, 0} and {1, 0, 1, 5} touch at
  // (1, 0). Unbounded means that just the extended lines meet: {2, -1, 2, 1} reaches y = 0 at x =
  // 2, beyond the end of {0, 0, 1, 0}. Parallel lines give no intersection, even when they
  // coincide, as with {2, 0, 3, 0}. The last case starts 1e-9 above the other segment and is not
  // rounded onto it.
  const struct {
    DuzLine a;
    DuzLine b;
    IntersectType type;
    double x;
    double y;
  } cases[] = {
      {{0, 0, 2, 2}, {0, 2, 2, 0}, BoundedIntersection, 1, 1},
      {{0, 0, 1, 0}, {2, -1, 2, 1}, UnboundedIntersection, NAN, NAN},
      {{2, -1, 2, 1}, {0, 0, 1, 0}, UnboundedIntersection, NAN, NAN},
      {{0, 0, 1, 0}, {0, 1, 1, 1}, NoIntersection, NAN, NAN},
      {{0, 0, 1, 0}, {2, 0, 3, 0}, NoIntersection, NAN, NAN},
      {{0, 0, 1, 0}, {1, 0, 1, 5}, BoundedIntersection, 1, 0},
      {{0, 0, 1, 0}, {0, 0, 0, 5}, BoundedIntersection, 0, 0},
      {{0, 0, 4, 0}, {1, 0, 1, 5}, BoundedIntersection, 1, 0},
      {{0, 0, 4, 0}, {1, 1e-9, 1, 5}, UnboundedIntersection, NAN, NAN},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.a.m_start.ToString().toStdString() + c.a.m_end.ToString().toStdString() + " x " +
                 c.b.m_start.ToString().toStdString() + c.b.m_end.ToString().toStdString());
    // Starts at a value that no case expects, so an output left unwritten shows up in the bounded
    // and the NaN branch alike.
    DuzVertex point(7.0, 7.0);
    EXPECT_EQ(c.a.intersect(c.b, point), c.type);
    if (c.type == BoundedIntersection) {
      EXPECT_TRUE(point.Equals(c.x, c.y));
    } else {
      EXPECT_TRUE(IsNaNVertex(point));
    }
  }
}

TEST(DuzLineTest, ClosestAndDistance) {
  const DuzLine line(0, 0, 10, 0);
  // Points beside the segment project onto it; those past an end take that end. (13, 4) is 3 right
  // of (10, 0) and 4 above it, so the distance is 5 and not the 4 to the extended line.
  const struct {
    double x;
    double y;
    double cx;
    double cy;
    double distance;
  } cases[] = {
      {4, 7, 4, 0, 7},  {13, 4, 10, 0, 5}, {-3, 4, 0, 0, 5}, {-5, 3, 0, 0, std::sqrt(34.0)},
      {12, 1, 10, 0, std::sqrt(5.0)}, {10, 0, 10, 0, 0}, {0, -2, 0, 0, 2}, {5, -1, 5, 0, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_TRUE(line.Closest(DuzVertex(c.x, c.y)).Equals(c.cx, c.cy));
    EXPECT_DOUBLE_EQ(line.Distance(c.x, c.y), c.distance);
    EXPECT_DOUBLE_EQ(line.Distance(DuzVertex(c.x, c.y)), c.distance);
    EXPECT_DOUBLE_EQ(line.DistanceSquared(c.x, c.y), c.distance * c.distance);
    EXPECT_DOUBLE_EQ(line.DistanceSquared(DuzVertex(c.x, c.y)), c.distance * c.distance);
    EXPECT_DOUBLE_EQ(DuzLine::Distance(DuzVertex(c.x, c.y), DuzVertex(0.0, 0.0), DuzVertex(10.0, 0.0)), c.distance);
  }
  // Both ends coincide, so there is no direction to project along, and the closest point is that
  // one point: from (0, 0) to (3, 4) is 5.
  const DuzLine dot(3, 4, 3, 4);
  EXPECT_TRUE(dot.Closest(DuzVertex(9.0, 9.0)).Equals(3, 4));
  EXPECT_DOUBLE_EQ(dot.Distance(0, 0), 5.0);
}

TEST(DuzLineTest, InvalidVertexIsInfinitelyFar) {
  const double inf = std::numeric_limits<double>::infinity();
  // One NaN coordinate is enough to make a vertex invalid. Its distance is infinity rather than
  // NaN, which keeps comparisons meaningful: a search for the nearest would pass over it, while
  // NaN makes every ordering test false.
  const DuzVertex bad(std::nan(""), 0.0);
  EXPECT_EQ(bad.Distance(0, 0), inf);
  EXPECT_EQ(bad.Distance(1e9, -3), inf);
  EXPECT_EQ(bad.DistanceSquared(0, 0), inf);
  EXPECT_FALSE(bad.IsValid());
  EXPECT_FALSE(DuzVertex::InvalidVertex().IsValid());
  EXPECT_TRUE(DuzVertex(1.0, 2.0).IsValid());
  EXPECT_DOUBLE_EQ(DuzVertex(1.0, 2.0).Distance(4, 6), 5.0);
  // A segment from an invalid start: the start is the nearest point.
  EXPECT_EQ(DuzLine(bad, DuzVertex(0.0, 0.0)).Distance(0, 0), inf);
}

TEST(DuzLineTest, Directions) {
  // Angles run clockwise from the positive y axis: (0, 1) gives 0, (1, 0) gives pi/2 and (1, 1)
  // gives pi/4. `from` is the negated angle, not the opposite heading, which would differ by pi.
  const struct {
    DuzLine line;
    double to;
    double from;
  } cases[] = {
      {{0, 0, 1, 0}, M_PI / 2, -M_PI / 2},
      {{0, 0, 0, 1}, 0.0, -0.0},
      {{0, 0, -1, 0}, -M_PI / 2, M_PI / 2},
      {{0, 0, 1, 1}, M_PI / 4, -M_PI / 4},
  };
  for (auto c : cases) {
    EXPECT_TRUE(std::isnan(c.line.m_directionTo));
    EXPECT_TRUE(std::isnan(c.line.m_directionFrom));
    EXPECT_DOUBLE_EQ(c.line.DirectionTo(), c.to);
    EXPECT_DOUBLE_EQ(c.line.DirectionFrom(), c.from);
    // EXPECT_DOUBLE_EQ takes 0.0 and -0.0 as equal, so the sign is compared apart. It matters for
    // {0, 0, 0, 1}, where the expected value is -0.0.
    EXPECT_EQ(std::signbit(c.line.DirectionFrom()), std::signbit(c.from));
  }
}

TEST(DuzLineTest, MovingAnEndRecomputesTheDeltas) {
  DuzLine line(1, 2, 4, 6);
  EXPECT_EQ(line.DeltaX(), 3.0);
  EXPECT_EQ(line.DeltaY(), 4.0);
  line.SetEndX(-2);
  EXPECT_EQ(line.DeltaX(), -3.0);
  line.SetStartX(0);
  EXPECT_EQ(line.DeltaX(), -2.0);
  EXPECT_DOUBLE_EQ(line.Distance(0, 2), 0.0);
  // The line now runs from (0, 2) to (-2, 6), and the sides are seen along that direction. For
  // (-2, 2) the cross product is -2 * 0 - 4 * -2 = 8, to the left; for (0, 6) it is -8, to the
  // right. (-1, 4) gives 0: it lies on the line and is on neither side.
  EXPECT_TRUE(line.LeftOf(-2, 2));
  EXPECT_TRUE(line.RightOf(0, 6));
  EXPECT_FALSE(line.LeftOf(-1, 4));
  EXPECT_FALSE(line.RightOf(-1, 4));
}

DuzPolygon Ring(const std::vector<std::pair<double, double>>& points) {
  DuzPolygon ring;
  for (const auto& [x, y] : points) ring.push_back(DuzVertex(x, y));
  return ring;
}

TEST(DuzPolygonTest, UnitSquare) {
  const DuzPolygon square = Ring({{0, 0}, {1, 0}, {1, 1}, {0, 1}, {0, 0}});
  EXPECT_TRUE(square.isClosed());
  EXPECT_EQ(square.count(), 5);
  // Points on the boundary count as inside, here on the left and right edges and at the corner (1,
  // 1).
  const struct {
    double x;
    double y;
    bool inside;
  } cases[] = {
      {0.5, 0.5, true},  {1.5, 0.5, false}, {1, 0.5, true},    {0, 0.5, true},   {-0.5, 0.5, false},
      {0.5, 1.5, false}, {0.5, -0.5, false}, {0.25, 0.75, true}, {1, 1, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(square.containsPoint(DuzVertex(c.x, c.y), OddEvenFill), c.inside);
  }
  EXPECT_EQ(NotImplementedBy([&] { square.containsPoint(DuzVertex(0.5, 0.5), WindingFill); }), "Not supported!");
}

TEST(DuzPolygonTest, ShortRingsHoldNothing) {
  // (1, 1) lies within the triangle these points span, so the false comes from the ring being
  // short and not from the position.
  const DuzPolygon three = Ring({{0, 0}, {4, 0}, {0, 4}});
  EXPECT_FALSE(three.containsPoint(DuzVertex(1.0, 1.0), OddEvenFill));
  // The short ring answers before the fill rule is looked at.
  EXPECT_FALSE(three.containsPoint(DuzVertex(1.0, 1.0), WindingFill));
  EXPECT_FALSE(DuzPolygon().containsPoint(DuzVertex(0.0, 0.0), OddEvenFill));
  EXPECT_FALSE(DuzPolygon().isClosed());
  // Index 3 is one past the last point and yields a NaN vertex instead of an error.
  EXPECT_TRUE(std::isnan(three[3].m_x));
  EXPECT_TRUE(three[2].Equals(0, 4));
}

TEST(DuzPolygonTest, RaysThroughVertices) {
  // The top edge zigzags: valleys at (3, 3) and (1, 3) lie on the ray at
  // y = 3, peaks at (4, 4), (2, 4) and (0, 4) on the ray at y = 4; the left
  // side's vertex (0, 2) is on the ray at y = 2.
  const DuzPolygon ring = Ring({{0, 0}, {4, 0}, {4, 4}, {3, 3}, {2, 4}, {1, 3}, {0, 4}, {0, 2}, {0, 0}});
  // A ray that touches a valley or peak must count it twice or not at all, while a vertex where
  // the side runs on counts once. From (2.5, 3) to the right there is the valley (3, 3), then the
  // side x = 4: one real crossing, inside. From (3, 3.5) there are the edge at x = 3.5 and the
  // side: two, outside.
  const struct {
    double x;
    double y;
    bool inside;
  } cases[] = {
      {3, 1, true},  {1, 1, true},   {5, 1, false}, {3.5, 3, true}, {2.5, 3, true}, {0.5, 3, true},
      {3, 3.5, false}, {4.5, 3, false}, {2, 2, true}, {-1, 2, false}, {0.5, 2, true}, {2, 3.5, true},
      {1, 4, false}, {1.5, 4, false}, {2, 3.9, true}, {0.1, 3.85, true}, {-0.5, 4, false}, {3, 4, false},
      {2, 4, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    EXPECT_EQ(ring.containsPoint(DuzVertex(c.x, c.y), OddEvenFill), c.inside);
  }
  // The same ring started at (4, 4): later vertices lie more than 1 left of
  // the first, and points such as (2, 3.5) lie left of it; the answers stay.
  const DuzPolygon rotated = Ring({{4, 4}, {3, 3}, {2, 4}, {1, 3}, {0, 4}, {0, 2}, {0, 0}, {4, 0}, {4, 4}});
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y) + " rotated");
    EXPECT_EQ(rotated.containsPoint(DuzVertex(c.x, c.y), OddEvenFill), c.inside);
  }
}

TEST(DuzCoverageTest, EveryOperationRefuses) {
  EXPECT_EQ(NotImplementedBy([] { DuzCoverage(); }), "Not implemented yet!");
  EXPECT_EQ(NotImplementedBy([] { DuzCoverage(0, 0, 1, 1); }), "Not implemented yet!");
  EXPECT_EQ(NotImplementedBy([] { DuzCoverageFileHeader(1, 2, 3, 4); }), "Chart creation not supported by DuzLib");
  EXPECT_FALSE(DuzCoverageFileHeader::SIGNATURE.isNull());
}

// ---- Against shapely -----------------------------------------------------------------

// Runs a shapely script over the cases written one a line; what it printed,
// or "failed".
std::string Shapely(const std::string& input, const std::string& script) {
  duz_test::ChartFolder folder;
  const std::string in = folder.file("cases.txt");
  const std::string py = folder.file("oracle.py");
  // Both streams are temporaries, closed at the end of their statement, so the files are complete
  // before Python opens them.
  std::ofstream(in) << input;
  std::ofstream(py) << "import sys\nfrom shapely.geometry import LineString, Point, Polygon\n"
                       "from shapely.ops import nearest_points\n"
                    << script;
  std::string out;
  // A missing interpreter or shapely, or a script error, ends with a nonzero status and gives
  // "failed", which the callers assert against; the test then fails rather than being skipped.
  if (test_support::command_output("/usr/bin/python3 '" + py + "' '" + in + "'", &out) != 0) return "failed";
  return out;
}

TEST(DuzLineTest, SegmentsAgreeWithShapely) {
  // A fixed seed makes the generator repeat its sequence, so a failing case number can be found
  // again.
  std::mt19937 random(7);
  std::uniform_real_distribution<double> coord(-1.0, 1.0);
  struct Case {
    DuzLine a;
    DuzLine b;
    DuzVertex p;
  };
  std::vector<Case> cases;
  std::ostringstream input;
  // 17 significant digits bring a double back exactly, so both sides work on the same coordinates.
  input.precision(17);
  for (int i = 0; i < 1200; ++i) {
    const Case c{DuzLine(coord(random), coord(random), coord(random), coord(random)),
                 DuzLine(coord(random), coord(random), coord(random), coord(random)),
                 DuzVertex(coord(random), coord(random))};
    cases.push_back(c);
    // The values are written from the stored case, since the order in which the constructor
    // arguments draw them is unspecified.
    input << c.a.m_start.m_x << ' ' << c.a.m_start.m_y << ' ' << c.a.m_end.m_x << ' ' << c.a.m_end.m_y << ' '
          << c.b.m_start.m_x << ' ' << c.b.m_start.m_y << ' ' << c.b.m_end.m_x << ' ' << c.b.m_end.m_y << ' '
          << c.p.m_x << ' ' << c.p.m_y << '\n';
  }
  // For each case: the crossing of a and b ("miss", or "near" when an end
  // lies within 1e-9 of the other segment), then p's distance to a and the
  // nearest point of a.
  const std::string out = Shapely(input.str(),
                                  "for line in open(sys.argv[1]):\n"
                                  "    v = list(map(float, line.split()))\n"
                                  "    a = LineString([v[0:2], v[2:4]]); b = LineString([v[4:6], v[6:8]])\n"
                                  "    ends = [Point(v[0:2]), Point(v[2:4]), Point(v[4:6]), Point(v[6:8])]\n"
                                  "    near = min(ends[0].distance(b), ends[1].distance(b), ends[2].distance(a),"
                                  " ends[3].distance(a))\n"
                                  "    if near < 1e-9: s = 'near 0 0'\n"
                                  "    elif a.intersects(b):\n"
                                  "        x = a.intersection(b); s = 'cross %r %r' % (x.x, x.y)\n"
                                  "    else: s = 'miss 0 0'\n"
                                  "    p = Point(v[8:10]); q = nearest_points(a, p)[0]\n"
                                  "    print(s, repr(p.distance(a)), repr(q.x), repr(q.y))\n");
  ASSERT_NE(out, "failed");
  std::istringstream answers(out);
  int crossings = 0;
  int misses = 0;
  for (std::size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    std::string kind;
    double x = 0;
    double y = 0;
    double distance = 0;
    double qx = 0;
    double qy = 0;
    // Six fields per case, in step with `cases`. A missing one ends the test, as the later answers
    // could no longer be matched to their cases.
    ASSERT_TRUE(answers >> kind >> x >> y >> distance >> qx >> qy);
    SCOPED_TRACE("case " + std::to_string(i));
    DuzVertex crossing;
    const IntersectType type = c.a.intersect(c.b, crossing);
    // "near" enters neither branch: with an end almost on the other segment, rounding decides
    // whether they meet. Distances are compared for these too.
    if (kind == "cross") {
      ++crossings;
      EXPECT_EQ(type, BoundedIntersection);
      EXPECT_NEAR(crossing.m_x, x, 1e-12);
      EXPECT_NEAR(crossing.m_y, y, 1e-12);
    } else if (kind == "miss") {
      ++misses;
      // The script does not tell parallel lines from lines that meet beyond the ends, so either
      // type passes here.
      EXPECT_NE(type, BoundedIntersection);
      EXPECT_TRUE(IsNaNVertex(crossing));
    }
    EXPECT_NEAR(c.a.Distance(c.p), distance, 1e-12);
    EXPECT_NEAR(c.a.DistanceSquared(c.p), distance * distance, 1e-12);
    const DuzVertex nearest = c.a.Closest(c.p);
    EXPECT_NEAR(nearest.m_x, qx, 1e-12);
    EXPECT_NEAR(nearest.m_y, qy, 1e-12);
  }
  EXPECT_GT(crossings, 100);
  EXPECT_GT(misses, 100);
}

TEST(DuzPolygonTest, RingsAgreeWithShapely) {
  std::mt19937 random(11);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  struct Case {
    DuzPolygon ring;
    std::vector<DuzVertex> points;
  };
  std::vector<Case> cases;
  std::ostringstream input;
  input.precision(17);
  for (int r = 0; r < 60; ++r) {
    // A star-shaped ring around a random centre: a simple polygon.
    const int n = 3 + static_cast<int>(random() % 12);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(random) * 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    const double cx = unit(random) * 4 - 2;
    const double cy = unit(random) * 4 - 2;
    Case c;
    for (const double a : angles) {
      const double radius = 0.2 + unit(random);
      c.ring.push_back(DuzVertex(cx + radius * std::cos(a), cy + radius * std::sin(a)));
    }
    c.ring.push_back(c.ring[0]);
    // Points fall up to 1.5 from the centre along each axis, while the radii stay under 1.2, so
    // both answers come up.
    for (int i = 0; i < 40; ++i) c.points.push_back(DuzVertex(cx + unit(random) * 3 - 1.5, cy + unit(random) * 3 - 1.5));
    for (const DuzVertex& v : c.ring.m_points) input << v.m_x << ' ' << v.m_y << ' ';
    input << "|";
    for (const DuzVertex& v : c.points) input << ' ' << v.m_x << ' ' << v.m_y;
    input << '\n';
    cases.push_back(std::move(c));
  }
  // Per point: 1 inside, 0 outside, - within 1e-9 of the ring.
  const std::string out = Shapely(input.str(),
                                  "for line in open(sys.argv[1]):\n"
                                  "    ring, pts = line.split('|')\n"
                                  "    r = list(map(float, ring.split())); p = list(map(float, pts.split()))\n"
                                  "    poly = Polygon(list(zip(r[0::2], r[1::2])))\n"
                                  "    out = []\n"
                                  "    for x, y in zip(p[0::2], p[1::2]):\n"
                                  "        q = Point(x, y)\n"
                                  "        out.append('-' if poly.exterior.distance(q) < 1e-9 else"
                                  " ('1' if poly.contains(q) else '0'))\n"
                                  "    print(''.join(out))\n");
  ASSERT_NE(out, "failed");
  std::istringstream answers(out);
  int inside = 0;
  int outside = 0;
  for (std::size_t r = 0; r < cases.size(); ++r) {
    std::string verdicts;
    ASSERT_TRUE(answers >> verdicts);
    // One character per point and no spaces, so >> reads a whole line as one word, and position i
    // is the verdict on point i.
    ASSERT_EQ(verdicts.size(), cases[r].points.size());
    for (std::size_t i = 0; i < verdicts.size(); ++i) {
      if (verdicts[i] == '-') continue;
      SCOPED_TRACE("ring " + std::to_string(r) + " point " + std::to_string(i));
      const bool expected = verdicts[i] == '1';
      (expected ? inside : outside)++;
      EXPECT_EQ(cases[r].ring.containsPoint(cases[r].points[i], OddEvenFill), expected);
    }
  }
  // 60 rings with 40 points make 2400 verdicts; the two floors make sure that both answers are
  // exercised.
  EXPECT_GT(inside, 200);
  EXPECT_GT(outside, 200);
}

}  // namespace duz_line_test
