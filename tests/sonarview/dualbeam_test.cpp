// The dual-beam view and the big-digits sonar view on a page: the two
// pictures with their divider, the labels and the data-box column of the
// dual-beam view, its CHIRP types and left label; the picture, divider, strip
// and frequency label of the big-digits view.
#include <utility>
#include <vector>

#include "graphics/g_bmp.h"
#include "graphics/g_buffers.h"
#include "history_env.h"
#include "sonar/s_transducer.h"
#include "sonarview/t_n_history_flasher.h"
#include "sonarview/t_n_history_view.h"
#include "support/hook_double.h"
#include "text/phrases.h"

namespace {

using history_test::HistoryEnv;
using history_test::set_u32;
using UiHookDouble = test_support::HookDouble<UI_HOOKS, UI_defaultHooks, UI_vSetHooks>;

// Draws the views into an 800 by 480 page in memory and reads single pixels back. Each beam's
// history is filled with one flat colour, so the extent of a picture is the run of its colour
// along a row. A test calls set_up to build the windows and then draw, with the globals that shape
// the layout set before the drawing. Runs, dividers and label boxes are then compared with exact
// columns, while the label and CHIRP choices are checked by calling the unit's lookup functions
// directly.
constexpr COLOR kDualPage = 0x7BEF;
constexpr COLOR kDualBg = 0x1111;
constexpr COLOR kLeft = 0x4321;   // the low-frequency history
constexpr COLOR kRight = 0x1234;  // the 200 kHz history
constexpr COLOR kDualWhite = 0xFFDF;
constexpr COLOR kDivider = 0x0003;

// A static inside a function lets the captureless lambda in the hook table read a value that each
// test can change. SetUp puts it back to 0.
U32& origin() {
  static U32 x = 0;
  return x;
}

class SideViews : public HistoryEnv {
 protected:
  void SetUp() override {
    HistoryEnv::SetUp();
    page = G_BUFFERS_pCreateBitmap(800, 480, &pageHeader, pageBuffer.data());
    G_BMP_vSet(page, kDualPage);
    gCOLOR_pcolColorTable[VIEW_ENTRY_WHITE] = kDualWhite;
    gCOLOR_pcolColorTable[VIEW_ENTRY_DIVIDER] = kDivider;
    BackGroundColor.store(kDualBg);
    // These globals outlive the fixture and are changed below or by test bodies, so they are saved
    // before bLocalChirpOn is cleared.
    savedChirp = s_ChirpInfo;
    savedDataBoxes = s_eDataBoxOption;
    savedAnyBox = s_bAtLeastOneDataboxOn;
    T_N_HISTORY_vResetViewForTests();
    origin() = 0;
    ui.table.T_INFO_u32XOrigin = [] { return origin(); };
    ui.install();
    hooks.table.selectPingMode = [] {};
    s_ChirpInfo.bLocalChirpOn = FALSE;
  }
  void TearDown() override {
    s_ChirpInfo = savedChirp;
    s_eDataBoxOption = savedDataBoxes;
    s_bAtLeastOneDataboxOn = savedAnyBox;
    T_N_HISTORY_vResetViewForTests();
    ui.uninstall();
    HistoryEnv::TearDown();
  }
  void set_up(LAYER_ID view) {
    // With no current view, the requested one counts as different even when a test sets up the
    // same view twice in a loop.
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(view);
    // Window 0 carries the 200 kHz beam, which is drawn on the right, so the right colour comes
    // first.
    const COLOR fills[2] = {kRight, kLeft};
    for (U32 k = 0; k < 2; ++k) {
      SONAR_WINDOW& w = SonarViewInfo.Window[k];
      w.bTriggerTotalScreenUpdate = FALSE;
      // The fill needs the bitmap of the window just set up and replaces its contents, so it has
      // to follow the settings call.
      G_BMP_vSet(w.ScreenHistory.pBmp, fills[k]);
      w.ScreenHistory.u16NextFreeColumn = 0;
      w.u32UpperDigits = 0;
      w.u32LowerDigits = 20;
    }
    SonarViewInfo.u32DepthLines = 0;
    s_fRtsWidthMultiplier = 1.0f;
  }
  void draw(DRAW_FUNCTION* f, LAYER_ID layer) {
    WINDOW_SPECIFICATION window{};
    window.currentLayer = layer;
    window.drawWindow = {0, 479, 799, 0};
    f(page, &window);
  }
  // Rows are stored from the top while y counts from the bottom: (0, 479) is the first pixel and
  // (0, 0) has index 479 * 800.
  COLOR at(S32 x, S32 y) const { return reinterpret_cast<const COLOR*>(page->pBuffer)[(479 - y) * 800 + x]; }
  // Finds the first run of c in row y from x0 on, both ends inclusive. A colour that is absent
  // gives {800, 800}, which matches no expected range.
  std::pair<S32, S32> run(COLOR c, S32 y, S32 x0 = 0) const {
    S32 a = x0;
    while (a < 800 && at(a, y) != c) ++a;
    S32 b = a;
    while (b + 1 < 800 && at(b + 1, y) == c) ++b;
    return {a, b};
  }
  // x is the left white column; the dark line and the second white one follow at x + 1 and x + 2.
  void expect_divider(S32 x) const {
    EXPECT_EQ(at(x, 240), kDualWhite) << x;
    EXPECT_EQ(at(x + 1, 240), kDivider) << x;
    EXPECT_EQ(at(x + 2, 240), kDualWhite) << x;
  }

  // Two 16-bit pixels share one word, hence half as many words as pixels.
  std::vector<U32> pageBuffer = std::vector<U32>(800 * 480 / 2);
  BITMAP pageHeader{};
  BITMAP* page = nullptr;
  UiHookDouble ui;
  ChirpInfo savedChirp{};
  U32 savedDataBoxes = 0;
  BOOLEAN savedAnyBox = FALSE;
};

// ---- Dual beam ----

TEST_F(SideViews, DualBeamWithoutDataBoxesSplitsTheScreenAt398To400) {
  set_up(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  ASSERT_EQ(SonarViewInfo.Window[0].Beam, BEAM_200KHZ);
  ASSERT_EQ(SonarViewInfo.Window[1].Beam, BEAM_LOW_FREQUENCY);
  draw(T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY);
  EXPECT_EQ(run(kLeft, 240), std::make_pair(S32{0}, S32{397}));
  expect_divider(398);
  EXPECT_EQ(run(kRight, 240), std::make_pair(S32{401}, S32{799}));
  // The labels' boxes at x 0 and 401 of the lowest rows, the pictures
  // beside them.
  EXPECT_NE(at(0, 1), kLeft);
  EXPECT_EQ(at(200, 1), kLeft);
  EXPECT_NE(at(401, 1), kRight);
  // The divider's last column still reaches the lowest rows, directly beside the right label's
  // box.
  EXPECT_EQ(at(400, 1), kDualWhite);
  EXPECT_EQ(at(600, 1), kRight);
  EXPECT_EQ(CursorWindow.s32ClipRight, 799);
}

TEST_F(SideViews, DualBeamBesideTheDataBoxColumn) {
  s_eDataBoxOption = 2;
  s_bAtLeastOneDataboxOn = TRUE;
  origin() = 160;
  set_up(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  draw(T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY);
  // l = 160, split x 480: the column 0..159 in the background.
  EXPECT_EQ(run(kDualBg, 240), std::make_pair(S32{0}, S32{159}));
  EXPECT_EQ(run(kLeft, 240), std::make_pair(S32{160}, S32{477}));
  // The split halves what the column leaves, (160 + 800) / 2 = 480, and the divider ends on it.
  expect_divider(478);
  EXPECT_EQ(run(kRight, 240), std::make_pair(S32{481}, S32{799}));
  // A column setting without a box in use keeps the whole width.
  s_bAtLeastOneDataboxOn = FALSE;
  // The origin hook still answers 160 here, so the flag alone has to give the width back. The
  // refill removes the old column.
  G_BMP_vSet(page, kDualPage);
  draw(T_N_HISTORY_vDrawDualBeamView, SONAR_DUAL_BEAM_VIEW_PRIORITY);
  EXPECT_EQ(run(kLeft, 240), std::make_pair(S32{0}, S32{397}));
}

TEST_F(SideViews, DualBeamLeftLabelByTheTransducersBeams) {
  const U32 model = S_TRANSDUCER_u32GetBeamsSupportedByModel();
  ASSERT_NE(model & BEAM_MASK_2D_83KHZ, 0u);
  // Transducer 1 has the 83 kHz beam.
  EXPECT_EQ(&T_N_HISTORY_rDualBeamLeftLabel(1), &EightyThreekHz);
  // A transducer the table does not know has neither low beam.
  EXPECT_EQ(&T_N_HISTORY_rDualBeamLeftLabel(200), &n455kHz);
  for (U32 t = 1; t <= 37; ++t) {
    // A beam counts only if both the transducer and the model have it; 83 kHz wins over 50 kHz,
    // and 455 kHz is the fallback.
    const U32 beams = S_TRANSDUCER_u32GetBeamsForTransducerAndSource(static_cast<U8>(t), 0) & model;
    const ARRAY_OF_STRING_PTRS* want = (beams & BEAM_MASK_2D_83KHZ) != 0   ? &EightyThreekHz
                                       : (beams & BEAM_MASK_2D_50KHZ) != 0 ? &FiftykHz
                                                                           : &n455kHz;
    EXPECT_EQ(&T_N_HISTORY_rDualBeamLeftLabel(t), want) << t;
  }
}

TEST(DualBeamChirp, TheTypesOfTheLeftAndRightBeams) {
  struct Case {
    U32 transducer, left, right;
  };
  for (const Case& c : {Case{0, 10, 10}, Case{1, 12, 13}, Case{4, 11, 13}, Case{15, 17, 13}, Case{19, 11, 10},
                        Case{20, 10, 12}, Case{23, 11, 12}, Case{32, 10, 10}, Case{37, 10, 13}, Case{38, 10, 10}}) {
    // No expected type is 0, so an output left unwritten fails the comparison.
    U32 left = 0, right = 0;
    T_N_HISTORY_vDualBeamChirpTypes(c.transducer, &left, &right);
    EXPECT_EQ(left, c.left) << c.transducer;
    EXPECT_EQ(right, c.right) << c.transducer;
  }
}

// ---- Big digits ----

TEST_F(SideViews, BigDigitsStripOf100LeavesPictureDividerAndStrip) {
  set_up(VEXA_DIGIT_VIEW_PRIORITY);
  SonarViewInfo.RTSBeam = BEAM_200KHZ;
  SonarViewInfo.u32RTSWidth = 100;
  // 77 is a mark: placing the frequency label overwrites it, so a changed value shows that the
  // label was set.
  H_DATABASE_bUpdateValueU32(FOURCC("CCLO"), 77, P_NORMAL);
  draw(T_N_HISTORY_vDrawVexaDigitsScreenSonar, VEXA_DIGIT_VIEW_PRIORITY);
  // The strip takes 800 - 100 = 700 to 799 and the divider the three columns before it, which
  // leaves 0 to 696.
  EXPECT_EQ(run(kRight, 240), std::make_pair(S32{0}, S32{696}));
  expect_divider(697);
  // The mono strip of a beam without pings: background only.
  EXPECT_EQ(run(kDualBg, 240, 700), std::make_pair(S32{700}, S32{799}));
  EXPECT_NE(history_test::fetch_u32("CCLO"), 77u);  // the frequency label was placed
}

TEST_F(SideViews, BigDigitsWithoutStripFillsTheWidthWithoutALabel) {
  for (const BEAM beam : {BEAM_200KHZ, BEAM_COMPOSITE_2D}) {
    set_up(VEXA_DIGIT_VIEW_PRIORITY);
    SonarViewInfo.RTSBeam = beam;
    // Two ways to get no strip: a width of 0, or a width of 100 with a composite beam.
    SonarViewInfo.u32RTSWidth = beam == BEAM_200KHZ ? 0 : 100;
    H_DATABASE_bUpdateValueU32(FOURCC("CCLO"), 77, P_NORMAL);
    // Clears the previous round's picture, so that the page colour at x 750 proves nothing was
    // drawn there.
    G_BMP_vSet(page, kDualPage);
    draw(T_N_HISTORY_vDrawVexaDigitsScreenSonar, VEXA_DIGIT_VIEW_PRIORITY);
    if (beam == BEAM_200KHZ) {
      EXPECT_EQ(run(kRight, 240), std::make_pair(S32{0}, S32{799}));
    } else {
      // A composite strip beam: the picture leaves room, no strip is drawn.
      EXPECT_EQ(run(kRight, 240), std::make_pair(S32{0}, S32{696}));
      EXPECT_EQ(at(750, 240), kDualPage);
    }
    EXPECT_EQ(history_test::fetch_u32("CCLO"), 77u) << int{beam};
  }
}

}  // namespace
