// End to end: the unit started headless opens its main menu on MENU. With
// the ping task left out nothing registers menus (the sonar tab comes with
// the selected transducer, which the ping task enables), so the menu shows
// "No Menus Available"; EXIT closes it again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

int count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb);

// Runs the unit with the key script and reads its screen PNG until `shown`
// holds for it (at most 30 s), then stops the unit. Waiting for the screen
// instead of a fixed quit time keeps the test right on a slow machine.
bool screen_reaches(const char* keys, const std::function<bool(const test_support::DecodedPng&)>& shown,
                    test_support::DecodedPng* last) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  ::setenv("TORVEX_HEADLESS", "1", 1);
  ::setenv("TORVEX_SCREEN_PNG", png.c_str(), 1);
  ::setenv("TORVEX_KEYS", keys, 1);
  // No ping task: the sonar tab would fill the main menu.
  TorvexProcess unit(root.path(), {"task_rem", "12"});
  ::unsetenv("TORVEX_KEYS");
  ::unsetenv("TORVEX_SCREEN_PNG");
  ::unsetenv("TORVEX_HEADLESS");
  bool reached = false;
  const auto until = std::chrono::steady_clock::now() + 30s;
  while (!reached && std::chrono::steady_clock::now() < until) {
    test_support::DecodedPng img;
    std::string error;
    if (test_support::decode_png(png, &img, &error) && img.width == 800) {
      *last = img;
      reached = shown(img);
    }
    if (!reached) unit.pump(20);
  }
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  return reached;
}

int count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

TEST(MenuScreen, MenuOpensTheMainMenuOnTheSetupTabAndExitClosesIt) {
  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);   // menu background
  const auto white = test_support::rgb565_to_rgb888(0xFFFF);  // its text
  // Rows from the top: the tab strip (0..39), then one row of list.
  const auto menu_open = [&](const test_support::DecodedPng& img) {
    return count(img, 250, 45, 550, 90, grey) > 3000 && count(img, 250, 45, 550, 70, white) > 100;
  };
  {
    test_support::DecodedPng img;
    ASSERT_TRUE(screen_reaches("1500 menu 100", menu_open, &img));
    EXPECT_GT(count(img, 250, 45, 550, 90, grey), 3000);
    EXPECT_GT(count(img, 250, 45, 550, 70, white), 100);  // the first line of the "Setup" tab
    // The start-up task's "Setup" tab, the tab the main menu opens on: six
    // lines ("Units - Depth" of the readouts, "Units - Temp" of the
    // water-temperature task, "User Mode", "Language", "Restore Factory
    // Defaults", "Demonstration") in the column, nothing beside or below them.
    EXPECT_EQ(count(img, 0, 100, 220, 479, grey), 0);
    EXPECT_EQ(count(img, 580, 100, 799, 479, grey), 0);
    EXPECT_GT(count(img, 250, 320, 550, 355, grey), 1000);
    EXPECT_EQ(count(img, 0, 375, 799, 479, grey), 0);
  }
  {
    // The menu opens, then EXIT closes it: no menu grey is left anywhere.
    bool opened = false;
    test_support::DecodedPng img;
    ASSERT_TRUE(screen_reaches(
        "1500 menu 100; 3500 exit 100",
        [&](const test_support::DecodedPng& shot) {
          opened = opened || menu_open(shot);
          return opened && count(shot, 0, 0, 799, 479, grey) == 0;
        },
        &img));
    EXPECT_TRUE(opened);
    EXPECT_EQ(count(img, 0, 0, 799, 479, grey), 0);
  }
}

}  // namespace
