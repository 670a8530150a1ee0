// RGBA and run-length pictures drawn upright, and RGBA pictures turned.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "canvas.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"

namespace {

constexpr COLOR kWhite = 0xFFFF;

struct Rgba {
  U8 r, g, b, a;
};

// Records of a picture (rows from the bottom up).
struct Records {
  std::vector<U8> bytes;
  Records(std::initializer_list<Rgba> recs) {
    for (const Rgba& x : recs) bytes.insert(bytes.end(), {x.r, x.g, x.b, x.a});
  }
  IMAGE32 image(S32 w, S32 h) const { return IMAGE32{bytes.data(), nullptr, w, h, 0}; }
  ICON icon(S32 w, S32 h) const { return ICON{bytes.data(), nullptr, w, h, ICON_PNG_IMAGE32}; }
};

// A w x h picture of one literal record per pixel; fill(x, y) gives it.
template <class F>
Records picture(S32 w, S32 h, F&& fill) {
  Records out{};
  for (S32 y = 0; y < h; ++y)
    for (S32 x = 0; x < w; ++x) {
      const Rgba v = fill(x, y);
      out.bytes.insert(out.bytes.end(), {v.r, v.g, v.b, v.a});
    }
  return out;
}

Rgba opaque(U8 r, U8 g, U8 b) { return Rgba{r, g, b, 255}; }

TEST(Image32, RunRecordsRepeatThePreviousPixel) {
  const Records red_run{{255, 0, 0, 255}, {0x5A, 1, 0, 0}};
  Canvas c(10, 4, kWhite);
  const IMAGE32 img = red_run.image(2, 1);
  const POINT at{3, 2};
  G_IMAGE32_vPut(&c.bmp, &img, &at);
  EXPECT_EQ((PointSet{{3, 2}, {4, 2}}), c.painted(kWhite));
  EXPECT_EQ(0xF800, c.at(3, 2));
  EXPECT_EQ(0xF800, c.at(4, 2));

  // A run after a transparent pixel only moves on.
  const Records clear{{0, 0, 0, 0}, {0x5A, 5, 0, 0}};
  Canvas d(10, 4, kWhite);
  const IMAGE32 clear_img = clear.image(6, 1);
  G_IMAGE32_vPut(&d.bmp, &clear_img, &at);
  EXPECT_TRUE(d.painted(kWhite).empty());

  // A run as the very first record repeats opaque black.
  const Records first{{0x5A, 3, 0, 0}};
  Canvas e(10, 4, kWhite);
  const IMAGE32 first_img = first.image(3, 1);
  G_IMAGE32_vPut(&e.bmp, &first_img, &at);
  EXPECT_EQ((PointSet{{3, 2}, {4, 2}, {5, 2}}), e.painted(kWhite));
  EXPECT_EQ(0x0000, e.at(4, 2));

  // A run longer than its row loses the excess, not the next row; the
  // previous pixel carries over into the next row.
  const Records rows{{0, 0, 255, 255}, {0x5A, 0x10, 0x01, 0}, {0x5A, 1, 0, 0}, {0, 255, 0, 255}, {0x5A, 1, 0, 0}};
  Canvas f(10, 4, kWhite);
  const IMAGE32 rows_img = rows.image(3, 2);
  G_IMAGE32_vPut(&f.bmp, &rows_img, &at);
  for (int x = 3; x < 6; ++x) EXPECT_EQ(0x001F, f.at(x, 2)) << x;
  EXPECT_EQ(0x001F, f.at(3, 3));
  EXPECT_EQ(0x07E0, f.at(4, 3));
  EXPECT_EQ(0x07E0, f.at(5, 3));
}

TEST(Image32, HalfOpaqueBlackOverWhiteUnderBothBlends) {
  const Records half{{0, 0, 0, 128}};
  const COLOR want = (15 << 11) | (31 << 5) | 15;
  Canvas c(4, 4, kWhite);
  const IMAGE32 img = half.image(1, 1);
  const POINT at{1, 1};
  G_IMAGE32_vPut(&c.bmp, &img, &at);  // shift form
  EXPECT_EQ(want, c.at(1, 1));
  Canvas d(4, 4, kWhite);
  const ICON icon = half.icon(1, 1);
  G_IMAGE32_vPutOld(&d.bmp, &icon, &at);  // divide form
  EXPECT_EQ(want, d.at(1, 1));
  // The two forms part elsewhere: white at alpha 247 over black gives
  // 247 x 31 >> 8 = 29 against 247 x 31 / 255 = 30 in red and blue.
  const Records bright{{255, 255, 255, 247}};
  Canvas e(4, 4, 0x0000), f(4, 4, 0x0000);
  const IMAGE32 bi = bright.image(1, 1);
  const ICON bic = bright.icon(1, 1);
  G_IMAGE32_vPut(&e.bmp, &bi, &at);
  G_IMAGE32_vPutOld(&f.bmp, &bic, &at);
  EXPECT_EQ((29 << 11) | ((247 * 63 >> 8) << 5) | 29, e.at(1, 1));
  EXPECT_EQ((30 << 11) | ((247 * 63 / 255) << 5) | 30, f.at(1, 1));
}

TEST(Image32, WholePictureOrNothingAgainstTheClipRectangle) {
  const Records pic = picture(4, 3, [](S32, S32) { return opaque(255, 0, 0); });
  const IMAGE32 img = pic.image(4, 3);
  const ICON icon = pic.icon(4, 3);
  Canvas c(20, 20, kWhite);
  c.bmp.s32ClipRight = 10;
  const POINT out{7, 2};  // columns 7..10 fit, 8..11 would not
  const POINT sticks{8, 2};
  G_IMAGE32_vPut(&c.bmp, &img, &sticks);
  EXPECT_TRUE(c.painted(kWhite).empty());
  G_IMAGE32_vPutBitmap(&c.bmp, &img, &sticks);
  EXPECT_TRUE(c.painted(kWhite).empty());
  G_IMAGE32_vPut(&c.bmp, &img, &out);
  EXPECT_EQ(12u, c.painted(kWhite).size());
  // The per-pixel form draws all but the column beyond the clip.
  Canvas d(20, 20, kWhite);
  d.bmp.s32ClipRight = 10;
  G_IMAGE32_vPutOld(&d.bmp, &icon, &sticks);
  EXPECT_EQ(9u, d.painted(kWhite).size());
  for (const auto& p : d.painted(kWhite)) EXPECT_LE(p.first, 10);
}

TEST(Image32, HalvesAndQuarters) {
  const Records pic = picture(10, 10, [](S32, S32) { return opaque(0, 0, 255); });
  const IMAGE32 img = pic.image(10, 10);
  const POINT at{0, 0};
  struct Case {
    U8 top, left;
    int r0, r1, c0, c1;
  } cases[] = {{1, 0, 0, 5, 0, 9}, {2, 0, 5, 9, 0, 9}, {0, 1, 0, 9, 0, 5},
               {0, 2, 0, 9, 5, 9}, {2, 1, 5, 9, 0, 5}, {3, 3, 0, 9, 0, 9}};
  for (const Case& k : cases) {
    Canvas c(12, 12, kWhite);
    G_IMAGE32_vPut_Half(&c.bmp, &img, &at, k.top, k.left);
    PointSet want;
    for (int y = k.r0; y <= k.r1; ++y)
      for (int x = k.c0; x <= k.c1; ++x) want.insert({x, y});
    EXPECT_EQ(want, c.painted(kWhite)) << int(k.top) << "," << int(k.left);
  }
}

TEST(Image32, PartsOfPictures) {
  const Records pic =
      picture(10, 10, [](S32 x, S32 y) { return opaque(static_cast<U8>(x * 20), static_cast<U8>(y * 20), 0); });
  const IMAGE32 img = pic.image(10, 10);
  const POINT at{2, 2};
  Canvas c(20, 20, kWhite);
  G_IMAGE32_PART_vPutNew(&c.bmp, &img, &at, 0.5f, 0.5f);
  PointSet want;
  for (int y = 0; y < 5; ++y)
    for (int x = 0; x < 5; ++x) want.insert({2 + x, 2 + y});
  EXPECT_EQ(want, c.painted(kWhite));
  Canvas d(20, 20, kWhite);
  G_IMAGE32_PART_vPutNew(&d.bmp, &img, &at, 2.0f, 0.05f);  // below one row: nothing
  EXPECT_TRUE(d.painted(kWhite).empty());

  // Cut along a line: at 0 degrees the pixels right of the centre go, at 90
  // the ones at or right of it and at or above it go too.
  Canvas e(20, 20, kWhite);
  const POINT centre{6, 6};
  G_IMAGE32_PART_vPut(&e.bmp, &img, &at, &centre, 0);
  for (const auto& p : e.painted(kWhite)) EXPECT_LE(p.first, 6);
  EXPECT_EQ(50u, e.painted(kWhite).size());
  Canvas f(20, 20, kWhite);
  G_IMAGE32_PART_vPut(&f.bmp, &img, &at, &centre, 90);
  for (const auto& p : f.painted(kWhite)) {
    EXPECT_LT(p.first, 6);
    EXPECT_LT(p.second, 6);
  }
  EXPECT_EQ(16u, f.painted(kWhite).size());
}

TEST(Image32, SectorDrawsFullQuadrantsAndLeavesEmptyOnes) {
  const Records pic = picture(41, 41, [](S32, S32) { return opaque(255, 255, 0); });
  const IMAGE32 img = pic.image(41, 41);
  const POINT at{0, 0};
  POINT archor{20, 20};
  // 100 to 200 degrees: only the two quadrants right of the centre
  // (quadrant 1 START, quadrant 2 END); the left ones are empty.
  Canvas c(60, 60, kWhite);
  G_IMAGE32_vPutCondition(&c.bmp, &img, &at, 20, 100.0f, 200.0f, &archor, 1);
  EXPECT_FALSE(c.painted(kWhite).empty());
  for (const auto& p : c.painted(kWhite)) EXPECT_GT(p.first, 20);
  // 10 to 300 degrees: quadrants 1 and 2 full, so everything right of the
  // centre is drawn; quadrant 0 (START) too.
  Canvas d(60, 60, kWhite);
  G_IMAGE32_vPutCondition(&d.bmp, &img, &at, 20, 10.0f, 300.0f, &archor, 1);
  for (int y = 0; y < 41; ++y)
    for (int x = 0; x <= 40; ++x) {
      const bool right = x > 20, below = y <= 20;
      if (right || below) {
        EXPECT_NE(kWhite, d.at(x, y)) << x << "," << y;
      }
    }
  // Both in one quadrant: the other three stay empty.
  Canvas e(60, 60, kWhite);
  G_IMAGE32_vPutCondition(&e.bmp, &img, &at, 20, 10.0f, 60.0f, &archor, 1);
  for (const auto& p : e.painted(kWhite)) EXPECT_TRUE(p.first <= 20 && p.second <= 20) << p.first << "," << p.second;
}

TEST(Image, RunLengthRgb565Pictures) {
  const U16 row[] = {0x001F, 0xFFFF, 3};
  const IMAGE img{row, nullptr, 4, 1, 0};
  Canvas c(10, 4, kWhite);
  const POINT at{2, 1};
  G_IMAGE_vPut(&c.bmp, &img, &at);
  EXPECT_EQ((PointSet{{2, 1}, {3, 1}, {4, 1}, {5, 1}}), c.painted(kWhite));
  for (int x = 2; x < 6; ++x) EXPECT_EQ(0x001F, c.at(x, 1));
  // The last colour starts each row as black; a run past the row end is cut.
  const U16 two[] = {0xFFFF, 2, 0xF800, 0x07E0, 0xFFFF, 9, 0xFFFF, 3};
  const IMAGE img2{two, nullptr, 3, 3, 0};
  Canvas d(10, 4, kWhite);
  G_IMAGE_vPut(&d.bmp, &img2, &at);
  EXPECT_EQ(0x0000, d.at(2, 1));
  EXPECT_EQ(0x0000, d.at(3, 1));
  EXPECT_EQ(0xF800, d.at(4, 1));
  for (int x = 2; x < 5; ++x) EXPECT_EQ(0x07E0, d.at(x, 2));
  for (int x = 2; x < 5; ++x) EXPECT_EQ(0x0000, d.at(x, 3));  // black again at the row start
  EXPECT_EQ(9u, d.painted(kWhite).size());

  // Parts: the lower-left 5 x 5 of a 10 x 10; a 0.05 height draws nothing.
  std::vector<U16> coded, plain;
  for (int y = 0; y < 10; ++y) {
    coded.push_back(static_cast<U16>(y + 1));
    coded.push_back(0xFFFF);
    coded.push_back(9);
    for (int x = 0; x < 10; ++x) plain.push_back(static_cast<U16>(100 + y * 10 + x));
  }
  const IMAGE big{coded.data(), nullptr, 10, 10, 0};
  Canvas e(20, 20, kWhite);
  G_IMAGE_PART_vPutNew(&e.bmp, &big, &at, 0.5f, 0.5f);
  EXPECT_EQ(25u, e.painted(kWhite).size());
  EXPECT_EQ(5, e.at(6, 5));
  Canvas f(20, 20, kWhite);
  G_IMAGE_PART_vPutNew(&f.bmp, &big, &at, 0.5f, 0.05f);
  EXPECT_TRUE(f.painted(kWhite).empty());
  const IMAGE raw{plain.data(), nullptr, 10, 10, 0};
  Canvas g(20, 20, kWhite);
  G_IMAGE_PART_vPut(&g.bmp, &raw, &at, 0.3f, 0.2f);
  EXPECT_EQ(6u, g.painted(kWhite).size());
  EXPECT_EQ(100 + 1 * 10 + 2, g.at(4, 2));
}

// ---- Turned pictures ----

TEST(Image32Rotated, AngleZeroWritesEachPixelInPlace) {
  const Records pic = picture(5, 4, [](S32 x, S32 y) {
    if (x == 0 && y == 0) return opaque(255, 255, 255);
    if (x == 1 && y == 0) return opaque(8, 0, 0);
    return opaque(static_cast<U8>(40 * x), static_cast<U8>(50 * y), 200);
  });
  const IMAGE32 img = pic.image(5, 4);
  Canvas c(30, 30, 0x1234);
  const POINT anchor{10, 10}, centre{0, 0};
  G_IMAGE32_vPutRotated(&c.bmp, &img, &anchor, &centre, 0.0);
  EXPECT_EQ(20u, c.painted(0x1234).size());
  EXPECT_EQ(0xFFFF, c.at(10, 10));
  EXPECT_EQ(0x0000, c.at(11, 10));  // red 8: (8 x 255 x 65536) >> 27 = 0
  for (int y = 0; y < 4; ++y)
    for (int x = 2; x < 5; ++x) {
      const U32 r = (40u * x * 255u * 65536u) >> 27, g = (50ull * y * 255u * 65536u) >> 26,
                b = (200u * 255u * 65536u) >> 27;
      EXPECT_EQ(static_cast<COLOR>((r << 11) | (g << 5) | b), c.at(10 + x, 10 + y)) << x << "," << y;
    }
}

TEST(Image32Rotated, TransparentAndFaintPicturesWriteNothing) {
  for (U8 alpha : {0, 1}) {
    const Records pic = picture(6, 6, [&](S32, S32) { return Rgba{255, 0, 0, alpha}; });
    const IMAGE32 img = pic.image(6, 6);
    Canvas c(30, 30, kWhite);
    const POINT anchor{10, 10}, centre{3, 3};
    G_IMAGE32_vPutRotated(&c.bmp, &img, &anchor, &centre, 0.3);
    EXPECT_TRUE(c.painted(kWhite).empty()) << int(alpha);
  }
}

TEST(Image32Rotated, QuarterTurnMakesWidthHeightAndRightEdgeTop) {
  // 8 wide, 3 high, right column red, the rest blue.
  const Records pic = picture(8, 3, [](S32 x, S32) { return x == 7 ? opaque(255, 0, 0) : opaque(0, 0, 255); });
  const IMAGE32 img = pic.image(8, 3);
  Canvas c(40, 40, kWhite);
  const POINT anchor{20, 10}, centre{0, 0};
  G_IMAGE32_vPutRotated(&c.bmp, &img, &anchor, &centre, M_PI / 2);
  // Fully covered pixels form a 3 x 8 block; its top row is the red edge.
  int minx = 99, maxx = -1, miny = 99, maxy = -1;
  for (const auto& p : c.painted(kWhite)) {
    const COLOR v = c.at(p.first, p.second);
    if (v != 0xF800 && v != 0x001F) continue;  // fully covered red or blue
    minx = std::min(minx, p.first);
    maxx = std::max(maxx, p.first);
    miny = std::min(miny, p.second);
    maxy = std::max(maxy, p.second);
  }
  EXPECT_EQ(3, maxx - minx + 1);
  EXPECT_EQ(8, maxy - miny + 1);
  for (int x = minx; x <= maxx; ++x) {
    EXPECT_EQ(0xF800, c.at(x, maxy)) << x;
    EXPECT_EQ(0x001F, c.at(x, maxy - 1)) << x;
  }
  // Counter-clockwise about the anchor: the picture now lies left of it.
  EXPECT_LE(maxx, 20);
}

TEST(Image32Rotated, PictureHalfOutsideIsDrawnWhereItOverlaps) {
  const Records pic = picture(20, 20, [](S32, S32) { return opaque(0, 255, 0); });
  const IMAGE32 img = pic.image(20, 20);
  Canvas c(30, 30, kWhite);
  c.bmp.s32ClipTop = 25;
  const POINT anchor{25, 25}, centre{10, 10};
  G_IMAGE32_vPutRotated(&c.bmp, &img, &anchor, &centre, 0.4);
  EXPECT_FALSE(c.painted(kWhite).empty());
  for (const auto& p : c.painted(kWhite)) EXPECT_LE(p.second, 25);
  // Entirely off the bitmap: nothing.
  Canvas d(30, 30, kWhite);
  const POINT far{-200, -200};
  G_IMAGE32_vPutRotated(&d.bmp, &img, &far, &centre, 1.0);
  EXPECT_TRUE(d.painted(kWhite).empty());
}

}  // namespace
