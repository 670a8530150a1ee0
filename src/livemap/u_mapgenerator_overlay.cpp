// The depth picture of a chart pane: the shared grid resampled into 1600 ×
// 1600 colour indexes around the chart centre, shaded by depth, with contour
// lines, a depth-band and a shallow-water highlight. Redrawn in full when the
// box moves, a setting changes or the grid jumps; otherwise only the cells the
// gridder changed last are resampled.
#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <iterator>
#include <vector>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_internal.h"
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
std::atomic<U32> s_u32PictureGenerations{0};
}  // namespace

U32 U_MAPGENERATOR_u32NewPictureGeneration() { return ++s_u32PictureGenerations; }

void U_MAPGENERATOR_vPictureRewritten(MWL_PICTURE_STAMP* pStamp) {
  *pStamp = MWL_PICTURE_STAMP{U_MAPGENERATOR_u32NewPictureGeneration(), 0, 0, 0, 0, 0};
}

void U_MAPGENERATOR_vPictureChanged(MWL_PICTURE_STAMP* pStamp, S32 x0, S32 x1, S32 y0, S32 y1) {
  *pStamp = MWL_PICTURE_STAMP{U_MAPGENERATOR_u32NewPictureGeneration(), pStamp->u32Generation, x0, x1, y0, y1};
}

namespace {

using mapgenerator_detail::WINDOW;
constexpr S32 kGrid = MWSHMGRID_SIZE;
constexpr S32 kPic = MWL_PIC_SIZE;
constexpr double kDegLatPerMetre = 8.99462786704589e-06;
constexpr double kMetresPerDegree = 111177.4733520388;
constexpr double kRadiansPerDegree = 0.017453292519943295;

S32 grid_units(double dMetres) { return static_cast<S32>(0.5 + 80.0 * dMetres); }

// Copies grid cells [x0, x1) × [y0, y1) of the current depth array into the
// latest depth buffer, transposed to rows (RES_MWL_BUFFER held).
const S16 (*current_depth())[kGrid] {
  return MWShmGrid.s32CurrentArray != 0 ? MWShmGrid.s16Depth1 : MWShmGrid.s16Depth0;
}
void refresh_latest(S32 x0, S32 x1, S32 y0, S32 y1) {
  mapgenerator_detail::grid_to_rows(current_depth(), x0, x1, y0, y1, s16LatestMwlDepthBufferV2);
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

// -1 into every value of the side × height buffer outside the window (an
// empty window: all of them).
void fill_outside(S16* buf, S32 side, S32 height, const WINDOW& win) {
  const S32 x0 = std::clamp(win.px0, 0, side);
  const S32 x1 = std::clamp(win.px1, x0, side);
  const S32 y0 = std::clamp(win.py0, 0, height);
  const S32 y1 = x0 < x1 ? std::clamp(win.py1, y0, height) : y0;
  std::fill_n(buf, static_cast<size_t>(y0) * side, static_cast<S16>(-1));
  for (S32 y = y0; y < y1; ++y) {
    std::fill_n(buf + static_cast<size_t>(y) * side, x0, static_cast<S16>(-1));
    std::fill_n(buf + static_cast<size_t>(y) * side + x1, side - x1, static_cast<S16>(-1));
  }
  std::fill_n(buf + static_cast<size_t>(y1) * side, static_cast<size_t>(height - y1) * side, static_cast<S16>(-1));
}

// The depth values of the window's pixels, no data left out: FALSE when
// there are none.
bool value_range(const S16* r, const WINDOW& win, S32* pMin, S32* pMax) {
  // In 16-bit lanes: a cell without data (-1, all ones) is turned into the
  // top value for the minimum and the bottom one for the maximum by masks,
  // which the compiler takes into lanes where it would not take a select.
  S16 lo = 32767;
  S16 hi = -32768;
  for (S32 py = win.py0; py < win.py1; ++py) {
    const S16* row = r + py * kPic;
    for (S32 px = win.px0; px < win.px1; ++px) {
      const S16 v = row[px];
      const S16 none = static_cast<S16>(-static_cast<S16>(v == -1));
      lo = std::min(lo, static_cast<S16>(v ^ (none & static_cast<S16>(0x8000))));
      hi = std::max(hi, static_cast<S16>(v ^ (none & 0x7FFF)));
    }
  }
  *pMin = lo;
  *pMax = hi;
  return lo <= hi;
}

}  // namespace

namespace mapgenerator_detail {

void grid_to_rows(const S16 (*pGrid)[MWSHMGRID_SIZE], S32 x0, S32 x1, S32 y0, S32 y1, S16* pRows) {
  by_column_tiles<S16>(
      pGrid, x0, x1, y0, y1, [](S16 v) { return v; },
      [pRows](S32 y, S32 x, const S16* values, S32 n) {
        std::copy_n(values, n, pRows + static_cast<size_t>(y) * kGrid + x);
      });
}

namespace {
// The bytes of the picture before its full redraw (one thread redraws).
thread_local std::vector<U8> t_before;
}  // namespace

void keep_before_redraw(const U8* pPicture, S32 side, S32 rows) {
  t_before.assign(pPicture, pPicture + static_cast<size_t>(side) * static_cast<size_t>(rows));
}

void CHANGED_BOX::add(const U8* now, const U8* was, S32 n, S32 x, S32 row) {
  if (std::memcmp(now, was, static_cast<size_t>(n)) == 0) return;
  S32 a = 0;
  while (now[a] == was[a]) ++a;
  S32 b = n;
  while (now[b - 1] == was[b - 1]) --b;
  x0 = std::min(x0, x + a);
  x1 = std::max(x1, x + b);
  y0 = std::min(y0, row);
  y1 = std::max(y1, row + 1);
}

void CHANGED_BOX::stamp(MWL_PICTURE_STAMP* pStamp) const {
  if (x0 < x1) U_MAPGENERATOR_vPictureChanged(pStamp, x0, x1, y0, y1);
}

void stamp_redraw(MWL_PICTURE_STAMP* pStamp, const U8* pPicture, S32 side, S32 rows) {
  const size_t bytes = static_cast<size_t>(side) * static_cast<size_t>(rows);
  if (t_before.size() != bytes) {
    U_MAPGENERATOR_vPictureRewritten(pStamp);
    return;
  }
  CHANGED_BOX box(std::max(side, rows));
  for (S32 y = 0; y < rows; ++y) {
    box.add(pPicture + static_cast<size_t>(y) * side, t_before.data() + static_cast<size_t>(y) * side, side, 0, y);
  }
  box.stamp(pStamp);
}

void resample_window(MWL_OVERLAY* p, const WINDOW& win) {
  if (win.px0 >= win.px1 || win.py0 >= win.py1) return;
  const bool raw = MWShmGrid.bSurfaceIsRawData != FALSE;
  // The grid column and fraction of each pixel column, once for all rows;
  // a column whose cells (both, when interpolating) are not all in the grid
  // gives no data.
  const S32 n = win.px1 - win.px0;
  std::vector<S32> column(static_cast<size_t>(n));
  std::vector<double> fraction(static_cast<size_t>(n));
  std::vector<U8> inside(static_cast<size_t>(n));
  for (S32 j = 0; j < n; ++j) {
    const double gx = p->dIGrid2BaseX + (win.px0 + j) * p->dScale;
    const S32 ix = static_cast<S32>(gx);
    column[static_cast<size_t>(j)] = ix;
    fraction[static_cast<size_t>(j)] = gx - ix;
    inside[static_cast<size_t>(j)] = ix >= 0 && ix < (raw ? kGrid : kGrid - 1) ? 1 : 0;
  }
  for (S32 py = win.py0; py < win.py1; ++py) {
    const double gy = p->dIGrid2BaseY + py * p->dScale;
    const S32 iy = static_cast<S32>(gy);
    const double fy = gy - iy;
    S16* row = &p->s16DepthAfterResampleV2[py * kPic + win.px0];
    if (iy < 0 || iy >= (raw ? kGrid : kGrid - 1)) {
      std::fill_n(row, n, static_cast<S16>(-1));
      continue;
    }
    const S16* top = &s16LatestMwlDepthBufferV2[iy * kGrid];
    if (raw) {
      for (S32 j = 0; j < n; ++j) row[j] = inside[static_cast<size_t>(j)] != 0 ? top[column[static_cast<size_t>(j)]] : S16{-1};
      continue;
    }
    const S16* next = top + kGrid;
    for (S32 j = 0; j < n; ++j) {
      const S32 ix = column[static_cast<size_t>(j)];
      if (inside[static_cast<size_t>(j)] == 0) {
        row[j] = -1;
        continue;
      }
      const S16 a = top[ix];
      const S16 b = next[ix];
      const S16 c = top[ix + 1];
      const S16 d = next[ix + 1];
      const double fx = fraction[static_cast<size_t>(j)];
      // Both triangles, then the one the pixel lies in: which one follows
      // no pattern a branch could learn.
      const double upper = a + (c - a) * fx + (d - c) * fy;
      const double lower = b + (a - b) * (1.0 - fy) + (d - b) * fx;
      const S16 v = static_cast<S16>(fx > fy ? upper : lower);
      row[j] = (a | b | c | d) < 0 ? S16{-1} : v;
    }
  }
}

bool paint_window(MWL_OVERLAY* p, const WINDOW& win, double dOffset, S32* pLevCorr, S32* pLevCorr2, double* pSp) {
  const S32 n = p->s32MapWeaverTransparentColorIndex;
  if (n <= 0) return false;  // no depth colours: nothing to draw with
  const SHADER shade{p->m_s32RangeMin, p->m_s32RangeMax, n};
  const S16* r = p->s16DepthAfterResampleV2;
  const bool raw = MWShmGrid.bSurfaceIsRawData != FALSE;
  const S32 nLevCorr = grid_units(dOffset);
  const S32 nLevCorr2 = nLevCorr + (p->u32CurrentDepthUnit == U_METRES ? 1 : 0);
  const double sp = 80.0 * p->m_dContourSpacingInUse;
  const bool contours = !raw && p->m_bContoursInUse != 0 && sp > 0.0;
  // A contour interval not above zero (a setting not read yet) draws no lines.
  WINDOW w = win;
  if (contours) {
    w = WINDOW{std::max(1, win.px0), std::min(kPic - 1, win.px1), std::max(1, win.py0), std::min(kPic - 1, win.py1)};
  }
  S32 vMin = 0, vMax = 0;
  if (w.px0 < w.px1 && w.py0 < w.py1 && value_range(r, w, &vMin, &vMax)) {
    // Everything a pixel's colour depends on but its neighbours, once per
    // depth value present and for no data (-1): the colour off a line
    // (kSkip: left as it is), the colour on one and the level a deeper
    // neighbour must pass.
    constexpr U16 kSkip = 0x100;
    const S32 tMin = std::min(vMin, -1);
    const S32 tMax = std::max(vMax, -1);
    const size_t values = static_cast<size_t>(tMax - tMin + 1);
    std::vector<U16> off(values, kSkip);
    std::vector<U8> on(values);
    std::vector<S32> level(values);
    const bool hazardOn = p->m_bShallowWaterHighlightInUse != 0;
    const bool bandOn = p->m_bHighlightDepthInUse != 0;
    const bool shading = p->m_s32MWLDepthShadingOnInUse != 0;
    const bool depthColouredLines = p->m_s32ContourLineColorInUse == 4;
    const U8 hazard = static_cast<U8>(p->s32MapWeaverHazardColorIndex);
    const U8 band = static_cast<U8>(p->s32MapWeaverHighlightColorIndex);
    const U8 contour = static_cast<U8>(p->s32MapWeaverContourColorIndex);
    const U8 clear = static_cast<U8>(n);
    for (S32 v = vMin; v <= vMax; ++v) {
      if (v == -1) continue;
      const size_t k = static_cast<size_t>(v - tMin);
      if (raw) {
        off[k] = shade(v);
        continue;
      }
      const S32 cd = v + nLevCorr;
      if (cd <= 0) {
        off[k] = kSkip;
        continue;
      }
      if (hazardOn && cd < p->m_s32ShallowWaterHighlightMax) {
        off[k] = hazard;
      } else if (bandOn && p->m_s32HighlightDepthMin < cd && cd < p->m_s32HighlightDepthMax) {
        off[k] = band;
      } else {
        off[k] = (!contours || shading) ? shade(cd) : clear;
      }
      if (contours) {
        // The first interval boundary deeper than the pixel, back in raw units.
        level[k] = static_cast<S32>(sp + static_cast<S32>(cd / sp) * sp - nLevCorr2);
        on[k] = depthColouredLines ? shade(cd) : contour;
      }
    }
    // Without branches on the pixels: every pixel's tables and neighbours
    // are read, and its byte kept or replaced by a select.
    const U16* pOff = off.data() - tMin;
    const U8* pOn = on.data() - tMin;
    const S32* pLevel = level.data() - tMin;
    for (S32 py = w.py0; py < w.py1; ++py) {
      const S16* row = r + py * kPic;
      U8* out = &p->ps32MapWeaverBuffer[(kPic - 1 - py) * kPic];
      if (!contours) {
        for (S32 px = w.px0; px < w.px1; ++px) {
          const U16 colour = pOff[row[px]];
          out[px] = colour == kSkip ? out[px] : static_cast<U8>(colour);
        }
        continue;
      }
      const S16* up = row - kPic;
      const S16* down = row + kPic;
      for (S32 px = w.px0; px < w.px1; ++px) {
        const S32 v = row[px];
        const U16 colour = pOff[v];
        const S32 deepest = std::max(std::max<S32>(row[px - 1], row[px + 1]), std::max<S32>(up[px], down[px]));
        const U8 drawn = deepest > pLevel[v] ? pOn[v] : static_cast<U8>(colour);
        out[px] = colour == kSkip ? out[px] : drawn;
      }
    }
  }
  if (!contours) return false;
  *pLevCorr = nLevCorr;
  *pLevCorr2 = nLevCorr2;
  *pSp = sp;
  return true;
}

}  // namespace mapgenerator_detail

namespace {
}  // namespace

void U_MAPGENERATOR_bInitMwlOverlay(MWL_OVERLAY* p, char* pMwlData) {
  if (p == nullptr || pMwlData == nullptr) return;
  p->ps32MapWeaverBuffer = reinterpret_cast<U8*>(pMwlData);
  U_MAPGENERATOR_vPictureRewritten(&p->sPicture);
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
    U_MAPGENERATOR_vPictureRewritten(&p->sPicture);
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
  bool full = false;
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
      if (!mapgenerator_detail::refresh_latest_kept(current_depth(), xMin, xMax, yMin, yMax)) {
        fill_outside(s16LatestMwlDepthBufferV2, kGrid, kGrid, WINDOW{xMin, xMax, yMin, yMax});
        refresh_latest(xMin, xMax, yMin, yMax);
        mapgenerator_detail::keep_latest(current_depth(), xMin, xMax, yMin, yMax);
      }
      u32LatestMwlSequencyNo = seq;
    }
    full = true;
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
      mapgenerator_detail::note_latest(current_depth(), xMin, xMax, yMin, yMax);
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
  S32 nLevCorr = 0, nLevCorr2 = 0;
  double sp = 0.0;
  bool contoured = false;
  const U32 before = p->sPicture.u32Generation;
  // A full redraw with the box and settings of the pane's last one draws
  // only what can have changed since.
  if (!full || !mapgenerator_detail::redraw_kept(p, win, dOffset, &contoured, &nLevCorr, &nLevCorr2, &sp)) {
    // A full redraw starts from a transparent picture and resamples every
    // pixel of the window: the rest of the depth copy is emptied.
    if (full) {
      mapgenerator_detail::keep_before_redraw(p->ps32MapWeaverBuffer, kPic, kPic);
      std::fill_n(p->ps32MapWeaverBuffer, MWL_PIC_BYTES, static_cast<U8>(p->s32MapWeaverTransparentColorIndex));
      fill_outside(p->s16DepthAfterResampleV2, kPic, kPic, win);
    }
    mapgenerator_detail::resample_window(p, win);
    contoured = mapgenerator_detail::paint_window(p, win, dOffset, &nLevCorr, &nLevCorr2, &sp);
    // The picture is written: in full, or the window's pixels.
    if (full) {
      mapgenerator_detail::stamp_redraw(&p->sPicture, p->ps32MapWeaverBuffer, kPic, kPic);
    } else if (win.px0 < win.px1 && win.py0 < win.py1) {
      U_MAPGENERATOR_vPictureChanged(&p->sPicture, win.px0, win.px1, kPic - win.py1, kPic - win.py0);
    } else {
      U_MAPGENERATOR_vPictureChanged(&p->sPicture, 0, 0, 0, 0);
    }
    if (full) mapgenerator_detail::keep_redraw(p, win, dOffset);
  }
  if (!full) mapgenerator_detail::note_incremental(p, win, before);
  if (contoured) {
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
