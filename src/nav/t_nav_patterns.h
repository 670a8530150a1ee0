// The target and grid patterns: at most one waypoint carries a search
// pattern ("ITWP" the target, "IGWP" the grid, 0xFFFF none); choosing one
// removes the other. The hot entries "Remove Target" and "Remove Grid" in
// the 17 navigation panes follow them. Runs in the caller's thread; only the
// two items and menu messages are touched, so no mutex is taken.
#pragma once

#include "runtime/types.h"

void T_NAV_vTargetWaypoint(U32 nIndex);
void T_NAV_vAddWaypointTarget(U32 nIndex);
// The target on the cursor waypoint "ICWP" (0xFFFF when it cannot be read).
void T_NAV_vTargetCursorWaypoint();
// The target on the last waypoint created, "CLWC".
void T_NAV_vTargetLastWaypoint();
void T_NAV_vGridWaypoint(U32 nIndex);
void T_NAV_vAddWaypointGrid(U32 nIndex);
void T_NAV_vGridCursorWaypoint();
void T_NAV_vGridLastWaypoint();
// Menu actions: the pattern cleared, with a good click.
void T_NAV_vRemoveTarget();
void T_NAV_vRemoveGrid();
// The pattern cleared without a click (the waypoint store, the end of
// navigation).
void T_NAV_vRemoveTargetNow();
void T_NAV_vRemoveGridNow();
