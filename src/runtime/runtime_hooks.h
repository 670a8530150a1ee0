// The service layer's calls up: into the process entry and the backlight,
// both above it.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from RUNTIME_defaultHooks() and restore the
// defaults on teardown.
#pragma once

#include "runtime/types.h"

struct RUNTIME_HOOKS {
  // APP_vDumpServiceTables: prints every service table, the body of the
  // debug dump (L_UTILS_vDebugDump). Default: nothing printed.
  void (*vDumpServiceTables)();
  // H_BACKLIGHT_vSetup, called by the NVRAM task with 4 once its start is
  // done. Default: nothing (no backlight set-up is built).
  void (*vSetupBacklight)(U32 u32Level);
};

// The table in force (never null).
const RUNTIME_HOOKS& RUNTIME_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void RUNTIME_vSetHooks(const RUNTIME_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const RUNTIME_HOOKS& RUNTIME_defaultHooks();
