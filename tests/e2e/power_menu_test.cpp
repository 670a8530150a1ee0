// End to end: the unit started headless with the quick set-up done
// (TORVEX_NVR_SET=SQCD=1) opens the power-key menu on a short press of
// power; its brightness and standby rows reach the simulated board's
// backlight files in the mapped /sys.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <fstream>
#include <sstream>
#include <string>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct UnitRun {
  test_support::DecodedPng screen;
  std::string brightness;
  std::string run;
  std::string out;
};

std::string read_file(const std::string& path) {
  std::ifstream in(path);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

UnitRun run_with_keys(const char* keys) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // The key script counts from the keyboard task's start, which the
  // start-up task reaches only after the display is ready and the settings
  // are loaded: a second more leaves room for the last key before the quit.
  TorvexProcess unit(
      root.path(), {"quit_sec", "6"},
      {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_KEYS", keys}, {"TORVEX_NVR_SET", "SQCD=1"}});
  const int status = unit.wait_exit(60s);
  EXPECT_EQ(4, status) << unit.out() << unit.err();
  UnitRun r;
  std::string error;
  EXPECT_TRUE(test_support::decode_png(png, &r.screen, &error)) << error;
  r.brightness = read_file(root.path() + "/sys/class/backlight/pwm-backlight/brightness");
  r.run = read_file(root.path() + "/sys/class/pwm/ehrpwm.2:0/run");
  r.out = unit.out();
  return r;
}

int count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

const auto kOrange = test_support::rgb565_to_rgb888(0xFDC4);  // the highlight's outlines
const auto kGrey = test_support::rgb565_to_rgb888(0x5ACB);    // the menu's fill

TEST(PowerMenu, ShortPressOpensTheMenuOverTheView) {
  const UnitRun r = run_with_keys("1500 power 100");
  ASSERT_EQ(800, r.screen.width);
  // Four rows from the top of the screen (PNG rows run down): the frame
  // 266 wide and 54 x 4 high, the first row highlighted.
  EXPECT_GT(count(r.screen, 250, 0, 550, 220, kGrey), 20000);
  EXPECT_GT(count(r.screen, 250, 0, 550, 60, kOrange), 600);
  EXPECT_EQ(count(r.screen, 0, 240, 799, 400, kOrange), 0);
  // The full brightness the NVRAM task's set-up wrote.
  EXPECT_EQ(r.brightness, "250");
}

TEST(PowerMenu, LeftOnTheLightRowLowersTheBrightness) {
  const UnitRun r = run_with_keys("1500 power 100; 2200 down 100; 2900 left 100");
  EXPECT_EQ(r.brightness, "200") << r.out;
}

TEST(PowerMenu, StandbySwitchesTheBacklightOffAndPowerOnAgain) {
  const char* to_standby = "1500 power 100; 2000 down 100; 2400 down 100; 2800 down 100; 3300 right 100";
  const UnitRun off = run_with_keys(to_standby);
  EXPECT_EQ(off.run, "0") << off.out;
  const UnitRun on = run_with_keys((std::string(to_standby) + "; 4000 power 100").c_str());
  EXPECT_EQ(on.run, "1") << on.out;
}

}  // namespace
