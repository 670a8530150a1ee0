// An edge-mark card's symbol depth file through its parser: accepted only
// with 0 to 4095 entries, all of them present.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "livemap/u_scfslwrapper.h"

namespace {
S16 s_dep[SCF_MAX_SYMBOLS][2];
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  S16 lo = 0, hi = 0;
  if (U_SCFSLWRAPPER_bParseSymbols(data, size, &lo, &hi, s_dep) == FALSE) return 0;
  const int32_t count = static_cast<int32_t>(hi) - lo + 1;
  if (count < 0 || count >= SCF_MAX_SYMBOLS || size < 4 + 4 * static_cast<size_t>(count)) std::abort();
  return 0;
}
