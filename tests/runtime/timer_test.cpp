#include <array>
#include <thread>
#include <vector>

#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

using test_support::eventually;
using test_support::settle;

namespace {

using test_support::signalled;
bool becomes_signalled(SEMA s) {
  return eventually([s] { return signalled(s); });
}
// Takes the signal (the test thread's wait); fails when there is none.
void consume(SEMA s) { ASSERT_EQ(L_SEMA_WaitTicks(s, 0), 0) << str_semaphores[s]; }
// Shows that `s` is not signalled even after the timer thread had time to run.
bool stays_quiet(SEMA s) {
  settle();
  return L_SEMA_GetWaitingTaskID(s) == -lsSEMA_PENDING;
}

class TimerTest : public SvcFixture {
 protected:
  void TearDown() override {
    TIMER_vHoldDeliveries(false);
    SvcFixture::TearDown();
  }
};

TEST_F(TimerTest, StartWithoutDelaysSignalsAtOnceAndStaysIdle) {
  TIMER_INFO* t = L_TIMER_Start(nullptr, 0, 0, SEMA_TIMER_KEYB);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(signalled(SEMA_TIMER_KEYB));
  EXPECT_EQ(t->u8TimerState.load(), TMRST_IDLE);
  EXPECT_EQ(t->OwningTaskID, TASK_tOwnerId());
  EXPECT_EQ(L_TIMER_GetRemaining(t), 0u);
  EXPECT_EQ(L_TIMER_Stop(t), -lsTIMER_INACTIVE);
  EXPECT_EQ(L_TIMER_Release(t), 0);
}

TEST_F(TimerTest, FirstDelayThenEveryPeriodOnTheVirtualClock) {
  TIMER_INFO* t = L_TIMER_Allocate();
  ASSERT_NE(t, nullptr);
  ASSERT_EQ(L_TIMER_Start(t, 50, 1000, SEMA_TIMER_NAV), t);
  EXPECT_EQ(t->u8TimerState.load(), TMRST_CYCLING);
  EXPECT_EQ(L_TIMER_GetRemaining(t), 50u);
  svc_clock::advance_ms(49);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_NAV));
  svc_clock::advance_ms(1);
  ASSERT_TRUE(becomes_signalled(SEMA_TIMER_NAV));
  consume(SEMA_TIMER_NAV);
  for (int period = 0; period < 3; ++period) {
    svc_clock::advance_ms(999);
    EXPECT_TRUE(stays_quiet(SEMA_TIMER_NAV)) << period;
    svc_clock::advance_ms(1);
    ASSERT_TRUE(becomes_signalled(SEMA_TIMER_NAV)) << period;
    consume(SEMA_TIMER_NAV);
  }
  EXPECT_EQ(t->timer_fired_count.load(), 4u);
  EXPECT_EQ(L_TIMER_Stop(t), 0);
  svc_clock::advance_ms(5000);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_NAV));
}

// On the real clock the timer thread sleeps to its earliest deadline. A timer
// armed for sooner wakes it (fires in milliseconds, not after the minute the
// thread sleeps towards); one armed for later than the sleep fires in its turn
// once the sooner one has woken the thread.
TEST_F(TimerTest, TimerThreadWakesForASoonerTimerAndKeepsALaterOne) {
  svc_clock::use_real();
  TIMER_INFO* minute = L_TIMER_Start(nullptr, 60000, 0, SEMA_TIMER_NAV);
  ASSERT_NE(minute, nullptr);
  settle();  // the thread now sleeps towards the minute
  TIMER_INFO* soon = L_TIMER_Start(nullptr, 30, 0, SEMA_TIMER_KEYB);
  ASSERT_NE(soon, nullptr);
  settle();  // ... and now towards the 30 ms
  TIMER_INFO* later = L_TIMER_Start(nullptr, 300, 0, SEMA_TIMER_INFO);
  ASSERT_NE(later, nullptr);
  ASSERT_TRUE(becomes_signalled(SEMA_TIMER_KEYB));
  ASSERT_TRUE(becomes_signalled(SEMA_TIMER_INFO));
  EXPECT_FALSE(signalled(SEMA_TIMER_NAV));
  EXPECT_EQ(minute->u8TimerState.load(), TMRST_RUNNING);
  EXPECT_EQ(L_TIMER_Release(minute), 0);
  EXPECT_EQ(L_TIMER_Release(soon), 0);
  EXPECT_EQ(L_TIMER_Release(later), 0);
}

// The timer thread asleep towards a deadline of the host's clock when the
// clock turns virtual: a timer armed on the virtual clock wakes it even when
// the virtual time stands past that deadline (it fires in milliseconds once
// the virtual clock reaches it, not when the host's minute is over).
TEST_F(TimerTest, ATimerOnTheVirtualClockWakesAThreadAsleepOnTheHostsClock) {
  svc_clock::use_real();
  TIMER_INFO* minute = L_TIMER_Start(nullptr, 60000, 0, SEMA_TIMER_NAV);
  ASSERT_NE(minute, nullptr);
  settle();  // the thread now sleeps towards the host's minute
  svc_clock::use_virtual(svc_clock::mono_ns() + 120ull * 1000000000ull);
  TIMER_INFO* soon = L_TIMER_Start(nullptr, 10, 0, SEMA_TIMER_KEYB);
  ASSERT_NE(soon, nullptr);
  svc_clock::advance_ms(10);
  EXPECT_TRUE(becomes_signalled(SEMA_TIMER_KEYB));
  EXPECT_EQ(soon->u8TimerState.load(), TMRST_IDLE);
  EXPECT_EQ(L_TIMER_Release(minute), 0);
  EXPECT_EQ(L_TIMER_Release(soon), 0);
}

TEST_F(TimerTest, OneShotKeepsItsSemaphoreAndEndsIdle) {
  TIMER_INFO* t = L_TIMER_Start(nullptr, 10, 0, SEMA_TIMER_ALARM);
  ASSERT_NE(t, nullptr);
  svc_clock::advance_ms(10);
  ASSERT_TRUE(becomes_signalled(SEMA_TIMER_ALARM));
  consume(SEMA_TIMER_ALARM);
  ASSERT_TRUE(eventually([t] { return t->u8TimerState.load() == TMRST_IDLE; }));

  // A negative semaphore keeps the bound one; a stale signal is cleared first.
  ASSERT_EQ(L_SEMA_Signal(SEMA_TIMER_ALARM), 0);
  ASSERT_EQ(L_TIMER_Start(t, 100, 0, -1), t);
  EXPECT_EQ(t->u8TimerState.load(), TMRST_RUNNING);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_TIMER_ALARM), -lsSEMA_PENDING);
  svc_clock::advance_ms(30);
  EXPECT_EQ(L_TIMER_GetRemaining(t), 70u);
  svc_clock::advance_ms(70);
  ASSERT_TRUE(becomes_signalled(SEMA_TIMER_ALARM));
  consume(SEMA_TIMER_ALARM);
  ASSERT_TRUE(eventually([t] { return t->u8TimerState.load() == TMRST_IDLE; }));
  svc_clock::advance_ms(500);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_ALARM));
  EXPECT_EQ(L_TIMER_Stop(t), -lsTIMER_INACTIVE);
}

TEST_F(TimerTest, ZeroStartWithPeriodSignalsNowThenEachPeriod) {
  TIMER_INFO* t = L_TIMER_Start(nullptr, 0, 200, SEMA_TIMER_VIEW_UPDATE);
  ASSERT_NE(t, nullptr);
  EXPECT_TRUE(signalled(SEMA_TIMER_VIEW_UPDATE));
  consume(SEMA_TIMER_VIEW_UPDATE);
  svc_clock::advance_ms(199);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_VIEW_UPDATE));
  svc_clock::advance_ms(1);
  EXPECT_TRUE(becomes_signalled(SEMA_TIMER_VIEW_UPDATE));
}

// The expiry is counted and queued, then the owner stops the timer before
// the timer thread delivers it: the expiry is dropped.
TEST_F(TimerTest, StopWhileAnExpiryIsInFlightDropsIt) {
  struct Case {
    bool stop;
    bool expect_signal;
  };
  for (const Case c : {Case{true, false}, Case{false, true}}) {
    TIMER_vHoldDeliveries(true);
    TIMER_INFO* t = L_TIMER_Start(nullptr, 50, 0, SEMA_TIMER_DISPLAY1);
    ASSERT_NE(t, nullptr);
    svc_clock::advance_ms(50);
    ASSERT_TRUE(eventually([t] { return t->u8TimerSignal.load() != 0; }));
    EXPECT_EQ(t->u8TimerSignal.load(), 1);
    EXPECT_TRUE(stays_quiet(SEMA_TIMER_DISPLAY1));
    if (c.stop) {
      EXPECT_EQ(L_TIMER_Stop(t), 0);
    }
    TIMER_vHoldDeliveries(false);
    ASSERT_TRUE(eventually([t] { return t->u8TimerSignal.load() == 0; }));
    // The thread gives the semaphore after it took the expiry off the
    // queue: wait until it has delivered everything due.
    const U64 now = svc_clock::mono_ns();
    ASSERT_TRUE(eventually([now] { return TIMER_bSettledAt(now) == TRUE; }));
    EXPECT_EQ(signalled(SEMA_TIMER_DISPLAY1), c.expect_signal) << "stop " << c.stop;
    EXPECT_EQ(t->u8TimerState.load(), TMRST_IDLE);
    L_SEMA_SetPending(SEMA_TIMER_DISPLAY1);
    EXPECT_EQ(L_TIMER_Release(t), 0);
  }
}

TEST_F(TimerTest, ExpiriesThatMeetInTheQueueAreDeliveredOnce) {
  TIMER_vHoldDeliveries(true);
  TIMER_INFO* t = L_TIMER_Start(nullptr, 10, 10, SEMA_TIMER_TONE1);
  ASSERT_NE(t, nullptr);
  svc_clock::advance_ms(10);
  ASSERT_TRUE(eventually([t] { return t->timer_fired_count.load() == 1; }));
  svc_clock::advance_ms(25);
  ASSERT_TRUE(eventually([t] { return t->timer_fired_count.load() == 3; }));
  EXPECT_EQ(t->u8TimerSignal.load(), 3);
  EXPECT_EQ(t->timer_queue_count.load(), 1u);
  TIMER_vHoldDeliveries(false);
  ASSERT_TRUE(becomes_signalled(SEMA_TIMER_TONE1));
  consume(SEMA_TIMER_TONE1);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_TONE1));
  // Still cycling, on its original schedule (next expiry at 40 ms).
  svc_clock::advance_ms(5);
  EXPECT_TRUE(becomes_signalled(SEMA_TIMER_TONE1));
  EXPECT_EQ(L_TIMER_Stop(t), 0);
}

TEST_F(TimerTest, RestartForgetsAnExpiryOfThePreviousArming) {
  TIMER_vHoldDeliveries(true);
  TIMER_INFO* t = L_TIMER_Start(nullptr, 5, 0, SEMA_TIMER_MMC);
  ASSERT_NE(t, nullptr);
  svc_clock::advance_ms(5);
  ASSERT_TRUE(eventually([t] { return t->u8TimerSignal.load() != 0; }));
  ASSERT_EQ(L_TIMER_Start(t, 100, 0, SEMA_TIMER_MMC), t);
  TIMER_vHoldDeliveries(false);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_MMC));
  svc_clock::advance_ms(100);
  EXPECT_TRUE(becomes_signalled(SEMA_TIMER_MMC));
}

TEST_F(TimerTest, TimersBelongToTheirOwner) {
  TIMER_INFO* mine = L_TIMER_Start(nullptr, 1000, 0, SEMA_TIMER_POS);
  ASSERT_NE(mine, nullptr);
  int stop = 0, release = 0;
  TIMER_INFO* restarted = mine;
  std::thread other([&] {
    stop = L_TIMER_Stop(mine);
    release = L_TIMER_Release(mine);
    restarted = L_TIMER_Start(mine, 5, 0, SEMA_TIMER_INFO);
  });
  other.join();
  EXPECT_EQ(stop, -lsTIMER_ILLEGAL);
  EXPECT_EQ(release, -lsTIMER_ILLEGAL);
  EXPECT_EQ(restarted, nullptr);
  EXPECT_EQ(mine->u8TimerState.load(), TMRST_RUNNING);
  EXPECT_EQ(L_TIMER_Stop(nullptr), -lsTIMER_ILLEGAL);
  EXPECT_EQ(L_TIMER_Release(nullptr), -lsTIMER_ILLEGAL);
  EXPECT_EQ(L_TIMER_GetRemaining(nullptr), 0u);
  EXPECT_EQ(L_TIMER_Release(mine), 0);
  EXPECT_EQ(mine->OwningTaskID, 0);
  svc_clock::advance_ms(1000);
  EXPECT_TRUE(stays_quiet(SEMA_TIMER_POS));
}

TEST_F(TimerTest, TheTableHoldsSeventyFiveTimers) {
  std::vector<TIMER_INFO*> taken;
  for (int i = 0; i < ntmrs; ++i) {
    TIMER_INFO* t = L_TIMER_Allocate();
    ASSERT_NE(t, nullptr) << i;
    taken.push_back(t);
  }
  EXPECT_EQ(L_TIMER_Allocate(), nullptr);
  EXPECT_EQ(L_TIMER_Start(nullptr, 10, 0, SEMA_TIMER_ACC), nullptr);
  ASSERT_EQ(L_TIMER_Release(taken[40]), 0);
  EXPECT_EQ(L_TIMER_Allocate(), taken[40]);
}

TEST_F(TimerTest, RecordKeptByItsCallerRunsLikeATableTimer) {
  TIMER_INFO own;
  ASSERT_EQ(L_TIMER_InitTimer(&own, 0), 0);
  EXPECT_EQ(own.OwningTaskID, TASK_tOwnerId());
  ASSERT_EQ(L_TIMER_Start(&own, 20, 0, SEMA_TIMER_SPEED), &own);
  svc_clock::advance_ms(20);
  EXPECT_TRUE(becomes_signalled(SEMA_TIMER_SPEED));
  EXPECT_EQ(L_TIMER_Release(&own), 0);
}

TEST_F(TimerTest, ElapsedTicksMoveTheStamp) {
  TICKS stamp = 0;
  L_TIMER_GetElapsed(&stamp);
  svc_clock::advance_ms(25);
  EXPECT_EQ(L_TIMER_GetElapsed(&stamp), 25u);
  EXPECT_EQ(L_TIMER_GetElapsed(&stamp), 0u);
}

TEST_F(TimerTest, DebugDumpShowsStateOwnerAndCounts) {
  test_support::LogCapture log;
  TIMER_INFO* t = L_TIMER_Start(nullptr, 10, 0, SEMA_TIMER_NVRAM);
  ASSERT_EQ(t, L_TIMER_Start(t, 10, 0, SEMA_TIMER_NVRAM));
  L_TIMER_Debug();
  EXPECT_TRUE(log.contains("timer information (75 total 0 fired 0 queued)"));
  EXPECT_TRUE(
      log.contains("  01: running not queued owner task #74 (MAINTHREAD) semaphore #73 (SEMA_TIMER_NVRAM) "
                   "fired 0 queued 0"));
  EXPECT_TRUE(log.contains("  75: idle not queued owner task #0 () semaphore #0 () fired 0 queued 0"));
}

}  // namespace
