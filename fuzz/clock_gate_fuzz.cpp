// A line of the clock gate: what a test writes to step the unit's clock.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "runtime/svc_clock.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  U64 until = 0;
  if (!svc_clock::gate_grant_of(line.data(), line.size(), &until)) return 0;
  // Taken: "until " and digits alone, whose value it read.
  if (line.compare(0, 6, "until ") != 0 || line.size() == 6) std::abort();
  const std::string digits = line.substr(6);
  if (digits.find_first_not_of("0123456789") != std::string::npos) std::abort();
  const std::string back = std::to_string(until);
  const size_t first = digits.find_first_not_of('0');
  if ((first == std::string::npos ? std::string("0") : digits.substr(first)) != back) std::abort();
  return 0;
}
