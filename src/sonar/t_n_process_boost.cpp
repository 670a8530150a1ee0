// Water-column boost of the imaging beams.
#include "sonar/t_n_process_boost.h"

#include <algorithm>

namespace {

constexpr float kMinimumDepthMetres = 5.0f;
constexpr S32 kStepPerLevel = 25;
constexpr U32 kTopSkip = 40;
constexpr U32 kDeepFrom = 140;  // the deep case is b > 140
constexpr U32 kWindow = 100;
constexpr U32 kTaper = 5;

// Per-sample thresholds of the deep case (two past the bottom are written).
U8 s_u8BoostThreshold[MAX_SAMPLES_PER_PING + 2];

U8 threshold_of_mean(U32 mean) { return mean > 220 ? 255 : static_cast<U8>(mean + 35); }

// Adds c to the samples above their threshold, saturating, over [from, to);
// over [to, b) the correction tapers to nothing at the bottom.
template <typename Thr>
void brighten(U8* p, U32 from, U32 e, U32 b, U8 c, Thr thr) {
  const U32 upper = 255u - c;
  for (U32 i = from; i < e; ++i) {
    if (p[i] > thr(i)) p[i] = p[i] < upper ? static_cast<U8>(p[i] + c) : 255;
  }
  for (U32 i = std::max(from, e); i < b; ++i) {
    if (p[i] > thr(i)) {
      const U8 c2 = static_cast<U8>(c * (b - i) / kTaper);
      p[i] = p[i] < 255u - c2 ? static_cast<U8>(p[i] + c2) : 255;
    }
  }
}

}  // namespace

U32 u32RefineDepthEstimate2(const U8* p, U32 N, U32 b) {
  if (b <= 24) return b;
  S64 nstart = b <= 250 ? static_cast<S64>(b) - 30 : (b <= 500 ? static_cast<S64>(b) - 50 : static_cast<S64>(b) - 70);
  nstart = std::max<S64>(nstart, 25);
  if (nstart > static_cast<S64>(N) - 20) return b;
  const S64 nstop = std::min<S64>(static_cast<S64>(b) + 3, static_cast<S64>(N) - 20);
  if (!(nstart + 1 < nstop)) return b;

  U32 nmin = 255, nmax = 0;
  for (S64 i = nstart - 9; i <= nstop + 8; ++i) {
    nmin = std::min<U32>(nmin, p[i]);
    nmax = std::max<U32>(nmax, p[i]);
  }
  const double dmin = static_cast<double>(nmin) * nmin;
  const double dmax = static_cast<double>(nmax) * nmax;
  const double dqstep = (dmax - dmin) / 4.0;
  // The step template: low before, three quarter steps, high after.
  double tmpl[19];
  for (int k = 0; k < 19; ++k) {
    const int off = k - 9;
    tmpl[k] = off <= -2 ? dmin
                        : (off == -1 ? dmin + dqstep
                                     : (off == 0 ? dmin + 2 * dqstep : (off == 1 ? dmin + 3 * dqstep : dmax)));
  }
  double best = 1e11;
  S64 bestC = -1;
  for (S64 c = nstart; c < nstop; ++c) {
    double lse = 0.0;
    for (int k = 0; k < 19; ++k) {
      const double v = static_cast<double>(p[c - 9 + k]);
      const double d = v * v - tmpl[k];
      lse += d * d;
    }
    if (lse < best) {
      best = lse;
      bestC = c;
    }
  }
  return bestC >= 0 ? static_cast<U32>(bestC) : b;
}

BOOLEAN bWaterColBoost(const PING_DESCRIPTOR* ping, U8* p, S32 level) {
  if (ping == nullptr || p == nullptr || level == 0 || !(ping->fDepthMetres >= kMinimumDepthMetres)) return FALSE;
  const U32 n = std::min(ping->u32NumberOfSamples, MAX_SAMPLES_PER_PING);
  const U32 period = ping->u32SamplePeriodMicroSeconds;
  const U32 speed = g_u32SpeedOfSoundInWater;
  if (period == 0 || speed == 0) return FALSE;
  U32 b = (static_cast<U32>(ping->fDepthMetres * 2000000.0f / static_cast<float>(speed)) + period / 2) / period;
  b = u32RefineDepthEstimate2(p, n, b);
  b = std::min(b, n);  // a bottom beyond the samples: the whole ping is water column
  if (b <= 30) return FALSE;
  const U32 e = b - kTaper;
  const S32 corr = kStepPerLevel * level;

  if (corr <= 0) {
    const U8 c = static_cast<U8>(-corr);
    for (U32 i = 0; i < e; ++i) p[i] = p[i] > c ? static_cast<U8>(p[i] - c) : 0;
    for (U32 i = e; i < b; ++i) {
      const U32 c2 = static_cast<U32>(c) * (b - i) / kTaper;
      p[i] = p[i] > c2 ? static_cast<U8>(p[i] - c2) : 0;
    }
    return TRUE;
  }

  const U8 c = static_cast<U8>(corr);
  if (b > kDeepFrom) {
    // A running mean of 100 samples, 35 above it, marks what stands out.
    U32 sum = 0;
    for (U32 i = kTopSkip; i < kTopSkip + kWindow; ++i) sum += p[i];
    U8 last = threshold_of_mean(sum / kWindow);
    std::fill(s_u8BoostThreshold + kTopSkip, s_u8BoostThreshold + 90, last);
    for (U32 i = kDeepFrom + 1; i < b; ++i) {
      sum += p[i - 1];
      sum -= p[i - 1 - kWindow];
      last = threshold_of_mean(sum / kWindow);
      s_u8BoostThreshold[i - 51] = last;
    }
    // The tail from the last centre (one further up than the running loop
    // reaches) to just past the bottom.
    std::fill(s_u8BoostThreshold + (b - 51), s_u8BoostThreshold + b + 2, last);
    brighten(p, kTopSkip, e, b, c, [](U32 i) { return s_u8BoostThreshold[i]; });
    return TRUE;
  }
  // Shallow: one threshold from the peak and the mean of the lower half of the water column.
  U32 peak = 0;
  U32 sum = 0;
  const U32 from = e / 2;
  for (U32 i = from; i < e; ++i) {
    peak = std::max<U32>(peak, p[i]);
    sum += p[i];
  }
  const U32 mean = e > from ? sum / (e - from) : 0;
  const U32 k = std::max<U32>(2 * ((peak - mean) / 3), 35);
  const U32 thr = mean > 255 - k ? 255 : mean + k;
  brighten(p, kTopSkip, e, b, c, [thr](U32) { return thr; });
  return TRUE;
}
