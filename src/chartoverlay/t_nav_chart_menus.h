// The chart menus of each chart source: which items exist depends on the
// chart source in effect (the vendor kit, the lake-chart card library or the
// in-house vector engine), on the cards in the slots and on the chart preset.
// The dispatchers here remove the items of the previous family and register
// those of the new one; each family function registers (TRUE) or removes
// (FALSE) its items and may be called again at any time.
//
// Everything runs in the navigation task's thread (the express and floating
// actions when the menu task calls them back); registration is by message to
// the menu task, so nothing here is locked.
#pragma once

#include "chart/chart_types.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// The chart source the menus were last built for; CSM_UNKNOWN until the
// first T_NAV_vUpdateChartMenu.
U_CHART_GENERIC_CHART_SOURCE_MODE T_NAV_eCurrentMapSource();
// Back to CSM_UNKNOWN, as at start (tests).
void T_NAV_vResetChartMenusForTests();

// The menu family of a chart source setting "SCSL": the setting itself unless
// it is 0 (automatic), then 4 with an in-house vector card, 5 with a
// lake-chart card in the first slot, 6 with a vendor card, else 7.
U32 T_NAV_u32EffectiveChartFamily(U32 u32ChartSource);
// The lake-chart source is in effect: "SCSL" 5, or 0 with a lake-chart card
// and no in-house vector card.
BOOLEAN T_NAV_bLakeChartSourceInEffect();

// Rebuilds the items that depend on the chart source, then the detail level,
// the bird's-eye views and the "QV Chart" tab.
void T_NAV_vUpdateChartMenu();
// Rebuilds the "QV Chart" tab's family from "SCSL" and the cards.
void T_NAV_vSetupQVChartMenus();

// The families.
void T_NAV_vSetupQVVectorChartMenus(BOOLEAN bEnable);
void T_NAV_vSetupQVChartNonVectorMenus(BOOLEAN bEnable);
void T_NAV_vSetupShoalcraftMenus(BOOLEAN bEnable);
void T_NAV_vSetupVendorChartMenu(BOOLEAN bEnable);
void T_NAV_vSetupShoalrCraftVendorShareMenu(BOOLEAN bEnable, BOOLEAN bShoalcraft);

// "Chart Detail Level", offered only for the vendor kit ("IPCS" invalid or
// 0), with "Custom" when custom chart layers are possible; the custom layer
// menu follows a selected "Custom".
void T_NAV_vRegisterChartDetailMenuItem();
// Menu action "Base/Overlay Reset": base, overlay and right-pane overlay
// forgotten, the charts reloaded, the action itself removed.
void T_NAV_vResetBaseOverlaySelections();
// Express action "Overlay Options" of the right pane: builds and opens the
// floating menu.
void T_NAV_vRegisterSCFloatingMenus();

// The sub-items that follow a switch, shown (TRUE) or taken down after it
// changed: the right pane's floating "Highlight 1 Min" and "Highlight 1 Max"
// ("SCHD"), its floating shallow-water slider ("SCRZ"), and on the "QV
// Chart" tab the shallow-water slider ("SHP0") and "Highlight 1 Min" and
// "Highlight 1 Max" ("SH10").
void T_NAV_vShowSCFloatingHighlightSliders(BOOLEAN bShow);
void T_NAV_vShowSCFloatingSafetyDepthSlider(BOOLEAN bShow);
void T_NAV_vShowQVShallowWaterSlider(BOOLEAN bShow);
void T_NAV_vShowQVHighlightSliders(BOOLEAN bShow);

// "Map Datum": the 30 datums in menu order and the "SDTM" value of each.
inline constexpr U32 NAV_MAP_DATUM_COUNT = 30;
extern const MENU_TITLE g_T_NAV_aMapDatumChoices[NAV_MAP_DATUM_COUNT];
extern const U32 g_T_NAV_aMapDatumValues[NAV_MAP_DATUM_COUNT];
