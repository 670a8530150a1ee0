// The simulated recording source: the built-in track moved onto a start
// position and served sample by sample, as if it were live soundings.
#include <atomic>
#include <mutex>

#include "livemap/testdata.h"
#include "livemap/u_datafilemng.h"
#include "livemap/u_datafilemng_internal.h"

namespace {

std::atomic<BOOLEAN> s_bMWLSimulationMode{FALSE};
double s_dSimulationLat = 34.10404;
double s_dSimulationLong = -84.20632;
// The navigation task sets the position while the live-mapping task reads
// samples: a refill and a read of the track never interleave.
std::mutex s_simLock;

// Fills the simulation log from the track when it is empty and the mode is on.
void fill_locked() {
  DataFileMng_Struct& d = DataFileMng;
  if (s_bMWLSimulationMode.load() == FALSE || d.s32SimLogMax != 0) return;
  vInitTestData();
  const int last = GetTestDataCount();
  for (int i = 0; i <= last && i < DATAFILEMNG_ACTIVE_LOG_POINTS; ++i) {
    d.dSimLogLat[i] = s_dSimulationLat - TESTDATA_REFERENCE_LAT + GetLat();
    d.dSimLogLong[i] = s_dSimulationLong - TESTDATA_REFERENCE_LONG + GetLong();
    d.fSimLogDpt[i] = static_cast<float>(GetDpt());
  }
  d.s32SimLogIndex = -1;
  d.s32SimLogMax = last;
}

}  // namespace

namespace datafilemng {

BOOLEAN simulation() { return s_bMWLSimulationMode.load(); }

void reset_simulation_log() {
  const std::lock_guard<std::mutex> lock(s_simLock);
  DataFileMng.s32SimLogMax = 0;
  DataFileMng.s32SimLogIndex = 0;
}

S32 append_simulation_history(BOOLEAN bCountServed) {
  constexpr S32 kHistory = 500;
  const std::lock_guard<std::mutex> lock(s_simLock);
  DataFileMng_Struct& d = DataFileMng;
  if (d.s32SimLogMax <= kHistory) return 0;
  S32 added = 0;
  for (S32 i = 0; i < kHistory && d.s32AddIndex < DATAFILEMNG_ADD_POINTS; ++i) {
    const double dLat = d.dSimLogLat[i];
    const double dLong = d.dSimLogLong[i];
    if (dLat < d.dLoadLatMin || dLat > d.dLoadLatMax || dLong < d.dLoadLongMin || dLong > d.dLoadLongMax) continue;
    d.dAddLat[d.s32AddIndex] = dLat;
    d.dAddLong[d.s32AddIndex] = dLong;
    d.fAddDpt[d.s32AddIndex] = d.fSimLogDpt[i];
    d.fAddBT[d.s32AddIndex] = -1.0F;
    ++d.s32AddIndex;
    ++added;
    if (bCountServed != FALSE) ++d.s32SimLogIndex;
  }
  // The live simulated recording goes on after the history loaded here.
  if (bCountServed == FALSE && d.s32SimLogIndex < 0) d.s32SimLogIndex = kHistory;
  return added;
}

}  // namespace datafilemng

BOOLEAN U_DATAFILEMNG_bGetSimulationMode() { return s_bMWLSimulationMode.load(); }

void U_DATAFILEMNG_vSetSimulationMode(BOOLEAN bSimulation) {
  {
    const std::lock_guard<std::mutex> lock(s_simLock);
    DataFileMng.s32SimLogMax = 0;
    s_bMWLSimulationMode.store(bSimulation != FALSE ? TRUE : FALSE);
    fill_locked();
  }
  DFM_LOG("simulation mode %s\n", bSimulation != FALSE ? "ON" : "OFF");
}

void U_DATAFILEMNG_vSetSimulationPosition(double dLat, double dLong) {
  {
    const std::lock_guard<std::mutex> lock(s_simLock);
    s_dSimulationLat = dLat;
    s_dSimulationLong = dLong;
    DataFileMng.s32SimLogMax = 0;
    fill_locked();
  }
  DFM_LOG("sim lat %f, sim long %f\n", dLat, dLong);
}

void U_DATAFILEMNG_vGetSimulationPosition(double* pdLat, double* pdLong) {
  const std::lock_guard<std::mutex> lock(s_simLock);
  if (pdLat != nullptr) *pdLat = s_dSimulationLat;
  if (pdLong != nullptr) *pdLong = s_dSimulationLong;
}

BOOLEAN U_DATAFILEMNG_bGetNextSimulationData(double* pdLat, double* pdLong, float* fDepth) {
  const std::lock_guard<std::mutex> lock(s_simLock);
  DataFileMng_Struct& d = DataFileMng;
  if (d.s32SimLogMax < 1) return FALSE;
  if (d.s32SimLogIndex < 0) d.s32SimLogIndex = 0;
  const S32 i = d.s32SimLogIndex;
  if (pdLat != nullptr) *pdLat = d.dSimLogLat[i];
  if (pdLong != nullptr) *pdLong = d.dSimLogLong[i];
  if (fDepth != nullptr) *fDepth = d.fSimLogDpt[i];
  ++d.s32SimLogIndex;
  if (d.s32SimLogIndex > d.s32SimLogMax) d.s32SimLogIndex = 0;
  return TRUE;
}

void U_DATAFILEMNG_vInitSimulation() {
  const std::lock_guard<std::mutex> lock(s_simLock);
  fill_locked();
}
