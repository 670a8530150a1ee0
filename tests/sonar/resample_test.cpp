// Resampling of sample columns: the given cases, the reads that must never
// happen, the wide spans, and random columns against numpy (np.interp for a
// stretch, np.add.reduceat over the same spans for a shrink).
#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "sonar/s_fresample.h"
#include "support/command_output.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/test_paths.h"

namespace {

std::vector<U8> resample(const std::vector<U8>& in, U32 L, U32 E, U32 M) {
  std::vector<U8> out(M, 0xAA);
  S_FRESAMPLE_vFastResample(in.data(), L, E, out.data(), M);
  return out;
}

TEST(Resample, EqualLengthsCopyTheRealSamplesAndZeroTheRest) {
  const std::vector<U8> in = {9, 8, 7, 6, 5};
  EXPECT_EQ(resample(in, 5, 3, 5), (std::vector<U8>{9, 8, 7, 0, 0}));
  EXPECT_EQ(resample(in, 5, 5, 5), in);
  EXPECT_EQ(resample(in, 5, 9, 5), in);
}

TEST(Resample, StretchInterpolatesBetweenNeighbours) {
  const std::vector<U8> in = {0, 80, 160, 240};
  const std::vector<U8> out = resample(in, 4, 4, 8);
  EXPECT_EQ(std::vector<U8>(out.begin(), out.begin() + 7), (std::vector<U8>{0, 40, 80, 120, 160, 200, 240}));
  EXPECT_EQ(out[7], 240);  // past the last real sample: that sample
}

TEST(Resample, StretchBeyondTheRealDataRepeatsTheLastSampleOnceThenZeros) {
  // 4 nominal samples, 2 real, to 8: positions 0, .5, 1, 1.5, 2 (the first
  // at the end of the real data, where the run stops), then the repeat.
  const std::vector<U8> in = {100, 200, 0xEE, 0xEE};
  const std::vector<U8> out = resample(in, 4, 2, 8);
  EXPECT_EQ(out, (std::vector<U8>{100, 150, 200, 200, 200, 200, 0, 0}));
}

TEST(Resample, ShrinkAveragesEachSpan) {
  std::vector<U8> in(10);
  for (U8 i = 0; i < 10; ++i) in[i] = i;
  EXPECT_EQ(resample(in, 10, 10, 2), (std::vector<U8>{2, 7}));
  // Only 4 real samples: one span of them, then zeros.
  EXPECT_EQ(resample(in, 10, 4, 2), (std::vector<U8>{1, 0}));
}

// The input pointer is one past the end of a heap block: any read of it is
// caught by the address sanitizer.
TEST(Resample, NoRealDataGivesZerosWithoutReadingTheInput) {
  auto block = std::make_unique<U8[]>(16);
  const U8* past = block.get() + 16;
  for (const std::array<U32, 2>& lm : {std::array<U32, 2>{100, 10}, {10, 100}, {10, 10}}) {
    std::vector<U8> out(lm[1], 0xAA);
    S_FRESAMPLE_vFastResample(past, lm[0], 0, out.data(), lm[1]);
    EXPECT_EQ(out, std::vector<U8>(lm[1], 0)) << lm[0] << " to " << lm[1];
  }
  // Nothing written to an empty output, nothing read for an empty input.
  U8 one = 0xAA;
  S_FRESAMPLE_vFastResample(past, 0, 0, &one, 1);
  EXPECT_EQ(one, 0);
}

TEST(Resample, ReadsStopAtTheRealDataEvenWhenTheWindowIsLonger) {
  // Exactly E bytes on the heap; a window of 1000 nominal samples.
  for (U32 E : {1u, 7u, 300u}) {
    auto block = std::make_unique<U8[]>(E);
    for (U32 i = 0; i < E; ++i) block[i] = static_cast<U8>(50 + i % 100);
    std::vector<U8> out(400), wide(3000);
    S_FRESAMPLE_vFastResample(block.get(), 1000, E, out.data(), 400);
    S_FRESAMPLE_vFastResample(block.get(), 1000, E, wide.data(), 3000);
    EXPECT_EQ(out.back(), 0) << E;
    EXPECT_EQ(wide.back(), 0) << E;
  }
}

// Spans wider than 255 samples: the sum and the count no longer wrap.
TEST(Resample, SpansOfMoreThan255SamplesAverageExactly) {
  struct Case {
    U32 L, M;
  };
  for (const Case& c : {Case{255 * 4, 4}, Case{256 * 4, 4}, Case{257 * 4, 4}, Case{89000, 2}}) {
    std::vector<U8> in(c.L, 200);
    EXPECT_EQ(resample(in, c.L, c.L, c.M), std::vector<U8>(c.M, 200)) << c.L;
  }
  std::vector<U8> in(300, 0);
  for (U32 i = 0; i < 300; ++i) in[i] = static_cast<U8>(i % 2 == 0 ? 255 : 1);
  EXPECT_EQ(resample(in, 300, 300, 1), (std::vector<U8>{128}));
}

TEST(Resample, FindMaxAndAverageOfAnInclusiveRange) {
  const std::vector<U8> v = {3, 9, 4, 250, 1};
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[0], &v[4]), 250);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[1], &v[2]), 9);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[2], &v[2]), 4);
  EXPECT_EQ(S_FRESAMPLE_u8FindMax(&v[3], &v[2]), 0);
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(&v[0], &v[4]), 53);  // 267 / 5
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(&v[0], &v[0]), 3);
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(&v[4], &v[0]), 0);
  const std::vector<U8> wide(1000, 255);
  EXPECT_EQ(S_FRESAMPLE_u8FindAvg(&wide.front(), &wide.back()), 255);
}

std::string hex(const std::vector<U8>& v) {
  static const char* digits = "0123456789abcdef";
  std::string s;
  s.reserve(v.size() * 2);
  for (U8 b : v) {
    s += digits[b >> 4];
    s += digits[b & 15];
  }
  return s;
}

TEST(Resample, RandomColumnsAgreeWithNumpy) {
  test_support::TempRoot dir{test_support::kFolderOnly};
  const std::string path = dir.path() + "/cases.txt";
  std::ofstream cases(path);
  std::mt19937 rng(22);
  const auto pick = [&](U32 lo, U32 hi) { return std::uniform_int_distribution<U32>(lo, hi)(rng); };
  for (int n = 0; n < 300; ++n) {
    const bool stretch = n % 2 == 0;
    const U32 L = stretch ? pick(1, 800) : pick(2, 20000);
    const U32 M = stretch ? pick(L + 1, 2400) : pick(1, L - 1);
    const U32 E = stretch ? L : (n % 3 == 0 ? pick(1, L) : L);
    std::vector<U8> in(L);
    for (U8& b : in) b = static_cast<U8>(pick(0, 255));
    cases << L << ' ' << E << ' ' << M << ' ' << hex(in) << ' ' << hex(resample(in, L, E, M)) << '\n';
  }
  cases.close();
  const std::string cmd =
      std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR + "/tests/sonar/resample_oracle.py " + path;
  std::string report;
  EXPECT_EQ(test_support::command_output(cmd, &report), 0) << report;
  EXPECT_EQ(report, "");
}

}  // namespace
