// The ui area's calls up: into the readouts (info task), the navigation task
// and its manager window, the unit-conversion tables, the
// capture review, the chart engine, the start-up task and the store demo,
// all above this area or not built yet.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; a
// subsystem that lands adds its entry there. Tests install doubles
// (tests/support/hook_double.h) that start from UI_defaultHooks() and restore
// the defaults on teardown.
//
// Calls inside this area (the view task to the menu task's client calls, the
// menu task to the view and keyboard tasks, the dialogs, the view and
// view-key tasks to the views menu) are not hooks: they are called directly.
#pragma once

#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"
#include "ui/u_view.h"

// The name buffers of the menu that the navigation task's copies fill.
enum MENU_NAV_SLOT : U32 {
  MENU_NAV_CURSORED_ROUTE_0 = 0,  // .. 4: the cursored route list
  MENU_NAV_LAST_SAVED_ROUTE = 5,
  MENU_NAV_CURRENT_TRAVELING_ROUTE = 6,
  MENU_NAV_LAST_CREATED_WAYPOINT = 7,
  MENU_NAV_CURSOR_WAYPOINT = 8,
};

struct UI_HOOKS {
  // ---- Readouts (info task) ----
  // T_INFO_u32XOrigin: the left edge of the drawing area right of the
  // data-box column. Default: 0 (no readouts are shown while the info task
  // is not built).
  U32 (*T_INFO_u32XOrigin)();
  // T_INFO_bFCIDNonZero: TRUE when the item's value is not 0. Default: reads
  // the item from the system database as a U32 (FALSE when it does not
  // exist or is not valid).
  BOOLEAN (*T_INFO_bFCIDNonZero)(FOURCHARID fcid);
  // T_INFO_nBoxWidth_SonarView / T_INFO_nBoxWidth_TrackChartView: the width
  // of the data-box column of the sonar (or chart-plus) views between two
  // rows. Default: 0 (no data-box column is shown).
  S32 (*T_INFO_nBoxWidth_SonarView)(S32 nMinY, S32 nMaxY);
  S32 (*T_INFO_nBoxWidth_TrackChartView)(S32 nMinY, S32 nMaxY);
  // T_INFO_u8ConvertAlphaVector: the alpha of a readouts' alpha vector.
  // Default: its lowest byte (0x333333 gives 51).
  U8 (*T_INFO_u8ConvertAlphaVector)(U32 u32AlphaVector);
  // T_INFO_u32GetVelmaroOverlayColor: the overlay colour of a view and its
  // outline colour. Default: the normal colours, black (colour-table entry
  // 32) with a white outline (entry 35).
  U32 (*T_INFO_u32GetVelmaroOverlayColor)(LAYER_ID eView, U32* pu32ColorOutline);

  // ---- Navigation task ----
  // T_NAV_bIsMyInstrumentView. Default: FALSE (no chart-instrument view exists).
  BOOLEAN (*T_NAV_bIsMyInstrumentView)(LAYER_ID layer);
  // T_NAV_bIsMyBirdsEyeCursorView. Default: FALSE (no bird's-eye view exists).
  BOOLEAN (*T_NAV_bIsMyBirdsEyeCursorView)(LAYER_ID layer);
  // T_NAV_vUnRegisterSnapshotPreviewLayer. Default: nothing (no preview exists).
  void (*T_NAV_vUnRegisterSnapshotPreviewLayer)();
  // T_NAV_vClearGoToMenu. Default: nothing (no go-to menu exists).
  void (*T_NAV_vClearGoToMenu)();
  // T_NAV_vCopyRoute of the route at an index of the store into the menu's
  // name buffer `slot`; returns the route's name. Default: nothing copied,
  // the empty name (no route store exists).
  const char* (*T_NAV_pcCopyRoute)(U32 u32Index, MENU_NAV_SLOT slot);
  // T_NAV_vCopyWaypoint into `slot`; returns the waypoint's name and sets
  // *ppIcon to its large icon. Default: nothing copied, the empty name, the
  // icon left alone.
  const char* (*T_NAV_pcCopyWaypoint)(U32 u32Index, MENU_NAV_SLOT slot, const ICON** ppIcon);
  // T_NAV_vGoToWaypointInMenu. Default: nothing (no navigation task).
  void (*T_NAV_vGoToWaypointInMenu)(MENU_PRIORITY priority);
  // T_NAV_bGPSDetected. Default: FALSE (no navigation task).
  BOOLEAN (*T_NAV_bGPSDetected)();
  // T_NAV_GROUP_vShutdown (navigation manager window). Default: nothing
  // (no manager window exists).
  void (*T_NAV_GROUP_vShutdown)();

  // ---- Unit conversion ----
  // dConvertFromInternal and dConvertToInternal of a value of an item type
  // in a display unit. Default: the value unchanged (no conversion table is
  // built; values stay in their internal unit).
  double (*dConvertFromInternal)(double value, DATA_TYPE type, UNIT_TYPE units);
  double (*dConvertToInternal)(double value, DATA_TYPE type, UNIT_TYPE units);

  // ---- Capture review ----
  // T_VIEW_vStopPlayback: stops a running playback; outside playback only
  // the bad key click. Default: the bad key click (no playback exists).
  void (*T_VIEW_vStopPlayback)();
  // T_VIEW_vResetViewScreenshot: releases the full-image page of the capture
  // review. Default: nothing (no page is ever held).
  void (*T_VIEW_vResetViewScreenshot)();

  // ---- Chart engine ----
  // U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber: the minor number
  // of the chart engine's current base-map data. Default: 0 (no chart
  // engine: the product name is shown without a number).
  U32 (*U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber)();
  // U_CHART_GENERIC_u32GetUpdateMapdataPercent: progress of a base-map
  // update in percent. Default: 0 (no update runs without the chart engine).
  U32 (*U_CHART_GENERIC_u32GetUpdateMapdataPercent)();

  // ---- Start-up task ----
  // T_STARTUP_vRemoveQuickConfigMenu. Default: what that call does for the
  // menus (T_MENU_vRemoveQuickConfigMenu: the quick set-up layer removed,
  // its keys given back).
  void (*T_STARTUP_vRemoveQuickConfigMenu)();
  // T_POS_vUserActivity (store demo), told of user activity before the
  // events of a keyboard poll are routed. Default: nothing (the store demo
  // is not built).
  void (*T_POS_vUserActivity)();
};

// The table in force (never null).
const UI_HOOKS& UI_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void UI_vSetHooks(const UI_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const UI_HOOKS& UI_defaultHooks();
