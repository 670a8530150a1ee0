#include "navdata/nav_icons.h"

#include "assets/images.h"

// Positions follow tag_NAV_ICON_TYPE; the rest are not drawn yet.
const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT] = {
    &wpt_large_waypoint_icon,  // WAYPOINT1_ICON
    nullptr,                   // HOME1_ICON
    nullptr,                   // CROSS1_ICON
    &wpt_large_fish_icon,      // FISH1_ICON
    nullptr,                   // DUCK1_ICON
    &wpt_large_buoy_icon,      // BUOY1_ICON
    &wpt_large_anchor_icon,    // ANCHOR1_ICON
};
static_assert(WAYPOINT1_ICON == 0 && FISH1_ICON == 3 && BUOY1_ICON == 5 && ANCHOR1_ICON == 6);
