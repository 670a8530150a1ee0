// The card export of navigation data (navdata/t_nav_data_export.h).
#include "navdata/t_nav_data_export.h"

#include <dirent.h>
#include <sched.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <new>
#include <set>
#include <string>
#include <vector>

#include "graphics/g_fonts.h"
#include "navdata/navdata_hooks.h"
#include "navdata/t_nav_data.h"
#include "navdata/t_nav_data_stream.h"
#include "navdata/t_nav_group_data.h"
#include "navdata/t_nav_group_internal.h"
#include "navdata/t_nav_nvram.h"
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
#include "runtime/u_wstring.h"
#include "text/phrases.h"
#include "ui/u_dialog.h"

namespace {

// Writes the unit's waypoints, groups, routes and tracks to the card as one record file plus one
// file per non-empty track. Both exports make the folder, show the message, delete old files,
// stream the record file, write the tracks, then take the message down and post a note. The
// selected export first builds a separate space in which SelectionCopy re-creates the chosen items
// with new links; that space feeds the record stream and decides which tracks get a file.
// RES_NAV_DATA must allow nested locking by one thread, since both exports take it again while
// holding it.
constexpr U32 kHeaderBytes = sizeof(NAV_DATA_STRUCTURE_HEADER);
constexpr U16 kNone = 0xFFFF;
constexpr size_t kPathBytes = 256;

// Both exports pass through here exactly once on each way out, so a new early return in either
// needs this call too, or the running flag stays TRUE.
void end_export(const ARRAY_OF_STRING_PTRS* note) {
  H_DATABASE_bUpdateValueBoolean(NAV_ITEM_EXPORT_RUNNING, FALSE, P_NORMAL);
  NAVDATA_hooks().setNavUINote(note, nullptr, FALSE);
}

void show_layer() {
  U_VIEW_bRegisterLayer(T_NAV_DATA_vDrawSavingMessage, NAV_DATA_LOAD_MESSAGE_LAYER, USED_BY_ALL, 0, 0, TRUE, nullptr,
                        nullptr, nullptr);
  // Wakes the view update so that the message can appear before the long card writes begin.
  L_SEMA_Signal(SEMA_VIEW_UPDATE);
}

void remove_layer() { U_VIEW_bUnRegisterLayer(NAV_DATA_LOAD_MESSAGE_LAYER); }

// The card folder, made by the card task; null when no card takes it.
std::unique_ptr<char, void (*)(void*)> make_folder() {
  static const char* const kFolders[] = {NAV_DATA_CARD_FOLDER, nullptr};
  // The hook's path string is owned by the returned pointer and released with H_MEMORY_vFree; for
  // a null path the deleter does not run.
  return {NAVDATA_hooks().deviceMakeDirectory(kFolders, nullptr), H_MEMORY_vFree};
}

// Deletes every file of the folder whose name does not begin with ".".
void delete_old_files(const char* folder) {
  DIR* d = ::opendir(folder);
  if (d == nullptr) return;
  // Names are gathered first and deleted after the directory is closed, because removing entries
  // during readdir can disturb the listing.
  std::vector<std::string> names;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] != '.') names.emplace_back(e->d_name);
  }
  ::closedir(d);
  for (const std::string& n : names) {
    const std::string path = std::string(folder) + "/" + n;
    // A file that cannot be deleted is only logged and the export goes on. A subdirectory ends up
    // here too, since unlink does not remove directories.
    if (::unlink(path.c_str()) != 0) log_me("navigation export: %s not deleted", path.c_str());
  }
}

// Writes the whole buffer and closes the file: false for a short write,
// which a buffered stream may only show when it is closed.
bool write_and_close(FILE* f, const U8* data, size_t bytes) {
  const bool written = std::fwrite(data, 1, bytes, f) == bytes;
  // The close runs even after a short write, so the handle is released on both outcomes.
  const bool closed = LS_fclose(f) == 0;
  return written && closed;
}

// Writes the record file from the running segment filler; false (the
// partial file deleted, the stream ended) on a short write.
template <class FILL>
bool write_record_file(FILE* f, const char* path, FILL fill) {
  U8 segment[NAV_STREAM_SEGMENT_BYTES];
  bool ok = true;
  for (;;) {
    // The filler keeps its own position between calls and returns the bytes it put in the segment;
    // 0 marks the end of the stream.
    const U32 n = fill(segment);
    if (n == 0) break;
    if (std::fwrite(segment, 1, n, f) != n) {
      ok = false;
      break;
    }
  }
  // The close stands first in the expression so that it also runs when ok is already false. It
  // must come before the removal below, and its own failure counts as a short write.
  ok = (LS_fclose(f) == 0) && ok;
  if (!ok) {
    T_NAV_DATA_vFillBufferAbort();
    FS_Remove(path);
    log_me("navigation export: short write of %s", path);
  }
  return ok;
}

enum class TrackResult { Written, WriteFailed, CreateFailed };

// One track file: the record {1, 3, 0, index} and the saved track,
// big-endian. A short write deletes the file.
TrackResult write_track_file(const char* folder, U16 index, U8* buffer) {
  // Each track is a write of 131080 bytes, so the thread gives up the processor before and after
  // it to let other ready threads run.
  sched_yield();
  char path[kPathBytes];
  // Index 7 gives "<folder>/007.QT". A path longer than the buffer is reported like a file that
  // could not be created.
  if (!T_NAV_DATA_bTrackFileName(path, sizeof(path), folder, index)) return TrackResult::CreateFailed;
  FILE* f = std::fopen(path, "wb");
  if (f == nullptr) {
    log_me("navigation export: cannot create %s", path);
    return TrackResult::CreateFailed;
  }
  // The size stays 0 because a 16-bit field ends at 65535 and the record has 131080 bytes. The
  // fields are set in host order here and swapped together with the body below.
  NAV_DATA_STRUCTURE_HEADER h{NAV_DATA_TYPE_TRACK, NAV_DATA_VERSION, 0, index, 0};
  std::memcpy(buffer, &h, kHeaderBytes);
  const TRACK* track = T_NAV_NVRAM_pLoadTrack(index);
  if (track != nullptr) {
    std::memcpy(buffer + kHeaderBytes, track, sizeof(TRACK));
  } else {
    // A track that cannot be loaded is still written, as an empty track of zeros, and counts as
    // Written. The buffer is reused between tracks, so without this the previous track's points
    // would go out.
    std::memset(buffer + kHeaderBytes, 0, sizeof(TRACK));
  }
  T_NAV_NVRAM_vReleaseTrack();
  // The length must be exactly the track body's, or only the header would be converted.
  T_NAV_DATA_vHostToBigEndian(buffer, sizeof(TRACK));
  const bool ok = write_and_close(f, buffer, NAV_DATA_TRACK_RECORD_BYTES);
  if (!ok) {
    FS_Remove(path);
    log_me("navigation export: short write of %s", path);
  }
  sched_yield();
  return ok ? TrackResult::Written : TrackResult::WriteFailed;
}

// Writes the track files of the tracks `wanted` says; false when one could
// not be created (the rest then not tried) or written.
template <class WANTED>
bool write_track_files(const char* folder, WANTED wanted) {
  std::unique_ptr<U8[]> buffer(new (std::nothrow) U8[NAV_DATA_TRACK_RECORD_BYTES]);
  bool ok = true;
  for (U16 i = 0; i < NAV_TRACKS; ++i) {
    if (!wanted(i)) continue;
    // Checked only once a track is wanted, so a failed allocation does not fail an export that has
    // no tracks.
    if (buffer == nullptr) return false;
    const TrackResult r = write_track_file(folder, i, buffer.get());
    if (r == TrackResult::CreateFailed) return false;
    if (r == TrackResult::WriteFailed) ok = false;
  }
  return ok;
}

// ---- The selection space ----

// A copy of a unit waypoint for the selection: a man-overboard point keeps
// status 3, any other becomes 1; the not-shared bit is cleared.
WAYPOINT selected_copy(const WAYPOINT& w) {
  WAYPOINT c = w;
  WAYPOINT_vSetStatus(c, WAYPOINT_u8Status(w) == NAV_SLOT_MOB_WAYPOINT ? NAV_SLOT_MOB_WAYPOINT : NAV_SLOT_WAYPOINT);
  WAYPOINT_vSetWpNotShared(c, FALSE);
  return c;
}

// Returns null for an id that is not a waypoint and for a slot whose status is not a persisted
// waypoint, so callers skip such entries. The pointer leads into the unit's live table, hence the
// need for the lock.
const WAYPOINT* unit_waypoint(U16 id) {
  if (!NAV_ITEM_bIsWaypoint(id)) return nullptr;
  const WAYPOINT* w = &T_NAV_pWaypointTable()[NAV_ITEM_u16WaypointIndex(id)];
  return NAV_SLOT_bIsPersistedWaypoint(w->u8StatusBits) ? w : nullptr;
}

// Copies unit items into the space, calling itself through item() for nested groups. In each
// method `id` names an item of the unit and `parent` a group of the space; the two numberings must
// not be mixed. One object has to serve a whole selection, because groups_ remembers what was
// already copied.
class SelectionCopy {
 public:
  explicit SelectionCopy(NAV_DATA_SPACE* pData) : data_(pData) {}

  void item(U16 id, U16 parent) {
    // Must come first: 0xFFFF also has both top bits set and would otherwise be taken for a group.
    if (id == kNone) return;
    // The top two bits choose the kind: 11 is a group and 00 a waypoint, so 0x0005 goes to
    // waypoint(). The values 01 and 10 are left to the route and track tests, and an id that
    // passes neither is ignored.
    if ((id & 0xC000u) == 0xC000u) {
      group(id, parent);
    } else if ((id & 0xC000u) == 0) {
      waypoint(id, parent);
    } else if (NAV_ITEM_bIsRoute(id)) {
      route(id, parent);
    } else if (NAV_ITEM_bIsTrack(id, T_NAV_GROUP_DATA_u16Getu7UnitID())) {
      track(id, parent);
    }
  }

  void group(U16 id, U16 parent) {
    if (!NAV_ITEM_bIsGroup(id) || id == NAV_ITEM_ROOT_LOCKED_BODY) return;
    const U16 slot = NAV_ITEM_u16GroupIndex(id);
    const WAYPOINT& raw = T_NAV_pWaypointTable()[slot];
    if (WAYPOINT_u8Status(raw) != NAV_SLOT_GROUP_HEADER) return;
    // A group met again (a loop in a damaged tree) is copied once.
    if (!groups_.insert(slot).second) return;
    GROUP_HEADER unit{};
    // The table is typed as waypoints, but a slot may hold a group header or body of the same 28
    // bytes; the status decides which layout the bytes are copied into.
    std::memcpy(&unit, &raw, sizeof(unit));
    GROUP_HEADER h{};
    h.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, NAV_SLOT_bHide(unit.u8StatusBits), FALSE);
    h.u8Icon = unit.u8Icon;
    h.u32DateTime = unit.u32DateTime;
    h.u16ParentIndex = parent;
    // The unit's body chain means nothing in the space, so the copy starts without one and its
    // contents are linked in one by one below.
    h.u16FirstBodyIndex = kNone;
    std::memcpy(h.sName, unit.sName, sizeof(h.sName));
    const U16 copy = T_NAV_GROUP_DATA_nNewGroupEX(data_, &h);
    if (copy == kNone) return;
    T_NAV_GROUP_DATA_bAddLinkEX(data_, parent, copy);
    std::set<U16> bodies;
    U16 body = unit.u16FirstBodyIndex;
    // The set ends a body chain that loops back on itself, just as groups_ ends a loop of groups.
    while (body != kNone && NAV_ITEM_bIsGroup(body) && bodies.insert(NAV_ITEM_u16GroupIndex(body)).second) {
      const WAYPOINT& b = T_NAV_pWaypointTable()[NAV_ITEM_u16GroupIndex(body)];
      if (WAYPOINT_u8Status(b) != NAV_SLOT_GROUP_BODY) break;
      GROUP_BODY gb{};
      std::memcpy(&gb, &b, sizeof(gb));
      for (U16 it : gb.u16Item) item(it, copy);
      body = gb.u16NextIndex;
    }
  }

  void waypoint(U16 id, U16 parent) {
    const WAYPOINT* w = unit_waypoint(id);
    if (w == nullptr) return;
    WAYPOINT c = selected_copy(*w);
    const U16 at = T_NAV_nAddWaypointEX(data_, &c, TRUE);
    if (at != kNone) T_NAV_GROUP_DATA_bAddLinkEX(data_, parent, at);
  }

  void route(U16 id, U16 parent) {
    const ROUTE& unit = T_NAV_pRouteTable()[NAV_ITEM_u16RouteIndex(id)];
    if (ROUTE_bIsFree(unit)) return;
    ROUTE r{};
    ROUTE_vSetHide(r, ROUTE_bHide(unit));
    r.u32DateTime = unit.u32DateTime;
    std::memcpy(r.sName, unit.sName, sizeof(r.sName));
    const U16 at = T_NAV_nAddRouteEX(data_, &r);
    if (at == kNone) return;
    T_NAV_GROUP_DATA_bAddLinkEX(data_, parent, NAV_ITEM_uidRoute(at));
    // The stored count is capped at the size of the point array, so a damaged route cannot be read
    // past its end.
    const U32 n = ROUTE_nCount(unit) < NAV_ROUTE_POINTS ? ROUTE_nCount(unit) : NAV_ROUTE_POINTS;
    for (U32 j = 0; j < n; ++j) {
      const WAYPOINT* w = unit_waypoint(unit.anWaypoint[j]);
      if (w == nullptr) continue;
      WAYPOINT c = selected_copy(*w);
      // An equal waypoint already in the space is used again, so routes sharing a point refer to
      // one slot. A point added here gets no group link of its own.
      U16 point = T_NAV_TWR_u16FindWaypointEX(data_, &c);
      if (point == kNone) point = T_NAV_nAddWaypointEX(data_, &c, TRUE);
      if (point == kNone) continue;
      ROUTE* saved = T_NAV_pGetRouteEX(data_, at);
      if (saved == nullptr) return;
      ROUTE next = *saved;
      // The new point goes at the saved route's current count, not at j, so skipped points leave
      // no gap: if the third of five is unusable, the copy has four, with the old fourth at index
      // 2.
      const U32 count = ROUTE_nCount(next);
      if (count >= NAV_ROUTE_POINTS) return;
      next.anWaypoint[count] = point;
      ROUTE_vSetCount(next, count + 1);
      T_NAV_vSaveRouteEX(data_, at, &next, TRUE);
    }
  }

  // The copy keeps the unit's track index, and the link uses the unit's id unchanged. This must
  // stay so: the export picks tracks by the space's headers but loads the points from the unit's
  // saved track of the same index.
  void track(U16 id, U16 parent) {
    const U16 index = NAV_ITEM_u16TrackIndex(id);
    const TRACK_HEADER unit = T_NAV_pTrackHeaderTable()[index];
    if (unit.u16Count == 0) return;
    if (!track_) track_.reset(new (std::nothrow) TRACK);
    if (!track_) return;
    track_->header = unit;
    char name[NAV_TRACK_NAME_BYTES + 1] = {};
    std::memcpy(name, unit.sName, NAV_TRACK_NAME_BYTES);
    if (T_NAV_nAddTrackEX(data_, track_.get(), unit.u32DateTime, name, TRUE, index) == kNone) return;
    // The header exactly as the unit holds it (a wide name as it is).
    if (TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(data_, index)) *h = unit;
    T_NAV_vSetTrackVisibility(index, T_NAV_bGetTrackVisibility(index));
    T_NAV_bSetTrackStyle(index, T_NAV_nGetTrackStyle(index));
    T_NAV_bSetTrackColor(index, T_NAV_nGetTrackColor(index));
    T_NAV_GROUP_DATA_bAddLinkEX(data_, parent, id);
  }

 private:
  NAV_DATA_SPACE* data_;
  std::set<U16> groups_;
  std::unique_ptr<TRACK> track_;
};

GROUP_SLOT empty_body_slot(bool notShared, U16 next) {
  GROUP_SLOT s{};
  s.body.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_BODY, FALSE, notShared ? TRUE : FALSE);
  s.body.u16NextIndex = next;
  // Zero would be read as the id of waypoint slot 0, so unused entries need the explicit none
  // value.
  for (U16& i : s.body.u16Item) i = kNone;
  return s;
}

}  // namespace

void T_NAV_DATA_vDrawSavingMessage(BITMAP* pBitmap, WINDOW_SPECIFICATION*) {
  if (pBitmap == nullptr) return;
  const bool wide = U_WSTRING_bIsUnicodeLanguage() != FALSE;
  // A language number outside the phrase table falls back to English instead of indexing past its
  // end.
  const U32 lang = nCurrentLanguage() < LANGUAGE_COUNT ? nCurrentLanguage() : LANGUAGE_ENGLISH;
  const FONT_DEF* font = wide ? arialuni_size14_font_def_ptr : myriad_pro_bold_size14_font_def_ptr;
  U_DIALOG_vDrawDialog(pBitmap, Chartplotter_saving[lang], font, nullptr, nullptr, JUSTIFICATION_CENTER,
                       JUSTIFICATION_CENTER);
}

void T_NAV_DATA_vCopySelectedGroupBufferSegment(NAV_DATA_SPACE* pData, U16 u16Group, U16 u16ParentGroup) {
  if (pData == nullptr) return;
  MutexGuard lock(RES_NAV_DATA);
  SelectionCopy(pData).group(u16Group, u16ParentGroup);
}

void T_NAV_DATA_vCopySelectedBufferSegment(NAV_DATA_SPACE* pData) {
  if (pData == nullptr) return;
  // The selected export already holds this lock when it calls here, so this is a nested hold.
  MutexGuard lock(RES_NAV_DATA);
  GROUP_HEADER root{};
  root.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_GROUP_HEADER, FALSE, FALSE);
  root.u8Icon = 1;
  root.u16ParentIndex = kNone;
  root.u16FirstBodyIndex = kNone;
  nav_group::home_name(root.sName);
  const U16 rootId = T_NAV_GROUP_DATA_nNewGroupEX(pData, &root);
  if (rootId == kNone) return;
  const U16 shared = T_NAV_nAllocGroupSlotEX(pData, FALSE);
  if (shared != kNone) {
    // The shared body already names the locked body as its successor; that slot is filled just
    // below.
    GROUP_SLOT s = empty_body_slot(false, NAV_ITEM_ROOT_LOCKED_BODY);
    T_NAV_bSetGroupSlotEX(pData, shared, &s);
  }
  GROUP_SLOT locked = empty_body_slot(true, kNone);
  T_NAV_bSetGroupSlotEX(pData, NAV_ITEM_uidGroup(NAV_WAYPOINT_SLOTS - 1), &locked);

  std::unique_ptr<SELECT_EXPORT_DATA> selected(new (std::nothrow) SELECT_EXPORT_DATA{});
  if (selected == nullptr) return;
  SELECT_EXPORT_DATA* list = NAVDATA_hooks().exportSelectedDataItems(selected.get());
  // The hook may return its own list; null means that the one passed in is used.
  if (list == nullptr) list = selected.get();
  const U32 n = list->u16Count < NAV_WAYPOINT_SLOTS ? list->u16Count : NAV_WAYPOINT_SLOTS;
  SelectionCopy copy(pData);
  // Each selected item goes directly under the root. A group selected both alone and inside
  // another selected group is copied once, at the place where it is met first.
  for (U32 i = 0; i < n; ++i) copy.item(list->au16Item[i], rootId);
  NAVDATA_hooks().activateUpdateHideStatus();
}

void T_NAV_DATA_vExportAllTracksWaypointsRoutes() {
  auto folder = make_folder();
  if (!folder) {
    end_export(&Export_Fail);
    return;
  }
  show_layer();
  L_MUTEX_LockWait(RES_NAV_DATA);
  delete_old_files(folder.get());
  char path[kPathBytes];
  FILE* f = T_NAV_DATA_bRecordFileName(path, sizeof(path), folder.get()) ? std::fopen(path, "wb") : nullptr;
  if (f == nullptr) {
    log_me("navigation export: cannot create the record file in %s", folder.get());
    L_MUTEX_Unlock(RES_NAV_DATA);
    remove_layer();
    end_export(&Export_Fail);
    return;
  }
  T_NAV_DATA_vFillBufferStart(FBS_WAYPOINTS);
  if (!write_record_file(f, path, [](U8* s) { return T_NAV_DATA_u32FillBufferSegment(s, nullptr); })) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    remove_layer();
    end_export(&Export_Fail);
    return;
  }
  // A second hold on top of the first, so both ways out below unlock twice in all.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const bool tracks = write_track_files(folder.get(), [](U16 i) { return T_NAV_pTrackHeaderTable()[i].u16Count != 0; });
  L_MUTEX_Unlock(RES_NAV_DATA);
  if (tracks) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    remove_layer();
    end_export(&Export_Success);
    return;
  }
  remove_layer();
  end_export(&Export_Fail);
  L_MUTEX_Unlock(RES_NAV_DATA);
}

void T_NAV_DATA_vExportSelectedTracksWaypointsRoutes() {
  auto folder = make_folder();
  if (!folder) {
    end_export(&Export_Fail);
    return;
  }
  show_layer();
  delete_old_files(folder.get());
  // The space has to be set up before it is asked for, and each return from here on must free it.
  T_NAV_vInitializeNavDataBuffer();
  NAV_DATA_SPACE* space = T_NAV_nGetSelectNavDataSpace();
  L_MUTEX_LockWait(RES_NAV_DATA);
  char path[kPathBytes];
  FILE* f = (space != nullptr && T_NAV_DATA_bRecordFileName(path, sizeof(path), folder.get())) ? std::fopen(path, "wb")
                                                                                               : nullptr;
  if (f == nullptr) {
    log_me("navigation export: cannot create the record file in %s", folder.get());
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vFreeNavDataBuffer();
    remove_layer();
    end_export(&Export_Fail);
    return;
  }
  T_NAV_DATA_vFillBufferStart(FBS_WAYPOINTS);
  T_NAV_DATA_vCopySelectedBufferSegment(space);
  // Follows the copy, the last step that asks the manager for its selection.
  NAVDATA_hooks().returnToBrowseState();
  if (!write_record_file(f, path, [space](U8* s) { return T_NAV_DATA_u32FillSelectedBufferSegment(space, s); })) {
    L_MUTEX_Unlock(RES_NAV_DATA);
    T_NAV_vFreeNavDataBuffer();
    remove_layer();
    end_export(&Export_Fail);
    return;
  }
  L_MUTEX_Unlock(RES_NAV_DATA);
  // The lock was let go after the record file, so a waiting thread can get in here. The tracks to
  // write are fixed by the space, but their contents are those saved at the time of writing.
  L_MUTEX_LockWait(RES_NAV_DATA);
  const bool tracks = write_track_files(folder.get(), [space](U16 i) {
    const TRACK_HEADER* h = T_NAV_pGetTrackHeaderEX(space, i);
    return h != nullptr && h->u16Count != 0;
  });
  L_MUTEX_Unlock(RES_NAV_DATA);
  // Only now can the space go, as the track choice above reads its headers.
  T_NAV_vFreeNavDataBuffer();
  remove_layer();
  end_export(tracks ? &Export_Success : &Export_Fail);
}
