#include "app/start_hooks.h"

#include <unistd.h>

#include "app/roster.h"
#include "board/dd_uart.h"
#include "board/h_platform.h"
#include "board/sim_serial.h"
#include "runtime/path_map.h"
#include "runtime/lsvc_gen.h"

std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

void START_vInitDatabase() {}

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
  H_PLATFORM_vSetup();
}

void START_vInitConversion() {}

bool START_bAwaitStartupTask() {
  return ROSTER_bBuilt(STARTTASK) && !task_disabled[STARTTASK - 1].load();
}
