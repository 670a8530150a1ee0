// Icons: the nibble run-length code, the palette forms, quarter-turn and
// angle placement, and the icons the asset pipeline builds from assets/images.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <vector>

#include "assets/images.h"
#include "canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_icon.h"
#include "graphics/u_rle_nibble.h"

namespace {

constexpr COLOR kIconWhite = 0xFFFF;

// Nibbles packed two a byte, high first (an odd count ends in a zero nibble).
std::vector<U8> pack(const std::vector<int>& nibbles) {
  std::vector<U8> out((nibbles.size() + 1) / 2, 0);
  for (size_t i = 0; i < nibbles.size(); ++i)
    out[i / 2] = static_cast<U8>(out[i / 2] | (nibbles[i] << ((i & 1) ? 0 : 4)));
  return out;
}

std::vector<int> decode(const std::vector<int>& code, int count) {
  const std::vector<U8> bytes = pack(code);
  NIBBLE_RLE_STATE s;
  U_RLE_NIBBLE_vInit(&s, bytes.data(), static_cast<U32>(bytes.size()));
  std::vector<int> out;
  for (int i = 0; i < count; ++i) out.push_back(U_RLE_NIBBLE_u8GetNext(&s));
  return out;
}

TEST(NibbleRle, DecodesLiteralsEscapesAndRuns) {
  struct Case {
    std::vector<int> code;  // after the marker 5
    std::vector<int> want;
  } cases[] = {
      {{2, 6}, {2, 6}},
      {{5, 0}, {5}},
      {{5, 2}, {5, 5, 5}},
      {{5, 3, 7}, {7, 7, 7, 7}},
      {{5, 9, 0xF, 1}, std::vector<int>(32, 1)},
      {{5, 0xF, 0xF, 4, 3},
       [] {
         std::vector<int> v(128, 4);
         v.push_back(3);
         return v;
       }()},
  };
  for (const Case& k : cases) {
    std::vector<int> code{5};
    code.insert(code.end(), k.code.begin(), k.code.end());
    EXPECT_EQ(k.want, decode(code, static_cast<int>(k.want.size())));
  }
}

TEST(NibbleRle, CodesSixtyFourZeroBytesInThreeBytes) {
  const std::vector<U8> zeros(64, 0);
  std::vector<U8> out(64, 0xAA);
  ASSERT_EQ(3, U_RLE_NIBBLE_nCompress(zeros.data(), out.data(), 64));
  EXPECT_EQ(0x11, out[0]);  // marker 1 (the lowest value absent), then the escape
  EXPECT_EQ(0xFF, out[1]);  // count 127: 8 + 7, 15
  EXPECT_EQ(0x00, out[2] & 0xF0);
  EXPECT_EQ(TRUE, U_RLE_NIBBLE_bVerify(zeros.data(), out.data(), 64));
  EXPECT_EQ(1, U_RLE_NIBBLE_nCompress(zeros.data(), out.data(), 0));
}

TEST(NibbleRle, RoundTripsAndRefusesCodesThatAreNotShorter) {
  std::mt19937 rng(7);
  struct Case {
    int length;
    int spread;  // values drawn from 0..spread-1, in runs of 1..run
    int run;
  } cases[] = {{40, 3, 12}, {100, 16, 40}, {17, 2, 200}, {256, 5, 6}};
  for (const Case& k : cases) {
    std::vector<int> nib;
    while (static_cast<int>(nib.size()) < 2 * k.length) {
      const int v = static_cast<int>(rng() % k.spread);
      const int n = 1 + static_cast<int>(rng() % k.run);
      for (int i = 0; i < n && static_cast<int>(nib.size()) < 2 * k.length; ++i) nib.push_back(v);
    }
    const std::vector<U8> data = pack(nib);
    std::vector<U8> code(k.length, 0);
    const int n = U_RLE_NIBBLE_nCompress(data.data(), code.data(), k.length);
    ASSERT_GT(n, 0) << k.length;
    ASSERT_LT(n, k.length);
    EXPECT_EQ(TRUE, U_RLE_NIBBLE_bVerify(data.data(), code.data(), k.length));
    std::vector<U8> back(k.length, 0);
    EXPECT_EQ(TRUE, U_RLE_NIBBLE_bDecompress(back.data(), code.data(), static_cast<U32>(n), k.length));
    EXPECT_EQ(data, back);
  }
  // Random nibbles do not get shorter.
  std::vector<U8> noise(64);
  for (U8& b : noise) b = static_cast<U8>(rng());
  std::vector<U8> out(64);
  EXPECT_EQ(-1, U_RLE_NIBBLE_nCompress(noise.data(), out.data(), 64));
}

TEST(NibbleRle, VerifyFailsAfterAnyChangedNibble) {
  std::vector<int> nib;
  for (int i = 0; i < 60; ++i) nib.push_back(i < 20 ? 3 : i < 23 ? 7 : i < 45 ? 0 : (i % 4));
  const std::vector<U8> data = pack(nib);
  const int len = static_cast<int>(data.size());
  std::vector<U8> code(len, 0);
  const int n = U_RLE_NIBBLE_nCompress(data.data(), code.data(), len);
  ASSERT_GT(n, 0);
  ASSERT_EQ(TRUE, U_RLE_NIBBLE_bVerify(data.data(), code.data(), len));
  for (size_t i = 0; i < nib.size(); ++i) {
    std::vector<int> changed = nib;
    changed[i] = (changed[i] + 1) % 16;
    EXPECT_EQ(FALSE, U_RLE_NIBBLE_bVerify(pack(changed).data(), code.data(), len)) << i;
  }
}

// ---- Palette icons ----

class IconTest : public ::testing::Test {
 protected:
  void SetUp() override { G_ICON_vSetIconPalette(gCOLOR_pcolColorTable + 80); }
  static COLOR pal(int i) { return gCOLOR_pcolColorTable[80 + i]; }
};

// A 3 x 2 icon: top row 5, 6, 7; bottom row 8, 9, 10 (indexes).
const std::vector<int> kTop{5, 6, 7}, kBottom{8, 9, 10};

TEST_F(IconTest, UnpaddedRowsRunOnWithoutPadding) {
  const std::vector<U8> px = pack({5, 6, 7, 8, 9, 10});  // the second row starts in the low half of byte 1
  const ICON icon{px.data(), nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  Canvas c(10, 10, kIconWhite);
  const POINT at{2, 3};
  G_ICON_vPut(&c.bmp, &icon, &at);
  for (int x = 0; x < 3; ++x) {
    EXPECT_EQ(pal(kTop[x]), c.at(2 + x, 4)) << x;
    EXPECT_EQ(pal(kBottom[x]), c.at(2 + x, 3)) << x;
  }
  // A mask nibble of 0xF hides its pixel.
  const std::vector<U8> mask = pack({0, 0xF, 0, 0, 0, 0xF});
  const ICON masked{px.data(), mask.data(), 3, 2, ICON_UNPADDED_BUFFERS};
  Canvas d(10, 10, kIconWhite);
  G_ICON_vPut(&d.bmp, &masked, &at);
  EXPECT_EQ(4u, d.painted(kIconWhite).size());
  EXPECT_EQ(kIconWhite, d.at(3, 4));
  EXPECT_EQ(kIconWhite, d.at(4, 3));
}

TEST_F(IconTest, TransparentIndexForms) {
  const std::vector<U8> px = pack({5, 6, 5, 8, 5, 10});
  const U8 transparent = 5;
  const ICON plain{px.data(), &transparent, 3, 2, ICON_TRANSPARENT_COLOR};
  Canvas c(10, 10, kIconWhite);
  const POINT at{0, 0};
  G_ICON_vPut(&c.bmp, &plain, &at);
  EXPECT_EQ((PointSet{{1, 1}, {0, 0}, {2, 0}}), c.painted(kIconWhite));
  // Without its transparent index the icon draws nothing.
  const ICON none{px.data(), nullptr, 3, 2, ICON_TRANSPARENT_COLOR};
  Canvas d(10, 10, kIconWhite);
  G_ICON_vPut(&d.bmp, &none, &at);
  EXPECT_TRUE(d.painted(kIconWhite).empty());
  // The same nibbles run-length coded draw the same.
  const std::vector<U8> code = pack({1, 5, 6, 5, 8, 5, 10});  // marker 1 (absent), then literals
  const ICON coded{code.data(), &transparent, 3, 2, ICON_RLE_TRANSPARENT_COLOR};
  Canvas e(10, 10, kIconWhite);
  G_ICON_vPut(&e.bmp, &coded, &at);
  EXPECT_EQ(c.painted(kIconWhite), e.painted(kIconWhite));
  const ICON coded_none{code.data(), nullptr, 3, 2, ICON_RLE_TRANSPARENT_COLOR};
  Canvas f(10, 10, kIconWhite);
  G_ICON_vPut(&f.bmp, &coded_none, &at);
  EXPECT_TRUE(f.painted(kIconWhite).empty());
}

TEST_F(IconTest, RunLengthIconWithCodedMask) {
  // 4 x 4: every pixel 3; the mask hides the left column (runs of 15 and 0).
  const std::vector<int> px_code{1, 1, 8, 0xF, 3};  // marker 1; escape, count (8 - 8) x 16 + 15: sixteen 3s
  std::vector<int> mask_nib;
  for (int y = 0; y < 4; ++y) mask_nib.insert(mask_nib.end(), {15, 0, 0, 0});
  std::vector<int> mask_code{1};
  mask_code.insert(mask_code.end(), mask_nib.begin(), mask_nib.end());  // literals
  const std::vector<U8> px = pack(px_code), mask = pack(mask_code);
  const ICON icon{px.data(), mask.data(), 4, 4, ICON_RLE_BUFFERS};
  Canvas c(10, 10, kIconWhite);
  const POINT at{1, 1};
  G_ICON_vPut(&c.bmp, &icon, &at);
  EXPECT_EQ(12u, c.painted(kIconWhite).size());
  for (const auto& p : c.painted(kIconWhite)) {
    EXPECT_GT(p.first, 1);
    EXPECT_EQ(pal(3), c.at(p.first, p.second));
  }
}

TEST_F(IconTest, PaddedBitmapsReadEightPixelsAWord) {
  // A 9 x 2 icon in a bitmap of 4-bit pixels, 16 pixels a row.
  std::vector<U32> words(4, 0);
  BITMAP bmp{};
  bmp.pBuffer = words.data();
  bmp.__u32PixelWidthOfBuffer = 16;
  const auto set = [&](int x, int row, U32 v) {
    const U32 i = static_cast<U32>(x + row * 16);
    words[i >> 3] |= v << ((7 - (x & 7)) * 4);
  };
  for (int x = 0; x < 9; ++x) {
    set(x, 0, static_cast<U32>(1 + (x % 7)));  // top row
    set(x, 1, 12);
  }
  const ICON icon{&bmp, nullptr, 9, 2, ICON_PADDED_BITMAPS};
  Canvas c(12, 6, kIconWhite);
  const POINT at{0, 0};
  G_ICON_vPut(&c.bmp, &icon, &at);
  for (int x = 0; x < 9; ++x) {
    EXPECT_EQ(pal(1 + (x % 7)), c.at(x, 1)) << x;
    EXPECT_EQ(pal(12), c.at(x, 0)) << x;
  }
}

TEST_F(IconTest, QuarterTurnsAboutTheAnchor) {
  const std::vector<U8> px = pack({5, 6, 7, 8, 9, 10});
  const ICON icon{px.data(), nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  const POINT a{10, 10};
  // Icon pixel (x, y) from the lower left: (0,0)=8 (1,0)=9 (2,0)=10 (0,1)=5 (1,1)=6 (2,1)=7.
  struct Case {
    G_ICON_ROTATION rot;
    int dx, dy;  // where pixel (2, 0), index 10, lands
  } cases[] = {{G_ICON_ROTATE_0, 2, 0},
               {G_ICON_ROTATE_90, 0, -2},
               {G_ICON_ROTATE_180, -2, 0},
               {G_ICON_ROTATE_270, 0, 2},
               {static_cast<G_ICON_ROTATION>(9), 2, 0}};
  for (const Case& k : cases) {
    Canvas c(30, 30, kIconWhite);
    G_ICON_vPutRotated(&c.bmp, &icon, &a, k.rot);
    EXPECT_EQ(6u, c.painted(kIconWhite).size());
    EXPECT_EQ(pal(10), c.at(a.x + k.dx, a.y + k.dy)) << k.rot;
    EXPECT_EQ(pal(8), c.at(a.x, a.y)) << k.rot;
  }
}

// Documented at G_ICON_vPutRotatedAngle: palette icons turn clockwise,
// IMAGE32 icons counter-clockwise, for the same positive angle.
TEST_F(IconTest, AnglesTurnPaletteIconsByWholeQuarterTurns) {
  const std::vector<U8> px = pack({5, 6, 7, 8, 9, 10});
  const ICON icon{px.data(), nullptr, 3, 2, ICON_UNPADDED_BUFFERS};
  const POINT a{10, 10}, centre{50, 50};  // the centre is not used by palette icons
  const auto drawn = [&](auto&& f) {
    Canvas c(30, 30, kIconWhite);
    f(c);
    return c.painted(kIconWhite);
  };
  const auto rot = [&](G_ICON_ROTATION r) {
    return drawn([&](Canvas& c) { G_ICON_vPutRotated(&c.bmp, &icon, &a, r); });
  };
  const auto ang = [&](double d) {
    return drawn([&](Canvas& c) { G_ICON_vPutRotatedAngle(&c.bmp, &icon, &a, &centre, d); });
  };
  EXPECT_EQ(rot(G_ICON_ROTATE_90), ang(1.0));  // 57.3 degrees: a quarter turn clockwise
  EXPECT_EQ(rot(G_ICON_ROTATE_0), ang(0.7));   // 40.1 degrees: upright
  EXPECT_EQ(rot(G_ICON_ROTATE_0), ang(-1.0));
  EXPECT_EQ(rot(G_ICON_ROTATE_180), ang(M_PI));
  EXPECT_EQ(rot(G_ICON_ROTATE_270), ang(4.8));
  EXPECT_NE(rot(G_ICON_ROTATE_0), rot(G_ICON_ROTATE_90));

  // An IMAGE32 icon turns counter-clockwise: the arrow's tip (top middle)
  // moves left for a positive angle.
  Canvas c(200, 200, 0);
  const POINT at{100, 100}, mid{32, 32};
  G_ICON_vPutRotatedAngle(&c.bmp, &north_arrow_icon, &at, &mid, 1.0);
  int leftmost = 999, rightmost = -1;
  for (const auto& p : c.painted(0)) {
    leftmost = std::min(leftmost, p.first);
    rightmost = std::max(rightmost, p.first);
  }
  EXPECT_LT(100 - leftmost, 40);
  EXPECT_LT(rightmost - 100, 40);
  // The tip, 30 rows above the centre upright, is the highest point and now
  // lies at about (100 - 30 sin 57, 100 + 30 cos 57) = (75, 116).
  std::pair<int, int> top{0, -1};
  for (const auto& p : c.painted(0))
    if (p.second > top.second) top = p;
  EXPECT_NEAR(75, top.first, 3);
  EXPECT_NEAR(116, top.second, 3);
  // Upright it stays IMAGE32-only in G_ICON_vPutRotated: nothing is drawn.
  Canvas d(100, 100, 0);
  G_ICON_vPutRotated(&d.bmp, &north_arrow_icon, &mid, G_ICON_ROTATE_90);
  EXPECT_TRUE(d.painted(0).empty());
}

TEST_F(IconTest, SizesAndEmptyIcons) {
  EXPECT_EQ(0u, G_ICON_u32GetWidth(nullptr));
  EXPECT_EQ(0u, G_ICON_u32GetHeight(nullptr));
  const POINT at{0, 0};
  Canvas c(10, 10, kIconWhite);
  G_ICON_vPut(&c.bmp, nullptr, &at);
  const ICON unknown{nullptr, nullptr, 3, 3, static_cast<ICON_COMPRESSION>(17)};
  G_ICON_vPut(&c.bmp, &unknown, &at);
  EXPECT_TRUE(c.painted(kIconWhite).empty());
}

// ---- The pictures built from assets/images ----

TEST_F(IconTest, AssetPipelineBuildsTheNamedRecordsAtTheirSizes) {
  EXPECT_EQ(30u, G_ICON_u32GetWidth(&wpt_large_fish_icon));
  EXPECT_EQ(30u, G_ICON_u32GetHeight(&wpt_large_fish_icon));
  EXPECT_EQ(ICON_PNG_IMAGE32, wpt_large_fish_icon.eCompression);
  EXPECT_EQ(64, north_arrow_image.s32Width);
  EXPECT_EQ(64, north_arrow_image.s32Height);
  EXPECT_EQ(24u, G_ICON_u32GetWidth(&wpt_large_buoy_icon));
  EXPECT_TRUE(wpt_large_buoy_icon.eCompression == ICON_RLE_TRANSPARENT_COLOR ||
              wpt_large_buoy_icon.eCompression == ICON_TRANSPARENT_COLOR);
  ASSERT_NE(nullptr, wpt_large_buoy_icon.pMask);

  // The fish: a round white badge, transparent in the corners, a blue fish inside.
  Canvas c(40, 40, 0x0000);
  const POINT at{5, 5};
  G_ICON_vPut(&c.bmp, &wpt_large_fish_icon, &at);
  EXPECT_EQ(0x0000, c.at(5, 5));  // corner: transparent
  EXPECT_EQ(0x0000, c.at(34, 34));
  int blue = 0;
  for (const auto& p : c.painted(0)) {
    const COLOR v = c.at(p.first, p.second);
    if ((v & 0x1F) > 20 && (v >> 11) < 8) ++blue;
  }
  EXPECT_GT(blue, 60);

  // The buoy: only palette colours, a red body above blue water, transparent around.
  Canvas d(40, 40, 0x1234);
  G_ICON_vPut(&d.bmp, &wpt_large_buoy_icon, &at);
  int red_top = 0, blue_bottom = 0;
  for (const auto& p : d.painted(0x1234)) {
    const COLOR v = d.at(p.first, p.second);
    bool palette = false;
    for (int i = 0; i < 16; ++i) palette |= v == pal(i);
    EXPECT_TRUE(palette) << std::hex << v;
    if (v == 0xF800 && p.second > 5 + 8) ++red_top;
    if (v == 0x0008 || v == 0x0318 || v == 0x2210) blue_bottom += p.second < 5 + 6;
  }
  EXPECT_GT(red_top, 20);
  EXPECT_GT(blue_bottom, 20);
  EXPECT_EQ(0x1234, d.at(5, 28));  // top-left corner of the 24 x 24 icon
}

}  // namespace

namespace {

// A code cut short: the decoder stops at its end and reads nothing past it.
TEST(NibbleRle, ATruncatedCodeEndsAtItsLength) {
  // Marker 1, then 2 literal, then an escape with a long count: 1 8 F 3
  // (sixteen 3s). Cut before the value, before the count's second nibble,
  // and whole.
  const std::vector<int> code{1, 2, 1, 8, 0xF, 3};
  const std::vector<U8> whole = pack(code);  // 3 bytes
  struct Case {
    size_t bytes;
    BOOLEAN complete;
    std::vector<U8> picture;  // 17 nibbles asked: 2 and sixteen 3s, then 0
  } cases[] = {
      {3, FALSE, {0x23, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x30}},  // one nibble short of 18
      {2, FALSE, {0x20, 0, 0, 0, 0, 0, 0, 0, 0}},
      {1, FALSE, {0x20, 0, 0, 0, 0, 0, 0, 0, 0}},
      {0, FALSE, {0, 0, 0, 0, 0, 0, 0, 0, 0}},
  };
  for (const Case& c : cases) {
    // The code in a block of exactly its length, so that a read past it is seen.
    std::vector<U8> cut(whole.begin(), whole.begin() + static_cast<long>(c.bytes));
    std::vector<U8> picture(9, 0x55);
    EXPECT_EQ(c.complete, U_RLE_NIBBLE_bDecompress(picture.data(), cut.empty() ? nullptr : cut.data(),
                                                   static_cast<U32>(c.bytes), 9))
        << c.bytes;
    EXPECT_EQ(picture, c.picture) << c.bytes;
  }
  // Exactly the nibbles the code holds: complete.
  std::vector<U8> exact(whole);
  std::vector<U8> picture(8, 0);
  EXPECT_EQ(TRUE, U_RLE_NIBBLE_bDecompress(picture.data(), exact.data(), 3, 8));
  EXPECT_EQ(picture, (std::vector<U8>{0x23, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33, 0x33}));
}

TEST(NibbleRle, ACodeThatRoundsUpToTheInputsBytesIsNotShorter) {
  // Five 0s and a 1: marker 2, escape, count 4, 0, then 1: five nibbles,
  // three bytes like the input.
  const std::vector<U8> in{0x00, 0x00, 0x01};
  std::vector<U8> out(3, 0);
  EXPECT_EQ(-1, U_RLE_NIBBLE_nCompress(in.data(), out.data(), 3));
  // One more byte of zeros: seven nibbles do fit in four bytes less one.
  const std::vector<U8> longer{0x00, 0x00, 0x00, 0x01};
  std::vector<U8> out4(4, 0);
  const int n = U_RLE_NIBBLE_nCompress(longer.data(), out4.data(), 4);
  EXPECT_EQ(3, n);
  EXPECT_EQ(TRUE, U_RLE_NIBBLE_bVerify(longer.data(), out4.data(), 4));
}

}  // namespace
