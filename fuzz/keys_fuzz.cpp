// Key scripts (TORVEX_KEYS, TORVEX_KEYS_FILE) and the key-event records of
// the keypad's input device. The first byte picks the parser.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "board/dd_keyboard.h"
#include "board/sim_keys.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const uint8_t* rest = data + 1;
  const size_t n = size - 1;
  if ((data[0] & 1) == 0) {
    const std::string text(reinterpret_cast<const char*>(rest), n);
    const std::vector<SIM_KEY_STEP> steps = SIM_KEYS_vParseScript(text);
    // Every step names a contact, in time order, and no entry yields more than two.
    FUZZ_CHECK(steps.size() <= 2 * (n / 5 + 1));
    for (size_t i = 0; i < steps.size(); ++i) {
      FUZZ_CHECK(steps[i].contact < DKEY_NUM_KEYS);
      if (i > 0) FUZZ_CHECK(steps[i - 1].u64AtMs <= steps[i].u64AtMs);
    }
    return 0;
  }
  // Records: exactly as many bytes as the input, so a read past them is seen.
  std::vector<U8> bytes(rest, rest + n);
  BOOLEAN states[DKEY_NUM_KEYS] = {};
  const size_t used = DD_KEYBOARD_u32ApplyRecords(bytes.data(), bytes.size(), states);
  FUZZ_CHECK(used % DD_KEYBOARD_RECORD_SIZE == 0 && used <= n && n - used < DD_KEYBOARD_RECORD_SIZE);
  for (BOOLEAN s : states) FUZZ_CHECK(s == FALSE || s == TRUE);
  const DD_KEYBOARD_EVENT e = DD_KEYBOARD_sDecodeRecord(bytes.data(), bytes.size());
  FUZZ_CHECK(e.bContact == FALSE || (n == DD_KEYBOARD_RECORD_SIZE && e.contact < DKEY_NUM_KEYS));
  return 0;
}
