// The orderly shutdown walk over the published task mailboxes.
#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_shutdown.h"
#include "support/database_env.h"
#include "support/svc_fixture.h"
#include "support/virtual_drive.h"

namespace {

struct Receipt {
  MBOX mbox;
  const void* message;
  U64 at_ms;  // virtual time of the receipt
};

// A task stand-in: takes messages from its mailbox and, unless it is the one
// that never answers, releases them at once.
class FakeTask {
 public:
  FakeTask(MBOX mbox, bool answers, std::vector<Receipt>* log, std::mutex* log_mutex)
      : mbox_(mbox), answers_(answers), log_(log), log_mutex_(log_mutex) {
    thread_ = std::thread([this] { run(); });
  }
  ~FakeTask() {
    auto* stop = static_cast<GENERIC_MESSAGE*>(H_MEMORY_pvMalloc(sizeof(GENERIC_MESSAGE)));
    stop->Cmd = CMD_ID_INVALID_ID;
    L_MBOX_Send(mbox_, &stop->msghdr, EXTREMELY_LOW_PRIORITY, 0);
    thread_.join();
    for (MSGHEADER* held : held_) H_MEMORY_vDumpMail(held);  // late release
  }

 private:
  void run() {
    for (;;) {
      MSGHEADER* h = L_MBOX_ReceiveWait(mbox_);
      auto* msg = reinterpret_cast<GENERIC_MESSAGE*>(h);
      if (msg->Cmd == CMD_ID_INVALID_ID) {
        H_MEMORY_vDumpMail(h);
        return;
      }
      {
        std::lock_guard<std::mutex> lock(*log_mutex_);
        log_->push_back(Receipt{mbox_, h, svc_clock::mono_ms()});
      }
      if (answers_) {
        H_MEMORY_vDumpMail(h);
      } else {
        held_.push_back(h);
      }
    }
  }

  MBOX mbox_;
  bool answers_;
  std::vector<Receipt>* log_;
  std::mutex* log_mutex_;
  std::vector<MSGHEADER*> held_;
  std::thread thread_;
};

class ShutdownTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    svc_clock::use_virtual();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    H_DATABASE_vInit();
    svc_clock::use_real();
  }
};

TEST_F(ShutdownTest, WalksTheTasksOneByOneWithTheNvramTaskLast) {
  struct Published {
    FOURCHARID item;
    MBOX mbox;
    bool answers;
  };
  const Published tasks[] = {
      {FOURCC("TNVR"), M_NVRAM, true}, {FOURCC("TNAV"), M_NAV, true}, {FOURCC("TMNU"), M_MENU, false},
      {FOURCC("TALR"), M_ALARM, true}, {FOURCC("TMMC"), M_MMC, true}, {FOURCC("TKBD"), M_KEYB, true},
      {FOURCC("TTON"), M_TONE, true},
  };
  const FOURCHARID noKill[] = {FOURCC("TTON"), 0};
  for (const Published& t : tasks) {
    H_DATABASE_bUpdateEverythingU32(t.item, static_cast<U32>(t.mbox), P_NORMAL, D_MAILBOX, nullptr, DB_NEVER_EXPIRES);
  }
  // The order the walk meets the items in.
  std::vector<MBOX> expected;
  MULTI_FETCH_CONTROL_STRUCTURE walk{};
  walk.cMatch = 'T';
  while (H_DATABASE_bFetchNextBeginningWith(&walk)) {
    if (walk.id != FOURCC("TNVR") && walk.id != FOURCC("TKBD") && walk.id != FOURCC("TTON")) {
      expected.push_back(static_cast<MBOX>(walk.data.u32Val));
    }
  }
  expected.push_back(M_NVRAM);

  std::vector<Receipt> receipts;
  std::mutex receipts_mutex;
  {
    std::vector<std::unique_ptr<FakeTask>> fakes;
    for (const Published& t : tasks) {
      fakes.push_back(std::make_unique<FakeTask>(t.mbox, t.answers, &receipts, &receipts_mutex));
    }
    const U64 start_ns = svc_clock::mono_ns();
    const U64 start = start_ns / 1000000u;
    std::atomic<bool> done{false};
    std::thread walker([&] {
      U_SHUTDOWN_vShutdown(noKill);
      done = true;
    });
    // The clock stands still until the silent task holds its message, so
    // that no answering task can miss its 500 ms on a slow machine; then it
    // moves by exactly the time the walk grants an acknowledgement, and the
    // remaining tasks answer while it stands still again.
    auto silent_got_it = [&] {
      std::lock_guard<std::mutex> lock(receipts_mutex);
      for (const Receipt& r : receipts) {
        if (r.mbox == M_MENU) return true;
      }
      return false;
    };
    EXPECT_TRUE(test_support::eventually(silent_got_it, 30000));
    EXPECT_FALSE(done.load());
    // The walk reads the clock for its time limit after the send, so the
    // receipt can be seen before the walk waits: a move made then would be
    // lost and the walk would wait for ever. The clock moves once the walk
    // is in its wait, to exactly that wait's end.
    const pthread_t walker_thread = walker.native_handle();
    U64 wait_end = 0;
    const bool waits = test_support::eventually(
        [&] { return svc_clock::next_wait_deadline_of(walker_thread, &wait_end); }, 30000);
    EXPECT_TRUE(waits);
    if (!waits) wait_end = start_ns + SHUTDOWN_ACK_TICKS * 1000000ull;
    EXPECT_EQ(wait_end, start_ns + SHUTDOWN_ACK_TICKS * 1000000ull);
    svc_clock::advance_ns(wait_end - svc_clock::mono_ns());
    EXPECT_TRUE(test_support::eventually([&] { return done.load(); }, 30000));
    walker.join();
    const U64 elapsed = svc_clock::mono_ms() - start;
    // Only the task that never answered cost its 500 ms.
    EXPECT_GE(elapsed, SHUTDOWN_ACK_TICKS);
    EXPECT_LT(elapsed, 2u * SHUTDOWN_ACK_TICKS);
  }

  std::vector<MBOX> order;
  for (const Receipt& r : receipts) order.push_back(r.mbox);
  EXPECT_EQ(expected, order);
  // The message goes from task to task; the silent task keeps the one it got
  // and the next task gets a fresh one, 500 ms later.
  size_t silent = receipts.size();
  for (size_t i = 0; i < receipts.size(); ++i) {
    if (receipts[i].mbox == M_MENU) silent = i;
  }
  ASSERT_LT(silent + 1, receipts.size());
  for (size_t i = 0; i <= silent; ++i) EXPECT_EQ(receipts[0].message, receipts[i].message);
  EXPECT_NE(receipts[silent].message, receipts[silent + 1].message);
  for (size_t i = silent + 1; i < receipts.size(); ++i) {
    EXPECT_EQ(receipts[silent + 1].message, receipts[i].message);
  }
  EXPECT_GE(receipts[silent + 1].at_ms - receipts[silent].at_ms, SHUTDOWN_ACK_TICKS);
}

TEST_F(ShutdownTest, WithoutAnNvramTaskNothingIsWaitedFor) {
  H_DATABASE_bUpdateValueU32(FOURCC("TKBD"), M_KEYB, P_NORMAL);
  H_MEMORY_vFree(H_MEMORY_pvMalloc(1));  // the partitions exist
  const U32 free_before = static_cast<U32>(L_MEM_GetAvailable(1));
  U_SHUTDOWN_vShutdown(nullptr);
  EXPECT_EQ(nullptr, L_MBOX_Receive(M_KEYB));
  EXPECT_EQ(free_before, static_cast<U32>(L_MEM_GetAvailable(1)));  // its message freed
}

}  // namespace
