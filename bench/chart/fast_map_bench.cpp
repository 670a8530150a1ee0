// The fast map of a dense coastal view: the outer Stockholm archipelago at
// GSHHG's high resolution (its chart made by tools/charts before the run),
// seen two steps coarser than the chart so that the whole region's
// shorelines, islets and lakes are in the 1024 x 768 view. The chart is read
// through the chart-file block cache, as in the unit, and the map is drawn in
// the view task (whose chart-cache jump buffer it arms), slice after slice
// until complete, and one slice alone. Given as ratios to a memcpy of one
// 768,000-byte page;
// the counter "slices" is the number of 100 ms slices one map takes.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>

#include "../support/region_chart.h"
#include "../support/services.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "navdata/nv_math.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "vendorkit/gr_graphics.h"

namespace {

constexpr SINT kW = 1024, kH = 768;

std::array<TASK_PARAM, ntasks> s_tasks{};
S32 s_bestStep = 0;
MAPCONTEXT2 s_map;
NAV_VIEW_INFO s_view;
std::array<COLOR, static_cast<size_t>(kW* kH)> s_pixels;
std::array<COLOR, GR_PALETTE_ENTRIES> s_palette;

// The hand-over to the view task: a request, then its time and slices.
std::atomic<int> s_requests{0};
std::atomic<int> s_done{0};
std::atomic<bool> s_stop{false};
// Requests for the first slice only (the pane's first redraw of a fast map).
std::atomic<bool> s_oneSlice{false};
double s_seconds = 0;
int s_slices = 0;

// The program's chart and view task are set up once for both benchmarks.
std::once_flag s_prepared;

// The view task: one whole fast map per request.
void view_task() {
  int served = 0;
  while (!s_stop.load()) {
    if (s_requests.load() == served) {
      std::this_thread::yield();
      continue;
    }
    ++served;
    std::fill(s_pixels.begin(), s_pixels.end(), COLOR{0});
    const auto start = std::chrono::steady_clock::now();
    int slices = 1;
    BOOLEAN more = FALSE;
    if (s_oneSlice.load()) {
      T_CHART_eRenderFastMap(&s_map, &s_view, FALSE);
    } else {
      while (T_CHART_eRenderFastMap(&s_map, &s_view, more) == 0x8100u) {
        more = TRUE;
        ++slices;
      }
    }
    s_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s_slices = slices;
    s_done.store(served);
  }
}

// The chart, the view task and the view, once, at the first run (the
// program's set-up belongs to the cache's benchmark, whose cache this one
// shares: one more file in it).
void prepare() {
  const std::string path = bench_support::make_region_chart("fast_map", &s_stop);

  for (TASK_PARAM& row : s_tasks) row = TASK_PARAM{16384, 100, nullptr};
  s_tasks[VIEWTASK - 1].TParamStartFunction = view_task;
  TASK_vSetTable(s_tasks.data());
  bench_support::start_service_tables();
  bench_support::open_region_chart(path, &s_bestStep);

  const POSITION centre{59.4, 18.6};
  POINT mm{};
  if (nv_DegrToMeter(&centre, &mm) != NV_OK) std::abort();
  if (T_CHART_eChooseView(CHART_FILETYPE_VC2, s_bestStep + 2, &mm, &s_map, &s_view.ptCenterRel, 6, nullptr, nullptr,
                          FALSE) != VENDOR_OK) {
    std::abort();
  }
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) s_palette[i] = static_cast<COLOR>(0x841 * (i % 31));
  gr_SetColorPalette(s_palette.data());
  gr_InitGC(&s_view.GrContext, kW, kH, s_pixels.data());
  gr_ResetRotationContext(&s_view.RotContext);
  s_view.CenterOffset = POINT{kW / 2, kH / 2};
  if (L_TASK_Start(VIEWTASK) != 0) std::abort();
}

void BM_FastMapDenseCoast(benchmark::State& state) {
  std::call_once(s_prepared, prepare);
  for (auto _ : state) {
    const int request = s_requests.fetch_add(1) + 1;
    while (s_done.load() != request) std::this_thread::yield();
    state.SetIterationTime(s_seconds);
  }
  state.counters["slices"] = s_slices;
}
BENCHMARK(BM_FastMapDenseCoast)->UseManualTime()->Unit(benchmark::kMillisecond);

// One slice of the same map: what a redraw that starts the fast map spends
// in it (at most about 100 ms, less when the map ends first).
void BM_FastMapSlice(benchmark::State& state) {
  std::call_once(s_prepared, prepare);
  s_oneSlice = true;
  for (auto _ : state) {
    const int request = s_requests.fetch_add(1) + 1;
    while (s_done.load() != request) std::this_thread::yield();
    state.SetIterationTime(s_seconds);
  }
  s_oneSlice = false;
}
BENCHMARK(BM_FastMapSlice)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
