// A turned RGBA picture prepared once and drawn many times: the picture's
// non-transparent part (its ink) kept as alpha-weighted channels with a
// transparent border, so that the bilinear walk needs neither bounds tests
// nor calls per pixel. Drawn, it gives exactly what G_IMAGE32_vPutRotated
// gives for the picture it was made from.
#pragma once

#include <cstddef>
#include <vector>

#include "runtime/bitmap.h"
#include "runtime/types.h"

struct G_IMAGE32_TURNABLE {
  S32 s32Width = 0;  // the whole picture, whose turned box bounds what is drawn
  S32 s32Height = 0;
  S32 s32InkLeft = 0;  // first column and row holding a record with alpha above 0
  S32 s32InkBottom = 0;
  S32 s32InkWidth = 0;  // 0 for a wholly transparent picture
  S32 s32InkHeight = 0;
  // The ink stored as (s32InkWidth + 2) x (s32InkHeight + 2) records, the
  // first and last row and column 0: for ink of one colour (u8Red, u8Green,
  // u8Blue) its alpha alone; else alpha, red x alpha, green x alpha and
  // blue x alpha.
  U8 u8Red = 0;
  U8 u8Green = 0;
  U8 u8Blue = 0;
  std::vector<U8> au8Alpha;
  std::vector<U16> au16Weighted;
};

// Prepares W x H RGBA records (row 0 first) for turned drawing.
void G_IMAGE32_vMakeTurnable(const U8* pu8Records, S32 s32Width, S32 s32Height, G_IMAGE32_TURNABLE* pOut);

// A prepared picture of one colour turned by one angle about one centre:
// the alpha sums of its pixels by rows, relative to the anchor. As a turned
// picture's pixels depend on their offset from the anchor alone, it draws
// at any anchor what G_IMAGE32_vPutTurnable draws there.
struct G_IMAGE32_TURNED {
  struct Run {
    S32 s32Dy;     // the row, from the anchor's
    S32 s32Dx;     // its first column, from the anchor's
    S32 s32Count;  // pixels
    U32 u32First;  // index of its first sum
  };
  double dAngle = 0.0;
  POINT ptCentre{0, 0};
  double dSin = 0.0;
  double dCos = 1.0;
  std::vector<Run> aRuns;
  std::vector<U32> au32Sums;
};

// Turns a prepared picture; false (and nothing made) for a picture of more
// than one colour or one too large to keep turned.
bool G_IMAGE32_bMakeTurned(const G_IMAGE32_TURNABLE& t, const POINT* pptRotateCenter, double dRotateAngle,
                           G_IMAGE32_TURNED* pOut);
// Draws the turned picture u of t with its centre on the anchor.
void G_IMAGE32_vPutTurned(BITMAP* pDest, const G_IMAGE32_TURNABLE& t, const G_IMAGE32_TURNED& u,
                          const POINT* pptAnchor);
std::size_t G_IMAGE32_uTurnedBytes(const G_IMAGE32_TURNED& u);

// Bytes a prepared picture holds.
std::size_t G_IMAGE32_uTurnableBytes(const G_IMAGE32_TURNABLE& t);

// False when a W x H picture turned so would draw nothing on the bitmap (its
// turned box misses the bitmap or the clip rectangle).
bool G_IMAGE32_bTurnedBoxMeets(const BITMAP* pDest, S32 s32Width, S32 s32Height, const POINT* pptAnchor,
                               const POINT* pptRotateCenter, double dRotateAngle);

// Draws the prepared picture as G_IMAGE32_vPutRotated draws its source.
void G_IMAGE32_vPutTurnable(BITMAP* pDest, const G_IMAGE32_TURNABLE& t, const POINT* pptAnchor,
                            const POINT* pptRotateCenter, double dRotateAngle);
