// The share/lock partition of the waypoint and route tables: shared items at
// the bottom of each table, locked (not shared) ones at the top, a separator
// between them. The partition values and their recomputation, the compaction
// that moves items away from the separator when the sides come too close,
// the moves of single items, the reconciliation that gives a route's points
// the route's side, and the room checks asked before creating a waypoint or
// a group.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

// Recomputes the waypoint partition; with FALSE also compacts the table and
// rewrites the route points naming moved waypoints.
void T_NAV_TWR_vStatisticWaypointStore(BOOLEAN bOnlyStatistic);
// The same for routes; with FALSE also reconciles route points and deletes
// the waypoints that no route names any more after a copy took their place.
void T_NAV_TWR_vStatisticRouteStore(BOOLEAN bOnlyStatistic);
// Moves an item of the waypoint table (a waypoint or an allocated group
// slot) to the far end of its side; the new slot or 0xFFFF.
U16 T_NAV_u16MoveWaypoint(int nOldIndex);
// Moves a route to the far end of its side; the new slot or 0xFFFF.
U16 T_NAV_u16MoveRoute(U16 nOldIndex);
// Gives the points of route nOldIndex the route's side (copying waypoints
// across) and stores it in nNewIndex (0xFFFF: in place).
BOOLEAN T_NAV_bProcessRouteWaypoints(U16 nOldIndex, U16 nNewIndex);
// Would a new waypoint or group on that side find a slot? No lock, no update.
BOOLEAN T_NAV_vRoomForWptOrGroup(BOOLEAN bWpNotShared);
BOOLEAN T_NAV_bThereIsMoreRoomForWP(BOOLEAN bWpNotShared);
BOOLEAN T_NAV_bThereIsMoreRoomForGroup(BOOLEAN bNotShared);
S16 T_NAV_s16GetMaxShareWaypointIndex();
S16 T_NAV_s16GetMinLockWaypointIndex();
S16 T_NAV_s16GetMaxShareRouteIndex();
S16 T_NAV_s16GetMinLockRouteIndex();
// The separators (-1 when not in use).
S32 T_NAV_s32GetSeperateWaypointIndex();
S16 T_NAV_s16GetSeperateRouteIndex();
// Always TRUE.
BOOLEAN T_NAV_TWR_bDisableShareLockSeperator(BOOLEAN bDisable);
// The deletion candidates of the last full route update.
U32 T_NAV_TWR_u32GetDeleteCandidates(const U16** ppu16Ids);
