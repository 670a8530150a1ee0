// The chart area's calls up and across: into the chart sources not built yet
// (the lake-chart source and its library, the in-house engine) and up into
// the navigation overlay, the live map and the fishing-spot search.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from CHART_defaultHooks() and restore the
// defaults on teardown.
#pragma once

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "chart/u_chart_cache.h"
#include "graphics/tsdisplay.h"
#include "vendorkit/ch2_chart.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

struct ais_DeviceInfo;

struct CHART_HOOKS {
  // ---- Lake-chart source ----
  // U_CHART_GENERIC_vChartCardOpen: switches to the lake-chart library on
  // entry u32Index of the chart layer list (after closing the current
  // source). Default: nothing opened (the mode stays what the close left).
  void (*chartCardOpenShoalcraft)(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN bBaseMap);
  // A lake-chart instance is open. Default: FALSE (no lake-chart source).
  BOOLEAN (*shoalcraftInstanceOpen)();
  // U_CHART_GENERIC_vRenderChart_Shoalcraft: renders the view into
  // pNVI->pBitmap with the open lake-chart instance (bRight: the second
  // pane's settings). Default: CHART_STOPPED, nothing drawn.
  ERRORCODE (*renderChartShoalcraft)(NAV_VIEW_INFO* pNVI, BOOLEAN bRight);
  // The lake-chart close: destroys the instance, clears the layer list's
  // path id, the palette, the private heap and the object-text enumeration.
  // Default: nothing (no instance is ever open).
  void (*closeShoalcraft)();
  // No entry for ClSCFPilotInit: the library's contour-track start
  // (lakechart/cl_interface.h) is built, and the lake-chart source's
  // contour-track start calls it directly.
  // The fishing-data lake list, which the lake-list queries of any list type
  // but 0 forward to: U_CFS_u32NumberOfRecords (default: 0, no list),
  // U_CFS_bIsRecordValid (default: FALSE), U_CFS_pGetLakeName (default:
  // null).
  U32 (*U_CFS_u32NumberOfRecords)();
  BOOLEAN (*U_CFS_bIsRecordValid)(U32 u32Index);
  char* (*U_CFS_pGetLakeName)(U32 u32Index);

  // ---- In-house engine source ----
  // U_CHART_GENERIC_bHasTovrineData: in-house map data are present.
  // Default: FALSE (no engine).
  BOOLEAN (*hasTovrineData)();
  // Asks for a map-data re-initialisation at the next in-house render
  // (bAddMapData). Default: nothing.
  void (*requestTovrineMapData)();
  // U_CHART_GENERIC_vRenderChart_Tovrine: renders the view with the engine;
  // *pRenderingPercentage carries the previous completion in and the new
  // one out. Default: CHART_STOPPED, nothing drawn, the percentage as it was.
  ERRORCODE (*renderChartTovrine)(NAV_VIEW_INFO* pNVI, BOOLEAN bRight, S32* pRenderingPercentage);
  // vCloseDuzChart: releases the engine's view and render states. Default:
  // nothing (nothing open).
  void (*closeTovrine)();

  // ---- Navigation overlay ----
  // T_NAV_pGetScaleBarLengths: the scale-bar row of a scale step for the
  // user's distance unit. Default: null (no row, no bar).
  const SCALE_BAR_LENGTHS* (*T_NAV_pGetScaleBarLengths)(S32 nChartScale);

  // ---- Live map ----
  // T_NAV_bWillRenderMWLColorBar: the live-map colour bar will be drawn
  // beside the right-hand scale bar. Default: FALSE.
  BOOLEAN (*T_NAV_bWillRenderMWLColorBar)();

  // ---- The chart layer list's call into the fishing-spot search ----
  // U_CFS_bIsCatchSignalCard: the card in the slot carries fishing data.
  // Default: FALSE (no fishing data).
  BOOLEAN (*U_CFS_bIsCatchSignalCard)(U32 u32DeviceNum);
  // ---- Chart cards: the in-house engine's card flags (source not built
  // yet) ----
  // U_CHART_GENERIC_bHasTovrineBasemap / ..bHasTovrineMap: the in-house
  // basemap (detail map) flag of "/mnt/mmc0/" or "/mnt/mmc1/". Default: FALSE.
  BOOLEAN (*hasTovrineBasemap)(char* pcPath);
  BOOLEAN (*hasTovrineMap)(char* pcPath);
  // U_CHART_GENERIC_bIsChartCardValid_TovrineChartData: the engine's map-data
  // check. Default: FALSE (no map data).
  BOOLEAN (*tovrineChartDataValid)();
  // ---- The chart pane's neighbours: navigation overlay, live map, fishing
  // spots ----
  // T_NAV_vDrawChartOverlay: the navigation overlay (boat, cursor, tracks,
  // waypoints, routes) over a chart pane. Default: nothing drawn.
  void (*T_NAV_vDrawChartOverlay)(NAV_VIEW_INFO* pNVI, BOOLEAN bRenderCursorWaypoint, BOOLEAN bLeftPane);
  // T_NAV_vDrawChartTwrSelected: the selected tracks, waypoints and routes
  // over the pop-up chart. Default: nothing drawn.
  void (*T_NAV_vDrawChartTwrSelected)(NAV_VIEW_INFO* pNVI, U16* pTwrItemsToShow);
  // T_NAV_vRenderMWL: the live depth map into a chart image; sets the pane's
  // live-map state (T_CHART_s32HasMapWeaverOnChartImage...). Default:
  // nothing drawn, the state left at 0.
  void (*T_NAV_vRenderMWL)(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, int ChartRelativeCenterX, int ChartRelativeCenterY,
                           int s32ScreenClipXLeft, int s32ScreenClipYBottom, int s32ScreenClipWidth,
                           int s32ScreenClipHeight, BOOLEAN bLeftPane);
  // U_LIVEMAPPER_bIsRecordingOn: live depth recording is on. Default: FALSE.
  BOOLEAN (*U_LIVEMAPPER_bIsRecordingOn)();
  // U_LIVEMAPPER_vUpdateChartCenterPosition: where the chart is centred;
  // TRUE when a re-map was asked for. Default: ignored (FALSE).
  BOOLEAN (*U_LIVEMAPPER_vUpdateChartCenterPosition)(double dLat, double dLong);
  // U_MAPGENERATOR_bSetMwlUpdated: raises the live-map data-changed flag.
  // Default: nothing raised (FALSE).
  BOOLEAN (*U_MAPGENERATOR_bSetMwlUpdated)();
  // Cfs_bRenderOverlay: the fishing-spot overlay has something newer than
  // sequence number s32SequenceNo to draw. Default: FALSE.
  BOOLEAN (*Cfs_bRenderOverlay)(S32 s32SequenceNo);
  // T_Cfs_vRenderCfsOverlay: draws the fishing spots of the Mercator box
  // (left, bottom, right, top) into a chart image centred on (cx, cy);
  // stores the sequence number drawn. Default: nothing drawn.
  void (*T_Cfs_vRenderCfsOverlay)(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, S32 cx, S32 cy, S32 left, S32 bottom,
                                  S32 right, S32 top, S32* ps32SequenceNo);
  // ---- The chart task's calls into the chart layer list, the lake-chart
  // source, the in-house engine and the navigation overlay's menus (not
  // built yet) ----
  // U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath: points the open
  // lake-chart instance at entry s32Index of the chart layer list; TRUE when
  // done. Default: FALSE (no lake-chart library, nothing opened).
  BOOLEAN (*U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath)(S32 s32Index, U32 nMapX, U32 nMapY);
  // U_CHART_GENERIC_u32InitTovrineLibrary. Default: 0, nothing done.
  U32 (*U_CHART_GENERIC_u32InitTovrineLibrary)();
  // U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath: scans a folder
  // for an in-house basemap and records it. Default: FALSE (no in-house
  // data).
  BOOLEAN (*U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath)(char* cPath);
  // The recorded basemap of a card slot ("/mnt/mmc0/", "/mnt/mmc1/"): its
  // part, minor version and software number. Defaults: 0 (none recorded).
  U32 (*U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber)(char* cPath);
  U32 (*U_CHART_GENERIC_u32GetTovrineDataBasemapVersionNumber)(char* cPath);
  U32 (*U_CHART_GENERIC_u32GetTovrineDataBasemapSoftwareNumber)(char* cPath);
  // The same numbers of the flash's basemap. Defaults: 0 (none recorded).
  U32 (*U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber)();
  U32 (*U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber)();
  U32 (*U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber)();
  // U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber: the part number a
  // basemap must carry. Default: 590843, the engine's constant.
  S32 (*U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber)();
  // U_CHART_GENERIC_u32InitUpdateMapdata: readies a basemap update.
  // Default: 0, nothing readied.
  U32 (*U_CHART_GENERIC_u32InitUpdateMapdata)();
  // T_NAV_vRegisterChartDetailMenuItem: registers the chart detail level
  // selector ("SCDL"). Default: nothing registered.
  void (*T_NAV_vRegisterChartDetailMenuItem)();
  // ---- The background render's calls into the lake-chart library, the
  // chart layer list and the in-house engine (sources not built yet) ----
  // U_CHART_GENERIC_vGetCurrentPathName: the current card path name (up to
  // 8 characters and its end) into pcName. Default: "" (no card path).
  void (*currentPathName)(char* pcName);
  // U_CHART_GENERIC_bSetTovrineGPSTimeInSec: hands the engine the GPS time;
  // TRUE when time-dependent content changed. Default: FALSE (no engine).
  BOOLEAN (*setTovrineGPSTime)(U32 u32Seconds);
  // ---- The perspective views' neighbours: the navigation overlay in
  // perspective, the 3-D view's geometry and the 3-D chart task (not built
  // yet) ----
  // T_NAV_vDrawHighwayOverlay: the navigation objects (rings, grid, circles,
  // route, tracks, waypoints, AIS targets, boat arrow) in the perspective of
  // pNVI. Default: nothing drawn.
  void (*T_NAV_vDrawHighwayOverlay)(NAV_VIEW_INFO* pNVI);
  // T_NAV_vDrawHighwayCompass: the heading scale across the perspective
  // view. Default: nothing drawn.
  void (*T_NAV_vDrawHighwayCompass)(NAV_VIEW_INFO* pNVI);
  // T_CHART_3D_bIn3DView: a centre-relative point passes the clip planes of
  // the mask (8 right, 4 left, 0x12 back, 0x7F all; 0 the horizon alone).
  // Default: FALSE (no 3-D view, nothing visible in it).
  BOOLEAN (*T_CHART_3D_bIn3DView)(const POINT* ppt, U32 u32ClipMask, NAV_VIEW_INFO* pNVI);
  // T_CHART_3D_vProjectPoint: replaces a centre-relative point at an
  // altitude by its pane pixel (null display: the 3-D view's own). Default:
  // nothing (the point is left as it is).
  void (*T_CHART_3D_vProjectPoint)(POINT* ppt, S32 nAltitude, POINT* pptOffsetCenterMM, POINT* pptDataOrigin,
                                   tsDisplay* pDisplay);
  // T_CHART_3D_bClipLineTo3DView: clips a centre-relative segment in place
  // to the visible ground. Default: FALSE, both ends left as they are.
  BOOLEAN (*T_CHART_3D_bClipLineTo3DView)(POINT* ppt0, POINT* ppt1, GP_ROTCONTEXT* pRotContext, NAV_VIEW_INFO* pNVI);
  // T_CHART_3D_vSetColor: the 3-D renderer's drawing colour. Default:
  // nothing.
  void (*T_CHART_3D_vSetColor)(COLOR nColor);
  // T_CHART_3D_bDrawClippedLine: a 3-D line between two centre-relative
  // points at altitudes; TRUE when drawn. Default: FALSE, nothing drawn.
  BOOLEAN (*T_CHART_3D_bDrawClippedLine)(POINT* ppt1, S32 nAlt1, POINT* ppt2, S32 nAlt2, NAV_VIEW_INFO* pNVI);
  // T_CHART_3D_vGetTilesInCurrentDataset: the tile bounds of the open 3-D
  // dataset and their count. Default: count 0, bounds null (no dataset).
  void (*T_CHART_3D_vGetTilesInCurrentDataset)(BOX_BOUNDS** ppBounds, int* pnCount);
  // ---- The chart-object information window's calls into the navigation
  // overlay's AIS menu and the navigation edit dialogs ----
  // T_NAV_bIsAISAvailable: the unit has seen AIS data. Default: FALSE (no
  // AIS target is looked for at the window's set-up).
  BOOLEAN (*T_NAV_bIsAISAvailable)();
  // T_NAV_vDrawScrollTab: the scroll mark under a list, anchored at its
  // lower-left corner, u32Width wide, with the up and down arrows asked for.
  // Default: nothing drawn.
  void (*T_NAV_vDrawScrollTab)(BITMAP* pBitmap, const POINT* pAnchor, U32 u32Width, BOOLEAN bUp, BOOLEAN bDown);
  // ---- The chart information task's calls into the navigation overlay's
  // lake lists and the navigation edit dialogs ----
  // T_NAV_vSelectCGLake: the "CatchSignal" entry of "Chart Info" (the
  // fishing-data lake list). Default: one log line, no list opens.
  void (*T_NAV_vSelectCGLake)();
  // T_NAV_vCursorToAisPoint: moves the chart cursor onto the AIS target and
  // makes it active. Called with RES_AIS_DATA held (the target lives in the
  // pool); lets the mutex go on every path. Default: lets it go, one log
  // line, the cursor stays.
  void (*T_NAV_vCursorToAisPoint)(ais_DeviceInfo* pAisInfo);
};

// The table in force (never null).
const CHART_HOOKS& CHART_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void CHART_vSetHooks(const CHART_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const CHART_HOOKS& CHART_defaultHooks();
