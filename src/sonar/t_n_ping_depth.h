// Depth to ping and depth to listen.
//
// Before every ping the ping task decides how deep to ping (which sets the
// transmit power and cycles) and how deep to listen (which sets the number of
// samples): both follow the last known depth with a margin, search downwards
// while no depth is known, stay inside the maximum depth, and vary the
// listening range a little from ping to ping.
#pragma once

#include "runtime/types.h"

inline constexpr float SHORTEST_DEPTH_METRES = 2.1336f;  // 7 ft
inline constexpr float SHORTEST_ICE_DEPTH_METRES = 1.0f;

// Returns the depth to ping and writes the depth to listen (metres).
float fLocalFindDepthToPing(float* pfDepthToListen);
// The ice-mode clamp of both depths to the displayed range.
void T_N_PING_vModifyPingDepth(float* fDepthToPing, float* fDepthToListen);
// TRUE when a lower-depth setting in metres counts as automatic in the given
// depth unit (below 1 m or 1 fathom, below 2 ft); FALSE for any other unit.
BOOLEAN T_N_PING_bAutoDepthRange(float fLowerDepthSetting, U32 DepthUnits);
BOOLEAN T_N_PING_bIsBeamUsed(U32 u32CurrentView, float fDepthToPing);
// The maximum depth in metres: "SSMD", or the transducer's range when automatic.
float T_N_PING_fMaximumDepth();
// Tests: back to the first factor and cleared counters.
void T_N_PING_vResetDepthForTests();
