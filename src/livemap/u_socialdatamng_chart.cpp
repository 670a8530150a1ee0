// The frames of the shared tiles on the chart: at which zoom the chart
// overlay outlines them, which tiles cover a pane, and for each whether it is
// present and which of its edges to draw, so that a block of present tiles
// gets its outline and each line between two of them is drawn once.
#include <cmath>

#include "livemap/u_socialdatamng.h"
#include "livemap/u_socialdatamng_internal.h"

namespace {

constexpr double kInv180 = 0.005555555555555556;
constexpr double kInv2Pi = 0.15915494309189535;

// Result bits of U_SOCIALDATAMNG_u32GetNextChartTile.
constexpr U32 kLast = 1;
constexpr U32 kPresent = 2;
constexpr U32 kWestEdge = 4;
constexpr U32 kNorthEdge = 8;

// A tile number, truncated toward zero; a position beyond the tiling (or not
// a number) is held just outside it, so the count stays within 32 bits.
S32 tile_index(double v, double c) {
  if (!(v > -1.0)) return -1;
  return v < 2.0 * c + 1.0 ? static_cast<S32>(v) : static_cast<S32>(2.0 * c + 1.0);
}

// A zoom-12 to zoom-15 tile holds some tile of the inventory.
BOOLEAN present(S32 x, S32 y) {
  const U32 shift = static_cast<U32>(SOCIALDATAMNG_TILE_ZOOM - SocialDataMng.s32ChartEnumZoom);
  return U_SOCIALDATAMNG_bInventoryLookUpQK(static_cast<U32>(x), static_cast<U32>(y), shift);
}

}  // namespace

BOOLEAN U_SOCIALDATAMNG_bDisplayChartTiles(S32 nPixelsPerMMM) {
  SocialDataMng_Struct& s = SocialDataMng;
  if (s.bDisplaySocialFrames.load() == FALSE || s.u32InventoryEntries.load() == 0) return FALSE;
  if (nPixelsPerMMM <= 0) return FALSE;
  const double m = 1048576.0 / nPixelsPerMMM;  // Mercator metres per pixel
  if (m < 3.0 || m > 800.0) return FALSE;
  s.s32ChartEnumZoom = m < 40.0 ? 15 : (m < 80.0 ? 14 : (m < 160.0 ? 13 : 12));
  return TRUE;
}

S32 U_SOCIALDATAMNG_s32EnumerateChartTiles(double dLatMin, double dLatMax, double dLongMin, double dLongMax) {
  SocialDataMng_Struct& s = SocialDataMng;
  const double c = std::ldexp(1.0, s.s32ChartEnumZoom - 1);
  s.s32ChartTileX_UL = tile_index(c * (1.0 + dLongMin * kInv180), c);
  s.s32ChartTileX_LR = tile_index(c * (1.0 + dLongMax * kInv180), c) + 1;
  s.s32ChartTileY_UL = tile_index(c * (1.0 - socialdatamng::mercator(dLatMax) * kInv2Pi), c);
  s.s32ChartTileY_LR = tile_index(c * (1.0 - socialdatamng::mercator(dLatMin) * kInv2Pi), c) + 1;
  s.s32ChartSplitX = s.s32ChartTileX_LR - s.s32ChartTileX_UL;
  s.s32ChartSplitY = s.s32ChartTileY_LR - s.s32ChartTileY_UL;
  s.s32ChartTilesThisArea = s.s32ChartSplitX * s.s32ChartSplitY;
  s.s32ChartNextTile = 0;
  return s.s32ChartTilesThisArea;
}

U32 U_SOCIALDATAMNG_u32GetNextChartTile(double* pdLatMin, double* pdLatMax, double* pdLongMin, double* pdLongMax) {
  SocialDataMng_Struct& s = SocialDataMng;
  if (s.s32ChartSplitX <= 0 || s.s32ChartNextTile >= s.s32ChartTilesThisArea) return kLast;  // nothing enumerated
  const S32 k = s.s32ChartNextTile;
  const S32 x = s.s32ChartTileX_UL + k % s.s32ChartSplitX;
  const S32 y = s.s32ChartTileY_UL + k / s.s32ChartSplitX;
  s.s32ChartNextTile = k + 1;
  const U32 last = s.s32ChartNextTile == s.s32ChartTilesThisArea ? kLast : 0;
  if (present(x, y) == FALSE) {
    s.bHadPreviousTile = FALSE;
    return last;
  }
  // The tile before one that is not in the first column is its west neighbour.
  U32 result = kPresent | last;
  if (x == s.s32ChartTileX_UL || s.bHadPreviousTile == FALSE) result |= kWestEdge;
  s.bHadPreviousTile = TRUE;
  if (y == s.s32ChartTileY_UL || present(x, y - 1) == FALSE) result |= kNorthEdge;
  U_SOCIALDATAMNG_XY2LatLong(pdLatMax, pdLongMin, s.s32ChartEnumZoom, x, y);
  U_SOCIALDATAMNG_XY2LatLong(pdLatMin, pdLongMax, s.s32ChartEnumZoom, x + 1.0, y + 1.0);
  return result;
}
