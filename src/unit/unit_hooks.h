// The unit area's calls up and across: into the areas above it and into the
// unit's own tasks and the subsystems that are not built yet.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from UNIT_defaultHooks() and restore the
// defaults on teardown.
#pragma once

#include <ctime>

#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_view.h"

struct UNIT_HOOKS {
  // ---- Readouts (info task) ----
  // T_ALARM_vCheckTimer: the countdown timer alarm's once-a-second check,
  // called on every tick of the info task's blink timer. Default: nothing
  // (no countdown timer runs).
  void (*T_ALARM_vCheckTimer)();
  // T_NAV_vCopyWaypointName: copies the name of the waypoint a D_WAYPOINT
  // readout item names (its value) into pName, at most u32MaxBytes bytes with
  // the terminator. Default: the empty name (no navigation task keeps
  // waypoints).
  void (*T_NAV_vCopyWaypointName)(U32 u32Waypoint, char* pName, U32 u32MaxBytes);
  // ---- Instrument layers (overlay stacks, readout column, cursor bar,
  // chart instrument view) ----
  // T_N_HISTORY_bIsMyCursorView: TRUE when the view is a sonar pane whose
  // cursor the bar describes. Default: FALSE (no sonar history views).
  BOOLEAN (*T_N_HISTORY_bIsMyCursorView)(LAYER_ID layer);
  // T_N_HISTORY_bIsVelmaroDataEnabled: the trolling probe's data is shown.
  // Default: FALSE, as the sonar history answers while no probe is supported.
  BOOLEAN (*T_N_HISTORY_bIsVelmaroDataEnabled)();
  // T_NAV_bIsMyChartCursorView: TRUE in a chart pane with a cursor. Default:
  // FALSE (no chart views).
  BOOLEAN (*T_NAV_bIsMyChartCursorView)(LAYER_ID layer);
  // T_NAV_bIsMOBInProgress: a man-overboard is being navigated. Default:
  // FALSE (no navigation task).
  BOOLEAN (*T_NAV_bIsMOBInProgress)();
  // T_NAV_pWaypointIcon: the large icon of a waypoint (g_NAV_Icons_Large by
  // T_NAV_u8GetWaypointIcon). Default: null (nothing drawn).
  const ICON* (*T_NAV_pWaypointIcon)(U32 u32Waypoint);
  // T_NAV_GROUP_bIsWPMWindowUp: the navigation manager window is up.
  // Default: FALSE (no manager window).
  BOOLEAN (*T_NAV_GROUP_bIsWPMWindowUp)();
  // IBRF_vRenderTimeOnlyVexaInfoBox: the time row of the big-digit views at
  // the row's lower-left corner, nWidth x nHeight. Default: nothing drawn.
  void (*IBRF_vRenderTimeOnlyVexaInfoBox)(BITMAP* pBitmap, POINT* pptCorner, U32 nLang, S32 nWidth, S32 nHeight);
  // IBRF_vAddAmPm: appends the AM/PM text of a time to sText (at most
  // u32MaxBytes with the terminator). Default: nothing appended.
  void (*IBRF_vAddAmPm)(char* sText, U32 u32MaxBytes, time_t nTime);
  // ASTRO_bGetSunriseSunsetTimes: sunrise and sunset (UTC seconds) of the
  // local day holding nDay at a position in degrees. Default: FALSE (no
  // almanac).
  BOOLEAN (*ASTRO_bGetSunriseSunsetTimes)
  (double dLatitude, double dLongitude, time_t nDay, time_t* pnSunrise, time_t* pnSunset);
  // ASTRO_bGetNextMoonPhase: the next moon phase (0..8) after nDay and its
  // date. Default: FALSE (no almanac).
  BOOLEAN (*ASTRO_bGetNextMoonPhase)(time_t nDay, U32* pu32Phase, time_t* pnDate);
  // ASTRO_bGetDateTomorrow: the day after nDay. Default: FALSE (no almanac).
  BOOLEAN (*ASTRO_bGetDateTomorrow)(time_t nDay, time_t* pnTomorrow);
  // T_CHART_u32SourceMode: the chart source mode of the chart panes.
  // Default: 0 (no chart task; the built-in source).
  U32 (*T_CHART_u32SourceMode)();
};

// The table in force (never null).
const UNIT_HOOKS& UNIT_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const UNIT_HOOKS& UNIT_defaultHooks();
