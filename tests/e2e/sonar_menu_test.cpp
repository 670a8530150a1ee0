// End to end: with the default transducer the main menu opens on the "Sonar"
// tab with its lines; choosing another transducer in "Connected Transducer"
// rebuilds the tab for it.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct UnitRun {
  test_support::DecodedPng img;
  std::string log;
};

UnitRun run_with_keys(const char* keys, const char* quit) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  ::setenv("TORVEX_HEADLESS", "1", 1);
  ::setenv("TORVEX_SCREEN_PNG", png.c_str(), 1);
  ::setenv("TORVEX_KEYS", keys, 1);
  TorvexProcess unit(root.path(), {"quit_sec", quit});
  const int status = unit.wait_exit(40s);
  ::unsetenv("TORVEX_KEYS");
  ::unsetenv("TORVEX_SCREEN_PNG");
  ::unsetenv("TORVEX_HEADLESS");
  EXPECT_EQ(4, status) << unit.out() << unit.err();
  UnitRun r;
  r.log = unit.out();
  std::string error;
  EXPECT_TRUE(test_support::decode_png(png, &r.img, &error)) << error;
  return r;
}

int count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

TEST(SonarMenu, TheSonarTabFollowsTheConnectedTransducer) {
  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);  // menu background
  {
    // The main menu opens on its "Setup" tab; LEFT, once the tab row takes
    // it, goes to the sonar tab.
    const UnitRun r = run_with_keys("2500 menu 100; 3200 left 100", "5");
    // Four lines of the sonar tab below the tab strip: the panel reaches
    // far below the single line of an empty menu.
    EXPECT_GT(count(r.img, 250, 150, 550, 250, grey), 5000);
    EXPECT_NE(r.log.find("u32CurrentTransducer 1"), std::string::npos);
  }
  {
    // Down to "Connected Transducer", into its control, two choices on
    // (1, 29, 4): the tab is rebuilt for transducer 4.
    const UnitRun r = run_with_keys(
        "2500 menu 100; 3200 left 100; 3800 down 100; 4200 down 100; 4600 down 100; 5000 down 100; "
        "5400 right 100; 6200 right 100; 7000 right 100",
        "10");
    EXPECT_NE(r.log.find("u32CurrentTransducer 29"), std::string::npos) << r.log;
    EXPECT_NE(r.log.find("u32CurrentTransducer 4"), std::string::npos) << r.log;
    EXPECT_GT(count(r.img, 250, 150, 550, 250, grey), 3000);
  }
}

}  // namespace
