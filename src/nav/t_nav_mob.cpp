// The man-overboard start on the long GO-TO press: the MOB waypoint at the
// boat, its name, the target pattern on it and the start of MOB navigation.
#include <atomic>
#include <cstdio>
#include <cstring>
#include <ctime>

#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_alarm.h"
#include "nav/t_nav_tick.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_timer.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_view.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

extern TIMER_INFO* g_T_NAV_clkAutoZoom;

namespace {

constexpr U8 kMOBIcon = 30;
std::atomic<U16> s_u16MOBWaypoint{0xFFFF};

void remove_target() { NAV_hooks().removeTarget(); }


}  // namespace

U16 T_NAV_u16MOBWaypoint() { return s_u16MOBWaypoint.load(); }
void T_NAV_vSetMOBWaypoint(U16 u16Index) { s_u16MOBWaypoint.store(u16Index); }

void T_NAV_vCreateMOBName(char* pName) {
  std::memset(pName, 0, NAV_WAYPOINT_NAME_BYTES);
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
    S64 local = when;
    if (H_DATABASE_bFetchS32(FOURCC("SLTZ"), &zone, nullptr, nullptr) != FALSE &&
        H_DATABASE_bFetchBoolean(FOURCC("SDST"), &dst, nullptr, nullptr) != FALSE) {
      local += 60LL * zone + (dst != FALSE ? 3600 : 0);
    }
    // The zone is already applied: broken down as UTC.
    const time_t t = static_cast<time_t>(local);
    std::tm parts{};
    gmtime_r(&t, &parts);
    char digits[64];
    if (wide) {
      std::snprintf(digits, sizeof digits, "%02d", parts.tm_min);
    } else {
      std::snprintf(digits, sizeof digits, "%02d%02d%02d%02d", parts.tm_mon + 1, parts.tm_mday, parts.tm_hour,
                    parts.tm_min);
    }
    U_WSTRING_vAscii2UnicodeCat(scratch, digits, 0);
  }
  if (wide) {
    U32 n = 0;
    while (n + 3 < NAV_WAYPOINT_NAME_BYTES && (scratch[n] != 0 || scratch[n + 1] != 0)) n += 2;
    std::memcpy(pName, scratch, n);
  } else {
    std::memcpy(pName, scratch, strnlen(scratch, NAV_WAYPOINT_NAME_BYTES - 1));
  }
}

void T_NAV_vAddWaypointTarget(U16 u16Index) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("ITWP"), u16Index, P_NORMAL, D_WAYPOINT, nullptr, DB_NEVER_EXPIRES);
  for (const NAV_PANE& p : g_T_NAV_aNavViews) {
    U_MENU_bRegisterHotActionMenu(&Remove_Target, nullptr, MENU_REMOVE_TARGET, remove_target, FALSE, M_BASIC, p.view,
                                  p.split);
  }
  U32 grid = 0xFFFF;
  if (H_DATABASE_bFetchU32(FOURCC("IGWP"), &grid, nullptr, nullptr) != FALSE && grid != 0xFFFF) {
    NAV_hooks().removeGridNow();
  } else {
    L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  }
}

void T_NAV_vStopNavigating() {
  NAV_hooks().endNavigationNow();
  if (g_T_NAV_clkAutoZoom != nullptr) L_TIMER_Start(g_T_NAV_clkAutoZoom, 5000, 0, SEMA_NAVI_AUTOZOOM_RESTORE);
}

void T_NAV_vStartMOB() {
  const NAV_HOOKS& hooks = NAV_hooks();
  {
    // 1.
    MutexGuard lock(RES_NAV_DATA);
    hooks.editResetState();
    // 2.
    T_NAV_vStopNavigating();
    // 3.
    WAYPOINT record{};
    WAYPOINT_vSetStatus(record, NAV_SLOT_MOB_WAYPOINT);
    WAYPOINT_vSetHide(record, FALSE);
    WAYPOINT_vSetWpNotShared(record, FALSE);
    record.u8Icon = kMOBIcon;
    record.u32DateTime = 0;
    H_DATABASE_bFetchS32(FOURCC("ILAT"), &record.pt.y, nullptr, nullptr);
    H_DATABASE_bFetchS32(FOURCC("ILON"), &record.pt.x, nullptr, nullptr);
    record.u16Depth = T_NAV_u16GetDepth();
    // 4.
    T_NAV_vCreateMOBName(record.sName);
    // 5.
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(TRUE);
    const U16 index = T_NAV_u16WaypointAdd(&record, FALSE, FALSE);
    T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(FALSE);
    s_u16MOBWaypoint.store(index);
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
    hooks.startMOBNavigation();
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
