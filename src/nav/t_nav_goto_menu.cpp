// The go-to menus and the go-to actions.
#include "nav/t_nav_goto_menu.h"

#include <atomic>
#include <cstring>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_route_travel.h"
#include "nav/t_nav_small.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"

namespace {

constexpr U16 kNone = 0xFFFF;
// The longest list takes ten names: the position, five routes, the data entry and three trailing
// entries. The single-route form takes at most nine. Recount before adding an entry, because the
// code that fills the list relies on this room.
constexpr U32 kListRoom = 20;

// The names "GoTo Menu" shows; the menu task reads them after the call.
MENU_TITLE s_aGoToList[kListRoom];

const MENU_TITLE kRouteNames[5] = {&Route0, &Route1, &Route2, &Route3, &Route4};
// Both name tables are indexed by the place in the cursor's route list, not by the route's own
// index, and must stay parallel.
const MENU_TITLE kRouteNavNames[5] = {&Route0_Nav, &Route1_Nav, &Route2_Nav, &Route3_Nav, &Route4_Nav};

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void view_update() { L_SEMA_Signal(SEMA_VIEW_UPDATE); }

// Returns the fallback when the fetch fails, so a caller passing kNone tests one value for both a
// missing item and a stored 0xFFFF.
U32 fetch_or(const char (&id)[5], U32 absent) {
  U32 v = absent;
  return H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : absent;
}
// "IPNE" exists and reads FALSE.
bool steering_accessory_absent() {
  // A failed fetch gives false as well, so an unknown state leaves the cancel entry out of both
  // menus.
  BOOLEAN v = TRUE;
  return H_DATABASE_bFetchBoolean(FOURCC("IPNE"), &v, nullptr, nullptr) != FALSE && v == FALSE;
}
U32 route_points() {
  // The lock ends with the call, so the count is a snapshot and the route may change before the
  // menu is used.
  MutexGuard lock(RES_NAV_DATA);
  return ROUTE_nCount(*T_NAV_pGetCurrentRoute());
}

}  // namespace

// ---- 1. The floating menu ----

void T_NAV_vHandleGoTo_Common(BOOLEAN bActiveCursor) {
  // Without an active cursor the menu gets no action of its own, and the position entry below is
  // left out too.
  U_MENU_bRegisterFloatingMenu(&GoTo_, bActiveCursor != FALSE ? T_NAV_vHandleGoTo_GoToCursorPosition : nullptr,
                               nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingActionMenu(&GoTo_, &Nav_Data, nullptr, MENU_GOTO_NAV, T_NAV_vHandleGoTo_NavData, FALSE,
                                     M_BASIC);
  if (bActiveCursor != FALSE) {
    U_MENU_bRegisterFloatingMenuActionExtItem(&GoTo_, &GoTo_Position, nullptr, nullptr, FALSE, FALSE, MENU_GOTO_POS,
                                              T_NAV_vHandleGoTo_GoToCursorPosition, FALSE, M_BASIC);
  }
  U32 nip = 0;
  BOOLEAN valid = FALSE;
  // The entries for a running navigation need "INIP" to be found, valid and nonzero; otherwise the
  // menu ends after the data and position entries.
  if (H_DATABASE_bFetchU32(FOURCC("INIP"), &nip, &valid, nullptr) != FALSE && valid != FALSE && nip != 0) {
    if (steering_accessory_absent()) {
      U_MENU_bRegisterFloatingActionMenu(&GoTo_, &Cancel_Navigation, nullptr, MENU_GOTO_CANCEL_NAV,
                                         T_NAV_vCancelNavigation, TRUE, M_BASIC);
    }
    const U32 n = route_points();
    if (n > 0) {
      U_MENU_bRegisterFloatingActionMenu(&GoTo_, &Reset_XTE, nullptr, MENU_GOTO_RESET_XTE, T_NAV_vResetXTE, FALSE,
                                         M_BASIC);
    }
    // A route of two points gets only the XTE reset; skipping needs at least three.
    if (n > 2) {
      U_MENU_bRegisterFloatingActionMenu(&GoTo_, &Skip_Next_Waypoint, nullptr, MENU_GOTO_SKIP_NEXT_WPT,
                                         T_NAV_vSkipNextWaypoint, TRUE, M_BASIC);
    }
  }
  U_MENU_ActivateFloatingMenu(&GoTo_);
  T_NAV_vSetGoToMenu(TRUE);
}

// ---- 2. "GoTo Menu" ----

void T_NAV_vActivateGoToMenu(U32 u32RoutesUsingWP) {
  S32 r = -1;
  H_DATABASE_bFetchS32(FOURCC("CCRT"), &r, nullptr, nullptr);
  const S32* routes = T_NAV_ps32RoutesUnderCursor();
  // Caps the count at the five names available, so 7 becomes 5. Zero takes the else branch below
  // and simply adds no route lines.
  const U32 n = u32RoutesUsingWP > 5 ? 5 : u32RoutesUsingWP;
  U32 k = 0;
  // Zero-filled and longer than the copied name, so the title stays terminated even when the name
  // fills all its bytes.
  char title[NAV_ROUTE_NAME_BYTES + 2] = {};
  if (n == 1) {
    s_aGoToList[k++] = &GoTo_Position;
    s_aGoToList[k++] = &Forward_from_Point;
    s_aGoToList[k++] = &Reverse_from_Point;
    // The travel entries are left out when the route under the cursor is already the one in
    // "CCRT".
    if (routes[0] != r) {
      s_aGoToList[k++] = &Travel_Forward;
      s_aGoToList[k++] = &Travel_Reverse;
    }
    s_aGoToList[k++] = &Nav_Data;
    // Held only to the end of this branch, so it is released before route_points() takes the same
    // lock.
    MutexGuard lock(RES_NAV_DATA);
    if (const ROUTE* shown = T_NAV_pGetRoute(static_cast<U32>(routes[0]))) {
      std::memcpy(title, shown->sName, NAV_ROUTE_NAME_BYTES);
    }
  } else {
    s_aGoToList[k++] = &GoTo_Position;
    bool travelledShown = false;
    for (U32 j = 0; j < n; ++j) {
      // Marks at most one line, even if a route is listed twice. With routes 7 and 3 under the
      // cursor and r = 3, the lines are Route0 and Route1_Nav; a negative r marks none.
      const bool travelled = !travelledShown && r >= 0 && routes[j] == r;
      travelledShown = travelledShown || travelled;
      s_aGoToList[k++] = travelled ? kRouteNavNames[j] : kRouteNames[j];
    }
    s_aGoToList[k++] = &Nav_Data;
  }
  if (steering_accessory_absent()) s_aGoToList[k++] = &Cancel_Navigation;
  const U32 points = route_points();
  if (points > 0) s_aGoToList[k++] = &Reset_XTE;
  if (points > 2) s_aGoToList[k++] = &Skip_Next_Waypoint;
  U_MENU_ActivateInfoMenu(&GoTo_Menu, s_aGoToList, static_cast<U8>(k), n == 1 ? TRUE : FALSE,
                          n == 1 ? title : nullptr);
  click(true);
}

// ---- 3.-5. Go-to the cursor, a waypoint or a bare position ----

void T_NAV_vHandleGoTo_GoToCursorPosition() {
  // Held until the handler returns, so it also covers clearing the menus and creating a temporary
  // waypoint.
  MutexGuard lock(RES_SCF_QVIMAGE);
  U_MENU_vClearMenus();
  T_NAV_vHandleGoTo_Waypoint(fetch_or("ICWP", kNone));
}

// Takes a waypoint index, or kNone to go to the bare cursor position. In that case a temporary
// waypoint is made first, and its index then follows the same path as an existing one.
void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint) {
  U32 w = nCursorWaypoint;
  if (w == kNone) {
    S32 y = 0;
    S32 x = 0;
    // Both coordinates must be present; otherwise nothing is added and the bad key click sounds.
    if (H_DATABASE_bFetchS32(FOURCC("ICLT"), &y, nullptr, nullptr) == FALSE ||
        H_DATABASE_bFetchS32(FOURCC("ICLN"), &x, nullptr, nullptr) == FALSE) {
      click(false);
      return;
    }
    WAYPOINT temp{};
    temp.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_TEMPORARY_WAYPOINT, FALSE, FALSE);
    temp.u8Icon = 0;
    // The point takes x first, although "ICLT" is fetched into y before "ICLN" into x.
    temp.pt = POINT{x, y};
    const U16 index = T_NAV_nAddWaypoint(&temp, FALSE);
    if (index == kNone) {
      T_NAV_vSetNavUIError(&No_Waypoints);
      click(false);
      return;
    }
    // The new waypoint becomes the cursor waypoint only outside the sonar cursor view.
    if (T_NAV_bSonarCursorView() == FALSE) T_NAV_vUpdateCursorWaypoint(index);
    w = index;
  }
  click(T_NAV_bWaypointToCurrentRoute(w) != FALSE);
}

void T_NAV_vGoToWaypointInMenu() {
  const U32 w = fetch_or("ICWP", kNone);
  // Leaves before the menus are removed, so without a cursor waypoint the menu stays open and no
  // temporary waypoint is made.
  if (w == kNone) return;
  T_MENU_vRemoveMenus();
  T_NAV_vHandleGoTo_Waypoint(w);
}

void T_NAV_vGoToWaypointInMenuKey(MENU_PRIORITY) { T_NAV_vGoToWaypointInMenu(); }

// ---- 6. Direct go-to ----

void T_NAV_vGoToLastWaypoint() {
  click(T_NAV_bWaypointToCurrentRoute(fetch_or("CLWC", kNone)) != FALSE);
  view_update();
  click(true);
}

void T_NAV_vGoToWaypoint(U32 nIndex) {
  click(T_NAV_bWaypointToCurrentRoute(nIndex) != FALSE);
  view_update();
}

// ---- 7. The target picker ----

void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* ptSelectedIndex) {
  if (ptSelectedIndex == nullptr) {
    click(false);
  } else if (POINT_INDEX_nType(*ptSelectedIndex) == NAV_POINT_WAYPOINT) {
    click(T_NAV_bWaypointToCurrentRoute(POINT_INDEX_nIndex(*ptSelectedIndex)) != FALSE);
  } else if (POINT_INDEX_nType(*ptSelectedIndex) == NAV_POINT_ROUTE) {
    // Only NAV_ROUTE_TO_END travels forward; any other start or end value means reverse.
    const BOOLEAN reverse = POINT_INDEX_nRouteStartEnd(*ptSelectedIndex) == NAV_ROUTE_TO_END ? FALSE : TRUE;
    T_NAV_vTravelSavedRoute(POINT_INDEX_nIndex(*ptSelectedIndex), 0, reverse);
    click(false);
  } else {
    click(false);
  }
  view_update();
}


void T_NAV_vMenuAction(NAV_MENU_ACTION eAction, U32 u32RouteSlot) {
  // The slot indexes the function tables below, so the route actions test it first and end in the
  // bad click when it is 5 or more. The other actions ignore it.
  const bool slot = u32RouteSlot < 5;
  switch (eAction) {
    case NAV_GOTO_POSITION:
      T_NAV_vGoToWaypointInMenu();
      return;
    case NAV_GOTO_NAV_DATA:
      T_NAV_vHandleGoTo_NavData();
      return;
    case NAV_FORWARD_FROM_POINT:
    case NAV_REVERSE_FROM_POINT:
      if (!slot) break;
      aGoToRouteNavFunctions[u32RouteSlot][eAction == NAV_FORWARD_FROM_POINT ? 0 : 1]();
      return;
    case NAV_TRAVEL_FORWARD:
    case NAV_TRAVEL_REVERSE:
      if (!slot) break;
      // Columns 2 and 3 hold the travel functions, so travelling slot 2 in reverse calls entry
      // [2][3]. The from-point actions use columns 0 and 1 of the other table.
      aGoToRouteFunctions[u32RouteSlot][eAction == NAV_TRAVEL_FORWARD ? 2 : 3]();
      return;
    case NAV_EDIT_CURSOR_WAYPOINT:
      T_NAV_vEditCursorWaypoint();
      return;
    case NAV_DELETE_CURSOR_WAYPOINT:
      T_NAV_vDeleteCursorWaypoint();
      return;
    default:
      break;
  }
  // Not an action of the navigation menus.
  click(false);
}
