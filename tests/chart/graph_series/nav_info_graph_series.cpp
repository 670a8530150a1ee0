// The graph tests' day series (nav_info_graph_series.h): doubles of the
// kit's tc_GetTidesByPortCode and tc_GetCurrentsByPortCode and of the
// engine's 24-hour series, filled from the test's samples and recording
// their calls.
#include "chart/nav_info_graph_series.h"

#include <algorithm>

#include "chart/t_nav_info_graph.h"
#include "chart/t_nav_info_state.h"
#include "chart/u_chart_cache.h"
#include "vendorkit/tc_tides.h"

// The engine's series records as tovrine/DuzOrvantaInterface.h defines them
// (that header needs Qt's, which the tests are built without).
typedef struct tag_tovrine_tide {
  float fTideHight;
} TOVRINETIDE;
typedef struct tag_tovrine_current {
  float fCurrentSpeed;
  float fCurrentDirection;
} TOVRINECURRENT;

namespace graph_series {

Series g_series;

namespace {

using t_nav_info::s_Info;
using t_nav_info::s_TovrineInfo;

double value_at(size_t k) {
  return g_series.values.empty() ? 0.0 : g_series.values[std::min(k, g_series.values.size() - 1)];
}
double direction_at(size_t k) {
  return g_series.directions.empty() ? 0.0 : g_series.directions[std::min(k, g_series.directions.size() - 1)];
}

// A read of a chart that is not open: the cache jumps back to the task's
// armed buffer.
void failing_chart_read() {
  CHARTCONTEXT2 closed{7, 0};
  ch2_ReadByte(&closed);
}

void record_vendor(const BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, SINT points) {
  ++g_series.calls;
  if (s_Info.bRetrievingData != FALSE) ++g_series.callsWhileRetrieving;
  g_series.table = table;
  g_series.code = code;
  g_series.startDate = start.slDate;
  g_series.startTime = start.slTime;
  g_series.hours = hours;
  g_series.points = points;
}

ERRORCODE vendor_tides(const BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, SINT points, TIDE* out) {
  record_vendor(table, code, start, hours, points);
  if (g_series.jump) failing_chart_read();
  for (size_t k = 0; k < 97; ++k) out[k] = TIDE{TC_RISING_TIDE, 0, value_at(k)};
  return g_series.result;
}

ERRORCODE vendor_currents(const BPTABLE* table, SINT code, UT_DATETIME start, SINT hours, SINT points, CURRENT* out) {
  record_vendor(table, code, start, hours, points);
  if (g_series.jump) failing_chart_read();
  for (size_t k = 0; k < 97; ++k) out[k] = CURRENT{TC_FLOOD_CURRENT, 0, direction_at(k), value_at(k)};
  return g_series.result;
}

void record_tovrine(int from, int to) {
  ++g_series.calls;
  if (s_TovrineInfo.bRetrievingData != FALSE) ++g_series.callsWhileRetrieving;
  g_series.from = from;
  g_series.to = to;
}

BOOLEAN tovrine_tides(int from, int to, TOVRINETIDE* out, int* count) {
  record_tovrine(from, to);
  for (int i = 0; i < g_series.count; ++i) out[i].fTideHight = static_cast<float>(value_at(static_cast<size_t>(i)));
  *count = g_series.count;
  return g_series.ok;
}

BOOLEAN tovrine_currents(int station, int from, int to, TOVRINECURRENT* out, int* count) {
  record_tovrine(from, to);
  g_series.station = station;
  for (int i = 0; i < g_series.count; ++i) {
    out[i].fCurrentSpeed = static_cast<float>(value_at(static_cast<size_t>(i)));
    out[i].fCurrentDirection = static_cast<float>(direction_at(static_cast<size_t>(i)));
  }
  *count = g_series.count;
  return g_series.ok;
}

const NAV_INFO_GRAPH_SOURCES kDoubles = {
    .vendorTides = vendor_tides,
    .vendorCurrents = vendor_currents,
    .tovrineTides = tovrine_tides,
    .tovrineCurrents = tovrine_currents,
};

}  // namespace

void install(bool doubles) { T_NAV_INFO_vSetGraphSourcesForTests(doubles ? &kDoubles : nullptr); }

}  // namespace graph_series
