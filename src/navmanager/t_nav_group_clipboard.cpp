// The manager's clipboard. Duplicating links the same items into one more
// group (or a waypoint into one more route); moving links them into the
// target and unlinks them from where they were taken. An item that lands in a
// container of the other side of the store is first copied to that side: a
// waypoint by its record, a route with its points, a group with everything
// below it. The same copies serve the store when it links an item across the
// sides.
//
// The store's tree is outside input (a card import, an old flash), so every
// walk here is bounded: a body chain that loops or a group that holds itself
// (or an ancestor) ends the walk instead of the unit.
#include "navmanager/t_nav_group_clipboard.h"

#include <array>
#include <cstdio>
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "text/phrases.h"

namespace t_nav_group {
namespace {

constexpr S32 kNoteSeconds = 2;
constexpr U16 kRootLockedBody = NAV_ITEM_ROOT_LOCKED_BODY;

void bad() { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

bool same_slot(U16 a, U16 b) {
  return bIsGroup(a) != FALSE && bIsGroup(b) != FALSE && NAV_ITEM_u16GroupIndex(a) == NAV_ITEM_u16GroupIndex(b);
}

bool is_root(U16 id) { return same_slot(id, T_NAV_GROUP_DATA_nGetRootGroup()); }

// The stored waypoint of an id (kind 1 or 3), null when there is none.
const WAYPOINT* stored_waypoint(U16 id) {
  if (bIsWaypoint(id) == FALSE) return nullptr;
  const WAYPOINT* w = T_NAV_pGetWaypoint(NAV_ITEM_u16WaypointIndex(id));
  return (w != nullptr && NAV_SLOT_bIsPersistedWaypoint(w->u8StatusBits) != FALSE) ? w : nullptr;
}

// The stored route of an id, null when its slot is free.
const ROUTE* stored_route(U16 id) {
  const U32 index = u32RouteIndex(id);
  if (index >= NAV_ROUTES) return nullptr;
  const ROUTE* r = T_NAV_pGetRoute(index);
  return (r != nullptr && ROUTE_bIsFree(*r) == FALSE) ? r : nullptr;
}

bool is_mob(U16 id) {
  const WAYPOINT* w = stored_waypoint(id);
  return w != nullptr && WAYPOINT_u8Status(*w) == NAV_SLOT_MOB_WAYPOINT;
}

bool item_locked(U16 id) { return T_NAV_bIsNotSharedLink(id) != FALSE; }

// The waypoint of the id on the given side: itself when it is there already,
// else an identical stored one, else a copy added (a man-overboard waypoint
// stays one, the hide flag is kept). 0xFFFF without a record or room.
// `pbConverted` tells that the id was not already on that side.
U16 waypoint_on_side(U16 id, BOOLEAN bNotShared, bool* pbConverted = nullptr) {
  const WAYPOINT* w = stored_waypoint(id);
  if (w == nullptr) return kNone;
  if (WAYPOINT_bWpNotShared(*w) == bNotShared) return id;
  if (pbConverted != nullptr) *pbConverted = true;
  WAYPOINT copy = *w;
  const U8 kind = WAYPOINT_u8Status(*w) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT;
  copy.u8StatusBits = NAV_SLOT_u8MakeByte0(kind, WAYPOINT_bHide(*w), bNotShared);
  const U16 found = T_NAV_GROUP_u16FindWaypoint(&copy);
  if (found != kNone) return found;
  return T_NAV_nAddWaypoint(&copy, FALSE);
}

// The route of the id on the given side: the record with that side, each of
// its waypoint points converted to the side at the same position, then an
// identical saved route, or the record added and saved. The navigation task
// recomputes the hidden state. Its id, 0xFFFF when a point or the route
// found no room.
U16 route_on_side(U16 id, BOOLEAN bNotShared) {
  const ROUTE* src = stored_route(id);
  if (src == nullptr) return kNone;
  ROUTE rec = *src;
  ROUTE_vSetRtNotShared(rec, bNotShared);
  const U32 n = ROUTE_nCount(rec) < NAV_ROUTE_POINTS ? ROUTE_nCount(rec) : NAV_ROUTE_POINTS;
  for (U32 p = 0; p < n; ++p) {
    if (bIsWaypoint(rec.anWaypoint[p]) == FALSE) continue;
    const U16 point = waypoint_on_side(rec.anWaypoint[p], bNotShared);
    if (point == kNone) return kNone;
    rec.anWaypoint[p] = point;
  }
  U16 index = T_NAV_u16FindRoute(&rec);
  T_NAV_vActivateUpdateHideStatus();
  if (index == kNone) {
    index = T_NAV_nAddRoute(&rec);
    if (index == kNone) return kNone;
    T_NAV_bStoreOldRoute(index);
    T_NAV_bSaveRoute(index, &rec, FALSE);
  }
  return NAV_ITEM_uidRoute(index);
}

// The group slots (headers and bodies) one group copy has met: a source is
// copied once, a copy is never read as a source, and a body chain that
// loops ends.
using SlotsMet = std::array<bool, NAV_WAYPOINT_SLOTS>;

bool meet(SlotsMet& met, U16 id) {
  const U16 slot = NAV_ITEM_u16GroupIndex(id);
  if (slot >= NAV_WAYPOINT_SLOTS || met[slot]) return false;
  met[slot] = true;
  return true;
}

U16 copy_group(U16 from, U16 toParent, BOOLEAN bNotShared, SlotsMet& met) {
  const GROUP_HEADER* f = pGroupHeader(from);
  if (f == nullptr || !meet(met, from)) return kNone;
  GROUP_HEADER h{};
  h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, NAV_SLOT_bHide(f->u8StatusBits), bNotShared);
  h.u8Icon = f->u8Icon;
  h.u32DateTime = f->u32DateTime;
  h.u16ParentIndex = toParent;
  h.u16FirstBodyIndex = kNone;
  std::memcpy(h.sName, f->sName, NAV_WAYPOINT_NAME_BYTES);
  const U16 firstBody = f->u16FirstBodyIndex;
  const U16 fresh = T_NAV_GROUP_DATA_nNewGroup(&h);
  if (fresh == kNone) return kNone;
  meet(met, fresh);
  if (same_slot(from, T_NAV_GROUP_DATA_nGetDefaultGroup())) T_NAV_GROUP_DATA_bSetDefaultGroup(fresh);
  T_NAV_GROUP_DATA_bAddLink(toParent, fresh);

  U16 body = firstBody;
  while (body != kNone && body != kRootLockedBody && bIsGroup(body) != FALSE) {
    const GROUP_SLOT* s = T_NAV_pGetGroupSlot(body);
    if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY || !meet(met, body)) break;
    // The entries are read first: the copies below change the tables.
    const GROUP_BODY b = s->body;
    for (U16 item : b.u16Item) {
      if (item == kNone) continue;
      if (bIsGroup(item) != FALSE) {
        copy_group(item, fresh, bNotShared, met);
      } else if (bIsWaypoint(item) != FALSE) {
        const U16 w = waypoint_on_side(item, bNotShared);
        if (w != kNone) T_NAV_GROUP_DATA_bAddLink(fresh, w);
      } else if (bIsRoute(item) != FALSE) {
        const U16 r = route_on_side(item, bNotShared);
        if (r != kNone) T_NAV_GROUP_DATA_bAddLink(fresh, r);
      } else if (bIsTrack(item) != FALSE) {
        const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(item));
        if (t != nullptr && t->u16Count != 0) T_NAV_GROUP_DATA_bAddLink(fresh, item);
      }
    }
    body = b.u16NextIndex;
  }
  return fresh;
}

// The clipboard's bar and instruction, the kind of paste and the paste mode.
void enter_paste_mode(BOOLEAN bCut) {
  std::memset(s_strLowSelectionBarText, 0, sizeof s_strLowSelectionBarText);
  vAppendText(s_strLowSelectionBarText, sizeof s_strLowSelectionBarText, pcPhrase(&Paste_here));
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  vAppendText(s_strInstructionText, sizeof s_strInstructionText, pcPhrase(&Select_Dir_Paste));
  s_bCutSelectedItems = bCut;
  s_GroupMgrMode = MODE_PASTE;
  s_InputState = STATE_ITEM_LIST;
  s_u16HighlightIndex = 0;
}

// The highlighted item as the clipboard's only entry; a man-overboard
// waypoint is refused.
void take_highlighted(BOOLEAN bCut, bool bHideRefresh) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (is_mob(id)) {
    bad();
    return;
  }
  s_u16SelectedIDs[0] = id;
  s_u16SelectedIDParents[0] = s_u16CurrentGroupID;
  s_u16SelectedIDGrandparents[0] = s_u16ParentGroupID;
  s_u16SelectedCount = 1;
  enter_paste_mode(bCut);
  if (bHideRefresh) T_NAV_vActivateUpdateHideStatus();
}

bool is_hole(U32 i) { return s_u16SelectedIDs[i] == kNone || s_u16SelectedIDParents[i] == kNone; }

void note_count(const ARRAY_OF_STRING_PTRS* pText, U32 count) {
  char number[12];
  std::snprintf(number, sizeof number, "%d", static_cast<int>(count));
  T_NAV_vSetNavUINoteWithTimeout(pText, number, kNoteSeconds, FALSE);
}

void duplicate_into(U16 target) {
  const bool intoRoute = bIsRoute(target) != FALSE;
  bool groupMet = false;
  U32 linked = 0;
  for (U32 i = 0; i < s_u16SelectedCount; ++i) {
    if (is_hole(i)) continue;
    const U16 id = s_u16SelectedIDs[i];
    if (bIsGroup(id) != FALSE) {
      if (!groupMet) T_NAV_vSetNavUINoteWithTimeout(&Groups_will_not_be_bcopied, nullptr, kNoteSeconds, FALSE);
      groupMet = true;
      continue;
    }
    if (intoRoute && bIsWaypoint(id) == FALSE) continue;
    if (T_NAV_GROUP_DATA_bAddLink(target, id) != FALSE) ++linked;
  }
  if (!groupMet) note_count(&Total_items_copied, linked);
}

// A move that would put a group into itself or below itself is refused: the
// entry is the target, the target's parent, or one of the target's
// ancestors (the walk up the parents is bounded).
bool move_refused(U16 target) {
  if (s_GroupMgrMode != MODE_PASTE && s_GroupMgrMode != MODE_MULTI_SELECT) return false;
  for (U32 i = 0; i < s_u16SelectedCount; ++i) {
    if (is_hole(i)) continue;
    const U16 id = s_u16SelectedIDs[i];
    if (id == s_u16ParentGroupID) return true;
    if (id == target && s_u16SelectedIDParents[i] == s_u16ParentGroupID) return true;
    if (bIsGroup(id) == FALSE) continue;
    U16 up = bIsRoute(target) != FALSE ? s_u16ParentGroupID : target;
    for (U32 steps = 0; steps < kParentSteps && bIsGroup(up) != FALSE; ++steps) {
      if (same_slot(up, id)) return true;
      const GROUP_HEADER* h = pGroupHeader(up);
      if (h == nullptr) break;
      up = h->u16ParentIndex;
    }
  }
  return false;
}

void move_into(U16 target, BOOLEAN bTargetLocked) {
  if (move_refused(target)) {
    T_NAV_vSetNavUINoteWithTimeout(&Items_cannot_be_moved, nullptr, kNoteSeconds, FALSE);
    return;
  }
  const bool intoRoute = bIsRoute(target) != FALSE;
  const bool intoRoot = is_root(target);
  bool copied = false;
  U32 moved = 0;
  for (U32 i = 0; i < s_u16SelectedCount; ++i) {
    if (is_hole(i)) continue;
    const U16 id = s_u16SelectedIDs[i];
    if (intoRoute && bIsWaypoint(id) == FALSE) continue;
    BOOLEAN linked = FALSE;
    if (!intoRoot && bIsTrack(id) == FALSE && item_locked(id) != (bTargetLocked != FALSE)) {
      if (bIsWaypoint(id) != FALSE) {
        const U16 w = waypoint_on_side(id, bTargetLocked, &copied);
        linked = T_NAV_GROUP_DATA_bAddLink(target, w);
      } else if (bIsRoute(id) != FALSE) {
        const U16 r = route_on_side(id, bTargetLocked);
        copied = copied || r != kNone;
        linked = T_NAV_GROUP_DATA_bAddLink(target, r);
      } else if (bIsGroup(id) != FALSE) {
        // The copy is linked into the target as it is made; linking the
        // source as well would only make a second copy for nothing.
        SlotsMet met{};
        linked = copy_group(id, target, bTargetLocked, met) != kNone ? TRUE : FALSE;
        copied = copied || linked != FALSE;
      }
    } else {
      linked = T_NAV_GROUP_DATA_bAddLink(target, id);
    }
    if (linked == FALSE) continue;
    T_NAV_GROUP_DATA_bRemoveLink(s_u16SelectedIDParents[i], id);
    ++moved;
  }
  note_count(&Total_items_moved, moved);
  // What a copy replaced is linked nowhere now.
  if (copied) T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
}


}  // namespace
}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vCopySelectedItems(U32) {
  MutexGuard lock(RES_NAV_DATA);
  enter_paste_mode(FALSE);
}

void T_NAV_GROUP_vCutSelectedItems(U32) {
  MutexGuard lock(RES_NAV_DATA);
  enter_paste_mode(TRUE);
}

void T_NAV_GROUP_vCopyHighlightedItem(U32) { take_highlighted(FALSE, false); }
void T_NAV_GROUP_vDupicateRoute(U32) { take_highlighted(FALSE, false); }
void T_NAV_GROUP_vDupicateTrack(U32) { take_highlighted(FALSE, false); }
void T_NAV_GROUP_vCutHighlightedItem(U32) { take_highlighted(TRUE, false); }
void T_NAV_GROUP_vMoveTrack(U32) { take_highlighted(TRUE, false); }
void T_NAV_GROUP_vMoveGroup(U32) { take_highlighted(TRUE, true); }
void T_NAV_GROUP_vMoveRoute(U32) { take_highlighted(TRUE, true); }

void T_NAV_GROUP_vPasteSelectedItems() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 target = s_u16CurrentGroupID;
  BOOLEAN targetLocked = FALSE;
  if (const GROUP_HEADER* h = pGroupHeader(target)) {
    targetLocked = NAV_SLOT_bNotShared(h->u8StatusBits);
  } else if (u32RouteIndex(target) < NAV_ROUTES) {
    const ROUTE* r = stored_route(target);
    targetLocked = r != nullptr ? ROUTE_bRtNotShared(*r) : FALSE;
  } else {
    return;
  }
  vBusyBracketOn();
  if (s_bCutSelectedItems == FALSE) {
    duplicate_into(target);
  } else {
    move_into(target, targetLocked);
  }
  T_NAV_GROUP_vSwitchToBrowseMode();
  s_u16SelectedCount = 0;
  s_u16HighlightIndex = 0;
  s_InputState = STATE_ITEM_LIST;
  if (bIsRoute(target) != FALSE) {
    T_NAV_GROUP_bEnterRoute(target, kNone);
  } else {
    T_NAV_GROUP_bEnterGroup(target, kNone);
  }
  T_NAV_vStopBusy();
}

U16 T_NAV_GROUP_u16FindWaypoint(const WAYPOINT* pWaypoint) { return T_NAV_TWR_u16DefaultFindWaypoint(pWaypoint); }

U16 T_NAV_GROUP_u16CopySelectedGroupContent(U16 FromIndexGroup, U16 ToParentIndexGroup, BOOLEAN bNotShared) {
  MutexGuard lock(RES_NAV_DATA);
  SlotsMet met{};
  return copy_group(FromIndexGroup, ToParentIndexGroup, bNotShared, met);
}

U16 T_NAV_GROUP_u16CopyRouteContent(ROUTE* pEditRoute) {
  if (pEditRoute == nullptr) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  const BOOLEAN side = ROUTE_bRtNotShared(*pEditRoute);
  ROUTE rec{};
  ROUTE_vSetHide(rec, ROUTE_bHide(*pEditRoute));
  ROUTE_vSetRtNotShared(rec, side);
  rec.u32DateTime = pEditRoute->u32DateTime;
  std::memcpy(rec.sName, pEditRoute->sName, NAV_ROUTE_NAME_BYTES);
  const U16 index = T_NAV_nAddRoute(&rec);
  T_NAV_vActivateUpdateHideStatus();
  if (index == kNone) return kNone;
  const U16 uid = NAV_ITEM_uidRoute(index);
  const U32 n = ROUTE_nCount(*pEditRoute) < NAV_ROUTE_POINTS ? ROUTE_nCount(*pEditRoute) : NAV_ROUTE_POINTS;
  for (U32 p = 0; p < n; ++p) {
    const U16 point = pEditRoute->anWaypoint[p];
    if (bIsWaypoint(point) == FALSE) continue;
    // Every point is kept: one of the other side as its copy on this side.
    const U16 w = waypoint_on_side(point, side);
    if (w == kNone || T_NAV_GROUP_DATA_bAddLink(uid, w) == FALSE) return kNone;
  }
  const ROUTE* stored = T_NAV_pGetRoute(index);
  if (stored == nullptr) return kNone;
  ROUTE_vSetCount(rec, ROUTE_nCount(*stored));
  std::memcpy(rec.anWaypoint, stored->anWaypoint, sizeof rec.anWaypoint);
  T_NAV_bStoreOldRoute(index);
  T_NAV_bSaveRoute(index, &rec, FALSE);
  return uid;
}

U16 T_NAV_GROUP_u16CopyContentForAddLink(BOOLEAN bDestNotShared, U16 uToParentGroup, U16 nUidLinkToAdd) {
  MutexGuard lock(RES_NAV_DATA);
  if (s_GroupMgrMode != MODE_BROWSE && s_GroupMgrMode != MODE_EDIT_GROUP && s_GroupMgrMode != MODE_EDIT_ROUTE &&
      s_GroupMgrMode != MODE_PASTE)
    return nUidLinkToAdd;
  const bool toLocked = bDestNotShared != FALSE;
  if (bIsWaypoint(nUidLinkToAdd) != FALSE) {
    const WAYPOINT* w = stored_waypoint(nUidLinkToAdd);
    if (w == nullptr) return kNone;
    if ((WAYPOINT_bWpNotShared(*w) != FALSE) == toLocked) return nUidLinkToAdd;
    WAYPOINT copy = *w;
    WAYPOINT_vSetWpNotShared(copy, bDestNotShared);
    return T_NAV_nAddWaypoint(&copy, FALSE);
  }
  if (bIsRoute(nUidLinkToAdd) != FALSE) {
    const ROUTE* r = stored_route(nUidLinkToAdd);
    if (r == nullptr) return kNone;
    if ((ROUTE_bRtNotShared(*r) != FALSE) == toLocked) return nUidLinkToAdd;
    ROUTE rec = *r;
    ROUTE_vSetRtNotShared(rec, bDestNotShared);
    return T_NAV_GROUP_u16CopyRouteContent(&rec);
  }
  if (const GROUP_HEADER* h = pGroupHeader(nUidLinkToAdd)) {
    if ((NAV_SLOT_bNotShared(h->u8StatusBits) != FALSE) == toLocked) return nUidLinkToAdd;
    SlotsMet met{};
    return copy_group(nUidLinkToAdd, uToParentGroup, bDestNotShared, met);
  }
  return nUidLinkToAdd;
}

void T_NAV_GROUP_vAddRemoveGroup(U32) {
  MutexGuard lock(RES_NAV_DATA);
  const U16 id = u16HighlightedId();
  if (pGroupHeader(id) == nullptr) return;
  vEditTexts(&Edit_Group, id);
  s_u16CurrentEditGroupID = id;
  s_u32GroupEditUndoListCount = 0;
  s_GroupMgrMode = MODE_EDIT_GROUP;
}
