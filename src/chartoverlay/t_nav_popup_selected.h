// The selected items on a chart pop-up: the navigation manager's selection of
// waypoints, routes and tracks drawn alone over the pop-up's chart image, the
// boat underneath them.
//
// Called in the view task's thread once the chart image is in place; takes
// RES_NAV_DATA for the whole list (a saved track's load takes
// RES_STATIC_TRACK inside it).
#pragma once

#include "chart/nav_view_info.h"
#include "runtime/types.h"

// The item list ends at this id.
inline constexpr U16 T_NAV_POPUP_LIST_END = 0xFFFF;
// A list without its end is read no further than one entry per item the
// store can hold.
inline constexpr U32 T_NAV_POPUP_LIST_MAX = 3000 + 50 + 50;

// Draws the boat, then each listed item in list order: a waypoint by its
// icon and name, a route as in a pop-up window, a saved track of this unit
// in its style and colour. An id of another kind, another unit's track and
// an item the store does not hold are skipped.
void T_NAV_vDrawChartTwrSelected(NAV_VIEW_INFO* pNVI, U16* pTwrItemsSelected);
