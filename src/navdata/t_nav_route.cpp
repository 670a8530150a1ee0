// The route table (navdata/t_nav_route.h).
#include "navdata/t_nav_route.h"

#include <atomic>
#include <cstdlib>
#include <cstring>

#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_sort.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"

using namespace nav_store_state;
using namespace nav_store_util;

namespace {

// Keeps the unit's route table and answers questions about it. Adding and storing follow one path
// under RES_NAV_DATA: check or choose a slot, copy the route into the table, write it to NVRAM,
// then refresh s_RouteBackup; deleting clears all three. The EX variants take that path when the
// space pointer is null and otherwise work on the given space's array without NVRAM or backup. The
// FromMMC variants work on the buffer last handed to T_NAV_vSetRouteImportBuffer. Searches scan
// slots in order and report a miss as 0xFFFF or -1.
constexpr U16 kNone = 0xFFFF;
// Signed, so that the downward scan over the slots can step to -1 and end there.
constexpr S32 kLastRoute = NAV_ROUTES - 1;

std::atomic<ROUTE*> s_pRoute_MMC{nullptr};

ROUTE* routes() { return T_NAV_pRouteTable(); }

// Clamps the stored count to the size of anWaypoint, so that a damaged record cannot send a loop
// past the array.
U32 points_of(const ROUTE& r) {
  const U32 n = ROUTE_nCount(r);
  return n < NAV_ROUTE_POINTS ? n : NAV_ROUTE_POINTS;
}

// A date alone is enough: a route without points still counts as content when u32DateTime is set.
bool has_content(const ROUTE& r) { return ROUTE_nCount(r) != 0 || r.u32DateTime != 0; }

// Lowest free slot of an array of routes, 0xFFFF.
U16 lowest_free(const ROUTE* array, U32 count) {
  for (U32 i = 0; i < count && i < NAV_ROUTES; ++i)
    if (ROUTE_bIsFree(array[i])) return static_cast<U16>(i);
  return kNone;
}

// The caller must keep n within NAV_ROUTE_POINTS; with n = 0 any two routes are equal here.
bool points_equal(const ROUTE& a, const ROUTE& b, U32 n) {
  return std::memcmp(a.anWaypoint, b.anWaypoint, n * sizeof(U16)) == 0;
}

void copy_route_name(char* out, const char* field) {
  // The field may fill all its bytes without a terminator. The two extra zero bytes end the copy
  // for narrow and for wide text alike.
  char bounded[NAV_ROUTE_NAME_BYTES + 2] = {};
  std::memcpy(bounded, field, NAV_ROUTE_NAME_BYTES);
  U_WSTRING_vw_strncpy(out, bounded, NAV_ROUTE_NAME_BYTES, FALSE);
}

// Newest visible route whose first point is the waypoint, or -1. Hidden routes and routes without
// points are passed over.
S32 last_route_starting_at(U32 nIndex) {
  if (nIndex >= NAV_WAYPOINT_SLOTS) return -1;
  S32 best = -1;
  for (S32 i = 0; i <= kLastRoute; ++i) {
    const ROUTE& r = routes()[i];
    if (ROUTE_bHide(r) || points_of(r) == 0 || r.anWaypoint[0] != nIndex) continue;
    // Strictly newer replaces the best, so the lowest slot wins among equal dates.
    if (best < 0 || r.u32DateTime > routes()[best].u32DateTime) best = i;
  }
  return best;
}

}  // namespace

// Shared routes fill the table from the bottom and locked ones from the top. Finding a slot also
// moves the marks and the separator below, so a call changes state even when the caller stores
// nothing.
U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared) {
  MutexGuard lock(RES_NAV_DATA);
  ROUTE* r = routes();
  // Without the separator both sides may use the whole table; only the direction of the scan
  // differs.
  if (s_bDisableShareLockSeperator.load()) {
    if (!bNotShared) {
      for (S32 i = 0; i <= kLastRoute; ++i)
        if (ROUTE_bIsFree(r[i])) return static_cast<U16>(i);
    } else {
      for (S32 i = kLastRoute; i >= 0; --i)
        if (ROUTE_bIsFree(r[i])) return static_cast<U16>(i);
    }
    return kNone;
  }
  // With the separator at 25, the shared scan tries 0 to 24 and the locked scan 49 down to 26.
  // Each loop tests a slot before it checks the limit, so the first slot of a side is tried in any
  // case.
  const S32 sep = s_nSeperateRouteIndex;
  S32 slot = -1;
  if (!bNotShared) {
    for (S32 i = 0;; ++i) {
      if (ROUTE_bIsFree(r[i])) {
        slot = i;
        break;
      }
      if (i + 1 == sep || i + 1 > kLastRoute) break;
    }
  } else {
    for (S32 i = kLastRoute;; --i) {
      if (ROUTE_bIsFree(r[i])) {
        slot = i;
        break;
      }
      if (i - 1 == sep || i - 1 < 0) break;
    }
  }
  if (slot < 0) return kNone;
  // The marks remember the highest slot given to a shared route and the lowest given to a locked
  // one.
  if (!bNotShared) {
    if (slot > s_nMaxShareRouteIndex) s_nMaxShareRouteIndex = static_cast<S16>(slot);
  } else {
    if (slot < s_nMinLockRouteIndex) s_nMinLockRouteIndex = static_cast<S16>(slot);
  }
  // The separator moves to the middle of the gap, but only while the two sides have not crossed.
  // With the highest shared slot 9 and the lowest locked slot 40 it becomes (40 + 9) / 2 = 24.
  if (s_nMinLockRouteIndex > s_nMaxShareRouteIndex)
    s_nSeperateRouteIndex = static_cast<S16>((s_nMinLockRouteIndex + s_nMaxShareRouteIndex) / 2);
  return static_cast<U16>(slot);
}

U16 T_NAV_u16RouteAdd(ROUTE* pRoute) {
  if (pRoute == nullptr) return kNone;
  // T_NAV_u16FindAvailableRoute takes the same mutex again, so RES_NAV_DATA has to be recursive.
  // Holding it here keeps the slot free between the choice and the copy.
  MutexGuard lock(RES_NAV_DATA);
  const U16 slot = T_NAV_u16FindAvailableRoute(ROUTE_bRtNotShared(*pRoute));
  if (slot == kNone) return kNone;
  ROUTE& r = routes()[slot];
  r = *pRoute;
  // Only the table's copy gets the current time; the caller's route keeps its zero date.
  if (pRoute->u32DateTime == 0) r.u32DateTime = now_or_zero();
  if (!has_content(r)) return slot;
  T_NAV_NVRAM_vSaveRoute(&r, slot, FALSE);
  s_RouteBackup[slot] = r;
  return slot;
}

U16 T_NAV_nAddRoute(ROUTE* pRoute) {
  const U16 slot = T_NAV_u16RouteAdd(pRoute);
  if (slot != kNone) {
    // Runs after T_NAV_u16RouteAdd has released its lock. A full side leaves the last-route item
    // as it was.
    H_DATABASE_bUpdateValueU32(NAV_ITEM_LAST_ROUTE, slot, P_NORMAL);
    log_me("[%d]%s: CLRT updated to %d\n", 4060, "T_NAV_nAddRoute", slot);
  }
  return slot;
}

void T_NAV_vRouteStore(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN /*bFromGateway*/) {
  if (nIndex >= NAV_ROUTES || pRoute == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  ROUTE& r = routes()[nIndex];
  r = *pRoute;
  // A route with neither points nor date replaces the table entry, while NVRAM and the backup keep
  // their former state.
  if (has_content(r)) {
    T_NAV_NVRAM_vSaveRoute(&r, static_cast<U16>(nIndex), bOverridePointOfSale);
    s_RouteBackup[nIndex] = r;
  }
}

// TRUE says only that the index is in range; a null pRoute is ignored by T_NAV_vRouteStore and
// still gives TRUE.
BOOLEAN T_NAV_bSaveRoute(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (nIndex >= NAV_ROUTES) return FALSE;
  T_NAV_vRouteStore(nIndex, pRoute, bOverridePointOfSale, FALSE);
  return TRUE;
}

BOOLEAN T_NAV_bDeleteRoute(U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (nIndex >= NAV_ROUTES) return FALSE;
  {
    // The inner block ends the lock before the database is read and the menu hook runs, so the
    // hook is not called with RES_NAV_DATA held by this function.
    MutexGuard lock(RES_NAV_DATA);
    if (ROUTE_bIsFree(routes()[nIndex])) return FALSE;
    T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(nIndex), bOverridePointOfSale);
    // The backup is cleared too, so T_NAV_pGetOldRoute gives a zeroed record after a deletion.
    std::memset(&s_RouteBackup[nIndex], 0, sizeof(ROUTE));
    std::memset(&routes()[nIndex], 0, sizeof(ROUTE));
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  }
  U32 last = 0;
  // The menu entry is dropped only when it refers to the deleted slot.
  if (fetch_u32(NAV_ITEM_LAST_ROUTE, &last) && last == nIndex) NAVDATA_hooks().unregisterLastSavedRouteMenu();
  return TRUE;
}

// Writes as well as reads: the name is widened in place. The pointer leads into the live table, so
// later changes show through it; T_NAV_vCopyRoute gives a separate copy taken under the lock.
ROUTE* T_NAV_pGetRoute(U32 nIndex) {
  if (nIndex >= NAV_ROUTES) return nullptr;
  T_NAV_vWidenNameField(routes()[nIndex].sName, NAV_ROUTE_NAME_BYTES);
  return &routes()[nIndex];
}

void T_NAV_vCopyRoute(U32 nIndex, ROUTE* pRoute) {
  if (nIndex >= NAV_ROUTES || pRoute == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  *pRoute = routes()[nIndex];
}

// Tests the index and copies nothing; T_NAV_u16RouteAdd and T_NAV_vRouteStore are what refresh the
// backup.
BOOLEAN T_NAV_bStoreOldRoute(U32 nIndex) { return nIndex < NAV_ROUTES ? TRUE : FALSE; }

ROUTE* T_NAV_pGetOldRoute(U32 nIndex) { return nIndex < NAV_ROUTES ? &s_RouteBackup[nIndex] : nullptr; }

void T_NAV_vGetRoutes(U32* pnCount, U16* pu16Indexes) {
  if (pnCount == nullptr || pu16Indexes == nullptr) return;
  // Held through the sort as well, because the comparator reads the names from the table.
  MutexGuard lock(RES_NAV_DATA);
  U32 n = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (!ROUTE_bIsFree(routes()[i])) pu16Indexes[n++] = i;
  std::qsort(pu16Indexes, n, sizeof(U16), T_NAV_nCompareRouteNames);
  *pnCount = n;
}

// One past the highest slot that has points, 0 when there is none: with routes in slots 3 and 7
// the result is 8. Routes with only a date do not count.
U16 T_NAV_TWR_u16GetMaxUsedRoute() {
  U16 top = 0;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (ROUTE_nCount(routes()[i]) != 0) top = static_cast<U16>(i + 1);
  return top;
}

// Steps a cursor through all slots, free ones included. Start with -1; at the end the cursor stays
// unchanged and FALSE is returned.
BOOLEAN T_NAV_bScanRoutes(S32* pnIndex, ROUTE** ppRoute) {
  if (pnIndex == nullptr) return FALSE;
  const S32 next = *pnIndex < -1 ? 0 : *pnIndex + 1;
  if (next > kLastRoute) return FALSE;
  *pnIndex = next;
  if (ppRoute != nullptr) *ppRoute = &routes()[next];
  return TRUE;
}

BOOLEAN T_NAV_bCompareRoutes(const ROUTE* p1, const ROUTE* p2) {
  if (p1 == nullptr || p2 == nullptr) return FALSE;
  return route_equal(*p1, *p2) ? TRUE : FALSE;
}

// Looser than T_NAV_bCompareRoutes1's name suggests: the number of points compared comes from p2
// alone, and the dates are not looked at.
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* p1, const ROUTE* p2) {
  if (p1 == nullptr || p2 == nullptr) return FALSE;
  if (!points_equal(*p1, *p2, points_of(*p2))) return FALSE;
  return route_names_equal(p1->sName, p2->sName) ? TRUE : FALSE;
}

U16 T_NAV_u16FindRoute(ROUTE* pRoute) {
  if (pRoute == nullptr) return kNone;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (route_equal(routes()[i], *pRoute)) return i;
  return kNone;
}

U16 T_NAV_u16FindRouteByPts(ROUTE* pRoute) {
  if (pRoute == nullptr) return kNone;
  const U32 n = ROUTE_nCount(*pRoute);
  // Rejected before the scan, since points_equal would read past anWaypoint.
  if (n > NAV_ROUTE_POINTS) return kNone;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (ROUTE_nCount(routes()[i]) == n && points_equal(routes()[i], *pRoute, n)) return i;
  return kNone;
}

// Compares by content rather than by id, because the same waypoint may sit in different slots of
// the unit and of the space. Count, date and name are checked first, before any waypoint is
// touched.
BOOLEAN T_NAV_bCompareRoutesEX(ROUTE* p1, ROUTE* p2, NAV_DATA_SPACE* pData) {
  if (pData == nullptr) return T_NAV_bCompareRoutes(p1, p2);
  if (p1 == nullptr || p2 == nullptr || pData->pWaypoint == nullptr) return FALSE;
  const U32 n = ROUTE_nCount(*p1);
  if (n != ROUTE_nCount(*p2) || n > NAV_ROUTE_POINTS || p1->u32DateTime != p2->u32DateTime ||
      !route_names_equal(p1->sName, p2->sName))
    return FALSE;
  const U32 spaceCount = pData->u16WaypointCount < NAV_WAYPOINT_SLOTS ? pData->u16WaypointCount : NAV_WAYPOINT_SLOTS;
  for (U32 p = 0; p < n; ++p) {
    const U16 a = p1->anWaypoint[p];
    const U16 b = p2->anWaypoint[p];
    if (a == kNone || b == kNone) {
      if (a != b) return FALSE;
      continue;
    }
    if (!NAV_ITEM_bIsWaypoint(a) || !NAV_ITEM_bIsWaypoint(b)) return FALSE;
    const U16 bi = NAV_ITEM_u16WaypointIndex(b);
    if (bi >= spaceCount) return FALSE;
    WAYPOINT* unit = &T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(a)];
    const U8 kind = WAYPOINT_u8Status(*unit);
    // The comparison below is bytewise, so the unit's name is widened in place first. Free and
    // group body slots are left alone: the table also holds group records, and widening would
    // rewrite their bytes.
    if (kind != NAV_SLOT_FREE && kind != NAV_SLOT_GROUP_BODY) T_NAV_vWidenNameField(unit->sName, NAV_WAYPOINT_NAME_BYTES);
    if (std::memcmp(unit, &pData->pWaypoint[bi], sizeof(WAYPOINT)) != 0) return FALSE;
  }
  return TRUE;
}

U16 T_NAV_u16FindRouteEx(ROUTE* pRoute, NAV_DATA_SPACE* pData) {
  if (pRoute == nullptr) return kNone;
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (T_NAV_bCompareRoutesEX(&routes()[i], pRoute, pData)) return i;
  return kNone;
}

// Follows the group's chain of bodies and compares each route item with the given route. A link or
// slot of the wrong kind ends the search with FALSE.
BOOLEAN T_NAV_bFindRouteInGroup(void* pDataInMMC, NAV_DATA_SPACE* pData, U32 index) {
  // The range is tested before the cast, which would otherwise turn 0x10005 into 5.
  if (pDataInMMC == nullptr || index > 0xFFFF || !NAV_ITEM_bIsGroup(static_cast<U16>(index))) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  // Groups live in the same slots as waypoints, so the waypoint table is read here as group
  // records.
  const GROUP_SLOT* slots = reinterpret_cast<const GROUP_SLOT*>(T_NAV_pWaypointTable());
  auto chain_kind = [](U8 b) {
    const U8 k = NAV_SLOT_u8Kind(b);
    return k == NAV_SLOT_GROUP_HEADER || k == NAV_SLOT_GROUP_BODY || k == NAV_SLOT_GROUP_ALLOCATED;
  };
  const U16 groupSlot = NAV_ITEM_u16GroupIndex(static_cast<U16>(index));
  if (!chain_kind(slots[groupSlot].header.u8StatusBits)) return FALSE;
  U16 body = slots[groupSlot].header.u16FirstBodyIndex;
  // The step limit ends a chain that loops back on itself, since no valid chain has more bodies
  // than there are slots.
  for (U32 steps = 0; steps < NAV_WAYPOINT_SLOTS && body != kNone; ++steps) {
    if (!NAV_ITEM_bIsGroup(body)) return FALSE;
    const GROUP_BODY& b = slots[NAV_ITEM_u16GroupIndex(body)].body;
    if (!chain_kind(b.u8StatusBits) || b.u16NextIndex == body) return FALSE;
    for (U16 item : b.u16Item) {
      if (!NAV_ITEM_bIsRoute(item)) continue;
      if (T_NAV_bCompareRoutesEX(&routes()[NAV_ITEM_u16RouteIndex(item)], static_cast<ROUTE*>(pDataInMMC), pData))
        return TRUE;
    }
    body = b.u16NextIndex;
  }
  return FALSE;
}

BOOLEAN T_NAV_bWaypointUsedInRoute(U32 nIndex, const ROUTE* pRoute) {
  if (pRoute == nullptr || nIndex >= NAV_WAYPOINT_SLOTS) return FALSE;
  const U32 n = points_of(*pRoute);
  for (U32 p = 0; p < n; ++p)
    if (pRoute->anWaypoint[p] == nIndex) return TRUE;
  return FALSE;
}

// Hidden routes count here, unlike in the search for the last route starting at a waypoint.
BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U32 nIndex) {
  for (U32 i = 0; i < NAV_ROUTES; ++i)
    if (ROUTE_nCount(routes()[i]) != 0 && T_NAV_bWaypointUsedInRoute(nIndex, &routes()[i])) return TRUE;
  return FALSE;
}

U32 T_NAV_vGetRoutesUsingWaypoint(U32 nIndex, S32* routeList) {
  if (routeList == nullptr) return 0;
  // The -1 also marks the end of the list for the insertion search below.
  for (U32 i = 0; i < 5; ++i) routeList[i] = -1;
  U32 count = 0;
  for (S32 i = 0; i <= kLastRoute; ++i) {
    const ROUTE& r = routes()[i];
    if (!T_NAV_bWaypointUsedInRoute(nIndex, &r)) continue;
    // Counts every match, even one too old for the list; the result is cut to 5 at the end. Routes
    // 0, 1, 2 dated 10, 30, 20 give the lists 0, then 1 0, then 1 2 0.
    ++count;
    // Insert behind every entry at least as new; the oldest falls off.
    U32 at = 0;
    while (at < 5 && routeList[at] >= 0 && routes()[routeList[at]].u32DateTime >= r.u32DateTime) ++at;
    if (at == 5) continue;
    // Moves from the back, so that no entry is overwritten before it has been copied.
    for (U32 k = 4; k > at; --k) routeList[k] = routeList[k - 1];
    routeList[at] = i;
  }
  return count < 5 ? count : 5;
}

BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U32 nIndex, char* returnString) {
  if (returnString == nullptr) return FALSE;
  const S32 r = last_route_starting_at(nIndex);
  if (r < 0) return FALSE;
  copy_route_name(returnString, routes()[r].sName);
  return TRUE;
}

S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(S32 nIndex) {
  // Tested before the cast, where a negative index would become a huge unsigned one.
  if (nIndex < 0) return -1;
  return last_route_starting_at(static_cast<U32>(nIndex));
}

// ---- Data spaces and the card import buffer ----

void T_NAV_vSetRouteImportBuffer(ROUTE* pRoutes) { s_pRoute_MMC.store(pRoutes); }

ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pData, U32 nIndex) {
  if (pData == nullptr) return T_NAV_pGetRoute(nIndex);
  // Below the count: route `count` lies past the space's array.
  if (pData->pRoute == nullptr || nIndex >= NAV_ROUTES || nIndex >= pData->u16RouteCount) return nullptr;
  return &pData->pRoute[nIndex];
}

ROUTE* T_NAV_pGetRouteFromMMC(U32 nIndex) {
  // Loaded once, so the null test and the access use the same pointer even if the import changes
  // it meanwhile.
  ROUTE* buffer = s_pRoute_MMC.load();
  if (buffer == nullptr || nIndex >= NAV_ROUTES) return nullptr;
  return &buffer[nIndex];
}

BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pData, U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) return T_NAV_bDeleteRoute(nIndex, bOverridePointOfSale);
  ROUTE* r = T_NAV_pGetRouteEX(pData, nIndex);
  if (r == nullptr || ROUTE_bIsFree(*r)) return FALSE;
  std::memset(r, 0, sizeof(ROUTE));
  return TRUE;
}

// For a space bNotShared has no effect: the lowest free slot is taken for both kinds.
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
  if (pData == nullptr) return T_NAV_u16FindAvailableRoute(bNotShared);
  if (pData->pRoute == nullptr) return kNone;
  U16 slot = lowest_free(pData->pRoute, pData->u16RouteCount);
  if (slot != kNone) return slot;
  // Only when the space is full is garbage collected from the root group down, followed by one
  // more look.
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(pData, T_NAV_GROUP_DATA_nGetRootGroup());
  return lowest_free(pData->pRoute, pData->u16RouteCount);
}

// A space keeps the route's date as given; a zero date is not replaced as it is in the unit's
// table.
U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pData, ROUTE* pRoute) {
  if (pData == nullptr) return T_NAV_u16RouteAdd(pRoute);
  if (pRoute == nullptr) return kNone;
  const U16 slot = T_NAV_u16FindAvailableRouteEX(pData, ROUTE_bRtNotShared(*pRoute));
  if (slot == kNone) return kNone;
  ROUTE& r = pData->pRoute[slot];
  r = *pRoute;
  // The whole 20-byte field is widened: a 12-byte limit would cut the name.
  T_NAV_vWidenNameField(r.sName, NAV_ROUTE_NAME_BYTES);
  return slot;
}

// For a space the last-route item is not updated, as the slot number would mean nothing in the
// unit's table.
U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pData, ROUTE* pRoute) {
  if (pData == nullptr) return T_NAV_nAddRoute(pRoute);
  return T_NAV_u16RouteAddEX(pData, pRoute);
}

U16 T_NAV_u16FindAvailableRouteFromMMC() {
  ROUTE* buffer = s_pRoute_MMC.load();
  return buffer == nullptr ? kNone : lowest_free(buffer, NAV_ROUTES);
}

void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pData, U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) {
    T_NAV_vRouteStore(nIndex, pRoute, bOverridePointOfSale, FALSE);
    return;
  }
  ROUTE* r = T_NAV_pGetRouteEX(pData, nIndex);
  if (r != nullptr && pRoute != nullptr) *r = *pRoute;
}

// Saving and storing are the same for a space; bOverridePointOfSale matters only on the unit's
// path.
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pData, U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) {
    T_NAV_bSaveRoute(nIndex, pRoute, bOverridePointOfSale);
    return;
  }
  T_NAV_vRouteStoreEX(pData, nIndex, pRoute, bOverridePointOfSale);
}

void T_NAV_vSaveRouteFromMMC(U32 nIndex, ROUTE* pRoute, BOOLEAN /*bOverridePointOfSale*/) {
  ROUTE* r = T_NAV_pGetRouteFromMMC(nIndex);
  if (r != nullptr && pRoute != nullptr) *r = *pRoute;
}
