// An item of the settings testing aid (TORVEX_NVR_SET): "ID=value", the
// value decimal with an optional '-', then fitted to each kind of item.
#include <cstddef>
#include <cstdint>
#include <string>

#include "fuzz_env.h"
#include "runtime/t_nvram.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string item(reinterpret_cast<const char*>(data), size);
  FOURCHARID id = 0;
  S64 value = 0x5A5A5A5A5All;
  const char* why = nullptr;
  const BOOLEAN read = T_NVRAM_bReadTestItem(item, &id, &value, &why);
  if (read == FALSE) {
    FUZZ_CHECK(why != nullptr);
    FUZZ_CHECK(value == 0x5A5A5A5A5All);
    return 0;
  }
  FUZZ_CHECK(value >= -2147483648ll && value <= 4294967295ll);
  FUZZ_CHECK(item.size() > 5 && item[4] == '=');
  for (const NVR_TEST_ITEM_KIND kind : {NVR_TEST_ITEM_UNKNOWN, NVR_TEST_ITEM_SIGNED, NVR_TEST_ITEM_UNSIGNED}) {
    U32 bits = 0xA5A5A5A5u;
    const char* refused = nullptr;
    if (T_NVRAM_bFitTestValue(value, kind, &bits, &refused) != FALSE) {
      // The bits read back as the value: signed below 0, unsigned above 2^31 - 1.
      FUZZ_CHECK(value < 0 ? static_cast<S64>(static_cast<S32>(bits)) == value : static_cast<S64>(bits) == value);
      FUZZ_CHECK(kind != NVR_TEST_ITEM_SIGNED || value <= 2147483647ll);
      FUZZ_CHECK(kind != NVR_TEST_ITEM_UNSIGNED || value >= 0);
    } else {
      FUZZ_CHECK(refused != nullptr);
      FUZZ_CHECK(bits == 0xA5A5A5A5u);
    }
  }
  return 0;
}
