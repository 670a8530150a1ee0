// What the parts of the data file manager share among themselves.
#pragma once

#include <cstddef>
#include <string>

#include "runtime/l_utils.h"
#include "runtime/types.h"

// A diagnostic line "[line]function: text".
#define DFM_LOG(fmt, ...) log_me("[%d]%s: " fmt, __LINE__, __func__ __VA_OPT__(, ) __VA_ARGS__)

namespace datafilemng {

// The host path of a unit path ("/usr/torvex/mwdata/…").
std::string host(const char* pcUnitPath);
// out = a + b; FALSE (and out empty) when it does not fit.
BOOLEAN join(char* out, size_t size, const char* a, const char* b);
// Closes the load file when one is open.
void close_load_file();
// The simulation mode (u_datafilemng_sim.cpp).
BOOLEAN simulation();
// Resets the simulation log's counters (vInit).
void reset_simulation_log();
// Appends the simulation samples 0 to 499 inside the load box to the load
// buffer (depth as recorded, bottom type -1) when the log holds more than
// 500; each appended sample moves the serving index on by one when
// bCountServed, else a serving not yet begun starts at 500. Returns the
// number appended.
S32 append_simulation_history(BOOLEAN bCountServed);
// TRUE when the log header's box overlaps the load box (strictly).
BOOLEAN overlaps_load_box(double dLatMax, double dLatMin, double dLongMax, double dLongMin);
// TRUE when the header's depths are barred by the age limit of the mode in use.
BOOLEAN depths_blocked(U32 u32Ts);
// TRUE when a name of the listing is a log to read in the load box: it passes
// the name test and, with a usable index, is indexed with an overlapping box.
BOOLEAN log_in_load_box(const char* pcName);

}  // namespace datafilemng
