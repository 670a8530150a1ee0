// The run-length decoder of the system services. The first byte picks the
// room given (as a share of 4096 bytes); the rest is the stream, in a block
// of exactly its length.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "fuzz_env.h"
#include "runtime/u_rle.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const unsigned room = data[0] * 16u;
  const std::vector<unsigned char> stream(data + 1, data + size);
  std::vector<unsigned char> out(room);
  const int n = U_RLE_Uncompress(stream.empty() ? nullptr : stream.data(), out.empty() ? nullptr : out.data(),
                                 static_cast<unsigned>(stream.size()), room);
  FUZZ_CHECK(n >= -1 && n <= static_cast<int>(room));

  // What decoded, coded again, decodes to itself.
  if (n > 0) {
    out.resize(static_cast<size_t>(n));
    std::vector<unsigned char> coded(U_RLE_u32CompressBound(static_cast<unsigned>(n)));
    const int c = U_RLE_Compress(out.data(), coded.data(), static_cast<unsigned>(n));
    FUZZ_CHECK(c > 0 && static_cast<unsigned>(c) <= coded.size());
    std::vector<unsigned char> back(static_cast<size_t>(n));
    FUZZ_CHECK(U_RLE_Uncompress(coded.data(), back.data(), static_cast<unsigned>(c), static_cast<unsigned>(n)) == n);
    FUZZ_CHECK(back == out);
  }
  return 0;
}
