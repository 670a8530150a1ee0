// The live map's palette blits onto a chart image: Mercator metres to
// pixels, the colour lookups, the depth blit (nearest and bilinear, opacity
// and transparent neighbours), the older anchored blit and the bottom-type
// blit (nearest and code interpolation); and the rotated depth blit against
// Pillow's bilinear rotation of the same picture.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <fstream>
#include <limits>
#include <memory>
#include <random>
#include <vector>

#include "graphics/canvas.h"
#include "livemap/t_nav_mwl_blit.h"
#include "livemap/t_nav_mwl_blit_internal.h"
#include "navdata/u_nav_geometry.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

constexpr COLOR kChartBlue = 0x001F;

COLOR rgb565(U8 r, U8 g, U8 b) { return static_cast<COLOR>(((r & 0xF8) << 8) | ((g & 0xFC) << 3) | (b >> 3)); }

// The lookups are shared by the whole module: every test puts them back.
class BlitTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::memcpy(saved_.lut, s_MapWeaverNeonLookup, sizeof saved_.lut);
    std::memcpy(saved_.r, s_MapWeaverNeonLookupRed, sizeof saved_.r);
    std::memcpy(saved_.g, s_MapWeaverNeonLookupGreen, sizeof saved_.g);
    std::memcpy(saved_.b, s_MapWeaverNeonLookupBlue, sizeof saved_.b);
    saved_.t = s_u16MapWeaverTransparency;
    ov_ = std::make_unique<MWL_OVERLAY>();
    ov_->s32MapWeaverTransparentColorIndex = 31;
  }
  void TearDown() override {
    std::memcpy(s_MapWeaverNeonLookup, saved_.lut, sizeof saved_.lut);
    std::memcpy(s_MapWeaverNeonLookupRed, saved_.r, sizeof saved_.r);
    std::memcpy(s_MapWeaverNeonLookupGreen, saved_.g, sizeof saved_.g);
    std::memcpy(s_MapWeaverNeonLookupBlue, saved_.b, sizeof saved_.b);
    s_u16MapWeaverTransparency = saved_.t;
  }

  // Palette: entry i = (8 i, 255 - 8 i, 4 i), entry 1 pure red, all of one alpha.
  void palette(U8 alpha) {
    Union_CLR pal[MWL_PALETTE_SIZE];
    for (int i = 0; i < MWL_PALETTE_SIZE; ++i) {
      pal[i] = Union_CLR{static_cast<U8>(8 * i), static_cast<U8>(255 - 8 * i), static_cast<U8>(4 * i), alpha};
    }
    pal[1] = Union_CLR{255, 0, 0, alpha};
    T_NAV_vUpdateMWLNeonColorPaletteVector(pal, 32);
  }
  // A w × h picture whose point (cx, cy) lands on the centre of a 64 × 64 pane.
  void picture(S32 w, S32 h, double cx, double cy) {
    pic_.assign(static_cast<size_t>(w * h), 0);
    img_ = IMAGE32{pic_.data(), nullptr, w, h, 0};
    ov_->dScrCenterPixX = cx;
    ov_->dScrCenterPixY = cy;
    ov_->s32FrameMinX = 0;
    ov_->s32FrameMaxX = w;
    ov_->s32FrameMinY = MWL_PIC_SIZE - h;
    ov_->s32FrameMaxY = MWL_PIC_SIZE;
  }
  U8& at(S32 x, S32 y) { return pic_[static_cast<size_t>(y * img_.s32Width + x)]; }
  void blit(Canvas& c, double angle) { vPutRotatedMWL_V2(&c.bmp, &img_, angle, 0, 0, 64, 64, ov_.get()); }

  struct {
    U16 lut[32];
    U8 r[32], g[32], b[32];
    U16 t;
  } saved_{};
  std::unique_ptr<MWL_OVERLAY> ov_;
  std::vector<U8> pic_;
  IMAGE32 img_{};
};

// ---- Mercator metres to pixels ----

TEST(MercatorToPixel, RoundsHalvesUpAndAddsTheOffset) {
  struct Case {
    S32 x, y, n;
    int ox, oy;
    S32 px, py;
  } cases[] = {
      {8, -8, 65536, 0, 0, 1, 0},           // +0.5 up to 1, -0.5 up to 0
      {7, -9, 65536, 0, 0, 0, -1},          // just below a half either way
      {1000, 0, 65536, 400, 240, 463, 240},  // 62.5 → 63
      {-3, 5, 1 << 20, 10, 20, 7, 25},      // one pixel a metre
  };
  for (const Case& c : cases) {
    POINT p{c.x, c.y};
    U_NAV_vConvertMMToPixelMWL(&p, c.n, c.ox, c.oy);
    EXPECT_EQ(p.x, c.px) << c.x << " at " << c.n;
    EXPECT_EQ(p.y, c.py) << c.y << " at " << c.n;
  }
}

TEST(MercatorToPixel, DeepZoomGivesTheSamePixelWithinRounding) {
  // Points within 2000 pixels of the centre, as a pane holds them. Deep zoom
  // drops the scale's low four bits: exact when they are 0, otherwise off by
  // at most those bits' share on top of the rounding.
  std::mt19937 rng(121);
  std::uniform_int_distribution<S32> scale(65537, 1 << 26);
  for (int k = 0; k < 4000; ++k) {
    S32 n = scale(rng);
    if (k % 2 == 0) n &= ~15;
    if (n <= 65536) n += 16;
    const S32 reach = static_cast<S32>(2000.0 * 1048576.0 / n);
    const S32 x = std::uniform_int_distribution<S32>(-reach, reach)(rng);
    POINT p{x, -x};
    U_NAV_vConvertMMToPixelMWL(&p, n, 0, 0);
    const double exact = static_cast<double>(x) * n / 1048576.0;
    if (n % 16 == 0) {
      ASSERT_EQ(p.x, static_cast<S32>(std::floor(exact + 0.5))) << x << " at " << n;
      ASSERT_EQ(p.y, static_cast<S32>(std::floor(-exact + 0.5))) << x << " at " << n;
    } else {
      const double slack = 0.5 + std::abs(x) * 15.0 / 1048576.0;
      ASSERT_LE(std::abs(p.x - exact), slack) << x << " at " << n;
      ASSERT_LE(std::abs(p.y + exact), slack) << x << " at " << n;
    }
  }
  // At the bound itself the plain formula holds.
  POINT p{1 << 14, 0};
  U_NAV_vConvertMMToPixelMWL(&p, 65536, 0, 0);
  EXPECT_EQ(p.x, 1 << 10);
}

TEST(MercatorToPixel, TheRotatingFormTurnsThePointBeforeScaling) {
  const GP_ROTCONTEXT quarter{90, 0, 1024, M_PI / 2};
  POINT p{100, 0};
  U_NAV_vConvertMMToPixelMWLRotation(&p, &quarter, 1 << 20, 50, 60);
  POINT turned{100, 0};
  U_NAV_vRotatePoint(&quarter, &turned, &turned);
  EXPECT_EQ(p.x, turned.x + 50);
  EXPECT_EQ(p.y, turned.y + 60);
  EXPECT_NE(p.y, 60);  // it did turn
  // Deep zoom: the point is multiplied by 16 before the turn.
  POINT deep{100, 0};
  U_NAV_vConvertMMToPixelMWLRotation(&deep, &quarter, 1 << 22, 0, 0);
  EXPECT_EQ(deep.x, 0);
  EXPECT_EQ(deep.y, 400);
  // No context: no turn.
  POINT flat{100, 0};
  U_NAV_vConvertMMToPixelMWLRotation(&flat, nullptr, 1 << 20, 0, 0);
  EXPECT_EQ(flat.x, 100);
  EXPECT_EQ(flat.y, 0);
}

// ---- Colour lookups ----

TEST_F(BlitTest, LookupsArePremultipliedByEachEntrysAlpha) {
  Union_CLR pal[MWL_PALETTE_SIZE] = {};
  pal[0] = Union_CLR{200, 100, 40, 128};
  pal[1] = Union_CLR{200, 100, 40, 255};
  pal[2] = Union_CLR{200, 100, 40, 7};
  pal[3] = Union_CLR{200, 100, 40, 249};
  pal[4] = Union_CLR{200, 100, 40, 8};
  for (int i = 5; i < 32; ++i) pal[i] = Union_CLR{255, 255, 255, 255};
  T_NAV_vUpdateMWLNeonColorPaletteVector(pal, 5);
  EXPECT_EQ(s_u16MapWeaverTransparency, 128);
  EXPECT_EQ(s_MapWeaverNeonLookup[0], rgb565(200, 100, 40));
  EXPECT_EQ(s_MapWeaverNeonLookupRed[0], 100);
  EXPECT_EQ(s_MapWeaverNeonLookupGreen[0], 50);
  EXPECT_EQ(s_MapWeaverNeonLookupBlue[0], 20);
  EXPECT_EQ(s_MapWeaverNeonLookupRed[1], 200);  // above 248: plain
  EXPECT_EQ(s_MapWeaverNeonLookupRed[3], 200);
  EXPECT_EQ(s_MapWeaverNeonLookupRed[2], 0);  // 7 or less: nothing
  EXPECT_EQ(s_MapWeaverNeonLookupRed[4], (200 * 8) >> 8);
  for (int i = 5; i < 32; ++i) EXPECT_EQ(s_MapWeaverNeonLookupRed[i] | s_MapWeaverNeonLookupBlue[i], 0) << i;

  struct Case {
    U8 alpha;
    U16 t;
  } cases[] = {{249, 256}, {248, 248}, {8, 8}, {7, 0}, {0, 0}};
  for (const Case& c : cases) {
    pal[0].a = c.alpha;
    T_NAV_vUpdateMWLNeonColorPaletteVector(pal, 0);  // 0: all 32 entries
    EXPECT_EQ(s_u16MapWeaverTransparency, c.t) << int{c.alpha};
    EXPECT_EQ(s_MapWeaverNeonLookupRed[20], 255);
  }
}

// ---- The blend ----

TEST(PaletteBlend, BlendsPerChannelInEightBits) {
  struct Case {
    COLOR d;
    U32 r, g, b, k;
    COLOR out;
  } cases[] = {
      {0xFFFF, 0, 0, 0, 128, 0x7BEF},      // half of white
      {0x0000, 200, 100, 50, 0, 0xCB26},   // full cover: the colour itself
      {0xF800, 16, 0, 0, 192, 0xC800},     // (248 × 192 >> 8) + 16 = 202 → 200
      {0x001F, 127, 0, 0, 128, 0x780F},    // half-alpha red over blue
      {0x07E0, 0, 0, 0, 256, 0x07E0},      // nothing covered
      {0xFFFF, 255, 255, 255, 128, 0xFFFF},  // a sum past a byte stays white
  };
  for (const Case& c : cases) {
    EXPECT_EQ(mwl_blit::colorBlend(c.d, c.r, c.g, c.b, c.k), c.out) << std::hex << c.d << " k " << std::dec << c.k;
  }
}

// ---- Depth blit ----

TEST_F(BlitTest, OpacityZeroDrawsNothing) {
  palette(0);
  picture(16, 16, 8, 8);
  std::fill(pic_.begin(), pic_.end(), U8{1});
  for (double angle : {0.0, 0.5}) {
    Canvas c(64, 64, kChartBlue);
    blit(c, angle);
    EXPECT_TRUE(c.painted(kChartBlue).empty()) << angle;
  }
}

TEST_F(BlitTest, UnrotatedPlacesThePicturePointOnThePaneCentre) {
  palette(255);
  picture(16, 16, 8, 8);
  for (S32 y = 0; y < 16; ++y)
    for (S32 x = 0; x < 16; ++x) at(x, y) = static_cast<U8>((x + 2 * y) % 30);
  at(3, 4) = 31;  // transparent
  Canvas c(64, 64, kChartBlue);
  blit(c, 0.0);
  for (S32 y = 0; y < 64; ++y) {
    for (S32 x = 0; x < 64; ++x) {
      // The box's low corners, at -7.5, round toward zero: the picture's
      // first column and row fall outside it.
      const S32 sx = x - 32 + 8, sy = y - 32 + 8;
      const bool inside = sx >= 1 && sx < 16 && sy >= 1 && sy < 16 && !(sx == 3 && sy == 4);
      const COLOR want = inside ? s_MapWeaverNeonLookup[at(sx, sy)] : kChartBlue;
      ASSERT_EQ(c.at(x, y), want) << x << "," << y;
    }
  }
}

TEST_F(BlitTest, FullOpacityWithFourEqualNeighboursWritesThePaletteColour) {
  palette(255);
  picture(16, 16, 8.3, 8.6);
  std::fill(pic_.begin(), pic_.end(), U8{5});
  Canvas c(64, 64, kChartBlue);
  blit(c, 0.5236);
  EXPECT_EQ(c.at(32, 32), s_MapWeaverNeonLookup[5]);
  EXPECT_EQ(c.at(35, 30), s_MapWeaverNeonLookup[5]);
}

TEST_F(BlitTest, FourTransparentNeighboursKeepTheChart) {
  palette(255);
  picture(16, 16, 8.3, 8.6);
  std::fill(pic_.begin(), pic_.end(), U8{31});
  Canvas c(64, 64, kChartBlue);
  blit(c, 0.5236);
  EXPECT_TRUE(c.painted(kChartBlue).empty());
}

TEST_F(BlitTest, OneTransparentNeighbourLetsTheChartThroughByItsWeight) {
  // Red entry 1, opaque, over a blue chart; the source point of the pane
  // centre is (8.25, 8.5) and a tiny turn takes the bilinear path.
  palette(255);
  struct Case {
    S32 tx, ty;    // the transparent neighbour
    double weight;  // its bilinear weight
  } cases[] = {
      {8, 8, 0.75 * 0.5}, {9, 8, 0.25 * 0.5}, {8, 9, 0.75 * 0.5}, {9, 9, 0.25 * 0.5}, {0, 0, 0.0},
  };
  for (const Case& k : cases) {
    picture(16, 16, 8.25, 8.5);
    std::fill(pic_.begin(), pic_.end(), U8{1});
    at(k.tx, k.ty) = 31;
    Canvas c(64, 64, kChartBlue);
    blit(c, 0.002);
    const COLOR got = c.at(32, 32);
    const double red5 = 255.0 * (1.0 - k.weight) / 8.0;
    const double blue5 = 248.0 * k.weight / 8.0;
    EXPECT_NEAR((got >> 11) & 31, red5, 1.0) << k.tx << "," << k.ty;
    EXPECT_NEAR(got & 31, blue5, 1.0) << k.tx << "," << k.ty;
    EXPECT_EQ((got >> 5) & 63, 0);
  }
}

TEST_F(BlitTest, PartialOpacityBlendsTheOneEntryWithTheChart) {
  palette(128);  // red premultiplied to 127, T 128
  picture(16, 16, 8, 8);
  std::fill(pic_.begin(), pic_.end(), U8{1});
  for (double angle : {0.0, 0.3}) {
    Canvas c(64, 64, kChartBlue);
    blit(c, angle);
    EXPECT_EQ(c.at(32, 32), 0x780F) << angle;
  }
}

TEST_F(BlitTest, BelowTheRotationThresholdSamplesNearest) {
  palette(255);
  picture(16, 16, 8.5, 8.5);
  for (S32 y = 0; y < 16; ++y)
    for (S32 x = 0; x < 16; ++x) at(x, y) = static_cast<U8>(((x + y) & 1) ? 2 : 20);
  auto mixed = [&](double angle) {
    Canvas c(64, 64, kChartBlue);
    blit(c, angle);
    int n = 0;
    for (const auto& [x, y] : c.painted(kChartBlue)) {
      const COLOR v = c.at(x, y);
      if (v != s_MapWeaverNeonLookup[2] && v != s_MapWeaverNeonLookup[20]) ++n;
    }
    return n;
  };
  EXPECT_EQ(mixed(0.0005), 0);
  EXPECT_EQ(mixed(0.001), 0);
  EXPECT_EQ(mixed(-0.001), 0);
  EXPECT_GT(mixed(0.0011), 100);  // interpolated: mixes everywhere
}

TEST_F(BlitTest, ASourcePointOnTheLastColumnIsDrawnOnlyUnrotated) {
  palette(255);
  picture(16, 16, 8.01, 8.0);
  std::fill(pic_.begin(), pic_.end(), U8{4});
  // Pane pixel x = 39 samples source x 15.01: the last column.
  Canvas flat(64, 64, kChartBlue);
  blit(flat, 0.0);
  EXPECT_EQ(flat.at(39, 32), s_MapWeaverNeonLookup[4]);
  Canvas turned(64, 64, kChartBlue);
  blit(turned, 0.0015);
  EXPECT_EQ(turned.at(39, 32), kChartBlue);
  EXPECT_EQ(turned.at(38, 32), s_MapWeaverNeonLookup[4]);
}

TEST_F(BlitTest, DrawsOnlyInsideThePaneAndTheDrawnWindow) {
  palette(255);
  picture(16, 16, 8, 8);
  std::fill(pic_.begin(), pic_.end(), U8{3});
  ov_->s32FrameMinX = 4;                 // window x 4 … 11
  ov_->s32FrameMaxX = 12;
  Canvas c(64, 64, kChartBlue);
  vPutRotatedMWL_V2(&c.bmp, &img_, 0.0, 30, 0, 5, 64, ov_.get());  // pane columns 30 … 34
  for (const auto& [x, y] : c.painted(kChartBlue)) {
    EXPECT_GE(x, 30);
    EXPECT_LT(x, 35);
    EXPECT_GE(y, 25);  // the low corner -7.5 rounds toward zero
    EXPECT_LT(y, 40);
  }
  EXPECT_EQ(c.painted(kChartBlue).size(), 5u * 15u);
}

TEST_F(BlitTest, AnUnusableCentreDrawsNothing) {
  palette(255);
  picture(16, 16, std::numeric_limits<double>::infinity(), 8);
  std::fill(pic_.begin(), pic_.end(), U8{3});
  Canvas c(64, 64, kChartBlue);
  blit(c, 0.3);
  ov_->dScrCenterPixX = std::nan("");
  blit(c, 0.0);
  EXPECT_TRUE(c.painted(kChartBlue).empty());
}

// ---- The older anchored blit ----

TEST_F(BlitTest, TheAnchoredBlitPutsTheRotationCentreOnTheAnchor) {
  // Its transparent index is the map generator's.
  const S32 savedIndex = s32MapWeaverTransparentColorIndex;
  s32MapWeaverTransparentColorIndex = 31;
  palette(255);
  picture(16, 16, 0, 0);
  for (S32 y = 0; y < 16; ++y)
    for (S32 x = 0; x < 16; ++x) at(x, y) = static_cast<U8>(x < 8 ? 2 : 10);
  at(15, 15) = 31;
  at(0, 0) = 20;
  const POINT anchor{20, 30};
  const POINT centre{4, 5};
  Canvas c(64, 64, kChartBlue);
  vPutRotatedMWL(&c.bmp, &img_, &anchor, &centre, 0.0, 0, 0, 64, 64);
  EXPECT_EQ(c.at(20, 30), s_MapWeaverNeonLookup[2]);   // picture (4, 5)
  EXPECT_EQ(c.at(16, 25), s_MapWeaverNeonLookup[20]);  // picture (0, 0)
  EXPECT_EQ(c.at(15, 25), kChartBlue);
  EXPECT_EQ(c.at(31, 40), kChartBlue);  // the transparent index
  EXPECT_EQ(c.at(30, 40), s_MapWeaverNeonLookup[10]);
  EXPECT_EQ(c.painted(kChartBlue).size(), 16u * 16u - 1u);
  // A quarter turn counter-clockwise: picture +x runs up the image.
  Canvas q(64, 64, kChartBlue);
  vPutRotatedMWL(&q.bmp, &img_, &anchor, &centre, M_PI / 2, 0, 0, 64, 64);
  EXPECT_EQ(q.at(20, 36), s_MapWeaverNeonLookup[10]);  // picture (10, 5)
  EXPECT_EQ(q.at(20, 27), s_MapWeaverNeonLookup[2]);   // picture (1, 5)
  EXPECT_EQ(q.at(26, 30), kChartBlue);                  // picture (4, -1)
  s32MapWeaverTransparentColorIndex = savedIndex;
}

// ---- Bottom-type blit ----

class BtBlitTest : public ::testing::Test {
 protected:
  static constexpr S32 kSide = 1024;
  void SetUp() override {
    bt_ = std::make_unique<BT_OVERLAY>();
    pic_.assign(kSide * kSide, 0);
    img_ = IMAGE32{pic_.data(), nullptr, kSide, kSide, 0};
    for (int i = 0; i < MWL_PALETTE_SIZE; ++i) {
      bt_->BTColor[i] = Union_CLR{static_cast<U8>(8 * i), static_cast<U8>(100 + 4 * i), static_cast<U8>(250 - 8 * i), 255};
    }
    bt_->bValidBT = TRUE;
    bt_->u16BTTransparency = 256;
    bt_->s32BTTransparentColorIndex = 27;  // code 232
    bt_->dScale = 1.0;
    bt_->dScrCenterPixX = 512;
    bt_->dScrCenterPixY = 512;
  }
  U8& at(S32 x, S32 y) { return pic_[static_cast<size_t>(y * kSide + x)]; }
  COLOR entry(int i) const {
    const Union_CLR& e = bt_->BTColor[i];
    return rgb565(e.r, e.g, e.b);
  }
  void blit(Canvas& c, double angle) { vPutRotatedBT(&c.bmp, &img_, angle, 0, 0, 400, 64, bt_.get()); }

  std::unique_ptr<BT_OVERLAY> bt_;
  std::vector<U8> pic_;
  IMAGE32 img_{};
};

TEST_F(BtBlitTest, AtScaleOneCodesAreTakenNearestAndLowCodesLeft) {
  // Pane centre (200, 32) shows cell (512, 512).
  struct Case {
    U8 code;
    bool drawn;
    int entry;
  } cases[] = {{15, false, 0}, {16, true, 0}, {23, true, 0}, {24, true, 1}, {40, true, 3}, {232, false, 0}, {0, false, 0}};
  for (const Case& k : cases) {
    std::fill(pic_.begin(), pic_.end(), U8{0});
    at(512, 512) = k.code;
    Canvas c(400, 64, kChartBlue);
    blit(c, 0.0);
    EXPECT_EQ(c.at(200, 32), k.drawn ? entry(k.entry) : kChartBlue) << int{k.code};
    EXPECT_EQ(c.painted(kChartBlue).size(), k.drawn ? 1u : 0u) << int{k.code};
  }
}

TEST_F(BtBlitTest, AtHalfScaleCodesAreInterpolatedAndTheTransparentCodeKeptAway) {
  bt_->dScale = 0.5;
  for (S32 y = 0; y < kSide; ++y)
    for (S32 x = 0; x < kSide; ++x) at(x, y) = x < 600 ? 32 : 48;
  at(520, 512) = 232;  // transparent
  Canvas c(400, 64, kChartBlue);
  blit(c, 0.0);
  // Pane x = 200 + 2 (cell − 512): cells 519 and 520 touch the transparent one.
  EXPECT_EQ(c.at(200 + 2 * 7 - 1, 32), entry(2));
  for (int x = 200 + 14; x <= 200 + 17; ++x) EXPECT_EQ(c.at(x, 32), kChartBlue) << x;
  EXPECT_EQ(c.at(200 + 18, 32), entry(2));
  // Rows that do not reach cell row 512 stay drawn.
  EXPECT_EQ(c.at(200 + 15, 32 + 4), entry(2));
  // Between codes 32 and 48 at cell 599.5: code 40, entry 3.
  EXPECT_EQ(c.at(200 + 175, 32), entry(3));
  EXPECT_EQ(c.at(200 + 174, 32), entry(2));
  EXPECT_EQ(c.at(200 + 177, 32), entry(4));
}

TEST_F(BtBlitTest, AtScaleOneNoInterpolationHappens) {
  for (S32 y = 0; y < kSide; ++y)
    for (S32 x = 0; x < kSide; ++x) at(x, y) = x < 600 ? 32 : 48;
  Canvas c(400, 64, kChartBlue);
  bt_->dScale = 1.0;
  bt_->dScrCenterPixX = 500;
  blit(c, 0.0);
  for (int x = 0; x < 400; ++x) {
    const COLOR v = c.at(x, 32);
    ASSERT_TRUE(v == entry(2) || v == entry(4)) << x;
  }
}

TEST_F(BtBlitTest, PartialOpacityBlendsTheEntryBytesAndNothingDrawsWhenInvalid) {
  std::fill(pic_.begin(), pic_.end(), U8{40});
  bt_->u16BTTransparency = 128;
  Canvas c(400, 64, kChartBlue);
  blit(c, 0.4);
  const Union_CLR& e = bt_->BTColor[3];
  EXPECT_EQ(c.at(200, 32), mwl_blit::colorBlend(kChartBlue, e.r, e.g, e.b, 128));
  bt_->bValidBT = FALSE;
  Canvas d(400, 64, kChartBlue);
  blit(d, 0.4);
  EXPECT_TRUE(d.painted(kChartBlue).empty());
}

TEST_F(BtBlitTest, RotationTurnsThePictureCounterClockwise) {
  std::fill(pic_.begin(), pic_.end(), U8{0});
  at(522, 512) = 40;  // ten cells east of the centre cell
  Canvas c(400, 64, kChartBlue);
  blit(c, M_PI / 2);
  EXPECT_EQ(c.at(200, 42), entry(3));  // now ten pixels up
  EXPECT_EQ(c.painted(kChartBlue).size(), 1u);
}

TEST_F(BtBlitTest, AFrameUnderOnePixelDrawsNothing) {
  std::fill(pic_.begin(), pic_.end(), U8{40});
  for (double s : {std::numeric_limits<double>::infinity(), 0.0, -1.0, std::nan("")}) {
    bt_->dScale = s;
    Canvas c(400, 64, kChartBlue);
    blit(c, 0.3);
    EXPECT_TRUE(c.painted(kChartBlue).empty()) << s;
  }
  // A huge but finite scale draws the few pixels it covers without trouble.
  bt_->dScale = 1.0e7;
  Canvas c(400, 64, kChartBlue);
  blit(c, 0.3);
  EXPECT_LE(c.painted(kChartBlue).size(), 4u);
}

// ---- Against Pillow ----

TEST_F(BlitTest, ThirtyDegreesAgreeWithPillowsBilinearRotation) {
  // An opaque 64 × 64 picture of smooth bands and a few sharp spots, turned
  // about its point (32, 32) which lands on the centre of a 64 × 64 pane.
  palette(255);
  picture(64, 64, 32, 32);
  for (S32 y = 0; y < 64; ++y)
    for (S32 x = 0; x < 64; ++x) at(x, y) = static_cast<U8>((x / 3 + y / 5) % 30);
  at(40, 20) = 29;
  at(20, 45) = 0;
  const double angle = 30.0 * M_PI / 180.0;
  Canvas c(64, 64, 0x0000);
  blit(c, angle);
  test_support::TempRoot folder(test_support::kFolderOnly);
  {
    std::ofstream src(folder.path() + "/src.rgb", std::ios::binary);
    for (S32 y = 63; y >= 0; --y) {  // top row first, as Pillow holds it
      for (S32 x = 0; x < 64; ++x) {
        const U8 i = at(x, y);
        const char px[3] = {static_cast<char>(s_MapWeaverNeonLookupRed[i]), static_cast<char>(s_MapWeaverNeonLookupGreen[i]),
                            static_cast<char>(s_MapWeaverNeonLookupBlue[i])};
        src.write(px, 3);
      }
    }
    std::ofstream out(folder.path() + "/ours.565", std::ios::binary);
    for (S32 y = 63; y >= 0; --y) {
      for (S32 x = 0; x < 64; ++x) {
        const COLOR v = c.at(x, y);
        const char le[2] = {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8)};
        out.write(le, 2);
      }
    }
  }
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/livemap/blit_oracle.py " +
                          folder.path() + " 64 30 2>&1";
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  EXPECT_EQ(report.rfind("compared ", 0), 0u) << report;
}

}  // namespace
