// End to end: the unit powered off by the power key comes back on the view
// it was left on, start after start, also when the sonar takes its views
// away and registers them again as its transducer setting arrives, and when
// the saved view is one the sonar registers after the restore.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/key_pad.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct RestoreRun {
  int status = -1;
  std::string out;
};

// The value of the last "watch CVEW = v" line, or -100 when none.
int restored_view(const std::string& out) {
  const std::string mark = "watch CVEW = ";
  const size_t at = out.rfind(mark);
  return at == std::string::npos ? -100 : std::atoi(out.c_str() + at + mark.size());
}

// One run on `root`, with the saved view and every change of the current one
// logged, powered off by holding the power key until the unit says it shuts
// down: held once the sonar pings (its views were registered, taken away and
// registered again as its transducer setting arrived, in its first seconds)
// and the current view is `view`.
RestoreRun power_off_run(const std::string& root, const std::string& nvr_set, int view) {
  RestoreRun r;
  torvex_test::KeyPad pad(root);
  EXPECT_TRUE(pad.ok()) << pad.error();
  std::vector<TorvexProcess::EnvChange> env = {
      {"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "CVEW"}, {"TORVEX_NVR_SHOW", "SVEW"}};
  if (!nvr_set.empty()) env.push_back({"TORVEX_NVR_SET", nvr_set});
  TorvexProcess unit(root, {}, env);
  torvex_test::UnitWait wait(unit, "");
  const bool held = wait.output("eCurrentView") &&
                    wait.until([view](const std::string& out, const test_support::DecodedPng&) {
                      return restored_view(out) == view;
                    }) &&
                    wait.hold_until(pad, "power", "power key held: \"Shutting Down...\"");
  EXPECT_TRUE(held) << unit.out();
  r.status = unit.wait_exit(60s);
  r.out = unit.out() + unit.err();
  return r;
}

// The last value of the current view the log shows before the power key's
// countdown began; -100 when none.
int view_before_power_off(const std::string& out) {
  const size_t end = out.find("power key held:");
  const std::string head = out.substr(0, end);
  const std::string mark = "watch CVEW = ";
  const size_t at = head.rfind(mark);
  if (at == std::string::npos) return -100;
  return std::stoi(head.substr(at + mark.size()));
}

struct Case {
  const char* what;
  int view;
  int restarts;
};

class ViewRestore : public ::testing::TestWithParam<Case> {};

TEST_P(ViewRestore, ThePowerKeyOffComesBackOnTheViewItWasLeftOn) {
  const Case& c = GetParam();
  test_support::TempRoot root{test_support::kFolderOnly};
  // The first run is left on the view (saved as if chosen before).
  const RestoreRun first = power_off_run(root.path(), "SVEW=" + std::to_string(c.view), c.view);
  ASSERT_EQ(10, first.status) << first.out;
  EXPECT_EQ(c.view, view_before_power_off(first.out)) << first.out;
  for (int start = 1; start <= c.restarts; ++start) {
    SCOPED_TRACE(start);
    const RestoreRun r = power_off_run(root.path(), "", c.view);
    ASSERT_EQ(10, r.status) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("NVRAM test: SVEW = " + std::to_string(c.view))) << r.out;
    EXPECT_NE(std::string::npos, r.out.find("update CVEW to " + std::to_string(c.view))) << r.out;
    EXPECT_EQ(c.view, view_before_power_off(r.out)) << r.out;
  }
}

INSTANTIATE_TEST_SUITE_P(Views, ViewRestore,
                         ::testing::Values(Case{"the 2D view", 21, 3}, Case{"the big digits", 22, 1}),
                         [](const ::testing::TestParamInfo<Case>& info) {
                           return info.param.view == 21 ? std::string("Sonar2D") : std::string("BigDigits");
                         });

// Started on the capture review (view 155), the cursor keys are the
// review's: a DOWN does not bring up the sonar's cursor. On the 2D view the
// same DOWN does.
TEST(ViewRestoreKeys, StartedOnTheCaptureReviewTheCursorKeysStayWithIt) {
  struct Case {
    int view;
    bool sonarCursor;
    const char* cursorOwner;  // the task whose claim of the cursor keys the view's start ends with
  };
  for (const Case& c : {Case{155, false, "M_VIEW"}, Case{21, true, "M_HISTORY"}}) {
    SCOPED_TRACE(c.view);
    test_support::TempRoot root{test_support::kFolderOnly};
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {},
                       {{"TORVEX_HEADLESS", "1"}, {"TORVEX_NVR_SET", "SVEW=" + std::to_string(c.view)}});
    torvex_test::UnitWait wait(unit, "");
    // The DOWNs once the saved view is back, the sonar pings (the 2D view's
    // cursor needs its picture) and the view's task holds the cursor keys (a
    // DOWN before its claim has no owner); VIEW held after them until its
    // menu says they were served.
    ASSERT_TRUE(wait.output("update CVEW to " + std::to_string(c.view))) << unit.out();
    ASSERT_TRUE(wait.output("eCurrentView")) << unit.out();
    ASSERT_TRUE(wait.output(std::string("keyboard: ") + c.cursorOwner + " claims cursor")) << unit.out();
    ASSERT_TRUE(wait.press_taken(pad, "down")) << unit.out();
    ASSERT_TRUE(wait.press_taken(pad, "down")) << unit.out();
    EXPECT_TRUE(wait.hold_until(pad, "view", "view key held: view-select menu")) << unit.out();
    unit.send_signal(SIGTERM);
    EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
    EXPECT_EQ(c.sonarCursor, unit.out().find("sonar cursor shown") != std::string::npos) << unit.out();
  }
}

}  // namespace
