// The lake-chart library's one heap for the whole benchmark program: the
// library takes a single heap, so every benchmark of the program shares it
// (a second ClSetHeap would be refused).
#pragma once

#include <unistd.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "lakechart/cl_heap.h"

#include "../support/source_dir.h"

namespace lakechart_bench {

inline void heap_up() {
  static std::vector<std::uint64_t> block((16u << 20) / 8);
  static const bool installed = ClSetHeap(block.data(), static_cast<unsigned>(block.size() * 8)) == 1;
  if (!installed) std::abort();
}

// A slot of its own under /tmp holding our builder's card (its folder
// "ScMaster/" in it), written once for the program and removed at its end;
// the path ends in a separator.
inline const std::string& builder_slot() {
  static const std::string path = [] {
    static char dir[] = "/tmp/lakecard_bench_XXXXXX";
    if (mkdtemp(dir) == nullptr) std::abort();
    const std::string cmd = std::string("/usr/bin/python3 '") + TORVEX_SOURCE_DIR +
                            "/tools/lakecard/lakecard.py' card '" + dir + "' >/dev/null";
    if (std::system(cmd.c_str()) != 0) std::abort();
    std::atexit([] { std::system((std::string("rm -rf '") + dir + "'").c_str()); });
    return std::string(dir) + "/";
  }();
  return path;
}

}  // namespace lakechart_bench
