// The chart presets: every preset-governed setting exists once per preset
// (the fourth character of its id is the preset digit), the default writers
// put the factory values of all three presets or of the current one, and the
// preset-dependent menus follow "SCCS".
#include "chartoverlay/t_nav_chart_presets.h"


#include "chart/t_chart_cards.h"
#include "chartoverlay/t_nav_chart_objects.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "nav/nav_hooks.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"

// Writes the factory values of the settings held once per preset, subscribes the navigation and
// chart tasks to them, and rebuilds the menus bound to the selected preset. The three default
// writers share one pattern: a priority from the force flag, a preset range from the scope flag,
// then ids formed by adding the preset to a digit-0 id. T_NAV_vRestorePreset runs all three forced
// on the current preset before it asks for the menu rebuild. A preset change removes the dependent
// menus first and registers them again if the vector source is in effect. The tables here are
// constant; the changing state is in the database.
const MENU_TITLE g_T_NAV_aPresetChoices[NAV_PRESET_COUNT] = {&Preset_Fishing, &Preset_Navigation, &Preset_User};
// Parallel to the titles above: the entry at an index is the value stored for the title at that
// index.
const U32 g_T_NAV_aPresetValues[NAV_PRESET_COUNT] = {NAV_PRESET_FISHING, NAV_PRESET_NAVIGATION, NAV_PRESET_USER};

namespace {

// The fourth character sits in the top byte, so adding 2 << 24 turns '0' into '2' and leaves the
// three letters alone.
static_assert(T_NAV_PresetId(FOURCC("SYA0"), 2) == FOURCC("SYA2"));
static_assert(T_NAV_PresetId(FOURCC("SDz0"), 1) == FOURCC("SDz1"));

// ---- Chart objects ----
// The 25 switches of one preset in id order SYA..SYG, SYI..SYM, SYO..SYZ,
// SZA; the two depth filters SYH and SYN have their own table.
constexpr U32 kPresetObjectSwitches = 25;
// T_NAV_vSetChartObjectDefaults reads a row by a running index, so the column order must match its
// letter loop. Each row needs its full 25 entries, because omitted ones would become 0 without a
// compile error.
constexpr U8 kPresetObjectDefaults[NAV_PRESET_COUNT][kPresetObjectSwitches] = {
    // A  B  C  D  E  F  G  I  J  K  L  M  O  P  Q  R  S  T  U  V  W  X  Y  Z  ZA
    {1, 0, 1, 1, 1, 1, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 0, 1, 1, 0},  // Fishing
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // Navigation
    {1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1, 1},  // User
};
static_assert(sizeof kPresetObjectDefaults == 75);
// "Soundings Filter" of each preset: (feet, metres).
struct PSPS_DEPTH_PAIR {
  // The two figures are separate round values, not conversions of each other: 10 feet is paired
  // with 3 metres, though it is 3.048.
  float fFeet;
  float fMetres;
};
constexpr PSPS_DEPTH_PAIR kPresetSoundingsFilter[NAV_PRESET_COUNT] = {{10, 3}, {0, 0}, {0, 0}};

// ---- Contours, palettes and data sources ----
constexpr PSPS_DEPTH_PAIR kPresetContourMax = {18000, 5400};
constexpr PSPS_DEPTH_PAIR kPresetPaletteMax[NAV_PRESET_COUNT] = {{50, 15}, {100, 30}, {100, 30}};
constexpr U32 kPresetPalette[NAV_PRESET_COUNT] = {4, 3, 1};
constexpr U32 kPresetBlueColours = 20;
// One table feeds two items, so the submenu's and the right pane's live-map switches start out
// equal for a preset.
constexpr U8 kPresetLiveMapShown[NAV_PRESET_COUNT] = {1, 1, 1};          // SDzp and SDUp
constexpr U8 kPresetFishingBathymetry[NAV_PRESET_COUNT] = {1, 0, 1};     // SDtp
constexpr U8 kPresetNauticalBathymetry[NAV_PRESET_COUNT] = {1, 1, 1};    // SDup
constexpr U8 kPresetHdBoundaries[NAV_PRESET_COUNT] = {0, 0, 1};          // SFBp

FOURCHARID psps_id(char a, char b, char c, U32 preset) {
  return T_NAV_PresetId(MAKE_FOURCHARID(a, b, c, '0'), preset);
}

// The smaller number prevails: a forced write replaces a restored value, while an unforced one
// yields to it.
U32 psps_priority(BOOLEAN bForce) { return bForce != FALSE ? P_NORMAL : P_DEFAULT_SETTING; }

// The model picks which figure of the pair is used, and the result is in the database's internal
// depth unit. For the "Fishing" soundings filter that is 10 converted from feet on a domestic
// model, otherwise 3 converted from metres.
float psps_depth(const PSPS_DEPTH_PAIR& v) {
  return MODEL_bDomesticModel() != FALSE ? static_cast<float>(dConvertToInternal(v.fFeet, D_DEPTH, U_FEET))
                                         : static_cast<float>(dConvertToInternal(v.fMetres, D_DEPTH, U_METRES));
}

// Settings are written once and not refreshed, so they must not time out; the two writers below do
// the same.
void psps_bool(FOURCHARID id, bool b, U32 priority) {
  H_DATABASE_bUpdateEverythingBoolean(id, b ? TRUE : FALSE, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void psps_u32(FOURCHARID id, U32 v, U32 priority) {
  H_DATABASE_bUpdateEverythingU32(id, v, priority, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// The value must already be in the internal unit, as psps_depth returns it or as it was fetched.
void psps_float_depth(FOURCHARID id, float v, U32 priority) {
  H_DATABASE_bUpdateEverythingFloat(id, v, priority, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
}

// The navigation task's subscriptions of the writers.
void psps_nav_changes(FOURCHARID id) { H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, FALSE); }
void psps_nav_changes_updates(FOURCHARID id) {
  H_DATABASE_bRegisterForDataWithConditions(id, M_NAV, TRUE, FALSE, TRUE);
}
// Updates are asked for as well as changes, so that a rewrite with the same value is heard too;
// psps_reannounce_highlights depends on this.
void psps_chart_changes_updates(FOURCHARID id) {
  H_DATABASE_bRegisterForDataWithConditions(id, M_CHART, TRUE, FALSE, TRUE);
}

// The presets a writer covers: all three, or the one in "SCCS".
struct PSPS_RANGE {
  // Both ends are included, so the writers loop with <=. A full write gives {0, 2}, and a
  // current-only write with "SCCS" at 1 gives {1, 1}.
  U32 first;
  U32 last;
};
PSPS_RANGE psps_range(BOOLEAN bCurrentPresetOnly) {
  if (bCurrentPresetOnly == FALSE) return {0, NAV_PRESET_COUNT - 1};
  const U32 p = T_NAV_u32CurrentPreset();
  return {p, p};
}

// What the chart task follows: the preset selectors, the highlight of every
// preset, the object switches but SYYp, the contour and palette items and the
// safe-depth settings.
void psps_subscribe_chart_task() {
  for (const char* id : {"SCCS", "SCCR", "SDH0", "SHC0", "SHP0", "SWH0"}) {
    psps_chart_changes_updates(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]));
  }
  for (U32 p = 0; p < NAV_PRESET_COUNT; ++p) {
    // Four ranges with four items each make 16 subscriptions per preset, the same ids
    // psps_reannounce_highlights writes back.
    for (char n = '1'; n <= '4'; ++n) {
      for (char kind : {'H', 'J', 'X', 'M'}) psps_chart_changes_updates(T_NAV_PresetId(MAKE_FOURCHARID('S', kind, n, '0'), p));
    }
    for (char c = 'A'; c <= 'Z'; ++c) {
      if (c != 'Y') psps_chart_changes_updates(psps_id('S', 'Y', c, p));
    }
    psps_chart_changes_updates(psps_id('S', 'Z', 'A', p));
    // Case matters in these families: SDW and SDX hold the palette's depth bounds, SDw and SDx
    // those of the contour lines.
    for (const char* fam : {"SCL", "SDS", "SDW", "SDX", "SDY", "SDZ", "SDt", "SDu", "SDv", "SDw", "SDx", "SDy", "SFB"}) {
      psps_chart_changes_updates(psps_id(fam[0], fam[1], fam[2], p));
    }
  }
  for (const char* id : {"SCDT", "SCSY", "SHSR", "SOSR", "SRDS", "SSDJ", "SSDS"}) {
    psps_chart_changes_updates(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]));
  }
}

U32 psps_fetch_u32(FOURCHARID id, U32 fallback) {
  U32 v = fallback;
  BOOLEAN valid = FALSE;
  // The validity flag is tested besides the result, so a value the database marks invalid is
  // dropped in favour of the fallback.
  if (H_DATABASE_bFetchU32(id, &v, &valid, nullptr) == FALSE || valid == FALSE) return fallback;
  return v;
}

// The restore actions by preset.
const MENU_TITLE kPresetRestoreActions[NAV_PRESET_COUNT] = {&Restore_Fishing_Preset, &Restore_Navigation_Preset,
                                                            &Restore_User_Preset};

// Highlight range n of a preset is written back with its own value, so that
// its subscribers hear of it again.
void psps_reannounce_highlights(U32 chartStyle) {
  for (char n = '1'; n <= '4'; ++n) {
    const FOURCHARID on = T_NAV_PresetId(MAKE_FOURCHARID('S', 'H', n, '0'), chartStyle);
    const FOURCHARID colour = T_NAV_PresetId(MAKE_FOURCHARID('S', 'J', n, '0'), chartStyle);
    const FOURCHARID min = T_NAV_PresetId(MAKE_FOURCHARID('S', 'M', n, '0'), chartStyle);
    const FOURCHARID max = T_NAV_PresetId(MAKE_FOURCHARID('S', 'X', n, '0'), chartStyle);
    BOOLEAN b = FALSE;
    // An item is rewritten only if it could be fetched; otherwise the local zero would be stored
    // as if it were a setting.
    if (H_DATABASE_bFetchBoolean(on, &b, nullptr, nullptr) != FALSE) {
      // The rewrite goes out at P_NORMAL whatever priority the value was stored with.
      H_DATABASE_bUpdateEverythingBoolean(on, b, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    U32 u = 0;
    if (H_DATABASE_bFetchU32(colour, &u, nullptr, nullptr) != FALSE) {
      H_DATABASE_bUpdateEverythingU32(colour, u, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    }
    // The depths go back exactly as read, without another unit conversion.
    for (FOURCHARID id : {min, max}) {
      float f = 0;
      if (H_DATABASE_bFetchFloat(id, &f, nullptr, nullptr) != FALSE) psps_float_depth(id, f, P_NORMAL);
    }
  }
}

}  // namespace

U32 T_NAV_u32CurrentPreset() {
  const U32 p = psps_fetch_u32(FOURCC("SCCS"), NAV_PRESET_FISHING);
  // Clamping here lets callers index the three-entry preset tables with the result without a check
  // of their own.
  return p < NAV_PRESET_COUNT ? p : NAV_PRESET_FISHING;
}

BOOLEAN T_NAV_bVectorSourceInEffect() {
  // A missing or invalid setting counts as 0, automatic, and the card then decides.
  const U32 source = psps_fetch_u32(FOURCC("SCSL"), 0);
  if (source == 4) return TRUE;
  return source == 0 && T_CHART_bQVVectorCardAvailable() != FALSE ? TRUE : FALSE;
}

void T_NAV_vSetChartObjectDefaults(BOOLEAN bForceFactoryDefaults, BOOLEAN bCurrentPresetOnly) {
  const U32 priority = psps_priority(bForceFactoryDefaults);
  const PSPS_RANGE range = psps_range(bCurrentPresetOnly);
  for (U32 p = range.first; p <= range.last; ++p) {
    const U8* row = kPresetObjectDefaults[p];
    U32 k = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
      const FOURCHARID id = psps_id('S', 'Y', c, p);
      if (c == 'H') {
        psps_float_depth(id, psps_depth(kPresetSoundingsFilter[p]), priority);
        continue;
      }
      if (c == 'N') {
        psps_float_depth(id, psps_depth({0, 0}), priority);
        continue;
      }
      psps_bool(id, row[k] != 0, priority);
      ++k;
      // These four letters are the governing switches of the "Chart Objects" table; the navigation
      // task has to hear of them to show or remove the rows that hang on them.
      if (c == 'A' || c == 'G' || c == 'M' || c == 'W') psps_nav_changes(id);
    }
    psps_bool(psps_id('S', 'Z', 'A', p), row[k] != 0, priority);
  }
  // A current-only write must leave the selectors alone, or restoring "User" would also switch the
  // chart to "Fishing".
  if (bCurrentPresetOnly == FALSE) {
    psps_u32(FOURCC("SCCS"), NAV_PRESET_FISHING, priority);
    psps_u32(FOURCC("SCCR"), NAV_PRESET_FISHING, priority);
  }
  psps_nav_changes_updates(FOURCC("SCCS"));
  psps_nav_changes_updates(FOURCC("SCCR"));
  // Covers contour, palette and data-source items as well, so the other two writers subscribe only
  // the navigation task.
  psps_subscribe_chart_task();
}

void T_NAV_vSetDepthContourLinesDefaults(BOOLEAN bForceFactoryDefaults, BOOLEAN bCurrentPresetOnly) {
  const U32 priority = psps_priority(bForceFactoryDefaults);
  const PSPS_RANGE range = psps_range(bCurrentPresetOnly);
  for (U32 p = range.first; p <= range.last; ++p) {
    psps_bool(psps_id('S', 'C', 'L', p), true, priority);
    psps_nav_changes_updates(psps_id('S', 'C', 'L', p));
    psps_u32(psps_id('S', 'D', 'v', p), 0, priority);
    // The contour range is the same for the three presets: 0 to 18000 feet, or 0 to 5400 metres.
    psps_float_depth(psps_id('S', 'D', 'w', p), psps_depth(kPresetContourMax), priority);
    psps_nav_changes(psps_id('S', 'D', 'w', p));
    psps_float_depth(psps_id('S', 'D', 'x', p), psps_depth({0, 0}), priority);
    psps_nav_changes(psps_id('S', 'D', 'x', p));
    psps_u32(psps_id('S', 'D', 'y', p), 0, priority);
    psps_bool(psps_id('S', 'D', 'S', p), true, priority);
    psps_nav_changes_updates(psps_id('S', 'D', 'S', p));
    // The palette range differs by preset, ending at 50 feet or 15 metres for "Fishing" and at 100
    // feet or 30 metres for the other two.
    psps_float_depth(psps_id('S', 'D', 'W', p), psps_depth(kPresetPaletteMax[p]), priority);
    psps_nav_changes(psps_id('S', 'D', 'W', p));
    psps_float_depth(psps_id('S', 'D', 'X', p), psps_depth({0, 0}), priority);
    psps_nav_changes(psps_id('S', 'D', 'X', p));
    psps_u32(psps_id('S', 'D', 'Y', p), kPresetPalette[p], priority);
    psps_nav_changes(psps_id('S', 'D', 'Y', p));
    psps_u32(psps_id('S', 'D', 'Z', p), kPresetBlueColours, priority);
    psps_bool(psps_id('S', 'D', 'J', p), true, priority);
  }
}

void T_NAV_vSetDepthDataSourceDefaults(BOOLEAN bForceFactoryDefaults, BOOLEAN bCurrentPresetOnly) {
  const U32 priority = psps_priority(bForceFactoryDefaults);
  const PSPS_RANGE range = psps_range(bCurrentPresetOnly);
  for (U32 p = range.first; p <= range.last; ++p) {
    // SDzp backs the submenu's check mark and SDUp the right pane's floating one, so the panes can
    // be switched separately after this.
    psps_bool(psps_id('S', 'D', 'z', p), kPresetLiveMapShown[p] != 0, priority);
    psps_bool(psps_id('S', 'D', 'U', p), kPresetLiveMapShown[p] != 0, priority);
    psps_bool(psps_id('S', 'D', 't', p), kPresetFishingBathymetry[p] != 0, priority);
    // Of the items written here only fishing bathymetry governs another row, "HD Boundaries", so
    // it alone is subscribed for the navigation task.
    psps_nav_changes(psps_id('S', 'D', 't', p));
    psps_bool(psps_id('S', 'D', 'u', p), kPresetNauticalBathymetry[p] != 0, priority);
    psps_bool(psps_id('S', 'F', 'B', p), kPresetHdBoundaries[p] != 0, priority);
  }
}

// The values are written before the rebuild because menu registration reads switches such as SYGp
// to decide which rows exist. With the current-only flag set, "SCCS" and "SCCR" keep their values.
void T_NAV_vRestorePreset() {
  T_NAV_vSetChartObjectDefaults(TRUE, TRUE);
  T_NAV_vSetDepthContourLinesDefaults(TRUE, TRUE);
  T_NAV_vSetDepthDataSourceDefaults(TRUE, TRUE);
  // The "QV Chart" tab is rebuilt by the chart menu families, reached as the
  // navigation task reaches them.
  NAV_hooks().chartSettings(NAV_CS_SETUP_QV_CHART_MENUS, 1);
}

FOURCHARID T_NAV_RightPaneLiveMapItem() {
  if (T_NAV_bVectorSourceInEffect() == FALSE) return FOURCC("SARO");
  // The right pane has its own selector: with "SCCR" at 2 the item is SDU2, whatever "SCCS" holds.
  // A value out of range falls back to "Fishing".
  const U32 right = psps_fetch_u32(FOURCC("SCCR"), NAV_PRESET_FISHING);
  return psps_id('S', 'D', 'U', right < NAV_PRESET_COUNT ? right : NAV_PRESET_FISHING);
}

// The two check marks may belong to different presets: the floating one follows "SCCR", the
// submenu one follows chartStyle. An out-of-range chartStyle is accepted as "Fishing", since the
// removal path calls this without checking it.
void T_NAV_vBindLiveMapCheckMark(U32 chartStyle) {
  const FOURCHARID floating = T_NAV_RightPaneLiveMapItem();
  FOURCHARID sub = FOURCC("SACH");
  if (T_NAV_bVectorSourceInEffect() != FALSE) {
    sub = psps_id('S', 'D', 'z', chartStyle < NAV_PRESET_COUNT ? chartStyle : NAV_PRESET_FISHING);
  }
  U_MENU_bRegisterFloatingCheckMarkMenu(&MapWeaver, &MapWeaver, nullptr, MENU_MAPWEAVER_LIVE, floating, M_BASIC);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&MapWeaver, &MapWeaver, MENU_MAPWEAVER_LIVE, sub, M_BASIC);
}

void T_NAV_vSetupChartStyleDependentMenus(U32 chartStyle, BOOLEAN bEnable) {
  if (bEnable != FALSE) {
    // Checked before the value indexes kPresetRestoreActions. The removal branch takes any value,
    // because it uses chartStyle only for the live-map binding, which has its own fallback.
    if (chartStyle >= NAV_PRESET_COUNT) {
      log_me("[%d]%s: chart preset %u is none of the three\n", __LINE__, __func__, static_cast<unsigned>(chartStyle));
      return;
    }
    U_MENU_bRegisterMainActionMenu(kPresetRestoreActions[chartStyle], &QV_Cartography, MENU_RESTORE_PRESET,
                                   T_NAV_vRestorePreset, TRUE, M_BASIC);
    T_NAV_vSetupChartObjectsMenu(TRUE);
    T_NAV_vSetupSafeDepthMenus(TRUE);
    T_NAV_vSetupDepthContourLinesMenus(TRUE);
    // Goes after the contour menus because its submenu is registered under "Depth/Contours".
    T_NAV_vSetupDepthDataSourceMenus(TRUE);
    psps_reannounce_highlights(chartStyle);
    T_NAV_vBindLiveMapCheckMark(chartStyle);
    return;
  }
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &MapWeaver);
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, &MapWeaver);
  // The three actions are all removed, since chartStyle may already be the new preset while the
  // action on the menu belongs to the previous one.
  for (MENU_TITLE action : kPresetRestoreActions) U_MENU_bUnregisterMainMenuItem(action, &QV_Cartography);
  T_NAV_vSetupChartObjectsMenu(FALSE);
  T_NAV_vSetupSafeDepthMenus(FALSE);
  T_NAV_vSetupDepthContourLinesMenus(FALSE);
  T_NAV_vSetupDepthDataSourceMenus(FALSE);
  // The live-map check mark exists without the vector source too, so it is bound again after the
  // removal above, then to "SARO" and "SACH".
  T_NAV_vBindLiveMapCheckMark(chartStyle);
}

// "SCCS" already holds the new preset here; the old one is not needed, as the removals name menu
// titles rather than item ids. If the vector source is no longer in effect, the menus stay removed
// and the live-map check marks remain.
void T_NAV_vChangeChartStyle() {
  const U32 preset = T_NAV_u32CurrentPreset();
  T_NAV_vSetupChartStyleDependentMenus(preset, FALSE);
  if (T_NAV_bVectorSourceInEffect() != FALSE) T_NAV_vSetupChartStyleDependentMenus(preset, TRUE);
}
