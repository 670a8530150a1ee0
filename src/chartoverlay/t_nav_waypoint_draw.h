// Waypoints on a 2-D chart pane: each waypoint in view as its icon with its
// name beside it (names shortened with "..." where the store's declutter
// table leaves too little room, crowded waypoints hidden behind a small
// declutter icon), the waypoint under the chart cursor once more on top on a
// highlight box, and the casting rings around waypoints at the closest chart
// scales. Drawing a waypoint also collects it as a proximity-flag candidate
// (t_nav_proximity.h).
//
// The waypoint functions are called with RES_NAV_DATA held by the caller;
// they read the waypoint table and the route being navigated and append to
// the proximity list under it.
#pragma once

#include "assets/images.h"
#include "chart/nav_view_info.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

// Icons (assets/images.h): Waypoint_dctr_icon, the small icon of a
// decluttered waypoint; WaypointStart_icon, the first waypoint of the route
// being navigated.

// Only this many bytes of a waypoint's name are drawn.
inline constexpr U32 T_NAV_WAYPOINT_NAME_DRAWN_BYTES = 10;
// The declutter value of a waypoint hidden behind the declutter icon.
inline constexpr S32 T_NAV_DECLUTTERED = -1;

// Draws waypoint nIndex (its record pWaypoint) with the pane's declutter
// value for it: -1 decluttered, otherwise the room for icon and name in
// Mercator metres (0, or the store's "none", unlimited). bRadar is not used.
void T_NAV_vRenderWaypoint(S32 nIndex, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 s32DeclutterWaypoint,
                           BOOLEAN bRadar);
// What the drawing of a waypoint reads of the settings, read once for all
// the waypoints of a frame: the declutter setting ("SNWD"), whether waypoints
// are proximity candidates ("SNWP" on, the chart scale and the speed "ISPD"
// within their limits) and the dark palette ("SPAL" 1).
struct T_NAV_WAYPOINT_FRAME {
  bool bDeclutterOn = false;
  bool bProximity = false;
  bool bDark = false;
};
T_NAV_WAYPOINT_FRAME T_NAV_tWaypointFrame(const NAV_VIEW_INFO* pNVI);
// T_NAV_vRenderWaypoint with the settings of the frame.
void T_NAV_vRenderWaypointInFrame(S32 nIndex, WAYPOINT* pWaypoint, NAV_VIEW_INFO* pNVI, S32 s32DeclutterWaypoint,
                                  const T_NAV_WAYPOINT_FRAME& frame);
// Draws the waypoint under the cursor ("ICWP") highlighted: large icon,
// casting rings, its name in the larger font on a box. bRadar is not used.
void T_NAV_vRenderCursorWaypoint(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);
// Draws the casting rings ("SNCR" metres) centred on pixel pt, at chart
// scales 12 and finer.
void T_NAV_vDrawCastingRings(NAV_VIEW_INFO* pNVI, POINT* pt);
