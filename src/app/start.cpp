#include "app/start.h"

#include "app/roster.h"
#include "board/dd_uart.h"
#include "board/h_backlight.h"
#include "board/h_platform.h"
#include "board/sim_serial.h"
#include "graphics/g_truetype.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"

void START_vInitDatabase() { H_DATABASE_vInit(); }

void START_vSetupPlatform() {
  // The simulated board's serial lines are made at start, so that their
  // names are logged at once and a peer can attach before the serial-port
  // task opens its channels. On the unit (root "/") the devices are its own.
  if (path_map::root() != "/") {
    for (U8 port = 0; port < UART_CHANNELS; ++port) {
      const char* dev = DD_UART_psInfo(port)->dev_name;
      if (sim_serial::needs_line(port, path_map::map(dev))) sim_serial::provide(port, dev);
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
