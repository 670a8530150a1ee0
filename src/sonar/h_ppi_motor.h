// The sweep motor of a 360-degree imaging transducer.
//
// This board drives no motor: the facade keeps the motor's state (sectors of
// a full turn, position, turning direction, a restricted sweep area, the
// sweeping flag) for the sonar loop that sweeps the beam, and its step and
// position-and-limit calls do nothing. The operations that change more than
// one field hold RES_PPI_MOTOR (recursive for its owner); the direction,
// sweeping and sector setters and the direction query do without it.
#pragma once

#include "runtime/types.h"

void H_PPI_MOTOR_vInitialize();
void H_PPI_MOTOR_vMoveToSidePosition();
// Sweep area off at its start values, then the set-up.
void H_PPI_MOTOR_vReturnFullSweep();
void H_PPI_MOTOR_vSetSweepArea(S32 s32StartSweep, S32 s32SweepRange);
// Reverses the turning direction.
void H_PPI_MOTOR_vSweepAreaStart();
void H_PPI_MOTOR_vTurningDirection(BOOLEAN bClockwise);
BOOLEAN H_PPI_MOTOR_bIsTurningClockwise();
void H_PPI_MOTOR_vStartSweeping(BOOLEAN bStatus);
void H_PPI_MOTOR_vSetMaxPPISectors(U32 u32Sectors);
// No motor: nothing moves; 0.
S32 H_PPI_MOTOR_s32Step(S32 s32Steps, BOOLEAN* pbClockwise);
void H_PPI_MOTOR_vSetPositionAndLimit(S32 s32RightEdge, S32 s32Range);

// ---- Observation ----
struct PPI_MOTOR_STATE {
  U32 u32MaxPPISectors;
  U32 u32Edge1;
  U32 u32Edge2;
  U32 u32TotalRange;
  S32 s32CurrentPPIPosition;
  BOOLEAN bRotatingClockwise;
  BOOLEAN bSweepAreaOn;
  S32 s32SweepAreaStart;
  S32 s32SweepAreaRange;
  S32 s32SweepStep;
  U32 u32CurrentRotationCount;
  U32 u32StepFactor;
  BOOLEAN bInitialized;
  BOOLEAN bIsSweeping;
};
PPI_MOTOR_STATE H_PPI_MOTOR_sState();
// Back to the start values (tests).
void H_PPI_MOTOR_vResetForTests();
