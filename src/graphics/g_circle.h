// Circles on a BITMAP, given by their centre and diameter D (radius D / 2),
// traced by a midpoint circle of D half-pixels whose offsets are halved.
// The outlines need a diameter of at least 1.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// Outline; each point is clamped into the bitmap (0 .. pixels_wide - 1,
// 0 .. pixels_high - 1) before the clipped write, so a circle running off
// the bitmap leaves its points along the edges.
void G_CIRCLE_vDraw(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Diameter);
// Outline without the clamping (clipped only).
void G_CIRCLE_vDrawWithNoBound(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Diameter);
// Filled circle of horizontal lines.
void G_CIRCLE_vDrawFilled(BITMAP* pDest, COLOR color, POINT* pCenter, U32 u32Diameter);
