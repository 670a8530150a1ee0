// The boat simulator: in the simulation and point-of-sale states a boat that
// the navigation task moves once a tick and publishes as a receiver would
// (position, heading, speed, time, a fixed receiver status). Without
// navigation it runs a square of four legs around its start point; while
// navigating it heads for the destination waypoint; with the trolling
// motor's steering link it takes its speed from the link's thrust.
#pragma once

#include "runtime/types.h"

// The time the simulator publishes at its start ("IDTM", seconds).
inline constexpr U32 NAV_SIM_START_TIME = 1565800200;
// The start point without "SNLT"/"SNLN": 34.325 N, 83 deg 57.5 min W.
inline constexpr double NAV_SIM_DEFAULT_LAT = 34.325;
inline constexpr double NAV_SIM_DEFAULT_LON = -83.0 - 23.0 / 24.0;

// (Re)starts the boat at the start point and publishes the receiver items.
void T_NAV_vInitSimulation();
// The square course from its first leg (position reset).
void T_NAV_vRestartSimulatorPattern();
// Menu action: the active cursor becomes the start point.
void T_NAV_vSetBoatSimulationStartPosition();
// One step of the boat: moves it by the time since the last step and
// publishes the result, "IDTM" one second on.
void T_NAV_vUpdateBoatPosition();

// The simulator's state, for readers and tests.
struct NAV_SIM_STATE {
  double dHeadingDegrees;
  float fSpeedMetresPerSecond;
  float fSpeedLimitMetresPerSecond;
  float fTurnGain;
  float fRudderAngle;
  float fAccelerationMetresPerSecondPerSecond;
  double dX, dY;
  POINT ptStart;
  POINT ptAim;
  U32 u32Step;
  BOOLEAN bSimulatingSquare;
};
NAV_SIM_STATE T_NAV_SIM_state();

void T_NAV_vResetSimulatorForTests();
