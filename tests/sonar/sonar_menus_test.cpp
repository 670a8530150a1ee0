// The sonar menu handlers: what each registers and removes, under the modes
// it reads (ice fishing, super user, the selected transducer).
#include <gtest/gtest.h>

#include "menu_recorder.h"
#include "sonar/s_transducer.h"
#include "sonar/s_palettes.h"
#include "sonar/s_transducer_icons.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"

namespace {

using namespace menu_rec;
using namespace sonar_text;

// Each test calls a handler with TRUE to register or FALSE to remove, then reads and empties the
// record with take(). What a handler does depends on database items read at the time of the call,
// so a test changes the mode first and calls the handler again. Many handlers repeat their line on
// the 20 panes of All2DViews, which is where counts such as 20 and 40 come from. Removal often
// covers more than was registered, because the mode may have changed in between.
class SonarMenus : public MenuRecorderTest {};

TEST_F(SonarMenus, NoiseFilterIsTheFamilyPattern) {
  vMenuNoiseFilter(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 1u);
  const Rec& r = recs[0];
  EXPECT_EQ(r.kind, ADD_ITEM);
  EXPECT_EQ(r.title, &Noise_Filter);
  EXPECT_EQ(r.tab, &Sonar_Tab);
  EXPECT_EQ(r.priority, MENU_NOISE_FILTER);
  EXPECT_EQ(r.item, FOURCC("SSNF"));
  EXPECT_EQ(r.level, M_ADVANCED);
  ASSERT_EQ(r.count, 5u);
  const U32 values[] = {0, 25, 50, 75, 100};
  // The stored values go in steps of 25 while the texts are plain levels: position 2 shows Num_2
  // and stores 50.
  for (U32 i = 0; i < 5; ++i) EXPECT_EQ(r.values[i], values[i]);
  EXPECT_EQ(r.texts[2], &Num_2);
  vMenuNoiseFilter(FALSE);
  recs = take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].kind, REMOVE_ITEM);
  EXPECT_EQ(recs[0].title, &Noise_Filter);
  EXPECT_EQ(recs[0].tab, &Sonar_Tab);
}

// The handlers walk this list in order, so tests that look at the first record of a set depend on
// it. A view split in two has an entry per pane, told apart by the split.
TEST_F(SonarMenus, TwentyPanesInTheirOrder) {
  EXPECT_EQ(All2DViews[0].eView, SONAR_VIEW_PRIORITY);
  EXPECT_EQ(All2DViews[4].eView, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY);
  EXPECT_EQ(All2DViews[4].eSplit, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(All2DViews[5].eSplit, SPLIT_RIGHT_WINDOW);
  EXPECT_EQ(All2DViews[6].eSplit, SPLIT_LEFT_WINDOW);
  EXPECT_EQ(All2DViews[19].eView, SI_ON_TOP_AND_2D_DI_ON_BOTTOM_VIEW_PRIORITY);
  EXPECT_EQ(All2DViews[19].eSplit, SPLIT_RIGHT_WINDOW);
}

TEST_F(SonarMenus, DisplaySpectrumOnlyForTheWideChirpTransducers) {
  struct Case {
    U32 transducer;
    // The number of lines expected, 0 or 1. Neighbouring ids differ, 28 against 27 and 37 against
    // 38, so the handler goes by single ids and not by a range.
    size_t lines;
  } cases[] = {{35, 1}, {28, 1}, {37, 1}, {32, 0}, {38, 0}, {27, 0}, {1, 0}};
  for (const Case& c : cases) {
    db.set(FOURCC("SSTS"), c.transducer);
    vMenuDisplaySpectrumSelect(TRUE);
    auto recs = take();
    EXPECT_EQ(recs.size(), c.lines) << c.transducer;
    if (!recs.empty()) {
      EXPECT_EQ(recs[0].item, FOURCC("SICA"));
      EXPECT_EQ(recs[0].priority, MENU_BEAM_SELECT);
    }
  }
}

TEST_F(SonarMenus, BottomViewInIceModeWritesStructureAndRegistersNothing) {
  set_ice(true);
  // The item starts at 1 with priority 2. The write expected in ice mode changes the value to 0
  // and carries the same priority 2.
  db.set(FOURCC("SSBV"), 1, 2);
  vMenuBottomView(TRUE);
  EXPECT_TRUE(take().empty());
  auto writes = db.writes_of(FOURCC("SSBV"));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].value, 0u);
  EXPECT_EQ(writes[0].priority, 2u);
  set_ice(false);
  vMenuBottomView(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].title, &Bottom_View);
}

TEST_F(SonarMenus, IceOnlyAndSuperUserOnlyHandlersStayQuietOutsideTheirMode) {
  // Outside ice mode even the removal is skipped, so a caller that leaves the mode cannot rely on
  // this handler to clear the panes.
  vMenuSonarSimplified(FALSE);  // ice mode off: nothing removed
  vMenuSonarSimplified(TRUE);
  vMenuDebugDepthLine(TRUE);  // no super user
  vMenuLFFrequency(FALSE);
  vMenu200kHzFrequency(TRUE);
  vMenuSuperUserExtras(TRUE);
  EXPECT_TRUE(take().empty());
  set_ice(true);
  vMenuSonarSimplified(TRUE);
  auto recs = take();
  EXPECT_EQ(recs.size(), 9u);
  EXPECT_TRUE(has_pane(recs, CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_FALSE(has_pane(recs, SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  // Ice mode set but not valid counts as off.
  db.set_valid(FOURCC("SICE"), false);
  vMenuSonarSimplified(TRUE);
  EXPECT_TRUE(take().empty());
}

TEST_F(SonarMenus, SuperUserExtrasRemoveOnlyWhatTheyRegistered) {
  // Right after start the flag is clear: nothing is removed.
  vMenuSuperUserExtras(FALSE);
  EXPECT_TRUE(take().empty());
  db.set(FOURCC("SMSU"), 1);
  // Registering sets a flag that the next FALSE tests and clears. That is why the first removal
  // works with the mode already off, and why the second one records nothing.
  vMenuSuperUserExtras(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 8u);
  EXPECT_EQ(recs[0].title, &Transmit_Power);
  EXPECT_EQ(recs[1].leftText, &Auto);
  for (const Rec& r : recs) EXPECT_EQ(r.level, M_ADVANCED);
  db.set(FOURCC("SMSU"), 0);  // the flag, not the mode, decides the removal
  vMenuSuperUserExtras(FALSE);
  recs = take();
  ASSERT_EQ(recs.size(), 8u);
  for (const Rec& r : recs) EXPECT_EQ(r.kind, REMOVE_ITEM);
  vMenuSuperUserExtras(FALSE);
  EXPECT_TRUE(take().empty());
}

TEST_F(SonarMenus, ChartSpeedSkipsTheFlasherPanesButIsRemovedFromAll) {
  vMenuChartSpeed(TRUE);
  auto recs = take();
  // Four of the 20 panes show a flasher and are skipped, leaving 16. Removal walks the full list
  // and need not know which ones were skipped.
  ASSERT_EQ(recs.size(), 16u);
  EXPECT_FALSE(has_pane(recs, SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_FALSE(has_pane(recs, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW));
  // In a combined view only the flasher's half is skipped, so the choice rests on view and split
  // together.
  EXPECT_TRUE(has_pane(recs, SONAR_2D_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_FALSE(has_pane(recs, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_FALSE(has_pane(recs, CHART_PLUS_FLASHER_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_EQ(recs[0].control, M_PROGRESS_BAR);
  EXPECT_EQ(recs[0].icon, S_TRANSDUCER_pIcon(SONAR_ICON_CHART_SPEED));
  vMenuChartSpeed(FALSE);
  recs = take();
  EXPECT_EQ(recs.size(), 20u);
  EXPECT_TRUE(has_pane(recs, SONAR_FLASHER_ICE_PRIORITY, SPLIT_FULL_WINDOW));
}

TEST_F(SonarMenus, JiggingRegistersOnceAndTurnsOffWhenSideImagingStops) {
  vMenuJigging(9, 16);
  // The same call again adds nothing, so the total below stays at 20 and does not reach 40.
  vMenuJigging(9, 16);
  auto recs = take();
  EXPECT_EQ(with(recs, ADD_ITEM, &Jigging_Mode).size(), 20u);
  EXPECT_EQ(recs.size(), 20u);
  // Losing the qualifying transducer removes all 20 lines and also writes 0 to "SJIG", so the mode
  // does not stay on without a menu line to turn it off.
  vMenuJigging(1, 16);  // not a qualifying 2D transducer
  recs = take();
  EXPECT_EQ(with(recs, REMOVE_ITEM, &Jigging_Mode).size(), 20u);
  auto writes = db.writes_of(FOURCC("SJIG"));
  ASSERT_EQ(writes.size(), 1u);
  EXPECT_EQ(writes[0].value, 0u);
  vMenuJigging(9, 0);  // no longer registered: nothing
  EXPECT_TRUE(take().empty());
}

TEST_F(SonarMenus, SensitivityByMode) {
  vMenuSensitivity(TRUE);
  auto recs = take();
  // Two lines for each of the 20 panes, recorded pane by pane: sensitivity and then contrast for
  // the same view.
  ASSERT_EQ(recs.size(), 40u);
  EXPECT_EQ(recs[0].title, &Sensitivity_2D);
  EXPECT_EQ(recs[1].title, &Contrast_2D);
  EXPECT_EQ(recs[1].view, recs[0].view);
  set_ice(true);
  vMenuSensitivity(TRUE);
  recs = take();
  EXPECT_EQ(with(recs, ADD_ITEM, &Gain).size(), 20u);
  auto contrast = with(recs, ADD_ITEM, &Contrast_2D);
  ASSERT_EQ(contrast.size(), 20u);
  EXPECT_EQ(contrast[0].tab, &Sonar_Tab);
  EXPECT_EQ(contrast[0].priority, MENU_SONAR_2D_CONTRAST_MAIN);
  vMenuSensitivity(FALSE);
  recs = take();
  // Called in ice mode, the removal still makes 80 records, twice the 40 of open water, so it
  // reaches beyond the lines of one mode.
  EXPECT_EQ(recs.size(), 80u);
}

TEST_F(SonarMenus, RtsWindowPanesInIceMode) {
  set_ice(true);
  vMenuRTSWindow(TRUE);
  auto recs = take();
  auto window = with(recs, ADD_ITEM, &RTS_Window);
  auto zoom = with(recs, ADD_ITEM, &Zoom_RTS_Window);
  // 21, 69, 66 right, 28, 22, 71, 33, 75 left, 39 right.
  EXPECT_EQ(window.size(), 9u);
  EXPECT_TRUE(has_pane(window, CHART_PLUS_2D_ICE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW));
  EXPECT_FALSE(has_pane(window, SONAR_DUAL_BEAM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  ASSERT_EQ(zoom.size(), 3u);
  // The zoom line is bound to a different item depending on the pane, so the first two records do
  // not share one.
  EXPECT_EQ(zoom[0].item, FOURCC("SFRW"));  // 67 right comes first in the list
  EXPECT_EQ(zoom[1].item, FOURCC("SZRW"));
  auto mode = with(recs, ADD_ITEM, &RTS_Mode);
  ASSERT_FALSE(mode.empty());
  // The choices are floats stored by their bits. Here the exponent field is 127, a factor of 1,
  // and the top mantissa bit adds a half.
  EXPECT_EQ(mode[0].values[1], 0x3FC00000u);  // 1.5
  vMenuRTSWindow(FALSE);
  recs = take();
  EXPECT_EQ(recs.size(), 81u);  // the main item and four titles on 20 panes
}

TEST_F(SonarMenus, SonarColorsShowThePaletteThumbnails) {
  vMenu2DSonarColors(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 20u);
  ASSERT_EQ(recs[0].count, 19u);
  // The values are palette numbers and not positions: the second choice is palette 8, and its
  // thumbnail is looked up by that number. Ice mode lists 22 choices instead of 19, in another
  // order.
  EXPECT_EQ(recs[0].values[1], 8u);
  EXPECT_EQ(recs[0].icons[1], S_TRANSDUCER_pPaletteThumbnail(8));
  set_ice(true);
  S_TRANSDUCER_vSet2DSonarColorModeMenu(TRUE);
  recs = take();
  ASSERT_EQ(recs[0].count, 22u);
  EXPECT_EQ(recs[0].values[0], 20u);
  EXPECT_EQ(recs[0].values[3], 1u);
  for (U32 i = 0; i < 22; ++i) EXPECT_NE(recs[0].icons[i], nullptr);
}

TEST_F(SonarMenus, ThumbnailsAreMadeFromThePalettes) {
  // Palettes are numbered from 1 to 22, so 0 and 23 are the nearest numbers outside and give null
  // instead of an icon.
  EXPECT_EQ(S_TRANSDUCER_pPaletteThumbnail(0), nullptr);
  EXPECT_EQ(S_TRANSDUCER_pPaletteThumbnail(23), nullptr);
  for (U32 p : {1u, 22u}) {
    const ICON* icon = S_TRANSDUCER_pPaletteThumbnail(p);
    ASSERT_NE(icon, nullptr);
    EXPECT_EQ(icon->eCompression, ICON_PNG_IMAGE32);
    EXPECT_EQ(icon->nWidth, SONAR_THUMBNAIL_WIDTH);
    // The rightmost inner pixel of the middle row is the strongest echo.
    const U8* px = static_cast<const U8*>(icon->pBitmap);
    // Four bytes a pixel, row 12, third column from the right, which lies inside the border. Were
    // the width 40, this would be 4 * (480 + 37) = 2068.
    const U32 at = 4 * (12 * SONAR_THUMBNAIL_WIDTH + SONAR_THUMBNAIL_WIDTH - 3);
    const COLOR strongest = S_PALETTE_sSonarPalette(p).pcolPalette[31];
    // Bits 11 to 15 of the palette colour are scaled from 0-31 to 0-255 with integer division: 31
    // becomes 255 and 16 becomes 131. The thumbnail code must round down in the same way.
    EXPECT_EQ(px[at], ((strongest >> 11) & 0x1F) * 255 / 31) << p;
    EXPECT_EQ(px[at + 3], 255);
  }
}

TEST_F(SonarMenus, FishAlarmChoicesAreIcons) {
  vMenuFishAlarm(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].tab, &UI_Alarms);
  ASSERT_EQ(recs[0].count, 4u);
  EXPECT_EQ(recs[0].icons[0], S_TRANSDUCER_pIcon(SONAR_ICON_FISH_OFF));
  EXPECT_EQ(recs[0].icons[3], S_TRANSDUCER_pIcon(SONAR_ICON_FISH_LR));
  EXPECT_EQ(recs[0].values[3], 3u);
}

TEST_F(SonarMenus, ConeAngleOnlyWithTheIceTransducer) {
  db.set(FOURCC("SSTS"), 1);
  vMenuConeAngleSelect(TRUE);
  EXPECT_TRUE(take().empty());
  // The handler reads the selected transducer at each call, so changing the item is enough and no
  // enable is needed.
  db.set(FOURCC("SSTS"), 27);
  vMenuConeAngleSelect(TRUE);
  EXPECT_EQ(take().size(), 20u);
}

TEST_F(SonarMenus, SurfaceClutterMainOrExpress) {
  vMenuSurfaceClutter(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].tab, &Sonar_Tab);
  EXPECT_EQ(recs[1].title, &TwinBlazer_2D);
  set_ice(true);
  vMenuSurfaceClutter(TRUE);
  recs = take();
  EXPECT_EQ(with(recs, ADD_ITEM, &Surface_Clutter).size(), 20u);
  EXPECT_EQ(with(recs, ADD_ITEM, &TwinBlazer_2D).size(), 1u);
  vMenuSurfaceClutter(FALSE);
  // The 20 pane lines of ice mode plus the two lines of open water: removal covers both
  // placements, whichever was in use.
  EXPECT_EQ(take().size(), 22u);
}

TEST_F(SonarMenus, TemperatureGraphInIceModeIsRemoved) {
  // In ice mode a request to register turns into a removal, so a line left over from open water
  // goes away.
  set_ice(true);
  vMenuTemperatureOverlay(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 1u);
  EXPECT_EQ(recs[0].kind, REMOVE_ITEM);
}

TEST_F(SonarMenus, ImagingAutoPingOffAlwaysRemoves) {
  // The argument makes no difference: TRUE does not register the line either.
  for (BOOLEAN b : {TRUE, FALSE}) {
    vMenuImagingAutoPingOff(b);
    auto recs = take();
    ASSERT_EQ(recs.size(), 1u);
    EXPECT_EQ(recs[0].kind, REMOVE_ITEM);
    EXPECT_EQ(recs[0].title, &SI_Background_Pinging);
  }
}

TEST_F(SonarMenus, NothingIsPostedBeforeTheMenuTaskIsUp) {
  // Starting the database afresh drops what the fixture had set up. The handlers then find no menu
  // task to post to and return without a record.
  H_DATABASE_vInit();  // no "TMNU"
  vMenuChartSpeed(TRUE);
  vMenuNoiseFilter(TRUE);
  EXPECT_TRUE(take().empty());
}

}  // namespace
