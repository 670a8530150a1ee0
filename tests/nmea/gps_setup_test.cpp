// Receiver identification and set-up: every fixed frame against its checksum
// rule, the u-blox and SiRF sequences with their pauses, the sentence-rate
// profiles, the one-second limit of restarts, the acquisition mode and what
// a detection publishes.
#include <string>
#include <vector>

#include "gps_env.h"
#include "runtime/system_states.h"

namespace {

using namespace gps_test;

// Runs the set-up functions on the test ports and compares what reaches the transmit queues with
// frames and times written out by hand. The frame tests come first and pin the checksums to
// literal values, since the sequence tests build their expectations with the same nmea() and ubx()
// helpers. In those later tests recorded() runs a call and gives back each frame with its time in
// milliseconds, drain_tx() gives the queued bytes alone, and own_mail() the requests posted to the
// task. The internal port in_ is watched on Q_TRANSMIT_UART1 and the external port ext_ on
// Q_TRANSMIT_UART2. Reset tests also move the simulated clock, because a restart is accepted or
// refused by elapsed time.
TEST(GpsFrames, TextFramesCarryTheChecksumOfTheNmeaRule) {
  struct Case {
    std::string body;
    const char* sum;
  } cases[] = {
      {"PUBX,40,RMC,0,1,0,0", "46"},       {"PUBX,04", "37"},
      {"PSRF101,0,0,0,0,0,0,12,1", "15"},  {"PSRF103,04,00,01,01", "21"},
      {"PSRF100,0,38400,8,1,0", "3C"},     {"PSRF101,0,0,0,0,0,0,12,4", "10"},
      {"PSRF101,0,0,0,0,0,0,12,8", "1C"},  {"PSRF103,00,6,00,0", "23"},
      {"PTSI150,1", "37"},                 {"PTSI151,3", "34"},
      {"PTSI151,4", "33"},                 {"PTSI150,2", "34"},
      {"PSMT,0,0,0,2,appver,0", "28"},
  };
  for (const Case& c : cases) {
    // Pins the helper itself to a literal sum. The sum is the XOR of the characters between "$"
    // and "*": for "PUBX,04" the running value goes 50, 05, 47, 1F, 33, 03, 37, hence "37".
    EXPECT_EQ(nmea(c.body), "$" + c.body + "*" + c.sum + "\r\n");
    char buffer[64];
    std::snprintf(buffer, sizeof buffer, "$%s*XX\r\n", c.body.c_str());
    // The two X characters hold the place of the sum and are overwritten in the buffer, so the
    // frame keeps its length and its line end.
    NMEA_nFillChecksum(buffer);
    EXPECT_EQ(std::string(buffer), nmea(c.body)) << c.body;
  }
}

// The two sum bytes run over class, id, two length bytes and payload, modulo 256. For "POSLLH 0"
// the bytes are 06 01 03 00 01 02 00: the first sum goes 06, 07, 0A, 0A, 0B, 0D, 0D and ends at
// 0D; the second adds up those values and gives 70, which is 46 in hex.
TEST(GpsFrames, UbxFramesAreTheirPayloadsWithTheFletcherSum) {
  struct Case {
    const char* name;
    std::string frame;
    std::string expected;
    unsigned a, b;
  } cases[] = {
      {"OTP poll", bytes(kUBX_EFUSE_readOtp), ubx(0x06, 0x41, {}), 0x47, 0xDB},
      {"LLC poll", bytes(kUBX_EFUSE_readLlc), ubx(0x0A, 0x0D, {}), 0x17, 0x4F},
      {"POSLLH 10", bytes(NMEA_aPosllhConfig(10)), ubx(0x06, 0x01, {1, 2, 10}), 0x17, 0x50},
      {"POSLLH 0", bytes(NMEA_aPosllhConfig(0)), ubx(0x06, 0x01, {1, 2, 0}), 0x0D, 0x46},
      {"VELNED 5", bytes(NMEA_aVelnedConfig(5)), ubx(0x06, 0x01, {1, 0x12, 0, 5, 0, 0}), 0x25, 0xE4},
      {"VELNED 1", bytes(NMEA_aVelnedConfig(1)), ubx(0x06, 0x01, {1, 0x12, 0, 1, 0, 0}), 0x21, 0xD8},
      {"VELNED 0", bytes(NMEA_aVelnedConfig(0)), ubx(0x06, 0x01, {1, 0x12, 0, 0, 0, 0}), 0x20, 0xD5},
      {"RATE 200", bytes(NMEA_aMeasurementRate(200)), ubx(0x06, 0x08, {0xC8, 0, 1, 0, 0, 0}), 0xDD, 0x68},
      {"RATE 100", bytes(NMEA_aMeasurementRate(100)), ubx(0x06, 0x08, {0x64, 0, 1, 0, 0, 0}), 0x79, 0x10},
      {"SBAS", bytes(kUBX_SBAS_Initialization), ubx(0x06, 0x16, {3, 3, 1, 0, 0, 0, 0, 0}), 0x2B, 0xBD},
      {"INF", bytes(kUBX_DisableWarnings), ubx(0x06, 0x02, {1, 0, 0, 0, 0, 4, 0, 0}), 0x15, 0xC2},
      {"RXM NORM", bytes(NMEA_aReceiverMode(0)), ubx(0x06, 0x11, {0, 0}), 0x19, 0x81},
      {"RXM FAST", bytes(NMEA_aReceiverMode(1)), ubx(0x06, 0x11, {1, 0}), 0x1A, 0x83},
      {"RXM HIGH", bytes(NMEA_aReceiverMode(2)), ubx(0x06, 0x11, {2, 0}), 0x1B, 0x85},
      {"cold start", bytes(kUBX_ColdStart_Initialization), ubx(0x06, 0x04, {0xFF, 0xFF, 2, 0}), 0x0E, 0x61},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(c.frame, c.expected) << c.name;
    // The next check indexes from size() - 2, which would wrap round on a shorter frame, so the
    // test stops here instead.
    ASSERT_GE(c.frame.size(), 2u);
    // The literal sums catch an error that ubx() and the code under test might share. The cast is
    // needed because char may be signed, and a byte such as 0xDB would then compare as negative.
    EXPECT_EQ(static_cast<unsigned char>(c.frame[c.frame.size() - 2]), c.a) << c.name;
    EXPECT_EQ(static_cast<unsigned char>(c.frame.back()), c.b) << c.name;
  }
}

// The u-blox sentence set-up as the receiver must see it.
std::vector<Sent> ublox_setup(const int rates[6], unsigned posllh, unsigned velned, bool glonass, U64 at = 0) {
  // This order is shared with every rates array passed in: rates[2] is the GSV rate, for example.
  // Changing it here alone would pair rates with the wrong sentences.
  static const char* names[6] = {"RMC", "GGA", "GSV", "GSA", "VTG", "GLL"};
  // The two polls come first, with 30 ms after the first and 10 ms after the second, so the
  // sentence frames start at 40.
  std::vector<Sent> v = {{at, ubx(0x06, 0x41, {})}, {at + 30, ubx(0x0A, 0x0D, {})}};
  for (int i = 0; i < 6; ++i) {
    // One frame every 10 ms from 40 to 90; VTG, at index 4, is due at 80.
    v.push_back({at + 40 + 10u * i, nmea(std::string("PUBX,40,") + names[i] + ",0," + std::to_string(rates[i]) +
                                         ",0,0")});
  }
  v.push_back({at + 100, ubx(0x06, 0x01, {1, 2, posllh})});
  v.push_back({at + 110, ubx(0x06, 0x01, {1, 0x12, 0, velned, 0, 0})});
  // Both sides take this frame from NMEA_aGnssConfig, so the comparison proves which variant is
  // sent and when, not its bytes.
  v.push_back({at + 120, bytes(NMEA_aGnssConfig(glonass ? TRUE : FALSE))});
  return v;
}

using GpsSetup = GpsFixture;

// An unknown profile is expected to give the chart rates. With the update rate notice at 1 the GGA
// rate doubles from 5 to 10 in each profile, while the POSLLH and VELNED rates stay as they were.
TEST_F(GpsSetup, TheUbloxSetupFollowsTheProfileAndTheUpdateRateWithItsPauses) {
  struct Case {
    NMEA_SENTENCE_RATE rate;
    U32 freq;
    int rates[6];
    unsigned posllh, velned;
  } cases[] = {
      {NMEA_SENTENCE_RATE_DIAG, 0, {5, 5, 10, 10, 0, 0}, 10, 5},
      {NMEA_SENTENCE_RATE_DIAG, 1, {5, 10, 5, 20, 0, 0}, 10, 5},
      {NMEA_SENTENCE_RATE_TEST, 0, {5, 5, 5, 10, 0, 0}, 0, 5},
      {NMEA_SENTENCE_RATE_TEST, 1, {5, 10, 5, 20, 0, 0}, 0, 5},
      {NMEA_SENTENCE_RATE_CHART, 0, {1, 5, 0, 0, 0, 0}, 0, 1},
      {NMEA_SENTENCE_RATE_CHART, 1, {1, 10, 0, 0, 0, 0}, 0, 1},
      {NMEA_SENTENCE_RATE_UNKNOWN, 0, {1, 5, 0, 0, 0, 0}, 0, 1},
  };
  for (const Case& c : cases) {
    notice_freq(c.freq);
    in_->eSentenceRate = c.rate;
    // With this flag set the VELNED rate is 5 or 1 by profile; the external port below leaves it
    // alone and expects 0.
    in_->bCalculateCOG = TRUE;
    // Each round expects its first frame at 0, although the round before has already used 120 ms
    // of pauses: times count from the start of the recorded call.
    EXPECT_EQ(recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vSetupUBloxSentences(in_); }),
              ublox_setup(c.rates, c.posllh, c.velned, false))
        << c.rate << " " << c.freq;
  }
  // A port that does not compute its own course, and GLONASS on.
  set_bool("SGSC", TRUE);
  ext_->eSentenceRate = NMEA_SENTENCE_RATE_CHART;
  const int chart[6] = {1, 5, 0, 0, 0, 0};
  EXPECT_EQ(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vSetupUBloxSentences(ext_); }),
            ublox_setup(chart, 0, 0, true));
}

TEST_F(GpsSetup, TheProbeIsTheSetupThenTheTwoQueries) {
  const int chart[6] = {1, 5, 0, 0, 0, 0};
  std::vector<Sent> want = ublox_setup(chart, 0, 0, false);
  // The set-up's last frame goes out at 120, so this query follows after 10 ms and the SiRF one
  // 100 ms later. Both families are asked because the receiver is not known yet.
  want.push_back({130, nmea("PUBX,04")});
  want.push_back({230, nmea("PSRF101,0,0,0,0,0,0,12,1")});
  EXPECT_EQ(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vIdentifyGPS(ext_); }), want);
  NMEA_PORT_INFO* network = T_NMEA_pInitPortInfo(ID_NETWORK_GPS);
  // A network port has no serial line to probe, and the external queue must not receive the frames
  // in its place.
  EXPECT_TRUE(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vIdentifyGPS(network); }).empty());
}

TEST_F(GpsSetup, AUbloxInitialisationIsSetupRateSbasWarningsAndMode) {
  in_->eGPSType = GPS_TYPE_UBLOX;
  // Keeps the VELNED rate at 0, as ublox_setup(chart, 0, 0, false) below expects.
  in_->bCalculateCOG = FALSE;
  fix(false);
  const int chart[6] = {1, 5, 0, 0, 0, 0};
  std::vector<Sent> want = ublox_setup(chart, 0, 0, false);
  // 200 is the measurement period in milliseconds, five fixes a second. A pause of 100 ms follows
  // this frame and the SBAS frame, but only 10 ms the warnings frame.
  want.push_back({130, bytes(NMEA_aMeasurementRate(200))});
  want.push_back({230, bytes(kUBX_SBAS_Initialization)});
  want.push_back({330, bytes(kUBX_DisableWarnings)});
  want.push_back({340, bytes(NMEA_aReceiverMode(0))});  // automatic, no fix: NORM
  EXPECT_EQ(recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_HOT, in_); }), want);

  // A cold start: CFG-RST first, and the automatic HIGH is then suppressed.
  in_->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  const std::vector<Sent> cold =
      recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vTransmitUBloxInitialization(NMEA_RESET_COLD, in_); });
  // Guards the indexing below, which would read past the end if nothing had been sent.
  ASSERT_FALSE(cold.empty());
  EXPECT_EQ(cold[0], (Sent{0, ubx(0x06, 0x04, {0xFF, 0xFF, 2, 0})}));
  // The restart frame is followed by 100 ms of silence before any other configuration is sent.
  EXPECT_EQ(cold[1].at_ms, 100u);
  EXPECT_EQ(cold.back().data, bytes(kUBX_DisableWarnings)) << "no NORM after a cold start";
  fix(true);
  // A periodic call with a fix is the case that otherwise sends HIGH, as the next test shows;
  // silence here proves that the cold start cancelled it.
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), "");
}

// The second argument is TRUE for the start-up call and FALSE for the periodic ones. The steps
// depend on each other: HIGH is still owed until the first periodic call that finds a fix, and
// after that the automatic mode stays silent.
TEST_F(GpsSetup, TheAutomaticModeSendsNormWithoutAFixThenHighOnceWhenOneComes) {
  fix(false);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, TRUE, 1);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), bytes(NMEA_aReceiverMode(0)));
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), bytes(NMEA_aReceiverMode(0)));
  fix(true);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, TRUE, 1);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), "") << "at start-up with a fix: nothing";
  // The start-up call just before sent nothing, yet it must not use up the pending HIGH, which
  // this periodic call delivers.
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), bytes(NMEA_aReceiverMode(2)));
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  fix(false);
  T_NMEA_vTransmitAcquisitionMode(AUTO_MODE, FALSE, 1);
  // One drain covers both calls above, the one with a fix and the one without.
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), "") << "HIGH once, nothing after, even without a fix";
  // A fixed mode at start-up clears the flag; periodic calls send nothing.
  for (U32 mode : {0u, 1u, 2u}) {
    T_NMEA_vTransmitAcquisitionMode(mode, FALSE, 1);
    EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), "") << mode;
    T_NMEA_vTransmitAcquisitionMode(mode, TRUE, 1);
    EXPECT_EQ(drain_tx(Q_TRANSMIT_UART1), bytes(NMEA_aReceiverMode(static_cast<U8>(mode)))) << mode;
    // With the flag cleared, a later fix no longer makes the periodic call switch a mode the user
    // has fixed.
    EXPECT_EQ(*T_NMEA_pbStartupAutoModeFix(), FALSE);
  }
}

TEST_F(GpsSetup, NmeaOutputGivesTheExternalUbloxTheDiagnosticRatesUnderTheChartView) {
  // This setting turns the output on. It overrides the chart profile for the external port only;
  // the internal one, given the same view, keeps CHART.
  set_bool("SNOE", TRUE);
  in_->eGPSType = ext_->eGPSType = GPS_TYPE_UBLOX;
  recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vSetupSentences(ext_, static_cast<LAYER_ID>(1)); });
  EXPECT_EQ(ext_->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
  in_->bCalculateCOG = FALSE;
  recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vSetupSentences(in_, static_cast<LAYER_ID>(1)); });
  EXPECT_EQ(in_->eSentenceRate, NMEA_SENTENCE_RATE_CHART);
}

TEST_F(GpsSetup, TheChartViewTwiceConfiguresOnceTheDiagnosticViewAgain) {
  ext_->eGPSType = GPS_TYPE_UBLOX;
  // Counts the frames of one set-up request. Zero means the view led to the profile the port
  // already had, so nothing was configured.
  const auto sends = [&](LAYER_ID v) {
    return recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vSetupSentences(ext_, v); }).size();
  };
  EXPECT_GT(sends(static_cast<LAYER_ID>(1)), 0u);
  EXPECT_EQ(sends(static_cast<LAYER_ID>(1)), 0u);
  EXPECT_GT(sends(DIAGNOSTIC_GPS_CARTOGRAPHY), 0u);
  EXPECT_EQ(ext_->eSentenceRate, NMEA_SENTENCE_RATE_DIAG);
  EXPECT_GT(sends(IN_LINE_TEST_LAYER), 0u);
  EXPECT_EQ(ext_->eSentenceRate, NMEA_SENTENCE_RATE_TEST);
  // The internal receiver computing its course repeats the set-up until
  // its velocity messages arrive.
  in_->eGPSType = GPS_TYPE_UBLOX;
  // With the course computed from velocity messages, an unchanged profile is not enough to skip
  // the set-up: bReceivedVELNED must be set as well. Otherwise a receiver that missed the request
  // would never be asked again.
  in_->bCalculateCOG = TRUE;
  for (int i = 0; i < 2; ++i) {
    EXPECT_GT(recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vSetupSentences(in_, static_cast<LAYER_ID>(1)); }).size(), 0u);
  }
  in_->bReceivedVELNED = TRUE;
  EXPECT_EQ(recorded(Q_TRANSMIT_UART1, [&] { T_NMEA_vSetupSentences(in_, static_cast<LAYER_ID>(1)); }).size(), 0u);
  // A receiver of unknown family is left alone; a heading sensor gets its mode.
  ext_->eGPSType = GPS_TYPE_LEGACY;
  // Puts the profile back to a value no view selects, so the check below can tell that the call
  // left it untouched.
  ext_->eSentenceRate = NMEA_SENTENCE_RATE_UNKNOWN;
  EXPECT_EQ(sends(DIAGNOSTIC_GPS_CARTOGRAPHY), 0u);
  EXPECT_EQ(ext_->eSentenceRate, NMEA_SENTENCE_RATE_UNKNOWN);
  ext_->eGPSType = GPS_TYPE_COMPASS;
  EXPECT_EQ(sends(DIAGNOSTIC_GPS_CARTOGRAPHY), 0u);
  // The sensor's mode goes as mail to the task and not as bytes on the line, which is why the
  // frame count above is zero.
  EXPECT_EQ(own_mail(), (std::vector<std::pair<CMD_ID, S32>>{{CMD_ID_COMPASS_MODE_CMD, COMPASS_DIAG_MODE}}));
}

// The in-line test state wins over the output setting, and that setting wins over the profile and
// the fix. Without a fix the diagnostic rates drop to a fifth, 5 to 1 and 10 to 2, unless the
// output is on.
TEST_F(GpsSetup, TheSirfSetupChoosesItsRateTable) {
  struct Case {
    const char* what;
    NMEA_PORT_INFO* NmeaPort;
    NMEA_SENTENCE_RATE rate;
    bool fix, snoe;
    U32 state;
    int rates[7];
  } cases[] = {
      {"chart", nullptr, NMEA_SENTENCE_RATE_CHART, true, false, STATE_NORMAL_RUN, {1, 5, 0, 0, 0, 0, 0}},
      {"diag with fix", nullptr, NMEA_SENTENCE_RATE_DIAG, true, false, STATE_NORMAL_RUN, {5, 5, 10, 10, 0, 0, 5}},
      {"diag no fix", nullptr, NMEA_SENTENCE_RATE_DIAG, false, false, STATE_NORMAL_RUN, {1, 1, 2, 2, 0, 0, 1}},
      {"test", nullptr, NMEA_SENTENCE_RATE_TEST, true, false, STATE_NORMAL_RUN, {5, 5, 5, 10, 0, 0, 5}},
      {"output on", nullptr, NMEA_SENTENCE_RATE_CHART, false, true, STATE_NORMAL_RUN, {5, 5, 10, 10, 0, 0, 5}},
      {"in-line test", nullptr, NMEA_SENTENCE_RATE_DIAG, true, true, STATE_INLINE_TEST, {5, 5, 5, 10, 0, 0, 5}},
  };
  // Message numbers in sending order; numbers[i] belongs to rates[i], so both arrays must be
  // reordered together.
  static const int numbers[7] = {4, 0, 3, 2, 5, 1, 7};
  for (const Case& c : cases) {
    // Fix, setting, state and profile are all set anew in each round, so no case inherits a value
    // from the one before.
    fix(c.fix);
    set_bool("SNOE", c.snoe ? TRUE : FALSE);
    notice_state(c.state);
    ext_->eSentenceRate = c.rate;
    std::vector<Sent> want;
    for (int i = 0; i < 7; ++i) {
      char body[40];
      std::snprintf(body, sizeof body, "PSRF103,%02d,00,%02d,01", numbers[i], c.rates[i]);
      // Seven frames 10 ms apart, from 0 to 60. Zero rates are sent too, since they switch a
      // message off.
      want.push_back({10u * i, nmea(body)});
    }
    EXPECT_EQ(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vSetupNavmanSentences(ext_); }), want) << c.what;
  }
}

TEST_F(GpsSetup, SirfRestartsAndTheSwitchToBinary) {
  ext_->eGPSType = GPS_TYPE_NAVMAN;
  ext_->eSentenceRate = NMEA_SENTENCE_RATE_CHART;  // no set-up: the profile is unchanged
  struct Case {
    NMEA_RESET reset;
    std::vector<Sent> want;
  } cases[] = {
      {NMEA_RESET_HOT, {{0, nmea("PSRF103,00,6,00,0")}}},
      {NMEA_RESET_COLD, {{0, nmea("PSRF101,0,0,0,0,0,0,12,4")}, {100, nmea("PSRF103,00,6,00,0")}}},
      {NMEA_RESET_FACTORY, {{0, nmea("PSRF101,0,0,0,0,0,0,12,8")}, {100, nmea("PSRF103,00,6,00,0")}}},
  };
  for (const Case& c : cases) {
    // A hot restart sends just the closing PSRF103 frame. Cold and factory restarts put a PSRF101
    // frame ahead of it, differing in the last field, and wait 100 ms.
    EXPECT_EQ(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vTransmitNavmanInitialization(c.reset, ext_); }), c.want);
  }
  EXPECT_EQ(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vNavmanSwitchToBinary(ext_->pSerialInfo); }),
            (std::vector<Sent>{{0, nmea("PSRF100,0,38400,8,1,0")}}));
}

TEST_F(GpsSetup, TwoResetsWithinASecondCarryOutOne) {
  ext_->eGPSType = GPS_TYPE_NAVMAN;
  ext_->eSentenceRate = NMEA_SENTENCE_RATE_CHART;  // unchanged profile: no set-up
  const auto reset = [&] {
    return joined(recorded(Q_TRANSMIT_UART2, [&] { T_NMEA_vInitializeGPS(NMEA_RESET_HOT, ext_); }));
  };
  EXPECT_EQ(reset(), nmea("PSRF103,00,6,00,0"));  // and its 100 ms pause
  // The accepted reset has itself used 100 ms, so 899 more make 999, one short of the limit.
  svc_clock::advance_ms(899);
  EXPECT_EQ(reset(), "") << "999 ms after the first";
  svc_clock::advance_ms(1);
  // The limit counts from the last accepted reset: had the refused one at 999 ms restarted it,
  // this request would be refused too.
  EXPECT_EQ(reset(), nmea("PSRF103,00,6,00,0")) << "1000 ms after the first";
  // A request for a port that is not serial takes the time too.
  svc_clock::advance_ms(1000);
  T_NMEA_vInitializeGPS(NMEA_RESET_HOT, T_NMEA_pInitPortInfo(ID_NETWORK_GPS));
  // The limit is shared by the ports, so the request for the network port, which sent nothing
  // here, still blocks this one.
  EXPECT_EQ(reset(), "");
}

TEST_F(GpsSetup, AResetHeadingSensorPublishesGpscZeroOnce) {
  ext_->eGPSType = GPS_TYPE_COMPASS;
  *T_NMEA_pbAlreadyDisconnected() = FALSE;
  *T_NMEA_pbCompassIdentified() = TRUE;
  T_NMEA_vInitializeGPS(NMEA_RESET_HOT, ext_);
  // Starts at a value that is never published, so a fetch that left the variable alone could not
  // pass for the expected 0.
  U32 gpsc = 99;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("GPSC"), &gpsc, nullptr, nullptr));
  EXPECT_EQ(gpsc, 0u);
  EXPECT_EQ(*T_NMEA_pbCompassIdentified(), FALSE);
  // A marker: a second publication would overwrite the 7 with 0.
  set_u32("GPSC", 7);
  // Gets past the one-second limit, so that what stops the second reset is the sensor's
  // disconnected state and not the clock.
  svc_clock::advance_ms(1000);
  T_NMEA_vInitializeGPS(NMEA_RESET_HOT, ext_);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("GPSC"), &gpsc, nullptr, nullptr));
  EXPECT_EQ(gpsc, 7u) << "a second reset before it is detected again does nothing";
  // Detected again with a fix: "GPSC" 5.
  set_u32("IPFI", 1);
  T_NMEA_vGPSDetected(ext_);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("GPSC"), &gpsc, nullptr, nullptr));
  EXPECT_EQ(gpsc, 5u);
  // Detection puts the flag back to the value the first reset started from.
  EXPECT_EQ(*T_NMEA_pbAlreadyDisconnected(), FALSE);
}

TEST_F(GpsSetup, TheFirstDetectionAddsTheNavTabAndTheReceiverChoiceOnce) {
  set_u32("GPSE", 1);
  // Non-zero on purpose, so the zeros checked below must have been written by the detection.
  in_->nDataTimeout = 9;
  in_->nWarmStarts = 2;
  T_NMEA_vGPSDetected(in_);
  // The override entry is removed before it is added, which leaves a single entry even if one was
  // there already.
  EXPECT_EQ(menu_events(), (std::vector<std::string>{"tab Nav", "-Nav/GPS Receiver Override",
                                                     "+Nav/GPS Receiver Override"}));
  // A detected port whose family is not known becomes LEGACY; the external port below already has
  // a family and keeps it.
  EXPECT_EQ(in_->eGPSType, GPS_TYPE_LEGACY);
  EXPECT_EQ(in_->nDataTimeout, 0);
  EXPECT_EQ(in_->nWarmStarts, 0);
  U32 v = 0;
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("CGPS"), &v, nullptr, &a));
  EXPECT_EQ(v, static_cast<U32>(ID_INTERNAL_GPS));
  EXPECT_EQ(a.u32TimeOut, 4u);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("IPFI"), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0u);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("GPSI"), &v, nullptr, nullptr));
  EXPECT_EQ(v, static_cast<U32>(GPS_TYPE_LEGACY));
  EXPECT_EQ(T_NMEA_bExtGPSConnected(), FALSE);
  // An internal detection neither reports an external receiver nor locks the scan of its port; the
  // external one below does both.
  EXPECT_EQ(T_NMEA_psPortScanStatus(1)->bLocked, FALSE);

  ext_->eGPSType = GPS_TYPE_UBLOX;
  T_NMEA_vGPSDetected(ext_);
  EXPECT_TRUE(menu_events().empty()) << "created once";
  EXPECT_EQ(ext_->eGPSType, GPS_TYPE_UBLOX);
  EXPECT_EQ(T_NMEA_bExtGPSConnected(), TRUE);
  EXPECT_EQ(T_NMEA_psPortScanStatus(2)->bLocked, TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("GPSE"), &v, nullptr, nullptr));
  EXPECT_EQ(v, static_cast<U32>(GPS_TYPE_UBLOX));
}

TEST_F(GpsSetup, RequestsArePostedToTheTaskAndServed) {
  T_NMEA_vConfigureGPS(DIAGNOSTIC_GPS_CARTOGRAPHY);
  T_NMEA_vResetGPS(NMEA_RESET_COLD, ID_INTERNAL_GPS);
  T_NMEA_vGPSDetectedByID(ID_EXTERNAL_GPS);
  T_NMEA_vSetCompassMsgRate(HDG_MSG, 5);
  T_NMEA_vSetCompassMsgRate(PNR_MSG, 3);
  // A message type outside the two known ones is dropped before posting: nine calls here, eight
  // entries in the list below.
  T_NMEA_vSetCompassMsgRate(static_cast<COMPASS_MSG_TYPE>(3), 3);
  T_NMEA_vSetCompassBaudRate(static_cast<COMPASS_BAUD>(19200));
  T_NMEA_vRunCompassTest(TEST_SEND_VERSION);
  T_NMEA_vSetCompassMode(COMPASS_NORMAL_MODE);
  EXPECT_EQ(own_mail(), (std::vector<std::pair<CMD_ID, S32>>{{CMD_ID_NMEA_GPS_RATE, 0},
                                                             {CMD_ID_NMEA_GPS_RESET, 0},
                                                             {CMD_ID_NMEA_GPS_DETECT, 0},
                                                             {CMD_ID_COMPASS_HDG_RATE, 5},
                                                             {CMD_ID_COMPASS_PNR_RATE, 3},
                                                             {CMD_ID_COMPASS_BAUD_RATE, 19200},
                                                             {CMD_ID_COMPASS_TEST_CMD, 1},
                                                             {CMD_ID_COMPASS_MODE_CMD, 2}}));
  // The heading rate 11 is posted and dropped by the task: nothing sent.
  T_NMEA_vSetCompassMsgRate(HDG_MSG, 11);
  while (MsgHeader* h = L_MBOX_Receive(M_NMEA)) T_NMEA_vHandleMessage(reinterpret_cast<GENERIC_MESSAGE*>(h));
  EXPECT_EQ(drain_tx(Q_TRANSMIT_UART2), "");
}

TEST_F(GpsSetup, AccessorsReadThePortTable) {
  // The values differ between the ports, so an accessor reading the wrong one fails.
  in_->u32PFI = 3;
  ext_->u32PFI = 4;
  ext_->nDataTimeout = 6;
  ext_->eGPSType = GPS_TYPE_NAVMAN;
  EXPECT_EQ(T_NMEA_u32GetInternalIPFI(), 3u);
  EXPECT_EQ(T_NMEA_u32GetExternalIPFI(), 4u);
  EXPECT_EQ(T_NMEA_u32GetGPSType(TRUE), static_cast<U32>(GPS_TYPE_NAVMAN));
  // FALSE selects the internal port, whose type this test has not set.
  EXPECT_EQ(T_NMEA_u32GetGPSType(FALSE), static_cast<U32>(GPS_TYPE_DISCONNECTED));
  EXPECT_EQ(T_NMEA_u32GetExternalDataTimeout(), 6u);
  // The accessor hands out the storage itself, so text written through it is what
  // T_NMEA_vGetEfuseData copies: selector 1 for this string, 2 for the other.
  std::snprintf(T_NMEA_pcEfuseOtpString(), NMEA_EFUSE_OTP_BYTES, "otp");
  std::snprintf(T_NMEA_pcEfuseLlcString(), NMEA_EFUSE_LLC_BYTES, "llc");
  char buffer[NMEA_EFUSE_OTP_BYTES];
  T_NMEA_vGetEfuseData(buffer, 1);
  EXPECT_STREQ(buffer, "otp");
  T_NMEA_vGetEfuseData(buffer, 2);
  EXPECT_STREQ(buffer, "llc");
}

}  // namespace
