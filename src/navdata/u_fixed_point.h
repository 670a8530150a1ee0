// 16.16 fixed-point trigonometry and 3-D vectors: sine and cosine of angles
// in fixed-point degrees, square root, vector length and the normalised cross
// product. Pure functions; any argument value is accepted.
#pragma once

#include <array>

#include "runtime/types.h"

// S32 with 16 fraction bits (0x10000 = 1.0). Angles are degrees in this
// format: 0x5a0000 = 90°.
using FIXED_POINT = S32;

typedef struct tag_POINT_3D {
  FIXED_POINT x;
  FIXED_POINT y;
  FIXED_POINT z;
} VECTOR_3D;

// round(sin(i/16 degree) × 65536), i = 0..1440 (generated at build time).
extern const std::array<FIXED_POINT, 1441> fpnSinLookupTable;

// Sine and cosine, to the nearest sixteenth of a degree of the angle.
FIXED_POINT U_FIXED_POINT_fpnSin(FIXED_POINT angle);
FIXED_POINT U_FIXED_POINT_fpnCos(FIXED_POINT angle);
// The 16.16 square root with its lowest 8 fraction bits zero; 0 for a ≤ 0.
FIXED_POINT U_FIXED_POINT_fpnSqrt(FIXED_POINT a);
// The length in the components' scale, saturated to 0x7fffffff.
FIXED_POINT U_FIXED_POINT_fpnVectorLength(const VECTOR_3D* v);
// result = left × right scaled to a 16.16 unit vector; a zero product stays
// zero.
void U_FIXED_POINT_vNormalizedCrossProduct(VECTOR_3D* result, const VECTOR_3D* left, const VECTOR_3D* right);
