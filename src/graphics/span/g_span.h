// Horizontal pixel spans: the inner loops under horizontal lines and every
// filled shape. On the target the blended span is vector code; here it is
// portable C++ that computes eight pixels at a time in 16-bit lanes the same
// way and gives the same results as the single-pixel rule (graphics/g_pixel.h).
#pragma once

#include "runtime/types.h"

// Writes u32Count pixels of the colour: a single pixel first when p is not
// on a 4-byte boundary, then two pixels per 32-bit store, then a last single
// pixel when one is left.
void G_SPAN_vFill(COLOR* p, U32 u32Count, COLOR color);

// Blends u32Count pixels with the colour by the pixel alpha rule: single
// pixels up to a 16-byte boundary, blocks of eight, then the rest.
void G_SPAN_vBlend(COLOR* p, U32 u32Count, COLOR color, U8 u8Alpha);
