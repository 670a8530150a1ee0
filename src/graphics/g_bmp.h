// Whole bitmaps and blocks: fill and the block copies.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// Colour value meaning "no colour is transparent" for G_BMP_vCopyPhysicalToLogical.
inline constexpr COLOR G_BMP_NO_TRANSPARENCY = 0xFFFE;

// Every pixel of the buffer, padding included, becomes the colour (no clip).
void G_BMP_vSet(const BITMAP* pDest, const COLOR color);

// Copies a vertical band: for each buffer row r from 0 to the source's
// pixels_high_full_screen - 1, the u32Length pixels at column pixSource of
// source row r go to column pixDestination of destination row r. No clip.
// Source and destination may be the same bitmap, and the two bands may overlap.
void G_BMP_vCopyRegion(BITMAP* pbitmapSource, BITMAP* pbitmapDestination, PIXEL pixSource, PIXEL pixDestination,
                       U32 u32Length);

// Copies the u32Width x u32Height rectangle whose lower-left corner is
// pLogicalSrc in the source to the rectangle whose lower-left corner is
// pLogicalDest in the destination, row by row from the top. No clip.
void G_BMP_vPlaceLogicalOnLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest, const BITMAP* pSrcBitmap,
                                  const POINT* pLogicalSrc, U32 u32Width, U32 u32Height);

// Copies the u32Width x u32Height block whose top-left pixel is physical
// pSrc in the source so that its lower-left corner lands on logical
// pLogicalDest, keeping its orientation, pixel by pixel through the clip.
// Source pixels equal to colorTransparency are skipped, unless it is
// G_BMP_NO_TRANSPARENCY.
void G_BMP_vCopyPhysicalToLogical(const BITMAP* pDestBitmap, const POINT* pLogicalDest, const BITMAP* pSrcBitmap,
                                  const POINT* pSrc, U32 u32Width, U32 u32Height, const COLOR colorTransparency);
