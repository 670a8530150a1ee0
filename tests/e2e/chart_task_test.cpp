// End to end: the chart task of the unit started in its simulator. With no
// chart card it reports both slots empty ("update CSL0 -1, CSL1 -1") and
// loads the charts of the internal flash; the chart view, reached as the
// navigation set-up reaches it, keeps the unit running without an error. A
// card holding vendor charts makes slot 0's kind 0. Each key is pressed once
// the unit has handled the one before it; each wait allows a minute (was 30-45
// s), as the unit is seconds late on a loaded machine.
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/key_pad.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

namespace fs = std::filesystem;

// Writes one chart of a small coastal region with the chart generator.
bool write_chart(const std::string& path) {
  fs::create_directories(fs::path(path).parent_path());
  const std::string cmd = "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/charts/make_charts.py region " +
                          path + " --bbox -71 41 -70 42 --resolution low >/dev/null 2>&1";
  return std::system(cmd.c_str()) == 0 && fs::exists(path);
}

TEST(ChartTask, NoCardsFlashChartsLoadedOnTheChartView) {
  test_support::TempRoot root{test_support::kFolderOnly};
  ASSERT_TRUE(write_chart(root.path() + "/usr/torvex/VENDOR/CHARTS/TVWC.VC2"));
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32"},
                      {"TORVEX_WATCH", "CSL0,CSL1"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("update CSL0 -1, CSL1 -1")) << unit.out();
  // The flash's chart, loaded once the slots are known.
  ASSERT_TRUE(wait.output("1 charts loaded")) << unit.out();
  // Once the receiver is set up VIEW steps to the chart view.
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 40")) << unit.out();
  // A few seconds on the chart view: the redraw ticks run on.
  unit.pump(3000);
  const std::string& out = unit.out();
  EXPECT_EQ(out.find("watch CSL0 = 0"), std::string::npos) << out;
  EXPECT_EQ(out.find("ERROR"), std::string::npos) << out;
  EXPECT_EQ(out.find("FATAL"), std::string::npos) << out;
  unit.send_signal(SIGTERM);
  EXPECT_GE(unit.wait_exit(30s), 0);
}

TEST(ChartTask, CardWithVendorChartsIsSlotKindZero) {
  test_support::TempRoot root{test_support::kFolderOnly};
  ASSERT_TRUE(write_chart(root.path() + "/cards/sd0/VENDOR/CHARTS/COAST.VC2"));
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "CSL0"}});
  ASSERT_TRUE(unit.wait_for_output("watch CSL0 = 0", 40s)) << unit.out();
  ASSERT_TRUE(unit.wait_for_output("update CSL0 0, CSL1 -1", 60s)) << unit.out();
  EXPECT_TRUE(unit.wait_for_output("charts loaded", 60s)) << unit.out();
  EXPECT_EQ(unit.out().find("FATAL"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_GE(unit.wait_exit(30s), 0);
}

}  // namespace
