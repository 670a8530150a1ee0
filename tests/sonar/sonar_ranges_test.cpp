// The depth-range menus and the deepest range the ping task may use.
#include <gtest/gtest.h>

#include "menu_recorder.h"
#include "sonar/s_transducer.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"

namespace {

using namespace menu_rec;
using namespace sonar_text;

// Checks which depth-range items the menu handlers add to or remove from the sonar panes, and what
// the lower-range handlers do to the maximum range. A test calls a handler with TRUE or FALSE,
// then inspects the menu calls it made through take(), which hands back just those made since the
// previous take(). The maximum range is state that outlasts a handler call, so the order of calls
// inside a test matters. The step tables are read directly.
class SonarRanges : public MenuRecorderTest {};

TEST_F(SonarRanges, MaximumRangeFollowsTheLowerRangeHandlers) {
  // 200 m holds until a lower-range handler has run. After that TRUE sets the handler's own range,
  // and FALSE drops to 100 m, not back to 200.
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 200.0f);
  struct Case {
    void (*handler)(BOOLEAN);
    float metres;
  } cases[] = {{vMenuLowerRange240ft, 75.0f}, {vMenuLowerRange1000ft, 330.0f}, {vMenuLowerRange1875ft, 625.0f}};
  for (const Case& c : cases) {
    c.handler(TRUE);
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), c.metres);
    c.handler(FALSE);
    EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
  }
  // The upper range leaves it alone.
  vMenuUpperRange1000ft(TRUE);
  EXPECT_FLOAT_EQ(S_TRANSDUCER_fMaximumDepthRangeMetres(), 100.0f);
}

TEST_F(SonarRanges, UpperRangeNeverOnTheZoomPanes) {
  vMenuUpperRange1875ft(TRUE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 17u);
  EXPECT_FALSE(has_pane(recs, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_FALSE(has_pane(recs, SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  // The same priority is refused in the right window and accepted in the left, so the window has
  // to be matched as well as the priority.
  EXPECT_FALSE(has_pane(recs, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_TRUE(has_pane(recs, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_LEFT_WINDOW));
  const Rec& r = recs[0];
  EXPECT_EQ(r.control, M_SLIDER_VARIABLE_STEP);
  EXPECT_EQ(r.item, FOURCC("SSUD"));
  EXPECT_EQ(r.priority, MENU_UPPER_DEPTH);
  EXPECT_EQ(r.level, M_ADVANCED);
  EXPECT_EQ(r.leftText, nullptr);
  ASSERT_NE(r.limits, nullptr);
  EXPECT_FLOAT_EQ(r.limits[0].fMaximum, 1865.0f);
  EXPECT_FLOAT_EQ(r.limits[1].fMaximum, 622.0f);
  EXPECT_FLOAT_EQ(r.limits[2].fMaximum, 313.0f);
  EXPECT_EQ(r.limits[3].Units, U_NONE);
  vMenuUpperRange1875ft(FALSE);
  recs = take();
  EXPECT_EQ(with(recs, REMOVE_ITEM, &Upper_Range).size(), 17u);
}

TEST_F(SonarRanges, LowerRangeOnNineteenPanesAndMaxDepthInTheSonarTab) {
  vMenuLowerRange240ft(TRUE);
  auto recs = take();
  // One Max_Depth item followed by nineteen Lower_Range items.
  ASSERT_EQ(recs.size(), 20u);
  EXPECT_EQ(recs[0].title, &Max_Depth);
  EXPECT_EQ(recs[0].tab, &Sonar_Tab);
  EXPECT_EQ(recs[0].item, FOURCC("SSMD"));
  EXPECT_EQ(recs[0].leftText, &Auto);
  EXPECT_FLOAT_EQ(recs[0].limits[0].fMinimum, 1.0f);
  EXPECT_FLOAT_EQ(recs[0].limits[0].fMaximum, 240.0f);
  auto lower = with(recs, ADD_ITEM, &Lower_Range);
  ASSERT_EQ(lower.size(), 19u);
  EXPECT_TRUE(has_pane(lower, SONAR_ZOOM_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_TRUE(has_pane(lower, SONAR_ZOOM_ICE_VIEW_PRIORITY, SPLIT_FULL_WINDOW));
  EXPECT_FALSE(has_pane(lower, SONAR_2D_ZOOM_PLUS_FLASHER_ICE_PRIORITY, SPLIT_RIGHT_WINDOW));
  EXPECT_EQ(lower[0].level, M_BASIC);
  EXPECT_EQ(lower[0].item, FOURCC("SSLD"));
  vMenuLowerRange240ft(FALSE);
  recs = take();
  // Twenty again, not forty, because the earlier take() emptied the recorder. Max_Depth is also
  // the first item to be removed.
  EXPECT_EQ(recs.size(), 20u);
  EXPECT_EQ(recs[0].kind, REMOVE_ITEM);
  EXPECT_EQ(recs[0].title, &Max_Depth);
}

TEST_F(SonarRanges, StepLevelsAndMultipliers) {
  EXPECT_FLOAT_EQ(s_asRangeStepLevels[0].fStep1, 50.0f);
  EXPECT_FLOAT_EQ(s_asRangeStepLevels[1].fStep2, 45.0f);
  EXPECT_FLOAT_EQ(s_asRangeStepLevels[2].fStep3, 25.0f);
  EXPECT_EQ(s_asRangeStepLevels[3].Units, U_NONE);
  for (const MENU_STEP_MULTIPLIER& m : s_incMultiplier) {
    EXPECT_EQ(m.mult1, 1u);
    EXPECT_EQ(m.mult2, 5u);
    EXPECT_EQ(m.mult3, 10u);
    EXPECT_EQ(m.mult4, 10u);
  }
}

}  // namespace
