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

// The medians of the depth-dependent curve are taken many windows at a time
// through a fixed network of compare-exchanges (Batcher's odd-even merge sort
// of 32 wires, keeping the comparators among the first 25: the other seven
// stand for values above all others and never move). Each comparator works on
// one byte of every window of a batch at once, so it vectorises and never
// branches on the data.
constexpr U32 kBatch = 16;
// One byte of each of kBatch windows: a vector of the machine (SSE2, NEON).
using Lanes = U8 __attribute__((vector_size(kBatch)));

struct Comparator {
  U8 lo;
  U8 hi;
};

constexpr U32 count_comparators(bool store, Comparator* out) {
  constexpr U32 n = 32;
  U32 count = 0;
  for (U32 p = 1; p < n; p <<= 1) {
    for (U32 k = p; k >= 1; k >>= 1) {
      for (U32 j = k % p; j + k < n; j += 2 * k) {
        for (U32 i = 0; i < k && i + j + k < n; ++i) {
          const U32 a = i + j;
          const U32 b = i + j + k;
          if (a / (2 * p) != b / (2 * p) || b >= kWindowPlaces) continue;
          if (store) out[count] = Comparator{static_cast<U8>(a), static_cast<U8>(b)};
          ++count;
        }
      }
    }
  }
  return count;
}

constexpr U32 kAllComparators = count_comparators(false, nullptr);

// Only the comparators on which the median's wire depends (found backwards
// from it) are kept.
struct MedianNetwork {
  Comparator c[kAllComparators]{};
  U32 count = 0;
  constexpr MedianNetwork() {
    Comparator all[kAllComparators]{};
    count_comparators(true, all);
    bool needed[kWindowPlaces]{};
    needed[kMedianPlace] = true;
    bool keep[kAllComparators]{};
    for (U32 i = kAllComparators; i-- > 0;) {
      if (!needed[all[i].lo] && !needed[all[i].hi]) continue;
      keep[i] = true;
      needed[all[i].lo] = needed[all[i].hi] = true;
    }
    for (U32 i = 0; i < kAllComparators; ++i) {
      if (keep[i]) c[count++] = all[i];
    }
  }
};

constexpr MedianNetwork kMedianNetwork{};
static_assert(kAllComparators > 100 && kMedianNetwork.count < kAllComparators);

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

void S_DEPTH_vWindowMedians(const U8* data, U32 n, const U32* starts, const U32* skips, U32 count, U8* medians) {
  // Lane l of w[k] holds element k of window `first + l`.
  Lanes w[kWindowPlaces];
  for (U32 first = 0; first < count; first += kBatch) {
    const U32 lanes = std::min(kBatch, count - first);
    for (U32 k = 0; k < kWindowPlaces; ++k) w[k] = Lanes{};
    for (U32 l = 0; l < lanes; ++l) {
      const U32 start = starts[first + l];
      const U64 skip = skips[first + l];
      if (start < n && (kWindowPlaces - 1) * skip < n - start) {
        const U8* from = data + start;
        for (U32 k = 0; k < kWindowPlaces; ++k) w[k][l] = from[k * skip];
      } else {
        for (U32 k = 0; k < kWindowPlaces; ++k) {
          const U64 offset = k * skip;
          w[k][l] = (start < n && offset < n - start) ? data[start + offset] : 0;
        }
      }
    }
    for (U32 i = 0; i < kMedianNetwork.count; ++i) {
      const Lanes a = w[kMedianNetwork.c[i].lo];
      const Lanes b = w[kMedianNetwork.c[i].hi];
      const auto less = a < b;
      w[kMedianNetwork.c[i].lo] = less ? a : b;
      w[kMedianNetwork.c[i].hi] = less ? b : a;
    }
    for (U32 l = 0; l < lanes; ++l) medians[first + l] = w[kMedianPlace][l];
  }
}

void S_DEPTH_vMedianThresholdDepthDep2018b(const PING_DESCRIPTOR* p, U8* thr, const U8* D) {
  const S32 n = static_cast<S32>(std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING));
  const U8* R = p->pu8RawSonarData;
  const U32 un = static_cast<U32>(n);

  // Where the windows lie depends on the ping's length only: they are laid
  // out first, their medians taken together, and the curve drawn through them.
  // Window 0 is the first one, of the element before the curve starts.
  constexpr U32 kMostWindows = MAX_SAMPLES_PER_PING / 20 + 2;
  static U32 starts[kMostWindows];
  static U32 skips[kMostWindows];
  static S32 centres[kMostWindows];
  static S32 steps[kMostWindows];
  static U8 medians[kMostWindows];
  starts[0] = 0;
  skips[0] = 10;
  U32 windows = 1;
  S32 skip = 10, half = 120, length = 250, step = 20, t = 140;
  while (t < n - half) {
    starts[windows] = static_cast<U32>(t - half);
    skips[windows] = static_cast<U32>(skip);
    centres[windows] = t;
    steps[windows] = step;
    ++windows;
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
    t += step;
  }
  S_DEPTH_vWindowMedians(D, un, starts, skips, windows, medians);

  const U8 first = std::max(medians[0], kFloor);
  std::fill(thr, thr + 122, first);
  S32 prev = 120;
  for (U32 i = 1; i < windows; ++i) {
    thr[centres[i]] = std::max(medians[i], kFloor);
    interpolate(thr, prev, centres[i], steps[i]);
    prev = centres[i];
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
