// Real-time priorities on the board and their ordered nice values on the
// simulated board.
#include <gtest/gtest.h>

#include <pthread.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/syscall.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>
#include <thread>

#include "runtime/l_sched.h"
#include "runtime/path_map.h"

namespace {

class Sched : public ::testing::Test {
 protected:
  void SetUp() override {
    const char* env = std::getenv("TORVEX_ROOT");
    had_root_ = env != nullptr;
    if (had_root_) saved_root_ = env;
  }
  void TearDown() override {
    if (had_root_) {
      ::setenv("TORVEX_ROOT", saved_root_.c_str(), 1);
    } else {
      ::unsetenv("TORVEX_ROOT");
    }
    path_map::reset_for_tests();
  }
  static void use_root(const char* root) {
    if (root == nullptr) {
      ::unsetenv("TORVEX_ROOT");
    } else {
      ::setenv("TORVEX_ROOT", root, 1);
    }
    path_map::reset_for_tests();
  }

  bool had_root_ = false;
  std::string saved_root_;
};

TEST_F(Sched, TheBoardAsksForFifoAtThePriority) {
  struct Case {
    int priority;
    int policy;
    int fifo;
  };
  const Case cases[] = {
      {-1, SCHED_OTHER, 0}, {0, SCHED_OTHER, 0},  {1, SCHED_FIFO, 1},    {50, SCHED_FIFO, 50},
      {98, SCHED_FIFO, 98}, {99, SCHED_FIFO, 99}, {100, SCHED_FIFO, 99},
  };
  for (const Case& c : cases) {
    const SCHED_CHOICE s = L_SCHED_choose(c.priority, true);
    EXPECT_EQ(c.policy, s.nPolicy) << c.priority;
    EXPECT_EQ(c.fifo, s.nPriority) << c.priority;
    EXPECT_EQ(0, s.nNice) << c.priority;
  }
}

TEST_F(Sched, TheSimulatedBoardKeepsTheOrderInNiceValuesWithoutFifo) {
  EXPECT_EQ(0, L_SCHED_choose(0, false).nNice);
  EXPECT_EQ(-1, L_SCHED_choose(1, false).nNice);
  EXPECT_EQ(-10, L_SCHED_choose(99, false).nNice);
  EXPECT_EQ(-10, L_SCHED_choose(100, false).nNice);
  int previous = 0;
  for (int p = 0; p <= 100; ++p) {
    const SCHED_CHOICE s = L_SCHED_choose(p, false);
    EXPECT_EQ(SCHED_OTHER, s.nPolicy) << p;
    EXPECT_EQ(0, s.nPriority) << p;
    // A higher priority never gets a higher nice value, and every real-time
    // priority stays above the ordinary threads.
    EXPECT_LE(s.nNice, previous) << p;
    if (p >= 1) {
      EXPECT_LT(s.nNice, 0) << p;
    }
    EXPECT_GE(s.nNice, -10) << p;
    previous = s.nNice;
  }
  // The unit's 98 threads (timer, keys, cards) stay above a middle priority.
  EXPECT_LT(L_SCHED_choose(98, false).nNice, L_SCHED_choose(50, false).nNice);
}

TEST_F(Sched, OnlyTheRootSlashIsTheBoard) {
  use_root(nullptr);
  EXPECT_TRUE(L_SCHED_bRealBoard());
  use_root("/");
  EXPECT_TRUE(L_SCHED_bRealBoard());
  use_root("/tmp/torvex-sched-root");
  EXPECT_FALSE(L_SCHED_bRealBoard());
}

// A thread on the simulated board never runs FIFO, whether the nice value
// was granted (run by root) or refused.
TEST_F(Sched, AThreadOnTheSimulatedBoardStaysOrdinary) {
  use_root("/tmp/torvex-sched-root");
  int rc = -1;
  int policy = -1;
  int nice = 99;
  std::thread t([&] {
    rc = L_SCHED_nApplySelf(98);
    sched_param sp{};
    pthread_getschedparam(pthread_self(), &policy, &sp);
    errno = 0;
    nice = getpriority(PRIO_PROCESS, static_cast<id_t>(syscall(SYS_gettid)));
  });
  t.join();
  EXPECT_EQ(SCHED_OTHER, policy);
  if (rc == 0) {
    EXPECT_EQ(L_SCHED_choose(98, false).nNice, nice);
  } else {
    EXPECT_TRUE(rc == EACCES || rc == EPERM) << rc;
  }
}

}  // namespace
