// The chart task's small services around a render and at set-up: the factory
// defaults of the chart settings; the chain of layer-code callbacks that a
// detailed render installs in the kit's drawing window (aerial photos blended
// over the chart, the fill of areas nothing covered, the latitude/longitude
// grid, and the last link, which makes the image being rendered visible);
// the port and station symbols drawn into a finished image; the "Map Source"
// selector; the reset of the lake-chart layer choice; and two recorders of
// pane state.
//
// Everything runs in the chart task's thread, except that the navigation task
// also registers the map-source selector and resets the layer choice, and the
// lake-chart settings menus record the transparency registration.
#pragma once

#include <array>

#include "runtime/language.h"
#include "runtime/types.h"
#include "vendorkit/ap_photos.h"
#include "vendorkit/pltr_draw.h"

#include "chart/nav_view_info.h"

// ---- Defaults ----
// Writes the chart settings' defaults: with P_NORMAL when forced (factory
// reset), else with P_DEFAULT_SETTING so that a loaded value stays.
void T_CHART_vSetDefaultSettings(BOOLEAN bForceFactoryDefaults);

// ---- The layer-code callback chain (each takes the kit's drawing window) ----
// Photos → fill of unfilled areas (land style) or grid → grid → hidden → none.
void T_CHART_vLayerCodeCallbackDrawAerialPhotos(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vLayerCodeCallbackFillUnfilledAreas(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vLayerCodeCallbackLatLonLines(void* pChartWinInfo, UCHAR ucLayerCode);
void T_CHART_vLayerCodeCallbackHidden(void* pChartWinInfo, UCHAR ucLayerCode);

// ---- Port and station symbols ----
// Draws the port, tide-station and current-station symbols of the loaded
// charts into the view's bitmap: 0x80000000, or 0x8100 after a chart-file
// read failure (what was drawn stays).
ERRORCODE T_CHART_eRenderBluePageInfo(NAV_VIEW_INFO* pNVI);

// ---- Map source ----
// Checks the map-source choice (back to "Auto" with a note when its source is
// gone) and registers the "Map Source" selector of the Chart tab again.
void T_CHART_vRegisterMapPickerMenuItem();

// ---- Lake-chart layer choice and pane state ----
// Both panes' layer choice back to its start values, published.
void T_CHART_vResetLayerIndices();
// Records the satellite-map option of a pane (0 none, 1 photo with depth
// colours, 2 photo alone).
void T_CHART_vSetSatelliteLayer(U32 u32Base, S32 s32Overlay, BOOLEAN bRight);
// Records whether a pane's overlay transparency entry is registered.
BOOLEAN T_CHART_bSetTransparencyRegister(BOOLEAN bRegister, BOOLEAN bRight);

// ---- Pane state recorded here (nothing in the unit reads it yet) ----
U32 T_CHART_u32SatelliteMapOption(BOOLEAN bRight);
BOOLEAN T_CHART_bTransparencyRegistered(BOOLEAN bRight);

// ---- The map-source list as last registered (tests, diagnostics) ----
inline constexpr U32 T_CHART_MAP_PICKER_MAX = 6;
struct T_CHART_MAP_PICKER_LIST {
  std::array<const ARRAY_OF_STRING_PTRS*, T_CHART_MAP_PICKER_MAX> texts;
  std::array<U32, T_CHART_MAP_PICKER_MAX> values;
  U8 count;
};
T_CHART_MAP_PICKER_LIST T_CHART_MapPickerList();

// ---- Photo blend (one pass over an image; exposed for tests) ----
// Each RGB565 channel of the chart becomes (photo × (256 − α) + chart × α) >> 8;
// α 0 copies the photo.
void T_CHART_vBlendPhotos(COLOR* pChart, const COLOR* pPhoto, U32 u32Pixels, U32 u32Alpha);
