// Depth labels of the live map: 26 × 26 cells over the grid, each searched
// outward in rings for a grid cell on a contour line with depth data east and
// north of it, which gives the label its depth, refined position and a
// rotation along the contour. Only cells invalidated by a change are searched.
#include <algorithm>
#include <cmath>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/h_database.h"

S32 s32LastStartSearchX = 15;
S32 s32LastStartSearchY = 15;

namespace {

constexpr S32 kGrid = MWSHMGRID_SIZE;
constexpr int kCellPitch = 39;
constexpr int kCellFirst = 9;
constexpr int kCellSpan = 30;

// Cell (x, y) of the latest depth buffer (callers stay inside the grid).
S32 at(int x, int y) { return s16LatestMwlDepthBufferV2[y * kGrid + x]; }

void invalidate(MWL_DEPTH_LABEL& cell) {
  cell.bIsValid = FALSE;
  cell.bNeedUpdate = TRUE;
  cell.bConvertedIntoMM = FALSE;
}

// The nearest sample with data among 5, 4, 3, 2 steps along (dx, dy): its
// corrected depth, and the distance of the nearest one that is positive.
void slope_sample(int i, int j, int dx, int dy, S32 nLevCorr, S32* pDepth, int* pSteps) {
  *pDepth = 0;
  *pSteps = 0;
  for (int k = 5; k >= 2; --k) {
    const int x = i + dx * k;
    const int y = j + dy * k;
    if (x > kGrid - 1 || y < 0) continue;
    const S32 v = at(x, y);
    if (v == -1) continue;
    *pDepth = v + nLevCorr;
    if (*pDepth > 0) *pSteps = k;
  }
}

}  // namespace

void U_MAPGENERATOR_bInitLabelCellGrid(MWL_OVERLAY* p) {
  if (p == nullptr) return;
  for (int i = 0; i < MWL_LABEL_CELLS; ++i) {
    for (int j = 0; j < MWL_LABEL_CELLS; ++j) {
      MWL_DEPTH_LABEL& cell = p->MapLabels.eDepthLabels[i][j];
      cell.s32StartX = kCellFirst + kCellPitch * i;
      cell.s32EndX = cell.s32StartX + kCellSpan;
      cell.s32StartY = kCellFirst + kCellPitch * j;
      cell.s32EndY = cell.s32StartY + kCellSpan;
      cell.bIsValid = FALSE;
      cell.bNeedUpdate = TRUE;
    }
  }
}

void U_MAPGENERATOR_bInvalidLabelsInArea(MWL_OVERLAY* p, int s32StartX, int s32StartY, int s32EndX, int s32EndY) {
  if (p == nullptr) return;
  p->MapLabels.bValid = FALSE;
  for (auto& column : p->MapLabels.eDepthLabels) {
    for (MWL_DEPTH_LABEL& cell : column) {
      if (cell.s32StartX < s32EndX && cell.s32EndX > s32StartX && cell.s32StartY < s32EndY &&
          cell.s32EndY > s32StartY) {
        invalidate(cell);
      }
    }
  }
}

void U_MAPGENERATOR_bInvalidAllLabels(MWL_OVERLAY* p) {
  if (p == nullptr) return;
  p->MapLabels.bValid = FALSE;
  p->MapLabels.u32SequencyNoLast = 0xFFFFFFFFu;
  for (auto& column : p->MapLabels.eDepthLabels) {
    for (MWL_DEPTH_LABEL& cell : column) invalidate(cell);
  }
}

BOOLEAN U_MAPGENERATOR_bCheckDepth(int i, int j, MWL_DEPTH_LABEL* pLabel, S32 nLevCorr, S32 nLevCorr2,
                                   double dContourSpacingcm) {
  // Points stay inside the grid with their four neighbours.
  if (i < 1 || j < 1 || i > kGrid - 2 || j > kGrid - 2 || !(dContourSpacingcm > 0.0)) return FALSE;
  const double sp = dContourSpacingcm;
  const S32 c = at(i, j);
  const S32 g = c + nLevCorr;
  if (c == -1 || g <= 0) return FALSE;
  const S32 lev = static_cast<S32>(sp - nLevCorr2 + static_cast<S32>(g / sp) * sp);
  const S32 n = at(i, j - 1);
  const S32 s = at(i, j + 1);
  const S32 w = at(i - 1, j);
  const S32 e = at(i + 1, j);
  if (!(w > lev || e > lev || n > lev || s > lev)) return FALSE;

  S32 r = 0, wn = 0;
  int o = 0, v = 0;
  slope_sample(i, j, 1, 0, nLevCorr, &r, &o);
  if (o == 0) return FALSE;
  slope_sample(i, j, 0, -1, nLevCorr, &wn, &v);
  if (v == 0) return FALSE;

  pLabel->s32LabelX = i;
  pLabel->s32LabelY = j;
  pLabel->s32LabelX10 = 10 * i;
  pLabel->s32LabelY10 = 10 * j;
  // Toward the first deeper neighbour, to where the level is crossed. A
  // level below the cell (an interval that is no whole number of grid units)
  // can make that neighbour as deep as the cell: the label then stays put.
  if (n > lev) {
    if (n != c) pLabel->s32LabelY10 = 10 * j + 10 * (lev - c) / (c - n);
  } else if (s > lev) {
    if (s != c) pLabel->s32LabelY10 = 10 * j + 10 * (lev - c) / (s - c);
  } else if (w > lev) {
    if (w != c) pLabel->s32LabelX10 = 10 * i + 10 * (lev - c) / (c - w);
  } else if (e != c) {
    pLabel->s32LabelX10 = 10 * i + 10 * (lev - c) / (e - c);
  }
  pLabel->dDepth = 0.0125 * g;
  // The direction toward shallower water, x east and y north.
  const double a = std::atan2(-static_cast<double>(o) * (wn - g), -static_cast<double>(v) * (r - g));
  double rot = 90.0 - a * 57.29577951308232;
  if (rot > 90.0) rot -= 180.0;
  if (rot < -90.0) rot += 180.0;
  pLabel->dRotation = rot;
  s32LastStartSearchX = std::min(i - pLabel->s32StartX, 30);
  s32LastStartSearchY = std::min(j - pLabel->s32StartY, 30);
  return TRUE;
}

BOOLEAN U_MAPGENERATOR_bUpdateLabelInArea(MWL_DEPTH_LABEL* pLabel, S32 nLevCorr, S32 nLevCorr2,
                                          double dContourSpacingcm, int s32StartX, int s32StartY, int s32EndX,
                                          int s32EndY) {
  const S32 lx = s32LastStartSearchX;
  const S32 ly = s32LastStartSearchY;
  const int cx = pLabel->s32StartX + std::min(lx, 15);
  const int cy = pLabel->s32StartY + std::min(ly, 15);
  const int rings = std::min(std::max({lx, ly, 30 - lx, 30 - ly}), 30) - 1;
  if (rings <= 0) return FALSE;
  const auto test = [&](int x, int y) {
    return U_MAPGENERATOR_bCheckDepth(x, y, pLabel, nLevCorr, nLevCorr2, dContourSpacingcm) != FALSE;
  };
  for (int k = 0; k < rings; ++k) {
    const int x0 = std::max({pLabel->s32StartX, s32StartX + 4, cx - k});
    const int x1 = std::min({pLabel->s32EndX, s32EndX - 4, cx + k});
    const int y0 = std::max({pLabel->s32StartY, s32StartY + 4, cy - k});
    const int y1 = std::min({pLabel->s32EndY, s32EndY - 4, cy + k});
    if (x0 <= x1) {
      for (int x = x0; x <= x1; ++x) {
        if (test(x, y0) || test(x, y1)) return TRUE;
      }
    }
    if (y0 <= y1) {
      for (int y = y0; y <= y1; ++y) {
        if (test(x0, y) || test(x1, y)) return TRUE;
      }
    }
  }
  return FALSE;
}

void U_MAPGENERATOR_vLabelPass(MWL_OVERLAY* p, S32 nLevCorr, S32 nLevCorr2, double dSpacing) {
  MWL_LABELS& labels = p->MapLabels;
  labels.bValid = TRUE;
  labels.u32SequencyNoLast = MWShmGrid.u32SequencyNo;
  s32LastStartSearchX = 15;
  s32LastStartSearchY = 15;
  const S16* area = MWShmGrid.s16UpdateRangeTotalInTile;
  const int xMin = area[0], xMax = area[1], yMin = area[2], yMax = area[3];
  const double* lat = MWShmGrid.dLat;
  const double* lon = MWShmGrid.dLong;
  const double latMax = std::max({lat[0], lat[1], lat[2]});
  const double latMin = std::min({lat[0], lat[1], lat[2]});
  const double lonMax = std::max({lon[0], lon[1], lon[2]});
  const double lonMin = std::min({lon[0], lon[1], lon[2]});
  const double latStep = std::fabs(latMax - latMin) / 1023.0;
  const double lonStep = std::fabs(lonMax - lonMin) / 1023.0;
  // Finer contours than a whole metre or fathom are labelled on whole ones only.
  double interval = dSpacing;
  const double metres = p->m_dContourSpacingInUse;
  if (p->u32CurrentDepthUnit == U_METRES && metres < 0.75) interval = 80.0;
  if (p->u32CurrentDepthUnit == U_FATHOMS && metres < 1.524) interval = 146.30400000000003;
  for (auto& column : labels.eDepthLabels) {
    for (MWL_DEPTH_LABEL& cell : column) {
      if (cell.bIsValid || !cell.bNeedUpdate) continue;
      if (!(cell.s32StartX < xMax && xMin < cell.s32EndX && cell.s32StartY < yMax && yMin < cell.s32EndY)) continue;
      const BOOLEAN found =
          U_MAPGENERATOR_bUpdateLabelInArea(&cell, nLevCorr, nLevCorr2, interval, xMin, yMin, xMax, yMax);
      cell.bNeedUpdate = FALSE;
      cell.bIsValid = found;
      if (found) {
        cell.dLabelLat = latMax - cell.s32LabelY10 * 0.1 * latStep;
        cell.dLabelLong = lonMin + cell.s32LabelX10 * 0.1 * lonStep;
      }
    }
  }
}
