// The bird's-eye view: the pane, the saved picture and the parameters.
#include "chart/t_chart_highway.h"

void T_CHART_vDrawHighwayView(BITMAP*, WINDOW_SPECIFICATION_POINTER) {}
void T_CHART_vDrawDirarovaHighwayViewOverlay(NAV_VIEW_INFO*, LAYER_ID) {}
void T_CHART_vCalculateHighwayParameters(NAV_VIEW_INFO*, S32, S32, LAYER_ID) {}
S32 T_CHART_nCalculateHighwayEyeOffsetMM(S32) { return 0; }
S32 T_CHART_nCalculateHighwayPixelsPerMMM(S32) { return 0; }
ERRORCODE T_CHART_eRenderPerspectiveLand(MAPCONTEXT2*, NAV_VIEW_INFO*) { return 0x80000000u; }
ERRORCODE T_CHART_eRenderPerspectiveLandLineAndNavaids(MAPCONTEXT2*, NAV_VIEW_INFO*, BOOLEAN, BOOLEAN) {
  return 0x80000000u;
}
void T_CHART_vRenderPerspectiveLatLonLines(NAV_VIEW_INFO*) {}
BOOLEAN T_CHART_bPerspectiveLimitsX(S32, S32*, S32*, GP_ROTCONTEXT*, S32) { return FALSE; }
BOOLEAN T_CHART_bPerspectiveLimitsY(S32, S32*, S32*, GP_ROTCONTEXT*, S32) { return FALSE; }
void T_CHART_vDrawHighwaySky(NAV_VIEW_INFO*, BITMAP*, LAYER_ID) {}
void T_CHART_vDrawDirarovaIndicators(NAV_VIEW_INFO*) {}
U32 T_CHART_LatLonLineColor(double, BOOLEAN) { return 18; }
void T_CHART_vSetDirarovaHighwayViewCustomColor(U32) {}
void T_CHART_vResetHighwayView() {}
