#include "runtime/svc_clock.h"

#include <sys/eventfd.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <condition_variable>
#include <cstring>
#include <deque>
#include <map>
#include <mutex>
#include <string>
#include <vector>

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

// ---- Simulated time ----
// The threads that joined, each with what it waits for. s_sim_mutex guards
// every field but `woken` (read by the waiter without it); it is a leaf lock,
// taken under a waiter's own mutex: nothing is locked under it (a condition
// is broadcast and an eventfd written, neither of which waits).
struct SimThread {
  char name[16] = {};
  bool blocked = false;  // in a wait and not yet woken
  std::atomic<bool> woken{false};
  U64 deadline = kNever;
  pthread_cond_t* cond = nullptr;  // the condition it waits on, if any
  int wake_fd = -1;                // its eventfd: sleeps and outside waits
  const char* what = "";
  std::condition_variable baton_cond;  // its turn to run came
  // In an outside wait: a copy of the descriptors it waits on, looked at
  // once more before the clock moves.
  std::array<pollfd, 15> outside{};
  nfds_t outside_count = 0;
};

std::atomic<bool> s_simulated{false};
std::mutex s_sim_mutex;
// Never freed, like the tables above: a thread may still leave at the end.
std::vector<SimThread*>& s_sim_threads = *new std::vector<SimThread*>;
// Joined threads not blocked, and threads expected (sim_expect) not yet joined.
int s_sim_running = 0;
U64 s_sim_jumps = 0;
// One thread of the unit runs at a time: the one holding the baton. The
// others not blocked wait in s_ready, in the order they were woken, and a
// thread expected (sim_expect) but not yet joined comes first when it joins,
// as its creator made it before anything it woke later; while one is
// expected the baton stays free for it. So the same work runs in the same
// order in every run, as far as it comes from the unit itself.
SimThread* s_baton = nullptr;
std::deque<SimThread*>& s_ready = *new std::deque<SimThread*>;
int s_expected = 0;
thread_local SimThread* t_sim = nullptr;

// The clock gate (use_gate): its descriptor (-1: none), the horizon the
// clock does not pass, and whether the unit reported itself idle at it.
// Guarded by s_sim_mutex; the descriptor and horizon are atomic for readers
// outside it.
std::atomic<int> s_gate_fd{-1};
std::atomic<U64> s_horizon{kNever};
bool s_idle_reported = false;
// Counts the gates opened: a gate's reader that outlives its gate (ended,
// or another opened on the same descriptor number) knows it by this.
U64 s_gate_generation = 0;

// A joined thread that ends without sim_leave (pthread_exit, a return past
// it) leaves as its thread-local objects go.
struct SimLeaver {
  ~SimLeaver() {
    if (t_sim != nullptr) sim_leave();
  }
};
thread_local SimLeaver t_sim_leaver;

// How long a simulated waiter waits in real time before it looks again at
// whether it was woken: a wake-up that came between its registration and
// its wait is missed for at most this long.
constexpr U64 kSimBackstopNs = 10000000;  // 10 ms
constexpr int kSimBackstopMs = 10;

// Gives a free baton to the next thread in line. s_sim_mutex held.
void pass_baton_locked() {
  if (s_baton != nullptr || s_expected > 0 || s_ready.empty()) return;
  s_baton = s_ready.front();
  s_ready.pop_front();
  s_baton->baton_cond.notify_one();
}

void release_baton_locked(SimThread* me) {
  s_ready.erase(std::remove(s_ready.begin(), s_ready.end(), me), s_ready.end());
  if (s_baton == me) s_baton = nullptr;
  pass_baton_locked();
}

// Waits until `me` holds the baton (in line unless it is there already).
void take_baton_locked(SimThread* me, std::unique_lock<std::mutex>& lock) {
  if (s_baton == me) return;
  if (std::find(s_ready.begin(), s_ready.end(), me) == s_ready.end()) s_ready.push_back(me);
  pass_baton_locked();
  while (s_baton != me && s_simulated.load(std::memory_order_acquire)) me->baton_cond.wait(lock);
}

// Counts `t` as running again and wakes it in its wait. s_sim_mutex held.
void sim_wake_locked(SimThread* t) {
  t->blocked = false;
  t->woken.store(true, std::memory_order_release);
  ++s_sim_running;
  s_ready.push_back(t);
  pass_baton_locked();
  if (t->cond != nullptr) {
    pthread_cond_broadcast(t->cond);
  } else if (t->wake_fd >= 0) {
    const uint64_t one = 1;
    (void)!write(t->wake_fd, &one, sizeof one);
  }
}

// Wakes one thread whose deadline the clock reached: the one due first (by
// name among equals), so that threads due at the same time run one after
// another, each until it waits again, in the same order in every run.
// s_sim_mutex held.
void sim_wake_first_due_locked() {
  SimThread* next = nullptr;
  for (SimThread* t : s_sim_threads) {
    if (!t->blocked || t->deadline > s_virtual_mono.load()) continue;
    if (next == nullptr || t->deadline < next->deadline ||
        (t->deadline == next->deadline && std::strcmp(t->name, next->name) < 0)) {
      next = t;
    }
  }
  if (next != nullptr) sim_wake_locked(next);
}

// Wakes a thread in an outside wait whose descriptors are ready now (the
// outside wrote before the clock would move, and the thread's own poll has
// not yet seen it); true when one was woken. s_sim_mutex held.
bool sim_wake_outside_ready_locked() {
  for (SimThread* t : s_sim_threads) {
    if (!t->blocked || t->outside_count == 0) continue;
    std::array<pollfd, 15> fds = t->outside;
    if (poll(fds.data(), t->outside_count, 0) > 0) {
      sim_wake_locked(t);
      return true;
    }
  }
  return false;
}

// Tells the gate that the unit stands at the horizon. s_sim_mutex held.
void sim_report_idle_locked() {
  const int fd = s_gate_fd.load();
  if (fd < 0 || s_idle_reported) return;
  s_idle_reported = true;
  char line[32];
  const int n = std::snprintf(line, sizeof line, "idle %llu\n", static_cast<unsigned long long>(s_virtual_mono.load()));
  (void)!write(fd, line, static_cast<size_t>(n));
}

// When nothing runs: moves the clock to the earliest deadline of the blocked
// threads and wakes those whose deadline it reached; with a gate, never past
// its horizon. s_sim_mutex held.
void sim_advance_locked() {
  if (s_sim_running > 0) return;
  if (sim_wake_outside_ready_locked()) return;
  U64 first = kNever;
  for (const SimThread* t : s_sim_threads) {
    if (t->blocked) first = std::min(first, t->deadline);
  }
  const U64 horizon = s_horizon.load();
  if (s_gate_fd.load() >= 0 && (first == kNever || first > horizon)) {
    if (horizon > s_virtual_mono.load()) {
      s_virtual_mono.store(horizon);
      ++s_sim_jumps;
    }
    sim_report_idle_locked();
    return;
  }
  if (first == kNever) return;  // everything waits for the outside
  if (first > s_virtual_mono.load()) {
    s_virtual_mono.store(first);
    ++s_sim_jumps;
  }
  sim_wake_first_due_locked();
}

// The calling thread's record when it takes part in simulated time now.
SimThread* sim_self() {
  if (!s_simulated.load(std::memory_order_acquire)) return nullptr;
  return t_sim;
}

// Counts `me` as blocked until `deadline_ns`, on `cond` or its eventfd.
// False when the deadline has passed already (not blocked).
bool sim_block(SimThread* me, U64 deadline_ns, pthread_cond_t* cond, const char* what,
               const pollfd* outside = nullptr, nfds_t outside_count = 0) {
  std::lock_guard<std::mutex> lock(s_sim_mutex);
  if (deadline_ns <= s_virtual_mono.load()) return false;
  me->outside_count = std::min<nfds_t>(outside_count, me->outside.size());
  for (nfds_t i = 0; i < me->outside_count; ++i) me->outside[i] = pollfd{outside[i].fd, outside[i].events, 0};
  me->blocked = true;
  me->woken.store(false);
  me->deadline = deadline_ns;
  me->cond = cond;
  me->what = what;
  --s_sim_running;
  release_baton_locked(me);
  sim_advance_locked();
  return true;
}

// `me` runs again (woken, at its deadline, or by the outside).
void sim_unblock(SimThread* me) {
  std::unique_lock<std::mutex> lock(s_sim_mutex);
  if (me->blocked) {
    me->blocked = false;
    ++s_sim_running;
  }
  me->woken.store(false);
  me->cond = nullptr;
  me->deadline = kNever;
  me->what = "";
  me->outside_count = 0;
  take_baton_locked(me, lock);
}

void drain(int fd) {
  uint64_t count = 0;
  while (read(fd, &count, sizeof count) > 0) {
  }
}

// A condition wait on simulated time; true when woken before the deadline.
bool sim_cond_wait(SimThread* me, pthread_cond_t* cond, pthread_mutex_t* mutex, U64 deadline_ns) {
  if (!sim_block(me, deadline_ns, cond, "condition")) return false;
  while (!me->woken.load(std::memory_order_acquire)) {
    const timespec ts = to_timespec(host_mono_ns() + kSimBackstopNs);
    // Whatever clock the condition was made for.
    if (pthread_cond_clockwait(cond, mutex, CLOCK_MONOTONIC, &ts) != ETIMEDOUT) break;
  }
  // The baton without the condition's mutex: the thread that holds the
  // baton may want it.
  pthread_mutex_unlock(mutex);
  sim_unblock(me);
  pthread_mutex_lock(mutex);
  return deadline_ns == kNever || s_virtual_mono.load() < deadline_ns;
}

// A sleep on simulated time.
void sim_sleep(SimThread* me, U64 deadline_ns) {
  if (!sim_block(me, deadline_ns, nullptr, "sleep")) return;
  while (!me->woken.load(std::memory_order_acquire) && s_simulated.load(std::memory_order_acquire)) {
    pollfd fd{me->wake_fd, POLLIN, 0};
    if (poll(&fd, 1, kSimBackstopMs) > 0) drain(me->wake_fd);
  }
  drain(me->wake_fd);
  sim_unblock(me);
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
  if (SimThread* me = sim_self()) return sim_cond_wait(me, cond, mutex, deadline_ns);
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

void wait(pthread_cond_t* cond, pthread_mutex_t* mutex) {
  if (SimThread* me = sim_self()) {
    (void)sim_cond_wait(me, cond, mutex, kNever);
    return;
  }
  pthread_cond_wait(cond, mutex);
}

void notify(pthread_cond_t* cond) {
  if (s_simulated.load(std::memory_order_acquire)) {
    std::lock_guard<std::mutex> lock(s_sim_mutex);
    for (SimThread* t : s_sim_threads) {
      if (t->blocked && t->cond == cond) sim_wake_locked(t);
    }
  }
  pthread_cond_broadcast(cond);
}

int poll_ms(pollfd* fds, nfds_t count, int timeout_ms) {
  if (sim_self() == nullptr) return poll(fds, count, timeout_ms);
  const U64 deadline = timeout_ms < 0 ? kNever : mono_ns() + static_cast<U64>(timeout_ms) * 1000000u;
  return poll_until(fds, count, deadline);
}

int poll_until(pollfd* fds, nfds_t count, U64 deadline_ns) {
  SimThread* me = sim_self();
  if (me == nullptr) {
    int timeout = -1;
    if (deadline_ns != kNever) {
      const U64 now = mono_ns();
      timeout =
          deadline_ns <= now ? 0 : static_cast<int>(std::min<U64>((deadline_ns - now + 999999u) / 1000000u, 1u << 30));
    }
    return poll(fds, count, timeout);
  }
  // The outside's descriptors and the thread's own, for the clock's wake-up.
  constexpr nfds_t kMost = 15;
  if (count > kMost) {
    errno = EINVAL;
    return -1;
  }
  std::array<pollfd, kMost + 1> all{};
  std::copy(fds, fds + count, all.begin());
  all[count] = pollfd{me->wake_fd, POLLIN, 0};
  // Ready already: no wait, and the clock need not hold for it.
  int ready = poll(all.data(), count, 0);
  if (ready != 0 || !sim_block(me, deadline_ns, nullptr, "outside", fds, count)) {
    std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count), fds);
    return ready;
  }
  for (;;) {
    ready = poll(all.data(), count + 1, kSimBackstopMs);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) break;
    int outside = 0;
    for (nfds_t i = 0; i < count; ++i) outside += all[i].revents != 0 ? 1 : 0;
    if (outside > 0) {
      ready = outside;
      break;
    }
    if (me->woken.load(std::memory_order_acquire) || !s_simulated.load(std::memory_order_acquire)) {
      ready = 0;
      break;
    }
    if (all[count].revents != 0) drain(me->wake_fd);
  }
  const int saved = errno;
  drain(me->wake_fd);
  sim_unblock(me);
  std::copy(all.begin(), all.begin() + static_cast<std::ptrdiff_t>(count), fds);
  errno = saved;
  return ready;
}

void sleep_ns(U64 ns) {
  if (SimThread* me = sim_self()) {
    sim_sleep(me, mono_ns() + ns);
    return;
  }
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

void advance_ns(U64 ns) {
  if (!s_simulated.load(std::memory_order_acquire)) {
    s_virtual_mono.fetch_add(ns);
    return;
  }
  std::lock_guard<std::mutex> lock(s_sim_mutex);
  s_virtual_mono.fetch_add(ns);
  sim_wake_first_due_locked();
}

void use_real() {
  s_wall_offset.store(0);
  s_gate_fd.store(-1);
  s_horizon.store(kNever);
  if (s_simulated.exchange(false)) {
    // Every simulated waiter looks again, on the real clock.
    std::lock_guard<std::mutex> lock(s_sim_mutex);
    for (SimThread* t : s_sim_threads) {
      if (t->blocked) sim_wake_locked(t);
    }
    s_baton = nullptr;
    s_ready.clear();
    s_expected = 0;
    for (SimThread* t : s_sim_threads) t->baton_cond.notify_all();
  }
  s_virtual.store(false, std::memory_order_release);
  forget_origin();
}

namespace {
void report_line(const char* text) { std::fprintf(stderr, "simulated clock:   %s\n", text); }

// Watches simulated time from outside it: a clock that a running thread
// holds for 10 s of real time is reported on standard error, with what each
// thread does (a thread that blocks outside this layer's waits holds it).
void* sim_watch(void*) {
  U64 last_jumps = ~0ull;
  U64 held_since = host_mono_ns();
  bool reported = false;
  while (s_simulated.load(std::memory_order_acquire)) {
    timespec second{1, 0};
    nanosleep(&second, nullptr);
    const SimCounts counts = sim_counts();
    const U64 now = host_mono_ns();
    if (counts.jumps != last_jumps || counts.running == 0) {
      last_jumps = counts.jumps;
      held_since = now;
      reported = false;
      continue;
    }
    if (!reported && now - held_since >= 10ull * 1000000000ull) {
      std::fprintf(stderr, "simulated clock: held at %llu ns for 10 s by %d running of %d threads\n",
                   static_cast<unsigned long long>(s_virtual_mono.load()), counts.running, counts.joined);
      sim_report(report_line);
      reported = true;
    }
  }
  return nullptr;
}
}  // namespace

void use_simulated(U64 start_ns, S64 wall_start_ns, bool join_caller) {
  use_virtual(start_ns, wall_start_ns);
  const bool was = s_simulated.exchange(true, std::memory_order_acq_rel);
  if (join_caller) sim_join("main");
  static std::once_flag watch_once;
  if (!was && join_caller) {
    std::call_once(watch_once, [] {
      pthread_t watch{};
      if (pthread_create(&watch, nullptr, sim_watch, nullptr) == 0) pthread_detach(watch);
    });
  }
}

bool is_simulated() { return s_simulated.load(std::memory_order_acquire); }

namespace {
// Reads the test's grants ("until <ns>") from the gate. It takes no part
// in simulated time: it stands for the test. At the gate's end the clock
// runs free.
struct GateArgs {
  int fd;
  U64 generation;
};
void* gate_main(void* arg) {
  const GateArgs args = *static_cast<GateArgs*>(arg);
  delete static_cast<GateArgs*>(arg);
  const int fd = args.fd;
  const auto mine = [&args] { return s_gate_fd.load() >= 0 && s_gate_generation == args.generation; };
  std::string line;
  char buf[256];
  for (;;) {
    const ssize_t n = read(fd, buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    line.append(buf, static_cast<size_t>(n));
    for (size_t end = line.find('\n'); end != std::string::npos; end = line.find('\n')) {
      const std::string word = line.substr(0, end);
      line.erase(0, end + 1);
      U64 until = 0;
      if (!gate_grant_of(word.data(), word.size(), &until)) {
        std::fprintf(stderr, "simulated clock: gate line refused: %.64s\n", word.c_str());
        continue;
      }
      std::lock_guard<std::mutex> lock(s_sim_mutex);
      if (!mine()) continue;  // an old gate: read on to its end
      if (until > s_horizon.load()) s_horizon.store(until);
      s_idle_reported = false;
      if (s_simulated.load()) sim_advance_locked();
    }
  }
  {
    std::lock_guard<std::mutex> lock(s_sim_mutex);
    if (mine()) {
      s_gate_fd.store(-1);
      s_horizon.store(kNever);
      if (s_simulated.load()) sim_advance_locked();
    }
  }
  // The gate's descriptor is its reader's: nothing writes on it any more.
  close(fd);
  return nullptr;
}
}  // namespace

void use_gate(int fd) {
  auto* args = new GateArgs{fd, 0};
  {
    std::lock_guard<std::mutex> lock(s_sim_mutex);
    s_horizon.store(s_virtual_mono.load());
    s_idle_reported = false;
    s_gate_fd.store(fd);
    args->generation = ++s_gate_generation;
  }
  pthread_t gate{};
  if (pthread_create(&gate, nullptr, gate_main, args) == 0) {
    pthread_detach(gate);
    return;
  }
  delete args;
  std::lock_guard<std::mutex> lock(s_sim_mutex);
  s_gate_fd.store(-1);
  s_horizon.store(kNever);
}

bool gate_grant_of(const char* line, size_t size, U64* until_ns) {
  static constexpr char kHead[] = "until ";
  constexpr size_t kHeadSize = sizeof kHead - 1;
  if (line == nullptr || size <= kHeadSize || std::memcmp(line, kHead, kHeadSize) != 0) return false;
  U64 value = 0;
  for (size_t i = kHeadSize; i < size; ++i) {
    const unsigned digit = static_cast<unsigned char>(line[i]) - static_cast<unsigned>('0');
    if (digit > 9) return false;
    if (value > (~0ull - digit) / 10) return false;  // past 64 bits
    value = value * 10 + digit;
  }
  *until_ns = value;
  return true;
}

U64 gate_horizon() { return s_gate_fd.load() >= 0 ? s_horizon.load() : kNever; }

void sim_join(const char* name) {
  if (!s_simulated.load(std::memory_order_acquire) || t_sim != nullptr) return;
  auto* me = new SimThread;
  std::snprintf(me->name, sizeof me->name, "%s", name != nullptr ? name : "");
  me->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  (void)&t_sim_leaver;  // constructed now: it leaves at the thread's end
  std::unique_lock<std::mutex> lock(s_sim_mutex);
  s_sim_threads.push_back(me);
  ++s_sim_running;
  t_sim = me;
  take_baton_locked(me, lock);
}

void sim_leave() {
  SimThread* me = t_sim;
  if (me == nullptr) return;
  t_sim = nullptr;
  {
    std::lock_guard<std::mutex> lock(s_sim_mutex);
    s_sim_threads.erase(std::remove(s_sim_threads.begin(), s_sim_threads.end(), me), s_sim_threads.end());
    if (!me->blocked) --s_sim_running;
    release_baton_locked(me);
    if (s_simulated.load()) sim_advance_locked();
  }
  if (me->wake_fd >= 0) close(me->wake_fd);
  delete me;
}

void sim_expect() {
  if (!s_simulated.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(s_sim_mutex);
  ++s_sim_running;
  ++s_expected;
}

void sim_expected_gone() {
  if (!s_simulated.load(std::memory_order_acquire)) return;
  std::lock_guard<std::mutex> lock(s_sim_mutex);
  --s_sim_running;
  if (s_expected > 0) --s_expected;
  pass_baton_locked();
  sim_advance_locked();
}

void sim_join_expected(const char* name) {
  if (!s_simulated.load(std::memory_order_acquire) || t_sim != nullptr) return;
  auto* me = new SimThread;
  std::snprintf(me->name, sizeof me->name, "%s", name != nullptr ? name : "");
  me->wake_fd = eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK);
  (void)&t_sim_leaver;
  std::unique_lock<std::mutex> lock(s_sim_mutex);
  s_sim_threads.push_back(me);
  t_sim = me;
  // The expectation the creator counted becomes this thread's own share, and
  // its place in line is the first.
  if (s_expected > 0) --s_expected;
  if (s_baton != me) s_ready.push_front(me);
  take_baton_locked(me, lock);
}

SimStart* sim_start_args(const char* name, void* (*start)(void*), void* arg) {
  auto* args = new SimStart{start, arg, {}};
  std::snprintf(args->name, sizeof args->name, "%s", name != nullptr ? name : "");
  return args;
}

void* sim_thread_main(void* start) {
  auto* args = static_cast<SimStart*>(start);
  void* (*const body)(void*) = args->start;
  void* const arg = args->arg;
  sim_join_expected(args->name);
  delete args;
  void* result = body(arg);
  sim_leave();
  return result;
}

SimCounts sim_counts() {
  std::lock_guard<std::mutex> lock(s_sim_mutex);
  SimCounts counts;
  counts.joined = static_cast<int>(s_sim_threads.size());
  counts.running = s_sim_running;
  counts.jumps = s_sim_jumps;
  return counts;
}

void sim_report(void (*line)(const char* text)) {
  std::vector<std::array<char, 96>> lines;
  {
    std::lock_guard<std::mutex> lock(s_sim_mutex);
    for (const SimThread* t : s_sim_threads) {
      std::array<char, 96> text{};
      if (!t->blocked) {
        std::snprintf(text.data(), text.size(), "%s: running", t->name);
      } else if (t->deadline == kNever) {
        std::snprintf(text.data(), text.size(), "%s: waits (%s)", t->name, t->what);
      } else {
        std::snprintf(text.data(), text.size(), "%s: waits (%s) until %llu ns", t->name, t->what,
                      static_cast<unsigned long long>(t->deadline));
      }
      lines.push_back(text);
    }
  }
  for (const auto& text : lines) line(text.data());
}

}  // namespace svc_clock
