// Transducer detection: the option, the setting, the thermistor, and the test
// pings' energy against the margin, with a scripted coprocessor; then the
// simulated coprocessor with and without a transducer.
#include <gtest/gtest.h>

#include <cstring>
#include <mutex>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/l_utils.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "sonar/s_detect.h"
#include "sonar/s_transducer.h"
#include "fake_sonar_db.h"
#include "support/svc_fixture.h"

namespace {

// A coprocessor whose every echo of the test ping carries a scripted noise
// and echo level; its analog inputs do not open (the test sets "AD02").
class ScriptedPort : public board::SonarPort {
 public:
  struct Echo {
    U8 energy;
    U8 noise;
  };
  std::vector<Echo> script;  // one per read; the last repeats
  std::vector<U8> request;
  int requests = 0;
  int reads = 0;

  // Only the two sonar devices open, as handles 1 and 2; any other path gets -1, so no thermistor
  // reading can arrive through this port.
  int open(const char* path, int) override {
    if (std::strcmp(path, "/dev/sonar1") == 0) return 1;
    if (std::strcmp(path, "/dev/sonar2") == 0) return 2;
    return -1;
  }
  long write(int handle, const void* buf, std::size_t len) override {
    if (handle == 2) {
      request.assign(static_cast<const U8*>(buf), static_cast<const U8*>(buf) + len);
      ++requests;
    }
    return static_cast<long>(len);
  }
  long read(int handle, void* buf, std::size_t len) override {
    if (handle != 2 || request.size() < MULTI_TX_WIRE_SIZE) return -1;
    // The index stops at the last entry: with a script of two, reads 0, 1 and 2 take entries 0, 1
    // and 1. An empty script is silence, and its size() - 1 is not evaluated.
    const Echo e = script.empty() ? Echo{0, 0} : script[std::min<std::size_t>(reads, script.size() - 1)];
    ++reads;
    // The reply is 4 zero bytes, the first 34-byte sequence of the request, 256 noise bytes and 32
    // sample bytes, 326 in all. The last two sizes match the u16NoiseSamples and u32Samples the
    // test request asks for.
    const std::size_t total = 38 + 256 + 32;
    if (len < total) return -1;
    U8* out = static_cast<U8*>(buf);
    std::memset(out, 0, 4);
    std::memcpy(out + 4, request.data(), 34);
    std::memset(out + 38, e.noise, 256);
    std::memset(out + 38 + 256, e.energy, 32);
    return static_cast<long>(total);
  }
  int close(int) override { return 0; }
};

class TransducerDetect : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    db.set(FOURCC("SSTS"), DEFAULT_TRANSDUCER);
    db.set(FOURCC("AD02"), DETECT_THERMISTOR_MAX + 1);  // open
    H_COPROC_vResetForTests();
    board::set_sonar_port(&port);
  }
  // The port is a member of the fixture, so the global pointer to it must go before the fixture
  // does.
  void TearDown() override {
    opt_fake_transducer.store(FALSE);
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    db.uninstall();
    test_support::end_virtual_clock();
  }
  // The first read is the discarded one; attempts follow.
  void attempts(std::vector<ScriptedPort::Echo> echoes) {
    // The silent entry in front feeds the discarded read, so a run costs 1 + attempts reads.
    // port.reads is left alone: a test that runs detection twice must zero it to start again at
    // the front of the script.
    echoes.insert(echoes.begin(), ScriptedPort::Echo{0, 0});
    port.script = echoes;
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  ScriptedPort port;
};

TEST_F(TransducerDetect, FakeTransducerOptionSaysNoneWithoutAPing) {
  opt_fake_transducer.store(TRUE);
  // A difference of 200 would pass easily, so the FALSE can only come from the option.
  attempts({{200, 0}});
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(port.requests, 0);
  EXPECT_EQ(port.reads, 0);
  EXPECT_TRUE(H_COPROC_bCoprocessorReady());  // the coprocessor is brought up first
}

TEST_F(TransducerDetect, AChosenTransducerIsTakenAsConnectedWithoutPinging) {
  // Nine is not DEFAULT_TRANSDUCER, so the setting alone answers. No measurement is made, and DET1
  // is not even created.
  db.set(FOURCC("SSTS"), 9);
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(port.requests, 0);
  EXPECT_TRUE(db.writes_of(FOURCC("DET1")).empty());
  EXPECT_FALSE(db.has(FOURCC("DET1")));
}

TEST_F(TransducerDetect, ThermistorAtMost64767IsAConnectedTransducer) {
  struct Case {
    bool present;
    U32 ad02;
    bool connectedAtFirst;
  };
  // 64767 is the last value that counts. The last case has no AD02 item at all: absence must not
  // be read as 0, which would look like a connected thermistor.
  const Case cases[] = {{true, 64766, true}, {true, 64767, true}, {true, 64768, false}, {false, 0, false}};
  for (const Case& c : cases) {
    port.reads = 0;
    if (c.present) {
      db.set(FOURCC("AD02"), c.ad02);
    } else {
      db.erase(FOURCC("AD02"));
    }
    attempts({{0, 0}});  // the test pings alone would fail
    EXPECT_EQ(S_DETECT_bTransducerConnected(), c.connectedAtFirst ? TRUE : FALSE) << c.ad02;
    // Even when the thermistor answers, one attempt has been read: discarded read plus attempt
    // gives 2. Otherwise all ten silent attempts run, 1 + 10 = 11.
    EXPECT_EQ(port.reads, c.connectedAtFirst ? 2 : 11) << c.ad02;
  }
}

TEST_F(TransducerDetect, TheTestRequestAsItGoesOut) {
  attempts({{0, 0}});
  S_DETECT_bTransducerConnected();
  ASSERT_EQ(port.requests, 1);  // one request for all attempts
  MULTI_TX tx{};
  S_COPROC_vUnpackMultiTx(port.request.data(), &tx);
  const TX_SEQUENCE& s = tx.MultiSonar[0];
  EXPECT_EQ(s.TxPulse[0].u8ChannelId, 0);
  EXPECT_EQ(s.TxPulse[0].u16TxFreq, 200);
  EXPECT_EQ(s.TxPulse[0].u16EndFreq, 200);
  EXPECT_EQ(s.TxPulse[0].u16TxCycles, 10);
  EXPECT_EQ(s.TxPulse[0].eTxMode, TXMODE_DMA);
  EXPECT_EQ(s.TxPulse[0].u8TxOutput, 1);
  EXPECT_EQ(s.TxPulse[0].u8DutyCycle, 50);
  EXPECT_EQ(s.TxPulse[0].u8Delay, 0);
  EXPECT_EQ(s.eTxPower0, TXPOWER_LOW);
  EXPECT_EQ(s.eTxPower1, TXPOWER_LOW);
  EXPECT_EQ(s.u8PingRate, 0);
  EXPECT_EQ(s.u8SampleRate, 26);
  EXPECT_EQ(s.u32Samples, 32u);
  EXPECT_EQ(s.u16NoiseSamples, 256);
  EXPECT_EQ(s.bRxFrequency, 0xFC);
  EXPECT_EQ(s.bBandwidth, 1);
  EXPECT_EQ(s.bRxEnable, 0xF5);
  EXPECT_EQ(s.u8NumberOfBursts, 1);
  EXPECT_EQ(tx.u8NumberOfSequences, 1);
  EXPECT_EQ(tx.u32SetDepth, 0u);
  // Bytes 34 to 135 are the three unused 34-byte sequences, which go out as zeros.
  for (std::size_t i = 34; i < 136; ++i) EXPECT_EQ(port.request[i], 0) << i;
}

TEST_F(TransducerDetect, MarginThirtyTwoNeedsADifferenceOf91) {
  struct Case {
    U8 energy;
    U8 noise;
    bool connected;
    // 91 and 90 both store 31, yet only 91 passes, so the verdict comes from the raw difference
    // and not from the stored measure.
    U32 stored;
    // Seven reads are the discarded one plus six successes, where the search stops. Failures do
    // not stop it early: after five of them six successes are out of reach, yet all ten attempts
    // run, giving 11.
    int reads;
  };
  const Case cases[] = {
      {150, 59, true, 31, 7},                     // 91: six successes in six attempts
      {149, 59, false, 31, 11},                   // 90: ten failures
      {151, 59, true, 32, 7},                     // 92
      {49, 59, false, static_cast<U32>(-3), 11},  // -10: a negative measure, two's complement
  };
  for (const Case& c : cases) {
    port.reads = 0;
    attempts({{c.energy, c.noise}});
    EXPECT_EQ(S_DETECT_bTransducerConnected(), c.connected ? TRUE : FALSE) << int(c.energy);
    EXPECT_EQ(port.reads, c.reads) << int(c.energy);
    for (FOURCHARID id : {FOURCC("DET1"), FOURCC("DET5")}) {
      EXPECT_EQ(db.get(id), c.stored) << int(c.energy);
      EXPECT_EQ(db.item(id).priority, P_NORMAL);
    }
  }
  EXPECT_EQ(db.get(FOURCC("SDET")), 32u);
}

TEST_F(TransducerDetect, SixSuccessesInTenAreNeeded) {
  const ScriptedPort::Echo yes{200, 10}, no{20, 10};
  // The sixth success at the ninth attempt: TRUE there.
  attempts({yes, no, yes, no, yes, yes, no, yes, yes, no});
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(port.reads, 1 + 9);
  EXPECT_EQ(db.get(FOURCC("DET2")), static_cast<U32>(S_DETECT_s32Measure(10)));
  EXPECT_EQ(db.get(FOURCC("DET1")), static_cast<U32>(S_DETECT_s32Measure(190)));
  // Five in ten: FALSE after the tenth.
  port.reads = 0;
  attempts({yes, no, yes, no, yes, no, yes, no, yes, no});
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(port.reads, 1 + 10);
}

TEST_F(TransducerDetect, AMissingOrZeroMarginBecomes32) {
  // 0x100 is not zero but its low byte is, and it is replaced just as zero is. 0xFFFFFFFF is only
  // the loop's mark for erasing the item.
  for (U32 sdet : {0u, 0x100u, 0xFFFFFFFFu}) {
    if (sdet == 0xFFFFFFFFu) {
      db.erase(FOURCC("SDET"));
    } else {
      db.set(FOURCC("SDET"), sdet);
    }
    attempts({{150, 59}});
    EXPECT_TRUE(S_DETECT_bTransducerConnected()) << sdet;
    EXPECT_EQ(db.get(FOURCC("SDET")), 32u) << sdet;
  }
  // A margin of 64: threshold 182; a difference of 91 is no longer enough.
  db.set(FOURCC("SDET"), 64);
  attempts({{150, 59}});
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  // 241 - 59 = 182, exactly the threshold, which still counts as a success.
  attempts({{241, 59}});
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
}

TEST_F(TransducerDetect, AShortEchoCountsAsAFailedAttempt) {
  struct ShortPort : ScriptedPort {
    // The base class fills the whole buffer and this override only reports fewer bytes, so the
    // strong samples lie in memory past the reported length. Detection that ignored the length
    // would find 250 over 0 and succeed.
    long read(int handle, void* buf, std::size_t len) override {
      const long n = ScriptedPort::read(handle, buf, len);
      return n > 0 ? 38 + 100 : n;  // the noise cut short, no samples
    }
  } shortPort;
  board::set_sonar_port(&shortPort);
  H_COPROC_vResetForTests();
  shortPort.script = {{250, 0}};
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_EQ(db.get(FOURCC("DET1")), 0u);
  // shortPort is a local and ends with the test, so the fixture's port takes its place first.
  board::set_sonar_port(&port);
}

class DetectOnSimDsp : public TransducerDetect {
 protected:
  void SetUp() override {
    // The base fixture runs first because it installs the scripted port and an open AD02, and both
    // are replaced below.
    TransducerDetect::SetUp();
    sim.reset(5);
    sim.set_pacing(false);
    sim.set_adc(2, 0xFFFF);  // the thermistor input open
    db.erase(FOURCC("AD02"));
    board::set_sonar_port(&sim);
  }
  void TearDown() override {
    sim.reset(1);
    TransducerDetect::TearDown();
  }
  board::SimDsp& sim = board::sim_dsp();
};

TEST_F(DetectOnSimDsp, TheTestPingsFindAConnectedTransducerAndNoneWithoutIt) {
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
  EXPECT_GT(db.get(FOURCC("AD02")), DETECT_THERMISTOR_MAX);  // the link published the open input
  EXPECT_GE(static_cast<S32>(db.get(FOURCC("DET1"))), 32);
  H_COPROC_vResetForTests();
  board::SimDspFaults faults;
  faults.noTransducer = true;
  sim.set_faults(faults);
  EXPECT_FALSE(S_DETECT_bTransducerConnected());
  EXPECT_LT(static_cast<S32>(db.get(FOURCC("DET1"))), 32);
  // With the thermistor reading a temperature the test pings are not needed.
  sim.set_adc(2, 0x0800);
  H_COPROC_vResetForTests();
  // The no-transducer fault is still set, so the pings would fail and only the thermistor can give
  // TRUE.
  EXPECT_TRUE(S_DETECT_bTransducerConnected());
}

}  // namespace
