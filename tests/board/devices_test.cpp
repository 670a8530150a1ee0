// The small device facades: paddle-wheel speed, buzzer, chroma-key copy,
// and the empty cache and memory-map facades.
#include <cmath>
#include <cstdlib>
#include <memory>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_hooks.h"
#include "board/dd_speed.h"
#include "board/h_cache.h"
#include "board/h_mmu.h"
#include "board/h_speed.h"
#include "board/h_tone.h"
#include "board/neon_chroma.h"
#include "board/sim_buzzer.h"
#include "board/sim_speed.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

// ---- Speed ----

class SpeedTest : public ::testing::Test {
 protected:
  // The clock, the hooks and the simulated counter are put in a known state before H_SPEED_vInit,
  // so that neither the time base nor the count of an earlier test reaches the first measurement.
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_SPEED_vResetForTests();
    BOARD_vSetHooks(nullptr);
    sim_speed::set_boat_speed_knots(0);
    sim_speed::set_count(0);
    H_SPEED_vInit();
  }
  void TearDown() override {
    BOARD_vSetHooks(nullptr);
    svc_clock::use_real();
  }
  // One measurement over `ms` milliseconds in which the counter moved to `count`.
  BOOLEAN measure(U32 ms, U32 count, float* speed) {
    // Time and counter both move before the call, which works from the change in each since the
    // last one. The count is the counter's new absolute value, not the number of pulses to add.
    svc_clock::advance_ms(ms);
    sim_speed::set_count(count);
    return H_SPEED_bGetSpeed(speed);
  }
  test_support::TempRoot root_;
};

TEST_F(SpeedTest, RateBandsAndFactors) {
  struct Case {
    float ms, pulses, knots;
  };
  // Speed is the pulse rate times the band's factor times 0.1: 150 pulses in 1000 ms are 150 Hz,
  // and 150 * 1.9188033 * 0.1 gives 28.78 knots. A band includes its upper edge, so 10 Hz is band
  // 0 and 11 Hz band 1, 100 Hz band 9 and 101 Hz band 10. Rates above that stay in band 10.
  const Case cases[] = {
      {1000, 150, 150 * 1.9188033f * 0.1f},  // 150 Hz: band 10, 28.78 kn
      {1000, 5, 5 * 2.2063894f * 0.1f},      // band 0, 1.10 kn
      {2000, 1, 0.5f * 2.2063894f * 0.1f},   // below 1 Hz: band 0
      {1000, 10, 10 * 2.2063894f * 0.1f},    // 10 Hz is still band 0
      {1000, 11, 11 * 2.0027227f * 0.1f},    // 11 Hz: band 1
      {1000, 100, 100 * 1.9348012f * 0.1f},  // band 9
      {1000, 101, 101 * 1.9188033f * 0.1f},  // band 10
      {500, 150, 300 * 1.9188033f * 0.1f},   // 300 Hz stays in band 10
  };
  for (const Case& c : cases) {
    EXPECT_NEAR(H_SPEED_fCalculateSpeed(c.ms, c.pulses), c.knots, 1e-4) << c.pulses << " in " << c.ms;
  }
  EXPECT_NEAR(H_SPEED_fCalculateSpeed(1000, 150), 28.78f, 0.005f);
}

TEST_F(SpeedTest, MeasuresBetweenCallsAndJudgesPlausibility) {
  // -1 shows that the priming call leaves the caller's speed untouched.
  float speed = -1.0f;
  EXPECT_EQ(H_SPEED_bGetSpeed(&speed), FALSE) << "the first call only primes";
  EXPECT_EQ(speed, -1.0f);
  EXPECT_EQ(measure(1000, 150, &speed), TRUE);
  EXPECT_NEAR(speed, 28.78f, 0.005f);
  // A second call in the same millisecond: FALSE, the speed stays.
  EXPECT_EQ(H_SPEED_bGetSpeed(&speed), FALSE);
  EXPECT_NEAR(speed, 28.78f, 0.005f);
  // No pulses: speed 0, presence as before.
  EXPECT_EQ(measure(1000, 150, &speed), TRUE);
  EXPECT_EQ(speed, 0.0f);
  // Above 50: the sensor counts as absent until a plausible reading.
  EXPECT_EQ(measure(1000, 150 + 300, &speed), FALSE);
  // 300 pulses in a second give about 57.6. The speed is still handed over although the result is
  // FALSE.
  EXPECT_GT(speed, 50.0f);
  EXPECT_EQ(measure(1000, 450, &speed), FALSE) << "no pulses keep the absence";
  // 100 pulses in a second give about 19.3, a plausible reading, and that brings the sensor back.
  EXPECT_EQ(measure(1000, 450 + 100, &speed), TRUE);
}

// From 0xFFFFFFF0 there are 16 pulses to the wrap and 16 more to 0x10. Unsigned subtraction gives
// these 32, and 32 Hz comes to about 5.2 knots.
TEST_F(SpeedTest, CounterWrapCountsThePulsesAcrossIt) {
  sim_speed::set_count(0xFFFFFFF0u);
  float speed = 0;
  H_SPEED_bGetSpeed(&speed);
  EXPECT_EQ(measure(1000, 0x10, &speed), TRUE);
  EXPECT_NEAR(speed, 32 * 1.6293337f * 0.1f, 1e-4) << "32 pulses";
}

TEST_F(SpeedTest, ConversionComesBeforeThePlausibilityLimit) {
  // Static because BOARD_vSetHooks gets its address, and the fixture's TearDown, which takes it
  // away again, runs after the locals of this body are gone.
  static BOARD_HOOKS hooks;
  hooks = BOARD_defaultHooks();
  hooks.dSpeedToInternal = [](double knots) { return knots * 1.852; };  // to km/h
  BOARD_vSetHooks(&hooks);
  float speed = 0;
  H_SPEED_bGetSpeed(&speed);
  // 28.78 knots alone would pass the limit of 50; multiplied by 1.852 it is 53.3 and must fail,
  // which shows that the limit applies to the converted value.
  EXPECT_EQ(measure(1000, 150, &speed), FALSE) << "28.78 kn is 53.3 km/h";
  EXPECT_NEAR(speed, 28.782f * 1.852f, 0.01f);
}

TEST_F(SpeedTest, SimulatedWheelFollowsTheBoatSpeed) {
  float speed = 0;
  for (double knots : {3.0, 12.5, 24.0}) {
    // Each speed starts with a fresh driver, so the first reading after it primes again and no
    // pulses of the previous speed are counted.
    H_SPEED_vResetForTests();
    H_SPEED_vInit();
    sim_speed::set_boat_speed_knots(knots);
    H_SPEED_bGetSpeed(&speed);
    // Ten seconds keep the rounding to whole pulses small: one pulse more or less is 0.1 Hz, about
    // 0.02 knots, well inside the tolerance of 0.05.
    svc_clock::advance_ms(10000);
    EXPECT_EQ(H_SPEED_bGetSpeed(&speed), TRUE);
    EXPECT_NEAR(speed, knots, 0.05) << knots;
  }
}

TEST_F(SpeedTest, RealDeviceGivesFourByteCounts) {
  // A device file under the root stands for the kernel's counter.
  const std::string dev = root_.host("/dev/paddlewheel");
  std::filesystem::create_directories(root_.host("/dev"));
  {
    std::ofstream out(dev, std::ios::binary);
    // Each call takes the next four bytes and returns the difference from the count before: 100
    // primes, 140 gives 40, 0 gives 2^32 - 140, and 7 gives 7. The single byte at the end is too
    // short for a count and gives 0.
    const U32 counts[] = {100, 140, 0, 7};
    out.write(reinterpret_cast<const char*>(counts), sizeof counts);
    out.put('\1');  // a short read at the end
  }
  // SetUp initialised the driver before this file existed, so it has to be reset and initialised
  // again to open it.
  DD_SPEED_vResetForTests();
  DD_SPEED_vInit();
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u) << "primes";
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 40u);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0xFFFFFF74u) << "140 to 0 modulo 2^32";
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 7u);
  EXPECT_EQ(DD_SPEED_u32GetPulses(), 0u) << "a read of fewer than 4 bytes";
  // Leaves no driver state tied to this file for the tests that follow.
  DD_SPEED_vResetForTests();
}

TEST(SpeedDeathTest, MissingDeviceOnTheUnitIsFatal) {
  // The death test's child runs this test again: it takes the parent's data
  // directory from the environment instead of making one of its own.
  std::unique_ptr<test_support::TempRoot> own;
  std::string cwd;
  if (const char* inherited = std::getenv("SPEED_DEATH_TEST_CWD")) {
    cwd = inherited;
  } else {
    own = std::make_unique<test_support::TempRoot>();
    cwd = own->host("/usr/torvex");
    setenv("SPEED_DEATH_TEST_CWD", cwd.c_str(), 1);
  }
  // The statement runs in a child process, so its changes to the environment and the cached paths
  // do not reach this one. What comes back is the exit code and the log the child writes to the
  // shared directory.
  EXPECT_EXIT(
      {
        if (std::filesystem::exists("/dev/paddlewheel")) std::exit(10);
        setenv("TORVEX_CWD", cwd.c_str(), 1);
        unsetenv("TORVEX_ROOT");
        path_map::reset_for_tests();
        L_UTILS_vResetPathnameForTests();
        DD_SPEED_vResetForTests();
        DD_SPEED_vInit();
      },
      ::testing::ExitedWithCode(10), "");
  // own is set just in the process that made the directory, so a process that inherited the
  // variable leaves it alone.
  if (own != nullptr) unsetenv("SPEED_DEATH_TEST_CWD");
  std::ifstream log(cwd + "/FATAL.LOG");
  const std::string text{std::istreambuf_iterator<char>(log), std::istreambuf_iterator<char>()};
  EXPECT_NE(text.find("DD_SPEED_vInit open?"), std::string::npos) << text;
}

// ---- Buzzer ----

class ToneTest : public ::testing::Test {
 protected:
  // opt_notone and the recorded events outlive a test, so both are cleared before each one;
  // TearDown also stops a tone that a failed check may have left on.
  void SetUp() override {
    svc_clock::use_virtual();
    sim_buzzer::clear();
    opt_notone = FALSE;
  }
  void TearDown() override {
    H_TONE_vStopTone();
    opt_notone = FALSE;
    svc_clock::use_real();
  }
  // Reduces the recorded events to their frequencies, in order; a stop shows as 0.
  static std::vector<U32> frequencies() {
    std::vector<U32> f;
    for (const auto& e : sim_buzzer::events()) f.push_back(e.frequency);
    return f;
  }
  test_support::TempRoot root_;
};

TEST_F(ToneTest, SimulatedBuzzerRecordsTonesAndSilence) {
  H_TONE_vInit();
  // The fraction is cut off, not rounded: 440.9 is recorded as 440.
  H_TONE_vStartTone(440.9f);
  svc_clock::advance_ms(250);
  H_TONE_vStartTone(880.0f);  // replaces the tone
  svc_clock::advance_ms(250);
  H_TONE_vStopTone();
  // A stop while silent must add no second 0 to the list.
  H_TONE_vStopTone();  // already silent
  EXPECT_EQ(frequencies(), (std::vector<U32>{440, 880, 0}));
  const auto ev = sim_buzzer::events();
  EXPECT_EQ(ev[1].time_ms - ev[0].time_ms, 250u);

  const std::string wav = root_.host("/tones.wav");
  ASSERT_TRUE(sim_buzzer::write_wav(wav, ev.back().time_ms + 100));
  std::ifstream in(wav, std::ios::binary);
  const std::vector<char> bytes{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  // The stop falls at 500 ms and 100 ms are added, so 600 ms at 8000 samples a second make 4800
  // samples of two bytes. With the 44-byte header that is 9644 bytes.
  ASSERT_EQ(bytes.size(), 44u + 2u * 8000u * 600u / 1000u);
  EXPECT_EQ(std::string(bytes.data(), 4), "RIFF");
  EXPECT_EQ(std::string(bytes.data() + 8, 8), "WAVEfmt ");
  // Sign changes in the first 250 ms: two per period of 440 Hz.
  auto sample = [&](size_t i) {
    // Samples are little-endian. The low byte goes through U8 so that its sign does not spread
    // into the high byte, which keeps its own.
    return static_cast<S16>(static_cast<U8>(bytes[44 + 2 * i]) | (bytes[45 + 2 * i] << 8));
  };
  int changes = 0;
  // 2000 samples are the first 250 ms, before the change to 880 Hz. They hold 110 periods of 440
  // Hz, so about 220 sign changes.
  for (size_t i = 1; i < 2000; ++i) changes += (sample(i) > 0) != (sample(i - 1) > 0);
  EXPECT_NEAR(changes, 2 * 440 / 4, 3);
  // Sample 4400 lies at 550 ms, 50 ms after the stop.
  EXPECT_EQ(sample(8000 * 550 / 1000), 0) << "silence after the stop";
}

TEST_F(ToneTest, NotoneOpensNoDeviceButWritesOneAlreadyOpen) {
  // The option acts when the device would be opened: 1000 leaves no event, but once 500 has opened
  // the buzzer, 600 and the final silence are written although the option is on again.
  opt_notone = TRUE;
  H_TONE_vStartTone(1000.0f);
  EXPECT_TRUE(frequencies().empty());
  opt_notone = FALSE;
  H_TONE_vStartTone(500.0f);
  opt_notone = TRUE;
  H_TONE_vStartTone(600.0f);
  H_TONE_vStopTone();
  EXPECT_EQ(frequencies(), (std::vector<U32>{500, 600, 0}));
}

TEST_F(ToneTest, RealDeviceFilesAndTheFallback) {
  for (const char* device : {"/dev/buzzer0", "/dev/buzzer"}) {
    std::filesystem::create_directories(root_.host("/dev"));
    const std::string path = root_.host(device);
    std::ofstream(path).close();
    H_TONE_vStartTone(1234.5f);
    H_TONE_vStopTone();
    std::ifstream in(path, std::ios::binary);
    U32 written = 0;
    // Reads the first four bytes, which must hold the tone as a whole number, 1234 for 1234.5; the
    // stop must not have overwritten them.
    in.read(reinterpret_cast<char*>(&written), 4);
    EXPECT_EQ(written, 1234u) << device;
    // With the first file gone, the second round finds just /dev/buzzer, the fallback name.
    std::filesystem::remove(path);
  }
  EXPECT_TRUE(frequencies().empty()) << "the simulated buzzer stays out of a root with devices";
}

// ---- Chroma-key copy and the empty facades ----

TEST(ChromaBlit, ReplacesKeyPixelsInWholeGroupsOf16) {
  constexpr COLOR kKey = 0xF81F;
  struct Case {
    int count;
    int processed;
  };
  // A positive count is rounded up to a multiple of 16: 20 handles 32 pixels and 33 handles 48.
  // Zero and negative counts handle none.
  const Case cases[] = {{20, 32}, {16, 16}, {1, 16}, {0, 0}, {-4, 0}, {33, 48}};
  for (const Case& c : cases) {
    // 64 pixels leave room for the 48 that the largest case touches. A caller's buffers need the
    // same room for rounding up.
    std::vector<COLOR> dst(64), src(64);
    for (size_t i = 0; i < dst.size(); ++i) {
      // Key pixels fall on multiples of three, so each group of 16 mixes both kinds. Other targets
      // hold their index and sources start at 0x1000, so a wrong copy is told from an untouched
      // pixel.
      dst[i] = (i % 3 == 0) ? kKey : static_cast<COLOR>(i);
      src[i] = static_cast<COLOR>(0x1000 + i);
    }
    Neon_ChromaBlit16(dst.data(), src.data(), c.count, kKey);
    for (size_t i = 0; i < dst.size(); ++i) {
      const bool keyed = i % 3 == 0;
      const bool in_range = static_cast<int>(i) < c.processed;
      const COLOR expect = keyed ? (in_range ? static_cast<COLOR>(0x1000 + i) : kKey) : static_cast<COLOR>(i);
      ASSERT_EQ(dst[i], expect) << "count " << c.count << " pixel " << i;
    }
  }
}

TEST(MemoryFacades, NonCachedAreasAreHeapBlocks) {
  U32* area = H_MMU_pu32AllocateNonCachedArea(1 << 20);
  ASSERT_NE(area, nullptr);
  // The size is given in bytes: 1 << 20 bytes are 1 << 18 words of four bytes, so this is the last
  // word of the block.
  area[(1 << 18) - 1] = 0xDEADBEEF;  // the whole block is usable
  H_CACHE_vSetNonCacheableArea(SONAR_AREA, area, 1 << 20);
  H_CACHE_vReinstateCacheableArea(SONAR_AREA);
  // The caller owns the block and releases it with free, also after the cache calls above have
  // been given it.
  std::free(area);
  // A size of zero gives a null pointer, not an empty block.
  EXPECT_EQ(H_MMU_pu32AllocateNonCachedArea(0), nullptr);
}

}  // namespace
