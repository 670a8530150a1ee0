// The snapshot and recording list, its queries and the deletions.
#include "card/t_mmc_list.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "card/card_hooks.h"
#include "card/t_mmc.h"
#include "card/t_mmc_record.h"
#include "runtime/h_database.h"
#include "runtime/h_memory.h"
#include "runtime/l_utils.h"
#include "runtime/language.h"
#include "runtime/ls_fs.h"
#include "runtime/u_wstring.h"
#include "text/phrases.h"

namespace {

// Guards every field below: the list, its count and its valid flag, and the
// preview record.
std::recursive_mutex s_listMutex;
// Head of a doubly linked list whose nodes come from the runtime heap and belong to this file. The
// helpers below take no lock themselves; the public functions take it first and hold it through
// the whole walk, since a rebuild or deletion frees nodes. Only copies of names, positions and
// types leave the file, never a node pointer.
ThumbNail_File_Node* s_pHead = nullptr;
U32 s_u32Count = 0;
// False at start and after an invalidation. An empty list can be valid too: with no card present a
// build ends with no nodes and this flag true, so queries don't scan again.
bool s_bValid = false;
// Backing store for the snapshot pointer of s_preview; the two are reset and linked together for
// each preview.
THUMBNAIL_DATA_FILE s_previewData{};
THUMBNAIL_HEADER_TYPE s_preview{};

using Lock = std::lock_guard<std::recursive_mutex>;

// Reads a big-endian value byte by byte, so the buffer needs no alignment. Each byte is widened to
// U32 before its shift, as a top byte of 0x80 or more would not fit a signed int once moved up 24
// bits. Bytes 00 00 01 02 give 258.
U32 be32(const U8* p) {
  return (static_cast<U32>(p[0]) << 24) | (static_cast<U32>(p[1]) << 16) | (static_cast<U32>(p[2]) << 8) | p[3];
}

// Leaves s_bValid alone: the caller, build_locked, sets it once the new list is complete.
void release_all() {
  while (s_pHead != nullptr) {
    ThumbNail_File_Node* next = s_pHead->next;
    H_MEMORY_vFree(s_pHead);
    s_pHead = next;
  }
  s_u32Count = 0;
}

// Positions count from 1 at the head and have no gaps. Inserting and unlinking don't maintain them
// or the count, so this must run after any change and before the lock is released.
void renumber() {
  U32 n = 0;
  for (ThumbNail_File_Node* e = s_pHead; e != nullptr; e = e->next) e->u32PositionInList = ++n;
  s_u32Count = n;
}

ThumbNail_File_Node* tail() {
  ThumbNail_File_Node* e = s_pHead;
  while (e != nullptr && e->next != nullptr) e = e->next;
  return e;
}

// `at` must be a node of the list, not null; the end of the list is append's case. When `at` was
// the head, the new node becomes the head.
void insert_before(ThumbNail_File_Node* at, ThumbNail_File_Node* n) {
  n->next = at;
  n->prev = at->prev;
  if (at->prev != nullptr) {
    at->prev->next = n;
  } else {
    s_pHead = n;
  }
  at->prev = n;
}

void append(ThumbNail_File_Node* n) {
  ThumbNail_File_Node* t = tail();
  n->next = nullptr;
  n->prev = t;
  if (t != nullptr) {
    t->next = n;
  } else {
    s_pHead = n;
  }
}

// Frees the node as well, so a caller walking the list must fetch e->next beforehand and must not
// touch e afterwards.
void unlink_node(ThumbNail_File_Node* e) {
  if (e->prev != nullptr) {
    e->prev->next = e->next;
  } else {
    s_pHead = e->next;
  }
  if (e->next != nullptr) e->next->prev = e->prev;
  H_MEMORY_vFree(e);
}

// Newest first; undated entries (time 0) last, among themselves by name.
void insert_sorted(ThumbNail_File_Node* n) {
  ThumbNail_File_Node* e = s_pHead;
  while (e != nullptr && e->eCapture.u32DateTime > n->eCapture.u32DateTime) e = e->next;
  if (e == nullptr) {
    append(n);
    return;
  }
  // The search above stops at the first entry that is not newer, so a newcomer whose time equals
  // that of a dated entry goes ahead of it.
  if (e->eCapture.bDateTimeValid != FALSE) {
    insert_before(e, n);
    return;
  }
  while (e != nullptr && std::strcmp(e->cFileName, n->cFileName) < 0) e = e->next;
  if (e == nullptr) {
    append(n);
  } else {
    insert_before(e, n);
  }
}

// Reads up to `n` bytes of the file; the rest stays zero (a header cut short
// by a stopped recording or a power loss reads as undated, without waypoint).
bool read_header(const std::string& path, U8* out, size_t n) {
  struct stat st {};
  // Only regular files pass: a directory that happens to be named like a header is refused before
  // it is opened.
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return false;
  std::memset(out, 0, n);
  const size_t got = std::fread(out, 1, n, f);
  std::fclose(f);
  if (got < n)
    log_me("[%d]%s: header of \"%s\" is short (%zu bytes)", __LINE__, "T_MMC_vBuildThumbNailList", path.c_str(), got);
  return true;
}

// Turns one ".DAT" file into a node. A file that can't be opened, or a failed allocation, adds
// nothing and leaves the rest of the scan unaffected. The node starts zeroed, so one whose header
// gives no valid date keeps time 0 and is undated.
void add_entry(const std::string& folder, const char* name) {
  const std::string path = folder + "/";
  // Folder, slash, name and the closing zero must fit one name block together, because full_name
  // later joins them into a buffer of that size.
  if (path.size() >= U_FILE_NAME_SIZE || std::strlen(name) >= U_FILE_NAME_SIZE ||
      path.size() + std::strlen(name) >= U_FILE_NAME_SIZE) {
    log_me("[%d]%s: \"%s\" skipped (name too long)", __LINE__, "T_MMC_vBuildThumbNailList", name);
    return;
  }
  const std::string full = path + name;
  auto* n = static_cast<ThumbNail_File_Node*>(H_MEMORY_pvCalloc(1, sizeof(ThumbNail_File_Node)));
  if (n == nullptr) return;
  // The first letter of the file name alone decides the type, not the folder it was found in:
  // "R00007.DAT" is read as a recording, and other names as images.
  if (name[0] == 'R' || name[0] == 'r') {
    U8 bytes[SONAR_RECORD_HEADER_BYTES];
    if (!read_header(full, bytes, sizeof bytes)) {
      H_MEMORY_vFree(n);
      return;
    }
    SONAR_RECORD_THUMB_HEADER h{};
    T_MMC_vDecodeRecordHeader(bytes, &h);
    n->eType = THUMBNAIL_RECORDING_TYPE;
    // A damaged header gives no date or place to sort by.
    struct stat st {};
    // The file's real size goes into the header check; -1 stands for a size that could not be
    // read.
    const long size = stat(full.c_str(), &st) == 0 ? static_cast<long>(st.st_size) : -1;
    if (h.bWaypointValid != FALSE && T_MMC_pcRecordHeaderFault(full.c_str(), size, &h) == nullptr) {
      n->eCapture = {TRUE, h.u32WaypointDateTime};
      n->pt = {h.s32WaypointX, h.s32WaypointY};
    }
  } else {
    U8 bytes[THUMBNAIL_HEADER_BYTES];
    if (!read_header(full, bytes, sizeof bytes)) {
      H_MEMORY_vFree(n);
      return;
    }
    n->eType = THUMBNAIL_IMAGE_TYPE;
    // Byte 1 is the flag that a date and position are present; they follow as big-endian values at
    // offsets 8, 12 and 16. The coordinates pass through S32 to keep their sign: FF FF FF FE
    // becomes -2.
    if (bytes[1] != FALSE) {
      n->eCapture = {TRUE, be32(bytes + 8)};
      n->pt = {static_cast<PIXEL>(static_cast<S32>(be32(bytes + 12))),
               static_cast<PIXEL>(static_cast<S32>(be32(bytes + 16)))};
    }
  }
  // Both fit (checked above); the precision only tells the compiler so.
  std::snprintf(n->cFileName, sizeof n->cFileName, "%.*s", static_cast<int>(sizeof n->cFileName - 1), name);
  std::snprintf(n->cFilePath, sizeof n->cFilePath, "%s", path.c_str());
  insert_sorted(n);
}

// Rebuilds from nothing: drop the old nodes, scan three folders on each present card, then number
// the result. A missing card, folder or name only skips its own part. The caller's lock is held
// throughout, so an invalidation arriving during the scan waits and then clears the flag set here,
// and the next query scans again.
void build_locked() {
  release_all();
  for (U32 slot = 0; slot < MMC_SLOTS; ++slot) {
    if ((T_MMC_u8CardFlags(slot) & MMC_FLAG_CARD_PRESENT) == 0) continue;
    char* root = U_FILE_psCreateDeviceName("mmc", static_cast<int>(slot));
    if (root == nullptr) continue;
    for (const char* sub : {"IMAGES", "SNAPSHOT", "RECORD"}) {
      char* path = U_FILE_psComposeFileName(root, sub);
      if (path == nullptr) continue;
      char folder[U_FILE_NAME_SIZE];
      const bool ok = U_FILE_bResolveCardName(path, folder, sizeof folder);
      // The composed name is released before the result is tested, so both outcomes free it.
      H_MEMORY_vFree(path);
      if (!ok) continue;
      TORVEX_DIR* dir = FS_OpenDir(folder);
      if (dir == nullptr) continue;
      while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
        char name[U_FILE_NAME_SIZE * 4] = {};
        FS_DirEnt2Name(e, name);
        if (U_FILE_bCheckExtension(name, "DAT") == FALSE) continue;
        add_entry(folder, name);
      }
      FS_CloseDir(dir);
    }
    H_MEMORY_vFree(root);
  }
  renumber();
  s_bValid = true;
}

// Called by each query under its lock. The card scan therefore runs in whichever task asks first
// after an invalidation, and other callers wait for it.
void ensure_built() {
  if (!s_bValid) build_locked();
}

// `out` must hold U_FILE_NAME_SIZE bytes. The bound leaves room for the closing zero, which is
// written in every case.
void full_name(const ThumbNail_File_Node* e, char* out) {
  // The node's parts were admitted only when both fit one name block.
  const std::string full = std::string(e->cFilePath) + e->cFileName;
  const size_t n = std::min(full.size(), U_FILE_NAME_SIZE - 1);
  std::memcpy(out, full.data(), n);
  out[n] = '\0';
}

// Compares without building the joined name. Once the first lp characters match, `name` is known
// to be at least that long, so name + lp stays inside it. The comparison is case-sensitive, so
// callers should pass back names as the queries gave them.
bool is_full_name(const ThumbNail_File_Node* e, const char* name) {
  const size_t lp = std::strlen(e->cFilePath);
  return std::strncmp(name, e->cFilePath, lp) == 0 && std::strcmp(name + lp, e->cFileName) == 0;
}

// Common ending of the find queries. Either output may be null. Without an entry the name receives
// the "none" phrase of the current language, or of language 0 if that is missing, and *pos keeps
// its old value, so callers must test the returned type before using either.
THUMBNAIL_TYPE answer(const ThumbNail_File_Node* e, char* out, U32* pos) {
  if (e == nullptr) {
    if (out != nullptr) {
      const char* none = Mmc_None[nCurrentLanguage() % LANGUAGE_COUNT];
      if (none == nullptr) none = Mmc_None[0];
      // The whole block is zeroed and the copy limited to two bytes less, which leaves room for a
      // terminator in one-byte and two-byte text alike.
      std::memset(out, 0, U_FILE_NAME_SIZE);
      U_WSTRING_vw_strncpy(out, none, U_FILE_NAME_SIZE - 2, FALSE);
    }
    return THUMBNAIL_NONE;
  }
  if (out != nullptr) full_name(e, out);
  if (pos != nullptr) *pos = e->u32PositionInList;
  return e->eType;
}

// A null name or one that is no longer listed gives null, which the next and previous queries
// report as THUMBNAIL_NONE rather than restarting at an end of the list.
ThumbNail_File_Node* find(const char* name) {
  if (name == nullptr) return nullptr;
  for (ThumbNail_File_Node* e = s_pHead; e != nullptr; e = e->next) {
    if (is_full_name(e, name)) return e;
  }
  return nullptr;
}

// The node passed in is itself a candidate. The first and last queries therefore start at an end
// of the list, while next and previous step off the current entry first; otherwise they would
// return it again.
ThumbNail_File_Node* image_from(ThumbNail_File_Node* e, bool forward) {
  while (e != nullptr && e->eType != THUMBNAIL_IMAGE_TYPE) e = forward ? e->next : e->prev;
  return e;
}

// The name with another extension (a name block).
std::string with_extension(const std::string& name, const char* ext) {
  // Only the part after the last dot is replaced: "S00012.DAT" with "PNG" gives "S00012.PNG".
  const size_t dot = name.rfind('.');
  return (dot == std::string::npos ? name : name.substr(0, dot)) + "." + ext;
}

// Deletes a file (its letter case as the card has it); true when it was there
// and is gone.
bool remove_file(const std::string& path) {
  char found[U_FILE_NAME_SIZE * 2];
  const char* name = U_FILE_bResolveCardName(path.c_str(), found, sizeof found) ? found : path.c_str();
  const bool gone = std::remove(name) == 0;
  FS_Remove(nullptr);  // the card's writes synced
  return gone;
}

// The recording's data folder is named like its header without the extension: "R00007.DAT" belongs
// to "R00007".
void delete_recording_folder(const std::string& header) {
  const std::string folder = header.substr(0, header.rfind('.'));
  if (TORVEX_DIR* dir = FS_OpenDir(folder.c_str())) {
    while (TORVEX_DIRENT* e = FS_ReadDir(dir)) {
      char name[U_FILE_NAME_SIZE * 4] = {};
      FS_DirEnt2Name(e, name);
      // Passes over "." and ".." and other names starting with a dot. The folder is removed only
      // if it is empty at the end, so anything left inside keeps it on the card.
      if (name[0] == '.') continue;
      remove_file(folder + "/" + name);
    }
    FS_CloseDir(dir);
  }
  ::rmdir(folder.c_str());
}

// Deletes an entry's files; returns TRUE when a ".BMP" file was deleted.
bool delete_files(const ThumbNail_File_Node* e) {
  // The header goes first because the list is built from headers alone: if the deletion is
  // interrupted after this, the next build no longer shows the entry. If the header itself can't
  // be removed, the entry comes back at the next build.
  const std::string header = std::string(e->cFilePath) + e->cFileName;
  remove_file(header);
  if (e->eType == THUMBNAIL_IMAGE_TYPE) {
    remove_file(with_extension(header, "PNG"));
    return remove_file(with_extension(header, "BMP"));
  }
  delete_recording_folder(header);
  return false;
}

void delete_all_of(THUMBNAIL_TYPE type) {
  ThumbNail_File_Node* e = s_pHead;
  while (e != nullptr) {
    // Fetched before the node may be freed below.
    ThumbNail_File_Node* next = e->next;
    if (e->eType == type) {
      delete_files(e);
      unlink_node(e);
    }
    e = next;
  }
  // Once after the loop is enough, as nobody can read positions while the lock is held.
  renumber();
}

}  // namespace

// Scans the cards even when the list is still valid.
void T_MMC_vBuildThumbNailList() {
  Lock lock(s_listMutex);
  build_locked();
}

// Frees nothing and touches no card, so it is cheap once the lock is obtained; the old nodes stay
// until the next build releases them.
void T_MMC_vInvalidateThumbNailList() {
  Lock lock(s_listMutex);
  s_bValid = false;
}

// Reports the flag only and, unlike the queries, never starts a build.
BOOLEAN T_MMC_bThumbNailListValid() {
  Lock lock(s_listMutex);
  return s_bValid ? TRUE : FALSE;
}

U32 T_MMC_u32ThumbNailsInList() {
  Lock lock(s_listMutex);
  ensure_built();
  return s_u32Count;
}

THUMBNAIL_TYPE T_MMC_eFindFirstThumbNail(char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  return answer(s_pHead, pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindFirstThumbNailImage(char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  return answer(image_from(s_pHead, true), pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindLastThumbNail(char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  return answer(tail(), pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindLastThumbNailImage(char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  return answer(image_from(tail(), false), pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindNextThumbNail(const char* pcCurrent, char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  ThumbNail_File_Node* e = find(pcCurrent);
  return answer(e != nullptr ? e->next : nullptr, pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNail(const char* pcCurrent, char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  ThumbNail_File_Node* e = find(pcCurrent);
  return answer(e != nullptr ? e->prev : nullptr, pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindNextThumbNailImage(const char* pcCurrent, char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  ThumbNail_File_Node* e = find(pcCurrent);
  return answer(e != nullptr ? image_from(e->next, true) : nullptr, pcNameOut, pu32Position);
}

THUMBNAIL_TYPE T_MMC_eFindPreviousThumbNailImage(const char* pcCurrent, char* pcNameOut, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  ThumbNail_File_Node* e = find(pcCurrent);
  return answer(e != nullptr ? image_from(e->prev, false) : nullptr, pcNameOut, pu32Position);
}

// Looks up the stored number in the database and searches for the file name made from it, so
// "latest" here doesn't depend on the sort order. Number 42 gives "S00042.DAT" for an image. A
// missing or invalid number, a type other than image or recording, or a file that is no longer
// listed gives THUMBNAIL_NONE.
THUMBNAIL_TYPE T_MMC_eFindLatestThumbnail(char* pcNameOut, THUMBNAIL_TYPE eType, U32* pu32Position) {
  Lock lock(s_listMutex);
  ensure_built();
  ThumbNail_File_Node* found = nullptr;
  if (eType == THUMBNAIL_IMAGE_TYPE || eType == THUMBNAIL_RECORDING_TYPE) {
    const bool image = eType == THUMBNAIL_IMAGE_TYPE;
    U32 number = 0;
    BOOLEAN valid = FALSE;
    if (H_DATABASE_bFetchU32(FOURCC(image ? "SFID" : "SFSR"), &number, &valid, nullptr) != FALSE && valid != FALSE) {
      char want[32];
      std::snprintf(want, sizeof want, image ? "S%05u.DAT" : "R%05u.DAT", static_cast<unsigned>(number));
      for (ThumbNail_File_Node* e = s_pHead; e != nullptr && found == nullptr; e = e->next) {
        // Only the file name is compared, not the folder; if both cards hold the same name, the
        // entry nearer the head is taken.
        if (std::strcmp(e->cFileName, want) == 0) found = e;
      }
    }
  }
  return answer(found, pcNameOut, pu32Position);
}

THUMBNAIL_HEADER_TYPE* T_MMC_pFindThumbNailInListByLocation(U32 u32WaypointIndex) {
  POINT at{0, 0};
  // The position is fetched before the lock is taken, so the hook doesn't run while other tasks
  // wait for the list.
  if (CARD_hooks().getWaypointPosition(u32WaypointIndex, &at) == FALSE) return nullptr;
  Lock lock(s_listMutex);
  ensure_built();
  for (ThumbNail_File_Node* e = s_pHead; e != nullptr; e = e->next) {
    // The position must match exactly in both coordinates; there is no tolerance. The first match
    // from the head is used.
    if (e->eType != THUMBNAIL_IMAGE_TYPE || e->pt.x != at.x || e->pt.y != at.y) continue;
    s_preview = THUMBNAIL_HEADER_TYPE{};
    s_previewData = THUMBNAIL_DATA_FILE{};
    // Both records were just cleared, which also cleared this link, so it must be set again before
    // the loader fills the preview.
    s_preview.snapshot = &s_previewData;
    // The loader takes over and releases the name it gets, so it needs a heap block of its own,
    // not the node's text or a local buffer.
    auto* name = static_cast<char*>(H_MEMORY_pvCalloc(1, U_FILE_NAME_SIZE));
    if (name == nullptr) return nullptr;
    full_name(e, name);
    std::snprintf(s_preview.sName, sizeof s_preview.sName, "%s", "");
    T_MMC_vLoad_Snapshot_Thumbnail(name, &s_preview);  // releases the name
    full_name(e, s_preview.sName);
    s_preview.eType = THUMBNAIL_IMAGE_TYPE;
    return &s_preview;
  }
  return nullptr;
}

// Deletes one entry or all of a type, then reports through a hook and the message layer. The words
// "all images" and "all recordings" also go to the status as its name, where the message layer
// recognises them and picks its own phrases, so the spelling must agree in both places.
void T_MMC_vDeleteImage(const char* pcFileName) {
  const CARD_HOOKS& hooks = CARD_hooks();
  // Shown before the lock is requested, so the message is up even if a running scan delays the
  // deletion.
  T_MMC_vShowStatus(DELETING, nullptr);
  Lock lock(s_listMutex);
  ensure_built();
  const char* name = pcFileName != nullptr ? pcFileName : "";
  if (std::strcmp(name, "all images") == 0) {
    T_MMC_vShowStatus(DELETING, "all images");
    delete_all_of(THUMBNAIL_IMAGE_TYPE);
    hooks.deleteAllComplete();
  } else if (std::strcmp(name, "all recordings") == 0) {
    T_MMC_vShowStatus(DELETING, "all recordings");
    delete_all_of(THUMBNAIL_RECORDING_TYPE);
    hooks.deleteAllComplete();
  } else {
    if (ThumbNail_File_Node* e = find(name)) {
      const bool image = e->eType == THUMBNAIL_IMAGE_TYPE;
      std::string shown = with_extension(e->cFileName, image ? "PNG" : "SON");
      T_MMC_vShowStatus(DELETING, shown.c_str());
      if (delete_files(e)) {
        // `e` is still valid here: delete_files removes files only, and the node is freed by
        // unlink_node below.
        shown = with_extension(e->cFileName, "BMP");
        T_MMC_vShowStatus(DELETING, shown.c_str());
      }
      unlink_node(e);
      renumber();
    }
    // Also called when the name matched no entry, so the requester still gets its completion.
    hooks.deleteComplete();
  }
  // The null name keeps the one shown last. After a snapshot with a BMP the message thus names
  // "S00012.BMP", and after a group deletion the stored words select the group's own phrase.
  T_MMC_vShowStatus(DELETED, nullptr);
}
