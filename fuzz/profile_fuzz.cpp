// The parse of a card's "profile.txt": any bytes give a refusal or a record
// whose owner lines hold at most 20 characters and whose text, written
// again, parses back to the same record.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "card/t_mmc_profile.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::vector<char> text(data, data + size);
  MMC_PROFILE_DATA d{};
  const BOOLEAN ok = T_MMC_bParseProfile(text.empty() ? nullptr : text.data(), static_cast<U32>(size), &d);
  if (ok == FALSE) return 0;
  FUZZ_CHECK(size <= MMC_PROFILE_BYTES);
  for (const auto& line : d.PersonalizationData) FUZZ_CHECK(strnlen(line, sizeof line) <= MMC_OWNER_CHARS);
  char out[MMC_PROFILE_BYTES + 1];
  const U32 n = T_MMC_u32ComposeProfile(&d, out);
  FUZZ_CHECK(n <= MMC_PROFILE_BYTES);
  MMC_PROFILE_DATA again{};
  FUZZ_CHECK(T_MMC_bParseProfile(out, n, &again) != FALSE);
  FUZZ_CHECK(std::memcmp(&again, &d, sizeof d) == 0);
  return 0;
}
