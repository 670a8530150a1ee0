/*
 * Draws a pop-up's boat and then its selected items, testing each id's kind in turn and handing it
 * to the matching helper. The helpers turn the id into a slot index, fetch the record and pass it
 * to the shared drawing routines. Ids matching no kind fall through undrawn.
 */
#include "chartoverlay/t_nav_popup_selected.h"

#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "chartoverlay/t_nav_waypoint_draw.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

// Ties the header's literal sum, 3100, to the store's real capacities, so changing one without the
// other stops the build.
static_assert(T_NAV_POPUP_LIST_MAX == NAV_WAYPOINT_SLOTS + NAV_ROUTES + NAV_TRACKS);

namespace {

// A waypoint of the list: its slot when it holds a waypoint. The pop-up has
// no declutter table: the id itself is the name's room.
void popup_waypoint(U16 id, NAV_VIEW_INFO* pNVI) {
  const U16 index = NAV_ITEM_u16WaypointIndex(id);
  WAYPOINT* w = T_NAV_pGetWaypoint(index);
  if (w == nullptr || NAV_SLOT_bIsWaypoint(w->u8StatusBits) == FALSE) return;
  T_NAV_vRenderWaypoint(index, w, pNVI, static_cast<S32>(id), FALSE);
}

void popup_route(U16 id, NAV_VIEW_INFO* pNVI) {
  ROUTE* route = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id));
  if (route == nullptr) return;
  T_NAV_vRenderRouteForPopupWindow(route, pNVI);
}

void popup_track(U16 id, NAV_VIEW_INFO* pNVI) {
  const U32 index = NAV_ITEM_u16TrackIndex(id);
  TRACK* track = T_NAV_NVRAM_pLoadTrack(static_cast<S32>(index));
  if (track != nullptr) {
    T_NAV_vRenderTrack(track, pNVI, FALSE, T_NAV_nGetTrackStyle(index), T_NAV_nGetTrackColor(index));
  }
  // Runs even when the load returned null, so each load is paired with a release before the next
  // track.
  T_NAV_NVRAM_vReleaseTrack();
}

}  // namespace

void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected) {
  if (pNVI == nullptr || pNVI->pBitmap == nullptr) return;
  MutexGuard navData(RES_NAV_DATA);
  T_NAV_vRenderBoat(pNVI);
  if (pTwrItemsSelected == nullptr) return;
  const U16 unitId = T_NAV_GROUP_DATA_u16Getu7UnitID();
  // The bound is tested before the element is read, so an unterminated list is read only at
  // indexes 0 to 3099.
  for (U32 i = 0; i < T_NAV_POPUP_LIST_MAX && pTwrItemsSelected[i] != T_NAV_POPUP_LIST_END; ++i) {
    const U16 id = pTwrItemsSelected[i];
    if (NAV_ITEM_bIsWaypoint(id) != FALSE) {
      popup_waypoint(id, pNVI);
    } else if (NAV_ITEM_bIsRoute(id) != FALSE) {
      popup_route(id, pNVI);
    } else if (NAV_ITEM_bIsTrack(id, unitId) != FALSE) {
      popup_track(id, pNVI);
    }
  }
}
