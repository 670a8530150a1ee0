/*
 * Puts a read cache between the card readers and the C streams, so that repeating an earlier read
 * costs a memory copy instead of a disk access. Opening a file through the cache finds or makes
 * its slot in a name table and makes it current; seeking then moves only the slot's position, and
 * the read resolves that position against the cached blocks or the stream. Slot numbers tie the
 * name table, the positions and the read index together, so the table and the cache are emptied in
 * step. Closing a file leaves its name and blocks in place for the next open. All of this is
 * unguarded global state, with one current file at a time.
 */
#include "lakechart/cl_fileio.h"

#include <cctype>
#include <cstdint>
#include <climits>
#include <cstring>

#include "lakechart/cl_globals.h"
#include "lakechart/cl_heap.h"
#include "runtime/h_tick.h"
#include "runtime/ls_fs.h"

// Not constant: a failed allocation in InitReadBuffer sets it to 0, and db_fopen2 then opens plain
// streams.
int READ_BUFFER_SIZE = 1048576;

int* pReadBufferIndex = nullptr;
char* pReadBuffer = nullptr;
int nInBuffer = 0;
int ReadBufferLength = 0;

char OpenedFiles[MAX_OPENED_FILES + 1][FILE_KEY_LENGTH] = {};
int NumOpenedFiles = 0;
int FilePos[MAX_OPENED_FILES + 1] = {};
int FileLength[MAX_OPENED_FILES + 1] = {};
int CurrentOpenFile = -1;

long long numopen = 0;
int nOpenFiles = 0;
char openFile[128] = {};
int maxopentime = 0;
long long numseek = 0;
int maxseektime = 0;
long long numreads = 0;
long long totread = 0;
long long totreadtime = 0;
long long actualRead = 0;
long long readloc[READ_CATEGORIES] = {};
long long readtim[READ_CATEGORIES] = {};
long long filecnt[MAX_OPENED_FILES + 1] = {};
long long filetim[MAX_OPENED_FILES + 1] = {};
long long BufferReadBytes = 0;
long long BufferRepeatBytes = 0;
int ord[SLOWEST_FILES] = {};

namespace {

// The index is 1024 entries of five ints.
constexpr int kIndexBytes = READ_INDEX_ENTRIES * READ_INDEX_FIELDS * static_cast<int>(sizeof(int));
static_assert(kIndexBytes == 20480);

// kAsked and kRead differ when the file ends inside a read: 84 bytes asked for 40 before the end
// store 84 and 40. The lookup compares kAsked, the copy uses kRead.
enum IndexField { kSlot = 0, kOffset = 1, kAsked = 2, kRead = 3, kWhere = 4 };

// The buffers are taken on the first buffered open after a reset.
bool s_bFirstUse = true;
// The heap the buffers came from: after the heap was released (and perhaps
// the same block installed again) they are forgotten, never given back.
std::uint32_t s_u32BufferHeap = 0;

int* entry(int i) { return pReadBufferIndex + i * READ_INDEX_FIELDS; }

// The generation test keeps reads away from buffers whose heap has been released, even though the
// pointers are still non-null.
bool cache_on() {
  return READ_BUFFER_SIZE > 0 && pReadBufferIndex != nullptr && pReadBuffer != nullptr &&
         s_u32BufferHeap == clheap::heapGeneration;
}

// Accepts 0 to 32, because the per-slot arrays hold one element more than the 32 names.
bool valid_slot(int slot) { return slot >= 0 && slot <= MAX_OPENED_FILES; }

void drop_cache() {
  nInBuffer = 0;
  ReadBufferLength = 0;
}

// Only the name of `slot` stays, moved to slot 0 at position `pos`; with no
// such slot or no names, none stays. A current file other than it is no
// longer current.
void keep_only(int slot, int pos) {
  if (valid_slot(slot) && slot < NumOpenedFiles) {
    if (slot != 0) {
      std::memcpy(OpenedFiles[0], OpenedFiles[slot], FILE_KEY_LENGTH);
      FileLength[0] = FileLength[slot];
    }
    FilePos[0] = pos;
    NumOpenedFiles = 1;
    // The current slot number has to follow the name to slot 0, or later seeks and reads would use
    // the position of a dropped slot.
    CurrentOpenFile = CurrentOpenFile == slot ? 0 : -1;
  } else {
    NumOpenedFiles = 0;
    CurrentOpenFile = -1;
  }
}

// Memory goes back only to the heap generation it came from; the pointers are cleared in either
// case.
void free_buffers() {
  if (clheap::heap != nullptr && s_u32BufferHeap == clheap::heapGeneration) {
    if (pReadBufferIndex != nullptr) cl_free(pReadBufferIndex);
    if (pReadBuffer != nullptr) cl_free(pReadBuffer);
  }
  pReadBufferIndex = nullptr;
  pReadBuffer = nullptr;
}

// A read of the stream at a slot's position, past the cache.
int plain_read_at(FILE* f, int slot, int len, void* buf) {
  // Seeks before each read because db_fseek never moves the stream of a buffered file. A short
  // read advances the position by the bytes it really got.
  if (std::fseek(f, FilePos[slot], SEEK_SET) != 0) return -1;
  const int got = static_cast<int>(std::fread(buf, 1, static_cast<size_t>(len), f));
  if (got > 0) FilePos[slot] += got;
  return got;
}

int clamp_int(long v) {
  if (v > INT_MAX) return INT_MAX;
  if (v < INT_MIN) return INT_MIN;
  return static_cast<int>(v);
}

}  // namespace

int GetClockTicks() { return Dbug != 0 ? static_cast<int>(H_TICK_u32ReadFreeRunningTimerInMilliSeconds()) : 0; }

int GetClockTicksSince(int t0) {
  // Unsigned subtraction survives the wrap: from 0xFFFFFFF0 to 0x10 gives 32.
  return static_cast<int>(static_cast<unsigned>(GetClockTicks()) - static_cast<unsigned>(t0));
}

void SCFTrace(const char*, ...) {}
void SCFErrorTrace(const char*, ...) {}

// For example "maps\Depth12345.bin" gives "\depth123". Folder and extension are lost, so files
// used together must differ within the first eight characters after the separator.
void FileKeyOf(const char* path, char* key) {
  const char* start = std::strrchr(path, '\\');
  if (start == nullptr) start = std::strrchr(path, '/');
  if (start == nullptr) start = path;
  const char* dot = std::strrchr(start, '.');
  size_t length = dot != nullptr ? static_cast<size_t>(dot - start) : std::strlen(start);
  if (length > FILE_KEY_LENGTH - 1) length = FILE_KEY_LENGTH - 1;
  for (size_t i = 0; i < length; ++i) key[i] = static_cast<char>(std::tolower(static_cast<unsigned char>(start[i])));
  key[length] = '\0';
}

FILE* db_fopen(const char* path, const char* mode) {
  const int t0 = GetClockTicks();
  FILE* f = std::fopen(path, mode);
  if (f != nullptr) {
    ++nOpenFiles;
    std::snprintf(openFile, sizeof openFile, "%s", path);
  }
  const int elapsed = GetClockTicksSince(t0);
  if (elapsed > maxopentime) maxopentime = elapsed;
  ++numopen;
  return f;
}

FILE* db_fopen2(char* path, const char* mode) {
  InitReadBuffer(0);
  if (READ_BUFFER_SIZE == 0) return db_fopen(path, mode);

  char key[FILE_KEY_LENGTH];
  FileKeyOf(path, key);
  int slot = -1;
  for (int i = 0; i < NumOpenedFiles; ++i) {
    if (std::strcmp(OpenedFiles[i], key) == 0) {
      slot = i;
      break;
    }
  }
  if (slot >= 0) {
    // A position of −1 was left by an earlier failed open, which spares another attempt on the
    // disk.
    if (FilePos[slot] < 0) return nullptr;  // known to be missing
  } else if (NumOpenedFiles >= MAX_OPENED_FILES) {
    // The 33rd name starts the table again at slot 0. The blocks must go too, since their slot
    // numbers refer to the old names.
    drop_cache();
    slot = 0;
    NumOpenedFiles = 1;
  } else {
    slot = NumOpenedFiles++;
    for (int i = 0; i < nInBuffer; ++i) {
      // No lookup uses slot −1, so an entry marked this way can't serve bytes of another file to
      // the new name.
      if (entry(i)[kSlot] == slot) entry(i)[kSlot] = -1;
    }
  }
  std::memcpy(OpenedFiles[slot], key, FILE_KEY_LENGTH);
  FileLength[slot] = 0;

  FILE* f = db_fopen(path, mode);
  if (f == nullptr) {
    FilePos[slot] = -1;
    CurrentOpenFile = -1;
    return nullptr;
  }
  // Reopening a known name rewinds it but keeps its slot, so blocks cached before the last close
  // still match. This relies on the file's contents not changing in between.
  FilePos[slot] = 0;
  long length = -1;
  // The length is measured once here because db_fseek needs it for SEEK_END without touching the
  // stream.
  if (std::fseek(f, 0, SEEK_END) != 0 || (length = std::ftell(f)) < 0 || std::fseek(f, 0, SEEK_SET) != 0) {
    db_fclose(f);
    return nullptr;
  }
  FileLength[slot] = clamp_int(length);
  CurrentOpenFile = slot;
  return f;
}

FILE* db_fopen2rb(char* path) { return db_fopen2(path, "rb"); }

int db_fseek(FILE* f, long offset, int whence) {
  if (CurrentOpenFile < 0) {
    const int t0 = GetClockTicks();
    const int result = f != nullptr ? std::fseek(f, offset, whence) : -1;
    const int elapsed = GetClockTicksSince(t0);
    if (elapsed > maxseektime) maxseektime = elapsed;
    ++numseek;
    return result;
  }
  if (whence == SEEK_SET) {
    FilePos[CurrentOpenFile] = clamp_int(offset);
  } else if (whence == SEEK_END) {
    // With a length of 5000, an offset of −20 gives position 4980.
    FilePos[CurrentOpenFile] = clamp_int(offset + FileLength[CurrentOpenFile]);
  }
  return 0;
}

long db_ftell(FILE* f) {
  if (CurrentOpenFile >= 0) return FilePos[CurrentOpenFile];
  return f != nullptr ? std::ftell(f) : -1;
}

int db_fread(void* buf, int category, int len, FILE* f) {
  const bool counted = category >= 0 && category < READ_CATEGORIES;
  if (counted) ++readloc[category];
  // Taken before the read, which may renumber the slots.
  const int slot = CurrentOpenFile;
  const int t0 = GetClockTicks();
  const int got = BufferedRead(f, slot, len, buf);
  ++numreads;
  // Counts the bytes asked for, even when fewer arrive; actualRead counts those that BufferedRead
  // adds to the cache.
  if (len > 0) totread += len;
  const int elapsed = GetClockTicksSince(t0);
  totreadtime += elapsed;
  if (counted) readtim[category] += elapsed;
  if (valid_slot(slot)) {
    // A drop of the cache may have moved the current file to slot 0.
    const int now = CurrentOpenFile >= 0 ? CurrentOpenFile : slot;
    filetim[now] += elapsed;
    if (len > 0) filecnt[now] += len;
  }
  return got;
}

int db_fread2(void* buf, int category, int len, FILE* f, int buffered) {
  if (buffered != 0) return db_fread(buf, category, len, f) > 0 ? 1 : 0;
  if (f == nullptr || len <= 0) return 0;
  // Reads at the stream's own position and leaves FilePos alone, so a later buffered read doesn't
  // continue from here.
  return std::fread(buf, 1, static_cast<size_t>(len), f) > 0 ? 1 : 0;
}

int db_fclose(FILE* f) {
  openFile[0] = '\0';
  CurrentOpenFile = -1;
  if (f == nullptr) return EOF;
  --nOpenFiles;
  return LS_fclose(f);
}

void InitReadBuffer(int reset) {
  if (reset != 0) {
    free_buffers();
    drop_cache();
    s_bFirstUse = true;
    NumOpenedFiles = 0;
    CurrentOpenFile = -1;
    return;
  }
  if (!s_bFirstUse) return;
  s_bFirstUse = false;
  drop_cache();
  NumOpenedFiles = 0;
  BufferReadBytes = 0;
  BufferRepeatBytes = 0;
  actualRead = 0;
  if (READ_BUFFER_SIZE == 0) return;
  // Recorded before allocating, because free_buffers compares it when the second allocation fails
  // and the index must be given back.
  s_u32BufferHeap = clheap::heapGeneration;
  pReadBufferIndex = static_cast<int*>(lm_malloc(kIndexBytes));
  pReadBuffer = pReadBufferIndex != nullptr ? static_cast<char*>(lm_malloc(READ_BUFFER_SIZE)) : nullptr;
  if (pReadBufferIndex == nullptr || pReadBuffer == nullptr) {
    free_buffers();
    READ_BUFFER_SIZE = 0;
  }
}

void ClearReadBuffer(int release, int slot) {
  drop_cache();
  if (release != 0) {
    // s_bFirstUse stays false, so buffered files are read straight from the stream until
    // InitReadBuffer is called with a reset.
    free_buffers();
    return;
  }
  keep_only(slot, valid_slot(slot) ? FilePos[slot] : 0);
}

int BufferedRead(FILE* f, int slot, int len, void* buf) {
  if (slot == -2) {
    // With 1000 bytes asked and 250 served from memory the result is 25. Plain reads with slot −1
    // count as asked too and lower the rate.
    const int rate = BufferReadBytes > 0
                         ? static_cast<int>(static_cast<long long>(BufferRepeatBytes) * 100 / BufferReadBytes)
                         : 0;
    BufferReadBytes = 0;
    BufferRepeatBytes = 0;
    return rate;
  }
  if (f == nullptr || buf == nullptr || len <= 0) return 0;
  BufferReadBytes += len;
  if (!valid_slot(slot)) return static_cast<int>(std::fread(buf, 1, static_cast<size_t>(len), f));
  // Without the cache a buffered file is still read at its own position.
  if (!cache_on()) return plain_read_at(f, slot, len, buf);

  const int pos = FilePos[slot];
  for (int i = 0; i < nInBuffer; ++i) {
    const int* e = entry(i);
    // Only an exact repeat hits: a block of 76 bytes at offset 0 doesn't serve a request for 40
    // bytes at 0.
    if (e[kSlot] == slot && e[kOffset] == pos && e[kAsked] == len) {
      BufferRepeatBytes += len;
      std::memcpy(buf, pReadBuffer + e[kWhere], static_cast<size_t>(e[kRead]));
      FilePos[slot] += e[kRead];
      return e[kRead];
    }
  }
  // A read longer than the whole block buffer is never kept.
  if (len > READ_BUFFER_SIZE) return plain_read_at(f, slot, len, buf);
  // Dropping starts as soon as the sum reaches the size: 1048000 bytes in use plus 576 empties the
  // default buffer. A read of exactly the buffer size still fits after the drop.
  if (nInBuffer >= READ_INDEX_ENTRIES || ReadBufferLength + len >= READ_BUFFER_SIZE) {
    drop_cache();
    keep_only(CurrentOpenFile, pos);
    // keep_only has moved the current file to slot 0, so the new entry must carry that number.
    if (CurrentOpenFile == 0) slot = 0;
  }

  int* e = entry(nInBuffer);
  e[kSlot] = slot;
  e[kOffset] = pos;
  e[kAsked] = len;
  e[kWhere] = ReadBufferLength;
  if (std::fseek(f, pos, SEEK_SET) != 0) return -1;
  const int got = static_cast<int>(std::fread(buf, 1, static_cast<size_t>(len), f));
  // Returning before nInBuffer is raised leaves the half-filled entry outside the index, and the
  // next read overwrites it.
  if (got <= 0) return got;
  e[kRead] = got;
  std::memcpy(pReadBuffer + ReadBufferLength, buf, static_cast<size_t>(got));
  ReadBufferLength += got;
  actualRead += got;
  FilePos[slot] += got;
  ++nInBuffer;
  return got;
}

void SortFileTimes() {
  for (int rank = 0; rank < SLOWEST_FILES; ++rank) {
    long long best = -1;
    // Ranks beyond the known files get NumOpenedFiles: with three files, ranks 3 to 7 hold 3. This
    // is at most 32, still inside the per-slot arrays.
    int chosen = NumOpenedFiles;
    for (int slot = 0; slot < NumOpenedFiles; ++slot) {
      bool taken = false;
      for (int r = 0; r < rank; ++r) taken = taken || ord[r] == slot;
      // Starting from −1 lets files with zero time be ranked, and the strict comparison puts the
      // lower slot first on a tie.
      if (!taken && filetim[slot] > best) {
        best = filetim[slot];
        chosen = slot;
      }
    }
    ord[rank] = chosen;
  }
}

int FileNotInOrd(int slot) {
  for (const int s : ord) {
    if (s == slot) return 0;
  }
  return 1;
}
