#include "chartoverlay/t_nav_pattern_draw.h"

#include <bit>
#include <cstdio>
#include <utility>

#include "chart/chart_types.h"
#include "chartoverlay/t_nav_boat.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "runtime/u_wstring.h"
#include "vendorkit/gr_graphics.h"

namespace {

constexpr U32 kPatternNone = 0xFFFF;
// Above this many pixels per 2^20 Mercator metres the rings are computed in
// finer units (offsets shifted left, the scale right) to keep their bits.
constexpr S32 kPatternPrecisionLimit = 0xFFFF;
// Radii from here on are reduced before the sine products so that they stay
// within 32 bits.
constexpr S64 kPatternRadiusReduce = 0x8000;
// How far off the bitmap a ring's label point may lie and still be labelled.
constexpr S32 kPatternLabelMargin = 32;

S64 pattern_log2(S64 v) { return v <= 1 ? 0 : 63 - std::countl_zero(static_cast<U64>(v)); }

S64 pattern_wrap_x(S64 dx) {
  if (dx > MERCATOR_HALF_TURN) dx -= MERCATOR_FULL_TURN;
  if (dx < -MERCATOR_HALF_TURN) dx += MERCATOR_FULL_TURN;
  return dx;
}

// The waypoint of a pattern item: its index can be read, is not 0xFFFF, and
// the slot holds a waypoint.
const WAYPOINT* pattern_waypoint(const char (&item)[5]) {
  U32 index = kPatternNone;
  if (H_DATABASE_bFetchU32(FOURCC(item), &index, nullptr, nullptr) == FALSE || index == kPatternNone) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(index);
  if (w == nullptr || WAYPOINT_u8Status(*w) == 0) return nullptr;
  return w;
}

// The pattern's spacing in Mercator metres at the pane centre; 0 without a
// scale-bar row.
S64 pattern_spacing(const NAV_VIEW_INFO* pNVI) {
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (row == nullptr) return 0;
  return (S64{row->nMeters} * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10;
}

const char* pattern_label(const SCALE_BAR_LENGTHS* row, S32 spacings) {
  if (row == nullptr) return nullptr;
  switch (spacings) {
    case 1:
      return row->sNumber;
    case 2:
      return row->sNumber2;
    default:
      return row->sNumber3;
  }
}

void pattern_pen(GR_CONTEXT* gc) {
  gr_SetColor(gc, T_NAV_PATTERN_COLOR);
  gr_SetDrawingTool(gc, 1);
  gr_SetPixelSize(gc, 2);
}

void pattern_pen_reset(GR_CONTEXT* gc) {
  gr_SetDrawingTool(gc, 0);
  gr_SetPixelSize(gc, 1);
}

bool pattern_inside(S64 x, S64 y, S64 L) { return x >= -L && x <= L && y >= -L && y <= L; }

// Whether any part of the segment a-b lies in the box -L..L (the clip
// clamps a segment wholly outside onto the border, so this is asked first).
bool pattern_segment_meets_box(POINT a, POINT b, S64 L) {
  double t0 = 0.0;
  double t1 = 1.0;
  const double d[2] = {static_cast<double>(b.x) - a.x, static_cast<double>(b.y) - a.y};
  const double s[2] = {static_cast<double>(a.x), static_cast<double>(a.y)};
  for (int axis = 0; axis < 2; ++axis) {
    const double lo = static_cast<double>(-L) - s[axis];
    const double hi = static_cast<double>(L) - s[axis];
    if (d[axis] == 0.0) {
      if (lo > 0.0 || hi < 0.0) return false;
      continue;
    }
    double ta = lo / d[axis];
    double tb = hi / d[axis];
    if (ta > tb) std::swap(ta, tb);
    if (ta > t0) t0 = ta;
    if (tb < t1) t1 = tb;
    if (t0 > t1) return false;
  }
  return true;
}

const FONT_DEF* pattern_font() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

}  // namespace

BOOLEAN T_NAV_bPatternLabelInReach(const BITMAP* pBitmap, S64 x, S64 y) {
  if (pBitmap == nullptr) return FALSE;
  const bool near = x >= -kPatternLabelMargin && x <= S64{pBitmap->pixels_wide} + kPatternLabelMargin &&
                    y >= -kPatternLabelMargin && y <= S64{pBitmap->pixels_high} + kPatternLabelMargin;
  return near ? TRUE : FALSE;
}

void T_NAV_vDrawPatternLabel(BITMAP* pBitmap, S32 x, S32 y, const char* pText) {
  if (pBitmap == nullptr || pText == nullptr || gCOLOR_pcolColorTable == nullptr) return;
  char wide[64] = {};
  U_WSTRING_vAscii2Unicode(wide, pText, sizeof wide - 2, FALSE);
  const FONT_DEF* font = pattern_font();
  const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(wide)));
  const POINT box{x + 4 - w / 2, y - 3};
  G_BOX_vDrawFilled(pBitmap, gCOLOR_pcolColorTable[T_NAV_PATTERN_LABEL_BOX_ENTRY], &box, static_cast<U32>(w + 8),
                    static_cast<U32>(T_NAV_PATTERN_LABEL_BOX_HEIGHT));
  POINT at{x + 8 - w / 2, y + 1};
  G_STRING_vPut(pBitmap, gCOLOR_pcolColorTable[T_NAV_PATTERN_LABEL_TEXT_ENTRY], &at, font,
                reinterpret_cast<const BYTE*>(wide));
}

void T_NAV_vRenderTargetRings(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const WAYPOINT* target = pattern_waypoint("ITWP");
  if (target == nullptr) return;
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  const S64 spacing = pattern_spacing(pNVI);
  if (row == nullptr || spacing <= 0) return;

  // Precision: at fine scales the offsets are shifted left by n and the
  // scale right by n, so the same pixels come out with more bits.
  S32 scale = pNVI->nPixelsPerMMM;
  S32 n = 0;
  if (scale > kPatternPrecisionLimit) {
    n = U_NAV_nIntLog2(scale) - 15;
    scale >>= n;
  }
  const S64 s = spacing << n;
  const S64 L = S64{0x32000000 / pNVI->nPixelsPerMMM} << n;
  const S64 cx = pattern_wrap_x(S64{target->pt.x} - pNVI->ptCenterMM.x) << n;
  const S64 cy = (S64{target->pt.y} - pNVI->ptCenterMM.y) << n;

  GR_CONTEXT* gc = &pNVI->GrContext;
  pattern_pen(gc);
  for (S32 ring = 1; ring <= 3; ++ring) {
    S64 r = ring * s;
    S32 shift = 16;
    // r x sin must stay within 32 bits: a radius from 0x8000 on is cut to
    // 15 bits and the shift shortened by the same amount.
    if (r >= kPatternRadiusReduce) {
      const S64 m = pattern_log2(r);
      r >>= (m - 14);
      shift = static_cast<S32>(30 - m);
    }
    bool anyInView = false;
    bool penDown = false;
    for (S32 bearing = 0; bearing <= 360; bearing += 5) {
      const S64 x = cx + ((r * U_NAV_nIntSin(bearing)) >> shift);
      const S64 y = cy + ((r * U_NAV_nIntCos(bearing)) >> shift);
      if (!pattern_inside(x, y, L)) {
        penDown = false;
        continue;
      }
      anyInView = true;
      POINT p{static_cast<S32>(x), static_cast<S32>(y)};
      U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, pNVI->CenterOffset, scale);
      if (penDown) {
        gr_DrawAbsLine(gc, p.x, p.y);
      } else {
        gr_SetAbsPenPos(gc, p.x, p.y);
        penDown = true;
      }
    }
    if (!anyInView) continue;
    // The label sits straight below the centre on the screen, one radius
    // (in pixels) down.
    POINT centre{static_cast<S32>(cx), static_cast<S32>(cy)};
    U_NAV_vConvertMMToPixel(&centre, &pNVI->RotContext, pNVI->CenterOffset, scale);
    // r x scale >> 20 on the reduced radius: the reduction's bits come off
    // the shift.
    const S32 downShift = 20 - (16 - shift);
    const S64 down = downShift >= 0 ? (r * scale) >> downShift : (r * scale) << -downShift;
    const S64 lx = centre.x;
    const S64 ly = centre.y - down;
    if (T_NAV_bPatternLabelInReach(pNVI->pBitmap, lx, ly) != FALSE) {
      T_NAV_vDrawPatternLabel(pNVI->pBitmap, static_cast<S32>(lx), static_cast<S32>(ly), pattern_label(row, ring));
    }
  }
  pattern_pen_reset(gc);
}

void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const WAYPOINT* grid = pattern_waypoint("IGWP");
  if (grid == nullptr) return;
  float angle = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("SNGA"), &angle, nullptr, nullptr) == FALSE) return;
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  const S64 s = pattern_spacing(pNVI);
  if (row == nullptr || s <= 0) return;

  const S64 L = 0x32000000 / pNVI->nPixelsPerMMM;
  const S64 cx = pattern_wrap_x(S64{grid->pt.x} - pNVI->ptCenterMM.x);
  const S64 cy = S64{grid->pt.y} - pNVI->ptCenterMM.y;
  GP_ROTCONTEXT turn{};
  gr_ResetRotationContext(&turn);
  gr_SetRotationAngle(&turn, angle);
  // A point of the pattern turned by the grid angle and moved to the waypoint.
  auto placed = [&](S64 x, S64 y, S64* px, S64* py) {
    const POINT before{static_cast<S32>(x), static_cast<S32>(y)};
    POINT after{};
    U_NAV_vRotatePoint(&turn, &before, &after);
    *px = cx + after.x;
    *py = cy + after.y;
  };
  GR_CONTEXT* gc = &pNVI->GrContext;
  auto line = [&](S64 x0, S64 y0, S64 x1, S64 y1) {
    S64 ax = 0, ay = 0, bx = 0, by = 0;
    placed(x0, y0, &ax, &ay);
    placed(x1, y1, &bx, &by);
    // A line whose ends lie beyond 32 bits is far off the pane.
    constexpr S64 kFar = 0x7FFFFFFF;
    if (ax < -kFar || ax > kFar || ay < -kFar || ay > kFar || bx < -kFar || bx > kFar || by < -kFar || by > kFar) return;
    POINT a{static_cast<S32>(ax), static_cast<S32>(ay)};
    POINT b{static_cast<S32>(bx), static_cast<S32>(by)};
    if (!pattern_segment_meets_box(a, b, L)) return;
    U_NAV_vClipLineToBox(&a, &b, static_cast<S32>(-L), static_cast<S32>(L));
    if (!pattern_inside(a.x, a.y, L) || !pattern_inside(b.x, b.y, L)) return;
    U_NAV_vConvertMMToPixel(&a, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    U_NAV_vConvertMMToPixel(&b, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    gr_SetAbsPenPos(gc, a.x, a.y);
    gr_DrawAbsLine(gc, b.x, b.y);
  };

  pattern_pen(gc);
  for (S32 j = 3; j >= -3; --j) {
    const S64 v = j * s;
    line(-3 * s, v, 3 * s, v);
    line(v, -3 * s, v, 3 * s);
    if (j >= 0) continue;
    S64 x = 0, y = 0;
    placed(0, v, &x, &y);
    if (!pattern_inside(x, y, L)) continue;
    POINT p{static_cast<S32>(x), static_cast<S32>(y)};
    U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
    T_NAV_vDrawPatternLabel(pNVI->pBitmap, p.x, p.y, pattern_label(row, -j));
  }
  pattern_pen_reset(gc);
}
