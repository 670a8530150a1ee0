// The card-name reads of a lake-chart card: any bytes as the setup file's
// start and as the information file give a setup record only from 24 bytes
// on, and a name of at most 14 bytes that ends inside its 15.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "chart/u_chart_generic.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Each part in a block of exactly its length.
  const size_t head = size < U_CHART_GENERIC_SETUPDATA_BYTES ? size : U_CHART_GENERIC_SETUPDATA_BYTES;
  const std::vector<U8> setupBytes(data, data + head);
  SETUPDATA setup{};
  const BOOLEAN parsed = U_CHART_GENERIC_bParseSetupData(setupBytes.empty() ? nullptr : setupBytes.data(),
                                                         static_cast<U32>(setupBytes.size()), &setup);
  FUZZ_CHECK((parsed != FALSE) == (setupBytes.size() == U_CHART_GENERIC_SETUPDATA_BYTES));

  const std::vector<U8> info(data, data + size);
  char name[U_CHART_GENERIC_CARD_NAME_BYTES];
  std::memset(name, 'x', sizeof name);
  const BOOLEAN named =
      U_CHART_GENERIC_bNameFromInfo(info.empty() ? nullptr : info.data(), static_cast<U32>(info.size()), name);
  FUZZ_CHECK((named != FALSE) == (size > 0));
  if (named != FALSE) FUZZ_CHECK(std::memchr(name, '\0', sizeof name) != nullptr);
  return 0;
}
