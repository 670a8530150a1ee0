// An "index.aic" image through the index reader. An accepted image holds
// exactly what its count claims within bounds (0 to 5000 entries, 4 + 40 × N
// bytes or more); written back it gives the same leading bytes. A refused one
// leaves the index empty.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "livemap/u_datafilemng_format.h"

namespace {
double s_boxes[4 * DATAFILEMNG_INDEX_MAX];
U64 s_keys[DATAFILEMNG_INDEX_MAX];
std::vector<U8> s_back(4 + 40 * DATAFILEMNG_INDEX_MAX);
}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<U8> image(data, data + size);
  S32 n = -1;
  const DATAFILEMNG_INDEX_READ result = U_DATAFILEMNG_eReadIndex(image.data(), image.size(), s_boxes, s_keys, &n);
  if (result != DATAFILEMNG_INDEX_OK) {
    if (n != 0) std::abort();
    return 0;
  }
  if (n < 0 || n > DATAFILEMNG_INDEX_MAX) std::abort();
  const size_t length = 4 + 40 * static_cast<size_t>(n);
  if (length > size) std::abort();
  const size_t written = U_DATAFILEMNG_uWriteIndex(s_boxes, s_keys, n, s_back.data(), s_back.size());
  if (written != length || std::memcmp(s_back.data(), image.data(), length) != 0) std::abort();
  return 0;
}
