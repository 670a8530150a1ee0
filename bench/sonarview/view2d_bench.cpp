// One refresh of the full-screen 2D view on an 800 x 480 page: the layer
// function copying the 800-column ring, three depth lines with their labels,
// the depth labels, the colour intensity bar and the frequency label; and
// the same with the full re-render from the column stores triggered. The
// yardstick is this program's page memcpy (BM_MemcpyPage,
// bench/support/page_memcpy.cpp): divide the times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "sonarview/t_n_history_view.h"

namespace {

// The 200 kHz store full: 820 columns of a 0..60 m ping reduced four to one.
void fill_store() {
  FULL_SCREEN_TSU& store = TSUStore[BEAM_200KHZ];
  for (U32 k = 0; k < SONAR_HISTORY_COLUMNS; ++k) {
    TSU_STORE_COLUMN& c = store.aTsuStore[k];
    c.u8SampleFactor = 4;
    c.u32SamplesInStore = 1600;
    c.fDepthMetres = 20.0f + static_cast<float>(k % 100) / 10.0f;
    const U32 bottom = static_cast<U32>(c.fDepthMetres * 2000000.0f / 1463.0f / 26.0f / 4.0f);
    for (U32 i = 0; i < c.u32SamplesInStore; ++i) {
      c.au8Data[i] = static_cast<U8>(i < bottom ? (i * 7 + k) % 60 : 200 - (i - bottom) % 50);
    }
    c.u32SmoothedDepthInSamples = bottom * 4;
  }
  store.u32NextFreeColumn = 17;
  store.u32ColumnsInUse = SONAR_HISTORY_COLUMNS;
}

void set_up_once() {
  static const bool ready = [] {
    TASK_Init();
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    H_DATABASE_vInit();
    T_N_HISTORY_vInitialiseSonarWindows();
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(v * 257);
    BackGroundColor.store(0xFFFF);
    fill_store();
    return true;
  }();
  if (!ready) std::abort();
}

struct Page {
  std::vector<U32> buffer = std::vector<U32>(800 * 480 / 2);
  BITMAP header{};
  BITMAP* bitmap = G_BUFFERS_pCreateBitmap(800, 480, &header, buffer.data());
};

// The 2D view on the 200 kHz beam, 0..60 m (0..197 ft), three depth lines,
// the colour bar on, no real-time strip.
WINDOW_SPECIFICATION view_21() {
  s_beamSelect = BEAM_200KHZ;
  CurrentView = NO_VIEW_PRIORITY;
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  SONAR_WINDOW& w = SonarViewInfo.Window[0];
  w.fUpperDisplayedMetres = 0.0f;
  w.fLowerDisplayedMetres = 60.0f;
  w.u32UpperSample = 0;
  w.u32LowerSample = static_cast<U32>(60.0 * 2000000.0 / 1463.0 + 13) / 26;
  w.u32UpperDigits = 0;
  w.u32LowerDigits = 197;
  w.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
  w.ScreenHistory.u16NextFreeColumn = 333;
  w.bTriggerTotalScreenUpdate = FALSE;
  SonarViewInfo.u32DepthLines = 3;
  SonarViewInfo.bColorIntensityBar = TRUE;
  SonarViewInfo.u32RTSWidth = 0;
  WINDOW_SPECIFICATION window{};
  window.currentLayer = SONAR_VIEW_PRIORITY;
  window.drawWindow = {0, 479, 799, 0};
  return window;
}

void BM_FullScreen2DRefresh(benchmark::State& state) {
  set_up_once();
  Page page;
  WINDOW_SPECIFICATION window = view_21();
  for (auto _ : state) {
    T_N_HISTORY_vDrawFullScreenSonar(page.bitmap, &window);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullScreen2DRefresh);

void BM_FullScreen2DRefreshWithRedraw(benchmark::State& state) {
  set_up_once();
  Page page;
  WINDOW_SPECIFICATION window = view_21();
  for (auto _ : state) {
    SonarViewInfo.Window[0].bTriggerTotalScreenUpdate = TRUE;
    T_N_HISTORY_vDrawFullScreenSonar(page.bitmap, &window);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_FullScreen2DRefreshWithRedraw);

}  // namespace
