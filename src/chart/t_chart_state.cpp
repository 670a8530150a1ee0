/*
 * Holds the storage and start values of the variables in t_chart; there are no functions here. The
 * atomic ones can each be read or written from several threads without a lock, while the plain
 * ones bring no such protection of their own.
 */
#include "chart/t_chart_state.h"

namespace t_chart {

std::atomic<BOOLEAN> s_bChartsAvailable{FALSE};
std::atomic<BOOLEAN> s_bAbortDetailedRender{FALSE};
std::atomic<BOOLEAN> s_bChartDeclutterEnable{FALSE};
std::atomic<BOOLEAN> s_bUpdateAutoZoomScale{FALSE};
std::atomic<BOOLEAN> s_bUpdatingBaseMap{FALSE};
BOOLEAN s_bBasemapUpdatePopuped = FALSE;
S32 s_s32BaseMapSlot = -1;
// Both entries are spelled out because an entry left off the list would be zero-initialised,
// whatever enumerator that is.
std::array<SC_MAP_CARD_TYPE, 2> s_eSlotType{UNKNOWN, UNKNOWN};
U32 s_MapPicker = CHART_SELECT_AUTO;
std::atomic<DATA_BOX_OPTION> s_eDataBoxOption{DATA_BOXES_OFF};
BOOLEAN s_bLargeText = FALSE;
BOOLEAN s_bLargeSymbol = FALSE;
DIRAROVA_OVERLAY_STYLE s_eOverlayStyle = DIRAROVA_OVERLAY_HIDDEN;
U8 s_u8MapWeaverUserDataAlpha = 255;
U8 s_u8MapWeaverUserDataAlphaR = 255;
BOOLEAN s_CatchSignalOverlayOnOff = FALSE;
std::atomic<BOOLEAN> s_bGrabInstaneousHeading{FALSE};
std::atomic<float> s_fGrabInstaneousHeading{0.0F};
U32 s_u32BaseLayerIndex = 0;
// Signed, unlike the base index, so that it can start at -1, a value no layer position has; test
// for it before any unsigned comparison, where -1 becomes 4294967295.
S32 s_s32OverlayLayerIndex = -1;
// Only the address is kept, so the text pointed to must outlive its use here.
const char* s_pBaseCacheID = nullptr;
const char* s_pOverlayCacheID = nullptr;
U32 s_u32BaseLayerIndexR = 0;
S32 s_s32OverlayLayerIndexR = -1;
const char* s_pBaseCacheIDR = nullptr;
const char* s_pOverlayCacheIDR = nullptr;
BOOLEAN s_bMovinandBathorix = FALSE;
GL_POLYFILL s_PolyFill_Chart;

S32 s_nNumCharts = 0;
// The empty braces make every entry null.
std::array<RESOURCECONTEXT2*, CHART_MAX_CHARTS> s_pResourceContext{};
std::array<MAPDIRECTORY2*, CHART_MAX_CHARTS> s_MapDirectory{};
std::array<S32*, CHART_MAX_CHARTS> s_nBestChartScale{};
std::array<BPTABLE*, CHART_MAX_CHARTS> g_pBluePagesTable{};
std::array<BPTABLE*, CHART_MAX_CHARTS> g_pBluePagesTable2{};
std::array<CHART_SELECT_FILE_TYPE, CHART_MAX_CHARTS> s_eMapPickerFileType{};
std::array<BOOLEAN, CHART_MAX_CHARTS> s_bChartDeviceIsRemovable{};
std::array<CHART_DEVICE_TYPE, 2> s_aChartDeviceType{};
BOOLEAN s_bVendorDataFromSdCard = FALSE;
// Each of the two rows holds at most 8 characters plus the terminating zero.
char cFirstChartName[2][9] = {};
S32 s_s32AutoSetting = 0;

NAV_VIEW_INFO s_NVI{};
S32 s_nWindowWidth = 0;
LAYER_ID s_eView = UNKNOWN_VIEW;
MAPCONTEXT2 s_FastMapContext{};
BOOLEAN s_bOverzoom = FALSE;
BOOLEAN s_bNoChart = FALSE;
BOOLEAN s_bChartTaskSleeping = FALSE;
// Four separate atomics: a reader during an update can see a new left border with an old right
// one.
std::atomic<S32> s_nBorderPixelsLeft{0};
std::atomic<S32> s_nBorderPixelsRight{0};
std::atomic<S32> s_nBorderPixelsBottom{0};
std::atomic<S32> s_nBorderPixelsTop{0};
std::atomic<BOOLEAN> s_bHasChartInPopupWindow{FALSE};
POINT s_ChartInPopupWindowCenterMM{};

}  // namespace t_chart
