/*
 * Keeps one latched flag per semaphore and lets a thread sleep until one of several is set.
 * L_SEMA_Signal sets the flag, stamps it with time and sequence, and wakes the waiter recorded in
 * the semaphore. The wait calls end in SEMA_WaitInternal, which claims every listed semaphore,
 * sleeps on the calling thread's own task block and takes the oldest signal. The lock order is
 * SemaMutex before TaskMutex, and several SemaMutexes in ascending id. SEMA_Init has to run first,
 * since until then every id is invalid.
 */
#include "runtime/l_sema.h"

#include <algorithm>
#include <array>
#include <mutex>
#include <vector>

#include "runtime/l_clock.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"

namespace {

// Index = semaphore id; entry 0 unused.
std::array<SEMA_INFO, nsemas + 1> s_semas;
std::atomic<bool> s_initialized{false};
std::once_flag s_once;
// Orders signals that carry the same time stamp (the virtual clock stands
// still between advances), so that the oldest event is still served first.
std::atomic<U64> s_sequence{0};

bool valid(SEMA s) { return s >= 1 && s <= nsemas && s_initialized.load(std::memory_order_acquire); }

// Does no range check; the id must have passed valid() or come from an IdList.
SEMA_INFO& rec(SEMA s) { return s_semas[static_cast<size_t>(s)]; }

// The valid ids of a zero-terminated list, each once, in list order. Lists
// are short (a task's mailbox, timer and event semaphores): they fit in the
// inline store, so a wait takes no heap memory; longer lists spill over.
class IdList {
 public:
  // Returns false when the list is missing or holds no valid id.
  bool collect(const SEMA* list) {
    if (list == nullptr) return false;
    for (const SEMA* p = list; *p != 0; ++p) {
      // Invalid ids are skipped without an error. Duplicates must go, because a wait locks each
      // listed SemaMutex and a second lock of the same one would hang: 7, 3, 7, 0 gives 7, 3 when
      // both are valid.
      if (valid(*p) && !contains(*p)) push(*p);
    }
    return size_ != 0;
  }
  size_t size() const { return size_; }
  SEMA* begin() { return data(); }
  SEMA* end() { return data() + size_; }

 private:
  // An empty spill_ means the ids are still in the inline store, so they always lie in one
  // contiguous run.
  SEMA* data() { return spill_.empty() ? inline_.data() : spill_.data(); }
  bool contains(SEMA s) { return std::find(begin(), end(), s) != end(); }
  void push(SEMA s) {
    if (size_ < inline_.size()) {
      inline_[size_++] = s;
      return;
    }
    // Reached first by the 33rd id: the 32 inline ones are copied over, and from then on the
    // vector holds the whole list.
    if (spill_.empty()) spill_.assign(inline_.begin(), inline_.end());
    spill_.push_back(s);
    ++size_;
  }
  std::array<SEMA, 32> inline_{};
  std::vector<SEMA> spill_;
  size_t size_ = 0;
};

const char* state_name(U8 state) {
  static constexpr std::array<const char*, 4> kNames = {"pending", "waiting", "done", "reset"};
  return kNames[state & 3u];
}

}  // namespace

void SEMA_Init() {
  // The mutexes are created once only; a repeated SEMA_Init clears the states under them, as
  // initialising a live mutex again is undefined.
  std::call_once(s_once, [] {
    for (SEMA_INFO& r : s_semas) pthread_mutex_init(&r.SemaMutex, nullptr);
  });
  for (SEMA_INFO& r : s_semas) {
    pthread_mutex_lock(&r.SemaMutex);
    r.u8SemaState.store(0);
    r.WaitingTaskID = 0;
    r.u64FireTimestamp = 0;
    r.u64FireSequence = 0;
    pthread_mutex_unlock(&r.SemaMutex);
  }
  s_initialized.store(true, std::memory_order_release);
}

ERC L_SEMA_Signal(SEMA s) {
  if (!valid(s)) return -lsSEMA_INVALID;
  SEMA_INFO& r = rec(s);
  pthread_mutex_lock(&r.SemaMutex);
  const U8 state = r.u8SemaState.load();
  // A flag, not a counter: a second signal before the first is taken is reported as overrun and
  // keeps the first one's time, so the event's age is not lost.
  if ((state & SEMA_STATE_SIGNALLED) != 0) {
    pthread_mutex_unlock(&r.SemaMutex);
    return -lsSEMA_OVERRUN;
  }
  r.u64FireTimestamp = L_CLOCK_qwGetTimeInNans();
  r.u64FireSequence = ++s_sequence;
  // Keeps the waiting bit: 0 becomes 2 and 1 becomes 3.
  r.u8SemaState.store(static_cast<U8>(state | SEMA_STATE_SIGNALLED));
  if ((state & SEMA_STATE_WAITING) != 0) {
    // Under the waiter's TaskMutex: the wake-up cannot fall between the
    // waiter's test of the signalled bit and its sleep.
    TASK_INFO* waiter = TASK_psBlock(r.WaitingTaskID);
    // Null when the waiter was a plain thread whose block has gone back to the pool.
    if (waiter != nullptr) {
      pthread_mutex_lock(&waiter->TaskMutex);
      TASK_vWake(waiter);
      pthread_mutex_unlock(&waiter->TaskMutex);
    }
  }
  pthread_mutex_unlock(&r.SemaMutex);
  return 0;
}

ERC L_SEMA_SignalMultiple(const SEMA* list) {
  IdList ids;
  if (!ids.collect(list)) return -lsSEMA_INVALID;
  // Individual results are dropped, so one semaphore in overrun does not stop the rest. The
  // signals are separate steps, and a waiter may wake after the first.
  for (SEMA s : ids) L_SEMA_Signal(s);
  return 0;
}

ERC L_SEMA_SetPending(SEMA s) {
  if (!valid(s)) return -lsSEMA_INVALID;
  SEMA_INFO& r = rec(s);
  pthread_mutex_lock(&r.SemaMutex);
  const U8 state = r.u8SemaState.load();
  // With a waiter the signal stays, so 2 becomes 0 but 3 remains 3. SEMA_WaitInternal depends on
  // this: once it has seen a signal it expects to find one after retaking the mutexes.
  if ((state & SEMA_STATE_WAITING) == 0) {
    r.u8SemaState.store(static_cast<U8>(state & ~SEMA_STATE_SIGNALLED));
  }
  pthread_mutex_unlock(&r.SemaMutex);
  return 0;
}

ERC L_SEMA_SetPendingMultiple(const SEMA* list) {
  IdList ids;
  if (!ids.collect(list)) return -lsSEMA_INVALID;
  for (SEMA s : ids) L_SEMA_SetPending(s);
  return 0;
}

SEMA SEMA_WaitInternal(const SEMA* list, const U64* deadline_ns) {
  const TASK me = TASK_tOwnerId();
  TASK_INFO* self = TASK_psBlock(me);
  if (self == nullptr) return -lsTASK_INVALID;
  IdList ids;
  if (!ids.collect(list)) return -lsSEMA_INVALID;
  // The mutexes are taken in ascending id order, whatever the list's order,
  // so that two waiters with overlapping lists cannot deadlock.
  IdList lock_order = ids;
  std::sort(lock_order.begin(), lock_order.end());
  auto lock_all = [&] {
    for (SEMA s : lock_order) pthread_mutex_lock(&rec(s).SemaMutex);
  };
  auto unlock_all = [&] {
    for (SEMA* it = lock_order.end(); it != lock_order.begin();) {
      pthread_mutex_unlock(&rec(*--it).SemaMutex);
    }
  };

  lock_all();
  // All are tested before any is marked, so a conflict leaves no semaphore claimed by this call.
  for (SEMA s : ids) {
    if ((rec(s).u8SemaState.load() & SEMA_STATE_WAITING) != 0) {
      unlock_all();
      return -lsSEMA_WAIT_CONFLICT;
    }
  }
  for (SEMA s : ids) {
    SEMA_INFO& r = rec(s);
    r.WaitingTaskID = me;
    r.u8SemaState.store(static_cast<U8>(r.u8SemaState.load() | SEMA_STATE_WAITING));
  }
  // Taken before the SemaMutexes are released: a signaller that now sees the waiting bit has to
  // get this mutex before it can send the wake-up.
  pthread_mutex_lock(&self->TaskMutex);
  unlock_all();

  auto any_signalled = [&] {
    return std::any_of(ids.begin(), ids.end(),
                       [](SEMA s) { return (rec(s).u8SemaState.load() & SEMA_STATE_SIGNALLED) != 0; });
  };
  SEMA result = 0;
  bool terminate = false;
  for (;;) {
    // Tested before termination and deadline, so a semaphore already signalled is taken even when
    // the limit is 0 or has passed.
    if (any_signalled()) break;
    if (self->bTerminate.load()) {
      terminate = true;
      break;
    }
    if (deadline_ns != nullptr && svc_clock::mono_ns() >= *deadline_ns) {
      result = -lsTIMEOUT;
      break;
    }
    // The return code is not needed, because the loop tests signal, termination and deadline again
    // after each wake-up.
    TASK_eWait(self, deadline_ns);
  }
  // Released before the SemaMutexes are taken again; holding it would reverse the order used by
  // L_SEMA_Signal and could deadlock.
  pthread_mutex_unlock(&self->TaskMutex);

  lock_all();
  if (result == 0 && !terminate) {
    // The oldest signal first; on equal times the first in the list.
    SEMA_INFO* best = nullptr;
    for (SEMA s : ids) {
      SEMA_INFO& r = rec(s);
      if ((r.u8SemaState.load() & SEMA_STATE_SIGNALLED) == 0) continue;
      // Two signals stamped 100 with sequences 8 and 5: the one with 5 wins, wherever it stands in
      // the list.
      if (best == nullptr || r.u64FireTimestamp < best->u64FireTimestamp ||
          (r.u64FireTimestamp == best->u64FireTimestamp && r.u64FireSequence < best->u64FireSequence)) {
        best = &r;
        result = s;
      }
    }
    // Only the chosen signal is used up; the others keep their bit and are found by the next wait.
    best->u8SemaState.store(static_cast<U8>(best->u8SemaState.load() & ~SEMA_STATE_SIGNALLED));
  }
  for (SEMA s : ids) {
    SEMA_INFO& r = rec(s);
    r.WaitingTaskID = 0;
    // After a timeout, a signal that arrived since the last test survives: 3 becomes 2, and the
    // next wait takes it.
    r.u8SemaState.store(static_cast<U8>(r.u8SemaState.load() & ~SEMA_STATE_WAITING));
  }
  unlock_all();
  // Ends the thread and does not return, so it must come after the claims are dropped and every
  // mutex is released.
  if (terminate) TASK_vExitSelf();
  return result;
}

namespace {
ERC wait_one(SEMA s, const U64* deadline_ns) {
  const SEMA list[2] = {s, 0};
  if (!valid(s)) return -lsSEMA_INVALID;
  const SEMA r = SEMA_WaitInternal(list, deadline_ns);
  // A positive result is the semaphore's id, which the single waits report as 0; negative codes
  // pass through.
  return r > 0 ? 0 : r;
}
}  // namespace

ERC L_SEMA_Wait(SEMA s) { return wait_one(s, nullptr); }

ERC L_SEMA_WaitTicks(SEMA s, TICKS ticks) {
  // A tick is one millisecond; 0 ticks makes this a poll that returns -lsTIMEOUT unless the
  // semaphore is already signalled.
  const U64 deadline = svc_clock::mono_ns() + static_cast<U64>(ticks) * 1000000u;
  return wait_one(s, &deadline);
}

ERC L_SEMA_WaitSeconds(SEMA s, S32 seconds) {
  // A negative time counts as 0; converted directly it would become an enormous unsigned limit.
  const U64 secs = seconds > 0 ? static_cast<U64>(seconds) : 0u;
  const U64 deadline = svc_clock::mono_ns() + secs * 1000000000u;
  return wait_one(s, &deadline);
}

SEMA L_SEMA_WaitMultiple(const SEMA* list) { return SEMA_WaitInternal(list, nullptr); }

TASK L_SEMA_GetWaitingTaskID(SEMA s) {
  if (!valid(s)) return -lsSEMA_INVALID;
  SEMA_INFO& r = rec(s);
  pthread_mutex_lock(&r.SemaMutex);
  const U8 state = r.u8SemaState.load();
  TASK result;
  if ((state & SEMA_STATE_WAITING) != 0) {
    result = TASK_tPublicId(r.WaitingTaskID);
  } else {
    // With nobody waiting, state 2 gives -lsSEMA_DONE and state 0 gives -lsSEMA_PENDING; the
    // signal is looked at, not taken.
    result = (state & SEMA_STATE_SIGNALLED) != 0 ? -lsSEMA_DONE : -lsSEMA_PENDING;
  }
  pthread_mutex_unlock(&r.SemaMutex);
  return result;
}

void L_SEMA_Debug() {
  if (!s_initialized.load(std::memory_order_acquire)) return;
  svc_log("semaphore information (%d total)", static_cast<int>(nsemas));
  for (SEMA s = 1; s <= nsemas; ++s) {
    SEMA_INFO& r = rec(s);
    const TASK waiter = TASK_tPublicId(r.WaitingTaskID);
    // The time shown is that of the last signal and stays after a wait has taken it; 0 means none
    // since SEMA_Init.
    svc_log("  %02d %s: %s task #%d (%s) fired at %lld mutex.lock %d", static_cast<int>(s),
            str_semaphores[static_cast<size_t>(s)], state_name(r.u8SemaState.load()), static_cast<int>(waiter),
            str_tasks[static_cast<size_t>(waiter)], static_cast<long long>(r.u64FireTimestamp),
            r.SemaMutex.__data.__lock);
  }
}
