// The kit's raster drawing: colours, pen lines (y up, clip, pixel size,
// dashes), the polygon filler with its inverse mask and cancel test, the
// bitmaps and the rotation context.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <limits>
#include <random>
#include <vector>

#include "vendorkit/gr_polyfill.h"
#include "vendorkit/gr_raster.h"
#include "vendorkit/pltr_draw.h"

namespace {

// Lies outside the palette's colours, so a pixel that was drawn on can be told from the
// background.
constexpr COLOR kBack = 0x0001;

// A 40 by 30 bitmap with a fresh context and a palette that maps colour i to 0x1000 + i, so what
// pen colour 5 draws reads back as 0x1005.
class Canvas : public ::testing::Test {
 protected:
  void SetUp() override {
    vendor_kit::reset();
    for (U32 i = 0; i < palette_.size(); ++i) palette_[i] = static_cast<COLOR>(0x1000 + i);
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    ASSERT_EQ(gr_InitGC(&gc_, kW, kH, pixels_.data()), VENDOR_OK);
    pixels_.fill(kBack);
  }
  // The palette is kept by the kit, not by the context, and would otherwise carry over into the
  // next test.
  void TearDown() override { vendor_kit::reset(); }

  // The pixel at (x, y), y up.
  COLOR at(int x, int y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }
  int count(COLOR c) const {
    int n = 0;
    for (COLOR p : pixels_) n += p == c ? 1 : 0;
    return n;
  }
  // The pixels that differ from the background, bottom row first and from left to right. The
  // expected lists have to be written in that order.
  std::vector<std::pair<int, int>> drawn() const {
    std::vector<std::pair<int, int>> out;
    for (int y = 0; y < kH; ++y) {
      for (int x = 0; x < kW; ++x) {
        if (at(x, y) != kBack) out.emplace_back(x, y);
      }
    }
    return out;
  }

  static constexpr int kW = 40;
  static constexpr int kH = 30;
  std::array<COLOR, GR_PALETTE_ENTRIES + 148> table_{};
  std::array<COLOR, GR_PALETTE_ENTRIES>& palette_ = *reinterpret_cast<std::array<COLOR, GR_PALETTE_ENTRIES>*>(table_.data() + 148);
  std::array<COLOR, kW * kH> pixels_{};
  GR_CONTEXT gc_{};
};

// Bit 31 chooses between the two kinds of colour. With it the low 16 bits are the pixel value and
// the bits between are ignored, as 0x8001FFFF shows; without it the number is a palette index and
// is checked against the palette's size.
TEST_F(Canvas, ColoursAreKitIndexesOrDirectRgb565WithBit31) {
  struct Case {
    U32 colour;
    ERRORCODE result;
    COLOR rgb;
  } const cases[] = {
      {0, VENDOR_OK, 0x1000},
      {26, VENDOR_OK, 0x1000 + 26},
      {GR_PALETTE_ENTRIES - 1, VENDOR_OK, static_cast<COLOR>(0x1000 + GR_PALETTE_ENTRIES - 1)},
      {GR_PALETTE_ENTRIES, VENDOR_ERR_ARGUMENT, 0},
      {0x80000000u | 0xF81Fu, VENDOR_OK, 0xF81F},
      {0x80000000u, VENDOR_OK, 0x0000},
      {0x8001FFFFu, VENDOR_OK, 0xFFFF},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.colour);
    // A value none of the cases gives, so a refused call that still wrote to the pen would show.
    gc_.rgb = 0x4242;
    EXPECT_EQ(gr_SetColor(&gc_, c.colour), c.result);
    EXPECT_EQ(gc_.rgb, c.result == VENDOR_OK ? c.rgb : 0x4242) << "a refused colour leaves the pen's colour";
  }
  vendor_kit::reset();
  EXPECT_EQ(gr_SetColor(&gc_, 26), VENDOR_ERR_ARGUMENT) << "no palette yet";
  // Direct colours don't go through the palette, so they work without one.
  EXPECT_EQ(gr_SetColor(&gc_, 0x80001234u), VENDOR_OK);
}

// The line to (4, 2) shows the rounding: its four steps reach y 0.5, 1, 1.5 and 2, and the halves
// go up, giving rows 1, 1, 2 and 2.
TEST_F(Canvas, LinesRunYUpWithBothEndsAndTheirRoundedSteps) {
  struct Case {
    int x0, y0, x1, y1;
    std::vector<std::pair<int, int>> pixels;  // sorted by y, then x
  } const cases[] = {
      {0, 0, 3, 0, {{0, 0}, {1, 0}, {2, 0}, {3, 0}}},
      {2, 5, 2, 7, {{2, 5}, {2, 6}, {2, 7}}},
      {0, 0, 4, 2, {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {4, 2}}},
      {5, 5, 5, 5, {{5, 5}}},
      {3, 3, 0, 0, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1);
    pixels_.fill(kBack);
    ASSERT_EQ(gr_SetColor(&gc_, 5), VENDOR_OK);
    ASSERT_EQ(gr_SetAbsPenPos(&gc_, c.x0, c.y0), VENDOR_OK);
    ASSERT_EQ(gr_DrawAbsLine(&gc_, c.x1, c.y1), VENDOR_OK);
    EXPECT_EQ(drawn(), c.pixels);
    // The pen moves to the end of the line, so the next line can go on from there.
    EXPECT_EQ(gc_.penX, c.x1);
    EXPECT_EQ(gc_.penY, c.y1);
  }
  // y up: row 0 of the buffer is the top, so y 0 is its last row.
  EXPECT_EQ(pixels_[static_cast<size_t>((kH - 1) * kW)], 0x1005);
}

TEST_F(Canvas, LinesAreCutAtTheClipAreaAndReachFarEndsWithoutWalkingThem) {
  ASSERT_EQ(gr_SetColor(&gc_, 7), VENDOR_OK);
  ASSERT_EQ(gr_SetClipArea(&gc_, 10, 5, 10, 4), VENDOR_OK);  // x 10..19, y 5..8
  // Two billion steps for ten visible pixels: the line must be cut by arithmetic, since walking it
  // would take far too long.
  gr_SetAbsPenPos(&gc_, -1000000000, 6);
  gr_DrawAbsLine(&gc_, 1000000000, 6);
  const auto px = drawn();
  ASSERT_EQ(px.size(), 10u);
  EXPECT_EQ(px.front(), std::make_pair(10, 6));
  EXPECT_EQ(px.back(), std::make_pair(19, 6));
  pixels_.fill(kBack);
  gr_SetAbsPenPos(&gc_, 15, 0);
  gr_DrawAbsLine(&gc_, 15, 29);
  EXPECT_EQ(drawn(), (std::vector<std::pair<int, int>>{{15, 5}, {15, 6}, {15, 7}, {15, 8}}));
}

TEST_F(Canvas, TheThickToolDrawsThePixelSizeAndTheThinOneOnePixel) {
  ASSERT_EQ(gr_SetColor(&gc_, 1), VENDOR_OK);
  ASSERT_EQ(gr_SetPixelSize(&gc_, 3), VENDOR_OK);
  gr_SetAbsPenPos(&gc_, 5, 10);
  gr_DrawAbsLine(&gc_, 14, 10);
  EXPECT_EQ(count(0x1001), 10) << "tool 0 keeps one pixel whatever the size";
  ASSERT_EQ(gr_SetDrawingTool(&gc_, 1), VENDOR_OK);
  pixels_.fill(kBack);
  gr_SetAbsPenPos(&gc_, 5, 10);
  gr_DrawAbsLine(&gc_, 14, 10);
  // A pen of 3 reaches one pixel past both ends and both sides: columns 4 to 15 and rows 9 to 11,
  // 36 pixels.
  EXPECT_EQ(count(0x1001), 12 * 3);
  for (int y : {9, 10, 11}) EXPECT_EQ(at(10, y), 0x1001) << y;
  EXPECT_EQ(at(10, 8), kBack);
  EXPECT_EQ(at(10, 12), kBack);
  EXPECT_EQ(gr_SetPixelSize(&gc_, 0), VENDOR_ERR_ARGUMENT);
  // The largest size is still accepted and one more is refused, as are size 0 and a tool beyond 1.
  EXPECT_EQ(gr_SetPixelSize(&gc_, GR_MAX_PIXEL_SIZE), VENDOR_OK);
  EXPECT_EQ(gr_SetPixelSize(&gc_, GR_MAX_PIXEL_SIZE + 1), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_SetDrawingTool(&gc_, 2), VENDOR_ERR_ARGUMENT);
}

TEST_F(Canvas, Pattern49DashesFourOnFourOffAcrossLinesUntilReset) {
  ASSERT_EQ(gr_SetColor(&gc_, 2), VENDOR_OK);
  gr_SetPatternType(&gc_, GR_PATTERN_DASHED);
  gr_SetPatternIndex(&gc_, 0);
  // Puts the dash phase back to its start, so the line below begins with a full dash.
  gr_ResetPattern(&gc_);
  gr_SetPatternStatus(&gc_, 1);
  gr_SetAbsPenPos(&gc_, 0, 0);
  gr_DrawAbsLine(&gc_, 15, 0);
  std::string row;
  for (int x = 0; x < 16; ++x) row += at(x, 0) == kBack ? '.' : '#';
  EXPECT_EQ(row, "####....####....");
  // The dashes run on into the next line: 16 steps done, the next starts on.
  gr_SetAbsPenPos(&gc_, 0, 2);
  // Six more steps bring the phase to 22. As 22 mod 8 is 6, the line after this one starts with
  // the last two pixels of a gap.
  gr_DrawAbsLine(&gc_, 5, 2);
  row.clear();
  for (int x = 0; x < 6; ++x) row += at(x, 2) == kBack ? '.' : '#';
  EXPECT_EQ(row, "####..");
  gr_SetAbsPenPos(&gc_, 0, 4);
  gr_DrawAbsLine(&gc_, 5, 4);
  row.clear();
  for (int x = 0; x < 6; ++x) row += at(x, 4) == kBack ? '.' : '#';
  EXPECT_EQ(row, "..####") << "the phase went on from step 22";
  gr_ResetPattern(&gc_);
  gr_SetPatternStatus(&gc_, 0);
  gr_SetAbsPenPos(&gc_, 0, 6);
  gr_DrawAbsLine(&gc_, 9, 6);
  for (int x = 0; x < 10; ++x) EXPECT_NE(at(x, 6), kBack) << "pattern off draws solid at " << x;
}

// The pixels a line of the pen must give, stepped the plain way: step i of
// n = max(|dx|, |dy|) lies at the start plus i/n of the way, each coordinate
// rounded to the nearest pixel with halves away from zero; a step that is on
// in the dash mask puts the pen's square (its extra pixel of an even size
// to the left and below), cut to the clip area.
std::vector<COLOR> reference_line(const GR_CONTEXT& gc, std::vector<COLOR> pixels, S64 x0, S64 y0, S64 x1, S64 y1) {
  // Dash patterns of eight steps, read from the highest bit: 0xF0 is four on and four off, 0xCC
  // two on and two off, 0xFC six on and two off.
  static constexpr U8 kMasks[] = {0xF0, 0xCC, 0xFC};
  const S64 dx = x1 - x0, dy = y1 - y0;
  const S64 n = std::max(std::llabs(dx), std::llabs(dy));
  // The pixel size counts for tool 1 alone; the thin tool draws single pixels whatever the size
  // says.
  const S64 size = gc.tool == 1 ? gc.pixelSize : 1;
  const bool dashed = gc.patternOn != FALSE && gc.patternType == GR_PATTERN_DASHED;
  // Indexes past the three patterns start over, and a solid line is a mask with every bit on.
  const U8 mask = dashed ? kMasks[gc.patternIndex % 3] : 0xFF;
  auto rounded = [n](S64 i, S64 d) -> S64 {
    // A line of no length has one step and nothing to divide by.
    if (n == 0) return 0;
    const long double exact = static_cast<long double>(i) * static_cast<long double>(d) / static_cast<long double>(n);
    // Negative values are mirrored before rounding so that halves move away from zero on both
    // sides: -0.5 gives -1, where a plain floor(x + 0.5) would give 0.
    return exact >= 0 ? static_cast<S64>(std::floor(exact + 0.5L)) : -static_cast<S64>(std::floor(-exact + 0.5L));
  };
  for (S64 i = 0; i <= n; ++i) {
    // The sum may wrap at 32 bits. Since 8 divides 2^32, step % 8 runs on without a jump.
    const U32 step = gc.patternPhase + static_cast<U32>(i);
    if (((mask >> (7 - step % 8)) & 1) == 0) continue;
    // The lower-left corner of the pen's square. Size 3 starts one pixel before the step and ends
    // one after; size 4 starts two before and ends one after.
    const S64 px = x0 + rounded(i, dx) - size / 2, py = y0 + rounded(i, dy) - size / 2;
    for (S64 y = py; y < py + size; ++y) {
      for (S64 x = px; x < px + size; ++x) {
        // This is also what keeps the index below inside the buffer, so the clip fields must not
        // reach beyond the bitmap.
        if (x < gc.clipLeft || x > gc.clipRight || y < gc.clipBottom || y > gc.clipTop) continue;
        pixels[static_cast<size_t>((gc.height - 1 - y) * gc.width + x)] = gc.rgb;
      }
    }
  }
  return pixels;
}

// Draws 4000 random lines with the kit and with reference_line and compares the whole bitmaps, so
// a stray pixel fails as surely as a missing one.
TEST_F(Canvas, EveryLineGivesThePixelsOfItsRoundedStepsWhateverItsPenDashesAndClip) {
  // The seed is fixed, so a failing round comes back on the next run.
  std::mt19937 rng(20261219);
  std::uniform_int_distribution<int> size(1, GR_MAX_PIXEL_SIZE), coin(0, 1), index(0, 5), clip_x(-5, kW + 5),
      clip_y(-5, kH + 5);
  // Lines within the canvas, a little beyond it, and far beyond it (a few
  // thousand steps, walked whole by the reference).
  const int ranges[] = {6, 25, 60, 2500};
  int lines = 0;
  for (int round = 0; round < 4000; ++round) {
    const int range = ranges[round % 4];
    std::uniform_int_distribution<int> cx(-range, kW + range), cy(-range, kH + range);
    const int x0 = cx(rng), y0 = cy(rng), x1 = cx(rng), y1 = cy(rng);
    // A fresh context each round; the rounds that set no clip area must not inherit one.
    gr_InitGC(&gc_, kW, kH, pixels_.data());
    if (round % 3 == 0) {
      const int left = clip_x(rng), bottom = clip_y(rng);
      // Width and height are held at zero or more, so an empty clip area turns up too and has to
      // draw nothing.
      ASSERT_EQ(gr_SetClipArea(&gc_, left, bottom, std::max(0, clip_x(rng) - left), std::max(0, clip_y(rng) - bottom)),
                VENDOR_OK);
    }
    gr_SetDrawingTool(&gc_, coin(rng));
    gr_SetPixelSize(&gc_, size(rng));
    gr_SetPatternType(&gc_, GR_PATTERN_DASHED);
    gr_SetPatternIndex(&gc_, index(rng));
    gr_SetPatternStatus(&gc_, coin(rng));
    // Set directly to an arbitrary 32-bit value, which also tries phases that don't start on a
    // dash.
    gc_.patternPhase = static_cast<U32>(rng());
    // A colour of its own for each round, up to 0x2F9F, so drawing over an earlier line still
    // shows as a change.
    gc_.rgb = static_cast<COLOR>(0x2000 + round);
    gr_SetAbsPenPos(&gc_, x0, y0);
    // The reference starts from the pixels already there, because lines pile up until the canvas
    // is cleared after sixteen rounds.
    const std::vector<COLOR> before(pixels_.begin(), pixels_.end());
    const std::vector<COLOR> expected = reference_line(gc_, before, x0, y0, x1, y1);
    ASSERT_EQ(gr_DrawAbsLine(&gc_, x1, y1), VENDOR_OK);
    const std::vector<COLOR> got(pixels_.begin(), pixels_.end());
    ASSERT_EQ(got, expected) << "line " << x0 << "," << y0 << " to " << x1 << "," << y1 << " pen " << gc_.tool << "/"
                             << gc_.pixelSize << " dashes " << gc_.patternOn << "/" << gc_.patternIndex << " clip "
                             << gc_.clipLeft << "," << gc_.clipBottom << " to " << gc_.clipRight << "," << gc_.clipTop;
    // Counts the lines that changed something; without that, a run in which nothing met the canvas
    // would pass.
    lines += got != before ? 1 : 0;
    if (round % 16 == 15) pixels_.fill(kBack);
  }
  EXPECT_GT(lines, 1000) << "most lines reach the canvas";
}

TEST_F(Canvas, LinesAcrossTheWholeCoordinateRangeDrawTheirVisibleSteps) {
  ASSERT_EQ(gr_SetColor(&gc_, 4), VENDOR_OK);
  // From the smallest to the largest SINT dx is 2^32 - 1, which no longer fits in 32 signed bits.
  gr_SetAbsPenPos(&gc_, std::numeric_limits<SINT>::min(), 6);
  ASSERT_EQ(gr_DrawAbsLine(&gc_, std::numeric_limits<SINT>::max(), 6), VENDOR_OK);
  for (int x = 0; x < kW; ++x) EXPECT_EQ(at(x, 6), 0x1004) << x;
  EXPECT_EQ(count(0x1004), kW);
  pixels_.fill(kBack);
  // Step i of this diagonal lies at (min + i, min + i): the canvas's diagonal.
  gr_SetAbsPenPos(&gc_, std::numeric_limits<SINT>::min(), std::numeric_limits<SINT>::min());
  ASSERT_EQ(gr_DrawAbsLine(&gc_, std::numeric_limits<SINT>::max(), std::numeric_limits<SINT>::max()), VENDOR_OK);
  // The canvas is 40 wide but 30 high, so the diagonal leaves it at the top after kH pixels.
  for (int k = 0; k < kH; ++k) EXPECT_EQ(at(k, k), 0x1004) << k;
  EXPECT_EQ(count(0x1004), kH);
}

TEST_F(Canvas, PixelsLandYUpInsideTheClipOnly) {
  ASSERT_EQ(gr_SetColor(&gc_, 3), VENDOR_OK);
  EXPECT_EQ(gr_SetPixel(&gc_, 0, 0), VENDOR_OK);
  EXPECT_EQ(gr_SetPixel(&gc_, kW - 1, kH - 1), VENDOR_OK);
  // A pixel outside the bitmap is not an error: the call answers VENDOR_OK and draws nothing.
  EXPECT_EQ(gr_SetPixel(&gc_, kW, 0), VENDOR_OK);
  EXPECT_EQ(gr_SetPixel(&gc_, -1, 0), VENDOR_OK);
  EXPECT_EQ(gr_SetPixel(&gc_, 0, kH), VENDOR_OK);
  EXPECT_EQ(drawn(), (std::vector<std::pair<int, int>>{{0, 0}, {kW - 1, kH - 1}}));
  EXPECT_EQ(pixels_[0 * kW + kW - 1], 0x1003) << "the top-right pixel is the buffer's first row";
}

// The products are rounded, not cut off: the cosine of 30 degrees times 1024 is 886.8 and is held
// as 887. Negative angles keep their sign.
TEST_F(Canvas, RotationContextHoldsCosineAndSineTimes1024) {
  struct Case {
    double degrees;
    SLONG cosA, sinA, angle;
  } const cases[] = {{0, 1024, 0, 0}, {90, 0, 1024, 90}, {30, 887, 512, 30}, {-45, 724, -724, -45}, {180, -1024, 0, 180}};
  for (const Case& c : cases) {
    GP_ROTCONTEXT rc{};
    ASSERT_EQ(gr_SetRotationAngle(&rc, c.degrees), VENDOR_OK);
    EXPECT_EQ(rc.IntCosAngle, c.cosA) << c.degrees;
    EXPECT_EQ(rc.IntSinAngle, c.sinA) << c.degrees;
    EXPECT_EQ(rc.IntAngle, c.angle) << c.degrees;
    ASSERT_EQ(gr_ResetRotationContext(&rc), VENDOR_OK);
    EXPECT_EQ(rc.IntCosAngle, 1024);
    EXPECT_EQ(rc.IntSinAngle, 0);
  }
}

// Adds a polygon fill to the canvas. vsmem_ is the memory for the fill's vertices, and mask_ stays
// out of play until a test hangs it into the fill.
class Filler : public Canvas {
 protected:
  void SetUp() override {
    // The palette has to be in place first, or gr_SetColor below would refuse colour 9.
    Canvas::SetUp();
    ASSERT_EQ(gr_PolyFillInit(&fill_, kW, kH, vsmem_.data()), VENDOR_OK);
    ASSERT_EQ(gr_SetColor(&gc_, 9), VENDOR_OK);
  }
  // One call adds one ring. Rings gather in the fill until it is drawn, and the last point need
  // not repeat the first.
  void ring(std::vector<POINT> pts) {
    ASSERT_EQ(gr_PolyFillAddVertices(&fill_, pts.data(), static_cast<SINT>(pts.size())), VENDOR_OK);
  }
  GL_POLYFILL fill_{};
  std::array<SINT, GL_VSMEM_SINTS> vsmem_{};
  std::array<SINT, GL_VSMEM_SINTS> mask_{};
};

// Rows leave out the upper edge, so shapes stacked on one another don't paint a shared row twice,
// while columns take in both edges.
TEST_F(Filler, ARectangleFillsItsRowsHalfOpenAndItsColumnsWhole) {
  ring({{2, 3}, {12, 3}, {12, 8}, {2, 8}});
  ASSERT_EQ(gr_PolyFillDraw(&fill_, &gc_), VENDOR_OK);
  EXPECT_EQ(count(0x1009), 11 * 5) << "columns 2..12, rows 3..7";
  EXPECT_NE(at(2, 3), kBack);
  EXPECT_NE(at(12, 7), kBack);
  EXPECT_EQ(at(2, 8), kBack);
  EXPECT_EQ(at(1, 3), kBack);
  EXPECT_EQ(at(13, 3), kBack);
  EXPECT_TRUE(fill_.added.empty()) << "a drawn fill starts afresh";
  // Drawing with no rings added is allowed and must not fail.
  ASSERT_EQ(gr_PolyFillDraw(&fill_, &gc_), VENDOR_OK);
}

TEST_F(Filler, RingsOfOneFillFollowTheEvenOddRule) {
  ring({{0, 0}, {20, 0}, {20, 20}, {0, 20}});
  ring({{5, 5}, {5, 15}, {15, 15}, {15, 5}});  // a hole, clockwise
  ASSERT_EQ(gr_PolyFillDraw(&fill_, &gc_), VENDOR_OK);
  EXPECT_NE(at(2, 2), kBack);
  EXPECT_EQ(at(10, 10), kBack) << "inside the hole";
  // The hole's edge columns 5 and 15 stay painted because the spans on either side include their
  // ends. That leaves 420 - 90 = 330 pixels.
  EXPECT_NE(at(17, 17), kBack);
  // Columns 0..20 of rows 0..19, less columns 6..14 of the hole's rows 5..14.
  EXPECT_EQ(count(0x1009), 21 * 20 - 9 * 10);
}

TEST_F(Filler, FarVerticesAreCutToTheBitmap) {
  ring({{-100000, -100000}, {100000, -100000}, {100000, 100000}, {-100000, 100000}});
  ASSERT_EQ(gr_PolyFillDraw(&fill_, &gc_), VENDOR_OK);
  // The whole bitmap, 1200 pixels, is covered although no vertex lies inside it.
  EXPECT_EQ(count(0x1009), kW * kH);
}

// The order matters: attach the mask, clear it, add the rings, draw to mark them, and then paint
// the rest with the inverse call.
TEST_F(Filler, TheInverseMaskPaintsWhatNoRingCovered) {
  fill_.inversefillmask = mask_.data();
  // Filled with ones first, so the clearing has something to undo.
  mask_.fill(-1);
  ASSERT_EQ(gr_PolyFillClearInverseMask(&fill_), VENDOR_OK);
  ring({{0, 0}, {10, 0}, {10, 10}, {0, 10}});
  ASSERT_EQ(gr_PolyFillDraw(&fill_, &gc_), VENDOR_OK);
  EXPECT_EQ(count(0x1009), 0) << "with a mask the rings are only marked";
  ASSERT_EQ(gr_SetColor(&gc_, 4), VENDOR_OK);
  ASSERT_EQ(gr_PolyFillInverse(&fill_, &gc_), VENDOR_OK);
  // The ring marks columns 0 to 10 of rows 0 to 9, which leaves 1200 - 110 = 1090 pixels to paint.
  EXPECT_EQ(count(0x1004), kW * kH - 11 * 10);
  EXPECT_EQ(at(5, 5), kBack);
  EXPECT_EQ(at(11, 5), 0x1004);
  // Without a mask there is nothing to clear or to invert, so both calls refuse.
  fill_.inversefillmask = nullptr;
  EXPECT_EQ(gr_PolyFillClearInverseMask(&fill_), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(gr_PolyFillInverse(&fill_, &gc_), VENDOR_ERR_ARGUMENT);
}

// The cancel callback takes no argument, so its limit and its count live outside the test, which
// has to set both before the fill.
int s_cancelAt = 0;
int s_asked = 0;
// Says stop from call number s_cancelAt onwards; a limit of 1 stops at the first question.
S32 cancel_test() { return ++s_asked >= s_cancelAt ? TRUE : FALSE; }

TEST_F(Filler, TheCancelTestStopsTheFillBetweenRowBands) {
  s_asked = 0;
  s_cancelAt = 1;
  std::array<COLOR, 200 * 200> big{};
  GR_CONTEXT gc{};
  ASSERT_EQ(gr_InitGC(&gc, 200, 200, big.data()), VENDOR_OK);
  ASSERT_EQ(gr_SetColor(&gc, 9), VENDOR_OK);
  ASSERT_EQ(gr_PolyFillInit(&fill_, 200, 200, vsmem_.data()), VENDOR_OK);
  fill_.pfnCancel = cancel_test;
  // The top edge is at 200, not 199, because fills leave out the upper row; uncancelled, the box
  // would cover all 200 rows.
  const POINT box[] = {{0, 0}, {199, 0}, {199, 200}, {0, 200}};
  ASSERT_EQ(gr_PolyFillAddVertices(&fill_, box, 4), VENDOR_OK);
  EXPECT_EQ(gr_PolyFillDraw(&fill_, &gc), VENDOR_STOPPED);
  int rows = 0;
  // Column 0 speaks for its row, as the box starts at x 0 and the buffer was zero before the fill.
  for (int y = 0; y < 200; ++y) rows += big[static_cast<size_t>((199 - y) * 200)] != 0 ? 1 : 0;
  EXPECT_EQ(rows, 63) << "the first band of rows, then the test said stop";
  EXPECT_EQ(s_asked, 1);
}

TEST_F(Filler, TheVertexMemoryBoundsWhatAFillTakes) {
  // A point takes two SINTs, so this many fill the vertex memory to the last place and a single
  // further point overflows.
  std::vector<POINT> many(GL_VSMEM_SINTS / 2, POINT{1, 1});
  EXPECT_EQ(gr_PolyFillAddVertices(&fill_, many.data(), static_cast<SINT>(many.size())), VENDOR_OK);
  const POINT one{2, 2};
  EXPECT_EQ(gr_PolyFillAddVertices(&fill_, &one, 1), VENDOR_ERR_OVERFLOW);
  EXPECT_EQ(gr_PolyFillInit(&fill_, kW, kH, nullptr), VENDOR_ERR_ARGUMENT);
}

TEST_F(Canvas, OurOwnBitmapsPrintAtThePenLeavingTransparentPixels) {
  vendor_kit::install_own_bitmaps();
  gr_SetTranspAttr(&gc_, 0, 15);
  for (U32 id : {4u, 5u, 10u, 11u, 12u}) {
    SCOPED_TRACE(id);
    pixels_.fill(kBack);
    gr_SetAbsPenPos(&gc_, 2, 3);
    ASSERT_EQ(gr_PrintBitmapWithType(&gc_, id, 0), VENDOR_OK);
    const auto px = drawn();
    ASSERT_FALSE(px.empty());
    // The pen marks the lower-left corner of the bitmap, so its pixels lie up and to the right of
    // (2, 3), within 25 pixels each way.
    for (auto [x, y] : px) {
      EXPECT_GE(x, 2);
      EXPECT_GE(y, 3);
      EXPECT_LT(x, 2 + 25);
      EXPECT_LT(y, 3 + 25);
    }
    EXPECT_LT(px.size(), 25u * 25u) << "transparent pixels leave the background";
  }
  EXPECT_EQ(gr_PrintBitmapWithType(&gc_, 13, 0), VENDOR_ERR_ARGUMENT);
}

TEST_F(Canvas, AnInstalledBitmapPrintsItsRowsTopFirstAtTheZoom) {
  // 3 x 2: top row colours 1 0 2, bottom row 3 3 0.
  const U8 data[] = {0x10, 0x20, 0x33, 0x00};
  // Two pixels share a byte, high half first, and a row starts on a new byte: 0x10 0x20 reads 1 0
  // 2 and a filler, 0x33 0x00 reads 3 3 0 and a filler.
  ASSERT_EQ(gr_InitBitmap(20, 3, 2, data), VENDOR_OK);
  gr_SetTranspAttr(&gc_, 0, 15);
  gr_SetAbsPenPos(&gc_, 4, 4);
  ASSERT_EQ(gr_PrintBitmapWithType(&gc_, 20, 0), VENDOR_OK);
  // The data starts with the top row, which lands one above the pen; the bottom row lies at the
  // pen's own y.
  EXPECT_EQ(at(4, 5), 0x1001);
  EXPECT_EQ(at(5, 5), kBack);
  EXPECT_EQ(at(6, 5), 0x1002);
  EXPECT_EQ(at(4, 4), 0x1003);
  EXPECT_EQ(at(5, 4), 0x1003);
  EXPECT_EQ(at(6, 4), kBack);
  pixels_.fill(kBack);
  // Each pixel becomes a 2 by 2 block growing up and right from the pen. The single 1 of the top
  // row covers x 4 to 5 and y 6 to 7, and the two 3s make eight pixels.
  gr_SetBitmapZoom(&gc_, 2, 2);
  ASSERT_EQ(gr_PrintBitmapWithType(&gc_, 20, 0), VENDOR_OK);
  EXPECT_EQ(count(0x1001), 4);
  EXPECT_EQ(at(4, 6), 0x1001);
  EXPECT_EQ(at(5, 7), 0x1001);
  EXPECT_EQ(count(0x1003), 8);
}

}  // namespace
