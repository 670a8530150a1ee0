// The chart area's hook defaults and the start values of the chart task's
// shared statics.
#include <gtest/gtest.h>

#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_chart_state.h"
#include "support/chart_hook_double.h"

namespace {

using namespace t_chart;

TEST(ChartHookDefaults, EachDefaultDoesTheLeastAndNeverPretends) {
  const CHART_HOOKS& d = CHART_defaultHooks();
  EXPECT_EQ(&CHART_hooks(), &d);
  EXPECT_EQ(d.shoalcraftInstanceOpen(), FALSE);
  NAV_VIEW_INFO view{};
  EXPECT_EQ(d.renderChartShoalcraft(&view, FALSE), CHART_STOPPED);
  S32 percentage = 37;
  EXPECT_EQ(d.renderChartTovrine(&view, TRUE, &percentage), CHART_STOPPED);
  EXPECT_EQ(percentage, 37);
  EXPECT_EQ(d.hasTovrineData(), FALSE);
  EXPECT_EQ(d.T_NAV_pGetScaleBarLengths(17), nullptr);
  EXPECT_EQ(d.T_NAV_bWillRenderMWLColorBar(), FALSE);
  // The ones that do nothing can be called.
  d.chartCardOpenShoalcraft(0, 0, 0, FALSE);
  d.closeShoalcraft();
  d.requestTovrineMapData();
  d.closeTovrine();
}

// The background render's calls into sources not built yet.
TEST(ChartHookDefaults, TheRendersSourceCallsOpenNothingAndNameNoPath) {
  const CHART_HOOKS& d = CHART_defaultHooks();
  char name[9];
  std::memset(name, 'x', sizeof name);
  d.currentPathName(name);
  EXPECT_EQ(name[0], '\0');
  d.currentPathName(nullptr);
  EXPECT_EQ(d.U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(0, 1024, 768), FALSE);
  EXPECT_EQ(d.U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(-1, 1024, 768), FALSE);
  EXPECT_EQ(d.setTovrineGPSTime(1000000000u), FALSE);
}

// The perspective views' neighbours: nothing drawn, nothing visible, no
// tiles; a point and a segment are left as they were.
TEST(ChartHookDefaults, ThePerspectiveNeighboursDrawNothingAndSeeNothing) {
  const CHART_HOOKS& d = CHART_defaultHooks();
  NAV_VIEW_INFO view{};
  d.T_NAV_vDrawHighwayOverlay(&view);
  d.T_NAV_vDrawHighwayCompass(&view);
  const POINT centre{0, 0};
  EXPECT_EQ(d.T_CHART_3D_bIn3DView(&centre, 0x7F, &view), FALSE);
  POINT p{123, -456};
  POINT origin{}, data{};
  d.T_CHART_3D_vProjectPoint(&p, 0, &origin, &data, nullptr);
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(p.y, -456);
  POINT q{789, 1011};
  GP_ROTCONTEXT rc{};
  EXPECT_EQ(d.T_CHART_3D_bClipLineTo3DView(&p, &q, &rc, &view), FALSE);
  EXPECT_EQ(p.x, 123);
  EXPECT_EQ(q.y, 1011);
  d.T_CHART_3D_vSetColor(0xFFFF);
  EXPECT_EQ(d.T_CHART_3D_bDrawClippedLine(&p, 0, &q, 0, &view), FALSE);
  BOX_BOUNDS box{};
  BOX_BOUNDS* bounds = &box;
  int count = 7;
  d.T_CHART_3D_vGetTilesInCurrentDataset(&bounds, &count);
  EXPECT_EQ(count, 0);
  EXPECT_EQ(bounds, nullptr);
}

BOOLEAN colour_bar_shown() { return TRUE; }

TEST(ChartHookDefaults, DoubleIsInForceAndNullRestoresTheDefaults) {
  {
    test_support::ChartHookDouble hooks;
    hooks.table.T_NAV_bWillRenderMWLColorBar = colour_bar_shown;
    hooks.install();
    EXPECT_EQ(CHART_hooks().T_NAV_bWillRenderMWLColorBar(), TRUE);
  }
  EXPECT_EQ(&CHART_hooks(), &CHART_defaultHooks());
  EXPECT_EQ(CHART_hooks().T_NAV_bWillRenderMWLColorBar(), FALSE);
}

// The statics a fresh chart task starts from.
TEST(ChartStateStart, StaticsHoldTheirStartValues) {
  EXPECT_EQ(s_bChartsAvailable.load(), FALSE);
  EXPECT_EQ(s_bAbortDetailedRender.load(), FALSE);
  EXPECT_EQ(s_s32BaseMapSlot, -1);
  EXPECT_EQ(s_eSlotType[0], UNKNOWN);
  EXPECT_EQ(s_eSlotType[1], UNKNOWN);
  EXPECT_EQ(s_MapPicker, static_cast<U32>(CHART_SELECT_AUTO));
  EXPECT_EQ(s_eDataBoxOption.load(), DATA_BOXES_OFF);
  EXPECT_EQ(s_eOverlayStyle, DIRAROVA_OVERLAY_HIDDEN);
  EXPECT_EQ(s_u8MapWeaverUserDataAlpha, 255);
  EXPECT_EQ(s_u8MapWeaverUserDataAlphaR, 255);
  EXPECT_EQ(s_s32OverlayLayerIndex, -1);
  EXPECT_EQ(s_s32OverlayLayerIndexR, -1);
  EXPECT_EQ(s_u32BaseLayerIndex, 0u);
  EXPECT_EQ(s_pBaseCacheID, nullptr);
  EXPECT_EQ(s_pOverlayCacheIDR, nullptr);
  EXPECT_EQ(s_nNumCharts, 0);
  for (U32 i = 0; i < CHART_MAX_CHARTS; ++i) {
    EXPECT_EQ(s_MapDirectory[i], nullptr);
    EXPECT_EQ(s_nBestChartScale[i], nullptr);
    EXPECT_EQ(s_pResourceContext[i], nullptr);
  }
  EXPECT_EQ(s_eView, UNKNOWN_VIEW);
  EXPECT_EQ(s_bHasChartInPopupWindow.load(), FALSE);
}

}  // namespace
