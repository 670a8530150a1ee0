// The small navigation actions and accessors: the cursor waypoint's edit and
// delete, the go-to target picker ("Nav Data"), the AIS dialogs, the
// alarm-distance sliders, the bearing to a route point, the route count and
// the receiver flag.
#pragma once

#include "navdata/nav_records.h"
#include "graphics/g_icon.h"
#include "runtime/types.h"

void T_NAV_vEditCursorWaypoint();
void T_NAV_vDeleteCursorWaypoint();
// Stand-ins of the hot menus' static tables (replaced by Target and Grid).
void T_NAV_vHoldFastCursorWaypoint();
void T_NAV_vCircleCursorWaypoint();
void T_NAV_vHoldFastLastWaypoint();
void T_NAV_vCircleLastWaypoint();
void T_NAV_vHandleGoTo_NavData();
void T_NAV_vAisTargetList();
void T_NAV_vAisCPALimit();
void T_NAV_vRegisterArrivalAlarms(BOOLEAN bRemove);
// The rhumb bearing (degrees) from the boat to the point after position
// Navigation_target of the route navigated; 0 without a fix or such a point.
float T_NAV_vGetTargetBearing(U32 Navigation_target);
S32 T_NAV_nGetRoutesCount();
void T_NAV_vDeleteRouteMenuInXPressMenu(ROUTE* pRoute);
BOOLEAN T_NAV_bGPSDetected();
// The name of a waypoint (and its large icon) or of a saved route copied
// into the menu's name buffer of `u32Slot` (0 to 8), for the hot menus that
// show it; the empty name for an index outside the tables.
const char* T_NAV_pcMenuCopyWaypoint(U32 u32Index, U32 u32Slot, const ICON** ppIcon);
const char* T_NAV_pcMenuCopyRoute(U32 u32Index, U32 u32Slot);
// The receiver set-up's record that a receiver was found.
void T_NAV_vSetGPSDetected(BOOLEAN bDetected);
