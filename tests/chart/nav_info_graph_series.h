// The day series that the graph tests put behind the information window's
// tide and current graphs (graph_series/nav_info_graph_series.cpp), in
// plain types: the kit's date record and the window's AIS records each
// define a UT_DATETIME, so the tests that include the window's header
// cannot include the kit's tide header, and the doubles are compiled apart
// from the batched test files.
#pragma once

#include <vector>

#include "runtime/types.h"
#include "vendorkit/bp_ports.h"

namespace graph_series {

struct Series {
  std::vector<double> values;      // heights (m) or speeds (kn), one per sample
  std::vector<double> directions;  // degrees true (currents)
  ERRORCODE result = VENDOR_OK;    // the kit's answer
  BOOLEAN ok = TRUE;               // the engine's answer
  int count = 240;                 // samples the engine gives
  bool jump = false;               // a chart-file read fails inside the kit
  int calls = 0;
  int callsWhileRetrieving = 0;  // calls made while the window showed "Retrieving Data"
  // The kit's call: table, site code, start date (YYYYMMDD) and time
  // (HHMMSS), hours and points an hour.
  const BPTABLE* table = nullptr;
  SINT code = 0;
  long startDate = 0;
  long startTime = -1;
  SINT hours = 0;
  SINT points = 0;
  // The engine's call: start and end (UTC seconds) and the station.
  int from = 0;
  int to = 0;
  int station = -1;
};
extern Series g_series;

// The doubles in place of the kit's and the engine's series, or (false) the
// graphs' own sources again.
void install(bool doubles);

}  // namespace graph_series
