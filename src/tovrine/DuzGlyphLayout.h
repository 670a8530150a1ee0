// The arithmetic of a glyph atlas's one row: where each character is drawn,
// its cell, and the image size, from the characters' box widths and the
// font's ascent and height. Pure, so the numbers are checked without a font.
#pragma once

#include "tovrine/DuzDynamicTextureMap.h"

#include <vector>

namespace DuzLib {

struct DuzGlyphLayout {
  int imageWidth = 1;
  int imageHeight = 1;
  int baseline = 0;                            // y the characters are drawn at
  std::vector<int> drawX;                      // x each character is drawn at
  std::vector<DuzSoundingsTextureInfo> cells;  // one per character, in order
};

// `outline` says whether an outline pen is drawn, `outlineWidth` is its width.
// Throws DuzException for a row or height no int (or no painter) holds.
DuzGlyphLayout LayOutGlyphs(const std::vector<int>& boxWidths, int ascent, int height, bool outline,
                            int outlineWidth);

}  // namespace DuzLib
