// IMAGE32 icons drawn by rows against the pixel-by-pixel reference, at every
// position where the icon crosses an edge of the clip rectangle: every icon
// of the unit's picture list, and pictures of random records with runs of
// every kind (opaque, translucent, after a transparent pixel, past the end
// of their row).
#include <gtest/gtest.h>

#include <array>
#include <random>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_icon.h"
#include "support/image32_rows_check.h"

namespace {

using image32_rows_check::rows_differ_from_reference;

TEST(Image32Rows, EveryIconOfThePictureListMatchesThePixelDrawingAtEveryEdge) {
  ASSERT_GT(std::size(g_apAllImage32Icons), 100u);
  for (size_t i = 0; i < std::size(g_apAllImage32Icons); ++i) {
    const ICON* icon = g_apAllImage32Icons[i];
    ASSERT_NE(nullptr, icon);
    ASSERT_EQ(ICON_PNG_IMAGE32, icon->eCompression);
    EXPECT_EQ(rows_differ_from_reference(*icon, "icon " + std::to_string(i)), "");
  }
}

// Random records: literals of alpha 0, 255 and between, and runs of 1 to 40
// pixels (some crossing their row's end), in pictures of 1 x 1 to 40 x 30.
std::vector<U8> random_records(std::mt19937& rng, S32 w, S32 h) {
  std::vector<U8> out;
  std::uniform_int_distribution<int> byte(0, 255), kind(0, 9), len(1, 40);
  for (S32 r = 0; r < h; ++r) {
    S32 c = 0;
    while (c < w) {
      const int k = kind(rng);
      if (k < 3 && c > 0) {
        const int n = len(rng);
        out.insert(out.end(), {0x5A, static_cast<U8>(n), 0, 0});
        c += n;
        continue;
      }
      const U8 a = k == 3 ? 0 : k < 6 ? 255 : static_cast<U8>(1 + byte(rng) % 254);
      // A literal never reads as a run.
      const U8 red = a == 0 ? 0 : static_cast<U8>(byte(rng) == 0x5A ? 0x5B : byte(rng));
      out.insert(out.end(), {red, static_cast<U8>(byte(rng)), static_cast<U8>(byte(rng)), a});
      ++c;
    }
  }
  return out;
}

TEST(Image32Rows, RandomRecordsWithRunsMatchThePixelDrawingAtEveryEdge) {
  std::mt19937 rng(78);
  std::uniform_int_distribution<int> wd(1, 40), hd(1, 30);
  for (int i = 0; i < 60; ++i) {
    const S32 w = wd(rng), h = hd(rng);
    const std::vector<U8> records = random_records(rng, w, h);
    const ICON icon{records.data(), nullptr, w, h, ICON_PNG_IMAGE32};
    EXPECT_EQ(rows_differ_from_reference(icon, "random picture " + std::to_string(i)), "");
  }
}

// The bounds themselves: an icon one pixel past each edge draws nothing, one
// pixel inside draws its edge column or row only, for a clip rectangle of a
// single pixel as well.
TEST(Image32Rows, ClipBoundsOnAndBesideEachEdge) {
  const U8 red[4] = {255, 0, 0, 255};
  std::vector<U8> records;
  for (int i = 0; i < 9; ++i) records.insert(records.end(), red, red + 4);
  const ICON icon{records.data(), nullptr, 3, 3, ICON_PNG_IMAGE32};
  image32_rows_check::Page page(9, 9, 4);  // the clip is the one pixel (4, 4)
  struct Case {
    POINT at;
    bool drawn;
  } cases[] = {{{5, 4}, false}, {{4, 4}, true}, {{2, 4}, true}, {{1, 4}, false},
               {{4, 5}, false}, {{4, 2}, true}, {{4, 1}, false}, {{2, 2}, true}};
  for (const Case& c : cases) {
    image32_rows_check::Page p(9, 9, 4);
    G_IMAGE32_vPutOld(&p.bmp, &icon, &c.at);
    int changed = 0;
    for (size_t i = 0; i < p.words.size(); ++i) changed += p.words[i] != page.words[i];
    EXPECT_EQ(c.drawn ? 1 : 0, changed) << c.at.x << "," << c.at.y;
    if (c.drawn) {
      EXPECT_EQ(0xF800, G_PIXEL_pcolRow(&p.bmp, G_PIXEL_s32Row(&p.bmp, 4))[4]);
    }
  }
}

// Sprites, the pictures a pane repeats by the thousand decoded once: every
// icon of the picture list and random records with runs of every kind draw
// what the reference draws at every edge position, wholly inside the clip
// (the path without tests) as well as across each edge.
TEST(Image32Sprite, EveryIconAndRandomRecordsMatchThePixelDrawingAtEveryEdge) {
  for (size_t i = 0; i < std::size(g_apAllImage32Icons); ++i) {
    const ICON* icon = g_apAllImage32Icons[i];
    G_IMAGE32_SPRITE sprite;
    const bool small = icon->nWidth <= 255 && icon->nHeight <= 255;
    ASSERT_EQ(small ? TRUE : FALSE, G_IMAGE32_bMakeSprite(icon, &sprite)) << "icon " << i;
    if (!small) continue;
    EXPECT_EQ(rows_differ_from_reference(*icon, "sprite of icon " + std::to_string(i), &sprite), "");
  }
  std::mt19937 rng(1978);
  std::uniform_int_distribution<int> wd(1, 40), hd(1, 30);
  for (int i = 0; i < 60; ++i) {
    const S32 w = wd(rng), h = hd(rng);
    const std::vector<U8> records = random_records(rng, w, h);
    const ICON icon{records.data(), nullptr, w, h, ICON_PNG_IMAGE32};
    G_IMAGE32_SPRITE sprite;
    ASSERT_EQ(TRUE, G_IMAGE32_bMakeSprite(&icon, &sprite));
    EXPECT_EQ(rows_differ_from_reference(icon, "sprite of random picture " + std::to_string(i), &sprite), "");
  }
}

// Only IMAGE32 pictures of at most 255 pixels a side make sprites (a row and
// a column are kept in a byte); what does not draws nothing.
TEST(Image32Sprite, OnlyImage32PicturesUpTo255PixelsASideMakeSprites) {
  std::vector<U8> records;
  const U8 red[4] = {255, 0, 0, 255};
  for (int i = 0; i < 256; ++i) records.insert(records.end(), red, red + 4);
  struct Case {
    S32 w, h;
    ICON_COMPRESSION kind;
    BOOLEAN made;
  } cases[] = {{255, 1, ICON_PNG_IMAGE32, TRUE},  {256, 1, ICON_PNG_IMAGE32, FALSE}, {1, 255, ICON_PNG_IMAGE32, TRUE},
               {1, 256, ICON_PNG_IMAGE32, FALSE}, {0, 1, ICON_PNG_IMAGE32, FALSE},   {16, 16, ICON_RLE_BUFFERS, FALSE}};
  for (const Case& c : cases) {
    const ICON icon{records.data(), nullptr, c.w, c.h, c.kind};
    G_IMAGE32_SPRITE sprite;
    EXPECT_EQ(c.made, G_IMAGE32_bMakeSprite(&icon, &sprite)) << c.w << " x " << c.h;
    image32_rows_check::Page page(8, 8, 0), drawn(8, 8, 0);
    const POINT at{0, 0};
    G_IMAGE32_vPutSprite(&drawn.bmp, &sprite, &at);
    EXPECT_EQ(c.made == TRUE, drawn.words != page.words) << c.w << " x " << c.h;
  }
}

// IMAGE32 icons put through G_ICON_vPutKept are decoded once and drawn from
// the decoded form: what they draw is what the records draw, drawn again from
// what is kept, and after their record changes (another picture, another
// size) at the same address, the new picture.
std::string icon_put_differs(const ICON& icon, POINT at) {
  image32_rows_check::Page kept(48, 40, 2), reference(48, 40, 2);
  G_ICON_vPutKept(&kept.bmp, &icon, &at);
  G_IMAGE32_vPutOld(&reference.bmp, &icon, &at);
  return kept.words == reference.words ? "" : "differs at " + std::to_string(at.x) + "," + std::to_string(at.y);
}

TEST(Image32IconCache, DrawsTheRecordsAndFollowsAChangedRecord) {
  G_ICON_vForgetDecodedForTests();
  std::mt19937 rng(5150);
  std::vector<U8> records = random_records(rng, 30, 20);
  ICON icon{records.data(), nullptr, 30, 20, ICON_PNG_IMAGE32};
  for (const POINT at : {POINT{4, 6}, POINT{-5, 3}, POINT{30, 30}}) EXPECT_EQ(icon_put_differs(icon, at), "");
  EXPECT_EQ(1u, G_ICON_u32DecodedIconsForTests());
  // The same record narrowed and made shorter: the rows read differently.
  icon.nWidth = 17;
  icon.nHeight = 9;
  EXPECT_EQ(icon_put_differs(icon, POINT{4, 6}), "");
  // Other bytes at another address under the same record.
  std::vector<U8> other = random_records(rng, 17, 9);
  icon.pBitmap = other.data();
  EXPECT_EQ(icon_put_differs(icon, POINT{4, 6}), "");
  EXPECT_EQ(1u, G_ICON_u32DecodedIconsForTests());
  G_ICON_vForgetDecodedForTests();
}

// The cache's bounds: G_ICON_DECODED_KEPT icons are kept, the next one
// empties it first; pictures whose bytes pass G_ICON_DECODED_BYTES empty it
// before the next one. Each put still draws its own picture.
TEST(Image32IconCache, KeepsAtMostItsCountAndItsBytes) {
  G_ICON_vForgetDecodedForTests();
  std::mt19937 rng(42);
  std::vector<std::vector<U8>> pictures;
  std::vector<ICON> icons;
  pictures.reserve(G_ICON_DECODED_KEPT + 1);
  icons.reserve(G_ICON_DECODED_KEPT + 1);
  for (U32 i = 0; i <= G_ICON_DECODED_KEPT; ++i) {
    pictures.push_back(random_records(rng, 8, 6));
    icons.push_back(ICON{pictures.back().data(), nullptr, 8, 6, ICON_PNG_IMAGE32});
  }
  for (U32 i = 0; i < G_ICON_DECODED_KEPT; ++i) {
    ASSERT_EQ(icon_put_differs(icons[i], POINT{3, 3}), "") << "icon " << i;
    ASSERT_EQ(i + 1, G_ICON_u32DecodedIconsForTests());
  }
  EXPECT_EQ(icon_put_differs(icons[G_ICON_DECODED_KEPT], POINT{3, 3}), "");
  EXPECT_EQ(1u, G_ICON_u32DecodedIconsForTests());
  EXPECT_EQ(icon_put_differs(icons[0], POINT{3, 3}), "");
  EXPECT_EQ(2u, G_ICON_u32DecodedIconsForTests());

  // Opaque pictures of 255 x 255: some 522 KB each decoded, four of them
  // just under the bytes' bound, so the fifth passes it and the sixth starts
  // again.
  G_ICON_vForgetDecodedForTests();
  std::vector<U8> opaque;
  for (int i = 0; i < 255 * 255; ++i) opaque.insert(opaque.end(), {200, 100, 50, 255});
  const ICON one{opaque.data(), nullptr, 255, 255, ICON_PNG_IMAGE32};
  const ICON big[6] = {one, one, one, one, one, one};
  const U32 kept[6] = {1, 2, 3, 4, 5, 1};
  for (int i = 0; i < 6; ++i) {
    EXPECT_EQ(icon_put_differs(big[i], POINT{-100, -100}), "") << "picture " << i;
    EXPECT_EQ(kept[i], G_ICON_u32DecodedIconsForTests()) << "picture " << i;
  }
  G_ICON_vForgetDecodedForTests();
}

// Palette icons through G_ICON_vPutKept: the pixels G_ICON_vPut puts, across
// every edge of the clip, and after the icon palette changes, its new colours.
TEST(PaletteIconCache, DrawsWhatTheDecoderPutsAndFollowsThePalette) {
  G_ICON_vForgetDecodedForTests();
  // 7 x 5 pixels of nibbles, index 15 of the mask transparent.
  std::vector<U8> nibbles(18), mask(18);
  for (size_t i = 0; i < nibbles.size(); ++i) {
    nibbles[i] = static_cast<U8>(i * 37 + 11);
    mask[i] = static_cast<U8>(i % 3 == 0 ? 0xF0 : i % 3 == 1 ? 0x0F : 0x00);
  }
  const ICON icon{nibbles.data(), mask.data(), 7, 5, ICON_UNPADDED_BUFFERS};
  std::array<COLOR, 16> first{}, second{};
  for (int i = 0; i < 16; ++i) {
    first[static_cast<size_t>(i)] = static_cast<COLOR>(0x0821 * i + 3);
    second[static_cast<size_t>(i)] = static_cast<COLOR>(0xF800 - 0x0801 * i);
  }
  const auto differs = [&](POINT at) {
    image32_rows_check::Page kept(20, 16, 3), reference(20, 16, 3);
    G_ICON_vPutKept(&kept.bmp, &icon, &at);
    G_ICON_vPut(&reference.bmp, &icon, &at);
    return kept.words != reference.words;
  };
  G_ICON_vSetIconPalette(first.data());
  for (S32 y = -3; y <= 15; ++y) {
    for (S32 x = -5; x <= 18; ++x) EXPECT_FALSE(differs(POINT{x, y})) << x << "," << y;
  }
  EXPECT_EQ(1u, G_ICON_u32DecodedIconsForTests());
  G_ICON_vSetIconPalette(second.data());
  EXPECT_FALSE(differs(POINT{6, 5}));
  second[4] ^= 0x1234;  // a colour of the same table changed
  EXPECT_FALSE(differs(POINT{6, 5}));
  G_ICON_vSetIconPalette(nullptr);
  G_ICON_vForgetDecodedForTests();
}

}  // namespace
