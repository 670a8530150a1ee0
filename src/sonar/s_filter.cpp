/*
 * Cleans the samples of one ping at a time, with each beam's memory of earlier pings held in
 * file-wide arrays. vFilterSonarData moves the beam's cut-off toward the noise, then writes the
 * two-ping result or a plain copy to the temporary store, from which the averaged copy is made for
 * beams up to BEAM_200KHZ. Both stores are shared by the beams, so they have to be read before the
 * next ping is filtered. A beam's pings must come in order, as each is compared with the raw
 * samples before it.
 */
#include "sonar/s_filter.h"

#include <algorithm>
#include <array>
#include <cstring>

#include "sonar/sonar_services.h"

namespace {

SONAR_FILTER_SETTINGS s_settings;

U8 s_u8ExponentialAverageData[NUMBER_OF_BEAMS][MAX_SAMPLES_PER_PING];
U8 s_u8PreviousRawData[NUMBER_OF_BEAMS][MAX_SAMPLES_PER_PING];
U8 s_u8TemporaryStore[MAX_SAMPLES_PER_PING];
U8 s_u8ExpAveragedData[MAX_SAMPLES_PER_PING];
float s_fPreviousNoiseCutoff[NUMBER_OF_BEAMS];

// Kernel of class L (row L - 1): a moving sum over a window of min(2L, 64)
// samples whose weights add up to about 128, so that the output keeps the
// input's scale; a longer pulse spreads its echo over more samples and is
// gathered by a longer window.
struct Weights {
  S8 w[127][64];
  constexpr Weights() : w{} {
    for (int row = 0; row < 127; ++row) {
      // Class 1 has 2 weights of 64; class 3 has 6 of 21, which add up to 126; from class 32 on it
      // is 64 weights of 2.
      const int width = std::min(2 * (row + 1), 64);
      const int each = 128 / width;
      for (int k = 0; k < width; ++k) w[row][k] = static_cast<S8>(each > 127 ? 127 : each);
    }
  }
};
constexpr Weights kWeights;

U32 zero_cutoff() {
  U32 v = 0;
  sonar_svc::fetch_u32(FOURCC("SSZC"), &v);
  return v;
}

}  // namespace

const S8 (&as8FilterWeights)[127][64] = kWeights.w;

SONAR_FILTER_SETTINGS& S_FILTER_sSettings() { return s_settings; }
U8* S_FILTER_pu8TemporaryStore() { return s_u8TemporaryStore; }
U8* S_FILTER_pu8ExpAveragedData() { return s_u8ExpAveragedData; }
float S_FILTER_fPreviousNoiseCutoff(BEAM beam) { return beam < NUMBER_OF_BEAMS ? s_fPreviousNoiseCutoff[beam] : 0.0f; }

void vFilterSonarData(PING_DESCRIPTOR* p, U32* pu32NoiseCutoff) {
  if (p == nullptr || p->Beam >= NUMBER_OF_BEAMS) return;
  const BEAM beam = p->Beam;
  const U32 count = std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  U32 v = s_settings.u32NoiseFilterValue;
  if (p->u8NoiseLevel >= 165) v = std::max<U32>(v, 75);

  // The smoothed cut-off advances only when the caller asks for it; a null pointer leaves the
  // beam's value untouched.
  if (pu32NoiseCutoff != nullptr) {
    const U32 floor = zero_cutoff();
    if (v != 0) {
      const S32 noise = p->u8NoiseLevel;
      const S32 peak = p->u8PeakNoiseLevel;
      // Strength 25 aims halfway from noise to peak, 75 half as far again beyond the peak: noise
      // 40 and peak 60 give about 50 and 70.
      const S32 target = static_cast<S32>(static_cast<float>(noise) +
                                          static_cast<float>(peak - noise) * 0.02f * static_cast<float>(v));
      const S32 d = static_cast<S32>(static_cast<float>(target) - s_fPreviousNoiseCutoff[beam]);
      S32 step;
      float gain;
      // Rises are capped at 20 a ping before the gain, falls are not. With the peak 30 above the
      // noise, a target 50 higher adds 3, while one 50 lower takes off 2.
      if (d > 0) {
        step = d >= 21 ? 20 : d;
        gain = peak - noise >= 21 ? 0.15f : 0.6f;
      } else {
        step = d;
        gain = 0.04f;
      }
      float cut = s_fPreviousNoiseCutoff[beam] + static_cast<float>(step) * gain;
      if (cut < 0.0f) cut = 0.0f;
      s_fPreviousNoiseCutoff[beam] = cut;
      *pu32NoiseCutoff = std::max(static_cast<U32>(cut), floor);
    } else {
      s_fPreviousNoiseCutoff[beam] = 0.0f;
      *pu32NoiseCutoff = floor;
    }
  }

  if (v != 0 || s_settings.u32NoiseFilterMenu != 0) {
    S_FILTER_v2of2Filter(count, p->pu8RawSonarData, s_u8PreviousRawData[beam], s_u8TemporaryStore,
                         s_settings.bMinFilter);
    if (beam <= BEAM_200KHZ) s_settings.bExpAverageSelect = TRUE;
  } else {
    s_settings.bExpAverageSelect = FALSE;
    std::memcpy(s_u8TemporaryStore, p->pu8RawSonarData, count);
    // Kept up to date with the filter off too, so that the first ping after it is switched on
    // meets its real predecessor.
    std::memcpy(s_u8PreviousRawData[beam], p->pu8RawSonarData, count);
  }
  if (beam <= BEAM_200KHZ) {
    S_FILTER_vGetExponentialAverageData(count, beam, s_u8TemporaryStore, s_u8ExpAveragedData,
                                        static_cast<U8>(std::min<U32>(s_settings.u32ExpAverageFactor, 255)));
  }
}

void S_FILTER_vInitExponentialAverageData() {
  std::memset(s_u8ExponentialAverageData, 0, sizeof s_u8ExponentialAverageData);
}

// A factor of 0 or 1 leaves both the average and the output untouched. From a cleared average, a
// steady 200 with factor 3 gives 66, 110 and 139.
void S_FILTER_vGetExponentialAverageData(U32 n, BEAM Beam, const U8* in, U8* out, U8 F) {
  if (in == nullptr || out == nullptr || F <= 1 || n == 0 || Beam >= NUMBER_OF_BEAMS) return;
  n = std::min(n, MAX_SAMPLES_PER_PING);
  U8* avg = s_u8ExponentialAverageData[Beam];
  // (a x (F - 1)) / F + v / F without a division per sample, so that the
  // loop vectorises: (a x (F - 1)) / F = a - ceil(a / F), and each quotient
  // of a value below 512 by F is (x x m) >> 17 with m = ceil(2^17 / F),
  // exact because (m x F - 2^17) x 511 < 2^17.
  const U32 m = ((1u << 17) + F - 1u) / F;
  const U32 up = F - 1u;
  for (U32 i = 0; i < n; ++i) {
    const U32 a = avg[i];
    const U32 v = in[i];
    const U8 next = static_cast<U8>(a - (((a + up) * m) >> 17) + ((v * m) >> 17));
    avg[i] = next;
    out[i] = next;
  }
}

// prev receives the raw sample, not the filtered one, so an echo that persists passes on its
// second ping. After 40 the limit is 50: 49 passes, while 50 is replaced by 40.
void S_FILTER_v2of2Filter(U32 n, const U8* in, U8* prev, U8* out, BOOLEAN bMinFilter) {
  if (bMinFilter) {
    for (U32 i = 0; i < n; ++i) {
      out[i] = std::min(in[i], prev[i]);
      prev[i] = in[i];
    }
    return;
  }
  // Both samples read whatever the test says: a select, not a branch.
  for (U32 i = 0; i < n; ++i) {
    const U8 now = in[i];
    const U8 before = prev[i];
    const U32 limit = (static_cast<U32>(before) * 5) >> 2;
    out[i] = now < limit ? now : before;
    prev[i] = now;
  }
}

void S_FILTER_vFilterAndNoiseRemoval(U32 n, const U8* raw, U8* out, U8* prev, BOOLEAN b2Of2, U8 background) {
  for (U32 i = 0; i < n; ++i) {
    if (raw[i] < background) {
      out[i] = 0;
      // With the previous sample at 0 the limit is 0 as well, so under the 2-of-2 filter an echo
      // must exceed the background on two pings running.
      prev[i] = 0;
    } else if (b2Of2) {
      const U32 limit = (static_cast<U32>(prev[i]) * 5) >> 2;
      out[i] = raw[i] < limit ? raw[i] : prev[i];
      prev[i] = raw[i];
    } else {
      out[i] = raw[i];
      prev[i] = raw[i];
    }
  }
}

void S_FILTER_vNoiseRemoval(U32 n, const U8* noise, const U8* in, U8* out, U8 level) {
  // A mask rather than a branch: the sample is read whatever the noise says.
  for (U32 i = 0; i < n; ++i) {
    const U8 keep = static_cast<U8>(noise[i] < level ? 0x00 : 0xFF);
    out[i] = static_cast<U8>(in[i] & keep);
  }
}

U8 S_NOISE_u8Measure(const PING_DESCRIPTOR* p, U8* pu8Max) {
  if (pu8Max != nullptr) *pu8Max = 0;
  if (p == nullptr || p->u32NumberOfSamples == 0 || p->pu8RawSonarData == nullptr) return 0;
  const U32 count = std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  const U32 period = p->u32SamplePeriodMicroSeconds != 0 ? p->u32SamplePeriodMicroSeconds : SAMPLE_PERIOD_MICROSECONDS;
  // At 26 µs this skips 32 samples. The cap at count - 1 leaves a shorter ping its last sample and
  // keeps the divisor below from being 0.
  const U32 skip = std::min(count - 1, 832 / period);
  U32 sum = 0;
  U8 peak = 0;
  for (U32 i = skip; i < count; ++i) {
    sum += p->pu8RawSonarData[i];
    peak = std::max(peak, p->pu8RawSonarData[i]);
  }
  if (pu8Max != nullptr) *pu8Max = peak;
  return static_cast<U8>(std::min<U32>(sum / (count - skip), 255));
}

void S_MATCHEDFILTER_vFilter(const U8* in, U8* out, U32 len, U32 f, U8 cycles, U8 stretch) {
  if (in == nullptr || out == nullptr || f == 0) return;
  // This is the stretched pulse length in µs divided by 1664 and rounded: 100 cycles at 200000 Hz
  // stretched by 10 last 5000 µs, class 3. The cap is the number of kernel rows.
  const U64 num = static_cast<U64>(stretch) * cycles * 1000000u + static_cast<U64>(f) * 832u;
  const U32 L = static_cast<U32>(std::min<U64>(num / (static_cast<U64>(f) * 1664u), 127));
  if (L < 2) {
    if (in != out) std::memmove(out, in, len);
    return;
  }
  const S8* w = as8FilterWeights[L - 1];
  for (U32 i = 0; i < len; ++i) {
    // The window looks forward from i, so filtering in place never reads an overwritten sample.
    // Near the end fewer weights apply, and the output sinks.
    const U32 taps = std::min<U32>(64, len - i);
    S32 s = 0;
    for (U32 k = 0; k < taps; ++k) s += static_cast<S32>(in[i + k]) * w[k];
    out[i] = s >= 32768 ? 255 : (s <= -128 ? 0 : static_cast<U8>(s / 128));
  }
}

// State that a later change carries from ping to ping has to be cleared here too, or one test
// would affect the next.
void S_FILTER_vResetForTests() {
  s_settings = SONAR_FILTER_SETTINGS{};
  S_FILTER_vInitExponentialAverageData();
  std::memset(s_u8PreviousRawData, 0, sizeof s_u8PreviousRawData);
  std::memset(s_u8TemporaryStore, 0, sizeof s_u8TemporaryStore);
  std::memset(s_u8ExpAveragedData, 0, sizeof s_u8ExpAveragedData);
  std::fill(std::begin(s_fPreviousNoiseCutoff), std::end(s_fPreviousNoiseCutoff), 0.0f);
}
