// Time-varied gain (the curves at their given depths, scale, surface-clutter
// suppression, the reverse) and the filters (2-of-2, exponential average,
// noise cut-off, noise removal, noise meter, matched filter).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>
#include <vector>

#include "sonar/s_filter.h"
#include "sonar/s_tvg.h"
#include "sonar/sonar_types.h"
#include "fake_sonar_db.h"

namespace {

struct Ping {
  explicit Ping(U32 hz, U32 samples = 5400, U32 period = SAMPLE_PERIOD_MICROSECONDS)
      : raw(MAX_SAMPLES_PER_PING, 255), out(MAX_SAMPLES_PER_PING, 0) {
    d.u32TransmitFrequencyHertz = hz;
    d.u32NumberOfSamples = samples;
    d.u32SamplePeriodMicroSeconds = period;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = out.data();
  }
  void gain(U8 level = 5, BOOLEAN suppression = FALSE, U32 scale = 0, WATER_TYPE water = WATER_FRESH) {
    S_TVG_TvgRawSonar(&d, raw.data(), out.data(), level, suppression, water, scale);
  }
  PING_DESCRIPTOR d{};
  std::vector<U8> raw;
  std::vector<U8> out;
};

class Gain : public ::testing::Test {
 protected:
  void TearDown() override {
    S_TVG_vSetIceMode(FALSE);
    S_TVG_TvgRawSonarSet2DMode(FALSE);
  }
};

TEST_F(Gain, EveryCurveHasItsGivenAttenuationAtZeroOneFiveTwentyAndAHundredMetres) {
  struct Case {
    const char* curve;
    U32 hz;
    BOOLEAN ice;
    BOOLEAN clear;
    int att[5];
  };
  const Case cases[] = {
      {"50 kHz", 50000, FALSE, FALSE, {200, 200, 139, 110, 72}},
      {"83 kHz", 83000, FALSE, FALSE, {190, 190, 116, 74, 42}},
      {"200 kHz", 200000, FALSE, FALSE, {190, 190, 116, 74, 42}},
      {"83 kHz ice", 83000, TRUE, FALSE, {190, 190, 116, 74, 42}},
      {"200 kHz ice", 200000, TRUE, TRUE, {190, 133, 79, 42, 22}},
      {"200 kHz clear", 200000, FALSE, TRUE, {200, 106, 81, 52, 26}},
      {"455 kHz", 455000, FALSE, FALSE, {180, 122, 48, 9, 5}},
      {"800 kHz", 800000, FALSE, FALSE, {210, 139, 45, 6, 5}},
  };
  const float depths[5] = {0.0f, 1.0f, 5.0f, 20.0f, 100.0f};
  for (const Case& c : cases) {
    S_TVG_vSetIceMode(c.ice);
    S_TVG_TvgRawSonarSet2DMode(c.clear);
    Ping p(c.hz);
    p.gain();
    for (int k = 0; k < 5; ++k) {
      const U32 i = static_cast<U32>(std::lround(depths[k] * 2000000.0 / 1463.0 / 26.0));
      EXPECT_EQ(255 - p.out[i], c.att[k]) << c.curve << " at " << depths[k] << " m";
    }
  }
}

TEST_F(Gain, CurvesFallNeverRise) {
  for (const auto* curve : {pTvg50kHzTable, pTvg83kHzTable, pTvg83kHzTableIceMode, pTvg200kHzTableIceMode,
                            pTvg200kHzClearTable, pTvg1200kHzTableG2, pTvg800kHzTable}) {
    for (U32 i = 1; i < curve->u32TableLength; ++i) {
      EXPECT_LE(curve->pAttDepthTable[i].u8Attenuation, curve->pAttDepthTable[i - 1].u8Attenuation);
    }
  }
  EXPECT_EQ(pTvg200kHzTable, pTvg83kHzTable);
}

TEST_F(Gain, ARawSampleEqualToTheAttenuationGivesZero) {
  Ping p(50000, 4);
  p.raw[0] = 200;
  p.raw[1] = 201;
  p.raw[2] = 0;
  p.gain();
  EXPECT_EQ(p.out[0], 0);
  EXPECT_EQ(p.out[1], 1);
  EXPECT_EQ(p.out[2], 0);
}

TEST_F(Gain, ScaleIsInUnitsOfOneThousandTwentyFourth) {
  Ping p(83000, 4);
  p.gain(5, FALSE, 308);
  EXPECT_EQ(255 - p.out[0], 57);  // 190 x 308 / 1024
  p.gain(5, FALSE, 1);
  EXPECT_EQ(p.out[0], 255);  // every attenuation below 1024 scales to 0
}

TEST_F(Gain, SurfaceClutterSlopeEndsAfter8192Microseconds) {
  // 32 us per sample: 4096 us is sample 128, 8192 us sample 256.
  struct Case {
    U8 level;
    WATER_TYPE water;
    U32 scale;
    int at0, at4096, at8192;
  };
  const Case cases[] = {
      {1, WATER_FRESH, 308, 90, 45, 0},      {1, WATER_SALT_SHALLOW, 308, 90, 45, 0},
      {1, WATER_SALT_DEEP, 308, 130, 65, 0}, {10, WATER_FRESH, 0, -40, -20, 0},
      {6, WATER_FRESH, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    Ping plain(83000, 400, 32);
    Ping supp(83000, 400, 32);
    std::fill(plain.raw.begin(), plain.raw.end(), 250);
    std::fill(supp.raw.begin(), supp.raw.end(), 250);
    plain.gain(c.level, FALSE, c.scale, c.water);
    supp.gain(c.level, TRUE, c.scale, c.water);
    EXPECT_EQ(plain.out[0] - supp.out[0], c.at0) << int(c.level);
    EXPECT_EQ(plain.out[128] - supp.out[128], c.at4096) << int(c.level);
    EXPECT_EQ(plain.out[256] - supp.out[256], c.at8192) << int(c.level);
    EXPECT_EQ(plain.out[300], supp.out[300]);
  }
}

TEST_F(Gain, SuppressionTotalsAboveTheByteGiveZeroAndBelowZeroCountAsZero) {
  Ping p(50000, 2);
  p.gain(1, TRUE);  // 200 + 90 >= 256
  EXPECT_EQ(p.out[0], 0);
  Ping q(50000, 2);
  q.raw[0] = 10;
  q.gain(10, TRUE, 1);  // 0 - 40: counts as 0
  EXPECT_EQ(q.out[0], 10);
  Ping r(50000, 2);
  r.gain(11, TRUE);  // no slope for level 11: no suppression
  EXPECT_EQ(r.out[0], 55);
}

// The gain taken a run of the curve at a time against the curve walked sample
// by sample (each sample at the attenuation of the first run whose end is not
// before its time, the last run's past the curve's end): every curve, sample
// periods shorter and longer than the runs, scales, and after the surface
// clutter's first 8192 microseconds when that is suppressed.
TEST_F(Gain, GainByRunsIsTheGainSampleBySample) {
  struct Curve {
    U32 hz;
    BOOLEAN ice;
    BOOLEAN clear;
  };
  const Curve curves[] = {{50000, FALSE, FALSE}, {83000, FALSE, FALSE}, {83000, TRUE, FALSE},
                          {200000, FALSE, FALSE}, {200000, FALSE, TRUE}, {200000, TRUE, FALSE},
                          {455000, FALSE, FALSE}, {800000, FALSE, FALSE}};
  std::mt19937 rng(78);
  for (const Curve& c : curves) {
    S_TVG_vSetIceMode(c.ice);
    S_TVG_TvgRawSonarSet2DMode(c.clear);
    const RLE_TVG_DESCRIPTOR* curve = S_TVG_pSelectCurve(c.hz);
    for (const U32 period : {1u, 26u, 27u, 333u, 5000u}) {
      for (const U32 scale : {0u, 700u, 1024u, 1500u}) {
        for (const BOOLEAN suppression : {FALSE, TRUE}) {
          Ping p(c.hz, period < 100 ? MAX_SAMPLES_PER_PING : 3001, period);
          for (U32 i = 0; i < p.d.u32NumberOfSamples; ++i) p.raw[i] = static_cast<U8>(rng());
          p.gain(5, suppression, scale);
          const auto scaled = [scale](U8 a) { return scale != 0 ? (static_cast<U32>(a) * scale) >> 10 : a; };
          U32 index = 0;
          U32 end = curve->pAttDepthTable[0].u32RunLengthMicroSeconds;
          U32 t = 0;
          for (U32 i = 0; i < p.d.u32NumberOfSamples; ++i, t += period) {
            while (t > end && index + 1 < curve->u32TableLength) {
              end += curve->pAttDepthTable[++index].u32RunLengthMicroSeconds;
            }
            if (suppression && t < 8192) continue;
            const U32 a = scaled(curve->pAttDepthTable[index].u8Attenuation);
            const U8 want = p.raw[i] > a ? static_cast<U8>(p.raw[i] - a) : 0;
            ASSERT_EQ(want, p.out[i]) << c.hz << " Hz, period " << period << ", scale " << scale << ", sample " << i;
          }
        }
      }
    }
  }
}

TEST_F(Gain, ReverseAddsTheAttenuationBackAndKeepsZero) {
  Ping p(83000, 3);
  p.out[0] = 0;
  p.out[1] = 30;
  p.out[2] = 100;
  S_TVG_ReverseTvgSonar(&p.d, p.out.data(), p.raw.data());
  EXPECT_EQ(p.raw[0], 0);
  EXPECT_EQ(p.raw[1], 220);
  EXPECT_EQ(p.raw[2], 255);
}

class Filters : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    S_FILTER_vResetForTests();
  }
  void TearDown() override {
    S_FILTER_vResetForTests();
    db.uninstall();
  }
  FakeSonarDb& db = FakeSonarDb::instance();
};

TEST_F(Filters, TwoOfTwoPassesARiseOnlyBelowFiveQuarters) {
  const U8 in[3] = {124, 125, 90};
  U8 prev[3] = {100, 100, 100};
  U8 out[3] = {};
  S_FILTER_v2of2Filter(3, in, prev, out, FALSE);
  EXPECT_EQ(out[0], 124);
  EXPECT_EQ(out[1], 100);
  EXPECT_EQ(out[2], 90);
  EXPECT_EQ(prev[1], 125);  // the store takes the input
  U8 prev2[3] = {100, 100, 100};
  S_FILTER_v2of2Filter(3, in, prev2, out, TRUE);  // ice mode: the smaller
  EXPECT_EQ(out[0], 100);
  EXPECT_EQ(out[2], 90);
}

TEST_F(Filters, ExponentialAverageOfFactorThree) {
  U8 in = 255;
  U8 out = 0;
  S_FILTER_vGetExponentialAverageData(1, 0, &in, &out, 3);
  EXPECT_EQ(out, 85);
  in = 102;
  S_FILTER_vGetExponentialAverageData(1, 0, &in, &out, 3);
  ASSERT_EQ(out, 90);
  in = 30;
  S_FILTER_vGetExponentialAverageData(1, 0, &in, &out, 3);
  EXPECT_EQ(out, 70);  // 60 + 10
  // Factor 1 or less does nothing.
  out = 7;
  S_FILTER_vGetExponentialAverageData(1, 0, &in, &out, 1);
  EXPECT_EQ(out, 7);
  S_FILTER_vInitExponentialAverageData();
  S_FILTER_vGetExponentialAverageData(1, 0, &in, &out, 3);
  EXPECT_EQ(out, 10);
}

TEST_F(Filters, NoiseCutOffFollowsTheNoiseFloorSlowly) {
  std::vector<U8> raw(100, 50);
  PING_DESCRIPTOR p{};
  p.Beam = 1;
  p.u32NumberOfSamples = 100;
  p.pu8RawSonarData = raw.data();
  p.u8NoiseLevel = 60;
  p.u8PeakNoiseLevel = 100;
  S_FILTER_sSettings().u32NoiseFilterValue = 25;
  U32 cut = 0;
  vFilterSonarData(&p, &cut);  // target 80, step 20, gain 0.15
  EXPECT_EQ(cut, 3u);
  EXPECT_FLOAT_EQ(S_FILTER_fPreviousNoiseCutoff(1), 3.0f);
  db.set(FOURCC("SSZC"), 40);
  vFilterSonarData(&p, &cut);  // 3 + 20 x 0.15 = 6, raised to the floor
  EXPECT_EQ(cut, 40u);
  EXPECT_FLOAT_EQ(S_FILTER_fPreviousNoiseCutoff(1), 6.0f);
  // A quiet ping (peak - noise below 21) follows faster: gain 0.6.
  db.set(FOURCC("SSZC"), 0);
  p.u8PeakNoiseLevel = 70;  // target 65, d = 59: step 20, 6 + 12
  vFilterSonarData(&p, &cut);
  EXPECT_EQ(cut, 18u);
  // Above the target it falls by 4 % of the distance.
  p.u8NoiseLevel = 0;
  p.u8PeakNoiseLevel = 0;  // target 0, d = -18
  vFilterSonarData(&p, &cut);
  EXPECT_EQ(cut, 17u);  // 18 - 0.72
  // Strength 0: the beam starts again from 0.
  S_FILTER_sSettings().u32NoiseFilterValue = 0;
  vFilterSonarData(&p, &cut);
  EXPECT_EQ(cut, 0u);
  EXPECT_FLOAT_EQ(S_FILTER_fPreviousNoiseCutoff(1), 0.0f);
  // A noise level of 165 or more forces strength 75.
  p.u8NoiseLevel = 170;
  p.u8PeakNoiseLevel = 180;
  vFilterSonarData(&p, &cut);
  EXPECT_GT(cut, 0u);
}

TEST_F(Filters, FilterStageChoosesTheTwoOfTwoAndAveragesTheTwoDimensionalBeams) {
  std::vector<U8> raw(10, 120);
  PING_DESCRIPTOR p{};
  p.Beam = 0;
  p.u32NumberOfSamples = 10;
  p.pu8RawSonarData = raw.data();
  SONAR_FILTER_SETTINGS& s = S_FILTER_sSettings();
  s.u32NoiseFilterMenu = 0;
  s.u32NoiseFilterValue = 0;
  s.bExpAverageSelect = TRUE;
  vFilterSonarData(&p, nullptr);
  EXPECT_FALSE(s.bExpAverageSelect);  // no filter: the raw samples go through
  EXPECT_EQ(S_FILTER_pu8TemporaryStore()[3], 120);
  EXPECT_EQ(S_FILTER_pu8ExpAveragedData()[3], 40);  // 0 x 2/3 + 120/3
  s.u32NoiseFilterMenu = 25;
  raw.assign(10, 200);  // a jump over 5/4 of the previous 120: held back
  vFilterSonarData(&p, nullptr);
  EXPECT_TRUE(s.bExpAverageSelect);
  EXPECT_EQ(S_FILTER_pu8TemporaryStore()[3], 120);
  // Imaging beams are not averaged and do not switch the average on.
  s.bExpAverageSelect = FALSE;
  p.Beam = 2;
  vFilterSonarData(&p, nullptr);
  EXPECT_FALSE(s.bExpAverageSelect);
  // A beam outside the five is refused.
  p.Beam = 255;
  U32 cut = 99;
  vFilterSonarData(&p, &cut);
  EXPECT_EQ(cut, 99u);
}

TEST_F(Filters, NoiseRemovalAndTheBackgroundFilter) {
  const U8 noise[4] = {10, 30, 29, 200};
  U8 data[4] = {1, 2, 3, 4};
  S_FILTER_vNoiseRemoval(4, noise, data, data, 30);
  EXPECT_EQ(data[0], 0);
  EXPECT_EQ(data[1], 2);
  EXPECT_EQ(data[2], 0);
  EXPECT_EQ(data[3], 4);
  const U8 raw[3] = {5, 124, 125};
  U8 prev[3] = {100, 100, 100};
  U8 out[3] = {};
  S_FILTER_vFilterAndNoiseRemoval(3, raw, out, prev, TRUE, 6);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(prev[0], 0);
  EXPECT_EQ(out[1], 124);
  EXPECT_EQ(out[2], 100);
}

TEST_F(Filters, NoiseMeterSkipsTheFirst832Microseconds) {
  std::vector<U8> raw(100, 0);
  for (U32 i = 0; i < 32; ++i) raw[i] = 250;  // 32 x 26 us = 832 us of transmit ring
  for (U32 i = 32; i < 100; ++i) raw[i] = static_cast<U8>(i % 2 == 0 ? 10 : 20);
  PING_DESCRIPTOR p{};
  p.u32NumberOfSamples = 100;
  p.u32SamplePeriodMicroSeconds = 26;
  p.pu8RawSonarData = raw.data();
  U8 peak = 0;
  EXPECT_EQ(S_NOISE_u8Measure(&p, &peak), 15);
  EXPECT_EQ(peak, 20);
  p.u32NumberOfSamples = 1;
  EXPECT_EQ(S_NOISE_u8Measure(&p, &peak), 250);
  p.u32NumberOfSamples = 0;
  EXPECT_EQ(S_NOISE_u8Measure(&p, &peak), 0);
}

TEST_F(Filters, MatchedFilterKeepsShortPulsesAndSmoothsLongOnes) {
  std::vector<U8> in(300, 0);
  for (U32 i = 100; i < 200; ++i) in[i] = 100;
  in[50] = 200;  // a lone spike
  std::vector<U8> out(300, 0);
  // 5 cycles at 200 kHz: class 0, copied.
  S_MATCHEDFILTER_vFilter(in.data(), out.data(), 300, 200000, 5, 1);
  EXPECT_EQ(out, in);
  // 255 cycles stretched 4 at 200 kHz: class 3, a six-sample window.
  S_MATCHEDFILTER_vFilter(in.data(), out.data(), 300, 200000, 255, 4);
  EXPECT_LT(out[50], 50);         // the spike is spread
  EXPECT_NEAR(out[150], 100, 3);  // a long echo keeps its level
  EXPECT_EQ(out[250], 0);
  // In place gives the same.
  std::vector<U8> same = in;
  S_MATCHEDFILTER_vFilter(same.data(), same.data(), 300, 200000, 255, 4);
  EXPECT_EQ(same, out);
}


// The filters without a branch per sample against the loops they replace, one
// division or one test per sample: every factor of the exponential average
// (2 to 255) over 300 pings whose lanes hold 0, 255 or random samples (every
// average value is reached), the 2-of-2 filter in both modes and the noise
// removal in place and apart, at every level from 0 to 255.
TEST_F(Filters, BranchFreeFiltersGiveWhatThePerSampleLoopsGave) {
  std::mt19937 rng(78);
  std::uniform_int_distribution<int> byte(0, 255);
  constexpr U32 kLanes = 256;
  for (U32 F = 2; F <= 255; ++F) {
    S_FILTER_vInitExponentialAverageData();
    std::vector<U8> avg(kLanes, 0), in(kLanes), out(kLanes);
    int differ = 0;
    for (int ping = 0; ping < 300; ++ping) {
      for (U32 i = 0; i < kLanes; ++i) {
        const U32 lane = i % 4;
        in[i] = static_cast<U8>(lane == 0 ? 255 : lane == 1 ? 0 : lane == 2 ? (ping < 150 ? 255 : 0) : byte(rng));
      }
      S_FILTER_vGetExponentialAverageData(kLanes, 1, in.data(), out.data(), static_cast<U8>(F));
      for (U32 i = 0; i < kLanes; ++i) {
        avg[i] = static_cast<U8>((avg[i] * (F - 1)) / F + in[i] / F);
        differ += out[i] != avg[i];
      }
    }
    ASSERT_EQ(0, differ) << "factor " << F;
  }

  std::vector<U8> in(5000), prev(5000), noise(5000);
  for (U32 i = 0; i < in.size(); ++i) {
    in[i] = static_cast<U8>(byte(rng));
    prev[i] = static_cast<U8>(i % 3 == 0 ? in[i] : byte(rng));
    noise[i] = static_cast<U8>(byte(rng));
  }
  for (const BOOLEAN minimum : {FALSE, TRUE}) {
    std::vector<U8> p = prev, out(in.size());
    S_FILTER_v2of2Filter(static_cast<U32>(in.size()), in.data(), p.data(), out.data(), minimum);
    for (U32 i = 0; i < in.size(); ++i) {
      const U32 limit = (static_cast<U32>(prev[i]) * 5) >> 2;
      const U8 want = minimum ? std::min(in[i], prev[i]) : (in[i] < limit ? in[i] : prev[i]);
      ASSERT_EQ(want, out[i]) << i;
      ASSERT_EQ(in[i], p[i]) << i;
    }
  }
  for (U32 level = 0; level <= 255; ++level) {
    std::vector<U8> apart(in.size()), inPlace = in;
    S_FILTER_vNoiseRemoval(static_cast<U32>(in.size()), noise.data(), in.data(), apart.data(), static_cast<U8>(level));
    S_FILTER_vNoiseRemoval(static_cast<U32>(in.size()), noise.data(), inPlace.data(), inPlace.data(),
                           static_cast<U8>(level));
    for (U32 i = 0; i < in.size(); ++i) {
      const U8 want = noise[i] < level ? 0 : in[i];
      ASSERT_EQ(want, apart[i]) << level << " " << i;
      ASSERT_EQ(want, inPlace[i]) << level << " " << i;
    }
  }
}

}  // namespace
