// The in-line test without a serial line: frames put into channel 2's
// receive queue, the task's wake-ups run in a thread of the test while the
// virtual clock is driven, the replies read from the transmit queue by a
// drain thread.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <mutex>
#include <string>
#include <thread>

#include "board/sim_dsp.h"
#include "board/sonar_port.h"
#include "inlinetest/inlinetest_hooks.h"
#include "inlinetest/t_inlinetest.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mbox.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/lsvc.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/virtual_drive.h"

namespace inline_env {

inline void set(const char (&id)[5], U32 value) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
inline U32 get(const char (&id)[5], U32 absent = 0xDEAD) {
  U32 v = absent;
  H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr);
  return v;
}
inline void set_float(const char (&id)[5], float value, bool valid = true) {
  DB_DATA_TYPE v{};
  v.fVal = value;
  H_DATABASE_bUpdateEverything(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, valid ? DB_NEVER_EXPIRES : 1);
  if (!valid) svc_clock::advance_ms(1500);
}

class InlineTest : public ::testing::Test {
 protected:
  void SetUp() override {
    root_ = &test_support::shared_root();
    root_->activate();
    test_support::init_service_tables(nullptr, test_support::Clock::Virtual);
    H_DATABASE_vInit();
    L_MBOX_DefineSema(M_INLINETEST, SEMA_MBOX_INLINETEST);
    set("TVUE", M_VIEW);
    T_INLINETEST_vResetForTests();
    INLINETEST_vSetHooks(nullptr);
    drain_ = std::thread([this] {
      while (!stop_.load()) {
        U8 b = 0;
        // A byte taken from the queue is in out_ before the lock goes, so an
        // empty queue seen under the lock means every byte is here.
        std::unique_lock<std::mutex> lock(mutex_);
        if (L_QUEUE_Get(Q_TRANSMIT_UART2, &b) == 0) {
          out_.push_back(static_cast<char>(b));
        } else {
          lock.unlock();
          test_clock::real_pause_ms(1);
        }
      }
    });
  }
  void TearDown() override {
    stop_ = true;
    drain_.join();
    T_INLINETEST_vResetForTests();
    INLINETEST_vSetHooks(nullptr);
    for (MBOX m = 1; m <= 83; ++m) {
      while (MSGHEADER* msg = L_MBOX_Receive(m)) H_MEMORY_vDumpMail(msg);
    }
    test_support::end_virtual_clock();
  }

  // Runs `work` in a thread and moves the virtual clock only while that
  // thread sleeps or waits on it: to the end of a sleep at once, through a
  // timed wait in 10 ms steps (an answer from another thread may end it
  // first). A work that is merely slow on a loaded machine sees no time pass,
  // so the timer's next tick never falls inside it.
  static void drive(const std::function<void()>& work, U64 limitMs = 120000) {
    std::atomic<bool> done{false};
    std::thread t([&] {
      work();
      done = true;
    });
    const pthread_t worker = t.native_handle();
    const U64 start = svc_clock::mono_ms();
    // A work blocked on nothing with a deadline is given a minute of real time.
    for (int idle = 0; !done.load() && svc_clock::mono_ms() - start < limitMs && idle < 60000;) {
      U64 deadline = 0;
      const U64 now = svc_clock::mono_ns();
      if (svc_clock::next_sleep_deadline_of(worker, &deadline) && deadline > now) {
        svc_clock::advance_ns(deadline - now);
        idle = 0;
      } else if (svc_clock::next_wait_deadline_of(worker, &deadline) && deadline > now) {
        svc_clock::advance_ns(std::min<U64>(deadline - now, 10000000u));
        idle = 0;
      } else {
        ++idle;
      }
      test_clock::real_pause_ms(1);
    }
    for (int i = 0; i < 2000 && !done.load(); ++i) test_clock::real_pause_ms(1);
    t.join();
    EXPECT_TRUE(done.load()) << "the work did not end within " << limitMs << " virtual ms";
  }
  static void handle(SEMA fired) {
    drive([fired] { T_INLINETEST_vHandle(fired); });
  }
  // Everything sent so far, taken.
  std::string sent() {
    EXPECT_TRUE(test_support::eventually([] { return L_QUEUE_Inquire(Q_TRANSMIT_UART2) == 0; }, 3000))
        << "the transmit queue was not emptied";
    std::lock_guard<std::mutex> lock(mutex_);
    std::string got;
    got.swap(out_);
    return got;
  }
  // Bytes into the receive queue, one wake-up, and the reply bytes.
  std::string frame(const std::string& bytes) {
    // The receive queue is short: long frames go in as it has room.
    for (std::size_t at = 0; at < bytes.size();) {
      const U16 e = static_cast<U8>(bytes[at]);
      if (L_QUEUE_Put(Q_RECEIVE_UART2, &e) == 0) {
        ++at;
      } else {
        handle(SEMA_QUEUE_RX2);
      }
    }
    handle(SEMA_QUEUE_RX2);
    return sent();
  }
  // One key event through the mailbox.
  std::string key(U32 keyBit, KEY_STATE state, CURSOR_POSITION cursor = CURSOR_UP) {
    auto* msg = H_MEMORY_pNewMessage<MSG_KEY_CHANGE>(CMD_ID_KEY_CHANGE);
    msg->key = keyBit;
    msg->state = state;
    msg->count = 1;
    msg->cursor = cursor;
    EXPECT_EQ(L_MBOX_Send(M_INLINETEST, &msg->header.msghdr, 1, 0), 0);
    handle(SEMA_MBOX_INLINETEST);
    return sent();
  }
  // The timer's wake-ups of the next `ms` virtual milliseconds, each served.
  // After each step the timer thread delivers what fell due before the
  // semaphore is looked at, however long a loaded machine keeps it waiting.
  std::string run_timer(U64 ms) {
    for (U64 t = 0; t < ms; t += 10) {
      svc_clock::advance_ms(10);
      const U64 now = svc_clock::mono_ns();
      EXPECT_TRUE(test_support::eventually([now] { return TIMER_bSettledAt(now) == TRUE; }, 10000))
          << "the timer thread did not deliver what fell due";
      if (L_SEMA_WaitTicks(SEMA_TIMER_SONAR_TEST, 0) == 0) handle(SEMA_TIMER_SONAR_TEST);
    }
    return sent();
  }
  static bool signalled(SEMA s) { return L_SEMA_WaitTicks(s, 0) == 0; }

  test_support::TempRoot* root_ = nullptr;
  std::thread drain_;
  std::atomic<bool> stop_{false};
  std::mutex mutex_;
  std::string out_;  // guarded by mutex_
};

}  // namespace inline_env
