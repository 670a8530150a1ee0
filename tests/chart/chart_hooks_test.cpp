// The chart area's hook defaults, its chart sources with nothing there, and
// the start values of the chart task's shared statics.
#include <gtest/gtest.h>

#include <cstring>

#include "chart/chart_hooks.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "runtime/h_database.h"
#include "support/chart_hook_double.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

using namespace t_chart;

TEST(ChartHookDefaults, EachDefaultDoesTheLeastAndNeverPretends) {
  const CHART_HOOKS& d = CHART_defaultHooks();
  EXPECT_EQ(&CHART_hooks(), &d);
  EXPECT_EQ(d.T_NAV_pGetScaleBarLengths(17), nullptr);
  EXPECT_EQ(d.T_NAV_bWillRenderMWLColorBar(), FALSE);
  EXPECT_EQ(d.U_CFS_u32NumberOfRecords(), 0u);
  EXPECT_EQ(d.U_CFS_bIsRecordValid(0), FALSE);
  EXPECT_EQ(d.U_CFS_pGetLakeName(0), nullptr);
  EXPECT_EQ(d.U_CFS_bIsCatchSignalCard(0), FALSE);
  // The one that does nothing can be called.
  d.T_NAV_vRegisterChartDetailMenuItem();
}

// The chart sources the chart area calls directly, with no lake card, no
// layer list and no map data in the test's own root: nothing open, nothing
// drawn, no path.
class ChartSourcesWithNothingThere : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    U_CHART_GENERIC_vResetShoalcraftForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    U_CHART_GENERIC_vResetTovrineForTests();
    U_CHART_GENERIC_vResetForTests();
    H_DATABASE_vInit();
  }
  void TearDown() override {
    U_CHART_GENERIC_vResetTovrineForTests();
    U_CHART_GENERIC_vResetForTests();
    test_support::end_virtual_clock();
  }
  test_support::TempRoot root_;
};

TEST_F(ChartSourcesWithNothingThere, NothingOpensAndNothingIsDrawn) {
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  U16 pixel = 0x1234;
  BITMAP bitmap{};
  bitmap.pBuffer = reinterpret_cast<U32*>(&pixel);
  bitmap.pixels_wide = bitmap.pixels_high = 1;
  bitmap.pixels_wide_full_screen = bitmap.pixels_high_full_screen = 1;
  bitmap.__u32PixelWidthOfBuffer = bitmap.__u32PixelHeightOfBuffer = 1;
  NAV_VIEW_INFO view{};
  view.pBitmap = &bitmap;
  view.nPixelsPerMMM = 1 << 12;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Shoalcraft(&view, FALSE), CHART_OK);
  S32 percentage = 37;
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineData(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Tovrine(&view, TRUE, &percentage), 0u);  // nothing rendered
  EXPECT_EQ(percentage, 37);
  EXPECT_EQ(pixel, 0x1234);
  char slot0[] = "/mnt/mmc0/";
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(slot0), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot0), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(slot0), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber(), 0u);
  EXPECT_EQ(U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber(), 590843);
  // The closes with nothing open can be called; the lake-chart open finds
  // no layer and leaves the close's mode.
  U_CHART_GENERIC_vChartCardClose_Shoalcraft();
  U_CHART_GENERIC_vChartCardClose();
  U_CHART_GENERIC_vChartCardOpen(0, 1024, 768, FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_eGetChartSourceMode(), CSM_TOVRINEBASEMAP);
}

// The background render's calls into the sources: no path name, no re-path.
TEST_F(ChartSourcesWithNothingThere, TheRendersSourceCallsOpenNothingAndNameNoPath) {
  char name[9];
  std::memset(name, 'x', sizeof name);
  U_CHART_GENERIC_vGetCurrentPathName(name);
  EXPECT_EQ(name[0], '\0');
  U_CHART_GENERIC_vGetCurrentPathName(nullptr);
  EXPECT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(0, 1024, 768), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(-1, 1024, 768), FALSE);
  // The engine takes a GPS time once; the same second again changes nothing.
  U_CHART_GENERIC_bSetTovrineGPSTimeInSec(1000000000u);
  EXPECT_EQ(U_CHART_GENERIC_bSetTovrineGPSTimeInSec(1000000000u), FALSE);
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
