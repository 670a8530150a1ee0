// Sorted waypoint lists and selectable points for the edit dialogs: lists
// sorted by name, date or distance from the boat with man-overboard points
// first, the comparison functions they and the route list use, and the name,
// date and position of a listed point.
//
// Comparators follow the C library sort (negative puts the first argument
// first) and give a consistent order: equal keys fall back to the index, so
// the sort always ends and equal entries lie side by side. The list
// builders hold RES_NAV_DATA while they scan and sort; the comparators and
// accessors take no lock and are called under it.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

inline constexpr U32 NAV_SORTED_POINTS_MAX = 3100;

// pu16Indexes holds 3000.
void T_NAV_vGetSortedWaypoints(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, U16* pu16Indexes,
                               BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints);
// patSortedList holds NAV_SORTED_POINTS_MAX.
void T_NAV_vGetSortedPointsList(NAV_WPT_SORT_ORDER eSortBy, U32* pnCount, ST_POINT_TYPE_INDEX* patSortedList,
                                BOOLEAN bIncludeTempWaypoints, BOOLEAN bIncludeNonLocalWaypoints,
                                BOOLEAN bIhelmoConnected, BOOLEAN bInclIwkrStartEnd);
// The display name (wide-aware, at most nBufLen bytes with its terminator);
// a route's with bIncludeStartEnd is followed by a space and "to start" or
// "to end" for its first or last point.
void T_NAV_vGetTwrPointName(const ST_POINT_TYPE_INDEX* ptTwr, char* pBuf, int nBufLen, BOOLEAN bIncludeStartEnd);
// Date and position of a listed point; a route without the point asked for
// gives its date and leaves the position.
void T_NAV_vGetTwrPointDateTime(const ST_POINT_TYPE_INDEX* ptTwr, U32* pu32DateTime, POINT* pptTWR);
// Distance from the boat in nautical miles; -1.0 when it has none (another
// type, a route without the point asked for).
double T_NAV_dGetTwrPointDistance(const ST_POINT_TYPE_INDEX* pTwr);

int T_NAV_nCompareWaypointsByName(const void* pW1, const void* pW2);
int T_NAV_nCompareWaypointsByTime(const void* pW1, const void* pW2);
int T_NAV_nCompareWaypointsByDistance(const void* pW1, const void* pW2);
int T_NAV_nCompareTwrPointsByName(const void* pTwr1, const void* pTwr2);
int T_NAV_nCompareTwrPointsByTime(const void* pTwr1, const void* pTwr2);
int T_NAV_nCompareTwrPointsByDistance(const void* pTwr1, const void* pTwr2);
int T_NAV_nCompareRouteNames(const void* pT1, const void* pT2);

// Sets up the distance cache and the boat position ("ILAT", "ILON"; 0, 0
// when either is missing) as a distance sort does.
void T_NAV_vPrepareDistanceSort();
