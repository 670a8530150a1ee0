// A ping descriptor with its own sample buffers, for the bottom-finding tests.
#pragma once

#include <algorithm>
#include <vector>

#include "sonar/sonar_types.h"

struct TestPing {
  std::vector<U8> raw = std::vector<U8>(MAX_SAMPLES_PER_PING, 0);
  std::vector<U8> tvg = std::vector<U8>(MAX_SAMPLES_PER_PING, 0);
  PING_DESCRIPTOR d{};

  TestPing(BEAM beam, U32 samples, U32 frequencyHz = 200000, U8 transducer = 1) {
    d.Beam = beam;
    d.u32NumberOfSamples = samples;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = SAMPLE_PERIOD_MICROSECONDS;
    d.u32TransmitFrequencyHertz = frequencyHz;
    d.u8Transducer = transducer;
  }
  // The same value in both buffers over [from, to).
  void fill(U32 from, U32 to, U8 value) {
    std::fill(raw.begin() + from, raw.begin() + to, value);
    std::fill(tvg.begin() + from, tvg.begin() + to, value);
  }
  void clear() {
    std::fill(raw.begin(), raw.end(), 0);
    std::fill(tvg.begin(), tvg.end(), 0);
  }
};
