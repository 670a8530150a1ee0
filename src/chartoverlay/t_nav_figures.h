// The alarm figures on a 2-D chart pane (the drift circle around the anchor
// position, the arrival circle around the waypoint steered to, the
// off-course corridor along the current leg) and, in the chart-plus-bird's-
// eye views, the outline of the ground that the bird's-eye pane shows.
//
// Steps of the chart overlay, called with RES_NAV_DATA held (the figures read
// the active route). Every figure is cut in Mercator metres to the pane's
// extent before any pixel is drawn, with the kit's pen on the pane.
#pragma once

#include "chart/nav_view_info.h"
#include "graphics/tsdisplay.h"
#include "runtime/types.h"

// The figures' kit colour and the outline's.
inline constexpr U32 NAV_FIGURE_KIT_COLOR = 20;
inline constexpr U32 NAV_OUTLINE_KIT_COLOR = 32;

// Where the circles' precision shift starts: above this many pixels per
// Mercator metre (x 2^20) offsets are kept shifted left and the scale right.
inline constexpr S32 NAV_FIGURE_PRECISION_LIMIT = 0xFFFF;

// The bird's-eye pane's view description and the 3-D renderer's state as
// the last outline drawing took them (the 3-D task hands out copies).
// Written by the outline drawing under RES_NAV_DATA, which the overlay holds.
extern NAV_VIEW_INFO NVI_3D;
extern tsDisplay Display_3D;

// The drift circle: radius "CNDA" metres about the anchor ("IDLN", "IDLT");
// none when the distance is 0 or less or the anchor unknown.
void T_NAV_vRenderDriftCircle(NAV_VIEW_INFO* pNVI);
// The arrival circle ("SNAA" metres about the waypoint steered to) and the
// off-course corridor ("SNAO" metres either side of the current leg, round
// ends); neither while a man-overboard waypoint exists, when not navigating,
// or once the final waypoint is reached.
void T_NAV_vRenderArrivalAndOffCourse(NAV_VIEW_INFO* pNVI);
// The outline of the bird's-eye pane's ground ("SPVO" shown), only in the
// chart-plus-bird's-eye views; none while the 3-D renderer has no frame.
void T_NAV_vRenderBirdsEyeOutline(NAV_VIEW_INFO* pNVI);
