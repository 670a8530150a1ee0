// The return accumulators: peak hold across pings, the A-scope of the last
// ping, the column's first stamps, the take-and-swap with and without a
// forced resample, the store column's factor, the smoothed bottom, the
// noise flag and the store column's reset and copy.
#include <gtest/gtest.h>

#include <numeric>
#include <vector>

#include "runtime/l_mutex.h"
#include "runtime/svc_clock.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_process_acc.h"
#include "support/svc_fixture.h"
#include "test_ping.h"

namespace {

class Accumulators : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    speed = g_u32SpeedOfSoundInWater;
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    vInitializeAccumulators();
    store.assign(2048, 0);
    column = TSU_STORE_COLUMN{};
    column.au8Data = store.data();
    column.u32TSUDataLength = 2048;
  }
  void TearDown() override {
    vInitializeAccumulators();
    g_u32SpeedOfSoundInWater = speed;
    svc_clock::use_real();
  }

  // A ping of `n` samples whose display samples follow `f`.
  template <typename F>
  static std::vector<U8> samples(U32 n, F f) {
    std::vector<U8> v(n);
    for (U32 i = 0; i < n; ++i) v[i] = static_cast<U8>(f(i));
    return v;
  }
  static void place(BEAM beam, const std::vector<U8>& display, U32 stamp = 0, U32 index = 0, float depth = 0.0f,
                    const FISH_TARGET_LIST* fish = nullptr, bool simulated = false) {
    TestPing p(beam, static_cast<U32>(display.size()));
    p.d.u32TimeStampMilliSeconds = stamp;
    p.d.u32PingIndex = index;
    p.d.fDepthMetres = depth;
    p.d.bSimulated = simulated ? TRUE : FALSE;
    p.d.Location = {TRUE, 1000 + static_cast<S32>(stamp), -5};
    vPlaceInAccumulator(beam, &p.d, display.data(), fish);
  }
  // Takes a column of `n` samples (zoom window = whole column, 1:1).
  ACCUMULATOR_STATUS take(BEAM beam, U32 n, std::vector<U8>* zoom, BOOLEAN force = FALSE,
                          FISH_TARGET_LIST* fish = nullptr, BOOLEAN* noise = nullptr) {
    zoom->assign(n, 0xEE);
    BOOLEAN dummy = FALSE;
    return T_N_PROCESS_eGetDataForDisplay(beam, &column, nullptr, 0, 0, zoom->data(), 0, n, fish, 0, n, force,
                                          noise != nullptr ? noise : &dummy);
  }

  U32 speed = 0;
  std::vector<U8> store;
  TSU_STORE_COLUMN column{};
};

FISH_TARGET_LIST fish_at(U32 depth) {
  FISH_TARGET_LIST l{};
  l.u8NumberOfTargets = 1;
  l.target[0].u32DepthInSamples = depth;
  l.target[0].beam = BEAM_200KHZ;
  return l;
}

TEST_F(Accumulators, PingsBeforeATakeHoldTheirPeaksAndTheFirstPingsStamps) {
  const auto a = samples(1000, [](U32 i) { return i % 256; });
  const auto b = samples(800, [](U32 i) { return 255 - i % 256; });
  const auto c = samples(1200, [](U32 i) { return (i * 7) % 200; });
  const FISH_TARGET_LIST f1 = fish_at(100), f2 = fish_at(300);
  place(BEAM_200KHZ, a, 5000, 11, 0.0f, &f1);
  place(BEAM_200KHZ, b, 5100, 12, 0.0f, &f2);
  place(BEAM_200KHZ, c, 5200, 13);
  std::vector<U8> zoom;
  FISH_TARGET_LIST fish{};
  ASSERT_EQ(take(BEAM_200KHZ, 1200, &zoom, FALSE, &fish), ACCUMULATOR_HAD_NEW_DATA);
  for (U32 i = 0; i < 1200; ++i) {
    U8 m = c[i];
    if (i < 1000) m = std::max(m, a[i]);
    if (i < 800) m = std::max(m, b[i]);
    ASSERT_EQ(zoom[i], m) << i;
  }
  // The store column: 1200 samples at factor 1, the first ping's stamps, the last position.
  EXPECT_EQ(column.u8SampleFactor, 1);
  EXPECT_EQ(column.u32SamplesInStore, 1200u);
  EXPECT_EQ(std::vector<U8>(store.begin(), store.begin() + 1200), zoom);
  EXPECT_EQ(column.u32TimeStamp, 5000u);
  EXPECT_EQ(column.u32PingIndex, 11u);
  EXPECT_EQ(column.Location.s32LongitudeMM, 6200);
  ASSERT_EQ(fish.u8NumberOfTargets, 2);
  EXPECT_EQ(fish.target[1].u32DepthInSamples, 300u);
  // The A-scope holds the last ping alone.
  std::vector<U8> rts(1200);
  T_N_PROCESS_vGetRtsDataForDisplay(BEAM_200KHZ, rts.data(), 0, 1200, 1200);
  EXPECT_EQ(rts, c);
  // Other beams saw nothing.
  EXPECT_EQ(take(BEAM_LOW_FREQUENCY, 100, &zoom), ACCUMULATOR_HAD_NO_DATA);
}

TEST_F(Accumulators, ASecondTakeWithoutAPingHasNoNewDataUnlessForced) {
  const auto a = samples(500, [](U32 i) { return 10 + i % 100; });
  const FISH_TARGET_LIST f = fish_at(42);
  place(BEAM_LOW_FREQUENCY, a, 700, 3, 0.0f, &f);
  std::vector<U8> first, second, forced;
  FISH_TARGET_LIST fish{};
  EXPECT_EQ(take(BEAM_LOW_FREQUENCY, 500, &first, FALSE, &fish), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(fish.u8NumberOfTargets, 1);
  EXPECT_EQ(take(BEAM_LOW_FREQUENCY, 500, &second), ACCUMULATOR_HAD_NO_NEW_DATA);
  EXPECT_EQ(second, std::vector<U8>(500, 0xEE));  // nothing resampled
  column.u32TimeStamp = 1;
  EXPECT_EQ(take(BEAM_LOW_FREQUENCY, 500, &forced, TRUE, &fish), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(forced, first);
  // The fish and the stamps went with the first take.
  EXPECT_EQ(fish.u8NumberOfTargets, 0);
  EXPECT_EQ(column.u32TimeStamp, 0u);
  // A new ping after the swap starts a fresh column: no peaks of the old one.
  const auto low = samples(300, [](U32) { return 1; });
  place(BEAM_LOW_FREQUENCY, low, 900, 4);
  std::vector<U8> next;
  EXPECT_EQ(take(BEAM_LOW_FREQUENCY, 300, &next), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(next, low);
  EXPECT_EQ(column.u32TimeStamp, 900u);
}

TEST_F(Accumulators, AFullPingIntoA2048ByteStoreTakesFactor44) {
  const auto full = samples(MAX_SAMPLES_PER_PING, [](U32 i) { return (i / 44) % 251; });
  place(BEAM_DOWN_IMAGING, full);
  std::vector<U8> display(480);
  BOOLEAN noise = TRUE;
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_DOWN_IMAGING, &column, display.data(), 0, MAX_SAMPLES_PER_PING, nullptr,
                                           0, 0, nullptr, 480, 0, FALSE, &noise),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_FALSE(noise);
  EXPECT_EQ(column.u8SampleFactor, 44);
  EXPECT_EQ(column.u32SamplesInStore, 2022u);
  // Each stored sample is the mean of its span of 44 (constant spans here).
  for (U32 k = 0; k < 2000; k += 97) EXPECT_NEAR(store[k], full[k * 44 + 20], 1) << k;
  // The display column of the whole ping: 2022 stored samples into 480 rows.
  EXPECT_NEAR(display[240], store[240 * 2022 / 480 + 2], 2);
  EXPECT_NE(display[479], 0);
}

// A store too small for 255 input samples a stored sample: the factor stays
// 255 (it is kept in 8 bits) and the store is filled to its capacity, never past it.
TEST_F(Accumulators, AStoreTooSmallForTheFactorIsFilledToItsCapacityOnly) {
  const auto full = samples(MAX_SAMPLES_PER_PING, [](U32 i) { return 1 + i % 200; });
  place(BEAM_200KHZ, full);
  std::vector<U8> tiny(100, 0);
  TSU_STORE_COLUMN small{};
  small.au8Data = tiny.data();
  small.u32TSUDataLength = 100;
  std::vector<U8> display(50);
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &small, display.data(), 0, 25500, nullptr, 0, 0, nullptr, 50, 0,
                                           FALSE, nullptr),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(small.u8SampleFactor, 255);
  EXPECT_EQ(small.u32SamplesInStore, 100u);
  EXPECT_NE(tiny[99], 0);
  EXPECT_NE(display[49], 0);
}

TEST_F(Accumulators, WindowsPastTheDataComeOutEmpty) {
  const auto a = samples(1000, [](U32) { return 77; });
  place(BEAM_200KHZ, a);
  std::vector<U8> display(100, 0xEE), zoom(100, 0xEE);
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &column, display.data(), 5000, 2000, zoom.data(), 90000, 500,
                                           nullptr, 100, 100, FALSE, nullptr),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(display, std::vector<U8>(100, 0));
  EXPECT_EQ(zoom, std::vector<U8>(100, 0));
  // A window half over the data: the real part, then zeros.
  place(BEAM_200KHZ, a);
  ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &column, display.data(), 500, 1000, nullptr, 0, 0, nullptr, 100,
                                           0, FALSE, nullptr),
            ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(display[10], 77);
  EXPECT_EQ(display[80], 0);
  // Beams outside 0..4 have no accumulator.
  EXPECT_EQ(
      T_N_PROCESS_eGetDataForDisplay(5, &column, display.data(), 0, 10, nullptr, 0, 0, nullptr, 10, 0, TRUE, nullptr),
      ACCUMULATOR_HAD_NO_DATA);
}

TEST_F(Accumulators, TheSmoothedBottomMovesAnEighthOfTheWay) {
  // Depths whose sample counts at 1463 m/s and 26 µs are 800 and 880.
  const auto metres = [](U32 s) { return static_cast<float>(s * 26 * 1463 * 5e-7); };
  const auto a = samples(100, [](U32) { return 0; });
  place(BEAM_200KHZ, a, 0, 0, metres(800));
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 800u);
  place(BEAM_200KHZ, a, 0, 0, metres(880));
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 810u);
  EXPECT_EQ(T_N_PROCESS_accumulator(BEAM_200KHZ).u32DepthInSamples, 880u);
  place(BEAM_200KHZ, a, 0, 0, 0.0f);  // no bottom: kept
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 810u);
  place(BEAM_200KHZ, a, 0, 0, metres(500), nullptr, true);  // a simulated ping takes its depth
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 500u);
  T_N_PROCESS_vClearAllAccumulators();
  EXPECT_EQ(T_N_PROCESS_u32GetSmoothedDepthInSamples(BEAM_200KHZ), 0u);
}

TEST_F(Accumulators, ClearingAllEmptiesBothHalvesButAClearOfOneKeepsTheOthers) {
  const auto a = samples(100, [](U32) { return 9; });
  const FISH_TARGET_LIST f = fish_at(7);
  place(BEAM_SIDE_LEFT, a, 10, 10, 0.0f, &f);
  place(BEAM_SIDE_RIGHT, a, 10, 10);
  {
    MutexGuard lock(T_N_PROCESS_accumulatorMutex(BEAM_SIDE_LEFT));
    vClearAccumulator(BEAM_SIDE_LEFT, TRUE);
  }
  std::vector<U8> z;
  EXPECT_EQ(take(BEAM_SIDE_LEFT, 100, &z, TRUE), ACCUMULATOR_HAD_NEW_DATA);  // forced: the empty half
  EXPECT_EQ(column.u32TimeStamp, 0u);
  EXPECT_EQ(take(BEAM_SIDE_LEFT, 100, &z), ACCUMULATOR_HAD_NO_DATA);
  EXPECT_EQ(T_N_PROCESS_accumulator(BEAM_SIDE_LEFT).FishTargetList.u8NumberOfTargets, 0);
  EXPECT_EQ(take(BEAM_SIDE_RIGHT, 100, &z), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_EQ(z, a);
  T_N_PROCESS_vClearAllAccumulators();
  EXPECT_EQ(take(BEAM_SIDE_RIGHT, 100, &z), ACCUMULATOR_HAD_NO_DATA);
}

TEST_F(Accumulators, NoiseTooHighSetsAbove25OverTheThresholdAndClearsAtIt) {
  svc_clock::use_virtual();
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_LOW_FREQUENCY, 169);  // threshold 145: 170 sets
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(BEAM_LOW_FREQUENCY));
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_LOW_FREQUENCY, 170);
  EXPECT_TRUE(T_N_PROCESS_bNoiseTooHighFlag(BEAM_LOW_FREQUENCY));
  // Placed pings carry it into their half; the take reports it.
  const auto a = samples(50, [](U32) { return 1; });
  place(BEAM_LOW_FREQUENCY, a);
  std::vector<U8> z;
  BOOLEAN noise = FALSE;
  EXPECT_EQ(take(BEAM_LOW_FREQUENCY, 50, &z, FALSE, nullptr, &noise), ACCUMULATOR_HAD_NEW_DATA);
  EXPECT_TRUE(noise);
  EXPECT_TRUE(column.bNoiseTooHighForBlend);
  // 100 ms later a quiet ping damps it to 170 * 5 / 6 = 141: at or below 145, clear.
  svc_clock::advance_ms(100);
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_LOW_FREQUENCY, 0);
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(BEAM_LOW_FREQUENCY));
  // Beams 1 to 3 have a threshold of 255 (never reached); beam 4 none.
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_200KHZ, 255);
  T_N_PROCESS_vUpdateNoiseTooHighFlags(BEAM_DOWN_IMAGING, 255);
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(BEAM_200KHZ));
  EXPECT_FALSE(T_N_PROCESS_bNoiseTooHighFlag(BEAM_DOWN_IMAGING));
}

TEST(TsuColumn, ResetEmptiesAndCopyKeepsTheDestinationsBuffer) {
  std::vector<U8> a(64, 5), b(64, 0);
  TSU_STORE_COLUMN src{};
  src.au8Data = a.data();
  src.u32TSUDataLength = 64;
  src.u8SampleFactor = 3;
  src.u32SamplesInStore = 60;
  src.Location = {TRUE, 7, 8};
  src.fDepthMetres = 12.5f;
  src.u32SmoothedDepthInSamples = 444;
  src.bNoiseTooHighForBlend = TRUE;
  src.u32TimeStamp = 99;
  src.u32PingIndex = 100;
  TSU_STORE_COLUMN dst{};
  dst.au8Data = b.data();
  dst.u32TSUDataLength = 64;
  S_TSU_vCopyTsuColumn(&dst, &src);
  EXPECT_EQ(dst.au8Data, b.data());
  EXPECT_EQ(b, a);
  EXPECT_EQ(dst.u8SampleFactor, 3);
  EXPECT_EQ(dst.u32SamplesInStore, 60u);
  EXPECT_EQ(dst.Location.s32LatitudeMM, 8);
  EXPECT_FLOAT_EQ(dst.fDepthMetres, 12.5f);
  EXPECT_EQ(dst.u32SmoothedDepthInSamples, 444u);
  EXPECT_TRUE(dst.bNoiseTooHighForBlend);
  EXPECT_EQ(dst.u32TimeStamp, 99u);
  EXPECT_EQ(dst.u32PingIndex, 100u);
  S_TSU_vResetColumn(&dst);
  EXPECT_EQ(dst.u8SampleFactor, 1);
  EXPECT_EQ(dst.u32SamplesInStore, 0u);
  EXPECT_FALSE(dst.Location.bPositionValid);
  EXPECT_EQ(dst.fDepthMetres, 0.0f);
  EXPECT_FALSE(dst.bNoiseTooHighForBlend);
  EXPECT_EQ(dst.u32TimeStamp, 0u);
  EXPECT_EQ(dst.u32PingIndex, 0u);
  EXPECT_EQ(b, std::vector<U8>(64, 0));
  EXPECT_EQ(dst.u32TSUDataLength, 64u);
  // A smaller destination takes what fits and keeps its own capacity.
  std::vector<U8> small(16, 0);
  TSU_STORE_COLUMN tiny{};
  tiny.au8Data = small.data();
  tiny.u32TSUDataLength = 16;
  S_TSU_vCopyTsuColumn(&tiny, &src);
  EXPECT_EQ(tiny.u32TSUDataLength, 16u);
  EXPECT_EQ(tiny.u32SamplesInStore, 16u);
  EXPECT_EQ(small, std::vector<U8>(16, 5));
}

}  // namespace
