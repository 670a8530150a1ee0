// The bottom tracker of the 2D beams: median filter and lock, multiple
// returns, the lock window and the strongest-echo watch.
#include <gtest/gtest.h>

#include <vector>

#include "sonar/s_depth.h"
#include "fake_sonar_db.h"
#include "test_ping.h"

namespace {

// A candidate whose stretch is centred on its peak and starts near the
// surface (so the leading-edge search leaves the peak where it is).
TARGETCANDIDATE cand(U32 peak, U64 energy) {
  TARGETCANDIDATE c{};
  c.u32StartIndex = 10;
  c.u32StopIndex = 2 * peak - 10;
  c.u32PeakIndex = peak;
  c.u64Energy = energy;
  c.u64EnergyTotal = energy;
  return c;
}

BottomTracker2018 fresh() {
  BottomTracker2018 t{};
  t.u32PeakHistIndex = PEAK_HISTORY_EMPTY;
  return t;
}

BottomTracker2018 locked_at(U32 peak, U32 lock) {
  BottomTracker2018 t = fresh();
  S_DEPTH_u32MedianFilt(peak, &t);
  t.u32LockCount = lock;
  t.u32LastPeakIndex = peak;
  return t;
}

class Tracker2D : public ::testing::Test {
 protected:
  void SetUp() override {
    S_DEPTH_vReset();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
  }
  TestPing ping{BEAM_200KHZ, 4000};
};

TEST_F(Tracker2D, FreshFilterReportsFromTheFifthAgreeingPing) {
  BottomTracker2018 t = fresh();
  EXPECT_EQ(S_DEPTH_u32MedianFilt(500, &t), 500u);  // starts the history
  for (int i = 0; i < 4; ++i) EXPECT_EQ(S_DEPTH_u32MedianFilt(502, &t), 1u) << i;
  EXPECT_EQ(S_DEPTH_u32MedianFilt(501, &t), 501u);
  EXPECT_EQ(t.u32LockCount, 5u);
}

TEST_F(Tracker2D, FilterDisagreementCostsByLockLevel) {
  struct Case {
    U32 lock;
    U32 after;
    U32 answer;  // 0: the median
  };
  // An outlier at 900 against a history of 500.
  const Case cases[] = {{20, 19, 500}, {18, 17, 500}, {16, 13, 0}, {8, 5, 0}, {6, 3, 1}, {3, 0, 1}};
  for (const Case& c : cases) {
    BottomTracker2018 t = locked_at(500, c.lock);
    const U32 got = S_DEPTH_u32MedianFilt(900, &t);
    EXPECT_EQ(t.u32LockCount, c.after) << c.lock;
    EXPECT_EQ(got, c.answer == 0 ? 500u : c.answer) << c.lock;
  }
  // At 20 the comparison is with the three previous picks, and the answer the followed index.
  BottomTracker2018 t = locked_at(500, 20);
  t.u32LastPeakIndex = 505;
  EXPECT_EQ(S_DEPTH_u32MedianFilt(900, &t), 505u);
  EXPECT_EQ(S_DEPTH_u32MedianFilt(498, &t), 498u);
  EXPECT_EQ(t.u32LockCount, 20u);
}

TEST_F(Tracker2D, HalfDepthEchoNeedsAnEighthOfTheEnergy) {
  const U64 strong = 8000000;
  for (const auto& [weak, chosen] : std::vector<std::pair<U64, U8>>{{strong / 8, 1}, {strong / 8 - 1, 0}}) {
    TARGETCANDIDATE list[2] = {cand(300, strong), cand(148, weak)};
    BottomTracker2018 t = fresh();
    EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 2, &t), chosen) << weak;
  }
}

TEST_F(Tracker2D, MultipleReturnPatternMustRepeat20LockedPings) {
  BottomTracker2018 t = locked_at(300, 18);
  for (int i = 1; i <= 19; ++i) {
    TARGETCANDIDATE list[2] = {cand(300, 8000), cand(149, 4000)};
    ASSERT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 2, &t), 0) << i;
    ASSERT_EQ(t.u32LockCount, 18u);
    ASSERT_EQ(t.u32PatternInLockCount, static_cast<U32>(i));
  }
  TARGETCANDIDATE list[2] = {cand(300, 8000), cand(149, 4000)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 2, &t), 1);
  EXPECT_EQ(t.u32LockCount, 15u);  // the lock is left
}

TEST_F(Tracker2D, PatternPointingElsewhereRestarts) {
  BottomTracker2018 t = locked_at(300, 18);
  for (int i = 0; i < 10; ++i) {
    TARGETCANDIDATE list[2] = {cand(300, 8000), cand(121, 4000)};
    S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 2, &t);
  }
  TARGETCANDIDATE list[3] = {cand(300, 8000), cand(200, 100), cand(122, 4000)};
  S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 3, &t);
  EXPECT_EQ(t.u32PatternInLockCount, 11u);  // 122 is within 20 % of 121
  // 154 is at half of 300 too, but not within 20 % of 122: the count restarts.
  TARGETCANDIDATE other[2] = {cand(300, 8000), cand(154, 4000)};
  S_DEPTH_u8DepthAlgorithmsWindowTest2018(other, &ping.d, 2, &t);
  EXPECT_EQ(t.u32PatternInLockCount, 1u);
  // No pattern at all: the count falls by one.
  TARGETCANDIDATE none[1] = {cand(300, 8000)};
  S_DEPTH_u8DepthAlgorithmsWindowTest2018(none, &ping.d, 1, &t);
  EXPECT_EQ(t.u32PatternInLockCount, 0u);
}

TEST_F(Tracker2D, NothingNearTheLockTakesOrHolds) {
  // A strongest candidate not beyond 2.5 times the lock is taken at once.
  BottomTracker2018 t = locked_at(1000, 18);
  TARGETCANDIDATE near[1] = {cand(1300, 5000)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(near, &ping.d, 1, &t), 0);

  // Beyond: held (255, the followed index back to the history median) until the 50th such ping.
  t = locked_at(1000, 18);
  for (int i = 1; i <= 49; ++i) {
    t.u32LastPeakIndex = 990;
    TARGETCANDIDATE far[1] = {cand(2600, 5000)};
    ASSERT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(far, &ping.d, 1, &t), 255) << i;
    ASSERT_EQ(t.u32LastPeakIndex, 1000u);
  }
  TARGETCANDIDATE far[1] = {cand(2600, 5000)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(far, &ping.d, 1, &t), 0);
  EXPECT_EQ(t.u32ReverseHoldCount, 50u);

  // A shallow lock never holds.
  t = locked_at(140, 18);
  TARGETCANDIDATE deep[1] = {cand(2600, 5000)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(deep, &ping.d, 1, &t), 0);
}

TEST_F(Tracker2D, StrongerShallowEchoSittingStillTakesOver) {
  BottomTracker2018 t = locked_at(1000, 20);
  int switched = -1;
  for (int i = 1; i <= 8 && switched < 0; ++i) {
    TARGETCANDIDATE list[2] = {cand(600, 3000000), cand(1000, 100000)};
    S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 2, &t);
    if (t.u32LockCount == 14) switched = i;
  }
  // Five pings in place to build up, the sixth compares (14 times the tracked energy).
  EXPECT_EQ(switched, 7);
  EXPECT_EQ(t.u32PeakHistIndex, PEAK_HISTORY_EMPTY);
}

TEST_F(Tracker2D, LargeEnergiesAreComparedIn64Bits) {
  // The tracked energy times 14 is beyond 32 bits: wrapped, it would look
  // smaller than the strongest echo's and switch to it.
  const U32 tracked = 0x20000000;
  const U32 strongest = 3500000000u;
  BottomTracker2018 t = locked_at(1000, 20);
  t.u32EnergyTrackedPeak = tracked;
  t.u32EnergyPeakZero = strongest;
  t.u32PeakZeroPeakIndex = 600;
  t.u32PeakZeroPeakCnt = 5;
  TARGETCANDIDATE list[2] = {cand(600, strongest), cand(1000, tracked)};
  EXPECT_EQ(S_DEPTH_u8DepthAlgorithmsWindowTest2018(list, &ping.d, 2, &t), 1);
  EXPECT_EQ(t.u32LockCount, 20u);
  EXPECT_EQ(t.u32EnergyTrackedPeak, tracked);
}

TEST_F(Tracker2D, LeadingEdgeOfTheAveragedEcho) {
  // The averaged raw samples rise in one step at 700; the stretch starts
  // earlier and peaks later.
  U8* avg = S_DEPTH_pu8ExpAveragedData(BEAM_200KHZ);
  std::fill(avg, avg + 700, 10);
  std::fill(avg + 700, avg + 900, 200);
  TARGETCANDIDATE list[1] = {cand(750, 1000)};
  list[0].u32StartIndex = 680;
  EXPECT_EQ(S_DEPTH_u32RefinePeakLocation(list, &ping.d, 0), 700u);
  // A start past the peak is its own answer.
  list[0].u32StartIndex = 760;
  EXPECT_EQ(S_DEPTH_u32RefinePeakLocation(list, &ping.d, 0), 760u);
}

TEST_F(Tracker2D, MedianFindIsTheSixthSmallest) {
  BottomTracker2018 t = fresh();
  const U32 values[11] = {9, 1, 8, 2, 7, 3, 6, 4, 5, 11, 10};
  std::copy(values, values + 11, t.u32PeakHist);
  EXPECT_EQ(S_DEPTH_u32MedianFind(&t), 6u);
  EXPECT_TRUE(std::equal(values, values + 11, t.u32PeakHist));
}

}  // namespace
