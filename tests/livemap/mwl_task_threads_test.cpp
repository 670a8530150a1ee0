// The live-mapping task in a thread of its own while the other threads call
// in as the unit's do: the chart task's deferred re-centre, the navigation
// task's ice marks and simulation position, the message-box task's
// callbacks and the card task's close of the log. Run under ThreadSanitizer
// (the tsan build), a race between them and the task fails the program.
#include <thread>

#include "mwl_task_env.h"

namespace mwl_task_test {
namespace {

class TaskThreads : public TaskTest {
 protected:
  // The task's loop until `stop_` is raised (a message wakes it to see it).
  void run_task() {
    task_ = std::thread([this] {
      T_MAPWEAVER_LIVE_vStart();
      started_.store(true);
      while (!stop_.load()) T_MAPWEAVER_LIVE_vServeOneEvent();
    });
    ASSERT_TRUE(test_support::eventually([this] { return started_.load(); }));
  }
  void stop_task() {
    stop_.store(true);
    auto* m = H_MEMORY_pNewMessage<GENERIC_MESSAGE>(CMD_ID_SHUTDOWN);
    L_MBOX_Send(M_MAPWEAVER_LIVE, &m->msghdr, NORMAL_PRIORITY, 0);
    task_.join();
  }
  // Moves the virtual clock in steps until `done`, giving the task its ticks;
  // held still while `hold` is raised (a wait with a time-out in flight).
  static void drive_until(const std::atomic<bool>& done, const std::atomic<bool>& hold) {
    for (int i = 0; i < 20000 && !done.load(); ++i) {
      if (!hold.load()) svc_clock::advance_ms(10);
      test_support::settle(1);
    }
  }

  std::thread task_;
  std::atomic<bool> started_{false};
  std::atomic<bool> stop_{false};
};

TEST_F(TaskThreads, OtherThreadsCallInWhileTheTaskRecords) {
  sounding(4.0F, 47.0F, 8.0F);
  run_task();
  std::atomic<int> finished{0};
  std::atomic<bool> all{false};
  constexpr int kThreads = 4;
  // The chart task: the chart centre moves 300 m at a time.
  std::thread chart([&] {
    for (int i = 0; i < 50; ++i) {
      U_LIVEMAPPER_vUpdateChartCenterPosition(47.0 + 0.0027 * (i % 5), 8.0);
      test_support::settle(1);
    }
    ++finished;
  });
  // The navigation task: ice marks at a moving boat, and the simulation start.
  std::thread nav([&] {
    for (int i = 0; i < 20; ++i) {
      sounding(4.0F, 47.0F + 0.00001F * static_cast<float>(i), 8.0F);
      T_MAPWEAVER_LIVE_vIceModeRecord();
      if (i % 5 == 0) T_MAPWEAVER_LIVE_vSetMWLSimulationPosition(47.0, 8.0);
      test_support::settle(2);
    }
    ++finished;
  });
  // The message-box task: the boxes' answers, and a prompt from the menus.
  std::thread boxes([&] {
    for (int i = 0; i < 20; ++i) {
      T_MAPWEAVER_LIVE_vAddMessage(MWL_OVERWRITE_CONFIRM);
      T_MAPWEAVER_LIVE_vDrawMessage(nullptr, nullptr);
      T_MAPWEAVER_LIVE_vPause();
      T_MAPWEAVER_LIVE_vDeleteCancel();
      T_MAPWEAVER_LIVE_vSaveNewLocation();
      test_support::settle(1);
    }
    ++finished;
  });
  // The card task: the close before an unmount, answered by the task (the
  // clock stands still meanwhile: the answer, not the time-out, is awaited).
  std::atomic<int> closed{-1};
  std::atomic<bool> closing{false};
  std::thread card_task([&] {
    test_support::eventually([] { return T_MAPWEAVER_LIVE_bIsIceModeRecording() != FALSE; });
    closing.store(true);
    closed.store(T_MAPWEAVER_LIVE_bCloseLog());
    closing.store(false);
    ++finished;
  });
  std::thread watcher([&] {
    while (finished.load() < kThreads) test_support::settle(1);
    all.store(true);
  });
  drive_until(all, closing);
  for (std::thread* t : {&chart, &nav, &boxes, &card_task, &watcher}) t->join();
  ASSERT_TRUE(all.load());
  // Everything handed over has been served before the stop is seen.
  EXPECT_TRUE(test_support::eventually([] { return !test_support::signalled(SEMA_MBOX_MAPWEAVERLIVE); }));
  stop_task();
  EXPECT_NE(closed.load(), -1);
  EXPECT_FALSE(log_.contains("did not close the log")) << "the close was not answered";
  EXPECT_NE(T_MAPWEAVER_LIVE_bIsIceModeRecording(), FALSE);
  EXPECT_EQ(T_MESSAGEBOX_u32CountConf(), 0u) << "the last box was answered";
}

}  // namespace
}  // namespace mwl_task_test
