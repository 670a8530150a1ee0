// The ping and process tasks running as tasks against the simulated
// coprocessor: ten thousand pings, then a shutdown with pings in flight, and
// every one of the twelve descriptors is back on the queue.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <set>
#include <thread>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/h_coproc.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/u_ping.h"
#include "fake_sonar_db.h"
#include "sonar_hook_double.h"
#include "support/svc_fixture.h"
#include "sonar_task_env.h"

namespace {

class SonarTasks : public ::testing::Test {
 protected:
  void SetUp() override {
    sonar_task_env::start_tables(table);
    db.install();
    hooks.install();
    db.set(FOURCC("SSTS"), 1);
    db.set(FOURCC("CCST"), STATE_NORMAL_RUN);
    db.set_float(FOURCC("IDEP"), 5.0f);  // a known depth keeps the pings short
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vResetDepthForTests();
    U_PING_vResetForTests();
    T_N_PING_vResetForTests();
    T_N_PROCESS_vResetForTests();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
    board::set_sonar_port(&sim);
    H_COPROC_vResetForTests();
    sim.reset(5);
    sim.set_pacing(false);
    sim.natural_bottom(5.0f);
    // The clock moves along for the idle steps before the system runs.
    clock = std::thread([this] {
      while (!stop.load()) {
        test_support::settle(1);
        svc_clock::advance_ms(1);
      }
    });
  }
  void TearDown() override {
    L_TASK_Terminate(PINGTASK);
    L_TASK_Terminate(PROCESSTASK);
    stop.store(true);
    clock.join();
    H_COPROC_vResetForTests();
    board::set_sonar_port(nullptr);
    hooks.uninstall();
    db.uninstall();
    S_TRANSDUCER_vResetMenuState();  // the run command enabled the transducer
    svc_clock::use_real();
  }
  static void send(MBOX mbox, CMD_ID cmd) {
    auto* m = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    m->Cmd = cmd;
    ASSERT_EQ(L_MBOX_Send(mbox, &m->msghdr, NORMAL_PRIORITY, 0), 0);
  }

  std::array<TASK_PARAM, ntasks> table{};
  FakeSonarDb& db = FakeSonarDb::instance();
  SonarHookDouble& hooks = SonarHookDouble::instance();
  board::SimDsp& sim = board::sim_dsp();
  std::atomic<bool> stop{false};
  std::thread clock;
};

TEST_F(SonarTasks, TenThousandPingsAndAShutdownWithPingsInFlightLoseNoDescriptor) {
  ::testing::internal::CaptureStdout();
  ASSERT_EQ(L_TASK_Start(PINGTASK), 0);
  ASSERT_EQ(L_TASK_Start(PROCESSTASK), 0);
  ASSERT_TRUE(test_support::eventually([&] { return db.has(FOURCC("TPNG")) && db.has(FOURCC("TSNR")); }));
  send(M_PING, CMD_ID_RUN_SYSTEM);

  const auto t0 = std::chrono::steady_clock::now();
  while (T_N_PING_u32PingsHandedOn() < 10000 && std::chrono::steady_clock::now() - t0 < std::chrono::seconds(120)) {
    test_support::settle(5);
    // Every descriptor is either free or held by one of the two tasks.
    const U32 out = T_N_PING_u32DescriptorsOut();
    ASSERT_LE(out, NUMBER_OF_PING_DESCRIPTORS);
  }
  ASSERT_GE(T_N_PING_u32PingsHandedOn(), 10000u);
  EXPECT_GE(sim.blocks(), 10000u);

  // The process task is told first, so pings still arrive after its shutdown.
  send(M_PROCESS, CMD_ID_SHUTDOWN);
  send(M_PING, CMD_ID_SHUTDOWN);
  ASSERT_TRUE(test_support::eventually([] { return !T_N_PING_bRunning(); }));
  ASSERT_TRUE(test_support::eventually([] { return L_QUEUE_Inquire(Q_PING) == 12; }));
  test_support::settle(50);
  EXPECT_EQ(L_QUEUE_Inquire(Q_PING), 12);
  EXPECT_EQ(T_N_PING_u32DescriptorsOut(), 0u);
  const std::string log = ::testing::internal::GetCapturedStdout();

  // The twelve on the queue are the twelve descriptors, each once.
  std::set<PING_DESCRIPTOR*> seen;
  for (int i = 0; i < 12; ++i) {
    PING_DESCRIPTOR* p = nullptr;
    ASSERT_EQ(L_QUEUE_Get(Q_PING, &p), 0);
    seen.insert(p);
  }
  std::set<PING_DESCRIPTOR*> all;
  for (U32 i = 0; i < NUMBER_OF_PING_DESCRIPTORS; ++i) all.insert(T_N_PING_pDescriptor(i));
  EXPECT_EQ(seen, all);
  EXPECT_NE(log.find("12 descriptors in circulation"), std::string::npos);
}

}  // namespace
