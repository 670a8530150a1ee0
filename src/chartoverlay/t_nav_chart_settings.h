// The one entry through which the navigation task builds, takes down and
// defaults the chart settings menus (its chartSettings hook): each call of
// NAV_CHART_SETTINGS goes to the function of this area that does it, the
// live map's menus among them.
#pragma once

#include "nav/nav_hooks.h"
#include "runtime/types.h"

void T_NAV_vChartSettings(NAV_CHART_SETTINGS eCall, S32 s32Arg);
