// The lake-chart library's one heap for the whole benchmark program: the
// library takes a single heap, so every benchmark of the program shares it
// (a second ClSetHeap would be refused).
#pragma once

#include <cstdint>
#include <cstdlib>
#include <vector>

#include "lakechart/cl_heap.h"

namespace lakechart_bench {

inline void heap_up() {
  static std::vector<std::uint64_t> block((16u << 20) / 8);
  static const bool installed = ClSetHeap(block.data(), static_cast<unsigned>(block.size() * 8)) == 1;
  if (!installed) std::abort();
}

}  // namespace lakechart_bench
