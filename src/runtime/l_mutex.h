// Numbered mutexes (RES_DATABASE 1 ... RES_NMEA2000_STACK 119): recursive for
// their owner, who alone may unlock them. Owners are identities of
// TASK_tOwnerId, so two plain threads are two owners.
#pragma once

#include <pthread.h>

#include <atomic>

#include "runtime/lsvc.h"
#include "runtime/types.h"

struct MUTEX_INFO {
  // Only the owner writes its own identity here; read without the lock.
  std::atomic<TASK> OwningTaskID{0};
  U32 NestLevel = 0;  // written by the owner only
  pthread_mutex_t MutexStruct;  // plain; held while NestLevel > 0
};

void MUTEX_Init();
ERC L_MUTEX_Lock(MUTEX mutex);
ERC L_MUTEX_LockWait(MUTEX mutex);
ERC L_MUTEX_LockTime(MUTEX mutex, TICKS ticks);
ERC L_MUTEX_Unlock(MUTEX mutex);
// The owner's id (74 for a thread that is not a task), 0 when free, or -21.
TASK L_MUTEX_GetOwnerTaskID(MUTEX mutex);
void L_MUTEX_Debug();
