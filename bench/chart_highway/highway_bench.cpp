// One bird's-eye (highway) render of a dense coastal view: the outer
// Stockholm archipelago at GSHHG's high resolution (its chart made by
// tools/charts before the run, with its navigation aids), seen from a boat
// heading north-east at bird's-eye scale 18. One render is what the view task
// does when the saved picture cannot be reused: the chart choice, the land
// pass (filled in perspective), the grid and the land lines with the
// navigation aids, into an 800 x 480 pane. Given as a ratio to a memcpy of
// one 768,000-byte page. The render runs in the view task, whose chart-cache
// jump buffer it arms.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/ratio_main.h"
#include "../support/region_chart.h"
#include "../support/services.h"
#include "chart/t_chart_convert.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_highway.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "navdata/nv_math.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/vendor_kit.h"

namespace {

constexpr SINT kW = 800, kH = 480;
constexpr S32 kScale = 18;

std::array<TASK_PARAM, ntasks> s_tasks{};
S32 s_bestStep = 0;
MAPCONTEXT2 s_map;
NAV_VIEW_INFO s_view;
std::array<COLOR, static_cast<size_t>(kW* kH)> s_pixels;
std::array<COLOR, GR_PALETTE_ENTRIES> s_palette;

std::atomic<int> s_requests{0};
std::atomic<int> s_done{0};
std::atomic<bool> s_stop{false};
double s_seconds = 0;
long s_drawn = 0;

// One render as the view draws it afresh.
void render() {
  std::fill(s_pixels.begin(), s_pixels.end(), COLOR{0});
  T_CHART_vInitializeMapContext(&s_map, 2048, 1536);
  if (T_CHART_eChooseView(CHART_FILETYPE_VC2, kScale - 2, &s_view.ptOffsetCenterMM, &s_map, &s_view.ptCenterRel, 8,
                          nullptr, nullptr, FALSE) != VENDOR_OK) {
    std::abort();
  }
  T_CHART_eRenderPerspectiveLand(&s_map, &s_view);
  T_CHART_vRenderPerspectiveLatLonLines(&s_view);
  T_CHART_eRenderPerspectiveLandLineAndNavaids(&s_map, &s_view, TRUE, TRUE);
}

void view_task() {
  int served = 0;
  while (!s_stop.load()) {
    if (s_requests.load() == served) {
      std::this_thread::yield();
      continue;
    }
    ++served;
    const auto start = std::chrono::steady_clock::now();
    render();
    s_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s_drawn = static_cast<long>(std::count_if(s_pixels.begin(), s_pixels.end(), [](COLOR c) { return c != 0; }));
    s_done.store(served);
  }
}

}  // namespace

void bench_support::before_run() {
  const std::string path = bench_support::make_region_chart("highway", &s_stop);

  for (TASK_PARAM& row : s_tasks) row = TASK_PARAM{16384, 100, nullptr};
  s_tasks[VIEWTASK - 1].TParamStartFunction = view_task;
  TASK_vSetTable(s_tasks.data());
  bench_support::start_services();
  U_CHART_CACHE_vInit();
  bench_support::open_region_chart(path, &s_bestStep);

  const POSITION centre{59.4, 18.6};
  if (nv_DegrToMeter(&centre, &s_view.ptCenterMM) != NV_OK) std::abort();
  s_view.ptOffsetCenterMM = s_view.ptBoatMM = s_view.ptCenterMM;
  s_view.fHeading = s_view.fBoatHeading = 45.0f;
  s_view.nChartScale = kScale;
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) s_palette[i] = static_cast<COLOR>(0x841 * (i % 31));
  gr_SetColorPalette(s_palette.data());
  plt_InstallPatternsAndBitmaps();
  gr_InitGC(&s_view.GrContext, kW, kH, s_pixels.data());
  gr_SetClipArea(&s_view.GrContext, 0, 0, kW, kH);
  gr_ResetRotationContext(&s_view.RotContext);
  gr_SetRotationAngle(&s_view.RotContext, 45.0);
  T_CHART_vCalculateHighwayParameters(&s_view, 0, kW - 1, BIRDS_EYE_VIEW_PRIORITY);
  s_view.nHorizonMM = 4 * s_view.nEyeOffsetMM;
  if (L_TASK_Start(VIEWTASK) != 0) std::abort();
}

namespace {

void BM_HighwayRenderDenseCoast(benchmark::State& state) {
  for (auto _ : state) {
    const int request = s_requests.fetch_add(1) + 1;
    while (s_done.load() != request) std::this_thread::yield();
    state.SetIterationTime(s_seconds);
  }
  // Pixels the render drew (land, outlines, grid, aids): not an empty view.
  state.counters["drawn"] = static_cast<double>(s_drawn);
}
BENCHMARK(BM_HighwayRenderDenseCoast)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
