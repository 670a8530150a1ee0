// The navigation overlay of the highway view and of the bird's-eye (3-D)
// chart view, drawn in perspective over the pane: the target rings, the grid
// pattern, the drift circle, the arrival circle and off-course corridor, the
// route being navigated, saved and current tracks, waypoint pins, AIS targets
// and last the boat arrow squeezed into perspective; and the heading scale,
// 17 posts every 5 degrees across the view labelled every 15 degrees.
//
// The highway view (bDirarovaRender FALSE) projects with the flat highway
// projection, the bird's-eye view with the 3-D chart view's
// (CHARTOVERLAY_HOOKS). The overlay holds RES_NAV_DATA while it reads the
// navigation data (RES_AIS_DATA inside it for the AIS targets); the boat
// arrow and the heading scale take no lock.
#pragma once

#include <array>

#include "assets/images.h"
#include "chart/nav_view_info.h"
#include "runtime/types.h"

// Icons and images (assets/images.h): PostLrg_icon and PostSm_icon, the
// heading scale's posts (10 x 21); the waypoint pins Wpt_pin_start_icon,
// Wpt_pin_end_icon, Wpt_pin_blk_icon (the default palette) and
// Wpt_pin_end_wht_icon, Wpt_pin_start_wht_icon, Wpt_pin_icon (the others);
// the AIS targets <family>_boat_birds_eye with their _grey and _red forms;
// the boat arrows birdseyearrow_0 .. birdseyearrow_350 (75 x 75 RGBA).

// Kit colours: the fishing patterns, the alarm figures and the line to the
// final waypoint, the legs behind, the active leg on palettes other than 1.
inline constexpr U32 T_NAV_HIGHWAY_PATTERN_COLOR = 23;
inline constexpr U32 T_NAV_HIGHWAY_FIGURE_COLOR = 20;
inline constexpr U32 T_NAV_HIGHWAY_BEHIND_COLOR = 7;
inline constexpr U32 T_NAV_HIGHWAY_ACTIVE_LEG_COLOR = 24;
// Colour-table entries: the legs ahead, the pin names on the default palette
// and on the others, the AIS labels, the heading-scale labels.
inline constexpr U32 T_NAV_HIGHWAY_AHEAD_ENTRY = 238;
inline constexpr U32 T_NAV_HIGHWAY_NAME_ENTRY_PALETTE1 = 32;
inline constexpr U32 T_NAV_HIGHWAY_NAME_ENTRY = 35;
inline constexpr U32 T_NAV_HIGHWAY_AIS_LABEL_ENTRY = 101;
inline constexpr U32 T_NAV_HIGHWAY_COMPASS_LABEL_ENTRY = 35;

// The heading scale: posts, their spacing and the labelled spacing (degrees).
inline constexpr S32 T_NAV_COMPASS_POSTS = 17;
inline constexpr S32 T_NAV_COMPASS_STEP = 5;
inline constexpr S32 T_NAV_COMPASS_LABEL_STEP = 15;
// How far a post is lowered below its ground point: in the bird's-eye view,
// and in the highway view without a data-box column.
inline constexpr S32 T_NAV_COMPASS_DROP_3D = 90;
inline constexpr S32 T_NAV_COMPASS_DROP_HIGHWAY = 79;

// The boat arrows, one per 10 degrees of the boat's heading relative to the
// view's.
inline constexpr U32 T_NAV_BIRDEYE_ARROWS = 36;
extern const std::array<const IMAGE32*, T_NAV_BIRDEYE_ARROWS> s_apBirdeyeArrows;
// The arrow's rows are packed by these factors: anchored below row 241, and
// from it up.
inline constexpr S32 T_NAV_BIRDEYE_NEAR_ROWS = 241;
inline constexpr float T_NAV_BIRDEYE_NEAR_PACK = 0.70710677f;
inline constexpr float T_NAV_BIRDEYE_FAR_PACK = 0.42261824f;
// The screen height: s_u32BirdeyeEdge's start.
inline constexpr U32 T_NAV_BIRDEYE_EDGE_START = 480;

// The smallest projected y of any heading-scale post drawn so far (never
// raised again): the boat arrow is not drawn with its anchor above it.
U32 T_NAV_u32BirdeyeEdge();
// Puts it back to its start (tests).
void T_NAV_vResetBirdeyeEdgeForTests();

// The arrow picture for a boat heading seen in a view headed fCursorHeading
// (0: the first picture); 0 .. 35.
U32 T_NAV_u32BirdeyeArrowIndex(float fBoatHeading, float fCursorHeading);
// The first (leftmost) label of the heading scale for a view heading and a
// magnetic offset, whole degrees: the heading minus the offset, rounded
// toward zero to 5 degrees, less 40, modulo 360.
S32 T_NAV_nCompassFirstBearing(S32 nHeading, S32 nMagnetic);
// The radius of the heading scale's circle at a chart scale, Mercator metres:
// 2^(nChartScale - 4).
S32 T_NAV_nCompassRadiusMM(S32 nChartScale);

// Draws the overlay into pNVI->pBitmap through pNVI->GrContext.
void T_NAV_vDrawHighwayOverlay(NAV_VIEW_INFO* pNVI);
// Draws the heading scale and lowers s_u32BirdeyeEdge to its posts.
void T_NAV_vDrawHighwayCompass(NAV_VIEW_INFO* pNVI);
