// Routes and tracks on a 2-D chart pane: the route being navigated (its
// travelled part, current leg and remaining legs, the legs to skipped
// waypoints, the line to the final waypoint after arrival and the rubber
// band to the cursor), saved routes with their name label, a route in a
// chart pop-up window, and tracks in their four styles. Every line goes
// through one clipped polyline of Mercator-metre offsets from the pane
// centre, drawn with the kit's pen on the pane's GrContext.
//
// All are called with RES_NAV_DATA held by the caller.
#pragma once

#include "chart/nav_view_info.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

// How a track is drawn.
enum TRACK_STYLE : U32 {
  TRACK_STYLE_BREADCRUMBS = 0,
  TRACK_STYLE_SHORT_DASHED_LINE = 1,
  TRACK_STYLE_THIN_LINE = 2,
  TRACK_STYLE_WIDE_LINE = 3,
  TRACK_STYLE_LAST = 3,
};

// The kit's breadcrumb marks: the current track's and a saved track's.
inline constexpr U32 T_NAV_BREADCRUMB_CURRENT = 4;
inline constexpr U32 T_NAV_BREADCRUMB_SAVED = 5;
// The kit's short-dash line pattern.
inline constexpr U32 T_NAV_PATTERN_SHORT_DASH = 0x31;
// Kit colour indexes of the route's lines: the line to the final waypoint
// after arrival, and the legs to skipped waypoints.
inline constexpr U32 T_NAV_ARRIVED_LINE_COLOR = 20;
inline constexpr U32 T_NAV_SKIPPED_LEG_COLOR = 7;
// A saved route's colour when not highlighted, under palettes other than 1.
inline constexpr COLOR T_NAV_SAVED_ROUTE_RGB = 0xBDD7;

// 800 pixels in Mercator metres at the pane's scale: the clip box of the
// polylines is -L..L on both axes. 0 when the scale is not positive.
S32 T_NAV_s32ClipExtentMM(const NAV_VIEW_INFO* pNVI);
// The larger bitmap side in Mercator metres (E). 0 when the scale is not
// positive or there is no bitmap.
S32 T_NAV_s32BitmapExtentMM(const NAV_VIEW_INFO* pNVI);
// An absolute Mercator-metre point as an offset from the pane centre, its x
// wrapped once around the world.
POINT T_NAV_ptOffsetFromCentre(POINT pt, const NAV_VIEW_INFO* pNVI);

// Draws the polyline of nPointCount offsets from the pane centre with the pen
// the caller set, clipped to -L..L. A point strictly inside is joined to an
// inside predecessor unless its pixel x or y is 0; a segment that crosses the
// box is drawn clipped, unless its first point's offset has an x or y of 0.
void T_NAV_vRenderPolyLineMM(POINT* pptBuffer, S32 nPointCount, NAV_VIEW_INFO* pNVI);

// The route being navigated.
void T_NAV_vRenderRoute(NAV_VIEW_INFO* pNVI);
// One saved route and its name label (bRadar is not used).
void T_NAV_vRenderSavedRoute(ROUTE* pRoute, NAV_VIEW_INFO* pNVI, BOOLEAN bHighlightedRoute, BOOLEAN bRadar);
// A route in a pop-up chart window, without label.
void T_NAV_vRenderRouteForPopupWindow(ROUTE* pRoute, NAV_VIEW_INFO* pNVI);
// A track: the one being recorded (bCurrentTrack) or a saved one, in a
// TRACK_STYLE and a kit colour index 0 to 15.
void T_NAV_vRenderTrack(TRACK* pTrack, NAV_VIEW_INFO* pNVI, BOOLEAN bCurrentTrack, U32 u32Style, U32 u32Color);
