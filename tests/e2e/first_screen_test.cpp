// End to end: the unit started headless shows its first screen, and the page
// on display can be read back as a PNG.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <string>
#include <sys/stat.h>

#include "support/png_decode.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TempDir;
using torvex_test::TorvexProcess;

namespace {

TEST(FirstScreen, HeadlessRunWritesTheShownPageAsPng) {
  TempDir root;
  const std::string png = root.path() + "/screen.png";
  ::setenv("TORVEX_HEADLESS", "1", 1);
  ::setenv("TORVEX_SCREEN_PNG", png.c_str(), 1);
  // Without the view task, which would draw over it at once.
  TorvexProcess unit(root.path(), {"task_rem", "5", "quit_sec", "2"});
  const int status = unit.wait_exit(20s);
  ::unsetenv("TORVEX_SCREEN_PNG");
  ::unsetenv("TORVEX_HEADLESS");
  ASSERT_EQ(4, status) << unit.out() << unit.err();

  struct stat st {};
  ASSERT_EQ(0, ::stat(png.c_str(), &st)) << "no screen PNG at " << png;
  test_support::DecodedPng img;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(png, &img, &error)) << error;
  EXPECT_EQ(800, img.width);
  EXPECT_EQ(480, img.height);
  // The first screen is page 0 cleared to black (the view task not running).
  for (int y = 0; y < img.height; y += 7) {
    for (int x = 0; x < img.width; x += 5) {
      ASSERT_EQ(0u, img.at(x, y)) << "pixel " << x << "," << y;
    }
  }
}

}  // namespace
