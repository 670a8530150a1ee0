// FONT_DEF: a font the drawing code names. The text engine's fonts are one
// per face and nominal size; their union member holds the address of the
// engine's FreeType description of that face and size.
#pragma once

#include "runtime/types.h"

struct CHAR_DESC;

typedef struct tag_FONT_DEF {
  union {
    const CHAR_DESC* const* ppCharDesc;  // bitmap fonts (not used by the text engine)
    const U8* pu8TTFdata;                // face bytes, or the engine's per-slot description
  };
  U32 u32Height;            // nominal size
  U32 u32Ascender;          // line spacing of the face at the pixel size, pixels
  U32 u32Descender;         // depth below the baseline, pixels (positive)
  U32 u32MaxWidth;          // largest advance, pixels
  U32 u32InterCharSpacing;  // 0 for every engine font
} FONT_DEF;
