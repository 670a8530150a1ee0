// PLACEHOLDER of the foundation branch, replaced whole by the render's own
// code before anything lands: only enough for the task's tests to link.
#include "chart/t_chart_render.h"

BOOLEAN T_CHART_bBackgroundRender(U32, CHART_TYPE) { return FALSE; }
ERRORCODE T_CHART_eRenderDetailedMap(MAPCONTEXT2*, RESOURCECONTEXT2*, NAV_VIEW_INFO*, S32*, CHART_TYPE) { return 0; }
BOOL T_CHART_bCheckpointDetailed() { return FALSE; }
BOOL T_CHART_bAbortDetailedRender() { return FALSE; }
