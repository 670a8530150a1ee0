// The data spaces: the card export's selection space and the card import's
// buffer, and the space forms of tracks, waypoints, group slots and groups
// (navdata/t_nav_group_data.h).
#include <cstdio>
#include <cstring>
#include <memory>

#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_internal.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/u_wstring.h"

using namespace nav_store_state;
using namespace nav_store_util;
using namespace nav_group;

namespace {

// RES_NAV_DATA.
NAV_DATA_SPACE* s_pSelectNavData = nullptr;
// The import buffer is these three arrays, kept apart from the data space above. Each is null
// until T_NAV_vInitializeImportingBuffer allocates it and can stay null if that fails, so the
// readers test the array they need.
WAYPOINT* s_pWaypoint_MMC = nullptr;
ROUTE* s_pRoute_MMC = nullptr;
TRACK_HEADER* s_pTrackHeader_MMC = nullptr;

bool kind_is_group(U8 kind) {
  return kind == NAV_SLOT_GROUP_HEADER || kind == NAV_SLOT_GROUP_BODY || kind == NAV_SLOT_GROUP_ALLOCATED;
}

// Used as the position the next imported record goes to, whatever its name says. The value is kept
// outside this module.
S32 fill_index() { return T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC(); }

// The space's collection, started as its callers start it.
void collect(NAV_DATA_SPACE* pData) {
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollectionEX(pData, T_NAV_GROUP_DATA_nGetRootGroup());
}

}  // namespace

// ---- Spaces ----

void T_NAV_vInitializeNavDataBuffer() {
  MutexGuard lock(RES_NAV_DATA);
  // An earlier space is released first, so pointers taken from it end here. The call locks the
  // mutex a second time, which has to be recursive.
  T_NAV_vFreeNavDataBuffer();
  auto* space = new (std::nothrow) NAV_DATA_SPACE{};
  if (space == nullptr) return;
  // The trailing parentheses zero the array, the same state a deleted entry is left in. A failed
  // allocation gives null instead of an exception.
  space->pWaypoint = new (std::nothrow) WAYPOINT[NAV_WAYPOINT_SLOTS]();
  space->pRoute = new (std::nothrow) ROUTE[NAV_ROUTES]();
  space->pTrackHeader = new (std::nothrow) TRACK_HEADER[NAV_TRACKS]();
  // A missing array counts as an empty table.
  space->u16WaypointCount = space->pWaypoint != nullptr ? NAV_WAYPOINT_SLOTS : 0;
  space->u16RouteCount = space->pRoute != nullptr ? NAV_ROUTES : 0;
  space->u16TrackCount = space->pTrackHeader != nullptr ? NAV_TRACKS : 0;
  // The pointer is set last, when the counts already match the arrays.
  s_pSelectNavData = space;
}

// The caller borrows the space and must not delete it. The lock covers the reading of the pointer,
// not its later use: the next T_NAV_vInitializeNavDataBuffer or T_NAV_vFreeNavDataBuffer ends it.
NAV_DATA_SPACE* T_NAV_nGetSelectNavDataSpace() {
  MutexGuard lock(RES_NAV_DATA);
  return s_pSelectNavData;
}

void T_NAV_vFreeNavDataBuffer() {
  MutexGuard lock(RES_NAV_DATA);
  if (s_pSelectNavData == nullptr) return;
  // The arrays go before the struct that holds their pointers. One that was never allocated is
  // null, which delete[] accepts.
  delete[] s_pSelectNavData->pWaypoint;
  delete[] s_pSelectNavData->pRoute;
  delete[] s_pSelectNavData->pTrackHeader;
  delete s_pSelectNavData;
  s_pSelectNavData = nullptr;
}

void T_NAV_vInitializeImportingBuffer() {
  MutexGuard lock(RES_NAV_DATA);
  T_NAV_vFreeImportingBuffer();
  s_pWaypoint_MMC = new (std::nothrow) WAYPOINT[NAV_WAYPOINT_SLOTS]();
  s_pRoute_MMC = new (std::nothrow) ROUTE[NAV_ROUTES]();
  s_pTrackHeader_MMC = new (std::nothrow) TRACK_HEADER[NAV_TRACKS]();
  // The route module works on the same array but does not own it, so it has to be told again
  // whenever the array changes.
  T_NAV_vSetRouteImportBuffer(s_pRoute_MMC);
}

void T_NAV_vFreeImportingBuffer() {
  MutexGuard lock(RES_NAV_DATA);
  // The fill index goes back to 0 and the route module lets go of its pointer before the arrays
  // are deleted, so that neither refers to memory that is gone.
  T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(0);
  T_NAV_vSetRouteImportBuffer(nullptr);
  delete[] s_pWaypoint_MMC;
  delete[] s_pRoute_MMC;
  delete[] s_pTrackHeader_MMC;
  s_pWaypoint_MMC = nullptr;
  s_pRoute_MMC = nullptr;
  s_pTrackHeader_MMC = nullptr;
}

// ---- Tracks ----

TRACK_HEADER* T_NAV_pGetTrackHeaderEX(NAV_DATA_SPACE* pData, U32 nIndex) {
  if (pData == nullptr) return T_NAV_pGetTrackHeader(nIndex);
  const Tables t = tables_of(pData);
  return nIndex < t.nTr ? &t.tr[nIndex] : nullptr;
}

U16 T_NAV_nAddTrackEX(NAV_DATA_SPACE* pData, TRACK* pTrack, U32 u32DateTime, char* sName,
                      BOOLEAN bOverridePointOfSale, U16 u16TrackIndex) {
  if (pData == nullptr) return T_NAV_nAddTrack(pTrack, u32DateTime, sName, bOverridePointOfSale);
  if (pTrack == nullptr) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  Tables t = tables_of(pData);
  // A header with count 0 is a free entry. The collection runs when the table has entries and none
  // of them is free.
  bool full = t.nTr != 0;
  for (U32 i = 0; i < t.nTr; ++i)
    if (t.tr[i].u16Count == 0) full = false;
  if (full) collect(pData);
  t = tables_of(pData);
  // The caller chooses the entry, and whatever it holds is overwritten. The search for a free one
  // above serves the collection alone.
  if (u16TrackIndex >= NAV_TRACKS || u16TrackIndex >= t.nTr) return kNone;
  pTrack->header.u32DateTime = u32DateTime;
  char* name = pTrack->header.sName;
  // The name is built in the caller's track and copied into the space from there, so pTrack is
  // changed too. In a Unicode language it is put together narrow first and then widened.
  if (U_WSTRING_bIsUnicodeLanguage()) {
    std::memset(name, 0, NAV_TRACK_NAME_BYTES);
    char narrow[NAV_TRACK_NAME_BYTES + 2] = {};
    if (sName != nullptr) {
      // At most NAV_TRACK_NAME_BYTES - 2 characters are copied into a zeroed buffer that is 4
      // bytes longer, so the text stays terminated.
      std::memcpy(narrow, sName, strnlen(sName, NAV_TRACK_NAME_BYTES - 2));
    } else {
      // Without a name the track gets its number counted from 1: index 0 gives 01, index 11 gives
      // 12.
      std::snprintf(narrow, sizeof(narrow), "%02d", u16TrackIndex + 1);
    }
    U_WSTRING_vAscii2Unicode(name, narrow, NAV_TRACK_NAME_BYTES - 2, TRUE);
    name[NAV_TRACK_NAME_BYTES - 2] = 0;
    name[NAV_TRACK_NAME_BYTES - 1] = 0;
  } else if (sName != nullptr) {
    std::memset(name, 0, NAV_TRACK_NAME_BYTES);
    std::memcpy(name, sName, strnlen(sName, NAV_TRACK_NAME_BYTES - 1));
  } else {
    std::memset(name, 0, NAV_TRACK_NAME_BYTES);
    std::snprintf(name, NAV_TRACK_NAME_BYTES, "%02d", u16TrackIndex + 1);
  }
  // A space stores the header alone; the rest of the TRACK is not copied. The result is the plain
  // index, not an item id.
  t.tr[u16TrackIndex] = pTrack->header;
  return u16TrackIndex;
}

void T_NAV_vDeleteTrackEX(NAV_DATA_SPACE* pData, U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (pData == nullptr) {
    T_NAV_vDeleteTrack(nIndex, bOverridePointOfSale);
    return;
  }
  const Tables t = tables_of(pData);
  // Zeroing sets the count to 0, which makes the entry free again.
  if (nIndex < t.nTr) std::memset(&t.tr[nIndex], 0, sizeof(TRACK_HEADER));
}

BOOLEAN T_NAV_bGetTrackVisibilityEX(NAV_DATA_SPACE* pData, U32 nIndex) {
  if (pData == nullptr) return T_NAV_bGetTrackVisibility(nIndex);
  // A space keeps no visibility: any index in range counts as visible, whether or not a track is
  // there.
  return nIndex < NAV_TRACKS ? TRUE : FALSE;
}

TRACK_HEADER* T_NAV_pGetTrackHeaderFromMMC(U32 nIndex) {
  if (s_pTrackHeader_MMC == nullptr || nIndex >= NAV_TRACKS) return nullptr;
  return &s_pTrackHeader_MMC[nIndex];
}

// Takes the first header with count 0. The name in the header stays as it came, since sName is
// ignored. A track whose own count is 0 leaves its entry free, and the next add writes over it.
U16 T_NAV_nAddTrackFromMMC(TRACK* pTrack, U32 u32DateTime, char* /*sName*/, BOOLEAN /*bOverridePointOfSale*/) {
  if (pTrack == nullptr) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  if (s_pTrackHeader_MMC == nullptr) return kNone;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    if (s_pTrackHeader_MMC[i].u16Count != 0) continue;
    pTrack->header.u32DateTime = u32DateTime;
    s_pTrackHeader_MMC[i] = pTrack->header;
    return i;
  }
  return kNone;
}

// ---- Waypoints ----

WAYPOINT* T_NAV_pGetWaypointEX(NAV_DATA_SPACE* pData, U32 nIndex) {
  if (nIndex == kNone) return nullptr;
  if (pData == nullptr) return T_NAV_pGetWaypoint(nIndex);
  const Tables t = tables_of(pData);
  // The slot is returned whatever it holds, so the caller has to look at the status bits to tell a
  // waypoint from a group or a free slot.
  return nIndex < t.nWp ? &t.wp[nIndex] : nullptr;
}

// Copies the waypoint into the first free slot and returns that slot's number. Group records share
// the table but are refused here.
U16 T_NAV_u16WaypointAddEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport) {
  if (pData == nullptr) return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
  if (pWaypoint == nullptr || !NAV_SLOT_bIsWaypoint(pWaypoint->u8StatusBits)) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  for (U32 i = 0; i < t.nWp; ++i) {
    if (WAYPOINT_u8Status(t.wp[i]) != NAV_SLOT_FREE) continue;
    WAYPOINT& w = t.wp[i];
    w = *pWaypoint;
    // Imported names are kept as they are; others are widened in the space's copy, and the
    // caller's record stays unchanged.
    if (!bImport && U_WSTRING_bIsUnicodeLanguage()) {
      T_NAV_vWidenNameField(w.sName, NAV_WAYPOINT_NAME_BYTES);
      if (language_has_type_code()) {
        // In such a language a name has to begin with a wide character from 0xFDD0 to 0xFDFF, high
        // byte first. If it does not, 0xFDFF goes in front and the text moves back two bytes: 00
        // 41 becomes FD FF 00 41. Of the 12 bytes, four characters then remain besides the mark
        // and the end.
        const U16 first = static_cast<U16>((static_cast<U8>(w.sName[0]) << 8) | static_cast<U8>(w.sName[1]));
        if (first < 0xFDD0 || first > 0xFDFF) {
          char moved[NAV_WAYPOINT_NAME_BYTES] = {};
          moved[0] = static_cast<char>(0xFD);
          moved[1] = static_cast<char>(0xFF);
          std::memcpy(moved + 2, w.sName, NAV_WAYPOINT_NAME_BYTES - 2);
          std::memcpy(w.sName, moved, NAV_WAYPOINT_NAME_BYTES);
        }
      }
      // The move can push a character into the last two bytes, so the end of the name is set
      // again.
      w.sName[NAV_WAYPOINT_NAME_BYTES - 2] = 0;
      w.sName[NAV_WAYPOINT_NAME_BYTES - 1] = 0;
    }
    return static_cast<U16>(i);
  }
  // A full space is collected but not searched again. This add fails, and slots that were released
  // serve a later one.
  collect(pData);
  return kNone;
}

U16 T_NAV_nAddWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAddEX(pData, pWaypoint, bImport);
}

BOOLEAN T_NAV_bDeleteWaypointEX(NAV_DATA_SPACE* pData, U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (nIndex == kNone) return FALSE;
  if (pData != nullptr) {
    const Tables t = tables_of(pData);
    // In a space the slot is just zeroed, and FALSE is returned whether or not it held anything.
    if (nIndex < t.nWp && WAYPOINT_u8Status(t.wp[nIndex]) != NAV_SLOT_FREE)
      std::memset(&t.wp[nIndex], 0, sizeof(WAYPOINT));
    return FALSE;
  }
  if (nIndex >= NAV_WAYPOINT_SLOTS) return FALSE;
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U8 kind = WAYPOINT_u8Status(T_NAV_pWaypointTable()[nIndex]);
  if (kind == NAV_SLOT_FREE) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  // Read before the deletion, which may change the slot. The hash entry and the NVRAM record are
  // cleared for a persisted waypoint only, and the result tells whether it was one.
  const bool stored = NAV_SLOT_bIsPersistedWaypoint(T_NAV_pWaypointTable()[nIndex].u8StatusBits) != FALSE;
  if (stored) {
    s_WaypointHashTable[nIndex] = 0;
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(nIndex), bOverridePointOfSale);
  }
  T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
  return stored ? TRUE : FALSE;
}

BOOLEAN T_NAV_bWaypointsExistEX(NAV_DATA_SPACE* pData) {
  MutexGuard lock(RES_NAV_DATA);
  // A null space gives the unit's tables here, so one loop serves both. Group slots lie in the
  // same table and do not count.
  const Tables t = tables_of(pData);
  for (U32 i = 0; i < t.nWp; ++i)
    if (NAV_SLOT_bIsWaypoint(t.wp[i].u8StatusBits)) return TRUE;
  return FALSE;
}

WAYPOINT* T_NAV_pGetWaypointFromMMC(U32 nIndex) {
  if (s_pWaypoint_MMC == nullptr || nIndex >= NAV_WAYPOINT_SLOTS) return nullptr;
  return &s_pWaypoint_MMC[nIndex];
}

WAYPOINT* T_NAV_pGetWaypointDataSpaceOnMMC() { return s_pWaypoint_MMC; }

U16 T_NAV_u16WaypointAddFromMMC(WAYPOINT* pWaypoint, BOOLEAN /*bImport*/) {
  const S32 at = fill_index();
  // The importer advances the fill index; one beyond the buffer is refused.
  if (pWaypoint == nullptr || s_pWaypoint_MMC == nullptr || at < 0 || at >= static_cast<S32>(NAV_WAYPOINT_SLOTS))
    return kNone;
  // The index is not moved on here. Two adds without an advance between them would write to the
  // same slot.
  s_pWaypoint_MMC[at] = *pWaypoint;
  return static_cast<U16>(at);
}
U16 T_NAV_nAddWaypointFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAddFromMMC(pWaypoint, bImport);
}
// Groups take the waypoint's way because headers and bodies occupy the same slots and are told
// apart by their status bits.
U16 T_NAV_u16GroupAddFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAddFromMMC(pWaypoint, bImport);
}
U16 T_NAV_nAddGroupFromMMC(WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAddFromMMC(pWaypoint, bImport);
}

U16 T_NAV_u16ReplaceRootGroup(WAYPOINT* pGroup, BOOLEAN /*bImport*/) {
  if (pGroup == nullptr || s_pWaypoint_MMC == nullptr) return kNone;
  const U8 kind = WAYPOINT_u8Status(*pGroup);
  if (kind != NAV_SLOT_GROUP_HEADER && kind != NAV_SLOT_GROUP_BODY) return kNone;
  // The imported root goes to slot 0. The fill index is then raised to at least 1, so that the
  // next add does not write over it: 0 becomes 1, while 40 stays 40.
  s_pWaypoint_MMC[0] = *pGroup;
  if (fill_index() < 1) T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(1);
  return 0;
}
U16 T_NAV_nReplaceRootGroup(WAYPOINT* pGroup, BOOLEAN bImport) { return T_NAV_u16ReplaceRootGroup(pGroup, bImport); }

// ---- Group slots ----

BOOLEAN T_NAV_bIsNotSharedLinkEX(NAV_DATA_SPACE* pData, U16 id) {
  // Group and waypoint ids lead to a slot of the same table, routes to their own. Any other id, or
  // one beyond the table, answers FALSE and so counts as shared.
  const Tables t = tables_of(pData);
  U16 slot = kNone;
  if (NAV_ITEM_bIsGroup(id)) {
    slot = NAV_ITEM_u16GroupIndex(id);
  } else if (NAV_ITEM_bIsWaypoint(id)) {
    slot = NAV_ITEM_u16WaypointIndex(id);
  } else if (NAV_ITEM_bIsRoute(id)) {
    const U16 r = NAV_ITEM_u16RouteIndex(id);
    return r < t.nRt ? ROUTE_bRtNotShared(t.rt[r]) : FALSE;
  }
  if (slot == kNone || slot >= t.nWp) return FALSE;
  return NAV_SLOT_bNotShared(t.wp[slot].u8StatusBits);
}

U16 T_NAV_nAllocGroupSlotEX(NAV_DATA_SPACE* pData, BOOLEAN bNotShared) {
  if (pData == nullptr) return T_NAV_nAllocGroupSlot(bNotShared);
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  for (U32 i = 0; i < t.nWp; ++i) {
    if (WAYPOINT_u8Status(t.wp[i]) != NAV_SLOT_FREE) continue;
    std::memset(&t.wp[i], 0, sizeof(WAYPOINT));
    // The allocated kind keeps the slot from being given out again until its header or body is
    // written. A caller that does not get that far has to free it.
    t.wp[i].u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_ALLOCATED, FALSE, bNotShared);
    return NAV_ITEM_uidGroup(static_cast<U16>(i));
  }
  collect(pData);
  return kNone;
}

void T_NAV_vFreeGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex) {
  if (pData == nullptr) {
    T_NAV_vFreeGroupSlot(slotIndex);
    return;
  }
  // The locked root body is a fixed slot and is never released.
  if (slotIndex == kRootLocked) return;
  // Kind 0 accepts a header, a body or an allocated slot, so an id that leads to a waypoint erases
  // nothing.
  GROUP_SLOT* s = slot_of_kind(tables_of(pData), slotIndex, 0);
  if (s != nullptr) std::memset(s, 0, sizeof(GROUP_SLOT));
}

GROUP_SLOT* T_NAV_pGetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex) {
  if (pData == nullptr) return T_NAV_pGetGroupSlot(slotIndex);
  return slot_of_kind(tables_of(pData), slotIndex, 0);
}

BOOLEAN T_NAV_bSetGroupSlotEX(NAV_DATA_SPACE* pData, U16 slotIndex, GROUP_SLOT* pGroupSlot) {
  if (pData == nullptr) return T_NAV_bSetGroupSlot(slotIndex, pGroupSlot);
  if (pGroupSlot == nullptr || slotIndex == kRootLocked || !NAV_ITEM_bIsGroup(slotIndex)) return FALSE;
  // The status byte is read through the body view for headers as well. A record that is neither
  // header nor body is refused, so this call cannot mark a slot as allocated or free.
  const U8 kind = NAV_SLOT_u8Kind(pGroupSlot->body.u8StatusBits);
  if (kind != NAV_SLOT_GROUP_HEADER && kind != NAV_SLOT_GROUP_BODY) return FALSE;
  const Tables t = tables_of(pData);
  const U16 slot = NAV_ITEM_u16GroupIndex(slotIndex);
  if (slot >= t.nWp) return FALSE;
  std::memcpy(&t.wp[slot], pGroupSlot, sizeof(WAYPOINT));
  return TRUE;
}

GROUP_SLOT* T_NAV_pGetGroupSlotFromMMC(U16 slotIndex) {
  if (s_pWaypoint_MMC == nullptr) return nullptr;
  S32 slot = -1;
  if (slotIndex == kRootLocked) {
    // During an import 0xCFFF means the slot at the fill index, not slot 2999 as in the tables.
    slot = fill_index();
  } else if (NAV_ITEM_bIsGroup(slotIndex)) {
    slot = NAV_ITEM_u16GroupIndex(slotIndex);
  }
  if (slot < 0 || slot >= static_cast<S32>(NAV_WAYPOINT_SLOTS)) return nullptr;
  if (!kind_is_group(WAYPOINT_u8Status(s_pWaypoint_MMC[slot]))) return nullptr;
  return reinterpret_cast<GROUP_SLOT*>(&s_pWaypoint_MMC[slot]);
}

namespace {

// The root is the first header that has no parent and bears the root name of the current language.
// The result therefore depends on the language set at the time of the call; -1 means none was
// found.
S32 root_slot_in(WAYPOINT* wp, U32 n) {
  if (wp == nullptr) return -1;
  char home[NAV_WAYPOINT_NAME_BYTES];
  home_name(home);
  for (U32 i = 0; i < n; ++i) {
    if (WAYPOINT_u8Status(wp[i]) != NAV_SLOT_GROUP_HEADER) continue;
    const GROUP_HEADER& h = reinterpret_cast<const GROUP_HEADER&>(wp[i]);
    if (h.u16ParentIndex == kNone && names_equal_wide12(h.sName, home)) return static_cast<S32>(i);
  }
  return -1;
}

}  // namespace

GROUP_HEADER* T_NAV_pGetRootGroupSlotEX(NAV_DATA_SPACE* pData) {
  // Null gives no root here rather than the unit's, which has a call of its own.
  if (pData == nullptr) return nullptr;
  const Tables t = tables_of(pData);
  const S32 slot = root_slot_in(t.wp, t.nWp);
  return slot < 0 ? nullptr : reinterpret_cast<GROUP_HEADER*>(&t.wp[slot]);
}

U16 T_NAV_vGetRootGroupIDEx(NAV_DATA_SPACE* pData) {
  if (pData == nullptr) return kNone;
  const Tables t = tables_of(pData);
  const S32 slot = root_slot_in(t.wp, t.nWp);
  return slot < 0 ? kNone : NAV_ITEM_uidGroup(static_cast<U16>(slot));
}

GROUP_HEADER* T_NAV_pGetRootSlotFromMMC() {
  const S32 slot = root_slot_in(s_pWaypoint_MMC, NAV_WAYPOINT_SLOTS);
  return slot < 0 ? nullptr : reinterpret_cast<GROUP_HEADER*>(&s_pWaypoint_MMC[slot]);
}

// ---- Groups ----

U16 T_NAV_GROUP_DATA_nNewGroupEX(NAV_DATA_SPACE* pData, GROUP_HEADER* pNewGroup) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_nNewGroup(pNewGroup);
  if (pNewGroup == nullptr) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  // The new slot's side comes from the header's status bits. The group is stored but not linked,
  // so the caller still has to put its id into a chain.
  const U16 id = T_NAV_nAllocGroupSlotEX(pData, NAV_SLOT_bNotShared(pNewGroup->u8StatusBits));
  if (id == kNone) return kNone;
  GROUP_SLOT s{};
  s.header = *pNewGroup;
  if (!T_NAV_bSetGroupSlotEX(pData, id, &s)) {
    // Reached when the header's status bits do not name a header or body; the slot must not stay
    // allocated without content.
    T_NAV_vFreeGroupSlotEX(pData, id);
    return kNone;
  }
  return id;
}

BOOLEAN T_NAV_GROUP_DATA_bModifyGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup, GROUP_HEADER* pGroup) {
  if (pData == nullptr) return T_NAV_GROUP_DATA_bModifyGroup(indexGroup, pGroup);
  if (pGroup == nullptr) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  GROUP_SLOT s{};
  // The whole header is replaced, parent and first body included, so the caller should start from
  // a copy of the present one.
  s.header = *pGroup;
  return T_NAV_bSetGroupSlotEX(pData, indexGroup, &s);
}

BOOLEAN T_NAV_GROUP_DATA_bDeleteGroupEX(NAV_DATA_SPACE* pData, U16 indexGroup) {
  MutexGuard lock(RES_NAV_DATA);
  const Tables t = tables_of(pData);
  if (indexGroup == kRootLocked || header_of(t, indexGroup) == nullptr) return FALSE;
  // Depth first in chain order, each header once: the sub-groups' headers
  // are released after theirs, the group's own last.
  struct Entry {
    U16 group;
    U16 body;
    U8 pos;
  };
  std::vector<Entry> stack;
  // Two sets, because a damaged tree can loop in two ways: entered stops a group from being taken
  // twice, walked stops a chain that leads back to an earlier body.
  SlotSet entered;
  SlotSet walked;
  entered.insert(group_slot_index(indexGroup));
  stack.push_back(Entry{indexGroup, header_of(t, indexGroup)->u16FirstBodyIndex, 0});
  while (!stack.empty()) {
    Entry& e = stack.back();
    GROUP_BODY* b = e.body == kNone ? nullptr : body_of(t, e.body);
    // Tested at position 0 only, when a body is begun. Coming back from a sub-group, the body is
    // already in the set, and a test there would end the group too early.
    if (b != nullptr && e.pos == 0 && !walked.insert(group_slot_index(e.body))) b = nullptr;
    if (b == nullptr) {
      // The id is copied first, since e refers to the entry that pop_back removes. Only header ids
      // are passed to the release; items that are not groups are skipped.
      const U16 done = e.group;
      stack.pop_back();
      T_NAV_vFreeGroupSlotEX(pData, done);
      continue;
    }
    if (e.pos >= NAV_GROUP_BODY_ITEMS) {
      e.body = b->u16NextIndex;
      e.pos = 0;
      continue;
    }
    // The position moves on before a sub-group is pushed. For a group with items W, S, T, where S
    // is a group, S is walked and released first and the walk then resumes at T.
    const U16 id = b->u16Item[e.pos++];
    if (id == kRootLocked || !NAV_ITEM_bIsGroup(id)) continue;
    GROUP_HEADER* child = header_of(t, id);
    if (child == nullptr || !entered.insert(group_slot_index(id))) continue;
    const U16 first = child->u16FirstBodyIndex;
    // The push can move the stack's storage, after which e is no longer valid, so it has to be the
    // last step of the round.
    stack.push_back(Entry{id, first, 0});
  }
  return TRUE;
}
