// The live depth map's menus (see the header). Items are registered in the
// "MapWeaver" submenu, its "MapWeaver Options" page and the right pane's
// floating menus of the same names; a type change removes exactly the set
// the register status names before the new set comes in.
#include "chartoverlay/t_nav_live_map_menus.h"

#include <algorithm>
#include <atomic>

#include "assets/images.h"
#include "card/t_mmc_devices.h"
#include "chartoverlay/t_nav_chart_presets.h"
#include "chartoverlay/t_nav_depth_menus.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_small.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "text/phrases.h"
#include "ui/t_menu.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_active_menu.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"

// Icon k belongs to the palette value at position k of kHardnessValues, so the first icon stores
// 1. Keep the two tables in step.
const ICON* const g_MWL_Menu_Hardness_Palette[NAV_MWL_HARDNESS_PALETTES] = {
    &MapWeaver_Menu_Hardness_Palette_1, &MapWeaver_Menu_Hardness_Palette_2, &MapWeaver_Menu_Hardness_Palette_3,
    &MapWeaver_Menu_Hardness_Palette_4, &MapWeaver_Menu_Hardness_Palette_5, &MapWeaver_Menu_Hardness_Palette_6};
// Paired by position with kVegetationValues in the same way.
const ICON* const g_MWL_Menu_Vegetation_Palette[NAV_MWL_VEGETATION_PALETTES] = {
    &MapWeaver_Menu_Vegetation_Palette_1, &MapWeaver_Menu_Vegetation_Palette_2, &MapWeaver_Menu_Vegetation_Palette_3,
    &MapWeaver_Menu_Vegetation_Palette_4, &MapWeaver_Menu_Vegetation_Palette_5, &MapWeaver_Menu_Vegetation_Palette_6,
    &MapWeaver_Menu_Vegetation_Palette_7};

namespace {

// ---- Choice and limit tables ----
const MENU_LIMITS kTransparency[] = {{U_NONE, 0, 100, 10}};
// The minimum slider ends at 495 and the maximum slider starts at 5, so each leaves the other five
// steps of the range 0 to 500.
const MENU_LIMITS kMinLevel[] = {{U_NONE, 0, 495, 1}};
const MENU_LIMITS kMaxLevel[] = {{U_NONE, 5, 500, 1}};
const MENU_LIMITS kGainOffset[] = {{U_NONE, -20, 20, 1}};
// Title k stores value k of kBottomTypeValues; the selectors receive both lists and a count of 2.
const MENU_TITLE kBottomTypes[] = {&Bottom_Hardness, &Vegetation};
const U32 kBottomTypeValues[] = {NAV_MWL_BOTTOM_HARDNESS, NAV_MWL_BOTTOM_VEGETATION};
const MENU_TITLE kOffOn[] = {&Nav_Off, &Nav_On};
const MENU_TITLE kHiddenVisible[] = {&UI_Hidden, &UI_Visible};
const U32 kZeroOne[] = {0, 1};
// Used with kZeroToTwo: My_Data stores 0, FleetPool 1 and MW_Layer_Both 2.
const MENU_TITLE kLayers[] = {&My_Data, &FleetPool, &MW_Layer_Both};
const MENU_TITLE kColourBars[] = {&Nav_Off, &MapWeaver, &Bottom_Type};
const U32 kZeroToTwo[] = {0, 1, 2};
const MENU_TITLE kContourColours[] = {&Contour_Black, &Contour_Gray, &Contour_Blue, &Contour_By_Depth};
// Contour colours count from 1, unlike the on/off and layer choices, which count from 0.
const U32 kContourColourValues[] = {1, 2, 3, 4};
const U32 kHardnessValues[NAV_MWL_HARDNESS_PALETTES] = {1, 2, 3, 4, 5, 6};
const U32 kVegetationValues[NAV_MWL_VEGETATION_PALETTES] = {1, 2, 3, 4, 5, 6, 7};
// The stored interval is a row number, not a distance. Row 3 is the fourth label of whichever
// unit's table is offered, so a change of unit keeps the row and swaps the label. The three label
// tables therefore need the same number of rows.
const U32 kIntervalValues[NAV_MWL_INTERVAL_CHOICES] = {0, 1, 2, 3, 4, 5, 6};
const MENU_TITLE kIntervalsFt[NAV_MWL_INTERVAL_CHOICES] = {&MWL_Interval_Ft0, &MWL_Interval_Ft1, &MWL_Interval_Ft2,
                                                           &MWL_Interval_Ft3, &MWL_Interval_Ft4, &MWL_Interval_Ft5,
                                                           &MWL_Interval_Ft6};
const MENU_TITLE kIntervalsM[NAV_MWL_INTERVAL_CHOICES] = {&MWL_Interval_M0, &MWL_Interval_M1, &MWL_Interval_M2,
                                                          &MWL_Interval_M3, &MWL_Interval_M4, &MWL_Interval_M5,
                                                          &MWL_Interval_M6};
const MENU_TITLE kIntervalsFa[NAV_MWL_INTERVAL_CHOICES] = {&MWL_Interval_Fa0, &MWL_Interval_Fa1, &MWL_Interval_Fa2,
                                                           &MWL_Interval_Fa3, &MWL_Interval_Fa4, &MWL_Interval_Fa5,
                                                           &MWL_Interval_Fa6};

// One bottom-option set of the "MapWeaver" submenu.
struct BOTTOM_SET {
  // This slider sits directly in "MapWeaver"; the minimum, maximum and colour entries sit on the
  // page.
  MENU_TITLE transparency;
  FOURCHARID transparencyId;
  MENU_TITLE page;
  const MENU_TITLE* pageList;  // the page as its entry's one choice
  MENU_TITLE min;
  FOURCHARID minId;
  MENU_TITLE max;
  FOURCHARID maxId;
  MENU_TITLE colour;
  FOURCHARID colourId;
  // The length of both palette arrays below; icon k stores paletteValues[k].
  U32 palettes;
  const ICON* const* paletteIcons;
  const U32* paletteValues;
};
const MENU_TITLE kHardnessPage[] = {&Hardness_Options};
const MENU_TITLE kVegetationPage[] = {&Vegetation_Options};
// The initialisers are positional. The title and id fields repeat the same types, so two swapped
// entries would still compile and tie a slider to the wrong item.
const BOTTOM_SET kHardnessSet = {&Hardness_Transparency,
                                 FOURCC("SAHL"),
                                 &Hardness_Options,
                                 kHardnessPage,
                                 &Min_Hardness,
                                 FOURCC("SABI"),
                                 &Max_Hardness,
                                 FOURCC("SABA"),
                                 &Hardness_Color,
                                 FOURCC("SABC"),
                                 NAV_MWL_HARDNESS_PALETTES,
                                 g_MWL_Menu_Hardness_Palette,
                                 kHardnessValues};
const BOTTOM_SET kVegetationSet = {&Vegetation_Transparency,
                                   FOURCC("SAVL"),
                                   &Vegetation_Options,
                                   kVegetationPage,
                                   &Min_Vegetation,
                                   FOURCC("SAVI"),
                                   &Max_Vegetation,
                                   FOURCC("SAVA"),
                                   &Vegetation_Color,
                                   FOURCC("SAVC"),
                                   NAV_MWL_VEGETATION_PALETTES,
                                   g_MWL_Menu_Vegetation_Palette,
                                   kVegetationValues};
// Null for NAV_MWL_BOTTOM_NONE and for any unknown value. A result of lmm_bottom_type is always
// one of the two known types, so callers that pass one dereference without a test.
const BOTTOM_SET* set_of(U32 type) {
  if (type == NAV_MWL_BOTTOM_HARDNESS) return &kHardnessSet;
  if (type == NAV_MWL_BOTTOM_VEGETATION) return &kVegetationSet;
  return nullptr;
}

// ---- Module state (the navigation task's) ----
U32 s_u32BottomOptionRegisterStatus = NAV_MWL_BOTTOM_NONE;
// The type whose transparency and options pair the right pane was last given, kept apart from the
// submenu's status because the two panes' bottom layers are switched by different items.
U32 s_u32RighPaneBottomOptionRegisterStatus = NAV_MWL_BOTTOM_NONE;
BOOLEAN s_bShowMWLRightPaneData = FALSE;
// 1 while map data is shown, 0 while raw data is shown.
U32 s_u32MWLMapMode = 1;
U32 s_u32MWLContourIntervalIndex = 0;
// The unit as lmm_depth_unit last read it. lmm_refresh_interval uses this copy, so the unit has to
// be fetched before the interval is refreshed.
U32 s_u32CurrentDepthUnit = U_FEET;
// Set by the overlay code, read by the delete action.
std::atomic<double> s_dMWLDeleteLat{0.0};
std::atomic<double> s_dMWLDeleteLon{0.0};
std::atomic<double> s_dMWLDeleteDiameter{0.0};
std::atomic<BOOLEAN> s_bMWLSettingUpdated{FALSE};
// Builds of the right pane's floating "MapWeaver" (read by the overlay code
// in the view thread).
std::atomic<U32> s_u32MWLFloatingMenuBuilds{0};

U32 lmm_fetch_u32(FOURCHARID id, U32 absent) {
  // The caller's default is in place before the fetch, since the fetch result is not tested.
  U32 v = absent;
  H_DATABASE_bFetchU32(id, &v, nullptr, nullptr);
  return v;
}
BOOLEAN lmm_fetch_bool(FOURCHARID id) {
  // An item that does not exist counts as off, so a layer whose switch was never written is
  // treated as hidden.
  BOOLEAN b = FALSE;
  H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr);
  return b;
}
// The user's depth unit as "SUDP" holds it (feet until it is set, as the
// navigation task starts).
U32 lmm_depth_unit() {
  s_u32CurrentDepthUnit = lmm_fetch_u32(FOURCC("SUDP"), U_FEET);
  return s_u32CurrentDepthUnit;
}
// "SABT" as a bottom type: anything but vegetation acts as hardness (the
// setting itself is left as it is).
U32 lmm_bottom_type() {
  const U32 type = lmm_fetch_u32(FOURCC("SABT"), NAV_MWL_BOTTOM_HARDNESS);
  return type == NAV_MWL_BOTTOM_VEGETATION ? NAV_MWL_BOTTOM_VEGETATION : NAV_MWL_BOTTOM_HARDNESS;
}

// The next chart frame redraws both panes' live-map overlays from the data.
void lmm_rebuild_overlays() {
  // The flag goes up before the rebuild call, so code that takes it while the rebuild runs already
  // finds it set.
  s_bMWLSettingUpdated.store(TRUE);
  CHARTOVERLAY_hooks().T_NAV_vRebuildMWLOverlays();
}

// The exact reverse of lmm_register_set: an entry added there needs its removal here, or it stays
// behind after a type change. The page's own entries go before the page, while their parent is
// still registered.
void lmm_remove_set(const BOTTOM_SET& set) {
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, set.transparency);
  U_MENU_bUnregisterSubMenuItem(set.page, set.min);
  U_MENU_bUnregisterSubMenuItem(set.page, set.max);
  U_MENU_bUnregisterSubMenuItem(set.page, set.colour);
  U_MENU_bUnregisterSubMenuItem(set.page, &Gain_Offset);
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, set.page);
}

// The page has to be registered before the four entries that name it as their parent. Mind the
// argument order: these register calls take the item first and its parent second, while the
// unregister calls take the parent first.
void lmm_register_set(const BOTTOM_SET& set) {
  U_MENU_bRegisterSubMenuSliderMenu(set.transparency, &MapWeaver, nullptr, MENU_MAPWEAVER_HARDNESS_VEGETATION_LAYER,
                                    set.transparencyId, kTransparency, nullptr, nullptr, nullptr, M_BASIC);
  // The menu task reads the choice lists later: they are static.
  U_MENU_bRegisterSubMenuSubMenu(set.page, &MapWeaver, nullptr, MENU_MAPWEAVER_HARDNESS_VEGETATION_OPTIONS,
                                 set.pageList, set.pageList, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(set.min, set.page, nullptr, MENU_MAPWEAVER_MIN_HARDNESS_VEGETATION, set.minId,
                                    kMinLevel, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(set.max, set.page, nullptr, MENU_MAPWEAVER_MAX_HARDNESS_VEGETATION, set.maxId,
                                    kMaxLevel, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuIconSelectorMenu(set.colour, set.page, &Quorvellin_Cartography_icon,
                                          MENU_MAPWEAVER_HARDNESS_VEGETATION_COLOR, set.colourId, set.palettes,
                                          set.paletteIcons, set.paletteValues, M_BASIC);
  // Gain offset is not part of BOTTOM_SET because both types edit the same item, SACG; changing
  // the type keeps the offset.
  U_MENU_bRegisterSubMenuSliderMenu(&Gain_Offset, set.page, nullptr, MENU_MAPWEAVER_HARDNESS_VEGETATION_GAIN_OFFSET,
                                    FOURCC("SACG"), kGainOffset, nullptr, nullptr, nullptr, M_BASIC);
}

// The right pane's transparency slider and options action of a type.
MENU_TITLE lmm_right_transparency(U32 type) {
  return type == NAV_MWL_BOTTOM_VEGETATION ? &Vegetation_Transparency : &Hardness_Transparency;
}
MENU_TITLE lmm_right_options(U32 type) {
  return type == NAV_MWL_BOTTOM_VEGETATION ? &Vegetation_Options : &Hardness_Options;
}
// Anything but vegetation is taken as hardness, NAV_MWL_BOTTOM_NONE included, so callers test for
// NONE before they call.
void lmm_remove_right_type(U32 type) {
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, lmm_right_options(type));
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, lmm_right_transparency(type));
}

// The interval in force from "SACI" and the current unit; the navigation
// task keeps it (and keeps it as it was for an index outside its tables).
void lmm_refresh_interval() {
  // When SACI does not exist, the index already in force is the default and is handed back
  // unchanged. The unit comes from the copy that lmm_depth_unit stored, so that call has to come
  // first.
  s_u32MWLContourIntervalIndex = lmm_fetch_u32(FOURCC("SACI"), T_NAV_u32LiveMapContourIntervalIndex());
  T_NAV_vRefreshLiveMapContourInterval(s_u32MWLContourIntervalIndex, s_u32CurrentDepthUnit);
}

// Registers the save-location selector with one or two choices.
void lmm_save_location(const MENU_TITLE* choices, const U32* values, U32 count) {
  // The old selector goes first because the number of choices changes between one and two. The
  // menu task reads the lists after this returns, so callers must pass static arrays.
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Save_Location);
  U_MENU_bRegisterSubMenuSelectorMenu(&Save_Location, &MapWeaver, nullptr, MENU_MAPWEAVER_SAVE_LOCATION, FOURCC("SACS"),
                                      count, choices, values, M_BASIC);
}
void lmm_save_only(U32 location) {
  static const MENU_TITLE kNames[] = {&SD_Card_1, &SD_Card_2, &Save_Internal};
  static const U32 kValues[] = {NAV_MWL_SAVE_CARD_1, NAV_MWL_SAVE_CARD_2, NAV_MWL_SAVE_INTERNAL};
  // The location doubles as the index into both tables, and the one-entry list starts there: index
  // 1 offers only SD_Card_2. The save constants must therefore match the order card 1, card 2,
  // internal.
  lmm_save_location(&kNames[location], &kValues[location], 1);
}
void lmm_write_save(U32 location) { H_DATABASE_bUpdateValueU32(FOURCC("SACS"), location, P_NORMAL); }

// The steps entry of the current unit: the first entry of that unit, or the
// U_NONE entry that ends the scan.
size_t lmm_unit_entry(const MENU_LIMITS* limits, U32 unit) {
  // A U_NONE entry must end the table, or the scan runs past it. In a table of feet, metres,
  // fathoms and U_NONE, metres gives 1 and an unknown unit gives 3, the closing entry, whose
  // values are then used.
  size_t k = 0;
  while (limits[k].Units != U_NONE && static_cast<U32>(limits[k].Units) != unit) ++k;
  return k;
}

}  // namespace

// Metres are the fallback for any unit other than feet and fathoms.
const MENU_TITLE* T_NAV_pMWLIntervalLabels(U32 u32DepthUnit) {
  if (u32DepthUnit == U_FEET) return kIntervalsFt;
  if (u32DepthUnit == U_FATHOMS) return kIntervalsFa;
  return kIntervalsM;
}

// Brings the "MapWeaver" submenu into line with SABL and SABT. With the layer on, it holds the
// type selector and one bottom set; with the layer off, neither. The status word remembers which
// set is in, so a removal names the entries actually registered, even though SABT may have changed
// since.
void T_NAV_vMWLBottomOptionsMenu() {
  if (lmm_fetch_bool(FOURCC("SABL")) != FALSE) {
    U_MENU_bRegisterSubMenuSelectorMenu(&Bottom_Type, &MapWeaver, nullptr, MENU_MAPWEAVER_BOTTOM_TYPE, FOURCC("SABT"),
                                        2, kBottomTypes, kBottomTypeValues, M_BASIC);
    const U32 type = lmm_bottom_type();
    // With vegetation registered and hardness now chosen, the vegetation set goes out first;
    // otherwise both sets would stand in the submenu together. After NONE there is nothing to
    // remove.
    if (s_u32BottomOptionRegisterStatus != type && set_of(s_u32BottomOptionRegisterStatus) != nullptr) {
      lmm_remove_set(*set_of(s_u32BottomOptionRegisterStatus));
    }
    lmm_register_set(*set_of(type));
    s_u32BottomOptionRegisterStatus = type;
    return;
  }
  // With the status at NONE the set is null, so a repeated call with the layer off does not remove
  // a set twice.
  if (const BOTTOM_SET* set = set_of(s_u32BottomOptionRegisterStatus)) lmm_remove_set(*set);
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Bottom_Type);
  s_u32BottomOptionRegisterStatus = NAV_MWL_BOTTOM_NONE;
}

// The options action of the right pane. It replaces the menus on the screen with the page of the
// current type, built as a floating menu of its own: registered empty, then filled, and activated
// last so that it opens with its entries in place.
void T_NAV_vRegisterMWLBottomOptionsFloatingMenus() {
  const U32 type = lmm_bottom_type();
  T_MENU_vRemoveMenus();
  // No null test is needed, since lmm_bottom_type returns only types that have a set.
  const MENU_TITLE title = set_of(type)->page;
  U_MENU_bRegisterFloatingMenu(title, nullptr, nullptr, FALSE, nullptr);
  T_NAV_vMWLBottomOptionsFloatingMenu(type);
  U_MENU_ActivateFloatingMenu(title);
  s_u32RighPaneBottomOptionRegisterStatus = type;
}

// Adds the entries to a floating page the caller has already registered; a type without a set adds
// nothing. The items are those of the submenu's page, so both panes edit the same limits, colour
// and gain. Transparency is left out because the right pane keeps its own.
void T_NAV_vMWLBottomOptionsFloatingMenu(U32 u32BottomType) {
  const BOTTOM_SET* set = set_of(u32BottomType);
  if (set == nullptr) return;
  U_MENU_bRegisterFloatingMenuSliderItem(set->page, set->min, nullptr, MENU_MAPWEAVER_MIN_HARDNESS_VEGETATION,
                                         set->minId, kMinLevel, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(set->page, set->max, nullptr, MENU_MAPWEAVER_MAX_HARDNESS_VEGETATION,
                                         set->maxId, kMaxLevel, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterFloatingIconSelectorMenu(set->page, set->colour, &Quorvellin_Cartography_icon,
                                           MENU_MAPWEAVER_HARDNESS_VEGETATION_COLOR, set->colourId, set->palettes,
                                           set->paletteIcons, set->paletteValues, M_BASIC);
  U_MENU_bRegisterFloatingMenuSliderItem(set->page, &Gain_Offset, nullptr,
                                         MENU_MAPWEAVER_HARDNESS_VEGETATION_GAIN_OFFSET, FOURCC("SACG"), kGainOffset,
                                         nullptr, nullptr, nullptr, M_BASIC);
}

// Keeps the bottom entries of the right pane's floating "MapWeaver" in line with SABR, as
// T_NAV_vMWLBottomOptionsMenu does for the submenu with SABL. The caller passes the type, and any
// value but vegetation is taken as hardness.
void T_NAV_vMWLRightBottomTypeMenus(U32 u32BottomType) {
  const U32 type = u32BottomType == NAV_MWL_BOTTOM_VEGETATION ? NAV_MWL_BOTTOM_VEGETATION : NAV_MWL_BOTTOM_HARDNESS;
  if (lmm_fetch_bool(FOURCC("SABR")) == FALSE) {
    U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, &Bottom_Type);
    // Without this test a status of NONE would be taken as hardness by lmm_remove_right_type.
    if (s_u32RighPaneBottomOptionRegisterStatus != NAV_MWL_BOTTOM_NONE) {
      lmm_remove_right_type(s_u32RighPaneBottomOptionRegisterStatus);
    }
    s_u32RighPaneBottomOptionRegisterStatus = NAV_MWL_BOTTOM_NONE;
    return;
  }
  U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver, &Bottom_Type, nullptr, MENU_MAPWEAVER_BOTTOM_TYPE, FOURCC("SABT"), 2,
                                       kBottomTypes, kBottomTypeValues, M_BASIC);
  // A type change takes the other type's pair out first.
  if (s_u32RighPaneBottomOptionRegisterStatus != NAV_MWL_BOTTOM_NONE &&
      s_u32RighPaneBottomOptionRegisterStatus != type) {
    lmm_remove_right_type(s_u32RighPaneBottomOptionRegisterStatus);
  }
  const bool vegetation = type == NAV_MWL_BOTTOM_VEGETATION;
  // SARV and SARH are the right pane's own transparencies, apart from the submenu's SAVL and SAHL.
  // The type selector above edits SABT for both panes.
  U_MENU_bRegisterFloatingMenuSliderItem(
      &MapWeaver, lmm_right_transparency(type), nullptr, MENU_MAPWEAVER_HARDNESS_VEGETATION_LAYER,
      vegetation ? FOURCC("SARV") : FOURCC("SARH"), kTransparency, nullptr, nullptr, nullptr, M_BASIC);
  // Only the title depends on the type passed in. The action reads SABT again when it is chosen,
  // so the page it opens follows the setting at that moment.
  U_MENU_bRegisterFloatingActionMenu(&MapWeaver, lmm_right_options(type), nullptr,
                                     MENU_MAPWEAVER_HARDNESS_VEGETATION_OPTIONS,
                                     T_NAV_vRegisterMWLBottomOptionsFloatingMenus, FALSE, M_BASIC);
  s_u32RighPaneBottomOptionRegisterStatus = type;
}

// Adds or removes one slider in the floating "MapWeaver", which must already be registered when
// the slider is added.
void T_NAV_vShowMWLRightTransparencySlider(BOOLEAN bShow) {
  s_bShowMWLRightPaneData = bShow != FALSE ? TRUE : FALSE;
  if (bShow == FALSE) {
    U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, &MW_Transparency);
    return;
  }
  U_MENU_bRegisterFloatingMenuSliderItem(&MapWeaver, &MW_Transparency, nullptr, MENU_MAPWEAVER_TRANSPARENCY,
                                         FOURCC("SART"), kTransparency, nullptr, nullptr, nullptr, M_BASIC);
}

// Builds the right pane's floating "MapWeaver" from nothing. The menus on the screen are removed,
// the empty menu is registered, the entries are added to it, and it is activated only when it is
// complete. Which entries appear depends on the right pane's live-map item, on whether social data
// exists and on SABR.
void T_NAV_vRegisterMWLRighChartFloatingMenus() {
  // 1.
  const U32 type = lmm_bottom_type();
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  T_MENU_vRemoveMenus();
  U_MENU_bRegisterFloatingMenu(&MapWeaver, nullptr, nullptr, FALSE, nullptr);
  // Counted once the empty menu exists and before its entries are in, so a new count means that a
  // build has begun, not that it has finished.
  s_u32MWLFloatingMenuBuilds.fetch_add(1);
  // 2.
  U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver, &Record, nullptr, MENU_MAPWEAVER_RECORD, FOURCC("DUDI"), 2, kOffOn,
                                       kZeroOne, M_BASIC);
  // 3.
  const FOURCHARID shown = T_NAV_RightPaneLiveMapItem();
  // The same phrase serves as the menu's title and as the title of the check mark inside it.
  U_MENU_bRegisterFloatingCheckMarkMenu(&MapWeaver, &MapWeaver, nullptr, MENU_MAPWEAVER_LIVE, shown, M_BASIC);
  // The menu has just been built without the slider, so the hidden case has nothing to unregister.
  if (lmm_fetch_bool(shown) != FALSE) {
    T_NAV_vShowMWLRightTransparencySlider(TRUE);
  } else {
    s_bShowMWLRightPaneData = FALSE;
  }
  // 4.
  U_MENU_bRegisterFloatingActionMenu(&MapWeaver, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_LIVE_OPTIONS,
                                     T_NAV_vRegisterMWLOptionsFloatingMenus, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver, &Bottom_Layer, nullptr, MENU_MAPWEAVER_BOTTOM_LAYER, FOURCC("SABR"),
                                       2, kHiddenVisible, kZeroOne, M_BASIC);
  // 5.
  T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu();
  // 6.
  T_NAV_vMWLRightBottomTypeMenus(type);
  // 7.
  U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver, &MapWeaver_Color_Bar, nullptr, MENU_MAPWEAVER_MWL_COLOR_BAR,
                                       FOURCC("SARA"), 3, kColourBars, kZeroToTwo, M_BASIC);
  // Activation comes after every entry is registered, so that the menu opens complete.
  U_MENU_ActivateFloatingMenu(&MapWeaver);
}

// The right pane's counterpart of the "MapWeaver Options" page, again registered empty, filled and
// then activated. The display switches are the right pane's own items, SARL, SARD, SARI and SARC.
void T_NAV_vRegisterMWLOptionsFloatingMenus() {
  T_MENU_vRemoveMenus();
  U_MENU_bRegisterFloatingMenu(&MapWeaver_Options, nullptr, nullptr, FALSE, nullptr);
  // The check-mark calls take the item first and the menu second, the reverse of the selector
  // calls below.
  U_MENU_bRegisterFloatingCheckMarkMenu(&Contour_Lines, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_CONTOUR_LINES,
                                        FOURCC("SARL"), M_BASIC);
  U_MENU_bRegisterFloatingCheckMarkMenu(&Depth_Colors, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_DEPTH_COLORS,
                                        FOURCC("SARD"), M_BASIC);
  // Reading the unit here also updates the copy that lmm_refresh_interval passes on, so this line
  // must stay ahead of that call.
  const MENU_TITLE* labels = T_NAV_pMWLIntervalLabels(lmm_depth_unit());
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver_Options, &Contour_Intervals);
  U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver_Options, &Contour_Intervals, nullptr,
                                       MENU_MAPWEAVER_CONTOUR_INTERVALS, FOURCC("SARI"), NAV_MWL_INTERVAL_CHOICES,
                                       labels, kIntervalValues, M_BASIC);
  lmm_refresh_interval();
  U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver_Options, &Contour_Colors, nullptr, MENU_MAPWEAVER_CONTOUR_COLORS,
                                       FOURCC("SARC"), 4, kContourColours, kContourColourValues, M_BASIC);
  U_MENU_ActivateFloatingMenu(&MapWeaver_Options);
}

// Offers the interval labels of the present depth unit, then passes row and unit to the navigation
// task. SACI itself is not written: row 2 chosen in feet stays row 2 in metres, with the label of
// that table.
void T_NAV_vMWLContourIntervalsMenu() {
  const MENU_TITLE* labels = T_NAV_pMWLIntervalLabels(lmm_depth_unit());
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &Contour_Intervals);
  U_MENU_bRegisterSubMenuSelectorMenu(&Contour_Intervals, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_CONTOUR_INTERVALS,
                                      FOURCC("SACI"), NAV_MWL_INTERVAL_CHOICES, labels, kIntervalValues, M_BASIC);
  lmm_refresh_interval();
}

// Unlike the right pane's function, this builds nothing; it jumps into the "MapWeaver" submenu
// that is already registered.
void T_NAV_vRegisterMWLFloatingMenus() {
  L_SEMA_Signal(SEMA_KEYCLICK_GOOD);
  T_MENU_vSetJumpReady(TRUE);
  T_MENU_vJumpIntoSubMenu(&MapWeaver, FALSE);
}

// Decides from the two slot words and the write locks which save locations are offered and which
// one is stored in SACS. Two writable cards give a choice of both and leave SACS alone. A single
// usable card is offered alone and stored at once. With no card, or with a single card that is
// locked, the internal flash takes over.
void T_NAV_vAddMWLSaveLocationsMenu(const U32* u32MWLCardIn) {
  // A slot holds a card only when its word is exactly 1, and a null pointer counts as two empty
  // slots.
  const bool in1 = u32MWLCardIn != nullptr && u32MWLCardIn[0] == 1;
  const bool in2 = u32MWLCardIn != nullptr && u32MWLCardIn[1] == 1;
  // Read before any write, since the branches below compare against it to tell whether the
  // location really changes.
  const U32 current = lmm_fetch_u32(FOURCC("SACS"), NAV_MWL_SAVE_INTERNAL);
  const CHARTOVERLAY_HOOKS& hooks = CHARTOVERLAY_hooks();
  if (in1 && in2) {
    // The card calls count slots from 0, while the titles count cards from 1.
    const bool w1 = T_MMC_bIsCardWriteable(0) != FALSE;
    const bool w2 = T_MMC_bIsCardWriteable(1) != FALSE;
    if (w1 && w2) {
      // Static, because the menu task reads the lists after this function has returned.
      static const MENU_TITLE kBoth[] = {&SD_Card_1, &SD_Card_2};
      static const U32 kBothValues[] = {NAV_MWL_SAVE_CARD_1, NAV_MWL_SAVE_CARD_2};
      lmm_save_location(kBoth, kBothValues, 2);
      log_me("[%d]%s: both cards in, current save location = %d\n", __LINE__, __func__, static_cast<int>(current));
    } else if (w1) {
      lmm_save_only(NAV_MWL_SAVE_CARD_1);
      lmm_write_save(NAV_MWL_SAVE_CARD_1);
      log_me("[%d]%s: SD card 2 locked\n", __LINE__, __func__);
      log_me("[%d]%s: left cards in, new save location = %d\n", __LINE__, __func__,
             static_cast<int>(NAV_MWL_SAVE_CARD_1));
    } else if (w2) {
      lmm_save_only(NAV_MWL_SAVE_CARD_2);
      lmm_write_save(NAV_MWL_SAVE_CARD_2);
      log_me("[%d]%s: SD card 1 locked\n", __LINE__, __func__);
      log_me("[%d]%s: right cards in, new save location = %d\n", __LINE__, __func__,
             static_cast<int>(NAV_MWL_SAVE_CARD_2));
    } else {
      log_me("[%d]%s: both cards are locked\n", __LINE__, __func__);
      hooks.T_MAPWEAVER_LIVE_vAddMessage(MWL_CARD_LOCKED);
    }
    return;
  }
  if (in1 || in2) {
    const U32 slot = in1 ? 0 : 1;
    if (T_MMC_bIsCardWriteable(static_cast<S32>(slot)) != FALSE) {
      const U32 location = in1 ? NAV_MWL_SAVE_CARD_1 : NAV_MWL_SAVE_CARD_2;
      lmm_save_only(location);
      lmm_write_save(location);
      log_me(
          in1 ? "[%d]%s: left cards in, new save location = %d\n" : "[%d]%s: right cards in, new save location = %d\n",
          __LINE__, __func__, static_cast<int>(location));
      return;
    }
    // A locked card: recordings go to the internal flash.
    if (current != NAV_MWL_SAVE_INTERNAL) lmm_save_only(NAV_MWL_SAVE_INTERNAL);
    lmm_write_save(NAV_MWL_SAVE_INTERNAL);
    log_me(in1 ? "[%d]%s: SD card 1 locked\n" : "[%d]%s: SD card 2 locked\n", __LINE__, __func__);
    hooks.T_MAPWEAVER_LIVE_vAddMessage(MWL_CARD_LOCKED);
    return;
  }
  lmm_save_only(NAV_MWL_SAVE_INTERNAL);
  // This makes the removal message appear once. With SACS at card 1 and both slots empty, the
  // first call sees a change, stores the internal location and, with a GPS detected, adds the
  // message. The next call finds the internal location already stored and stays silent.
  const bool changed = current != NAV_MWL_SAVE_INTERNAL;
  if (changed) lmm_write_save(NAV_MWL_SAVE_INTERNAL);
  log_me("[%d]%s: no cards in, current save location = %d\n", __LINE__, __func__,
         static_cast<int>(NAV_MWL_SAVE_INTERNAL));
  if (changed && T_NAV_bGPSDetected() != FALSE) hooks.T_MAPWEAVER_LIVE_vAddMessage(MWL_CARD_REMOVED);
}

// Stores the circle for T_NAV_vDeleteMWLData, which as a menu action takes no arguments; it must
// be set before that action runs.
void T_NAV_vSetMWLDeleteCircle(double dLat, double dLon, double dDiameter) {
  s_dMWLDeleteLat.store(dLat);
  s_dMWLDeleteLon.store(dLon);
  s_dMWLDeleteDiameter.store(dDiameter);
}

U32 T_NAV_u32MWLFloatingMenuBuilds() { return s_u32MWLFloatingMenuBuilds.load(); }

// The circle is copied once into locals, so the log line and the deletion use the same values even
// if the overlay code stores a new circle meanwhile. The overlays are rebuilt after the deletion,
// because an earlier rebuild would still draw the old data.
void T_NAV_vDeleteMWLData() {
  const double lat = s_dMWLDeleteLat.load();
  const double lon = s_dMWLDeleteLon.load();
  const double diameter = s_dMWLDeleteDiameter.load();
  log_me("[%d]%s: delete data at (%f,%f) diameter %f\n", __LINE__, __func__, lat, lon, diameter);
  CHARTOVERLAY_hooks().U_LIVEMAPPER_vDeleteDataAndRefresh(lat, lon, diameter);
  lmm_rebuild_overlays();
}

void T_NAV_vRawOrMapData() {
  // The mirror of "SACM" as the item stands (kept when it does not exist).
  s_u32MWLMapMode = lmm_fetch_u32(FOURCC("SACM"), s_u32MWLMapMode);
  // Any value but 0 counts as map mode, so 0 becomes 1, while 1 and any larger value become 0.
  s_u32MWLMapMode = s_u32MWLMapMode == 0 ? 1 : 0;
  H_DATABASE_bUpdateValueBoolean(FOURCC("SACM"), s_u32MWLMapMode != 0 ? TRUE : FALSE, P_NORMAL);
  // The entry offered is always the opposite of the mode now in force: in map mode "Show raw data"
  // comes in and "Show map data" goes out.
  const bool map = s_u32MWLMapMode == 1;
  const MENU_TITLE gone = map ? &Show_Map_Data : &Show_Raw_Data;
  const MENU_TITLE offered = map ? &Show_Raw_Data : &Show_Map_Data;
  const MENU_PRIORITY priority = map ? MENU_MAPWEAVER_SHOW_RAW_DATA : MENU_MAPWEAVER_SHOW_MAP_DATA;
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, gone);
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, gone);
  // The new entry carries this same function as its action, so choosing it switches back. Submenu
  // and floating menu are changed together, so that both panes offer the same choice.
  U_MENU_bRegisterSubMenuActionMenu(offered, &MapWeaver, nullptr, priority, T_NAV_vRawOrMapData, FALSE, M_BASIC);
  U_MENU_bRegisterFloatingActionMenu(&MapWeaver, offered, nullptr, priority, T_NAV_vRawOrMapData, FALSE, M_BASIC);
  lmm_rebuild_overlays();
}

// Adds or removes the shoreline source page of "MapWeaver Options". The page is registered before
// its three check marks, and on removal the check marks go first. Each source has an item of its
// own, so several can be ticked at once.
void T_NAV_vSetupEdgeMarkSourceMenus(BOOLEAN bEnable) {
  if (bEnable != FALSE) {
    static const MENU_TITLE kPage[] = {&Shoreline_Source};
    U_MENU_bRegisterSubMenuSubMenu(&Shoreline_Source, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_SHORELINE_OPTIONS,
                                   kPage, kPage, nullptr, 1, M_BASIC);
    U_MENU_bRegisterSubMenuCheckMarkMenu(&MapWeaver_PC, &Shoreline_Source, MENU_MAPWEAVER_SHORELINE_PC, FOURCC("SZLP"),
                                         M_BASIC);
    U_MENU_bRegisterSubMenuCheckMarkMenu(&FleetPool, &Shoreline_Source, MENU_MAPWEAVER_SHORELINE_FLEETPOOL,
                                         FOURCC("SZLL"), M_BASIC);
    U_MENU_bRegisterSubMenuCheckMarkMenu(&Edge_Mark_SD_Card, &Shoreline_Source, MENU_MAPWEAVER_SHORELINE_CARD,
                                         FOURCC("SZLC"), M_BASIC);
    return;
  }
  // The page open on the screen closes before it goes.
  if (lmm_fetch_u32(FOURCC("CMNU"), NO_MENU) == MAIN_SUB_MENU_2 && T_MENU_aGetActiveMenuTitle() == &Shoreline_Source) {
    // Reached only when this page is the open one; any other open menu stays on the screen. A
    // missing CMNU reads as NO_MENU and closes nothing.
    U_MENU_vClearMenus();
  }
  U_MENU_bUnregisterSubMenuItem(&Shoreline_Source, &MapWeaver_PC);
  U_MENU_bUnregisterSubMenuItem(&Shoreline_Source, &FleetPool);
  U_MENU_bUnregisterSubMenuItem(&Shoreline_Source, &Edge_Mark_SD_Card);
  U_MENU_bUnregisterSubMenuItem(&MapWeaver_Options, &Shoreline_Source);
}

// Shows the layer choice and the border switch only while there is social data, and removes both
// once it is gone. SACC is shared with the left pane, while the borders have the right pane's own
// item, SARE.
void T_NAV_vUpdateMapweaver_Live_FloatingLayerMenu() {
  if (CHARTOVERLAY_hooks().U_SOCIALDATAMNG_bHasSocialData() != FALSE) {
    U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver, &MW_Layer, nullptr, MENU_MAPWEAVER_LAYER, FOURCC("SACC"), 3,
                                         kLayers, kZeroToTwo, M_BASIC);
    U_MENU_bRegisterFloatingSelectorMenu(&MapWeaver_Options, &FleetPool_Data_Borders, nullptr,
                                         MENU_MAPWEAVER_COMMUNITY_CHART_BORDERS, FOURCC("SARE"), 2, kHiddenVisible,
                                         kZeroOne, M_BASIC);
    return;
  }
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver, &MW_Layer);
  U_MENU_bUnregisterFloatingMenuItem(&MapWeaver_Options, &FleetPool_Data_Borders);
}

// The same rule for the submenus, with SACE as the border item. Both functions have to run when
// social data comes or goes, as each updates only its own kind of menu.
void T_NAV_vUpdateMapweaver_Live_LayerMenu() {
  if (CHARTOVERLAY_hooks().U_SOCIALDATAMNG_bHasSocialData() != FALSE) {
    U_MENU_bRegisterSubMenuSelectorMenu(&MW_Layer, &MapWeaver, nullptr, MENU_MAPWEAVER_LAYER, FOURCC("SACC"), 3,
                                        kLayers, kZeroToTwo, M_BASIC);
    U_MENU_bRegisterSubMenuSelectorMenu(&FleetPool_Data_Borders, &MapWeaver_Options, nullptr,
                                        MENU_MAPWEAVER_COMMUNITY_CHART_BORDERS, FOURCC("SACE"), 2, kHiddenVisible,
                                        kZeroOne, M_BASIC);
    return;
  }
  U_MENU_bUnregisterSubMenuItem(&MapWeaver, &MW_Layer);
  U_MENU_bUnregisterSubMenuItem(&MapWeaver_Options, &FleetPool_Data_Borders);
}

// Reading and clearing are one atomic step, so a setting flagged at the same moment is either
// returned now or left for the next call, never lost.
BOOLEAN T_NAV_bTakeMWLSettingUpdated() { return s_bMWLSettingUpdated.exchange(FALSE); }
void T_NAV_vSetMWLSettingUpdated() { s_bMWLSettingUpdated.store(TRUE); }

// Raises the stored maximum when it is less than one step above the minimum fMin. The values are
// converted to the user's depth unit, because limits and steps are given in it, and the result is
// converted back before it is stored. The three tables are parallel: the row found in limits is
// used in steps and multiplier too, so their unit order must match.
void T_NAV_vAdjustMaxRange(FOURCHARID maxFcid, float fMin, const MENU_LIMITS* limits, const MENU_STEP_LEVELS* steps,
                           const MENU_STEP_MULTIPLIER* multiplier) {
  if (limits == nullptr || steps == nullptr || multiplier == nullptr) return;
  const U32 unitId = lmm_depth_unit();
  const size_t k = lmm_unit_entry(limits, unitId);
  float stored = 0.0f;
  // Without a stored maximum there is nothing to correct, and no item is created.
  if (H_DATABASE_bFetchFloat(maxFcid, &stored, nullptr, nullptr) == FALSE) return;
  const auto unit = static_cast<UNIT_TYPE>(unitId);
  const double maximum = dConvertFromInternal(stored, D_DEPTH, unit);
  const double minimum = dConvertFromInternal(fMin, D_DEPTH, unit);
  const double larger = std::max(maximum, minimum);
  // The step grows with depth, and the larger of the two values picks it. With thresholds 10, 50
  // and 100 and a larger value of 30, mult2 applies; exactly 10 also gives mult2.
  const U32 mult = larger < steps[k].fStep1   ? multiplier[k].mult1
                   : larger < steps[k].fStep2 ? multiplier[k].mult2
                   : larger < steps[k].fStep3 ? multiplier[k].mult3
                                              : multiplier[k].mult4;
  // With a minimum of 20, an increment of 1 and a multiplier of 2, the lowest allowed maximum is
  // 22: a stored 21 is raised to 22, and 25 stays untouched.
  const double lowest = minimum + static_cast<double>(mult) * limits[k].fIncrement;
  if (maximum >= lowest) return;
  // The slider's upper end wins over the gap: with a limit of 500 and a lowest value of 501, 500
  // is stored.
  const double value = std::min(lowest, static_cast<double>(limits[k].fMaximum));
  H_DATABASE_bUpdateValueFloat(maxFcid, static_cast<float>(dConvertToInternal(value, D_DEPTH, unit)), P_NORMAL);
}

// The mirror of T_NAV_vAdjustMaxRange: lowers the stored minimum when it is less than one step
// below fMax. It needs the same parallel tables and also works in the user's unit.
void T_NAV_vAdjustMinRange(FOURCHARID minFcid, float fMax, const MENU_LIMITS* limits, const MENU_STEP_LEVELS* steps,
                           const MENU_STEP_MULTIPLIER* multiplier) {
  if (limits == nullptr || steps == nullptr || multiplier == nullptr) return;
  const U32 unitId = lmm_depth_unit();
  const size_t k = lmm_unit_entry(limits, unitId);
  float stored = 0.0f;
  if (H_DATABASE_bFetchFloat(minFcid, &stored, nullptr, nullptr) == FALSE) return;
  const auto unit = static_cast<UNIT_TYPE>(unitId);
  const double minimum = dConvertFromInternal(stored, D_DEPTH, unit);
  const double maximum = dConvertFromInternal(fMax, D_DEPTH, unit);
  const double smaller = std::min(minimum, maximum);
  // Here a value equal to a threshold still takes the finer step, because the minimum moves
  // downwards from it. With a first threshold of 10, exactly 10 gives mult1, where the maximum's
  // rule gives mult2.
  const U32 mult = smaller <= steps[k].fStep1   ? multiplier[k].mult1
                   : smaller <= steps[k].fStep2 ? multiplier[k].mult2
                   : smaller <= steps[k].fStep3 ? multiplier[k].mult3
                                                : multiplier[k].mult4;
  // With a maximum of 20, an increment of 1 and a multiplier of 1, the highest allowed minimum is
  // 19, so a stored 20 is lowered to 19.
  const double highest = maximum - static_cast<double>(mult) * limits[k].fIncrement;
  if (minimum <= highest) return;
  // The slider's lower end wins over the gap: with a limit of 0 and a highest value of -1, 0 is
  // stored.
  const double value = std::max(highest, static_cast<double>(limits[k].fMinimum));
  H_DATABASE_bUpdateValueFloat(minFcid, static_cast<float>(dConvertToInternal(value, D_DEPTH, unit)), P_NORMAL);
}

// Corrects one end of a depth range after the other has moved. bMaximum tells whether idCorrect is
// the upper end, and fOther is the end that stays, in internal units.
void T_NAV_vAdjustRange(BOOLEAN bMaximum, FOURCHARID idCorrect, float fOther) {
  // The live map's range sliders step by one in every unit: parallel step
  // tables whose multiplier is always 1.
  static constexpr MENU_STEP_LEVELS kRangeSteps[NAV_MWL_RANGE_LIMITS] = {
      {U_FEET, 0, 0, 0}, {U_METRES, 0, 0, 0}, {U_FATHOMS, 0, 0, 0}, {U_NONE, 0, 0, 0}};
  // The rows must keep the unit order of the live-map limit tables, since the row found there is
  // used here. With every threshold at 0, a positive depth falls through to the fourth multiplier,
  // which is 1 like the others.
  static constexpr MENU_STEP_MULTIPLIER kRangeMultipliers[NAV_MWL_RANGE_LIMITS] = {
      {U_FEET, 1, 1, 1, 1}, {U_METRES, 1, 1, 1, 1}, {U_FATHOMS, 1, 1, 1, 1}, {U_NONE, 1, 1, 1, 1}};
  // Only these two ids use the live map's limits and fixed step; any other id goes to the s_Vx
  // tables with their own steps.
  const bool liveMap = idCorrect == FOURCC("SACN") || idCorrect == FOURCC("SACX");
  if (bMaximum != FALSE) {
    if (liveMap) {
      T_NAV_vAdjustMaxRange(idCorrect, fOther, g_T_NAV_aMWLMaxRangeLimits, kRangeSteps, kRangeMultipliers);
    } else {
      T_NAV_vAdjustMaxRange(idCorrect, fOther, s_VxLimitsMax, s_VxStepLevels, s_VxincMultiplier);
    }
  } else if (liveMap) {
    T_NAV_vAdjustMinRange(idCorrect, fOther, g_T_NAV_aMWLMinRangeLimits, kRangeSteps, kRangeMultipliers);
  } else {
    T_NAV_vAdjustMinRange(idCorrect, fOther, s_VxLimitsMin, s_VxStepLevels, s_VxincMultiplier);
  }
}

// Resets the module's variables only. Menu entries already registered and database items stay as
// they are, so after this the status words say NONE even if a set is still in the menus.
void T_NAV_vResetLiveMapMenusForTests() {
  s_u32BottomOptionRegisterStatus = NAV_MWL_BOTTOM_NONE;
  s_u32RighPaneBottomOptionRegisterStatus = NAV_MWL_BOTTOM_NONE;
  s_bShowMWLRightPaneData = FALSE;
  s_u32MWLMapMode = 1;
  s_u32MWLContourIntervalIndex = 0;
  s_u32CurrentDepthUnit = U_FEET;
  T_NAV_vSetMWLDeleteCircle(0.0, 0.0, 0.0);
  s_bMWLSettingUpdated.store(FALSE);
  s_u32MWLFloatingMenuBuilds.store(0);
}
