// The card import of navigation data (navdata/t_nav_data_import.h).
#include "navdata/t_nav_data_import.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>

#include "graphics/g_fonts.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_partition.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_mutex.h"
#include "runtime/l_sema.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "runtime/u_file.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/t_messagebox.h"
#include "ui/u_dialog.h"
#include "ui/u_keyboard.h"

namespace {

// End of a body chain, an empty group entry, a search without a match and an item the store
// refused are all told by this value, so it must be tested before an id is decoded.
constexpr U16 kNone = 0xFFFF;
constexpr U16 kRootLocked = NAV_ITEM_ROOT_LOCKED_BODY;
// Groups nest at most this deep in a merge: a deeper chain of distinct
// groups is cut there rather than exhausting the task's stack.
constexpr int kMaxGroupDepth = 64;

// Carries the slot from the question to its "Yes" function, which takes no arguments.
std::atomic<S32> s_s32DeviceID{NAV_IMPORT_NO_CARD};
// The slot track() reads track bodies from. It is set before the card is read and goes back to
// NAV_IMPORT_NO_CARD once the merge is over; with that value track() adds nothing.
std::atomic<int> s_nImportedMMCDeviceID{NAV_IMPORT_NO_CARD};
std::atomic<U32> s_eMMCLoadingString{MMC_STRING_INITIAL};
BOOLEAN s_bNoNavDataForImport = TRUE;
BOOLEAN s_bNavDataImportFromHere = FALSE;
// The merge's counts and its out-of-memory flag; guarded by RES_NAV_DATA.
U32 s_nGroupsLoadedFromMMC = 0;
U32 s_nWaypointsLoadedFromMMC = 0;
U32 s_nRoutesLoadedFromMMC = 0;
U32 s_nTracksLoadedFromMMC = 0;
// Set by a refused item, a refused link or a failed track allocation. Only the refused item ends
// the merge; after the other two it goes on, and the note still tells of the shortage.
BOOLEAN s_bOutOfMemoryForLoading = FALSE;

using ItemPtr = std::unique_ptr<void, void (*)(void*)>;
// The body comes back with its own free function, so each early return or continue in the readers
// releases it. A null result means the body could not be read.
ItemPtr read_item(FILE* f, NAV_DATA_STRUCTURE_HEADER* h) { return {T_NAV_DATA_pvReadItem(f, h), T_NAV_DATA_vFreeItem}; }

// The card folder of a slot, "<card>/TORVEX" (message memory), or null.
std::unique_ptr<char, void (*)(void*)> card_folder(S32 slot) {
  // The device name is needed only while the path is composed and is freed on return; the path
  // itself belongs to the caller.
  std::unique_ptr<char, void (*)(void*)> device(U_FILE_psCreateDeviceName("mmc", slot), H_MEMORY_vFree);
  if (!device) return {nullptr, H_MEMORY_vFree};
  return {U_FILE_psComposeFileName(device.get(), NAV_DATA_CARD_FOLDER), H_MEMORY_vFree};
}

// The loading layer up, the view given time to draw it, then the lock.
void raise_layer_and_lock() {
  // The layer has to be registered before the lock is taken: the two waits, 0.1 s and 0.5 s, leave
  // the view a chance to draw while RES_NAV_DATA is still free. The function returns with the lock
  // held, and the caller unlocks it and removes the layer.
  U_VIEW_bRegisterLayer(T_NAV_DATA_vDrawLoadingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  svc_clock::svc_usleep(100000);
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
  svc_clock::svc_usleep(500000);
  L_MUTEX_LockWait(RES_NAV_DATA);
}

// The import buffer seen as a space, for the route comparisons.
NAV_DATA_SPACE import_space() {
  // These are pointers into the import buffer with the table sizes, not copies, so the buffer must
  // outlive the space made here.
  return NAV_DATA_SPACE{T_NAV_pGetWaypointDataSpaceOnMMC(),
                        T_NAV_pGetRouteFromMMC(0),
                        T_NAV_pGetTrackHeaderFromMMC(0),
                        NAV_WAYPOINT_SLOTS,
                        NAV_ROUTES,
                        NAV_TRACKS};
}

// Waypoints, group headers and group bodies share the slots of one table, so a slot in range may
// still hold something else. The status check turns those and unused slots into false, and the
// callers skip them.
bool import_waypoint_at(U16 slot, WAYPOINT* out) {
  if (slot >= NAV_WAYPOINT_SLOTS || !NAV_ITEM_bIsWaypoint(slot)) return false;
  const WAYPOINT* w = T_NAV_pGetWaypointFromMMC(slot);
  if (w == nullptr || !NAV_SLOT_bIsPersistedWaypoint(w->u8StatusBits)) return false;
  *out = *w;
  return true;
}

// The merge of algorithm 2, with its counts kept in the module state.
class Merge {
 public:
  Merge() : space_(import_space()) {}

  // false: the merge ends (the store refused an item).
  bool group_chain(const GROUP_HEADER& h, U16 parent, int depth) {
    // This set belongs to one chain and catches a chain that loops on itself; groups_ lasts for
    // the whole merge and catches groups that contain each other.
    std::set<U16> bodies;
    U16 body = h.u16FirstBodyIndex;
    while (body != kNone) {
      GROUP_SLOT* s = T_NAV_pGetGroupSlotFromMMC(body);
      // A body index that leads to no slot, or to a slot of another kind, ends this chain quietly.
      // The result is still true, so the rest of the merge goes on.
      if (s == nullptr || WAYPOINT_u8Status(reinterpret_cast<WAYPOINT&>(*s)) != NAV_SLOT_GROUP_BODY) break;
      // A chain that comes back to a body met before ends there.
      const U16 slot = static_cast<U16>(reinterpret_cast<WAYPOINT*>(s) - T_NAV_pGetWaypointDataSpaceOnMMC());
      // The slot number comes from the pointer's distance to the start of the buffer, so two ids
      // for one slot count as the same body. Slots 5, 9, 5 give the items of 5 and 9 once each and
      // stop at the second 5.
      if (!bodies.insert(slot).second) break;
      const GROUP_BODY b = s->body;
      // An empty entry does not end the body: item() answers true for it and the next entry is
      // tried.
      for (U16 id : b.u16Item)
        if (!item(id, parent, depth)) return false;
      body = b.u16NextIndex;
    }
    return true;
  }

  // Used when the buffer has no root group. Items go straight under the parent, waypoints first,
  // then routes, then tracks, and the first refusal ends the run, leaving what was added before it
  // in the unit.
  bool flat(U16 parent) {
    for (U16 i = 0; i < NAV_WAYPOINT_SLOTS; ++i) {
      WAYPOINT w{};
      if (!import_waypoint_at(i, &w)) continue;
      WAYPOINT c = unit_copy(w);
      // Only the parent group is searched here, with the waypoint already in the form that would
      // be stored. waypoint() differs: it asks findWaypoint first.
      if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &c, parent) != kNone) continue;
      const U16 added = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
      if (added == kNone) return refused();
      ++s_nWaypointsLoadedFromMMC;
      link(parent, added);
    }
    // The card's waypoints have been handled by now, so found_or_added() can meet them in the unit
    // when a route names them and need not store them again.
    for (U16 r = 0; r < NAV_ROUTES; ++r)
      if (!route(r, parent)) return false;
    for (U16 t = 0; t < NAV_TRACKS; ++t)
      if (!track(t, parent, true)) return false;
    return true;
  }

 private:
  // Returning false lets a caller set the flag and leave in one statement. The false then travels
  // up through item(), group_chain() and group() and ends the whole merge.
  bool refused() {
    s_bOutOfMemoryForLoading = TRUE;
    return false;
  }
  // A failed link does not undo the item: it stays in the store, and the merge continues with the
  // flag set.
  void link(U16 parent, U16 id) {
    if (T_NAV_GROUP_DATA_bAddLink(parent, id) != TRUE) s_bOutOfMemoryForLoading = TRUE;
  }
  // The unit's form of a card waypoint: status 1 or 3 with the card's hide
  // and not-shared bits.
  static WAYPOINT unit_copy(const WAYPOINT& w) {
    WAYPOINT c = w;
    const U8 kind = WAYPOINT_u8Status(w) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT;
    // The status byte is built anew from the kind and the two flags instead of being carried over
    // from the card.
    c.u8StatusBits = NAV_SLOT_u8MakeByte0(kind, WAYPOINT_bHide(w), WAYPOINT_bWpNotShared(w));
    return c;
  }
  // The unit's identical waypoint, or a new copy (counted); kNone when the
  // store refused it.
  U16 found_or_added(const WAYPOINT& w) {
    // Searching before adding lets routes that share a point share one waypoint. Nothing is linked
    // to a group here, since the caller attaches the point to its route.
    WAYPOINT c = unit_copy(w);
    const U16 found = NAVDATA_hooks().findWaypoint(&c);
    if (found != kNone) return found;
    const U16 added = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
    if (added != kNone) ++s_nWaypointsLoadedFromMMC;
    return added;
  }

  // The id's range picks the kind. kNone must go first, because 0xFFFF would otherwise pass as a
  // group id. For example 0x0012 is waypoint slot 18, while 0xC005 goes to group(). Entries that
  // fit no kind, and items that turn out unusable, give true so that one bad entry does not end
  // the merge.
  bool item(U16 id, U16 parent, int depth) {
    if (id == kNone) return true;
    if (id >= 0xC000u) return group(id, parent, depth);
    if (id < 0x4000u) return waypoint(id, parent);
    if (NAV_ITEM_bIsRoute(id)) return route(NAV_ITEM_u16RouteIndex(id), parent);
    // The top two bits decide: 0x9001 & 0xC000 is 0x8000, a track, unless the route test above has
    // claimed the id already.
    if ((id & 0xC000u) == 0x8000u) return track(NAV_ITEM_u16TrackIndex(id), parent, false);
    return true;
  }

  bool group(U16 id, U16 parent, int depth) {
    if (id == kRootLocked || !NAV_ITEM_bIsGroup(id)) return true;
    const U16 slot = NAV_ITEM_u16GroupIndex(id);
    GROUP_SLOT* s = T_NAV_pGetGroupSlotFromMMC(id);
    if (s == nullptr || WAYPOINT_u8Status(reinterpret_cast<WAYPOINT&>(*s)) != NAV_SLOT_GROUP_HEADER) return true;
    // A group met before (groups that contain each other) is not entered again.
    if (!groups_.insert(slot).second || depth >= kMaxGroupDepth) return true;
    const GROUP_HEADER h = s->header;
    // A matching group already under the parent is reused: it is not counted, and the card group's
    // items are merged into it.
    U16 local = T_NAV_u16FindInGroup(FIND_GROUPHEADER_IN_GROUP, const_cast<GROUP_HEADER*>(&h), parent);
    if (local == kNone) {
      GROUP_HEADER g{};
      g.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, NAV_SLOT_bHide(h.u8StatusBits),
                                            NAV_SLOT_bNotShared(h.u8StatusBits));
      g.u8Icon = h.u8Icon;
      g.u32DateTime = h.u32DateTime;
      g.u16ParentIndex = parent;
      // The card's body index names a slot of the import buffer and means nothing in the unit, so
      // the new group starts without a body. The parent is likewise the unit's group, not the
      // card's.
      g.u16FirstBodyIndex = kNone;
      std::memcpy(g.sName, h.sName, sizeof(g.sName));
      local = T_NAV_GROUP_DATA_nNewGroup(&g);
      if (local == kNone) return refused();
      // The group counts as loaded only once its parent holds it.
      if (T_NAV_GROUP_DATA_bAddLink(parent, local) == TRUE) {
        ++s_nGroupsLoadedFromMMC;
        NAVDATA_hooks().updateGroupNameCounter();
      } else {
        s_bOutOfMemoryForLoading = TRUE;
      }
    }
    // The card's header drives the walk through the import buffer, while the items found there are
    // put under the unit's group.
    return group_chain(h, local, depth + 1);
  }

  bool waypoint(U16 slot, U16 parent) {
    WAYPOINT w{};
    if (!import_waypoint_at(slot, &w)) return true;
    WAYPOINT c = unit_copy(w);
    // Three outcomes: the unit has the waypoint and the parent holds it, so nothing is done; the
    // unit has it elsewhere, so it is only linked; or it is new and is stored, counted and linked.
    const U16 found = NAVDATA_hooks().findWaypoint(&c);
    if (found != kNone) {
      // Already there: nothing to link (a second link would be refused).
      if (T_NAV_u16FindInGroup(FIND_WAYPOINT_IN_GROUP, &c, parent) == kNone) link(parent, found);
      return true;
    }
    const U16 added = T_NAV_u16WaypointAdd(&c, TRUE, FALSE);
    if (added == kNone) return refused();
    ++s_nWaypointsLoadedFromMMC;
    link(parent, added);
    return true;
  }

  bool route(U16 index, U16 parent) {
    if (index >= NAV_ROUTES) return true;
    ROUTE* src = T_NAV_pGetRouteFromMMC(index);
    if (src == nullptr) return true;
    const ROUTE card = *src;
    const U32 count = ROUTE_nCount(card);
    // A zero date marks an entry not to be merged. A count above NAV_ROUTE_POINTS must be turned
    // away as well, because the loop below would read past the end of anWaypoint.
    if (card.u32DateTime == 0 || count > NAV_ROUTE_POINTS) return true;
    // The route's point numbers refer to the card's waypoints, so both searches are handed the
    // import space along with the route. A match in the parent needs nothing; a match elsewhere in
    // the unit needs only a link.
    if (T_NAV_bFindRouteInGroup(const_cast<ROUTE*>(&card), &space_, parent) == TRUE) return true;
    const U16 same = T_NAV_u16FindRouteEx(const_cast<ROUTE*>(&card), &space_);
    if (same != kNone) {
      link(parent, NAV_ITEM_uidRoute(same));
      return true;
    }
    const U16 at = T_NAV_u16FindAvailableRoute(ROUTE_bRtNotShared(card));
    if (at == kNone || at >= NAV_ROUTES) return refused();
    // The card's point numbers are left out on purpose, as they name import slots. The route is
    // stored first with its header data, and its points are then appended one by one under unit
    // numbers.
    ROUTE r{};
    ROUTE_vSetCount(r, count);
    ROUTE_vSetHide(r, ROUTE_bHide(card));
    ROUTE_vSetRtNotShared(r, ROUTE_bRtNotShared(card));
    r.u32DateTime = card.u32DateTime;
    std::memcpy(r.sName, card.sName, sizeof(r.sName));
    T_NAV_vRouteStore(at, &r, TRUE, FALSE);
    const U16 uid = NAV_ITEM_uidRoute(at);
    link(parent, uid);
    ++s_nRoutesLoadedFromMMC;
    U32 appended = 0;
    U16 last = kNone;
    // A point whose card slot holds no waypoint is skipped and the later ones move up. With five
    // points and the third missing, four are appended and finish_route() stores a count of 4.
    for (U32 j = 0; j < count; ++j) {
      WAYPOINT w{};
      if (!import_waypoint_at(card.anWaypoint[j], &w)) continue;
      const U16 point = found_or_added(w);
      if (point == kNone) {
        // The store is full in the middle of the route: the points appended so far are kept and
        // the count is brought into line before the merge ends.
        finish_route(at, appended);
        return refused();
      }
      T_NAV_GROUP_DATA_bRouteAddLinkOnline(uid, point, appended, &appended, &last);
    }
    finish_route(at, appended);
    return true;
  }

  // The stored route counts exactly the points appended: entries beyond
  // them would name slot 0.
  static void finish_route(U16 at, U32 appended) {
    // The entry is read back from the table because the appends have worked on the stored route,
    // not on the caller's copy.
    ROUTE r = T_NAV_pRouteTable()[at];
    if (ROUTE_bIsFree(r) && appended == 0) return;
    ROUTE_vSetCount(r, appended);
    T_NAV_vRouteStore(at, &r, TRUE, FALSE);
  }

  bool track(U16 index, U16 parent, bool withLook) {
    const TRACK_HEADER* hp = T_NAV_pGetTrackHeaderFromMMC(index);
    if (hp == nullptr) return true;
    TRACK_HEADER h = *hp;
    if (h.u16Count == 0 || h.u32DateTime == 0) return true;
    if (T_NAV_u16FindInGroup(FIND_TRACK_IN_GROUP, &h, parent) != kNone) return true;
    // A track's whole record is 131080 bytes, so it goes on the heap and not on the task's stack.
    // A failed allocation skips this track alone and lets the merge try the next item.
    std::unique_ptr<TRACK> t(new (std::nothrow) TRACK);
    if (!t) {
      s_bOutOfMemoryForLoading = TRUE;
      return true;
    }
    // The read below leaves the track untouched when no file matches. The zeroed header then fails
    // the comparison with h, whose count and date are both nonzero.
    std::memset(t.get(), 0, sizeof(TRACK));
    const S32 card = s_nImportedMMCDeviceID.load();
    if (card == NAV_IMPORT_NO_CARD) return true;
    // The import buffer keeps only track headers, so the points are fetched from the card now,
    // found by that header.
    T_NAV_DATA_vGetTrackFromMMCByTrackHeader(card, &h, t.get());
    // A track whose file is not on the card any more is skipped.
    if (T_NAV_DATA_bTrackCompareEX(&t->header, &h) != TRUE) return true;
    // The name field may fill its bytes without a final zero; the extra byte supplies one.
    char name[NAV_TRACK_NAME_BYTES + 1] = {};
    std::memcpy(name, h.sName, NAV_TRACK_NAME_BYTES);
    const U16 added = T_NAV_nAddTrack(t.get(), h.u32DateTime, name, TRUE);
    if (added == kNone || added >= NAV_TRACKS) return refused();
    if (withLook) {
      T_NAV_vSetTrackVisibility(added, T_NAV_bGetTrackVisibility(index));
      T_NAV_bSetTrackStyle(added, T_NAV_nGetTrackStyle(index));
      T_NAV_bSetTrackColor(added, T_NAV_nGetTrackColor(index));
    }
    link(parent, NAV_ITEM_uidTrack(added, T_NAV_GROUP_DATA_u16Getu7UnitID()));
    ++s_nTracksLoadedFromMMC;
    return true;
  }

  NAV_DATA_SPACE space_;
  std::set<U16> groups_;
};

void show_note(const char* text) { NAVDATA_hooks().setNavUIRawNote(text); }

}  // namespace

// ---- Reading the card ----

BOOLEAN T_NAV_DATA_bReadTrackFile(FILE* pFile) {
  // The file is judged by its first record, which must be a track with at least one point. The
  // body's owner frees it on each way out.
  if (pFile == nullptr) return FALSE;
  NAV_DATA_STRUCTURE_HEADER h{};
  if (T_NAV_DATA_bReadHeader(pFile, &h) != TRUE) return FALSE;
  ItemPtr body = read_item(pFile, &h);
  if (!body || h.u8Type != NAV_DATA_TYPE_TRACK) return FALSE;
  TRACK* t = static_cast<TRACK*>(body.get());
  if (t->header.u16Count == 0) return FALSE;
  // The track keeps its own number, which the groups of the record file
  // name, whatever order the folder lists the files in; a number beyond the
  // buffer, or one taken already, takes the first free header.
  TRACK_HEADER* own = T_NAV_pGetTrackHeaderFromMMC(h.u16Index);
  // Just the header is stored. track() reads the points from the card again during the merge, so
  // the card must still be in place then.
  if (own != nullptr && own->u16Count == 0) {
    *own = t->header;
    return TRUE;
  }
  char name[NAV_TRACK_NAME_BYTES + 1] = {};
  std::memcpy(name, t->header.sName, NAV_TRACK_NAME_BYTES);
  return T_NAV_nAddTrackFromMMC(t, t->header.u32DateTime, name, TRUE) != kNone ? TRUE : FALSE;
}

BOOLEAN T_NAV_DATA_bReadRecordFile(FILE* pFile) {
  if (pFile == nullptr || T_NAV_pGetWaypointDataSpaceOnMMC() == nullptr) return FALSE;
  // Old-to-new map of this file: the slot each record index went to.
  std::unique_ptr<U16[]> map(new (std::nothrow) U16[NAV_WAYPOINT_SLOTS]);
  if (!map) return FALSE;
  // Route records name waypoints by record index, and kNone means "not read yet". Waypoint records
  // therefore have to precede the routes that use them, which is the order the PC stream sends
  // them in.
  std::fill(map.get(), map.get() + NAV_WAYPOINT_SLOTS, kNone);
  BOOLEAN found = FALSE;
  NAV_DATA_STRUCTURE_HEADER h{};
  while (T_NAV_DATA_bReadHeader(pFile, &h) == TRUE) {
    if (h.u8Type == NAV_DATA_TYPE_WAYPOINT) {
      ItemPtr body = read_item(pFile, &h);
      if (!body) break;
      // The body has been consumed already, so the next header is read from the right place.
      if (h.u16Index >= NAV_WAYPOINT_SLOTS) continue;
      // Every record keeps its own slot (the root is found by its name and
      // parent, wherever it sits); the fill index stays the highest slot.
      const S32 high = T_NAV_TWR_s32GetMaxUsedWaypointIndexMMC();
      // The add places the record by the fill index, so that is moved to the record's own slot and
      // then set to the larger of the two. With 40 as the highest slot, record 12 goes to slot 12
      // and the index returns to 40; record 50 leaves it at 50.
      T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(h.u16Index);
      const U16 at = T_NAV_nAddWaypointFromMMC(static_cast<WAYPOINT*>(body.get()), TRUE);
      T_NAV_TWR_vSetMaxUsedWaypointIndexMMC(high > h.u16Index ? high : h.u16Index);
      // A waypoint that was not taken keeps kNone in the map, and a route naming it is cut at that
      // point.
      if (at == kNone) continue;
      map[h.u16Index] = at;
      found = TRUE;
    } else if (h.u8Type == NAV_DATA_TYPE_ROUTE) {
      ItemPtr body = read_item(pFile, &h);
      if (!body) break;
      ROUTE r = *static_cast<ROUTE*>(body.get());
      const U32 count = ROUTE_nCount(r);
      // The count comes from the file, so it is limited to the array before it is used to walk the
      // points.
      const U32 n = count < NAV_ROUTE_POINTS ? count : NAV_ROUTE_POINTS;
      U32 replaced = 0;
      // Points are translated until the first one without a slot. For points 3, 8, 5 with record 5
      // never read, the loop stops at replaced = 2 and the route is kept with two points. A count
      // above NAV_ROUTE_POINTS also ends up above replaced and is cut to the table's limit.
      while (replaced < n) {
        const U16 p = r.anWaypoint[replaced];
        if (p >= NAV_WAYPOINT_SLOTS || map[p] == kNone) break;
        r.anWaypoint[replaced++] = map[p];
      }
      if (count > 0 && replaced < count) {
        // A route without a date that also has a gap is dropped here; route() would pass over it
        // in the merge anyway.
        if (r.u32DateTime == 0) continue;
        // Kept with the points before the gap only.
        ROUTE_vSetCount(r, replaced);
      }
      // A route number beyond the 50 routes of the buffer is skipped.
      if (h.u16Index >= NAV_ROUTES) continue;
      T_NAV_vSaveRouteFromMMC(h.u16Index, &r, TRUE);
      found = TRUE;
    }
    // Any other record: its header alone is consumed.
  }
  return found;
}

void T_NAV_DATA_vGetTrackFromMMCByTrackHeader(S32 s32DeviceID, const TRACK_HEADER* pHeader, TRACK* pTrack) {
  if (pHeader == nullptr || pTrack == nullptr) return;
  // Both settings are still on when this returns. In an import, merge_and_note() ends the first
  // and T_NAV_DATA_vDoImportFromMMC the second.
  T_NAV_TWR_vTemporarilyDisableCLWCUpdate(TRUE);
  T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  auto folder = card_folder(s32DeviceID);
  if (!folder) return;
  TORVEX_DIR* dir = FS_OpenDir(folder.get());
  if (dir == nullptr) return;
  bool locked = false;
  // Each call goes through all the track files in the folder, even after a match. Merging 20
  // tracks from 20 files can therefore open 400 files.
  while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
    if (U_FILE_bCheckExtension(e->full_name, NAV_DATA_TRACK_FILE_EXTENSION) != TRUE) continue;
    // The wait and the lock come once per call, at the first track file, so a folder without any
    // costs neither. During a merge the task holds RES_NAV_DATA already, which relies on the lock
    // letting its owner take it again.
    if (!locked) {
      svc_clock::svc_usleep(100000);
      L_SEMA_Signal(SEMA_VIEW_UPDATE);
      svc_clock::svc_usleep(500000);
      L_MUTEX_LockWait(RES_NAV_DATA);
      locked = true;
    }
    FILE* f = std::fopen(e->full_name, "rb");
    if (f == nullptr) continue;
    NAV_DATA_STRUCTURE_HEADER h{};
    if (T_NAV_DATA_bReadHeader(f, &h) == TRUE) {
      ItemPtr body = read_item(f, &h);
      if (body && h.u8Type == NAV_DATA_TYPE_TRACK &&
          T_NAV_DATA_bTrackCompareEX(&static_cast<TRACK*>(body.get())->header, pHeader) == TRUE)
        std::memcpy(pTrack, body.get(), sizeof(TRACK));
    }
    LS_fclose(f);
  }
  FS_CloseDir(dir);
  if (locked) L_MUTEX_Unlock(RES_NAV_DATA);
}

// ---- The merge ----

void T_NAV_DATA_vInsertNewToUnit(GROUP_HEADER* pGroupHeader, U16 u16ParentIndex) {
  // Held for the whole merge, since the counts and both stores are used throughout.
  // merge_and_note() calls this with the lock taken, so it nests here too. A refusal is not
  // returned but left in the out-of-memory flag.
  MutexGuard lock(RES_NAV_DATA);
  Merge m;
  if (pGroupHeader != nullptr) {
    m.group_chain(*pGroupHeader, u16ParentIndex, 0);
  } else {
    m.flat(u16ParentIndex);
  }
}

namespace {

// Steps 5 and 6 of the import: the merge under the unit's root and the note.
void merge_and_note(bool nothing) {
  L_MUTEX_LockWait(RES_NAV_DATA);
  s_nGroupsLoadedFromMMC = s_nWaypointsLoadedFromMMC = s_nRoutesLoadedFromMMC = s_nTracksLoadedFromMMC = 0;
  s_bOutOfMemoryForLoading = FALSE;
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Four zero counts select the note that no new data was found; the unit's store is not touched.
  if (nothing) {
    s_nImportedMMCDeviceID = NAV_IMPORT_NO_CARD;
    T_NAV_DATA_vShowImportStatus(0, 0, 0, 0, FALSE);
    return;
  }
  L_MUTEX_LockWait(RES_NAV_DATA);
  const U16 root = T_NAV_GROUP_DATA_vGetRootGroupIndex();
  // When there is no root group this is null, and the merge takes the flat way.
  GROUP_HEADER* importRoot = T_NAV_pGetRootSlotFromMMC();
  T_NAV_TWR_vTemporarilyDisableCLWCUpdate(TRUE);
  T_NAV_DATA_vInsertNewToUnit(importRoot, root);
  // This must wait until the merge is done, because track() reads the slot for each track it
  // fetches.
  s_nImportedMMCDeviceID = NAV_IMPORT_NO_CARD;
  T_NAV_TWR_vTemporarilyDisableCLWCUpdate(FALSE);
  // The results are copied while the lock still guards them, so the scan, the statistics and the
  // note can run after it is released.
  const U32 groups = s_nGroupsLoadedFromMMC, waypoints = s_nWaypointsLoadedFromMMC;
  const U32 routes = s_nRoutesLoadedFromMMC, tracks = s_nTracksLoadedFromMMC;
  const BOOLEAN full = s_bOutOfMemoryForLoading;
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The scan comes before the two statistics calls, which then see the store as the scan left it.
  T_NAV_GROUP_DATA_vScanGroupForGarbageCollection(T_NAV_GROUP_DATA_nGetRootGroup());
  T_NAV_TWR_vStatisticWaypointStore(TRUE);
  T_NAV_TWR_vStatisticRouteStore(TRUE);
  T_NAV_DATA_vShowImportStatus(groups, waypoints, routes, tracks, full);
}

}  // namespace

// Outside an import no card slot is set, so track() has nowhere to read points from and no new
// tracks are added this way.
void T_NAV_DATA_vInsertFromRootToUnit() { merge_and_note(false); }

// ---- The import ----

void T_NAV_DATA_vImportFromMMC(S32 s32DeviceID) {
  U32 busy = 0;
  // The import is held back only when the item can be read and is nonzero; a failed fetch does not
  // block it.
  if (H_DATABASE_bFetchU32(NAV_ITEM_CARD_BUSY, &busy, nullptr, nullptr) == TRUE && busy != 0) {
    log_me("navigation import: the card is busy, not offered\n");
    return;
  }
  // Must be stored before the question is put up, because the "Yes" function reads it.
  s_s32DeviceID = s32DeviceID;
  // A language number outside the phrase tables falls back to English, which keeps the index in
  // range.
  const U32 lang = nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : LANGUAGE_ENGLISH;
  T_MESSAGEBOX_vSetupConfMessageWithTitle(Load_data_confirm[lang], nullptr, T_NAV_DATA_vDoImportFromMMC, TRUE, 0);
}

void T_NAV_DATA_vDoImportFromMMC() {
  const S32 slot = s_s32DeviceID.load();
  auto folder = card_folder(slot);
  BOOLEAN send = FALSE;
  H_DATABASE_bFetchBoolean(NAV_ITEM_SEND, &send, nullptr, nullptr);
  // Cleared for the reading only: the flag is set again after the last file, stays on through the
  // merge, and is cleared at the end.
  if (send != FALSE) T_NAV_TWR_vSetMultiWaypointFlag(FALSE);

  s_nImportedMMCDeviceID = slot;
  // Both readers fill this buffer and the merge reads it, so it is made before the first file and
  // freed only after merge_and_note().
  T_NAV_vInitializeImportingBuffer();
  U_KEYBOARD_bRegisterKeys(M_NAV, NAV_IMPORT_KEYS, KEY_DOWN, FALSE, FALSE, NOT_CURSOR_KEY, REGISTER_DIALOG_BOX);
  // The first mask leaves out bit 0x10, which is registered here with cursor settings of its own;
  // 0x1ffef and 0x10 together make 0x1ffff.
  U_KEYBOARD_bRegisterKeys(M_NAV, NAV_IMPORT_CURSOR_KEYS, KEY_DOWN, TRUE, TRUE, CURSOR_4, REGISTER_DIALOG_BOX);
  s_eMMCLoadingString = MMC_STRING_ONE_DOT;
  s_bNoNavDataForImport = TRUE;
  s_bNavDataImportFromHere = FALSE;

  // Without a folder the reading is skipped, but the function still runs to its end, so the
  // "nothing found" note appears and the keys, the buffer and the loading state are put back.
  TORVEX_DIR* dir = folder ? FS_OpenDir(folder.get()) : nullptr;
  bool layer = false;
  if (dir != nullptr) {
    while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
      const bool track = U_FILE_bCheckExtension(e->full_name, NAV_DATA_TRACK_FILE_EXTENSION) == TRUE;
      const bool records = U_FILE_bCheckExtension(e->full_name, NAV_DATA_RECORD_FILE_EXTENSION) == TRUE;
      if (!track && !records) continue;
      // The layer and the lock wait for the first usable file, so a card without any shows no
      // loading message and causes no delay. The same flag decides later whether there is
      // something to unlock and remove.
      if (!layer) {
        raise_layer_and_lock();
        layer = true;
      }
      FILE* f = std::fopen(e->full_name, "rb");
      if (f == nullptr) {
        log_me("navigation import: cannot open %s\n", e->full_name);
        continue;
      }
      const BOOLEAN read = track ? T_NAV_DATA_bReadTrackFile(f) : T_NAV_DATA_bReadRecordFile(f);
      LS_fclose(f);
      // One file that gave data is enough; a later file that fails does not take this back.
      if (read == TRUE) s_bNavDataImportFromHere = TRUE;
    }
  }
  if (send != FALSE) T_NAV_TWR_vSetMultiWaypointFlag(TRUE);
  // The lock goes before the layer is removed and before the merge, which takes it again for
  // itself.
  if (layer) L_MUTEX_Unlock(RES_NAV_DATA);
  FS_CloseDir(dir);
  if (layer) U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER);
  s_bNoNavDataForImport = s_bNavDataImportFromHere == TRUE ? FALSE : TRUE;

  merge_and_note(s_bNoNavDataForImport == TRUE);

  T_NAV_TWR_vSetMultiWaypointFlag(FALSE);
  T_NAV_vFreeImportingBuffer();
  NAVDATA_hooks().refreshDirectory();
  s_eMMCLoadingString = MMC_STRING_INITIAL;
  U_KEYBOARD_bUnregisterKeys(M_NAV, NAV_IMPORT_RELEASED_KEYS);
  NAVDATA_hooks().activateUpdateHideStatus();
}

// ---- The note ----

int T_NAV_DATA_nSplitString(char* pTemplate, char** ppPieces, int nMaxChars, int nMaxPieces) {
  // The pieces point into the template itself, so it must be writable and outlive them. A text
  // without a mark is one piece. Once the pieces run out, later marks stay in the text: "A#B#C"
  // with room for two gives "A" and "B#C".
  if (pTemplate == nullptr || ppPieces == nullptr || nMaxPieces <= 0) return 0;
  int pieces = 1;
  ppPieces[0] = pTemplate;
  for (int i = 0; i < nMaxChars && pTemplate[i] != '\0'; ++i) {
    if (pTemplate[i] != '#') continue;
    if (pieces >= nMaxPieces) break;
    pTemplate[i] = '\0';
    ppPieces[pieces++] = &pTemplate[i + 1];
  }
  return pieces;
}

void T_NAV_DATA_vBuildImportStatus(char* pOut, size_t size, U32 u32Groups, U32 u32Waypoints, U32 u32Routes,
                                   U32 u32Tracks, BOOLEAN bOutOfMemory) {
  if (pOut == nullptr || size == 0) return;
  const size_t room = size < NAV_IMPORT_NOTE_BYTES ? size : NAV_IMPORT_NOTE_BYTES;
  std::memset(pOut, 0, room);
  const U32 lang = nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : LANGUAGE_ENGLISH;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const char* tmpl = nullptr;
  U32 numbers[4] = {};
  int count = 0;
  // The phrase depends on what was loaded, and its numbers run tracks, waypoints, routes, groups,
  // unlike the parameters. With no groups, 3 waypoints, no routes and 2 tracks, the second phrase
  // is filled with 2, 3, 0.
  if (u32Groups == 0 && u32Waypoints == 0 && u32Routes == 0 && u32Tracks == 0) {
    tmpl = No_new_nav_data_found[lang];
  } else if (u32Groups > 0) {
    tmpl = Loaded_tracks_waypoints_routes_and_groups[lang];
    numbers[0] = u32Tracks, numbers[1] = u32Waypoints, numbers[2] = u32Routes, numbers[3] = u32Groups;
    count = 4;
  } else if (u32Waypoints > 0 || u32Routes > 0) {
    tmpl = Loaded_tracks_waypoints_and_routes[lang];
    numbers[0] = u32Tracks, numbers[1] = u32Waypoints, numbers[2] = u32Routes;
    count = 3;
  } else {
    tmpl = Loaded_tracks[lang];
    numbers[0] = u32Tracks;
    count = 1;
  }
  size_t used = 0;
  if (wide) {
    // Each number has room for eight digits and a zero; snprintf cuts a longer one.
    char text[4][9] = {};
    char* args[4] = {text[0], text[1], text[2], text[3]};
    for (int i = 0; i < count; ++i) std::snprintf(text[i], sizeof(text[i]), "%u", numbers[i]);
    // The wide template with its numbers in, whatever its length, then cut
    // to the note's bytes on a whole unit with a zero unit after it.
    char filled[1024] = {};
    const size_t tlen = U_WSTRING_u32w_strlen(tmpl, TRUE);
    // Up to nine two-byte units are allowed for each number, plus a zero unit. Four numbers need
    // 72 + 2 bytes, so a template of up to 950 bytes fits. A longer one is not filled in and the
    // text stays empty.
    if (tlen + 2 * 9 * static_cast<size_t>(count) + 2 <= sizeof(filled)) {
      U_WSTRING_vReplaceCrossHatchWithNString(tmpl, filled, args, count, FALSE, FALSE);
    }
    used = U_WSTRING_u32w_strlen(filled, TRUE);
    // Lengths here are in bytes and a character takes two. With 255 bytes of room, 253 is rounded
    // down to 252, so no character is split and the zero unit lands in bytes 252 and 253.
    if (used > room - 2) used = (room - 2) & ~static_cast<size_t>(1);
    std::memcpy(pOut, filled, used);
    pOut[used] = pOut[used + 1] = 0;
    if (bOutOfMemory == TRUE && used + 2 + 2 <= room) {
      // A wide space, then as much of the phrase as the note still holds.
      pOut[used] = 0;
      pOut[used + 1] = ' ';
      used += 2;
      const char* more = Loaded_not_enough_memory[lang];
      size_t n = U_WSTRING_u32w_strlen(more, TRUE);
      // With the text and its space ending at byte 202 of 255, 51 bytes remain before the zero
      // unit, and 50 of the phrase are copied.
      if (n > room - 2 - used) n = (room - 2 - used) & ~static_cast<size_t>(1);
      std::memcpy(pOut + used, more, n);
      used += n;
      pOut[used] = pOut[used + 1] = 0;
    }
    return;
  }
  // The split writes zeros over the marks, so it works on a copy and leaves the phrase table
  // alone.
  char copy[NAV_IMPORT_NOTE_BYTES + 1] = {};
  std::snprintf(copy, sizeof(copy), "%s", tmpl);
  char* pieces[5] = {};
  const int n = T_NAV_DATA_nSplitString(copy, pieces, static_cast<int>(sizeof(copy)), count + 1);
  if (count == 0 || n != count + 1) {
    // No numbers, or marks that do not match: the text up to its first mark.
    std::snprintf(pOut, room, "%s", pieces[0] != nullptr ? pieces[0] : "");
  } else if (count == 4) {
    std::snprintf(pOut, room, "%s%u%s%u%s%u%s%u%s", pieces[0], numbers[0], pieces[1], numbers[1], pieces[2], numbers[2],
                  pieces[3], numbers[3], pieces[4]);
  } else if (count == 3) {
    std::snprintf(pOut, room, "%s%u%s%u%s%u%s", pieces[0], numbers[0], pieces[1], numbers[1], pieces[2], numbers[2],
                  pieces[3]);
  } else {
    std::snprintf(pOut, room, "%s%u%s", pieces[0], numbers[0], pieces[1]);
  }
  used = std::strlen(pOut);
  // At least the space and the final zero must fit; snprintf then cuts the phrase to what is left.
  if (bOutOfMemory == TRUE && used + 2 <= room) {
    std::snprintf(pOut + used, room - used, " %s", Loaded_not_enough_memory[lang]);
  }
}

void T_NAV_DATA_vShowImportStatus(U32 u32Groups, U32 u32Waypoints, U32 u32Routes, U32 u32Tracks, BOOLEAN bOutOfMemory) {
  // The note keeps the pointer while it is shown.
  static char s_note[NAV_IMPORT_NOTE_BYTES + 1];
  // There is a single buffer, so the next call rewrites the text of a note that is still on the
  // screen.
  T_NAV_DATA_vBuildImportStatus(s_note, NAV_IMPORT_NOTE_BYTES, u32Groups, u32Waypoints, u32Routes, u32Tracks,
                                bOutOfMemory);
  show_note(s_note);
}

// ---- The loading message ----

void T_NAV_DATA_vDrawLoadingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  const U32 lang = nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : LANGUAGE_ENGLISH;
  // The font follows the same test as the text: two-byte languages need the Unicode font.
  const FONT_DEF* font = wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, Loading_Data3[lang], font, nullptr, nullptr, JUSTIFICATION_LEFT, JUSTIFICATION_CENTER);
}

BOOLEAN T_NAV_DATA_vGetMMCLoading() { return s_eMMCLoadingString.load() != MMC_STRING_INITIAL ? TRUE : FALSE; }

// A state read as MMC_STRING_INITIAL is written back unchanged, so a call outside an import does
// not start the dots.
GROUP_MMC_DISPLAY_STRING T_NAV_DATA_vDisplayMMCLoading() {
  U32 s = s_eMMCLoadingString.load();
  if (s == MMC_STRING_ONE_DOT) {
    s = MMC_STRING_TWO_DOT;
  } else if (s == MMC_STRING_TWO_DOT) {
    s = MMC_STRING_THREE_DOT;
  } else if (s == MMC_STRING_THREE_DOT) {
    s = MMC_STRING_ONE_DOT;
  }
  s_eMMCLoadingString = s;
  return static_cast<GROUP_MMC_DISPLAY_STRING>(s);
}

void T_NAV_DATA_vStopDisplayMMCLoading() {
  // This resets the display state and the keys alone. The reading and the merge do not test the
  // state, so they run on to their end.
  s_eMMCLoadingString = MMC_STRING_INITIAL;
  U_KEYBOARD_bUnregisterKeys(M_NAV, NAV_IMPORT_RELEASED_KEYS);
}
