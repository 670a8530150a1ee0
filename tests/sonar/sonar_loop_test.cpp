// The whole link: a request built from the default settings goes to the
// simulated coprocessor, and its echo blocks come back as ping descriptors.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "sonar/h_coproc.h"
#include "sonar/h_xmitpower.h"
#include "sonar/s_coproc.h"
#include "sonar/s_txcycles.h"
#include "sonar/sonar_types.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"
#include "fake_sonar_db.h"

namespace {

// Plays one sonar cycle in a single thread, with the simulator standing in for the coprocessor
// behind the port. The settings are turned into depth, power, cycle and sample counts, packed into
// a block and sent; each receive then yields one echo block, which is decoded into a ping
// descriptor. The same data block carries the request and the replies, so every transfer
// overwrites the one before. A test sets the bottom before sending, and sets a fault just before
// the receive it should spoil.
class SonarLoop : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    db.set(FOURCC("SSTS"), 1);
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vResetDepthForTests();
    U_PING_vResetForTests();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    board::set_sonar_port(&sim);
    H_COPROC_vResetForTests();
    sim.reset(11);
    // The tests work out the expected bottom sample from the global speed of sound, so the
    // simulator must be given the same speed or the echo would land at another sample.
    sim.set_speed_of_sound(SPEED_OF_SOUND_FRESH);
    // Registration and start-up may print to the console; the text is captured and dropped to keep
    // the test output readable.
    testing::internal::CaptureStdout();
    vRegisterDatabaseItems(FALSE);
    H_COPROC_vInitialize();
    testing::internal::GetCapturedStdout();
  }
  // The driver is reset while the simulator is still its port, and only then is the port taken
  // away.
  void TearDown() override {
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    db.uninstall();
  }

  // What the 2D cycle does with the ping list {0, 1}: depths, frequencies,
  // power, cycles, sample counts, then the builder.
  U8 build_and_send() {
    const PING_SETTINGS& s = T_N_PING_sSettings();
    float listen = 0.0f;
    const float ping = fLocalFindDepthToPing(&listen);
    U32 csf2 = 0, csfl = 0;
    sonar_svc::fetch_u32(FOURCC("CSF2"), &csf2);
    sonar_svc::fetch_u32(FOURCC("CSFL"), &csfl);
    // Start and end begin equal, which means a plain tone. vSetChirpSettings gets the addresses
    // and can spread them into a sweep in place.
    U32 startHigh = csf2, endHigh = csf2, startLow = csfl, endLow = csfl;
    T_N_PING_vSetChirpSettings(&startHigh, &endHigh, &startLow, &endLow);
    const TXPOWER power = H_XMITPOWER_eSelectTransmitPower(ping, s.s_bFlasherICEOn);
    const U8 cycles200 = S_TXCYCLES_u8CalculateTxCycles(1, ping, 0, s.s_db_TransducerSelect);
    const U8 cyclesLF = S_TXCYCLES_u8CalculateTxCycles(0, ping, 0, s.s_db_TransducerSelect);
    // Turns a depth into samples of 26 microseconds: twice the distance over the speed gives the
    // travel time, and adding 13 rounds to the nearest sample. At a speed of 1500, 10 m takes
    // 13333 microseconds, and 13346 / 26 gives 513.
    const auto samples = [](float metres) {
      return static_cast<U16>((static_cast<U32>(metres * 2000000.0f / g_u32SpeedOfSoundInWater) + 13) / 26);
    };
    // The 200 kHz beam listens to 350 m at most, while the low frequency keeps the full listening
    // depth.
    const U32 samples200 = samples(std::min(listen, 350.0f));
    const U32 samplesLF = samples(listen);

    MULTI_TX tx{};
    S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(
        &tx, cycles200, samples200, static_cast<U16>(startHigh), static_cast<U16>(endHigh), power, cyclesLF, samplesLF,
        static_cast<U16>(startLow), static_cast<U16>(endLow), power, 0, 0, 0, 0, TXPOWER_AUTO, 0, 0, 0, 0, TXPOWER_AUTO,
        BOTH, s.s_db_TransducerSelect, s.s_bFlasherICEOn, s.s_u8NoiseFilter);
    T_N_PING_vSetCurrentTransducer(s.s_db_TransducerSelect);
    // Cleared first because the block may still hold an earlier reply; bytes the packer leaves
    // alone would otherwise go out with old content.
    std::fill(gpu8NonCachedDataBlock, gpu8NonCachedDataBlock + 142, 0);
    S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
    H_COPROC_s32Transfer(gpu8NonCachedDataBlock, 142, SEND_TO_COPROC);
    return tx.u8NumberOfSequences;
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  board::SimDsp& sim = board::sim_dsp();
  std::vector<U8> raw = std::vector<U8>(MAX_SAMPLES_PER_PING);
  std::array<U8, NOISE_SAMPLES_PER_PING> noise{};
};

TEST_F(SonarLoop, BottomAtEightAndAHalfMetresComesBackAtItsSample) {
  sim.set_bottom(8.5f);
  ASSERT_EQ(build_and_send(), 2);
  const U32 bottomSample = SONAR_u32DepthToSamples(8.5f, g_u32SpeedOfSoundInWater);
  // The search for the strongest sample starts at 3 m, so that strong echoes near the surface are
  // not taken for the bottom.
  const U32 clutterEnd = SONAR_u32DepthToSamples(3.0f, g_u32SpeedOfSoundInWater);
  const BEAM beams[2] = {1, 0};  // 200 kHz first
  const U32 hertz[2] = {200000, 83000};
  for (int i = 0; i < 2; ++i) {
    const S32 got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
    ASSERT_GT(got, 0);
    PING_DESCRIPTOR p{};
    p.pu8RawSonarData = raw.data();
    // Starts as TRUE so that the FALSE expected below proves the call wrote it.
    BOOLEAN txFail = TRUE;
    ASSERT_TRUE(T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, &p, noise.data(), &txFail));
    EXPECT_FALSE(txFail);
    EXPECT_EQ(p.Beam, beams[i]);
    EXPECT_EQ(p.u32TransmitFrequencyHertz, hertz[i]);
    EXPECT_EQ(p.u32SamplePeriodMicroSeconds, 26u);
    EXPECT_EQ(p.u8Transducer, 1);
    ASSERT_GT(p.u32NumberOfSamples, bottomSample + 10);
    const U32 strongest =
        static_cast<U32>(std::max_element(raw.begin() + clutterEnd, raw.begin() + p.u32NumberOfSamples) - raw.begin());
    // Two samples are 52 microseconds of travel, about 4 cm of depth at 1500 m/s.
    EXPECT_NEAR(static_cast<double>(strongest), bottomSample, 2.0) << "beam " << int(p.Beam);
    EXPECT_LE(p.u8PeakNoiseLevel, 6);
  }
}

TEST_F(SonarLoop, FailuresOfTheCoprocessorAreRefusedNotProcessed) {
  sim.set_bottom(8.5f);
  ASSERT_EQ(build_and_send(), 2);
  board::SimDspFaults f;
  f.channel255 = true;
  sim.set_faults(f);
  PING_DESCRIPTOR p{};
  p.pu8RawSonarData = raw.data();
  BOOLEAN txFail = FALSE;
  S32 got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
  EXPECT_FALSE(T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, &p, noise.data(), &txFail));
  EXPECT_EQ(p.Beam, 255);
  EXPECT_TRUE(T_N_PING_bBadPing());

  // Emptying the structure first keeps one fault active at a time. The short read still returns a
  // positive count, 300, so a check for a count above zero would not catch it.
  f = {};
  f.shortReadBytes = 300;
  sim.set_faults(f);
  got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
  EXPECT_EQ(got, 300);
  EXPECT_FALSE(T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, &p, noise.data(), &txFail));

  f = {};
  f.txFail = true;
  sim.set_faults(f);
  got = H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC);
  // A failed transmission does not spoil the block: the descriptor is still filled, and the
  // failure is reported through the flag alone.
  EXPECT_TRUE(T_N_PING_bFillDescriptorFromEcho(gpu8NonCachedDataBlock, got, &p, noise.data(), &txFail));
  EXPECT_TRUE(txFail);
}

}  // namespace
