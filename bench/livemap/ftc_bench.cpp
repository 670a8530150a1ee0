// Speed of the contour follow (compare with the page memcpy of this program):
// a request that seeds and traces a closed depth line of about 2,600 cells
// around a hollow that fills the whole 1015 × 1015 map, and publishes it. The
// marking pass reads every covered cell and its four neighbours; the tracing
// then visits each cell of the line once.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "livemap/u_livemapper.h"
#include "livemap/u_mapgenerator.h"
#include "livemap/u_mapgenerator_ftc.h"
#include "runtime/l_utils.h"
#include "../support/services.h"

namespace {

constexpr double kMetresPerDegree = 111177.4733520388;

void start() {
  static bool started = false;
  if (started) return;
  started = true;
  bench_support::start_service_tables();
  char name[] = "ftc_bench";
  char quiet[] = "no_log";
  char* argv[] = {name, quiet};
  L_UTILS_vReadOptions(2, argv);
  U_MAPGENERATOR_vInit();
  U_MAPGENERATOR_vMappingPrepare(0.0, 0.0);
  const S16 range[4] = {0, 1015, 0, 1015};
  std::memcpy(MapGenerator.s16M2MRange, range, sizeof range);
  MWShmGrid.s32CurrentArray = 0;
  MWShmGrid.bValid = TRUE;
  // Depth 10 m + 0.05 m per metre from the map centre, in 1/80 m.
  for (S32 x = 0; x < MWSHMGRID_SIZE; ++x) {
    for (S32 y = 0; y < MWSHMGRID_SIZE; ++y) {
      MWShmGrid.s16Depth0[x][y] = static_cast<S16>((10.0 + 0.05 * std::hypot(x - 507.0, y - 507.0)) * 80.0);
    }
  }
  LiveMapper.bUseDptOffset = FALSE;
}

void BM_FollowContourLoop(benchmark::State& state) {
  start();
  // The cursor 420 m east of the centre, near the 31 m line.
  const double dLong = 420.0 / kMetresPerDegree;
  S32 traced = 0;
  for (auto _ : state) {
    traced = U_LIVEMAPPER_s32GetFTCContour(0.0, dLong, 1.0, 1, 0);
    benchmark::DoNotOptimize(MWShmFTCResult.s32FTCPointsA);
  }
  if (traced != 1) state.SkipWithError("no contour traced");
  state.counters["cells"] = MapGenerator_FTCData.s32Ind_A_Index;
}
BENCHMARK(BM_FollowContourLoop)->Unit(benchmark::kMillisecond);

}  // namespace
