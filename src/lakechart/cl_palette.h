// Palettes of the lake-chart pictures: copy, clear, colours added as they
// are first used, a per-call cache from a source picture's own indices, and
// the 4-byte colour quads (blue, green, red, reserved) of Windows bitmaps.
//
// A packed colour is an int: red in bits 0-7, green 8-15, blue 16-23.
#pragma once

#include <cstdint>

#include "lakechart/chartlib.h"

// The target index found for each source index of one source picture; bit
// (s mod 32) of known[s / 32] marks entry s as found. All zero: nothing known.
struct PaletteMap {
  unsigned char index[256];
  std::uint32_t known[8];
};

void PaletteCopy(ClPalette* pDst, const ClPalette* pSrc);
void PaletteClear(ClPalette* pPalette);
void PaletteMapInit(PaletteMap* pMap);
// TRUE and the colour's index, appending it when it is new; FALSE (index 0)
// when it is new and the palette holds 256 colours.
CL_BOOL PaletteColorAdd(ClPalette* pPalette, int color, int* pIndex);
// The index of source index `s`: the cached one when `s` is known (the colour
// is not looked at), else found or appended and cached. FALSE, with map and
// *pIndex unchanged, when the colour is new and the palette is full.
CL_BOOL PaletteColorIndexGet(ClPalette* pPalette, PaletteMap* pMap, int color, int s, unsigned char* pIndex);
// n quads (limited to 256) become the palette; the palette is returned.
ClPalette* PaletteCopyFromRgbQuad(ClPalette* pPalette, const unsigned char* pQuads, int n);
// The first min(n, count) colours become quads; later quads are untouched.
unsigned char* PaletteCopyToRgbQuad(unsigned char* pQuads, int n, const ClPalette* pPalette);
