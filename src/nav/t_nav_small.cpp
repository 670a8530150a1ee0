// The small navigation actions and accessors.
#include "nav/t_nav_small.h"

#include <atomic>
#include <cstring>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_goto_menu.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_mob.h"
#include "navdata/nav_icons.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

// Carries out short menu and key actions on waypoints, routes, AIS and alarms, and hands small
// readings to other code. Actions that open a dialog go through NAV_hooks(), and a key click then
// tells the user how it went. The route and waypoint tables are read either under RES_NAV_DATA or
// through copy functions. The two name functions return pointers into static buffers picked by
// slot, so a text lasts only until the same slot is filled again.
constexpr U16 kNone = 0xFFFF;

// Atomic, so the setter and the readers need no lock between them.
std::atomic<BOOLEAN> s_b_GPSDetected{FALSE};

void click(bool good) { L_SEMA_Signal(good ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }

// The array reference takes exactly four characters and their end zero, so an id of another length
// does not compile. Validity is not asked for.
U32 fetch_or(const char (&id)[5], U32 absent) {
  U32 v = absent;
  return H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr) != FALSE ? v : absent;
}

// The alarm distances: metres 0 to 1000 step 10, feet 0 to 3000 step 25,
// any other unit as metres; 0 shown as "Off" (Nav_Off: the bare name is
// taken by the sonar's settings).
constexpr MENU_LIMITS kAlarmDistanceLimits[] = {
    {U_METRES, 0.0f, 1000.0f, 10.0f}, {U_FEET, 0.0f, 3000.0f, 25.0f}, {U_NONE, 0.0f, 1000.0f, 10.0f}};

}  // namespace

void T_NAV_vEditCursorWaypoint() {
  // Without "ICWP" the hook gets 0xFFFF. A refusal by the hook makes no sound here.
  if (NAV_hooks().editSpecifiedWaypoint(static_cast<U16>(fetch_or("ICWP", kNone))) != FALSE) click(true);
}

void T_NAV_vDeleteCursorWaypoint() { nav_delete_waypoint_unless_used(fetch_or("ICWP", kNone)); }

void T_NAV_vHoldFastCursorWaypoint() {}
void T_NAV_vCircleCursorWaypoint() {}
void T_NAV_vHoldFastLastWaypoint() {}
void T_NAV_vCircleLastWaypoint() {}

void T_NAV_vHandleGoTo_NavData() {
  // Tested before anything else, so a go-to cannot be started from this key while the MOB
  // navigation runs.
  if (T_NAV_bIsMOBInProgress() != FALSE) {
    T_NAV_vSetNavUINoteWithTimeout(&MOB_navigation_in_progress, nullptr, 2, FALSE);
    click(false);
    return;
  }
  if (T_NAV_bWaypointsExist() == FALSE) {
    T_NAV_vSetNavUIError(&No_Saved_Waypoints);
    click(false);
    return;
  }
  // Without the dialog nothing opens, and the key says so.
  click(NAV_hooks().selectTWRPointSetup(&Select_Point_to_GoTo, T_NAV_vGoToPoint) != FALSE);
}

void T_NAV_vAisTargetList() { click(NAV_hooks().aisTargetListSetup() != FALSE); }

void T_NAV_vAisCPALimit() {
  // The hook gives no result that is looked at here, so the good click always follows.
  NAV_hooks().aisLimitsSetup();
  click(true);
}

void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove) {
  // Removal names the same items and tab as the registration below; the two must change together.
  if (bRemove != FALSE) {
    U_MENU_bUnregisterMainMenuItem(&Off_Course_Alarm, &UI_Alarms);
    U_MENU_bUnregisterMainMenuItem(&Arrival_Alarm, &UI_Alarms);
    return;
  }
  // The navigation tick reads "SNAO" and "SNAA" as its off-course and arrival limits. At 0 neither
  // condition can arise there.
  U_MENU_bRegisterMainSliderMenu(&Off_Course_Alarm, &UI_Alarms, MENU_OFF_COURSE_ALARM, FOURCC("SNAO"),
                                 kAlarmDistanceLimits, &Nav_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(&Arrival_Alarm, &UI_Alarms, MENU_ARRIVAL_ALARM, FOURCC("SNAA"),
                                 kAlarmDistanceLimits, &Nav_Off, nullptr, nullptr, M_BASIC);
}

float T_NAV_vGetTargetBearing(U32 Navigation_target) {
  S32 x = 0;
  S32 y = 0;
  BOOLEAN vx = FALSE;
  BOOLEAN vy = FALSE;
  if (H_DATABASE_bFetchS32(FOURCC("ILAT"), &y, &vy, nullptr) == FALSE ||
      H_DATABASE_bFetchS32(FOURCC("ILON"), &x, &vx, nullptr) == FALSE || vx == FALSE || vy == FALSE) {
    return 0.0f;
  }
  // Held until the return, because the route and the waypoint table are read in place.
  MutexGuard lock(RES_NAV_DATA);
  const ROUTE& r = *T_NAV_pGetCurrentRoute();
  // Only a point of the route: a target at or past its last point has none.
  const U32 n = ROUTE_nCount(r);
  // The first test also keeps the + 1 of the second from wrapping to 0. With three points in the
  // route, targets 0 and 1 pass and target 2 gives 0.
  if (Navigation_target >= NAV_ROUTE_POINTS - 1 || Navigation_target + 1 >= n) return 0.0f;
  const U16 w = r.anWaypoint[Navigation_target + 1];
  // The slot number is checked against the table size before it is used as an index.
  if (w >= NAV_WAYPOINT_SLOTS || NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[w].u8StatusBits) == FALSE) return 0.0f;
  POINT boat{x, y};
  POINT to = T_NAV_pWaypointTable()[w].pt;
  DOUBLE b = 0;
  nv_RouteAngle(&boat, &to, &b);
  return static_cast<float>(b);
}

S32 T_NAV_nGetRoutesCount() {
  MutexGuard lock(RES_NAV_DATA);
  S32 n = 0;
  for (U32 i = 0; i < NAV_ROUTES; ++i) {
    const ROUTE* r = T_NAV_pGetRoute(i);
    // Empty and hidden routes are left out of the count.
    if (r != nullptr && ROUTE_nCount(*r) != 0 && ROUTE_bHide(*r) == FALSE) ++n;
  }
  return n;
}

void T_NAV_vDeleteRouteMenuInXPressMenu(ROUTE* pRoute) {
  if (pRoute == nullptr) return;
  // Only navigation is ended, and only when this route matches the one being navigated.
  if (T_NAV_bCompareRoutes1(pRoute, T_NAV_pGetCurrentRoute()) != FALSE) T_NAV_vEndNavigationNow();
}

namespace {
// The menu's name buffers, one per slot (MENU_NAV_SLOT), each a name and two
// zero bytes (a narrow or a wide terminator).
char s_menuNames[9][NAV_ROUTE_NAME_BYTES + 2];
}  // namespace

const char* T_NAV_pcMenuCopyWaypoint(U32 u32Index, U32 u32Slot, const ICON** ppIcon) {
  // A bad slot has no buffer, so it gets a literal; a bad index below gets the cleared buffer.
  if (u32Slot >= 9) return "";
  char* name = s_menuNames[u32Slot];
  // Clears what a longer earlier name left in the slot. The size is taken from the array, as name
  // is only a pointer.
  std::memset(name, 0, sizeof s_menuNames[0]);
  if (u32Index >= NAV_WAYPOINT_SLOTS) return name;
  WAYPOINT w{};
  T_NAV_vCopyWaypoint(u32Index, &w);
  std::memcpy(name, w.sName, NAV_WAYPOINT_NAME_BYTES);
  // For an icon number outside the table *ppIcon keeps the caller's value, so the caller should
  // set it beforehand.
  if (ppIcon != nullptr && w.u8Icon < NAV_ICON_COUNT) *ppIcon = g_NAV_Icons_Large[w.u8Icon];
  return name;
}

const char* T_NAV_pcMenuCopyRoute(U32 u32Index, U32 u32Slot) {
  if (u32Slot >= 9) return "";
  char* name = s_menuNames[u32Slot];
  // The copy below fills at most the name part, so the two end bytes stay zero even for a name of
  // full length.
  std::memset(name, 0, sizeof s_menuNames[0]);
  if (u32Index >= NAV_ROUTES) return name;
  ROUTE r{};
  T_NAV_vCopyRoute(u32Index, &r);
  std::memcpy(name, r.sName, NAV_ROUTE_NAME_BYTES);
  return name;
}

BOOLEAN T_NAV_bGPSDetected() { return s_b_GPSDetected.load(); }
void T_NAV_vSetGPSDetected(BOOLEAN bDetected) { s_b_GPSDetected.store(bDetected); }
