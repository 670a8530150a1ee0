#include "app/start_hooks.h"

#include <unistd.h>

#include "app/roster.h"
#include "board/h_display.h"
#include "board/dd_uart.h"
#include "board/h_platform.h"
#include "board/sim_serial.h"
#include "graphics/g_color.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "runtime/path_map.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"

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
  }
  // The steps above the board that are built so far: the colour table.
  PLATFORM_HOOKS hooks{};
  hooks.pcolColorTable = [] { return gCOLOR_pcolColorTable; };
  H_PLATFORM_vSetHooks(hooks);
  H_PLATFORM_vSetup();
}

void START_vInitConversion() {}

bool START_bAwaitStartupTask() {
  return ROSTER_bBuilt(STARTTASK) && !task_disabled[STARTTASK - 1].load();
}

namespace {

// The tasks the start-up task starts itself, with the item each publishes
// (0: the task publishes none and is not awaited).
struct EarlyTask {
  TASK id;
  FOURCHARID mailbox_item;
};
constexpr EarlyTask kEarlyTasks[] = {
    {DISPTASK, FOURCC("TDSP")}, {VIEWTASK, FOURCC("TVUE")},  {ADCTASK, 0},
    {VIEWKEYTASK, FOURCC("TVKY")}, {NVRTASK, FOURCC("TNVR")}, {KBDTASK, FOURCC("TKBD")},
    {MENUTASK, FOURCC("TMNU")},
};

}  // namespace

void START_vStartupTaskStarts() {
  // The font engine comes first: every task that starts below may draw text.
  if (!G_TRUETYPE_bInit()) log_me("start-up: the font engine could not be initialised");
  // The display task is not built yet: until the view task draws the screens
  // the start-up stand-in opens the display and shows a cleared page 0.
  H_DISPLAY_vShowFirstScreen();
  for (const EarlyTask& t : kEarlyTasks) {
    if (!ROSTER_bBuilt(t.id) || task_disabled[t.id - 1].load()) continue;
    if (ROSTER_eStart(t.id) != 0) continue;
    while (t.mailbox_item != 0 && !H_DATABASE_bFetch(t.mailbox_item, nullptr, nullptr, nullptr)) {
      svc_clock::svc_usleep(1000);
    }
  }
}
