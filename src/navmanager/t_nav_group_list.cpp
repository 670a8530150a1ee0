// The manager's list: entering a group or a route of the store, the page of
// visible rows, the title paths, the refreshes, the default group, the
// selection toggle, the six sort orders and the distances they use.
//
// Every walk of the store's tree here stops at a body or group met again and
// gives up a chain of parents after 3000 steps, so a damaged tree (loops,
// self links, a group inside itself) can neither hang the navigation task
// nor overrun a list.
#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_data_import.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "navmanager/t_nav_group_search.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_sema.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

namespace t_nav_group {

// One flag for each place of a route, not for each waypoint id. T_NAV_GROUP_vSelectItem clears
// them all on every call, and deselect_inside sets the places that stay selected when a selected
// route is taken apart.
std::array<BOOLEAN, NAV_ROUTE_POINTS> s_bSelectedWaypointInRoute{};
// Scratch records of T_NAV_GROUP_vSortByOrder: an id with its sort key. Which member of puff holds
// the key depends on the order, so the comparator must read the member that was filled.
std::array<CMP_DATA, kListMax> s_CmpDataList{};
// Running maximum of group_distance. T_NAV_GROUP_vCalGroupDistance sets it to zero before and
// after a computation, so no result carries over into the next one.
double s_u16GroupDistance = 0.0;

namespace {

// Marks of the body slots already met in one walk. begin() opens a walk and its serial goes with
// each visit(). The distance walks have marks of their own because they recurse into nested
// groups.
SlotMarks s_listBodies;
SlotMarks s_distanceGroups;
SlotMarks s_distanceBodies;

// Headers and bodies share the slot store, so the kind bits are tested before the slot is read as
// a body. Null ends a chain walk in the callers. The pointer refers to the store's own slot, not
// to a copy.
const GROUP_BODY* body_of(U16 id) {
  if (NAV_ITEM_bIsGroup(id) == FALSE) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  if (s == nullptr || NAV_SLOT_u8Kind(s->body.u8StatusBits) != NAV_SLOT_GROUP_BODY) return nullptr;
  return &s->body;
}

// The buffer is cleared first and at most room - 2 bytes are copied, so two zero bytes remain and
// end both a one-byte and a two-byte text. room must be at least 2, as the unsigned subtraction
// would wrap.
void set_text(char* pDest, U32 room, const ARRAY_OF_STRING_PTRS* pPhrase) {
  std::memset(pDest, 0, room);
  const char* text = pcPhrase(pPhrase);
  const U32 len = U_WSTRING_u32w_strlen(text, U_WSTRING_bIsUnicodeLanguage());
  std::memcpy(pDest, text, std::min(len, room - 2));
}

bool is_listed(U16 id) {
  for (U16 i = 0; i < s_u16ListCount; ++i)
    if (s_u16ListIDs[i] == id) return true;
  return false;
}

// Groups and waypoints also need a slot number in the low 12 bits of at most 2999: 0x0BB7 (2999)
// passes and 0x0BB8 (3000) does not. Routes and tracks have no such bound here.
bool listable(U16 id) {
  if (T_NAV_GROUP_DATA_bIsValidGroupNavData(id) == FALSE) return false;
  if (bIsGroup(id) != FALSE || bIsWaypoint(id) != FALSE) return (id & 0x0FFFu) <= 2999;
  return bIsRoute(id) != FALSE || bIsTrack(id) != FALSE;
}

// Without rows: no highlight and the focus on the low bar (unless asleep).
void empty_list_focus() {
  // vRebuildShowItems writes no row when the count is zero, so the id of the former first row
  // would otherwise stay in place.
  s_u16ShowItemIDs[0] = kNone;
  s_u16HighlightIndex = kNone;
  if (s_InputState != STATE_SLEEP) s_InputState = STATE_OPTIONS_MENU;
}

// The page of the child to highlight (else the first, its first row), the
// preview for it, or the empty list's focus.
void show_first_page(U16 u16Child) {
  // These defaults must come before vPlaceHighlight, which leaves both values alone when the child
  // is kNone or not in the list. The rows are rebuilt last because they start at the index it may
  // have moved.
  s_u16HighlightIndex = 0;
  s_u16FirstShowItemIndexInList = 0;
  vPlaceHighlight(u16Child);
  vRebuildShowItems();
  if (s_u16ShowItemsCount > 0) {
    T_NAV_GROUP_vComputeChartScale();
  } else {
    empty_list_focus();
  }
}

// A name of the item, zero-ended (two zero bytes), or empty.
void item_name(U16 id, char* pDest, U32 room) {
  std::memset(pDest, 0, room);
  if (bIsWaypoint(id) != FALSE) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    if (w != nullptr) vCopyName(pDest, w->sName, std::min<U32>(NAV_WAYPOINT_NAME_BYTES, room - 2));
  } else if (bIsGroup(id) != FALSE) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h != nullptr) vCopyName(pDest, h->sName, std::min<U32>(NAV_WAYPOINT_NAME_BYTES, room - 2));
  } else if (bIsRoute(id) != FALSE) {
    const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
    if (r != nullptr) vCopyName(pDest, r->sName, std::min<U32>(NAV_ROUTE_NAME_BYTES, room - 2));
  } else if (bIsTrack(id) != FALSE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id));
    if (t != nullptr) vCopyName(pDest, t->sName, std::min<U32>(NAV_TRACK_NAME_BYTES, room - 2));
  }
}

// A missing record counts as date 0, which puts it last in the newest-first order and first in the
// oldest-first order.
U32 item_date(U16 id) {
  if (bIsWaypoint(id) != FALSE) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    return w != nullptr ? w->u32DateTime : 0;
  }
  if (bIsGroup(id) != FALSE) {
    const GROUP_HEADER* h = pGroupHeader(id);
    return h != nullptr ? h->u32DateTime : 0;
  }
  if (bIsRoute(id) != FALSE) {
    const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
    return r != nullptr ? r->u32DateTime : 0;
  }
  if (bIsTrack(id) != FALSE) {
    const TRACK_HEADER* t = T_NAV_pGetTrackHeader(NAV_ITEM_u16TrackIndex(id));
    return t != nullptr ? t->u32DateTime : 0;
  }
  return 0;
}

// Waypoints carry their own icon while the other kinds get a fixed one. An unknown item or a
// missing waypoint gives 0, which iCmpIcon places at the end because it sorts downwards.
U8 item_icon(U16 id) {
  if (bIsWaypoint(id) != FALSE) {
    const WAYPOINT* w = T_NAV_pGetWaypoint(id);
    return w != nullptr ? w->u8Icon : 0;
  }
  if (bIsGroup(id) != FALSE) return kGroupIcon;
  if (bIsRoute(id) != FALSE) return kRouteIcon;
  if (bIsTrack(id) != FALSE) return kTrackIcon;
  return 0;
}

// The result is in the user's distance unit, since T_NAV_GROUP_vCalDistance converts it. The route
// and group distances are built from this value and need no conversion of their own.
double waypoint_distance(U16 id) {
  POINT pt{};
  T_NAV_vCopyWaypointPoint(id, &pt);
  double d = 0.0;
  T_NAV_GROUP_vCalDistance(pt, &d);
  return d;
}

// The smallest distance of a route's waypoints; kNoDistance without any.
double route_distance(U16 id) {
  const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(id));
  if (r == nullptr) return kNoDistance;
  const U32 n = std::min<U32>(ROUTE_nCount(*r), NAV_ROUTE_POINTS);
  double best = kNoDistance;
  // The flag makes the first waypoint's distance replace kNoDistance whatever that constant's
  // value is; after that, smaller distances win.
  bool any = false;
  for (U32 i = 0; i < n; ++i) {
    if (bIsWaypoint(r->anWaypoint[i]) == FALSE) continue;
    const double d = waypoint_distance(r->anWaypoint[i]);
    if (!any || d < best) best = d;
    any = true;
  }
  return best;
}

// The key for the distance order: a route counts by its nearest waypoint, a group by its farthest
// content. With route points at 2 and 12, the route's row gets 2 while a group holding that route
// gets at least 12. A track gets 0.0.
double item_distance(U16 id) {
  if (bIsWaypoint(id) != FALSE) return waypoint_distance(id);
  if (bIsRoute(id) != FALSE) return route_distance(id);
  if (bIsGroup(id) != FALSE) {
    double d = 0.0;
    T_NAV_GROUP_vCalGroupDistance(id, &d);
    return d;
  }
  return 0.0;
}

// The running maximum over a group's contents; each group is entered once in
// the computation and each body once in its group's walk.
void group_distance(U16 group, U32 groupSerial) {
  // The serial is shared by the whole recursion, so a group that contains itself, directly or
  // through others, returns here the second time.
  if (!s_distanceGroups.visit(group, groupSerial)) return;
  const GROUP_HEADER* h = pGroupHeader(group);
  if (h == nullptr) return;
  // The body walk gets a fresh serial for each group entered, while the group serial stays the
  // same for the whole computation.
  const U32 bodySerial = s_distanceBodies.begin();
  U16 body = h->u16FirstBodyIndex;
  while (body != kNone && s_distanceBodies.visit(body, bodySerial)) {
    const GROUP_BODY* b = body_of(body);
    if (b == nullptr) break;
    // The loop and the link to the next body work on this copy, so neither depends on the slot
    // during the nested calls.
    const GROUP_BODY copy = *b;
    for (U16 item : copy.u16Item) {
      // Stands for no distance. The maximum starts at 0.0, so an empty place, a track, or a route
      // without waypoints cannot raise it.
      double d = -1.0;
      if (bIsWaypoint(item) != FALSE) {
        d = waypoint_distance(item);
      } else if (bIsRoute(item) != FALSE) {
        const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(item));
        const U32 n = r != nullptr ? std::min<U32>(ROUTE_nCount(*r), NAV_ROUTE_POINTS) : 0;
        for (U32 i = 0; i < n; ++i) {
          if (bIsWaypoint(r->anWaypoint[i]) != FALSE) d = std::max(d, waypoint_distance(r->anWaypoint[i]));
        }
      } else if (bIsGroup(item) != FALSE) {
        // Recurses directly rather than through T_NAV_GROUP_vCalGroupDistance, which would reset
        // the running maximum and start a new group serial. The nested group updates
        // s_u16GroupDistance itself, so d stays at -1.0 here.
        group_distance(item, groupSerial);
      }
      if (d > s_u16GroupDistance) s_u16GroupDistance = d;
    }
    body = copy.u16NextIndex;
  }
}

// Follows the group parents from `from` (inclusive); true when `target` is met.
bool leads_up_to(U16 from, U16 target) {
  U16 id = from;
  for (U32 step = 0; id != kNone && step < kParentSteps; ++step) {
    if (id == target) return true;
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h == nullptr) return false;
    id = h->u16ParentIndex;
  }
  return false;
}

// Closes the gaps in place and keeps the order, moving the three parallel arrays together: A,
// kNone, C becomes A, C, kNone with a count of 2. The write position never passes the read
// position, so no entry is overwritten before it is moved.
void compact_selection() {
  U16 n = 0;
  for (U16 i = 0; i < s_u16SelectedCount; ++i) {
    if (s_u16SelectedIDs[i] == kNone) continue;
    s_u16SelectedIDs[n] = s_u16SelectedIDs[i];
    s_u16SelectedIDParents[n] = s_u16SelectedIDParents[i];
    s_u16SelectedIDGrandparents[n] = s_u16SelectedIDGrandparents[i];
    ++n;
  }
  for (U16 i = n; i < s_u16SelectedCount; ++i) {
    s_u16SelectedIDs[i] = s_u16SelectedIDParents[i] = s_u16SelectedIDGrandparents[i] = kNone;
  }
  s_u16SelectedCount = n;
}

// The three arrays form one entry per index and must be written together. A full list is left
// unchanged and reported by false. Duplicates are not looked for.
bool select_append(U16 id, U16 parent, U16 grandparent) {
  if (s_u16SelectedCount >= kListMax) return false;
  s_u16SelectedIDs[s_u16SelectedCount] = id;
  s_u16SelectedIDParents[s_u16SelectedCount] = parent;
  s_u16SelectedIDGrandparents[s_u16SelectedCount] = grandparent;
  ++s_u16SelectedCount;
  return true;
}

// Every item of a group's body chain but the branch, appended under the group.
void select_siblings(U16 group, U16 branch) {
  const GROUP_HEADER* h = pGroupHeader(group);
  if (h == nullptr) return;
  // The items' parent is the group itself, so their grandparent is the group's own parent.
  const U16 grandparent = h->u16ParentIndex;
  const U32 serial = s_listBodies.begin();
  U16 body = h->u16FirstBodyIndex;
  while (body != kNone && s_listBodies.visit(body, serial)) {
    const GROUP_BODY* b = body_of(body);
    if (b == nullptr) break;
    for (U16 item : b->u16Item) {
      if (item != kNone && item != branch) select_append(item, group, grandparent);
    }
    body = b->u16NextIndex;
  }
}

// Step 2 of the toggle: X deselected inside the selected container G.
void deselect_inside(U16 g, U16 x, U16 c, U16 p) {
  U16 level = c;
  U16 branch = x;
  if (bIsRoute(c) != FALSE) {
    const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(c));
    const U32 n = r != nullptr ? std::min<U32>(ROUTE_nCount(*r), NAV_ROUTE_POINTS) : 0;
    for (U32 i = 0; i < n; ++i) {
      // Compares ids, not places, so a waypoint that occurs twice in the route is left out at both
      // places.
      if (r->anWaypoint[i] == x) continue;
      // The place is flagged only when the entry found room, which keeps the flags in step with
      // the selection list.
      if (select_append(r->anWaypoint[i], c, p)) s_bSelectedWaypointInRoute[i] = TRUE;
    }
    // With the route itself selected, its other waypoints are the whole replacement. Otherwise the
    // climb goes on in the group holding the route, with the route as the branch to leave out.
    if (g == c) return;
    level = p;
    branch = c;
  }
  for (U32 step = 0; level != kNone && step < kParentSteps; ++step) {
    select_siblings(level, branch);
    // Tested after the append, because G's own items beside the branch must be taken too. Above G
    // nothing was selected through it, so the climb ends here.
    if (level == g) return;
    const GROUP_HEADER* h = pGroupHeader(level);
    if (h == nullptr) return;
    branch = level;
    level = h->u16ParentIndex;
  }
}

}  // namespace

void vItemName(U16 id, char* pDest, U32 room) { item_name(id, pDest, room); }

// Adds a bound on the slot number to the plain test of the id's form, so an id beyond the store's
// slots is not taken for a group.
BOOLEAN bIsGroup(U16 id) { return NAV_ITEM_bIsGroup(id) != FALSE && (id & 0x0FFFu) < NAV_WAYPOINT_SLOTS ? TRUE : FALSE; }
BOOLEAN bIsWaypoint(U16 id) { return NAV_ITEM_bIsWaypoint(id); }
BOOLEAN bIsRoute(U16 id) { return NAV_ITEM_bIsRoute(id); }
BOOLEAN bIsTrack(U16 id) { return NAV_ITEM_bIsTrack(id, T_NAV_GROUP_DATA_u16Getu7UnitID()); }
// The mask clears bits 0x0800, 0x4000 and 0x8000 of the id. For anything but a route the result is
// 0xFFFF; callers pass it straight to T_NAV_pGetRoute and test the pointer for null.
U32 u32RouteIndex(U16 id) { return bIsRoute(id) != FALSE ? (id & 0x37FFu) : 0xFFFFu; }

// Gives null for an id that is no group, for a missing slot and for a slot that holds a body. The
// callers rely on this as their test for whether a group exists and as the end of a climb through
// the parents.
const GROUP_HEADER* pGroupHeader(U16 id) {
  if (bIsGroup(id) == FALSE) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  if (s == nullptr || NAV_SLOT_u8Kind(s->header.u8StatusBits) != NAV_SLOT_GROUP_HEADER) return nullptr;
  return &s->header;
}

// Writes bytes + 2 in total, so the destination needs that much room. The name field is copied
// whole without looking for an end inside it; the two zero bytes close a name that fills its
// field, in one-byte and two-byte text alike.
void vCopyName(char* pDest, const char* pName, U32 bytes) {
  std::memcpy(pDest, pName, bytes);
  pDest[bytes] = '\0';
  pDest[bytes + 1] = '\0';
}

// The count is the smallest of the page size, the rows left and kShowMax: with 23 rows, a page of
// 10 and a first index of 20, it is 3. Places beyond the count keep old ids, so readers must check
// s_u16ShowItemsCount first.
void vRebuildShowItems() {
  const U16 left = s_u16ListCount > s_u16FirstShowItemIndexInList
                       ? static_cast<U16>(s_u16ListCount - s_u16FirstShowItemIndexInList)
                       : 0;
  s_u16ShowItemsCount = std::min<U16>(std::min<U16>(s_u16MaxShowItems, left), kShowMax);
  for (U16 i = 0; i < s_u16ShowItemsCount; ++i) {
    s_u16ShowItemIDs[i] = s_u16ListIDs[s_u16FirstShowItemIndexInList + i];
    s_u16ShowCurrentParentID[i] = s_u16CurrentParentID[s_u16FirstShowItemIndexInList + i];
  }
}

// Pages start at multiples of the page size: with 6 rows to a page, a child at index 14 gives
// first index 12 and highlight 2. A page size of zero returns early because it would be a divisor.
// If the id occurs more than once, the first place is taken.
void vPlaceHighlight(U16 u16Child) {
  if (u16Child == kNone || s_u16MaxShowItems == 0) return;
  for (U16 i = 0; i < s_u16ListCount; ++i) {
    if (s_u16ListIDs[i] != u16Child) continue;
    s_u16FirstShowItemIndexInList = static_cast<U16>(i - i % s_u16MaxShowItems);
    s_u16HighlightIndex = static_cast<U16>(i % s_u16MaxShowItems);
    return;
  }
}

// The climb yields the innermost group first, so the rows are filled from the bottom up and then
// moved to the top. For root, A, B the result is rows 0 to 2 with depth 3. A deeper chain loses
// the levels next to the root; kNone gives an empty path with depth 0.
void vRebuildPath(U16 u16GroupId) {
  char rows[kPathRows][kPathBytes] = {};
  S32 row = kPathRows;
  U16 id = u16GroupId;
  for (U32 step = 0; id != kNone && row > 0 && step < kParentSteps; ++step) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h == nullptr) break;
    --row;
    vCopyName(rows[row], h->sName, NAV_WAYPOINT_NAME_BYTES);
    id = h->u16ParentIndex;
  }
  std::memset(s_strGroupPath, 0, sizeof s_strGroupPath);
  const U16 depth = static_cast<U16>(kPathRows - row);
  for (U16 i = 0; i < depth; ++i) std::memcpy(s_strGroupPath[i], rows[row + i], kPathBytes);
  s_u16CurrentGroupPathDepth = depth;
}

// ---- Sorting ----

int T_NAV_GROUP_iCmpA2Z(const void* pX, const void* pY) {
  const S32 c = U_WSTRING_s32w_strncmp(static_cast<const CMP_DATA*>(pX)->puff.pBuff,
                                       static_cast<const CMP_DATA*>(pY)->puff.pBuff, 0);
  return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

// Descending with the capitals A to Z folded; at the first pair that differs
// after folding the folded units decide, else the first raw difference.
int T_NAV_GROUP_iiCmpZ2A(const void* pX, const void* pY) {
  const auto* x = reinterpret_cast<const U8*>(static_cast<const CMP_DATA*>(pX)->puff.pBuff);
  const auto* y = reinterpret_cast<const U8*>(static_cast<const CMP_DATA*>(pY)->puff.pBuff);
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const U32 step = wide ? 2 : 1;
  // A wide unit is read high byte first, so 0x00 0x41 is 'A'. The loop then moves on by two bytes.
  auto unit = [wide](const U8* p) -> U32 { return wide ? (static_cast<U32>(p[0]) << 8 | p[1]) : p[0]; };
  auto fold = [](U32 u) -> U32 { return (u >= 'A' && u <= 'Z') ? u + ('a' - 'A') : u; };
  for (U32 i = 0;; i += step) {
    const U32 rx = unit(x + i);
    const U32 ry = unit(y + i);
    const U32 fx = fold(rx);
    const U32 fy = fold(ry);
    // The end of a name counts as unit 0, below any character, so the longer of two names with the
    // same start comes first: "Bayou" before "Bay". Stopping here also keeps the loop from reading
    // past the end.
    if (fx != fy || rx == 0) {
      if (fx == fy) return 0;  // both ended: equal names
      return fx > fy ? -1 : 1;
    }
    if (rx != ry) return rx > ry ? -1 : 1;
  }
}

// Compares instead of subtracting, since the difference of two U32 values need not fit the int
// that qsort expects.
int T_NAV_GROUP_iCmpNewest(const void* pX, const void* pY) {
  const U32 x = static_cast<const CMP_DATA*>(pX)->puff.u32Buff;
  const U32 y = static_cast<const CMP_DATA*>(pY)->puff.u32Buff;
  return x == y ? 0 : (x < y ? 1 : -1);
}

int T_NAV_GROUP_iCmpOldest(const void* pX, const void* pY) {
  const U32 x = static_cast<const CMP_DATA*>(pX)->puff.u32Buff;
  const U32 y = static_cast<const CMP_DATA*>(pY)->puff.u32Buff;
  return x == y ? 0 : (x > y ? 1 : -1);
}

int T_NAV_GROUP_iCmpDistance(const void* pX, const void* pY) {
  const float x = static_cast<const CMP_DATA*>(pX)->puff.fBuff;
  const float y = static_cast<const CMP_DATA*>(pY)->puff.fBuff;
  return x == y ? 0 : (x > y ? 1 : -1);
}

int T_NAV_GROUP_iCmpIcon(const void* pX, const void* pY) {
  const U8 x = static_cast<const CMP_DATA*>(pX)->puff.u8Buff;
  const U8 y = static_cast<const CMP_DATA*>(pY)->puff.u8Buff;
  return x == y ? 0 : (x < y ? 1 : -1);
}

// Sorts s_u16ListIDs through the scratch records. The arrays of parents are not reordered, which
// suits a group's list because T_NAV_GROUP_bEnterGroup gives all its rows the same parent and
// grandparent. The root group is dropped on the way, so the count can shrink.
void T_NAV_GROUP_vSortByOrder(SORTBY_ORDER order) {
  MutexGuard lock(RES_NAV_DATA);
  // One static buffer serves all calls and the records point into it, so it must be used under the
  // lock. Each row is sized for a route name plus the two closing zero bytes.
  static char names[kListMax][NAV_ROUTE_NAME_BYTES + 2];
  const U16 n = s_u16ListCount;
  for (U16 i = 0; i < n; ++i) {
    CMP_DATA& rec = s_CmpDataList[i];
    rec = CMP_DATA{};
    rec.u16ListIDs = s_u16ListIDs[i];
    switch (order) {
      case SORTBY_ATOZ:
      case SORTBY_ZTOA:
        item_name(rec.u16ListIDs, names[i], sizeof names[i]);
        rec.puff.pBuff = names[i];
        break;
      case SORTBY_NEWEST:
      case SORTBY_OLDEST:
        rec.puff.u32Buff = item_date(rec.u16ListIDs);
        break;
      case SORTBY_DISTANCE:
        rec.puff.fBuff = static_cast<float>(item_distance(rec.u16ListIDs));
        break;
      case SORTBY_ICON:
        rec.puff.u8Buff = item_icon(rec.u16ListIDs);
        break;
    }
  }
  int (*cmp)(const void*, const void*) = T_NAV_GROUP_iCmpA2Z;
  switch (order) {
    case SORTBY_ATOZ: cmp = T_NAV_GROUP_iCmpA2Z; break;
    case SORTBY_ZTOA: cmp = T_NAV_GROUP_iiCmpZ2A; break;
    case SORTBY_NEWEST: cmp = T_NAV_GROUP_iCmpNewest; break;
    case SORTBY_OLDEST: cmp = T_NAV_GROUP_iCmpOldest; break;
    case SORTBY_DISTANCE: cmp = T_NAV_GROUP_iCmpDistance; break;
    case SORTBY_ICON: cmp = T_NAV_GROUP_iCmpIcon; break;
  }
  // qsort promises no order for equal keys, so rows with the same date or distance may land either
  // way round. For icons the pass at the end settles such ties by name.
  if (n > 1) std::qsort(s_CmpDataList.data(), n, sizeof(CMP_DATA), cmp);
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  U16 out = 0;
  for (U16 i = 0; i < n; ++i) {
    if (s_CmpDataList[i].u16ListIDs == root) continue;
    s_u16ListIDs[out++] = s_CmpDataList[i].u16ListIDs;
  }
  // The places freed by dropping the root are set to kNone, so no id stands twice at the end of
  // the list.
  for (U16 i = out; i < n; ++i) s_u16ListIDs[i] = kNone;
  s_u16ListCount = out;
  std::memset(s_CmpDataList.data(), 0, sizeof(CMP_DATA) * kListMax);
  if (order != SORTBY_ICON) return;
  // Each run of one icon by name: every later entry of the same icon whose
  // name compares lower is exchanged with the entry at the position. The
  // list is in icon order, so one icon's entries stand together and the
  // search ends with the run.
  char current[NAV_ROUTE_NAME_BYTES + 2];
  char other[NAV_ROUTE_NAME_BYTES + 2];
  for (U16 i = 0; i < out; ++i) {
    // The icon is fetched again from the store because the records with the keys have just been
    // cleared.
    const U8 icon = item_icon(s_u16ListIDs[i]);
    item_name(s_u16ListIDs[i], current, sizeof current);
    for (U16 j = static_cast<U16>(i + 1); j < out; ++j) {
      if (item_icon(s_u16ListIDs[j]) != icon) break;
      item_name(s_u16ListIDs[j], other, sizeof other);
      if (U_WSTRING_s32w_strncmp(other, current, 0) < 0) {
        std::swap(s_u16ListIDs[i], s_u16ListIDs[j]);
        // `current` must follow the swap, as the rest of the run is compared with the name now at
        // i. For C, A, B the first pass gives A, C, B and the second A, B, C.
        std::memcpy(current, other, sizeof current);
      }
    }
  }
}

}  // namespace t_nav_group

using namespace t_nav_group;

// Makes a group the current directory: collects its items, sorts them and shows the page with the
// child. An id without a group header keeps the present list. The result is TRUE in both cases, so
// it does not tell a caller whether the group was entered.
BOOLEAN T_NAV_GROUP_bEnterGroup(U16 u16GroupId, U16 u16ChildToHighlight) {
  MutexGuard lock(RES_NAV_DATA);
  const GROUP_HEADER* h = pGroupHeader(u16GroupId);
  if (h == nullptr) {
    if (s_u16ShowItemsCount > 0) {
      T_NAV_GROUP_vComputeChartScale();
    } else {
      empty_list_focus();
    }
  } else {
    s_u16ParentGroupID = h->u16ParentIndex;
    s_u16CurrentGroupID = u16GroupId;
    s_u16ListIDs.fill(kNone);
    s_u16ListCount = 0;
    const U32 serial = s_listBodies.begin();
    U16 body = h->u16FirstBodyIndex;
    // Ends at the end of the chain, at a full list, or at a body already met in this walk. The
    // inner loop tests for room again because one body can hold more items than there are free
    // places.
    while (body != kNone && s_u16ListCount < kListMax && s_listBodies.visit(body, serial)) {
      const GROUP_BODY* b = body_of(body);
      if (b == nullptr) break;
      for (U16 item : b->u16Item) {
        if (item == kNone) continue;
        // A group's list holds an id once. A repeated one is reported and skipped, and the walk
        // goes on with the next item.
        if (is_listed(item)) {
          T_NAV_GROUP_DATA_vDisplayGroupNavDataError(__FILE__, __LINE__);
          continue;
        }
        if (listable(item) && s_u16ListCount < kListMax) s_u16ListIDs[s_u16ListCount++] = item;
      }
      body = b->u16NextIndex;
    }
    for (U16 i = 0; i < s_u16ListCount; ++i) {
      s_u16CurrentParentID[i] = u16GroupId;
      s_u16CurrentGrandParentID[i] = s_u16ParentGroupID;
    }
    // Must run before the page is chosen: the child is looked up by its sorted position, and the
    // sort may shorten the list by the root.
    T_NAV_GROUP_vSortByOrder(s_SortByOrder);
    show_first_page(u16ChildToHighlight);
  }
  set_text(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText, &Sort_By);
  // vRebuildPath finds no group header for a route and would empty the path. The current id can
  // still be a route here when the requested group was not found.
  if (bIsRoute(s_u16CurrentGroupID) == FALSE) vRebuildPath(s_u16CurrentGroupID);
  return TRUE;
}

// Lists the route's waypoints in their stored order, repeated ones included, and does not sort
// them since the order is the route itself. A missing route leaves the list as it is, and the
// result is TRUE here too.
BOOLEAN T_NAV_GROUP_bEnterRoute(U16 u16RouteId, U16 u16ChildToHighlight) {
  MutexGuard lock(RES_NAV_DATA);
  const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(u16RouteId));
  if (r == nullptr) {
    if (s_u16ShowItemsCount == 0) empty_list_focus();
  } else {
    // Entering from a group makes that group the parent. When a route is already current, as on a
    // refresh, the parent is kept; otherwise the route would become its own parent.
    if (bIsRoute(s_u16CurrentGroupID) == FALSE) s_u16ParentGroupID = s_u16CurrentGroupID;
    s_u16CurrentGroupID = u16RouteId;
    // The route's name goes into the last row of the path, which relies on
    // T_NAV_GROUP_vOpenDirectory having raised the depth. From root and A with depth 2, opening
    // makes it 3 and the name lands in row 2; a refresh writes the same row again.
    const U16 row = s_u16CurrentGroupPathDepth > 0 ? static_cast<U16>(s_u16CurrentGroupPathDepth - 1) : 0;
    vCopyName(s_strGroupPath[std::min<U16>(row, kPathRows - 1)], r->sName, kPathBytes - 2);
    // A stored count may exceed the route's 50 places.
    const U16 n = static_cast<U16>(std::min<U32>(ROUTE_nCount(*r), NAV_ROUTE_POINTS));
    s_u16ListIDs.fill(kNone);
    for (U16 i = 0; i < n; ++i) {
      s_u16ListIDs[i] = r->anWaypoint[i];
      s_u16CurrentParentID[i] = u16RouteId;
      s_u16CurrentGrandParentID[i] = s_u16ParentGroupID;
    }
    s_u16ListCount = n;
    show_first_page(u16ChildToHighlight);
  }
  set_text(s_strHighSelectionBarText, sizeof s_strHighSelectionBarText, &Reverse);
  if (bIsRoute(s_u16CurrentGroupID) == FALSE) vRebuildPath(s_u16CurrentGroupID);
  return TRUE;
}

void T_NAV_GROUP_vOpenDirectory(U32) {
  // The entering functions called below take this lock again, so the mutex has to allow nested
  // locking by its owner.
  MutexGuard lock(RES_NAV_DATA);
  if (s_u16HighlightIndex >= s_u16ShowItemsCount) return;
  const U16 id = s_u16ShowItemIDs[s_u16HighlightIndex];
  // Raised before entering, because T_NAV_GROUP_bEnterRoute writes its name at depth - 1. For a
  // group the value does not matter, as vRebuildPath sets the depth anew.
  if (s_u16CurrentGroupPathDepth < kPathRows) ++s_u16CurrentGroupPathDepth;
  if (bIsRoute(id) != FALSE) {
    T_NAV_GROUP_bEnterRoute(id, kNone);
  } else {
    T_NAV_GROUP_bEnterGroup(id, kNone);
  }
  s_u16HighlightIndex = 0;
}

// Builds the titles that lead to the highlighted row. Row 0 is left as it is, and the levels below
// the root follow from row 1 on, outermost first.
void T_NAV_GROUP_vGetRootPath() {
  MutexGuard lock(RES_NAV_DATA);
  s_u16CurrentGroupPathDepth = 0;
  const U16 row = s_u16HighlightIndex;
  if (row >= s_u16ShowItemsCount || s_u16ShowItemIDs[row] == kNone) {
    for (U16 i = 1; i < kPathRows; ++i) std::memset(s_strGroupPath[i], 0, kPathBytes);
    return;
  }
  const U16 id = s_u16ShowItemIDs[row];
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  char names[kPathRows - 1][kPathBytes] = {};
  U16 count = 0;
  auto take = [&](const char* name, U32 bytes) {
    // The nearest levels are kept: a deeper path drops those next to the root.
    if (count < kPathRows - 1) vCopyName(names[count++], name, bytes);
  };
  // Collects names from `from` upwards and stops before the root, which gets no row of its own
  // here.
  auto ancestors = [&](U16 from) {
    U16 g = from;
    for (U32 step = 0; g != kNone && g != root && step < kParentSteps; ++step) {
      const GROUP_HEADER* h = pGroupHeader(g);
      if (h == nullptr) break;
      take(h->sName, NAV_WAYPOINT_NAME_BYTES);
      g = h->u16ParentIndex;
    }
  };
  const U16 parent = s_u16ShowCurrentParentID[row];
  if (bIsGroup(id) != FALSE) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h != nullptr) ancestors(h->u16ParentIndex);
  } else if (bIsRoute(id) != FALSE || bIsTrack(id) != FALSE) {
    ancestors(parent);
  } else if (bIsWaypoint(id) != FALSE) {
    if (T_NAV_pGetWaypoint(id) == nullptr) return;
    if (bIsRoute(parent) != FALSE && parent != root) {
      const ROUTE* r = T_NAV_pGetRoute(u32RouteIndex(parent));
      if (r != nullptr) take(r->sName, kPathBytes - 2);
      // A waypoint in a route needs the group above the route, and that is stored by position in
      // the full list, not by visible row. An index out of range falls back to entry 0.
      const U16 at = s_u16HighLightSearchResultListIndex < kListMax ? s_u16HighLightSearchResultListIndex : 0;
      ancestors(s_u16CurrentGrandParentID[at]);
    } else {
      ancestors(parent);
    }
  }
  for (U16 i = 1; i < kPathRows; ++i) std::memset(s_strGroupPath[i], 0, kPathBytes);
  // The names were gathered nearest first and are written in reverse: C, B, A become A, B, C in
  // rows 1 to 3, with a depth of 4 that counts row 0.
  for (U16 i = 0; i < count; ++i) std::memcpy(s_strGroupPath[1 + i], names[count - 1 - i], kPathBytes);
  s_u16CurrentGroupPathDepth = static_cast<U16>(count + 1);
}

// Returns to the default group or route and composes the instruction line from the phrase, a
// separator and the group's name. A default without a group header ends the line after the
// separator.
void T_NAV_GROUP_vRefreshData() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  if (bIsRoute(def) != FALSE) {
    T_NAV_GROUP_bEnterRoute(def, kNone);
  } else {
    T_NAV_GROUP_bEnterGroup(def, kNone);
    vRebuildPath(bIsGroup(def) != FALSE ? def : kNone);
  }
  std::memset(s_strInstructionText, 0, sizeof s_strInstructionText);
  const BOOLEAN wide = U_WSTRING_bIsUnicodeLanguage();
  U_WSTRING_vw_strncpy(s_strInstructionText, pcPhrase(&Default_Group), 0, wide);
  char sep[8] = {};
  U_WSTRING_vAscii2Unicode(sep, ": ", sizeof sep - 2, FALSE);
  U_WSTRING_vw_strncat(s_strInstructionText, sep, 0, wide);
  const GROUP_HEADER* h = pGroupHeader(def);
  if (h != nullptr) {
    char name[kPathBytes];
    vCopyName(name, h->sName, NAV_WAYPOINT_NAME_BYTES);
    // Twice the size, since each one-byte character of the name can take two bytes after the
    // conversion.
    char wideName[2 * kPathBytes] = {};
    U_WSTRING_vAscii2Unicode(wideName, name, sizeof wideName - 2, FALSE);
    U_WSTRING_vw_strncat(s_strInstructionText, wideName, 0, wide);
  }
  // Has to come last, because entering the directory has put the highlight on a row.
  s_u16HighlightIndex = kNone;
}

// Reloads the current directory after changes and keeps the highlight on the same item where it is
// still listed. If the directory itself no longer exists, the default one is shown.
void T_NAV_GROUP_vRefreshDirectory() {
  {
    MutexGuard lock(RES_NAV_DATA);
    // The search is left before the current id is read, so the id used below is the one that holds
    // after T_NAV_GROUP_vExitSearch.
    if (s_GroupMgrMode == MODE_SEARCH) T_NAV_GROUP_vExitSearch();
    if (s_InputState != STATE_SLEEP) s_InputState = STATE_ITEM_LIST;
    const U16 current = s_u16CurrentGroupID;
    const bool gone = bIsRoute(current) != FALSE ? T_NAV_pGetRoute(u32RouteIndex(current)) == nullptr ||
                                                       ROUTE_bIsFree(*T_NAV_pGetRoute(u32RouteIndex(current)))
                                                 : pGroupHeader(current) == nullptr;
    if (gone) {
      T_NAV_GROUP_vSetDirectoryForRender();
    } else {
      // Remembered as an id and read before re-entering, since the rows are rebuilt and the item
      // may move to another page.
      const U16 highlighted = s_u16HighlightIndex < s_u16ShowItemsCount ? s_u16ShowItemIDs[s_u16HighlightIndex] : kNone;
      if (bIsRoute(current) != FALSE) {
        T_NAV_GROUP_bEnterRoute(current, highlighted);
      } else {
        T_NAV_GROUP_bEnterGroup(current, highlighted);
      }
      if (T_NAV_DATA_vGetMMCLoading() != FALSE && s_InputState != STATE_ITEM_LIST) s_u16HighlightIndex = kNone;
    }
  }
  // Signalled after the inner block has released the lock, so a task woken by it does not at once
  // wait for this one.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void T_NAV_GROUP_vSetDirectoryForRender() {
  MutexGuard lock(RES_NAV_DATA);
  const U16 def = T_NAV_GROUP_DATA_nGetDefaultGroup();
  if (bIsRoute(def) != FALSE) {
    T_NAV_GROUP_bEnterRoute(def, kNone);
  } else {
    T_NAV_GROUP_bEnterGroup(def, kNone);
    vRebuildPath(bIsGroup(def) != FALSE ? def : kNone);
  }
  // Entering has set a highlight; it is kept only while the item list has the input focus.
  if (s_InputState != STATE_ITEM_LIST) s_u16HighlightIndex = kNone;
}

void T_NAV_GROUP_vUpdateDefaultGroup() {
  MutexGuard lock(RES_NAV_DATA);
  U16 id = T_NAV_GROUP_DATA_nGetDefaultGroup();
  const U16 root = T_NAV_GROUP_DATA_nGetRootGroup();
  // Climbs to the topmost group that can be reached. Only a chain ending at the root, with its
  // header present, leaves the default unchanged.
  for (U32 step = 0; step < kParentSteps; ++step) {
    const GROUP_HEADER* h = pGroupHeader(id);
    if (h == nullptr || h->u16ParentIndex == kNone) break;
    id = h->u16ParentIndex;
  }
  if (id == root && pGroupHeader(id) != nullptr) return;
  T_NAV_vSetNavUINoteWithTimeout(&Default_Group_Reset, nullptr, 2, FALSE);
  // The new default is set before T_NAV_GROUP_vRefreshData, which reads it back to decide what to
  // show.
  T_NAV_GROUP_DATA_bSetDefaultGroup(root);
  H_DATABASE_bUpdateValueU32(FOURCC("SNDG"), root, P_NORMAL);
  vRebuildPath(root);
  T_NAV_GROUP_vRefreshData();
}

// Just records the id; the visible page and s_u16HighlightIndex stay unchanged.
void T_NAV_GROUP_vSetCurrentHighlight(U16 u16Id) { s_u16NewMarkedWpUid = u16Id; }

// Toggles the highlighted item in one pass over the selection. If it has its own entry, that is
// removed; if it lies in a selected container, the container is split up; otherwise entries lying
// inside it are dropped and it is added itself.
void T_NAV_GROUP_vSelectItem(U32) {
  MutexGuard lock(RES_NAV_DATA);
  s_bSelectedWaypointInRoute.fill(FALSE);
  if (s_u16HighlightIndex >= s_u16ShowItemsCount) return;
  const U16 x = s_u16ShowItemIDs[s_u16HighlightIndex];
  const U16 c = s_u16CurrentGroupID;
  const U16 p = s_u16ParentGroupID;
  // A route has no group header to climb from, so inside a route the search for a selected
  // container starts at the group holding it.
  const U16 ancestorsFrom = bIsRoute(c) != FALSE ? p : c;
  bool removed = false;
  for (U16 i = 0; i < s_u16SelectedCount; ++i) {
    const U16 e = s_u16SelectedIDs[i];
    if (e == kNone) continue;
    const U16 ep = s_u16SelectedIDParents[i];
    // The parent is compared as well, because the same waypoint can be selected in one route or
    // group and not in another.
    if (e == x && ep == c) {
      s_u16SelectedIDs[i] = kNone;
      compact_selection();
      return;
    }
    if ((bIsGroup(e) != FALSE || bIsRoute(e) != FALSE) && (e == c || leads_up_to(ancestorsFrom, e))) {
      deselect_inside(e, x, c, p);
      // The container's entry may have moved: the appended entries came after it.
      s_u16SelectedIDs[i] = kNone;
      compact_selection();
      return;
    }
    if (bIsGroup(x) != FALSE) {
      // An entry whose parent is a route starts from its grandparent, the group holding the route,
      // as the climb works on group headers only.
      const U16 from = bIsGroup(ep) != FALSE ? ep : s_u16SelectedIDGrandparents[i];
      if (leads_up_to(from, x)) {
        s_u16SelectedIDs[i] = kNone;
        removed = true;
      }
    } else if (bIsRoute(x) != FALSE && ep == x) {
      s_u16SelectedIDs[i] = kNone;
      removed = true;
    }
  }
  select_append(x, c, p);
  if (removed) compact_selection();
}

// Distance from the boat to the point. The boat's position counts only if both coordinates were
// fetched; otherwise 0, 0 is used for both, never one real coordinate with one default.
double t_nav_group::dBoatDistanceNm(POINT pt) {
  S32 lat = 0;
  S32 lon = 0;
  POINT boat{0, 0};
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &lat, nullptr, nullptr) != FALSE &&
      H_DATABASE_bFetchS32(FOURCC("ILON"), &lon, nullptr, nullptr) != FALSE) {
    boat = POINT{lon, lat};
  }
  double bearing = 0.0;
  // The bearing is taken from the points as stored, before nv_MeterToDegr turns them into the
  // degrees that nv_CalcDistance works with.
  nv_RouteAngle(&boat, &pt, &bearing);
  POSITION from{0.0, 0.0};
  POSITION to{0.0, 0.0};
  nv_MeterToDegr(&boat, &from);
  nv_MeterToDegr(&pt, &to);
  double d = 0.0;
  nv_CalcDistance(&from, &to, bearing, &d);
  return d;
}

void T_NAV_GROUP_vCalDistance(POINT pt, double* pdDistance) {
  if (pdDistance == nullptr) return;
  double d = dBoatDistanceNm(pt);
  // The preset 3 selects neither factor and so leaves nautical miles. For 10 nautical miles, unit
  // 2 gives 11.5078 statute miles and unit 4 gives 18.52 kilometres.
  U32 unit = 3;
  H_DATABASE_bFetchU32(FOURCC("SUDS"), &unit, nullptr, nullptr);
  if (unit == 2) d *= 1.15078;
  if (unit == 4) d *= 1.852;
  *pdDistance = d;
}

// Gives the distance of the farthest waypoint in the group, nested groups and routes included, or
// 0.0 when there is none. A fresh group serial lets every group be entered again in this
// computation.
void T_NAV_GROUP_vCalGroupDistance(U16 u16GroupId, double* pdDistance) {
  MutexGuard lock(RES_NAV_DATA);
  s_u16GroupDistance = 0.0;
  group_distance(u16GroupId, s_distanceGroups.begin());
  if (pdDistance != nullptr) *pdDistance = s_u16GroupDistance;
  s_u16GroupDistance = 0.0;
}
