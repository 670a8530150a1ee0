// "Chart Objects" and "Depth/Contour Source": switches of the preset in
// "SCCS" deciding which object classes and which depth data the vector
// charts show. A row that hangs on another switch is registered only while
// that switch is on.
#include "chartoverlay/t_nav_chart_objects.h"

#include "chartoverlay/t_nav_chart_presets.h"
#include "runtime/h_database.h"
#include "text/phrases.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"

// Builds and removes the menu rows that switch object classes and depth sources for the preset in
// "SCCS". One constant table drives the "Chart Objects" pages: the setup walks it whole, the
// per-switch update walks it for one letter, and both use the same register and unregister
// helpers. Item ids are formed from the current preset at registration, so rows must be registered
// again after a preset change to be bound to the new preset's items. The switch values live in the
// database, where a row's governing switch is looked up at the moment the row is handled.
const MENU_LIMITS g_T_NAV_aObjectFilterLimits[4] = {
    {U_METRES, 0, 150, 0.25f}, {U_FEET, 0, 500, 1}, {U_FATHOMS, 0, 80, 0.25f}, {U_NONE, 0, 150, 0.25f}};

namespace {

// The three pages and their active flags, handed to the menu task.
const MENU_TITLE aChartObjectsTabs[3] = {&Objects_Navigation, &Objects_Water, &Objects_Land};
// Static storage keeps the pointer passed at registration valid after the setup function returns.
BOOLEAN s_navTabsActive[3] = {TRUE, TRUE, TRUE};

// The values index aChartObjectsTabs, so the two must keep the same order.
enum CHOB_PAGE : U32 { CHOB_NAVIGATION = 0, CHOB_WATER = 1, CHOB_LAND = 2 };

// One row: its page, its item (the family "SY?" or "SZ?" of the preset
// digit), the switch it hangs on (0: none) and whether it is a depth filter
// slider rather than a check mark.
struct CHOB_ROW {
  CHOB_PAGE page;
  MENU_TITLE label;
  // Three letters and the terminator; chob_id supplies the fourth id character.
  char family[4];
  // The lookup fixes the first two letters to "SY", so a switch of the "SZ" family cannot govern a
  // row.
  char cIf;  // third letter of the SY family of the governing switch
  bool bFilter;
  MENU_PRIORITY priority;
};

// A row is bound to its own family but shown by another's switch: with preset 1, "Navaid Labels"
// is bound to SYB1 and registered while SYA1 is on. A new letter in the cIf column also needs a
// navigation-task subscription in T_NAV_vSetChartObjectDefaults, which covers A, G, M and W.
const CHOB_ROW kChobRows[] = {
    {CHOB_NAVIGATION, &Navaids, "SYA", 0, false, MENU_MAPWEAVER_CO_NAVAID},
    {CHOB_NAVIGATION, &Navaid_Labels, "SYB", 'A', false, MENU_MAPWEAVER_CO_NAVAID_LABELS},
    {CHOB_NAVIGATION, &Light_Sectors, "SYI", 'A', false, MENU_MAPWEAVER_CO_LIGHT_SECTORS},
    {CHOB_NAVIGATION, &Light_Descriptions, "SYJ", 'A', false, MENU_MAPWEAVER_CO_LIGHT_DESCRIPTIONS},
    {CHOB_NAVIGATION, &Anchorage, "SYC", 0, false, MENU_MAPWEAVER_CO_ANCHORAGE},
    {CHOB_NAVIGATION, &Caution_and_Routing_Data, "SYD", 0, false, MENU_MAPWEAVER_CO_CAUTION},
    {CHOB_NAVIGATION, &Nautical_Objects, "SYE", 0, false, MENU_MAPWEAVER_CO_NAUTICAL_OBJECTS},
    {CHOB_NAVIGATION, &Tides_and_Currents, "SYF", 0, false, MENU_MAPWEAVER_CO_TIDES_CURRENTS},
    {CHOB_NAVIGATION, &Spot_Soundings, "SYG", 0, false, MENU_MAPWEAVER_CO_SPOT_SOUNDINGS},
    {CHOB_NAVIGATION, &Soundings_Filter, "SYH", 'G', true, MENU_MAPWEAVER_CO_SOUNDINGS_FILTER},
    {CHOB_NAVIGATION, &Oil_Prod_Areas, "SZA", 0, false, MENU_MAPWEAVER_CO_OIL_PRODUCTION_AREAS},
    {CHOB_WATER, &Wrecks, "SYL", 0, false, MENU_MAPWEAVER_CO_WRECKS},
    {CHOB_WATER, &Rocks, "SYM", 0, false, MENU_MAPWEAVER_CO_ROCKS},
    {CHOB_WATER, &Rock_Filter, "SYN", 'M', true, MENU_MAPWEAVER_CO_ROCK_FILTER},
    {CHOB_WATER, &Obstructions, "SYO", 0, false, MENU_MAPWEAVER_CO_OBSTRUCTIONS},
    {CHOB_WATER, &Natural_Water_Features, "SYQ", 0, false, MENU_MAPWEAVER_CO_NATURAL_FEATURES},
    {CHOB_WATER, &Fishing_Objects, "SYR", 0, false, MENU_MAPWEAVER_CO_FISHING_OBJECTS},
    {CHOB_WATER, &Nature_of_Seabed, "SYS", 0, false, MENU_MAPWEAVER_CO_SEABED},
    {CHOB_LAND, &Ports, "SYT", 0, false, MENU_MAPWEAVER_CO_PORTS},
    {CHOB_LAND, &Shoreline_Objects, "SYU", 0, false, MENU_MAPWEAVER_CO_SHORE_OBJECTS},
    {CHOB_LAND, &Roads, "SYV", 0, false, MENU_MAPWEAVER_CO_ROADS},
    {CHOB_LAND, &POIs, "SYW", 0, false, MENU_MAPWEAVER_CO_POI},
    {CHOB_LAND, &POI_Labels, "SYX", 'W', false, MENU_MAPWEAVER_CO_POI_LABELS},
    {CHOB_LAND, &Natural_Land_Features, "SYZ", 0, false, MENU_MAPWEAVER_CO_LAND_FEATURES},
};
// 11 navigation, 7 water and 6 land rows. SYK, SYP and SYY receive preset defaults but have no row
// in this table.
static_assert(sizeof kChobRows / sizeof kChobRows[0] == 24);

// "SZA" with preset 2 becomes SZA0 and then SZA2.
FOURCHARID chob_id(const char (&family)[4], U32 preset) {
  return T_NAV_PresetId(MAKE_FOURCHARID(family[0], family[1], family[2], '0'), preset);
}

// A failed fetch leaves the initial FALSE, so a missing switch counts as off and its dependent
// rows stay hidden.
bool chob_switch(FOURCHARID id) {
  BOOLEAN b = FALSE;
  return H_DATABASE_bFetchBoolean(id, &b, nullptr, nullptr) != FALSE && b != FALSE;
}

void chob_register(const CHOB_ROW& row, U32 preset) {
  const MENU_TITLE page = aChartObjectsTabs[row.page];
  const FOURCHARID id = chob_id(row.family, preset);
  // Filters hold a depth and need limits, while the other rows are plain switches; both kinds are
  // bound to the id formed above.
  if (row.bFilter) {
    U_MENU_bRegisterTabMenuSliderMenu(row.label, &Chart_Objects, page, nullptr, row.priority, id,
                                      g_T_NAV_aObjectFilterLimits, &Nav_Off, nullptr, nullptr, M_BASIC);
    return;
  }
  U_MENU_bRegisterTabMenuCheckMarkMenu(row.label, &Chart_Objects, page, row.priority, id, M_BASIC);
}

void chob_unregister(const CHOB_ROW& row) {
  U_MENU_bUnregisterTabMenuItem(row.label, &Chart_Objects, aChartObjectsTabs[row.page]);
}

// The submenu's single page carries the submenu's own title, which is also the parent the check
// marks below are registered under.
const MENU_TITLE kChobSourcePage[] = {&Depth_Contour_Source};

}  // namespace

void T_NAV_vSetupChartObjectsMenu(BOOLEAN bEnable) {
  if (bEnable == FALSE) {
    // Rows are removed without asking their switches, since a switch may have changed after its
    // row was added. The rows go before the menu that holds them.
    for (const CHOB_ROW& row : kChobRows) chob_unregister(row);
    U_MENU_bUnregisterMainMenuItem(&Chart_Objects, &QV_Cartography);
    return;
  }
  const U32 preset = T_NAV_u32CurrentPreset();
  // The tabbed menu comes first because the rows name it and its pages as their parents.
  U_MENU_bRegisterMainTabMenu(&Chart_Objects, &QV_Cartography, MENU_MAPWEAVER_CHART_OBJECTS, aChartObjectsTabs, 3,
                              nullptr, nullptr, nullptr, s_navTabsActive, M_BASIC);
  for (const CHOB_ROW& row : kChobRows) {
    // With the "Fishing" factory values SYG0 is off, so "Soundings Filter" is skipped here until
    // T_NAV_vShowChartObjectFamily adds it.
    if (row.cIf != 0 && !chob_switch(T_NAV_PresetId(MAKE_FOURCHARID('S', 'Y', row.cIf, '0'), preset))) continue;
    chob_register(row, preset);
  }
}

void T_NAV_vShowChartObjectFamily(char cSwitch, [[maybe_unused]] BOOLEAN bShow) {
  // Zero marks the ungoverned rows in the table; without this return the loop below would match
  // them and register or remove them together.
  if (cSwitch == 0) return;
  // The notice may be of another preset's switch (a full default write
  // changes all three): the rows follow the current preset's own switch.
  const U32 preset = T_NAV_u32CurrentPreset();
  const bool on = chob_switch(T_NAV_PresetId(MAKE_FOURCHARID('S', 'Y', cSwitch, '0'), preset));
  for (const CHOB_ROW& row : kChobRows) {
    // One letter can match several rows: 'A' reaches three, the other governing letters one.
    if (row.cIf != cSwitch) continue;
    if (on) {
      chob_register(row, preset);
    } else {
      chob_unregister(row);
    }
  }
}

// Unlike the object rows, this one follows bShow without looking at the switch, so the caller must
// pass the current preset's fishing value. The check mark itself is bound to SFBp, not to the
// switch that reveals it.
void T_NAV_vShowHdBoundariesMenu(BOOLEAN bShow) {
  if (bShow == FALSE) {
    U_MENU_bUnregisterSubMenuItem(&Depth_Contour_Source, &Fishing_Data_Boundries);
    return;
  }
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Fishing_Data_Boundries, &Depth_Contour_Source,
                                       MENU_MAPWEAVER_DATA_SOURCE_BOUNDRIES,
                                       T_NAV_PresetId(FOURCC("SFB0"), T_NAV_u32CurrentPreset()), M_BASIC);
}

void T_NAV_vSetupDepthDataSourceMenus(BOOLEAN bEnable) {
  // "HD Boundaries" is removed whether or not it was shown, and the submenu goes last, after its
  // rows.
  if (bEnable == FALSE) {
    U_MENU_bUnregisterSubMenuItem(&Depth_Contour_Source, &Fishing_Data);
    U_MENU_bUnregisterSubMenuItem(&Depth_Contour_Source, &Navigation_Data);
    U_MENU_bUnregisterSubMenuItem(&Depth_Contour_Source, &Fishing_Data_Boundries);
    U_MENU_bUnregisterSubMenuItem(&Depth_Contour_Source, &MapWeaver);
    U_MENU_bUnregisterSubMenuItem(&Depth_Contours, &Depth_Contour_Source);
    return;
  }
  const U32 preset = T_NAV_u32CurrentPreset();
  U_MENU_bRegisterSubMenuSubMenu(&Depth_Contour_Source, &Depth_Contours, nullptr, MENU_MAPWEAVER_DEPTH_DATA_SOURCE,
                                 kChobSourcePage, kChobSourcePage, nullptr, 1, M_BASIC);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&MapWeaver, &Depth_Contour_Source, MENU_MAPWEAVER_LIVE,
                                       T_NAV_PresetId(FOURCC("SDz0"), preset), M_BASIC);
  const FOURCHARID fishing = T_NAV_PresetId(FOURCC("SDt0"), preset);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Fishing_Data, &Depth_Contour_Source, MENU_MAPWEAVER_DATA_SOURCE_FISHING,
                                       fishing, M_BASIC);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Navigation_Data, &Depth_Contour_Source, MENU_MAPWEAVER_DATA_SOURCE_NAVIGATION,
                                       T_NAV_PresetId(FOURCC("SDu0"), preset), M_BASIC);
  // Registered after its parent submenu exists, and only with fishing data on. By the factory
  // values it appears for presets 0 and 2 but not for 1, where SDt1 is off.
  if (chob_switch(fishing)) T_NAV_vShowHdBoundariesMenu(TRUE);
}
