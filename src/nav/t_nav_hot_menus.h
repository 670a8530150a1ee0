// The navigation hot menus kept in step with the navigation data: one menu
// per saved route through the cursor waypoint (slots 0 ... 4, "IRT0" ...
// "IRT4"), the last saved route, "Reverse" while a saved route is travelled,
// the last waypoint created and "Cursor To Waypoint" while any waypoint
// exists; their edit and delete actions and the removals the store calls.
#pragma once

#include "runtime/types.h"

// Deletes waypoint `w` (unlinked from the groups, RES_NAV_DATA taken), or
// refuses with the note and a bad click when it is a point of the route
// navigated or of a saved route, or no waypoint (0xFFFF).
void nav_delete_waypoint_unless_used(U32 w);

void T_NAV_vRegister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, U32 u32Index,
                                              U32 u32RouteIndex);
void T_NAV_vUnregister_Routes_Under_Cursor_Menu(U32 u32CurrentView, U32 u32CurrentSplit, S32 s32Index);
// The slot (0 ... 4) holding saved route s32Route, -1 when none does.
S32 T_NAV_s32RoutesUnderCursorSlot(S32 s32Route);

void T_NAV_vEditCursoredRoute0();
void T_NAV_vEditCursoredRoute1();
void T_NAV_vEditCursoredRoute2();
void T_NAV_vEditCursoredRoute3();
void T_NAV_vEditCursoredRoute4();
void T_NAV_vDeleteCursoredRoute0();
void T_NAV_vDeleteCursoredRoute1();
void T_NAV_vDeleteCursoredRoute2();
void T_NAV_vDeleteCursoredRoute3();
void T_NAV_vDeleteCursoredRoute4();
void T_NAV_vDeleteCursoredRoute(U32 u32Index);

// The menus registered on database changes, and their actions.
void T_NAV_vRegister_Last_Saved_Route_Menu();
void T_NAV_vRegister_Current_Traveling_Route_Menu();
void T_NAV_vRegister_Last_Waypoint_Menu();
void T_NAV_vEditLastSavedRoute();
void T_NAV_vDeleteLastSavedRoute();
void T_NAV_vEditLastWaypoint();
void T_NAV_vDeleteLastWaypoint();
void T_NAV_vUnregister_Last_Saved_Route_Menu();
void T_NAV_vUnregister_Last_Waypoint_Menu();
void T_NAV_vUpdateCursorToWaypointMenuRegistration();
void T_NAV_vUnregister_CursorTo_Waypoint_Menu();
BOOLEAN T_NAV_bCursorToWaypointMenuCreated();
BOOLEAN T_NAV_bLastRouteMenuCreated();
BOOLEAN T_NAV_bLastWaypointMenuCreated();

void T_NAV_vResetHotMenusForTests();
