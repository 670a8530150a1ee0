/*
 * Keeps the colour tables by which 8-bit pictures name their colours. PaletteColorAdd searches the
 * entries in use and appends only a colour it does not find, so an index once given stays good
 * until the palette is cleared or overwritten. PaletteColorIndexGet puts a PaletteMap in front of
 * that search. The map must start zeroed and be zeroed again when the palette is replaced, or its
 * cached indices would name other colours.
 */
#include "lakechart/cl_palette.h"

#include <cstring>

#include "runtime/dd_util.h"

namespace {

int find_color(const ClPalette* p, int color) {
  const auto r = static_cast<unsigned char>(color);
  const auto g = static_cast<unsigned char>(color >> 8);
  const auto b = static_cast<unsigned char>(color >> 16);
  // The count is held to the array's size, so a larger stored count cannot lead the search past
  // the end; a negative one finds nothing.
  const int count = p->nColorCount < CL_PALETTE_SIZE ? p->nColorCount : CL_PALETTE_SIZE;
  for (int i = 0; i < count; ++i) {
    const ClColor& c = p->colors[i];
    if (c.ucRed == r && c.ucGreen == g && c.ucBlue == b) return i;
  }
  return -1;
}

}  // namespace

void PaletteCopy(ClPalette* pDst, const ClPalette* pSrc) {
  DD_UTIL_Memcpy(pDst->colors, pSrc->colors, static_cast<int>(sizeof pDst->colors));
  pDst->nColorCount = pSrc->nColorCount;
}

void PaletteClear(ClPalette* pPalette) {
  std::memset(pPalette->colors, 0, sizeof pPalette->colors);
  pPalette->nColorCount = 0;
}

void PaletteMapInit(PaletteMap* pMap) { std::memset(pMap, 0, sizeof *pMap); }

CL_BOOL PaletteColorAdd(ClPalette* pPalette, int color, int* pIndex) {
  *pIndex = 0;
  const int found = find_color(pPalette, color);
  if (found >= 0) {
    *pIndex = found;
    return TRUE;
  }
  if (pPalette->nColorCount >= CL_PALETTE_SIZE) return FALSE;
  if (pPalette->nColorCount < 0) pPalette->nColorCount = 0;
  ClColor& c = pPalette->colors[pPalette->nColorCount];
  // The low byte is red: 0x0080FF is stored as red 255, green 128, blue 0.
  c.ucRed = static_cast<unsigned char>(color);
  c.ucGreen = static_cast<unsigned char>(color >> 8);
  c.ucBlue = static_cast<unsigned char>(color >> 16);
  *pIndex = pPalette->nColorCount++;
  return TRUE;
}

CL_BOOL PaletteColorIndexGet(ClPalette* pPalette, PaletteMap* pMap, int color, int s, unsigned char* pIndex) {
  // Only the low eight bits count: s = 70 is bit 6 of known[2], and s = 300 shares slot 44.
  const auto slot = static_cast<unsigned>(s) & 0xFFu;
  const std::uint32_t bit = 1u << (slot % 32);
  if ((pMap->known[slot / 32] & bit) != 0) {
    *pIndex = pMap->index[slot];
    return TRUE;
  }
  int index = 0;
  // Returning before the map is touched leaves the slot unknown, so a later call searches again.
  if (PaletteColorAdd(pPalette, color, &index) == FALSE) return FALSE;
  pMap->index[slot] = static_cast<unsigned char>(index);
  pMap->known[slot / 32] |= bit;
  *pIndex = static_cast<unsigned char>(index);
  return TRUE;
}

ClPalette* PaletteCopyFromRgbQuad(ClPalette* pPalette, const unsigned char* pQuads, int n) {
  const int count = n < 0 ? 0 : (n > CL_PALETTE_SIZE ? CL_PALETTE_SIZE : n);
  pPalette->nColorCount = count;
  for (int i = 0; i < count; ++i) {
    const unsigned char* q = pQuads + 4 * i;
    pPalette->colors[i] = ClColor{q[2], q[1], q[0]};
  }
  return pPalette;
}

unsigned char* PaletteCopyToRgbQuad(unsigned char* pQuads, int n, const ClPalette* pPalette) {
  // A negative n writes nothing.
  int count = n < pPalette->nColorCount ? n : pPalette->nColorCount;
  if (count > CL_PALETTE_SIZE) count = CL_PALETTE_SIZE;
  for (int i = 0; i < count; ++i) {
    unsigned char* q = pQuads + 4 * i;
    q[0] = pPalette->colors[i].ucBlue;
    q[1] = pPalette->colors[i].ucGreen;
    q[2] = pPalette->colors[i].ucRed;
    q[3] = 0;
  }
  return pQuads;
}
