// Speed of the navigation manager window (compare with the page memcpy of
// this program): opening it on a group of about 2,750 waypoints and 50
// routes, up to the end of its first frame, and each of the six sorts of
// that group's list.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <vector>

#include <unistd.h>

#include "graphics/g_buffers.h"
#include "graphics/g_truetype.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "../support/nav_store.h"
#include "../support/services.h"

namespace {

// Stays 0xFFFF until start() has made the group; BM_Sort passes it to T_NAV_GROUP_bEnterGroup, so
// start() must run first.
U16 s_group = 0xFFFF;
U32 s_waypoints = 0;

// The set-up sits in a static initialiser, so it runs once per process and both benchmarks work on
// the same store, whichever runs first. A failed set-up is remembered as false.
void start() {
  static const bool started = [] {
    bench_support::use_own_root("navmanager_bench");
    bench_support::start_services();
    if (G_TRUETYPE_bInit() == FALSE) return false;
    bench_support::start_empty_nav_store();
    GROUP_HEADER h{};
    h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, FALSE, FALSE);
    h.u16ParentIndex = 0xFFFF;
    h.u16FirstBodyIndex = 0xFFFF;
    std::snprintf(h.sName, sizeof(h.sName), "Big");
    s_group = T_NAV_GROUP_DATA_nNewGroup(&h);
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), s_group);
    std::vector<U16> wps;
    // Waypoints with names, dates, icons and positions in no order, while
    // the table has room for them and the group's bodies.
    for (U32 w = 0; w < 2750 && T_NAV_bThereIsMoreRoomForWP(FALSE) && T_NAV_bThereIsMoreRoomForGroup(FALSE); ++w) {
      WAYPOINT rec{};
      rec.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
      // The product wraps at 32 bits and the shift leaves 24, so k stays below 16,777,216 and
      // neighbouring w give scattered values, the same in every run. For w = 1, k is 10368889,
      // which gives x = -631111, y = 481269 and the name "LpW1".
      const U32 k = (w * 2654435761u) >> 8;
      rec.u32DateTime = 1600000000 + k % 100000000;
      rec.u8Icon = static_cast<U8>(k % NAV_ICON_COUNT);
      rec.pt = POINT{static_cast<S32>(k % 2000000) - 1000000, static_cast<S32>((k / 7) % 2000000) - 1000000};
      std::snprintf(rec.sName, sizeof(rec.sName), "%c%cW%u", 'A' + k % 26, 'a' + (k / 26) % 26, w);
      const U16 i = T_NAV_nAddWaypoint(&rec, TRUE);
      // A failed add or link ends the filling early; only waypoints that were both stored and
      // linked reach wps.
      if (i == 0xFFFF || T_NAV_GROUP_DATA_bAddLink(s_group, i) == FALSE) break;
      wps.push_back(i);
    }
    // The route loop takes an index modulo wps.size(), so an empty list must leave here.
    if (wps.empty()) return false;
    for (int r = 0; r < 50; ++r) {
      ROUTE route{};
      route.u32DateTime = 1700000000 + r;
      std::snprintf(route.sName, sizeof(route.sName), "Route %d", r);
      // Each route starts 53 entries after the one before and steps by 11, wrapping at the end:
      // with 2,750 waypoints, r = 49 and p = 19 give 2806, which becomes entry 56.
      for (int p = 0; p < 20; ++p) route.anWaypoint[p] = wps[(r * 53 + p * 11) % wps.size()];
      ROUTE_vSetCount(route, 20);
      const U16 i = T_NAV_nAddRoute(&route);
      // A waypoint is linked by its plain index, but a route's index must first be turned into an
      // item id.
      if (i != 0xFFFF) T_NAV_GROUP_DATA_bAddLink(s_group, NAV_ITEM_uidRoute(i));
    }
    T_NAV_GROUP_DATA_bSetDefaultGroup(s_group);
    s_waypoints = static_cast<U32>(wps.size());
    return true;
  }();
  // Aborting keeps a benchmark from reporting times for a group that was not built.
  if (!started) std::abort();
}

void BM_OpenToFirstFrame(benchmark::State& state) {
  start();
  // Half a 32-bit word per pixel, 192,000 words in all; static, so repeated calls of this function
  // reuse the buffer.
  static std::vector<U32> pixels(800 * 480 / 2);
  BITMAP bitmap{};
  G_BUFFERS_pCreateBitmap(800, 480, &bitmap, pixels.data());
  for (auto _ : state) {
    T_NAV_GROUP_vSetup();
    WINDOW_SPECIFICATION window{};
    T_NAV_GROUP_vRender(&bitmap, &window);
    // Shutdown must run before the next vSetup but is not part of opening, so the clock is stopped
    // around it.
    state.PauseTiming();
    T_NAV_GROUP_vShutdown();
    state.ResumeTiming();
  }
  state.counters["listed"] = static_cast<double>(t_nav_group::s_u16ListCount);
  state.counters["waypoints"] = static_cast<double>(s_waypoints);
}
BENCHMARK(BM_OpenToFirstFrame)->Unit(benchmark::kMillisecond);

void BM_Sort(benchmark::State& state) {
  start();
  t_nav_group::s_SortByOrder = SORTBY_ATOZ;
  T_NAV_GROUP_bEnterGroup(s_group, 0xFFFF);
  const auto order = static_cast<SORTBY_ORDER>(state.range(0));
  for (auto _ : state) {
    // The group is not entered again between iterations, so each sort after the first starts from
    // the list the previous one left.
    t_nav_group::T_NAV_GROUP_vSortByOrder(order);
    benchmark::DoNotOptimize(t_nav_group::s_u16ListIDs.data());
  }
  state.counters["listed"] = static_cast<double>(t_nav_group::s_u16ListCount);
}
// A to Z, Z to A, newest, oldest, distance, icon.
BENCHMARK(BM_Sort)->DenseRange(0, 5)->Unit(benchmark::kMillisecond);

}  // namespace
