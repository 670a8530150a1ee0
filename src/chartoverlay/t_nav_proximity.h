// Waypoint proximity flags: with "SNWP" on, the ten waypoints nearest to the
// boat (to the pane centre, which is the cursor, while the chart cursor is
// active) carry a speech-bubble flag with their distance in the user's
// distance unit. The waypoint drawing collects the candidates into the list
// below; after all waypoints are drawn the overlay measures, sorts and flags
// them. A flag flips down and/or left when it would leave the pane.
//
// The list and the waypoint table are read under RES_NAV_DATA, held by the
// overlay, which empties the list at the start of every drawing.
#pragma once

#include "assets/images.h"
#include "chart/nav_view_info.h"
#include "runtime/types.h"

// The flag pieces (assets/images.h): PBox_R and PBox_L, the pointer pieces
// of a flag running right and left (its band at the top, the pointer's tip
// at the lower-left, respectively lower-right, corner); PBox_Middle, the
// repeated body; PBox_End_R and PBox_End_L, the end pieces.

// Room of the candidate list, and the number of flags drawn.
inline constexpr U32 T_NAV_PROXIMITY_CANDIDATES = 3000;
inline constexpr U32 T_NAV_PROXIMITY_FLAGS = 10;
// The top of the flags' room while the cursor's information box is shown.
inline constexpr S32 T_NAV_PROXIMITY_CURSOR_TOP = 421;

// One candidate as the flag step measures it.
struct WP_NODE {
  float fDistToBoat;    // metres
  float fDistToCenter;  // metres
  POINT ptWyptMM;       // the waypoint, Mercator metres
};
static_assert(sizeof(WP_NODE) == 16);

// qsort comparators: nearer first by fDistToBoat / fDistToCenter; 0 when
// equal, 1 when X's is greater, -1 otherwise (also when either is not a
// number).
int T_NAV_iProximitySortBoat(const void* X, const void* Y);
int T_NAV_iProximitySortCenter(const void* X, const void* Y);

// ---- The candidate list (s_ProxTable / s_u32WPPCount) ----
// Empties it: every entry 0xFFFF, count 0.
void T_NAV_vClearProximityList();
// Appends a waypoint index; FALSE (nothing added) when the list is full.
BOOLEAN T_NAV_bAddProximityCandidate(U16 nIndex);
// The entries in use, and entry i (0xFFFF beyond the room).
U32 T_NAV_u32GetProximityCount();
U16 T_NAV_u16GetProximityEntry(U32 i);

// The rhumb-line distance in metres between two Mercator-metre points, as
// the flags measure it.
float T_NAV_fProximityDistance(POINT ptFrom, POINT ptTo);
// The distance text of a flag for d metres in the unit "SUDS" (narrow; the
// flag widens it in the Unicode languages). At most nSize bytes with the end.
void T_NAV_vFormatProximityDistance(float fMetres, char* pText, U32 nSize);

// The flag step: measures every candidate from the boat and the pane
// centre, keeps the ten nearest (count left at 10 at most) and draws their
// flags from the farthest to the nearest, the nearest on top.
void T_NAV_vRenderProximityFlags(NAV_VIEW_INFO* pNVI);
// Draws one flag whose pointer touches pixel pt (which it may move), with the
// distance WP_Dist in metres; nothing when the flag fits nowhere.
void T_NAV_vDrawProximityFlag(NAV_VIEW_INFO* pNVI, POINT* pt, float WP_Dist);
