/*
 * Exercises the semaphore calls through their return codes: signalling, single and list waits,
 * timed waits, resetting, the debug dump and the generated name tables. Where a call has to sleep,
 * a Waiter makes it on a thread of its own and stores the result, while the test body polls the
 * semaphore's state, signals it or moves the virtual clock. The order matters: a test first
 * confirms with waited_on that the waiter is registered, and only then acts on the semaphore.
 * L_SEMA_GetWaitingTaskID serves as the state probe throughout, giving pending, done or the number
 * of the waiting task.
 */
#include <atomic>
#include <climits>
#include <cstdlib>
#include <thread>
#include <vector>

#include "runtime/l_clock.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/log_capture.h"
#include "support/svc_fixture.h"

using test_support::eventually;
using test_support::settle;

namespace {

// Marks a wait that has not returned yet. The waits give 0, a semaphore number or a small negative
// code, so INT_MIN cannot be mistaken for a result.
constexpr int kRunning = INT_MIN;

// A plain thread that waits on one semaphore and records the result.
struct Waiter {
  // Atomic because the waiting thread writes it while the test polls it. It is initialised before
  // the constructor body starts the thread, so the marker cannot overwrite a result.
  std::atomic<int> result{kRunning};
  std::thread thread;
  Waiter(SEMA s, TICKS ticks = 0, bool timed = false) {
    // The thread keeps a pointer to this object, so the Waiter has to stay in place until the
    // join. Without timed, ticks is ignored and the wait has no limit.
    thread = std::thread([this, s, ticks, timed] { result = timed ? L_SEMA_WaitTicks(s, ticks) : L_SEMA_Wait(s); });
  }
  // Blocks until the wait has returned, so a test must signal the semaphore or let its time run
  // out before the Waiter leaves scope.
  ~Waiter() {
    if (thread.joinable()) thread.join();
  }
  bool done() const { return result.load() != kRunning; }
};

// A plain std::thread is reported as MAINTHREAD. Polling for it proves that the wait has begun; a
// signal sent earlier would merely be stored, and the sleeping path would go untested.
bool waited_on(SEMA s) {
  return eventually([s] { return L_SEMA_GetWaitingTaskID(s) == MAINTHREAD; });
}

class SemaTest : public SvcFixture {};

TEST_F(SemaTest, InvalidIdsAndListsGiveMinusTwo) {
  // Valid numbers run from 1 to 339, so 0 and 340 are the nearest invalid ones on either side.
  for (SEMA s : {0, -1, 340, 100000}) {
    EXPECT_EQ(L_SEMA_Signal(s), -lsSEMA_INVALID) << s;
    EXPECT_EQ(L_SEMA_SetPending(s), -lsSEMA_INVALID) << s;
    EXPECT_EQ(L_SEMA_Wait(s), -lsSEMA_INVALID) << s;
    EXPECT_EQ(L_SEMA_WaitTicks(s, 10), -lsSEMA_INVALID) << s;
    EXPECT_EQ(L_SEMA_GetWaitingTaskID(s), -lsSEMA_INVALID) << s;
  }
  const SEMA empty[] = {0};
  // Zero ends a list. Both entries before it are out of range, so nothing is left to wait on and
  // the result matches that of a null or empty list.
  const SEMA none_valid[] = {340, -4, 0};
  for (const SEMA* list : {static_cast<const SEMA*>(nullptr), empty, none_valid}) {
    EXPECT_EQ(L_SEMA_WaitMultiple(list), -lsSEMA_INVALID);
    EXPECT_EQ(L_SEMA_SignalMultiple(list), -lsSEMA_INVALID);
    EXPECT_EQ(L_SEMA_SetPendingMultiple(list), -lsSEMA_INVALID);
  }
}

TEST_F(SemaTest, TwoSignalsBeforeAWaitGiveZeroThenOverrunAndOneWaitConsumesThem) {
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_VIEW_UPDATE), -lsSEMA_PENDING);
  EXPECT_EQ(L_SEMA_Signal(SEMA_VIEW_UPDATE), 0);
  // Signals are not counted: the second one only reports the overrun, and the semaphore stays done
  // once.
  EXPECT_EQ(L_SEMA_Signal(SEMA_VIEW_UPDATE), -lsSEMA_OVERRUN);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_VIEW_UPDATE), -lsSEMA_DONE);
  EXPECT_EQ(L_SEMA_Wait(SEMA_VIEW_UPDATE), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_VIEW_UPDATE), -lsSEMA_PENDING);
  // Nothing is left: a wait with no time to spare times out at once.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0), -lsTIMEOUT);
}

TEST_F(SemaTest, SecondWaiterGetsConflictAtOnceAndLeavesNoMarks) {
  Waiter first(SEMA_KEYCLICK_GOOD);
  ASSERT_TRUE(waited_on(SEMA_KEYCLICK_GOOD));
  // A timed wait with time to spare must not sleep: the conflict is immediate.
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_KEYCLICK_GOOD, 1000), -lsSEMA_WAIT_CONFLICT);
  // The free semaphore stands first, so the wait may already have claimed it when it meets the
  // conflict on the second. The pending state checked below shows that such a claim is undone.
  const SEMA list[] = {SEMA_KEYCLICK_BAD, SEMA_KEYCLICK_GOOD, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(list), -lsSEMA_WAIT_CONFLICT);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_BAD), -lsSEMA_PENDING);
  EXPECT_FALSE(first.done());
  EXPECT_EQ(L_SEMA_Signal(SEMA_KEYCLICK_GOOD), 0);
  ASSERT_TRUE(eventually([&] { return first.done(); }));
  EXPECT_EQ(first.result.load(), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_KEYCLICK_GOOD), -lsSEMA_PENDING);
}

TEST_F(SemaTest, OldestSignalIsServedFirstThenTheNextWithoutSleeping) {
  svc_clock::advance_ms(5);
  ASSERT_EQ(L_SEMA_Signal(SEMA_TIMER_NAV), 0);
  svc_clock::advance_ms(5);
  ASSERT_EQ(L_SEMA_Signal(SEMA_MBOX_NAV), 0);
  // The list names the newer signal first. Getting SEMA_TIMER_NAV, signalled 5 ms earlier, shows
  // that age decides and not the place in the list.
  const SEMA list[] = {SEMA_MBOX_NAV, SEMA_TIMER_NAV, SEMA_NAVI_AUTOZOOM_RESTORE, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(list), SEMA_TIMER_NAV);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV), -lsSEMA_DONE);
  // A deadline that has already passed still takes a pending signal.
  const U64 now = svc_clock::mono_ns();
  EXPECT_EQ(SEMA_WaitInternal(list, &now), SEMA_MBOX_NAV);
  // Both signals are used up by now, so the same deadline gives a timeout instead of a sleep.
  EXPECT_EQ(SEMA_WaitInternal(list, &now), -lsTIMEOUT);
}

TEST_F(SemaTest, SignalsAtTheSameInstantAreServedInSignalOrder) {
  // The virtual clock stands still: both carry the same time stamp.
  ASSERT_EQ(L_SEMA_Signal(SEMA_MBOX_MENU), 0);
  ASSERT_EQ(L_SEMA_Signal(SEMA_TIMER_KEYB), 0);
  // The list reverses the order of the signals, so a tie settled by list position would fail here.
  const SEMA list[] = {SEMA_TIMER_KEYB, SEMA_MBOX_MENU, 0};
  EXPECT_EQ(L_SEMA_WaitMultiple(list), SEMA_MBOX_MENU);
  EXPECT_EQ(L_SEMA_WaitMultiple(list), SEMA_TIMER_KEYB);
}

TEST_F(SemaTest, LongListsAndRepeatedIdsAreServed) {
  std::vector<SEMA> list;
  // Builds 51 entries: 100 to 149, then 120 once more. 147 is signalled first and must be served
  // first, although 120 stands earlier and twice.
  for (SEMA s = 100; s < 150; ++s) list.push_back(s);
  list.push_back(120);
  list.push_back(0);
  ASSERT_EQ(L_SEMA_Signal(147), 0);
  ASSERT_EQ(L_SEMA_Signal(120), 0);
  EXPECT_EQ(L_SEMA_WaitMultiple(list.data()), 147);
  EXPECT_EQ(L_SEMA_WaitMultiple(list.data()), 120);
  for (SEMA s = 100; s < 150; ++s) EXPECT_EQ(L_SEMA_GetWaitingTaskID(s), -lsSEMA_PENDING) << s;
}

// Two waiters whose lists name the same semaphores in opposite orders: each
// wait either conflicts or times out at once, and neither may deadlock.
TEST_F(SemaTest, OverlappingListsInOppositeOrdersNeverDeadlock) {
  const SEMA ab[] = {SEMA_FINE_TIMER0, SEMA_FINE_TIMER1, SEMA_FINE_TIMER2, 0};
  const SEMA ba[] = {SEMA_FINE_TIMER2, SEMA_FINE_TIMER1, SEMA_FINE_TIMER0, 0};
  std::atomic<int> finished{0};
  auto spin = [&](const SEMA* list) {
    // The deadline is the current instant and the virtual clock is not moved, so no call has time
    // to sleep and the 5000 rounds only contend for the semaphores.
    const U64 now = svc_clock::mono_ns();
    for (int i = 0; i < 5000; ++i) {
      const SEMA r = SEMA_WaitInternal(list, &now);
      if (r != -lsTIMEOUT && r != -lsSEMA_WAIT_CONFLICT) ADD_FAILURE() << r;
    }
    finished++;
  };
  std::thread a(spin, ab);
  std::thread b(spin, ba);
  const bool both = eventually([&] { return finished.load() == 2; }, 30000);
  EXPECT_TRUE(both);
  if (!both) std::abort();  // a deadlocked thread cannot be joined
  a.join();
  b.join();
}

TEST_F(SemaTest, SignalWakesASleepingWaiter) {
  Waiter w(SEMA_NVRAM_UPDATE);
  ASSERT_TRUE(waited_on(SEMA_NVRAM_UPDATE));
  settle();
  EXPECT_FALSE(w.done());
  EXPECT_EQ(L_SEMA_Signal(SEMA_NVRAM_UPDATE), 0);
  ASSERT_TRUE(eventually([&] { return w.done(); }));
  EXPECT_EQ(w.result.load(), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_NVRAM_UPDATE), -lsSEMA_PENDING);
}

TEST_F(SemaTest, SetPendingLeavesAWaitedSemaphoreWaitingAndClearsAnIdleOne) {
  Waiter w(SEMA_SHUTDOWN_KEYB);
  ASSERT_TRUE(waited_on(SEMA_SHUTDOWN_KEYB));
  // Resetting neither wakes nor unregisters the waiter, so the signal that follows still reaches
  // it.
  EXPECT_EQ(L_SEMA_SetPending(SEMA_SHUTDOWN_KEYB), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_SHUTDOWN_KEYB), MAINTHREAD);
  EXPECT_EQ(L_SEMA_Signal(SEMA_SHUTDOWN_KEYB), 0);
  ASSERT_TRUE(eventually([&] { return w.done(); }));

  // With nobody waiting, the stored signal is discarded by the reset.
  ASSERT_EQ(L_SEMA_Signal(SEMA_GPS_DETECTED), 0);
  EXPECT_EQ(L_SEMA_SetPending(SEMA_GPS_DETECTED), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_GPS_DETECTED), -lsSEMA_PENDING);
}

TEST_F(SemaTest, TimedWaitEndsWhenTheVirtualClockPassesTheDeadline) {
  Waiter w(SEMA_TIMER_STARTUP, 100, true);
  ASSERT_TRUE(waited_on(SEMA_TIMER_STARTUP));
  // One tick is one millisecond here: at 99 of 100 the wait must still sleep, and the next
  // millisecond ends it.
  svc_clock::advance_ms(99);
  settle();
  EXPECT_FALSE(w.done());
  svc_clock::advance_ms(1);
  ASSERT_TRUE(eventually([&] { return w.done(); }));
  EXPECT_EQ(w.result.load(), -lsTIMEOUT);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_TIMER_STARTUP), -lsSEMA_PENDING);
}

// Both threads are reported under the same task number, MAINTHREAD, so a wake-up must go by
// semaphore: signalling one must leave the other asleep.
TEST_F(SemaTest, PlainThreadsSleepAndWakeEachOnTheirOwn) {
  Waiter a(SEMA_MMC_INT);
  Waiter b(SEMA_PC_CONNECT);
  ASSERT_TRUE(waited_on(SEMA_MMC_INT));
  ASSERT_TRUE(waited_on(SEMA_PC_CONNECT));
  EXPECT_EQ(L_SEMA_Signal(SEMA_PC_CONNECT), 0);
  ASSERT_TRUE(eventually([&] { return b.done(); }));
  settle();
  EXPECT_FALSE(a.done());
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_MMC_INT), MAINTHREAD);
  EXPECT_EQ(L_SEMA_Signal(SEMA_MMC_INT), 0);
  ASSERT_TRUE(eventually([&] { return a.done(); }));
  EXPECT_EQ(a.result.load(), 0);
  EXPECT_EQ(b.result.load(), 0);
}

TEST_F(SemaTest, SignalMultipleAndSetPendingMultipleSkipInvalidIds) {
  // This makes the first list entry an overrun when it is signalled again. The list call still
  // returns 0, passes over 400 and goes on to the entry behind it.
  ASSERT_EQ(L_SEMA_Signal(SEMA_CHART_SLEEP), 0);
  const SEMA list[] = {SEMA_CHART_SLEEP, 400, SEMA_CHART_AWAKE, 0};
  EXPECT_EQ(L_SEMA_SignalMultiple(list), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP), -lsSEMA_DONE);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE), -lsSEMA_DONE);
  EXPECT_EQ(L_SEMA_SetPendingMultiple(list), 0);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_CHART_SLEEP), -lsSEMA_PENDING);
  EXPECT_EQ(L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE), -lsSEMA_PENDING);
}

TEST_F(SemaTest, DebugDumpNamesEachSemaphoreAndItsState) {
  test_support::LogCapture log;
  ASSERT_EQ(L_SEMA_Signal(SEMA_BT_CONF_UNPAIR_REC), 0);
  L_SEMA_Debug();
  EXPECT_TRUE(log.contains("semaphore information (339 total)"));
  EXPECT_TRUE(log.contains("  339 SEMA_BT_CONF_UNPAIR_REC: done task #0 ()"));
  EXPECT_TRUE(log.contains("  144 SEMS_FUSION_8: pending"));
  // One heading plus a line for each semaphore from 1 to 339.
  EXPECT_EQ(log.lines().size(), 340u);
}

TEST(SemaNames, TablesHoldTheGeneratedNames) {
  EXPECT_STREQ(str_semaphores[339], "SEMA_BT_CONF_UNPAIR_REC");
  EXPECT_STREQ(str_semaphores[SEMA_MBOX_NAV], "SEMA_MBOX_NAV");
  EXPECT_EQ(SEMA_MBOX_NAV, 44);
  EXPECT_EQ(SEMS_FUSION_8, 144);
  EXPECT_STREQ(str_semaphores[0], "");
  EXPECT_STREQ(str_tasks[74], "MAINTHREAD");
  EXPECT_STREQ(str_tasks[NAVTASK], "NAVTASK");
  EXPECT_EQ(NAVTASK, 16);
  EXPECT_STREQ(str_mutexes[119], "RES_NMEA2000_STACK");
  EXPECT_EQ(RES_DATABASE, 1);
  EXPECT_STREQ(str_mailboxes[M_NAV], "M_NAV");
  EXPECT_EQ(M_NAV, 16);
  EXPECT_STREQ(str_mailboxes[83], "M_NMEA2K_STACK");
  EXPECT_STREQ(str_queues[Q_PING], "Q_PING");
  EXPECT_EQ(Q_PING, 9);
  // The queue parameters have no unused slot 0, unlike the name tables, so queue n is found at
  // index n - 1; Q_PING, number 9, would be at 8.
  EXPECT_EQ(QueueParams[Q_RECEIVE_UART0 - 1].QParamDepth, 1050u);
  EXPECT_EQ(QueueParams[Q_JSON_MSG - 1].QParamWidth, 4u);
  // Slot 0 is counted too, so each size is one more than the highest number: 75 for tasks 1 to 74.
  EXPECT_EQ(str_tasks.size(), 75u);
  EXPECT_EQ(str_semaphores.size(), 340u);
  EXPECT_EQ(str_mutexes.size(), 120u);
  EXPECT_EQ(str_mailboxes.size(), 84u);
  EXPECT_EQ(str_queues.size(), 14u);
  // Starts at 1 because slot 0 has an empty name; an empty name further on would mean a gap in the
  // numbering.
  for (size_t i = 1; i < str_semaphores.size(); ++i) EXPECT_STRNE(str_semaphores[i], "") << i;
  for (size_t i = 1; i < str_tasks.size(); ++i) EXPECT_STRNE(str_tasks[i], "") << i;
}

}  // namespace
