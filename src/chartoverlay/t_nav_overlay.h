// The navigation overlay of a 2-D chart pane: everything drawn over the
// chart image, in one fixed order (each piece on top of the earlier ones):
// the shared-tile frames, AIS targets, the target rings and grid pattern,
// the bird's-eye outline, the alarm figures, the route being navigated,
// saved and current tracks, saved routes, waypoints with their proximity
// flags, the cursor waypoint, the boat, the north arrow with the orientation
// label, the live-map colour bar and the snapshot preview's hand-over.
//
// The chart pane calls it once per pane in the view task's thread, after the
// chart image and the live map are in place. RES_NAV_DATA is held while the
// navigation data are read (RES_AIS_DATA inside it for the AIS targets only,
// RES_STATIC_TRACK inside it while a saved track is loaded); the boat, the
// north arrow, the colour bar and the hand-over come after it is released.
#pragma once

#include "chart/nav_view_info.h"
#include "runtime/types.h"

// The orientation label's texts ("SCOR" 0, 1 with and without a valid
// heading, 2).
inline constexpr const char* T_NAV_ORIENTATION_NORTH_UP = "N-up";
inline constexpr const char* T_NAV_ORIENTATION_HEAD_UP = "H-up";
inline constexpr const char* T_NAV_ORIENTATION_COG = "COG";
inline constexpr const char* T_NAV_ORIENTATION_COURSE_UP = "C-up";

// How far the north arrow and its label move up in the chart views that
// carry an instrument row.
inline constexpr S32 T_NAV_NUP_INSTRUMENT_RAISE = 86;

// Draws the whole overlay into pNVI->pBitmap. bRenderCursorWaypoint: the pane
// that shows the cursor (it also hands the snapshot preview its view);
// bLeftPane: the left pane of a chart-plus-chart view (its declutter table,
// the main pane's live-map settings, no north arrow).
void T_NAV_vDrawChartOverlay(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);

// Draws the visible saved tracks alone, one loaded at a time, as the overlay
// does (nothing in point-of-sale demo mode). bRadar is not used.
void T_NAV_vRenderSavedTracks(NAV_VIEW_INFO* pNVI, BOOLEAN bRadar);

// The orientation label's text for a "SCOR" value (headingValid: "IHDC" is
// valid); null when the orientation has no label.
const char* T_NAV_pcOrientationLabel(U32 u32Orientation, BOOLEAN bHeadingValid);
