// Polygon clipping to a box: exact cases, the caller's capacity, the hand-over
// to the kit's filler, and Boost.Geometry's intersection area as an oracle.
#include <gtest/gtest.h>

#include <algorithm>
#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/multi_polygon.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <cmath>
#include <random>
#include <vector>

#include "navdata/u_poly.h"

namespace {

namespace bg = boost::geometry;
using BPoint = bg::model::d2::point_xy<double>;
using BPolygon = bg::model::polygon<BPoint>;
using BMultiPolygon = bg::model::multi_polygon<BPolygon>;
using BBox = bg::model::box<BPoint>;

std::vector<POINT> points(const std::vector<SINT>& v, SINT n) {
  std::vector<POINT> out;
  for (SINT i = 0; i < n; ++i) out.push_back(POINT{v[2 * i], v[2 * i + 1]});
  return out;
}

void expectPoints(const std::vector<POINT>& got, const std::vector<POINT>& want) {
  ASSERT_EQ(got.size(), want.size());
  for (size_t i = 0; i < got.size(); ++i) {
    EXPECT_EQ(got[i].x, want[i].x) << i;
    EXPECT_EQ(got[i].y, want[i].y) << i;
  }
}

// The box of the exact cases: 0 ≤ x ≤ 100, 0 ≤ y ≤ 100.
SINT clip(std::vector<SINT>& v, SINT count, SINT capacity) { return U_POLY_nClip(0, 100, 100, 0, v.data(), count, capacity); }

TEST(PolyClip, TriangleInsideIsUnchanged) {
  std::vector<SINT> v{10, 10, 90, 20, 50, 80};
  ASSERT_EQ(clip(v, 3, 3), 3);
  expectPoints(points(v, 3), {{10, 10}, {90, 20}, {50, 80}});
}

TEST(PolyClip, WhollyLeftGivesTheClampedEnds) {
  std::vector<SINT> v{-50, 10, -80, 60, -10, 200, -30, 40};
  ASSERT_EQ(clip(v, 4, 4), 2);
  expectPoints(points(v, 2), {{0, 10}, {0, 40}});
  // Ends that clamp to the same point leave one vertex: nothing is returned
  // and nothing written.
  std::vector<SINT> w{-50, 10, -80, 60, -10, 200, -30, 10};
  const std::vector<SINT> before = w;
  EXPECT_EQ(clip(w, 4, 4), 0);
  EXPECT_EQ(w, before);
  // The same polygon through the kit's filler: one vertex left, nothing added.
  GL_POLYFILL fill{{0, 0, 100, 100}, {}, 0};
  EXPECT_EQ(U_POLY_eClipSegment(&fill, w.data(), 4), VENDOR_OK);
  EXPECT_TRUE(fill.added.empty());
  EXPECT_EQ(fill.batches, 0);
}

TEST(PolyClip, EqualConsecutiveVerticesGiveOne) {
  std::vector<SINT> v{10, 10, 50, 10, 50, 10, 50, 60};
  ASSERT_EQ(clip(v, 4, 4), 3);
  expectPoints(points(v, 3), {{10, 10}, {50, 10}, {50, 60}});
}

TEST(PolyClip, CrossingPointsOnEachSide) {
  // A diamond around the box's centre reaching out through all four sides.
  std::vector<SINT> v{50, 50, 50, -50, 150, 50, 50, 150, -50, 50, 40, 50};
  std::vector<SINT> out = v;
  out.resize(2 * 16);
  const SINT n = U_POLY_nClip(0, 100, 100, 0, out.data(), 6, 16);
  // Each crossing: v + (B − v) × (p − v) / (p_bound − v_bound), truncated.
  expectPoints(points(out, n), {{50, 50}, {50, 0}, {100, 0}, {100, 100}, {0, 100}, {0, 50}, {40, 50}});
  // The crossing's term truncates toward zero, from the current vertex: from
  // (10, 10) to (110, 13) x = 100 is met at y = 13 + 30 / (−100) → 13 (12.7
  // exactly), and from (110, 13) to (10, 20) at 20 + (−630) / 100 → 14 (13.7).
  std::vector<SINT> t{10, 10, 110, 13, 10, 20, 0, 0};
  ASSERT_EQ(clip(t, 3, 4), 4);
  expectPoints(points(t, 4), {{10, 10}, {100, 13}, {100, 14}, {10, 20}});
}

TEST(PolyClip, NeverWritesBeyondTheCallersArray) {
  // A triangle cut by the box's corner comes out with four vertices.
  const std::vector<SINT> triangle{50, 50, 300, 50, 50, 300};
  std::vector<SINT> roomy = triangle;
  roomy.resize(2 * 8);
  ASSERT_EQ(U_POLY_nClip(0, 100, 100, 0, roomy.data(), 3, 8), 4);
  expectPoints(points(roomy, 4), {{50, 50}, {100, 50}, {100, 100}, {50, 100}});
  // In an array of three vertices only three are written; what follows the
  // array is untouched.
  constexpr SINT kSentinel = 0x5a5a5a5a;
  for (const SINT capacity : {2, 3}) {
    std::vector<SINT> buffer(2 * 8, kSentinel);
    std::copy(triangle.begin(), triangle.end(), buffer.begin());
    const SINT n = U_POLY_nClip(0, 100, 100, 0, buffer.data(), 3, capacity);
    EXPECT_EQ(n, capacity);
    for (size_t i = 2 * static_cast<size_t>(capacity); i < buffer.size(); ++i) {
      EXPECT_EQ(buffer[i], i < triangle.size() ? triangle[i] : kSentinel) << capacity << " " << i;
    }
  }
  // A count below 1 reads nothing (a null array is fine) and writes nothing.
  EXPECT_EQ(U_POLY_nClip(0, 100, 100, 0, nullptr, 0, 8), 0);
  EXPECT_EQ(U_POLY_nClip(0, 100, 100, 0, nullptr, -3, 8), 0);
  std::vector<SINT> one{-5, 500};
  EXPECT_EQ(U_POLY_nClip(0, 100, 100, 0, one.data(), 1, 1), 0);
  EXPECT_EQ(one, (std::vector<SINT>{-5, 500}));
  GL_POLYFILL fill{{0, 0, 100, 100}, {}, 0};
  EXPECT_EQ(U_POLY_eClipSegment(&fill, nullptr, 0), VENDOR_OK);
  EXPECT_EQ(U_POLY_eClipSegment(&fill, one.data(), 1), VENDOR_OK);
  EXPECT_EQ(fill.batches, 0);
  EXPECT_EQ(U_POLY_eClipSegment(nullptr, triangle.data(), 3), VENDOR_ERR_ARGUMENT);
}

TEST(PolyClip, OutputHoldsAtMost128Vertices) {
  // A comb: each tooth crosses the top twice.
  std::vector<SINT> v{0, 50};
  for (int i = 0; i < 100; ++i) {
    v.push_back(i * 10 + 2);
    v.push_back(200);
    v.push_back(i * 10 + 7);
    v.push_back(50);
  }
  const SINT count = static_cast<SINT>(v.size() / 2);
  v.resize(2 * 600);
  const SINT n = U_POLY_nClip(0, 10000, 100, 0, v.data(), count, 600);
  EXPECT_EQ(n, POLY_CLIP_MAX_VERTICES);
}

TEST(PolyClip, ClipSegmentHandsTheKitTheClippedVertices) {
  // scrbox: x minimum, y minimum, x maximum, y maximum.
  GL_POLYFILL fill{{10, 20, 110, 220}, {}, 0};
  const std::vector<SINT> v{60, 120, 400, 120, 60, 500};
  ASSERT_EQ(U_POLY_eClipSegment(&fill, v.data(), 3), VENDOR_OK);
  EXPECT_EQ(fill.batches, 1);
  // (400,120)→(60,500) meets x = 110 at y ≈ 444, above the top: the output
  // turns at the corner (110, 220).
  std::vector<SINT> same = v;
  same.resize(2 * 8);
  const SINT n = U_POLY_nClip(10, 110, 220, 20, same.data(), 3, 8);
  expectPoints(fill.added, points(same, n));
  expectPoints(fill.added, {{60, 120}, {110, 120}, {110, 220}, {60, 220}});
  // The input is left as it was.
  EXPECT_EQ(v, (std::vector<SINT>{60, 120, 400, 120, 60, 500}));
}

// The signed area of a vertex ring (shoelace).
double ringArea(const std::vector<POINT>& p) {
  double twice = 0.0;
  for (size_t i = 0; i < p.size(); ++i) {
    const POINT& a = p[i];
    const POINT& b = p[(i + 1) % p.size()];
    twice += static_cast<double>(a.x) * b.y - static_cast<double>(b.x) * a.y;
  }
  return twice / 2.0;
}

TEST(PolyClip, AreaAgreesWithBoostGeometry) {
  std::mt19937 rng(23);
  const S32 left = -300, right = 300, bottom = -200, top = 200;
  const BBox box{{double(left), double(bottom)}, {double(right), double(top)}};
  std::uniform_int_distribution<int> sides(3, 24);
  std::uniform_real_distribution<double> unit(0.0, 1.0);
  int compared = 0;
  for (int k = 0; k < 600; ++k) {
    // A star-shaped polygon (simple) around a centre well inside the box,
    // with its first and last vertex close to the centre.
    const int n = sides(rng);
    const double cx = -250 + 500 * unit(rng);
    const double cy = -150 + 300 * unit(rng);
    std::vector<double> angles;
    for (int i = 0; i < n; ++i) angles.push_back(unit(rng) * 2 * M_PI);
    std::sort(angles.begin(), angles.end());
    std::vector<SINT> v;
    BPolygon poly;
    for (int i = 0; i < n; ++i) {
      const bool end = i == 0 || i == n - 1;
      const double radius = end ? 5 + 40 * unit(rng) : 10 + 900 * unit(rng);
      const SINT x = static_cast<SINT>(std::lround(cx + radius * std::cos(angles[i])));
      const SINT y = static_cast<SINT>(std::lround(cy + radius * std::sin(angles[i])));
      v.push_back(x);
      v.push_back(y);
      bg::append(poly.outer(), BPoint(x, y));
    }
    bg::correct(poly);
    if (!bg::is_valid(poly)) continue;
    BMultiPolygon cut;
    bg::intersection(box, poly, cut);
    const double expected = bg::area(cut);
    std::vector<SINT> out = v;
    out.resize(2 * 128);
    const SINT m = U_POLY_nClip(left, right, top, bottom, out.data(), n, 128);
    ASSERT_GE(m, 3) << k;
    const std::vector<POINT> clipped = points(out, m);
    // Every output vertex lies in the box; each one on its border may be a
    // crossing point truncated by up to a unit along the border, which moves
    // the area by at most half the distance between its neighbours; two
    // crossings that truncate to the same point come out as one, so the
    // bound takes the way through the vertex.
    double tolerance = 1e-6;
    for (S32 i = 0; i < m; ++i) {
      const POINT& p = clipped[i];
      ASSERT_TRUE(p.x >= left && p.x <= right && p.y >= bottom && p.y <= top) << k << " " << i;
      if (p.x == left || p.x == right || p.y == bottom || p.y == top) {
        const POINT& a = clipped[(i + m - 1) % m];
        const POINT& b = clipped[(i + 1) % m];
        tolerance += 0.5 * (std::hypot(double(p.x) - a.x, double(p.y) - a.y) +
                            std::hypot(double(b.x) - p.x, double(b.y) - p.y));
      }
    }
    EXPECT_NEAR(std::abs(ringArea(clipped)), expected, tolerance) << k << " " << bg::wkt(poly);
    ++compared;
  }
  EXPECT_GT(compared, 300);
}

}  // namespace
