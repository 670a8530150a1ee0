// The zoom view on a page: the columns of the zoom history, the unzoomed
// picture, their strips and dividers; the zoom box and the bottom-lock
// bracket (also with the bottom far outside the main range); and the
// chart-plus-2D pane with its downrigger items.
#include <algorithm>
#include <utility>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "history_env.h"
#include "sonarview/t_n_history_view.h"
#include "sonarview/t_n_history_zoomview.h"
#include "support/hook_double.h"
#include "ui/ui_hooks.h"

namespace {

using history_test::HistoryEnv;
using UiHookDouble = test_support::HookDouble<UI_HOOKS, UI_defaultHooks, UI_vSetHooks>;

constexpr COLOR kZoomPage = 0x7BEF;
constexpr COLOR kZoomBg = 0x1111;
constexpr COLOR kMain = 0x4321;  // the main window's ring
constexpr COLOR kZoom = 0x5432;  // the zoom window's ring
constexpr COLOR kZoomBlack = 0x0021;
constexpr COLOR kZoomWhite = 0xFFDF;
constexpr COLOR kZoomDivider = 0x0003;

class ZoomView : public HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    page = G_BUFFERS_pCreateBitmap(800, 480, &pageHeader, pageBuffer.data());
    G_BMP_vSet(page, kZoomPage);
    for (U32 k = 0; k < 32; ++k) gCOLOR_pcolColorTable[k] = static_cast<COLOR>(0x2000 + k * 0x41);
    gCOLOR_pcolColorTable[VIEW_ENTRY_BLACK] = kZoomBlack;
    gCOLOR_pcolColorTable[VIEW_ENTRY_WHITE] = kZoomWhite;
    gCOLOR_pcolColorTable[VIEW_ENTRY_DIVIDER] = kZoomDivider;
    BackGroundColor.store(kZoomBg);
    savedUnzoomed = s_u32UnZoomedWidth;
    savedStrip = s_u32SonarZoomRtsWidth;
    savedMult = s_fZoomViewRtsWidthMultiplier;
    savedRtsMult = s_fRtsWidthMultiplier;
    savedDataBoxes = s_eDataBoxOption;
    T_N_HISTORY_vResetViewForTests();
    ui.install();
  }
  void TearDown() override {
    s_u32UnZoomedWidth = savedUnzoomed;
    s_u32SonarZoomRtsWidth = savedStrip;
    s_fZoomViewRtsWidthMultiplier = savedMult;
    s_fRtsWidthMultiplier = savedRtsMult;
    s_eDataBoxOption = savedDataBoxes;
    SonarViewInfo.bBottomLockZoom = FALSE;
    T_N_HISTORY_vResetViewForTests();
    ui.uninstall();
    HistoryEnv::TearDown();
  }

  // The zoom view set up with both rings filled, main 0..100 and zoom 50..60.
  void show_zoom(U32 unzoomed, U32 strip) {
    s_u32UnZoomedWidth = unzoomed;
    s_u32SonarZoomRtsWidth = strip != 0 ? 100 : 0;
    s_fZoomViewRtsWidthMultiplier = static_cast<float>(strip) / 100.0f;
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(SONAR_ZOOM_VIEW_PRIORITY);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
    G_BMP_vSet(main().ScreenHistory.pBmp, kMain);
    G_BMP_vSet(zoom().ScreenHistory.pBmp, kZoom);
    set_range(main(), 0, 100);
    set_range(zoom(), 50, 60);
    SonarViewInfo.u32DepthLines = 0;
    SonarViewInfo.RTSBeam = BEAM_200KHZ;
    SonarViewInfo.bFishID = FALSE;
  }
  static void set_range(SONAR_WINDOW& w, U32 upper, U32 lower) {
    w.u32UpperDigits = upper;
    w.u32LowerDigits = lower;
    w.u32UpperSample = upper * 10;
    w.u32LowerSample = lower * 10;
  }
  void draw(LAYER_ID layer = SONAR_ZOOM_VIEW_PRIORITY) {
    WINDOW_SPECIFICATION window{};
    window.currentLayer = layer;
    window.drawWindow = {0, 479, 799, 0};
    G_BMP_vSet(page, kZoomPage);
    T_N_HISTORY_vDrawZoomSonar(page, &window);
  }
  static SONAR_WINDOW& main() { return SonarViewInfo.Window[0]; }
  static SONAR_WINDOW& zoom() { return SonarViewInfo.Window[1]; }
  COLOR at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(page->pBuffer)[(479 - y) * 800 + x]; }
  std::pair<S32, S32> run(COLOR c, S32 y, S32 x0 = 0) const {
    S32 a = x0;
    while (a < 800 && at(a, y) != c) ++a;
    S32 b = a;
    while (b + 1 < 800 && at(b + 1, y) == c) ++b;
    return {a, b};
  }

  std::vector<U32> pageBuffer = std::vector<U32>(800 * 480 / 2);
  BITMAP pageHeader{};
  BITMAP* page = nullptr;
  UiHookDouble ui;
  U32 savedUnzoomed = 0, savedStrip = 0, savedDataBoxes = 0;
  float savedMult = 0.0f, savedRtsMult = 0.0f;
};

TEST_F(ZoomView, NarrowWithoutStrip) {
  show_zoom(320, 0);
  draw();
  const S32 y = 300;  // above the zoom box (rows 192..239), away from the labels
  EXPECT_EQ(run(kZoom, y), std::make_pair(S32{0}, S32{476}));
  EXPECT_EQ(at(477, y), kZoomWhite);
  EXPECT_EQ(at(478, y), kZoomDivider);
  EXPECT_EQ(at(479, y), kZoomWhite);
  EXPECT_EQ(run(kMain, y, 480), std::make_pair(S32{480}, S32{799}));
  // The zoom box: outlines from x 479, 321 wide, rows 192 .. 239.
  EXPECT_EQ(run(kZoomWhite, 192, 479), std::make_pair(S32{479}, S32{799}));
  EXPECT_EQ(at(799, 200), kZoomWhite);
  EXPECT_EQ(at(480, 200), kZoomBlack);
  EXPECT_EQ(at(481, 200), kZoomBlack);
  EXPECT_EQ(at(482, 200), kZoomWhite);
  EXPECT_EQ(at(483, 200), kMain);
  EXPECT_EQ(at(600, 239), kZoomWhite);
  EXPECT_EQ(at(600, 240), kMain);
  EXPECT_EQ(at(600, 191), kMain);
  EXPECT_EQ(CursorWindow.s32ClipRight, 800);
}

TEST_F(ZoomView, MediumWithAStrip) {
  show_zoom(240, 66);
  draw();
  const S32 y = 300;
  EXPECT_EQ(run(kZoom, y), std::make_pair(S32{0}, S32{426}));
  // The zoom window's label divider 427..429, its strip from 429 to the
  // divider 494..496, the unzoomed picture 497..733 and its strip 734..799.
  EXPECT_EQ(at(427, y), kZoomWhite);
  EXPECT_EQ(at(428, y), kZoomDivider);
  EXPECT_EQ(run(kZoomBg, y, 429), std::make_pair(S32{429}, S32{493}));
  EXPECT_EQ(at(494, y), kZoomWhite);
  EXPECT_EQ(at(495, y), kZoomBlack);
  EXPECT_EQ(at(496, y), kZoomWhite);
  // The main window's labels end at the strip with their own divider.
  EXPECT_EQ(run(kMain, y, 497), std::make_pair(S32{497}, S32{730}));
  EXPECT_EQ(at(731, y), kZoomWhite);
  EXPECT_EQ(at(732, y), kZoomDivider);
  EXPECT_EQ(at(733, y), kZoomWhite);
  EXPECT_EQ(run(kZoomBg, y, 734), std::make_pair(S32{734}, S32{799}));
  EXPECT_EQ(CursorWindow.s32ClipRight, 734);
  const ZOOM_LAYOUT l = T_N_HISTORY_sZoomLayout(SONAR_ZOOM_VIEW_PRIORITY, 240, 66);
  EXPECT_EQ(l.s32U, 303);
  EXPECT_EQ(l.s32ZoomRight, 427);
  // The flasher's zoom pane has no unzoomed picture, strip or not.
  const ZOOM_LAYOUT p = T_N_HISTORY_sZoomLayout(SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, 240, 66);
  EXPECT_EQ(p.s32U, 0);
  EXPECT_EQ(p.s32Unzoomed, 0);
}

TEST_F(ZoomView, TheZoomBoxIsCutAtTheMainLowerEdge) {
  struct Case {
    U32 zoomUpper, zoomLower;
    S32 y, height;
    BOOLEAN shown;
  };
  const Case cases[] = {
      {50, 60, 192, 48, TRUE},  {90, 100, 0, 48, TRUE},  {95, 110, 0, 24, TRUE},
      {99, 120, 0, 4, TRUE},    {100, 120, 0, 0, FALSE}, {0, 100, 0, 480, TRUE},
  };
  for (const Case& c : cases) {
    const ZOOM_BOX b = T_N_HISTORY_sZoomBox(0, 100, c.zoomUpper, c.zoomLower);
    EXPECT_EQ(b.bShown, c.shown) << c.zoomUpper;
    if (c.shown) {
      EXPECT_EQ(b.s32Y, c.y) << c.zoomUpper;
      EXPECT_EQ(b.s32Height, c.height) << c.zoomUpper;
    }
  }
  show_zoom(320, 0);
  set_range(zoom(), 95, 110);
  draw();
  EXPECT_EQ(at(600, 0), kZoomWhite);
  EXPECT_EQ(at(600, 23), kZoomWhite);
  EXPECT_EQ(at(600, 24), kMain);
  EXPECT_EQ(at(600, 3), kZoomWhite);  // the innermost outline
  EXPECT_EQ(at(600, 4), kMain);
}

class BottomLock : public ZoomView {
 protected:
  // Main range samples 0..480 (a row per sample), 20 samples shown above the
  // bottom and 10 below, the newest bottom at sample m.
  void show_bracket(U32 m) {
    show_zoom(320, 0);
    main().u32UpperSample = 0;
    main().u32LowerSample = 480;
    zoom().u32UpperSample = 20;
    zoom().u32LowerSample = 10;
    SonarViewInfo.bBottomLockZoom = TRUE;
    const BEAM beam = zoom().Beam == BEAM_COMPOSITE_2D ? BEAM_200KHZ : zoom().Beam;
    FULL_SCREEN_TSU* store = s_sBeamInfo[beam].pTSUStore;
    ASSERT_NE(store, nullptr);
    store->u32NextFreeColumn = 1;
    store->aTsuStore[0].u32SmoothedDepthInSamples = m;
  }
};

TEST_F(BottomLock, TheBracketsTicksAreLeftOutAtTheEdges) {
  struct Case {
    U32 m;
    S32 yb, yt;
    bool lowerTick, upperTick;
  };
  const Case cases[] = {
      {200, 270, 300, true, true}, {467, 3, 33, true, true},     {468, 2, 32, false, true},
      {469, 1, 31, false, true},   {22, 448, 478, true, true},   {21, 449, 479, true, false},
      {20, 450, 480, true, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.m);
    show_bracket(c.m);
    const ZOOM_BRACKET b = T_N_HISTORY_sZoomBracket(0, 480, c.m, 20, 10);
    EXPECT_EQ(b.s32Yb, c.yb);
    EXPECT_EQ(b.s32Yt, c.yt);
    draw();
    // Ticks: 14 x 4 from x 786, core in the divider entry; the bar at 794..798.
    if (c.yb >= 2) {
      EXPECT_EQ(at(788, c.yb - 2) == kZoomDivider, c.lowerTick);
    }
    if (c.yt < 479) {
      EXPECT_EQ(at(788, c.yt + 1), kZoomDivider);
    }
    if (!c.upperTick) {
      EXPECT_EQ(at(788, 478), kMain);
    }
    // The bar's core and right edge (its left edge lies under the "0"
    // label; the bottom and top rows under the main window's labels).
    if (c.yb > 40 && c.yt < 440) {
      EXPECT_EQ(at(796, c.yb + 2), kZoomDivider);
      EXPECT_EQ(at(798, c.yb + 1), kZoomWhite);
      EXPECT_EQ(at(798, c.yt - 1), kZoomWhite);
      EXPECT_EQ(at(796, c.yt + 4), kMain);
    }
    EXPECT_EQ(at(799, 200), kMain);
  }
}

TEST_F(BottomLock, ABottomOutsideTheMainRangeDrawsNoBracket) {
  // A manual lower range shallower than the bottom: the band lies far below
  // the picture; nothing of the bracket is drawn and the view returns.
  const std::pair<U32, S32> cases[] = {{3000, -1}, {100000, -1}, {0xFFFFFFF0u, -1}};
  for (const auto& [m, unused] : cases) {
    (void)unused;
    SCOPED_TRACE(m);
    const ZOOM_BRACKET b = T_N_HISTORY_sZoomBracket(0, 480, m, 20, 10);
    EXPECT_FALSE(b.bVisible);
    EXPECT_LT(b.s32Yt, 0);
    show_bracket(m);
    draw();
    for (S32 y : {60, 100, 250, 400}) {
      EXPECT_EQ(at(796, y), kMain) << y;
      EXPECT_EQ(at(788, y), kMain) << y;
    }
  }
  // A bottom above the main range's top: the band lies above the picture.
  const ZOOM_BRACKET above = T_N_HISTORY_sZoomBracket(1000, 1480, 0, 20, 10);
  EXPECT_FALSE(above.bVisible);
  EXPECT_GT(above.s32Yb, 479);
}

TEST_F(BottomLock, TheBottomRowIsLabelledAndTheBandCaptioned) {
  show_bracket(200);
  draw();
  // "0" left of the bar at the bottom's row 280, "Bottom Lock" and the upper
  // distance boxed at the top left, the divider of three lines at x 479.
  EXPECT_EQ(at(477, 300), kZoomWhite);
  EXPECT_EQ(at(478, 300), kZoomDivider);
  EXPECT_EQ(at(479, 300), kZoomWhite);
  bool label = false;
  for (S32 x = 760; x < 794 && !label; ++x) label = at(x, 280) != kMain;
  EXPECT_TRUE(label);
  EXPECT_NE(at(2, 479), kZoom);
}

TEST_F(ZoomView, OnlyTheChartPlus2DViewsWithDownriggersMarkThem) {
  const std::pair<S32, FOURCHARID> cases[] = {{26, FOURCC("SCW2")}, {29, FOURCC("SCW3")}, {31, FOURCC("SCW4")},
                                              {52, FOURCC("SCW5")}, {75, 0},              {40, 0},
                                              {30, 0}};
  for (const auto& [view, item] : cases) {
    EXPECT_EQ(T_N_HISTORY_u32SplitDromelItem(static_cast<LAYER_ID>(view), TRUE), item) << view;
  }
  EXPECT_EQ(T_N_HISTORY_u32SplitDromelItem(static_cast<LAYER_ID>(52), FALSE), FOURCC("SCH5"));
}

TEST_F(ZoomView, TheChartPlus2DPaneDrawsTheMainWindowInItsHalf) {
  s_fRtsWidthMultiplier = 1.0f;
  history_test::set_u32("CVEW", CHART_PLUS_2D_VIEW_PRIORITY);
  CurrentView = NO_VIEW_PRIORITY;
  vVerifyAndUpdateWindowSettings(CHART_PLUS_2D_VIEW_PRIORITY);
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  G_BMP_vSet(main().ScreenHistory.pBmp, kMain);
  set_range(main(), 0, 100);
  SonarViewInfo.u32DepthLines = 0;
  SonarViewInfo.RTSBeam = BEAM_200KHZ;
  for (const U32 strip : {0u, 50u}) {
    SonarViewInfo.u32RTSWidth = strip != 0 ? 100 : 0;
    s_fRtsWidthMultiplier = static_cast<float>(strip) / 100.0f;
    WINDOW_SPECIFICATION window{};
    window.currentLayer = CHART_PLUS_2D_VIEW_PRIORITY;
    window.activeWindow = SPLIT_LEFT_WINDOW;
    window.drawWindowType = SPLIT_LEFT_WINDOW;
    window.drawWindow = {0, 479, 399, 0};
    CursorWindow = WINDOW_LOCATION{};
    G_BMP_vSet(page, kZoomPage);
    T_N_HISTORY_vDrawSonarSplit(page, &window);
    const S32 R = strip != 0 ? 399 - 50 - 3 : 399;
    EXPECT_EQ(run(kMain, 300), std::make_pair(S32{0}, strip != 0 ? R + 0 : S32{399})) << strip;
    if (strip != 0) {
      EXPECT_EQ(run(kZoomBg, 300, R + 1), std::make_pair(S32{350}, S32{399}));
    }
    EXPECT_EQ(at(403, 300), kZoomPage);
    EXPECT_EQ(CursorWindow.s32ClipRight, 399);
  }
}

TEST_F(ZoomView, TheZoomIconsGrowWithTheLevel) {
  S32 lit[4] = {};
  for (U32 k = 0; k < 4; ++k) {
    const ICON* icon = T_N_HISTORY_pZoomIcon(k);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->eCompression, ICON_PNG_IMAGE32);
    const U32* px = static_cast<const U32*>(icon->pBitmap);
    for (S32 i = 0; i < icon->nWidth * icon->nHeight; ++i) lit[k] += px[i] == 0xFFFFFFFFu ? 1 : 0;
  }
  EXPECT_LT(lit[0], lit[1]);
  EXPECT_LT(lit[1], lit[2]);
  EXPECT_LT(lit[2], lit[3]);
  EXPECT_EQ(T_N_HISTORY_pZoomIcon(9), T_N_HISTORY_pZoomIcon(3));
}

}  // namespace
