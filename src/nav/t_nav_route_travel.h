// Route travel: a saved route of the store becomes the route navigated,
// forward or in reverse, whole or from the waypoint under the chart cursor,
// and a route travelled is turned round so that the boat goes back along the
// legs it came by to where it started ("BEGIN"). The route is always rebuilt
// point by point through the go-to, from the boat.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"
#include "ui/u_menu_msg.h"

void T_NAV_vTravelSavedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
// The same; the navigation manager's entry.
void T_NAV_vTravelSelectedRoute(U32 nIndex, U32 u32StartAt, BOOLEAN bReverse);
// TRUE when a point could not be added, FALSE when the route was built whole.
BOOLEAN T_NAV_vTravelMemoryRoute(ROUTE* pRoute, U32 u32StartAt, BOOLEAN bReverse);
void T_NAV_vTravelCursoredRouteFromPoint(U32 u32Index, BOOLEAN bReverse);
void T_NAV_vReverseRoute();
void T_NAV_vTravelRoute(ROUTE* pRoute, U16 u16RouteNdx, U16 u16StartNdx, BOOLEAN bReverse, POINT* ptStart);

// The last saved route ("CLRT").
void T_NAV_vTravelForward();
void T_NAV_vTravelReverse();

// The entries of the routes-under-cursor slots 0 ... 4.
void T_NAV_vForwardFromPoint0();
void T_NAV_vForwardFromPoint1();
void T_NAV_vForwardFromPoint2();
void T_NAV_vForwardFromPoint3();
void T_NAV_vForwardFromPoint4();
void T_NAV_vReverseFromPoint0();
void T_NAV_vReverseFromPoint1();
void T_NAV_vReverseFromPoint2();
void T_NAV_vReverseFromPoint3();
void T_NAV_vReverseFromPoint4();
void T_NAV_vTravelForwardRoute0();
void T_NAV_vTravelForwardRoute1();
void T_NAV_vTravelForwardRoute2();
void T_NAV_vTravelForwardRoute3();
void T_NAV_vTravelForwardRoute4();
void T_NAV_vTravelReverseRoute0();
void T_NAV_vTravelReverseRoute1();
void T_NAV_vTravelReverseRoute2();
void T_NAV_vTravelReverseRoute3();
void T_NAV_vTravelReverseRoute4();

// The action tables of the "GoTo Menu" route entries, per slot: the four
// route actions, and the two from-point actions.
extern const MENU_TITLE aGoToRouteChoices[4];
extern const MENU_TITLE aGoToRouteNavChoices[2];
extern const MENU_FUNCTION* const aGoToRouteFunctions[5];
extern const MENU_FUNCTION* const aGoToRouteNavFunctions[5];

// The id "IRT0" ... "IRT4" of a routes-under-cursor slot.
FOURCHARID T_NAV_idRouteSlot(U32 u32Slot);

// The whole-route length and the reversal flag of a build.
S16 T_NAV_s16RouteWPCount();
BOOLEAN T_NAV_bReverseBuild();
void T_NAV_vResetRouteTravelForTests();
