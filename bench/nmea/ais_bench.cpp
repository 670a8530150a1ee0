// One class A position report into a full pool of 150 targets, with the
// collision values of all 150 recomputed after it, as the NMEA task does for
// every AIS sentence; and the values of all 150 after the own ship moved.
// Stated as a ratio to BM_MemcpyPage of the same run.
#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "nmea/ais/ais_exe.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/l_mem.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"

namespace {

// MMSI 1075 at 45.005 N 10.003 W, 12.3 kn on 225.5 degrees (tools/ais/ais_encode.py).
constexpr char kSentence[] = "AIVDM,1,1,,A,10004<h01sOB=EPIh8N8ko2t0000,0*3D";

void set_up() {
  static bool done = false;
  if (done) return;
  done = true;
  opt_nolog.store(TRUE);
  svc_clock::use_virtual();
  MUTEX_Init();
  SEMA_Init();
  MEM_Init();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  const POSITION own{45.0, -10.0};
  POINT mm{};
  nv_DegrToMeter(&own, &mm);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), mm.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), mm.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISOG"), 5.0f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 30.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  T_NMEA_vAisInit();
  for (UINT i = 0; i < AIS_MAX_TARGETS; ++i) {
    aisTargetINFO t{};
    t.validTarget = TRUE;
    t.MMSI = 1000 + i;
    t.Latitude = 45.0 + 0.1 * std::sin(i * 0.7);
    t.Longitude = -10.0 + 0.14 * std::cos(i * 0.7);
    t.Sog = 3.0 + (i % 17);
    t.Cog = (i * 37) % 360;
    t.validityFlag[MMSI_FLAG_INDEX] = t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    ais_InsertTarget(T_NMEA_pAisPool(), &t, 0);
  }
}

void BM_AisSentenceIntoFullPool(benchmark::State& state) {
  set_up();
  char text[sizeof kSentence];
  U32 now = 100;
  for (auto _ : state) {
    std::memcpy(text, kSentence, sizeof kSentence);
    U32 total = 0, number = 0;
    MutexGuard guard(RES_AIS_DATA);
    if (T_NMEA_u32AisDecodeVDM(&total, &number, text, &now) == AIS_OK) T_NMEA_vAisCalculateCollisionValue();
    benchmark::DoNotOptimize(T_NMEA_pAisPool()->TargetStruct[75].aisInfo.CPA);
  }
  if (T_NMEA_u32GetAisNumOfTargets() != AIS_MAX_TARGETS) state.SkipWithError("the pool is not full");
}
BENCHMARK(BM_AisSentenceIntoFullPool);

// The collision values of all 150 after a GPS fix moved the own ship (every
// target's values change: none is kept from the last computation).
void BM_AisOwnShipMovedFullPool(benchmark::State& state) {
  set_up();
  S32 y = 0;
  H_DATABASE_bFetchS32(FOURCC("ILAT"), &y, nullptr, nullptr);
  S32 step = 1;
  for (auto _ : state) {
    step = -step;
    H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), y + (step > 0 ? 1 : 0), P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    MutexGuard guard(RES_AIS_DATA);
    T_NMEA_vAisCalculateCollisionValue();
    benchmark::DoNotOptimize(T_NMEA_pAisPool()->TargetStruct[75].aisInfo.CPA);
  }
}
BENCHMARK(BM_AisOwnShipMovedFullPool);

}  // namespace
