// The entry of every test program: GoogleTest with death tests in the
// "threadsafe" style (the child re-runs the program up to the death test, so
// threads started by earlier tests cannot deadlock the fork), the checks
// of support/state_guard.h after every test, the tests' child processes
// (support/test_child.h), and the run that removes what children leave
// (support/temp_root.h).
#include <gtest/gtest.h>

#include <ctime>
#include <string>
#include <vector>

#include "runtime/svc_clock.h"
#include "support/state_guard.h"
#include "support/temp_root.h"
#include "support/test_child.h"

namespace test_state {

namespace {

std::vector<Check>& checks() {
  static std::vector<Check> registered;
  return registered;
}

S64 host_wall_ns() {
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  return static_cast<S64>(ts.tv_sec) * 1000000000 + ts.tv_nsec;
}

// The application clock: real, and its calendar without an offset.
bool clock_is_real() {
  if (svc_clock::is_virtual()) return false;
  const S64 apart = svc_clock::wall_ns() - host_wall_ns();
  return apart > -1000000000 && apart < 1000000000;
}

const bool clock_registered =
    add_check(Check{"the application clock (virtual, or its calendar moved): switch back with svc_clock::use_real()",
                    clock_is_real, svc_clock::use_real});

// Fails the test that just ended when it left a registered state changed.
// GoogleTest calls listeners' OnTestEnd in reverse order, so this one runs
// before the result printer and the failure is part of the test's result.
class StateListener : public ::testing::EmptyTestEventListener {
  void OnTestEnd(const ::testing::TestInfo& test) override {
    if (test.result()->Skipped()) return;
    for (const Check& check : checks()) {
      if (check.clean()) continue;
      ADD_FAILURE() << "the test left " << check.what;
      check.restore();
    }
  }
};

}  // namespace

bool add_check(const Check& check) {
  checks().push_back(check);
  return true;
}

}  // namespace test_state

int main(int argc, char** argv) {
  const test_support::TestRun run;
  // A test's child process (support/test_child.h) runs its body, not the tests.
  int status = 0;
  if (test_support::run_test_child(argc, argv, &status)) return status;
  testing::InitGoogleTest(&argc, argv);
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  testing::UnitTest::GetInstance()->listeners().Append(new test_state::StateListener);
  return RUN_ALL_TESTS();
}
