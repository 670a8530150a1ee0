// Power loss: a child process records points (and files its log every so
// often) and is killed with SIGKILL at random moments; the next start files
// what it left. Every point the child had appended before the kill must be in
// a dated log, and no dated log may claim records it lacks. The verdicts do
// not depend on when the kill lands: the child reports each appended point
// through a pipe, and the parent kills after a report it has read. The child
// is this program started again (support/test_child.h), not a fork: a fork of
// the test process could keep a lock its timer thread held and wait for ever.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <functional>
#include <random>
#include <set>

#include "livemap_env.h"
#include "support/temp_root.h"
#include "support/test_child.h"

namespace {

namespace fs = std::filesystem;
using livemap_test::le32;
using livemap_test::le32f;
using livemap_test::le64f;
using livemap_test::read_file;

constexpr U32 kFilingMark = 0x80000000u;  // reported before a log is filed
constexpr int kPoints = 700;
constexpr int kFileEvery = 97;

// The child: records kPoints points, reporting each, then waits to be killed.
[[noreturn]] void record_until_killed(int report) {
  const int null = open("/dev/null", O_WRONLY);
  if (null >= 0) dup2(null, STDOUT_FILENO);
  U_DATAFILEMNG_vInit();
  U_DATAFILEMNG_bStartNewLog();
  for (int i = 0; i < kPoints; ++i) {
    if (i > 0 && i % kFileEvery == 0) {
      const U32 mark = kFilingMark | static_cast<U32>(i);
      if (write(report, &mark, sizeof mark) != sizeof mark) _exit(3);
      U_DATAFILEMNG_bStartNewLog();
    }
    if (U_DATAFILEMNG_bAddPointToActiveLog(50.0 + i * 1e-6, 10.0 - i * 1e-6, static_cast<float>(i), -1.0F, -1.0F) ==
        TRUE) {
      const U32 done = static_cast<U32>(i);
      if (write(report, &done, sizeof done) != sizeof done) _exit(3);
    }
  }
  for (;;) pause();
}

// The child's process: the store in the parent's root (the first argument),
// the clock and calendar of the store tests, reporting on the descriptor of
// the second argument.
int power_loss_child(const std::vector<std::string>& args) {
  if (args.size() != 2) return 2;
  test_support::activate_root(args[0]);
  test_support::init_service_tables();
  H_DATABASE_vInit();
  test_support::LivemapHookDouble hooks;
  hooks.install();
  svc_clock::set_wall_seconds(livemap_test::StoreTest::kDefaultWall);
  record_until_killed(std::stoi(args[1]));
}
const bool kChildRegistered = test_support::add_test_child("livemap_power_loss", power_loss_child);

class PowerLoss : public livemap_test::StoreTest {
 protected:
  // Runs one child and kills it after the report that `kill_after` picks;
  // returns the highest point it reported appended (−1: none).
  int run_child(const std::function<bool(U32)>& kill_after) {
    int fds[2];
    if (pipe(fds) != 0) return -2;
    constexpr int kReportFd = 3;
    const pid_t pid = test_support::spawn_test_child("livemap_power_loss", {root_.path(), std::to_string(kReportFd)},
                                                     fds[1], kReportFd);
    close(fds[1]);
    if (pid < 0) {
      close(fds[0]);
      return -2;
    }
    int appended = -1;
    U32 report = 0;
    while (read(fds[0], &report, sizeof report) == sizeof report) {
      if ((report & kFilingMark) == 0) appended = static_cast<int>(report);
      if (kill_after(report)) break;
    }
    kill(pid, SIGKILL);
    int status = 0;
    waitpid(pid, &status, 0);
    close(fds[0]);
    return appended;
  }

  // The points of every dated log; fails on a log that claims records it lacks.
  std::set<int> filed_points() {
    std::set<int> points;
    for (const std::string& name : names(internal())) {
      if (name.size() != 12 || name.substr(8) != ".mwu") continue;
      const std::vector<U8> b = read_file(internal() + "/" + name);
      EXPECT_GE(b.size(), 64u) << name;
      if (b.size() < 64) continue;
      const S32 count = static_cast<S32>(le32(b, 52));
      EXPECT_EQ(le32(b, 12), 1u) << name;
      EXPECT_EQ(le32(b, 48), livemap_test::check_value(le32(b, 4), le64f(b, 16), le64f(b, 24), le64f(b, 32),
                                                       le64f(b, 40)))
          << name;
      EXPECT_EQ(static_cast<S64>(b.size()), 64 + 32 * static_cast<S64>(count)) << name;
      for (S32 r = 0; r < count && 64 + 32 * static_cast<size_t>(r + 1) <= b.size(); ++r) {
        points.insert(static_cast<int>(le32f(b, 64 + 32 * static_cast<size_t>(r) + 16)));
      }
    }
    return points;
  }

  void verdict(int appended, const char* what) {
    U_DATAFILEMNG_vInit();  // the next start files the leftover
    EXPECT_FALSE(fs::exists(active())) << what;
    const std::set<int> points = filed_points();
    for (int i = 0; i <= appended; ++i) {
      ASSERT_TRUE(points.count(i) == 1) << what << ": point " << i << " of " << appended << " lost";
    }
  }

  void fresh_folder() {
    fs::remove_all(internal());
    fs::create_directories(internal());
  }
};

TEST_F(PowerLoss, KilledWhileAppendingLosesNoAppendedPoint) {
  std::mt19937 random(20261214);
  for (int run = 0; run < 12; ++run) {
    fresh_folder();
    const U32 target = static_cast<U32>(std::uniform_int_distribution<int>(0, kPoints - 1)(random));
    const int appended = run_child([&](U32 report) { return (report & kFilingMark) == 0 && report >= target; });
    ASSERT_GE(appended, static_cast<int>(target)) << run;
    verdict(appended, "appending");
  }
}

TEST_F(PowerLoss, KilledWhileFilingLosesNoAppendedPoint) {
  std::mt19937 random(1412);
  for (int run = 0; run < 12; ++run) {
    fresh_folder();
    // Killed just as the child starts filing its n-th log.
    const int n = std::uniform_int_distribution<int>(1, (kPoints - 1) / kFileEvery)(random);
    const U32 mark = kFilingMark | static_cast<U32>(n * kFileEvery);
    const int appended = run_child([&](U32 report) { return report == mark; });
    ASSERT_EQ(appended, n * kFileEvery - 1) << run;
    verdict(appended, "filing");
  }
}

TEST_F(PowerLoss, RepeatedLossesInOneFolderKeepEveryPoint) {
  // The same folder through several losses: each start files what the last left.
  std::mt19937 random(7);
  for (int run = 0; run < 6; ++run) {
    const U32 target = static_cast<U32>(std::uniform_int_distribution<int>(0, kPoints - 1)(random));
    const std::set<int> before = filed_points();
    const int appended = run_child([&](U32 report) { return (report & kFilingMark) == 0 && report >= target; });
    U_DATAFILEMNG_vInit();
    const std::set<int> after = filed_points();
    for (const int p : before) EXPECT_TRUE(after.count(p) == 1) << "point " << p << " of an earlier run lost";
    for (int i = 0; i <= appended; ++i) ASSERT_TRUE(after.count(i) == 1) << run << ": point " << i;
  }
}

}  // namespace
