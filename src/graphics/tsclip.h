// Clip-space clipping of the renderer's polygons and segments against the
// near, left, right, bottom and top planes, in the display's clip store.
#pragma once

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
// The clip code of clip coordinates.
i32 tsClip_Code(i64 x, i64 y, i64 z, i64 w);
