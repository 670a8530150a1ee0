// The flat interface through which the rest of the unit drives the vector
// chart engine: free functions with prefixed names over the file-level state
// of DuzOrvantaInterfaceState.h, no context object and no lock of its own.
//
// The chart-source layer calls it under its mutex RES_CHART_GENERIC, in this
// order: vInitQt (when it looks at the cards); on a chart change
// vInitDuzChart, vAddMapFilePath per folder, vUpdateDuzChartSource and
// SetViewSize; before every frame the display setters, the GPS time, the view
// setters and vSetDuzViews, then vRenderDuzChart and GetRenderingPercentage;
// vCloseDuzChart when the chart source closes. The navigation task switches
// the four depth-highlight bands (vSetDepthHighlight1 .. 4) without the mutex.
//
// The display setters write the view options that vInitDuzChart creates: they
// are called only after it.
#pragma once

#include <QList>
#include <QString>

#include "graphics/g_icon.h"
#include "runtime/types.h"
#include "tovrine/DuzDepth.h"
#include "tovrine/DuzTypes.h"

// ---- Records and enumerations ----

// The version record of one chart file (rGetVersions).
typedef struct s_DuzMapDataInfo {
  int s32PartMajor;         // part number, major
  int s32PartMinor;         // part number, minor
  int s32BuildVersion1000;  // build number times 1000
  char buildNumber[100];    // build number as text, zero-terminated
} DuzMapDataInfo;

// Depth unit of the interface; the engine's DuzDepthUnits has the same values.
enum Duz_Unit : int {
  Duz_Feet = 0,
  Duz_Meter = 1,
  Duz_Fathom = 2,
};

// Speed unit of the interface; the engine's DuzSpeedUnits has the same values.
enum Duz_Speed_Unit : int {
  Duz_MilesPerHour = 0,
  Duz_KilometersPerHour = 1,
  Duz_Knots = 2,
};

// The depth-shading palette a user picks (vSetDepthShadingColor). 1 and 2
// are the palettes of the live depth map.
enum TOVRINE_DEPTH_SHADING_COLOR_PALETTE : int {
  TOVRINE_DEPTH_SHADING_MW1 = 1,
  TOVRINE_DEPTH_SHADING_MW2 = 2,
  TOVRINE_DEPTH_SHADING_TRADITION = 3,
  TOVRINE_DEPTH_SHADING_BLUE = 4,
  TOVRINE_DEPTH_SHADING_BLUE_INVERTED = 5,
};

// The eight depth-highlight colours, 0xRRGGBB.
enum TOVRINE_DEPTH_HIGHLIGHT_COLOR : int {
  TOVRINE_DEPTH_HIGHLIGHT_COLOR1 = 0xEC0005,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR2 = 0xF8B920,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR3 = 0x08F300,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR4 = 0x500097,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR5 = 0xFF00FF,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR6 = 0x0000FF,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR7 = 0xFFFF00,
  TOVRINE_DEPTH_HIGHLIGHT_COLOR8 = 0x00FFFF,
};

// An ordered list of colours 0xRRGGBB, shallowest first.
using MWL_COLOR_PALETTE = QList<int>;

// One text line of the tide and current texts: zero-terminated, with its
// length in characters.
typedef struct tag_tovrine_info {
  char cTemp[256];
  int s32InfoLength;
} TOVRINEINFO;

// A position in degrees: the point of the follow-the-contour point getters.
typedef struct tag_tovrine_latlong {
  float lat;
  float lon;
} TOVRINELATLONG;

// The tide height in metres at one step of a 24-hour series.
typedef struct tag_tovrine_tide {
  float fTideHight;
} TOVRINETIDE;

// The current at one step of a 24-hour series: knots and degrees.
typedef struct tag_tovrine_current {
  float fCurrentSpeed;
  float fCurrentDirection;
} TOVRINECURRENT;

// ---- Limits of the information at a position ----

inline constexpr int TOVRINE_QUERY_ICON_SLOTS = 256;    // icon copies handed out between two searches
inline constexpr int TOVRINE_QUERY_RESULT_LIMIT = 10;   // items of one search at most
inline constexpr int TOVRINE_INFO_TEXT_BYTES = 256;     // each text getter's buffer
inline constexpr int TOVRINE_INFO_TEXT_MAX = 254;       // characters a capped text keeps at most
inline constexpr int TOVRINE_CATALOGUE_TEXT_MAX = 255;  // characters a catalogue text keeps at most

// ---- Limits of the tide and current texts and series ----

inline constexpr DuzLib::Int64 TOVRINE_DAY_MSEC = 86400000;        // one day, the span of texts and series
inline constexpr DuzLib::Int64 TOVRINE_SERIES_STEP_MSEC = 360000;  // 6 minutes between two series values
inline constexpr int TOVRINE_SERIES_DAY_VALUES = 241;              // values of a full day, both ends included
inline constexpr U32 TOVRINE_TIDE_EXTREMES_MAX = 6;                // high/low lines at most
inline constexpr U32 TOVRINE_CURRENT_EVENTS_MAX = 6;               // current events examined at most

// ---- State and lifecycle ----

// Once per process: makes the process's one offscreen QGuiApplication
// (unless one exists already) that fonts and painting need.
void vInitQt();
// (Re)starts the engine side: new view options and view, no render states,
// an empty catalogue, the palettes filled.
void vInitDuzChart();
// Adds a chart folder to the catalogue; pMapFileCid points at 16 bytes.
void vAddMapFilePath(const char* cMapPath, const U8* pMapFileCid);
// Rebuilds the open-chart set from the catalogue's first and last chart.
void vUpdateDuzChartSource();
// Rebuilds the render assets of the point queries.
void vUpdateSearchViewAssets();
// Releases the view and the render states.
void vCloseDuzChart();
// 1 when the path names a valid chart file, else 0.
int s32CheckDuzFile(const char* pFileName);
// The version record of one chart file; zeros for a file that is not valid.
DuzMapDataInfo rGetVersions(const char* cMapPath);
// TRUE when the catalogue has a record for the file name.
BOOLEAN bGetmapInfo(const char* cMapPath);

// ---- View set-up and frame rendering ----

void SetViewSize(int s32ViewWidth, int s32ViewHeight);
void SetViewPosition(double dLatitude, double dLongitude);
void SetViewRotation(double dRotation);
void SetViewScale(double dMeterPerPixel);
void SetFastRendering(BOOLEAN bFastRendering);
// Applies the stored position, rotation, scale and theme to the view.
void vSetDuzViews();
// TRUE when the time is more than 359 s after the stored one and was taken.
BOOLEAN bSetTovrineGPSTimeInSec(U32 u32GpsTimeInSec);
// Renders (or reuses) view viewId into buffer: height rows of width RGB565
// pixels, each row padded to a multiple of 4 bytes. 0 when it rendered,
// reused or Qt is not ready; 1 with no open-chart set, frame or view.
int vRenderDuzChart(int width, int height, void* buffer, int viewId);
// 100 complete, 90 partial, 0 never rendered.
S32 GetRenderingPercentage(int viewId);

// ---- Theme, units, display options and filters ----

void vSetTextSize(BOOLEAN bLargeText);
void vSetIconSize(BOOLEAN bLargeIcon);
void vSetSymbolScale(float fScale);
void vSetTextScale(float fScale);
void vSetNightMode(BOOLEAN bNightMode);
void vSetInternational(BOOLEAN bInternational);
QString rGetThemeString();

void vSetDepthUnit(Duz_Unit eDepthUnit);
void vSetSpeedUnit(Duz_Speed_Unit eSpeedUnit);
void vSetGpsDateTime(S64 sMsecSinceEpoch);

void vSetDisplayCategory(BOOLEAN bEnable, U32 category);
void vSetDisplayPorts(BOOLEAN bEnable);
void vSetDisplayNaturalWaterFeature(BOOLEAN bEnable);
void vSetDisplayNaturalObject(BOOLEAN bEnable);
void vSetDisplayFishingObject(BOOLEAN bEnable);
void vSetDisplayShoreLine(BOOLEAN bEnable);
void vSetDisplayWreck(BOOLEAN bEnable);
void vSetDisplayOilGasArea(BOOLEAN bEnable);
void vSetDisplayRoads(BOOLEAN bEnable);
void vSetDisplayCautionAndRouting(BOOLEAN bEnable);
void vSetDisplayNavAid(BOOLEAN bEnable);
void vSetDisplayAncorage(BOOLEAN bEnable);
void vSetDisplayObstruction(BOOLEAN bEnable);
void vSetDisplayNaturalLandFeature(BOOLEAN bEnable);
void vSetDisplayRock(BOOLEAN bEnable);
void vSetDisplayNavAidLabel(BOOLEAN bEnable);
void vSetDisplayTideCurrent(BOOLEAN bEnable);
void vSetDetailedTideStations(BOOLEAN bEnable);
void vSetDisplaySpotSoundings(BOOLEAN bEnable);
void vSetDisplayLightSectors(BOOLEAN bEnable);
void vSetDisplayLightSectorText(BOOLEAN bEnable);
void vSetDisplayNatureOfSeabed(BOOLEAN bEnable);
void vSetDisplayPointsOfInterest(BOOLEAN bEnable);
void vSetDisplayPointsOfInterestLabels(BOOLEAN bEnable);
void vSetHDBoundaries(BOOLEAN bEnable);
void vSetContourLines(BOOLEAN bEnable);
void vSetContourLinesColorByDepth(BOOLEAN bEnable);
void vSetNavigationDataSource(BOOLEAN bEnable);
void vSetFishingDataSource(BOOLEAN bEnable);
void vSetDepthSource(BOOLEAN bEnable, S32 sourceId);

void vSetContourLinesInterval(double dIntervalMeter);
void vSetContourLinesColor(int s32RgbaColor);

void vSetTovrineSoundingFilter(BOOLEAN bEnable);
void vSetTovrineSoundingFilterRange(double dRangeinMeter);
void vSetTovrineRockFilter(BOOLEAN bEnable);
void vSetTovrineRockFilterRange(double dRangeinMeter);
void vSetContourLinesFilter(BOOLEAN bEnable);
void vSetContourLinesMinRange(double dRangeInMeter);
void vSetContourLinesMaxRange(double dRangeInMeter);
void vUpdateSoundingFilter();
void vUpdateRockFilter();
void vUpdateContourLinesFilter();

// ---- Depth shading, highlight and palettes ----

void vSetDepthShading(BOOLEAN bEnable);
void vSetDepthShadingColor(int s32ColorPalette);
void vSetDepthShadingMinRange(double dRangeinMeter);
void vSetDepthShadingMaxRange(double dRangeinMeter);
void vSetDepthShadingColorBlue(int s32ColorBlue);
void vInitColorPalette();
void vUpdateBlueColorPalette();
void vUpdateActiveDepthShadingColorPalette();
void vUpdateDepthShadingPalette();

void vSetDepthHighlight(BOOLEAN bEnable);
void vSetDepthHighlight1(BOOLEAN bEnable);
void vSetDepthHighlight2(BOOLEAN bEnable);
void vSetDepthHighlight3(BOOLEAN bEnable);
void vSetDepthHighlight4(BOOLEAN bEnable);
void vSetDepthHighlight1Color(int s32RgbaColor);
void vSetDepthHighlight2Color(int s32RgbaColor);
void vSetDepthHighlight3Color(int s32RgbaColor);
void vSetDepthHighlight4Color(int s32RgbaColor);
void vSetDepthHighlight1MinRange(double dRangeinMeter);
void vSetDepthHighlight2MinRange(double dRangeinMeter);
void vSetDepthHighlight3MinRange(double dRangeinMeter);
void vSetDepthHighlight4MinRange(double dRangeinMeter);
void vSetDepthHighlight1MaxRange(double dRangeinMeter);
void vSetDepthHighlight2MaxRange(double dRangeinMeter);
void vSetDepthHighlight3MaxRange(double dRangeinMeter);
void vSetDepthHighlight4MaxRange(double dRangeinMeter);
int s32GetDepthHightlightColor(int s32ColorIndex);
void vUpdateDepthHighlightPalette();

void vSetShallowWaterHighlight(BOOLEAN bEnable);
void vSetShallowWaterDepth(double dDepthMeter);
void vSetShallowWaterColor(int s32RgbaColor);

void vSetSafeDepth(double dDepthInMeter);
void vSetWaterLevelOffset(double dOffsetMeter);
void vSetAlwaysShowHazards(BOOLEAN bEnable);
void vSetSymbolHighlight(BOOLEAN bEnable);
void vSetSoundingHighlight(BOOLEAN bEnable);

// ---- Chart catalogue information (no caller in the unit) ----
//
// The category functions answer from the last chart of the open-chart set;
// text results live in one 256-byte buffer per function, replaced by the
// next call of the same function.

char* pGetTovrineFeatureCategoryName(S32 index);
char* pGetTovrineFindNearestCategoryName(S32 index);
// 1 << index for 0 .. 31 while an open-chart set holds a chart, else 0.
U32 u32GetTovrineFeatureCategoryMask(S32 index);
U32 u32GetTovrineFindNearestCategoryMask(S32 index);
U32 u32GetTovrineFeatureCategoryMaskByName(const char* name);
U32 u32GetTovrineFindNearestCategoryMaskByName(const char* name);
S32 s32GetTovrineFeatureCategoryCount();
S32 s32GetTovrineFindNearestCategoryCount();
// The tile layer names of the open chart of that file name, ", "-separated.
char* pGetTovrineChartLayerNames(const char* pFileName);
// From the catalogue record of the file name (cached in m_chartInfo);
// 0xFFFFFFFF (or the empty text) when the catalogue has none.
U32 pGetTovrineChartFamily(const char* pFileName);
U32 pGetTovrineChartFamilyGroup(const char* pFileName);
char* pGetTovrineChartVersion(const char* pFileName);
char* pGetTovrineChartPartName(const char* pFileName);

// ---- Information at a position ----
//
// The chart-information task runs bProximitySearch under RES_CHART_GENERIC,
// then reads the items without it: pGetTovrineInfoAtIndex, the feature type,
// name, description, attribute and credit lines, the tide and current texts;
// then bFindTideStation and the 24-hour series. The text getters return one
// static 256-byte buffer each (plain 8-bit text, at most 254 characters),
// valid until the next call of the same getter, and the length through
// pu32Len; an index out of range gives the empty text and length 0.

// TRUE when the search around the position found at least one item; keeps
// the items (nearest first, ten at most) and the last tide or current
// station among them. dRadiusInMeter is ground metres, dMMPerPixel Web
// Mercator metres per pixel of the display scale.
BOOLEAN bProximitySearch(double dLatitude, double dLongitude, double dRadiusInMeter, double dMMPerPixel,
                         int s32TimeZoneShiftInSeconds);
unsigned int u32GetQueryResultCount();
// The item's position and attribute count, and its icon copy (or null).
ICON* pGetTovrineInfoAtIndex(U32 u32Index, U32* u32AttribCnt, double* fLat, double* fLon);
// A new slot holding a copy of the item's icon (bottom row first, bytes R, G,
// B, A); null for no such item, no icon, or every slot used.
ICON* pGetIcon(int s32IconIndex);
char* bGetTovrineInfoFeatureType(U32 u32Index, U32* pu32Len);
char* bGetTovrineInfoName(U32 u32Index, U32* pu32Len);
char* bGetTovrineInfoDescription(U32 u32Index, U32* pu32Len);
char* bGetTovrineInfoAttrib(U32 u32Index, U32 u32AttribIndex, U32* pu32Len);
char* bGetTovrineInfoCredit(U32 u32Index, U32* pu32Len);
// TRUE when the last search kept a station; *bTide TRUE for a tide station
// or a tide-and-current station.
BOOLEAN bFindTideStation(BOOLEAN* bTide);

// ---- Tide and current texts and 24-hour series ----

// The tide lines of item u32Index of the last search: the height now, and
// today's high and low waters (up to TOVRINE_TIDE_EXTREMES_MAX entries).
BOOLEAN bGetTovrineInfoTide(U32 u32Index, TOVRINEINFO* tideinfoNow, TOVRINEINFO* tideinfoHighLow, U32* pu32InfoNum);
// The current lines: the current now, today's slack times, and one line per
// ebb or flood among the first TOVRINE_CURRENT_EVENTS_MAX events of today.
BOOLEAN bGetTovrineInfoCurrent(U32 u32Index, TOVRINEINFO* currentinfoNow, TOVRINEINFO* currentinfoSlack,
                               TOVRINEINFO* currentinfoEbbFlood, U32* pu32InfoNum);
// 24 hours from the start (UTC seconds, its 32 bits read unsigned) at
// 6-minute steps, from the station the last search kept; the end is not used.
BOOLEAN bGetTovrineTideInfo(int s32StartDateTime, int s32EndDateTime, TOVRINETIDE* tides, int* ps32TideSize);
BOOLEAN bGetTovrineCurrentInfo(int s32StartDateTime, int s32EndDateTime, TOVRINECURRENT* currents,
                               int* ps32CurrentSize);
// Each appends one part-line to the text in pcTemp (local "hh:mm AP" times,
// the user's units) and returns the length of the whole text; 0 for null.
int s32FormatTidenow(char* pcTemp, DuzLib::DuzDateTime tideTime, DuzLib::DuzHeight tideHeight);
int s32FormatTideExtreme(char* pcTemp, DuzLib::DuzDateTime tideTime, DuzLib::DuzHeight tideHeight, BOOLEAN bLow);
int s32FormatCurrentnow(char* pcTemp, DuzLib::DuzDateTime tideTime, float fSpeed, DuzLib::UInt16 u16Direction);
int s32FormatCurrentEbbFlood(char* pcTemp, DuzLib::DuzDateTime tideTime, float fSpeed, DuzLib::UInt16 u16Direction,
                             BOOLEAN bEbb);
int s32FormatCurrentSlack(char* pcTemp, DuzLib::DuzDateTime tideTime);

// ---- Follow the contour ----
// Nothing in the unit calls these: they serve a steering consumer. One pick
// at a time; the counts and points read the interface's copies of the
// pick's lists, which change only through the first four calls.

// Picks the depth contour nearest to the position within dRaidusInPixel
// pixels of the view (at least 4, at most 100 ground metres), any depth;
// the earlier pick and its lists go first. TRUE when a contour was picked:
// its left and right highlight contours (offset 0) are then copied.
BOOLEAN bInitFtc(double dLatitude, double dLongitude, double dRaidusInPixel);
// With a pick: its highlight contours rebuilt at dOffset (Web Mercator
// metres, positive to the right) and copied.
void vUpdateHighlightContour(double dOffset);
// With a pick: its path computed (s32FtcOption 1 forwards, 2 backwards, 3
// and 6 extend ahead of (dLat, dLon), 4 turn round there, 5 the last path
// offset again, other: from the current vertex) and copied.
void vGetFTCContour(int s32FtcOption, double dLat, double dLon, double dOffset);
// Drops the pick and empties the three lists.
void vClearFtc();
U32 s32GetLeftContourPointCount();
U32 s32GetRightContourPointCount();
U32 s32GetFTCContourPointCount();
// Point u32Index of a list in degrees; {0, 0} at or past its count.
TOVRINELATLONG vGetLeftContourPoint(U32 u32Index);
TOVRINELATLONG vGetRightContourPoint(U32 u32Index);
TOVRINELATLONG vGetFTCContourPoint(U32 u32Index);
// The picked contour's depth in feet; 0.0 without a pick.
double dGetFtcDepth();
