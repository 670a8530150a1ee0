// An 800 x 480 page in the display's bitmap format, for draw functions under
// test: filled with one colour, read back a pixel at a time (y up).
#pragma once

#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_pixel.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

namespace test_support {

struct ScreenPage {
  BITMAP bmp{};
  std::vector<U32> words;
  explicit ScreenPage(COLOR fill = 0) {
    words.assign(800 * 480 / 2 + 2, 0);
    G_BUFFERS_pCreateBitmap(800, 480, &bmp, words.data());
    if (fill != 0) G_BMP_vSet(&bmp, fill);
  }
  COLOR at(S32 x, S32 y) const { return G_PIXEL_colorGetPhysicalPixel(&bmp, x, G_PIXEL_s32Row(&bmp, y)); }
};

}  // namespace test_support
