// The ui area's calls up: into the readouts (info task), the navigation task
// and its manager window, the unit-conversion tables, the card task's
// capture list and playback, the sonar menus, the chart engine and the
// start-up task, all above this area or not built yet.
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
#include <ctime>

#include "ui/u_capture.h"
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
  // T_INFO_u32NavigationBarHeight: the rows the readouts' navigation bar
  // takes along the bottom edge (the man-overboard bar), which the
  // notification banner stacks above. Default: 0 (no readouts draw a bar).
  U32 (*T_INFO_u32NavigationBarHeight)();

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

  // ---- Card task: the capture list and playback (capture review) ----
  // T_MMC_u32ThumbNailsInList: the number of captures on the cards.
  // Default: 0 (no card task: the list is empty).
  U32 (*T_MMC_u32ThumbNailsInList)();
  // T_MMC_eFindFirstThumbNail / Last (and the screenshot-only ...Image
  // forms): the first or last capture's name (a name block) and 1-based
  // position. Default: THUMBNAIL_NONE, outputs untouched.
  THUMBNAIL_TYPE (*T_MMC_eFindFirstThumbNail)(char* pcNameOut, U32* pu32Position);
  THUMBNAIL_TYPE (*T_MMC_eFindLastThumbNail)(char* pcNameOut, U32* pu32Position);
  THUMBNAIL_TYPE (*T_MMC_eFindFirstThumbNailImage)(char* pcNameOut, U32* pu32Position);
  THUMBNAIL_TYPE (*T_MMC_eFindLastThumbNailImage)(char* pcNameOut, U32* pu32Position);
  // T_MMC_eFindNextThumbNail / Previous (and the ...Image forms): the capture
  // after or before the named one; either output may be null. Default:
  // THUMBNAIL_NONE, outputs untouched.
  THUMBNAIL_TYPE (*T_MMC_eFindNextThumbNail)(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
  THUMBNAIL_TYPE (*T_MMC_eFindPreviousThumbNail)(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
  THUMBNAIL_TYPE (*T_MMC_eFindNextThumbNailImage)(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
  THUMBNAIL_TYPE (*T_MMC_eFindPreviousThumbNailImage)(const char* pcCurrent, char* pcNameOut, U32* pu32Position);
  // T_MMC_eFindLatestThumbnail: the newest capture of a type. Default:
  // THUMBNAIL_NONE.
  THUMBNAIL_TYPE (*T_MMC_eFindLatestThumbnail)(char* pcNameOut, THUMBNAIL_TYPE eType, U32* pu32Position);
  // T_MMC_bOpenPlaybackFile: opens a recording's beam files for playback.
  // Default: FALSE (nothing can be played).
  BOOLEAN (*T_MMC_bOpenPlaybackFile)(BOOLEAN bOpen, const char* pcFileName);

  // ---- Sonar: the transducer menus a played recording changes ----
  // S_TRANSDUCER_vUpdateChirpFreqMenu. Default: nothing (no sonar menus).
  void (*S_TRANSDUCER_vUpdateChirpFreqMenu)();
  // S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu / SI / 360, with the
  // transducer word of 'YST2', 'YST3', 'YST4'. Default: nothing.
  void (*S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu)(U32 u32Transducer);
  void (*S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu)(U32 u32Transducer);
  void (*S_TRANSDUCER_vUpdateChirpImaging360FreqMenu)(U32 u32Module);
  // Removes the imaging-frequency lines from the main menu's "Sonar" tab
  // while a recording plays. Default: nothing (no "Sonar" tab).
  void (*S_TRANSDUCER_vRemoveImagingFrequencyMenus)();

  // ---- Texts of the capture review's information panel ----
  // T_INFO_vFormatTime: time and date texts (each at least 40 bytes, in
  // the language's form).
  // Default: empty texts (the rows are left out).
  void (*T_INFO_vFormatTime)(time_t nTime, BOOLEAN bIncludeSeconds, BOOLEAN bIncludeAMPM, char* sTime, char* sDate,
                             BOOLEAN* pbBlinkStateOn);
  // A Mercator-metre point as latitude and longitude texts (each at least
  // 68 bytes) in the chart datum 'SDTM' and the format 'SIPF' (nv_MeterToDegr,
  // WGS84_2_Datum, U_NAV_vFormatPosition). Default: empty texts.
  void (*U_NAV_vFormatMercatorPosition)(S32 s32X, S32 s32Y, char* sLatitude, char* sLongitude);

  // ---- Navigation task ----
  // T_NAV_vHandleMarkKey: the MARK key's waypoint. Default: one log line
  // (no navigation task to make a waypoint).
  void (*T_NAV_vHandleMarkKey)();

  // ---- Chart engine: the store demo ----
  // U_CHART_GENERIC_vSetPOSMode: the lake-chart demo display on or off.
  // Default: nothing (no chart engine).
  void (*U_CHART_GENERIC_vSetPOSMode)(BOOLEAN bPOSMode);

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
  // T_STARTUP_vRegisterSplashScreen / T_STARTUP_vUnRegisterSplashScreen:
  // the splash view behind the store demo. Default: nothing (no splash).
  void (*T_STARTUP_vRegisterSplashScreen)();
  void (*T_STARTUP_vUnRegisterSplashScreen)();
};

// The table in force (never null).
const UI_HOOKS& UI_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void UI_vSetHooks(const UI_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const UI_HOOKS& UI_defaultHooks();
