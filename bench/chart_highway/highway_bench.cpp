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

std::string s_folder;
std::array<TASK_PARAM, ntasks> s_tasks{};
std::array<MAPHEADER2, CH2_MAX_MAPS> s_headers{};
MAPDIRECTORY2 s_directory{0, CH2_MAX_MAPS, s_headers.data()};
S32 s_bestStep = 0;
MAPCONTEXT2 s_map;
NAV_VIEW_INFO s_view;
std::array<COLOR, static_cast<size_t>(kW* kH)> s_pixels;
std::array<COLOR, GR_PALETTE_ENTRIES> s_palette;
VENDORKIT_HOOKS s_readers;

std::atomic<int> s_requests{0};
std::atomic<int> s_done{0};
std::atomic<bool> s_stop{false};
double s_seconds = 0;
long s_drawn = 0;

void remove_folder() {
  s_stop = true;
  U_CHART_CACHE_vCloseAllChartFiles();
  std::error_code ignored;
  std::filesystem::remove_all(s_folder, ignored);
}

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
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/torvex_highway_bench_XXXXXX";
  if (mkdtemp(pattern.data()) == nullptr) std::abort();
  s_folder = pattern;
  std::atexit(remove_folder);
  const std::string path = s_folder + "/REGION.VC2";
  const std::string cmd = std::string("/usr/bin/python3 ") + TORVEX_SOURCE_PATH +
                          "/tools/charts/make_charts.py region " + path +
                          " --bbox 18.35 59.30 18.85 59.50 --resolution high >/dev/null 2>&1";
  if (std::system(cmd.c_str()) != 0) std::abort();

  for (TASK_PARAM& row : s_tasks) row = TASK_PARAM{16384, 100, nullptr};
  s_tasks[VIEWTASK - 1].TParamStartFunction = view_task;
  TASK_vSetTable(s_tasks.data());
  bench_support::start_services();
  U_CHART_CACHE_vInit();
  const U32 id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MOVINAND, path.c_str(), CHART_FILETYPE_VC2);
  if (id == U_CHART_CACHE_NO_FILE) std::abort();
  s_readers = VENDORKIT_defaultHooks();
  s_readers.ch2_ReadBlock = ::ch2_ReadBlock;
  s_readers.ch2_ReadByte = ::ch2_ReadByte;
  s_readers.ch2_ReadWord = ::ch2_ReadWord;
  s_readers.ch2_ReadLong = ::ch2_ReadLong;
  VENDORKIT_vSetHooks(&s_readers);
  if (ch2_LoadMapDirectory(static_cast<SINT>(id), &s_directory, 0) != VENDOR_OK) std::abort();
  const MAPHEADER2& h = s_headers[0];
  s_bestStep = h.sEnvLim.iMaxOvz + 15 + static_cast<S32>(std::lrint(std::log2(h.fMinField * 0.00026993904776301513)));
  t_chart::s_MapDirectory[id] = &s_directory;
  t_chart::s_nBestChartScale[id] = &s_bestStep;
  t_chart::s_nNumCharts = static_cast<S32>(id) + 1;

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
