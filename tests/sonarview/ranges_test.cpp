// Depth ranges: the automatic lower range and its decay on the virtual clock,
// the user's upper and lower depths, the conversion into digits and samples,
// the speed of sound, and the zoom window (following the bottom, placed by
// the user, locked to the bottom).
#include <cmath>
#include <cstring>

#include "history_env.h"
#include "board/h_keyboard.h"
#include "runtime/svc_clock.h"

namespace {

using history_test::fetch_float;
using history_test::HistoryEnv;
using history_test::set_float;

// The float literal is widened to double and keeps its float rounding, so expected values built
// from it carry the same small error as the conversion: 10 * kFoot is slightly above 3.048.
constexpr double kFoot = 0.3048f;  // the conversion's own factor

class Ranges : public HistoryEnv {
 protected:
  // Metres are the default for each test, so one digit is one metre unless the test picks another
  // unit.
  void SetUp() override {
    HistoryEnv::SetUp();
    T_N_HISTORY_vHandleDepthUnits(U_METRES);
  }
  // A main range and a fresh zoom window in the zoom view.
  void zoom_on(float upper, float lower) {
    // Window 0 holds the main range and Window 1 the zoom window taken from it. With 0..40 m and
    // the initial zoom level, the zoom window is 20 units high.
    CurrentView = SONAR_ZOOM_VIEW_PRIORITY;
    SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
    w0.fUpperDisplayedMetres = upper;
    w0.fLowerDisplayedMetres = lower;
    vCalculateDisplayedDepthRanges(TRUE);
  }
};

TEST_F(Ranges, DeeperBottomRaisesAtOnceAndTheDeepestDecaysAfterFiveSeconds) {
  s_fCurrentDepth = 10.0f;
  vAutoSelectLowerDepthRange();
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 12.0f);
  // Clears the item so that the 1 found further down must come from the second range change and
  // not from the first.
  H_DATABASE_bUpdateValueBoolean(FOURCC("CLDC"), FALSE, P_NORMAL);

  s_fCurrentDepth = 30.0f;
  vAutoSelectLowerDepthRange();
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 40.0f) << "a deeper bottom raises the range at once";
  EXPECT_FLOAT_EQ(s_fCurrentDisplayedLowerRange, 40.0f);
  EXPECT_EQ(history_test::fetch_u32("CLDC"), 1u);

  // Back at 10 m: the 30 m reading holds for 5 s (up to and including 5000 ms).
  s_fCurrentDepth = 10.0f;
  U64 at = 0;
  // The steps add up to 1000, 3000 and 5000 ms after the 30 m reading; the last one checks that
  // the limit itself still holds.
  for (U64 step : {1000u, 2000u, 2000u}) {
    svc_clock::advance_ms(step);
    at += step;
    vAutoSelectLowerDepthRange();
    EXPECT_FLOAT_EQ(s_fDeepestDepth, 30.0f) << at << " ms";
    EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 40.0f) << at << " ms";
  }
  svc_clock::advance_ms(1);
  vAutoSelectLowerDepthRange();
  // Past the limit the excess over the current depth is scaled by 5000 / elapsed. Here 20 m of
  // excess becomes 20 * 5000 / 5001, giving about 29.996 m.
  EXPECT_NEAR(s_fDeepestDepth, 10.0 + 20.0 * 5000.0 / 5001.0, 1e-4) << "5001 ms: the decay starts";
  svc_clock::advance_ms(999);  // 6000 ms after the deepest reading
  vAutoSelectLowerDepthRange();
  // The decay compounds: the excess left by the 5001 ms call is scaled again, by 5000 / 6000,
  // giving about 26.663 m. The result thus depends on how often the function ran, not just on the
  // time passed.
  const double at6s = 10.0 + (10.0 + 20.0 * 5000.0 / 5001.0 - 10.0) * 5000.0 / 6000.0;
  EXPECT_NEAR(s_fDeepestDepth, at6s, 1e-4);
  svc_clock::advance_ms(6000);  // 12 s: the same rule again, from the decayed value
  vAutoSelectLowerDepthRange();
  // The divisor is the full 12000 ms since the deepest reading, not the 6000 ms since the last
  // call: 16.663 * 5000 / 12000 + 10 is about 16.94 m.
  const double at12s = 10.0 + (at6s - 10.0) * 5000.0 / 12000.0;
  EXPECT_NEAR(s_fDeepestDepth, at12s, 1e-4);
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 24.0f) << "about 16.9 m shows 0..24 m";
}

// One call at 6000 ms scales the full 20 m once and gives 26.667 m, where the test above reaches
// 26.663 m because an earlier call had already started the decay.
TEST_F(Ranges, SixSecondsAfterTheDeepestReadingItIsAboutTwentySixPointSeven) {
  s_fCurrentDepth = 30.0f;
  vAutoSelectLowerDepthRange();
  s_fCurrentDepth = 10.0f;
  svc_clock::advance_ms(6000);
  vAutoSelectLowerDepthRange();
  EXPECT_NEAR(s_fDeepestDepth, 10.0 + 20.0 * 5000.0 / 6000.0, 1e-4);
  EXPECT_NEAR(s_fDeepestDepth, 26.7, 0.05);
}

TEST_F(Ranges, AutomaticOrManualLowerRangeByItsValueInDisplayUnits) {
  struct Case {
    UNIT_TYPE units;
    double value;  // in the unit
    bool manual;
  };
  // The limit is taken in the display unit: 2 for feet, 1 for metres and fathoms. A value on the
  // limit is manual and one just below it is automatic, as is 0.
  const Case cases[] = {{U_FEET, 1.5, false},    {U_FEET, 1.99, false}, {U_FEET, 2.0, true},
                        {U_METRES, 0.99, false}, {U_METRES, 1.0, true}, {U_FATHOMS, 0.99, false},
                        {U_FATHOMS, 1.0, true},  {U_METRES, 0.0, false}};
  for (const Case& c : cases) {
    T_N_HISTORY_vHandleDepthUnits(c.units);
    // The handler takes metres whatever the display unit, so the case value is converted first.
    const float metres = static_cast<float>(dConvertToInternal(c.value, D_DEPTH, c.units));
    T_N_HISTORY_vHandleLowerDepth(metres);
    EXPECT_EQ(SonarViewInfo.Window[0].bManualDepthRange, c.manual ? TRUE : FALSE) << c.units << " " << c.value;
    if (c.manual) {
      // An exact comparison, because a manual value must be stored unchanged.
      EXPECT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, metres);
    }
    // The displayed lower range is published in CSLD in both modes.
    EXPECT_FLOAT_EQ(fetch_float("CSLD"), SonarViewInfo.Window[0].fLowerDisplayedMetres);
  }
}

// The two depths must stay a minimum gap apart: 10 ft, 3 m or about 3.658 m for fathoms. The depth
// set last is kept and the other one gives way; here the lower depth comes last, so 6 m above a
// new 8 m becomes 8 - 3 = 5 m.
TEST_F(Ranges, ManualLowerRangeTooCloseToTheUpperDepthLowersIt) {
  struct Case {
    UNIT_TYPE units;
    float ssud, ssld, expected;
  };
  const Case cases[] = {
      {U_FEET, 6.0f, 7.0f, static_cast<float>(7.0f - 10 * kFoot)},
      {U_METRES, 6.0f, 8.0f, 5.0f},
      {U_METRES, 6.0f, 9.0f, 6.0f},  // exactly the gap: kept
      {U_METRES, 6.0f, 20.0f, 6.0f},
      {U_FATHOMS, 6.0f, 8.0f, 8.0f - 3.6576073f},
      {U_FEET, 1.0f, 2.0f, 0.0f},  // never above the surface
  };
  for (const Case& c : cases) {
    T_N_HISTORY_vHandleDepthUnits(c.units);
    // Seeds the database item along with the handler call, because the check reads SSUD back and
    // the cases that keep the upper depth expect to find this value there.
    set_float("SSUD", c.ssud);
    T_N_HISTORY_vHandleUpperDepth(c.ssud);
    T_N_HISTORY_vHandleLowerDepth(c.ssld);
    EXPECT_NEAR(fetch_float("SSUD"), c.expected, 1e-5) << c.units << " " << c.ssld;
    EXPECT_NEAR(SonarViewInfo.Window[0].fUpperDisplayedMetres, c.expected, 1e-5) << c.units << " " << c.ssld;
  }
}

// The reverse of the test above: the upper depth is set last, so the lower one moves. 8 + 3 = 11 m
// replaces the 10 m, in the window and in SSLD.
TEST_F(Ranges, UpperDepthPushesAManualLowerRangeDown) {
  T_N_HISTORY_vHandleLowerDepth(10.0f);
  ASSERT_TRUE(SonarViewInfo.Window[0].bManualDepthRange);
  T_N_HISTORY_vHandleUpperDepth(8.0f);
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 11.0f);
  EXPECT_FLOAT_EQ(fetch_float("SSLD"), 11.0f);
  EXPECT_EQ(SonarViewInfo.Window[0].u32LowerDigits, 11u);
  EXPECT_EQ(SonarViewInfo.Window[0].u32UpperDigits, 8u);
  T_N_HISTORY_vHandleUpperDepth(7.0f);  // 7 + 3 below 11: the lower range stays
  EXPECT_FLOAT_EQ(SonarViewInfo.Window[0].fLowerDisplayedMetres, 11.0f);
}

TEST_F(Ranges, ChangesBelowATenthOfAMillimetreAreIgnored) {
  SONAR_WINDOW& w0 = SonarViewInfo.Window[0];
  w0.fUpperDisplayedMetres = 5.0f;
  w0.fLowerDisplayedMetres = 30.0f;
  // Fixes the reference that the small shifts below are measured against.
  vCalculateDisplayedDepthRanges(TRUE);
  struct Case {
    float dUpper, dLower;
    bool rebuild;
  };
  // Two shifts lie just under 0.0001 m and two above it. The test does not undo a shift before the
  // next case.
  for (const Case& c : {Case{0.00005f, 0.0f, false}, Case{0.0f, -0.00009f, false}, Case{0.0002f, 0.0f, true},
                        Case{0.0f, 0.0002f, true}}) {
    w0.bTriggerTotalScreenUpdate = FALSE;
    bForceResample.store(FALSE);
    // An impossible depth, so a rewrite of CSLD can be told from a value left alone.
    set_float("CSLD", -1.0f);
    const float upper = w0.fUpperDisplayedMetres;
    const float lower = w0.fLowerDisplayedMetres;
    w0.fUpperDisplayedMetres = upper + c.dUpper;
    w0.fLowerDisplayedMetres = lower + c.dLower;
    vCalculateDisplayedDepthRanges(FALSE);
    EXPECT_EQ(w0.bTriggerTotalScreenUpdate, c.rebuild ? TRUE : FALSE) << c.dUpper << " " << c.dLower;
    EXPECT_EQ(bForceResample.load(), c.rebuild ? TRUE : FALSE);
    // CSLD follows the lower depth alone: the case that moves only the upper depth redraws the
    // window but leaves the -1 in place.
    EXPECT_EQ(fetch_float("CSLD") == w0.fLowerDisplayedMetres, c.dLower != 0.0f && c.rebuild);
  }
}

// Sample counts are inversely proportional to the speed of sound, since a faster echo from the
// same depth returns sooner: 321 * 1463 / 1500 is about 313. The depth in digits does not depend
// on it.
TEST_F(Ranges, SamplesOfALowerRangeFollowTheSpeedOfSound) {
  T_N_HISTORY_vHandleDepthUnits(U_FEET);
  T_N_HISTORY_vHandleLowerDepth(static_cast<float>(20 * kFoot));
  EXPECT_EQ(SonarViewInfo.Window[0].u32LowerDigits, 20u);
  EXPECT_EQ(SonarViewInfo.Window[0].u32LowerSample, 321u);
  T_N_HISTORY_bHandleRangeItem(FOURCC("SSWA"), 1);
  EXPECT_EQ(g_u32SpeedOfSoundInWater, 1500u);
  EXPECT_EQ(SonarViewInfo.Window[0].u32LowerSample, 313u) << "recomputed at once";
  T_N_HISTORY_bHandleRangeItem(FOURCC("SSWA"), 0);
  EXPECT_EQ(g_u32SpeedOfSoundInWater, 1463u);
  EXPECT_EQ(SonarViewInfo.Window[0].u32LowerSample, 321u);
}

TEST_F(Ranges, TrackBottomZoomMovesOnlyOutsideTheMiddleBand) {
  struct Case {
    float top, depth;
    double expected;
  };
  const Case cases[] = {
      {20.0f, 25.0f, 25.0 - 17.0},  // p 0.25
      {20.0f, 39.0f, 39.0 - 13.0},  // p 0.95
      {20.0f, 31.8f, 31.8 - 17.0},  // p 0.59
      {20.0f, 32.0f, 20.0},         // p 0.6: stays
      {20.0f, 35.0f, 20.0},         // p 0.75: stays
      {20.0f, 38.0f, 20.0},         // p 0.9: stays
      {20.0f, 38.2f, 38.2 - 13.0},  // p 0.91
      {0.0f, 5.0f, 0.0},            // above the surface: 0
  };
  for (const Case& c : cases) {
    zoom_on(0.0f, 40.0f);
    s_bTrackBottomZoom = TRUE;
    // Places the window's top directly, so each case starts from a known p instead of from the
    // previous result.
    s_fUpperZoomDisplayedDepthMetres = c.top;
    s_fCurrentDepth = c.depth;
    vSetupZoomRange(TRUE, 0);
    const SONAR_WINDOW& z = SonarViewInfo.Window[1];
    EXPECT_NEAR(s_fUpperZoomDisplayedDepthMetres, c.expected, 1e-4) << c.depth;
    // Digits are rounded to whole units while the tracked top keeps its fraction: 31.8 - 17 = 14.8
    // m shows as 15..35.
    const U32 upper = static_cast<U32>(c.expected + 0.5);
    EXPECT_EQ(z.u32UpperDigits, upper) << c.depth;
    EXPECT_EQ(z.u32LowerDigits, upper + 20) << c.depth;
    EXPECT_EQ(z.u32UpperSample, T_N_HISTORY_u32DigitsToSamples(upper));
    EXPECT_EQ(z.u32LowerSample, T_N_HISTORY_u32DigitsToSamples(upper + 20));
    EXPECT_FLOAT_EQ(z.fLowerDisplayedMetres, static_cast<float>(upper + 20));
    EXPECT_TRUE(z.bTriggerTotalScreenUpdate);
    EXPECT_FALSE(z.bManualDepthRange);
  }
}

TEST_F(Ranges, NoBottomLeavesTheZoomWindowInPlace) {
  zoom_on(0.0f, 40.0f);
  s_fCurrentDepth = 25.0f;
  vSetupZoomRange(TRUE, 0);
  // A copy taken after a valid bottom has placed the window. Depths of 0 and below mean no bottom,
  // and must neither move it nor ask for a redraw.
  const SONAR_WINDOW before = SonarViewInfo.Window[1];
  SonarViewInfo.Window[1].bTriggerTotalScreenUpdate = FALSE;
  for (float depth : {0.0f, -1.0f}) {
    s_fCurrentDepth = depth;
    vSetupZoomRange(TRUE, 0);
    EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, before.u32UpperDigits);
    EXPECT_EQ(SonarViewInfo.Window[1].u32LowerSample, before.u32LowerSample);
    EXPECT_FALSE(SonarViewInfo.Window[1].bTriggerTotalScreenUpdate);
  }
}

TEST_F(Ranges, ZoomStaysAtLeastOneUnitHigh) {
  struct Case {
    UNIT_TYPE units;
    float lower;  // metres
    bool ice;
  };
  // The main ranges are only 3 m, 2 fathoms and about 3 ft, so at level 3, the highest, the zoom
  // height has to be held up at one unit.
  for (const Case& c : {Case{U_METRES, 3.0f, false}, Case{U_FATHOMS, 3.6576073f, false}, Case{U_FEET, 0.9f, true}}) {
    T_N_HISTORY_vHandleDepthUnits(c.units);
    s_bFlasherICEOn.store(c.ice ? TRUE : FALSE);
    SonarViewInfo.u32ZoomLevel = 3;
    zoom_on(0.0f, c.lower);
    s_fCurrentDepth = c.lower / 2;
    vSetupZoomRange(TRUE, 0);
    const SONAR_WINDOW& z = SonarViewInfo.Window[1];
    EXPECT_EQ(z.u32LowerDigits, z.u32UpperDigits + 1) << c.units;
    // The samples must differ as well as the digits, or the window would span no data.
    EXPECT_GT(z.u32LowerSample, z.u32UpperSample) << c.units;
  }
}

TEST_F(Ranges, UserPlacedZoomMovesByWholeUnitsAndNotAboveTheSurface) {
  zoom_on(0.0f, 40.0f);
  s_fCurrentDepth = 25.0f;
  vSetupZoomRange(TRUE, 0);  // following the bottom from the surface (p 1.25): top 25 - 13 m
  ASSERT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 12u);
  s_bTrackBottomZoom = FALSE;
  s_fCurrentDepth = 35.0f;  // the bottom moves; the placed window does not
  // With tracking off and a step of 0, the new depth has no effect on the window.
  vSetupZoomRange(FALSE, 0);
  EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 12u);
  vSetupZoomRange(TRUE, +1);
  EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 13u);
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 33u);
  // Two steps more than the 13 needed to reach the surface. The digits are unsigned, so a step
  // past 0 would wrap to a huge depth if it were not held.
  for (U32 i = 0; i < 15; ++i) vSetupZoomRange(TRUE, -1);
  EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 0u);
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 20u);
  // A new zoom level keeps the top and takes the new height.
  T_N_HISTORY_bHandleRangeItem(FOURCC("SSZL"), 1);
  EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 0u);
  // Level 1 halves the height of 20 to 10 units.
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 10u);
  EXPECT_EQ(s_u32LastZoomLevel, 1u);
  T_N_HISTORY_bHandleRangeItem(FOURCC("SSZL"), 4);  // refused
  EXPECT_EQ(SonarViewInfo.u32ZoomLevel, 1u);
}

TEST_F(Ranges, BottomLockShowsTheBandAboveAndAFifthBelowTheBottom) {
  T_N_HISTORY_vHandleDepthUnits(U_FEET);
  CurrentView = SONAR_ZOOM_VIEW_PRIORITY;
  s_fCurrentDepth = 12.0f;
  // SSBR carries a float in the U32 item value, so the bits are copied rather than the number
  // converted.
  T_N_HISTORY_bHandleRangeItem(FOURCC("SSBR"), [] {
    const float f = static_cast<float>(10 * kFoot);
    U32 u;
    std::memcpy(&u, &f, sizeof u);
    return u;
  }());
  T_N_HISTORY_bHandleRangeItem(FOURCC("SSBL"), 1);
  const SONAR_WINDOW& z = SonarViewInfo.Window[1];
  EXPECT_EQ(z.u32UpperDigits, 10u);
  // Under bottom lock the digits count distance up from the bottom, so the lower edge reads 0
  // although the band reaches 2 ft further down.
  EXPECT_EQ(z.u32LowerDigits, 0u);
  EXPECT_EQ(z.u32UpperSample, T_N_HISTORY_u32DigitsToSamples(10)) << "10 ft above";
  EXPECT_EQ(z.u32LowerSample, T_N_HISTORY_u32DigitsToSamples(2)) << "2 ft below";
  // These samples are distances on either side of the bottom, not depths, so the upper one may
  // exceed the lower. 10 ft gives 160 and a fifth of it, 2 ft, gives 32.
  EXPECT_EQ(z.u32UpperSample, 160u);
  EXPECT_EQ(z.u32LowerSample, 32u);
  EXPECT_NEAR(z.fUpperDisplayedMetres, 10 * kFoot, 1e-6);
  EXPECT_NEAR(z.fLowerDisplayedMetres, 2 * kFoot, 1e-6);
  EXPECT_FALSE(z.bManualDepthRange);
}

TEST_F(Ranges, LowerRangeForDisplayAndInFeet) {
  s_fCurrentDepth = 14.0f;
  vAutoSelectLowerDepthRange();
  // SSLD at 0 stands for automatic, so the automatic 20 m is reported; a set value such as 10 m
  // takes its place. Feet are rounded to the nearest.
  set_float("SSLD", 0.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGetLowerRangeForDisplay(), 20.0f);
  EXPECT_EQ(T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(), 66u);  // 65.6 ft
  set_float("SSLD", 10.0f);
  EXPECT_FLOAT_EQ(T_N_HISTORY_fGetLowerRangeForDisplay(), 10.0f);
  EXPECT_EQ(T_N_HISTORY_u32GetDisplayedLowerRangeInFeet(), 33u);  // 32.8 ft
}

// Besides turning the tracking back on, the reset must signal the good click and not the bad one.
TEST_F(Ranges, ResetBottomZoomFollowsTheBottomAgainWithAGoodClick) {
  s_bTrackBottomZoom = FALSE;
  T_N_HISTORY_vResetBottomZoom();
  EXPECT_TRUE(s_bTrackBottomZoom);
  EXPECT_TRUE(history_test::signalled(SEMA_KEYCLICK_GOOD));
  EXPECT_FALSE(history_test::signalled(SEMA_KEYCLICK_BAD));
}

TEST_F(Ranges, CurrentDepthReChoosesThePingMode) {
  // The counter is compared with its earlier value, so choices made during set-up do not matter.
  const int before = history_test::ping_mode_choices();
  const float f = 7.25f;
  U32 u;
  std::memcpy(&u, &f, sizeof u);
  EXPECT_TRUE(T_N_HISTORY_bHandleRangeItem(FOURCC("IDEP"), u));
  // 7.25 has an exact float form, so the bits must come back unchanged.
  EXPECT_EQ(s_fCurrentDepth, 7.25f);
  EXPECT_EQ(history_test::ping_mode_choices(), before + 1);
  EXPECT_FALSE(T_N_HISTORY_bHandleRangeItem(FOURCC("SSDL"), 3)) << "not a range item";
}

TEST_F(Ranges, ZoomKeysStepTheLevelWithinItsEnds) {
  struct Case {
    U32 key;
    U32 level;
    BOOLEAN lock;
    U32 after;
    bool good;
  };
  // Key 32 raises the level and 64 lowers it, within 0..3. At an end, or while bottom lock is on,
  // the level stays and the bad click sounds.
  const Case cases[] = {{32, 0, FALSE, 1, true}, {32, 2, FALSE, 3, true}, {32, 3, FALSE, 3, false},
                        {64, 3, FALSE, 2, true}, {64, 1, FALSE, 0, true}, {64, 0, FALSE, 0, false},
                        {32, 1, TRUE, 1, false}, {64, 1, TRUE, 1, false}};
  for (const Case& c : cases) {
    history_test::set_u32("SSZL", c.level);
    SonarViewInfo.bBottomLockZoom = c.lock;
    // Both clicks are cleared so that one left by an earlier case cannot pass for this one.
    history_test::clear(SEMA_KEYCLICK_GOOD);
    history_test::clear(SEMA_KEYCLICK_BAD);
    T_N_HISTORY_vZoomLevelKey(c.key);
    EXPECT_EQ(history_test::fetch_u32("SSZL"), c.after) << c.key << " at " << c.level;
    EXPECT_EQ(history_test::signalled(SEMA_KEYCLICK_GOOD), c.good) << c.key << " at " << c.level;
    EXPECT_EQ(history_test::signalled(SEMA_KEYCLICK_BAD), !c.good) << c.key << " at " << c.level;
  }
}

TEST_F(Ranges, CursorKeysMoveTheZoomWindowWithinItsLimits) {
  zoom_on(0.0f, 40.0f);
  s_fCurrentDepth = 25.0f;
  vSetupZoomRange(TRUE, 0);  // top 12, bottom 32
  // Sends one key and reports the click it caused: 1 for good, -1 for bad, 0 for neither.
  const auto press = [](U32 direction) {
    history_test::clear(SEMA_KEYCLICK_GOOD);
    history_test::clear(SEMA_KEYCLICK_BAD);
    T_N_HISTORY_vZoomWindowCursorKey(direction);
    return history_test::signalled(SEMA_KEYCLICK_GOOD) ? 1 : (history_test::signalled(SEMA_KEYCLICK_BAD) ? -1 : 0);
  };
  EXPECT_EQ(press(CURSOR_SOUTH), 1);
  EXPECT_FALSE(s_bTrackBottomZoom);
  EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 13u);
  // Down while the lower edge is within 1.25 x 40 = 50 units.
  int good = 0;
  while (press(CURSOR_SOUTH) == 1) ++good;
  EXPECT_EQ(SonarViewInfo.Window[1].u32LowerDigits, 51u) << "the last step went to 51; 50 < 51 refuses";
  // The limit is tested before the step, so the lower edge goes from 33 to 51, one past 50: 18
  // good steps.
  EXPECT_EQ(good, 51 - 33);
  EXPECT_EQ(press(CURSOR_UP), 0) << "the centre is ignored";
  EXPECT_EQ(press(CURSOR_EAST), -1);
  // The body is empty because press() does the work; the loop ends when the key is refused at the
  // surface.
  while (press(CURSOR_NORTH) == 1) {
  }
  EXPECT_EQ(SonarViewInfo.Window[1].u32UpperDigits, 0u) << "up is refused at the surface";
  s_bTrackBottomZoom = TRUE;
  EXPECT_EQ(press(CURSOR_NORTH), -1);
  EXPECT_FALSE(s_bTrackBottomZoom) << "a refused key still stops the following";
}

// Uses no fixture, because the fixture sets metres and this test needs the depth unit still unset.
// It therefore does its own set-up and clean-up.
TEST(RangesOrder, SaltWaterBeforeTheDepthUnitFindsMetres) {
  test_support::init_service_tables();
  H_DATABASE_vInit();
  T_N_HISTORY_vResetForTests();
  EXPECT_EQ(SonarViewInfo.unitsDepth, U_NONE) << "as in a fresh process";
  T_N_HISTORY_vInitialiseSonarWindows();
  EXPECT_TRUE(T_N_HISTORY_bHandleRangeItem(FOURCC("SSWA"), 1));
  // Recomputing the ranges for the new speed of sound needs a unit, and an unset one becomes
  // metres, with the 3 m minimum gap that goes with it.
  EXPECT_EQ(SonarViewInfo.unitsDepth, U_METRES);
  EXPECT_FLOAT_EQ(SonarViewInfo.fMinDepthRangeDifference, 3.0f);
  EXPECT_EQ(g_u32SpeedOfSoundInWater, 1500u);
  T_N_HISTORY_vResetForTests();
  test_support::end_virtual_clock();
}

}  // namespace
