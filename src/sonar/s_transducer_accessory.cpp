// The downrigger and trolling-probe items of the sonar panes: called by the
// sonar history when a Dromel downrigger or the Velmaro probe comes or goes.
#include "sonar/s_transducer_menu_util.h"

using namespace sonar_text;
using namespace sonar_menu;

const VIEW_AND_SPLIT AllDromelViews[NUMBER_OF_DROMEL_VIEWS] = {
    {SONAR_VIEW_PRIORITY, SPLIT_FULL_WINDOW},
    {CHART_PLUS_2D_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
    {CHART_PLUS_DOWNIMAGING_VIEW_PRIORITY, SPLIT_LEFT_WINDOW},
};

namespace {

constexpr MENU_TITLE kOffOn[] = {&Off, &On};
constexpr U32 kOffOnValues[] = {0, 1};

// One on/off item per pane, so that each view keeps its own choice.
void per_pane(BOOLEAN bEnable, MENU_TITLE title, MENU_PRIORITY priority, const FOURCHARID (&items)[3]) {
  if (!bEnable) {
    remove_hot(title, AllDromelViews, NUMBER_OF_DROMEL_VIEWS);
    return;
  }
  for (U32 i = 0; i < NUMBER_OF_DROMEL_VIEWS; ++i) {
    hot_selector(title, nullptr, priority, items[i], choices(kOffOn, kOffOnValues), M_BASIC, AllDromelViews[i]);
  }
}

}  // namespace

void vMenuDromelWeight(BOOLEAN bEnable) {
  static constexpr FOURCHARID kItems[3] = {FOURCC("SCW0"), FOURCC("SCW5"), FOURCC("SCW6")};
  per_pane(bEnable, &Show_Dromel_Weight, MENU_DROMEL_WEIGHT, kItems);
}

void vMenuVelmaroData(BOOLEAN bEnable) {
  static constexpr FOURCHARID kItems[3] = {FOURCC("SCH0"), FOURCC("SCH5"), FOURCC("SCH6")};
  per_pane(bEnable, &Velmaro_Data, MENU_VELMARO_DATA, kItems);
}

void vMenuDromelBatteryLow(BOOLEAN bEnable) {
  if (bEnable) {
    main_selector(&Dromel_Low_Battery, &UI_Alarms, MENU_DROMEL_LOW_BAT, FOURCC("SCLB"), choices(kOffOn, kOffOnValues),
                  M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Dromel_Low_Battery, &UI_Alarms);
  }
}
