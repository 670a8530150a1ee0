// The large waypoint icons, one per tag_NAV_ICON_TYPE value, every one drawn.
#pragma once

#include "graphics/g_icon.h"
#include "navdata/nav_records.h"

extern const ICON* const g_NAV_Icons_Large[NAV_ICON_COUNT];
