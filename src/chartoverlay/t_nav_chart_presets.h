// The three chart presets of the in-house vector charts ("Fishing",
// "Navigation", "User"): the per-preset item ids, the factory-default writers
// of every preset-governed setting with their subscriptions, the
// restore-preset action and the switch of the preset-dependent menus.
//
// Everything runs in the navigation task's thread (menu actions when the menu
// task calls them back).
#pragma once

#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// Presets: "SCCS" for the main pane, "SCCR" for the right pane of the
// chart-plus-chart view.
enum NAV_CHART_PRESET : U32 {
  NAV_PRESET_FISHING = 0,
  NAV_PRESET_NAVIGATION = 1,
  NAV_PRESET_USER = 2,
};
inline constexpr U32 NAV_PRESET_COUNT = 3;

// The id of a per-preset item: the preset digit is the fourth character, so
// the preset is added to the digit-0 id's value shifted left by 24 bits.
constexpr FOURCHARID T_NAV_PresetId(FOURCHARID digit0Id, U32 u32Preset) {
  return static_cast<FOURCHARID>(digit0Id + (u32Preset << 24));
}
// "SCCS" when it is a preset, else "Fishing".
U32 T_NAV_u32CurrentPreset();

// The preset choices of "Chart Preset" and "Right Pane Chart Preset", values
// 0, 1, 2.
extern const MENU_TITLE g_T_NAV_aPresetChoices[NAV_PRESET_COUNT];
extern const U32 g_T_NAV_aPresetValues[NAV_PRESET_COUNT];

// Factory defaults: priority 2 when forced, else 15 so that a value restored
// from persistence (14) stays; all three presets, or only the one in "SCCS".
// A full chart-object write ends with "SCCS" and "SCCR" at "Fishing".
void T_NAV_vSetChartObjectDefaults(BOOLEAN bForceFactoryDefaults, BOOLEAN bCurrentPresetOnly);
void T_NAV_vSetDepthContourLinesDefaults(BOOLEAN bForceFactoryDefaults, BOOLEAN bCurrentPresetOnly);
void T_NAV_vSetDepthDataSourceDefaults(BOOLEAN bForceFactoryDefaults, BOOLEAN bCurrentPresetOnly);

// Menu action "Restore ... Preset": the current preset back to its factory
// values, then the "QV Chart" tab rebuilt.
void T_NAV_vRestorePreset();

// Registers (TRUE) or removes (FALSE) the menus bound to preset `chartStyle`:
// the restore action, "Chart Objects", "Safe Depth", "Depth/Contours",
// "Depth/Contour Source"; re-announces the preset's highlight ranges and binds
// the live-map check mark.
void T_NAV_vSetupChartStyleDependentMenus(U32 chartStyle, BOOLEAN bEnable);

// A change of "SCCS": the preset-dependent menus are removed and, with the
// in-house vector source in effect, registered again for the new preset.
void T_NAV_vChangeChartStyle();

// The live-map check mark "MapWeaver" of the submenu and the floating menu
// "MapWeaver", bound to the presets' items with the in-house vector source in
// effect, else to "SARO" and "SACH".
void T_NAV_vBindLiveMapCheckMark(U32 chartStyle);
// The item the right pane's live-map check mark is bound to: SDUr of the
// right pane's preset r ("SCCR") with the in-house vector source in effect,
// else "SARO".
FOURCHARID T_NAV_RightPaneLiveMapItem();

// The in-house vector source is in effect: "SCSL" 4, or 0 with an in-house
// vector card present.
BOOLEAN T_NAV_bVectorSourceInEffect();
