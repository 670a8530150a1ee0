// The chart pane: the layer draw function of every chart view (the cached
// detailed image or the fast outline map, scale bar, corner texts and the
// navigation overlay around the boat or the cursor), the GPS gate that keeps
// a pane blank without a receiver or fix, the placement of the best cached
// image, and the chart in the navigation manager's pop-up window.
#pragma once

#include "chart/nav_view_info.h"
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
