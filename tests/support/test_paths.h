// Where the tests find the checkout, the build and the unit's program. The
// paths are compiled into one file of the support library, not into every
// test, so a test's object file is the same in every checkout and the
// compiler cache serves it to a clone in another folder.
#pragma once

namespace test_support {
const char* source_dir();
const char* binary_dir();
const char* torvex_exe();
// The geomagnetism package the magnetic model's tables are made from.
const char* geomagnetism_dir();
// Our tide chain writer (tools/tidegen), built beside the engine's tests.
const char* tidegen_exe();
}  // namespace test_support

#define TORVEX_SOURCE_DIR (::test_support::source_dir())
#define TORVEX_BINARY_DIR (::test_support::binary_dir())
#define TORVEX_EXE (::test_support::torvex_exe())
#define TORVEX_GEOMAGNETISM_DIR (::test_support::geomagnetism_dir())
#define TIDEGEN_PROGRAM (::test_support::tidegen_exe())
