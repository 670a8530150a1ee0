// The share/lock partition (navdata/t_nav_partition.h).
#include "navdata/t_nav_partition.h"

#include <cstring>

#include "navdata/nav_group_records.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

using namespace nav_store_state;
using namespace nav_store_util;

namespace {

// Keeps shared items at the low end and locked ones at the high end of the waypoint and route
// tables, with a separator halfway between the highest shared and lowest locked index. The two
// statistic functions are the entry points: they scan a table, move items outwards while the sides
// are too close, and then recompute the separator. A move changes an item's slot number, which is
// also its identity, so routes and group links naming the old slot are rewritten and saved in the
// same pass. The bounds, separators and deletion candidates are shared store state, changed here
// under RES_NAV_DATA; the room checks read them without taking it.
constexpr U16 kNone = 0xFFFF;
constexpr S32 kLastSlot = NAV_WAYPOINT_SLOTS - 1;
constexpr S32 kLastRoute = NAV_ROUTES - 1;

// One planned move. A u16Old of kNone marks the end of the locked list or an unfilled ring entry;
// a u16New of kNone means the item has not moved, or that its move failed.
struct COMP_ENTRY {
  U16 u16Old;
  U16 u16New;
};

// Kept between calls, refilled by each full waypoint update (RES_NAV_DATA).
COMP_ENTRY nLockedCompTable[NAV_WAYPOINT_SLOTS + 1];
// The ring holds the last 100 shared waypoints met in an ascending scan, which are the 100
// highest. Those are the ones that have to move first when the shared side must shrink.
constexpr S32 kRing = 100;
COMP_ENTRY nShareRingCompTable[kRing];

WAYPOINT* table() { return T_NAV_pWaypointTable(); }
ROUTE* routes() { return T_NAV_pRouteTable(); }

bool slot_free(S32 i) { return WAYPOINT_u8Status(table()[i]) == NAV_SLOT_FREE; }

// A route with no points still counts as used when it has a time stamp, and one whose count
// exceeds NAV_ROUTE_POINTS does not. T_NAV_bProcessRouteWaypoints saves by the same
// stamp-or-points test.
bool route_used(const ROUTE& r) {
  const U32 n = ROUTE_nCount(r);
  if (n > NAV_ROUTE_POINTS) return false;
  return n != 0 || r.u32DateTime != 0;
}

// Highest shared and lowest locked used slot of the waypoint table.
void count_waypoints() {
  S32 maxShare = -1;
  S32 minLock = -1;
  for (S32 i = 0; i <= kLastSlot; ++i) {
    const U8 b = table()[i].u8StatusBits;
    if (!NAV_SLOT_bIsUsed(b)) continue;
    if (NAV_SLOT_bNotShared(b)) {
      if (minLock == -1) minLock = i;
    } else {
      maxShare = i;
    }
  }
  s_nMaxShareWaypointIndex = maxShare;
  // With no locked item the bound falls back to the last slot, so a midpoint still exists: an
  // empty table gives -1 and 2999, hence separator 1499.
  s_nMinLockWaypointIndex = minLock == -1 ? kLastSlot : minLock;
}

void count_routes() {
  S16 maxShare = -1;
  S16 minLock = -1;
  for (S16 i = 0; i <= kLastRoute; ++i) {
    const ROUTE& r = routes()[i];
    if (!route_used(r)) continue;
    if (ROUTE_bRtNotShared(r)) {
      if (minLock == -1) minLock = i;
    } else {
      maxShare = i;
    }
  }
  s_nMaxShareRouteIndex = maxShare;
  s_nMinLockRouteIndex = minLock == -1 ? static_cast<S16>(kLastRoute) : minLock;
}

// Turns the empty mark into -1, the value the bounds use for "no shared item"; a plain cast would
// give 65535.
S32 old_as_value(U16 old) { return old == kNone ? -1 : static_cast<S32>(old); }

// Route points naming a moved waypoint take its new slot; a changed route is
// saved, so the flash never keeps a route naming a freed slot.
void rewrite_route_points(const COMP_ENTRY* moved, U32 nMoved) {
  if (nMoved == 0) return;
  for (U32 r = 0; r < NAV_ROUTES; ++r) {
    ROUTE& route = routes()[r];
    const U32 n = ROUTE_nCount(route);
    if (n == 0 || route.u32DateTime == 0) continue;
    T_NAV_vWidenNameField(route.sName, NAV_ROUTE_NAME_BYTES);
    bool changed = false;
    const U32 points = n < NAV_ROUTE_POINTS ? n : NAV_ROUTE_POINTS;
    for (U32 p = 0; p < points; ++p) {
      // The id is read once, before any rewrite, so a point follows one move only, even when its
      // new slot is the old slot of another moved waypoint.
      const U16 id = route.anWaypoint[p];
      if (!NAV_ITEM_bIsWaypoint(id)) continue;
      for (U32 m = 0; m < nMoved; ++m) {
        if (moved[m].u16Old == NAV_ITEM_u16WaypointIndex(id)) {
          route.anWaypoint[p] = moved[m].u16New;
          changed = true;
          break;
        }
      }
    }
    if (changed) {
      // The saved file and the backup copy are brought up to date together with the table entry,
      // and only for routes that really changed, which spares the flash.
      T_NAV_NVRAM_vSaveRoute(&route, static_cast<U16>(r), FALSE);
      s_RouteBackup[r] = route;
    }
  }
}

// Group links naming a moved waypoint take its new slot too: the group
// collection would otherwise take the link for a dangling one and the moved
// waypoint, which nothing names then, for garbage.
void rewrite_group_links(const COMP_ENTRY* moved, U32 nMoved) {
  if (nMoved == 0) return;
  // Indexed by old slot, so each link costs one look-up instead of a walk through the move list.
  // It is static, keeps its contents between calls and so must be refilled with kNone first;
  // RES_NAV_DATA, held by the caller, keeps it to one user.
  static U16 s_newSlot[NAV_WAYPOINT_SLOTS];
  for (U16& n : s_newSlot) n = kNone;
  for (U32 m = 0; m < nMoved; ++m)
    if (moved[m].u16Old < NAV_WAYPOINT_SLOTS) s_newSlot[moved[m].u16Old] = moved[m].u16New;
  // Group slots live in the waypoint table itself, so the same storage is viewed as GROUP_SLOT;
  // the kind in the status byte tells which slots may be read as a group body.
  GROUP_SLOT* slots = reinterpret_cast<GROUP_SLOT*>(table());
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    GROUP_BODY& b = slots[i].body;
    if (NAV_SLOT_u8Kind(b.u8StatusBits) != NAV_SLOT_GROUP_BODY) continue;
    bool changed = false;
    for (U16& item : b.u16Item) {
      if (!NAV_ITEM_bIsWaypoint(item)) continue;
      const U16 to = s_newSlot[NAV_ITEM_u16WaypointIndex(item)];
      if (to == kNone) continue;
      item = to;
      changed = true;
    }
    if (changed) T_NAV_NVRAM_vSaveWaypoint(&table()[i], i, FALSE);
  }
}

// Group links naming a moved route take its new index.
void rewrite_group_route_links(U16 oldIndex, U16 newIndex) {
  // Unlike a waypoint, whose id here is its bare slot number, a route is named in a group by an
  // encoded id, so the new index is converted before it is stored.
  const U16 to = NAV_ITEM_uidRoute(newIndex);
  GROUP_SLOT* slots = reinterpret_cast<GROUP_SLOT*>(table());
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    GROUP_BODY& b = slots[i].body;
    if (NAV_SLOT_u8Kind(b.u8StatusBits) != NAV_SLOT_GROUP_BODY) continue;
    bool changed = false;
    for (U16& item : b.u16Item) {
      if (!NAV_ITEM_bIsRoute(item) || NAV_ITEM_u16RouteIndex(item) != oldIndex) continue;
      item = to;
      changed = true;
    }
    if (changed) T_NAV_NVRAM_vSaveWaypoint(&table()[i], i, FALSE);
  }
}

// Joins both move lists and drops entries that were never tried or whose move failed. The caller's
// array must hold every slot plus the whole ring, the most that both lists can supply.
void collect_moves(COMP_ENTRY* out, U32* pn) {
  U32 n = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS && nLockedCompTable[i].u16Old != kNone; ++i) {
    const COMP_ENTRY& e = nLockedCompTable[i];
    if (e.u16New != kNone && e.u16New != e.u16Old) out[n++] = e;
  }
  for (const COMP_ENTRY& e : nShareRingCompTable) {
    if (e.u16Old != kNone && e.u16New != kNone && e.u16New != e.u16Old) out[n++] = e;
  }
  *pn = n;
}

bool candidate_listed(U16 id) {
  for (U32 i = 0; i < s_nCheckWptDelCount; ++i)
    if (s_nCheckWptDelete[i] == id) return true;
  return false;
}

bool named_by_any_route(U16 id) {
  for (U32 r = 0; r < NAV_ROUTES; ++r) {
    const ROUTE& route = routes()[r];
    const U32 n = ROUTE_nCount(route);
    if (n == 0) continue;
    const U32 points = n < NAV_ROUTE_POINTS ? n : NAV_ROUTE_POINTS;
    for (U32 p = 0; p < points; ++p)
      if (route.anWaypoint[p] == id) return true;
  }
  return false;
}

}  // namespace

// Both modes start by setting the separator to -1, so it stays "not in use" if the function leaves
// early. The full mode moves waypoints, writes and deletes item files and rewrites routes and
// groups; the statistic mode only counts.
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic) {
  MutexGuard lock(RES_NAV_DATA);
  s_nSeperateWaypointIndex = -1;
  s_nMaxShareWaypointIndex = -1;
  s_nMinLockWaypointIndex = -1;
  if (bOnlyStatistic) {
    count_waypoints();
  } else {
    for (COMP_ENTRY& e : nShareRingCompTable) e = COMP_ENTRY{kNone, kNone};
    nLockedCompTable[0] = COMP_ENTRY{kNone, kNone};
    U32 nLocked = 0;
    S32 ringWrite = 0;
    S32 maxShare = -1;
    S32 minLock = -1;
    for (S32 i = 0; i <= kLastSlot; ++i) {
      const U8 b = table()[i].u8StatusBits;
      if (!NAV_SLOT_bIsUsed(b)) continue;
      const U8 kind = NAV_SLOT_u8Kind(b);
      // Group slots count towards the two bounds but are not put on the move lists, so the
      // compaction below never relocates them.
      const bool listed = kind != NAV_SLOT_GROUP_HEADER && kind != NAV_SLOT_GROUP_BODY;
      if (NAV_SLOT_bNotShared(b)) {
        if (minLock == -1) minLock = i;
        if (listed) {
          nLockedCompTable[nLocked++] = COMP_ENTRY{static_cast<U16>(i), kNone};
          // The end mark is rewritten after each append because the table keeps entries of earlier
          // calls. This is why it has one element more than there are slots.
          nLockedCompTable[nLocked] = COMP_ENTRY{kNone, kNone};
        }
      } else {
        maxShare = i;
        if (listed) {
          nShareRingCompTable[ringWrite] = COMP_ENTRY{static_cast<U16>(i), kNone};
          ringWrite = (ringWrite + 1) % kRing;
        }
      }
    }
    s_nMaxShareWaypointIndex = maxShare;
    s_nMinLockWaypointIndex = minLock == -1 ? kLastSlot : minLock;

    bool endedAtOnce = false;
    U32 lockedPos = 0;
    S32 ringPos = ringWrite;
    // The sides count as too close below a distance of 10. With highest shared 100, a lowest
    // locked of 109 starts a move (109 >= 109) and 110 does not. Each turn uses up one locked
    // entry and tries a shared one only when that locked move fails.
    while (s_nMaxShareWaypointIndex + 9 >= s_nMinLockWaypointIndex) {
      if (s_nMaxShareWaypointIndex == -1) break;
      COMP_ENTRY& locked = nLockedCompTable[lockedPos];
      if (locked.u16Old == kNone) break;
      locked.u16New = T_NAV_u16MoveWaypoint(locked.u16Old);
      ++lockedPos;  // a failed move is not retried
      if (locked.u16New != kNone) {
        const U16 next = nLockedCompTable[lockedPos].u16Old;
        // The list is ascending, so the next entry becomes the new lower bound. With shared up to
        // 100 and locked waypoints at 105 and 300, moving 105 raises the bound to 300 and the loop
        // ends.
        s_nMinLockWaypointIndex = next == kNone ? kLastSlot : next;
        continue;
      }
      // Steps back from the write position, so the highest shared waypoint comes first. Arriving
      // at the write position again means the ring is used up, after at most 99 shared moves.
      ringPos = (ringPos + kRing - 1) % kRing;
      if (ringPos == ringWrite) {
        group_data_error(__FILE__, __LINE__);
        endedAtOnce = true;
        break;
      }
      COMP_ENTRY& shared = nShareRingCompTable[ringPos];
      if (shared.u16Old == kNone) {
        group_data_error(__FILE__, __LINE__);
        break;
      }
      shared.u16New = T_NAV_u16MoveWaypoint(shared.u16Old);
      if (shared.u16New == kNone) {
        group_data_error(__FILE__, __LINE__);
        endedAtOnce = true;
        break;
      }
      // The entry before the moved one is the next highest shared waypoint. With shared ones at 40
      // and 100, moving 100 lowers the bound to 40; an empty entry gives -1, which ends the loop.
      s_nMaxShareWaypointIndex = old_as_value(nShareRingCompTable[(ringPos + kRing - 1) % kRing].u16Old);
    }
    // During the loop the bounds were only stepped along the lists, which leave out group slots
    // and the new places of moved waypoints, so they are counted afresh from the table.
    if (!endedAtOnce) count_waypoints();
    // The route points follow the moved waypoints even when the update ended
    // at once: they would name freed slots otherwise.
    static COMP_ENTRY moved[NAV_WAYPOINT_SLOTS + kRing];
    U32 nMoved = 0;
    collect_moves(moved, &nMoved);
    rewrite_route_points(moved, nMoved);
    rewrite_group_links(moved, nMoved);
    if (endedAtOnce) return;  // the separator stays -1 until the next update
  }
  // Both modes end here. Bounds that have crossed leave the separator at -1; otherwise it is their
  // midpoint, for example 100 and 2900 give 1500.
  if (s_nMaxShareWaypointIndex <= s_nMinLockWaypointIndex)
    s_nSeperateWaypointIndex = (s_nMaxShareWaypointIndex + s_nMinLockWaypointIndex) / 2;
}

void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic) {
  MutexGuard lock(RES_NAV_DATA);
  s_nSeperateRouteIndex = -1;
  s_nMaxShareRouteIndex = -1;
  s_nMinLockRouteIndex = -1;
  if (bOnlyStatistic) {
    count_routes();
  } else {
    constexpr S32 kRouteRing = 12;
    U16 lockedList[NAV_ROUTES + 1];
    U16 ring[kRouteRing];
    for (U16& e : ring) e = kNone;
    lockedList[0] = kNone;
    // Must be cleared before the first move, because T_NAV_u16MoveRoute already adds candidates
    // through T_NAV_bProcessRouteWaypoints.
    s_nCheckWptDelCount = 0;
    U32 nLocked = 0;
    S32 ringWrite = 0;
    S16 maxShare = -1;
    S16 minLock = -1;
    for (S16 i = 0; i <= kLastRoute; ++i) {
      const ROUTE& r = routes()[i];
      if (!route_used(r)) continue;
      if (ROUTE_bRtNotShared(r)) {
        if (minLock == -1) minLock = i;
        lockedList[nLocked++] = static_cast<U16>(i);
        lockedList[nLocked] = kNone;
      } else {
        maxShare = i;
        ring[ringWrite] = static_cast<U16>(i);
        ringWrite = (ringWrite + 1) % kRouteRing;
      }
    }
    s_nMaxShareRouteIndex = maxShare;
    s_nMinLockRouteIndex = minLock == -1 ? static_cast<S16>(kLastRoute) : minLock;

    U32 lockedPos = 0;
    S32 ringPos = ringWrite;
    // Routes need a smaller distance than waypoints: highest shared 20 and lowest locked 22 start
    // a move, 20 and 23 do not.
    while (s_nMaxShareRouteIndex + 2 >= s_nMinLockRouteIndex) {
      if (s_nMaxShareRouteIndex == -1) break;
      if (s_nMaxShareRouteIndex > 50 || s_nMinLockRouteIndex > 50) {
        group_data_error(__FILE__, __LINE__);
        break;
      }
      const U16 old = lockedList[lockedPos];
      if (old == kNone) break;
      ++lockedPos;
      if (T_NAV_u16MoveRoute(old) != kNone) {
        const U16 next = lockedList[lockedPos];
        s_nMinLockRouteIndex = next == kNone ? static_cast<S16>(kLastRoute) : static_cast<S16>(next);
        continue;
      }
      if (ringPos == 1) {
        group_data_error(__FILE__, __LINE__);
        return;  // the ring's first entry is never moved
      }
      ringPos = ringPos == 0 ? kRouteRing - 1 : ringPos - 1;
      const U16 shared = ring[ringPos];
      if (shared == kNone) {
        group_data_error(__FILE__, __LINE__);
        break;
      }
      // When the shared route cannot move either, the function returns with the separator still -1
      // and without the reconciliation and deletions below.
      if (T_NAV_u16MoveRoute(shared) == kNone) {
        group_data_error(__FILE__, __LINE__);
        return;
      }
      const U16 before = ring[(ringPos + kRouteRing - 1) % kRouteRing];
      s_nMaxShareRouteIndex = before == kNone ? -1 : static_cast<S16>(before);
    }
    count_routes();
    // Runs from the highest shared route to the end of the table, in place. Free entries pass
    // through unchanged, and routes below the highest shared one are not visited.
    for (S32 i = s_nMaxShareRouteIndex < 0 ? 0 : s_nMaxShareRouteIndex; i <= kLastRoute; ++i)
      T_NAV_bProcessRouteWaypoints(static_cast<U16>(i), kNone);
    // Deletion waits until the routes have been processed, since a waypoint replaced in one route
    // may still be named by another. Only candidates that no route and no group names are removed,
    // file first, then slot.
    for (U32 c = 0; c < s_nCheckWptDelCount; ++c) {
      const U16 id = s_nCheckWptDelete[c];
      // A waypoint a group still holds is kept: deleting it would take it
      // out of its group.
      if (named_by_any_route(id) || !NAV_ITEM_bIsWaypoint(id) || T_NAV_GROUP_DATA_bIsInAnyGroup(id)) continue;
      const U16 slot = NAV_ITEM_u16WaypointIndex(id);
      T_NAV_NVRAM_vDeleteWaypoint(slot, FALSE);
      std::memset(&table()[slot], 0, sizeof(WAYPOINT));
    }
  }
  if (s_nMaxShareRouteIndex <= s_nMinLockRouteIndex)
    s_nSeperateRouteIndex = static_cast<S16>((s_nMaxShareRouteIndex + s_nMinLockRouteIndex) / 2);
}

U16 T_NAV_u16MoveWaypoint(int nOldIndex) {
  if (nOldIndex < 0 || nOldIndex > kLastSlot) return kNone;
  // The compaction calls this while it already holds RES_NAV_DATA, so the mutex has to allow its
  // holder to take it again.
  MutexGuard lock(RES_NAV_DATA);
  WAYPOINT& old = table()[nOldIndex];
  const U8 kind = WAYPOINT_u8Status(old);
  if (kind != NAV_SLOT_FREE && kind != NAV_SLOT_GROUP_BODY) T_NAV_vWidenNameField(old.sName, NAV_WAYPOINT_NAME_BYTES);
  S32 target = -1;
  if (WAYPOINT_bWpNotShared(old)) {
    // Locked items take the highest free slot, from 2998 down to two above the highest shared one.
    // With that at 100 the search ends at 102. The result depends on the current bounds, so they
    // must be valid before a move.
    for (S32 i = kLastSlot - 1; i >= s_nMaxShareWaypointIndex + 2 && i >= 0; --i) {
      if (slot_free(i)) {
        target = i;
        break;
      }
    }
  } else {
    // Shared items take the lowest free slot from 2 up to two below the lowest locked one, and no
    // higher than 2997. With no room in that range the function returns 0xFFFF and changes neither
    // slot nor file.
    S32 top = s_nMinLockWaypointIndex - 2;
    if (top > kLastSlot - 2) top = kLastSlot - 2;
    for (S32 i = 2; i <= top; ++i) {
      if (slot_free(i)) {
        target = i;
        break;
      }
    }
  }
  if (target < 0) return kNone;
  WAYPOINT& w = table()[target];
  w = old;
  if (w.u32DateTime == 0) w.u32DateTime = now_or_zero();
  // This value is the highest used slot plus one, so a move to 2998 raises it to 2999; it is never
  // lowered here.
  if (s_nMaxUsedWaypointIndex < target + 1) s_nMaxUsedWaypointIndex = target + 1;
  if (kind == NAV_SLOT_WAYPOINT || kind == NAV_SLOT_MOB_WAYPOINT) {
    // The new file is written before the old one is deleted, so an interruption between the two
    // leaves two copies rather than none. Group slots moved through this function get neither the
    // save nor the delete here.
    T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(target), FALSE);
    if (s_bTemporarilyEnableCLWCUpdateForAllModels.load() != 0)
      H_DATABASE_bUpdateValueU32(NAV_ITEM_LAST_WAYPOINT, static_cast<U32>(target), P_NORMAL);
  }
  T_NAV_TWR_vDeclutterWaypointsAdd(static_cast<U32>(target));
  if (kind == NAV_SLOT_WAYPOINT || kind == NAV_SLOT_MOB_WAYPOINT)
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(nOldIndex), FALSE);
  if (kind != NAV_SLOT_FREE) T_NAV_vProcessWaypointDeletion(static_cast<U32>(nOldIndex), FALSE);
  return static_cast<U16>(target);
}

U16 T_NAV_u16MoveRoute(U16 nOldIndex) {
  if (nOldIndex >= NAV_ROUTES) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  ROUTE& old = routes()[nOldIndex];
  T_NAV_vWidenNameField(old.sName, NAV_ROUTE_NAME_BYTES);
  S32 target = -1;
  if (ROUTE_bRtNotShared(old)) {
    // A locked route searches from 49 down to just above the highest shared route, a shared one
    // from 0 up to just below the lowest locked route.
    for (S32 i = kLastRoute; i >= s_nMaxShareRouteIndex + 1 && i >= 0; --i) {
      if (ROUTE_bIsFree(routes()[i])) {
        target = i;
        break;
      }
    }
  } else {
    for (S32 i = 0; i <= s_nMinLockRouteIndex - 1 && i <= kLastRoute; ++i) {
      if (ROUTE_bIsFree(routes()[i])) {
        target = i;
        break;
      }
    }
  }
  if (target < 0) return kNone;
  // Stores the route at its target and saves it before the old file, backup and table entry are
  // cleared. It also moves the points to the route's side, so a move may create waypoints and
  // deletion candidates.
  T_NAV_bProcessRouteWaypoints(nOldIndex, static_cast<U16>(target));
  T_NAV_NVRAM_vDeleteRoute(nOldIndex, FALSE);
  std::memset(&s_RouteBackup[nOldIndex], 0, sizeof(ROUTE));
  std::memset(&routes()[nOldIndex], 0, sizeof(ROUTE));
  rewrite_group_route_links(nOldIndex, static_cast<U16>(target));
  return static_cast<U16>(target);
}

BOOLEAN T_NAV_bProcessRouteWaypoints(U16 nOldIndex, U16 nNewIndex) {
  if (nOldIndex >= NAV_ROUTES) return FALSE;
  if (nNewIndex != kNone && nNewIndex >= NAV_ROUTES) return FALSE;
  // The points are changed in a local copy that is stored once at the end, so the table never
  // shows a half-converted route.
  ROUTE copy{};
  {
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_vWidenNameField(routes()[nOldIndex].sName, NAV_ROUTE_NAME_BYTES);
    copy = routes()[nOldIndex];
  }
  bool changed = false;
  const U32 n = ROUTE_nCount(copy);
  if (n >= 1 && n <= NAV_ROUTE_POINTS) {
    const BOOLEAN routeLocked = ROUTE_bRtNotShared(copy);
    for (U32 p = 0; p < n; ++p) {
      const U16 id = copy.anWaypoint[p];
      // Skips ids with either of the top two bits set, which also covers 0xFFFF, and slots outside
      // the table: 0x0BB7 is slot 2999 and passes, 0x0BB8 is 3000 and does not.
      if ((id & 0xC000u) != 0 || (id & 0x0FFFu) > static_cast<U16>(kLastSlot)) continue;
      WAYPOINT slot{};
      {
        MutexGuard lock(RES_NAV_DATA);
        slot = table()[id & 0x0FFFu];
      }
      if (WAYPOINT_bWpNotShared(slot) == routeLocked) continue;
      WAYPOINT fresh = slot;
      // The copy keeps the original's hide flag and takes the route's side. Its kind is always a
      // plain waypoint, whatever kind the original had.
      fresh.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, WAYPOINT_bHide(slot), routeLocked);
      const U16 added = T_NAV_u16WaypointAdd(&fresh, FALSE, FALSE);
      if (added == kNone) {
        // No room on the route's side: the point keeps naming the original,
        // which is then no candidate (losing it would lose the waypoint).
        log_me("route %u: waypoint %u not copied to the route's side (no room); kept\n", nOldIndex, id);
        continue;
      }
      copy.anWaypoint[p] = added;
      changed = true;
      MutexGuard lock(RES_NAV_DATA);
      // An original replaced in several routes is listed once. When the list is full, further
      // originals are not recorded and simply stay in the table.
      if (!candidate_listed(id) && s_nCheckWptDelCount < NAV_DELETE_CANDIDATES)
        s_nCheckWptDelete[s_nCheckWptDelCount++] = id;
    }
  }
  // An in-place pass that replaced nothing ends without a flash write; a move to another index
  // must store the route even when its points are unchanged.
  if (nNewIndex == kNone && !changed) return TRUE;
  MutexGuard lock(RES_NAV_DATA);
  const U16 dest = nNewIndex == kNone ? nOldIndex : nNewIndex;
  routes()[dest] = copy;
  if (ROUTE_nCount(copy) != 0 || copy.u32DateTime != 0) {
    T_NAV_NVRAM_vSaveRoute(&copy, dest, FALSE);
    s_RouteBackup[dest] = copy;
  }
  return TRUE;
}

// Keeps a margin around the separator. At 1499 a shared item needs a free slot in 0 to 1492 and a
// locked one in 1506 to 2998. With the separator switched off, the search covers nearly the whole
// table, from the bottom for shared and from the top for locked.
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared) {
  const S32 sep = s_nSeperateWaypointIndex;
  if (!s_bDisableShareLockSeperator.load()) {
    if (!bWpNotShared) {
      for (S32 i = 0; i <= sep - 7 && i <= kLastSlot; ++i)
        if (slot_free(i)) return TRUE;
    } else {
      for (S32 i = sep + 7 < 0 ? 0 : sep + 7; i <= kLastSlot - 1; ++i)
        if (slot_free(i)) return TRUE;
    }
    return FALSE;
  }
  S32 found = -1;
  if (!bWpNotShared) {
    for (S32 i = 0; i <= kLastSlot - 2 && found < 0; ++i)
      if (slot_free(i)) found = i;
  } else {
    for (S32 i = kLastSlot - 1; i >= 1 && found < 0; --i)
      if (slot_free(i)) found = i;
  }
  return (found >= 0 && found != sep && found != sep - 6 && found != sep + 6) ? TRUE : FALSE;
}

namespace {

BOOLEAN room(BOOLEAN bNotShared, S32 sharedLast, S32 last) {
  // The midpoint equals a bound when the sides touch: 100 and 101 give 100. A full update then
  // tries to make room first, so this query can move waypoints and write files.
  if (s_nSeperateWaypointIndex == s_nMaxShareWaypointIndex || s_nSeperateWaypointIndex == s_nMinLockWaypointIndex)
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
  const S32 sep = s_nSeperateWaypointIndex;
  if (sep != 0 && s_nMinLockWaypointIndex != 0 &&
      (sep == s_nMaxShareWaypointIndex || sep == s_nMinLockWaypointIndex))
    return FALSE;
  if (!bNotShared) {
    // With no separator in use, a shared item is granted room without a search, while the locked
    // search below starts at slot 0.
    if (sep < 0) return TRUE;
    for (S32 i = 0; i <= sep - 1 && i <= sharedLast; ++i)
      if (slot_free(i)) return TRUE;
    return FALSE;
  }
  if (sep > last) return TRUE;
  for (S32 i = sep + 1; i <= last; ++i)
    if (slot_free(i)) return TRUE;
  return FALSE;
}

}  // namespace

// A waypoint's shared search ends at 2997, a group's at 2999; the locked
// searches end at 2998 and 2999.
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared) { return room(bWpNotShared, kLastSlot - 2, kLastSlot - 1); }
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared) { return room(bNotShared, kLastSlot, kLastSlot); }

S16 T_NAV_s16GetMaxShareWaypointIndex() { return static_cast<S16>(s_nMaxShareWaypointIndex); }
S16 T_NAV_s16GetMinLockWaypointIndex() { return static_cast<S16>(s_nMinLockWaypointIndex); }
S16 T_NAV_s16GetMaxShareRouteIndex() { return s_nMaxShareRouteIndex; }
S16 T_NAV_s16GetMinLockRouteIndex() { return s_nMinLockRouteIndex; }
S32 T_NAV_s32GetSeperateWaypointIndex() { return s_nSeperateWaypointIndex; }
S16 T_NAV_s16GetSeperateRouteIndex() { return s_nSeperateRouteIndex; }

BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable) {
  s_bDisableShareLockSeperator.store(bDisable);
  return TRUE;
}

// Hands out the live list, not a copy: the next full route update restarts it, and
// T_NAV_bProcessRouteWaypoints can append to it. A null pointer asks for the count alone.
U32 T_NAV_TWR_u32GetDeleteCandidates(const U16** ppu16Ids) {
  if (ppu16Ids != nullptr) *ppu16Ids = s_nCheckWptDelete;
  return s_nCheckWptDelCount;
}
