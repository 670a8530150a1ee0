// The waypoint declutter tables of the two chart panes: per waypoint-table
// slot, -1 when the waypoint's icon overlaps another waypoint's icon at the
// pane's scale, else the smallest eastward distance in Mercator metres to a
// waypoint whose icon row overlaps this one's (0x7FFFFFFF: none). The chart
// overlay hides overlapping waypoints and fits names with them.
//
// The tables are guarded by RES_NAV_DATA: every rescan takes it (also one
// ordered by the chart task), and readers hold it while they read.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

inline constexpr S32 NAV_DECLUTTER_NONE = 0x7FFFFFFF;

// Compares slot nSrcIdx with every taking-part slot from nCompareIdx up and
// updates both entries of each pair. A scale outside 1..31 (none known)
// changes nothing.
void T_NAV_TWR_vSetDeclutterFlag(U32 nSrcIdx, U32 nCompareIdx, U32 nChartScale, S32* s32DeclutterTable);
// Recomputes the right ("SNCS"), left ("SNCL") or both tables; nothing while
// scans are disabled.
void T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE eTable);
// Enters one slot into both tables.
void T_NAV_TWR_vDeclutterWaypointsAdd(U32 nAddIndex);
void T_NAV_TWR_vInitialScan();
void T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(BOOLEAN bDisable);
S32* T_NAV_TWR_pGetDeclutterWaypointTable(BOOLEAN bLeftPane);
// The icon box: 1.5 times the first large waypoint icon, in pixels.
U32 T_NAV_TWR_u32DeclutterBoxWidth();
U32 T_NAV_TWR_u32DeclutterBoxHeight();
