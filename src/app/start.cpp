#include "app/start.h"

#include <unistd.h>

#include "app/roster.h"
#include "board/dd_uart.h"
#include "board/h_backlight.h"
#include "board/h_display.h"
#include "board/h_platform.h"
#include "board/sim_serial.h"
#include "graphics/g_truetype.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/svc_clock.h"
#include "runtime/system_states.h"
#include "sonar/s_transducer.h"

std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

void START_vInitDatabase() { H_DATABASE_vInit(); }

void START_vSetupPlatform() {
  // The simulated board's serial lines are made at start, so that their
  // names are logged at once and a peer can attach before the serial-port
  // task opens its channels. On the unit (root "/") the devices are its own.
  if (path_map::root() != "/") {
    for (U8 port = 0; port < UART_CHANNELS; ++port) {
      const char* dev = DD_UART_psInfo(port)->dev_name;
      if (access(path_map::map(dev).c_str(), F_OK) != 0) sim_serial::provide(port, dev);
    }
    // The backlight's sysfs files, so that what the unit writes can be read back.
    H_BACKLIGHT_vProvideSimulated();
  }
  // The steps above the board come from the board's hooks (app/wiring.cpp).
  H_PLATFORM_vSetup();
  if (G_TRUETYPE_bInit() == FALSE) log_me("platform: the text engine did not start");
}

void START_vInitConversion() {
  // The callers below navdata reach the conversions through their hooks
  // (app/wiring.cpp).
  U_CONVERT_vInitialiseConversionUtility();
}

bool START_bAwaitStartupTask() { return ROSTER_bBuilt(STARTTASK) && !task_disabled[STARTTASK - 1].load(); }

namespace {

// The tasks the start-up task starts itself, with the item each publishes
// (0: the task publishes none and is not awaited).
struct EarlyTask {
  TASK id;
  FOURCHARID mailbox_item;
};
constexpr EarlyTask kEarlyTasks[] = {
    {DISPTASK, FOURCC("TDSP")},    {VIEWTASK, FOURCC("TVUE")}, {ADCTASK, 0},
    {VIEWKEYTASK, FOURCC("TVKY")}, {NVRTASK, FOURCC("TNVR")},  {KBDTASK, FOURCC("TKBD")},
    {MENUTASK, FOURCC("TMNU")},
};

// STATE_NORMAL_RUN of "CCST".

// True when a 'T' item publishes this mailbox.
bool mailbox_published(MBOX mbox) {
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk) != FALSE) {
    if (static_cast<MBOX>(walk.data.u32Val) == mbox) return true;
  }
  return false;
}

// Tasks that publish their mailbox only when the run command reaches them:
// they get it when they are built and enabled.
struct RunOnlyTask {
  MBOX mbox;
  TASK id;
};
constexpr RunOnlyTask kPublishOnRun[] = {
    {M_MESSAGEBOX, MESSAGEBOXTASK},
};

bool runs_to_publish(MBOX mbox) {
  for (const RunOnlyTask& t : kPublishOnRun) {
    if (t.mbox == mbox) return ROSTER_bBuilt(t.id) && !task_disabled[t.id - 1].load();
  }
  return false;
}

}  // namespace

const MBOX g_START_runSystemMailboxes[31] = {
    M_DISPLAY,        M_KEYB,      M_MENU,         M_NVRAM,      M_VIEWKEY, M_VIEW,         M_COM1A,
    M_INLINETEST,     M_TONE,      M_INFO,         M_ACCESSORY,  M_SPEED,   M_MMC,          M_CHART,
    M_CHART3D,        M_HTML,      M_NAV,          M_CHART_INFO, M_NMEA,    M_ALARM,        M_PCCOM,
    M_WTEMP,          M_BATTERY,   M_PING,         M_PROCESS,    M_HISTORY, M_SYSTIME_EDIT, M_MESSAGEBOX,
    M_MAPWEAVER_LIVE, M_BT_REMOTE, M_NMEA2K_STACK,
};

void START_vStartSystem() {
  // The sonar tasks and the NMEA task take the run command only once their
  // mailboxes are published.
  const struct {
    TASK id;
    FOURCHARID item;
  } awaited[] = {{PINGTASK, FOURCC("TPNG")}, {PROCESSTASK, FOURCC("TSNR")}, {NMEATASK, FOURCC("TNME")}};
  for (const auto& t : awaited) {
    if (!ROSTER_bBuilt(t.id) || task_disabled[t.id - 1].load()) continue;
    while (!H_DATABASE_bFetch(t.item, nullptr, nullptr, nullptr)) svc_clock::svc_usleep(1000);
  }
  // The first-boot default of the transducer, which the transducer detection
  // would otherwise set: the model's default, weakly owned so that a
  // persisted choice wins.
  if (!H_DATABASE_bFetch(FOURCC("SSTS"), nullptr, nullptr, nullptr)) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SSTS"), S_TRANSDUCER_u32GetDefaultTransducer(), P_DEFAULT_SETTING,
                                    D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  H_DATABASE_bUpdateEverythingU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (MBOX mbox : g_START_runSystemMailboxes) {
    if (!mailbox_published(mbox) && !runs_to_publish(mbox)) continue;
    auto* msg = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_RUN_SYSTEM);
    H_MEMORY_eSendMail(mbox, &msg->msghdr, NORMAL_PRIORITY);
  }
  log_me("system started (state %u)", STATE_NORMAL_RUN);
}

void START_vStartupTaskStarts() {
  // The display task's start opens the screen. When it does not run (left
  // out on the command line), the screen is opened here and a cleared page 0
  // is shown until the view task draws.
  if (!ROSTER_bBuilt(DISPTASK) || task_disabled[DISPTASK - 1].load()) H_DISPLAY_vShowFirstScreen();
  for (const EarlyTask& t : kEarlyTasks) {
    if (!ROSTER_bBuilt(t.id) || task_disabled[t.id - 1].load()) continue;
    if (ROSTER_eStart(t.id) != 0) continue;
    while (t.mailbox_item != 0 && !H_DATABASE_bFetch(t.mailbox_item, nullptr, nullptr, nullptr)) {
      svc_clock::svc_usleep(1000);
    }
  }
}
