// Event semaphores: numbered flags, set or clear, with at most one waiting
// task each. A task's main loop waits on a zero-terminated list of them and
// learns which one fired; the oldest signal is served first.
#pragma once

#include <pthread.h>

#include <atomic>

#include "runtime/lsvc.h"
#include "runtime/types.h"

// u8SemaState bits.
inline constexpr U8 SEMA_STATE_WAITING = 0x01;
inline constexpr U8 SEMA_STATE_SIGNALLED = 0x02;

struct SEMA_INFO {
  // 0 pending, 1 waiting, 2 done, 3 reset. Written under SemaMutex; the
  // waiter re-reads the signalled bit under its own TaskMutex.
  std::atomic<U8> u8SemaState{0};
  TASK WaitingTaskID = 0;     // the waiter's own identity (TASK_tOwnerId), 0 when none
  U64 u64FireTimestamp = 0;   // service clock, ns, at the last signal
  U64 u64FireSequence = 0;    // order of signals that carry the same time stamp
  pthread_mutex_t SemaMutex;  // guards the fields above
};

void SEMA_Init();
ERC L_SEMA_Signal(SEMA sema);
// `list` ends with 0.
ERC L_SEMA_SignalMultiple(const SEMA* list);
ERC L_SEMA_SetPending(SEMA sema);
ERC L_SEMA_SetPendingMultiple(const SEMA* list);
ERC L_SEMA_Wait(SEMA sema);
ERC L_SEMA_WaitTicks(SEMA sema, TICKS ticks);
ERC L_SEMA_WaitSeconds(SEMA sema, S32 seconds);
// Returns the id of the semaphore taken, or a negative code.
SEMA L_SEMA_WaitMultiple(const SEMA* list);
// The waiting task's id (74 for any thread that is not a task); -5 when
// nobody waits and it is signalled, -4 when nobody waits and it is not.
TASK L_SEMA_GetWaitingTaskID(SEMA sema);
void L_SEMA_Debug();

// The wait behind every wait call: `deadline_ns` absolute on the service
// clock, or null for no limit. Returns the semaphore taken or a negative code.
SEMA SEMA_WaitInternal(const SEMA* list, const U64* deadline_ns);
