// The bottom finder: tables, candidate list, tests of a stretch, smoothing,
// display ranges and whole pings through the finder.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numeric>

#include "sonar/s_depth.h"
#include "sonar/sonar_types.h"
#include "fake_sonar_db.h"
#include "test_ping.h"

namespace {

class BottomFinder : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    S_DEPTH_vReset();
  }
  void TearDown() override {
    S_DEPTH_vReset();
    db.uninstall();
  }
  FakeSonarDb& db = FakeSonarDb::instance();
};

// A 200 kHz ping with a quiet water column and a hard bottom at `bottom`.
void paint_bottom(TestPing& p, U32 bottom) {
  p.clear();
  for (U32 i = 0; i < p.d.u32NumberOfSamples; ++i) {
    const U8 v = static_cast<U8>(4 + (i * 7) % 5);
    p.raw[i] = v;
    p.tvg[i] = v;
  }
  for (U32 i = 0; i < 60 && bottom + i < p.d.u32NumberOfSamples; ++i) {
    const U8 v = static_cast<U8>(i < 4 ? 60 + 40 * i : 220 - i);
    p.raw[bottom + i] = v;
    p.tvg[bottom + i] = v;
  }
}

TEST(AntiLogTables, MatchTheirDefinitions) {
  for (int i = 0; i < 256; ++i) {
    const double power = std::round(4294967295.0 * std::pow(10.0, 3.0 * (i - 255) / 85.0));
    const double amplitude = std::round(16.0 * std::pow(2.0, i / 17.0));
    EXPECT_EQ(g_pu32AntiLogTable[i], static_cast<U32>(power)) << i;
    EXPECT_EQ(PU32_ANTI_LOG_TABLE_AMP[i], static_cast<U32>(amplitude)) << i;
  }
}

TEST_F(BottomFinder, SelectDepthRange) {
  struct Case {
    U16 depth;
    UNIT_TYPE units;
    bool ice;
    U16 range;
  };
  const Case cases[] = {
      {8, U_FEET, false, 10},       {2000, U_FEET, false, 1875},
      {8, U_FEET, true, 9},         {1, U_FEET, true, 2},
      {0, U_FEET, true, 6},         {17, U_METRES, false, 24},
      {600, U_METRES, false, 625},  {4, U_FATHOMS, false, 5},
      {300, U_FATHOMS, false, 315}, {8, static_cast<UNIT_TYPE>(0), false, 11},
  };
  for (const Case& c : cases) {
    S_DEPTH_vSetIceMode(c.ice ? TRUE : FALSE);
    EXPECT_EQ(S_DEPTH_u16SelectDepthRange(c.depth, c.units), c.range) << c.depth << " ice " << c.ice;
  }
}

TEST_F(BottomFinder, CandidateListKeepsTheTenStrongest) {
  TARGETCANDIDATE list[BOTTOM_CANDIDATES] = {};
  U32 count = 0;
  for (U32 e = 10; e >= 1; --e) {
    TARGETCANDIDATE c{};
    c.u64Energy = e * 100;
    c.u32PeakIndex = e;
    S_DEPTH_vAddCandidateToList(list, &count, &c, BOTTOM_CANDIDATES);
  }
  ASSERT_EQ(count, 10u);
  TARGETCANDIDATE weak{};
  weak.u64Energy = 50;
  weak.u32PeakIndex = 99;
  S_DEPTH_vAddCandidateToList(list, &count, &weak, BOTTOM_CANDIDATES);
  EXPECT_EQ(list[9].u32PeakIndex, 1u);  // the weaker eleventh is dropped

  TARGETCANDIDATE strong{};
  strong.u64Energy = 550;  // between 600 and 500
  strong.u32PeakIndex = 55;
  S_DEPTH_vAddCandidateToList(list, &count, &strong, BOTTOM_CANDIDATES);
  EXPECT_EQ(count, 10u);
  EXPECT_EQ(list[5].u32PeakIndex, 55u);
  EXPECT_EQ(list[9].u32PeakIndex, 2u);  // the weakest fell off

  // A new candidate goes in front of equal ones; the other key when asked.
  TARGETCANDIDATE equal{};
  equal.u64Energy = 1000;
  equal.u32PeakIndex = 77;
  S_DEPTH_vAddCandidateToList(list, &count, &equal, BOTTOM_CANDIDATES);
  EXPECT_EQ(list[0].u32PeakIndex, 77u);
  EXPECT_EQ(list[1].u32PeakIndex, 10u);

  S_DEPTH_vSetEnergyCriteriaFlag(FALSE);
  TARGETCANDIDATE byTotal{};
  byTotal.u64Energy = 0;
  byTotal.u64EnergyTotal = 1;
  byTotal.u32PeakIndex = 88;
  S_DEPTH_vAddCandidateToList(list, &count, &byTotal, BOTTOM_CANDIDATES);
  EXPECT_EQ(list[0].u32PeakIndex, 88u);  // all others have total energy 0
}

TEST_F(BottomFinder, ElongationByZoneFrequencyAndTransducer) {
  struct Case {
    U32 hz;
    U8 transducer;
    float peakFeet;
    U32 lengthUs;
    bool kept;
  };
  const Case cases[] = {
      {200000, 1, 5.0f, 150, false},                                  // zone A at 200 kHz needs 200 µs
      {455000, 1, 5.0f, 150, true},                                   // 455 kHz without down imaging: 100 µs
      {455000, 28, 5.0f, 150, false},                                 // with down imaging: 200 µs
      {200000, 27, 5.0f, 100, true},                                  // the ice transducer: 100 µs
      {200000, 1, 15.0f, 399, false},                                 // zone B: 400 µs
      {200000, 1, 15.0f, 400, true},  {83000, 1, 30.0f, 799, false},  // zone C at low frequency: 800 µs
      {83000, 1, 30.0f, 800, true},   {250000, 1, 30.0f, 26, true},   // exactly 250 kHz: no minimum
      {800000, 28, 30.0f, 26, true},                                  // 500 kHz and up: no minimum
  };
  for (const Case& c : cases) {
    TestPing p(BEAM_200KHZ, 3000, c.hz, c.transducer);
    TARGETCANDIDATE cand{};
    cand.u32PeakIndex = S_DEPTH_u32SampleOfFeet(&p.d, c.peakFeet);
    cand.u32ElongationMicroSeconds = c.lengthUs;
    EXPECT_EQ(S_DEPTH_bElongationTest(&cand, &p.d) != FALSE, c.kept) << c.hz << " Hz, " << c.peakFeet << " ft";
  }
}

TEST_F(BottomFinder, SampleOfFeetCountsTheKeelOffset) {
  TestPing p(BEAM_200KHZ, 3000);
  // One foot is 609600 / 1463 = 416.7 µs: 10 ft = 4166 µs = sample 160 (rounded).
  EXPECT_EQ(S_DEPTH_u32SampleOfFeet(&p.d, 10.0f), 160u);
  p.d.fDepthOffsetFeet = 10.0f;
  EXPECT_EQ(S_DEPTH_u32SampleOfFeet(&p.d, 10.0f), 321u);
}

TEST_F(BottomFinder, NoiseTestCountsCrossings) {
  std::vector<U8> data(400, 0);
  const U8 thr[1] = {50};
  // A clean stretch: one rise, no fall inside.
  std::fill(data.begin() + 100, data.begin() + 200, 80);
  EXPECT_FALSE(S_DEPTH_bNoiseTest(data.data(), thr, FALSE, 100, 200));
  // Alternating around the threshold: a crossing every sample.
  for (U32 i = 100; i < 200; ++i) data[i] = (i % 2) ? 80 : 20;
  EXPECT_TRUE(S_DEPTH_bNoiseTest(data.data(), thr, FALSE, 100, 200));
  // A crossing every 4 samples over a short stretch: (stop − start) < 3 × crossings.
  for (U32 i = 100; i < 140; ++i) data[i] = (i / 2) % 2 ? 80 : 20;
  EXPECT_TRUE(S_DEPTH_bNoiseTest(data.data(), thr, FALSE, 100, 140));
  // Equal to the threshold changes nothing.
  std::fill(data.begin() + 100, data.begin() + 200, 50);
  EXPECT_FALSE(S_DEPTH_bNoiseTest(data.data(), thr, FALSE, 100, 200));
}

TEST_F(BottomFinder, SmoothingOverHalfASecond) {
  const BEAM b = BEAM_200KHZ;
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 100, 10000), 100u);
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 100, 10100), 100u);
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 100, 10200), 100u);
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 100, 10300), 100u);
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 0, 10400), 100u);
  // The ring holds 10100..10400 and the newest: at 10799 the 10300 entry is 499 ms old.
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 0, 10799), 100u);
  // Now the ring holds 10200 (100), 10300 (100), 10400 (0), 10799 (0), 10800 (0):
  // both non-zero entries are 500 ms old or more.
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 0, 10800), 0u);
  // Weighted towards the recent: (W − age) weights.
  S_DEPTH_vReset();
  S_DEPTH_u32SmoothDepthIndex(b, 100, 20000);
  // maxAge is 20100 (never written slots): W = 500; weights 400 (100) and 500 (200).
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 200, 20100), (100u * 400 + 200u * 500 + 450) / 900);
  // Every slot stamped the same millisecond: the newest index stands.
  S_DEPTH_vReset();
  for (int i = 0; i < 5; ++i) S_DEPTH_u32SmoothDepthIndex(b, 300, 0);
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 310, 0), 310u);
  // After 39.8 days the age of a never-written slot plus a quarter of it is
  // 2^32 exactly: the window must still be 500 ms, not wrap to 0.
  S_DEPTH_vReset();
  const U32 late = 3435973837u;
  S_DEPTH_u32SmoothDepthIndex(b, 100, late - 100);
  EXPECT_EQ(S_DEPTH_u32SmoothDepthIndex(b, 200, late), (100u * 400 + 200u * 500 + 450) / 900);
  // Beams keep their own rings.
  U32 depth[5], stamp[5];
  S_DEPTH_vGetSmoothingRing(BEAM_LOW_FREQUENCY, depth, stamp);
  EXPECT_EQ(std::accumulate(depth, depth + 5, 0u), 0u);
}

TEST_F(BottomFinder, AllZeroPingTouchesNoTrackerNorRing) {
  // A locked 2D tracker and a filled smoothing ring.
  for (U32 n : {300u, 301u, 2000u}) {
    S_DEPTH_vReset();
    TestPing first(BEAM_200KHZ, 2000);
    paint_bottom(first, 800);
    first.d.u32TimeStampMilliSeconds = 5000;
    S_DEPTH_u32FindDepth(&first.d, 1000, 0);  // initialises the trackers
    BottomTracker2018* t = S_DEPTH_pBottomTracker(BEAM_200KHZ);
    t->u32LockCount = 18;
    const BottomTracker2018 before = *t;
    U32 ringBefore[5], stampBefore[5];
    S_DEPTH_vGetSmoothingRing(BEAM_200KHZ, ringBefore, stampBefore);

    TestPing zero(BEAM_200KHZ, n);
    zero.d.u32TimeStampMilliSeconds = 5100;
    EXPECT_EQ(S_DEPTH_u32FindDepth(&zero.d, 1000, 0), 0u) << n;
    EXPECT_EQ(std::memcmp(t, &before, sizeof before), 0) << n;
    U32 ring[5], stamp[5];
    S_DEPTH_vGetSmoothingRing(BEAM_200KHZ, ring, stamp);
    EXPECT_TRUE(std::equal(ring, ring + 5, ringBefore)) << n;
    EXPECT_TRUE(std::equal(stamp, stamp + 5, stampBefore)) << n;
  }
}

TEST_F(BottomFinder, MeanThresholdUpTo300SamplesThenTheCurve) {
  TestPing p(BEAM_LOW_FREQUENCY, 300, 83000);
  for (U32 i = 0; i < 301; ++i) p.tvg[i] = static_cast<U8>(i % 3 == 0 ? 0 : 20 + i / 3);
  U64 sum = 0;
  U32 count = 0;
  for (U32 i = 0; i < 300; ++i) {
    if (p.tvg[i] != 0) {
      sum += p.tvg[i];
      ++count;
    }
  }
  S_DEPTH_u32FindDepth(&p.d, 0, 0);
  EXPECT_EQ(S_DEPTH_pu8Threshold()[0], static_cast<U8>((sum + count - 1) / count));
  const U8 meanThreshold = S_DEPTH_pu8Threshold()[0];

  p.d.u32NumberOfSamples = 301;
  S_DEPTH_u32FindDepth(&p.d, 0, 0);
  std::vector<U8> curve(MAX_SAMPLES_PER_PING, 0);
  S_DEPTH_vMedianThresholdDepthDep2018b(&p.d, curve.data(), p.tvg.data());
  EXPECT_TRUE(std::equal(curve.begin(), curve.begin() + 301, S_DEPTH_pu8Threshold()));
  EXPECT_NE(S_DEPTH_pu8Threshold()[0], meanThreshold);
}

TEST_F(BottomFinder, StartIndexHalvedOnlyWithoutSaturatedRingDown) {
  // A short ping (mean threshold 250) with a strong stretch at samples 17..40.
  TestPing p(BEAM_SIDE_LEFT, 300, 800000);
  p.fill(17, 41, 250);
  const U32 start = 32 * SAMPLE_PERIOD_MICROSECONDS;
  S_DEPTH_u32FindDepth(&p.d, start, 0);
  // The search began at 16: the stretch starts where the eight-sample
  // average first lies wholly in it (21), and the window tracker saw it there.
  EXPECT_EQ(S_DEPTH_pWindowTracker(BEAM_SIDE_LEFT)->u32PrevTallestDepthMicroseconds, 21u * SAMPLE_PERIOD_MICROSECONDS);

  S_DEPTH_vReset();
  p.fill(5, 7, 250);  // samples 5 and 6 above 240: the ring-down is saturated
  S_DEPTH_u32FindDepth(&p.d, start, 0);
  // The search starts at 32: the stretch is cut at 32 and its peak is its first sample.
  EXPECT_EQ(S_DEPTH_pWindowTracker(BEAM_SIDE_LEFT)->u32PrevTallestDepthMicroseconds, 32u * SAMPLE_PERIOD_MICROSECONDS);
}

TEST_F(BottomFinder, NearTheSurfaceOnlyAStrongEchoCounts) {
  struct Case {
    U32 samples;
    float peakFeet;
    U8 rawPeak;
    bool kept;
  };
  const Case cases[] = {
      {2000, 3.0f, 231, true},  {2000, 3.0f, 230, false},  // a long ping needs more than 230
      {1000, 3.0f, 211, true},  {1000, 3.0f, 210, false},  // a short one more than 210
      {1000, 4.0f, 230, false}, {1000, 4.0f, 231, true},   // at the 4-foot sample itself: more than 230
      {1000, 5.0f, 150, true},                             // below 4 feet a weaker echo counts
  };
  for (const Case& c : cases) {
    S_DEPTH_vReset();
    TestPing p(BEAM_SIDE_LEFT, c.samples, 800000, 26);
    const U32 peak = S_DEPTH_u32SampleOfFeet(&p.d, c.peakFeet);
    p.fill(peak - 20, peak + 20, 100);
    std::fill(p.tvg.begin() + peak - 20, p.tvg.begin() + peak + 20, 200);
    p.raw[peak] = c.rawPeak;
    S_DEPTH_u32FindDepth(&p.d, 0, 0);
    const U32 seen = S_DEPTH_pWindowTracker(BEAM_SIDE_LEFT)->u32PrevTallestDepthMicroseconds;
    EXPECT_EQ(seen, c.kept ? peak * SAMPLE_PERIOD_MICROSECONDS : 0u)
        << c.samples << " samples, " << c.peakFeet << " ft, raw " << int(c.rawPeak);
  }
}

TEST_F(BottomFinder, FollowsABottomAndStatesTheLock) {
  TestPing p(BEAM_200KHZ, 3000);
  paint_bottom(p, 1200);
  U32 firstSteady = 0;
  U32 depthUs = 0;
  for (U32 ping = 1; ping <= 40; ++ping) {
    p.d.u32TimeStampMilliSeconds = 100000 + ping * 100;
    depthUs = S_DEPTH_u32FindDepth(&p.d, 1220000 / SPEED_OF_SOUND_FRESH, 0);
    if (firstSteady == 0 && S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount >= 16) firstSteady = ping;
  }
  const U32 index = depthUs / SAMPLE_PERIOD_MICROSECONDS;
  // The leading edge of the echo, which rises over samples 1200 to 1204.
  EXPECT_GE(index, 1199u);
  EXPECT_LE(index, 1205u);
  // The lock count climbs one a ping from the history's start: locked on the 17th ping.
  EXPECT_EQ(firstSteady, 17u);
  EXPECT_EQ(S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, 20u);
}

TEST_F(BottomFinder, NoCandidateLowersTheLockGracefully) {
  TestPing p(BEAM_200KHZ, 3000);
  paint_bottom(p, 1200);
  for (U32 ping = 1; ping <= 25; ++ping) {
    p.d.u32TimeStampMilliSeconds = ping * 100;
    S_DEPTH_u32FindDepth(&p.d, 1000, 0);
  }
  ASSERT_EQ(S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, 20u);
  // Only the quiet water column: no stretch is long enough to be a candidate.
  paint_bottom(p, 5000);
  S_DEPTH_u32FindDepth(&p.d, 1000, 0);
  EXPECT_EQ(S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, 19u);
  S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount = 10;
  S_DEPTH_vDecraseLockCount(&p.d, TRUE);
  EXPECT_EQ(S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, 7u);
  S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount = 3;
  S_DEPTH_vDecraseLockCount(&p.d, TRUE);
  EXPECT_EQ(S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, 0u);
}

}  // namespace
