#include "runtime/l_task.h"

#include <sched.h>
#include <signal.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <mutex>

#include "runtime/l_sched.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/svc_log.h"

std::array<std::atomic<BOOLEAN>, ntasks> task_disabled{};

namespace {

// Plain threads that take part in the service layer (wait on semaphores,
// own mutexes or timers) get blocks of their own, ids 75 upward. A thread's
// block goes back to the pool when the thread ends. Should more plain
// threads than this exist at once, the surplus shares block 74.
constexpr int kGuestBlocks = 256;
constexpr TASK kFirstGuest = MAINTHREAD + 1;

// Blocks 1 to 74, index id - 1. Written by TASK_Init before any task runs,
// then per block by L_TASK_Start (the creator, under s_startMutex), by the
// task's own thread and by L_TASK_Terminate (atomic fields).
std::array<TASK_INFO, MAINTHREAD> s_blocks;
std::array<TASK_INFO, kGuestBlocks> s_guests;
std::array<std::atomic<bool>, kGuestBlocks> s_guestUsed{};
std::atomic<bool> s_initialized{false};
std::atomic<const TASK_PARAM*> s_table{nullptr};

// Start handshake: the creator waits until the new thread has run its first
// code. s_kicked and s_threads are guarded by s_startMutex.
pthread_mutex_t s_startMutex = PTHREAD_MUTEX_INITIALIZER;
pthread_cond_t s_startCond;
std::array<bool, MAINTHREAD> s_kicked{};
// The last thread created for each task: joined before its stack is reused.
std::array<pthread_t, MAINTHREAD> s_threads{};
std::array<bool, MAINTHREAD> s_joinable{};

std::once_flag s_onceBlocks;
std::once_flag s_onceGuests;

thread_local TASK t_self = 0;

// Gives a plain thread's block back to the pool when the thread ends.
struct GuestRelease {
  TASK id = 0;
  ~GuestRelease() {
    if (id >= kFirstGuest) {
      TASK_INFO& b = s_guests[static_cast<size_t>(id - kFirstGuest)];
      b.ThreadID.store(0);
      s_guestUsed[static_cast<size_t>(id - kFirstGuest)].store(false);
    }
  }
};
thread_local GuestRelease t_guestRelease;

void init_block_sync(TASK_INFO& b) {
  pthread_mutexattr_t ma;
  pthread_mutexattr_init(&ma);
  pthread_mutexattr_settype(&ma, PTHREAD_MUTEX_RECURSIVE);
  pthread_mutex_init(&b.TaskMutex, &ma);
  pthread_mutexattr_destroy(&ma);
  pthread_condattr_init(&b.TaskCondAttr);
  pthread_condattr_setclock(&b.TaskCondAttr, CLOCK_MONOTONIC);
  pthread_cond_init(&b.TaskCond, &b.TaskCondAttr);
}

// Guards the run-time accounting of every block (active_count, activ_time,
// accum_time): a task writes its own at each wait, while the debug dump reads
// all of them and TASK_Init clears them.
std::mutex s_accountingMutex;

void reset_accounting(TASK_INFO& b) {
  std::lock_guard<std::mutex> lock(s_accountingMutex);
  b.active_count = 0;
  b.activ_time = {};
  b.accum_time = {};
}

timeval now_timeval() {
  const U64 ns = svc_clock::mono_ns();
  timeval tv{};
  tv.tv_sec = static_cast<time_t>(ns / 1000000000u);
  tv.tv_usec = static_cast<suseconds_t>((ns % 1000000000u) / 1000u);
  return tv;
}

S64 timeval_us(const timeval& tv) { return static_cast<S64>(tv.tv_sec) * 1000000 + tv.tv_usec; }

// Table priority to POSIX priority; 0 means the ordinary policy.
int convert_priority(PRIORITY p) {
  if (p >= 100) return 0;
  const int max = sched_get_priority_max(SCHED_OTHER);
  if (max <= 0) return 0;
  const int min = sched_get_priority_min(SCHED_OTHER);
  int r = 100 - static_cast<int>(p);
  if (r < min) r = min;
  if (r >= max) r = max - 1;
  return r;
}

TASK_INFO* block_of(TASK id) {
  if (id >= 1 && id <= MAINTHREAD) {
    if (!s_initialized.load(std::memory_order_acquire)) return nullptr;
    return &s_blocks[static_cast<size_t>(id - 1)];
  }
  if (id >= kFirstGuest && id < kFirstGuest + kGuestBlocks) {
    const size_t i = static_cast<size_t>(id - kFirstGuest);
    return s_guestUsed[i].load() ? &s_guests[i] : nullptr;
  }
  return nullptr;
}

TASK id_of(const TASK_INFO* b) {
  if (b >= &s_blocks[0] && b <= &s_blocks[MAINTHREAD - 1]) {
    return static_cast<TASK>(b - &s_blocks[0]) + 1;
  }
  return static_cast<TASK>(b - &s_guests[0]) + kFirstGuest;
}

// Resolves the TASK argument of the public calls: 0 is the calling thread
// (its own identity), 1 to 74 the blocks. Anything else is invalid.
TASK_INFO* resolve(TASK task) {
  if (task == 0) return block_of(TASK_tOwnerId());
  if (task < 1 || task > MAINTHREAD) return nullptr;
  return block_of(task);
}

void activate(TASK_INFO* b) {
  if (b == nullptr) return;
  std::lock_guard<std::mutex> lock(s_accountingMutex);
  b->active_count++;
  b->activ_time = now_timeval();
}

// `only_if_active`: a task that ends leaves an inactive count as it is.
void deactivate(TASK_INFO* b, bool only_if_active = false) {
  if (b == nullptr) return;
  const timeval now = now_timeval();
  std::lock_guard<std::mutex> lock(s_accountingMutex);
  if (only_if_active && b->active_count <= 0) return;
  S64 us = timeval_us(b->accum_time) + (timeval_us(now) - timeval_us(b->activ_time));
  if (us < 0) us = 0;
  b->accum_time.tv_sec = static_cast<time_t>(us / 1000000);
  b->accum_time.tv_usec = static_cast<suseconds_t>(us % 1000000);
  b->active_count--;
}

void apply_scheduling(pthread_t thread, int prio, const char* name) {
  const int rc = L_SCHED_nApply(thread, prio);
  if (rc != 0 && prio != 0) {
    // Without the privilege for real-time scheduling the task runs ordinarily.
    svc_log("real-time priority %d refused for %s (%s): ordinary scheduling", prio, name, std::strerror(rc));
  }
}

void* task_kickoff(void* arg) {
  auto* b = static_cast<TASK_INFO*>(arg);
  const TASK id = id_of(b);
  t_self = id;
  svc_clock::sim_join_expected(str_tasks[static_cast<size_t>(id)]);
  b->ThreadID.store(pthread_self());
  reset_accounting(*b);
  activate(b);
  apply_scheduling(pthread_self(), b->TaskParam.TParamPriority, str_tasks[static_cast<size_t>(id)]);
  pthread_mutex_lock(&s_startMutex);
  s_kicked[static_cast<size_t>(id - 1)] = true;
  svc_clock::notify(&s_startCond);
  pthread_mutex_unlock(&s_startMutex);
  if (b->TaskParam.TParamStartFunction != nullptr) b->TaskParam.TParamStartFunction();
  // An entry that returns ends its task.
  b->ThreadID.store(0);
  TASK_vExitSelf();
}

}  // namespace

void TASK_vSetTable(const TASK_PARAM* table) { s_table.store(table); }

// The sanitizers' shadow frames make stacks grow; ThreadSanitizer also keeps
// its per-thread state (about 900 KB) in the static TLS that glibc carves out
// of the stack the thread is given.
#if defined(__SANITIZE_THREAD__)
#define TORVEX_STACK_TSAN 1
#elif defined(__SANITIZE_ADDRESS__)
#define TORVEX_STACK_ASAN 1
#elif defined(__has_feature)
#if __has_feature(thread_sanitizer)
#define TORVEX_STACK_TSAN 1
#elif __has_feature(address_sanitizer)
#define TORVEX_STACK_ASAN 1
#endif
#endif

size_t TASK_zHostStackSize(U32 table_bytes) {
#if defined(TORVEX_STACK_TSAN)
  constexpr size_t kFactor = 8;
  constexpr size_t kMinimum = 2 * 1024 * 1024;
#elif defined(TORVEX_STACK_ASAN)
  constexpr size_t kFactor = 8;
  constexpr size_t kMinimum = 1024 * 1024;
#else
  constexpr size_t kFactor = 4;
  constexpr size_t kMinimum = 256 * 1024;
#endif
  size_t size = (static_cast<size_t>(table_bytes) + 16384u) * kFactor;
  size = std::max(size, kMinimum);
  const long stack_min = sysconf(_SC_THREAD_STACK_MIN);
  if (stack_min > 0) size = std::max(size, static_cast<size_t>(stack_min));
  const long page = sysconf(_SC_PAGESIZE);
  const size_t p = page > 0 ? static_cast<size_t>(page) : 4096u;
  return (size + p - 1) / p * p;
}

void TASK_Init() {
  std::call_once(s_onceBlocks, [] {
    for (TASK_INFO& b : s_blocks) init_block_sync(b);
    svc_clock::cond_init(&s_startCond);
  });
  const TASK_PARAM* table = s_table.load();
  for (TASK id = 1; id <= ntasks; ++id) {
    TASK_INFO& b = s_blocks[static_cast<size_t>(id - 1)];
    b.TaskParam = table != nullptr ? table[id - 1] : TASK_PARAM{};
    b.TaskParam.TParamPriority = static_cast<PRIORITY>(convert_priority(b.TaskParam.TParamPriority));
    b.ThreadID.store(0);
    b.bTerminate.store(false);
    reset_accounting(b);
  }
  TASK_INFO& main_block = s_blocks[MAINTHREAD - 1];
  main_block.TaskParam = TASK_PARAM{};
  main_block.ThreadID.store(pthread_self());
  main_block.bAlive.store(true);
  reset_accounting(main_block);
  activate(&main_block);
  // The calling thread is the main thread from now on.
  if (t_guestRelease.id != 0) {
    TASK_INFO& g = s_guests[static_cast<size_t>(t_guestRelease.id - kFirstGuest)];
    g.ThreadID.store(0);
    s_guestUsed[static_cast<size_t>(t_guestRelease.id - kFirstGuest)].store(false);
    t_guestRelease.id = 0;
  }
  t_self = MAINTHREAD;

  struct sigaction sa {};
  sa.sa_handler = TASK_Exit;
  sigemptyset(&sa.sa_mask);
  sigaction(SIGUSR2, &sa, nullptr);
  s_initialized.store(true, std::memory_order_release);
}

TASK TASK_tOwnerId() {
  if (t_self != 0) return t_self;
  if (s_initialized.load(std::memory_order_acquire)) {
    const pthread_t me = pthread_self();
    for (TASK id = 1; id <= MAINTHREAD; ++id) {
      const pthread_t th = s_blocks[static_cast<size_t>(id - 1)].ThreadID.load();
      if (th != 0 && pthread_equal(th, me)) return t_self = id;
    }
  }
  std::call_once(s_onceGuests, [] {
    for (TASK_INFO& b : s_guests) init_block_sync(b);
  });
  for (int i = 0; i < kGuestBlocks; ++i) {
    bool expected = false;
    if (s_guestUsed[static_cast<size_t>(i)].compare_exchange_strong(expected, true)) {
      TASK_INFO& b = s_guests[static_cast<size_t>(i)];
      b.ThreadID.store(pthread_self());
      b.bTerminate.store(false);
      b.bAlive.store(true);
      reset_accounting(b);
      activate(&b);
      t_self = kFirstGuest + i;
      t_guestRelease.id = t_self;
      return t_self;
    }
  }
  return MAINTHREAD;
}

TASK_INFO* TASK_psBlock(TASK owner) { return block_of(owner); }

ERC TASK_eWait(TASK_INFO* b, const U64* deadline_ns) {
  deactivate(b);
  ERC rc = 0;
  if (deadline_ns == nullptr) {
    svc_clock::wait(&b->TaskCond, &b->TaskMutex);
  } else if (!svc_clock::wait_until(&b->TaskCond, &b->TaskMutex, *deadline_ns)) {
    rc = -lsTIMEOUT;
  }
  activate(b);
  return rc;
}

void TASK_vWake(TASK_INFO* b) { svc_clock::notify(&b->TaskCond); }

bool TASK_bTerminateRequested() {
  const TASK_INFO* b = block_of(TASK_tOwnerId());
  return b != nullptr && b->bTerminate.load();
}

void TASK_vExitSelf() {
  TASK_INFO* b = block_of(TASK_tOwnerId());
  if (b != nullptr) {
    deactivate(b, true);
    b->ThreadID.store(0);
    b->bTerminate.store(false);
    b->bAlive.store(false);
  }
  pthread_exit(nullptr);
}

void TASK_Exit(int /*signo*/) { TASK_vExitSelf(); }

void L_TASK_vReapEnded() {
  pthread_mutex_lock(&s_startMutex);
  for (size_t slot = 0; slot < s_joinable.size(); ++slot) {
    if (s_joinable[slot] && !s_blocks[slot].bAlive.load()) {
      pthread_join(s_threads[slot], nullptr);
      s_joinable[slot] = false;
    }
  }
  pthread_mutex_unlock(&s_startMutex);
}

ERC L_TASK_Start(TASK task) {
  if (!s_initialized.load(std::memory_order_acquire)) return -lsTASK_INVALID;
  if (task == 0) task = TASK_tOwnerId();
  if (task < 1 || task > ntasks) return -lsTASK_INVALID;
  if (task_disabled[static_cast<size_t>(task - 1)].load()) return 0;
  TASK_INFO& b = s_blocks[static_cast<size_t>(task - 1)];
  const size_t slot = static_cast<size_t>(task - 1);
  if (b.TaskParam.TParamStartFunction == nullptr) return -lsTASK_PARAMS;

  pthread_mutex_lock(&s_startMutex);
  // The previous thread of this task still runs (asked to end but not yet
  // at a wait): its stack cannot be given to a new thread.
  if (b.bAlive.load()) {
    pthread_mutex_unlock(&s_startMutex);
    return -lsTASK_START;
  }
  // The previous thread has ended; make sure it has left its stack.
  if (s_joinable[slot]) {
    pthread_join(s_threads[slot], nullptr);
    s_joinable[slot] = false;
  }
  if (b.TaskStackPtr == nullptr) {
    const size_t size = TASK_zHostStackSize(b.TaskParam.TParamStackSize);
    const long page = sysconf(_SC_PAGESIZE);
    void* stack = std::aligned_alloc(page > 0 ? static_cast<size_t>(page) : 4096u, size);
    if (stack == nullptr) {
      pthread_mutex_unlock(&s_startMutex);
      return -lsTASK_MEMORY;
    }
    b.TaskStackPtr = stack;
    b.TaskStackSize = size;
  }

  const int prio = b.TaskParam.TParamPriority;
  const char* name = str_tasks[static_cast<size_t>(task)];
  pthread_attr_t attr;
  pthread_attr_init(&attr);
  if (pthread_attr_setstack(&attr, b.TaskStackPtr, b.TaskStackSize) != 0) {
    pthread_attr_destroy(&attr);
    pthread_mutex_unlock(&s_startMutex);
    return -lsTASK_PARAMS;
  }
  if (prio != 0) L_SCHED_bSetAttributes(&attr, prio);
  s_kicked[slot] = false;
  b.bTerminate.store(false);
  b.bAlive.store(true);
  pthread_t thread{};
  // On simulated time the clock waits for the new thread from now on.
  svc_clock::sim_expect();
  int rc = pthread_create(&thread, &attr, task_kickoff, &b);
  if (rc == EPERM && prio != 0) {
    // Real-time scheduling refused: the task runs ordinarily.
    svc_log("real-time priority %d refused for %s: ordinary scheduling", prio, name);
    pthread_attr_setinheritsched(&attr, PTHREAD_INHERIT_SCHED);
    b.TaskParam.TParamPriority = 0;
    rc = pthread_create(&thread, &attr, task_kickoff, &b);
  }
  pthread_attr_destroy(&attr);
  if (rc != 0) {
    svc_clock::sim_expected_gone();
    b.bAlive.store(false);
    pthread_mutex_unlock(&s_startMutex);
    return -lsTASK_START;
  }
  b.ThreadID.store(thread);
  s_threads[slot] = thread;
  s_joinable[slot] = true;
  // Names longer than the platform's 15 characters are refused; such a
  // thread keeps the name it inherited.
  pthread_setname_np(thread, name);

  TASK_INFO* me = block_of(TASK_tOwnerId());
  deactivate(me);
  while (!s_kicked[slot]) svc_clock::wait(&s_startCond, &s_startMutex);
  activate(me);
  pthread_mutex_unlock(&s_startMutex);
  return 0;
}

TASK L_TASK_GetID(pthread_t thread) {
  if (!s_initialized.load(std::memory_order_acquire)) return MAINTHREAD;
  if (thread == 0) {
    if (t_self >= 1 && t_self <= ntasks) return t_self;
    thread = pthread_self();
  }
  for (TASK id = 1; id <= ntasks; ++id) {
    const pthread_t th = s_blocks[static_cast<size_t>(id - 1)].ThreadID.load();
    if (th != 0 && pthread_equal(th, thread)) return id;
  }
  return MAINTHREAD;
}

ERC L_TASK_LockMutex(TASK task) {
  TASK_INFO* b = resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  if (b->ThreadID.load() == 0) return 0;
  pthread_mutex_lock(&b->TaskMutex);
  return 0;
}

ERC L_TASK_UnlockMutex(TASK task) {
  TASK_INFO* b = resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  if (b->ThreadID.load() == 0) return 0;
  pthread_mutex_unlock(&b->TaskMutex);
  return 0;
}

ERC L_TASK_SignalConditional(TASK task) {
  TASK_INFO* b = resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  if (b->ThreadID.load() == 0) return 0;
  pthread_mutex_lock(&b->TaskMutex);
  TASK_vWake(b);
  pthread_mutex_unlock(&b->TaskMutex);
  return 0;
}

ERC L_TASK_WaitConditional(TASK task) {
  TASK_INFO* b = resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  TASK_eWait(b, nullptr);
  return 0;
}

ERC L_TASK_WaitConditionalTimed(TASK task, const timespec* deadline) {
  TASK_INFO* b = resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  if (deadline == nullptr) return TASK_eWait(b, nullptr);
  const U64 ns = svc_clock::from_timespec(*deadline);
  return TASK_eWait(b, &ns);
}

PRIORITY L_TASK_GetPriority(TASK task) {
  const TASK_INFO* b = resolve(task);
  if (b == nullptr) return 0;
  return static_cast<PRIORITY>(100 - b->TaskParam.TParamPriority);
}

ERC L_TASK_SetPriority(TASK task, PRIORITY priority) {
  TASK_INFO* b = resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  if (priority == 0) return 0;
  const int prio = convert_priority(priority);
  b->TaskParam.TParamPriority = static_cast<PRIORITY>(prio);
  const pthread_t th = b->ThreadID.load();
  if (th == 0) return 0;
  const int rc = L_SCHED_nApply(th, prio);
  return rc == 0 ? 0 : -lsTASK_PARAMS;
}

ERC L_TASK_Terminate(TASK task) {
  const TASK self = TASK_tOwnerId();
  if (task == 0) task = self;
  TASK_INFO* b = task == self ? block_of(self) : resolve(task);
  if (b == nullptr) return -lsTASK_INVALID;
  if (task == self) {
    b->ThreadID.store(0);
    TASK_vExitSelf();
  }
  if (b->ThreadID.load() == 0) return 0;
  // Asked to end: the task leaves at its next wait of the service layer;
  // wake it in case it sleeps there now.
  b->ThreadID.store(0);
  b->bTerminate.store(true);
  pthread_mutex_lock(&b->TaskMutex);
  TASK_vWake(b);
  pthread_mutex_unlock(&b->TaskMutex);
  return 0;
}

void L_TASK_Activate() { activate(block_of(TASK_tOwnerId())); }

void L_TASK_Deactivate() { deactivate(block_of(TASK_tOwnerId())); }

void L_TASK_Debug() {
  if (!s_initialized.load(std::memory_order_acquire)) return;
  const timeval now = now_timeval();
  std::array<S64, MAINTHREAD> times{};
  std::array<int, MAINTHREAD> active{};
  S64 total = 0;
  {
    std::lock_guard<std::mutex> lock(s_accountingMutex);
    for (size_t i = 0; i < times.size(); ++i) {
      const TASK_INFO& b = s_blocks[i];
      S64 us = timeval_us(b.accum_time);
      if (b.active_count > 0) us += timeval_us(now) - timeval_us(b.activ_time);
      times[i] = us;
      active[i] = b.active_count;
      total += us;
    }
  }
  svc_log("run time %d.%06d accumulated time %d.%06d", static_cast<int>(now.tv_sec), static_cast<int>(now.tv_usec),
          static_cast<int>(total / 1000000), static_cast<int>(total % 1000000));
  svc_log("task information (%d total)", static_cast<int>(MAINTHREAD));
  for (size_t i = 0; i < times.size(); ++i) {
    TASK_INFO& b = s_blocks[i];
    const int share = total > 0 ? static_cast<int>(times[i] * 100 / total) : 0;
    svc_log("  %02d %s: active %d time (%d%%) %d.%06d priority %d pthread ID #%lu mutex.lock %d",
            static_cast<int>(i + 1), str_tasks[i + 1], active[i], share, static_cast<int>(times[i] / 1000000),
            static_cast<int>(times[i] % 1000000), static_cast<int>(b.TaskParam.TParamPriority),
            static_cast<unsigned long>(b.ThreadID.load()), b.TaskMutex.__data.__lock);
  }
}
