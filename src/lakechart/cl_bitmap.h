// The lake-chart library's 8-bit bitmaps: pixels with their own palette,
// loaded from 8-bit Windows BMP files (the cards' symbols and shields), and
// the rotate-copy that turns the square render buffer into the caller's
// picture. Pixels come from the library's private heap.
#pragma once

#include <cstdio>

#include "lakechart/chartlib.h"

// iWidth × iHeight indices, no row padding, row 0 the bottom row. Valid while
// pData is not null; BmDestroy frees the pixels.
struct BmBitmap {
  ClPalette palette;
  int iWidth;
  int iHeight;
  unsigned char* pData;
};

// Bytes of the file header and of the information header that BmLoad reads.
inline constexpr long BM_PIXEL_OFFSET_AT = 10;
inline constexpr int BM_INFO_HEADER_BYTES = 40;
inline constexpr int BM_QUAD_TABLE_BYTES = 1024;

void BmInit(BmBitmap* bm);
// A zeroed record with a copy of pPalette (a cleared one for null) and
// width × height pixels, not cleared. FALSE, with no pixels and size 0, when
// the heap has no room. Pixels the record held are not freed.
CL_BOOL BmCreate(BmBitmap* bm, int width, int height, const ClPalette* pPalette);
void BmDestroy(BmBitmap* bm);
void BmClear(BmBitmap* bm, int fill);
CL_BOOL BmIsValid(const BmBitmap* bm);
// An 8-bit BMP file: clError_FileIo when it is missing, short or its size is
// unusable (width ≤ 0, height 0, pixels beyond the heap), clError_MemAlloc
// without room; on every failure the bitmap holds no pixels.
ClError BmLoad(BmBitmap* bm, const char* path);
// BmLoad on an open stream (left open).
ClError BmLoadStream(BmBitmap* bm, FILE* f);
// The dstWidth × dstHeight window of `src` centred on (cx, cy), turned by
// `angle` degrees, into dst (dstWidth bytes a row). Destination bytes whose
// source lies outside `src` keep their value; TRUE when there were none
// (every byte of dst was written).
CL_BOOL BmRotateCopy(const BmBitmap* src, int cx, int cy, int angle, unsigned char* dst, int dstWidth, int dstHeight);
