// The background render with the in-house engine as the chart source and no
// kit chart installed: the image gets a frame of its own (the Mercator world
// at the pane's scale), the engine draws into it, and the view thread's
// image choice finds it centred on the view, at the scale's pixels per
// metre, as it finds an image of a kit chart's view.
//
// The chart is the chart writer's basemap "unified-basemap-r7" (tools/duzgen):
// an island between 50 and 51 degrees north, 4 and 5 west.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/t_chart_choice.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_render.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_tovrine.h"
#include "choice_env.h"
#include "graphics/g_color.h"
#include "navdata/nv_math.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "support/test_paths.h"

namespace chart_tovrine_frame_test {
namespace {

constexpr COLOR kBackground = 0x0841;
// About 64 m a pixel: the island fills much of the image.
constexpr U32 kScale = 18;

class TovrineFrame : public choice_test::ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    U_CHART_GENERIC_vResetTovrineForTests();
    COLOR_vSetColorTableSection(100, 1, &kBackground);
    T_CHART_vSetupChartImages();
    t_chart::s_bAbortDetailedRender = FALSE;
    t_chart::s_s32OverlayLayerIndex = -1;
    t_chart::s_s32OverlayLayerIndexR = -1;
    const POSITION island{50.3, -4.5};
    ASSERT_EQ(nv_DegrToMeter(&island, &centre_), NV_OK);
  }
  void TearDown() override {
    t_chart::s_bChartsAvailable = FALSE;
    t_chart::s_ChartInPopupWindowCenterMM = POINT{0, 0};
    {
      const MutexGuard guard(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    L_SEMA_SetPending(SEMA_CHART_SLEEP);
    L_SEMA_SetPending(SEMA_CHART_AWAKE);
    U_CHART_GENERIC_vResetTovrineForTests();
    COLOR_vResetForTests();
    ChoiceTest::TearDown();
  }

  // The basemap in the internal folder, found and opened as the chart set-up does.
  void install_basemap() {
    const std::string from =
        std::string(TORVEX_BINARY_DIR) + "/duz/unified-basemap-r7/unified-basemap-r7.duz";
    const std::string to = root_.host("/usr/torvex/Tovrine/unified-basemap-r7.duz");
    std::filesystem::create_directories(std::filesystem::path(to).parent_path());
    std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing);
    ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
    U_CHART_GENERIC_vChartCardOpenTovrine(0, 1024, 768, FALSE);
    ASSERT_EQ(U_CHART_GENERIC_bIsChartTovrine(), TRUE);
  }

  // The pop-up pane's render around the island, north up.
  BOOLEAN background() {
    t_chart::s_bChartsAvailable = TRUE;
    t_chart::s_ChartInPopupWindowCenterMM = centre_;
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCOR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), centre_.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), centre_.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 0.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    BOOLEAN result = FALSE;
    run_in(CHARTTASK, [&] { result = T_CHART_bBackgroundRender(kScale, CHART_TYPE_POPUP); });
    return result;
  }

  // The view thread's choice of an image for the view centre.
  CHART_IMAGE* chosen(POINT* pRel, BOOLEAN* pbCovered) {
    char path[16] = {};
    U_CHART_GENERIC_vGetCurrentPathName(path);
    POINT centre = centre_;
    return T_CHART_pGetChartImage(&centre, 0, static_cast<S32>(kScale), pRel, pbCovered, FALSE, path, 0,
                                  CHART_TYPE_MAIN, FALSE);
  }

  // The engine's own picture of the same view, drawn straight into a bitmap.
  std::vector<COLOR> engine_picture() {
    std::vector<COLOR> pixels(static_cast<size_t>(CHART_IMAGE_WIDTH) * CHART_IMAGE_HEIGHT, 0);
    BITMAP bitmap{};
    bitmap.pBuffer = reinterpret_cast<U32*>(pixels.data());
    bitmap.pixels_wide = CHART_IMAGE_WIDTH;
    bitmap.pixels_high = CHART_IMAGE_HEIGHT;
    bitmap.__u32PixelWidthOfBuffer = CHART_IMAGE_WIDTH;
    bitmap.__u32PixelHeightOfBuffer = CHART_IMAGE_HEIGHT;
    NAV_VIEW_INFO view{};
    view.pBitmap = &bitmap;
    view.ptCenterMM = centre_;
    view.nPixelsPerMMM = 1 << (32 - kScale);
    S32 percentage = 0;
    EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Tovrine(&view, FALSE, &percentage), CHART_OK);
    return pixels;
  }

  POINT centre_{};
};

TEST_F(TovrineFrame, TheBasemapIsDrawnWithoutAKitChart) {
  install_basemap();
  ASSERT_EQ(t_chart::s_nNumCharts, 0);
  EXPECT_EQ(background(), TRUE);
  POINT rel{};
  BOOLEAN covered = FALSE;
  CHART_IMAGE* image = chosen(&rel, &covered);
  ASSERT_NE(image, nullptr) << "the render left no image the view thread could show";
  EXPECT_EQ(covered, TRUE);
  // The view's centre is the image's middle, at 2^(32 - scale) pixels per 2^20 m.
  EXPECT_EQ(rel.x, static_cast<PIXEL>(CHART_IMAGE_WIDTH / 2));
  EXPECT_EQ(rel.y, static_cast<PIXEL>(CHART_IMAGE_HEIGHT / 2));
  EXPECT_EQ(image->nPixelsPerMMM, 1 << (32 - kScale));
  EXPECT_DOUBLE_EQ(image->dTovrneScaleAdjustment, 1.0);
  EXPECT_EQ(image->nChartScale, static_cast<S32>(kScale));
  EXPECT_EQ(image->bRenderComplete, TRUE);
  // The image holds the engine's picture of the view.
  const COLOR* drawn = reinterpret_cast<const COLOR*>(image->pBitmap->pBuffer);
  const std::vector<COLOR> expected = engine_picture();
  size_t same = 0;
  size_t background = 0;
  for (size_t i = 0; i < expected.size(); ++i) {
    same += drawn[i] == expected[i] ? 1 : 0;
    background += drawn[i] == kBackground ? 1 : 0;
  }
  EXPECT_EQ(same, expected.size());
  EXPECT_LT(background, expected.size() / 2) << "the image kept the plain background";
}

TEST_F(TovrineFrame, OtherSourcesStillNeedAKitChart) {
  install_basemap();
  U_CHART_GENERIC_vSetChartSourceVendor();
  EXPECT_EQ(background(), TRUE);
  POINT rel{};
  BOOLEAN covered = FALSE;
  EXPECT_EQ(chosen(&rel, &covered), nullptr);
}

TEST_F(TovrineFrame, NoMapDataNoImage) {
  // The engine source without map data has nothing to draw: no image is
  // made, as with any source that has no chart for the view.
  U_CHART_GENERIC_vChartCardOpenTovrine(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartTovrine(), TRUE);
  ASSERT_EQ(U_CHART_GENERIC_bHasTovrineData(), FALSE);
  EXPECT_EQ(background(), TRUE);
  POINT rel{};
  BOOLEAN covered = FALSE;
  EXPECT_EQ(chosen(&rel, &covered), nullptr);
}

}  // namespace
}  // namespace chart_tovrine_frame_test
