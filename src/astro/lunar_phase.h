// The instants of the moon's principal phases: the mean lunation corrected
// to the true phase by the periodic terms of the astronomical almanacs (the
// Sun's and Moon's anomalies, the Moon's argument of latitude, its node and
// fourteen planetary arguments). Within about a minute of the true phase
// from 1900 to 2100.
#pragma once

#include "runtime/types.h"

// The principal phases in the order of a lunation.
enum LUNAR_PHASE : S32 {
  LUNAR_PHASE_NEW = 0,
  LUNAR_PHASE_FIRST_QUARTER = 1,
  LUNAR_PHASE_FULL = 2,
  LUNAR_PHASE_LAST_QUARTER = 3,
};

// Julian day (UT) of the phase of lunation k, counted from the new moon of
// 2000-01-06 (k = 0; negative before it).
double LUNAR_dPhaseJd(S64 s64Lunation, LUNAR_PHASE ePhase);

// The first instant of the phase at or after the Julian day (UT).
double LUNAR_dNextPhaseJd(double dJd, LUNAR_PHASE ePhase);

// The last principal phase at or before the Julian day (UT): its phase and
// instant, and the instant of the phase that follows it.
void LUNAR_vPhaseAround(double dJd, LUNAR_PHASE* pePhase, double* pdFromJd, double* pdToJd);
