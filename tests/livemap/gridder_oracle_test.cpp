// The gridder against a brute-force oracle on numpy (gridder_oracle.py):
// random sub-tiles of soundings, shoreline and bottom type, every computed
// cell worked out from all points and the weight formula.
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <random>

#include "gridder_env.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

using gridder_test::GridderTest;
using gridder_test::load;
using gridder_test::Pt;

// A sub-tile's worth of points: a few clusters (so that some columns have no
// data), soundings, shoreline points, bottom-type values and points that carry
// only a bottom type.
std::vector<Pt> oracle_points(std::mt19937& rng, int count) {
  std::uniform_int_distribution<S32> pos(-1370, 1370);
  std::uniform_int_distribution<int> kind(0, 19);
  std::uniform_real_distribution<float> dep(0.2F, 60.0F);
  std::uniform_real_distribution<float> hard(0.1F, 6.0F);
  std::uniform_int_distribution<int> spread(100, 1400);
  std::vector<Pt> pts;
  std::array<S32, 6> cx{}, cy{}, cs{};
  for (size_t c = 0; c < cx.size(); ++c) {
    cx[c] = pos(rng);
    cy[c] = pos(rng);
    cs[c] = spread(rng);
  }
  const bool withBT = kind(rng) < 14;
  const bool withShore = kind(rng) < 14;
  for (int i = 0; i < count; ++i) {
    const size_t c = static_cast<size_t>(i) % cx.size();
    std::uniform_int_distribution<S32> off(-cs[c], cs[c]);
    Pt p{std::clamp(cx[c] + off(rng), -1370, 1370), std::clamp(cy[c] + off(rng), -1370, 1370), dep(rng), 0.0F};
    const int k = kind(rng);
    if (withShore && k == 0) p.depth = 0.0F;
    if (withShore && k == 1) p.depth = (i % 2 ? 0.05F : -0.05F);
    if (withBT && k >= 2 && k <= 7) p.bt = hard(rng);
    if (withBT && k == 8) {
      p.depth = -1.0F;  // no depth, a bottom type only
      p.bt = hard(rng);
    }
    pts.push_back(p);
  }
  return pts;
}

TEST_F(GridderTest, ComputedCellsAgreeWithTheBruteForceOracle) {
  test_support::TempRoot folder(test_support::kFolderOnly);
  const std::string path = folder.path() + "/cases.txt";
  std::ofstream cases(path);
  std::mt19937 rng(4133);
  const int counts[] = {1, 40, 300, 1200, 3364, 7562};
  for (const int count : counts) {
    for (int rep = 0; rep < 2; ++rep) {
      const std::vector<Pt> pts = oracle_points(rng, count);
      grid(pts);
      cases << "case " << pts.size() << '\n';
      char line[96];
      for (const Pt& p : pts) {
        std::snprintf(line, sizeof line, "%d %d %.9g %.9g\n", p.x, p.y, static_cast<double>(p.depth),
                      static_cast<double>(p.bt));
        cases << line;
      }
      for (const auto* arr : {&MapGenerator.s16SubArrayA, &MapGenerator.s16SubArrayA_bt}) {
        for (S32 kx = 0; kx < MAPGENERATOR_SUB_SIZE; ++kx) {
          for (S32 ky = 0; ky < MAPGENERATOR_SUB_SIZE; ++ky) cases << (*arr)[kx][ky] << ' ';
        }
        cases << '\n';
      }
    }
  }
  cases.close();
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/livemap/gridder_oracle.py " + path + " 2>&1";
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  EXPECT_EQ(report, "");
}

}  // namespace
