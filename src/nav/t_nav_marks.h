// Marks: a waypoint at the boat, the chart cursor or the sonar cursor, with
// the default icon or one the user chooses, linked into the manager's
// default group and announced by name; in ice mode the MARK key offers the
// live map's ice-hole mark as well. They run in the calling task; the
// waypoint table is guarded by the store.
#pragma once

#include "runtime/types.h"

// The MARK key released within 1499 ms (also called by the menu framework).
void T_NAV_vHandleMarkKey();
// The "Waypoint" choice of the mark menu and the plain mark.
void T_NAV_vHandleMarkPreCheck();
void T_NAV_vBTRemoteHandleMarkPreCheck();
// A mark with the default icon, at the cursor when active, else at the boat.
void T_NAV_vHandleMark();
// The general mark: sWaypointName may be null (the automatic name); ptMark,
// when given, receives the position used; bMarkValid, when given, is FALSE
// at entry and TRUE once a position was found.
void T_NAV_vHandleNamedMarkWithIcon(const char* sWaypointName, U8 u8Icon, POINT* ptMark, BOOLEAN* bMarkValid);
void T_NAV_vHandleNamedMark(const char* sWaypointName);
// The position a mark would use, without making it.
BOOLEAN T_NAV_vGetPosBeforeMark(POINT* ptMark, BOOLEAN bVesselPosition);
// A mark at the position already in ptMark.
void T_NAV_vHandleNamedMarkWithoutUpdatingPos(const char* sWaypointName, U8 u8Icon, POINT* ptMark,
                                              BOOLEAN* bMarkValid);
// "At Vessel": a mark at the boat.
void T_NAV_vHandleMarkAtPosition();
// The live map's ice-hole mark.
void T_NAV_vHandleMarkMWLiveIce();
void T_NAV_vBTRemoteHandleMarkMWLiveIce();
// Closes the mark menu when it is open.
void T_NAV_vRemoveMarkMenu();
BOOLEAN T_NAV_bMarkMenuOpen();

void T_NAV_vResetMarksForTests();
