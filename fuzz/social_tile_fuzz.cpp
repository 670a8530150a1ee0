// A shared-tile file image through the tile reader, as the tile (17294,
// 11802) of a load box that covers it. Every point taken lies in the box,
// carries a depth above 0.1 (depth pass) or between -1 and 0.1 (shoreline
// pass) and no bottom type; the index never passes the buffer's size, and no
// more points are taken than records the image can hold.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <vector>

#include "fuzz_env.h"
#include "livemap/u_socialdatamng.h"

namespace {

constexpr S32 kSize = 300;
double s_lat[kSize];
double s_lon[kSize];
float s_dpt[kSize];
float s_bt[kSize];

void check(bool ok) {
  if (!ok) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzz_env::quiet();
    U_SOCIALDATAMNG_vSetupTileKey();
    return true;
  }();
  (void)ready;
  const std::vector<U8> image(data, data + size);
  double north = 0, west = 0, south = 0, east = 0;
  U_SOCIALDATAMNG_XY2LatLong(&north, &west, 15, 17294, 11802);
  U_SOCIALDATAMNG_XY2LatLong(&south, &east, 15, 17295, 11803);
  U_SOCIALDATAMNG_s32EnumerateTiles(south, north, west, east);
  for (BOOLEAN sl : {FALSE, TRUE}) {
    // Start a little short of the end, so that a full buffer is reached too.
    S32 index = size % 2 == 0 ? 0 : kSize - 3;
    const S32 start = index;
    SocialDataMng.nSLcnt = 0;
    const S32 n = U_SOCIALDATAMNG_s32ReadTileBytes(image.data(), image.size(), 17294, 11802, s_lat, s_lon, s_dpt, s_bt,
                                                   &index, kSize, sl);
    check(n >= 0 && index == start + n && index <= kSize);
    check(static_cast<size_t>(n) <= size / 6);
    check(sl == FALSE || SocialDataMng.nSLcnt == n);
    for (S32 i = start; i < index; ++i) {
      check(s_lat[i] >= south && s_lat[i] <= north && s_lon[i] >= west && s_lon[i] <= east);
      const double d = s_dpt[i];
      check(sl == FALSE ? d > 0.1 : (d < 0.1 && d > -1.0));
      check(s_bt[i] == -1.0F);
    }
  }
  return 0;
}
