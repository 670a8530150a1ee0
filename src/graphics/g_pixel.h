// Single pixels of a BITMAP: plain, clipped and alpha-blended writes, and
// direct access in physical coordinates.
//
// Pixel alpha rule (pixels, and the alpha lines and boxes): u8Alpha is the
// weight of the pixel already in the bitmap. 0 writes the colour as it is;
// otherwise each channel, in its own width, becomes
// (new x (256 - a) + old x a) >> 8.
#pragma once

#include <cstddef>

#include "runtime/bitmap.h"
#include "runtime/types.h"

// The first pixel of buffer row nRow (counted from the top).
inline COLOR* G_PIXEL_pcolRow(const BITMAP* pBitmap, S32 nRow) {
  return reinterpret_cast<COLOR*>(pBitmap->pBuffer) +
         static_cast<std::ptrdiff_t>(nRow) * static_cast<std::ptrdiff_t>(pBitmap->__u32PixelWidthOfBuffer);
}

// Buffer row of logical row nY.
inline S32 G_PIXEL_s32Row(const BITMAP* pBitmap, PIXEL nY) { return pBitmap->pixels_high_full_screen - 1 - nY; }

// The pixel alpha rule for one pixel.
inline COLOR G_PIXEL_colorBlend(COLOR colorNew, COLOR colorOld, U8 u8Alpha) {
  if (u8Alpha == 0) return colorNew;
  const U32 a = u8Alpha;
  const U32 na = 256u - a;
  const U32 r = (((colorNew >> 11) & 0x1Fu) * na + ((colorOld >> 11) & 0x1Fu) * a) >> 8;
  const U32 g = (((colorNew >> 5) & 0x3Fu) * na + ((colorOld >> 5) & 0x3Fu) * a) >> 8;
  const U32 b = ((colorNew & 0x1Fu) * na + (colorOld & 0x1Fu) * a) >> 8;
  return static_cast<COLOR>((r << 11) | (g << 5) | b);
}

// True when logical (nX, nY) lies inside the clip rectangle (bounds inclusive).
inline bool G_PIXEL_bInClip(const BITMAP* pBitmap, PIXEL nX, PIXEL nY) {
  return nX >= pBitmap->s32ClipLeft && nX <= pBitmap->s32ClipRight && nY >= pBitmap->s32ClipBottom &&
         nY <= pBitmap->s32ClipTop;
}

// Writes the colour at logical (nX, nY) when it lies inside the clip rectangle.
void G_PIXEL_vPut(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color);
// The same clip test, then the colour blended by the pixel alpha rule.
void G_PIXEL_vPutAlpha(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color, U8 u8Alpha);
// Physical coordinates (nY = row from the top), no clip and no bounds test.
void G_PIXEL_vPutDirect(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color);
COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSrc, PIXEL nX, PIXEL nY);
