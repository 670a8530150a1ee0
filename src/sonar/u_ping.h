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

// A sonar-server address: its type and the address itself. The four slots
// and their monitor handles have no user in this unit; they are kept so the
// shared state has the shape other units rely on.
struct GMSG_ADDRESS {
  U32 u32AddressType;
  union {
    U32 u32Ipv4;
    U8 au8Bytes[16];
  } Address;
};
inline constexpr U16 SONAR_SERVER_SLOTS = 4;

void U_PING_vInitServerAddress();
// The index must be 0 to 3; another index reads zeros and stores nothing.
void U_PING_vGetServerAddress(GMSG_ADDRESS* pDestination, U16 u16Index);
void U_PING_vSetServerAddress(GMSG_ADDRESS Address, U16 u16Index);
S32 U_PING_s32GetServerMonitorHandle(U16 u16Index);
void U_PING_vSetServerMonitorHandle(S32 s32NewServerMonitorHandle, U16 u16Index);
// The first slot holding the handle, -1 when none.
S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32ServerMonitorHandle);

// Tests: back to the starting values.
void U_PING_vResetForTests();
