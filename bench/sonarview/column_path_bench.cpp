// The column path: one T_N_HISTORY_vAddColumns call of the 200 kHz beam
// after a ping of 89,000 samples (the deepest ping) landed in its
// accumulator, on the 2D view at 0..60 m with the depth line on: the store
// column reduced 44 to one, the display column resampled to 480 rows,
// coloured and written into the history ring. The ping's placing into the
// accumulator is outside the timing. The yardstick is this program's page
// memcpy (BM_MemcpyPage, bench/support/page_memcpy.cpp): divide the two times.
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <vector>

#include "runtime/h_database.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/system_states.h"
#include "sonar/t_n_process_acc.h"
#include "sonarview/t_n_history.h"

namespace {

constexpr U32 kSamples = 89000;

// A water column of weak echoes, a strong bottom at 25 m, weaker below.
std::vector<U8> make_ping() {
  std::vector<U8> s(kSamples);
  const U32 bottom = static_cast<U32>(25.0 * 2000000.0 / 1463.0 / 26.0);
  for (U32 i = 0; i < kSamples; ++i) s[i] = static_cast<U8>(i < bottom ? (i * 7) % 60 : 200 - (i - bottom) % 50);
  return s;
}

void set_up_once() {
  static const bool ready = [] {
    TASK_Init();
    MUTEX_Init();
    SEMA_Init();
    MEM_Init();
    H_DATABASE_vInit();
    H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_NORMAL_RUN, P_NORMAL);
    T_N_HISTORY_vInitialiseSonarWindows();
    vInitializeAccumulators();
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(v * 257);
    BackGroundColor.store(0xFFFF);
    s_bDrawDepthLine.store(TRUE);
    return true;
  }();
  if (!ready) std::abort();
}

void BM_AddColumns89000(benchmark::State& state) {
  set_up_once();
  s_beamSelect = BEAM_200KHZ;
  CurrentView = SONAR_VIEW_PRIORITY;
  vSetupSonarWindows();
  SONAR_WINDOW& w = SonarViewInfo.Window[0];
  w.bManualDepthRange = TRUE;
  w.fUpperDisplayedMetres = 0.0f;
  w.fLowerDisplayedMetres = 60.0f;
  w.u32UpperSample = 0;
  w.u32LowerSample = static_cast<U32>(60.0 * 2000000.0 / 1463.0 + 13) / 26;
  w.u32HistoryHeight = SONAR_HISTORY_HEIGHT;
  const std::vector<U8> samples = make_ping();
  PING_DESCRIPTOR p{};
  p.u32NumberOfSamples = kSamples;
  p.fDepthMetres = 25.0f;
  p.bSimulated = TRUE;
  for (auto _ : state) {
    state.PauseTiming();
    vPlaceInAccumulator(BEAM_200KHZ, &p, samples.data(), nullptr);
    state.ResumeTiming();
    T_N_HISTORY_vAddColumns(1, BEAM_200KHZ, 0);
    benchmark::ClobberMemory();
  }
  state.counters["stored_samples"] = TSUStore[BEAM_200KHZ].aTsuStore[0].u32SamplesInStore;
}
BENCHMARK(BM_AddColumns89000)->Unit(benchmark::kMicrosecond);

}  // namespace
