// The running-median threshold curves of the bottom finder.
#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <vector>

#include "sonar/s_depth.h"
#include "test_ping.h"

namespace {

std::vector<U8> curve_of(TestPing& p) {
  std::vector<U8> thr(MAX_SAMPLES_PER_PING, 0);
  S_DEPTH_vMedianThresholdDepthDep2018b(&p.d, thr.data(), p.tvg.data());
  return thr;
}

TEST(ThresholdCurve, KthSmallestIsTheMedian) {
  U8 window[25];
  for (U32 trial = 0; trial < 50; ++trial) {
    std::vector<U8> v(25);
    for (U32 i = 0; i < 25; ++i) v[i] = static_cast<U8>((i * 37 + trial * 11) % 251);
    std::copy(v.begin(), v.end(), window);
    std::vector<U8> sorted = v;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(S_DEPTH_u8GetKthSmallest(window, 25, 12), sorted[12]);
  }
}

TEST(ThresholdCurve, WindowCopyStopsAtTheEnd) {
  std::vector<U8> data(100);
  for (U32 i = 0; i < 100; ++i) data[i] = static_cast<U8>(i);
  U8 window[25];
  S_DEPTH_vMemCopyWithStep(window, data.data(), 10, 10, 100);
  EXPECT_EQ(window[0], 10);
  EXPECT_EQ(window[8], 90);
  EXPECT_EQ(window[9], 0);  // 10 + 90 is past the 100 samples
  EXPECT_EQ(window[24], 0);
}

TEST(ThresholdCurve, ZeroPingGivesTheFloorRaisedByItsDeviation) {
  TestPing p(BEAM_200KHZ, 1000);
  const std::vector<U8> thr = curve_of(p);
  // Windows of 10 everywhere; no sample above: the mean deviation (10) raises it to 20.
  for (U32 i = 200; i < 1000; ++i) ASSERT_EQ(thr[i], 20) << i;
  // The near-field ramp starts 15 below element 0 and rises towards element 200.
  EXPECT_EQ(thr[0], 5);
  EXPECT_LT(thr[100], 20);
  EXPECT_GT(thr[100], 5);
}

TEST(ThresholdCurve, WindowCentresOf301Samples) {
  TestPing p(BEAM_LOW_FREQUENCY, 301);
  // A ramp: the median of each window is the sample at its centre.
  for (U32 i = 0; i < 301; ++i) p.tvg[i] = static_cast<U8>(20 + i / 2);
  const std::vector<U8> thr = curve_of(p);
  // Centres 140, 160 and 180 (values 90, 100, 110 before one common raise);
  // the near-field ramp covers 0 to 149, the line from 140 shows at 150.
  EXPECT_EQ(thr[160] - thr[150], 5);
  EXPECT_EQ(thr[180] - thr[160], 10);
  EXPECT_EQ(thr[170] - thr[160], 5);  // the line between two centres
  // Past the last centre every element takes its value: 200 is not a centre.
  for (U32 i = 181; i < 301; ++i) ASSERT_EQ(thr[i], thr[180]) << i;
}

TEST(ThresholdCurve, SaturatedNearFieldStartsLower) {
  for (U32 saturated : {10u, 11u}) {
    TestPing p(BEAM_200KHZ, 1000);
    std::fill(p.tvg.begin(), p.tvg.begin() + 1000, 40);
    std::fill(p.raw.begin() + 30, p.raw.begin() + 30 + saturated, 255);
    const std::vector<U8> thr = curve_of(p);
    // Windows of 40, the deviation raise (none above) is 0: element 200 stays 40 ... and
    // element 0 (40 before the ramp) starts the ramp 15 or 30 below it.
    EXPECT_EQ(thr[0], saturated > 10 ? 10 : 25) << saturated;
    EXPECT_EQ(thr[200], 40);
  }
}

TEST(ThresholdCurve, RaiseSaturatesAt255) {
  TestPing p(BEAM_200KHZ, 2000);
  // A loud background with every other sample much louder: the median sits on
  // the background and the mean excess is large.
  for (U32 i = 0; i < 2000; ++i) p.tvg[i] = (i % 2) ? 250 : 230;
  const std::vector<U8> thr = curve_of(p);
  // Medians of 230 or 250 plus an excess of 20: never beyond 255.
  for (U32 i = 150; i < 2000; ++i) ASSERT_LE(thr[i], 255);
  EXPECT_EQ(*std::max_element(thr.begin() + 150, thr.begin() + 2000), 255);
}

TEST(ThresholdCurve, CurveFollowsADeepeningBackground) {
  TestPing p(BEAM_200KHZ, 20000);
  for (U32 i = 0; i < 20000; ++i) p.tvg[i] = static_cast<U8>(30 + i / 200);
  // A short strong echo does not move the median.
  std::fill(p.tvg.begin() + 5000, p.tvg.begin() + 5040, 250);
  const std::vector<U8> thr = curve_of(p);
  EXPECT_LT(thr[5020], 200);
  EXPECT_GT(thr[15000], thr[5000]);
}

TEST(ThresholdCurve, FixedWindowCurve) {
  TestPing p(BEAM_200KHZ, 800);
  for (U32 i = 0; i < 800; ++i) p.tvg[i] = 60;
  std::vector<U8> thr(MAX_SAMPLES_PER_PING, 0);
  S_DEPTH_vMedianThreshold(&p.d, thr.data(), p.tvg.data());
  for (U32 i = 0; i < 800; ++i) ASSERT_EQ(thr[i], 60) << i;  // no deviation: no raise
  // Transducer 8 reads hot: 60 × 0.588 = 35, then raised by the deviation from 60 (25).
  p.d.u8Transducer = 8;
  S_DEPTH_vMedianThreshold(&p.d, thr.data(), p.tvg.data());
  EXPECT_EQ(thr[400], 35 + 25);
  // Longer pings use the wider spacing; all-zero data floors at 10 and raises by 10.
  TestPing q(BEAM_200KHZ, 2000);
  S_DEPTH_vMedianThreshold(&q.d, thr.data(), q.tvg.data());
  EXPECT_EQ(thr[1000], 20);
}

// The curve as it was drawn before the medians were batched: each window
// copied and its median selected in turn, the curve drawn as it goes.
U8 window_median(const U8* data, U32 start, U32 skip, U32 n) {
  U8 window[25];
  S_DEPTH_vMemCopyWithStep(window, data, start, skip, n);
  return S_DEPTH_u8GetKthSmallest(window, 25, 12);
}

U8 clamp_u8(S32 v) { return static_cast<U8>(std::clamp<S32>(v, 0, 255)); }

void interpolate(U8* thr, S32 from, S32 to, S32 step) {
  const S32 base = thr[from];
  const S32 slope = ((static_cast<S32>(thr[to]) - base) * 65536) / step;
  for (S32 j = from + 1; j < to; ++j) thr[j] = clamp_u8(base + ((slope * (j - from)) >> 16));
}

constexpr U8 kFloor = 10;

void one_window_at_a_time_curve(const PING_DESCRIPTOR* p, U8* thr, const U8* D) {
  const S32 n = static_cast<S32>(std::min(p->u32NumberOfSamples, MAX_SAMPLES_PER_PING));
  const U8* R = p->pu8RawSonarData;
  const U32 un = static_cast<U32>(n);

  const U8 first = std::max(window_median(D, 0, 10, un), kFloor);
  std::fill(thr, thr + 122, first);

  S32 skip = 10, half = 120, length = 250, step = 20, prev = 120, t = 140;
  while (t < n - half) {
    const U8 v =
        std::max(window_median(D, static_cast<U32>(t - half), static_cast<U32>(skip), un), kFloor);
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

// Each window's median against the copy-and-select of one window: batches cut
// short and full (1, 31, 32, 33 and 100 windows), windows that run past the
// end or start beyond it, and data with few distinct values (many ties).
TEST(ThresholdCurve, WindowMediansAreEachWindowsKthSmallest) {
  std::mt19937 rng(7812);
  for (const U32 values : {2u, 4u, 256u}) {
    std::vector<U8> data(5000);
    for (U8& v : data) v = static_cast<U8>(rng() % values * (255 / (values - 1)));
    for (const U32 count : {1u, 31u, 32u, 33u, 100u}) {
      std::vector<U32> starts(count), skips(count);
      for (U32 i = 0; i < count; ++i) {
        starts[i] = static_cast<U32>(rng() % 5200);
        skips[i] = static_cast<U32>(1 + rng() % 250);
      }
      starts[0] = 0;
      std::vector<U8> medians(count + 1, 0xA5);
      S_DEPTH_vWindowMedians(data.data(), 5000, starts.data(), skips.data(), count, medians.data());
      for (U32 i = 0; i < count; ++i) {
        ASSERT_EQ(window_median(data.data(), starts[i], skips[i], 5000), medians[i])
            << values << " values, window " << i << " of " << count;
      }
      EXPECT_EQ(medians[count], 0xA5) << "written past the last window";
    }
  }
}

// The batched curve against the one drawn window by window, over pings of
// every kind of length (the shortest the finder uses, around the widening's
// steps and the longest) holding noise, a background rising with depth, a
// bottom echo and a saturated near field.
TEST(ThresholdCurve, BatchedCurveIsTheCurveDrawnWindowByWindow) {
  std::mt19937 rng(78);
  for (const U32 n : {301u, 302u, 521u, 1000u, 1499u, 1500u, 2000u, 3001u, 20000u, 47111u, 88999u, 89000u}) {
    for (int kind = 0; kind < 3; ++kind) {
      TestPing p(BEAM_200KHZ, n);
      for (U32 i = 0; i < n; ++i) {
        const U32 noise = rng() % 40;
        const U32 background = kind == 0 ? 0 : 20 + i * 100 / n;
        p.tvg[i] = static_cast<U8>(std::min<U32>(kind == 2 ? rng() % 256 : background + noise, 255));
        p.raw[i] = i < 60 && kind == 1 ? 255 : p.tvg[i];
      }
      if (n > 2000) std::fill(p.tvg.begin() + n / 2, p.tvg.begin() + n / 2 + n / 50, 240);
      std::vector<U8> want(MAX_SAMPLES_PER_PING, 0), got(MAX_SAMPLES_PER_PING, 0);
      one_window_at_a_time_curve(&p.d, want.data(), p.tvg.data());
      S_DEPTH_vMedianThresholdDepthDep2018b(&p.d, got.data(), p.tvg.data());
      ASSERT_EQ(want, got) << n << " samples, kind " << kind;
    }
  }
}

}  // namespace
