// The lake-chart fuzz targets' private heap: one block installed for the run.
#pragma once

#include <cstdint>
#include <vector>

#include "lakechart/cl_heap.h"

namespace fuzz_env {

inline void install_lake_heap(unsigned bytes) {
  static std::vector<std::uint64_t> block;
  if (!block.empty()) return;
  block.resize((bytes + 7) / 8);
  ClSetHeap(block.data(), static_cast<unsigned>(block.size() * 8));
}

}  // namespace fuzz_env
