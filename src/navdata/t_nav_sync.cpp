// Fingerprints and sync buffers of the shared side (navdata/t_nav_sync.h).
#include "navdata/t_nav_sync.h"

#include <zlib.h>

#include <cstring>
#include <vector>

#include "navdata/t_nav_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/lsvc_gen.h"

using namespace nav_store_state;

namespace {

// Computes CRC-32 fingerprints of the navigation tables, writes the shared part into a sync
// buffer, and stores a part that comes from a peer or a data space. Data leaves in big-endian
// form: records are copied first and converted in the copy, so the tables stay in host order. On
// the way in, T_NAV_bStoreSyncBuffer checks sizes and CRC and hands copies to
// T_NAV_bStoreAllSyncedGroupNavDataReceived, which checks the limits, converts, and writes table
// and flash. The CRC entries, used count and route copy are then brought up to date. The shared
// limits decide how much is hashed, sent and cleared.
constexpr U32 kSlot = sizeof(WAYPOINT);
constexpr U32 kRoute = sizeof(ROUTE);

// The work areas of the fingerprints; every call reuses them (RES_NAV_DATA).
WAYPOINT s_BigendianWaypoint[NAV_WAYPOINT_SLOTS];
// One pair of static areas serves all callers, so two fingerprints must not run at once.
ROUTE s_BigendianRoute[NAV_ROUTES];

WAYPOINT* table() { return T_NAV_pWaypointTable(); }
ROUTE* routes() { return T_NAV_pRouteTable(); }

// The shared counts, within the tables.
U32 shared_slots() {
  // The limit is an index, so -1 gives 0 slots and 11 gives 12. Values outside the table are cut
  // to its size.
  const S32 n = s_nMaxShareWaypointIndex + 1;
  return n <= 0 ? 0 : (n > static_cast<S32>(NAV_WAYPOINT_SLOTS) ? NAV_WAYPOINT_SLOTS : static_cast<U32>(n));
}
U32 shared_routes() {
  const S32 n = s_nMaxShareRouteIndex + 1;
  return n <= 0 ? 0 : (n > static_cast<S32>(NAV_ROUTES) ? NAV_ROUTES : static_cast<U32>(n));
}

// Passing one result as the start of the next call gives the CRC of both blocks as if they lay in
// one piece.
U32 crc(U32 start, const void* p, U32 bytes) {
  return static_cast<U32>(::crc32(start, static_cast<const Bytef*>(p), static_cast<uInt>(bytes)));
}

// Hashing big-endian copies makes the value independent of the byte order of the machine. For the
// shared counts it is the CRC that write_sync_buffer() puts at the front of its buffer, as both
// cover the same bytes.
U32 fingerprint(U32 nSlots, U32 nRoutes) {
  std::memcpy(s_BigendianWaypoint, table(), nSlots * kSlot);
  for (U32 i = 0; i < nSlots; ++i) T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_WAYPOINT, &s_BigendianWaypoint[i]);
  std::memcpy(s_BigendianRoute, routes(), nRoutes * kRoute);
  for (U32 i = 0; i < nRoutes; ++i) T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_ROUTE, &s_BigendianRoute[i]);
  return crc(crc(0, s_BigendianWaypoint, nSlots * kSlot), s_BigendianRoute, nRoutes * kRoute);
}

// The high byte goes first: 0x1234 is written as 0x12, 0x34.
void put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v >> 8);
  p[1] = static_cast<U8>(v);
}
void put32(U8* p, U32 v) {
  // The shifts are 24, 16, 8 and 0, so the highest byte comes first here too.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (24 - 8 * i));
}

// No buffer size is passed, so the caller must provide room for the header and all shared records.
// The result points just past the last byte written, and its distance from p is the length.
U8* write_sync_buffer(U8* p) {
  if (p == nullptr) return nullptr;
  const U32 n = shared_slots();
  const U32 m = shared_routes();
  U8* slots = p + NAV_SYNC_HEADER_BYTES;
  // Routes follow the slots without a gap: 10 slots of 28 bytes put them 280 bytes after the first
  // slot.
  U8* rts = slots + n * kSlot;
  std::memcpy(slots, table(), n * kSlot);
  for (U32 i = 0; i < n; ++i) T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_WAYPOINT, slots + i * kSlot);
  std::memcpy(rts, routes(), m * kRoute);
  for (U32 i = 0; i < m; ++i) T_NAV_DATA_vGNDHostToBigEndian(NAV_DATA_TYPE_ROUTE, rts + i * kRoute);
  put16(p + 4, static_cast<U16>(n));
  put16(p + 6, static_cast<U16>(m));
  put16(p + 8, 0);
  put16(p + 10, 0);
  // Written last, since it needs the converted records. It covers only these, not the counts in
  // the header.
  put32(p, crc(crc(0, slots, n * kSlot), rts, m * kRoute));
  return rts + m * kRoute;
}

// The slots and routes the part touches, the CRC entries, the used count and
// the partition follow the stored part.
void after_shared_change() {
  // The whole table is gone through, because slots behind the received part may have been cleared
  // as well.
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_vUpdateWaypointHashTableItem(i);
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
}

// Applies the rule of T_NAV_TWR_vHashWaypoints, that free and group slots have entry 0, and is
// called after the single updates so that it has the last word.
void clear_hash_of_free_slots() {
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (!NAV_SLOT_bIsUsed(table()[i].u8StatusBits) || NAV_SLOT_bIsGroupSlot(table()[i].u8StatusBits))
      s_WaypointHashTable[i] = 0;
}

}  // namespace

// ---- Fingerprints ----

U32 T_NAV_u32HashAllSharedNavData() { return fingerprint(shared_slots(), shared_routes()); }

// Takes in both tables in full, with locked and free entries.
U32 T_NAV_u32HashAllNavData() { return fingerprint(NAV_WAYPOINT_SLOTS, NAV_ROUTES); }

// Expects the first slot, not the sync header, at the pointer, and records already in big-endian
// form. The lengths come from the present shared limits, not from the buffer. For a null pointer
// zlib returns its start value, so the result is 0.
U32 T_NAV_u32HashAllSharedNavDataInBuffer(U8* pu8NavData) {
  const U32 n = shared_slots();
  const U32 m = shared_routes();
  if (pu8NavData == nullptr) return crc(crc(0, nullptr, 0), nullptr, 0);
  return crc(crc(0, pu8NavData, n * kSlot), pu8NavData + n * kSlot, m * kRoute);
}

// ---- Sync buffers ----

U8* T_NAV_pGetGroupNavData(U8* p) { return write_sync_buffer(p); }

// Takes the lock itself, so the counts and the records come from the same state of the tables.
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* p) {
  MutexGuard lock(RES_NAV_DATA);
  return write_sync_buffer(p);
}

U8* T_NAV_pBufferSendSyncedGroupNavDataToCrosslane(U8* p) {
  MutexGuard lock(RES_NAV_DATA);
  return write_sync_buffer(p);
}

// ---- A peer's shared part ----

BOOLEAN T_NAV_bStoreAllSyncedGroupNavDataReceived(WAYPOINT* pNetworkWaypoints, U32 nTotalSyncedWpts,
                                                  ROUTE* pNetworkRoutes, U32 nTotalsyncedRoutes) {
  MutexGuard lock(RES_NAV_DATA);
  // The part must fit below the locked side, as a data space must: a count
  // reaching the locked items would overwrite them, one beyond the tables
  // would write outside them.
  if ((nTotalSyncedWpts != 0 && pNetworkWaypoints == nullptr) ||
      (nTotalsyncedRoutes != 0 && pNetworkRoutes == nullptr) ||
      nTotalSyncedWpts >= static_cast<U32>(s_nMinLockWaypointIndex < 0 ? 0 : s_nMinLockWaypointIndex) ||
      nTotalsyncedRoutes >= static_cast<U32>(s_nMinLockRouteIndex < 0 ? 0 : s_nMinLockRouteIndex)) {
    // The count must stay below the lowest locked index. With nothing locked these are 2999 and
    // 49, so up to 2998 slots and 48 routes pass.
    log_me("shared navigation part of %u slots and %u routes refused: it does not fit below the locked side",
           static_cast<unsigned>(nTotalSyncedWpts), static_cast<unsigned>(nTotalsyncedRoutes));
    return FALSE;
  }
  // Every reader of a route walks its first count points: a route claiming
  // more than it holds is refused with the whole part. The count word is the
  // first of the record, read big-endian before anything is converted.
  for (U32 i = 0; i < nTotalsyncedRoutes; ++i) {
    // The mask leaves only the point count of the word. All routes are checked before the first
    // write, so a refusal changes nothing.
    const U32 count = U_ACCESSORY_vExtractBigendianU32(reinterpret_cast<const U8*>(&pNetworkRoutes[i])) & ROUTE_COUNT_MASK;
    if (count > NAV_ROUTE_POINTS) {
      log_me("shared navigation part refused: route %u has %u points", static_cast<unsigned>(i),
             static_cast<unsigned>(count));
      return FALSE;
    }
  }
  for (U32 i = 0; i < nTotalSyncedWpts; ++i) {
    // The conversion changes the caller's array, so the same array must not be passed in a second
    // time.
    T_NAV_DATA_vGNDBigEndianToHost(NAV_DATA_VERSION, NAV_DATA_TYPE_WAYPOINT, &pNetworkWaypoints[i]);
    table()[i] = pNetworkWaypoints[i];
    T_NAV_NVRAM_vSaveWaypoint(&table()[i], static_cast<U16>(i), FALSE);
  }
  // Shared slots the peer no longer has are removed. If 5 slots arrive and the highest shared
  // index is 7, slots 5, 6 and 7 are cleared; if the part is larger than before, the loop does not
  // run.
  for (S32 i = static_cast<S32>(nTotalSyncedWpts); i <= s_nMaxShareWaypointIndex; ++i) {
    std::memset(&table()[i], 0, kSlot);
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
  }
  for (U32 i = 0; i < nTotalsyncedRoutes; ++i) {
    T_NAV_DATA_vGNDBigEndianToHost(NAV_DATA_VERSION, NAV_DATA_TYPE_ROUTE, &pNetworkRoutes[i]);
    routes()[i] = pNetworkRoutes[i];
    T_NAV_NVRAM_vSaveRoute(&routes()[i], static_cast<U16>(i), FALSE);
    // The copy takes the converted route, the same form as the table.
    s_RouteBackup[i] = routes()[i];
  }
  for (S32 i = static_cast<S32>(nTotalsyncedRoutes); i <= s_nMaxShareRouteIndex; ++i) {
    std::memset(&routes()[i], 0, kRoute);
    T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), FALSE);
    std::memset(&s_RouteBackup[i], 0, kRoute);
  }
  after_shared_change();
  clear_hash_of_free_slots();
  return TRUE;
}

// The result is dropped, so a refusal shows only in the log.
void T_NAV_vStoreAllSyncedGroupNavDataReceived(WAYPOINT* pNetworkWaypoints, U32 nTotalSyncedWpts,
                                               ROUTE* pNetworkRoutes, U32 nTotalsyncedRoutes) {
  T_NAV_bStoreAllSyncedGroupNavDataReceived(pNetworkWaypoints, nTotalSyncedWpts, pNetworkRoutes, nTotalsyncedRoutes);
}

BOOLEAN T_NAV_bStoreSyncBuffer(const U8* pBuffer, U32 u32Bytes) {
  if (pBuffer == nullptr || u32Bytes < NAV_SYNC_HEADER_BYTES) return FALSE;
  const U32 n = U_ACCESSORY_vExtractBigendianU16(pBuffer + 4);
  const U32 m = U_ACCESSORY_vExtractBigendianU16(pBuffer + 6);
  // The length the counts call for, compared with the real one before any record is read. Extra
  // bytes at the end are accepted.
  const U32 need = NAV_SYNC_HEADER_BYTES + n * kSlot + m * kRoute;
  if (n > NAV_WAYPOINT_SLOTS || m > NAV_ROUTES || u32Bytes < need) {
    log_me("sync buffer of %u bytes with %u slots and %u routes refused", static_cast<unsigned>(u32Bytes),
           static_cast<unsigned>(n), static_cast<unsigned>(m));
    return FALSE;
  }
  const U8* slots = pBuffer + NAV_SYNC_HEADER_BYTES;
  const U8* rts = slots + n * kSlot;
  // The CRC is taken over the bytes as received, before any conversion, just as the sender
  // computed it.
  if (crc(crc(0, slots, n * kSlot), rts, m * kRoute) != U_ACCESSORY_vExtractBigendianU32(pBuffer)) {
    log_me("sync buffer refused: its CRC does not match");
    return FALSE;
  }
  // Copies are needed because the store converts in place and pBuffer is const.
  std::vector<WAYPOINT> w(n);
  std::vector<ROUTE> r(m);
  // An empty vector may give a null pointer, which memcpy must not get even for 0 bytes.
  if (n != 0) std::memcpy(w.data(), slots, n * kSlot);
  if (m != 0) std::memcpy(r.data(), rts, m * kRoute);
  // The point counts and the limit of the locked side are checked there, so a buffer with a good
  // CRC can still be refused.
  return T_NAV_bStoreAllSyncedGroupNavDataReceived(w.data(), n, r.data(), m);
}

// ---- Replacing from a data space ----

BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSrcNavData) {
  // Waypoints are required, while routes may be left out.
  if (pSrcNavData == nullptr || pSrcNavData->pWaypoint == nullptr || pSrcNavData->u16WaypointCount == 0) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const U32 nSlots = pSrcNavData->u16WaypointCount;
  const bool hasRoutes = pSrcNavData->pRoute != nullptr && pSrcNavData->u16RouteCount != 0;
  const U32 nRoutes = hasRoutes ? pSrcNavData->u16RouteCount : 0;
  // The same limit as for a peer's part, tested before the first copy.
  if (static_cast<S32>(nSlots) >= s_nMinLockWaypointIndex ||
      (hasRoutes && static_cast<S32>(nRoutes) >= s_nMinLockRouteIndex)) {
    return FALSE;
  }
  // The records are taken as they are, so the data space must be in host order.
  std::memcpy(table(), pSrcNavData->pWaypoint, nSlots * kSlot);
  // The shared limit is set straight from the count: 12 slots make it 11.
  s_nMaxShareWaypointIndex = static_cast<S32>(nSlots) - 1;
  for (U16 i = 0; i < nSlots; ++i)
    if (NAV_SLOT_bIsUsed(table()[i].u8StatusBits)) T_NAV_NVRAM_vSaveWaypoint(&table()[i], i, FALSE);
  if (hasRoutes) {
    std::memcpy(routes(), pSrcNavData->pRoute, nRoutes * kRoute);
    s_nMaxShareRouteIndex = static_cast<S16>(nRoutes - 1);
    for (U16 i = 0; i < nRoutes; ++i) {
      // A route without a date is treated as empty and not written to flash.
      if (routes()[i].u32DateTime == 0) continue;
      T_NAV_NVRAM_vSaveRoute(&routes()[i], i, FALSE);
      s_RouteBackup[i] = routes()[i];
    }
  } else {
    s_nMaxShareRouteIndex = 0;
  }
  // Only the copied slots get new entries; the call after it then sets those of free and group
  // slots to 0 over the whole table.
  for (U16 i = 0; i < nSlots; ++i) T_NAV_vUpdateWaypointHashTableItem(i);
  clear_hash_of_free_slots();
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  return TRUE;
}

// ---- Single slots ----

void T_NAV_vSaveGpWpSlot(U16 slotIndex, void* pSlotData) {
  // Takes no lock itself. The big-endian record is converted in the table after the copy, so the
  // caller's data stays as it was.
  if (slotIndex >= NAV_WAYPOINT_SLOTS || pSlotData == nullptr) return;
  std::memcpy(&table()[slotIndex], pSlotData, kSlot);
  T_NAV_DATA_vGNDBigEndianToHost(NAV_DATA_VERSION, NAV_DATA_TYPE_WAYPOINT, &table()[slotIndex]);
  T_NAV_NVRAM_vSaveWaypoint(&table()[slotIndex], slotIndex, FALSE);
}

void T_NAV_vSaveRouteSlot(U16 slotIndex, ROUTE* pRoute) {
  if (slotIndex >= NAV_ROUTES || pRoute == nullptr) return;
  // The count is read from the big-endian source before the copy, so a refused route leaves the
  // slot unchanged.
  if ((U_ACCESSORY_vExtractBigendianU32(reinterpret_cast<const U8*>(pRoute)) & ROUTE_COUNT_MASK) > NAV_ROUTE_POINTS) {
    log_me("route slot %u refused: more points than a route holds", static_cast<unsigned>(slotIndex));
    return;
  }
  std::memcpy(&routes()[slotIndex], pRoute, kRoute);
  T_NAV_DATA_vGNDBigEndianToHost(NAV_DATA_VERSION, NAV_DATA_TYPE_ROUTE, &routes()[slotIndex]);
  T_NAV_NVRAM_vSaveRoute(&routes()[slotIndex], slotIndex, FALSE);
  s_RouteBackup[slotIndex] = routes()[slotIndex];
}

// Clears the route in the table, on the flash and in the copy, so that the three stay in step.
void T_NAV_vDeleteRouteSlot(U16 slotIndex) {
  if (slotIndex >= NAV_ROUTES) return;
  std::memset(&routes()[slotIndex], 0, kRoute);
  T_NAV_NVRAM_vDeleteRoute(slotIndex, FALSE);
  std::memset(&s_RouteBackup[slotIndex], 0, kRoute);
}
