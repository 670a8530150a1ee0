/*
 * Draws the navigated route, saved routes, the route in a popup window and tracks onto the chart.
 * Positions come in as Mercator metres and are turned into offsets from the view's centre. Those
 * offsets are tested or clipped against a square around that centre, and only then converted to
 * pixels for the gr_ calls. Route lines go through one polyline routine that clips each segment,
 * while tracks are scanned point by point and drop whatever lies off the bitmap. Colour, pen and
 * dash pattern are state of the view's graphics context, so each step sets what it needs before it
 * draws.
 */
#include "chartoverlay/t_nav_route_draw.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "chart/u_chart_generic.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "graphics/g_box.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/system_states.h"
#include "runtime/u_wstring.h"
#include "vendorkit/gr_graphics.h"

namespace {

constexpr S64 kWorldWidthMM = 2 * S64{NV_X_LIMIT};
// Colour-table entries of the route lines and the label.
constexpr U32 kTravelledEntry = 32;
constexpr U32 kCurrentLegEntry = 35;
constexpr U32 kRemainingEntry = 238;
constexpr U32 kHighlightedRouteEntry = 36;
constexpr U32 kPopupRouteEntry = 236;
constexpr U32 kLabelBoxEntry = 100;
constexpr U32 kLabelTextEntry = 101;
constexpr U32 kLabelHighlightEntry = 238;
// Room for a route name made wide in place.
constexpr size_t kNameBytes = 4 * NAV_ROUTE_NAME_BYTES + 4;

using POINTS = std::array<POINT, NAV_ROUTE_POINTS>;
using FLAGS = std::array<bool, NAV_ROUTE_POINTS>;

// The flag makes gr_SetColor take the table's colour itself. The label passes bare table colours
// to the box and text calls, and tracks pass a low byte without the flag.
U32 direct(U32 entry) { return GR_DIRECT_COLOR | gCOLOR_pcolColorTable[entry]; }

// Gives 0 when the setting cannot be read, which matches none of the palettes tested here (1, 2
// and 3), so the default colours stay.
U32 palette() {
  U32 v = 0;
  return H_DATABASE_bFetchU32(FOURCC("SPAL"), &v, nullptr, nullptr) != FALSE ? v : 0;
}

// The result says whether the fetch worked, not what the value is. Callers preset the variable and
// test both.
bool fetch_bool(FOURCHARID id, BOOLEAN* pValue) { return H_DATABASE_bFetchBoolean(id, pValue, nullptr, nullptr) != FALSE; }

// A point exactly on the edge counts as outside, which sends its segment through clipping instead
// of the fast path.
bool strictly_within(POINT p, S32 extent) { return p.x > -extent && p.x < extent && p.y > -extent && p.y < extent; }

// Expects an offset from the centre, not an absolute position. The conversion works in place, so
// the point is taken by value and the caller keeps its offset in metres.
POINT to_pixel(POINT p, const NAV_VIEW_INFO* pNVI) {
  U_NAV_vConvertMMToPixel(&p, &pNVI->RotContext, pNVI->CenterOffset, pNVI->nPixelsPerMMM);
  return p;
}

void pen(GR_CONTEXT* gc, SINT tool, SINT size) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, size);
}

// The waypoint a route point names: the store's id with its flag bits is
// decoded to a slot; 0xFFFF, an id of another kind, and a slot that holds no
// waypoint name none.
const WAYPOINT* waypoint_of(U16 id) {
  if (NAV_ITEM_bIsWaypoint(id) == FALSE) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  // A slot pointer alone is not enough: the status bits must also say that a waypoint is stored
  // there, or a position would be taken from some other content.
  return w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits) != FALSE ? w : nullptr;
}

// A route holds at most NAV_ROUTE_POINTS points: a larger count (a damaged
// record) would read past them. Said once per kind of route.
bool route_fits(U32 n, const char* what, std::atomic<bool>* told) {
  if (n <= NAV_ROUTE_POINTS) return true;
  // exchange returns the old value, so just one caller logs, even if two threads get here
  // together.
  if (!told->exchange(true)) {
    log_me("[%d]%s: route of %u points skipped (at most %u)\n", __LINE__, what, static_cast<unsigned>(n),
           static_cast<unsigned>(NAV_ROUTE_POINTS));
  }
  return false;
}
// One flag for each kind of route, so that a message about one kind does not silence the others.
std::atomic<bool> s_toldActive{false};
std::atomic<bool> s_toldTravelled{false};
std::atomic<bool> s_toldSaved{false};
std::atomic<bool> s_toldPopup{false};

// A stored point as the route lines take it: its offset, or, when its stored
// x or y is 0 (no position), the point unchanged.
POINT route_point(POINT pt, const NAV_VIEW_INFO* pNVI) {
  // The test has to use the stored values. After the subtraction a point at (0, 0) would be minus
  // the centre and look like an ordinary position.
  return (pt.x == 0 || pt.y == 0) ? pt : T_NAV_ptOffsetFromCentre(pt, pNVI);
}

// The polyline of each run of points that have a waypoint: a point without
// one breaks the line, so its legs are not drawn.
void render_runs(POINT* pts, const FLAGS& valid, S32 n, NAV_VIEW_INFO* pNVI) {
  // With points valid, valid, missing, valid, valid, valid the runs are 0 to 1 and 3 to 5, drawn
  // as polylines of 2 and 3 points. A run of a single point draws no line.
  S32 start = 0;
  while (start < n) {
    while (start < n && !valid[static_cast<size_t>(start)]) ++start;
    S32 end = start;
    while (end < n && valid[static_cast<size_t>(end)]) ++end;
    if (end > start) T_NAV_vRenderPolyLineMM(pts + start, end - start, pNVI);
    start = end;
  }
}

// A cheap rejection: a segment with both ends past the same side cannot touch the box. One end
// past the left and the other past the top gives false, since such a segment may still cut the
// corner.
bool beyond_same_side(POINT a, POINT b, S32 L) {
  return (a.x < -L && b.x < -L) || (a.x > L && b.x > L) || (a.y < -L && b.y < -L) || (a.y > L && b.y > L);
}

// Includes the edge, because the ends of a clipped segment lie exactly on it.
bool within_closed(POINT p, S32 L) { return p.x >= -L && p.x <= L && p.y >= -L && p.y <= L; }

// ---- The route being navigated ----

// The legs of the saved route travelled that lead to or from a waypoint the
// navigated route leaves out.
void render_skipped_legs(const ROUTE& route, U32 n, NAV_VIEW_INFO* pNVI) {
  const ROUTE* saved = T_NAV_pTravelledRoute();
  if (saved == nullptr) return;
  const U32 m = ROUTE_nCount(*saved);
  // The count must be checked before the loops below, which index fixed tables of NAV_ROUTE_POINTS
  // entries with it.
  if (!route_fits(m, "T_NAV_vRenderRoute", &s_toldTravelled) || m == 0) return;
  POINTS pts{};
  FLAGS valid{};
  FLAGS skipped{};
  const WAYPOINT* first = nullptr;
  for (U32 i = 0; i < m; ++i) {
    const U16 id = saved->anWaypoint[i];
    const WAYPOINT* w = waypoint_of(id);
    valid[i] = w != nullptr;
    if (w == nullptr) continue;
    if (i == 0) first = w;
    bool used = false;
    // Slots are compared instead of raw ids, as two ids of the same waypoint may differ in their
    // flag bits.
    for (U32 k = 0; k < n && !used; ++k) {
      used = NAV_ITEM_bIsWaypoint(route.anWaypoint[k]) != FALSE &&
             NAV_ITEM_u16WaypointIndex(route.anWaypoint[k]) == NAV_ITEM_u16WaypointIndex(id);
    }
    skipped[i] = !used;
    pts[i] = route_point(w->pt, pNVI);
  }
  GR_CONTEXT* gc = &pNVI->GrContext;
  pen(gc, 1, 2);
  gr_SetColor(gc, T_NAV_SKIPPED_LEG_COLOR);
  if (skipped[0] && first != nullptr) {
    // From where the navigated route starts to the saved route's first point.
    const WAYPOINT* start = waypoint_of(route.anWaypoint[0]);
    // Both stored positions must be real, since a 0 in x or y means that the waypoint has no
    // position.
    if (start != nullptr && start->pt.x != 0 && start->pt.y != 0 && first->pt.x != 0 && first->pt.y != 0) {
      POINT two[2] = {T_NAV_ptOffsetFromCentre(start->pt, pNVI), T_NAV_ptOffsetFromCentre(first->pt, pNVI)};
      T_NAV_vRenderPolyLineMM(two, 2, pNVI);
    }
  }
  for (U32 i = 0; i + 1 < m; ++i) {
    if (!valid[i] || !valid[i + 1]) continue;
    // One skipped end is enough. If the saved route is A, B, C, D and the navigated one leaves out
    // B, the legs A-B and B-C are drawn here and C-D is not.
    if ((skipped[i] || skipped[i + 1]) && pts[i].x != 0 && pts[i].y != 0) T_NAV_vRenderPolyLineMM(&pts[i], 2, pNVI);
  }
  pen(gc, 0, 1);
}

// The line followed: travelled part, current leg, remaining part. Returns
// the current leg's colour, which the rubber band takes.
U32 render_route_line(NAV_VIEW_INFO* pNVI) {
  GR_CONTEXT* gc = &pNVI->GrContext;
  const U32 legColour = direct(palette() == 1 ? kTravelledEntry : kCurrentLegEntry);
  const POINT* line = T_NAV_pRoutePoints();
  // Clamped because B has room for NAV_ROUTE_POINTS points. The tests below rely on this bound
  // before they index B.
  const S32 used = std::clamp<S32>(T_NAV_nRoutePointUsed(), 0, NAV_ROUTE_POINTS);
  const S32 target = T_NAV_nRoutePointTarget();
  POINTS B{};
  for (S32 i = 0; i < used; ++i) B[static_cast<size_t>(i)] = T_NAV_ptOffsetFromCentre(line[i], pNVI);
  pen(gc, 1, 2);
  // Travelled: B[1] ... B[target].
  gr_SetColor(gc, direct(kTravelledEntry));
  // The number of points starting at B[1]. With target 3 and 5 points used it is 3, so B[1], B[2]
  // and B[3]; a target past the end is cut to the last point, and an empty line gives -1 and draws
  // nothing.
  const S32 travelled = std::min(target, used - 1);
  if (travelled > 0) T_NAV_vRenderPolyLineMM(&B[1], travelled, pNVI);
  // Current leg.
  gr_SetColor(gc, legColour);
  // Drawn after the travelled part on purpose: that polyline already reaches B[target], and the
  // leg from B[target - 1] must show in its own colour on top.
  if (T_NAV_bStartedRouteInMiddle() == FALSE) {
    if (target >= 1 && target < used) T_NAV_vRenderPolyLineMM(&B[static_cast<size_t>(target - 1)], 2, pNVI);
  } else {
    U32 inip = 0;
    // The stored index is used only if it was read and lies within the points in use; otherwise no
    // current leg is drawn.
    if (H_DATABASE_bFetchU32(FOURCC("INIP"), &inip, nullptr, nullptr) != FALSE && inip < static_cast<U32>(used)) {
      // The polyline takes neighbouring points, and B[0] and B[inip] need not be neighbours, so
      // the two are copied side by side.
      POINT leg[2] = {B[0], B[inip]};
      T_NAV_vRenderPolyLineMM(leg, 2, pNVI);
    }
  }
  // Remaining: B[target] to the end.
  gr_SetColor(gc, direct(kRemainingEntry));
  // With target 3 and 5 points used this passes B[3] and B[4]. When the target is the last point
  // the count is 1 and no line results.
  if (target >= 0 && target < used) T_NAV_vRenderPolyLineMM(&B[static_cast<size_t>(target)], used - target, pNVI);
  pen(gc, 0, 1);
  return legColour;
}

// ---- Saved routes ----

void render_label(const ROUTE& route, POINT P, NAV_VIEW_INFO* pNVI, BOOLEAN bHighlighted) {
  const U16 firstId = route.anWaypoint[0];
  const U16 first = NAV_ITEM_u16WaypointIndex(firstId);
  char name[kNameBytes] = {};
  // The lookup gets only the first waypoint's slot, not the route, so routes that start at the
  // same waypoint get the same label. Without a name there is no label.
  if (T_NAV_TWR_bGetNameOfLastRouteStartingAt(first, name) == FALSE) return;
  BITMAP* bitmap = pNVI->pBitmap;
  const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // The label sits to the upper right of the waypoint: for P at (100, 200) the anchor is (116,
  // 161).
  const POINT A{P.x + 16, P.y - 39};
  S32 cursor = -1;
  // The larger font and the filled box are used only while the stored index equals the slot of the
  // route's first waypoint.
  const bool onCursor = H_DATABASE_bFetchS32(FOURCC("ICWP"), &cursor, nullptr, nullptr) != FALSE &&
                        cursor == static_cast<S32>(first);
  const FONT_DEF* font = nullptr;
  COLOR text = 0;
  if (onCursor) {
    font = wide ? arialuni_size17_font_def_ptr : myriad_pro_bold_size17_font_def_ptr;
    const U32 width = h.T_NAV_EDIT_u32GetWidthWaypointName(font, reinterpret_cast<const BYTE*>(name));
    if (bHighlighted == FALSE) {
      G_BOX_vDrawFilled(bitmap, gCOLOR_pcolColorTable[kLabelBoxEntry], &A, width + 1, 25);
      text = gCOLOR_pcolColorTable[kLabelTextEntry];
    } else {
      // The box starts 4 pixels left of the text and is 9 wider than it. With the anchor at x 116
      // and a name 50 pixels wide it starts at 112 and is 59 wide.
      const POINT box{A.x - 4, A.y - 1};
      G_BOX_vDrawFilled(bitmap, gCOLOR_pcolColorTable[kLabelHighlightEntry], &box, width + 9, 23);
      text = gCOLOR_pcolColorTable[kCurrentLegEntry];
    }
  } else {
    font = wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
    text = gCOLOR_pcolColorTable[bHighlighted != FALSE ? kCurrentLegEntry : kLabelTextEntry];
  }
  // Colour values are compared, not entry numbers. Should a palette give the label text the same
  // colour as the current leg, the outline still switches to the other entry and stays distinct
  // from the text.
  const COLOR outline =
      gCOLOR_pcolColorTable[text == gCOLOR_pcolColorTable[kCurrentLegEntry] ? kTravelledEntry : kCurrentLegEntry];
  // The four outline copies and the fill, blended in one pass; the name
  // drawing moves the anchors: each copy gets its own.
  POINT at[5] = {{A.x - 1, A.y - 1}, {A.x + 1, A.y + 1}, {A.x - 1, A.y + 1}, {A.x + 1, A.y - 1}, A};
  // Runs in parallel with the anchors above: four outline copies, then the fill at the unshifted
  // position.
  const COLOR colours[5] = {outline, outline, outline, outline, text};
  // Must be a named object: it then lives to the end of the function and spans the call below,
  // whereas a temporary would be gone before it.
  const G_TRUETYPE_TEXT_BATCH together;
  h.T_NAV_EDIT_vRenderWyptRteTrkNameCopies(bitmap, colours, at, 5, font, reinterpret_cast<const BYTE*>(name), sizeof name);
}

}  // namespace

// The half side of the clipping box, worth 800 pixels, as 0x32000000 is 800 shifted left by 20. A
// scale of 0x100000 gives 800 metres and 0x80000 gives 1600. The result 0 means that there is no
// usable view, and callers then draw nothing.
S32 T_NAV_s32ClipExtentMM(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->nPixelsPerMMM <= 0) return 0;
  return static_cast<S32>(0x32000000 / pNVI->nPixelsPerMMM);
}

S32 T_NAV_s32BitmapExtentMM(const NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr || pNVI->nPixelsPerMMM <= 0) return 0;
  // Held in 64 bits because the shift by 20 would overflow a signed 32-bit value from 2048 pixels
  // on. The result is capped for the same reason when the scale is very small.
  const S64 side = std::max(pNVI->pBitmap->pixels_wide, pNVI->pBitmap->pixels_high);
  return static_cast<S32>(std::min<S64>((side << 20) / pNVI->nPixelsPerMMM, 0x7FFFFFFF));
}

POINT T_NAV_ptOffsetFromCentre(POINT pt, const NAV_VIEW_INFO* pNVI) {
  // Takes the shorter way round the world. If NV_X_LIMIT were 100, a centre at 90 and a point at
  // -95 would differ by -185, which becomes 15 after adding the world's width of 200. The
  // difference is taken in 64 bits, as two 32-bit values can differ by more than 32 bits hold.
  // Only x wraps.
  S64 dx = S64{pt.x} - pNVI->ptCenterMM.x;
  if (dx > NV_X_LIMIT) {
    dx -= kWorldWidthMM;
  } else if (dx < -NV_X_LIMIT) {
    dx += kWorldWidthMM;
  }
  const S64 dy = S64{pt.y} - pNVI->ptCenterMM.y;
  return POINT{static_cast<S32>(dx), static_cast<S32>(dy)};
}

void T_NAV_vRenderPolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI) {
  if (pptBuffer == nullptr || nPointCount <= 0 || pNVI == nullptr) return;
  const S32 L = T_NAV_s32ClipExtentMM(pNVI);
  if (L <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  POINT previous = pptBuffer[0];
  // True while the previous point needs no clipping and the pen is taken to stand on it, so that
  // the next segment can be drawn without placing the pen again.
  bool inside = strictly_within(previous, L);
  if (inside) {
    const POINT p = to_pixel(previous, pNVI);
    gr_SetAbsPenPos(gc, p.x, p.y);
  }
  for (S32 i = 1; i < nPointCount; ++i) {
    const POINT point = pptBuffer[i];
    if (inside && strictly_within(point, L)) {
      // The fast path: both ends inside, the pen already at the first.
      const POINT p = to_pixel(point, pNVI);
      if (p.x != 0 && p.y != 0) gr_DrawAbsLine(gc, p.x, p.y);
      previous = point;
      continue;
    }
    if (!inside && beyond_same_side(previous, point, L)) {
      previous = point;
      continue;
    }
    // Clipping moves the ends, so it works on copies. The next segment has to start from the true
    // point, not from where this one was cut.
    POINT from = previous;
    POINT to = point;
    U_NAV_vClipLineToBox(&from, &to, -L, L);
    // A segment can pass the rejection above and still miss the box by running past a corner. Its
    // ends are therefore tested again after clipping.
    if (within_closed(from, L) && within_closed(to, L) && previous.x != 0 && previous.y != 0) {
      const POINT a = to_pixel(from, pNVI);
      const POINT b = to_pixel(to, pNVI);
      gr_SetAbsPenPos(gc, a.x, a.y);
      gr_DrawAbsLine(gc, b.x, b.y);
    }
    // If the far end was cut, the pen stands on the box's edge and not on the point, so the next
    // segment must place it again.
    inside = to.x == point.x && to.y == point.y;
    previous = point;
  }
}

void T_NAV_vRenderRoute(NAV_VIEW_INFO* pNVI) {
  if (pNVI == nullptr) return;
  const ROUTE* pRoute = T_NAV_pGetCurrentRoute();
  if (pRoute == nullptr) return;
  const ROUTE& route = *pRoute;
  const U32 n = ROUTE_nCount(route);
  if (n == 0 || !route_fits(n, "T_NAV_vRenderRoute", &s_toldActive)) return;
  const S32 L = T_NAV_s32ClipExtentMM(pNVI);
  if (L <= 0) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  U32 cursorColour = GR_DIRECT_COLOR;
  BOOLEAN arrived = FALSE;
  // The arrival line is used only while T_NAV_u16MOBWaypoint gives 0xFFFF. With a waypoint there
  // the whole route is drawn even if the arrival flag is set.
  if (T_NAV_u16MOBWaypoint() == 0xFFFF && fetch_bool(FOURCC("CCNC"), &arrived) && arrived != FALSE) {
    // Arrived: only the thin line from the boat to the final waypoint.
    const WAYPOINT* last = waypoint_of(route.anWaypoint[n - 1]);
    // This also leaves out the line to the cursor, which starts from the same waypoint.
    if (last == nullptr) return;
    POINT to = T_NAV_ptOffsetFromCentre(last->pt, pNVI);
    POINT from = T_NAV_ptOffsetFromCentre(pNVI->ptBoatMM, pNVI);
    U_NAV_vClipLineToBox(&to, &from, -L, L);
    const POINT finalPx = to_pixel(to, pNVI);
    const POINT boatPx = to_pixel(from, pNVI);
    gr_SetColor(gc, T_NAV_ARRIVED_LINE_COLOR);
    pen(gc, 1, 1);
    gr_SetAbsPenPos(gc, boatPx.x, boatPx.y);
    gr_DrawAbsLine(gc, finalPx.x, finalPx.y);
  } else {
    // The skipped legs come first, so that the line being followed lies on top where the two
    // overlap.
    render_skipped_legs(route, n, pNVI);
    cursorColour = render_route_line(pNVI);
  }
  if (pNVI->bCursorActive == FALSE) return;
  // The rubber band from the final waypoint to the cursor at the centre.
  const WAYPOINT* last = waypoint_of(route.anWaypoint[n - 1]);
  if (last == nullptr) return;
  POINT centre{0, 0};
  POINT end = T_NAV_ptOffsetFromCentre(last->pt, pNVI);
  // The centre is inside the box, so only the waypoint's end can be moved. That is why just this
  // end is converted and the line finishes at CenterOffset.
  U_NAV_vClipLineToBox(&centre, &end, -L, L);
  const POINT p = to_pixel(end, pNVI);
  gr_SetColor(gc, cursorColour);
  gr_SetPixelSize(gc, 3);
  gr_SetPatternType(gc, T_NAV_PATTERN_SHORT_DASH);
  gr_SetPatternIndex(gc, 0);
  gr_ResetPattern(gc);
  gr_SetPatternStatus(gc, 1);
  gr_SetAbsPenPos(gc, p.x, p.y);
  gr_DrawAbsLine(gc, pNVI->CenterOffset.x, pNVI->CenterOffset.y);
  // The pattern belongs to the context, so it is switched off again to keep later lines from being
  // dashed.
  gr_SetPatternStatus(gc, 0);
}

void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bHighlightedRoute, BOOLEAN /*bRadar*/) {
  if (pRoute == nullptr || pNVI == nullptr) return;
  const U32 n = ROUTE_nCount(*pRoute);
  if (n == 0 || !route_fits(n, "T_NAV_vRenderSavedRoute", &s_toldSaved)) return;
  const S32 L = T_NAV_s32ClipExtentMM(pNVI);
  const S32 E = T_NAV_s32BitmapExtentMM(pNVI);
  if (L <= 0 || E <= 0) return;
  // 1. Wholly beyond the bitmap's larger side: nothing to draw.
  std::array<const WAYPOINT*, NAV_ROUTE_POINTS> w{};
  FLAGS valid{};
  bool any = false;
  // Starts from the extreme values so that the first waypoint found replaces both corners. The
  // lowest value is written as a subtraction because its magnitude does not fit a signed 32-bit
  // literal.
  POINT lo{0x7FFFFFFF, 0x7FFFFFFF};
  POINT hi{-0x7FFFFFFF - 1, -0x7FFFFFFF - 1};
  for (U32 i = 0; i < n; ++i) {
    w[i] = waypoint_of(pRoute->anWaypoint[i]);
    valid[i] = w[i] != nullptr;
    if (w[i] == nullptr) continue;
    any = true;
    lo = POINT{std::min(lo.x, w[i]->pt.x), std::min(lo.y, w[i]->pt.y)};
    hi = POINT{std::max(hi.x, w[i]->pt.x), std::max(hi.y, w[i]->pt.y)};
  }
  if (!any) return;
  const POINT loOffset = T_NAV_ptOffsetFromCentre(lo, pNVI);
  const POINT hiOffset = T_NAV_ptOffsetFromCentre(hi, pNVI);
  // Rejects only when the corners show the route past one side. A route with no point in view goes
  // on, since one of its legs may still cross the view.
  if (loOffset.x > E || loOffset.y > E || hiOffset.x < -E || hiOffset.y < -E) return;
  // 2.
  static POINTS ptRoutePoint;
  // The table is static and keeps the previous route's points, so every entry up to n is
  // rewritten, with zeros where there is no waypoint. Calls must not overlap, as they share it.
  for (U32 i = 0; i < n; ++i) ptRoutePoint[i] = valid[i] ? route_point(w[i]->pt, pNVI) : POINT{};
  // 3.
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE) return;
  // 4.
  GR_CONTEXT* gc = &pNVI->GrContext;
  pen(gc, 0, 1);
  gr_SetPatternStatus(gc, 0);
  U32 colour = GR_DIRECT_COLOR | T_NAV_SAVED_ROUTE_RGB;
  // Highlighting takes precedence over the palette's choice of colour.
  if (bHighlightedRoute != FALSE) {
    colour = direct(kHighlightedRouteEntry);
  } else if (palette() == 1) {
    colour = direct(kTravelledEntry);
  }
  gr_SetColor(gc, colour);
  pen(gc, 1, 2);
  render_runs(ptRoutePoint.data(), valid, static_cast<S32>(n), pNVI);
  pen(gc, 0, 1);
  // 5. The label at the first waypoint.
  if (!valid[0]) return;
  POINT P = ptRoutePoint[0];
  if (strictly_within(P, L)) P = to_pixel(P, pNVI);
  render_label(*pRoute, P, pNVI, bHighlightedRoute);
}

void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI) {
  if (pRoute == nullptr || pNVI == nullptr) return;
  const U32 n = ROUTE_nCount(*pRoute);
  if (n == 0 || !route_fits(n, "T_NAV_vRenderRouteForPopupWindow", &s_toldPopup)) return;
  POINTS pts{};
  FLAGS valid{};
  for (U32 i = 0; i < n; ++i) {
    const WAYPOINT* w = waypoint_of(pRoute->anWaypoint[i]);
    valid[i] = w != nullptr;
    // Every waypoint is made an offset here, with no exception for a stored 0 as in route_point.
    if (w != nullptr) pts[i] = T_NAV_ptOffsetFromCentre(w->pt, pNVI);
  }
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, direct(palette() == 1 ? kTravelledEntry : kPopupRouteEntry));
  pen(gc, 1, 2);
  render_runs(pts.data(), valid, static_cast<S32>(n), pNVI);
  pen(gc, 0, 1);
}

void T_NAV_vRenderTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color) {
  if (pTrack == nullptr || pNVI == nullptr) return;
  // 1. The simulator and the point-of-sale demo show no tracks in ice mode.
  BOOLEAN ice = FALSE;
  U32 state = 0;
  if (fetch_bool(FOURCC("SICE"), &ice) && ice != FALSE &&
      H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE &&
      (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE)) {
    return;
  }
  // 2.
  BOOLEAN shown = TRUE;
  // Affects the track being recorded only. If the setting cannot be read, the preset TRUE stands
  // and the track is drawn.
  if (bCurrentTrack != FALSE && fetch_bool(FOURCC("SCTV"), &shown) && shown == FALSE) return;
  // 3. Colours that would vanish on the palette's background.
  const U32 spal = palette();
  // The branches exclude each other, so a colour is replaced at most once: under palette 1, 15
  // becomes 0 and is not looked at again.
  if (spal == 1 && u32Color == 15) {
    u32Color = 0;
  } else if (spal == 2 && u32Color == 12) {
    u32Color = 15;
  } else if (spal == 3 && u32Color == 0) {
    u32Color = 15;
  }
  // 4.
  if (U_CHART_GENERIC_bIsPOSMode() != FALSE) return;
  // 5.
  GR_CONTEXT* gc = &pNVI->GrContext;
  const bool crumbs = u32Style == TRACK_STYLE_BREADCRUMBS;
  if (!crumbs) {
    pen(gc, 0, 1);
    // Only the low byte is passed, without GR_DIRECT_COLOR, unlike the colours of the route lines.
    gr_SetColor(gc, u32Color & 0xFF);
    if (u32Style == TRACK_STYLE_SHORT_DASHED_LINE) {
      gr_SetPatternType(gc, T_NAV_PATTERN_SHORT_DASH);
      gr_SetPatternIndex(gc, 0);
      gr_ResetPattern(gc);
      gr_SetPatternStatus(gc, 1);
    } else if (u32Style == TRACK_STYLE_WIDE_LINE) {
      pen(gc, 1, 2);
    }
  }
  // 6.
  const S32 E = T_NAV_s32BitmapExtentMM(pNVI);
  const U32 mark = bCurrentTrack != FALSE ? T_NAV_BREADCRUMB_CURRENT : T_NAV_BREADCRUMB_SAVED;
  // Starts outside the bitmap, so that the first visible point counts as far enough away to get a
  // mark.
  POINT lastCrumb{-1000, -1000};
  TRACKPOINT_TYPE previous = TRACKPOINT_INVALID;
  bool lastDrawn = false;
  U16 iterator = 0;
  POINT pt{};
  U16 depth = 0;
  TRACKPOINT_TYPE type;
  // The scan keeps its place in iterator, which must start at 0 and be left alone inside the loop.
  // An extent of 0 ends the loop before anything is scanned.
  while (E > 0 && (type = U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth)) != TRACKPOINT_INVALID) {
    const POINT offset = T_NAV_ptOffsetFromCentre(pt, pNVI);
    if (!strictly_within(offset, E)) {
      // Off the bitmap: the line ends here.
      previous = TRACKPOINT_INVALID;
      // Also keeps step 7 from drawing to the boat from an old pen position when the track's last
      // point is off the bitmap.
      lastDrawn = false;
      continue;
    }
    const POINT p = to_pixel(offset, pNVI);
    lastDrawn = true;
    if (crumbs) {
      // Thins out the marks: after one at (100, 100), a point at (103, 102) is passed over, while
      // (104, 100) is 4 pixels away and accepted.
      if (std::abs(p.x - lastCrumb.x) > 3 || std::abs(p.y - lastCrumb.y) > 3) {
        gr_SetAbsPenPos(gc, p.x - 1, p.y - 1);
        if (type == TRACKPOINT_NORMAL) gr_PrintBitmapWithType(gc, mark, 0);
        // Moves on even when the point's type gave no mark, so such a point also sets the spacing
        // for those after it.
        lastCrumb = p;
      }
    } else {
      // A line needs normal points at both ends. Any other type, or a point after a gap, only
      // moves the pen, so a new stretch starts without being joined to the old one.
      if (type == TRACKPOINT_NORMAL && previous == TRACKPOINT_NORMAL) {
        gr_DrawAbsLine(gc, p.x, p.y);
      } else {
        gr_SetAbsPenPos(gc, p.x, p.y);
      }
      previous = type;
    }
  }
  // 7. The track being recorded reaches the boat.
  if (bCurrentTrack != FALSE && !crumbs && lastDrawn) {
    const POINT boat = T_NAV_ptOffsetFromCentre(pNVI->ptBoatMM, pNVI);
    if (strictly_within(boat, E)) {
      const POINT p = to_pixel(boat, pNVI);
      // Continues from the pen position the loop left at the last track point, so nothing may move
      // the pen in between.
      gr_DrawAbsLine(gc, p.x, p.y);
    }
  }
  // 8.
  gr_SetPatternStatus(gc, 0);
  pen(gc, 0, 1);
}
