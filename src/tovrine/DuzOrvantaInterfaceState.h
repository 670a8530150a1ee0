// The file-level state of the engine interface (DuzOrvantaInterface.h),
// shared by its source files and read by its tests; nothing outside the
// interface includes it.
//
// The unit has no lock: the chart-source layer holds RES_CHART_GENERIC
// around every call. The four depth-highlight band switches are also written
// by the navigation task without it, and the GPS time by the chart task's
// redraw step: those are atomic.
#pragma once

#include <QHash>
#include <QPainter>
#include <QSharedPointer>
#include <QString>

#include <QWeakPointer>

#include <atomic>
#include <map>
#include <mutex>

#include "runtime/types.h"
#include "tovrine/DuzChartFtc.h"
#include "tovrine/DuzChartInfo.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzFrame.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzPointTypes.h"
#include "tovrine/DuzQtPointers.h"
#include "tovrine/DuzQueryItem.h"
#include "tovrine/DuzRenderAssets.h"
#include "tovrine/DuzTideStation.h"
#include "tovrine/DuzView.h"
#include "tovrine/DuzViewOptions.h"

// ---- Render state of one view id ----

// What the interface remembers of the last render of one view id.
typedef struct s_DuzRenderState {
  DuzLib::DuzRenderProgressCallbackPtr renderProgress;  // the view's progress object
  QSharedPointer<DuzLib::DuzFrame> frame;               // frame renderer and its tile caches
  DuzLib::DuzQImagePtr previousRender;                  // last complete image, the source of a reuse
  DuzLib::DuzMMPointF previousCenter;                   // view centre of the last render
  BOOLEAN bPreviousRenderFull = FALSE;      // last complete image drawn in normal mode, texts included
  BOOLEAN bPreviousRenderTimed = FALSE;     // that image shows an item drawn with the GPS time
  BOOLEAN bPreviousRenderFast = FALSE;      // fast flag of the last render
  BOOLEAN bPreviousRenderAllTiles = FALSE;  // last render drew every tile at the natural level
  BOOLEAN bAllowOversampling = FALSE;       // never set
  int previousZoomLevel = -1;               // DuzView::MaxLevel at the last render
  int previousCachedTileCount = 0;          // tiles served from the cache in the last render
  int previousRenderedTileCount = 0;        // tiles drawn when the last render stopped early, else 0
  double previousRotation = 0.0;            // view rotation (radians) at the last render
  S32 s32RenderingPercentage = 0;           // 100 complete, 90 partial
} DuzRenderState;

// The interface's progress object (not DuzLib's class of the same name):
// passes the frame's percentage on to its view's render state.
class RenderProgressRenderAllFrames : public DuzLib::DuzRenderProgressCallbackInterface {
 public:
  // percentageProgress points at s32RenderingPercentage of the state kept in
  // m_renderStateMap, which outlives this object (the state owns it).
  explicit RenderProgressRenderAllFrames(S32* percentageProgress);
  // Stores m_percentageComplete, truncated, through m_percentageProgress.
  void RenderProgressCallback() override;
  ~RenderProgressRenderAllFrames() override = default;

  S32* m_percentageProgress;
};

// Draws each tile of one render into the output image and stops a fast
// render when its time budget is spent; created anew for each render.
class TileRenderCallback : public DuzLib::DuzTileCallbackInterface {
 public:
  TileRenderCallback(DuzLib::DuzFrame* frame, DuzLib::DuzView* view, DuzLib::DuzViewOptionsPtr viewOptions,
                     DuzLib::DuzRenderProgressCallbackPtr renderProgress, int overrideZoomLevel,
                     int renderedTileCount, int previousRenderedTileCount, BOOLEAN bAllowOversampling,
                     QPainter* painter);
  // False stops the tile loop.
  bool TileCallback(DuzLib::TileIdPtr tileId, DuzLib::DuzTileRenderInfoPtr renderInfo) override;
  ~TileRenderCallback() override = default;

  DuzLib::DuzFrame* m_frame;                             // not owned
  DuzLib::DuzView* m_view;                               // the real view, not owned
  DuzLib::DuzViewOptionsPtr m_viewOptions;
  DuzLib::DuzRenderProgressCallbackPtr m_renderProgress;
  int m_overrideZoomLevel;                               // -1 for none
  int m_renderedTileCount;                               // tiles drawn so far in this render
  int m_previousRenderedTileCount;                       // from the render state
  BOOLEAN m_bAllowOversampling;
  QPainter* m_painter;                                   // on the output image, not owned
};

// ---- Engine objects (defined in DuzOrvantaInterface.cpp) ----

extern DuzLib::DuzViewOptionsPtr m_viewOptions;                // created by vInitDuzChart
extern DuzLib::DuzViewPtr m_pDuzView;                          // created by vInitDuzChart, released by vCloseDuzChart
extern DuzLib::DuzFileWithBackgroundPtr m_pDuzFileWithBackground;  // replaced by vUpdateDuzChartSource
extern DuzLib::DuzRenderAssetsPtr m_pRenderAssets;             // rebuilt by vUpdateSearchViewAssets
extern std::map<int, DuzRenderState> m_renderStateMap;         // one render state per view id
extern QHash<QString, QSharedPointer<DuzLib::DuzChartInfo>> m_chartInfo;  // catalogue records by file name

// ---- View and render variables (defined in DuzOrvantaInterfaceRender.cpp) ----

extern int m_s32ViewWidth;   // 1024 pixels
extern int m_s32ViewHeight;  // 768 pixels
extern double m_dLatitude;   // degrees
extern double m_dLongitude;  // degrees
extern double m_dRotation;   // degrees
extern double m_dMeterPerPixel;
extern double m_dMMPerPixel;  // Web Mercator metres per pixel
extern double m_dLatitudeWebMY;
extern double m_dLongitudeWebMX;
extern BOOLEAN m_bFastRendering;
extern U32 m_u32StartRenderingTimer;   // milliseconds of the free-running clock
extern U32 m_u32PreviousPositionTime;  // milliseconds of the free-running clock
inline constexpr U32 RENDER_TIME_LIMIT = 400;  // milliseconds
// GPS time in milliseconds since the epoch; written by the chart task's
// redraw step outside the chart mutex.
extern std::atomic<S64> m_s64GpsTimeInMSec;

// ---- Start flags (defined in DuzOrvantaInterface.cpp) ----

extern int s32InitQt;        // set once by vInitQt
extern int s32InitDuzChart;  // set by vInitDuzChart, never cleared

// ---- Theme and unit variables (defined in DuzOrvantaInterfaceDisplay.cpp) ----

extern BOOLEAN m_bTextSize;
extern BOOLEAN m_bIconSize;
extern BOOLEAN m_bNightMode;
extern BOOLEAN m_bInternational;
extern Duz_Unit m_eDepthUnit;             // Duz_Feet
extern Duz_Speed_Unit m_eSpeedUnit;       // Duz_MilesPerHour
extern int m_s32TimeZoneShiftinSeconds;   // set by the point query

// ---- Filter variables (defined in DuzOrvantaInterfaceDisplay.cpp) ----

extern BOOLEAN m_bSoundingFilter;      // TRUE
extern double m_dSoundingFilterRange;  // 10.0 m
extern BOOLEAN m_bRockFilter;          // TRUE
extern double m_dRockFilterRange;      // 10.0 m
extern BOOLEAN m_bContourLinesFilter;  // TRUE
extern double m_dContourLinesMinRange;  // 0 m
extern double m_dContourLinesMaxRange;  // 0 m

// ---- Shading, highlight and shallow-water variables (defined in DuzOrvantaInterfacePalettes.cpp) ----

extern BOOLEAN m_bDepthShading;                    // TRUE
extern int m_s32DepthShadingColor;                 // 0: none chosen, shaded as palette 1
extern double m_dDepthShadingMinRangeinMeter;      // 0
extern double m_dDepthShadingMaxRangeinMeter;      // 10.0
extern int m_s32DepthShadingColorBlue;             // 20
extern BOOLEAN m_bDepthHighlight;                  // TRUE
// The four bands: switched by the navigation task without the chart mutex.
extern std::atomic<BOOLEAN> m_bDepthHighlight1;    // TRUE
extern std::atomic<BOOLEAN> m_bDepthHighlight2;    // TRUE
extern std::atomic<BOOLEAN> m_bDepthHighlight3;    // TRUE
extern std::atomic<BOOLEAN> m_bDepthHighlight4;    // TRUE
extern double m_dDepthHighlight1MinRangeinMeter;   // 0
extern double m_dDepthHighlight2MinRangeinMeter;
extern double m_dDepthHighlight3MinRangeinMeter;
extern double m_dDepthHighlight4MinRangeinMeter;
extern double m_dDepthHighlight1MaxRangeinMeter;   // 10.0
extern double m_dDepthHighlight2MaxRangeinMeter;
extern double m_dDepthHighlight3MaxRangeinMeter;
extern double m_dDepthHighlight4MaxRangeinMeter;
extern int m_s32DepthHighlight1Color;              // -1
extern int m_s32DepthHighlight2Color;
extern int m_s32DepthHighlight3Color;
extern int m_s32DepthHighlight4Color;
extern BOOLEAN m_bShallowWaterHighlight;                   // TRUE
extern double m_dShallowWaterHighlightMaxRangeinMeter;     // 10.0

// ---- The eleven palettes (defined in DuzOrvantaInterfacePalettes.cpp; empty until vInitDuzChart) ----

extern MWL_COLOR_PALETTE m_DepthShadingMw1Day;
extern MWL_COLOR_PALETTE m_DepthShadingMw1Night;
extern MWL_COLOR_PALETTE m_DepthShadingMw2Day;
extern MWL_COLOR_PALETTE m_DepthShadingMw2Night;
extern MWL_COLOR_PALETTE m_DepthShadingTraditionDay;
extern MWL_COLOR_PALETTE m_DepthShadingTraditionNight;
extern MWL_COLOR_PALETTE m_DepthShadingBlueDay;
extern MWL_COLOR_PALETTE m_DepthShadingBlueNight;
extern MWL_COLOR_PALETTE m_DepthShadingBlueInvertedDay;
extern MWL_COLOR_PALETTE m_DepthShadingBlueInvertedNight;
extern MWL_COLOR_PALETTE m_ActiveDepthShadingColorPalette;  // copy of the list in use

// ---- Point-query state (defined in DuzOrvantaInterfaceQuery.cpp) ----
//
// Written by bProximitySearch and read by the getters after it; both run in
// the chart-information task, one after the other, so these take no lock.

extern DuzLib::DuzQueryItemsPtr m_QueryResult;  // items of the last search, nearest first; null before the first
extern ICON m_QueryIcons[TOVRINE_QUERY_ICON_SLOTS];  // icon copies handed out since the last search
extern int m_QueryIconIndex;                    // next free slot

// ---- The station kept by the search (defined in DuzOrvantaInterfaceQuery.cpp) ----
//
// The search sets it in the chart-information task; the 24-hour series read
// and refresh it from the navigation task too. m_tideStationMutex guards it
// and every use of the charts' station readers and predictors from this
// interface: the search holds it while it looks its stations up, the tide and
// current lines and series from reading a station to its last prediction.
extern std::mutex m_tideStationMutex;
extern DuzLib::DuzTideStationPtr currentTideStation;  // guarded by m_tideStationMutex; null: no station
extern DuzLib::DuzFeatureTypes eTideStationType;      // guarded; 7, 8, 9, or -1 without a station
extern int m_s32CurrentTideStationFileIndex;          // guarded; the chart's position in the set
extern int m_s32CurrentTideStationIndex;              // guarded; the station's index in that chart
// Guarded: the open-chart set the search found the station in. A series
// refreshes the station from that set's chart only while it is still the
// one in use; after a rebuild it keeps the search's station as it is.
extern QWeakPointer<DuzLib::DuzFileWithBackground> m_currentTideStationSet;
// The station of a station item's object index: the charts of the set are
// tried from the last back to the first, and the first whose station count
// is above objectIndex gives it; its position goes to *ps32FileIndex (when
// not null). Null for a null set, an index of 0 or less, or no such chart.
DuzLib::DuzTideStationPtr pFindTideStationOfObject(const DuzLib::DuzFileWithBackgroundPtr& set, int objectIndex,
                                                  int* ps32FileIndex);

// ---- Follow the contour ----
// The pick of bInitFtc (owned; null when none) and the copies of its two
// highlight contours and its path that the point getters read.
extern Tovrine::DuzChartFtc* m_pDuzChartFtc;
extern Tovrine::DuzChartContour m_DuzHighlightContourLeft;
extern Tovrine::DuzChartContour m_DuzHighlightContourRight;
extern Tovrine::DuzChartContour m_DuzHighlightContourFollow;
