/*
 * Keeps the pointer to the hook table in force, together with the small functions behind the
 * default entries. Callers fetch the table through NAVDATA_hooks() and call its members directly.
 * Installing a table stores only its address, so the table must outlive its use. The pointer
 * starts at kDefaults and goes back there on null, so it is never null.
 */
#include "navdata/navdata_hooks.h"

#include <atomic>

#include "navdata/t_nav_wpt.h"
#include "runtime/l_utils.h"

namespace {

void nothing() {}
void no_cursor(U16) {}
ROUTE* not_navigating() { return nullptr; }
U16 find_waypoint(const WAYPOINT* pWaypoint) { return T_NAV_TWR_u16DefaultFindWaypoint(pWaypoint); }
// Clears the caller's pointer as well as returning FALSE, so no entry from an earlier call stays
// in it.
BOOLEAN no_targets(S32, ais_DeviceInfo** ppAisInfo) {
  if (ppAisInfo != nullptr) *ppAisInfo = nullptr;
  return FALSE;
}
BOOLEAN no_position(const ais_DeviceInfo*, double*, double*) { return FALSE; }
U16 not_copied(BOOLEAN, U16, U16 nUidLinkToAdd) { return nUidLinkToAdd; }
void note_logged(const char* pString, U32 u32Seconds) {
  log_me("navigation note (%u s): %s\n", u32Seconds, pString != nullptr ? pString : "");
}
void no_route_navigated(U16) {}
BOOLEAN no_input_kept() { return FALSE; }
char* no_card(const char* const*, const U32*) { return nullptr; }
SELECT_EXPORT_DATA* nothing_selected(SELECT_EXPORT_DATA* pData) { return pData; }
// Only the English text is logged, and sParam is appended after a space instead of filling a
// placeholder.
void nav_note_logged(const ARRAY_OF_STRING_PTRS* pMessageText, const char* sParam, BOOLEAN) {
  const char* text = pMessageText != nullptr ? (*pMessageText)[LANGUAGE_ENGLISH] : nullptr;
  log_me("navigation note: %s%s%s\n", text != nullptr ? text : "", sParam != nullptr ? " " : "",
         sParam != nullptr ? sParam : "");
}

// The initialisers must keep the member order of NAVDATA_HOOKS, and a hook left out here would be
// a null function pointer.
constexpr NAVDATA_HOOKS kDefaults{
    .updateCursorWaypoint = no_cursor,
    .unregisterLastWaypointMenu = nothing,
    .removeTargetNow = nothing,
    .removeGridNow = nothing,
    .updateCursorToWaypointMenuRegistration = nothing,
    .unregisterLastSavedRouteMenu = nothing,
    .getCurrentRoute = not_navigating,
    .updateCurrentRouteArray = no_route_navigated,
    .defaultWaypointName = T_NAV_TWR_pDefaultWaypointName,
    .defaultWaypointNameForUnicode = T_NAV_TWR_pDefaultWaypointNameForUnicode,
    .findWaypoint = find_waypoint,
    .copyContentForAddLink = not_copied,
    .setNavUIRawNoteWithTimeout = note_logged,
    .keepInputStateMode = no_input_kept,
    .refreshManagerData = nothing,
    .scanAisPoints = no_targets,
    .aisTargetPosition = no_position,
    .deviceMakeDirectory = no_card,
    .exportSelectedDataItems = nothing_selected,
    .returnToBrowseState = nothing,
    .setNavUINote = nav_note_logged,
    .activateUpdateHideStatus = nothing,
};

std::atomic<const NAVDATA_HOOKS*> s_hooks{&kDefaults};

}  // namespace

// A reference taken before a switch still names the earlier table.
const NAVDATA_HOOKS& NAVDATA_hooks() { return *s_hooks.load(); }
void NAVDATA_vSetHooks(const NAVDATA_HOOKS* pHooks) { s_hooks.store(pHooks != nullptr ? pHooks : &kDefaults); }
const NAVDATA_HOOKS& NAVDATA_defaultHooks() { return kDefaults; }
