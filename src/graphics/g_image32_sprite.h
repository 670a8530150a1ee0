// A built-in picture decoded once for drawing many times: the symbols a
// pane repeats by the thousand (the sonar's fish) skip the record parsing
// and the transparent pixels, fill their opaque spans and blend their
// translucent pixels with weights worked out once. What it draws is, pixel
// for pixel, what G_IMAGE32_vPutOld draws.
#pragma once

#include <vector>

#include "graphics/g_icon.h"
#include "runtime/types.h"

struct G_IMAGE32_SPRITE {
  // The picture it was made from (null: no sprite).
  const ICON* pIcon = nullptr;
  S32 nWidth = 0;
  S32 nHeight = 0;
  // An opaque span of one colour: picture row, first column, length.
  struct Span {
    U8 u8Row, u8Col, u8Len;
    COLOR color;
  };
  // A translucent pixel: its row and column, the source's weighted
  // channels (alpha × the 5-, 6- and 5-bit channel) and 255 − alpha.
  struct Blend {
    U8 u8Row, u8Col;
    U16 u16R, u16G, u16B, u16InvAlpha;
  };
  std::vector<Span> spans;
  std::vector<Blend> blends;
};

// Decodes `pIcon` (ICON_PNG_IMAGE32 records, at most 255 × 255 pixels);
// FALSE, with the sprite empty, for any other picture.
BOOLEAN G_IMAGE32_bMakeSprite(const ICON* pIcon, G_IMAGE32_SPRITE* pSprite);
// Draws the sprite with its lower left corner at `pptLowerLeft`, within the
// bitmap's clip, as G_IMAGE32_vPutOld draws its picture.
void G_IMAGE32_vPutSprite(BITMAP* pDest, const G_IMAGE32_SPRITE* pSprite, const POINT* pptLowerLeft);
