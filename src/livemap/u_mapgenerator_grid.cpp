// The shared depth grid: two pairs of 1024 × 1024 arrays, the published pair,
// change counter, extent and update ranges. Every change holds
// RES_MWL_BUFFER; a step of 10 on the counter announces a new or invalidated
// surface, a step of 1 an addition to the current one.
#include <algorithm>
#include <cmath>

#include "livemap/u_mapgenerator.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"

MWShmGrid_Struct MWShmGrid;

namespace {

constexpr double kNorthEdge = 0.0045602763285922665;  // 507 m of latitude
constexpr double kSouthEdge = 0.0046412279793956795;  // 516 m of latitude
constexpr double kMetresPerDegree = 111177.4733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;

S16 (*depth_array(S32 s32Pair))[MWSHMGRID_SIZE] { return s32Pair == 0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1; }
S16 (*bottom_array(S32 s32Pair))[MWSHMGRID_SIZE] { return s32Pair == 0 ? MWShmGrid.s16BT0 : MWShmGrid.s16BT1; }

}  // namespace

void U_MAPGENERATOR_vClearArray(S16 (*pArray)[MWSHMGRID_SIZE]) {
  for (S32 x = 0; x < MWSHMGRID_SIZE; ++x) std::fill_n(pArray[x], MWSHMGRID_SIZE, static_cast<S16>(-1));
}

void U_MAPGENERATOR_vStoreExtent() {
  const double dLat = MapGenerator.dMapCenterLat;
  const double dLong = MapGenerator.dMapCenterLong;
  const double dCos = std::cos(dLat * kRadiansPerDegree);
  MWShmGrid.dLat[0] = MWShmGrid.dLat[1] = dLat + kNorthEdge;
  MWShmGrid.dLat[2] = MWShmGrid.dLat[3] = dLat - kSouthEdge;
  MWShmGrid.dLong[0] = MWShmGrid.dLong[1] = dLong + 516.0 / (dCos * kMetresPerDegree);
  MWShmGrid.dLong[2] = MWShmGrid.dLong[3] = dLong - 507.0 / (dCos * kMetresPerDegree);
}

void U_MAPGENERATOR_vTransferMapResultToShmGrid(BOOLEAN bFirstUD, S16 s16xmin, S16 s16xmax, S16 s16ymin,
                                                S16 s16ymax, S16 s16XDelta, S16 s16YDelta) {
  MapGenerator_Struct& g = MapGenerator;
  const S32 ov = g.s16TileOverLap;
  const MutexGuard lock(RES_MWL_BUFFER);
  if (bFirstUD) {
    g.s32CurrentArray = g.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? MAPWEAVER_DATA_ARRAY_1 : MAPWEAVER_DATA_ARRAY_0;
    U_MAPGENERATOR_vClearArray(depth_array(g.s32CurrentArray));
    U_MAPGENERATOR_vClearArray(bottom_array(g.s32CurrentArray));
    MWShmGrid.bValidBT = g.bSubTileHasBTData;
    g.u32SequenceNo += 10;
  } else {
    g.u32SequenceNo += 1;
  }
  MWShmGrid.u32SequencyNo = g.u32SequenceNo;
  MWShmGrid.s32CurrentArray = g.s32CurrentArray;
  if (g.bSubTileHasBTData) MWShmGrid.bValidBT = TRUE;
  MWShmGrid.bValid = TRUE;
  MWShmGrid.bSurfaceIsRawData = FALSE;
  std::copy_n(g.s16M2MRange, 4, MWShmGrid.s16UpdateRangeTotalInTile);
  MWShmGrid.s16UpdateRangeLast[0] = static_cast<S16>(s16XDelta + s16xmin - ov);
  MWShmGrid.s16UpdateRangeLast[1] = static_cast<S16>(s16XDelta + s16xmax - ov);
  MWShmGrid.s16UpdateRangeLast[2] = static_cast<S16>(s16YDelta + s16ymin - ov);
  MWShmGrid.s16UpdateRangeLast[3] = static_cast<S16>(s16YDelta + s16ymax - ov);
  U_MAPGENERATOR_vStoreExtent();

  // Only cells that lie in both the working array and the grid are copied:
  // a window or offset out of line can never write outside either.
  const S32 x0 = std::max({static_cast<S32>(s16xmin), 0, ov - s16XDelta});
  const S32 x1 = std::min({static_cast<S32>(s16xmax), MAPGENERATOR_SUB_SIZE, MWSHMGRID_SIZE + ov - s16XDelta});
  const S32 y0 = std::max({static_cast<S32>(s16ymin), 0, ov - s16YDelta});
  const S32 y1 = std::min({static_cast<S32>(s16ymax), MAPGENERATOR_SUB_SIZE, MWSHMGRID_SIZE + ov - s16YDelta});
  if (x0 >= x1 || y0 >= y1) return;
  S16(*pDepth)[MWSHMGRID_SIZE] = depth_array(g.s32CurrentArray);
  S16(*pBT)[MWSHMGRID_SIZE] = bottom_array(g.s32CurrentArray);
  for (S32 kx = x0; kx < x1; ++kx) {
    const S32 x = s16XDelta + kx - ov;
    std::copy(&g.s16SubArrayA[kx][y0], &g.s16SubArrayA[kx][y1], &pDepth[x][s16YDelta + y0 - ov]);
    if (g.bSubTileHasBTData) {
      std::copy(&g.s16SubArrayA_bt[kx][y0], &g.s16SubArrayA_bt[kx][y1], &pBT[x][s16YDelta + y0 - ov]);
    }
  }
}

void U_MAPGENERATOR_vInvalidateBTLayer() {
  const MutexGuard lock(RES_MWL_BUFFER);
  MWShmGrid.bValidBT = FALSE;
}

void U_MAPGENERATOR_vInvalidateMWLayer() {
  const MutexGuard lock(RES_MWL_BUFFER);
  MWShmGrid.bValid = FALSE;
  MWShmGrid.u32SequencyNo += 10;
}
