/*
 * Draws a dashed horizontal or vertical line by clamping its ends to the full-screen clip
 * rectangle, then walking from start to end with one pattern bit per pixel. The clamping must come
 * first, because G_PIXEL_vPutDirect tests no bounds.
 */
#include <algorithm>

#include "graphics/g_line.h"
#include "graphics/g_pixel.h"

void G_LINE_vDrawPatterned(BITMAP* pDest, COLOR color, POINT* pStart, POINT* pEnd, PATTERN pattern) {
  const bool horizontal = pStart->y == pEnd->y;
  if (!horizontal && pStart->x != pEnd->x) return;

  const PIXEL left = pDest->s32ClipLeft_full_screen;
  const PIXEL right = pDest->s32ClipRight_full_screen;
  const PIXEL bottom = pDest->s32ClipBottom_full_screen;
  const PIXEL top = pDest->s32ClipTop_full_screen;
  if (horizontal) {
    if (pStart->y < bottom || pStart->y > top) return;
    pStart->x = std::clamp(pStart->x, left, right);
    pEnd->x = std::clamp(pEnd->x, left, right);
  } else {
    if (pStart->x < left || pStart->x > right) return;
    pStart->y = std::clamp(pStart->y, bottom, top);
    pEnd->y = std::clamp(pEnd->y, bottom, top);
  }

  // A single point is written whatever the pattern holds.
  if (pStart->x == pEnd->x && pStart->y == pEnd->y) {
    G_PIXEL_vPutDirect(pDest, pStart->x, G_PIXEL_s32Row(pDest, pStart->y), color);
    return;
  }

  // Repeats the 16 bits in both halves, so 0xF0F0 becomes 0xF0F0F0F0. The first bit falls on the
  // clamped start, so clipping that end shifts the dashes.
  const U32 bits = static_cast<U32>(pattern) * 0x10001u;
  U32 mask = 0x80000000u;
  const PIXEL stepX = horizontal ? (pEnd->x > pStart->x ? 1 : -1) : 0;
  const PIXEL stepY = horizontal ? 0 : (pEnd->y > pStart->y ? 1 : -1);
  const S32 count = horizontal ? std::abs(pEnd->x - pStart->x) + 1 : std::abs(pEnd->y - pStart->y) + 1;
  PIXEL x = pStart->x;
  PIXEL y = pStart->y;
  for (S32 i = 0; i < count; ++i, x += stepX, y += stepY) {
    if ((bits & mask) != 0) G_PIXEL_vPutDirect(pDest, x, G_PIXEL_s32Row(pDest, y), color);
    mask = (mask == 1u) ? 0x80000000u : mask >> 1;
  }
}
