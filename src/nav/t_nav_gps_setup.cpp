// The navigation user interface, set up when a position receiver is found:
// express and hot menus of the navigation panes, the Nav, Chart and in-house
// chart tabs with their settings and live-map menus, the info boxes, the
// chart views, the GOTO and MARK keys and the one-second tick.
#include <atomic>
#include <sys/stat.h>

#include <cstdio>

#include "assets/images.h"
#include "nav/nav_hooks.h"
#include "nav/t_nav.h"
#include "nav/t_nav_hot_menus.h"
#include "nav/t_nav_keys.h"
#include "nav/t_nav_setup.h"
#include "nav/t_nav_sim.h"
#include "nav/t_nav_small.h"
#include "nav/t_nav_tick.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"
#include "text/phrases.h"
#include "ui/u_active_menu.h"
#include "ui/u_keyboard.h"
#include "ui/t_menu_phrases.h"
#include "ui/u_menu.h"
#include "ui/u_menu_priority.h"
#include "ui/u_view.h"
#include "unit/t_startup_text.h"

// Each row gives a unit with its lowest and highest value. The minimum range stops short of the
// maximum's top in every unit: 1490 against 1500 feet, 497 against 500 metres and 248 against 250
// fathoms.
const MENU_LIMITS g_T_NAV_aMWLMinRangeLimits[NAV_MWL_RANGE_LIMITS] = {
    {U_FEET, 0, 1490, 1}, {U_METRES, 0, 497, 1}, {U_FATHOMS, 0, 248, 1}, {U_NONE, 0, 1490, 1}};
// The lowest maximum is above zero, so this slider alone cannot be set to an empty range starting
// at 0. The U_NONE row repeats the feet values in both tables.
const MENU_LIMITS g_T_NAV_aMWLMaxRangeLimits[NAV_MWL_RANGE_LIMITS] = {
    {U_FEET, 5, 1500, 1}, {U_METRES, 1, 500, 1}, {U_FATHOMS, 1, 250, 1}, {U_NONE, 5, 1500, 1}};

namespace {

// These three flags mark setup that runs once, while the rest of T_NAV_vHandleGPSDetected()
// repeats on each call. Each is claimed with exchange(), which sets it and returns the old value
// in one step, so only one caller sees FALSE and does the work.
std::atomic<BOOLEAN> s_bTabsRegistered{FALSE};
std::atomic<BOOLEAN> s_bLiveMapMenusRegistered{FALSE};
std::atomic<BOOLEAN> s_bKeysAndTimerSetUp{FALSE};

// Shortens the selector registrations below. The choices and values arrays must both hold n
// entries in the same order, since entry i of one names entry i of the other.
void selector(MENU_TITLE name, MENU_TITLE tab, MENU_PRIORITY priority, const char (&item)[5], U32 n,
              const MENU_TITLE* choices, const U32* values, MENU_USER_LEVEL level) {
  U_MENU_bRegisterMainSelectorMenu(name, tab, priority, FOURCC(item), n, choices, values, level);
}

const MENU_TITLE kOffOn[] = {&Nav_Off, &Nav_On};
// Shared by the two-way settings, with kOffOn or kHiddenVisible as labels: the first label stores
// 0 and the second stores 1.
const U32 kZeroOne[] = {0, 1};
const MENU_TITLE kHiddenVisible[] = {&UI_Hidden, &UI_Visible};

// The one-step sliders of the alarm distances: 0 shown as "Off".
constexpr MENU_LIMITS kAlarmLimits[] = {
    {U_METRES, 0, 1000, 10}, {U_FEET, 0, 3000, 25}, {U_NONE, 0, 1000, 10}};
constexpr MENU_LIMITS kSpeedLimits[] = {
    {U_KPH, 8, 95, 1}, {U_MPH, 5, 60, 1}, {U_KNOTS, 5, 50, 1}, {U_NONE, 1, 10, 1}};
constexpr MENU_LIMITS kRingLimits[] = {{U_METRES, 0, 50, 1}, {U_FEET, 0, 150, 1}, {U_NONE, 0, 50, 1}};
constexpr MENU_LIMITS kTrackDistanceLimits[] = {{U_METRES, 1, 100, 1}, {U_FEET, 1, 300, 1}, {U_NONE, 1, 100, 1}};
constexpr MENU_LIMITS kGridLimits[] = {{U_NONE, 0, 89, 1}};
// The only limits here that go below zero, because the offset can lower the level as well as raise
// it. The range is uneven: 60 metres down but 20 up.
constexpr MENU_LIMITS kLevelOffsetLimits[] = {
    {U_METRES, -60, 20, 0.25f}, {U_FEET, -200, 60, 1}, {U_FATHOMS, -33, 10, 1}, {U_NONE, -60, 20, 1}};
constexpr const MENU_LIMITS* kMinRangeLimits = g_T_NAV_aMWLMinRangeLimits;
constexpr const MENU_LIMITS* kMaxRangeLimits = g_T_NAV_aMWLMaxRangeLimits;

// Menu actions take no arguments and return nothing, so these small functions adapt the hooks to
// that form. The two setup ones also turn the hook's result into a good or bad key click.
void group_setup() { L_SEMA_Signal(NAV_hooks().groupSetup() != FALSE ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD); }
void waypoint_settings() {
  L_SEMA_Signal(NAV_hooks().waypointSettingsSetup() != FALSE ? SEMA_KEYCLICK_GOOD : SEMA_KEYCLICK_BAD);
}
void live_map_floating() { NAV_hooks().chartSettings(NAV_CS_MWL_FLOATING_MENUS, 0); }
// Differs from live_map_floating() only in the command sent; register_live_map_express() picks
// between them for each pane.
void live_map_right_floating() { NAV_hooks().chartSettings(NAV_CS_MWL_RIGHT_CHART_FLOATING_MENUS, 0); }
void lake_list() { NAV_hooks().chartSettings(NAV_CS_SELECT_LAKE_LIST, 0); }

// Runs on every detection, not just the first, so the registrations here must stand being repeated
// with the same names and priorities. The Chart and Nav tabs are registered earlier in the same
// call.
void register_main_settings() {
  selector(&Auto_Zoom, &Chart, MENU_AUTO_ZOOM, "SAZM", 2, kOffOn, kZeroOne, M_ADVANCED);
  selector(&Auto_Range, &Chart, MENU_AUTO_RANGE, "SARS", 2, kOffOn, kZeroOne, M_ADVANCED);
  selector(&Vessel_Offset, &Chart, MENU_VESSEL_OFFSET, "SVOS", 2, kOffOn, kZeroOne, M_ADVANCED);
  U_MENU_bRegisterMainSliderMenu(&Offset_Speed, &Chart, MENU_OFFSET_SPEED, FOURCC("SNOS"), kSpeedLimits, nullptr,
                                 nullptr, nullptr, M_ADVANCED);
  // The zone names and their minute values come from startup_text and share one count, so a zone
  // added there must be added to both arrays.
  selector(&startup_text::Local_Time_Zone, &UI_Setup, MENU_TIME_ZONE, "SLTZ", startup_text::kTimeZoneCount,
           startup_text::s_apTimeZoneNames, startup_text::kTimeZoneMinutes, M_BASIC);
  // The choice arrays in this function are static, so the pointers handed to the menu remain valid
  // after it returns.
  static const MENU_TITLE kDate[] = {&Date_mm_dd_yy, &Date_dd_mm_yy, &Date_yy_mm_dd};
  static const U32 kDateValues[] = {0, 1, 2};
  selector(&Date_Format, &UI_Setup, MENU_DATE_FORMAT, "SIDF", 3, kDate, kDateValues, M_ADVANCED);
  static const MENU_TITLE kTime[] = {&Time_12_Hour, &Time_24_Hour};
  // The three format settings use separate value ranges: dates 0 to 2, times 3 and 4, positions 5
  // to 7. The stored value is therefore not the index of the choice; the 24-hour format is choice
  // 1 but stores 4.
  static const U32 kTimeValues[] = {3, 4};
  selector(&Time_Format, &UI_Setup, MENU_TIME_FORMAT, "SITF", 2, kTime, kTimeValues, M_ADVANCED);
  selector(&startup_text::Daylight_Saving_Time, &UI_Setup, MENU_DST, "SDST", 2, kOffOn, kZeroOne, M_BASIC);
  static const MENU_TITLE kPosition[] = {&Position_DDD, &Position_DMM, &Position_DMS};
  static const U32 kPositionValues[] = {5, 6, 7};
  selector(&Position_Format, &UI_Setup, MENU_POSITION_FORMAT, "SIPF", 3, kPosition, kPositionValues, M_ADVANCED);
  // The three alarm sliders share kAlarmLimits and differ only in the setting they write, so a
  // change to those limits affects all of them.
  U_MENU_bRegisterMainSliderMenu(&Off_Course_Alarm, &UI_Alarms, MENU_OFF_COURSE_ALARM, FOURCC("SNAO"), kAlarmLimits,
                                 &Nav_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(&Arrival_Alarm, &UI_Alarms, MENU_ARRIVAL_ALARM, FOURCC("SNAA"), kAlarmLimits,
                                 &Nav_Off, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(&Drift_Alarm, &UI_Alarms, MENU_DRIFT_ALARM, FOURCC("CNDA"), kAlarmLimits, &Nav_Off,
                                 nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterMainActionMenu(&Saved_Tracks_Defaults, &UI_Nav, MENU_TRACKS, T_NAV_vTrackDefaults, FALSE, M_BASIC);
  U_MENU_bRegisterMainActionMenu(&Waypoints_Routes_Tracks, &UI_Nav, MENU_WAYPOINTS_ROUTES_TRACKS, group_setup, FALSE,
                                 M_BASIC);
  U_MENU_bRegisterMainActionMenu(&Waypoint_Settings, &UI_Nav, MENU_WAYPOINT_SETTINGS, waypoint_settings, FALSE,
                                 M_BASIC);
  // The track menus depend on ice mode, which is read again on each call.
  T_NAV_vRegisterTrackMenus(T_NAV_bInIceMode());
  static const MENU_TITLE kProjection[] = {&UI_Hidden, &Projection_Standard, &Projection_Single_Vector,
                                           &Projection_COG_SOG};
  // Value 0 hides the line, and 1 to 3 choose its form in the order of the labels above.
  static const U32 kProjectionValues[] = {0, 1, 2, 3};
  selector(&Course_Projection_Line, &UI_Nav, MENU_COURSE_PROJECTION_LINE, "SCCP", 4, kProjection, kProjectionValues,
           M_ADVANCED);
  U_MENU_bRegisterMainSliderMenu(&Trolling_Grid_Rotation, &UI_Nav, MENU_GRID_ROTATION, FOURCC("SNGA"), kGridLimits,
                                 nullptr, nullptr, &Sensor_Degree_Suffix, M_ADVANCED);
  selector(&Continuous_Navigation_Mode, &UI_Nav, MENU_CONT_NAV_MODE, "SNCM", 2, kOffOn, kZeroOne, M_ADVANCED);
  U_MENU_bRegisterMainSliderMenu(&Casting_Rings, &UI_Nav, MENU_CASTING_RINGS, FOURCC("SNCR"), kRingLimits, &Nav_Off,
                                 nullptr, nullptr, M_ADVANCED);
  selector(&North_Up_Indicator, &Chart, MENU_NORTH_UP_INDICATOR, "SNUP", 2, kOffOn, kZeroOne, M_BASIC);
  static const MENU_TITLE kOrientation[] = {&North_Up, &Head_Up, &Course_Up};
  static const U32 kOrientationValues[] = {0, 1, 2};
  selector(&Chart_Orientation, &Chart, MENU_CHART_ORIENTATION, "SCOR", 3, kOrientation, kOrientationValues, M_BASIC);
  static const MENU_TITLE kNorth[] = {&North_True, &North_Magnetic};
  // The stored values are 30 and 31, not 0 and 1, so code reading "SUHD" must compare with these
  // numbers.
  static const U32 kNorthValues[] = {30, 31};
  selector(&North_Reference, &Chart, MENU_NORTH_REFERENCE, "SUHD", 2, kNorth, kNorthValues, M_BASIC);
  static const MENU_TITLE kInterval[] = {&Interval_1s, &Interval_5s, &Interval_10s,
                                         &Interval_15s, &Interval_30s, &Interval_60s};
  // The stored value is the interval in seconds itself: the fourth choice stores 15, not 3.
  static const U32 kIntervalValues[] = {1, 5, 10, 15, 30, 60};
  selector(&Trackpoint_Interval, &UI_Nav, MENU_TRACKPOINT_INTERVAL, "SNTI", 6, kInterval, kIntervalValues,
           M_ADVANCED);
  U_MENU_bRegisterMainSliderMenu(&Track_Min_Distance, &UI_Nav, MENU_TRACK_MIN_DISTANCE, FOURCC("SNTD"),
                                 kTrackDistanceLimits, nullptr, nullptr, nullptr, M_ADVANCED);
  selector(&Waypoint_Proximity, &UI_Nav, MENU_WAYPOINT_PROXIMITY, "SNWP", 2, kHiddenVisible, kZeroOne, M_ADVANCED);
  selector(&Waypoint_Decluttering, &UI_Nav, MENU_WAYPOINT_DECLUTTERING, "SNWD", 2, kOffOn, kZeroOne, M_ADVANCED);
  // Takes the separate waypoint and route lines off the Nav tab; the combined entry registered
  // above covers both.
  U_MENU_bUnregisterMainMenuItem(&Waypoints, &UI_Nav);
  U_MENU_bUnregisterMainMenuItem(&Routes, &UI_Nav);
}

// The live map's menus on the in-house chart tab.
void register_live_map_menus() {
  // Parents are registered before the lines that name them: first the tab, then "MapWeaver" on it,
  // then "MapWeaver Options" and its settings. Keep that order when adding a line.
  const MENU_TITLE tab = &QV_Cartography;
  U_MENU_bRegisterTab(tab, QV_CARTOGRAPHY_TAB_PRIORITY, &Quorvellin_Cartography_icon, M_BASIC);
  // "MapWeaver" opens its own sub-menu (a line without choices), which holds
  // the record switch, the show entry and the line opening "MapWeaver Options".
  U_MENU_bRegisterMainSubMenu(&MapWeaver, tab, MENU_MAPWEAVER_LIVE, nullptr, nullptr, nullptr, 0, M_BASIC);
  U_MENU_bRegisterMainSliderMenu(&Lake_Level_Offset, tab, MENU_LAKE_LEVEL_OFFSET, FOURCC("SCLO"), kLevelOffsetLimits,
                                 nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSubMenu(&MapWeaver_Options, &MapWeaver, nullptr, MENU_MAPWEAVER_LIVE_OPTIONS, nullptr, nullptr,
                                 nullptr, 0, M_BASIC);
  // The two range sliders write separate settings, "SACN" and "SACX", each with its own limits.
  // Nothing here compares them, so a minimum of 100 and a maximum of 50 can both lie within their
  // limits.
  U_MENU_bRegisterSubMenuSliderMenu(&Min_Range, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_MIN_RANGE, FOURCC("SACN"),
                                    kMinRangeLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuSliderMenu(&Max_Range, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_MAX_RANGE, FOURCC("SACX"),
                                    kMaxRangeLimits, nullptr, nullptr, nullptr, M_BASIC);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Depth_Colors, &MapWeaver_Options, MENU_MAPWEAVER_DEPTH_COLORS, FOURCC("SACD"),
                                       M_BASIC);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Contour_Lines, &MapWeaver_Options, MENU_MAPWEAVER_CONTOUR_LINES,
                                       FOURCC("SACL"), M_BASIC);
  static const MENU_TITLE kContour[] = {&Contour_Black, &Contour_Gray, &Contour_Blue, &Contour_By_Depth};
  // The colours are numbered from 1, so the first choice, black, stores 1.
  static const U32 kContourValues[] = {1, 2, 3, 4};
  U_MENU_bRegisterSubMenuSelectorMenu(&Contour_Colors, &MapWeaver_Options, nullptr, MENU_MAPWEAVER_CONTOUR_COLORS,
                                      FOURCC("SAC4"), 4, kContour, kContourValues, M_BASIC);
  // In ice mode the record switch is left out, while the other live-map lines remain. The mode is
  // read only once, since this function runs a single time.
  if (T_NAV_bInIceMode() == FALSE) {
    U_MENU_bRegisterSubMenuSelectorMenu(&MapWeaver_Record, &MapWeaver, nullptr, MENU_MAPWEAVER_RECORD, FOURCC("CMWL"),
                                        2, kOffOn, kZeroOne, M_BASIC);
  }
  U_MENU_bRegisterSubMenuCheckMarkMenu(&MapWeaver_Show, &MapWeaver, MENU_MAPWEAVER_LIVE, FOURCC("SACH"), M_BASIC);
  // The second choice reuses the "MapWeaver" title as its label, so renaming that title changes
  // this choice as well as the sub-menu.
  static const MENU_TITLE kColourBar[] = {&Nav_Off, &MapWeaver, &Bottom_Type};
  static const U32 kColourBarValues[] = {0, 1, 2};
  U_MENU_bRegisterSubMenuSelectorMenu(&MapWeaver_Color_Bar, &MapWeaver, nullptr, MENU_MAPWEAVER_MWL_COLOR_BAR,
                                      FOURCC("SACB"), 3, kColourBar, kColourBarValues, M_BASIC);
  U_MENU_bRegisterSubMenuCheckMarkMenu(&Bottom_Layer, &MapWeaver, MENU_MAPWEAVER_BOTTOM_LAYER, FOURCC("SABL"),
                                       M_BASIC);
  NAV_hooks().chartSettings(NAV_CS_SETUP_QV_CHART_MENUS, 1);
  // A live map shown from the start has its own lines from the start: the
  // setting's change handler only runs when it changes.
  U32 shown = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SACH"), &shown, nullptr, nullptr) != FALSE && shown != 0) {
    T_NAV_vLiveMapShownEntries(TRUE);
  }
}

// The live map's save locations and its express entry in the chart panes.
void register_live_map_express() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // One bit for each card slot, set only if the slot's status is 1 and the map file is found on
  // it. Slot 0 gives 1, slot 1 gives 2, and both together give 3.
  S32 bits = 0;
  for (U32 slot = 0; slot < 2; ++slot) {
    U32 status = 0;
    const FOURCHARID id = slot == 0 ? FOURCC("CSD0") : FOURCC("CSD1");
    // The stored status is tested before the file, so a slot that is not ready costs no file
    // system access.
    if (H_DATABASE_bFetchU32(id, &status, nullptr, nullptr) == FALSE || status != 1) continue;
    if (T_NAV_bLiveMapCard(slot) != FALSE) bits |= 1 << slot;
  }
  // Sent even when no slot qualifies; the value 0 then tells the chart code that there are no save
  // locations.
  hooks.chartSettings(NAV_CS_MWL_SAVE_LOCATIONS, bits);
  // The hot menu "MapWeaver" in the chart panes of the split views: the
  // live map's floating menu (its right-pane form in the right pane of the
  // chart-plus-chart views).
  for (U32 i = 0; i < NAV_CHART_PANES; ++i) {
    const NAV_PANE& p = T_NAV_pChartViews()[i];
    // The two full-screen chart views are passed over, so only split views get this hot menu.
    if (p.view == CHART_VIEW_PRIORITY || p.view == CHART_ICE_VIEW_PRIORITY) continue;
    // Both tests are needed: the right pane of another split view, such as chart beside something
    // else, still opens the ordinary floating menu.
    const bool right = p.split == SPLIT_RIGHT_WINDOW &&
                       (p.view == CHART_PLUS_CHART_VIEW_PRIORITY || p.view == CHART_PLUS_CHART_ICE_VIEW_PRIORITY);
    U_MENU_bRegisterHotActionMenu(&MapWeaver, nullptr, MENU_MAPWEAVER_LIVE,
                                  right ? live_map_right_floating : live_map_floating, FALSE, M_BASIC, p.view,
                                  p.split);
  }
}

// Offers two kinds of info box. A fcid box stores the id of the data item it shows, and a drawn
// box stores a pointer to its renderer. Both use the title as the name and never expire.
void register_info_items() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // The box entry holds the other item's id as its value, not a copy of the reading, so the box
  // follows that item as it changes.
  auto fcid = [](const char(&box)[5], const char(&item)[5], const ARRAY_OF_STRING_PTRS* title) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(box), FOURCC(item), P_NORMAL, D_FCID, *title, DB_NEVER_EXPIRES);
  };
  auto drawn = [&hooks](const char(&box)[5], NAV_DRAW draw, const ARRAY_OF_STRING_PTRS* title) {
    // A box whose renderer is not there is not offered.
    DRAW_FUNCTION* f = hooks.drawFunction(draw);
    if (f == nullptr) return;
    // The renderer is stored as an untyped pointer, so a reader must cast it back to
    // DRAW_FUNCTION* before calling it.
    H_DATABASE_bUpdateEverythingVoidPointer(FOURCC(box), reinterpret_cast<void*>(f), P_NORMAL, D_POINTER, *title,
                                            DB_NEVER_EXPIRES);
  };
  fcid("BHDG", "IHDG", &Info_Course);
  fcid("BALT", "IALT", &Info_Altitude);
  drawn("BPOS", NAV_DRAW_BOX_POSITION, &Info_Position);
  drawn("BTIM", NAV_DRAW_BOX_TIME_DATE, &Info_Time_Date);
  drawn("BSUN", NAV_DRAW_BOX_SUN, &Info_Sunrise_Sunset);
  drawn("BMPH", NAV_DRAW_BOX_MOON, &Info_Moon_Phase);
  drawn("BTMO", NAV_DRAW_BOX_TIME, &Info_Time);
  // Items shown by the boxes that follow are given a starting value first, so the id in the box
  // already leads to an entry. These values are written again on each detection.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ITAW"), 0, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  fcid("BTAW", "ITAW", &Info_Timer);
  // Starts at -1 rather than 0, which keeps the initial state apart from a real time of zero.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ITTG"), -1, P_NORMAL, D_TIME, nullptr, DB_NEVER_EXPIRES);
  fcid("QTTG", "ITTG", &Info_TTG);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IBRG"), 0.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
  fcid("QBRG", "IBRG", &Info_Bearing);
  drawn("QCTD", NAV_DRAW_BOX_XTE_DTG, &Info_XTE_Over_Distance);
  drawn("QTSP", NAV_DRAW_BOX_TTG_SPEED, &Info_TTG_Over_Speed);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IXTE"), 0.0f, P_NORMAL, D_DISTANCE, nullptr, DB_NEVER_EXPIRES);
  fcid("QXTE", "IXTE", &Info_XTE);
  fcid("BSOG", "ISOG", &Info_SOG);
  drawn("QWTG", NAV_DRAW_BOX_WPT_TTG, &Info_WTG);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IVMG"), 0.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  fcid("QVMG", "IVMG", &Info_VMG);
  drawn("QDTG", NAV_DRAW_BOX_DTG_TTG, &Info_WPTnextDTGOverTTG);
  drawn("QETA", NAV_DRAW_BOX_DTG_ETA, &Info_WPTnextDTGOverETA);
  drawn("QDTF", NAV_DRAW_BOX_DTG_TTG_FINAL, &Info_WPTendDTGOverTTG);
  drawn("QETF", NAV_DRAW_BOX_DTG_ETA_FINAL, &Info_WPTendDTGOverETA);
  drawn("QCOS", NAV_DRAW_BOX_CMG_SMG, &Info_CMGOverSMG);
  drawn("QTOC", NAV_DRAW_BOX_TRK_CMG, &Info_TRKOverCMG);
  // Signalled once after all boxes are stored, so whoever wakes up finds the whole set.
  L_SEMA_Signal(SEMA_INFOBOX_UPDATE);
}

void fishing_spot_and_lake_list() {
  const NAV_HOOKS& hooks = NAV_hooks();
  U32 menu = NO_MENU;
  // A failed fetch counts as no open info menu, so nothing is rebuilt in that case.
  const bool infoOpen = H_DATABASE_bFetchU32(FOURCC("CMNU"), &menu, nullptr, nullptr) != FALSE && menu == INFO_MENU;
  if (T_NAV_bCatchSignalCardInUse() == FALSE) {
    // Only an open info menu is rebuilt.
    if (infoOpen) T_NAV_vSetupChartInfo();
    // Without the card, its keys and layer are released before its state is reset. With the card
    // in use none of this runs, and an open info menu is rebuilt only if there are lake records.
    U_KEYBOARD_bUnregisterKeys(M_CATCH_SIGNAL, 0x1FFFE);
    U_VIEW_bUnRegisterLayer(NAV_CATCH_SIGNAL_LAYER);
    hooks.catchSignalReset(FALSE);
  } else if (infoOpen && hooks.lakeListRecords() > 0) {
    T_NAV_vSetupChartInfo();
  }
  for (const char* id : {"CSL0", "CSL1"}) {
    S32 type = 0;
    // Only a type that was fetched and reads -1 counts; a missing entry does not start the
    // clean-up.
    if (H_DATABASE_bFetchS32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), &type, nullptr, nullptr) != FALSE &&
        type == -1) {
      U_VIEW_bUnRegisterLayer(NAV_CHART_SELECT_LAYER);
      U_KEYBOARD_bUnregisterKeys(M_CHART_SELECT, 0x1FFFE);
      hooks.chartSelectCleanUp();
      // The layer and keys are shared by both slots, so one match is enough and the second slot
      // needs no further clean-up.
      break;
    }
  }
  const S32 lakes = hooks.lakeListRecords();
  U32 source = 0;
  H_DATABASE_bFetchU32(FOURCC("SCSL"), &source, nullptr, nullptr);
  // With no source chosen (0), the legacy card counts only if it is available and no vector card
  // is.
  const bool legacy_only = source == 0 && hooks.qvLegacyCardAvailable() != FALSE &&
                           hooks.qvVectorCardAvailable() == FALSE;
  // For any other source the menu line is left as it was, neither added nor removed. With source 0
  // and both cards available, for example, the lake count has no effect.
  if (source == 5 || legacy_only) {
    if (lakes > 0) {
      U_MENU_bRegisterMainActionMenu(&Chart_Locations, &QV_Cartography, MENU_CHART_LOCATIONS, lake_list, FALSE,
                                     M_BASIC);
    } else {
      U_MENU_bUnregisterMainMenuItem(&Chart_Locations, &QV_Cartography);
    }
  }
}

}  // namespace


// Can be called again for a later detection. Tabs, live-map menus, keys and the timer are set up
// once behind their flags; the other steps rerun, so they pick up the current cards, settings and
// chart type.
void T_NAV_vHandleGPSDetected() {
  const NAV_HOOKS& hooks = NAV_hooks();
  // 1.
  T_NAV_vSetGPSDetected(TRUE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SSEN"), M_NAV, TRUE, FALSE, FALSE);
  H_DATABASE_bRegisterForDataWithConditions(FOURCC("SSTS"), M_NAV, TRUE, FALSE, FALSE);
  // 2.
  for (const NAV_PANE& p : g_T_NAV_aNavViews) U_MENU_bRegisterExpressMenu(p.view, p.split);
  // The track hot menus are added only after every navigation pane has its express menu.
  if (T_NAV_bTrackEnabled() != FALSE) T_NAV_vRegisterTrackHotMenus();
  // 3.
  T_NAV_vUpdateCursorToWaypointMenuRegistration();
  // 4.
  if (s_bTabsRegistered.exchange(TRUE) == FALSE) {
    U_MENU_bRegisterTab(&UI_Nav, NAV_TAB_PRIORITY, &Navtab_icon, M_BASIC);
    U_MENU_bRegisterTab(&Chart, CHART_TAB_PRIORITY, &ChartTab_icon, M_BASIC);
    // Kept inside the guard with the two tabs, so a repeated detection does not add the item
    // again.
    hooks.registerMapPickerMenuItem();
  }
  // 5.
  if (s_bLiveMapMenusRegistered.exchange(TRUE) == FALSE) register_live_map_menus();
  // Outside the guard on purpose: cards can change between detections, and this call looks at the
  // slots afresh.
  register_live_map_express();
  // 6.
  register_main_settings();
  // 7.
  U32 state = 0;
  // The entry needs a known state other than a normal run; if the state cannot be fetched, it is
  // not offered.
  if (H_DATABASE_bFetchU32(FOURCC("CCST"), &state, nullptr, nullptr) != FALSE && state != STATE_NORMAL_RUN) {
    U_MENU_bRegisterMainActionMenu(&Set_Simulation_Position, &Chart, MENU_SET_SIMULATION_POSITION,
                                   T_NAV_vSetBoatSimulationStartPosition, TRUE, M_ADVANCED);
  }
  // 8.
  hooks.chartSettings(NAV_CS_UPDATE_CHART_MENU, 0);
  hooks.chartSettings(NAV_CS_SETUP_SHOALCRAFT_MENUS, hooks.isChartShoalcraft() != FALSE ? 1 : 0);
  // 9.
  U32 source = 0;
  // A nonzero chart source removes both map offset lines. If the source is 0 or cannot be fetched,
  // the helper registers the setting or clearing line.
  if (H_DATABASE_bFetchU32(FOURCC("IPCS"), &source, nullptr, nullptr) != FALSE && source != 0) {
    U_MENU_bUnregisterMainMenuItem(&Set_Map_Offset, &Chart);
    U_MENU_bUnregisterMainMenuItem(&Clear_Map_Offset, &Chart);
  } else {
    T_NAV_vRegisterSetOrClearMapOffsetMenuItem();
  }
  // 10.
  fishing_spot_and_lake_list();
  // 11.
  register_info_items();
  // 12.
  T_NAV_vRegisterChartViews();
  // 13.
  if (s_bKeysAndTimerSetUp.exchange(TRUE) == FALSE) {
    // GOTO is taken on the press alone, while MARK is registered for KEY_CHANGE. Both are
    // exclusive to M_NAV.
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_GOTO, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    U_KEYBOARD_bRegisterKeys(M_NAV, KEY_BIT_MARK, KEY_CHANGE, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_EXCLUSIVE);
    // Started behind the flag, so a repeated detection does not start the tick a second time.
    T_NAV_vStartUpdateTimer();
    log_me("[%d]%s: navigation set up for the receiver", __LINE__, "T_NAV_vHandleGPSDetected");
  }
}

// Declared here because a non-static function defined without an earlier declaration can draw a
// compiler warning.
void T_NAV_vResetGPSSetupForTests();
void T_NAV_vResetGPSSetupForTests() {
  // Clears only the flags and the detected state; tabs, menus, keys and the timer stay registered.
  // The next T_NAV_vHandleGPSDetected() then runs its once-only steps again.
  s_bTabsRegistered.store(FALSE);
  s_bLiveMapMenusRegistered.store(FALSE);
  s_bKeysAndTimerSetUp.store(FALSE);
  T_NAV_vSetGPSDetected(FALSE);
}

// Tells whether the card in slot 0 or 1 holds the live-map file. It tests the file only;
// register_live_map_express() checks the slot's status first.
BOOLEAN T_NAV_bLiveMapCard(U32 u32Slot) {
  if (u32Slot > 1) return FALSE;
  char path[64];
  // Slot 1 gives "/mnt/mmc1/ScMaster/mwgrddef.bin", 31 characters, which fits the buffer with room
  // to spare.
  std::snprintf(path, sizeof path, "/mnt/mmc%u/ScMaster/mwgrddef.bin", static_cast<unsigned>(u32Slot));
  struct stat st {};
  // The path goes through path_map first, so the file may really lie elsewhere. A directory of
  // that name does not count, and a failed stat() gives FALSE without reading st.
  return ::stat(path_map::map(path).c_str(), &st) == 0 && S_ISREG(st.st_mode) ? TRUE : FALSE;
}
