// The two fishing patterns laid around a waypoint: three target rings around
// the target waypoint ("ITWP") and a grid of 7 by 7 lines around the grid
// waypoint ("IGWP"), turned by the grid angle ("SNGA"). Their spacing is the
// scale bar's distance at the pane's scale, their labels its numbers.
//
// Both are drawn with RES_NAV_DATA held by the caller (the chart overlay).
#pragma once

#include "chart/nav_view_info.h"
#include "runtime/types.h"

// The pattern's kit colour index.
inline constexpr U32 T_NAV_PATTERN_COLOR = 23;
// Colour table entries of a label: its box and its text.
inline constexpr U32 T_NAV_PATTERN_LABEL_BOX_ENTRY = 238;
inline constexpr U32 T_NAV_PATTERN_LABEL_TEXT_ENTRY = 35;
// A label's box is this much higher than its text's anchor line.
inline constexpr S32 T_NAV_PATTERN_LABEL_BOX_HEIGHT = 19;

// The three rings of the target waypoint at one, two and three spacings,
// each labelled below the centre when that point lies near the bitmap.
// Nothing when "ITWP" is missing or 0xFFFF, or its slot holds no waypoint.
void T_NAV_vRenderTargetRings(NAV_VIEW_INFO* pNVI);
// The grid of the grid waypoint, labelled along its turned vertical axis at
// one, two and three spacings below it. Nothing when "IGWP" or "SNGA" is
// missing, "IGWP" is 0xFFFF or its slot holds no waypoint.
void T_NAV_vRenderWaypointGrid(NAV_VIEW_INFO* pNVI);
// Whether a ring's label point (x, y) lies near enough the bitmap to be
// labelled: within 32 pixels of each of its sides, inclusive.
BOOLEAN T_NAV_bPatternLabelInReach(const BITMAP* pBitmap, S64 x, S64 y);
// A label at pixel (x, y): a filled box in entry 238 with its lower-left
// corner at (x + 4 - w/2, y - 3), w + 8 wide and 19 high, w the width of the
// widened text in the 14-point font, and the text on it in entry 35 at
// (x + 8 - w/2, y + 1).
void T_NAV_vDrawPatternLabel(BITMAP* pBitmap, S32 x, S32 y, const char* pText);
