// An edge-mark card's sub-file bounds file through its parser: whole 16-byte
// records, never more than the 20 sub-files the reader holds.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "livemap/u_scfslwrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  MNMXCORL bounds[SCF_MAX_SUBFILES];
  const S32 n = U_SCFSLWRAPPER_s32ParseBounds(data, size, bounds);
  const size_t whole = size / 16;
  if (static_cast<size_t>(n) != (whole < SCF_MAX_SUBFILES ? whole : SCF_MAX_SUBFILES)) std::abort();
  return 0;
}
