// The day series behind the tide and current graphs of the chart-object
// information window (t_nav_info_graph.cpp; the graphs' entry points are in
// chart/t_nav_info.h).
//
// The line window's stations are the kit's (97 samples a day through its
// tide and current series); the in-house window's are the engine's (240
// samples a day). Tests put series of their own in place of both.
#pragma once

#include "chart/u_chart_generic_tovrine.h"
#include "runtime/types.h"
#include "vendorkit/tc_tides.h"

// Entries of the kit's series buffers (97 are drawn) and of the in-house ones
// (240 are drawn).
inline constexpr int NAV_INFO_GRAPH_VENDOR_BUFFER = 100;
inline constexpr int NAV_INFO_GRAPH_TOVRINE_BUFFER = 500;

// The graphs' entry points, as chart/t_nav_info.h declares them: repeated
// here because that header's AIS records (nmea/ais/ais_types.h) and the
// kit's date helpers (vendorkit/ut_time.h) each define a UT_DATETIME of
// their own, so that no unit can include both.
BOOLEAN T_NAV_INFO_bDrawGraph();
BOOLEAN T_NAV_INFO_bDrawTovrineGraph();
void T_NAV_INFO_vRedrawGraph();

// Where the graphs take their day series.
struct NAV_INFO_GRAPH_SOURCES {
  decltype(&tc_GetTidesByPortCode) vendorTides;
  decltype(&tc_GetCurrentsByPortCode) vendorCurrents;
  decltype(&U_CHART_GENERIC_bGetTovrineTideInfo) tovrineTides;
  decltype(&U_CHART_GENERIC_bGetTovrineCurrentInfo) tovrineCurrents;
};

// By default the kit's tc_GetTidesByPortCode and tc_GetCurrentsByPortCode and
// the engine's U_CHART_GENERIC_bGetTovrineTideInfo and ..CurrentInfo; tests
// put series of their own in (null: the defaults again).
void T_NAV_INFO_vSetGraphSourcesForTests(const NAV_INFO_GRAPH_SOURCES* pSources);
