// The simulated coprocessor's side channels, its answer to the detection's
// test ping and its "no transducer" fault.
#include <gtest/gtest.h>
#include <fcntl.h>

#include <algorithm>
#include <array>
#include <numeric>
#include <vector>

#include "board/dsp_firmware.h"
#include "board/sim_dsp.h"
#include "runtime/svc_clock.h"
#include "sonar/s_coproc.h"
#include "support/svc_fixture.h"

namespace {

// Bytes ahead of the samples in each block read back; the noise samples follow them, then the
// echo.
constexpr std::size_t kHead = 38;

// Drives the simulated coprocessor through its device interface: packed requests are written to a
// handle and sample blocks read back. The simulator is one shared object, so a seabed depth or
// fault set here stays until it is changed or reset.
class SimDspSide : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    sim.reset(9);
    sim.set_pacing(false);
    sim.set_bottom(8.0f);
    // The firmware image goes in through the first device, which is closed again before the second
    // is opened for the pings.
    const int dl = sim.open("/dev/sonar1", O_RDWR);
    const auto img = board::dsp_firmware_make();
    sim.write(dl, img.data(), img.size());
    sim.close(dl);
    handle = sim.open("/dev/sonar2", O_RDWR);
    ASSERT_GE(handle, 1);
  }
  void TearDown() override {
    sim.close(handle);
    sim.reset(1);
    test_support::end_virtual_clock();
  }

  // One request of a single sequence on a channel; returns the samples of its echo.
  std::vector<U8> echo(U8 channel, U16 kHz, U32 samples, U16 noise = 50) {
    MULTI_TX tx{};
    TX_SEQUENCE& s = tx.MultiSonar[0];
    s.TxPulse[0].u8ChannelId = channel;
    s.TxPulse[0].u16TxFreq = kHz;
    // Equal start and end frequencies keep the pulse at a single frequency.
    s.TxPulse[0].u16EndFreq = kHz;
    s.TxPulse[0].u16TxCycles = 10;
    s.u8SampleRate = 26;
    s.u32Samples = samples;
    s.u16NoiseSamples = noise;
    tx.u8NumberOfSequences = 1;
    std::array<U8, 142> wire{};
    S_COPROC_vPackMultiTx(&tx, wire.data());
    EXPECT_EQ(sim.write(handle, wire.data(), wire.size()), 142);
    // With 50 noise samples and 32 echo samples the block is 38 + 50 + 32 = 120 bytes, and the
    // echo starts at byte 88.
    std::vector<U8> block(kHead + noise + samples);
    EXPECT_EQ(sim.read(handle, block.data(), block.size()), static_cast<long>(block.size()));
    return std::vector<U8>(block.begin() + static_cast<long>(kHead + noise), block.end());
  }
  // Averages the half-open range from..to; to must be greater than from and no larger than the
  // vector.
  static double mean(const std::vector<U8>& v, std::size_t from, std::size_t to) {
    return std::accumulate(v.begin() + static_cast<long>(from), v.begin() + static_cast<long>(to), 0.0) /
           static_cast<double>(to - from);
  }
  static std::size_t sample_of(float metres) {
    // Adding 13, half the divisor, rounds to the nearest sample. For 60 m the product is 82023,
    // and (82023 + 13) / 26 gives 3155. The 26 must match the u8SampleRate set in echo().
    return (static_cast<std::size_t>(metres * 2000000.0f / 1463.0f) + 13) / 26;
  }

  board::SimDsp& sim = board::sim_dsp();
  int handle = -1;
};

TEST_F(SimDspSide, SideChannelsHearLittleWaterThenTheSeabedFadingWithRange) {
  for (U8 channel : {U8{1}, U8{2}}) {
    const std::vector<U8> s = echo(channel, 455, sample_of(60.0f));
    // The windows stay clear of the seabed at 8 m: water ends at 7.5 m and the near bed starts at
    // 9 m. The far window ends exactly at the last sample requested.
    const double water = mean(s, sample_of(1.5f), sample_of(7.5f));
    const double nearBed = mean(s, sample_of(9.0f), sample_of(15.0f));
    const double farBed = mean(s, sample_of(45.0f), sample_of(60.0f));
    EXPECT_LT(water, 10.0) << int(channel);
    EXPECT_GT(nearBed, water + 60.0) << int(channel);
    EXPECT_LT(farBed, nearBed - 10.0) << int(channel);
    EXPECT_GT(farBed, water) << int(channel);
    // Textured: the seabed is not one level.
    const auto [lo, hi] = std::minmax_element(s.begin() + static_cast<long>(sample_of(10.0f)),
                                              s.begin() + static_cast<long>(sample_of(20.0f)));
    EXPECT_GT(*hi - *lo, 20) << int(channel);
  }
}

TEST_F(SimDspSide, SeededObjectsCastShadowsSomewhereAlongTheTrack) {
  // Over a 20 s stretch of track some ping shows a bright object with a
  // silent stretch of seabed behind it.
  bool object = false, shadow = false;
  for (int row = 0; row < 100 && !(object && shadow); ++row) {
    const std::vector<U8> s = echo(1, 455, sample_of(40.0f));
    // Zero can mean "nothing bright found" because the search starts at 9 m, well past index 0.
    std::size_t bright = 0;
    for (std::size_t i = sample_of(9.0f); i < s.size(); ++i) {
      if (s[i] >= 230) {
        bright = i;
        break;
      }
    }
    if (bright != 0) {
      object = true;
      std::size_t quiet = 0;
      // Counts quiet samples within 200 of the object, cut off at the end of the echo; they need
      // not be adjacent.
      for (std::size_t i = bright; i < s.size() && i < bright + 200; ++i) quiet += s[i] < 10 ? 1 : 0;
      shadow = shadow || quiet >= 5;
    }
    // Each row moves the virtual clock on 200 ms, so 100 rows cover the 20 s of track.
    svc_clock::advance_ms(200);
  }
  EXPECT_TRUE(object);
  EXPECT_TRUE(shadow);
}

TEST_F(SimDspSide, TheTestPingHearsTheRingDownUnlessNoTransducerIsThere) {
  // Measured before the fault is set, so the same request on channel 0 gives a loud reference for
  // the silent case below.
  const std::vector<U8> ring = echo(0, 200, 32, 256);
  EXPECT_GT(mean(ring, 0, 32), 120.0);
  board::SimDspFaults faults;
  faults.noTransducer = true;
  sim.set_faults(faults);
  for (U8 channel : {U8{0}, U8{1}}) {
    const std::vector<U8> quiet = echo(channel, 200, channel == 0 ? 32 : 2000, 256);
    EXPECT_LE(*std::max_element(quiet.begin(), quiet.end()), 6) << int(channel);
  }
  // A down-looking ping without a transducer hears no bottom either.
  const std::vector<U8> down = echo(0, 200, sample_of(20.0f));
  EXPECT_LE(*std::max_element(down.begin(), down.end()), 6);
}

}  // namespace
