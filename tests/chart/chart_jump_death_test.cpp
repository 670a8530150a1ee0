// Reads that fail where no jump can be made: a thread without a jump
// buffer, and a task whose buffer is not armed (never, or by a frame that
// has returned). Each ends the unit through its fatal log.
#include <string>

#include "chart_env.h"
#include "support/fatal_log.h"

using chart_test::ChartTaskTest;

namespace {

TEST(ChartJumpDeathTest, UnknownTaskRequestedJumpBuffer) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  EXPECT_EXIT(U_CHART_CACHE_pJumpBuffer(), ::testing::ExitedWithCode(10), "");
  const std::string log = folder.log();
  EXPECT_NE(log.find("error: Unknown task requested jump buffer. in ./Working/SOURCE/u_chart_cache at "),
            std::string::npos)
      << log;
}

void read_closed_file() {
  U_CHART_CACHE_vInit();
  CHARTCONTEXT2 closed{0, 0};
  ch2_ReadByte(&closed);
}

// A thread outside the table whose read fails: no buffer to jump to.
TEST(ChartJumpDeathTest, FailedReadOutsideTheChartTasksEndsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  EXPECT_EXIT(read_closed_file(), ::testing::ExitedWithCode(10), "");
  const std::string log = folder.log();
  EXPECT_NE(log.find("Unknown task requested jump buffer."), std::string::npos) << log;
}

class ChartUnarmedDeathTest : public ChartTaskTest, public ::testing::WithParamInterface<int> {};

// Arms the task's buffer and returns: the frame of the setjmp is gone.
[[gnu::noinline]] int arm_and_return() {
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return 1;
  return 0;
}

// The same around an inner arming that ends inside it.
[[gnu::noinline]] int arm_nested_and_return() {
  U_CHART_CACHE_JUMP_ARMING arming;
  if (setjmp(arming.buffer()) != 0) return 1;
  return arm_and_return();
}

// Case 0: a buffer never armed; case 1: one armed by a frame that returned;
// case 2: armed and its frame returned while an inner arming ended inside it.
TEST_P(ChartUnarmedDeathTest, FailedReadWithoutAnArmedBufferEndsTheUnit) {
  GTEST_FLAG_SET(death_test_style, "threadsafe");
  test_support::FatalLogFolder folder;
  const int which = GetParam();
  const auto read_unarmed = [which] {
    if (which == 1) arm_and_return();
    if (which == 2) arm_nested_and_return();
    CHARTCONTEXT2 closed{7, 0};
    ch2_ReadByte(&closed);
  };
  EXPECT_EXIT(run_in(CHARTTASK, read_unarmed), ::testing::ExitedWithCode(10), "");
  const std::string log = folder.log();
  EXPECT_NE(log.find("error: Chart-file read failed with no jump buffer armed in this task. in "
                     "./Working/SOURCE/u_chart_cache at "),
            std::string::npos)
      << log;
}

INSTANTIATE_TEST_SUITE_P(Armings, ChartUnarmedDeathTest, ::testing::Range(0, 3));

}  // namespace
