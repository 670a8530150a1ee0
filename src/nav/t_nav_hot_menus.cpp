// The navigation hot menus: routes under the cursor, last saved route,
// "Reverse", last waypoint and "Cursor To Waypoint".
#include "nav/t_nav_hot_menus.h"

#include <atomic>
#include <cstring>

#include "assets/images.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_route_travel.h"
#include "nav/t_nav_small.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// Every menu is registered with the menu framework pane by pane, and atomic flags record which
// ones are up. The routes under the cursor reach their actions indirectly: registering writes the
// route index to a database item for the slot, and the edit and delete actions read that item when
// the user picks them. Deleting such a route takes all slots down, deletes, and then fills them
// again from the routes through the cursor waypoint. The last route and last waypoint actions read
// "CLRT" and "CLWC" in the same late way.
constexpr U16 kNone = 0xFFFF;
constexpr U32 kSlots = 5;

// TRUE while the slot's menu is registered. Registering skips a slot that is set and unregistering
// skips one that is clear, so either call may be repeated.
std::atomic<BOOLEAN> s_aDisplayRoutesMenu[kSlots];
std::atomic<BOOLEAN> s_bLastRouteMenuCreated{FALSE};
std::atomic<BOOLEAN> s_bLastWaypointMenuCreated{FALSE};
std::atomic<BOOLEAN> s_bCursorToWaypointMenuCreated{FALSE};
// The title the menu was registered with, nullptr while there is none. Removal swaps it out, which
// makes it happen once per registration.
std::atomic<MENU_TITLE> s_pCursorToWaypointMenuName{nullptr};

// Titles by slot. The same entry serves for registering and for removing, so the order must not
// change while menus are up.
const MENU_TITLE s_aDisplayedRoutes[kSlots] = {&Route0, &Route1, &Route2, &Route3, &Route4};

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// A failed fetch gives `absent` whatever was left in v. A stored value comes back unchanged, so a
// slot emptied with -1 reads as 0xFFFFFFFF, not as kNone.
U32 fetch_or(FOURCHARID id, U32 absent) {
  U32 v = absent;
  return H_DATABASE_bFetchU32(id, &v, nullptr, nullptr) != FALSE ? v : absent;
}
void put_slot(U32 slot, S32 route) {
  H_DATABASE_bUpdateEverythingU32(T_NAV_idRouteSlot(slot), static_cast<U32>(route), P_NORMAL, D_UNKNOWN, nullptr,
                                  DB_NEVER_EXPIRES);
}

void cursor_pane(U32* view, U32* split) {
  // The two priority views fill the window, so their split is fixed and "CVAS" is not asked. An
  // unreadable item counts as 0.
  const U32 v = fetch_or(FOURCC("CVEW"), 0);
  *view = v;
  *split = (v == CHART_VIEW_PRIORITY || v == CHART_ICE_VIEW_PRIORITY) ? static_cast<U32>(SPLIT_FULL_WINDOW)
                                                                       : fetch_or(FOURCC("CVAS"), 0);
}

// The slots refilled from the store for the cursor waypoint.
void refill(U32 view, U32 split, U32 cursor) {
  // The call fills the shared array that the loop below walks. The slots must already be
  // unregistered, or the registration keeps the old menu and its choices.
  const U32 n = T_NAV_vGetRoutesUsingWaypoint(cursor, T_NAV_ps32RoutesUnderCursor());
  log_me("[%d]%s: %d routes using waypoint\n", __LINE__, "T_NAV_vDeleteCursoredRoute", static_cast<int>(n));
  if (n == 0) return;
  for (U32 i = 0; i < kSlots; ++i) {
    // Negative entries are empty slots. Testing first keeps -1 from being cast to a huge route
    // index.
    if (T_NAV_ps32RoutesUnderCursor()[i] >= 0) {
      T_NAV_vRegister_Routes_Under_Cursor_Menu(view, split, i, static_cast<U32>(T_NAV_ps32RoutesUnderCursor()[i]));
    }
  }
}

// Menu actions take no arguments, so the slot number is bound at compile time. The route is read
// when the action runs, not when the menu was registered. An emptied slot holds 0xFFFFFFFF, which
// the cast to U16 turns into 0xFFFF, the same as kNone.
template <U32 N>
void edit_slot() {
  NAV_hooks().editSpecifiedRoute(static_cast<U16>(fetch_or(T_NAV_idRouteSlot(N), kNone)));
}



}  // namespace

// ---- Routes under the cursor ----

void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex) {
  if (u32Index >= kSlots) return;
  // Written before the test for an existing menu, so a menu already up acts on the new route
  // without being registered again. Its list of choices stays as first registered; changing that
  // takes an unregister first.
  put_slot(u32Index, static_cast<S32>(u32RouteIndex));
  S32 travelled = -1;
  H_DATABASE_bFetchS32(FOURCC("CCRT"), &travelled, nullptr, nullptr);
  log_me("[%d]%s: register index %d(route index %d)\n", __LINE__, "T_NAV_vRegister_Routes_Under_Cursor_Menu",
         static_cast<int>(u32Index), static_cast<int>(u32RouteIndex));
  if (s_aDisplayRoutesMenu[u32Index].load() != FALSE) return;
  static const MENU_TITLE kChoices[] = {&Travel_Forward, &Travel_Reverse, &Edit, &Delete};
  static const BOOLEAN kConfirm[] = {FALSE, FALSE, FALSE, TRUE};
  static const MENU_TITLE kTravelledChoices[] = {&Edit, &Delete};
  static const BOOLEAN kTravelledConfirm[] = {FALSE, TRUE};
  // One row per slot, with the columns in the order of kChoices. Edit and Delete must stay the
  // last two, because the shorter list points into the row at column 2.
  static const MENU_FUNCTION kActions[kSlots][4] = {
      {T_NAV_vTravelForwardRoute0, T_NAV_vTravelReverseRoute0, T_NAV_vEditCursoredRoute0, T_NAV_vDeleteCursoredRoute0},
      {T_NAV_vTravelForwardRoute1, T_NAV_vTravelReverseRoute1, T_NAV_vEditCursoredRoute1, T_NAV_vDeleteCursoredRoute1},
      {T_NAV_vTravelForwardRoute2, T_NAV_vTravelReverseRoute2, T_NAV_vEditCursoredRoute2, T_NAV_vDeleteCursoredRoute2},
      {T_NAV_vTravelForwardRoute3, T_NAV_vTravelReverseRoute3, T_NAV_vEditCursoredRoute3, T_NAV_vDeleteCursoredRoute3},
      {T_NAV_vTravelForwardRoute4, T_NAV_vTravelReverseRoute4, T_NAV_vEditCursoredRoute4, T_NAV_vDeleteCursoredRoute4},
  };
  // The sign is tested first, since -1 would become 0xFFFFFFFF in the cast. With "CCRT" at 3,
  // route 3 gets only Edit and Delete, while route 4 gets all four choices.
  const bool isTravelled = travelled >= 0 && static_cast<U32>(travelled) == u32RouteIndex;
  // Slot 2 gets priority MENU_CURSORED_ROUTE_0 + 2. Choices, actions, confirm flags and count must
  // all switch together on isTravelled, or a choice would run its neighbour's action.
  U_MENU_bRegisterHotActionListMenu(s_aDisplayedRoutes[u32Index], &route_icon,
                                    static_cast<MENU_PRIORITY>(MENU_CURSORED_ROUTE_0 + u32Index),
                                    isTravelled ? kTravelledChoices : kChoices,
                                    isTravelled ? &kActions[u32Index][2] : kActions[u32Index], isTravelled ? 2 : 4,
                                    M_BASIC, static_cast<LAYER_ID>(u32CurrentView),
                                    static_cast<SPLIT_WINDOW_TYPE>(u32CurrentSplit), T_NAV_idRouteSlot(u32Index),
                                    isTravelled ? kTravelledConfirm : kConfirm);
  s_aDisplayRoutesMenu[u32Index].store(TRUE);
}

// A negative index removes every registered slot, 0 to 4 just that one, and a larger index matches
// none. A slot without a menu is skipped and its database item is left as it is.
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, S32 s32Index) {
  for (U32 i = 0; i < kSlots; ++i) {
    if (s32Index >= 0 && static_cast<U32>(s32Index) != i) continue;
    if (s_aDisplayRoutesMenu[i].load() == FALSE) continue;
    put_slot(i, -1);
    U_MENU_bUnregisterHotMenuItem(s_aDisplayedRoutes[i], static_cast<LAYER_ID>(u32CurrentView),
                                  static_cast<SPLIT_WINDOW_TYPE>(u32CurrentSplit));
    s_aDisplayRoutesMenu[i].store(FALSE);
  }
}

// Searches the array in memory, not the database items. Negative routes are turned away first
// because empty entries hold -1 and would match.
S32 T_NAV_s32RoutesUnderCursorSlot(S32 s32Route) {
  if (s32Route < 0) return -1;
  for (U32 i = 0; i < kSlots; ++i)
    if (T_NAV_ps32RoutesUnderCursor()[i] == s32Route) return static_cast<S32>(i);
  return -1;
}

void T_NAV_vEditCursoredRoute0() { edit_slot<0>(); }
void T_NAV_vEditCursoredRoute1() { edit_slot<1>(); }
void T_NAV_vEditCursoredRoute2() { edit_slot<2>(); }
void T_NAV_vEditCursoredRoute3() { edit_slot<3>(); }
void T_NAV_vEditCursoredRoute4() { edit_slot<4>(); }
// These bind the slot number for kActions, whose entries take no arguments.
void T_NAV_vDeleteCursoredRoute0() { T_NAV_vDeleteCursoredRoute(0); }
void T_NAV_vDeleteCursoredRoute1() { T_NAV_vDeleteCursoredRoute(1); }
void T_NAV_vDeleteCursoredRoute2() { T_NAV_vDeleteCursoredRoute(2); }
void T_NAV_vDeleteCursoredRoute3() { T_NAV_vDeleteCursoredRoute(3); }
void T_NAV_vDeleteCursoredRoute4() { T_NAV_vDeleteCursoredRoute(4); }

void T_NAV_vDeleteCursoredRoute(U32 u32Index) {
  if (u32Index >= kSlots) return;
  // Waypoint and route are both read up front. The unregister below overwrites the slot items with
  // -1, after which the route to delete could no longer be found.
  const U32 w = fetch_or(FOURCC("ICWP"), kNone);
  const FOURCHARID id = T_NAV_idRouteSlot(u32Index);
  const U32 r = fetch_or(id, kNone);
  log_me("[%d]%s: %c%c%c%c route index = %d\n", __LINE__, "T_NAV_vDeleteCursoredRoute", static_cast<char>(id),
         static_cast<char>(id >> 8), static_cast<char>(id >> 16), static_cast<char>(id >> 24), static_cast<int>(r));
  U32 view = 0;
  U32 split = 0;
  cursor_pane(&view, &split);
  log_me("[%d]%s: unregisterd all displayed routes\n", __LINE__, "T_NAV_vDeleteCursoredRoute");
  // All slots come down, not just the deleted one, because the refill may spread the remaining
  // routes differently. It has to come before the refill, which does not register a slot whose
  // flag is still set.
  T_NAV_vUnregister_Routes_Under_Cursor_Menu(view, split, -1);
  T_NAV_bDeleteRoute(r, FALSE);
  refill(view, split, w);
}

// ---- Last saved route, "Reverse", last waypoint ----

void T_NAV_vRegister_Last_Saved_Route_Menu() {
  static const MENU_TITLE kChoices[] = {&Travel_Forward, &Travel_Reverse, &Edit, &Delete};
  // Choices, actions and confirm flags are matched by index. A new entry needs a place in all
  // three and a higher count in the call below.
  static const MENU_FUNCTION kActions[] = {T_NAV_vTravelForward, T_NAV_vTravelReverse, T_NAV_vEditLastSavedRoute,
                                           T_NAV_vDeleteLastSavedRoute};
  static const BOOLEAN kConfirm[] = {FALSE, FALSE, FALSE, TRUE};
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    U_MENU_bRegisterHotActionListMenu(&Route, &route_icon, MENU_LAST_SAVED_ROUTE, kChoices, kActions, 4, M_BASIC,
                                      p.view, p.split, FOURCC("CLRT"), kConfirm);
  }
  // The flag is not tested in this function, so a second call registers again.
  // T_NAV_bLastRouteMenuCreated lets a caller check beforehand.
  s_bLastRouteMenuCreated.store(TRUE);
}

// A single action instead of a list, and no flag is kept for it, so this module cannot tell
// whether "Reverse" is up.
void T_NAV_vRegister_Current_Traveling_Route_Menu() {
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    U_MENU_bRegisterHotActionMenu(&Reverse, &route_icon, MENU_CURRENT_ACTIVE_ROUTE, T_NAV_vReverseRoute, FALSE,
                                  M_BASIC, p.view, p.split);
  }
}

void T_NAV_vRegister_Last_Waypoint_Menu() {
  static const MENU_TITLE kChoices[] = {&Edit, &Delete, &Go_To, &Target, &Grid};
  static const MENU_FUNCTION kActions[] = {T_NAV_vEditLastWaypoint, T_NAV_vDeleteLastWaypoint, T_NAV_vGoToLastWaypoint,
                                           T_NAV_vTargetLastWaypoint, T_NAV_vGridLastWaypoint};
  // Delete is second in this list, so the TRUE stands at index 1 and not at the end as for the
  // routes.
  static const BOOLEAN kConfirm[] = {FALSE, TRUE, FALSE, FALSE, FALSE};
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    U_MENU_bRegisterHotActionListMenu(&Waypoint_MRC, nullptr, MENU_LAST_CREATED_WYPT, kChoices, kActions, 5, M_BASIC,
                                      p.view, p.split, FOURCC("CLWC"), kConfirm);
  }
  s_bLastWaypointMenuCreated.store(TRUE);
}

void T_NAV_vEditLastSavedRoute() { NAV_hooks().editSpecifiedRoute(static_cast<U16>(fetch_or(FOURCC("CLRT"), kNone))); }

// No menu is taken down here; T_NAV_vUnregister_Last_Saved_Route_Menu does that.
void T_NAV_vDeleteLastSavedRoute() {
  const U32 r = fetch_or(FOURCC("CLRT"), kNone);
  log_me("[%d]%s: index last route saved = %d\n", __LINE__, "T_NAV_vDeleteLastSavedRoute", static_cast<int>(r));
  T_NAV_bDeleteRoute(r, FALSE);
}

void T_NAV_vEditLastWaypoint() {
  // Only success clicks here; a failed edit adds no click of its own.
  if (NAV_hooks().editSpecifiedWaypoint(static_cast<U16>(fetch_or(FOURCC("CLWC"), kNone))) != FALSE) click(true);
}

void T_NAV_vDeleteLastWaypoint() { nav_delete_waypoint_unless_used(fetch_or(FOURCC("CLWC"), kNone)); }

// Besides the "Route" menu, this rebuilds the slots under the cursor when one of them shows the
// same route.
void T_NAV_vUnregister_Last_Saved_Route_Menu() {
  const U32 r = fetch_or(FOURCC("CLRT"), kNone);
  U32 cursor = kNone;
  const bool readable = H_DATABASE_bFetchU32(FOURCC("ICWP"), &cursor, nullptr, nullptr) != FALSE;
  for (const NAV_PANE& p : g_T_NAV_aNavViews) U_MENU_bUnregisterHotMenuItem(&Route, p.view, p.split);
  if (readable && cursor != kNone) {
    bool shown = false;
    // Stops at the first match. A slot emptied with -1 reads 0xFFFFFFFF and so does not match an r
    // of 0xFFFF.
    for (U32 i = 0; i < kSlots && !shown; ++i) shown = fetch_or(T_NAV_idRouteSlot(i), kNone) == r;
    if (shown) {
      U32 view = 0;
      U32 split = 0;
      cursor_pane(&view, &split);
      T_NAV_vUnregister_Routes_Under_Cursor_Menu(view, split, -1);
      refill(view, split, cursor);
    }
  }
  s_bLastRouteMenuCreated.store(FALSE);
}

void T_NAV_vUnregister_Last_Waypoint_Menu() {
  for (const NAV_PANE& p : g_T_NAV_aNavViews) U_MENU_bUnregisterHotMenuItem(&Waypoint_MRC, p.view, p.split);
  s_bLastWaypointMenuCreated.store(FALSE);
}

// ---- "Cursor To Waypoint" ----

void T_NAV_vUpdateCursorToWaypointMenuRegistration() {
  // Acts only when the existence of waypoints and the flag disagree, so repeated calls with
  // nothing changed do no menu work.
  if (T_NAV_bWaypointsExist() != FALSE) {
    if (s_bCursorToWaypointMenuCreated.load() != FALSE) return;
    s_pCursorToWaypointMenuName.store(&Cursor_to_Waypoint);
    for (U32 i = 0; i < NAV_CHART_PANES; ++i) {
      const NAV_PANE& p = T_NAV_pChartViews()[i];
      U_MENU_bRegisterHotActionMenu(&Cursor_to_Waypoint, &CursorTo_icon, MENU_CURSOR_WAYPOINT, T_NAV_vSelectWaypointToCursorTo,
                                    FALSE, M_ADVANCED, p.view, p.split);
    }
    s_bCursorToWaypointMenuCreated.store(TRUE);
  } else if (s_bCursorToWaypointMenuCreated.load() != FALSE) {
    T_NAV_vUnregister_CursorTo_Waypoint_Menu();
  }
}

void T_NAV_vUnregister_CursorTo_Waypoint_Menu() {
  // The exchange hands the title to one caller. A second call gets nullptr and skips the removal,
  // but still clears the flag.
  if (MENU_TITLE name = s_pCursorToWaypointMenuName.exchange(nullptr)) {
    for (U32 i = 0; i < NAV_CHART_PANES; ++i) {
      const NAV_PANE& p = T_NAV_pChartViews()[i];
      U_MENU_bUnregisterHotMenuItem(name, p.view, p.split);
    }
  }
  s_bCursorToWaypointMenuCreated.store(FALSE);
}

BOOLEAN T_NAV_bLastRouteMenuCreated() { return s_bLastRouteMenuCreated.load(); }
BOOLEAN T_NAV_bLastWaypointMenuCreated() { return s_bLastWaypointMenuCreated.load(); }
BOOLEAN T_NAV_bCursorToWaypointMenuCreated() { return s_bCursorToWaypointMenuCreated.load(); }

// Resets the module's own state only; menus in the framework and the slot items in the database
// stay.
void T_NAV_vResetHotMenusForTests() {
  for (U32 i = 0; i < kSlots; ++i) {
    s_aDisplayRoutesMenu[i].store(FALSE);
  }
  s_bLastRouteMenuCreated.store(FALSE);
  s_bLastWaypointMenuCreated.store(FALSE);
  s_bCursorToWaypointMenuCreated.store(FALSE);
  s_pCursorToWaypointMenuName.store(nullptr);
}

// Refused with the note when the waypoint is a point of the route navigated
// or of a saved route; otherwise unlinked and deleted (RES_NAV_DATA taken).
void nav_delete_waypoint_unless_used(U32 w) {
  // Held across both the test and the deletion, so that no task taking the same mutex can put the
  // waypoint into a route in between.
  MutexGuard lock(RES_NAV_DATA);
  // kNone is tested first, which keeps the route lookups from running on an index that means no
  // waypoint.
  if (w == kNone || T_NAV_bWaypointUsedInRoute(w, T_NAV_pGetCurrentRoute()) != FALSE ||
      T_NAV_bWaypointUsedInSavedRoute(w) != FALSE) {
    T_NAV_vSetNavUIError(&Cannot_delete_used_waypoint);
    click(false);
    return;
  }
  // Unlinked before the deletion, so that no group is left holding the index of a deleted
  // waypoint.
  NAV_hooks().deleteAllInstancesFromGroup(T_NAV_GROUP_DATA_nGetRootGroup(), static_cast<U16>(w));
  T_NAV_bDeleteWaypoint(w, FALSE);
  click(true);
}
