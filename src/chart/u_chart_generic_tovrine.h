// The in-house vector engine as a chart source (CSM_TOVRINEBASEMAP): its map
// data (the basemap on the internal flash "/usr/torvex/Tovrine/", basemaps on
// the card slots "/mnt/mmc0/", "/mnt/mmc1/" and on the update partition
// "/mnt/mmc_ext4/") with their part, version and software numbers; the render
// that hands the engine the chart display settings of the active chart style
// before it draws; the GPS time; the chart-object, tide and current queries
// of the information window, forwarded to the engine; and the replacement of
// the embedded basemap from the update partition, with its progress.
//
// Paths are the unit's own ("/usr/torvex/Tovrine/"); the files are reached
// through the path mapping (runtime/path_map.h).
//
// Locks: the render and the object search take RES_CHART_GENERIC (71); the
// render is entered with RES_SCF_QVIMAGE (104) held (104 before 71). The
// map-data check and the scans run in the chart task without a lock; the
// flags and numbers are read without one.
//
// The basemap update runs in a child process of the card task that shares no
// memory with the unit: its progress and its "update under way" flag live in
// a shared mapping made when the program loads, so that the message box and
// the renders of the unit see them. In such a child the update takes no lock,
// writes no database item and logs straight to standard output.
#pragma once

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "graphics/g_icon.h"
#include "runtime/types.h"

// The engine's records of the tide and current texts and series
// (tovrine/DuzOrvantaInterface.h), passed through unchanged.
typedef struct tag_tovrine_info TOVRINEINFO;
typedef struct tag_tovrine_tide TOVRINETIDE;
typedef struct tag_tovrine_current TOVRINECURRENT;

// ---- Map data and versions ----

// The part number a basemap must carry to count.
inline constexpr S32 U_CHART_GENERIC_TOVRINE_BASEMAP_PART = 590843;
// The depth shading's blue palette counts the menu offers.
inline constexpr U32 U_CHART_GENERIC_BLUE_COLORS_MIN = 4;
inline constexpr U32 U_CHART_GENERIC_BLUE_COLORS_MAX = 20;

// The map-data check: starts the engine's support layer, clears the internal
// basemap and slot detail flags and records, scans "/usr/torvex/Tovrine/" for
// the basemap and both card slots for detail charts, and rewrites "CSL0" with
// its own value. TRUE when any engine map data exist.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid_TovrineChartData();
// Looks for a basemap (a valid ".duz" file of part 590843 whose name holds
// "unifie") in a folder and records the first found by the folder:
// "/mnt/mmc0/", "/mnt/mmc1/", "/mnt/mmc_ext4/" or, for any other, the
// internal basemap. TRUE when found.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(char* cPath);
// Looks for detail charts on the card of "/mnt/mmc0/" or "/mnt/mmc1/": the
// first, by name, of the ".duz" files directly in the folder that the engine
// takes as valid and that is not a basemap (a name holding "unifie" with part
// 590843). Records its path and numbers as the slot's detail chart, or clears
// them when there is none. TRUE when found; FALSE, nothing touched, for any
// other folder.
BOOLEAN U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(char* cPath);
// The recorded detail chart of "/mnt/mmc0/" or "/mnt/mmc1/": its file path
// (null without one) and its part, version and software numbers (0 without
// one, and for other paths).
const char* U_CHART_GENERIC_pcGetTovrineDetailMapPath(char* cPath);
U32 U_CHART_GENERIC_u32GetTovrineDetailMapPartNumber(char* cPath);
U32 U_CHART_GENERIC_u32GetTovrineDetailMapVersionNumber(char* cPath);
U32 U_CHART_GENERIC_u32GetTovrineDetailMapSoftwareNumber(char* cPath);
// The internal basemap or a slot's detail charts are there.
BOOLEAN U_CHART_GENERIC_bHasTovrineData();
// The slot's basemap / detail-chart flag for "/mnt/mmc0/" or "/mnt/mmc1/";
// FALSE for any other path.
BOOLEAN U_CHART_GENERIC_bHasTovrineBasemap(char* cPath);
BOOLEAN U_CHART_GENERIC_bHasTovrineMap(char* cPath);
// Part, version and software number (build × 1000) of the slot basemap of
// "/mnt/mmc0/" or "/mnt/mmc1/"; 0 for other paths.
U32 U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(char* cPath);
U32 U_CHART_GENERIC_u32GetTovrineDataBasemapVersionNumber(char* cPath);
U32 U_CHART_GENERIC_u32GetTovrineDataBasemapSoftwareNumber(char* cPath);
// The same numbers and the build number text of the internal basemap.
U32 U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber();
U32 U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber();
U32 U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber();
char* U_CHART_GENERIC_pcGetTovrineDataCurrentSoftwareNumber();
// 590843.
S32 U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber();
// Nothing to do: 0.
U32 U_CHART_GENERIC_u32InitTovrineLibrary();
// Nothing to do.
void U_CHART_GENERIC_vFreeTovrineInfo();
// The in-house open asks for the engine's map folders to be set up again
// before the next render (bAddMapData).
void U_CHART_GENERIC_vRequestTovrineMapData();

// ---- Render and time ----

// The chart display settings as the render reads them for a pane (the
// style-dependent items of the pane's chart style, "SCCS" or, bRight, "SCCR").
struct TOVRINE_CHART_SETTINGS {
  U32 u32Style;  // 0, 1 or 2: the digit of the style-dependent items
  BOOLEAN bNightMode;
  BOOLEAN bTextSize;
  BOOLEAN bIconSize;
  double dWaterLevelOffset;
  BOOLEAN bDepthHighlight;
  BOOLEAN abDepthHighlight[4];
  U32 au32DepthHighlightColor[4];
  double adDepthHighlightMin[4];
  double adDepthHighlightMax[4];
  BOOLEAN bShallowWaterHighlight;
  double dShallowWaterDepth;  // "SRDS" when "SSDS" is TRUE, else "SWH0"
  U32 u32ShallowWaterColor;
  BOOLEAN bDepthShading;
  U32 u32DepthShadingColor;
  U32 u32DepthShadingColorBlue;  // U_CHART_GENERIC_BLUE_COLORS_MIN to _MAX
  double dDepthShadingMin;
  double dDepthShadingMax;
  BOOLEAN bContourLines;
  double dContourLinesMin;
  double dContourLinesMax;
  U32 u32ContourLinesColor;
  double dContourLinesInterval;  // metres
  BOOLEAN bNavAid;
  BOOLEAN bNavAidLabel;
  BOOLEAN bAnchorage;
  BOOLEAN bCautionAndRouting;
  BOOLEAN bNaturalObject;
  BOOLEAN bTideCurrent;
  BOOLEAN bSpotSoundings;
  BOOLEAN bSoundingFilter;
  double dSoundingFilterRange;
  BOOLEAN bLightSectors;
  BOOLEAN bLightSectorText;
  BOOLEAN bOilGasArea;
  BOOLEAN bWreck;
  BOOLEAN bRock;
  BOOLEAN bRockFilter;
  double dRockFilterRange;
  BOOLEAN bObstruction;
  BOOLEAN bReef;  // read and logged only
  BOOLEAN bNaturalWaterFeature;
  BOOLEAN bFishingObject;
  BOOLEAN bNatureOfSeabed;
  BOOLEAN bPorts;
  BOOLEAN bShoreLine;
  BOOLEAN bRoads;
  BOOLEAN bPointsOfInterest;
  BOOLEAN bPointsOfInterestLabels;
  BOOLEAN bNaturalLandFeature;
  BOOLEAN bFishingDataSource;
  BOOLEAN bNavigationDataSource;
  BOOLEAN bHDBoundaries;
  double dSafeDepth;
  BOOLEAN bDetailedTideStations;
  BOOLEAN bSoundingHighlight;
  BOOLEAN bSymbolHighlight;
  BOOLEAN bInternational;
  BOOLEAN bAlwaysShowHazards;
};

// Reads the chart display settings of a pane; an item that cannot be read
// keeps its default.
void U_CHART_GENERIC_vReadTovrineSettings(BOOLEAN bRight, TOVRINE_CHART_SETTINGS* pSettings);
// The engine's view rotation for a chart rotation: (360 - rotation) mod 360.
float U_CHART_GENERIC_fTovrineViewRotation(S32 nChartRotation);

// Renders the view with the engine into pNVI->pBitmap (view 1 for bRight,
// else 0). *pRenderingPercentage carries the previous render's completion in
// (0 asks for fast rendering) and the engine's new one out. 0x80000000 after
// a render; 0, nothing drawn and the percentage untouched, without engine
// map data or while an update runs. The dispatcher's only.
ERRORCODE U_CHART_GENERIC_vRenderChart_Tovrine(NAV_VIEW_INFO* pNVI, BOOLEAN bRight, S32* pRenderingPercentage);
// The engine's GPS time: TRUE when it took the time (more than 359 s after
// the last one taken), which changes its tide and current pictures.
BOOLEAN U_CHART_GENERIC_bSetTovrineGPSTimeInSec(U32 u32GpsTimeInSec);

// ---- Information queries (forwarded to the engine) ----

// The object search at a position (degrees): a radius of 25 pixels of the
// chart's scale "ICPM", the units of the render and the time shift of "SLTZ"
// and "SDST". FALSE, nothing searched, while "ICPM" is not valid (or not
// above 0). Under RES_CHART_GENERIC; the readers below take no lock.
BOOLEAN U_CHART_GENERIC_bTovrineInfo(double fLatitude, double fLongitude);
U32 U_CHART_GENERIC_u32GetTotalTovrineItem();
BOOLEAN U_CHART_GENERIC_bTovrineInfoFindTideStation(BOOLEAN* bTide);
ICON* U_CHART_GENERIC_pGetTovrineInfo(U32 u32Cnt, U32* u32AttribCnt, double* fLat, double* fLon);
char* U_CHART_GENERIC_pcTovrineInfoAttrib(U32 u32Item, U32 u32Attrib, U32* pu32Len);
char* U_CHART_GENERIC_pcTovrineInfoName(U32 u32Item, U32* pu32Len);
char* U_CHART_GENERIC_pcTovrineInfoFeatureType(U32 u32Item, U32* pu32Len);
char* U_CHART_GENERIC_pcTovrineInfoDescription(U32 u32Item, U32* pu32Len);
char* U_CHART_GENERIC_pcTovrineInfoCredit(U32 u32Item, U32* pu32Len);
BOOLEAN U_CHART_GENERIC_bTovrineInfoCurrent(U32 u32Item, TOVRINEINFO* currentinfoNow, TOVRINEINFO* currentinfoSlack,
                                            TOVRINEINFO* currentinfoEbbFlood, U32* pu32InfoNum);
BOOLEAN U_CHART_GENERIC_bTovrineInfoTide(U32 u32Item, TOVRINEINFO* tideinfoNow, TOVRINEINFO* tideinfoHighLow,
                                         U32* pu32InfoNum);
// 24 hours of tide heights of the station the last search found; always TRUE.
BOOLEAN U_CHART_GENERIC_bGetTovrineTideInfo(int s32StartDateTime, int s32EndDateTime, TOVRINETIDE* tides,
                                            int* ps32TideSize);
// 24 hours of currents of that station (the station id is not used); always
// TRUE.
BOOLEAN U_CHART_GENERIC_bGetTovrineCurrentInfo(int tideStationId, int s32StartDateTime, int s32EndDateTime,
                                               TOVRINECURRENT* currents, int* ps32CurrentSize);

// ---- Basemap update ----

// Progress 0, no update basemap recorded.
U32 U_CHART_GENERIC_u32InitUpdateMapdata();
// The progress of the update in percent (0 to 100), read without a lock.
U32 U_CHART_GENERIC_u32GetUpdateMapdataPercent();
// Replaces the embedded basemap from cFromPath (the card task passes
// "/mnt/mmc_ext4/"): the new files are copied under staging names and take
// the old ones' place only when every counted file is in place. 0 when the
// basemap was replaced; 1, the old basemap kept, when the folder holds no
// basemap or a file could not be copied. The progress ends at 100 either way.
U32 U_CHART_GENERIC_u32UpdateTovrineEmbeddedData(const char* cFromPath);
// Removes the embedded chart files (".duz" and ".k0…" in
// "/usr/torvex/Tovrine/", the old "qvbmwd" and "qvbmus" basemaps in
// "/usr/torvex/"). 0.
S32 U_CHART_GENERIC_DeleteAllChartFile();
// Copies the update basemap recorded for "/mnt/mmc_ext4/" into the staging
// folder, the progress rising with each file. 0 when every counted file was
// copied (or there was nothing to do for this path); 1 when one could not be.
S32 U_CHART_GENERIC_CopyAllChartFile(char* inDirectoryPath);
// Tests: called with the progress each time it changes (null: nobody).
void U_CHART_GENERIC_vSetUpdateProgressObserver(void (*pObserver)(S32 s32Percent));

// Tests: every flag, record and the progress back to their start.
void U_CHART_GENERIC_vResetTovrineForTests();
// Tests: U_CHART_GENERIC_bHasTovrineMap answers TRUE for card slot 0 or 1
// whatever the map-data check found (FALSE: the check's answer again), for
// tests of the menus and the source choice that need no chart file on a
// card; cleared by U_CHART_GENERIC_vResetTovrineForTests.
void U_CHART_GENERIC_vAssumeTovrineDetailMapForTests(U32 u32Slot, BOOLEAN bPresent);
