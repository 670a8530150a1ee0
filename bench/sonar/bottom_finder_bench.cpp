// The bottom finder with its threshold curve on a full 89,000-sample ping,
// in time per sample, and the curve on its own.
#include <benchmark/benchmark.h>

#include <vector>

#include "sonar/s_depth.h"
#include "sonar/sonar_services.h"
#include "sonar/sonar_types.h"

namespace {

// No database behind the finder: "SSLD" is missing, as on a unit without a range set.
BOOLEAN no_item(FOURCHARID, U32*, BOOLEAN* valid) {
  if (valid != nullptr) *valid = FALSE;
  return FALSE;
}
BOOLEAN refuse(FOURCHARID, U32, U32) { return FALSE; }
BOOLEAN refuse_all(FOURCHARID, U32, U32, U32, const char* const*, U32) { return FALSE; }
void keep(FOURCHARID, U32*, U32, U32) {}
BOOLEAN no_subscription(FOURCHARID, U32, BOOLEAN, BOOLEAN, BOOLEAN) { return FALSE; }
void nothing(U32) {}
void no_removal(FOURCHARID) {}
constexpr SONAR_DB_OPS kNoDatabase = {no_item, refuse, refuse_all, keep, no_subscription, nothing, no_removal};

// A deep 200 kHz ping: noise and a slowly rising water column, a few fish,
// the bottom at two thirds of the samples and its second return.
struct DeepPing {
  std::vector<U8> raw = std::vector<U8>(MAX_SAMPLES_PER_PING);
  std::vector<U8> tvg = std::vector<U8>(MAX_SAMPLES_PER_PING);
  PING_DESCRIPTOR d{};
  DeepPing() {
    U32 rng = 12345;
    for (U32 i = 0; i < MAX_SAMPLES_PER_PING; ++i) {
      rng ^= rng << 13;
      rng ^= rng >> 17;
      rng ^= rng << 5;
      raw[i] = static_cast<U8>(8 + i / 4000 + (rng & 15));
    }
    const U32 bottom = MAX_SAMPLES_PER_PING * 2 / 3;
    for (U32 i = 0; i < 400; ++i) raw[bottom + i] = static_cast<U8>(230 - i / 4);
    for (U32 i = 0; i < 200 && bottom / 2 * 4 + i < MAX_SAMPLES_PER_PING; ++i) raw[bottom * 4 / 3 + i] = 120;
    for (U32 f : {9000u, 21000u, 40000u}) {
      for (U32 i = 0; i < 30; ++i) raw[f + i] = 150;
    }
    tvg = raw;
    d.Beam = BEAM_200KHZ;
    d.u32NumberOfSamples = MAX_SAMPLES_PER_PING;
    d.pu8RawSonarData = raw.data();
    d.pu8TvgdData = tvg.data();
    d.u32SamplePeriodMicroSeconds = SAMPLE_PERIOD_MICROSECONDS;
    d.u32TransmitFrequencyHertz = 200000;
    d.u8Transducer = 1;
  }
};

void per_sample(benchmark::State& state) {
  state.SetItemsProcessed(static_cast<S64>(state.iterations()) * MAX_SAMPLES_PER_PING);
  // Seconds per sample, shown with its SI prefix ("8.9n" is 8.9 ns a sample).
  state.counters["time_per_sample"] =
      benchmark::Counter(static_cast<double>(MAX_SAMPLES_PER_PING),
                         benchmark::Counter::kIsIterationInvariantRate | benchmark::Counter::kInvert);
}

void BM_FindDepth89000(benchmark::State& state) {
  sonar_svc::set_db_ops(&kNoDatabase);
  S_DEPTH_vReset();
  DeepPing p;
  U32 ms = 0;
  for (auto _ : state) {
    p.d.u32TimeStampMilliSeconds = ms += 100;
    benchmark::DoNotOptimize(S_DEPTH_u32FindDepth(&p.d, 834, 0));
  }
  per_sample(state);
  sonar_svc::set_db_ops(nullptr);
}
BENCHMARK(BM_FindDepth89000)->Unit(benchmark::kMicrosecond);

void BM_ThresholdCurve89000(benchmark::State& state) {
  DeepPing p;
  std::vector<U8> thr(MAX_SAMPLES_PER_PING);
  for (auto _ : state) {
    S_DEPTH_vMedianThresholdDepthDep2018b(&p.d, thr.data(), p.tvg.data());
    benchmark::DoNotOptimize(thr.data());
    benchmark::ClobberMemory();
  }
  per_sample(state);
}
BENCHMARK(BM_ThresholdCurve89000)->Unit(benchmark::kMicrosecond);

}  // namespace
