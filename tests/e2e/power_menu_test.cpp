// End to end: the unit started headless with the quick set-up done
// (TORVEX_NVR_SET=SQCD=1) opens the power-key menu on a short press of
// power; its brightness and standby rows reach the simulated board's
// backlight files in the mapped /sys.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <functional>
#include <fstream>
#include <sstream>
#include <string>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct UnitRun {
  test_support::DecodedPng screen;
  std::string brightness;
  std::string run;
  std::string out;
};

std::string power_read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

// Runs the unit and presses `keys` once its 2D view is up, each key but the
// last once the display task (the power menu's owner) has handled the one
// before it and the screen has changed, the last once its owner has handled
// it; then waits until `done` holds for the root and the screen (the last
// key's effect) and stops the unit with SIGTERM. Nothing waits for a fixed
// time: on a loaded machine a unit that quit after a fixed time could end
// before it had handled the keys.
using Effect = std::function<bool(const std::string& root, const test_support::DecodedPng& screen)>;

UnitRun run_with_keys(std::initializer_list<const char*> keys, const Effect& done) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  EXPECT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_NVR_SET", "SQCD=1"}});
  torvex_test::UnitWait wait(unit, png);
  // The saved view comes back about 2 s after the start: its change closes
  // a menu opened before it.
  EXPECT_TRUE(wait.output("eCurrentView 21")) << unit.out();
  size_t left = keys.size();
  for (const char* key : keys) {
    EXPECT_TRUE(--left == 0 ? wait.press_taken(pad, key) : wait.press_handled(pad, key, "M_DISPLAY")) << key
                                                                                                       << unit.out();
  }
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& s) { return done(root.path(), s); }))
      << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(60s)) << unit.out() << unit.err();
  UnitRun r;
  std::string error;
  EXPECT_TRUE(test_support::decode_png(png, &r.screen, &error)) << error;
  r.brightness = power_read_file(root.path() + "/sys/class/backlight/pwm-backlight/brightness");
  r.run = power_read_file(root.path() + "/sys/class/pwm/ehrpwm.2:0/run");
  r.out = unit.out();
  return r;
}

int power_count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

const auto kOrange = test_support::rgb565_to_rgb888(0xFDC4);  // the highlight's outlines
const auto kGrey = test_support::rgb565_to_rgb888(0x5ACB);    // the menu's fill

// The last key's effects the runs wait for.
Effect menu_shown() {
  return [](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && power_count(s, 250, 0, 550, 220, kGrey) > 20000;
  };
}
Effect file_holds(const std::string& path, const std::string& text) {
  return [path, text](const std::string& root, const test_support::DecodedPng&) {
    return power_read_file(root + path) == text;
  };
}
const std::string kBrightness = "/sys/class/backlight/pwm-backlight/brightness";
const std::string kRun = "/sys/class/pwm/ehrpwm.2:0/run";

TEST(PowerMenu, ShortPressOpensTheMenuOverTheView) {
  const UnitRun r = run_with_keys({"power"}, menu_shown());
  ASSERT_EQ(800, r.screen.width);
  // Four rows from the top of the screen (PNG rows run down): the frame
  // 266 wide and 54 x 4 high, the first row highlighted.
  EXPECT_GT(power_count(r.screen, 250, 0, 550, 220, kGrey), 20000);
  EXPECT_GT(power_count(r.screen, 250, 0, 550, 60, kOrange), 600);
  EXPECT_EQ(power_count(r.screen, 0, 240, 799, 400, kOrange), 0);
  // The full brightness the NVRAM task's set-up wrote.
  EXPECT_EQ(r.brightness, "250");
}

TEST(PowerMenu, LeftOnTheLightRowLowersTheBrightness) {
  const UnitRun r = run_with_keys({"power", "down", "left"}, file_holds(kBrightness, "200"));
  EXPECT_EQ(r.brightness, "200") << r.out;
}

TEST(PowerMenu, StandbySwitchesTheBacklightOffAndPowerOnAgain) {
  const UnitRun off = run_with_keys({"power", "down", "down", "down", "right"}, file_holds(kRun, "0"));
  EXPECT_EQ(off.run, "0") << off.out;
  const UnitRun on = run_with_keys({"power", "down", "down", "down", "right", "power"}, file_holds(kRun, "1"));
  EXPECT_EQ(on.run, "1") << on.out;
}

}  // namespace
