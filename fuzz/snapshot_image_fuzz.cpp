// Snapshot images: the PNG decode of the image readers on any bytes, with
// the standard's filters (a snapshot on a card) and without (the built-in
// picture). Rows come in order, each once; a decode that succeeds delivered
// all 480.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "card/t_mmc_images.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const bool filters = (data[0] & 1) != 0;
  const uint8_t* bytes = data + 1;
  const size_t n = size - 1;
  size_t at = 0;
  const PNG_READ read = [&](void* p, int want) {
    const size_t k = want < 0 ? 0 : std::min(static_cast<size_t>(want), n - at);
    std::memcpy(p, bytes + at, k);
    at += k;
    return static_cast<int>(k);
  };
  U32 rows = 0;
  const bool ok = T_MMC_bDecodePng(read, n, filters, [&](U32 r, const U8* rgb) {
    FUZZ_CHECK(r == rows);
    volatile U8 sink = rgb[0] ^ rgb[2399];  // the whole row is readable
    (void)sink;
    ++rows;
  });
  FUZZ_CHECK(!ok || rows == 480);
  FUZZ_CHECK(at <= n);
  return 0;
}
