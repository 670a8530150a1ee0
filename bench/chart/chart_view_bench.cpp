// The chart pane's redraw on a full 800 x 480 pane: from a cached image that
// covers the pane (the image choice, the placement of 800 x 480 pixels and
// the saved picture), and from the saved picture alone when nothing changed
// (one page copy back). Given as ratios to a memcpy of one 768,000-byte page.
// The chart pane runs in the benchmark's main thread with the in-house
// source, which needs no chart-cache jump buffer.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <mutex>
#include <vector>

#include "../support/services.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "chart/t_chart_view.h"
#include "chart/u_chart_generic.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "runtime/l_mutex.h"
#include "vendorkit/gr_graphics.h"

namespace {

constexpr POINT kBoat{500000, 500000};
constexpr S32 kScale = 14;

std::vector<U32> s_pixels(static_cast<size_t>(SCREEN_PIXELS_WIDE * SCREEN_PIXELS_HIGH / 2));
BITMAP s_bitmap{};
WINDOW_SPECIFICATION s_spec{};

// The services, the items of a fixed boat, and one covering image of one
// metre a pixel centred on it. Registered before the fast map's benchmark,
// whose set-up starts the services again with the view task.
void prepare() {
  bench_support::start_service_tables();
  H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), 1, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), kBoat.y, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ILON"), kBoat.x, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), 0.0f, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SCOR"), 0, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("SNCS"), kScale, P_NORMAL);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
  t_chart::s_bChartsAvailable.store(TRUE);
  T_CHART_vSetupChartImages();
  CHART_IMAGE* p = T_CHART_pGetUnusedChartImage();
  p->MapContext = MAPCONTEXT2{};
  p->MapContext.sMapHeader.slRightInMercatorMeters = 1000000;
  p->MapContext.sMapHeader.slTopInMercatorMeters = 1000000;
  p->MapContext.sMapHeader.slResolutionX = 1000000;
  p->MapContext.sMapHeader.slResolutionY = 1000000;
  p->ptCenterRel = kBoat;
  gr_ResetRotationContext(&p->RotContext);
  p->nChartRotation = 0;
  p->nChartScale = kScale;
  p->nPixelsPerMMM = 1 << 20;
  p->bRenderComplete = TRUE;
  std::memset(p->PathID, 0, sizeof p->PathID);
  p->Chart_Type = CHART_TYPE_MAIN;
  p->bChartView = TRUE;
  p->dTovrneScaleAdjustment = 1.0;
  std::fill(p->pBitmap->pBuffer, p->pBitmap->pBuffer + CHART_IMAGE_BYTES / 4, 0x12345678u);
  G_BUFFERS_pCreateBitmap(SCREEN_PIXELS_WIDE, SCREEN_PIXELS_HIGH, &s_bitmap, s_pixels.data());
  s_spec.currentLayer = CHART_VIEW_PRIORITY;
  s_spec.activeWindow = SPLIT_FULL_WINDOW;
  s_spec.drawWindowType = SPLIT_FULL_WINDOW;
  s_spec.drawWindow = WINDOW_LOCATION{0, SCREEN_PIXELS_HIGH - 1, SCREEN_PIXELS_WIDE - 1, 0};
  T_CHART_vDrawChartView(&s_bitmap, &s_spec);
  if (s_stateMain.eSavedBitmapState != SBS_COMPLETE) std::abort();
}

void once() {
  static std::once_flag flag;
  std::call_once(flag, prepare);
}

void BM_ChartRedrawFromCoveringImage(benchmark::State& state) {
  once();
  for (auto _ : state) {
    // New content in the cache: the pane places the image again.
    s_stateMain.bBitmapUpdateAvailable.store(TRUE);
    T_CHART_vDrawChartView(&s_bitmap, &s_spec);
    benchmark::DoNotOptimize(s_pixels.data());
  }
  if (s_stateMain.eSavedBitmapState != SBS_COMPLETE) state.SkipWithError("the image was not placed");
}
BENCHMARK(BM_ChartRedrawFromCoveringImage)->Unit(benchmark::kMicrosecond);

void BM_ChartRedrawFromSavedPicture(benchmark::State& state) {
  once();
  s_stateMain.bBitmapUpdateAvailable.store(FALSE);
  for (auto _ : state) {
    T_CHART_vDrawChartView(&s_bitmap, &s_spec);
    benchmark::DoNotOptimize(s_pixels.data());
  }
  if (s_stateMain.eSavedBitmapState != SBS_COMPLETE) state.SkipWithError("the picture was not kept");
}
BENCHMARK(BM_ChartRedrawFromSavedPicture)->Unit(benchmark::kMicrosecond);

}  // namespace
