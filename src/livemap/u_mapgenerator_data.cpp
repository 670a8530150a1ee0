// The recorded points and the gridder: collecting a sub-tile's (or a local
// update's) points into the generator's arrays, placing the local-update
// window, and drawing the points raw into the shared grid when the live map
// is shown as raw data instead of a gridded map.
#include <cmath>

#include "livemap/u_mapgenerator.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"

// Turns recorded points into input for the gridder, or draws them straight into the shared grid.
// U_MAPGENERATOR_bAddMapData picks a window, a sub-tile or the local update placed earlier by
// U_MAPGENERATOR_bSetLUPos, and copies the points inside it into the MapGenerator arrays as
// offsets from the window centre. The raw path skips those arrays: a full draw selects and fills a
// depth array, and later incremental draws add the newest point to that same array. Both raw draws
// share s16M2MRange, so the full draw has to come first to reset it, and both write the grid under
// RES_MWL_BUFFER.
#define MG_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace {

// Caps on the points taken from the added arrays; the active log is bound only by
// MAPGENERATOR_MAX_POINTS.
constexpr S32 kSubTileLimit = 7562;
constexpr S32 kLocalUpdateLimit = 3364;
constexpr double kMetresPerDegree = 111177.4733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;
constexpr double kRawHalfLat = 0.0045332924449911285;  // 504 m of latitude
constexpr double kRawHalfMetres = 504.0;

struct Box {
  double dLat, dLong;  // centre
  double dHalfLat, dHalfLong;
  // Edges count as inside, and a NaN coordinate fails the comparisons, so such a point is outside.
  bool contains(double lat, double lon) const {
    return lat >= dLat - dHalfLat && lat <= dLat + dHalfLat && lon >= dLong - dHalfLong && lon <= dLong + dHalfLong;
  }
};

// Rounded to the nearest unit, halves up (for offsets within ±10000).
S32 rounded(double v) { return static_cast<S32>(10000.5 + v) - 10000; }

// Keeps a reference to the box, which must outlive it. There is no bounds check in store, so the
// caller must keep s32MapperDataIndex below MAPGENERATOR_MAX_POINTS before each call.
struct Collector {
  const Box& box;
  bool bDepthData = false;

  void store(double dLat, double dLong, float fDpt, float fBT) {
    MapGenerator_Struct& g = MapGenerator;
    const S32 i = g.s32MapperDataIndex++;
    g.s32MapDataX[i] = rounded((dLong - box.dLong) * g.ddLong2dm);
    g.s32MapDataY[i] = rounded((dLat - box.dLat) * g.ddLat2dm);
    g.fMapDataDpt[i] = fDpt;
    g.fMapDataBT[i] = fBT;
    // One depth above 0.1 is enough to mark the whole window as holding real depths; the caller
    // rejects a window with neither this nor a bottom-type value.
    if (static_cast<double>(fDpt) > 0.1) bDepthData = true;
    if (fBT > 0.0F) g.bSubTileHasBTData = TRUE;
  }
};

// The raw value of a depth: trunc(depth × 80) in single precision, held in S16.
S16 raw_value(float fDpt) {
  const float v = fDpt * 80.0F;
  // The negated test also catches NaN, which becomes -1. Both limits are tested before the cast
  // because converting an out-of-range float to S16 is undefined; a depth of 410 gives 32800 and
  // is held at 32767.
  if (!(v > -32768.0F)) return -1;
  if (v >= 32767.0F) return 32767;
  return static_cast<S16>(v);
}

// The cell of a point from the map centre; h is the half-cell offset.
void raw_cell(double dLat, double dLong, double h, S32* px, S32* py) {
  const MapGenerator_Struct& g = MapGenerator;
  // Longitude degrees shrink with the cosine of the latitude, taken once at the map centre. A cell
  // is one metre: with h = 506.5 the centre falls in cell 506 and a point 10 m east in 516.
  const double x = h + (dLong - g.dMapCenterLong) * kMetresPerDegree * std::cos(g.dMapCenterLat * kRadiansPerDegree);
  const double y = h + (g.dMapCenterLat - dLat) * kMetresPerDegree;
  // Outside the grid (or not a number): a cell no drawing accepts.
  *px = std::isfinite(x) && x > -10.0 && x < 2000.0 ? static_cast<S32>(x) : -1000;
  *py = std::isfinite(y) && y > -10.0 && y < 2000.0 ? static_cast<S32>(y) : -1000;
}

// Grows the range to cover the 3 × 3 block around the cell. Lower bounds are inclusive and upper
// bounds exclusive: x = 100 on a freshly reset range gives 99 and 102, for cells 99 to 101.
void widen_range(S32 x, S32 y) {
  S16* r = MapGenerator.s16M2MRange;
  if (x <= r[0]) r[0] = static_cast<S16>(x - 1);
  if (x + 1 >= r[1]) r[1] = static_cast<S16>(x + 2);
  if (y <= r[2]) r[2] = static_cast<S16>(y - 1);
  if (y + 1 >= r[3]) r[3] = static_cast<S16>(y + 2);
}

S16 (*current_depth_array())[MWSHMGRID_SIZE] {
  return MapGenerator.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1;
}

// The nine cells around (x, y); the caller holds RES_MWL_BUFFER and keeps
// x and y within 1 … 1022.
void put_block(S32 x, S32 y, S16 value) {
  S16(*a)[MWSHMGRID_SIZE] = current_depth_array();
  for (S32 i = x - 1; i <= x + 1; ++i) {
    for (S32 j = y - 1; j <= y + 1; ++j) a[i][j] = value;
  }
}

void draw_raw_point(double dLat, double dLong, float fDpt) {
  S32 x = 0, y = 0;
  raw_cell(dLat, dLong, 506.5, &x, &y);
  // The border cells are refused because the block reaches one cell further on each side.
  if (x < 1 || x > MWSHMGRID_SIZE - 2 || y < 1 || y > MWSHMGRID_SIZE - 2) return;
  widen_range(x, y);
  put_block(x, y, raw_value(fDpt));
}

}  // namespace

BOOLEAN U_MAPGENERATOR_bAddMapData(const double* pdActiveLogLat, const double* pdActiveLogLong,
                                   const float* pfActiveLogDpt, const float* pfActiveLogBT, S32 s32ActiveLogIndex,
                                   const double* pdAddLat, const double* pdAddLong, const float* pfAddDpt,
                                   const float* pfAddBT, S32 s32AddIndex, BOOLEAN bUseActiveLog, U32 u32BTType) {
  MapGenerator_Struct& g = MapGenerator;
  g.bSubTileHasBTData = FALSE;
  g.s32MapperDataIndex = 0;
  Box box{};
  if (g.bLocalUpdate != FALSE) {
    box = {g.dLULat, g.dLULong, g.dDataBBLatStep_LU, g.dDataBBLongStep_LU};
  } else {
    const S32 i = g.s16TileProcessing;
    // Checked before the index is used on the tile sequence tables.
    if (i < 0 || i >= MAPGENERATOR_TILES) return FALSE;
    box = {g.dMapCenterLat - g.s8TileSeqY[i] * g.dMapGridLatStep, g.dMapCenterLong + g.s8TileSeqX[i] * g.dMapGridLongStep,
           g.dDataBBLatStep, g.dDataBBLongStep};
  }
  Collector c{box};
  // The active log goes first and undecimated, so it has first claim on the space; the added
  // points share what is left.
  if (bUseActiveLog != FALSE) {
    for (S32 i = 0; i < s32ActiveLogIndex; ++i) {
      if (!box.contains(pdActiveLogLat[i], pdActiveLogLong[i])) continue;
      c.store(pdActiveLogLat[i], pdActiveLogLong[i], pfActiveLogDpt[i], pfActiveLogBT[i]);
      if (g.s32MapperDataIndex >= MAPGENERATOR_MAX_POINTS) {
        MG_LOG("loading act data to subtile arrays, buffer ran out of space\n");
        break;
      }
    }
  }
  // Counted in a separate pass because the decimation step must be known before the first point is
  // stored.
  S32 n = 0;
  for (S32 i = 0; i < s32AddIndex; ++i) {
    if (box.contains(pdAddLat[i], pdAddLong[i])) ++n;
  }
  const S32 room = MAPGENERATOR_MAX_POINTS - g.s32MapperDataIndex;
  S32 limit = g.bLocalUpdate != FALSE ? kLocalUpdateLimit : kSubTileLimit;
  if (limit > room) limit = room;
  if (limit > 0 && n > 0) {
    // Above the limit only every (D + 1)-th inside point is taken.
    const S32 step = n > limit ? n / limit + 1 : 1;
    if (n > limit) MG_LOG("Sub Tile data requires D, s32Decimation: %d\n", static_cast<int>(step));
    S32 counter = 0;
    for (S32 i = 0; i < s32AddIndex; ++i) {
      if (!box.contains(pdAddLat[i], pdAddLong[i])) continue;
      if (++counter < step) continue;
      counter = 0;
      c.store(pdAddLat[i], pdAddLong[i], pfAddDpt[i], pfAddBT[i]);
    }
  }
  if (!c.bDepthData && g.s32MapperDataIndex > 0 && g.bSubTileHasBTData == FALSE) {
    MG_LOG("Only SL data in this subtile, skip!\n");
    return FALSE;
  }
  if (g.s32MapperDataIndex == 0) return FALSE;
  if (u32BTType == 0) {
    if (g.bSubTileHasBTData != FALSE) {
      MG_LOG("BT layer not on, unflagging BT data\n");
    } else {
      MG_LOG("BT layer not on\n");
    }
    // Cleared even when values were found, so that later stages treat the sub-tile as depth only.
    g.bSubTileHasBTData = FALSE;
  } else if (g.bSubTileHasBTData != FALSE) {
    MG_LOG("Subtile has BT data!\n");
  } else {
    MG_LOG("Subtile has no BT data!\n");
  }
  return TRUE;
}

// Snaps the position to a whole number of 10-unit steps from the map centre. The window centre is
// written only on success, so a refused position leaves the previous dLULat and dLULong in place.
BOOLEAN U_MAPGENERATOR_bSetLUPos(double dLat, double dLong) {
  MapGenerator_Struct& g = MapGenerator;
  const S32 half = (g.s16MapSize - 1) / 2;
  const double dy = (0.1 * g.ddLat2dm) * (dLat - g.dMapCenterLat);
  const double dx = (0.1 * g.ddLong2dm) * (dLong - g.dMapCenterLong);
  // Far positions (or not a number) are refused before any conversion.
  if (!(std::fabs(dy) < 2.0 * half)) {
    // Leaves a delta just beyond the permitted range, on the side of the overshoot.
    g.s32LUDeltaY = dy > 0 ? half + 1 : -(half + 1);
    return FALSE;
  }
  g.s32LUDeltaY = rounded(dy);
  if (g.s32LUDeltaY > half || g.s32LUDeltaY < -half) return FALSE;
  if (!(std::fabs(dx) < 2.0 * half)) return FALSE;
  g.s32LUDeltaX = rounded(dx);
  if (g.s32LUDeltaX > half || g.s32LUDeltaX < -half) return FALSE;
  // The centre is recomputed from the rounded deltas, so the window lines up with the map's cells:
  // a dy of 12.3 becomes 12 steps.
  g.dLULat = g.s32LUDeltaY * 10 / g.ddLat2dm + g.dMapCenterLat;
  g.dLULong = g.s32LUDeltaX * 10 / g.ddLong2dm + g.dMapCenterLong;
  return TRUE;
}

void U_MAPGENERATOR_vDrawAllRawData(const double* pdActiveLogLat, const double* pdActiveLogLong,
                                    const float* pfActiveLogDpt, S32 s32ActiveLogIndex, const double* pdAddLat,
                                    const double* pdAddLong, const float* pfAddDpt, S32 s32AddIndex,
                                    BOOLEAN bUseAllData) {
  MapGenerator_Struct& g = MapGenerator;
  const MutexGuard lock(RES_MWL_BUFFER);
  if (g.s32CurrentArray == MAPWEAVER_DATA_ARRAY_INVALID) {
    g.s32CurrentArray = MAPWEAVER_DATA_ARRAY_0;
  } else {
    // Later full draws switch to the other array and clear it, so no points from an earlier draw
    // remain in it.
    g.s32CurrentArray = g.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? MAPWEAVER_DATA_ARRAY_1 : MAPWEAVER_DATA_ARRAY_0;
    const bool zero = g.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0;
    U_MAPGENERATOR_vClearArray(zero ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1);
    U_MAPGENERATOR_vClearArray(zero ? MWShmGrid.s16BT0 : MWShmGrid.s16BT1);
  }
  g.u32SequenceNo += 10;
  MWShmGrid.u32SequencyNo = g.u32SequenceNo;
  MWShmGrid.s32CurrentArray = g.s32CurrentArray;
  MWShmGrid.bValid = TRUE;
  MWShmGrid.bSurfaceIsRawData = TRUE;
  MWShmGrid.bValidBT = FALSE;
  U_MAPGENERATOR_vStoreExtent();
  // An empty range, minimum above maximum, so the first point drawn sets all four bounds.
  g.s16M2MRange[0] = MWSHMGRID_SIZE;
  g.s16M2MRange[1] = 0;
  g.s16M2MRange[2] = MWSHMGRID_SIZE;
  g.s16M2MRange[3] = 0;
  // The longitude half-width is divided by the cosine to stay 504 m on the ground; at latitude 60
  // it is about twice the latitude value in degrees.
  const Box box{g.dMapCenterLat, g.dMapCenterLong, kRawHalfLat,
                kRawHalfMetres / (std::cos(g.dMapCenterLat * kRadiansPerDegree) * kMetresPerDegree)};
  if (bUseAllData != FALSE) {
    for (S32 i = 0; i < s32AddIndex; ++i) {
      if (box.contains(pdAddLat[i], pdAddLong[i]) && static_cast<double>(pfAddDpt[i]) > -0.1) {
        draw_raw_point(pdAddLat[i], pdAddLong[i], pfAddDpt[i]);
      }
    }
  }
  // Drawn after the added points, so where blocks overlap the active log's value stays.
  for (S32 i = 0; i < s32ActiveLogIndex; ++i) {
    if (box.contains(pdActiveLogLat[i], pdActiveLogLong[i])) {
      draw_raw_point(pdActiveLogLat[i], pdActiveLogLong[i], pfActiveLogDpt[i]);
    }
  }
  for (S32 k = 0; k < 4; ++k) {
    MWShmGrid.s16UpdateRangeLast[k] = g.s16M2MRange[k];
    MWShmGrid.s16UpdateRangeTotalInTile[k] = g.s16M2MRange[k];
  }
}

void U_MAPGENERATOR_vDrawLatestRawData(const double* pdActiveLogLat, const double* pdActiveLogLong,
                                       const float* pfActiveLogDpt, S32 s32ActiveLogIndex) {
  if (s32ActiveLogIndex < 1) return;
  const S32 last = s32ActiveLogIndex - 1;
  S32 x = 0, y = 0;
  raw_cell(pdActiveLogLat[last], pdActiveLogLong[last], 507.5, &x, &y);
  // Tested before the lock is taken, so a point out of bounds changes neither the grid nor the
  // sequence number.
  if (x < 2 || x > 1012 || y < 2 || y > 1012) return;
  MG_LOG("shm raw data incremental ud, new data is in bounds\n");
  MapGenerator_Struct& g = MapGenerator;
  const MutexGuard lock(RES_MWL_BUFFER);
  g.u32SequenceNo += 1;
  MWShmGrid.u32SequencyNo = g.u32SequenceNo;
  MWShmGrid.s32CurrentArray = g.s32CurrentArray;
  MWShmGrid.bValid = TRUE;
  MWShmGrid.bSurfaceIsRawData = TRUE;
  // The total range keeps growing from the last full draw, while s16UpdateRangeLast below covers
  // just this one block.
  widen_range(x, y);
  MWShmGrid.s16UpdateRangeLast[0] = static_cast<S16>(x - 1);
  MWShmGrid.s16UpdateRangeLast[1] = static_cast<S16>(x + 2);
  MWShmGrid.s16UpdateRangeLast[2] = static_cast<S16>(y - 1);
  MWShmGrid.s16UpdateRangeLast[3] = static_cast<S16>(y + 2);
  for (S32 k = 0; k < 4; ++k) MWShmGrid.s16UpdateRangeTotalInTile[k] = g.s16M2MRange[k];
  put_block(x, y, raw_value(pfActiveLogDpt[last]));
}
