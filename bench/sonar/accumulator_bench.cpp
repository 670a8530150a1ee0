// The hand-over from the process task to the history: placing a full
// 89,000-sample ping in its beam's accumulator (a pass of byte maxima plus
// the A-scope copy) and taking one 480-row column with its 2,048-byte store
// column (the store resampled from the accumulated half, the display column
// from the store), with the page memcpy of this program as the yardstick
// (BM_MemcpyPage, bench/support/page_memcpy.cpp): divide the two times.
#include <benchmark/benchmark.h>

#include <vector>

#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "sonar/t_n_process_acc.h"

namespace {

void set_up_once() {
  static bool done = false;
  if (done) return;
  done = true;
  MUTEX_Init();
  vInitializeAccumulators();
}

void BM_PlaceFullPingAndTakeColumn(benchmark::State& state) {
  set_up_once();
  std::vector<U8> raw(MAX_SAMPLES_PER_PING), display(MAX_SAMPLES_PER_PING);
  U32 rng = 2024;
  for (U8& b : display) {
    rng ^= rng << 13;
    rng ^= rng >> 17;
    rng ^= rng << 5;
    b = static_cast<U8>(rng);
  }
  PING_DESCRIPTOR p{};
  p.Beam = BEAM_200KHZ;
  p.u32NumberOfSamples = MAX_SAMPLES_PER_PING;
  p.pu8RawSonarData = raw.data();
  p.pu8TvgdData = display.data();
  p.u32SamplePeriodMicroSeconds = SAMPLE_PERIOD_MICROSECONDS;
  p.fDepthMetres = 500.0f;
  FISH_TARGET_LIST fish{};
  fish.u8NumberOfTargets = 2;
  fish.target[0].u32DepthInSamples = 1000;
  fish.target[1].u32DepthInSamples = 30000;

  std::vector<U8> store(2048), column(480);
  TSU_STORE_COLUMN tsu{};
  tsu.au8Data = store.data();
  tsu.u32TSUDataLength = 2048;
  FISH_TARGET_LIST taken{};
  BOOLEAN noise = FALSE;
  U32 columns = 0;
  for (auto _ : state) {
    vPlaceInAccumulator(BEAM_200KHZ, &p, display.data(), &fish);
    columns += T_N_PROCESS_eGetDataForDisplay(BEAM_200KHZ, &tsu, column.data(), 0, MAX_SAMPLES_PER_PING, nullptr, 0, 0,
                                              &taken, 480, 0, FALSE, &noise) == ACCUMULATOR_HAD_NEW_DATA;
    benchmark::DoNotOptimize(column.data());
    benchmark::ClobberMemory();
  }
  if (columns != state.iterations()) state.SkipWithError("a take found no new data");
  state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * MAX_SAMPLES_PER_PING);
}
BENCHMARK(BM_PlaceFullPingAndTakeColumn)->Unit(benchmark::kMicrosecond);

}  // namespace
