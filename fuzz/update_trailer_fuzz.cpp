// The description scan of an update file's trailer: any bytes give no value
// or a value of at most 63 characters that stands in the block after its
// key, and nothing is read beyond the block (the block is a buffer of
// exactly its length).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>
#include <vector>

#include "card/t_mmc_update.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> block(data, data + size);
  const char* p = block.empty() ? nullptr : block.data();
  const std::string_view all(block.data(), block.size());
  for (const char* key : {"model", "version"}) {
    for (BOOLEAN superUser : {FALSE, TRUE}) {
      char value[64];
      std::memset(value, 'q', sizeof value);
      const BOOLEAN found = T_MMC_bFindDescriptionValue(p, static_cast<U32>(size), key, superUser, value);
      FUZZ_CHECK(std::memchr(value, '\0', sizeof value) != nullptr);
      if (found == FALSE) {
        FUZZ_CHECK(value[0] == '\0');
        continue;
      }
      const size_t n = std::strlen(value);
      FUZZ_CHECK(n > 0 && n <= 63);
      FUZZ_CHECK(all.find(std::string(key) + "=") != std::string_view::npos);
      FUZZ_CHECK(all.find(std::string_view(value, n)) != std::string_view::npos);
    }
  }
  return 0;
}
