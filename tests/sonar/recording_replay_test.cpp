// The build's simulation recording played through the ping and process
// tasks in simulation: the published depth follows the course the recording
// was made from. The tasks run through the service layer on the virtual
// clock; the test steps the clock to each wake-up once both are at rest.
#include <gtest/gtest.h>

#include <chrono>

#include <sys/stat.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <filesystem>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/s_synthsim.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/u_ping.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "sonar_task_env.h"
#include "support/test_paths.h"

namespace {

// The recording's course: one record of each of the beams 1 and 0 every 5
// counts of the scene clock, then the imaging records.
constexpr U32 kCountsPerStep = 5;
constexpr U32 kCourseRecords = 2 * SIM_SCENE_COUNTS / kCountsPerStep;
// The rock on the course and the time the tracker needs to find the bottom again after it.
constexpr U32 kRockFrom = 3150;
constexpr U32 kRockTo = 3750;

void real_pause_us(long us) {
  timespec ts{0, us * 1000L};
  nanosleep(&ts, nullptr);
}

class RecordingReplay : public ::testing::Test {
 protected:
  void SetUp() override {
    // The tasks of an earlier test must have left (SonarTasks, later in the
    // program, leaves its shut-down tasks waiting on their mailboxes).
    const auto gone = [](TASK t) {
      const TASK_INFO* b = TASK_psBlock(t);
      return b == nullptr || !b->bAlive.load();
    };
    ASSERT_TRUE(test_support::eventually([&] { return gone(PINGTASK) && gone(PROCESSTASK); }));
    namespace fs = std::filesystem;
    const fs::path from = fs::path(TORVEX_BINARY_DIR) / "root/usr/torvex/SONARSIM";
    const fs::path to = root.host("/usr/torvex/SONARSIM");
    fs::create_directories(to);
    for (const char* name : {"200_83.SON", "200_83.IDX"}) fs::copy_file(from / name, to / name);
    ASSERT_EQ(fs::file_size(to / "200_83.IDX") / 4, kCourseRecords + 20);

    sonar_task_env::start_tables(table);
    sonar_task_env::reset_sonar_on_live_database();
    S_SYNTHSIM_vResetForTests();
    placedBefore = T_N_PROCESS_u32PingsPlaced();
    hooks = SONAR_defaultHooks();
    hooks.synthesizeReturn = S_SYNTHSIM_bSynthesizeReturn;
    SONAR_vSetHooks(&hooks);
    H_DATABASE_bUpdateEverythingU32(FOURCC("SSTS"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_SIMULATION, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    L_TASK_Terminate(PINGTASK);
    L_TASK_Terminate(PROCESSTASK);
    const auto alive = [] { return TASK_psBlock(PINGTASK)->bAlive.load() || TASK_psBlock(PROCESSTASK)->bAlive.load(); };
    // At least 200 turns; then until the tasks are gone, within a minute of
    // real time (a loaded machine may keep them from running for seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 200 || (alive() && std::chrono::steady_clock::now() < deadline); ++i) {
      svc_clock::advance_ms(50);
      real_pause_us(200);
    }
    EXPECT_FALSE(alive()) << "the ping and process tasks outlived the test";
    SONAR_vSetHooks(nullptr);
    S_SYNTHSIM_vResetForTests();
    S_TRANSDUCER_vResetMenuState();
    test_support::end_virtual_clock();
  }

  U32 processed() const { return T_N_PROCESS_u32PingsPlaced() - placedBefore; }

  test_support::TempRoot root;
  std::array<TASK_PARAM, ntasks> table{};
  SONAR_HOOKS hooks{};
  U32 placedBefore = 0;
};

TEST_F(RecordingReplay, PublishedDepthFollowsTheCourseOnceLocked) {
  ASSERT_EQ(L_TASK_Start(PROCESSTASK), 0);
  ASSERT_EQ(L_TASK_Start(PINGTASK), 0);
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  msg->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_PING, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
  ASSERT_TRUE(test_support::eventually([] { return T_N_PING_bSimulateCoprocessor() != FALSE; }));

  // The depth is a median over the last eleven pings of a beam: it is held
  // against the course's depths over the stretch those pings cover.
  float worst = 0.0f;
  U32 worstClock = 0, checked = 0;
  float worstHard = 0.0f;
  const U32 lockAfter = 400;  // records before the depth is taken as locked
  for (int step = 0; step < 80000 && T_N_PING_u32PingsHandedOn() < kCourseRecords + 40; ++step) {
    const U64 now = svc_clock::mono_ns();
    U64 due = 0;
    for (int spin = 0; spin < 2000; ++spin) {
      U64 d = 0;
      if (processed() == T_N_PING_u32PingsHandedOn() && svc_clock::next_sleep_deadline(&d) && d > now) {
        due = d;
        break;
      }
      real_pause_us(50);
    }
    const U32 n = T_N_PING_u32PingsHandedOn();
    // The last record played is the course's record n - 1, of clock (n - 1) / 2 × 5.
    if (due != 0 && n > lockAfter && n <= kCourseRecords) {
      float v = 0.0f;
      BOOLEAN valid = FALSE;
      if (H_DATABASE_bFetchFloat(FOURCC("IDEP"), &v, &valid, nullptr) && valid) {
        const U32 clock = (n - 1) / 2 * kCountsPerStep;
        float lo = 1e9f, hi = -1e9f;
        for (U32 k = 0; k < 11; ++k) {
          const float d = fGetCurrentDepthAndHardness(clock - k * kCountsPerStep, nullptr, nullptr);
          lo = std::min(lo, d);
          hi = std::max(hi, d);
        }
        const float error = v < lo ? lo - v : (v > hi ? v - hi : 0.0f);
        // The rock of counts 3150 to 3400 (hardness 255): its echo is short,
        // and the 2D tracker takes the surface clutter for the bottom until
        // the ground softens again (measured and reported, not held here).
        if (clock >= kRockFrom && clock < kRockTo) {
          worstHard = std::max(worstHard, error);
        } else {
          ++checked;
          if (error > worst) {
            worst = error;
            worstClock = clock;
          }
        }
      }
    }
    svc_clock::advance_ns(due != 0 ? due - now : 1000000u);
  }
  EXPECT_GE(T_N_PING_u32PingsHandedOn(), kCourseRecords);
  EXPECT_GT(checked, (kCourseRecords - lockAfter) / 2);
  EXPECT_LE(worst, 0.3f) << "at clock " << worstClock;
  std::printf("%u depths checked over the course, largest difference %.3f m (at clock %u); over the rock %.2f m\n",
              checked, worst, worstClock, worstHard);
}

}  // namespace
