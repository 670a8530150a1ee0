// What the live map's end-to-end tests share: the root of a run in the
// simulator, and what the chart pane shows of the map.
#pragma once

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/png_decode.h"
#include "support/test_paths.h"

namespace torvex_test {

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

inline std::vector<std::uint32_t> bar_colours(const test_support::DecodedPng& img) {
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

inline Patch patch_of(const test_support::DecodedPng& img) {
  Patch p;
  if (img.width != 800) return p;
  const std::vector<std::uint32_t> colours = bar_colours(img);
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
inline int dark_in(const test_support::DecodedPng& img, const Patch& p) {
  if (p.pixels == 0) return 0;
  return test_support::count_pixels(img, p.left, p.top, p.right, p.bottom, [](std::uint32_t c) {
    return ((c >> 16) & 0xFF) < 0x40 && ((c >> 8) & 0xFF) < 0x40 && (c & 0xFF) < 0x40;
  });
}

// The root of a live-map run in the simulator: the sonar's recorded scene, as
// the build installs it (its soundings are the depths the live map records),
// and a basemap chart around the simulator's waters, so that the chart pane
// draws.
inline void make_live_map_root(const std::string& root) {
  std::filesystem::create_directories(root + "/usr/torvex");
  std::filesystem::copy(std::filesystem::path(TORVEX_BINARY_DIR) / "root/usr/torvex/SONARSIM",
                        root + "/usr/torvex/SONARSIM", std::filesystem::copy_options::recursive);
  const std::string chart = root + "/usr/torvex/VENDOR/CHARTS/TVWH01.VC2";
  std::filesystem::create_directories(std::filesystem::path(chart).parent_path());
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                         "/tools/charts/make_charts.py region " + chart +
                         " --bbox -80.4 25.6 -80.1 25.8 --resolution high >/dev/null 2>&1")
                            .c_str()),
            0);
}

}  // namespace torvex_test
