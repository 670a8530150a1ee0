/*
 * Gives the navigation overlay one table of function pointers to call through, with a default
 * behind each entry. An atomic pointer names the table in force and starts at the defaults, so
 * calls work before anything is installed; the setter swaps the pointer and the getter reads it
 * afresh. Many defaults just return a constant and leave their outputs untouched. The name-drawing
 * ones do real work, and the one for several copies asks the table again whether single-name
 * drawing has been replaced.
 */
#include "chartoverlay/chartoverlay_hooks.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <cstring>

#include "graphics/g_fonts.h"
#include "runtime/l_utils.h"

namespace {

// The most of a name that a copy handed to a name-drawing double holds.
constexpr size_t kCopiedNameBytes = 256;

BOOLEAN no_3d_frame(NAV_VIEW_INFO*, tsDisplay*) { return FALSE; }
void point_as_is(POINT*, S32, POINT*, POINT*, tsDisplay*) {}
BOOLEAN not_in_3d_view(const POINT*, U32, NAV_VIEW_INFO*) { return FALSE; }
BOOLEAN nothing_in_3d_view(POINT*, POINT*, GP_ROTCONTEXT*, NAV_VIEW_INFO*) { return FALSE; }

// A name as plain text, drawn whole or not at all inside the clip rectangle.
void plain_name(BITMAP* pDest, COLOR colorFont, POINT* pAnchor, const FONT_DEF* pFont, BYTE* pString) {
  if (pDest == nullptr || pAnchor == nullptr || pFont == nullptr || pString == nullptr) return;
  // The caller's own point is moved, and it stays moved even when nothing is drawn. The clip test
  // below sees the raised y: an anchor at 10 is tested and drawn at 13.
  pAnchor->y += 3;
  // The bottom edge is the smaller y here, and an anchor exactly on an edge still counts as
  // inside.
  if (pAnchor->x < pDest->s32ClipLeft || pAnchor->x > pDest->s32ClipRight || pAnchor->y < pDest->s32ClipBottom ||
      pAnchor->y > pDest->s32ClipTop) {
    return;
  }
  const U32 width = G_STRING_u32GetWidth(pFont, pString);
  // The sum is made in 64 bits so that a signed x and an unsigned width cannot wrap. With the
  // right edge at 100 and x at 90, a width of 10 is drawn and a width of 20 is not.
  if (static_cast<S64>(pAnchor->x) + width > pDest->s32ClipRight) return;
  G_STRING_vPut(pDest, colorFont, pAnchor, pFont, pString);
}
void name_copies(BITMAP* pDest, const COLOR* pColours, POINT* pAnchors, U32 u32Copies, const FONT_DEF* pFont,
                 const BYTE* pString, U32 u32StringBytes) {
  if (pDest == nullptr || pColours == nullptr || pAnchors == nullptr || pFont == nullptr || pString == nullptr) return;
  // Read from the table in force, so a table that replaces only the single-name entry still
  // receives every copy, in anchor order.
  const auto single = CHARTOVERLAY_hooks().T_NAV_EDIT_vRenderWyptRteTrkName;
  if (single != plain_name) {
    // The caller's buffer must be readable for this many bytes: a size of 40 copies 40, a size of
    // 600 copies 256.
    const size_t bytes = std::min<size_t>(u32StringBytes, kCopiedNameBytes);
    for (U32 i = 0; i < u32Copies; ++i) {
      // Made anew on each pass, because the callee takes a writable string: what it changes
      // reaches neither the next copy nor the caller's name.
      std::array<BYTE, kCopiedNameBytes + 2> copy{};  // ends in a zero unit whatever the buffer held
      std::memcpy(copy.data(), pString, bytes);
      single(pDest, pColours[i], &pAnchors[i], pFont, copy.data());
    }
    return;
  }
  // No byte count is passed on from here, so the text must carry its own end.
  const U32 width = G_STRING_u32GetWidth(pFont, pString);
  // Raises every anchor first, as plain_name does for one, since the copies are then put in a
  // single call.
  for (U32 i = 0; i < u32Copies; ++i) pAnchors[i].y += 3;
  G_STRING_vPutCopiesInside(pDest, pColours, pAnchors, u32Copies, pFont, pString, width);
}
U32 plain_width(const FONT_DEF* pFont, const BYTE* pString) {
  return pFont != nullptr ? G_STRING_u32GetWidth(pFont, pString) : 0;
}
U32 unknown_fixed_name_width(const FONT_DEF*, U16) { return 2; }
BOOLEAN no_tile_frames(S32) { return FALSE; }
S32 no_tiles(double, double, double, double) { return 0; }
// Bit 0 alone, so a loop that runs until the last tile ends after one call.
U32 last_tile_undrawn(double*, double*, double*, double*) { return 1; }
void no_colour_bar(NAV_VIEW_INFO*, BOOLEAN) {}
// Without the manager every waypoint that can exist is in a visible group.
BOOLEAN every_group_visible(U32 u32Index) { return u32Index < 3000 ? TRUE : FALSE; }
void no_layer_selection() {}
S32 no_lake_records(S32) { return 0; }
BOOLEAN no_lake_list(LAKE_LIST_SELECT_FUNCTION, MENU_TITLE, MENU_TITLE) { return FALSE; }
BOOLEAN no_cg_lake_list(CG_LAKE_LIST_SELECT_FUNCTION, MENU_TITLE, MENU_TITLE) { return FALSE; }
void no_lake_point(U32, POINT*, S32*) {}
void no_catch_signal_lake(U32) {}
BOOLEAN no_lake_loaded() { return FALSE; }
void nothing_loaded(char* pLakeName, U32 u32NameSize, BOOLEAN* pbLoading, BOOLEAN* pbSearching) {
  // With a size of 0 not even the terminator fits, so nothing is written.
  if (pLakeName != nullptr && u32NameSize > 0) pLakeName[0] = '\0';
  if (pbLoading != nullptr) *pbLoading = FALSE;
  if (pbSearching != nullptr) *pbSearching = FALSE;
}
// Negative because 0 would be a valid list index.
S32 lake_not_found(char*, S32) { return -1; }
BOOLEAN no_cfs_list_loaded(CFS_CARD_LOCATION) { return FALSE; }
// The output pointers are never written, so a caller must test the result before reading them.
BOOLEAN no_sun_times(double, double, S32, S32, S32, double, S32*, S32*, S32*, S32*, S32*, S32*) { return FALSE; }
BOOLEAN no_moon_dates(double, double, S32, S32, S32, double, S32*, S32*, S32*, S32*, S32*, S32*, S32*, S32*) {
  return FALSE;
}

BOOLEAN no_social_data() { return FALSE; }
void nothing_deleted(double, double, double) {}
void prompt_logged(MWL_MESSAGES eMessage) {
  log_me("[%d]%s: live-map prompt %u not shown (no live map)", __LINE__, "T_MAPWEAVER_LIVE_vAddMessage",
         static_cast<unsigned>(eMessage));
}
void no_overlays_to_rebuild() {}
void no_chart_info_entry() {}

// Entries follow the declaration order of the struct, as designated initialisers require. One left
// out would be null, and a call through it would crash.
const CHARTOVERLAY_HOOKS kDefaults = {
    .T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = no_3d_frame,
    .T_CHART_3D_vProjectPoint = point_as_is,
    .T_CHART_3D_bIn3DView = not_in_3d_view,
    .T_CHART_3D_bClipLineTo3DView = nothing_in_3d_view,
    .T_NAV_EDIT_vRenderWyptRteTrkName = plain_name,
    .T_NAV_EDIT_vRenderWyptRteTrkNameCopies = name_copies,
    .T_NAV_EDIT_u32GetWidthWaypointName = plain_width,
    .T_NAV_EDIT_u32GetWidthChineseWypt = unknown_fixed_name_width,
    .U_SOCIALDATAMNG_bDisplayChartTiles = no_tile_frames,
    .U_SOCIALDATAMNG_s32EnumerateChartTiles = no_tiles,
    .U_SOCIALDATAMNG_u32GetNextChartTile = last_tile_undrawn,
    .T_NAV_vRenderMWLColorBar = no_colour_bar,
    .T_NAV_GROUP_bCheckWaypointIsInVisibleGroup = every_group_visible,
    .T_CHART_SELECT_vSetupMenuBase = no_layer_selection,
    .T_CHART_SELECT_vSetupMenuOverlayMain = no_layer_selection,
    .T_CHART_SELECT_vSetupMenuOverlayExpress = no_layer_selection,
    .U_CHART_GENERIC_nLakeListGetNumberOfRecords = no_lake_records,
    .T_NAV_EDIT_bSelectLakeListSetup = no_lake_list,
    .T_NAV_EDIT_bSelectCGLakeListSetup = no_cg_lake_list,
    .T_NAV_vCopyLakeListPoint = no_lake_point,
    .T_CATCH_SIGNAL_vSetupCatchSignalMenu = no_catch_signal_lake,
    .Cfs_IsLakeLoaded = no_lake_loaded,
    .vGetCfsStatus = nothing_loaded,
    .U_CFS_s32ExistingLakeIndex = lake_not_found,
    .U_CFS_bLoadLakeList = no_cfs_list_loaded,
    // ---- The almanac ----
    .ASTRO_bGetSunriseSunsetTimes = no_sun_times,
    .ASTRO_bGetMoonPhaseDates = no_moon_dates,
    .U_SOCIALDATAMNG_bHasSocialData = no_social_data,
    .U_LIVEMAPPER_vDeleteDataAndRefresh = nothing_deleted,
    .T_MAPWEAVER_LIVE_vAddMessage = prompt_logged,
    .T_NAV_vRebuildMWLOverlays = no_overlays_to_rebuild,
    .T_CHART_INFO_vAddNearestTargetVessel = no_chart_info_entry,
};

// Initialised with a constant address, so it is already set when other files' load-time code runs.
std::atomic<const CHARTOVERLAY_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// A reference kept across a later CHARTOVERLAY_vSetHooks still names the earlier table.
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_hooks() { return *s_hooks.load(); }
void CHARTOVERLAY_vSetHooks(const CHARTOVERLAY_HOOKS* pHooks) {
  // Replacing null here is what lets the getter dereference without a test. Only the address is
  // stored, not a copy of the table.
  s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults);
}
// Returns the built-in table even while another is installed.
const CHARTOVERLAY_HOOKS& CHARTOVERLAY_defaultHooks() { return kDefaults; }
