// The chart-object menus of the in-house vector charts: the tabbed menu
// "Chart Objects" (pages "Navigation", "Water", "Land") and the page
// "Depth/Contour Source" of "Depth/Contours", bound to the current preset.
#pragma once

#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// Object filter limits of "Soundings Filter" and "Rock Filter": metres,
// feet, fathoms, U_NONE.
extern const MENU_LIMITS g_T_NAV_aObjectFilterLimits[4];

void T_NAV_vSetupChartObjectsMenu(BOOLEAN bEnable);
void T_NAV_vSetupDepthDataSourceMenus(BOOLEAN bEnable);

// The rows that hang on one switch of the current preset, shown or removed
// after it changed: 'A' ("Navaid Labels", "Light Sectors", "Light
// Descriptions"), 'G' ("Soundings Filter"), 'M' ("Rock Filter"), 'W' ("POI
// Labels"). Any other letter: nothing. `bShow` is the value the caller
// heard; the rows follow the current preset's own switch, since the notice
// may be of another preset's.
void T_NAV_vShowChartObjectFamily(char cSwitch, BOOLEAN bShow);
// "HD Boundaries" after a change of the current preset's fishing bathymetry.
void T_NAV_vShowHdBoundariesMenu(BOOLEAN bShow);
