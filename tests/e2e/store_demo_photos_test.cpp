// End to end: the store demo's built-in script through the running unit in
// the point-of-sale state, with the build's photos in the unit's flash
// folder. Its first photo fills the screen (the screen PNG holds the photo's
// pixels, compared in RGB565), and PHOTO OFF takes it down again.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/test_paths.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

// Of a grid of points over the screen (clear of the exit box along one edge),
// how many show the photo's colour.
int matching(const test_support::DecodedPng& screen, const test_support::DecodedPng& photo, int* total) {
  int same = 0;
  *total = 0;
  for (int row = 45; row <= 435; row += 30) {
    for (int x = 10; x < 800; x += 30) {
      ++*total;
      if (test_support::rgb888_to_rgb565(screen.at(x, row)) == test_support::rgb888_to_rgb565(photo.at(x, row))) ++same;
    }
  }
  return same;
}

TEST(StoreDemoRun, BuiltInScriptShowsItsFirstPhotoFullScreenThenTakesItDown) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const fs::path from = fs::path(TORVEX_BINARY_DIR) / "root/usr/torvex/posphoto/480_800";
  const fs::path flash = root.path() + "/usr/torvex/posphoto/480_800";
  fs::create_directories(flash);
  for (const auto& e : fs::directory_iterator(from)) fs::copy_file(e.path(), flash / e.path().filename());
  // Decoded from a copy outside the unit's folders (the decoder leaves its
  // files beside the one it reads).
  const std::string expected = root.path() + "/PHOTO1.PNG";
  fs::copy_file(flash / "PHOTO1.PNG", expected);
  test_support::DecodedPng photo;
  std::string error;
  ASSERT_TRUE(test_support::decode_png(expected, &photo, &error)) << error;
  ASSERT_EQ(800, photo.width);

  const std::string png = root.path() + "/screen.png";
  // No transducer answers (fake_transducer): the point-of-sale state. The
  // script starts after its preamble of view changes (10 s each); its first
  // photo follows the splash.
  TorvexProcess unit(root.path(), {"fake_transducer"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_WATCH", "CCST"}});
  ASSERT_TRUE(unit.wait_for_output("watch CCST = 6 (valid)", 60s)) << unit.out() << unit.err();
  test_support::DecodedPng img;
  int total = 0;
  bool shown = false;
  // Looked at twice a second (a slide stays 8 s): a decode of the screen
  // costs a busy machine's core a good part of that, and the unit needs it more.
  for (const auto end = unit.now() + 200s; !shown && unit.now() < end;) {
    unit.pump(500);
    shown = test_support::grab_screen(png, &img) && matching(img, photo, &total) == total;
  }
  if (const char* dir = std::getenv("TORVEX_UI_PNG_DIR"); dir != nullptr) {
    std::error_code ec;
    fs::copy_file(png, std::string(dir) + "/store_demo_photo.png", fs::copy_options::overwrite_existing, ec);
  }
  ASSERT_TRUE(shown) << unit.out();
  // After its WAIT 8, PHOTO OFF: the screen no longer holds the photo.
  bool gone = false;
  for (const auto end = unit.now() + 30s; !gone && unit.now() < end;) {
    unit.pump(500);
    gone = test_support::grab_screen(png, &img) && matching(img, photo, &total) < total / 2;
  }
  EXPECT_TRUE(gone) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
}

}  // namespace
