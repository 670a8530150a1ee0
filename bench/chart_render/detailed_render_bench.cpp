// One detailed render of a coastal view: the outer Stockholm archipelago at
// GSHHG's high resolution (its chart made by tools/charts before the run),
// seen two steps coarser than the chart, every layer on, drawn by the kit's
// layer loop into a 1024 x 768 image in the chart task (whose chart-cache
// jump buffer the render arms), the chart read through the chart-file block
// cache as in the unit. Given as a ratio to a memcpy of one 768,000-byte page;
// the counter "drawn" is the number of pixels not left in the background colour.
//
// A program of its own: the chart task's row of the task table is this
// benchmark's, apart from the view task the fast map's benchmark runs.
#include <benchmark/benchmark.h>

#include <unistd.h>

#include <array>
#include <atomic>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>

#include "../support/ratio_main.h"
#include "../support/region_chart.h"
#include "../support/services.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_convert.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_render.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "navdata/nv_math.h"
#include "runtime/l_task.h"
#include "runtime/lsvc_gen.h"
#include "vendorkit/gr_graphics.h"

namespace {

constexpr SINT kW = 1024, kH = 768;

std::array<TASK_PARAM, ntasks> s_tasks{};
S32 s_bestStep = 0;
MAPCONTEXT2 s_chosen;  // the view as chosen once
MAPCONTEXT2 s_map;     // the render's copy
RESOURCECONTEXT2 s_resources;
NAV_VIEW_INFO s_view;
CHART_IMAGE s_image;
BITMAP s_bitmap;
std::array<COLOR, static_cast<size_t>(kW* kH)> s_pixels;
std::array<COLOR, GR_PALETTE_ENTRIES> s_palette;

// The hand-over to the chart task: a request, then its time and result.
std::atomic<int> s_requests{0};
std::atomic<int> s_done{0};
std::atomic<bool> s_stop{false};
double s_seconds = 0;
ERRORCODE s_result = 0;

// The chart task: one whole detailed render per request.
void chart_task() {
  int served = 0;
  while (!s_stop.load()) {
    if (s_requests.load() == served) {
      std::this_thread::yield();
      continue;
    }
    ++served;
    s_map = s_chosen;
    s_image.nChartScale = CHART_IMAGE_SCALE_SETTING_UP;
    S32 percentage = 0;
    s_pNVI = &s_view;
    s_pChartImage = &s_image;
    const auto start = std::chrono::steady_clock::now();
    s_result = T_CHART_eRenderDetailedMap(&s_map, &s_resources, &s_view, &percentage, CHART_TYPE_MAIN);
    s_seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    s_done.store(served);
  }
}

}  // namespace

// The chart, the services, the chart task and the view, once.
void bench_support::before_run() {
  const std::string path = bench_support::make_region_chart("render", &s_stop);

  for (TASK_PARAM& row : s_tasks) row = TASK_PARAM{16384, 100, nullptr};
  s_tasks[CHARTTASK - 1].TParamStartFunction = chart_task;
  TASK_vSetTable(s_tasks.data());
  bench_support::start_services();
  U_CHART_CACHE_vInit();
  const U32 id = bench_support::open_region_chart(path, &s_bestStep);
  s_resources.iChartId = static_cast<SINT>(id);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);

  const POSITION centre{59.4, 18.6};
  POINT mm{};
  if (nv_DegrToMeter(&centre, &mm) != NV_OK) std::abort();
  T_CHART_vInitializeMapContext(&s_chosen, kW, kH);
  if (T_CHART_eChooseView(CHART_FILETYPE_VC2, s_bestStep + 2, &mm, &s_chosen, &s_view.ptCenterRel, 6, nullptr,
                          nullptr, FALSE) != VENDOR_OK) {
    std::abort();
  }
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) s_palette[i] = static_cast<COLOR>(0x841 * (i % 31));
  gr_SetColorPalette(s_palette.data());
  s_bitmap.pBuffer = reinterpret_cast<U32*>(s_pixels.data());
  s_bitmap.pixels_wide = kW;
  s_bitmap.pixels_high = kH;
  s_bitmap.__u32PixelWidthOfBuffer = kW;
  s_bitmap.__u32PixelHeightOfBuffer = kH;
  s_bitmap.s32ClipRight = kW - 1;
  s_bitmap.s32ClipTop = kH - 1;
  s_view.pBitmap = &s_bitmap;
  s_view.nChartScale = s_bestStep + 2;
  s_view.ptCenterMM = mm;
  s_view.ptOffsetCenterMM = mm;
  gr_InitGC(&s_view.GrContext, kW, kH, s_pixels.data());
  gr_ResetRotationContext(&s_view.RotContext);
  s_view.CenterOffset = POINT{kW / 2, kH / 2};
  s_image.pBitmap = &s_bitmap;
  s_image.bChartView = TRUE;
  if (L_TASK_Start(CHARTTASK) != 0) std::abort();
}

namespace {

void BM_DetailedRenderCoastalView(benchmark::State& state) {
  for (auto _ : state) {
    const int request = s_requests.fetch_add(1) + 1;
    while (s_done.load() != request) std::this_thread::yield();
    if (s_result != VENDOR_OK) state.SkipWithError("the render did not complete");
    state.SetIterationTime(s_seconds);
  }
  // The pixels the last render gave another colour than the background's.
  const COLOR background = s_pixels[0];
  double drawn = 0;
  for (COLOR c : s_pixels) drawn += c != background ? 1 : 0;
  state.counters["drawn"] = drawn;
}
BENCHMARK(BM_DetailedRenderCoastalView)->UseManualTime()->Unit(benchmark::kMillisecond);

}  // namespace
