// The board's calls up: into the graphics library, the chart vendor's kit,
// the chart side and the unit-conversion tables, all above the board.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from BOARD_defaultHooks() and restore the
// defaults on teardown.
#pragma once

#include "runtime/types.h"

struct BOARD_HOOKS {
  // ---- Platform set-up (h_platform.h) ----
  // gCOLOR_pcolColorTable: the 256-entry colour table. Default: null (no
  // colour table: the palette steps are skipped and logged).
  COLOR* (*pcolColorTable)();
  // G_ICON_vSetIconPalette: icons use the palette that starts at the given
  // entry. Default: one log line (no icons).
  void (*vSetIconPalette)(COLOR* palette);
  // U_CHART_CACHE_vInit: empties the chart-file block cache. Default: one
  // log line (no chart cache is built).
  void (*vChartCacheInit)();
  // VENDOR_KIT_vSetup: the chart vendor's kit takes its palette (the colour
  // table from entry 148 on; null without a colour table), its six fonts and
  // its patterns and bitmaps. Default: one log line (no kit set up).
  void (*vVendorSetup)(const COLOR* chartPalette);
  // T_CHART_3D_vInitImageToolkit: the kit's image toolkit for the 3-D view.
  // Default: one log line (no 3-D view is built).
  void (*vInitImageToolkit)();

  // ---- Speed wheel (h_speed.h) ----
  // dConvertToInternal of a speed in knots (D_SPEED, U_KNOTS). Default: the
  // knots unchanged (no conversion table is built; knots then stand as the
  // internal unit).
  double (*dSpeedToInternal)(double knots);
};

// The table in force (never null).
const BOARD_HOOKS& BOARD_hooks();
// Installs a table (an atomic pointer; the table must outlive its use; null
// restores the defaults).
void BOARD_vSetHooks(const BOARD_HOOKS* pHooks);
// The defaults, for the wiring and for doubles that change a few entries.
const BOARD_HOOKS& BOARD_defaultHooks();
