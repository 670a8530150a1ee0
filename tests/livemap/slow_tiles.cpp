// Reading a shared tile takes virtual time where a test asks for it: the
// test program links with the tile reader wrapped (tests/CMakeLists.txt), and
// each read moves the virtual clock on by livemap_test::g_tileReadMs, as a
// card does, so that a frame's load spans the manager's 80 ms slices.
#include "livemap/u_socialdatamng.h"
#include "runtime/svc_clock.h"

namespace livemap_test {
U32 g_tileReadMs = 0;
}  // namespace livemap_test

// The reader itself, and the wrapper that the linker puts in its place.
BOOLEAN livemap_test_real_tile_read(double*, double*, float*, float*, S32*, S32, BOOLEAN) __asm__(
    "__real__Z33U_SOCIALDATAMNG_bLoadNextTileFilePdS_PfS0_Piih");
BOOLEAN livemap_test_timed_tile_read(double*, double*, float*, float*, S32*, S32, BOOLEAN) __asm__(
    "__wrap__Z33U_SOCIALDATAMNG_bLoadNextTileFilePdS_PfS0_Piih");

BOOLEAN livemap_test_timed_tile_read(double* pdLat, double* pdLong, float* pfDpt, float* pfBT, S32* ps32Index,
                                     S32 s32Size, BOOLEAN bGetSL) {
  const BOOLEAN result = livemap_test_real_tile_read(pdLat, pdLong, pfDpt, pfBT, ps32Index, s32Size, bGetSL);
  if (livemap_test::g_tileReadMs > 0) svc_clock::advance_ms(livemap_test::g_tileReadMs);
  return result;
}
