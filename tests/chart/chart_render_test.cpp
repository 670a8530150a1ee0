// The detailed render: the checkpoint's rules (mail with the abort flag, the
// pause and its 5000 ms limit on the virtual clock), the overlay blend, the
// kit's layer loop (an abort or a pause time-out stops it at the next step,
// keeping the layers drawn and the image below 100 %), and the background
// render's choices (scale, pane, reuse of an image turned by less than 6
// degrees, a stopped image rendered again at the next tick).
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "chart/t_chart_cards.h"
#include "chart/t_chart_choice.h"
#include "chart/t_chart_convert.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_render.h"
#include "chart/t_chart_state.h"
#include "chart/t_chart_task.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "choice_env.h"
#include "graphics/g_color.h"
#include "lakechart/cl_compose.h"
#include "nav/t_nav_keys.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "vendorkit/gr_raster.h"
#include "vendorkit/pltr_draw.h"
#include "vendorkit/xp_objects.h"
#include "support/test_paths.h"

namespace render_test {
namespace {

constexpr COLOR kBackground = 0x0841;
constexpr COLOR kArea = 0x001F;  // kit colour 1
constexpr COLOR kLine = 0xF800;  // kit colour 2
constexpr COLOR kContour = 0x07E0;  // kit colour 3
constexpr U16 kAreaCode = 62;     // an area layer (code & 3 == 2)
constexpr U16 kContourCode = 65;  // a line layer; its callback makes the image usable
constexpr U16 kLineCode = 61;     // the shoreline, a line layer
constexpr S32 kStep = 14;        // the test map's best step
constexpr S32 kRes = 100000;     // native pixels across and up

// What the read double does when the kit's walk reaches the line layer.
enum class AT_LINES { Nothing, AbortMail, Pause };
std::atomic<AT_LINES> s_atLines{AT_LINES::Nothing};
// The map context the kit walks (the render's image's, or the test's own).
std::atomic<const MAPCONTEXT2*> s_pWalked{nullptr};
std::atomic<bool> s_fired{false};
// The image the view thread draws the fishing-spot overlay into while its
// render runs (the image's sequence number becomes the search's), if any.
std::atomic<CHART_IMAGE*> s_pOverlaid{nullptr};
constexpr S32 kSearchSequence = 7;

void reading(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  ::ch2_ReadBlock(buffer, n, ctx);
  const MAPCONTEXT2* walked = s_pWalked.load();
  if (walked == nullptr || s_fired.load() || walked->sLayer.usLayerCode != kLineCode) return;
  switch (s_atLines.load()) {
    case AT_LINES::AbortMail:
      // The view placed the image being rendered and drew the finished
      // search's cells into it (they are painted over from here on)...
      if (CHART_IMAGE* overlaid = s_pOverlaid.load()) {
        const MutexGuard guard(RES_CHART_IMAGES);
        overlaid->s32CfsSequenceNo = kSearchSequence;
      }
      // ... and what the chart task's mail handler does for a change that needs new pictures.
      s_fired = true;
      t_chart::s_bAbortDetailedRender = TRUE;
      L_SEMA_Signal(SEMA_MBOX_CHART);
      break;
    case AT_LINES::Pause:
      // What the view thread does before it draws a fast map.
      s_fired = true;
      L_SEMA_SetPending(SEMA_CHART_AWAKE);
      L_SEMA_Signal(SEMA_CHART_SLEEP);
      break;
    case AT_LINES::Nothing:
      break;
  }
}

const VENDORKIT_HOOKS& watching_readers() {
  static const VENDORKIT_HOOKS table = [] {
    VENDORKIT_HOOKS t = choice_test::cache_readers();
    t.ch2_ReadBlock = reading;
    return t;
  }();
  return table;
}

// A map over the whole test chart filled by one area, with a contour and a
// shoreline across its middle.
std::vector<std::uint8_t> area_and_line_chart() {
  vc2::Map m = vc2::map_at(0, 0, kRes, kRes, kStep);
  vc2::Layer area;
  area.code = kAreaCode;
  area.colour = 1;
  vc2::Vector ring;
  ring.points = {{0, 0}, {kRes - 1, 0}, {kRes - 1, kRes - 1}, {0, kRes - 1}, {0, 0}};
  area.features.push_back(vc2::Feature{{ring}});
  vc2::Layer contour;
  contour.code = kContourCode;
  contour.colour = 3;
  vc2::Vector below;
  below.points = {{kRes / 2 - 300, kRes / 2 - 100}, {kRes / 2 + 300, kRes / 2 - 100}};
  contour.features.push_back(vc2::Feature{{below}});
  vc2::Layer line;
  line.code = kLineCode;
  line.colour = 2;
  vc2::Vector across;
  across.points = {{kRes / 2 - 300, kRes / 2}, {kRes / 2 + 300, kRes / 2}};
  line.features.push_back(vc2::Feature{{across}});
  m.layers = {area, contour, line};
  vc2::Chart chart;
  chart.maps.push_back(m);
  return vc2::write(chart);
}

class Render : public choice_test::ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    VENDORKIT_vSetHooks(&watching_readers());
    s_atLines = AT_LINES::Nothing;
    s_pWalked = nullptr;
    s_fired = false;
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette_[i] = static_cast<COLOR>(0x100 + i);
    palette_[1] = kArea;
    palette_[2] = kLine;
    palette_[3] = kContour;
    vendor_kit::reset();
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    COLOR_vSetColorTableSection(100, 1, &kBackground);
    xp_Reset();
    U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
    T_CHART_vSetupChartImages();
    t_chart::s_bAbortDetailedRender = FALSE;
    t_chart::s_s32OverlayLayerIndex = -1;
    t_chart::s_s32OverlayLayerIndexR = -1;
  }
  void TearDown() override {
    U_CHART_GENERIC_vResetShoalcraftForTests();
    U_CHART_GENERIC_vResetLayerListForTests();
    t_chart::s_s32OverlayLayerIndex = -1;
    t_chart::s_u8MapWeaverUserDataAlpha = 0;
    t_chart::s_u32BaseLayerIndex = 0;
    t_chart::s_pBaseCacheID = nullptr;
    t_chart::s_pOverlayCacheID = nullptr;
    s_pWalked = nullptr;
    s_pOverlaid = nullptr;
    s_atLines = AT_LINES::Nothing;
    t_chart::s_bAbortDetailedRender = FALSE;
    t_chart::s_bChartsAvailable = FALSE;
    t_chart::s_pResourceContext.fill(nullptr);
    t_chart::s_ChartInPopupWindowCenterMM = POINT{0, 0};
    {
      const MutexGuard guard(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    L_SEMA_SetPending(SEMA_CHART_SLEEP);
    L_SEMA_SetPending(SEMA_CHART_AWAKE);
    xp_Reset();
    COLOR_vResetForTests();
    vendor_kit::reset();
    ChoiceTest::TearDown();
  }

  // The test chart loaded with its resource context; the centre of its map.
  void load_chart() {
    choice_test::LOADED& c = add_chart("RENDER.VC2", area_and_line_chart(), {kStep}, true);
    ASSERT_EQ(c.directory.iNumOfMaps, 1);
    res_ = RESOURCECONTEXT2{};
    res_.iChartId = static_cast<SINT>(c.id);
    t_chart::s_pResourceContext[c.id] = &res_;
    const MAPHEADER2& h = c.headers[0];
    centre_ = POINT{(h.slLeftInMercatorMeters + h.slRightInMercatorMeters) / 2,
                    (h.slBottomInMercatorMeters + h.slTopInMercatorMeters) / 2};
  }

  // The pop-up pane's render set up around the centre, heading up at `heading`.
  void set_up_popup(float heading) {
    t_chart::s_bChartsAvailable = TRUE;
    t_chart::s_ChartInPopupWindowCenterMM = centre_;
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCOR"), 1, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), centre_.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), centre_.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), heading, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }

  // One background render of the pop-up pane in the chart task.
  BOOLEAN background(U32 scale) {
    BOOLEAN result = FALSE;
    run_in(CHARTTASK, [&] { result = T_CHART_bBackgroundRender(scale, CHART_TYPE_POPUP); });
    return result;
  }

  // The test's own view of the chart, as the background render sets it up.
  void choose_own_view() {
    map_ = MAPCONTEXT2{};
    T_CHART_vInitializeMapContext(&map_, 1024, 768);
    ASSERT_EQ(T_CHART_eChooseView(CHART_FILETYPE_VC2, kStep, &centre_, &map_, &view_.ptCenterRel, 6, nullptr, nullptr,
                                  FALSE),
              VENDOR_OK);
    pixels_.assign(static_cast<std::size_t>(1024 * 768), 0);
    bitmap_ = BITMAP{};
    bitmap_.pBuffer = reinterpret_cast<U32*>(pixels_.data());
    bitmap_.pixels_wide = 1024;
    bitmap_.pixels_high = 768;
    bitmap_.__u32PixelWidthOfBuffer = 1024;
    bitmap_.__u32PixelHeightOfBuffer = 768;
    view_.pBitmap = &bitmap_;
    view_.nChartScale = kStep;
    view_.ptOffsetCenterMM = centre_;
    view_.ptCenterMM = centre_;
    ASSERT_EQ(gr_InitGC(&view_.GrContext, 1024, 768, pixels_.data()), VENDOR_OK);
    gr_ResetRotationContext(&view_.RotContext);
    view_.CenterOffset = POINT{512, 384};
  }

  // The detailed map of the test's view drawn in the chart task.
  ERRORCODE detailed(S32* percentage) {
    ERRORCODE code = 0;
    s_pWalked = &map_;
    run_in(CHARTTASK, [&] { code = T_CHART_eRenderDetailedMap(&map_, &res_, &view_, percentage, CHART_TYPE_MAIN); });
    return code;
  }

  S32 count(COLOR c) const { return static_cast<S32>(std::count(pixels_.begin(), pixels_.end(), c)); }

  // The rotations of the images in use that hold a rendered view, in order.
  static std::vector<S32> rendered_images() {
    const MutexGuard guard(RES_CHART_IMAGES);
    std::vector<S32> rotations;
    for (const CHART_IMAGE* image = s_pNewest; image != nullptr; image = image->pOlder) {
      if (image->nChartScale == kStep && image->bRenderComplete != FALSE) rotations.push_back(image->nChartRotation);
    }
    std::sort(rotations.begin(), rotations.end());
    return rotations;
  }

  // The newest image of the pool (the one the last render used).
  static CHART_IMAGE* newest() {
    const MutexGuard guard(RES_CHART_IMAGES);
    return s_pNewest;
  }

  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  RESOURCECONTEXT2 res_{};
  POINT centre_{};
  MAPCONTEXT2 map_{};
  NAV_VIEW_INFO view_{};
  BITMAP bitmap_{};
  std::vector<COLOR> pixels_;
};

// ---- The checkpoint ----

TEST_F(Render, CheckpointFollowsTheMailboxTheAbortFlagAndThePause) {
  struct CASE {
    const char* what;
    bool mail, abort, sleep, awake;
    BOOL stop;
    bool abortAfter, sleepAfter;
  };
  const CASE cases[] = {
      {"nothing signalled", false, false, false, false, FALSE, false, false},
      {"mail that asks to stop", true, true, false, false, TRUE, false, false},
      {"mail that does not", true, false, false, false, FALSE, false, false},
      {"the flag without mail is not looked at", false, true, false, false, FALSE, true, false},
      {"a pause already released", false, false, true, true, FALSE, false, false},
      {"a stop by mail leaves the pause to the next step", true, true, true, false, TRUE, false, true},
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.what);
    t_chart::s_bAbortDetailedRender = c.abort ? TRUE : FALSE;
    if (c.mail) L_SEMA_Signal(SEMA_MBOX_CHART);
    if (c.awake) L_SEMA_Signal(SEMA_CHART_AWAKE);
    if (c.sleep) L_SEMA_Signal(SEMA_CHART_SLEEP);
    EXPECT_EQ(T_CHART_bCheckpointDetailed(), c.stop);
    EXPECT_EQ(t_chart::s_bAbortDetailedRender.load() != FALSE, c.abortAfter);
    EXPECT_EQ(test_support::signalled(SEMA_CHART_SLEEP), c.sleepAfter);
    if (c.awake && c.sleep) {
      EXPECT_FALSE(test_support::signalled(SEMA_CHART_AWAKE)) << "the release is taken";
    }
    t_chart::s_bAbortDetailedRender = FALSE;
    L_SEMA_SetPending(SEMA_MBOX_CHART);
    L_SEMA_SetPending(SEMA_CHART_SLEEP);
    L_SEMA_SetPending(SEMA_CHART_AWAKE);
  }
}

TEST_F(Render, TheAbortQueryDoesNotClearTheFlag) {
  EXPECT_EQ(T_CHART_bAbortDetailedRender(), FALSE);
  t_chart::s_bAbortDetailedRender = TRUE;
  EXPECT_EQ(T_CHART_bAbortDetailedRender(), TRUE);
  EXPECT_EQ(T_CHART_bAbortDetailedRender(), TRUE);
  EXPECT_EQ(t_chart::s_bAbortDetailedRender.load(), TRUE);
}

// A pause released after `releaseMs` (never when 0): the checkpoint's answer.
struct PAUSE_CASE {
  U64 releaseMs;
  BOOL stop;
};

class Pause : public Render, public ::testing::WithParamInterface<PAUSE_CASE> {};

TEST_P(Pause, APauseWithoutReleaseFor5000MsStops) {
  const PAUSE_CASE c = GetParam();
  std::atomic<BOOL> result{2};
  L_SEMA_Signal(SEMA_CHART_SLEEP);
  start_in(CHARTTASK, [&] { result = T_CHART_bCheckpointDetailed(); });
  // The render waits for the release.
  ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) > 0; }));
  EXPECT_FALSE(test_support::signalled(SEMA_CHART_SLEEP)) << "the pause is put back to pending";
  svc_clock::advance_ms(4999);
  test_support::settle();
  EXPECT_EQ(result.load(), 2) << "still waiting at 4999 ms";
  if (c.releaseMs != 0) {
    L_SEMA_Signal(SEMA_CHART_AWAKE);
  } else {
    svc_clock::advance_ms(1);
  }
  ASSERT_TRUE(ended(CHARTTASK));
  EXPECT_EQ(result.load(), c.stop);
}

INSTANTIATE_TEST_SUITE_P(Render, Pause, ::testing::Values(PAUSE_CASE{4999, FALSE}, PAUSE_CASE{0, TRUE}));

// ---- The overlay blend ----

TEST_F(Render, TheBlendShowsTheBaseUnderMagentaAndMixesByAlpha) {
  struct CASE {
    COLOR overlay, base;
    U32 alpha;
    COLOR result;
  };
  // Channels: red 5 bits, green 6 bits, blue 5 bits.
  auto rgb = [](U32 r, U32 g, U32 b) { return static_cast<COLOR>((r << 11) | (g << 5) | b); };
  const CASE cases[] = {
      {0xF81F, rgb(3, 7, 9), 255, rgb(3, 7, 9)},            // the key shows the base
      {0xF81F, rgb(3, 7, 9), 0, rgb(3, 7, 9)},
      {rgb(31, 63, 31), rgb(0, 0, 0), 255, rgb(30, 62, 30)},  // (1 x 0 + 255 x 31) >> 8 = 30
      {rgb(31, 63, 31), rgb(31, 63, 31), 255, rgb(31, 63, 31)},  // (31 + 255 x 31) >> 8 = 31
      {rgb(16, 32, 16), rgb(4, 8, 2), 255, rgb(15, 31, 15)},  // (4 + 4080) >> 8, (8 + 8160) >> 8, (2 + 4080) >> 8
      {rgb(31, 63, 31), rgb(0, 0, 0), 0, rgb(0, 0, 0)},       // alpha 0 keeps the base
      {rgb(31, 63, 31), rgb(1, 1, 1), 128, rgb(16, 32, 16)},  // (128 + 128 x 31) >> 8
      {0xF81E, rgb(0, 0, 0), 255, rgb(30, 0, 29)},            // one off the key is a colour
  };
  for (const CASE& c : cases) {
    SCOPED_TRACE(testing::Message() << std::hex << c.overlay << " over " << c.base << " alpha " << std::dec << c.alpha);
    COLOR out = 0x1234;
    T_CHART_vBlendOverlay(&out, &c.overlay, &c.base, 1, c.alpha);
    EXPECT_EQ(out, c.result);
  }
}

// ---- The detailed map ----

TEST_F(Render, AWholeRenderDrawsEveryLayerAndCountsAsComplete) {
  load_chart();
  choose_own_view();
  S32 percentage = 0;
  EXPECT_EQ(detailed(&percentage), VENDOR_OK);
  EXPECT_EQ(percentage, 100);
  EXPECT_GT(count(kArea), 1024 * 700) << "the area covers the view";
  EXPECT_GT(count(kContour), 100) << "the contour is drawn over it";
  EXPECT_GT(count(kLine), 100) << "and the shoreline";
  const XP_SETUP xp = xp_GetSetup();
  EXPECT_EQ(xp.bReady, TRUE);
  EXPECT_EQ(xp.pChart, &res_);
  EXPECT_EQ(xp.iLanguage, T_CHART_rGetLanguageCodes(nCurrentLanguage()).iObjectTexts);
}

TEST_F(Render, AnAbortMailStopsAtTheNextStepKeepingTheLayersDrawn) {
  load_chart();
  choose_own_view();
  s_atLines = AT_LINES::AbortMail;
  S32 percentage = 0;
  EXPECT_EQ(detailed(&percentage), CHART_STOPPED);
  EXPECT_TRUE(s_fired.load());
  EXPECT_GT(count(kArea), 1024 * 700) << "the area drawn before the mail stays";
  EXPECT_GT(count(kContour), 100) << "and the contour";
  EXPECT_EQ(count(kLine), 0) << "nothing of the line layer after the mail";
  EXPECT_LT(percentage, 100) << "a stopped render does not count as complete";
  EXPECT_EQ(t_chart::s_bAbortDetailedRender.load(), FALSE) << "the checkpoint clears the flag it obeys";
}

TEST_F(Render, NoReleaseWithin5000MsStopsTheRender) {
  load_chart();
  choose_own_view();
  s_atLines = AT_LINES::Pause;
  s_pWalked = &map_;
  std::atomic<ERRORCODE> code{1};
  S32 percentage = 0;
  start_in(CHARTTASK, [&] { code = T_CHART_eRenderDetailedMap(&map_, &res_, &view_, &percentage, CHART_TYPE_MAIN); });
  ASSERT_TRUE(test_support::eventually([] { return L_SEMA_GetWaitingTaskID(SEMA_CHART_AWAKE) > 0; }));
  svc_clock::advance_ms(4999);
  test_support::settle();
  EXPECT_EQ(code.load(), 1u) << "paused, not stopped, at 4999 ms";
  svc_clock::advance_ms(1);
  ASSERT_TRUE(ended(CHARTTASK));
  EXPECT_EQ(code.load(), CHART_STOPPED);
  EXPECT_GT(count(kArea), 1024 * 700);
  EXPECT_GT(count(kContour), 100);
  EXPECT_EQ(count(kLine), 0);
  EXPECT_LT(percentage, 100);
}

TEST_F(Render, AReadErrorStopsTheRenderBelowComplete) {
  load_chart();
  choose_own_view();
  U_CHART_CACHE_vCloseAllChartFiles();
  S32 percentage = 0;
  EXPECT_EQ(detailed(&percentage), CHART_STOPPED);
  EXPECT_LT(percentage, 100);
  EXPECT_EQ(count(kLine), 0);
}

// ---- The background render ----

TEST_F(Render, ScalesBelow8AndUnknownPanesRenderNothing) {
  load_chart();
  set_up_popup(0.0f);
  EXPECT_EQ(background(7), FALSE);
  EXPECT_EQ(newest(), nullptr) << "no image taken";
  BOOLEAN other = TRUE;
  run_in(CHARTTASK, [&] { other = T_CHART_bBackgroundRender(kStep, static_cast<CHART_TYPE>(3)); });
  EXPECT_EQ(other, FALSE);
  t_chart::s_bChartsAvailable = FALSE;
  EXPECT_EQ(background(kStep), FALSE);
  t_chart::s_bChartsAvailable = TRUE;
  EXPECT_EQ(background(8), TRUE) << "step 8 is rendered";
  EXPECT_EQ(background(kStep), TRUE);
  CHART_IMAGE* image = newest();
  ASSERT_NE(image, nullptr);
  EXPECT_EQ(image->bRenderComplete, TRUE);
  EXPECT_EQ(image->s32RenderingPercentage, 100);
  EXPECT_EQ(image->nChartScale, kStep);
  EXPECT_EQ(image->Chart_Type, 0) << "a pop-up renders main-pane images";
  EXPECT_EQ(s_bDetailedRenderingInProgress.load(), FALSE);
}

TEST_F(Render, PanesTheCurrentViewDoesNotShowRenderNothing) {
  load_chart();
  set_up_popup(0.0f);
  ASSERT_EQ(T_NAV_bIsMyChartView(UNKNOWN_VIEW), FALSE) << "the tests start outside the chart views";
  for (CHART_TYPE pane : {CHART_TYPE_MAIN, CHART_TYPE_LEFT}) {
    SCOPED_TRACE(pane);
    BOOLEAN result = TRUE;
    run_in(CHARTTASK, [&] { result = T_CHART_bBackgroundRender(kStep, pane); });
    EXPECT_EQ(result, FALSE);
    EXPECT_EQ(newest(), nullptr) << "no image taken";
  }
  EXPECT_EQ(background(kStep), TRUE) << "the pop-up pane has no view test";
}

// The redraw tick renders the pop-up pane at its own scale ("INCN") while the
// pop-up shows the chart, and only it; without the pop-up it renders the
// panes, which the current view does not show here.
TEST_F(Render, TheRedrawTickRendersThePopupAtItsScaleWhileItShowsTheChart) {
  load_chart();
  set_up_popup(0.0f);
  H_DATABASE_bUpdateEverythingU32(FOURCC("INCN"), kStep, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("SNCS"), 10, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  for (const bool popup : {false, true}) {
    SCOPED_TRACE(popup);
    {
      const MutexGuard guard(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    t_chart::s_bHasChartInPopupWindow.store(popup ? TRUE : FALSE);
    run_in(CHARTTASK, [] { T_CHART_vHandle(SEMA_CHART_REDRAW); });
    t_chart::s_bHasChartInPopupWindow.store(FALSE);
    CHART_IMAGE* image = newest();
    if (!popup) {
      EXPECT_EQ(image, nullptr);
      continue;
    }
    ASSERT_NE(image, nullptr);
    EXPECT_EQ(image->nChartScale, kStep);
    EXPECT_EQ(image->bRenderComplete, TRUE);
  }
}

TEST_F(Render, AnImageTurnedByLessThan6DegreesIsReused) {
  load_chart();
  struct CASE {
    float heading;
    bool rendered;  // a second image of the view was rendered
  };
  const CASE cases[] = {{5.0f, false}, {6.0f, true}, {355.0f, false}, {354.0f, true}};
  for (const CASE& c : cases) {
    SCOPED_TRACE(c.heading);
    {
      const MutexGuard guard(RES_CHART_IMAGES);
      T_CHART_vInvalidateChartImages();
    }
    set_up_popup(0.0f);
    ASSERT_EQ(background(kStep), TRUE);
    ASSERT_EQ(rendered_images(), std::vector<S32>{0});
    set_up_popup(c.heading);
    ASSERT_EQ(background(kStep), TRUE);
    const std::vector<S32> expected =
        c.rendered ? std::vector<S32>{0, static_cast<S32>(c.heading)} : std::vector<S32>{0};
    EXPECT_EQ(rendered_images(), expected);
  }
}

TEST_F(Render, AStoppedRenderIsRenderedAgainAtTheNextTick) {
  load_chart();
  set_up_popup(0.0f);
  s_atLines = AT_LINES::AbortMail;
  s_pWalked = nullptr;
  // The read double watches the map context of the image the render takes.
  CHART_IMAGE* taken = nullptr;
  {
    const MutexGuard guard(RES_CHART_IMAGES);
    taken = s_pUnused;
  }
  ASSERT_NE(taken, nullptr);
  taken->MapContext.sLayer = LAYERCONTEXT2{};  // no walk left over from an earlier test
  s_pWalked = &taken->MapContext;
  ASSERT_EQ(background(kStep), TRUE);
  ASSERT_TRUE(s_fired.load());
  CHART_IMAGE* stopped = newest();
  ASSERT_EQ(stopped, taken);
  EXPECT_LT(stopped->s32RenderingPercentage, 100);
  EXPECT_EQ(stopped->bRenderComplete, TRUE);
  // The next tick renders the view again into another image and supersedes the stopped one.
  ASSERT_EQ(background(kStep), TRUE);
  EXPECT_EQ(stopped->nChartScale, CHART_IMAGE_SCALE_SUPERSEDED);
  EXPECT_EQ(stopped->bRenderComplete, FALSE);
  CHART_IMAGE* again = nullptr;
  for (CHART_IMAGE* image = newest(); image != nullptr; image = image->pOlder) {
    if (image != stopped && image->nChartScale == kStep) again = image;
  }
  ASSERT_NE(again, nullptr);
  EXPECT_EQ(again->s32RenderingPercentage, 100);
  EXPECT_EQ(again->bRenderComplete, TRUE);
  // A complete image is then reused: no further image is rendered.
  ASSERT_EQ(background(kStep), TRUE);
  EXPECT_EQ(rendered_images(), std::vector<S32>{0});
  EXPECT_EQ(newest(), again);
}

// The fishing-spot overlay drawn into an image while its render runs is
// painted over by the rest of the render. A stopped render (the search's
// own result notice stops the render running when it comes) must not leave
// the image counting the overlay as drawn: its sequence number starts again,
// so the next placement draws the cells again.
TEST_F(Render, AStoppedRenderDropsTheOverlayDrawnIntoItsImage) {
  load_chart();
  set_up_popup(0.0f);
  s_atLines = AT_LINES::AbortMail;
  CHART_IMAGE* taken = nullptr;
  {
    const MutexGuard guard(RES_CHART_IMAGES);
    taken = s_pUnused;
  }
  ASSERT_NE(taken, nullptr);
  taken->MapContext.sLayer = LAYERCONTEXT2{};
  s_pWalked = &taken->MapContext;
  s_pOverlaid = taken;
  ASSERT_EQ(background(kStep), TRUE);
  ASSERT_TRUE(s_fired.load());
  ASSERT_EQ(newest(), taken);
  EXPECT_LT(taken->s32RenderingPercentage, 100) << "stopped";
  const auto* pixels = reinterpret_cast<const COLOR*>(taken->pBitmap->pBuffer);
  EXPECT_GT(std::count(pixels, pixels + CHART_IMAGE_WIDTH * CHART_IMAGE_HEIGHT, kArea), 0)
      << "the render painted the image after the overlay";
  EXPECT_EQ(taken->s32CfsSequenceNo, 0) << "the overlay counts as not drawn";
}

// ---- The overlay blend of two cached images ----

// Our builder's lake card in both slots: layer entries 0 (slot 0, "0AA") and
// 1 (slot 1, "1AA"), with the lake-chart instance open on entry 0 and the
// source switch left on the vendor's charts, which the images show.
void lake_cards(const test_support::TempRoot& root) {
  U_CHART_GENERIC_vResetLayerListForTests();
  for (U32 slot : {0u, 1u}) {
    const std::string to = root.host("/mnt/mmc" + std::to_string(slot) + "/ScMaster");
    std::filesystem::create_directories(to);
    std::filesystem::copy(std::string(TORVEX_BINARY_DIR) + "/lakecard/ScMaster", to,
                          std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
    H_DATABASE_bUpdateEverythingS32(slot == 0 ? FOURCC("CSL0") : FOURCC("CSL1"), SHOALCRAFT, P_NORMAL, D_SIGNED32,
                                    nullptr, DB_NEVER_EXPIRES);
    U_CHART_GENERIC_vAddCard(SHOALCRAFT, slot);
  }
  U_CHART_GENERIC_vChartCardOpen_Shoalcraft(0, 1024, 768, FALSE);
  ASSERT_EQ(U_CHART_GENERIC_bShoalcraftInstanceOpen(), TRUE);
  U_CHART_GENERIC_vSetChartSourceMode(CSM_NORMAL);
}
std::string current_path() {
  char path[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(path);
  return path;
}

TEST_F(Render, AnOverlayRendersBothEntriesThenBlendsThem) {
  load_chart();
  set_up_popup(0.0f);
  lake_cards(root_);
  const int keptOverlayMode = g_bRenderingOverlay;
  g_bRenderingOverlay = TRUE;
  t_chart::s_s32OverlayLayerIndex = 1;
  t_chart::s_u32BaseLayerIndex = 0;
  t_chart::s_u8MapWeaverUserDataAlpha = 255;
  t_chart::s_pBaseCacheID = "BAS";
  t_chart::s_pOverlayCacheID = "OVL";
  ASSERT_EQ(background(kStep), TRUE);
  // The overlay entry first, the base entry next, each rendered into an
  // image of its own: the instance is left on the base entry, and the
  // library's overlay mode is left off.
  EXPECT_EQ(current_path(), "0AA");
  EXPECT_EQ(g_bRenderingOverlay, FALSE);
  g_bRenderingOverlay = keptOverlayMode;
  const CHART_IMAGE* overlay = nullptr;
  const CHART_IMAGE* base = nullptr;
  const CHART_IMAGE* combined = nullptr;
  for (const CHART_IMAGE* image = newest(); image != nullptr; image = image->pOlder) {
    const std::string id(image->PathID, strnlen(image->PathID, sizeof image->PathID));
    if (id == "OVL") overlay = image;
    if (id == "BAS") base = image;
    if (id == "BASOVLO") combined = image;
  }
  ASSERT_NE(overlay, nullptr);
  ASSERT_NE(base, nullptr);
  ASSERT_NE(combined, nullptr);
  EXPECT_EQ(overlay->MapWeaverTransparency, 255);
  EXPECT_EQ(base->MapWeaverTransparency, 0);
  EXPECT_EQ(combined->MapWeaverTransparency, 255);
  EXPECT_EQ(combined->bRenderComplete, TRUE);
  EXPECT_EQ(combined->nChartScale, kStep);
  // Two equal pictures at alpha 255: (b + 255 x b) >> 8 is b in every channel.
  const COLOR* c = reinterpret_cast<const COLOR*>(combined->pBitmap->pBuffer);
  const COLOR* b = reinterpret_cast<const COLOR*>(base->pBitmap->pBuffer);
  EXPECT_TRUE(std::equal(c, c + 1024 * 768, b));
  EXPECT_GT(std::count(c, c + 1024 * 768, kArea), 1024 * 700);
  // The next tick shows the combined image without a render: the instance
  // stays where it was pointed.
  ASSERT_EQ(U_CHART_GENERIC_vChartCardOpen_ShoalcraftDualMMCPath(1, 1024, 768), TRUE);
  ASSERT_EQ(current_path(), "1AA");
  ASSERT_EQ(background(kStep), TRUE);
  EXPECT_EQ(current_path(), "1AA");
  EXPECT_EQ(newest(), combined);
}

TEST_F(Render, AnEntryThatDoesNotOpenRendersNothing) {
  load_chart();
  set_up_popup(0.0f);
  // The layer list has entries 0 and 1, but no lake-chart instance is open:
  // the overlay entry cannot be pointed at and the base entry is not tried.
  lake_cards(root_);
  U_CHART_GENERIC_vChartCardClose_Shoalcraft();
  t_chart::s_s32OverlayLayerIndex = 1;
  t_chart::s_pBaseCacheID = "BAS";
  t_chart::s_pOverlayCacheID = "OVL";
  EXPECT_EQ(background(kStep), FALSE);
  EXPECT_EQ(current_path(), "");
  EXPECT_EQ(newest(), nullptr) << "the taken image went back";
}

}  // namespace
}  // namespace render_test
