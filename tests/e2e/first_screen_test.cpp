// End to end: the unit started headless shows its first screen, and the page
// on display can be read back as a PNG.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "graphics/g_color.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

TEST(FirstScreen, HeadlessRunWritesTheShownPageAsPng) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  ::setenv("TORVEX_HEADLESS", "1", 1);
  ::setenv("TORVEX_SCREEN_PNG", png.c_str(), 1);
  // Without the ping task no sonar view registers.
  TorvexProcess unit(root.path(), {"task_rem", "12"});
  ::unsetenv("TORVEX_SCREEN_PNG");
  ::unsetenv("TORVEX_HEADLESS");
  // No task registers a view: once the start-up has run (a loaded machine
  // may take seconds to get there) the view task fills the whole page with
  // its no-view colour (colour-table entry 34). The PNG follows the screen
  // within 100 ms of each change.
  const auto blank = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[34]);
  test_support::DecodedPng img;
  std::string error;
  struct stat st {};
  for (int i = 0; i < 300; ++i) {
    if (::stat(png.c_str(), &st) == 0 && test_support::decode_png(png, &img, &error) && img.width > 0 &&
        img.at(0, 0) == blank) {
      break;
    }
    unit.wait_for_output("\x01", 100ms);  // lets the unit run for 100 ms
  }
  unit.send_signal(SIGTERM);
  ASSERT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();

  ASSERT_EQ(0, ::stat(png.c_str(), &st)) << "no screen PNG at " << png;
  ASSERT_TRUE(test_support::decode_png(png, &img, &error)) << error;
  EXPECT_EQ(800, img.width);
  EXPECT_EQ(480, img.height);
  for (int y = 0; y < img.height; y += 7) {
    for (int x = 0; x < img.width; x += 5) {
      ASSERT_EQ(blank, img.at(x, y)) << "pixel " << x << "," << y;
    }
  }
}

}  // namespace
