// The navigation manager window's calls into the chart task's pop-up chart,
// which draws the small chart of the manager's preview panel.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NAVMANAGER_defaultHooks() and restore the
// defaults (NAVMANAGER_vSetHooks(nullptr)) when they end.
#pragma once

#include "graphics/g_bmp.h"
#include "runtime/types.h"
#include "ui/u_view.h"

struct NAVMANAGER_HOOKS {
  // T_CHART_vEnableChartInPopupWindow: the preview chart on (the manager
  // opens) or off (it closes). Default: nothing (no pop-up chart exists).
  void (*T_CHART_vEnableChartInPopupWindow)(BOOLEAN bEnable);
  // T_CHART_vDrawChartInPopupWindow: the pop-up chart around the centre
  // (Mercator metres) at the level "INCN", with the 0xFFFF-terminated items
  // and the boat, inside psWindow->drawWindow. Default: the rectangle
  // filled with colour entry 100, as when no chart can be drawn.
  void (*T_CHART_vDrawChartInPopupWindow)(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindow, POINT* pCentre,
                                          U16* pu16ItemsToShow);
};

const NAVMANAGER_HOOKS& NAVMANAGER_hooks();
void NAVMANAGER_vSetHooks(const NAVMANAGER_HOOKS* pHooks);
const NAVMANAGER_HOOKS& NAVMANAGER_defaultHooks();
