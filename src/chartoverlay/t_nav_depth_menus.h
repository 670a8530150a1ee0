// The depth menus of the "QV Chart" tab for the in-house vector charts:
// "Depth Highlights" (the shallow-water highlight and four coloured depth
// bands), "Depth/Contours" (contour lines and depth-shading palettes) and
// "Safe Depth"; the unit-dependent limit, step and multiplier tables shared
// with the other chart menus.
//
// The sub-items follow their switches at the moment of registration; the
// navigation task shows or hides them again when a switch changes.
#pragma once

#include "runtime/types.h"
#include "ui/u_menu_msg.h"

// Unit-dependent tables in the order metres, feet, fathoms, U_NONE (the
// framework takes the entry of the item's unit, else the U_NONE one).
extern const MENU_LIMITS s_VxLimitsMin[4];
extern const MENU_LIMITS s_VxLimitsMax[4];
extern const MENU_STEP_LEVELS s_VxStepLevels[4];
extern const MENU_STEP_MULTIPLIER s_VxincMultiplier[4];
// Shallow-water highlight depth of the submenu, and the safe depth.
extern const MENU_LIMITS g_T_NAV_aShallowWaterLimits[4];
extern const MENU_LIMITS g_T_NAV_aSafeDepthLimits[4];
// "Blue Palette Colors": 4..20 step 1, unitless.
extern const MENU_LIMITS g_T_NAV_aBluePaletteLimits[1];

// Colour choices: 24-bit colours (red in bits 16-23) with their icons.
inline constexpr U32 NAV_HIGHLIGHT_COLOR_COUNT = 8;
inline constexpr U32 NAV_CONTOUR_COLOR_COUNT = 3;
inline constexpr U32 NAV_DEPTH_PALETTE_COUNT = 5;
extern const U32 g_T_NAV_aHighlightColors[NAV_HIGHLIGHT_COLOR_COUNT];
extern const ICON* const g_T_NAV_aHighlightColorIcons[NAV_HIGHLIGHT_COLOR_COUNT];
extern const U32 g_T_NAV_aContourColors[NAV_CONTOUR_COLOR_COUNT];
extern const ICON* const g_T_NAV_aContourColorIcons[NAV_CONTOUR_COLOR_COUNT];
// Depth-shading palettes 1..5.
extern const U32 g_T_NAV_aDepthPalettes[NAV_DEPTH_PALETTE_COUNT];
extern const ICON* const g_T_NAV_aDepthPaletteIcons[NAV_DEPTH_PALETTE_COUNT];

// "Depth Highlights": its selector always, the rest only with the highlight
// switch on (T_NAV_bDepthHighLightOn).
void T_NAV_vSetupDepthHighlightMenus(BOOLEAN bEnable);
// Band `num` (1..4): its colour, minimum and maximum; 0: the shallow-water
// depth and colour. Out of range: nothing.
void T_NAV_vShowDepthHighlightMenus(S32 num);
void T_NAV_vHideDepthHighlightMenus(S32 num);

// "Depth/Contours" of the current preset, with the sub-items of "Contour
// Lines" and "Depth Palettes" as their switches stand.
void T_NAV_vSetupDepthContourLinesMenus(BOOLEAN bEnable);
void T_NAV_vShowContourLinesMenus();
void T_NAV_vHideContourLinesMenus();
void T_NAV_vShowDepthPaletteMenus();
void T_NAV_vHideDepthPaletteMenus();
// "Blue Palette Colors" alone (palettes 4 and 5 have blue shades).
void T_NAV_vShowBluePaletteMenu(BOOLEAN bShow);

// "Safe Depth" and its four items.
void T_NAV_vSetupSafeDepthMenus(BOOLEAN bEnable);
