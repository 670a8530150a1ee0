/*
 * Holds independent atomic values, each read and written by its own pair of functions. No order or
 * consistency is kept between two fields, so a caller that needs several to match must hold a lock
 * around them.
 */
#include "sonar/u_ping.h"

#include <atomic>

namespace {

std::atomic<SONAR_SYSTEM_STATE> s_eSystemState{0};
std::atomic<BOOLEAN> s_bPlayback{FALSE};
std::atomic<BOOLEAN> s_bDeepWaterMode{FALSE};
std::atomic<U32> s_u32DepthKnownCnt{0};
std::atomic<float> s_fCurrentDepth{0.0f};
std::atomic<BEAM> s_BeamSelected{1};
std::atomic<SONAR_LAYER_ID> s_CurrentView{-2};

}  // namespace

SONAR_SYSTEM_STATE U_PING_eGetSystemState() { return s_eSystemState.load(); }
void U_PING_vSetSystemState(SONAR_SYSTEM_STATE e) { s_eSystemState.store(e); }
BOOLEAN U_PING_bGetPlayback() { return s_bPlayback.load(); }
void U_PING_vSetPlayback(BOOLEAN b) { s_bPlayback.store(b); }
BOOLEAN U_PING_bGetDeepWaterMode() { return s_bDeepWaterMode.load(); }
void U_PING_vSetDeepWaterMode(BOOLEAN b) { s_bDeepWaterMode.store(b); }
U32 U_PING_u32GetDepthKnownCnt() { return s_u32DepthKnownCnt.load(); }
void U_PING_vSetDepthKnownCnt(U32 n) { s_u32DepthKnownCnt.store(n); }
// One atomic addition, so concurrent increments all count; a get followed by a set could lose one.
void U_PING_vIncrementDepthKnownCnt(U32 n) { s_u32DepthKnownCnt.fetch_add(n); }
float U_PING_fGetCurrentDepth() { return s_fCurrentDepth.load(); }
void U_PING_vSetCurrentDepth(float f) { s_fCurrentDepth.store(f); }
BEAM U_PING_beamGetBeamSelected() { return s_BeamSelected.load(); }
void U_PING_vSetBeamSelected(BEAM b) { s_BeamSelected.store(b); }
SONAR_LAYER_ID U_PING_layeridGetCurrentView() { return s_CurrentView.load(); }
void U_PING_vSetCurrentView(SONAR_LAYER_ID v) { s_CurrentView.store(v); }

// Repeats the initial values given at the definitions above, so the two must be changed together.
// The fields are reset one after another, not in a single step.
void U_PING_vResetForTests() {
  s_eSystemState.store(0);
  s_bPlayback.store(FALSE);
  s_bDeepWaterMode.store(FALSE);
  s_u32DepthKnownCnt.store(0);
  s_fCurrentDepth.store(0.0f);
  s_BeamSelected.store(1);
  s_CurrentView.store(-2);
}
