#include "unit/unit_hooks.h"

#include <atomic>

namespace {

// ---- Readouts (info task) ----
void no_timer_check() {}

void no_waypoint_name(U32, char* pName, U32 u32MaxBytes) {
  if (pName != nullptr && u32MaxBytes >= 2) {
    pName[0] = '\0';
    pName[1] = '\0';  // empty in the wide languages too
  } else if (pName != nullptr && u32MaxBytes == 1) {
    pName[0] = '\0';
  }
}

// ---- Instrument layers ----
BOOLEAN no_view(LAYER_ID) { return FALSE; }
BOOLEAN no_flag() { return FALSE; }
const ICON* no_icon(U32) { return nullptr; }
void no_time_row(BITMAP*, POINT*, U32, S32, S32) {}
void no_am_pm(char*, U32, time_t) {}
BOOLEAN no_sun(double, double, time_t, time_t*, time_t*) { return FALSE; }
BOOLEAN no_moon(time_t, U32*, time_t*) { return FALSE; }
BOOLEAN no_tomorrow(time_t, time_t*) { return FALSE; }
U32 no_chart_source() { return 0; }

const UNIT_HOOKS kDefaults = {
    // ---- Readouts (info task) ----
    .T_ALARM_vCheckTimer = no_timer_check,
    .T_NAV_vCopyWaypointName = no_waypoint_name,
    // ---- Instrument layers ----
    .T_N_HISTORY_bIsMyCursorView = no_view,
    .T_N_HISTORY_bIsVelmaroDataEnabled = no_flag,
    .T_NAV_bIsMyChartCursorView = no_view,
    .T_NAV_bIsMOBInProgress = no_flag,
    .T_NAV_pWaypointIcon = no_icon,
    .T_NAV_GROUP_bIsWPMWindowUp = no_flag,
    .IBRF_vRenderTimeOnlyVexaInfoBox = no_time_row,
    .IBRF_vAddAmPm = no_am_pm,
    .ASTRO_bGetSunriseSunsetTimes = no_sun,
    .ASTRO_bGetNextMoonPhase = no_moon,
    .ASTRO_bGetDateTomorrow = no_tomorrow,
    .T_CHART_u32SourceMode = no_chart_source,
};

std::atomic<const UNIT_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const UNIT_HOOKS& UNIT_hooks() { return *s_hooks.load(); }
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const UNIT_HOOKS& UNIT_defaultHooks() { return kDefaults; }
