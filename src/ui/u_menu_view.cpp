// The menu lines of the view task's split views; the texts are the
// 27-language tables that name menu lines.
#include "ui/u_menu_view.h"

#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "text/phrases.h"

namespace {

const MENU_TITLE kSideChoices[2] = {&UI_Left, &UI_Right};
const MENU_TITLE kStackChoices[2] = {&UI_Upper, &UI_Lower};
const U32 kPaneValues[2] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
const MENU_LIMITS kSplitLimits[] = {{U_NONE, 20.0f, 80.0f, 10.0f}};

}  // namespace

BOOLEAN U_MENU_bRegisterActivePaneSelector(LAYER_ID view, SPLIT_WINDOW_TYPE pane, BOOLEAN bHorizontal) {
  return U_MENU_bRegisterHotSelectorMenu(&UI_Active_Pane, nullptr, MENU_SELECT_ACTIVE_SIDE, FOURCC("CVAS"), 2,
                                         bHorizontal ? kStackChoices : kSideChoices, kPaneValues, M_BASIC, view, pane);
}

BOOLEAN U_MENU_bRegisterSplitSlider(LAYER_ID view, SPLIT_WINDOW_TYPE pane, FOURCHARID fcidSplitControl, BOOLEAN) {
  return U_MENU_bRegisterHotSliderMenu(&UI_Split_Position, nullptr, MENU_SET_SPLIT_LOCATION, fcidSplitControl,
                                       kSplitLimits, nullptr, nullptr, nullptr, M_BASIC, view, pane);
}

U32 U_MENU_u32GetHotMenuView() { return T_MENU_u32GetHotMenuView(); }
