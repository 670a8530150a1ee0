// Simulated time: the clock moves only when every thread that takes part
// waits in the service layer, and then jumps to the earliest deadline among
// them. The test thread itself does not take part: it watches, and plays the
// outside (a byte on a pipe, a wake-up from elsewhere).
#include <gtest/gtest.h>
#include <pthread.h>
#include <unistd.h>

#include <atomic>
#include <mutex>
#include <string>
#include <thread>

#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"

using test_support::eventually;
using test_support::settle;

namespace {

constexpr U64 kStart = 5000ull * 1000000000ull;
constexpr S64 kWall = 1767225600ll * 1000000000ll;
constexpr U64 kMs = 1000000ull;

class SimulatedClock : public ::testing::Test {
 protected:
  void SetUp() override {
    svc_clock::use_simulated(kStart, kWall, false);
    jumps_before_ = svc_clock::sim_counts().jumps;
    // No thread of an earlier test takes part any more.
    ASSERT_EQ(svc_clock::sim_counts().joined, 0);
    ASSERT_EQ(running(), 0);
  }
  void TearDown() override {
    EXPECT_EQ(svc_clock::sim_counts().joined, 0);
    EXPECT_EQ(running(), 0);
    svc_clock::use_real();
  }

  // The number of taking-part threads not blocked in a wait.
  static int running() { return svc_clock::sim_counts().running; }
  // The clock's jumps in this test.
  U64 jumps() const { return svc_clock::sim_counts().jumps - jumps_before_; }

 private:
  U64 jumps_before_ = 0;
};

// The clock waits for `count` threads about to be created: a test makes all
// its threads' expectations before it creates the first, which could else
// block and let the clock move before the others exist.
void expect_threads(int count) {
  for (int i = 0; i < count; ++i) svc_clock::sim_expect();
}

// A thread that takes part from its first instruction, for one of the
// expectations above.
template <typename Body>
std::thread taking_part(const char* name, Body body) {
  return std::thread([name, body] {
    svc_clock::sim_join_expected(name);
    body();
    svc_clock::sim_leave();
  });
}

TEST_F(SimulatedClock, WhenEveryThreadSleepsTheClockJumpsToTheEarliestDeadline) {
  expect_threads(2);
  std::atomic<U64> woke_a{0};
  std::atomic<U64> woke_b{0};
  std::thread a = taking_part("a", [&] {
    svc_clock::sleep_ms(500);
    woke_a = svc_clock::mono_ns();
  });
  std::thread b = taking_part("b", [&] {
    svc_clock::sleep_ms(300);
    woke_b = svc_clock::mono_ns();
    svc_clock::sleep_ms(100);  // now + 100 ms = 400 ms: still before a's
    woke_b = svc_clock::mono_ns();
  });
  a.join();
  b.join();
  EXPECT_EQ(woke_a.load(), kStart + 500 * kMs);
  EXPECT_EQ(woke_b.load(), kStart + 400 * kMs);
  EXPECT_EQ(jumps(), 3u);  // to 300, 400 and 500 ms
  EXPECT_EQ(svc_clock::sim_counts().joined, 0);
}

// Threads due at one time run one after another, the first by name, each
// alone until it waits again.
TEST_F(SimulatedClock, ThreadsDueAtOneTimeRunOneAfterAnotherByName) {
  expect_threads(2);
  std::mutex order_mutex;
  std::string order;
  std::atomic<int> running_beside_a{-1};
  std::atomic<int> running_beside_b{-1};
  std::thread b = taking_part("b", [&] {
    svc_clock::sleep_ms(100);
    running_beside_b = running();
    std::lock_guard<std::mutex> lock(order_mutex);
    order += "b";
  });
  std::thread a = taking_part("a", [&] {
    svc_clock::sleep_ms(100);
    running_beside_a = running();
    {
      std::lock_guard<std::mutex> lock(order_mutex);
      order += "a";
    }
    svc_clock::sleep_ms(1);
  });
  a.join();
  b.join();
  EXPECT_EQ(order, "ab");
  EXPECT_EQ(running_beside_a.load(), 1);  // a alone: b still waits
  EXPECT_EQ(running_beside_b.load(), 1);
}

TEST_F(SimulatedClock, ARunningThreadHoldsTheClock) {
  expect_threads(2);
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond;
  svc_clock::cond_init(&cond);
  bool started = false;
  std::atomic<bool> go{false};
  std::atomic<U64> woke{0};
  // The sleeper lets the worker start and sleeps; the worker then works
  // (one thread runs at a time: it must not work before the sleeper slept).
  std::thread sleeper = taking_part("sleeper", [&] {
    pthread_mutex_lock(&mutex);
    started = true;
    svc_clock::notify(&cond);
    pthread_mutex_unlock(&mutex);
    svc_clock::sleep_ms(100);
    woke = svc_clock::mono_ns();
  });
  std::thread worker = taking_part("worker", [&] {
    pthread_mutex_lock(&mutex);
    while (!started) svc_clock::wait(&cond, &mutex);
    pthread_mutex_unlock(&mutex);
    while (!go.load()) {
    }
  });
  // The sleeper waits, the worker works: nothing moves.
  ASSERT_TRUE(eventually([] { return running() == 1; }));
  settle();
  EXPECT_EQ(svc_clock::mono_ns(), kStart);
  EXPECT_EQ(woke.load(), 0u);
  EXPECT_EQ(jumps(), 0u);
  // The worker ends: every thread left waits, and the clock goes on.
  go = true;
  worker.join();
  sleeper.join();
  EXPECT_EQ(woke.load(), kStart + 100 * kMs);
  pthread_cond_destroy(&cond);
}

// A waiter woken by a notify counts as running from the notify on, not from
// when it gets to run: here it cannot run (the test holds the condition's
// mutex) while the only other thread, woken after it, goes to sleep, and the
// clock must not jump to that sleep's end meanwhile.
TEST_F(SimulatedClock, ANotifiedWaiterHoldsTheClockFromTheNotifyOn) {
  expect_threads(2);
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_mutex_t go_mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond;
  pthread_cond_t go_cond;
  svc_clock::cond_init(&cond);
  svc_clock::cond_init(&go_cond);
  bool ready = false;
  bool go = false;
  std::atomic<U64> waiter_ran{0};
  std::atomic<U64> sleeper_woke{0};
  std::thread waiter = taking_part("waiter", [&] {
    pthread_mutex_lock(&mutex);
    while (!ready) svc_clock::wait(&cond, &mutex);
    pthread_mutex_unlock(&mutex);
    waiter_ran = svc_clock::mono_ns();
  });
  std::thread sleeper = taking_part("sleeper", [&] {
    pthread_mutex_lock(&go_mutex);
    while (!go) svc_clock::wait(&go_cond, &go_mutex);
    pthread_mutex_unlock(&go_mutex);
    svc_clock::sleep_ms(1000);
    sleeper_woke = svc_clock::mono_ns();
  });
  ASSERT_TRUE(eventually([] { return running() == 0; }));  // both wait, for no deadline
  pthread_mutex_lock(&mutex);
  ready = true;
  svc_clock::notify(&cond);
  pthread_mutex_lock(&go_mutex);
  go = true;
  svc_clock::notify(&go_cond);
  pthread_mutex_unlock(&go_mutex);
  settle();
  EXPECT_EQ(svc_clock::mono_ns(), kStart);
  pthread_mutex_unlock(&mutex);
  waiter.join();
  sleeper.join();
  EXPECT_EQ(waiter_ran.load(), kStart);
  EXPECT_EQ(sleeper_woke.load(), kStart + 1000 * kMs);
  pthread_cond_destroy(&cond);
  pthread_cond_destroy(&go_cond);
}

// One thread of the unit runs at a time: threads woken together run in the
// order they were woken, each alone until it waits again (not by name here).
TEST_F(SimulatedClock, ThreadsWokenTogetherRunOneAtATimeInTheOrderTheyWereWoken) {
  expect_threads(3);
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond_1;
  pthread_cond_t cond_2;
  svc_clock::cond_init(&cond_1);
  svc_clock::cond_init(&cond_2);
  bool go_1 = false;
  bool go_2 = false;
  std::atomic<bool> started_1{false};
  std::atomic<bool> one_ran_beside_two{true};
  std::mutex order_mutex;
  std::string order;
  auto note = [&](const char* who) {
    std::lock_guard<std::mutex> lock(order_mutex);
    order += who;
  };
  std::thread w1 = taking_part("w1", [&] {
    pthread_mutex_lock(&mutex);
    while (!go_1) svc_clock::wait(&cond_1, &mutex);
    pthread_mutex_unlock(&mutex);
    started_1 = true;
    note("1");
  });
  std::thread w2 = taking_part("w2", [&] {
    pthread_mutex_lock(&mutex);
    while (!go_2) svc_clock::wait(&cond_2, &mutex);
    pthread_mutex_unlock(&mutex);
    note("2");
    // w1, woken after it, must not start while this one runs.
    one_ran_beside_two = test_support::spin_until([&] { return started_1.load(); }, 200);
  });
  std::thread waker = taking_part("waker", [&] {
    svc_clock::sleep_ms(10);  // once both wait
    pthread_mutex_lock(&mutex);
    go_2 = true;
    svc_clock::notify(&cond_2);
    go_1 = true;
    svc_clock::notify(&cond_1);
    pthread_mutex_unlock(&mutex);
    note("w");
  });
  w1.join();
  w2.join();
  waker.join();
  EXPECT_EQ(order, "w21");
  EXPECT_FALSE(one_ran_beside_two.load());
  pthread_cond_destroy(&cond_1);
  pthread_cond_destroy(&cond_2);
}

TEST_F(SimulatedClock, ATimedWaitEndsAtItsDeadlineAndANotifyBeforeItWins) {
  expect_threads(2);
  pthread_mutex_t mutex = PTHREAD_MUTEX_INITIALIZER;
  pthread_cond_t cond;
  svc_clock::cond_init(&cond);
  bool notified = false;
  std::atomic<U64> timed_out_at{0};
  std::atomic<bool> first_in_time{true};
  std::atomic<bool> second_in_time{false};
  std::atomic<U64> notified_at{0};
  std::thread waiter = taking_part("waiter", [&] {
    pthread_mutex_lock(&mutex);
    // Nothing wakes it before the notifier's 300 ms: false at its deadline.
    first_in_time = svc_clock::wait_until(&cond, &mutex, kStart + 250 * kMs);
    timed_out_at = svc_clock::mono_ns();
    while (!notified) second_in_time = svc_clock::wait_until(&cond, &mutex, kStart + 10000 * kMs);
    notified_at = svc_clock::mono_ns();
    pthread_mutex_unlock(&mutex);
  });
  std::thread notifier = taking_part("notifier", [&] {
    svc_clock::sleep_ms(300);
    pthread_mutex_lock(&mutex);
    notified = true;
    svc_clock::notify(&cond);
    pthread_mutex_unlock(&mutex);
  });
  waiter.join();
  notifier.join();
  EXPECT_FALSE(first_in_time.load());
  EXPECT_EQ(timed_out_at.load(), kStart + 250 * kMs);
  EXPECT_TRUE(second_in_time.load());
  EXPECT_EQ(notified_at.load(), kStart + 300 * kMs);
  EXPECT_EQ(jumps(), 2u);
  pthread_cond_destroy(&cond);
}

class SimulatedOutside : public SimulatedClock {
 protected:
  void SetUp() override {
    SimulatedClock::SetUp();
    ASSERT_EQ(pipe(fds_), 0);
  }
  void TearDown() override {
    close(fds_[0]);
    close(fds_[1]);
    SimulatedClock::TearDown();
  }
  int fds_[2] = {-1, -1};
};

// A thread waiting for the outside counts as blocked: with nothing else
// to wait for, the clock stands; the outside's byte wakes the thread at the
// time it was.
TEST_F(SimulatedOutside, AnOutsideWaitWithoutDeadlineWaitsForTheOutside) {
  expect_threads(1);
  std::atomic<int> ready{-2};
  std::atomic<U64> woke{0};
  std::thread reader = taking_part("reader", [&] {
    pollfd fd{fds_[0], POLLIN, 0};
    ready = svc_clock::poll_until(&fd, 1, svc_clock::kNever);
    woke = svc_clock::mono_ns();
  });
  ASSERT_TRUE(eventually([] { return running() == 0; }));
  settle();
  EXPECT_EQ(ready.load(), -2);
  const char byte = 'k';
  ASSERT_EQ(write(fds_[1], &byte, 1), 1);
  reader.join();
  EXPECT_EQ(ready.load(), 1);
  EXPECT_EQ(woke.load(), kStart);
  EXPECT_EQ(jumps(), 0u);
}

// Its deadline is one like any other: with nothing from outside, the wait
// ends at it (0 ready), and a sleeper beside it wakes at its own.
TEST_F(SimulatedOutside, AnOutsideWaitEndsAtItsDeadlineAndHoldsNoEarlierDeadline) {
  expect_threads(2);
  std::atomic<int> ready{-2};
  std::atomic<U64> reader_woke{0};
  std::atomic<U64> sleeper_woke{0};
  std::thread reader = taking_part("reader", [&] {
    pollfd fd{fds_[0], POLLIN, 0};
    ready = svc_clock::poll_ms(&fd, 1, 5000);
    reader_woke = svc_clock::mono_ns();
  });
  std::thread sleeper = taking_part("sleeper", [&] {
    svc_clock::sleep_ms(1200);
    sleeper_woke = svc_clock::mono_ns();
  });
  reader.join();
  sleeper.join();
  EXPECT_EQ(ready.load(), 0);
  EXPECT_EQ(sleeper_woke.load(), kStart + 1200 * kMs);
  EXPECT_EQ(reader_woke.load(), kStart + 5000 * kMs);
}

// The service layer's own threads take part from their creation on.
TEST_F(SimulatedClock, AThreadOfTheServiceLayerTakesPartFromItsCreation) {
  static std::atomic<U64> woke{0};
  static std::atomic<bool> done{false};
  woke = 0;
  done = false;
  auto body = [](void*) -> void* {
    svc_clock::sleep_ms(40);
    woke = svc_clock::mono_ns();
    done = true;
    return nullptr;
  };
  const pthread_t thread = L_UTILS_threadCreateSimpleThread("sim test", body, nullptr);
  ASSERT_NE(thread, 0u);
  pthread_detach(thread);
  ASSERT_TRUE(eventually([] { return done.load(); }));
  EXPECT_EQ(woke.load(), kStart + 40 * kMs);
  ASSERT_TRUE(eventually([] { return svc_clock::sim_counts().joined == 0; }));
}

}  // namespace
