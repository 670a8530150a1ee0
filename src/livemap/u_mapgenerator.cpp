// The gridder: frame geometry, window set-up and the sliced inverse-distance
// weighting of every other cell of a sub-tile's working arrays.
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "runtime/h_tick.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"

// Turns scattered soundings, held in decimetres from a sub-tile's middle, into depth and
// bottom-type cells. Preparing a map fixes its frame; once points are loaded, the set-up picks the
// window and the gridder is called until it returns TRUE. For each column, build_band gathers the
// points within reach and grid_cell averages them row by row. Both drop points already passed, and
// build_band overwrites the loaded arrays as it does so, so they must be filled anew before
// another set-up. Progress is kept in MapGenerator_Tile, which lets one sub-tile span several
// calls.
MapGenerator_Struct MapGenerator;
MapGenerator_Tile_Struct MapGenerator_Tile;

namespace {

// Read in pairs with kTileSeqY: (0, 0), (1, 0), (1, 1), (0, 1) and so on, so the first nine
// entries cover the inner 3 × 3 sub-tiles before the outer ring starts.
constexpr S8 kTileSeqX[MAPGENERATOR_TILES] = {0, 1, 1, 0, -1, -1, -1, 0, 1, 2, 2, 2, 2,
                                              1, 0, -1, -2, -2, -2, -2, -2, -1, 0, 1, 2};
constexpr S8 kTileSeqY[MAPGENERATOR_TILES] = {0, 0, 1, 1, 1, 0, -1, -1, -1, -1, 0, 1, 2,
                                              2, 2, 2, 2, 1, 0, -1, -2, -2, -2, -2, -2};

constexpr double kMetresToDegLat = 180.0 * 4.9970154816921614e-08;  // 180 / (π · 6370000)
constexpr double kHalfCircumference = 20011945.203366984;           // π · 6370000
constexpr double kDmPerDegree = 1111774.733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;

void fill_minus_one(S16 (*pArray)[MAPGENERATOR_SUB_SIZE]) {
  for (S32 x = 0; x < MAPGENERATOR_SUB_SIZE; ++x) {
    for (S32 y = 0; y < MAPGENERATOR_SUB_SIZE; ++y) pArray[x][y] = -1;
  }
}

using mapgenerator_detail::BandKind;

// One computed cell from the band entries [0, m): entries behind the row
// leave the band for good (m shrinks).
void grid_cell(S32 kx, S32 ky, S32& m, const BandKind& kind) {
  MapGenerator_Struct& g = MapGenerator;
  const S32 mid = MapGenerator_Tile.s32MidIndex;
  // Row to decimetres from the middle: with mid 104, row 106 lies at 20.
  const S32 refy = (ky - mid) * 10;
  float fSumDepth = 0.0F;
  float fSumBT = 0.0F;
  S64 s64Weights = 0;
  S64 s64WeightsBT = 0;
  bool bNearDepth = false;
  bool bNearBT = false;
  for (S32 j = 0; j < m;) {
    const S32 p = g.s32IndArray[j];
    const S64 dy = static_cast<S64>(g.s32MapDataY[p]) - refy;
    // Rows only grow within a column, so a point this far behind cannot come back into reach. The
    // last entry takes its slot and j stays put, because that entry is still untested.
    if (dy < -300) {
      g.s32IndArray[j] = g.s32IndArray[m - 1];
      --m;
      continue;
    }
    ++j;
    if (dy > 299) continue;
    const S32 r2 = static_cast<S32>(dy * dy) + g.s32SquareArray[p];
    if (r2 >= MapGenerator_Tile.s32RangeSquare) continue;
    // r2 is below 90000 here, so the index is at most 89999 >> 3 = 11249, inside the table.
    const S32 w = g.s32IDWeights[r2 >> 3];
    // Points out to 30 m shape the mean, but the cell is written only if a counted one lies nearer
    // than 20 m.
    const bool bNear = r2 < g.s32ExRangeSq10;
    const float fDepth = g.fMapDataDpt[p];
    if (kind.bBottom) {
      if (fDepth > 0.0F) {
        fSumDepth += static_cast<float>(w) * fDepth;
        s64Weights += w;
        bNearDepth = bNearDepth || bNear;
      } else if (kind.bShoreline && fDepth == 0.0F) {
        // A shoreline point adds triple weight and no depth, drawing the mean towards zero: 2 m
        // and a shoreline point at equal weight w give 2w / 4w = 0.5 m. It does not set
        // bNearDepth, so shoreline alone writes no cell.
        s64Weights += static_cast<S64>(w) * g.s32SLWeightMag;
      }
      const float fBT = g.fMapDataBT[p];
      if (fBT > 0.0F) {
        fSumBT += static_cast<float>(w) * fBT;
        s64WeightsBT += w;
        bNearBT = bNearBT || bNear;
      }
    } else if (kind.bShoreline) {
      if (static_cast<double>(fDepth) >= 0.1) {
        fSumDepth += static_cast<float>(w) * fDepth;
        s64Weights += w;
        bNearDepth = bNearDepth || bNear;
      } else {
        s64Weights += static_cast<S64>(w) * g.s32SLWeightMag;
      }
    } else {
      fSumDepth += static_cast<float>(w) * fDepth;
      s64Weights += w;
      bNearDepth = bNearDepth || bNear;
    }
  }
  // The flag also guards the division: it is set only after a positive weight was added.
  if (bNearDepth) {
    g.s16SubArrayA[kx][ky] = U_MAPGENERATOR_s16CellOf(fSumDepth / static_cast<float>(s64Weights), 80.0);
  }
  if (bNearBT) {
    g.s16SubArrayA_bt[kx][ky] = U_MAPGENERATOR_s16CellOf(fSumBT / static_cast<float>(s64WeightsBT), 10.0);
  }
}

}  // namespace

namespace mapgenerator_detail {

// Must be called with rising kx: points more than 299 dm behind the column are overwritten by the
// last one and lost to later columns. The squared x distances stored here are completed with y in
// grid_cell.
S32 build_band(S32 kx, BandKind& kind) {
  MapGenerator_Struct& g = MapGenerator;
  const S32 refx = (kx - MapGenerator_Tile.s32MidIndex) * 10;
  S32 n = MapGenerator_Tile.s32Data;
  S32 m = 0;
  for (S32 i = 0; i < n;) {
    const S64 dx = static_cast<S64>(g.s32MapDataX[i]) - refx;
    if (dx < -299) {
      const S32 last = n - 1;
      g.s32MapDataX[i] = g.s32MapDataX[last];
      g.s32MapDataY[i] = g.s32MapDataY[last];
      g.fMapDataDpt[i] = g.fMapDataDpt[last];
      g.fMapDataBT[i] = g.fMapDataBT[last];
      --n;
      continue;
    }
    if (dx <= 299) {
      g.s32SquareArray[i] = static_cast<S32>(dx * dx);
      // Later swaps move only points not yet visited, so the indices stored here hold until the
      // next call.
      g.s32IndArray[m++] = i;
      const double dDepth = g.fMapDataDpt[i];
      if (dDepth > 0.1) {
        kind.bDepth = true;
      } else if (dDepth > -0.1) {
        kind.bShoreline = true;
      }
      if (g.fMapDataBT[i] > 0.0F) kind.bBottom = true;
    }
    ++i;
  }
  MapGenerator_Tile.s32Data = n;
  return m;
}

// Consumes the request, so it answers true once per cancel. Tile number 1000 lies past the 25 of a
// map.
bool cancelled() {
  if (!MapGenerator.bThreadCancelFlag) return false;
  MapGenerator.bThreadCancelFlag = FALSE;
  MapGenerator.s16TileNext = 1000;
  MapGenerator.bThreadOn = FALSE;
  return true;
}

}  // namespace mapgenerator_detail

double U_MAPGENERATOR_dM2DegLat(double dMetres) { return dMetres * kMetresToDegLat; }

// Meridians converge, so a metre spans more degrees away from the equator: twice as many at 60°.
// The divisor nears zero at the poles.
double U_MAPGENERATOR_dM2DegLong(double dMetres, double dLat) {
  return dMetres * 180.0 / (std::cos(dLat * kRadiansPerDegree) * kHalfCircumference);
}

S16 U_MAPGENERATOR_s16CellOf(float fQuotient, double dScale) {
  const double v = static_cast<double>(fQuotient) * dScale;
  // Tested before the cast, which is undefined for NaN or values outside S16. Anything between
  // -32769 and -32768 still truncates to -32768 and fits.
  if (!std::isfinite(v) || v <= -32769.0) return -1;
  if (v >= 32767.0) return 32767;
  return static_cast<S16>(v);
}

void U_MAPGENERATOR_vInit() {
  MapGenerator_Struct& g = MapGenerator;
  // The sizes depend on each other: 5 × 203 = 1015, and 203 + 2 × 3 = 209.
  g.s16MapSize = 1015;
  g.s16SubMapSizeNom = 203;
  g.s16SubMapSizeAct = MAPGENERATOR_SUB_SIZE;
  g.s16SubTiles = 5;
  g.s16TileOverLap = 3;
  std::memcpy(g.s8TileSeqX, kTileSeqX, sizeof kTileSeqX);
  std::memcpy(g.s8TileSeqY, kTileSeqY, sizeof kTileSeqY);
  std::memcpy(g.s32IDWeights, kMapGeneratorWeights.data(), sizeof g.s32IDWeights);
  g.s32ExRange = 20;
  g.s32ExRange10 = 200;
  g.s32ExRangeSq = 400;
  g.s32ExRangeSq10 = 40000;
  g.s32SLWeightMag = 3;
  g.s16SLShavingOffset = 10;
  g.bMapAvailable = FALSE;
  g.bNewTileAvailable = FALSE;
  g.bLocalUpdate = FALSE;
  g.bThreadOn = FALSE;
  g.bThreadCancelFlag = FALSE;
  g.bNeedToSwitch = FALSE;
  g.s32MapperDataIndex = 0;
  g.s32ThreadCalls = 0;
  g.u32SequenceNo = 0;
  g.s32CurrentArray = MAPWEAVER_DATA_ARRAY_INVALID;
  const MutexGuard lock(RES_MWL_BUFFER);
  U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth0);
  U_MAPGENERATOR_vClearArray(MWShmGrid.s16Depth1);
}

void U_MAPGENERATOR_vExit() {}

void U_MAPGENERATOR_vMappingPrepare(double dLat, double dLong) {
  MapGenerator_Struct& g = MapGenerator;
  g.dMapCenterLat = dLat;
  g.dMapCenterLong = dLong;
  g.dMapGridLatStep = U_MAPGENERATOR_dM2DegLat(g.s16SubMapSizeNom);
  g.dMapGridLongStep = U_MAPGENERATOR_dM2DegLong(g.s16SubMapSizeNom, dLat);
  // 104 + 33 = 137 m: half the working array plus the 30 m reach of the weighting, with 3 m to
  // spare.
  const S32 s32Box = g.s16SubMapSizeAct / 2 + 33;
  g.dDataBBLatStep = U_MAPGENERATOR_dM2DegLat(s32Box);
  g.dDataBBLongStep = U_MAPGENERATOR_dM2DegLong(s32Box, dLat);
  // 61 m covers the local window's 28 cells each way plus the same 30 m reach.
  const S32 s32BoxLU = g.s16TileOverLap + 58;
  g.dDataBBLatStep_LU = U_MAPGENERATOR_dM2DegLat(s32BoxLU);
  g.dDataBBLongStep_LU = U_MAPGENERATOR_dM2DegLong(s32BoxLU, dLat);
  // Negative because y grows southwards while latitude grows northwards.
  g.ddLat2dm = -kDmPerDegree;
  g.ddLong2dm = std::cos(dLat * kRadiansPerDegree) * kDmPerDegree;
  g.bMapAvailable = FALSE;
  g.s16TileNext = 0;
  g.s16TileProcessing = -1;
  g.s16TotalTiles = static_cast<S16>(g.s16SubTiles * g.s16SubTiles);
  const MutexGuard lock(RES_MWL_BUFFER);
  MWShmGrid.bValid = FALSE;
  MWShmGrid.bValidBT = FALSE;
}

void U_MAPGENERATOR_vCancelMapping() {
  MapGenerator.s16TileProcessing = -1;
  // Raised only during a gridding; left standing while idle, the flag would stop the next sub-tile
  // after its first gridded column.
  if (MapGenerator.bThreadOn) MapGenerator.bThreadCancelFlag = TRUE;
}

void U_MAPGENERATOR_vTileMapper_V2_Setup() {
  MapGenerator_Struct& g = MapGenerator;
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  const S32 mid = (g.s16SubMapSizeAct - 1) / 2;
  const S16 s16Empty = static_cast<S16>(10 * g.s16SubMapSizeAct);
  t.s32RangeSquare = 90000;
  t.s16xmin = t.s16xmax = t.s16ymin = t.s16ymax = s16Empty;
  t.s32Data = g.s32MapperDataIndex;
  t.s32MidIndex = mid;
  t.bGridderDone = FALSE;
  g.bThreadOn = TRUE;
  // The gridder skips cells without a near point, so they keep this no-data value.
  fill_minus_one(g.s16SubArrayA);
  fill_minus_one(g.s16SubArrayA_bt);
  if (g.bLocalUpdate) {
    // Cells 76 to 132, that is 28 either side of the middle cell 104.
    t.s16xmin = t.s16ymin = static_cast<S16>(mid - g.s16TileOverLap - 25);
    t.s16xmax = t.s16ymax = static_cast<S16>(mid + g.s16TileOverLap + 26);
  } else {
    // Both extremes start at the same value (not a negative maximum), so the
    // window always reaches the far edge of the working array.
    S32 minX = s16Empty, maxX = s16Empty, minY = s16Empty, maxY = s16Empty;
    for (S32 i = 0; i < t.s32Data; ++i) {
      minX = std::min(minX, g.s32MapDataX[i]);
      maxX = std::max(maxX, g.s32MapDataX[i]);
      minY = std::min(minY, g.s32MapDataY[i]);
      maxY = std::max(maxY, g.s32MapDataY[i]);
    }
    // Computed wide and clamped to the array, so foreign coordinates cannot
    // wrap the S16 bounds.
    const auto low = [&](S32 v) {
      // A point at -500 dm gives 104 - 50 - 20 = 34. Without points the start is 104 + 209 - 20 =
      // 293, past the end of 209, so the window is empty and the gridder finishes at once.
      const S64 s = static_cast<S64>(mid) + v / 10 - g.s32ExRange;
      return static_cast<S16>(std::clamp<S64>(s, 0, 10 * g.s16SubMapSizeAct + g.s32ExRange + mid));
    };
    const auto high = [&](S32 v) {
      const S64 s = static_cast<S64>(mid) + v / 10 + g.s32ExRange + 1;
      return static_cast<S16>(std::clamp<S64>(s, 0, g.s16SubMapSizeAct));
    };
    t.s16xmin = low(minX);
    t.s16xmax = high(maxX);
    t.s16ymin = low(minY);
    t.s16ymax = high(maxY);
  }
  t.s16xmin_next = t.s16xmin;
}

BOOLEAN U_MAPGENERATOR_bTileMapper_V2_RunGridder(S32 s32TimeInMs) {
  MapGenerator_Tile_Struct& t = MapGenerator_Tile;
  const U32 u32Start = H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  S32 kx = t.s16xmin_next;
  for (; kx < t.s16xmax; kx += 2) {
    if (t.s32Data <= 0) continue;
    BandKind kind;
    S32 m = mapgenerator_detail::build_band(kx, kind);
    // A band of shoreline alone could write nothing. Skipped columns pass neither the cancel nor
    // the time check.
    if (!kind.bDepth && !kind.bBottom) continue;
    for (S32 ky = t.s16ymin; ky < t.s16ymax; ky += 2) grid_cell(kx, ky, m, kind);
    // Saved before either return below, so the next call resumes at the following column.
    t.s16xmin_next = static_cast<S16>(kx + 2);
    t.bGridderDone = t.s16xmin_next >= t.s16xmax ? TRUE : FALSE;
    // TRUE here does not mean a finished window; bGridderDone tells the two apart unless this was
    // the last column.
    if (mapgenerator_detail::cancelled()) return TRUE;
    // Elapsed time, safe across the clock's wrap; a budget of 0 stops after
    // this column.
    const U32 u32Elapsed = H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - u32Start;
    if (u32Elapsed >= static_cast<U32>(s32TimeInMs < 0 ? 0 : s32TimeInMs)) return t.bGridderDone;
  }
  // Takes in skipped columns at the end of the window, which did not advance the resume point.
  if (kx > t.s16xmin_next) t.s16xmin_next = static_cast<S16>(kx);
  t.bGridderDone = TRUE;
  return TRUE;
}
