// What a chart view shows: the chart's rotation for the orientation setting,
// the vessel offset that moves the boat off the centre so that more chart
// lies ahead, the scale that fits the boat and the destination (auto range),
// the scale chosen from the boat's speed (auto zoom) with its speed ranges;
// with chart/t_chart_convert.h, Mercator metres to pixels of a kit map view
// and the reset of a kit map context.
//
// The chart panes call these in the view task's thread and the chart task in
// its own. The orientation's statics are atomics; the speed-range history is
// touched only by the chart task's auto-zoom check. Everything else lives in
// database items: "SCOR" (0 north up, 1 heading up, 2 course up), "IHDG"
// (heading), "IHDC" (compass heading), "ITRK" (desired track), "INIP"
// (navigation in progress), "ICHH" (cursor heading), "SVOS" / "SNOS" (vessel
// offset on, from speed m/s), "ISOG" (speed over ground, m/s), "SAZM" (auto
// zoom), and the offset state the chart pane keeps per pane: "OSXS"/"OSYS",
// "OSXL"/"OSYL" (offset in use), "OMLC"/"OLLC" (offset angle, -380 none),
// "OMPC"/"OLPC" (heading at the last draw), "OMCC"/"OLCC" (draws that kept
// the angle). The heading the chart task freezes when course up is chosen
// (s_bGrabInstaneousHeading, chart/t_chart_state.h) takes precedence over the
// first heading seen while no navigation has been.
#pragma once

#include "chart/nav_view_info.h"
// Mercator metres to pixels of a kit map view and the map context's reset
// (T_CHART_vConvertMMtoRelPixel, T_CHART_vInitializeMapContext) belong to the
// view geometry too; the chart choice shares them from there.
#include "chart/t_chart_convert.h"
#include "runtime/types.h"

// An offset angle at or below this means no offset is in use.
inline constexpr float T_CHART_NO_OFFSET_ANGLE = -380.0f;
// Draws in a row after which a kept offset angle that differs from the
// heading gives way to it.
inline constexpr S32 T_CHART_OFFSET_KEEP_DRAWS = 10000;
// Headings further apart than this (whole degrees) start a new offset angle.
inline constexpr S32 T_CHART_OFFSET_NEW_ANGLE_DEGREES = 15;
// Speed (km/h) above which course up follows the heading while no
// navigation has been seen.
inline constexpr double T_CHART_COURSE_UP_MIN_KPH = 2.1598230641613805;
// Metres per second to miles per hour, for the vessel offset's margin.
inline constexpr double T_CHART_MPS_TO_MPH = 2.2369363;

// The chart's rotation in degrees for "SCOR" (0 for north up); with the
// cursor active the cursor's heading "ICHH" when it can be read.
S32 T_CHART_s32GetChartOrientationAngle(BOOLEAN bCursorActive);

// The direction in which to offset a north-up view: the angle kept in the
// pane's items while the heading stays within 15 degrees of it (and for at
// most 10,000 draws unless it equals the heading), else the boat heading,
// which starts a new count. FALSE, nothing stored, in course or heading up.
BOOLEAN T_CHART_bGetVesselOffsetAngle(BOOLEAN bCourseUp, float fBoatHeading, BOOLEAN bLeftPane,
                                      float* fVesselOffsetAngle);

// The offset in pixels of the unrotated chart, from the view's window size,
// nChartRotation and fBoatHeading (which holds the offset angle): where a ray
// in that direction from the centre meets a box a third of the window, the
// box empty below the set speed. FALSE when the offset is off or a setting
// or the speed cannot be read.
BOOLEAN T_CHART_bGetVesselOffsetPixelDistance(NAV_VIEW_INFO* pNVI, float* fOffsetPixelX, float* fOffsetPixelY,
                                              BOOLEAN bLeftPane);

// The scale step (10 to 25) that shows the boat and the waypoint in a window
// of xSize x ySize pixels, with one step of margin in the middle range. The
// x distance is taken the short way round, across the date line.
S32 T_CHART_sGetAutoRangeScale(const POINT* pptBoatMM, const POINT* pptWaypoint, U32 xSize, U32 ySize);

// The auto-zoom speed range of a speed in miles per hour: below 6 0, 6 to 20
// 1, above 20 up to 49 2, above 49 3.
S32 T_CHART_s32GetSpeedRange(float fSpeedOverGroundMPH);
// The scale step for the current speed: 0 (no change) below 6 mph, then 13,
// 14 and 15 by range.
S32 T_CHART_s32GetAutoZoomScale();
// The chart task's auto-zoom check: TRUE once, on the third check in a row
// in a new range adjacent to the old one; FALSE with auto zoom off.
BOOLEAN T_CHART_bCrossSpeedRange();

// This module's statics back at their start values (a fresh run; tests).
void T_CHART_vResetGeometry();
