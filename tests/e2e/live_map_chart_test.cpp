// End to end: the live map on the chart view, in the simulator. "Record" of
// the "QV Chart" tab's "MapWeaver" sub-menu switches recording on by keys;
// the simulated boat follows its built-in track of soundings and, zoomed in,
// the main pane shows the map gridded along it: pixels in the colours of the
// colour bar in the pane's lower right corner, darker contour lines and depth
// labels between the bands, while the log shows the local updates gridding
// each new sounding.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/key_pad.h"
#include "support/menu_log.h"
#include "support/menu_walk.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The colour bar's gradient: the row across its middle, left of the right
// border (the bar stands in the pane's lower right corner, above its labels).
constexpr int kBarRow = 379;
constexpr int kBarLeft = 664;
constexpr int kBarRight = 786;
// The map area of the pane searched for the patch: below the banner, above
// the status bar, right of the readouts, left of the colour bar.
constexpr int kPaneLeft = 180;
constexpr int kPaneRight = 650;
constexpr int kPaneTop = 60;
constexpr int kPaneBottom = 440;

std::vector<std::uint32_t> bar_colours(const test_support::DecodedPng& img) {
  std::vector<std::uint32_t> colours;
  for (int x = kBarLeft; x <= kBarRight; ++x) colours.push_back(img.at(x, kBarRow));
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  return colours;
}

// What the pane shows of the live map: pixels in the bar's colours, and the
// box around them.
struct Patch {
  int pixels = 0;
  int left = 800, right = -1, top = 480, bottom = -1;
};

Patch patch_of(const test_support::DecodedPng& img) {
  const std::vector<std::uint32_t> colours = bar_colours(img);
  Patch p;
  if (colours.size() < 16) return p;  // no bar, no map
  for (int y = kPaneTop; y <= kPaneBottom; ++y) {
    for (int x = kPaneLeft; x <= kPaneRight; ++x) {
      if (!std::binary_search(colours.begin(), colours.end(), img.at(x, y))) continue;
      ++p.pixels;
      p.left = std::min(p.left, x);
      p.right = std::max(p.right, x);
      p.top = std::min(p.top, y);
      p.bottom = std::max(p.bottom, y);
    }
  }
  return p;
}

// Dark pixels (each channel under 0x40) inside the patch's box: contour
// lines and depth labels; the map's own colours are all lighter.
int dark_in(const test_support::DecodedPng& img, const Patch& p) {
  if (p.pixels == 0) return 0;
  return test_support::count_pixels(img, p.left, p.top, p.right, p.bottom, [](std::uint32_t c) {
    return ((c >> 16) & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40;
  });
}

// The main menu walked with the unit's own waits: a key handled, the
// screen read between steps.
test_support::MenuWalk menu_walk(TorvexProcess& unit, torvex_test::UnitWait& wait, torvex_test::KeyPad& pad) {
  return test_support::MenuWalk(
      [&unit]() -> const std::string& { return unit.out(); },
      [&wait, &pad](const std::string& key) {
        return key == "menu" ? wait.press_taken(pad, key) : wait.press_handled(pad, key, "M_MENU");
      },
      [&wait](const test_support::MenuWalk::Done& done) {
        return wait.until([&done](const std::string& out, const test_support::DecodedPng&) { return done(out); });
      });
}

// EXIT three times from a line of the sub-menu: back to the tab's line, off
// the line, out of the main menu.
void close_menus(TorvexProcess& unit, torvex_test::UnitWait& wait, torvex_test::KeyPad& pad) {
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return test_support::watched_value(out, "CMNU") == 0;
  })) << unit.out();
}

TEST(LiveMapChart, RecordingShadesThePaneAlongTheTrackWithContoursAndColourBar) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // The sonar's recorded scene, as the build installs it: its soundings are
  // the depths the live map records.
  std::filesystem::create_directories(root.path() + "/usr/torvex");
  std::filesystem::copy(std::filesystem::path(TORVEX_BINARY_DIR) / "root/usr/torvex/SONARSIM",
                        root.path() + "/usr/torvex/SONARSIM", std::filesystem::copy_options::recursive);
  // A basemap chart around the simulator's waters: the chart pane draws.
  const std::string chart = root.path() + "/usr/torvex/VENDOR/CHARTS/TVWH01.VC2";
  std::filesystem::create_directories(std::filesystem::path(chart).parent_path());
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                         "/tools/charts/make_charts.py region " + chart +
                         " --bbox -80.4 25.6 -80.1 25.8 --resolution high >/dev/null 2>&1")
                            .c_str()),
            0);
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32"},
                      {"TORVEX_WATCH", "CMWL,CMNU"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 40")) << unit.out();

  // Recording on by its menu line. The live map is shown from the start:
  // its switch to raw data is offered from the start too.
  test_support::MenuWalk menu = menu_walk(unit, wait, pad);
  ASSERT_TRUE(menu.to_tab("QV Chart")) << unit.out();
  ASSERT_TRUE(menu.into_line("QV Chart", "MapWeaver")) << unit.out();
  const std::vector<std::string> sub = test_support::main_menu_lines(unit.out(), "sub-menu", "MapWeaver");
  EXPECT_NE(std::find(sub.begin(), sub.end(), "Show Raw Data"), sub.end()) << unit.out();
  ASSERT_TRUE(menu.choose("MapWeaver", "Record")) << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return test_support::watched_value(out, "CMWL") == 1;
  })) << unit.out();
  close_menus(unit, wait, pad);
  if (HasFatalFailure()) return;
  const size_t recording = unit.out().size();

  // Zoomed in to where a few metres make pixels.
  for (int i = 0; i < 4; ++i) ASSERT_TRUE(wait.press_handled(pad, "zoom_in", "M_NAV")) << unit.out();

  // The gridded map along the track, with contours and labels.
  Patch shaded;
  int dark = 0;
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    shaded = patch_of(img);
    dark = dark_in(img, shaded);
    return shaded.pixels >= 3000 && dark >= 100;
  }, 180s)) << "map pixels " << shaded.pixels << ", dark " << dark << "\n" << unit.out();
  // The local updates: each loads the new soundings around the boat.
  EXPECT_NE(unit.out().find("U_MAPGENERATOR_bAddMapData", recording), std::string::npos) << unit.out();

  EXPECT_EQ(unit.out().find("ERROR"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
