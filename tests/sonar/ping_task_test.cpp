// The ping task against the simulated coprocessor: requests, echo blocks,
// descriptors, pacing, the empty ping list and the ice-mode restart. The
// process task is played by the test: it takes the ping messages from
// M_PROCESS and gives the descriptors back.
#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/s_coproc.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/u_ping.h"
#include "fake_sonar_db.h"
#include "sonar_hook_double.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"
#include "ping_messages.h"

namespace {

class PingTask : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables();
    db.install();
    hooks.install();
    db.set(FOURCC("SSTS"), 1);
    db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vResetDepthForTests();
    U_PING_vResetForTests();
    T_N_PING_vResetForTests();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    board::set_sonar_port(&sim);
    H_COPROC_vResetForTests();
    sim.reset(11);
    sim.set_pacing(false);
    sim.set_bottom(8.5f);
    sim.set_speed_of_sound(SPEED_OF_SOUND_FRESH);
    T_N_PING_vStart();
    send(CMD_ID_RUN_SYSTEM);
    ASSERT_TRUE(T_N_PING_bDrainMailbox());
    ASSERT_TRUE(T_N_PING_bSystemPinging());
    ASSERT_TRUE(H_COPROC_bCoprocessorReady());
  }
  void TearDown() override {
    take_pings();
    T_N_PING_vResetForTests();
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    hooks.uninstall();
    db.uninstall();
    svc_clock::use_real();
  }

  static void send(CMD_ID cmd) { ping_test::send(cmd); }
  // A change notice of one item, handled at once.
  void notice(FOURCHARID id, U32 value) { ping_test::notice(db, id, value); }
  static void set_list(std::initializer_list<BEAM> beams) { ping_test::set_list(beams); }
  // One pass in a thread of its own while the clock moves (for passes that sleep).
  static void pass_on_clock() {
    std::atomic<bool> done{false};
    std::thread pass([&] {
      T_N_PING_vPingPass();
      done.store(true);
    });
    while (!done.load()) {
      test_support::settle(1);
      svc_clock::advance_ms(1);
    }
    pass.join();
  }
  // The process task's part: every ping handed on, its descriptor given back.
  std::vector<PING_DESCRIPTOR> take_pings() {
    std::vector<PING_DESCRIPTOR> out;
    while (MSGHEADER* h = L_MBOX_Receive(M_PROCESS)) {
      auto* m = reinterpret_cast<PING_MESSAGE*>(h);
      if (m->header.Cmd == CMD_ID_SONAR_PROCESS_PING) {
        out.push_back(*m->pReturnDescriptor);
        T_N_PING_bGiveBackDescriptor(m->pReturnDescriptor);
      }
      H_MEMORY_vDumpMail(h);
    }
    return out;
  }

  FakeSonarDb& db = FakeSonarDb::instance();
  SonarHookDouble& hooks = SonarHookDouble::instance();
  board::SimDsp& sim = board::sim_dsp();
};

TEST_F(PingTask, StartPutsTwelveDescriptorsWithTheirOwnBuffersOnTheQueue) {
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  for (U32 i = 0; i < NUMBER_OF_PING_DESCRIPTORS; ++i) {
    const PING_DESCRIPTOR* d = T_N_PING_pDescriptor(i);
    // Descriptor 4b+k: block b + k x 178000, the second buffer 89000 further.
    const PING_DESCRIPTOR* first = T_N_PING_pDescriptor(i - i % 4);
    EXPECT_EQ(d->pu8RawSonarData, first->pu8RawSonarData + (i % 4) * 178000) << i;
    EXPECT_EQ(d->pu8TvgdData, d->pu8RawSonarData + MAX_SAMPLES_PER_PING) << i;
  }
  EXPECT_EQ(db.get(FOURCC("TPNG")), static_cast<U32>(M_PING));
}

TEST_F(PingTask, BothChannelsInOneRequestTwoHundredFirstAndNoNewRequestUntilBothBlocksAreRead) {
  set_list({0, 1});
  const U32 before = sim.requests();
  T_N_PING_vPingPass();
  ASSERT_EQ(sim.requests(), before + 1);
  MULTI_TX tx{};
  const auto request = sim.last_request();
  S_COPROC_vUnpackMultiTx(request.data(), &tx);
  ASSERT_EQ(tx.u8NumberOfSequences, 2);
  EXPECT_GT(tx.MultiSonar[0].TxPulse[0].u16TxFreq, tx.MultiSonar[1].TxPulse[0].u16TxFreq);
  auto pings = take_pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].Beam, BEAM_200KHZ);

  // An input changes while the second block is still due: no request yet.
  notice(FOURCC("SSTP"), TXPOWER_HI);
  T_N_PING_vPingPass();
  EXPECT_EQ(sim.requests(), before + 1);
  pings = take_pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_EQ(pings[0].Beam, BEAM_LOW_FREQUENCY);
  EXPECT_GT(pings[0].u32NumberOfSamples, 0u);

  // Both read: the change is built and sent.
  T_N_PING_vPingPass();
  EXPECT_EQ(sim.requests(), before + 2);
  S_COPROC_vUnpackMultiTx(sim.last_request().data(), &tx);
  EXPECT_EQ(tx.MultiSonar[0].eTxPower0, TXPOWER_HI);
  EXPECT_EQ(take_pings().size(), 1u);
  EXPECT_EQ(T_N_PING_u32DescriptorsOut(), 0u);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
}

TEST_F(PingTask, DepthToPingMustMoveMoreThanFiveCentimetresForANewRequest) {
  set_list({0, 1});
  db.set_float(FOURCC("IDEP"), 20.0f);  // depth to ping 25 m
  const U32 before = sim.requests();
  T_N_PING_vPingPass();
  T_N_PING_vPingPass();
  ASSERT_EQ(sim.requests(), before + 1);
  EXPECT_FLOAT_EQ(db.get_float(FOURCC("CSPD")), 25.0f);

  struct Case {
    float idep;
    U32 requests;
  };
  const Case cases[] = {
      {20.032f, before + 1},  // 25.04 m: the same request goes on
      {20.048f, before + 2},  // 25.06 m: a new one
  };
  for (const Case& c : cases) {
    db.set_float(FOURCC("IDEP"), c.idep);
    T_N_PING_vPingPass();  // a new request is considered here
    T_N_PING_vPingPass();  // the second block of the request in force
    EXPECT_EQ(sim.requests(), c.requests) << c.idep;
    take_pings();
  }
  EXPECT_NEAR(db.get_float(FOURCC("CSPD")), 25.06f, 1e-4);
}

TEST_F(PingTask, EmptyPingListSleepsAHundredMillisecondsThenFortyAfterGivingTheDescriptorBack) {
  set_list({});
  const U64 t0 = svc_clock::mono_ms();
  std::atomic<bool> done{false};
  std::thread pass([&] {
    T_N_PING_vPingPass();
    done.store(true);
  });
  const auto stamped = [] {
    for (U32 i = 0; i < NUMBER_OF_PING_DESCRIPTORS; ++i) {
      if (T_N_PING_pDescriptor(i)->u32TimeStampMilliSeconds != 0) return T_N_PING_pDescriptor(i);
    }
    return static_cast<PING_DESCRIPTOR*>(nullptr);
  };
  // The pass is watched through its sleeps (the clock's own lock orders what
  // it wrote before each): 100 ms before it stamps a descriptor, then,
  // with the descriptor stamped and given back at once, 40 ms more.
  const auto sleeps_until = [](U64 deadline_ns) {
    return test_support::eventually([deadline_ns] {
      U64 d = 0;
      return svc_clock::next_sleep_deadline(&d) && d == deadline_ns;
    });
  };
  const U64 start_ns = t0 * 1000000u;
  ASSERT_TRUE(sleeps_until(start_ns + 100000000u));
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  svc_clock::advance_ms(100);
  ASSERT_TRUE(sleeps_until(start_ns + 140000000u));
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  ASSERT_NE(stamped(), nullptr);
  EXPECT_EQ(stamped()->u32TimeStampMilliSeconds, static_cast<U32>(t0 + 100));
  svc_clock::advance_ms(39);
  test_support::settle();
  EXPECT_FALSE(done.load());
  svc_clock::advance_ms(1);
  EXPECT_TRUE(test_support::eventually([&] { return done.load(); }));
  pass.join();
  EXPECT_TRUE(take_pings().empty());
}

TEST_F(PingTask, RecordingAtFourPingsPerSecondKeepsPingsAQuarterSecondApart) {
  set_list({1});
  notice(FOURCC("SRPS"), 4);
  notice(FOURCC("CSRE"), 1);
  // The passes run on a thread of their own, started late as a loaded machine
  // starts it, while the clock moves to the end of each of their sleeps and
  // of nothing else: the task's trigger timer waits for its half second
  // meanwhile, and a clock moved to it would let the first recorded pass
  // find its quarter second gone before it pinged.
  std::atomic<bool> done{false};
  std::thread passes([&] {
    test_clock::real_pause_ms(20);
    for (int i = 0; i < 4; ++i) T_N_PING_vPingPass();
    done.store(true);
  });
  EXPECT_TRUE(test_clock::advance_through_sleeps_of(passes.native_handle(), done, 10000));
  passes.join();
  // A pass that does not wait for the pace shows as two pings less than a
  // quarter second apart.
  const auto pings = take_pings();
  ASSERT_EQ(pings.size(), 4u);
  for (size_t i = 1; i < pings.size(); ++i) {
    EXPECT_GE(pings[i].u32TimeStampMilliSeconds - pings[i - 1].u32TimeStampMilliSeconds, 250u) << i;
  }
}

TEST_F(PingTask, NoPaceWithTheRateZeroOrElevenOrWithoutRecording) {
  set_list({1});
  struct Case {
    U32 srps;
    U32 recording;
  };
  for (const Case c : {Case{0, 1}, Case{11, 1}, Case{4, 0}}) {
    notice(FOURCC("SRPS"), c.srps);
    notice(FOURCC("CSRE"), c.recording);
    // The clock stands still: any pace would block here for ever.
    for (int i = 0; i < 3; ++i) T_N_PING_vPingPass();
    const auto pings = take_pings();
    ASSERT_EQ(pings.size(), 3u) << c.srps;
    EXPECT_EQ(pings[0].u32TimeStampMilliSeconds, pings[2].u32TimeStampMilliSeconds) << c.srps;
  }
}

TEST_F(PingTask, StandByAndSonarOffOnlyTurnTheQueue) {
  set_list({0, 1});
  const U32 before = sim.requests();
  for (FOURCHARID id : {FOURCC("CSBM"), FOURCC("SSEN")}) {
    notice(id, id == FOURCC("CSBM") ? 1 : 0);
    pass_on_clock();  // the idle step sleeps 2 ms
    EXPECT_EQ(sim.requests(), before);
    EXPECT_TRUE(take_pings().empty());
    EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
    notice(id, id == FOURCC("CSBM") ? 0 : 1);
  }
  T_N_PING_vPingPass();
  EXPECT_EQ(sim.requests(), before + 1);
}

TEST_F(PingTask, PlaybackStopsLivePingsExceptAtItsEnds) {
  set_list({0, 1});
  notice(FOURCC("CCST"), STATE_PLAYBACK);
  EXPECT_TRUE(U_PING_bGetPlayback());
  EXPECT_EQ(db.get(FOURCC("CSBP")), 0u);
  struct Case {
    U32 mode;
    bool pings;
  };
  const Case cases[] = {{PLAYBACK_MODE_FORWARD, false},
                        {PLAYBACK_MODE_PAUSED_END, false},
                        {PLAYBACK_MODE_END, true},
                        {PLAYBACK_MODE_4XREVERSE, false},
                        {PLAYBACK_MODE_BEGIN, true}};
  for (const Case& c : cases) {
    notice(FOURCC("CPSP"), c.mode);
    EXPECT_EQ(T_N_PING_bSystemPinging(), c.pings ? TRUE : FALSE) << c.mode;
  }
  // Each change of mode is passed on to the process task.
  int modes = 0;
  while (MSGHEADER* h = L_MBOX_Receive(M_PROCESS)) {
    if (reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_NEW_PLAYBACK_STATE) ++modes;
    H_MEMORY_vDumpMail(h);
  }
  EXPECT_EQ(modes, 5);
}

TEST_F(PingTask, ShutdownEndsPingingAndLeavesEveryDescriptorFree) {
  set_list({0, 1});
  T_N_PING_vPingPass();
  send(CMD_ID_SHUTDOWN);
  EXPECT_FALSE(T_N_PING_bDrainMailbox());
  // Later notices are released unread.
  notice(FOURCC("CSIC"), 1);
  EXPECT_FALSE(T_N_PING_bRunning());
  take_pings();
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_EQ(T_N_PING_u32DescriptorsOut(), 0u);
}

std::atomic<int> g_synthesized{0};
std::atomic<int> g_sideCycles{0};

TEST_F(PingTask, TheTransducerChoosesTheCycleAndSimulationUsesTheSimulator) {
  g_synthesized = 0;
  g_sideCycles = 0;
  hooks.table.synthesizeReturn = [](PING_DESCRIPTOR* p) -> BOOLEAN {
    p->Beam = BEAM_200KHZ;
    p->u32NumberOfSamples = 1000;  // 26 ms of listening
    p->u32SamplePeriodMicroSeconds = 26;
    p->bSimulated = TRUE;
    ++g_synthesized;
    return TRUE;
  };
  hooks.table.sideImagingCycle = []() -> BOOLEAN {
    ++g_sideCycles;
    return TRUE;
  };
  const U32 before = sim.requests();
  notice(FOURCC("SSTS"), 0);  // no transducer: the idle step only
  pass_on_clock();
  notice(FOURCC("SSTS"), 16);  // side imaging in simulation only
  T_N_PING_vPingPass();
  EXPECT_EQ(g_sideCycles.load(), 0);
  notice(FOURCC("SSTS"), 5);
  T_N_PING_vPingPass();
  EXPECT_EQ(g_sideCycles.load(), 1);
  EXPECT_EQ(sim.requests(), before);
  EXPECT_TRUE(take_pings().empty());

  notice(FOURCC("CCST"), STATE_SIMULATION);
  EXPECT_TRUE(T_N_PING_bSimulateCoprocessor());
  EXPECT_EQ(db.get_float(FOURCC("IDE2")), 0.0f);
  notice(FOURCC("SSTS"), 16);
  T_N_PING_vPingPass();
  EXPECT_EQ(g_sideCycles.load(), 2);
  notice(FOURCC("SSTS"), 1);
  const U64 t0 = svc_clock::mono_ms();
  pass_on_clock();  // the simulated ping waits for its listening time
  EXPECT_GE(svc_clock::mono_ms() - t0, 26u);
  EXPECT_EQ(g_synthesized.load(), 1);
  EXPECT_EQ(sim.requests(), before);  // nothing goes to the coprocessor
  const auto pings = take_pings();
  ASSERT_EQ(pings.size(), 1u);
  EXPECT_TRUE(pings[0].bSimulated);
  EXPECT_EQ(pings[0].u8NoiseLevel, 0);
}

// The responder of the death test: the process task's mailbox answers the
// shutdown and says so on standard error.
void answer_shutdown() {
  for (;;) {
    MSGHEADER* h = L_MBOX_ReceiveWait(M_PROCESS);
    if (h == nullptr) continue;
    if (reinterpret_cast<GENERIC_MESSAGE*>(h)->Cmd == CMD_ID_SHUTDOWN) std::fprintf(stderr, "process task shut down\n");
    H_MEMORY_vDumpMail(h);
  }
}

TEST_F(PingTask, IceModeChangeEndsTheProcessWithStatusTwentyFiveAfterTheShutdown) {
  EXPECT_EXIT(
      {
        H_DATABASE_vInit();
        H_DATABASE_bUpdateEverythingU32(FOURCC("TSNR"), M_PROCESS, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
        std::thread(answer_shutdown).detach();
        notice(FOURCC("CSIC"), 1);
        T_N_PING_vLoopPass();
        std::fprintf(stderr, "still running\n");
      },
      ::testing::ExitedWithCode(25), "process task shut down");
}

}  // namespace
