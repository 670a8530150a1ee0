// End to end: the live map on the chart view, in the simulator. "Record" of
// the "QV Chart" tab's "MapWeaver" sub-menu switches recording on by keys;
// the simulated boat follows its built-in track of soundings and, zoomed in,
// the main pane shows the map gridded along it: pixels in the colours of the
// colour bar in the pane's lower right corner, darker contour lines and depth
// labels between the bands, while the log shows the local updates gridding
// each new sounding. Then, recording off and the raw soundings shown, the
// cursor resting on recorded points offers "Delete" in the "MapWeaver"
// sub-menu: chosen, it takes those points out of the picture and out of the
// recording (the simulator's recording stays in memory: the live map reports
// what it took out of it).
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_map_support.h"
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

using torvex_test::bar_colours;
using torvex_test::dark_in;
using torvex_test::patch_of;
using torvex_test::Patch;

// The circle that "Delete" was given, from its log line.
struct Circle {
  double lat = 0.0, lon = 0.0, diameter = 0.0;
};

bool delete_circle(const std::string& out, size_t from, Circle* c) {
  const size_t at = out.find("delete data at (", from);
  if (at == std::string::npos) return false;
  return std::sscanf(out.c_str() + at, "delete data at (%lf,%lf) diameter %lf", &c->lat, &c->lon, &c->diameter) == 3;
}

// Pixels in the colour bar's colours within `r` pixels of (x, y) (PNG rows,
// top down): the raw soundings drawn around the cursor.
int map_pixels_around(const test_support::DecodedPng& img, int x, int y, int r) {
  const std::vector<std::uint32_t> colours = bar_colours(img);
  int n = 0;
  for (int py = y - r; py <= y + r; ++py) {
    for (int px = x - r; px <= x + r; ++px) {
      if ((px - x) * (px - x) + (py - y) * (py - y) > r * r) continue;
      if (std::binary_search(colours.begin(), colours.end(), img.at(px, py))) ++n;
    }
  }
  return n;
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
  torvex_test::make_live_map_root(root.path());
  if (HasFatalFailure()) return;
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32"},
                      {"TORVEX_WATCH", "CMWL,CMNU,SACM,ICAC,ICPX,ICPY"}},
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

  // Zoomed in one step more, where 800 pixels span less than 1000 m (the
  // item is offered only there); the cursor on the track, a step from the
  // boat, while the boat records on past it; then recording off and the raw
  // soundings shown.
  ASSERT_TRUE(wait.press_handled(pad, "zoom_in", "M_NAV")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "up", "M_NAV")) << unit.out();
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return test_support::watched_value(out, "ICAC") == 1;
  })) << unit.out();
  // "Record" is the sub-menu's first line, where it opens: LEFT switches it
  // off. "Show Raw Data" is an action.
  ASSERT_TRUE(menu.to_tab("QV Chart")) << unit.out();
  ASSERT_TRUE(menu.into_line("QV Chart", "MapWeaver")) << unit.out();
  ASSERT_EQ(test_support::main_menu_lines(unit.out(), "sub-menu", "MapWeaver").front(), "Record") << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "left", "M_MENU")) << unit.out();
  close_menus(unit, wait, pad);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(menu.to_tab("QV Chart")) << unit.out();
  ASSERT_TRUE(menu.into_line("QV Chart", "MapWeaver")) << unit.out();
  const size_t raw = unit.out().size();
  ASSERT_TRUE(menu.choose("MapWeaver", "Show Raw Data")) << unit.out();
  close_menus(unit, wait, pad);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return test_support::watched_value(out, "CMWL") == 0 && test_support::watched_value(out, "SACM") == 0;
  })) << unit.out();

  // At rest over recorded points the pane draws the live map at the cursor,
  // which finds the points and offers "Delete".
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return out.find("found data at", raw) != std::string::npos;
  })) << unit.out();
  const int cx = static_cast<int>(test_support::watched_value(unit.out(), "ICPX"));
  const int cy = 479 - static_cast<int>(test_support::watched_value(unit.out(), "ICPY"));
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    return map_pixels_around(img, cx, cy, 8) > 0;
  })) << "no soundings drawn around the cursor at (" << cx << ", " << cy << ")";
  const test_support::DecodedPng before = wait.screen();
  ASSERT_TRUE(menu.to_tab("QV Chart")) << unit.out();
  ASSERT_TRUE(menu.into_line("QV Chart", "MapWeaver")) << unit.out();
  const std::vector<std::string> offered = test_support::main_menu_lines(unit.out(), "sub-menu", "MapWeaver");
  ASSERT_NE(std::find(offered.begin(), offered.end(), "Delete"), offered.end()) << unit.out();
  const size_t choosing = unit.out().size();
  ASSERT_TRUE(menu.choose("MapWeaver", "Delete")) << unit.out();
  Circle circle;
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return delete_circle(out, choosing, &circle);
  })) << unit.out().substr(choosing);
  close_menus(unit, wait, pad);
  if (HasFatalFailure()) return;
  // The circle is 64 pixels across (its radius held to 26 m however far
  // the pixels reach): the soundings drawn well inside it go.
  ASSERT_GT(circle.diameter, 0.0);
  const double radius = std::min(circle.diameter / 2.0, 26.0);
  const int pixels = static_cast<int>(0.6 * 32.0 * radius / (circle.diameter / 2.0));
  const int drawn = map_pixels_around(before, cx, cy, pixels);
  EXPECT_GT(drawn, 0);
  int left = drawn;
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
    left = map_pixels_around(img, cx, cy, pixels);
    return left == 0;
  })) << left << " of " << drawn << " sounding pixels left within " << pixels << " px of the cursor";
  // They went from the recording itself, which the live map reports: from the
  // active log's memory or from the loaded data, depending on how far the boat
  // had gone when the cursor came to rest.
  int removed = 0;
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    const std::string head = "U_LIVEMAPPER_vDeleteDataAndRefresh: ";
    const size_t report = out.find(head, choosing);
    return report != std::string::npos &&
           std::sscanf(out.c_str() + report + head.size(), "%d points deleted", &removed) == 1;
  })) << unit.out().substr(choosing);
  EXPECT_GT(removed, 0) << unit.out().substr(choosing);

  EXPECT_EQ(unit.out().find("ERROR"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
