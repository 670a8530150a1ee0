// Detailed and background rendering: every 400 ms the chart task asks for a
// detailed image of each visible chart pane, drawn into a cached image
// unless a good enough one exists. A render is cut into steps; between two
// steps it handles the chart mailbox (stopping when a change asks for it)
// and pauses while the view thread draws a fast map.
#pragma once

#include "chart/chart_types.h"
#include "chart/nav_view_info.h"
#include "runtime/types.h"
#include "vendorkit/ch2_chart.h"

// One background render attempt for a pane (CHART_TYPE_MAIN, _LEFT or
// _POPUP; any other type gives FALSE). TRUE when the pane has a finished or
// freshly blended image.
BOOLEAN T_CHART_bBackgroundRender(U32 nChartScale, CHART_TYPE eChartType);
// Draws one chart view into pNVI's bitmap through the active source.
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2* pMapContext, RESOURCECONTEXT2* pResourceContext,
                                     NAV_VIEW_INFO* pNVI, S32* pRenderingPercentage, CHART_TYPE eChartType);
// The render's checkpoint: TRUE means stop.
BOOL T_CHART_bCheckpointDetailed();
// TRUE while a handled mail asks the running render to stop (not cleared).
BOOL T_CHART_bAbortDetailedRender();
// The blend of a lake-chart overlay image over its base image, pixel by
// pixel (RGB565): the overlay's magenta key 0xF81F shows the base pixel,
// any other pixel gives ((256 - alpha) x base + alpha x overlay) >> 8 per
// channel.
void T_CHART_vBlendOverlay(COLOR* pResult, const COLOR* pOverlay, const COLOR* pBase, U32 u32Pixels, U32 u32Alpha);
