// The total redraw of a sonar window from its column stores: which ring
// columns it rewrites (the 800-column ring, in reverse scroll all of it),
// empty store columns, bottom black and its hold, bottom lock, the depth
// line, the composite of the two 2D beams and the early stop on a view
// change; and the blend functions.
#include <cstring>
#include <string>

#include "graphics/g_bmp.h"
#include "history_env.h"

namespace {

using history_test::HistoryEnv;
using history_test::pixel;

constexpr COLOR kRedrawBg = 0xFFFF;
// Fills the bitmap before a redraw, so a pixel still showing it was not written. It differs from
// the background, the line colours and the whole span of colour_of().
constexpr COLOR kMarker = 0x5555;
constexpr COLOR kRedrawBlack = 0x0021;    // colour-table entry 32
constexpr COLOR kImaging = 0x0042;  // colour-table entry 35

// Maps sample values 0..255 to 0x1000..0x10FF, one colour each, so a pixel can be traced back to
// the sample value it was drawn from.
COLOR colour_of(U32 v) { return static_cast<COLOR>(0x1000 + v); }

class Redraw : public HistoryEnv {
 protected:
  // Replaces the grey-scale table with colour_of() and the two depth-line entries with known
  // colours, then opens the 200 kHz view.
  void SetUp() override {
    HistoryEnv::SetUp();
    BackGroundColor.store(kRedrawBg);
    for (U32 v = 0; v < 256; ++v) StandardBeamGrayScaleTable.acColor[v] = colour_of(v);
    StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_NONE;
    gCOLOR_pcolColorTable[DEPTH_LINE_2D_ENTRY] = kRedrawBlack;
    gCOLOR_pcolColorTable[DEPTH_LINE_IMAGING_ENTRY] = kImaging;
    show(BEAM_200KHZ);
  }
  // The 2D view on the given selection, a range of 0..480 samples (0..10 m
  // for bottom black) and a bitmap full of the marker.
  void show(BEAM select) {
    s_beamSelect = select;
    // Clearing the view first makes the next call a change of view, also when a test calls show()
    // a second time.
    CurrentView = NO_VIEW_PRIORITY;
    vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
    SONAR_WINDOW& w = win();
    // The range is written after the settings update so that these values stand. With 480 samples
    // on 480 rows, sample n falls on row n.
    w.u32UpperSample = 0;
    w.u32LowerSample = 480;
    w.fUpperDisplayedMetres = 0.0f;
    w.fLowerDisplayedMetres = 10.0f;
    G_BMP_vSet(w.ScreenHistory.pBmp, kMarker);
  }
  static SONAR_WINDOW& win() { return SonarViewInfo.Window[0]; }
  static TSU_STORE_COLUMN& column(BEAM slot, U32 k) { return TSUStore[slot].aTsuStore[k]; }
  // Gives the whole column one value, so resampling cannot change it and a test can read any row.
  // A depth of 0 means no bottom. The samples must fit au8Data; 2048 is the most used here.
  static void fill(BEAM slot, U32 k, U8 value, U32 samples = 480, U8 factor = 1, float depth = 0.0f) {
    TSU_STORE_COLUMN& c = column(slot, k);
    c.u8SampleFactor = factor;
    c.u32SamplesInStore = samples;
    std::memset(c.au8Data, value, samples);
    c.fDepthMetres = depth;
  }
  // Column t is the next to be written, so the newest data is in t - 1, wrapping at the end of the
  // store. The store is also marked as full.
  static void next_free(BEAM slot, U32 t) {
    TSUStore[slot].u32NextFreeColumn = t;
    TSUStore[slot].u32ColumnsInUse = SONAR_HISTORY_COLUMNS;
  }
  static void redraw(U32 width, POST_PROCESS_MODE mode = POST_PROCESS_NONE, BOOLEAN lock = FALSE) {
    vTotalScreenUpdate(&win(), 480, width, mode, lock);
  }
  // Every store column of the slot filled with its own value.
  static U8 value_of(U32 k) { return static_cast<U8>(1 + k % 250); }
  // The values run from 1 to 250, so neighbouring columns differ and none holds 0, the value that
  // blank rows get.
  static void fill_all(BEAM slot) {
    for (U32 k = 0; k < SONAR_HISTORY_COLUMNS; ++k) fill(slot, k, value_of(k));
  }
};

// The redraw rewrites the newest columns of the 800-column ring, never the
// buffer's columns 800..819.
TEST_F(Redraw, RewritesTheNewestColumnsOfTheRingOnly) {
  struct Case {
    U32 width;
    U16 next;
    U32 t;
    bool reverse;
  };
  // The cases cover a redraw that wraps in the ring (next 10, width 50: columns 0..9 and
  // 760..799), one that wraps in the store (t 30, width 50), a width above 800, a single column,
  // and reverse scroll, where width 10 still rewrites all 800.
  const Case cases[] = {{800, 10, 815, false}, {10, 10, 815, true},   {50, 10, 100, false},
                        {50, 60, 30, false},   {1000, 799, 0, false}, {1, 0, 819, false}};
  for (const Case& c : cases) {
    const std::string what = "width " + std::to_string(c.width) + " next " + std::to_string(c.next);
    G_BMP_vSet(win().ScreenHistory.pBmp, kMarker);
    fill_all(BEAM_200KHZ);
    next_free(BEAM_200KHZ, c.t);
    win().ScreenHistory.u16NextFreeColumn = c.next;
    s_bReverseScroll.store(c.reverse ? TRUE : FALSE);
    redraw(c.width);
    const U32 w = c.reverse ? 800 : std::min<U32>(c.width, 800);
    for (U32 h = 0; h < SONAR_HISTORY_BUFFER_WIDTH; ++h) {
      // Age of ring column h: 1 for the newest (next - 1).
      const U32 age = h < 800 ? (c.next + 800 - h - 1) % 800 + 1 : 0;
      // Ring columns older than the redraw width, and those past the ring, must still show the
      // marker. With next 10, column 9 has age 1 and column 10 has age 800.
      if (h >= 800 || age > w) {
        ASSERT_EQ(pixel(win(), h, 0), kMarker) << what << " column " << h;
        ASSERT_EQ(pixel(win(), h, 479), kMarker) << what << " column " << h;
        continue;
      }
      // The store size is added before the age is subtracted to keep the unsigned sum from
      // wrapping: t 30 and age 50 give the twentieth column from the end.
      const U32 k = (c.t + SONAR_HISTORY_COLUMNS - age) % SONAR_HISTORY_COLUMNS;
      ASSERT_EQ(pixel(win(), h, 0), colour_of(value_of(k))) << what << " column " << h;
      ASSERT_EQ(pixel(win(), h, 479), colour_of(value_of(k))) << what << " column " << h;
    }
  }
  // The flag is global, so it is put back for later tests.
  s_bReverseScroll.store(FALSE);
}

TEST_F(Redraw, EmptyStoreColumnsKeepOldPixelsOrShowBackgroundInTheComposite) {
  // Only the five newest of 20 columns are filled.
  for (BEAM slot : {BEAM_LOW_FREQUENCY, BEAM_200KHZ}) {
    // Columns 95..99 are the five newest before 100 and land in ring columns 295..299; the 15
    // older ones of the 20 redrawn are empty.
    for (U32 k = 95; k < 100; ++k) fill(slot, k, 60);
    next_free(slot, 100);
  }
  win().ScreenHistory.u16NextFreeColumn = 300;
  redraw(20);
  for (U32 h = 280; h < 300; ++h) {
    EXPECT_EQ(pixel(win(), h, 100), h < 295 ? kMarker : colour_of(60)) << h;
  }
  // Switching to the composite also refills the bitmap with the marker, so background pixels below
  // were painted by the second redraw.
  show(BEAM_COMPOSITE_2D);
  win().ScreenHistory.u16NextFreeColumn = 300;
  redraw(20);
  for (U32 h = 280; h < 300; ++h) {
    EXPECT_EQ(pixel(win(), h, 100), h < 295 ? kRedrawBg : colour_of(60)) << h;
    EXPECT_EQ(pixel(win(), h, 479), h < 295 ? kRedrawBg : colour_of(60)) << h;
  }
  // Just outside the 20 redrawn columns: the composite clears no more than the width it was given.
  EXPECT_EQ(pixel(win(), 279, 100), kMarker);
}

TEST_F(Redraw, BottomBlackHoldsTheLastBottomForExactlyFiveColumns) {
  StandardBeamGrayScaleTable.ePostProcessMode = POST_PROCESS_BOTTOM_BLACK;
  fill(BEAM_200KHZ, 0, 70, 480, 1, 5.0f);                 // bottom at half the range: row 240
  for (U32 k = 1; k <= 6; ++k) fill(BEAM_200KHZ, k, 70);  // no bottom
  fill(BEAM_200KHZ, 7, 70, 480, 1, 2.5f);                 // row 120
  fill(BEAM_200KHZ, 8, 70, 480, 1, 12.0f);                // below the range: none
  next_free(BEAM_200KHZ, 9);
  win().ScreenHistory.u16NextFreeColumn = 9;
  redraw(9, POST_PROCESS_BOTTOM_BLACK);
  // Column 0 has its own bottom at row 240, and columns 1..5 reuse that row.
  for (U32 h = 0; h <= 5; ++h) {
    EXPECT_EQ(pixel(win(), h, 239), colour_of(70)) << h;
    EXPECT_EQ(pixel(win(), h, 240), kRedrawBlack) << h;
    EXPECT_EQ(pixel(win(), h, 479), kRedrawBlack) << h;
  }
  EXPECT_EQ(pixel(win(), 6, 479), colour_of(70)) << "the sixth column without a bottom";
  EXPECT_EQ(pixel(win(), 7, 119), colour_of(70));
  EXPECT_EQ(pixel(win(), 7, 120), kRedrawBlack);
  // A bottom below the range is not treated as a missing one: row 120 from the column before is
  // not held here.
  EXPECT_EQ(pixel(win(), 8, 479), colour_of(70));

  // The side-imaging slots draw no bottom black.
  win().Beam = BEAM_SIDE_LEFT;
  fill(BEAM_SIDE_LEFT, 0, 70, 480, 1, 5.0f);
  next_free(BEAM_SIDE_LEFT, 1);
  win().ScreenHistory.u16NextFreeColumn = 1;
  redraw(1, POST_PROCESS_BOTTOM_BLACK);
  EXPECT_EQ(pixel(win(), 0, 479), colour_of(70));
}

// The band of 200 + 40 = 240 samples fills 480 rows, two rows per sample. A bottom at sample 100
// leaves 100 of the 200 samples above it missing, hence 200 blank rows.
TEST_F(Redraw, BottomLockBlanksTheTopInProportionToTheMissingDistance) {
  win().u32UpperSample = 200;  // band above the bottom
  win().u32LowerSample = 40;   // band below it
  fill(BEAM_200KHZ, 0, 50, 2048);
  column(BEAM_200KHZ, 0).u32SmoothedDepthInSamples = 100;  // 100 short of the band
  fill(BEAM_200KHZ, 1, 50, 2048);
  // A bottom at 300 has the full 200 samples above it, so the band starts at sample 100 and has
  // data throughout.
  column(BEAM_200KHZ, 1).u32SmoothedDepthInSamples = 300;
  next_free(BEAM_200KHZ, 2);
  win().ScreenHistory.u16NextFreeColumn = 2;
  redraw(2, POST_PROCESS_NONE, TRUE);
  // 480 x 100 / 240 = 200 blank rows, sample value 0.
  EXPECT_EQ(pixel(win(), 0, 0), colour_of(0));
  EXPECT_EQ(pixel(win(), 0, 199), colour_of(0));
  EXPECT_EQ(pixel(win(), 0, 200), colour_of(50));
  EXPECT_EQ(pixel(win(), 0, 479), colour_of(50));
  EXPECT_EQ(pixel(win(), 1, 0), colour_of(50)) << "a bottom below the band: no blank rows";
}

// The line covers the bottom's row and one row on each side. In the next column it also reaches
// back to the previous row, so a jump from 105 to 158 is drawn as 105..159 without a gap.
TEST_F(Redraw, DepthLineIsThreeRowsJoinedToThePreviousColumn) {
  s_bDrawDepthLine.store(TRUE);
  win().u32HistoryHeight = 480;
  fill(BEAM_200KHZ, 0, 20, 480, 1, 2.0f);  // sample 105: row 105
  fill(BEAM_200KHZ, 1, 20, 480, 1, 3.0f);  // sample 158: row 158
  next_free(BEAM_200KHZ, 2);
  win().ScreenHistory.u16NextFreeColumn = 2;
  redraw(2);
  EXPECT_EQ(pixel(win(), 0, 103), colour_of(20));
  for (U32 r = 104; r <= 106; ++r) EXPECT_EQ(pixel(win(), 0, r), kRedrawBlack) << r;
  EXPECT_EQ(pixel(win(), 0, 107), colour_of(20));
  EXPECT_EQ(pixel(win(), 1, 104), colour_of(20));
  for (U32 r = 105; r <= 159; ++r) EXPECT_EQ(pixel(win(), 1, r), kRedrawBlack) << r;
  EXPECT_EQ(pixel(win(), 1, 160), colour_of(20));
}

TEST_F(Redraw, EqualUpperAndLowerSamplesDrawNoDepthLine) {
  s_bDrawDepthLine.store(TRUE);
  win().u32HistoryHeight = 480;
  // A span of zero samples gives no scale to place a depth on, so the line is left out although
  // the column has a bottom at 5 m.
  win().u32UpperSample = win().u32LowerSample = 200;
  fill(BEAM_200KHZ, 0, 20, 480, 1, 5.0f);
  next_free(BEAM_200KHZ, 1);
  win().ScreenHistory.u16NextFreeColumn = 1;
  redraw(1);
  for (U32 r = 0; r < 480; ++r) ASSERT_NE(pixel(win(), 0, r), kRedrawBlack) << r;
  EXPECT_EQ(pixel(win(), 0, 0), colour_of(0)) << "an empty sample window resamples to 0";
}

TEST_F(Redraw, CompositeShowsThe200KhzBeamAbove220MetresAndTheLowBeamBelow) {
  struct Case {
    U32 speed;
    U32 bound;
  };
  // The changeover is a fixed depth, so its sample number falls as sound gets faster: 11567 * 1463
  // / 1500 is about 11282.
  for (const Case& c : {Case{1463, 11567}, Case{1500, 11282}}) {
    g_u32SpeedOfSoundInWater = c.speed;
    show(BEAM_COMPOSITE_2D);
    // Must follow show(), which sets 480. Twice the changeover sample puts the border near the
    // middle of the screen; 1446 stored samples at factor 16 reach 23136, just past the 23134
    // needed.
    win().u32LowerSample = 2 * 11567;
    fill(BEAM_LOW_FREQUENCY, 0, 100, 1446, 16);
    fill(BEAM_200KHZ, 0, 200, 1446, 16);
    fill(BEAM_LOW_FREQUENCY, 1, 100, 1446, 16);
    // In this column the low beam is left out as too noisy, so the rows below the changeover show
    // background instead of 100.
    column(BEAM_LOW_FREQUENCY, 1).bNoiseTooHighForBlend = TRUE;
    fill(BEAM_200KHZ, 1, 200, 1446, 16);
    next_free(BEAM_LOW_FREQUENCY, 2);
    next_free(BEAM_200KHZ, 2);
    win().ScreenHistory.u16NextFreeColumn = 2;
    redraw(2);
    // Samples per row in 1/256 steps, rounded down: 23134 * 256 / 480 = 12338. At 1463, row 240
    // maps to sample 11566 and is still shallow; row 241 is not.
    const U32 g = 2 * 11567 * 256 / 480;
    U32 above = 0;
    U32 below = 0;
    for (U32 i = 0; i < 480; ++i) {
      const bool shallow = g * i / 256 < c.bound;
      (shallow ? above : below)++;
      ASSERT_EQ(pixel(win(), 0, i), shallow ? colour_of(200) : colour_of(100)) << c.speed << " row " << i;
      ASSERT_EQ(pixel(win(), 1, i), shallow ? colour_of(200) : kRedrawBg) << c.speed << " row " << i << ", noisy low beam";
    }
    // Guards against a border that has moved off the screen, which would leave one of the two
    // beams unchecked.
    EXPECT_GT(above, 200u);
    EXPECT_GT(below, 200u);
  }
}

TEST_F(Redraw, AViewChangeCutsTheRedrawShort) {
  fill_all(BEAM_200KHZ);
  next_free(BEAM_200KHZ, 40);
  // Store and ring both end at 40, so ring column h shows store column h.
  win().ScreenHistory.u16NextFreeColumn = 40;
  t_view::s_bViewChanged.store(TRUE);
  redraw(40);
  // The check runs when the columns still to do are a multiple of 16: the
  // eight oldest are done before it stops at 32.
  for (U32 h = 0; h < 40; ++h) {
    EXPECT_EQ(pixel(win(), h, 0), h < 8 ? colour_of(value_of(h)) : kMarker) << h;
  }
  t_view::s_bViewChanged.store(FALSE);
  // With the flag cleared, the same redraw runs through to the newest column.
  redraw(40);
  EXPECT_EQ(pixel(win(), 39, 0), colour_of(value_of(39)));
}

TEST_F(Redraw, WindowsThatShowNothingDrawNothing) {
  fill_all(BEAM_200KHZ);
  next_free(BEAM_200KHZ, 10);
  // The DI composite has to come last, because the check after the loop reads the bitmap it leaves
  // behind.
  for (BEAM beam : {BEAM_NONE, static_cast<BEAM>(7), BEAM_COMPOSITE_DI}) {
    win().Beam = beam;
    redraw(800);
  }
  // Composite 6 has no contributing slot: background only.
  EXPECT_EQ(pixel(win(), 0, 0), kRedrawBg);
  // With no beam even the background is not painted, so a fresh marker must survive the redraw.
  win().Beam = BEAM_NONE;
  G_BMP_vSet(win().ScreenHistory.pBmp, kMarker);
  redraw(800);
  EXPECT_EQ(pixel(win(), 0, 0), kMarker);
}

TEST(Blend, BeamsEnterTheCompositeByDepthAndNoise) {
  BackGroundColor.store(kRedrawBg);
  struct Case {
    U32 speed;
    U32 sample;
    bool shown;
  };
  // The changeover sample itself already belongs to the low beam: 11566 is shown and 11567 is not.
  // Noise is passed as TRUE throughout, so these cases also show that it does not hide the 200 kHz
  // beam.
  for (const Case& c : {Case{1463, 11566, true}, Case{1463, 11567, false}, Case{1463, 11568, false},
                        Case{1500, 11281, true}, Case{1500, 11282, false}, Case{1463, 0, true}}) {
    g_u32SpeedOfSoundInWater = c.speed;
    EXPECT_EQ(colorBlend200(0x1234, c.sample, TRUE), c.shown ? 0x1234 : kRedrawBg) << c.speed << " " << c.sample;
  }
  g_u32SpeedOfSoundInWater = SPEED_OF_SOUND_FRESH;
  // The low beam is the other way round: its depth plays no part, at 50000 or at 5, and noise
  // alone replaces it with background.
  EXPECT_EQ(colorBlend83(0x1234, 50000, FALSE), 0x1234);
  EXPECT_EQ(colorBlend83(0x1234, 5, TRUE), kRedrawBg);
  // The two DI blends return the colour unchanged at either extreme of depth and noise tried here.
  EXPECT_EQ(colorBlendDILeft(0x1234, 99999, TRUE), 0x1234);
  EXPECT_EQ(colorBlendDIRight(0x4321, 0, FALSE), 0x4321);
  // No fixture resets the global background after this test, so it is done by hand.
  BackGroundColor.store(0);
}

}  // namespace
