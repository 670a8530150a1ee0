// End to end: with the default transducer the main menu opens on the "Sonar"
// tab with its lines; choosing another transducer in "Connected Transducer"
// rebuilds the tab for it.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct UnitRun {
  test_support::DecodedPng img;
  std::string log;
};

// Runs the unit and presses `keys` once the 2D view is up (the sonar history
// has set the transducer up), each key once the menu task has handled the
// one before it and the screen has changed; once the output holds `done`
// (and the last key is handled) the unit is stopped.
UnitRun run_with_keys(const std::vector<const char*>& keys, const std::string& done, const char* nvr_set = nullptr) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  EXPECT_TRUE(pad.ok()) << pad.error();
  std::vector<TorvexProcess::EnvChange> env = {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}};
  if (nvr_set != nullptr) env.push_back({"TORVEX_NVR_SET", nvr_set});
  TorvexProcess unit(root.path(), {}, env);
  torvex_test::UnitWait wait(unit, png);
  EXPECT_TRUE(wait.output("eCurrentView 21")) << unit.out();
  for (const char* key : keys) EXPECT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
  EXPECT_TRUE(wait.output(done)) << unit.out();
  unit.send_signal(SIGTERM);
  const int status = unit.wait_exit(40s);
  EXPECT_EQ(2, status) << unit.out() << unit.err();
  UnitRun r;
  r.log = unit.out();
  std::string error;
  EXPECT_TRUE(test_support::decode_png(png, &r.img, &error)) << error;
  return r;
}

// The line the simulated coprocessor logs when the requests change shape,
// searched from a position of the log on.
std::size_t request_line(const std::string& log, const std::string& shape, std::size_t from = 0) {
  return log.find("SIM DSP: requests now 2 sequences: " + shape, from);
}

TEST(SonarMenu, TheSonarTabFollowsTheConnectedTransducer) {
  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);   // menu background
  const auto value = test_support::rgb565_to_rgb888(0xFDC4);  // a line's value text
  {
    // Over the 2D view (shown once the sonar history has set the transducer
    // up, about 2 s after the start) MENU opens its X-Press menu and MENU
    // again the main
    // menu on its "Setup" tab; LEFT, once the tab row takes it, goes to the
    // sonar tab.
    const UnitRun r = run_with_keys({"menu", "menu", "left"}, "u32CurrentTransducer 1");
    // The first line, "2D CHIRP Display Frequency", shows its value.
    EXPECT_GT(test_support::count_rgb(r.img, 400, 64, 550, 90, value), 40);
    // Four lines of the sonar tab below the tab strip: the panel reaches
    // far below the single line of an empty menu.
    EXPECT_GT(test_support::count_rgb(r.img, 250, 150, 550, 250, grey), 5000);
    EXPECT_NE(r.log.find("u32CurrentTransducer 1"), std::string::npos);
  }
  {
    // Down to "Connected Transducer", into its control, two choices on
    // (1, 29, 4): the tab is rebuilt for transducer 4.
    const UnitRun r = run_with_keys({"menu", "menu", "left", "down", "down", "down", "down", "right", "right", "right"},
                                    "SIM DSP: requests now 1 sequences: 180-220 kHz");
    EXPECT_NE(r.log.find("u32CurrentTransducer 29"), std::string::npos) << r.log;
    const std::size_t four = r.log.find("u32CurrentTransducer 4");
    ASSERT_NE(four, std::string::npos) << r.log;
    EXPECT_GT(test_support::count_rgb(r.img, 250, 150, 550, 250, grey), 3000);
    // The open tab is redrawn for transducer 4: its first line is the
    // display frequency again, as for transducer 1, not the spectrum line
    // transducer 29 had there.
    EXPECT_GT(test_support::count_rgb(r.img, 400, 64, 550, 90, value), 40);
    // Its requests then use the 200 kHz band the history gives transducer 4
    // (the ice transducer 29 left the beam selection on the 200 kHz beam).
    EXPECT_NE(r.log.find("SIM DSP: requests now 1 sequences: 180-220 kHz", four), std::string::npos) << r.log;
  }
}

TEST(SonarMenu, TheNoiseFilterOfTheAdvancedSonarTabReachesTheTransmitRequests) {
  // Advanced user: MENU twice (past the 2D view's X-Press menu) opens the
  // main menu on its first tab, "Alarms"; RIGHT to the sonar tab, down
  // through its lines to "Noise Filter" (the twelfth), then one choice on:
  // "1" becomes "2".
  std::vector<const char*> keys = {"menu", "menu", "right"};
  keys.insert(keys.end(), 12, "down");
  keys.push_back("right");
  // Both 2D beams ping with the beam selection on both.
  const UnitRun r = run_with_keys(keys, "175-225 kHz noise filter 1, 75-95 kHz noise filter 1", "SUSR=2,SSSV=5");
  const std::size_t before = request_line(r.log, "175-225 kHz noise filter 2, 75-95 kHz noise filter 2");
  ASSERT_NE(before, std::string::npos) << r.log;
  EXPECT_NE(request_line(r.log, "175-225 kHz noise filter 1, 75-95 kHz noise filter 1", before), std::string::npos)
      << r.log;
}

}  // namespace
