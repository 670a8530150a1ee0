// End to end: the ice-fishing flasher and the dual-beam view on the unit's
// screen.
//  - In ice mode (stored in the settings), VIEW reaches the flasher; the
//    ring turns to the bottom's colours at the dial position of the
//    simulated bottom (6 m, automatic range 0..23 ft), and the dashboard's
//    big depth is drawn in the middle of the dial.
//  - In open water, with the dual-beam view switched on in the views menu's
//    setting, VIEW reaches the dual-beam view, whose divider stands at x
//    398..400.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cmath>
#include <filesystem>
#include <map>
#include <string>
#include <thread>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {


// The colour of the full view's ring at each of the 1024 dial positions, read
// half-way through the band (radius 208) at the middle of each sector.
std::vector<std::uint32_t> dial(const test_support::DecodedPng& img) {
  std::vector<std::uint32_t> c(1024);
  for (int j = 0; j < 1024; ++j) {
    const double a = (j + 0.5) * 2.0 * M_PI / 1024.0;
    const int x = static_cast<int>(std::lround(400.0 + 208.0 * std::sin(a)));
    const int y = static_cast<int>(std::lround(240.0 + 208.0 * std::cos(a)));
    c[j] = img.at(x, 479 - y);
  }
  return c;
}

// The first dial position of a run of at least 40 positions that are not
// the ring's background (its most common colour): the bottom, not a fish;
// -1 when there is none.
int bottom_position(const std::vector<std::uint32_t>& c) {
  std::map<std::uint32_t, int> n;
  for (std::uint32_t v : c) ++n[v];
  std::uint32_t background = 0;
  int most = 0;
  for (const auto& [v, k] : n) {
    if (k > most) most = k, background = v;
  }
  for (int j = 0; j + 40 <= 1024; ++j) {
    bool run = true;
    for (int i = j; i < j + 40 && run; ++i) run = c[i] != background;
    if (run) return j;
  }
  return -1;
}

// Waits until the view-key task has restored the saved view (none saved:
// 52, which the view task leaves at its next refresh) and `view` is current
// after it: a VIEW before that steps on from 52.
bool view_set_after_restore(torvex_test::UnitWait& wait, int view) {
  const std::string shown = "update CVEW to " + std::to_string(view) + "\r";
  return wait.until([&shown](const std::string& out, const test_support::DecodedPng&) {
    const size_t restored = out.find("update CVEW to 52\r");
    return restored != std::string::npos && out.find(shown, restored) != std::string::npos;
  });
}

// The sample of a depth at the fresh-water speed of sound.
double sample_of(double metres) {
  return static_cast<double>((static_cast<unsigned>(metres * 2000000.0 / 1463.0) + 13) / 26);
}

TEST(SonarFlasher, InIceModeTheRingShowsTheBottomAtItsDialPosition) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // EXIT puts away the note that the unit is in ice mode (view 3) and
  // starts it: pressed once the note is up and the sonar has set up its
  // transducer's views (the history task names the view then); a start
  // before that takes another ice view, the first to register (69 or 74),
  // for its first view. The ice views start with the 2D-plus-flasher split
  // (66); VIEW steps to the zoom split (67) and to the full flasher (68),
  // each once the view before it is set. quit_sec only ends a unit the test
  // lost.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_SIM_BOTTOM", "6"},
                      {"TORVEX_NVR_SET", "SICE=1,SUDP=11"}});
  torvex_test::UnitWait wait(unit, "");
  ASSERT_TRUE(wait.output("update CVEW to 3\r")) << unit.out();
  ASSERT_TRUE(wait.output("eCurrentView")) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "exit")) << unit.out();
  ASSERT_TRUE(view_set_after_restore(wait, 66)) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 67")) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 68")) << unit.out();
  // 6 m of 0..23 ft on the dial: the bottom's first sample.
  const double expected = 1024.0 * sample_of(6.0) / sample_of(23.0 * 0.3048);
  test_support::DecodedPng img;
  int position = -1;
  // A deadline of the clock: the automatic range settles within seconds.
  for (const auto end = unit.now() + 90s; position < 0 && unit.now() < end;) {
    unit.sleep_for(250ms);
    unit.pump(0);
    if (!test_support::snapshot_screen(png, root.path() + "/a.png", &img)) continue;
    const int p = bottom_position(dial(img));
    // The automatic range needs a few pings to settle on the bottom.
    if (p >= 0 && std::abs(p - expected) <= 3.0) position = p;
  }
  ASSERT_GE(position, 0) << "no bottom near dial position " << expected << unit.out();
  EXPECT_NEAR(position, expected, 3.0);
  // The frame covers the screen round the ring, and the dashboard's big
  // depth stands in white in the dial's middle.
  int whites = 0;
  for (int y = 479 - 275; y <= 479 - 217; ++y) {
    for (int x = 330; x <= 470; ++x) whites += img.at(x, y) == 0xFFFFFF ? 1 : 0;
  }
  EXPECT_GT(whites, 100);
  EXPECT_EQ(img.at(5, 5), img.at(790, 470)) << "one panel colour in the corners";
  // The flasher stayed the view throughout.
  const std::string out = unit.out();
  EXPECT_EQ(out.find("update CVEW to", out.find("update CVEW to 68") + 1), std::string::npos) << out;
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

TEST(SonarFlasher, InOpenWaterViewReachesTheDualBeamView) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // The 2D view (21) comes first; VIEW steps to big digits (22), zoom (32)
  // and the dual-beam view (33), each once the view before it is set.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_SIM_BOTTOM", "8.5"},
                      {"TORVEX_NVR_SET", "SVSS=1"}});
  torvex_test::UnitWait wait(unit, "");
  ASSERT_TRUE(view_set_after_restore(wait, 21)) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  for (const char* view : {"update CVEW to 22", "update CVEW to 32"}) {
    ASSERT_TRUE(wait.output(view)) << unit.out();
    ASSERT_TRUE(wait.press_taken(pad, "view")) << unit.out();
  }
  ASSERT_TRUE(wait.output("update CVEW to 33")) << unit.out();
  test_support::DecodedPng img;
  int dividerRows = 0;
  for (const auto end = unit.now() + 60s;
       dividerRows < 380 && unit.now() < end;) {
    unit.sleep_for(250ms);
    unit.pump(0);
    if (!test_support::snapshot_screen(png, root.path() + "/b.png", &img)) continue;
    // White, the divider colour, white at 398..400; the left picture's last
    // column and the right picture's first are not the divider.
    dividerRows = 0;
    for (int y = 30; y <= 450; ++y) {
      const std::uint32_t edge = img.at(398, y);
      const bool divider = img.at(400, y) == edge && img.at(399, y) != edge && edge == 0xFFFFFF;
      dividerRows += divider ? 1 : 0;
    }
  }
  EXPECT_GE(dividerRows, 380) << unit.out();
  EXPECT_EQ(unit.out().find("update CVEW to 72"), std::string::npos);
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

}  // namespace
