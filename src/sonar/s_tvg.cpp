/*
 * Subtracts a time-dependent attenuation from a ping's raw samples, and adds it back for the
 * reverse. Both directions pick a curve from the transmit frequency and the mode flags, then move
 * a CurveWalk along its run-length pairs in step with the sample index. The forward pass goes
 * sample by sample while the suppression slope applies, then hands the same walk to a loop that
 * takes whole runs. The flags are atomics loaded when a curve is picked, so a change acts from the
 * next pick on.
 */
#include "sonar/s_tvg.h"

#include <atomic>

namespace {

// Each length must match the array size in the header, because CurveWalk has no other bound when
// it moves to the next pair.
constexpr RLE_TVG_DESCRIPTOR k50kHz{198, TVG_Curve50kHz};
constexpr RLE_TVG_DESCRIPTOR k83kHz{198, TVG_Curve83kHz};
constexpr RLE_TVG_DESCRIPTOR k83kHzIce{198, TVG_Curve83kHzIceMode};
constexpr RLE_TVG_DESCRIPTOR k200kHzIce{198, TVG_Curve200kHzIceMode};
constexpr RLE_TVG_DESCRIPTOR k200kHzClear{198, TVG_CurveClear200kHz};
constexpr RLE_TVG_DESCRIPTOR k1200kHzG2{121, TVG_Curve1200kHzG2};
constexpr RLE_TVG_DESCRIPTOR k800kHz{121, TVG_Curve800kHz};

// Set by the process task's settings, read by the process task and the simulator.
std::atomic<BOOLEAN> s_bIceMode{FALSE};
std::atomic<BOOLEAN> s_b2DTvgOn{FALSE};
std::atomic<BOOLEAN> s_bImagingTvgOn{FALSE};

constexpr U32 kSuppressionEndUs = 8192;

// Walks a curve sample by sample.
class CurveWalk {
 public:
  CurveWalk(const RLE_TVG_DESCRIPTOR* curve, U32 scale) : m_curve(curve), m_scale(scale) {
    // Pair 0 is read without a length check, so a curve needs at least one pair.
    m_end = m_curve->pAttDepthTable[0].u32RunLengthMicroSeconds;
    m_att = scaled(m_curve->pAttDepthTable[0].u8Attenuation);
  }
  U32 attenuation() const { return m_att; }
  // Moves the time on by one sample period.
  void step(U32 periodUs) {
    m_t += periodUs;
    // One period can jump over several short runs, hence a loop. A time equal to m_end still
    // belongs to the run, and the last pair holds for all later times.
    while (m_t > m_end && m_index + 1 < m_curve->u32TableLength) {
      ++m_index;
      m_end += m_curve->pAttDepthTable[m_index].u32RunLengthMicroSeconds;
      m_att = scaled(m_curve->pAttDepthTable[m_index].u8Attenuation);
    }
  }
  U32 time() const { return m_t; }
  // The samples from this one on (at most `limit`) that keep this
  // attenuation: all of them on the curve's last run.
  U32 samples_at_this_attenuation(U32 periodUs, U32 limit) const {
    if (m_index + 1 >= m_curve->u32TableLength || periodUs == 0) return limit;
    // Keeps the unsigned subtraction below from wrapping.
    if (m_t > m_end) return 1;
    // With time 100, run end 350 and period 100 this gives 250 / 100 + 1 = 3: the samples at 100,
    // 200 and 300.
    const U32 left = (m_end - m_t) / periodUs + 1;
    return left < limit ? left : limit;
  }
  // Moves the time on by `count` sample periods: what `count` steps do
  // when the first count - 1 of them stay on this run.
  void step_over(U32 count, U32 periodUs) {
    // count must be at least 1, or count - 1 wraps.
    m_t += (count - 1) * periodUs;
    step(periodUs);
  }

 private:
  // Fixed point with 1024 as one: attenuation 100 at scale 512 becomes 51200 >> 10 = 50. Scales
  // above 1024 can give more than 255, so the result is a U32.
  U32 scaled(U8 a) const { return m_scale != 0 ? (static_cast<U32>(a) * m_scale) >> 10 : a; }
  const RLE_TVG_DESCRIPTOR* m_curve;
  U32 m_scale;
  U32 m_index = 0;
  // Absolute end of the current run: the sum of the run lengths up to m_index.
  U32 m_end = 0;
  U32 m_t = 0;
  U32 m_att = 0;
};

}  // namespace

const RLE_TVG_DESCRIPTOR* const pTvg50kHzTable = &k50kHz;
const RLE_TVG_DESCRIPTOR* const pTvg83kHzTable = &k83kHz;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzTable = &k83kHz;  // one curve for both
const RLE_TVG_DESCRIPTOR* const pTvg83kHzTableIceMode = &k83kHzIce;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzTableIceMode = &k200kHzIce;
const RLE_TVG_DESCRIPTOR* const pTvg200kHzClearTable = &k200kHzClear;
const RLE_TVG_DESCRIPTOR* const pTvg1200kHzTableG2 = &k1200kHzG2;
const RLE_TVG_DESCRIPTOR* const pTvg800kHzTable = &k800kHz;

// Each entry is the attenuation added at time 0; negative ones take some of the curve's
// attenuation away.
const S16 s16SuppressionSlopes[2][10] = {
    {90, 60, 40, 20, 10, 0, -10, -20, -30, -40},
    {130, 110, 100, 90, 80, 60, 40, 20, 10, 0},
};

void S_TVG_vSetIceMode(BOOLEAN b) { s_bIceMode.store(b); }
void S_TVG_TvgRawSonarSet2DMode(BOOLEAN b) { s_b2DTvgOn.store(b); }
void S_TVG_TvgRawSonarSetImagingMode(BOOLEAN b) { s_bImagingTvgOn.store(b); }

const RLE_TVG_DESCRIPTOR* S_TVG_pSelectCurve(U32 f) {
  // The bounds are exclusive and tested upward, so 60000 Hz already falls in the second band. Ice
  // mode leaves the lowest band alone and overrides the 2D flag from 100000 Hz up.
  const BOOLEAN ice = s_bIceMode.load();
  if (f < 60000) return pTvg50kHzTable;
  if (f < 100000) return ice ? pTvg83kHzTableIceMode : pTvg83kHzTable;
  if (ice) return pTvg200kHzTableIceMode;
  if (f < 300000) return s_b2DTvgOn.load() ? pTvg200kHzClearTable : pTvg200kHzTable;
  if (f < 600000) return pTvg1200kHzTableG2;
  return pTvg800kHzTable;
}

void S_TVG_TvgRawSonar(PING_DESCRIPTOR* pPing, const U8* pu8RawData, U8* pu8TvgdData, U8 u8SuppressionLevel,
                       BOOLEAN bUseSuppression, WATER_TYPE eWaterType, U32 u32TvgScale) {
  if (pPing == nullptr || pu8RawData == nullptr || pu8TvgdData == nullptr) return;
  const U32 n = pPing->u32NumberOfSamples < MAX_SAMPLES_PER_PING ? pPing->u32NumberOfSamples : MAX_SAMPLES_PER_PING;
  if (n == 0) return;
  const U32 period =
      pPing->u32SamplePeriodMicroSeconds != 0 ? pPing->u32SamplePeriodMicroSeconds : SAMPLE_PERIOD_MICROSECONDS;
  CurveWalk walk(S_TVG_pSelectCurve(pPing->u32TransmitFrequencyHertz), u32TvgScale);
  U32 i = 0;

  const bool levelKnown = u8SuppressionLevel >= 1 && u8SuppressionLevel <= 10;
  if (bUseSuppression && levelKnown) {
    const S32 s = s16SuppressionSlopes[eWaterType == WATER_SALT_DEEP ? 1 : 0][u8SuppressionLevel - 1];
    // The slope fades linearly: 90 adds 90 at time 0 and 90 * 4096 / 8192 = 45 at 4096 µs. The
    // time test comes first, so the unsigned difference cannot wrap.
    for (; i < n && walk.time() < kSuppressionEndUs; ++i) {
      // Signed division rounds toward zero, as the slope's sign demands.
      S32 total = static_cast<S32>(walk.attenuation()) +
                  s * static_cast<S32>(kSuppressionEndUs - walk.time()) / static_cast<S32>(kSuppressionEndUs);
      if (total >= 256) {
        pu8TvgdData[i] = 0;
      } else {
        // A negative total would brighten the sample above its raw level; at 0 the raw value
        // passes unchanged.
        if (total < 0) total = 0;
        const S32 raw = pu8RawData[i];
        pu8TvgdData[i] = raw > total ? static_cast<U8>(raw - total) : 0;
      }
      walk.step(period);
    }
  }
  // Fast path: the attenuation is constant within a run, which is taken
  // whole (a subtraction that stops at 0, vectorised).
  while (i < n) {
    // Starts at the sample where the suppression loop stopped, or at 0 without one. The count is
    // at least 1 and at most n - i, so the loop advances and stays inside the buffers.
    const U32 count = walk.samples_at_this_attenuation(period, n - i);
    const U32 a = walk.attenuation();
    for (U32 j = i; j < i + count; ++j) {
      const U32 raw = pu8RawData[j];
      pu8TvgdData[j] = raw > a ? static_cast<U8>(raw - a) : 0;
    }
    i += count;
    walk.step_over(count, period);
  }
}

void S_TVG_ReverseTvgSonar(PING_DESCRIPTOR* pPing, const U8* pu8TvgdData, U8* pu8RawData) {
  if (pPing == nullptr || pu8RawData == nullptr || pu8TvgdData == nullptr) return;
  const U32 n = pPing->u32NumberOfSamples < MAX_SAMPLES_PER_PING ? pPing->u32NumberOfSamples : MAX_SAMPLES_PER_PING;
  const U32 period =
      pPing->u32SamplePeriodMicroSeconds != 0 ? pPing->u32SamplePeriodMicroSeconds : SAMPLE_PERIOD_MICROSECONDS;
  if (n == 0) return;
  // Scale 0 means the curve's own attenuations; neither a scale nor a suppression used in the
  // forward pass is undone.
  CurveWalk walk(S_TVG_pSelectCurve(pPing->u32TransmitFrequencyHertz), 0);
  for (U32 i = 0; i < n; ++i) {
    const U32 v = pu8TvgdData[i];
    // A 0 stays 0, since every raw level up to the attenuation ends there and the original is
    // lost. Otherwise 200 with attenuation 100 is capped at 255.
    pu8RawData[i] = v == 0 ? 0 : static_cast<U8>(v + walk.attenuation() > 255 ? 255 : v + walk.attenuation());
    walk.step(period);
  }
}
