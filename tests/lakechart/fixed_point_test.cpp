// The lake-chart library's integer sine, cosine and root, and its plane
// helpers in doubles.
#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "lakechart/cl_fixed.h"
#include "lakechart/cl_float.h"

namespace {

constexpr double kTwoPiD = 6.283185307179586;

TEST(ClFixed, SineTableIsItsFormula) {
  for (int i = 0; i < SIN_TABLE_SIZE; ++i) {
    // The cast cuts toward zero, so one eighth of a turn, 181.02, is stored as 181 and its
    // negative as -181.
    const int want = static_cast<int>(256 * std::sin(kTwoPiD * i / SIN_TABLE_SIZE));
    EXPECT_EQ(want, m_sinTable[static_cast<size_t>(i)]) << i;
  }
}

// Angles are in 1/256 radian, so 402 is a quarter turn: 402 * 65536 / 804 = 32768, shifted right
// by 8 gives entry 128, the peak.
TEST(ClFixed, SineAndCosineOfFixedPointAngles) {
  const struct {
    int angle;
    int sine;
    int cosine;
  } cases[] = {
      {0, 0, 256},      {402, 256, 0},     {804, 0, -256},   {-402, -256, 0},
      {-804, 0, -256},  {1206, -256, 0},   {201, 181, 181},  {1608, 0, 256},
      {65536, 0, 256},  {65536 + 402, 256, 0},  // only the low 16 bits count
  };
  for (const auto& c : cases) {
    EXPECT_EQ(c.sine, FxSin(c.angle)) << c.angle;
    EXPECT_EQ(c.cosine, FxCos(c.angle)) << c.angle;
  }
}

// Every 16-bit angle: the index rule, and a value within a table step of libm.
TEST(ClFixed, EveryAngleFollowsTheIndexRule) {
  // The loop ends are the widest that a * 65536 allows in an int: -32768 gives exactly INT_MIN.
  for (int a = -32768; a <= 32767; ++a) {
    // The division cuts toward zero but the shift rounds down, so -1 becomes -81, then -1, and the
    // mask makes it entry 511, while 1 gives entry 0.
    const int index = ((a * 65536 / 804) >> 8) & 511;
    ASSERT_EQ(m_sinTable[static_cast<size_t>(index)], FxSin(a)) << a;
    // Cosine is the sine 128 entries, a quarter turn, further on; the mask wraps 400 + 128 to 16.
    ASSERT_EQ(m_sinTable[static_cast<size_t>((index + 128) & 511)], FxCos(a)) << a;
    // Within a turn either way: two table steps of libm (804 stands for π).
    if (a >= -1608 && a <= 1608) {
      // The tolerance is about 7.28: two steps of 2π/512 at the steepest slope, 256 per radian,
      // plus 1 for the cut fraction.
      ASSERT_NEAR(256 * std::sin(a / 256.0), FxSin(a), 256 * 2 * kTwoPiD / 512 + 1) << a;
    }
  }
}

TEST(ClFixed, RootIsTheFloorTimesSixteen) {
  // The pairs sit on both sides of perfect squares: 0xFFFE0001 is 65535 squared, and one less must
  // already give 65534.
  const struct {
    unsigned x;
    int root;
  } cases[] = {{0, 0},           {1, 16},         {3, 16},          {4, 32},
               {65535, 255 * 16}, {65536, 4096}, {65537, 4096},    {0xFFFE0000u, 65534 * 16},
               {0xFFFE0001u, 65535 * 16}, {0xFFFFFFFFu, 65535 * 16}};
  for (const auto& c : cases) EXPECT_EQ(c.root, FxSqrt(c.x)) << c.x;
  std::mt19937 rng(106);
  for (int i = 0; i < 200000; ++i) {
    const unsigned x = rng();
    // A double holds each 32-bit value exactly and its root closely enough that the cast gives the
    // true floor.
    const auto floorRoot = static_cast<unsigned>(std::sqrt(static_cast<double>(x)));
    ASSERT_EQ(static_cast<int>(floorRoot * 16), FxSqrt(x)) << x;
  }
}

TEST(ClFloat, RoundingSignsAndAngles) {
  EXPECT_EQ(3, ININT(2.5));
  EXPECT_EQ(-3, ININT(-2.5));
  EXPECT_EQ(2, ININT(2.4999));
  EXPECT_EQ(-2, ININT(-2.4999));
  EXPECT_EQ(0, ININT(0.0));
  const double neg = -0.0001;
  const double zero = 0.0;
  EXPECT_EQ(-1, iSign(&neg));
  EXPECT_EQ(1, iSign(&zero));
  // A full turn back gives 2π while 0 stays 0, so the result can equal 2π itself.
  EXPECT_DOUBLE_EQ(kTwoPiD, BTWNTWOPI(-kTwoPiD));
  EXPECT_EQ(0.0, BTWNTWOPI(0.0));
  EXPECT_NEAR(1.0, BTWNTWOPI(1.0 + 2 * kTwoPiD), 1e-12);
  EXPECT_NEAR(kTwoPiD - 1.0, LTWOPI(-1.0), 1e-12);
  // The result is second minus first, taken the short way round: 6.1 - 2π = -0.183.
  EXPECT_NEAR(-0.18318530717958623, DeltaAZ(0.1, 6.2), 1e-12);
  EXPECT_NEAR(0.18318530717958623, DeltaAZ(6.2, 0.1), 1e-12);
  EXPECT_DOUBLE_EQ(1.0, DeltaAZ(2.0, 3.0));
  EXPECT_DOUBLE_EQ(M_PI, DeltaAZ(0.0, M_PI));  // π itself stays
}

TEST(ClFloat, DistancesDirectionsAndNewPoints) {
  const DPOINT a{1, 2};
  const DPOINT b{4, 6};
  EXPECT_DOUBLE_EQ(5.0, distpd(&a, &b));
  EXPECT_DOUBLE_EQ(5.0, distp(1, 2, 4, 6));
  EXPECT_DOUBLE_EQ(5.0, LDIST(4, 6, 1, 2));
  const struct {
    double dx, dy;
    int degrees;
  } cases[] = {{1, 0, 0}, {0, 1, 90}, {-1, 0, 180}, {0, -1, 270}, {1, -1, 315}, {-1, -1, 225}};
  for (const auto& c : cases) {
    const DPOINT to{a.x + c.dx, a.y + c.dy};
    EXPECT_EQ(c.degrees, GetAZMInDegrees(&a, &to)) << c.dx << "," << c.dy;
    const double angle = getazmd(&a, &to);
    EXPECT_GE(angle, 0.0);
    EXPECT_LT(angle, kTwoPiD);
    EXPECT_DOUBLE_EQ(angle, LGETAZ(a.x, a.y, to.x, to.y));
    EXPECT_DOUBLE_EQ(angle, getazm(10, 10, 10 + static_cast<int>(c.dx), 10 + static_cast<int>(c.dy)));
    DPOINT there{};
    dnewpt(&there, &a, angle, 2 * distpd(&a, &to));
    // A tolerance is needed because the cosine of a rounded π/2 is not exactly 0.
    EXPECT_NEAR(a.x + 2 * c.dx, there.x, 1e-12);
    EXPECT_NEAR(a.y + 2 * c.dy, there.y, 1e-12);
  }
  CL_POINT p{};
  // The sums are 17.07 and -2.93; cutting the latter toward zero would give -2.
  inewpt(&p, 10, -10, M_PI / 4, 10);  // 7.07… either way
  EXPECT_EQ(17, p.x);
  EXPECT_EQ(-3, p.y);
  inewpt(&p, 0, 0, M_PI, 2.5);  // −2.5 rounds away from zero
  EXPECT_EQ(-3, p.x);
  EXPECT_EQ(0, p.y);
}

}  // namespace
