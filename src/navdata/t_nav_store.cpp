// The navigation store as a whole (navdata/t_nav_store.h).
#include "navdata/t_nav_store.h"

#include <cstring>
#include <vector>

#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/system_states.h"

using namespace nav_store_state;
using nav_store_util::fetch_s32;
using nav_store_util::fetch_u32;

namespace {

// Builds the waypoint, route and track tables from the flash at start-up, empties them again,
// keeps a memory copy of the shared part, and writes single PC records into their slots. The
// tables belong to other modules and are reached through table() and routes(). Beside them run
// three things that must follow a change of a slot: the CRC entry in s_WaypointHashTable, the used
// count s_nMaxUsedWaypointIndex, and s_RouteBackup, a copy of the routes. A backup must come
// before a restore, and the restore uses it up. RES_NAV_DATA is taken more than once on some
// paths, so it has to allow nesting by the same task.
constexpr S32 kMaxNameCounter = 99999;
// With 50 tracks this gives ten spans of the lock, so other tasks can get at the tables between
// two spans.
constexpr U32 kTracksPerLock = 5;

// The memory backup of the shared side; guarded by RES_NAV_DATA (the caller's).
BOOLEAN s_bWaypointsRoutesBackuped = FALSE;
// Both blocks are owned here from a successful backup until free_backup().
WAYPOINT* s_pWaypointsBackup = nullptr;
ROUTE* s_pRoutesBackup = nullptr;
// The counts are what the restore loops run to, so they must match the sizes the blocks were
// allocated with.
U16 s_cntWaypointsBackup = 0;
U16 s_cntRoutesBackup = 0;
NAV_BACKUP_ALLOCATOR s_backupAllocator = nullptr;

WAYPOINT* table() { return T_NAV_pWaypointTable(); }
ROUTE* routes() { return T_NAV_pRouteTable(); }

void* allocate_backup(U32 bytes) {
  return s_backupAllocator != nullptr ? s_backupAllocator(bytes) : H_MEMORY_pvMallocNoWait(bytes);
}

// Serves both the end of a restore and a backup that got only one of its two blocks, so either
// pointer can be null here. Resetting the flag is what lets the next backup start.
void free_backup() {
  H_MEMORY_vFree(s_pWaypointsBackup);
  H_MEMORY_vFree(s_pRoutesBackup);
  s_pWaypointsBackup = nullptr;
  s_pRoutesBackup = nullptr;
  s_cntWaypointsBackup = 0;
  s_cntRoutesBackup = 0;
  s_bWaypointsRoutesBackuped = FALSE;
}

// The flash deletions of the delete-all obey the point-of-sale state as every
// single deletion does.
bool flash_changes_allowed(BOOLEAN bOverride) {
  // The override decides before the database is asked, so it works in the point-of-sale state too.
  if (bOverride) return true;
  U32 state = 0;
  BOOLEAN valid = FALSE;
  // A state that cannot be fetched counts as not allowed, so the flash is left alone in that case.
  return H_DATABASE_bFetchU32(FOURCC("CCST"), &state, &valid, nullptr) != FALSE && state != STATE_POINT_OF_SALE;
}

// Empties the folders of the stored items. The current-track journal stays:
// the navigation task goes on appending to it, and it must still replay to
// the current track at the next start.
void wipe_item_folders() {
  // Whole folders go at once instead of one file for each slot, which also takes files that no
  // table entry points to.
  for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR}) T_NAV_NVRAM_vRemoveDir(dir);
  T_NAV_NVRAM_vInit();
  LS_sync();
}

// A slot whose kind has a file on the flash.
bool stored_on_flash(U8 byte0) {
  // Other used kinds have no file, so a table holding only those gives no reason to empty the
  // folders.
  const U8 k = NAV_SLOT_u8Kind(byte0);
  return k == NAV_SLOT_WAYPOINT || k == NAV_SLOT_MOB_WAYPOINT || k == NAV_SLOT_GROUP_HEADER ||
         k == NAV_SLOT_GROUP_BODY;
}

// Tracks 0..49 deleted, the lock taken again around each five.
void delete_all_tracks(BOOLEAN bOverridePointOfSale) {
  // When the caller already holds the lock, as the full delete does, the guard only nests and the
  // lock is not let go between the batches.
  for (U32 first = 0; first < NAV_TRACKS; first += kTracksPerLock) {
    MutexGuard lock(RES_NAV_DATA);
    for (U32 i = first; i < first + kTracksPerLock && i < NAV_TRACKS; ++i) T_NAV_vDeleteTrack(i, bOverridePointOfSale);
  }
}

// An item that is not valid names no slot, whatever number is asked for.
bool names_slot(FOURCHARID id, U32 slot) {
  U32 v = 0;
  return fetch_u32(id, &v) && v == slot;
}

void write_counter(S32 n) { H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, n, P_NORMAL); }

}  // namespace

// ---- Start-up ----

void T_NAV_vInitTracksWaypointsRoutes() {
  MutexGuard lock(RES_NAV_DATA);
  // Scans stay off while the tables are half built; the matching call with FALSE ends the
  // function.
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
  for (U32 i = 0; i < NAV_TRACKS; ++i) U_NAV_vClearTrack(&T_NAV_pTrackHeaderTable()[i]);
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    // Only the status byte is reset before the scan. What else is left in a slot that stays free
    // is wiped after it.
    table()[i].u8StatusBits = 0;
    s_WaypointHashTable[i] = 0;
  }
  s_nMaxUsedWaypointIndex = 0;
  for (U32 i = 0; i < NAV_ROUTES; ++i) {
    ROUTE_vSetCount(routes()[i], 0);
    routes()[i].u32DateTime = 0;
  }

  T_NAV_NVRAM_vInit();
  T_NAV_NVRAM_vScan(T_NAV_pTrackHeaderTable(), table(), &s_nMaxUsedWaypointIndex, routes());
  T_NAV_DATA_vRewriteFlaggedWaypoints(table());

  // Free slots are zeroed whole, because the fingerprint over all navigation data reads every
  // slot, and old bytes in a free one would change its CRC.
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (WAYPOINT_u8Status(table()[i]) == NAV_SLOT_FREE) std::memset(&table()[i], 0, sizeof(WAYPOINT));
  // A route counts as empty only when it has neither points nor a date; one with a date and no
  // points is kept.
  for (U32 i = 0; i < NAV_ROUTES; ++i)
    if (ROUTE_nCount(routes()[i]) == 0 && routes()[i].u32DateTime == 0) std::memset(&routes()[i], 0, sizeof(ROUTE));
  // The copy starts out equal to the table. Later saves and deletes of a route in this file update
  // both.
  std::memcpy(s_RouteBackup, routes(), sizeof(ROUTE) * NAV_ROUTES);

  S32 n = T_NAV_s32GetMaxWayPointCounter();
  // A highest number of 120000, for example, is stored as 99999.
  if (n > kMaxNameCounter) n = kMaxNameCounter;
  S32 stored = 0;
  // A missing item reads as 0, so the write below happens only if some waypoint name gives a
  // higher number.
  if (!fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &stored)) stored = 0;
  if (n != stored) write_counter(n);

  // Hashing comes after the wipe and also settles the used count, replacing what the scan left
  // there.
  T_NAV_TWR_vHashWaypoints();
  T_NAV_GROUP_DATA_vInitGroups();
  T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
}

void T_NAV_TWR_vHashWaypoints() {
  MutexGuard lock(RES_NAV_DATA);
  // Starting at -1 lets an empty table be told from one whose only waypoint is in slot 0, although
  // both end with a count of 1.
  S32 highest = -1;
  for (S32 i = 0; i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    const U8 b = table()[i].u8StatusBits;
    // Group slots neither get a CRC nor raise the count. With waypoints in slots 0 and 4 and a
    // group in slot 7, the highest is 4 and the count becomes 5.
    if (!NAV_SLOT_bIsUsed(b) || NAV_SLOT_bIsGroupSlot(b)) {
      s_WaypointHashTable[i] = 0;
      continue;
    }
    s_WaypointHashTable[i] = T_NAV_TWR_u16HashWaypoint(&table()[i]);
    highest = i;
  }
  s_nMaxUsedWaypointIndex = highest + 1 > 0 ? highest + 1 : 1;
}

// ---- Delete-all ----

void T_NAV_vDeleteAllTracksWaypointsRoutes(BOOLEAN bOverridePointOfSale) {
  // These flags carry what was found under the lock to the hooks that are called after it is
  // released.
  bool cursorCleared = false;
  bool lastCleared = false;
  bool targetCleared = false;
  bool gridCleared = false;
  {
    MutexGuard lock(RES_NAV_DATA);
    s_bMultiWaypointAddDelete.store(TRUE);
    // The items are read before anything is deleted, so the loop compares with the slots they
    // named at the start. The default 0xFFFF lies beyond the last slot and matches none.
    U32 cursor = 0xFFFF, last = 0xFFFF, target = 0xFFFF, grid = 0xFFFF;
    const bool hasCursor = fetch_u32(NAV_ITEM_CURSOR_WAYPOINT, &cursor);
    const bool hasLast = fetch_u32(NAV_ITEM_LAST_WAYPOINT, &last);
    const bool hasTarget = fetch_u32(NAV_ITEM_TARGET_WAYPOINT, &target);
    const bool hasGrid = fetch_u32(NAV_ITEM_GRID_WAYPOINT, &grid);

    delete_all_tracks(bOverridePointOfSale);

    for (U16 i = 0; i < NAV_ROUTES; ++i) {
      if (!ROUTE_bIsFree(routes()[i])) {
        T_NAV_NVRAM_vDeleteRoute(i, bOverridePointOfSale);
        // The copy is cleared together with the file and the table entry, so a deleted route does
        // not live on there.
        std::memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
      }
      std::memset(&routes()[i], 0, sizeof(ROUTE));
    }

    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(TRUE);
    bool wiped = false;
    for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      WAYPOINT& w = table()[i];
      if (!NAV_SLOT_bIsUsed(w.u8StatusBits)) continue;
      // Group slots have files as waypoints do: a store holding only groups
      // must lose them too, or they come back at the next start.
      if (!wiped && stored_on_flash(w.u8StatusBits) && flash_changes_allowed(bOverridePointOfSale)) {
        // One wipe covers all slots, so it runs at the first stored one. If the flash may not
        // change, the files stay but the slots are still freed in memory.
        wipe_item_folders();
        wiped = true;
      }
      cursorCleared = cursorCleared || (hasCursor && cursor == i);
      lastCleared = lastCleared || (hasLast && last == i);
      targetCleared = targetCleared || (hasTarget && target == i);
      gridCleared = gridCleared || (hasGrid && grid == i);
      WAYPOINT_vSetStatus(w, NAV_SLOT_FREE);
      // As the loop runs upwards, this applies only at the last counted slot: a count of 5 becomes
      // 4 at slot 4. The assignment after the loop then makes it 0 in every case.
      if (s_nMaxUsedWaypointIndex == static_cast<S32>(i) + 1) s_nMaxUsedWaypointIndex = static_cast<S32>(i);
      s_WaypointHashTable[i] = 0;
    }
    s_nMaxUsedWaypointIndex = 0;
    write_counter(0);

    // The root group is built once all slots are free; before the loop it would be deleted with
    // the rest.
    T_NAV_GROUP_DATA_bBuildRootGroup();
    if (!NAVDATA_hooks().keepInputStateMode()) NAVDATA_hooks().refreshManagerData();
    T_NAV_TWR_vStatisticWaypointStore(TRUE);
    T_NAV_TWR_vStatisticRouteStore(TRUE);

    // The flag and the scan block are lifted before the rescan is asked for, so it is requested
    // with scans on and the table in its final state.
    s_bMultiWaypointAddDelete.store(FALSE);
    T_NAV_TWR_vTemporarilyDisableDeclutterWaypointsScan(FALSE);
    T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  }
  // These hooks run without the lock, so one that waits for another task does not keep that task
  // from the tables. The last two are called whether or not anything was deleted.
  const NAVDATA_HOOKS& h = NAVDATA_hooks();
  if (cursorCleared) h.updateCursorWaypoint(0xFFFF);
  if (lastCleared) h.unregisterLastWaypointMenu();
  if (targetCleared) h.removeTargetNow();
  if (gridCleared) h.removeGridNow();
  h.updateCursorToWaypointMenuRegistration();
  h.unregisterLastSavedRouteMenu();
}

void T_NAV_vDeleteAllTracksWaypointsRoutesForKeepDataOnNetwork(BOOLEAN bOverridePointOfSale) {
  delete_all_tracks(bOverridePointOfSale);
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    // The lock is held for one route at a time, and the flag takes the result out of that block so
    // that the hook is called without it.
    bool deleted = false;
    {
      MutexGuard lock(RES_NAV_DATA);
      if (!ROUTE_bIsFree(routes()[i])) {
        T_NAV_NVRAM_vDeleteRoute(i, bOverridePointOfSale);
        std::memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
        std::memset(&routes()[i], 0, sizeof(ROUTE));
        T_NAV_TWR_vStatisticRouteStore(TRUE);
        deleted = true;
      }
    }
    if (deleted && names_slot(NAV_ITEM_LAST_ROUTE, i)) NAVDATA_hooks().unregisterLastSavedRouteMenu();
  }
  // From here one lock spans all the file deletions. The slots, their CRC entries and the used
  // count in memory are not touched, only the name counter returns to 0.
  MutexGuard lock(RES_NAV_DATA);
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_NVRAM_vDeleteWaypoint(i, bOverridePointOfSale);
  write_counter(0);
}

// ---- Backup and restore ----

BOOLEAN T_NAV_bBackupAllWaypointsRoutes() {
  // A second backup would overwrite the pointers to the first and lose its blocks.
  if (s_bWaypointsRoutesBackuped) return FALSE;
  const S32 share = s_nMaxShareWaypointIndex < static_cast<S32>(NAV_WAYPOINT_SLOTS) ? s_nMaxShareWaypointIndex
                                                                                     : NAV_WAYPOINT_SLOTS - 1;
  const S32 shareRoutes = s_nMaxShareRouteIndex < static_cast<S16>(NAV_ROUTES) ? s_nMaxShareRouteIndex : NAV_ROUTES - 1;
  // The index is the highest shared slot, so 11 means 12 slots and -1 means none. The cap above
  // keeps the copy inside the table.
  const U16 nWaypoints = static_cast<U16>(share + 1 > 0 ? share + 1 : 0);
  const U16 nRoutes = static_cast<U16>(shareRoutes + 1 > 0 ? shareRoutes + 1 : 0);
  s_pWaypointsBackup = static_cast<WAYPOINT*>(allocate_backup(nWaypoints * static_cast<U32>(sizeof(WAYPOINT))));
  s_pRoutesBackup = static_cast<ROUTE*>(allocate_backup(nRoutes * static_cast<U32>(sizeof(ROUTE))));
  // It is both blocks or none: a single one is given back at once.
  if (s_pWaypointsBackup == nullptr || s_pRoutesBackup == nullptr) {
    free_backup();
    return FALSE;
  }
  if (nWaypoints != 0) std::memcpy(s_pWaypointsBackup, table(), nWaypoints * sizeof(WAYPOINT));
  if (nRoutes != 0) std::memcpy(s_pRoutesBackup, routes(), nRoutes * sizeof(ROUTE));
  s_cntWaypointsBackup = nWaypoints;
  s_cntRoutesBackup = nRoutes;
  // Set last, when blocks and counts belong together.
  s_bWaypointsRoutesBackuped = TRUE;
  return TRUE;
}

BOOLEAN T_NAV_bRestoreAllWaypointsRoutes() {
  if (!s_bWaypointsRoutesBackuped) return FALSE;
  for (U16 i = 0; i < s_cntWaypointsBackup; ++i) {
    table()[i] = s_pWaypointsBackup[i];
    // The save follows each copy, so table and flash agree slot by slot.
    T_NAV_NVRAM_vSaveWaypoint(&table()[i], i, FALSE);
  }
  // Slots shared since the backup are cleared. With 10 slots backed up and a highest shared index
  // of 13 now, these are slots 10 to 13.
  for (S32 i = s_cntWaypointsBackup; i <= s_nMaxShareWaypointIndex && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    std::memset(&table()[i], 0, sizeof(WAYPOINT));
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(i), FALSE);
  }
  for (U16 i = 0; i < s_cntRoutesBackup; ++i) {
    routes()[i] = s_pRoutesBackup[i];
    T_NAV_NVRAM_vSaveRoute(&routes()[i], i, FALSE);
    s_RouteBackup[i] = routes()[i];
  }
  for (S32 i = s_cntRoutesBackup; i <= s_nMaxShareRouteIndex && i < static_cast<S32>(NAV_ROUTES); ++i) {
    std::memset(&routes()[i], 0, sizeof(ROUTE));
    T_NAV_NVRAM_vDeleteRoute(static_cast<U16>(i), FALSE);
    std::memset(&s_RouteBackup[i], 0, sizeof(ROUTE));
  }
  // The CRC table and the used count follow the slots put back.
  const S32 touched = s_cntWaypointsBackup > s_nMaxShareWaypointIndex + 1 ? s_cntWaypointsBackup
                                                                          : s_nMaxShareWaypointIndex + 1;
  for (S32 i = 0; i < touched && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    const U8 b = table()[i].u8StatusBits;
    s_WaypointHashTable[i] = (NAV_SLOT_bIsUsed(b) && !NAV_SLOT_bIsGroupSlot(b)) ? T_NAV_TWR_u16HashWaypoint(&table()[i]) : 0;
  }
  T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  // This also drops the held flag, so a second restore returns FALSE.
  free_backup();
  return TRUE;
}

BOOLEAN T_NAV_bIsBackupHeld() { return s_bWaypointsRoutesBackuped; }

void T_NAV_vSetBackupAllocatorForTests(NAV_BACKUP_ALLOCATOR pAllocator) { s_backupAllocator = pAllocator; }

// ---- Solid store ----

void T_NAV_vSolidStoreAllWaypointsRoutes() {
  // Every slot is passed on, free ones included, under the one lock the caller holds.
  for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) T_NAV_NVRAM_vSaveWaypoint(&table()[i], i, FALSE);
  for (U16 i = 0; i < NAV_ROUTES; ++i) {
    T_NAV_NVRAM_vSaveRoute(&routes()[i], i, FALSE);
    s_RouteBackup[i] = routes()[i];
  }
}

// ---- A record received from a PC ----

void T_NAV_vConvertAndSaveItem(U8* pSource) {
  // No length is passed in, so the caller must make sure that the whole header and body can be
  // read. The result of the store is dropped.
  if (pSource == nullptr) return;
  // The header's type and version are single bytes: the body's length
  // follows from them before anything is converted.
  const U32 body = T_NAV_DATA_u32BodyBytes(pSource[0], pSource[1]);
  if (body == 0) return;
  T_NAV_bConvertAndSaveItem(pSource, static_cast<U32>(sizeof(NAV_DATA_STRUCTURE_HEADER)) + body);
}

BOOLEAN T_NAV_bConvertAndSaveItem(const U8* pSource, U32 u32Bytes) {
  constexpr U32 kHeader = sizeof(NAV_DATA_STRUCTURE_HEADER);
  if (pSource == nullptr || u32Bytes < kHeader) return FALSE;
  NAV_DATA_STRUCTURE_HEADER header;
  std::memcpy(&header, pSource, kHeader);
  const U32 body = T_NAV_DATA_u32BodyBytes(header.u8Type, header.u8Version);
  // The header size is subtracted rather than added to the body, so the test cannot overflow. A
  // 30-byte record with a 28-byte body leaves 22 after the header and is refused; extra bytes at
  // the end are ignored.
  if (body == 0 || u32Bytes - kHeader < body) return FALSE;
  // The conversion works in place and the source is const, so it gets a copy.
  std::vector<U8> record(pSource + kHeader, pSource + kHeader + body);
  T_NAV_DATA_vBigEndianToHost(&header, record.data(), body);
  // Read only after the conversion, which is given the header as well as the body.
  const U16 index = header.u16Index;

  MutexGuard lock(RES_NAV_DATA);
  switch (header.u8Type) {
    case NAV_DATA_TYPE_WAYPOINT: {
      if (index >= NAV_WAYPOINT_SLOTS) return FALSE;
      // Converting into a copy leaves the table as it was when the record does not convert.
      WAYPOINT slot = table()[index];
      if (T_NAV_DATA_nConvertRecord(nullptr, &slot, &header, record.data(), body) == 0) return FALSE;
      table()[index] = slot;
      // The count only grows here: index 41 raises a count of 30 to 42, while index 5 leaves it
      // alone.
      if (s_nMaxUsedWaypointIndex < index + 1) s_nMaxUsedWaypointIndex = index + 1;
      T_NAV_NVRAM_vSaveWaypoint(&table()[index], index, TRUE);
      T_NAV_vUpdateWaypointHashTableItem(index);
      return TRUE;
    }
    case NAV_DATA_TYPE_ROUTE: {
      if (index >= NAV_ROUTES) return FALSE;
      ROUTE route = routes()[index];
      if (T_NAV_DATA_nConvertRecord(nullptr, &route, &header, record.data(), body) == 0) return FALSE;
      // Every reader of a route walks its first count points: no more than it holds.
      if (ROUTE_nCount(route) > NAV_ROUTE_POINTS) {
        log_me("route record %u from the PC refused: %u points", static_cast<unsigned>(index),
               static_cast<unsigned>(ROUTE_nCount(route)));
        return FALSE;
      }
      routes()[index] = route;
      T_NAV_NVRAM_vSaveRoute(&routes()[index], index, TRUE);
      s_RouteBackup[index] = routes()[index];
      return TRUE;
    }
    case NAV_DATA_TYPE_TRACK: {
      if (index >= NAV_TRACKS) return FALSE;
      TRACK* track = T_NAV_NVRAM_pLoadTrack(index);
      const bool converted =
          track != nullptr && T_NAV_DATA_nConvertRecord(nullptr, track, &header, record.data(), body) != 0;
      // The header table and the visibility change only after a full conversion; otherwise the
      // loaded track is released unsaved.
      if (converted) {
        T_NAV_NVRAM_vSaveTrack(track, index, TRUE);
        T_NAV_pTrackHeaderTable()[index] = track->header;
        T_NAV_vSetTrackVisibility(index, TRUE);
      }
      // Reached whether the load or the conversion failed or not, so each load is paired with a
      // release.
      T_NAV_NVRAM_vReleaseTrack();
      return converted ? TRUE : FALSE;
    }
    default:
      log_me("navigation record of type %u from the PC ignored", static_cast<unsigned>(header.u8Type));
      return FALSE;
  }
}
