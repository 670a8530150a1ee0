/*
 * Keeps the chart rows of the main, hot and floating menus in step with the chart source, the
 * cards present and a few saved settings. T_NAV_vUpdateChartMenu is the widest entry: it takes
 * down the rows of the previous source, adds those of the present one, remembers that source and
 * ends by rebuilding the QV_Cartography page. That page is chosen by chart family in
 * T_NAV_vSetupQVChartMenus, which clears the rows of the other families before it adds its own.
 * The setup functions add rows on TRUE and remove them on FALSE. Rows carry the four-character id
 * of a database setting, so the only state held here is the last source.
 */
#include "chartoverlay/t_nav_chart_menus.h"

#include <atomic>

#include "assets/images.h"
#include "chart/chart_hooks.h"
#include "chart/t_chart_cards.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_layer.h"
#include "chart/t_chart_task.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chartoverlay/chartoverlay_hooks.h"
#include "chartoverlay/t_nav_chart_presets.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "nav/t_nav.h"
#include "nav/t_nav_setup.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/u_view.h"

namespace {

// The source the Chart page was last built for. CSM_UNKNOWN stands for "not built yet" and makes
// the next T_NAV_vUpdateChartMenu skip its removal step.
std::atomic<U_CHART_GENERIC_CHART_SOURCE_MODE> s_eCurrentMapSource{CSM_UNKNOWN};

// The panes of g_T_NAV_aNavViews that carry no "Chart Declutter": the
// bird's-eye view and the left pane of the chart-plus-bird's-eye view.
constexpr U32 kCmBirdsEyePane = 2;
constexpr U32 kCmBirdsEyeLeftPane = 8;
// The right pane of the chart-plus-chart view: "Right Pane Chart Preset".
constexpr U32 kCmChartPlusChartRightPane = 10;

// Choice texts and stored values are separate arrays matched by position, so a pair must be edited
// together and the count given at registration must not exceed either array.
const MENU_TITLE kCmHiddenVisible[] = {&UI_Hidden, &UI_Visible};
const MENU_TITLE kCmOffOn[] = {&Nav_Off, &Nav_On};
const U32 kCmZeroOne[] = {0, 1};
const MENU_TITLE kCmMapBorders[] = {&UI_Hidden, &CM_MMC_SD_Only, &CM_All_Visible};
const U32 kCmZeroToTwo[] = {0, 1, 2};
const MENU_TITLE kCmLargeSmall[] = {&CM_Large, &CM_Small};
// Runs opposite to the list position: "Large" is first and stores 1, "Small" is second and stores
// 0.
const U32 kCmOneZero[] = {1, 0};
// CM_Custom must stay last: T_NAV_vRegisterChartDetailMenuItem hides it by registering 4 entries
// instead of 5, and recognises it by its stored value 4.
const MENU_TITLE kCmDetailLevels[] = {&CM_Basic, &CM_Navigation, &CM_Underwater, &CM_All, &CM_Custom};
const U32 kCmDetailValues[] = {0, 1, 2, 3, 4};
const MENU_TITLE kCmSymbols[] = {&CM_International, &CM_USA};

// One row per unit, each with its own round range, not a conversion of its neighbour: 30 fathoms
// are 180 feet, but 60 metres are about 197. A changed range therefore has to be entered in each
// row separately.
constexpr MENU_LIMITS kCmShadedDepthLimits[] = {
    {U_METRES, 0, 60, 1}, {U_FEET, 0, 180, 1}, {U_FATHOMS, 0, 30, 1}, {U_NONE, 0, 10, 1}};
constexpr MENU_LIMITS kCmDepthColorLimits[] = {{U_NONE, -1, 10, 1}};
constexpr MENU_LIMITS kCmShallowWaterLimits[] = {
    {U_METRES, 0, 20, 0.25f}, {U_FEET, 0, 60, 1}, {U_FATHOMS, 0, 10, 0.25f}, {U_NONE, 0, 10, 1}};
// The main page uses this one table for both the minimum and the maximum slider of Highlight_1;
// the floating menu takes separate tables for its two.
constexpr MENU_LIMITS kCmHighlightLimits[] = {
    {U_FEET, 0, 18000, 1}, {U_METRES, 0, 5400, 0.25f}, {U_FATHOMS, 0, 2945, 0.25f}, {U_NONE, 0, 5400, 0.25f}};
constexpr MENU_LIMITS kCmTransparencyLimits[] = {{U_NONE, 0, 100, 10}};
constexpr MENU_LIMITS kCmRightShallowLimits[] = {
    {U_METRES, 0, 10, 0.25f}, {U_FEET, 0, 30, 1}, {U_FATHOMS, 0, 5, 0.25f}, {U_NONE, 0, 10, 1}};

// The result is preloaded with the fallback, which is what the caller gets whenever the fetch
// leaves the variable untouched. Neither the return value nor the validity is passed on; code that
// needs them calls H_DATABASE_bFetchU32 itself.
U32 cm_fetch_u32(FOURCHARID id, U32 u32Fallback) {
  U32 value = u32Fallback;
  H_DATABASE_bFetchU32(id, &value, nullptr, nullptr);
  return value;
}
S32 cm_fetch_s32(FOURCHARID id, S32 s32Fallback) {
  S32 value = s32Fallback;
  H_DATABASE_bFetchS32(id, &value, nullptr, nullptr);
  return value;
}
// An absent setting reads as FALSE, and any nonzero value is folded to TRUE so that callers can
// hand the result straight to a setup function.
BOOLEAN cm_fetch_bool(FOURCHARID id) {
  BOOLEAN value = FALSE;
  H_DATABASE_bFetchBoolean(id, &value, nullptr, nullptr);
  return value != FALSE ? TRUE : FALSE;
}

void cm_main_selector(MENU_TITLE name, MENU_TITLE tab, MENU_PRIORITY priority, FOURCHARID id, U32 n,
                      const MENU_TITLE* choices, const U32* values, MENU_USER_LEVEL level) {
  U_MENU_bRegisterMainSelectorMenu(name, tab, priority, id, n, choices, values, level);
}

// The layer selection of the chart task, reached through the overlay's hooks
// (the menu calls these back without arguments).
void cm_setup_menu_base() { CHARTOVERLAY_hooks().T_CHART_SELECT_vSetupMenuBase(); }
void cm_setup_menu_overlay_main() { CHARTOVERLAY_hooks().T_CHART_SELECT_vSetupMenuOverlayMain(); }
void cm_setup_menu_overlay_express() { CHARTOVERLAY_hooks().T_CHART_SELECT_vSetupMenuOverlayExpress(); }

// An overlay index outside the chart-layer list (at or past its records, or
// below -1) is forgotten.
void cm_check_overlay_index(FOURCHARID id) {
  // With -1 as the fallback, a setting that was never stored counts as "no overlay" and passes the
  // check below.
  const S32 index = cm_fetch_s32(id, -1);
  // The count is widened to a signed 64-bit value because comparing -1 with an unsigned count
  // would turn it into a huge number and reject it.
  const S64 records = U_CHART_GENERIC_u32NumOfRecords();
  // With 3 records the indexes -1 to 2 are kept, while 3 or -2 is replaced by -1. A valid index
  // causes no database write.
  if (index < -1 || static_cast<S64>(index) >= records) H_DATABASE_bUpdateValueS32(id, -1, P_NORMAL);
}

// Has to skip the same two panes as cm_register_declutter; a pane handled by only one of the two
// loops would either keep a stale item or be asked to drop one it never got.
void cm_remove_declutter() {
  for (U32 i = 0; i < 17; ++i) {
    if (i == kCmBirdsEyePane || i == kCmBirdsEyeLeftPane) continue;
    U_MENU_bUnregisterHotMenuItem(&Chart_Declutter, g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
  }
}
void cm_register_declutter() {
  for (U32 i = 0; i < 17; ++i) {
    if (i == kCmBirdsEyePane || i == kCmBirdsEyeLeftPane) continue;
    U_MENU_bRegisterHotActionMenu(&Chart_Declutter, &ChartDeClutter_icon, MENU_CHART_DECLUTTER,
                                  T_CHART_vChartDeclutter, FALSE, M_ADVANCED, g_T_NAV_aNavViews[i].view,
                                  g_T_NAV_aNavViews[i].split);
  }
}

}  // namespace

const MENU_TITLE g_T_NAV_aMapDatumChoices[NAV_MAP_DATUM_COUNT] = {
    &CM_Datum_01, &CM_Datum_02, &CM_Datum_03, &CM_Datum_04, &CM_Datum_05, &CM_Datum_06, &CM_Datum_07, &CM_Datum_08,
    &CM_Datum_09, &CM_Datum_10, &CM_Datum_11, &CM_Datum_12, &CM_Datum_13, &CM_Datum_14, &CM_Datum_15, &CM_Datum_16,
    &CM_Datum_17, &CM_Datum_18, &CM_Datum_19, &CM_Datum_20, &CM_Datum_21, &CM_Datum_22, &CM_Datum_23, &CM_Datum_24,
    &CM_Datum_25, &CM_Datum_26, &CM_Datum_27, &CM_Datum_28, &CM_Datum_29, &CM_Datum_30,
};
// Stored value for the datum text at the same position. The menu order is not the numeric order:
// the first text stores 7, the fifth stores 1 and the last stores 0. The values are 0 to 29, each
// used once, so reordering the texts means moving the values with them.
const U32 g_T_NAV_aMapDatumValues[NAV_MAP_DATUM_COUNT] = {7,  8,  10, 11, 1,  2,  3,  12, 4,  13, 14, 15, 16, 17, 18,
                                                          19, 20, 21, 22, 23, 24, 25, 26, 5,  27, 6,  28, 9,  29, 0};

U_CHART_GENERIC_CHART_SOURCE_MODE T_NAV_eCurrentMapSource() { return s_eCurrentMapSource.load(); }
void T_NAV_vResetChartMenusForTests() { s_eCurrentMapSource.store(CSM_UNKNOWN); }

// A nonzero setting is returned as it is, even if no matching card is present. Zero means
// automatic, and the order of the tests is the priority: with both a legacy and a vendor card but
// no vector card the result is 5; with no card at all it is 7, which T_NAV_vSetupQVChartMenus
// handles in its default branch.
U32 T_NAV_u32EffectiveChartFamily(U32 u32ChartSource) {
  if (u32ChartSource != 0) return u32ChartSource;
  if (T_CHART_bQVVectorCardAvailable() != FALSE) return 4;
  if (T_CHART_bQVLegacyCardAvailable() != FALSE) return 5;
  if (T_CHART_bVendorCardAvailable() != FALSE) return 6;
  return 7;
}

// True in the cases where T_NAV_u32EffectiveChartFamily would give 5: chosen outright, or
// automatic with a legacy card and no vector card to outrank it. A change to the priority there
// must be made here too.
BOOLEAN T_NAV_bLakeChartSourceInEffect() {
  const U32 source = cm_fetch_u32(FOURCC("SCSL"), 0);
  if (source == 5) return TRUE;
  return source == 0 && T_CHART_bQVLegacyCardAvailable() != FALSE && T_CHART_bQVVectorCardAvailable() == FALSE
             ? TRUE
             : FALSE;
}

// Rebuilds even when the source has not changed, so it can also be called after a card or setting
// change.
void T_NAV_vUpdateChartMenu() {
  const U_CHART_GENERIC_CHART_SOURCE_MODE source = U_CHART_GENERIC_eGetChartSourceMode();
  // The rows of all sources are removed, not just those of the remembered one, so this step needs
  // no switch of its own. A new source that adds rows below needs its removal here.
  if (s_eCurrentMapSource.load() != CSM_UNKNOWN) {
    U_MENU_bUnregisterMainMenuItem(&Text_Size, &Chart);
    U_MENU_bUnregisterMainMenuItem(&Symbol_Size, &Chart);
    T_NAV_vSetupVendorChartMenu(FALSE);
    T_NAV_vSetupShoalrCraftVendorShareMenu(FALSE, FALSE);
    cm_remove_declutter();
  }
  switch (source) {
    case CSM_NORMAL:
      T_NAV_vSetupShoalrCraftVendorShareMenu(TRUE, FALSE);
      T_NAV_vSetupVendorChartMenu(TRUE);
      cm_register_declutter();
      break;
    // The second TRUE leaves out Shaded_Depth; this source also gets neither the vendor rows nor
    // the declutter item.
    case CSM_SHOALCRAFT:
      T_NAV_vSetupShoalrCraftVendorShareMenu(TRUE, TRUE);
      break;
    case CSM_TOVRINEBASEMAP:
      cm_main_selector(&Text_Size, &Chart, MENU_CHART_TEXT_SIZE, FOURCC("SCTS"), 2, kCmLargeSmall, kCmOneZero,
                       M_ADVANCED);
      cm_main_selector(&Symbol_Size, &Chart, MENU_CHART_SYMBOL_SIZE, FOURCC("SCYS"), 2, kCmLargeSmall, kCmOneZero,
                       M_BASIC);
      break;
    default:
      break;
  }
  s_eCurrentMapSource.store(source);
  T_NAV_vRegisterChartDetailMenuItem();
  T_NAV_vRefreshBirdsEyeViews();
  T_NAV_vSetupQVChartMenus();
}

// Removal comes first and covers all families, because the family shown before is not remembered
// anywhere. The family is worked out afresh from SCSL and the cards on each call.
void T_NAV_vSetupQVChartMenus() {
  const U32 family = T_NAV_u32EffectiveChartFamily(cm_fetch_u32(FOURCC("SCSL"), 0));
  U_MENU_bUnregisterMainMenuItem(&Spot_Soundings, &QV_Cartography);
  T_NAV_vSetupQVChartNonVectorMenus(FALSE);
  U_MENU_bUnregisterMainMenuItem(&Depth_Colors, &QV_Cartography);
  T_NAV_vSetupShoalcraftMenus(FALSE);
  T_NAV_vRegisterLakeList();
  T_NAV_vSetupQVVectorChartMenus(FALSE);
  T_NAV_vSetupQVChartNonVectorMenus(FALSE);
  switch (family) {
    // An outright choice of 1 and an automatic or chosen 6 share the same plain set of rows,
    // without Spot_Soundings on this page.
    case 1:
    case 6:
      T_NAV_vSetupQVChartNonVectorMenus(TRUE);
      break;
    case 4:
      T_NAV_vSetDepthHighLightOn(cm_fetch_bool(FOURCC("SDH0")));
      T_NAV_vSetupQVVectorChartMenus(TRUE);
      break;
    case 5:
      // Depth highlighting is forced on for this family; SDH0 is not consulted, unlike in the
      // branches for 4 and the default.
      T_NAV_vSetDepthHighLightOn(TRUE);
      U_MENU_bRegisterMainSliderMenu(&Depth_Colors, &QV_Cartography, MENU_DEPTH_COLORS, FOURCC("SCOC"),
                                     kCmDepthColorLimits, &Nav_Off, nullptr, nullptr, M_BASIC);
      T_NAV_vSetupQVChartNonVectorMenus(TRUE);
      T_NAV_vSetupShoalcraftMenus(TRUE);
      T_NAV_vRegisterLakeList();
      break;
    // Reached by 7, the automatic result without a card, and by any chosen source not listed
    // above. Spot_Soundings edits SCSS, the same setting as the row of that name on the Chart
    // page, so both rows show one value.
    default:
      T_NAV_vSetDepthHighLightOn(cm_fetch_bool(FOURCC("SDH0")));
      cm_main_selector(&Spot_Soundings, &QV_Cartography, MENU_MAPWEAVER_SPOT_SOUNDINGS, FOURCC("SCSS"), 2,
                       kCmHiddenVisible, kCmZeroOne, M_BASIC);
      T_NAV_vSetupQVChartNonVectorMenus(TRUE);
      break;
  }
}

void T_NAV_vSetupQVVectorChartMenus(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    T_NAV_vSetupDepthHighlightMenus(FALSE);
    U_MENU_bUnregisterMainMenuItem(&Chart_Style, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Dynamic_Tides, &Chart);
    U_MENU_bUnregisterMainMenuItem(&Symbol, &Chart);
    U_MENU_bUnregisterHotMenuItem(&Right_Pane_Chart_Preset, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    for (U32 i = 0; i < 17; ++i) {
      // This pane has its own preset item, Right_Pane_Chart_Preset, removed just above, so it is
      // left out here and in the registering loop.
      if (i == kCmChartPlusChartRightPane) continue;
      U_MENU_bUnregisterHotMenuItem(&Chart_Style, g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
      U_MENU_bUnregisterHotMenuItem(&Depth_Color_Palette, g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
    }
    T_NAV_vSetupChartStyleDependentMenus(T_NAV_u32CurrentPreset(), FALSE);
    return;
  }
  T_NAV_vSetupDepthHighlightMenus(TRUE);
  cm_main_selector(&Chart_Style, &QV_Cartography, MENU_MAPWEAVER_CHART_STYLE, FOURCC("SCCS"), NAV_PRESET_COUNT,
                   g_T_NAV_aPresetChoices, g_T_NAV_aPresetValues, M_BASIC);
  cm_main_selector(&Dynamic_Tides, &Chart, MENU_CHART_DYNAMIC_TIDES, FOURCC("SCDT"), 2, kCmOffOn, kCmZeroOne, M_BASIC);
  cm_main_selector(&Symbol, &Chart, MENU_CHART_SYMBOL, FOURCC("SCSY"), 2, kCmSymbols, kCmZeroOne, M_BASIC);
  // The right pane of the chart-plus-chart view stores its preset in SCCR, while the main page and
  // the other panes share SCCS. Both pick from the same preset arrays, so a new preset appears in
  // all of them.
  U_MENU_bRegisterHotSelectorMenu(&Right_Pane_Chart_Preset, nullptr, MENU_MAPWEAVER_CHART_STYLE_XPRESS,
                                  FOURCC("SCCR"), NAV_PRESET_COUNT, g_T_NAV_aPresetChoices, g_T_NAV_aPresetValues,
                                  M_BASIC, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  for (U32 i = 0; i < 17; ++i) {
    if (i == kCmChartPlusChartRightPane) continue;
    U_MENU_bRegisterHotSelectorMenu(&Chart_Style, nullptr, MENU_MAPWEAVER_CHART_STYLE_XPRESS, FOURCC("SCCS"),
                                    NAV_PRESET_COUNT, g_T_NAV_aPresetChoices, g_T_NAV_aPresetValues, M_BASIC,
                                    g_T_NAV_aNavViews[i].view, g_T_NAV_aNavViews[i].split);
  }
  T_NAV_vSetupChartStyleDependentMenus(T_NAV_u32CurrentPreset(), TRUE);
}

// Two check marks, each governing its own sliders: SHP0 decides on Safety_Depth, SH10 on the pair
// Highlight_1_Min and Highlight_1_Max. On FALSE the sliders are removed along with their check
// marks, whatever the settings say.
void T_NAV_vSetupQVChartNonVectorMenus(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    U_MENU_bUnregisterMainMenuItem(&Safety_Depth_2, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Safety_Depth, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Highlight_1, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Highlight_1_Min, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Highlight_1_Max, &QV_Cartography);
    return;
  }
  U_MENU_bRegisterMainMenuCheckMarkMenu(&Safety_Depth_2, &QV_Cartography, MENU_MAPWEAVER_DH_SHALLOW_HIGHLIGHT,
                                        FOURCC("SHP0"), M_BASIC);
  T_NAV_vShowQVShallowWaterSlider(cm_fetch_bool(FOURCC("SHP0")));
  U_MENU_bRegisterMainMenuCheckMarkMenu(&Highlight_1, &QV_Cartography, MENU_MAPWEAVER_HIGHLIGHT_1, FOURCC("SH10"),
                                        M_BASIC);
  T_NAV_vShowQVHighlightSliders(cm_fetch_bool(FOURCC("SH10")));
}

// Only the slider comes and goes; the check mark row and the depth stored in SWH0 are left alone,
// so the depth is still there when the slider returns.
void T_NAV_vShowQVShallowWaterSlider(BOOLEAN bShow) {
  if (bShow == FALSE) {
    U_MENU_bUnregisterMainMenuItem(&Safety_Depth, &QV_Cartography);
    return;
  }
  U_MENU_bRegisterMainSliderMenu(&Safety_Depth, &QV_Cartography, MENU_MAPWEAVER_DH_SHALLOW_HIGHLIGHT2, FOURCC("SWH0"),
                                 kCmShallowWaterLimits, nullptr, nullptr, nullptr, M_BASIC);
}

// Minimum and maximum are shown or hidden as a pair, so one end of the range is not left on the
// page without the other.
void T_NAV_vShowQVHighlightSliders(BOOLEAN bShow) {
  if (bShow == FALSE) {
    U_MENU_bUnregisterMainMenuItem(&Highlight_1_Min, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Highlight_1_Max, &QV_Cartography);
    return;
  }
  U_MENU_bRegisterMainSliderMenu(&Highlight_1_Min, &QV_Cartography, MENU_MAPWEAVER_HIGHLIGHT_1_M, FOURCC("SM10"),
                                 kCmHighlightLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(&Highlight_1_Max, &QV_Cartography, MENU_MAPWEAVER_HIGHLIGHT_1_X, FOURCC("SX10"),
                                 kCmHighlightLimits, nullptr, nullptr, nullptr, M_BASIC);
}

void T_NAV_vSetupShoalcraftMenus(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    U_MENU_bUnregisterMainMenuItem(&Base_Layer, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Overlay_Options, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Contour_Lines, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Base_Overlay_Reset, &QV_Cartography);
    U_MENU_bUnregisterMainMenuItem(&Chart_Locations, &QV_Cartography);
    // The right-pane item is registered for one of two views depending on ice mode. Both are
    // removed because the mode may have changed since then.
    U_MENU_bUnregisterHotMenuItem(&Overlay_Options, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_MENU_bUnregisterHotMenuItem(&Overlay_Options, CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    return;
  }
  const BOOLEAN lakeChart = T_NAV_bLakeChartSourceInEffect();
  // A positive value in either slot setting is enough to offer overlays, even if the layer list
  // holds fewer than two records.
  const bool slotCards = cm_fetch_s32(FOURCC("CSL0"), 0) > 0 || cm_fetch_s32(FOURCC("CSL1"), 0) > 0;
  // An overlay needs a second chart to lie over the first. With 1 record and both slot settings at
  // 0 the overlay items go; with 1 record and CSL1 at 2 they are offered.
  if (U_CHART_GENERIC_u32NumOfRecords() < 2 && !slotCards) {
    U_MENU_bUnregisterHotMenuItem(&Overlay_Options, CHART_PLUS_CHART_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
    U_MENU_bUnregisterHotMenuItem(&Overlay_Options, CHART_PLUS_CHART_ICE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW);
  } else {
    if (lakeChart != FALSE) {
      U_MENU_bRegisterMainActionMenu(&Base_Layer, &QV_Cartography, MENU_MAPWEAVER_BASE_LAYER_MENU,
                                     cm_setup_menu_base, FALSE, M_BASIC);
      // Static because the menu is handed a pointer to this array; a local one would be gone after
      // the return if the menu kept the pointer.
      static const MENU_TITLE kCmOverlayPages[] = {&Overlay_Options};
      U_MENU_bRegisterMainSubMenu(&Overlay_Options, &QV_Cartography, MENU_MAPWEAVER_OVERLAY_LAYER_MENU,
                                  kCmOverlayPages, kCmOverlayPages, nullptr, 1, M_BASIC);
      U_MENU_bRegisterSubMenu(&Overlay_Options, MENU_MAPWEAVER_OVERLAY_LAYER_MENU, nullptr, M_BASIC);
      // The reset row appears only while a base layer is selected.
      // T_NAV_vResetBaseOverlaySelections sets SCB1 to -1 and removes the row, so the two agree.
      if (cm_fetch_s32(FOURCC("SCB1"), -1) >= 0) {
        U_MENU_bRegisterMainActionMenu(&Base_Overlay_Reset, &QV_Cartography, MENU_BASE_OVERLAY_RESET_MENU,
                                       T_NAV_vResetBaseOverlaySelections, FALSE, M_BASIC);
      }
    }
    U_MENU_bRegisterSubMenuActionMenu(&Map_Overlay, &Overlay_Options, nullptr, MENU_OVERLAY_LAYER_MENU,
                                      cm_setup_menu_overlay_main, FALSE, M_BASIC);
    // CLMO is the overlay index of the main page; the floating menu checks CLRO in the same way
    // for the right pane.
    cm_check_overlay_index(FOURCC("CLMO"));
    U_MENU_bRegisterSubMenuSliderMenu(&Overlay_Transparency, &Overlay_Options, nullptr,
                                      MENU_MAPWEAVER_MAIN_TRANSPARENCY, FOURCC("CALT"), kCmTransparencyLimits,
                                      nullptr, nullptr, nullptr, M_BASIC);
    T_CHART_bSetTransparencyRegister(TRUE, FALSE);
    const bool ice = T_NAV_bInIceMode() != FALSE;
    // Selecting this item runs T_NAV_vRegisterSCFloatingMenus, which builds the floating menu at
    // that moment, so changes made since this registration are picked up.
    U_MENU_bRegisterHotActionMenu(&Overlay_Options, nullptr, MENU_MAPWEAVER_OVERLAY_LAYER_MENU,
                                  T_NAV_vRegisterSCFloatingMenus, FALSE, M_BASIC,
                                  ice ? CHART_PLUS_CHART_ICE_VIEW_PRIORITY : CHART_PLUS_CHART_VIEW_PRIORITY,
                                  SPLIT_RIGHT_WINDOW);
  }
  // Outside the branch above on purpose of effect: the lake list and contour lines depend on the
  // chart source alone and stay available with a single chart.
  if (lakeChart != FALSE) {
    T_NAV_vRegisterLakeList();
    U_MENU_bRegisterMainMenuCheckMarkMenu(&Contour_Lines, &QV_Cartography, MENU_CONTOUR_LINES, FOURCC("SCCL"),
                                          M_BASIC);
  }
}

void T_NAV_vSetupVendorChartMenu(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    // Sonar_Charts is removed without asking for the card, since the card may have been pulled
    // after the row was added.
    for (MENU_TITLE title :
         {&Spot_Soundings, &n3D_View_Outline, &Map_Datum, &Easy_View_Text, &Map_Borders, &Sonar_Charts}) {
      U_MENU_bUnregisterMainMenuItem(title, &Chart);
    }
    return;
  }
  cm_main_selector(&Spot_Soundings, &Chart, MENU_SPOT_SOUNDINGS, FOURCC("SCSS"), 2, kCmHiddenVisible, kCmZeroOne,
                   M_BASIC);
  cm_main_selector(&n3D_View_Outline, &Chart, MENU_3D_VIEW_OUTLINE, FOURCC("SPVO"), 2, kCmHiddenVisible, kCmZeroOne,
                   M_BASIC);
  cm_main_selector(&Map_Datum, &Chart, MENU_MAP_DATUM, FOURCC("SDTM"), NAV_MAP_DATUM_COUNT,
                   g_T_NAV_aMapDatumChoices, g_T_NAV_aMapDatumValues, M_ADVANCED);
  cm_main_selector(&Easy_View_Text, &Chart, MENU_EASY_VIEW_TEXT, FOURCC("SCOE"), 2, kCmOffOn, kCmZeroOne, M_BASIC);
  cm_main_selector(&Map_Borders, &Chart, MENU_MAP_BORDERS, FOURCC("SCMB"), 3, kCmMapBorders, kCmZeroToTwo, M_BASIC);
  if (T_CHART_bVendorFishingChipCardAvailable() != FALSE) {
    cm_main_selector(&Sonar_Charts, &Chart, MENU_SONAR_CHARTS, FOURCC("SNSC"), 2, kCmOffOn, kCmZeroOne, M_BASIC);
  }
}

// On TRUE, bShoalcraft decides between adding and removing Shaded_Depth; the other two rows are
// added either way. On FALSE it has no effect.
void T_NAV_vSetupShoalrCraftVendorShareMenu(BOOLEAN bEnable, BOOLEAN bShoalcraft) {
  if (bEnable == FALSE) {
    U_MENU_bUnregisterMainMenuItem(&Shaded_Depth, &Chart);
    U_MENU_bUnregisterMainMenuItem(&Navaids_on_Birds_Eye_View, &Chart);
    U_MENU_bUnregisterMainMenuItem(&Lat_Lon_Grid, &Chart);
    return;
  }
  if (bShoalcraft == FALSE) {
    U_MENU_bRegisterMainSliderMenu(&Shaded_Depth, &Chart, MENU_SHADED_DEPTH, FOURCC("SCSD"), kCmShadedDepthLimits,
                                   &Nav_Off, nullptr, nullptr, M_BASIC);
  } else {
    U_MENU_bUnregisterMainMenuItem(&Shaded_Depth, &Chart);
  }
  cm_main_selector(&Navaids_on_Birds_Eye_View, &Chart, MENU_NAVAIDS_ON_BIRDS_EYE_VIEW, FOURCC("SCSN"), 2,
                   kCmHiddenVisible, kCmZeroOne, M_ADVANCED);
  cm_main_selector(&Lat_Lon_Grid, &Chart, MENU_LAT_LON_GRID, FOURCC("SCLG"), 2, kCmHiddenVisible, kCmZeroOne,
                   M_BASIC);
}

void T_NAV_vRegisterChartDetailMenuItem() {
  U_MENU_bUnregisterMainMenuItem(&Chart_Detail_Level, &Chart);
  U32 source = 0;
  BOOLEAN valid = FALSE;
  const BOOLEAN fetched = H_DATABASE_bFetchU32(FOURCC("IPCS"), &source, &valid, nullptr);
  BOOLEAN custom = FALSE;
  // The row is offered only if IPCS is unreadable, invalid or 0. With any other valid value it
  // stays removed and custom stays FALSE, even if SCDL still holds 4.
  if (fetched == FALSE || valid == FALSE || source == 0) {
    if (T_CHART_LAYER_bIsCustomNeeded() != FALSE) {
      cm_main_selector(&Chart_Detail_Level, &Chart, MENU_CHART_DETAIL_LEVEL, FOURCC("SCDL"), 5, kCmDetailLevels,
                       kCmDetailValues, M_BASIC);
      U32 level = 0;
      BOOLEAN levelValid = FALSE;
      // Level 4 counts as custom only when it was fetched and is valid, and only in this branch,
      // where the Custom entry is actually on offer.
      if (H_DATABASE_bFetchU32(FOURCC("SCDL"), &level, &levelValid, nullptr) != FALSE && levelValid != FALSE &&
          level == 4) {
        custom = TRUE;
      }
    } else {
      cm_main_selector(&Chart_Detail_Level, &Chart, MENU_CHART_DETAIL_LEVEL, FOURCC("SCDL"), 4, kCmDetailLevels,
                       kCmDetailValues, M_BASIC);
    }
  }
  // Called on every path, so the custom layer menu is also told when custom no longer applies.
  T_CHART_LAYER_vSetupCustomChartLayerMenu(custom);
}

void T_NAV_vResetBaseOverlaySelections() {
  // Each string packs three ids of four characters. id(k) reads characters 4k to 4k+3, so id(1) of
  // the first string is SCB2. The first two ids of a group hold numbers and are set to -1; the
  // third holds a pointer and is set to null, so the order within a string matters.
  for (const char* ids : {"SCB1SCB2SCB3", "SCO1SCO2SCO3", "SO1RSO2RSO3R"}) {
    const auto id = [ids](int k) { return MAKE_FOURCHARID(ids[k * 4], ids[k * 4 + 1], ids[k * 4 + 2], ids[k * 4 + 3]); };
    H_DATABASE_bUpdateValueS32(id(0), -1, P_NORMAL);
    H_DATABASE_bUpdateValueS32(id(1), -1, P_NORMAL);
    H_DATABASE_bUpdateValueVoidPointer(id(2), nullptr, P_NORMAL);
  }
  // Comes after all nine writes, so the reload starts with the selections already cleared.
  T_CHART_vReloadCharts(nCurrentLanguage());
  U_MENU_bUnregisterMainMenuItem(&Base_Overlay_Reset, &QV_Cartography);
}

// Builds the right pane's overlay menu from scratch: open menus are cleared, the parent is
// registered before the items that name it, and activation comes last, once the items are in
// place. The items use settings of their own, such as SCRL for contour lines and CART for
// transparency, where the main page uses SCCL and CALT, so changes here do not alter the main
// page's values.
void T_NAV_vRegisterSCFloatingMenus() {
  const MENU_TITLE menu = &Overlay_Options;
  U_MENU_vClearMenus();
  U_MENU_bRegisterFloatingMenu(menu, nullptr, nullptr, FALSE, nullptr);
  U_MENU_bRegisterFloatingCheckMarkMenu(&Contour_Lines, menu, nullptr, MENU_CONTOUR_LINES, FOURCC("SCRL"), M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(menu, &Map_Overlay, nullptr, MENU_OVERLAY_LAYER_MENU,
                                     cm_setup_menu_overlay_express, FALSE, M_BASIC);
  const S32 base = cm_fetch_s32(FOURCC("CLMB"), -1);
  const S32 overlayRight = cm_fetch_s32(FOURCC("CLRO"), -1);
  // Logged before the check below, so the entry shows the overlay index as it was found, even if
  // it is then reset to -1. The base index is read for this entry only.
  log_me("[%d]%s: u32BaseLayerIndex %d, s32OverlayLayerIndexR %d", __LINE__, __func__, base, overlayRight);
  cm_check_overlay_index(FOURCC("CLRO"));
  U_MENU_bRegisterFloatingMenuSliderItem(menu, &Overlay_Transparency, nullptr, MENU_MAPWEAVER_MAIN_TRANSPARENCY,
                                         FOURCC("CART"), kCmTransparencyLimits, nullptr, nullptr, nullptr, M_BASIC);
  // The second argument is TRUE here and FALSE for the main page's transparency slider, matching
  // the right pane's separate setting.
  T_CHART_bSetTransparencyRegister(TRUE, TRUE);
  U_MENU_bRegisterFloatingMenuSliderItem(menu, &Depth_Colors, nullptr, MENU_DEPTH_COLORS, FOURCC("SCRC"),
                                         kCmDepthColorLimits, &Nav_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingCheckMarkMenu(&Safety_Depth_2, menu, nullptr, MENU_SAFETY_DEPTH, FOURCC("SCRZ"), M_BASIC);
  T_NAV_vShowSCFloatingSafetyDepthSlider(TRUE);
  U_MENU_bRegisterFloatingCheckMarkMenu(&Highlight_1, menu, nullptr, MENU_HIGHLIGHT_DEPTH, FOURCC("SCHD"), M_BASIC);
  T_NAV_vShowSCFloatingHighlightSliders(TRUE);
  U_MENU_ActivateFloatingMenu(menu);
}

// Edits SCOZ with a shorter range than the main page's slider: up to 10 metres here against 20
// there.
void T_NAV_vShowSCFloatingSafetyDepthSlider(BOOLEAN bShow) {
  if (bShow == FALSE) {
    U_MENU_bUnregisterFloatingMenuItem(&Overlay_Options, &Safety_Depth);
    return;
  }
  U_MENU_bRegisterFloatingMenuSliderItem(&Overlay_Options, &Safety_Depth, nullptr, MENU_SAFETY_DEPTH_RANGE,
                                         FOURCC("SCOZ"), kCmRightShallowLimits, nullptr, nullptr, nullptr, M_BASIC);
}

// Works on SCRD and SCRQ, the right pane's counterparts of SM10 and SX10. As on the main page,
// both sliders come and go together.
void T_NAV_vShowSCFloatingHighlightSliders(BOOLEAN bShow) {
  if (bShow == FALSE) {
    U_MENU_bUnregisterFloatingMenuItem(&Overlay_Options, &Highlight_1_Min);
    U_MENU_bUnregisterFloatingMenuItem(&Overlay_Options, &Highlight_1_Max);
    return;
  }
  U_MENU_bRegisterFloatingMenuSliderItem(&Overlay_Options, &Highlight_1_Min, nullptr, MENU_HIGHLIGHT_DEPTH_M,
                                         FOURCC("SCRD"), s_VxLimitsMin, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(&Overlay_Options, &Highlight_1_Max, nullptr, MENU_HIGHLIGHT_DEPTH_X,
                                         FOURCC("SCRQ"), s_VxLimitsMax, nullptr, nullptr, nullptr, M_BASIC);
}
