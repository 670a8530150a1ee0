// The sonar simulator: replay of small recordings written here (their own
// big-endian writer), its failures, and the synthetic scene.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "sonar/s_synthsim.h"
#include "sonar/s_tvg.h"
#include "fake_sonar_db.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

// Writes small sonar recordings into a temporary root and replays them through the simulator, then
// checks the synthetic scene with its depth profile, clock and fish. A Rec describes one record;
// write() turns a list of them into a data file and an index of big-endian offsets, and the
// simulator follows that index entry by entry, starting over at its end. A test must write its
// files before the simulator's first call, or reset it in between. The scene tests write no
// recording and steer the scene by setting its clock.
struct Rec {
  // The tests use designated initialisers, which must name the fields in the order declared here.
  // A new field has to be placed with that in mind.
  U8 beam;
  U32 hz = 200000;
  S32 lon = 111;
  S32 lat = 222;
  U8 cycles = 20;
  U8 power = 2;
  U32 samples = 4;
  U32 period = 26;
  U8 fill = 0;                // every sample's value
  U32 written = 0xFFFFFFFFu;  // samples actually written (default: all)
};

void be32(std::vector<U8>& out, U32 v) {
  // The shift count is signed so that the loop can end: it runs 24, 16, 8, 0 and stops at -8. An
  // unsigned count would wrap and go on.
  for (int s = 24; s >= 0; s -= 8) out.push_back(static_cast<U8>(v >> s));
}

class SonarSimulator : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    S_SYNTHSIM_vResetForTests();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    // Sixteen spare bytes and the 0xEE fill act as a guard: a sample still reading 0xEE was not
    // written, even right behind a ping of the maximum length.
    raw.assign(MAX_SAMPLES_PER_PING + 16, 0xEE);
    ping = PING_DESCRIPTOR{};
    ping.pu8RawSonarData = raw.data();
    mkdir(root.host("/usr/torvex/SONARSIM").c_str(), 0755);
  }
  void TearDown() override {
    // Runs while the fake database is still installed and the temporary root still exists, since
    // root is a member and is destroyed after TearDown.
    S_SYNTHSIM_vResetForTests();
    db.uninstall();
    test_support::end_virtual_clock();
  }

  // Writes the data file from the records and an index of the given offsets
  // (or of every record in order when none are given).
  std::vector<U32> write(const std::vector<Rec>& recs, std::vector<U32> index = {}, bool withIndex = true) {
    std::vector<U8> data;
    std::vector<U32> offsets;
    for (const Rec& r : recs) {
      offsets.push_back(static_cast<U32>(data.size()));
      // The header takes 23 bytes: beam 1, frequency, longitude and latitude 4 each, cycles and
      // power 1 each, sample count and period 4 each. With the default four samples a record is 27
      // bytes long, so the next one starts at offset 27.
      data.push_back(r.beam);
      be32(data, r.hz);
      be32(data, static_cast<U32>(r.lon));
      be32(data, static_cast<U32>(r.lat));
      data.push_back(r.cycles);
      data.push_back(r.power);
      be32(data, r.samples);
      be32(data, r.period);
      // The header keeps the declared count even when fewer samples are written, which is how a
      // test makes a truncated record.
      const U32 n = r.written == 0xFFFFFFFFu ? r.samples : r.written;
      data.insert(data.end(), n, r.fill);
    }
    // An empty list means "index every record", so an index file without entries cannot be made
    // here; a test has to write it with put().
    if (index.empty()) index = offsets;
    std::vector<U8> idx;
    for (U32 o : index) be32(idx, o);
    put("/usr/torvex/SONARSIM/200_83.SON", data);
    if (withIndex) put("/usr/torvex/SONARSIM/200_83.IDX", idx);
    return offsets;
  }
  void put(const std::string& unit, const std::vector<U8>& bytes) {
    FILE* f = std::fopen(root.host(unit).c_str(), "wb");
    // ASSERT_NE returns from the function it is in, so it needs one that returns void. It leaves
    // put() only; the test that called it runs on, marked as failed.
    ASSERT_NE(f, nullptr);
    std::fwrite(bytes.data(), 1, bytes.size(), f);
    std::fclose(f);
  }

  test_support::TempRoot root;
  FakeSonarDb& db = FakeSonarDb::instance();
  std::vector<U8> raw;
  PING_DESCRIPTOR ping{};
};

TEST_F(SonarSimulator, ReplaysRecordsInOrderWithTheirFieldsAndLoops) {
  write({{.beam = 1, .hz = 200000, .cycles = 20, .power = 2, .samples = 5, .period = 26, .fill = 7},
         {.beam = 0, .hz = 83000, .cycles = 30, .power = 3, .samples = 3, .period = 52, .fill = 9}});
  // The second round passes only if the simulator goes back to the first record after the last.
  for (int round = 0; round < 2; ++round) {
    ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
    EXPECT_EQ(ping.Beam, 1);
    EXPECT_EQ(ping.u32TransmitFrequencyHertz, 200000u);
    EXPECT_EQ(ping.u8TransmitCycles, 20);
    EXPECT_EQ(ping.u8TransmitPower, 2);
    EXPECT_EQ(ping.u32NumberOfSamples, 5u);
    EXPECT_EQ(ping.u32SamplePeriodMicroSeconds, 26u);
    EXPECT_EQ(raw[4], 7);
    EXPECT_EQ(raw[5], 0xEE);  // nothing beyond the record's samples
    ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
    EXPECT_EQ(ping.Beam, 0);
    EXPECT_EQ(ping.u32TransmitFrequencyHertz, 83000u);
    EXPECT_EQ(ping.u32SamplePeriodMicroSeconds, 52u);
    EXPECT_EQ(raw[0], 9);
  }
  // The fifth call begins a third pass, so it plays the first record again. A replayed ping gives
  // 0 as its depth.
  EXPECT_EQ(S_SYNTHSIM_fSynthesizeReturn(&ping), 0.0f);
  EXPECT_EQ(ping.Beam, 1);
}

TEST_F(SonarSimulator, AnIndexEntryPastTheEndRewindsAndPlaysTheFirstPing) {
  write({{.beam = 1, .fill = 1}, {.beam = 0, .fill = 2}}, {0, 99999});
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(raw[0], 1);
  // Cleared so that the next check proves the samples were written again and not left over from
  // the first ping.
  raw[0] = 0;
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(ping.Beam, 1);
  EXPECT_EQ(raw[0], 1);
}

TEST_F(SonarSimulator, BeamsOfTheSweepMapToTheSideChannels) {
  struct Case {
    U8 file;
    BEAM beam;
    U32 ppi;
  };
  // File beams 5 and 6 come out as beams 2 and 3 with position info 1; the others listed keep
  // their number and get all ones.
  const Case cases[] = {{0, 0, 0xFFFFFFFFu}, {2, 2, 0xFFFFFFFFu}, {3, 3, 0xFFFFFFFFu},
                        {4, 4, 0xFFFFFFFFu}, {5, 2, 1},           {6, 3, 1}};
  std::vector<Rec> recs;
  for (const Case& c : cases) recs.push_back({.beam = c.file});
  write(recs);
  for (const Case& c : cases) {
    // A preset value that no case expects, so an untouched field would fail the check.
    ping.u32PPIPositionInfo = 77;
    ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
    EXPECT_EQ(ping.Beam, c.beam) << int(c.file);
    EXPECT_EQ(ping.u32PPIPositionInfo, c.ppi) << int(c.file);
  }
}

TEST_F(SonarSimulator, AReplayedPingCarriesTheLivePositionAndIsNotMarkedSimulated) {
  write({{.beam = 1, .lon = 5, .lat = 6}});
  // The database stores unsigned words. The negative latitude goes in as its 32-bit pattern and
  // must come back out signed.
  db.set(FOURCC("ILAT"), static_cast<U32>(-4500000));
  db.set(FOURCC("ILON"), 123456);
  ping.bSimulated = TRUE;
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_FALSE(ping.bSimulated);
  EXPECT_EQ(ping.Location.s32LatitudeMM, -4500000);
  EXPECT_EQ(ping.Location.s32LongitudeMM, 123456);
  EXPECT_TRUE(ping.Location.bPositionValid);
  db.set_valid(FOURCC("ILON"), false);
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_FALSE(ping.Location.bPositionValid);
  db.erase(FOURCC("ILAT"));
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_FALSE(ping.Location.bPositionValid);
}

TEST_F(SonarSimulator, SampleCountsUpTo89000AreAccepted) {
  write({{.beam = 1, .samples = 88999, .fill = 3}, {.beam = 0, .samples = 89000, .fill = 4}});
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(ping.u32NumberOfSamples, 88999u);
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(ping.u32NumberOfSamples, 89000u);
  // Index 88999 is the last of the 89000 samples. The first ping ended one short of it, so this
  // value can come only from the second.
  EXPECT_EQ(raw[88999], 4);
  EXPECT_EQ(raw[89000], 0xEE);
}

TEST_F(SonarSimulator, AnOversizeSampleCountOrBeamResetsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // Only ten samples are in the file, yet the call must end in the size error: the count has to be
  // refused before the record is passed over as truncated.
  write({{.beam = 1, .samples = 89001, .written = 10}});
  // The fatal report is logged on standard output; the test reads standard error.
  EXPECT_DEATH(
      {
        dup2(2, 1);
        S_SYNTHSIM_bSynthesizeReturn(&ping);
      },
      "error: Invalid Simulation sample size");
  S_SYNTHSIM_vResetForTests();
  // Beams 0 to 6 are accepted, so 7 is the first invalid number.
  write({{.beam = 7}});
  EXPECT_DEATH(
      {
        dup2(2, 1);
        S_SYNTHSIM_bSynthesizeReturn(&ping);
      },
      "error: Invalid simulation Beam number");
}

TEST_F(SonarSimulator, MissingFilesLeaveTheDescriptorUnfilled) {
  // No record holds beam 9, so finding it afterwards shows that the descriptor was left alone.
  ping.Beam = 9;
  EXPECT_FALSE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(ping.Beam, 9);
  // The data file alone: still nothing (the files are opened once, at the first call).
  S_SYNTHSIM_vResetForTests();
  write({{.beam = 1}}, {}, false);
  EXPECT_FALSE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(ping.Beam, 9);
  EXPECT_EQ(raw[0], 0xEE);
}

TEST_F(SonarSimulator, ARecordingWithoutAPlayableRecordGivesUpAfterOnePass) {
  // Truncated samples, offsets past the end, a zero sample period: each call
  // tries every entry once and returns with nothing.
  write({{.beam = 1, .samples = 100, .written = 50}, {.beam = 0, .period = 0}}, {0, 500000, 0x7FFFFFF0u, 73});
  for (int i = 0; i < 3; ++i) {
    ping.Beam = 9;
    EXPECT_FALSE(S_SYNTHSIM_bSynthesizeReturn(&ping)) << i;
  }
  // An index of no whole entry.
  S_SYNTHSIM_vResetForTests();
  write({{.beam = 1}});
  // Two bytes are less than one four-byte offset.
  put("/usr/torvex/SONARSIM/200_83.IDX", {0, 0});
  EXPECT_FALSE(S_SYNTHSIM_bSynthesizeReturn(&ping));
}

TEST_F(SonarSimulator, ARecordWithSamplePeriodZeroIsSkipped) {
  const auto offsets = write({{.beam = 1, .period = 0, .fill = 1}, {.beam = 0, .period = 26, .fill = 2}});
  ASSERT_TRUE(S_SYNTHSIM_bSynthesizeReturn(&ping));
  EXPECT_EQ(ping.Beam, 0);
  EXPECT_EQ(ping.u32SamplePeriodMicroSeconds, 26u);
  EXPECT_EQ(raw[0], 2);
  ASSERT_EQ(offsets.size(), 2u);
}

// ---- The scene ----

TEST_F(SonarSimulator, DepthProfileOnItsPointsAndBetween) {
  // Starts at the second point; count 0 is checked separately below, where both result pointers
  // are null.
  for (U32 i = 1; i < SIM_DEPTH_POINTS; ++i) {
    U8 h = 0;
    const float d = fGetCurrentDepthAndHardness(DepthData[i].u32PingCount, &h, nullptr);
    EXPECT_NEAR(d, DepthData[i].fDepthMetres, 1e-4) << i;
    EXPECT_NEAR(h, DepthData[i].u8Hardness, 1) << i;
  }
  EXPECT_NEAR(fGetCurrentDepthAndHardness(0, nullptr, nullptr), 4.8f, 1e-6);
  float slope = 0.0f;
  EXPECT_NEAR(fGetCurrentDepthAndHardness(1850, nullptr, &slope), 7.0f, 1e-4);
  EXPECT_NEAR(slope, 3.0f, 1e-4);
  // The last segment, 6500 to 7200, 7.0 to 4.8 m.
  EXPECT_NEAR(fGetCurrentDepthAndHardness(7200, nullptr, &slope), 4.8f, 1e-4);
  // Zero although the depth falls by 2.2 m over this segment, so this result is not the segment's
  // constant steepness.
  EXPECT_NEAR(slope, 0.0f, 1e-4);
  // Halfway between 6500 and 7200, hence the mean of 7.0 and 4.8.
  EXPECT_NEAR(fGetCurrentDepthAndHardness(6850, nullptr, nullptr), 5.9f, 1e-3);
}

TEST_F(SonarSimulator, TheSceneClockCountsHundredthsAndWrapsAfter7200) {
  S_SYNTHSIM_vSetSceneClock(100);
  svc_clock::advance_ms(25);
  S_SYNTHSIM_fSynthesizeReturn(nullptr);
  // 25 ms are 2.5 hundredths, and the half is dropped: 100 + 2 = 102.
  EXPECT_EQ(S_SYNTHSIM_u32SceneClock(), 102u);
  struct Case {
    U32 start;
    U32 advanceMs;
    U32 clock;
  };
  // 7190 + 10 stays at 7200, as that count is still valid; 7190 + 11 = 7201 wraps to 1, not 0; 9
  // ms are less than one hundredth and leave 7199 as it is.
  for (const Case c : {Case{7190, 100, 7200}, Case{7190, 110, 1}, Case{7199, 9, 7199}}) {
    S_SYNTHSIM_vSetSceneClock(c.start);
    svc_clock::advance_ms(c.advanceMs);
    const float depth = S_SYNTHSIM_fSynthesizeReturn(nullptr);
    EXPECT_EQ(S_SYNTHSIM_u32SceneClock(), c.clock) << c.start << "+" << c.advanceMs;
    EXPECT_NEAR(depth, fGetCurrentDepthAndHardness(c.clock, nullptr, nullptr), 1e-6);
  }
  EXPECT_NEAR(fGetCurrentDepthAndHardness(7200, nullptr, nullptr), 4.8f, 1e-4);
}

// Converts a depth to its sample index: the echo's travel time there and back in microseconds at
// 1463 m/s, rounded to the nearest 26 µs sample. For 7.5 m that is 10252 µs, and (10252 + 13) / 26
// = 394.
U32 sample_of(float metres) { return (static_cast<U32>(metres * 2000000.0f / 1463.0f) + 13) / 26; }

TEST_F(SonarSimulator, ASyntheticPingHoldsTheBottomAndTheFishOfItsClock) {
  ping.Beam = BEAM_200KHZ;
  ping.u32TransmitFrequencyHertz = 200000;
  ping.u32SamplePeriodMicroSeconds = 26;
  S_SYNTHSIM_vSetSceneClock(990);
  // Sets the clock of the previous ping to 990. The next ping, at 1000, then covers the counts in
  // between and picks up the fish of count 1000.
  fSynthesizeReturn(&ping);
  S_SYNTHSIM_vSetSceneClock(1000);  // the fish of count 1000 (7.5 m, medium) passes now
  db.set(FOURCC("ILAT"), 10);
  db.set(FOURCC("ILON"), 20);
  const float depth = fSynthesizeReturn(&ping);
  const float expected = fGetCurrentDepthAndHardness(1000, nullptr, nullptr);
  EXPECT_FLOAT_EQ(depth, expected);
  EXPECT_FLOAT_EQ(ping.fDepthMetres, expected);
  EXPECT_EQ(ping.u32NumberOfSamples, SIM_SCENE_SAMPLES);
  EXPECT_TRUE(ping.bSimulated);
  EXPECT_TRUE(ping.Location.bPositionValid);
  EXPECT_EQ(ping.Location.s32LatitudeMM, 10);
  EXPECT_EQ(raw[SIM_SCENE_SAMPLES], 0xEE);
  // The bottom's ramp begins at its sample and peaks within it.
  const U32 bottom = sample_of(expected);
  // The search starts three samples early, so a peak ahead of the bottom, or no echo at all,
  // leaves peakAt below bottom and fails.
  U32 peakAt = bottom - 3;
  for (U32 i = bottom - 3; i < bottom + 40; ++i) peakAt = raw[i] > raw[peakAt] ? i : peakAt;
  EXPECT_GE(peakAt, bottom);
  EXPECT_LT(peakAt, bottom + 30);
  // The water between the bait ball of count 900 (down to 3.5 m) and the fish
  // of count 890 (6.4 m away) is empty.
  const U32 fish = sample_of(7.5f);
  // Keeps 0.2 m clear of the echoes on either side.
  for (U32 i = sample_of(3.7f); i < sample_of(6.2f); ++i) EXPECT_EQ(raw[i], 0) << i;
  ASSERT_EQ(ping.SimulatedFishList.u8NumberOfTargets, 1);
  EXPECT_TRUE(ping.SimulatedFishList.bSimulatedFishList);
  const FISH_TARGET& t = ping.SimulatedFishList.target[0];
  EXPECT_EQ(t.u32DepthInSamples, fish);
  EXPECT_EQ(t.u8Size, 1);
  EXPECT_EQ(t.u8Peak, 120);
  EXPECT_EQ(t.beam, BEAM_200KHZ);
  EXPECT_TRUE(t.bIdPlusThisFish);
  // The target list alone does not prove that an echo was drawn, so this looks at sample 400, six
  // past the fish's depth.
  EXPECT_GT(raw[fish + 6], 0);
  // The next ping at the same clock adds no target again.
  fSynthesizeReturn(&ping);
  EXPECT_EQ(ping.SimulatedFishList.u8NumberOfTargets, 0);
}

TEST_F(SonarSimulator, ASyntheticPingOfAnImagingBeamResetsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  // The scene refuses this beam, although the replay accepts side beams.
  ping.Beam = BEAM_SIDE_LEFT;
  EXPECT_DEATH(
      {
        dup2(2, 1);
        fSynthesizeReturn(&ping);
      },
      "error: Invalid beam");
}

}  // namespace
