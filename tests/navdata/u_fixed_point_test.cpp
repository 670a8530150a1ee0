// The 16.16 fixed-point trigonometry and vectors: the generated table against
// its rule, exact cases, libm sweeps and the full 32-bit range.
#include <gtest/gtest.h>

#include <climits>
#include <cmath>

#include "navdata/u_fixed_point.h"

namespace {

TEST(FixedPoint, SineTableFollowsItsRule) {
  for (int i = 0; i <= 1440; ++i) {
    EXPECT_EQ(fpnSinLookupTable[i], std::lround(std::sin(i / 16.0 * M_PI / 180.0) * 65536.0)) << i;
  }
  EXPECT_EQ(fpnSinLookupTable[1], 71);
  EXPECT_EQ(fpnSinLookupTable[4], 286);
  EXPECT_EQ(fpnSinLookupTable[1440], 65536);
}

TEST(FixedPoint, SinAndCosExactCases) {
  struct Case {
    FIXED_POINT angle;
    FIXED_POINT sin;
    FIXED_POINT cos;
  };
  const Case cases[] = {
      {0, 0, 65536},
      {0x1e0000, 32768, 56756},           // 30°
      {-0x5a0000, -65536, 0},             // −90°
      {0x5a0000, 65536, 0},               // 90°
      {0xb40000, 0, -65536},              // 180°
      {0x10e0000, -65536, 0},             // 270°
      {0x1680000, 0, 65536},              // 360°
      {0x1680000 + 0x1e0000, 32768, 56756},
      {-0x1e0000, -32768, 56756},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(U_FIXED_POINT_fpnSin(c.angle), c.sin) << std::hex << c.angle;
    EXPECT_EQ(U_FIXED_POINT_fpnCos(c.angle), c.cos) << std::hex << c.angle;
  }
  // The index rounds to the nearest sixteenth: 2047/65536 of a degree stays
  // on entry 0, 2048/65536 moves to entry 1 (1/16°).
  EXPECT_EQ(U_FIXED_POINT_fpnSin(2047), 0);
  EXPECT_EQ(U_FIXED_POINT_fpnSin(2048), 71);
  EXPECT_EQ(U_FIXED_POINT_fpnSin(-2048), -71);
}

TEST(FixedPoint, SinAndCosStayWithinASixteenthOfADegreeOfLibm) {
  // Half a sixteenth of a degree of angle moves the sine by at most this much,
  // plus half a unit of the table's rounding.
  const double tolerance = 65536.0 * (0.5 / 16.0) * M_PI / 180.0 + 0.5;
  for (S64 a = -0x3000000; a <= 0x3000000; a += 0x1234) {
    const double radians = static_cast<double>(a) / 65536.0 * M_PI / 180.0;
    EXPECT_NEAR(U_FIXED_POINT_fpnSin(static_cast<FIXED_POINT>(a)), std::sin(radians) * 65536.0, tolerance) << a;
    EXPECT_NEAR(U_FIXED_POINT_fpnCos(static_cast<FIXED_POINT>(a)), std::cos(radians) * 65536.0, tolerance) << a;
  }
  // The ends of the 32-bit range: |a| and a + 90° are taken wide.
  for (const S64 a : {S64{INT_MIN}, S64{INT_MIN} + 1, S64{INT_MAX} - 0x5a0000, S64{INT_MAX} - 0x59ffff, S64{INT_MAX}}) {
    const double radians = static_cast<double>(a) / 65536.0 * M_PI / 180.0;
    EXPECT_NEAR(U_FIXED_POINT_fpnSin(static_cast<FIXED_POINT>(a)), std::sin(radians) * 65536.0, tolerance) << a;
    EXPECT_NEAR(U_FIXED_POINT_fpnCos(static_cast<FIXED_POINT>(a)), std::cos(radians) * 65536.0, tolerance) << a;
  }
}

TEST(FixedPoint, Sqrt) {
  struct Case {
    FIXED_POINT a;
    FIXED_POINT root;
  };
  const Case cases[] = {
      {0x40000, 0x20000}, {0x10000, 0x10000}, {0, 0}, {-1, 0}, {INT_MIN, 0}, {1, 0x100}, {3, 0x100}, {4, 0x200},
      {INT_MAX, 46340 << 8},  // floor(√(2^31 − 1)) = 46340
  };
  for (const Case& c : cases) EXPECT_EQ(U_FIXED_POINT_fpnSqrt(c.a), c.root) << c.a;
  // Lowest 8 fraction bits zero, and within 1/256 of the true root.
  for (S64 wide = 1; wide <= INT_MAX; wide += 0x13579b) {
    const FIXED_POINT a = static_cast<FIXED_POINT>(wide);
    const FIXED_POINT r = U_FIXED_POINT_fpnSqrt(a);
    EXPECT_EQ(r & 0xff, 0) << a;
    EXPECT_NEAR(r / 65536.0, std::sqrt(a / 65536.0), 1.0 / 256.0) << a;
  }
}

TEST(FixedPoint, VectorLength) {
  struct Case {
    VECTOR_3D v;
    FIXED_POINT length;
  };
  const Case cases[] = {
      {{3, 4, 0}, 5},
      {{0x30000, 0x40000, 0}, 0x50000},
      {{-2, -3, -6}, 7},
      {{0, 0, 0}, 0},
      {{INT_MAX, 0, 0}, INT_MAX},
      // Squares beyond 64 signed bits: the sum of three 2^62 is computed
      // without overflow, and a length beyond 32 bits saturates.
      {{INT_MIN, 0, 0}, INT_MAX},
      {{INT_MIN, INT_MIN, INT_MIN}, INT_MAX},
      {{0x40000000, 0x40000000, 0}, 0x5a827999},  // floor(2^30 × √2)
  };
  for (const Case& c : cases) EXPECT_EQ(U_FIXED_POINT_fpnVectorLength(&c.v), c.length) << c.v.x;
}

TEST(FixedPoint, NormalizedCrossProduct) {
  const VECTOR_3D x{0x10000, 0, 0};
  const VECTOR_3D y{0, 0x10000, 0};
  const VECTOR_3D z{0, 0, 0x10000};
  VECTOR_3D r{};
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &x, &y);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, 0x10000);
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &y, &x);
  EXPECT_EQ(r.z, -0x10000);
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &y, &z);
  EXPECT_EQ(r.x, 0x10000);
  // Lengths do not matter: 5x̂ × 3ŷ is still ẑ.
  const VECTOR_3D x5{0x50000, 0, 0};
  const VECTOR_3D y3{0, 0x30000, 0};
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &x5, &y3);
  EXPECT_EQ(r.z, 0x10000);
  // Parallel vectors: a zero product stays zero.
  const VECTOR_3D x2{0x20000, 0, 0};
  r = VECTOR_3D{7, 7, 7};
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &x, &x2);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, 0);
  // A general pair against doubles.
  const VECTOR_3D a{0x12345, -0x23456, 0x34567};
  const VECTOR_3D b{-0x45678, 0x56789, 0x1234};
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &a, &b);
  const double ax = a.x / 65536.0, ay = a.y / 65536.0, az = a.z / 65536.0;
  const double bx = b.x / 65536.0, by = b.y / 65536.0, bz = b.z / 65536.0;
  const double cx = ay * bz - az * by, cy = az * bx - ax * bz, cz = ax * by - ay * bx;
  const double len = std::sqrt(cx * cx + cy * cy + cz * cz);
  EXPECT_NEAR(r.x, cx / len * 65536.0, 4.0);
  EXPECT_NEAR(r.y, cy / len * 65536.0, 4.0);
  EXPECT_NEAR(r.z, cz / len * 65536.0, 4.0);
  // The largest components: the product exceeds 32 bits and is shortened
  // before it is normalised, still a unit vector in the right direction.
  const VECTOR_3D big1{INT_MAX, 0, 0};
  const VECTOR_3D big2{0, INT_MIN, 0};
  U_FIXED_POINT_vNormalizedCrossProduct(&r, &big1, &big2);
  EXPECT_EQ(r.x, 0);
  EXPECT_EQ(r.y, 0);
  EXPECT_EQ(r.z, -0x10000);
}

}  // namespace
