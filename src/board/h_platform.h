// The one-time platform set-up that Main runs after the system database and
// before any task: icon palette, card slots, chart-file cache, the chart
// vendor's kit (palette, six fonts, patterns) and the 3-D image toolkit.
//
// The palette steps need the colour table and the icon palette of the
// graphics library, and the cache and toolkit steps belong to the chart task:
// all above the board. Whoever owns them installs them here (the process
// entry does, for the parts that are built); a step whose owner is not built
// yet is skipped and logged.
#pragma once

#include "runtime/types.h"

struct PLATFORM_HOOKS {
  // gCOLOR_pcolColorTable: the 256-entry colour table.
  COLOR* (*pcolColorTable)();
  // G_ICON_vSetIconPalette: icons use the palette that starts at the given entry.
  void (*vSetIconPalette)(COLOR* palette);
  // U_CHART_CACHE_vInit: empties the chart-file block cache.
  void (*vChartCacheInit)();
  // T_CHART_3D_vInitImageToolkit: the kit's image toolkit for the 3-D view.
  void (*vInitImageToolkit)();
};

void H_PLATFORM_vSetHooks(const PLATFORM_HOOKS& hooks);

// The set-up, in its order: icon palette (colour 80 on), DD_SD_vInit, chart
// cache, H_PLATFORM_vVendorSetup, image toolkit.
void H_PLATFORM_vSetup(void);
// The kit's set-up: palette from colour 148 on; fonts 0 to 5; patterns.
void H_PLATFORM_vVendorSetup(void);
