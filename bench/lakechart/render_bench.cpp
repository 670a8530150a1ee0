// A whole lake-chart render through the public calls: ClRenderChart of an
// 800 × 480 picture at heading 37 over our builder's card of a synthetic
// lake at 4 m a pixel, with its label pass. First: a fresh instance each
// time (the render buffer made, the read cache empty); repeated: the same
// instance rendering the same view again.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "bench_heap.h"
#include "lakechart/cl_interface.h"
#include "lakechart/cl_utm.h"

namespace {

// The builder's card, with the program's heap.
const std::string& slot() {
  lakechart_bench::heap_up();
  return lakechart_bench::builder_slot();
}

ClRenderChartParams view() {
  ClRenderChartParams p{};
  double point[2] = {500000.5, 5000000.5};
  ConvertUTMtoLatLon(point, 15, 1);
  p.dblLongitude = point[0];
  p.dblLatitude = point[1];
  p.dblScale = 4.0;
  p.bIsNorthUp = FALSE;
  p.iHeadingRotation = 37;
  p.iWantDepthColors = 1;
  p.iWantContourLines = 1;
  return p;
}

void render(ClInstanceHandle h, std::vector<unsigned char>* pixels) {
  ClRenderChartParams p = view();
  ClBitmap bm{800, 480, pixels->data()};
  if (ClRenderChart(h, &p, &bm, nullptr, nullptr) != clError_Success) std::abort();
  benchmark::DoNotOptimize(pixels->data());
  benchmark::ClobberMemory();
}

void BM_RenderLakeChartFirst(benchmark::State& state) {
  const std::string& card = slot();
  std::vector<unsigned char> pixels(800 * 480);
  for (auto _ : state) {
    state.PauseTiming();
    ClInstanceHandle h = ClCreateInstance(card.c_str(), nullptr);
    if (h == nullptr) std::abort();
    state.ResumeTiming();
    render(h, &pixels);
    state.PauseTiming();
    ClDestroyInstance(h);
    state.ResumeTiming();
  }
}
BENCHMARK(BM_RenderLakeChartFirst);

void BM_RenderLakeChartRepeated(benchmark::State& state) {
  ClInstanceHandle h = ClCreateInstance(slot().c_str(), nullptr);
  if (h == nullptr) std::abort();
  std::vector<unsigned char> pixels(800 * 480);
  render(h, &pixels);
  for (auto _ : state) render(h, &pixels);
  ClDestroyInstance(h);
}
BENCHMARK(BM_RenderLakeChartRepeated);

}  // namespace
