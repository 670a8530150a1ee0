// The group tree: root and default group, unit id, start-up, groups, group
// slots, membership and search (navdata/t_nav_group_data.h).
#include "navdata/t_nav_group_data.h"

#include <cstring>

#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_internal.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"
#include "runtime/version.h"
#include "text/phrases.h"

using namespace nav_store_state;
using namespace nav_store_util;
using namespace nav_group;

namespace {

// RES_NAV_DATA.
U16 s_IdRootGroup = kNone;
U16 s_DefaultGroupID = kNone;
// Zero until T_NAV_GROUP_DATA_vInitGroups sets it. The value is kept already shifted, as a
// multiple of 64, so it can be combined directly with a track index to form a track id.
U16 s_u7UnitID = 0;

U16 s_u16GroupHeaderArray[NAV_GROUP_TRAVERSAL_ENTRIES];
U16 s_u16GroupBodyArray[NAV_GROUP_TRAVERSAL_ENTRIES];
// Each count is also the index of the next free entry in its list, so setting it to 0 has to go
// with a new generation, or old stamps would still mark slots as listed.
U32 s_iTotalGroupHeaderCount = 0;
U32 s_iTotalGroupBodyCount = 0;
// Which slots the lists hold: a slot is listed when its stamp is the
// list's generation.
U32 s_headerStamp[NAV_WAYPOINT_SLOTS];
U32 s_bodyStamp[NAV_WAYPOINT_SLOTS];
// Starts at 1 because the stamps start as zeros: a generation of 0 would make every slot look
// listed.
U32 s_headerGeneration = 1;
U32 s_bodyGeneration = 1;

constexpr char kNoteInvalid[] = "Set Group Slot ERR: SLOT INDEX INVALID !!!";
constexpr char kNoteItself[] = "Set Group Slot ERR: SLOT LINK ITSELF !!!";

// Empties a list without touching its stamps, since raising the generation makes all old stamps
// stale. When the counter wraps to 0 the stamps are cleared and it restarts at 1; otherwise zeroed
// stamps, and later very old ones, would match again.
void next_generation(U32* generation, U32* stamps) {
  if (++*generation == 0) {
    std::memset(stamps, 0, sizeof(U32) * NAV_WAYPOINT_SLOTS);
    *generation = 1;
  }
}

WAYPOINT* table() { return T_NAV_pWaypointTable(); }

// A slot that is allocated but not yet written counts as a group slot too, so it can be looked up
// and given back by T_NAV_vFreeGroupSlot.
bool kind_is_group(U8 kind) {
  return kind == NAV_SLOT_GROUP_HEADER || kind == NAV_SLOT_GROUP_BODY || kind == NAV_SLOT_GROUP_ALLOCATED;
}

// Changes the variable and its database item together, so that default_group_step finds the same
// group at the next start.
void write_default_group(U16 id) {
  s_DefaultGroupID = id;
  H_DATABASE_bUpdateValueU32(NAV_ITEM_DEFAULT_GROUP, id, P_NORMAL);
}

GROUP_HEADER root_header() {
  GROUP_HEADER h{};
  h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, FALSE, FALSE);
  h.u8Icon = 1;
  // The missing parent is the mark of the root: T_NAV_GROUP_DATA_vInitGroups takes the first
  // header with parent kNone as the root group.
  h.u16ParentIndex = kNone;
  h.u16FirstBodyIndex = kNone;
  home_name(h.sName);
  return h;
}

// The unit id from the model and serial numbers.
U16 derived_unit_id() {
  U32 model = 0;
  U32 serial = 0;
  fetch_u32(NAV_ITEM_MODEL_NUMBER, &model);
  fetch_u32(NAV_ITEM_SERIAL_NUMBER, &serial);
  const U64 v = (static_cast<U64>(model) << 32) | serial;
  // Yields one of 31 ids, from 64 to 1984 in steps of 64, and never 0. For model 0 and serial 100,
  // 100 % 31 is 7, plus 1 is 8, and shifted by 6 that gives 512.
  return static_cast<U16>(((v % 31) + 1) << 6);
}

}  // namespace

// ---- Shared helpers ----

namespace nav_group {

// A null pData selects the live tables at their full size; otherwise the tables of the given data
// space are used.
Tables tables_of(NAV_DATA_SPACE* pData) {
  if (pData == nullptr)
    return Tables{T_NAV_pWaypointTable(), NAV_WAYPOINT_SLOTS, T_NAV_pRouteTable(), NAV_ROUTES,
                  T_NAV_pTrackHeaderTable(), NAV_TRACKS, true};
  // A missing table counts as empty and a stated count is cut to the fixed limit, so the index
  // check in slot_of_kind also covers a data space with a null pointer or an oversized count.
  auto cap = [](void* p, U32 n, U32 limit) { return p == nullptr ? 0u : (n < limit ? n : limit); };
  return Tables{pData->pWaypoint,    cap(pData->pWaypoint, pData->u16WaypointCount, NAV_WAYPOINT_SLOTS),
                pData->pRoute,       cap(pData->pRoute, pData->u16RouteCount, NAV_ROUTES),
                pData->pTrackHeader, cap(pData->pTrackHeader, pData->u16TrackCount, NAV_TRACKS),
                false};
}

U16 group_slot_index(U16 id) { return NAV_ITEM_bIsGroup(id) ? NAV_ITEM_u16GroupIndex(id) : kNone; }

// Finds a group slot by id, or null when the id is no group id, lies beyond the table or has
// another kind. Kind 0 accepts a header, a body or an allocated slot; other values must match
// exactly. The result points into the table itself, so writing through it changes the store.
GROUP_SLOT* slot_of_kind(const Tables& t, U16 id, U8 kind) {
  const U16 slot = group_slot_index(id);
  if (slot == kNone || slot >= t.nWp) return nullptr;
  const U8 k = WAYPOINT_u8Status(t.wp[slot]);
  if (kind == 0 ? !kind_is_group(k) : k != kind) return nullptr;
  return reinterpret_cast<GROUP_SLOT*>(&t.wp[slot]);
}

BOOLEAN write_slot(NAV_DATA_SPACE* pData, U16 id, const GROUP_SLOT& slot) {
  // The setters take a non-const pointer, so they are given a copy instead of the caller's slot.
  GROUP_SLOT copy = slot;
  if (pData == nullptr) return T_NAV_bSetGroupSlot(id, &copy);
  const U16 index = group_slot_index(id);
  return T_NAV_bSetGroupSlotEX(pData, index == kNone ? kNone : NAV_ITEM_uidGroup(index), &copy);
}

GROUP_BODY empty_body(bool notShared) {
  GROUP_BODY b{};
  b.u8StatusBits = notShared ? kBodyLocked : kBodyShared;
  b.u16NextIndex = kNone;
  // Empty positions must hold kNone. A zero left from the initialisation would read as waypoint 0,
  // because waypoint ids are plain slot numbers.
  for (U16& item : b.u16Item) item = kNone;
  return b;
}

// Starts a new body list with startBody as its first entry; the list stays empty if startBody is
// kNone or not a body.
void bodies_restart(NAV_DATA_SPACE* pData, U16 startBody) {
  next_generation(&s_bodyGeneration, s_bodyStamp);
  s_iTotalGroupBodyCount = 0;
  T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(pData, startBody);
}

void headers_restart(U16 rootGroup) {
  // The generation has to change before the append, or a root listed in the previous run would be
  // refused as a duplicate.
  next_generation(&s_headerGeneration, s_headerStamp);
  s_iTotalGroupHeaderCount = 0;
  header_append(rootGroup);
}

bool header_listed(U16 groupId) {
  const U16 slot = group_slot_index(groupId);
  return slot != kNone && s_headerStamp[slot] == s_headerGeneration;
}

// Adds a group once per generation and returns false for a repeat or an id that is no group id.
// The stored id is rebuilt from the slot, so list entries have one uniform form.
bool header_append(U16 groupId) {
  const U16 slot = group_slot_index(groupId);
  if (slot == kNone || s_headerStamp[slot] == s_headerGeneration) return false;
  s_headerStamp[slot] = s_headerGeneration;
  s_u16GroupHeaderArray[s_iTotalGroupHeaderCount++] = NAV_ITEM_uidGroup(slot);
  return true;
}

SlotSet::SlotSet() : stamp_(NAV_WAYPOINT_SLOTS, 0) {}
void SlotSet::clear() {
  if (++generation_ == 0) {
    std::fill(stamp_.begin(), stamp_.end(), 0);
    generation_ = 1;
  }
}
// Returns true only the first time a slot is seen since the last clear. The chain walks rely on
// this: a false result means the chain has come back to a body it already visited, or the index is
// out of range.
bool SlotSet::insert(U16 slot) {
  if (slot >= NAV_WAYPOINT_SLOTS || stamp_[slot] == generation_) return false;
  stamp_[slot] = generation_;
  return true;
}
bool SlotSet::contains(U16 slot) const { return slot < NAV_WAYPOINT_SLOTS && stamp_[slot] == generation_; }

U16 unit_id() { return s_u7UnitID; }

void home_name(char out[NAV_WAYPOINT_NAME_BYTES]) {
  // The rest of the field stays zero. A text that fills the whole field leaves no terminator, so
  // readers must bound the name by NAV_WAYPOINT_NAME_BYTES.
  std::memset(out, 0, NAV_WAYPOINT_NAME_BYTES);
  const U32 lang = nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : LANGUAGE_ENGLISH;
  const char* text = Home[lang] != nullptr ? Home[lang] : Home[LANGUAGE_ENGLISH];
  U32 len = 0;
  // Text in a Unicode language ends at a pair of zero bytes, because a single zero byte can be
  // half of a character. The bytes 48 00 6F 00 00 00 give a length of 4.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    while (len + 1 < NAV_WAYPOINT_NAME_BYTES && (text[len] != 0 || text[len + 1] != 0)) len += 2;
  } else {
    while (len < NAV_WAYPOINT_NAME_BYTES && text[len] != 0) ++len;
  }
  std::memcpy(out, text, len);
}

bool names_equal_wide12(const char* a, const char* b) {
  // The two extra zero bytes end a wide name that fills its whole field, since the stored names
  // need not have a terminator.
  char na[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  char nb[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  std::memcpy(na, a, NAV_WAYPOINT_NAME_BYTES);
  std::memcpy(nb, b, NAV_WAYPOINT_NAME_BYTES);
  return U_WSTRING_s32w_strncmp(na, nb, NAV_WAYPOINT_NAME_BYTES) == 0;
}

void note(const char* pText) { NAVDATA_hooks().setNavUIRawNoteWithTimeout(pText, 2); }

}  // namespace nav_group

void T_NAV_GROUP_DATA_vDisplayGroupNavDataError(const char* pFile, int nLine) {
  log_me("navigation data error at %s:%d\n", pFile != nullptr ? pFile : "?", nLine);
}

// Tests and records in one step: the first call for a body in the current generation lists it and
// returns TRUE, a repeat returns FALSE. An id that is no body also gives FALSE, while kNone, the
// end of a chain, gives TRUE without being listed. There is one list for all data spaces, so
// bodies_restart must come before the walk of another chain.
BOOLEAN T_NAV_GROUP_DATA_bIsUniqueLinkedGroupBodyEX(NAV_DATA_SPACE* pData, U16 groupBody) {
  if (groupBody == kNone) return TRUE;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  if (body_of(t, groupBody) == nullptr) return FALSE;
  const U16 slot = group_slot_index(groupBody);
  if (s_bodyStamp[slot] == s_bodyGeneration) return FALSE;
  s_bodyStamp[slot] = s_bodyGeneration;
  s_u16GroupBodyArray[s_iTotalGroupBodyCount++] = groupBody;
  return TRUE;
}

// ---- Queries and settings ----

U16 T_NAV_GROUP_DATA_nGetRootGroup() {
  MutexGuard lock(RES_NAV_DATA);
  return s_IdRootGroup;
}
U16 T_NAV_GROUP_DATA_vGetRootGroupIndex() { return T_NAV_GROUP_DATA_nGetRootGroup(); }

U16 T_NAV_GROUP_DATA_nGetDefaultGroup() {
  MutexGuard lock(RES_NAV_DATA);
  return s_DefaultGroupID;
}

BOOLEAN T_NAV_GROUP_DATA_bSetDefaultGroup(U16 groupID) {
  MutexGuard lock(RES_NAV_DATA);
  // Only a group header: new marks are linked into it.
  if (groupID == kRootLocked || header_of(tables_of(nullptr), groupID) == nullptr) return FALSE;
  // The choice is saved at once and survives a restart as long as the id still names a header.
  write_default_group(groupID);
  return TRUE;
}

U16 T_NAV_GROUP_DATA_u16Getu7UnitID() {
  MutexGuard lock(RES_NAV_DATA);
  return s_u7UnitID;
}

namespace {

// The unit-id change over one group and its sub-groups.
struct UnitIdPolicy {
  U16 newId;
  // May be the caller's counter. It is never reset here, so the limit covers the sum of all calls
  // that share it.
  U32* steps;
  bool ok = true;
  SlotSet entered{};
  SlotSet walked{};
  Tables t = tables_of(nullptr);

  // Passing the limit clears ok, which lets the caller tell an aborted walk from one that reached
  // its end.
  bool count() {
    if (++*steps > NAV_GROUP_STEP_LIMIT) {
      ok = false;
      return false;
    }
    return true;
  }
  bool enter(U16 group, U16* first) {
    GROUP_HEADER* h = header_of(t, group);
    if (h == nullptr) return false;
    // A group linked from two places is handled once, and a group that contains itself cannot be
    // entered again.
    if (!entered.insert(group_slot_index(group))) return false;
    *first = h->u16FirstBodyIndex;
    return count();
  }
  GROUP_BODY* body(Frame& f) {
    // Only the first visit, at position 0, is checked against the walked set and counted. Doing so
    // at later positions would refuse the body as a repeat while its items are still being
    // processed.
    if (f.pos != 0) return body_of(t, f.body);
    GROUP_BODY* b = body_of(t, f.body);
    if (b == nullptr || !walked.insert(group_slot_index(f.body))) return nullptr;
    return count() ? b : nullptr;
  }
  Act item(Frame&, GROUP_BODY& b, U8 pos, U16* child) {
    if (!count()) return Act::Stop;
    const U16 id = b.u16Item[pos];
    // Matches only track ids that carry the current unit id, so s_u7UnitID must still hold the old
    // value while the walk runs.
    if (NAV_ITEM_bIsTrack(id, s_u7UnitID)) {
      // Keeps the track index and replaces the unit part. With a new id of 128, track 3 becomes
      // NAV_ITEM_TRACK_BASE | 128 | 3, so its low part is 131. The item is changed in place in the
      // live table.
      b.u16Item[pos] = static_cast<U16>(NAV_ITEM_TRACK_BASE | (newId & 0x7FFF) | NAV_ITEM_u16TrackIndex(id));
      return Act::Next;
    }
    if (NAV_ITEM_bIsGroup(id) && id != kRootLocked) {
      *child = id;
      return Act::Enter;
    }
    return Act::Next;
  }
  U16 next(Frame&, GROUP_BODY& b) { return b.u16NextIndex; }
};

}  // namespace

// Returns FALSE if uidGroup is no header or the step limit was passed. In the second case the
// track ids met before the stop have already been changed.
BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(U16 uidGroup, U16 u7UnitID, U32* pu32InfiniteLoopDetectCnt) {
  MutexGuard lock(RES_NAV_DATA);
  U32 local = 0;
  UnitIdPolicy p{u7UnitID, pu32InfiniteLoopDetectCnt != nullptr ? pu32InfiniteLoopDetectCnt : &local};
  if (header_of(p.t, uidGroup) == nullptr) return FALSE;
  walk(p, uidGroup);
  return p.ok ? TRUE : FALSE;
}

BOOLEAN T_NAV_GROUP_DATA_bChangeu7UnitID(U16 u7UnitID) {
  MutexGuard lock(RES_NAV_DATA);
  if (s_IdRootGroup == kNone) return FALSE;
  // Track ids carry the unit id: only a well-formed one is taken.
  if (!NAV_bIsValidUnitId(u7UnitID)) return FALSE;
  U32 steps = 0;
  // The callee takes RES_NAV_DATA again, as many methods here do when they call each other, so the
  // lock must allow nesting by the same thread.
  const BOOLEAN result = T_NAV_GROUP_DATA_bChangeu7UnitIDInGroup(s_IdRootGroup, u7UnitID, &steps);
  // Set only after the walk, which recognises the old track ids by this value. The new id is kept
  // and saved whatever the walk returned; the result reports the walk alone.
  s_u7UnitID = u7UnitID;
  H_DATABASE_bUpdateValueU32(NAV_ITEM_UNIT_ID, u7UnitID, P_NORMAL);
  return result;
}

namespace {

// The membership searches: each group entered once, each body walked once,
// one step per group, body, item and route position.
struct MemberPolicy {
  U16 wanted;
  bool visibleOnly;
  U32* steps;
  bool found = false;
  SlotSet entered{};
  SlotSet walked{};
  Tables t = tables_of(nullptr);

  bool count() { return ++*steps <= NAV_GROUP_STEP_LIMIT; }
  bool enter(U16 group, U16* first) {
    GROUP_HEADER* h = header_of(t, group);
    if (h == nullptr || !entered.insert(group_slot_index(group))) return false;
    // The contents of a hidden group do not count as visible, so the search does not go below it.
    if (visibleOnly && NAV_SLOT_bHide(h->u8StatusBits)) return false;
    *first = h->u16FirstBodyIndex;
    return count();
  }
  GROUP_BODY* body(Frame& f) {
    GROUP_BODY* b = body_of(t, f.body);
    if (b == nullptr || f.pos != 0) return b;
    if (!walked.insert(group_slot_index(f.body)) || !count()) return nullptr;
    return b;
  }
  Act item(Frame&, GROUP_BODY& b, U8 pos, U16* child) {
    if (!count()) return Act::Stop;
    const U16 id = b.u16Item[pos];
    // Empty positions are skipped before the comparison, so a search for kNone finds nothing.
    if (id == kNone) return Act::Next;
    // Compared before the group test, so the wanted item may itself be a group; it is then found
    // as a link without being entered.
    if (id == wanted) {
      found = true;
      return Act::Stop;
    }
    if (NAV_ITEM_bIsGroup(id) && id != kRootLocked) {
      *child = id;
      return Act::Enter;
    }
    // A waypoint used by a route in the group counts as a member of that group, even without a
    // link of its own. In a visible search the points of a hidden route do not count, though the
    // route's own id was already compared above.
    if (NAV_ITEM_bIsRoute(id) && (visibleOnly || NAV_ITEM_bIsWaypoint(wanted))) {
      const ROUTE& r = t.rt[NAV_ITEM_u16RouteIndex(id)];
      if (visibleOnly && ROUTE_bHide(r)) return Act::Next;
      U32 n = ROUTE_nCount(r);
      // Keeps the loop inside anWaypoint when the stored count is larger than the array.
      if (n > NAV_ROUTE_POINTS) n = NAV_ROUTE_POINTS;
      for (U32 i = 0; i < n; ++i) {
        if (!count()) return Act::Stop;
        if (r.anWaypoint[i] == wanted) {
          found = true;
          return Act::Stop;
        }
      }
    }
    return Act::Next;
  }
  U16 next(Frame&, GROUP_BODY& b) { return b.u16NextIndex; }
};

// Runs the search from the given group downwards. FALSE can also mean that the step limit ended
// the search, so it does not prove absence in a damaged tree. A caller's counter goes on from its
// present value and must be zeroed for a fresh search.
BOOLEAN member(U16 group, U16 item, bool visibleOnly, U32* steps) {
  MutexGuard lock(RES_NAV_DATA);
  U32 local = 0;
  MemberPolicy p{item, visibleOnly, steps != nullptr ? steps : &local};
  walk(p, group);
  return p.found ? TRUE : FALSE;
}

U32 s_u32IsInGroupSteps = 0;
U32 s_u32IsInVisibleGroupSteps = 0;

}  // namespace

BOOLEAN T_NAV_GROUP_DATA_bIsInGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt) {
  return member(uidGroup, uidItemToCheck, false, pu32InfiniteLoopDetectCnt);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInVisibleGroup(U16 uidGroup, U16 uidItemToCheck, U32* pu32InfiniteLoopDetectCnt) {
  return member(uidGroup, uidItemToCheck, true, pu32InfiniteLoopDetectCnt);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyGroup(U16 indexWaypoint) {
  MutexGuard lock(RES_NAV_DATA);
  if (s_IdRootGroup == kNone) return FALSE;
  s_u32IsInGroupSteps = 0;
  return T_NAV_GROUP_DATA_bIsInGroup(s_IdRootGroup, indexWaypoint, &s_u32IsInGroupSteps);
}

BOOLEAN T_NAV_GROUP_DATA_bIsInAnyVisibleGroup(U16 indexWaypoint) {
  MutexGuard lock(RES_NAV_DATA);
  if (s_IdRootGroup == kNone) return FALSE;
  s_u32IsInVisibleGroupSteps = 0;
  return T_NAV_GROUP_DATA_bIsInVisibleGroup(s_IdRootGroup, indexWaypoint, &s_u32IsInVisibleGroupSteps);
}

// Compares what describes a group: status, icon, depth, date and name. The parent and first body
// links are left out, so the same group can match although it sits in other slots.
BOOLEAN T_NAV_bGroupCompare(GROUP_HEADER* pGroup1, GROUP_HEADER* pGroup2) {
  if (pGroup1 == nullptr || pGroup2 == nullptr) return FALSE;
  return (pGroup1->u8StatusBits == pGroup2->u8StatusBits && pGroup1->u8Icon == pGroup2->u8Icon &&
          pGroup1->u16Depth == pGroup2->u16Depth && pGroup1->u32DateTime == pGroup2->u32DateTime &&
          names_equal_wide12(pGroup1->sName, pGroup2->sName))
             ? TRUE
             : FALSE;
}

// Searches the group's own body chain and returns the id of the first equal item; sub-groups are
// compared as items but not entered. pDataInMMC must point to the type that belongs to
// compareStyle, as it is cast without a check.
U16 T_NAV_u16FindInGroup(COMPARE_STYLE compareStyle, void* pDataInMMC, U32 index) {
  // The range is tested before the index is narrowed to 16 bits; 0x10005 would otherwise pass as
  // id 5.
  if (pDataInMMC == nullptr || index > 0xFFFF) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(nullptr);
  const U16 groupId = static_cast<U16>(index);
  GROUP_SLOT* g = slot_of_kind(t, groupId, 0);
  if (g == nullptr) return kNone;
  SlotSet walked{};
  U16 body = g->header.u16FirstBodyIndex;
  while (body != kNone) {
    GROUP_SLOT* s = slot_of_kind(t, body, 0);
    // A broken link or a chain that loops back ends the search with kNone instead of running
    // forever.
    if (s == nullptr || !walked.insert(group_slot_index(body))) return kNone;
    const GROUP_BODY& b = s->body;
    if (group_slot_index(b.u16NextIndex) == group_slot_index(body)) return kNone;
    for (U16 id : b.u16Item) {
      switch (compareStyle) {
        case FIND_WAYPOINT_IN_GROUP: {
          // Each break here leaves only the switch, so an item of the wrong type or with other
          // contents just moves the search on to the next item.
          if (!NAV_ITEM_bIsWaypoint(id)) break;
          WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
          if (w != nullptr && NAV_SLOT_bIsWaypoint(w->u8StatusBits) &&
              waypoint_content_equal(*w, *static_cast<const WAYPOINT*>(pDataInMMC)))
            return id;
          break;
        }
        case FIND_GROUPHEADER_IN_GROUP: {
          // kRootLocked is a reserved link and is not compared as a sub-group.
          GROUP_HEADER* h = id == kRootLocked ? nullptr : header_of(t, id);
          if (h != nullptr && T_NAV_bGroupCompare(h, static_cast<GROUP_HEADER*>(pDataInMMC))) return id;
          break;
        }
        case FIND_ROUTE_IN_GROUP: {
          if (!NAV_ITEM_bIsRoute(id)) break;
          const ROUTE& r = t.rt[NAV_ITEM_u16RouteIndex(id)];
          if (!ROUTE_bIsFree(r) && route_equal(r, *static_cast<const ROUTE*>(pDataInMMC))) return id;
          break;
        }
        case FIND_TRACK_IN_GROUP: {
          if (!NAV_ITEM_bIsTrack(id, s_u7UnitID)) break;
          if (T_NAV_DATA_bTrackCompareEX(&t.tr[NAV_ITEM_u16TrackIndex(id)],
                                         static_cast<const TRACK_HEADER*>(pDataInMMC)))
            return id;
          break;
        }
      }
    }
    body = b.u16NextIndex;
  }
  return kNone;
}

U16 T_NAV_GROUP_DATA_nGetGroupChildList(U16 indexGroup, U16 /*startChild*/, U16* /*pChildList*/, U32 /*lenList*/) {
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(nullptr);
  GROUP_HEADER* h = header_of(t, indexGroup);
  if (h == nullptr) return 0;
  SlotSet walked{};
  for (U16 body = h->u16FirstBodyIndex; body != kNone;) {
    GROUP_BODY* b = body_of(t, body);
    if (b == nullptr || !walked.insert(group_slot_index(body))) break;
    body = b->u16NextIndex;
  }
  return 0;
}

// ---- Group slot storage ----

GROUP_SLOT* T_NAV_pGetGroupSlot(U16 slotIndex) { return slot_of_kind(tables_of(nullptr), slotIndex, 0); }

BOOLEAN T_NAV_bSetGroupSlot(U16 slotIndex, GROUP_SLOT* pGroupSlot) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 slot = group_slot_index(slotIndex);
  if (slot == kNone) {
    note(kNoteInvalid);
    return FALSE;
  }
  if (pGroupSlot == nullptr) return FALSE;
  // The kind is read through the body view for headers as well, which requires both layouts to
  // keep the status byte in the same place. A slot that is still only marked as allocated is
  // refused.
  const U8 kind = NAV_SLOT_u8Kind(pGroupSlot->body.u8StatusBits);
  if (kind != NAV_SLOT_GROUP_HEADER && kind != NAV_SLOT_GROUP_BODY) return FALSE;
  // Only a body has a next link: a header's bytes there are its depth,
  // which must not refuse the header (the collection's repairs of it would
  // be lost).
  if (kind == NAV_SLOT_GROUP_BODY && group_slot_index(pGroupSlot->body.u16NextIndex) == slot) {
    note(kNoteItself);
    return FALSE;
  }
  // Copies a full WAYPOINT, because group slots share the waypoint table. The table is updated
  // first, and the save then takes its data from there.
  std::memcpy(&table()[slot], pGroupSlot, sizeof(WAYPOINT));
  T_NAV_NVRAM_vSaveWaypoint(&table()[slot], slot, FALSE);
  return TRUE;
}

// Reserves a free slot and returns its group id, or kNone. Shared slots are taken from the low end
// of the table upwards and locked ones from the high end downwards, with a separator between the
// sides. Nothing is saved here; that happens when the caller writes the slot.
U16 T_NAV_nAllocGroupSlot(BOOLEAN bNotShared) {
  MutexGuard lock(RES_NAV_DATA);
  const bool switchedOff = s_bDisableShareLockSeperator.load() != FALSE;
  auto free_at = [](S32 i) { return WAYPOINT_u8Status(table()[i]) == NAV_SLOT_FREE; };
  S32 slot = -1;
  if (!switchedOff) {
    // A negative separator, or one that touches the edge of a side, is out of date or has no room
    // left, so the store is recounted before the slot is chosen.
    if (s_nSeperateWaypointIndex < 0 || s_nSeperateWaypointIndex == s_nMaxShareWaypointIndex ||
        s_nSeperateWaypointIndex == s_nMinLockWaypointIndex)
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
    const S32 sep = s_nSeperateWaypointIndex;
    if (sep < 0) return kNone;  // the sides overlap: no separator
    if (sep != 0 && s_nMinLockWaypointIndex != 0 &&
        (sep == s_nMaxShareWaypointIndex || sep == s_nMinLockWaypointIndex))
      return kNone;
    if (!bNotShared) {
      // With a separator of 500, a shared request tries 0 to 499 and then 501; a locked one tries
      // kLastSlot down to 501 and then 499.
      for (S32 i = 0; i < sep && slot < 0; ++i)
        if (free_at(i)) slot = i;
      // Just above the separator, only when it is free: a used slot there
      // belongs to the locked side.
      if (slot < 0 && sep + 1 <= kLastSlot && free_at(sep + 1)) slot = sep + 1;
    } else {
      for (S32 i = kLastSlot; i > sep && slot < 0; --i)
        if (free_at(i)) slot = i;
      if (slot < 0 && sep - 1 >= 0 && free_at(sep - 1)) slot = sep - 1;
    }
    // The separator slot itself is never given out, so it keeps the two sides apart.
    if (slot < 0 || slot == sep) return kNone;
  } else {
    if (!bNotShared) {
      for (S32 i = 0; i <= kLastSlot && slot < 0; ++i)
        if (free_at(i)) slot = i;
    } else {
      for (S32 i = kLastSlot; i >= 1 && slot < 0; --i)
        if (free_at(i)) slot = i;
    }
    if (slot < 1 || slot > kLastSlot - 1) return kNone;
  }

  WAYPOINT& w = table()[slot];
  std::memset(&w, 0, sizeof(WAYPOINT));
  // The side bit is set at once: a recount before the slot is written must
  // count it on its side.
  w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_ALLOCATED, FALSE, bNotShared);
  s_WaypointHashTable[slot] = 0;
  if (bNotShared) {
    // Zero means that no locked slot is known yet, so the first one sets the limit whatever its
    // number.
    if (s_nMinLockWaypointIndex == 0 || slot < s_nMinLockWaypointIndex) s_nMinLockWaypointIndex = slot;
  } else if (slot > s_nMaxShareWaypointIndex) {
    s_nMaxShareWaypointIndex = slot;
  }
  if (!switchedOff) {
    // The separator moves to the middle of the gap: a lowest locked slot of 900 and a highest
    // shared slot of 100 give 500. While a side is unknown it is put on the highest shared slot,
    // which makes the next call recount.
    s_nSeperateWaypointIndex = (s_nSeperateWaypointIndex == 0 || s_nMinLockWaypointIndex == 0)
                                   ? s_nMaxShareWaypointIndex
                                   : (s_nMinLockWaypointIndex + s_nMaxShareWaypointIndex) / 2;
  }
  return NAV_ITEM_uidGroup(static_cast<U16>(slot));
}

void T_NAV_vFreeGroupSlot(U16 slotIndex) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 slot = group_slot_index(slotIndex);
  // Slots of other kinds are left alone, so a stale group id cannot erase a waypoint that has
  // since taken the slot.
  if (slot == kNone || !kind_is_group(WAYPOINT_u8Status(table()[slot]))) return;
  std::memset(&table()[slot], 0, sizeof(WAYPOINT));
  s_WaypointHashTable[slot] = 0;
  // The variable is one past the highest used slot, so it drops only when that last slot is the
  // one being freed.
  if (s_nMaxUsedWaypointIndex == slot + 1) s_nMaxUsedWaypointIndex = slot;
  T_NAV_NVRAM_vDeleteWaypoint(slot, TRUE);
}

BOOLEAN T_NAV_bIsNotSharedLink(U16 indexLinkToAdd) { return T_NAV_bIsNotSharedLinkEX(nullptr, indexLinkToAdd); }

// Takes either a plain waypoint index or a group id. Unlike T_NAV_vFreeGroupSlot it does not check
// the slot's kind: whatever is stored there is cleared. The current route is told only about
// waypoints.
void T_NAV_vDeleteGpWpSlot(U16 slotIndex) {
  U16 slot = kNone;
  if (slotIndex < NAV_WAYPOINT_SLOTS) {
    NAVDATA_hooks().updateCurrentRouteArray(slotIndex);
    slot = slotIndex;
  } else {
    slot = group_slot_index(slotIndex);
  }
  if (slot == kNone) return;
  MutexGuard lock(RES_NAV_DATA);
  std::memset(&table()[slot], 0, sizeof(WAYPOINT));
  s_WaypointHashTable[slot] = 0;
  T_NAV_NVRAM_vDeleteWaypoint(slot, FALSE);
}

// ---- Groups ----

U16 T_NAV_GROUP_DATA_nNewGroup(GROUP_HEADER* pNewGroup) {
  if (pNewGroup == nullptr) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = T_NAV_nAllocGroupSlot(NAV_SLOT_bNotShared(pNewGroup->u8StatusBits));
  if (id == kNone) return kNone;
  GROUP_SLOT s{};
  s.header = *pNewGroup;
  if (!T_NAV_bSetGroupSlot(id, &s)) {
    // A refused header, for example one with a wrong kind in its status byte, would otherwise
    // leave the slot allocated for good.
    T_NAV_vFreeGroupSlot(id);
    return kNone;
  }
  return id;
}

// Replaces the whole slot, links included, so pGroup must carry the right parent and first body;
// start from a copy of the stored header.
BOOLEAN T_NAV_GROUP_DATA_bModifyGroup(U16 indexGroup, GROUP_HEADER* pGroup) {
  if (pGroup == nullptr) return FALSE;
  GROUP_SLOT s{};
  s.header = *pGroup;
  return T_NAV_bSetGroupSlot(indexGroup, &s);
}

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroup(U16 indexGroup) {
  MutexGuard lock(RES_NAV_DATA);
  return T_NAV_GROUP_DATA_bDeleteGroupEX(nullptr, indexGroup);
}

// ---- Start-up ----

BOOLEAN T_NAV_GROUP_DATA_bAddShareLockBody(U16 indexGroup) {
  MutexGuard lock(RES_NAV_DATA);
  GROUP_HEADER* h = header_of(tables_of(nullptr), indexGroup);
  // An id that is no header has nothing to extend and is not treated as a failure.
  if (h == nullptr) return TRUE;
  const U16 shared = T_NAV_nAllocGroupSlot(FALSE);
  if (shared == kNone) return FALSE;
  GROUP_BODY sb = empty_body(false);
  // Written with no next link before the header points to it, so the group has a complete chain
  // even if the locked slot cannot be allocated and the method returns FALSE.
  write_body(nullptr, shared, sb);
  GROUP_HEADER hh = *h;
  hh.u16FirstBodyIndex = shared;
  write_header(nullptr, indexGroup, hh);
  const U16 locked = T_NAV_nAllocGroupSlot(TRUE);
  if (locked == kNone) return FALSE;
  sb.u16NextIndex = kRootLocked;
  write_body(nullptr, shared, sb);
  write_body(nullptr, locked, empty_body(true));
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bCreateRootGroupForLoading() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = T_NAV_nAllocGroupSlot(FALSE);
  if (id == kNone) return FALSE;
  write_header(nullptr, id, root_header());
  s_IdRootGroup = id;
  write_default_group(id);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bBuildRootGroup() {
  MutexGuard lock(RES_NAV_DATA);
  if (!T_NAV_GROUP_DATA_bCreateRootGroupForLoading()) return FALSE;
  // Needs the header just written: it looks the group up through s_IdRootGroup.
  T_NAV_GROUP_DATA_bAddShareLockBody(s_IdRootGroup);
  return TRUE;
}

BOOLEAN T_NAV_GROUP_DATA_bLoadRootGroup() {
  MutexGuard lock(RES_NAV_DATA);
  s_IdRootGroup = 0;
  write_default_group(0);
  return TRUE;
}

void T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 root = s_IdRootGroup;
  std::vector<U16> list;
  list.reserve(NAV_WAYPOINT_SLOTS + NAV_ROUTES + NAV_TRACKS);
  // Hands the collected ids over in one bulk call and empties the list for the next kind; an empty
  // list makes no call.
  auto link = [&] {
    if (!list.empty()) T_NAV_GROUP_DATA_bAddLinks(root, list.data(), static_cast<U32>(list.size()));
    list.clear();
  };
  const S32 maxShare = s_nMaxShareWaypointIndex;
  for (S32 i = 0; i <= maxShare && i <= kLastSlot; ++i)
    if (NAV_SLOT_bIsWaypoint(table()[i].u8StatusBits) && !NAV_SLOT_bNotShared(table()[i].u8StatusBits))
      list.push_back(static_cast<U16>(i));
  link();
  // A limit of 0 means no known locked slot, so the whole table is scanned and the status test
  // alone decides. A negative limit is raised to 0 to keep the index valid.
  for (S32 i = s_nMinLockWaypointIndex < 0 ? 0 : s_nMinLockWaypointIndex; i <= kLastSlot; ++i)
    if (NAV_SLOT_bIsWaypoint(table()[i].u8StatusBits) && NAV_SLOT_bNotShared(table()[i].u8StatusBits))
      list.push_back(static_cast<U16>(i));
  link();
  // A route is in use by its count or its date (a route saved before the
  // first fix has no date). Each side in a list of its own: a bulk link
  // goes to the chain of its first item's side.
  auto used = [](const ROUTE& r) {
    // A count above NAV_ROUTE_POINTS marks the entry as unusable. Count 0 with a date is in use,
    // count 0 without one is not.
    const U32 n = ROUTE_nCount(r);
    return n <= NAV_ROUTE_POINTS && (n != 0 || r.u32DateTime != 0);
  };
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (used(T_NAV_pRouteTable()[i]) && !ROUTE_bRtNotShared(T_NAV_pRouteTable()[i]))
      list.push_back(NAV_ITEM_uidRoute(i));
  link();
  for (U16 i = 0; i < NAV_ROUTES; ++i)
    if (used(T_NAV_pRouteTable()[i]) && ROUTE_bRtNotShared(T_NAV_pRouteTable()[i]))
      list.push_back(NAV_ITEM_uidRoute(i));
  link();
  // The ids are built with the current unit id, so s_u7UnitID must be set before this method runs;
  // T_NAV_GROUP_DATA_vInitGroups does that first.
  for (U16 i = 0; i < NAV_TRACKS; ++i)
    if (T_NAV_pTrackHeaderTable()[i].u16Count != 0) list.push_back(NAV_ITEM_uidTrack(i, s_u7UnitID));
  link();
}

namespace {

void default_group_step() {
  U32 v = 0;
  // The stored id is accepted only if it fits 16 bits, tested before the cast, and still names a
  // header. Otherwise the root becomes the default and is saved as such.
  if (fetch_u32(NAV_ITEM_DEFAULT_GROUP, &v) && v <= 0xFFFF && v != kRootLocked &&
      header_of(tables_of(nullptr), static_cast<U16>(v)) != nullptr) {
    s_DefaultGroupID = static_cast<U16>(v);
    return;
  }
  write_default_group(s_IdRootGroup);
}

}  // namespace

void T_NAV_GROUP_DATA_vReloadGroups() {
  MutexGuard lock(RES_NAV_DATA);
  T_NAV_GROUP_DATA_bCreateRootGroupForLoading();
  T_NAV_GROUP_DATA_bLoadRootGroup();
  T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
  default_group_step();
}

void T_NAV_GROUP_DATA_vInitGroups() {
  MutexGuard lock(RES_NAV_DATA);
  U32 suid = 0;
  // The limit is 31 * 64 = 1984, the largest id derived_unit_id can give. It is tested before the
  // cast, as 65600 would otherwise narrow to 64 and look valid.
  if (fetch_u32(NAV_ITEM_UNIT_ID, &suid) && suid <= 31u * 64u && NAV_bIsValidUnitId(static_cast<U16>(suid))) {
    s_u7UnitID = static_cast<U16>(suid);
  } else {
    s_u7UnitID = derived_unit_id();
    H_DATABASE_bUpdateValueU32(NAV_ITEM_UNIT_ID, s_u7UnitID, P_NORMAL);
  }
  U32 cgrp = 0;
  if (!fetch_u32(NAV_ITEM_GROUPS_IN_USE, &cgrp)) H_DATABASE_bUpdateValueU32(NAV_ITEM_GROUPS_IN_USE, 1, P_NORMAL);

  s_IdRootGroup = kNone;
  // During an upgrade to grouped waypoints the search is skipped, so s_IdRootGroup stays kNone and
  // the tree is built anew below.
  if (!VERSION_bIsUpgradingToGroupedWaypointManagement()) {
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      const WAYPOINT& w = table()[i];
      if (WAYPOINT_u8Status(w) != NAV_SLOT_GROUP_HEADER) continue;
      if (reinterpret_cast<const GROUP_HEADER&>(w).u16ParentIndex == kNone) {
        s_IdRootGroup = NAV_ITEM_uidGroup(i);
        break;
      }
    }
  }
  if (s_IdRootGroup != kNone) {
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
    T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(s_IdRootGroup);
    // Counted again because the collection may change the slots that the first count was based on.
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);
  } else {
    // Old group slots are cleared before the count and the new root, so they neither take up space
    // nor leave a second header without a parent for a later start to find.
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
      if (kind_is_group(WAYPOINT_u8Status(table()[i]))) T_NAV_vDeleteGpWpSlot(NAV_ITEM_uidGroup(i));
    // The count must come before the root is built, since T_NAV_nAllocGroupSlot chooses its slots
    // by these limits, and the linking below scans by them.
    T_NAV_TWR_vStatisticWaypointStore(FALSE);
    T_NAV_TWR_vStatisticRouteStore(FALSE);
    T_NAV_GROUP_DATA_bBuildRootGroup();
    T_NAV_GROUP_DATA_vLinkAllTwrIntoRootGroup();
  }
  // Runs last because it needs a known root to fall back on. After a successful rebuild the stored
  // default is already the new root, so an older choice does not come back.
  default_group_step();
}

// Resets only the three ids. The tables, the traversal lists and the database items keep their
// contents.
void T_NAV_GROUP_DATA_vResetForTests() {
  MutexGuard lock(RES_NAV_DATA);
  s_IdRootGroup = kNone;
  s_DefaultGroupID = kNone;
  s_u7UnitID = 0;
}
