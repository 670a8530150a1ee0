// Pieces the palette blits share (and their tests reach).
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

namespace mwl_blit {

// A destination box, upper bounds exclusive.
struct BOX {
  S32 x0, x1, y0, y1;
};

// A box corner as a pixel: NaN becomes 0, huge values are held at ±1e9.
S32 s32ToPixel(double d);
// Blend of premultiplied 8-bit channel values onto an RGB565 pixel, the old
// pixel weighted k / 256.
COLOR colorBlend(COLOR D, U32 u32Red, U32 u32Green, U32 u32Blue, U32 k);
// [min, max) clipped to the pane and the bitmap; false when empty.
bool bClipBox(const BITMAP* pDest, S32 s32MinX, S32 s32MaxX, S32 s32MinY, S32 s32MaxY, int s32ClipXLeft,
              int s32ClipYBottom, int s32ClipWidth, int s32ClipHeight, BOX* pBox);

// The box of four corners (u, v) (every pair of us and vs) turned by the
// cosine c and sine s about the pane centre (cx, cy), each rounded as
// trunc(value + 0.5), then clipped as above; false when empty.
bool bTurnedBox(const BITMAP* pDest, S32 cx, S32 cy, double c, double s, const double us[2], const double vs[2],
                int s32ClipXLeft, int s32ClipYBottom, int s32ClipWidth, int s32ClipHeight, BOX* pBox);

}  // namespace mwl_blit
