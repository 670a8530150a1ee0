// The tests' search for a drawn text on a screen: a pattern stands where all its ink is in its
// colour and none of its box's untouched pixels is, anchors count bottom-up, and a search finds
// the first place row by row within bounds that count both ends.
#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "support/png_decode.h"
#include "support/screen_pattern.h"

namespace {

using test_support::PatternPx;

constexpr std::uint32_t kInk = 0xFFFFFF;

test_support::DecodedPng black_screen() {
  test_support::DecodedPng img;
  img.width = 800;
  img.height = 480;
  img.rgb.assign(800 * 480 * 3, 0);
  return img;
}

void set(test_support::DecodedPng* img, int x, int y, std::uint32_t rgb) {
  std::uint8_t* p = img->rgb.data() + (static_cast<size_t>(479 - y) * 800 + x) * 3;
  p[0] = static_cast<std::uint8_t>(rgb >> 16);
  p[1] = static_cast<std::uint8_t>(rgb >> 8);
  p[2] = static_cast<std::uint8_t>(rgb);
}

// An L of three ink pixels with one untouched pixel of its box beside it.
const std::vector<PatternPx> kInkPx{{0, 0, kInk}, {1, 0, kInk}, {0, 1, kInk}};
const std::vector<PatternPx> kClearPx{{1, 1, kInk}};

void draw(test_support::DecodedPng* img, int ax, int ay) {
  for (const PatternPx& p : kInkPx) set(img, ax + p.dx, ay + p.dy, p.rgb);
}

TEST(ScreenPattern, StandsOnlyAtItsAnchorCountedBottomUp) {
  test_support::DecodedPng img = black_screen();
  draw(&img, 100, 20);
  EXPECT_TRUE(test_support::pattern_at(img, kInkPx, kClearPx, 100, 20));
  // Row 479 - 20 from the top holds it, not row 20.
  EXPECT_EQ(img.at(100, 459), kInk);
  for (const auto& [dx, dy] : std::vector<std::pair<int, int>>{{-1, 0}, {1, 0}, {0, -1}, {0, 1}})
    EXPECT_FALSE(test_support::pattern_at(img, kInkPx, kClearPx, 100 + dx, 20 + dy)) << dx << "," << dy;
  // An ink pixel of another colour.
  set(&img, 101, 20, 0xFFFFFE);
  EXPECT_FALSE(test_support::pattern_at(img, kInkPx, kClearPx, 100, 20));
}

TEST(ScreenPattern, AnUntouchedPixelInTheTextsColourOrAPixelOffTheScreenIsNoMatch) {
  test_support::DecodedPng img = black_screen();
  draw(&img, 100, 20);
  set(&img, 101, 21, kInk);  // white text on white: it would match anywhere
  EXPECT_FALSE(test_support::pattern_at(img, kInkPx, kClearPx, 100, 20));
  // At the screen's corners part of the pattern falls off it.
  test_support::DecodedPng edge = black_screen();
  draw(&edge, 798, 478);
  EXPECT_TRUE(test_support::pattern_at(edge, kInkPx, kClearPx, 798, 478));
  set(&edge, 799, 0, kInk);  // its (1, 0) pixel would be off the right edge
  set(&edge, 799, 1, kInk);
  EXPECT_FALSE(test_support::pattern_at(edge, kInkPx, kClearPx, 799, 0));
  EXPECT_FALSE(test_support::pattern_at(edge, kInkPx, kClearPx, 0, -1));
  EXPECT_FALSE(test_support::pattern_at(edge, {}, kClearPx, 798, 478));
  EXPECT_FALSE(test_support::pattern_at(edge, kInkPx, {}, 798, 478));
}

TEST(ScreenPattern, ASearchFindsTheLowestThenLeftmostPlaceWithinBoundsCountingBothEnds) {
  test_support::DecodedPng img = black_screen();
  draw(&img, 300, 40);
  draw(&img, 200, 60);
  draw(&img, 100, 40);
  int x = -1, y = -1;
  ASSERT_TRUE(test_support::find_pattern(img, kInkPx, kClearPx, 0, 0, 779, 459, &x, &y));
  EXPECT_EQ(x, 100);
  EXPECT_EQ(y, 40);
  struct Case {
    int x0, y0, x1, y1;
    bool found;
    int x, y;
  };
  const Case cases[] = {
      {100, 40, 100, 40, true, 100, 40},   // the bounds on the place itself
      {101, 40, 300, 40, true, 300, 40},   // just past the first: the next in its row
      {101, 40, 299, 40, false, 0, 0},     // both ends one short
      {301, 0, 799, 479, false, 0, 0},
      {0, 41, 799, 60, true, 200, 60},     // the rows above the first ones
      {0, 41, 799, 59, false, 0, 0},
      {200, 60, 200, 60, true, 200, 60},
  };
  for (const Case& c : cases) {
    x = y = -1;
    EXPECT_EQ(test_support::find_pattern(img, kInkPx, kClearPx, c.x0, c.y0, c.x1, c.y1, &x, &y), c.found)
        << c.x0 << "," << c.y0 << " to " << c.x1 << "," << c.y1;
    if (c.found) {
      EXPECT_EQ(x, c.x);
      EXPECT_EQ(y, c.y);
    }
  }
}

}  // namespace
