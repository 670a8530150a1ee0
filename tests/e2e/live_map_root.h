// The root of a live-map run in the simulator: the sonar's recorded scene, as
// the build installs it (its soundings are the depths the live map records),
// and a basemap chart around the simulator's waters, so that the chart pane
// draws.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>

#include <gtest/gtest.h>

#include "support/test_paths.h"

namespace torvex_test {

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
