// The live depth map's menus: the bottom-layer (hardness or vegetation)
// items of the "MapWeaver" submenu and their floating options, the right
// pane's floating menus "MapWeaver" and "MapWeaver Options", the contour
// interval selector, the recording save location by the cards present, the
// switch between raw points and the generated map, the "Shoreline Source"
// page, the shared-data layer items, the deletion of recorded data inside a
// circle, and the two range adjusters that keep a minimum and a maximum
// depth setting one slider step apart.
//
// Everything runs in the navigation task (its change handlers and the menu
// actions it owns); the contour interval in force is the navigation task's
// (T_NAV_fLiveMapContourInterval).
#pragma once

#include "chartoverlay/chartoverlay_hooks.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// Bottom types of "SABT" and the register status values.
inline constexpr U32 NAV_MWL_BOTTOM_NONE = 0;
inline constexpr U32 NAV_MWL_BOTTOM_HARDNESS = 1;
inline constexpr U32 NAV_MWL_BOTTOM_VEGETATION = 2;
// "SACS": where recordings are saved.
inline constexpr U32 NAV_MWL_SAVE_CARD_1 = 0;
inline constexpr U32 NAV_MWL_SAVE_CARD_2 = 1;
inline constexpr U32 NAV_MWL_SAVE_INTERNAL = 2;
// Interval choices per depth unit (values 0..6).
inline constexpr U32 NAV_MWL_INTERVAL_CHOICES = 7;

// The palettes of the colour selectors (icons, values 1..6 and 1..7).
inline constexpr U32 NAV_MWL_HARDNESS_PALETTES = 6;
inline constexpr U32 NAV_MWL_VEGETATION_PALETTES = 7;
extern const ICON* const g_MWL_Menu_Hardness_Palette[NAV_MWL_HARDNESS_PALETTES];
extern const ICON* const g_MWL_Menu_Vegetation_Palette[NAV_MWL_VEGETATION_PALETTES];

// The seven interval labels of a depth unit (U_FEET, U_FATHOMS, anything
// else metres).
const MENU_TITLE* T_NAV_pMWLIntervalLabels(U32 u32DepthUnit);

// (Re)builds the bottom-layer items of "MapWeaver" from "SABL" and "SABT".
void T_NAV_vMWLBottomOptionsMenu();
// Menu action: opens the floating "Hardness Options" or "Vegetation
// Options" of "SABT" (an unknown type: hardness).
void T_NAV_vRegisterMWLBottomOptionsFloatingMenus();
// The items of that floating menu for a bottom type (others: nothing).
void T_NAV_vMWLBottomOptionsFloatingMenu(U32 u32BottomType);
// Menu action: builds and opens the right pane's floating "MapWeaver".
void T_NAV_vRegisterMWLRighChartFloatingMenus();
// How many times that floating menu was built. Each build starts it empty:
// an item another module keeps in it (the live map's "Delete") is added
// again when this count has moved on. Any thread.
U32 T_NAV_u32MWLFloatingMenuBuilds();
// Menu action: builds and opens the right pane's floating "MapWeaver
// Options".
void T_NAV_vRegisterMWLOptionsFloatingMenus();
// Menu action: jumps into the submenu "MapWeaver".
void T_NAV_vRegisterMWLFloatingMenus();
// The right pane's bottom-type items of the floating "MapWeaver" for a
// bottom type, shown while "SABR" is on, else taken down.
void T_NAV_vMWLRightBottomTypeMenus(U32 u32BottomType);
// The right pane's "MapWeaver Transparency" shown or taken down.
void T_NAV_vShowMWLRightTransparencySlider(BOOLEAN bShow);
// "Contour Intervals" of "MapWeaver Options" for the current depth unit,
// and the interval in force refreshed from "SACI".
void T_NAV_vMWLContourIntervalsMenu();
// "Save Location" from the cards present: u32MWLCardIn[0] is 1 when slot 1
// holds a live-map card, u32MWLCardIn[1] the same for slot 2.
void T_NAV_vAddMWLSaveLocationsMenu(const U32* u32MWLCardIn);
// The circle whose recorded data the delete action removes (degrees, and
// the diameter in metres), set by the live map's overlay.
void T_NAV_vSetMWLDeleteCircle(double dLat, double dLon, double dDiameter);
// Deletes the recorded data inside that circle and rebuilds the overlays.
void T_NAV_vDeleteMWLData();
// Menu action: toggles raw points ("SACM" 0) and the generated map (1).
void T_NAV_vRawOrMapData();
// "Shoreline Source" with its three check marks shown or taken down.
void T_NAV_vSetupEdgeMarkSourceMenus(BOOLEAN bEnable);
// The shared-data items of the floating menus, and of the submenus.
void T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu();
void T_NAV_vUpdateMapweaver_Live_LayerMenu();
// A live-map display setting changed since the overlay code last asked
// (the flag is cleared by asking).
BOOLEAN T_NAV_bTakeMWLSettingUpdated();
// Raises that flag (the live map's rebuild, from any thread).
void T_NAV_vSetMWLSettingUpdated();

// Keeps the maximum `maxFcid` at least one step above fMin (internal depth
// units), and the minimum `minFcid` at least one step below fMax; the tables
// are parallel, in the item's units.
void T_NAV_vAdjustMaxRange(FOURCHARID maxFcid, float fMin, const MENU_LIMITS* limits, const MENU_STEP_LEVELS* steps,
                           const MENU_STEP_MULTIPLIER* multiplier);
void T_NAV_vAdjustMinRange(FOURCHARID minFcid, float fMax, const MENU_LIMITS* limits, const MENU_STEP_LEVELS* steps,
                           const MENU_STEP_MULTIPLIER* multiplier);
// The navigation task's range correction: the live map's "SACN"/"SACX" with
// their limits, every other pair with the vector charts' depth tables.
void T_NAV_vAdjustRange(BOOLEAN bMaximum, FOURCHARID idCorrect, float fOther);

void T_NAV_vResetLiveMapMenusForTests();
