// Route editing inside the manager, without a dialog: "Add/Remove" enters the
// route edit mode on a highlighted route, "Reorder" the mode in which up and
// down carry a point through the browsed route, and "Delete" takes the
// highlighted point out of it. A route that shares a point with the route
// being navigated is refused.
//
// The menu actions run in the navigation task without RES_NAV_DATA (the menu
// releases it first) and take it for their changes; the point moves are
// called by the keys with it held (it is recursive).
#include <algorithm>
#include <cstring>
#include <utility>

#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "text/phrases.h"

namespace t_nav_group {
namespace {

void good() { L_SEMA_Signal(SEMA_KEYCLICK_GOOD); }
void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

// The route of an id, null when the id is not a route.
ROUTE* route_of(U16 id) {
  const U32 index = u32RouteIndex(id);
  return index < NAV_ROUTES ? T_NAV_pGetRoute(index) : nullptr;
}

U16 point_count(const ROUTE& r) { return static_cast<U16>(std::min<U32>(ROUTE_nCount(r), NAV_ROUTE_POINTS)); }

// The refusal of an edit of a route the navigation uses.
bool refused_while_navigated(U16 id) {
  if (T_NAV_bIsRouteActive(u32RouteIndex(id)) == FALSE) return false;
  T_NAV_vSetNavUINote(&Mgr_Data_In_Use, nullptr, FALSE);
  bad();
  return true;
}

// The visible list from the route, the scroll position and highlighted row kept.
void rebuild_from(U16 id, const ROUTE& r) {
  const U16 row = s_u16CurrentGroupPathDepth > 0 ? static_cast<U16>(s_u16CurrentGroupPathDepth - 1) : 0;
  vCopyName(s_strGroupPath[std::min<U16>(row, kPathRows - 1)], r.sName, kPathBytes - 2);
  const U16 n = point_count(r);
  s_u16ListIDs.fill(kNone);
  for (U16 i = 0; i < n; ++i) {
    s_u16ListIDs[i] = r.anWaypoint[i];
    s_u16CurrentParentID[i] = id;
    s_u16CurrentGrandParentID[i] = s_u16ParentGroupID;
  }
  s_u16ListCount = n;
  vRebuildShowItems();
}

}  // namespace
}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vAddRemoveRoute(U32) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (bIsRoute(id) == FALSE || u32RouteIndex(id) >= NAV_ROUTES) return;
  const ROUTE* r = route_of(id);
  if (r == nullptr) return;
  if (refused_while_navigated(id)) return;
  vRouteEditTexts(id);
  s_GroupMgrMode = MODE_EDIT_ROUTE;
  s_u16CurrentEditGroupID = id;
  s_RouteBackupForEdit = *r;
  s_u16RouteIndexBackupForEdit = id;
}

void T_NAV_GROUP_vRouteEditReorder(U32) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = s_u16CurrentGroupID;
  if (refused_while_navigated(id)) return;
  s_u16CurrentEditGroupID = id;
  const ROUTE* r = route_of(id);
  if (r == nullptr || point_count(*r) < 2) {
    good();
    return;
  }
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Mgr_Reorder_Instruction));
  s_GroupMgrMode = MODE_REORDER_WAYPOINT_IN_ROUTE;
}

void T_NAV_GROUP_vRouteEditChangeWaypointOrder(S32 Index, BOOLEAN IsUp) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = s_u16CurrentGroupID;
  ROUTE* r = bIsRoute(id) != FALSE ? route_of(id) : nullptr;
  if (r == nullptr || ROUTE_bIsFree(*r) != FALSE) return;
  const S32 n = point_count(*r);
  if (n < 2) return;
  // The store's record changes in place; the key that ends the reorder writes it.
  if (IsUp != FALSE && Index >= 1 && Index < n) {
    std::swap(r->anWaypoint[Index - 1], r->anWaypoint[Index]);
  } else if (IsUp == FALSE && Index >= 0 && Index < n - 1) {
    std::swap(r->anWaypoint[Index], r->anWaypoint[Index + 1]);
  }
  rebuild_from(id, *r);
  std::memset(s_strHighSelectionBarText, 0, sizeof s_strHighSelectionBarText);
  vAppendText(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText, pcPhrase(&Reverse));
}

void T_NAV_GROUP_vRouteEditDelete(U32) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = s_u16CurrentGroupID;
  const ROUTE* r = bIsRoute(id) != FALSE ? route_of(id) : nullptr;
  if (r == nullptr || s_u16HighlightIndex >= s_u16ShowItemsCount) return;
  const U16 point = s_u16ShowItemIDs[s_u16HighlightIndex];
  // The removal takes the point's first occurrence: that is the place whose
  // new holder is highlighted afterwards.
  const U16 n = point_count(*r);
  U16 place = static_cast<U16>(s_u16FirstShowItemIndexInList + s_u16HighlightIndex);
  for (U16 i = 0; i < n; ++i) {
    if (r->anWaypoint[i] == point) {
      place = i;
      break;
    }
  }
  const U16 first = s_u16FirstShowItemIndexInList;
  T_NAV_GROUP_DATA_bRouteRemoveLink(id, point);
  T_NAV_GROUP_bEnterRoute(id, kNone);
  if (s_u16ListCount == 0 || s_u16MaxShowItems == 0) return;
  const U16 row = std::min<U16>(place, static_cast<U16>(s_u16ListCount - 1));
  // Keep the scroll position where the row stays on the page, the page full
  // where the list allows.
  const U16 lastPage = s_u16ListCount > s_u16MaxShowItems ? static_cast<U16>(s_u16ListCount - s_u16MaxShowItems) : 0;
  U16 top = std::min({first, row, lastPage});
  if (row - top >= s_u16MaxShowItems) top = static_cast<U16>(row - s_u16MaxShowItems + 1);
  s_u16FirstShowItemIndexInList = top;
  s_u16HighlightIndex = static_cast<U16>(row - top);
  vRebuildShowItems();
  T_NAV_GROUP_vComputeChartScale();
}
