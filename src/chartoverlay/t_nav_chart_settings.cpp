/*
 * Routes each chart settings request to the function or functions that carry it out, and settles
 * how the request's single integer is read. Depending on the call, that integer is an on/off flag,
 * a band number, a two-bit card mask or a character packed with a flag; some calls ignore it. No
 * state is kept here between requests, and nothing is reported back to the caller.
 */
#include "chartoverlay/t_nav_chart_settings.h"

#include "chartoverlay/t_nav_chart_menus.h"
#include "chartoverlay/t_nav_chart_objects.h"
#include "chartoverlay/t_nav_chart_presets.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "chartoverlay/t_nav_lake_lists.h"
#include "chartoverlay/t_nav_live_map_menus.h"
#include "runtime/l_utils.h"

void T_NAV_vChartSettings(NAV_CHART_SETTINGS eCall, S32 s32Arg) {
  // Any nonzero argument counts as on, negative ones included. Cases that need the number itself
  // must use s32Arg, because this flag folds 2, 3 and 4 into the same TRUE.
  const BOOLEAN on = s32Arg != 0 ? TRUE : FALSE;
  switch (eCall) {
    case NAV_CS_CHART_OBJECT_DEFAULTS:
      T_NAV_vSetChartObjectDefaults(on, FALSE);
      break;
    case NAV_CS_CONTOUR_LINES_DEFAULTS:
      T_NAV_vSetDepthContourLinesDefaults(on, FALSE);
      break;
    case NAV_CS_DATA_SOURCE_DEFAULTS:
      T_NAV_vSetDepthDataSourceDefaults(on, FALSE);
      break;
    case NAV_CS_SETUP_QV_CHART_MENUS:
      if (on != FALSE) {
        T_NAV_vSetupQVChartMenus();
      } else {
        // Setup is one call, but takedown is spelled out group by group, so a further group of
        // menus needs its own line here.
        T_NAV_vSetupQVVectorChartMenus(FALSE);
        T_NAV_vSetupQVChartNonVectorMenus(FALSE);
        T_NAV_vSetupShoalcraftMenus(FALSE);
      }
      break;
    case NAV_CS_SETUP_SHOALCRAFT_MENUS:
      T_NAV_vSetupShoalcraftMenus(on);
      break;
    case NAV_CS_UPDATE_CHART_MENU:
      T_NAV_vUpdateChartMenu();
      break;
    case NAV_CS_CHART_STYLE_MENUS:
      T_NAV_vChangeChartStyle();
      break;
    case NAV_CS_SETUP_DEPTH_HIGHLIGHT_MENUS:
      T_NAV_vSetupDepthHighlightMenus(on);
      break;
    case NAV_CS_SHOW_DEPTH_HIGHLIGHT_MENUS:
      // Passes the raw number: 0 selects the shallow-water items and 1 to 4 a highlight band.
      T_NAV_vShowDepthHighlightMenus(s32Arg);
      break;
    case NAV_CS_HIDE_DEPTH_HIGHLIGHT_MENUS:
      T_NAV_vHideDepthHighlightMenus(s32Arg);
      break;
    case NAV_CS_SHOW_DEPTH_PALETTE_MENUS:
      if (on != FALSE) {
        T_NAV_vShowDepthPaletteMenus();
      } else {
        T_NAV_vHideDepthPaletteMenus();
      }
      break;
    case NAV_CS_SHOW_CONTOUR_LINES_MENUS:
      if (on != FALSE) {
        T_NAV_vShowContourLinesMenus();
      } else {
        T_NAV_vHideContourLinesMenus();
      }
      break;
    case NAV_CS_RESET_BASE_OVERLAY:
      T_NAV_vResetBaseOverlaySelections();
      break;
    case NAV_CS_LOAD_CFS_LAKELIST: {
      // Bit 0 stands for the first entry and bit 1 for the second: 2 gives {0, 1} and 3 gives {1,
      // 1}. Higher bits are dropped.
      U32 cards[2] = {(s32Arg & 1) != 0 ? 1U : 0U, (s32Arg & 2) != 0 ? 1U : 0U};
      T_NAV_vLoadCfsLakelist(cards);
      break;
    }
    case NAV_CS_SELECT_LAKE_LIST:
      T_NAV_vSelectLakeListToCursorTo();
      break;
    case NAV_CS_HIGHLIGHT_RANGE_SLIDERS:
      T_NAV_vShowSCFloatingHighlightSliders(on);
      break;
    case NAV_CS_SAFETY_DEPTH_SLIDER:
      T_NAV_vShowSCFloatingSafetyDepthSlider(on);
      break;
    case NAV_CS_BLUE_PALETTE:
      T_NAV_vShowBluePaletteMenu(on);
      break;
    case NAV_CS_CHART_TAB_SAFETY_DEPTH:
      T_NAV_vShowQVShallowWaterSlider(on);
      break;
    case NAV_CS_CHART_TAB_HIGHLIGHT_SLIDERS:
      T_NAV_vShowQVHighlightSliders(on);
      break;
    case NAV_CS_CHART_OBJECT_FAMILY:
      // The low byte is the family character and bit 8 the flag, so 0x141 means 'A' with TRUE and
      // 0x41 means 'A' with FALSE.
      T_NAV_vShowChartObjectFamily(static_cast<char>(s32Arg & 0xFF), (s32Arg & 0x100) != 0 ? TRUE : FALSE);
      break;
    case NAV_CS_RAW_OR_MAP_DATA:
      T_NAV_vRawOrMapData();
      break;
    case NAV_CS_EDGE_MARK_SOURCE_MENUS:
      T_NAV_vSetupEdgeMarkSourceMenus(on);
      break;
    case NAV_CS_MWL_BOTTOM_OPTIONS_MENU:
      T_NAV_vMWLBottomOptionsMenu();
      break;
    case NAV_CS_MWL_CONTOUR_INTERVALS_MENU:
      T_NAV_vMWLContourIntervalsMenu();
      break;
    case NAV_CS_MWL_SAVE_LOCATIONS: {
      const U32 cards[2] = {(s32Arg & 1) != 0 ? 1U : 0U, (s32Arg & 2) != 0 ? 1U : 0U};
      T_NAV_vAddMWLSaveLocationsMenu(cards);
      break;
    }
    case NAV_CS_MWL_FLOATING_MENUS:
      T_NAV_vRegisterMWLFloatingMenus();
      break;
    case NAV_CS_MWL_RIGHT_CHART_FLOATING_MENUS:
      T_NAV_vRegisterMWLRighChartFloatingMenus();
      break;
    case NAV_CS_RIGHT_TRANSPARENCY_SLIDER:
      T_NAV_vShowMWLRightTransparencySlider(on);
      break;
    case NAV_CS_BOTTOM_TYPE_MENUS:
      T_NAV_vMWLRightBottomTypeMenus(static_cast<U32>(s32Arg));
      break;
    default:
      // An unknown value changes no menu; the log line is its only trace.
      log_me("[%d]%s: unknown chart settings call %u, ignored", __LINE__, __func__, static_cast<U32>(eCall));
      break;
  }
}
