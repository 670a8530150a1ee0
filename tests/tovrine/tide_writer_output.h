// The stations our tide chain writer (tools/tidegen) wrote once for the build
// (tidegen_out/, tests/CMakeLists.txt): the writer's own or those of
// xtide-data's harmonics file, and the writer's exit status for each (3 when
// it could not read the harmonics file). The tests only read them.
#pragma once

#include <fstream>
#include <string>

#include "support/test_paths.h"

namespace duz_test {

// `kind`: builtin, xtide, or the year of one xtide-data station (eastport,
// prudhoe; cmake/tidegen_out.sh).
inline std::string TideWriterFolder(const std::string& kind) {
  return std::string(TORVEX_BINARY_DIR) + "/tidegen_out/" + kind;
}
inline std::string TideWriterFolder(bool xtide) { return TideWriterFolder(std::string(xtide ? "xtide" : "builtin")); }

// -1 when the build wrote no status.
inline int TideWriterStatus(const std::string& kind) {
  std::ifstream in(TideWriterFolder(kind) + ".status");
  int status = -1;
  return in >> status ? status : -1;
}
inline int TideWriterStatus(bool xtide) { return TideWriterStatus(std::string(xtide ? "xtide" : "builtin")); }

}  // namespace duz_test
