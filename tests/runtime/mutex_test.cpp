/*
 * Checks the ownership rules of the numbered mutexes: nesting by one owner, refusal of other
 * owners, waiting with and without a limit, and the scope guard. The test's own thread is one
 * owner and each Helper thread another, and steps are handed over one at a time so that the order
 * of locks and unlocks is fixed. Tests of a blocked lock start the step, wait until the mutex
 * counts a waiter, and only then unlock it or move the virtual clock. Every hold taken has to be
 * released by the thread that took it, once for each level.
 */
#include <atomic>
#include <climits>
#include <condition_variable>
#include <functional>
#include <mutex>
#include <thread>

#include "runtime/l_mutex.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

using test_support::eventually;
using test_support::settle;

namespace {

// Marks a step that has not finished. Steps return 0, 1, ids or small negative codes, so none of
// them yields INT_MIN.
constexpr int kRunning = INT_MIN;

// A plain thread that runs one step at a time on request, so that a test can
// interleave two owners.
class Helper {
 public:
  Helper() : thread_([this] { loop(); }) {}
  ~Helper() {
    // The thread sleeps until it gets a step, so it is given an empty one with the quit flag;
    // join() would otherwise never return.
    run([] { return 0; }, true);
    thread_.join();
  }
  // Runs `step` on the helper thread and returns its result.
  int run(std::function<int()> step, bool quit = false) {
    start(std::move(step), quit);
    // If the step does not finish in time, this records a failure and run() returns kRunning,
    // which matches no expected code.
    EXPECT_TRUE(eventually([this] { return result_.load() != kRunning; }));
    return result_.load();
  }
  // Starts `step` without waiting for it.
  void start(std::function<int()> step, bool quit = false) {
    {
      std::lock_guard<std::mutex> lock(m_);
      step_ = std::move(step);
      quit_ = quit;
      // Cleared before the thread can see the new step, so done() right after start() cannot
      // report the previous result. There is room for one step only, so the last one must be
      // finished before another is started.
      result_ = kRunning;
      pending_ = true;
    }
    cv_.notify_one();
  }
  bool done() const { return result_.load() != kRunning; }
  int result() const { return result_.load(); }

 private:
  void loop() {
    for (;;) {
      std::function<int()> step;
      bool quit;
      {
        std::unique_lock<std::mutex> lock(m_);
        cv_.wait(lock, [this] { return pending_; });
        pending_ = false;
        // Copied under the lock and run outside it, so a step that blocks on a mutex does not hold
        // up m_ as well.
        step = step_;
        quit = quit_;
      }
      // Stored before the quit check, because the destructor waits for this result too.
      result_ = step();
      if (quit) return;
    }
  }
  std::mutex m_;
  std::condition_variable cv_;
  std::function<int()> step_;  // guarded by m_
  bool quit_ = false;          // guarded by m_
  bool pending_ = false;       // guarded by m_
  std::atomic<int> result_{kRunning};
  // Declared last so that it is constructed last: the thread starts in loop() at once and uses all
  // the members above.
  std::thread thread_;
};

class MutexTest : public SvcFixture {};

TEST_F(MutexTest, NestedLockAndUnlockByOneOwner) {
  EXPECT_EQ(L_MUTEX_Lock(RES_MENU), 0);
  // A repeated lock by the owner succeeds. The negative code only says that the hold is now more
  // than one level deep.
  EXPECT_EQ(L_MUTEX_Lock(RES_MENU), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MENU), MAINTHREAD);
  EXPECT_EQ(L_MUTEX_Unlock(RES_MENU), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_MENU), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MENU), 0);
  // The mutex is free by now, and unlocking one the caller does not hold gives BUSY.
  EXPECT_EQ(L_MUTEX_Unlock(RES_MENU), -lsMUTEX_BUSY);
  // Every successful form of locking counts a level.
  EXPECT_EQ(L_MUTEX_LockWait(RES_DATABASE), 0);
  EXPECT_EQ(L_MUTEX_LockTime(RES_DATABASE, 0), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_LockWait(RES_DATABASE), -lsMUTEX_NESTED);
  // Three levels were taken, so two unlocks still report nesting and only the third frees the
  // mutex.
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), -lsMUTEX_NESTED);
  EXPECT_EQ(L_MUTEX_Unlock(RES_DATABASE), 0);
}

TEST_F(MutexTest, InvalidIdsGiveMinus21) {
  // 120 is one above the 119 mutexes that the debug dump counts, while nres is still a valid id.
  for (MUTEX m : {0, -1, 120, 5000}) {
    EXPECT_EQ(L_MUTEX_Lock(m), -lsMUTEX_INVALID) << m;
    EXPECT_EQ(L_MUTEX_LockWait(m), -lsMUTEX_INVALID) << m;
    EXPECT_EQ(L_MUTEX_LockTime(m, 5), -lsMUTEX_INVALID) << m;
    EXPECT_EQ(L_MUTEX_Unlock(m), -lsMUTEX_INVALID) << m;
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(m), -lsMUTEX_INVALID) << m;
  }
  EXPECT_EQ(L_MUTEX_Lock(nres), 0);
  EXPECT_EQ(L_MUTEX_Unlock(nres), 0);
}

TEST_F(MutexTest, AnotherOwnerCannotTakeOrUnlockIt) {
  Helper holder;
  ASSERT_EQ(holder.run([] { return L_MUTEX_Lock(RES_NAV_DATA); }), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_NAV_DATA), MAINTHREAD);
  EXPECT_EQ(L_MUTEX_Lock(RES_NAV_DATA), -lsMUTEX_BUSY);
  // A time of 0 asks once and returns, so the busy mutex is reported without waiting.
  EXPECT_EQ(L_MUTEX_LockTime(RES_NAV_DATA, 0), -lsMUTEX_BUSY);
  EXPECT_EQ(L_MUTEX_Unlock(RES_NAV_DATA), -lsMUTEX_BUSY);
  EXPECT_EQ(holder.run([] { return L_MUTEX_Unlock(RES_NAV_DATA); }), 0);
  EXPECT_EQ(L_MUTEX_Lock(RES_NAV_DATA), 0);
  EXPECT_EQ(L_MUTEX_Unlock(RES_NAV_DATA), 0);
}

TEST_F(MutexTest, TwoPlainThreadsAreTwoOwners) {
  Helper a;
  Helper b;
  ASSERT_EQ(a.run([] { return L_MUTEX_Lock(RES_VIEW_LIST); }), 0);
  // Both show as 74 to the outside, yet b neither re-enters nor unlocks a's mutex.
  EXPECT_EQ(b.run([] { return L_MUTEX_Lock(RES_VIEW_LIST); }), -lsMUTEX_BUSY);
  EXPECT_EQ(b.run([] { return L_MUTEX_Unlock(RES_VIEW_LIST); }), -lsMUTEX_BUSY);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_VIEW_LIST), MAINTHREAD);
  EXPECT_EQ(a.run([] { return L_MUTEX_Unlock(RES_VIEW_LIST); }), 0);
  EXPECT_EQ(b.run([] { return L_MUTEX_Lock(RES_VIEW_LIST); }), 0);
  EXPECT_EQ(b.run([] { return L_MUTEX_Unlock(RES_VIEW_LIST); }), 0);
  // The id shown to the outside is the same for both threads. Ownership is decided by
  // TASK_tOwnerId, which differs between them.
  EXPECT_NE(a.run([] { return TASK_tOwnerId(); }), b.run([] { return TASK_tOwnerId(); }));
  EXPECT_EQ(a.run([] { return L_TASK_GetID(0); }), MAINTHREAD);
}

TEST_F(MutexTest, LockWaitSleepsUntilTheOwnerUnlocks) {
  Helper waiter;
  ASSERT_EQ(L_MUTEX_Lock(RES_ALARMLIST), 0);
  waiter.start([] { return L_MUTEX_LockWait(RES_ALARMLIST); });
  // Without this wait the unlock could come before the helper has tried, and the test would pass
  // without anyone having slept.
  ASSERT_TRUE(eventually([] { return MUTEX_u32Waiters(RES_ALARMLIST) == 1; }));
  EXPECT_FALSE(waiter.done());
  EXPECT_EQ(L_MUTEX_Unlock(RES_ALARMLIST), 0);
  ASSERT_TRUE(eventually([&] { return waiter.done(); }));
  EXPECT_EQ(waiter.result(), 0);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_ALARMLIST), MAINTHREAD);
  // The owner id reads MAINTHREAD for both threads, so only this refused lock shows that the mutex
  // went to the waiter.
  EXPECT_EQ(L_MUTEX_Lock(RES_ALARMLIST), -lsMUTEX_BUSY);
  EXPECT_EQ(waiter.run([] { return L_MUTEX_Unlock(RES_ALARMLIST); }), 0);
}

TEST_F(MutexTest, LockTimeGivesUpWhenTheVirtualDeadlinePasses) {
  Helper waiter;
  ASSERT_EQ(L_MUTEX_Lock(RES_FS_FOP), 0);
  waiter.start([] { return L_MUTEX_LockTime(RES_FS_FOP, 250); });
  // The waiter must be in place before the clock moves. Time advanced earlier would not count
  // towards its 250 ms.
  ASSERT_TRUE(eventually([] { return MUTEX_u32Waiters(RES_FS_FOP) == 1; }));
  // One millisecond short of the limit. settle() then gives a waiter that wakes too early the
  // chance to show itself, and the next step completes 249 + 1 = 250.
  svc_clock::advance_ms(249);
  settle();
  EXPECT_FALSE(waiter.done());
  svc_clock::advance_ms(1);
  ASSERT_TRUE(eventually([&] { return waiter.done(); }));
  EXPECT_EQ(waiter.result(), -lsMUTEX_BUSY);
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_FS_FOP), MAINTHREAD);

  // Freed before the deadline: the waiter takes it.
  waiter.start([] { return L_MUTEX_LockTime(RES_FS_FOP, 250); });
  ASSERT_TRUE(eventually([] { return MUTEX_u32Waiters(RES_FS_FOP) == 1; }));
  EXPECT_EQ(L_MUTEX_Unlock(RES_FS_FOP), 0);
  ASSERT_TRUE(eventually([&] { return waiter.done(); }));
  EXPECT_EQ(waiter.result(), 0);
  EXPECT_EQ(waiter.run([] { return L_MUTEX_Unlock(RES_FS_FOP); }), 0);
}

TEST_F(MutexTest, GuardHoldsForItsScopeOnly) {
  Helper other;
  {
    MutexGuard lock(RES_ALARMLIST);
    EXPECT_TRUE(lock.held());
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_ALARMLIST), MAINTHREAD);
    // Tried from another thread, because a lock by this one would only nest.
    EXPECT_EQ(other.run([] { return L_MUTEX_Lock(RES_ALARMLIST); }), -lsMUTEX_BUSY);
  }
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_ALARMLIST), 0);
  EXPECT_EQ(other.run([] { return L_MUTEX_Lock(RES_ALARMLIST); }), 0);
  EXPECT_EQ(other.run([] { return L_MUTEX_Unlock(RES_ALARMLIST); }), 0);
}

// A guard inside the owner's own lock counts as held: leaving it keeps the
// outer hold, and leaving the outer one frees the mutex (no level is left over).
TEST_F(MutexTest, NestedGuardsLeaveTheMutexFreeAfterTheOuterScope) {
  Helper other;
  {
    MutexGuard outer(RES_MENU);
    {
      MutexGuard inner(RES_MENU);
      // With a time of 0 the guard can succeed only because its own thread already holds the
      // mutex.
      MutexGuard timed(RES_MENU, 0);
      EXPECT_TRUE(inner.held());
      EXPECT_TRUE(timed.held());
    }
    // Two inner guards have taken off one level each, and the outer level remains.
    EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MENU), MAINTHREAD);
    EXPECT_EQ(other.run([] { return L_MUTEX_Lock(RES_MENU); }), -lsMUTEX_BUSY);
  }
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MENU), 0);
  EXPECT_EQ(other.run([] { return L_MUTEX_Lock(RES_MENU); }), 0);
  EXPECT_EQ(other.run([] { return L_MUTEX_Unlock(RES_MENU); }), 0);
}

// A timed guard that gives up holds nothing and unlocks nothing: the owner
// keeps the mutex.
TEST_F(MutexTest, TimedGuardThatGivesUpLeavesTheOwnersHold) {
  Helper holder;
  ASSERT_EQ(holder.run([] { return L_MUTEX_Lock(RES_MESSAGEBOX_CONF); }), 0);
  Helper waiter;
  waiter.start([] {
    MutexGuard lock(RES_MESSAGEBOX_CONF, 100);
    return lock.held() ? 1 : 0;
  });
  ASSERT_TRUE(eventually([] { return MUTEX_u32Waiters(RES_MESSAGEBOX_CONF) == 1; }));
  svc_clock::advance_ms(99);
  settle();
  EXPECT_FALSE(waiter.done());
  svc_clock::advance_ms(1);
  ASSERT_TRUE(eventually([&] { return waiter.done(); }));
  EXPECT_EQ(waiter.result(), 0);
  // NESTED shows that the holder's first lock survived, as a free mutex would have given 0. This
  // adds a level, so two unlocks follow.
  EXPECT_EQ(holder.run([] { return L_MUTEX_Lock(RES_MESSAGEBOX_CONF); }), -lsMUTEX_NESTED);
  EXPECT_EQ(holder.run([] { return L_MUTEX_Unlock(RES_MESSAGEBOX_CONF); }), -lsMUTEX_NESTED);
  EXPECT_EQ(holder.run([] { return L_MUTEX_Unlock(RES_MESSAGEBOX_CONF); }), 0);
  // With the mutex free the timed guard takes it.
  EXPECT_EQ(waiter.run([] {
    MutexGuard lock(RES_MESSAGEBOX_CONF, 100);
    return lock.held() && L_MUTEX_GetOwnerTaskID(RES_MESSAGEBOX_CONF) != 0 ? 1 : 0;
  }),
            1);
  // The guard was destroyed when the step returned, so the mutex is already free here.
  EXPECT_EQ(L_MUTEX_GetOwnerTaskID(RES_MESSAGEBOX_CONF), 0);
}

TEST_F(MutexTest, DebugDumpShowsOwnerAndNesting) {
  test_support::LogCapture log;
  ASSERT_EQ(L_MUTEX_Lock(RES_DATABASE), 0);
  ASSERT_EQ(L_MUTEX_Lock(RES_DATABASE), -lsMUTEX_NESTED);
  L_MUTEX_Debug();
  EXPECT_TRUE(log.contains("mutex information (119 total)"));
  // Two locks by this thread make nest 2. A mutex nobody holds is listed with task 0 and an empty
  // name.
  EXPECT_TRUE(log.contains("  01 RES_DATABASE: task #74 (MAINTHREAD) nest 2 mutex.lock 1"));
  EXPECT_TRUE(log.contains("  119 RES_NMEA2000_STACK: task #0 () nest 0 mutex.lock 0"));
  // One unlock for each of the two levels, so that the mutex is free for the tests that follow.
  L_MUTEX_Unlock(RES_DATABASE);
  L_MUTEX_Unlock(RES_DATABASE);
}

}  // namespace
