// The running-median threshold curves of the bottom finder.
#include <gtest/gtest.h>

#include <algorithm>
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

}  // namespace
