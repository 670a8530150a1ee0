// Fixed-point matrices and trigonometry of the 3-D renderer, against the
// exact table (mpmath), double precision and glm.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <random>

#define GLM_FORCE_SILENT_WARNINGS
#include <glm/ext/matrix_clip_space.hpp>
#include <glm/ext/matrix_transform.hpp>
#include <glm/mat4x4.hpp>

#include "graphics/tsmatrix.h"
#include "support/temp_root.h"
#include "ts_env.h"

namespace {

constexpr double kTwoPi = 6.283185307179586476925286766559;

TEST(TsTrig, QuarterTurnsAreExact) {
  struct Case {
    i32 angle;
    i32 sin;
    i32 cos;
  };
  const Case cases[] = {
      {0, 0, 1 << 30},
      {0x10000, 1 << 30, 0},
      {0x20000, 0, -(1 << 30)},
      {0x30000, -(1 << 30), 0},
      {0x50000, 1 << 30, 0},  // bits above 17 are ignored
      {0x10000 + 0x40000, 1 << 30, 0},
      {-0x10000, -(1 << 30), 0},  // = 0x30000 in the low 18 bits
  };
  for (const Case& c : cases) {
    TrigRec t{};
    tsMatrix_Trig(c.angle, &t);
    EXPECT_EQ(t.sin, c.sin) << std::hex << c.angle;
    EXPECT_EQ(t.cos, c.cos) << std::hex << c.angle;
  }
}

TEST(TsTrig, ThePitchOfTheChartView) {
  // Quadrant 3; index (0x40000 - 0x3BE94) >> 6 = 261.
  TrigRec t{};
  tsMatrix_Trig(0x3BE94, &t);
  EXPECT_EQ(t.sin, -6391 * 65536);
  EXPECT_EQ(SinTab[261], 6391);
  EXPECT_EQ(t.cos, SinTab[(0x3BE94 + 0x10000 - 0x40000) >> 6] * 65536);
}

TEST(TsTrig, TableIsTheExactFloorOfTheSine) {
  EXPECT_EQ(SinTab[341], 8192);
  EXPECT_EQ(SinTab[1023], 16384);
  EXPECT_EQ(SinTab[1024], 16384);
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/sintab.txt";
  {
    std::ofstream out(path);
    for (int i = 0; i < 1024; ++i) out << SinTab[i] << '\n';
  }
  std::string report;
  EXPECT_EQ(ts_test::run_oracle("ts_sintab_oracle.py", path, &report), 0) << report;
  EXPECT_EQ(report, "");
}

TEST(TsTrig, EveryAngleIsWithinTwoThousandthsOfDoublePrecision) {
  double worst = 0;
  for (i32 a = 0; a < 0x40000; ++a) {
    TrigRec t{};
    tsMatrix_Trig(a, &t);
    const double angle = a * kTwoPi / 0x40000;
    worst = std::max(worst, std::fabs(t.sin / 1073741824.0 - std::sin(angle)));
    worst = std::max(worst, std::fabs(t.cos / 1073741824.0 - std::cos(angle)));
  }
  EXPECT_LE(worst, 0.002);
  EXPECT_GT(worst, 0.001);  // the table's 1023 steps show: it is not a finer sine
}

// glm's matrices indexed [i][j] as ours m[i][j] (glm is column-major, we use
// row vectors: the two transpositions cancel).
glm::dmat4 to_glm(const tsMatrix& m) {
  glm::dmat4 g(0.0);
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) g[i][j] = static_cast<double>(m.m[i][j]);
  return g;
}

TEST(TsMatrix, MultiplyIsWithinOneUnitOfTheDoubleProduct) {
  std::mt19937_64 rng(53);
  std::uniform_int_distribution<i64> element(-(i64{1} << 24), i64{1} << 24);
  for (int n = 0; n < 2000; ++n) {
    tsMatrix a, b, r;
    for (auto& row : a.m)
      for (i64& e : row) e = element(rng);
    for (auto& row : b.m)
      for (i64& e : row) e = element(rng);
    tsMatrix_Multiply(&r, &a, &b);  // r = b . a
    // (glm a) * (glm b) is, in our indexing, b . a.
    const glm::dmat4 g = to_glm(a) * to_glm(b);
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j) ASSERT_LE(std::fabs(r.m[i][j] - g[i][j] / 65536.0), 1.0) << i << "," << j;
  }
}

TEST(TsMatrix, MultiplyWrapsLikeTwosComplement) {
  std::mt19937_64 rng(9);
  for (int n = 0; n < 200; ++n) {
    tsMatrix a, b, r;
    for (auto& row : a.m)
      for (i64& e : row) e = static_cast<i64>(rng());
    for (auto& row : b.m)
      for (i64& e : row) e = static_cast<i64>(rng());
    tsMatrix_Multiply(&r, &a, &b);
    for (int i = 0; i < 4; ++i) {
      for (int j = 0; j < 4; ++j) {
        // The low 64 bits of the exact sum: unsigned products wrap modulo 2^64
        // on every processor (no 128-bit type on a 32-bit one).
        u64 sum = 0;
        for (int k = 0; k < 4; ++k) sum += static_cast<u64>(b.m[i][k]) * static_cast<u64>(a.m[k][j]);
        const i64 low = static_cast<i64>(sum);
        ASSERT_EQ(r.m[i][j], low >> 16);
      }
    }
  }
}

TEST(TsMatrix, IdentityEitherSideLeavesTheOtherFactor) {
  std::mt19937_64 rng(3);
  tsMatrix id, a, r;
  tsMatrix_Identity(&id);
  for (auto& row : a.m)
    for (i64& e : row) e = static_cast<i64>(rng() >> 20) - (i64{1} << 43);
  tsMatrix_Multiply(&r, &a, &id);
  EXPECT_EQ(0, std::memcmp(&r, &a, sizeof(r)));
  tsMatrix_Multiply(&r, &id, &a);
  EXPECT_EQ(0, std::memcmp(&r, &a, sizeof(r)));
}

TEST(TsMatrix, TranslateAddsToRowThreeOnly) {
  tsMatrix m, before;
  tsMatrix_Identity(&m);
  m.m[3][0] = 5;
  before = m;
  tsMatrix_Translatex(&m, -7, 0x10000, -1);
  EXPECT_EQ(m.m[3][0], -2);
  EXPECT_EQ(m.m[3][1], 0x10000);
  EXPECT_EQ(m.m[3][2], -1);
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) {
      if (i != 3 || j == 3) {
        EXPECT_EQ(m.m[i][j], before.m[i][j]);
      }
    }
  }
}

TEST(TsMatrix, CameraWithoutRotationIsTheIdentityWithTheCentre) {
  tsMatrix m;
  i32 centre[3] = {123456, -7, 2048 * 256};
  tsMatrix_Set(&m, 0, 0, 12345, centre);
  for (int i = 0; i < 3; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], i == j ? 0x10000 : 0) << i << "," << j;
  EXPECT_EQ(m.m[3][0], 123456);
  EXPECT_EQ(m.m[3][1], -7);
  EXPECT_EQ(m.m[3][2], 2048 * 256);
  EXPECT_EQ(m.m[3][3], 0x10000);
}

// The camera against glm's rotations in double precision: yaw about the
// second axis, then pitch about the first, the centre carried through.
TEST(TsMatrix, CameraFollowsTheDoubleRotationWithinTheTablesError) {
  std::mt19937 rng(17);
  std::uniform_int_distribution<i32> angle(0, 0x3FFFF);
  std::uniform_int_distribution<i32> coord(-(1 << 24), 1 << 24);
  for (int n = 0; n < 3000; ++n) {
    const i32 yaw = n == 0 ? 0 : angle(rng);
    const i32 pitch = n == 0 ? ts_test::kPitch : angle(rng);
    i32 centre[3] = {coord(rng), coord(rng), coord(rng)};
    tsMatrix m;
    tsMatrix_Set(&m, yaw, pitch, 0, centre);
    const double y = yaw * kTwoPi / 0x40000;
    const double p = pitch * kTwoPi / 0x40000;
    // Column-vector form of our row-vector matrix: R = Rx(-p) Ry(-y).
    const glm::dmat4 r =
        glm::rotate(glm::dmat4(1.0), -p, glm::dvec3(1, 0, 0)) * glm::rotate(glm::dmat4(1.0), -y, glm::dvec3(0, 1, 0));
    const glm::dvec4 t = r * glm::dvec4(centre[0], centre[1], centre[2], 0.0);
    // Each element is a product of two table values (0.002 each) and a shift.
    constexpr double kRot = 0.0041 * 65536 + 2;
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 3; ++j) ASSERT_NEAR(m.m[i][j], r[i][j] * 65536.0, kRot) << n << " " << i << "," << j;
      ASSERT_EQ(m.m[i][3], 0);
    }
    const double reach = std::fabs(centre[0]) + std::fabs(centre[1]) + std::fabs(centre[2]);
    for (int j = 0; j < 3; ++j) ASSERT_NEAR(m.m[3][j], t[j], reach * 0.0062 + 4) << n << " " << j;
    ASSERT_EQ(m.m[3][3], 0x10000);
  }
}

TEST(TsMatrix, PerspectiveIsGlmsLeftHandedZeroToOne) {
  tsMatrix m;
  for (auto& row : m.m)
    for (i64& e : row) e = 99;
  ASSERT_EQ(tsMatrix_SetFOV(&m, 35.0f, 800.0f / 480.0f, 0.1f, 10000.0f), TRUE);
  const i64 expected[4][4] = {{124712, 0, 0, 0}, {0, 207853, 0, 0}, {0, 0, 65536, 0x10000}, {0, 0, -6553, 0}};
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) EXPECT_EQ(m.m[i][j], expected[i][j]) << i << "," << j;
  // glm's own matrix, indexed [column][row], is our m[row][column] transposed
  // back by the row-vector convention: the same indexes.
  const struct {
    float fov, aspect, zn, zf;
  } cases[] = {{35, 800.0f / 480, 0.1f, 10000}, {60, 1.0f, 1, 100}, {90, 2.0f, 0.5f, 50}, {20, 0.75f, 10, 20000}};
  for (const auto& c : cases) {
    ASSERT_EQ(tsMatrix_SetFOV(&m, c.fov, c.aspect, c.zn, c.zf), TRUE);
    const glm::dmat4 g =
        glm::perspectiveLH_ZO(glm::radians(double(c.fov)), double(c.aspect), double(c.zn), double(c.zf));
    for (int i = 0; i < 4; ++i)
      for (int j = 0; j < 4; ++j)
        EXPECT_NEAR(m.m[i][j], g[i][j] * 65536.0, 1.0 + std::fabs(g[i][j]) * 65536.0 * 1e-6)
            << c.fov << " " << i << "," << j;
  }
}

TEST(TsMatrix, PerspectiveThatDoesNotFitLeavesTheMatrix) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  const float inf = std::numeric_limits<float>::infinity();
  const struct {
    float fov, aspect, zn, zf;
  } refused[] = {{0, 1.6f, 0.1f, 10000},      {35, 0, 0.1f, 10000},     {35, 1.6f, 5, 5},      {nan, 1.6f, 0.1f, 10000},
                 {35, nan, 0.1f, 10000},      {35, 1.6f, nan, 10000},   {35, 1.6f, 0.1f, nan}, {35, 1.6f, 0.1f, inf},
                 {1e-30f, 1.6f, 0.1f, 10000}, {35, 1e-30f, 0.1f, 10000}};
  for (const auto& c : refused) {
    tsMatrix m;
    for (auto& row : m.m)
      for (i64& e : row) e = 77;
    EXPECT_EQ(tsMatrix_SetFOV(&m, c.fov, c.aspect, c.zn, c.zf), FALSE) << c.fov << " " << c.aspect;
    for (auto& row : m.m)
      for (i64 e : row) ASSERT_EQ(e, 77);
  }
  // Just inside: a tiny but representable field of view and a far plane
  // a hair beyond the near one.
  tsMatrix m;
  EXPECT_EQ(tsMatrix_SetFOV(&m, 1e-3f, 1.6f, 0.1f, 10000), TRUE);
  EXPECT_EQ(tsMatrix_SetFOV(&m, 35, 1.6f, 1.0f, 1.001f), TRUE);
  EXPECT_GT(m.m[2][2], 65536 * 900);
}

TEST(TsMatrix, ExportsAsFloatsAndLowWords) {
  tsMatrix m;
  for (int i = 0; i < 4; ++i)
    for (int j = 0; j < 4; ++j) m.m[i][j] = (i * 4 + j - 8) * 32768;
  m.m[3][3] = (i64{5} << 32) + 0x10000;  // the low word is 0x10000
  float f[16];
  i32 x[16];
  tsMatrix_ToFloat(f, &m);
  tsMatrix_ToFix(x, &m);
  for (int k = 0; k < 15; ++k) {
    EXPECT_FLOAT_EQ(f[k], (k - 8) * 0.5f);
    EXPECT_EQ(x[k], (k - 8) * 32768);
  }
  EXPECT_EQ(x[15], 0x10000);
  EXPECT_FLOAT_EQ(f[15], static_cast<float>(m.m[3][3]) / 65536.0f);
}

}  // namespace
