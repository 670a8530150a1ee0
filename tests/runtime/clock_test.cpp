/*
 * Checks the runtime's clock calls against time the test controls: conversion between milliseconds
 * and timer settings, the running counts in their several units, absolute deadlines, and a sleep
 * that ends by virtual time. The fixture tests take a first reading, advance the clock by a known
 * amount and compare differences, because the count's origin is shared by the whole process. That
 * shared origin is also why its own check runs in a freshly spawned child, whose exit status names
 * the step that failed.
 */
#include <sys/wait.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_tick.h"
#include "runtime/l_clock.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/test_child.h"

using test_support::eventually;
using test_support::settle;

namespace {

class ClockTest : public SvcFixture {};

TEST(ClockScan, RoundsToTheNearestMillisecondHalfUp) {
  struct Case {
    time_t sec;
    long nsec;
    TICKS ms;
  };
  // The rows sit on both sides of the half: 1499900 ns is 1.4999 ms and gives 1, while 1500000 ns
  // gives 2. At 2 s 999500000 ns the total is 2999.5 ms, so rounding must carry into the next
  // second and give 3000.
  const Case cases[] = {
      {0, 1499900, 1}, {0, 1500000, 2},      {0, 0, 0},         {0, 499999, 0},
      {0, 500000, 1},  {2, 999500000, 3000}, {1, 400000, 1000},
  };
  for (const Case& c : cases) {
    itimerspec its{};
    its.it_value.tv_sec = c.sec;
    its.it_value.tv_nsec = c.nsec;
    EXPECT_EQ(L_CLOCK_ScanTimerspec(&its), c.ms) << c.sec << "s " << c.nsec << "ns";
  }
}

TEST(ClockScan, StoreSplitsMillisecondsIntoSecondsAndNanoseconds) {
  itimerspec its{};
  L_CLOCK_StoreTimerspec(&its, 50, 1000);
  EXPECT_EQ(its.it_value.tv_sec, 0);
  EXPECT_EQ(its.it_value.tv_nsec, 50000000L);
  EXPECT_EQ(its.it_interval.tv_sec, 1);
  EXPECT_EQ(its.it_interval.tv_nsec, 0L);
  // 2345 ms splits into 2 s and 345 ms, which is 345000000 ns; scanning the result gives 2345
  // again, so whole milliseconds survive the round trip.
  L_CLOCK_StoreTimerspec(&its, 2345, 0);
  EXPECT_EQ(its.it_value.tv_sec, 2);
  EXPECT_EQ(its.it_value.tv_nsec, 345000000L);
  EXPECT_EQ(L_CLOCK_ScanTimerspec(&its), 2345u);
}

TEST_F(ClockTest, CountsFromItsFirstReadingInEveryUnit) {
  const U64 ns0 = L_CLOCK_qwGetTimeInNans();
  const U64 ms0 = L_CLOCK_qwGetTimeInMillis();
  svc_clock::advance_ns(1234567891ull);
  EXPECT_EQ(L_CLOCK_qwGetTimeInNans() - ns0, 1234567891ull);
  EXPECT_EQ(L_CLOCK_qwGetTimeInMicros(), L_CLOCK_qwGetTimeInNans() / 1000u);
  // 1234567891 ns is 1234.567891 ms. The difference is 1234 as long as the part of a millisecond
  // already run at ms0 leaves room for the extra 567891 ns.
  EXPECT_EQ(L_CLOCK_qwGetTimeInMillis() - ms0, 1234u);
  EXPECT_EQ(L_CLOCK_qwGetTimeInTicks(), L_CLOCK_qwGetTimeInMillis());
  EXPECT_EQ(H_TICK_u32ReadFreeRunningTimerInMilliSeconds(), static_cast<U32>(L_CLOCK_qwGetTimeInMillis()));
  EXPECT_EQ(H_TICK_u32ReadFreeRunningTimerInSystemTicks(), static_cast<U32>(L_CLOCK_qwGetTimeInMillis()));
  timespec ts{};
  CLOCK_internalGetTimespec(&ts);
  EXPECT_EQ(svc_clock::from_timespec(ts), svc_clock::mono_ns());
}

TEST_F(ClockTest, FreeRunningTimerCountsUnitsOf200Microseconds) {
  const U32 before = H_TICK_u32ReadFreeRunningTimer();
  svc_clock::advance_ms(1);
  EXPECT_EQ(H_TICK_u32ReadFreeRunningTimer() - before, 5u);
  // The expected value cuts the microseconds to 32 bits before dividing, so this count reaches
  // 21474836 and then starts again at 0, well short of the 32-bit range.
  EXPECT_EQ(H_TICK_u32ReadFreeRunningTimer(), static_cast<U32>(L_CLOCK_qwGetTimeInMicros()) / 200u);
}

TEST(ClockTicks, ElapsedTimeWrapsModulo2To32) {
  EXPECT_EQ(H_TICK_u32ElapsedTime(10, 25), 15u);
  // From 0xFFFFFFF0 there are 0x10 ticks to zero and 0x10 more after it, so a count that wrapped
  // once still gives 0x20.
  EXPECT_EQ(H_TICK_u32ElapsedTime(0xFFFFFFF0u, 0x10u), 0x20u);
}

TEST_F(ClockTest, DeadlinesAreAbsoluteOnTheMonotonicClock) {
  const U64 now = svc_clock::mono_ns();
  timespec ts{};
  L_CLOCK_PrepTimeoutTicks(&ts, 1500);
  EXPECT_EQ(svc_clock::from_timespec(ts), now + 1500000000ull);
  // A nanosecond part of a full second or more makes a timespec invalid for the POSIX timed waits,
  // even where the total is right.
  EXPECT_LT(ts.tv_nsec, 1000000000L);
  L_CLOCK_PrepTimeoutSeconds(&ts, 7);
  EXPECT_EQ(svc_clock::from_timespec(ts), now + 7000000000ull);
}

TEST_F(ClockTest, SleepEndsWhenTheVirtualClockPassesIt) {
  std::atomic<bool> woke{false};
  std::atomic<bool> going{false};
  const U64 start = svc_clock::mono_ns();
  std::thread sleeper([&] {
    going = true;
    L_CLOCK_Sleep(100);
    woke = true;
  });
  ASSERT_TRUE(eventually([&] { return going.load(); }));
  // The sleep is known by its thread, and only by it, until it ends.
  U64 deadline = 0;
  // The flag is set before the sleep call, so only a recorded deadline shows that the thread is
  // inside it. Advancing the clock earlier would shift the start of the sleep, and with it the
  // deadline checked next.
  ASSERT_TRUE(eventually([&] { return svc_clock::next_sleep_deadline_of(sleeper.native_handle(), &deadline); }));
  EXPECT_EQ(deadline, start + 100000000u);
  EXPECT_FALSE(svc_clock::next_sleep_deadline_of(pthread_self(), &deadline));
  settle();
  svc_clock::advance_ms(99);
  settle();
  EXPECT_FALSE(woke.load());
  svc_clock::advance_ms(1);
  EXPECT_TRUE(eventually([&] { return woke.load(); }));
  sleeper.join();
  EXPECT_FALSE(svc_clock::next_sleep_deadline(&deadline));
}

// A fresh process whose free-running count is first read on a virtual clock
// far ahead of the host's (as a test of a whole test program may read it
// first), then on the real clock and on a virtual clock started behind the
// host's. Exit status 0 when every reading counts from an origin on its own
// clock; 3 when something read the count before.
int origin_child(const std::vector<std::string>&) {
  timespec host{};
  clock_gettime(CLOCK_MONOTONIC, &host);
  const U64 host_ns = svc_clock::from_timespec(host);
  svc_clock::use_virtual(host_ns + 1000000ull * 1000000000ull);
  if (L_CLOCK_qwGetTimeInNans() != 0) return 3;
  svc_clock::advance_ms(5000);
  if (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() != 5000u) return 4;
  svc_clock::use_real();
  // Counted on the host's clock again, from a new first reading.
  const U64 real0 = L_CLOCK_qwGetTimeInNans();
  // Spins for 2 ms of real time, so that the count has certainly moved on when it is compared with
  // real0.
  const U64 later = svc_clock::mono_ns() + 2000000u;
  while (svc_clock::mono_ns() < later) {
  }
  if (L_CLOCK_qwGetTimeInNans() <= real0) return 5;
  // A virtual clock behind the host's counts from its own first reading.
  svc_clock::use_virtual(1000000000ull);
  (void)H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
  // With a new origin the count is exactly 5000 here; an origin kept from the host's clock would
  // lie ahead of this clock and spoil the difference.
  svc_clock::advance_ms(5000);
  if (H_TICK_u32ReadFreeRunningTimerInMilliSeconds() != 5000u) return 6;
  svc_clock::use_real();
  return 0;
}
const bool kOriginChildRegistered = test_support::add_test_child("clock_origin", origin_child);

TEST(ClockOrigin, AnOriginReadOnAVirtualClockEndsWithThatClock) {
  const pid_t child = test_support::spawn_test_child("clock_origin", {});
  ASSERT_GE(child, 0);
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  // A child killed by a signal has no exit status to read, so this must hold before the status is
  // taken apart.
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "3: read before; 4: virtual count; 5: real count; 6: virtual behind the host";
}

TEST(ClockTicks, FineTimersAreRecordedButNeverFire) {
  static std::atomic<int> calls{0};
  H_TICK_vSetFineTimer(0, 10, [] { calls++; });
  H_TICK_vSetFineTimer(7, 10, [] { calls++; });
  H_TICK_vHandleTick();
  EXPECT_EQ(calls.load(), 0);
}

}  // namespace
