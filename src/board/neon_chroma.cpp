#include "board/neon_chroma.h"

namespace {
constexpr int kLanes = 16;
}

void Neon_ChromaBlit16(COLOR* dst, const COLOR* src, int count, COLOR key) {
  // An empty row is empty: no group runs.
  for (; count > 0; count -= kLanes, dst += kLanes, src += kLanes) {
    // One group, lane by lane, as the vector unit compares and selects it.
    for (int lane = 0; lane < kLanes; ++lane) {
      dst[lane] = dst[lane] == key ? src[lane] : dst[lane];
    }
  }
}
