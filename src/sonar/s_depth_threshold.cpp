// Detection threshold curves of the bottom finder: running medians of the
// gain-corrected samples follow the slowly varying background, so anything
// well above the curve is a target.
#include <algorithm>
#include <cstdlib>

#include "sonar/s_depth.h"
#include "sonar/s_transducer.h"

namespace {

constexpr U32 kWindowPlaces = 25;
constexpr U32 kMedianPlace = 12;
constexpr U8 kFloor = 10;

U8 u8Array2018[31];   // window of the depth-dependent builder
U8 u8ArrayFixed[31];  // window of the fixed-window builder

U8 clamp_u8(S32 v) { return static_cast<U8>(std::clamp<S32>(v, 0, 255)); }

U8 window_median(U8* window, const U8* data, U32 start, U32 skip, U32 n) {
  S_DEPTH_vMemCopyWithStep(window, data, start, skip, n);
  return S_DEPTH_u8GetKthSmallest(window, kWindowPlaces, kMedianPlace);
}

// Straight line from element `from` to element `to` (exclusive) in 16.16 fixed point.
void interpolate(U8* thr, S32 from, S32 to, S32 step) {
  const S32 base = thr[from];
  const S32 slope = ((static_cast<S32>(thr[to]) - base) * 65536) / step;
  for (S32 j = from + 1; j < to; ++j) thr[j] = clamp_u8(base + ((slope * (j - from)) >> 16));
}

}  // namespace

void S_DEPTH_vMemCopyWithStep(U8* window, const U8* data, U32 start, U32 skip, U32 n) {
  for (U32 k = 0; k < kWindowPlaces; ++k) {
    const U64 offset = static_cast<U64>(k) * skip;
    window[k] = (start < n && offset < n - start) ? data[start + offset] : 0;
  }
}

U8 S_DEPTH_u8GetKthSmallest(U8* a, U32 length, U32 k) {
  if (length == 0) return 0;
  k = std::min(k, length - 1);
  S32 lo = 0;
  S32 hi = static_cast<S32>(length) - 1;
  const S32 want = static_cast<S32>(k);
  while (lo < hi) {
    const U8 pivot = a[want];
    S32 i = lo;
    S32 j = hi;
    do {
      while (a[i] < pivot) ++i;
      while (pivot < a[j]) --j;
      if (i <= j) {
        std::swap(a[i], a[j]);
        ++i;
        --j;
      }
    } while (i <= j);
    if (j < want) lo = i;
    if (want < i) hi = j;
  }
  return a[want];
}

void S_DEPTH_vMedianThresholdDepthDep2018b(const PING_DESCRIPTOR* p, U8* thr, const U8* D) {
  const S32 n = static_cast<S32>(std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING));
  const U8* R = p->pu8RawSonarData;
  const U32 un = static_cast<U32>(n);

  const U8 first = std::max(window_median(u8Array2018, D, 0, 10, un), kFloor);
  std::fill(thr, thr + 122, first);

  S32 skip = 10, half = 120, length = 250, step = 20, prev = 120, t = 140;
  while (t < n - half) {
    const U8 v =
        std::max(window_median(u8Array2018, D, static_cast<U32>(t - half), static_cast<U32>(skip), un), kFloor);
    thr[t] = v;
    interpolate(thr, prev, t, step);
    if (t < n / 2) {
      // The window widens with depth, down to half the ping.
      if (step != 50) step = std::min(((t - 120) * 30 - 600) / 360 + 20, 50);
      if (t <= 500) {
        skip = ((t - 120) * 20 - 400) / 360 + 10;
      } else if (t <= 1499) {
        skip = (t - 500) / 25 + 30;
      }
      half = 12 * skip;
      length = 25 * skip;
    }
    prev = t;
    t += step;
  }
  for (S32 i = prev + 1; i < n; ++i) thr[i] = thr[prev];

  // Raise the curve by the mean excess of the samples above it.
  U64 sumAbs = 0, sumAbove = 0;
  S64 countAbove = 0;
  // Without a branch per sample: the sums of 32-bit lanes (at most 89,000
  // samples of 255 each) that the compiler can vectorise.
  {
    U32 abs32 = 0, above32 = 0, count32 = 0;
    for (S32 i = 120; i < n - half; ++i) {
      const S32 d = static_cast<S32>(D[i]) - thr[i];
      const S32 pos = d > 0 ? d : 0;
      abs32 += static_cast<U32>(pos + pos - d);  // |d|
      above32 += static_cast<U32>(pos);
      count32 += d > 0 ? 1u : 0u;
    }
    sumAbs = abs32;
    sumAbove = above32;
    countAbove = count32;
  }
  if (n - length > 0) {
    if (countAbove == 0) {
      countAbove = n - 120 - half;
      sumAbove = sumAbs;
    }
    if (countAbove > 0) {
      const U8 offset = static_cast<U8>(static_cast<S64>(sumAbove) / countAbove);
      for (S32 i = 0; i < n; ++i) thr[i] = static_cast<U8>(std::min(thr[i] + offset, 255));
    }
  }

  // Near-field ramp: lets echoes close to the surface through more easily,
  // more so when the ring-down saturates the receiver.
  const S32 m = std::min(n, 200);
  S32 saturated = 0;
  if (m > 30) {
    for (S32 i = 30; i < m && saturated <= 10; ++i) {
      if (R[i] == 255) ++saturated;
    }
  }
  S32 base = 0;
  if (saturated > 10) {
    base = thr[0] < 31 ? 0 : thr[0] - 30;
  } else {
    base = thr[0] < 16 ? 0 : thr[0] - 15;
  }
  const S32 slope = ((static_cast<S32>(thr[200]) - base) * 65536) / 200;
  for (S32 j = 0; j < 150; ++j) thr[j] = clamp_u8(base + ((slope * j) >> 16));
}

void S_DEPTH_vMedianThreshold(const PING_DESCRIPTOR* p, U8* thr, const U8* D) {
  const S32 n = static_cast<S32>(std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING));
  const U32 un = static_cast<U32>(n);
  const S32 skip = n > 850 ? 30 : 10;
  const S32 step = n > 850 ? 50 : 20;
  const S32 half = 12 * skip;
  const S32 length = 25 * skip;
  // A transducer that reads hot has its medians and the lines between them scaled down.
  const bool scaled = S_TRANSDUCER_sFacts(p->u8Transducer).bScaledMedians;
  const auto value_of = [scaled](S32 median) {
    const S32 v = scaled ? static_cast<S32>(static_cast<float>(median) * 0.58823526f) : median;
    return static_cast<U8>(std::max<S32>(std::min<S32>(v, 255), kFloor));
  };

  const U8 firstMedian = window_median(u8ArrayFixed, D, 0, static_cast<U32>(skip), un);
  const U8 first = value_of(firstMedian);
  for (S32 i = 0; i <= half && i < static_cast<S32>(MAX_SAMPLES_PER_PING); ++i) thr[i] = first;

  // The lines run between the window values, or between the raw medians
  // when they are scaled (each point of the line is then scaled itself).
  const auto basis_of = [scaled, &value_of](S32 median) {
    return scaled ? median : static_cast<S32>(value_of(median));
  };
  S32 prevCentre = -1;
  S32 prevMedian = basis_of(firstMedian);
  U8 last = first;
  for (S32 start = 1; start < n - length; start += step) {
    const S32 median = basis_of(window_median(u8ArrayFixed, D, static_cast<U32>(start), static_cast<U32>(skip), un));
    const S32 centre = start + half;
    last = scaled ? value_of(median) : static_cast<U8>(median);
    thr[centre] = last;
    if (prevCentre >= 0) {
      const S32 slope = ((median - prevMedian) * 65536) / step;
      for (S32 j = prevCentre + 1; j < centre; ++j) thr[j] = value_of(prevMedian + ((slope * (j - prevCentre)) >> 16));
    }
    prevCentre = centre;
    prevMedian = median;
  }
  const S32 tailFrom = prevCentre >= 0 ? prevCentre + 1 : half + 1;
  for (S32 i = tailFrom; i < n; ++i) thr[i] = last;

  // Raise by the mean absolute deviation from the curve.
  U64 sum = 0;
  for (S32 i = half; i < n - half; ++i) sum += static_cast<U64>(std::abs(static_cast<S32>(thr[i]) - D[i]));
  if (n - length > 0) {
    const U8 offset = static_cast<U8>(sum / static_cast<U64>(n - length));
    for (S32 i = 0; i < n; ++i) thr[i] = static_cast<U8>(std::min(thr[i] + offset, 255));
  }
}
