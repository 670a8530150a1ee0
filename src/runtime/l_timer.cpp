#include "runtime/l_timer.h"

#include <pthread.h>
#include <sched.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <deque>
#include <mutex>
#include <vector>

#include "runtime/l_sched.h"
#include "runtime/l_clock.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"

namespace {

std::array<TIMER_INFO, ntmrs> s_timers;
std::atomic<bool> s_initialized{false};
std::once_flag s_once;

// Guards every TIMER_INFO field that is not atomic, the armed list, the
// delivery queue and s_hold. Semaphores are signalled with it released;
// only L_SEMA_SetPending (a semaphore's mutex) is called under it.
pthread_mutex_t s_mutex = PTHREAD_MUTEX_INITIALIZER;
// Wakes the timer thread: a timer was armed, or deliveries were released.
pthread_cond_t s_cond;
// The armed timers (table records and records kept by their callers), and
// the expiries counted but not yet delivered (at most one entry per timer).
// Never destroyed: the timer thread runs until the process has ended.
std::vector<TIMER_INFO*>& s_armed = *new std::vector<TIMER_INFO*>;
std::deque<TIMER_INFO*>& s_queue = *new std::deque<TIMER_INFO*>;
bool s_hold = false;
// The deadline the timer thread sleeps to (~0: it waits to be woken; 0: it
// is awake). A timer armed for later than this on the same clock needs no
// wake-up: the thread looks at the armed list when it wakes anyway.
U64 s_sleepsTo = 0;

std::atomic<U32> s_firedTotal{0};
std::atomic<U32> s_queuedTotal{0};

const char* state_name(U8 state) {
  switch (state) {
    case TMRST_RUNNING:
      return "running";
    case TMRST_CYCLING:
      return "cycling";
    default:
      return "idle";
  }
}

void disarm(TIMER_INFO* t) {
  if (!t->bArmed) return;
  t->bArmed = false;
  s_armed.erase(std::remove(s_armed.begin(), s_armed.end(), t), s_armed.end());
}

// Forgets an expiry of `t` that is still waiting for delivery.
void unqueue(TIMER_INFO* t) {
  if (t->u8TimerSignal.load() == 0) return;
  s_queue.erase(std::remove(s_queue.begin(), s_queue.end(), t), s_queue.end());
  t->u8TimerSignal.store(0);
}

// Counts the expiries of the armed timers whose deadline has passed and
// queues each such timer once.
void collect_expiries(U64 now) {
  for (size_t i = 0; i < s_armed.size();) {
    TIMER_INFO* t = s_armed[i];
    if (t->u64Deadline > now) {
      ++i;
      continue;
    }
    U32 n = 1;
    if (t->u64Period != 0) {
      // Periods that passed while nobody looked (a virtual jump, a late
      // wake-up) count as expiries and merge into this one delivery.
      const U64 late = (now - t->u64Deadline) / t->u64Period;
      n += static_cast<U32>(std::min<U64>(late, 0xFFFFu));
      t->u64Deadline += static_cast<U64>(n) * t->u64Period;
      ++i;
    } else {
      t->bArmed = false;
      s_armed.erase(s_armed.begin() + static_cast<std::ptrdiff_t>(i));
    }
    t->timer_fired_count.fetch_add(n);
    s_firedTotal.fetch_add(n);
    const U8 before = t->u8TimerSignal.load();
    t->u8TimerSignal.store(static_cast<U8>(std::min<U32>(before + n, 255u)));
    if (before == 0) {
      t->timer_queue_count.fetch_add(1);
      s_queuedTotal.fetch_add(1);
      s_queue.push_back(t);
    }
  }
}

// Delivers the queued expiries. Called with s_mutex held; the semaphore is
// signalled with it released, so that a task holding its own TaskMutex may
// call the timers without a lock-order conflict. A stop that comes after
// the decision below counts as a stop after the delivery.
void deliver() {
  while (!s_hold && !s_queue.empty()) {
    TIMER_INFO* t = s_queue.front();
    s_queue.pop_front();
    t->u8TimerSignal.store(0);
    SEMA sema = 0;
    switch (t->u8TimerState.load()) {
      case TMRST_RUNNING:
        t->u8TimerState.store(TMRST_IDLE);
        sema = t->Semaphore;
        break;
      case TMRST_CYCLING:
        sema = t->Semaphore;
        break;
      default:
        // Stopped or released after the expiry: dropped.
        break;
    }
    if (sema > 0) {
      pthread_mutex_unlock(&s_mutex);
      L_SEMA_Signal(sema);
      pthread_mutex_lock(&s_mutex);
    }
  }
}

void* timer_thread(void*) {
  pthread_detach(pthread_self());
  if (L_SCHED_nApplySelf(98) != 0) {
    svc_log("timer thread: real-time priority refused, ordinary scheduling");
  }
  pthread_mutex_lock(&s_mutex);
  for (;;) {
    collect_expiries(svc_clock::mono_ns());
    deliver();
    U64 next = ~0ull;
    for (const TIMER_INFO* t : s_armed) next = std::min(next, t->u64Deadline);
    if (next == ~0ull || (s_hold && s_armed.empty())) {
      s_sleepsTo = ~0ull;
      svc_clock::wait(&s_cond, &s_mutex);
    } else {
      s_sleepsTo = next;
      svc_clock::wait_until(&s_cond, &s_mutex, next);
    }
    s_sleepsTo = 0;
  }
  return nullptr;
}

bool owned_by_caller(const TIMER_INFO* t) { return t->OwningTaskID == TASK_tOwnerId(); }

TIMER_INFO* allocate_locked() {
  for (TIMER_INFO& t : s_timers) {
    if (t.OwningTaskID == 0) {
      t.OwningTaskID = TASK_tOwnerId();
      t.u8TimerState.store(TMRST_IDLE);
      t.Semaphore = 0;
      return &t;
    }
  }
  return nullptr;
}

U64 ms_to_ns(TICKS ms) { return static_cast<U64>(ms) * 1000000u; }

}  // namespace

BOOLEAN TIMER_bSettledAt(U64 now_ns) {
  pthread_mutex_lock(&s_mutex);
  // The thread sets its next deadline only once it has delivered what was
  // due and is about to wait (0 while it runs); a timer armed since, due
  // already, is not yet taken.
  bool settled = s_sleepsTo > now_ns && s_queue.empty();
  for (const TIMER_INFO* t : s_armed) settled = settled && t->u64Deadline > now_ns;
  pthread_mutex_unlock(&s_mutex);
  return settled ? TRUE : FALSE;
}

void TIMER_Init() {
  static bool thread_running = false;
  std::call_once(s_once, [] {
    svc_clock::cond_init(&s_cond);
    s_armed.reserve(ntmrs + 8);
    thread_running = L_UTILS_threadCreateSimpleThread("timer", timer_thread, nullptr) != 0;
  });
  pthread_mutex_lock(&s_mutex);
  for (TIMER_INFO* t : s_armed) t->bArmed = false;
  s_armed.clear();
  for (TIMER_INFO* t : s_queue) t->u8TimerSignal.store(0);
  s_queue.clear();
  s_hold = false;
  for (TIMER_INFO& t : s_timers) {
    t.u8TimerState.store(TMRST_IDLE);
    t.u8TimerSignal.store(0);
    t.OwningTaskID = 0;
    t.Semaphore = 0;
    t.u64Deadline = 0;
    t.u64Period = 0;
    t.timer_fired_count.store(0);
    t.timer_queue_count.store(0);
  }
  s_firedTotal.store(0);
  s_queuedTotal.store(0);
  pthread_mutex_unlock(&s_mutex);
  // Without the timer thread no timer can be taken.
  s_initialized.store(thread_running, std::memory_order_release);
}

TIMER_INFO* L_TIMER_Allocate() {
  if (!s_initialized.load(std::memory_order_acquire)) return nullptr;
  pthread_mutex_lock(&s_mutex);
  TIMER_INFO* t = allocate_locked();
  pthread_mutex_unlock(&s_mutex);
  return t;
}

TIMER_INFO* L_TIMER_Start(TIMER_INFO* t, TICKS tStart, TICKS tRecur, SEMA sema) {
  if (!s_initialized.load(std::memory_order_acquire)) return nullptr;
  pthread_mutex_lock(&s_mutex);
  if (t == nullptr) t = allocate_locked();
  if (t == nullptr || !owned_by_caller(t)) {
    pthread_mutex_unlock(&s_mutex);
    return nullptr;
  }
  disarm(t);
  t->u8TimerState.store(TMRST_IDLE);
  // An expiry of the previous arming must not count for this one.
  unqueue(t);
  if (sema >= 0) t->Semaphore = sema;
  if (t->Semaphore > 0) L_SEMA_SetPending(t->Semaphore);
  const SEMA now_sema = tStart == 0 ? t->Semaphore : 0;
  if (tStart != 0 || tRecur != 0) {
    const TICKS first = tStart != 0 ? tStart : tRecur;
    t->u8TimerState.store(tRecur != 0 ? TMRST_CYCLING : TMRST_RUNNING);
    t->u64Deadline = svc_clock::mono_ns() + ms_to_ns(first);
    t->u64Period = ms_to_ns(tRecur);
    t->bArmed = true;
    s_armed.push_back(t);
    // On the virtual clock the thread is always woken: it may still sleep
    // towards a deadline of the host's clock, taken before the clock turned
    // virtual, which a virtual deadline cannot be compared with.
    if (t->u64Deadline < s_sleepsTo || svc_clock::is_virtual()) svc_clock::notify(&s_cond);
  }
  pthread_mutex_unlock(&s_mutex);
  // No first delay: the semaphore is signalled now (the period, if any,
  // starts now as well).
  if (now_sema > 0) L_SEMA_Signal(now_sema);
  return t;
}

ERC L_TIMER_Stop(TIMER_INFO* t) {
  if (t == nullptr) return -lsTIMER_ILLEGAL;
  pthread_mutex_lock(&s_mutex);
  ERC rc = 0;
  if (!owned_by_caller(t)) {
    rc = -lsTIMER_ILLEGAL;
  } else if (t->u8TimerState.load() == TMRST_IDLE) {
    rc = -lsTIMER_INACTIVE;
  } else {
    disarm(t);
    t->u8TimerState.store(TMRST_IDLE);
  }
  pthread_mutex_unlock(&s_mutex);
  return rc;
}

ERC L_TIMER_Release(TIMER_INFO* t) {
  if (!s_initialized.load(std::memory_order_acquire)) return -lsTIMER_UNINIT;
  if (t == nullptr) return -lsTIMER_ILLEGAL;
  pthread_mutex_lock(&s_mutex);
  ERC rc = 0;
  if (!owned_by_caller(t)) {
    rc = -lsTIMER_ILLEGAL;
  } else {
    disarm(t);
    t->u8TimerState.store(TMRST_IDLE);
    t->OwningTaskID = 0;
  }
  pthread_mutex_unlock(&s_mutex);
  return rc;
}

TICKS L_TIMER_GetRemaining(TIMER_INFO* t) {
  if (t == nullptr) return 0;
  pthread_mutex_lock(&s_mutex);
  TICKS left = 0;
  if (t->u8TimerState.load() != TMRST_IDLE && t->bArmed) {
    const U64 now = svc_clock::mono_ns();
    if (t->u64Deadline > now) {
      itimerspec its{};
      its.it_value = svc_clock::to_timespec(t->u64Deadline - now);
      left = L_CLOCK_ScanTimerspec(&its);
    }
  }
  pthread_mutex_unlock(&s_mutex);
  return left;
}

TICKS L_TIMER_GetElapsed(TICKS* ptrTicks) {
  const TICKS now = static_cast<TICKS>(L_CLOCK_qwGetTimeInTicks());
  if (ptrTicks == nullptr) return 0;
  const TICKS elapsed = now - *ptrTicks;
  *ptrTicks = now;
  return elapsed;
}

ERC L_TIMER_InitTimer(TIMER_INFO* t, TASK owner) {
  if (t == nullptr) return -lsTIMER_ILLEGAL;
  pthread_mutex_lock(&s_mutex);
  disarm(t);
  unqueue(t);
  t->u8TimerState.store(TMRST_IDLE);
  t->OwningTaskID = owner != 0 ? owner : TASK_tOwnerId();
  t->Semaphore = 0;
  t->u64Deadline = 0;
  t->u64Period = 0;
  t->timer_fired_count.store(0);
  t->timer_queue_count.store(0);
  pthread_mutex_unlock(&s_mutex);
  return 0;
}

void L_TIMER_Debug() {
  pthread_mutex_lock(&s_mutex);
  svc_log("timer information (%d total %d fired %d queued)", static_cast<int>(ntmrs),
          static_cast<int>(s_firedTotal.load()), static_cast<int>(s_queuedTotal.load()));
  for (size_t i = 0; i < s_timers.size(); ++i) {
    const TIMER_INFO& t = s_timers[i];
    const TASK owner = TASK_tPublicId(t.OwningTaskID);
    const SEMA sema = t.Semaphore >= 0 && t.Semaphore <= nsemas ? t.Semaphore : 0;
    svc_log("  %02d: %s %squeued owner task #%d (%s) semaphore #%d (%s) fired %d queued %d", static_cast<int>(i + 1),
            state_name(t.u8TimerState.load()), t.u8TimerSignal.load() != 0 ? "" : "not ", static_cast<int>(owner),
            str_tasks[static_cast<size_t>(owner)], static_cast<int>(sema), str_semaphores[static_cast<size_t>(sema)],
            static_cast<int>(t.timer_fired_count.load()), static_cast<int>(t.timer_queue_count.load()));
  }
  pthread_mutex_unlock(&s_mutex);
}

void TIMER_vHoldDeliveries(bool hold) {
  pthread_mutex_lock(&s_mutex);
  s_hold = hold;
  svc_clock::notify(&s_cond);
  pthread_mutex_unlock(&s_mutex);
}
