// The downrigger and trolling-probe items.
#include <gtest/gtest.h>

#include "menu_recorder.h"
#include "sonar/s_transducer_menus.h"
#include "sonar/s_transducer_phrases.h"

namespace {

using namespace menu_rec;
using namespace sonar_text;

using AccessoryMenus = MenuRecorderTest;

// Each handler must make its three calls in the order of AllDromelViews, since record i is
// compared with entry i of that table. The title and priority are shared by the three, while the
// item differs for each pane.
TEST_F(AccessoryMenus, EachPaneHasItsOwnItem) {
  struct Case {
    void (*handler)(BOOLEAN);
    MENU_TITLE title;
    FOURCHARID items[3];
    MENU_PRIORITY priority;
  } cases[] = {
      {vMenuDromelWeight, &Show_Dromel_Weight, {FOURCC("SCW0"), FOURCC("SCW5"), FOURCC("SCW6")}, MENU_DROMEL_WEIGHT},
      {vMenuVelmaroData, &Velmaro_Data, {FOURCC("SCH0"), FOURCC("SCH5"), FOURCC("SCH6")}, MENU_VELMARO_DATA},
  };
  for (const Case& c : cases) {
    c.handler(TRUE);
    auto recs = take();
    ASSERT_EQ(recs.size(), 3u);
    for (U32 i = 0; i < 3; ++i) {
      EXPECT_EQ(recs[i].title, c.title);
      EXPECT_EQ(recs[i].item, c.items[i]);
      EXPECT_EQ(recs[i].priority, c.priority);
      EXPECT_EQ(recs[i].view, AllDromelViews[i].eView);
      EXPECT_EQ(recs[i].split, AllDromelViews[i].eSplit);
    }
    c.handler(FALSE);
    // take empties the recorder, so these three records belong to the FALSE call alone; the last
    // one stands for the last pane.
    recs = take();
    ASSERT_EQ(recs.size(), 3u);
    EXPECT_EQ(recs[2].kind, REMOVE_ITEM);
    EXPECT_EQ(recs[2].view, CHART_PLUS_DOWNIMAGING_VIEW_PRIORITY);
  }
}

// Both calls are made before the records are taken, so their order shows the adding first and the
// removal second, both on the same tab.
TEST_F(AccessoryMenus, LowBatteryAlarmLivesInTheAlarmsTab) {
  vMenuDromelBatteryLow(TRUE);
  vMenuDromelBatteryLow(FALSE);
  auto recs = take();
  ASSERT_EQ(recs.size(), 2u);
  EXPECT_EQ(recs[0].kind, ADD_ITEM);
  EXPECT_EQ(recs[0].tab, &UI_Alarms);
  EXPECT_EQ(recs[0].item, FOURCC("SCLB"));
  EXPECT_EQ(recs[0].priority, MENU_DROMEL_LOW_BAT);
  EXPECT_EQ(recs[1].kind, REMOVE_ITEM);
  EXPECT_EQ(recs[1].tab, &UI_Alarms);
}

}  // namespace
