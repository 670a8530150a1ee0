// The unit area's calls up and across: into the areas above it and into the
// unit's own subsystems that are not built yet.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from UNIT_defaultHooks() and restore the
// defaults (UNIT_vSetHooks(nullptr)) on teardown.
#pragma once

#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_view.h"

struct UNIT_HOOKS {
  // ---- Start-up ----
  // Starts a task of the roster (ROSTER_eStart: a disabled task is skipped,
  // an unbuilt one logged). Default: L_TASK_Start unless the command line
  // disabled the task.
  ERC (*startTask)(TASK id);
  // Starts the ADC task (ADCTASK, the sensors). Default: nothing started, 0
  // (the sensors are not built; the start-up task logs that it was not
  // started and does not wait for it).
  ERC (*startAdcTask)(TASK id);
  // S_DETECT_bTransducerConnected, the sonar's transducer detection: TRUE
  // when a sonar transducer answers. Default (until the detection lands):
  // FALSE when "fake_transducer" was given, else H_COPROC_vInitialize() and
  // TRUE when the coprocessor link is then ready.
  BOOLEAN (*transducerConnected)();
  // H_COPROC_vInitialize, which the splash calls once the model is known
  // (it starts the sonar coprocessor once). Default: that call.
  void (*coprocInitialize)();
  // The state text of the internal flash (U_MOVINAND_pcGetMovinandStateText
  // of U_MOVINAND_eGetMovinandState(0)), shown in the burn-in banner.
  // Default: "MoviNAND Blank", the text of a flash without a signature file
  // (the flash maintenance is not built).
  const char* (*flashStateText)();
  // The vector chart data's software number text and its version, shown in
  // System Status. Default: "----" and 0 (the chart engine is not built).
  const char* (*chartDataNumber)();
  U32 (*chartDataVersion)();
  // The instrument readout layer of the info task registered as
  // INFO_SELF_TEST_LAYER (258) on the System Status view (151). Default:
  // nothing registered, FALSE (the instrument layers are not built).
  BOOLEAN (*registerSelfTestReadouts)();
};

// The table in force (never null).
const UNIT_HOOKS& UNIT_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const UNIT_HOOKS& UNIT_defaultHooks();
