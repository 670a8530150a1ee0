// Calls of the in-line test into subsystems that are not built yet. The
// product's connections are installed in app/wiring.cpp; tests install
// doubles that start from INLINETEST_defaultHooks() and restore the defaults.
#pragma once

struct INLINETEST_HOOKS {
  // The take-over stops the chart task: under the chart-cache lock and the
  // mutexes RES_FS_FOP, RES_NAND_HDWR, RES_MMC_HDWR, RES_CHART_IMAGES and
  // RES_DATABASE (taken in this order, released in reverse) the chart task
  // (task 13) is terminated. Default: one log line, nothing stopped.
  void (*stopChartTask)();
  // The take-over stops the live depth map: CMD_ID_SHUTDOWN to its mailbox
  // (73) with SEMA_SONAR_SHUTDOWN, at most 1000 ticks for the answer.
  // Default: one log line, nothing posted.
  void (*stopLiveMap)();
};

// The table in force (never null).
const INLINETEST_HOOKS& INLINETEST_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void INLINETEST_vSetHooks(const INLINETEST_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const INLINETEST_HOOKS& INLINETEST_defaultHooks();
