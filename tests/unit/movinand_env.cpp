/*
 * Runs the card update as a real task beside the view task, on a simulated panel and a clock that
 * a helper thread pushes forward. SetUp builds the tables, the database and the panel, then starts
 * the clock thread and the view task. A test places its files, and run() starts the card task and
 * polls the progress line until it reports an end. TearDown stops the tasks while the clock still
 * moves, and only then takes away what they use.
 */
#include "movinand_env.h"

#include <linux/fb.h>
#include <sys/ioctl.h>
#include <sys/stat.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>

#include "board/fb_device.h"
#include "board/h_display.h"
#include "board/sim_fb.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/language_env.h"
#include "support/svc_fixture.h"
#include "ui/t_view.h"
#include "unit/u_movinand.h"

namespace movinand_test {

namespace {

// Answers the wait for vertical sync at once and passes every other request to the simulated
// panel, so drawing does not wait for frames.
int fast_ioctl(int fd, unsigned long request, void* arg) {
  if (request == FBIO_WAITFORVSYNC) return 0;
  return g_fbDeviceSimulated.ioctl(fd, request, arg);
}

const FB_DEVICE_OPS* fast_panel() {
  static const FB_DEVICE_OPS ops = {"fast simulated",         g_fbDeviceSimulated.open,   fast_ioctl,
                                    g_fbDeviceSimulated.mmap, g_fbDeviceSimulated.munmap, g_fbDeviceSimulated.close};
  return &ops;
}

// Written by the card task and read by the test's thread, hence atomic. -1 means that the update
// has not returned yet.
std::atomic<int> g_result{-1};
void card_task() { g_result.store(U_MOVINAND_bUpdateMoviNAND(0)); }

bool task_alive(TASK t) {
  TASK_INFO* b = TASK_psBlock(t);
  return b != nullptr && b->bAlive.load();
}

}  // namespace

void write_file(const std::string& host_path, const std::string& bytes) {
  std::filesystem::create_directories(std::filesystem::path(host_path).parent_path());
  // The temporary stream is closed at the end of this statement, so the file is complete when the
  // function returns.
  std::ofstream(host_path, std::ios::binary) << bytes;
}

std::string read_file(const std::string& host_path) {
  std::ifstream in(host_path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

std::string progress_line() {
  char line[MOVINAND_MESSAGE_BYTES];
  U_MOVINAND_vGetProgressLine(line, sizeof line);
  return line;
}

// Returns 0xDEAD if the fetch stores nothing.
U32 item(const char (&id)[5]) {
  U32 v = 0xDEADu;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}

void MovinandRun::SetUp() {
  // Task numbers start at 1, so each task's row is its number minus one.
  table = test_support::make_task_table();
  table[VIEWTASK - 1] = TASK_PARAM{4096, 100, T_VIEW_vMain};
  table[MMCTASK - 1] = TASK_PARAM{4096, 100, card_task};
  test_support::init_service_tables(table.data());
  H_DATABASE_vInit();
  L_MBOX_DefineSema(M_VIEW, SEMA_MBOX_VIEW);
  L_MBOX_DefineSema(M_MMC, SEMA_MBOX_MMC);
  language_env::set_language(LANGUAGE_ENGLISH);
  COLOR_vResetForTests();
  G_TRUETYPE_vResetForTests();
  ASSERT_NE(G_TRUETYPE_bInit(), FALSE);
  ::setenv("TORVEX_HEADLESS", "1", 1);
  FB_DEVICE_vUse(fast_panel());
  SIM_FB_vResetForTests();
  H_DISPLAY_vInitScreen(0);
  T_VIEW_vResetForTests();
  U_MOVINAND_vResetForTests();
  g_result.store(-1);
  std::filesystem::create_directories(root.host("/mnt/mmc0"));
  // The clock moves to the end of each sleep of the tasks.
  nudging.store(true);
  // `nudging` is set before the thread starts, or its loop could end at once. The deadline is
  // compared first because the unsigned difference would wrap if it had already passed.
  nudger = std::thread([this] {
    while (nudging.load()) {
      U64 deadline = 0;
      const U64 now = svc_clock::mono_ns();
      if (svc_clock::next_sleep_deadline(&deadline) && deadline > now) svc_clock::advance_ns(deadline - now);
      timespec ts{0, 200000};
      nanosleep(&ts, nullptr);
    }
  });
  ASSERT_EQ(L_TASK_Start(VIEWTASK), 0);
  // The view task counts as ready once its "TVUE" entry exists.
  ASSERT_TRUE(test_support::eventually([] { return H_DATABASE_bFetch(FOURCC("TVUE"), nullptr, nullptr, nullptr); }));
  H_DATABASE_bUpdateEverythingU32(FOURCC("TMMC"), M_MMC, P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
}

void MovinandRun::TearDown() {
  if (started) {
    L_TASK_Terminate(MMCTASK);
    EXPECT_TRUE(test_support::eventually([] { return !task_alive(MMCTASK); }));
  }
  T_VIEW_vRequestStop();
  EXPECT_TRUE(test_support::eventually([] { return !task_alive(VIEWTASK); }));
  // The clock thread may stop only after both tasks have ended: a task asleep on the virtual clock
  // would otherwise never reach its deadline.
  nudging.store(false);
  if (nudger.joinable()) nudger.join();
  T_VIEW_vResetForTests();
  U_MOVINAND_vResetForTests();
  TASK_vSetTable(nullptr);
  FB_DEVICE_vUse(nullptr);
  SIM_FB_vResetForTests();
  test_support::end_virtual_clock();
}

void MovinandRun::card_inf(const std::string& text) { write_file(card("movinand.inf"), text); }

// Returns the last progress line seen, so a run that hits the time limit yields an unfinished
// line, and a failed start an empty one.
std::string MovinandRun::run() {
  started = true;
  if (L_TASK_Start(MMCTASK) != 0) return "";
  std::string line;
  test_support::eventually(
      [&] {
        line = progress_line();
        return line.rfind("DONE: ", 0) == 0 || line.rfind("ERROR: ", 0) == 0;
      },
      20000);
  return line;
}

bool MovinandRun::returned_nothing_done() {
  started = true;
  if (L_TASK_Start(MMCTASK) != 0) return false;
  // SetUp resets the result to -1, so FALSE can only come from this run.
  return test_support::eventually([] { return g_result.load() == FALSE; }) && progress_line().empty();
}

COLOR MovinandRun::shown(S32 x, S32 y) const {
  const COLOR* p = SIM_FB_pcolShown();
  if (p == nullptr) return 0xDEAD;
  // The line length is in bytes and a pixel takes two, hence the division.
  return p[static_cast<size_t>(y) * (SIM_FB_LINE_BYTES / 2) + static_cast<size_t>(x)];
}

}  // namespace movinand_test
