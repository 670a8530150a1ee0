// The bottom-type estimator: the echo of one 200 kHz ping around the bottom
// made into a bottom hardness (energy of the bottom echo and just below it)
// and a vegetation value (energy of the water layer just above the bottom).
// Each is smoothed over successive pings and valid only after a run of them.
//
// The ping-processing task drives it through its hooks and publishes the
// values as "ITWE" and "ITVE"; all five functions run in that task's thread.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_states.h"
#include "sonar/sonar_types.h"

// Both estimates from one ping whose bottom lies at fDpt metres.
void BTUpdate(const PING_DESCRIPTOR* pPing, float fDpt, WATER_TYPE eWaterType);
// The gain of both values: 10^(dDBValue / 10).
void SetBTGain(double dDBValue);
// One ping processed: after too many without BTUpdate the hardness is dropped.
void InvalidBtData();
// The smoothed hardness (-1.0 when invalid); TRUE when valid.
BOOLEAN bGetBtBHValue(double* BhValue);
// The smoothed vegetation (-1.0 when invalid); TRUE when valid.
BOOLEAN bGetBtVegValue(double* VegValue);

// Back to the start state (gain 1, both values -1.0 and invalid), for tests.
void U_SONARBOTTOMTYPE_vReset();
