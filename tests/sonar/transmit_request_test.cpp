// The 142-byte transmit request: its link layout and the builders that fill it.
#include <gtest/gtest.h>

#include <array>

#include "fake_sonar_db.h"
#include "sonar/s_coproc.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"

namespace {

// The hook below reads this global, so a test changes the displayed range by assigning to it.
U32 g_displayedFeet = 0;
U32 displayed_feet() { return g_displayedFeet; }
float lower_range() { return 0.0f; }
BOOLEAN composite() { return FALSE; }
// The defaults with the history's answers replaced.
const SONAR_HOOKS& history_hooks() {
  // SONAR_vSetHooks is given the address of this table, so it is static and outlives the tests. It
  // starts as a copy of the defaults, which leaves the hooks not named here as they were.
  static const SONAR_HOOKS table = [] {
    SONAR_HOOKS h = SONAR_defaultHooks();
    h.displayedLowerRangeInFeet = displayed_feet;
    h.lowerRangeForDisplay = lower_range;
    h.compositeDIMode = composite;
    return h;
  }();
  return table;
}

U16 le16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
// The top byte is widened before its shift: shifted as an int, a byte of 0x80 or more would reach
// the sign bit.
U32 le32(const U8* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<U32>(p[3]) << 24); }

class TransmitRequest : public ::testing::Test {
 protected:
  void SetUp() override {
    FakeSonarDb::instance().install();
    SONAR_vSetHooks(&history_hooks());
    // Three different bytes, so a wrong byte order on the wire shows.
    g_displayedFeet = 0x00ABCDEFu;
  }
  void TearDown() override {
    SONAR_vSetHooks(nullptr);
    FakeSonarDb::instance().uninstall();
  }

  // The down-looking loop's call: 200 kHz and low frequency, nothing else.
  static void build_down(MULTI_TX* tx, U32 samples200, U32 samplesLF, U16 endLF = 83, U8 noiseFilter = 2,
                         U16 start200 = 200) {
    // The arguments run in groups of cycles, samples, start, end and power: 200 kHz, low
    // frequency, side beams, down imaging. Zero samples switch a channel off, which is how the
    // last two groups stay out.
    S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(tx, 7, samples200, start200, 200, TXPOWER_MED, 9, samplesLF, 83, endLF,
                                                 TXPOWER_HI, 0, 0, 0, 0, TXPOWER_AUTO, 0, 0, 0, 0, TXPOWER_AUTO, BOTH,
                                                 1, 0, noiseFilter);
  }
};

TEST_F(TransmitRequest, TwoDownLookingChannelsAreExactly142LittleEndianBytes) {
  MULTI_TX tx{};
  build_down(&tx, 1234, 70000);
  std::array<U8, MULTI_TX_WIRE_SIZE> wire{};
  // Four sequences of 34 bytes make 136, the set depth adds 4 and two more bytes bring it to 142.
  S_COPROC_vPackMultiTx(&tx, wire.data());
  ASSERT_EQ(wire.size(), 142u);

  // Slot 0: 200 kHz, channel 0.
  const U8* s0 = wire.data();
  EXPECT_EQ(s0[0], 0);           // channel
  EXPECT_EQ(le16(s0 + 1), 200);  // start kHz
  EXPECT_EQ(le16(s0 + 3), 200);  // end kHz
  EXPECT_EQ(le16(s0 + 5), 7);    // cycles
  EXPECT_EQ(s0[7], TXMODE_TIMER);
  EXPECT_EQ(s0[8], 0);                    // output
  EXPECT_EQ(s0[9], 50);                   // duty cycle
  EXPECT_EQ(s0[10], 0);                   // delay
  EXPECT_EQ(le32(s0 + 11), TXPOWER_MED);  // power 0, four bytes
  EXPECT_EQ(le32(s0 + 15), 0u);           // power 1
  EXPECT_EQ(s0[22], 26);                  // sample period
  EXPECT_EQ(le32(s0 + 23), 1234u);        // samples
  EXPECT_EQ(le16(s0 + 27), 50);           // noise samples
  EXPECT_EQ(s0[29], 1);                   // transducer
  EXPECT_EQ(s0[30], 2);                   // noise-filter level
  EXPECT_EQ(s0[31], 0);                   // ice flag
  EXPECT_EQ(s0[32], 1);                   // bursts
  EXPECT_EQ(s0[33], 0);                   // tx fail
  // Slot 1: the low frequency, also channel 0; 70000 needs three bytes.
  const U8* s1 = wire.data() + 34;
  EXPECT_EQ(s1[0], 0);
  EXPECT_EQ(le16(s1 + 1), 83);
  EXPECT_EQ(le16(s1 + 5), 9);
  EXPECT_EQ(le32(s1 + 11), TXPOWER_HI);
  // 70000 is 0x00011170, so the bytes are 70 11 01 00.
  EXPECT_EQ(s1[23], 0x70);
  EXPECT_EQ(s1[24], 0x11);
  EXPECT_EQ(s1[25], 0x01);
  EXPECT_EQ(s1[26], 0x00);
  EXPECT_EQ(s1[32], 1);
  // Slot 2 was left by the switched-off side beams: no bursts.
  EXPECT_EQ(wire[34 * 2 + 32], 0);
  EXPECT_EQ(wire[34 * 3 + 32], 0);
  // The displayed range in feet, little-endian, then the count.
  EXPECT_EQ(wire[136], 0xEF);
  EXPECT_EQ(wire[137], 0xCD);
  EXPECT_EQ(wire[138], 0xAB);
  EXPECT_EQ(wire[139], 0x00);
  EXPECT_EQ(wire[140], 2);
  EXPECT_EQ(wire[141], 0);
  // Building the request also records its depth, so the query must give the same value.
  EXPECT_EQ(S_COPROC_u32GetLastSetDepth(), 0x00ABCDEFu);
}

TEST_F(TransmitRequest, PackAndUnpackAgreeFieldByField) {
  MULTI_TX tx{};
  // Each count has four different bytes and the second has its top bit set, so swapped bytes or a
  // sign mistake would change them.
  build_down(&tx, 0x01020304, 0xA0B0C0D0);
  tx.MultiSonar[1].bTxFail = TRUE;
  tx.MultiSonar[0].eTxPower1 = TXPOWER_LOW;
  std::array<U8, MULTI_TX_WIRE_SIZE> wire{};
  S_COPROC_vPackMultiTx(&tx, wire.data());
  MULTI_TX back{};
  S_COPROC_vUnpackMultiTx(wire.data(), &back);
  std::array<U8, MULTI_TX_WIRE_SIZE> again{};
  S_COPROC_vPackMultiTx(&back, again.data());
  // Equal bytes only show that packing and unpacking agree with each other; a field that both left
  // out would pass, hence the separate checks below.
  EXPECT_EQ(wire, again);
  EXPECT_EQ(back.MultiSonar[0].u32Samples, 0x01020304u);
  EXPECT_EQ(back.MultiSonar[1].u32Samples, 0xA0B0C0D0u);
  EXPECT_EQ(back.MultiSonar[1].bTxFail, TRUE);
  EXPECT_EQ(back.MultiSonar[0].eTxPower1, TXPOWER_LOW);
  EXPECT_EQ(back.u8NumberOfSequences, 2);
}

TEST_F(TransmitRequest, NoiseFilterLevelIsZeroForAFiftyKilohertzLowFrequency) {
  // The start stays 83 throughout, so the end frequency alone decides: 1 and 74 give level 0,
  // while 0 and 75 keep 2. The level applies to both slots, not just the low frequency's.
  struct Case {
    U16 endLF;
    U32 samplesLF;
    U8 expected;
  } cases[] = {
      {74, 500, 0},                // a 50 kHz pulse
      {1, 500, 0},  {75, 500, 2},  // 75 kHz keeps the caller's level
      {0, 500, 2},                 // no end frequency is not a 50 kHz pulse
      {74, 0, 2},                  // the low frequency is off
  };
  for (const Case& c : cases) {
    MULTI_TX tx{};
    build_down(&tx, 300, c.samplesLF, c.endLF, 2);
    for (U32 i = 0; i < tx.u8NumberOfSequences; ++i) {
      EXPECT_EQ(tx.MultiSonar[i].bBandwidth, c.expected) << "end " << c.endLF << " slot " << i;
    }
  }
}

TEST_F(TransmitRequest, AllSampleCountsZeroGiveNoSequenceAndOnlyTheSetDepth) {
  g_displayedFeet = 57;
  MULTI_TX tx{};
  build_down(&tx, 0, 0);
  EXPECT_EQ(tx.u8NumberOfSequences, 0);
  EXPECT_EQ(tx.u32SetDepth, 57u);
  EXPECT_EQ(S_COPROC_u32GetLastSetDepth(), 57u);
  std::array<U8, MULTI_TX_WIRE_SIZE> wire{};
  S_COPROC_vPackMultiTx(&tx, wire.data());
  // The request began zeroed, so zero bytes show that the builder left all four sequences alone.
  for (std::size_t i = 0; i < 136; ++i) ASSERT_EQ(wire[i], 0) << "byte " << i;
  EXPECT_EQ(wire[136], 57);
}

TEST_F(TransmitRequest, OnlyTheLowFrequencyTakesSlotZero) {
  MULTI_TX tx{};
  build_down(&tx, 0, 800);
  EXPECT_EQ(tx.u8NumberOfSequences, 1);
  // Slots are filled in order of use and not tied to a channel, so the low frequency moves up to
  // slot 0.
  EXPECT_EQ(tx.MultiSonar[0].TxPulse[0].u16TxFreq, 83);
  EXPECT_EQ(tx.MultiSonar[0].u32Samples, 800u);
  EXPECT_EQ(tx.MultiSonar[0].u8NumberOfBursts, 1);
}

TEST_F(TransmitRequest, RightSideBeamFollowsThe200kHzSequence) {
  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, 7, 500, 200, 200, TXPOWER_MED, 9, 0, 83, 83, TXPOWER_HI, 12, 900,
                                               455, 455, TXPOWER_HI, 0, 0, 0, 0, TXPOWER_AUTO, RIGHT_SIDE, 9, 1, 1);
  // The low frequency has 0 samples and takes no slot, so the right beam comes straight after 200
  // kHz. RIGHT_SIDE leaves out the left beam, or the count would be 3.
  ASSERT_EQ(tx.u8NumberOfSequences, 2);
  EXPECT_EQ(tx.MultiSonar[0].TxPulse[0].u16TxFreq, 200);
  EXPECT_EQ(tx.MultiSonar[1].TxPulse[0].u8ChannelId, TX_CHANNEL_RIGHT);
  EXPECT_EQ(tx.MultiSonar[1].u32Samples, 900u);
  EXPECT_EQ(tx.MultiSonar[1].bRxEnable, 1);  // the ice flag
  EXPECT_EQ(tx.MultiSonar[1].bRxFrequency, 9);
}

TEST_F(TransmitRequest, ZeroStartFrequencyStillFillsTheSlotWithChannel255) {
  MULTI_TX tx{};
  build_down(&tx, 400, 0, 83, 2, /*start200=*/0);
  ASSERT_EQ(tx.u8NumberOfSequences, 1);
  // The sample count decides whether a slot is used; the start frequency of 0 only changes the
  // channel id, and the 400 samples still go out.
  EXPECT_EQ(tx.MultiSonar[0].TxPulse[0].u8ChannelId, TX_CHANNEL_NONE);
  EXPECT_EQ(tx.MultiSonar[0].u32Samples, 400u);
}

TEST_F(TransmitRequest, AFifthChannelIsDroppedNotWrittenPastTheRecord) {
  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeamsSingleTx(&tx, 1, 10, 200, 200, TXPOWER_MED, 1, 20, 83, 83, TXPOWER_MED, 1, 30,
                                               455, 455, TXPOWER_HI, 1, 40, 800, 800, TXPOWER_HI, BOTH, 26, 0, 0);
  // Five channels ask for a place: 200 kHz, low frequency, left, right and down imaging. The
  // record holds four, so the right beam with 30 samples is the last one kept and down imaging
  // with 40 is left out.
  ASSERT_EQ(tx.u8NumberOfSequences, 4);
  EXPECT_EQ(tx.MultiSonar[3].TxPulse[0].u8ChannelId, TX_CHANNEL_RIGHT);
  EXPECT_EQ(tx.MultiSonar[3].u32Samples, 30u);
}

TEST_F(TransmitRequest, CombinedBuilderRecordsTheLargestCountAndStopsWhenAllAreZero) {
  MULTI_TX none{};
  g_displayedFeet = 12;
  S_COPROC_vBuildTxSequenceForAllBeams(&none, 5, 0, 200, 200, TXPOWER_MED, 5, 0, 83, 83, TXPOWER_MED, 5, 0, 455, 455,
                                       TXPOWER_HI, 5, 0, 800, 800, TXPOWER_HI, BOTH, 26, 1, 2);
  EXPECT_EQ(none.u8NumberOfSequences, 0);
  EXPECT_EQ(none.u32SetDepth, 12u);
  // A builder that had gone on would have put TX_CHANNEL_NONE here, as it does in the unused slots
  // of the second call.
  EXPECT_EQ(none.MultiSonar[1].TxPulse[0].u8ChannelId, 0);  // nothing else written

  MULTI_TX tx{};
  S_COPROC_vBuildTxSequenceForAllBeams(&tx, 5, 100, 200, 200, TXPOWER_MED, 5, 0, 83, 83, TXPOWER_MED, 5, 3000, 455, 455,
                                       TXPOWER_HI, 5, 2000, 800, 800, TXPOWER_LOW, BOTH, 26, 1, 2);
  ASSERT_EQ(tx.u8NumberOfSequences, 1);
  // One sequence carries all the channels, so its count is the largest of 100, 0, 3000 and 2000.
  EXPECT_EQ(tx.MultiSonar[0].u32Samples, 3000u);
  EXPECT_EQ(tx.MultiSonar[0].bBandwidth, 1);  // the maximum DI mode
  EXPECT_EQ(tx.MultiSonar[0].bRxEnable, 2);   // the noise-filter level
  EXPECT_EQ(tx.MultiSonar[0].eTxPower1, TXPOWER_HI);
  EXPECT_EQ(tx.MultiSonar[0].u8NumberOfBursts, 4);  // 200 kHz, left, right, down imaging
  for (U32 i = 1; i < 4; ++i) EXPECT_EQ(tx.MultiSonar[i].TxPulse[0].u8ChannelId, TX_CHANNEL_NONE);
}

TEST_F(TransmitRequest, FamilyBuildersCarryTheirCodesAndTheChirpGain) {
  // The gain item shows up in u8PingRate; once it is marked invalid below, 0 goes out instead of
  // 7.
  FakeSonarDb::instance().set(FOURCC("SSCG"), 7);
  const TX_CHANNEL_ARGS ch200{6, TXPOWER_MED, 1, 500, 200};
  const TX_CHANNEL_ARGS lf{8, TXPOWER_HI, 3, 900, 83};

  MULTI_TX alt{};
  S_COPROC_vBuildTxSequence200kHzAltLF(&alt, ch200, lf, FALSE);
  ASSERT_EQ(alt.u8NumberOfSequences, 2);
  EXPECT_EQ(alt.MultiSonar[0].TxPulse[0].u16TxFreq, 83);  // low frequency first
  // 2 and 3 are the codes S_COPROC_u8SetRxFrequencies gives for 83 and 200 kHz.
  EXPECT_EQ(alt.MultiSonar[0].bRxFrequency, 2);
  EXPECT_EQ(alt.MultiSonar[1].bRxFrequency, 3);
  EXPECT_EQ(alt.MultiSonar[0].bRxEnable, 0xFD);
  EXPECT_EQ(alt.MultiSonar[0].u8PingRate, 7);
  EXPECT_EQ(alt.MultiSonar[0].eTxPower1, TXPOWER_HI);  // its own power

  MULTI_TX par{};
  S_COPROC_vBuildTxSequence200kHzParLF(&par, ch200, lf, TRUE);
  ASSERT_EQ(par.u8NumberOfSequences, 1);
  EXPECT_EQ(par.MultiSonar[0].TxPulse[0].eTxMode, TXMODE_NONE);  // no transmission
  // The low frequency's 3 sits in the low two bits and the 200 kHz channel's 1 in the next two: 3
  // + 4 = 7.
  EXPECT_EQ(par.MultiSonar[0].bBandwidth, 0x3 | (0x1 << 2));
  EXPECT_EQ(par.MultiSonar[0].bRxEnable, 0x20);
  EXPECT_EQ(par.MultiSonar[0].u8NumberOfBursts, 2);
  EXPECT_EQ(par.MultiSonar[0].u32Samples, 900u);
  EXPECT_EQ(par.MultiSonar[0].eTxPower0, TXPOWER_HI);
  EXPECT_EQ(par.MultiSonar[0].eTxPower1, TXPOWER_MED);

  MULTI_TX mss{};
  S_COPROC_vBuildSingleBeamMSSPing455kHzLR(&mss, 2, TX_CHANNEL_ARGS{4, TXPOWER_HI, 2, 700, 455});
  EXPECT_EQ(mss.MultiSonar[0].TxPulse[0].u8ChannelId, TX_CHANNEL_NONE);  // end frequency 0
  EXPECT_EQ(mss.MultiSonar[0].TxPulse[0].u8TxOutput, 2);
  EXPECT_EQ(mss.MultiSonar[0].bRxEnable, 0xEB);

  FakeSonarDb::instance().set_valid(FOURCC("SSCG"), false);
  MULTI_TX single{};
  S_COPROC_vBuildTxSequenceForSingleDown(&single, TX_CHANNEL_ARGS{6, TXPOWER_LOW, 2, 100, 120}, 130, 0, 0, FALSE);
  EXPECT_EQ(single.MultiSonar[0].u8PingRate, 0);    // invalid gain item
  EXPECT_EQ(single.MultiSonar[0].bRxFrequency, 2);  // 60..150 kHz
  EXPECT_EQ(single.MultiSonar[0].TxPulse[0].u16EndFreq, 130);
}

TEST_F(TransmitRequest, ReceiveFrequencyCodes) {
  struct Case {
    // The code for r1 sits in the low two bits, and 800 kHz as r2 adds 0x0C, so 3 becomes 0x0F.
    // With 260 kHz as r3 the same 800 kHz adds nothing and the 2 of 83 kHz is left. 455 kHz adds
    // nothing in either place.
    RXFREQ r3, r2, r1;
    U8 code;
  } cases[] = {
      {RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_50KHZ, 0},  {RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_83KHZ, 2},
      {RXFREQ_UNUSED, RXFREQ_UNUSED, RXFREQ_200KHZ, 3}, {RXFREQ_UNUSED, RXFREQ_800KHZ, RXFREQ_200KHZ, 0x0F},
      {RXFREQ_260KHZ, RXFREQ_800KHZ, RXFREQ_83KHZ, 2},  {RXFREQ_UNUSED, RXFREQ_455KHZ, RXFREQ_455KHZ, 0},
  };
  for (const Case& c : cases) EXPECT_EQ(S_COPROC_u8SetRxFrequencies(c.r3, c.r2, c.r1), c.code);
}

TEST_F(TransmitRequest, CopyingASequenceOntoItselfChangesNothing) {
  TX_SEQUENCE a{};
  a.u32Samples = 99;
  a.TxPulse[0].u16TxFreq = 200;
  // Source and destination are the same object here, so the copy must not clear the destination
  // before reading the source.
  S_COPROC_vCopyAndConvertEndianTxSequence(&a, &a);
  EXPECT_EQ(a.u32Samples, 99u);
  TX_SEQUENCE b{};
  S_COPROC_vCopyAndConvertEndianTxSequence(&a, &b);
  // 200 comes out as 200: the copy does not swap bytes.
  EXPECT_EQ(b.TxPulse[0].u16TxFreq, 200);
  EXPECT_EQ(b.u32Samples, 99u);
}

TEST_F(TransmitRequest, SetDepthDefaultsToTheDisplayedLowerDepthInFeet) {
  // Removing the hooks that SetUp installed brings back the defaults, which work the depth out
  // from CSLD: 30.48 m / 0.3048 = 100 ft.
  SONAR_vSetHooks(nullptr);
  FakeSonarDb::instance().set_float(FOURCC("CSLD"), 30.48f);  // 100 ft
  MULTI_TX tx{};
  build_down(&tx, 10, 0);
  EXPECT_EQ(tx.u32SetDepth, 100u);
}

}  // namespace
