// Clip-space clipping of the renderer's polygons and segments against the
// near, left, right, bottom and top planes, in the display's clip store.
#pragma once

#include <climits>

#include "graphics/tsdisplay.h"

// Clips the ring of n indexes into ClipTVerts (`used` entries of the store
// in use) plane by plane, each plane only when some vertex of the ring lies
// outside it. New vertices are appended to the store. The ring is rewritten
// in place; the result is its new length, or -1 when the store or the ring
// would overflow (the polygon is then abandoned).
i32 tsClip_Polygon(tsDisplay* m, i32* ring, i32 n, i32 used);
// Clips the segment ClipTVerts[ends[0]] - ClipTVerts[ends[1]]; new ends are
// appended to the store from `used` on. FALSE when nothing remains.
bool tsClip_Segment(tsDisplay* m, i32 ends[2], i32 used);
// Screen vertices (ClipVerts) of the ring's entries; FALSE when one has w 0.
bool tsClip_Project(tsDisplay* m, const i32* ring, i32 n);
// The normalised coordinate (16.16) of clip coordinate x at w, iw = 2^32 / w.
// A vertex on a side plane (x = -w or x = w) lands exactly on the screen's
// edge: the rounded-down reciprocal alone would leave it up to 1/65536 inside
// and the first column (or row) of the screen unfilled.
inline i64 tsClip_Ndc(i64 x, i64 w, i64 iw) {
  if (x == -w) return -65536;
  if (x == w) return 65536;
  return ts_mulw(x, iw) >> 16;
}
// The normalised coordinate of a clipped vertex: it lies inside the view
// volume by construction, and on a side plane when clipping made it there;
// the rounding of the interpolation and of the reciprocal may leave it a few
// units (1/16384 of the half screen) off that plane, which would leave the
// first column or row unfilled. Such a value snaps onto the edge.
inline i64 tsClip_SnappedNdc(i64 x, i64 w, i64 iw) {
  const i64 n = tsClip_Ndc(x, w, iw);
  if (n <= -65532) return -65536;
  if (n >= 65532) return 65536;
  return n;
}
// 1/w (2^32 / w) as a screen vertex keeps it, within an i32 (only a w of 1
// or 2 would exceed it).
inline i32 tsClip_StoredReciprocal(i64 iw) {
  if (iw > INT32_MAX) return INT32_MAX;
  if (iw < INT32_MIN) return INT32_MIN;
  return static_cast<i32>(iw);
}
// The clip code of clip coordinates.
i32 tsClip_Code(i64 x, i64 y, i64 z, i64 w);
