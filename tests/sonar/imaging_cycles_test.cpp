// The imaging ping cycles against the simulated coprocessor: the side
// channels' band and range, the four channels of one request and their
// pings, a failed transmission, the vexa cycle's silent live run, and the
// simulated pings. The process task is played by the test.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_imaging.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"
#include "fake_sonar_db.h"
#include "sonar_hook_double.h"
#include "support/svc_fixture.h"
#include "ping_messages.h"

namespace {

// Runs T_N_PING_vPingPass by hand against the simulated coprocessor and judges it from three
// sides: the requests the simulator received, the ping messages left in M_PROCESS, and the count
// of descriptors in Q_PING. The fixture puts the ping task in its running state with beams 0 to 3
// listed, and a test then changes items, faults or hooks before the next pass. Pings have to be
// collected with take_pings before Q_PING is compared with 12, because that helper also returns
// the descriptors. Passes that sleep run in a second thread while the test moves the virtual
// clock, so this beam choice, read by synth_beam, is atomic.
std::atomic<int> g_synthBeam{BEAM_SIDE_LEFT};

class ImagingCycles : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    hooks.install();
    // A pass reaches the cycles through the hook table, so the two functions under test have to be
    // put into the double.
    hooks.table.sideImagingCycle = vPerformSideScanPing;
    hooks.table.vexaImagingCycle = vPerformVexaImagingPing;
    // Transducer 9 runs the side cycle; the vexa tests switch to 31 by a notice.
    db.set(FOURCC("SSTS"), 9);
    db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
    db.set(FOURCC("SSF5"), 812);
    db.set(FOURCC("SSF4"), 455);
    // "SSIF" and "SDIF" hold the id of another item, not a frequency: "SSIF" leads to "SSF5" and
    // from there to 812.
    db.set(FOURCC("SSIF"), FOURCC("SSF5"));
    db.set(FOURCC("SDIF"), FOURCC("SSF4"));
    db.set_float(FOURCC("SSSR"), 30.0f);
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vResetDepthForTests();
    U_PING_vResetForTests();
    T_N_PING_vResetForTests();
    T_N_PING_vResetImagingForTests();
    // The sample counts expected below depend on this speed, so it is set again for each test.
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    board::set_sonar_port(&sim);
    H_COPROC_vResetForTests();
    sim.reset(21);
    sim.set_pacing(false);
    sim.set_bottom(8.5f);
    T_N_PING_vStart();
    send(CMD_ID_RUN_SYSTEM);
    // A fatal failure here skips the test body, but TearDown still runs and puts the shared state
    // back.
    ASSERT_TRUE(T_N_PING_bDrainMailbox());
    ASSERT_TRUE(T_N_PING_bSystemPinging());
    set_list({0, 1, 2, 3});
  }
  void TearDown() override {
    // Pings a test left behind are returned and their mail freed before the ping task's state is
    // reset.
    take_pings();
    T_N_PING_vResetForTests();
    T_N_PING_vResetImagingForTests();
    T_N_PING_vResetSettingsForTests();
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    sim.reset(1);
    hooks.uninstall();
    db.uninstall();
    opt_sleeper.store(1000);
    // Otherwise a later test that expects real time could wait on a clock that no one advances.
    test_support::end_virtual_clock();
  }

  // A failed post marks the test as failed but returns only from the helper, so the caller carries
  // on.
  static void send(CMD_ID cmd) { ping_test::send(cmd); }
  // A change notice of one item, handled at once.
  void notice(FOURCHARID id, U32 value) { ping_test::notice(db, id, value); }
  static void set_list(std::initializer_list<BEAM> beams) { ping_test::set_list(beams); }
  // One pass in a thread of its own while the clock moves 1 ms at a time;
  // returns the virtual milliseconds it took.
  static U64 pass_on_clock() {
    const U64 t0 = svc_clock::mono_ms();
    std::atomic<bool> done{false};
    // The pass sleeps on the virtual clock; run on the test's own thread it would block the only
    // code that advances that clock.
    std::thread pass([&] {
      T_N_PING_vPingPass();
      done.store(true);
    });
    // The pass gets time to run up to its sleep before each tick, and done is read again so that a
    // finished pass adds no further millisecond. A tick can still come before the pass sleeps, so
    // the result may be high and callers check only a lower bound.
    while (!done.load()) {
      test_support::settle(1);
      if (!done.load()) svc_clock::advance_ms(1);
    }
    pass.join();
    return svc_clock::mono_ms() - t0;
  }
  std::vector<PING_DESCRIPTOR> take_pings() {
    std::vector<PING_DESCRIPTOR> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_PROCESS)) {
      auto* m = reinterpret_cast<PING_MESSAGE*>(h);
      if (m->header.Cmd == CMD_ID_SONAR_PROCESS_PING) {
        // The descriptor is copied before it is given back, as the ping task may fill it again
        // afterwards.
        out.push_back(*m->pReturnDescriptor);
        T_N_PING_bGiveBackDescriptor(m->pReturnDescriptor);
      }
      // Mail with another command is freed too, and leaves no trace in the result.
      H_MEMORY_vDumpMail(h);
    }
    return out;
  }
  // Unpacks the bytes the simulator received, so the checks see what crossed the port and not the
  // ping task's own structure.
  MULTI_TX last_request() {
    MULTI_TX tx{};
    S_COPROC_vUnpackMultiTx(sim.last_request().data(), &tx);
    return tx;
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  SonarHookDouble& hooks = SonarHookDouble::instance();
  board::SimDsp& sim = board::sim_dsp();
};

TEST_F(ImagingCycles, SideCycleSendsFourChannelsAndThePingsOfBeamsZeroToThree) {
  const U32 before = sim.requests();
  T_N_PING_vPingPass();
  ASSERT_EQ(sim.requests(), before + 1);
  const MULTI_TX tx = last_request();
  // Fatal, because the checks below index four sequences.
  ASSERT_EQ(tx.u8NumberOfSequences, 4);
  EXPECT_EQ(tx.MultiSonar[0].TxPulse[0].u8ChannelId, TX_CHANNEL_DOWN);
  EXPECT_EQ(tx.MultiSonar[1].TxPulse[0].u8ChannelId, TX_CHANNEL_DOWN);
  EXPECT_GT(tx.MultiSonar[0].TxPulse[0].u16TxFreq, tx.MultiSonar[1].TxPulse[0].u16TxFreq);
  EXPECT_EQ(tx.MultiSonar[2].TxPulse[0].u8ChannelId, TX_CHANNEL_LEFT);
  EXPECT_EQ(tx.MultiSonar[3].TxPulse[0].u8ChannelId, TX_CHANNEL_RIGHT);
  for (int side : {2, 3}) {
    // Side chirp on, "SSIF" naming an item of 812: the 800 kHz band.
    EXPECT_EQ(tx.MultiSonar[side].TxPulse[0].u16TxFreq, 790) << side;
    EXPECT_EQ(tx.MultiSonar[side].TxPulse[0].u16EndFreq, 850) << side;
    EXPECT_EQ(tx.MultiSonar[side].u32Samples, T_N_PING_u16ImagingSamples(30.0f)) << side;
  }
  // The first pass sent the request and read its first block; these three read the other blocks
  // without sending again.
  for (int i = 0; i < 3; ++i) T_N_PING_vPingPass();
  EXPECT_EQ(sim.requests(), before + 1);  // every block of the request read first
  const auto pings = take_pings();
  ASSERT_EQ(pings.size(), 4u);
  const BEAM beams[] = {BEAM_200KHZ, BEAM_LOW_FREQUENCY, BEAM_SIDE_LEFT, BEAM_SIDE_RIGHT};
  for (size_t i = 0; i < pings.size(); ++i) {
    EXPECT_EQ(pings[i].Beam, beams[i]) << i;
    EXPECT_GT(pings[i].u32NumberOfSamples, 0u) << i;
  }
  // 60 m there and back at 1463 m/s take about 41012 us, which at 26 us a sample is 1577 whole
  // samples.
  EXPECT_EQ(pings[2].u32NumberOfSamples, 1577u);  // 30 m at 1463 m/s
  // The start of the 790 to 850 kHz sweep, in hertz.
  EXPECT_EQ(pings[2].u32TransmitFrequencyHertz, 790000u);
  // With the four descriptors given back the queue is at its full count; a lower number would mean
  // that one was lost.
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

TEST_F(ImagingCycles, SideChirpOffSendsTheFrequencyItself) {
  // "SCJE" goes through a notice because the ping task works from its own copy of the chirp
  // settings; the frequency items below need only be in the database.
  notice(FOURCC("SCJE"), 0);
  db.set(FOURCC("SSF4"), 455);
  db.set(FOURCC("SSIF"), FOURCC("SSF4"));
  T_N_PING_vPingPass();
  const MULTI_TX tx = last_request();
  ASSERT_EQ(tx.u8NumberOfSequences, 4);
  EXPECT_EQ(tx.MultiSonar[2].TxPulse[0].u16TxFreq, 455);
  // Equal start and end mean a single frequency with no sweep.
  EXPECT_EQ(tx.MultiSonar[2].TxPulse[0].u16EndFreq, 455);
}

TEST_F(ImagingCycles, CsirAboveZeroReplacesTheRangeToAcquire) {
  struct Case {
    float csir;
    U32 samples;
  };
  // 30 m of "SSSR": 1577; 40 m: 2103 at 1463 m/s.
  const Case cases[] = {{0.0f, 1577}, {30.04f, 1577}, {40.0f, 2103}, {39.96f, 2103}};
  db.set_float(FOURCC("IDEP"), 20.0f);  // a known depth: the depth to ping stays
  // The cases depend on their order, since each range is compared with the one last requested: 30
  // m sends, 30.04 m is 4 cm away and does not, 40 m sends, 39.96 m does not.
  U32 requests = sim.requests();
  for (const Case& c : cases) {
    db.set_float(FOURCC("CSIR"), c.csir);
    for (int i = 0; i < 4; ++i) T_N_PING_vPingPass();  // one request's four blocks
    take_pings();
    const MULTI_TX tx = last_request();
    // For 30.04 m the count stays 1577, because the earlier request is still in force; a request
    // built for that range would ask for 1579.
    EXPECT_EQ(tx.MultiSonar[2].u32Samples, c.samples) << c.csir;
    EXPECT_EQ(tx.MultiSonar[3].u32Samples, c.samples) << c.csir;
    // Comparing floats exactly works here, as the table was filled from the same literals.
    if (c.csir == 30.04f || c.csir == 39.96f) {
      EXPECT_EQ(sim.requests(), requests) << "within 5 cm of the last range: no new request";
    } else {
      EXPECT_EQ(sim.requests(), requests + 1) << c.csir;
    }
    requests = sim.requests();
  }
  EXPECT_NEAR(db.get_float(FOURCC("CSSD")), 30.0f, 1e-6);  // "SSSR" as read
}

TEST_F(ImagingCycles, WithoutSideBeamsInTheListOnlyTheDownChannelsGoOut) {
  set_list({0, 1});
  T_N_PING_vPingPass();
  EXPECT_EQ(last_request().u8NumberOfSequences, 2);
}

TEST_F(ImagingCycles, AFailedTransmissionDropsTheBlockAndForcesANewRequest) {
  db.set_float(FOURCC("IDEP"), 20.0f);  // a known depth: the depth to ping stays
  board::SimDspFaults faults;
  faults.txFail = true;
  sim.set_faults(faults);
  const U32 before = sim.requests();
  // These four passes use up the failed request's four blocks. Each block is dropped and its
  // descriptor returned, and the count of requests rises by one, not four.
  for (int i = 0; i < 4; ++i) T_N_PING_vPingPass();
  EXPECT_TRUE(take_pings().empty());
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_EQ(sim.requests(), before + 1);
  sim.set_faults({});
  T_N_PING_vPingPass();  // nothing changed but the failure: a new request
  EXPECT_EQ(sim.requests(), before + 2);
  // One pass reads one block, so the new request has given one ping so far.
  EXPECT_EQ(take_pings().size(), 1u);
  // Three blocks are left, so the fourth pass starts the round again on the same request, which is
  // repeated as long as nothing changes.
  for (int i = 0; i < 4; ++i) T_N_PING_vPingPass();
  EXPECT_EQ(sim.requests(), before + 2);  // no failure: the request goes on
  EXPECT_EQ(take_pings().size(), 4u);
}

TEST_F(ImagingCycles, VexaLiveSendsNoSequenceMakesNoPingAndWaitsFortyMilliseconds) {
  notice(FOURCC("SSTS"), 31);
  set_list({0, 1, 2, 3, 4});
  for (int i = 0; i < 3; ++i) {
    // The pass is watched through its sleep: 40 ms from its start, then done.
    const U64 t0 = svc_clock::mono_ns();
    std::atomic<bool> done{false};
    std::thread pass([&] {
      T_N_PING_vPingPass();
      done.store(true);
    });
    EXPECT_TRUE(test_support::eventually([t0] {
      U64 d = 0;
      return svc_clock::next_sleep_deadline(&d) && d == t0 + 40000000u;
    })) << i;
    // One millisecond short of the deadline the pass must still be asleep; the next one releases
    // it.
    svc_clock::advance_ms(39);
    test_support::settle();
    EXPECT_FALSE(done.load()) << i;
    svc_clock::advance_ms(1);
    EXPECT_TRUE(test_support::eventually([&] { return done.load(); })) << i;
    pass.join();
  }
  EXPECT_EQ(last_request().u8NumberOfSequences, 0);
  EXPECT_EQ(sim.blocks(), 0u);
  EXPECT_TRUE(take_pings().empty());
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  // A request is still built in each live run's settings, though it carries no sequence and no
  // block is read.
  EXPECT_GE(T_N_PING_u32ImagingRequestsBuilt(), 1u);
}

TEST_F(ImagingCycles, ImagingBandsByFrequencyAndTheVexaOverrides) {
  T_N_PING_sSettings().s_ChirpSettings.ImagingSI = ImagingInfo{200, 300, 400, 500, 780, 860, 1100, 1300, TRUE, TRUE};
  struct Band {
    U32 khz;
    U32 start;
    U32 end;
  };
  // The band is not chosen by containment: 800 lies inside 780 to 860 yet gets 400 to 500, while
  // 812 gets the higher band.
  for (const Band b :
       {Band{812, 780, 860}, Band{262, 200, 300}, Band{1210, 1100, 1300}, Band{455, 400, 500}, Band{800, 400, 500}}) {
    const IMAGING_BAND got = T_N_PING_sImagingBand(b.khz, FALSE);
    EXPECT_EQ(got.u32Start, b.start) << b.khz;
    EXPECT_EQ(got.u32End, b.end) << b.khz;
  }
  // With local chirp off the frequency itself becomes both ends of the band.
  T_N_PING_sSettings().s_ChirpSettings.ImagingSI.bLocalChirpOn = FALSE;
  EXPECT_EQ(T_N_PING_sImagingBand(812, FALSE).u32Start, 812u);
  EXPECT_EQ(T_N_PING_sImagingBand(812, FALSE).u32End, 812u);

  struct Override {
    FOURCHARID item;
    BOOLEAN di;
    U32 start;
    U32 end;
  };
  const Override cases[] = {{FOURCC("SSF1"), FALSE, 1025, 1125}, {FOURCC("SSF4"), FALSE, 400, 500},
                            {FOURCC("SSF5"), FALSE, 790, 850},   {FOURCC("SSF1"), TRUE, 1075, 1175},
                            {FOURCC("SSF4"), TRUE, 420, 520},    {FOURCC("SSF5"), TRUE, 790, 850},
                            {FOURCC("SSF2"), FALSE, 1, 2},       {FOURCC("SSF3"), TRUE, 1, 2}};
  for (const Override& c : cases) {
    // The band 1 to 2 marks "no override": "SSF2" and "SSF3" must return it unchanged. The second
    // argument moves the bands of "SSF1" and "SSF4" but not that of "SSF5".
    const IMAGING_BAND got = T_N_PING_sVexaBandOverride(c.item, c.di, IMAGING_BAND{1, 2});
    EXPECT_EQ(got.u32Start, c.start);
    EXPECT_EQ(got.u32End, c.end);
  }
}

// Takes the place of the simulator hook; TRUE reports that a ping was made, which the default hook
// never does.
BOOLEAN synth_beam(PING_DESCRIPTOR* p) {
  p->Beam = static_cast<BEAM>(g_synthBeam.load());
  p->u32NumberOfSamples = 500;  // 13 ms of listening
  p->u32SamplePeriodMicroSeconds = 26;
  p->bSimulated = FALSE;
  return TRUE;
}

TEST_F(ImagingCycles, SimulatedPingsSwapTheSidesWithOrientationOneAndDropDownImagingInTheSideCycle) {
  hooks.table.synthesizeReturn = synth_beam;
  notice(FOURCC("CCST"), STATE_SIMULATION);
  notice(FOURCC("SSIO"), 1);
  struct Case {
    U32 transducer;
    BEAM synthesized;
    int pings;
    BEAM processed;
  };
  const Case cases[] = {
      {9, BEAM_SIDE_LEFT, 1, BEAM_SIDE_RIGHT},
      {9, BEAM_SIDE_RIGHT, 1, BEAM_SIDE_LEFT},
      {9, BEAM_200KHZ, 1, BEAM_200KHZ},
      {9, BEAM_DOWN_IMAGING, 0, 0},
      {31, BEAM_DOWN_IMAGING, 1, BEAM_DOWN_IMAGING},
      {31, BEAM_SIDE_LEFT, 1, BEAM_SIDE_RIGHT},
      {16, BEAM_SIDE_LEFT, 1, BEAM_SIDE_RIGHT},
  };
  const U32 requests = sim.requests();
  for (const Case& c : cases) {
    notice(FOURCC("SSTS"), c.transducer);
    // Stored before the pass's thread starts, so the hook sees this case's beam.
    g_synthBeam = c.synthesized;
    const U64 ms = pass_on_clock();
    const auto pings = take_pings();
    ASSERT_EQ(static_cast<int>(pings.size()), c.pings) << c.transducer << "/" << int(c.synthesized);
    if (c.pings == 1) {
      EXPECT_EQ(pings[0].Beam, c.processed) << c.transducer << "/" << int(c.synthesized);
      EXPECT_EQ(pings[0].u8NoiseLevel, 0);
      // The sleeper's millisecond, then the ping's 13 ms of listening.
      EXPECT_GE(ms, 14u);
    }
    // Also holds for the case with no ping: the dropped down imaging beam must still return its
    // descriptor.
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  }
  EXPECT_EQ(sim.requests(), requests);  // nothing goes to the coprocessor
}

TEST_F(ImagingCycles, MissingRecordingsGiveTheDescriptorBackAndTheTaskGoesOn) {
  // The default simulator hook makes no ping.
  notice(FOURCC("CCST"), STATE_SIMULATION);
  // The second round shows that a pass without a recording leaves the task able to run another,
  // and that each waits at least 40 ms and does not spin.
  for (int i = 0; i < 2; ++i) {
    const U64 ms = pass_on_clock();
    EXPECT_GE(ms, 40u);
  }
  EXPECT_TRUE(take_pings().empty());
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

}  // namespace
