// Navigation data received from outside: one record from a PC (header and
// big-endian body) or a sync buffer from a peer unit. Byte 0 chooses the
// path, the rest is the input. A sync buffer gets the CRC of its slots and
// routes written over its first four bytes before the call, unless bits 1-2
// of byte 0 are all clear (a quarter of the inputs keep the CRC they carry),
// so that most reach the store past the CRC gate. Whatever arrives, the tables keep their
// bounds: the used count, the share indexes and every route's point count
// stay inside the tables, and the locked side is never overwritten by a
// peer's part.
#include <unistd.h>
#include <zlib.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fuzz_env.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_store.h"
#include "navdata/t_nav_sync.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"

namespace {

constexpr size_t kWpBytes = sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS;
constexpr size_t kRtBytes = sizeof(ROUTE) * NAV_ROUTES;
constexpr U16 kLockedSlot = 2990;
constexpr U16 kLockedRoute = 45;

void build() {
  std::memset(T_NAV_pWaypointTable(), 0, kWpBytes);
  std::memset(T_NAV_pRouteTable(), 0, kRtBytes);
  for (U16 i = 0; i < 20; ++i) {
    WAYPOINT& w = T_NAV_pWaypointTable()[i];
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    w.pt = POINT{i * 10, i * 20};
  }
  WAYPOINT& locked = T_NAV_pWaypointTable()[kLockedSlot];
  locked.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, TRUE);
  ROUTE& r = T_NAV_pRouteTable()[kLockedRoute];
  ROUTE_vSetRtNotShared(r, TRUE);
  r.u32DateTime = 1700000000;
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
}

// The big-endian CRC-32 of the slots and routes the header counts (as much
// of them as the buffer holds) into the buffer's first four bytes.
void stamp_crc(std::vector<U8>* buffer) {
  std::vector<U8>& b = *buffer;
  if (b.size() < NAV_SYNC_HEADER_BYTES) return;
  const size_t slots = (static_cast<size_t>(b[4]) << 8) | b[5];
  const size_t routes = (static_cast<size_t>(b[6]) << 8) | b[7];
  const size_t want = slots * sizeof(WAYPOINT) + routes * sizeof(ROUTE);
  const size_t have = std::min(want, b.size() - NAV_SYNC_HEADER_BYTES);
  const uLong crc = ::crc32(0, b.data() + NAV_SYNC_HEADER_BYTES, static_cast<uInt>(have));
  for (int i = 0; i < 4; ++i) b[static_cast<size_t>(i)] = static_cast<U8>(crc >> (24 - 8 * i));
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  fuzz_env::start_services();
  const std::string root = fuzz_env::make_temp_folder("store_records_fuzz.");
  ::setenv("TORVEX_ROOT", root.c_str(), 1);
  path_map::reset_for_tests();
  H_DATABASE_vInit();
  // The point-of-sale state: only the PC records' override writes files.
  H_DATABASE_bUpdateValueU32(FOURCC("CCST"), STATE_POINT_OF_SALE, P_HIGHEST);
  T_NAV_NVRAM_vInit();
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  build();
  const WAYPOINT lockedBefore = T_NAV_pWaypointTable()[kLockedSlot];
  const ROUTE lockedRouteBefore = T_NAV_pRouteTable()[kLockedRoute];
  // A copy the size of the input, so that reading past it is caught.
  std::vector<U8> input(data + 1, data + size);
  if ((data[0] & 1) == 0) {
    T_NAV_bConvertAndSaveItem(input.empty() ? nullptr : input.data(), static_cast<U32>(input.size()));
  } else {
    if ((data[0] & 6) != 0) stamp_crc(&input);
    const BOOLEAN stored = T_NAV_bStoreSyncBuffer(input.empty() ? nullptr : input.data(), static_cast<U32>(input.size()));
    FUZZ_CHECK(std::memcmp(&T_NAV_pWaypointTable()[kLockedSlot], &lockedBefore, sizeof(WAYPOINT)) == 0);
    FUZZ_CHECK(std::memcmp(&T_NAV_pRouteTable()[kLockedRoute], &lockedRouteBefore, sizeof(ROUTE)) == 0);
    if (stored) {
      std::vector<U8> again(NAV_SYNC_HEADER_BYTES + kWpBytes + kRtBytes);
      U8* end = T_NAV_pGetGroupNavData(again.data());
      FUZZ_CHECK(end != nullptr && end <= again.data() + again.size());
    }
  }
  for (U32 i = 0; i < NAV_ROUTES; ++i) FUZZ_CHECK(ROUTE_nCount(T_NAV_pRouteTable()[i]) <= NAV_ROUTE_POINTS);
  FUZZ_CHECK(T_NAV_TWR_u16GetMaxUsedWaypoint() <= NAV_WAYPOINT_SLOTS);
  FUZZ_CHECK(T_NAV_s16GetMaxShareWaypointIndex() < static_cast<S16>(NAV_WAYPOINT_SLOTS));
  FUZZ_CHECK(T_NAV_s16GetMaxShareRouteIndex() < static_cast<S16>(NAV_ROUTES));
  return 0;
}
