// End to end in one process: the ping task and the process task started
// through the service layer, the simulated coprocessor answering their
// requests, the bottom finder, the best-depth choice and the publication of
// "IDEP" into the system database, all on the virtual clock. The test steps
// the clock and waits (really) only for the two tasks to catch up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <ctime>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/s_depth.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_bestdepth.h"
#include "sonar/u_ping.h"
#include "support/svc_fixture.h"

namespace {

// The product's hooks with one change: pings the process task has finished
// are counted (it places every ping in its accumulator).
SONAR_HOOKS g_countingHooks;
std::atomic<U32> g_processed{0};
void count_processed(BEAM beam, PING_DESCRIPTOR* p, const U8* display, const FISH_TARGET_LIST* fish) {
  SONAR_productHooks().placeInAccumulator(beam, p, display, fish);
  g_processed.fetch_add(1);
}

void real_pause_us(long us) {
  timespec ts{0, us * 1000L};
  nanosleep(&ts, nullptr);
}

class DepthSounder : public ::testing::Test {
 protected:
  void SetUp() override {
    table = svc_test::make_task_table(2048, 100);
    table[PROCESSTASK - 1].TParamStartFunction = T_N_PROCESS_vMain;
    table[PINGTASK - 1].TParamStartFunction = T_N_PING_vMain;
    svc_test::init_service_tables(table.data());
    L_MBOX_DefineSema(M_PING, SEMA_MBOX_PING);
    L_MBOX_DefineSema(M_PROCESS, SEMA_MBOX_PROCESS);
    H_DATABASE_vInit();
    sonar_svc::set_db_ops(nullptr);

    T_N_PING_vResetForTests();
    T_N_PING_vResetSettingsForTests();
    T_N_PING_vResetDepthForTests();
    U_PING_vResetForTests();
    T_N_PROCESS_vResetForTests();
    H_COPROC_vResetForTests();
    g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;

    g_countingHooks = SONAR_productHooks();
    g_countingHooks.placeInAccumulator = count_processed;
    g_processed.store(0);
    SONAR_vSetHooks(&g_countingHooks);
    board::set_sonar_port(&sim);
    sim.reset(3);
    sim.set_speed_of_sound(SPEED_OF_SOUND_FRESH);
    sim.set_fish({});
    H_DATABASE_bUpdateEverythingU32(FOURCC("SSTS"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    L_TASK_Terminate(PINGTASK);
    L_TASK_Terminate(PROCESSTASK);
    // Sleeps on the virtual clock end as it passes; the tasks then leave at
    // their next wait. The next test must not find them still running: they
    // would race with its resets of the sonar's state.
    const auto alive = [] { return TASK_psBlock(PINGTASK)->bAlive.load() || TASK_psBlock(PROCESSTASK)->bAlive.load(); };
    for (int i = 0; i < 200 || (alive() && i < 20000); ++i) {
      svc_clock::advance_ms(50);
      real_pause_us(200);
    }
    EXPECT_FALSE(alive()) << "the ping and process tasks outlived the test";
    board::set_sonar_port(nullptr);
    SONAR_vSetHooks(nullptr);
    svc_test::end_virtual_clock();
  }

  void start() {
    ASSERT_EQ(L_TASK_Start(PROCESSTASK), 0);
    ASSERT_EQ(L_TASK_Start(PINGTASK), 0);
    ASSERT_TRUE(svc_test::eventually([] { return T_N_PING_pDescriptor(0)->pu8RawSonarData != nullptr; }));
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    msg->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_PING, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
    ASSERT_TRUE(svc_test::eventually([] { return T_N_PING_bSystemPinging() != FALSE; }));
  }

  // Lets `ms` of virtual time pass in lockstep with the two tasks: once the
  // process task has finished every ping handed to it and the ping task
  // waits for its next echo block, the clock jumps to that block's time;
  // while either task is busy elsewhere it moves 1 ms at a time. `each`
  // runs after every step.
  template <typename F>
  void run_ms(U32 ms, F each) {
    const U64 end = svc_clock::mono_ns() + static_cast<U64>(ms) * 1000000u;
    for (U64 now = svc_clock::mono_ns(); now < end; now = svc_clock::mono_ns()) {
      U64 due = 0;
      for (int spin = 0; spin < 150; ++spin) {
        const U64 waiting = sim.read_waiting_until_ns();
        const bool processed = g_processed.load() == T_N_PING_u32PingsHandedOn();
        if (waiting > now && T_N_PING_u32DescriptorsOut() <= 1 && processed) {
          due = waiting;
          break;
        }
        real_pause_us(20);
      }
      const U64 step = due != 0 ? due - now : 1000000u;
      svc_clock::advance_ns(std::min(step, end - now));
      each();
    }
  }
  void run_ms(U32 ms) {
    run_ms(ms, [] {});
  }

  bool idep(float* value) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchFloat(FOURCC("IDEP"), value, &valid, nullptr) && valid;
  }

  std::array<TASK_PARAM, ntasks> table{};
  board::SimDsp& sim = board::sim_dsp();
};

TEST_F(DepthSounder, SettlesWithin2CentimetresOfABottomAt8AndAHalfMetres) {
  sim.set_bottom(8.5f);
  start();
  U32 pingsToLock = 0;
  U32 pings = 0;
  U32 lastBlocks = 0;
  run_ms(20000, [&] {
    // Count the 200 kHz pings (every other block) up to the 2D tracker's lock.
    if (sim.blocks() != lastBlocks) {
      lastBlocks = sim.blocks();
      pings = (lastBlocks + 1) / 2;
      if (pingsToLock == 0 && S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount >= 16) pingsToLock = pings;
    }
  });
  float value = 0.0f;
  ASSERT_TRUE(idep(&value));
  EXPECT_NEAR(value, 8.5f, 0.02f);
  ASSERT_GT(pingsToLock, 0u);
  std::printf("IDEP %.4f m; the 200 kHz bottom tracker locked after %u pings of the beam\n", value, pingsToLock);
  RecordProperty("pings_to_lock", static_cast<int>(pingsToLock));
}

TEST_F(DepthSounder, FollowsARampFrom5To60MetresAndBack) {
  sim.set_bottom(5.0f);
  start();
  run_ms(8000);
  ASSERT_GE(S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, 16u);
  float worst = 0.0f;
  float worstAt = 0.0f;
  float worstValue = 0.0f;
  U64 worstMs = 0;
  U32 checked = 0;
  float last = -1.0f;
  const auto check = [&] {
    float v = 0.0f;
    if (!idep(&v) || v == last) return;
    last = v;
    const float truth = sim.bottom_now();
    const float error = std::fabs(v - truth) / truth;
    ++checked;
    if (error > worst) {
      worst = error;
      worstAt = truth;
      worstValue = v;
      worstMs = svc_clock::mono_ms();
    }
  };
  // 55 m in 250 s each way (0.22 m/s): a 1:10 slope under a boat at 4 knots.
  sim.ramp_bottom(5.0f, 60.0f, 250000);
  run_ms(250000, check);
  sim.ramp_bottom(60.0f, 5.0f, 250000);
  run_ms(250000, check);
  EXPECT_GT(checked, 500u);
  EXPECT_LE(worst, 0.02f) << "at " << worstAt << " m: " << worstValue << " at " << worstMs << " ms";
  std::printf("ramp 5 m - 60 m - 5 m: %u depths published, largest error %.2f %% (at %.1f m)\n", checked,
              worst * 100.0f, worstAt);
}

TEST_F(DepthSounder, DepthTimesOutWhenTheBottomIsGone) {
  sim.set_bottom(8.5f);
  start();
  run_ms(10000);
  float value = 0.0f;
  ASSERT_TRUE(idep(&value));
  sim.remove_bottom();
  const U64 removedMs = svc_clock::mono_ms();
  // The filters remember the bottom for a few pings; after the last depth
  // "IDEP" lives its six seconds and then is invalid.
  U64 last = 0;
  run_ms(3000, [&] { last = T_N_PROCESS_u64LastPublicationMs(); });
  ASSERT_GE(last + 250, removedMs);
  ASSERT_LT(last, removedMs + 2000) << "a depth was still published long after the bottom went";
  run_ms(static_cast<U32>(last + 5900 - svc_clock::mono_ms()));
  EXPECT_EQ(T_N_PROCESS_u64LastPublicationMs(), last);
  EXPECT_TRUE(idep(&value)) << "gone before its time-out";
  run_ms(200);
  EXPECT_FALSE(idep(&value));
  std::printf("last depth %lld ms after the bottom went; \"IDEP\" invalid 6 s after it\n",
              static_cast<long long>(last) - static_cast<long long>(removedMs));
}

}  // namespace
