// The median filter: its comparison trees over every tuple of small values,
// the fast paths on short rows, and every window against scipy's filters.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "runtime/u_median.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace {

using Row = std::vector<U8>;

// Runs the filter into a buffer four bytes longer than the row. The extra bytes hold 0xEE and must
// still do so afterwards, which catches writes past the end; they are cut off before the result is
// returned.
Row filter(const Row& in, U32 window) {
  Row out(in.size() + 4, 0xEE);
  U_MEDIAN_vFilter(in.data(), out.data(), static_cast<U32>(in.size()), window);
  for (size_t i = in.size(); i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "written past the row";
  out.resize(in.size());
  return out;
}

// Five distinct values are enough to form every possible ordering of five arguments, ties
// included, so 125 triples and 3125 quintuples cover each path through the comparisons.
TEST(Median, ComparisonTreesGiveTheSortedMiddle) {
  for (U32 a = 0; a <= 4; ++a)
    for (U32 b = 0; b <= 4; ++b)
      for (U32 c = 0; c <= 4; ++c) {
        std::array<U32, 3> s{a, b, c};
        std::sort(s.begin(), s.end());
        ASSERT_EQ(u32FastMedian3(a, b, c), s[1]) << a << b << c;
        for (U32 d = 0; d <= 4; ++d)
          for (U32 e = 0; e <= 4; ++e) {
            std::array<U32, 5> f{a, b, c, d, e};
            std::sort(f.begin(), f.end());
            ASSERT_EQ(u32FastMedian5(a, b, c, d, e), f[2]) << a << b << c << d << e;
          }
      }
}

// Near an end the window shrinks evenly on both sides, and the end samples are copied. With window
// 7, the row 0 9 1 8 2 7 3 gives 0, then 1 from (0 9 1), 2 from the first five, 3 from all seven,
// 3 from the last five, 3 from (2 7 3), and the final 3. Windows 0 and 1 copy the row.
TEST(Median, ShortRowsTakeTheEdgeRule) {
  const struct {
    U32 window;
    Row in;
    Row out;
  } cases[] = {
      {3, {9}, {9}},
      {3, {9, 1}, {9, 1}},
      {3, {9, 1, 5}, {9, 5, 5}},
      {5, {9}, {9}},
      {5, {9, 1, 5}, {9, 5, 5}},
      {5, {9, 1, 5, 2}, {9, 5, 2, 2}},
      // Six samples: the 7-sample path writes every output.
      {7, {9, 1, 5, 2, 8, 0}, {9, 8, 5, 2, 1, 0}},
      {7, {0, 9, 1, 8, 2, 7, 3}, {0, 1, 2, 3, 3, 3, 3}},
      {0, {3, 1, 2}, {3, 1, 2}},
      {1, {3, 1, 2}, {3, 1, 2}},
      {9, {9, 1, 5}, {9, 5, 5}},
  };
  for (const auto& c : cases) EXPECT_EQ(filter(c.in, c.window), c.out) << "window " << c.window << ", " << c.in.size();
}

TEST(Median, EmptyRowsWriteNothing) {
  U8 out[2] = {0xEE, 0xEE};
  for (U32 w : {0u, 3u, 5u, 7u, 9u}) U_MEDIAN_vFilter(out, out, 0, w);
  EXPECT_EQ(out[0], 0xEE);
}

TEST(Median, SevenSampleWindowKeepsItsValuesSorted) {
  MEDIAN7_WINDOW w{};
  const U8 values[] = {5, 1, 9, 5, 0, 7, 3};
  for (U32 i = 0; i < 7; ++i) U_MEDIAN_vInsert7(&w, i, values[i]);
  U_MEDIAN_vInsert7(&w, 99, 4);  // full: nothing
  ASSERT_EQ(w.u32Count, 7u);
  EXPECT_TRUE(std::is_sorted(w.au8Value, w.au8Value + 7));
  // Sorted, the values are 0 1 3 5 5 7 9, so the median at position 3 is 5.
  EXPECT_EQ(w.au8Value[3], 5);
  // Arguments are the index leaving, the index arriving and its value. The window becomes 0 1 2 3
  // 5 5 7, with median 3 and maximum 7.
  U_MEDIAN_vReplace7(&w, 2, 7, 2);  // the 9 leaves, a 2 comes
  EXPECT_TRUE(std::is_sorted(w.au8Value, w.au8Value + 7));
  // Indices have to move together with their values, or a later replacement would remove the wrong
  // sample.
  EXPECT_EQ(std::count(w.au32Index, w.au32Index + 7, 2u), 0);
  EXPECT_EQ(w.au8Value[6], 7);
  EXPECT_EQ(w.au8Value[3], 3);
  U_MEDIAN_vReplace7(&w, 42, 8, 255);  // no such index: nothing
  EXPECT_EQ(w.au8Value[6], 7);
}

TEST(Median, EveryWindowAgreesWithScipy) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/rows.txt";
  std::ofstream cases(path);
  // A fixed seed, so that a failing row comes back on the next run.
  std::mt19937 rng(123);
  auto pick = [&](int lo, int hi) { return std::uniform_int_distribution<int>(lo, hi)(rng); };
  auto hex = [](const Row& b) {
    std::string s;
    char two[3];
    for (U8 c : b) {
      std::snprintf(two, sizeof two, "%02x", c);
      s += two;
    }
    return s;
  };
  const U32 windows[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 15, 16, 31, 64};
  for (U32 w : windows) {
    for (int n = 0; n < 30; ++n) {
      // Short rows (1 to 12 samples) and long ones; few values, so ties occur.
      const int len = n < 15 ? 1 + n % 12 : pick(13, 400);
      // Every third row uses only the values 0 to 3, which forces many ties.
      const int top = n % 3 == 0 ? 3 : 255;
      Row in(static_cast<size_t>(len));
      for (U8& b : in) b = static_cast<U8>(pick(0, top));
      // One line per case: window, input row and filtered row, the rows as two hex digits per
      // sample.
      cases << w << ' ' << hex(in) << ' ' << hex(filter(in, w)) << '\n';
    }
  }
  // Flushes the rows to disk before the script reads them.
  cases.close();
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/runtime/median_oracle.py " + path;
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  // The script must stay silent as well as exit with 0.
  EXPECT_EQ(report, "");
}

}  // namespace
