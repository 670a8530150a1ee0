// The depth menus of the vector charts: "Depth Highlights", "Depth/Contours"
// and "Safe Depth" in the "QV Chart" tab. The highlight items keep the digit
// 0 in every preset; the contour and palette items are those of the preset in
// "SCCS".
#include "chartoverlay/t_nav_depth_menus.h"

#include "assets/images.h"
#include "chartoverlay/t_nav_chart_presets.h"
#include "nav/t_nav.h"
#include "nav/t_nav_setup.h"
#include "runtime/h_database.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"

// Each row holds unit, lowest value, highest value and step. The rows are rounded for their unit,
// not exact conversions: 5400 m is about 17717 ft, while the feet row runs to 18000.
const MENU_LIMITS s_VxLimitsMin[4] = {
    {U_METRES, 0, 5400, 0.25f}, {U_FEET, 0, 18000, 1}, {U_FATHOMS, 0, 2945, 0.25f}, {U_NONE, 0, 5400, 0.25f}};
// Serves the band maxima as well as the contour and palette maximum ranges, so a change here moves
// all of those sliders.
const MENU_LIMITS s_VxLimitsMax[4] = {
    {U_METRES, 0, 5400, 0.25f}, {U_FEET, 0, 18000, 1}, {U_FATHOMS, 0, 2945, 0.25f}, {U_NONE, 0, 5400, 0.25f}};
const MENU_STEP_LEVELS s_VxStepLevels[4] = {
    {U_METRES, 30, 300, 3000}, {U_FEET, 100, 1000, 10000}, {U_FATHOMS, 16, 165, 1665}, {U_NONE, 30, 300, 3000}};
// Four multipliers for each unit. Taken times the metre step of 0.25 above, 1, 2, 120 and 1200
// come to 0.25, 0.5, 30 and 300 m.
const MENU_STEP_MULTIPLIER s_VxincMultiplier[4] = {
    {U_METRES, 1, 2, 120, 1200}, {U_FEET, 1, 5, 100, 1000}, {U_FATHOMS, 1, 2, 60, 640}, {U_NONE, 1, 2, 120, 1200}};
const MENU_LIMITS g_T_NAV_aShallowWaterLimits[4] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 0.25f}, {U_NONE, 0, 10, 1}};
const MENU_LIMITS g_T_NAV_aSafeDepthLimits[4] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 0.25f}, {U_NONE, 0, 20, 0.25f}};
// One row is enough, because the lookup falls back to the U_NONE entry whatever the unit.
const MENU_LIMITS g_T_NAV_aBluePaletteLimits[1] = {{U_NONE, 4, 20, 1}};

// Values and icons are parallel arrays: the icon at an index stands for the colour at the same
// index, so both must be reordered or extended together, along with the count.
const U32 g_T_NAV_aHighlightColors[NAV_HIGHLIGHT_COLOR_COUNT] = {15466501, 16300320, 586496, 5243031,
                                                                  16711935, 255,      16776960, 65535};
const ICON* const g_T_NAV_aHighlightColorIcons[NAV_HIGHLIGHT_COLOR_COUNT] = {
    &Chart_Depth_Highlight_1, &Chart_Depth_Highlight_2, &Chart_Depth_Highlight_3, &Chart_Depth_Highlight_4,
    &Chart_Depth_Highlight_5, &Chart_Depth_Highlight_6, &Chart_Depth_Highlight_7, &Chart_Depth_Highlight_8};
// Black, mid grey (127 in each channel) and a dark blue (125 in the lowest byte).
const U32 g_T_NAV_aContourColors[NAV_CONTOUR_COLOR_COUNT] = {0, 8355711, 125};
const ICON* const g_T_NAV_aContourColorIcons[NAV_CONTOUR_COLOR_COUNT] = {&Chart_Contour_Color_1, &Chart_Contour_Color_2,
                                                                          &Chart_Contour_Color_3};
// Palette values start at 1 while array indexes start at 0, so index 3 holds palette 4. Tests on
// the stored setting compare the value, not the index.
const U32 g_T_NAV_aDepthPalettes[NAV_DEPTH_PALETTE_COUNT] = {1, 2, 3, 4, 5};
const ICON* const g_T_NAV_aDepthPaletteIcons[NAV_DEPTH_PALETTE_COUNT] = {
    &Chart_Depth_Shading_1, &Chart_Depth_Shading_2, &Chart_Depth_Shading_3, &Chart_Depth_Shading_4,
    &Chart_Depth_Shading_5};

namespace {

// Packs three channels without masking, so each must lie in 0..255 or it spills into its
// neighbour. For example (8, 243, 0) gives 524288 + 62208 + 0 = 586496.
constexpr U32 dpmn_rgb(U32 r, U32 g, U32 b) { return (r << 16) | (g << 8) | b; }
// These checks repeat the literals instead of reading the tables, so an edited table entry needs
// its check edited too.
static_assert(dpmn_rgb(236, 0, 5) == 15466501 && dpmn_rgb(248, 185, 32) == 16300320 && dpmn_rgb(8, 243, 0) == 586496);
static_assert(dpmn_rgb(80, 0, 151) == 5243031 && dpmn_rgb(127, 127, 127) == 8355711);

const MENU_TITLE kDpmnOffOn[] = {&Nav_Off, &Nav_On};
const U32 kDpmnZeroOne[] = {0, 1};
// Titles pair with the values below by position: High is stored as 0, Medium as 1 and Low as 2.
const MENU_TITLE kDpmnIntervals[] = {&Interval_High, &Interval_Medium, &Interval_Low};
const U32 kDpmnIntervalValues[] = {0, 1, 2};
const MENU_TITLE kDpmnHighlightPage[] = {&Depth_Highlights};
const MENU_TITLE kDpmnContoursPage[] = {&Depth_Contours};
const MENU_TITLE kDpmnSafeDepthPage[] = {&Safe_Depth};

// The items of highlight band n (1..4).
struct DPMN_BAND {
  // The switch is listed whenever depth highlights are on; the colour, minimum and maximum that
  // follow are listed only while this switch is on.
  MENU_TITLE onOff;
  MENU_PRIORITY onOffPriority;
  MENU_TITLE colour;
  MENU_PRIORITY colourPriority;
  MENU_TITLE min;
  MENU_PRIORITY minPriority;
  MENU_TITLE max;
  MENU_PRIORITY maxPriority;
};
// Row n - 1 belongs to band n. The database ids are built from n and not stored here, so swapping
// rows would put one band's titles on another band's settings.
const DPMN_BAND kDpmnBands[4] = {
    {&Highlight_1, MENU_MAPWEAVER_HIGHLIGHT_1, &Highlight_1_Color, MENU_MAPWEAVER_HIGHLIGHT_1_C, &Highlight_1_Min,
     MENU_MAPWEAVER_HIGHLIGHT_1_M, &Highlight_1_Max, MENU_MAPWEAVER_HIGHLIGHT_1_X},
    {&Highlight_2, MENU_MAPWEAVER_HIGHLIGHT_2, &Highlight_2_Color, MENU_MAPWEAVER_HIGHLIGHT_2_C, &Highlight_2_Min,
     MENU_MAPWEAVER_HIGHLIGHT_2_M, &Highlight_2_Max, MENU_MAPWEAVER_HIGHLIGHT_2_X},
    {&Highlight_3, MENU_MAPWEAVER_HIGHLIGHT_3, &Highlight_3_Color, MENU_MAPWEAVER_HIGHLIGHT_3_C, &Highlight_3_Min,
     MENU_MAPWEAVER_HIGHLIGHT_3_M, &Highlight_3_Max, MENU_MAPWEAVER_HIGHLIGHT_3_X},
    {&Highlight_4, MENU_MAPWEAVER_HIGHLIGHT_4, &Highlight_4_Color, MENU_MAPWEAVER_HIGHLIGHT_4_C, &Highlight_4_Min,
     MENU_MAPWEAVER_HIGHLIGHT_4_M, &Highlight_4_Max, MENU_MAPWEAVER_HIGHLIGHT_4_X},
};

// Builds the id of a band setting: 'H' is the switch, 'J' the colour, 'M' the minimum and 'X' the
// maximum. Kind 'J' with n = 3 gives "SJ30". The single digit requires n to stay within 0..9.
FOURCHARID dpmn_band_id(char kind, S32 n) { return MAKE_FOURCHARID('S', kind, static_cast<char>('0' + n), '0'); }

// An item of the preset in "SCCS".
FOURCHARID dpmn_preset_id(char a, char b, char c) {
  // The preset is read at each call. Items registered earlier keep the id they were given, so
  // after a preset change they must be registered again to follow it.
  return T_NAV_PresetId(MAKE_FOURCHARID(a, b, c, '0'), T_NAV_u32CurrentPreset());
}

// A failed fetch counts as off, so a setting that cannot be read leaves its dependent items out of
// the menu.
bool dpmn_switch(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) != FALSE && b != FALSE;
}

U32 dpmn_u32(FOURCHARID id) {
  // The fetch result is not checked; 0 is the starting value, which lies below every palette
  // number.
  U32 v = 0;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}

// The step levels and multipliers are common to all the deep-range sliders, so callers choose only
// the limits.
void dpmn_depth_slider(MENU_TITLE name, MENU_TITLE sub, MENU_PRIORITY priority, FOURCHARID id,
                       const MENU_LIMITS* limits) {
  U_MENU_bRegisterSubMenuVarStepSliderMenu(name, sub, priority, id, limits, s_VxStepLevels, s_VxincMultiplier, nullptr,
                                           nullptr, nullptr, M_BASIC);
}

// Entry 10 of the navigation panes, the right pane of the chart-plus-chart
// view, has the right pane's own preset and no palette of the main one.
constexpr U32 kDpmnRightChartPane = 10;

}  // namespace

// Does not look at the switches itself: the caller decides whether the items belong in the menu.
// Whatever is added here must also be removed in T_NAV_vHideDepthHighlightMenus.
void T_NAV_vShowDepthHighlightMenus(S32 num) {
  if (num == 0) {
    U_MENU_bRegisterSubMenuSliderMenu(&Safety_Depth, &Depth_Highlights, nullptr, MENU_MAPWEAVER_DH_SHALLOW_HIGHLIGHT2,
                                      FOURCC("SWH0"), g_T_NAV_aShallowWaterLimits, nullptr, nullptr, nullptr, M_BASIC);
    U_MENU_bRegisterSubMenuIconSelectorMenu(&Shallow_Water_Highlight_Color, &Depth_Highlights,
                                            &Quorvellin_Cartography_icon, MENU_MAPWEAVER_DH_SH_COLOR, FOURCC("SHC0"),
                                            NAV_HIGHLIGHT_COLOR_COUNT, g_T_NAV_aHighlightColorIcons,
                                            g_T_NAV_aHighlightColors, M_BASIC);
    return;
  }
  // Keeps num - 1 within the four rows of the band table.
  if (num < 1 || num > 4) return;
  const DPMN_BAND& band = kDpmnBands[num - 1];
  // For num = 2 the three items are bound to "SJ20", "SM20" and "SX20".
  U_MENU_bRegisterSubMenuIconSelectorMenu(band.colour, &Depth_Highlights, &Quorvellin_Cartography_icon,
                                          band.colourPriority, dpmn_band_id('J', num), NAV_HIGHLIGHT_COLOR_COUNT,
                                          g_T_NAV_aHighlightColorIcons, g_T_NAV_aHighlightColors, M_BASIC);
  dpmn_depth_slider(band.min, &Depth_Highlights, band.minPriority, dpmn_band_id('M', num), s_VxLimitsMin);
  dpmn_depth_slider(band.max, &Depth_Highlights, band.maxPriority, dpmn_band_id('X', num), s_VxLimitsMax);
}

void T_NAV_vHideDepthHighlightMenus(S32 num) {
  if (num == 0) {
    // Unregistering a sub-item takes the submenu first and the item second, the reverse of the
    // order used when registering.
    U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, &Safety_Depth);
    U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, &Shallow_Water_Highlight_Color);
    return;
  }
  if (num < 1 || num > 4) return;
  const DPMN_BAND& band = kDpmnBands[num - 1];
  U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, band.colour);
  U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, band.min);
  U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, band.max);
}

void T_NAV_vSetupDepthHighlightMenus(BOOLEAN bEnable) {
  // Takes down every item without reading the switches, since they may have changed after the
  // items were registered. The main entry goes last, after its contents.
  if (bEnable == FALSE) {
    U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, &Safety_Depth_2);
    T_NAV_vHideDepthHighlightMenus(0);
    for (const DPMN_BAND& band : kDpmnBands) U_MENU_bUnregisterSubMenuItem(&Depth_Highlights, band.onOff);
    for (S32 n = 1; n <= 4; ++n) T_NAV_vHideDepthHighlightMenus(n);
    U_MENU_bUnregisterMainMenuItem(&Depth_Highlights, &QV_Cartography);
    return;
  }
  U_MENU_bRegisterMainSubMenu(&Depth_Highlights, &QV_Cartography, MENU_MAPWEAVER_DEPTH_HIGHLIGHT, kDpmnHighlightPage,
                              kDpmnHighlightPage, nullptr, 1, M_BASIC);
  // Registered before the early return below, so that the highlights can still be turned on from
  // the menu while they are off.
  U_MENU_bRegisterSubMenuSelectorMenu(&Depth_Highlights, &Depth_Highlights, nullptr, MENU_MAPWEAVER_DEPTH_HIGHLIGHT,
                                      FOURCC("SDH0"), 2, kDpmnOffOn, kDpmnZeroOne, M_BASIC);
  // This path only adds items. Leaving here does not remove sub-items from an earlier setup; that
  // takes a call with FALSE.
  if (T_NAV_bDepthHighLightOn() == FALSE) return;
  // Safety_Depth_2 is the check mark that switches the shallow-water highlight; Safety_Depth,
  // without the suffix, is the depth slider it brings in.
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Safety_Depth_2, &Depth_Highlights, MENU_MAPWEAVER_DH_SHALLOW_HIGHLIGHT,
                                       FOURCC("SHP0"), M_BASIC);
  if (dpmn_switch(FOURCC("SHP0"))) T_NAV_vShowDepthHighlightMenus(0);
  for (S32 n = 1; n <= 4; ++n) {
    const DPMN_BAND& band = kDpmnBands[n - 1];
    U_MENU_bRegisterSubMenuCheckMarkMenu(band.onOff, &Depth_Highlights, band.onOffPriority, dpmn_band_id('H', n),
                                         M_BASIC);
  }
  // Second pass, after all four check marks are in place: with only "SH10" and "SH30" on, the
  // details of bands 1 and 3 are added.
  for (S32 n = 1; n <= 4; ++n) {
    if (dpmn_switch(dpmn_band_id('H', n))) T_NAV_vShowDepthHighlightMenus(n);
  }
}

void T_NAV_vShowContourLinesMenus() {
  // The interval choice depends on a further switch of the preset; the maximum range and the
  // colour are added regardless of it.
  if (dpmn_switch(dpmn_preset_id('S', 'D', 't'))) {
    U_MENU_bRegisterSubMenuSelectorMenu(&Contour_Intervals, &Depth_Contours, nullptr, MENU_MAPWEAVER_CONTOUR_INTERVAL,
                                        dpmn_preset_id('S', 'D', 'v'), 3, kDpmnIntervals, kDpmnIntervalValues, M_BASIC);
  }
  dpmn_depth_slider(&Contour_Max_Range, &Depth_Contours, MENU_MAPWEAVER_CONTOUR_MAX, dpmn_preset_id('S', 'D', 'w'),
                    s_VxLimitsMax);
  U_MENU_bRegisterSubMenuIconSelectorMenu(&Contour_Color, &Depth_Contours, &Quorvellin_Cartography_icon,
                                          MENU_MAPWEAVER_CONTOUR_COLOR, dpmn_preset_id('S', 'D', 'y'),
                                          NAV_CONTOUR_COLOR_COUNT, g_T_NAV_aContourColorIcons, g_T_NAV_aContourColors,
                                          M_BASIC);
}

// Removes the interval item too without asking its switch, which may have been turned off since
// the item was added.
void T_NAV_vHideContourLinesMenus() {
  U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Contour_Max_Range);
  U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Contour_Color);
  U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Contour_Intervals);
}

// Kept apart from the other palette items so that it can come and go with the chosen palette while
// they stay. Hiding it leaves the stored shade count alone.
void T_NAV_vShowBluePaletteMenu(BOOLEAN bShow) {
  if (bShow == FALSE) {
    U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Blue_Palette_Colors);
    return;
  }
  U_MENU_bRegisterSubMenuSliderMenu(&Blue_Palette_Colors, &Depth_Contours, nullptr, MENU_MAPWEAVER_DEPTH_SHADING_BLUE,
                                    dpmn_preset_id('S', 'D', 'Z'), g_T_NAV_aBluePaletteLimits, nullptr, nullptr,
                                    nullptr, M_BASIC);
}

void T_NAV_vShowDepthPaletteMenus() {
  // One id serves both the submenu item and the hot menus below, so they work on the same setting.
  const FOURCHARID palette = dpmn_preset_id('S', 'D', 'Y');
  dpmn_depth_slider(&Palette_Max_Range, &Depth_Contours, MENU_MAPWEAVER_DEPTH_SHADING_MAX,
                    dpmn_preset_id('S', 'D', 'W'), s_VxLimitsMax);
  dpmn_depth_slider(&Palette_Min_Range, &Depth_Contours, MENU_MAPWEAVER_DEPTH_SHADING_MIN,
                    dpmn_preset_id('S', 'D', 'X'), s_VxLimitsMin);
  U_MENU_bRegisterSubMenuIconSelectorMenu(&Color_Palette, &Depth_Contours, nullptr, MENU_MAPWEAVER_DEPTH_SHADING_COLOR,
                                          palette, NAV_DEPTH_PALETTE_COUNT, g_T_NAV_aDepthPaletteIcons,
                                          g_T_NAV_aDepthPalettes, M_BASIC);
  // Palettes 4 and 5 have blue shades to count.
  if (dpmn_u32(palette) > 3) T_NAV_vShowBluePaletteMenu(TRUE);
  // Covers entries 0 to 16 of the pane table except entry 10, which makes 16 registrations. The
  // loop in T_NAV_vHideDepthPaletteMenus must keep the same bound and the same exception, or hot
  // menus would be left behind.
  for (U32 i = 0; i < 17; ++i) {
    if (i == kDpmnRightChartPane) continue;
    const NAV_PANE& pane = g_T_NAV_aNavViews[i];
    U_MENU_bRegisterHotIconSelectorMenu(&Depth_Color_Palette, nullptr, MENU_DEPTH_COLOR_PALETTE, palette,
                                        NAV_DEPTH_PALETTE_COUNT, g_T_NAV_aDepthPaletteIcons, g_T_NAV_aDepthPalettes,
                                        M_BASIC, pane.view, pane.split);
  }
}

void T_NAV_vHideDepthPaletteMenus() {
  U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Palette_Max_Range);
  U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Palette_Min_Range);
  U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Color_Palette);
  // Called whichever palette is selected, as the selection may have changed since the blue item
  // was added.
  T_NAV_vShowBluePaletteMenu(FALSE);
  for (U32 i = 0; i < 17; ++i) {
    if (i == kDpmnRightChartPane) continue;
    // A hot menu is identified by title, view and split together, so each pane has to be cleared
    // separately.
    U_MENU_bUnregisterHotMenuItem(&Depth_Color_Palette, g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
  }
}

void T_NAV_vSetupDepthContourLinesMenus(BOOLEAN bEnable) {
  // Both groups of sub-items go whatever their switches say, and the main entry is removed once
  // they are gone.
  if (bEnable == FALSE) {
    U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Contour_Lines_2);
    T_NAV_vHideDepthPaletteMenus();
    U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Depth_Palettes);
    T_NAV_vHideContourLinesMenus();
    U_MENU_bUnregisterMainMenuItem(&Depth_Contours, &QV_Cartography);
    return;
  }
  U_MENU_bRegisterMainSubMenu(&Depth_Contours, &QV_Cartography, MENU_MAPWEAVER_CONTOUR_LINE, kDpmnContoursPage,
                              kDpmnContoursPage, nullptr, 1, M_BASIC);
  // The id is held in a variable so that the check mark and the test below refer to the same
  // preset's switch.
  const FOURCHARID lines = dpmn_preset_id('S', 'C', 'L');
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Contour_Lines_2, &Depth_Contours, MENU_MAPWEAVER_CONTOUR_LINE, lines, M_BASIC);
  if (dpmn_switch(lines)) T_NAV_vShowContourLinesMenus();
  const FOURCHARID shading = dpmn_preset_id('S', 'D', 'S');
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Depth_Palettes, &Depth_Contours, MENU_MAPWEAVER_DEPTH_SHADING, shading,
                                       M_BASIC);
  // Contour lines and palettes have independent switches, so either group can be present without
  // the other.
  if (dpmn_switch(shading)) T_NAV_vShowDepthPaletteMenus();
}

// These items use fixed ids, so a change of preset does not affect them, and none depends on a
// switch: all four come and go together.
void T_NAV_vSetupSafeDepthMenus(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    // Safe_Depth is the title of both the submenu and its first slider; here the slider is
    // removed, and the submenu's own entry follows after the loop.
    for (MENU_TITLE item : {&Safe_Depth, &Soundings_Highlight, &Highlight_Symbols, &Show_Hazards}) {
      U_MENU_bUnregisterSubMenuItem(&Safe_Depth, item);
    }
    U_MENU_bUnregisterMainMenuItem(&Safe_Depth, &QV_Cartography);
    return;
  }
  U_MENU_bRegisterMainSubMenu(&Safe_Depth, &QV_Cartography, MENU_SAFE_DEPTH, kDpmnSafeDepthPage, kDpmnSafeDepthPage,
                              nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(&Safe_Depth, &Safe_Depth, nullptr, MENU_SAFE_DEPTH, FOURCC("SRDS"),
                                    g_T_NAV_aSafeDepthLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(&Soundings_Highlight, &Safe_Depth, nullptr, MENU_SOUNDINGS_RED, FOURCC("SHSR"), 2,
                                      kDpmnOffOn, kDpmnZeroOne, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(&Highlight_Symbols, &Safe_Depth, nullptr, MENU_OUTLINE_RED, FOURCC("SOSR"), 2,
                                      kDpmnOffOn, kDpmnZeroOne, M_BASIC);
  U_MENU_bRegisterSubMenuSelectorMenu(&Show_Hazards, &Safe_Depth, nullptr, MENU_SHOW_HAZARDS, FOURCC("SSDJ"), 2,
                                      kDpmnOffOn, kDpmnZeroOne, M_BASIC);
}
