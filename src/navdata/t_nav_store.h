// The navigation store as a whole: building the tables from the flash at
// start-up, the per-slot CRC table, deleting everything (or everything but
// the waypoint table in memory), the memory backup and restore of the shared
// side, writing every slot to flash, and storing one record received from a
// PC.
//
// Start-up and the two delete-alls take RES_NAV_DATA themselves; the backup,
// restore and solid store expect the caller to hold it.
#pragma once

#include "navdata/nav_records.h"
#include "runtime/types.h"

// Builds the store from the flash files: tables, old-version rewrite, name
// counter "SWID" (at most 99999), CRC table and the group tree. Declutter
// scans are on again afterwards; the first scan is the caller's.
void T_NAV_vInitTracksWaypointsRoutes();
// Every slot that is neither free nor a group slot gets the CRC-16 of its 28
// bytes, the others 0; the used count becomes the highest such slot + 1, or
// 1 when there is none.
void T_NAV_TWR_vHashWaypoints();

// Deletes every track, route, waypoint and group, builds a new root group,
// "SWID" = 0, and switches the declutter scans on with a rescan. The item
// folders of the flash are emptied when the table held anything stored
// there; the current-track journal is kept. The cursor waypoint, the
// last-waypoint menu and the target and grid patterns are told after the
// lock is released.
void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale);
// Deletes every track and route and every waypoint-table file; the waypoint
// table in memory stays.
void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale);

// Copies the shared waypoint slots and routes to two heap blocks. FALSE when
// a backup is held already or a block is not given (nothing held then).
BOOLEAN T_NAV_bBackupAllWaypointsRoutes();
// Puts the backup back (saved to flash), clears what the shared side gained
// since, and frees the backup. FALSE when none is held.
BOOLEAN T_NAV_bRestoreAllWaypointsRoutes();
BOOLEAN T_NAV_bIsBackupHeld();
// The backup's block allocator (null: H_MEMORY_pvMallocNoWait). For tests.
using NAV_BACKUP_ALLOCATOR = void* (*)(U32 u32Bytes);
void T_NAV_vSetBackupAllocatorForTests(NAV_BACKUP_ALLOCATOR pAllocator);

// Writes all 3000 waypoint-table slots and all 50 routes to flash.
void T_NAV_vSolidStoreAllWaypointsRoutes();

// Stores one record received from a PC: its 8-byte header, then the
// big-endian body of the header's type and version. A waypoint-table slot
// (index up to 2999), a route (up to 49) or a track (up to 49) is saved with
// the override; anything else is ignored.
void T_NAV_vConvertAndSaveItem(U8* pSource);
// The same on a record of u32Bytes bytes: FALSE, and nothing changed, for a
// record shorter than its header and body, an unknown type or version, an
// index beyond its table or a body that does not convert.
BOOLEAN T_NAV_bConvertAndSaveItem(const U8* pSource, U32 u32Bytes);
