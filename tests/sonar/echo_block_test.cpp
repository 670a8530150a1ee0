// The echo block: its layout, the split into noise and samples, and the
// conversion of the echoed sequence into a ping descriptor.
#include <gtest/gtest.h>

#include <array>
#include <vector>

#include "fake_sonar_db.h"
#include "sonar/s_coproc.h"
#include "sonar/s_demultiplex.h"
#include "sonar/t_n_ping_echo.h"
#include "sonar/t_n_ping_settings.h"

namespace {

// Builds echo blocks byte by byte and checks how they are split and turned into a ping descriptor.
// The first tests drive the extraction, the data split and the conversion separately; those on the
// derived fixture run the whole fill, from raw bytes to samples, noise levels and beam. Settings
// and the current transducer are state shared with the code under test, so each set-up resets them
// before a test chooses its own. The noise and sample counts given to the block builder must match
// those in the sequence wherever the whole fill reads them.
class EchoBlock : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeSonarDb::instance().install();
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vSetCurrentTransducer(1);
  }
  void TearDown() override { FakeSonarDb::instance().uninstall(); }

  // The noise count is fixed at 50 here, so a test whose block carries another number must
  // overwrite it before packing.
  static TX_SEQUENCE sequence(U8 channel, U16 kHz, U32 samples = 1000, U16 cycles = 10) {
    TX_SEQUENCE s{};
    s.TxPulse[0].u8ChannelId = channel;
    s.TxPulse[0].u16TxFreq = kHz;
    s.TxPulse[0].u16TxCycles = cycles;
    s.u32Samples = samples;
    s.u16NoiseSamples = 50;
    return s;
  }

  // A whole block: head, echoed sequence, noise bytes 1..n, samples 100, 101, ...
  static std::vector<U8> block(const TX_SEQUENCE& s, U32 noise, U32 samples) {
    // The sizes come from the arguments, not from the sequence, so a block can be built whose
    // counts and contents differ. The packed sequence starts at byte 4 and the data at byte 38.
    std::vector<U8> b(38 + noise + samples);
    b[0] = 0xEE;
    S_COPROC_vPackTxSequence(&s, b.data() + 4);
    for (U32 i = 0; i < noise; ++i) b[38 + i] = static_cast<U8>(1 + i);
    // Values wrap at 256: sample 156 is 0 and sample 299 is 399 - 256 = 143.
    for (U32 i = 0; i < samples; ++i) b[38 + noise + i] = static_cast<U8>(100 + i);
    return b;
  }
};

TEST_F(EchoBlock, ExtractionDecodesTheSequenceAndPointsAtByte38) {
  TX_SEQUENCE s = sequence(0, 200, 0x00012345);
  s.bTxFail = TRUE;
  auto b = block(s, 0, 0);
  TX_SEQUENCE out{};
  U8* data = nullptr;
  EXPECT_TRUE(S_DEMULTIPLEX_bExtractTxSequence(b.data(), &out, &data));
  EXPECT_EQ(data, b.data() + 38);
  EXPECT_EQ(out.u32Samples, 0x00012345u);
  EXPECT_EQ(out.TxPulse[0].u16TxFreq, 200);
  EXPECT_EQ(out.bTxFail, TRUE);
}

TEST_F(EchoBlock, DataSplitCopiesNoiseThenSamplesAndSkipsNullTargets) {
  auto b = block(sequence(0, 200), 5, 20);
  std::array<U8, 8> noise{};
  std::array<U8, 20> samples{};
  S_DEMULTIPLEX_vGetExtractRxData(b.data() + 38, 0, 5, 20, noise.data(), samples.data());
  EXPECT_EQ(noise[0], 1);
  EXPECT_EQ(noise[4], 5);
  // Still zero, which shows that the copy stopped after the five noise bytes asked for.
  EXPECT_EQ(noise[5], 0);
  EXPECT_EQ(samples[0], 100);
  EXPECT_EQ(samples[19], 119);

  std::array<U8, 20> only{};
  S_DEMULTIPLEX_vGetExtractRxData(b.data() + 38, 0, 5, 20, nullptr, only.data());
  // Without a noise target the five noise bytes are still skipped; otherwise the first sample
  // would read 1.
  EXPECT_EQ(only[0], 100);
  // A channel offset shifts the start.
  S_DEMULTIPLEX_vGetExtractRxData(b.data() + 38, 1, 0, 3, nullptr, only.data());
  // With a noise count of 0 the samples begin at the offset itself: byte 39 of the block, the
  // second noise byte, which holds 2.
  EXPECT_EQ(only[0], 2);
  // Overlapping source and destination still move every byte right.
  std::vector<U8> over = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12};
  // The destination starts two bytes into the source, so a plain forward byte copy would read back
  // what it had just written and repeat 1, 2 to the end. Ten bytes from index 2 exactly fill the
  // twelve.
  S_DEMULTIPLEX_vGetExtractRxData(over.data(), 0, 0, 10, nullptr, over.data() + 2);
  EXPECT_EQ(over, (std::vector<U8>{1, 2, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10}));
}

struct ConversionCase {
  U32 transducer;
  U8 channel;
  U16 kHz;
  BEAM beam;
  U32 hertz;
};

TEST_F(EchoBlock, BeamAndFrequencyFromChannelAndTransducer) {
  const ConversionCase cases[] = {
      {1, 0, 200, 1, 200000},  {1, 0, 83, 0, 83000},    {1, 0, 40, 0, 50000},    {1, 0, 230, 1, 230000},
      {27, 0, 150, 1, 200000}, {27, 0, 120, 0, 83000},  {22, 0, 240, 1, 200000}, {22, 0, 300, 1, 300000},
      {22, 0, 60, 0, 50000},   {20, 0, 200, 0, 200000}, {9, 1, 455, 2, 455000},  {9, 2, 455, 3, 455000},
  };
  // The frequency is snapped for some transducers and kept for others: transducer 1 turns 40 kHz
  // into 50000 Hz but leaves 230 kHz alone, while 27 turns 150 kHz into 200000 Hz.
  for (const ConversionCase& c : cases) {
    T_N_PING_sSettings().s_db_TransducerSelect = c.transducer;
    PING_DESCRIPTOR p{};
    const TX_SEQUENCE s = sequence(c.channel, c.kHz);
    vConvertSideScanTxSequenceToPingDescriptor(&s, &p);
    EXPECT_EQ(p.Beam, c.beam) << "t " << c.transducer << " at " << c.kHz;
    EXPECT_EQ(p.u32TransmitFrequencyHertz, c.hertz) << "t " << c.transducer << " at " << c.kHz;
    EXPECT_EQ(p.u32SamplePeriodMicroSeconds, 26u);
    EXPECT_EQ(p.u8TransmitPower, 1);
    EXPECT_EQ(p.u8Transducer, c.transducer);
    EXPECT_FALSE(T_N_PING_bBadPing());
  }
}

TEST_F(EchoBlock, UnknownChannelsGiveBeam255AndTheBadPingFlag) {
  T_N_PING_sSettings().s_db_TransducerSelect = 9;
  struct Case {
    U32 lastRequestTransducer;
    U8 channel;
    BEAM beam;
  } cases[] = {{9, 3, 255}, {9, 255, 255}, {9, 7, 255}, {26, 3, 4}, {37, 3, 4}};
  for (const Case& c : cases) {
    // The selected transducer stays 9 while the current one varies, so the differing beams for
    // channel 3 (255 under 9, 4 under 26 and 37) come from the current one.
    T_N_PING_vSetCurrentTransducer(c.lastRequestTransducer);
    PING_DESCRIPTOR p{};
    p.u32TransmitFrequencyHertz = 1234;
    const TX_SEQUENCE s = sequence(c.channel, 800);
    vConvertSideScanTxSequenceToPingDescriptor(&s, &p);
    EXPECT_EQ(p.Beam, c.beam) << "channel " << int(c.channel) << " c " << c.lastRequestTransducer;
    // Three bad pings come before the last two cases, so this also checks that the flag does not
    // stay up.
    EXPECT_EQ(T_N_PING_bBadPing(), c.beam == 255 ? TRUE : FALSE);
    if (c.beam == 255) {
      EXPECT_EQ(p.u32TransmitFrequencyHertz, 1234u);  // left as it was
    }
  }
}

// With the orientation left at its reset value, channels 1 and 2 give beams 2 and 3; here they
// give 3 and 2.
TEST_F(EchoBlock, OrientationOneExchangesTheSideBeams) {
  T_N_PING_sSettings().s_db_TransducerSelect = 9;
  T_N_PING_sSettings().s_u32SIOrientation = 1;
  PING_DESCRIPTOR p{};
  TX_SEQUENCE s = sequence(1, 455);
  vConvertSideScanTxSequenceToPingDescriptor(&s, &p);
  EXPECT_EQ(p.Beam, 3);
  s = sequence(2, 455);
  vConvertSideScanTxSequenceToPingDescriptor(&s, &p);
  EXPECT_EQ(p.Beam, 2);
}

TEST_F(EchoBlock, SampleCountAndCyclesAreCapped) {
  T_N_PING_sSettings().s_db_TransducerSelect = 1;
  PING_DESCRIPTOR p{};
  const TX_SEQUENCE s = sequence(0, 200, 100000, 300);
  vConvertSideScanTxSequenceToPingDescriptor(&s, &p);
  EXPECT_EQ(p.u32NumberOfSamples, 89000u);
  // The cycle field has eight bits: 300 stored without the cap would wrap to 44.
  EXPECT_EQ(p.u8TransmitCycles, 255);
}

// The descriptor borrows the storage of the raw vector, so that vector must not be resized while
// the descriptor is in use.
class EchoFill : public EchoBlock {
 protected:
  std::vector<U8> raw = std::vector<U8>(MAX_SAMPLES_PER_PING);
  std::array<U8, NOISE_SAMPLES_PER_PING> noise{};
  PING_DESCRIPTOR p{};
  void SetUp() override {
    // The base set-up goes first because it resets the settings, which would undo the transducer
    // chosen below.
    EchoBlock::SetUp();
    T_N_PING_sSettings().s_db_TransducerSelect = 1;
    p.pu8RawSonarData = raw.data();
  }
};

TEST_F(EchoFill, AWholeBlockFillsSamplesAndNoiseLevels) {
  auto b = block(sequence(0, 200, 300), 50, 300);
  // Starts as TRUE so that the check below passes only if the call clears it.
  BOOLEAN fail = TRUE;
  ASSERT_TRUE(T_N_PING_bFillDescriptorFromEcho(b.data(), static_cast<S32>(b.size()), &p, noise.data(), &fail));
  EXPECT_FALSE(fail);
  EXPECT_EQ(p.Beam, 1);
  EXPECT_EQ(p.u32NumberOfSamples, 300u);
  EXPECT_EQ(raw[0], 100);
  EXPECT_EQ(raw[299], static_cast<U8>(100 + 299));
  // The sum is 1275, and integer division drops the half of 25.5.
  EXPECT_EQ(p.u8NoiseLevel, (50 * 51 / 2) / 50);  // mean of 1..50 is 25
  EXPECT_EQ(p.u8PeakNoiseLevel, 50);
}

TEST_F(EchoFill, IceModeReportsNoiseTwentyWhateverArrives) {
  T_N_PING_sSettings().s_bFlasherICEOn = TRUE;
  auto b = block(sequence(0, 200, 10), 50, 10);
  BOOLEAN fail = FALSE;
  ASSERT_TRUE(T_N_PING_bFillDescriptorFromEcho(b.data(), static_cast<S32>(b.size()), &p, noise.data(), &fail));
  // The same noise bytes 1..50 would otherwise give a mean of 25 and a peak of 50.
  EXPECT_EQ(p.u8NoiseLevel, 20);
  EXPECT_EQ(p.u8PeakNoiseLevel, 20);
}

TEST_F(EchoFill, AShortBlockIsRefusedAndTouchesNoSample) {
  auto b = block(sequence(0, 200, 300), 50, 300);
  raw[0] = 7;
  BOOLEAN fail = FALSE;
  // The sequence promises 38 + 50 + 300 = 388 bytes. The 7 placed in the first sample would become
  // 100 if anything were copied before the length check.
  EXPECT_FALSE(T_N_PING_bFillDescriptorFromEcho(b.data(), 100, &p, noise.data(), &fail));
  EXPECT_EQ(p.Beam, 255);
  EXPECT_EQ(raw[0], 7);
  // Shorter than the 38-byte head, so the counts themselves are not all there to be read.
  EXPECT_FALSE(T_N_PING_bFillDescriptorFromEcho(b.data(), 20, &p, noise.data(), &fail));
  // The length is signed; compared as unsigned, -1 would pass for a huge block.
  EXPECT_FALSE(T_N_PING_bFillDescriptorFromEcho(b.data(), -1, &p, noise.data(), &fail));
}

TEST_F(EchoFill, AFailedTransmissionIsReportedButStillProcessed) {
  TX_SEQUENCE s = sequence(0, 83, 40);
  s.bTxFail = TRUE;
  auto b = block(s, 50, 40);
  BOOLEAN fail = FALSE;
  EXPECT_TRUE(T_N_PING_bFillDescriptorFromEcho(b.data(), static_cast<S32>(b.size()), &p, noise.data(), &fail));
  // The return value tells whether the block was complete, and this separate flag whether the
  // transmission failed. Beam 0, from 83 kHz, shows that the conversion still ran.
  EXPECT_TRUE(fail);
  EXPECT_EQ(p.Beam, 0);
}

TEST_F(EchoFill, FewerNoiseBytesKeepTheRestOfTheBufferFromEarlierPings) {
  noise.fill(200);
  TX_SEQUENCE s = sequence(0, 200, 10);
  s.u16NoiseSamples = 10;
  auto b = block(s, 10, 10);
  BOOLEAN fail = FALSE;
  ASSERT_TRUE(T_N_PING_bFillDescriptorFromEcho(b.data(), static_cast<S32>(b.size()), &p, noise.data(), &fail));
  EXPECT_EQ(noise[9], 10);
  EXPECT_EQ(noise[10], 200);
  // The peak is taken over the whole noise buffer, not just the ten bytes that arrived, so the old
  // 200 outweighs the new maximum of 10.
  EXPECT_EQ(p.u8PeakNoiseLevel, 200);
  EXPECT_EQ(raw[0], 100);
}

}  // namespace

namespace {

// The samples follow every noise byte the block carries, however many; the
// first 50 of them are the ping's noise.
TEST_F(EchoFill, SamplesFollowAllTheNoiseBytesTheBlockCarries) {
  // The counts lie on both sides of the 50 that are kept; 300 also exceeds what one byte can hold.
  for (U32 carried : {49u, 50u, 51u, 60u, 300u}) {
    // The buffer outlives each round and short noise leaves its tail alone, so it must be cleared
    // for the zero check below.
    noise.fill(0);
    TX_SEQUENCE s = sequence(0, 200, 20);
    s.u16NoiseSamples = static_cast<U16>(carried);
    auto b = block(s, carried, 20);
    BOOLEAN fail = FALSE;
    ASSERT_TRUE(T_N_PING_bFillDescriptorFromEcho(b.data(), static_cast<S32>(b.size()), &p, noise.data(), &fail))
        << carried;
    EXPECT_EQ(p.u32NumberOfSamples, 20u);
    for (U32 i = 0; i < 20; ++i) ASSERT_EQ(raw[i], static_cast<U8>(100 + i)) << carried << " sample " << i;
    const U32 kept = std::min(carried, 50u);
    // With 49 carried, index 48 holds 49 and index 49 stays 0; with 60 carried, index 49 holds 50
    // and the other ten are dropped.
    EXPECT_EQ(noise[kept - 1], static_cast<U8>(kept)) << carried;
    if (kept < 50) {
      EXPECT_EQ(noise[kept], 0) << carried;
    }
    // One byte short of what its counts promise: refused, samples untouched.
    raw[0] = 7;
    EXPECT_FALSE(T_N_PING_bFillDescriptorFromEcho(b.data(), static_cast<S32>(b.size() - 1), &p, noise.data(), &fail));
    EXPECT_EQ(raw[0], 7);
  }
}

}  // namespace
