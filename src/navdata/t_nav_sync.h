// The shared side of the store between units of one network: CRC-32
// fingerprints of the shared part and of all navigation data, the sync
// buffer that carries the shared part to a peer, storing a peer's shared
// part, replacing the shared part from a data space, and saving or deleting
// single slots received in the exchange form.
//
// The exchange form of a slot or route is its card record body in big-endian
// order. A sync buffer (all numbers big-endian):
//   0   4  CRC-32 (zlib) over the slot records, continued over the routes
//   4   2  slot records n = highest shared slot + 1
//   6   2  route records m = highest shared route + 1
//   8   4  0
//   12     n slot records of 28 bytes, then m route records of 128 bytes
#pragma once

#include "navdata/nav_group_records.h"
#include "navdata/nav_records.h"
#include "runtime/types.h"

inline constexpr U32 NAV_SYNC_HEADER_BYTES = 12;

// Fingerprints (the caller holds RES_NAV_DATA).
U32 T_NAV_u32HashAllSharedNavData();
U32 T_NAV_u32HashAllNavData();
// A payload laid out as the sync buffer's records, sized by this unit's
// shared counts.
U32 T_NAV_u32HashAllSharedNavDataInBuffer(U8* pu8NavData);

// Write a sync buffer at p (room for 12 + 28 n + 128 m bytes) and return the
// address after its last record; null for a null p. The first reads the
// tables without the lock, the other two under RES_NAV_DATA.
U8* T_NAV_pGetGroupNavData(U8* p);
U8* T_NAV_pBufferSendSyncedGroupNavDataBack(U8* p);
U8* T_NAV_pBufferSendSyncedGroupNavDataToCrosslane(U8* p);

// Stores a peer's shared part (records in the exchange form, converted in
// place): slots 0.. and routes 0.. saved, the surplus of the present shared
// side zeroed and its files deleted. A part that does not fit below the
// locked side (slot count not below the lowest locked slot, route count not
// below the lowest locked route) is refused whole: FALSE, nothing changed.
BOOLEAN T_NAV_bStoreAllSyncedGroupNavDataReceived(WAYPOINT* pNetworkWaypoints, U32 nTotalSyncedWpts,
                                                  ROUTE* pNetworkRoutes, U32 nTotalsyncedRoutes);
void T_NAV_vStoreAllSyncedGroupNavDataReceived(WAYPOINT* pNetworkWaypoints, U32 nTotalSyncedWpts,
                                               ROUTE* pNetworkRoutes, U32 nTotalsyncedRoutes);
// A received sync buffer of u32Bytes: its header, length and CRC checked,
// then stored as a peer's shared part. FALSE, nothing changed, when any
// check or the store refuses it.
BOOLEAN T_NAV_bStoreSyncBuffer(const U8* pBuffer, U32 u32Bytes);

// Replaces the shared part from a data space that fits below the locked side.
BOOLEAN T_NAV_bReplaceSharedNavDataSpace(NAV_DATA_SPACE* pSrcNavData);

// Single slots in the exchange form (the caller holds RES_NAV_DATA).
void T_NAV_vSaveGpWpSlot(U16 slotIndex, void* pSlotData);
void T_NAV_vSaveRouteSlot(U16 slotIndex, ROUTE* pRoute);
void T_NAV_vDeleteRouteSlot(U16 slotIndex);
