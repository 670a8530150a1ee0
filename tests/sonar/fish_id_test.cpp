// Fish identification: the sizing by peak and sensitivity, the symmetry and
// length tests of an echo, the six strongest kept, the search depth by water
// type and beam, the merge of two beams' fish and the slope table.
#include <gtest/gtest.h>

#include <vector>

#include "sonar/s_fishid.h"
#include "sonar/s_transducer.h"
#include "support/database_env.h"
#include "fake_sonar_db.h"
#include "support/svc_fixture.h"
#include "test_ping.h"

namespace {

class FishId : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    speed = g_u32SpeedOfSoundInWater;
    transducer = S_TRANSDUCER_u8CurrentTransducer();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    S_TRANSDUCER_vSet2DTransducer(1);
  }
  void TearDown() override {
    g_u32SpeedOfSoundInWater = speed;
    S_TRANSDUCER_vSet2DTransducer(transducer);
    db.uninstall();
    test_support::end_virtual_clock();
  }

  // A 200 kHz ping of 20 transmit cycles (100 µs: echoes of 6 to 48
  // samples qualify) whose bottom lies at sample 2000 at 1463 m/s, with a
  // ring-down over the first 40 samples.
  static TestPing ping(BEAM beam = BEAM_200KHZ, U32 samples = 3000) {
    TestPing p(beam, samples, beam == BEAM_200KHZ ? 200000 : 83000);
    p.d.u8TransmitCycles = 20;
    p.fill(0, 40, 120);
    p.d.fDepthMetres = 38.04f;  // 52,003 µs: sample 2000
    if (samples > 2000) p.fill(2000, std::min<U32>(samples, 2100), 200);
    return p;
  }
  // An echo `len` samples long at `at`: a plateau of 20 with its maximum at
  // `offset` samples from the start.
  static void echo(TestPing& p, U32 at, U32 len, U32 offset, U8 peak) {
    p.fill(at, at + len, 20);
    p.fill(at + offset, at + offset + 1, peak);
  }
  static FISH_TARGET_LIST scan(TestPing& p, WATER_TYPE water = WATER_FRESH, U8 sensitivity = 10) {
    // The descriptor points at the buffers of the copy it now lives in.
    p.d.pu8RawSonarData = p.raw.data();
    p.d.pu8TvgdData = p.tvg.data();
    FISH_TARGET_LIST list{};
    list.u8NumberOfTargets = 99;  // overwritten
    S_FISHID_vScanForFish(&list, &p.d, water, sensitivity);
    return list;
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  U32 speed = 0;
  U8 transducer = 0;
};

TEST_F(FishId, PeaksSizeTheFishAtSensitivityTenInFreshWaterOn200kHz) {
  // Row 56/72/88, maximum 175: peaks above 3*56/4 = 42 and below 5*175/4 = 218.
  struct Case {
    U8 peak;
    int size;  // -1: no fish
  };
  const Case cases[] = {{90, 2}, {89, 2},  {88, 1},  {80, 1},  {73, 1},  {72, 0},   {60, 0},
                        {43, 0}, {42, -1}, {41, -1}, {40, -1}, {217, 2}, {218, -1}, {219, -1}};
  for (const Case& c : cases) {
    TestPing p = ping();
    echo(p, 500, 10, 5, c.peak);
    const FISH_TARGET_LIST list = scan(p);
    if (c.size < 0) {
      EXPECT_EQ(list.u8NumberOfTargets, 0) << int(c.peak);
      continue;
    }
    ASSERT_EQ(list.u8NumberOfTargets, 1) << int(c.peak);
    const FISH_TARGET& t = list.target[0];
    EXPECT_EQ(t.u8Size, c.size) << int(c.peak);
    EXPECT_EQ(t.u8Peak, c.peak);
    EXPECT_EQ(t.u32DepthInSamples, 505u);
    EXPECT_EQ(t.beam, BEAM_200KHZ);
    EXPECT_FALSE(t.bIgnoreThisFish);
    EXPECT_TRUE(t.bIdPlusThisFish);
    EXPECT_EQ(t.criteria.u8MinPeakAmplitude, 56);
    EXPECT_EQ(t.criteria.u8MaxPeakAmplitude, 175);
    EXPECT_EQ(t.criteria.u32MinElongationUs, 175u);   // 25 + 1.5 * 100
    EXPECT_EQ(t.criteria.u32MaxElongationUs, 1014u);  // 26 * ((25 + 1000) / 26)
    EXPECT_EQ(t.criteria.u32ElongationUs, 260u);
    EXPECT_EQ(t.pPreviousInstance, nullptr);
    EXPECT_FALSE(list.bSimulatedFishList);
  }
}

TEST_F(FishId, OnlyASymmetricEchoIsAFish) {
  // In a ten-sample echo the maximum at the 5th, 6th or 7th sample passes.
  for (U32 offset = 0; offset < 10; ++offset) {
    TestPing p = ping();
    echo(p, 700, 10, offset, 150);
    const bool fish = offset >= 4 && offset <= 6;
    EXPECT_EQ(scan(p).u8NumberOfTargets, fish ? 1 : 0) << "maximum at sample " << offset + 1;
  }
}

TEST_F(FishId, EchoLengthsOutsideThreeQuartersAndFiveQuartersOfTheLimitsAreNotFish) {
  // 100 µs transmit: min 175 µs (hold 131), max 1014 µs (hold 1267); 26 µs a sample.
  struct Case {
    U32 len;
    bool fish;
  };
  const Case cases[] = {{5, false}, {6, true}, {7, true}, {47, true}, {48, true}, {49, false}};
  for (const Case& c : cases) {
    TestPing p = ping();
    echo(p, 600, c.len, c.len / 2, 150);
    EXPECT_EQ(scan(p).u8NumberOfTargets, c.fish ? 1 : 0) << c.len;
  }
}

TEST_F(FishId, SevenFishKeepTheSixStrongestStrongestFirst) {
  TestPing p = ping();
  const U8 peaks[] = {70, 150, 60, 120, 90, 140, 100};
  for (U32 k = 0; k < 7; ++k) echo(p, 200 + 200 * k, 10, 5, peaks[k]);
  const FISH_TARGET_LIST list = scan(p);
  ASSERT_EQ(list.u8NumberOfTargets, 6);
  const U8 expected[] = {150, 140, 120, 100, 90, 70};
  const U32 depth[] = {405, 1205, 805, 1405, 1005, 205};
  for (U32 k = 0; k < 6; ++k) {
    EXPECT_EQ(list.target[k].u8Peak, expected[k]) << k;
    EXPECT_EQ(list.target[k].u32DepthInSamples, depth[k]) << k;
  }
}

TEST_F(FishId, TheRingDownAndTheBottomBoundTheSearch) {
  // An echo inside the ring-down, one past the bottom's last zero run: neither.
  TestPing p = ping();
  p.fill(10, 20, 60);
  p.fill(15, 16, 150);
  echo(p, 2050, 10, 5, 150);
  echo(p, 1000, 10, 5, 150);
  const FISH_TARGET_LIST list = scan(p);
  ASSERT_EQ(list.u8NumberOfTargets, 1);
  EXPECT_EQ(list.target[0].u32DepthInSamples, 1005u);
}

TEST_F(FishId, SaltWaterOnBeamZeroSearchesFourFifthsOfADeepBottom) {
  g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_SALT;
  db.set(FOURCC("CSFL"), 83);
  struct Case {
    float bottom;
    float fishAbove;  // found
    float fishBelow;  // not searched (0: none)
  };
  // 100 m: to 80 m; 35 m: to 30 m; 25 m: the whole depth.
  const Case cases[] = {{100.0f, 79.0f, 81.0f}, {35.0f, 29.0f, 31.0f}, {25.0f, 24.0f, 0.0f}};
  const auto sample = [](float m) { return static_cast<U32>(m * 2000000.0f / 1500.0f / 26.0f); };
  for (const Case& c : cases) {
    TestPing p(BEAM_LOW_FREQUENCY, 6000, 83000);
    p.d.u8TransmitCycles = 10;
    p.fill(0, 40, 120);
    p.d.fDepthMetres = c.bottom;
    echo(p, sample(c.fishAbove), 10, 5, 150);
    if (c.fishBelow > 0.0f) echo(p, sample(c.fishBelow), 10, 5, 160);
    const FISH_TARGET_LIST list = scan(p, WATER_SALT_DEEP);
    ASSERT_EQ(list.u8NumberOfTargets, 1) << c.bottom;
    EXPECT_EQ(list.target[0].u32DepthInSamples, sample(c.fishAbove) + 5) << c.bottom;
    // Fresh water, and beam 1 in salt water, search the whole depth.
    if (c.fishBelow > 0.0f) {
      EXPECT_EQ(scan(p, WATER_FRESH).u8NumberOfTargets, 2) << c.bottom;
      p.d.Beam = BEAM_200KHZ;
      p.d.u8TransmitCycles = 24;
      EXPECT_EQ(scan(p, WATER_SALT_SHALLOW, 10).u8NumberOfTargets, 2) << c.bottom;
    }
  }
}

TEST_F(FishId, TablesFollowBeamFrequencyWaterAndTheTransducersEchoScale) {
  struct Case {
    BEAM beam;
    U32 hz;
    U8 transducer;
    WATER_TYPE water;
    const FISH_SIZING_TABLE* table;
  };
  const Case cases[] = {
      {0, 50000, 1, WATER_FRESH, &FishThresholdTable50kHzFresh},
      {0, 50000, 11, WATER_SALT_DEEP, &FishThresholdTable50kHzSalt},
      {0, 83000, 1, WATER_SALT_SHALLOW, &FishThresholdTable83kHzSalt},
      {0, 83000, 1, WATER_FRESH, &FishThresholdTable83kHzFresh},
      {0, 83000, 11, WATER_FRESH, &FishThresholdTable83kHzFreshVLII},
      {0, 83000, 11, WATER_SALT_DEEP, &FishThresholdTable83kHzSaltVLII},
      {1, 200000, 1, WATER_FRESH, &FishThresholdTable200kHzFresh},
      {1, 200000, 1, WATER_SALT_DEEP, &FishThresholdTable200kHzSalt},
      {1, 200000, 11, WATER_FRESH, &FishThresholdTable200kHzFreshVLII},
      {1, 200000, 11, WATER_SALT_SHALLOW, &FishThresholdTable200kHzSaltVLII},
  };
  for (const Case& c : cases) {
    S_TRANSDUCER_vSet2DTransducer(c.transducer);
    TestPing p(c.beam, 100, c.hz);
    EXPECT_EQ(&S_FISHID_sizingTable(&p.d, c.water), c.table) << int(c.beam) << " " << c.hz << " " << c.water;
  }
  // Spot checks of the rows as given.
  EXPECT_EQ(FishThresholdTable83kHzFresh.Table[0].u8Medium, 89);
  EXPECT_EQ(FishThresholdTable83kHzSaltVLII.Table[10].u8Small, 7);
  EXPECT_EQ(FishThresholdTable200kHzSalt.Table[2].u8Large, 194);
  EXPECT_EQ(FishThresholdTable200kHzFreshVLII.u8MaxPeak, 166);
}

// The best depth may be another beam's bottom beyond this ping's samples:
// the search stays within the ping, and stale samples past its end (left
// in the descriptor's buffer by an earlier, longer ping) are never read.
TEST_F(FishId, ABottomBeyondThePingsSamplesIsSearchedOnlyToItsEnd) {
  TestPing p = ping(BEAM_200KHZ, 1000);
  p.d.fDepthMetres = 100.0f;  // sample 5259
  echo(p, 500, 10, 5, 150);
  echo(p, 1500, 10, 5, 160);  // stale
  const FISH_TARGET_LIST list = scan(p);
  ASSERT_EQ(list.u8NumberOfTargets, 1);
  EXPECT_EQ(list.target[0].u32DepthInSamples, 505u);
  // An empty ping finds nothing.
  p.d.u32NumberOfSamples = 0;
  EXPECT_EQ(scan(p).u8NumberOfTargets, 0);
}

TEST(FishIdDeathTest, APingOfAnotherBeamIsFatal) {
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        TestPing p(BEAM_SIDE_LEFT, 1000, 455000);
        FISH_TARGET_LIST list{};
        S_FISHID_vScanForFish(&list, &p.d, WATER_FRESH, 5);
      },
      ::testing::ExitedWithCode(10), "Invalid beam");
  EXPECT_NE(dir.fatal_log().find("Invalid beam"), std::string::npos);
}

FISH_TARGET id_fish(U32 depth, U8 size, BEAM beam, bool ignore = false) {
  FISH_TARGET t{};
  t.u32DepthInSamples = depth;
  t.u8Size = size;
  t.beam = beam;
  t.bIgnoreThisFish = ignore ? TRUE : FALSE;
  return t;
}
FISH_TARGET_LIST list_of(const std::vector<FISH_TARGET>& v, bool simulated = false) {
  FISH_TARGET_LIST l{};
  for (const FISH_TARGET& t : v) l.target[l.u8NumberOfTargets++] = t;
  l.bSimulatedFishList = simulated ? TRUE : FALSE;
  return l;
}

TEST_F(FishId, MergeJoinsFishWithinHalfAFootOfEachOther) {
  // At 1463 m/s half a foot is (208 + 13) / 26 = 8 samples.
  struct Case {
    U32 apart;
    U8 count;
  };
  for (const Case& c : {Case{6, 1}, Case{7, 1}, Case{8, 2}, Case{9, 2}}) {
    FISH_TARGET_LIST existing = list_of({id_fish(100, 0, BEAM_LOW_FREQUENCY)});
    const FISH_TARGET_LIST incoming = list_of({id_fish(100 + c.apart, 2, BEAM_200KHZ)});
    S_FISHID_vMergeFishTargetLists(&existing, &incoming);
    ASSERT_EQ(existing.u8NumberOfTargets, c.count) << c.apart;
    EXPECT_EQ(existing.target[0].u32DepthInSamples, 100u);
    if (c.count == 1) {
      EXPECT_EQ(existing.target[0].u8Size, 2);
      EXPECT_EQ(existing.target[0].beam, BEAM_200KHZ);
    } else {
      EXPECT_EQ(existing.target[0].u8Size, 0);
      EXPECT_EQ(existing.target[1].u32DepthInSamples, 100 + c.apart);
    }
  }
  // Ignored fish neither match nor absorb; the list holds at most six; a
  // simulated list makes the merged one simulated.
  FISH_TARGET_LIST existing = list_of({id_fish(100, 1, 1, true), id_fish(300, 0, 0)});
  const FISH_TARGET_LIST incoming = list_of(
      {id_fish(102, 0, 0), id_fish(304, 2, 1), id_fish(500, 0, 0), id_fish(600, 0, 0), id_fish(700, 0, 0), id_fish(800, 0, 0)}, true);
  S_FISHID_vMergeFishTargetLists(&existing, &incoming);
  ASSERT_EQ(existing.u8NumberOfTargets, 6);
  EXPECT_EQ(existing.target[0].u8Size, 1);
  EXPECT_EQ(existing.target[1].u8Size, 2);
  EXPECT_EQ(existing.target[2].u32DepthInSamples, 102u);
  EXPECT_EQ(existing.target[5].u32DepthInSamples, 700u);
  EXPECT_TRUE(existing.bSimulatedFishList);
  // The copy takes the count, the flag and the counted targets.
  FISH_TARGET_LIST copy{};
  S_FISHID_vCopyFishTargetList(&copy, &existing);
  EXPECT_EQ(copy.u8NumberOfTargets, 6);
  EXPECT_TRUE(copy.bSimulatedFishList);
  EXPECT_EQ(copy.target[4].u32DepthInSamples, 600u);
}

TEST_F(FishId, CompareSortsByDescendingPeak) {
  FISH_TARGET a = id_fish(1, 0, 0), b = id_fish(2, 0, 0);
  a.u8Peak = 80;
  b.u8Peak = 120;
  EXPECT_EQ(iCompareTargets(&a, &b), 40);
  EXPECT_EQ(iCompareTargets(&b, &a), -40);
  EXPECT_EQ(iCompareTargets(&a, &a), 0);
}

TEST(FishSlope, MinimumSlopeByDepthAndTheIndexOfTheNextChange) {
  struct Case {
    U32 sample, period;
    U8 slope;
    U32 next;
  };
  const Case cases[] = {
      {0, 26, 5, 241},
      {240, 26, 5, 241},
      {241, 26, 4, 801},
      {800, 26, 4, 801},
      {801, 26, 3, 2241},
      {2240, 26, 3, 2241},
      {2241, 26, 2, 0xFFFFFFFFu},
      {88999, 26, 2, 0xFFFFFFFFu},
      // 52 µs samples: sample 120 is 26 µs sample 240.
      {120, 52, 5, 121},
      {121, 52, 4, 401},
  };
  for (const Case& c : cases) {
    U32 next = 0;
    EXPECT_EQ(S_DEPTH_u8GetMinimumSlopeValue(&next, c.sample, FishSlopeTestValues, c.period), c.slope) << c.sample;
    EXPECT_EQ(next, c.next) << c.sample << " at " << c.period;
  }
}

}  // namespace
