// Tasks: the threads created from the task table, their control blocks, and
// the per-thread sleep and wake-up that the semaphores build on.
//
// Ids 1 to 73 are the table's tasks; 74 (MAINTHREAD) is the main thread and,
// as far as L_TASK_GetID is concerned, every thread that is not a task. For
// ownership and wake-ups, however, every such thread has an identity of its
// own (see TASK_tOwnerId): two plain threads never share a mutex or a sleep.
#pragma once

#include <pthread.h>
#include <sys/time.h>

#include <array>
#include <atomic>
#include <ctime>

#include "runtime/lsvc.h"

// One row of the task table.
struct TASK_PARAM {
  U16 TParamStackSize;      // bytes on the unit; the host scales it (see L_TASK_Start)
  PRIORITY TParamPriority;  // lower is more urgent; 100 and above: ordinary scheduling
  void (*TParamStartFunction)();
};

// The control block of a task (ids 1 to 74) or of a plain thread's own identity.
struct TASK_INFO {
  TASK_PARAM TaskParam{};  // priority replaced by the converted POSIX priority
  // 0 until the task is started; for block 74 the main thread.
  std::atomic<pthread_t> ThreadID{0};
  pthread_mutex_t TaskMutex;  // recursive; held while evaluating and waiting on semaphores
  pthread_condattr_t TaskCondAttr;
  pthread_cond_t TaskCond;  // monotonic clock; the thread sleeps and is woken on it
  void* TaskStackPtr = nullptr;
  size_t TaskStackSize = 0;  // bytes of TaskStackPtr (the host's scaled size)
  // Run-time accounting, written by the owning thread (and cleared by
  // TASK_Init), read by the debug dump: guarded by the task module's
  // accounting mutex.
  int active_count = 0;
  timeval activ_time{};
  timeval accum_time{};
  // Set by L_TASK_Terminate of another task: the task ends at its next wait.
  std::atomic<bool> bTerminate{false};
  // True from the thread's creation until it has ended.
  std::atomic<bool> bAlive{false};
};

// The task-disabled flags of the command line ("task_flush", "task_add",
// "task_rem"), indexed by task id - 1. Written by main before any task starts.
extern std::array<std::atomic<BOOLEAN>, ntasks> task_disabled;

// Gives the task table (ntasks rows, row i for task id i + 1) to TASK_Init.
// The table lives in the application's roster (src/app), which the runtime
// does not link against: main calls this before TASK_Init; tests pass their
// own table. Without a table every task has an empty row and cannot start.
void TASK_vSetTable(const TASK_PARAM* table);

// Creates the 74 control blocks, the start handshake and the SIGUSR2 handler.
// The calling thread becomes block 74 (MAINTHREAD).
void TASK_Init();
ERC L_TASK_Start(TASK task);
// Joins the threads of tasks that have ended (a task's thread is otherwise
// joined when the task starts again): a test that ran a task to its end
// leaves no ended thread behind.
void L_TASK_vReapEnded();
// The id of the task run by `thread` (0: the calling thread); 74 for a thread
// that is not a task, and before TASK_Init.
TASK L_TASK_GetID(pthread_t thread);
ERC L_TASK_LockMutex(TASK task);
ERC L_TASK_UnlockMutex(TASK task);
ERC L_TASK_SignalConditional(TASK task);
// Both expect the caller to hold the task's TaskMutex.
ERC L_TASK_WaitConditional(TASK task);
ERC L_TASK_WaitConditionalTimed(TASK task, const timespec* deadline);
PRIORITY L_TASK_GetPriority(TASK task);
ERC L_TASK_SetPriority(TASK task, PRIORITY priority);
// Ends a task. A task ending itself never returns. Another task is asked to
// end and does so at its next semaphore wait (woken if it sleeps in one) or
// at the end of its next L_CLOCK_Sleep; its id is free for L_TASK_Start once
// it has ended (until then the start gives -10). SIGUSR2 still ends a
// thread at once (TASK_Exit).
ERC L_TASK_Terminate(TASK task);
// The SIGUSR2 handler: ends the calling thread.
void TASK_Exit(int signo);
void L_TASK_Activate();
void L_TASK_Deactivate();
void L_TASK_Debug();

// ---- Identities for ownership and wake-ups ----
// The calling thread's own identity: its task id (1 to 73), 74 for the main
// thread, or an id above 74 that belongs to this plain thread alone.
// Mutex owners, timer owners and semaphore waiters are recorded with it.
TASK TASK_tOwnerId();
// The id an identity shows to the outside: ids above 74 show as 74.
inline TASK TASK_tPublicId(TASK owner) { return owner > MAINTHREAD ? MAINTHREAD : owner; }
// The control block of an identity (task, main thread or plain thread), or
// null when it has none (or before TASK_Init for ids 1 to 74).
TASK_INFO* TASK_psBlock(TASK owner);
// Sleeps and wake-ups on an identity's block; the caller holds its TaskMutex.
// A non-null deadline is absolute on the service clock (nanoseconds).
// Returns 0 when woken, -lsTIMEOUT when the deadline passed.
ERC TASK_eWait(TASK_INFO* block, const U64* deadline_ns);
void TASK_vWake(TASK_INFO* block);
// True when the calling task has been asked to end (L_TASK_Terminate);
// the service layer's waits then end the thread.
bool TASK_bTerminateRequested();
// Ends the calling thread as TASK_Exit does (used when a wait sees the request).
[[noreturn]] void TASK_vExitSelf();

// The stack the host gives a task whose table asks for `table_bytes`:
// the table's size plus the 16384 bytes every task gets, scaled for 64-bit
// frames (and the sanitizers' larger frames), at least PTHREAD_STACK_MIN.
size_t TASK_zHostStackSize(U32 table_bytes);
