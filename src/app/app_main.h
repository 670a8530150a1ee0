// The process entry and the start of the tasks.
#pragma once

#include <array>

#include "runtime/lsvc.h"

// One binding of a task's mailbox to the semaphore it waits on.
struct MBOX_BINDING {
  MBOX mbox;
  SEMA sema;
};

// The 54 bindings Main makes before the first task starts, in their order.
extern const std::array<MBOX_BINDING, 54> g_APP_mailboxBindings;

// The tasks Main starts after the start-up task has finished its own
// starts, in their order.
extern const std::array<TASK, 28> g_APP_laterTasks;

// The body of main: reads the options, logs the start, creates the service
// tables and runs Main. Ends only through an exit status.
int APP_nMain(int argc, char** argv);

// Prepares the shared state, binds the mailboxes and starts the tasks; then
// idles for ever. Never returns.
[[noreturn]] void Main();

// Prints every service table (the debug dump's body): tasks, timers,
// semaphores, queues, mutexes, mailboxes, memory partitions.
void APP_vDumpServiceTables();
