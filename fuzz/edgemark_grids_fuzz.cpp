// An edge-mark card's grid definition file through its parser: accepted only
// with at most 18 levels, each of its 44 bytes present; a level the reader
// may use has positive cell sizes and columns and ids within 32 bits.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "livemap/u_scfslwrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  GRIDDEF defs[SCF_MAX_GRIDS] = {};
  S32 count = 0;
  if (U_SCFSLWRAPPER_bParseGridDefs(data, size, defs, &count) == FALSE) return 0;
  if (count > SCF_MAX_GRIDS) std::abort();
  if (count > 0 && size < 4 + static_cast<size_t>(count) * 44) std::abort();
  for (S32 index = 10; index <= 12; ++index) {
    if (U_SCFSLWRAPPER_bGridUsable(defs, count, index) == FALSE) continue;
    const GRIDDEF& g = defs[index];
    if (index >= count || g.GridWidth <= 0 || g.GridHeight <= 0 || g.nGridCol <= 0) std::abort();
    if (static_cast<int64_t>(g.nGridCol) * g.nGridRow > INT32_MAX) std::abort();
  }
  return 0;
}
