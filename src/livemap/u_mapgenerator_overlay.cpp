// The depth picture of a chart pane: the shared grid resampled into 1600 ×
// 1600 colour indexes around the chart centre, shaded by depth, with contour
// lines, a depth-band and a shallow-water highlight. Redrawn in full when the
// box moves, a setting changes or the grid jumps; otherwise only the cells the
// gridder changed last are resampled.
#include <algorithm>
#include <cmath>
#include <iterator>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

MWL_OVERLAY MapWeaverRenderingOverlay;
MWL_OVERLAY MapWeaverRenderingOverlayRight;
U8 pMapWeaverOverlay[MWL_PIC_BYTES];
U8 pMapWeaverOverlayRight[MWL_PIC_BYTES];
S16 s16LatestMwlDepthBufferV2[1024 * 1024];
U32 u32LatestMwlSequencyNo = 0xFFFFFFFFu;

namespace {

constexpr S32 kGrid = MWSHMGRID_SIZE;
constexpr S32 kPic = MWL_PIC_SIZE;
constexpr double kDegLatPerMetre = 8.99462786704589e-06;
constexpr double kMetresPerDegree = 111177.4733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;

S32 grid_units(double dMetres) { return static_cast<S32>(0.5 + 80.0 * dMetres); }

// Copies grid cells [x0, x1) × [y0, y1) of the current depth array into the
// latest depth buffer, transposed to rows (RES_MWL_BUFFER held).
void refresh_latest(S32 x0, S32 x1, S32 y0, S32 y1) {
  const S16(*pDepth)[kGrid] = MWShmGrid.s32CurrentArray != 0 ? MWShmGrid.s16Depth1 : MWShmGrid.s16Depth0;
  for (S32 x = x0; x < x1; ++x) {
    for (S32 y = y0; y < y1; ++y) s16LatestMwlDepthBufferV2[y * kGrid + x] = pDepth[x][y];
  }
}

// A cell of the latest depth buffer; outside the grid counts as no data.
S16 latest(S32 x, S32 y) {
  if (x < 0 || y < 0 || x >= kGrid || y >= kGrid) return -1;
  return s16LatestMwlDepthBufferV2[y * kGrid + x];
}

bool differs(double a, double b) { return std::fabs(a - b) >= 0.001; }

// Copies every wanted setting to its InUse copy; TRUE when any differed.
bool take_settings(MWL_OVERLAY* p) {
  const bool changed =
      differs(p->m_dRangeMin, p->m_dRangeMinInUse) || differs(p->m_dRangeMax, p->m_dRangeMaxInUse) ||
      differs(p->m_dContourSpacing, p->m_dContourSpacingInUse) ||
      differs(p->m_dWaterLevelOffset, p->m_dWaterLevelOffsetInUse) ||
      std::fabs(p->m_dTransparency - p->m_dTransparencyInUse) > 0.01 ||
      differs(p->m_dHighlightDepthMin, p->m_dHighlightDepthMinInUse) ||
      differs(p->m_dHighlightDepthMax, p->m_dHighlightDepthMaxInUse) ||
      differs(p->m_dShallowWaterHighlightMax, p->m_dShallowWaterHighlightMaxInUse) ||
      p->m_bContours != p->m_bContoursInUse || p->m_s32ContourLineColor != p->m_s32ContourLineColorInUse ||
      p->m_bWaterLevelOffsetOn != p->m_bWaterLevelOffsetOnInUse || p->m_bHighlightDepth != p->m_bHighlightDepthInUse ||
      p->m_s32HighlightColor != p->m_s32HighlightColorInUse ||
      p->m_bShallowWaterHighlight != p->m_bShallowWaterHighlightInUse ||
      p->m_s32ShallowWaterColor != p->m_s32ShallowWaterColorInUse ||
      p->m_s32MWLColorPalette != p->m_s32MWLColorPaletteInUse ||
      p->m_s32MWLDepthShadingOn != p->m_s32MWLDepthShadingOnInUse;
  if (!changed) return false;
  p->m_dRangeMinInUse = p->m_dRangeMin;
  p->m_dRangeMaxInUse = p->m_dRangeMax;
  p->m_dContourSpacingInUse = p->m_dContourSpacing;
  p->m_dWaterLevelOffsetInUse = p->m_dWaterLevelOffset;
  p->m_dTransparencyInUse = p->m_dTransparency;
  p->m_dHighlightDepthMinInUse = p->m_dHighlightDepthMin;
  p->m_dHighlightDepthMaxInUse = p->m_dHighlightDepthMax;
  p->m_dShallowWaterHighlightMaxInUse = p->m_dShallowWaterHighlightMax;
  p->m_bContoursInUse = p->m_bContours;
  p->m_s32ContourLineColorInUse = p->m_s32ContourLineColor;
  p->m_bWaterLevelOffsetOnInUse = p->m_bWaterLevelOffsetOn;
  p->m_bHighlightDepthInUse = p->m_bHighlightDepth;
  p->m_s32HighlightColorInUse = p->m_s32HighlightColor;
  p->m_bShallowWaterHighlightInUse = p->m_bShallowWaterHighlight;
  p->m_s32ShallowWaterColorInUse = p->m_s32ShallowWaterColor;
  p->m_s32MWLColorPaletteInUse = p->m_s32MWLColorPalette;
  p->m_s32MWLDepthShadingOnInUse = p->m_s32MWLDepthShadingOn;
  return true;
}

struct GRID_BOX {
  double w, s, e, n;
};

// Places the picture box for scale s and empties the frame window.
void place_box(MWL_OVERLAY* p, const GRID_BOX& g, double s) {
  const double halfH = s * 799.0 * kDegLatPerMetre;
  const double halfW = s * 799.0 / (std::cos(p->dChartCenterLat * kRadiansPerDegree) * kMetresPerDegree);
  double lat = (g.s + g.n) / 2.0;
  double lon = (g.w + g.e) / 2.0;
  if (s <= 0.64) {
    lat = std::min(std::max(p->dChartCenterLat, g.s + halfH), g.n - halfH);
    lon = std::min(std::max(p->dChartCenterLong, g.w + halfW), g.e - halfW);
  }
  p->dOverlayCenterLat = lat;
  p->dOverlayCenterLong = lon;
  p->dLatMin = lat - halfH;
  p->dLatMax = lat + halfH;
  p->dLongMin = lon - halfW;
  p->dLongMax = lon + halfW;
  p->dIGrid2BaseX = (p->dLongMin - g.w) * 1023.0 / (g.e - g.w);
  p->dIGrid2BaseY = (g.n - p->dLatMax) * 1023.0 / (g.n - g.s);
  p->s32FrameMinX = p->s32FrameMinY = kPic;
  p->s32FrameMaxX = p->s32FrameMaxY = 0;
}

// TRUE when the rotated view runs past an edge of the picture beyond which
// the grid goes on.
bool view_leaves_box(const MWL_OVERLAY* p, const GRID_BOX& g) {
  // A box without extent (no scale set yet) has no edge to run past.
  if (!(p->dLongMax - p->dLongMin > 0.0) || !(p->dLatMax - p->dLatMin > 0.0)) return false;
  const S32 hw = p->s32ScreenW / 2;
  const S32 hh = p->s32ScreenH / 2;
  const double co = std::cos(p->dChartRot);
  const double si = std::sin(p->dChartRot);
  S32 w = hw;
  S32 h = hh;
  for (const S32 x : {-hw, hw}) {
    for (const S32 y : {-hh, hh}) {
      w = std::max(w, static_cast<S32>(co * x - si * y + 0.5));
      h = std::max(h, static_cast<S32>(si * x + co * y + 0.5));
    }
  }
  const S32 nX =
      static_cast<S32>((p->dChartCenterLong - p->dLongMin) * 1600.0 / (p->dLongMax - p->dLongMin) + 1600.5) - 1600;
  const S32 nY =
      static_cast<S32>((p->dLatMax - p->dChartCenterLat) * 1600.0 / (p->dLatMax - p->dLatMin) + 1600.5) - 1600;
  return (nX - w < 0 && p->dLongMin - g.w > 1e-6) || (nX + w > kPic && g.e - p->dLongMax > 1e-6) ||
         (nY - h < 0 && g.n - p->dLatMax > 1e-6) || (nY + h > kPic && p->dLatMin - g.s > 1e-6);
}

// The colour position of a depth in grid units within the shading range.
struct SHADER {
  S32 s32Min, s32Max, n;
  U8 operator()(S32 v) const {
    if (v < s32Min) return 0;
    if (v >= s32Max) return static_cast<U8>(n - 1);
    return static_cast<U8>(static_cast<S64>(v - s32Min) * n / (s32Max - s32Min));
  }
};

struct WINDOW {
  S32 px0, px1, py0, py1;
};

void resample(MWL_OVERLAY* p, const WINDOW& win) {
  const bool raw = MWShmGrid.bSurfaceIsRawData != FALSE;
  for (S32 py = win.py0; py < win.py1; ++py) {
    const double gy = p->dIGrid2BaseY + py * p->dScale;
    const S32 iy = static_cast<S32>(gy);
    const double fy = gy - iy;
    S16* row = &p->s16DepthAfterResampleV2[py * kPic];
    for (S32 px = win.px0; px < win.px1; ++px) {
      const double gx = p->dIGrid2BaseX + px * p->dScale;
      const S32 ix = static_cast<S32>(gx);
      const double fx = gx - ix;
      if (raw) {
        row[px] = latest(ix, iy);
        continue;
      }
      const S16 a = latest(ix, iy);
      const S16 b = latest(ix, iy + 1);
      const S16 c = latest(ix + 1, iy);
      const S16 d = latest(ix + 1, iy + 1);
      if (a < 0 || b < 0 || c < 0 || d < 0) {
        row[px] = -1;
      } else if (fx > fy) {
        row[px] = static_cast<S16>(a + (c - a) * fx + (d - c) * fy);
      } else {
        row[px] = static_cast<S16>(b + (a - b) * (1.0 - fy) + (d - b) * fx);
      }
    }
  }
}

U8& out_byte(MWL_OVERLAY* p, S32 px, S32 py) { return p->ps32MapWeaverBuffer[(kPic - 1 - py) * kPic + px]; }

// Paints the window; returns TRUE when contours were drawn (labels are due).
bool paint(MWL_OVERLAY* p, const WINDOW& win, double dOffset, S32* pLevCorr, S32* pLevCorr2, double* pSp) {
  const S32 n = p->s32MapWeaverTransparentColorIndex;
  if (n <= 0) return false;  // no depth colours: nothing to draw with
  const SHADER shade{p->m_s32RangeMin, p->m_s32RangeMax, n};
  const S16* r = p->s16DepthAfterResampleV2;
  if (MWShmGrid.bSurfaceIsRawData) {
    for (S32 py = win.py0; py < win.py1; ++py) {
      for (S32 px = win.px0; px < win.px1; ++px) {
        const S16 v = r[py * kPic + px];
        if (v != -1) out_byte(p, px, py) = shade(v);
      }
    }
    return false;
  }
  const S32 nLevCorr = grid_units(dOffset);
  const S32 nLevCorr2 = nLevCorr + (p->u32CurrentDepthUnit == U_METRES ? 1 : 0);
  const double sp = 80.0 * p->m_dContourSpacingInUse;
  const bool hazardOn = p->m_bShallowWaterHighlightInUse != 0;
  const bool bandOn = p->m_bHighlightDepthInUse != 0;
  const U8 hazard = static_cast<U8>(p->s32MapWeaverHazardColorIndex);
  const U8 band = static_cast<U8>(p->s32MapWeaverHighlightColorIndex);
  const auto highlighted = [&](S32 cd, U8* pOut) {
    if (hazardOn && cd < p->m_s32ShallowWaterHighlightMax) {
      *pOut = hazard;
      return true;
    }
    if (bandOn && p->m_s32HighlightDepthMin < cd && cd < p->m_s32HighlightDepthMax) {
      *pOut = band;
      return true;
    }
    return false;
  };
  // A contour interval not above zero (a setting not read yet) draws no lines.
  if (p->m_bContoursInUse == 0 || !(sp > 0.0)) {
    for (S32 py = win.py0; py < win.py1; ++py) {
      for (S32 px = win.px0; px < win.px1; ++px) {
        const S16 v = r[py * kPic + px];
        if (v == -1) continue;
        const S32 cd = v + nLevCorr;
        if (cd <= 0) continue;
        U8 colour;
        if (!highlighted(cd, &colour)) colour = shade(cd);
        out_byte(p, px, py) = colour;
      }
    }
    return false;
  }
  const bool shading = p->m_s32MWLDepthShadingOnInUse != 0;
  const bool depthColouredLines = p->m_s32ContourLineColorInUse == 4;
  const U8 contour = static_cast<U8>(p->s32MapWeaverContourColorIndex);
  const U8 clear = static_cast<U8>(n);
  for (S32 py = std::max(1, win.py0); py < std::min(kPic - 1, win.py1); ++py) {
    for (S32 px = std::max(1, win.px0); px < std::min(kPic - 1, win.px1); ++px) {
      const S32 k = py * kPic + px;
      const S16 v = r[k];
      if (v == -1) continue;
      const S32 cd = v + nLevCorr;
      if (cd <= 0) continue;
      // The first interval boundary deeper than the pixel, back in raw units.
      const S32 lev = static_cast<S32>(sp + static_cast<S32>(cd / sp) * sp - nLevCorr2);
      const bool onLine = r[k - 1] > lev || r[k + 1] > lev || r[k - kPic] > lev || r[k + kPic] > lev;
      U8 colour;
      if (onLine) {
        colour = depthColouredLines ? shade(cd) : contour;
      } else if (!highlighted(cd, &colour)) {
        colour = shading ? shade(cd) : clear;
      }
      out_byte(p, px, py) = colour;
    }
  }
  *pLevCorr = nLevCorr;
  *pLevCorr2 = nLevCorr2;
  *pSp = sp;
  return true;
}

}  // namespace

void U_MAPGENERATOR_bInitMwlOverlay(MWL_OVERLAY* p, char* pMwlData) {
  if (p == nullptr || pMwlData == nullptr) return;
  p->ps32MapWeaverBuffer = reinterpret_cast<U8*>(pMwlData);
  p->m_dRangeMin = 0.0;
  p->m_dRangeMinInUse = 99.0;
  p->m_dRangeMax = 30.0;
  p->m_dRangeMaxInUse = 99.0;
  p->m_s32RangeMin = 200;
  p->m_s32RangeMax = 1200;
  p->m_dContourSpacing = 1.0;
  p->m_dContourSpacingInUse = 99.0;
  p->m_dWaterLevelOffset = 0.0;
  p->m_dWaterLevelOffsetInUse = 99.0;
  p->m_dTransparency = 1.0;
  p->m_dTransparencyInUse = -99.0;
  p->u32SequencyNoLast = 0;
  p->m_bContours = 1;
  p->m_bContoursInUse = 0;
  p->m_s32ContourLineColor = 1;
  p->m_s32ContourLineColorInUse = 0;
  p->m_bWaterLevelOffsetOn = 0;
  p->m_bWaterLevelOffsetOnInUse = 1;
  p->m_bHighlightDepth = 0;
  p->m_bHighlightDepthInUse = 1;
  p->m_s32HighlightColor = 1;
  p->m_s32HighlightColorInUse = 0;
  p->m_bShallowWaterHighlight = 0;
  p->m_bShallowWaterHighlightInUse = 1;
  p->m_s32ShallowWaterColor = 0;
  p->m_s32MWLColorPalette = 1;
  p->m_s32MWLColorPaletteInUse = 0;
  p->m_s32MWLDepthShadingOn = 1;
  p->m_s32MWLDepthShadingOnInUse = 0;
  p->m_dHighlightDepthMin = 0.0;
  p->m_dHighlightDepthMinInUse = 99.0;
  p->m_dHighlightDepthMax = 0.0;
  p->m_dHighlightDepthMaxInUse = 99.0;
  p->m_s32HighlightDepthMin = 99;
  p->m_s32HighlightDepthMax = 99;
  p->m_dShallowWaterHighlightMax = 0.0;
  p->m_dShallowWaterHighlightMaxInUse = 99.0;
  p->m_s32ShallowWaterHighlightMax = 99;
  U_MAPGENERATOR_bInitLabelCellGrid(p);
}

BOOLEAN U_MAPGENERATOR_bGetMapWeaverBoundary(double* dLeftLon, double* dBottomLat, double* dRightLon,
                                             double* dTopLat) {
  const MutexGuard lock(RES_MWL_BUFFER);
  const BOOLEAN valid = MWShmGrid.bValid;
  if (valid) {
    const double* lon = MWShmGrid.dLong;
    const double* lat = MWShmGrid.dLat;
    *dLeftLon = std::min({lon[0], lon[1], lon[2]});
    *dRightLon = std::max({lon[0], lon[1], lon[2]});
    *dBottomLat = std::min({lat[0], lat[1], lat[2]});
    *dTopLat = std::max({lat[0], lat[1], lat[2]});
  }
  return valid;
}

BOOLEAN U_MAPGENERATOR_bUpdateMWLBufferResample_V2(MWL_OVERLAY* p, BOOLEAN bFrequentUpdate) {
  if (p == nullptr || p->ps32MapWeaverBuffer == nullptr) return FALSE;
  GRID_BOX g{};
  // The grid may be invalidated between the flag test and the read of its box.
  if (!MWShmGrid.bValid || !U_MAPGENERATOR_bGetMapWeaverBoundary(&g.w, &g.s, &g.e, &g.n)) {
    p->MapLabels.bValid = FALSE;
    std::fill_n(p->ps32MapWeaverBuffer, MWL_PIC_BYTES, static_cast<U8>(p->s32MapWeaverTransparentColorIndex));
    return FALSE;
  }

  // ---- The picture box ----
  const U32 seq = MWShmGrid.u32SequencyNo;
  BOOLEAN result = TRUE;
  bool move = false;
  if (std::fabs(p->dLastScale2 - p->dScale2) > 0.001 || p->u32SequencyNoLast + 8u < seq) {
    p->dLastScale2 = p->dScale2;
    place_box(p, g, p->dScale2);
    move = true;
  } else if (p->dLastScale2 < 0.64 && view_leaves_box(p, g)) {
    place_box(p, g, p->dLastScale2);
    move = true;
  }
  if (move) result = FALSE;
  p->dScrCenterPixX = (p->dChartCenterLong - p->dLongMin) * 1599.0 / (p->dLongMax - p->dLongMin);
  p->dScrCenterPixY = (p->dChartCenterLat - p->dLatMin) * 1599.0 / (p->dLatMax - p->dLatMin);
  if (bFrequentUpdate) return result;

  // ---- Settings ----
  const MutexGuard lock(RES_MWL_BUFFER);
  if (take_settings(p)) move = true;
  p->m_s32HighlightDepthMin = grid_units(p->m_dHighlightDepthMin);
  p->m_s32HighlightDepthMax = grid_units(p->m_dHighlightDepthMax);
  p->m_s32ShallowWaterHighlightMax = grid_units(p->m_dShallowWaterHighlightMax);
  const U32 last = p->u32SequencyNoLast;
  if (!move && last == seq) return TRUE;

  const double dOffset = p->m_bWaterLevelOffsetOn ? p->m_dWaterLevelOffset : 0.0;
  S32 xMin, xMax, yMin, yMax;
  // Anything but the next step of the counter (a jump, or a counter that
  // started again) is drawn in full.
  if (move || seq != last + 1u) {
    if (p->m_dRangeMin < 0.0 || p->m_dRangeMin > p->m_dRangeMax) p->m_dRangeMin = 0.0;
    if (p->m_dRangeMin >= p->m_dRangeMax) p->m_dRangeMax = p->m_dRangeMin + 10.0;
    p->m_s32RangeMin = grid_units(p->m_dRangeMin - dOffset);
    p->m_s32RangeMax = grid_units(p->m_dRangeMax - dOffset);
    U_MAPGENERATOR_vSetupDepthPalette(p);
    p->u32SequencyNoLast = seq;
    const S16* total = MWShmGrid.s16UpdateRangeTotalInTile;
    xMin = std::clamp<S32>(total[0], 1, kGrid - 1);
    xMax = std::clamp<S32>(total[1], 1, kGrid - 1);
    yMin = std::clamp<S32>(total[2], 1, kGrid - 1);
    yMax = std::clamp<S32>(total[3], 1, kGrid - 1);
    if (seq != u32LatestMwlSequencyNo) {
      std::fill(std::begin(s16LatestMwlDepthBufferV2), std::end(s16LatestMwlDepthBufferV2), static_cast<S16>(-1));
      refresh_latest(xMin, xMax, yMin, yMax);
      u32LatestMwlSequencyNo = seq;
    }
    std::fill_n(p->ps32MapWeaverBuffer, MWL_PIC_BYTES, static_cast<U8>(p->s32MapWeaverTransparentColorIndex));
    std::fill(std::begin(p->s16DepthAfterResampleV2), std::end(p->s16DepthAfterResampleV2), static_cast<S16>(-1));
    U_MAPGENERATOR_bInvalidAllLabels(p);
  } else {
    p->u32SequencyNoLast = seq;
    const S32 m = std::max(1, static_cast<S32>(p->dScale + 0.5));
    const S16* r = MWShmGrid.s16UpdateRangeLast;
    xMin = std::max(1, r[0] - m);
    xMax = std::min(kGrid - 1, r[1] + m);
    yMin = std::max(1, r[2] - m);
    yMax = std::min(kGrid - 1, r[3] + m);
    if (seq != u32LatestMwlSequencyNo) {
      refresh_latest(xMin, xMax, yMin, yMax);
      u32LatestMwlSequencyNo = seq;
    }
    p->MapLabels.bValid = FALSE;
    U_MAPGENERATOR_bInvalidLabelsInArea(p, xMin, yMin, xMax, yMax);
  }

  // ---- Pixels over the range ----
  WINDOW win{0, 0, 0, 0};
  // Without a sane scale and box no pixel covers a cell (and no grid index
  // may overflow).
  if (p->dScale > 0.0 && p->dScale < 1000.0 && std::fabs(p->dIGrid2BaseX) < 1e6 && std::fabs(p->dIGrid2BaseY) < 1e6) {
    const auto to_pixel = [&](S32 cell, double base) {
      return static_cast<S32>(std::clamp((cell - base) / p->dScale + 0.5, -1.0, 1e6));
    };
    win = WINDOW{std::max(0, to_pixel(xMin, p->dIGrid2BaseX)), std::min(kPic, to_pixel(xMax, p->dIGrid2BaseX)),
                 std::max(0, to_pixel(yMin, p->dIGrid2BaseY)), std::min(kPic, to_pixel(yMax, p->dIGrid2BaseY))};
  }
  if (win.px0 < win.px1 && win.py0 < win.py1) {
    p->s32FrameMinX = std::min(p->s32FrameMinX, win.px0);
    p->s32FrameMaxX = std::max(p->s32FrameMaxX, win.px1);
    p->s32FrameMinY = std::min(p->s32FrameMinY, win.py0);
    p->s32FrameMaxY = std::max(p->s32FrameMaxY, win.py1);
  }
  resample(p, win);
  S32 nLevCorr = 0, nLevCorr2 = 0;
  double sp = 0.0;
  if (paint(p, win, dOffset, &nLevCorr, &nLevCorr2, &sp)) {
    U_MAPGENERATOR_vLabelPass(p, nLevCorr, nLevCorr2, sp);
  } else if (!MWShmGrid.bSurfaceIsRawData) {
    p->MapLabels.bValid = FALSE;
  }
  return TRUE;
}

void U_MAPGENERATOR_bSetMwlUpdated() {
  (void)H_DATABASE_bUpdateValueBoolean(FOURCC("CACD"), TRUE, P_NORMAL);
  (void)H_DATABASE_bUpdateValueBoolean(FOURCC("CALL"), TRUE, P_NORMAL);
}
