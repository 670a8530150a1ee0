// End to end: the unit shows the scrolling 2D sonar picture of the simulated
// coprocessor's scene. With the bottom fixed at 8.5 m the automatic range is
// 0..40 ft; two screens a few pings apart differ, in the picture outside its
// labels, by a shift of whole columns to the left, and the bottom band
// starts at the row of 8.5 m.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The picture away from the labels: right of the depth readout and the
// frequency label, left of the colour bar, above the lower depth label; the
// depth labels' rows are left out right of kLabels.
constexpr int kLeft = 180;
constexpr int kRight = 765;
constexpr int kTop = 30;
constexpr int kBottom = 450;
constexpr int kLabels = 720;
bool label_row(int y) { return (y >= 105 && y <= 135) || (y >= 225 && y <= 255) || (y >= 345 && y <= 375); }


// TRUE where three rows from y down are not the background: a band, not a
// one-pixel depth line.
bool band_at(const test_support::DecodedPng& img, int x, int y, std::uint32_t background) {
  return img.at(x, y) != background && img.at(x, y + 1) != background && img.at(x, y + 2) != background;
}

// The columns of the picture that show the bottom band around 8.5 m.
int drawn_columns(const test_support::DecodedPng& img, std::uint32_t background) {
  int n = 0;
  for (int x = kLeft; x <= kRight; ++x) {
    if (img.at(x, 300) != background) continue;
    for (int y = 320; y < 350; ++y) {
      if (band_at(img, x, y, background)) {
        ++n;
        break;
      }
    }
  }
  return n;
}

// Pixels of b that differ from a moved left by s columns.
long mismatches(const test_support::DecodedPng& a, const test_support::DecodedPng& b, int s) {
  long n = 0;
  for (int y = kTop; y <= kBottom; ++y) {
    for (int x = kLeft; x + s <= kRight; ++x) {
      if (x + s >= kLabels && label_row(y)) continue;
      n += b.at(x, y) != a.at(x + s, y) ? 1 : 0;
    }
  }
  return n;
}

TEST(Sonar2DView, ThePictureScrollsByWholeColumnsAndShowsTheBottomAtItsDepth) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  TorvexProcess unit(root.path(), {"quit_sec", "90"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_SIM_BOTTOM", "8.5"}});
  // The background of the default palette is white.
  const std::uint32_t white = 0xFFFFFF;
  test_support::DecodedPng a, b;
  // Two screens of the 2D view with a good part of the picture filled (the
  // start-up passes through other screens). A unit on a busy machine takes a
  // while to start and to fill the columns: looked at twice a second against
  // a deadline, a decode costing the core the unit needs. More than 40
  // columns: each drawn column shows the band the depth check below needs in
  // more than 40.
  const auto shown = [&](const char* name, test_support::DecodedPng* img) {
    return test_support::snapshot_screen(png, root.path() + name, img) && drawn_columns(*img, white) > 40;
  };
  // A whole-column shift of the first picture, and not none.
  const auto shifted = [&] {
    if (mismatches(a, b, 0) == 0) return false;
    for (int s = 1; s <= 200; ++s) {
      if (mismatches(a, b, s) == 0) return true;
    }
    return false;
  };
  // The second is the first later screen that shows the first picture
  // shifted: a loaded unit can go a second without a new column, and a
  // screen can change elsewhere first (a readout).
  bool pair = false;
  for (const auto end = unit.now() + 75s; !pair && unit.now() < end;) {
    unit.pump(500);  // its output drained, so it never waits on a full pipe
    struct stat st{};
    if (::stat(png.c_str(), &st) != 0 || !shown("/a.png", &a)) continue;
    for (const auto next = std::min(end, unit.now() + 20s);
         !pair && unit.now() < next;) {
      unit.pump(500);
      pair = shown("/b.png", &b) && shifted();
    }
  }
  ASSERT_TRUE(pair) << "no later screen showed the picture moved left by whole columns\n" << unit.out() << unit.err();

  // The top of the bottom band: the first non-background row below the fish
  // (from row 260 down, depth lines skipped) of each drawn column, at 8.5 m of 40 ft (12.192 m).
  std::vector<int> tops;
  for (int x = kLeft; x <= kRight; ++x) {
    for (int y = 260; y < 420; ++y) {
      if (band_at(b, x, y, white)) {
        tops.push_back(y);
        break;
      }
    }
  }
  ASSERT_GT(tops.size(), 40u);
  std::nth_element(tops.begin(), tops.begin() + static_cast<long>(tops.size() / 2), tops.end());
  const double expected = 480.0 * 8.5 / 12.192;
  EXPECT_NEAR(tops[tops.size() / 2], expected, 2.0);
}

}  // namespace
