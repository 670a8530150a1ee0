/*
 * Keeps 32-bit settings under four-character ids, in memory behind one mutex and on disk in small
 * files that are replaced whole. The first access loads the entry values, their written bits and
 * the list of extra ids; later reads come from memory. H_NVRAM_bWriteFCID changes memory and marks
 * what is dirty, and a write-back must follow to carry it to the files. Sonar and personalization
 * blocks bypass this cache and go straight to their own files. H_NVRAM_eInit makes the next access
 * load afresh, and after a wipe it is what lets saves reach the files again.
 */
#include "runtime/h_nvram.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

#include "runtime/l_utils.h"
#include "runtime/path_map.h"

// The unused places hold NVR_HEADER_END. H_NVRAM_bReadUnitHeaderEntry reports them as no entry,
// and H_NVRAM_bIsHeaderId refuses that value before its search, since the search would otherwise
// find it here.
UNIT_HEADER_CONTROL s_4chHeader[NVR_HEADER_ENTRIES] = {
    {FOURCC("NVER"), FALSE}, {FOURCC("CREV"), FALSE}, {FOURCC("SCFO"), FALSE}, {FOURCC("SMDL"), FALSE},
    {FOURCC("SENB"), FALSE}, {FOURCC("SENU"), FALSE}, {FOURCC("SEDB"), FALSE}, {FOURCC("SEDU"), FALSE},
    {FOURCC("SEIB"), FALSE}, {FOURCC("SEIU"), FALSE}, {FOURCC("SETB"), FALSE}, {FOURCC("SCOM"), FALSE},
    {FOURCC("SSTD"), FALSE}, {FOURCC("SMAC"), FALSE}, {NVR_HEADER_END, FALSE}, {NVR_HEADER_END, FALSE},
    {NVR_HEADER_END, FALSE}, {NVR_HEADER_END, FALSE}, {NVR_HEADER_END, FALSE}, {NVR_HEADER_END, FALSE},
};

namespace {

// Indexed by the NVR_FILE_ constants, so the order must follow them; a swapped pair would send one
// block into the other's file.
constexpr std::array<const char*, NVR_FILE_COUNT> kFileNames = {"sonar.dat", "personal.dat", "nvr_statbit.dat",
                                                                "nvr_entries.dat"};
// Kept out of kFileNames, so the block functions cannot reach it through an index.
constexpr const char* kExtraName = "nvr_extra.dat";
// Appended to the full path, so the temporary file lies in the same directory as its target and
// the rename replaces the target in one step.
constexpr const char* kTempSuffix = ".new";
constexpr std::array<U32, 2> kBlockSizes = {sizeof(SONAR_DATA_BLOCK), sizeof(PERSONALIZATION_DATA_BLOCK)};
// The position here fixes the slot: entry i lives in slot NVR_SLOT_NVER + i. Reordering the ids
// would attach values already stored to the wrong ids.
constexpr std::array<FOURCHARID, 3> special_fcids = {FOURCC("NVER"), FOURCC("CREV"), FOURCC("FFST")};

using ExtraRecord = NVR_EXTRA_RECORD;

// The store in memory, guarded by s_mutex.
std::mutex s_mutex;
// While false, the next ensure_loaded reads the files and overwrites whatever the memory holds.
bool s_loaded = false;
bool s_wiped = false;      // wiped in this run: nothing reaches a file until eInit
bool s_read_only = false;  // a slot file could not be read: none is replaced
// The dirty flags are cleared one by one as each file is replaced, so after a failed save the next
// write-back tries again just what is still missing.
bool s_entries_dirty = false;
bool s_statbits_dirty = false;
bool s_extra_dirty = false;
std::vector<U32> s_entries;  // NVR_ENTRY_SLOTS values
std::array<U32, NVR_STATBIT_WORDS> fcid_statbits{};
std::vector<ExtraRecord> s_extra;  // the ids kept apart, in file order
NVR_STATISTICS s_stats{};
NVR_LOAD_REPORT s_report{};  // of the last load
// Position of the slot walks (next slot to look at).
U32 s_sNext = 0;
// Starts at the first special slot, because this walk covers only the slots behind the base-36
// ones.
U32 s_fNext = NVR_SLOT_NVER;

std::string data_dir() { return L_UTILS_cpGetPathnamePtr(); }
std::string path_of(const char* name) { return data_dir() + "/" + name; }

// Fixes the byte order in the files whatever the host uses: 0x12345678 becomes 78 56 34 12.
void put_le32(U8* p, U32 v) {
  p[0] = static_cast<U8>(v);
  p[1] = static_cast<U8>(v >> 8);
  p[2] = static_cast<U8>(v >> 16);
  p[3] = static_cast<U8>(v >> 24);
}

// A base-36 digit, or -1 for a character the rule cannot represent.
int digit_of(U8 c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return -1;
}

// The inverse of digit_of for 0 to 35: 9 gives '9', 10 gives 'A', 35 gives 'Z'. The caller keeps
// the digit in that range.
char char_of(U32 digit) { return static_cast<char>(digit < 10 ? '0' + digit : 'A' + digit - 10); }

// The first character sits in the low byte. Its top bit is ignored, so 0xD3 counts as 'S' just as
// 0x53 does.
bool is_s_item(FOURCHARID id) { return (id & 0x7F) == 'S'; }

// An 'S' id the base-36 rule cannot place without meeting another id.
bool is_extra_id(FOURCHARID id) {
  if (!is_s_item(id)) return false;
  // With the top bit set the id would land in the slot of its plain twin, because the slot is
  // computed from the other three characters alone.
  if ((id & 0xFF) != 'S') return true;
  // Checks characters two to four; one lower-case letter or blank is enough to send the id to the
  // extra list.
  for (int shift = 8; shift <= 24; shift += 8) {
    if (digit_of(static_cast<U8>(id >> shift)) < 0) return true;
  }
  return false;
}

// Missing and unreadable are kept apart because they lead to opposite behaviour: a missing file
// may be created by a save, an unreadable one blocks the saves of the cached store.
enum class ReadResult { kMissing, kRead, kUnreadable };

ReadResult read_whole(const std::string& path, std::vector<U8>* out) {
  out->clear();
  const int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  // Only ENOENT proves that there is no file. Any other error, such as a denied permission, may
  // hide existing settings.
  if (fd < 0) return errno == ENOENT ? ReadResult::kMissing : ReadResult::kUnreadable;
  U8 buffer[8192];
  for (;;) {
    // A read may deliver less than asked for, so only a result of 0 means the end of the file.
    const ssize_t n = ::read(fd, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      ::close(fd);
      return ReadResult::kUnreadable;
    }
    if (n == 0) break;
    out->insert(out->end(), buffer, buffer + n);
    // Nothing of ours is near this size: stop reading a runaway file.
    if (out->size() > 4u * NVR_ENTRIES_BYTES) break;
  }
  ::close(fd);
  return ReadResult::kRead;
}

bool read_file(const std::string& path, std::vector<U8>* out) { return read_whole(path, out) == ReadResult::kRead; }

// A write may accept only part of the data, hence the loop over the rest. A result of 0 counts as
// failure, otherwise the loop might never end.
bool write_all(int fd, const U8* data, size_t size) {
  while (size > 0) {
    const ssize_t n = ::write(fd, data, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data += n;
    size -= static_cast<size_t>(n);
  }
  return true;
}

// A rename or unlink changes the directory, not the file, so the directory needs its own fsync
// before the change can be relied on after a power cut.
bool sync_directory() {
  const int fd = ::open(data_dir().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (fd < 0) return false;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Replaces the file whole: a temporary file, forced to storage, renamed over
// the old one. The old file stays intact until the rename.
bool replace_file(const char* name, const U8* data, size_t size) {
  const std::string path = path_of(name);
  const std::string temp = path + kTempSuffix;
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0666);
  if (fd < 0) return false;
  // The data must be on storage before the rename; otherwise a power cut could leave the final
  // name pointing at an incomplete file.
  bool ok = write_all(fd, data, size) && ::fsync(fd) == 0;
  // The close stands first in the expression so that the descriptor is released even when the
  // write has failed, while a close error still fails the save.
  ok = (::close(fd) == 0) && ok;
  if (!ok || ::rename(temp.c_str(), path.c_str()) != 0) {
    ::unlink(temp.c_str());
    return false;
  }
  // The new name is not yet durable at this point; callers follow up with sync_directory.
  ++s_stats.u32FilesReplaced;
  return true;
}

bool sync_existing(const char* name) {
  const int fd = ::open(path_of(name).c_str(), O_RDONLY | O_CLOEXEC);
  // A file that does not exist has nothing to force out and counts as success.
  if (fd < 0) return errno == ENOENT;
  const bool ok = ::fsync(fd) == 0;
  ::close(fd);
  return ok;
}

// Slot 70, for example, is bit 6 of word 2. The caller makes sure that the slot is below
// NVR_ENTRY_SLOTS.
bool bit_set(U32 slot) { return (fcid_statbits[slot / 32] >> (slot % 32)) & 1u; }

// The result points into the vector, which must therefore outlive it unchanged. The flag tells an
// empty file from a missing one, as both have size 0.
NVR_FILE_BYTES file_bytes(const std::vector<U8>& bytes, bool present) {
  return NVR_FILE_BYTES{bytes.data(), bytes.size(), present ? TRUE : FALSE};
}

// Reads the three slot files and takes what the loader kept; a damaged store
// gets its one log line, and its damaged files are replaced at the next save.
void ensure_loaded() {
  // The caller holds s_mutex. Every access to the cached values passes here first, since s_entries
  // has no elements before the first load.
  if (s_loaded) return;
  std::vector<U8> statbit;
  std::vector<U8> entries;
  std::vector<U8> extra;
  const ReadResult results[] = {read_whole(path_of(kFileNames[NVR_FILE_STATBIT]), &statbit),
                                read_whole(path_of(kFileNames[NVR_FILE_ENTRIES]), &entries),
                                read_whole(path_of(kExtraName), &extra)};
  // A file that exists but cannot be read is not damaged: this run leaves
  // the files alone rather than replace them with less than they hold.
  s_read_only = false;
  for (const ReadResult r : results) s_read_only = s_read_only || r == ReadResult::kUnreadable;
  if (s_read_only) log_me("NVRAM: a settings file cannot be read: nothing is saved in this run");
  const bool has_statbit = results[0] != ReadResult::kMissing;
  const bool has_entries = results[1] != ReadResult::kMissing;
  const bool has_extra = results[2] != ReadResult::kMissing;
  NVR_LOADED_STORE store;
  H_NVRAM_vLoadStore(file_bytes(statbit, has_statbit), file_bytes(entries, has_entries), file_bytes(extra, has_extra),
                     &store);
  s_entries = std::move(store.entries);
  fcid_statbits = store.statbits;
  s_extra = std::move(store.extra);
  s_report = std::move(store.report);
  // The loader's wish for a rewrite only becomes a dirty flag; loading itself writes no file.
  s_statbits_dirty = s_report.bRewriteStatbit == TRUE;
  s_entries_dirty = s_report.bRewriteEntries == TRUE;
  s_extra_dirty = s_report.bRewriteExtra == TRUE;
  if (s_report.bDamaged) {
    char line[256];
    H_NVRAM_vDescribeDamage(s_report, line, sizeof line);
    log_me("%s", line);
  }
  s_loaded = true;
}

// Writes the changed files: values first, bits last (a bit is only ever set
// for a value already in its file).
bool commit_locked() {
  // After a wipe a save reports success without writing, so that late savers neither bring the old
  // settings back nor see an error.
  if (s_wiped) return true;
  if (s_read_only) return false;
  bool ok = true;
  if (s_entries_dirty) {
    std::vector<U8> bytes(NVR_ENTRIES_BYTES);
    // The file is a plain array: the value of slot s starts at byte 4 * s.
    for (U32 s = 0; s < NVR_ENTRY_SLOTS; ++s) put_le32(&bytes[4 * s], s_entries[s]);
    if (replace_file(kFileNames[NVR_FILE_ENTRIES], bytes.data(), bytes.size())) {
      s_entries_dirty = false;
    } else {
      ok = false;
    }
  }
  if (s_extra_dirty) {
    // Each record takes 8 bytes, the id and then the value. An empty list produces an empty file.
    std::vector<U8> bytes(8 * s_extra.size());
    for (size_t r = 0; r < s_extra.size(); ++r) {
      put_le32(&bytes[8 * r], s_extra[r].id);
      put_le32(&bytes[8 * r + 4], s_extra[r].value);
    }
    if (replace_file(kExtraName, bytes.data(), bytes.size())) {
      s_extra_dirty = false;
    } else {
      ok = false;
    }
  }
  // Bits only after their values are durable.
  if (s_statbits_dirty && ok) {
    std::array<U8, NVR_STATBIT_BYTES> bytes{};
    for (U32 w = 0; w < NVR_STATBIT_WORDS; ++w) put_le32(&bytes[4 * w], fcid_statbits[w]);
    if (replace_file(kFileNames[NVR_FILE_STATBIT], bytes.data(), bytes.size())) {
      s_statbits_dirty = false;
    } else {
      ok = false;
    }
  }
  // The sync comes first in the expression so that it also runs after a partial failure and
  // secures the files that were replaced.
  return sync_directory() && ok;
}

bool read_slot_locked(U32 slot, NVR_ENTRY* entry) {
  ensure_loaded();
  // The bit, not the value, tells whether a slot was ever written, so a stored 0 differs from no
  // entry. On failure the entry is left untouched.
  if (slot >= NVR_ENTRY_SLOTS || !bit_set(slot)) return false;
  entry->id = H_NVRAM_IdOfSlot(slot);
  entry->data = DB_U32(s_entries[slot]);
  return true;
}

// The caller holds s_mutex. On a miss both id and data become 0xFFFFFFFF, so the caller's id is
// lost and must be set again before another try.
bool get_by_id_locked(NVR_ENTRY* entry) {
  const FOURCHARID id = entry->id;
  if (is_extra_id(id)) {
    ensure_loaded();
    for (const ExtraRecord& r : s_extra) {
      if (r.id == id) {
        entry->data = DB_U32(r.value);
        return true;
      }
    }
  } else {
    const S32 slot = H_NVRAM_s32Slot(id);
    if (slot >= 0 && read_slot_locked(static_cast<U32>(slot), entry)) return true;
  }
  entry->id = 0xFFFFFFFFu;
  entry->data = DB_U32(0xFFFFFFFFu);
  return false;
}

// The next set bit from `from` up to (not including) `end`, or `end`.
U32 next_written(U32 from, U32 end) {
  for (U32 s = from; s < end; ++s) {
    if (fcid_statbits[s / 32] == 0) {
      // Goes to the last slot of the word and lets the loop's increment enter the next one: from
      // slot 40 to 63, then 64.
      s = (s / 32) * 32 + 31;  // skip the empty word
      continue;
    }
    if (bit_set(s)) return s;
  }
  return end;
}

// Reads the file on every call, as these blocks are not cached. A missing or unreadable file fails
// without a log line; only a rejected content is logged.
bool block_read(U32 index, U8* data, U32 size) {
  std::vector<U8> bytes;
  if (!read_file(path_of(kFileNames[index]), &bytes)) return false;
  // An empty file copies nothing (its buffer may be null).
  if (!H_NVRAM_bBlockFromBytes(file_bytes(bytes, true), data, size)) {
    log_me("NVRAM: %s damaged (%zu bytes, %u wanted)", kFileNames[index], bytes.size(), size);
    return false;
  }
  return true;
}

bool make_directory(const std::string& path) {
  // Every missing parent first; 0777 less the umask, so the folders can be
  // entered.
  for (size_t pos = 1; pos <= path.size(); ++pos) {
    // For "/a/b" this creates "/a" and then "/a/b". Starting at position 1 keeps the leading slash
    // from yielding an empty name.
    if (pos == path.size() || path[pos] == '/') {
      const std::string part = path.substr(0, pos);
      // An existing name passes even if it is no directory; H_NVRAM_eInit checks that for the data
      // directory afterwards.
      if (::mkdir(part.c_str(), 0777) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

void make_directories() {
  make_directory(data_dir());
  make_directory(path_map::map("/tmp/torvex"));
}

}  // namespace

BOOLEAN H_NVRAM_bIsHeaderId(FOURCHARID id) {
  if (id == NVR_HEADER_END) return FALSE;
  for (const UNIT_HEADER_CONTROL& h : s_4chHeader) {
    if (h.id == id) return TRUE;
  }
  return FALSE;
}

// Maps an id to its slot, or to -1 when it has none. The three characters after 'S' are read as a
// base-36 number: for S, E, N, B the digits are 14, 23 and 11, giving 14 * 1296 + 23 * 36 + 11 =
// 18983. The special ids do not follow this rule and are looked up first.
S32 H_NVRAM_s32Slot(FOURCHARID id) {
  for (U32 i = 0; i < special_fcids.size(); ++i) {
    if (special_fcids[i] == id) return static_cast<S32>(NVR_SLOT_NVER + i);
  }
  if (!is_s_item(id) || is_extra_id(id)) return -1;
  const int d1 = digit_of(static_cast<U8>(id >> 8));
  const int d2 = digit_of(static_cast<U8>(id >> 16));
  const int d3 = digit_of(static_cast<U8>(id >> 24));
  return d1 * 1296 + d2 * 36 + d3;
}

// Reverses H_NVRAM_s32Slot: 18983 / 1296 = 14 (E), 18983 / 36 % 36 = 23 (N), 18983 % 36 = 11 (B).
// A slot past the end gives 0xFFFFFFFF.
FOURCHARID H_NVRAM_IdOfSlot(U32 slot) {
  if (slot >= NVR_SLOT_NVER) {
    return slot < NVR_ENTRY_SLOTS ? special_fcids[slot - NVR_SLOT_NVER] : 0xFFFFFFFFu;
  }
  return MAKE_FOURCHARID('S', char_of(slot / 1296), char_of((slot / 36) % 36), char_of(slot % 36));
}

// Prepares the directories and judges the store by its bits file, without loading anything.
// Changes not yet written back are dropped, because the next access loads from the files again.
NVR_STATE H_NVRAM_eInit() {
  std::lock_guard<std::mutex> lock(s_mutex);
  make_directories();
  struct stat st {};
  // Leaves before the state below is reset, so a failure here does not lift an earlier wipe.
  if (::stat(data_dir().c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return STATE_HARDWARE_FAILURE;
  // Temporary files of a save that was cut short: the files they were to
  // replace are intact.
  for (const char* name : {kFileNames[0], kFileNames[1], kFileNames[2], kFileNames[3], kExtraName}) {
    ::unlink((path_of(name) + kTempSuffix).c_str());
  }
  s_loaded = false;
  s_wiped = false;
  s_sNext = 0;
  s_fNext = NVR_SLOT_NVER;
  const std::string statbit = path_of(kFileNames[NVR_FILE_STATBIT]);
  // The bits are the last file of a save, so a missing or empty one means that no first save was
  // completed.
  if (::stat(statbit.c_str(), &st) != 0 || st.st_size == 0) return STATE_VIRGIN;
  return STATE_ACTIVE;
}

// Changes memory only. TRUE means that the value was accepted, not that it is in a file; that
// takes a write-back.
BOOLEAN H_NVRAM_bWriteFCID(const NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  ensure_loaded();
  const U32 value = entry->data.u32Val;
  if (is_extra_id(entry->id)) {
    for (ExtraRecord& r : s_extra) {
      if (r.id == entry->id) {
        // An unchanged value does not mark the list dirty, which spares a needless file
        // replacement.
        if (r.value != value) s_extra_dirty = true;
        r.value = value;
        return TRUE;
      }
    }
    // Only new ids meet this limit; one already in the list was updated above even when the list
    // is full.
    if (s_extra.size() >= NVR_EXTRA_MAX) {
      log_me("NVRAM: no room for %s", FOURCHARID_Name(entry->id).text);
      return FALSE;
    }
    s_extra.push_back(ExtraRecord{entry->id, value});
    s_extra_dirty = true;
    return TRUE;
  }
  const S32 slot = H_NVRAM_s32Slot(entry->id);
  if (slot < 0) return FALSE;
  const U32 s = static_cast<U32>(slot);
  if (s_entries[s] != value) {
    s_entries[s] = value;
    s_entries_dirty = true;
  }
  // Independent of the value test: a first write that equals what the slot already holds changes
  // no value but must still set the bit.
  if (!bit_set(s)) {
    fcid_statbits[s / 32] |= 1u << (s % 32);
    s_statbits_dirty = true;
  }
  return TRUE;
}

BOOLEAN H_NVRAM_bGetItemByID(NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  const FOURCHARID id = entry->id;
  // Ids outside these groups are refused with the entry unchanged, whereas a permitted id that is
  // not stored comes back as 0xFFFFFFFF.
  const bool storable = is_s_item(id) || (id & 0xFF) == 'F' || H_NVRAM_bIsHeaderId(id);
  if (!storable) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  return get_by_id_locked(entry) ? TRUE : FALSE;
}

BOOLEAN H_NVRAM_bGetItemByNumber(U32 slot, NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  return read_slot_locked(slot, entry) ? TRUE : FALSE;
}

BOOLEAN H_NVRAM_bReadUnitHeaderEntry(U32 index, NVR_ENTRY* entry) {
  if (entry == nullptr || index >= NVR_HEADER_ENTRIES) return FALSE;
  if (s_4chHeader[index].id == NVR_HEADER_END) {
    entry->id = 0xFFFFFFFFu;
    return FALSE;
  }
  entry->id = s_4chHeader[index].id;
  // Called without holding s_mutex, because H_NVRAM_bGetItemByID locks it itself and a std::mutex
  // must not be locked twice by one thread.
  return H_NVRAM_bGetItemByID(entry);
}

// Delivers the next written 'S' entry per call. The index matters only when it is 0, which
// restarts the walk; any other value continues from s_sNext. That position is shared, so two
// callers walking at the same time would take entries from each other.
BOOLEAN H_NVRAM_bReadSEntry(U32 index, NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  ensure_loaded();
  if (index == 0) s_sNext = 0;
  if (s_sNext < NVR_S_SLOTS) {
    const U32 s = next_written(s_sNext, NVR_S_SLOTS);
    if (s < NVR_S_SLOTS) {
      s_sNext = s + 1;
      return read_slot_locked(s, entry) ? TRUE : FALSE;
    }
    // From here on the position counts extra records: NVR_S_SLOTS + 2 stands for s_extra[2].
    s_sNext = NVR_S_SLOTS;
  }
  // Then the ids kept apart, in file order.
  const U32 r = s_sNext - NVR_S_SLOTS;
  if (r >= s_extra.size()) return FALSE;
  ++s_sNext;
  entry->id = s_extra[r].id;
  entry->data = DB_U32(s_extra[r].value);
  return TRUE;
}

// The same kind of walk over the special slots, with its own position, so it can be interleaved
// with H_NVRAM_bReadSEntry. Index 0 restarts it.
BOOLEAN H_NVRAM_bReadFEntry(U32 index, NVR_ENTRY* entry) {
  if (entry == nullptr) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  ensure_loaded();
  if (index == 0) s_fNext = NVR_SLOT_NVER;
  const U32 s = next_written(s_fNext, NVR_ENTRY_SLOTS);
  if (s >= NVR_ENTRY_SLOTS) {
    s_fNext = NVR_ENTRY_SLOTS;
    return FALSE;
  }
  s_fNext = s + 1;
  return read_slot_locked(s, entry) ? TRUE : FALSE;
}

BOOLEAN H_NVRAM_bFlashWriteBack() {
  std::lock_guard<std::mutex> lock(s_mutex);
  if (s_wiped) return TRUE;
  if (s_loaded && (s_entries_dirty || s_statbits_dirty || s_extra_dirty)) {
    return commit_locked() ? TRUE : FALSE;
  }
  // Nothing changed: force what is there.
  ++s_stats.u32Syncs;
  // Files that do not exist pass, so an untouched new store succeeds. The chain stops at the first
  // file that cannot be synced.
  const bool ok = sync_existing(kFileNames[NVR_FILE_ENTRIES]) && sync_existing(kFileNames[NVR_FILE_STATBIT]) &&
                  sync_existing(kExtraName);
  return ok ? TRUE : FALSE;
}

void H_NVRAM_vFlashWriteBack() {
  if (!H_NVRAM_bFlashWriteBack()) log_me("NVRAM: write-back failed, errno %d", errno);
}

// The bits and entries come from memory and so include changes not yet saved; the other two blocks
// come from their files.
BOOLEAN H_NVRAM_bReadBlock(U32 index, void* data, U32 size) {
  if (data == nullptr || index >= NVR_FILE_COUNT) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  auto* out = static_cast<U8*>(data);
  if (index == NVR_FILE_STATBIT || index == NVR_FILE_ENTRIES) {
    ensure_loaded();
    const U32 words = index == NVR_FILE_STATBIT ? NVR_STATBIT_WORDS : NVR_ENTRY_SLOTS;
    // A shorter read is allowed and yields the beginning of the block; a longer one would run past
    // the array.
    if (size > words * 4) return FALSE;
    for (U32 i = 0; i < size; ++i) {
      const U32 word = index == NVR_FILE_STATBIT ? fcid_statbits[i / 4] : s_entries[i / 4];
      // Yields the same low-byte-first order as the file. Byte 5, for example, is bits 8 to 15 of
      // word 1.
      out[i] = static_cast<U8>(word >> (8 * (i % 4)));
    }
    return TRUE;
  }
  return block_read(index, out, size) ? TRUE : FALSE;
}

// Overlays the first `size` bytes of a cached block and saves at once, together with everything
// else that is dirty. When the save fails, the new bytes remain in memory and are still marked
// dirty.
BOOLEAN H_NVRAM_bWriteBlock(U32 index, const void* data, U32 size) {
  if (data == nullptr || index >= NVR_FILE_COUNT) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  const auto* in = static_cast<const U8*>(data);
  if (index == NVR_FILE_STATBIT || index == NVR_FILE_ENTRIES) {
    ensure_loaded();
    const U32 words = index == NVR_FILE_STATBIT ? NVR_STATBIT_WORDS : NVR_ENTRY_SLOTS;
    if (size > words * 4) return FALSE;
    for (U32 i = 0; i < size; ++i) {
      U32& word = index == NVR_FILE_STATBIT ? fcid_statbits[i / 4] : s_entries[i / 4];
      const U32 shift = 8 * (i % 4);
      // Clears one byte of the word and fills it in, leaving its neighbours alone: i = 6 touches
      // only bits 16 to 23 of word 1. A size that is no multiple of 4 therefore works too.
      word = (word & ~(0xFFu << shift)) | (static_cast<U32>(in[i]) << shift);
    }
    (index == NVR_FILE_STATBIT ? s_statbits_dirty : s_entries_dirty) = true;
    return commit_locked() ? TRUE : FALSE;
  }
  if (s_wiped) return TRUE;
  return replace_file(kFileNames[index], in, size) && sync_directory() ? TRUE : FALSE;
}

// Reads into a byte buffer first, so the caller's block keeps its content when the read fails.
BOOLEAN H_NVRAM_bReadSonarData(SONAR_DATA_BLOCK* block) {
  if (block == nullptr) return FALSE;
  std::array<U8, sizeof(SONAR_DATA_BLOCK)> bytes{};
  if (!H_NVRAM_bReadBlock(NVR_FILE_SONAR, bytes.data(), kBlockSizes[0])) return FALSE;
  for (size_t i = 0; i < std::size(block->au16Words); ++i) {
    // Low byte first whatever the host's order: 34 12 becomes 0x1234.
    block->au16Words[i] = static_cast<U16>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return TRUE;
}

BOOLEAN H_NVRAM_bWriteSonarData(const SONAR_DATA_BLOCK* block) {
  if (block == nullptr) return FALSE;
  std::array<U8, sizeof(SONAR_DATA_BLOCK)> bytes{};
  for (size_t i = 0; i < std::size(block->au16Words); ++i) {
    // Must mirror the byte order of H_NVRAM_bReadSonarData, or stored words would come back with
    // their bytes swapped.
    bytes[2 * i] = static_cast<U8>(block->au16Words[i]);
    bytes[2 * i + 1] = static_cast<U8>(block->au16Words[i] >> 8);
  }
  return H_NVRAM_bWriteBlock(NVR_FILE_SONAR, bytes.data(), kBlockSizes[0]);
}

BOOLEAN H_NVRAM_bReadPersonalizationData(PERSONALIZATION_DATA_BLOCK* block) {
  if (block == nullptr) return FALSE;
  std::array<U8, sizeof(PERSONALIZATION_DATA_BLOCK)> bytes{};
  if (!H_NVRAM_bReadBlock(NVR_FILE_PERSONAL, bytes.data(), kBlockSizes[1])) return FALSE;
  for (size_t i = 0; i < std::size(block->au16Words); ++i) {
    block->au16Words[i] = static_cast<U16>(bytes[2 * i] | (bytes[2 * i + 1] << 8));
  }
  return TRUE;
}

// Splits the words low byte first, as H_NVRAM_bReadPersonalizationData joins them. The block goes
// to its file at once, with no write-back needed.
BOOLEAN H_NVRAM_bWritePersonalizationData(const PERSONALIZATION_DATA_BLOCK* block) {
  if (block == nullptr) return FALSE;
  std::array<U8, sizeof(PERSONALIZATION_DATA_BLOCK)> bytes{};
  for (size_t i = 0; i < std::size(block->au16Words); ++i) {
    bytes[2 * i] = static_cast<U8>(block->au16Words[i]);
    bytes[2 * i + 1] = static_cast<U8>(block->au16Words[i] >> 8);
  }
  return H_NVRAM_bWriteBlock(NVR_FILE_PERSONAL, bytes.data(), kBlockSizes[1]);
}

// Deletes the files only when both codes match, which keeps a stray call from erasing the
// settings. Values already loaded stay readable in memory until H_NVRAM_eInit.
BOOLEAN H_NVRAM_bScratchNVR(U32 code1, U32 code2) {
  if (code1 != NVR_SCRATCH_CODE1 || code2 != NVR_SCRATCH_CODE2) return FALSE;
  std::lock_guard<std::mutex> lock(s_mutex);
  // The bits first: a cut here leaves a virgin store, never bits without values.
  for (const char* name : {kFileNames[NVR_FILE_STATBIT], kFileNames[NVR_FILE_ENTRIES], kExtraName,
                           kFileNames[NVR_FILE_SONAR], kFileNames[NVR_FILE_PERSONAL]}) {
    ::unlink(path_of(name).c_str());
  }
  sync_directory();
  make_directories();
  // Without this flag, the next write-back of dirty values would recreate the files just removed.
  s_wiped = true;
  return TRUE;
}

void H_NVRAM_vVersionChangeFindAndSave(FOURCHARID id) {
  NVR_ENTRY entry{id, DB_U32(0)};
  // The lock is already released when the database is called, so an update that leads back into
  // this store does not deadlock. An id that is not stored causes no update.
  if (H_NVRAM_bGetItemByID(&entry)) H_DATABASE_bUpdateValue(id, entry.data, P_NORMAL);
}

// Loads first if necessary, so the report is valid even as the very first call. The caller gets a
// copy and needs no lock to read it.
NVR_LOAD_REPORT H_NVRAM_sLoadReport() {
  std::lock_guard<std::mutex> lock(s_mutex);
  ensure_loaded();
  return s_report;
}

BOOLEAN H_NVRAM_bLostToDamage(FOURCHARID id) {
  std::lock_guard<std::mutex> lock(s_mutex);
  ensure_loaded();
  return std::find(s_report.lost.begin(), s_report.lost.end(), id) != s_report.lost.end() ? TRUE : FALSE;
}

// Does not trigger a load. The counters run on across H_NVRAM_eInit and are cleared only by
// H_NVRAM_vResetForTests.
NVR_STATISTICS H_NVRAM_sStatistics() {
  std::lock_guard<std::mutex> lock(s_mutex);
  return s_stats;
}

// Forgets the memory state without saving it and leaves the files alone, so the next access loads
// them as a fresh start would.
void H_NVRAM_vResetForTests() {
  std::lock_guard<std::mutex> lock(s_mutex);
  s_loaded = false;
  s_wiped = false;
  s_entries.clear();
  fcid_statbits.fill(0);
  s_extra.clear();
  s_report = {};
  s_entries_dirty = s_statbits_dirty = s_extra_dirty = false;
  s_stats = {};
  s_sNext = 0;
  s_fNext = NVR_SLOT_NVER;
  for (UNIT_HEADER_CONTROL& h : s_4chHeader) h.bRegistered = FALSE;
}
