// The simulated coprocessor: program check, block layout, pacing, scene and
// the failures it can be told to show.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <cstdlib>
#include <array>
#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "board/dsp_firmware.h"
#include "board/sim_dsp.h"
#include "runtime/svc_clock.h"
#include "sonar/s_coproc.h"
#include "sonar/sonar_types.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

// Far more than the largest block asked for here, 38 + 50 + 10000 = 10088 bytes, so a read is cut
// short only where a test passes a smaller size or sets a fault for it.
constexpr std::size_t kBlockBuffer = 89146;

// Puts an environment variable back as it was when the guard was made.
class SavedEnv {
 public:
  // The value is copied at once because the pointer from getenv may go stale after the next
  // setenv. The name is kept as a pointer only, so it must outlive the guard, as a string literal
  // does.
  explicit SavedEnv(const char* name) : name_(name) {
    const char* v = std::getenv(name);
    had_ = v != nullptr;
    if (had_) value_ = v;
  }
  // A variable that was not set is removed rather than set to an empty string, since code that
  // reads it can tell the two apart.
  ~SavedEnv() {
    if (had_) {
      ::setenv(name_, value_.c_str(), 1);
    } else {
      ::unsetenv(name_);
    }
  }
  // A copy would write the variable back a second time, at the end of its own life.
  SavedEnv(const SavedEnv&) = delete;
  SavedEnv& operator=(const SavedEnv&) = delete;

 private:
  const char* name_;
  bool had_ = false;
  std::string value_;
};

// Holds a reference to the simulator, not one of its own, so state would carry over between tests
// without the reset in SetUp. A test normally calls open_data, sets the scene, writes a packed
// request and then reads blocks into buf.
class SimDspTest : public ::testing::Test {
 protected:
  // Pacing is switched off after the reset so that reads return without waiting for the listening
  // time. A test that resets again has to switch it off again; the test of the waiting leaves that
  // call out.
  void SetUp() override {
    sim.reset(3);
    sim.set_pacing(false);
  }
  // Restoring the clock here rather than in the tests covers those that leave early through a
  // failed ASSERT.
  void TearDown() override { svc_clock::use_real(); }

  // Downloads the program and opens the data device.
  int open_data() {
    // The order matters: the data device refuses to open until a whole, undamaged image has been
    // written to the download device. The checks are EXPECTs because ASSERT cannot be used in a
    // function that returns a value.
    const int dl = sim.open("/dev/sonar1", O_RDWR);
    EXPECT_GE(dl, 1);
    const auto img = board::dsp_firmware_make();
    EXPECT_EQ(sim.write(dl, img.data(), img.size()), static_cast<long>(img.size()));
    sim.close(dl);
    const int h = sim.open("/dev/sonar2", O_RDWR);
    EXPECT_GE(h, 1);
    return h;
  }

  // The fields that the tests vary; request fills in the others. A block read back for a sequence
  // is 38 + noise + samples bytes long.
  struct Seq {
    U8 channel;
    U16 kHz;
    U32 samples;
    U16 noise;
    U16 cycles = 8;
  };
  // Builds the 142 bytes that the data device takes as one request. Fields not named here stay
  // zero from the initialiser, and the same start and end frequency makes a plain tone rather than
  // a sweep.
  std::array<U8, 142> request(std::initializer_list<Seq> seqs) {
    MULTI_TX tx{};
    U32 i = 0;
    for (const Seq& q : seqs) {
      TX_SEQUENCE& s = tx.MultiSonar[i++];
      s.TxPulse[0].u8ChannelId = q.channel;
      s.TxPulse[0].u16TxFreq = q.kHz;
      s.TxPulse[0].u16EndFreq = q.kHz;
      s.TxPulse[0].u16TxCycles = q.cycles;
      // The sample interval in microseconds: 10000 samples take 10000 x 26 us = 260 ms, which the
      // test of the waiting relies on.
      s.u8SampleRate = 26;
      s.u32Samples = q.samples;
      s.u16NoiseSamples = q.noise;
      s.bRxFrequency = 1;
      s.u8NumberOfBursts = 1;
    }
    // After the loop i equals the number of sequences filled in, so an empty list gives a request
    // with none.
    tx.u8NumberOfSequences = static_cast<U8>(i);
    std::array<U8, 142> wire{};
    S_COPROC_vPackMultiTx(&tx, wire.data());
    return wire;
  }

  // The sample index of the strongest echo after the surface clutter (3 m on).
  static U32 strongest_late(const U8* samples, U32 n) {
    // The search starts below the clutter, which could otherwise beat the bottom. The index
    // returned still counts from the first sample, not from the 3 m mark, so it compares directly
    // with a converted depth. n must lie beyond that mark.
    const U32 from = SONAR_u32DepthToSamples(3.0f, 1463);
    return static_cast<U32>(std::max_element(samples + from, samples + n) - samples);
  }

  board::SimDsp& sim = board::sim_dsp();
  // The vector is never resized, so a pointer into it that a test takes once stays good for later
  // reads, each of which writes from the start again.
  std::vector<U8> buf = std::vector<U8>(kBlockBuffer);
};

// The same download handle serves all three attempts: a refused image does not stop a later good
// one from loading.
TEST_F(SimDspTest, ADataDeviceOnlyOpensAfterAGoodProgram) {
  EXPECT_EQ(sim.open("/dev/sonar2", O_RDWR), -1);
  const int dl = sim.open("/dev/sonar1", O_RDWR);
  auto img = board::dsp_firmware_make();
  // XOR with 0xFF changes the byte whatever its value, so the image is certain to differ.
  img[100] ^= 0xFF;  // a damaged image is refused
  sim.write(dl, img.data(), img.size());
  EXPECT_FALSE(sim.firmware_loaded());
  EXPECT_EQ(sim.open("/dev/sonar2", O_RDWR), -1);
  // The same mask a second time brings the byte back, so the next write can only be refused for
  // its length.
  img[100] ^= 0xFF;
  sim.write(dl, img.data(), img.size() - 1);  // a short one too
  EXPECT_FALSE(sim.firmware_loaded());
  sim.write(dl, img.data(), img.size());
  EXPECT_TRUE(sim.firmware_loaded());
  EXPECT_GE(sim.open("/dev/sonar2", O_RDWR), 1);
  EXPECT_EQ(sim.open("/dev/nothing", O_RDWR), -1);
}

TEST_F(SimDspTest, OneBlockPerReadInTheCoprocessorsLayoutRoundTheSequences) {
  const int h = open_data();
  const auto req = request({{0, 200, 500, 50}, {0, 83, 700, 50}});
  ASSERT_EQ(sim.write(h, req.data(), req.size()), 142);
  // The refused write leaves the earlier request in force, as the reads below still get its
  // blocks.
  EXPECT_EQ(sim.write(h, req.data(), 141), -1);  // a request is 142 bytes

  // The second round shows that the reads go back to sequence 0 after the last one.
  for (int round = 0; round < 2; ++round) {
    ASSERT_EQ(sim.read(h, buf.data(), buf.size()), 38 + 50 + 500);
    // Each sequence takes 34 bytes of the request, and the block repeats its own from byte 4 of
    // the head on.
    EXPECT_TRUE(std::equal(req.begin(), req.begin() + 34, buf.begin() + 4));  // echoed sequence 0
    ASSERT_EQ(sim.read(h, buf.data(), buf.size()), 38 + 50 + 700);
    EXPECT_TRUE(std::equal(req.begin() + 34, req.begin() + 68, buf.begin() + 4));  // then sequence 1
  }
  // The count starts at 0, so the fourth block carries 3 while blocks() says 4.
  EXPECT_EQ(buf[0], 3);  // the head counts blocks: this is the fourth
  EXPECT_EQ(sim.blocks(), 4u);
  // A read smaller than the block returns what fits.
  EXPECT_EQ(sim.read(h, buf.data(), 20), 20);
  // A request without sequences leaves nothing to hear.
  const auto none = request({});
  sim.write(h, none.data(), none.size());
  // Having nothing to hear is an empty read of 0 bytes, not the -1 of an error.
  EXPECT_EQ(sim.read(h, buf.data(), buf.size()), 0);
}

TEST_F(SimDspTest, TheLogShowsEachNewShapeOfTheRequestsOnce) {
  const int h = open_data();
  test_support::LogCapture log;
  // Makes a request of one sweep and one tone. The log prints a range where start and end differ,
  // 175-225, and a single number where they match, 50.
  auto chirp = [](U8 level) {
    MULTI_TX tx{};
    TX_SEQUENCE& s = tx.MultiSonar[0];
    s.TxPulse[0].u16TxFreq = 175;
    s.TxPulse[0].u16EndFreq = 225;
    s.u8SampleRate = 26;
    s.u32Samples = 400;
    s.bBandwidth = level;  // the noise-filter level rides in the bandwidth byte
    // Copied after the common fields are set, so both sequences share the filter level and only
    // the frequencies are replaced.
    tx.MultiSonar[1] = s;
    tx.MultiSonar[1].TxPulse[0].u16TxFreq = 50;
    tx.MultiSonar[1].TxPulse[0].u16EndFreq = 50;
    tx.u8NumberOfSequences = 2;
    std::array<U8, 142> wire{};
    S_COPROC_vPackMultiTx(&tx, wire.data());
    return wire;
  };
  const auto two = chirp(2);
  sim.write(h, two.data(), two.size());
  // The repeated request must add no line: four writes give three lines in the end.
  sim.write(h, two.data(), two.size());
  const std::string first = "SIM DSP: requests now 2 sequences: 175-225 kHz noise filter 2, 50 kHz noise filter 2";
  const auto one = chirp(1);
  sim.write(h, one.data(), one.size());
  const auto none = request({});
  sim.write(h, none.data(), none.size());
  std::vector<std::string> shapes;
  for (const std::string& line : log.lines()) {
    // Only lines that begin with the prefix count, so other messages caught in the capture do not
    // upset the total.
    if (line.rfind("SIM DSP:", 0) == 0) shapes.push_back(line);
  }
  ASSERT_EQ(shapes.size(), 3u);
  EXPECT_EQ(shapes[0], first);
  EXPECT_EQ(shapes[1], "SIM DSP: requests now 2 sequences: 175-225 kHz noise filter 1, 50 kHz noise filter 1");
  EXPECT_EQ(shapes[2], "SIM DSP: requests now 0 sequences: none");
}

TEST_F(SimDspTest, TheBottomFromTheEnvironment) {
  // The cases differ by a single millisecond, 1999, 2000 and 2001, which needs a clock that moves
  // only when told to.
  svc_clock::use_virtual();
  const SavedEnv saved("TORVEX_SIM_BOTTOM");
  const struct {
    const char* value;
    float bottom;     // right after, and still 5000 ms later without a ping; 0: no bottom
    float afterGone;  // 2000 ms after the first ping
    // Where this is true the two depths are never compared; -1 merely fills their place, and the
    // bottom set beforehand is expected instead.
    bool refused;
  } cases[] = {
      {"8.5", 8.5f, 8.5f, false},      {"8.5,2000", 8.5f, 0.0f, false}, {"8.5,1999", 8.5f, 0.0f, false},
      {"8.5,2001", 8.5f, 8.5f, false}, {"x", -1.0f, -1.0f, true},       {"8.5,", -1.0f, -1.0f, true},
      {"8.5,20x", -1.0f, -1.0f, true}, {"8.5x", -1.0f, -1.0f, true},    {"-1", -1.0f, -1.0f, true},
      {"8.5,-5", -1.0f, -1.0f, true},  {"", -1.0f, -1.0f, true},
  };
  for (const auto& c : cases) {
    // Each case starts from a fresh simulator so that the bottom's time from the case before does
    // not run on.
    sim.reset(3);
    sim.set_pacing(false);
    sim.set_bottom(3.0f);  // what a refused value leaves
    ::setenv("TORVEX_SIM_BOTTOM", c.value, 1);
    // A new capture for each case, so that a message from an earlier refused value cannot satisfy
    // the check.
    test_support::LogCapture log;
    sim.apply_environment();
    EXPECT_EQ(log.contains("TORVEX_SIM_BOTTOM"), c.refused) << c.value;
    EXPECT_FLOAT_EQ(sim.bottom_now(), c.refused ? 3.0f : c.bottom) << c.value;
    // The bottom's time counts from the pinging, however long the unit takes to start it.
    svc_clock::advance_ms(5000);
    EXPECT_FLOAT_EQ(sim.bottom_now(), c.refused ? 3.0f : c.bottom) << c.value;
    const int h = open_data();
    const auto req = request({{0, 200, 500, 50}});
    ASSERT_EQ(sim.write(h, req.data(), req.size()), 142);
    ASSERT_GT(sim.read(h, buf.data(), buf.size()), 0);
    // Exactly 2000 ms after the ping a limit of 2000 has run out and the bottom is gone, while one
    // of 2001 still has a millisecond left and keeps it.
    svc_clock::advance_ms(2000);
    EXPECT_FLOAT_EQ(sim.bottom_now(), c.refused ? 3.0f : c.afterGone) << c.value;
  }
}

// The testing aid TORVEX_SIM_FISH: "none" takes every fish out of the water;
// any other value is logged and leaves the natural scene's passing fish.
TEST_F(SimDspTest, TheFishFromTheEnvironment) {
  svc_clock::use_virtual();
  const SavedEnv saved("TORVEX_SIM_FISH");
  const struct {
    const char* value;
    // Also tells whether a message is expected, since the value is logged exactly when the fish
    // stay. The match is exact: a capital letter or a trailing space already makes it another
    // value.
    bool fish;
  } cases[] = {{"none", false}, {"None", true}, {"none ", true}, {"", true}, {"0", true}};
  const U8* samples = buf.data() + 38 + 50;
  const U32 from = SONAR_u32DepthToSamples(3.0f, 1463);
  for (const auto& c : cases) {
    sim.reset(3);
    sim.set_pacing(false);
    const int h = open_data();
    ::setenv("TORVEX_SIM_FISH", c.value, 1);
    test_support::LogCapture log;
    sim.apply_environment();
    EXPECT_EQ(log.contains("TORVEX_SIM_FISH"), c.fish) << c.value;
    // Without this the bottom's echo could be the loudest and pass for a fish.
    sim.remove_bottom();
    const auto req = request({{0, 200, 2000, 50}});
    sim.write(h, req.data(), req.size());
    // The loudest echo under the surface clutter in 14 s of open water: ten
    // slots of passing fish, most of them with one.
    U8 loudest = 0;
    // 140 reads 100 ms apart cover the 14 s, since the virtual clock moves only between them.
    for (int i = 0; i < 140; ++i) {
      ASSERT_EQ(sim.read(h, buf.data(), buf.size()), 38 + 50 + 2000);
      loudest = std::max(loudest, *std::max_element(samples + from, samples + 2000));
      svc_clock::advance_ms(100);
    }
    // The limit is the one that the test of removing the bottom uses for empty water: below 30
    // there is no echo to speak of.
    EXPECT_EQ(loudest >= 30, c.fish) << c.value << ": loudest " << static_cast<int>(loudest);
    sim.close(h);
  }
}

TEST_F(SimDspTest, TheBottomAtEightAndAHalfMetresIsTheStrongestLateEcho) {
  const int h = open_data();
  sim.set_bottom(8.5f);
  const auto req = request({{0, 200, 1500, 50}, {0, 83, 1500, 50}});
  sim.write(h, req.data(), req.size());
  const U32 expected = SONAR_u32DepthToSamples(8.5f, 1463);
  // One read for each frequency: the bottom must lie at the same sample in both, as depth does not
  // depend on the frequency.
  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(sim.read(h, buf.data(), buf.size()), 38 + 50 + 1500);
    const U8* samples = buf.data() + 38 + 50;
    EXPECT_NEAR(static_cast<double>(strongest_late(samples, 1500)), expected, 2.0);
    // Surface clutter first, quiet water before the bottom.
    EXPECT_GT(samples[2], 80);
    // Five samples above the bottom the level must be under half of its echo, so the echo has to
    // begin sharply and not merely peak in the right place.
    EXPECT_LT(samples[expected - 5], samples[expected] / 2);
  }
}

TEST_F(SimDspTest, RampAndRemoveTheBottom) {
  svc_clock::use_virtual();
  // SetUp made its reset on the real clock, so the simulator is reset again once the virtual one
  // runs.
  sim.reset(3);
  sim.set_pacing(false);
  const int h = open_data();
  // A fish could give a stronger echo than the bottom and mislead strongest_late; it would also
  // spoil the quiet water expected at the end.
  sim.set_fish({});
  sim.ramp_bottom(8.5f, 12.0f, 10000);
  const auto req = request({{0, 200, 2000, 50}});
  sim.write(h, req.data(), req.size());
  const U8* samples = buf.data() + 38 + 50;
  sim.read(h, buf.data(), buf.size());
  EXPECT_NEAR(static_cast<double>(strongest_late(samples, 2000)), SONAR_u32DepthToSamples(8.5f, 1463), 2.0);
  svc_clock::advance_ms(5000);
  sim.read(h, buf.data(), buf.size());
  // Half of the 10000 ms has passed, so the bottom is half way: 8.5 + 0.5 x 3.5 = 10.25 m.
  EXPECT_NEAR(static_cast<double>(strongest_late(samples, 2000)), SONAR_u32DepthToSamples(10.25f, 1463), 2.0);
  svc_clock::advance_ms(20000);
  // 25000 ms after the start the ramp is long over, and the depth holds at its end value instead
  // of running on.
  EXPECT_FLOAT_EQ(sim.bottom_now(), 12.0f);
  sim.read(h, buf.data(), buf.size());
  EXPECT_NEAR(static_cast<double>(strongest_late(samples, 2000)), SONAR_u32DepthToSamples(12.0f, 1463), 2.0);

  sim.remove_bottom();
  sim.read(h, buf.data(), buf.size());
  EXPECT_LT(*std::max_element(samples + SONAR_u32DepthToSamples(3.0f, 1463), samples + 2000), 30);
}

TEST_F(SimDspTest, HigherFrequenciesLoseMoreWithRange) {
  const int h = open_data();
  sim.set_bottom(60.0f);
  sim.set_hardness(1.0f);
  sim.set_fish({});
  // No noise samples, so the echo samples begin right after the 38 bytes of the head and the
  // bottom is at buf[38 + at].
  const auto req = request({{0, 50, 5000, 0}, {0, 200, 5000, 0}, {3, 800, 5000, 0}});
  sim.write(h, req.data(), req.size());
  const U32 at = SONAR_u32DepthToSamples(60.0f, 1463);
  U8 peak[3];
  // Blocks come in the order of the request, so the three peaks belong to 50, 200 and 800 kHz in
  // turn.
  for (U8& p : peak) {
    sim.read(h, buf.data(), buf.size());
    p = buf[38 + at];
  }
  EXPECT_GT(peak[0], peak[1]);
  EXPECT_GT(peak[1], peak[2]);
}

TEST_F(SimDspTest, FishShowBetweenSurfaceAndBottom) {
  const int h = open_data();
  sim.set_bottom(20.0f);
  sim.set_noise_level(2);
  sim.set_fish({{9.0f, 0.4f}});
  const auto req = request({{0, 200, 2000, 0}});
  sim.write(h, req.data(), req.size());
  sim.read(h, buf.data(), buf.size());
  const U8* s = buf.data() + 38;
  // The fish wanders within half a metre of 9 m.
  const U32 lo = SONAR_u32DepthToSamples(8.5f, 1463), hi = SONAR_u32DepthToSamples(9.5f, 1463);
  EXPECT_GT(*std::max_element(s + lo, s + hi), 40);
  // The stretch from 4 to 8 m lies below the clutter and above the fish's range, so it must be
  // almost silent. This shows that the echo above comes from the fish.
  EXPECT_LT(*std::max_element(s + SONAR_u32DepthToSamples(4.0f, 1463), s + SONAR_u32DepthToSamples(8.0f, 1463)), 10);
}

// Surface clutter comes and goes near the surface, and stays within what
// the bottom search passes over there (at most 210 steps in the top four
// feet, nothing of it deeper); switched off, the top is the transducer's
// ring-down alone.
TEST_F(SimDspTest, SurfaceClutterFlickersInTheTopFourFeetBelowTheBottomSearchsLevel) {
  svc_clock::use_virtual();
  sim.reset(3);
  sim.set_pacing(false);
  const int h = open_data();
  sim.set_bottom(20.0f);
  sim.set_fish({});
  const auto req = request({{0, 200, 2000, 0}});
  sim.write(h, req.data(), req.size());
  const U8* s = buf.data() + 38;
  // The search starts at 0.3 m to leave out the ring-down, which is there with the clutter on or
  // off. Four feet are 4 x 0.3048 = 1.2192 m.
  const U32 top = SONAR_u32DepthToSamples(0.3f, 1463), fourFeet = SONAR_u32DepthToSamples(1.2192f, 1463);
  const U32 below = SONAR_u32DepthToSamples(1.5f, 1463), quiet = SONAR_u32DepthToSamples(3.0f, 1463);
  for (bool on : {true, false}) {
    SCOPED_TRACE(on);
    sim.set_surface_clutter(on);
    int with = 0, without = 0;
    // 200 moments 60 ms apart make 12 s, enough to see the clutter both come and go.
    for (int moment = 0; moment < 200; ++moment) {
      svc_clock::advance_ms(60);
      ASSERT_EQ(sim.read(h, buf.data(), buf.size()), 38 + 2000);
      const U8 loudest = *std::max_element(s + top, s + fourFeet);
      ASSERT_LE(loudest, 210) << "at moment " << moment;
      ASSERT_LT(*std::max_element(s + below, s + quiet), 60) << "clutter deeper than four feet, moment " << moment;
      // Above 150 counts as clutter and below 100 as clear. A level between them counts as
      // neither, so the two totals need not add up to 200 while the clutter is on.
      with += loudest > 150 ? 1 : 0;
      without += loudest < 100 ? 1 : 0;
    }
    if (on) {
      EXPECT_GE(with, 40) << "clutter at too few moments";
      EXPECT_GE(without, 20) << "clutter that never clears";
    } else {
      EXPECT_EQ(with, 0);
      EXPECT_EQ(without, 200);
    }
  }
}

TEST_F(SimDspTest, TheSameSeedRepeatsTheSameEchoes) {
  // The scene changes with time, so both runs must see the same clock for their echoes to match.
  svc_clock::use_virtual();
  std::vector<U8> first;
  for (int run = 0; run < 2; ++run) {
    sim.reset(42);
    sim.set_pacing(false);
    const int h = open_data();
    const auto req = request({{0, 200, 3000, 50}});
    sim.write(h, req.data(), req.size());
    sim.read(h, buf.data(), buf.size());
    if (run == 0) {
      first.assign(buf.begin(), buf.begin() + 38 + 50 + 3000);
    } else {
      // The head is compared too, so the block count in it must start again with the reset.
      EXPECT_TRUE(std::equal(first.begin(), first.end(), buf.begin()));
    }
  }
  sim.reset(43);
  sim.set_pacing(false);
  const int h = open_data();
  const auto req = request({{0, 200, 3000, 50}});
  sim.write(h, req.data(), req.size());
  sim.read(h, buf.data(), buf.size());
  // The head is left out here: the difference has to be in the noise or the echo samples.
  EXPECT_FALSE(std::equal(first.begin() + 38, first.end(), buf.begin() + 38));
}

TEST_F(SimDspTest, AReadWaitsForTheListeningTime) {
  svc_clock::use_virtual();
  // There is no set_pacing(false) after this reset, so reads take the time of the listening.
  sim.reset(3);
  const int h = open_data();
  const auto req = request({{0, 200, 10000, 50}});  // 260 ms of listening
  sim.write(h, req.data(), req.size());
  // Written by the reader thread and polled by this one, hence atomic.
  std::atomic<bool> done{false};
  std::thread reader([&] {
    sim.read(h, buf.data(), buf.size());
    done = true;
  });
  test_support::settle(30);
  // An EXPECT, so that a failure does not leave the test before the join; destroying a thread that
  // is still joinable ends the whole program.
  EXPECT_FALSE(done.load());
  svc_clock::advance_ms(200);
  test_support::settle(30);
  EXPECT_FALSE(done.load());
  // 200 + 60 reaches the 260 ms exactly, which must be enough to let the read return.
  svc_clock::advance_ms(60);
  test_support::eventually([&] { return done.load(); }, 2000);
  reader.join();
  EXPECT_TRUE(done.load());
}

TEST_F(SimDspTest, FailuresItCanBeToldToShow) {
  const int h = open_data();
  const auto req = request({{0, 200, 400, 50}});
  sim.write(h, req.data(), req.size());

  // Each set of faults replaces the one before, and f is cleared in between, so every group below
  // is tried alone.
  board::SimDspFaults f;
  f.txFail = true;
  f.channel255 = true;
  sim.set_faults(f);
  ASSERT_EQ(sim.read(h, buf.data(), buf.size()), 38 + 50 + 400);
  // The echoed sequence starts at byte 4 and is 34 bytes long, so 33 is its last byte and 0 its
  // first.
  EXPECT_EQ(buf[4 + 33], 1);   // bTxFail
  EXPECT_EQ(buf[4 + 0], 255);  // channel

  f = {};
  f.shortReadBytes = 60;
  sim.set_faults(f);
  // The whole block would be 38 + 50 + 400 = 488 bytes, so the 60 come from the fault and not from
  // the buffer.
  EXPECT_EQ(sim.read(h, buf.data(), buf.size()), 60);

  f = {};
  f.adcAbsent[2] = true;
  sim.set_faults(f);
  EXPECT_GE(sim.open("/dev/ainput0", O_RDONLY), 1);
  EXPECT_EQ(sim.open("/dev/ainput2", O_RDONLY), -1);

  f = {};
  f.absent = true;
  sim.set_faults(f);
  EXPECT_EQ(sim.open("/dev/sonar1", O_RDWR), -1);
  // The program was loaded by open_data, so this refusal comes from the missing coprocessor alone.
  EXPECT_EQ(sim.open("/dev/sonar2", O_RDWR), -1);
}

// The inputs need no program: nothing is downloaded before the open. A value arrives low byte
// first, 0x1234 as 0x34 and 0x12, and a read of a single byte is refused.
TEST_F(SimDspTest, AnalogInputsAnswerTheirSettableValues) {
  const int a0 = sim.open("/dev/ainput0", O_RDONLY);
  sim.set_adc(0, 0x1234);
  U8 two[2] = {};
  EXPECT_EQ(sim.read(a0, two, 2), 2);
  EXPECT_EQ(two[0], 0x34);
  EXPECT_EQ(two[1], 0x12);
  EXPECT_EQ(sim.adc_reads(0), 1u);
  EXPECT_EQ(sim.read(a0, two, 1), -1);
}

}  // namespace
