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

}  // namespace datafilemng
