// End to end in one process: the ping, process and playback reader tasks
// through the service layer, the simulated coprocessor, a card folder of a
// root of the test's own, the card's recorder and playback reader behind the
// sonar's hooks, all on the virtual clock. A minute is recorded over a
// bottom ramping from 5 to 20 m; the records' depths follow the ramp, and
// the depths published while playing the recording forwards match those
// published live over the same pings.
#include <gtest/gtest.h>

#include <chrono>

#include <algorithm>
#include <atomic>
#include <array>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <deque>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "card/t_mmc_playback.h"
#include "card/t_mmc_record.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "sonar/h_coproc.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/sonar_hooks.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_states.h"
#include "sonar/t_n_ping.h"
#include "sonar/t_n_ping_depth.h"
#include "sonar/t_n_ping_settings.h"
#include "sonar/t_n_process.h"
#include "sonar/t_read_record_pingdata.h"
#include "sonar/u_ping.h"
#include "support/sonar_lockstep.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

namespace fs = std::filesystem;

void real_pause_us(long us) {
  timespec ts{0, us * 1000L};
  nanosleep(&ts, nullptr);
}

bool idep(float* value) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchFloat(FOURCC("IDEP"), value, &valid, nullptr) != FALSE && valid != FALSE;
}
void put_u32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// What the hooks saw: the stamps of the pings in the order the process task
// took them, and the depth published before each (that of the ping before).
std::mutex g_mutex;
bool g_playing = false;                 // guarded by g_mutex
std::deque<U32> g_delivered;            // playback: stamps handed on by the reader
S64 g_previous = -1;                    // the stamp of the ping processed before
S64 g_current = -1;                     // recording: the stamp of the ping being saved
std::map<U32, float> g_live, g_played;  // stamp → the depth published after that ping
float g_lastDepth = -1.0f;             // the last "IDEP" seen
U32 g_firstLive = 0;
bool g_haveFirst = false;

void save_and_note(const PING_DESCRIPTOR* p) {
  T_MMC_vSaveRawDataToMMC(p);
  std::lock_guard<std::mutex> lock(g_mutex);
  if (!g_haveFirst) {
    g_firstLive = p->u32TimeStampMilliSeconds;
    g_haveFirst = true;
  }
  g_current = p->u32TimeStampMilliSeconds - g_firstLive;
}
U32 read_and_note(PING_DESCRIPTOR* p, U32* delay, U32 mode, BOOLEAN* seek) {
  S32 d = 0;
  const U32 r = T_MMC_u32ReadPingFromMMC(p, &d, mode, seek);
  *delay = d > 0 ? static_cast<U32>(d) : 0;
  if (r == MMC_READ_PING) {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_delivered.push_back(p->u32TimeStampMilliSeconds);
  }
  return r;
}
// Called by the process task at the start of every ping it processes.
void ping_starts() {
  std::lock_guard<std::mutex> lock(g_mutex);
  S64 now = -1;
  if (g_playing) {
    if (g_delivered.empty()) return;
    now = g_delivered.front();
    g_delivered.pop_front();
  } else {
    now = g_current;
    g_current = -1;
  }
  // "IDEP" is published at most every 250 ms: a new value belongs to the
  // ping just processed, and only such pings are compared.
  float v = 0.0f;
  if (g_previous >= 0 && idep(&v) && v != g_lastDepth) {
    (g_playing ? g_played : g_live)[static_cast<U32>(g_previous)] = v;
    g_lastDepth = v;
  }
  g_previous = now;
}
void close_playback() { T_MMC_bOpenPlaybackFile(nullptr, FALSE); }

class RecordEndToEnd : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = std::make_unique<test_support::TempRoot>(test_support::kFolderOnly);
    root_->activate();
    fs::create_directories(root_->host("/mnt/mmc0"));
    table_ = test_support::make_task_table(2048, 100);
    table_[PROCESSTASK - 1].TParamStartFunction = T_N_PROCESS_vMain;
    table_[PINGTASK - 1].TParamStartFunction = T_N_PING_vMain;
    test_support::init_service_tables(table_.data());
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
    T_MMC_vSetCardFlags(0, MMC_FLAG_CARD_PRESENT | MMC_FLAG_WRITE_ENABLED);
    {
      std::lock_guard<std::mutex> lock(g_mutex);
      g_playing = false;
      g_delivered.clear();
      g_previous = g_current = -1;
      g_live.clear();
      g_played.clear();
      g_haveFirst = false;
      g_lastDepth = -1.0f;
    }
    hooks_ = SONAR_defaultHooks();
    hooks_.openSonarFiles = T_MMC_bOpenSonarMMCFiles;
    hooks_.saveRawData = save_and_note;
    hooks_.closeSonarFiles = T_MMC_vCloseSonarMMCFiles;
    hooks_.closePlaybackFiles = close_playback;
    hooks_.readPing = read_and_note;
    hooks_.cleanupDatabaseAfterPlayback = T_MMC_vCleanupDatabaseAfterPlayback;
    hooks_.invalidBtData = ping_starts;
    SONAR_vSetHooks(&hooks_);
    board::set_sonar_port(&sim_);
    sim_.reset(3);
    sim_.set_speed_of_sound(SPEED_OF_SOUND_FRESH);
    sim_.set_fish({});
    lockstep_ = std::make_unique<test_support::SonarLockstep>();
    put_u32("SSTS", 1);
    put_u32("CCST", STATE_NORMAL_RUN);
  }
  void TearDown() override {
    stop_reader();
    // Back to live pinging: the tasks then wait where a termination reaches them.
    put_u32("CCST", STATE_NORMAL_RUN);
    for (int i = 0; i < 200; ++i) {
      svc_clock::advance_ms(5);
      real_pause_us(100);
    }
    for (TASK t : {PINGTASK, PROCESSTASK}) L_TASK_Terminate(t);
    const auto alive = [] { return TASK_psBlock(PINGTASK)->bAlive.load() || TASK_psBlock(PROCESSTASK)->bAlive.load(); };
    // At least 200 turns; then until the tasks are gone, within a minute of
    // real time (a loaded machine may keep them from running for seconds).
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
    for (int i = 0; i < 200 || (alive() && std::chrono::steady_clock::now() < deadline); ++i) {
      svc_clock::advance_ms(50);
      real_pause_us(200);
    }
    EXPECT_FALSE(alive()) << "the sonar tasks outlived the test";
    T_MMC_vCloseSonarMMCFiles(FALSE);
    T_MMC_bOpenPlaybackFile(nullptr, FALSE);
    T_MMC_vSetCardFlags(0, 0);
    board::set_sonar_port(nullptr);
    SONAR_vSetHooks(nullptr);
    S_TRANSDUCER_vResetMenuState();
    test_support::end_virtual_clock();
    root_.reset();
  }

  // Lets `ms` of virtual time pass in lockstep with the ping and process
  // tasks.
  void run_live_ms(U32 ms) { lockstep_->run_ms(ms); }

  // The playback reader's loop (the reader task's body) in a thread of the
  // test's own, which it can end.
  void start_reader() {
    stop_.store(false);
    reader_ = std::thread([this] {
      while (!stop_.load()) T_N_PING_vRecordPlayback();
    });
  }
  void stop_reader() {
    if (!reader_.joinable()) return;
    stop_.store(true);
    std::atomic<bool> joined{false};
    std::thread clock([&] {
      const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
      while (!joined.load() && std::chrono::steady_clock::now() < deadline) {
        svc_clock::advance_ms(10);
        real_pause_us(100);
      }
    });
    reader_.join();
    joined.store(true);
    clock.join();
  }

  std::atomic<bool> stop_{false};
  std::thread reader_;
  std::unique_ptr<test_support::TempRoot> root_;
  std::array<TASK_PARAM, ntasks> table_{};
  SONAR_HOOKS hooks_{};
  board::SimDsp& sim_ = board::sim_dsp();
  std::unique_ptr<test_support::SonarLockstep> lockstep_;
};

TEST_F(RecordEndToEnd, AMinuteOverARampPlaysBackWithTheSameDepths) {
  sim_.set_bottom(5.0f);
  ASSERT_EQ(L_TASK_Start(PROCESSTASK), 0);
  // The run command waits in the mailbox before the ping task starts, so the
  // task takes it first and pings from the start, not after idle steps the
  // lockstep would move the clock over.
  auto* msg = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
  msg->Cmd = CMD_ID_RUN_SYSTEM;
  ASSERT_EQ(L_MBOX_Send(M_PING, &msg->msghdr, NORMAL_PRIORITY, 0), 0);
  ASSERT_EQ(L_TASK_Start(PINGTASK), 0);
  ASSERT_TRUE(test_support::eventually([] { return T_N_PING_bSystemPinging() != FALSE; }));
  run_live_ms(8000);  // the bottom tracker locks

  // Record a minute of the ramp.
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CSRE"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  ASSERT_TRUE(test_support::eventually([] { return T_MMC_bRecordingOpen() != FALSE; }));
  const std::string folder = T_MMC_pcRecordingPathForTests();
  sim_.ramp_bottom(5.0f, 20.0f, 60000);
  run_live_ms(60000);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("CSRE"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (int i = 0; i < 200 && T_MMC_bRecordingOpen(); ++i) run_live_ms(10);
  ASSERT_FALSE(T_MMC_bRecordingOpen());

  // The records' depths follow the ramp (the depth of the ping before).
  FILE* son = std::fopen((folder + "/B001.SON").c_str(), "rb");
  ASSERT_NE(son, nullptr);
  std::vector<U8> bytes;
  U8 buf[65536];
  for (size_t n; (n = std::fread(buf, 1, sizeof buf, son)) > 0;) bytes.insert(bytes.end(), buf, buf + n);
  std::fclose(son);
  auto be32 = [&](size_t at) {
    return (U32{bytes[at]} << 24) | (U32{bytes[at + 1]} << 16) | (U32{bytes[at + 2]} << 8) | bytes[at + 3];
  };
  U32 records = 0;
  float worst = 0.0f;
  for (size_t at = 0; at + 67 <= bytes.size(); at += 67 + be32(at + 62)) {
    const U32 stamp = be32(at + 10);
    const float depth = static_cast<float>(be32(at + 35)) / 10.0f;
    const float truth = 5.0f + 15.0f * std::min(1.0f, static_cast<float>(stamp) / 60000.0f);
    if (stamp > 2000) worst = std::max(worst, std::fabs(depth - truth));
    ++records;
  }
  EXPECT_GT(records, 300u);
  EXPECT_LT(worst, 0.5f) << "a record's depth strays from the ramp";

  // Play it forwards.
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    g_playing = true;
    g_previous = -1;
    g_lastDepth = -1.0f;
  }
  put_u32("CCST", STATE_PLAYBACK);
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
  while (U_PING_bGetPlayback() == FALSE && std::chrono::steady_clock::now() < deadline) {
    svc_clock::advance_ms(1);
    real_pause_us(50);
  }
  ASSERT_TRUE(U_PING_bGetPlayback());
  ASSERT_TRUE(T_MMC_bOpenPlaybackFile((folder + ".DAT").c_str(), TRUE));
  put_u32("CPSP", 8);
  start_reader();
  for (int step = 0; step < 80000; ++step) {
    svc_clock::advance_ms(1);
    real_pause_us(30);
    U32 mode = 0;
    BOOLEAN valid = FALSE;
    if (step % 100 == 0 && H_DATABASE_bFetchU32(FOURCC("CPSP"), &mode, &valid, nullptr) &&
        (mode == PLAYBACK_MODE_PAUSED || mode == PLAYBACK_MODE_PAUSED_END)) {
      break;
    }
  }
  stop_reader();
  // Compare the depths published after the same pings, once locked.
  std::vector<float> differences;
  {
    std::lock_guard<std::mutex> lock(g_mutex);
    for (const auto& [stamp, played] : g_played) {
      const auto live = g_live.find(stamp);
      if (stamp < 15000 || live == g_live.end()) continue;
      differences.push_back(std::fabs(played - live->second));
    }
  }
  ASSERT_GE(differences.size(), 10u);
  std::sort(differences.begin(), differences.end());
  const float median = differences[differences.size() / 2];
  const float largest = differences.back();
  const size_t within = static_cast<size_t>(
      std::upper_bound(differences.begin(), differences.end(), 0.02f) - differences.begin());
  // Where live and playback both published after the same ping, the depths
  // agree within 2 cm.
  EXPECT_EQ(within, differences.size());
  EXPECT_LE(largest, 0.02f);
  std::printf("recorded %u records of the 200 kHz beam; %zu depths compared: %zu within 2 cm, median %.3f m, "
              "largest %.3f m\n",
              records, differences.size(), within, median, largest);
}

}  // namespace
