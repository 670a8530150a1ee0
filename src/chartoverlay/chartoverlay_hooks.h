// The navigation overlay's calls up and across: into the 3-D chart view (its
// task is not built yet) and up into the navigation edit dialogs, which own
// the drawing and measuring of waypoint, route and track names; into the live
// depth map (shared-tile frames, its colour bar) and the navigation manager
// (visible waypoint groups); into the almanac for the info boxes.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from CHARTOVERLAY_defaultHooks() and restore
// the defaults on teardown.
#pragma once

#include "chart/nav_view_info.h"
#include "chartoverlay/cfs_card_location.h"
#include "graphics/g_font_def.h"
#include "graphics/tsdisplay.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"
#include "vendorkit/vendor_kit_geometry.h"

// The callbacks a lake list dialog calls with the chosen entry: an index of
// the lake-chart list, or of the fishing-data list.
using LAKE_LIST_SELECT_FUNCTION = void (*)(U32 nIndex);
using CG_LAKE_LIST_SELECT_FUNCTION = void (*)(S32 s32Index);

// The live map's prompts (the live-mapping task shows them; its menus ask
// for the first two).
enum MWL_MESSAGES : U32 {
  NO_MESSAGE = 0,
  MWL_CARD_LOCKED = 1,
  MWL_CARD_REMOVED = 2,
  MWL_OVERWRITE_CONFIRM = 3,
  MWL_INTERNAL_LIMIT_REACHED = 4,
  MWL_SAVE_LOCATION_CHANGE = 5,
};

struct CHARTOVERLAY_HOOKS {
  // ---- The 3-D chart view ----
  // T_CHART_3D_bGetCopyOfActiveNVIAndDisplay: copies the last finished 3-D
  // frame's view description and renderer state (the 3-D chart task fills
  // them); FALSE when there is no such frame. Default: FALSE, both left as
  // they are (no 3-D view).
  BOOLEAN (*T_CHART_3D_bGetCopyOfActiveNVIAndDisplay)(NAV_VIEW_INFO* pNVI, tsDisplay* pDisplay);
  // T_CHART_3D_vProjectPoint: replaces a centre-relative point (Mercator
  // metres) at an altitude by its pane pixel through the given renderer
  // state (null: the 3-D view's own). Default: nothing (the point is left as
  // it is; no 3-D view to project into).
  void (*T_CHART_3D_vProjectPoint)(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                                   tsDisplay* pDisplay);
  // T_CHART_3D_bIn3DView: a centre-relative point passes the clip planes of
  // the mask (8 right, 4 left, 0x12 back, 0x7F all; 0 the horizon alone).
  // Default: FALSE (no 3-D view, nothing visible in it).
  BOOLEAN (*T_CHART_3D_bIn3DView)(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI);
  // T_CHART_3D_bClipLineTo3DView: clips a centre-relative segment in place to
  // the visible ground; FALSE when nothing of it is visible. Default: FALSE,
  // both ends left as they are.
  BOOLEAN (*T_CHART_3D_bClipLineTo3DView)(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);

  // ---- The navigation edit dialogs ----
  // T_NAV_EDIT_vRenderWyptRteTrkName: draws a waypoint, route or track name
  // at the anchor, whole or not at all. Default: the byte name drawn with the
  // font as plain text: the anchor's y raised by 3, nothing drawn when the
  // anchor lies outside the clip rectangle or the name would end right of it.
  void (*T_NAV_EDIT_vRenderWyptRteTrkName)(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont,
                                           BYTE* pString);
  // T_NAV_EDIT_vRenderWyptRteTrkNameCopies: draws a name at each anchor in
  // turn with its colour, as that many T_NAV_EDIT_vRenderWyptRteTrkName
  // calls would (an outlined name's four copies and its fill), the name
  // converted and measured once and its copies put at once. Default: each
  // copy through the table's T_NAV_EDIT_vRenderWyptRteTrkName, each with a
  // copy of the name's buffer (u32StringBytes, at most 256 of them) of its
  // own, and at once while that is its default.
  void (*T_NAV_EDIT_vRenderWyptRteTrkNameCopies)(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies,
                                                 const FONT_DEF* pFont, const BYTE* pString, U32 u32StringBytes);
  // T_NAV_EDIT_u32GetWidthWaypointName: the pixel width of a name. Default:
  // the width of the text in the font.
  U32 (*T_NAV_EDIT_u32GetWidthWaypointName)(const FONT_DEF* pFont, const BYTE* pString);
  // T_NAV_EDIT_u32GetWidthChineseWypt: the width of a fixed waypoint name
  // given by its id in the current language. Default: 2 (the width of an id
  // that no table holds).
  U32 (*T_NAV_EDIT_u32GetWidthChineseWypt)(const FONT_DEF* pFont, U16 u16Id);

  // ---- The live depth map's shared tiles and colour bar ----
  // U_SOCIALDATAMNG_bDisplayChartTiles: whether the frames of the shared
  // tiles are shown at this scale (pixels per 2^20 Mercator metres).
  // Default: FALSE (no shared tiles, no frames).
  BOOLEAN (*U_SOCIALDATAMNG_bDisplayChartTiles)(S32 nPixelsPerMMM);
  // U_SOCIALDATAMNG_s32EnumerateChartTiles: starts enumerating the shared
  // tiles that cover an area (degrees) and returns their count. Default: 0
  // (no tiles).
  S32 (*U_SOCIALDATAMNG_s32EnumerateChartTiles)(double dLatMin, double dLatMax, double dLonMin, double dLonMax);
  // U_SOCIALDATAMNG_u32GetNextChartTile: the next tile's bounds (degrees)
  // and its flag word: bit 0 last tile, bit 1 draw the tile, bit 2 draw its
  // left edge, bit 3 draw its top edge. Default: 1 (the last tile, nothing
  // drawn), the bounds left as they are.
  U32 (*U_SOCIALDATAMNG_u32GetNextChartTile)(double* pdLatMin, double* pdLatMax, double* pdLonMin,
                                              double* pdLonMax);
  // T_NAV_vRenderMWLColorBar: draws the live map's depth colour bar of the
  // main pane (FALSE) or the right pane (TRUE) into pNVI->pBitmap. Default:
  // nothing (no bar).
  void (*T_NAV_vRenderMWLColorBar)(NAV_VIEW_INFO* pNVI, BOOLEAN bRightPane);

  // ---- The navigation manager window ----
  // T_NAV_GROUP_bCheckWaypointIsInVisibleGroup: TRUE when the waypoint of
  // this index lies in a visible group. Default: TRUE for an index below
  // 3000 (every waypoint is shown), FALSE from 3000 (no such waypoint).
  BOOLEAN (*T_NAV_GROUP_bCheckWaypointIsInVisibleGroup)(U32 u32Index);

  // ---- The chart task's layer selection and lake list (other sources) ----
  // T_CHART_SELECT_vSetupMenuBase, ..vSetupMenuOverlayMain,
  // ..vSetupMenuOverlayExpress: open the base layer list, the main pane's
  // overlay list, the right pane's overlay list (menu actions). Default:
  // nothing opens (no layer selection).
  void (*T_CHART_SELECT_vSetupMenuBase)();
  void (*T_CHART_SELECT_vSetupMenuOverlayMain)();
  void (*T_CHART_SELECT_vSetupMenuOverlayExpress)();
  // U_CHART_GENERIC_nLakeListGetNumberOfRecords: the records of the
  // lake-chart card's lake list (0: the first list). Default: 0 (no records).
  S32 (*U_CHART_GENERIC_nLakeListGetNumberOfRecords)(S32 nList);

  // ---- The navigation edit dialogs' lake lists ----
  // T_NAV_EDIT_bSelectLakeListSetup: opens the lake-chart lake list dialog,
  // which calls pSelect with the chosen index; pConfirmation (null: none)
  // and pTitle are its texts. FALSE when there is no list to show. Default:
  // FALSE (no list, so the caller says "Lake List Empty").
  BOOLEAN (*T_NAV_EDIT_bSelectLakeListSetup)(LAKE_LIST_SELECT_FUNCTION pSelect, MENU_TITLE pConfirmation,
                                             MENU_TITLE pTitle);
  // T_NAV_EDIT_bSelectCGLakeListSetup: the same for the fishing-data lake
  // list. Default: FALSE (no list).
  BOOLEAN (*T_NAV_EDIT_bSelectCGLakeListSetup)(CG_LAKE_LIST_SELECT_FUNCTION pSelect, MENU_TITLE pConfirmation,
                                               MENU_TITLE pTitle);
  // T_NAV_vCopyLakeListPoint: the lake's point (Mercator metres) and the
  // chart scale that shows it. Default: nothing (no list): both left as they
  // are.
  void (*T_NAV_vCopyLakeListPoint)(U32 nIndex, POINT* ppt, S32* pnChartScale);

  // ---- The fishing-spot search ----
  // T_CATCH_SIGNAL_vSetupCatchSignalMenu: loads that lake of the
  // fishing-data list and builds its menus. Default: nothing (no lake).
  void (*T_CATCH_SIGNAL_vSetupCatchSignalMenu)(U32 u32Index);
  // Cfs_IsLakeLoaded: a fishing-data lake is loaded. Default: FALSE (no lake
  // loaded).
  BOOLEAN (*Cfs_IsLakeLoaded)();
  // vGetCfsStatus: the loaded lake's name (a text of at most u32NameSize
  // bytes with its end), whether it is loading and whether a search runs.
  // Default: an empty name, neither (nothing loaded).
  void (*vGetCfsStatus)(char* pLakeName, U32 u32NameSize, BOOLEAN* pbLoading, BOOLEAN* pbSearching);
  // U_CFS_s32ExistingLakeIndex: the index of the named lake in the
  // fishing-data list at or after s32Index + 1, negative when absent.
  // Default: -1 (not found).
  S32 (*U_CFS_s32ExistingLakeIndex)(char* cNewLake, S32 s32Index);
  // U_CFS_bLoadLakeList: loads the fishing-data lake list from a slot or
  // both; TRUE when it loaded. Default: FALSE (nothing loaded).
  BOOLEAN (*U_CFS_bLoadLakeList)(CFS_CARD_LOCATION eCardLocation);

  // ---- The almanac (tides and astronomy), for the info boxes ----
  // ASTRO_bGetSunriseSunsetTimes: at a position (degrees) on a date (year,
  // month 1..12, day 1..31) in a time zone (hours; the boxes pass 0 and get
  // UTC), the hour and minute of sunrise, of sunset and of the next sunrise.
  // TRUE when the almanac gives the times. Default: FALSE, nothing stored
  // (no almanac: the sunrise and moon boxes draw nothing).
  BOOLEAN (*ASTRO_bGetSunriseSunsetTimes)
  (double dLatitude, double dLongitude, S32 nYear, S32 nMonth, S32 nDay, double dTimeZone, S32* pnRiseHour,
   S32* pnRiseMinute, S32* pnSetHour, S32* pnSetMinute, S32* pnNextRiseHour, S32* pnNextRiseMinute);
  // ASTRO_bGetMoonPhaseDates: the same position, date and zone; the month
  // and day of the next new moon, full moon, first quarter and last
  // quarter. TRUE when computed. Default: FALSE, nothing stored (no
  // almanac).
  BOOLEAN (*ASTRO_bGetMoonPhaseDates)
  (double dLatitude, double dLongitude, S32 nYear, S32 nMonth, S32 nDay, double dTimeZone, S32* pnNewMonth,
   S32* pnNewDay, S32* pnFullMonth, S32* pnFullDay, S32* pnFirstMonth, S32* pnFirstDay, S32* pnLastMonth,
   S32* pnLastDay);

  // ---- The live depth map's menus and the AIS menu ----
  // U_SOCIALDATAMNG_bHasSocialData: shared (community) map tiles are
  // present. Default: FALSE (no shared data, so no shared-data items).
  BOOLEAN (*U_SOCIALDATAMNG_bHasSocialData)();
  // U_LIVEMAPPER_vDeleteDataAndRefresh: deletes the recorded points inside
  // the circle (degrees, diameter in metres) and asks for a new map when any
  // went. Default: nothing deleted (no recorded data).
  void (*U_LIVEMAPPER_vDeleteDataAndRefresh)(double dLat, double dLong, double dDiameter);
  // T_MAPWEAVER_LIVE_vAddMessage: shows a live-mapping prompt. Default: one
  // log line naming the prompt, nothing shown.
  void (*T_MAPWEAVER_LIVE_vAddMessage)(MWL_MESSAGES eMessage);
  // T_NAV_vRebuildMWLOverlays: zeroes the sequence numbers of both panes'
  // depth and bottom-type overlays and raises the map generator's update
  // flags, so that the next chart frame redraws them from the data.
  // Default: nothing (no live-map overlays to rebuild).
  void (*T_NAV_vRebuildMWLOverlays)();
  // T_CHART_INFO_vAddNearestTargetVessel: the chart-information window's
  // nearest-AIS-target entry. Default: nothing (no such window).
  void (*T_CHART_INFO_vAddNearestTargetVessel)();
};

// The table in force (never null).
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void CHARTOVERLAY_vSetHooks(const CHARTOVERLAY_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_defaultHooks();
