/*
 * Draws polylines, tracks and skipped route legs in the perspective views. A small view record
 * carries the pixel scale and eye offset, and the projection helpers branch on bDirarovaRender
 * between the highway geometry and the chart hooks. Points arrive as offsets from the view centre,
 * get four edge flags, and go through a walker that remembers the previous point and whether the
 * pen still stands on it. Track lines and route legs share that walker, so gaps, clipping and pen
 * moves follow one rule.
 */
#include "chartoverlay/t_nav_highway_lines.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdlib>

#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/overlay_items.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "graphics/g_icon.h"
#include "nav/t_nav.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_geometry.h"
#include "navdata/u_nav_track.h"
#include "runtime/l_utils.h"
#include "vendorkit/gr_graphics.h"

// Entry 0 serves points near the bottom of the screen and entry 10 those near the horizon. The
// order must match the saved table below, because one computed index is used for either.
const ICON* const s_pCurrentTrackpointIcons[T_NAV_BREADCRUMB_SIZES] = {
    &Wpt_Temp1, &Wpt_Temp2, &Wpt_Temp3, &Wpt_Temp4,  &Wpt_Temp5,  &Wpt_Temp6,
    &Wpt_Temp7, &Wpt_Temp8, &Wpt_Temp9, &Wpt_Temp10, &Wpt_Temp11,
};
const ICON* const s_pSavedTrackpointIcons[T_NAV_BREADCRUMB_SIZES] = {
    &Wpt_Save1, &Wpt_Save2, &Wpt_Save3, &Wpt_Save4,  &Wpt_Save5,  &Wpt_Save6,
    &Wpt_Save7, &Wpt_Save8, &Wpt_Save9, &Wpt_Save10, &Wpt_Save11,
};

namespace {

// The 3-D view's clip masks: one plane each, and all planes with the horizon.
constexpr U32 kPerspectiveMaskRight = 8;
constexpr U32 kPerspectiveMaskLeft = 4;
constexpr U32 kPerspectiveMaskNear = 18;
constexpr U32 kPerspectiveMaskHorizon = 0;
// Lets a visibility test be answered by a single hook call, where the outcode needs one call per
// flag.
constexpr U32 kPerspectiveMaskAll = 127;
// Breadcrumbs nearer than this to the last drawn one (pixels, both ways)
// are left out.
constexpr S32 kPerspectiveCrumbApart = 3;

// The flags are TRUE on the inner side of an edge, so a point is in view when none of them is
// FALSE.
bool perspective_inside(const T_NAV_PERSPECTIVE_OUTCODE& c) {
  return c.bRight != FALSE && c.bLeft != FALSE && c.bNear != FALSE && c.bRange != FALSE;
}

void perspective_pen(GR_CONTEXT* gc, SINT tool, SINT size) {
  gr_SetDrawingTool(gc, tool);
  gr_SetPixelSize(gc, size);
}

// One polyline walk of the segment rule. A segment is drawn when `draw` says
// so for its two ends; otherwise the pen only moves to its end.
class PERSPECTIVE_WALK {
 public:
  // Keeps a reference to the view, not a copy, so the view must outlive the walk.
  explicit PERSPECTIVE_WALK(const T_NAV_PERSPECTIVE& view) : view_(view), gc_(&view.pNVI->GrContext) {}

  // The first point: the pen is set there when it is inside.
  void start(POINT p) {
    // The point and its flags are kept even when it lies outside, because the next segment is
    // judged and clipped from them.
    p_ = p;
    codeP_ = T_NAV_outcodePerspective(view_, p);
    valid_ = perspective_inside(codeP_);
    if (valid_) {
      const POINT px = T_NAV_ptPerspectivePixel(view_, p);
      gr_SetAbsPenPos(gc_, px.x, px.y);
    }
  }

  // Chooses among four cases by the flags of the two ends: both inside, leaving, dropped without
  // clipping, and possibly crossing. The pen ends on q when q is inside; otherwise it counts as
  // lifted. Call start first, or the segment would begin at the zero offset.
  void next(POINT q, bool draw) {
    const T_NAV_PERSPECTIVE_OUTCODE codeQ = T_NAV_outcodePerspective(view_, q);
    const bool insideQ = perspective_inside(codeQ);
    // The pen already stands on P's pixel here, so one line or one move is enough. No clipping is
    // needed in the highway view, whose area (three half-planes and a disc) is convex.
    if (insideQ && valid_) {
      // The fast path: both ends inside.
      const POINT px = T_NAV_ptPerspectivePixel(view_, q);
      if (draw) {
        gr_DrawAbsLine(gc_, px.x, px.y);
      } else {
        gr_SetAbsPenPos(gc_, px.x, px.y);
      }
    } else if (valid_) {
      // Leaving the view: drawn to its edge, the pen lifted.
      segment(q, draw);
      valid_ = false;
    } else if (trivially_outside(codeQ)) {
      // Dropped: the pen stays lifted (an inside end is never dropped).
    } else if (segment(q, draw)) {
      // A segment that enters and stays leaves the pen on Q. One that crosses the view and leaves
      // again has been drawn, but its end is on the edge, so the pen counts as lifted.
      valid_ = insideQ;
    } else if (insideQ) {
      // The clip found nothing to draw although Q is inside. The pen is still put on Q, so that
      // the following segment can start from there.
      const POINT px = T_NAV_ptPerspectivePixel(view_, q);
      gr_SetAbsPenPos(gc_, px.x, px.y);
      valid_ = true;
    }
    // Stored unclipped in every case; keeping the clipped end instead would bend the next segment.
    p_ = q;
    codeP_ = codeQ;
  }

 private:
  // Both ends beyond one of the side and near edges, or both between the
  // sides and beyond the range.
  bool trivially_outside(const T_NAV_PERSPECTIVE_OUTCODE& q) const {
    const T_NAV_PERSPECTIVE_OUTCODE& p = codeP_;
    // Ends that share an outside half-plane cannot have any view between them, so the clip call is
    // saved.
    if ((p.bRight == FALSE && q.bRight == FALSE) || (p.bLeft == FALSE && q.bLeft == FALSE) ||
        (p.bNear == FALSE && q.bNear == FALSE)) {
      return true;
    }
    // Being out of range at both ends is not enough by itself: two far points on opposite sides
    // can have the view between them. The range flag therefore counts only when both ends lie
    // between the sides.
    return q.bRight != FALSE && q.bLeft != FALSE && p.bRight != FALSE && p.bLeft != FALSE && p.bRange == FALSE &&
           q.bRange == FALSE;
  }

  // The part of P-Q in view, from P's end to Q's end; false when none.
  bool segment(POINT q, bool draw) {
    // The clip works in place, so it gets copies and p_ and the caller's point stay whole.
    POINT endQ = q;
    POINT endP = p_;
    if (T_NAV_bPerspectiveClip(view_, &endQ, &endP) == FALSE) return false;
    const POINT a = T_NAV_ptPerspectivePixel(view_, endP);
    const POINT b = T_NAV_ptPerspectivePixel(view_, endQ);
    if (draw) {
      gr_SetAbsPenPos(gc_, a.x, a.y);
      gr_DrawAbsLine(gc_, b.x, b.y);
    } else {
      // An undrawn segment still moves the pen to Q's end, where a following drawn one continues
      // if Q is inside.
      gr_SetAbsPenPos(gc_, b.x, b.y);
    }
    return true;
  }

  const T_NAV_PERSPECTIVE& view_;
  GR_CONTEXT* gc_;
  POINT p_{};
  T_NAV_PERSPECTIVE_OUTCODE codeP_{};
  // True while p_ is inside and the pen stands on its pixel. The fast path relies on both.
  bool valid_ = false;
};

// The palette's recolouring of a track colour that would vanish on its
// background.
U32 perspective_track_colour(U32 u32Color) {
  // Each palette value from 1 to 3 replaces a single colour: with SPAL 1, colour 15 becomes 0
  // while 12 stays 12. Other values, and the default 0, leave the colour alone.
  const U32 spal = overlay_items::fetch_u32("SPAL", 0);
  if (spal == 1 && u32Color == 15) return 0;
  if (spal == 2 && u32Color == 12) return 15;
  if (spal == 3 && u32Color == 0) return 15;
  return u32Color;
}

// Puts an icon at each visible normal point that is far enough from the last one kept, choosing
// the icon by its height on the screen.
void perspective_breadcrumbs(TRACK* pTrack, const T_NAV_PERSPECTIVE& view, BOOLEAN bCurrentTrack) {
  NAV_VIEW_INFO* pNVI = view.pNVI;
  const ICON* const* icons = bCurrentTrack != FALSE ? s_pCurrentTrackpointIcons : s_pSavedTrackpointIcons;
  const S64 horizon = pNVI->CenterOffset.y;
  // Far off the screen, so that the first visible point is not taken for a neighbour of an earlier
  // one.
  POINT last{-1000, -1000};
  U16 iterator = 0;
  U16 depth = 0;
  POINT pt{};
  TRACKPOINT_TYPE type;
  while ((type = U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth)) != TRACKPOINT_INVALID) {
    const POINT offset = T_NAV_ptOffsetFromCentre(pt, pNVI);
    if (T_NAV_bPerspectiveVisible(view, offset) == FALSE) continue;
    const POINT p = T_NAV_ptPerspectivePixel(view, offset);
    // Both distances must be small for a point to be left out. After (100, 50), the point (103,
    // 47) is skipped, but (104, 50) is kept because x differs by 4.
    if (std::abs(S64{p.x} - last.x) <= kPerspectiveCrumbApart && std::abs(S64{p.y} - last.y) <= kPerspectiveCrumbApart) {
      continue;
    }
    // Updated before the type test, so a point that gets no icon still thins out its neighbours.
    last = p;
    if (type != TRACKPOINT_NORMAL) continue;
    // Higher on the screen (farther away), a later icon.
    const S64 k = horizon > 0 ? (S64{p.y} * 11) / horizon : 0;
    // With the horizon at 220, a pixel at y 100 gives 1100 / 220 = 5, the sixth icon. A pixel at y
    // 220 gives 11, which the clamp brings back to 10, the last entry.
    const size_t index = static_cast<size_t>(std::clamp<S64>(k, 0, T_NAV_BREADCRUMB_SIZES - 1));
    const POINT at{p.x - 1, p.y - 1};
    G_ICON_vPut(pNVI->pBitmap, icons[index], &at);
  }
}

void perspective_track_lines(TRACK* pTrack, const T_NAV_PERSPECTIVE& view, BOOLEAN bCurrentTrack, U32 u32Style,
                             U32 u32Color) {
  NAV_VIEW_INFO* pNVI = view.pNVI;
  const U16 count = pTrack->header.u16Count;
  // One recorded point is enough for a line because the boat supplies the second end; a saved
  // track needs two points of its own.
  if (count < (bCurrentTrack != FALSE ? 1 : 2)) return;
  GR_CONTEXT* gc = &pNVI->GrContext;
  perspective_pen(gc, 0, 1);
  gr_SetColor(gc, u32Color & 0xFF);
  if (u32Style == TRACK_STYLE_SHORT_DASHED_LINE) {
    gr_SetPatternType(gc, T_NAV_PATTERN_SHORT_DASH);
    gr_SetPatternIndex(gc, 0);
    gr_ResetPattern(gc);
    // Stays on in the graphics context until it is cleared at the end of this function; otherwise
    // later lines would be dashed too.
    gr_SetPatternStatus(gc, 1);
  } else if (u32Style == TRACK_STYLE_WIDE_LINE) {
    perspective_pen(gc, 1, 2);
  }
  PERSPECTIVE_WALK walk(view);
  TRACKPOINT_TYPE previous = TRACKPOINT_INVALID;
  U16 iterator = 0;
  U16 depth = 0;
  POINT pt{};
  TRACKPOINT_TYPE type;
  while ((type = U_NAV_eScanTrack(pTrack, &iterator, &pt, &depth)) != TRACKPOINT_INVALID) {
    const POINT offset = T_NAV_ptOffsetFromCentre(pt, pNVI);
    if (previous == TRACKPOINT_INVALID) {
      walk.start(offset);
    } else {
      // A point of another type breaks the line on both of its sides: for normal, other, normal,
      // neither segment is drawn, though the walk still passes through the points.
      walk.next(offset, previous == TRACKPOINT_NORMAL && type == TRACKPOINT_NORMAL);
    }
    previous = type;
  }
  // The track being recorded reaches the boat.
  if (bCurrentTrack != FALSE && previous != TRACKPOINT_INVALID) {
    // Drawn only if the last recorded point was a normal one, so a track that ends in a break is
    // not joined to the boat.
    walk.next(T_NAV_ptOffsetFromCentre(pNVI->ptBoatMM, pNVI), previous == TRACKPOINT_NORMAL);
  }
  perspective_pen(gc, 0, 1);
  gr_SetPatternStatus(gc, 0);
}

// The waypoint a route entry names: the store's id decoded to its slot; an
// id of another kind and a slot that holds no waypoint name none.
const WAYPOINT* perspective_waypoint_of(U16 id) {
  // The kind is tested before the id is decoded, since the slot index has a meaning only for
  // waypoint ids.
  if (NAV_ITEM_bIsWaypoint(id) == FALSE) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  return w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits) != FALSE ? w : nullptr;
}

// A route of more points than a route holds is a damaged record: said once.
std::atomic<bool> s_perspectiveToldLongRoute{false};
bool perspective_route_fits(U32 n) {
  if (n <= NAV_ROUTE_POINTS) return true;
  // The exchange returns the earlier value, so just the first caller to find a long route writes
  // the log line, even with several tasks.
  if (!s_perspectiveToldLongRoute.exchange(true)) {
    log_me("[%d]%s: route of %u points skipped (at most %u)\n", __LINE__, "T_NAV_vRenderPerspectiveSkipedLeg",
           static_cast<unsigned>(n), static_cast<unsigned>(NAV_ROUTE_POINTS));
  }
  return false;
}

void perspective_two_points(const WAYPOINT* a, const WAYPOINT* b, NAV_VIEW_INFO* pNVI) {
  if (a == nullptr || b == nullptr) return;
  POINT two[2] = {T_NAV_ptOffsetFromCentre(a->pt, pNVI), T_NAV_ptOffsetFromCentre(b->pt, pNVI)};
  T_NAV_vRenderPerspectivePolyLineMM(two, 2, pNVI);
}

}  // namespace

// A null view gives zero scales and a null pointer, which the other helpers dereference, so
// callers must check pNVI beforehand.
T_NAV_PERSPECTIVE T_NAV_perspectiveOf(NAV_VIEW_INFO* pNVI) {
  return T_NAV_PERSPECTIVE{pNVI, pNVI != nullptr ? pNVI->nPixelsPerMMM : 0, pNVI != nullptr ? pNVI->nEyeOffsetMM : 0};
}

T_NAV_PERSPECTIVE_OUTCODE T_NAV_outcodePerspective(const T_NAV_PERSPECTIVE& view, POINT offset) {
  NAV_VIEW_INFO* pNVI = view.pNVI;
  if (pNVI->bDirarovaRender != FALSE) {
    const CHARTOVERLAY_HOOKS& h = CHARTOVERLAY_hooks();
    return T_NAV_PERSPECTIVE_OUTCODE{h.T_CHART_3D_bIn3DView(&offset, kPerspectiveMaskRight, pNVI),
                                     h.T_CHART_3D_bIn3DView(&offset, kPerspectiveMaskLeft, pNVI),
                                     h.T_CHART_3D_bIn3DView(&offset, kPerspectiveMaskNear, pNVI),
                                     h.T_CHART_3D_bIn3DView(&offset, kPerspectiveMaskHorizon, pNVI)};
  }
  POINT r{};
  U_NAV_vRotatePoint(&pNVI->RotContext, &offset, &r);
  const S64 E = view.nEyeOffsetMM;
  const S64 x = r.x;
  const S64 y = r.y;
  // Capped to fit the signed 32-bit distance argument. With E 1000, a turned point (600, 100)
  // fails the right test (1200 - 100 > 1000), while (600, 300) passes with 900; the range limit is
  // 4000. The range test may take the unturned offset because turning does not change its length.
  const S64 range = std::min<S64>(4 * E, 0x7FFFFFFF);
  return T_NAV_PERSPECTIVE_OUTCODE{2 * x - y <= E ? TRUE : FALSE, 2 * x + y >= -E ? TRUE : FALSE,
                                   2 * y >= -E ? TRUE : FALSE,
                                   U_NAV_bDistanceLessThanOrEqual(offset, static_cast<S32>(range))};
}

BOOLEAN T_NAV_bPerspectiveVisible(const T_NAV_PERSPECTIVE& view, POINT offset) {
  if (view.pNVI->bDirarovaRender != FALSE) {
    return CHARTOVERLAY_hooks().T_CHART_3D_bIn3DView(&offset, kPerspectiveMaskAll, view.pNVI);
  }
  return perspective_inside(T_NAV_outcodePerspective(view, offset)) ? TRUE : FALSE;
}

// The offset is a by-value copy that is overwritten with the pixel, so the caller's point is
// untouched. The highway branch uses the scale and eye offset of the view record, which may be
// rescaled, not those of pNVI.
POINT T_NAV_ptPerspectivePixel(const T_NAV_PERSPECTIVE& view, POINT offset) {
  NAV_VIEW_INFO* pNVI = view.pNVI;
  if (pNVI->bDirarovaRender != FALSE) {
    CHARTOVERLAY_hooks().T_CHART_3D_vProjectPoint(&offset, 0, &pNVI->ptOffsetCenterMM, &pNVI->ptDataOrigin, nullptr);
  } else {
    U_NAV_vConvertMMToHighwayViewPixel(&offset, 0, &pNVI->RotContext, pNVI->CenterOffset, view.nPixelsPerMMM,
                                       view.nEyeOffsetMM);
  }
  return offset;
}

BOOLEAN T_NAV_bPerspectiveClip(const T_NAV_PERSPECTIVE& view, POINT* p0, POINT* p1) {
  NAV_VIEW_INFO* pNVI = view.pNVI;
  if (pNVI->bDirarovaRender != FALSE) {
    return CHARTOVERLAY_hooks().T_CHART_3D_bClipLineTo3DView(p0, p1, &pNVI->RotContext, pNVI);
  }
  return U_NAV_bClipLineToHighwayView(p0, p1, &pNVI->RotContext, view.nEyeOffsetMM);
}

void T_NAV_vResetPerspectiveForTests() { s_perspectiveToldLongRoute.store(false); }

void T_NAV_vRenderPerspectivePolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI) {
  if (pptBuffer == nullptr || pNVI == nullptr || nPointCount < 2) return;
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  PERSPECTIVE_WALK walk(view);
  // Setting the start before the pen is harmless, as it only moves the position. The buffer is
  // read and never changed, so a caller may pass overlapping parts of one array.
  walk.start(pptBuffer[0]);
  perspective_pen(&pNVI->GrContext, 1, 2);
  for (S32 i = 1; i < nPointCount; ++i) walk.next(pptBuffer[i], true);
}

void T_NAV_vRenderPerspectiveTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style,
                                   U32 u32Color) {
  // The bitmap is required because breadcrumbs are put there as icons, not drawn through
  // GrContext.
  if (pTrack == nullptr || pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  // 1.
  if (bCurrentTrack != FALSE && overlay_items::fetch_bool("SCTV", TRUE) == FALSE) return;
  // 2.
  u32Color = perspective_track_colour(u32Color);
  const T_NAV_PERSPECTIVE view = T_NAV_perspectiveOf(pNVI);
  if (u32Style == TRACK_STYLE_BREADCRUMBS) {
    perspective_breadcrumbs(pTrack, view, bCurrentTrack);
  } else {
    perspective_track_lines(pTrack, view, bCurrentTrack, u32Style, u32Color);
  }
}

void T_NAV_vRenderPerspectiveSkipedLeg(ROUTE* pRoute, NAV_VIEW_INFO* pNVI) {
  if (pRoute == nullptr || pNVI == nullptr) return;
  const U32 n = ROUTE_nCount(*pRoute);
  if (n == 0 || !perspective_route_fits(n)) return;
  // Without a current route m is 0, so every stored entry counts as skipped and all legs with
  // known waypoints are drawn.
  const ROUTE* current = T_NAV_pGetCurrentRoute();
  const U32 m = current != nullptr ? ROUTE_nCount(*current) : 0;
  if (!perspective_route_fits(m)) return;
  // 1. Each entry's waypoint and whether the route being navigated leaves it
  // out.
  std::array<const WAYPOINT*, NAV_ROUTE_POINTS> w{};
  std::array<bool, NAV_ROUTE_POINTS> skipped{};
  std::array<POINT, NAV_ROUTE_POINTS> pts{};
  for (U32 i = 0; i < n; ++i) {
    const U16 id = pRoute->anWaypoint[i];
    bool used = false;
    for (U32 k = 0; k < m && !used; ++k) {
      // Entries are matched by decoded slot, whatever their position in the two routes.
      used = NAV_ITEM_bIsWaypoint(current->anWaypoint[k]) != FALSE && NAV_ITEM_bIsWaypoint(id) != FALSE &&
             NAV_ITEM_u16WaypointIndex(current->anWaypoint[k]) == NAV_ITEM_u16WaypointIndex(id);
    }
    skipped[i] = !used;
    w[i] = perspective_waypoint_of(id);
    // An entry without a waypoint keeps the zero offset, which must not be drawn; the leg loop
    // below therefore checks both waypoints.
    if (w[i] != nullptr) pts[i] = T_NAV_ptOffsetFromCentre(w[i]->pt, pNVI);
  }
  // 2.
  GR_CONTEXT* gc = &pNVI->GrContext;
  gr_SetColor(gc, T_NAV_PERSPECTIVE_SKIPPED_COLOR);
  perspective_pen(gc, 1, 2);
  // 3. From where the route being navigated starts to the stored route's
  // first point.
  if (skipped[0] && m > 0) perspective_two_points(perspective_waypoint_of(current->anWaypoint[0]), w[0], pNVI);
  // 4.
  for (U32 i = 1; i < n; ++i) {
    // For a stored route A, B, C, D and a navigated route A, B, D, only C is skipped, so B-C and
    // C-D are drawn and A-B is not.
    if ((skipped[i] || skipped[i - 1]) && w[i] != nullptr && w[i - 1] != nullptr) {
      T_NAV_vRenderPerspectivePolyLineMM(&pts[i - 1], 2, pNVI);
    }
  }
  // 5.
  perspective_pen(gc, 0, 1);
}
