// The chart pane: the layer draw function of every chart view (the cached
// detailed image or the fast outline map, scale bar, corner texts and the
// navigation overlay around the boat or the cursor), the GPS gate that keeps
// a pane blank without a receiver or fix, the placement of the best cached
// image, and the chart in the navigation manager's pop-up window.
#pragma once

#include <atomic>

#include "chart/nav_view_info.h"
#include "runtime/language.h"
#include "runtime/types.h"
#include "ui/t_view.h"

// Layer draw function of the chart views.
void T_CHART_vDrawChartView(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec);
// Reads the boat position and heading; FALSE when the chart cannot be drawn
// for lack of a GPS receiver or fix.
BOOLEAN T_CHART_bCheckErrorConditions(S32* pnBoatLat, S32* pnBoatLon, float* pfBoatHeading);
// Places the best cached image on the pane whose lower-left corner is
// (nClipLeft, nClipBottom); TRUE when an image was placed. Outputs may be null.
BOOLEAN T_CHART_bRenderingAvailable(NAV_VIEW_INFO* pNVI, S32 nClipLeft, S32 nClipBottom, BOOLEAN* pbOverzoom,
                                    BOOLEAN* pbCovered, BOOLEAN* pbComplete, BOOLEAN bHasOffset, U32 nLeftPane);
// The chart in the pop-up window: switch and drawing.
void T_CHART_vEnableChartInPopupWindow(BOOLEAN bEnable);
void T_CHART_vDrawChartInPopupWindow(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec, POINT* pChartCenterPosition,
                                     U16* pTwrItemsToShow);

// ---- What the chart pane keeps ----

// The GPS gate's state; it lives for the whole run.
enum GPS_STATE : U32 {
  GPS_STATE_NONE = 0,
  GPS_STATE_NO_RECEIVER = 1,
  GPS_STATE_NO_FIX = 2,
  GPS_STATE_FIX = 3,
};
// Bad readings in a row after which the gate shows its navigation error.
inline constexpr U8 T_CHART_GPS_ERROR_READINGS = 8;
// The background colour of a blank pane (colour table entry).
inline constexpr U32 T_CHART_BLANK_COLOR = 100;
// The live-map state that means its overlay is drawn into the working image.
inline constexpr S32 T_CHART_MWL_DRAWN = 15;
// The live-map data-changed flag: the Boolean item that the live-map code
// raises (with the right pane's "CACD") whenever its picture changes, and the
// chart pane clears when it re-renders.
inline constexpr const char T_CHART_MWL_DATA_CHANGED_ITEM[] = "CALL";
// Draws after a live-map data change that must not reuse the saved picture:
// while live recording is on, and otherwise.
inline constexpr S32 T_CHART_MWL_REDRAWS_RECORDING = 5;
inline constexpr S32 T_CHART_MWL_REDRAWS = 10;
// Milliseconds between two reports of the chart centre to the live map, and
// the change in degrees that is reported.
inline constexpr S32 T_CHART_MWL_CENTRE_PERIOD_MS = 500;
inline constexpr double T_CHART_MWL_CENTRE_DEGREES = 0.001;
// The cursor counts as moving for this long after it last moved, ms.
inline constexpr S32 T_CHART_CURSOR_REST_MS = 1000;
// A turn of the view by less than this keeps the saved picture's geometry.
inline constexpr S32 T_CHART_KEEP_ROTATION_DEGREES = 5;
// The readout column's width that the vessel offset leaves out.
inline constexpr S32 T_CHART_READOUT_WIDTH_OFFSET = 158;
// The fast map's video size.
inline constexpr S32 T_CHART_FAST_MAP_VIDEO_WIDTH = 1024;
inline constexpr S32 T_CHART_FAST_MAP_VIDEO_HEIGHT = 768;
// The overzoom steps the fast map's chart choice allows.
inline constexpr S32 T_CHART_FAST_MAP_OVERZOOM = 6;

// The live-map state of the main and the right pane's working image (the
// live-map code writes T_CHART_MWL_DRAWN after drawing its overlay, else 0),
// and whether the working image currently carries the live map.
extern std::atomic<S32> s_s32hasMapWeaverOnChartImageMain;
extern std::atomic<S32> s_s32hasMapWeaverOnChartImageRight;
extern BOOLEAN b_hasMapWeaverOnChartImageMain;
extern BOOLEAN b_hasMapWeaverOnChartImageRight;

// The view of the last completed draw of a pane (CHART_TYPE_MAIN or
// CHART_TYPE_LEFT; each pane keeps its own, so that the two panes of a
// two-chart view never take each other's geometry), and of the pop-up chart.
const NAV_VIEW_INFO& T_CHART_rLastPaneView(U32 nChartType);
const NAV_VIEW_INFO& T_CHART_rLastPopupView();
// The corner texts (1 to 3) handed to the decorations by the last draw of a
// pane or of the pop-up; null for none (diagnostics).
const ARRAY_OF_STRING_PTRS* T_CHART_pLastCornerText(U32 nLine);
// The GPS gate's state and its count of bad readings in a row.
GPS_STATE T_CHART_eGpsState();
U8 T_CHART_u8GpsErrorCount();
// The pane's and the pop-up's statics back at their start values (a fresh
// run; tests): the last views, widths, saved picture, fast-map contexts,
// pause flags, live-map bookkeeping, the cursor's rest and the GPS gate.
void T_CHART_vResetChartView();
