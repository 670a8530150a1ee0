// The navigation store on the internal flash (navdata/t_nav_nvram.h).
#include "navdata/t_nav_nvram.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <cstdio>
#include <filesystem>
#include <cstring>
#include <new>
#include <string>

#include "navdata/nv_math.h"
#include "navdata/t_nav_data.h"
#include "navdata/u_nav_track.h"
#include "runtime/h_database.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/path_map.h"
#include "runtime/system_states.h"

namespace {

constexpr U32 kRing = NAV_TRACK_RING_ENTRIES;

// The one saved-track buffer; guarded by RES_STATIC_TRACK.
TRACK s_StaticTrack;
// Bytes written to "track.2"; the navigation task's alone.
FS_I32 s_currentTrackOffset = 0;
// The four folders were there after the last T_NAV_NVRAM_vInit.
std::atomic<BOOLEAN> s_bFoldersReady{FALSE};

bool fetch_state(U32* state) {
  BOOLEAN valid = FALSE;
  return H_DATABASE_bFetchU32(FOURCC("CCST"), state, &valid, nullptr) != FALSE;
}

// Flash writes and deletes are refused in the point-of-sale state, and when
// the state cannot be read, unless the caller overrides.
bool flash_allowed(BOOLEAN bOverride) {
  if (bOverride) return true;
  U32 state = 0;
  return fetch_state(&state) && state != STATE_POINT_OF_SALE;
}

bool in_normal_run() {
  U32 state = 0;
  return fetch_state(&state) && state == STATE_NORMAL_RUN;
}

std::string item_path(const char* dir, U32 index) { return path_map::map(dir) + "/" + std::to_string(index); }

void put16(U8* p, U16 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
}
void put32(U8* p, U32 v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<U8>(v >> (8 * i));
}
U16 get16(const U8* p) { return static_cast<U16>(p[0] | (p[1] << 8)); }
U32 get32(const U8* p) {
  return static_cast<U32>(p[0]) | (static_cast<U32>(p[1]) << 8) | (static_cast<U32>(p[2]) << 16) |
         (static_cast<U32>(p[3]) << 24);
}

void sync_dir(const std::string& dir) {
  const int fd = ::open(dir.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

// Writes header and record beside the item's file, syncs, and renames it over
// the old one: a power loss at any moment leaves one whole item.
void write_item(const char* dir, U8 type, U16 index, const void* record, size_t bytes, BOOLEAN bOverride) {
  if (!flash_allowed(bOverride)) return;
  const std::string host_dir = path_map::map(dir);
  const std::string final_name = host_dir + "/" + std::to_string(index);
  const std::string part_name = final_name + NAV_SAVE_SUFFIX;
  FILE* f = std::fopen(part_name.c_str(), "wb");
  if (f == nullptr) {
    log_me("navigation file %s not saved", final_name.c_str());
    return;
  }
  U8 header[sizeof(FILE_HEADER)];
  put32(header, NAV_FILE_SYSTEM_VERSION);
  header[4] = type;
  header[5] = NAV_DATA_VERSION;
  put16(header + 6, index);
  bool ok = std::fwrite(header, 1, sizeof(header), f) == sizeof(header) && std::fwrite(record, 1, bytes, f) == bytes &&
            std::fflush(f) == 0 && ::fsync(fileno(f)) == 0;
  ok = LS_fclose(f) == 0 && ok;
  if (!ok || std::rename(part_name.c_str(), final_name.c_str()) != 0) {
    std::remove(part_name.c_str());
    log_me("navigation file %s not saved", final_name.c_str());
    return;
  }
  sync_dir(host_dir);
}

void delete_item(const char* dir, U16 index, BOOLEAN bOverride) {
  if (!flash_allowed(bOverride)) return;
  const std::string name = item_path(dir, index);
  FS_Remove(name.c_str());
}

bool ends_with(const std::string& s, const char* suffix) {
  const size_t n = std::strlen(suffix);
  return s.size() >= n && s.compare(s.size() - n, n, suffix) == 0;
}

U32 table_slots(U8 type) {
  switch (type) {
    case NAV_FILE_TYPE_TRACK:
      return NAV_TRACKS;
    case NAV_FILE_TYPE_WAYPOINT:
      return NAV_WAYPOINT_SLOTS;
    case NAV_FILE_TYPE_ROUTE:
      return NAV_ROUTES;
    default:
      return 0;
  }
}

U32 record_bytes(U8 type) {
  switch (type) {
    case NAV_FILE_TYPE_TRACK:
      return sizeof(TRACK);
    case NAV_FILE_TYPE_WAYPOINT:
      return sizeof(WAYPOINT);
    case NAV_FILE_TYPE_ROUTE:
      return sizeof(ROUTE);
    default:
      return 0;
  }
}

U8 dir_type(const char* pDirName) {
  if (pDirName == nullptr) return 0;
  if (std::strcmp(pDirName, NAV_WPTS_DIR) == 0) return NAV_FILE_TYPE_WAYPOINT;
  if (std::strcmp(pDirName, NAV_ROUTES_DIR) == 0) return NAV_FILE_TYPE_ROUTE;
  if (std::strcmp(pDirName, NAV_TRACKS_DIR) == 0) return NAV_FILE_TYPE_TRACK;
  return 0;
}

}  // namespace

void T_NAV_NVRAM_vInit() {
  bool ready = true;
  for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR, NAV_CR_TRACK_DIR}) {
    const std::string host = path_map::map(dir);
    if (FS_GetFileAttributes(host.c_str()) == FS_ATTR_DIRECTORY) continue;
    // The folder with every parent it lacks: a fresh unit's flash (or a
    // root of its own) may hold none of the unit's data folders yet.
    std::error_code ec;
    std::filesystem::create_directories(host, ec);
    if (FS_GetFileAttributes(host.c_str()) != FS_ATTR_DIRECTORY) {
      log_me("navigation folder %s not created (%s): nothing of it is saved", host.c_str(),
             ec ? ec.message().c_str() : "not a folder");
      ready = false;
    }
  }
  s_bFoldersReady.store(ready ? TRUE : FALSE);
}

BOOLEAN T_NAV_NVRAM_bFoldersReady() { return s_bFoldersReady.load(); }

void T_NAV_NVRAM_vRemoveDir(const char* pFullDirName) {
  if (pFullDirName == nullptr) return;
  const std::string host = path_map::map(pFullDirName);
  TORVEX_DIR* d = FS_OpenDir(host.c_str());
  if (d != nullptr) {
    while (TORVEX_DIRENT* e = FS_ReadDir(d)) std::remove(e->full_name);
    FS_CloseDir(d);
  }
  ::rmdir(host.c_str());
  LS_sync();
}

void T_NAV_NVRAM_vErase() {
  for (const char* dir : {NAV_WPTS_DIR, NAV_ROUTES_DIR, NAV_TRACKS_DIR, NAV_CR_TRACK_DIR}) T_NAV_NVRAM_vRemoveDir(dir);
}

NAV_FILE_VERDICT T_NAV_NVRAM_eCheckItemFile(const U8* pHeader, U32 u32FileBytes, U8 u8DirType, FILE_HEADER* pOut) {
  if (pHeader == nullptr || u32FileBytes < sizeof(FILE_HEADER) || get32(pHeader) != NAV_FILE_SYSTEM_VERSION) {
    return NAV_FILE_DELETE;
  }
  FILE_HEADER h{get32(pHeader), pHeader[4], pHeader[5], get16(pHeader + 6)};
  if (pOut != nullptr) *pOut = h;
  const U32 slots = table_slots(h.u8Type);
  if (slots == 0) return NAV_FILE_KEEP;
  if (h.u16Index >= slots) return NAV_FILE_DELETE;
  if (h.u8Type != u8DirType) return NAV_FILE_KEEP;
  if (u32FileBytes - sizeof(FILE_HEADER) < record_bytes(h.u8Type)) return NAV_FILE_SHORT;
  return NAV_FILE_LOAD;
}

void T_NAV_NVRAM_vScanData(void* pNavData, const char* pDirName, S32* s32Out) {
  const U8 type = dir_type(pDirName);
  if (pNavData == nullptr || type == 0) return;
  const std::string host = path_map::map(pDirName);
  TORVEX_DIR* d = FS_OpenDir(host.c_str());
  if (d == nullptr) return;
  while (TORVEX_DIRENT* e = FS_ReadDir(d)) {
    if (e->attr == FS_ATTR_DIRECTORY) continue;
    const std::string name = e->full_name;
    if (ends_with(name, NAV_SAVE_SUFFIX)) {
      log_me("unfinished navigation file %s removed", name.c_str());
      FS_Remove(name.c_str());
      continue;
    }
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f == nullptr) continue;
    U8 raw[sizeof(FILE_HEADER)] = {};
    const size_t got = std::fread(raw, 1, sizeof(raw), f);
    const U32 size = FS_GetFileSize(f);
    FILE_HEADER h{};
    const NAV_FILE_VERDICT verdict =
        T_NAV_NVRAM_eCheckItemFile(raw, got < sizeof(raw) ? static_cast<U32>(got) : size, type, &h);
    if (verdict == NAV_FILE_LOAD) {
      // Read whole before the slot is touched.
      const size_t want = type == NAV_FILE_TYPE_TRACK ? sizeof(TRACK_HEADER) : record_bytes(type);
      U8 record[sizeof(ROUTE)];
      static_assert(sizeof(ROUTE) >= sizeof(TRACK_HEADER) && sizeof(ROUTE) >= sizeof(WAYPOINT));
      if (std::fread(record, 1, want, f) == want) {
        U8* table = static_cast<U8*>(pNavData);
        if (type == NAV_FILE_TYPE_WAYPOINT) {
          std::memcpy(table + static_cast<size_t>(h.u16Index) * sizeof(WAYPOINT), record, want);
          if (s32Out != nullptr && *s32Out < h.u16Index + 1) *s32Out = h.u16Index + 1;
          T_NAV_DATA_vFixBadHoldfastIcon(h.u16Index, h.u8Version);
        } else if (type == NAV_FILE_TYPE_ROUTE) {
          std::memcpy(table + static_cast<size_t>(h.u16Index) * sizeof(ROUTE), record, want);
        } else {
          std::memcpy(table + static_cast<size_t>(h.u16Index) * sizeof(TRACK_HEADER), record, want);
        }
      }
      std::fclose(f);
    } else {
      std::fclose(f);
      if (verdict == NAV_FILE_DELETE) {
        log_me("navigation file %s deleted", name.c_str());
        FS_Remove(name.c_str());
      } else if (verdict == NAV_FILE_SHORT) {
        log_me("navigation file %s cut short, not loaded", name.c_str());
      }
    }
  }
  FS_CloseDir(d);
}

void T_NAV_NVRAM_vScan(TRACK_HEADER* pTrackHeader, WAYPOINT* pWaypoint, S32* pnWaypointsUsed, ROUTE* pRoute) {
  T_NAV_NVRAM_vScanData(pWaypoint, NAV_WPTS_DIR, pnWaypointsUsed);
  T_NAV_NVRAM_vScanData(pRoute, NAV_ROUTES_DIR, nullptr);
  T_NAV_NVRAM_vScanData(pTrackHeader, NAV_TRACKS_DIR, nullptr);
}

void T_NAV_NVRAM_vSaveWaypoint(const WAYPOINT* pWaypoint, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pWaypoint == nullptr || u16Index >= NAV_WAYPOINT_SLOTS) return;
  write_item(NAV_WPTS_DIR, NAV_FILE_TYPE_WAYPOINT, u16Index, pWaypoint, sizeof(WAYPOINT), bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveRoute(const ROUTE* pRoute, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pRoute == nullptr || u16Index >= NAV_ROUTES) return;
  write_item(NAV_ROUTES_DIR, NAV_FILE_TYPE_ROUTE, u16Index, pRoute, sizeof(ROUTE), bOverridePointOfSale);
}

void T_NAV_NVRAM_vSaveTrack(const TRACK* pTrack, U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (pTrack == nullptr || u16Index >= NAV_TRACKS) return;
  write_item(NAV_TRACKS_DIR, NAV_FILE_TYPE_TRACK, u16Index, pTrack, sizeof(TRACK), bOverridePointOfSale);
}

void T_NAV_NVRAM_vDeleteWaypoint(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (u16Index < NAV_WAYPOINT_SLOTS) delete_item(NAV_WPTS_DIR, u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteRoute(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (u16Index < NAV_ROUTES) delete_item(NAV_ROUTES_DIR, u16Index, bOverridePointOfSale);
}
void T_NAV_NVRAM_vDeleteTrack(U16 u16Index, BOOLEAN bOverridePointOfSale) {
  if (u16Index < NAV_TRACKS) delete_item(NAV_TRACKS_DIR, u16Index, bOverridePointOfSale);
}

TRACK* T_NAV_NVRAM_pLoadTrack(S32 nIndex) {
  L_MUTEX_LockWait(RES_STATIC_TRACK);
  bool loaded = false;
  if (nIndex >= 0 && nIndex < NAV_TRACKS) {
    const std::string name = item_path(NAV_TRACKS_DIR, static_cast<U32>(nIndex));
    FILE* f = std::fopen(name.c_str(), "rb");
    if (f != nullptr) {
      U8 raw[sizeof(FILE_HEADER)];
      loaded = std::fread(raw, 1, sizeof(raw), f) == sizeof(raw) && get32(raw) == NAV_FILE_SYSTEM_VERSION &&
               raw[4] == NAV_FILE_TYPE_TRACK &&
               std::fread(&s_StaticTrack, 1, sizeof(s_StaticTrack), f) == sizeof(s_StaticTrack);
      std::fclose(f);
    }
  }
  // A missing or short file gives an empty track, never the previous one.
  if (!loaded) std::memset(&s_StaticTrack.header, 0, sizeof(s_StaticTrack.header));
  return &s_StaticTrack;
}

void T_NAV_NVRAM_vReleaseTrack() { L_MUTEX_Unlock(RES_STATIC_TRACK); }

// ---- Saved tracks read in place ----

namespace {

constexpr size_t kTrackFileBytes = sizeof(FILE_HEADER) + sizeof(TRACK);

// A saved track's file as the stream last saw it: mapped (the flash is
// memory the reader addresses), or, when it cannot be mapped, read into a
// buffer of its own on every view. A mapped file sees every edit in place;
// a save renames a new file over it (another inode) and a delete removes
// it, which the file's identity tells. A mapped file's inode stays held
// while it is mapped, so no new file takes its number.
struct TrackView {
  U8* base = nullptr;
  bool mapped = false;
  dev_t dev = 0;
  ino_t ino = 0;
};
TrackView s_aTrackViews[NAV_TRACKS];
bool s_bMapTrackFiles = true;

void drop_view(TrackView& v) {
  if (v.base != nullptr) {
    if (v.mapped) {
      ::munmap(v.base, kTrackFileBytes);
    } else {
      delete[] v.base;
    }
  }
  v = TrackView{};
}

// The first kTrackFileBytes of an open file into buf; false when it cannot
// be read whole.
bool read_whole(int fd, U8* buf) {
  size_t got = 0;
  while (got < kTrackFileBytes) {
    const ssize_t r = ::pread(fd, buf + got, kTrackFileBytes - got, static_cast<off_t>(got));
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    got += static_cast<size_t>(r);
  }
  return got == kTrackFileBytes;
}

// Makes v the view of the file at `name`; false when it is missing, short or
// cannot be read.
bool open_view(TrackView& v, const std::string& name) {
  const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  struct stat st {};
  bool ok = ::fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size >= static_cast<off_t>(kTrackFileBytes);
  if (ok) {
    void* m = s_bMapTrackFiles ? ::mmap(nullptr, kTrackFileBytes, PROT_READ, MAP_SHARED, fd, 0) : MAP_FAILED;
    if (m != MAP_FAILED) {
      delete[] v.base;  // a buffer of an earlier view that could not map
      v.base = static_cast<U8*>(m);
      v.mapped = true;
    } else {
      // A buffer kept for the next view of this track.
      if (v.base == nullptr) v.base = new (std::nothrow) U8[kTrackFileBytes];
      ok = v.base != nullptr && read_whole(fd, v.base);
    }
  }
  ::close(fd);
  v.dev = st.st_dev;
  v.ino = st.st_ino;
  return ok;
}

}  // namespace

const U8* T_NAV_NVRAM_pViewTrack(S32 nIndex) {
  if (nIndex < 0 || nIndex >= NAV_TRACKS) return nullptr;
  TrackView& v = s_aTrackViews[nIndex];
  const std::string name = item_path(NAV_TRACKS_DIR, static_cast<U32>(nIndex));
  struct stat st {};
  // Gone or cut short: nothing is read of it, and a mapping of it is let go.
  if (::stat(name.c_str(), &st) != 0 || st.st_size < static_cast<off_t>(kTrackFileBytes)) {
    drop_view(v);
    return nullptr;
  }
  const bool same = v.mapped && v.dev == st.st_dev && v.ino == st.st_ino;
  if (!same) {
    if (v.mapped) drop_view(v);
    if (!open_view(v, name)) return nullptr;
  }
  // The header is read every time: a file of another kind is no track.
  if (get32(v.base) != NAV_FILE_SYSTEM_VERSION || v.base[4] != NAV_FILE_TYPE_TRACK) return nullptr;
  return v.base + sizeof(FILE_HEADER);
}

void T_NAV_NVRAM_vForgetTrackViews() {
  for (TrackView& v : s_aTrackViews) drop_view(v);
}

void T_NAV_NVRAM_vMapTrackFilesForTests(BOOLEAN bMap) {
  T_NAV_NVRAM_vForgetTrackViews();
  s_bMapTrackFiles = bMap != FALSE;
}

// ---- The current-track journal ----

namespace {

void put_entry(U8* p, S16 x, S16 y, U16 depth) {
  put16(p, static_cast<U16>(x));
  put16(p + 2, static_cast<U16>(y));
  put16(p + 4, depth);
}
void put_entry(U8* p, const TRACK_DELTA_DEPTH_TRIPLE& e) { put_entry(p, e.x, e.y, e.u16Depth); }

// The point the entry at `step` reaches: the newest point with every later
// entry up to `last` taken back (marker pairs carry no movement).
POINT point_of_entry(const TRACK* pTrack, U32 step, U32 last) {
  POINT p = pTrack->header.ptLast;
  U32 n = (last + kRing - step) % kRing;
  U32 j = (step + 1) % kRing;
  while (n > 0) {
    if (n >= 3 && U_NAV_bTrackDeltaIsGapPoint(pTrack, static_cast<U16>(j))) {
      j = (j + 2) % kRing;
      n -= 2;
      continue;
    }
    const TRACK_DELTA_DEPTH_TRIPLE& e = pTrack->aDelta[j];
    p.x = U_NAV_s32WrapX(static_cast<S64>(p.x) - e.x);
    p.y = U_NAV_s32ClampY(static_cast<S64>(p.y) - e.y);
    j = (j + 1) % kRing;
    --n;
  }
  return p;
}

}  // namespace

void T_NAV_NVRAM_vAddCurrentTrackPoint(const TRACK* pTrack, U16 nDeltaIndex, const U16 nLastDeltaIndex,
                                       BOOLEAN bGapPoint) {
  if (pTrack == nullptr) return;
  const std::string newer = path_map::map(NAV_JOURNAL_NEW);
  if (s_currentTrackOffset > NAV_JOURNAL_ROLL_OVER) {
    // The rename replaces "track.1" in one step.
    const std::string older = path_map::map(NAV_JOURNAL_OLD);
    std::rename(newer.c_str(), older.c_str());
    s_currentTrackOffset = 0;
  }
  // A new journal file starts empty: a base record only ever opens a file.
  FILE* f = std::fopen(newer.c_str(), s_currentTrackOffset == 0 ? "wb" : "ab");
  if (f == nullptr) return;
  U8 buf[3 * NAV_JOURNAL_STEP_BYTES];
  U32 index = nDeltaIndex % kRing;
  if (s_currentTrackOffset != 0) {
    size_t n = 0;
    if (bGapPoint) {
      put_entry(buf, pTrack->aDelta[index]);
      put_entry(buf + 6, pTrack->aDelta[(index + 1) % kRing]);
      index = (index + 2) % kRing;
      n = 12;
    }
    put_entry(buf + n, pTrack->aDelta[index]);
    n += 6;
    // A gap mark and its step go in one write.
    if (std::fwrite(buf, 1, n, f) == n) s_currentTrackOffset += static_cast<FS_I32>(n);
  } else {
    // The base is the point the journaled step reaches.
    POINT base = pTrack->header.ptLast;
    U16 depth = 0;
    if (nLastDeltaIndex != 0xFFFF) {
      const U32 step = bGapPoint ? (index + 2) % kRing : index;
      base = point_of_entry(pTrack, step, nLastDeltaIndex % kRing);
      depth = pTrack->aDelta[step].u16Depth;
    }
    U8 rec[NAV_JOURNAL_BASE_BYTES];
    put32(rec, static_cast<U32>(base.x));
    put32(rec + 4, static_cast<U32>(base.y));
    put16(rec + 8, depth);
    if (std::fwrite(rec, 1, sizeof(rec), f) == sizeof(rec)) {
      s_currentTrackOffset += NAV_JOURNAL_BASE_BYTES;
      std::fflush(f);
      ::fsync(fileno(f));
      if (bGapPoint) {
        put_entry(buf, NAV_GAP_FIRST, NAV_GAP_FIRST, depth);
        put_entry(buf + 6, NAV_GAP_SECOND, NAV_GAP_SECOND, depth);
        put_entry(buf + 12, 1, 1, depth);
        if (std::fwrite(buf, 1, sizeof(buf), f) == sizeof(buf)) s_currentTrackOffset += sizeof(buf);
      }
    }
  }
  LS_fclose(f);
}

namespace {

struct Step {
  S16 x;
  S16 y;
  U16 depth;
};

bool is(const Step& s, S16 x, S16 y) { return s.x == x && s.y == y; }

// The journal's bytes, read front to back.
struct JournalReader {
  const U8* data;
  U32 size;
  U32 pos = 0;
  bool step(Step* s) {
    if (size - pos < NAV_JOURNAL_STEP_BYTES) return false;
    s->x = static_cast<S16>(get16(data + pos));
    s->y = static_cast<S16>(get16(data + pos + 2));
    s->depth = get16(data + pos + 4);
    pos += NAV_JOURNAL_STEP_BYTES;
    return true;
  }
};

}  // namespace

FS_I32 T_NAV_NVRAM_nReplayJournal(TRACK* pTrack, const U8* pData, U32 u32Bytes, BOOLEAN* pbInvalid) {
  if (pbInvalid != nullptr) *pbInvalid = FALSE;
  if (pTrack == nullptr || pData == nullptr || u32Bytes < NAV_JOURNAL_BASE_BYTES) return 0;
  // A file that starts with a gap mark has no base: invalid, whatever follows.
  const U32 first = get32(pData);
  const POINT base{static_cast<S32>(first), static_cast<S32>(get32(pData + 4))};
  const U16 baseDepth = get16(pData + 8);
  if (first == 0x7FFF7FFFu || base.x > NV_X_LIMIT || base.x < -NV_X_LIMIT || base.y > NV_Y_LIMIT ||
      base.y < -NV_Y_LIMIT) {
    if (pbInvalid != nullptr) *pbInvalid = TRUE;
    return 0;
  }
  JournalReader r{pData, u32Bytes, NAV_JOURNAL_BASE_BYTES};
  bool baseAdded = false;
  auto apply = [&](const Step& s, bool gap) {
    if (baseAdded) {
      const POINT last = pTrack->header.ptLast;
      U_NAV_vAddTrackPoint(
          pTrack,
          POINT{U_NAV_s32WrapX(static_cast<S64>(last.x) + s.x), U_NAV_s32ClampY(static_cast<S64>(last.y) + s.y)},
          s.depth, gap ? TRUE : FALSE);
      return;
    }
    baseAdded = true;
    const POINT next{U_NAV_s32WrapX(static_cast<S64>(base.x) + s.x), U_NAV_s32ClampY(static_cast<S64>(base.y) + s.y)};
    if (gap && s.x == 1 && s.y == 1) {
      U_NAV_vAddTrackPoint(pTrack, base, baseDepth, TRUE);
      return;
    }
    U_NAV_vAddTrackPoint(pTrack, base, baseDepth, FALSE);
    U_NAV_vAddTrackPoint(pTrack, next, s.depth, gap ? TRUE : FALSE);
  };
  U32 used = r.pos;
  Step s{};
  while (r.step(&s)) {
    bool gap = false;
    if (is(s, NAV_GAP_FIRST, NAV_GAP_FIRST)) {
      Step next{};
      // A gap mark cut short at the end (an interrupted write) adds nothing.
      if (!r.step(&next)) break;
      if (is(next, NAV_GAP_SECOND, NAV_GAP_SECOND)) {
        if (!r.step(&s)) break;
        gap = true;
      } else {
        apply(Step{NAV_GAP_FIRST, NAV_GAP_FIRST, 0}, false);
        s = next;
      }
    }
    apply(s, gap);
    used = r.pos;
  }
  // A file that holds its base alone (a one-point track, a file just started
  // by a roll-over) still holds that point.
  if (!baseAdded) U_NAV_vAddTrackPoint(pTrack, base, baseDepth, FALSE);
  return static_cast<FS_I32>(used);
}

FS_I32 T_NAV_NVRAM_vScanCurrentTrackFile(TRACK* pTrack, const char* pFullFileName) {
  if (pTrack == nullptr || pFullFileName == nullptr) return 0;
  const std::string name = path_map::map(pFullFileName);
  FILE* f = std::fopen(name.c_str(), "rb");
  if (f == nullptr) return 0;
  const U32 size = FS_GetFileSize(f);
  // A journal never grows far beyond one roll-over; anything larger is read
  // no further than that.
  constexpr U32 kMost = NAV_JOURNAL_ROLL_OVER + 64 * NAV_JOURNAL_STEP_BYTES;
  const U32 want = size == 0xFFFFFFFFu ? 0 : (size < kMost ? size : kMost);
  U8* data = want != 0 ? new U8[want] : nullptr;
  const U32 got = data != nullptr ? static_cast<U32>(std::fread(data, 1, want, f)) : 0;
  std::fclose(f);
  BOOLEAN invalid = FALSE;
  const FS_I32 used = T_NAV_NVRAM_nReplayJournal(pTrack, data, got, &invalid);
  delete[] data;
  if (invalid) {
    log_me("journal %s invalid, deleted", name.c_str());
    FS_Remove(name.c_str());
    return 0;
  }
  return used;
}

void T_NAV_NVRAM_vScanCurrentTrack(TRACK* pTrack) {
  if (pTrack == nullptr || !in_normal_run()) return;
  U_NAV_vClearTrack(&pTrack->header);
  T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, NAV_JOURNAL_OLD);
  s_currentTrackOffset = T_NAV_NVRAM_vScanCurrentTrackFile(pTrack, NAV_JOURNAL_NEW);
  // What follows the last whole step (a write cut short) is cut off, so the
  // next step lands where the reader expects it.
  if (s_currentTrackOffset != 0) {
    const std::string name = path_map::map(NAV_JOURNAL_NEW);
    if (::truncate(name.c_str(), s_currentTrackOffset) != 0) log_me("journal %s not cut to its steps", name.c_str());
  }
}

void T_NAV_NVRAM_vEraseCurrentTrack() {
  if (!in_normal_run()) return;
  FS_Remove(path_map::map(NAV_JOURNAL_OLD).c_str());
  FS_Remove(path_map::map(NAV_JOURNAL_NEW).c_str());
  s_currentTrackOffset = 0;
}

FS_I32 T_NAV_NVRAM_nCurrentTrackOffset() { return s_currentTrackOffset; }
void T_NAV_NVRAM_vSetCurrentTrackOffsetForTests(FS_I32 offset) { s_currentTrackOffset = offset; }
