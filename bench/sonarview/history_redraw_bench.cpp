// The total redraw of a sonar window: 800 columns re-rendered from the
// column stores at the window's range (480 rows each), for a single 2D beam
// and for the composite of the two 2D beams, with the bottom drawn black and
// the depth line on. The yardstick is this program's page memcpy
// (BM_MemcpyPage, bench/support/page_memcpy.cpp): divide the two times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <cstring>

#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "sonarview/t_n_history.h"

namespace {

// The stores of slots 0 and 1 full: 820 columns of a 0..60 m ping reduced
// four to one (about 1,600 stored samples), a bottom that wanders between
// 20 and 30 m, a water column of weak echoes and a strong bottom.
void fill_stores() {
  for (BEAM slot : {BEAM_LOW_FREQUENCY, BEAM_200KHZ}) {
    FULL_SCREEN_TSU& store = TSUStore[slot];
    for (U32 k = 0; k < SONAR_HISTORY_COLUMNS; ++k) {
      TSU_STORE_COLUMN& c = store.aTsuStore[k];
      c.u8SampleFactor = 4;
      c.u32SamplesInStore = 1600;
      c.fDepthMetres = 20.0f + static_cast<float>(k % 100) / 10.0f;
      const U32 bottom = static_cast<U32>(c.fDepthMetres * 2000000.0f / 1463.0f / 26.0f / 4.0f);
      for (U32 i = 0; i < c.u32SamplesInStore; ++i) {
        c.au8Data[i] = static_cast<U8>(i < bottom ? (i * 7 + k + slot * 13) % 60 : 200 - (i - bottom) % 50);
      }
      c.bNoiseTooHighForBlend = (k % 7 == 0) ? TRUE : FALSE;
      c.u32SmoothedDepthInSamples = bottom * 4;
    }
    store.u32NextFreeColumn = 17;
    store.u32ColumnsInUse = SONAR_HISTORY_COLUMNS;
  }
}

// The service tables, the stores and the two windows, once; no task runs.
void set_up_once() {
  static const bool ready = [] {
    TASK_Init();
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    H_DATABASE_vInit();
    T_N_HISTORY_vInitialiseSonarWindows();
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(v * 257);
    StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_BOTTOM_BLACK;
    BackGroundColor.store(0xFFFF);
    s_bDrawDepthLine.store(TRUE);
    fill_stores();
    return true;
  }();
  if (!ready) std::abort();
}

// The main window on a 2D view with the slot given, 0..60 m.
SONAR_WINDOW* window_on(BEAM slot) {
  s_beamSelect = slot;
  CurrentView = SONAR_VIEW_PRIORITY;
  vSetupSonarWindows();
  SONAR_WINDOW& w = SonarViewInfo.Window[0];
  w.fUpperDisplayedMetres = 0.0f;
  w.fLowerDisplayedMetres = 60.0f;
  w.u32UpperSample = 0;
  w.u32LowerSample = static_cast<U32>(60.0 * 2000000.0 / 1463.0 + 13) / 26;
  w.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
  w.ScreenHistory.u16NextFreeColumn = 333;
  return &w;
}

void BM_TotalScreenUpdateSingleBeam800(benchmark::State& state) {
  set_up_once();
  const SONAR_WINDOW* w = window_on(BEAM_200KHZ);
  for (auto _ : state) {
    vTotalScreenUpdate(w, SONAR_HISTORY_HEIGHT, SONAR_HISTORY_RING_WIDTH, POST_PROCESS_BOTTOM_BLACK, FALSE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TotalScreenUpdateSingleBeam800);

void BM_TotalScreenUpdateComposite800(benchmark::State& state) {
  set_up_once();
  const SONAR_WINDOW* w = window_on(BEAM_COMPOSITE_2D);
  for (auto _ : state) {
    vTotalScreenUpdate(w, SONAR_HISTORY_HEIGHT, SONAR_HISTORY_RING_WIDTH, POST_PROCESS_BOTTOM_BLACK, FALSE);
    benchmark::ClobberMemory();
  }
}
BENCHMARK(BM_TotalScreenUpdateComposite800);

}  // namespace
