// The own boat on a 2-D chart pane: its icon (moving, lying still, without a
// fix, ice mode, three sizes by chart scale) turned to its heading, the line
// to the chart cursor, the course projection in three styles, the heading
// line of a heading sensor; the north arrow box in the pane's corner; and the
// four scale-bar tables (a round distance per chart scale and distance unit)
// that the scale bar, the casting rings, the target rings and the grid use.
//
// Drawing runs in the view task's thread with the pane's NAV_VIEW_INFO; it
// reads settings and live data from the database and takes no lock.
#pragma once

#include <array>

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "nmea/nmea_types.h"
#include "runtime/language.h"
#include "runtime/types.h"

// The unit texts of the scale bars and the course-projection marks.
namespace nav_units {
extern const ARRAY_OF_STRING_PTRS ft, sm, nm, m, km, Unknown;
}  // namespace nav_units

// Course projection ("SCCP").
enum COURSE_PROJECTION : U32 {
  COURSE_PROJECTION_HIDDEN = 0,
  COURSE_PROJECTION_STANDARD = 1,
  COURSE_PROJECTION_SINGLE_VECTOR = 2,
  COURSE_PROJECTION_COG_SOG = 3,
};

// Below this speed over ground (m/s) the boat counts as lying still.
inline constexpr float BOAT_STATIONARY_SPEED = 0.25f;

// The distance between two course marks by chart scale, statute miles
// (scales 0 to 7 have none).
extern const std::array<float, 26> s_cfDistanceTable;

// The scale-bar tables, one row per chart scale 8 to 25 (row s - 8).
inline constexpr U32 SCALE_BAR_ROWS = 18;
extern const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarKM;
extern const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarNM_M;
extern const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarNM_FT;
extern const std::array<SCALE_BAR_LENGTHS, SCALE_BAR_ROWS> ScaleBarSM;

// The heading line setting ("SNHL") as the last boat drawing read it.
BOOLEAN T_NAV_bHeadingLine();

// Draws the boat, the line to the cursor, the course projection and the
// heading line into pNVI->pBitmap (nothing in point-of-sale demo mode).
void T_NAV_vRenderBoat(NAV_VIEW_INFO* pNVI);
// Draws the north arrow box in the pane's lower right corner, the arrow
// turned with the chart.
void T_NAV_vRenderNupArrow(NAV_VIEW_INFO* pNVI);
// The scale-bar row of a chart scale in the table of the user's distance
// unit; null (no row) for a scale outside 8 to 25.
const SCALE_BAR_LENGTHS* T_NAV_pGetScaleBarLengths(S32 nChartScale);
