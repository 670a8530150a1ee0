// The record of pen calls: what it keeps, in which order, with which pen
// state, and that it keeps nothing outside its life or from other threads.
#include <gtest/gtest.h>

#include <array>
#include <thread>

#include "vendorkit/gr_pen_record.h"
#include "vendorkit/gr_raster.h"

namespace {

// Each test gets a fresh kit: the reset before and after keeps pen state from carrying over to the
// next test. The context draws into pixels_, whose 400 entries are its 20 x 20 pixels.
class PenRecord : public ::testing::Test {
 protected:
  void SetUp() override {
    vendor_kit::reset();
    palette_.fill(0x1234);
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    ASSERT_EQ(gr_InitGC(&gc_, 20, 20, pixels_.data()), VENDOR_OK);
  }
  void TearDown() override { vendor_kit::reset(); }

  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  std::array<COLOR, 400> pixels_{};
  GR_CONTEXT gc_{};
};

TEST_F(PenRecord, KeepsEveryPenCallInOrderWithTheLineState) {
  GR_PEN_RECORD record;
  gr_SetColor(&gc_, GR_DIRECT_COLOR | 0xF800u);
  gr_SetDrawingTool(&gc_, 1);
  gr_SetPixelSize(&gc_, 3);
  gr_SetPatternType(&gc_, GR_PATTERN_DASHED);
  gr_SetPatternIndex(&gc_, 2);
  // The reset comes after the type and index are set, yet the line below is still expected to be
  // dashed with index 2, so it must leave both in place.
  gr_ResetPattern(&gc_);
  gr_SetPatternStatus(&gc_, 1);
  gr_SetAbsPenPos(&gc_, 2, 3);
  gr_DrawAbsLine(&gc_, 12, 7);
  gr_PrintBitmapWithType(&gc_, 4, 9);

  const auto& c = record.calls();
  // This has to stop the test on a mismatch, since the checks below index up to c[9]. The
  // gr_InitGC call in SetUp came before the record and is not counted.
  ASSERT_EQ(c.size(), 10u);
  const GR_PEN_OP ops[] = {GR_PEN_OP::SET_COLOR,     GR_PEN_OP::DRAWING_TOOL,  GR_PEN_OP::PIXEL_SIZE,
                           GR_PEN_OP::PATTERN_TYPE,  GR_PEN_OP::PATTERN_INDEX, GR_PEN_OP::RESET_PATTERN,
                           GR_PEN_OP::PATTERN_STATUS, GR_PEN_OP::PEN_POS,      GR_PEN_OP::DRAW_LINE,
                           GR_PEN_OP::PRINT_BITMAP};
  for (size_t i = 0; i < c.size(); ++i) {
    EXPECT_EQ(c[i].op, ops[i]) << i;
    EXPECT_EQ(c[i].gc, &gc_) << i;
  }
  EXPECT_EQ(c[0].arg0, S64{GR_DIRECT_COLOR | 0xF800u});
  EXPECT_EQ(c[2].arg0, 3);
  EXPECT_EQ(c[7].arg0, 2);
  EXPECT_EQ(c[7].arg1, 3);
  const GR_PEN_CALL& line = c[8];
  // A line's start is the pen position before the call, here (2, 3), while arg0 and arg1 hold its
  // end, (12, 7).
  EXPECT_EQ(line.fromX, 2);
  EXPECT_EQ(line.fromY, 3);
  EXPECT_EQ(line.arg0, 12);
  EXPECT_EQ(line.arg1, 7);
  EXPECT_EQ(line.color, GR_DIRECT_COLOR | 0xF800u);
  EXPECT_EQ(line.width, 3);
  EXPECT_EQ(line.dashed, TRUE);
  EXPECT_EQ(line.patternIndex, 2u);
  // The bitmap is printed where the line left the pen.
  EXPECT_EQ(c[9].fromX, 12);
  EXPECT_EQ(c[9].fromY, 7);
  EXPECT_EQ(c[9].arg0, 4);
  EXPECT_EQ(c[9].arg1, 9);
  // Of the ten calls, lines() returns just the one DRAW_LINE.
  ASSERT_EQ(record.lines().size(), 1u);
}

TEST_F(PenRecord, OnePixelToolAndPlainPatternRecordWidthOneSolid) {
  GR_PEN_RECORD record;
  gr_SetPixelSize(&gc_, 4);  // tool 0: the size does not apply
  gr_SetPatternType(&gc_, 7);
  gr_SetPatternStatus(&gc_, 1);  // a pattern other than the short dashes
  gr_SetAbsPenPos(&gc_, 0, 0);
  gr_DrawAbsLine(&gc_, 5, 0);
  const auto lines = record.lines();
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0].width, 1);
  EXPECT_EQ(lines[0].dashed, FALSE);
}

TEST_F(PenRecord, RefusedCallsAndCallsOutsideItsLifeOrThreadAreNotKept) {
  gr_SetAbsPenPos(&gc_, 1, 1);  // before the record
  GR_PEN_RECORD record;
  EXPECT_NE(gr_SetPixelSize(&gc_, 0), VENDOR_OK);
  EXPECT_NE(gr_SetDrawingTool(&gc_, 2), VENDOR_OK);
  // Palette indexes run from 0 to GR_PALETTE_ENTRIES - 1, so this is the first one past the end.
  EXPECT_NE(gr_SetColor(&gc_, GR_PALETTE_ENTRIES), VENDOR_OK);
  // The thread draws on its own context and pixels, so it shares neither with the test's thread.
  std::thread other([] {
    GR_CONTEXT gc{};
    std::array<COLOR, 16> px{};
    gr_InitGC(&gc, 4, 4, px.data());
    gr_SetAbsPenPos(&gc, 0, 0);
    gr_DrawAbsLine(&gc, 3, 3);
  });
  // Joining first ensures the thread's calls have all been made before the record is checked for
  // them.
  other.join();
  EXPECT_TRUE(record.calls().empty());
  {
    GR_PEN_RECORD inner;  // a nested record takes the calls while it lives
    gr_SetAbsPenPos(&gc_, 4, 4);
    EXPECT_EQ(inner.calls().size(), 1u);
  }
  gr_SetAbsPenPos(&gc_, 5, 5);
  // Once inner is gone, calls reach the outer record again, which holds (5, 5) but not the (4, 4)
  // that inner took.
  ASSERT_EQ(record.calls().size(), 1u);
  EXPECT_EQ(record.calls()[0].arg0, 5);
}

}  // namespace
