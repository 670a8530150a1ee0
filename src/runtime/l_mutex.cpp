/*
 * Implements task-owned, nestable locks on top of a pthread mutex and condition per entry. The
 * pthread mutex is held just for the bookkeeping, while ownership between lock and unlock is the
 * task id in OwningTaskID, with 0 for free. The lock calls share one routine that sleeps on the
 * condition, and the outermost unlock clears the owner and signals it. MUTEX_Init must come first,
 * since ids are refused until then.
 */
#include "runtime/l_mutex.h"

#include <array>
#include <mutex>

#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"

namespace {

// Index = mutex id; entry 0 unused.
std::array<MUTEX_INFO, nres + 1> s_mutexes;
std::atomic<bool> s_initialized{false};
std::once_flag s_once;

MUTEX_INFO* rec(MUTEX m) {
  if (m < 1 || m > nres || !s_initialized.load(std::memory_order_acquire)) return nullptr;
  return &s_mutexes[static_cast<size_t>(m)];
}

// The common path of the three lock calls. `deadline_ns`: null waits
// without limit; `try_only` does not wait at all.
ERC lock(MUTEX m, bool try_only, const U64* deadline_ns) {
  MUTEX_INFO* r = rec(m);
  if (r == nullptr) return -lsMUTEX_INVALID;
  const TASK me = TASK_tOwnerId();
  pthread_mutex_lock(&r->MutexStruct);
  // -lsMUTEX_NESTED reports a lock that was granted. Lock, lock, unlock, unlock by one task
  // returns 0, nested, nested, 0, with NestLevel going 1, 2, 1, 0.
  if (r->OwningTaskID.load() == me) {
    // Nesting is counted: this lock needs its own unlock too.
    r->NestLevel++;
    pthread_mutex_unlock(&r->MutexStruct);
    return -lsMUTEX_NESTED;
  }
  while (r->OwningTaskID.load() != 0) {
    if (try_only) {
      pthread_mutex_unlock(&r->MutexStruct);
      return -lsMUTEX_BUSY;
    }
    r->u32Waiters++;
    bool in_time = true;
    if (deadline_ns == nullptr) {
      svc_clock::wait(&r->MutexCond, &r->MutexStruct);
    } else {
      in_time = svc_clock::wait_until(&r->MutexCond, &r->MutexStruct, *deadline_ns);
    }
    r->u32Waiters--;
    // A time-out fails the call only if the mutex is still owned; if it became free meanwhile, the
    // loop ends and the caller takes it. A wake in time that finds a new owner waits again towards
    // the same deadline.
    if (!in_time && r->OwningTaskID.load() != 0) {
      pthread_mutex_unlock(&r->MutexStruct);
      return -lsMUTEX_BUSY;
    }
  }
  r->OwningTaskID.store(me);
  r->NestLevel = 1;
  pthread_mutex_unlock(&r->MutexStruct);
  return 0;
}

}  // namespace

void MUTEX_Init() {
  // The pthread objects are created once per process, while the loop below runs on every call and
  // forces all mutexes free. A task that held one before such a reset gets -lsMUTEX_BUSY from its
  // unlock.
  std::call_once(s_once, [] {
    for (MUTEX_INFO& r : s_mutexes) {
      pthread_mutex_init(&r.MutexStruct, nullptr);
      svc_clock::cond_init(&r.MutexCond);
    }
  });
  for (MUTEX_INFO& r : s_mutexes) {
    pthread_mutex_lock(&r.MutexStruct);
    r.OwningTaskID.store(0);
    r.NestLevel = 0;
    // Sleeping lockers must learn that the owner is gone. u32Waiters is left alone because each
    // sleeper takes its own count back when it wakes.
    svc_clock::notify(&r.MutexCond);
    pthread_mutex_unlock(&r.MutexStruct);
  }
  s_initialized.store(true, std::memory_order_release);
}

ERC L_MUTEX_Lock(MUTEX m) { return lock(m, true, nullptr); }

ERC L_MUTEX_LockWait(MUTEX m) { return lock(m, false, nullptr); }

ERC L_MUTEX_LockTime(MUTEX m, TICKS ticks) {
  const U64 deadline = svc_clock::mono_ns() + static_cast<U64>(ticks) * 1000000u;
  return lock(m, false, &deadline);
}

ERC L_MUTEX_Unlock(MUTEX m) {
  MUTEX_INFO* r = rec(m);
  if (r == nullptr) return -lsMUTEX_INVALID;
  const TASK me = TASK_tOwnerId();
  pthread_mutex_lock(&r->MutexStruct);
  // Only the owning task may unlock; for others the owner and nest level stay as they are.
  if (r->OwningTaskID.load() != me) {
    pthread_mutex_unlock(&r->MutexStruct);
    return -lsMUTEX_BUSY;
  }
  ERC rc = -lsMUTEX_NESTED;
  if (--r->NestLevel == 0) {
    r->OwningTaskID.store(0);
    svc_clock::notify(&r->MutexCond);
    rc = 0;
  }
  pthread_mutex_unlock(&r->MutexStruct);
  return rc;
}

TASK L_MUTEX_GetOwnerTaskID(MUTEX m) {
  const MUTEX_INFO* r = rec(m);
  if (r == nullptr) return -lsMUTEX_INVALID;
  // Read without the pthread mutex, so the answer can be out of date by the time the caller uses
  // it.
  return TASK_tPublicId(r->OwningTaskID.load());
}

U32 MUTEX_u32Waiters(MUTEX m) {
  MUTEX_INFO* r = rec(m);
  if (r == nullptr) return 0;
  pthread_mutex_lock(&r->MutexStruct);
  const U32 n = r->u32Waiters;
  pthread_mutex_unlock(&r->MutexStruct);
  return n;
}

void L_MUTEX_Debug() {
  if (!s_initialized.load(std::memory_order_acquire)) return;
  svc_log("mutex information (%d total)", static_cast<int>(nres));
  for (MUTEX m = 1; m <= nres; ++m) {
    const MUTEX_INFO& r = s_mutexes[static_cast<size_t>(m)];
    const TASK owner = TASK_tPublicId(r.OwningTaskID.load());
    // The mutex.lock column is derived from the owner, 1 when there is one, and does not show the
    // state of the pthread mutex.
    svc_log("  %02d %s: task #%d (%s) nest %d mutex.lock %d", static_cast<int>(m), str_mutexes[static_cast<size_t>(m)],
            static_cast<int>(owner), str_tasks[static_cast<size_t>(owner)], static_cast<int>(r.NestLevel),
            owner != 0 ? 1 : 0);
  }
}
