// End to end: the items TORVEX_NVR_SET gives a fresh unit outlive the first
// boot's factory reset, which comes at system start while the quick set-up is
// pending: a ready card's map source stays as given.
#include <gtest/gtest.h>

#include <chrono>
#include <string>

#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

TEST(FirstBootGiven, AMapSourceGivenAtStartHoldsThroughTheFirstBootsReset) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "30"},
                     {{"TORVEX_NVR_SET", "SENU=1,SCSL=1"},
                      {"TORVEX_WATCH", "SCSL,SQCD"},
                      {"TORVEX_CLOCK", "simulated"},
                      {"TORVEX_SPLASH_MS", "0"}},
                     {}, TorvexProcess::Boot::kFresh);
  ASSERT_TRUE(unit.wait_for_output("system started (state 3)", 120s)) << unit.out() << unit.err();
  EXPECT_EQ(4, unit.wait_exit(120s)) << unit.err();
  const std::string& out = unit.out();
  // A first boot: the quick set-up was still to do when the reset came.
  EXPECT_NE(std::string::npos, out.find("watch SQCD = 0 (valid)")) << out;
  EXPECT_NE(std::string::npos, out.find("NVRAM test: SCSL set to 1")) << out;
  EXPECT_NE(std::string::npos, out.find("watch SCSL = 1 (valid)")) << out;
  EXPECT_EQ(std::string::npos, out.find("watch SCSL = 0 (valid)")) << out;
}

}  // namespace
