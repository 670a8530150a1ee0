// The navigation store of a benchmark that fills it itself.
#pragma once

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/system_states.h"

namespace bench_support {

// The point-of-sale state (the store writes no flash files), a fixed time,
// an empty waypoint table whatever ran before in the program (a declutter
// benchmark fills every slot) with fresh store statistics, and the groups
// initialised. The service tables run already.
inline void start_empty_nav_store() {
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_POINT_OF_SALE, P_HIGHEST);
  H_DATABASE_bUpdateValueU32(FOURCC("IDTM"), 1700000000, P_NORMAL);
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_pWaypointTable()[i] = WAYPOINT{};
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_GROUP_DATA_vInitGroups();
}

}  // namespace bench_support
