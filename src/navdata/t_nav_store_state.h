// The navigation store's shared state between its modules (waypoint table,
// route table, partition, declutter tables, sorted lists). Not for other
// areas: they use the operations of the modules' own headers.
//
// Everything here is guarded by RES_NAV_DATA, except the flags marked atomic,
// which are also read by callers that do not hold it.
#pragma once

#include <atomic>

#include "navdata/nav_records.h"
#include "runtime/types.h"

namespace nav_store_state {

// One more than the highest used slot that is not a group slot.
extern S32 s_nMaxUsedWaypointIndex;
// Waypoint partition: separator (-1 not in use), highest shared slot (-1
// none), lowest locked slot (2999 none).
extern S32 s_nSeperateWaypointIndex;
extern S32 s_nMaxShareWaypointIndex;
extern S32 s_nMinLockWaypointIndex;
// Route partition: the same, 49 for no locked route.
extern S16 s_nSeperateRouteIndex;
extern S16 s_nMaxShareRouteIndex;
extern S16 s_nMinLockRouteIndex;
extern std::atomic<BOOLEAN> s_bDisableShareLockSeperator;

extern U16 s_WaypointHashTable[NAV_WAYPOINT_SLOTS];
extern ROUTE s_RouteBackup[NAV_ROUTES];

extern std::atomic<BOOLEAN> s_bMultiWaypointAddDelete;
extern std::atomic<S32> s_bTemporarilyDisableDeclutterScan;
extern std::atomic<S32> s_bTemporarilyEnableCLWCUpdateForAllModels;

// The deletion candidates of a full route update: every id once.
inline constexpr U32 NAV_DELETE_CANDIDATES = 2500;  // 50 routes of 50 points
extern U16 s_nCheckWptDelete[NAV_DELETE_CANDIDATES];
extern U32 s_nCheckWptDelCount;

}  // namespace nav_store_state

// Database items of the store.
inline constexpr FOURCHARID NAV_ITEM_DATE_TIME = FOURCC("IDTM");
inline constexpr FOURCHARID NAV_ITEM_WAYPOINT_COUNTER = FOURCC("SWID");
inline constexpr FOURCHARID NAV_ITEM_LAST_WAYPOINT = FOURCC("CLWC");
inline constexpr FOURCHARID NAV_ITEM_CURSOR_WAYPOINT = FOURCC("ICWP");
inline constexpr FOURCHARID NAV_ITEM_TARGET_WAYPOINT = FOURCC("ITWP");
inline constexpr FOURCHARID NAV_ITEM_GRID_WAYPOINT = FOURCC("IGWP");
inline constexpr FOURCHARID NAV_ITEM_SCALE_RIGHT = FOURCC("SNCS");
inline constexpr FOURCHARID NAV_ITEM_SCALE_LEFT = FOURCC("SNCL");
inline constexpr FOURCHARID NAV_ITEM_AIS_TRACKING = FOURCC("SAIS");
inline constexpr FOURCHARID NAV_ITEM_BOAT_Y = FOURCC("ILAT");
inline constexpr FOURCHARID NAV_ITEM_BOAT_X = FOURCC("ILON");
inline constexpr FOURCHARID NAV_ITEM_LAST_ROUTE = FOURCC("CLRT");
inline constexpr FOURCHARID NAV_ITEM_ICE_FISHING = FOURCC("SICE");

// Small helpers of the store's modules.
namespace nav_store_util {
// The item's value when it is valid.
bool fetch_u32(FOURCHARID id, U32* pValue);
bool fetch_s32(FOURCHARID id, S32* pValue);
// The current date-time, 0 when "IDTM" is not valid.
U32 now_or_zero();
// A 12-byte waypoint name compare as bytes (a name field need not end in a zero).
bool names_equal_12(const char* a, const char* b);
// Equal icon, depth, date, position and 12-byte name.
bool waypoint_content_equal(const WAYPOINT& a, const WAYPOINT& b);
// Equal point count, not-shared bit, date, point list and 20-byte name
// (wide-aware); the hide bit is not compared.
bool route_equal(const ROUTE& a, const ROUTE& b);
// 20-byte route names compared wide-aware.
bool route_names_equal(const char* a, const char* b);
// The wide-text languages in which a waypoint name carries a type code
// (Korean and the two Chinese).
bool language_has_type_code();
bool language_is_japanese();
// Error report of the partition and group code: one log line, nothing shown.
void group_data_error(const char* pFile, int nLine);
}  // namespace nav_store_util

