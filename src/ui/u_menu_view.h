// The menu lines the view task registers for its views: the "Active Pane"
// selector and the "Split Position" slider of a split view's express menu,
// and the view whose express menu is shown. They live beside the menu client
// calls (ui/u_menu.h) so that the view task need not name the menu task's
// own types.
#pragma once

#include "graphics/g_icon.h"
#include "runtime/types.h"
#include "ui/u_view.h"

// The "Active Pane" selector of a split view's express menu: choices
// "Left"/"Right" (or "Upper"/"Lower" when stacked) with values 2 and 3,
// item "CVAS". FALSE when the menu task has not published its mailbox.
BOOLEAN U_MENU_bRegisterActivePaneSelector(LAYER_ID view, SPLIT_WINDOW_TYPE pane, BOOLEAN bHorizontal);
// The "Split Position" slider on the split item: limits 20 to 80 in steps
// of 10, end texts "Left"/"Right" (or "Upper"/"Lower" when stacked). FALSE
// when the menu task has not published its mailbox.
BOOLEAN U_MENU_bRegisterSplitSlider(LAYER_ID view, SPLIT_WINDOW_TYPE pane, FOURCHARID fcidSplitControl,
                                    BOOLEAN bHorizontal);
// The icons of the two lines ("select_active_side", "adjust_screen_size"):
// 24 x 24 pictures of a split frame, the right pane filled or arrows out of
// the divider.
const ICON* U_MENU_pSelectActiveSideIcon();
const ICON* U_MENU_pAdjustScreenSizeIcon();
// The view whose express menu is shown (T_MENU_u32GetHotMenuView); 0 when
// no express menu is shown.
U32 U_MENU_u32GetHotMenuView();
