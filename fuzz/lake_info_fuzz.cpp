// "lakeinfo.txt": any bytes. The record is read from 144 bytes only, its
// name is always terminated within its field, and a maximum depth is never 0.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<U8> bytes(data, data + size);
  S_SingleLakeInfo info{};
  const bool read = CFS_bReadLakeInfo(bytes.data(), bytes.size(), &info) != 0;
  FUZZ_CHECK(read == (size >= CFS_LAKE_INFO_BYTES));
  if (read) {
    FUZZ_CHECK(strnlen(info.cLakeName, sizeof info.cLakeName) < sizeof info.cLakeName);
    FUZZ_CHECK(info.s32MaxDepth != 0);
  }
  return 0;
}
