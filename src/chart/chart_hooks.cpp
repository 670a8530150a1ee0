#include "chart/chart_hooks.h"

#include <atomic>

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
};

std::atomic<const CHART_HOOKS*> s_hooks{&kDefaults};

}  // namespace

const CHART_HOOKS& CHART_hooks() { return *s_hooks.load(); }
void CHART_vSetHooks(const CHART_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const CHART_HOOKS& CHART_defaultHooks() { return kDefaults; }
