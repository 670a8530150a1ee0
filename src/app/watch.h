// A testing aid: TORVEX_WATCH names database items (comma-separated ids,
// e.g. "IDEP,CCST") whose changes the unit logs, so that a check from outside
// can follow live values no screen shows as text yet.
//
// Lines (through log_me):
//   watch IDEP = 8.50149822 (valid)     a value; floats with nine significant
//                                       digits (they read back to the same
//                                       float), integers in decimal
//   watch IDEP = 8.50149822 (invalid)   the item was flagged invalid (timed out)
//   watch IDEP not created yet          once at start; its first value follows
//                                       when a task creates it
//   watch: item "ID" refused (...)      an id that is not four characters
// At most ten lines a second per item: a change within 100 ms of the item's
// last line is held back, and the last one held is logged when the 100 ms
// are over, so the last value written is always shown.
//
// The watcher subscribes through the database's own change notices, on the
// spare mailbox M_DUMMY that no task of the unit serves, and runs on a thread
// of its own. Without the variable nothing is started.
#pragma once

#include <string>

#include "runtime/h_database.h"
#include "runtime/types.h"

// Starts the watcher when TORVEX_WATCH is set (after the database is
// initialised); nothing otherwise. A second call does nothing.
void WATCH_vStart();

// The watcher's parts, for tests.
namespace watch {

// The line of one value, without the line end ("watch IDEP = 8.5 (valid)").
std::string value_line(FOURCHARID id, DB_DATA_TYPE value, BOOLEAN bValid);

// Starts a watcher of the listed ids (the variable's form), whatever the
// environment says; stops it again. Tests only: the unit calls WATCH_vStart.
void start(const char* ids);
void stop();

}  // namespace watch
