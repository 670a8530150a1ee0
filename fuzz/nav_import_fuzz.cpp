// The card import's reading and merge: any bytes as the card's record file
// (byte 0, bit 0 clear) or a track file (bit 0 set), read into the import
// buffer and merged into a unit that holds a small tree. The reading stays
// inside its buffers whatever the indexes, a looping chain or groups that
// contain each other end, and afterwards every route of the unit counts only
// points that name waypoints.
#include <stdio.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "nav_tables_env.h"
#include "navdata/t_nav_data_import.h"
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

void build() {
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_GROUP_DATA_vInitGroups();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  GROUP_HEADER h{};
  h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, FALSE, FALSE);
  h.u8Icon = 1;
  h.u16ParentIndex = 0xFFFF;
  h.u16FirstBodyIndex = 0xFFFF;
  std::snprintf(h.sName, sizeof(h.sName), "LAKE");
  const U16 lake = T_NAV_GROUP_DATA_nNewGroup(&h);
  T_NAV_GROUP_DATA_bAddLink(root, lake);
  for (int w = 0; w < 6; ++w) {
    WAYPOINT rec{};
    rec.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    rec.u32DateTime = 1700000000;
    rec.pt = POINT{w * 100, 7000};
    std::snprintf(rec.sName, sizeof(rec.sName), "W%d", w);
    T_NAV_GROUP_DATA_bAddLink(w % 2 ? lake : root, T_NAV_nAddWaypoint(&rec, TRUE));
  }
}

void check_routes() {
  for (U16 r = 0; r < NAV_ROUTES; ++r) {
    const ROUTE& route = T_NAV_pRouteTable()[r];
    if (ROUTE_bIsFree(route)) continue;
    FUZZ_CHECK(ROUTE_nCount(route) <= NAV_ROUTE_POINTS);
    for (U32 p = 0; p < ROUTE_nCount(route); ++p) {
      const U16 id = route.anWaypoint[p];
      FUZZ_CHECK(id < NAV_WAYPOINT_SLOTS && NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[id].u8StatusBits));
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  const std::string root = fuzz_env::make_temp_folder("nav_import_fuzz.");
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
  // The file's bytes in a buffer of their own size: a read past them is caught.
  std::vector<U8> bytes(data + 1, data + size);
  FILE* f = ::fmemopen(bytes.empty() ? nullptr : bytes.data(), bytes.size(), "rb");
  if (f == nullptr) return 0;
  T_NAV_vInitializeImportingBuffer();
  if ((data[0] & 1) != 0) {
    T_NAV_DATA_bReadTrackFile(f);
  } else {
    T_NAV_DATA_bReadRecordFile(f);
  }
  std::fclose(f);
  FUZZ_CHECK(T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC() >= 0 &&
             T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC() < static_cast<S32>(NAV_WAYPOINT_SLOTS));
  for (U16 r = 0; r < NAV_ROUTES; ++r) FUZZ_CHECK(ROUTE_nCount(*T_NAV_pGetRouteFromMMC(r)) <= 0x3FFFFFFFu);

  T_NAV_DATA_vInsertNewToUnit(T_NAV_pGetRootSlotFromMMC(), T_NAV_GROUP_DATA_vGetRootGroupIndex());
  check_routes();
  T_NAV_vFreeImportingBuffer();

  // Back to the built tree for the next input.
  restore(s_pristine);
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_vUpdateWaypointHashTableItem(i);
  T_NAV_GROUP_DATA_vResetForTests();
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_GROUP_DATA_vInitGroups();
  return 0;
}
