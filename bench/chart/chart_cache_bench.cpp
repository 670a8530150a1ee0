// Speed of the kit's byte reads through the chart-file block cache (compare
// with the page memcpy of this program): on the memo (the block read last),
// across cached blocks (each read in another block than the one before: a
// hash-chain lookup) and on misses (each read a block that is not cached:
// an eviction, a seek and a 16 KiB read of a file the host has in memory).
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/u_chart_cache.h"
#include "../support/ratio_main.h"

namespace {

constexpr U32 kBlock = U_CHART_CACHE_BLOCK_SIZE;
// One block more than the cache holds: read in turn, every read misses.
constexpr U32 kFileBlocks = U_CHART_CACHE_BLOCKS + 1;

std::string s_folder;
U32 s_id = U_CHART_CACHE_NO_FILE;

void remove_folder() {
  U_CHART_CACHE_vCloseAllChartFiles();
  std::error_code ignored;
  std::filesystem::remove_all(s_folder, ignored);
}

}  // namespace

// A chart file of the cache's size and a block, in a folder of the run's own.
void bench_support::before_run() {
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/torvex_chart_bench_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  s_folder = pattern;
  std::atexit(remove_folder);
  const std::string path = s_folder + "/BENCH.VC2";
  {
    std::FILE* f = std::fopen(path.c_str(), "wb");
    if (f == nullptr) std::abort();
    std::vector<unsigned char> block(kBlock);
    for (U32 b = 0; b < kFileBlocks; ++b) {
      for (U32 i = 0; i < kBlock; ++i) block[i] = static_cast<unsigned char>(b + i);
      if (std::fwrite(block.data(), 1, kBlock, f) != kBlock) std::abort();
    }
    std::fclose(f);
  }
  U_CHART_CACHE_vInit();
  s_id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path.c_str(), CHART_FILETYPE_VC2);
  if (s_id == U_CHART_CACHE_NO_FILE) std::abort();
}

namespace {

void BM_ChartByteOnMemo(benchmark::State& state) {
  CHARTCONTEXT2 c{static_cast<SINT>(s_id), 0};
  for (auto _ : state) {
    benchmark::DoNotOptimize(ch2_ReadByte(&c));
    c.Address &= kBlock - 1;  // stay in block 0
  }
}
BENCHMARK(BM_ChartByteOnMemo);

void BM_ChartByteAcrossBlocks(benchmark::State& state) {
  // 64 cached blocks, each read in the next one.
  constexpr U32 kBlocks = 64;
  U32 n = 0;
  for (auto _ : state) {
    CHARTCONTEXT2 c{static_cast<SINT>(s_id), (n % kBlocks) * kBlock + (n / kBlocks) % kBlock};
    benchmark::DoNotOptimize(ch2_ReadByte(&c));
    ++n;
  }
}
BENCHMARK(BM_ChartByteAcrossBlocks);

void BM_ChartByteOnMiss(benchmark::State& state) {
  U32 block = 0;
  for (auto _ : state) {
    CHARTCONTEXT2 c{static_cast<SINT>(s_id), block * kBlock};
    benchmark::DoNotOptimize(ch2_ReadByte(&c));
    block = (block + 1) % kFileBlocks;
  }
}
BENCHMARK(BM_ChartByteOnMiss);

}  // namespace
