// The bottom-type estimator on pings of arbitrary samples, sample periods,
// sound speeds, water types and depths: it reads only within the samples it
// is given, and its values are -1 or energies, never NaN.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "livemap/u_sonarbottomtype.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::quiet();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  U_SONARBOTTOMTYPE_vReset();
  const U32 period = in.u16();
  g_u32SpeedOfSoundInWater = in.u16();
  const WATER_TYPE water = in.byte() % 4;
  const U8 pings = static_cast<U8>(in.byte() % 16 + 1);
  U32 bits = in.u16() | static_cast<U32>(in.u16()) << 16;
  float depth = 0.0F;
  std::memcpy(&depth, &bits, sizeof depth);
  // The samples, copied to a buffer of exactly their size so a read past the
  // end is caught.
  std::vector<U8> samples(data + in.pos, data + size);
  PING_DESCRIPTOR ping{};
  ping.u32NumberOfSamples = static_cast<U32>(samples.size());
  ping.pu8RawSonarData = samples.empty() ? nullptr : samples.data();
  ping.u32SamplePeriodMicroSeconds = period;
  for (U8 i = 0; i < pings; ++i) {
    BTUpdate(&ping, depth, water);
    if (i % 3 == 2) InvalidBtData();
  }
  double h = 0, v = 0;
  const BOOLEAN hv = bGetBtBHValue(&h);
  const BOOLEAN vv = bGetBtVegValue(&v);
  // Energies of absurd periods and speeds may overflow to infinity, never to
  // a number below zero or to NaN; a valid value is never the -1 of none.
  FUZZ_CHECK(!std::isnan(h) && (h == -1.0 || h >= 0.0) && (hv == FALSE || h >= 0.0));
  FUZZ_CHECK(!std::isnan(v) && (v == -1.0 || v >= 0.0) && (vv == FALSE || v >= 0.0));
  return 0;
}
