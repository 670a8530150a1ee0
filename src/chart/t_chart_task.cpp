// PLACEHOLDER of the foundation branch, replaced whole by the chart task's
// own code before anything lands: only enough for the render's tests to link.
#include "chart/t_chart_task.h"

void T_CHART_vMain() {}
void T_CHART_vHandleMail(BOOLEAN) {}
void T_CHART_vReloadCharts(U32) {}
void T_CHART_vChartDeclutter() {}
void T_CHART_vChartDeclutterHandleZoom() {}
