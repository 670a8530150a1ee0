// The unit area's calls up and across: into the areas above it and into the
// unit's own tasks and the subsystems that are not built yet.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from UNIT_defaultHooks() and restore the
// defaults on teardown.
#pragma once

#include "runtime/types.h"

struct UNIT_HOOKS {
  // ---- Readouts (info task) ----
  // T_ALARM_vCheckTimer: the countdown timer alarm's once-a-second check,
  // called on every tick of the info task's blink timer. Default: nothing
  // (no countdown timer runs).
  void (*T_ALARM_vCheckTimer)();
  // T_NAV_vCopyWaypointName: copies the name of the waypoint a D_WAYPOINT
  // readout item names (its value) into pName, at most u32MaxBytes bytes with
  // the terminator. Default: the empty name (no navigation task keeps
  // waypoints).
  void (*T_NAV_vCopyWaypointName)(U32 u32Waypoint, char* pName, U32 u32MaxBytes);
};

// The table in force (never null).
const UNIT_HOOKS& UNIT_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const UNIT_HOOKS& UNIT_defaultHooks();
