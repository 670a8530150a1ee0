// The route table: 50 saved routes of up to 50 waypoint ids each, with the
// last saved state of every route. Free-slot choice on the shared or locked
// side, adding, storing, saving and deleting, the comparisons and searches
// of the manager and the import, the waypoint-to-route queries, and the
// variants that work on a data space (null: the unit's own table) or on the
// card import buffer.
//
// Changes of the unit's table run under RES_NAV_DATA; the readers marked so
// expect the caller to hold it when the table may change meanwhile.
#pragma once

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

U16 T_NAV_u16FindAvailableRoute(BOOLEAN bNotShared);
// The slot, or 0xFFFF when the route's side is full. A route that has
// neither points nor a date (none given and "IDTM" not valid) is not stored:
// its slot stays free although its index is returned.
U16 T_NAV_u16RouteAdd(ROUTE* pRoute);
// T_NAV_u16RouteAdd, and on success "CLRT" = the slot.
U16 T_NAV_nAddRoute(ROUTE* pRoute);
void T_NAV_vRouteStore(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale, BOOLEAN bFromGateway);
BOOLEAN T_NAV_bSaveRoute(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
BOOLEAN T_NAV_bDeleteRoute(U32 nIndex, BOOLEAN bOverridePointOfSale);
ROUTE* T_NAV_pGetRoute(U32 nIndex);
void T_NAV_vCopyRoute(U32 nIndex, ROUTE* pRoute);
BOOLEAN T_NAV_bStoreOldRoute(U32 nIndex);
ROUTE* T_NAV_pGetOldRoute(U32 nIndex);
// pu16Indexes holds 50: the used slots sorted by name.
void T_NAV_vGetRoutes(U32* pnCount, U16* pu16Indexes);
U16 T_NAV_TWR_u16GetMaxUsedRoute();
BOOLEAN T_NAV_bScanRoutes(S32* pnIndex, ROUTE** ppRoute);
U16 T_NAV_u16FindRoute(ROUTE* pRoute);
U16 T_NAV_u16FindRouteByPts(ROUTE* pRoute);
BOOLEAN T_NAV_bCompareRoutes(const ROUTE* p1, const ROUTE* p2);
BOOLEAN T_NAV_bCompareRoutes1(const ROUTE* p1, const ROUTE* p2);
// With a space: p1 a route of the unit, p2 one of the space; every point's
// waypoints equal in all 28 bytes. A point that names no waypoint of its
// table (0xFFFF, beyond the space) makes the routes differ unless both
// points are 0xFFFF.
BOOLEAN T_NAV_bCompareRoutesEX(ROUTE* p1, ROUTE* p2, NAV_DATA_SPACE* pData);
U16 T_NAV_u16FindRouteEx(ROUTE* pRoute, NAV_DATA_SPACE* pData);
BOOLEAN T_NAV_bFindRouteInGroup(void* pDataInMMC, NAV_DATA_SPACE* pData, U32 index);
BOOLEAN T_NAV_bWaypointUsedInRoute(U32 nIndex, const ROUTE* pRoute);
BOOLEAN T_NAV_bWaypointUsedInSavedRoute(U32 nIndex);
// routeList holds 5: the newest routes containing the waypoint, -1 after
// them; the number of routes containing it, at most 5.
U32 T_NAV_vGetRoutesUsingWaypoint(U32 nIndex, S32* routeList);
BOOLEAN T_NAV_TWR_bGetNameOfLastRouteStartingAt(U32 nIndex, char* returnString);
S32 T_NAV_TWR_s32GetIndexOfLastRouteStartingAt(S32 nIndex);

// ---- Data spaces and the card import buffer ----
ROUTE* T_NAV_pGetRouteEX(NAV_DATA_SPACE* pData, U32 nIndex);
ROUTE* T_NAV_pGetRouteFromMMC(U32 nIndex);
BOOLEAN T_NAV_bDeleteRouteEX(NAV_DATA_SPACE* pData, U32 nIndex, BOOLEAN bOverridePointOfSale);
U16 T_NAV_u16FindAvailableRouteEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared);
U16 T_NAV_u16RouteAddEX(NAV_DATA_SPACE* pData, ROUTE* pRoute);
U16 T_NAV_nAddRouteEX(NAV_DATA_SPACE* pData, ROUTE* pRoute);
U16 T_NAV_u16FindAvailableRouteFromMMC();
void T_NAV_vRouteStoreEX(NAV_DATA_SPACE* pData, U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
void T_NAV_vSaveRouteEX(NAV_DATA_SPACE* pData, U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
void T_NAV_vSaveRouteFromMMC(U32 nIndex, ROUTE* pRoute, BOOLEAN bOverridePointOfSale);
// The card import's route array (50 routes), owned by the import; null
// while there is none.
void T_NAV_vSetRouteImportBuffer(ROUTE* pRoutes);
