// Man overboard: the start on the long GO-TO press (the MOB waypoint at the
// boat, its name, the target pattern on it), the navigation to it, a
// waypoint made the MOB waypoint, and the ends of MOB navigation.
#include "nav/t_nav_mob.h"

#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_patterns.h"
#include "nav/t_nav_tick.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/system_states.h"
#include "navdata/nv_math.h"
#include "assets/images.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_view.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

namespace {

constexpr U8 kMOBIcon = 30;
// 0xFFFF means no MOB waypoint, and T_NAV_bIsMOBInProgress is just this test. The index is held
// apart from the route, which takes its copy in T_NAV_vStartMOBNavigation.
std::atomic<U16> s_u16MOBWaypoint{0xFFFF};

constexpr U16 kNone = 0xFFFF;

bool fetch_u32(const char (&id)[5], U32* v) { return H_DATABASE_bFetchU32(FOURCC(id), v, nullptr, nullptr) != FALSE; }
// An unreadable system state counts as not simulated.
bool simulated() {
  U32 state = 0;
  return fetch_u32("CCST", &state) && (state == STATE_SIMULATION || state == STATE_POINT_OF_SALE);
}
void put_waypoint(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
}
void live_map_to_boat() {
  float lat = 0.0f;
  float lon = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr);
  NAV_hooks().setMWLSimulationPosition(lat, lon);
}
// End of navigation without question, the auto-zoom restore, and the
// target pattern and MOB state gone (RES_NAV_DATA held).
void end_mob() {
  // Navigation and the target pattern are ended first and the index is cleared last, so both steps
  // begin while the MOB waypoint is still known.
  T_NAV_vStopNavigating(FALSE, nullptr);
  T_NAV_vRemoveTargetNow();
  s_u16MOBWaypoint.store(kNone);
}

}  // namespace

U16 T_NAV_u16MOBWaypoint() { return s_u16MOBWaypoint.load(); }
// Only stores the index; the route, the target pattern and the menus are left as they are.
void T_NAV_vSetMOBWaypoint(U16 u16Index) { s_u16MOBWaypoint.store(u16Index); }

// Builds the word for MOB in the current language, followed by the local time when a valid one
// exists. pName must have room for NAV_WAYPOINT_NAME_BYTES; clearing it first supplies the
// terminator for both copies at the end.
void T_NAV_vCreateMOBName(char* pName) {
  std::memset(pName, 0, NAV_WAYPOINT_NAME_BYTES);
  // The remainder keeps the table lookup in range for an unexpected language number.
  const char* word = MOB[nCurrentLanguage() % LANGUAGE_COUNT];
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // Composed in scratch and cut to the name field, terminator included.
  char scratch[64] = {};
  U_WSTRING_vAscii2Unicode(scratch, word, 40, FALSE);
  U32 when = 0;
  BOOLEAN valid = FALSE;
  if (H_DATABASE_bFetchU32(FOURCC("IDTM"), &when, &valid, nullptr) != FALSE && valid != FALSE) {
    S32 zone = 0;
    BOOLEAN dst = FALSE;
    // Signed 64 bits, so a negative zone can be added without wrapping.
    S64 local = when;
    if (H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr) != FALSE &&
        H_DATABASE_bFetchBoolean(FOURCC("SDST"), &dst, nullptr, nullptr) != FALSE) {
      // The zone is in minutes and summer time adds an hour: -300 with summer time gives -18000 +
      // 3600 = -14400 seconds. If either item is missing, the time stays unshifted.
      local += 60LL * zone + (dst != FALSE ? 3600 : 0);
    }
    // The zone is already applied: broken down as UTC.
    const time_t t = static_cast<time_t>(local);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char digits[64];
    if (wide) {
      // Two-byte languages get the minutes alone. The other branch writes month, day, hour and
      // minute, so 5 March 14:07 becomes 03051407 there and 07 here.
      std::snprintf(digits, sizeof digits, "%02d", parts.tm_min);
    } else {
      std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min);
    }
    U_WSTRING_vAscii2UnicodeCat(scratch, digits, 0);
  }
  if (wide) {
    // Steps by whole two-byte characters up to the double zero. The n + 3 bound leaves at least
    // two cleared bytes behind the last character, so the name is never cut inside one and stays
    // terminated.
    U32 n = 0;
    while (n + 3 < NAV_WAYPOINT_NAME_BYTES && (scratch[n] != 0 || scratch[n + 1] != 0)) n += 2;
    std::memcpy(pName, scratch, n);
  } else {
    std::memcpy(pName, scratch, strnlen(scratch, NAV_WAYPOINT_NAME_BYTES - 1));
  }
}

// Works under RES_NAV_DATA until navigation is running; the window refresh, the view change and
// the note follow after the lock is released.
void T_NAV_vStartMOB() {
  const NAV_HOOKS& hooks = NAV_hooks();
  {
    // 1.
    MutexGuard lock(RES_NAV_DATA);
    hooks.editResetState();
    // 2.
    T_NAV_vStopNavigating(FALSE, nullptr);
    // 3.
    WAYPOINT record{};
    WAYPOINT_vSetStatus(record, NAV_SLOT_MOB_WAYPOINT);
    WAYPOINT_vSetHide(record, FALSE);
    WAYPOINT_vSetWpNotShared(record, FALSE);
    record.u8Icon = kMOBIcon;
    record.u32DateTime = 0;
    // The point is in metres, as in the waypoint table, while "MOBX" and "MOBY" below are filled
    // from the degree items.
    H_DATABASE_bFetchS32(FOURCC("ILAT"), &record.pt.y, nullptr, nullptr);
    H_DATABASE_bFetchS32(FOURCC("ILON"), &record.pt.x, nullptr, nullptr);
    record.u16Depth = T_NAV_u16GetDepth();
    // 4.
    T_NAV_vCreateMOBName(record.sName);
    // 5.
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    const U16 index = T_NAV_u16WaypointAdd(&record, FALSE, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    // Must be stored before T_NAV_vStartMOBNavigation, which takes the waypoint for its route from
    // here.
    s_u16MOBWaypoint.store(index);
    // An index above 2999 goes to the link as 0xFFFF; the MOB index itself keeps the value the add
    // returned.
    T_NAV_GROUP_DATA_bAddLink(T_NAV_GROUP_DATA_nGetRootGroup(), index > 2999 ? 0xFFFF : index);
    // 6.
    T_NAV_vAddWaypointTarget(index);
    // 7.
    float lat = 0.0f;
    float lon = 0.0f;
    H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr);
    H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("MOBX"), lat, P_NORMAL, D_POSITION_LAT, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("MOBY"), lon, P_NORMAL, D_POSITION_LON, nullptr, DB_NEVER_EXPIRES);
    T_NAV_vActivateUpdateHideStatus();
    // 8.
    T_NAV_vStartMOBNavigation();
  }
  // 9.
  if (hooks.groupWindowExist() == 1) {
    hooks.groupRefreshDirectory();
  } else {
    U32 ice = FALSE;
    H_DATABASE_bFetchU32(FOURCC("SICE"), &ice, nullptr, nullptr);
    T_VIEW_vSetBackgroundLayer(ice != 0 ? CHART_ICE_VIEW_PRIORITY : CHART_VIEW_PRIORITY);
  }
  T_NAV_vSetNavUINote(&MOB_navigation_started, nullptr, FALSE);
}

BOOLEAN T_NAV_bIsMOBInProgress() { return s_u16MOBWaypoint.load() != kNone ? TRUE : FALSE; }
U16 T_NAV_u16GetMOBWaypoint() { return s_u16MOBWaypoint.load(); }

void T_NAV_vStartMOBNavigation() {
  // 1.
  U32 state = 0;
  // During playback nothing is steered: the call returns before it touches the route or the menus,
  // though the MOB waypoint stays set.
  if (fetch_u32("CCST", &state) && state == STATE_PLAYBACK) return;
  // Callers already hold this mutex, so it has to allow the same task to take it again.
  MutexGuard lock(RES_NAV_DATA);
  const U16 w = s_u16MOBWaypoint.load();
  ROUTE& route = *T_NAV_pGetCurrentRoute();
  // 2.
  U32 when = 0;
  BOOLEAN valid = FALSE;
  // Without a valid clock the start time is 0. The same value is used below for the made-good
  // origin and the navigation start.
  route.u32DateTime =
      H_DATABASE_bFetchU32(FOURCC("IDTM"), &when, &valid, nullptr) != FALSE && valid != FALSE ? when : 0;
  // 3. Both points are the MOB waypoint; the line holds its point twice.
  POINT at{};
  // The range test comes first, so 0xFFFF never indexes the table. For a waypoint that does not
  // exist the line is set at 0, 0 and the origin and distance are left alone.
  const bool exists = w < NAV_WAYPOINT_SLOTS && NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[w].u8StatusBits) != FALSE;
  if (exists) at = T_NAV_pWaypointTable()[w].pt;
  ROUTE_vSetCount(route, 2);
  route.anWaypoint[0] = w;
  route.anWaypoint[1] = w;
  T_NAV_vSetRouteLine(at, at);
  // 4.
  H_DATABASE_bUpdateEverythingU32(FOURCC("INIP"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (simulated()) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("CMWL"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // 5.
  put_waypoint("IOWP", w);
  if (exists) {
    T_NAV_vSetMadeGoodOrigin(at, route.u32DateTime);
    T_NAV_vSetNavStartTime(route.u32DateTime);
    T_NAV_vResetDistanceRun();
  }
  // 6.
  put_waypoint("IDWP", w);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ITRK"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  // 7.
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    if (T_NAV_bTrackEnabled() != FALSE) continue;
    U_MENU_bUnregisterHotMenuItem(&Clear_Current_Track, p.view, p.split);
    U_MENU_bUnregisterHotMenuItem(&Save_Current_Track, p.view, p.split);
  }
  // 8.
  U_MENU_bRegisterHotActionMenu(&Cancel_MOB, &MOB_cancel_icon, MENU_CANCEL_NAV, T_NAV_vCancelMOB, TRUE, M_BASIC,
                                USED_BY_ALL, SPLIT_FULL_WINDOW);
}

// Does for an existing waypoint what T_NAV_vStartMOB does for a new one. The index is stored
// before navigation starts, because the route is built from it.
void T_NAV_vInitiateMOB(U16 u16MOBIndex) {
  {
    // 1.
    MutexGuard lock(RES_NAV_DATA);
    T_NAV_vStopNavigating(FALSE, nullptr);
    // 2.
    s_u16MOBWaypoint.store(u16MOBIndex);
    T_NAV_vAddWaypointTarget(u16MOBIndex);
    // 3.
    const bool exists = u16MOBIndex < NAV_WAYPOINT_SLOTS &&
                        NAV_SLOT_bIsWaypoint(T_NAV_pWaypointTable()[u16MOBIndex].u8StatusBits) != FALSE;
    if (exists) {
      // A copy, so the comparison after navigation has started still uses the values read here.
      const WAYPOINT w = T_NAV_pWaypointTable()[u16MOBIndex];
      POSITION pos{};
      // The table holds metres and the readout items hold degrees.
      nv_MeterToDegr(&w.pt, &pos);
      H_DATABASE_bUpdateEverythingFloat(FOURCC("MOBX"), static_cast<float>(pos.lat), P_NORMAL, D_POSITION_LAT,
                                        nullptr, DB_NEVER_EXPIRES);
      H_DATABASE_bUpdateEverythingFloat(FOURCC("MOBY"), static_cast<float>(pos.lon), P_NORMAL, D_POSITION_LON,
                                        nullptr, DB_NEVER_EXPIRES);
      T_NAV_vStartMOBNavigation();
      // Times and distances count from the moment the waypoint was made.
      if (w.u32DateTime < T_NAV_u32MadeGoodTime()) {
        T_NAV_vSetMadeGoodOrigin(T_NAV_ptMadeGoodOrigin(), w.u32DateTime);
        T_NAV_vSetNavStartTime(w.u32DateTime);
        T_NAV_vResetDistanceRun();
      }
    } else {
      T_NAV_vStartMOBNavigation();
    }
  }
  // 4.
  T_VIEW_vSetBackgroundLayer(T_NAV_bInIceMode() != FALSE ? CHART_ICE_VIEW_PRIORITY : CHART_VIEW_PRIORITY);
  T_NAV_vSetNavUINote(&MOB_navigation_started, nullptr, FALSE);
}

void T_NAV_vCancelMOB() {
  // 1.-3.
  U32 nip = 0;
  // Read before the next line overwrites it, since the old value decides about the menu entry.
  fetch_u32("INIP", &nip);
  H_DATABASE_bUpdateEverythingU32(FOURCC("INIP"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  if (simulated()) live_map_to_boat();
  if (nip != 0) U_MENU_bUnregisterHotMenuItem(&Cancel_MOB, USED_BY_ALL, SPLIT_FULL_WINDOW);
  {
    // 4.-6.
    MutexGuard lock(RES_NAV_DATA);
    end_mob();
  }
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
}

// Differs from T_NAV_vCancelMOB in that it does not write "INIP" itself, removes the menu entry
// without asking, and gives no click.
void T_NAV_vStopMOB() {
  MutexGuard lock(RES_NAV_DATA);
  end_mob();
  // Its own hot entry goes with it.
  U_MENU_bUnregisterHotMenuItem(&Cancel_MOB, USED_BY_ALL, SPLIT_FULL_WINDOW);
}
