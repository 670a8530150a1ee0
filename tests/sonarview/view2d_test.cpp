// The 2D sonar views on a page: the layout of the full-screen view (strip,
// divider, colour bar, label boxes), the history copy across the ring's
// wrap, the depth lines and their labels, the real-time strip's styles, the
// frequency label and "CCLO", the downrigger marks and the combination
// view's inset.
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "history_env.h"
#include "runtime/system_states.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_view.h"
#include "sonarview/t_n_history_zoomview.h"
#include "support/database_env.h"
#include "support/hook_double.h"

namespace {

using history_test::HistoryEnv;
using history_test::set_u32;
using UiHookDouble = test_support::HookDouble<UI_HOOKS, UI_defaultHooks, UI_vSetHooks>;

constexpr COLOR kViewPage = 0x7BEF;     // the page before drawing
constexpr COLOR kViewBg = 0x1111;       // the sonar background
constexpr COLOR kHistory = 0x4321;  // every pixel of the history ring
constexpr COLOR kViewBlack = 0x0021;    // colour-table entry 32
constexpr COLOR kViewWhite = 0xFFDF;    // entry 35
constexpr COLOR kViewDivider = 0x0003;  // entry 131
COLOR palette(U32 k) { return static_cast<COLOR>(0x2000 + k * 0x41); }

class View2D : public HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    page = G_BUFFERS_pCreateBitmap(800, 480, &pageHeader, pageBuffer.data());
    G_BMP_vSet(page, kViewPage);
    for (U32 k = 0; k < 32; ++k) gCOLOR_pcolColorTable[k] = palette(k);
    gCOLOR_pcolColorTable[VIEW_ENTRY_BLACK] = kViewBlack;
    gCOLOR_pcolColorTable[VIEW_ENTRY_WHITE] = kViewWhite;
    gCOLOR_pcolColorTable[VIEW_ENTRY_DIVIDER] = kViewDivider;
    BackGroundColor.store(kViewBg);
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = static_cast<COLOR>(0x3000 + v);
    savedChirp = s_ChirpInfo;
    savedCone = s_eConeAngleSelection;
    savedRejection = s_eInterferenceRejection;
    savedDataBoxes = s_eDataBoxOption;
    savedTvg = s_bSelectTvgView;
    savedTemperature = s_bTemperatureOverlay;
    s_bTemperatureOverlay = FALSE;
    T_N_HISTORY_vResetViewForTests();
    ui.install();
    hooks.table.selectPingMode = [] {};
  }
  void TearDown() override {
    s_ChirpInfo = savedChirp;
    s_eConeAngleSelection = savedCone;
    s_eInterferenceRejection = savedRejection;
    s_eDataBoxOption = savedDataBoxes;
    s_bSelectTvgView = savedTvg;
    s_bTemperatureOverlay = savedTemperature;
    s_bFlasherICEOn.store(FALSE);
    T_N_HISTORY_vResetViewForTests();
    ui.uninstall();
    HistoryEnv::TearDown();
  }

  // The view set up (and then the second), its triggers cleared, the ring
  // full of kHistory.
  void show_2d(LAYER_ID layer = SONAR_VIEW_PRIORITY, LAYER_ID then = NO_VIEW_PRIORITY) {
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(layer);
    if (then != NO_VIEW_PRIORITY) vVerifyAndUpdateWindowSettings(then);
    for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
    G_BMP_vSet(win().ScreenHistory.pBmp, kHistory);
    win().ScreenHistory.u16NextFreeColumn = 0;
    win().u32UpperDigits = 0;
    win().u32LowerDigits = 20;
    SonarViewInfo.u32DepthLines = 0;
    SonarViewInfo.RTSBeam = BEAM_200KHZ;
    s_fRtsWidthMultiplier = 1.0f;
  }
  void draw(LAYER_ID layer = SONAR_VIEW_PRIORITY, BOOLEAN expedited = FALSE) {
    WINDOW_SPECIFICATION window{};
    window.currentLayer = layer;
    window.drawWindow = {0, 479, 799, 0};
    window.bExpedited = expedited;
    T_N_HISTORY_vDrawFullScreenSonar(page, &window);
  }
  static SONAR_WINDOW& win() { return SonarViewInfo.Window[0]; }
  // The page pixel at x of the row y (y up).
  COLOR at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(page->pBuffer)[(479 - y) * 800 + x]; }
  // The first and last x of a run of the colour on row y, from x0 rightwards.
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
  ChirpInfo savedChirp{};
  U32 savedCone = 0, savedRejection = 0, savedDataBoxes = 0;
  BOOLEAN savedTvg = FALSE, savedTemperature = FALSE;
};

// ---- Layout of the full-screen view ----

TEST_F(View2D, StripAndColourBarShareTheRightEdge) {
  struct Case {
    U32 strip;  // "SSRW"
    BOOLEAN bar;
    S32 lastHistory;  // the history's last column
  };
  for (const Case& c : {Case{0, FALSE, 799}, Case{100, FALSE, 696}, Case{0, TRUE, 765}, Case{100, TRUE, 662}}) {
    SCOPED_TRACE(c.strip * 10 + c.bar);
    show_2d();
    SonarViewInfo.u32RTSWidth = c.strip;
    SonarViewInfo.bColorIntensityBar = c.bar;
    G_BMP_vSet(page, kViewPage);
    draw();
    // A middle row away from the depth labels.
    EXPECT_EQ(run(kHistory, 240), std::make_pair(S32{0}, c.lastHistory));
    const S32 right = c.bar ? 766 : 800;
    if (c.strip != 0) {
      // Divider, then the mono strip (no samples: all background).
      EXPECT_EQ(at(c.lastHistory + 1, 240), kViewWhite);
      EXPECT_EQ(at(c.lastHistory + 2, 240), kViewDivider);
      EXPECT_EQ(at(c.lastHistory + 3, 240), kViewWhite);
      EXPECT_EQ(run(kViewBg, 240, c.lastHistory + 4), std::make_pair(right - 100, right - 1));
    }
    if (c.bar) {
      for (U32 k : {0u, 16u, 31u}) {
        EXPECT_EQ(run(palette(k), static_cast<S32>(15 * k + 7), 700), std::make_pair(S32{769}, S32{798})) << k;
        EXPECT_EQ(at(769, static_cast<S32>(15 * k)), palette(k));
        EXPECT_EQ(at(769, static_cast<S32>(15 * k + 14)), palette(k));
      }
      EXPECT_EQ(at(799, 100), kViewWhite);
      EXPECT_EQ(at(768, 100), kViewWhite);
      EXPECT_EQ(at(767, 100), kViewDivider);
      EXPECT_EQ(at(766, 100), kViewWhite);
      EXPECT_EQ(CursorWindow.s32ClipRight, c.lastHistory);
    } else {
      EXPECT_EQ(CursorWindow.s32ClipRight, c.lastHistory);
    }
  }
}

TEST_F(View2D, WithoutStripOrBarTheLabelBoxesEndAtTheEdge) {
  show_2d();
  draw();
  // No divider: the history reaches x 799 at the labels' rows too, except
  // under the translucent label boxes, which end at 799.
  EXPECT_EQ(run(kHistory, 240), std::make_pair(S32{0}, S32{799}));
  const S32 upperBoxRow = 470;
  const auto box = [&](S32 y) {
    S32 a = 799;
    while (a > 600 && at(a, y) != kHistory) --a;
    return a;
  };
  EXPECT_LT(box(upperBoxRow), 799);
  EXPECT_NE(at(799, upperBoxRow), kHistory);
  EXPECT_EQ(s_u32ScaleBoxLeft.load(), static_cast<U32>(box(upperBoxRow) + 1));
}

TEST_F(View2D, NoBeamOrNoBitmapDrawsNothing) {
  show_2d();
  s_beamSelect = 255;
  draw();
  EXPECT_EQ(run(kViewPage, 240), std::make_pair(S32{0}, S32{799}));
}

// The full redraw runs once per trigger, never in an expedited redraw.
TEST_F(View2D, TheTriggerRedrawsOnceAndNeverExpedited) {
  s_beamSelect = BEAM_COMPOSITE_2D;
  show_2d();
  ASSERT_EQ(win().Beam, BEAM_COMPOSITE_2D);
  win().ScreenHistory.u16NextFreeColumn = 400;
  win().bTriggerTotalScreenUpdate = TRUE;
  draw(SONAR_VIEW_PRIORITY, TRUE);
  EXPECT_TRUE(win().bTriggerTotalScreenUpdate);
  EXPECT_EQ(history_test::pixel(win(), 399, 100), kHistory);
  draw();
  EXPECT_FALSE(win().bTriggerTotalScreenUpdate);
  // The composite redraw of empty stores leaves the background.
  EXPECT_EQ(history_test::pixel(win(), 399, 100), kViewBg);
  EXPECT_EQ(at(799, 240), kViewBg);
}

// ---- History copy ----

class Copy : public View2D {
 protected:
  // Ring column i holds the colour i + 1; the buffer's columns 800..819 a
  // colour no ring column has.
  void number_columns() {
    BITMAP* b = win().ScreenHistory.pBmp;
    auto* p = reinterpret_cast<COLOR*>(b->pBuffer);
    for (U32 r = 0; r < 480; ++r) {
      for (U32 i = 0; i < SONAR_HISTORY_BUFFER_WIDTH; ++i) {
        p[r * b->__u32PixelWidthOfBuffer + i] = i < 800 ? static_cast<COLOR>(i + 1) : 0xBADu;
      }
    }
  }
};

TEST_F(Copy, TheNewestColumnLandsAtTheOffsetAndTheRestComesFromTheRingsEnd) {
  show_2d();
  number_columns();
  struct Case {
    U16 next;
    U32 D, X;
  };
  for (const Case& c : {Case{0, 800, 799}, Case{0, 10, 9}, Case{100, 300, 299}, Case{500, 300, 599},
                        Case{799, 800, 799}, Case{1, 2, 5}}) {
    SCOPED_TRACE(c.next * 100000 + c.D);
    G_BMP_vSet(page, kViewPage);
    win().ScreenHistory.u16NextFreeColumn = c.next;
    vCopyHistoryToBitmap(page, &win().ScreenHistory, c.D, c.X);
    for (U32 j = 0; j < c.D; ++j) {
      // Screen column X - j holds the ring column next - 1 - j, wrapping at 800.
      const U32 ring = (c.next + 800 - 1 - j) % 800;
      ASSERT_EQ(at(static_cast<S32>(c.X - j), 100), static_cast<COLOR>(ring + 1)) << j;
      ASSERT_EQ(at(static_cast<S32>(c.X - j), 479), static_cast<COLOR>(ring + 1)) << j;
    }
    if (c.X + 1 < 800) {
      EXPECT_EQ(at(static_cast<S32>(c.X + 1), 100), kViewPage);
    }
    if (c.X >= c.D) {
      EXPECT_EQ(at(static_cast<S32>(c.X - c.D), 100), kViewPage);
    }
  }
}

TEST(CopyDeathTest, ZeroWidthOrAnOffsetLeftOfTheWidthIsFatal) {
  struct Case {
    U32 D, X;
  };
  for (const Case& c : {Case{0, 100}, Case{10, 8}}) {
    db_test::DeathDir dir;
    EXPECT_EXIT(
        {
          dup2(2, 1);
          test_support::init_service_tables();
          H_DATABASE_vInit();
          SONAR_HISTORY h{};
          vCopyHistoryToBitmap(nullptr, &h, c.D, c.X);
        },
        ::testing::ExitedWithCode(10), "Invalid Columns/Offset");
    EXPECT_NE(dir.fatal_log().find("Invalid Columns/Offset"), std::string::npos);
  }
}

// ---- Depth lines ----

TEST_F(View2D, DepthLinesFallOnTheirRowsAndRoundAboveHalfTheHeight) {
  struct Case {
    U32 lower, lines;
    std::vector<S32> rows;  // deepest first
  };
  // 0..20 with 3 lines: tenths 150, 100, 50 at rows 120, 240, 360.
  // R = 240 (half of 480) keeps tenths 600, 1200, 1800; R = 241 rounds
  // 603, 1205, 1808 to 600, 1210, 1810 (rows 360, 239, 120 instead of 360,
  // 240, 120); R = 239 keeps 598, 1195, 1793.
  const Case cases[] = {{20, 3, {120, 240, 360}},
                        {240, 3, {120, 240, 360}},
                        {241, 3, {360, 239, 120}},
                        {239, 3, {120, 240, 360}}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.lower);
    G_BMP_vSet(page, kViewPage);
    vDrawDepthLines(page, c.lines, 0, 799, 480, 0, c.lower, FALSE, 0);
    std::vector<S32> found;
    for (S32 y = 0; y < 480; ++y) {
      if (at(100, y) == kViewWhite) found.push_back(y);
    }
    std::vector<S32> want = c.rows;
    std::sort(want.begin(), want.end());
    EXPECT_EQ(found, want);
    for (S32 y : want) {
      EXPECT_EQ(at(100, y - 1), kViewBg);
      EXPECT_EQ(at(100, y + 1), kViewBg);
    }
  }
}

TEST_F(View2D, DepthLineLabelsShowTenthsOnlyWhenNotZero) {
  // The labels are the texts whose width ends each line: compare the run of
  // the line with the width of the expected text.
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  struct Case {
    U32 lower;
    S32 row;
    const char* label;
  };
  for (const Case& c : {Case{20, 120, "15"}, Case{20, 360, "5"}, Case{230, 360, "57.5"}, Case{3, 112, "2.3"}}) {
    SCOPED_TRACE(c.label);
    G_BMP_vSet(page, kViewPage);
    vDrawDepthLines(page, 3, 0, 799, 480, 0, c.lower, FALSE, 0);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(c.label)));
    EXPECT_EQ(run(kViewWhite, c.row), std::make_pair(S32{0}, 799 - tw - 5));
  }
  // 0.5 for a lone tenth: 0..2 with 3 lines gives 1.5, 1 and 0.5.
  G_BMP_vSet(page, kViewPage);
  vDrawDepthLines(page, 3, 0, 799, 480, 0, 2, FALSE, 0);
  const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("0.5")));
  EXPECT_EQ(run(kViewWhite, 360).second, 799 - tw - 5);
}

TEST_F(View2D, DepthLineLabelsBelowOneUnit) {
  // A tenth below one unit is written after a point alone; only half a unit
  // reads "0.5". 0..1 with 4 lines: 0.8 at row 96 down to 0.2 at row 384;
  // with 1 line: 0.5 at row 240. The faces are loaded: the labels' widths
  // tell them apart.
  ASSERT_EQ(TRUE, G_TRUETYPE_bInit());
  struct Faces {
    ~Faces() { G_TRUETYPE_vResetForTests(); }
  } faces;
  const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
  ASSERT_GT(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("0.8")),
            G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(".8")));
  struct Case {
    U32 lines;
    S32 row;
    const char* label;
  };
  for (const Case& c : {Case{4, 96, ".8"}, Case{4, 192, ".6"}, Case{4, 384, ".2"}, Case{1, 240, "0.5"}}) {
    SCOPED_TRACE(c.label);
    G_BMP_vSet(page, kViewPage);
    vDrawDepthLines(page, c.lines, 0, 799, 480, 0, 1, FALSE, 0);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(c.label)));
    EXPECT_EQ(run(kViewWhite, c.row), std::make_pair(S32{0}, 799 - tw - 5));
  }
}

TEST_F(View2D, SimplifiedIceDisplayDrawsNoLinesOrLabelBoxes) {
  set_u32("CVEW", 69);
  set_u32("SICS", 1);
  vDrawDepthLines(page, 3, 0, 799, 480, 0, 20, FALSE, 0);
  vDrawDepthScale(page, 0, 799, 0, 20, 480, FALSE, FALSE, FALSE, 0);
  for (S32 y : {120, 240, 360, 470, 5}) EXPECT_EQ(run(kViewPage, y), std::make_pair(S32{0}, S32{799})) << y;
  // The same in view 21, or with "SICS" 0, draws them.
  set_u32("CVEW", 21);
  vDrawDepthLines(page, 3, 0, 799, 480, 0, 20, FALSE, 0);
  EXPECT_EQ(at(100, 120), kViewWhite);
  set_u32("CVEW", 69);
  set_u32("SICS", 0);
  G_BMP_vSet(page, kViewPage);
  vDrawDepthLines(page, 3, 0, 799, 480, 0, 20, FALSE, 0);
  EXPECT_EQ(at(100, 120), kViewWhite);
  // No lines, or an upside-down range, draw nothing.
  G_BMP_vSet(page, kViewPage);
  vDrawDepthLines(page, 0, 0, 799, 480, 0, 20, FALSE, 0);
  vDrawDepthLines(page, 3, 0, 799, 480, 20, 20, FALSE, 0);
  EXPECT_EQ(run(kViewPage, 120), std::make_pair(S32{0}, S32{799}));
}

TEST_F(View2D, ManualRangeShowsItsIconLeftOfTheLowerLabel) {
  vDrawDepthScale(page, 0, 799, 0, 20, 480, TRUE, FALSE, FALSE, 0);
  BITMAP refHeader{};
  std::vector<U32> ref(800 * 480 / 2);
  BITMAP* r = G_BUFFERS_pCreateBitmap(800, 480, &refHeader, ref.data());
  G_BMP_vSet(r, kViewPage);
  const FONT_DEF* font = myriad_pro_bold_size21_font_def_ptr;
  const S32 lw = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("20")));
  const POINT iconAt{799 - lw - 1 - 3 - manual_icon.nWidth, 0};
  G_ICON_vPut(r, &manual_icon, &iconAt);
  // The icon's pixels are on the page where the reference has them.
  const auto* got = reinterpret_cast<const COLOR*>(page->pBuffer);
  const auto* want = reinterpret_cast<const COLOR*>(r->pBuffer);
  int same = 0, drawn = 0;
  for (S32 y = 0; y < manual_icon.nHeight; ++y) {
    for (S32 x = iconAt.x; x < iconAt.x + manual_icon.nWidth; ++x) {
      const size_t i = static_cast<size_t>(479 - y) * 800 + static_cast<size_t>(x);
      if (want[i] == kViewPage) continue;
      ++drawn;
      same += got[i] == want[i] ? 1 : 0;
    }
  }
  EXPECT_GT(drawn, 50);
  EXPECT_EQ(same, drawn);
}

// ---- Real-time strip ----

TEST_F(View2D, MonoAScopeBarsFollowTheSample) {
  s_bSelectTvgView = FALSE;
  std::vector<U8> samples(RTS_SAMPLES, 0);
  samples[100] = 255;
  samples[200] = 128;
  vDrawMonoAScopeRTS(page, samples.data(), 700, 100);
  // Trace in entry 32 on the default (light) palette.
  EXPECT_EQ(run(kViewBlack, 479 - 100, 700), std::make_pair(S32{700}, S32{799}));
  EXPECT_EQ(run(kViewBlack, 479 - 200, 700), std::make_pair(S32{700}, S32{750}));
  EXPECT_EQ(run(kViewBg, 479 - 0, 600), std::make_pair(S32{700}, S32{799}));
  // 180 reaches x + 70, in the TVG view x + 99.
  samples[300] = 180;
  vDrawMonoAScopeRTS(page, samples.data(), 700, 100);
  EXPECT_EQ(run(kViewBlack, 479 - 300, 700), std::make_pair(S32{700}, S32{770}));
  s_bSelectTvgView = TRUE;
  vDrawMonoAScopeRTS(page, samples.data(), 700, 100);
  EXPECT_EQ(run(kViewBlack, 479 - 300, 700), std::make_pair(S32{700}, S32{799}));
}

TEST_F(View2D, ColourAScopeBarsAreCentredByTheirLevel) {
  std::vector<S32> levels(256);
  for (U32 v = 0; v < 256; ++v) levels[v] = static_cast<S32>(v / 8);
  S32* savedIndex = StandardBeamGrayScaleTable.ps32IndexTable;
  StandardBeamGrayScaleTable.ps32IndexTable = levels.data();
  std::vector<U8> samples(RTS_SAMPLES, 0);
  samples[10] = 31 * 8;  // level 31
  samples[20] = 16 * 8;  // level 16
  samples[30] = 0;       // level 0, colour 0x3000
  vDrawColorAScopeRTS(page, samples.data(), 600, 100, 0);
  StandardBeamGrayScaleTable.ps32IndexTable = savedIndex;
  EXPECT_EQ(run(0x3000 + 31 * 8, 469, 600), std::make_pair(S32{600}, S32{699}));
  // 136 x 100 / 256 = 53 pixels, from 600 + (100 - 53) / 2 = 623.
  EXPECT_EQ(run(0x3000 + 16 * 8, 459, 600), std::make_pair(S32{623}, S32{675}));
  EXPECT_EQ(at(622, 459), kViewBg);
  EXPECT_EQ(at(676, 459), kViewBg);
  // Level 0 with a colour that is not 0: the whole row white.
  EXPECT_EQ(run(kViewWhite, 449, 600), std::make_pair(S32{600}, S32{699}));
}

TEST_F(View2D, FullColourColumnAndUnknownStyles) {
  std::vector<U8> samples(RTS_SAMPLES, 0);
  for (U32 i = 0; i < RTS_SAMPLES; ++i) samples[i] = static_cast<U8>(i % 256);
  T_N_HISTORY_vDrawRtsStyle(page, 66, samples.data(), 800, 66, BEAM_200KHZ);
  EXPECT_EQ(run(static_cast<COLOR>(0x3000 + 7), 479 - 7, 700), std::make_pair(S32{734}, S32{799}));
  G_BMP_vSet(page, kViewPage);
  T_N_HISTORY_vDrawRtsStyle(page, 50, samples.data(), 800, 66, BEAM_200KHZ);
  EXPECT_EQ(run(kViewPage, 100), std::make_pair(S32{0}, S32{799}));
}

TEST_F(View2D, TheSampleFetchReadsZerosInEndFillAndTheStoreInReverseScroll) {
  std::vector<U8> buf(RTS_SAMPLES, 0xAA);
  s_bEndFill.store(TRUE);
  T_N_HISTORY_vFetchRtsSamples(BEAM_200KHZ, 0, 480, buf.data(), RTS_SAMPLES);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), static_cast<long>(RTS_SAMPLES));
  s_bEndFill.store(FALSE);
  s_bReverseScroll.store(TRUE);
  TSU_STORE_COLUMN& c = TSUStore[BEAM_200KHZ].aTsuStore[7];
  TSUStore[BEAM_200KHZ].u32NextFreeColumn = 7;
  c.u8SampleFactor = 1;
  c.u32SamplesInStore = 960;
  for (U32 i = 0; i < 960; ++i) c.au8Data[i] = static_cast<U8>(i / 4);
  T_N_HISTORY_vFetchRtsSamples(BEAM_200KHZ, 480, 960, buf.data(), RTS_SAMPLES);
  EXPECT_EQ(buf[0], 120);
  EXPECT_EQ(buf[479], 239);
  // An empty column: zeros.
  c.u8SampleFactor = 0;
  std::fill(buf.begin(), buf.end(), 0xAA);
  T_N_HISTORY_vFetchRtsSamples(BEAM_200KHZ, 480, 960, buf.data(), RTS_SAMPLES);
  EXPECT_EQ(std::count(buf.begin(), buf.end(), 0), static_cast<long>(RTS_SAMPLES));
  s_bReverseScroll.store(FALSE);
}

// ---- Frequency label ----

TEST_F(View2D, FrequencyTextFollowsTransducerSelectionAndChirp) {
  struct Case {
    U32 transducer, select, state;
    BOOLEAN chirp;
    U32 type, cone;
    const char* text;
  };
  s_ChirpInfo.u32LowFreqLowLimit = 75;
  s_ChirpInfo.u32LowFreqUpperLimit = 95;
  s_ChirpInfo.u32MedFreqLowLimit = 130;
  s_ChirpInfo.u32MedFreqUpperLimit = 210;
  s_ChirpInfo.u32HighFreqLowLimit = 175;
  s_ChirpInfo.u32HighFreqUpperLimit = 225;
  s_ChirpInfo.u32High455FreqLowLimit = 420;
  s_ChirpInfo.u32High455FreqUpperLimit = 520;
  const Case cases[] = {
      {15, 0, 3, FALSE, 10, 0, "455 kHz"},
      {4, 0, 3, FALSE, 10, 0, "50 kHz"},
      {1, 0, 3, FALSE, 10, 0, "83 kHz"},
      {1, 1, 3, FALSE, 10, 0, "200 kHz"},
      {28, 1, 3, FALSE, 10, 1, "170 kHz"},
      {28, 1, 3, FALSE, 10, 0, "210 kHz"},
      {4, 5, 3, FALSE, 10, 0, "50/200 kHz"},
      {19, 5, 3, FALSE, 10, 0, "83/200 kHz"},
      {28, 5, 3, FALSE, 10, 1, "83/170 kHz"},
      {1, 2, 3, FALSE, 10, 0, ""},
      {1, 5, 3, TRUE, 16, 0, "130-210 kHz/175-225 kHz"},
      {1, 5, 3, TRUE, 15, 0, "75-95 kHz/175-225 kHz"},
      {1, 5, 3, TRUE, 17, 0, "420-520 kHz"},
      {1, 5, 3, TRUE, 10, 0, "83/200 kHz"},
      {1, 5, STATE_PLAYBACK, TRUE, 15, 0, "LOW / HIGH"},
      {1, 5, STATE_PLAYBACK, TRUE, 17, 0, "HIGH (455 kHz)"},
      {4, 0, STATE_PLAYBACK, FALSE, 10, 0, "50 kHz"},
      {28, 1, STATE_PLAYBACK, FALSE, 10, 1, "200 kHz"},
      {1, 3, STATE_PLAYBACK, FALSE, 10, 0, "455 kHz"},
      {1, 3, 3, FALSE, 10, 0, ""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    set_u32("SSTS", c.transducer);
    set_u32("SSSV", c.select);
    set_u32("CCST", c.state);
    s_ChirpInfo.bLocalChirpOn = c.chirp;
    s_eConeAngleSelection = c.cone;
    char text[100];
    std::memset(text, 'x', sizeof text);
    T_N_HISTORY_vGet2DFreqencyString(text, c.type, TRUE);
    EXPECT_STREQ(text, c.text);
  }
  // Medium and high bands of 75-95 and 175-225 kHz (type 16), beam selection 1.
  s_ChirpInfo.u32MedFreqLowLimit = 75;
  s_ChirpInfo.u32MedFreqUpperLimit = 95;
  set_u32("SSTS", 1);
  set_u32("SSSV", 1);
  set_u32("CCST", 3);
  s_ChirpInfo.bLocalChirpOn = TRUE;
  char bands[100];
  T_N_HISTORY_vGet2DFreqencyString(bands, 16, TRUE);
  EXPECT_STREQ(bands, "75-95 kHz/175-225 kHz");
  // Without units: the numbers alone.
  set_u32("SSTS", 4);
  set_u32("SSSV", 5);
  set_u32("CCST", 3);
  s_ChirpInfo.bLocalChirpOn = FALSE;
  char text[100];
  T_N_HISTORY_vGet2DFreqencyString(text, 10, FALSE);
  EXPECT_STREQ(text, "50/200");
  T_N_HISTORY_vGet2DFreqencyString(nullptr, 10, TRUE);
}

TEST_F(View2D, TheLabelIsDrawnOnlyWhenItEndsBeforeTheScaleBox) {
  set_u32("SSTS", 15);
  set_u32("SSSV", 0);
  set_u32("CCST", 3);
  s_ChirpInfo.bLocalChirpOn = FALSE;
  const FONT_DEF* font = myriad_pro_bold_size17_font_def_ptr;
  const U32 tw = G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>("455 kHz"));
  struct Case {
    U32 end;
    BOOLEAN shown;
  };
  for (const Case& c : {Case{20 + 10 + tw - 1, FALSE}, Case{20 + 10 + tw, TRUE}, Case{20 + 10 + tw + 1, TRUE}}) {
    SCOPED_TRACE(c.end);
    G_BMP_vSet(page, kViewPage);
    set_u32("CCLO", 7);
    T_N_HISTORY_vDrawSonar2DFreqency(page, 20, 0, c.end, 10);
    EXPECT_EQ(history_test::fetch_u32("CCLO"), static_cast<U32>(c.shown));
    EXPECT_EQ(at(22, 2) != kViewPage, c.shown != FALSE);
  }
  // Beam selection 2: no label and "CCLO" FALSE.
  set_u32("SSSV", 2);
  set_u32("CCLO", 7);
  G_BMP_vSet(page, kViewPage);
  T_N_HISTORY_vDrawSonar2DFreqency(page, 20, 0, 700, 10);
  EXPECT_EQ(history_test::fetch_u32("CCLO"), 0u);
  EXPECT_EQ(run(kViewPage, 2), std::make_pair(S32{0}, S32{799}));
  // The label setting off: nothing, "CCLO" untouched.
  set_u32("SSSV", 0);
  set_u32("SCFB", 0);
  set_u32("CCLO", 7);
  T_N_HISTORY_vDrawSonar2DFreqency(page, 20, 0, 700, 10);
  EXPECT_EQ(history_test::fetch_u32("CCLO"), 7u);
  EXPECT_EQ(run(kViewPage, 2), std::make_pair(S32{0}, S32{799}));
}

// While the readouts' man-overboard bar runs along the bottom edge, the
// lowest depth label and the frequency label stand on it, not under it.
TEST_F(View2D, TheLowestLabelsStandAboveTheManOverboardBar) {
  set_u32("SSTS", 15);
  set_u32("SSSV", 0);
  set_u32("CCST", 3);
  s_ChirpInfo.bLocalChirpOn = FALSE;
  for (U32 bar : {0u, 48u}) {
    SCOPED_TRACE(bar);
    static U32 s_bar = 0;
    s_bar = bar;
    ui.table.T_INFO_u32NavigationBarHeight = [] { return s_bar; };
    G_BMP_vSet(page, kViewPage);
    vDrawDepthScale(page, 0, 799, 0, 20, 480, FALSE, FALSE, FALSE, 0);
    T_N_HISTORY_vDrawSonar2DFreqency(page, 20, 0, 700, 10);
    const S32 y = static_cast<S32>(bar);
    // Each label's box begins on the bar's top row and nothing is drawn
    // under it.
    EXPECT_NE(at(797, y), kViewPage) << "depth label";
    EXPECT_NE(at(22, y), kViewPage) << "frequency label";
    if (y > 0) {
      EXPECT_EQ(at(797, y - 1), kViewPage) << "depth label";
      EXPECT_EQ(at(22, y - 1), kViewPage) << "frequency label";
      EXPECT_EQ(run(kViewPage, 0), std::make_pair(S32{0}, S32{799}));
    }
  }
}

TEST_F(View2D, IceChirpTransducerShowsItsRejectionIcon) {
  set_u32("SSTS", 27);
  s_bFlasherICEOn.store(TRUE);
  const ICON* icons[] = {&Ice_Flasher_CHIRP_Icon_2D_1, &Ice_Flasher_CHIRP_Icon_2D_1, &Ice_Flasher_CHIRP_Icon_2D_3,
                         &Ice_Flasher_CHIRP_Icon_2D_6, &Ice_Flasher_CHIRP_Icon_2D_1};
  const U32 rejection[] = {1, 9, 3, 6, 0};
  for (size_t i = 0; i < 5; ++i) {
    SCOPED_TRACE(rejection[i]);
    s_eInterferenceRejection = rejection[i];
    G_BMP_vSet(page, kViewPage);
    set_u32("CCLO", 7);
    T_N_HISTORY_vDrawSonar2DFreqency(page, 10, 10, 700, 10);
    BITMAP refHeader{};
    std::vector<U32> ref(800 * 480 / 2);
    BITMAP* r = G_BUFFERS_pCreateBitmap(800, 480, &refHeader, ref.data());
    G_BMP_vSet(r, kViewPage);
    const POINT p{10, 10};
    if (rejection[i] != 0) {
      G_ICON_vPut(r, icons[i], &p);
      EXPECT_EQ(std::memcmp(r->pBuffer, page->pBuffer, 800 * 480 * 2), 0);
      EXPECT_EQ(history_test::fetch_u32("CCLO"), 1u);
    } else {
      // Rejection off: the text label.
      EXPECT_NE(std::memcmp(r->pBuffer, page->pBuffer, 800 * 480 * 2), 0);
    }
  }
}

// ---- Downriggers ----

class Dromels : public View2D {
 protected:
  void SetUp() override {
    View2D::SetUp();
    connected() = {FALSE, TRUE, FALSE, TRUE};
    hooks.table.controlProfileDeviceId = [](U32 label) { return label * 10; };
    hooks.table.controlProfileDeviceConnected = [](U32 id) { return connected()[id / 10 - 1]; };
    hooks.table.controlProfileMappedItem = [](U32 id, FOURCHARID item) {
      return item == FOURCC("RDLC") ? MAKE_FOURCHARID('X', 'D', 'P', static_cast<char>('0' + id / 10)) : 0;
    };
    hooks.install();
    set_u32("SCW0", 1);
  }
  static std::array<BOOLEAN, 4>& connected() {
    static std::array<BOOLEAN, 4> c{};
    return c;
  }
  static void depth(char device, float metres) {
    H_DATABASE_bUpdateValueFloat(MAKE_FOURCHARID('X', 'D', 'P', device), metres, P_NORMAL);
  }
  // The icon of downrigger k put at x on a copy of an empty page, compared
  // with the page where the reference draws.
  bool icon_at(const ICON* icon, S32 x, S32 y) const {
    BITMAP refHeader{};
    std::vector<U32> ref(800 * 480 / 2);
    BITMAP* r = G_BUFFERS_pCreateBitmap(800, 480, &refHeader, ref.data());
    G_BMP_vSet(r, kViewPage);
    const POINT p{x, y};
    G_ICON_vPut(r, icon, &p);
    const auto* want = reinterpret_cast<const COLOR*>(r->pBuffer);
    const auto* got = reinterpret_cast<const COLOR*>(page->pBuffer);
    int drawn = 0;
    for (size_t i = 0; i < 800 * 480; ++i) {
      if (want[i] == kViewPage) continue;
      ++drawn;
      if (got[i] != want[i]) return false;
    }
    return drawn > 50;
  }
};

TEST_F(Dromels, TwoDownriggersTakeA69PixelStripWithTheirMarks) {
  depth('2', 5.0f);
  depth('4', 10.0f);
  DROMEL_DISPLAY d{};
  T_N_HISTORY_vScanDromels(&d, FOURCC("SCW0"), FOURCC("SCH0"));
  EXPECT_EQ(d.u32Number, 2u);
  EXPECT_FALSE(d.bConnected[0]);
  EXPECT_TRUE(d.bConnected[1]);
  EXPECT_FLOAT_EQ(d.fDepth[1], 5.0f);
  EXPECT_FLOAT_EQ(d.fDepth[3], 10.0f);
  EXPECT_TRUE(d.bCwEnable);
  EXPECT_FALSE(d.bVmEnable);

  show_2d();
  win().fUpperDisplayedMetres = 0.0f;
  win().fLowerDisplayedMetres = 20.0f;
  draw();
  // 800 - 69 - 3 columns of history, the divider, then the strip (row 300:
  // away from the weights' moving lines).
  EXPECT_EQ(run(kHistory, 300), std::make_pair(S32{0}, S32{727}));
  EXPECT_EQ(at(729, 300), kViewDivider);
  // Device 2 at 797 - 33, device 4 at 797 - 66: y = 480 (1 - d / 20) - 11
  // (drawn on an empty page, where the icons' edges blend alike).
  G_BMP_vSet(page, kViewPage);
  T_N_HISTORY_vResetDromelsForTests();
  vDrawDromelWeight(page, &d, 797, 0.0f, 20.0f);
  EXPECT_TRUE(icon_at(&WSVGA_Dromel_Depth_Indicator_2, 764, 349));
  EXPECT_TRUE(icon_at(&WSVGA_Dromel_Depth_Indicator_4, 731, 229));
}

TEST_F(Dromels, AFailedDepthFetchStillCountsAndMarksAtZero) {
  depth('2', 5.0f);
  // Device 4 has no depth item.
  DROMEL_DISPLAY d{};
  T_N_HISTORY_vScanDromels(&d, FOURCC("SCW0"), 0);
  EXPECT_EQ(d.u32Number, 2u);
  EXPECT_FLOAT_EQ(d.fDepth[3], 0.0f);
  vDrawDromelWeight(page, &d, 797, 0.0f, 20.0f);
  // The icon's top rows are clipped off the page: its visible pixels sit at
  // the top of the page from x 731.
  bool any = false;
  for (S32 x = 731; x < 761; ++x) any = any || at(x, 475) != kViewPage;
  EXPECT_TRUE(any);
}

TEST_F(Dromels, WithTheSettingOffNothingIsMarkedAndTheStripStays) {
  depth('2', 5.0f);
  set_u32("SCW0", 0);
  DROMEL_DISPLAY d{};
  T_N_HISTORY_vScanDromels(&d, FOURCC("SCW0"), FOURCC("SCH0"));
  EXPECT_FALSE(d.bCwEnable);
  vDrawDromelWeight(page, &d, 797, 0.0f, 20.0f);
  EXPECT_EQ(run(kViewPage, 349), std::make_pair(S32{0}, S32{799}));
  show_2d();
  SonarViewInfo.u32RTSWidth = 100;
  draw();
  EXPECT_EQ(run(kHistory, 240), std::make_pair(S32{0}, S32{696}));
  // Nothing connected at all: the normal strip too.
  connected() = {FALSE, FALSE, FALSE, FALSE};
  set_u32("SCW0", 1);
  draw();
  EXPECT_EQ(run(kHistory, 240), std::make_pair(S32{0}, S32{696}));
}

TEST_F(Dromels, AMoveDrawsTheLineOnThatRedrawAndTheNextEight) {
  connected() = {TRUE, FALSE, FALSE, FALSE};
  DROMEL_DISPLAY d{};
  d.bConnected[0] = TRUE;
  d.u32Number = 1;
  d.bCwEnable = TRUE;
  const auto line_shown = [&](float metres) {
    d.fDepth[0] = metres;
    G_BMP_vSet(page, kViewPage);
    vDrawDromelWeight(page, &d, 797, 0.0f, 20.0f);
    const S32 y = static_cast<S32>(480.0f * (1.0f - metres / 20.0f) - 11.0f);
    // The overlay colour (entry 32 by default) on rows y + 11, y + 12, the
    // outline (entry 35) on y + 10 and y + 13.
    return at(0, y + 11) == kViewBlack && at(0, y + 12) == kViewBlack && at(0, y + 10) == kViewWhite && at(0, y + 13) == kViewWhite;
  };
  // Settle: the first sighting is a move; nine still redraws end it.
  for (int i = 0; i < 9; ++i) EXPECT_TRUE(line_shown(10.0f)) << i;
  EXPECT_FALSE(line_shown(10.0f));
  EXPECT_FALSE(line_shown(10.0f));
  // A move of 0.1 m: the line on that redraw and the next eight, not the ninth.
  EXPECT_TRUE(line_shown(10.1f));
  for (int i = 1; i <= 8; ++i) EXPECT_TRUE(line_shown(10.1f)) << i;
  EXPECT_FALSE(line_shown(10.1f));
  // A move under 0.1 m is no move.
  EXPECT_FALSE(line_shown(10.15f));
}

// ---- Combination view inset ----

// The inset's window set-up (views 52 and 75) clears the history to
// palette entry 0.
TEST_F(View2D, ComboInsetDrawsItsLinesOnceAcrossWindowAndStrip) {
  history_test::set_float("SSLD", 20.0f);
  T_N_HISTORY_vHandleDepthUnits(U_METRES);
  T_N_HISTORY_vHandleLowerDepth(20.0f);
  show_2d(static_cast<LAYER_ID>(52), static_cast<LAYER_ID>(75));
  SonarViewInfo.u32RTSWidth = 66;
  SonarViewInfo.u32DepthLines = 3;
  db_u32ComboViewSonarWindowWidth = 133;
  db_u32ComboViewSonarWindowHeight = 480;
  WINDOW_SPECIFICATION window{};
  window.currentLayer = static_cast<LAYER_ID>(52);
  window.drawWindow = {0, 479, 799, 0};
  T_N_HISTORY_vDrawComboViewSonarOverlay(page, &window);
  EXPECT_FALSE(s_bSonarDoNotDisplayScale.load());
  // Window 667..730 without a divider of its own, separator at 732, strip
  // 734..799.
  const COLOR history = palette(0);
  EXPECT_EQ(run(history, 300, 600), std::make_pair(S32{667}, S32{730}));
  EXPECT_EQ(run(kViewPage, 300), std::make_pair(S32{0}, S32{666}));
  EXPECT_EQ(at(731, 300), kViewPage);
  EXPECT_EQ(at(732, 300), kViewDivider);
  EXPECT_EQ(at(732, 0), kViewDivider);
  EXPECT_EQ(at(733, 300), kViewPage);
  // The deepest line crosses window and strip (drawn after the strip).
  const SONAR_WINDOW& w = win();
  ASSERT_LT(w.u32UpperDigits, w.u32LowerDigits);
  const U64 R = w.u32LowerDigits - w.u32UpperDigits;
  U64 d = w.u32UpperDigits * 10ull + (3 * R * 10 + 2) / 4;
  if (R > 240) d = (d + 5) / 10 * 10;
  const S32 y = static_cast<S32>((480 * (w.u32LowerDigits * 10ull - d) + R * 5) / (R * 10));
  EXPECT_EQ(at(670, y), kViewWhite) << y;
  EXPECT_EQ(at(745, y), kViewWhite) << y;
}

TEST_F(View2D, ComboInsetWithoutRoomForAPictureShowsTheStripAlone) {
  struct Case {
    U32 width, height;
    bool picture;
  };
  // A 66-pixel strip: 69 (3 wider) and 66 leave no picture; 133 does. An
  // inset taller than the page is bounded to it.
  for (const Case& c : {Case{69, 480, false}, Case{66, 480, false}, Case{67, 2000, false}, Case{133, 2000, true}}) {
    SCOPED_TRACE(c.width);
    show_2d(static_cast<LAYER_ID>(52), static_cast<LAYER_ID>(75));
    SonarViewInfo.u32RTSWidth = 66;
    db_u32ComboViewSonarWindowWidth = c.width;
    db_u32ComboViewSonarWindowHeight = c.height;
    G_BMP_vSet(page, kViewPage);
    WINDOW_SPECIFICATION window{};
    window.currentLayer = static_cast<LAYER_ID>(52);
    window.drawWindow = {0, 479, 799, 0};
    T_N_HISTORY_vDrawComboViewSonarOverlay(page, &window);
    // The strip (full colour of zero samples) fills 734..799.
    EXPECT_EQ(at(734, 300), static_cast<COLOR>(0x3000));
    EXPECT_EQ(at(799, 300), static_cast<COLOR>(0x3000));
    bool history = false;
    for (S32 x = 600; x < 734; ++x) history = history || at(x, 300) == palette(0);
    EXPECT_EQ(history, c.picture);
  }
}

// ---- The view set-up's draw function ----

TEST(View2DRegistration, TheFullScreenViewHasItsLayerFunction) {
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_FULL_SCREEN_SONAR), &T_N_HISTORY_vDrawFullScreenSonar);
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_ZOOM_SONAR), &T_N_HISTORY_vDrawZoomSonar);
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_ZOOM_SONAR_FLASHER_SPLIT), &T_N_HISTORY_vDrawZoomSonarFlasherSplit);
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_DUAL_BEAM), &T_N_HISTORY_vDrawDualBeamView);
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_VEXA_DIGITS), &T_N_HISTORY_vDrawVexaDigitsScreenSonar);
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_CIRCULAR_FLASHER), &T_N_HISTORY_vDrawCircularFlasher);
  EXPECT_EQ(T_N_HISTORY_pDrawFunction(HISTORY_DRAW_COUNT), nullptr);
}

}  // namespace

// ---- Temperature graph ----

class Temperature : public View2D {
 protected:
  void SetUp() override {
    View2D::SetUp();
    set_u32("SUTE", U_CELSIUS);
    bInitialTemperatureCycle.store(FALSE);
    std::fill(std::begin(fTemperatureReading), std::end(fTemperatureReading), TEMPERATURE_NO_READING);
  }
  void TearDown() override {
    bInitialTemperatureCycle.store(TRUE);
    std::fill(std::begin(fTemperatureReading), std::end(fTemperatureReading), TEMPERATURE_NO_READING);
    fMaxTemperatureReading = fMinTemperatureReading = 0.0f;
    View2D::TearDown();
  }
  // The trace's column x at its reading T (tenths) on the scale 14..24.
  bool traced(S32 x, S32 tenths) const {
    const S32 y = 392 + (4 * (tenths - 140)) / 10;
    return at(x, y) == kViewBlack && at(x, y - 5) == kViewBlack && at(x, y - 1) == kViewWhite && at(x, y - 4) == kViewWhite;
  }
};

TEST_F(Temperature, TheScaleMovesSoThatTheNewestReadingIsInside) {
  struct Case {
    float maxT, minT, newest;
    S32 upper, lower;
  };
  // Spread below, above and at the range of 10 degrees; then a reading
  // inside a scale of the right size keeps it.
  const Case cases[] = {{20.0f, 18.0f, 19.0f, 24, 14},
                        {30.0f, 15.0f, 28.0f, 33, 23},
                        {25.0f, 15.0f, 20.0f, 25, 15},
                        {21.0f, 20.0f, 20.5f, 25, 15},
                        {26.0f, 20.0f, 26.0f, 28, 18}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.newest);
    fMaxTemperatureReading = c.maxT;
    fMinTemperatureReading = c.minT;
    fTemperatureReading[0] = c.newest;
    T_N_HISTORY_vDrawTemperatureGraph(page, 800);
    EXPECT_EQ(s32UpperRange, c.upper);
    EXPECT_EQ(s32LowerRange, c.lower);
    EXPECT_EQ(u32TemperatureRange, 10u);
  }
}

TEST_F(Temperature, TheTraceLeavesOutLabelsMissingReadingsAndTheScaleEnds) {
  fMaxTemperatureReading = 20.0f;
  fMinTemperatureReading = 18.0f;
  for (float& t : fTemperatureReading) t = 19.0f;
  fTemperatureReading[1] = TEMPERATURE_NO_READING;
  fTemperatureReading[2] = 14.0f;  // on the lower end: left out
  fTemperatureReading[3] = 14.1f;
  fTemperatureReading[4] = 24.0f;  // on the upper end: left out
  T_N_HISTORY_vDrawTemperatureGraph(page, 800);
  EXPECT_TRUE(traced(799, 190));
  EXPECT_EQ(at(798, 412), kViewPage);
  EXPECT_TRUE(traced(796, 141));
  for (S32 y = 380; y < 440; ++y) {
    EXPECT_EQ(at(797, y), kViewPage) << y;
    EXPECT_EQ(at(795, y), kViewPage) << y;
  }
  // Without a data-box column the columns left of 18 stay free.
  EXPECT_TRUE(traced(18, 190));
  EXPECT_EQ(at(17, 412), kViewPage);
  // A history narrower than the page leaves its first reading out.
  G_BMP_vSet(page, kViewPage);
  T_N_HISTORY_vDrawTemperatureGraph(page, 697);
  EXPECT_EQ(at(697, 412), kViewPage);
  EXPECT_EQ(at(696, 412), kViewPage);
  EXPECT_TRUE(traced(694, 141));
  EXPECT_TRUE(traced(600, 190));
}

TEST_F(Temperature, TheDataBoxColumnKeepsItsColumnsFree) {
  fMaxTemperatureReading = 20.0f;
  fMinTemperatureReading = 18.0f;
  for (float& t : fTemperatureReading) t = 19.0f;
  s_eDataBoxOption = 2;
  struct Case {
    S32 width;  // of the data-box column
    S32 firstFree, lastFree;
  };
  for (const Case& c : {Case{160, 0, 179}, Case{162, 162, 179}}) {
    SCOPED_TRACE(c.width);
    static S32 s_width;
    s_width = c.width;
    ui.table.T_INFO_nBoxWidth_SonarView = [](S32, S32) { return s_width; };
    G_BMP_vSet(page, kViewPage);
    T_N_HISTORY_vDrawTemperatureGraph(page, 800);
    EXPECT_EQ(at(c.lastFree, 412), kViewPage);
    EXPECT_TRUE(traced(c.lastFree + 1, 190));
    EXPECT_EQ(at(c.firstFree, 412), kViewPage);
    if (c.firstFree > 0) {
      EXPECT_TRUE(traced(c.firstFree - 1, 190));
    }
  }
}

// ---- The 2D pane of the ice split and the frequency label's place ----

TEST_F(View2D, TheIceSplitPaneHasItsLabelsOnTheLeftAndNoFrequencyLabel) {
  set_u32("SSTS", 15);
  set_u32("SSSV", 0);
  show_2d(SONAR_2D_PLUS_FLASHER_ICE_LAYER);
  SonarViewInfo.bColorIntensityBar = TRUE;
  WINDOW_SPECIFICATION window{};
  window.currentLayer = SONAR_2D_PLUS_FLASHER_ICE_LAYER;
  window.drawWindow = {300, 479, 799, 0};
  T_N_HISTORY_vDrawFullScreenSonar(page, &window);
  // 797 - 300 columns of history and the two beyond: 300..799, no bar.
  EXPECT_EQ(run(kHistory, 240), std::make_pair(S32{300}, S32{799}));
  EXPECT_EQ(CursorWindow.s32ClipRight, 300 + 497 - 1);
  const S32 uw = static_cast<S32>(
      G_STRING_u32GetWidth(myriad_pro_bold_size21_font_def_ptr, reinterpret_cast<const BYTE*>("0")));
  EXPECT_EQ(s_u32Flasher2DZoomIconX.load(), static_cast<U32>(300 + uw + 5));
  EXPECT_EQ(s_u32ScaleBoxLeft.load(), 300u);
  // The lower label's box at the pane's left edge; nothing left of the pane.
  EXPECT_NE(at(301, 2), kHistory);
  EXPECT_EQ(run(kViewPage, 2), std::make_pair(S32{0}, S32{299}));
}

// A label whose box a band of a frame would cross moves inside the frame;
// one clear of the bands, or with no room inside, stays. The frame: x 300
// to 799 and y 0 to 479, bands of 8 (left), 10 (bottom), 9 (right), 9 (top).
TEST(LabelFrame, ALabelCrossedByABandMovesInsideTheFrame) {
  struct Restore {
    ~Restore() { s_labelFrame = LABEL_FRAME{}; }
  } restore;
  struct Case {
    const char* what;
    S32 x, y, w, h;
    S32 wantX, wantY;
  };
  const Case cases[] = {
      {"left of the frame", 280, 100, 20, 12, 280, 100},
      {"on the left band's outer column", 281, 100, 20, 12, 308, 100},
      {"on the left band's inner column", 307, 100, 20, 12, 308, 100},
      {"just inside the left band", 308, 100, 20, 12, 308, 100},
      {"on the bottom band's top row", 400, 9, 20, 12, 400, 10},
      {"just above the bottom band", 400, 10, 20, 12, 400, 10},
      {"the lower label at the pane's corner", 300, 0, 30, 12, 308, 10},
      {"the upper label past the page's top", 300, 470, 30, 12, 308, 459},
      {"just under the top band", 400, 459, 20, 12, 400, 459},
      {"on the right band", 770, 200, 30, 12, 761, 200},
      {"taller than the inside", 400, 0, 20, 462, 400, 0},
  };
  s_labelFrame = {TRUE, 300, 0, 799, 479, 8, 10, 9, 9};
  for (const Case& c : cases) {
    S32 x = c.x, y = c.y;
    T_N_HISTORY_vKeepLabelInsideFrame(&x, &y, c.w, c.h);
    EXPECT_EQ(x, c.wantX) << c.what;
    EXPECT_EQ(y, c.wantY) << c.what;
  }
  // No frame: nothing moves.
  s_labelFrame = LABEL_FRAME{};
  S32 x = 300, y = 0;
  T_N_HISTORY_vKeepLabelInsideFrame(&x, &y, 30, 12);
  EXPECT_EQ(x, 300);
  EXPECT_EQ(y, 0);
}

TEST_F(View2D, TheFrequencyLabelStandsRightOfTheReadoutColumn) {
  set_u32("SSTS", 15);
  set_u32("SSSV", 0);
  set_u32("CCST", 3);
  ui.table.T_INFO_u32XOrigin = [] { return U32{160}; };
  show_2d();
  draw();
  EXPECT_EQ(at(159, 2), kHistory);
  EXPECT_NE(at(161, 2), kHistory);
  EXPECT_EQ(history_test::fetch_u32("CCLO"), 1u);
}
