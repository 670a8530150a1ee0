// An edge-mark card's "setup.bin" through its parser: accepted from 24 bytes
// on, the hemisphere taken from the word at 25 (29 bytes or more), at 24
// (exactly 28) or 1; the per-level counts of the prefix's third character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>

#include "livemap/u_scfslwrapper.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  SETUPDATA setup{};
  S32 hemisphere = -12345;
  const BOOLEAN ok = U_SCFSLWRAPPER_bParseSetup(data, size, &setup, &hemisphere);
  if ((ok != FALSE) != (size >= 24)) std::abort();
  if (ok == FALSE) return 0;
  S32 want = 1;
  if (size >= 29) {
    std::memcpy(&want, data + 25, 4);
  } else if (size == 28) {
    std::memcpy(&want, data + 24, 4);
  }
  if (hemisphere != want || std::memcmp(setup.cMapPrefix, data + 8, 4) != 0) std::abort();
  S32 levels[SCF_FILE_LEVELS] = {};
  U_SCFSLWRAPPER_vFileLevels(setup.cMapPrefix[2], levels);
  if (levels[6] < 1 || levels[7] < 1 || levels[18] != 0 || levels[19] != 0) std::abort();
  return 0;
}
