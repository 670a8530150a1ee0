// Speed of the fishing-spot searches (compare with the page memcpy of this
// program): a species search and an advanced search over a grid of
// 8192 × 10240 positions (the result bitmap's limit) whose lake, an ellipse,
// covers a tenth of it. The cell file (about 134 MB) is written once into a
// temporary root at the start and removed at the end; the time a position is the
// time of one search divided by the grid's positions ("per_position").
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "fishspot/CFishSearch.h"
#include "runtime/path_map.h"
#include "support/temp_root.h"

namespace {

constexpr U32 kWidth = CFS_RESULT_COLUMNS;
constexpr U32 kHeight = CFS_RESULT_POSITIONS;
constexpr double kPositions = static_cast<double>(kWidth) * kHeight;
const char* const kLake = "Bench";

void put16(unsigned char* p, unsigned v) {
  p[0] = static_cast<unsigned char>(v);
  p[1] = static_cast<unsigned char>(v >> 8);
}

// The lake's cells in raster order: distances by delta, a skip record where
// 16 bits do not hold one; fields varied by position.
void write_cells(const std::string& path) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (f == nullptr) std::abort();
  const double k = std::sqrt(0.1 / M_PI);  // area of the ellipse: a tenth of the grid
  const double a = kWidth * k, b = kHeight * k;
  unsigned long long previous = 0;
  bool first = true;
  std::vector<unsigned char> out;
  out.reserve(1 << 20);
  for (U32 row = 0; row < kHeight; ++row) {
    const double dy = (row + 0.5 - kHeight / 2.0) / b;
    if (dy * dy >= 1) continue;
    const double half = a * std::sqrt(1 - dy * dy);
    const U32 from = static_cast<U32>(std::ceil(kWidth / 2.0 - half));
    const U32 to = static_cast<U32>(kWidth / 2.0 + half);
    for (U32 col = from; col < to && col < kWidth; ++col) {
      const unsigned long long pos = static_cast<unsigned long long>(row) * kWidth + col;
      const unsigned long long distance = first ? pos : pos - previous;
      unsigned char rec[16] = {};
      if (distance >= CFS_SKIP_DELTA) {
        unsigned char skip[16] = {0xFF, 0xFF};
        for (int i = 0; i < 4; ++i) skip[2 + i] = static_cast<unsigned char>(distance >> (8 * i));
        out.insert(out.end(), skip, skip + 16);
      } else {
        put16(rec, static_cast<unsigned>(distance));
      }
      const unsigned v = static_cast<unsigned>(pos * 2654435761u >> 7);
      put16(rec + 2, 2 + v % 40);
      for (int i = 4; i < 13; ++i) rec[i] = static_cast<unsigned char>(v >> (i % 7) ^ (v >> 13));
      rec[13] = static_cast<unsigned char>(v >> 3);
      rec[14] = static_cast<unsigned char>(v >> 11);
      rec[15] = static_cast<unsigned char>(v >> 19 & 3);
      out.insert(out.end(), rec, rec + 16);
      previous = pos;
      first = false;
      if (out.size() >= (1u << 20)) {
        std::fwrite(out.data(), 1, out.size(), f);
        out.clear();
      }
    }
  }
  std::fwrite(out.data(), 1, out.size(), f);
  std::fclose(f);
}

test_support::TempRoot* g_root = nullptr;

void lake_up() {
  static bool ready = false;
  if (ready) return;
  ready = true;
  g_root = new test_support::TempRoot();
  const std::string folder = g_root->host(std::string(pcLakePathOnUnit) + "/" + kLake);
  std::filesystem::create_directories(folder);
  write_cells(folder + "/" + kLake + ".dec");
  CFishSearch& e = *CFishSearch::instance();
  std::strcpy(e.m_pcCurrentLakePathName, kLake);
  e.m_u32Width = kWidth;
  e.m_u32Height = kHeight;
  e.m_s32CellSize = 30;
  e.m_bLakeLoaded.store(true);
  e.vClearSearchResult();
  std::atexit([] { delete g_root; });
}

void per_position(benchmark::State& state) {
  // Seconds per position (shown in ns).
  state.counters["per_position"] =
      benchmark::Counter(kPositions, benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_SpeciesSearch8192x10240(benchmark::State& state) {
  lake_up();
  FISH_INFO_SPECIES_SEARCH_INFO info{};
  info.s32SearchInfo = 3;
  info.sSearchInfo[0] = {5, 20, 2, 9, 0, 15, 1, 4, CS_DROP_OFFS, 3, 0, 4};
  info.sSearchInfo[1] = {10, 30, 0, 15, 4, 12, 0, 15, CS_SHORELINE, 5, 1, 3};
  info.sSearchInfo[2] = {0, 8, 0, 15, 0, 15, 0, 15, CS_PROXIMITY_TYPE_NS, 0, 0, 15};
  CFishSearch& e = *CFishSearch::instance();
  for (auto _ : state) {
    if (!e.bSearchSpieces(&info)) state.SkipWithError("search failed");
    benchmark::DoNotOptimize(e.s32GetMatchingCount());
  }
  per_position(state);
}
BENCHMARK(BM_SpeciesSearch8192x10240)->Unit(benchmark::kMillisecond);

void BM_AdvancedSearch8192x10240(benchmark::State& state) {
  lake_up();
  CAdvancedSearchData a{};
  a.bInlets = a.bMainLakeChannel = 1;
  a.s32DepthEnum = CS_DEPTH_LGB_BETWEEN;
  a.s32DepthLower = 8;
  a.s32DepthHigher = 30;
  a.bGradual = a.bModerate = 1;
  a.s32Season = 2;
  a.s32TimeOfDay = 2;
  a.s32SunExposure = 1;
  a.s32ProximityEnum = 1;
  a.s32ProximityDistance = 250;
  a.s32ProximitySearchType = CS_POINTS;
  a.bPointsHumps = a.bLedgesLips = 1;
  CFishSearch& e = *CFishSearch::instance();
  for (auto _ : state) benchmark::DoNotOptimize(e.s32AdvancedSearch(&a));
  per_position(state);
}
BENCHMARK(BM_AdvancedSearch8192x10240)->Unit(benchmark::kMillisecond);

}  // namespace
