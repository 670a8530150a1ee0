// Links: item ids in group chains and waypoint ids in routes, single and in
// bulk, in the unit's tables and in a data space (navdata/t_nav_group_data.h).
#include <cstring>

#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_internal.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

using namespace nav_store_util;
using namespace nav_group;

namespace {

// Adds, removes and replaces item ids in the body chains of groups and waypoint ids in the point
// arrays of routes. An add to a group first settles which chain takes the id (the root has a
// shared chain and a locked one at 0xCFFF, another group has one chain), then walks the bodies for
// a duplicate and an empty position, and appends a new body if there is no room. The walks share
// the traversal list that bodies_restart resets, so they run under RES_NAV_DATA. Some calls take
// that mutex again while holding it, so it has to be recursive. A null space selects the unit's
// tables.
constexpr char kNoteCannotAdd[] = "CANNOT ADD this data!";

// A route given by its id or by its index; NAV_ROUTES when neither.
U16 route_index(U16 id) {
  // The id test comes first; a plain number below NAV_ROUTES is then taken as the index itself.
  // Callers refuse the NAV_ROUTES result by their range check.
  if (NAV_ITEM_bIsRoute(id)) return NAV_ITEM_u16RouteIndex(id);
  return id < NAV_ROUTES ? id : NAV_ROUTES;
}

bool same_slot(U16 a, U16 b) {
  // Ids are compared by slot because different ids can name one slot: bits 12 and 13 do not count,
  // and 0xCFFF stands for slot 2999. Two ids that name no group slot do not match, even when they
  // are equal.
  const U16 sa = group_slot_index(a);
  return sa != kNone && sa == group_slot_index(b);
}

// The root of the tables: the unit's root, or the space's own.
U16 root_of(NAV_DATA_SPACE* pData) {
  // In a space the root is searched by name and missing parent; with no such header the result is
  // kNone, and same_slot then treats no group as the root.
  return pData == nullptr ? T_NAV_GROUP_DATA_nGetRootGroup() : T_NAV_vGetRootGroupIDEx(pData);
}

// A linked group takes the target as its parent.
void set_parent(NAV_DATA_SPACE* pData, U16 child, U16 target) {
  // The root must keep its parent of kNone, since root_slot_in finds a space's root by it. The
  // locked body has no header, and items that are not groups have no parent field.
  if (!NAV_ITEM_bIsGroup(child) || child == kRootLocked || same_slot(child, root_of(pData))) return;
  GROUP_HEADER* h = header_of(tables_of(pData), child);
  if (h == nullptr) return;
  GROUP_HEADER copy = *h;
  copy.u16ParentIndex = target;
  write_header(pData, child, copy);
}

// The root's shared chain starts at 0xCFFF when it has no shared body: a
// shared body is made in front of the locked one.
U16 ensure_shared_body(NAV_DATA_SPACE* pData, U16 root) {
  // Gives the first body of the root's shared chain. A first body of kNone is handed back as it
  // is, and link_into_chain then makes the first body itself.
  GROUP_HEADER* h = header_of(tables_of(pData), root);
  if (h == nullptr) return kNone;
  if (h->u16FirstBodyIndex != kRootLocked) return h->u16FirstBodyIndex;
  const U16 body = T_NAV_nAllocGroupSlotEX(pData, FALSE);
  if (body == kNone) return kNone;
  GROUP_BODY b = empty_body(false);
  // The new body is written with its way to 0xCFFF before the header points to it. In the other
  // order the root would for a moment lead to a body without content, and the locked chain behind
  // it would be out of reach.
  b.u16NextIndex = kRootLocked;
  write_body(pData, body, b);
  GROUP_HEADER copy = *header_of(tables_of(pData), root);
  copy.u16FirstBodyIndex = body;
  write_header(pData, root, copy);
  return body;
}

// Serves both route adds. The single form appends at the route's own count and raises it; the
// online form writes at *pIndex, leaves the count alone and uses nCount just to tell whether a
// point came before.
BOOLEAN route_add(U16 indexRoute, U16 wp, bool online, U32 nCount, U32* pIndex, U16* pLastIndex) {
  if (wp >= NAV_WAYPOINT_SLOTS) {
    if (online) note(kNoteCannotAdd);
    return FALSE;
  }
  const U16 r = route_index(indexRoute);
  if (r >= NAV_ROUTES) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  ROUTE* route = &T_NAV_pRouteTable()[r];
  WAYPOINT* w = &T_NAV_pWaypointTable()[wp];
  // Only a waypoint goes into a route: a free or group slot would be a point
  // that names nothing.
  if (!NAV_SLOT_bIsWaypoint(w->u8StatusBits)) return FALSE;
  // A route refers to waypoints of its own side. When the sides differ, a copy of the waypoint is
  // made on the route's side and linked in its place. The content check comes before that, because
  // the copy gets an id of its own that a comparison of ids would not recognise.
  const bool crosses = ROUTE_bRtNotShared(*route) != WAYPOINT_bWpNotShared(*w);
  if (crosses && T_NAV_bHasSameContentLinkInTargetRoute(NAV_ITEM_uidRoute(r), wp)) return FALSE;
  if (ROUTE_bIsFree(*route)) return FALSE;
  const U32 count = ROUTE_nCount(*route);
  // Refused before a copy is made, so that a full route costs no waypoint slot. The online form
  // has its own limit on *pIndex further down.
  if (!online && count >= NAV_ROUTE_POINTS) return FALSE;
  U16 id = wp;
  if (crosses) {
    WAYPOINT copy = *w;
    // The copy takes the route's side before it is added, so the new slot is on the right side
    // from the start.
    WAYPOINT_vSetWpNotShared(copy, ROUTE_bRtNotShared(*route));
    id = T_NAV_nAddWaypoint(&copy, FALSE);
    if (id == kNone) return FALSE;
    route = &T_NAV_pRouteTable()[r];
  }
  if (!online) {
    // The same waypoint twice in a row is refused, compared by record and not by id. With count 3
    // the new point is held against anWaypoint[2]. For a waypoint of the route's own side, A B A
    // is therefore accepted and A A is not.
    if (count > 0 && NAV_ITEM_bIsWaypoint(route->anWaypoint[count - 1]) &&
        T_NAV_bWaypointCompare(&T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(route->anWaypoint[count - 1])],
                               &T_NAV_pWaypointTable()[id]))
      return FALSE;
    // Point and count change together in a copy and are saved at once. With count 3 the id goes to
    // anWaypoint[3] and the count becomes 4.
    ROUTE copy = *route;
    copy.anWaypoint[count] = id;
    ROUTE_vSetCount(copy, count + 1);
    T_NAV_bSaveRoute(r, &copy, FALSE);
    return TRUE;
  }
  if (pIndex == nullptr || pLastIndex == nullptr) return FALSE;
  // *pLastIndex means something only after a first point, so nCount 0 skips the comparison.
  if (nCount != 0 && NAV_ITEM_bIsWaypoint(*pLastIndex) &&
      T_NAV_bWaypointCompare(&T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(*pLastIndex)],
                             &T_NAV_pWaypointTable()[id])) {
    // The online form does not count up when it stores a point, so a repeat that is skipped takes
    // one off the count already in the record. The test keeps it from going below 0.
    if (ROUTE_nCount(*route) > 0) ROUTE_vSetCount(*route, ROUTE_nCount(*route) - 1);
    return FALSE;
  }
  if (*pIndex >= NAV_ROUTE_POINTS) return FALSE;
  ROUTE copy = *route;
  // *pIndex is the position to fill and moves on just when a point is stored, so the caller can
  // pass both variables unchanged into the next call.
  copy.anWaypoint[*pIndex] = id;
  ++*pIndex;
  *pLastIndex = id;
  T_NAV_vRouteStore(r, &copy, TRUE, FALSE);
  return TRUE;
}

// The group target's start body for an item of that side.
U16 start_body(NAV_DATA_SPACE* pData, U16 target, bool linkLocked) {
  // May change the tables: for a shared item under the root it can allocate a body and rewrite the
  // root's header. The result is kNone when the target has no header or its chain has no body yet.
  GROUP_HEADER* h = header_of(tables_of(pData), target);
  if (h == nullptr) return kNone;
  if (same_slot(target, root_of(pData))) {
    if (linkLocked) return kRootLocked;
    return ensure_shared_body(pData, target);
  }
  return h->u16FirstBodyIndex;
}

// Puts `id` into the chain of `target` from `start`: into the first empty
// position, else into a new body at the end. FALSE for an id already there.
BOOLEAN link_into_chain(NAV_DATA_SPACE* pData, U16 target, U16 start, U16 id, bool unitForm) {
  // The walk goes on after an empty position is found, because the id may still stand in a later
  // body. The position is used only once the rest of the chain has been searched.
  const Tables t = tables_of(pData);
  const bool isRoot = same_slot(target, root_of(pData));
  // The locked body is a fixed slot that is not made here, so without it there is nowhere to put a
  // locked item.
  if (start == kRootLocked && body_of(t, kRootLocked) == nullptr) return FALSE;
  bodies_restart(pData, start);
  U16 emptyBody = kNone;
  U8 emptyPos = 0;
  U16 last = kNone;
  U16 body = start;
  while (body != kNone) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr) break;
    last = body;
    for (U8 i = 0; i < NAV_GROUP_BODY_ITEMS; ++i) {
      if (b->u16Item[i] == id) return FALSE;
      if (b->u16Item[i] == kNone && emptyBody == kNone) {
        emptyBody = body;
        emptyPos = i;
      }
    }
    const U16 next = b->u16NextIndex;
    // The root's shared chain ends where it leads to 0xCFFF. Walking on would put a shared item
    // into an empty position of the locked chain.
    if (next == kNone || next == kRootLocked || same_slot(next, body)) break;
    // A next body that fails this test would send the walk round in a circle. In a space the chain
    // is cut behind the current body and can grow again; in the unit's tables it stays as it is,
    // and the add succeeds only if an empty position was found.
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)) {
      if (!unitForm) {
        GROUP_BODY copy = *b;
        copy.u16NextIndex = kNone;
        write_body(pData, body, copy);
      }
      break;
    }
    body = next;
  }
  if (emptyBody != kNone) {
    GROUP_BODY copy = *body_of(t, emptyBody);
    copy.u16Item[emptyPos] = id;
    write_body(pData, emptyBody, copy);
    // The unit form also records the target in a linked group's header. In a space the child's
    // parent is left to the caller.
    if (unitForm) set_parent(pData, id, target);
    return TRUE;
  }
  GROUP_HEADER* h = header_of(t, target);
  if (h == nullptr) return FALSE;
  // A new body takes the side of the body it follows. An empty chain takes the side of the group's
  // header, and the chain at 0xCFFF is always locked.
  bool notShared = false;
  if (last == kNone) {
    notShared = NAV_SLOT_bNotShared(h->u8StatusBits) != FALSE;
  } else if (last == kRootLocked) {
    notShared = true;
  } else {
    notShared = NAV_SLOT_bNotShared(body_of(t, last)->u8StatusBits) != FALSE;
  }
  if (last != kNone && unitForm) {
    const U16 next = body_of(t, last)->u16NextIndex;
    if (next != kNone && next != kRootLocked) return FALSE;  // ran into a body met before
  }
  const U16 fresh = T_NAV_nAllocGroupSlotEX(pData, notShared ? TRUE : FALSE);
  if (fresh == kNone) return FALSE;
  GROUP_BODY nb = empty_body(notShared);
  nb.u16Item[0] = id;
  // Keeps the locked chain reachable when the root's shared chain grows. With A leading to 0xCFFF
  // and A full, the new body F gets 0xCFFF as its next and A then leads to F, which gives A, F,
  // 0xCFFF.
  nb.u16NextIndex = (isRoot && !notShared) ? kRootLocked : kNone;
  if (last == kNone) {
    GROUP_HEADER copy = *header_of(t, target);
    copy.u16FirstBodyIndex = fresh;
    write_header(pData, target, copy);
  } else {
    GROUP_BODY copy = *body_of(t, last);
    copy.u16NextIndex = fresh;
    write_body(pData, last, copy);
  }
  if (unitForm) set_parent(pData, id, target);
  // In a space the slot has the allocated kind until this write, and body_of does not take it for
  // a body. The caller's lock has to cover the whole sequence.
  write_body(pData, fresh, nb);
  return TRUE;
}

}  // namespace

// The null pointers are fine here because route_add reads them in its online form only.
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLink(U16 indexRoute, U16 indexWaypointToAdd) {
  return route_add(indexRoute, indexWaypointToAdd, false, 0, nullptr, nullptr);
}

// Adds a run of points one call at a time. The caller keeps *pIndex as the next position and
// *pLastIndex as the last stored id, and passes nCount 0 with the first point.
BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkOnline(U16 indexRoute, U16 indexWaypointToAdd, U32 nCount, U32* pIndex,
                                             U16* pLastIndex) {
  return route_add(indexRoute, indexWaypointToAdd, true, nCount, pIndex, pLastIndex);
}

// Checks the item, brings it to the target's side where needed and links the resulting id, which
// can differ from the one passed in.
BOOLEAN T_NAV_GROUP_DATA_bAddLink(U16 indexGroup, U16 indexLinkToAdd) {
  if (NAV_ITEM_bIsRoute(indexGroup)) {
    if (indexLinkToAdd >= NAV_WAYPOINT_SLOTS) return FALSE;
    // route_add takes the same lock again further down, which relies on the mutex letting its
    // holder in twice.
    MutexGuard lock(RES_NAV_DATA);
    if (!NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[indexLinkToAdd].u8StatusBits)) return FALSE;
    return T_NAV_GROUP_DATA_bRouteAddLink(indexGroup, indexLinkToAdd);
  }
  if (!NAV_ITEM_bIsGroup(indexGroup) || indexGroup == kRootLocked) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(nullptr);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // kNone marks an empty position in a body, so it can never be linked as an item.
  if (indexLinkToAdd == kNone || !T_NAV_GROUP_DATA_bIsValidGroupNavData(indexLinkToAdd)) return FALSE;
  if (NAV_ITEM_bIsGroup(indexLinkToAdd)) {
    // A group goes in by its header, never the root, never into itself.
    if (indexLinkToAdd == kRootLocked || header_of(t, indexLinkToAdd) == nullptr) return FALSE;
    if (same_slot(indexLinkToAdd, root) || same_slot(indexLinkToAdd, indexGroup)) return FALSE;
  }
  if (T_NAV_bHasSameContentLinkInTargetGroup(indexGroup, indexLinkToAdd)) return FALSE;
  GROUP_HEADER* h = header_of(t, indexGroup);
  if (h == nullptr) return FALSE;
  const bool targetLocked = NAV_SLOT_bNotShared(h->u8StatusBits) != FALSE;
  U16 id = indexLinkToAdd;
  // The root has a chain for either side and takes the item as it is. Another group has a single
  // chain of its own side, so an item may first have to be copied across.
  if (!same_slot(indexGroup, root)) {
    // Tracks are linked without a copy: those of this unit, and ids whose bits 15, 14 and 11 equal
    // the track base.
    if (!NAV_ITEM_bIsTrack(indexLinkToAdd, unit_id()) && (indexLinkToAdd & 0xC800u) != NAV_ITEM_TRACK_BASE) {
      id = NAVDATA_hooks().copyContentForAddLink(targetLocked ? TRUE : FALSE, indexGroup, indexLinkToAdd);
      // A group that comes back under another id is not linked here, and the add counts as done.
      if (NAV_ITEM_bIsGroup(indexLinkToAdd) && id != indexLinkToAdd) return TRUE;
      if (id == kNone) return FALSE;
      // Still on the other side: a group holds the items of its own side
      // only, so nothing is linked.
      if ((T_NAV_bIsNotSharedLink(id) != FALSE) != targetLocked) return FALSE;
    }
  }
  // The side is read from the id after the copy, since that is the one that goes into the chain.
  const bool linkLocked = T_NAV_bIsNotSharedLink(id) != FALSE;
  const U16 start = start_body(nullptr, indexGroup, linkLocked);
  return link_into_chain(nullptr, indexGroup, start, id, true);
}

// Links a whole list with one write for each body it fills. The caller's array is used up on the
// way: entries already in the chain are overwritten with kNone.
BOOLEAN T_NAV_GROUP_DATA_bAddLinks(U16 indexGroup, U16* pLinksToAdd, U32 nLinksToAdd) {
  if (nLinksToAdd == 0 || pLinksToAdd == nullptr) return FALSE;
  if (NAV_ITEM_bIsRoute(indexGroup)) {
    // Routes take the points one by one. The first refusal ends the call, and the points added
    // before it stay.
    for (U32 i = 0; i < nLinksToAdd; ++i)
      if (!T_NAV_GROUP_DATA_bAddLink(indexGroup, pLinksToAdd[i])) return FALSE;
    return TRUE;
  }
  if (!NAV_ITEM_bIsGroup(indexGroup) || indexGroup == kRootLocked) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(nullptr);
  if (header_of(t, indexGroup) == nullptr) return FALSE;
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  const bool isRoot = same_slot(indexGroup, root);
  // The first link alone decides which chain of the root is used, so a list for the root has to
  // hold items of one side.
  const U16 start = start_body(nullptr, indexGroup, T_NAV_bIsNotSharedLink(pLinksToAdd[0]) != FALSE);
  if (start == kRootLocked && body_of(t, kRootLocked) == nullptr) return FALSE;

  // Scan: links already present leave the list; the first body with room is kept.
  bodies_restart(nullptr, start);
  U16 roomBody = kNone;
  U16 body = start;
  while (body != kNone) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr) break;
    for (U16 item : b->u16Item) {
      if (item == kNone) {
        if (roomBody == kNone) roomBody = body;
        continue;
      }
      for (U32 k = 0; k < nLinksToAdd; ++k) {
        if (pLinksToAdd[k] == item) {
          pLinksToAdd[k] = kNone;
          break;
        }
      }
    }
    const U16 next = b->u16NextIndex;
    if (next == kNone || next == kRootLocked) break;
    if (same_slot(next, body) || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
      // Here a chain that runs back into itself is cut and the cut is written, unlike the single
      // add in the unit's tables. The new bodies below then have a proper end to follow.
      GROUP_BODY copy = *b;
      copy.u16NextIndex = kNone;
      write_body(nullptr, body, copy);
      break;
    }
    body = next;
  }
  U32 left = 0;
  for (U32 k = 0; k < nLinksToAdd; ++k)
    if (pLinksToAdd[k] != kNone) ++left;
  if (left == 0) return TRUE;

  // Fill the empty positions from the body with room on.
  U32 k = 0;
  // Looks at the next link without using it up; the caller moves k on after placing it. Entries
  // struck out by the scan are passed over, and kNone means the list is done.
  auto next_link = [&]() -> U16 {
    while (k < nLinksToAdd && pLinksToAdd[k] == kNone) ++k;
    return k < nLinksToAdd ? pLinksToAdd[k] : kNone;
  };
  SlotSet walked;
  U16 last = kNone;
  // Bodies before roomBody are full, so filling starts there. Without any room it starts at the
  // first body, just to find the last one.
  body = roomBody != kNone ? roomBody : start;
  while (body != kNone) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr || !walked.insert(group_slot_index(body))) break;
    GROUP_BODY copy = *b;
    for (U16& item : copy.u16Item) {
      if (item != kNone) continue;
      const U16 link = next_link();
      if (link == kNone) break;
      item = link;
      ++k;
      --left;
    }
    write_body(nullptr, body, copy);
    // Runs over every item of the body, so groups that were there before get their parent written
    // again too.
    for (U16 item : copy.u16Item)
      if (item != kNone && NAV_ITEM_bIsGroup(item)) set_parent(nullptr, item, indexGroup);
    if (left == 0) return TRUE;
    last = body;
    const U16 next = copy.u16NextIndex;
    if (next == kNone || next == kRootLocked) break;
    body = next;
  }

  // New bodies behind the last one.
  GROUP_HEADER* h = header_of(t, indexGroup);
  // Each round makes one body and hangs it behind the last. With P positions in a body and 2P + 1
  // links left, three bodies are made and the third holds one link.
  while (left > 0) {
    bool notShared = false;
    if (last == kNone) {
      notShared = NAV_SLOT_bNotShared(h->u8StatusBits) != FALSE;
    } else if (last == kRootLocked) {
      notShared = true;
    } else {
      notShared = NAV_SLOT_bNotShared(body_of(t, last)->u8StatusBits) != FALSE;
    }
    const U16 fresh = T_NAV_nAllocGroupSlot(notShared ? TRUE : FALSE);
    // Links placed before the slots ran out stay in the chain.
    if (fresh == kNone) return FALSE;
    GROUP_BODY nb = empty_body(notShared);
    for (U16& item : nb.u16Item) {
      const U16 link = next_link();
      if (link == kNone) break;
      item = link;
      ++k;
      --left;
    }
    // The root's shared chain still leads to its locked chain.
    nb.u16NextIndex = (isRoot && !notShared) ? kRootLocked : kNone;
    if (last == kNone) {
      GROUP_HEADER copy = *header_of(t, indexGroup);
      copy.u16FirstBodyIndex = fresh;
      write_header(nullptr, indexGroup, copy);
    } else {
      GROUP_BODY copy = *body_of(t, last);
      copy.u16NextIndex = fresh;
      write_body(nullptr, last, copy);
    }
    write_body(nullptr, fresh, nb);
    for (U16 item : nb.u16Item)
      if (item != kNone && NAV_ITEM_bIsGroup(item)) set_parent(nullptr, item, indexGroup);
    last = fresh;
    h = header_of(t, indexGroup);
    if (h == nullptr) return FALSE;
  }
  return TRUE;
}

namespace {

// Removes the first point with that id and closes the gap. From 4, 7, 9 without 7, position 1
// takes 9, position 2 becomes 0 and the count drops to 2. The work is done on a copy, so a route
// without the point stays untouched.
BOOLEAN route_remove(NAV_DATA_SPACE* pData, U16 indexRoute, U16 wp) {
  const U16 r = route_index(indexRoute);
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  if (r >= t.nRt) return FALSE;
  ROUTE copy = t.rt[r];
  U32 n = ROUTE_nCount(copy);
  if (n == 0 || ROUTE_bIsFree(copy)) return FALSE;
  // A count beyond the array is cut down, so that the loops stay within anWaypoint.
  if (n > NAV_ROUTE_POINTS) n = NAV_ROUTE_POINTS;
  for (U32 i = 0; i < n; ++i) {
    if (copy.anWaypoint[i] != wp) continue;
    for (U32 j = i; j + 1 < n; ++j) copy.anWaypoint[j] = copy.anWaypoint[j + 1];
    copy.anWaypoint[n - 1] = 0;
    ROUTE_vSetCount(copy, n - 1);
    if (pData == nullptr) {
      T_NAV_bSaveRoute(r, &copy, FALSE);
    } else {
      t.rt[r] = copy;
    }
    return TRUE;
  }
  return FALSE;
}

// Unlinks an emptied body from its chain and releases it.
void release_body(NAV_DATA_SPACE* pData, U16 target, U16 prev, U16 body) {
  const Tables t = tables_of(pData);
  // The next id is read and the chain is joined around the body before the slot is freed, because
  // freeing a space's slot zeroes it. With A, B, C and B released, A leads to C; when the body is
  // the first, the header takes over its next.
  const U16 next = body_of(t, body)->u16NextIndex;
  if (prev == kNone) {
    GROUP_HEADER copy = *header_of(t, target);
    copy.u16FirstBodyIndex = next;
    write_header(pData, target, copy);
  } else {
    GROUP_BODY copy = *body_of(t, prev);
    copy.u16NextIndex = next;
    write_body(pData, prev, copy);
  }
  T_NAV_vFreeGroupSlotEX(pData, body);
}

bool body_empty(const GROUP_BODY& b) {
  for (U16 item : b.u16Item)
    if (item != kNone) return false;
  return true;
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLink(U16 indexRoute, U16 indexWaypointToRemove) {
  return route_remove(nullptr, indexRoute, indexWaypointToRemove);
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLink(U16 indexGroup, U16 indexLinkToRemove) {
  if (NAV_ITEM_bIsRoute(indexGroup)) return T_NAV_GROUP_DATA_bRouteRemoveLink(indexGroup, indexLinkToRemove);
  if (!NAV_ITEM_bIsGroup(indexGroup) || indexGroup == kRootLocked || indexLinkToRemove == kNone) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(nullptr);
  GROUP_HEADER* h = header_of(t, indexGroup);
  if (h == nullptr) return FALSE;
  const bool isRoot = same_slot(indexGroup, T_NAV_GROUP_DATA_nGetRootGroup());
  // A locked item of the root is looked for from 0xCFFF on, since the walk over the shared chain
  // stops where that one begins.
  const U16 start = (isRoot && T_NAV_bIsNotSharedLink(indexLinkToRemove)) ? kRootLocked : h->u16FirstBodyIndex;
  bodies_restart(nullptr, start);
  U16 prev = kNone;
  U16 body = start;
  while (body != kNone) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr) return FALSE;
    for (U16& item : b->u16Item) {
      if (item != indexLinkToRemove) continue;
      // A deleted group: its links are emptied in memory, every one of them.
      if (NAV_ITEM_bIsGroup(indexLinkToRemove) && header_of(t, indexLinkToRemove) == nullptr) {
        item = kNone;
        continue;
      }
      item = kNone;
      // Two kinds of body stay even when empty: slot 2999, the fixed start of the locked chain,
      // and a body that leads to 0xCFFF, which joins the root's shared chain to the locked one.
      // They are written back empty, and a later add fills them again.
      const bool rootBody = group_slot_index(body) == kLastSlot;
      if (body_empty(*b) && !rootBody && b->u16NextIndex != kRootLocked) {
        release_body(nullptr, indexGroup, prev, body);
      } else {
        write_body(nullptr, body, *b);
      }
      return TRUE;
    }
    const U16 next = b->u16NextIndex;
    if (next == kNone || next == kRootLocked) return FALSE;
    if (same_slot(next, body) || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) {
      b->u16NextIndex = kNone;
      return FALSE;
    }
    prev = body;
    body = next;
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinks(U16 /*indexGroup*/, U16* /*pLinksToRemove*/, U32 /*nLinksToRemove*/) {
  return FALSE;
}

namespace {

// Changes the first match and keeps its position in the chain. The walk does not stop at 0xCFFF,
// so from the root's shared chain it goes on into the locked one. The new id goes in as given,
// without a look at its side, and no parent is changed.
BOOLEAN replace(NAV_DATA_SPACE* pData, U16 indexGroup, U16 oldId, U16 newId) {
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  GROUP_HEADER* h = indexGroup == kRootLocked ? nullptr : header_of(t, indexGroup);
  if (h == nullptr) return FALSE;
  SlotSet walked;
  for (U16 body = h->u16FirstBodyIndex; body != kNone;) {
    GROUP_BODY* b = body_of(t, body);
    // The set ends the walk when a chain comes back to a body it has already passed.
    if (b == nullptr || !walked.insert(group_slot_index(body))) return FALSE;
    for (U16 item : b->u16Item) {
      if (item != oldId) continue;
      GROUP_BODY copy = *b;
      for (U16& c : copy.u16Item) {
        if (c == oldId) {
          c = newId;
          break;
        }
      }
      write_body(pData, body, copy);
      return TRUE;
    }
    body = b->u16NextIndex;
  }
  return FALSE;
}

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bReplaceLink(U16 indexGroup, U16 indexLinkToRemove, U16 indexLinkToAdd) {
  return replace(nullptr, indexGroup, indexLinkToRemove, indexLinkToAdd);
}

// ---- Data spaces ----

BOOLEAN T_NAV_GROUP_DATA_bRouteAddLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToAdd) {
  if (pData == nullptr) {
    // With no space the unit form does the work, and TRUE is returned whatever it answers.
    T_NAV_GROUP_DATA_bRouteAddLink(indexRoute, indexWaypointToAdd);
    return TRUE;
  }
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  const U16 r = route_index(indexRoute);
  if (r >= t.nRt || ROUTE_bIsFree(t.rt[r])) return FALSE;
  ROUTE& route = t.rt[r];
  const U32 n = ROUTE_nCount(route);
  if (n >= NAV_ROUTE_POINTS) return FALSE;
  // A space's route takes an id just once, at any position. This is stricter than the unit form,
  // which for waypoints of the route's side looks at the last point alone.
  for (U32 i = 0; i < n; ++i)
    if (route.anWaypoint[i] == indexWaypointToAdd) return FALSE;
  route.anWaypoint[n] = indexWaypointToAdd;
  ROUTE_vSetCount(route, n + 1);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bAddLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToAdd) {
  if (pData == nullptr) {
    T_NAV_GROUP_DATA_bAddLink(indexGroup, indexLinkToAdd);
    return TRUE;
  }
  // A space takes the id as it is: no copy to the other side, no comparison of content and no new
  // parent for a linked group. Only the same id in the chain is refused.
  if (NAV_ITEM_bIsRoute(indexGroup)) return T_NAV_GROUP_DATA_bRouteAddLinkEX(pData, indexGroup, indexLinkToAdd);
  if (!NAV_ITEM_bIsGroup(indexGroup) || indexGroup == kRootLocked || indexLinkToAdd == kNone) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  GROUP_HEADER* h = header_of(t, indexGroup);
  if (h == nullptr) return FALSE;
  const bool isRoot = same_slot(indexGroup, root_of(pData));
  const U16 start =
      (isRoot && T_NAV_bIsNotSharedLinkEX(pData, indexLinkToAdd)) ? kRootLocked : h->u16FirstBodyIndex;
  return link_into_chain(pData, indexGroup, start, indexLinkToAdd, false);
}

BOOLEAN T_NAV_GROUP_DATA_bRouteRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexRoute, U16 indexWaypointToRemove) {
  if (pData == nullptr) {
    T_NAV_GROUP_DATA_bRouteRemoveLink(indexRoute, indexWaypointToRemove);
    // FALSE here says nothing about the unit's route; the answer of the unit form is dropped.
    return FALSE;
  }
  return route_remove(pData, indexRoute, indexWaypointToRemove);
}

BOOLEAN T_NAV_GROUP_DATA_bRemoveLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove) {
  if (pData == nullptr) {
    T_NAV_GROUP_DATA_bRemoveLink(indexGroup, indexLinkToRemove);
    return FALSE;
  }
  if (NAV_ITEM_bIsRoute(indexGroup)) return T_NAV_GROUP_DATA_bRouteRemoveLinkEX(pData, indexGroup, indexLinkToRemove);
  if (!NAV_ITEM_bIsGroup(indexGroup) || indexGroup == kRootLocked || indexLinkToRemove == kNone) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  GROUP_HEADER* h = header_of(t, indexGroup);
  if (h == nullptr) return FALSE;
  // The start is the header's first body for either side. This walk does not stop at 0xCFFF, so a
  // root's locked items are reached through its shared chain.
  const U16 start = h->u16FirstBodyIndex;
  bodies_restart(pData, start);
  U16 prev = kNone;
  for (U16 body = start; body != kNone;) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr) return FALSE;
    for (U16& item : b->u16Item) {
      if (item != indexLinkToRemove) continue;
      item = kNone;
      if (body_empty(*b)) {
        release_body(pData, indexGroup, prev, body);
      } else {
        write_body(pData, body, *b);
      }
      return TRUE;
    }
    const U16 next = b->u16NextIndex;
    // A link back to a body already met means the whole chain has been searched, so the id is not
    // there.
    if (next != kNone && (same_slot(next, body) || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, next)))
      return FALSE;
    prev = body;
    body = next;
  }
  return FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bReplaceLinkEX(NAV_DATA_SPACE* pData, U16 indexGroup, U16 indexLinkToRemove,
                                        U16 indexLinkToAdd) {
  if (pData == nullptr) {
    // The unit's result is dropped and FALSE returned, whereas with a space the caller learns
    // whether the link was found.
    replace(nullptr, indexGroup, indexLinkToRemove, indexLinkToAdd);
    return FALSE;
  }
  return replace(pData, indexGroup, indexLinkToRemove, indexLinkToAdd);
}
