// The pixel-level walk of the contour-track module along a depth contour in
// the decoded 8-bit tiles: the next pixel of a chain of one palette index,
// the step into a neighbouring tile with its two crossing points, the
// highlight painting, the walks of a pick and of a track, and the per-tile
// drawing of a pick or a track into every tile the renderer decodes.
#pragma once

#include <array>

#include "lakechart/cl_ihelmo.h"
#include "lakechart/cl_tiles.h"

// Neighbour rings 1 … 5 about a pixel (Chebyshev distance r), in search
// order: ring 1 west, north, east, south, then the corners; ring r > 1 from
// (−r, 0) up the west side, along the north, down the east, back along the
// south and up the west side to (−r, −1).
inline constexpr int WALK_RINGS = 5;

template <int R>
struct RingTable {
  std::array<int, 8 * R> x;
  std::array<int, 8 * R> y;
};

template <int R>
constexpr RingTable<R> MakeRing() {
  RingTable<R> t{};
  int k = 0;
  auto put = [&](int x, int y) {
    t.x[k] = x;
    t.y[k] = y;
    ++k;
  };
  for (int y = 0; y <= R; ++y) put(-R, y);
  for (int x = -R + 1; x <= R; ++x) put(x, R);
  for (int y = R - 1; y >= -R; --y) put(R, y);
  for (int x = R - 1; x >= -R; --x) put(x, -R);
  for (int y = -R + 1; y <= -1; ++y) put(-R, y);
  return t;
}

inline constexpr std::array<int, 8> xoff1 = {-1, 0, 1, 0, -1, 1, 1, -1};
inline constexpr std::array<int, 8> yoff1 = {0, 1, 0, -1, 1, 1, -1, -1};
inline constexpr std::array<int, 16> xoff2 = MakeRing<2>().x;
inline constexpr std::array<int, 16> yoff2 = MakeRing<2>().y;
inline constexpr std::array<int, 24> xoff3 = MakeRing<3>().x;
inline constexpr std::array<int, 24> yoff3 = MakeRing<3>().y;
inline constexpr std::array<int, 32> xoff4 = MakeRing<4>().x;
inline constexpr std::array<int, 32> yoff4 = MakeRing<4>().y;
inline constexpr std::array<int, 40> xoff5 = MakeRing<5>().x;
inline constexpr std::array<int, 40> yoff5 = MakeRing<5>().y;
static_assert(xoff2[0] == -2 && yoff2[0] == 0 && xoff2[2] == -2 && yoff2[2] == 2 && xoff2[6] == 2 &&
                  yoff2[6] == 2 && xoff2[10] == 2 && yoff2[10] == -2 && xoff2[15] == -2 && yoff2[15] == -1,
              "ring 2 runs up the west side, east along the north, down the east, back along the south");
static_assert(xoff5[39] == -5 && yoff5[39] == -1 && xoff5[5] == -5 && yoff5[5] == 5, "ring 5 ends at (-5, -1)");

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
// `scale` is the grid's metres per pixel. Clears bPickIncomplete. A closed
// contour empties the walk's tile buffer and reads the pick tile again: the
// caller's `pickTile` is then released.
void iHelmoWalkContour(IHELMOCONTOUR* record, ImageTile* pickTile, double scale);
// ProcessiHelmoCrossingPoints (the renderer's per-tile call) is declared in
// lakechart/cl_helmo.h.
