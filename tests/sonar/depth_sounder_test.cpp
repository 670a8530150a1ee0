// End to end in one process: the ping task and the process task started
// through the service layer, the simulated coprocessor answering their
// requests, the bottom finder, the best-depth choice and the publication of
// "IDEP" into the system database, all on the virtual clock. The test steps
// the clock and waits (really) only for the two tasks to catch up.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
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

U32 debug_find(PING_DESCRIPTOR* p, U32 a, U32 b) {
  const U32 t = S_DEPTH_u32FindDepth(p, a, b);
  if (getenv("DBG") && p->Beam == 1) {
    const U32 b0 = SONAR_u32DepthToSamples(8.5f, 1463);
    std::printf("n %u t %u cyc %u:", p->u32NumberOfSamples, t, p->u8TransmitCycles);
    for (U32 i = b0 - 5; i < b0 + 40 && i < p->u32NumberOfSamples; ++i) std::printf(" %u/%u/%u", p->pu8RawSonarData[i], p->pu8TvgdData[i], S_DEPTH_pu8Threshold()[i]);
    std::printf("\n");
  }
  return t;
}
SONAR_HOOKS g_debugHooks;
void debug_publish(float d) {
  T_N_PROCESS_vUpdateDepthInDatabase(d);
  float v = 0; BOOLEAN ok = FALSE; DB_ATTRIBUTES a{};
  const BOOLEAN have = H_DATABASE_bFetchFloat(FOURCC("IDEP"), &v, &ok, &a);
  const BEST_DEPTH_SETTINGS st = T_N_PROCESS_sBestDepthSettings();
  if (getenv("DBG")) std::printf("beamsel %u view %d water %u ts %u dds %u state %u\n", st.s_BeamSelected, st.s_CurrentView, st.db_u32WaterType, st.s_u32Selected2DTransducer, st.s_u32DigitalDepthSource, st.s_u32SystemState);
  if (getenv("DBG")) std::printf("publish %.3f -> have %d IDEP %.3f valid %d timeout %u\n", d, have, v, ok, a.u32TimeOut);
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

    g_debugHooks = SONAR_productHooks();
    g_debugHooks.findDepth = debug_find;
    g_debugHooks.updateDepthInDatabase = debug_publish;
    SONAR_vSetHooks(&g_debugHooks);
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
    // Sleeps on the virtual clock end as it passes; the tasks then leave at their next wait.
    for (int i = 0; i < 200; ++i) {
      svc_clock::advance_ms(50);
      real_pause_us(200);
    }
    board::set_sonar_port(nullptr);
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

  // Lets `ms` of virtual time pass in steps of 20 ms; after each step the test
  // waits until every descriptor but the one the ping task is filling is
  // back, so that both tasks keep pace with the clock. `each` runs after
  // every step.
  template <typename F>
  void run_ms(U32 ms, F each) {
    for (U32 t = 0; t < ms; t += 20) {
      svc_clock::advance_ms(20);
      real_pause_us(30);
      for (int spin = 0; spin < 20000 && T_N_PING_u32DescriptorsOut() > 1; ++spin) real_pause_us(20);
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
  {
    float d2 = 0; BOOLEAN v2 = FALSE;
    H_DATABASE_bFetchFloat(FOURCC("IDE2"), &d2, &v2, nullptr);
    std::printf("blocks %u handed %u requests %u lock %u IDE2 %.3f valid %d out %u\n", sim.blocks(), T_N_PING_u32PingsHandedOn(), sim.requests(), S_DEPTH_pBottomTracker(BEAM_200KHZ)->u32LockCount, d2, v2, T_N_PING_u32DescriptorsOut());
  }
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
    if (getenv("DBG") && error > 0.015f) std::printf("truth %.3f idep %.3f err %.2f%% t %llu\n", truth, v, error * 100, (unsigned long long)svc_clock::mono_ms());
    ++checked;
    if (error > worst) {
      worst = error;
      worstAt = truth;
      worstValue = v;
      worstMs = svc_clock::mono_ms();
    }
  };
  // 55 m in 550 s each way (0.1 m/s): a 1:15 slope under a boat at 3 knots.
  sim.ramp_bottom(5.0f, 60.0f, 550000);
  run_ms(550000, check);
  sim.ramp_bottom(60.0f, 5.0f, 550000);
  run_ms(550000, check);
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
  ASSERT_GE(last, removedMs);
  ASSERT_LT(last, removedMs + 2000) << "a depth was still published long after the bottom went";
  run_ms(static_cast<U32>(last + 5900 - svc_clock::mono_ms()));
  EXPECT_EQ(T_N_PROCESS_u64LastPublicationMs(), last);
  EXPECT_TRUE(idep(&value)) << "gone before its time-out";
  run_ms(200);
  EXPECT_FALSE(idep(&value));
  std::printf("last depth %llu ms after the bottom went; \"IDEP\" invalid 6 s later\n",
              static_cast<unsigned long long>(last - removedMs));
}

}  // namespace
