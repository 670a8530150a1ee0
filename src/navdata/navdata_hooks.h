// The navigation store's calls up and across: into the navigation task (the
// cursor waypoint, the last-waypoint and last-saved-route menus, the target
// and grid patterns, the route being navigated), the navigation manager (the
// automatic waypoint names, its waypoint search, the copy of an item across
// sides and its note window, the selection of a card export), the AIS
// target pool and the card task's folder choice for the export.
//
// One table of hooks. Each default does the least its caller needs and never
// pretends to more (every entry says what its default does). The unit's
// table is installed by src/app/wiring.cpp before the tasks start; tests
// install doubles that start from NAVDATA_defaultHooks() and restore the
// defaults (NAVDATA_vSetHooks(nullptr)) afterwards.
#pragma once

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "runtime/language.h"
#include "runtime/types.h"

// An entry of the AIS target pool; its layout belongs to the AIS receiver.
struct ais_DeviceInfo;

// The manager's selection for a card export: a count followed by up to 3000
// item ids (a table of 3001 U16 entries).
struct SELECT_EXPORT_DATA {
  U16 u16Count;
  U16 au16Item[NAV_WAYPOINT_SLOTS];
};
static_assert(sizeof(SELECT_EXPORT_DATA) == 6002);

struct NAVDATA_HOOKS {
  // ---- Navigation task ----
  // T_NAV_vUpdateCursorWaypoint: the chart cursor's waypoint becomes the
  // slot (0xFFFF: none). Default: nothing (no cursor is kept).
  void (*updateCursorWaypoint)(U16 nIndex);
  // T_NAV_vUnregister_Last_Waypoint_Menu: removes the last-waypoint hot
  // menu. Default: nothing (no such menu is registered).
  void (*unregisterLastWaypointMenu)();
  // T_NAV_vRemoveTargetNow / T_NAV_vRemoveGridNow: remove the target or grid
  // pattern drawn around a waypoint. Default: nothing (none is drawn).
  void (*removeTargetNow)();
  void (*removeGridNow)();
  // T_NAV_vUpdateCursorToWaypointMenuRegistration: the cursor-to-waypoint
  // hot menu follows the table. Default: nothing.
  void (*updateCursorToWaypointMenuRegistration)();
  // T_NAV_vUnregister_Last_Saved_Route_Menu. Default: nothing.
  void (*unregisterLastSavedRouteMenu)();
  // T_NAV_pGetCurrentRoute: the route being navigated, its first point the
  // origin. Default: null (the unit does not navigate).
  ROUTE* (*getCurrentRoute)();
  // T_NAV_vUpdateCurrentRouteArray: the waypoint slot is gone; the route
  // being navigated drops it. Default: nothing (no route is navigated).
  void (*updateCurrentRouteArray)(U16 nIndex);

  // ---- Navigation manager ----
  // T_NAV_GROUP_pGetDefaultWaypointName: n = the highest automatic number in
  // use + 1; "IC%03d" with the ice-fishing setting "SICE" on, else "WP%03d";
  // writes "SWID" = n (priority 2). Default: exactly that, into a buffer of
  // the calling thread.
  char* (*defaultWaypointName)();
  // T_NAV_GROUP_pGetDefaultWaypointNameForUNICODE: "%03d" with the same n,
  // widened; "SWID" = n. Default: exactly that.
  char* (*defaultWaypointNameForUnicode)();
  // T_NAV_GROUP_u16FindWaypoint: the lowest slot of kind 1 or 3 whose kind
  // and not-shared bit equal the record's and whose icon, depth, date,
  // position and 12-byte name are equal; 0xFFFF. Default: exactly that.
  U16 (*findWaypoint)(const WAYPOINT* pWaypoint);
  // T_NAV_GROUP_u16CopyContentForAddLink: in the manager's browse, edit and
  // paste modes an item whose side differs from bDestNotShared is copied to
  // that side (a group into uToParentGroup) and the copy's id returned.
  // Default: the id unchanged (no manager runs, so nothing is copied across
  // sides).
  U16 (*copyContentForAddLink)(BOOLEAN bDestNotShared, U16 uToParentGroup, U16 nUidLinkToAdd);
  // T_NAV_GROUP_vSetNavUIRawNoteWithTimeout: shows the text as the
  // manager's note for the given seconds and keeps the pointer. Default:
  // one log line.
  void (*setNavUIRawNoteWithTimeout)(const char* pString, U32 u32Seconds);

  // T_NAV_GROUP_vKeepInputStateMode: TRUE while the manager keeps the state
  // of an input under way and must not be refreshed. Default: FALSE (no
  // manager runs, so none is kept).
  BOOLEAN (*keepInputStateMode)();
  // T_NAV_GROUP_vRefreshData: the manager reads the store again. Default:
  // nothing (no manager runs).
  void (*refreshManagerData)();

  // ---- AIS target pool ----
  // T_NMEA_bScanAisPoints: entry nIndex of the pool while nIndex is within
  // it. Default: FALSE (no receiver, no targets).
  BOOLEAN (*scanAisPoints)(S32 nIndex, ais_DeviceInfo** ppAisInfo);
  // The fields of a pool entry the store reads: TRUE when it is a valid
  // target with a valid position, then its latitude and longitude in
  // degrees. Default: FALSE.
  BOOLEAN (*aisTargetPosition)(const ais_DeviceInfo* pInfo, double* pdLatitude, double* pdLongitude);

  // ---- Card export ----
  // T_MMC_pcDeviceMakeDirectory: picks the card to write to, creates the
  // first listed folder on it and returns its path (message memory, freed
  // with H_MEMORY_vFree). Default: null (no usable card: the export fails).
  char* (*deviceMakeDirectory)(const char* const* ppcNames, const U32* pu32Sizes);
  // T_NAV_GROUP_vExportSelectedDataItems: fills the count and ids of the
  // items selected in the manager; returns the table. Default: the table
  // unchanged (nothing selected).
  SELECT_EXPORT_DATA* (*exportSelectedDataItems)(SELECT_EXPORT_DATA* pData);
  // T_NAV_GROUP_vReturnToBrowseState: the manager leaves its selection
  // state. Default: nothing (no manager runs).
  void (*returnToBrowseState)();
  // T_NAV_vSetNavUINote: shows a per-language note, its placeholder
  // replaced by sParam. Default: one log line with the text.
  void (*setNavUINote)(const ARRAY_OF_STRING_PTRS* pMessageText, const char* sParam, BOOLEAN bParamWyptName);
  // T_NAV_vActivateUpdateHideStatus: the next waypoint tick recomputes which
  // waypoints are visible by group. Default: nothing (no navigation task).
  void (*activateUpdateHideStatus)();
};

const NAVDATA_HOOKS& NAVDATA_hooks();
void NAVDATA_vSetHooks(const NAVDATA_HOOKS* pHooks);
const NAVDATA_HOOKS& NAVDATA_defaultHooks();
