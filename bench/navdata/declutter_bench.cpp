// Speed of a rescan of both waypoint declutter tables over 300 to
// 3000 waypoints (compare with the page memcpy of this program): clustered
// (all within a few screens, many pairs compared to the pixel) and spread
// (over an ocean, nearly every pair rejected before any multiplication).
#include <benchmark/benchmark.h>

#include <cstdlib>
#include <random>

#include "navdata/nav_records.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_queue.h"
#include "runtime/l_sema.h"
#include "runtime/l_task.h"
#include "runtime/l_timer.h"
#include "../support/services.h"

namespace {

void start() {
  static const bool started = [] {
    bench_support::start_service_tables();
    // A harbour chart: 256 m a pixel on both panes.
    H_DATABASE_bUpdateValueU32(FOURCC("SNCS"), 20, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SNCL"), 20, P_NORMAL);
    return true;
  }();
  if (!started) std::abort();
}

// Waypoints in slots 0..n-1 around the origin, within `spread` metres; the
// other slots free.
void fill(S32 spread, S64 n) {
  std::mt19937 rng(7);
  std::uniform_int_distribution<S32> d(-spread, spread);
  WAYPOINT* t = T_NAV_pWaypointTable();
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    t[i] = WAYPOINT{};
    if (i >= n) continue;
    t[i].u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    t[i].u32DateTime = 1;
    t[i].pt = POINT{d(rng), d(rng)};
  }
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
}

void BM_DeclutterRescanClustered(benchmark::State& state) {
  start();
  fill(400000, state.range(0));  // about four screens across
  for (auto _ : state) {
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
    benchmark::DoNotOptimize(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE));
  }
}
// 300 to 3000 waypoints in the same area: the growth of the cost with n, in
// steps fine enough between 1000 and 3000 to show where it bends.
BENCHMARK(BM_DeclutterRescanClustered)
    ->Arg(300)
    ->Arg(1000)
    ->Arg(1500)
    ->Arg(2000)
    ->Arg(2250)
    ->Arg(2500)
    ->Arg(3000)
    ->Unit(benchmark::kMillisecond);

void BM_DeclutterRescanSpread(benchmark::State& state) {
  start();
  fill(5000000, state.range(0));  // an ocean: 10,000 km across
  for (auto _ : state) {
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
    benchmark::DoNotOptimize(T_NAV_TWR_pGetDeclutterWaypointTable(FALSE));
  }
}
BENCHMARK(BM_DeclutterRescanSpread)->Arg(300)->Arg(1000)->Arg(3000)->Unit(benchmark::kMillisecond);

}  // namespace
