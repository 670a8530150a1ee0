// Bytes of the PC link's serial line through its receive machine, and every
// write group of a completed argument through the group reader.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "card/t_pcc.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  PCC_RX rx{};
  T_PCC_vRxInit(&rx);
  for (size_t i = 0; i < size; ++i) {
    const PCC_RX_ACTION a = T_PCC_eRxByte(&rx, data[i]);
    FUZZ_CHECK(rx.u32Position < PCC_ARGUMENT_BYTES);
    FUZZ_CHECK(rx.acArgument[rx.u32Position] == '\0');
    if (a == PCC_RX_CALL || a == PCC_RX_CALL_ARG) {
      FUZZ_CHECK(rx.nCommand >= 0 && rx.nCommand < PCC_COMMAND_COUNT);
      FUZZ_CHECK((a == PCC_RX_CALL_ARG) == (s_tLookupCommand[rx.nCommand].bHasData != FALSE));
    }
    if (a != PCC_RX_CALL_ARG) continue;
    const char* p = rx.acArgument;
    PCC_GROUP g{};
    while (*p != '\0' && T_PCC_bReadGroup(&p, &g) != FALSE) {
      FUZZ_CHECK(p <= rx.acArgument + std::strlen(rx.acArgument));
    }
  }
  return 0;
}
