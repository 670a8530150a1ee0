/*
 * Hands out paths that the build fixes through macros when this file is compiled.
 */
#include "support/test_paths.h"

#ifndef TORVEX_TIDEGEN_PATH
// The fallback lets tidegen_exe() compile where the build defines no path.
#define TORVEX_TIDEGEN_PATH ""  // built only with the engine's tests
#endif

namespace test_support {
const char* source_dir() { return TORVEX_SOURCE_PATH; }
const char* binary_dir() { return TORVEX_BINARY_PATH; }
const char* torvex_exe() { return TORVEX_EXE_PATH; }
const char* geomagnetism_dir() { return TORVEX_GEOMAGNETISM_PATH; }
const char* tidegen_exe() { return TORVEX_TIDEGEN_PATH; }
}  // namespace test_support
