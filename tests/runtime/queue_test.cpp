// Ring queues and their four condition semaphores.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>

#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

// The semaphore bound to each condition in these tests.
constexpr SEMA kSema[QCOND_COUNT] = {SEMA_QUEUE_TX0, SEMA_QUEUE_RX0, SEMA_QUEUE_TX1, SEMA_QUEUE_RX1};

// Gives each test the same small ring: Q_SOUND redefined as 4 elements of 2 bytes in the queue's
// own buffer, with one semaphore bound per condition. Tests drive it through put and get_value and
// read the outcome from signalled, which takes the signal it finds, so a second check of the same
// condition is true only if something signalled it again.
class QueueTest : public ::testing::Test {
 protected:
  static constexpr QUEUE kQueue = Q_SOUND;

  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    ASSERT_EQ(0, L_QUEUE_Define(kQueue, 2, 4, nullptr, 0));
    for (U32 c = 0; c < QCOND_COUNT; ++c) {
      ASSERT_EQ(0, L_QUEUE_DefineSema(kQueue, kSema[c], static_cast<QUEUE_CONDITION>(c)));
      // Starts the semaphore unsignalled, so a signal left by an earlier test is not taken for one
      // of this test.
      L_SEMA_SetPending(kSema[c]);
    }
  }
  void TearDown() override {
    // Purged while the semaphores are still bound, so this may signal them; the next SetUp sets
    // them pending again.
    L_QUEUE_Purge(kQueue);
    for (U32 c = 0; c < QCOND_COUNT; ++c) L_QUEUE_DefineSema(kQueue, 0, static_cast<QUEUE_CONDITION>(c));
    // The clock is shared by the process, so a test that made it virtual must not leave it so for
    // the next one.
    if (svc_clock::is_virtual()) svc_clock::use_real();
  }
  // Whether the condition's semaphore is signalled; takes the signal.
  static bool signalled(QUEUE_CONDITION c) { return L_SEMA_WaitTicks(kSema[c], 0) == 0; }
  static ERC put(U16 value) { return L_QUEUE_Put(kQueue, &value); }
  static U16 get_value() {
    // A value that the queue tests do not put, so a get that fails without writing is not mistaken
    // for an element.
    U16 value = 0xFFFF;
    EXPECT_EQ(0, L_QUEUE_Get(kQueue, &value));
    return value;
  }
};

TEST_F(QueueTest, DepthFourSignalsFullOnTheFourthPutAndNotFullAfterAGet) {
  for (U16 v = 1; v <= 3; ++v) {
    ASSERT_EQ(0, put(v));
    EXPECT_TRUE(signalled(QNE)) << v;  // every put
    EXPECT_FALSE(signalled(QF)) << v;
  }
  ASSERT_EQ(0, put(4));
  EXPECT_TRUE(signalled(QF));
  EXPECT_TRUE(signalled(QNE));
  EXPECT_EQ(-lsQUEUE_FULL, put(5));
  EXPECT_FALSE(signalled(QNE));  // the refused put signals nothing
  EXPECT_FALSE(signalled(QF));
  EXPECT_EQ(4, L_QUEUE_Inquire(kQueue));
  // This get takes the count from 4 to 3, the one step that signals "not full"; the next get, from
  // 3 to 2, does not.
  EXPECT_EQ(1, get_value());
  EXPECT_TRUE(signalled(QNF));
  EXPECT_FALSE(signalled(QE));
  // Only the get from full signals "not full".
  EXPECT_EQ(2, get_value());
  EXPECT_FALSE(signalled(QNF));
}

TEST_F(QueueTest, GettingTheLastElementSignalsEmpty) {
  ASSERT_EQ(0, put(10));
  ASSERT_EQ(0, put(11));
  EXPECT_EQ(10, get_value());
  // One element is still queued, so "empty" has to wait for the get that takes the count from 1 to
  // 0.
  EXPECT_FALSE(signalled(QE));
  EXPECT_EQ(11, get_value());
  EXPECT_TRUE(signalled(QE));
  U16 value = 0;
  EXPECT_EQ(-lsQUEUE_EMPTY, L_QUEUE_Get(kQueue, &value));
  EXPECT_EQ(0, L_QUEUE_Inquire(kQueue));
}

TEST_F(QueueTest, ElementsKeepTheirOrderAcrossTheWrap) {
  // The first round puts 3 and takes 2, and the nine after it put 2 and take 2. That makes 21 puts
  // through 4 slots with 20 gets, so one element is left for the last loop and both counters end
  // at 21.
  U16 next_in = 0, next_out = 0;
  // Three in, two out, many times: the ring wraps again and again.
  for (int round = 0; round < 10; ++round) {
    while (L_QUEUE_Inquire(kQueue) < 3) ASSERT_EQ(0, put(next_in++));
    for (int i = 0; i < 2; ++i) ASSERT_EQ(next_out++, get_value());
  }
  while (L_QUEUE_Inquire(kQueue) > 0) ASSERT_EQ(next_out++, get_value());
  EXPECT_EQ(next_in, next_out);
}

TEST_F(QueueTest, CallersBufferStartsWithItsCount) {
  // The queue works directly in this local array, so it must be defined on another buffer before
  // the array goes out of scope. Three of the five elements count as already queued, which makes
  // index 3 the next put position.
  U32 buffer[5] = {100, 200, 300, 0, 0};
  ASSERT_EQ(0, L_QUEUE_Define(kQueue, sizeof(U32), 5, reinterpret_cast<U8*>(buffer), 3));
  EXPECT_EQ(3, L_QUEUE_Inquire(kQueue));
  U32 value = 0;
  const U32 more = 400;
  ASSERT_EQ(0, L_QUEUE_Put(kQueue, &more));
  EXPECT_EQ(400u, buffer[3]);  // written after the elements already there
  ASSERT_EQ(0, L_QUEUE_Get(kQueue, &value));
  EXPECT_EQ(100u, value);
  // A full caller's buffer: the next put position wraps to its start.
  U16 full[2] = {7, 8};
  ASSERT_EQ(0, L_QUEUE_Define(kQueue, 2, 2, reinterpret_cast<U8*>(full), 2));
  EXPECT_EQ(-lsQUEUE_FULL, put(9));
  EXPECT_EQ(7, get_value());
  ASSERT_EQ(0, put(9));
  // The 9 landed in the slot that the 7 had left, yet it comes out after the 8: order follows the
  // ring, not the array.
  EXPECT_EQ(9, full[0]);
  EXPECT_EQ(8, get_value());
  EXPECT_EQ(9, get_value());
  // Back to a buffer of the queue's own; the caller's stays untouched.
  ASSERT_EQ(0, L_QUEUE_Define(kQueue, 2, 4, nullptr, 0));
  EXPECT_EQ(0, L_QUEUE_Inquire(kQueue));
  EXPECT_EQ(9, full[0]);
}

TEST_F(QueueTest, RedefiningKeepsWorkingWithSmallerAndLargerGeometry) {
  // Leaves an element queued, so that the count of 0 after the next define shows that redefining
  // drops the content.
  ASSERT_EQ(0, put(1));
  // Smaller: the queue's own buffer serves again and the queue starts empty.
  ASSERT_EQ(0, L_QUEUE_Define(kQueue, 1, 3, nullptr, 0));
  EXPECT_EQ(0, L_QUEUE_Inquire(kQueue));
  const U8 bytes[4] = {1, 2, 3, 4};
  for (int i = 0; i < 3; ++i) ASSERT_EQ(0, L_QUEUE_Put(kQueue, &bytes[i]));
  EXPECT_EQ(-lsQUEUE_FULL, L_QUEUE_Put(kQueue, &bytes[3]));
  // Larger: a new buffer of width * depth.
  ASSERT_EQ(0, L_QUEUE_Define(kQueue, 8, 16, nullptr, 0));
  // 16 elements of 8 bytes need 128 bytes, against 8 for the ring set up by the fixture.
  for (U64 v = 0; v < 16; ++v) ASSERT_EQ(0, L_QUEUE_Put(kQueue, &v));
  for (U64 v = 0; v < 16; ++v) {
    U64 out = 99;
    ASSERT_EQ(0, L_QUEUE_Get(kQueue, &out));
    ASSERT_EQ(v, out);
  }
}

TEST_F(QueueTest, ConfiguredGeometryServesWithoutADefine) {
  // Q_RECEIVE_UART0 holds 1050 two-byte elements.
  const QUEUE q = Q_RECEIVE_UART0;
  // The fixture defines only Q_SOUND, so this queue is emptied here for the count to 1050 to start
  // from 0.
  L_QUEUE_Purge(q);
  for (U16 v = 0; v < 1050; ++v) ASSERT_EQ(0, L_QUEUE_Put(q, &v)) << v;
  const U16 extra = 0;
  EXPECT_EQ(-lsQUEUE_FULL, L_QUEUE_Put(q, &extra));
  EXPECT_EQ(1050, L_QUEUE_Inquire(q));
  U16 first = 0xFFFF;
  ASSERT_EQ(0, L_QUEUE_Get(q, &first));
  EXPECT_EQ(0, first);
  // One get leaves 1049 elements behind, and TearDown purges only Q_SOUND, so the test empties
  // this queue itself.
  EXPECT_EQ(0, L_QUEUE_Purge(q));
}

TEST_F(QueueTest, PurgeEmptiesAndSignals) {
  for (U16 v = 0; v < 4; ++v) ASSERT_EQ(0, put(v));
  // The four puts signalled "not empty" and "full"; clearing all four semaphores leaves only what
  // the purge signals.
  for (U32 c = 0; c < QCOND_COUNT; ++c) L_SEMA_SetPending(kSema[c]);
  EXPECT_EQ(0, L_QUEUE_Purge(kQueue));
  EXPECT_TRUE(signalled(QNF));
  EXPECT_TRUE(signalled(QE));
  EXPECT_EQ(0, L_QUEUE_Inquire(kQueue));
  U16 value = 0;
  EXPECT_EQ(-lsQUEUE_EMPTY, L_QUEUE_Get(kQueue, &value));
  // The ring goes on from where the purge left it.
  ASSERT_EQ(0, put(42));
  EXPECT_EQ(42, get_value());
  // Purging an empty queue signals nothing.
  L_SEMA_SetPending(kSema[QE]);
  EXPECT_EQ(0, L_QUEUE_Purge(kQueue));
  EXPECT_FALSE(signalled(QE));
  // This one needed no clearing: its signal was taken above, and the get of 42 was from a queue
  // holding one element, not a full one.
  EXPECT_FALSE(signalled(QNF));
}

TEST_F(QueueTest, TimedPutOnAFullQueueGivesUpOnTime) {
  svc_clock::use_virtual();
  for (U16 v = 0; v < 4; ++v) ASSERT_EQ(0, put(v));
  std::atomic<bool> done{false};
  // Starts at a value that is neither success nor a negative error code, so a result that was
  // never stored would fail the check.
  ERC rc = 1;
  U64 started = 0, ended = 0;
  std::thread putter([&] {
    const U16 value = 99;
    started = svc_clock::mono_ns();
    rc = L_QUEUE_PutWaitTicks(kQueue, &value, 300);
    ended = svc_clock::mono_ns();
    // Set last, after the result and both times are stored; the main thread reads those only after
    // the join.
    done = true;
  });
  ASSERT_TRUE(test_clock::advance_through_deadlines(done, 20000));
  putter.join();
  EXPECT_EQ(-lsQUEUE_FULL, rc);
  // A tick counts as one millisecond here, so 300 ticks are 300,000,000 ns.
  EXPECT_GE(ended - started, 300u * 1000000u);
  EXPECT_LE(ended - started, (300u + test_clock::kLateSlackMs) * 1000000u);
  // The put that timed out left nothing behind in the queue.
  EXPECT_EQ(4, L_QUEUE_Inquire(kQueue));
}

TEST_F(QueueTest, TimedGetOnAnEmptyQueueGivesUpOnTime) {
  svc_clock::use_virtual();
  std::atomic<bool> done{false};
  ERC rc = 1;
  U64 started = 0, ended = 0;
  std::thread getter([&] {
    U16 value = 0;
    started = svc_clock::mono_ns();
    rc = L_QUEUE_GetWaitSeconds(kQueue, &value, 2);
    ended = svc_clock::mono_ns();
    done = true;
  });
  ASSERT_TRUE(test_clock::advance_through_deadlines(done, 60000));
  getter.join();
  EXPECT_EQ(-lsQUEUE_EMPTY, rc);
  // The wait of 2 seconds is 2000 ms. The product, 2,000,000,000, still fits 32 unsigned bits;
  // from 4295 ms on it would wrap before the comparison widens it.
  EXPECT_GE(ended - started, 2000u * 1000000u);
  EXPECT_LE(ended - started, (2000u + test_clock::kLateSlackMs) * 1000000u);
}

TEST_F(QueueTest, BlockingGetAndPutMeetAcrossThreads) {
  std::atomic<bool> done{false};
  U16 got = 0;
  std::thread getter([&] {
    EXPECT_EQ(0, L_QUEUE_GetWait(kQueue, &got));
    done = true;
  });
  // Gives the getter time to reach its wait; it cannot finish earlier, because the queue is still
  // empty.
  test_support::settle(10);
  EXPECT_FALSE(done.load());
  ASSERT_EQ(0, put(1234));
  getter.join();
  EXPECT_EQ(1234, got);

  // A full queue: the waiting put goes in once a get makes room.
  for (U16 v = 0; v < 4; ++v) ASSERT_EQ(0, put(v));
  done = false;
  std::thread putter([&] {
    const U16 value = 4;
    EXPECT_EQ(0, L_QUEUE_PutWait(kQueue, &value));
    done = true;
  });
  test_support::settle(10);
  EXPECT_FALSE(done.load());
  EXPECT_EQ(0, get_value());
  putter.join();
  // The get above took the 0, so 1 to 3 are still ahead of the 4 that the waiting put added.
  for (U16 v = 1; v <= 4; ++v) EXPECT_EQ(v, get_value());
}

TEST_F(QueueTest, InvalidIdsConditionsAndSemaphores) {
  U16 value = 0;
  // The 13 queues have the ids 1 to 13, so 0 and 14 lie just outside either end.
  for (QUEUE bad : {0, -1, 14}) {
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Define(bad, 2, 4, nullptr, 0)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Put(bad, &value)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_PutWait(bad, &value)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Get(bad, &value)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_GetWaitTicks(bad, &value, 10)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Purge(bad)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Inquire(bad)) << bad;
    EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_DefineSema(bad, 1, QNE)) << bad;
  }
  EXPECT_EQ(-lsQCOND_INVALID, L_QUEUE_DefineSema(kQueue, 1, static_cast<QUEUE_CONDITION>(4)));
  EXPECT_EQ(-lsSEMA_INVALID, L_QUEUE_DefineSema(kQueue, 340, QNE));
  EXPECT_EQ(-lsSEMA_INVALID, L_QUEUE_DefineSema(kQueue, -1, QNE));
  // Geometries that make no ring.
  EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Define(kQueue, 0, 4, nullptr, 0));
  EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Define(kQueue, 2, 0, nullptr, 0));
  U16 buffer[4] = {};
  // The buffer has room for 4 elements, so a starting count of 5 cannot be true.
  EXPECT_EQ(-lsQUEUE_INVALID, L_QUEUE_Define(kQueue, 2, 4, reinterpret_cast<U8*>(buffer), 5));
  // 0x10000 times 0x10000 is 2 to the power of 32, which becomes 0 in 32-bit arithmetic; the size
  // must be refused and not wrap to a tiny buffer.
  EXPECT_EQ(-lsQUEUE_NO_MEMORY, L_QUEUE_Define(kQueue, 0x10000, 0x10000, nullptr, 0));
}

TEST_F(QueueTest, InitAgainRestoresTheConfiguredQueues) {
  ASSERT_EQ(0, L_QUEUE_Define(kQueue, 8, 3, nullptr, 0));
  const U64 wide = 1;
  // An element of the old geometry, which must be gone after the init.
  ASSERT_EQ(0, L_QUEUE_Put(kQueue, &wide));
  QUEUE_Init();
  EXPECT_EQ(0, L_QUEUE_Inquire(kQueue));
  // Q_SOUND again: 16 elements of 2 bytes, and no semaphore bound.
  L_SEMA_SetPending(kSema[QNE]);
  for (U16 v = 0; v < 16; ++v) ASSERT_EQ(0, put(v)) << v;
  EXPECT_EQ(-lsQUEUE_FULL, put(16));
  // Sixteen puts went in, and each would have signalled this semaphore had the binding from SetUp
  // survived the init.
  EXPECT_FALSE(signalled(QNE));
  EXPECT_EQ(0, get_value());
}

TEST_F(QueueTest, DebugListsEveryQueue) {
  ASSERT_EQ(0, put(1));
  ::testing::internal::CaptureStdout();
  L_QUEUE_Debug();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("queue information (13 total)")) << out;
  // Depth 4 and the semaphores 15 to 18 come from SetUp, and the count of 1 from the put above.
  EXPECT_NE(std::string::npos, out.find("  11 Q_SOUND: width 2 depth 4 count 1 QNE 15 QNF 16 QF 17 QE 18 mutex.lock 0"))
      << out;
  // Shows a queue that keeps its configured geometry and has no semaphores bound, which are listed
  // as 0. The count must be 0, so tests that use this queue have to leave it empty.
  EXPECT_NE(std::string::npos,
            out.find("  02 Q_RECEIVE_UART0: width 2 depth 1050 count 0 QNE 0 QNF 0 QF 0 QE 0 mutex.lock 0"))
      << out;
}

}  // namespace
