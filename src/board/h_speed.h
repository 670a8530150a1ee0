// The paddle-wheel speed facade: the speed through water from the pulse rate
// of the sensor, measured between two calls.
#pragma once

#include "runtime/types.h"

// Knots per 10 Hz of pulse rate, by rate band: band b covers 10 b + 1 to
// 10 b + 10 Hz (band 0 also the rates below 1 Hz); above 100 Hz band 10.
extern const float SpeedConvFactor[11];

// The speed in knots is converted into the internal speed unit by the
// board's hook dSpeedToInternal (board/board_hooks.h).

void H_SPEED_vInit(void);
// Measures the speed since the previous call into *pfData (internal units);
// TRUE while the sensor is considered present (plausible speeds).
BOOLEAN H_SPEED_bGetSpeed(float* pfData);
// The speed in knots of `fCount` pulses in `fTime` milliseconds (before conversion).
float H_SPEED_fCalculateSpeed(float fTime, float fCount);
// Back to the state at start (tests).
void H_SPEED_vResetForTests(void);
