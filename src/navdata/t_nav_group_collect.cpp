// The collection of what no group reaches, validity and integrity, the
// linking of independent data of a space and the merge of a space's group
// into a local one (navdata/t_nav_group_data.h).
#include <algorithm>
#include <cstring>
#include <utility>
#include <vector>

#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_internal.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

using namespace nav_store_state;
using namespace nav_store_util;
using namespace nav_group;

namespace {

// One mark table covers everything a group can link to: waypoint-table slots first, which include
// the group headers and bodies, then routes, then tracks. Route 3 is therefore marked at
// NAV_WAYPOINT_SLOTS + 3, and track 0 directly behind the last route.
constexpr U32 kRouteMarks = NAV_WAYPOINT_SLOTS;
constexpr U32 kTrackMarks = NAV_WAYPOINT_SLOTS + NAV_ROUTES;
// A merge follows sub-groups this deep at most.
constexpr U32 kMergeDepth = 64;

// The mark tables, each present while its scan runs (RES_NAV_DATA).
U8 s_markUnitTable[NAV_GROUP_MARK_BYTES];
U8 s_markSpaceTable[NAV_GROUP_MARK_BYTES];
U8 s_markAddTable[NAV_GROUP_MARK_BYTES];
// Each pointer doubles as the "scan running" flag. The lock does not stop a nested call, because
// the same task can take it again, so the entry points refuse to start while their pointer is set,
// and each scan has to reset it at its end.
U8* s_pMarkUnit = nullptr;
U8* s_pMarkSpace = nullptr;
U8* s_pMarkAdd = nullptr;

WAYPOINT* table() { return T_NAV_pWaypointTable(); }
ROUTE* routes() { return T_NAV_pRouteTable(); }

// A count above NAV_ROUTE_POINTS cannot belong to a real route, as the point array ends there;
// such a record counts as unused and its links are dropped.
bool route_used(const ROUTE& r) { return !ROUTE_bIsFree(r) && ROUTE_nCount(r) <= NAV_ROUTE_POINTS; }
// The clamp keeps loops over anWaypoint inside the array even when the stored count is damaged.
U32 points_of(const ROUTE& r) {
  const U32 n = ROUTE_nCount(r);
  return n < NAV_ROUTE_POINTS ? n : NAV_ROUTE_POINTS;
}

// ---- The unit's collection: marking ----

struct CollectPolicy {
  // The hooks below are called by walk(): enter for a group, body for a body record, item for each
  // of its links, next for the step along the chain. This policy repairs while it marks, and
  // repeat tells collect_unit to run again.
  U8* mark;
  U16 root;
  bool repeat = false;
  Tables t = tables_of(nullptr);

  // A group claims its whole chain when it is entered, before any of its
  // sub-groups: a body belongs to the chain that reached it first, and a
  // damaged sub-group can never take a body of its parent's chain. Every
  // cut is written; a cut of a revisit asks for one more run.
  bool enter(U16 group, U16* first) {
    // A group without a header record is not entered. Otherwise the header's own slot is marked
    // first, so that even an empty group survives the sweep.
    GROUP_HEADER* h = header_of(t, group);
    if (h == nullptr) return false;
    mark[group_slot_index(group)] = 1;
    const bool isRoot = group_slot_index(group) == group_slot_index(root);
    U16 fb = h->u16FirstBodyIndex;
    // The uniqueness test also claims the body for this walk. If another chain has claimed the
    // first body already, this header loses its chain and the group is left empty.
    if (fb != kNone && !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, fb)) {
      GROUP_HEADER copy = *h;
      copy.u16FirstBodyIndex = kNone;
      write_header(nullptr, group, copy);
      repeat = true;
      fb = kNone;
    }
    U16 last = kNone;
    bool lockedChain = fb == kRootLocked;
    // Claims the bodies one after the other and remembers the last readable one in `last`, the
    // place where the root's locked chain can be hooked on afterwards.
    for (U16 body = fb; body != kNone;) {
      GROUP_BODY* b = body_of(t, body);
      if (b == nullptr) break;
      last = body;
      const U16 n = b->u16NextIndex;
      if (n == kNone) break;
      bool cut = false;
      // Tested before the uniqueness call on purpose: a sub-group pointing at the locked chain is
      // cut without claiming kRootLocked, so the root can still claim it. Nothing was visited
      // twice here, hence no repeat.
      if (n == kRootLocked && !isRoot) {
        cut = true;  // only the root's shared chain leads to its locked chain
      } else if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, n)) {
        cut = true;
        repeat = true;
      }
      if (cut) {
        GROUP_BODY copy = *b;
        copy.u16NextIndex = kNone;
        write_body(nullptr, body, copy);
        break;
      }
      if (n == kRootLocked) lockedChain = true;
      body = n;
    }
    // The root's shared chain always leads to its locked chain: a damaged
    // shared chain must not take the locked items with it.
    if (isRoot && !lockedChain && body_of(t, kRootLocked) != nullptr &&
        T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, kRootLocked)) {
      // With no readable body in the shared chain the header itself must point at the locked
      // chain; otherwise the last body does. Example: root -> A -> X where X is no body record:
      // `last` is A, and A's next index is rewritten from X to kRootLocked.
      if (last == kNone) {
        GROUP_HEADER copy = *header_of(t, group);
        copy.u16FirstBodyIndex = kRootLocked;
        write_header(nullptr, group, copy);
        fb = kRootLocked;
      } else {
        GROUP_BODY copy = *body_of(t, last);
        copy.u16NextIndex = kRootLocked;
        write_body(nullptr, last, copy);
      }
      // The loop above ended before the locked chain, so its bodies are claimed here in the same
      // manner. A link back to its start or to a body claimed elsewhere ends the chain at this
      // body.
      for (U16 body = kRootLocked; body != kNone;) {
        GROUP_BODY* b = body_of(t, body);
        const U16 n = b->u16NextIndex;
        if (n == kNone) break;
        if (n == kRootLocked || !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, n)) {
          GROUP_BODY copy = *b;
          copy.u16NextIndex = kNone;
          write_body(nullptr, body, copy);
          repeat = true;
          break;
        }
        body = n;
      }
    }
    *first = fb;
    return true;
  }
  GROUP_BODY* body(Frame& f) {
    GROUP_BODY* b = body_of(t, f.body);
    // Position 0 is the first look at a body; at a higher position the body is being resumed and
    // has its mark already.
    if (b != nullptr && f.pos == 0) mark[group_slot_index(f.body)] = 1;
    return b;
  }
  Act item(Frame& f, GROUP_BODY& b, U8 pos, U16* child) {
    // A reference into the body record, so emptying a link changes the record in place. The dirty
    // flag then makes next() write the body once, after all its items, instead of once per emptied
    // link.
    U16& id = b.u16Item[pos];
    if (id == kNone) return Act::Next;
    if (NAV_ITEM_bIsWaypoint(id)) {
      // A link is judged by the slot's kind: a mark made before the first
      // fix has no date and is a waypoint all the same.
      const U16 slot = NAV_ITEM_u16WaypointIndex(id);
      if (!NAV_SLOT_bIsWaypoint(t.wp[slot].u8StatusBits)) {
        id = kNone;
        f.dirty = true;
      } else {
        mark[slot] = 1;
      }
      return Act::Next;
    }
    if (NAV_ITEM_bIsGroup(id)) {
      // header_append comes last because it enters the group in the list of met headers: an id
      // that is no group must not get there. A group linked from two parents stays with the link
      // met first, and the second link is emptied, which also ends cycles between groups.
      if (id != kRootLocked && header_of(t, id) != nullptr && header_append(id)) {
        *child = id;
        return Act::Enter;
      }
      id = kNone;  // not a group, or owned by the first link met
      f.dirty = true;
      return Act::Next;
    }
    if (NAV_ITEM_bIsRoute(id)) {
      const U16 r = NAV_ITEM_u16RouteIndex(id);
      // A link to a free route, or to one with an impossible count, is emptied and leaves no mark,
      // so a damaged route is deleted by the sweep in one_run.
      const ROUTE& route = t.rt[r];
      if (!route_used(route)) {
        id = kNone;
        f.dirty = true;
        return Act::Next;
      }
      // A reached route keeps its waypoints alive even when no group links them directly. One
      // point on a slot that holds no waypoint costs the route its link, while the marks set here
      // for the route and its good points stand for this run.
      mark[kRouteMarks + r] = 1;
      bool dangling = false;
      for (U32 p = 0; p < points_of(route); ++p) {
        const U16 wp = route.anWaypoint[p];
        if (!NAV_ITEM_bIsWaypoint(wp)) continue;
        const U16 slot = NAV_ITEM_u16WaypointIndex(wp);
        if (!NAV_SLOT_bIsWaypoint(t.wp[slot].u8StatusBits)) {
          dangling = true;
        } else {
          mark[slot] = 1;
        }
      }
      if (dangling) {
        id = kNone;
        f.dirty = true;
      }
      return Act::Next;
    }
    // Links to tracks of other units stay in the body unmarked: the mark table describes this
    // unit's tracks.
    if (NAV_ITEM_bIsTrack(id, unit_id())) mark[kTrackMarks + NAV_ITEM_u16TrackIndex(id)] = 1;
    return Act::Next;
  }
  U16 next(Frame& f, GROUP_BODY& b) {
    // The chain was checked and cut in enter(), so the next index can be followed here without
    // another uniqueness test.
    if (f.dirty) write_body(nullptr, f.body, b);
    return b.u16NextIndex;
  }
};

// ---- Duplicates ----

// Set when a collection deleted a waypoint-table slot.
bool s_bSweptSlots = false;

// Candidates of one side: (hash, slot), slots ordered as the side compares
// them (shared upward, locked downward).
void remove_duplicate_waypoints(const U8* mark, bool locked) {
  // Finds equal waypoints by sorting on the hash and comparing whole records within a run of equal
  // hashes, which spares comparing every pair of slots. The first reached slot in scan order
  // stays: the lowest on the shared side, the highest on the locked one.
  const U16* hash = T_NAV_TWR_pu16GetWaypointsHash();
  std::vector<std::pair<U16, U16>> c;
  // Free and group slots hold no waypoint content to compare, and a slot with hash 0 takes no
  // part.
  auto candidate = [&](S32 i) {
    const U8 k = WAYPOINT_u8Status(table()[i]);
    if (k != NAV_SLOT_FREE && k != NAV_SLOT_GROUP_HEADER && k != NAV_SLOT_GROUP_BODY &&
        k != NAV_SLOT_GROUP_ALLOCATED && hash[i] != 0)
      c.emplace_back(hash[i], static_cast<U16>(i));
  };
  if (!locked) {
    const S32 top = std::min<S32>(s_nMaxShareWaypointIndex, kLastSlot);
    for (S32 i = 0; i <= top; ++i) candidate(i);
  } else {
    const S32 low = std::max<S32>(s_nMinLockWaypointIndex, 0);
    for (S32 i = kLastSlot - 1; i >= low; --i) candidate(i);
  }
  // The sort has to be stable: within one hash the slots must keep the scan order, since that
  // order decides which copy becomes the origin.
  std::stable_sort(c.begin(), c.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  for (size_t s = 0; s < c.size();) {
    size_t e = s;
    while (e < c.size() && c[e].first == c[s].first) ++e;
    for (size_t i = s; i < e; ++i) {
      const U16 origin = c[i].second;
      // An origin must be reached by a group. With equal shared slots 4, 9 and 20 of which 4 is
      // unmarked, 9 becomes the origin, 20 is folded into it, and 4 is left to the sweep. The hash
      // is read again from the table, as an earlier round may have removed this slot.
      if (mark[origin] == 0 || hash[origin] == 0) continue;
      for (size_t j = i + 1; j < e; ++j) {
        const U16 dup = c[j].second;
        // The status is read anew for the same reason: the slot may have been deleted since the
        // candidates were collected.
        const U8 k = WAYPOINT_u8Status(table()[dup]);
        if (k == NAV_SLOT_FREE || k == NAV_SLOT_GROUP_HEADER || k == NAV_SLOT_GROUP_BODY) continue;
        // Equal hashes do not prove equal content, so the whole record decides, including the
        // status byte with its hide and not-shared bits.
        if (std::memcmp(&table()[origin], &table()[dup], sizeof(WAYPOINT)) != 0) continue;
        // A waypoint's slot number serves directly as its item id, whereas routes need
        // NAV_ITEM_uidRoute.
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(locked ? TRUE : FALSE, TRUE, origin, dup);
        s_bSweptSlots = true;
      }
    }
    s = e;
  }
}

// Compares the routes of each side pairwise as whole records, so two routes are equal here just
// when they also name the same slots in the same order. As with waypoints, the lowest shared and
// the highest locked index stays, provided a group reached it.
void remove_duplicate_routes(const U8* mark) {
  const S32 maxShare = std::min<S32>(s_nMaxShareRouteIndex, NAV_ROUTES - 1);
  for (S32 i = 0; i <= maxShare; ++i) {
    if (mark[kRouteMarks + i] == 0 || !route_used(routes()[i])) continue;
    for (S32 j = i + 1; j <= maxShare; ++j)
      if (route_used(routes()[j]) && std::memcmp(&routes()[i], &routes()[j], sizeof(ROUTE)) == 0)
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(FALSE, FALSE, NAV_ITEM_uidRoute(static_cast<U16>(i)),
                                                       NAV_ITEM_uidRoute(static_cast<U16>(j)));
  }
  const S32 minLock = std::max<S32>(s_nMinLockRouteIndex, 0);
  for (S32 i = NAV_ROUTES - 1; i >= minLock; --i) {
    if (mark[kRouteMarks + i] == 0 || !route_used(routes()[i])) continue;
    for (S32 j = i - 1; j >= minLock; --j)
      if (route_used(routes()[j]) && std::memcmp(&routes()[i], &routes()[j], sizeof(ROUTE)) == 0)
        T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(TRUE, FALSE, NAV_ITEM_uidRoute(static_cast<U16>(i)),
                                                       NAV_ITEM_uidRoute(static_cast<U16>(j)));
  }
}

// Within one chain the first link to the origin or the duplicate becomes
// the origin and every later one is emptied.
void fold_chain(U16 start, bool stopAtLocked, U16 origin, U16 dup) {
  // Works on a copy of each body and writes it back if a link changed.
  const Tables t = tables_of(nullptr);
  // Restarts the list of met bodies that the walks use too, so this must not be called from inside
  // a walk. The fresh list ends the loop below on a circular chain.
  bodies_restart(nullptr, start);
  bool seen = false;
  for (U16 body = start; body != kNone;) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr) return;
    GROUP_BODY copy = *b;
    bool changed = false;
    // `seen` lasts over the whole chain, not one body. With origin 4 and duplicate 9, the items 9,
    // 4, 9 become 4, none, none.
    for (U16& item : copy.u16Item) {
      if (item != origin && item != dup) continue;
      if (!seen) {
        seen = true;
        if (item == dup) {
          item = origin;
          changed = true;
        }
      } else {
        item = kNone;
        changed = true;
      }
    }
    if (changed) write_body(nullptr, body, copy);
    const U16 next = b->u16NextIndex;
    // A header's chain ends before the locked chain, which is folded separately, starting at
    // kRootLocked.
    if (next == kNone || (stopAtLocked && next == kRootLocked)) return;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(nullptr, next)) return;
    body = next;
  }
}

// ---- The unit's collection ----

bool one_run(U16 root) {
  // One full collection: mark what the root reaches, fold duplicates, then sweep what has no mark.
  // The sweep trusts the marks completely, so the walk must have finished before anything is
  // deleted.
  std::memset(s_markUnitTable, 0, sizeof(s_markUnitTable));
  s_pMarkUnit = s_markUnitTable;
  CollectPolicy p{s_pMarkUnit, root};
  // The header list starts with the root, so that a sub-group linking back to the root is treated
  // as a group met before.
  headers_restart(root);
  bodies_restart(nullptr, kNone);
  walk(p, root);

  // Waypoints go before routes: folding waypoint 9 into 4 rewrites the routes that name 9, and two
  // routes that differed in that point alone become equal and can be folded in turn.
  remove_duplicate_waypoints(s_pMarkUnit, false);
  remove_duplicate_waypoints(s_pMarkUnit, true);
  remove_duplicate_routes(s_pMarkUnit);

  // Unreached routes are deleted before the waypoints, so they are gone by the time the slots they
  // named are freed. The test asks for "not free" rather than route_used, so that routes with a
  // damaged count are removed as well.
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (s_pMarkUnit[kRouteMarks + i] == 0 && !ROUTE_bIsFree(routes()[i])) T_NAV_bDeleteRoute(i, FALSE);
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    if (s_pMarkUnit[i] != 0) continue;
    const U8 k = WAYPOINT_u8Status(table()[i]);
    // Temporary waypoints are spared although no group reaches them.
    if (k == NAV_SLOT_FREE || k == NAV_SLOT_TEMPORARY_WAYPOINT) continue;
    s_bSweptSlots = true;
    if (NAV_SLOT_bIsPersistedWaypoint(table()[i].u8StatusBits)) {
      T_NAV_bDeleteWaypoint(i, FALSE);
    } else {
      // Group slots (and slots of no known kind): record and file go
      // together, or they would be read back at the next start.
      T_NAV_vDeleteGpWpSlot(NAV_ITEM_uidGroup(i));
    }
  }
  // A track with a count of 0 is an empty slot and needs no deletion.
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (s_pMarkUnit[kTrackMarks + i] == 0 && T_NAV_pTrackHeaderTable()[i].u16Count != 0) T_NAV_vDeleteTrack(i, FALSE);
  // Must be reset before returning: collect_unit does nothing while it is set.
  s_pMarkUnit = nullptr;
  return p.repeat;
}

// ---- Space scans ----

// Marks a space from its root, one per reach. The root's shared chain leads
// on to its locked chain; a body is walked once.
struct SpaceMarkPolicy {
  // Unlike the unit's collection this policy changes nothing in the tables it reads; bad links are
  // passed over instead of emptied.
  U8* mark;
  U16 root;
  bool followAll;  // every next id (the independent-data scan)
  Tables t;

  void add(U32 at) {
    // Saturates at 255. A wrap to 0 at the 256th reach would make a much-used item look unreached.
    if (mark[at] != 0xFF) ++mark[at];
  }
  bool enter(U16 group, U16* first) {
    GROUP_HEADER* h = header_of(t, group);
    if (h == nullptr) return false;
    add(group_slot_index(group));
    *first = h->u16FirstBodyIndex;
    return true;
  }
  GROUP_BODY* body(Frame& f) {
    GROUP_BODY* b = body_of(t, f.body);
    // A resumed body must skip the uniqueness test, which would refuse it as met before. On the
    // first look a body met earlier yields null and is not counted again.
    if (b == nullptr || f.pos != 0) return b;
    if (!T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(t.unit ? nullptr : space, f.body)) return nullptr;
    add(group_slot_index(f.body));
    return b;
  }
  Act item(Frame&, GROUP_BODY& b, U8 pos, U16* child) {
    const U16 id = b.u16Item[pos];
    if (id == kNone) return Act::Next;
    if (NAV_ITEM_bIsWaypoint(id)) {
      // The bounds are those of the space's own tables, which can be smaller than the unit's.
      if (NAV_ITEM_u16WaypointIndex(id) < t.nWp) add(NAV_ITEM_u16WaypointIndex(id));
    } else if (NAV_ITEM_bIsGroup(id)) {
      if (id != kRootLocked && header_of(t, id) != nullptr && header_append(id)) {
        *child = id;
        return Act::Enter;
      }
    } else if (NAV_ITEM_bIsRoute(id)) {
      const U16 r = NAV_ITEM_u16RouteIndex(id);
      if (r < t.nRt) {
        // A route counts as a reach of itself and of each waypoint it names, so a waypoint used by
        // a route alone is not taken for unreached.
        add(kRouteMarks + r);
        for (U32 p = 0; p < points_of(t.rt[r]); ++p) {
          const U16 wp = t.rt[r].anWaypoint[p];
          if (NAV_ITEM_bIsWaypoint(wp) && NAV_ITEM_u16WaypointIndex(wp) < t.nWp) add(NAV_ITEM_u16WaypointIndex(wp));
        }
      }
    } else if (NAV_ITEM_bIsTrack(id, unit_id()) && NAV_ITEM_u16TrackIndex(id) < t.nTr) {
      add(kTrackMarks + NAV_ITEM_u16TrackIndex(id));
    }
    return Act::Next;
  }
  U16 next(Frame& f, GROUP_BODY& b) {
    const U16 n = b.u16NextIndex;
    // In the collection scan a sub-group cannot lead into the locked chain; with followAll it can,
    // so that whatever is linked in some way is not taken for independent data. A next index that
    // is no group id ends the chain.
    if (n == kRootLocked && !followAll && group_slot_index(f.group) != group_slot_index(root)) return kNone;
    return NAV_ITEM_bIsGroup(n) ? n : kNone;
  }
  NAV_DATA_SPACE* space = nullptr;
};

void mark_space(NAV_DATA_SPACE* pData, U8* mark, U16 root, bool followAll) {
  // The tables are static and reused, so the marks of the previous scan have to go first.
  std::memset(mark, 0, NAV_GROUP_MARK_BYTES);
  SpaceMarkPolicy p{mark, root, followAll, tables_of(pData)};
  p.space = pData;
  headers_restart(root);
  bodies_restart(pData, kNone);
  walk(p, root);
}

// The unit's waypoint of the record's content on that side: found, or added.
U16 local_waypoint(const WAYPOINT& src, bool notShared, bool import) {
  // The status byte is rebuilt before the search: a MOB waypoint stays one, any other kind becomes
  // a plain waypoint, the hide bit is kept, and the side is the caller's. Searching first avoids a
  // second copy of a waypoint the unit already has; kNone means it could be neither found nor
  // added.
  WAYPOINT rec = src;
  const U8 k = WAYPOINT_u8Status(src) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT;
  rec.u8StatusBits = NAV_SLOT_u8MakeByte0(k, WAYPOINT_bHide(src), notShared ? TRUE : FALSE);
  const U16 found = NAVDATA_hooks().findWaypoint(&rec);
  if (found != kNone) return found;
  return T_NAV_nAddWaypoint(&rec, import ? TRUE : FALSE);
}

// A route of a space as a route of the unit: its points name the unit's
// waypoints of the same content (found or added on the route's side);
// points naming no waypoint of the space are left out.
ROUTE local_route(const Tables& t, const ROUTE& src, bool import) {
  // Zeroed, so that unused points are equal in equal routes: the duplicate search compares the
  // whole record.
  ROUTE r{};
  // The count is masked out because it may shrink: a route of 5 points whose third names a free
  // slot becomes one of 4, in the old order. The other bits of the field are kept.
  r.u32CountBits = src.u32CountBits & ~ROUTE_COUNT_MASK;
  r.u32DateTime = src.u32DateTime;
  std::memcpy(r.sName, src.sName, sizeof(r.sName));
  U32 n = 0;
  for (U32 p = 0; p < points_of(src); ++p) {
    const U16 wp = src.anWaypoint[p];
    if (!NAV_ITEM_bIsWaypoint(wp) || NAV_ITEM_u16WaypointIndex(wp) >= t.nWp) continue;
    const WAYPOINT& w = t.wp[NAV_ITEM_u16WaypointIndex(wp)];
    if (!NAV_SLOT_bIsPersistedWaypoint(w.u8StatusBits)) continue;
    // The waypoint goes to the side of the route, not to the side it had in the space, so a locked
    // route gets locked points.
    const U16 local = local_waypoint(w, ROUTE_bRtNotShared(src) != FALSE, import);
    if (local != kNone) r.anWaypoint[n++] = local;
  }
  ROUTE_vSetCount(r, n);
  return r;
}

// ---- Integrity ----

bool s_bIntegrityPassed = false;

struct IntegrityPolicy {
  // A read-only check that gives up at the first broken link. Its result needs both `ok` and
  // s_bIntegrityPassed, which records that at least one valid waypoint, group or route was met.
  U16 start;
  NAV_DATA_SPACE* space;
  Tables t;
  bool ok = true;

  bool fail() {
    ok = false;
    return false;
  }
  bool enter(U16 group, U16* first) {
    GROUP_HEADER* h = header_of(t, group);
    if (h == nullptr) return fail();
    // The starting group is exempt, as it may be in the header list already; any other group found
    // there has been reached twice.
    if (group != start && !header_append(group)) return fail();
    *first = h->u16FirstBodyIndex;
    return true;
  }
  GROUP_BODY* body(Frame& f) {
    GROUP_BODY* b = body_of(t, f.body);
    if (b == nullptr) {
      fail();
      return nullptr;
    }
    if (f.pos == 0) {
      // A body that points to itself, or one that was reached before, means a circular or shared
      // chain.
      if (group_slot_index(b->u16NextIndex) == group_slot_index(f.body) ||
          !T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(space, f.body)) {
        fail();
        return nullptr;
      }
    }
    return b;
  }
  Act item(Frame&, GROUP_BODY& b, U8 pos, U16* child) {
    const U16 id = b.u16Item[pos];
    if (id == kNone) return Act::Next;
    if (NAV_ITEM_bIsWaypoint(id)) {
      const U16 slot = NAV_ITEM_u16WaypointIndex(id);
      if (slot >= t.nWp || !NAV_SLOT_bIsWaypoint(t.wp[slot].u8StatusBits)) return stop();
      s_bIntegrityPassed = true;
    } else if (NAV_ITEM_bIsGroup(id)) {
      // Here the list is merely asked; the group is entered in it by enter().
      if (id == kRootLocked || header_of(t, id) == nullptr || header_listed(id)) return stop();
      s_bIntegrityPassed = true;
      *child = id;
      return Act::Enter;
    } else if (NAV_ITEM_bIsRoute(id)) {
      const U16 r = NAV_ITEM_u16RouteIndex(id);
      if (r >= t.nRt || !route_used(t.rt[r])) return stop();
      for (U32 p = 0; p < points_of(t.rt[r]); ++p) {
        const U16 wp = t.rt[r].anWaypoint[p];
        if (!NAV_ITEM_bIsWaypoint(wp) || NAV_ITEM_u16WaypointIndex(wp) >= t.nWp ||
            !NAV_SLOT_bIsWaypoint(t.wp[NAV_ITEM_u16WaypointIndex(wp)].u8StatusBits))
          return stop();
      }
      s_bIntegrityPassed = true;
    }
    return Act::Next;
  }
  Act stop() {
    ok = false;
    return Act::Stop;
  }
  // Passed on unfiltered: an index that names no body is caught by body() and fails the check.
  U16 next(Frame&, GROUP_BODY& b) { return b.u16NextIndex; }
};

// ---- Merge ----

struct MergeContext {
  NAV_DATA_SPACE* space;
  Tables t;
  // `entered` holds the source headers and `walked` the source bodies already merged. Each is
  // taken once, so circular links in the space end the merge instead of repeating it.
  SlotSet entered;
  SlotSet walked;
};

// FALSE means that the unit could not take a waypoint, group or route, and it stops the merge at
// all levels, leaving what was added so far. Items left out by a rule do not count as failure.
BOOLEAN merge_group(MergeContext& c, const GROUP_HEADER* header, U16 target, U32 depth) {
  if (header == nullptr || NAV_SLOT_bNotShared(header->u8StatusBits)) return TRUE;
  // The given group has depth 0, so sub-groups down to depth 64 are merged and those at 65 are
  // left out. This bounds the recursion.
  if (depth > kMergeDepth) {
    log_me("navigation data merge: groups nested deeper than %u are left out\n", kMergeDepth);
    return TRUE;
  }
  const U16 unit = unit_id();
  for (U16 body = header->u16FirstBodyIndex; body != kNone;) {
    GROUP_BODY* b = body_of(c.t, body);
    if (b == nullptr || !c.walked.insert(group_slot_index(body))) break;
    // A copy, so that the links and the next index used below are those from before the calls that
    // change the store.
    const GROUP_BODY src = *b;
    for (U16 id : src.u16Item) {
      if (id == kNone || T_NAV_bIsNotSharedLinkEX(c.space, id)) continue;
      if (NAV_ITEM_bIsWaypoint(id)) {
        const U16 slot = NAV_ITEM_u16WaypointIndex(id);
        if (slot >= c.t.nWp || !NAV_SLOT_bIsPersistedWaypoint(c.t.wp[slot].u8StatusBits)) continue;
        WAYPOINT w = c.t.wp[slot];
        // Skipped when the target group already has a waypoint of this content. Otherwise
        // local_waypoint may still find it elsewhere in the unit, and then just a link is added.
        if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &w, target) != kNone) continue;
        const U16 local = local_waypoint(w, false, true);
        if (local == kNone) return FALSE;
        T_NAV_GROUP_DATA_bAddLink(target, local);
      } else if (NAV_ITEM_bIsGroup(id)) {
        GROUP_HEADER* sh = id == kRootLocked ? nullptr : header_of(c.t, id);
        if (sh == nullptr || !c.entered.insert(group_slot_index(id))) continue;
        GROUP_HEADER srcHeader = *sh;
        // A matching group in the target is reused and merged into. If both sides have a group
        // matching this way, the local one with waypoint P and the other with P and Q, just Q is
        // added.
        U16 local = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, &srcHeader, target);
        if (local == kNone) {
          GROUP_HEADER nh{};
          nh.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, NAV_SLOT_bHide(srcHeader.u8StatusBits),
                                                 NAV_SLOT_bNotShared(srcHeader.u8StatusBits));
          nh.u8Icon = srcHeader.u8Icon;
          nh.u32DateTime = srcHeader.u32DateTime;
          nh.u16ParentIndex = target;
          // The new group starts empty: the source's body index refers to the space's table and
          // means nothing in the unit. Its links are added by the recursive call.
          nh.u16FirstBodyIndex = kNone;
          std::memcpy(nh.sName, srcHeader.sName, sizeof(nh.sName));
          local = T_NAV_GROUP_DATA_nNewGroup(&nh);
          if (local == kNone) return FALSE;
          T_NAV_GROUP_DATA_bAddLink(target, local);
        }
        if (!merge_group(c, &srcHeader, local, depth + 1)) return FALSE;
      } else if (NAV_ITEM_bIsRoute(id)) {
        const U16 r = NAV_ITEM_u16RouteIndex(id);
        // A route without points is not carried over.
        if (r >= c.t.nRt || !route_used(c.t.rt[r]) || ROUTE_nCount(c.t.rt[r]) == 0) continue;
        ROUTE src = c.t.rt[r];
        if (T_NAV_bFindRouteInGroup(&src, c.space, target)) continue;
        ROUTE local = local_route(c.t, src, true);
        const U16 added = T_NAV_nAddRoute(&local);
        if (added == kNone) return FALSE;
        T_NAV_GROUP_DATA_bAddLink(target, NAV_ITEM_uidRoute(added));
      } else if ((id & 0xC800u) == NAV_ITEM_TRACK_BASE && NAV_ITEM_u16TrackIndex(id) < NAV_TRACKS &&
                 !NAV_ITEM_bIsTrack(id, unit)) {
        // Tracks themselves are not copied. A link to another unit's track is taken over as it
        // stands, while one bearing this unit's id is left out.
        T_NAV_GROUP_DATA_bAddLink(target, id);
      }
    }
    body = src.u16NextIndex;
  }
  return TRUE;
}

}  // namespace

// ---- Validity ----

BOOLEAN T_NAV_GROUP_DATA_bIsValidGroupNavData(U16 nItemUid) {
  if (nItemUid == kNone) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  if (NAV_ITEM_bIsWaypoint(nItemUid))
    return NAV_SLOT_bIsWaypoint(table()[NAV_ITEM_u16WaypointIndex(nItemUid)].u8StatusBits);
  if (NAV_ITEM_bIsGroup(nItemUid)) {
    // Both headers and bodies are accepted; a slot merely allocated for a group is not.
    const U8 k = WAYPOINT_u8Status(table()[NAV_ITEM_u16GroupIndex(nItemUid)]);
    return (k == NAV_SLOT_GROUP_HEADER || k == NAV_SLOT_GROUP_BODY) ? TRUE : FALSE;
  }
  if (NAV_ITEM_bIsRoute(nItemUid)) return route_used(routes()[NAV_ITEM_u16RouteIndex(nItemUid)]) ? TRUE : FALSE;
  if ((nItemUid & 0xC800u) == NAV_ITEM_TRACK_BASE && NAV_ITEM_u16TrackIndex(nItemUid) < NAV_TRACKS) {
    // The track table here holds nothing about other units' tracks, so such a link cannot be
    // checked and counts as valid.
    if (!NAV_ITEM_bIsTrack(nItemUid, unit_id())) return TRUE;  // another unit's track
    return T_NAV_pTrackHeaderTable()[NAV_ITEM_u16TrackIndex(nItemUid)].u16Count != 0 ? TRUE : FALSE;
  }
  return FALSE;
}

// ---- The unit's collection ----

void nav_group::collect_unit(U16 root) {
  MutexGuard lock(RES_NAV_DATA);
  if (s_pMarkUnit != nullptr || header_of(tables_of(nullptr), root) == nullptr) return;
  // Switched off for all runs together, as each deletion could otherwise order a rescan. There
  // must be no return before the matching call below, or the tables would stay frozen.
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  s_bSweptSlots = false;
  // A cut chain is collected once more; the cut removed the revisit.
  for (int run = 0; run < 3; ++run) {
    // FALSE means that no revisit had to be cut and the marks are final; the loop limit bounds the
    // work on a store that keeps asking for more.
    if (!one_run(root)) break;
    log_me("group collection: a chain was cut, collecting once more\n");
  }
  // Has to come before the scan below, which returns at once while scans are disabled. During a
  // bulk change that scan is left out.
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
  // The deletions ran without their declutter rescans: one for them all.
  if (s_bSweptSlots && !s_bMultiWaypointAddDelete.load()) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(U16 groupID) {
  MutexGuard lock(RES_NAV_DATA);
  // Only from the root: a collection from a sub-group would take
  // everything else for garbage.
  if (groupID == kNone || group_slot_index(groupID) != group_slot_index(T_NAV_GROUP_DATA_nGetRootGroup())) return;
  collect_unit(T_NAV_GROUP_DATA_nGetRootGroup());
}

// Redirects the links first and deletes the duplicate last, so that no rewritten link or route
// names a freed slot. It returns FALSE on every path, so the result says nothing about success.
BOOLEAN T_NAV_GROUP_DATA_bRemoveDuplicateItemReference(BOOLEAN bNotShared, BOOLEAN bItemType, U16 originID,
                                                       U16 duplicateID) {
  MutexGuard lock(RES_NAV_DATA);
  if (!bNotShared && s_nMaxShareWaypointIndex > static_cast<S32>(NAV_WAYPOINT_SLOTS)) return FALSE;
  if (bNotShared && s_nMinLockWaypointIndex > static_cast<S32>(NAV_WAYPOINT_SLOTS)) return FALSE;
  if (originID == duplicateID) return FALSE;
  if (!bNotShared) {
    const S32 top = std::min<S32>(s_nMaxShareWaypointIndex, kLastSlot);
    for (S32 i = 0; i <= top; ++i) {
      if (WAYPOINT_u8Status(table()[i]) != NAV_SLOT_GROUP_HEADER) continue;
      // Group headers live in waypoint-table slots, hence the cast of a slot whose status says it
      // is a header.
      fold_chain(reinterpret_cast<GROUP_HEADER&>(table()[i]).u16FirstBodyIndex, true, originID, duplicateID);
    }
  } else {
    fold_chain(kRootLocked, false, originID, duplicateID);
    const S32 low = std::max<S32>(s_nMinLockWaypointIndex, 0);
    for (S32 i = kLastSlot - 1; i >= low; --i) {
      if (WAYPOINT_u8Status(table()[i]) != NAV_SLOT_GROUP_HEADER) continue;
      fold_chain(reinterpret_cast<GROUP_HEADER&>(table()[i]).u16FirstBodyIndex, true, originID, duplicateID);
    }
  }
  if (bItemType) {
    if (!NAV_ITEM_bIsWaypoint(duplicateID) || !NAV_ITEM_bIsWaypoint(originID)) return FALSE;
    // Every route naming the duplicate, whatever its side: none may be
    // left naming a deleted slot.
    for (U16 r = 0; r < NAV_ROUTES; ++r) {
      // Changed on a copy and saved just when a point was replaced, which spares a write for each
      // untouched route.
      ROUTE copy = routes()[r];
      if (!route_used(copy)) continue;
      bool changed = false;
      for (U32 p = 0; p < points_of(copy); ++p) {
        if (copy.anWaypoint[p] == duplicateID) {
          copy.anWaypoint[p] = originID;
          changed = true;
        }
      }
      if (changed) T_NAV_bSaveRoute(r, &copy, FALSE);
    }
    T_NAV_bDeleteWaypoint(NAV_ITEM_u16WaypointIndex(duplicateID), FALSE);
  } else if (NAV_ITEM_bIsRoute(duplicateID)) {
    T_NAV_bDeleteRoute(NAV_ITEM_u16RouteIndex(duplicateID), FALSE);
  }
  return FALSE;
}

// ---- Space collection ----

void T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(NAV_DATA_SPACE* pData, U16 groupID) {
  if (pData == nullptr) {
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(groupID);
    return;
  }
  // Apart from this test the given group plays no part for a space: marking starts at the space's
  // root.
  if (groupID == kNone) return;
  MutexGuard lock(RES_NAV_DATA);
  if (s_pMarkSpace != nullptr) return;
  // Marked from the space's own root: what it reaches is the space's
  // content wherever the unit's root sits. A space without a root is left
  // alone: nothing in it is known to be reachable.
  const U16 root = T_NAV_vGetRootGroupIDEx(pData);
  if (root == kNone) return;
  s_pMarkSpace = s_markSpaceTable;
  mark_space(pData, s_pMarkSpace, root, false);
  const Tables t = tables_of(pData);
  // A plain sweep in one pass, without repairs or duplicate search. Unlike in the unit's
  // collection, unreached temporary waypoints go too.
  for (U32 i = 0; i < t.nWp; ++i)
    if (s_pMarkSpace[i] == 0 && WAYPOINT_u8Status(t.wp[i]) != NAV_SLOT_FREE) T_NAV_bDeleteWaypointEX(pData, i, FALSE);
  for (U32 i = 0; i < t.nRt; ++i)
    if (s_pMarkSpace[kRouteMarks + i] == 0 && !ROUTE_bIsFree(t.rt[i])) T_NAV_bDeleteRouteEX(pData, i, FALSE);
  for (U32 i = 0; i < t.nTr; ++i)
    if (s_pMarkSpace[kTrackMarks + i] == 0 && t.tr[i].u16Count != 0) T_NAV_vDeleteTrackEX(pData, i, FALSE);
  s_pMarkSpace = nullptr;
}

// ---- Integrity ----

BOOLEAN T_NAV_GROUP_DATA_bIsGroupNavDataIntegralEX(NAV_DATA_SPACE* pData, U16 groupID) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 root = pData == nullptr ? T_NAV_GROUP_DATA_nGetRootGroup() : T_NAV_vGetRootGroupIDEx(pData);
  if (groupID == root) {
    // Without a root there is nothing to be broken, so asking for "no group" is answered with
    // TRUE.
    if (groupID == kNone) return TRUE;
    // The lists and the flag are reset for a check from the root alone. A check of another group
    // carries on with what the earlier checks left in them.
    headers_restart(root);
    bodies_restart(pData, kNone);
    s_bIntegrityPassed = false;
  } else if (groupID == kNone) {
    return FALSE;
  }
  IntegrityPolicy p{groupID, pData, tables_of(pData)};
  GROUP_HEADER* h = header_of(p.t, groupID);
  if (h == nullptr) return FALSE;
  walk(p, groupID);
  if (!p.ok) return FALSE;
  // A group in which no valid waypoint, sub-group or route was met does not pass by itself; tracks
  // do not count towards it.
  return s_bIntegrityPassed ? TRUE : FALSE;
}

// ---- Independent data ----

void T_NAV_GROUP_DATA_vScanGroupForAddLinkIndependentNavData(U16 groupID, NAV_DATA_SPACE* pDataForAdd) {
  if (pDataForAdd == nullptr || groupID == kNone) return;
  MutexGuard lock(RES_NAV_DATA);
  const U16 unitRoot = T_NAV_GROUP_DATA_nGetRootGroup();
  // Works for the unit's root alone, since the new items are linked there, and not while another
  // such scan is running.
  if (s_pMarkAdd != nullptr || groupID != unitRoot) return;
  s_pMarkAdd = s_markAddTable;
  const U16 spaceRoot = T_NAV_vGetRootGroupIDEx(pDataForAdd);
  if (spaceRoot != kNone) {
    // Follows every next index, the locked chain included, so that an item linked anywhere in the
    // space's tree is not added to the root as independent.
    mark_space(pDataForAdd, s_pMarkAdd, spaceRoot, true);
  } else {
    // Without a root no item is linked, so with a cleared table all waypoints and routes of the
    // space count as independent. Its tracks are not taken over.
    std::memset(s_pMarkAdd, 0, NAV_GROUP_MARK_BYTES);
  }
  const Tables t = tables_of(pDataForAdd);
  for (U32 i = 0; i < t.nWp; ++i) {
    if (s_pMarkAdd[i] != 0 || !NAV_SLOT_bIsPersistedWaypoint(t.wp[i].u8StatusBits)) continue;
    WAYPOINT rec = t.wp[i];
    const U8 k = WAYPOINT_u8Status(rec) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT;
    // The waypoint keeps its own side and hide bit here, unlike a route's points, which take the
    // side of the route.
    rec.u8StatusBits = NAV_SLOT_u8MakeByte0(k, WAYPOINT_bHide(t.wp[i]), WAYPOINT_bWpNotShared(t.wp[i]));
    const U16 added = T_NAV_nAddWaypoint(&rec, FALSE);
    if (added != kNone) T_NAV_GROUP_DATA_bAddLink(unitRoot, added);
  }
  for (U32 i = 0; i < t.nRt; ++i) {
    const ROUTE& src = t.rt[i];
    // A route is judged by its points: one saved before the first fix has
    // no date.
    if (s_pMarkAdd[kRouteMarks + i] != 0 || ROUTE_nCount(src) == 0 || ROUTE_nCount(src) > NAV_ROUTE_POINTS) continue;
    // Its points are turned into the unit's waypoints first, because the route must name slots of
    // the unit before it is added.
    ROUTE local = local_route(t, src, false);
    const U16 added = T_NAV_nAddRoute(&local);
    T_NAV_GROUP_DATA_bAddLink(unitRoot, added == kNone ? kNone : NAV_ITEM_uidRoute(added));
    if (added != kNone) T_NAV_bSaveRoute(added, &local, FALSE);
  }
  s_pMarkAdd = nullptr;
}

// ---- Merge ----

BOOLEAN T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                       U16 u16ParentIndex) {
  // Nothing to merge is a success. This form does not take the lock itself, as the one below does
  // before calling it.
  if (pGroupHeader == nullptr || NAV_SLOT_bNotShared(pGroupHeader->u8StatusBits)) return TRUE;
  MergeContext c{pDataForMerge, tables_of(pDataForMerge), SlotSet(), SlotSet()};
  return merge_group(c, pGroupHeader, u16ParentIndex, 0);
}

// Holds the lock over the whole merge, so that other users of the store who take it do not see a
// group half merged.
BOOLEAN T_NAV_GROUP_DATA_vMergeGroupedNavDataToLocal(NAV_DATA_SPACE* pDataForMerge, GROUP_HEADER* pGroupHeader,
                                                     U16 u16ParentIndex) {
  MutexGuard lock(RES_NAV_DATA);
  return T_NAV_GROUP_DATA_vDoMergeGroupedNavDataToLocal(pDataForMerge, pGroupHeader, u16ParentIndex);
}
