/*
 * Fills or blends a run of RGB565 pixels in place, with single pixels at the ends so that the wide
 * middle steps start on an aligned address.
 */
#include "graphics/span/g_span.h"

#include <cstdint>
#include <cstring>

#include "graphics/g_pixel.h"

namespace {

// Eight pixels blended together, channel by channel in 16-bit lanes:
// new x (256 - a) + old x a stays below 2^16 in every channel (63 x 256).
inline void blend8(COLOR* p, COLOR color, U8 u8Alpha) {
  const U16 a = u8Alpha;
  // The alpha weights the old pixel: the two weights sum to 256, so blending a colour onto itself
  // leaves it unchanged (31 x 256 >> 8 = 31).
  const U16 na = static_cast<U16>(256 - a);
  const U16 newR = static_cast<U16>(((color >> 11) & 0x1F) * na);
  const U16 newG = static_cast<U16>(((color >> 5) & 0x3F) * na);
  const U16 newB = static_cast<U16>((color & 0x1F) * na);
  U16 lanes[8];
  std::memcpy(lanes, p, sizeof lanes);
  for (U16& old : lanes) {
    const U16 r = static_cast<U16>((newR + ((old >> 11) & 0x1F) * a) >> 8);
    const U16 g = static_cast<U16>((newG + ((old >> 5) & 0x3F) * a) >> 8);
    const U16 b = static_cast<U16>((newB + (old & 0x1F) * a) >> 8);
    old = static_cast<U16>((r << 11) | (g << 5) | b);
  }
  std::memcpy(p, lanes, sizeof lanes);
}

}  // namespace

void G_SPAN_vFill(COLOR* p, U32 u32Count, COLOR color) {
  if (u32Count == 0) return;
  if ((reinterpret_cast<uintptr_t>(p) & 3u) != 0) {
    *p++ = color;
    --u32Count;
  }
  // Both halves hold the same colour, so byte order does not matter.
  const U32 pair = static_cast<U32>(color) | (static_cast<U32>(color) << 16);
  for (; u32Count >= 2; u32Count -= 2, p += 2) std::memcpy(p, &pair, sizeof pair);
  if (u32Count != 0) *p = color;
}

void G_SPAN_vBlend(COLOR* p, U32 u32Count, COLOR color, U8 u8Alpha) {
  // Alpha 0 gives the old pixel no weight, so a plain fill suffices.
  if (u8Alpha == 0) {
    G_SPAN_vFill(p, u32Count, color);
    return;
  }
  // From an address ending in 0xA, three pixels reach the boundary; a shorter span ends here.
  for (; u32Count != 0 && (reinterpret_cast<uintptr_t>(p) & 15u) != 0; --u32Count, ++p) {
    *p = G_PIXEL_colorBlend(color, *p, u8Alpha);
  }
  for (; u32Count >= 8; u32Count -= 8, p += 8) blend8(p, color, u8Alpha);
  for (; u32Count != 0; --u32Count, ++p) *p = G_PIXEL_colorBlend(color, *p, u8Alpha);
}
