// Boxes, rounded boxes, circles and arcs.
#include <gtest/gtest.h>

#include <cmath>

#include "canvas.h"
#include "graphics/g_arc.h"
#include "graphics/g_box.h"
#include "graphics/g_circle.h"

namespace {

// Moves the pixels so that (cx, cy) becomes the origin: with centre (10, 10), pixel (12, 10)
// becomes (2, 0). Expected shapes can then be listed as offsets.
PointSet relative(const PointSet& s, int cx, int cy) {
  PointSet out;
  for (auto [x, y] : s) out.insert({x - cx, y - cy});
  return out;
}

TEST(Box, OutlineAndFilledCoverTheirRectangle) {
  Canvas one(6, 6);
  const POINT at{2, 3};
  G_BOX_vDraw(&one.bmp, 0xFFFF, &at, 1, 1);
  EXPECT_EQ(one.painted(), (PointSet{{2, 3}}));

  Canvas none(6, 6);
  // A height of 0 gives an empty rectangle even though the width is 3.
  G_BOX_vDrawFilled(&none.bmp, 0xFFFF, &at, 3, 0);
  EXPECT_TRUE(none.painted().empty());

  Canvas frame(10, 10);
  const POINT a{1, 2};
  // Width and height count pixels: 4 by 3 from (1, 2) covers columns 1..4 and rows 2..4. Only (2,
  // 3) and (3, 3) stay unpainted within it.
  G_BOX_vDraw(&frame.bmp, 0xFFFF, &a, 4, 3);
  EXPECT_EQ(frame.painted(),
            (PointSet{{1, 2}, {2, 2}, {3, 2}, {4, 2}, {1, 3}, {4, 3}, {1, 4}, {2, 4}, {3, 4}, {4, 4}}));

  Canvas fill(10, 10);
  G_BOX_vDrawFilled(&fill.bmp, 0xFFFF, &a, 4, 3);
  PointSet all;
  for (int y = 2; y <= 4; ++y) {
    for (int x = 1; x <= 4; ++x) all.insert({x, y});
  }
  EXPECT_EQ(fill.painted(), all);
}

TEST(Box, AlphaOutlineBlendsCornersTwiceAndFilledOnce) {
  Canvas c(10, 10, 0x0000);
  const POINT a{1, 1};
  G_BOX_vDrawAlpha(&c.bmp, 0xFFFF, &a, 5, 4, 128);
  const COLOR once = G_PIXEL_colorBlend(0xFFFF, 0x0000, 128);
  // A corner belongs to a horizontal and a vertical edge, and both are drawn at full length. The
  // second blend therefore starts from the result of the first, not from the background.
  const COLOR twice = G_PIXEL_colorBlend(0xFFFF, once, 128);
  EXPECT_EQ(c.at(3, 1), once);
  EXPECT_EQ(c.at(1, 2), once);
  for (auto [x, y] : PointSet{{1, 1}, {5, 1}, {1, 4}, {5, 4}}) EXPECT_EQ(c.at(x, y), twice) << x << "," << y;

  Canvas f(10, 10, 0x0000);
  G_BOX_vDrawFilledAlpha(&f.bmp, 0xFFFF, &a, 5, 4, 128);
  for (auto [x, y] : f.painted()) EXPECT_EQ(f.at(x, y), once);
  // 5 times 4 pixels. Without the count, the loop above would also pass for a box with pixels
  // missing.
  EXPECT_EQ(f.painted().size(), 20u);
}

TEST(Box, RoundedAlphaOutlineBlendsEveryWriteAgain) {
  Canvas c(30, 30, 0x0000);
  const POINT a{5, 5};
  G_BOX_vDrawRoundedAlpha(&c.bmp, 0xFFFF, &a, 15, 12, 3, 128);
  Canvas opaque(30, 30, 0x0000);
  G_BOX_vDrawRounded(&opaque.bmp, 0xFFFF, &a, 15, 12, 3);
  // The two forms must touch the same pixels; only the number of blends per pixel may differ,
  // which the colours below check.
  EXPECT_EQ(c.painted(), opaque.painted());
  const COLOR once = G_PIXEL_colorBlend(0xFFFF, 0x0000, 128);
  EXPECT_EQ(c.at(12, 5), once);  // the middle of the bottom edge: one line
  // The end of the top edge at the corner centre's column (8, 16) is also
  // the trace's first point, written by its first two steps.
  COLOR thrice = once;
  // Starts from one blend, the edge line's own, and adds one for each of the two trace steps that
  // hit the same pixel.
  thrice = G_PIXEL_colorBlend(0xFFFF, thrice, 128);
  thrice = G_PIXEL_colorBlend(0xFFFF, thrice, 128);
  EXPECT_EQ(c.at(8, 16), thrice);
}

TEST(Box, RoundedCornerOfRadiusThreeHasItsSevenOffsets) {
  Canvas c(30, 30);
  const POINT a{5, 5};
  // The box covers columns 5..19 and rows 5..16, so the corner centres lie in columns 8 and 16 and
  // in rows 8 and 13. The one list of offsets is mirrored into the four corners by changing signs.
  G_BOX_vDrawRounded(&c.bmp, 0xFFFF, &a, 15, 12, 3);
  // Upper-right corner centre: (R - 3, T - 3) = (16, 13).
  const PointSet corner = {{0, 3}, {1, 3}, {1, 2}, {2, 2}, {2, 1}, {3, 1}, {3, 0}};
  const PointSet got = c.painted();
  for (auto [dx, dy] : corner) {
    EXPECT_TRUE(got.count({16 + dx, 13 + dy})) << "upper right " << dx << "," << dy;
    EXPECT_TRUE(got.count({8 - dx, 13 + dy})) << "upper left " << dx << "," << dy;
    EXPECT_TRUE(got.count({8 - dx, 8 - dy})) << "lower left " << dx << "," << dy;
    EXPECT_TRUE(got.count({16 + dx, 8 - dy})) << "lower right " << dx << "," << dy;
  }
  // Nothing of the corner square beyond those offsets (3,3), (2,3), (3,2).
  for (auto [dx, dy] : PointSet{{3, 3}, {2, 3}, {3, 2}}) EXPECT_FALSE(got.count({16 + dx, 13 + dy}));
  // Nothing inside.
  EXPECT_FALSE(got.count({10, 10}));
}

// Every pixel of the opaque rounded filled box is blended exactly once by
// the alpha form, and no other pixel is touched, for a table of sizes and
// radii (the unit's radius 3 and others, tall, short and square boxes).
TEST(Box, RoundedFilledAlphaBlendsEveryCoveredPixelExactlyOnce) {
  struct Case {
    U32 w, h, r;
  };
  // The table includes tight fits: 7x7 with radius 3 and 11x11 with radius 5 have sides of 2r + 1,
  // so all four corner centres coincide. 6x5 and 8x3 with radius 3 are smaller than that in at
  // least one direction, so the corner areas overlap and a pixel could easily be blended twice.
  const Case cases[] = {{20, 12, 3}, {9, 8, 3}, {7, 7, 3},  {6, 5, 3},   {30, 20, 10},
                        {12, 30, 2}, {5, 5, 1}, {40, 9, 4}, {11, 11, 5}, {8, 3, 3}};
  const COLOR background = 0x0841;
  const COLOR color = 0xFFFF;
  const COLOR once = G_PIXEL_colorBlend(color, background, 128);
  // The test depends on this: if a second blend gave the same colour as the first, a pixel written
  // twice could not be told from one written once.
  ASSERT_NE(G_PIXEL_colorBlend(color, once, 128), once);
  for (const Case& k : cases) {
    Canvas opaque(60, 50, background);
    Canvas blended(60, 50, background);
    const POINT a{6, 7};
    G_BOX_vDrawRoundedFilled(&opaque.bmp, color, &a, k.w, k.h, k.r);
    G_BOX_vDrawRoundedFilledAlpha(&blended.bmp, color, &a, k.w, k.h, k.r, 128);
    // The opaque form defines the shape. Comparing the sets finds missing and extra pixels, and
    // the loop over the colours finds those blended more than once.
    const PointSet shape = opaque.painted(background);
    ASSERT_FALSE(shape.empty());
    EXPECT_EQ(blended.painted(background), shape) << k.w << "x" << k.h << " r" << k.r;
    for (auto [x, y] : shape) {
      ASSERT_EQ(blended.at(x, y), once) << k.w << "x" << k.h << " r" << k.r << " at " << x << "," << y;
    }
  }
}

TEST(Box, RoundedFilledRadiusThreeIsTheBoxLessItsCorners) {
  Canvas c(30, 30);
  const POINT a{2, 2};
  G_BOX_vDrawRoundedFilled(&c.bmp, 0xFFFF, &a, 12, 10, 3);
  const PointSet got = c.painted();
  // Rows of the band are full; the outermost row keeps the straight part
  // between the corner centres and the traced half-widths.
  for (int y = 5; y <= 8; ++y) {
    for (int x = 2; x <= 13; ++x) EXPECT_TRUE(got.count({x, y})) << x << "," << y;
  }
  // Two opposite corners of the rectangle are cut away, while (5, 2) and (10, 11), in the columns
  // of the corner centres, are ends of the straight part.
  EXPECT_FALSE(got.count({2, 2}));
  EXPECT_FALSE(got.count({13, 11}));
  EXPECT_TRUE(got.count({5, 2}));
  EXPECT_TRUE(got.count({10, 11}));
  // Inside the outline of the same box.
  Canvas o(30, 30);
  G_BOX_vDrawRounded(&o.bmp, 0xFFFF, &a, 12, 10, 3);
  // Fill and outline must agree on the corner's trace, or an outline drawn around a filled box
  // would stick out of it.
  for (auto p : o.painted()) EXPECT_TRUE(got.count(p)) << p.first << "," << p.second;
}

TEST(Circle, SmallDiametersWriteTheirPoints) {
  struct Case {
    U32 d;
    PointSet points;
  };
  // The size is a diameter. 1 gives radius 0 and so just the centre; 2 gives the four neighbours
  // without the centre; 4 gives radius 2, where the diagonal points (1, 1) and their mirrors join
  // in.
  const Case cases[] = {
      {1, {{0, 0}}},
      {2, {{1, 0}, {-1, 0}, {0, 1}, {0, -1}}},
      {4, {{2, 0}, {-2, 0}, {0, 2}, {0, -2}, {1, 1}, {1, -1}, {-1, 1}, {-1, -1}}},
  };
  for (const Case& k : cases) {
    Canvas c(20, 20);
    POINT centre{10, 10};
    G_CIRCLE_vDraw(&c.bmp, 0xFFFF, &centre, k.d);
    EXPECT_EQ(relative(c.painted(), 10, 10), k.points) << k.d;
  }
}

TEST(Circle, OutlineIsRoundAndFilledCoversIt) {
  Canvas c(60, 60);
  POINT centre{30, 30};
  G_CIRCLE_vDraw(&c.bmp, 0xFFFF, &centre, 40);
  const PointSet ring = c.painted();
  for (auto [x, y] : ring) {
    const double dist = std::hypot(x - 30, y - 30);
    // Diameter 40 is radius 20. Whole pixels can't all lie exactly on the circle, so one pixel of
    // deviation is allowed either way.
    EXPECT_NEAR(dist, 20.0, 1.0) << x << "," << y;
  }
  Canvas f(60, 60);
  G_CIRCLE_vDrawFilled(&f.bmp, 0xFFFF, &centre, 40);
  const PointSet disc = f.painted();
  for (auto p : ring) EXPECT_TRUE(disc.count(p)) << p.first << "," << p.second;
  EXPECT_TRUE(disc.count({30, 30}));
  EXPECT_TRUE(disc.count({15, 30}));
  // (15, 15) is about 21.2 from the centre and so outside radius 20, while (15, 30) is only 15
  // away.
  EXPECT_FALSE(disc.count({15, 15}));
}

TEST(Circle, PointsOffTheBitmapAreClampedOntoItsEdgeUnlessUnbounded) {
  Canvas c(800, 480);
  // Radius 10 around x = 2 reaches from column -8 to column 12, so part of the ring lies left of
  // the bitmap.
  POINT centre{2, 240};
  G_CIRCLE_vDraw(&c.bmp, 0xFFFF, &centre, 20);
  const PointSet got = c.painted();
  EXPECT_TRUE(got.count({0, 240}));  // (-8, 240) clamped
  EXPECT_TRUE(got.count({12, 240}));
  // Clamping changes only x here, so the points left of the bitmap pile up in column 0 at their
  // own heights. Plain clipping would leave there just the places where the ring crosses the
  // column, near y = 230 and y = 250.
  int onEdge = 0;
  for (auto [x, y] : got) onEdge += (x == 0);
  EXPECT_GT(onEdge, 3);

  Canvas n(800, 480);
  G_CIRCLE_vDrawWithNoBound(&n.bmp, 0xFFFF, &centre, 20);
  const PointSet clipped = n.painted();
  EXPECT_TRUE(clipped.count({12, 240}));
  EXPECT_FALSE(clipped.count({0, 240}));  // (-8, 240) is simply clipped
}

// The full outline of radius r traced by the arc's method: a rounded box of
// side 2r + 1 has one corner centre and its edges shrink to single points.
PointSet full_outline(int cx, int cy, U32 r) {
  Canvas c(100, 100);
  // For centre 50 and r = 20 the box starts at 30 and is 41 wide, so it ends at 70. The corner
  // centres are 30 + 20 and 70 - 20, both 50.
  const POINT a{cx - static_cast<int>(r), cy - static_cast<int>(r)};
  G_BOX_vDrawRounded(&c.bmp, 0xFFFF, &a, 2 * r + 1, 2 * r + 1, r);
  return c.painted();
}

// Angles are in degrees, growing from the positive x axis towards positive y. Each call draws on a
// fresh canvas, so two arcs can be compared as sets.
PointSet arc(int cx, int cy, U32 r, float from, float to) {
  Canvas c(100, 100);
  POINT centre{cx, cy};
  G_ARC_vDraw(&c.bmp, 0xFFFF, &centre, r, from, to);
  return c.painted();
}

TEST(Arc, QuarterFromZeroToNinetyIsTheUpperRightQuarter) {
  const PointSet ref = full_outline(50, 50, 20);
  PointSet expected;
  for (auto [x, y] : ref) {
    // Both axes belong to the quarter, so the end points (70, 50) and (50, 70) are expected too.
    if (x >= 50 && y >= 50) expected.insert({x, y});
  }
  EXPECT_EQ(arc(50, 50, 20, 0.0f, 90.0f), expected);
  EXPECT_TRUE(expected.count({70, 50}));
  EXPECT_TRUE(expected.count({50, 70}));
}

TEST(Arc, AcrossZeroCoversOctantSevenFromStartAndOctantZeroToEnd) {
  const int cx = 50, cy = 50;
  const U32 r = 30;
  // The bounds are rows cut to whole numbers: 50 - 5.2 = 44.8 gives 44 and 50 + 5.2 = 55.2 gives
  // 55. The arc thus reaches six rows below the centre but five above it.
  const int ys = static_cast<int>(std::trunc(cy + r * std::sin(350.0 * 0.017453)));
  const int ye = static_cast<int>(std::trunc(cy + r * std::sin(10.0 * 0.017453)));
  PointSet expected;
  for (auto [x, y] : full_outline(cx, cy, r)) {
    // The first condition keeps the two octants on either side of the positive x axis, the other
    // two cut them at the bound rows.
    if (x - cx >= std::abs(y - cy) && y >= ys && y <= ye) expected.insert({x, y});
  }
  const PointSet got = arc(cx, cy, r, 350.0f, 10.0f);
  EXPECT_EQ(got, expected);
  EXPECT_TRUE(got.count({cx + 30, cy}));
  EXPECT_TRUE(got.count({cx + 30, cy + 3}));
  EXPECT_TRUE(got.count({cx + 30, cy - 3}));
}

TEST(Arc, EndBeforeStartInOneOctantLeavesOnlyTheGap) {
  const int cx = 50, cy = 50;
  const U32 r = 30;
  // The start gives 50 + 5.2, cut to 55, and the end 50 + 2.6, cut to 52. The arc runs almost the
  // whole way round, and only rows 53 and 54 on the right may stay open; the bound rows themselves
  // are drawn.
  const int ys = static_cast<int>(std::trunc(cy + r * std::sin(10.0 * 0.017453)));
  const int ye = static_cast<int>(std::trunc(cy + r * std::sin(5.0 * 0.017453)));
  const PointSet ref = full_outline(cx, cy, r);
  const PointSet got = arc(cx, cy, r, 10.0f, 5.0f);
  PointSet gap;
  for (auto p : ref) {
    if (!got.count(p)) gap.insert(p);
  }
  ASSERT_FALSE(gap.empty());
  for (auto [x, y] : gap) {
    EXPECT_GT(y, ye) << x << "," << y;
    EXPECT_LT(y, ys) << x << "," << y;
    EXPECT_GT(x, cx);
  }
  for (auto p : got) EXPECT_TRUE(ref.count(p));
}

TEST(Arc, AnglesAreReducedAndNegativeOrEmptyArcsDrawNothing) {
  // Whole turns are taken off: 370 becomes 10 and 800 becomes 80. A negative angle is not brought
  // into range this way but draws nothing, as do radius 0 and the huge radius below.
  EXPECT_EQ(arc(50, 50, 20, 370.0f, 100.0f), arc(50, 50, 20, 10.0f, 100.0f));
  EXPECT_EQ(arc(50, 50, 20, 30.0f, 800.0f), arc(50, 50, 20, 30.0f, 80.0f));
  EXPECT_TRUE(arc(50, 50, 20, -1.0f, 90.0f).empty());
  EXPECT_TRUE(arc(50, 50, 20, 10.0f, -0.5f).empty());
  EXPECT_TRUE(arc(50, 50, 0, 0.0f, 90.0f).empty());
  EXPECT_TRUE(arc(50, 50, 1u << 30, 0.0f, 90.0f).empty());
}

TEST(Arc, PlotFollowsItsOctantCondition) {
  struct Case {
    ARC_CONDITIONS type;
    S32 test;
    bool drawn;
  };
  // Start bound 10, end bound 20.
  const Case cases[] = {
      {NO_PART, 15, false},         {STARTS_HERE, 10, true},      {STARTS_HERE, 9, false},
      {ENTIRELY_FILLED, -99, true}, {ENDS_HERE, 20, true},        {ENDS_HERE, 21, false},
      {ALL_HERE, 10, true},         {ALL_HERE, 20, true},         {ALL_HERE, 21, false},
      {ALL_HERE, 9, false},         {STARTS_ENDS_HERE, 25, true}, {STARTS_ENDS_HERE, 5, true},
      {STARTS_ENDS_HERE, 15, true}, {STARTS_ENDS_HERE, 15, true},
  };
  for (const Case& k : cases) {
    Canvas c(4, 4);
    // Only pixel (1, 1) can be written, so the count is 0 or 1. The test value is held against the
    // bounds, which are inclusive: at least 10 for a start, at most 20 for an end, both for
    // ALL_HERE, either one for STARTS_ENDS_HERE.
    arc_plot(&c.bmp, 1, 1, k.test, k.type, 0xFFFF, 10, 20);
    EXPECT_EQ(c.painted().size(), k.drawn ? 1u : 0u) << int(k.type) << " " << k.test;
  }
  // With the bounds the other way round (start 20, end 10) the two ends leave a gap.
  Canvas gap(4, 4);
  // 15 is neither at least 20 nor at most 10. With bounds 10 and 20 each value meets one of the
  // two, so only swapped bounds can show this type refusing a pixel.
  arc_plot(&gap.bmp, 1, 1, 15, STARTS_ENDS_HERE, 0xFFFF, 20, 10);
  EXPECT_TRUE(gap.painted().empty());
}

}  // namespace
