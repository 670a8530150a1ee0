// End to end: the unit started headless opens its main menu on MENU. With
// the ping task left out nothing registers menus (the sonar tab comes with
// the selected transducer, which the ping task enables), so the menu shows
// "No Menus Available"; EXIT closes it again.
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

test_support::DecodedPng run_with_keys(const char* keys) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  ::setenv("TORVEX_HEADLESS", "1", 1);
  ::setenv("TORVEX_SCREEN_PNG", png.c_str(), 1);
  ::setenv("TORVEX_KEYS", keys, 1);
  TorvexProcess unit(root.path(), {"quit_sec", "4", "task_rem", "12"});
  const int status = unit.wait_exit(30s);
  ::unsetenv("TORVEX_KEYS");
  ::unsetenv("TORVEX_SCREEN_PNG");
  ::unsetenv("TORVEX_HEADLESS");
  EXPECT_EQ(4, status) << unit.out() << unit.err();
  test_support::DecodedPng img;
  std::string error;
  EXPECT_TRUE(test_support::decode_png(png, &img, &error)) << error;
  return img;
}

int count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

TEST(MenuScreen, MenuOpensTheEmptyMainMenuAndExitClosesIt) {
  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);   // menu background
  const auto white = test_support::rgb565_to_rgb888(0xFFFF);  // its text
  {
    const auto img = run_with_keys("1500 menu 100");
    ASSERT_EQ(800, img.width);
    // Rows from the top: the tab strip (0..39), then one row of list.
    EXPECT_GT(count(img, 250, 45, 550, 90, grey), 3000);
    EXPECT_GT(count(img, 250, 45, 550, 70, white), 100);  // "No Menus Available"
    EXPECT_EQ(count(img, 0, 100, 799, 479, grey), 0);
  }
  {
    const auto img = run_with_keys("1500 menu 100; 2500 exit 100");
    EXPECT_EQ(count(img, 0, 0, 799, 479, grey), 0);
  }
}

}  // namespace
