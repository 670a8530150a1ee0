// Bitmaps, pixels, fills and block copies, and the colour table.
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>

#include "canvas.h"
#include "graphics/g_color.h"
#include "runtime/h_memory.h"

namespace {

// Odd sizes are padded to even ones in the buffer, while the clip bounds and the mapping of rows
// keep to the picture's own size.
TEST(Bitmap, SevenByFiveHasEvenBufferAndRowsMappedByPictureHeight) {
  BITMAP* b = G_BUFFERS_pCreateBitmap(7, 5, nullptr, nullptr);
  ASSERT_NE(b, nullptr);
  ASSERT_NE(b->pBuffer, nullptr);
  EXPECT_EQ(b->pixels_wide, 7);
  EXPECT_EQ(b->pixels_high, 5);
  EXPECT_EQ(b->s32ClipLeft, 0);
  EXPECT_EQ(b->s32ClipBottom, 0);
  // Clip bounds are inclusive, so the right one is 7 - 1 and the top one 5 - 1.
  EXPECT_EQ(b->s32ClipRight, 6);
  EXPECT_EQ(b->s32ClipTop, 4);
  EXPECT_EQ(b->s32ClipRight_full_screen, 6);
  EXPECT_EQ(b->s32ClipTop_full_screen, 4);
  EXPECT_EQ(b->__u32PixelWidthOfBuffer, 8u);
  EXPECT_EQ(b->__u32PixelHeightOfBuffer, 6u);

  // Clears the padding as well, which the check of row 5 below relies on.
  G_BMP_vSet(b, 0);
  G_PIXEL_vPut(b, 0, 0, 0x1234);
  const COLOR* px = reinterpret_cast<const COLOR*>(b->pBuffer);
  // Logical (0, 0) is buffer row 4 (pixels_high_full_screen - 1), column 0,
  // not row 5 of the padded six-row buffer.
  EXPECT_EQ(px[4 * 8 + 0], 0x1234);
  // Row 5 is padding and stays 0. Mapping by the padded height would give 6 - 1 - 0 = 5 and put
  // the pixel here.
  EXPECT_EQ(px[5 * 8 + 0], 0);
  G_BUFFERS_vFreeBitmap(b);
}

// The word just before the pixels holds the address of the memory block they lie in, so the block
// can be found again from pBuffer alone.
TEST(Bitmap, BufferBlockIsAlignedAndNamedByTheWordBeforeIt) {
  for (U32 w : {1u, 7u, 800u}) {
    BITMAP* b = G_BUFFERS_pCreateBitmap(w, 3, nullptr, nullptr);
    ASSERT_NE(b->pBuffer, nullptr);
    const uintptr_t pixels = reinterpret_cast<uintptr_t>(b->pBuffer);
    EXPECT_EQ(pixels % sizeof(void*), 0u);
    uintptr_t block = 0;
    // Copied byte by byte, so the word is read without treating pixel memory as another type.
    std::memcpy(&block, reinterpret_cast<const U8*>(b->pBuffer) - sizeof(void*), sizeof block);
    // There must be room for the stored address, and aligning the pixels may add up to one byte
    // less than a word. With 8-byte pointers the distance is 8 to 15.
    EXPECT_GE(pixels - block, sizeof(void*));
    EXPECT_LE(pixels - block, 2 * sizeof(void*) - 1);
    // The block is a message-memory block that holds the whole buffer.
    const MAP map = H_MEMORY_GetMap(reinterpret_cast<void*>(block));
    ASSERT_NE(map, 0);
    // Counts the padding: 7 by 3 pixels take 8 * 4 * 2 = 64 bytes.
    const size_t bufferBytes = size_t{b->__u32PixelWidthOfBuffer} * b->__u32PixelHeightOfBuffer * 2;
    EXPECT_LE(pixels - block + bufferBytes, H_MEMORY_u32UsableSize(map));
    G_BMP_vSet(b, 0xFFFF);
    G_BUFFERS_vFreeBitmap(b);
  }
}

// The header describes a whole screen but owns no pixels, so it has its own free call. The
// full-screen bitmap made further down has a buffer and is freed by a different one.
TEST(Bitmap, FullScreenHeaderHasNoBuffer) {
  BITMAP* h = G_BUFFERS_pCreateFullScreenBitmapHeader();
  ASSERT_NE(h, nullptr);
  EXPECT_EQ(h->pBuffer, nullptr);
  EXPECT_EQ(h->pixels_wide, 800);
  EXPECT_EQ(h->pixels_high, 480);
  EXPECT_EQ(h->s32ClipRight, 799);
  EXPECT_EQ(h->s32ClipTop, 479);
  EXPECT_EQ(h->__u32PixelWidthOfBuffer, 800u);
  G_BUFFERS_vFreeFullScreenBitmapHeader(h);

  BITMAP* f = G_BUFFERS_pCreateFullScreenBitmap();
  ASSERT_NE(f->pBuffer, nullptr);
  G_BMP_vSet(f, 0x0001);
  // The last column of the last row shows that the fill reached the end of the buffer.
  EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(f, 799, 479), 0x0001);
  G_BUFFERS_vFreeFullScreenBitmap(f);
}

// A point and whether it lies inside the clip set in the test below.
struct ClipCase {
  PIXEL x, y;
  bool written;
};

TEST(Pixel, ClipBoundsAreInclusive) {
  Canvas c(20, 20);
  c.bmp.s32ClipLeft = 3;
  c.bmp.s32ClipRight = 10;
  c.bmp.s32ClipBottom = 2;
  c.bmp.s32ClipTop = 12;
  const ClipCase cases[] = {
      {3, 5, true},  {10, 5, true},  {5, 2, true},  {5, 12, true},  {3, 2, true},    {10, 12, true},
      {2, 5, false}, {11, 5, false}, {5, 1, false}, {5, 13, false}, {-1, -1, false}, {1000, 1000, false},
  };
  for (const ClipCase& k : cases) {
    // Each case gets a new canvas, so the count of painted pixels belongs to that point alone.
    Canvas fresh(20, 20);
    fresh.bmp.s32ClipLeft = 3;
    fresh.bmp.s32ClipRight = 10;
    fresh.bmp.s32ClipBottom = 2;
    fresh.bmp.s32ClipTop = 12;
    G_PIXEL_vPut(&fresh.bmp, k.x, k.y, 0xF800);
    // Alpha 0 writes the plain colour, so both calls leave the same pixel and the count stays 1.
    // Points such as (1000, 1000) lie outside the 20 by 20 buffer, where only the clip keeps the
    // write out.
    G_PIXEL_vPutAlpha(&fresh.bmp, k.x, k.y, 0xF800, 0);
    const size_t n = fresh.painted().size();
    EXPECT_EQ(n, k.written ? 1u : 0u) << k.x << "," << k.y;
    if (k.written) {
      EXPECT_EQ(fresh.at(k.x, k.y), 0xF800);
    }
  }
}

// Alpha is the weight of the old colour, not the new one. In the last case red 23 gives 0xB800 and
// green 15 gives 0x01E0, together 0xB9E0.
TEST(Pixel, AlphaRuleBlendsEachChannelInItsOwnWidth) {
  struct Case {
    COLOR newc, old;
    U8 alpha;
    COLOR expected;
  };
  // Expected values worked out by hand from (new * (256 - a) + old * a) >> 8.
  const Case cases[] = {
      {0xF800, 0x001F, 0, 0xF800},    // 0 writes the colour
      {0x1234, 0x1234, 128, 0x1234},  // equal colours stay
      {0xFFFF, 0x0000, 128, 0x7BEF},  // 31*128>>8=15, 63*128>>8=31
      {0x0000, 0xFFFF, 255, 0xF7DE},  // 31*255>>8=30, 63*255>>8=62
      {0xF800, 0x07E0, 64, 0xB9E0},   // r 31*192>>8=23, g 63*64>>8=15
  };
  for (const Case& k : cases) {
    Canvas c(4, 4, k.old);
    G_PIXEL_vPutAlpha(&c.bmp, 1, 1, k.newc, k.alpha);
    EXPECT_EQ(c.at(1, 1), k.expected) << std::hex << k.newc << " over " << k.old << " a " << int(k.alpha);
    // Drawing a pixel and computing the blend alone must agree.
    EXPECT_EQ(G_PIXEL_colorBlend(k.newc, k.old, k.alpha), k.expected);
  }
}

TEST(Bmp, SetFillsThePaddingToo) {
  Canvas c(7, 5, 0x0000);
  G_BMP_vSet(&c.bmp, 0xABCD);
  const COLOR* px = reinterpret_cast<const COLOR*>(c.bmp.pBuffer);
  // The loop runs over 8 * 6 = 48 words, although the picture has only 35 pixels.
  for (U32 i = 0; i < 8 * 6; ++i) ASSERT_EQ(px[i], 0xABCD) << i;
}

// Fills each pixel with a value naming its position.
void number(Canvas& c) {
  COLOR* px = reinterpret_cast<COLOR*>(c.bmp.pBuffer);
  // Goes over the padding too. Counting from 1 keeps 0 free to mean an untouched pixel; values
  // would repeat only in buffers of more than 65535 pixels.
  for (U32 i = 0; i < c.bmp.__u32PixelWidthOfBuffer * c.bmp.__u32PixelHeightOfBuffer; ++i) {
    px[i] = static_cast<COLOR>(i + 1);
  }
}

// The cases move a band left and right, by one column and by five. Moving 2 to 7 over 12 columns
// reads 2..13 and writes 7..18, so columns 7..13 are both source and target.
TEST(Bmp, CopyRegionWithinOneBitmapAllowsOverlapInBothDirections) {
  struct Case {
    PIXEL from, to;
    U32 length;
  };
  for (const Case& k : {Case{1, 0, 20}, Case{0, 1, 20}, Case{2, 7, 12}, Case{7, 2, 12}}) {
    Canvas c(24, 6);
    number(c);
    // Taken before the copy, because the copy overwrites part of its own source.
    std::vector<COLOR> before(reinterpret_cast<COLOR*>(c.bmp.pBuffer),
                              reinterpret_cast<COLOR*>(c.bmp.pBuffer) + 24 * 6);
    G_BMP_vCopyRegion(&c.bmp, &c.bmp, k.from, k.to, k.length);
    for (U32 row = 0; row < 6; ++row) {
      for (U32 col = 0; col < 24; ++col) {
        const bool inBand = col >= static_cast<U32>(k.to) && col < k.to + k.length;
        // Inside the target band a pixel must hold what stood `to - from` columns to its left:
        // moving 1 to 0, column 5 takes the old column 6. All other columns must be unchanged.
        const COLOR want = inBand ? before[row * 24 + (col - k.to + k.from)] : before[row * 24 + col];
        ASSERT_EQ(G_PIXEL_colorGetPhysicalPixel(&c.bmp, col, row), want)
            << "from " << k.from << " to " << k.to << " row " << row << " col " << col;
      }
    }
  }
}

// The two rows have different lengths: row 2 starts at word 20 in the source and at word 60 in the
// target.
TEST(Bmp, CopyRegionBetweenBitmapsUsesEachStride) {
  Canvas src(10, 4);
  Canvas dst(30, 4);
  number(src);
  G_BMP_vCopyRegion(&src.bmp, &dst.bmp, 3, 20, 5);
  for (S32 row = 0; row < 4; ++row) {
    for (S32 i = 0; i < 5; ++i) {
      EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&dst.bmp, 20 + i, row),
                G_PIXEL_colorGetPhysicalPixel(&src.bmp, 3 + i, row));
    }
    // Columns 19 and 25 flank the copied band 20..24 and must stay untouched.
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&dst.bmp, 19, row), 0);
    EXPECT_EQ(G_PIXEL_colorGetPhysicalPixel(&dst.bmp, 25, row), 0);
  }
}

// Both points are logical, so the lower left corner (2, 1) lands on (5, 3) and the picture isn't
// turned over. The bitmaps differ in height, so each needs its own mapping of rows.
TEST(Bmp, PlaceLogicalOnLogicalMovesTheRectangleUpright) {
  Canvas src(8, 8);
  Canvas dst(10, 9);
  number(src);
  const POINT from{2, 1};
  const POINT to{5, 3};
  G_BMP_vPlaceLogicalOnLogical(&dst.bmp, &to, &src.bmp, &from, 3, 4);
  for (PIXEL y = 0; y < 9; ++y) {
    for (PIXEL x = 0; x < 10; ++x) {
      const bool inside = x >= 5 && x < 8 && y >= 3 && y < 7;
      // Undoes the shift: target (7, 6) takes source (4, 4).
      const COLOR want = inside ? src.at(x - 5 + 2, y - 3 + 1) : 0;
      ASSERT_EQ(dst.at(x, y), want) << x << "," << y;
    }
  }
  // Height 0 copies nothing.
  Canvas empty(10, 9);
  G_BMP_vPlaceLogicalOnLogical(&empty.bmp, &to, &src.bmp, &from, 3, 0);
  EXPECT_TRUE(empty.painted().empty());
}

TEST(Bmp, CopyPhysicalToLogicalKeepsOrientationClipsAndSkipsTheKey) {
  Canvas src(4, 4);
  // Physical rows from the top: row 0 = 0x0101.., the key 0x00AA in one place.
  for (S32 row = 0; row < 4; ++row) {
    // Each value names its place: row 2, column 1 holds 0x0302.
    for (S32 col = 0; col < 4; ++col)
      G_PIXEL_vPutDirect(&src.bmp, col, row, static_cast<COLOR>(0x100 * (row + 1) + col + 1));
  }
  // These replace two of the numbered pixels. With the placement used below, source (1, 1) lands
  // on (0, 2) and source (2, 1) on (1, 2).
  G_PIXEL_vPutDirect(&src.bmp, 1, 1, 0x00AA);
  G_PIXEL_vPutDirect(&src.bmp, 2, 1, 0xFFFE);

  Canvas dst(6, 6, 0x7777);
  const POINT at{-1, 1};  // column -1 falls outside the clip
  const POINT srcTopLeft{0, 0};
  // The source point is the top left of the block in physical rows, the target point its lower
  // left in logical ones. The 4 by 3 block thus covers columns -1..2 and y 1..3.
  G_BMP_vCopyPhysicalToLogical(&dst.bmp, &at, &src.bmp, &srcTopLeft, 4, 3, 0x00AA);
  // Source row 0 (the top of the block) lands on the top row of the block, y = 3.
  EXPECT_EQ(dst.at(0, 3), 0x0102);
  EXPECT_EQ(dst.at(2, 3), 0x0104);
  EXPECT_EQ(dst.at(0, 1), 0x0302);
  EXPECT_EQ(dst.at(0, 2), 0x7777);  // the key was skipped
  EXPECT_EQ(dst.at(1, 2), 0xFFFE);  // 0xFFFE is an ordinary colour here
  EXPECT_EQ(dst.at(3, 3), 0x7777);  // outside the block

  // With 0xFFFE as the key value nothing is transparent, not even 0xFFFE.
  Canvas all(6, 6, 0x7777);
  G_BMP_vCopyPhysicalToLogical(&all.bmp, &at, &src.bmp, &srcTopLeft, 4, 3, G_BMP_NO_TRANSPARENCY);
  EXPECT_EQ(all.at(0, 2), 0x00AA);
  EXPECT_EQ(all.at(1, 2), 0xFFFE);
}

// The colour table is global, so it is reset on both sides of each test and no change passes from
// one to another.
class ColorTable : public ::testing::Test {
 protected:
  void SetUp() override { COLOR_vResetForTests(); }
  void TearDown() override { COLOR_vResetForTests(); }
};

TEST_F(ColorTable, StartsWithTheUnitsColours) {
  // A few entries of each section, against the unit's initial table.
  struct Entry {
    U32 index;
    COLOR value;
  };
  for (const Entry& e :
       {Entry{0, 0xFFFF}, Entry{11, 0x8000}, Entry{33, 0x528A}, Entry{80, 0x0000}, Entry{95, 0x8618}, Entry{97, 0x4410},
        Entry{128, 0xFFFF}, Entry{166, 0x2308}, Entry{237, 0x5ACB}, Entry{240, 0xFF12}, Entry{255, 0xFFFF}}) {
    EXPECT_EQ(gCOLOR_pcolColorTable[e.index], e.value) << e.index;
  }
  EXPECT_EQ(COLOR_colorFromRgb(255, 255, 255), 0xFFFF);
  // The smallest visible step of each channel: 8 >> 3, 4 >> 2 and 8 >> 3 each give 1, which makes
  // 0x0800 + 0x0020 + 0x0001.
  EXPECT_EQ(COLOR_colorFromRgb(8, 4, 8), 0x0821);
}

TEST_F(ColorTable, SectionsAreSetFetchedAndCopied) {
  const COLOR mine[3] = {0x1111, 0x2222, 0x3333};
  COLOR before[256];
  COLOR_vFetchColorTableSection(0, 256, before);
  COLOR_vSetColorTableSection(96, 0, mine);  // a count of 0 changes nothing
  for (U32 i = 0; i < 256; ++i) ASSERT_EQ(gCOLOR_pcolColorTable[i], before[i]);

  COLOR_vSetColorTableSection(96, 3, mine);
  COLOR got[5];
  // Reads one entry more on each side of the three that were set, to show that the neighbours kept
  // their colours.
  COLOR_vFetchColorTableSection(95, 5, got);
  EXPECT_EQ(got[0], before[95]);
  EXPECT_EQ(got[1], 0x1111);
  EXPECT_EQ(got[3], 0x3333);
  EXPECT_EQ(got[4], before[99]);

  // An overlapping copy towards higher entries repeats the first entries.
  COLOR_vCopyColorTableSection(96, 97, 3);
  COLOR_vFetchColorTableSection(96, 4, got);
  EXPECT_EQ(got[0], 0x1111);
  EXPECT_EQ(got[1], 0x1111);
  EXPECT_EQ(got[2], 0x1111);
  EXPECT_EQ(got[3], 0x1111);
}

TEST_F(ColorTable, PointOfSaleEntryKeepsItsColourBothWays) {
  // Spoiled first, so the check shows that the palette call itself writes the entry.
  gCOLOR_pcolColorTable[166] = 0x0000;
  COLOR_vSetPOSPalette();
  EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x2308);
  gCOLOR_pcolColorTable[166] = 0x0000;
  COLOR_vSetStandardPalette();
  EXPECT_EQ(gCOLOR_pcolColorTable[166], 0x2308);
  EXPECT_EQ(gCOLOR_pcolColorTable[165], 0x2308);
  EXPECT_EQ(gCOLOR_pcolColorTable[167], 0xC400);
}

}  // namespace
