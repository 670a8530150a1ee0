// The waypoint table (navdata/t_nav_wpt.h).
#include "navdata/t_nav_wpt.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "navdata/nv_math.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_declutter.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_nvram.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_store_state.h"
#include "navdata/t_nav_twr.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/lsvc_gen.h"
#include "runtime/model.h"
#include "runtime/u_crc16.h"
#include "runtime/u_wstring.h"

namespace nav_store_state {
// A count, not an index: one past the highest used slot, 0 when none is used. Adds raise it at
// once, but a deletion lowers it by one at most, so it is an upper bound for the loops that use
// it.
S32 s_nMaxUsedWaypointIndex = 0;
// Shared waypoints are placed below this slot and locked ones above it.
S32 s_nSeperateWaypointIndex = -1;
// Compared with the separator less the reserve to see whether the shared side has grown up to it;
// the start value of -1 lies below slot 0.
S32 s_nMaxShareWaypointIndex = -1;
// The counterpart for the locked side, which grows downwards from the top of the table.
S32 s_nMinLockWaypointIndex = NAV_WAYPOINT_SLOTS - 1;
S16 s_nSeperateRouteIndex = -1;
S16 s_nMaxShareRouteIndex = -1;
S16 s_nMinLockRouteIndex = NAV_ROUTES - 1;
// While set, choose_slot ignores the separator and both sides share the whole table.
std::atomic<BOOLEAN> s_bDisableShareLockSeperator{FALSE};
// One CRC-16 a slot over the whole record. Code that changes a saved record must refresh its
// entry; deleting a saved waypoint sets it to 0.
U16 s_WaypointHashTable[NAV_WAYPOINT_SLOTS] = {};
ROUTE s_RouteBackup[NAV_ROUTES] = {};
// While set, adds and deletions skip their declutter work; clearing it through
// T_NAV_TWR_vSetMultiWaypointFlag runs one scan for the batch.
std::atomic<BOOLEAN> s_bMultiWaypointAddDelete{FALSE};
std::atomic<S32> s_bTemporarilyDisableDeclutterScan{0};
// When nonzero, an add of a saved kind also writes its slot to NAV_ITEM_LAST_WAYPOINT.
std::atomic<S32> s_bTemporarilyEnableCLWCUpdateForAllModels{0};
U16 s_nCheckWptDelete[NAV_DELETE_CANDIDATES] = {};
U32 s_nCheckWptDelCount = 0;
}  // namespace nav_store_state

using namespace nav_store_state;

namespace nav_store_util {

// Succeeds only if the call succeeds and the value is valid. *pValue is written only then, so
// callers can preset a fallback and ignore the result.
bool fetch_u32(FOURCHARID id, U32* pValue) {
  BOOLEAN valid = FALSE;
  U32 v = 0;
  if (!H_DATABASE_bFetchU32(id, &v, &valid, nullptr) || !valid) return false;
  *pValue = v;
  return true;
}

bool fetch_s32(FOURCHARID id, S32* pValue) {
  BOOLEAN valid = FALSE;
  S32 v = 0;
  if (!H_DATABASE_bFetchS32(id, &v, &valid, nullptr) || !valid) return false;
  *pValue = v;
  return true;
}

// Without a valid clock the answer is 0, the same value the add takes as "no date".
U32 now_or_zero() {
  U32 t = 0;
  return fetch_u32(NAV_ITEM_DATE_TIME, &t) ? t : 0;
}

// Compares all 12 bytes, including those behind the end of a short name. The same text in wide and
// narrow form is therefore unequal.
bool names_equal_12(const char* a, const char* b) { return std::memcmp(a, b, NAV_WAYPOINT_NAME_BYTES) == 0; }

// Kind and shared flag are left out on purpose of the comparison: a shared and a locked waypoint
// with the same data are equal. Callers that care test the status themselves.
bool waypoint_content_equal(const WAYPOINT& a, const WAYPOINT& b) {
  return a.u8Icon == b.u8Icon && a.u16Depth == b.u16Depth && a.u32DateTime == b.u32DateTime && a.pt.x == b.pt.x &&
         a.pt.y == b.pt.y && names_equal_12(a.sName, b.sName);
}

// A name may fill its field without a zero, so both are compared from copies with two zero bytes
// added.
bool route_names_equal(const char* a, const char* b) {
  char na[NAV_ROUTE_NAME_BYTES + 2] = {};
  char nb[NAV_ROUTE_NAME_BYTES + 2] = {};
  std::memcpy(na, a, NAV_ROUTE_NAME_BYTES);
  std::memcpy(nb, b, NAV_ROUTE_NAME_BYTES);
  return U_WSTRING_s32w_strncmp(na, nb, NAV_ROUTE_NAME_BYTES) == 0;
}

// The cheap fields are compared first, and waypoint ids only up to the count, so leftovers behind
// the last point do not matter.
bool route_equal(const ROUTE& a, const ROUTE& b) {
  const U32 n = ROUTE_nCount(a);
  if (n != ROUTE_nCount(b) || ROUTE_bRtNotShared(a) != ROUTE_bRtNotShared(b) || a.u32DateTime != b.u32DateTime)
    return false;
  // A count above the array size is cut, which keeps the compare inside the array.
  const U32 points = n < NAV_ROUTE_POINTS ? n : NAV_ROUTE_POINTS;
  if (std::memcmp(a.anWaypoint, b.anWaypoint, points * sizeof(U16)) != 0) return false;
  return route_names_equal(a.sName, b.sName);
}

bool language_has_type_code() {
  if (!U_WSTRING_bIsUnicodeLanguage()) return false;
  const U32 lang = nCurrentLanguage();
  return lang == LANGUAGE_KOREAN || lang == LANGUAGE_CHINESE_SIMPLIFIED || lang == LANGUAGE_CHINESE_TRADITIONAL;
}

bool language_is_japanese() { return U_WSTRING_bIsUnicodeLanguage() && nCurrentLanguage() == LANGUAGE_JAPANESE; }

void group_data_error(const char* pFile, int nLine) { T_NAV_GROUP_DATA_vDisplayGroupNavDataError(pFile, nLine); }

}  // namespace nav_store_util

using namespace nav_store_util;

namespace {

WAYPOINT* table() { return T_NAV_pWaypointTable(); }

constexpr U16 kNone = 0xFFFF;
constexpr S32 kLastSlot = NAV_WAYPOINT_SLOTS - 1;  // 2999
constexpr S32 kHalfCircumference = 20038300;
// Twice the half above; wrap_dx needs the two to agree.
constexpr S32 kCircumference = 40076600;

bool valid_index(U32 nIndex) { return nIndex < NAV_WAYPOINT_SLOTS; }

// Covers the status byte too, so two waypoints with equal content can still have different hashes.
// The copy is there because the CRC routine takes a non-const pointer.
U16 crc_of(const WAYPOINT& w) {
  U16 crc = 0;
  WAYPOINT copy = w;
  U_CRC16_vCrc16(&crc, reinterpret_cast<U8*>(&copy), sizeof(WAYPOINT), TRUE);
  return crc;
}

bool is_free(S32 slot) { return WAYPOINT_u8Status(table()[slot]) == NAV_SLOT_FREE; }

// Brings an x difference into -20038300..20038300 (the short way round).
S64 wrap_dx(S64 dx) {
  // One correction is enough for two x values inside the range: 40000000 becomes -76600.
  if (dx > kHalfCircumference) dx -= kCircumference;
  if (dx < -kHalfCircumference) dx += kCircumference;
  return dx;
}

// A wide name is empty only if both bytes are zero, because a wide ASCII character already starts
// with a zero byte.
bool name_is_empty(const char* name) {
  if (U_WSTRING_bIsUnicodeLanguage()) return name[0] == 0 && name[1] == 0;
  return name[0] == 0;
}

// Copies a produced name into a 12-byte field (wide or narrow as produced).
void put_name(char* field, const char* name, bool wide) {
  // Clears the field first, so a short name leaves nothing of an older one; a null name leaves it
  // empty.
  std::memset(field, 0, NAV_WAYPOINT_NAME_BYTES);
  if (name == nullptr) return;
  U32 len = 0;
  if (wide) {
    while (len + 1 < 64 && (name[len] != 0 || name[len + 1] != 0)) len += 2;
  } else {
    len = static_cast<U32>(std::strlen(name));
  }
  // A name of 12 bytes or more fills the field with no zero at the end, which is why readers copy
  // it into a larger buffer first.
  if (len > NAV_WAYPOINT_NAME_BYTES) len = NAV_WAYPOINT_NAME_BYTES;
  std::memcpy(field, name, len);
}

// The wide-language rules of a new name: Japanese names are stored wide;
// Korean and Chinese names carry a type code unit in front (U+FDFF for a
// name the user typed), the rest moving one unit on within the field.
void apply_language_rules(char* name) {
  if (!U_WSTRING_bIsUnicodeLanguage()) return;
  if (language_is_japanese()) {
    // A wide ASCII name starts with a zero byte and needs no widening; wide kanji or kana get past
    // this test but are recognised by T_NAV_vWidenNameField.
    if (name[0] != 0) T_NAV_vWidenNameField(name, NAV_WAYPOINT_NAME_BYTES);
    return;
  }
  if (!language_has_type_code()) return;
  const U16 first = static_cast<U16>((static_cast<U8>(name[0]) << 8) | static_cast<U8>(name[1]));
  // A name that already starts with a type code keeps it; a second one would push the text on
  // again.
  if (first >= 0xFDD0 && first <= 0xFDFF) return;
  char moved[NAV_WAYPOINT_NAME_BYTES] = {};
  moved[0] = static_cast<char>(0xFD);
  moved[1] = static_cast<char>(0xFF);
  // The field holds the code and five more units, so the last two bytes of a full name are
  // dropped.
  std::memcpy(moved + 2, name, NAV_WAYPOINT_NAME_BYTES - 2);
  std::memcpy(name, moved, NAV_WAYPOINT_NAME_BYTES);
}

void write_clwc_if_enabled(U16 slot) {
  if (s_bTemporarilyEnableCLWCUpdateForAllModels.load() != 0)
    H_DATABASE_bUpdateValueU32(NAV_ITEM_LAST_WAYPOINT, slot, P_NORMAL);
}

// Slot choice of an add; 0xFFFF when the side has no free slot.
S32 choose_slot(bool notShared, S32 reserve) {
  // With the separator disabled, shared waypoints fill from slot 1 upwards and locked ones from
  // 2998 downwards. Slots 0 and 2999 are not handed out in this mode.
  if (s_bDisableShareLockSeperator.load()) {
    if (!notShared) {
      for (S32 i = 1; i <= kLastSlot - 1; ++i)
        if (is_free(i)) return i;
    } else {
      for (S32 i = kLastSlot - 1; i >= 1; --i)
        if (is_free(i)) return i;
    }
    return -1;
  }
  const S32 sep = s_nSeperateWaypointIndex;
  if (!notShared) {
    // With the separator at 1500 and a reserve of 6, shared adds end at 1493 and locked adds at
    // 1507. With a reserve of 0 the ends are 1499 and 1501.
    S32 top = sep - reserve - 1;  // separator - reserve itself is never taken
    if (top > kLastSlot - 1) top = kLastSlot - 1;
    for (S32 i = 0; i <= top; ++i)
      if (is_free(i)) return i;
  } else {
    S32 bottom = sep + reserve + 1;
    if (bottom < 0) bottom = 0;
    // Searching from the top packs the locked side against the end of the table and leaves the gap
    // around the separator. Slot 2999 is left out because it is the one item_not_shared reads for
    // NAV_ITEM_ROOT_LOCKED_BODY.
    for (S32 i = kLastSlot - 1; i >= bottom; --i)
      if (is_free(i)) return i;
  }
  return -1;
}

// Name counter: the number of an automatic name ("WP" or "IC" and digits),
// 1 for a name that matches neither or a number above 9999.
S32 name_number(const char* narrow) {
  int n = 0;
  // "WP012" gives 12, and a name of digits alone gives 1. Trailing text would go unnoticed here,
  // but T_NAV_bConvertW2NforWaypointName has already required digits from the third character on.
  if (std::sscanf(narrow, "WP%010d", &n) != 1 && std::sscanf(narrow, "IC%010d", &n) != 1) return 1;
  if (n > 9999) return 1;
  return n;
}

}  // namespace

// ---- Adding and changing ----

U16 T_NAV_u16WaypointAdd(WAYPOINT* pWaypoint, BOOLEAN bImport, BOOLEAN /*bFromGateway*/) {
  if (pWaypoint == nullptr) return kNone;
  // The kind sets the distance kept from the separator. Ordinary and temporary waypoints stay 6
  // slots away, so a NAV_SLOT_MOB_WAYPOINT can still find room in that gap when they are refused.
  // Group kinds and free records are not accepted.
  const U8 kind = WAYPOINT_u8Status(*pWaypoint);
  S32 reserve = 0;
  if (kind == NAV_SLOT_MOB_WAYPOINT) {
    reserve = 0;
  } else if (kind == NAV_SLOT_WAYPOINT || kind == NAV_SLOT_TEMPORARY_WAYPOINT) {
    reserve = 6;
  } else {
    return kNone;
  }
  const bool notShared = WAYPOINT_bWpNotShared(*pWaypoint) != FALSE;

  // Held from the limit checks to the end, so two adds cannot pick the same free slot.
  MutexGuard lock(RES_NAV_DATA);
  if (!s_bDisableShareLockSeperator.load()) {
    // Exactly at a limit the store statistics are run before anything is refused. The separator is
    // read again after that call, so keep this order.
    if (s_nSeperateWaypointIndex - reserve == s_nMaxShareWaypointIndex ||
        s_nSeperateWaypointIndex + reserve == s_nMinLockWaypointIndex) {
      T_NAV_TWR_vStatisticWaypointStore(FALSE);
    }
    // With the separator at 1500 and a reserve of 6, a highest shared slot of 1494 or a lowest
    // locked slot of 1506 refuses the add. Either side at its limit refuses adds to both sides.
    const S32 sep = s_nSeperateWaypointIndex;
    if (sep != 0 && s_nMinLockWaypointIndex != 0 &&
        (sep - reserve <= s_nMaxShareWaypointIndex || sep + reserve >= s_nMinLockWaypointIndex)) {
      return kNone;
    }
  }
  const S32 slot = choose_slot(notShared, reserve);
  if (slot < 0) return kNone;

  WAYPOINT& w = table()[slot];
  // From here on only the table's copy changes; the default name, language rules and date do not
  // reach the caller's record.
  w = *pWaypoint;
  // An imported name is kept byte for byte, even when empty.
  if (!bImport) {
    if (name_is_empty(w.sName)) {
      const NAVDATA_HOOKS& hooks = NAVDATA_hooks();
      if (U_WSTRING_bIsUnicodeLanguage()) {
        put_name(w.sName, hooks.defaultWaypointNameForUnicode(), true);
      } else {
        put_name(w.sName, hooks.defaultWaypointName(), false);
      }
    }
    // Runs after the default name is filled in, so that name gets its widening or type code too.
    apply_language_rules(w.sName);
  }
  // Only a zero date is replaced, so a waypoint that brings its own date keeps it.
  if (w.u32DateTime == 0) w.u32DateTime = now_or_zero();
  if (s_nMaxUsedWaypointIndex < slot + 1) s_nMaxUsedWaypointIndex = slot + 1;
  // A temporary waypoint lives in the table alone: it gets no flash file and does not become the
  // last waypoint.
  if (kind == NAV_SLOT_WAYPOINT || kind == NAV_SLOT_MOB_WAYPOINT) {
    T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(slot), FALSE);
    write_clwc_if_enabled(static_cast<U16>(slot));
  }
  // Taken after the name, date and save steps, so the hash matches the record as it finally
  // stands.
  s_WaypointHashTable[slot] = crc_of(w);
  if (!s_bMultiWaypointAddDelete.load()) T_NAV_TWR_vDeclutterWaypointsAdd(static_cast<U32>(slot));
  return static_cast<U16>(slot);
}

U16 T_NAV_nAddWaypoint(WAYPOINT* pWaypoint, BOOLEAN bImport) {
  return T_NAV_u16WaypointAdd(pWaypoint, bImport, FALSE);
}

// Overwrites the slot whatever it held. Each kind but NAV_SLOT_MOB_WAYPOINT becomes
// NAV_SLOT_WAYPOINT, so saving a temporary record makes it permanent. Separator limits, default
// name, date and declutter are left to the caller.
void T_NAV_vSaveWaypoint(U32 nIndex, WAYPOINT* pWaypoint, BOOLEAN bOverridePointOfSale, BOOLEAN /*bFromGateway*/) {
  if (!valid_index(nIndex) || pWaypoint == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  WAYPOINT& w = table()[nIndex];
  w = *pWaypoint;
  if (WAYPOINT_u8Status(w) != NAV_SLOT_MOB_WAYPOINT) WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
  if (s_nMaxUsedWaypointIndex < static_cast<S32>(nIndex) + 1) s_nMaxUsedWaypointIndex = static_cast<S32>(nIndex) + 1;
  T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(nIndex), bOverridePointOfSale);
  s_WaypointHashTable[nIndex] = crc_of(w);
}

// TRUE means that a saved waypoint was deleted. A temporary or group slot is freed as well but
// gives FALSE, so FALSE does not prove that nothing changed.
BOOLEAN T_NAV_bDeleteWaypoint(U32 nIndex, BOOLEAN bOverridePointOfSale) {
  if (!valid_index(nIndex)) return FALSE;
  if (is_free(static_cast<S32>(nIndex))) return FALSE;
  // Locked by hand instead of with MutexGuard because T_NAV_vProcessWaypointDeletion releases it.
  // Each path from here must unlock exactly once.
  L_MUTEX_LockWait(RES_NAV_DATA);
  // Another task may have freed it between the test and the lock.
  const U8 kind = WAYPOINT_u8Status(table()[nIndex]);
  if (kind == NAV_SLOT_FREE) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    return FALSE;
  }
  if (kind == NAV_SLOT_WAYPOINT || kind == NAV_SLOT_MOB_WAYPOINT) {
    s_WaypointHashTable[nIndex] = 0;
    T_NAV_NVRAM_vDeleteWaypoint(static_cast<U16>(nIndex), bOverridePointOfSale);
    T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
    return TRUE;
  }
  // Frees the slot and runs the follow-up work, but touches neither a file nor the hash.
  T_NAV_vProcessWaypointDeletion(nIndex, TRUE);
  return FALSE;
}

// With bUnLock TRUE the caller hands over its hold on RES_NAV_DATA, and it is released even for an
// index out of range. With FALSE the caller keeps the lock.
void T_NAV_vProcessWaypointDeletion(U32 nIndex, BOOLEAN bUnLock) {
  if (!valid_index(nIndex)) {
    if (bUnLock) L_MUTEX_Unlock(RES_NAV_DATA);
    return;
  }
  const NAVDATA_HOOKS& hooks = NAVDATA_hooks();
  // Only the status changes. Name, position and date stay in the slot, so readers must test the
  // status before using them.
  WAYPOINT_vSetStatus(table()[nIndex], NAV_SLOT_FREE);
  // Goes down by one only. With slots 0 and 5 used, deleting 5 leaves 5 although 1 would do;
  // T_NAV_TWR_vRecountMaxUsedWaypointIndex finds the exact value.
  if (s_nMaxUsedWaypointIndex == static_cast<S32>(nIndex) + 1) s_nMaxUsedWaypointIndex = static_cast<S32>(nIndex);
  U32 v = 0;
  // Slot numbers are reused, so an item still holding this one would later point at a different
  // waypoint. The cursor, last, target and grid items are therefore each checked here.
  if (fetch_u32(NAV_ITEM_CURSOR_WAYPOINT, &v) && v == nIndex) hooks.updateCursorWaypoint(kNone);
  if (fetch_u32(NAV_ITEM_LAST_WAYPOINT, &v) && v == nIndex) hooks.unregisterLastWaypointMenu();
  // The grid item is looked at only when the deleted waypoint is not the target.
  if (fetch_u32(NAV_ITEM_TARGET_WAYPOINT, &v) && v == nIndex) {
    hooks.removeTargetNow();
  } else if (fetch_u32(NAV_ITEM_GRID_WAYPOINT, &v) && v == nIndex) {
    hooks.removeGridNow();
  }
  if (!s_bMultiWaypointAddDelete.load()) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  // Released before the menu hook below, while the hooks above still run under the lock.
  if (bUnLock) L_MUTEX_Unlock(RES_NAV_DATA);
  hooks.updateCursorToWaypointMenuRegistration();
}

// Zeroes the whole record, not just its status, and refuses any other kind. The used count is not
// lowered.
BOOLEAN T_NAV_bClearTemporaryWaypoint(U32 nIndex) {
  if (!valid_index(nIndex)) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  if (WAYPOINT_u8Status(table()[nIndex]) != NAV_SLOT_TEMPORARY_WAYPOINT) return FALSE;
  std::memset(&table()[nIndex], 0, sizeof(WAYPOINT));
  if (!s_bMultiWaypointAddDelete.load()) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
  return TRUE;
}

// The same clearing without a declutter scan, which is left to the caller.
BOOLEAN T_NAV_bDeleteTemporaryWaypoint(U32 nIndex) {
  if (!valid_index(nIndex)) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  if (WAYPOINT_u8Status(table()[nIndex]) != NAV_SLOT_TEMPORARY_WAYPOINT) return FALSE;
  std::memset(&table()[nIndex], 0, sizeof(WAYPOINT));
  return TRUE;
}

// The waypoint keeps its slot, so ids that refer to it stay valid. The status is set before the
// save and the hash because both cover it.
void T_NAV_vMakeWaypointPermanent(U32 nIndex) {
  if (!valid_index(nIndex)) return;
  MutexGuard lock(RES_NAV_DATA);
  WAYPOINT& w = table()[nIndex];
  if (WAYPOINT_u8Status(w) != NAV_SLOT_TEMPORARY_WAYPOINT) return;
  WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
  T_NAV_NVRAM_vSaveWaypoint(&w, static_cast<U16>(nIndex), FALSE);
  s_WaypointHashTable[nIndex] = crc_of(w);
}

// FALSE means that a temporary waypoint of the current route differs from its saved counterpart.
// TRUE is no proof of equal routes, as it is also the answer when the lengths do not match.
BOOLEAN T_NAV_bCheckCurrentRoute(ROUTE* pRoute) {
  const ROUTE* current = NAVDATA_hooks().getCurrentRoute();
  if (pRoute == nullptr || current == nullptr) return FALSE;
  const U32 nCurrent = ROUTE_nCount(*current);
  const U32 nSaved = ROUTE_nCount(*pRoute);
  // The current route is expected to have one point more than the saved one, an extra first point.
  // With 4 against 3 points the check goes on; with 5 against 3 it answers TRUE.
  if (nCurrent == 0 || nCurrent - 1 != nSaved) return TRUE;
  if (nCurrent > NAV_ROUTE_POINTS) return FALSE;
  for (U32 i = 1; i < nCurrent; ++i) {
    // Point i here belongs to saved point i - 1, so point 1 is compared with saved point 0.
    const U16 id = current->anWaypoint[i];
    if (!NAV_ITEM_bIsWaypoint(id)) continue;
    const WAYPOINT& w = table()[NAV_ITEM_u16WaypointIndex(id)];
    // Only temporary waypoints are compared; other points are passed over even if their ids
    // differ.
    if (WAYPOINT_u8Status(w) != NAV_SLOT_TEMPORARY_WAYPOINT) continue;
    const U16 savedId = pRoute->anWaypoint[i - 1];
    if (!NAV_ITEM_bIsWaypoint(savedId)) return FALSE;
    // The copy gets the saved kind, as otherwise the compare of the full records would fail on the
    // status alone.
    WAYPOINT asStored = w;
    WAYPOINT_vSetStatus(asStored, NAV_SLOT_WAYPOINT);
    if (std::memcmp(&asStored, &table()[NAV_ITEM_u16WaypointIndex(savedId)], sizeof(WAYPOINT)) != 0) return FALSE;
  }
  return TRUE;
}

// ---- Reading ----

WAYPOINT* T_NAV_pGetWaypoint(U32 nIndex) {
  if (!valid_index(nIndex)) return nullptr;
  WAYPOINT& w = table()[nIndex];
  const U8 kind = WAYPOINT_u8Status(w);
  // A body slot holds item ids instead of a name, and widening would overwrite them. For the other
  // used kinds the wide name is written into the table, so hold the lock around this call.
  if (kind != NAV_SLOT_FREE && kind != NAV_SLOT_GROUP_BODY) T_NAV_vWidenNameField(w.sName, NAV_WAYPOINT_NAME_BYTES);
  return &w;
}

// The name is copied as stored and not widened, unlike through T_NAV_pGetWaypoint.
void T_NAV_vCopyWaypoint(U32 nIndex, WAYPOINT* pWaypoint) {
  if (!valid_index(nIndex) || pWaypoint == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  *pWaypoint = table()[nIndex];
}

U8 T_NAV_u8GetWaypointIcon(U32 nIndex) {
  if (!valid_index(nIndex)) return 0;
  MutexGuard lock(RES_NAV_DATA);
  return table()[nIndex].u8Icon;
}

void T_NAV_vCopyWaypointName(U32 nIndex, char* sName, U32 nLimit) {
  if (!valid_index(nIndex) || sName == nullptr || nLimit == 0) return;
  MutexGuard lock(RES_NAV_DATA);
  char field[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  std::memcpy(field, table()[nIndex].sName, NAV_WAYPOINT_NAME_BYTES);
  U_WSTRING_vw_strncpy(sName, field, nLimit, FALSE);
  sName[nLimit - 1] = 0;
  // Widens in the caller's buffer, not in the table, so a buffer larger than the field can keep
  // more characters. Buffers outside 2 to 64 bytes get the name as stored.
  if (nLimit >= 2 && nLimit <= 64) T_NAV_vWidenNameField(sName, nLimit);
}

void T_NAV_vCopyWaypointPoint(U32 nIndex, POINT* ppt) {
  if (!valid_index(nIndex) || ppt == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  *ppt = table()[nIndex].pt;
}

// Start with *pnIndex at -1. Free and group slots are returned too, so callers test the status. At
// the end *pnIndex keeps the last slot returned.
BOOLEAN T_NAV_bScanWaypoints(S32* pnIndex, WAYPOINT** ppWaypoint, BOOLEAN /*bOnlyScanRemote*/) {
  if (pnIndex == nullptr) return FALSE;
  const S32 next = *pnIndex < -1 ? 0 : *pnIndex + 1;
  if (next >= s_nMaxUsedWaypointIndex || next >= static_cast<S32>(NAV_WAYPOINT_SLOTS)) return FALSE;
  *pnIndex = next;
  if (ppWaypoint != nullptr) *ppWaypoint = &table()[next];
  return TRUE;
}

BOOLEAN T_NAV_bWaypointsExist() {
  MutexGuard lock(RES_NAV_DATA);
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (NAV_SLOT_bIsWaypoint(table()[i].u8StatusBits)) return TRUE;
  return FALSE;
}

int T_NAV_TWR_nGetWaypointCount() {
  MutexGuard lock(RES_NAV_DATA);
  int n = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (NAV_SLOT_bIsPersistedWaypoint(table()[i].u8StatusBits)) ++n;
  return n;
}

// An upper bound from the used count, not the number of waypoints.
U16 T_NAV_TWR_u16GetMaxUsedWaypoint() {
  const S32 n = s_nMaxUsedWaypointIndex;
  return n < 1 ? 0 : static_cast<U16>(n);
}

// Returns the same bound as a signed value; T_NAV_TWR_nGetWaypointCount does the actual counting.
S32 T_NAV_nGetWaypointsCount(int /*table*/) { return s_nMaxUsedWaypointIndex; }

// Counts group headers alone, whereas the total below adds the body slots.
int T_NAV_TWR_nGetGroupVisibleCount() {
  MutexGuard lock(RES_NAV_DATA);
  int n = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i)
    if (WAYPOINT_u8Status(table()[i]) == NAV_SLOT_GROUP_HEADER) ++n;
  return n;
}

int T_NAV_TWR_nGetGroupTotalCount() {
  MutexGuard lock(RES_NAV_DATA);
  int n = 0;
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    const U8 k = WAYPOINT_u8Status(table()[i]);
    if (k == NAV_SLOT_GROUP_HEADER || k == NAV_SLOT_GROUP_BODY) ++n;
  }
  return n;
}

// Hands out the live table without a lock, so the caller must guard it while reading.
U16* T_NAV_TWR_pu16GetWaypointsHash() { return s_WaypointHashTable; }

U16 T_NAV_TWR_u16HashWaypoint(const WAYPOINT* pWaypoint) { return pWaypoint == nullptr ? 0 : crc_of(*pWaypoint); }

// Hashes whatever the slot holds, a free one included, whereas deleting a saved waypoint leaves 0.
void T_NAV_vUpdateWaypointHashTableItem(U16 index) {
  if (!valid_index(index)) return;
  s_WaypointHashTable[index] = crc_of(table()[index]);
}

// Scans the whole table, since the old count is what is being replaced. Group slots do not count,
// so a group above the last waypoint does not raise the result.
void T_NAV_TWR_vRecountMaxUsedWaypointIndex() {
  MutexGuard lock(RES_NAV_DATA);
  S32 n = 0;
  for (S32 i = 0; i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    const U8 b = table()[i].u8StatusBits;
    if (NAV_SLOT_bIsUsed(b) && !NAV_SLOT_bIsGroupSlot(b)) n = i + 1;
  }
  s_nMaxUsedWaypointIndex = n;
}

// ---- Lookups and comparisons ----

U16 T_NAV_nFindNearbyWaypoint(POINT ptMM, S32 nWidthMM, S32 nLengthMM, U16 /*nDirection*/) {
  // The larger side serves as half-size in both directions: 100 by 40 searches 100 to each side of
  // the point on both axes.
  const S64 half = nWidthMM > nLengthMM ? nWidthMM : nLengthMM;
  // Distance is |dx| + |dy|, so a corner at (100, 100) gives 200 and must still beat the start
  // value of 201. On a tie the lower slot wins.
  S64 best = 2 * half + 1;
  U16 answer = kNone;
  MutexGuard lock(RES_NAV_DATA);
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 i = 0; i < used && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    const WAYPOINT& w = table()[i];
    if (!NAV_SLOT_bIsWaypoint(w.u8StatusBits)) continue;
    const S64 dx = wrap_dx(static_cast<S64>(w.pt.x) - ptMM.x);
    const S64 dy = static_cast<S64>(w.pt.y) - ptMM.y;
    if (std::llabs(dx) > half || std::llabs(dy) > half) continue;
    const S64 d = std::llabs(dx) + std::llabs(dy);
    if (d < best) {
      best = d;
      answer = static_cast<U16>(i);
    }
  }
  return answer;
}

// Needs an exact match of both coordinates, without wrapping x; the lowest matching slot is
// returned.
U16 T_NAV_nFindWaypointAtPosition(POINT ptMM, BOOLEAN /*bIncludeNonLocalWaypoints*/) {
  MutexGuard lock(RES_NAV_DATA);
  const S32 used = s_nMaxUsedWaypointIndex;
  for (S32 i = 0; i < used && i < static_cast<S32>(NAV_WAYPOINT_SLOTS); ++i) {
    const WAYPOINT& w = table()[i];
    if (NAV_SLOT_bIsWaypoint(w.u8StatusBits) && w.pt.x == ptMM.x && w.pt.y == ptMM.y) return static_cast<U16>(i);
  }
  return kNone;
}

// *ppAisInfo is cleared first, so it is null on each FALSE. The search runs only while the AIS
// tracking item is present and nonzero.
BOOLEAN T_NAV_bFindNearbyAisTarget(const POINT* ptMM, FLOAT fMaxDistNM, ais_DeviceInfo** ppAisInfo) {
  if (ppAisInfo == nullptr) return FALSE;
  *ppAisInfo = nullptr;
  if (ptMM == nullptr) return FALSE;
  U32 ais = 0;
  if (!fetch_u32(NAV_ITEM_AIS_TRACKING, &ais) || ais == 0) return FALSE;
  POSITION from{};
  if (!NV_bSucceeded(nv_MeterToDegr(ptMM, &from))) return FALSE;
  const NAVDATA_HOOKS& hooks = NAVDATA_hooks();
  double limit = fMaxDistNM;
  BOOLEAN chosen = FALSE;
  ais_DeviceInfo* info = nullptr;
  // The hook ends the loop by returning false. A target without a position, or one that fails a
  // conversion, is skipped and does not stop the search.
  for (S32 i = 0; hooks.scanAisPoints(i, &info); ++i) {
    double lat = 0;
    double lon = 0;
    if (info == nullptr || !hooks.aisTargetPosition(info, &lat, &lon)) continue;
    POSITION to{};
    to.lat = lat;
    to.lon = lon;
    POINT ptTo{};
    if (!NV_bSucceeded(nv_DegrToMeter(&to, &ptTo))) continue;
    DOUBLE bearing = 0;
    if (!NV_bSucceeded(nv_RouteAngle(ptMM, &ptTo, &bearing))) continue;
    DOUBLE dist = 0;
    if (!NV_bSucceeded(nv_CalcDistance(&from, &to, bearing, &dist))) continue;
    // The limit shrinks to each accepted distance, which leaves the nearest target at the end. A
    // maximum of 0 or less accepts the first usable target at any distance. With limit 5, targets
    // at 4, 6 and 3 choose the last.
    if (limit <= 0 || limit >= dist) {
      *ppAisInfo = info;
      limit = dist;
      chosen = TRUE;
    }
  }
  return chosen;
}

void T_NAV_TWR_vEvalWP(U32 nIndex, double* dLat, double* dLon, float* fDist) {
  if (!valid_index(nIndex)) return;
  POINT pt{};
  {
    // Only the point is copied under the lock; the conversions work on that copy.
    MutexGuard lock(RES_NAV_DATA);
    pt = table()[nIndex].pt;
  }
  POSITION pos{};
  nv_MeterToDegr(&pt, &pos);
  if (dLat != nullptr) *dLat = pos.lat;
  if (dLon != nullptr) *dLon = pos.lon;
  if (fDist == nullptr) return;
  S32 by = 0;
  S32 bx = 0;
  POINT boat{};
  // Both coordinates must be valid before either is used. Otherwise the boat point stays at (0, 0)
  // and the distance is taken from there.
  if (fetch_s32(NAV_ITEM_BOAT_Y, &by) && fetch_s32(NAV_ITEM_BOAT_X, &bx)) {
    boat.x = bx;
    boat.y = by;
  }
  POSITION boatPos{};
  nv_MeterToDegr(&boat, &boatPos);
  DOUBLE bearing = 0;
  DOUBLE dist = 0;
  nv_RouteAngle(&boat, &pt, &bearing);
  nv_CalcDistance(&boatPos, &pos, bearing, &dist);
  *fDist = static_cast<float>(dConvertToInternal(dist, D_DISTANCE, U_NAUT_MILES));
}

BOOLEAN T_NAV_bWaypointCompare(const WAYPOINT* p1, const WAYPOINT* p2) {
  if (p1 == nullptr || p2 == nullptr) return FALSE;
  return waypoint_content_equal(*p1, *p2) ? TRUE : FALSE;
}

// Kind and shared flag must match as well as the content, and temporary waypoints are not
// considered.
U16 T_NAV_TWR_u16DefaultFindWaypoint(const WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return kNone;
  MutexGuard lock(RES_NAV_DATA);
  for (U32 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
    const WAYPOINT& w = table()[i];
    if (!NAV_SLOT_bIsPersistedWaypoint(w.u8StatusBits)) continue;
    if (WAYPOINT_u8Status(w) != WAYPOINT_u8Status(*pWaypoint) ||
        WAYPOINT_bWpNotShared(w) != WAYPOINT_bWpNotShared(*pWaypoint))
      continue;
    if (waypoint_content_equal(w, *pWaypoint)) return static_cast<U16>(i);
  }
  return kNone;
}

// Without a data space the search goes to the findWaypoint hook. Inside one, only content is
// compared, so neither the kind nor the shared flag has to match.
U16 T_NAV_TWR_u16FindWaypointEX(NAV_DATA_SPACE* pData, WAYPOINT* pWaypoint) {
  if (pWaypoint == nullptr) return kNone;
  if (pData == nullptr) return NAVDATA_hooks().findWaypoint(pWaypoint);
  if (pData->pWaypoint == nullptr) return kNone;
  // A count larger than the table is cut to NAV_WAYPOINT_SLOTS.
  const U32 n = pData->u16WaypointCount < NAV_WAYPOINT_SLOTS ? pData->u16WaypointCount : NAV_WAYPOINT_SLOTS;
  for (U32 i = 0; i < n; ++i) {
    const WAYPOINT& w = pData->pWaypoint[i];
    if (NAV_SLOT_bIsPersistedWaypoint(w.u8StatusBits) && waypoint_content_equal(w, *pWaypoint))
      return static_cast<U16>(i);
  }
  return kNone;
}

namespace {

// The unit id of this unit's tracks ("SUID"), 0 when unknown.
U16 unit_id() {
  U32 v = 0;
  return fetch_u32(FOURCC("SUID"), &v) ? static_cast<U16>(v) : 0;
}

// The full status byte is compared, shared flag included. Chain links are not, so two groups with
// different members can be equal.
bool group_slot_equal(const WAYPOINT& a, const WAYPOINT& b) {
  if (a.u8StatusBits != b.u8StatusBits || a.u8Icon != b.u8Icon || a.u16Depth != b.u16Depth ||
      a.u32DateTime != b.u32DateTime)
    return false;
  char na[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  char nb[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  std::memcpy(na, a.sName, NAV_WAYPOINT_NAME_BYTES);
  std::memcpy(nb, b.sName, NAV_WAYPOINT_NAME_BYTES);
  return U_WSTRING_s32w_strncmp(na, nb, NAV_WAYPOINT_NAME_BYTES) == 0;
}

// Is the item held in the group equal in content to the item to add?
bool same_content(U16 held, U16 toAdd) {
  // Both ids must be of the same type; a waypoint is not compared with a route. Empty entries of a
  // body are skipped here.
  if (held == kNone) return false;
  const U16 unit = unit_id();
  if (NAV_ITEM_bIsGroup(toAdd) && NAV_ITEM_bIsGroup(held)) {
    return group_slot_equal(table()[NAV_ITEM_u16GroupIndex(held)], table()[NAV_ITEM_u16GroupIndex(toAdd)]);
  }
  if (NAV_ITEM_bIsWaypoint(toAdd) && NAV_ITEM_bIsWaypoint(held)) {
    return waypoint_content_equal(table()[NAV_ITEM_u16WaypointIndex(held)],
                                  table()[NAV_ITEM_u16WaypointIndex(toAdd)]);
  }
  if (NAV_ITEM_bIsRoute(toAdd) && NAV_ITEM_bIsRoute(held)) {
    return route_equal(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(held)],
                       T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(toAdd)]);
  }
  // Track ids are recognised only together with this unit's id; while that is unknown, tracks do
  // not match.
  if (unit != 0 && NAV_ITEM_bIsTrack(toAdd, unit) && NAV_ITEM_bIsTrack(held, unit)) {
    return T_NAV_DATA_bTrackCompareEX(&T_NAV_pTrackHeaderTable()[NAV_ITEM_u16TrackIndex(held)],
                                      &T_NAV_pTrackHeaderTable()[NAV_ITEM_u16TrackIndex(toAdd)]) != FALSE;
  }
  return false;
}

bool is_chain_kind(U8 kind) {
  return kind == NAV_SLOT_GROUP_HEADER || kind == NAV_SLOT_GROUP_BODY || kind == NAV_SLOT_GROUP_ALLOCATED;
}

// Is the item to add locked (not shared)?
bool item_not_shared(U16 id) {
  // The low 12 bits of an id are its slot, except for the locked root body, whose fixed id stands
  // for slot 2999.
  if (NAV_ITEM_bIsGroup(id) || NAV_ITEM_bIsWaypoint(id))
    return NAV_SLOT_bNotShared(table()[id == NAV_ITEM_ROOT_LOCKED_BODY ? kLastSlot : (id & 0x0FFFu)].u8StatusBits);
  if (NAV_ITEM_bIsRoute(id)) return ROUTE_bRtNotShared(T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(id)]);
  // Other items, such as tracks, count as shared.
  return false;
}

}  // namespace

// Walks the group's chain of bodies and compares each held item by content, so a copy under
// another id is found too.
BOOLEAN T_NAV_bHasSameContentLinkInTargetGroup(U16 indexGroup, U16 nUidLinkToAdd) {
  if (indexGroup == kNone || nUidLinkToAdd == kNone || !NAV_ITEM_bIsGroup(indexGroup)) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const U16 groupSlot = NAV_ITEM_u16GroupIndex(indexGroup);
  // Groups and waypoints live in the same table, which is read here through the group layout.
  const GROUP_SLOT* slots = reinterpret_cast<const GROUP_SLOT*>(table());
  if (!is_chain_kind(NAV_SLOT_u8Kind(slots[groupSlot].header.u8StatusBits))) return FALSE;
  // The root is the header without a parent. It has two chains: the locked one starts at a fixed
  // body, the shared one at its first body. An item is looked for only in the chain of its own
  // side.
  const bool isRoot = slots[groupSlot].header.u16ParentIndex == kNone &&
                      NAV_SLOT_u8Kind(slots[groupSlot].header.u8StatusBits) == NAV_SLOT_GROUP_HEADER;
  U16 body = (isRoot && item_not_shared(nUidLinkToAdd)) ? NAV_ITEM_ROOT_LOCKED_BODY
                                                         : slots[groupSlot].header.u16FirstBodyIndex;
  // Each body once at most: a chain that loops ends the walk.
  for (U32 steps = 0; steps < NAV_WAYPOINT_SLOTS; ++steps) {
    if (body == kNone || !NAV_ITEM_bIsGroup(body)) return FALSE;
    const GROUP_BODY& b = slots[NAV_ITEM_u16GroupIndex(body)].body;
    if (!is_chain_kind(NAV_SLOT_u8Kind(b.u8StatusBits))) return FALSE;
    for (U16 item : b.u16Item)
      if (same_content(item, nUidLinkToAdd)) return TRUE;
    // The locked root body also ends the walk, so a search of the shared chain does not run on
    // into the locked one.
    if (b.u16NextIndex == kNone || b.u16NextIndex == NAV_ITEM_ROOT_LOCKED_BODY) return FALSE;
    body = b.u16NextIndex;
  }
  return FALSE;
}

// Only the route's last point is compared. This finds the same waypoint about to be added twice in
// a row; one that occurs earlier in the route gives FALSE.
BOOLEAN T_NAV_bHasSameContentLinkInTargetRoute(U16 indexRoute, U16 nUidLinkToAdd) {
  U16 r = indexRoute;
  // Takes a route id as well as a plain route index.
  if (NAV_ITEM_bIsRoute(indexRoute)) r = NAV_ITEM_u16RouteIndex(indexRoute);
  if (r >= NAV_ROUTES || !NAV_ITEM_bIsWaypoint(nUidLinkToAdd)) return FALSE;
  MutexGuard lock(RES_NAV_DATA);
  const ROUTE& route = T_NAV_pRouteTable()[r];
  const U32 n = ROUTE_nCount(route);
  if (n == 0 || n > NAV_ROUTE_POINTS) return FALSE;
  const U16 last = route.anWaypoint[n - 1];
  if (!NAV_ITEM_bIsWaypoint(last)) return FALSE;
  const WAYPOINT& a = table()[NAV_ITEM_u16WaypointIndex(last)];
  const WAYPOINT& b = table()[NAV_ITEM_u16WaypointIndex(nUidLinkToAdd)];
  if (!NAV_SLOT_bIsWaypoint(a.u8StatusBits) || !NAV_SLOT_bIsWaypoint(b.u8StatusBits)) return FALSE;
  return waypoint_content_equal(a, b) ? TRUE : FALSE;
}

// ---- Name counter and flags ----

BOOLEAN T_NAV_bConvertW2NforWaypointName(char* pString, int nIndex) {
  // pString must hold 13 bytes: a narrow name can fill all 12 and still gets its zero.
  if (pString == nullptr || nIndex < 0 || nIndex >= static_cast<int>(NAV_WAYPOINT_SLOTS)) return FALSE;
  const WAYPOINT& w = table()[nIndex];
  char field[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  std::memcpy(field, w.sName, NAV_WAYPOINT_NAME_BYTES);
  if (!U_WSTRING_bIsUnicodeLanguage()) {
    const size_t len = std::strlen(field);
    if (len == 0) return FALSE;
    // The first two characters are not checked, so "XY12" passes as well as "WP12"; name_number
    // then gives 1 for it.
    for (size_t i = 2; i < len; ++i)
      if (field[i] < '0' || field[i] > '9') return FALSE;
    std::memcpy(pString, field, len + 1);
    return TRUE;
  }
  // Korean and Chinese names carry a type code in the first unit, which is skipped; Japanese names
  // start with the text itself.
  const U32 start = language_is_japanese() ? 0 : 2;
  U32 units = 0;
  for (U32 i = start; i + 1 < NAV_WAYPOINT_NAME_BYTES + 2; i += 2) {
    const U16 u = static_cast<U16>((static_cast<U8>(field[i]) << 8) | static_cast<U8>(field[i + 1]));
    if (u == 0) break;
    if (u < '0' || u > '9') return FALSE;
    ++units;
  }
  if (units == 0) return FALSE;
  // The digits as narrow text (the source is known to be wide).
  U32 n = 0;
  // Each unit was checked to be a digit, so its low byte is the ASCII character.
  for (U32 i = start; n < units; i += 2) pString[n++] = field[i + 1];
  pString[n] = 0;
  return TRUE;
}

// The larger of the stored counter and the highest number among the automatic names. With the
// counter at 5 and a waypoint "WP012" the result is 12, so the next default name does not repeat a
// number in use.
S32 T_NAV_s32GetMaxWayPointCounter() {
  S32 best = 0;
  fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &best);
  S32 used = s_nMaxUsedWaypointIndex;
  if (used > static_cast<S32>(NAV_WAYPOINT_SLOTS)) used = NAV_WAYPOINT_SLOTS;
  // Below the used count: the count is one past the highest used slot.
  for (S32 i = 0; i < used; ++i) {
    if (!NAV_SLOT_bIsWaypoint(table()[i].u8StatusBits)) continue;
    char narrow[NAV_WAYPOINT_NAME_BYTES + 2] = {};
    if (!T_NAV_bConvertW2NforWaypointName(narrow, i)) continue;
    // Wide-language names are digits only: they never read as an automatic
    // name, and there the counter alone numbers the next one.
    const S32 n = name_number(narrow);
    const S32 counted = (n > 9999 || n < 0) ? 1 : n;
    if (counted > best) best = counted;
  }
  return best;
}

// Raises the stored counter to the number in this waypoint's name and does not go back for a lower
// one. With "WP012", 5 becomes 12 and 20 stays 20.
void T_NAV_vUpdateWaypointCounter(U32 nIndex) {
  if (!valid_index(nIndex)) return;
  if (!NAV_SLOT_bIsPersistedWaypoint(table()[nIndex].u8StatusBits)) return;
  char narrow[NAV_WAYPOINT_NAME_BYTES + 2] = {};
  if (!T_NAV_bConvertW2NforWaypointName(narrow, static_cast<int>(nIndex))) return;
  S32 n = name_number(narrow);
  if (n > 9999 || n < 1) n = 1;
  const S32 limit = MODEL_bInternationalModel3() ? 99999 : 9999;
  S32 current = 0;
  const bool have = fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &current);
  S32 next = current;
  if (current < n) {
    next = n;
  } else if (current > limit) {
    // Brings a counter beyond the model's limit back to it.
    next = limit;
  }
  if (!have || next != current) H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, next, P_NORMAL);
}

// Takes back the one step next_counter stored. The counter does not go below 0, and a missing item
// is created as 0.
void T_NAV_vCancelWaypointCounterIncrease() {
  S32 current = 0;
  if (!fetch_s32(NAV_ITEM_WAYPOINT_COUNTER, &current)) {
    H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, 0, P_NORMAL);
  } else if (current > 0) {
    H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, current - 1, P_NORMAL);
  }
}

void T_NAV_TWR_vSetMultiWaypointFlag(BOOLEAN bFlag) {
  s_bMultiWaypointAddDelete.store(bFlag);
  // Runs after the flag is cleared and makes up for the declutter work skipped during the batch.
  if (!bFlag) T_NAV_TWR_vDeclutterWaypointsScan(DCLTR_TABLE_BOTH);
}
BOOLEAN T_NAV_TWR_bGetMultiWaypointFlag() { return s_bMultiWaypointAddDelete.load(); }

namespace {
std::atomic<S32> s_bTemporarilyDisableCLWCUpdate{0};
std::atomic<BOOLEAN> s_bIsFlashHashCorrect{FALSE};
std::atomic<S32> s_nMaxUsedWaypointIndex_MMC{0};
}  // namespace

void T_NAV_TWR_vTemporarilyEnableCLWCUpdateForAllModels(BOOLEAN bEnable) {
  s_bTemporarilyEnableCLWCUpdateForAllModels.store(bEnable);
}
void T_NAV_TWR_vTemporarilyDisableCLWCUpdate(BOOLEAN bDisable) { s_bTemporarilyDisableCLWCUpdate.store(bDisable); }
void T_NAV_TWR_vSetFlashHashCorrectFlag(BOOLEAN bFlag) { s_bIsFlashHashCorrect.store(bFlag); }
BOOLEAN T_NAV_TWR_bIsFlashHashCorrect() { return s_bIsFlashHashCorrect.load(); }
void T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(S32 nIndex) { s_nMaxUsedWaypointIndex_MMC.store(nIndex); }
S32 T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC() { return s_nMaxUsedWaypointIndex_MMC.load(); }

// ---- The manager's defaults ----

namespace {
// One buffer a thread, used by both name functions. A returned pointer holds its text until the
// same thread asks for the next name, so copy it before then.
thread_local char t_defaultName[32];

// The new number is stored at once, before anyone uses the name, so a name that is dropped leaves
// a gap unless T_NAV_vCancelWaypointCounterIncrease is called.
S32 next_counter() {
  const S32 n = T_NAV_s32GetMaxWayPointCounter() + 1;
  H_DATABASE_bUpdateValueS32(NAV_ITEM_WAYPOINT_COUNTER, n, P_NORMAL);
  return n;
}
}  // namespace

char* T_NAV_TWR_pDefaultWaypointName() {
  const S32 n = next_counter();
  U32 ice = 0;
  const bool iceOn = fetch_u32(NAV_ITEM_ICE_FISHING, &ice) && ice != 0;
  // Three digits are a minimum: 7 gives "WP007" and 1234 gives "WP1234".
  std::snprintf(t_defaultName, sizeof(t_defaultName), iceOn ? "IC%03d" : "WP%03d", static_cast<int>(n));
  return t_defaultName;
}

// Produces digits only, without a prefix or a type code; apply_language_rules puts the code in
// front where the language needs one.
char* T_NAV_TWR_pDefaultWaypointNameForUnicode() {
  const S32 n = next_counter();
  char narrow[16] = {};
  std::snprintf(narrow, sizeof(narrow), "%03d", static_cast<int>(n));
  // The buffer may hold a longer earlier name; together with the limit below, clearing it keeps a
  // zero unit at the end.
  std::memset(t_defaultName, 0, sizeof(t_defaultName));
  U_WSTRING_vAscii2Unicode(t_defaultName, narrow, sizeof(t_defaultName) - 2, TRUE);
  return t_defaultName;
}
