// The time server's answer as ntpdate prints it (a peer program's output):
// any bytes give an offset or a refusal, never a read past the text; an
// offset taken is finite and within 10^9 seconds.
#include <cmath>
#include <cstddef>
#include <cstdint>

#include "astro/gtime.h"
#include "fuzz_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  double offset = 0;
  if (GTIME_bParseNtpdateOffset(reinterpret_cast<const char*>(data), size, &offset) != FALSE) {
    FUZZ_CHECK(std::isfinite(offset));
    FUZZ_CHECK(std::fabs(offset) <= 1e9);
  }
  return 0;
}
