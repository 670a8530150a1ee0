// Composing the 932 × 932 depth image of a view (an 800 × 480 target's
// render buffer) from our builder's card of a synthetic lake at 4 m a pixel:
// cold (the read cache and the kept decoded tiles emptied before each
// render, so every index block and record is read and decoded again) and
// warm (repeat renders served by both). The builder (tools/lakecard/lakecard.py) writes the card into a
// folder of its own before the first run.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "bench_heap.h"
#include "lakechart/cl_bitmap.h"
#include "lakechart/cl_card.h"
#include "lakechart/cl_compose.h"
#include "lakechart/cl_fileio.h"
#include "lakechart/cl_heap.h"
#include "lakechart/cl_instance.h"
#include "lakechart/cl_palette.h"
#include "lakechart/cl_tiles.h"

namespace {

constexpr int kSide = 932;

// The card and the instance on the program's heap, once for the program.
ClInstance* card_up() {
  static ClInstance* inst = [] {
    lakechart_bench::heap_up();
    auto* i = static_cast<ClInstance*>(cl_malloc(sizeof(ClInstance)));
    std::memset(i, 0, sizeof(ClInstance));
    std::snprintf(i->szPath, sizeof i->szPath, "%sScMaster/", lakechart_bench::builder_slot().c_str());
    if (BmCreate(&i->renderBuffer, kSide, kSide, nullptr) == FALSE) std::abort();
    if (SCFToQVInit(i, nullptr) == 0) std::abort();
    return i;
  }();
  return inst;
}

void compose(ClInstance* inst) {
  PaletteClear(&inst->renderBuffer.palette);
  BmClear(&inst->renderBuffer, 0);
  double scale = 4.0;
  int dbError = 0;
  if (ShoalcraftToQVlinImage(inst, kSide, kSide, 500000, 5000000, &scale, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, nullptr,
                             nullptr, &dbError) != 1 ||
      dbError != 0) {
    std::abort();
  }
  benchmark::DoNotOptimize(inst->renderBuffer.pData);
  benchmark::ClobberMemory();
}

void BM_ComposeLakeViewCold(benchmark::State& state) {
  ClInstance* inst = card_up();
  for (auto _ : state) {
    state.PauseTiming();
    InitReadBuffer(1);
    EmptyDecodedTiles();
    state.ResumeTiming();
    compose(inst);
  }
}
BENCHMARK(BM_ComposeLakeViewCold);

void BM_ComposeLakeViewWarm(benchmark::State& state) {
  ClInstance* inst = card_up();
  compose(inst);
  for (auto _ : state) compose(inst);
}
BENCHMARK(BM_ComposeLakeViewWarm);

}  // namespace
