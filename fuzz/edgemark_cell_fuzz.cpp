// A compressed cell record of an edge-mark card: LZO, the run-length code
// and the pixel classes. An accepted record is a whole image; the classes
// are the four of the class map; the run-length code never writes past its
// buffer.
#include <cstddef>
#include <cstdint>
#include <cstdlib>

#include "livemap/u_scfslwrapper.h"

namespace {
U8 s_temp[SCF_TILE_BUFFER];
U8 s_tile[SCF_TILE_BUFFER];
U8 s_cls[SCF_TILE_BUFFER];
S16 s_dep[4][2] = {{0, 0}, {0, 1}, {1, 0}, {3, 3}};
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const S32 n = size > SCF_TILE_BUFFER ? SCF_TILE_BUFFER : static_cast<S32>(size);
  const S32 r = U_SCFSLWRAPPER_s32RunLength(data, n, s_tile, SCF_TILE_BYTES);
  if (r < -1 || r > SCF_TILE_BYTES) std::abort();
  if (U_SCFSLWRAPPER_bExpandCell(data, n, s_temp, s_tile) == FALSE) {
    // The raw bytes as an image: the classes of any pixels and colour table.
    if (r != SCF_TILE_BYTES) return 0;
  }
  U_SCFSLWRAPPER_vClassMap(s_tile, 0, 3, s_dep, 1 + static_cast<S32>(size % 3), s_cls);
  for (S32 i = 0; i < SCF_TILE_SIDE * SCF_TILE_SIDE; ++i) {
    if (s_cls[i] > SCF_CLASS_BAND) std::abort();
  }
  return 0;
}
