// The shared ping state: the few values the ping task, its settings handling
// and the playback reader read and write. Plain reads and writes; the ping
// task holds RES_SONAR_SHARE around the changes other threads may read, and
// every field is atomic so such a read never tears.
#pragma once

#include "runtime/types.h"
#include "sonar/sonar_types.h"

using SONAR_SYSTEM_STATE = U32;  // SYSTEM_STATE value of "CCST"
using SONAR_LAYER_ID = S32;      // LAYER_ID of the current view

SONAR_SYSTEM_STATE U_PING_eGetSystemState();
void U_PING_vSetSystemState(SONAR_SYSTEM_STATE eNewSystemState);
BOOLEAN U_PING_bGetPlayback();
void U_PING_vSetPlayback(BOOLEAN bNewPlayback);
BOOLEAN U_PING_bGetDeepWaterMode();
void U_PING_vSetDeepWaterMode(BOOLEAN bNewDeepWaterMode);
U32 U_PING_u32GetDepthKnownCnt();
void U_PING_vSetDepthKnownCnt(U32 u32NewDepthKnownCnt);
void U_PING_vIncrementDepthKnownCnt(U32 u32IncrementValue);
float U_PING_fGetCurrentDepth();
void U_PING_vSetCurrentDepth(float fNewCurrentDepth);
BEAM U_PING_beamGetBeamSelected();
void U_PING_vSetBeamSelected(BEAM beamNewBeamSelected);
SONAR_LAYER_ID U_PING_layeridGetCurrentView();
void U_PING_vSetCurrentView(SONAR_LAYER_ID layeridNewCurrentView);

// Tests: back to the starting values.
void U_PING_vResetForTests();
