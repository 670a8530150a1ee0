// The lake-chart 8-bit bitmaps: their life cycle, BMP symbols loaded against
// what Pillow reads from the same files, the damaged and unusable files, the
// rotate-copy's window and quarter turns, and the card byte-order readers.
#include <gtest/gtest.h>

#include <algorithm>

#include <climits>
#include <cstdio>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "lakecard_env.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_fixed.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_palette.h"
#include "lakechart_env.h"
#include "support/temp_root.h"

namespace {

using lakecard_test::put32;

// Each test gets a fresh heap and folder from this fixture. Tests that compare ClFreeMemorySize
// before and after must destroy their bitmaps first, or the sizes differ.
class ClBitmaps : public ::testing::Test {
 protected:
  std::string at(const std::string& name) const { return dir_.path() + "/" + name; }

  // The size matters to the tests: 1000 × 1000 pixels must not fit in it, while 300 × 300, which
  // is 90000 bytes, must.
  lakechart_test::InstalledHeap heap_{400000};
  test_support::TempRoot dir_{test_support::kFolderOnly};
};

// A BMP header of our own bytes with the given size fields and colours
// used, 256 quads and then `pixelBytes` bytes.
std::vector<std::uint8_t> bmp_bytes(std::int64_t width, std::int64_t height, std::uint32_t colorsUsed,
                                    std::size_t pixelBytes) {
  // Header offsets the tests rely on: width at 18, height at 22, colours used at 46, quads from
  // 54, pixels from 54 + 1024 = 1078.
  std::vector<std::uint8_t> b = {'B', 'M'};
  put32(b, 54 + 1024 + static_cast<std::int64_t>(pixelBytes));
  put32(b, 0);
  put32(b, 54 + 1024);  // pixel offset
  put32(b, 40);
  put32(b, width);
  put32(b, height);
  // Two 16-bit fields, low byte first: 1 plane, then 8 bits a pixel.
  b.push_back(1);
  b.push_back(0);
  b.push_back(8);
  b.push_back(0);
  for (int i = 0; i < 4; ++i) put32(b, 0);
  put32(b, colorsUsed);
  put32(b, 0);
  // Quad n holds the bytes 4n to 4n + 3, cut to 8 bits, so the values repeat after 64 quads.
  for (int i = 0; i < 1024; ++i) b.push_back(static_cast<std::uint8_t>(i));
  // A pixel byte tells its place in the file: byte 4 is 12. This shows whether padding was
  // skipped.
  for (std::size_t i = 0; i < pixelBytes; ++i) b.push_back(static_cast<std::uint8_t>(i * 3));
  return b;
}

TEST_F(ClBitmaps, CreateClearDestroy) {
  ClPalette pal;
  PaletteClear(&pal);
  int index = 0;
  // Red is the low byte of the colour value, so 0x123456 must come back with red 0x56.
  PaletteColorAdd(&pal, 0x123456, &index);
  BmBitmap bm;
  BmInit(&bm);
  EXPECT_FALSE(BmIsValid(&bm));
  EXPECT_EQ(0, bm.iWidth);
  const int freeBefore = ClFreeMemorySize();
  ASSERT_TRUE(BmCreate(&bm, 7, 3, &pal));
  EXPECT_TRUE(BmIsValid(&bm));
  EXPECT_EQ(7, bm.iWidth);
  EXPECT_EQ(3, bm.iHeight);
  EXPECT_EQ(1, bm.palette.nColorCount);
  EXPECT_EQ(0x56, bm.palette.colors[0].ucRed);
  // Only the low byte of the value reaches the pixels: 0x1AB fills with 0xAB.
  BmClear(&bm, 0x1AB);
  for (int i = 0; i < 21; ++i) EXPECT_EQ(0xAB, bm.pData[i]);
  BmDestroy(&bm);
  EXPECT_FALSE(BmIsValid(&bm));
  EXPECT_EQ(7, bm.iWidth);  // size and palette stay
  EXPECT_EQ(freeBefore, ClFreeMemorySize());
  // The bitmap still says 7 × 3 here, so BmClear has to go by the missing pixels and not by the
  // size.
  BmClear(&bm, 1);  // no pixels: nothing

  // No palette: a cleared one. More than the whole heap: FALSE, size 0.
  ASSERT_TRUE(BmCreate(&bm, 2, 2, nullptr));
  EXPECT_EQ(0, bm.palette.nColorCount);
  BmDestroy(&bm);
  // A million bytes are asked of a 400000-byte heap. The 2 × 2 size left by the last create must
  // be reset too.
  EXPECT_FALSE(BmCreate(&bm, 1000, 1000, &pal));
  EXPECT_FALSE(BmIsValid(&bm));
  EXPECT_EQ(0, bm.iWidth);
  EXPECT_EQ(0, bm.iHeight);
  EXPECT_EQ(freeBefore, ClFreeMemorySize());
}

TEST_F(ClBitmaps, LoadsWhatPillowWritesEveryRowPaddingBothRowOrders) {
  LAKECARD_REQUIRE_PILLOW();
  const int freeBefore = ClFreeMemorySize();
  // BMP rows are padded to a multiple of 4 bytes, so widths 1 to 5 need 3, 2, 1, 0 and 3 padding
  // bytes, which covers each possible padding.
  for (int width = 1; width <= 5; ++width) {
    for (const bool topDown : {false, true}) {
      const std::string name = "s" + std::to_string(width) + (topDown ? "t" : "b");
      const std::string bmp = at(name + ".bmp");
      const std::string oracle = at(name + ".txt");
      ASSERT_TRUE(lakecard_test::lakecard("symbol '" + bmp + "' --width " + std::to_string(width) +
                                          " --height 4 --colors 16 --seed " + std::to_string(width) +
                                          (topDown ? " --top-down" : "") + " --oracle '" + oracle + "'"));
      lakecard_test::Oracle o;
      ASSERT_TRUE(lakecard_test::read_oracle(oracle, &o));
      if (topDown) {
        const auto raw = lakecard_test::read_bytes(bmp);
        ASSERT_GE(raw.size(), 26u);
        // Byte 25 is the top byte of the little-endian height. A height of −4 is stored as FC FF
        // FF FF, so this proves that the file really is top-down before the load is judged.
        EXPECT_EQ(0xFF, raw[25]) << "the file's height is negative";
      }
      BmBitmap bm;
      BmInit(&bm);
      ASSERT_EQ(clError_Success, BmLoad(&bm, bmp.c_str())) << name;
      ASSERT_EQ(o.width, bm.iWidth);
      ASSERT_EQ(o.height, bm.iHeight);
      ASSERT_EQ(16, bm.palette.nColorCount) << name;
      ASSERT_EQ(o.rgb.size(), 3u * 16);
      for (int i = 0; i < 16; ++i) {
        EXPECT_EQ(o.rgb[3 * i], bm.palette.colors[i].ucRed) << name << " colour " << i;
        EXPECT_EQ(o.rgb[3 * i + 1], bm.palette.colors[i].ucGreen);
        EXPECT_EQ(o.rgb[3 * i + 2], bm.palette.colors[i].ucBlue);
      }
      // Row 0 is the bottom row: the oracle's last.
      for (int r = 0; r < bm.iHeight; ++r) {
        for (int c = 0; c < bm.iWidth; ++c) {
          // The same index serves both file orders, since the loaded rows must come out bottom
          // first either way. The rows in pData are packed: with width 5, row 1 starts at 5 and
          // not at 8.
          EXPECT_EQ(o.pixels[(o.height - 1 - r) * o.width + c], bm.pData[r * bm.iWidth + c])
              << name << " row " << r << " column " << c;
        }
      }
      BmDestroy(&bm);
    }
  }
  EXPECT_EQ(freeBefore, ClFreeMemorySize());
}

TEST_F(ClBitmaps, ColoursUsedZeroMeansTwoHundredFiftySix) {
  LAKECARD_REQUIRE_PILLOW();
  const std::string bmp = at("full.bmp");
  const std::string oracle = at("full.txt");
  ASSERT_TRUE(lakecard_test::lakecard("symbol '" + bmp + "' --width 6 --height 5 --colors 256 --colors-used-zero --oracle '" +
                                      oracle + "'"));
  const auto raw = lakecard_test::read_bytes(bmp);
  ASSERT_GE(raw.size(), 50u);
  // The four bytes of the colours-used field, joined by OR, are zero only if each one is.
  // Otherwise the test would not reach the case it is named for.
  EXPECT_EQ(0, raw[46] | raw[47] | raw[48] | raw[49]);
  lakecard_test::Oracle o;
  ASSERT_TRUE(lakecard_test::read_oracle(oracle, &o));
  BmBitmap bm;
  BmInit(&bm);
  ASSERT_EQ(clError_Success, BmLoad(&bm, bmp.c_str()));
  EXPECT_EQ(256, bm.palette.nColorCount);
  ASSERT_EQ(3u * 256, o.rgb.size());
  for (int i = 0; i < 256; ++i) {
    EXPECT_EQ(o.rgb[3 * i], bm.palette.colors[i].ucRed) << i;
    EXPECT_EQ(o.rgb[3 * i + 2], bm.palette.colors[i].ucBlue) << i;
  }
  for (int r = 0; r < 5; ++r) {
    for (int c = 0; c < 6; ++c) EXPECT_EQ(o.pixels[(4 - r) * 6 + c], bm.pData[r * 6 + c]);
  }
  BmDestroy(&bm);
}

TEST_F(ClBitmaps, MissingOrTruncatedFilesGiveFileIoAndNoPixels) {
  const int freeBefore = ClFreeMemorySize();
  BmBitmap bm;
  BmInit(&bm);
  EXPECT_EQ(clError_FileIo, BmLoad(&bm, at("none.bmp").c_str()));
  EXPECT_FALSE(BmIsValid(&bm));

  // 3 × 2 pixels: rows of 3 bytes and 1 of padding, 8 bytes in all.
  const auto whole = bmp_bytes(3, 2, 0, 8);
  lakecard_test::write_bytes(at("whole.bmp"), whole);
  ASSERT_EQ(clError_Success, BmLoad(&bm, at("whole.bmp").c_str()));
  EXPECT_EQ(256, bm.palette.nColorCount);
  // Quad 5 is bytes 20 (blue), 21 (green), 22 (red), 23.
  EXPECT_EQ(20, bm.palette.colors[5].ucBlue);
  EXPECT_EQ(21, bm.palette.colors[5].ucGreen);
  EXPECT_EQ(22, bm.palette.colors[5].ucRed);
  EXPECT_EQ(0, bm.pData[0]);
  EXPECT_EQ(12, bm.pData[3]);  // the padding byte 9 is skipped
  // Emptied first, so that the invalid bitmap found after each cut is not confused with pixels
  // from this load.
  BmDestroy(&bm);
  // One byte short (the last padding), cut in the quads, cut in the header.
  for (const std::size_t cut : {whole.size() - 1, std::size_t{54 + 100}, std::size_t{30}, std::size_t{0}}) {
    lakecard_test::write_bytes(at("cut.bmp"), std::vector<std::uint8_t>(whole.begin(), whole.begin() + static_cast<long>(cut)));
    EXPECT_EQ(clError_FileIo, BmLoad(&bm, at("cut.bmp").c_str())) << cut;
    EXPECT_FALSE(BmIsValid(&bm)) << cut;
  }
  EXPECT_EQ(freeBefore, ClFreeMemorySize());
}

TEST_F(ClBitmaps, SizesThatWouldWrapOrExceedTheHeapAreRefused) {
  const int freeBefore = ClFreeMemorySize();
  // The fields are 64-bit so that the table can state sizes next to the int limits without
  // overflow. INT_MIN is there because it has no positive int counterpart, so a top-down height
  // cannot simply be negated.
  const struct {
    std::int64_t width;
    std::int64_t height;
    ClError result;
  } cases[] = {
      {1, 1, clError_Success},          {0, 1, clError_FileIo},        {-1, 1, clError_FileIo},
      {1, 0, clError_FileIo},           {1, -1, clError_Success},      {INT_MIN, 1, clError_FileIo},
      {1, INT_MIN, clError_FileIo},     {65536, 65537, clError_FileIo},  // 2^32 + 65536 would wrap to 65536
      {400000, 1, clError_FileIo},      {2, INT_MAX, clError_FileIo},
  };
  for (const auto& c : cases) {
    // Four pixel bytes are exactly one padded row of width 1, enough for the two cases that
    // succeed.
    lakecard_test::write_bytes(at("size.bmp"), bmp_bytes(c.width, c.height, 0, 4));
    BmBitmap bm;
    BmInit(&bm);
    EXPECT_EQ(c.result, BmLoad(&bm, at("size.bmp").c_str())) << c.width << " x " << c.height;
    EXPECT_EQ(c.result == clError_Success, BmIsValid(&bm) != FALSE);
    // This also runs after failed loads, so BmDestroy has to accept a bitmap without pixels.
    BmDestroy(&bm);
  }
  // A size the heap holds whole but the file does not: refused before the
  // pixels are taken.
  lakecard_test::write_bytes(at("big.bmp"), bmp_bytes(300, 300, 0, 16));
  BmBitmap bm;
  BmInit(&bm);
  EXPECT_EQ(clError_FileIo, BmLoad(&bm, at("big.bmp").c_str()));
  EXPECT_EQ(freeBefore, ClFreeMemorySize());
}

// A 9 × 7 source whose every pixel differs.
void rot_source(BmBitmap* src) {
  // ASSERT_TRUE can only be used in a function returning void, hence the out parameter. The caller
  // destroys the bitmap.
  ASSERT_TRUE(BmCreate(src, 9, 7, nullptr));
  // The values run from 1 to 63, so none equals the 0xEE that marks an untouched destination byte.
  for (int i = 0; i < 63; ++i) src->pData[i] = static_cast<unsigned char>(i + 1);
}

// There is no range check: callers pass only positions inside the source.
unsigned char rot_at(const BmBitmap& src, int col, int row) { return src.pData[row * src.iWidth + col]; }

TEST_F(ClBitmaps, RotateCopyAtQuarterTurnsTakesTheCentredWindowTurned) {
  BmBitmap src;
  rot_source(&src);
  // Destination (j, i) to source (column, row) for 5 × 3 about (4, 3).
  const int cx = 4;
  const int cy = 3;
  // The expected source position for each turn. At 90, destination columns run up the source rows
  // and destination rows run along its columns: (0, 0) comes from column 3, row 5, whose value is
  // 49. The 4 and 3 in the lambdas repeat cx and cy and must change with them.
  const struct {
    int angle;
    int (*col)(int j, int i);
    int (*row)(int j, int i);
  } cases[] = {
      {0, [](int j, int) { return 4 - 2 + j; }, [](int, int i) { return 3 - 1 + i; }},
      {90, [](int, int i) { return 4 - 1 + i; }, [](int j, int) { return 3 + 2 - j; }},
      {180, [](int j, int) { return 4 + 2 - j; }, [](int, int i) { return 3 + 1 - i; }},
      {270, [](int, int i) { return 4 + 1 - i; }, [](int j, int) { return 3 - 2 + j; }},
      {360, [](int j, int) { return 4 - 2 + j; }, [](int, int i) { return 3 - 1 + i; }},
      {-90, [](int, int i) { return 4 + 1 - i; }, [](int j, int) { return 3 - 2 + j; }},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> dst(15, 0xEE);
    BmRotateCopy(&src, cx, cy, c.angle, dst.data(), 5, 3);
    for (int i = 0; i < 3; ++i) {
      for (int j = 0; j < 5; ++j) {
        EXPECT_EQ(rot_at(src, c.col(j, i), c.row(j, i)), dst[i * 5 + j]) << c.angle << " at " << j << "," << i;
      }
    }
  }
  BmDestroy(&src);
}

TEST_F(ClBitmaps, RotateCopyLeavesWhatFallsOutsideTheSource) {
  BmBitmap src;
  rot_source(&src);
  // Centred on the corner (0, 0): 5 × 3 columns −2..2, rows −1..1.
  std::vector<unsigned char> dst(15, 0xEE);
  // Only columns 2 to 4 of destination rows 1 and 2 have a source. The source's first pixel, value
  // 1, lands at dst[7].
  BmRotateCopy(&src, 0, 0, 0, dst.data(), 5, 3);
  for (int i = 0; i < 3; ++i) {
    for (int j = 0; j < 5; ++j) {
      const int col = j - 2;
      const int row = i - 1;
      const bool inside = col >= 0 && row >= 0;
      EXPECT_EQ(inside ? rot_at(src, col, row) : 0xEE, dst[i * 5 + j]) << j << "," << i;
    }
  }
  // Wholly outside: nothing written. No pixels: nothing written.
  std::vector<unsigned char> far(15, 0xEE);
  // The centre is so far off that no turn of a 5 × 3 window reaches the 9 × 7 source.
  EXPECT_FALSE(BmRotateCopy(&src, 100, -50, 37, far.data(), 5, 3));
  for (const unsigned char b : far) EXPECT_EQ(0xEE, b);
  BmBitmap empty;
  BmInit(&empty);
  EXPECT_FALSE(BmRotateCopy(&empty, 0, 0, 0, far.data(), 5, 3));
  for (const unsigned char b : far) EXPECT_EQ(0xEE, b);
  BmDestroy(&src);
}

// TRUE exactly when every destination byte was written: the window of a
// source as large as the target on it and on each side one pixel off.
TEST_F(ClBitmaps, RotateCopySaysWhetherEveryByteWasWritten) {
  BmBitmap src;
  ASSERT_TRUE(BmCreate(&src, 5, 3, nullptr));
  std::memset(src.pData, 7, 15);
  // Centre (2, 1) fits the window exactly, and a half turn maps it onto itself. At 90 the window
  // needs 5 source rows where there are 3, so bytes stay unwritten.
  const struct {
    int cx, cy, angle;
    bool whole;
  } cases[] = {
      {2, 1, 0, true},  {1, 1, 0, false}, {3, 1, 0, false}, {2, 0, 0, false},
      {2, 2, 0, false}, {2, 1, 180, true}, {2, 1, 90, false},
  };
  for (const auto& c : cases) {
    std::vector<unsigned char> dst(15, 0xEE);
    const bool whole = BmRotateCopy(&src, c.cx, c.cy, c.angle, dst.data(), 5, 3) != FALSE;
    EXPECT_EQ(whole, c.whole) << c.cx << "," << c.cy << " at " << c.angle;
    // The return value is checked against the bytes themselves: no 0xEE may remain exactly when it
    // reports a whole copy.
    EXPECT_EQ(whole, std::count(dst.begin(), dst.end(), 0xEE) == 0) << c.cx << "," << c.cy << " at " << c.angle;
  }
  BmDestroy(&src);
}

// Each destination pixel from its source position computed on its own.
TEST_F(ClBitmaps, RotateCopyWalkMatchesThePerPixelPositionAtAnyAngle) {
  BmBitmap src;
  ASSERT_TRUE(BmCreate(&src, 61, 47, nullptr));
  // A fixed seed gives the same source pixels on each run, so a mismatch can be reproduced.
  std::mt19937 rng(11);
  for (int i = 0; i < 61 * 47; ++i) src.pData[i] = static_cast<unsigned char>(rng());
  const int W = 40;
  const int H = 30;
  for (const int angle : {1, 37, 45, 89, 91, 135, 200, 269, 271, 300, 359, -37, 720}) {
    for (const auto& centre : {std::pair{30, 23}, std::pair{3, 40}, std::pair{60, 0}}) {
      std::vector<unsigned char> dst(W * H, 0);
      BmRotateCopy(&src, centre.first, centre.second, angle, dst.data(), W, H);
      // The order of steps matters, because each one drops a fraction. For 37: 9472 / 180 = 52, 52
      // × 804 = 41808, shifted 163, so t is −163. For −37 the shift rounds down to −164, so t is
      // 164 and not 163.
      const long long t = -(((angle * 256) / 180 * 804) >> 8);
      const long long C = FxCos(static_cast<int>(t));
      const long long S = FxSin(static_cast<int>(t));
      // The offset from the centre to the destination's first pixel, in 1/256 pixel: −20 × 256 =
      // −5120 across and −15 × 256 = −3840 down.
      const long long e = -(W >> 1) * 256;
      const long long f = -(H >> 1) * 256;
      // The start is cut to a whole pixel. x then carries its half pixel with it, while y gets its
      // half only when the row is taken. With C = 256 and S = 0, centre (30, 23) gives x0 = 2688
      // and y0 = 2048, which is column 10, row 8.
      const long long x0 = ((centre.first * 256LL + 128 + ((e * C) >> 8) - ((f * S) >> 8)) & ~0xFFLL) + 128;
      const long long y0 = ((centre.second * 256LL + 128 + ((e * S) >> 8) + ((f * C) >> 8)) >> 8) * 256;
      int mismatches = 0;
      for (int i = 0; i < H; ++i) {
        for (int j = 0; j < W; ++j) {
          // A step right adds (C, S) and a step down adds (−S, C). Multiplying from the start
          // keeps each pixel independent of the ones before it.
          const long long x = x0 + j * C - i * S;
          const long long y = y0 + j * S + i * C;
          const long long col = x >> 8;
          const long long row = (y + 128) >> 8;
          // The shifts round down, so a position just left of column 0 gives −1 and counts as
          // outside, where a division would give 0.
          const bool inside = col >= 0 && col < 61 && row >= 0 && row < 47;
          const unsigned char want = inside ? src.pData[row * 61 + col] : 0;
          if (dst[i * W + j] != want) ++mismatches;
        }
      }
      // Mismatches are counted so that a bad angle gives one message and not up to 1200.
      EXPECT_EQ(0, mismatches) << "angle " << angle << " centre " << centre.first << "," << centre.second;
    }
  }
  BmDestroy(&src);
}

TEST_F(ClBitmaps, CardFieldsAreLittleEndianAndShortReadsCountAsZero) {
  EXPECT_FALSE(IsByteSwapNeeded());
  std::uint16_t h = 0x1234;
  std::uint32_t w = 0x12345678;
  swap16(&h);
  swap32(&w);
  // No swap is needed on the host, so both calls must leave their values as they were.
  EXPECT_EQ(0x1234, h);
  EXPECT_EQ(0x12345678u, w);

  std::vector<std::uint8_t> bytes = {0xFE, 0xFF, 0x78, 0x56, 0x34, 0x92};
  const double value = -1234.5625;
  std::uint64_t bits;
  std::memcpy(&bits, &value, 8);
  // The double is written low byte first whatever the host's order. Its value is a multiple of
  // 1/16 and so exact in binary, which allows the plain equality check below.
  for (int i = 0; i < 8; ++i) bytes.push_back(static_cast<std::uint8_t>(bits >> (8 * i)));
  bytes.push_back(0x01);  // a short S32: 1, then three missing bytes
  lakecard_test::write_bytes(at("fields.bin"), bytes);
  const std::string path = at("fields.bin");
  FILE* f = db_fopen(path.c_str(), "rb");
  ASSERT_NE(nullptr, f);
  // nCalls is shared and may already be above zero, so only its growth is tested.
  const int callsBefore = nCalls;
  // FE FF is 0xFFFE, which must be sign-extended to −2. The reads must follow the order in which
  // the bytes were pushed.
  EXPECT_EQ(-2, cl_freadS16(f));
  EXPECT_EQ(static_cast<int>(0x92345678u), cl_freadS32(f));
  EXPECT_EQ(value, cl_freadF64(f));
  EXPECT_EQ(1, cl_freadS32(f));
  // Nothing is left in the file, so both bytes count as zero.
  EXPECT_EQ(0, cl_freadS16(f));
  // Five reads raise the counter by two, as many as there were reads that ran out of bytes.
  EXPECT_EQ(2, nCalls - callsBefore);
  db_fclose(f);
}

}  // namespace
