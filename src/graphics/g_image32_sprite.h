// A built-in picture decoded once for drawing many times: the symbols a
// pane repeats by the thousand (the sonar's fish) skip the record parsing
// and the transparent pixels, and blend each row's runs of visible pixels
// with weights worked out once. What it draws is, pixel for pixel, what
// G_IMAGE32_vPutOld draws.
#pragma once

#include <vector>

#include "graphics/g_icon.h"
#include "runtime/types.h"

struct G_IMAGE32_SPRITE {
  // The picture it was made from (null: no sprite).
  const ICON* pIcon = nullptr;
  S32 nWidth = 0;
  S32 nHeight = 0;
  // A run of neighbouring pixels of one picture row that are not wholly
  // transparent: row, first column, length, and where its pixels start in
  // the arrays below.
  struct Run {
    U8 u8Row, u8Col, u8Len;
    U32 u32First;
  };
  std::vector<Run> runs;
  // Per pixel, in run order: the source's weighted channels (alpha × the
  // 5-, 6- and 5-bit channel) and 255 − alpha. An opaque pixel is a blend
  // with nothing of the page (255 × its channels, 0), so that every pixel
  // of a run goes through one loop over arrays, which the compiler
  // vectorises.
  std::vector<U16> weightR, weightG, weightB, invAlpha;
};

// Decodes `pIcon` (ICON_PNG_IMAGE32 records, at most 255 × 255 pixels);
// FALSE, with the sprite empty, for any other picture.
BOOLEAN G_IMAGE32_bMakeSprite(const ICON* pIcon, G_IMAGE32_SPRITE* pSprite);
// Draws the sprite with its lower left corner at `pptLowerLeft`, within the
// bitmap's clip, as G_IMAGE32_vPutOld draws its picture.
void G_IMAGE32_vPutSprite(BITMAP* pDest, const G_IMAGE32_SPRITE* pSprite, const POINT* pptLowerLeft);
