// Speed of the lake-chart picture steps of a render (compare with the page
// memcpy of this program): the rotate-copy of the 932 × 932 render buffer
// into an 800 × 480 view at 37 degrees, and one 256 × 256 tile stretched to
// 300 × 300 into the render buffer (the 14-bit enlargement with its colour
// lookups).
#include <benchmark/benchmark.h>

#include <array>
#include <cstdint>
#include <cstdlib>
#include <random>
#include <vector>

#include "bench_heap.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_stretch.h"

namespace {

constexpr int kSide = 932;

using lakechart_bench::heap_up;

void fill_buffer(BmBitmap* bm) {
  if (BmCreate(bm, kSide, kSide, nullptr) == FALSE) std::abort();
  std::mt19937 rng(5);
  for (int i = 0; i < kSide * kSide; ++i) bm->pData[i] = static_cast<unsigned char>(rng() % 40);
}

void BM_RotateCopyView37(benchmark::State& state) {
  heap_up();
  BmBitmap src;
  fill_buffer(&src);
  std::vector<unsigned char> view(800 * 480);
  for (auto _ : state) {
    BmRotateCopy(&src, kSide / 2, kSide / 2, 37, view.data(), 800, 480);
    benchmark::DoNotOptimize(view.data());
    benchmark::ClobberMemory();
  }
  BmDestroy(&src);
}
BENCHMARK(BM_RotateCopyView37);

void BM_StretchTile256To300(benchmark::State& state) {
  heap_up();
  ClInstance inst{};
  fill_buffer(&inst.renderBuffer);
  std::array<unsigned char, 1024> quads{};
  for (int s = 0; s < 256; ++s) {
    quads[4 * s] = static_cast<unsigned char>(s);
    quads[4 * s + 1] = static_cast<unsigned char>(s * 3);
    quads[4 * s + 2] = static_cast<unsigned char>(s * 7);
  }
  std::vector<unsigned char> tile(256 * 256);
  std::mt19937 rng(9);
  for (auto& p : tile) p = static_cast<unsigned char>(rng() % 24);
  for (auto _ : state) {
    StretchQVBits(&inst, 300, 300, 300, 300, 0, 0, 256, 256, tile.data(), 256, 256, 256, quads.data());
    benchmark::DoNotOptimize(inst.renderBuffer.pData);
    benchmark::ClobberMemory();
  }
  BmDestroy(&inst.renderBuffer);
}
BENCHMARK(BM_StretchTile256To300);

}  // namespace
