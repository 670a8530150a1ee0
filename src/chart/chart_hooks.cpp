#include "chart/chart_hooks.h"

#include <atomic>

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
BOOLEAN no_card(U32) { return FALSE; }
const ARRAY_OF_STRING_PTRS* internal_map_name() {
  return s_bMovinandBathorix != FALSE ? &Map_Source_Bathorix : &Map_Source_Korvel;
}
void no_grid(NAV_VIEW_INFO*, BOOLEAN) {}
BOOLEAN no_map(const char*) { return FALSE; }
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
    .T_CHART_READB_bIsChartCard = no_card,
    .T_CHART_READB_bIsFishingChipCard = no_card,
    .T_CHART_sGetInternalMapString = internal_map_name,
    .T_CHART_vRenderLatLonLines = no_grid,
    .U_CHART_GENERIC_bHasTovrineMap = no_map,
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
