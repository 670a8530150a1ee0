// The AIS settings of the "Accessories" tab: registered once the unit has
// seen AIS data (the NMEA input calls the set-up on the first AIS sentence
// of a port); from then on the chart-information window may offer AIS
// entries.
#pragma once

#include "runtime/types.h"

// "AIS" in "Accessories" with its five items in order, the chart
// information's nearest-target entry, and the flag raised. A second call
// registers them again in place.
void T_NAV_vSetupAISMenuItems();
// TRUE once the AIS items have been registered (nothing lowers it).
BOOLEAN T_NAV_bIsAISAvailable();

void T_NAV_vResetAISMenuForTests();
