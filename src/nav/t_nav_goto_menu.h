// The go-to menus and actions: the floating "Go To" menu, the "GoTo Menu"
// of the routes under the cursor, the go-to to the cursor, to a waypoint or
// to a bare cursor position (through a temporary waypoint), the direct go-to
// entries of the hot menus and the target picker's callback.
#pragma once

#include "nav/nav_hooks.h"
#include "nav/t_nav_keys.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"
#include "ui/u_menu_priority.h"

void T_NAV_vHandleGoTo_Common(BOOLEAN bActiveCursor);
void T_NAV_vActivateGoToMenu(U32 u32RoutesUsingWP);
void T_NAV_vHandleGoTo_GoToCursorPosition();
void T_NAV_vHandleGoTo_Waypoint(U32 nCursorWaypoint);
void T_NAV_vGoToWaypointInMenu();
// The menu framework's GO-TO key on an entry of "GoTo Menu".
void T_NAV_vGoToWaypointInMenuKey(MENU_PRIORITY priority);
void T_NAV_vGoToLastWaypoint();
void T_NAV_vGoToWaypoint(U32 nIndex);
void T_NAV_vGoToPoint(ST_POINT_TYPE_INDEX* ptSelectedIndex);

// The run-system entries of "GoTo Menu" (route slot 0 ... 4 or none).
void T_NAV_vMenuAction(NAV_MENU_ACTION eAction, U32 u32RouteSlot);
