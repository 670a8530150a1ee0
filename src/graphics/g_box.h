// Rectangles on a BITMAP: outline and filled, square or with rounded
// corners, opaque or alpha-blended. A box of width w and height h anchored
// at logical (x0, y0) covers columns x0 .. x0 + w - 1 and rows y0 .. y0 + h - 1.
//
// Rounded corners are traced by a midpoint circle of twice the radius,
// stepped in half pixels, whose offsets are halved (rounded down). The
// rounded boxes need a radius of at least 1.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/types.h"

// Outline: left, right, bottom, top edges in that order.
void G_BOX_vDraw(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height);
// One horizontal line per row, bottom to top; height 0 draws nothing.
void G_BOX_vDrawFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height);
void G_BOX_vDrawRounded(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height, U32 u32Radius);
void G_BOX_vDrawRoundedFilled(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                              U32 u32Radius);
// The outline blended; each corner pixel lies on two edges and is blended twice.
void G_BOX_vDrawAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha);
// The filled box blended, each pixel once.
void G_BOX_vDrawFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height, U8 u8Alpha);
// The writes of G_BOX_vDrawRounded blended; a pixel written several times is
// blended each time.
void G_BOX_vDrawRoundedAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                             U32 u32Radius, U8 u8Alpha);
// The shape of G_BOX_vDrawRoundedFilled with every covered pixel blended
// exactly once.
void G_BOX_vDrawRoundedFilledAlpha(BITMAP* pDest, COLOR color, const POINT* pAnchor, U32 u32Width, U32 u32Height,
                                   U32 u32Radius, U8 u8Alpha);
