/*
 * Draws the navigation figures, objects and boat arrow over a perspective pane and, through a
 * separate entry, the heading scale. Stored positions become offsets from the view centre and are
 * then tested, clipped and projected by the perspective helpers. Circles and the corridor first
 * pass through a frame that may trade pixel scale for offset bits. The line steps share one
 * graphics context, so they set their own colour and pen. The heading scale records the smallest y
 * its posts reach in an atomic, and the arrow is drawn only when its anchor is no higher than
 * that.
 */
#include "chartoverlay/t_nav_highway_overlay.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <cstring>
#include <initializer_list>
#include <optional>

#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/overlay_items.h"
#include "chartoverlay/t_nav_ais_draw.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_highway_lines.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_image32.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/language.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_view.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"

// Entry i shows the boat turned by i times 10 degrees, which is what the arrow index function
// counts on.
const std::array<const IMAGE32*, T_NAV_BIRDEYE_ARROWS> s_apBirdeyeArrows = {
    &birdseyearrow_0,   &birdseyearrow_10,  &birdseyearrow_20,  &birdseyearrow_30,  &birdseyearrow_40,
    &birdseyearrow_50,  &birdseyearrow_60,  &birdseyearrow_70,  &birdseyearrow_80,  &birdseyearrow_90,
    &birdseyearrow_100, &birdseyearrow_110, &birdseyearrow_120, &birdseyearrow_130, &birdseyearrow_140,
    &birdseyearrow_150, &birdseyearrow_160, &birdseyearrow_170, &birdseyearrow_180, &birdseyearrow_190,
    &birdseyearrow_200, &birdseyearrow_210, &birdseyearrow_220, &birdseyearrow_230, &birdseyearrow_240,
    &birdseyearrow_250, &birdseyearrow_260, &birdseyearrow_270, &birdseyearrow_280, &birdseyearrow_290,
    &birdseyearrow_300, &birdseyearrow_310, &birdseyearrow_320, &birdseyearrow_330, &birdseyearrow_340,
    &birdseyearrow_350,
};

namespace {

// The smallest projected y of the compass posts so far. The compass lowers it and the arrow step
// reads it; only the test reset raises it again. It is atomic because no lock covers it.
std::atomic<U32> s_u32BirdeyeEdge{T_NAV_BIRDEYE_EDGE_START};

// The AIS symbols by family (the order of AIS_SHIP_FAMILY) and state.
const std::array<std::array<const ICON*, AIS_VARIANT_COUNT>, AIS_FAMILY_COUNT> s_HighwayAisIcons = {{
    {&dredge_boat_birds_eye, &dredge_boat_birds_eye_grey, &dredge_boat_birds_eye_red},
    {&cargo_boat_birds_eye, &cargo_boat_birds_eye_grey, &cargo_boat_birds_eye_red},
    {&passenger_boat_birds_eye, &passenger_boat_birds_eye_grey, &passenger_boat_birds_eye_red},
    {&tug_boat_birds_eye, &tug_boat_birds_eye_grey, &tug_boat_birds_eye_red},
    {&law_boat_birds_eye, &law_boat_birds_eye_grey, &law_boat_birds_eye_red},
    {&tow_boat_birds_eye, &tow_boat_birds_eye_grey, &tow_boat_birds_eye_red},
    {&sail_boat_birds_eye, &sail_boat_birds_eye_grey, &sail_boat_birds_eye_red},
    {&unknown_boat_birds_eye, &unknown_boat_birds_eye_grey, &unknown_boat_birds_eye_red},
}};

// The navigated points, made centre-relative (written under RES_NAV_DATA).
std::array<POINT, NAV_ROUTE_POINTS> s_highwayRoutePoints;

// The precision rescaling starts above this pixel scale.
constexpr S32 kHighwayPrecisionLimit = 0xFFFF;
// Ring and circle steps (degrees) and the refinement at the view's edges.
constexpr S32 kHighwayArcStep = 5;
// One less than the arc step: going back 4 degrees from a step visits the single degrees after the
// previous step, without repeating that one.
constexpr S32 kHighwayRefine = 4;
// A ring radius from this size is reduced before its sine products.
constexpr S64 kHighwayBigRadius = 0x8000;
// The arrow's anchor: this much of its half height below the boat.
constexpr double kHighwayArrowDrop = 0.7071067657322372;
// A name as drawn: its first 10 bytes, room for the widening.
constexpr size_t kHighwayNameBytes = 64;
constexpr size_t kHighwayNameDrawn = 10;
// A label: a call sign or an MMSI, or a bearing, room for the widening.
constexpr size_t kHighwayLabelBytes = 64;
// The 3-D view's clip masks: the right and the left side.
constexpr U32 kHighwayMaskRight = 8;
constexpr U32 kHighwayMaskLeft = 4;

// Text is measured and drawn with the font from here, so both must use the same pointer or the
// centring goes wrong.
const FONT_DEF* highway_font14() {
  return U_WSTRING_bIsUnicodeLanguage() != FALSE ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
}

U32 highway_direct(U32 entry) { return GR_DIRECT_COLOR | gCOLOR_pcolColorTable[entry]; }

void highway_pen(GR_CONTEXT* gc, SINT tool, SINT size) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, size);
}

// Ground metres as Mercator metres at the view centre's latitude: a float
// distance truncated to whole metres, a negative product rounded toward 0.
S64 highway_metres(const NAV_VIEW_INFO* pNVI, double metres) {
  // Rejects values that the integer conversion could not take. The result 0 means no figure to the
  // circle callers.
  if (!std::isfinite(metres) || std::fabs(metres) > 2.0e9) return 0;
  const S64 m = static_cast<S64>(metres);
  // The factor is in 1024ths: with a factor of 1536, 100 metres become 150 Mercator metres.
  // Division rather than a shift rounds negative products toward 0.
  return (m * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) / 1024;
}

// The waypoint that a database item names by index: readable, not 0xFFFF,
// a slot, its status not 0.
const WAYPOINT* highway_item_waypoint(const char (&id)[5]) {
  // Starts as the value that means no waypoint, so an index that was never filled in is refused
  // too.
  U32 index = 0xFFFF;
  if (H_DATABASE_bFetchU32(FOURCC(id), &index, nullptr, nullptr) == FALSE || index == 0xFFFF) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(index);
  return w != nullptr && WAYPOINT_u8Status(*w) != 0 ? w : nullptr;
}

// The waypoint a route entry names: the store's id decoded to its slot.
const WAYPOINT* highway_route_waypoint(const ROUTE* route, U32 at) {
  // The entry is checked against the route's count and the array's size, so a count larger than
  // the array cannot lead to a read past its end.
  if (route == nullptr || at >= ROUTE_nCount(*route) || at >= NAV_ROUTE_POINTS) return nullptr;
  const U16 id = route->anWaypoint[at];
  if (NAV_ITEM_bIsWaypoint(id) == FALSE) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  return w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits) != FALSE ? w : nullptr;
}

// ---- The patterns in the rescaled frame ----

// The projection of the rings, circles and corridor: above 0xFFFF pixels per
// Mercator metre the scale is shifted right by s and the eye offset, the
// offsets and the radii left by s, so the products stay within 32 bits and
// the pixels stay the same. The 3-D projection takes the offsets as they are.
struct HIGHWAY_FRAME {
  T_NAV_PERSPECTIVE view;
  S32 shift;

  // A centre-relative point from 64-bit rescaled coordinates; none when it
  // does not fit (far beyond any view).
  static std::optional<POINT> fit(S64 x, S64 y) {
    // Checked in 64 bits before narrowing; a plain cast could wrap a far point into the view.
    if (x < INT32_MIN || x > INT32_MAX || y < INT32_MIN || y > INT32_MAX) return std::nullopt;
    return POINT{static_cast<S32>(x), static_cast<S32>(y)};
  }
  // A point that does not fit 32 bits counts as invisible, which also keeps it away from pixel.
  bool visible(S64 x, S64 y) const {
    const std::optional<POINT> p = fit(x, y);
    return p && T_NAV_bPerspectiveVisible(view, *p) != FALSE;
  }
  // Dereferences the fitted point without a test, so call it only for coordinates that visible has
  // accepted.
  POINT pixel(S64 x, S64 y) const { return T_NAV_ptPerspectivePixel(view, *fit(x, y)); }
  // A multiplication instead of a shift, because offsets are often negative.
  S64 scaled(S64 v) const { return v * (S64{1} << shift); }
};

// The frame for radii in Mercator metres (0 or less: no limit from them).
HIGHWAY_FRAME highway_frame(NAV_VIEW_INFO* pNVI, std::initializer_list<S64> radii) {
  // Finds the largest shift that the scale asks for and the radii allow. The 3-D view and small
  // scales keep shift 0 and the view's own values.
  HIGHWAY_FRAME f{T_NAV_perspectiveOf(pNVI), 0};
  if (pNVI->bDirarovaRender != FALSE || pNVI->nPixelsPerMMM <= kHighwayPrecisionLimit) return f;
  // For a scale of 0x40000 the logarithm is 18 and the shift 3, bringing the scale down to 0x8000.
  S32 s = U_NAV_nIntLog2(pNVI->nPixelsPerMMM) - 15;
  for (const S64 r : radii) {
    // Keeps a shifted radius below 0x8000. A radius of 4096 has logarithm 12 and allows a shift of
    // 2, so it becomes 16384. The smallest allowance among the radii wins.
    if (r > 0) s = std::min(s, 14 - U_NAV_nIntLog2(static_cast<S32>(std::min<S64>(r, INT32_MAX))));
  }
  // A large radius makes the allowance negative: 100000 gives 14 - 16 = -2. The scale is then left
  // as it is.
  s = std::max(s, 0);
  f.shift = s;
  f.view.nPixelsPerMMM = pNVI->nPixelsPerMMM >> s;
  // The eye offset must move by the same shift as the offsets, or the outcode tests and the
  // projection would disagree with the points.
  f.view.nEyeOffsetMM = static_cast<S32>(std::min<S64>(S64{pNVI->nEyeOffsetMM} << s, INT32_MAX));
  return f;
}

// The point at a bearing on a circle about (cx, cy); a radius of 0x8000 or
// more is reduced first and its products shifted less.
struct HIGHWAY_CIRCLE {
  S64 cx, cy, radius;
  S64 reduced;
  S32 shift;
  HIGHWAY_CIRCLE(S64 x, S64 y, S64 r) : cx(x), cy(y), radius(r), reduced(r), shift(16) {
    if (r >= kHighwayBigRadius) {
      // For r 100000 the logarithm is 16, so reduced is 25000 and shift 14. At 90 degrees, 25000 *
      // 65536 >> 14 gives 100000 again. Up to two low bits of this radius could be lost, far less
      // than a pixel's worth at such sizes.
      const S32 L = U_NAV_nIntLog2(static_cast<S32>(std::min<S64>(r, INT32_MAX)));
      reduced = r >> (L - 14);
      shift = 30 - L;
    }
  }
  // Sine goes with x and cosine with y, so bearing 0 points along +y and bearings run clockwise.
  S64 x(S32 a) const { return cx + ((reduced * U_NAV_nIntSin(a)) >> shift); }
  S64 y(S32 a) const { return cy + ((reduced * U_NAV_nIntCos(a)) >> shift); }
};

// A target ring: 5-degree chords whose visible ends are refined to 1 degree.
void highway_ring(const HIGHWAY_FRAME& f, const HIGHWAY_CIRCLE& c) {
  GR_CONTEXT* gc = &f.view.pNVI->GrContext;
  bool down = false;
  // Ends at 360 inclusive, so the last chord closes the ring on its starting point.
  for (S32 a = 0; a <= 360; a += kHighwayArcStep) {
    const bool vis = f.visible(c.x(a), c.y(a));
    if (vis && down) {
      const POINT p = f.pixel(c.x(a), c.y(a));
      gr_DrawAbsLine(gc, p.x, p.y);
    } else if (vis) {
      bool set = false;
      // The ring comes into view between two steps. If it is visible from 12 degrees, step 15
      // tests 11 to 15, sets the pen at 12 and draws to 13, 14 and 15. At step 0 the search runs
      // from -4.
      for (S32 b = a - kHighwayRefine; b <= a; ++b) {
        if (!f.visible(c.x(b), c.y(b))) continue;
        const POINT p = f.pixel(c.x(b), c.y(b));
        if (!set) {
          gr_SetAbsPenPos(gc, p.x, p.y);
          set = true;
        } else {
          gr_DrawAbsLine(gc, p.x, p.y);
        }
      }
      down = true;
    } else if (down) {
      // The ring has left the view since the last step. If 22 degrees is the last visible bearing,
      // step 25 tests 21 to 24 and draws to 21 and 22. Step 25 itself is known to be invisible, so
      // the loop stops before it.
      for (S32 b = a - kHighwayRefine; b < a; ++b) {
        if (!f.visible(c.x(b), c.y(b))) continue;
        const POINT p = f.pixel(c.x(b), c.y(b));
        gr_DrawAbsLine(gc, p.x, p.y);
      }
      down = false;
    }
  }
}

// An arc from bearing `from` to `to` inclusive in 5-degree steps: drawn to a
// visible point while the pen is down, the pen set at one while it is up,
// lifted at an invisible one.
void highway_arc(const HIGHWAY_FRAME& f, const HIGHWAY_CIRCLE& c, S32 from, S32 to) {
  GR_CONTEXT* gc = &f.view.pNVI->GrContext;
  bool down = false;
  // No refinement here, so an arc crossing the view's edge may stop up to one step short of it.
  // The span should be a multiple of 5 degrees for the last step to land on `to`.
  for (S32 a = from; a <= to; a += kHighwayArcStep) {
    if (!f.visible(c.x(a), c.y(a))) {
      down = false;
      continue;
    }
    const POINT p = f.pixel(c.x(a), c.y(a));
    if (down) {
      gr_DrawAbsLine(gc, p.x, p.y);
    } else {
      gr_SetAbsPenPos(gc, p.x, p.y);
      down = true;
    }
  }
}

// A segment of centre-relative points: clipped, projected and drawn.
bool highway_segment(const T_NAV_PERSPECTIVE& view, POINT a, POINT b) {
  // The ends are by-value copies, so the clip changes neither the caller's points nor any shared
  // array. False means that nothing was drawn.
  if (T_NAV_bPerspectiveClip(view, &a, &b) == FALSE) return false;
  const POINT pa = T_NAV_ptPerspectivePixel(view, a);
  const POINT pb = T_NAV_ptPerspectivePixel(view, b);
  gr_SetAbsPenPos(&view.pNVI->GrContext, pa.x, pa.y);
  gr_DrawAbsLine(&view.pNVI->GrContext, pb.x, pb.y);
  return true;
}

// ---- The steps ----

// 2. Three rings about the target waypoint at one, two and three spacings.
void highway_target_rings(NAV_VIEW_INFO* pNVI) {
  const WAYPOINT* w = highway_item_waypoint("ITWP");
  if (w == nullptr) return;
  // Spacing comes from the scale-bar row two chart scales below the current one; without such a
  // row there are no rings.
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale - 2);
  if (row == nullptr) return;
  S64 r = (S64{row->nMeters} * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10;
  // The spacing is halved in the 3-D view: a row that gives 1000 yields rings at 500, 1000 and
  // 1500 instead of 1000, 2000 and 3000.
  if (pNVI->bDirarovaRender != FALSE) r = static_cast<S64>(static_cast<double>(r) * 0.5);
  // No radii are passed, so the scale alone sets the shift. Rings that grow past 0x8000 are
  // handled by the reduction in HIGHWAY_CIRCLE.
  const HIGHWAY_FRAME f = highway_frame(pNVI, {});
  const POINT c = T_NAV_ptOffsetFromCentre(w->pt, pNVI);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_NAV_HIGHWAY_PATTERN_COLOR);
  highway_pen(gc, 1, 2);
  for (S64 k = 1; k <= 3; ++k) {
    highway_ring(f, HIGHWAY_CIRCLE(f.scaled(c.x), f.scaled(c.y), f.scaled(k * r)));
  }
  highway_pen(gc, 0, 1);
}

// 3. The grid of 7 by 7 lines about the grid waypoint, turned by "SNGA".
void highway_grid(NAV_VIEW_INFO* pNVI) {
  const WAYPOINT* w = highway_item_waypoint("IGWP");
  if (w == nullptr) return;
  float angle = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("SNGA"), &angle, nullptr, nullptr) == FALSE) return;
  const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(pNVI->nChartScale);
  if (row == nullptr) return;
  const S64 g64 = (S64{row->nMeters} * U_NAV_u16ScalingMMPerKm(pNVI->ptCenterMM.y)) >> 10;
  // Lines run three spacings out from the waypoint, so this limit keeps 3 * g within 32 bits.
  if (g64 > INT32_MAX / 4) return;
  const S32 g = static_cast<S32>(g64);
  GP_ROTCONTEXT turn{};
  gr_ResetRotationContext(&turn);
  gr_SetRotationAngle(&turn, std::isfinite(angle) ? angle : 0.0);
  const POINT c = T_NAV_ptOffsetFromCentre(w->pt, pNVI);
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_NAV_HIGHWAY_PATTERN_COLOR);
  highway_pen(gc, 1, 2);
  // Turns a grid corner about the origin first and adds the waypoint's offset afterwards; the
  // other order would swing the whole grid around the view centre.
  auto end = [&](S32 x, S32 y) {
    POINT p{x, y};
    U_NAV_vRotatePoint(&turn, &p, &p);
    return POINT{static_cast<S32>(S64{p.x} + c.x), static_cast<S32>(S64{p.y} + c.y)};
  };
  // Each pass draws one line in either direction. With g 1000 and k 3 these run from (-3000, 3000)
  // to (3000, 3000) and from (3000, -3000) to (3000, 3000), before turning.
  for (S32 k = 3; k >= -3; --k) {
    const S32 U = k * g;
    highway_segment(view, end(-3 * g, U), end(3 * g, U));
    highway_segment(view, end(U, -3 * g), end(U, 3 * g));
  }
}

// 4. The drift circle about the anchor position.
void highway_drift_circle(NAV_VIEW_INFO* pNVI) {
  float distance = 0.0f;
  S32 lat = 0;
  S32 lon = 0;
  // Written as a negated comparison so that a distance that is not a number is refused as well.
  if (H_DATABASE_bFetchFloat(FOURCC("CNDA"), &distance, nullptr, nullptr) == FALSE || !(distance > 0.0f)) return;
  if (H_DATABASE_bFetchS32(FOURCC("IDLT"), &lat, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("IDLN"), &lon, nullptr, nullptr) == FALSE) {
    return;
  }
  const S64 R = highway_metres(pNVI, distance);
  // A positive distance below one metre is cut to 0 by the conversion and draws nothing.
  if (R <= 0) return;
  const HIGHWAY_FRAME f = highway_frame(pNVI, {R});
  // Longitude is the x coordinate and latitude the y coordinate, in the same metres as waypoint
  // positions.
  const POINT c = T_NAV_ptOffsetFromCentre(POINT{lon, lat}, pNVI);
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_NAV_HIGHWAY_FIGURE_COLOR);
  highway_pen(gc, 1, 2);
  highway_arc(f, HIGHWAY_CIRCLE(f.scaled(c.x), f.scaled(c.y), f.scaled(R)), 0, 360);
  highway_pen(gc, 0, 1);
}

// 5. The arrival circle and the off-course corridor.
void highway_arrival_and_corridor(NAV_VIEW_INFO* pNVI) {
  U32 target = 0;
  // The target is an index into the current route. Refusing 0 also keeps the later target - 1 from
  // wrapping around.
  if (H_DATABASE_bFetchU32(FOURCC("INIP"), &target, nullptr, nullptr) == FALSE || target == 0) return;
  float offCourse = 0.0f;
  float arrival = 0.0f;
  if (H_DATABASE_bFetchFloat(FOURCC("SNAO"), &offCourse, nullptr, nullptr) == FALSE ||
      H_DATABASE_bFetchFloat(FOURCC("SNAA"), &arrival, nullptr, nullptr) == FALSE) {
    return;
  }
  if (T_NAV_u16MOBWaypoint() != NAV_ITEM_NONE) return;
  const S64 Ra = highway_metres(pNVI, arrival);
  const S64 Ro = highway_metres(pNVI, offCourse);
  // Both radii go in because the circle and the corridor share this frame, and the larger one
  // limits the shift. A radius of 0 sets no limit.
  const HIGHWAY_FRAME f = highway_frame(pNVI, {Ra, Ro});
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_NAV_HIGHWAY_FIGURE_COLOR);
  highway_pen(gc, 1, 2);
  BOOLEAN arrived = FALSE;
  const bool done = H_DATABASE_bFetchBoolean(FOURCC("CCNC"), &arrived, nullptr, nullptr) != FALSE && arrived != FALSE;
  const ROUTE* route = T_NAV_pGetCurrentRoute();
  // Once the final waypoint is reached the destination is null, which drops the circle and,
  // through the previous waypoint, the corridor as well.
  const WAYPOINT* destination = done ? nullptr : highway_route_waypoint(route, target);
  if (destination != nullptr && arrival != 0.0f) {
    const POINT d = T_NAV_ptOffsetFromCentre(destination->pt, pNVI);
    highway_arc(f, HIGHWAY_CIRCLE(f.scaled(d.x), f.scaled(d.y), f.scaled(Ra)), 0, 360);
  }
  const WAYPOINT* previous = destination != nullptr ? highway_route_waypoint(route, target - 1) : nullptr;
  if (previous != nullptr && offCourse != 0.0f) {
    // After a recalculation the leg starts at the stored origin and not at the previous waypoint.
    // The previous waypoint must still exist, since it decides whether a corridor is drawn.
    const POINT o = T_NAV_ptOffsetFromCentre(T_NAV_bRecalculate() != FALSE ? T_NAV_ptRecalculateOrigin() : previous->pt,
                                             pNVI);
    const POINT d = T_NAV_ptOffsetFromCentre(destination->pt, pNVI);
    float course = 0.0f;
    H_DATABASE_bFetchFloat(FOURCC("ITRK"), &course, nullptr, nullptr);
    // Cut to whole degrees within a turn, so the bearings formed from it stay small integers.
    const S32 T = std::isfinite(course) ? static_cast<S32>(std::fmod(course, 360.0f)) : 0;
    const HIGHWAY_CIRCLE atD(f.scaled(d.x), f.scaled(d.y), f.scaled(Ro));
    const HIGHWAY_CIRCLE atO(f.scaled(o.x), f.scaled(o.y), f.scaled(Ro));
    // With a course of 90 the cap at the destination runs from 0 to 180, the side beyond it, and
    // the cap at the origin from 180 to 360, behind the start.
    highway_arc(f, atD, T - 90, T + 90);
    highway_arc(f, atO, T + 90, T + 270);
    // The two bearings at right angles to the course give the straight sides. They begin and end
    // where the caps do, so the outline closes when it is wholly in view.
    for (const S32 a : {T - 90, T + 90}) {
      const std::optional<POINT> from = HIGHWAY_FRAME::fit(atO.x(a), atO.y(a));
      const std::optional<POINT> to = HIGHWAY_FRAME::fit(atD.x(a), atD.y(a));
      if (from && to) highway_segment(f.view, *from, *to);
    }
  }
  highway_pen(gc, 0, 1);
}

// 6. The route being navigated.
void highway_route(NAV_VIEW_INFO* pNVI) {
  const ROUTE* route = T_NAV_pGetCurrentRoute();
  if (route == nullptr) return;
  const U32 n = ROUTE_nCount(*route);
  if (n == 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  BOOLEAN arrived = FALSE;
  // The arrival flag is consulted only when no man-overboard waypoint exists; with one, the normal
  // route drawing below is used.
  if (T_NAV_u16MOBWaypoint() == NAV_ITEM_NONE &&
      H_DATABASE_bFetchBoolean(FOURCC("CCNC"), &arrived, nullptr, nullptr) != FALSE && arrived != FALSE) {
    // Past the final waypoint: only the line from the boat to it.
    const WAYPOINT* last = highway_route_waypoint(route, n - 1);
    if (last != nullptr) {
      gr_SetColor(gc, T_NAV_HIGHWAY_FIGURE_COLOR);
      highway_pen(gc, 1, 1);
      highway_segment(view, T_NAV_ptOffsetFromCentre(pNVI->ptBoatMM, pNVI), T_NAV_ptOffsetFromCentre(last->pt, pNVI));
    }
  } else {
    // Drawn before the navigated route, so that the route's own lines lie on top where they meet.
    if (ROUTE* travelled = T_NAV_pTravelledRoute(); travelled != nullptr) {
      T_NAV_vRenderPerspectiveSkipedLeg(travelled, pNVI);
    }
    const POINT* line = T_NAV_pRoutePoints();
    // Clamped to the array's size, because the count bounds the copy below.
    const S32 used = std::clamp<S32>(T_NAV_nRoutePointUsed(), 0, NAV_ROUTE_POINTS);
    const S32 target = T_NAV_nRoutePointTarget();
    for (S32 i = 0; i < used; ++i) s_highwayRoutePoints[static_cast<size_t>(i)] = T_NAV_ptOffsetFromCentre(line[i], pNVI);
    POINT* B = s_highwayRoutePoints.data();
    highway_pen(gc, 1, 2);
    // With 5 points and target 2, the behind part is points 0 and 1, the active leg 1 to 2, and
    // the ahead part 2 to 4. Target 0 puts the whole line ahead, and target 5 puts it all behind.
    // Parts shorter than two points are ignored by the polyline function.
    if (target >= 0 && target <= used) {
      // Behind, the active leg, ahead.
      gr_SetColor(gc, T_NAV_HIGHWAY_BEHIND_COLOR);
      T_NAV_vRenderPerspectivePolyLineMM(B, target, pNVI);
      if (target >= 1 && target < used) {
        // The colour changes to 0 under palette 1; the pen set before the loop of parts stays as
        // it is.
        gr_SetColor(gc, overlay_items::fetch_u32("SPAL", 0) == 1 ? 0 : T_NAV_HIGHWAY_ACTIVE_LEG_COLOR);
        T_NAV_vRenderPerspectivePolyLineMM(B + target - 1, 2, pNVI);
      }
      gr_SetColor(gc, highway_direct(T_NAV_HIGHWAY_AHEAD_ENTRY));
      T_NAV_vRenderPerspectivePolyLineMM(B + target, used - target, pNVI);
    }
  }
  highway_pen(gc, 0, 1);
}

// 7. Saved tracks within reach, one loaded at a time, then the track being
// recorded.
void highway_tracks(NAV_VIEW_INFO* pNVI) {
  // The highway reach is four eye offsets, the same distance as the range test of the outcode, so
  // tracks beyond it could not show.
  const S32 reach = pNVI->bDirarovaRender != FALSE
                        ? pNVI->nHorizonMM
                        : static_cast<S32>(std::min<S64>(4 * S64{pNVI->nEyeOffsetMM}, INT32_MAX));
  S32 index = -1;
  TRACK_HEADER* header = nullptr;
  while (T_NAV_bScanVisibleTracks(&pNVI->ptCenterMM, reach, &index, &header) != FALSE) {
    TRACK* track = T_NAV_NVRAM_pLoadTrack(index);
    if (track != nullptr) {
      const U32 slot = static_cast<U32>(index);
      T_NAV_vRenderPerspectiveTrack(track, pNVI, FALSE, T_NAV_nGetTrackStyle(slot), T_NAV_nGetTrackColor(slot));
    }
    // Runs after each load, even one that gave no track, and must follow the drawing because the
    // points are read from the loaded record.
    T_NAV_NVRAM_vReleaseTrack();
  }
  // Comes after the saved tracks, so the track being recorded lies over them.
  T_NAV_vRenderPerspectiveTrack(T_NAV_pGetCurrentTrackPtr(), pNVI, TRUE, overlay_items::fetch_u32("SNCP", 0),
                                overlay_items::fetch_u32("SNCC", 0));
}

// An icon standing on a projected point: its lower-left corner (w - 1) / 2
// left of the point.
POINT highway_icon_at(POINT p, const ICON* icon) {
  // A width of 11 moves the corner 5 pixels left, which puts the icon's middle column on the
  // point. The y stays, so the icon stands on it.
  return POINT{p.x - (static_cast<S32>(G_ICON_u32GetWidth(icon)) - 1) / 2, p.y};
}

// 8. The waypoint pins with their names.
void highway_waypoints(NAV_VIEW_INFO* pNVI) {
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  const ROUTE* route = T_NAV_pGetCurrentRoute();
  const U32 n = route != nullptr ? ROUTE_nCount(*route) : 0;
  // A route of at least two points marks its first and last waypoints.
  S32 first = -1;
  // The value -1 matches no scanned index, so without a usable route no pin gets a start or end
  // icon.
  S32 last = -1;
  if (n >= 2 && n <= NAV_ROUTE_POINTS) {
    if (NAV_ITEM_bIsWaypoint(route->anWaypoint[0]) != FALSE) first = NAV_ITEM_u16WaypointIndex(route->anWaypoint[0]);
    if (NAV_ITEM_bIsWaypoint(route->anWaypoint[n - 1]) != FALSE) {
      last = NAV_ITEM_u16WaypointIndex(route->anWaypoint[n - 1]);
    }
  }
  BOOLEAN palette1 = FALSE;
  U32 spal = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SPAL"), &spal, nullptr, nullptr) != FALSE && spal == 1) palette1 = TRUE;
  const COLOR nameColour =
      gCOLOR_pcolColorTable[palette1 != FALSE ? T_NAV_HIGHWAY_NAME_ENTRY_PALETTE1 : T_NAV_HIGHWAY_NAME_ENTRY];
  const FONT_DEF* font = highway_font14();
  S32 index = -1;
  WAYPOINT* w = nullptr;
  while (T_NAV_bScanWaypoints(&index, &w, FALSE) != FALSE) {
    if (w == nullptr) continue;
    // A hidden waypoint, or one in no visible group, shows only while it is
    // temporary (a go-to's end).
    const U8 status = WAYPOINT_u8Status(*w);
    // Passes three kinds of slot; any other status is ignored, whatever the hide flag says.
    if (status != NAV_SLOT_WAYPOINT && status != NAV_SLOT_TEMPORARY_WAYPOINT && status != NAV_SLOT_MOB_WAYPOINT) continue;
    const bool hidden = WAYPOINT_bHide(*w) != FALSE ||
                        hooks.T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(static_cast<U32>(index)) == FALSE;
    if (hidden && status != NAV_SLOT_TEMPORARY_WAYPOINT) continue;
    const POINT offset = T_NAV_ptOffsetFromCentre(w->pt, pNVI);
    // Tested before projecting, so points outside the view never reach the pixel conversion or the
    // name drawing.
    if (T_NAV_bPerspectiveVisible(view, offset) == FALSE) continue;
    const ICON* icon = nullptr;
    if (index == first) {
      icon = palette1 != FALSE ? &Wpt_pin_start_icon : &Wpt_pin_end_wht_icon;
    } else if (index == last) {
      icon = palette1 != FALSE ? &Wpt_pin_end_icon : &Wpt_pin_start_wht_icon;
    } else {
      icon = palette1 != FALSE ? &Wpt_pin_blk_icon : &Wpt_pin_icon;
    }
    const POINT p = T_NAV_ptPerspectivePixel(view, offset);
    const POINT at = highway_icon_at(p, icon);
    G_ICON_vPut(pNVI->pBitmap, icon, &at);
    char name[kHighwayNameBytes] = {};
    // A fixed copy of 10 bytes into a zeroed buffer, so the name is terminated even when it fills
    // its field.
    std::memcpy(name, w->sName, kHighwayNameDrawn);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 width =
        static_cast<S32>(hooks.T_NAV_EDIT_u32GetWidthWaypointName(font, reinterpret_cast<const BYTE*>(name)));
    // Centres the name over the pin: a point at x 200 with a 40-pixel name starts at 181 for any
    // odd icon width. The baseline position is one pixel above the icon's height.
    POINT anchor{at.x + 1 + (iw - 1) / 2 - width / 2, p.y + 1 + static_cast<S32>(G_ICON_u32GetHeight(icon))};
    hooks.T_NAV_EDIT_vRenderWyptRteTrkName(pNVI->pBitmap, nameColour, &anchor, font, reinterpret_cast<BYTE*>(name));
  }
}

// 9. The AIS targets in view, with their call sign or MMSI (RES_AIS_DATA
// held by the caller).
void highway_ais_targets(NAV_VIEW_INFO* pNVI) {
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  const FONT_DEF* font = highway_font14();
  ais_DeviceInfo* target = nullptr;
  for (S32 n = 0; T_NMEA_bScanAisPoints(n, &target) != FALSE; ++n) {
    if (target == nullptr) continue;
    const aisTargetINFO& info = target->aisInfo;
    const POSITION pos{info.Latitude, info.Longitude};
    POINT mm{};
    // A target whose position cannot be converted is passed over, so the zero point is not drawn
    // in its place.
    if (NV_bSucceeded(nv_DegrToMeter(&pos, &mm)) == FALSE) continue;
    const POINT offset = T_NAV_ptOffsetFromCentre(mm, pNVI);
    if (T_NAV_bPerspectiveVisible(view, offset) == FALSE) continue;
    // The row is the ship family and the column the state, so both enumerations must keep the
    // order of the table.
    const ICON* icon = s_HighwayAisIcons[T_NAV_eAisShipFamily(info.ShipType)][T_NAV_eAisIconVariant(target)];
    const POINT p = T_NAV_ptPerspectivePixel(view, offset);
    const POINT at = highway_icon_at(p, icon);
    G_ICON_vPut(pNVI->pBitmap, icon, &at);
    char label[kHighwayLabelBytes] = {};
    if (info.CallSign[0] != 0) {
      // Bounded by the field's size as well as by a zero byte, as a full-length call sign may have
      // no terminator.
      for (size_t i = 0; i < sizeof info.CallSign && info.CallSign[i] != 0; ++i) {
        label[i] = static_cast<char>(info.CallSign[i]);
      }
    } else {
      // Limited to half the buffer, because widening doubles the bytes taken by each character.
      std::snprintf(label, sizeof label / 2, "%ld", static_cast<long>(info.MMSI));
    }
    U_WSTRING_vReplaceNarrowWithWide(label);
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 width = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(label)));
    POINT anchor{at.x + 1 + (iw - 1) / 2 - width / 2, p.y + 1 + static_cast<S32>(G_ICON_u32GetHeight(icon))};
    G_STRING_vPut(pNVI->pBitmap, gCOLOR_pcolColorTable[T_NAV_HIGHWAY_AIS_LABEL_ENTRY], &anchor, font,
                  reinterpret_cast<const BYTE*>(label));
  }
}

// 11. The boat arrow, squeezed into perspective, below the heading scale.
void highway_boat_arrow(NAV_VIEW_INFO* pNVI) {
  U32 index = 0;
  const LAYER_ID view = U_VIEW_eCurrentView();
  const bool birdsEye = view == BIRDS_EYE_VIEW_PRIORITY ||
                        ((view == CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY ||
                          view == CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY) &&
                         U_VIEW_eCurrentSplit() == SPLIT_LEFT_WINDOW);
  float cursorHeading = 0.0f;
  if (birdsEye && H_DATABASE_bFetchFloat(FOURCC("ICHD"), &cursorHeading, nullptr, nullptr) != FALSE &&
      cursorHeading != 0.0f) {
    // A cursor heading of 0, or one that can't be read, leaves index 0, the arrow pointing
    // straight ahead.
    index = T_NAV_u32BirdeyeArrowIndex(pNVI->fBoatHeading, cursorHeading);
  }
  const IMAGE32* image = s_apBirdeyeArrows[index];
  const S32 w = image->s32Width;
  const S32 h = image->s32Height;
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  auto* buffer = static_cast<U8*>(H_MEMORY_pvMalloc(static_cast<U32>(rowBytes * static_cast<size_t>(h))));
  // Squeezing fills fewer rows than the image has; the remaining ones must be zero and not
  // leftover memory.
  std::memset(buffer, 0, rowBytes * static_cast<size_t>(h));
  const POINT boat = T_NAV_ptPerspectivePixel(T_NAV_perspectiveOf(pNVI), T_NAV_ptOffsetFromCentre(pNVI->ptBoatMM, pNVI));
  // Half the width to the left, and part of half the height down: for a 60-row image, 30 * 0.7071
  // is cut to 21 rows.
  const POINT anchor{boat.x - w / 2, boat.y - static_cast<S32>((h / 2) * kHighwayArrowDrop)};
  // The cast turns a negative y into a very large number, so an arrow anchored below the pane is
  // left out along with one above the scale's edge.
  if (static_cast<U32>(anchor.y) <= s_u32BirdeyeEdge.load()) {
    const float pack = anchor.y < T_NAV_BIRDEYE_NEAR_ROWS ? T_NAV_BIRDEYE_NEAR_PACK : T_NAV_BIRDEYE_FAR_PACK;
    const auto* source = static_cast<const U8*>(image->data);
    for (S32 r = 0; r < h; ++r) {
      // Rows are packed toward the start. At a pack of 0.5, source rows 0 and 1 both land in row 0
      // and the later one remains. The pack must not exceed 1, or the last rows could fall outside
      // the buffer.
      const size_t to = static_cast<size_t>(static_cast<float>(r) * pack);
      std::memcpy(buffer + to * rowBytes, source + static_cast<size_t>(r) * rowBytes, rowBytes);
    }
    // Borrows the buffer for its pixels, so the buffer may be freed only after the put.
    const IMAGE32 squeezed{buffer, nullptr, w, h, 0};
    G_IMAGE32_vPut(pNVI->pBitmap, &squeezed, &anchor);
  }
  H_MEMORY_vFree(buffer);
}

// A heading-scale label: the compass point's text at 0, 90, 180 and 270,
// else the bearing's three digits, in the language's form.
void highway_compass_label(S32 b, char (&text)[kHighwayLabelBytes]) {
  std::memset(text, 0, sizeof text);
  const ARRAY_OF_STRING_PTRS* point = b == 0     ? &Direction_N
                                      : b == 90  ? &Direction_E
                                      : b == 180 ? &Direction_S
                                      : b == 270 ? &Direction_W
                                                 : nullptr;
  if (point != nullptr) {
    const U32 lang = nCurrentLanguage();
    // A language number outside the table falls back to entry 0, and so does a language without a
    // text for this point.
    const char* s = (*point)[lang < LANGUAGE_COUNT ? lang : 0];
    if (s == nullptr) s = (*point)[0];
    const size_t bytes = U_WSTRING_u32w_strlen(s, FALSE);
    // Leaves at least two zero bytes at the end, the terminator of a wide string.
    std::memcpy(text, s, std::min(bytes, sizeof text - 2));
    return;
  }
  std::snprintf(text, sizeof text / 2, "%03d", static_cast<int>(b));
  U_WSTRING_vReplaceNarrowWithWide(text);
}

}  // namespace

U32 T_NAV_u32BirdeyeEdge() { return s_u32BirdeyeEdge.load(); }
void T_NAV_vResetBirdeyeEdgeForTests() { s_u32BirdeyeEdge.store(T_NAV_BIRDEYE_EDGE_START); }

U32 T_NAV_u32BirdeyeArrowIndex(float fBoatHeading, float fCursorHeading) {
  // The extra 5 degrees round to the nearest ten. A boat heading of 100 and a cursor heading of 30
  // give 70, then 75, then index 7. A difference of 356 becomes 1 and so index 0.
  const double relative = std::fmod(std::fmod(static_cast<double>(fBoatHeading) - fCursorHeading + 360.0, 360.0) + 365.0,
                                    360.0);
  if (!std::isfinite(relative)) return 0;
  const S64 index = static_cast<S64>(0.1 * relative);
  return index >= 0 && index < static_cast<S64>(T_NAV_BIRDEYE_ARROWS) ? static_cast<U32>(index) : 0;
}

S32 T_NAV_nCompassFirstBearing(S32 nHeading, S32 nMagnetic) {
  // Adding 320 starts the scale 40 degrees to the left of the heading, modulo a full turn. The
  // division cuts to a whole step toward 0, so with heading and variation 0 the first bearing is
  // 320.
  const S32 b = ((nHeading - nMagnetic) / T_NAV_COMPASS_STEP * T_NAV_COMPASS_STEP + 320) % 360;
  // The remainder keeps the sign of its operand in C++, so strongly negative differences need one
  // more turn.
  return b < 0 ? b + 360 : b;
}

S32 T_NAV_nCompassRadiusMM(S32 nChartScale) {
  constexpr S64 kFour = 4 * 65536;
  // Halves the radius for each scale below 22: 262144 at 22, 65536 at 20, 1 at 4. From 3 down it
  // is 0, which also avoids shift counts that are too large.
  if (nChartScale < 22) return nChartScale > 3 ? static_cast<S32>(kFour >> (22 - nChartScale)) : 0;
  // Doubles above 22 and stops after 12 doublings, at 1073741824, which still fits a signed 32-bit
  // value.
  return static_cast<S32>(std::min<S64>(kFour << std::min(nChartScale - 22, 12), INT32_MAX));
}

void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI) {
  // The highway projection needs its pixel scale; the 3-D view projects
  // without it.
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // The 3-D view passes with any scale; the highway view would otherwise project with a zero or
  // negative one.
  if (pNVI->bDirarovaRender == FALSE && pNVI->nPixelsPerMMM <= 0) return;
  {
    // 1.
    MutexGuard navData(RES_NAV_DATA);
    // 2 to 8.
    highway_target_rings(pNVI);
    highway_grid(pNVI);
    highway_drift_circle(pNVI);
    highway_arrival_and_corridor(pNVI);
    highway_route(pNVI);
    highway_tracks(pNVI);
    highway_waypoints(pNVI);
    // 9: the pool is locked inside the navigation data.
    if (overlay_items::fetch_bool("SAIS", FALSE) != FALSE) {
      // Taken while RES_NAV_DATA is held. Code that needs both locks must keep this order, or two
      // tasks could block each other.
      MutexGuard aisData(RES_AIS_DATA);
      highway_ais_targets(pNVI);
    }
    // 10: RES_NAV_DATA released.
  }
  // 11.
  highway_boat_arrow(pNVI);
}

void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // 1.
  S32 M = 0;
  U32 north = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SUHD"), &north, nullptr, nullptr) != FALSE && north == 31) {
    float variation = 0.0f;
    if (H_DATABASE_bFetchFloat(FOURCC("IMGV"), &variation, nullptr, nullptr) != FALSE && std::isfinite(variation) &&
        std::fabs(variation) <= 360.0f) {
      // Rounded to whole degrees, since the sine tables and the post bearings work with integers.
      // M stays 0 when the setting or the variation does not qualify.
      M = static_cast<S32>(std::lrintf(variation));
    }
  }
  // 2.
  const float heading = std::isfinite(pNVI->fHeading) && std::fabs(pNVI->fHeading) <= 3600.0f ? pNVI->fHeading : 0.0f;
  const S32 H = static_cast<S32>(std::lrintf(heading));
  S32 b = T_NAV_nCompassFirstBearing(H, M);
  const S32 radius = T_NAV_nCompassRadiusMM(pNVI->nChartScale);
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  const FONT_DEF* font = highway_font14();
  const S32 largeHeight = static_cast<S32>(G_ICON_u32GetHeight(&PostLrg_icon));
  const S64 E = pNVI->nEyeOffsetMM;
  // Walks clockwise from the first bearing and wraps at 360. A post that is out of view is skipped
  // but still uses up its turn.
  for (S32 post = 0; post < T_NAV_COMPASS_POSTS; ++post, b = (b + T_NAV_COMPASS_STEP) % 360) {
    // 3.
    const S32 a = b + M;
    // The label uses b and the position uses a: with M 10, the post marked 90 stands at bearing
    // 100. The product is formed in 64 bits because a large radius times the sine exceeds 32.
    POINT offset{static_cast<S32>((S64{radius} * U_NAV_nIntSin(a)) >> 16),
                 static_cast<S32>((S64{radius} * U_NAV_nIntCos(a)) >> 16)};
    // 4: between the two sides; no near or range test.
    if (pNVI->bDirarovaRender != FALSE) {
      if (hooks.T_CHART_3D_bIn3DView(&offset, kHighwayMaskRight, pNVI) == FALSE ||
          hooks.T_CHART_3D_bIn3DView(&offset, kHighwayMaskLeft, pNVI) == FALSE) {
        continue;
      }
    } else {
      POINT r{};
      U_NAV_vRotatePoint(&pNVI->RotContext, &offset, &r);
      // The same side tests as in the outcode, calculated here so that a post beyond the range
      // limit is still shown.
      if (!(2 * S64{r.x} - r.y <= E && S64{r.y} + 2 * S64{r.x} >= -E)) continue;
    }
    // 5.
    POINT p = T_NAV_ptPerspectivePixel(view, offset);
    // Taken before the post is shifted down, so the edge follows the projected circle and not the
    // icons. A negative y becomes a huge number and cannot lower the edge.
    const U32 y = static_cast<U32>(p.y);
    U32 edge = s_u32BirdeyeEdge.load();
    // Stores y only while it is smaller than the current edge. A failed exchange reloads the edge,
    // so a smaller value written meanwhile by another task is kept.
    while (y < edge && !s_u32BirdeyeEdge.compare_exchange_weak(edge, y)) {
    }
    if (pNVI->bDirarovaRender != FALSE) {
      p.y -= T_NAV_COMPASS_DROP_3D;
    } else if (T_INFO_u32XOrigin() == 0) {
      p.y -= T_NAV_COMPASS_DROP_HIGHWAY;
    }
    p.x -= 1;
    // 6.
    if (b % T_NAV_COMPASS_LABEL_STEP != 0) {
      G_ICON_vPut(pNVI->pBitmap, &PostSm_icon, &p);
      continue;
    }
    G_ICON_vPut(pNVI->pBitmap, &PostLrg_icon, &p);
    char label[kHighwayLabelBytes];
    highway_compass_label(b, label);
    const S32 width = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(label)));
    // Centres the label 5 pixels right of the post's left edge and sets it 4 pixels above the
    // large icon's height.
    POINT anchor{p.x + 5 - width / 2, p.y + largeHeight + 4};
    G_STRING_vPut(pNVI->pBitmap, gCOLOR_pcolColorTable[T_NAV_HIGHWAY_COMPASS_LABEL_ENTRY], &anchor, font,
                  reinterpret_cast<const BYTE*>(label));
  }
}
