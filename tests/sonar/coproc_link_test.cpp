// The coprocessor link against the simulated DSP (and once against plain files
// standing for the real devices).
#include <gtest/gtest.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <vector>

#include "board/dsp_firmware.h"
#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "support/database_env.h"
#include "fake_sonar_db.h"

namespace {

class CoprocLink : public ::testing::Test {
 protected:
  void SetUp() override {
    db.install();
    board::set_sonar_port(&sim);
    H_COPROC_vResetForTests();
    sim.reset(7);
    sim.set_pacing(false);
  }
  void TearDown() override {
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    svc_clock::use_real();
    db.uninstall();
  }

  // A request with one sequence per (samples, noise) pair, packed into the
  // transfer buffer and sent.
  void send(std::initializer_list<std::pair<U32, U16>> seqs) {
    MULTI_TX tx{};
    U32 i = 0;
    for (const auto& [samples, noise] : seqs) {
      TX_SEQUENCE& s = tx.MultiSonar[i++];
      s.TxPulse[0].u16TxFreq = 200;
      s.TxPulse[0].u16EndFreq = 200;
      s.TxPulse[0].u16TxCycles = 5;
      s.u8SampleRate = 26;
      s.u32Samples = samples;
      s.u16NoiseSamples = noise;
      s.u8NumberOfBursts = 1;
    }
    tx.u8NumberOfSequences = static_cast<U8>(i);
    S_COPROC_vPackMultiTx(&tx, gpu8NonCachedDataBlock);
    EXPECT_EQ(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, 142, SEND_TO_COPROC), -1);
  }
  S32 receive() { return H_COPROC_s32Transfer(gpu8NonCachedDataBlock, COPROC_DATA_BLOCK_SIZE, RECEIVE_FROM_COPROC); }

  FakeSonarDb& db = FakeSonarDb::instance();
  board::SimDsp& sim = board::sim_dsp();
};

TEST_F(CoprocLink, InitialisationDownloadsTheProgramAndOpensEverything) {
  EXPECT_FALSE(H_COPROC_bCoprocessorReady());
  ::testing::internal::CaptureStdout();
  H_COPROC_vInitialize();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("Downloaded to Blackfin all 22908 bytes"), std::string::npos) << out;
  EXPECT_TRUE(sim.firmware_loaded());
  EXPECT_TRUE(H_COPROC_bCoprocessorReady());
  EXPECT_FALSE(H_COPROC_bAdcDisabled());
  ASSERT_NE(gpu8NonCachedDataBlock, nullptr);
  // The image is of our format and the specified size.
  EXPECT_EQ(au8SonarCoprocessorFwUpdateImage.size(), 22908u);
  EXPECT_TRUE(board::dsp_firmware_valid(au8SonarCoprocessorFwUpdateImage.data(), 22908));

  // A second call with everything open does nothing: not even the download,
  // which would now be fatal.
  U8* const block = gpu8NonCachedDataBlock;
  board::SimDspFaults gone;
  gone.absent = true;
  sim.set_faults(gone);
  H_COPROC_vInitialize();
  EXPECT_TRUE(H_COPROC_bCoprocessorReady());
  EXPECT_EQ(gpu8NonCachedDataBlock, block);
}

TEST_F(CoprocLink, MissingDataDeviceMakesEveryTransferFailUntilARetrySucceeds) {
  board::SimDspFaults f;
  f.dataDeviceMissing = true;
  sim.set_faults(f);
  H_COPROC_vInitialize();
  EXPECT_FALSE(H_COPROC_bCoprocessorReady());
  EXPECT_EQ(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, 142, SEND_TO_COPROC), -1);
  EXPECT_EQ(receive(), -1);
  EXPECT_EQ(sim.requests(), 0u);

  sim.set_faults({});
  H_COPROC_vInitialize();  // downloads again and opens the data device
  EXPECT_TRUE(H_COPROC_bCoprocessorReady());
  send({{100, 50}});
  EXPECT_EQ(sim.requests(), 1u);
  EXPECT_EQ(H_COPROC_s32Transfer(gpu8NonCachedDataBlock, 0, static_cast<COPROC_DATA_DIRECTION>(3)), -1);
}

TEST_F(CoprocLink, MissingAnalogInputSwitchesThemOffForTheRun) {
  board::SimDspFaults f;
  f.adcAbsent[1] = true;
  sim.set_faults(f);
  ::testing::internal::CaptureStdout();
  H_COPROC_vInitialize();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("H_COPROC_vInitialize(): Could not open adc input dev files, disabling adc input"),
            std::string::npos);
  EXPECT_TRUE(H_COPROC_bAdcDisabled());
  H_COPROC_vReadAdcInputs();
  EXPECT_FALSE(db.has(FOURCC("AD05")));
  EXPECT_EQ(sim.adc_reads(0), 0u);
}

TEST_F(CoprocLink, ReadSizeFollowsTheRequestsAndItsNoiseTermNeverShrinks) {
  H_COPROC_vInitialize();
  EXPECT_EQ(H_COPROC_u32ReadSize(), 0u);
  send({});  // no sequence: still written, the size stays
  EXPECT_EQ(sim.requests(), 1u);
  EXPECT_EQ(H_COPROC_u32ReadSize(), 0u);
  EXPECT_EQ(receive(), 0);  // asks for 0 bytes

  send({{1000, 50}, {3000, 0}});
  EXPECT_EQ(H_COPROC_u32ReadSize(), 3000u + 38 + 50);
  send({{2000, 0}});
  EXPECT_EQ(H_COPROC_u32ReadSize(), 2000u + 38 + 50);
  EXPECT_EQ(receive(), static_cast<S32>(2000 + 38 + 0));  // this block has no noise bytes
  send({});
  EXPECT_EQ(H_COPROC_u32ReadSize(), 2000u + 38 + 50);
}

TEST_F(CoprocLink, EveryReadStaysInsideTheTransferBuffer) {
  H_COPROC_vInitialize();
  send({{100, 200}});   // a large noise count is remembered for the run ...
  send({{89000, 50}});  // ... so 89000 samples would ask for 89238 bytes
  EXPECT_EQ(H_COPROC_u32ReadSize(), COPROC_DATA_BLOCK_SIZE);
  send({{0xFFFFFFF0u, 50}});  // and a count near the top of U32 does not wrap
  EXPECT_EQ(H_COPROC_u32ReadSize(), COPROC_DATA_BLOCK_SIZE);
  EXPECT_EQ(receive(), static_cast<S32>(COPROC_DATA_BLOCK_SIZE));
}

TEST_F(CoprocLink, ASequenceCountAboveFourReadsOnlyTheFourSlots) {
  H_COPROC_vInitialize();
  send({{700, 50}});
  // Whatever lies after the 142 bytes is not a sequence.
  U8* const block = gpu8NonCachedDataBlock;
  const std::size_t fifth = 4 * 34;
  std::fill(block + 142, block + 1000, 0xFF);
  block[fifth + 23] = 0x10;  // would be slot 4's sample count, inside u32SetDepth
  block[140] = 200;
  EXPECT_EQ(H_COPROC_s32Transfer(block, 142, SEND_TO_COPROC), -1);
  EXPECT_EQ(H_COPROC_u32ReadSize(), 700u + 38 + 50);
}

TEST_F(CoprocLink, AnalogInputsAreReadAtMostEveryHalfSecond) {
  // The service clock counts from its first reading, real or virtual: start
  // the virtual clock beyond anything it has read in this process.
  svc_clock::use_real();
  svc_clock::use_virtual(svc_clock::mono_ns() + 1000ull * 1000000000ull);
  H_COPROC_vInitialize();
  sim.set_adc(0, 0x0D00);
  sim.set_adc(1, 0x0123);
  sim.set_adc(2, 0x0456);
  send({{100, 50}});
  ASSERT_GT(receive(), 8);
  EXPECT_EQ(sim.adc_reads(0), 1u);
  EXPECT_EQ(db.get(FOURCC("AD05")), 0x0D00u << 4);
  EXPECT_EQ(db.get(FOURCC("AD00")), 0x0123u << 4);  // external temperature
  EXPECT_EQ(db.get(FOURCC("AD02")), 0x0456u << 4);  // transducer temperature
  EXPECT_EQ(db.item(FOURCC("AD05")).priority, 2u);

  svc_clock::advance_ms(300);
  ASSERT_GT(receive(), 8);
  EXPECT_EQ(sim.adc_reads(0), 1u);  // 300 ms apart: once
  svc_clock::advance_ms(300);
  ASSERT_GT(receive(), 8);
  EXPECT_EQ(sim.adc_reads(0), 2u);  // 600 ms after the first: twice
  svc_clock::advance_ms(600);
  ASSERT_GT(receive(), 8);
  EXPECT_EQ(sim.adc_reads(2), 3u);

  // A receive of 8 bytes or fewer does not read them.
  board::SimDspFaults f;
  f.shortReadBytes = 8;
  sim.set_faults(f);
  svc_clock::advance_ms(600);
  EXPECT_EQ(receive(), 8);
  EXPECT_EQ(sim.adc_reads(0), 3u);
}

TEST_F(CoprocLink, RealDeviceFilesAreReachedUnderTheMappedRoot) {
  char tmpl[] = "/tmp/torvex-coproc-XXXXXX";
  ASSERT_NE(mkdtemp(tmpl), nullptr);
  const std::filesystem::path root = tmpl;
  std::filesystem::create_directories(root / "dev");
  { std::ofstream(root / "dev" / "sonar1").put('\0'); }
  setenv("TORVEX_ROOT", root.c_str(), 1);
  path_map::reset_for_tests();
  board::set_sonar_port(nullptr);

  EXPECT_EQ(&board::sonar_port(), &board::real_sonar_port());
  ::testing::internal::CaptureStdout();
  H_COPROC_vLoadBlackfin();
  ::testing::internal::GetCapturedStdout();
  std::ifstream in(root / "dev" / "sonar1", std::ios::binary);
  std::vector<U8> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  EXPECT_EQ(bytes.size(), 22908u);
  EXPECT_TRUE(board::dsp_firmware_valid(bytes.data(), bytes.size()));

  // Without the device file the simulated DSP stands in.
  std::filesystem::remove(root / "dev" / "sonar1");
  EXPECT_EQ(&board::sonar_port(), &board::sim_dsp());
  unsetenv("TORVEX_ROOT");
  path_map::reset_for_tests();
  std::filesystem::remove_all(root);
}

TEST(CoprocLinkDeathTest, MissingCoprocessorDeviceIsFatal) {
  db_test::DeathDir dir;
  EXPECT_EXIT(
      {
        dup2(2, 1);
        board::SimDsp& sim = board::sim_dsp();
        sim.reset();
        board::SimDspFaults f;
        f.absent = true;
        sim.set_faults(f);
        board::set_sonar_port(&sim);
        H_COPROC_vResetForTests();
        H_COPROC_vInitialize();
      },
      ::testing::ExitedWithCode(10), "error: No bfin coprocessor device present");
  const std::string log = dir.fatal_log();
  EXPECT_NE(log.find("error: No bfin coprocessor device present"), std::string::npos) << log;
  EXPECT_NE(log.find("h_coproc.cpp at "), std::string::npos) << log;
}

}  // namespace
