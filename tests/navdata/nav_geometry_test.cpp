// The navigation geometry toolkit: exact cases of each operation, the
// overflow-free handling of extreme arguments, and Boost.Geometry and plain
// double arithmetic as oracles for the clips and the pixel conversions.
#include <gtest/gtest.h>

#include <boost/geometry.hpp>
#include <boost/geometry/geometries/box.hpp>
#include <boost/geometry/geometries/linestring.hpp>
#include <boost/geometry/geometries/point_xy.hpp>
#include <boost/geometry/geometries/polygon.hpp>
#include <climits>
#include <cmath>
#include <random>
#include <utility>
#include <vector>

#include "navdata/u_nav_geometry.h"

namespace {

namespace bg = boost::geometry;
// One unit, and the oracle's own floating-point noise on top.
constexpr double kUnit = 1.0 + 1e-6;
using BPoint = bg::model::d2::point_xy<double>;
using BLine = bg::model::linestring<BPoint>;
using BMultiLine = bg::model::multi_linestring<BLine>;
using BBox = bg::model::box<BPoint>;
using BPolygon = bg::model::polygon<BPoint>;

GP_ROTCONTEXT rotation(int degrees) {
  const double r = degrees * M_PI / 180.0;
  return GP_ROTCONTEXT{degrees, static_cast<SLONG>(std::lround(std::cos(r) * 1024)),
                       static_cast<SLONG>(std::lround(std::sin(r) * 1024))};
}

TEST(NavGeometry, SineTableFollowsItsRule) {
  for (int i = 0; i <= 90; ++i) {
    EXPECT_EQ(anSinTable[i], std::lround(std::sin(i * M_PI / 180.0) * 65536.0)) << i;
  }
  EXPECT_EQ(anSinTable[1], 1144);
  EXPECT_EQ(anSinTable[89], 65526);
}

TEST(NavGeometry, IntSinAndCosOfAnyAngle) {
  struct Case {
    S32 angle;
    S32 sin;
    S32 cos;
  };
  const Case cases[] = {
      {0, 0, 65536},         {30, 32768, 56756},        {-30, -32768, 56756},   {390, 32768, 56756},
      {90, 65536, 0},        {180, 0, -65536},          {210, -32768, -56756},  {270, -65536, 0},
      {359, -1144, 65526},   {-390, -32768, 56756},     {720, 0, 65536},        {-180, 0, -65536},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U_NAV_nIntSin(c.angle), c.sin) << c.angle;
    EXPECT_EQ(U_NAV_nIntCos(c.angle), c.cos) << c.angle;
  }
  // Near the ends of the 32-bit range |a| and a + 90 are taken wide.
  for (const S32 a : {INT_MIN, INT_MIN + 1, INT_MIN + 90, INT_MAX - 90, INT_MAX - 89, INT_MAX}) {
    const double degrees = static_cast<double>(S64{a} % 360) * M_PI / 180.0;
    EXPECT_EQ(U_NAV_nIntSin(a), std::lround(std::sin(degrees) * 65536.0)) << a;
    EXPECT_EQ(U_NAV_nIntCos(a), std::lround(std::cos(degrees) * 65536.0)) << a;
  }
  // Against libm over three turns either way.
  for (int a = -1080; a <= 1080; ++a) {
    EXPECT_EQ(U_NAV_nIntSin(a), std::lround(std::sin(a * M_PI / 180.0) * 65536.0)) << a;
    EXPECT_EQ(U_NAV_nIntCos(a), std::lround(std::cos(a * M_PI / 180.0) * 65536.0)) << a;
  }
}

TEST(NavGeometry, IntLog2) {
  struct Case {
    S32 n;
    S32 log2;
  };
  const Case cases[] = {{0, 0},     {1, 0},     {-1, 0},  {2, 1},        {3, 1},       {1023, 9},
                        {1024, 10}, {-1024, 10}, {1025, 10}, {INT_MAX, 30}, {INT_MIN, 31}};
  for (const Case& c : cases) EXPECT_EQ(U_NAV_nIntLog2(c.n), c.log2) << c.n;
}

TEST(NavGeometry, LineSegmentIntersection) {
  S32 den = 0;
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {5, -1}, {5, 1}, &den), 0x8000);
  EXPECT_EQ(den, 20);
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {5, -1}, {5, 1}, nullptr), 0x8000);
  // Parallel lines.
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {0, 3}, {7, 3}, &den), U_NAV_PARALLEL);
  EXPECT_EQ(den, 0);
  // The infinite line is met beyond the segment's ends too.
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {20, -1}, {20, 1}, nullptr), 0x20000);
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {10, 0}, {-5, -1}, {-5, 1}, nullptr), -0x8000);
  // Saturation of the parameter and of the denominator.
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {1, 0}, {1000000, 0}, {1000000, 1}, nullptr), 0x7fffffff);
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {1, 0}, {-1000000, 0}, {-1000000, 1}, nullptr),
            static_cast<S32>(0x80000000u));
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {2000000000, 0}, {0, 0}, {0, 2000000000}, &den), 0);
  EXPECT_EQ(den, 0x7fffffff);
  EXPECT_EQ(U_NAV_s32LineSegmentIntersection({0, 0}, {2000000000, 0}, {0, 0}, {0, -2000000000}, &den), 0);
  EXPECT_EQ(den, static_cast<S32>(0x80000000u));
  // Extreme coordinates: the numerator is brought down to 47 bits first and
  // the result still lands within a unit of the exact parameter.
  const POINT a{INT_MIN, INT_MIN};
  const POINT b{INT_MAX, INT_MAX};
  EXPECT_NEAR(U_NAV_s32LineSegmentIntersection(a, b, {0, INT_MIN}, {0, INT_MAX}, nullptr), 0x8000, 1);
  EXPECT_NEAR(U_NAV_s32LineSegmentIntersection(a, b, {INT_MAX / 2, 0}, {INT_MAX / 2, 1}, nullptr), 0xc000, 1);
}

TEST(NavGeometry, DistanceLessThanOrEqual) {
  struct Case {
    POINT v;
    S32 t;
    BOOLEAN expected;
  };
  const Case cases[] = {
      {{3, 4}, 5, TRUE},
      {{3, 4}, 4, FALSE},
      {{-3, -4}, 5, TRUE},
      {{100000, 0}, 100000, TRUE},
      {{100001, 0}, 100000, FALSE},
      {{0, 0}, 0, TRUE},
      {{1, 0}, 0, FALSE},
      {{0, 0}, -1, FALSE},
      // Squares beyond 32 bits, scaled first: 30000² + 40000² = 50000².
      {{30000, 40000}, 50000, TRUE},
      {{30000, 40001}, 49990, FALSE},
      {{23170, 23170}, 32767, FALSE},  // 2 × 23170² exceeds 32767², both within 32 bits
      {{23169, 23169}, 32767, TRUE},
      {{INT_MIN, 0}, INT_MAX, FALSE},  // |−2^31| exceeds every threshold
      {{INT_MAX, 0}, INT_MAX, TRUE},
      {{INT_MAX, INT_MAX}, INT_MAX, FALSE},
  };
  for (const Case& c : cases) {
    const double length = std::hypot(static_cast<double>(c.v.x), static_cast<double>(c.v.y));
    if (c.t >= 0 && c.t <= 32767) {
      // Below 32768 the answer is exact.
      EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(c.v, c.t), length <= c.t ? TRUE : FALSE)
          << c.v.x << "," << c.v.y << " " << c.t;
    } else {
      EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(c.v, c.t), c.expected) << c.v.x << "," << c.v.y << " " << c.t;
    }
  }
  // Random vectors against the exact length, below 32768 exact.
  std::mt19937 rng(7);
  std::uniform_int_distribution<S32> coord(-40000, 40000);
  std::uniform_int_distribution<S32> thr(0, 32767);
  for (int i = 0; i < 5000; ++i) {
    const POINT v{coord(rng), coord(rng)};
    const S32 t = thr(rng);
    const double length = std::hypot(static_cast<double>(v.x), static_cast<double>(v.y));
    EXPECT_EQ(U_NAV_bDistanceLessThanOrEqual(v, t), length <= t ? TRUE : FALSE) << v.x << "," << v.y << " " << t;
  }
}

TEST(NavGeometry, RotatePoint) {
  const GP_ROTCONTEXT quarter{90, 0, 1024};
  POINT out{};
  const POINT in{100, 7};
  U_NAV_vRotatePoint(&quarter, &in, &out);
  EXPECT_EQ(out.x, -7);
  EXPECT_EQ(out.y, 100);
  // Rounding by +512 and an arithmetic shift: (−1 × 1000 + 512) >> 10 = −1.
  const GP_ROTCONTEXT near{0, 1000, 0};
  const POINT small{-1, 1};
  U_NAV_vRotatePoint(&near, &small, &out);
  EXPECT_EQ(out.x, -1);
  EXPECT_EQ(out.y, 1);
  // In place.
  POINT p{10, 0};
  U_NAV_vRotatePoint(&quarter, &p, &p);
  EXPECT_EQ(p.x, 0);
  EXPECT_EQ(p.y, 10);
}

TEST(NavGeometry, ScalingMMPerKm) {
  struct Case {
    S32 y;
    U16 factor;
  };
  const Case cases[] = {
      {0, 1019},
      {32767, 1019},
      {32768, 1019},
      {65536 * 4 - 32769, 1019},
      {65536 * 4 - 32768, 1020},
      {-(65536 * 4 - 32768), 1020},
      {65536 * 236, au16ScalingMMPerKm[236]},
      {65536 * 255 - 32769, au16ScalingMMPerKm[254]},
      {65536 * 255 - 32768, 7129},
      {INT_MAX, 7129},
      {INT_MIN, 7129},
  };
  for (const Case& c : cases) EXPECT_EQ(U_NAV_u16ScalingMMPerKm(c.y), c.factor) << c.y;
  EXPECT_EQ(au16ScalingMMPerKm[0], 1019);
  EXPECT_EQ(au16ScalingMMPerKm[255], 7129);
  for (int k = 1; k < 256; ++k) EXPECT_GE(au16ScalingMMPerKm[k], au16ScalingMMPerKm[k - 1]) << k;
}

TEST(NavGeometry, ClipLineToBoxExactCases) {
  struct Case {
    POINT p0, p1;
    POINT e0, e1;
  };
  const Case cases[] = {
      {{10, 10}, {20, 30}, {10, 10}, {20, 30}},              // inside: unchanged
      {{-100, 50}, {100, 50}, {0, 50}, {100, 50}},           // enters through the left edge
      {{50, -100}, {50, 300}, {50, 0}, {50, 100}},           // vertical, through both
      {{-50, -50}, {150, 150}, {0, 0}, {100, 100}},          // diagonal through the corners
      {{300, 300}, {400, 500}, {100, 100}, {100, 100}},      // outside: clamped onto the border
  };
  for (const Case& c : cases) {
    POINT a = c.p0;
    POINT b = c.p1;
    U_NAV_vClipLineToBox(&a, &b, 0, 100);
    EXPECT_NEAR(a.x, c.e0.x, 1) << c.p0.x << "," << c.p0.y;
    EXPECT_NEAR(a.y, c.e0.y, 1) << c.p0.x << "," << c.p0.y;
    EXPECT_NEAR(b.x, c.e1.x, 1) << c.p0.x << "," << c.p0.y;
    EXPECT_NEAR(b.y, c.e1.y, 1) << c.p0.x << "," << c.p0.y;
    for (const POINT& p : {a, b}) {
      EXPECT_GE(p.x, 0);
      EXPECT_LE(p.x, 100);
      EXPECT_GE(p.y, 0);
      EXPECT_LE(p.y, 100);
    }
  }
  // The full 32-bit range does not overflow; over an extent of 2^32 one step
  // of the 2.30 parameter is 4 units.
  POINT a{INT_MIN, INT_MIN};
  POINT b{INT_MAX, INT_MAX};
  U_NAV_vClipLineToBox(&a, &b, -1000, 1000);
  EXPECT_NEAR(a.x, -1000, 5);
  EXPECT_NEAR(a.y, -1000, 5);
  EXPECT_NEAR(b.x, 1000, 5);
  EXPECT_NEAR(b.y, 1000, 5);
}

// The part of a segment inside a convex region, as Boost.Geometry gives it:
// false when it meets the region in less than two units.
template <class Region>
bool boostClip(const Region& region, double x0, double y0, double x1, double y1, BPoint* a, BPoint* b) {
  BLine line{{x0, y0}, {x1, y1}};
  BMultiLine out;
  bg::intersection(region, line, out);
  if (out.empty()) return false;
  // The piece nearest each end of the input (a convex region gives one).
  const BLine& piece = out.front();
  if (piece.size() < 2 || bg::length(piece) < 2.0) return false;
  *a = piece.front();
  *b = piece.back();
  // Keep the input's direction.
  if (bg::distance(*a, BPoint(x0, y0)) > bg::distance(*b, BPoint(x0, y0))) std::swap(*a, *b);
  return true;
}

TEST(NavGeometry, ClipLineToBoxAgreesWithBoostGeometry) {
  std::mt19937 rng(11);
  std::uniform_int_distribution<S32> coord(-30000, 30000);
  const S32 lower = -8000;
  const S32 upper = 8000;
  const BBox box{{double(lower), double(lower)}, {double(upper), double(upper)}};
  int compared = 0;
  for (int i = 0; i < 4000; ++i) {
    const POINT p0{coord(rng), coord(rng)};
    const POINT p1{coord(rng), coord(rng)};
    BPoint ea;
    BPoint eb;
    if (!boostClip(box, p0.x, p0.y, p1.x, p1.y, &ea, &eb)) continue;
    ++compared;
    POINT a = p0;
    POINT b = p1;
    U_NAV_vClipLineToBox(&a, &b, lower, upper);
    EXPECT_NEAR(a.x, ea.x(), kUnit) << i;
    EXPECT_NEAR(a.y, ea.y(), kUnit) << i;
    EXPECT_NEAR(b.x, eb.x(), kUnit) << i;
    EXPECT_NEAR(b.y, eb.y(), kUnit) << i;
  }
  EXPECT_GT(compared, 500);
}

// Where the line through a and b meets the line through c and d.
BPoint meet(BPoint a, BPoint b, BPoint c, BPoint d) {
  const double d1x = b.x() - a.x();
  const double d1y = b.y() - a.y();
  const double d2x = d.x() - c.x();
  const double d2y = d.y() - c.y();
  const double t = (d2x * (a.y() - c.y()) - d2y * (a.x() - c.x())) / (d1x * d2y - d1y * d2x);
  return BPoint(a.x() + t * d1x, a.y() + t * d1y);
}

// The highway view's visible region for eye offset e: bounded by the lines
// E–R and E–L through the eye, the near edge L–R and the far edges L'–F and
// F–R', with the same truncated corner points (R' and L' lie within a unit
// of the side lines, so the region's side corners are where the lines meet).
BPolygon highwayPentagon(S64 e) {
  const BPoint eye(0, static_cast<double>(-e));
  const BPoint r(static_cast<double>(e / 4), static_cast<double>(-e / 2));
  const BPoint l(static_cast<double>(-e / 4), static_cast<double>(-e / 2));
  const BPoint farR(static_cast<double>(2220 * e / 1024), static_cast<double>(3415 * e / 1024));
  const BPoint farL(static_cast<double>(-2220 * e / 1024), static_cast<double>(3415 * e / 1024));
  const BPoint top(0, static_cast<double>(4 * e));
  BPolygon poly;
  // Clockwise, closed, as Boost's default polygon wants.
  bg::append(poly.outer(), l);
  bg::append(poly.outer(), meet(eye, l, farL, top));
  bg::append(poly.outer(), top);
  bg::append(poly.outer(), meet(eye, r, top, farR));
  bg::append(poly.outer(), r);
  bg::append(poly.outer(), l);
  return poly;
}

TEST(NavGeometry, HighwayClipExactCases) {
  const S32 e = 1000;
  POINT a{-5000, -3000};
  POINT b{5000, -2000};
  // Wholly behind the eye.
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), FALSE);
  EXPECT_EQ(a.x, -5000);
  EXPECT_EQ(b.y, -2000);
  a = {0, -3000};
  b = {0, -1500};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), FALSE);
  // Between the eye and the near edge, parallel to it: not visible.
  a = {-100, -750};
  b = {100, -750};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), FALSE);
  EXPECT_EQ(a.x, -100);
  // Straight ahead through the whole view: cut at the near edge and at F.
  a = {0, -3000};
  b = {0, 9000};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), TRUE);
  EXPECT_EQ(a.x, 0);
  EXPECT_NEAR(a.y, -500, 1);
  EXPECT_NEAR(b.y, 4000, 1);
  // Inside: unchanged.
  a = {10, 0};
  b = {-20, 1000};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), TRUE);
  EXPECT_EQ(a.x, 10);
  EXPECT_EQ(a.y, 0);
  EXPECT_EQ(b.x, -20);
  EXPECT_EQ(b.y, 1000);
  // A single point: visible when inside.
  a = b = {0, 100};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), TRUE);
  a = b = {0, -900};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, e), FALSE);
  // A rotation of 180°: what lies behind in the map lies ahead in the view.
  const GP_ROTCONTEXT half{180, -1024, 0};
  a = {0, 3000};
  b = {0, -9000};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, &half, e), TRUE);
  EXPECT_NEAR(a.y, 500, 1);
  EXPECT_NEAR(b.y, -4000, 1);
  // No eye, no view.
  a = {0, 0};
  b = {0, 100};
  EXPECT_EQ(U_NAV_bClipLineToHighwayView(&a, &b, nullptr, 0), FALSE);
}

TEST(NavGeometry, HighwayClipAgreesWithBoostGeometry) {
  std::mt19937 rng(13);
  std::uniform_int_distribution<S32> coord(-15000, 15000);
  const S32 e = 3000;
  const BPolygon pentagon = highwayPentagon(e);
  // Quarter turns rotate exactly, so the oracle sees the very same segment.
  const GP_ROTCONTEXT turns[] = {{0, 1024, 0}, {90, 0, 1024}, {180, -1024, 0}, {270, 0, -1024}};
  int visible = 0;
  int hidden = 0;
  for (const GP_ROTCONTEXT& turn : turns) {
    for (int i = 0; i < 1500; ++i) {
      const POINT p0{coord(rng), coord(rng)};
      const POINT p1{coord(rng), coord(rng)};
      POINT r0;
      POINT r1;
      U_NAV_vRotatePoint(&turn, &p0, &r0);
      U_NAV_vRotatePoint(&turn, &p1, &r1);
      BLine line{{double(r0.x), double(r0.y)}, {double(r1.x), double(r1.y)}};
      BMultiLine out;
      bg::intersection(pentagon, line, out);
      const double length = out.empty() ? 0.0 : bg::length(out);
      POINT a = p0;
      POINT b = p1;
      const BOOLEAN shown = U_NAV_bClipLineToHighwayView(&a, &b, &turn, e);
      if (length < 2.0) {
        // Touching a corner or an edge is left to rounding; clearly apart is hidden.
        if (bg::distance(line, pentagon) > 2.0) {
          EXPECT_EQ(shown, FALSE) << turn.IntAngle << " " << i;
          ++hidden;
        }
        continue;
      }
      ASSERT_EQ(shown, TRUE) << turn.IntAngle << " " << i;
      ++visible;
      // The oracle's piece, in the rotated frame, then turned back by the
      // inverse quarter turn.
      BPoint ea = out.front().front();
      BPoint eb = out.front().back();
      if (bg::distance(ea, BPoint(r0.x, r0.y)) > bg::distance(eb, BPoint(r0.x, r0.y))) std::swap(ea, eb);
      const double c = turn.IntCosAngle / 1024.0;
      const double s = turn.IntSinAngle / 1024.0;
      auto back = [c, s](const BPoint& q) { return BPoint(q.x() * c + q.y() * s, q.y() * c - q.x() * s); };
      ea = back(ea);
      eb = back(eb);
      // A unit of rounding, plus the ends' step inward: the parameter is
      // truncated to 16.16 and moved one step inside, two steps of d / 65536
      // at most on each axis.
      const double tolX = kUnit + 2.0 * std::abs(double(p1.x) - p0.x) / 65536.0;
      const double tolY = kUnit + 2.0 * std::abs(double(p1.y) - p0.y) / 65536.0;
      EXPECT_NEAR(a.x, ea.x(), tolX) << turn.IntAngle << " " << i;
      EXPECT_NEAR(a.y, ea.y(), tolY) << turn.IntAngle << " " << i;
      EXPECT_NEAR(b.x, eb.x(), tolX) << turn.IntAngle << " " << i;
      EXPECT_NEAR(b.y, eb.y(), tolY) << turn.IntAngle << " " << i;
    }
  }
  EXPECT_GT(visible, 300);
  EXPECT_GT(hidden, 300);
}

// The pixel conversion in doubles: rotated by the context's own cosine and
// sine, scaled by nPixelsPerMMM / 2^20.
POINT doublePixel(POINT p, const GP_ROTCONTEXT* rot, POINT centre, S32 scale) {
  double x = p.x;
  double y = p.y;
  if (rot != nullptr) {
    const double c = rot->IntCosAngle / 1024.0;
    const double s = rot->IntSinAngle / 1024.0;
    const double rx = x * c - y * s;
    y = y * c + x * s;
    x = rx;
  }
  return POINT{static_cast<S32>(std::lround(centre.x + x * scale / 1048576.0)),
               static_cast<S32>(std::lround(centre.y + y * scale / 1048576.0))};
}

TEST(NavGeometry, PixelConversionAgreesWithDoubleArithmetic) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<int> angle(0, 359);
  // Scales on either side of 65536, where the point is taken × 16 and the
  // scale ÷ 16, and on the bound itself.
  const S32 scales[] = {1000, 40000, 65535, 65536, 65537, 100000, 1 << 20, 5 << 20};
  const POINT centre{400, 240};
  for (const S32 scale : scales) {
    // Points that land within ±4000 pixels.
    const double reach = 4000.0 * 1048576.0 / scale;
    std::uniform_real_distribution<double> coord(-reach, reach);
    for (int i = 0; i < 400; ++i) {
      const POINT p{static_cast<S32>(coord(rng)), static_cast<S32>(coord(rng))};
      const GP_ROTCONTEXT rot = rotation(angle(rng));
      POINT plain = p;
      U_NAV_vConvertMMToPixelNoRotation(&plain, centre, scale);
      const POINT ep = doublePixel(p, nullptr, centre, scale);
      EXPECT_NEAR(plain.x, ep.x, 1) << scale << " " << p.x << "," << p.y;
      EXPECT_NEAR(plain.y, ep.y, 1) << scale << " " << p.x << "," << p.y;
      POINT same = p;
      U_NAV_vConvertMMToPixel(&same, nullptr, centre, scale);
      EXPECT_EQ(same.x, plain.x);
      EXPECT_EQ(same.y, plain.y);
      POINT turned = p;
      U_NAV_vConvertMMToPixel(&turned, &rot, centre, scale);
      const POINT er = doublePixel(p, &rot, centre, scale);
      EXPECT_NEAR(turned.x, er.x, 1) << scale << " " << rot.IntAngle << " " << p.x << "," << p.y;
      EXPECT_NEAR(turned.y, er.y, 1) << scale << " " << rot.IntAngle << " " << p.x << "," << p.y;
    }
  }
  // Exact: 1 Mercator metre is one pixel at scale 2^20 (taken as 16 × 2^16).
  POINT p{-250, 120};
  U_NAV_vConvertMMToPixelNoRotation(&p, centre, 1 << 20);
  EXPECT_EQ(p.x, 150);
  EXPECT_EQ(p.y, 360);
}

TEST(NavGeometry, PixelConversionOfExtremePointsDoesNotOverflow) {
  // Far outside any screen: the result is cut to 32 bits, and computing it is
  // defined behaviour (the sanitizer build checks).
  POINT p{INT_MAX, INT_MIN};
  const GP_ROTCONTEXT rot = rotation(45);
  U_NAV_vConvertMMToPixel(&p, &rot, {400, 240}, INT_MAX);
  POINT q{INT_MAX, INT_MIN};
  U_NAV_vConvertMMToHighwayViewPixel(&q, INT_MAX, &rot, {400, 240}, INT_MAX, INT_MAX);
  // Within range, the wide computation gives the 32-bit result.
  POINT r{1000, -2000};
  U_NAV_vConvertMMToPixelNoRotation(&r, {0, 0}, 65536);
  EXPECT_EQ(r.x, 63);  // (65536 × 1000 + 0x80000) >> 20 = 62.5 → 63
  EXPECT_EQ(r.y, -125);
}

TEST(NavGeometry, HighwayViewPixel) {
  const POINT centre{400, 300};
  const S32 e = 1000;
  const S32 scale = 1 << 18;  // 0x40000: on the bound, no × 16
  // At or behind the eye: (0, 0).
  for (const S32 y : {-e, -e - 1, -5 * e}) {
    POINT p{123, y};
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, centre, scale, e);
    EXPECT_EQ(p.x, 0) << y;
    EXPECT_EQ(p.y, 0) << y;
  }
  // Just ahead of the eye.
  POINT p{0, -e + 1};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 0, nullptr, centre, scale, e);
  EXPECT_EQ(p.x, 400);
  EXPECT_NE(p.y, 0);
  // At the centre (D = e): X = x, Y = altitude − e/2.
  p = {400, 0};
  U_NAV_vConvertMMToHighwayViewPixel(&p, 100, nullptr, centre, scale, e);
  EXPECT_EQ(p.x, 400 + 100);   // 400 × 2^18 / 2^20
  EXPECT_EQ(p.y, 300 - 100);   // (100 − 500) / 4
  // X is rounded half away from zero: with D = 4000, e × x / D is 5.5 for
  // x = 22 (X = 6), 5.25 for 21 (5), −6.5 for −26 (−7); a quarter of a pixel
  // a metre shows X as floor(X / 4 + 0.5).
  for (const auto& [x, px] : {std::pair{22, 2}, std::pair{21, 1}, std::pair{-26, -2}}) {
    p = {x, 3000};
    U_NAV_vConvertMMToHighwayViewPixel(&p, e / 2, nullptr, {0, 0}, 0x40000, e);
    EXPECT_EQ(p.x, px) << x;
  }
  // Against doubles, on either side of the 0x40000 bound, rotated or not.
  std::mt19937 rng(19);
  std::uniform_int_distribution<S32> coord(-20000, 20000);
  std::uniform_int_distribution<int> angle(0, 359);
  const GP_ROTCONTEXT turns[] = {{0, 1024, 0}, {90, 0, 1024}, {180, -1024, 0}, {270, 0, -1024}};
  for (const S32 s : {0x20000, 0x40000, 0x40001, 0x100000}) {
    for (int i = 0; i < 400; ++i) {
      // Below the bound any rotation (the oracle takes the rotated integers);
      // above it quarter turns, which rotate exactly at any size.
      const GP_ROTCONTEXT rot = s <= 0x40000 ? rotation(angle(rng)) : turns[i % 4];
      const POINT in{coord(rng), coord(rng)};
      const S32 alt = coord(rng) / 20;
      POINT got = in;
      U_NAV_vConvertMMToHighwayViewPixel(&got, alt, &rot, centre, s, e);
      POINT turned;
      U_NAV_vRotatePoint(&rot, &in, &turned);
      const double depth = static_cast<double>(turned.y) + e;
      if (depth < 2000) continue;  // near the eye a metre is many pixels
      const double X = e * static_cast<double>(turned.x) / depth;
      const double Y = e * static_cast<double>(alt - e / 2) / depth;
      EXPECT_NEAR(got.x, centre.x + X * s / 1048576.0, 1.0) << s << " " << i;
      EXPECT_NEAR(got.y, centre.y + Y * s / 1048576.0, 1.0) << s << " " << i;
    }
  }
}

}  // namespace
