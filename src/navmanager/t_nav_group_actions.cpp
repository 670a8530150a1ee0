// The manager's hand-over to navigation ("Go To", "Cursor To", "Target",
// "Grid", "Travel" forward or reverse, each leaving the manager for the
// chart), and the visible-waypoint table the chart overlay asks.
#include <atomic>

#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_mob.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_route_travel.h"
#include "navdata/nav_group_records.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navmanager/navmanager_hooks.h"
#include "navmanager/t_nav_group.h"
#include "navmanager/t_nav_group_priv.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/u_active_menu.h"
#include "ui/u_view.h"

namespace t_nav_group {
namespace {

constexpr U32 kWaypointSlots = NAV_WAYPOINT_SLOTS;

// Read one entry at a time by the overlay's drawing in other tasks: each
// entry is atomic, and a rebuild writes every entry once from a scratch
// table, so that no reader sees a half-cleared table.
std::array<std::atomic<BOOLEAN>, kWaypointSlots> s_bWaypointInVisibleGroup{};
std::array<BOOLEAN, kWaypointSlots> s_bScratch{};
std::array<BOOLEAN, kScanSlots> s_u8GroupScanFlag{};
// The scan's own stack of groups still to walk (the tree may be 3000 deep).
std::array<U16, kScanSlots> s_u16ScanStack{};

// The scan flag of a group id: slot s for 0xC000 | s (s at most 2999) and
// for the root's locked body 0xCFFF; no flag for anything else.
BOOLEAN* scan_flag(U16 id) {
  if (NAV_ITEM_bIsGroup(id) == FALSE) return nullptr;
  const U16 slot = NAV_ITEM_u16GroupIndex(id);
  return slot < kWaypointSlots ? &s_u8GroupScanFlag[slot] : nullptr;
}

const GROUP_SLOT* slot_of(U16 id, U8 kind) {
  if (NAV_ITEM_bIsGroup(id) == FALSE) return nullptr;
  const GROUP_SLOT* s = T_NAV_pGetGroupSlot(id);
  if (s == nullptr || NAV_SLOT_u8Kind(s->header.u8StatusBits) != kind) return nullptr;
  return s;
}

void mark_route_points(U16 id) {
  const ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id));
  if (r == nullptr || ROUTE_bHide(*r) != FALSE) return;
  const U32 n = std::min<U32>(ROUTE_nCount(*r), NAV_ROUTE_POINTS);
  for (U32 i = 0; i < n; ++i) {
    const U16 p = r->anWaypoint[i];
    if (NAV_ITEM_bIsWaypoint(p) != FALSE) s_bScratch[NAV_ITEM_u16WaypointIndex(p)] = TRUE;
  }
}

// One group: its slot marked; unless hidden or missing, its bodies walked
// (each marked, the chain ending at a body met before) and their items
// taken; the groups found are pushed for the caller's loop.
void scan_one(U16 group, U32* pTop) {
  if (BOOLEAN* flag = scan_flag(group)) *flag = TRUE;
  const GROUP_SLOT* h = slot_of(group, NAV_SLOT_GROUP_HEADER);
  if (h == nullptr || NAV_SLOT_bHide(h->header.u8StatusBits) != FALSE) return;
  U16 body = h->header.u16FirstBodyIndex;
  while (body != kNone) {
    BOOLEAN* flag = scan_flag(body);
    const GROUP_SLOT* b = slot_of(body, NAV_SLOT_GROUP_BODY);
    if (b == nullptr || flag == nullptr || *flag != FALSE) break;
    *flag = TRUE;
    for (U16 item : b->body.u16Item) {
      if (NAV_ITEM_bIsGroup(item) != FALSE) {
        const BOOLEAN* seen = scan_flag(item);
        if (seen != nullptr && *seen == FALSE && *pTop < s_u16ScanStack.size()) s_u16ScanStack[(*pTop)++] = item;
      } else if (NAV_ITEM_bIsWaypoint(item) != FALSE) {
        const WAYPOINT* w = T_NAV_pGetWaypoint(item);
        if (w != nullptr && WAYPOINT_bHide(*w) == FALSE) s_bScratch[NAV_ITEM_u16WaypointIndex(item)] = TRUE;
      } else if (NAV_ITEM_bIsRoute(item) != FALSE) {
        mark_route_points(item);
      }
    }
    body = b->body.u16NextIndex;
  }
}

bool waypoint_row(U16 id) { return id < 0x4000 && (id & 0x0FFFu) < kWaypointSlots; }
bool route_row(U16 id) { return (id & 0xC800u) == 0x8800u && (id & 0x07FFu) < NAV_ROUTES; }

U16 highlighted() {
  MutexGuard lock(RES_NAV_DATA);
  return u16HighlightedId();
}

// The manager's close after a hand-over, when it is open.
void leave_for_chart() {
  {
    MutexGuard lock(RES_NAV_DATA);
    if (s_InputState == STATE_SLEEP) return;
    s_InputState = STATE_SLEEP;
  }
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  NAVMANAGER_hooks().T_CHART_vEnableChartInPopupWindow(FALSE);
  U_KEYBOARD_bUnregisterKeys(kMailbox, kKeysRelease);
  U_VIEW_bUnRegisterLayer(NAV_GROUP_MAIN_LAYER);
  s_bWPMWindowUp = FALSE;
  T_MENU_vUpdateActivateMenu(NO_MENU);
}

void waypoint_action(void (*pGuide)(U32)) {
  const U16 id = highlighted();
  if (!waypoint_row(id)) return;
  pGuide(id & 0x0FFFu);
  leave_for_chart();
}

void route_action(BOOLEAN bReverse) {
  const U16 id = highlighted();
  if (!route_row(id)) return;
  if (T_NAV_bIsMOBInProgress() != FALSE) {
    T_NAV_vSetNavUINoteWithTimeout(&MOB_navigation_in_progress, nullptr, 2, FALSE);
    L_SEMA_Signal(SEMA_KEYCLICK_BAD);
    return;
  }
  T_NAV_vTravelSelectedRoute(id & 0x37FFu, 0, bReverse);
  leave_for_chart();
}

}  // namespace

void vClearVisibleTable() {
  for (auto& entry : s_bWaypointInVisibleGroup) entry.store(FALSE, std::memory_order_relaxed);
}

}  // namespace t_nav_group

using namespace t_nav_group;

void T_NAV_GROUP_vWaypointGoTo(U32) { waypoint_action(T_NAV_vGoToWaypoint); }
void T_NAV_GROUP_vWaypointTarget(U32) { waypoint_action(T_NAV_vTargetWaypoint); }
void T_NAV_GROUP_vWaypointGrid(U32) { waypoint_action(T_NAV_vGridWaypoint); }

void T_NAV_GROUP_vWaypointCursorTo(U32) {
  const U16 id = highlighted();
  if (!waypoint_row(id)) return;
  T_NAV_vCursorToWaypoint(id & 0x0FFFu);
  leave_for_chart();
  S32 view = 0;
  if (H_DATABASE_bFetchS32(FOURCC("CVEW"), &view, nullptr, nullptr) == FALSE) return;
  BOOLEAN ice = FALSE;
  H_DATABASE_bFetchBoolean(FOURCC("SICE"), &ice, nullptr, nullptr);
  H_DATABASE_bUpdateValueS32(FOURCC("CVEW"), ice != FALSE ? CHART_ICE_VIEW_PRIORITY : CHART_VIEW_PRIORITY, P_NORMAL);
}

void T_NAV_GROUP_vTravelRouteForward(U32) { route_action(FALSE); }
void T_NAV_GROUP_vTravelRouteReverse(U32) { route_action(TRUE); }

// ---- The visible-waypoint table ----

void T_NAV_GROUP_vCheckWPVisible(U16 uidGroup) {
  U32 top = 0;
  s_u16ScanStack[top++] = uidGroup;
  while (top > 0) {
    const U16 group = s_u16ScanStack[--top];
    const BOOLEAN* seen = scan_flag(group);
    // A group pushed twice before its scan is scanned once.
    if (seen != nullptr && *seen != FALSE && group != uidGroup) continue;
    scan_one(group, &top);
  }
}

void T_NAV_GROUP_vCheckWaypointInVisibleGroup() {
  s_bScratch.fill(FALSE);
  s_u8GroupScanFlag.fill(FALSE);
  T_NAV_GROUP_vCheckWPVisible(T_NAV_GROUP_DATA_nGetRootGroup());
  for (U32 i = 0; i < kWaypointSlots; ++i) s_bWaypointInVisibleGroup[i].store(s_bScratch[i], std::memory_order_relaxed);
}

void T_NAV_GROUP_vSetWaypointVisible(S32 nIndex) {
  if (nIndex < 0 || static_cast<U32>(nIndex) >= kWaypointSlots) return;
  s_bWaypointInVisibleGroup[static_cast<U32>(nIndex)].store(TRUE, std::memory_order_relaxed);
}

BOOLEAN T_NAV_GROUP_bCheckWaypointIsInVisibleGroup(U32 u32Index) {
  if (u32Index >= kWaypointSlots) return FALSE;
  return s_bWaypointInVisibleGroup[u32Index].load(std::memory_order_relaxed);
}
