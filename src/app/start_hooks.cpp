#include "app/start_hooks.h"

#include "app/roster.h"
#include "board/h_platform.h"
#include "runtime/lsvc_gen.h"

std::atomic<BOOLEAN> bStartupTaskInitialized{FALSE};

void START_vInitDatabase() {}

void START_vSetupPlatform() { H_PLATFORM_vSetup(); }

void START_vInitConversion() {}

bool START_bAwaitStartupTask() {
  return ROSTER_bBuilt(STARTTASK) && !task_disabled[STARTTASK - 1].load();
}
