// A bitmap over a buffer of the test's own, with helpers to read it back in
// logical coordinates.
#pragma once

#include <set>
#include <utility>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"

struct Canvas {
  BITMAP bmp{};
  std::vector<U32> words;

  Canvas(U32 w, U32 h, COLOR background = 0) {
    words.assign((((w + 1) & ~1u) * ((h + 1) & ~1u)) / 2 + 1, 0);
    G_BUFFERS_pCreateBitmap(w, h, &bmp, words.data());
    G_BMP_vSet(&bmp, background);
  }

  COLOR at(PIXEL x, PIXEL y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }

  // Logical points whose pixel differs from the background.
  std::set<std::pair<int, int>> painted(COLOR background = 0) const {
    std::set<std::pair<int, int>> out;
    for (int y = 0; y < bmp.pixels_high; ++y) {
      for (int x = 0; x < bmp.pixels_wide; ++x) {
        if (at(x, y) != background) out.insert({x, y});
      }
    }
    return out;
  }
};

using PointSet = std::set<std::pair<int, int>>;
