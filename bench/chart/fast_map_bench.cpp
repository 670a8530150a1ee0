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

std::string s_folder;
std::array<TASK_PARAM, ntasks> s_tasks{};
std::array<MAPHEADER2, CH2_MAX_MAPS> s_headers{};
MAPDIRECTORY2 s_directory{0, CH2_MAX_MAPS, s_headers.data()};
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

VENDORKIT_HOOKS s_readers;
// The program's chart and view task are set up once for both benchmarks.
std::once_flag s_prepared;

void remove_folder() {
  s_stop = true;
  U_CHART_CACHE_vCloseAllChartFiles();
  std::error_code ignored;
  std::filesystem::remove_all(s_folder, ignored);
}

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
  const char* tmp = std::getenv("TMPDIR");
  std::string pattern = std::string(tmp != nullptr ? tmp : "/tmp") + "/torvex_fast_map_bench_XXXXXX";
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
  bench_support::start_service_tables();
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
