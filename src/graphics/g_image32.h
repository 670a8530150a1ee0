// Pictures with their own colours: RGBA pictures with per-pixel opacity
// (IMAGE32) and RGB565 run-length pictures (IMAGE), drawn upright (whole, as
// a half, as a part, cut along a line, or inside a circular sector) or turned
// by any angle with bilinear filtering.
//
// IMAGE32 data: 4-byte records (red, green, blue, alpha: 0 transparent, 255
// opaque), rows from the bottom row up, each left to right. A record with red
// 0x5A and alpha 0 is a run: the previous pixel again, green + 256 x blue
// times, cut at the end of its row. The previous pixel carries over rows and
// is opaque black before the first literal record.
//
// IMAGE data: 16-bit COLOR words, rows from the bottom up; 0xFFFF is followed
// by a count n and repeats the row's last colour (black at each row start) n
// times, cut at the end of the row.
//
// Blends of an RGBA record with alpha A over a pixel, per 5-6-5 channel, src
// being the record's channel reduced to 5 or 6 bits:
//   shift form  (A x src + (255 - A) x dst) >> 8
//   divide form (A x src + (255 - A) x dst) / 255
// A = 255 stores the record's colour, A = 0 writes nothing.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

struct tag_ICON;

typedef struct tag_IMAGE32 {
  const void* data;  // the records
  const void* mask;  // not used
  S32 s32Width;
  S32 s32Height;
  U32 eCompression;  // not used by the drawing calls
} IMAGE32;

typedef struct tag_IMAGE {
  const U16* data;
  const void* mask;  // not used
  S32 s32Width;
  S32 s32Height;
  U32 eCompression;  // not used
} IMAGE;

// Whole picture, shift form. Draws nothing at all unless the whole picture
// lies inside the clip rectangle; each pixel also needs x < pixels_wide and
// y < pixels_high.
void G_IMAGE32_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
void G_IMAGE32_vPutBitmap(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft);
// A half or a quarter, as G_IMAGE32_vPut. u8Top 1: rows 0 .. h/2 (the lower
// half), 2: rows h/2 .. h-1, else all; u8Left 1: columns 0 .. w/2, 2: columns
// w/2 .. w-1, else all (the middle row or column belongs to both halves).
void G_IMAGE32_vPut_Half(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U8 u8Top, U8 u8Left);
// Whole picture of an ICON_PNG_IMAGE32 icon; each pixel clipped, divide form.
void G_IMAGE32_vPutOld(BITMAP* pDest, const tag_ICON* pImage32, const POINT* pptLowerLeft);
// The lower-left trunc(fHightPercent x h) rows and trunc(fwidthPercent x w)
// columns (fractions clamped to 0..1); each pixel clipped, divide form.
void G_IMAGE32_PART_vPutNew(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, float fwidthPercent,
                            float fHightPercent);
// The literal pixels on one side of the line through pptCenter at
// u32RotatedAngle degrees (runs drawn without the test); each pixel clipped,
// divide form.
void G_IMAGE32_PART_vPut(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, const POINT* pptCenter,
                         U32 u32RotatedAngle);
// The pixels inside the circular sector of radius u32Radius about archor from
// fStartAngle to fEndAngle (degrees); direction > 0 counts angles with y up,
// direction <= 0 with y down. Each pixel inside 0..799 x 0..479 and the clip
// rectangle, shift form.
void G_IMAGE32_vPutCondition(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptLowerLeft, U32 u32Radius,
                             float fStartAngle, float fEndAngle, POINT* archor, S32 direction);

// Whole RGB565 run-length picture, each pixel clipped.
void G_IMAGE_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft);
// Its lower-left part (fractions clamped to 0..1, nothing below one row).
void G_IMAGE_PART_vPutNew(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                          float fHightPercent);
// The lower-left part of an uncoded RGB565 picture (width x height words,
// no runs); the fractions are taken as they are.
void G_IMAGE_PART_vPut(BITMAP* pDest, const IMAGE* pImage, const POINT* pptLowerLeft, float fwidthPercent,
                       float fHightPercent);

// Turned drawing (bilinear, 16.16 fixed point): the picture turned by
// dRotateAngle radians about its point pptRotateCenter (picture coordinates,
// y up), which lands on pptAnchor. A positive angle turns counter-clockwise
// on the screen (y up). The data must be uncoded (width x height records).
void G_IMAGE32_vPutRotated(BITMAP* pDest, const IMAGE32* pImage32, const POINT* pptAnchor, const POINT* pptRotateCenter,
                           double dRotateAngle);
// The same for an ICON_PNG_IMAGE32 icon.
void G_IMAGE32_vPutRotatedOld(BITMAP* pDest, const tag_ICON* pImage32, const POINT* pptAnchor,
                              const POINT* pptRotateCenter, double dRotateAngle);
