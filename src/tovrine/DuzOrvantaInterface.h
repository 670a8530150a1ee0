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

#include "runtime/types.h"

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
