// The waypoint table: 3000 slots of 28 bytes holding every waypoint (normal,
// temporary, man overboard) and, in the same slots, the group slots. Slot
// choice around the share/lock separator, adding, overwriting and deleting,
// temporary waypoints, the lookups by proximity and by exact position, the
// per-slot CRC table, the automatic name counter, counts and scans.
//
// Every operation that changes the table takes RES_NAV_DATA (recursive)
// itself; those marked "no lock" expect the caller to hold it when the table
// may change meanwhile. 0xFFFF names no slot and every operation accepts it
// and does nothing.
#pragma once

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "navdata/navdata_hooks.h"
#include "navdata/nv_math.h"
#include "runtime/types.h"

// ---- Adding and changing ----
// Adds a waypoint of kind 1, 2 or 3 on the side of its not-shared bit; the
// slot, or 0xFFFF when that side has no room (table unchanged). Unless
// bImport an empty name gets the next automatic one and a wide language's
// rules are applied to the name; a date of 0 becomes "IDTM".
U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN bFromGateway);
U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport);
// Overwrites a slot (the kind becomes 1 unless it is 3), saves it to flash
// and stores its CRC.
void T_NAV_vSaveWaypoint(U32 nIndex, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
// TRUE when a stored waypoint (kind 1 or 3) was deleted with its file; a
// slot of another kind is only freed (FALSE).
BOOLEAN T_NAV_bDeleteWaypoint(U32 nIndex, BOOLEAN bOverridePointOfSale);
// Entered with RES_NAV_DATA held: frees the slot's kind (other bytes kept),
// lowers the used count, tells the navigation task, rescans the declutter
// tables; releases the lock when bUnLock.
void T_NAV_vProcessWaypointDeletion(U32 nIndex, BOOLEAN bUnLock);
BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 nIndex);
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 nIndex);
void T_NAV_vMakeWaypointPermanent(U32 nIndex);
// Compares a saved route with the route being navigated minus its origin
// (no lock).
BOOLEAN T_NAV_bCheckCurrentRoute(ROUTE* pRoute);

// ---- Reading ----
WAYPOINT* T_NAV_pGetWaypoint(U32 nIndex);  // no lock; the name widened first
void T_NAV_vCopyWaypoint(U32 nIndex, WAYPOINT* pWaypoint);
U8 T_NAV_u8GetWaypointIcon(U32 nIndex);
void T_NAV_vCopyWaypointName(U32 nIndex, char* sName, U32 nLimit);
void T_NAV_vCopyWaypointPoint(U32 nIndex, POINT* ppt);
// Iterator: start *pnIndex at -1; the slots below the used count (no lock).
BOOLEAN T_NAV_bScanWaypoints(S32* pnIndex, WAYPOINT** ppWaypoint, BOOLEAN bOnlyScanRemote);
BOOLEAN T_NAV_bWaypointsExist();
int T_NAV_TWR_nGetWaypointCount();
U16 T_NAV_TWR_u16GetMaxUsedWaypoint();
S32 T_NAV_nGetWaypointsCount(int table);
int T_NAV_TWR_nGetGroupVisibleCount();
int T_NAV_TWR_nGetGroupTotalCount();
U16* T_NAV_TWR_pu16GetWaypointsHash();
U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint);
void T_NAV_vUpdateWaypointHashTableItem(U16 index);
// Rebuild of the table (start-up, tests): the used count from the slots.
void T_NAV_TWR_vRecountMaxUsedWaypointIndex();

// ---- Lookups and comparisons ----
U16 T_NAV_nFindNearbyWaypoint(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16 nDirection);
U16 T_NAV_nFindWaypointAtPosition(POINT ptMM, BOOLEAN bIncludeNonLocalWaypoints);
BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* ptMM, FLOAT fMaxDistNM, ais_DeviceInfo** ppAisInfo);
void T_NAV_TWR_vEvalWP(U32 nIndex, double* dLat, double* dLon, float* fDist);
BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* p1, const WAYPOINT* p2);
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint);
BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 indexGroup, U16 nUidLinkToAdd);
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 indexRoute, U16 nUidLinkToAdd);

// ---- Name counter and flags ----
BOOLEAN T_NAV_bConvertW2NforWaypointName(char* pString, int nIndex);
S32 T_NAV_s32GetMaxWayPointCounter();
void T_NAV_vUpdateWaypointCounter(U32 nIndex);
void T_NAV_vCancelWaypointCounterIncrease();
void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bFlag);
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag();
void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable);
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN bDisable);
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bFlag);
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect();
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 nIndex);
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();

// The manager's defaults behind the hooks (navdata/navdata_hooks.h).
char* T_NAV_TWR_pDefaultWaypointName();
char* T_NAV_TWR_pDefaultWaypointNameForUnicode();
U16 T_NAV_TWR_u16DefaultFindWaypoint(const WAYPOINT* pWaypoint);
