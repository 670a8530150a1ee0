// The collision values and the CPA alarm test over decoded AIS targets.
//
// Input: the own boat (latitude and longitude as S32 Mercator millimetres,
// speed 'ISOG' and heading 'IHDG' as float bits, 'IHDC' present when bit 0 of
// the flags byte is set), the alarm limits ('SCPA' float bits, 'STCP'
// seconds), then up to 150 targets of 12 bytes: latitude (signed 27 bits) and
// longitude (signed 28 bits) in 1/10000 minute, speed (10 bits, tenths of a
// knot) and course (12 bits, tenths of a degree), the fields and scales of a
// position report, so every value a decoder can store, the "not available"
// ones and those beyond the poles included. The own values take any float,
// infinities and NaN included.
//
// Whatever arrives, every target's CPA and TCPA stay finite numbers, neither
// negative (they are shown as readouts), and the alarm test answers for
// every target.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "fuzz_env.h"
#include "navdata/u_convert.h"
#include "nmea/ais/ais_exe.h"
#include "nmea/ais/t_nmea_ais.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

U32 u32(fuzz_env::Reader& in) { return in.u16() | (static_cast<U32>(in.u16()) << 16); }

S32 sign_extend(U32 v, int bits) {
  const U32 m = 1u << (bits - 1);
  v &= (1u << bits) - 1;
  return static_cast<S32>((v ^ m) - m);
}

void set_float(const char (&id)[5], U32 bits, DATA_TYPE type = D_UNKNOWN) {
  float f = 0.f;
  std::memcpy(&f, &bits, sizeof f);
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), f, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}

void set_s32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  H_DATABASE_vInit();
  U_CONVERT_vInitialiseConversionUtility();
  T_NMEA_vAisInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  fuzz_env::Reader in{data, size};
  const U8 flags = in.byte();
  set_s32("ILAT", static_cast<S32>(u32(in)));
  set_s32("ILON", static_cast<S32>(u32(in)));
  set_float("ISOG", u32(in), D_SPEED);
  set_float("IHDG", u32(in));
  const U32 corrected = u32(in);
  if ((flags & 1) != 0) {
    set_float("IHDC", corrected);
  } else {
    H_DATABASE_vDeleteEntry(FOURCC("IHDC"));
  }
  set_float("SCPA", u32(in));
  H_DATABASE_bUpdateEverythingU32(FOURCC("STCP"), u32(in), P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);

  MutexGuard guard(RES_AIS_DATA);
  AISPOOL* pool = T_NMEA_pAisPool();
  ais_InitStruct(pool);
  for (ULONG mmsi = 1; !in.empty() && pool->NumOfTargets < AIS_MAX_TARGETS; ++mmsi) {
    const U32 a = u32(in);
    const U32 b = u32(in);
    aisTargetINFO t{};
    t.validTarget = TRUE;
    t.MMSI = mmsi;
    t.Latitude = sign_extend(a, 27) / 600000.0;
    t.Longitude = sign_extend(b, 28) / 600000.0;
    t.Sog = static_cast<double>(in.u16() & 0x3FF) * 0.1;
    t.Cog = static_cast<double>(in.u16() & 0xFFF) * 0.1;
    t.validityFlag[MMSI_FLAG_INDEX] = t.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    t.validityFlag[SOG_FLAG_INDEX] = t.validityFlag[COG_FLAG_INDEX] = TRUE;
    FUZZ_CHECK(ais_InsertTarget(pool, &t, 0) == AIS_OK);
  }
  T_NMEA_vAisCalculateCollisionValue();
  for (UINT i = 0; i < pool->NumOfTargets; ++i) {
    ais_DeviceInfo& d = pool->TargetStruct[i];
    FUZZ_CHECK(std::isfinite(d.aisInfo.CPA) && d.aisInfo.CPA >= 0.0);
    FUZZ_CHECK(std::isfinite(d.aisInfo.TCPA) && d.aisInfo.TCPA >= 0.0);
    const BOOLEAN alarm = T_NMEA_bAisHasAlarm(&d);
    FUZZ_CHECK(alarm == TRUE || alarm == FALSE);
  }
  return 0;
}
