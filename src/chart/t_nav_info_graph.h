// The day series behind the tide and current graphs of the chart-object
// information window (t_nav_info_graph.cpp; the graphs' entry points are in
// chart/t_nav_info.h).
//
// The line window's stations are the kit's (97 samples a day through its
// tide and current series); the in-house window's are the engine's (240
// samples a day). Tests put series of their own in place of both.
#pragma once

#include "chart/t_nav_info.h"
#include "chart/u_chart_generic_tovrine.h"
#include "runtime/types.h"
#include "vendorkit/tc_tides.h"

// Entries of the kit's series buffers (97 are drawn) and of the in-house ones
// (240 are drawn).
inline constexpr int NAV_INFO_GRAPH_VENDOR_BUFFER = 100;
inline constexpr int NAV_INFO_GRAPH_TOVRINE_BUFFER = 500;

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
