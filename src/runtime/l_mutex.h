// Numbered mutexes (RES_DATABASE 1 ... RES_NMEA2000_STACK 119): recursive for
// their owner, who alone may unlock them. Owners are identities of
// TASK_tOwnerId, so two plain threads are two owners.
#pragma once

#include <pthread.h>

#include <atomic>

#include "runtime/lsvc.h"
#include "runtime/types.h"

// The mutex is held while OwningTaskID is not 0. MutexStruct guards the
// record for the short time a call looks at it; waiters for the mutex sleep
// on MutexCond (a monotonic-clock condition, so timed locks run on the
// service clock, virtual in tests).
struct MUTEX_INFO {
  std::atomic<TASK> OwningTaskID{0};  // owner identity (TASK_tOwnerId), 0 when free
  U32 NestLevel = 0;
  U32 u32Waiters = 0;           // threads sleeping in LockWait or LockTime
  pthread_mutex_t MutexStruct;  // guards OwningTaskID changes, NestLevel and u32Waiters
  pthread_cond_t MutexCond;     // signalled when the mutex becomes free
};

void MUTEX_Init();
ERC L_MUTEX_Lock(MUTEX mutex);
ERC L_MUTEX_LockWait(MUTEX mutex);
ERC L_MUTEX_LockTime(MUTEX mutex, TICKS ticks);
ERC L_MUTEX_Unlock(MUTEX mutex);
// The owner's id (74 for a thread that is not a task), 0 when free, or -21.
TASK L_MUTEX_GetOwnerTaskID(MUTEX mutex);
void L_MUTEX_Debug();
// How many threads sleep for the mutex now (0 for an invalid id).
U32 MUTEX_u32Waiters(MUTEX mutex);

// Holds a numbered mutex for a scope: the one guard of the service layer's
// mutexes. The plain form waits as long as it takes; the timed form may give
// up, and then held() is FALSE and nothing is unlocked at the end. A lock
// nested inside the owner's own counts as held and is unlocked like any other
// (the mutex keeps its own count).
class MutexGuard {
 public:
  explicit MutexGuard(MUTEX mutex) : m_mutex(mutex), m_held(taken(L_MUTEX_LockWait(mutex))) {}
  MutexGuard(MUTEX mutex, TICKS ticks) : m_mutex(mutex), m_held(taken(L_MUTEX_LockTime(mutex, ticks))) {}
  ~MutexGuard() {
    if (m_held) L_MUTEX_Unlock(m_mutex);
  }
  MutexGuard(const MutexGuard&) = delete;
  MutexGuard& operator=(const MutexGuard&) = delete;

  bool held() const { return m_held; }

 private:
  static bool taken(ERC rc) { return rc == 0 || rc == -lsMUTEX_NESTED; }

  MUTEX m_mutex;
  bool m_held;
};
