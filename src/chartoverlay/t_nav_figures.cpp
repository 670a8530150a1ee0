#include "chartoverlay/t_nav_figures.h"

#include <algorithm>
#include <cmath>

#include "chart/chart_types.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"
#include "ui/u_view.h"
#include "vendorkit/gr_graphics.h"

NAV_VIEW_INFO NVI_3D{};
tsDisplay Display_3D{};

namespace {

constexpr S32 kMercatorHalfTurn = MERCATOR_HALF_TURN;
constexpr S32 kMercatorFullTurn = MERCATOR_FULL_TURN;

template <typename T>
bool fetch(BOOLEAN (*get)(FOURCHARID, T*, BOOLEAN*, DB_ATTRIBUTES*), const char (&id)[5], T* value) {
  return get(FOURCC(id), value, nullptr, nullptr) != FALSE;
}
bool fetch_float(const char (&id)[5], float* v) { return fetch<float>(H_DATABASE_bFetchFloat, id, v); }
bool fetch_s32(const char (&id)[5], S32* v) { return fetch<S32>(H_DATABASE_bFetchS32, id, v); }
bool fetch_u32(const char (&id)[5], U32* v) { return fetch<U32>(H_DATABASE_bFetchU32, id, v); }
bool fetch_bool(const char (&id)[5], BOOLEAN* v) { return fetch<BOOLEAN>(H_DATABASE_bFetchBoolean, id, v); }

S64 wrap_x(S64 dx) {
  if (dx > kMercatorHalfTurn) dx -= kMercatorFullTurn;
  if (dx < -kMercatorHalfTurn) dx += kMercatorFullTurn;
  return dx;
}

// A point in the figures' frame: Mercator metres from the pane centre,
// shifted left by the precision shift.
struct FPOINT {
  S64 x;
  S64 y;
};

// The pane's conversion with the precision shift: above 0xFFFF pixels per
// Mercator metre the offsets are shifted left by s and the scale right by s,
// so that the same pixels come out of integer offsets with more bits.
struct FIGURE_FRAME {
  NAV_VIEW_INFO* nvi;
  S32 shift = 0;
  S32 pixelsPerMMM = 0;  // the scale used for the conversion
  S64 L = 0;             // the extent, shifted
  U16 mmPerKm = 1024;    // Mercator metres per 1024 true metres at the centre

  explicit FIGURE_FRAME(NAV_VIEW_INFO* pNVI) : nvi(pNVI) {
    pixelsPerMMM = pNVI->nPixelsPerMMM;
    if (pixelsPerMMM > NAV_FIGURE_PRECISION_LIMIT) {
      shift = U_NAV_nIntLog2(pixelsPerMMM) - 15;
      pixelsPerMMM >>= shift;
    }
    L = S64{0x32000000 / pNVI->nPixelsPerMMM} << shift;
    mmPerKm = U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y);
  }

  // True metres to shifted Mercator metres at the pane centre (a distance
  // beyond 32 bits is held at the largest).
  S64 metres(float m) const {
    const S32 whole = static_cast<S32>(std::clamp(static_cast<double>(m), -2147483647.0, 2147483647.0));
    return (S64{whole} * mmPerKm / 1024) << shift;
  }

  FPOINT offset(POINT abs) const {
    return FPOINT{wrap_x(S64{abs.x} - nvi->ptCenterMM.x) << shift, (S64{abs.y} - nvi->ptCenterMM.y) << shift};
  }

  bool inside(FPOINT p) const { return p.x >= -L && p.x <= L && p.y >= -L && p.y <= L; }

  // Only called with points within the extent, whose shifted values are
  // small (the extent is about 800 pixels at the shifted scale).
  POINT pixel(FPOINT p) const {
    POINT q{static_cast<S32>(p.x), static_cast<S32>(p.y)};
    U_NAV_vConvertMMToPixel(&q, &nvi->RotContext, nvi->CenterOffset, pixelsPerMMM);
    return q;
  }
};

// The figures' pen: kit colour 20, the wide tool, 2 pixels.
struct FIGURE_PEN {
  explicit FIGURE_PEN(GR_CONTEXT* gc, U32 colour) : gc_(gc) {
    gr_SetColor(gc_, colour);
    gr_SetDrawingTool(gc_, 1);
    gr_SetPixelSize(gc_, 2);
  }
  ~FIGURE_PEN() {
    gr_SetDrawingTool(gc_, 0);
    gr_SetPixelSize(gc_, 1);
  }
  FIGURE_PEN(const FIGURE_PEN&) = delete;
  FIGURE_PEN& operator=(const FIGURE_PEN&) = delete;

 private:
  GR_CONTEXT* gc_;
};

// An arc of radius R about C from bearing `from` to `to` (degrees, both
// included) in 5-degree steps. A sample outside the extent is left out and
// breaks the outline: the next one inside moves the pen instead of drawing,
// so a circle cut by the pane's edge draws its arcs and no chord.
void draw_arc(const FIGURE_FRAME& f, FPOINT C, S64 R, S32 from, S32 to) {
  GR_CONTEXT* gc = &f.nvi->GrContext;
  bool penDown = false;
  for (S32 a = from; a <= to; a += 5) {
    const FPOINT p{C.x + ((R * U_NAV_nIntSin(a)) >> 16), C.y + ((R * U_NAV_nIntCos(a)) >> 16)};
    if (!f.inside(p)) {
      penDown = false;
      continue;
    }
    const POINT q = f.pixel(p);
    if (penDown) {
      gr_DrawAbsLine(gc, q.x, q.y);
    } else {
      gr_SetAbsPenPos(gc, q.x, q.y);
      penDown = true;
    }
  }
}

// A side line of the corridor, cut to the extent; drawn only when what is
// left lies wholly within it.
void draw_side(const FIGURE_FRAME& f, FPOINT a, FPOINT b) {
  // The clip works on 32-bit points: a far end is first brought along its
  // line into a box that 32 bits hold (the extent is far smaller).
  constexpr double kBox = 1 << 30;
  double t0 = 0.0, t1 = 1.0;
  const double dx = static_cast<double>(b.x - a.x), dy = static_cast<double>(b.y - a.y);
  const double p0[2] = {static_cast<double>(a.x), static_cast<double>(a.y)};
  const double d[2] = {dx, dy};
  for (int k = 0; k < 2; ++k) {
    if (d[k] == 0.0) {
      if (std::fabs(p0[k]) > kBox) return;
      continue;
    }
    double ta = (-kBox - p0[k]) / d[k], tb = (kBox - p0[k]) / d[k];
    if (ta > tb) std::swap(ta, tb);
    t0 = std::max(t0, ta);
    t1 = std::min(t1, tb);
    if (t0 > t1) return;
  }
  POINT q0{static_cast<S32>(std::llround(p0[0] + t0 * dx)), static_cast<S32>(std::llround(p0[1] + t0 * dy))};
  POINT q1{static_cast<S32>(std::llround(p0[0] + t1 * dx)), static_cast<S32>(std::llround(p0[1] + t1 * dy))};
  const S32 L = static_cast<S32>(f.L);
  U_NAV_vClipLineToBox(&q0, &q1, -L, L);
  const FPOINT c0{q0.x, q0.y}, c1{q1.x, q1.y};
  if (!f.inside(c0) || !f.inside(c1)) return;
  const POINT s = f.pixel(c0), e = f.pixel(c1);
  gr_SetAbsPenPos(&f.nvi->GrContext, s.x, s.y);
  gr_DrawAbsLine(&f.nvi->GrContext, e.x, e.y);
}

// The position of entry `at` of the active route when it names a waypoint.
bool route_waypoint(const ROUTE* route, U32 at, POINT* pt) {
  if (route == nullptr || at >= ROUTE_nCount(*route) || at >= NAV_ROUTE_POINTS) return false;
  const U16 id = route->anWaypoint[at];
  if (NAV_ITEM_bIsWaypoint(id) == FALSE) return false;
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  if (w == nullptr || NAV_SLOT_bIsWaypoint(w->u8StatusBits) == FALSE) return false;
  *pt = w->pt;
  return true;
}

S32 current_view() {
  S32 view = -2;
  fetch_s32("CVEW", &view);
  return view == -3 ? static_cast<S32>(U_VIEW_eCurrentView()) : view;
}

bool birds_eye_view(S32 view) {
  return view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY || view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY;
}

}  // namespace

void T_NAV_vRenderDriftCircle(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  float distance = 0.0f;
  S32 lat = 0, lon = 0;
  if (!fetch_float("CNDA", &distance) || !(distance > 0.0f) || !std::isfinite(distance)) return;
  if (!fetch_s32("IDLT", &lat) || !fetch_s32("IDLN", &lon)) return;
  const FIGURE_FRAME f(pNVI);
  const FIGURE_PEN pen(&pNVI->GrContext, NAV_FIGURE_KIT_COLOR);
  draw_arc(f, f.offset(POINT{lon, lat}), f.metres(distance), 0, 360);
}

void T_NAV_vRenderArrivalAndOffCourse(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  if (T_NAV_u16MOBWaypoint() != NAV_ITEM_NONE) return;
  float offCourse = 0.0f, arrival = 0.0f;
  U32 target = 0;
  if (!fetch_float("SNAO", &offCourse) || !fetch_float("SNAA", &arrival)) return;
  // A distance that is not a number draws no figure.
  if (!std::isfinite(offCourse)) offCourse = 0.0f;
  if (!std::isfinite(arrival)) arrival = 0.0f;
  if (!fetch_u32("INIP", &target) || target == 0) return;
  BOOLEAN arrived = FALSE;
  if (fetch_bool("CCNC", &arrived) && arrived != FALSE) return;

  // Both figures are about the waypoint steered to.
  const ROUTE* route = T_NAV_pGetCurrentRoute();
  POINT destination{};
  if (!route_waypoint(route, target, &destination)) return;
  const FIGURE_FRAME f(pNVI);
  const FIGURE_PEN pen(&pNVI->GrContext, NAV_FIGURE_KIT_COLOR);

  if (arrival != 0.0f) draw_arc(f, f.offset(destination), f.metres(arrival), 0, 360);

  if (offCourse == 0.0f) return;
  POINT origin{};
  if (T_NAV_bRecalculate() != FALSE) {
    origin = T_NAV_ptRecalculateOrigin();
  } else if (!route_waypoint(route, target - 1, &origin)) {
    return;
  }
  float course = 0.0f;
  fetch_float("ITRK", &course);
  // Whole degrees of the course, taken modulo a turn.
  const S32 t = std::isfinite(course) ? static_cast<S32>(std::fmod(course, 360.0f)) : 0;
  const S64 W = f.metres(offCourse);
  const FPOINT O = f.offset(origin), D = f.offset(destination);
  draw_arc(f, D, W, t - 90, t + 90);
  draw_arc(f, O, W, t + 90, t + 270);
  for (const S32 a : {t - 90, t + 90}) {
    const S64 sx = (W * U_NAV_nIntSin(a)) >> 16, sy = (W * U_NAV_nIntCos(a)) >> 16;
    draw_side(f, FPOINT{O.x + sx, O.y + sy}, FPOINT{D.x + sx, D.y + sy});
  }
}

void T_NAV_vRenderBirdsEyeOutline(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return;
  const S32 view = current_view();
  if (!birds_eye_view(view)) return;
  BOOLEAN shown = FALSE;
  if (!fetch_bool("SPVO", &shown) || shown == FALSE) return;

  NVI_3D.bOldEyes = 0;
  S32 X = 0;
  fetch_s32("IBCR", &X);
  BOOLEAN threeD = FALSE;
  fetch_bool("IBP3", &threeD);
  NVI_3D.bDirarovaRender = threeD;
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();

  if (threeD != FALSE) {
    if (hooks.T_CHART_3D_bGetCopyOfActiveNVIAndDisplay(&NVI_3D, &Display_3D) == FALSE) return;
  } else {
    S32 cx = 0, cy = 0, eye = 0, ppm = 0;
    fetch_s32("IBCX", &cx);
    fetch_s32("IBCY", &cy);
    fetch_s32("IBEO", &eye);
    fetch_s32("IBPM", &ppm);
    NVI_3D.CenterOffset = POINT{cx, cy};
    NVI_3D.nEyeOffsetMM = eye;
    NVI_3D.nPixelsPerMMM = ppm;
    gr_ResetRotationContext(&NVI_3D.RotContext);
    NVI_3D.nHorizonMM = 4 * eye;
    BOOLEAN cursor = FALSE;
    fetch_bool("ICAC", &cursor);
    S32 lon = 0, lat = 0;
    float heading = 0.0f;
    if (U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW && cursor != FALSE && fetch_s32("ICLN", &lon) &&
        fetch_s32("ICLT", &lat)) {
      fetch_float("ICHD", &heading);
      if (!std::isfinite(heading)) heading = 0.0f;
      NVI_3D.ptCenterMM = POINT{lon, lat};
      NVI_3D.fHeading = heading;
    } else {
      NVI_3D.ptCenterMM = pNVI->ptBoatMM;
      NVI_3D.fHeading = pNVI->fBoatHeading;
    }
  }
  if (NVI_3D.nEyeOffsetMM <= 0) return;

  const POINT centre{static_cast<S32>(wrap_x(S64{NVI_3D.ptCenterMM.x} - pNVI->ptCenterMM.x)),
                     NVI_3D.ptCenterMM.y - pNVI->ptCenterMM.y};
  GP_ROTCONTEXT local{};
  gr_ResetRotationContext(&local);
  if (threeD != FALSE) gr_SetRotationAngle(&local, -NVI_3D.fHeading);
  const auto project = [&](POINT p) {
    U_NAV_vRotatePoint(&local, &p, &p);
    if (threeD != FALSE) {
      hooks.T_CHART_3D_vProjectPoint(&p, 0, &NVI_3D.ptOffsetCenterMM, &NVI_3D.ptDataOrigin, &Display_3D);
    } else {
      U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &NVI_3D.RotContext, NVI_3D.CenterOffset, NVI_3D.nPixelsPerMMM,
                                         NVI_3D.nEyeOffsetMM);
    }
    return p;
  };

  // The bottom corners: the ground point that the pane's right edge shows on
  // its bottom row, found by halving steps.
  S32 i = NVI_3D.nEyeOffsetMM / 2;
  S32 x = i, y = -i;
  for (;;) {
    const POINT p = project(POINT{x, y});
    i /= 2;
    if (p.x < X) x += i;
    if (p.x > X) x -= i;
    if (p.y < 0) y += i;
    if (p.y > 0) y -= i;
    if ((p.x == X && p.y == 0) || i == 0) break;
  }

  // The horizon: the bearing at which the horizon circle meets the right edge.
  const S64 H = NVI_3D.nHorizonMM;
  const auto horizon = [H](S32 b) {
    return POINT{static_cast<S32>((H * U_NAV_nIntSin(b) + 0x8000) >> 16),
                 static_cast<S32>((H * U_NAV_nIntCos(b) + 0x8000) >> 16)};
  };
  S32 a = 32;
  i = 32;
  for (;;) {
    const POINT p = project(horizon(a));
    i /= 2;
    if (p.x == X) break;
    if (p.x < X) a += i;
    if (p.x > X) a -= i;
    if (i == 0) break;
  }

  // The ground between the bottom corners and the horizon arc.
  const S32 n = a / 8;
  POINT outline[2 * 8 + 8];
  S32 count = 0;
  outline[count++] = POINT{-x, y};
  outline[count++] = POINT{x, y};
  outline[count++] = horizon(a);
  for (S32 k = n; k >= -n; --k) outline[count++] = horizon(8 * k);
  outline[count++] = horizon(-a);
  outline[count++] = POINT{-x, y};

  GP_ROTCONTEXT turn{};
  gr_SetRotationAngle(&turn, -NVI_3D.fHeading);
  for (S32 k = 0; k < count; ++k) {
    U_NAV_vRotatePoint(&turn, &outline[k], &outline[k]);
    outline[k].x += centre.x;
    outline[k].y += centre.y;
  }
  const FIGURE_PEN pen(&pNVI->GrContext, NAV_OUTLINE_KIT_COLOR);
  T_NAV_vRenderPolyLineMM(outline, count, pNVI);
}
