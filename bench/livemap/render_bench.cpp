// Speed of the live map's pictures (compare with the page memcpy of this
// program): a full redraw of the depth picture from a full grid with contours
// and labels, an incremental redraw after one local update of the gridder,
// and a full redraw of the bottom-type picture.
#include <benchmark/benchmark.h>

#include <cmath>

#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_render.h"
#include "../support/services.h"
#include "rolling_map.h"

namespace {

constexpr double kLat = 45.0;
constexpr double kLong = 10.0;

// A whole map of rolling bottom 1 … 25 m with bottom types, and both panes ready.
void start() {
  static bool started = false;
  if (started) return;
  started = true;
  bench_support::start_service_tables();
  bench_livemap::fill_rolling_map();
  const S16 last[4] = {400, 603, 400, 603};  // one sub-tile
  std::copy_n(last, 4, MWShmGrid.s16UpdateRangeLast);
  U_MAPGENERATOR_vInitMapWeaverRendering();
  MWL_OVERLAY* p = &MapWeaverRenderingOverlay;
  U_MAPGENERATOR_bInitMwlOverlay(p, reinterpret_cast<char*>(pMapWeaverOverlay));
  p->dScale = p->dScale2 = 0.7;
  p->dChartCenterLat = kLat;
  p->dChartCenterLong = kLong;
  p->s32ScreenW = 800;
  p->s32ScreenH = 480;
  p->u32CurrentDepthUnit = U_METRES;
  U_MAPGENERATOR_bInitBtOverlay(&BTRenderingOverlay, reinterpret_cast<char*>(pBTOverlay));
  BTRenderingOverlay.m_s32BTBHMinRange = 0;
  BTRenderingOverlay.m_s32BTBHMaxRange = 8;
}

void BM_DepthPictureFullRedraw(benchmark::State& state) {
  start();
  MWL_OVERLAY* p = &MapWeaverRenderingOverlay;
  for (auto _ : state) {
    MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 2;  // a jump: drawn in full, labels searched again
    U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, FALSE);
    benchmark::DoNotOptimize(p->ps32MapWeaverBuffer[800 * 1600 + 800]);
  }
}
BENCHMARK(BM_DepthPictureFullRedraw)->Unit(benchmark::kMillisecond);

void BM_DepthPictureAfterLocalUpdate(benchmark::State& state) {
  start();
  MWL_OVERLAY* p = &MapWeaverRenderingOverlay;
  U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, FALSE);
  for (auto _ : state) {
    MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 1;  // one sub-tile placed
    U_MAPGENERATOR_bUpdateMWLBufferResample_V2(p, FALSE);
    benchmark::DoNotOptimize(p->ps32MapWeaverBuffer[800 * 1600 + 800]);
  }
}
BENCHMARK(BM_DepthPictureAfterLocalUpdate)->Unit(benchmark::kMillisecond);

void BM_BottomTypeFullRedraw(benchmark::State& state) {
  start();
  for (auto _ : state) {
    MWShmGrid.u32SequencyNo = MWShmGrid.u32SequencyNo + 2;
    U_MAPGENERATOR_bUpdateBTBuffer(&BTRenderingOverlay, FALSE);
    benchmark::DoNotOptimize(pBTOverlay[512 * 1024 + 512]);
  }
}
BENCHMARK(BM_BottomTypeFullRedraw)->Unit(benchmark::kMillisecond);

}  // namespace
