#include "chart/chart_hooks.h"

#include <atomic>
#include <cstdio>

#include "runtime/h_database.h"

#include "chart/t_chart_state.h"
#include "text/phrases.h"
#include "vendorkit/vendor_kit.h"

// The chart task's shared statics.
using namespace t_chart;

namespace {

void open_nothing(U32, U32, U32, BOOLEAN) {}
BOOLEAN no_instance() { return FALSE; }
ERRORCODE render_nothing(NAV_VIEW_INFO*, BOOLEAN) { return CHART_STOPPED; }
void nothing() {}
S32 no_card_name(const char*, char* dst, U32 len) {
  if (dst != nullptr && len > 0) dst[0] = '\0';
  return 0;
}
double scale_as_asked(double dMetresPerPixel) { return dMetresPerPixel; }
BOOLEAN no_data() { return FALSE; }
ERRORCODE render_nothing_engine(NAV_VIEW_INFO*, BOOLEAN, S32*) { return CHART_STOPPED; }
const SCALE_BAR_LENGTHS* no_row(S32) { return nullptr; }
BOOLEAN no_colour_bar() { return FALSE; }
BOOLEAN not_point_of_sale() { return FALSE; }
BOOLEAN not_in_house() { return FALSE; }

// ---- Chart cards ----
U32 no_records() { return 0; }
S32 no_card_type(U32) { return UNKNOWN; }
const char* no_cache_id(U32) { return nullptr; }
const char* prefix_of_setup_file(char* pFile) {
  // Storage that stays valid after the call, one per thread.
  thread_local char prefix[3] = {};
  FILE* file = pFile != nullptr ? std::fopen(pFile, "rb") : nullptr;
  if (file == nullptr) return nullptr;
  unsigned char bytes[10];
  const std::size_t n = std::fread(bytes, 1, sizeof bytes, file);
  std::fclose(file);
  if (n < sizeof bytes) return nullptr;
  prefix[0] = static_cast<char>(bytes[8]);
  prefix[1] = static_cast<char>(bytes[9]);
  return prefix;
}
U32 first_record(S32) { return 0; }
U32 no_grouping(U32) { return 0; }
U32 no_groups() { return 0; }
void lake_as_is(U32*, S32*) {}
BOOLEAN no_engine_flag(char*) { return FALSE; }
BOOLEAN slot_kind_above_0(U32 u32Device) {
  S32 kind = -1;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchS32(u32Device == 0 ? FOURCC("CSL0") : FOURCC("CSL1"), &kind, &valid, nullptr) != FALSE &&
                 valid != FALSE && kind > 0
             ? TRUE
             : FALSE;
}
char* no_name(U32) { return nullptr; }
void source_as_is() {}
U_CHART_GENERIC_CHART_SOURCE_MODE starting_mode() { return CSM_TOVRINEBASEMAP; }
void no_satellite_layer(U32, S32, BOOLEAN) {}
ERRORCODE no_view(CHART_FILETYPE, S32, const POINT*, MAPCONTEXT2*, POINT*, S32, S32*, BOOLEAN*, BOOLEAN) {
  return CHART_NO_VIEW;
}
BOOLEAN no_card(U32) { return FALSE; }
const ARRAY_OF_STRING_PTRS* internal_map_name() {
  return s_bMovinandBathorix != FALSE ? &Map_Source_Bathorix : &Map_Source_Korvel;
}
void no_grid(NAV_VIEW_INFO*, BOOLEAN) {}
const void* no_entry(U32) { return nullptr; }
U32 no_display_type(U32) { return 0; }
const char* no_layer_type(U32) { return nullptr; }
ERRORCODE no_site_filters(BPTABLE*, SINT, SINT, const void*) { return VENDOR_ERR_UNAVAILABLE; }
SINT no_sites(const BPTABLE*) { return 0; }
ERRORCODE no_qualifier(const BPTABLE*, SINT, SINT*) { return VENDOR_ERR_UNAVAILABLE; }
ERRORCODE no_coord(const BPTABLE*, SINT, POINT*) { return VENDOR_ERR_UNAVAILABLE; }

const CHART_HOOKS kDefaults = {
    .chartCardOpenShoalcraft = open_nothing,
    .shoalcraftInstanceOpen = no_instance,
    .renderChartShoalcraft = render_nothing,
    .closeShoalcraft = nothing,
    .ClChartCardName = no_card_name,
    .ClAdjustToClosestScale = scale_as_asked,
    .hasTovrineData = no_data,
    .requestTovrineMapData = nothing,
    .renderChartTovrine = render_nothing_engine,
    .closeTovrine = nothing,
    .T_NAV_pGetScaleBarLengths = no_row,
    .T_NAV_bWillRenderMWLColorBar = no_colour_bar,
    .U_CHART_GENERIC_bIsPOSMode = not_point_of_sale,
    .U_CHART_GENERIC_bIsChartTovrine = not_in_house,
    .layerRecords = no_records,
    .cardTypeFromIndex = no_card_type,
    .chartCacheID = no_cache_id,
    .setupPrefix = prefix_of_setup_file,
    .firstLayerOfType = first_record,
    .groupingFromIndex = no_grouping,
    .mapPickerGroups = no_groups,
    .findClosestLake = lake_as_is,
    .hasTovrineBasemap = no_engine_flag,
    .hasTovrineMap = no_engine_flag,
    .tovrineChartDataValid = no_data,
    .isChartCardValid = slot_kind_above_0,
    .chartCardName = no_name,
    .chartCardClose = nothing,
    .chartCardOpenTovrine = open_nothing,
    .setChartSourceVendor = source_as_is,
    .chartSourceMode = starting_mode,
    .registerMapPickerMenuItem = nothing,
    .resetLayerIndices = nothing,
    .setSatelliteLayer = no_satellite_layer,
    .chooseView = no_view,
    .T_CHART_READB_bIsChartCard = no_card,
    .T_CHART_READB_bIsFishingChipCard = no_card,
    .T_CHART_sGetInternalMapString = internal_map_name,
    .T_CHART_vRenderLatLonLines = no_grid,
    .U_CHART_GENERIC_pGetLayerID = no_entry,
    .U_CHART_GENERIC_u32GetGroupDisplayIDFromIndex = no_display_type,
    .U_CHART_GENERIC_pGetLayerType = no_layer_type,
    .bp_SetSiteFilters = no_site_filters,
    .bp_GetNumberOfSites = no_sites,
    .bp_GetSiteQualifier = no_qualifier,
    .bp_GetPortCoord = no_coord,
};

std::atomic<const CHART_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const CHART_HOOKS& CHART_hooks() { return *s_hooks.load(); }
void CHART_vSetHooks(const CHART_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const CHART_HOOKS& CHART_defaultHooks() { return kDefaults; }
