// Man overboard: the MOB waypoint made at the boat on the long GO-TO press,
// the navigation back to it (a route whose two points both are the MOB
// waypoint), the target pattern around it, its position for the readouts,
// "Cancel MOB Navigation" and the ends of MOB navigation.
#pragma once

#include "runtime/types.h"

// Steers to the MOB waypoint (the caller holds RES_NAV_DATA).
void T_NAV_vStartMOBNavigation();
// Makes an existing waypoint the MOB waypoint and steers to it.
void T_NAV_vInitiateMOB(U16 u16MOBIndex);
// The action of "Cancel MOB Navigation".
void T_NAV_vCancelMOB();
// Ends MOB navigation without the menu handling and without a click.
void T_NAV_vStopMOB();
// TRUE while a MOB waypoint is active, also after navigation was ended
// otherwise.
BOOLEAN T_NAV_bIsMOBInProgress();
U16 T_NAV_u16GetMOBWaypoint();
