#include "lakechart/cl_walk.h"

#include <climits>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "lakechart/cl_fileio.h"
#include "lakechart/cl_float.h"
#include "lakechart/cl_globals.h"
#include "lakechart/cl_grid.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_helmo.h"
#include "lakechart/cl_tilecell.h"
#include "lakechart/cl_track.h"

int ii = 0;
std::uint32_t iHelmoDebugTimers[IHELMO_DEBUG_TIMERS] = {};

namespace {

struct Ring {
  const int* x;
  const int* y;
  int n;
};

constexpr Ring kRings[WALK_RINGS] = {
    {xoff1.data(), yoff1.data(), 8},   {xoff2.data(), yoff2.data(), 16}, {xoff3.data(), yoff3.data(), 24},
    {xoff4.data(), yoff4.data(), 32},  {xoff5.data(), yoff5.data(), 40},
};

// Steps of a pick walk for commands 5 to 8: eight seeds and one more pixel.
constexpr int kShortPickSteps = 8;
// A pick walk ending this near its start (|dx| + |dy| pixels) closed a loop.
constexpr int kClosedDistance = 9;
// Half-side of the end marks and of the half-way mark.
constexpr int kEndMarkSize = 5;
constexpr int kHalfLoopMarkSize = 3;

bool inside(const ImageTile* t, int x, int y) { return x >= 0 && y >= 0 && x < t->TileWidth && y < t->TileHeight; }

unsigned char& pixel(ImageTile* t, int x, int y) {
  return t->pPixels[static_cast<std::size_t>(y) * static_cast<std::size_t>(t->TileWidth) + static_cast<std::size_t>(x)];
}

bool is_pick(int command) {
  return command == IHELMO_CMD_PICK || (command >= IHELMO_CMD_CONTINUE && command <= IHELMO_CMD_RESTART_BACK);
}

// The tile's palette index of the record's contour colour, 255 when absent.
unsigned char contour_index(const IHELMOCONTOUR* r, const ImageTile* t) {
  const CL_RGBQUAD q{r->rgbContour[2], r->rgbContour[1], r->rgbContour[0], 0};
  const int found = GetPaletteIndexForColor(q, t);
  return static_cast<unsigned char>(found < 0 ? 255 : found);
}

// Highlight slot A (0) or B (1) of a tile: a palette index.
unsigned char slot_index(const ImageTile* t, int slot) { return static_cast<unsigned char>(t->spareIndex[slot] & 0xFF); }

int rounded(double v) {
  DPOINT d{v, 0.0};
  CL_POINT c;
  DPOINTtoCL_POINT(&c, &d);
  return c.x;
}

// UTM metres of a pixel (the formula runs on outside the tile too).
DPOINT utm_of_pixel(const ImageTile* t, int px, int py) {
  const double w = t->TileWidth != 0 ? t->TileWidth : 1;
  const double h = t->TileHeight != 0 ? t->TileHeight : 1;
  return DPOINT{static_cast<double>(t->bounds.xmx - static_cast<double>(t->bounds.xmn)) * px / w + t->bounds.xmn,
                static_cast<double>(t->bounds.ymx - static_cast<double>(t->bounds.ymn)) * py / h + t->bounds.ymn};
}

// 1/64 m of a pixel.
CL_POINT pos64_of_pixel(const ImageTile* t, int px, int py) {
  const double w = t->TileWidth != 0 ? t->TileWidth : 1;
  const double h = t->TileHeight != 0 ? t->TileHeight : 1;
  const MNMXCORL& b = t->bounds64;
  return CL_POINT{rounded((static_cast<double>(b.xmx) - b.xmn) * px / w + b.xmn),
                  rounded((static_cast<double>(b.ymx) - b.ymn) * py / h + b.ymn)};
}

bool pos64_in_tile(const ImageTile* t, const CL_POINT& p) {
  const MNMXCORL& b = t->bounds64;
  return b.xmn <= p.x && p.x <= b.xmx && b.ymn <= p.y && p.y <= b.ymx;
}

// The pixel of a 1/64 m point in the tile's grid (outside points too);
// false for a tile of no extent.
bool pixel_of_pos64(const ImageTile* t, const CL_POINT& p, int* px, int* py) {
  const MNMXCORL& b = t->bounds64;
  const std::int64_t ex = static_cast<std::int64_t>(b.xmx) - b.xmn;
  const std::int64_t ey = static_cast<std::int64_t>(b.ymx) - b.ymn;
  if (ex == 0 || ey == 0) return false;
  const std::int64_t x = static_cast<std::int64_t>(t->TileWidth) * (p.x - static_cast<std::int64_t>(b.xmn)) / ex;
  const std::int64_t y = static_cast<std::int64_t>(t->TileHeight) * (p.y - static_cast<std::int64_t>(b.ymn)) / ey;
  if (x < INT_MIN || x > INT_MAX || y < INT_MIN || y > INT_MAX) return false;
  *px = static_cast<int>(x);
  *py = static_cast<int>(y);
  return true;
}

// Appends a crossing point when the list has room.
bool append_cross(IHELMOCONTOUR* r, const CL_POINT& p) {
  if (r->pCrossPoints == nullptr || r->nCrossPoints < 0 || r->nCrossPoints >= r->iMaxCrossPoints) return false;
  r->pCrossPoints[r->nCrossPoints++] = p;
  return true;
}

// A neighbour tile of *tile holding (*x, *y) (moved into it), its pixel in
// range. The current tile is stamped first, so the read of the neighbour
// cannot push it out of the walk's buffer.
bool adjoining(int* x, int* y, ImageTile** tile, IHELMOCONTOUR* r) {
  (*tile)->lastUse = lastUse++;
  ImageTile* t = *tile;
  if (GetAdjoiningTile(x, y, &t, r) == 0 || t == nullptr || t->pPixels == nullptr || !inside(t, *x, *y)) return false;
  *tile = t;
  return true;
}

}  // namespace

int GoToNextPoint(int x, int y, int* cx, int* cy, ImageTile** tile, IHELMOCONTOUR* record, int cross,
                  unsigned char* index) {
  ImageTile* t = *tile;
  if (inside(t, *cx, *cy)) {
    t->lastUse = lastUse++;
    return pixel(t, *cx, *cy) == *index ? 1 : 0;
  }
  if (cross == 0 || record == nullptr) return 0;
  if (record->iCommand == IHELMO_CMD_PICK) {
    const DPOINT w = utm_of_pixel(t, *cx, *cy);
    if (w.x < QVImageBounds.xmn || w.x > QVImageBounds.xmx || w.y < QVImageBounds.ymn || w.y > QVImageBounds.ymx) {
      return 0;
    }
  }
  int nx = *cx;
  int ny = *cy;
  ImageTile* next = t;
  if (!adjoining(&nx, &ny, &next, record)) return 0;
  const unsigned char k = contour_index(record, next);
  if (pixel(next, nx, ny) != k || record->nCrossPoints >= record->iMaxCrossPoints - 1) return 0;
  append_cross(record, pos64_of_pixel(t, x, y));
  append_cross(record, pos64_of_pixel(next, nx, ny));
  *tile = next;
  *cx = nx;
  *cy = ny;
  *index = k;
  return 1;
}

int GetNextDepthPixel(int* x, int* y, ImageTile** tile, IHELMOCONTOUR* record, int j, int cross,
                      unsigned char* index) {
  if (record != nullptr && record->iCommand == IHELMO_CMD_TRACK &&
      (record->iDirection == 1 || record->iDirection == 2)) {
    const bool first = record->iDirection == 1;
    const int seeds = first ? record->nSeeds1 : record->nSeeds2;
    if (j >= 0 && j < seeds && j < IHELMO_SEEDS) {
      const CL_POINT& p = first ? record->aptSeed1[j] : record->aptSeed2[j];
      const int cell = first ? record->aiSeedCell1[j] : record->aiSeedCell2[j];
      if (cross == 0 && (*tile)->cellId != cell) return 0;
      (*tile)->lastUse = lastUse++;
      int status = 0;
      ImageTile* t = GetSCFImageTileFromScaleAndID(record->iGridIndex, cell, record, &status, 1);
      if (t == nullptr || t->pPixels == nullptr || !inside(t, p.x, p.y)) return 0;
      *tile = t;
      *x = p.x;
      *y = p.y;
      *index = first ? record->acSeedIndex1[j] : record->acSeedIndex2[j];
      return 1;
    }
  }
  for (const Ring& ring : kRings) {
    for (int k = 0; k < ring.n; ++k) {
      int cx = *x + ring.x[k];
      int cy = *y + ring.y[k];
      if (GoToNextPoint(*x, *y, &cx, &cy, tile, record, cross, index) != 0) {
        *x = cx;
        *y = cy;
        return 1;
      }
    }
  }
  if (cross != 0) ii = 1;
  return 0;
}

void SetSurroundingPixels(int x, int y, ImageTile* tile, IHELMOCONTOUR* record, int ring2, int slotB,
                          unsigned char c) {
  const int slot = slotB != 0 ? 1 : 0;
  const int rings = ring2 != 0 ? 2 : 1;
  for (int r = 0; r < rings; ++r) {
    const Ring& ring = kRings[r];
    for (int k = 0; k < ring.n; ++k) {
      int nx = x + ring.x[k];
      int ny = y + ring.y[k];
      if (inside(tile, nx, ny)) {
        if (pixel(tile, nx, ny) == c) pixel(tile, nx, ny) = slot_index(tile, slot);
        continue;
      }
      // Across the border the neighbour tile has its own contour index and slots.
      if (record == nullptr) continue;
      ImageTile* t = tile;
      if (!adjoining(&nx, &ny, &t, record)) continue;
      if (pixel(t, nx, ny) == contour_index(record, t)) pixel(t, nx, ny) = slot_index(t, slot);
    }
  }
}

void SetWidePoint(unsigned char* pixels, int x, int y, unsigned char v, int size, const ImageTile* tile) {
  if (pixels == nullptr || tile == nullptr) return;
  const int half = size < 1 ? 1 : (size > WALK_RINGS ? WALK_RINGS : size);
  const std::size_t w = static_cast<std::size_t>(tile->TileWidth);
  if (inside(tile, x, y)) pixels[static_cast<std::size_t>(y) * w + static_cast<std::size_t>(x)] = v;
  for (int r = 0; r < half; ++r) {
    const Ring& ring = kRings[r];
    for (int k = 0; k < ring.n; ++k) {
      const int px = x + ring.x[k];
      const int py = y + ring.y[k];
      if (inside(tile, px, py)) pixels[static_cast<std::size_t>(py) * w + static_cast<std::size_t>(px)] = v;
    }
  }
}

void CleariHelmoTileBuffer() { EmptySCFTileBuffer(); }

namespace {

// One direction of a walk and what it leaves behind.
struct Walk {
  int slot = 0;            // 0: slot A, direction 1; 1: slot B, direction 2
  int halfLimit = 0;       // closed contour: stop at this step (0: none)
  int steps = 0;           // pixels painted, or the step the walk was stopped at
  CL_POINT quarter{0, 0};  // 1/64 m of the pixel at halfLimit / 2
  bool quarterSet = false;
  int endX = 0, endY = 0;
  ImageTile* endTile = nullptr;
};

// Raw-point collection of a track walk.
struct Track {
  int testStep = 0;
  double limit = 0.0;
  double length = 0.0;
  int counter = 0;
};

void record_seed(IHELMOCONTOUR* r, int slot, int j, int x, int y, const ImageTile* t, unsigned char index) {
  CL_POINT* seeds = slot == 0 ? r->aptSeed1 : r->aptSeed2;
  int* cells = slot == 0 ? r->aiSeedCell1 : r->aiSeedCell2;
  unsigned char* indexes = slot == 0 ? r->acSeedIndex1 : r->acSeedIndex2;
  seeds[j] = CL_POINT{x, y};
  cells[j] = t->cellId;
  indexes[j] = index;
  (slot == 0 ? r->nSeeds1 : r->nSeeds2) = j + 1;
  if (j == IHELMO_SEEDS - 1) (slot == 0 ? r->dpDirection1 : r->dpDirection2) = utm_of_pixel(t, x, y);
}

// True when the track has its points or its length: the walk stops.
bool collect(IHELMOCONTOUR* r, Track* k, const ImageTile* t, int x, int y) {
  ++k->counter;
  if (k->counter > k->testStep) {
    const DPOINT p = utm_of_pixel(t, x, y);
    const double d = distpd(&p, &r->pInPoints[r->iInCount - 1]);
    if (d >= r->dblTrackPointSpacing && r->iInCount < r->iMaxTrackPoints) {
      r->pInPoints[r->iInCount++] = p;
      k->length += d;
      k->counter = 0;
    }
  }
  return r->iInCount >= r->iMaxTrackPoints || (k->limit > 1.0 && k->length >= k->limit);
}

void walk(IHELMOCONTOUR* r, int x, int y, ImageTile* tile, unsigned char index, Walk* w, Track* track) {
  const int command = r->iCommand;
  for (int j = 0;; ++j) {
    // A tile whose highlight slot is the contour's own index cannot mark the
    // walked pixels: the walk would turn back on itself without end.
    if (slot_index(tile, w->slot) == index) {
      w->steps = j;
      return;
    }
    pixel(tile, x, y) = slot_index(tile, w->slot);
    SetSurroundingPixels(x, y, tile, r, 0, w->slot, index);
    w->endX = x;
    w->endY = y;
    w->endTile = tile;
    if (is_pick(command) && j < IHELMO_SEEDS) record_seed(r, w->slot, j, x, y, tile, index);
    if (w->halfLimit > 0 && j == w->halfLimit / 2) {
      w->quarter = pos64_of_pixel(tile, x, y);
      w->quarterSet = true;
    }
    if (command != IHELMO_CMD_PICK && is_pick(command) && j == kShortPickSteps) {
      w->steps = j;
      return;
    }
    if (w->halfLimit > 0 && j == w->halfLimit && w->slot == 0) {
      if (command == IHELMO_CMD_PICK) r->ptHalfLoop = pos64_of_pixel(tile, x, y);
      w->steps = j;
      return;
    }
    if (track != nullptr && collect(r, track, tile, x, y)) {
      append_cross(r, pos64_of_pixel(tile, x, y));
      w->steps = j;
      return;
    }
    if (GetNextDepthPixel(&x, &y, &tile, r, j + 1, 1, &index) == 0) {
      w->steps = j + 1;
      return;
    }
  }
}

// The pick position in a tile's pixel grid is within kClosedDistance of (x, y).
bool near_pick(const ImageTile* tile, int x, int y, const CL_POINT& pick64) {
  int px = 0;
  int py = 0;
  if (!pixel_of_pos64(tile, pick64, &px, &py)) return false;
  const std::int64_t d = std::llabs(static_cast<std::int64_t>(px) - x) + std::llabs(static_cast<std::int64_t>(py) - y);
  return d <= kClosedDistance;
}

}  // namespace

void iHelmoWalkContour(IHELMOCONTOUR* r, ImageTile* pickTile, double scale) {
  if (r == nullptr || pickTile == nullptr || pickTile->pPixels == nullptr) return;
  const int px = r->iPickPixelX;
  const int py = r->iPickPixelY;
  if (!inside(pickTile, px, py)) return;
  const int command = r->iCommand;
  Track track;
  Track* collecting = nullptr;
  if (command == IHELMO_CMD_TRACK) {
    if (r->pInPoints == nullptr || r->iInCount < 1 || r->iMaxTrackPoints < 1 || r->iInCount > r->iMaxTrackPoints) {
      return;
    }
    const double steps = scale > 0.0 ? r->dblTrackPointSpacing / scale : 0.0;
    track.testStep = steps >= 0.0 && steps < INT_MAX ? static_cast<int>(steps) / 3 : (steps > 0.0 ? INT_MAX / 3 : 0);
    track.limit = r->iMaxTrackPoints * r->dblTrackPointSpacing;
    collecting = &track;
  } else if (!is_pick(command)) {
    return;
  }
  const CL_POINT pick64 = pos64_of_pixel(pickTile, px, py);
  ImageTile* tile = pickTile;
  append_cross(r, pick64);
  Walk first;
  walk(r, px, py, tile, contour_index(r, tile), &first, collecting);
  if (command == IHELMO_CMD_TRACK) {
    r->bPickIncomplete = 0;
    return;
  }
  // A loop that comes back to the pick: walk half way round instead, so that
  // the two directions meet on the far side.
  bool closed = false;
  int half = 0;
  while (first.steps >= 2 && near_pick(first.endTile, first.endX, first.endY, pick64)) {
    closed = true;
    half = first.steps / 2;
    r->nCrossPoints = 0;
    CleariHelmoTileBuffer();
    int status = 0;
    tile = GetSCFImageTileFromScaleAndID(r->iGridIndex, r->iPickCellID, r, &status, 1);
    if (tile == nullptr || tile->pPixels == nullptr || !inside(tile, px, py)) return;
    append_cross(r, pick64);
    first = Walk{};
    first.halfLimit = half;
    walk(r, px, py, tile, contour_index(r, tile), &first, nullptr);
  }
  if (first.quarterSet) append_cross(r, first.quarter);
  r->iLoopSplit = r->nCrossPoints;
  tile = pSCFTileBuffer[0];
  if (tile == nullptr || tile->pPixels == nullptr || !inside(tile, px, py)) tile = nullptr;
  if (tile != nullptr) {
    append_cross(r, pick64);
    Walk second;
    second.slot = 1;
    second.halfLimit = closed ? half : 0;
    walk(r, px, py, tile, contour_index(r, tile), &second, nullptr);
    if (second.quarterSet) append_cross(r, second.quarter);
  }
  if (closed && r->nCrossPoints > 0) append_cross(r, r->pCrossPoints[0]);
  r->bPickIncomplete = 0;
}

void ProcessiHelmoCrossingPoints(IHELMOCONTOUR* r, ImageTile* tile) {
  if (r == nullptr || tile == nullptr || tile->pPixels == nullptr || tile->TileWidth <= 0 || tile->TileHeight <= 0) {
    return;
  }
  if (r->iCommand == IHELMO_CMD_HIGHLIGHT && r->bHighlightOn == 0) return;
  const int start = GetClockTicks();
  for (int s = 0; s < 2; ++s) {
    if (tile->spareIndex[s] < 0 || tile->spareIndex[s] > 255) return;
    const unsigned char* c = s == 0 ? r->rgbColorA : r->rgbColorB;
    tile->palette[tile->spareIndex[s]] = CL_RGBQUAD{c[2], c[1], c[0], c[3]};
  }
  const int found = GetPaletteIndexForColor(CL_RGBQUAD{r->rgbContour[2], r->rgbContour[1], r->rgbContour[0], 0}, tile);
  if (found < 0) return;
  const auto index = static_cast<unsigned char>(found);
  const unsigned char slotA = slot_index(tile, 0);
  const unsigned char slotB = slot_index(tile, 1);
  FixTopAndRightEdge(tile, r, index, slotA);

  const int savedWide = r->iWideSize;
  if (r->iCommand == IHELMO_CMD_TRACK) r->iWideSize = 0;
  const std::size_t bytes = static_cast<std::size_t>(tile->TileWidth) * static_cast<std::size_t>(tile->TileHeight);
  unsigned char* copy = nullptr;
  if (r->iWideSize != 0 && bytes <= INT_MAX) {
    copy = static_cast<unsigned char*>(lm_malloc(static_cast<int>(bytes)));
    if (copy != nullptr) std::memcpy(copy, tile->pPixels, bytes);
  }

  const int n = r->pCrossPoints != nullptr ? (r->nCrossPoints < r->iMaxCrossPoints ? r->nCrossPoints
                                                                                     : r->iMaxCrossPoints)
                                           : 0;
  // The grid pixel of crossing point k when it lies in this tile.
  auto here = [&](int k, int* x, int* y) {
    const CL_POINT& p = r->pCrossPoints[k];
    return pos64_in_tile(tile, p) && pixel_of_pos64(tile, p, x, y) && inside(tile, *x, *y);
  };
  // The pixel of crossing point k when it lies in this tile, its edges
  // included: a point on the top or right edge lies one past the last row or
  // column, and its mark reaches into the tile all the same.
  auto in_tile = [&](int k, int* x, int* y) {
    const CL_POINT& p = r->pCrossPoints[k];
    return pos64_in_tile(tile, p) && pixel_of_pos64(tile, p, x, y);
  };
  // End marks go into the pixels the chain walks read, so no walk runs over
  // them; with squares on they are put into the copy again at the end.
  auto end_marks = [&](unsigned char* pixels) {
    int x = 0;
    int y = 0;
    if (n > 0 && in_tile(0, &x, &y)) SetWidePoint(pixels, x, y, slotA, kEndMarkSize, tile);
    if (n > 1 && in_tile(n - 1, &x, &y)) SetWidePoint(pixels, x, y, slotA, kEndMarkSize, tile);
    if (r->iCommand == IHELMO_CMD_SELECTION && (r->ptHalfLoop.x != 0 || r->ptHalfLoop.y != 0) &&
        pos64_in_tile(tile, r->ptHalfLoop) && pixel_of_pos64(tile, r->ptHalfLoop, &x, &y)) {
      SetWidePoint(pixels, x, y, slotA, kHalfLoopMarkSize, tile);
    }
  };
  end_marks(tile->pPixels);
  bool hasStop = false;
  int stopX = 0;
  int stopY = 0;
  if (r->iCommand == IHELMO_CMD_SELECTION && r->iLoopSplit >= 1 && r->iLoopSplit < n) {
    hasStop = here(r->iLoopSplit, &stopX, &stopY);
  }
  const int runs = r->iCommand == IHELMO_CMD_SELECTION ? 2 : 1;
  unsigned counter = 0;
  for (int run = 0; run < runs; ++run) {
    for (int k = 0; k + 1 < n; ++k) {
      int x = 0;
      int y = 0;
      if (!here(k, &x, &y)) continue;
      const bool second = r->iCommand == IHELMO_CMD_SELECTION && k >= r->iLoopSplit;
      const unsigned char v = second ? slotB : slotA;
      if (v == index) continue;  // the walk could not mark its pixels
      ImageTile* t = tile;
      unsigned char idx = index;
      bool paint = pixel(tile, x, y) == index;  // a start already drawn stays
      for (;;) {
        if (paint) {
          pixel(tile, x, y) = v;
          if (copy != nullptr) {
            copy[static_cast<std::size_t>(y) * static_cast<std::size_t>(tile->TileWidth) + static_cast<std::size_t>(x)] =
                v;
            if (!(second && r->bDashed != 0) || (counter & 8u) != 0) SetWidePoint(copy, x, y, v, r->iWideSize, tile);
          }
          ++counter;
        }
        paint = true;
        if (GetNextDepthPixel(&x, &y, &t, nullptr, 0, 0, &idx) == 0) break;
        if (hasStop && x == stopX && y == stopY) break;
      }
    }
  }
  if (copy != nullptr) {
    end_marks(copy);
    std::memcpy(tile->pPixels, copy, bytes);
    cl_free(copy);
  }
  r->iWideSize = savedWide;
  if (Dbug != 0) iHelmoDebugTimers[IHELMO_TIMER_TILE_DRAWING] += static_cast<std::uint32_t>(GetClockTicks() - start);
}
