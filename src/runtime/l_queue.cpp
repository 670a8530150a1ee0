/*
 * Passes fixed-width elements between threads through numbered ring buffers, each with its own
 * mutex, condition and four optional event semaphores. The blocking and non-blocking calls go
 * through wait_for, which runs put or get under the queue's mutex and sleeps on the queue's
 * condition while the result is full or empty. A ring gets its memory from L_QUEUE_Define or,
 * failing that, at the first put or get. QUEUE_Init has to come first, as queue_info turns every
 * id away until then. Semaphores are signalled with QueueMutex held, so the lock order is
 * QueueMutex, then the semaphore's own mutex.
 */
#include "runtime/l_queue.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <mutex>

#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"

namespace {

std::array<QUEUE_INFO, nqueues> s_queues{};
// Set at the end of the first QUEUE_Init and not cleared again; the acquire loads pair with that
// release store, so a thread that sees true also sees the finished records.
std::atomic<bool> s_bQueueInitialized{false};
std::mutex s_initMutex;

// Ids start at 1, so queue 1 is entry 0; null stands for both a bad id and a call before
// QUEUE_Init.
QUEUE_INFO* queue_info(QUEUE queue) {
  if (!s_bQueueInitialized.load(std::memory_order_acquire)) return nullptr;
  if (queue < 1 || queue > static_cast<QUEUE>(nqueues)) return nullptr;
  return &s_queues[static_cast<size_t>(queue - 1)];
}

// Reads glibc's internal lock word without taking the mutex, for the debug dump only; this ties
// the code to glibc.
int lock_word(const pthread_mutex_t& m) { return m.__data.__lock; }

// The result of L_SEMA_Signal is dropped on purpose of the flag model: a semaphore already
// signalled stays so. Three puts may therefore leave one signal, and a task woken by QNE has to
// get until -lsQUEUE_EMPTY.
void signal_condition(const QUEUE_INFO& info, QUEUE_CONDITION condition) {
  const SEMA sema = info.QueueSemas[condition];
  if (sema != 0) L_SEMA_Signal(sema);
}

// Releases the buffer the queue allocated itself; QueueMutex held.
void release_own_buffer(QUEUE_INFO& info) {
  // The ring pointers are cleared only when they point into the buffer about to be freed; a ring
  // in a caller's buffer is left as it is.
  if (info.ptrQueueCreated != nullptr && info.ptrQueueBase == info.ptrQueueCreated) {
    info.ptrQueueBase = info.ptrQueueEnd = info.ptrQueuePut = info.ptrQueueGet = nullptr;
  }
  std::free(info.ptrQueueCreated);
  info.ptrQueueCreated = nullptr;
  info.sizQueueCreated = 0;
}

// L_QUEUE_Define on a valid record; QueueMutex held.
ERC define(QUEUE_INFO& info, U32 width, U32 depth, U8* buffer, U32 count) {
  if (width == 0 || depth == 0 || count > depth) return -lsQUEUE_INVALID;
  // Computed in 64 bits so that a large product is refused instead of wrapping. With width 4,
  // depth 8 and count 3, bytes is 32, the end is base + 32 and the put position base + 12; with
  // count 8 it is base again.
  const U64 bytes64 = static_cast<U64>(width) * depth;
  if (bytes64 > std::numeric_limits<U32>::max()) return -lsQUEUE_NO_MEMORY;
  const U32 bytes = static_cast<U32>(bytes64);
  // Stored before the buffer is settled, so after a failed allocation ensure_buffer tries again
  // with the new geometry.
  info.QueueParam = QUEUE_PARAM{width, depth};
  if (buffer != nullptr) {
    release_own_buffer(info);
    info.ptrQueueBase = buffer;
    info.QueueCount = count;
  } else {
    // An own buffer of 64 bytes serves a new ring of 32; sizQueueCreated keeps saying 64, so a
    // later growth back to 64 needs no allocation either.
    if (info.ptrQueueCreated == nullptr || info.sizQueueCreated < bytes) {
      release_own_buffer(info);
      auto* fresh = static_cast<U8*>(std::malloc(bytes));
      if (fresh == nullptr) {
        // release_own_buffer leaves a caller's ring in place, so the pointers are cleared here
        // too; otherwise the old buffer would be used with the new geometry.
        info.ptrQueueBase = info.ptrQueueEnd = info.ptrQueuePut = info.ptrQueueGet = nullptr;
        info.QueueCount = 0;
        return -lsQUEUE_NO_MEMORY;
      }
      info.ptrQueueCreated = fresh;
      info.sizQueueCreated = bytes;
    }
    info.ptrQueueBase = info.ptrQueueCreated;
    info.QueueCount = 0;
  }
  info.ptrQueueEnd = info.ptrQueueBase + bytes;
  info.ptrQueueGet = info.ptrQueueBase;
  // A full ring's put position wraps back to the start.
  info.ptrQueuePut = info.ptrQueueBase + static_cast<size_t>(info.QueueCount % depth) * width;
  return 0;
}

// Makes sure the queue has a ring; QueueMutex held.
bool ensure_buffer(QUEUE_INFO& info) {
  // After QUEUE_Init a queue has a geometry but no memory; the first put or get allocates it here.
  if (info.ptrQueueBase != nullptr) return true;
  return define(info, info.QueueParam.QParamWidth, info.QueueParam.QParamDepth, nullptr, 0) == 0;
}

// With width 4 and depth 3 the ring ends at base + 12: base + 4 moves to base + 8, and base + 8
// wraps to base.
U8* advance(const QUEUE_INFO& info, U8* at) {
  at += info.QueueParam.QParamWidth;
  return at >= info.ptrQueueEnd ? info.ptrQueueBase : at;
}

// The plain put; QueueMutex held.
ERC put(QUEUE_INFO& info, const void* element) {
  if (!ensure_buffer(info)) return -lsQUEUE_INVALID;
  if (info.QueueCount >= info.QueueParam.QParamDepth) return -lsQUEUE_FULL;
  // Copies the queue's width, whatever the caller's type, so `element` must point to at least
  // QParamWidth readable bytes.
  std::memcpy(info.ptrQueuePut, element, info.QueueParam.QParamWidth);
  info.ptrQueuePut = advance(info, info.ptrQueuePut);
  ++info.QueueCount;
  signal_condition(info, QNE);
  // In a queue of depth 1 each successful put signals both QNE and QF.
  if (info.QueueCount == info.QueueParam.QParamDepth) signal_condition(info, QF);
  // Waiting putters and getters share this one condition, so whoever wakes has to try its
  // operation again.
  svc_clock::notify(&info.QueueCond);
  return 0;
}

// The plain get; QueueMutex held.
ERC get(QUEUE_INFO& info, void* element) {
  if (!ensure_buffer(info)) return -lsQUEUE_INVALID;
  if (info.QueueCount == 0) return -lsQUEUE_EMPTY;
  // Taken before the count drops: at depth 8, going from 8 to 7 signals QNF, going from 7 to 6
  // does not.
  const bool was_full = info.QueueCount >= info.QueueParam.QParamDepth;
  std::memcpy(element, info.ptrQueueGet, info.QueueParam.QParamWidth);
  info.ptrQueueGet = advance(info, info.ptrQueueGet);
  --info.QueueCount;
  if (was_full) signal_condition(info, QNF);
  if (info.QueueCount == 0) signal_condition(info, QE);
  svc_clock::notify(&info.QueueCond);
  return 0;
}

// None tries once, Forever has no limit, and Until stops at an absolute time, so wake-ups that
// find the queue still busy do not lengthen the wait.
enum class Wait { None, Forever, Until };

// Runs `op` under the queue's mutex and, unless `how` is None, repeats it
// while it reports `busy` (full or empty), sleeping on the queue's condition
// (until `deadline_ns` for Until).
template <typename Op>
ERC wait_for(QUEUE queue, ERC busy, Wait how, U64 deadline_ns, Op op) {
  QUEUE_INFO* info = queue_info(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  pthread_mutex_lock(&info->QueueMutex);
  // The first try comes before any look at the deadline, so a limit of 0 still succeeds when the
  // queue is ready.
  ERC rc = op(*info);
  const bool timed = how == Wait::Until;
  // Only `busy` keeps the loop going; any other code, such as -lsQUEUE_INVALID, goes straight back
  // to the caller.
  while (how != Wait::None && rc == busy) {
    if (!timed) {
      svc_clock::wait(&info->QueueCond, &info->QueueMutex);
    } else if (!svc_clock::wait_until(&info->QueueCond, &info->QueueMutex, deadline_ns)) {
      // One last try after the deadline, since the queue may have changed before this thread had
      // its mutex back.
      rc = op(*info);
      break;
    }
    rc = op(*info);
  }
  pthread_mutex_unlock(&info->QueueMutex);
  return rc;
}

// One tick counts as one millisecond: 250 becomes 250,000,000 ns added to the service clock's
// present time.
U64 deadline_after_ms(U64 ms) { return svc_clock::mono_ns() + ms * 1000000u; }

}  // namespace

void QUEUE_Init() {
  std::lock_guard<std::mutex> guard(s_initMutex);
  if (s_bQueueInitialized.load(std::memory_order_acquire)) {
    // Again (a test program running many tests): back to the configured
    // geometry, without buffer and without semaphores.
    for (size_t i = 0; i < s_queues.size(); ++i) {
      QUEUE_INFO& info = s_queues[i];
      // The mutexes and conditions from the first call are kept, because initialising them again
      // while a thread uses them is undefined.
      pthread_mutex_lock(&info.QueueMutex);
      release_own_buffer(info);
      // Lets go of a caller's buffer as well, which release_own_buffer does not touch; it is not
      // freed.
      info.ptrQueueBase = info.ptrQueueEnd = info.ptrQueuePut = info.ptrQueueGet = nullptr;
      info.QueueParam = QueueParams[i];
      info.QueueCount = 0;
      for (SEMA& sema : info.QueueSemas) sema = 0;
      // Sleeping putters try again and find room; sleeping getters find the queue empty and go on
      // waiting.
      svc_clock::notify(&info.QueueCond);
      pthread_mutex_unlock(&info.QueueMutex);
    }
    return;
  }
  for (size_t i = 0; i < s_queues.size(); ++i) {
    QUEUE_INFO& info = s_queues[i];
    info.QueueParam = QueueParams[i];
    info.ptrQueueBase = info.ptrQueueEnd = info.ptrQueuePut = info.ptrQueueGet = nullptr;
    info.QueueCount = 0;
    info.ptrQueueCreated = nullptr;
    info.sizQueueCreated = 0;
    for (SEMA& sema : info.QueueSemas) sema = 0;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&info.QueueMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    svc_clock::cond_init(&info.QueueCond);
  }
  // Must stay last: from here on queue_info hands out the records.
  s_bQueueInitialized.store(true, std::memory_order_release);
}

// Elements in the old ring are dropped. No condition semaphore is signalled, even when
// `QueueCount` says the buffer already holds elements.
ERC L_QUEUE_Define(QUEUE queue, U32 QueueWidth, U32 QueueDepth, U8* QueueBuffer, U32 QueueCount) {
  QUEUE_INFO* info = queue_info(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  pthread_mutex_lock(&info->QueueMutex);
  const ERC rc = define(*info, QueueWidth, QueueDepth, QueueBuffer, QueueCount);
  // Wakes sleepers to try against the new ring; a putter that waited on a full queue can go on
  // once it has been redefined as empty.
  svc_clock::notify(&info->QueueCond);
  pthread_mutex_unlock(&info->QueueMutex);
  return rc;
}

// With Wait::None the `busy` code is not looked at, so the 0 passed for it has no meaning.
ERC L_QUEUE_Put(QUEUE queue, const void* element) {
  return wait_for(queue, 0, Wait::None, 0, [element](QUEUE_INFO& info) { return put(info, element); });
}

ERC L_QUEUE_PutWait(QUEUE queue, const void* element) {
  return wait_for(queue, -lsQUEUE_FULL, Wait::Forever, 0, [element](QUEUE_INFO& info) { return put(info, element); });
}

ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* element, TICKS ticks) {
  return wait_for(queue, -lsQUEUE_FULL, Wait::Until, deadline_after_ms(ticks),
                  [element](QUEUE_INFO& info) { return put(info, element); });
}

ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* element, U32 seconds) {
  // Widened before multiplying: 5,000,000 seconds are 5,000,000,000 ms, more than a U32 holds.
  return wait_for(queue, -lsQUEUE_FULL, Wait::Until, deadline_after_ms(static_cast<U64>(seconds) * 1000u),
                  [element](QUEUE_INFO& info) { return put(info, element); });
}

ERC L_QUEUE_Get(QUEUE queue, void* element) {
  return wait_for(queue, 0, Wait::None, 0, [element](QUEUE_INFO& info) { return get(info, element); });
}

ERC L_QUEUE_GetWait(QUEUE queue, void* element) {
  return wait_for(queue, -lsQUEUE_EMPTY, Wait::Forever, 0, [element](QUEUE_INFO& info) { return get(info, element); });
}

ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* element, TICKS ticks) {
  return wait_for(queue, -lsQUEUE_EMPTY, Wait::Until, deadline_after_ms(ticks),
                  [element](QUEUE_INFO& info) { return get(info, element); });
}

ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* element, U32 seconds) {
  return wait_for(queue, -lsQUEUE_EMPTY, Wait::Until, deadline_after_ms(static_cast<U64>(seconds) * 1000u),
                  [element](QUEUE_INFO& info) { return get(info, element); });
}

ERC L_QUEUE_Purge(QUEUE queue) {
  QUEUE_INFO* info = queue_info(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  pthread_mutex_lock(&info->QueueMutex);
  // Purging an empty queue signals nothing, not even QE.
  if (info->QueueCount != 0) {
    const bool was_full = info->QueueCount >= info->QueueParam.QParamDepth;
    info->QueueCount = 0;
    // The get position moves to the put position rather than both to the base; an empty ring may
    // start at any element.
    info->ptrQueueGet = info->ptrQueuePut;
    if (was_full) signal_condition(*info, QNF);
    signal_condition(*info, QE);
    svc_clock::notify(&info->QueueCond);
  }
  pthread_mutex_unlock(&info->QueueMutex);
  return 0;
}

// Binding does not signal a condition that already holds: with elements waiting, a semaphore newly
// bound to QNE fires at the next put.
ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, QUEUE_CONDITION condition) {
  QUEUE_INFO* info = queue_info(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  if (static_cast<U32>(condition) >= QCOND_COUNT) return -lsQCOND_INVALID;
  if (sema < 0 || sema > nsemas) return -lsSEMA_INVALID;
  pthread_mutex_lock(&info->QueueMutex);
  info->QueueSemas[condition] = sema;
  pthread_mutex_unlock(&info->QueueMutex);
  return 0;
}

// Elements are counted from 0 up and errors are negative, so one value carries both. The count may
// be out of date as soon as the mutex is released.
ERC L_QUEUE_Inquire(QUEUE queue) {
  QUEUE_INFO* info = queue_info(queue);
  if (info == nullptr) return -lsQUEUE_INVALID;
  pthread_mutex_lock(&info->QueueMutex);
  const ERC count = static_cast<ERC>(info->QueueCount);
  pthread_mutex_unlock(&info->QueueMutex);
  return count;
}

// Locks one queue at a time, so the lines do not form a single snapshot of all queues.
void L_QUEUE_Debug() {
  log_me("queue information (%d total)", static_cast<int>(nqueues));
  if (!s_bQueueInitialized.load(std::memory_order_acquire)) return;
  for (size_t i = 0; i < s_queues.size(); ++i) {
    QUEUE_INFO& info = s_queues[i];
    const int lock = lock_word(info.QueueMutex);  // as found, before the dump takes it
    pthread_mutex_lock(&info.QueueMutex);
    log_me("  %02d %s: width %d depth %d count %d QNE %d QNF %d QF %d QE %d mutex.lock %d", static_cast<int>(i + 1),
           get_queue_name(static_cast<U32>(i + 1)), static_cast<int>(info.QueueParam.QParamWidth),
           static_cast<int>(info.QueueParam.QParamDepth), static_cast<int>(info.QueueCount), info.QueueSemas[QNE],
           info.QueueSemas[QNF], info.QueueSemas[QF], info.QueueSemas[QE], lock);
    pthread_mutex_unlock(&info.QueueMutex);
  }
}
