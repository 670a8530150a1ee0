// The task roster: the unit's 73 tasks with their ids, names, stack sizes,
// priorities and entry functions, in id order.
//
// A task whose subsystem is not built yet keeps its row with a null entry: it
// is never started (ROSTER_eStart refuses it, with a log line) and nothing
// pretends to run in its place. The task module gets the rows through
// TASK_vSetTable (ROSTER_vInstall).
#pragma once

#include <array>

#include "runtime/l_task.h"
#include "runtime/lsvc.h"

struct ROSTER_ROW {
  TASK id;
  const char* name;
  U16 u16StackSize;        // bytes on the unit
  PRIORITY priority;       // table scale: lower is more urgent, 100 and above ordinary
  void (*entry)();         // null: the task's subsystem is not built yet
  const char* entry_name;  // the entry function of the unit
};

extern const std::array<ROSTER_ROW, ntasks> g_ROSTER_rows;

// The rows as the task module takes them (row i for task id i + 1).
const TASK_PARAM* ROSTER_psTaskTable();
// Hands the table to the task module; call before TASK_Init.
void ROSTER_vInstall();
// True when the task's subsystem is built (its row has an entry).
bool ROSTER_bBuilt(TASK id);
// Starts a task like L_TASK_Start. A task disabled on the command line is
// skipped silently (0); a task that is not built yet is not started, logged
// as "task %d %s is not built" (0); otherwise "starting task %d %s" is logged
// and the result of L_TASK_Start returned.
ERC ROSTER_eStart(TASK id);
