// The unit area's calls into subsystems that are not built yet or that sit
// above it.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; a
// subsystem that lands adds its entries there. Tests install doubles that
// start from UNIT_defaultHooks() and restore the defaults on teardown.
// sonar/sonar_hooks.h is the model.
#pragma once

#include <ctime>

#include "graphics/g_icon.h"
#include "runtime/bitmap.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"
#include "ui/u_keyboard.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

// The countdown timer's menu actions, which the timer owns.
enum ALARM_TIMER_ACTION : U32 {
  ALARM_TIMER_ACTION_SETUP = 0,  // T_ALARM_vInitTimer, "Timer Setup"
  ALARM_TIMER_ACTION_START,      // T_ALARM_vStartTimer, "Start Timer"
  ALARM_TIMER_ACTION_COUNT,
};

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
  // ---- Tones and alarms: the alarm task's countdown timer ----
  // The timer's function behind a menu action of the "Alarms" tab. Default:
  // null (no timer is built; the alarm task registers no such line).
  MENU_FUNCTION (*alarmTimerMenuAction)(ALARM_TIMER_ACTION eAction);
  // TRUE while the timer's set-up dialog is open (keys then go to the timer
  // when no alarm is in front). Default: FALSE (no dialog).
  BOOLEAN (*alarmTimerSetupOpen)();
  // T_ALARM_bHandleTimerKey: a key of the timer's dialog or warning; TRUE
  // when the timer took it. Default: FALSE (the alarm task handles the key
  // as it does for any alarm).
  BOOLEAN (*alarmTimerHandleKey)(const MSG_KEY_CHANGE* pMsg);
  // Loads the countdown length "STAW" (seconds, 0 when absent) at the alarm
  // task's start. Default: nothing kept.
  void (*alarmTimerLoad)(U32 u32Seconds);
  // Stops the countdown at a factory reset ("STAW" is already 0). Default:
  // nothing counts.
  void (*alarmTimerStop)();
  // ---- Start-up ----
  // Starts a task of the roster (ROSTER_eStart: a disabled task is skipped,
  // an unbuilt one logged). Default: L_TASK_Start unless the command line
  // disabled the task.
  ERC (*startTask)(TASK id);
  // Starts the ADC task (ADCTASK, the sensors). Default: nothing started, 0
  // (the sensors are not built; the start-up task logs that it was not
  // started and does not wait for it).
  ERC (*startAdcTask)(TASK id);
  // S_DETECT_bTransducerConnected, the sonar's transducer detection: TRUE
  // when a sonar transducer answers. Default (until the detection lands):
  // FALSE when "fake_transducer" was given, else H_COPROC_vInitialize() and
  // TRUE when the coprocessor link is then ready.
  BOOLEAN (*transducerConnected)();
  // H_COPROC_vInitialize, which the splash calls once the model is known
  // (it starts the sonar coprocessor once). Default: that call.
  void (*coprocInitialize)();
  // The state text of the internal flash, shown in the burn-in banner.
  // Default: U_MOVINAND_pcGetMovinandStateText of
  // U_MOVINAND_eGetMovinandState(0) (read once per process).
  const char* (*flashStateText)();
  // The vector chart data's software number text and its version, shown in
  // System Status. Default: "----" and 0 (the chart engine is not built).
  const char* (*chartDataNumber)();
  U32 (*chartDataVersion)();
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
  BOOLEAN(*ASTRO_bGetSunriseSunsetTimes)
  (double dLatitude, double dLongitude, time_t nDay, time_t* pnSunrise, time_t* pnSunset);
  // ASTRO_bGetNextMoonPhase: the next moon phase (0..8) after nDay and its
  // date. Default: FALSE (no almanac).
  BOOLEAN (*ASTRO_bGetNextMoonPhase)(time_t nDay, U32* pu32Phase, time_t* pnDate);
  // ASTRO_bGetDateTomorrow: the day after nDay. Default: FALSE (no almanac).
  BOOLEAN (*ASTRO_bGetDateTomorrow)(time_t nDay, time_t* pnTomorrow);
  // T_CHART_u32SourceMode: the chart source mode of the chart panes.
  // Default: 0 (no chart task; the built-in source).
  U32 (*T_CHART_u32SourceMode)();
  // ---- Flash maintenance and setting profiles ----
  // T_CHART_vpAlloc: the chart task's image memory, which the flash
  // maintenance borrows for its compare buffers once the chart task is
  // ended (at least two 1 MiB buffers). Default: a 2 MiB block of its own,
  // taken once and kept for the life of the process (no chart task).
  void* (*T_CHART_vpAlloc)();
  // T_CHART_LAYER_vSetupDatabaseItems: completes the chart layer items from
  // "SLAY" (bForce: set "SLAY" to its default first), called after a switch
  // of the chart profile. Default: nothing (no chart task owns the layers).
  void (*T_CHART_LAYER_vSetupDatabaseItems)(BOOLEAN bForce);
};

// The table in force (never null).
const UNIT_HOOKS& UNIT_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void UNIT_vSetHooks(const UNIT_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const UNIT_HOOKS& UNIT_defaultHooks();
