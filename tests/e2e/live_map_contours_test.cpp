// End to end: the live map draws its contour lines, its factory setting,
// whichever task wrote its settings first. On a unit's first boot the depth
// unit ("SUDP") is created by another task after the navigation task
// subscribed to it; on a boot whose settings hold it (every later boot, here
// the testing aid's items written before any task runs) its notice reaches
// nobody. Both, in the simulator with recording on, zoomed in on the map
// along the boat's track: contour lines and their depth labels between the
// colour bands.
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "live_map_root.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
namespace live_map_contours_test {
namespace {

using torvex_test::TorvexProcess;

// The colour bar's gradient: the row across its middle, left of the right
// border (the bar stands in the pane's lower right corner, above its labels).
constexpr int kBarRow = 379;
constexpr int kBarLeft = 664;
constexpr int kBarRight = 786;
// The map area of the pane: below the banner, above the status bar, right of
// the readouts, left of the colour bar.
constexpr int kPaneLeft = 180;
constexpr int kPaneRight = 650;
constexpr int kPaneTop = 60;
constexpr int kPaneBottom = 440;
// The map along the track, and the dark pixels of its lines and labels. The
// map without lines shows little more than the boat's outline dark (328 pixels);
// with its lines every foot, thousands.
constexpr int kMapPixels = 3000;
constexpr int kLinePixels = 1000;

// The map's pixels (in the bar's colours) and the dark ones (each channel
// under 0x40) inside their box: contour lines and depth labels, as the
// map's own colours are all lighter.
struct Map {
  int pixels = 0;
  int dark = 0;
};

Map map_of(const test_support::DecodedPng& img) {
  Map m;
  if (img.width != 800) return m;
  std::vector<std::uint32_t> colours;
  for (int x = kBarLeft; x <= kBarRight; ++x) colours.push_back(img.at(x, kBarRow));
  std::sort(colours.begin(), colours.end());
  colours.erase(std::unique(colours.begin(), colours.end()), colours.end());
  if (colours.size() < 16) return m;  // no bar, no map
  int left = 800, right = -1, top = 480, bottom = -1;
  for (int y = kPaneTop; y <= kPaneBottom; ++y) {
    for (int x = kPaneLeft; x <= kPaneRight; ++x) {
      if (!std::binary_search(colours.begin(), colours.end(), img.at(x, y))) continue;
      ++m.pixels;
      left = std::min(left, x);
      right = std::max(right, x);
      top = std::min(top, y);
      bottom = std::max(bottom, y);
    }
  }
  if (m.pixels == 0) return m;
  m.dark = test_support::count_pixels(img, left, top, right, bottom, [](std::uint32_t c) {
    return ((c >> 16) & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40;
  });
  return m;
}

TEST(LiveMapContours, DrawnWhetherTheDepthUnitCameBeforeOrAfterTheNavigationTask) {
  // The depth unit created during the start, or there before it.
  const struct {
    const char* given;
    const char* loaded;
  } boots[] = {{"", "NVRAM test: SUDP absent"}, {",SUDP=11", "NVRAM test: SUDP set to 11"}};
  for (const auto& b : boots) {
    SCOPED_TRACE(b.loaded);
    test_support::TempRoot root{test_support::kFolderOnly};
    torvex_test::make_live_map_root(root.path());
    if (HasFatalFailure()) return;
    const std::string png = root.path() + "/screen.png";
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {"nodisclaimer"},
                       {{"TORVEX_HEADLESS", "1"},
                        {"TORVEX_SCREEN_PNG", png},
                        {"TORVEX_NVR_SET", std::string("SENU=12345,SQCD=0,SVEW=40,CMWL=1") + b.given},
                        {"TORVEX_NVR_SHOW", "SUDP"}},
                       {}, TorvexProcess::Boot::kFresh);
    torvex_test::UnitWait wait(unit, png);
    ASSERT_TRUE(wait.output(b.loaded)) << unit.out();
    ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
    ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
    // Zoomed in to where a foot of depth makes pixels.
    for (int i = 0; i < 4; ++i) ASSERT_TRUE(wait.press_handled(pad, "zoom_in", "M_NAV")) << unit.out();
    Map map;
    EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
      map = map_of(img);
      return map.pixels >= kMapPixels && map.dark >= kLinePixels;
    }, 60s)) << "map pixels " << map.pixels << ", dark " << map.dark << "\n" << unit.out();
    EXPECT_EQ(unit.out().find("ERROR"), std::string::npos) << unit.out();
    unit.send_signal(SIGTERM);
    EXPECT_EQ(unit.wait_exit(30s), 2) << unit.err();
  }
}

}  // namespace
}  // namespace live_map_contours_test
