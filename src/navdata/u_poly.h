// Polygon clipping to a box: filled chart areas and the highway view's land
// are polygons in pixels that may reach far outside the drawing area. Both
// entries run Sutherland–Hodgman as a pipeline of four stages (left, right,
// top, bottom) through which the vertices stream one at a time. The output
// starts at the first vertex clamped into the box and ends at the last one
// clamped into it; y grows upwards (bottom ≤ y ≤ top is inside).
#pragma once

#include "vendorkit/vendor_kit_geometry.h"
#include "runtime/types.h"

inline constexpr S32 POLY_CLIP_MAX_VERTICES = 128;

struct VERTEX_LIST {
  S32 count;
  POINT point[POLY_CLIP_MAX_VERTICES];
};

// The pipeline's state: the output, then per side its bound and the previous
// vertex that stage saw. nLimit caps the output (at most 128).
struct POLY_CLIP_CONTEXT {
  VERTEX_LIST vlResult;
  S32 nLeft, nXPrevLeft, nYPrevLeft;
  S32 nRight, nXPrevRight, nYPrevRight;
  S32 nTop, nXPrevTop, nYPrevTop;
  S32 nBottom, nXPrevBottom, nYPrevBottom;
  S32 nLimit;
};

// Clips the polygon of `count` vertices (interleaved x, y) to the box and
// writes the result over it: at most `capacity` vertices (the caller's array
// holds 2 × capacity SINTs) and at most 128. Returns the vertex count written,
// 0 when fewer than 2 vertices remain (nothing of the input is read for a
// count below 1).
SINT U_POLY_nClip(SINT left, SINT right, SINT top, SINT bottom, SINT* vertices, SINT count, SINT capacity);
// Clips the polygon to the fill context's screen box and hands the result to
// gr_PolyFillAddVertices, whose result is returned. With fewer than 2
// vertices left nothing is added and VENDOR_OK is returned.
ERRORCODE U_POLY_eClipSegment(GL_POLYFILL_PTR fill, const SINT* vertices, SINT count);

// One vertex through the right, top and bottom stages.
void U_POLY_vClipRight(POLY_CLIP_CONTEXT* context, S32 x, S32 y);
// The polygon's last vertex through the right, top and bottom stages: its
// crossings, then itself clamped to each stage's side.
void U_POLY_vLastClipRight(POLY_CLIP_CONTEXT* context, S32 x, S32 y);
// One vertex through the bottom stage into the output.
void U_POLY_vClipBottom(POLY_CLIP_CONTEXT* context, S32 x, S32 y);
