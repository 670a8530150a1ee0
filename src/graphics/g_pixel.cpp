/*
 * Reads and writes single pixels: the clipped writes take logical coordinates and convert the row
 * themselves, while the direct accesses take a buffer row and rely on the caller for valid
 * coordinates.
 */
#include "graphics/g_pixel.h"

void G_PIXEL_vPut(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color) {
  if (!G_PIXEL_bInClip(pDest, nX, nY)) return;
  G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, nY))[nX] = color;
}

void G_PIXEL_vPutAlpha(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color, U8 u8Alpha) {
  if (!G_PIXEL_bInClip(pDest, nX, nY)) return;
  COLOR* p = G_PIXEL_pcolRow(pDest, G_PIXEL_s32Row(pDest, nY)) + nX;
  *p = G_PIXEL_colorBlend(color, *p, u8Alpha);
}

void G_PIXEL_vPutDirect(const BITMAP* pDest, PIXEL nX, PIXEL nY, COLOR color) {
  G_PIXEL_pcolRow(pDest, nY)[nX] = color;
}

COLOR G_PIXEL_colorGetPhysicalPixel(const BITMAP* pSrc, PIXEL nX, PIXEL nY) { return G_PIXEL_pcolRow(pSrc, nY)[nX]; }
