// The one-time platform set-up that Main runs after the system database and
// before any task: icon palette, card slots, chart-file cache, the chart
// vendor's kit (palette, six fonts, patterns) and the 3-D image toolkit.
//
// The palette steps need the colour table and the icon palette of the
// graphics library, the kit's step is the chart vendor's kit, and the cache
// and toolkit steps belong to the chart side: all above the board. They are the board's hooks (board/board_hooks.h),
// which the wiring fills; a step whose owner is not built yet is skipped and
// logged by its default.
#pragma once

#include "runtime/types.h"

// The set-up, in its order: icon palette (colour 80 on), DD_SD_vInit, chart
// cache, H_PLATFORM_vVendorSetup, image toolkit.
void H_PLATFORM_vSetup(void);
// The kit's set-up (the board's hook vVendorSetup): palette from colour 148
// on (null without a colour table); fonts 0 to 5; patterns.
void H_PLATFORM_vVendorSetup(void);
