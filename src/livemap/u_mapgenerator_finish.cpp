// Finishing a gridded sub-tile: the cells between the computed ones filled
// from their neighbours, smoothing both ways, the shallow shoreline fringe
// shaved, and the sub-tile placed into the map and the shared grid.
// Integer arithmetic throughout; a valid cell is 0 or more and the mean of two
// is their sum shifted right by one.
#include <algorithm>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"

namespace {

S16 mean2(S16 a, S16 b) { return static_cast<S16>((static_cast<S32>(a) + b) >> 1); }


}  // namespace

namespace mapgenerator_detail {

// Step 1: the cells between two computed cells of a computed column.
void fill_vertical(SubArray& a, const MapGenerator_Tile_Struct& t) {
  for (S32 kx = t.s16xmin; kx < t.s16xmax; kx += 2) {
    for (S32 ky = t.s16ymin + 1; ky < t.s16ymax - 1; ky += 2) {
      if (a[kx][ky - 1] >= 0 && a[kx][ky + 1] >= 0) a[kx][ky] = mean2(a[kx][ky - 1], a[kx][ky + 1]);
    }
  }
}

// Step 2: the cells between two computed cells of a computed row.
void fill_horizontal(SubArray& a, const MapGenerator_Tile_Struct& t) {
  for (S32 ky = t.s16ymin; ky < t.s16ymax; ky += 2) {
    for (S32 kx = t.s16xmin + 1; kx < t.s16xmax - 1; kx += 2) {
      if (a[kx - 1][ky] >= 0 && a[kx + 1][ky] >= 0) a[kx][ky] = mean2(a[kx - 1][ky], a[kx + 1][ky]);
    }
  }
}

// Step 3: a centre cell from at least two valid of its four neighbours.
void fill_centres(SubArray& a, const MapGenerator_Tile_Struct& t) {
  for (S32 ky = t.s16ymin + 1; ky < t.s16ymax - 1; ky += 2) {
    for (S32 kx = t.s16xmin + 1; kx < t.s16xmax - 1; kx += 2) {
      const S16 n[4] = {a[kx - 1][ky], a[kx + 1][ky], a[kx][ky - 1], a[kx][ky + 1]};
      S32 sum = 0, count = 0;
      for (const S16 v : n) {
        if (v >= 0) {
          sum += v;
          ++count;
        }
      }
      if (count >= 2) a[kx][ky] = static_cast<S16>(sum / count);
    }
  }
}

}  // namespace mapgenerator_detail

namespace {

using namespace mapgenerator_detail;

// Steps 1 to 3 with a cancel check after each; false when cancelled.
bool fill(SubArray& a, const MapGenerator_Tile_Struct& t) {
  fill_vertical(a, t);
  if (cancelled()) return false;
  fill_horizontal(a, t);
  if (cancelled()) return false;
  fill_centres(a, t);
  return !cancelled();
}

}  // namespace

namespace mapgenerator_detail {

// Step 5: each cell averaged with its already smoothed neighbour, forward then
// backward, columns first, then rows.
void smooth(SubArray& a, const MapGenerator_Tile_Struct& t) {
  for (S32 kx = t.s16xmin; kx < t.s16xmax; ++kx) {
    for (S32 ky = t.s16ymin + 1; ky <= t.s16ymax - 1; ++ky) {
      if (a[kx][ky] >= 0 && a[kx][ky - 1] >= 0) a[kx][ky] = mean2(a[kx][ky], a[kx][ky - 1]);
    }
    for (S32 ky = t.s16ymax - 2; ky >= t.s16ymin; --ky) {
      if (a[kx][ky] >= 0 && a[kx][ky + 1] >= 0) a[kx][ky] = mean2(a[kx][ky], a[kx][ky + 1]);
    }
  }
  for (S32 ky = t.s16ymin; ky < t.s16ymax; ++ky) {
    for (S32 kx = t.s16xmin + 1; kx <= t.s16xmax - 1; ++kx) {
      if (a[kx][ky] >= 0 && a[kx - 1][ky] >= 0) a[kx][ky] = mean2(a[kx][ky], a[kx - 1][ky]);
    }
    for (S32 kx = t.s16xmax - 2; kx >= t.s16xmin; --kx) {
      if (a[kx][ky] >= 0 && a[kx + 1][ky] >= 0) a[kx][ky] = mean2(a[kx][ky], a[kx + 1][ky]);
    }
  }
}

// Step 7: cells shallower than the offset, which shoreline points leave.
void shave() {
  MapGenerator_Struct& g = MapGenerator;
  const MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  if (g.s16SLShavingOffset <= 0) return;
  for (S32 kx = t.s16xmin; kx < t.s16xmax; ++kx) {
    for (S32 ky = t.s16ymin; ky < t.s16ymax; ++ky) {
      const S16 v = g.s16SubArrayA[kx][ky];
      if (v >= 0 && v < g.s16SLShavingOffset) {
        g.s16SubArrayA[kx][ky] = -1;
        g.s16SubArrayA_bt[kx][ky] = -1;
      }
    }
  }
}

}  // namespace mapgenerator_detail

namespace {

using namespace mapgenerator_detail;

// Step 8: cut, offsets, covered range, placement and corners.
void place() {
  MapGenerator_Struct& g = MapGenerator;
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  const S32 ov = g.s16TileOverLap;
  S32 xmin = t.s16xmin, xmax = t.s16xmax, ymin = t.s16ymin, ymax = t.s16ymax;
  if (g.bLocalUpdate) {
    xmin += ov;
    ymin += ov;
    xmax -= ov;
    ymax -= ov;
  }
  xmin = std::max(xmin, ov);
  ymin = std::max(ymin, ov);
  xmax = std::min(xmax, g.s16SubMapSizeAct - ov);
  ymax = std::min(ymax, g.s16SubMapSizeAct - ov);
  const S32 half = (g.s16SubTiles - 1) / 2;
  S32 xDelta = 0, yDelta = 0;
  if (g.bLocalUpdate) {
    xDelta = g.s16SubMapSizeNom * half + g.s32LUDeltaX;
    yDelta = g.s16SubMapSizeNom * half + g.s32LUDeltaY;
    if (xDelta + xmin - ov < 0) xmin = ov - xDelta;
    if (xDelta + xmax - ov > g.s16MapSize) xmax = ov + g.s16MapSize - xDelta;
    if (yDelta + ymin - ov < 0) ymin = ov - yDelta;
    if (yDelta + ymax - ov > g.s16MapSize) ymax = ov + g.s16MapSize - yDelta;
  } else {
    // A sub-tile index outside the sequence places nothing rather than
    // reading past the sequence.
    if (g.s16TileProcessing < 0 || g.s16TileProcessing >= MAPGENERATOR_TILES) {
      g.bThreadOn = FALSE;
      return;
    }
    xDelta = g.s16SubMapSizeNom * (half + g.s8TileSeqX[g.s16TileProcessing]);
    yDelta = g.s16SubMapSizeNom * (half + g.s8TileSeqY[g.s16TileProcessing]);
  }
  t.s16xmin = static_cast<S16>(xmin);
  t.s16xmax = static_cast<S16>(xmax);
  t.s16ymin = static_cast<S16>(ymin);
  t.s16ymax = static_cast<S16>(ymax);
  const S32 placed[4] = {xDelta + xmin - ov, xDelta + xmax - ov, yDelta + ymin - ov, yDelta + ymax - ov};
  S16* r = g.s16M2MRange;
  if (!g.bMapAvailable) {
    for (int i = 0; i < 4; ++i) r[i] = static_cast<S16>(placed[i]);
  } else {
    r[0] = static_cast<S16>(std::min<S32>(r[0], placed[0]));
    r[1] = static_cast<S16>(std::max<S32>(r[1], placed[1]));
    r[2] = static_cast<S16>(std::min<S32>(r[2], placed[2]));
    r[3] = static_cast<S16>(std::max<S32>(r[3], placed[3]));
  }
  if (g.bLocalUpdate) {
    for (int i = 0; i < 4; ++i) r[i] = std::clamp<S16>(r[i], 0, g.s16MapSize);
  }
  if (cancelled()) return;
  U_MAPGENERATOR_vTransferMapResultToShmGrid(g.bMapAvailable ? FALSE : TRUE, t.s16xmin, t.s16xmax, t.s16ymin,
                                             t.s16ymax, static_cast<S16>(xDelta), static_cast<S16>(yDelta));
  const S32 c = (g.s16MapSize - 1) / 2;
  const double dLat = g.dMapCenterLat;
  g.dLatUL = dLat - U_MAPGENERATOR_dM2DegLat(r[2] - c);
  g.dLongUL = g.dMapCenterLong + U_MAPGENERATOR_dM2DegLong(r[0] - c, dLat);
  g.dLatLR = dLat - U_MAPGENERATOR_dM2DegLat(r[3] - 1 - c);
  g.dLongLR = g.dMapCenterLong + U_MAPGENERATOR_dM2DegLong(r[1] - 1 - c, dLat);
  g.bThreadOn = FALSE;
  g.bNewTileAvailable = TRUE;
  g.bMapAvailable = TRUE;
}

// The single call's gridding: the same band pass; every band point within 30 m weighs in with
// its depth, no classification, no bottom type. False when cancelled.
bool grid_depth_only() {
  MapGenerator_Struct& g = MapGenerator;
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  const S32 mid = t.s32MidIndex;
  for (S32 kx = t.s16xmin_next; kx < t.s16xmax; kx += 2) {
    BandKind unused;  // the single call does not classify
    const S32 m = build_band(kx, unused);
    for (S32 ky = t.s16ymin; ky < t.s16ymax; ky += 2) {
      const S32 refy = (ky - mid) * 10;
      float fSum = 0.0F;
      S64 s64Weights = 0;
      bool bNear = false;
      for (S32 j = 0; j < m; ++j) {
        const S32 p = g.s32IndArray[j];
        const S64 dy = static_cast<S64>(g.s32MapDataY[p]) - refy;
        if (dy < -300 || dy > 299) continue;
        const S32 r2 = static_cast<S32>(dy * dy) + g.s32SquareArray[p];
        if (r2 > 89999) continue;
        const S32 w = g.s32IDWeights[r2 >> 3];
        fSum += static_cast<float>(w) * g.fMapDataDpt[p];
        s64Weights += w;
        bNear = bNear || r2 < g.s32ExRangeSq10;
      }
      if (bNear) g.s16SubArrayA[kx][ky] = U_MAPGENERATOR_s16CellOf(fSum / static_cast<float>(s64Weights), 80.0);
    }
    t.s16xmin_next = static_cast<S16>(kx + 2);
    if (cancelled()) return false;
  }
  t.bGridderDone = TRUE;
  return true;
}

}  // namespace

void U_MAPGENERATOR_vTileMapper_V2_Finalize() {
  MapGenerator_Struct& g = MapGenerator;
  const MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  if (!fill(g.s16SubArrayA, t)) return;
  if (g.bSubTileHasBTData && !fill(g.s16SubArrayA_bt, t)) return;
  smooth(g.s16SubArrayA, t);
  if (g.bSubTileHasBTData) smooth(g.s16SubArrayA_bt, t);
  shave();
  place();
}

void U_MAPGENERATOR_vTileMapper_V2() {
  MapGenerator_Struct& g = MapGenerator;
  U_MAPGENERATOR_vTileMapper_V2_Setup();
  if (cancelled()) return;
  if (!grid_depth_only()) return;
  if (cancelled()) return;
  if (!fill(g.s16SubArrayA, MapGenerator_Tile)) return;
  smooth(g.s16SubArrayA, MapGenerator_Tile);
  if (cancelled()) return;
  // Depth only: the bottom-type array is neither finished nor placed.
  const BOOLEAN bHadBT = g.bSubTileHasBTData;
  g.bSubTileHasBTData = FALSE;
  place();
  g.bSubTileHasBTData = bHadBT;
}
