/*
 * Compares a sparse list of pixels with a decoded screen. The search tries one anchor after
 * another, and each try stops at the first pixel that disagrees, so most of the cost is in the
 * anchors tried.
 */
#include "support/screen_pattern.h"

namespace test_support {

namespace {

// The pixel of column x, bottom-up row y as 0xRRGGBB, or false off the screen.
inline bool pixel(const DecodedPng& img, int x, int y, std::uint32_t* rgb) {
  // Bottom-up row 0 is picture row 479; the bounds check below uses the converted row.
  const int row = 479 - y;
  if (x < 0 || x >= img.width || row < 0 || row >= img.height) return false;
  const std::uint8_t* p = img.rgb.data() + (static_cast<size_t>(row) * img.width + x) * 3;
  *rgb = (std::uint32_t{p[0]} << 16) | (std::uint32_t{p[1]} << 8) | p[2];
  return true;
}

}  // namespace

bool pattern_at(const DecodedPng& img, const std::vector<PatternPx>& ink, const std::vector<PatternPx>& clear,
                int ax, int ay) {
  if (ink.empty() || clear.empty()) return false;
  std::uint32_t rgb = 0;
  for (const PatternPx& p : ink)
    if (!pixel(img, ax + p.dx, ay + p.dy, &rgb) || rgb != p.rgb) return false;
  for (const PatternPx& p : clear)
    if (!pixel(img, ax + p.dx, ay + p.dy, &rgb) || rgb == p.rgb) return false;
  return true;
}

bool find_pattern(const DecodedPng& img, const std::vector<PatternPx>& ink, const std::vector<PatternPx>& clear,
                  int x0, int y0, int x1, int y1, int* ax, int* ay) {
  // With several matches, the lowest row on the screen wins, then the leftmost column.
  for (int y = y0; y <= y1; ++y)
    for (int x = x0; x <= x1; ++x)
      if (pattern_at(img, ink, clear, x, y)) {
        *ax = x;
        *ay = y;
        return true;
      }
  return false;
}

}  // namespace test_support
