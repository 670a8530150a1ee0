// The chart area's calls up and across: into the chart sources not built yet
// (the chart layer list, the lake-chart source and its library, the in-house
// engine) and up into the navigation overlay and the live map.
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
#include "vendorkit/ch2_chart.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "vendorkit/vendor_kit_geometry.h"

// The kit's port-services table.
struct BPTABLE;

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
  // ClChartCardName: the card name from the setup file of a card folder, at
  // most len bytes; 1 on success. Default: 0, dst emptied (no library).
  S32 (*ClChartCardName)(const char* pDeviceFolder, char* dst, U32 len);
  // ClAdjustToClosestScale: the nearest scale (metres per pixel) the open
  // card offers. Default: the scale asked for (no correction).
  double (*ClAdjustToClosestScale)(double dMetresPerPixel);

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

  // ---- Source switch, for the decorations until it is built beside them ----
  // U_CHART_GENERIC_bIsPOSMode: the point-of-sale chart picture is wanted (no
  // scale bar, no grid). Default: FALSE.
  BOOLEAN (*U_CHART_GENERIC_bIsPOSMode)();
  // U_CHART_GENERIC_bIsChartTovrine: the in-house engine is the active
  // source (it draws its own grid). Default: FALSE.
  BOOLEAN (*U_CHART_GENERIC_bIsChartTovrine)();
  // ---- Chart cards: the chart layer list and the in-house engine's card
  // flags (sources not built yet), and the source switch, the layer-code
  // settings and the view choice that the card set-up calls ----
  // U_CHART_GENERIC_u32NumOfRecords: records of the chart layer list.
  // Default: 0 (no list).
  U32 (*layerRecords)();
  // U_CHART_GENERIC_eGetCardTypeFromIndex: the card kind of a record.
  // Default: UNKNOWN.
  S32 (*cardTypeFromIndex)(U32 u32Index);
  // U_CHART_GENERIC_pGetChartCacheID: the cache id of a record. Default: null.
  const char* (*chartCacheID)(U32 u32Index);
  // U_CHART_GENERIC_pGetPrefix: the two-character map prefix of a setup
  // file (its bytes 8 and 9), in storage that stays valid. Default: exactly
  // that, read from the file; null when it cannot be read.
  const char* (*setupPrefix)(char* pFile);
  // U_CHART_GENERIC_u32FirstLayerOfType: the first record of a card kind.
  // Default: 0.
  U32 (*firstLayerOfType)(S32 eType);
  // U_CHART_GENERIC_u32GetGroupingFromIndex. Default: 0.
  U32 (*groupingFromIndex)(U32 u32Index);
  // U_CHART_GENERIC_u32GetMapPickerGroups: lake groups of a map-picker
  // card. Default: 0.
  U32 (*mapPickerGroups)();
  // U_CHART_GENERIC_vFindClosestLake: base and overlay records for the boat
  // position. Default: both left as they are.
  void (*findClosestLake)(U32* pu32BaseLayer, S32* ps32OverlayLayer);
  // U_CHART_GENERIC_bHasTovrineBasemap / ..bHasTovrineMap: the in-house
  // basemap (detail map) flag of "/mnt/mmc0/" or "/mnt/mmc1/". Default: FALSE.
  BOOLEAN (*hasTovrineBasemap)(char* pcPath);
  BOOLEAN (*hasTovrineMap)(char* pcPath);
  // U_CHART_GENERIC_bIsChartCardValid_TovrineChartData: the engine's map-data
  // check. Default: FALSE (no map data).
  BOOLEAN (*tovrineChartDataValid)();
  // U_CHART_GENERIC_bIsChartCardValid: the slot's card kind ("CSL0" for 0,
  // "CSL1" otherwise) can be read and is above 0. Default: exactly that.
  BOOLEAN (*isChartCardValid)(U32 u32Device);
  // U_CHART_GENERIC_pcChartCardName: the card name of a slot. Default: null.
  char* (*chartCardName)(U32 u32Device);
  // U_CHART_GENERIC_vChartCardClose. Default: nothing (nothing open).
  void (*chartCardClose)();
  // U_CHART_GENERIC_vChartCardOpenTovrine. Default: nothing.
  void (*chartCardOpenTovrine)(U32 u32Index, U32 nMapX, U32 nMapY, BOOLEAN bBaseMap);
  // U_CHART_GENERIC_vSetChartSourceVendor. Default: nothing.
  void (*setChartSourceVendor)();
  // U_CHART_GENERIC_eGetChartSourceMode. Default: CSM_TOVRINEBASEMAP (the
  // mode before any card is opened).
  U_CHART_GENERIC_CHART_SOURCE_MODE (*chartSourceMode)();
  // T_CHART_vRegisterMapPickerMenuItem. Default: nothing.
  void (*registerMapPickerMenuItem)();
  // T_CHART_vResetLayerIndices. Default: nothing.
  void (*resetLayerIndices)();
  // T_CHART_vSetSatelliteLayer. Default: nothing.
  void (*setSatelliteLayer)(U32 u32Base, S32 s32Overlay, BOOLEAN bRight);
  // T_CHART_eChooseView: the vendor chart and zoom for a view. Default:
  // CHART_NO_VIEW (no chart fits).
  ERRORCODE (*chooseView)(CHART_FILETYPE eChartFileType, S32 nChartScale, const POINT* pptCenterMM,
                          MAPCONTEXT2* pMapContext, POINT* pptCenterRel, S32 nAllowedOverzoomLevels,
                          S32* pnSuitability, BOOLEAN* pbCovered, BOOLEAN bOldEyes);
  // ---- Layer groups, defaults and layer-code callbacks ----
  // The card queries of the chart loading (filled by the wiring from it).
  // T_CHART_READB_bIsChartCard: the card in slot `device` held vendor charts
  // at the last scan. Default: FALSE (no vendor card).
  BOOLEAN (*T_CHART_READB_bIsChartCard)(U32 device);
  // T_CHART_READB_bIsFishingChipCard: the card held a vendor fishing chip.
  // Default: FALSE.
  BOOLEAN (*T_CHART_READB_bIsFishingChipCard)(U32 device);
  // T_CHART_sGetInternalMapString: the name of the internal flash's chart.
  // Default: "Bathorix" while s_bMovinandBathorix, else "Korvel".
  const ARRAY_OF_STRING_PTRS* (*T_CHART_sGetInternalMapString)();
  // T_CHART_vRenderLatLonLines: the latitude/longitude grid over the view's
  // bitmap (bDetailed: into a detailed image). Default: nothing drawn.
  void (*T_CHART_vRenderLatLonLines)(NAV_VIEW_INFO* pNVI, BOOLEAN bDetailed);
  // The chart layer list's entry `index`: U_CHART_GENERIC_pGetLayerID, its
  // identity (default: null, no such entry); its group's display type
  // (U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex, 2 aerial; default: 0);
  // its layer type text such as "2D" (default: null).
  const void* (*U_CHART_GENERIC_pGetLayerID)(U32 index);
  U32 (*U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex)(U32 index);
  const char* (*U_CHART_GENERIC_pGetLayerType)(U32 index);
  // The kit's port tables (filled by the wiring from the kit's port calls):
  // bp_SetSiteFilters chooses the sites a table walks (default:
  // VENDOR_ERR_UNAVAILABLE, no sites); bp_GetNumberOfSites (default: 0);
  // bp_GetSiteQualifier, the kind of site iSite; bp_GetPortCoord, its
  // Mercator metres (defaults: VENDOR_ERR_UNAVAILABLE, nothing written).
  ERRORCODE (*bp_SetSiteFilters)(BPTABLE* pTable, SINT iSiteFilter, SINT iSubFilter, const void* pReserved);
  SINT (*bp_GetNumberOfSites)(const BPTABLE* pTable);
  ERRORCODE (*bp_GetSiteQualifier)(const BPTABLE* pTable, SINT iSite, SINT* piQualifier);
  ERRORCODE (*bp_GetPortCoord)(const BPTABLE* pTable, SINT iSite, POINT* pptMM);
};

// The table in force (never null).
const CHART_HOOKS& CHART_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void CHART_vSetHooks(const CHART_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const CHART_HOOKS& CHART_defaultHooks();
