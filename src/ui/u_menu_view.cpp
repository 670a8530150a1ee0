// The view and keyboard tasks reach the menus through their hook table
// (ui/ui_hooks.h), since they do not name menu types. These adapters turn the
// hook entries into the menu client calls; the texts they pass are the
// 27-language tables that name menu lines.
#include "ui/t_menu.h"
#include "ui/u_menu.h"
#include "ui/ui_hooks.h"
#include "text/phrases.h"

namespace {

BOOLEAN main_selector(MENU_TITLE pTitle, MENU_TITLE pTabTitle, U32 u32MenuPriority, FOURCHARID fcid, U32 u32Choices,
                      const MENU_TITLE* ppChoiceTitles, const U32* pu32Values, U32 u32UserLevel) {
  return U_MENU_bRegisterMainSelectorMenu(pTitle, pTabTitle, static_cast<MENU_PRIORITY>(u32MenuPriority), fcid,
                                          u32Choices, ppChoiceTitles, pu32Values,
                                          static_cast<MENU_USER_LEVEL>(u32UserLevel));
}

BOOLEAN unregister_main(MENU_TITLE pTitle, MENU_TITLE pTabTitle) {
  return U_MENU_bUnregisterMainMenuItem(pTitle, pTabTitle);
}

BOOLEAN main_action(MENU_TITLE pTitle, MENU_TITLE pTabTitle, U32 u32MenuPriority, void (*pfnAction)(),
                    BOOLEAN bConfirm, U32 u32UserLevel) {
  return U_MENU_bRegisterMainActionMenu(pTitle, pTabTitle, static_cast<MENU_PRIORITY>(u32MenuPriority), pfnAction,
                                        bConfirm, static_cast<MENU_USER_LEVEL>(u32UserLevel));
}

const MENU_TITLE kSideChoices[2] = {&UI_Left, &UI_Right};
const MENU_TITLE kStackChoices[2] = {&UI_Upper, &UI_Lower};
const U32 kPaneValues[2] = {SPLIT_LEFT_WINDOW, SPLIT_RIGHT_WINDOW};
const MENU_LIMITS kSplitLimits[] = {{U_NONE, 20.0f, 80.0f, 10.0f}};

BOOLEAN active_pane(LAYER_ID view, SPLIT_WINDOW_TYPE pane, BOOLEAN bHorizontal) {
  return U_MENU_bRegisterHotSelectorMenu(&UI_Active_Pane, nullptr, MENU_SELECT_ACTIVE_SIDE, FOURCC("CVAS"), 2,
                                         bHorizontal ? kStackChoices : kSideChoices, kPaneValues, M_BASIC, view,
                                         pane);
}

BOOLEAN split_slider(LAYER_ID view, SPLIT_WINDOW_TYPE pane, FOURCHARID fcidSplitControl, BOOLEAN) {
  return U_MENU_bRegisterHotSliderMenu(&UI_Split_Position, nullptr, MENU_SET_SPLIT_LOCATION, fcidSplitControl,
                                       kSplitLimits, nullptr, nullptr, nullptr, M_BASIC, view, pane);
}

BOOLEAN unregister_hot(MENU_TITLE pTitle, LAYER_ID view, SPLIT_WINDOW_TYPE pane) {
  return U_MENU_bUnregisterHotMenuItem(pTitle, view, pane);
}

}  // namespace

void U_MENU_vInstallViewHooks() {
  g_UI_hooks.U_MENU_bRegisterMainSelectorMenu = main_selector;
  g_UI_hooks.U_MENU_bUnregisterMainMenuItem = unregister_main;
  g_UI_hooks.U_MENU_bRegisterMainActionMenu = main_action;
  g_UI_hooks.U_MENU_bRegisterExpressMenu = U_MENU_bRegisterExpressMenu;
  g_UI_hooks.U_MENU_bRegisterActivePaneSelector = active_pane;
  g_UI_hooks.U_MENU_bRegisterSplitSlider = split_slider;
  g_UI_hooks.U_MENU_bUnregisterHotMenuItem = unregister_hot;
  g_UI_hooks.U_MENU_vActivateSpecifiedHotMenu = U_MENU_vActivateSpecifiedHotMenu;
  g_UI_hooks.T_MENU_u32GetHotMenuView = T_MENU_u32GetHotMenuView;
}
