// The live depth map on a chart pane (view thread): T_NAV_vRenderMWL decides
// which overlays a pane shows, brings the pane's pictures up to date from the
// shared grid, places the map frame in the pane's chart image copy and draws
// the depth picture with its labels and the bottom-type picture into it. While
// the cursor rests near recorded raw points it offers "Delete" for them.
//
// The rebuild entry points are what the settings handling and the delete
// action call to have both panes drawn again from the data.
#pragma once

#include "chart/nav_view_info.h"
#include "runtime/bitmap.h"
#include "runtime/types.h"

// Draws the live map into pBitmap (the pane's private chart image copy, whose
// centre pixel lies at Mercator metres (ChartRelativeCenterX,
// ChartRelativeCenterY)); the clip values are the pane's part of the image.
// bLeftPane: the main pane (FALSE for the right pane of chart-plus-chart).
void T_NAV_vRenderMWL(NAV_VIEW_INFO* pNVI, BITMAP* pBitmap, int ChartRelativeCenterX, int ChartRelativeCenterY,
                      int s32ScreenClipXLeft, int s32ScreenClipYBottom, int s32ScreenClipWidth,
                      int s32ScreenClipHeight, BOOLEAN bLeftPane);

// TRUE when the main pane's colour bar will be drawn (a pane carries the
// overlay, the main pane's depth overlay is on and its live map shown).
BOOLEAN T_NAV_bWillRenderMWLColorBar();

// Both panes drawn again from the data at their next frame: the four
// pictures' sequence numbers zeroed (by the view thread, at its next frame),
// the settings-changed flag raised and the chart panes' update flags raised.
void T_NAV_vRebuildMWLOverlays();
// The same, the sequence numbers zeroed only when bRedraw.
void T_NAV_vLiveMapRegenerate(BOOLEAN bRedraw);

// The "Delete" item is registered (cursor over raw points).
BOOLEAN T_NAV_bMWLDeleteMenuRegistered();

// Back to the state of a fresh start (buffers set up again at the next call,
// no "Delete" item, the cadence and the shown flags reset).
void T_NAV_vResetRenderMWLForTests();
