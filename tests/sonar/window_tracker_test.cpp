// The window bottom tracker of the imaging beams and the second-return test.
#include <gtest/gtest.h>

#include "sonar/s_depthalgorithms.h"
#include "sonar/sonar_types.h"

namespace {

constexpr U32 kPeriod = SAMPLE_PERIOD_MICROSECONDS;

TARGETCANDIDATE at_us(U32 microseconds, U64 energy = 1000, U8 raw = 200) {
  TARGETCANDIDATE c{};
  c.u32PeakIndex = microseconds / kPeriod;
  c.u32StartIndex = c.u32PeakIndex;
  c.u64Energy = energy;
  c.u64EnergyTotal = energy;
  c.u8RawPeak = raw;
  return c;
}

U32 us_of_metres(float m) { return static_cast<U32>(m / (SPEED_OF_SOUND_FRESH * 5e-7f)); }

BOTTOMTRACKER locked(U32 depthUs, U32 lockTimeMs) {
  BOTTOMTRACKER t{};
  t.u8LockedCounter = 10;
  t.u32LastLockedDepthMicroseconds = depthUs;
  t.u32PrevTallestDepthMicroseconds = depthUs;
  t.u32LastLockTimeMs = lockTimeMs;
  return t;
}

class WindowTracker : public ::testing::Test {
 protected:
  void SetUp() override { g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH; }
};

TEST_F(WindowTracker, HalfWidthAt10Metres) {
  const U32 prev = us_of_metres(10.0f);
  BOTTOMTRACKER t = locked(prev, 1000);
  TARGETCANDIDATE list[1] = {at_us(prev)};
  S_DEPTHALGORITHMS_u8WindowTest(list, 1, kPeriod, &t, TRUE, 1200, TRUE);
  EXPECT_EQ(t.u32DepthWindowSizeDividedBy2,
            6096000 / SPEED_OF_SOUND_FRESH + prev / 50 + 2 * 609600 / SPEED_OF_SOUND_FRESH);
  // Shallower bases: 1.5 ft above 5 ft, 2.5 ft above 10 ft, 5 ft above 20 ft.
  EXPECT_EQ(S_DEPTHALGORITHMS_u32WindowSize(1000, 0), static_cast<U32>(914400.0 / 1463) + 20);
  EXPECT_EQ(S_DEPTHALGORITHMS_u32WindowSize(3000, 0), static_cast<U32>(1524000.0 / 1463) + 60);
  EXPECT_EQ(S_DEPTHALGORITHMS_u32WindowSize(6000, 0), 3048000u / 1463 + 120);
}

TEST_F(WindowTracker, LockedDepthMovesTenFeetASecond) {
  const U32 prev = us_of_metres(10.0f);
  BOTTOMTRACKER t = locked(prev, 50000);
  TARGETCANDIDATE list[1] = {at_us(prev + us_of_metres(3.0f))};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(list, 1, kPeriod, &t, TRUE, 50100, TRUE), 0);
  // One foot in 100 ms.
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, prev + (6096000 / SPEED_OF_SOUND_FRESH * 100) / 1000);
  EXPECT_EQ(t.u32LastLockTimeMs, 50100u);
  // A candidate within the allowed move is taken outright.
  const U32 now = t.u32LastLockedDepthMicroseconds;
  TARGETCANDIDATE close[1] = {at_us(now + 100 * kPeriod / kPeriod)};
  S_DEPTHALGORITHMS_u8WindowTest(close, 1, kPeriod, &t, TRUE, 50200, TRUE);
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, close[0].u32PeakIndex * kPeriod);
}

TEST_F(WindowTracker, LockHoldsLongerInDeepWater) {
  struct Case {
    float metres;
    U32 keptMs;
  };
  for (const Case& c : {Case{700.0f, 5000}, Case{100.0f, 2500}}) {
    for (U32 elapsed : {c.keptMs, c.keptMs + 1}) {
      const U32 depth = us_of_metres(c.metres);
      BOTTOMTRACKER t = locked(depth, 100000);
      TARGETCANDIDATE list[1] = {at_us(depth * 3)};  // far outside the window
      EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(list, 1, kPeriod, &t, TRUE, 100000 + elapsed, TRUE), 255);
      EXPECT_EQ(t.u8LockedCounter, elapsed == c.keptMs ? 10 : 0) << c.metres << " m after " << elapsed << " ms";
    }
  }
}

TEST_F(WindowTracker, LocksOnTheThirdAgreeingPing) {
  BOTTOMTRACKER t{};
  const U32 depth = us_of_metres(1.0f);
  TARGETCANDIDATE list[1] = {at_us(depth)};
  // The first ping only notes where the strongest echo is; the window then
  // sits around it and every ping agrees.
  for (U32 ping = 1; ping <= 4; ++ping) {
    S_DEPTHALGORITHMS_u8WindowTest(list, 1, kPeriod, &t, TRUE, ping * 100, TRUE);
    EXPECT_EQ(t.u8LockedCounter, ping - 1);
  }
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, list[0].u32PeakIndex * kPeriod);
}

TEST_F(WindowTracker, MuchStrongerEchoWhereTheStrongestWasTakesOver) {
  const U32 lockUs = us_of_metres(20.0f);
  BOTTOMTRACKER t = locked(lockUs, 1000);
  t.u64LockedEnergy = 1000;
  t.u32PrevTallestDepthMicroseconds = us_of_metres(12.0f);
  TARGETCANDIDATE list[2] = {at_us(us_of_metres(12.0f), 20000), at_us(lockUs, 1000)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(list, 2, kPeriod, &t, TRUE, 1100, TRUE), 0);
  EXPECT_EQ(t.u8LockedCounter, 3);
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, list[0].u32PeakIndex * kPeriod);
}

TEST_F(WindowTracker, SameOrEarlierTimeStampGivesNoHugeWindow) {
  const U32 depth = us_of_metres(10.0f);
  const U32 base = 6096000 / SPEED_OF_SOUND_FRESH + depth / 50;
  // The same millisecond: nothing has elapsed.
  BOTTOMTRACKER t = locked(depth, 70000);
  TARGETCANDIDATE far[1] = {at_us(depth * 4)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(far, 1, kPeriod, &t, TRUE, 70000, TRUE), 255);
  EXPECT_EQ(t.u32DepthWindowSizeDividedBy2, base);
  // Reverse playback, 300 ms earlier: the window grows by those 300 ms only.
  t = locked(depth, 70000);
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(far, 1, kPeriod, &t, TRUE, 69700, TRUE), 255);
  EXPECT_EQ(t.u32DepthWindowSizeDividedBy2, base + 3 * 609600 / SPEED_OF_SOUND_FRESH);
  EXPECT_EQ(t.u8LockedCounter, 10);
  // A wrap of the millisecond counter counts as the time that passed.
  EXPECT_EQ(S_DEPTHALGORITHMS_u32ElapsedMs(0xFFFFFF00u, 0x100u), 0x200u);
}

TEST_F(WindowTracker, LongGapsNeitherOverflowTheWindowNorTheMove) {
  const U32 depth = us_of_metres(10.0f);
  // 800 s since the lock: (8000 × 609600) does not fit 32 bits.
  const U32 half = S_DEPTHALGORITHMS_u32WindowSize(depth, 800000);
  EXPECT_EQ(half, static_cast<U32>(6096000 / 1463 + depth / 50 + (8000ull * 609600) / 1463));
  // The ten-feet-a-second move after 20 minutes lets any depth through.
  BOTTOMTRACKER t = locked(depth, 1000);
  TARGETCANDIDATE list[1] = {at_us(depth * 50)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8WindowTest(list, 1, kPeriod, &t, TRUE, 1000 + 1200000, TRUE), 0);
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, list[0].u32PeakIndex * kPeriod);
}

TEST_F(WindowTracker, SecondReturnFindsTheFirstBottom) {
  TARGETCANDIDATE list[2] = {at_us(201 * kPeriod, 5000, 240), at_us(100 * kPeriod, 4000, 150)};
  BOTTOMTRACKER t{};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(list, 2, kPeriod, &t, FALSE, TRUE), 1);
  EXPECT_EQ(t.u32LastLockedDepthMicroseconds, 100 * kPeriod);
  // A weak second return is no proof; nor is one outside 2x ± 12.
  list[0].u8RawPeak = 229;
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(list, 2, kPeriod, &t, FALSE, TRUE), 255);
  list[0] = at_us(212 * kPeriod, 5000, 240);
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(list, 2, kPeriod, &t, FALSE, TRUE), 255);
  // The modified test: strongest at 2P and a third return at 3P.
  TARGETCANDIDATE three[3] = {at_us(200 * kPeriod, 9000), at_us(100 * kPeriod, 100), at_us(300 * kPeriod, 50)};
  EXPECT_EQ(S_DEPTHALGORITHMS_u8SecondReturnTest(three, 3, kPeriod, &t, TRUE, TRUE), 1);
}

}  // namespace
