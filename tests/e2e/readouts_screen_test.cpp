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

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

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

// The value of the last "watch ITEM = v" line, or -1.
long long readout_watched(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + key.size());
}

// Whether a "watch ITEM = v (valid)" line has come.
bool readout_valid(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  for (size_t at = out.find(key); at != std::string::npos; at = out.find(key, at + 1)) {
    const size_t end = out.find('\r', at);
    if (end != std::string::npos && out.substr(at, end - at).find(" (valid)") != std::string::npos) return true;
  }
  return false;
}

// Runs the unit with the settings given, opens the menu of the 2D sonar view
// (its X-Press menu: MENU is pressed once the view is up, the sonar pings
// and the depth readout has a value, so both runs measure the same menu)
// and returns the grey span of a row inside the menu once it shows.
Span menu_span(const std::string& settings, std::string* log) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  EXPECT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_WATCH", "CMNU,IDEP"},
                      {"TORVEX_NVR_SET", settings, settings.empty()}});
  torvex_test::UnitWait wait(unit, png);
  constexpr long long kExpressMenu = 2;
  Span span;
  const bool ready = wait.output("update CVEW to 21") && wait.output("eCurrentView") &&
                     wait.until([](const std::string& out, const test_support::DecodedPng&) {
                       return readout_valid(out, "IDEP");
                     }) &&
                     wait.press_taken(pad, "menu") &&
                     wait.until([](const std::string& out, const test_support::DecodedPng&) {
                       return readout_watched(out, "CMNU") > 0;
                     });
  EXPECT_TRUE(ready) << unit.out();
  EXPECT_EQ(readout_watched(unit.out(), "CMNU"), kExpressMenu) << unit.out();
  if (ready && wait.until([](const std::string&, const test_support::DecodedPng& s) {
        const Span g = grey_span(s, 60);
        return s.width == 800 && g.left >= 0 && g.right - g.left > 100;
      })) {
    span = grey_span(wait.screen(), 60);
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
