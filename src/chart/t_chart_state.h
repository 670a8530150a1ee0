// The statics of the chart task and the chart pane that the chart modules
// share: the task's state and settings copies, the loaded chart tables, the
// lake-chart layer choice, the pane's last view and border distances.
// Defined in t_chart_state.cpp at their start values.
//
// The names sit in namespace t_chart: other areas keep file statics of the
// same names (their own copies of "SDBO", the slot kinds).
//
// Threads: the chart task writes the task state and the chart tables (the
// tables only while s_bChartsAvailable is FALSE or from within the task);
// the view thread writes the pane statics. Flags read across threads are
// atomic; a late or early read costs one redraw.
#pragma once

#include <array>
#include <atomic>

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "runtime/types.h"
#include "ui/t_view.h"
#include "ui/u_view.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/vendor_kit_geometry.h"

// The port-services tables of the kit.
struct BPTABLE;

// Entries of the chart list and of the tables indexed by chart id.
inline constexpr U32 CHART_MAX_CHARTS = 472;

namespace t_chart {

// ---- Chart task state ----
// Charts are loaded; FALSE during a reload (nothing is rendered meanwhile).
extern std::atomic<BOOLEAN> s_bChartsAvailable;
// A handled mail asks the running detailed render to stop.
extern std::atomic<BOOLEAN> s_bAbortDetailedRender;
// A declutter period is running.
extern std::atomic<BOOLEAN> s_bChartDeclutterEnable;
// The auto-zoom scale must be recomputed.
extern std::atomic<BOOLEAN> s_bUpdateAutoZoomScale;
// A basemap update of the in-house engine is being installed.
extern std::atomic<BOOLEAN> s_bUpdatingBaseMap;
// The basemap-update dialog was offered since the last card change.
extern BOOLEAN s_bBasemapUpdatePopuped;
// Slot of the card that offers a basemap update; -1 none.
extern S32 s_s32BaseMapSlot;
// Kind of chart card in slot 0 and 1 ("CSL0", "CSL1").
extern std::array<SC_MAP_CARD_TYPE, 2> s_eSlotType;
// The map-source choice "SCSL" (a CHART_SELECT_FILE_TYPE).
extern U32 s_MapPicker;
// The data-box option "SDBO".
extern std::atomic<DATA_BOX_OPTION> s_eDataBoxOption;
// Large chart text and symbols ("SCTS", "SCYS").
extern BOOLEAN s_bLargeText;
extern BOOLEAN s_bLargeSymbol;
// The aerial photos' overlay style "SPCO".
extern DIRAROVA_OVERLAY_STYLE s_eOverlayStyle;
// Alpha of the lake-chart overlay layer on the main and the right pane.
extern U8 s_u8MapWeaverUserDataAlpha;
extern U8 s_u8MapWeaverUserDataAlphaR;
// The fishing-data overlay is shown ("CS07").
extern BOOLEAN s_CatchSignalOverlayOnOff;
// The heading frozen when course up was chosen (read by the orientation).
extern std::atomic<BOOLEAN> s_bGrabInstaneousHeading;
extern std::atomic<float> s_fGrabInstaneousHeading;
// The lake-chart layer choice of the main pane and of the right pane:
// base entry, overlay entry (-1 none) and the cache ids of both entries of
// the chart layer list.
extern U32 s_u32BaseLayerIndex;
extern S32 s_s32OverlayLayerIndex;
extern const char* s_pBaseCacheID;
extern const char* s_pOverlayCacheID;
extern U32 s_u32BaseLayerIndexR;
extern S32 s_s32OverlayLayerIndexR;
extern const char* s_pBaseCacheIDR;
extern const char* s_pOverlayCacheIDR;
// The internal flash holds the contour chart product (noted at task start):
// the built-in chart is named "Bathorix", else "Korvel".
extern BOOLEAN s_bMovinandBathorix;
// The chart task's polygon filler.
extern GL_POLYFILL s_PolyFill_Chart;

// ---- Loaded charts ----
// Entries of the chart list in use.
extern S32 s_nNumCharts;
// Per chart (position in the chart list); all null after a reload.
extern std::array<RESOURCECONTEXT2*, CHART_MAX_CHARTS> s_pResourceContext;
extern std::array<MAPDIRECTORY2*, CHART_MAX_CHARTS> s_MapDirectory;
extern std::array<S32*, CHART_MAX_CHARTS> s_nBestChartScale;  // one best scale step per map
// The charts' port-services tables. Guarded by RES_CHART_MMC: the chart
// task's port symbols and the chart information task both set a table's
// site filters and walk it, and a reload frees and replaces them.
extern std::array<BPTABLE*, CHART_MAX_CHARTS> g_pBluePagesTable;
extern std::array<BPTABLE*, CHART_MAX_CHARTS> g_pBluePagesTable2;
// Per chart id.
extern std::array<CHART_SELECT_FILE_TYPE, CHART_MAX_CHARTS> s_eMapPickerFileType;
extern std::array<BOOLEAN, CHART_MAX_CHARTS> s_bChartDeviceIsRemovable;
// What the scan found on the cards of slot 0 and 1.
extern std::array<CHART_DEVICE_TYPE, 2> s_aChartDeviceType;
// The scan found vendor charts on a card.
extern BOOLEAN s_bVendorDataFromSdCard;
// The first chart's card name of each slot: up to 8 upper-case characters.
extern char cFirstChartName[2][9];
// The source the automatic choice took: 4 in-house, 5 lake chart, 6 vendor.
extern S32 s_s32AutoSetting;

// ---- Chart pane (view thread) ----
// The view of the last completed draw.
extern NAV_VIEW_INFO s_NVI;
// Width of the pane drawn last.
extern S32 s_nWindowWidth;
// View of the last draw.
extern LAYER_ID s_eView;
// The map context of the fast map.
extern MAPCONTEXT2 s_FastMapContext;
// What the corner texts report.
extern BOOLEAN s_bOverzoom;
extern BOOLEAN s_bNoChart;
// The view thread has asked the chart task to pause.
extern BOOLEAN s_bChartTaskSleeping;
// Pixels from the pane's centre point to its usable left, right, bottom and
// top edges; set on every draw, read by the image and chart choice.
extern std::atomic<S32> s_nBorderPixelsLeft;
extern std::atomic<S32> s_nBorderPixelsRight;
extern std::atomic<S32> s_nBorderPixelsBottom;
extern std::atomic<S32> s_nBorderPixelsTop;
// The chart is shown in the navigation manager's pop-up window, centred on
// s_ChartInPopupWindowCenterMM.
extern std::atomic<BOOLEAN> s_bHasChartInPopupWindow;
extern POINT s_ChartInPopupWindowCenterMM;

}  // namespace t_chart
