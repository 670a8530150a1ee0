/*
 * Callers reach code above this area through one table of function pointers, and this code holds
 * both the pointer to that table and the table used until another is installed. UI_hooks() loads
 * the pointer and the caller then calls an entry directly, with no null check in between, so an
 * installed table needs a function in every entry a caller uses. Most defaults are small stubs
 * shared by several entries of the same signature; a few do real work, such as reading the
 * database or the colour table.
 */
#include "ui/ui_hooks.h"

#include <atomic>

#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "ui/t_menu.h"

namespace {

U32 no_x_origin() { return 0; }
S32 no_box_column(S32, S32) { return 0; }
U8 alpha_low_byte(U32 u32AlphaVector) { return static_cast<U8>(u32AlphaVector & 0xFFu); }
// Works without a colour table too: the fill is then 0 and the outline 0xFFFF. A caller that wants
// no outline passes null.
U32 normal_overlay_colours(LAYER_ID, U32* pu32ColorOutline) {
  const COLOR* table = gCOLOR_pcolColorTable;
  if (pu32ColorOutline != nullptr) *pu32ColorOutline = table != nullptr ? table[35] : 0xFFFFu;
  return table != nullptr ? table[32] : 0u;
}
// TRUE needs three things at once: the fetch succeeds, the item is marked valid, and its value is
// not 0. An absent item therefore looks the same as one holding 0.
BOOLEAN item_non_zero(FOURCHARID fcid) {
  U32 value = 0;
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(fcid, &value, &valid, nullptr) != FALSE && valid != FALSE && value != 0 ? TRUE : FALSE;
}
BOOLEAN no_view(LAYER_ID) { return FALSE; }
void nothing() {}
const char* copy_route_nothing(U32, MENU_NAV_SLOT) { return ""; }
const char* copy_waypoint_nothing(U32, MENU_NAV_SLOT, const ICON**) { return ""; }
void goto_nothing(MENU_PRIORITY) {}
BOOLEAN no_gps() { return FALSE; }
double convert_unchanged(double value, DATA_TYPE, UNIT_TYPE) { return value; }
// The outputs are not written here, so a caller must test the returned type before it reads the
// name or position.
THUMBNAIL_TYPE no_capture(char*, U32*) { return THUMBNAIL_NONE; }
THUMBNAIL_TYPE no_capture_after(const char*, char*, U32*) { return THUMBNAIL_NONE; }
THUMBNAIL_TYPE no_latest(char*, THUMBNAIL_TYPE, U32*) { return THUMBNAIL_NONE; }
U32 no_captures() { return 0; }
BOOLEAN no_playback(BOOLEAN, const char*) { return FALSE; }
void nothing_u32(U32) {}
// Either text pointer may be null. The blink state is not written, so the caller's own initial
// value stays.
void no_time(time_t, BOOLEAN, BOOLEAN, char* sTime, char* sDate, BOOLEAN*) {
  if (sTime != nullptr) sTime[0] = '\0';
  if (sDate != nullptr) sDate[0] = '\0';
}
void no_position(S32, S32, char* sLatitude, char* sLongitude) {
  if (sLatitude != nullptr) sLatitude[0] = '\0';
  if (sLongitude != nullptr) sLongitude[0] = '\0';
}
void mark_logged() { log_me("MARK: no navigation task to make a waypoint"); }
void nothing_bool(BOOLEAN) {}
U32 no_chart_number() { return 0; }
U32 no_navigation_bar() { return 0; }

// Designated initialisers must follow the order of the fields in UI_HOOKS. An entry left out here
// would be a null pointer, so a new hook needs its default added as well.
constexpr UI_HOOKS kDefaults = {
    .T_INFO_u32XOrigin = no_x_origin,
    .T_INFO_bFCIDNonZero = item_non_zero,
    .T_INFO_nBoxWidth_SonarView = no_box_column,
    .T_INFO_nBoxWidth_TrackChartView = no_box_column,
    .T_INFO_u8ConvertAlphaVector = alpha_low_byte,
    .T_INFO_u32GetVelmaroOverlayColor = normal_overlay_colours,
    .T_INFO_u32NavigationBarHeight = no_navigation_bar,
    .T_NAV_bIsMyInstrumentView = no_view,
    .T_NAV_bIsMyBirdsEyeCursorView = no_view,
    .T_NAV_vUnRegisterSnapshotPreviewLayer = nothing,
    .T_NAV_vClearGoToMenu = nothing,
    .T_NAV_pcCopyRoute = copy_route_nothing,
    .T_NAV_pcCopyWaypoint = copy_waypoint_nothing,
    .T_NAV_vGoToWaypointInMenu = goto_nothing,
    .T_NAV_bGPSDetected = no_gps,
    .T_NAV_GROUP_vShutdown = nothing,
    .dConvertFromInternal = convert_unchanged,
    .dConvertToInternal = convert_unchanged,
    .T_MMC_u32ThumbNailsInList = no_captures,
    .T_MMC_eFindFirstThumbNail = no_capture,
    .T_MMC_eFindLastThumbNail = no_capture,
    .T_MMC_eFindFirstThumbNailImage = no_capture,
    .T_MMC_eFindLastThumbNailImage = no_capture,
    .T_MMC_eFindNextThumbNail = no_capture_after,
    .T_MMC_eFindPreviousThumbNail = no_capture_after,
    .T_MMC_eFindNextThumbNailImage = no_capture_after,
    .T_MMC_eFindPreviousThumbNailImage = no_capture_after,
    .T_MMC_eFindLatestThumbnail = no_latest,
    .T_MMC_bOpenPlaybackFile = no_playback,
    .S_TRANSDUCER_vUpdateChirpFreqMenu = nothing,
    .S_TRANSDUCER_vUpdateChirpImagingDIFreqMenu = nothing_u32,
    .S_TRANSDUCER_vUpdateChirpImagingSIFreqMenu = nothing_u32,
    .S_TRANSDUCER_vUpdateChirpImaging360FreqMenu = nothing_u32,
    .S_TRANSDUCER_vRemoveImagingFrequencyMenus = nothing,
    .T_INFO_vFormatTime = no_time,
    .U_NAV_vFormatMercatorPosition = no_position,
    .T_NAV_vHandleMarkKey = mark_logged,
    .U_CHART_GENERIC_vSetPOSMode = nothing_bool,
    .U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber = no_chart_number,
    .U_CHART_GENERIC_u32GetUpdateMapdataPercent = no_chart_number,
    .T_STARTUP_vRemoveQuickConfigMenu = T_MENU_vRemoveQuickConfigMenu,
    .T_STARTUP_vRegisterSplashScreen = nothing,
    .T_STARTUP_vUnRegisterSplashScreen = nothing,
};

// Initialised at compile time, so a static constructor in another source file can already call
// UI_hooks().
std::atomic<const UI_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// The reference stays bound to the table loaded now; a caller that keeps it goes on using that
// table after a later UI_vSetHooks.
const UI_HOOKS& UI_hooks() { return *s_hooks.load(); }
// Stores the address and makes no copy, so a table built on the stack must be replaced before it
// goes out of scope.
void UI_vSetHooks(const UI_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const UI_HOOKS& UI_defaultHooks() { return kDefaults; }
