// End to end in one process: the ping task and the process task started
// through the service layer, the simulated coprocessor answering their
// requests, the bottom finder, the best-depth choice and the publication of
// "IDEP" into the system database, all on the virtual clock. The test steps
// the clock and waits (really) only for the two tasks to catch up.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <array>
#include <cmath>
#include <atomic>
#include <cstdio>
#include <memory>
#include <ctime>
#include <set>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/h_coproc.h"
#include "sonar/s_depth.h"
#include "sonar/s_grayscale.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/t_n_process_acc.h"
#include "sonar/t_n_process_bestdepth.h"
#include "sonar/u_ping.h"
#include "support/sonar_lockstep.h"
#include "support/svc_fixture.h"
#include "sonar_task_env.h"

namespace {

void real_pause_us(long us) {
  timespec ts{0, us * 1000L};
  nanosleep(&ts, nullptr);
}

class DepthSounder : public ::testing::Test {
 protected:
  void SetUp() override {
    sonar_task_env::start_tables(table);
    sonar_task_env::reset_sonar_on_live_database();

    lockstep = std::make_unique<test_support::SonarLockstep>();
    SONAR_vSetHooks(nullptr);
    board::set_sonar_port(&sim);
    sim.reset(3);
    sim.set_speed_of_sound(SPEED_OF_SOUND_FRESH);
    sim.set_fish({});
    H_DATABASE_bUpdateEverythingU32(FOURCC("SSTS"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  void TearDown() override {
    L_TASK_Terminate(PINGTASK);
    L_TASK_Terminate(PROCESSTASK);
    // Sleeps on the virtual clock end as it passes; the tasks then leave at
    // their next wait. The next test must not find them still running: they
    // would race with its resets of the sonar's state.
    const auto alive = [] { return TASK_psBlock(PINGTASK)->bAlive.load() || TASK_psBlock(PROCESSTASK)->bAlive.load(); };
    // At least 200 turns; then until the tasks are gone, within a minute of
    // real time (a loaded machine may keep them from running for seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 200 || (alive() && std::chrono::steady_clock::now() < deadline); ++i) {
      svc_clock::advance_ms(50);
      real_pause_us(200);
    }
    EXPECT_FALSE(alive()) << "the ping and process tasks outlived the test";
    board::set_sonar_port(nullptr);
    SONAR_vSetHooks(nullptr);
    S_TRANSDUCER_vResetMenuState();  // the run command enabled the transducer
    test_support::end_virtual_clock();
  }

  void start() {
    ASSERT_EQ(L_TASK_Start(PROCESSTASK), 0);
    // The run command waits in the ping task's mailbox until the task has
    // set itself up. It goes there before the task starts: the task takes
    // its first mail before its first ping pass and so starts pinging at
    // once. Sent after the start, it can come once the task has taken the
    // notices of its settings and found the mailbox empty; the task then
    // idles until it comes, 2 ms of the clock at a time, and the run moves
    // the clock over those idle sleeps: the pings start 2 or 4 ms late
    // against the simulated scene, as the threads happen to run.
    auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    msg->Cmd = CMD_ID_RUN_SYSTEM;
    ASSERT_EQ(L_MBOX_Send(M_PING, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
    ASSERT_EQ(L_TASK_Start(PINGTASK), 0);
    ASSERT_TRUE(test_support::eventually([] { return T_N_PING_bSystemPinging() != FALSE; }));
  }

  template <typename... A>
  void run_ms(A... a) {
    lockstep->run_ms(a...);
  }

  bool idep(float* value) {
    BOOLEAN valid = FALSE;
    return H_DATABASE_bFetchFloat(FOURCC("IDEP"), value, &valid, nullptr) && valid;
  }

  std::array<TASK_PARAM, ntasks> table{};
  board::SimDsp& sim = board::sim_dsp();
  std::unique_ptr<test_support::SonarLockstep> lockstep;
};

TEST_F(DepthSounder, SettlesWithin2CentimetresOfABottomAt8AndAHalfMetres) {
  sim.set_bottom(8.5f);
  start();
  U32 pingsToLock = 0;
  U32 pings = 0;
  U32 lastBlocks = 0;
  // Count the 200 kHz pings (every other block) up to the 2D tracker's lock,
  // read while the tasks are at rest.
  run_ms(
      20000, [] {},
      [&] {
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
  // Read while the tasks are at rest: every depth of the pings so far is
  // published, none of the next.
  sim.ramp_bottom(5.0f, 60.0f, 250000);
  run_ms(250000, [] {}, check);
  sim.ramp_bottom(60.0f, 5.0f, 250000);
  run_ms(250000, [] {}, check);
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

namespace {

U32 sample_of_depth(float metres) {
  return (static_cast<U32>(metres * 2000000.0f / static_cast<float>(SPEED_OF_SOUND_FRESH)) + 13) / 26;
}

// Fish over a fixed bottom: the column the
// history would take holds the bottom's leading edge at its sample and the
// fish at theirs, found by fish identification on both 2D beams.
TEST_F(DepthSounder, FishAndBottomLandInTheAccumulatorAtTheirDepths) {
  constexpr float kBottom = 14.0f;
  const float fishDepth[] = {5.0f, 9.0f};
  sim.set_bottom(kBottom);
  // Strong fish that stay put; fish sensitivity 7 (row 74/90/106 at 200 kHz,
  // 45/53/61 at 83 kHz in fresh water).
  sim.set_fish({{fishDepth[0], 1.0f, 0.0f}, {fishDepth[1], 0.9f, 0.0f}});
  H_DATABASE_bUpdateEverythingU32(FOURCC("SSFS"), 7, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  start();
  run_ms(6000);
  for (BEAM beam : {BEAM_LOW_FREQUENCY, BEAM_200KHZ}) {
    std::vector<U8> store(2048), zoom(1200);
    TSU_STORE_COLUMN column{};
    column.au8Data = store.data();
    column.u32TSUDataLength = 2048;
    FISH_TARGET_LIST fish{};
    BOOLEAN noise = FALSE;
    ASSERT_EQ(T_N_PROCESS_eGetDataForDisplay(beam, &column, nullptr, 0, 0, zoom.data(), 0, 1200, &fish, 0, 1200, FALSE,
                                             &noise),
              ACCUMULATOR_HAD_NEW_DATA);
    const U32 bottom = sample_of_depth(kBottom);
    EXPECT_NEAR(column.u32SmoothedDepthInSamples, bottom, 2) << int(beam);
    U32 edge = bottom - 40;
    while (edge < zoom.size() && zoom[edge] < 40) ++edge;
    EXPECT_NEAR(edge, bottom, 2) << "leading edge of the bottom, beam " << int(beam);
    std::printf("beam %d: bottom at sample %u (smoothed %u), %u fish:", int(beam), bottom,
                column.u32SmoothedDepthInSamples, fish.u8NumberOfTargets);
    for (U32 k = 0; k < fish.u8NumberOfTargets; ++k) {
      std::printf(" %u (size %u, peak %u)", fish.target[k].u32DepthInSamples, fish.target[k].u8Size,
                  fish.target[k].u8Peak);
    }
    std::printf("\n");
    for (float d : fishDepth) {
      const U32 s = sample_of_depth(d);
      const bool found = std::any_of(fish.target, fish.target + fish.u8NumberOfTargets, [&](const FISH_TARGET& t) {
        return t.u32DepthInSamples + 2 >= s && t.u32DepthInSamples <= s + 2;
      });
      EXPECT_TRUE(found) << "no fish at " << d << " m (sample " << s << ") on beam " << int(beam);
    }
    for (U32 k = 0; k < fish.u8NumberOfTargets; ++k) {
      const U32 t = fish.target[k].u32DepthInSamples;
      EXPECT_TRUE((t + 2 >= sample_of_depth(fishDepth[0]) && t <= sample_of_depth(fishDepth[0]) + 2) ||
                  (t + 2 >= sample_of_depth(fishDepth[1]) && t <= sample_of_depth(fishDepth[1]) + 2))
          << "a fish at sample " << t << " where none swims, beam " << int(beam);
    }
  }
}

// The natural scene, as the unit runs it: the fish the boat passes over are
// found by the unit's fish identification at the default fish sensitivity,
// each for a stretch of pings, between the surface and the bottom; the
// surface clutter is drawn now and then near the surface and never taken
// for a fish.
TEST_F(DepthSounder, TheNaturalScenesFishAreFoundAtTheDefaultSensitivity) {
  sim.reset(3);
  sim.set_speed_of_sound(SPEED_OF_SOUND_FRESH);
  // The colour levels of the 2D view at its default sensitivity (10).
  std::array<S32, 256> level{};
  GRAYSCALE_TABLE table{};
  table.ps32IndexTable = level.data();
  S_GRAYSCALE_vRecalulateGrayScaleTable(&table, 10, 20, 10, POST_PROCESS_NONE, 140, 0);

  start();
  run_ms(3000);  // the bottom found
  U32 fishSensitivity = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(FOURCC("SSFS"), &fishSensitivity, nullptr, nullptr));
  EXPECT_EQ(fishSensitivity, 5u) << "the default fish sensitivity";
  struct Seen {
    U32 columns = 0;
    U32 withFish = 0;
    U32 strayFish = 0;
    std::string strays;  // "depth/bottom" in samples of each stray fish
    U32 cluttered = 0;
    U32 runs = 0;  // stretches of columns with a fish: the passes
    bool last = false;
  };
  std::array<Seen, 2> seen{};
  const BEAM beams[2] = {BEAM_LOW_FREQUENCY, BEAM_200KHZ};
  const U32 clutterFrom = sample_of_depth(0.3f), clutterTo = sample_of_depth(2.0f);
  run_ms(
      30000, [] {},
      [&] {
        for (U32 b = 0; b < 2; ++b) {
          std::vector<U8> store(2048), column(1200);
          TSU_STORE_COLUMN c{};
          c.au8Data = store.data();
          c.u32TSUDataLength = 2048;
          FISH_TARGET_LIST fish{};
          BOOLEAN noise = FALSE;
          if (T_N_PROCESS_eGetDataForDisplay(beams[b], &c, nullptr, 0, 0, column.data(), 0, 1200, &fish, 0, 1200, FALSE,
                                             &noise) != ACCUMULATOR_HAD_NEW_DATA) {
            continue;
          }
          Seen& s = seen[b];
          ++s.columns;
          const U32 bottom = c.u32SmoothedDepthInSamples;
          bool any = false;
          for (U32 k = 0; k < fish.u8NumberOfTargets; ++k) {
            const U32 d = fish.target[k].u32DepthInSamples;
            // A quarter to seven tenths of the bottom's depth, a little more
            // at the beam's edges.
            if (d * 5 >= bottom && d * 4 <= bottom * 3) {
              any = true;
            } else {
              ++s.strayFish;
              s.strays += " " + std::to_string(d) + "/" + std::to_string(bottom);
            }
          }
          s.withFish += any ? 1 : 0;
          s.runs += any && !s.last ? 1 : 0;
          s.last = any;
          bool clutter = false;
          for (U32 i = clutterFrom; i < clutterTo && !clutter; ++i) clutter = level[column[i]] > 0;
          s.cluttered += clutter ? 1 : 0;
        }
      });
  for (U32 b = 0; b < 2; ++b) {
    const Seen& s = seen[b];
    std::printf("beam %d: %u columns, %u with fish in %u passes, %u stray fish, %u with surface clutter drawn\n",
                int(beams[b]), s.columns, s.withFish, s.runs, s.strayFish, s.cluttered);
    ASSERT_GT(s.columns, 100u) << int(beams[b]);
    // About one fish a second and a half, each heard for about a second;
    // the identification's averaging over pings finds it where its range
    // changes least, under the boat.
    EXPECT_GE(s.runs, 6u) << int(beams[b]);
    EXPECT_GE(s.withFish * 20, s.columns) << int(beams[b]);
    EXPECT_EQ(s.strayFish, 0u) << int(beams[b]) << ":" << s.strays;
  }
  // The 2D view's 200 kHz picture at its default sensitivity shows the
  // surface clutter coming and going: in some columns, not in all.
  {
    const Seen& s = seen[1];
    EXPECT_GE(s.cluttered * 10, s.columns) << "surface clutter in too few columns";
    EXPECT_LE(s.cluttered * 10, s.columns * 9) << "surface clutter that does not flicker";
  }
}

}  // namespace
