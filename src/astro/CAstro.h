// The almanac's C entries for the readouts and info boxes. They share one
// cached CAstroInfo: made by the first entry that needs one, replaced when
// a sunrise/sunset call comes with another position (exact comparison).
// Times are hours and minutes in the time zone passed (0: UTC); dates are
// UTC. The cache has no lock: its callers draw in the view task, one at a
// time.
#pragma once

#include "astro/CAstroInfo.h"
#include "runtime/types.h"

// Recomputes for the date (month 1..12) and time zone (hours): today's
// sunrise and sunset and tomorrow's sunrise. FALSE, outputs untouched, when
// one of the three does not happen (polar night).
BOOLEAN ASTRO_bGetSunriseSunsetTimes(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day,
                                     double dTimeZone, U32* pu32RiseHr, U32* pu32RiseMin, U32* pu32SetHr,
                                     U32* pu32SetMin, U32* pu32NextRiseHr, U32* pu32NextRiseMin);
// Month and day of the next new moon, full moon, first and last quarter, of
// the cached computation; the arguments serve only when there is none yet.
// Always TRUE.
BOOLEAN ASTRO_bGetMoonPhaseDates(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day,
                                 double dTimeZone, U32* pu32NewMonth, U32* pu32NewDay, U32* pu32FullMonth,
                                 U32* pu32FullDay, U32* pu32FirstMonth, U32* pu32FirstDay, U32* pu32ThirdMonth,
                                 U32* pu32ThirdDay);
// The next principal phase after the cached octant (3 first quarter, 5 full
// moon, 7 last quarter, 1 new moon) and its month and day; the arguments
// serve only when there is no computation yet. Always TRUE.
BOOLEAN ASTRO_bGetNextMoonPhase(double dLat, double dLon, U32 u32Year, U32 u32Month, U32 u32Day, double dTimeZone,
                                U32* pu32MoonPhase, U32* pu32NextMonth, U32* pu32NextDay);
// The day after the cached date; FALSE, outputs untouched, without one.
BOOLEAN ASTRO_bGetDateTomorrow(U32* pu32Day, U32* pu32Month, U32* pu32Year);

// The cached instance (null before the first computation), for tests.
const CAstroInfo* ASTRO_pCachedInstance();
// Drops the cached instance, for tests that start without one.
void ASTRO_vDropCachedInstance();
