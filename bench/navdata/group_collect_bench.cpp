// Speed of the group collection over a full waypoint table (compare with the
// page memcpy of this program): 60 groups under the root (ten of them
// locked), waypoints filed into them until neither side takes one more, 40
// routes of 10 points and 50 tracks ("slots_used" says how many of the 3000
// slots hold something). The collection holds the store's mutex from its
// start to its end, so this is how long the navigation data stays locked.
// Nothing is garbage: every run marks, compares the duplicate candidates and
// sweeps without deleting.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include <unistd.h>

#include "navdata/nav_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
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
#include "runtime/l_utils.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "../support/nav_store.h"
#include "../support/services.h"

namespace {

U32 s_used = 0;

void start() {
  static const bool started = [] {
    bench_support::use_own_root("group_collect_bench");
    bench_support::start_service_tables();
    bench_support::start_empty_nav_store();
    const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
    // Groups 0..49 shared, 50..59 locked.
    U16 groups[60];
    for (int g = 0; g < 60; ++g) {
      GROUP_HEADER h{};
      h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, FALSE, g >= 50 ? TRUE : FALSE);
      h.u8Icon = 1;
      h.u16ParentIndex = 0xFFFF;
      h.u16FirstBodyIndex = 0xFFFF;
      std::snprintf(h.sName, sizeof(h.sName), "G%d", g);
      groups[g] = T_NAV_GROUP_DATA_nNewGroup(&h);
      T_NAV_GROUP_DATA_bAddLink(root, groups[g]);
    }
    // Waypoints until neither side takes one more: one in four locked.
    U16 wps[64];
    int shared = 0;
    bool sideFull[2] = {false, false};
    for (int w = 0; !(sideFull[0] && sideFull[1]); ++w) {
      const bool locked = (w % 4) == 3;
      if (sideFull[locked ? 1 : 0]) continue;
      WAYPOINT rec{};
      rec.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, locked ? TRUE : FALSE);
      rec.u32DateTime = 1700000000;
      rec.pt = POINT{w * 31, w * 17};
      std::snprintf(rec.sName, sizeof(rec.sName), "W%d", w);
      const U16 group = locked ? groups[50 + w % 10] : groups[w % 50];
      // Room for the waypoint and for a body of its group.
      if (!T_NAV_bThereIsMoreRoomForWP(locked ? TRUE : FALSE) || !T_NAV_bThereIsMoreRoomForGroup(locked ? TRUE : FALSE)) {
        sideFull[locked ? 1 : 0] = true;
        continue;
      }
      const U16 i = T_NAV_nAddWaypoint(&rec, TRUE);
      if (i == 0xFFFF || !T_NAV_GROUP_DATA_bAddLink(group, i)) {
        sideFull[locked ? 1 : 0] = true;
        continue;
      }
      if (!locked && shared < 64) wps[shared++] = i;
    }
    // Routes need waypoints to point at.
    if (shared == 0) return false;
    for (int r = 0; r < 40; ++r) {
      ROUTE route{};
      route.u32DateTime = 1700000000 + r;
      std::snprintf(route.sName, sizeof(route.sName), "R%d", r);
      for (int p = 0; p < 10; ++p) route.anWaypoint[p] = wps[(r + p * 3) % shared];
      ROUTE_vSetCount(route, 10);
      const U16 i = T_NAV_nAddRoute(&route);
      if (i != 0xFFFF) T_NAV_GROUP_DATA_bAddLink(groups[r % 50], NAV_ITEM_uidRoute(i));
    }
    for (U16 t = 0; t < NAV_TRACKS; ++t) {
      TRACK_HEADER& h = T_NAV_pTrackHeaderTable()[t];
      h.u16Count = 100;
      h.u32DateTime = 1700000000;
      std::snprintf(h.sName, sizeof(h.sName), "T%u", t);
      T_NAV_GROUP_DATA_bAddLink(groups[t % 50], NAV_ITEM_uidTrack(t, T_NAV_GROUP_DATA_u16Getu7UnitID()));
    }
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
      if (WAYPOINT_u8Status(T_NAV_pWaypointTable()[i]) != NAV_SLOT_FREE) ++s_used;
    return true;
  }();
  if (!started) std::abort();
}

void BM_GroupCollectionFullTable(benchmark::State& state) {
  start();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  for (auto _ : state) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    benchmark::DoNotOptimize(T_NAV_pWaypointTable());
  }
  state.counters["slots_used"] = static_cast<double>(s_used);
}
BENCHMARK(BM_GroupCollectionFullTable)->Unit(benchmark::kMicrosecond);

}  // namespace
