// Palettes of the lake-chart pictures: colours added as they are first used
// up to 256, the per-call cache keyed by the source's own index, and the
// Windows bitmap colour quads both ways.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>

#include "lakechart/cl_palette.h"

namespace {

int pal_packed(int r, int g, int b) { return r | g << 8 | b << 16; }

// Colour i of a run of distinct colours.
int pal_nth(int i) { return pal_packed(i & 0xFF, (i * 7) & 0xFF, 200); }

void pal_fill(ClPalette* p, int count) {
  PaletteClear(p);
  for (int i = 0; i < count; ++i) {
    int index = -1;
    ASSERT_TRUE(PaletteColorAdd(p, pal_nth(i), &index));
    ASSERT_EQ(i, index);
  }
}

TEST(ClPalette, ColoursGrowToTwoHundredFiftySixAndNoFurther) {
  ClPalette p;
  // 255 colours: one more fits; 256: the next one fails.
  pal_fill(&p, 255);
  int index = -1;
  EXPECT_TRUE(PaletteColorAdd(&p, pal_nth(255), &index));
  EXPECT_EQ(255, index);
  EXPECT_EQ(256, p.nColorCount);
  index = 77;
  EXPECT_FALSE(PaletteColorAdd(&p, pal_packed(1, 2, 3), &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(256, p.nColorCount);
  // A colour present still succeeds, at its own index.
  EXPECT_TRUE(PaletteColorAdd(&p, pal_nth(100), &index));
  EXPECT_EQ(100, index);
  EXPECT_EQ(256, p.nColorCount);
}

TEST(ClPalette, AddFindsTheFirstMatchAndIgnoresTheTopByte) {
  ClPalette p;
  PaletteClear(&p);
  int index = -1;
  EXPECT_TRUE(PaletteColorAdd(&p, pal_packed(10, 20, 30), &index));
  EXPECT_EQ(0, index);
  EXPECT_TRUE(PaletteColorAdd(&p, pal_packed(30, 20, 10), &index));
  EXPECT_EQ(1, index);
  EXPECT_TRUE(PaletteColorAdd(&p, static_cast<int>(0xAB000000u) | pal_packed(10, 20, 30), &index));
  EXPECT_EQ(0, index);
  EXPECT_EQ(2, p.nColorCount);
  EXPECT_EQ(30, p.colors[1].ucRed);
  EXPECT_EQ(20, p.colors[1].ucGreen);
  EXPECT_EQ(10, p.colors[1].ucBlue);
}

TEST(ClPalette, IndexGetCachesBySourceIndexWhateverTheColour) {
  ClPalette p;
  pal_fill(&p, 3);
  PaletteMap map;
  PaletteMapInit(&map);
  unsigned char out = 99;
  // Source index 200 (word 6, bit 8) maps to a new colour: appended.
  EXPECT_TRUE(PaletteColorIndexGet(&p, &map, pal_packed(9, 9, 9), 200, &out));
  EXPECT_EQ(3, out);
  EXPECT_EQ(4, p.nColorCount);
  EXPECT_EQ(1u << 8, map.known[6]);
  EXPECT_EQ(3, map.index[200]);
  // Asked again with another colour: the cached index, nothing added.
  out = 99;
  EXPECT_TRUE(PaletteColorIndexGet(&p, &map, pal_packed(1, 1, 1), 200, &out));
  EXPECT_EQ(3, out);
  EXPECT_EQ(4, p.nColorCount);
  // A colour present under a fresh source index: found, cached.
  EXPECT_TRUE(PaletteColorIndexGet(&p, &map, pal_nth(1), 31, &out));
  EXPECT_EQ(1, out);
  EXPECT_EQ(1u << 31, map.known[0]);
}

TEST(ClPalette, IndexGetOnAFullPaletteLeavesMapAndOutputAlone) {
  ClPalette p;
  pal_fill(&p, 256);
  PaletteMap map;
  PaletteMapInit(&map);
  unsigned char out = 42;
  EXPECT_FALSE(PaletteColorIndexGet(&p, &map, pal_packed(1, 2, 3), 5, &out));
  EXPECT_EQ(42, out);
  for (const std::uint32_t w : map.known) EXPECT_EQ(0u, w);
  EXPECT_TRUE(PaletteColorIndexGet(&p, &map, pal_nth(255), 5, &out));
  EXPECT_EQ(255, out);
  // Once cached, even an absent colour gives the cached index.
  EXPECT_TRUE(PaletteColorIndexGet(&p, &map, pal_packed(1, 2, 3), 5, &out));
  EXPECT_EQ(255, out);
}

TEST(ClPalette, FromQuadsTakesAtMostTwoHundredFiftySix) {
  std::array<unsigned char, 4 * 300> quads{};
  for (size_t i = 0; i < quads.size(); ++i) quads[i] = static_cast<unsigned char>(i * 31 + 5);
  const struct {
    int n;
    int count;
  } cases[] = {{300, 256}, {257, 256}, {256, 256}, {255, 255}, {1, 1}, {0, 0}, {-4, 0}};
  for (const auto& c : cases) {
    ClPalette p;
    pal_fill(&p, 256);
    EXPECT_EQ(&p, PaletteCopyFromRgbQuad(&p, quads.data(), c.n));
    EXPECT_EQ(c.count, p.nColorCount) << c.n;
    for (int i = 0; i < c.count; ++i) {
      EXPECT_EQ(quads[4 * i + 2], p.colors[i].ucRed) << i;
      EXPECT_EQ(quads[4 * i + 1], p.colors[i].ucGreen) << i;
      EXPECT_EQ(quads[4 * i + 0], p.colors[i].ucBlue) << i;
    }
  }
}

TEST(ClPalette, ToQuadsWritesOnlyTheColoursInUse) {
  ClPalette p;
  pal_fill(&p, 3);
  const struct {
    int n;
    int written;
  } cases[] = {{5, 3}, {3, 3}, {2, 2}, {0, 0}};
  for (const auto& c : cases) {
    std::array<unsigned char, 4 * 5> quads;
    quads.fill(0xEE);
    EXPECT_EQ(quads.data(), PaletteCopyToRgbQuad(quads.data(), c.n, &p));
    for (int i = 0; i < 5; ++i) {
      if (i < c.written) {
        EXPECT_EQ(p.colors[i].ucBlue, quads[4 * i]);
        EXPECT_EQ(p.colors[i].ucGreen, quads[4 * i + 1]);
        EXPECT_EQ(p.colors[i].ucRed, quads[4 * i + 2]);
        EXPECT_EQ(0, quads[4 * i + 3]);
      } else {
        for (int k = 0; k < 4; ++k) EXPECT_EQ(0xEE, quads[4 * i + k]) << "n " << c.n << " quad " << i;
      }
    }
  }
}

TEST(ClPalette, CopyAndClear) {
  ClPalette a;
  pal_fill(&a, 7);
  ClPalette b;
  pal_fill(&b, 200);
  PaletteCopy(&b, &a);
  EXPECT_EQ(7, b.nColorCount);
  for (int i = 0; i < CL_PALETTE_SIZE; ++i) {
    EXPECT_EQ(a.colors[i].ucRed, b.colors[i].ucRed);
    EXPECT_EQ(a.colors[i].ucGreen, b.colors[i].ucGreen);
    EXPECT_EQ(a.colors[i].ucBlue, b.colors[i].ucBlue);
  }
  PaletteClear(&b);
  EXPECT_EQ(0, b.nColorCount);
  for (const ClColor& c : b.colors) EXPECT_EQ(0, c.ucRed | c.ucGreen | c.ucBlue);
  PaletteMap map;
  map.known[3] = 5;
  map.index[9] = 1;
  PaletteMapInit(&map);
  EXPECT_EQ(0u, map.known[3]);
  EXPECT_EQ(0, map.index[9]);
}

}  // namespace
