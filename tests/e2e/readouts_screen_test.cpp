// End to end: the readout mode moves the menus. With "Boxes" and a
// readout the current view can show (the depth readout of the default first
// slot, whose descriptor the process task publishes), the menu is centred in
// the area right of the 160-pixel readout column; in the default mode
// ("Overlay") it is centred on the whole screen.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <string>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

constexpr std::uint16_t kMenuGrey = 0x5ACB;  // the menu's background

struct Span {
  int left = -1;
  int right = -1;
};

// The columns the menu's grey covers on one screen row.
Span grey_span(const test_support::DecodedPng& img, int row) {
  const auto grey = test_support::rgb565_to_rgb888(kMenuGrey);
  Span s;
  for (int x = 0; x < img.width; ++x) {
    if (img.at(x, row) != grey) continue;
    if (s.left < 0) s.left = x;
    s.right = x;
  }
  return s;
}

// Runs the unit with the settings given, opens the menu of the 2D sonar view
// (its X-Press menu: MENU is pressed long after the view is up, so both runs
// measure the same menu even on a loaded machine) and returns the grey span
// of a row inside the menu once it shows (at most 60 s). A second MENU later
// opens a menu should a loaded machine have lost the first (the span is taken
// at the first sight of a menu, before that press).
Span menu_span(const std::string& settings, std::string* log) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_KEYS", "10000 menu 100; 30000 menu 100"},
                      {"TORVEX_NVR_SET", settings, settings.empty()}});
  Span span;
  const auto until = std::chrono::steady_clock::now() + 60s;
  while (std::chrono::steady_clock::now() < until) {
    test_support::DecodedPng img;
    std::string error;
    if (test_support::decode_png(png, &img, &error) && img.width == 800) {
      const Span s = grey_span(img, 60);
      if (s.left >= 0 && s.right - s.left > 100) {
        span = s;
        break;
      }
    }
    unit.pump(20);
  }
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  *log = unit.out();
  return span;
}

TEST(ReadoutsScreen, BoxesCentreTheMainMenuRightOfTheReadoutColumn) {
  std::string log;
  const Span boxes = menu_span("SDBO=2", &log);
  ASSERT_GE(boxes.left, 0) << log;
  EXPECT_NE(log.find("T_INFO_vMain: LWP ID"), std::string::npos);
  EXPECT_GE(boxes.left, 160);
  // Centred in 160..800: the middle is 480 (a pixel either way for rounding).
  EXPECT_NEAR((boxes.left + boxes.right) / 2.0, 480.0, 1.5) << boxes.left << ".." << boxes.right;

  const Span overlay = menu_span("", &log);
  ASSERT_GE(overlay.left, 0) << log;
  EXPECT_NEAR((overlay.left + overlay.right) / 2.0, 400.0, 1.5) << overlay.left << ".." << overlay.right;
  EXPECT_EQ(overlay.right - overlay.left, boxes.right - boxes.left);
}

}  // namespace
