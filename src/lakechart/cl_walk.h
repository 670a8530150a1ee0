// The pixel-level walk of the contour-track module along a depth contour in
// the decoded 8-bit tiles: the next pixel of a chain of one palette index,
// the step into a neighbouring tile with its two crossing points, the
// highlight painting, the walks of a pick and of a track, and the per-tile
// drawing of a pick or a track into every tile the renderer decodes.
#pragma once

#include "lakechart/cl_ihelmo.h"
#include "lakechart/cl_tiles.h"

// Neighbour rings 1 … 5 about a pixel (Chebyshev distance r), in search
// order: ring 1 west, north, east, south, then the corners; ring r > 1 from
// (−r, 0) up the west side, along the north, down the east, back along the
// south and up the west side to (−r, −1).
inline constexpr int WALK_RINGS = 5;
extern const int xoff1[8], yoff1[8];
extern const int xoff2[16], yoff2[16];
extern const int xoff3[24], yoff3[24];
extern const int xoff4[32], yoff4[32];
extern const int xoff5[40], yoff5[40];

// Set to 1 when a walk that may cross tiles finds no next pixel.
extern int ii;

// The next pixel of the chain from (*x, *y) in *tile (index *index): 1 with
// pixel, tile and index moved to it, else 0. Step j of a track walk below
// the direction's seed count replays the pick's seed j. `record` may be
// null; `cross` allows the step into a neighbouring tile.
int GetNextDepthPixel(int* x, int* y, ImageTile** tile, IHELMOCONTOUR* record, int j, int cross,
                      unsigned char* index);
// 1 when candidate (cx, cy) continues the chain from (x, y); across a tile
// border the walk moves into the neighbour (tile, pixel and index replaced)
// after two crossing points are recorded.
int GoToNextPoint(int x, int y, int* cx, int* cy, ImageTile** tile, IHELMOCONTOUR* record, int cross,
                  unsigned char* index);
// Paints the ring-1 neighbours of (x, y) that hold index c with highlight
// slot A (slotB: slot B), a neighbour across the border in its own tile;
// with ring2 the ring-2 neighbours too.
void SetSurroundingPixels(int x, int y, ImageTile* tile, IHELMOCONTOUR* record, int ring2, int slotB,
                          unsigned char c);
// Writes v into the square of half-side min(max(size, 1), 5) about (x, y),
// inside the tile only, centre first and then ring by ring.
void SetWidePoint(unsigned char* pixels, int x, int y, unsigned char v, int size, const ImageTile* tile);
// Releases the five tiles of the walk's tile buffer and empties its slots.
void CleariHelmoTileBuffer();
// The walks of a pick (commands 1, 5 to 8: both directions, with the restart
// half way round a closed contour) or of a track (command 3: one direction,
// collecting raw points into pInPoints, which holds iInCount ≥ 1 points and
// room for iMaxTrackPoints), from (iPickPixelX, iPickPixelY) of `pickTile`.
// `scale` is the grid's metres per pixel. Clears bPickIncomplete.
void iHelmoWalkContour(IHELMOCONTOUR* record, ImageTile* pickTile, double scale);
// ProcessiHelmoCrossingPoints (the renderer's per-tile call) is declared in
// lakechart/cl_helmo.h.
