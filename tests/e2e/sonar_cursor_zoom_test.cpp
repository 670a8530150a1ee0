// End to end: in the 2D sonar view a cursor key shows the sonar cursor and
// the picture stands still; EXIT removes the cursor and the picture scrolls
// again; VIEW twice then reaches the zoom view (past the big-digits view),
// whose zoom history ends left of the divider at x 477..479 and whose
// unzoomed picture starts at x 480.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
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

// The picture away from the readouts (left), the colour bar (right), the
// cursor bar (top) and the lower labels; the start-up's count-down dialog
// in the middle is left out too.
constexpr int kZoomLeft = 180;
constexpr int kZoomRight = 765;
constexpr int kZoomTop = 60;
constexpr int kZoomBottom = 450;
bool in_dialog(int x, int y) { return x >= 120 && x <= 680 && y >= 170 && y <= 310; }

long differences(const test_support::DecodedPng& a, const test_support::DecodedPng& b) {
  long n = 0;
  for (int y = kZoomTop; y <= kZoomBottom; ++y) {
    for (int x = kZoomLeft; x <= kZoomRight; ++x) {
      if (!in_dialog(x, y)) n += a.at(x, y) != b.at(x, y) ? 1 : 0;
    }
  }
  return n;
}

long drawn(const test_support::DecodedPng& a, std::uint32_t background) {
  long n = 0;
  for (int y = kZoomTop; y <= kZoomBottom; ++y) {
    for (int x = kZoomLeft; x <= kZoomRight; ++x) {
      if (!in_dialog(x, y)) n += a.at(x, y) != background ? 1 : 0;
    }
  }
  return n;
}

TEST(SonarCursorAndZoom, TheCursorFreezesThePictureAndViewReachesTheZoomView) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  // Each key waits for what the one before it did: the cursor (up) once the
  // picture shows the bottom, EXIT once the frozen picture is taken, VIEW
  // twice once the scrolling picture is taken.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost: its waits (up to 40 s for the
  // first view on a loaded machine) and pauses must fit well inside it.
  TorvexProcess unit(root.path(), {"quit_sec", "150"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_SIM_BOTTOM", "8.5"}});
  const std::uint32_t white = 0xFFFFFF;
  test_support::DecodedPng a, b, c, d, e;

  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng& s) {
    // The sonar's task holds the cursor pad in the 2D view: the key is its.
    // It may come before the 2D view's first picture (the unit has just
    // moved onto it): the cursor then comes with that picture.
    return out.find("eCurrentView 21") != std::string::npos &&
           out.find("keyboard: M_HISTORY claims cursor") != std::string::npos && s.width == 800 &&
           drawn(s, white) > 2000;
  }, 40s)) << unit.out();
  ASSERT_TRUE(pad.press("up")) << pad.error();
  ASSERT_TRUE(unit.wait_for_output("sonar cursor shown", 40s)) << unit.out();
  EXPECT_NE(unit.out().find("sonar cursor shown at 382,239 in view 21"), std::string::npos) << unit.out();
  unit.sleep_for(1500ms);
  ASSERT_TRUE(test_support::snapshot_screen(png, root.path() + "/a.png", &a));
  unit.sleep_for(1000ms);
  ASSERT_TRUE(test_support::snapshot_screen(png, root.path() + "/b.png", &b));
  EXPECT_GT(drawn(b, white), 1000) << "the frozen picture shows the bottom";
  EXPECT_EQ(differences(a, b), 0) << "the picture stands still under the cursor";

  ASSERT_TRUE(pad.press("exit")) << pad.error();
  ASSERT_TRUE(unit.wait_for_output("sonar cursor removed", 60s)) << unit.out();
  unit.sleep_for(1500ms);
  ASSERT_TRUE(test_support::snapshot_screen(png, root.path() + "/c.png", &c));
  // The picture scrolls again: a later screen differs from it (how soon the
  // next ping is drawn depends on the machine's load, not on the unit).
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    if (s.width != 800 || differences(c, s) == 0) return false;
    d = s;
    return true;
  }, 60s)) << "the picture scrolls again";

  ASSERT_TRUE(pad.press("view")) << pad.error();
  ASSERT_TRUE(unit.wait_for_output("eCurrentView 22", 60s)) << unit.out();
  ASSERT_TRUE(pad.press("view")) << pad.error();
  ASSERT_TRUE(unit.wait_for_output("eCurrentView 32", 60s)) << unit.out();
  // Narrow unzoomed picture (320) without a strip: the zoom window's label
  // divider at 477..479 (light, dark, light) over the rows below the labels,
  // once the zoom view is drawn (a loaded machine draws it late).
  const auto divider_drawn = [](const test_support::DecodedPng& s) {
    if (s.width != 800) return false;
    for (int y = 60; y <= 160; ++y) {
      if (s.at(477, y) != s.at(479, y) || s.at(478, y) == s.at(477, y) || s.at(478, y) != s.at(478, 100)) return false;
    }
    return true;
  };
  ASSERT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    if (!divider_drawn(s)) return false;
    e = s;
    return true;
  }, 60s)) << "no zoom view with its divider";
  // Left of the divider the zoom history, right of it the unzoomed picture: neither
  // is the divider's colour all the way down.
  int dividerLike = 0;
  for (int y = 60; y <= 160; ++y) dividerLike += e.at(476, y) == e.at(478, 100) ? 1 : 0;
  EXPECT_LT(dividerLike, 101);
  EXPECT_GT(differences(a, e), 0);
}

}  // namespace
