/*
 * Holds one process-wide pointer to a table of functions, through which the navigation task calls
 * the parts around it. Callers fetch the table with NAV_hooks() at the time of a call, and
 * NAV_vSetHooks() swaps the pointer, where null brings the built-in table back. The functions in
 * the unnamed namespace fill that built-in table: they do nothing, log a line or return the answer
 * for something absent, while the route name and the blank panes do real work. An installed table
 * is used in place, not copied, so its owner must keep it alive as long as it can be called.
 */
#include "nav/nav_hooks.h"

#include <atomic>
#include <cstdio>
#include <cstring>

#include "graphics/g_box.h"
#include "navdata/t_nav_route.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/u_wstring.h"
#include "runtime/lsvc_gen.h"

namespace {

void refused_action(NAV_MENU_ACTION, U32) { L_SEMA_Signal(SEMA_KEYCLICK_BAD); }

void no_defaults(BOOLEAN) {}
void nothing() {}
void no_new_data(const MESSAGE_NEW_DATA*) {}
void no_keys(const MSG_KEY_CHANGE*) {}
// The answer must be -1 here, because 0 is a real slot (0..4).
S32 no_route_slot(S32) { return -1; }
void no_route_menu_removal(U32, U32, S32) {}
void no_route_menu(U32, U32, U32, U32) {}
void no_route_travel(ROUTE*, U16 u16RouteNdx, U16, BOOLEAN, POINT*) {
  log_me("[%d]%s: no route travel for route %u", __LINE__, "T_NAV_vTravelRoute", static_cast<unsigned>(u16RouteNdx));
}
void no_live_map(double, double) {}
// The manager's automatic route name, in a buffer of the calling thread.
char* route_name() {
  // Each thread has its own buffer, so the pointer stays good after the return, but the next call
  // on the same thread overwrites the name.
  thread_local char name[NAV_ROUTE_NAME_BYTES + 2];
  const U16 slot = T_NAV_u16FindAvailableRoute(FALSE);
  // A result of NAV_ROUTES or more means that no slot is free; the null has to be checked by
  // whoever asks for the name.
  if (slot >= NAV_ROUTES) return nullptr;
  char narrow[16];
  std::memset(name, 0, sizeof name);
  if (U_WSTRING_bIsUnicodeLanguage() != FALSE) {
    // Slots count from 0 and names from 1: slot 4 becomes "RT05" here and "RT005" in the other
    // branch.
    std::snprintf(narrow, sizeof narrow, "RT%02u", static_cast<unsigned>(slot + 1));
    U_WSTRING_vAscii2Unicode(name, narrow, NAV_ROUTE_NAME_BYTES, TRUE);
  } else {
    std::snprintf(narrow, sizeof narrow, "RT%03u", static_cast<unsigned>(slot + 1));
    // The terminator is not copied; the memset above has already put zeros behind the text.
    std::memcpy(name, narrow, std::strlen(narrow));
  }
  return name;
}
BOOLEAN no_dialog() { return FALSE; }
void no_unit_type(U32) {}
S32 no_social_data() { return 0; }
U32 no_window() { return 0; }
BOOLEAN no_thumbnail(U16, char*, U32, BOOLEAN*) { return FALSE; }
BITMAP* no_image(const char*) { return nullptr; }
void no_border(BITMAP*) {}
BOOLEAN no_warning() { return FALSE; }
void no_goto_menu(BOOLEAN) { log_me("Go To menu: not available"); }
void no_route_goto_menu(U32) { log_me("GoTo Menu: not available"); }
void no_goto_cursor() { log_me("go-to the cursor: not available"); }
BOOLEAN no_window_key(const MSG_KEY_CHANGE*) { return FALSE; }
BOOLEAN no_selection(void (*)(U32), const ARRAY_OF_STRING_PTRS*, BOOLEAN) { return FALSE; }
void no_manager_list(U16) {}
void no_icon_chooser() { log_me("waypoint icon chooser: not available, no mark made"); }
BOOLEAN no_source() { return FALSE; }
void no_chart_info(POINT, POSITION) { log_me("chart object information: not available"); }
void no_info_window(BOOLEAN, BOOLEAN) {}
BOOLEAN no_card(U32) { return FALSE; }

BOOLEAN no_editor(U16) { return FALSE; }
void links_stay(U16, U16 u16Waypoint) {
  log_me("waypoint %u: no manager, its group links stay", static_cast<unsigned>(u16Waypoint));
}
BOOLEAN no_point_dialog(const ARRAY_OF_STRING_PTRS*, void (*)(ST_POINT_TYPE_INDEX*)) { return FALSE; }
BOOLEAN no_ais_list() { return FALSE; }
void no_ais_limits() { log_me("AIS limits dialog: not available"); }

void no_chart_settings(NAV_CHART_SETTINGS, S32) {}
void no_range(BOOLEAN, FOURCHARID, float) {}
// The chart and 3-D panes are blank until the chart task is here: the pane
// is painted white so that nothing of an earlier view shows through.
void blank_pane(BITMAP* pBitmap, WINDOW_SPECIFICATION* psWindowSpec) {
  if (pBitmap == nullptr || psWindowSpec == nullptr) return;
  const WINDOW_LOCATION& w = psWindowSpec->drawWindow;
  // The edges are inclusive and the top has the larger y. An inverted rectangle would give a size
  // of zero or less below, and a negative size turns into a huge one when cast to U32.
  if (w.s32ClipRight < w.s32ClipLeft || w.s32ClipTop < w.s32ClipBottom) return;
  const POINT at{w.s32ClipLeft, w.s32ClipBottom};
  // Both edge pixels belong to the pane, hence the + 1: left 10 and right 19 make a width of 10.
  G_BOX_vDrawFilled(pBitmap, 0xFFFF, &at, static_cast<U32>(w.s32ClipRight - w.s32ClipLeft + 1),
                    static_cast<U32>(w.s32ClipTop - w.s32ClipBottom + 1));
}
DRAW_FUNCTION* no_draw(NAV_DRAW eDraw) {
  // Null tells the caller that there is nothing to draw with, so the result needs a test before it
  // is called.
  return eDraw == NAV_DRAW_CHART || eDraw == NAV_DRAW_CHART_3D ? blank_pane : nullptr;
}
void no_reset(U32) {}
void no_picker(BOOLEAN, BOOLEAN, BOOLEAN* a, BOOLEAN* b, BOOLEAN* c, BOOLEAN* d) {
  // The results are written even though nothing is chosen, so the caller does not go on with unset
  // values. A null pointer is skipped.
  for (BOOLEAN* p : {a, b, c, d}) {
    if (p != nullptr) *p = FALSE;
  }
}
void no_chart_card(S32, U32) {}
U32 no_grouping(U32) { return 0; }
S32 no_lakes() { return 0; }
void no_highlight(U32, BOOLEAN) {}
void no_regenerate(BOOLEAN) {}
void no_catch_signal(BOOLEAN) {}

// Each member of NAV_HOOKS needs an entry, in the order of the declaration. A member left out
// would be null, and the task calls its hooks without a null test.
constexpr NAV_HOOKS kDefaults = {
    .menuAction = refused_action,
    .setDefaultSettings = no_defaults,
    .initSimulation = nothing,
    .restartSimulatorPattern = nothing,
    .handleNewData = no_new_data,
    .handleKeys = no_keys,
    .handleGPSDetected = nothing,
    .cursorStop = nothing,
    .routesUnderCursorSlot = no_route_slot,
    .unregisterRoutesUnderCursorMenu = no_route_menu_removal,
    .registerRoutesUnderCursorMenu = no_route_menu,
    .travelRoute = no_route_travel,
    .clSetUnitType = no_unit_type,
    .clearSocialData = no_social_data,
    .setMWLSimulationPosition = no_live_map,
    .handleUpdateNAVUITimer = nothing,
    .checkWaypointInVisibleGroup = nothing,
    .groupShutdown = nothing,
    .groupWindowExist = no_window,
    .groupRefreshDirectory = nothing,
    .defaultRouteName = route_name,
    .editResetState = nothing,
    .currentTrackAppearanceSetup = no_dialog,
    .trackDefaultsSetup = no_dialog,
    .findThumbnail = no_thumbnail,
    .requestSnapshotImage = no_image,
    .drawSnapshotPreviewBorder = no_border,
    .editSpecifiedWaypoint = no_editor,
    .editSpecifiedRoute = no_editor,
    .deleteAllInstancesFromGroup = links_stay,
    .selectTWRPointSetup = no_point_dialog,
    .aisTargetListSetup = no_ais_list,
    .aisLimitsSetup = no_ais_limits,
    .goToCommon = no_goto_menu,
    .activateGoToMenu = no_route_goto_menu,
    .goToCursorPosition = no_goto_cursor,
    .aisMenusRegistered = no_warning,
    .editHandleKeys = no_window_key,
    .groupHandleKeys = no_window_key,
    .chartInfoHandleKeys = no_window_key,
    .selectWaypointSetup = no_selection,
    .setWaypointVisible = no_manager_list,
    .setCurrentHighlight = no_manager_list,
    .selectWaypointIconForMark = no_icon_chooser,
    .selectWaypointIconForVesselMark = no_icon_chooser,
    .isChartTovrine = no_source,
    .isChartShoalcraft = no_source,
    .chartPortInfoMenu = no_chart_info,
    .chartInfoRequest = no_chart_info,
    .chartInfoSetup = no_info_window,
    .chartReRenderAll = nothing,
    .isCatchSignalCard = no_card,
    .loadCatchSignalLakeList = no_card,
    .iceModeRecord = nothing,
    .chartSettings = no_chart_settings,
    .adjustRange = no_range,
    .drawFunction = no_draw,
    .editReset = no_reset,
    .groupReset = no_reset,
    .chartInfoReset = no_reset,
    .groupHandleNewData = nothing,
    .groupSetup = no_dialog,
    .waypointSettingsSetup = no_dialog,
    .qvVectorCardAvailable = no_source,
    .qvLegacyCardAvailable = no_source,
    .registerMapPickerMenuItem = nothing,
    .chartSelectUp = no_source,
    .chartSelectCleanUp = nothing,
    .setupMapPicker = no_picker,
    .addChartCard = no_chart_card,
    .resetLayerIndices = nothing,
    .groupingFromIndex = no_grouping,
    .lakeListRecords = no_lakes,
    .setDepthHighlight = no_highlight,
    .liveMapRegenerate = no_regenerate,
    .catchSignalReset = no_catch_signal,
};

// Starting at kDefaults lets a call made before any table is installed still reach a function. The
// pointer is atomic, so a thread reading during a swap gets either the old table or the new one.
std::atomic<const NAV_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// A caller that keeps the reference stays with that table even if another one is installed
// meanwhile.
const NAV_HOOKS& NAV_hooks() { return *s_hooks.load(); }
void NAV_vSetHooks(const NAV_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
// Gives the built-in table whatever is installed, so a copy with a few entries replaced has no
// null ones.
const NAV_HOOKS& NAV_defaultHooks() { return kDefaults; }
