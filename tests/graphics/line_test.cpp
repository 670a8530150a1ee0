// Lines: the fast horizontal and vertical paths, the symmetric general line,
// thick, alpha and patterned lines.
#include <gtest/gtest.h>

#include <cmath>
#include <map>

#include "canvas.h"
#include "graphics/g_line.h"

namespace {

PointSet draw_line(int w, int h, POINT a, POINT b) {
  Canvas c(w, h);
  G_LINE_vDraw(&c.bmp, 0xFFFF, &a, &b);
  return c.painted();
}

TEST(Line, SevenByThreeIsSymmetricAndFollowsTheIdealLine) {
  const PointSet forward = draw_line(10, 6, {0, 0}, {7, 3});
  const PointSet backward = draw_line(10, 6, {7, 3}, {0, 0});
  const PointSet expected = {{0, 0}, {1, 0}, {2, 1}, {3, 1}, {4, 2}, {5, 2}, {6, 3}, {7, 3}};
  EXPECT_EQ(forward, expected);
  EXPECT_EQ(backward, expected);
}

// Every general line, both ways: one pixel per step of the major axis, each
// within half a pixel of the ideal line, and the same pixels both ways.
TEST(Line, GeneralLinesAreSymmetricConnectedAndClose) {
  U32 seed = 7;
  auto next = [&seed](int n) {
    seed = seed * 1664525u + 1013904223u;
    return static_cast<int>((seed >> 8) % static_cast<U32>(n));
  };
  for (int k = 0; k < 400; ++k) {
    POINT a{next(60), next(60)};
    POINT b{next(60), next(60)};
    if (a.x == b.x || a.y == b.y) continue;
    const PointSet fwd = draw_line(60, 60, a, b);
    const PointSet back = draw_line(60, 60, b, a);
    ASSERT_EQ(fwd, back) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    const bool xMajor = std::abs(b.x - a.x) >= std::abs(b.y - a.y);
    const int span = xMajor ? std::abs(b.x - a.x) : std::abs(b.y - a.y);
    ASSERT_EQ(fwd.size(), static_cast<size_t>(span + 1)) << a.x << "," << a.y << " -> " << b.x << "," << b.y;
    std::map<int, int> minorAt;
    for (auto [x, y] : fwd) minorAt[xMajor ? x : y] = xMajor ? y : x;
    ASSERT_EQ(minorAt.size(), fwd.size());
    int prev = minorAt.begin()->second;
    for (auto [major, minor] : minorAt) {
      const double t = xMajor ? double(major - a.x) / (b.x - a.x) : double(major - a.y) / (b.y - a.y);
      const double ideal = xMajor ? a.y + t * (b.y - a.y) : a.x + t * (b.x - a.x);
      ASSERT_LE(std::fabs(minor - ideal), 0.5 + 1e-9)
          << a.x << "," << a.y << " -> " << b.x << "," << b.y << " at " << major;
      ASSERT_LE(std::abs(minor - prev), 1);
      prev = minor;
    }
  }
}

TEST(Line, GeneralLineIsClippedPixelByPixel) {
  Canvas c(10, 10);
  c.bmp.s32ClipRight = 4;
  POINT a{-3, 0};
  POINT b{12, 9};
  G_LINE_vDraw(&c.bmp, 0xFFFF, &a, &b);
  const PointSet got = c.painted();
  ASSERT_FALSE(got.empty());
  for (auto [x, y] : got) EXPECT_LE(x, 4);
  // The same line unclipped agrees on the columns that survived.
  Canvas wide(20, 10);
  POINT a2{-3, 0};
  POINT b2{12, 9};
  G_LINE_vDraw(&wide.bmp, 0xFFFF, &a2, &b2);
  for (auto p : got) EXPECT_TRUE(wide.painted().count(p));
}

struct HvCase {
  POINT a, b;
  PointSet expected;
};

TEST(Line, HorizontalAndVerticalClipByClamping) {
  Canvas probe(8, 8);
  const HvCase cases[] = {
      // From x = -5 to 3 with the clip at 0: pixels 0..3.
      {{-5, 2}, {3, 2}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      {{3, 2}, {-5, 2}, {{0, 2}, {1, 2}, {2, 2}, {3, 2}}},
      // Both ends beyond the same side: nothing.
      {{-5, 2}, {-1, 2}, {}},
      {{9, 2}, {20, 2}, {}},
      // Row outside: nothing.
      {{0, 8}, {5, 8}, {}},
      // Vertical, both ends above the top: nothing; crossing the top: cut there.
      {{3, 9}, {3, 12}, {}},
      {{3, 5}, {3, 40}, {{3, 5}, {3, 6}, {3, 7}}},
      {{3, -4}, {3, 1}, {{3, 0}, {3, 1}}},
      {{-1, 0}, {-1, 5}, {}},
      // A point: one pixel inside, none outside.
      {{4, 4}, {4, 4}, {{4, 4}}},
      {{8, 4}, {8, 4}, {}},
      // Both ends clamped onto the same column: one pixel.
      {{3, 8}, {3, 7}, {{3, 7}}},
  };
  for (const HvCase& k : cases) {
    EXPECT_EQ(draw_line(8, 8, k.a, k.b), k.expected) << k.a.x << "," << k.a.y << " -> " << k.b.x << "," << k.b.y;
  }
}

TEST(Line, AlphaBlendsStraightLinesAndDrawsOthersOpaque) {
  Canvas c(16, 16, 0x0000);
  POINT a{1, 3};
  POINT b{14, 3};
  G_LINE_vDrawAlpha(&c.bmp, 0xFFFF, &a, &b, 128);
  for (int x = 1; x <= 14; ++x) EXPECT_EQ(c.at(x, 3), 0x7BEF) << x;
  POINT v0{5, 5};
  POINT v1{5, 9};
  G_LINE_vDrawAlpha(&c.bmp, 0xFFFF, &v0, &v1, 128);
  for (int y = 5; y <= 9; ++y) EXPECT_EQ(c.at(5, y), 0x7BEF) << y;
  POINT d0{8, 5};
  POINT d1{12, 9};
  G_LINE_vDrawAlpha(&c.bmp, 0xFFFF, &d0, &d1, 128);
  for (int i = 0; i <= 4; ++i) EXPECT_EQ(c.at(8 + i, 5 + i), 0xFFFF) << i;
}

TEST(Line, ThickLinesUseTheOffsetsOfTheirThickness) {
  struct Case {
    U8 thickness;
    std::vector<int> rows;  // rows relative to the centre line
  };
  const Case cases[] = {
      {0, {}}, {1, {0}}, {2, {-1, 0}}, {3, {-1, 0, 1}}, {4, {-2, -1, 0, 1}}, {5, {-2, -1, 0, 1, 2}},
  };
  for (const Case& k : cases) {
    Canvas c(20, 20);
    POINT a{2, 10};
    POINT b{15, 10};
    G_LINE_vDrawThick(&c.bmp, 0xFFFF, &a, &b, k.thickness);
    PointSet expected;
    for (int dy : k.rows) {
      for (int x = 2; x <= 15; ++x) expected.insert({x, 10 + dy});
    }
    EXPECT_EQ(c.painted(), expected) << int(k.thickness);
  }
  // Vertical: offsets along x.
  Canvas v(20, 20);
  POINT a{10, 2};
  POINT b{10, 6};
  G_LINE_vDrawThick(&v.bmp, 0xFFFF, &a, &b, 4);
  PointSet expected;
  for (int dx = -2; dx <= 1; ++dx) {
    for (int y = 2; y <= 6; ++y) expected.insert({10 + dx, y});
  }
  EXPECT_EQ(v.painted(), expected);
  // A diagonal of thickness 2 widens to trunc(2 * sqrt(2)) = 2 lines, shifted along y.
  Canvas d(20, 20);
  POINT d0{2, 2};
  POINT d1{8, 8};
  G_LINE_vDrawThick(&d.bmp, 0xFFFF, &d0, &d1, 2);
  PointSet diag;
  for (int i = 0; i <= 6; ++i) {
    diag.insert({2 + i, 2 + i});
    diag.insert({2 + i, 1 + i});
  }
  EXPECT_EQ(d.painted(), diag);
}

TEST(Line, PatternRepeatsEverySixteenPixelsAndEndsComeBackClamped) {
  Canvas c(40, 10);
  POINT a{3, 4};
  POINT b{22, 4};  // 20 pixels
  G_LINE_vDrawPatterned(&c.bmp, 0xFFFF, &a, &b, 0x8000);
  EXPECT_EQ(c.painted(), (PointSet{{3, 4}, {19, 4}}));

  // Clamped into the second clip rectangle, written back; the first one is ignored.
  Canvas k(40, 10);
  k.bmp.s32ClipLeft = 20;  // not used by the patterned line
  k.bmp.s32ClipLeft_full_screen = 2;
  k.bmp.s32ClipRight_full_screen = 30;
  POINT s{-10, 4};
  POINT e{50, 4};
  G_LINE_vDrawPatterned(&k.bmp, 0xFFFF, &s, &e, 0xAAAA);
  EXPECT_EQ(s.x, 2);
  EXPECT_EQ(e.x, 30);
  PointSet alternate;
  for (int x = 2; x <= 30; x += 2) alternate.insert({x, 4});
  EXPECT_EQ(k.painted(), alternate);

  // Downwards along a column, from the start point.
  Canvas v(10, 40);
  POINT v0{5, 30};
  POINT v1{5, 0};
  G_LINE_vDrawPatterned(&v.bmp, 0xFFFF, &v0, &v1, 0xC000);
  EXPECT_EQ(v.painted(), (PointSet{{5, 30}, {5, 29}, {5, 14}, {5, 13}}));

  // Coinciding clamped ends: one pixel whatever the pattern.
  Canvas p(10, 10);
  POINT p0{-4, 3};
  POINT p1{-1, 3};
  G_LINE_vDrawPatterned(&p.bmp, 0xFFFF, &p0, &p1, 0x0000);
  EXPECT_EQ(p.painted(), (PointSet{{0, 3}}));

  // Not horizontal or vertical, or the fixed coordinate outside: nothing.
  Canvas n(10, 10);
  POINT n0{1, 1};
  POINT n1{5, 6};
  G_LINE_vDrawPatterned(&n.bmp, 0xFFFF, &n0, &n1, 0xFFFF);
  POINT o0{1, 12};
  POINT o1{5, 12};
  G_LINE_vDrawPatterned(&n.bmp, 0xFFFF, &o0, &o1, 0xFFFF);
  EXPECT_TRUE(n.painted().empty());
}

}  // namespace
