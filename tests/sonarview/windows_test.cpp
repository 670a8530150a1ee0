// Sonar windows and the history store: the start-up set-up of the stores and
// bitmaps, the mapping of views onto the two windows and the beam slots, the
// view-change check, the palettes, and the fatal error of an unknown depth
// unit.
#include <unistd.h>

#include <string>

#include "history_env.h"
#include "sonar/s_palettes.h"
#include "support/database_env.h"
#include "ui/t_view.h"

namespace {

using history_test::fetch_u32;
using history_test::HistoryEnv;
using history_test::ping_mode_choices;
using history_test::pixel;

// Adds nothing to HistoryEnv; the separate name groups these tests, so their starting state is
// whatever that environment's set-up leaves.
class Windows : public HistoryEnv {};

// Calls no set-up of its own, so the values checked here are the ones the fixture's start-up has
// produced.
TEST_F(Windows, StartUpSetsTheStoresBlendsAndBitmapsUp) {
  EXPECT_TRUE(gbSonarWindowsSetup.load());
  EXPECT_TRUE(history_test::signalled(SEMA_TNHIST_WAIT));
  EXPECT_EQ(StandardBeamGrayScaleTable.ps32IndexTable, StandardBeamGrayScaleIndexTable);
  // Each real slot owns its column's 2048 bytes of its slot's array.
  EXPECT_EQ(TSUStore[0].aTsuStore[7].au8Data, TSUData[0][7]);
  // The slot number is not always the array index: slots 0 and 1 index TSUData directly, slots 2
  // and 3 index TSUSIData from 0 again, and slot 4 has TSUSTData to itself.
  EXPECT_EQ(TSUStore[1].aTsuStore[819].au8Data, TSUData[1][819]);
  EXPECT_EQ(TSUStore[2].aTsuStore[0].au8Data, TSUSIData[0][0]);
  EXPECT_EQ(TSUStore[3].aTsuStore[5].au8Data, TSUSIData[1][5]);
  EXPECT_EQ(TSUStore[4].aTsuStore[400].au8Data, TSUSTData[400]);
  for (U32 slot = 0; slot < NUMBER_OF_BEAMS; ++slot) {
    EXPECT_EQ(s_sBeamInfo[slot].pTSUStore, &TSUStore[slot]) << slot;
    EXPECT_EQ(TSUStore[slot].u32NextFreeColumn, 0u);
    EXPECT_EQ(TSUStore[slot].u32ColumnsInUse, 0u);
    EXPECT_EQ(TSUStore[slot].aTsuStore[3].u32TSUDataLength, TSU_COLUMN_BYTES);
    EXPECT_EQ(TSUStore[slot].aTsuStore[3].u8SampleFactor, 0) << "an empty column";
  }
  // Slots 5 and 6 have no store behind them, so code that reaches a store through a slot must
  // expect a null pointer, even though slot 5 can be selected for display.
  EXPECT_EQ(s_sBeamInfo[5].pTSUStore, nullptr);
  EXPECT_EQ(s_sBeamInfo[6].pTSUStore, nullptr);
  EXPECT_EQ(s_sBeamInfo[0].beamBlend, BEAM_COMPOSITE_2D);
  EXPECT_EQ(s_sBeamInfo[1].beamBlend, BEAM_COMPOSITE_2D);
  // The two slots that feed the composite have different blend functions. In the remaining slots
  // beamBlend and pfBlend are both unset, so the two fields agree.
  EXPECT_EQ(s_sBeamInfo[0].pfBlend, &colorBlend83);
  EXPECT_EQ(s_sBeamInfo[1].pfBlend, &colorBlend200);
  for (U32 slot = 2; slot < NUMBER_OF_BEAM_SLOTS; ++slot) {
    EXPECT_EQ(s_sBeamInfo[slot].beamBlend, BEAM_NONE) << slot;
    EXPECT_EQ(s_sBeamInfo[slot].pfBlend, nullptr) << slot;
  }
  for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
    ASSERT_NE(w.ScreenHistory.pBmp, nullptr);
    EXPECT_EQ(w.ScreenHistory.pBmp->__u32PixelWidthOfBuffer, SONAR_HISTORY_BUFFER_WIDTH);
    EXPECT_EQ(w.ScreenHistory.Resource, RES_HISTORY);
    EXPECT_EQ(w.ScreenHistory.u16NextFreeColumn, 0);
    // Column 819 is the last of the 820-pixel buffer and lies past the 800 visible columns, so the
    // background fill has to cover the full buffer width.
    EXPECT_EQ(pixel(w, 819, 479), gCOLOR_pcolColorTable[0]);
  }
}

TEST_F(Windows, ChangeFrom2DToZoomLinksBothWindowsAndStartsAtTheSurface) {
  // A non-zero upper depth is needed first; otherwise the 0.0 expected after the change to zoom
  // could not be told from a value that was never touched.
  history_test::set_float("SSUD", 5.0f);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fUpperDisplayedMetres, 5.0f) << "the 2D view takes SSUD";
  // Cleared by hand so that a TRUE further down can come only from the change to the zoom view.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  bForceResample.store(FALSE);
  const int choices = ping_mode_choices();

  vVerifyAndUpdateWindowSettings(SONAR_ZOOM_VIEW_PRIORITY);
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
  EXPECT_EQ(w0.Beam, s_beamSelect);
  EXPECT_EQ(w1.Beam, s_beamSelect);
  // One slot serves both windows here, which is why it keeps separate pMain and pZoom links: the
  // main window hangs on the first, the zoom window on the second.
  EXPECT_EQ(s_sBeamInfo[s_beamSelect].pMain, &w0);
  EXPECT_EQ(s_sBeamInfo[s_beamSelect].pZoom, &w1);
  EXPECT_EQ(w0.fUpperDisplayedMetres, 0.0f);
  EXPECT_TRUE(w0.bTriggerTotalScreenUpdate);
  EXPECT_TRUE(w1.bTriggerTotalScreenUpdate);
  EXPECT_TRUE(bForceResample.load());
  // The change of view chooses the ping mode exactly once, although two windows are set up.
  EXPECT_EQ(ping_mode_choices(), choices + 1);
  EXPECT_EQ(w0.u32DepthRangeLookback, 200u) << "the unzoomed width 320, capped";
  EXPECT_EQ(CurrentView, SONAR_ZOOM_VIEW_PRIORITY);
}

TEST_F(Windows, ZoomLookBackIsTheUnzoomedWidthUpTo200) {
  struct Case {
    U32 width;
    U32 lookback;
  };
  for (const Case& c : {Case{150, 150}, Case{199, 199}, Case{200, 200}, Case{201, 200}}) {
    s_u32UnZoomedWidth = c.width;
    // The view is stored directly and the set-up called without the view-change check, because
    // passing the same view again would count as no change and leave the earlier look-back. Width
    // 199 stays 199, while 201 is cut to 200.
    CurrentView = SONAR_ZOOM_ICE_VIEW_PRIORITY;
    vSetupSonarWindows();
    EXPECT_EQ(SonarViewInfo.Window[0].u32DepthRangeLookback, c.lookback) << c.width;
  }
}

TEST_F(Windows, ViewsMapOntoWindowsSlotsAndTheStripBeam) {
  // The field csrb is the strip's beam, expected both in RTSBeam and in the stored CSRB item; it
  // is a U32 because that is how the item is read back, and it can hold BEAM_NONE too.
  struct Case {
    LAYER_ID view;
    BEAM select;
    BEAM beam0, beam1;
    U32 csrb;
  };
  // Selecting 5 shows slot 5 but gives the strip beam 1. The dual-beam rows ignore the selection:
  // with 5 or 0 selected, the windows still get beams 1 and 0 and the strip gets none.
  const Case cases[] = {
      {SONAR_VIEW_PRIORITY, 5, 5, BEAM_NONE, 1},
      {SONAR_VIEW_PRIORITY, 0, 0, BEAM_NONE, 0},
      {CHART_PLUS_2D_ICE_VIEW_PRIORITY, 1, 1, BEAM_NONE, 1},
      {SONAR_FLASHER_ICE_PRIORITY, 0, 0, BEAM_NONE, 0},
      {SONAR_ZOOM_VIEW_PRIORITY, 5, 5, 5, 1},
      {SONAR_DUAL_BEAM_VIEW_PRIORITY, 5, 1, 0, BEAM_NONE},
      {SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY, 0, 1, 0, BEAM_NONE},
      {CHART_VIEW_PRIORITY, 1, BEAM_NONE, BEAM_NONE, BEAM_NONE},
      {SI_ON_TOP_AND_DI_ON_BOTTOM_VIEW_PRIORITY, 1, BEAM_NONE, BEAM_NONE, BEAM_NONE},
      {SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY, 1, BEAM_NONE, BEAM_NONE, BEAM_NONE},
      {CHART_ON_LEFT_PLUS_SI_DI_ON_RIGHT_VIEW_PRIORITY, 1, BEAM_NONE, BEAM_NONE, BEAM_NONE},
  };
  for (const Case& c : cases) {
    s_beamSelect = c.select;
    CurrentView = NO_VIEW_PRIORITY;  // a change of selection alone is not a change of view
    vVerifyAndUpdateWindowSettings(c.view);
    const std::string what = "view " + std::to_string(c.view) + " select " + std::to_string(c.select);
    EXPECT_EQ(SonarViewInfo.Window[0].Beam, c.beam0) << what;
    EXPECT_EQ(SonarViewInfo.Window[1].Beam, c.beam1) << what;
    EXPECT_EQ(SonarViewInfo.RTSBeam, static_cast<BEAM>(c.csrb)) << what;
    EXPECT_EQ(fetch_u32("CSRB"), c.csrb) << what;
    U32 linked = 0;
    // Counts links over the whole slot table, so one left behind by the previous case makes the
    // sum too large. For the zoom row, slot 5 contributes both pMain and pZoom, giving 2 for two
    // shown windows.
    for (const BEAM_INFO& b : s_sBeamInfo) linked += (b.pMain != nullptr) + (b.pZoom != nullptr);
    const U32 shown = (c.beam0 != BEAM_NONE) + (c.beam1 != BEAM_NONE);
    EXPECT_EQ(linked, shown) << what;
    // BEAM_NONE names no slot, so it must not be used to index the table.
    if (c.beam0 != BEAM_NONE) {
      EXPECT_EQ(s_sBeamInfo[c.beam0].pMain, &SonarViewInfo.Window[0]) << what;
    }
    for (const SONAR_WINDOW& w : SonarViewInfo.Window) {
      // The visible width and the clip edge are 800 and 799 whatever the view, while the
      // underlying buffer keeps its 820 columns.
      EXPECT_EQ(w.ScreenHistory.pBmp->pixels_wide, 800) << what;
      EXPECT_EQ(w.ScreenHistory.pBmp->s32ClipRight, 799) << what;
      EXPECT_EQ(w.ScreenHistory.pBmp->__u32PixelWidthOfBuffer, 820u) << what;
    }
  }
}

TEST_F(Windows, DualBeamPanesShareTheMainRange) {
  history_test::set_float("SSUD", 2.0f);
  SonarViewInfo.unitsDepth = U_METRES;
  s_fCurrentDepth = 14.0f;
  // The range is selected before the dual-beam view is set up, with units and depth already in
  // place. A depth of 14 m gives a lower limit of 20 m, and the view change then carries it into
  // both panes.
  vAutoSelectLowerDepthRange();
  vVerifyAndUpdateWindowSettings(SONAR_DUAL_BEAM_VIEW_PRIORITY);
  const SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  const SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
  EXPECT_FLOAT_EQ(w0.fUpperDisplayedMetres, 2.0f);
  EXPECT_FLOAT_EQ(w0.fLowerDisplayedMetres, 20.0f);
  // Compared exactly rather than approximately: the second pane must hold the very same limits and
  // samples as the first, or the two pictures would not line up.
  EXPECT_EQ(w1.fUpperDisplayedMetres, w0.fUpperDisplayedMetres);
  EXPECT_EQ(w1.fLowerDisplayedMetres, w0.fLowerDisplayedMetres);
  EXPECT_EQ(w1.u32UpperSample, w0.u32UpperSample);
  EXPECT_EQ(w1.u32LowerSample, w0.u32LowerSample);
  // With metres as the unit, the digits equal the limits: 2.0 m gives 2 and 20.0 m gives 20.
  EXPECT_EQ(w1.u32UpperDigits, 2u);
  EXPECT_EQ(w1.u32LowerDigits, 20u);
}

TEST_F(Windows, SameViewAndSplitAgainChangeNothing) {
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  w0.bTriggerTotalScreenUpdate = FALSE;
  bForceResample.store(FALSE);
  // The depth of 7.5 and the pixel 0x1234 are markers that a fresh set-up would overwrite, so
  // their survival shows that the repeated calls left the window and its bitmap alone.
  w0.fUpperDisplayedMetres = 7.5f;
  reinterpret_cast<COLOR*>(w0.ScreenHistory.pBmp->pBuffer)[0] = 0x1234;
  const int choices = ping_mode_choices();
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  EXPECT_FALSE(w0.bTriggerTotalScreenUpdate);
  EXPECT_FALSE(bForceResample.load());
  EXPECT_EQ(w0.fUpperDisplayedMetres, 7.5f);
  EXPECT_EQ(pixel(w0, 0, 0), 0x1234) << "the bitmap is not cleared again";
  EXPECT_EQ(ping_mode_choices(), choices);
}

TEST_F(Windows, CurrentViewOfTheViewTaskStandsForMinusThree) {
  // The view task's current view before any view: no view; the windows stay empty.
  vVerifyAndUpdateWindowSettings(SONAR_VIEW_PRIORITY);
  // The placeholder is resolved before it is stored, so CurrentView ends up with the view task's
  // own layer. The 2D view set just before had linked a beam, so BEAM_NONE afterwards shows that
  // the window was really emptied.
  vVerifyAndUpdateWindowSettings(HISTORY_CURRENT_VIEW);
  EXPECT_EQ(CurrentView, T_VIEW_eCurrentLayer());
  EXPECT_EQ(SonarViewInfo.Window[0].Beam, BEAM_NONE);
}

TEST_F(Windows, StripFollowsThePingsInItsViews) {
  struct Case {
    LAYER_ID view;
    BOOLEAN rts;
  };
  const Case cases[] = {{DIAGNOSTIC_A_SCOPE, TRUE},
                        {SONAR_VIEW_PRIORITY, TRUE},
                        {SONAR_SIDESCAN_PLUS_2D_PRIORITY, TRUE},
                        {SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY, TRUE},
                        {CHART_PLUS_2D_ICE_VIEW_PRIORITY, TRUE},
                        {SONAR_DUAL_BEAM_VIEW_PRIORITY, FALSE},
                        {SONAR_FLASHER_ICE_PRIORITY, FALSE},
                        {CHART_VIEW_PRIORITY, FALSE}};
  // The cases run on without a reset, so the flag has to be written at every change; dual beam
  // must clear the TRUE left by the row before it. The flag is also independent of the strip's
  // beam: the flasher view has beam 0 but gets FALSE here.
  for (const Case& c : cases) {
    vVerifyAndUpdateWindowSettings(c.view);
    EXPECT_EQ(bRtsWindowUpdateable.load(), c.rts) << c.view;
  }
}

TEST_F(Windows, ImagingSplitViewsMirrorTheRangeBesideTheTwoWindows) {
  vVerifyAndUpdateWindowSettings(SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY);
  SONAR_WINDOW& w1 = SonarViewInfo.Window[1];
  // A marker value: if the new lower depth were mirrored into the second window, 99 would be
  // replaced by 30.
  w1.fLowerDisplayedMetres = 99.0f;
  SonarViewInfo.unitsDepth = U_METRES;
  SonarViewInfo.fMinDepthRangeDifference = 3.0f;
  T_N_HISTORY_vHandleLowerDepth(30.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_sImagingPaneRange().fLowerDisplayedMetres, 30.0f);
  // The pane takes its lower sample from the first window, which holds the range even though this
  // view links no beam to it.
  EXPECT_EQ(T_N_HISTORY_sImagingPaneRange().u32LowerSample, SonarViewInfo.Window[0].u32LowerSample);
  EXPECT_EQ(w1.fLowerDisplayedMetres, 99.0f) << "the second window is not the imaging pane";
}

TEST_F(Windows, TriggerAllRebuildsBothWindows) {
  // Both flags start out FALSE and no view is chosen, so the trigger has to reach windows that
  // show no beam as well.
  for (SONAR_WINDOW& w : SonarViewInfo.Window) w.bTriggerTotalScreenUpdate = FALSE;
  vTriggerAllTotalScreenUpdate();
  EXPECT_TRUE(SonarViewInfo.Window[0].bTriggerTotalScreenUpdate);
  EXPECT_TRUE(SonarViewInfo.Window[1].bTriggerTotalScreenUpdate);
}

TEST_F(Windows, PaletteSettingLoadsItsColoursBackgroundAndIndicator) {
  struct Case {
    U32 sspl;
    const COLOR* palette;
    COLOR background;
    COLOR indicator;
  };
  const Case cases[] = {
      {0, acSonarPalette1WhiteBG, 0xFFFF, 0x4208},           {1, acSonarPalette1WhiteBG, 0xFFFF, 0x4208},
      {2, acSonarPalette2WhiteBG, 0xFFFF, 0x4208},           {7, acSonarPaletteGreenWhiteBG, 0xFFFF, 0x4208},
      {8, acSonarPalette1BlackBG, 0x0000, 0x8410},           {18, acSonarPaletteBlueGreenYellowWhiteBG, 0xFFFF, 0x4208},
      {19, acSonarPaletteBlueGreenYellowBlackBG, 0, 0x8410}, {22, acFlasherSonarPalette3, 0x0000, 0x8410},
      {23, acSonarPalette1WhiteBG, 0xFFFF, 0x4208},
  };
  for (const Case& c : cases) {
    history_test::set_u32("SSPL", c.sspl);
    // The argument is the same in every case, yet the loaded colours follow the stored SSPL value.
    // A value of 23 falls back to the first white palette, with its background and indicator.
    T_N_HISTORY_vSet2DColorTable(SONAR_2D_PALETTE_4);
    EXPECT_EQ(BackGroundColor.load(), c.background) << c.sspl;
    EXPECT_EQ(s_colorFrequencyIndicator.load(), c.indicator) << c.sspl;
    for (U32 i = 0; i < SONAR_PALETTE_ENTRIES; ++i) ASSERT_EQ(gCOLOR_pcolColorTable[i], c.palette[i]) << c.sspl;
  }
}

TEST_F(Windows, ValidDepthUnitsSetTheSmallestRangeGap) {
  struct Case {
    UNIT_TYPE units;
    float metres;
  };
  // The gap is a round figure in the user's unit, kept in metres: 3 m, 10 feet (10 x 0.3048 =
  // 3.048) and 2 fathoms (2 x 1.8288, about 3.6576).
  for (const Case& c : {Case{U_METRES, 3.0f}, Case{U_FEET, 3.048f}, Case{U_FATHOMS, 3.6576074f}}) {
    T_N_HISTORY_vHandleDepthUnits(c.units);
    EXPECT_NEAR(SonarViewInfo.fMinDepthRangeDifference, c.metres, 1e-5) << c.units;
  }
}

// Uses a plain TEST without the fixture, so the child process has to initialise the service tables
// and the database itself before it makes the call.
TEST(WindowsDeathTest, DepthUnitOutsideMetresFeetFathomsIsFatal) {
  db_test::DeathDir dir;
  // The death test matches its pattern against the child's standard error, so standard output is
  // redirected there first. U_KNOTS is a genuine unit but not one of depth, and it must end the
  // process with code 10.
  EXPECT_EXIT(
      {
        dup2(2, 1);
        test_support::init_service_tables();
        H_DATABASE_vInit();
        T_N_HISTORY_vHandleDepthUnits(U_KNOTS);
      },
      ::testing::ExitedWithCode(10), "Invalid units");
  // The child's memory is gone once it exits, so the parent checks the log file to see that the
  // message was also written there.
  EXPECT_NE(dir.fatal_log().find("Invalid units"), std::string::npos);
}

}  // namespace
