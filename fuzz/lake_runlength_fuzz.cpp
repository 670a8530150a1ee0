// The lake tiles' byte run-length code and the LZO1X under it. The first
// two input bytes give the room (little-endian), the rest is the input. A
// decode never writes past the room or reads past the input.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_env.h"
#include "lake_heap_env.h"
#include "lakechart/cl_tiles.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  fuzz_env::install_lake_heap(1u << 20);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const int room = data[0] | data[1] << 8;
  // Copies of exactly the given bytes: AddressSanitizer sees a read or write past them.
  const std::vector<unsigned char> in(data + 2, data + size);
  std::vector<unsigned char> out(static_cast<size_t>(room));
  const int n = DeCompressByteArray(in.data(), static_cast<int>(in.size()), out.data(), room);
  FUZZ_CHECK(n >= 0 && n <= room);
  if (room > 0) {
    const int m = DecompressTileLength(out.data(), room, in.data(), static_cast<int>(in.size()));
    FUZZ_CHECK(m >= 0 && m <= room);
    std::vector<unsigned char> raw(static_cast<size_t>(room));
    const int k = DecompressBinaryRecord(raw.data(), room, in.data(), static_cast<int>(in.size()));
    FUZZ_CHECK(k >= 0 && k <= room);
  }
  return 0;
}
