#include "app/app_main.h"

#include <fcntl.h>
#include <sys/stat.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "app/roster.h"
#include "app/start.h"
#include "app/watch.h"
#include "app/unit_guard.h"
#include "app/wiring.h"
#include "unit/t_startup.h"
#include "board/sim_fb.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/lsvc_init.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"

const std::array<MBOX_BINDING, 54> g_APP_mailboxBindings = {{
    {M_COM1A, SEMA_MBOX_COM1A},
    {M_DUMMY, SEMA_MBOX_DUMMY},
    {M_DISPLAY, SEMA_MBOX_DISPLAY},
    {M_VIEW, SEMA_MBOX_VIEW},
    {M_VIEWKEY, SEMA_MBOX_VIEWKEY},
    {M_KEYB, SEMA_MBOX_KEYB},
    {M_ADC, SEMA_MBOX_ADC},
    {M_SPEED, SEMA_MBOX_SPEED},
    {M_PROCESS, SEMA_MBOX_PROCESS},
    {M_HISTORY, SEMA_MBOX_HISTORY},
    {M_PING, SEMA_MBOX_PING},
    {M_MENU, SEMA_MBOX_MENU},
    {M_INFO, SEMA_MBOX_INFO},
    {M_CHART, SEMA_MBOX_CHART},
    {M_NAV, SEMA_MBOX_NAV},
    {M_NVRAM, SEMA_MBOX_NVRAM},
    {M_STARTUP, SEMA_MBOX_STARTUP},
    {M_TONE, SEMA_MBOX_TONE},
    {M_NMEA, SEMA_MBOX_NMEA},
    {M_ALARM, SEMA_MBOX_ALARM},
    {M_PCCOM, SEMA_MBOX_PCC},
    {M_BAROMETER, SEMA_MBOX_BAR},
    {M_WTEMP, SEMA_MBOX_WTEMP},
    {M_BATTERY, SEMA_MBOX_BATT},
    {M_INLINETEST, SEMA_MBOX_INLINETEST},
    {M_ACCESSORY, SEMA_MBOX_ACC},
    {M_ACC_COMM, SEMA_MBOX_ACC_COMM},
    {M_MMC, SEMA_MBOX_MMC},
    {M_BUTTON, SEMA_MBOX_BUTTON},
    {M_CHART_INFO, SEMA_MBOX_CHART_INFO},
    {M_3D_HISTORY, SEMA_MBOX_3D_HISTORY},
    {M_3D_PROCESS, SEMA_MBOX_3D_PROCESS},
    {M_3D_RENDER, SEMA_MBOX_3D_RENDER},
    {M_DEVELOPMENT, SEMA_MBOX_DEVELOPMENT},
    {M_BATHYMETRY, SEMA_MBOX_BATHYMETRY},
    {M_CHART3D, SEMA_MBOX_CHART3D},
    {M_HTML, SEMA_MBOX_HTML},
    {M_ETHERNET, SEMA_MBOX_ETHERNET},
    {M_FCIDSERVER, SEMA_MBOX_FCIDSERVER},
    {M_SOUND, SEMA_MBOX_SOUND},
    {M_GMSG, SEMA_MBOX_GMSG},
    {M_GMSG_TEST, SEMA_MBOX_GMSG_TEST},
    {M_SUDPIN, SEMA_MBOX_SUDPIN},
    {M_SUDPOUT, SEMA_MBOX_SUDPOUT},
    {M_NMEA2K_STACK, SEMA_MBOX_NMEA2K},
    {M_SYSTIME_EDIT, SEMA_MBOX_SYSTIME_EDIT},
    {M_MESSAGEBOX, SEMA_MBOX_MESSAGEBOX},
    {M_BT_REMOTE, SEMA_MBOX_BTREMOTE},
    {M_BTNC, SEMA_MBOX_BTNC},
    {M_BRASK_NETWORKING, SEMA_MBOX_BRASK_NETWORKING},
    {M_ZENLITH_NETWORKING, SEMA_MBOX_ZENLITH_NETWORKING},
    {M_MAPWEAVER_LIVE, SEMA_MBOX_MAPWEAVERLIVE},
    {M_CATCH_SIGNAL, SEMA_MBOX_CATCHSIGNAL},
    {M_CHART_SELECT, SEMA_MBOX_MAPPICKER},
}};

const std::array<TASK, 28> g_APP_laterTasks = {
    INLINETESTTASK,   MAPWEAVERLIVETASK,
    CATCHSIGNALTASK,  MAPPICKERTASK,
    TONETASK,         INFOTASK,
    ACCTASK,          MESSAGEBOXTASK,
    SPEEDTASK,        MMCTASK,
    CHARTTASK,        CHART3DTASK,
    HTMLTASK,         NAVTASK,
    CHARTINFOTASK,    NMEATASK,
    ALARMTASK,        BATTTASK,
    PCCTASK,          WTEMPTASK,
    PINGTASK,         PINGRECORDREADTASK,
    PROCESSTASK,      HISTORYTASK,
    BTREMOTETASK,     BTNCTASK,
    BRASKNETWORKTASK, ZENLITHNETWORKTASK,
};

namespace {

// Makes `path` and every folder above it that is missing; those made are
// open to all when `open_to_all` (the temporary directory).
void make_folders(const std::string& path, bool open_to_all) {
  for (size_t slash = path.find('/', 1);; slash = path.find('/', slash + 1)) {
    const std::string part = path.substr(0, slash);
    if (mkdir(part.c_str(), 0777) == 0 && open_to_all) chmod(part.c_str(), 0777);
    if (slash == std::string::npos) break;
  }
}

// The temporary directory of the unit, and every folder above it, open to all.
void make_temp_directory() { make_folders(path_map::map("/tmp/torvex"), true); }

// The root must be a folder the unit can write under; checked before
// anything is made in it, so that the first failure is named as what it is.
void check_root() {
  const std::string& root = path_map::root();
  std::string why;
  if (APP_bRootUsable(root, &why) == FALSE) bail_out("start: TORVEX_ROOT %s %s", root.c_str(), why.c_str());
}

// One unit per data folder and per root: the locks are held (their
// descriptors stay open) for the life of the process.
// `what` and `folder` name the folder in the lines; the lock file lives in
// `lock_dir`.
void lock_folder(const std::string& lock_dir, const char* what, const std::string& folder) {
  std::string holder;
  const int fd = APP_nLockFolder(lock_dir, &holder);
  if (fd == -1) bail_out("start: the %s %s is in use by %s: one unit per folder", what, folder.c_str(), holder.c_str());
  if (fd < 0) bail_out("start: the %s %s cannot be locked (%s)", what, folder.c_str(), holder.c_str());
}

// One line naming the tasks the command line disabled, "none" when none.
void log_disabled_tasks() {
  std::string list;
  for (TASK id = 1; id <= ntasks; ++id) {
    if (!task_disabled[static_cast<size_t>(id - 1)].load()) continue;
    if (!list.empty()) list += ',';
    list += std::to_string(id);
  }
  log_me("disabled tasks: %s", list.empty() ? "none" : list.c_str());
}

}  // namespace

void APP_vDumpServiceTables() {
  L_TASK_Debug();
  L_TIMER_Debug();
  L_SEMA_Debug();
  L_QUEUE_Debug();
  L_MUTEX_Debug();
  L_MBOX_Debug();
  L_MEM_Debug();
}

int APP_nMain(int argc, char** argv) {
  // TORVEX_CLOCK=simulated: the unit's clock moves only when every thread of
  // the unit waits, and then to the earliest deadline (before anything reads
  // the clock, so that every time stamp is on it).
  const char* clock = std::getenv("TORVEX_CLOCK");
  const bool simulated = clock != nullptr && std::strcmp(clock, "simulated") == 0;
  const bool clock_unknown = clock != nullptr && !simulated && clock[0] != '\0' && std::strcmp(clock, "real") != 0;
  if (simulated) svc_clock::use_simulated();
  // TORVEX_CLOCK_GATE=<fd> (a testing aid, with simulated time): a test
  // steps the clock through an inherited socket (svc_clock::use_gate).
  const char* gate = std::getenv("TORVEX_CLOCK_GATE");
  int gate_fd = -1;
  const bool gate_asked = gate != nullptr && gate[0] != '\0';
  if (simulated && gate_asked) {
    char* end = nullptr;
    const long fd = std::strtol(gate, &end, 10);
    if (end != gate && *end == '\0' && fd > 2 && fd < 65536 && fcntl(static_cast<int>(fd), F_GETFD) >= 0) {
      gate_fd = static_cast<int>(fd);
      // Not for the unit's children: the test must see the gate end with the unit.
      (void)fcntl(gate_fd, F_SETFD, FD_CLOEXEC);
      svc_clock::use_gate(gate_fd);
    }
  }
  L_UTILS_vMarkProcessStart();
  std::signal(SIGPIPE, SIG_IGN);
  if (APP_bHelpAsked(argc, argv)) {
    std::fputs(APP_pcUsage(), stdout);
    std::fflush(stdout);
    std::_Exit(0);
  }
  // The options come first, so that "no_log" silences the start line too and
  // "debug_sec" is known at the first line.
  L_UTILS_vReadOptions(argc, argv);
  log_me("%s start", model_string);
  // The root's check comes first: a unit that cannot start says why on its
  // second line.
  check_root();
  if (simulated) log_me("start: clock simulated");
  if (clock_unknown) log_me("start: TORVEX_CLOCK \"%.32s\" not known (real or simulated): real time", clock);
  if (gate_fd >= 0) log_me("start: clock gate on descriptor %d", gate_fd);
  if (gate_asked && gate_fd < 0) {
    log_me("start: TORVEX_CLOCK_GATE \"%.32s\" refused (%s): the clock runs free", gate,
           simulated ? "not an open descriptor above 2" : "the clock is not simulated");
  }
  log_me("start: data folder %s, root %s", L_UTILS_cpGetPathnamePtr(), path_map::root().c_str());
  make_temp_directory();
  // The data folder is made when missing (as the settings store would),
  // so that its lock can be taken before anything is read from it.
  make_folders(L_UTILS_cpGetPathnamePtr(), false);
  lock_folder(L_UTILS_cpGetPathnamePtr(), "data folder", L_UTILS_cpGetPathnamePtr());
  lock_folder(path_map::map("/tmp/torvex"), "root", path_map::root());
  log_disabled_tasks();
  // Closing the simulated window powers the unit off as the power key does.
  SIM_FB_vSetCloseHook(APP_vWindowClosed);

  ROSTER_vInstall();
  LSVC_vInitServiceTables();
  TASK_Init();
  Main();
}

void Main() {
  // Every upward connection is in place before anything can call up: the
  // debug dump of the service tables (all exist from here on), the platform
  // set-up and the tasks.
  WIRING_vInstall();
  START_vInitDatabase();
  std::srand(static_cast<unsigned>(svc_clock::wall_seconds()));
  START_vSetupPlatform();

  for (const MBOX_BINDING& b : g_APP_mailboxBindings) L_MBOX_DefineSema(b.mbox, b.sema);
  // The testing aid TORVEX_WATCH, before any task writes an item.
  WATCH_vStart();

  START_vInitConversion();
  LS_sync_vInit();

  ROSTER_eStart(UARTTASK);
  ROSTER_eStart(STARTTASK);
  // The other tasks register layers, keys and menu entries at their start:
  // they start once the start-up task has brought up the tasks they need.
  if (START_bAwaitStartupTask()) {
    while (!bStartupTaskInitialized.load()) svc_clock::svc_usleep(1);
  } else {
    log_me("start: task %d STARTTASK does not run: the other tasks start without it", STARTTASK);
  }

  for (TASK t : g_APP_laterTasks) ROSTER_eStart(t);

  // Idle for ever. With "quit_sec" the idle loop wakes at the deadline and
  // logs, so the process ends on time even when no task logs.
  for (;;) {
    U64 sleep_ms = 3600u * 1000u;
    const U64 quit = quit_seconds.load();
    if (quit != 0) {
      const U64 now = L_UTILS_u64ProcessMs();
      sleep_ms = quit > now ? std::min<U64>(sleep_ms, quit - now) : 0;
    }
    svc_clock::sleep_ms(sleep_ms);
    if (quit != 0 && L_UTILS_u64ProcessMs() >= quit)
      log_me("quit_sec %llu s reached", static_cast<unsigned long long>(quit / 1000u));
  }
}
