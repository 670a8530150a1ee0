// Bytes of the test station's serial line through the in-line test's frame
// machine; each completed argument through the field scanners, and the bytes
// themselves as the flash the boot banner is looked for in and as a stored
// test-parameter block.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "inlinetest/t_inlinetest.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  INLINETEST_RX rx{};
  T_INLINETEST_vRxInit(&rx);
  for (size_t i = 0; i < size; ++i) {
    const BOOLEAN call = T_INLINETEST_bRxByte(&rx, data[i]);
    FUZZ_CHECK(rx.u32Position < INLINETEST_BUFFER_BYTES);
    FUZZ_CHECK(rx.au8Buffer[rx.u32Position] == 0);
    if (call == FALSE) continue;
    FUZZ_CHECK(rx.nCommand >= 0 && rx.nCommand < INLINETEST_COMMAND_COUNT);
    U8 copy[INLINETEST_BUFFER_BYTES];
    std::memcpy(copy, rx.au8Buffer, sizeof copy);
    S32 ints[SCAN_FIELDS];
    const int n = scan_ints(reinterpret_cast<char*>(copy), ints);
    FUZZ_CHECK(n >= 1 && n <= SCAN_FIELDS);
    std::memcpy(copy, rx.au8Buffer, sizeof copy);
    char* strs[SCAN_FIELDS] = {};
    const int m = scan_strs(reinterpret_cast<char*>(copy), strs);
    FUZZ_CHECK(m == n);
    for (int f = 0; f < m; ++f) {
      FUZZ_CHECK(strs[f] >= reinterpret_cast<char*>(copy) && strs[f] < reinterpret_cast<char*>(copy) + sizeof copy);
    }
    rx.au8Buffer[0] = 0;
  }
  char banner[58];
  T_INLINETEST_vFindBootBanner(data, static_cast<U32>(size), banner);
  FUZZ_CHECK(std::strlen(banner) <= 57);
  std::vector<U8> block(SONAR_BLOCK_BYTES, 0);
  std::memcpy(block.data(), data, size < block.size() ? size : block.size());
  V3_TEST_PARAMETERS p{};
  U_INLINETEST_bRecordFromBlock(block.data(), &p);
  FUZZ_CHECK(p.u32Version_X10 > 9);
  return 0;
}
