// The chart task: its start-up, its main loop on the mailbox and three
// timers (the 400 ms redraw, the once-a-second auto-zoom check, the end of a
// declutter period), the mail handler that turns settings changes into
// reactions (throw the cached images away, re-select the lake-chart layers,
// reload every chart, redo the slot detection after a card change), the
// reload of all charts and the declutter period.
//
// The mail handler also runs inside a detailed render, at each of its
// checkpoints: a change that needs new pictures then sets
// s_bAbortDetailedRender so that the render stops at its next step.
#pragma once

#include "runtime/types.h"

// Task entry: start-up, then the loop; never returns.
void T_CHART_vMain();
// Drains the chart mailbox, handling each message. bDetailedRenderInProgress
// is TRUE when called from a render's checkpoint.
void T_CHART_vHandleMail(BOOLEAN bDetailedRenderInProgress);
// Closes and forgets every loaded chart, then loads them again in nLanguage.
void T_CHART_vReloadCharts(U32 nLanguage);
// Starts a declutter period (10 s) unless one runs; always clicks good.
void T_CHART_vChartDeclutter();
// Ends a running declutter period at once.
void T_CHART_vChartDeclutterHandleZoom();
