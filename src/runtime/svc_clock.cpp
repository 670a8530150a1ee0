#include "runtime/svc_clock.h"

#include <atomic>
#include <mutex>
#include <map>
#include <cerrno>
#include <unistd.h>

namespace svc_clock {
namespace {

std::atomic<bool> s_virtual{false};
std::atomic<U64> s_virtual_mono{0};
std::atomic<S64> s_virtual_wall_base{0};  // calendar at virtual mono 0
std::atomic<S64> s_wall_offset{0};        // added to the host calendar

// The free-running count's origin (kNoOrigin: not yet read). Each clock has
// its own: an origin kept from another clock would stand far from this one's
// time (a test's virtual clock started at 1,000 s left the count at 0 for
// every later reading on a host up for 400 s, or on a virtual clock started
// behind the host's), so a change of clock forgets it.
constexpr U64 kNoOrigin = ~0ull;
std::atomic<U64> s_origin{kNoOrigin};
std::mutex s_origin_mutex;

// While the clock is virtual, a waiter re-reads it at this real interval:
// the virtual time can move at any moment, and polling keeps the wake-up
// path free of lock-order problems between the clock and its waiters.
constexpr U64 kVirtualPollNs = 1000000;  // 1 ms

// Deadlines of the threads in a virtual sleep, and of those in a timed wait
// on a condition; both guarded by s_sleepers_mutex (a leaf lock: it is taken
// under the waiter's own mutex and nothing is taken under it).
// Both tables outlive the process's static destructors (never freed): a task
// thread may still be in a virtual sleep or wait when the process ends, and
// must not then touch a destroyed table.
std::mutex s_sleepers_mutex;
std::multimap<U64, pthread_t>& s_sleepers = *new std::multimap<U64, pthread_t>;
std::multimap<U64, pthread_t>& s_waiters = *new std::multimap<U64, pthread_t>;

// Each thread's entry of s_waiters, kept between its timed waits: a thread
// that waited before allocates and frees nothing in a wait. The timer thread
// waits again every poll interval; a fork (a test's child, the card task's)
// must not catch it inside the allocator, whose locks the child would keep
// held for ever where the allocator takes no care of a fork.
thread_local std::multimap<U64, pthread_t>::node_type t_waiter;

U64 host_mono_ns() {
  timespec ts{};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return from_timespec(ts);
}

S64 host_wall_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<S64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

}  // namespace

timespec to_timespec(U64 ns) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ns / 1000000000u);
  ts.tv_nsec = static_cast<long>(ns % 1000000000u);
  return ts;
}

U64 from_timespec(const timespec& ts) {
  return static_cast<U64>(ts.tv_sec) * 1000000000u + static_cast<U64>(ts.tv_nsec);
}

U64 mono_ns() {
  if (s_virtual.load(std::memory_order_acquire)) return s_virtual_mono.load();
  return host_mono_ns();
}

S64 wall_ns() {
  if (s_virtual.load(std::memory_order_acquire)) {
    return s_virtual_wall_base.load() + static_cast<S64>(s_virtual_mono.load()) + s_wall_offset.load();
  }
  return host_wall_ns() + s_wall_offset.load();
}

void set_wall_seconds(S64 utc_seconds) {
  S64 now = wall_ns() - s_wall_offset.load();
  s_wall_offset.store(utc_seconds * 1000000000 - now);
}

void set_wall_ns(S64 utc_ns) {
  S64 now = wall_ns() - s_wall_offset.load();
  s_wall_offset.store(utc_ns - now);
}

int cond_init(pthread_cond_t* cond) {
  pthread_condattr_t attr;
  pthread_condattr_init(&attr);
  pthread_condattr_setclock(&attr, CLOCK_MONOTONIC);
  int rc = pthread_cond_init(cond, &attr);
  pthread_condattr_destroy(&attr);
  return rc;
}

bool wait_until(pthread_cond_t* cond, pthread_mutex_t* mutex, U64 deadline_ns) {
  if (!s_virtual.load(std::memory_order_acquire)) {
    if (host_mono_ns() >= deadline_ns) return false;
    timespec ts = to_timespec(deadline_ns);
    int rc = pthread_cond_timedwait(cond, mutex, &ts);
    return !(rc == ETIMEDOUT && host_mono_ns() >= deadline_ns);
  }
  if (mono_ns() >= deadline_ns) return false;
  std::multimap<U64, pthread_t>::iterator entry;
  {
    std::lock_guard<std::mutex> lock(s_sleepers_mutex);
    if (t_waiter.empty()) {
      entry = s_waiters.emplace(deadline_ns, pthread_self());
    } else {
      t_waiter.key() = deadline_ns;
      t_waiter.mapped() = pthread_self();
      entry = s_waiters.insert(std::move(t_waiter));
    }
  }
  timespec ts = to_timespec(host_mono_ns() + kVirtualPollNs);
  pthread_cond_timedwait(cond, mutex, &ts);
  {
    std::lock_guard<std::mutex> lock(s_sleepers_mutex);
    t_waiter = s_waiters.extract(entry);
  }
  return mono_ns() < deadline_ns;
}

void sleep_ns(U64 ns) {
  if (!s_virtual.load(std::memory_order_acquire)) {
    timespec ts = to_timespec(ns);
    while (nanosleep(&ts, &ts) == -1 && errno == EINTR) {
    }
    return;
  }
  const U64 deadline = mono_ns() + ns;
  std::multimap<U64, pthread_t>::iterator entry;
  {
    std::lock_guard<std::mutex> lock(s_sleepers_mutex);
    entry = s_sleepers.emplace(deadline, pthread_self());
  }
  while (s_virtual.load(std::memory_order_acquire) && mono_ns() < deadline) {
    timespec ts = to_timespec(kVirtualPollNs);
    nanosleep(&ts, nullptr);
  }
  std::lock_guard<std::mutex> lock(s_sleepers_mutex);
  s_sleepers.erase(entry);
}

bool next_sleep_deadline(U64* deadline_ns) {
  std::lock_guard<std::mutex> lock(s_sleepers_mutex);
  if (s_sleepers.empty()) return false;
  *deadline_ns = s_sleepers.begin()->first;
  return true;
}

bool next_sleep_deadline_of(pthread_t thread, U64* deadline_ns) {
  std::lock_guard<std::mutex> lock(s_sleepers_mutex);
  for (const auto& [deadline, sleeper] : s_sleepers) {
    if (pthread_equal(sleeper, thread)) {
      *deadline_ns = deadline;
      return true;
    }
  }
  return false;
}

bool next_deadline(U64* deadline_ns) {
  std::lock_guard<std::mutex> lock(s_sleepers_mutex);
  if (s_sleepers.empty() && s_waiters.empty()) return false;
  U64 first = ~0ull;
  if (!s_sleepers.empty()) first = s_sleepers.begin()->first;
  if (!s_waiters.empty() && s_waiters.begin()->first < first) first = s_waiters.begin()->first;
  *deadline_ns = first;
  return true;
}

bool next_wait_deadline_of(pthread_t thread, U64* deadline_ns) {
  std::lock_guard<std::mutex> lock(s_sleepers_mutex);
  for (const auto& [deadline, waiter] : s_waiters) {
    if (pthread_equal(waiter, thread)) {
      *deadline_ns = deadline;
      return true;
    }
  }
  return false;
}

void svc_usleep(U64 microseconds) { sleep_ns(microseconds * 1000u); }
void svc_sleep(U32 seconds) { sleep_ns(static_cast<U64>(seconds) * 1000000000u); }

U64 origin_ns() {
  const U64 origin = s_origin.load(std::memory_order_acquire);
  if (origin != kNoOrigin) return origin;
  std::lock_guard<std::mutex> lock(s_origin_mutex);
  if (s_origin.load() == kNoOrigin) s_origin.store(mono_ns(), std::memory_order_release);
  return s_origin.load();
}

namespace {
// Forgets the origin as the clock changes: the next reading fixes it on the
// new clock.
void forget_origin() {
  std::lock_guard<std::mutex> lock(s_origin_mutex);
  s_origin.store(kNoOrigin, std::memory_order_release);
}
}  // namespace

void use_virtual(U64 start_ns, S64 wall_start_ns) {
  s_virtual_mono.store(start_ns);
  s_virtual_wall_base.store(wall_start_ns - static_cast<S64>(start_ns));
  s_wall_offset.store(0);
  s_virtual.store(true, std::memory_order_release);
  forget_origin();
}

bool is_virtual() { return s_virtual.load(std::memory_order_acquire); }

void advance_ns(U64 ns) { s_virtual_mono.fetch_add(ns); }

void use_real() {
  s_wall_offset.store(0);
  s_virtual.store(false, std::memory_order_release);
  forget_origin();
}

}  // namespace svc_clock
