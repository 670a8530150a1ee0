/*
 * Converts points between world, grid cell, tile and image coordinates, and keeps the state those
 * conversions share. SetGridVals copies one level into the grid globals that the cell functions
 * read; it also scales the depth filters, so MetersPerPixel has to be set before it is called. The
 * image conversions read the centre and scale globals instead, which have to describe the same
 * view. The file also decides which names fit on the screen and picks spare palette entries for a
 * tile.
 */
#include "lakechart/cl_grid.h"

#include <cmath>
#include <cstring>

#include "lakechart/cl_byteorder.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_tiles.h"

std::int32_t GridMinX = 0, GridMinY = 0, GridMaxX = 0, GridMaxY = 0;
std::int32_t GridWidth = 0, GridHeight = 0;
std::int32_t nGridCol = 0, nGridRow = 0;
int SameDepthFilter = 0;
int DiffDepthFilter = 0;

double MetersPerPixel = 1.0;
// Integer form of MetersPerPixel, times 100000. TilePointToImagePoint divides by this one and the
// other image conversions use the double, so both must change together or tile points drift from
// world points.
int MetersPerPixel_100000 = 100000;
CL_POINT QVImageCenter = {0, 0};
CL_POINT QVImageCenterWorld = {0, 0};
std::int64_t QVImageCenterWorld_100[2] = {0, 0};
MNMXCORL QVImageBounds = {0, 0, 0, 0};
int ImageWidth = 0;
int ImageHeight = 0;
int PixelsPerScreen = 0;

int ShowContourLines = 0;
int ShowDepthColors = 0;
int HighlightDepth = 0;

NAMEONSCREEN* NamesOnScreenBuffer = nullptr;
int nNamesOnScreen = 0;
int MaxNamesOnScreen = 0;
int MinDistBetweenShields = 0;

namespace {

int round_away(double v) { return static_cast<int>(std::lround(v)); }

// A tile's extent, never 0 (its bounds are a grid cell's).
std::int64_t extent(std::int32_t lo, std::int32_t hi) {
  // Widened first, because the difference of two 32-bit bounds can exceed an int.
  const std::int64_t e = static_cast<std::int64_t>(hi) - lo;
  return e != 0 ? e : 1;
}

int filter_of(int base, double mpp) {
  const double v = base * mpp;
  // Converting a double outside the int range is undefined, so a non-finite or huge product turns
  // into a filter of 0.
  return std::isfinite(v) && std::fabs(v) < 2e9 ? static_cast<int>(v) : 0;
}

}  // namespace

void SetGridVals(int level) {
  // A level outside the table leaves the previous level and its filters in force.
  if (level < 0 || level >= MAX_GRIDS) return;
  const GRIDDEF& g = GridDefs[level];
  GridMinX = g.GridMinX;
  GridMinY = g.GridMinY;
  GridMaxX = g.GridMaxX;
  GridMaxY = g.GridMaxY;
  GridWidth = g.GridWidth;
  GridHeight = g.GridHeight;
  nGridCol = g.nGridCol;
  nGridRow = g.nGridRow;
  SameDepthFilter = filter_of(SameDepthFilterBase, MetersPerPixel);
  DiffDepthFilter = filter_of(DiffDepthFilterBase, MetersPerPixel);
}

int GridCellID(int x, int y) {
  if (GridWidth <= 0 || GridHeight <= 0) return -1;
  // Division truncates toward zero, so a point less than one cell west or south still lands in
  // column or row 0. With GridMinX 5000 and cells 1000 wide, x = 7300 gives column 2, but x = 4500
  // gives 0 as well.
  const std::int64_t col = (static_cast<std::int64_t>(x) - GridMinX) / GridWidth;
  if (col >= nGridCol) return -1;
  const std::int64_t row = (static_cast<std::int64_t>(y) - GridMinY) / GridHeight;
  if (row >= nGridRow) return -1;
  return cl_clamp_int(col + static_cast<std::int64_t>(nGridCol) * row);
}

int GridCellRow(int, int y) {
  if (GridHeight <= 0) return -1;
  // The −1 puts a point on the line between two rows into the lower one, unlike GridCellID: with
  // rows 1000 high, y = GridMinY + 1000 gives row 0 here and row 1 there.
  return cl_clamp_int((static_cast<std::int64_t>(y) - GridMinY - 1) / GridHeight);
}

int GetGridBounds(int id, MNMXCORL* b) {
  if (nGridCol == 0) return 0;
  // Undoes GridCellID's col + nGridCol × row: with 10 columns, id 32 is column 2, row 3. The id
  // itself is not range-checked.
  const std::int64_t xmn = GridMinX + static_cast<std::int64_t>(id % nGridCol) * GridWidth;
  const std::int64_t ymn = GridMinY + static_cast<std::int64_t>(id / nGridCol) * GridHeight;
  b->xmn = cl_clamp_int(xmn);
  b->ymn = cl_clamp_int(ymn);
  b->xmx = cl_clamp_int(xmn + GridWidth);
  b->ymx = cl_clamp_int(ymn + GridHeight);
  return 1;
}

void GetGridPoint(CL_POINT* pt, int id) {
  MNMXCORL b;
  if (GetGridBounds(id, &b) == 0) {
    pt->x = 0;
    pt->y = 0;
    return;
  }
  pt->x = b.xmn;
  pt->y = b.ymn;
}

void TilePointToWorldPoint(CL_POINT* out, int tx, int ty, const MNMXCORL* b) {
  const std::int64_t w = static_cast<std::int64_t>(b->xmx) - b->xmn;
  const std::int64_t h = static_cast<std::int64_t>(b->ymx) - b->ymn;
  // The tile point is cut to thousandths of the tile before scaling, so tx 5000 … 5009 all give
  // the middle.
  out->x = cl_clamp_int(b->xmn + (w * (tx / 10)) / 1000);
  // ty runs down from the north edge: 0 gives ymx and 10000 gives ymn.
  out->y = cl_clamp_int(b->ymn + (((10000 - ty) / 10) * h) / 1000);
}

void TilePointToImagePoint(CL_POINT* out, int tx, int ty, const MNMXCORL* b) {
  const std::int64_t w = static_cast<std::int64_t>(b->xmx) - b->xmn;
  const std::int64_t h = static_cast<std::int64_t>(b->ymx) - b->ymn;
  const std::int64_t mpp = MetersPerPixel_100000 != 0 ? MetersPerPixel_100000 : 1;
  // Works in centimetres: w × tx / 100 is the offset into the tile, and × 1000 / mpp turns
  // centimetres into pixels. A point 6 m east of the centre at 2 m per pixel gives 600 × 1000 /
  // 200000 = 3.
  out->x = cl_clamp_int(((100LL * b->xmn + w * tx / 100 - QVImageCenterWorld_100[0]) * 1000) / mpp + QVImageCenter.x);
  // Centre minus point, the reverse of x, because image y grows southward while world y grows
  // northward.
  out->y = cl_clamp_int(((QVImageCenterWorld_100[1] + h * ty / 100 - 100LL * b->ymx) * 1000) / mpp + QVImageCenter.y);
}

void WorldPointToImagePoint(CL_POINT* out, int x, int y) {
  const double dx = (static_cast<double>(QVImageCenterWorld.x) - x) / MetersPerPixel;
  const double dy = (static_cast<double>(QVImageCenterWorld.y) - y) / MetersPerPixel;
  // The offset is truncated, not the final coordinate, so points on either side of the centre are
  // both drawn toward it: 2.7 pixels east gives +2, 2.7 west gives −2.
  out->x = cl_clamp_int(QVImageCenter.x - static_cast<std::int64_t>(dx));
  out->y = cl_clamp_int(QVImageCenter.y + static_cast<std::int64_t>(dy));
}

void WorldPointToScreenPoint(CL_POINT* out, int x, int y) { WorldPointToImagePoint(out, x, y); }

void ScreenPointToWorldPoint(DPOINT* out, int x, int y) {
  // Inverse of WorldPointToImagePoint, but kept in doubles, so the fraction of a metre survives.
  out->x = QVImageCenterWorld.x - static_cast<double>(QVImageCenter.x - x) * MetersPerPixel;
  out->y = QVImageCenterWorld.y + static_cast<double>(QVImageCenter.y - y) * MetersPerPixel;
}

void TilePointToImagePoint2(CL_POINT* out, int tx, int ty, const ImageTile* t) {
  const double w = t->TileWidth != 0 ? t->TileWidth : 1;
  const double h = t->TileHeight != 0 ? t->TileHeight : 1;
  // The tile pixel is scaled to metres, then to image pixels: in a tile of 256 pixels across 512
  // m, tx 128 lies 256 m east of xmn, which is 128 image pixels at 2 m per pixel.
  const double x = ((static_cast<double>(t->bounds.xmn) - QVImageCenterWorld.x) +
                    tx * static_cast<double>(extent(t->bounds.xmn, t->bounds.xmx)) / w) /
                       MetersPerPixel +
                   QVImageCenter.x;
  // Measured from ymn, so a larger ty moves the point up the image; TilePointToImagePoint counts
  // ty the other way.
  const double y = ((static_cast<double>(QVImageCenterWorld.y) - t->bounds.ymn) -
                    ty * static_cast<double>(extent(t->bounds.ymn, t->bounds.ymx)) / h) /
                       MetersPerPixel +
                   QVImageCenter.y;
  out->x = round_away(x);
  out->y = round_away(y);
}

void TilePointToWorldPoint2(DPOINT* out, int tx, int ty, const ImageTile* t) {
  const double w = t->TileWidth != 0 ? t->TileWidth : 1;
  const double h = t->TileHeight != 0 ? t->TileHeight : 1;
  out->x = tx * static_cast<double>(extent(t->bounds.xmn, t->bounds.xmx)) / w + t->bounds.xmn;
  out->y = ty * static_cast<double>(extent(t->bounds.ymn, t->bounds.ymx)) / h + t->bounds.ymn;
}

void TilePointToWorldPoint64(CL_POINT* out, int tx, int ty, const ImageTile* t) {
  DPOINT p;
  TilePointToWorldPoint2(&p, tx, ty, t);
  out->x = round_away(p.x);
  out->y = round_away(p.y);
}

void WorldPoint64ToTilePoint(CL_POINT* out, int x, int y, const ImageTile* t) {
  // Multiplies before dividing to keep the precision, in 64 bits so the product has room; the
  // quotient is truncated toward zero.
  out->x = cl_clamp_int(((static_cast<std::int64_t>(x) - t->bounds.xmn) * t->TileWidth) / extent(t->bounds.xmn, t->bounds.xmx));
  out->y = cl_clamp_int(((static_cast<std::int64_t>(y) - t->bounds.ymn) * t->TileHeight) / extent(t->bounds.ymn, t->bounds.ymx));
}

void WorldPointToTilePoint(CL_POINT* out, double x, double y, const ImageTile* t) {
  out->x = static_cast<int>((x - t->bounds.xmn) * t->TileWidth / static_cast<double>(extent(t->bounds.xmn, t->bounds.xmx)));
  out->y = static_cast<int>((y - t->bounds.ymn) * t->TileHeight / static_cast<double>(extent(t->bounds.ymn, t->bounds.ymx)));
}

CL_BOOL PointInBound(int x, int y, const MNMXCORL* b) {
  return b->xmn <= x && x <= b->xmx && b->ymn <= y && y <= b->ymx ? TRUE : FALSE;
}

CL_BOOL BoundsInBound(const MNMXCORL* a, const MNMXCORL* b, int mode) {
  if (mode == 0) return a->xmn >= b->xmn && a->xmx <= b->xmx && a->ymn >= b->ymn && a->ymx <= b->ymx ? TRUE : FALSE;
  // Edges that merely touch count as overlapping.
  if (mode == 1) return a->xmx >= b->xmn && b->xmx >= a->xmn && a->ymx >= b->ymn && b->ymx >= a->ymn ? TRUE : FALSE;
  return TRUE;
}

void InflateMnMxL(MNMXCORL* b, int d) {
  // A negative d shrinks the bounds instead.
  b->xmn = cl_clamp_int(static_cast<std::int64_t>(b->xmn) - d);
  b->ymn = cl_clamp_int(static_cast<std::int64_t>(b->ymn) - d);
  b->xmx = cl_clamp_int(static_cast<std::int64_t>(b->xmx) + d);
  b->ymx = cl_clamp_int(static_cast<std::int64_t>(b->ymx) + d);
}

void SetShowContourLines(int value) { ShowContourLines = value; }
void SetShowDepthColors(int value) { ShowDepthColors = value; }
void SetHighlightDepth(int value) { HighlightDepth = value; }

CL_BOOL RoomForNameOnScreen(const char* name, int len, int shield, int priority, int fontSize, int color,
                            int haloColor, const MNMXCORL* bounds) {
  if (name == nullptr || bounds == nullptr) return FALSE;
  // At most 67 characters are copied, so the last byte of the 68-byte name stays zero from the
  // memset and ends the string.
  const int n = len < 0 ? 0 : (len > 67 ? 67 : len);
  auto fill = [&](NAMEONSCREEN* e) {
    std::memset(e->name, 0, sizeof e->name);
    std::strncpy(e->name, name, static_cast<std::size_t>(n));
    e->bounds = *bounds;
    e->priority = priority;
    e->shield = shield;
    e->fontSize = fontSize;
    e->color = color;
    e->haloColor = haloColor;
  };
  for (int i = 0; i < nNamesOnScreen && NamesOnScreenBuffer != nullptr; ++i) {
    NAMEONSCREEN* e = &NamesOnScreenBuffer[i];
    // The first overlapping entry settles the matter. A takeover rewrites that entry in place, so
    // the count stays the same; equal priority keeps the older name.
    if (BoundsInBound(&e->bounds, bounds, 1) != FALSE) {
      if (e->priority < priority) fill(e);
      return FALSE;
    }
    if (e->shield == shield && std::strcmp(e->name, name) == 0) {
      MNMXCORL a = e->bounds;
      MNMXCORL b = *bounds;
      // Both boxes grow, so the same name is refused up to twice the distance away: with
      // MinDistBetweenShields 50, a gap of 100 m on an axis still meets and 101 m does not.
      InflateMnMxL(&a, MinDistBetweenShields);
      InflateMnMxL(&b, MinDistBetweenShields);
      if (BoundsInBound(&a, &b, 1) != FALSE) return FALSE;
    }
  }
  if (NamesOnScreenBuffer == nullptr || nNamesOnScreen >= MaxNamesOnScreen) return FALSE;
  fill(&NamesOnScreenBuffer[nNamesOnScreen++]);
  return TRUE;
}

int GetLeastUsedPaletteEntry(ImageTile* tile) {
  std::int64_t counts[256] = {};
  const std::int64_t pixels = static_cast<std::int64_t>(tile->TileWidth) * tile->TileHeight;
  for (std::int64_t i = 0; i < pixels; ++i) ++counts[tile->pPixels[i]];
  // With entry 255 unused, the spares can follow the highest used entry v and no pixel's colour is
  // disturbed.
  if (counts[255] == 0) {
    int v = 0;
    for (int k = 254; k >= 1; --k) {
      if (counts[k] != 0) {
        v = k;
        break;
      }
    }
    // Needs two free entries above v: v = 200 gives spares 201 and 202 and a palette of 203, and v
    // = 253 just fits with 256. A tile using only entry 0 goes on to the search below.
    if (v != 0 && v < 254) {
      tile->spareIndex[0] = v + 1;
      tile->spareIndex[1] = v + 2;
      return v + 3;
    }
  }
  // Otherwise the least used entries are taken, the lowest index winning a tie, and these may be
  // in use by pixels. A tile of zeros gets 1 and 2.
  for (int& spare : tile->spareIndex) {
    std::int64_t least = 1000000000;
    int at = 0;
    for (int k = 0; k < 256; ++k) {
      if (counts[k] < least) {
        least = counts[k];
        at = k;
      }
    }
    spare = at;
    // Raised above the starting value of least, so the next pass cannot choose the same entry
    // again.
    counts[at] = 2000000000;
  }
  return 256;
}
