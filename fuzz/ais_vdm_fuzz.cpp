// One VDM sentence (talker through "*hh", as the framing hands it on) into a
// target pool, and the same bytes as a raw sentence ('!' … CR LF) through
// the raw check. The sentence is held in a buffer exactly as long as the
// text so that a read past its end is caught; the assembly buffer lives on
// from one input to the next, as it does in the unit. After every input the
// pool keeps its shape: at most 150 targets, valid, in ascending MMSI order,
// each MMSI once, and nothing valid after them.
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "fuzz_env.h"
#include "nmea/ais/ais_exe.h"

namespace {
AISPOOL s_pool;
U32 s_now = 1000;
}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  ais_InitStruct(&s_pool);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  std::vector<char> text(data, data + size);
  text.push_back('\0');
  text.resize(std::strlen(text.data()) + 1);
  U32 total = 0, number = 0;
  s_now += 7;
  const U32 result = ais_DecodeVDM(&s_pool, &total, &number, text.data(), &s_now);
  FUZZ_CHECK(result == AIS_OK || result == AIS_ERR_FIELD || result == AIS_ERR_MALFORMED);
  FUZZ_CHECK(s_pool.NumOfTargets <= AIS_MAX_TARGETS);
  for (UINT i = 0; i < s_pool.NumOfTargets; ++i) {
    const aisTargetINFO& t = s_pool.TargetStruct[i].aisInfo;
    FUZZ_CHECK(t.validTarget != FALSE);
    FUZZ_CHECK(i == 0 || s_pool.TargetStruct[i - 1].aisInfo.MMSI < t.MMSI);
    if (t.validityFlag[SHIPPOS_FLAG_INDEX] != FALSE) FUZZ_CHECK(std::fabs(t.Latitude) <= 90.0);
    FUZZ_CHECK(std::memchr(t.Name, 0, sizeof t.Name) != nullptr);
  }
  if (s_pool.NumOfTargets < AIS_MAX_TARGETS) FUZZ_CHECK(s_pool.TargetStruct[s_pool.NumOfTargets].aisInfo.validTarget == FALSE);

  // The raw check on '!', the bytes and CR LF.
  std::vector<char> raw;
  raw.push_back('!');
  raw.insert(raw.end(), text.begin(), text.end() - 1);
  raw.push_back('\r');
  raw.push_back('\n');
  raw.push_back('\0');
  ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
  const U32 checked = ais_MsgCheck(raw.data(), &code);
  FUZZ_CHECK(checked == AIS_OK || checked == AIS_ERR_CHECKSUM || checked == AIS_ERR_MALFORMED);
  FUZZ_CHECK(checked != AIS_OK || code != ais_manager::AIS_CODE_NONE);
  if ((data[0] & 0x0F) == 0) ais_InitStruct(&s_pool);
  return 0;
}
