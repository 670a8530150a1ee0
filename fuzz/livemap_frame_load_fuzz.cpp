// One recorded log of arbitrary bytes read into a map frame's load buffer.
// Every point taken lies in the load box with a depth the gridder can hold
// (below 409.6 m) or -1, a bottom type below 3276.8 or -1, and at least one
// of the two; the buffer never passes its end; the log is never changed.
#include <sys/stat.h>

#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "livemap_store_env.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const U8 settings = livemap_fuzz::take_input(data, size);
  const std::string path = path_map::map(livemap_fuzz::kLog);
  DataFileMng_Struct& d = DataFileMng;
  d.s32BTDataSelector = (settings >> 4) % 3;
  d.bGetSLFromLocal = (settings & 0x40) != 0 ? TRUE : FALSE;
  // A frame around the origin wide enough for any finite position, or a
  // frame of the unit's size.
  const bool wide = (settings & 0x80) != 0;
  d.dLoadLatMin = wide ? -1e300 : -0.004830115164603643;
  d.dLoadLatMax = wide ? 1e300 : 0.004830115164603643;
  d.dLoadLongMin = wide ? -1e300 : -0.004830115164603643;
  d.dLoadLongMax = wide ? 1e300 : 0.004830115164603643;
  const S32 start_index = (settings & 0x01) != 0 ? DATAFILEMNG_ADD_POINTS - 100 : 0;
  d.s32AddIndex = start_index;
  d.s32AddDataSize = 0;
  U_DATAFILEMNG_bLoadAddDataFromFile(livemap_fuzz::kLogName);
  FUZZ_CHECK(d.s32AddIndex >= start_index && d.s32AddIndex <= DATAFILEMNG_ADD_POINTS);
  FUZZ_CHECK(d.s32AddDataSize >= 0);
  for (S32 i = start_index; i < d.s32AddIndex; ++i) {
    FUZZ_CHECK(d.dAddLat[i] >= d.dLoadLatMin && d.dAddLat[i] <= d.dLoadLatMax);
    FUZZ_CHECK(d.dAddLong[i] >= d.dLoadLongMin && d.dAddLong[i] <= d.dLoadLongMax);
    FUZZ_CHECK(std::isfinite(d.fAddDpt[i]) && d.fAddDpt[i] >= -1.0F && d.fAddDpt[i] < 409.6F);
    FUZZ_CHECK(std::isfinite(d.fAddBT[i]) && d.fAddBT[i] < 3276.8F);
    FUZZ_CHECK(d.fAddDpt[i] > -1.0F || d.fAddBT[i] > -1.0F);
  }
  struct stat st {};
  FUZZ_CHECK(stat(path.c_str(), &st) == 0 && static_cast<size_t>(st.st_size) == size);
  FUZZ_CHECK(d.fpLoadLogFile == nullptr);
  return 0;
}
