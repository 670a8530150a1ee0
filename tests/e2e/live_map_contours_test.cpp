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

#include "live_map_support.h"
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

// The map along the track, and the dark pixels of its lines and labels. The
// map without lines shows little more than the boat's outline dark (328 pixels);
// with its lines every foot, thousands.
constexpr int kMapPixels = 3000;
constexpr int kLinePixels = 1000;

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
    torvex_test::Patch map;
    int dark = 0;
    EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& img) {
      map = torvex_test::patch_of(img);
      dark = torvex_test::dark_in(img, map);
      return map.pixels >= kMapPixels && dark >= kLinePixels;
    }, 60s)) << "map pixels " << map.pixels << ", dark " << dark << "\n" << unit.out();
    EXPECT_EQ(unit.out().find("ERROR"), std::string::npos) << unit.out();
    unit.send_signal(SIGTERM);
    EXPECT_EQ(unit.wait_exit(30s), 2) << unit.err();
  }
}

}  // namespace
}  // namespace live_map_contours_test
