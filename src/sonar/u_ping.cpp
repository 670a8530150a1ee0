#include "sonar/u_ping.h"

#include <array>
#include <atomic>
#include <mutex>

namespace {

std::atomic<SONAR_SYSTEM_STATE> s_eSystemState{0};
std::atomic<BOOLEAN> s_bPlayback{FALSE};
std::atomic<BOOLEAN> s_bDeepWaterMode{FALSE};
std::atomic<U32> s_u32DepthKnownCnt{0};
std::atomic<float> s_fCurrentDepth{0.0f};
std::atomic<BEAM> s_BeamSelected{1};
std::atomic<SONAR_LAYER_ID> s_CurrentView{-2};

// The server slots: guarded by s_serverMutex.
std::mutex s_serverMutex;
std::array<GMSG_ADDRESS, SONAR_SERVER_SLOTS> ServerAddress{};
std::array<S32, SONAR_SERVER_SLOTS> s_s32ServerMonitorHandle{};

}  // namespace

void U_PING_vInitServerAddress() {
  std::lock_guard<std::mutex> l(s_serverMutex);
  ServerAddress.fill(GMSG_ADDRESS{});
}

void U_PING_vGetServerAddress(GMSG_ADDRESS* pDestination, U16 u16Index) {
  if (pDestination == nullptr) return;
  std::lock_guard<std::mutex> l(s_serverMutex);
  *pDestination = u16Index < SONAR_SERVER_SLOTS ? ServerAddress[u16Index] : GMSG_ADDRESS{};
}

void U_PING_vSetServerAddress(GMSG_ADDRESS Address, U16 u16Index) {
  if (u16Index >= SONAR_SERVER_SLOTS) return;
  std::lock_guard<std::mutex> l(s_serverMutex);
  ServerAddress[u16Index] = Address;
}

S32 U_PING_s32GetServerMonitorHandle(U16 u16Index) {
  if (u16Index >= SONAR_SERVER_SLOTS) return 0;
  std::lock_guard<std::mutex> l(s_serverMutex);
  return s_s32ServerMonitorHandle[u16Index];
}

void U_PING_vSetServerMonitorHandle(S32 s32NewServerMonitorHandle, U16 u16Index) {
  if (u16Index >= SONAR_SERVER_SLOTS) return;
  std::lock_guard<std::mutex> l(s_serverMutex);
  s_s32ServerMonitorHandle[u16Index] = s32NewServerMonitorHandle;
}

S32 U_PING_s32GetSonarIndexFromServerMonitorHandle(S32 s32ServerMonitorHandle) {
  std::lock_guard<std::mutex> l(s_serverMutex);
  for (U16 i = 0; i < SONAR_SERVER_SLOTS; ++i) {
    if (s_s32ServerMonitorHandle[i] == s32ServerMonitorHandle) return i;
  }
  return -1;
}

SONAR_SYSTEM_STATE U_PING_eGetSystemState() { return s_eSystemState.load(); }
void U_PING_vSetSystemState(SONAR_SYSTEM_STATE e) { s_eSystemState.store(e); }
BOOLEAN U_PING_bGetPlayback() { return s_bPlayback.load(); }
void U_PING_vSetPlayback(BOOLEAN b) { s_bPlayback.store(b); }
BOOLEAN U_PING_bGetDeepWaterMode() { return s_bDeepWaterMode.load(); }
void U_PING_vSetDeepWaterMode(BOOLEAN b) { s_bDeepWaterMode.store(b); }
U32 U_PING_u32GetDepthKnownCnt() { return s_u32DepthKnownCnt.load(); }
void U_PING_vSetDepthKnownCnt(U32 n) { s_u32DepthKnownCnt.store(n); }
void U_PING_vIncrementDepthKnownCnt(U32 n) { s_u32DepthKnownCnt.fetch_add(n); }
float U_PING_fGetCurrentDepth() { return s_fCurrentDepth.load(); }
void U_PING_vSetCurrentDepth(float f) { s_fCurrentDepth.store(f); }
BEAM U_PING_beamGetBeamSelected() { return s_BeamSelected.load(); }
void U_PING_vSetBeamSelected(BEAM b) { s_BeamSelected.store(b); }
SONAR_LAYER_ID U_PING_layeridGetCurrentView() { return s_CurrentView.load(); }
void U_PING_vSetCurrentView(SONAR_LAYER_ID v) { s_CurrentView.store(v); }

void U_PING_vResetForTests() {
  s_eSystemState.store(0);
  s_bPlayback.store(FALSE);
  s_bDeepWaterMode.store(FALSE);
  s_u32DepthKnownCnt.store(0);
  s_fCurrentDepth.store(0.0f);
  s_BeamSelected.store(1);
  s_CurrentView.store(-2);
  U_PING_vInitServerAddress();
  std::lock_guard<std::mutex> l(s_serverMutex);
  s_s32ServerMonitorHandle.fill(0);
}
