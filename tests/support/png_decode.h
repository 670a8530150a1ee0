// Test helper: a PNG decoder of our own, independent of libpng (only zlib inflates), so that a test
// checks a PNG written by libpng with a reader that shares none of its code.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace test_support {

struct DecodedPng {
  int width = 0;
  int height = 0;
  std::vector<std::uint8_t> rgb;  // width x height x 3, rows top first
  // The pixel at column x of row y (from the top) as 0xRRGGBB.
  std::uint32_t at(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return (std::uint32_t{rgb[i]} << 16) | (std::uint32_t{rgb[i + 1]} << 8) | rgb[i + 2];
  }
};

// Decodes an 8-bit RGB PNG without interlace (every chunk's CRC checked, the
// five row filters undone); false, with the reason in *error, for anything
// else.
bool decode_png(const std::string& pngPath, DecodedPng* out, std::string* error);

// A copy of the running unit's 800 x 480 screen PNG at `png`, made at `copy`
// and decoded; tried again while the unit rewrites the file (20 times,
// 50 ms apart).
bool snapshot_screen(const std::string& png, const std::string& copy, DecodedPng* img);

// RGB565 widened to 8 bits a channel the way a PNG screen holds it.
inline std::uint32_t rgb565_to_rgb888(std::uint16_t c) {
  const std::uint32_t r = (c >> 11) & 0x1F, g = (c >> 5) & 0x3F, b = c & 0x1F;
  return (((r << 3) | (r >> 2)) << 16) | (((g << 2) | (g >> 4)) << 8) | ((b << 3) | (b >> 2));
}

// The pixels of colour `rgb` (0xRRGGBB) in the rectangle x0..x1, y0..y1 of
// the picture (rows from the top), bounds included.
inline int count_rgb(const DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

// 0xRRGGBB narrowed to RGB565.
inline std::uint32_t rgb888_to_rgb565(std::uint32_t rgb) {
  return ((rgb >> 19) & 0x1F) << 11 | ((rgb >> 10) & 0x3F) << 5 | ((rgb >> 3) & 0x1F);
}

// A running unit's 800 x 480 screen PNG as it is now (decoded from a copy:
// the unit rewrites the file); false when it is not there or not whole.
bool grab_screen(const std::string& png, DecodedPng* img);

}  // namespace test_support
