// Mailboxes: priority order, the empty-to-non-empty signal, acknowledgements.
#include <gtest/gtest.h>

#include <atomic>
#include <string>
#include <thread>
#include <vector>

#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

// A message with a tag to tell the messages apart.
struct TAGGED_MESSAGE {
  // Has to stay the first member: tag_of casts a MSGHEADER pointer straight to TAGGED_MESSAGE,
  // which works only while the header sits at offset 0 of both structs.
  GENERIC_MESSAGE msg;
  int nTag;
};

// Fixture for tests that share the service's global mailboxes and memory pool. SetUp records how
// many blocks are free, and TearDown empties and unbinds the three mailboxes used here and then
// expects the same number. A test may therefore leave a message queued, but a block it has taken
// out of a mailbox must be released or sent again before it ends.
class MboxTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    // One allocate and free before the count is read, so that the baseline comes from an allocator
    // that has already been used once.
    H_MEMORY_vFree(H_MEMORY_pvMalloc(1));
    free_blocks_ = L_MEM_GetAvailable(1);
  }
  void TearDown() override {
    // Nothing left queued, nothing leaked.
    for (MBOX m : {M_NAV, M_MENU, M_NVRAM}) {
      while (MSGHEADER* msg = L_MBOX_Receive(m)) H_MEMORY_vFree(msg);
      // Semaphore 0 means no binding. Without this, a semaphore bound by one test would still be
      // signalled by sends in the next.
      EXPECT_EQ(0, L_MBOX_DefineSema(m, 0));
    }
    // Compared only after the drain above, since a block still queued would count as missing.
    EXPECT_EQ(free_blocks_, L_MEM_GetAvailable(1));
    // Done here so that tests on the virtual clock need not switch back themselves, even when an
    // ASSERT returns early.
    if (svc_clock::is_virtual()) svc_clock::use_real();
  }
  // Takes the message from message memory, not from new, because H_MEMORY_vDumpMail and
  // H_MEMORY_vFree hand it back there. Only the command and the tag are set; L_MBOX_Send fills in
  // the header. The caller owns the block until a send succeeds.
  static TAGGED_MESSAGE* make(int tag) {
    auto* m = static_cast<TAGGED_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(TAGGED_MESSAGE)));
    m->msg.Cmd = CMD_ID_NEW_DATA;
    m->nTag = tag;
    return m;
  }
  static int tag_of(MSGHEADER* h) { return reinterpret_cast<TAGGED_MESSAGE*>(h)->nTag; }
  ERC free_blocks_ = 0;
};

TEST(MessageLayout, HeaderFieldsAndCommandWordFitTheSmallestBlock) {
  static_assert(sizeof(CMD_ID) == 4);
  EXPECT_EQ(0u, offsetof(GENERIC_MESSAGE, msghdr));
  // At least, not exactly: the compiler may put padding between the header and the command word.
  EXPECT_GE(offsetof(GENERIC_MESSAGE, Cmd), sizeof(MsgHeader));
  // 60 bytes is the largest request that partition 1 serves, and partition 1 is the one whose free
  // blocks the fixture counts.
  EXPECT_LE(sizeof(GENERIC_MESSAGE), 60u);
  EXPECT_EQ(147u, static_cast<U32>(CMD_ID_BLUETOOTH_REMOTE_TX));
  EXPECT_EQ(63u, static_cast<U32>(CMD_ID_MMC_CHANGE_STATE));
  // A smaller number is more urgent, which is the order the queue tests rely on.
  EXPECT_EQ(1, EXTREMELY_HIGH_PRIORITY);
  EXPECT_EQ(3, SHUTDOWN_PRIORITY);
  EXPECT_EQ(5, EXTREMELY_LOW_PRIORITY);
}

// The first case, priorities 3, 3, 1, 4, 3, comes out as tag 2 (priority 1), then tags 0, 1 and 4
// (all priority 3, in the order sent), then tag 3 (priority 4).
TEST_F(MboxTest, MessagesComeOutByPriorityAndInArrivalOrderAmongEquals) {
  const struct {
    std::vector<PRIORITY> priorities;  // sent in this order, tag = index
    std::vector<int> received;         // tags in the order received
  } cases[] = {
      {{3, 3, 1, 4, 3}, {2, 0, 1, 4, 3}},       {{1, 2, 3, 4, 5}, {0, 1, 2, 3, 4}},
      {{5, 4, 3, 2, 1}, {4, 3, 2, 1, 0}},       {{2, 2, 2}, {0, 1, 2}},
      {{4, 1, 4, 1, 5, 1}, {1, 3, 5, 0, 2, 4}},
  };
  for (const auto& c : cases) {
    for (size_t i = 0; i < c.priorities.size(); ++i) {
      ASSERT_EQ(0, L_MBOX_Send(M_NAV, &make(static_cast<int>(i))->msg.msghdr, c.priorities[i], 0));
    }
    std::vector<int> got;
    while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
      // Receiving must unlink the message, even while others are still queued behind it.
      EXPECT_EQ(nullptr, h->MsgNext);
      got.push_back(tag_of(h));
      // These messages were sent with acknowledge semaphore 0, so H_MEMORY_vDumpMail frees the
      // block instead of signalling anyone.
      H_MEMORY_vDumpMail(h);
    }
    EXPECT_EQ(c.received, got);
  }
}

TEST_F(MboxTest, SendFillsTheHeader) {
  TAGGED_MESSAGE* m = make(1);
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, LOW_PRIORITY, SEMA_SHUTDOWN_KEYB));
  MSGHEADER* h = L_MBOX_Receive(M_NAV);
  ASSERT_EQ(&m->msg.msghdr, h);
  EXPECT_EQ(SEMA_SHUTDOWN_KEYB, h->sema);
  EXPECT_EQ(LOW_PRIORITY, h->MsgPriority);
  // The sending task is recorded too; a send from the test's own thread counts as MAINTHREAD.
  EXPECT_EQ(MAINTHREAD, h->task);
  EXPECT_EQ(CMD_ID_NEW_DATA, m->msg.Cmd);
  // Freed directly: the header names an acknowledge semaphore, so H_MEMORY_vDumpMail would signal
  // it and leave the block allocated.
  H_MEMORY_vFree(h);
}

TEST_F(MboxTest, OnlyTheChangeFromEmptySignalsTheSemaphore) {
  ASSERT_EQ(0, L_MBOX_DefineSema(M_NAV, SEMA_MBOX_NAV));
  // Reads the semaphore's state without consuming anything: lsSEMA_PENDING means no event is
  // stored, lsSEMA_DONE that one is, and a positive result means that a task is waiting.
  EXPECT_EQ(-lsSEMA_PENDING, L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV));
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &make(1)->msg.msghdr, NORMAL_PRIORITY, 0));
  EXPECT_EQ(0, L_SEMA_WaitTicks(SEMA_MBOX_NAV, 0));
  // Not empty any more: a more urgent message joins without a signal.
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &make(2)->msg.msghdr, HIGH_PRIORITY, 0));
  // The zero-tick wait above took the first event, so a pending state here shows that the second
  // send added none.
  EXPECT_EQ(-lsSEMA_PENDING, L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV));
  // Drain: a wait after draining sleeps (here: times out at once).
  int drained = 0;
  // A receiver has to empty the mailbox after each signal, because messages that joined a
  // non-empty queue have no event of their own.
  while (MSGHEADER* h = L_MBOX_Receive(M_NAV)) {
    H_MEMORY_vDumpMail(h);
    ++drained;
  }
  EXPECT_EQ(2, drained);
  EXPECT_EQ(-lsTIMEOUT, L_SEMA_WaitTicks(SEMA_MBOX_NAV, 0));
  // Empty again: the next send signals again.
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &make(3)->msg.msghdr, NORMAL_PRIORITY, 0));
  // The wait that follows still succeeds, so looking at the state did not use up the event.
  EXPECT_EQ(-lsSEMA_DONE, L_SEMA_GetWaitingTaskID(SEMA_MBOX_NAV));
  EXPECT_EQ(0, L_SEMA_WaitTicks(SEMA_MBOX_NAV, 0));
}

// Unlike the test above, the first event is still unconsumed when the second message arrives, so a
// signal per send would show up as a second successful wait.
TEST_F(MboxTest, TwoSendsToAnEmptyMailboxSignalOnce) {
  ASSERT_EQ(0, L_MBOX_DefineSema(M_MENU, SEMA_MBOX_MENU));
  ASSERT_EQ(0, L_MBOX_Send(M_MENU, &make(1)->msg.msghdr, NORMAL_PRIORITY, 0));
  ASSERT_EQ(0, L_MBOX_Send(M_MENU, &make(2)->msg.msghdr, NORMAL_PRIORITY, 0));
  // One event, and it is the only one.
  EXPECT_EQ(0, L_SEMA_WaitTicks(SEMA_MBOX_MENU, 0));
  EXPECT_EQ(-lsTIMEOUT, L_SEMA_WaitTicks(SEMA_MBOX_MENU, 0));
}

TEST_F(MboxTest, InvalidMailboxesAndSemaphores) {
  TAGGED_MESSAGE* m = make(1);
  // Valid mailboxes run from 1 to 83, so 0 and 84 are the nearest values outside the range.
  for (MBOX bad : {0, -1, 84}) {
    EXPECT_EQ(-lsMBOX_INVALID, L_MBOX_Send(bad, &m->msg.msghdr, NORMAL_PRIORITY, 0)) << bad;
    EXPECT_EQ(-lsMBOX_INVALID, L_MBOX_SendWaitTicks(bad, &m->msg.msghdr, 3, SEMA_SHUTDOWN_KEYB, 10));
    EXPECT_EQ(nullptr, L_MBOX_Receive(bad));
    // Has no time limit, so it must refuse the number before waiting or the test would hang.
    EXPECT_EQ(nullptr, L_MBOX_ReceiveWait(bad));
    EXPECT_EQ(nullptr, L_MBOX_ReceiveWaitTicks(bad, 10));
    EXPECT_EQ(-lsMBOX_INVALID, L_MBOX_DefineSema(bad, SEMA_MBOX_NAV));
  }
  EXPECT_EQ(-lsMBOX_INVALID, L_MBOX_Send(M_NAV, nullptr, NORMAL_PRIORITY, 0));
  EXPECT_EQ(-lsSEMA_INVALID, L_MBOX_DefineSema(M_NAV, 340));
  EXPECT_EQ(-lsSEMA_INVALID, L_MBOX_DefineSema(M_NAV, -1));
  // 339 is the highest semaphore accepted. TearDown removes this binding again.
  EXPECT_EQ(0, L_MBOX_DefineSema(M_NAV, 339));
  // The refused message stays the sender's.
  EXPECT_EQ(nullptr, L_MBOX_Receive(M_NAV));
  H_MEMORY_vFree(m);
}

TEST_F(MboxTest, ReceiveWaitWakesOnASendFromAnotherThread) {
  std::atomic<bool> done{false};
  MSGHEADER* got = nullptr;
  std::thread receiver([&] {
    got = L_MBOX_ReceiveWait(M_NAV);
    done = true;
  });
  // Gives the receiver time to reach its wait, so that the check below shows it blocking on an
  // empty mailbox. No semaphore is bound to M_NAV here, so the wake-up does not depend on
  // L_MBOX_DefineSema.
  test_support::settle(10);
  EXPECT_FALSE(done.load());
  TAGGED_MESSAGE* m = make(7);
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, NORMAL_PRIORITY, 0));
  // got is a plain pointer written by the other thread; it may be read only after the join.
  receiver.join();
  EXPECT_EQ(&m->msg.msghdr, got);
  H_MEMORY_vDumpMail(got);
}

TEST_F(MboxTest, TimedReceiveReturnsNullOnTime) {
  svc_clock::use_virtual();
  // One tick is one millisecond: 250 ticks must take 250 ms, and 1 second 1000 ms.
  const struct {
    U32 limit;
    bool seconds;
    U64 limit_ms;
  } cases[] = {{250, false, 250}, {1, true, 1000}};
  for (const auto& c : cases) {
    std::atomic<bool> done{false};
    U64 started = 0, ended = 0;
    // Starts as non-null so that the null expected below can only have come from the receive call.
    MSGHEADER* got = reinterpret_cast<MSGHEADER*>(uintptr_t{16});  // anything but null
    std::thread receiver([&] {
      started = svc_clock::mono_ns();
      got = c.seconds ? L_MBOX_ReceiveWaitSeconds(M_NAV, c.limit) : L_MBOX_ReceiveWaitTicks(M_NAV, c.limit);
      ended = svc_clock::mono_ns();
      done = true;
    });
    ASSERT_TRUE(test_clock::advance_through_deadlines(done, 20000));
    receiver.join();
    EXPECT_EQ(nullptr, got);
    EXPECT_GE(ended - started, c.limit_ms * 1000000u);
    EXPECT_LE(ended - started, (c.limit_ms + test_clock::kLateSlackMs) * 1000000u);
  }
}

TEST_F(MboxTest, TimedReceiveTakesAMessageSentInTime) {
  // The virtual clock is never advanced in this test, so the 1000-tick limit cannot run out and
  // only the message can end the wait.
  svc_clock::use_virtual();
  std::atomic<bool> done{false};
  MSGHEADER* got = nullptr;
  std::thread receiver([&] {
    got = L_MBOX_ReceiveWaitTicks(M_NAV, 1000);
    done = true;
  });
  test_support::settle(10);
  EXPECT_FALSE(done.load());
  TAGGED_MESSAGE* m = make(8);
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, NORMAL_PRIORITY, 0));
  ASSERT_TRUE(test_support::eventually([&] { return done.load(); }, 2000));
  receiver.join();
  EXPECT_EQ(&m->msg.msghdr, got);
  H_MEMORY_vDumpMail(got);
}

TEST_F(MboxTest, AcknowledgedMessageGoesBackToTheSender) {
  TAGGED_MESSAGE* m = make(5);
  // The receiver needs a thread of its own, because L_MBOX_SendWait blocks this one until
  // H_MEMORY_vDumpMail signals the acknowledge semaphore.
  std::thread receiver([] {
    MSGHEADER* h = L_MBOX_ReceiveWait(M_NVRAM);
    H_MEMORY_vDumpMail(h);
  });
  EXPECT_EQ(0, L_MBOX_SendWait(M_NVRAM, &m->msg.msghdr, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB));
  receiver.join();
  // Not freed: still the sender's, with its content.
  EXPECT_EQ(free_blocks_ - 1, L_MEM_GetAvailable(1));
  EXPECT_EQ(5, m->nTag);
  // The acknowledgement was consumed by the wait.
  EXPECT_EQ(-lsTIMEOUT, L_SEMA_WaitTicks(SEMA_SHUTDOWN_KEYB, 0));
  H_MEMORY_vFree(m);
}

TEST_F(MboxTest, PlainSendWithAcknowledgeSemaphoreIsSignalledAndNotFreed) {
  TAGGED_MESSAGE* m = make(6);
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, NORMAL_PRIORITY, SEMA_SHUTDOWN_KEYB));
  // The semaphore stored in the header decides what happens here: with one set, the sender is
  // signalled and keeps the block; with 0, as in the second round below, the block is freed.
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_NAV));
  EXPECT_EQ(0, L_SEMA_WaitTicks(SEMA_SHUTDOWN_KEYB, 0));
  EXPECT_EQ(free_blocks_ - 1, L_MEM_GetAvailable(1));
  // The block can be sent again, this time without acknowledgement.
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, NORMAL_PRIORITY, 0));
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_NAV));
  EXPECT_EQ(free_blocks_, L_MEM_GetAvailable(1));
}

// A timed send to `mbox` run on its own thread, on the virtual clock, with
// the limit in ticks or (when `seconds` is set) in whole seconds.
struct TimedSender {
  std::atomic<bool> done{false};
  // Neither success (0) nor a negative error code, so a result that was never written cannot pass
  // a check.
  ERC rc = 1;
  U64 started = 0, ended = 0;
  std::thread thread;
  // The thread works on this object's members, so the object must stay in place until the thread
  // is joined. done is set last; read rc and the times only after it is set or after the join.
  void start(MBOX mbox, MSGHEADER* msg, U32 limit, bool seconds = false) {
    thread = std::thread([this, mbox, msg, limit, seconds] {
      started = svc_clock::mono_ns();
      rc = seconds ? L_MBOX_SendWaitSeconds(mbox, msg, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB, limit)
                   : L_MBOX_SendWaitTicks(mbox, msg, SHUTDOWN_PRIORITY, SEMA_SHUTDOWN_KEYB, limit);
      ended = svc_clock::mono_ns();
      done = true;
    });
  }
};

TEST_F(MboxTest, SenderWhoseMessageIsNeverReleasedGivesUpOnTime) {
  svc_clock::use_virtual();
  const struct {
    U32 limit;
    bool seconds;
    U64 limit_ms;
  } cases[] = {{500, false, 500}, {2, true, 2000}};
  for (const auto& c : cases) {
    TAGGED_MESSAGE* m = make(1);
    TimedSender sender;
    sender.start(M_NAV, &m->msg.msghdr, c.limit, c.seconds);
    ASSERT_TRUE(test_clock::advance_through_deadlines(sender.done, 20000));
    sender.thread.join();
    EXPECT_EQ(-lsTIMEOUT, sender.rc);
    EXPECT_GE(sender.ended - sender.started, c.limit_ms * 1000000u);
    EXPECT_LE(sender.ended - sender.started, (c.limit_ms + test_clock::kLateSlackMs) * 1000000u);
    // The message still belongs to the receiver.
    EXPECT_EQ(&m->msg.msghdr, L_MBOX_Receive(M_NAV));
    // The sender has given up, so this release frees the block although the header was sent with
    // an acknowledge semaphore. TearDown's count would show a leak otherwise.
    H_MEMORY_vDumpMail(&m->msg.msghdr);
  }
}

// The shutdown walk: a task that releases its message after the sender gave
// up must neither leak the block nor end the sender's wait for the next task.
TEST_F(MboxTest, LateAcknowledgementFreesTheBlockAndSatisfiesNoLaterWait) {
  svc_clock::use_virtual();
  TAGGED_MESSAGE* first = make(1);
  TimedSender to_nav;
  to_nav.start(M_NAV, &first->msg.msghdr, 500);
  ASSERT_TRUE(test_clock::advance_through_deadlines(to_nav.done, 20000));
  to_nav.thread.join();
  ASSERT_EQ(-lsTIMEOUT, to_nav.rc);
  MSGHEADER* late = L_MBOX_Receive(M_NAV);
  ASSERT_EQ(&first->msg.msghdr, late);

  // The sender moves on to the next task with a fresh message.
  TAGGED_MESSAGE* second = make(2);
  TimedSender to_menu;
  to_menu.start(M_MENU, &second->msg.msghdr, 500);
  // Waits until a task really sleeps on the semaphore; only then does the late release below test
  // whether it can wake the wrong sender.
  ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_SHUTDOWN_KEYB) > 0; }, 2000));
  EXPECT_EQ(free_blocks_ - 2, L_MEM_GetAvailable(1));

  // The first task releases its message now, too late.
  H_MEMORY_vDumpMail(late);
  EXPECT_EQ(free_blocks_ - 1, L_MEM_GetAvailable(1));
  // Leaves time for a wrong wake-up to show before done is checked.
  test_support::settle(20);
  EXPECT_FALSE(to_menu.done.load()) << "a late acknowledgement ended another wait";

  // The second task never answers either: its sender times out as well.
  ASSERT_TRUE(test_clock::advance_through_deadlines(to_menu.done, 20000));
  to_menu.thread.join();
  EXPECT_EQ(-lsTIMEOUT, to_menu.rc);
  EXPECT_GE(to_menu.ended - to_menu.started, 500u * 1000000u);
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_MENU));
  // Both blocks are back and no stale signal is left.
  EXPECT_EQ(free_blocks_, L_MEM_GetAvailable(1));
  EXPECT_EQ(-lsTIMEOUT, L_SEMA_WaitTicks(SEMA_SHUTDOWN_KEYB, 0));
}

TEST_F(MboxTest, AcknowledgementInTimeEndsTheTimedWait) {
  svc_clock::use_virtual();
  TAGGED_MESSAGE* m = make(3);
  TimedSender sender;
  sender.start(M_NVRAM, &m->msg.msghdr, 500);
  MSGHEADER* h = nullptr;
  // The sender runs on its own thread, so the message may not be queued yet; the lambda polls and
  // keeps the pointer once it arrives.
  ASSERT_TRUE(test_support::eventually([&] { return (h = L_MBOX_Receive(M_NVRAM)) != nullptr; }, 2000));
  H_MEMORY_vDumpMail(h);
  ASSERT_TRUE(test_support::eventually([&] { return sender.done.load(); }, 2000));
  sender.thread.join();
  EXPECT_EQ(0, sender.rc);
  EXPECT_EQ(sender.started, sender.ended);  // no virtual time passed
  // Acknowledged in time, the block stays with the sender, which must free it. After a timeout the
  // receiver's release frees it instead.
  EXPECT_EQ(free_blocks_ - 1, L_MEM_GetAvailable(1));
  H_MEMORY_vFree(m);
}

TEST_F(MboxTest, StaleAcknowledgementIsClearedBeforeAWaitingSend) {
  svc_clock::use_virtual();
  // A signal left over from earlier must not be taken for this message's.
  ASSERT_EQ(0, L_SEMA_Signal(SEMA_SHUTDOWN_KEYB));
  TAGGED_MESSAGE* m = make(4);
  TimedSender sender;
  sender.start(M_NAV, &m->msg.msghdr, 100);
  ASSERT_TRUE(test_clock::advance_through_deadlines(sender.done, 20000));
  sender.thread.join();
  EXPECT_EQ(-lsTIMEOUT, sender.rc);
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_NAV));
}

TEST_F(MboxTest, InitAgainEmptiesAndUnbindsTheMailboxes) {
  ASSERT_EQ(0, L_MBOX_DefineSema(M_NAV, SEMA_MBOX_NAV));
  TAGGED_MESSAGE* m = make(1);
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, NORMAL_PRIORITY, 0));
  // Consumes the signal of the first send, so that the timeout at the end can only mean the
  // binding is gone.
  ASSERT_EQ(0, L_SEMA_WaitTicks(SEMA_MBOX_NAV, 0));
  // Drops the queued message without freeing its block, which is why m can be sent again below.
  MBOX_Init();
  EXPECT_EQ(nullptr, L_MBOX_Receive(M_NAV));
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &m->msg.msghdr, NORMAL_PRIORITY, 0));
  EXPECT_EQ(-lsTIMEOUT, L_SEMA_WaitTicks(SEMA_MBOX_NAV, 0));  // no longer bound
  H_MEMORY_vDumpMail(L_MBOX_Receive(M_NAV));
}

TEST_F(MboxTest, DebugListsMailboxesAndQueuedMessages) {
  ASSERT_EQ(0, L_MBOX_DefineSema(M_NAV, SEMA_MBOX_NAV));
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &make(1)->msg.msghdr, LOW_PRIORITY, 0));
  // Sent second but listed as msg #1, since the listing follows queue order and priority 1 goes
  // ahead of 4.
  ASSERT_EQ(0, L_MBOX_Send(M_NAV, &make(2)->msg.msghdr, EXTREMELY_HIGH_PRIORITY, SEMA_SHUTDOWN_KEYB));
  ::testing::internal::CaptureStdout();
  L_MBOX_Debug();
  const std::string out = ::testing::internal::GetCapturedStdout();
  EXPECT_NE(std::string::npos, out.find("mbox information (83 total)")) << out;
  EXPECT_NE(std::string::npos, out.find("  16 M_NAV: sema #44 (SEMA_MBOX_NAV) mutex.lock 0")) << out;
  EXPECT_NE(std::string::npos, out.find("  83 M_NMEA2K_STACK: sema #0 () mutex.lock 0")) << out;
  EXPECT_NE(std::string::npos, out.find("    msg #1: sema 103 (SEMA_SHUTDOWN_KEYB) priority 1 task 74 (MAINTHREAD)"))
      << out;
  EXPECT_NE(std::string::npos, out.find("    msg #2: sema 0 () priority 4 task 74 (MAINTHREAD)")) << out;
}

}  // namespace
