// The group tree as the internal flash gives it back: group slots and routes
// are read raw from their item files, so any bytes can stand in them. A
// valid tree is built once; each input patches it (5 bytes a patch: slot or
// route, offset, 16-bit value) and the store then starts from it (byte 0,
// bit 0) or collects it. Every walk must end without reading outside the
// tables, and afterwards every link names an existing item, no chain runs
// into a body twice, a group has one parent, and the tables settle after a
// second collection.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "nav_tables_env.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"

namespace {

using fuzz_nav::kRtBytes;
using fuzz_nav::kTrBytes;
using fuzz_nav::kWpBytes;
using fuzz_nav::restore;
using fuzz_nav::snapshot;

std::vector<U8> s_pristine;

U8 kind(U16 slot) { return WAYPOINT_u8Status(T_NAV_pWaypointTable()[slot]); }
GROUP_SLOT& slot_of(U16 id) {
  return reinterpret_cast<GROUP_SLOT*>(T_NAV_pWaypointTable())[NAV_ITEM_u16GroupIndex(id)];
}

void build() {
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_GROUP_DATA_vInitGroups();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  std::vector<U16> shared{root};
  std::vector<U16> locked{root};
  for (int g = 0; g < 8; ++g) {
    GROUP_HEADER h{};
    const bool notShared = (g % 3) == 2;
    h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, (g % 4) == 1 ? TRUE : FALSE, notShared ? TRUE : FALSE);
    h.u8Icon = 1;
    h.u16ParentIndex = 0xFFFF;
    h.u16FirstBodyIndex = 0xFFFF;
    std::snprintf(h.sName, sizeof(h.sName), "G%d", g);
    const U16 id = T_NAV_GROUP_DATA_nNewGroup(&h);
    std::vector<U16>& side = notShared ? locked : shared;
    T_NAV_GROUP_DATA_bAddLink(side[static_cast<size_t>(g) % side.size()], id);
    side.push_back(id);
  }
  std::vector<U16> wps;
  for (int w = 0; w < 60; ++w) {
    const bool notShared = (w % 4) == 3;
    WAYPOINT rec{};
    rec.u8StatusBits = NAV_SLOT_u8MakeByte0((w % 9) == 4 ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT, FALSE,
                                            notShared ? TRUE : FALSE);
    rec.u32DateTime = (w % 7) == 0 ? 0 : 1700000000;
    rec.pt = POINT{w * 100, w * 50};
    std::snprintf(rec.sName, sizeof(rec.sName), "W%d", w);
    const U16 i = T_NAV_nAddWaypoint(&rec, TRUE);
    const std::vector<U16>& side = notShared ? locked : shared;
    T_NAV_GROUP_DATA_bAddLink(side[static_cast<size_t>(w) % side.size()], i);
    if (!notShared) wps.push_back(i);
  }
  for (int r = 0; r < 5; ++r) {
    ROUTE route{};
    route.u32DateTime = 1700000000;
    std::snprintf(route.sName, sizeof(route.sName), "R%d", r);
    for (int p = 0; p < 4; ++p) route.anWaypoint[p] = wps[static_cast<size_t>(r * 3 + p) % wps.size()];
    ROUTE_vSetCount(route, 4);
    const U16 i = T_NAV_nAddRoute(&route);
    T_NAV_GROUP_DATA_bAddLink(shared[static_cast<size_t>(r) % shared.size()], NAV_ITEM_uidRoute(i));
  }
  for (U16 t = 0; t < 4; ++t) {
    TRACK_HEADER& h = T_NAV_pTrackHeaderTable()[t];
    h.u16Count = 3;
    h.u32DateTime = 1700000000;
    std::snprintf(h.sName, sizeof(h.sName), "T%u", t);
    T_NAV_GROUP_DATA_bAddLink(shared[t % shared.size()], NAV_ITEM_uidTrack(t, T_NAV_GROUP_DATA_u16Getu7UnitID()));
  }
}

// The tree's rules, by a walker of its own.
void check_tree(U16 root) {
  FUZZ_CHECK(NAV_ITEM_bIsGroup(root) && kind(NAV_ITEM_u16GroupIndex(root)) == NAV_SLOT_GROUP_HEADER);
  std::set<U16> headers{NAV_ITEM_u16GroupIndex(root)};
  std::set<U16> bodies;
  std::vector<U16> pending{root};
  while (!pending.empty()) {
    const U16 g = pending.back();
    pending.pop_back();
    for (U16 body = slot_of(g).header.u16FirstBodyIndex; body != 0xFFFF;) {
      FUZZ_CHECK(NAV_ITEM_bIsGroup(body) && kind(NAV_ITEM_u16GroupIndex(body)) == NAV_SLOT_GROUP_BODY);
      FUZZ_CHECK(bodies.insert(NAV_ITEM_u16GroupIndex(body)).second);
      const GROUP_BODY& b = slot_of(body).body;
      for (U16 id : b.u16Item) {
        if (id == 0xFFFF) continue;
        if (NAV_ITEM_bIsWaypoint(id)) {
          FUZZ_CHECK(NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(id)].u8StatusBits));
        } else if (NAV_ITEM_bIsGroup(id)) {
          FUZZ_CHECK(kind(NAV_ITEM_u16GroupIndex(id)) == NAV_SLOT_GROUP_HEADER);
          FUZZ_CHECK(headers.insert(NAV_ITEM_u16GroupIndex(id)).second);
          pending.push_back(id);
        } else if (NAV_ITEM_bIsRoute(id)) {
          const ROUTE& r = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(id)];
          FUZZ_CHECK(!ROUTE_bIsFree(r) && ROUTE_nCount(r) <= NAV_ROUTE_POINTS);
        }
      }
      body = b.u16NextIndex;
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  const std::string root = fuzz_env::make_temp_folder("group_tree_fuzz.");
  ::setenv("TORVEX_ROOT", root.c_str(), 1);
  path_map::reset_for_tests();
  H_DATABASE_vInit();
  // The point-of-sale state: no flash file is written.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_POINT_OF_SALE, P_HIGHEST);
  H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), 1700000000, P_NORMAL);
  T_NAV_NVRAM_vInit();
  build();
  s_pristine = snapshot();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  restore(s_pristine);
  for (size_t at = 1; at + 5 <= size; at += 5) {
    const U16 where = static_cast<U16>(data[at] | (data[at + 1] << 8));
    const U8 offset = data[at + 2];
    const U8 lo = data[at + 3];
    const U8 hi = data[at + 4];
    if ((where & 0x8000) != 0) {
      U8* r = reinterpret_cast<U8*>(&T_NAV_pRouteTable()[(where & 0x7FFF) % NAV_ROUTES]);
      const size_t o = offset % (sizeof(ROUTE) - 1);
      r[o] = lo;
      r[o + 1] = hi;
    } else {
      U8* w = reinterpret_cast<U8*>(&T_NAV_pWaypointTable()[where % NAV_WAYPOINT_SLOTS]);
      const size_t o = offset % (sizeof(WAYPOINT) - 1);
      w[o] = lo;
      w[o + 1] = hi;
    }
  }
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_vUpdateWaypointHashTableItem(i);
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);

  for (size_t i = 1; i + 1 < size && i < 40; i += 2) {
    const U16 id = static_cast<U16>(data[i] | (data[i + 1] << 8));
    T_NAV_GROUP_DATA_bIsInAnyGroup(id);
    T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(id);
    T_NAV_GROUP_DATA_bIsValidGroupNavData(id);
    WAYPOINT probe = T_NAV_pWaypointTable()[id % NAV_WAYPOINT_SLOTS];
    T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &probe, id);
  }
  U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(nullptr, root);

  if ((data[0] & 1) != 0) {
    // A start from this flash: the root found again (or a new one built).
    T_NAV_GROUP_DATA_vResetForTests();
    T_NAV_GROUP_DATA_vInitGroups();
    root = T_NAV_GROUP_DATA_nGetRootGroup();
  } else {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
  }
  // A root whose own slot was overwritten is no root: the collection leaves
  // such a table alone, and the next start searches or builds a root.
  if (root != 0xFFFF && kind(NAV_ITEM_u16GroupIndex(root)) == NAV_SLOT_GROUP_HEADER) {
    // A route whose points name deleted slots leaves its group at one
    // collection and the table at the next; then the tables settle.
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    check_tree(root);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    const std::vector<U8> settled = snapshot();
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(root);
    FUZZ_CHECK(snapshot() == settled);
  }

  // Back to the built tree for the next input.
  restore(s_pristine);
  T_NAV_GROUP_DATA_vResetForTests();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_GROUP_DATA_vInitGroups();
  restore(s_pristine);
  return 0;
}
