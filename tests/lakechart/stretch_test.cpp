// The stretch-copy: the mode chosen by the enlargement, the clipping of
// either rectangle in proportion, the shrink's choice between source rows,
// transparency and a full palette.
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <vector>

#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_stretch.h"
#include "lakechart_env.h"

namespace {

// 256 quads: index s is red s, green 255 − s, blue 7.
std::array<unsigned char, 1024> st_ramp_quads() {
  std::array<unsigned char, 1024> q{};
  for (int s = 0; s < 256; ++s) {
    q[4 * s] = 7;
    q[4 * s + 1] = static_cast<unsigned char>(255 - s);
    q[4 * s + 2] = static_cast<unsigned char>(s);
  }
  return q;
}

class ClStretch : public ::testing::Test {
 protected:
  // A target of w × h filled with index 0 (colour (1, 2, 3)).
  void target(int w, int h) {
    ClPalette pal;
    PaletteClear(&pal);
    int index = 0;
    PaletteColorAdd(&pal, 0x030201, &index);
    ASSERT_TRUE(BmCreate(&bm_, w, h, &pal));
    BmClear(&bm_, 0);
  }
  // The red of the target pixel at column x, row y counted from the top.
  int red(int x, int yTop) const {
    return bm_.palette.colors[bm_.pData[(bm_.iHeight - 1 - yTop) * bm_.iWidth + x]].ucRed;
  }
  bool untouched(int x, int yTop) const { return bm_.pData[(bm_.iHeight - 1 - yTop) * bm_.iWidth + x] == 0; }
  void TearDown() override { BmDestroy(&bm_); }

  lakechart_test::InstalledHeap heap_{200000};
  BmBitmap bm_{};
};

TEST_F(ClStretch, EnlargementsBeyondOneAndAHalfUseFourteenFractionBits) {
  // One row of 100 columns, column c of index c.
  std::vector<unsigned char> src(100);
  for (int c = 0; c < 100; ++c) src[c] = static_cast<unsigned char>(c);
  const auto quads = st_ramp_quads();
  const struct {
    int wDst;
    int bits;
    int last;  // the source column the last destination column shows
  } cases[] = {{149, 8, 98}, {150, 8, 98}, {151, 14, 99}, {152, 14, 99}, {100, 8, 99}};
  for (const auto& c : cases) {
    target(160, 1);
    TransparentStretchQVBits(&bm_, 0, 0, c.wDst, 1, 0, 0, 100, 1, src.data(), 1, 100, 256, quads.data(), FALSE, nullptr);
    const long long r = (100LL << c.bits) / c.wDst;
    for (int j = 0; j < c.wDst; ++j) EXPECT_EQ((j * r) >> c.bits, red(j, 0)) << c.wDst << " column " << j;
    EXPECT_EQ(c.last, red(c.wDst - 1, 0)) << c.wDst;
    for (int j = c.wDst; j < 160; ++j) EXPECT_TRUE(untouched(j, 0));
    BmDestroy(&bm_);
  }
  // The two ratios differ at 151: the fine mode is what shows.
  const long long coarse = 25600 / 151;
  const long long fineRatio = (100LL << 14) / 151;
  int differ = 0;
  for (int j = 0; j < 151; ++j) differ += ((j * coarse) >> 8) != ((j * fineRatio) >> 14);
  EXPECT_GT(differ, 0);
}

TEST_F(ClStretch, DestinationHalfOutsidePaintsTheInsideHalfFromTheSourceClippedInProportion) {
  // 10 × 1 source; each case a destination starting left of the target.
  std::vector<unsigned char> src(10);
  for (int c = 0; c < 10; ++c) src[c] = static_cast<unsigned char>(10 + c);
  const auto quads = st_ramp_quads();
  const struct {
    int xDst;
    int wDst;
    int painted;     // destination columns from 0
    int firstSource;  // the source column at destination 0
  } cases[] = {{-5, 10, 5, 5}, {-10, 20, 10, 5}, {-20, 40, 20, 5}, {-1, 10, 9, 1}};
  for (const auto& c : cases) {
    target(30, 1);
    TransparentStretchQVBits(&bm_, c.xDst, 0, c.wDst, 1, 0, 0, 10, 1, src.data(), 1, 10, 256, quads.data(), FALSE, nullptr);
    EXPECT_EQ(10 + c.firstSource, red(0, 0)) << c.xDst;
    EXPECT_EQ(19, red(c.painted - 1, 0)) << c.xDst;
    for (int j = c.painted; j < 30; ++j) EXPECT_TRUE(untouched(j, 0)) << c.xDst << " column " << j;
    BmDestroy(&bm_);
  }
  // Half below the target (y from the top): only the upper half, the source's upper rows.
  std::vector<unsigned char> tall(4);
  for (int r = 0; r < 4; ++r) tall[r] = static_cast<unsigned char>(50 + r);  // row 0 the bottom
  target(1, 6);
  TransparentStretchQVBits(&bm_, 0, 4, 1, 4, 0, 0, 1, 4, tall.data(), 4, 1, 256, quads.data(), FALSE, nullptr);
  EXPECT_EQ(53, red(0, 4));  // the source's top row at the destination's top
  EXPECT_EQ(52, red(0, 5));
  for (int y = 0; y < 4; ++y) EXPECT_TRUE(untouched(0, y));
  BmDestroy(&bm_);
  // A source rectangle half left of the source: the destination moves in.
  target(10, 1);
  TransparentStretchQVBits(&bm_, 0, 0, 10, 1, -5, 0, 10, 1, src.data(), 1, 10, 256, quads.data(), FALSE, nullptr);
  for (int j = 0; j < 5; ++j) EXPECT_TRUE(untouched(j, 0)) << j;
  for (int j = 5; j < 10; ++j) EXPECT_EQ(10 + j - 5, red(j, 0)) << j;
}

TEST_F(ClStretch, NothingIsPaintedForEmptyOrWhollyOutsideRectangles) {
  std::vector<unsigned char> src(16, 3);
  const auto quads = st_ramp_quads();
  const struct {
    int xDst, yDst, wDst, hDst, xSrc, ySrc, wSrc, hSrc;
  } cases[] = {
      {0, 0, 0, 4, 0, 0, 4, 4},  {0, 0, 4, 4, 0, 0, -1, 4}, {0, 0, 4, 0, 0, 0, 4, 4},  {8, 0, 4, 4, 0, 0, 4, 4},
      {9, 0, 4, 4, 0, 0, 4, 4},  {-5, 0, 4, 4, 0, 0, 4, 4}, {0, 8, 4, 4, 0, 0, 4, 4},  {0, 0, 4, 4, 5, 0, 4, 4},
      {0, 0, 4, 4, 4, 0, 4, 4},  {0, 0, 4, 4, 0, -6, 4, 4},
  };
  for (const auto& c : cases) {
    target(8, 8);
    TransparentStretchQVBits(&bm_, c.xDst, c.yDst, c.wDst, c.hDst, c.xSrc, c.ySrc, c.wSrc, c.hSrc, src.data(), 4, 4, 256,
                             quads.data(), FALSE, nullptr);
    for (int i = 0; i < 64; ++i) EXPECT_EQ(0, bm_.pData[i]) << c.xDst << "," << c.xSrc << "," << c.ySrc;
    EXPECT_EQ(1, bm_.palette.nColorCount);
    BmDestroy(&bm_);
  }
  // No pixels in the target: nothing, and no fault.
  BmBitmap empty;
  BmInit(&empty);
  EXPECT_EQ(0, TransparentStretchQVBits(&empty, 0, 0, 4, 4, 0, 0, 4, 4, src.data(), 4, 4, 256, quads.data(), FALSE, nullptr));
}

TEST_F(ClStretch, ShrinkKeepsTheFirstRowUnlessTheSecondIsNearerItsScaledCopy) {
  // 256 quads: 0 white, 1 black, 2 mid grey.
  std::array<unsigned char, 1024> quads{};
  std::memset(quads.data(), 255, 4);
  quads[8] = quads[9] = quads[10] = 128;
  const struct {
    unsigned char first;
    unsigned char second;
    int red;
  } cases[] = {{0, 1, 0}, {1, 0, 0}, {0, 0, 255}, {1, 1, 0}, {2, 1, 0}, {1, 2, 0}};
  for (const auto& c : cases) {
    // 2 × 4 into 1 × 2 (2:1): source rows 1 and 2 land on destination row 1.
    std::vector<unsigned char> src = {1, 1, c.first, c.first, c.second, c.second, 1, 1};
    target(1, 2);
    TransparentStretchQVBits(&bm_, 0, 0, 1, 2, 0, 0, 2, 4, src.data(), 4, 2, 256, quads.data(), FALSE, nullptr);
    EXPECT_EQ(c.red, red(0, 0)) << int(c.first) << " then " << int(c.second);  // row 1 from the bottom
    EXPECT_EQ(0, red(0, 1));  // row 0 from source row 0, black
    BmDestroy(&bm_);
  }
}

TEST_F(ClStretch, TransparentWhiteLeavesTheTarget) {
  std::array<unsigned char, 1024> quads{};
  std::memset(quads.data(), 255, 4);  // 0 white
  quads[4] = 10;                      // 1 blue 10
  const unsigned char white[3] = {255, 255, 255};
  std::vector<unsigned char> src = {0, 1, 0, 1};
  for (const int wDst : {4, 8, 2}) {  // 1:1, the enlargement, the shrink
    target(8, 1);
    TransparentStretchQVBits(&bm_, 0, 0, wDst, 1, 0, 0, 4, 1, src.data(), 1, 4, 2, quads.data(), TRUE, white);
    int painted = 0;
    for (int j = 0; j < 8; ++j) {
      if (untouched(j, 0)) continue;
      ++painted;
      EXPECT_EQ(10, bm_.palette.colors[bm_.pData[j]].ucBlue) << wDst << " column " << j;
    }
    EXPECT_EQ(wDst / 2, painted) << wDst;
    EXPECT_EQ(2, bm_.palette.nColorCount) << "white never joins the palette";
    BmDestroy(&bm_);
  }
  // Without the flag white is painted.
  target(4, 1);
  TransparentStretchQVBits(&bm_, 0, 0, 4, 1, 0, 0, 4, 1, src.data(), 1, 4, 2, quads.data(), FALSE, white);
  EXPECT_EQ(255, red(0, 0));
}

TEST_F(ClStretch, AFullPaletteLeavesTheNewColoursPixels) {
  target(4, 1);
  for (int i = 1; i < 256; ++i) {
    int index = 0;
    ASSERT_TRUE(PaletteColorAdd(&bm_.palette, 0x400000 | i, &index));
  }
  ASSERT_EQ(256, bm_.palette.nColorCount);
  std::array<unsigned char, 1024> quads{};
  quads[4 * 1 + 0] = 0x40;  // source 1: (5, 0, 0x40), present at index 5
  quads[4 * 1 + 2] = 5;
  quads[4 * 2 + 2] = 200;  // source 2: (200, 0, 0), absent
  std::vector<unsigned char> src = {1, 2, 2, 1};
  TransparentStretchQVBits(&bm_, 0, 0, 4, 1, 0, 0, 4, 1, src.data(), 1, 4, 3, quads.data(), FALSE, nullptr);
  EXPECT_EQ(5, bm_.pData[0]);
  EXPECT_EQ(0, bm_.pData[1]);
  EXPECT_EQ(0, bm_.pData[2]);
  EXPECT_EQ(5, bm_.pData[3]);
  EXPECT_EQ(256, bm_.palette.nColorCount);
}

TEST_F(ClStretch, RatiosBelowOneStepDoNotDivideByZero) {
  std::vector<unsigned char> src(400, 9);
  const auto quads = st_ramp_quads();
  // One source row over 300 destination rows, widths equal (coarse mode)
  // and halved (the shrink): the row ratio would be 0.
  for (const int wDst : {100, 50}) {
    target(100, 300);
    TransparentStretchQVBits(&bm_, 0, 0, wDst, 300, 0, 0, 100, 1, src.data(), 1, 100, 256, quads.data(), FALSE, nullptr);
    EXPECT_EQ(9, red(0, 299)) << wDst;  // the bottom row shows the source
    BmDestroy(&bm_);
  }
}

TEST_F(ClStretch, RenderBufferOfTheInstance) {
  ClInstance inst{};
  ASSERT_TRUE(BmCreate(&inst.renderBuffer, 3, 2, nullptr));
  BmClear(&inst.renderBuffer, 0);
  const auto quads = st_ramp_quads();
  std::vector<unsigned char> src = {40, 41, 42, 43, 44, 45};
  EXPECT_EQ(0, StretchQVBits(&inst, 0, 0, 3, 2, 0, 0, 3, 2, src.data(), 2, 3, 256, quads.data()));
  for (int i = 0; i < 6; ++i) EXPECT_EQ(40 + i, inst.renderBuffer.palette.colors[inst.renderBuffer.pData[i]].ucRed) << i;
  EXPECT_EQ(0, StretchQVBits(nullptr, 0, 0, 3, 2, 0, 0, 3, 2, src.data(), 2, 3, 256, quads.data()));
  BmDestroy(&inst.renderBuffer);
}

}  // namespace
