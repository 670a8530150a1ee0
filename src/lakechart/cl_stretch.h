// The stretch-copy of the lake-chart renderer: a rectangle of an 8-bit source
// picture (bottom row first, colours as blue, green, red, reserved quads)
// painted into a rectangle of a bitmap, shrunk or enlarged in 8.8 fixed
// point (14 fraction bits beyond 1.5 times across), its colours found in or
// added to the bitmap's palette. Rectangles count y from the top. A source's
// quad table holds 256 quads, whatever colorCount says.
#pragma once

#include <cstdint>

#include "lakechart/chartlib.h"

struct BmBitmap;
struct PaletteMap;

// Right and bottom exclusive.
struct CL_RECT {
  int left;
  int top;
  int right;
  int bottom;
};

// Into the render buffer of `pInstance`. Always 0.
int StretchQVBits(ClInstance* pInstance, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc, int hSrc,
                  const unsigned char* pBits, int srcHeight, int srcWidth, int colorCount, const unsigned char* pQuads);
// Into `pDst`; with bTransparent, source pixels whose quad has the blue,
// green and red of pTransparent[0..2] are not painted. Always 0.
int TransparentStretchQVBits(BmBitmap* pDst, int xDst, int yDst, int wDst, int hDst, int xSrc, int ySrc, int wSrc,
                             int hSrc, const unsigned char* pBits, int srcHeight, int srcWidth, int colorCount,
                             const unsigned char* pQuads, CL_BOOL bTransparent, const unsigned char* pTransparent);

// The steps. Clipping moves the edges of the other rectangle by the scaled
// overhang (ratios in 8.8, or 14 fraction bits for the OZ forms).
void ClipRectangles(CL_RECT* src, CL_RECT* dst, int srcHeight, int srcWidth, int dstHeight, int dstWidth, int rx, int ry);
void ClipRectanglesOZ(CL_RECT* src, CL_RECT* dst, int srcHeight, int srcWidth, int dstHeight, int dstWidth, int rx,
                      int ry);

// What the copy steps share: bottom-up rectangles and the colour lookup.
struct StretchJob {
  CL_RECT src;  // bottom-up rows
  CL_RECT dst;  // bottom-up rows
  int srcWidth;
  int srcHeight;
  int rx;
  int ry;
  const unsigned char* pBits;
  const unsigned char* pQuads;
  int colorCount;
  BmBitmap* target;
  PaletteMap* map;
  CL_BOOL bTransparent;
  const unsigned char* pTransparent;
};
// Every source pixel once, forward; a later source row landing on the same
// destination row wins only with a colour nearer to its scaled copy.
void ShrinkCopyBitmap(const StretchJob* job);
// Every destination pixel once, backward, 8.8 ratios.
void ExpandCopyBitmap(const StretchJob* job);
// The same with 14 fraction bits.
void ExpandCopyBitmapOZ(const StretchJob* job);
