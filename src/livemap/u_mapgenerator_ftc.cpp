// Contour follow: the search tables, the cell helpers and the two seedings
// (a depth line, a bottom-type line) near the cursor.
#include "livemap/u_mapgenerator_ftc.h"

#include <cmath>

#include "livemap/u_mapgenerator_ftc_internal.h"
#include "runtime/l_utils.h"

// Turns a cursor position into the seed of a line and supplies the grid helpers the tracer shares.
// Both seedings map the position to a cell, clear the active trace mode, check range and grid
// validity, then look around that cell. A hit leaves its cell, its band or bottom-type value and
// the mode in MapGenerator_FTCData, from which the trace starts, so seeding must come first. The
// current arrays are chosen anew at each access, so they must not switch in between.
#define FTC_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

MapGenerator_FTCData_Struct MapGenerator_FTCData;
MWShmFTCResult_Struct MWShmFTCResult;

namespace ftc_detail {

// The index must stay below kSearchOffsets, as the last ring is read without a check. Index 50
// drops to 25, then to 1, which is (-4, 1) on the ring of radius 4.
void search_offset(S32 i, S32* ps32Dx, S32* ps32Dy) {
  if (i < MAPGENERATOR_TILES) {
    *ps32Dx = MapGenerator.s8TileSeqX[i];
    *ps32Dy = MapGenerator.s8TileSeqY[i];
    return;
  }
  i -= MAPGENERATOR_TILES;
  if (i < 24) {
    *ps32Dx = xoff3[static_cast<std::size_t>(i)];
    *ps32Dy = yoff3[static_cast<std::size_t>(i)];
    return;
  }
  i -= 24;
  if (i < 32) {
    *ps32Dx = xoff4[static_cast<std::size_t>(i)];
    *ps32Dy = yoff4[static_cast<std::size_t>(i)];
    return;
  }
  i -= 32;
  *ps32Dx = xoff5[static_cast<std::size_t>(i)];
  *ps32Dy = yoff5[static_cast<std::size_t>(i)];
}

namespace {

// Truncation toward zero of a cell coordinate, kept far outside the grid
// when the value is out of reach (or not a number).
S32 trunc_cell(double d) {
  // The negated test also catches a NaN, which must not reach the cast.
  if (!(d > -1.0e6)) return -1000000;
  if (d > 1.0e6) return 1000000;
  return static_cast<S32>(d);
}

}  // namespace

void cursor_cell(double dLat, double dLong, S32* ps32X, S32* ps32Y) {
  const MapGenerator_Struct& g = MapGenerator;
  const double c = std::cos(g.dMapCenterLat * kRadiansPerDegree);
  *ps32X = trunc_cell(507.5 + (dLong - g.dMapCenterLong) * kMetresPerDegree * c);
  *ps32Y = trunc_cell(507.5 + (g.dMapCenterLat - dLat) * kMetresPerDegree);
}

bool in_map_range(S32 x, S32 y) {
  const S16* r = MapGenerator.s16M2MRange;
  // The covered cells are also kept inside the arrays whatever the range says.
  return x >= r[0] && x < r[1] && y >= r[2] && y < r[3] && x >= 0 && x < MWSHMGRID_SIZE && y >= 0 &&
         y < MWSHMGRID_SIZE;
}

// With an interval of 1 m and no offset, a raw 250 (3.125 m) gives band 3. Truncation puts small
// negative sums in band 0 too, so the seeding tests v + o > 0 separately.
S32 Banding::band(S16 v) const {
  const double t = (v + o) * r;
  if (!(t < 1.0e9)) return 1000000000;
  if (!(t > -1.0e9)) return -1000000000;
  return static_cast<S32>(t);
}

bool make_banding(double dContourIntervals, float fDptOffset, Banding* pBanding) {
  if (!(dContourIntervals > 0.0) || !std::isfinite(dContourIntervals) || !std::isfinite(fDptOffset)) return false;
  pBanding->o = static_cast<double>(fDptOffset * 80.0F);
  pBanding->r = 1.0 / (dContourIntervals * 80.0);
  // Finite inputs can still overflow in the products, and a huge interval can bring r down to 0.
  return std::isfinite(pBanding->o) && std::isfinite(pBanding->r) && pBanding->r > 0.0;
}

Grid& current_depth() { return MWShmGrid.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? MWShmGrid.s16Depth0 : MWShmGrid.s16Depth1; }
Grid& current_bt() { return MWShmGrid.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? MWShmGrid.s16BT0 : MWShmGrid.s16BT1; }
Grid& inactive_depth() { return MWShmGrid.s32CurrentArray == MAPWEAVER_DATA_ARRAY_0 ? MWShmGrid.s16Depth1 : MWShmGrid.s16Depth0; }

}  // namespace ftc_detail

using namespace ftc_detail;

// Uses the centre saved by the trace, not the live one, so traced points keep their place when the
// map centre moves.
void U_MAPGENERATOR_vFTCGridToDeg(double dX, double dY, double* pdLat, double* pdLong) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  const double c = std::cos(f.dFTCRefLat * kRadiansPerDegree);
  *pdLat = f.dFTCRefLat + (kCentreCell - dY) * kDegLatPerMetre;
  *pdLong = f.dFTCRefLong + (dX - kCentreCell) / (c * kMetresPerDegree);
}

S32 U_MAPGENERATOR_s32GetActiveTraceMode() { return MapGenerator_FTCData.s32ActiveTraceMode; }

BOOLEAN U_MAPGENERATOR_bHasCloseContour(double dLat, double dLong, double dContourIntervals, float fDptOffset) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  S32 x = 0, y = 0;
  cursor_cell(dLat, dLong, &x, &y);
  FTC_LOG("FTC cursor, index on main grid: %d, %d\n", static_cast<int>(x), static_cast<int>(y));
  // Cleared before the first check, so a failed search reports no mode; the hit cell and band keep
  // their earlier values.
  f.s32ActiveTraceMode = MW_FOLLOW_CONTOUR_TRACEMODE_NONE;
  if (!in_map_range(x, y) || MWShmGrid.bValid == FALSE) return FALSE;
  Banding bd;
  if (!make_banding(dContourIntervals, fDptOffset, &bd)) {
    FTC_LOG("FTC, contour interval %f or depth offset %f refused\n", dContourIntervals,
            static_cast<double>(fDptOffset));
    return FALSE;
  }
  const Grid& d = current_depth();
  for (S32 i = 0; i < kSearchOffsets; ++i) {
    S32 dx = 0, dy = 0;
    search_offset(i, &dx, &dy);
    const S32 kx = x + dx;
    const S32 ky = y + dy;
    // Keeps the four neighbours read below inside the array.
    if (kx < 1 || kx > 1022 || ky < 1 || ky > 1022) continue;
    const S16 v = d[kx][ky];
    if (v == -1 || !(v + bd.o > 0.0)) continue;
    const S32 b = bd.band(v);
    // The first cell in a lower band than a neighbour wins: at 1 m and no offset, 235 beside 245
    // is band 2 beside 3. The trace marks cells by the same test, so it needs the same interval
    // and offset.
    if (b < bd.band(d[kx - 1][ky]) || b < bd.band(d[kx + 1][ky]) || b < bd.band(d[kx][ky + 1]) ||
        b < bd.band(d[kx][ky - 1])) {
      f.s32HitX = kx;
      f.s32HitY = ky;
      f.s32FTCContourMultiplier = b;
      f.s32ActiveTraceMode = MW_FOLLOW_CONTOUR_TRACEMODE_2D;
      log_me("FTC closest contour, index on main grid: %d, %d, depth: %f\n", static_cast<int>(kx),
             static_cast<int>(ky), (v + bd.o) * 0.0125);
      return TRUE;
    }
  }
  log_me("FTC no close contour found in 5x5 patch\n");
  return FALSE;
}

BOOLEAN U_MAPGENERATOR_bHasBTContour(double dLat, double dLong, S32 s32BTDisplayMinRange) {
  MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  S32 x = 0, y = 0;
  cursor_cell(dLat, dLong, &x, &y);
  FTC_LOG("FTC cursor, index on main grid: %d, %d\n", static_cast<int>(x), static_cast<int>(y));
  f.s32ActiveTraceMode = MW_FOLLOW_CONTOUR_TRACEMODE_NONE;
  if (!in_map_range(x, y) || MWShmGrid.bValidBT == FALSE) return FALSE;
  const Grid& bt = current_bt();
  const S32 m = bt[x][y];
  if (m < 0) return FALSE;
  // The cursor cell passes at the minimum itself, a neighbour only above it: with a minimum of 20,
  // a neighbour of 20 does not count.
  bool bSeed = m >= s32BTDisplayMinRange;
  for (S32 i = 0; !bSeed && i < MAPGENERATOR_TILES; ++i) {
    const S32 kx = x + MapGenerator.s8TileSeqX[i];
    const S32 ky = y + MapGenerator.s8TileSeqY[i];
    bSeed = kx >= 1 && kx <= 1022 && ky >= 1 && ky <= 1022 && bt[kx][ky] > s32BTDisplayMinRange;
  }
  if (!bSeed) {
    log_me("FTC no BT contour found \n");
    return FALSE;
  }
  // The seed stays at the cursor even when a neighbour qualified, and m is the cursor cell's own
  // value.
  f.s32HitX = x;
  f.s32HitY = y;
  f.s32FTCContourMultiplier = m;
  f.s32ActiveTraceMode = MW_FOLLOW_CONTOUR_TRACEMODE_BT;
  log_me("FTC BT contour, index on main grid: %d, %d, BT: %d \n", static_cast<int>(x), static_cast<int>(y),
         static_cast<int>(m));
  return TRUE;
}
