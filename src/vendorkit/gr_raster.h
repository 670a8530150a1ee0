// Pixel plumbing shared by the kit's drawing calls.
#pragma once

#include "vendorkit/gr_graphics.h"

namespace vendor_kit {

// The palette handed over at set-up, or null.
const COLOR* palette();

// One pixel at (x, y), y up, when it lies in the clip area.
inline void plot(const GR_CONTEXT& gc, SINT x, SINT y, COLOR rgb) {
  if (x < gc.clipLeft || x > gc.clipRight || y < gc.clipBottom || y > gc.clipTop) return;
  gc.pixels[static_cast<size_t>(gc.height - 1 - y) * static_cast<size_t>(gc.width) + static_cast<size_t>(x)] = rgb;
}

// A run of pixels from x0 to x1 on row y, cut to the clip area.
inline void span(const GR_CONTEXT& gc, SINT x0, SINT x1, SINT y, COLOR rgb) {
  if (y < gc.clipBottom || y > gc.clipTop) return;
  if (x0 < gc.clipLeft) x0 = gc.clipLeft;
  if (x1 > gc.clipRight) x1 = gc.clipRight;
  COLOR* row = gc.pixels + static_cast<size_t>(gc.height - 1 - y) * static_cast<size_t>(gc.width);
  for (SINT x = x0; x <= x1; ++x) row[x] = rgb;
}

// A bitmap installed in the kit: 4-bit pixels, rows padded to whole bytes,
// the first pixel of a byte in its high half, the top row first.
inline constexpr U32 KIT_BITMAP_MAX_SIDE = 64;
struct KIT_BITMAP {
  U32 width = 0;
  U32 height = 0;
  U8 data[(KIT_BITMAP_MAX_SIDE * 4 + 7) / 8 * KIT_BITMAP_MAX_SIDE] = {};
};
// Copies bitmap `id` out, or false when none is installed.
bool find_bitmap(U32 id, KIT_BITMAP* out);
// Installs (or replaces) bitmap `id`; false when it is too large.
bool store_bitmap(U32 id, U32 width, U32 height, const U8* data);
// Forgets every installed bitmap.
void forget_bitmaps();
// Installs the kit's own bitmaps: track points 4 and 5, port 10, tide 11, current 12.
void install_own_bitmaps();

}  // namespace vendor_kit
