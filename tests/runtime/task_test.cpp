/*
 * Runs tasks from a small test table and checks what the task layer reports about them while they
 * run and after they end. The entry functions store what they saw in file-wide atomics, which the
 * fixture resets together with the table before a test begins. A test starts a task by id, waits
 * on a semaphore or polls until the task has got far enough, then compares the atomics and the
 * task's block. Time is virtual, so a sleeping task moves on only when the test advances the
 * clock. Tests that run a task wait for its end, because the next test reuses the same atomics.
 */
#include <pthread.h>
#include <sched.h>

#include <atomic>
#include <cstring>
#include <string>
#include <thread>

#include "runtime/l_clock.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

using test_support::eventually;
using test_support::settle;
using test_support::task_ended;

namespace {

// What the test tasks saw, written by them and read by the tests.
std::atomic<int> g_runs{0};
std::atomic<TASK> g_seenId{0};
std::atomic<size_t> g_stackSize{0};
std::atomic<int> g_waitResult{0};
std::atomic<int> g_policy{-1};

void record_and_end() {
  g_runs++;
  g_seenId = L_TASK_GetID(0);
  pthread_attr_t attr;
  // Reads the attributes of the running thread itself, so the size is that of the stack in use,
  // not the one in the table.
  if (pthread_getattr_np(pthread_self(), &attr) == 0) {
    size_t size = 0;
    void* addr = nullptr;
    pthread_attr_getstack(&attr, &addr, &size);
    g_stackSize = size;
    pthread_attr_destroy(&attr);
  }
  int policy = -1;
  sched_param sp{};
  pthread_getschedparam(pthread_self(), &policy, &sp);
  g_policy = policy;
  // Signalled after the last record is stored, so a test that took this semaphore may read them
  // all. The thread is still alive then: checks on its end need task_ended as well.
  L_SEMA_Signal(SEMA_MBOX_NAV);
  L_TASK_Terminate(0);
  ADD_FAILURE() << "L_TASK_Terminate(0) returned";
}

void wait_for_ever() {
  g_runs++;
  // The result is stored only if the wait returns. A thread ended inside the wait leaves the 12345
  // from SetUp in place.
  g_waitResult = L_SEMA_Wait(SEMA_MBOX_STARTUP);
}

void return_at_once() { g_runs++; }

void sleep_for_ever() {
  g_runs++;
  for (;;) L_CLOCK_Sleep(100);
}

class TaskTest : public ::testing::Test {
 protected:
  void SetUp() override {
    g_runs = 0;
    g_seenId = 0;
    g_stackSize = 0;
    g_waitResult = 12345;
    g_policy = -1;
    table_ = test_support::make_task_table();
    // Ids count from 1 and rows from 0, hence id - 1. A row holds stack size, priority and entry
    // function.
    table_[NAVTASK - 1] = TASK_PARAM{16384, 98, record_and_end};
    table_[STARTTASK - 1] = TASK_PARAM{2048, 95, wait_for_ever};
    table_[PINGRECORDREADTASK - 1] = TASK_PARAM{2048, 100, wait_for_ever};
    table_[RTXCBUG - 1] = TASK_PARAM{2048, 90, return_at_once};
    table_[CATCHSIGNALTASK - 1] = TASK_PARAM{4096, 126, return_at_once};
    table_[TONETASK - 1] = TASK_PARAM{1024, 92, sleep_for_ever};
    test_support::init_service_tables(table_.data());
  }
  void TearDown() override { test_support::end_virtual_clock(); }
  static TASK_INFO& block(TASK id) { return *TASK_psBlock(id); }
  std::array<TASK_PARAM, ntasks> table_;
};

std::string thread_name(pthread_t thread) {
  char name[32] = {};
  pthread_getname_np(thread, name, sizeof name);
  return name;
}

TEST_F(TaskTest, ThreadsThatAreNotTasksAreMainThread) {
  EXPECT_EQ(L_TASK_GetID(0), MAINTHREAD);
  EXPECT_EQ(L_TASK_GetID(pthread_self()), MAINTHREAD);
  EXPECT_EQ(TASK_tOwnerId(), MAINTHREAD);
  TASK seen = 0, own_a = 0, own_b = 0;
  std::thread a([&] {
    seen = L_TASK_GetID(0);
    own_a = TASK_tOwnerId();
    // b runs while a is still alive and joining it, so their owner ids must differ, although both
    // threads show MAINTHREAD as their public id.
    std::thread b([&] { own_b = TASK_tOwnerId(); });
    b.join();
  });
  a.join();
  EXPECT_EQ(seen, MAINTHREAD);
  EXPECT_GT(own_a, MAINTHREAD);
  EXPECT_GT(own_b, MAINTHREAD);
  EXPECT_NE(own_a, own_b);
  EXPECT_EQ(TASK_tPublicId(own_a), MAINTHREAD);
}

TEST_F(TaskTest, StartedTaskRunsAsItsIdOnAHostSizedStackAndEndsItself) {
  ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
  ASSERT_EQ(L_SEMA_Wait(SEMA_MBOX_NAV), 0);
  EXPECT_EQ(g_seenId.load(), NAVTASK);
  EXPECT_EQ(g_runs.load(), 1);
  // Table priority 98, yet the ordinary policy: Linux gives it no range.
  EXPECT_EQ(g_policy.load(), SCHED_OTHER);
  // For the table's 16384 bytes the host size must be at least 32768, and no less than the
  // system's minimum. The block keeps the table's figure.
  const size_t host = TASK_zHostStackSize(16384);
  EXPECT_GE(host, static_cast<size_t>(16384 + 16384));
  EXPECT_GE(host, static_cast<size_t>(sysconf(_SC_THREAD_STACK_MIN)));
  EXPECT_EQ(g_stackSize.load(), host);
  EXPECT_EQ(block(NAVTASK).TaskParam.TParamStackSize, 16384);
  ASSERT_TRUE(task_ended(NAVTASK));
  EXPECT_EQ(block(NAVTASK).ThreadID.load(), 0u);
  EXPECT_EQ(L_TASK_GetID(0), MAINTHREAD);
}

TEST_F(TaskTest, RestartAfterTerminationReusesTheStack) {
  ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
  ASSERT_EQ(L_SEMA_Wait(SEMA_MBOX_NAV), 0);
  ASSERT_TRUE(task_ended(NAVTASK));
  void* const stack = block(NAVTASK).TaskStackPtr;
  ASSERT_NE(stack, nullptr);
  ASSERT_EQ(L_TASK_Start(NAVTASK), 0);
  ASSERT_EQ(L_SEMA_Wait(SEMA_MBOX_NAV), 0);
  EXPECT_EQ(g_runs.load(), 2);
  EXPECT_EQ(block(NAVTASK).TaskStackPtr, stack);
  ASSERT_TRUE(task_ended(NAVTASK));
}

TEST_F(TaskTest, DisabledTaskIsNotStarted) {
  task_disabled[NAVTASK - 1] = TRUE;
  // Starting a disabled task also returns 0, so only the run count and the block show that nothing
  // ran.
  EXPECT_EQ(L_TASK_Start(NAVTASK), 0);
  settle();
  EXPECT_EQ(g_runs.load(), 0);
  EXPECT_EQ(block(NAVTASK).ThreadID.load(), 0u);
  EXPECT_FALSE(block(NAVTASK).bAlive.load());
}

TEST_F(TaskTest, TerminatingAWaitingTaskEndsItAtItsWait) {
  ASSERT_EQ(L_TASK_Start(STARTTASK), 0);
  const pthread_t thread = block(STARTTASK).ThreadID.load();
  ASSERT_NE(thread, 0u);
  EXPECT_EQ(L_TASK_GetID(thread), STARTTASK);
  EXPECT_EQ(thread_name(thread), "STARTTASK");
  // The task must be registered as the waiter first, or the termination could reach it before its
  // wait.
  ASSERT_TRUE(eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_STARTUP) == STARTTASK; }));
  EXPECT_EQ(L_TASK_Terminate(STARTTASK), 0);
  ASSERT_TRUE(task_ended(STARTTASK));
  // It left through its wait, which never returned, and left no marks behind.
  EXPECT_EQ(g_waitResult.load(), 12345);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_MBOX_STARTUP), -lsSEMA_PENDING);
  EXPECT_EQ(L_TASK_Terminate(STARTTASK), 0);

  ASSERT_EQ(L_TASK_Start(STARTTASK), 0);
  ASSERT_TRUE(eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_MBOX_STARTUP) == STARTTASK; }));
  // This time the wait returns and the entry function runs to its end, which ends the task too.
  EXPECT_EQ(L_SEMA_Signal(SEMA_MBOX_STARTUP), 0);
  ASSERT_TRUE(task_ended(STARTTASK));
  EXPECT_EQ(g_runs.load(), 2);
}

TEST_F(TaskTest, TerminatingASleepingTaskEndsItWhenItsSleepIsOver) {
  ASSERT_EQ(L_TASK_Start(TONETASK), 0);
  ASSERT_TRUE(eventually([] { return g_runs.load() == 1; }));
  settle();  // into its sleep
  EXPECT_EQ(L_TASK_Terminate(TONETASK), 0);
  settle();
  // The virtual clock has not moved, so the task is still in its 100 ms sleep and the termination
  // has not taken effect.
  EXPECT_TRUE(block(TONETASK).bAlive.load());
  // Its old thread has not ended yet: no second thread on its stack.
  EXPECT_EQ(L_TASK_Start(TONETASK), -lsTASK_START);
  svc_clock::advance_ms(100);
  ASSERT_TRUE(task_ended(TONETASK));
  EXPECT_EQ(L_TASK_Start(TONETASK), 0);
  ASSERT_TRUE(eventually([] { return g_runs.load() == 2; }));
  // g_runs rises before the sleep begins. Without this pause the clock could advance first, and
  // the sleep would then end 100 ms after the advance.
  settle();
  EXPECT_EQ(L_TASK_Terminate(TONETASK), 0);
  svc_clock::advance_ms(100);
  ASSERT_TRUE(task_ended(TONETASK));
}

TEST_F(TaskTest, LongNamesAreLeftUnapplied) {
  char inherited[32] = {};
  pthread_getname_np(pthread_self(), inherited, sizeof inherited);
  ASSERT_EQ(L_TASK_Start(PINGRECORDREADTASK), 0);
  const pthread_t thread = block(PINGRECORDREADTASK).ThreadID.load();
  // Linux allows 15 characters in a thread name and PINGRECORDREADTASK has 18, so the thread keeps
  // the name it inherited from its creator.
  EXPECT_EQ(thread_name(thread), inherited);
  EXPECT_EQ(L_TASK_Terminate(PINGRECORDREADTASK), 0);
  ASSERT_TRUE(task_ended(PINGRECORDREADTASK));
}

TEST_F(TaskTest, PrioritiesOnLinuxAreAllOrdinary) {
  for (TASK id = 1; id <= MAINTHREAD; ++id) EXPECT_EQ(L_TASK_GetPriority(id), 100) << id;
  EXPECT_EQ(block(CATCHSIGNALTASK).TaskParam.TParamPriority, 0);
  EXPECT_EQ(block(NAVTASK).TaskParam.TParamPriority, 0);
  ASSERT_EQ(L_TASK_Start(RTXCBUG), 0);
  ASSERT_TRUE(task_ended(RTXCBUG));
  EXPECT_EQ(g_runs.load(), 1);
  EXPECT_EQ(L_TASK_SetPriority(NAVTASK, 50), 0);
  EXPECT_EQ(L_TASK_GetPriority(NAVTASK), 100);
}

TEST_F(TaskTest, InvalidIdsAndRowsAreRefused) {
  // 75 is the first id past MAINTHREAD, which is 74. Zero is not among them, since it stands for
  // the calling thread.
  for (TASK id : {-1, 75, 1000}) {
    EXPECT_EQ(L_TASK_Start(id), -lsTASK_INVALID) << id;
    EXPECT_EQ(L_TASK_LockMutex(id), -lsTASK_INVALID) << id;
    EXPECT_EQ(L_TASK_UnlockMutex(id), -lsTASK_INVALID) << id;
    EXPECT_EQ(L_TASK_SignalConditional(id), -lsTASK_INVALID) << id;
    EXPECT_EQ(L_TASK_SetPriority(id, 100), -lsTASK_INVALID) << id;
    EXPECT_EQ(L_TASK_Terminate(id), -lsTASK_INVALID) << id;
  }
  // A row without an entry function cannot start.
  EXPECT_EQ(L_TASK_Start(DUMMYTASK), -lsTASK_PARAMS);
  // A task without thread: the mutex and condition calls do nothing.
  EXPECT_EQ(L_TASK_LockMutex(DUMMYTASK), 0);
  EXPECT_EQ(L_TASK_SignalConditional(DUMMYTASK), 0);
  EXPECT_EQ(L_TASK_UnlockMutex(DUMMYTASK), 0);
}

TEST_F(TaskTest, TimedConditionWaitEndsOnTheVirtualDeadline) {
  ASSERT_EQ(L_TASK_LockMutex(0), 0);
  // A deadline equal to the present time has already been reached, so the wait times out without
  // any advance.
  timespec deadline = svc_clock::to_timespec(svc_clock::mono_ns());
  EXPECT_EQ(L_TASK_WaitConditionalTimed(0, &deadline), -lsTIMEOUT);
  ASSERT_EQ(L_TASK_UnlockMutex(0), 0);

  std::atomic<int> rc{1};
  // The deadline is absolute, 40 ms from now, and fixed before the thread starts. Waiting again
  // after an early wake-up therefore does not extend it.
  const timespec d = svc_clock::to_timespec(svc_clock::mono_ns() + 40000000ull);
  std::thread sleeper([&] {
    L_TASK_LockMutex(0);
    int r;
    do {
      r = L_TASK_WaitConditionalTimed(0, &d);
    } while (r == 0);
    L_TASK_UnlockMutex(0);
    rc = r;
  });
  settle();
  EXPECT_EQ(rc.load(), 1);
  svc_clock::advance_ms(40);
  EXPECT_TRUE(eventually([&] { return rc.load() == -lsTIMEOUT; }));
  sleeper.join();
}

TEST_F(TaskTest, AccountingAndDebugDump) {
  test_support::LogCapture log;
  // The 10 ms spent deactivated must not count: the dump shows 0.250000 seconds and 100%, where
  // 250 of 260 ms would give 96%.
  L_TASK_Deactivate();
  svc_clock::advance_ms(10);
  L_TASK_Activate();
  svc_clock::advance_ms(250);
  L_TASK_Debug();
  EXPECT_TRUE(log.contains("task information (74 total)"));
  EXPECT_TRUE(log.contains("  74 MAINTHREAD: active 1 time (100%) 0.250000 priority 0"));
  EXPECT_TRUE(log.contains("  16 NAVTASK: active 0 time (0%) 0.000000 priority 0 pthread ID #0"));
}

}  // namespace
