// Active navigation: the route being navigated (its first point the origin,
// the others the destinations in the order they are visited) and the items
// that say which point is steered to ("INIP", "IOWP", "IDWP", "ITRK").
// Starting it (go-to from the boat or from an origin), appending to it,
// arrival, skip and the turn-around, re-planning the leg ("Reset XTE"), its
// ends (at once, cancel, stop, after the save question) and saving it as a
// route of the store.
//
// The operations run in their caller's thread (navigation task, menu task,
// message-box task, alarm task) and share the route under RES_NAV_DATA,
// which every operation that changes it takes itself (it is recursive).
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

// A completion run by the end of navigation or by an arrival.
using NAV_COMPLETE_FUNCTION = void (*)();

// ---- Starting and extending ----
// Navigation from ptOrigin to waypoint nIndex; the origin is the waypoint at
// exactly that point or a temporary "START" made there. FALSE when the
// waypoint table has no room for the origin.
BOOLEAN T_NAV_bStartRouteWithWayptOrigin(U32 nIndex, const POINT* ptOrigin);
// The same from the boat; FALSE without a valid fix.
BOOLEAN T_NAV_bStartCurrentRouteWithWaypt(U32 nIndex);
// Go-to: starts navigation to the waypoint, or appends it to the route.
BOOLEAN T_NAV_bWaypointToCurrentRoute(U32 nIndex);

// ---- Along the route ----
void T_NAV_vRecalculate();
void T_NAV_vResetXTE();
void T_NAV_vOnArrival(NAV_COMPLETE_FUNCTION pComplete);
void T_NAV_vSkipCurrentRouteWaypoint();
void T_NAV_vSkipNextWaypoint();
void T_NAV_vUnifiedNextRouteWaypoint(U16 u16RteNdx);

// ---- Ending and saving ----
// Ends at once; the completion set before (T_NAV_vSetEndNavigationComplete)
// runs inside.
void T_NAV_vEndNavigationNow();
void T_NAV_vSetEndNavigationComplete(NAV_COMPLETE_FUNCTION pComplete);
void T_NAV_vEndNavigationOnly();
void T_NAV_vSaveRouteAndEndNavigation();
void T_NAV_vCancelNavigation();
void T_NAV_vStopNavigating(BOOLEAN bStopNavConfirm, NAV_COMPLETE_FUNCTION pComplete);
void T_NAV_vSaveChangedRouteAndEndNav(BOOLEAN bConfirm, NAV_COMPLETE_FUNCTION pComplete, U16 u16SaveIndex,
                                      BOOLEAN bTempRoute);
void T_NAV_vSaveCurrentRoute();
// The auto-zoom restore: 5000 ms once on the auto-zoom semaphore.
void T_NAV_vRestoreAutoZoom();

// ---- Keeping the route consistent with the store ----
void T_NAV_vUpdateCurrentRouteArray(U16 uCheckWptIndex);
void T_NAV_vUpdateCurrentRoute(const ROUTE* pRoute);
BOOLEAN T_NAV_bIsRouteActive(U32 u32RteId);

// ---- State for route travel and the overlays (read under RES_NAV_DATA) ----
// The line followed: the route points as added, re-planned origins inserted.
const POINT* T_NAV_pRoutePoints();
// The line of a new two-point navigation: from, to; the target its second
// point (RES_NAV_DATA held).
void T_NAV_vSetRouteLine(POINT ptFrom, POINT ptTo);
S32 T_NAV_nRoutePointUsed();
S32 T_NAV_nRoutePointTarget();
BOOLEAN T_NAV_bRecalculate();
POINT T_NAV_ptRecalculateOrigin();
S16 T_NAV_s16RouteStartWPIndex();
const WAYPOINT* T_NAV_pRouteStartWaypoint();
BOOLEAN T_NAV_bCurrentRouteHasChanged();
U16 T_NAV_u16UnifiedRouteSave();
// The saved route being travelled and its direction (route travel).
ROUTE* T_NAV_pTravelledRoute();
BOOLEAN T_NAV_bCurrentRouteIsInReverse();
void T_NAV_vSetTravelledRoute(ROUTE* pRoute, BOOLEAN bReverse);
// Route travel's from-point state, reset by the ends that carry a completion.
struct NAV_TRAVEL_STATE {
  BOOLEAN bShortenedRoute, bInitialTravelBackwards;
  S32 s32MiddleWPIndex;
};
NAV_TRAVEL_STATE T_NAV_travelState();
void T_NAV_vSetTravelState(const NAV_TRAVEL_STATE& state);

// Route travel's rebuild of the route (RES_NAV_DATA held): the line back to
// its start, the point steered to, the kept start waypoint, the changed flag
// and the replaced saved route.
void T_NAV_vResetRouteLine();
void T_NAV_vSetRoutePointTarget(S32 nTarget);
void T_NAV_vSetRouteStartWPIndex(S16 s16Index);
void T_NAV_vSetCurrentRouteHasChanged(BOOLEAN bChanged);
void T_NAV_vSetUnifiedRouteSave(U16 u16Index);
void T_NAV_vSetRecalculate(BOOLEAN bRecalculate);
// Route travel began past the saved route's first point (set by the build,
// cleared by every end of navigation): the current leg is then drawn from
// the line's first point to the point steered to ("INIP").
BOOLEAN T_NAV_bStartedRouteInMiddle();
void T_NAV_vSetStartedRouteInMiddle(BOOLEAN bInMiddle);

void T_NAV_vResetActiveForTests();
