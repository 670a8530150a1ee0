/*
 * Serves chart bytes from a shared set of cached file blocks and reports a failed read by jumping
 * out of it, not by a return value. A reader locks, checks the file's entry and takes the bytes
 * from the memo's block; otherwise block_at has U_CHART_CACHE_vLoadBlock search the file's hash
 * chain and, on a miss, read the file. A loaded block is linked twice: in its file's chain for
 * lookup and in one age queue across all files for eviction. U_CHART_CACHE_vInit must run first,
 * since no block is available before it, and a task arms its jump buffer before reading.
 */
#include "chart/u_chart_cache.h"

#include <sys/stat.h>

#include <cstring>

#include "runtime/h_memory.h"
#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/ls_fs.h"
#include "runtime/lsvc_gen.h"
#include "runtime/path_map.h"
#include "runtime/u_error.h"
#include "runtime/u_file.h"
#include "runtime/u_reset.h"

// Recursive because U_CHART_CACHE_vCloseAllChartFiles holds it while calling
// U_CHART_CACHE_vCloseChartFile, which takes it again.
pthread_mutex_t g_U_CHART_CACHE_mutex = PTHREAD_RECURSIVE_MUTEX_INITIALIZER_NP;

namespace {

constexpr const char* kSourceName = "./Working/SOURCE/u_chart_cache";
// Both masks rely on the block size being a power of two: address 0x5123 splits into block start
// 0x4000 and offset 0x1123.
constexpr U32 kBlockMask = ~(U_CHART_CACHE_BLOCK_SIZE - 1);
constexpr U32 kOffsetMask = U_CHART_CACHE_BLOCK_SIZE - 1;

// All of it under g_U_CHART_CACHE_mutex.
FILE_CONTROL s_sFileControl[U_CHART_CACHE_MAX_FILES];
CACHE_BLOCK s_sBlocks[U_CHART_CACHE_BLOCKS];
// Returned blocks, singly linked through pNewer. Outside a load, a block is in exactly one place:
// still fresh, in this pool, or in the age queue.
CACHE_BLOCK* s_psBlockPool = nullptr;
// Blocks 0 .. s_u32FreshBlocks - 1 have not been handed out since the start:
// they follow the pool, the highest first, and are not touched before (their
// 32 MB stay out of the resident memory until charts are read).
U32 s_u32FreshBlocks = 0;
CACHE_BLOCK* s_psOldest = nullptr;
CACHE_BLOCK* s_psMostRecentlyUsed = nullptr;

// The memo. pCacheBlock may be followed only after chartIndex has matched a valid chart id,
// because an empty memo holds a null pointer.
struct LOADED_BLOCK {
  U32 chartIndex;  // U_CHART_CACHE_NO_FILE: none
  U32 nearestBlock;
  CACHE_BLOCK* pCacheBlock;
};
LOADED_BLOCK s_sLoadedBlock{U_CHART_CACHE_NO_FILE, 0, nullptr};

// The tasks that read charts, each with its buffer. A buffer counts as armed
// only for the thread that armed it: a task that ended inside an arming and
// was started again on a new thread has not armed it.
struct JUMP_SLOT {
  TASK task;
  jmp_buf buffer;
  pthread_t armedBy;
  bool armed;
};
// A further task that reads charts needs a row here; without one, its first arming or failed read
// ends in fatal().
JUMP_SLOT s_jumpSlots[] = {
    {CHARTTASK, {}, {}, false},  {CHARTINFOTASK, {}, {}, false}, {NAVTASK, {}, {}, false},
    {VIEWTASK, {}, {}, false},   {HTMLTASK, {}, {}, false},      {CHART3DTASK, {}, {}, false},
    {MENUTASK, {}, {}, false},
};

void lock() { pthread_mutex_lock(&g_U_CHART_CACHE_mutex); }
void unlock() { pthread_mutex_unlock(&g_U_CHART_CACHE_mutex); }

[[noreturn]] void fatal(U32 line, const char* text) {
  ERROR_error(kSourceName, line, text);
  U_RESET_vReset(FALSE, FALSE);
}

JUMP_SLOT& slot_of_caller() {
  const TASK me = L_TASK_GetID(0);
  for (JUMP_SLOT& s : s_jumpSlots) {
    if (s.task == me) return s;
  }
  fatal(__LINE__, "Unknown task requested jump buffer.");
}

// Back to the calling task's armed setjmp, the lock already released.
[[noreturn]] void jump_back() {
  JUMP_SLOT& s = slot_of_caller();
  // The thread is compared as well as the flag, because a longjmp onto another thread's stack is
  // undefined.
  if (!s.armed || !pthread_equal(s.armedBy, pthread_self())) {
    fatal(__LINE__, "Chart-file read failed with no jump buffer armed in this task.");
  }
  // The setjmp in the arming frame returns 1. The slot stays armed, so a later failed read in that
  // frame jumps to the same place again.
  longjmp(s.buffer, 1);
}

// A read that cannot be served: nothing of it is kept.
[[noreturn]] void fail_read() {
  // Undoes the single lock taken by begin_read. It must come before the jump, since nothing after
  // the longjmp would release the mutex.
  unlock();
  jump_back();
}

void clear_memo() { s_sLoadedBlock = LOADED_BLOCK{U_CHART_CACHE_NO_FILE, 0, nullptr}; }

// Ids arrive signed and unsigned; widened to 64 bits, both -1 and U_CHART_CACHE_NO_FILE
// (4294967295) fall outside the table.
bool valid_id(S64 id) { return id >= 0 && id < static_cast<S64>(U_CHART_CACHE_MAX_FILES); }

// ---- The age queue (most recently used at the newest end) ----
void unlink_age(CACHE_BLOCK* b) {
  if (b->pOlder != nullptr) {
    b->pOlder->pNewer = b->pNewer;
  } else {
    s_psOldest = b->pNewer;
  }
  if (b->pNewer != nullptr) {
    b->pNewer->pOlder = b->pOlder;
  } else {
    s_psMostRecentlyUsed = b->pOlder;
  }
  b->pOlder = b->pNewer = nullptr;
}

// Expects a block that is in neither the queue nor the pool. In an empty queue the block becomes
// both the oldest and the newest.
void make_newest(CACHE_BLOCK* b) {
  b->pNewer = nullptr;
  b->pOlder = s_psMostRecentlyUsed;
  if (s_psMostRecentlyUsed != nullptr) {
    s_psMostRecentlyUsed->pNewer = b;
  } else {
    s_psOldest = b;
  }
  s_psMostRecentlyUsed = b;
}

// The block must already be out of the age queue, since pNewer is reused here as the pool's link.
// Its pNext is left alone; a later load overwrites it.
void push_pool(CACHE_BLOCK* b) {
  b->pOlder = nullptr;
  b->pNewer = s_psBlockPool;
  s_psBlockPool = b;
}

// Returned blocks go first, so a fresh one is touched only when the pool is empty. Null means all
// blocks are in the age queue and the caller has to evict.
CACHE_BLOCK* pop_pool() {
  CACHE_BLOCK* b = s_psBlockPool;
  if (b != nullptr) {
    s_psBlockPool = b->pNewer;
    b->pNewer = nullptr;
    return b;
  }
  if (s_u32FreshBlocks == 0) return nullptr;
  b = &s_sBlocks[--s_u32FreshBlocks];
  b->pOlder = b->pNewer = b->pNext = nullptr;
  return b;
}

// The block number modulo 128. Blocks 2 MiB apart share a bucket: 0x200000 >> 14 is 128, which
// lands in bucket 0 together with address 0.
U32 bucket_of(U32 address) { return (address >> 14) & (U_CHART_CACHE_HASH_BUCKETS - 1); }

// Finds the chain from the block's own ownerIndex and nearestBlock, so it must run before either
// is overwritten for the block's new use.
void unlink_chain(CACHE_BLOCK* b) {
  // Walking the address of each link, not the blocks, lets the head and a middle link be changed
  // by the same assignment.
  CACHE_BLOCK** link = &s_sFileControl[b->ownerIndex].pHashEntry[bucket_of(b->nearestBlock)];
  while (*link != nullptr) {
    if (*link == b) {
      *link = b->pNext;
      b->pNext = nullptr;
      return;
    }
    link = &(*link)->pNext;
  }
}

// Reads the block from the file into `b`; false on a failed seek or a short
// read (a block start at or past the end of the file included).
bool read_from_file(const FILE_CONTROL& f, U32 start, CACHE_BLOCK* b) {
  FILE* file = f.u.pFile;
  if (file == nullptr) return false;
  // The size is asked for on each miss, so that a short last block can be told from a failed read.
  // In a file of 20000 bytes, the block at 16384 wants 3616 bytes, and a start of 32768 is
  // refused.
  struct stat st {};
  if (fstat(fileno(file), &st) != 0 || static_cast<U64>(st.st_size) <= start) return false;
  const U64 left = static_cast<U64>(st.st_size) - start;
  const size_t want = left < U_CHART_CACHE_BLOCK_SIZE ? static_cast<size_t>(left) : U_CHART_CACHE_BLOCK_SIZE;
  if (fseek(file, static_cast<long>(start), SEEK_SET) != 0) return false;
  if (fread(b->data, 1, want, file) != want) return false;
  b->u32Length = static_cast<U32>(want);
  return true;
}

// Makes the block of the context's address the most recently used and the
// memo; a block that cannot be loaded fails the read. Mutex held.
void U_CHART_CACHE_vLoadBlock(CHARTCONTEXT2* pChartContext) {
  const U32 id = static_cast<U32>(pChartContext->ChartId);
  const U32 start = pChartContext->Address & kBlockMask;
  FILE_CONTROL& f = s_sFileControl[id];
  // Kept as a pointer to the head, not a copy of it: the eviction below may unlink a block from
  // this same chain and change the head before the new block is put in front.
  CACHE_BLOCK** head = &f.pHashEntry[bucket_of(start)];
  CACHE_BLOCK* b = *head;
  while (b != nullptr && b->nearestBlock != start) b = b->pNext;
  if (b != nullptr) {
    // A hit is only taken out here; make_newest below puts it back at the newest end.
    unlink_age(b);
  } else {
    // The memo's block may be the one taken below.
    clear_memo();
    b = pop_pool();
    if (b == nullptr) {
      // Never null here: with the pool and the fresh blocks used up, every block is in the age
      // queue.
      b = s_psOldest;
      unlink_age(b);
      unlink_chain(b);
    }
    b->ownerIndex = id;
    // At this point the block is in no chain and no queue, so a failed read only has to return it
    // to the pool. The memo was emptied above and stays empty.
    if (!read_from_file(f, start, b)) {
      push_pool(b);
      fail_read();
    }
    b->nearestBlock = start;
    b->pNext = *head;
    *head = b;
  }
  // Hits and misses meet here, so the memo's block is also the newest one in the queue.
  make_newest(b);
  s_sLoadedBlock = LOADED_BLOCK{id, start, b};
}

// The block holding the context's address, loaded if need be, with at least
// one byte there. Mutex held; a read that cannot be served does not return.
CACHE_BLOCK* block_at(CHARTCONTEXT2* c) {
  const U32 start = c->Address & kBlockMask;
  // A memo hit leaves the age queue alone, which is correct because the memo's block is already at
  // its newest end.
  if (s_sLoadedBlock.chartIndex != static_cast<U32>(c->ChartId) || s_sLoadedBlock.nearestBlock != start) {
    U_CHART_CACHE_vLoadBlock(c);
  }
  CACHE_BLOCK* b = s_sLoadedBlock.pCacheBlock;
  // Past the end of the file's last block.
  if ((c->Address & kOffsetMask) >= b->u32Length) fail_read();
  return b;
}

// Locks and checks the entry; a closed or unknown one fails the read.
void begin_read(const CHARTCONTEXT2* c) {
  lock();
  // The id is tested before it is used as an index. fail_read expects the lock to be held, which
  // is why locking comes first.
  if (!valid_id(c->ChartId) || s_sFileControl[c->ChartId].device == DEVICE_NONE) fail_read();
}

// n bytes from the context's address into dst, across blocks. Mutex held.
void copy_out(CHARTCONTEXT2* c, UCHAR* dst, U32 n) {
  // Four bytes from address 0x3FFE take two from the block at 0x0000, move the address to 0x4000
  // and take two from the next block. If a later block fails, the earlier bytes are already in dst
  // and the address has already moved past them.
  while (n > 0) {
    CACHE_BLOCK* b = block_at(c);
    const U32 offset = c->Address & kOffsetMask;
    U32 take = U_CHART_CACHE_BLOCK_SIZE - offset;
    if (take > n) take = n;
    // block_at vouches for one byte only; this refuses a piece that runs past the file's end
    // inside its last block.
    if (offset + take > b->u32Length) fail_read();
    std::memcpy(dst, b->data + offset, take);
    dst += take;
    n -= take;
    c->Address += take;
  }
}

// A little-endian value of `size` bytes (1, 2 or 4). The fast path: all of
// it in the memo's block.
U32 read_value(CHARTCONTEXT2* c, U32 size) {
  begin_read(c);
  const U32 offset = c->Address & kOffsetMask;
  U32 value = 0;
  // The id passed begin_read, so it cannot equal the empty memo's index and the block pointer is
  // valid once the first test holds. A value that straddles two blocks fails the length test and
  // goes through copy_out.
  if (s_sLoadedBlock.chartIndex == static_cast<U32>(c->ChartId) &&
      s_sLoadedBlock.nearestBlock == (c->Address & kBlockMask) &&
      offset + size <= s_sLoadedBlock.pCacheBlock->u32Length) {
    const BYTE* p = s_sLoadedBlock.pCacheBlock->data + offset;
    for (U32 i = 0; i < size; ++i) value |= static_cast<U32>(p[i]) << (8 * i);
    c->Address += size;
  } else {
    UCHAR bytes[4];
    copy_out(c, bytes, size);
    for (U32 i = 0; i < size; ++i) value |= static_cast<U32>(bytes[i]) << (8 * i);
  }
  unlock();
  return value;
}

}  // namespace

// ---- The file table ----

void U_CHART_CACHE_vInit() {
  lock();
  for (FILE_CONTROL& f : s_sFileControl) {
    // Only entries in use are closed.
    if (f.device != DEVICE_NONE && f.u.pFile != nullptr) std::fclose(f.u.pFile);
    f.device = DEVICE_NONE;
    f.u.pFile = nullptr;
  }
  s_psBlockPool = nullptr;
  s_psOldest = s_psMostRecentlyUsed = nullptr;
  // Every block fresh: block 2047 is taken first.
  s_u32FreshBlocks = U_CHART_CACHE_BLOCKS;
  clear_memo();
  unlock();
}

// The entry is found before the device is checked, so a full table is logged even for a device
// that would be refused. The lock is held throughout, which keeps two opens from taking the same
// entry.
U32 U_CHART_CACHE_u32OpenChartFile(CHART_DEVICE device, const char* pbyteFileName, CHART_FILETYPE eChartFileType) {
  if (pbyteFileName == nullptr) return U_CHART_CACHE_NO_FILE;
  lock();
  U32 id = 0;
  while (id < U_CHART_CACHE_MAX_FILES && s_sFileControl[id].device != DEVICE_NONE) ++id;
  if (id == U_CHART_CACHE_MAX_FILES) {
    unlock();
    log_me("chart cache: no free entry for %.200s", pbyteFileName);
    return U_CHART_CACHE_NO_FILE;
  }
  if (device != DEVICE_MMC && device != DEVICE_MOVINAND) {
    unlock();
    return U_CHART_CACHE_NO_FILE;
  }
  FILE* file = std::fopen(pbyteFileName, "rb");
  if (file == nullptr) {
    unlock();
    log_me("chart cache: %.200s does not open", pbyteFileName);
    return U_CHART_CACHE_NO_FILE;
  }
  // Whole blocks are read straight into the cache.
  setvbuf(file, nullptr, _IONBF, 0);
  FILE_CONTROL& f = s_sFileControl[id];
  f.unit = 0;
  if (device == DEVICE_MMC) {
    // The slot from the unit's path (the mapped root in front of it skipped).
    const char* unit_path = pbyteFileName;
    const std::string& root = path_map::root();
    // With root "/host", "/host/mnt/mmc1/a" becomes "/mnt/mmc1/a". A root of "/" is left in place,
    // because removing it would take the leading slash the pattern needs.
    if (root != "/" && std::strncmp(unit_path, root.c_str(), root.size()) == 0) unit_path += root.size();
    int slot = 0;
    char slash = 0;
    // Both conversions and the slash are required: "/mnt/mmc1/a" gives slot 1, while "/mnt/mmc1"
    // alone matches one conversion and leaves unit at 0.
    if (std::sscanf(unit_path, "/mnt/mmc%d%c", &slot, &slash) == 2 && slash == '/') f.unit = slot;
  }
  f.u.pFile = file;
  f.device = device;
  // Closing a file does not clear its chains, so the heads may still point to blocks that now
  // belong to other files. They must be emptied before the entry is read through again.
  for (CACHE_BLOCK*& head : f.pHashEntry) head = nullptr;
  f.eChartFileType = eChartFileType;
  f.s32EchartIndex = f.s32BluePages2Index = f.s32PanphoIndex = f.s32PsgIndex = f.s32ApIndex = -1;
  char name[U_FILE_NAME_SIZE];
  U_FILE_vIsolateFileName(pbyteFileName, name);
  std::snprintf(f.cFileName, sizeof f.cFileName, "%s", name);
  unlock();
  return id;
}

void U_CHART_CACHE_vCloseChartFile(U32 u32ChartIndex) {
  if (!valid_id(u32ChartIndex)) return;
  lock();
  // The memo may name a block that is about to enter the pool, so it is dropped even if it belongs
  // to another file; the cost is one lookup.
  clear_memo();
  CACHE_BLOCK* b = s_psOldest;
  while (b != nullptr) {
    // Saved first, because unlink_age and push_pool both overwrite pNewer.
    CACHE_BLOCK* newer = b->pNewer;
    if (b->ownerIndex == u32ChartIndex) {
      unlink_age(b);
      push_pool(b);
    }
    b = newer;
  }
  FILE_CONTROL& f = s_sFileControl[u32ChartIndex];
  if ((f.device == DEVICE_MMC || f.device == DEVICE_MOVINAND) && f.u.pFile != nullptr) {
    LS_fclose(f.u.pFile);
    f.u.pFile = nullptr;
  }
  f.device = DEVICE_NONE;
  unlock();
}

void U_CHART_CACHE_vCloseAllChartFiles() {
  lock();
  for (U32 i = 0; i < U_CHART_CACHE_MAX_FILES; ++i) {
    if (s_sFileControl[i].device != DEVICE_NONE) U_CHART_CACHE_vCloseChartFile(i);
  }
  unlock();
}

// Groups card files by the part of the name before the first dot. With a VC2 file "A.x" at 0 and a
// BP2 file "A.y" at 1, both entries get chart id 0 and port-pages id 1. Ids with no match keep
// their value, which is -1 after an open.
BOOLEAN U_CHART_CACHE_bSetupDirarovaCharts() {
  lock();
  U32 n = 0;
  while (n < U_CHART_CACHE_MAX_FILES && s_sFileControl[n].device != DEVICE_NONE) ++n;
  BOOLEAN photos = FALSE;
  for (U32 i = 0; i < n; ++i) {
    FILE_CONTROL& f = s_sFileControl[i];
    if (f.eChartFileType == CHART_FILETYPE_PP || f.eChartFileType == CHART_FILETYPE_AP) photos = TRUE;
    const char* dot = std::strchr(f.cFileName, '.');
    // A file off the cards, or with no dot in its name, is not grouped: it becomes its own chart
    // id.
    if (f.device != DEVICE_MMC || dot == nullptr) {
      f.s32EchartIndex = static_cast<S32>(i);
      continue;
    }
    const size_t stem = static_cast<size_t>(dot - f.cFileName);
    // The scan includes the entry itself, so a file also holds its own id under its type. When two
    // files share stem and type, the later entry wins.
    for (U32 j = 0; j < n; ++j) {
      const FILE_CONTROL& g = s_sFileControl[j];
      if (g.device != DEVICE_MMC) continue;
      const char* other = std::strchr(g.cFileName, '.');
      // Equal stem lengths are required as well, or "AB.x" would match "A.x" on its first letter.
      if (other == nullptr || static_cast<size_t>(other - g.cFileName) != stem ||
          std::strncmp(g.cFileName, f.cFileName, stem) != 0) {
        continue;
      }
      const S32 sj = static_cast<S32>(j);
      switch (g.eChartFileType) {
        case CHART_FILETYPE_VC2: f.s32EchartIndex = sj; break;
        case CHART_FILETYPE_BP2: f.s32BluePages2Index = sj; break;
        case CHART_FILETYPE_PSG: f.s32PsgIndex = sj; break;
        case CHART_FILETYPE_PP: f.s32PanphoIndex = sj; break;
        case CHART_FILETYPE_AP: f.s32ApIndex = sj; break;
        case CHART_FILETYPE_UNKNOWN: break;
      }
    }
  }
  unlock();
  return photos;
}

// ---- Accessors ----

namespace {

// Runs the getter under the lock. The entry's device is not looked at, so a closed entry still
// answers with the values of its last opening.
template <class T, class F>
T field(S32 id, T none, F get) {
  if (!valid_id(id)) return none;
  lock();
  const T v = get(s_sFileControl[id]);
  unlock();
  return v;
}

}  // namespace

CHART_FILETYPE U_CHART_CACHE_eGetChartFileType(S32 id) {
  return field(id, CHART_FILETYPE_UNKNOWN, [](const FILE_CONTROL& f) { return f.eChartFileType; });
}
S32 U_CHART_CACHE_s32GetChartDevice(S32 id) {
  return field(id, S32{-1}, [](const FILE_CONTROL& f) { return static_cast<S32>(f.unit); });
}
S32 U_CHART_CACHE_s32GetVC2ChartId(S32 id) {
  return field(id, S32{-1}, [](const FILE_CONTROL& f) { return f.s32EchartIndex; });
}
S32 U_CHART_CACHE_s32GetBP2ChartId(S32 id) {
  return field(id, S32{-1}, [](const FILE_CONTROL& f) { return f.s32BluePages2Index; });
}
S32 U_CHART_CACHE_s32GetPSGChartId(S32 id) {
  return field(id, S32{-1}, [](const FILE_CONTROL& f) { return f.s32PsgIndex; });
}
S32 U_CHART_CACHE_s32GetPPChartId(S32 id) {
  return field(id, S32{-1}, [](const FILE_CONTROL& f) { return f.s32PanphoIndex; });
}
S32 U_CHART_CACHE_s32GetAPChartId(S32 id) {
  return field(id, S32{-1}, [](const FILE_CONTROL& f) { return f.s32ApIndex; });
}
BOOLEAN U_CHART_CACHE_bGetChartFilename(S32 id, char* pOut) {
  if (!valid_id(id) || pOut == nullptr) return FALSE;
  lock();
  // Copies the whole 255-byte array whatever the name's length, so pOut must have room for all of
  // it.
  std::memcpy(pOut, s_sFileControl[id].cFileName, sizeof s_sFileControl[id].cFileName);
  unlock();
  return TRUE;
}

// ---- Chart-file readers ----

void ch2_ReadBlock(UCHAR* Buffer, SINT NumberOfBytes, CHARTCONTEXT2* pChartContext) {
  begin_read(pChartContext);
  // A count of zero or less copies nothing, but begin_read has still checked the entry, so a
  // closed file fails even then.
  if (NumberOfBytes > 0) copy_out(pChartContext, Buffer, static_cast<U32>(NumberOfBytes));
  unlock();
}

SINT ch2_ReadByte(CHARTCONTEXT2* pChartContext) {
  return static_cast<SINT>(read_value(pChartContext, 1));
}

SINT ch2_ReadWord(CHARTCONTEXT2* pChartContext) {
  return static_cast<SINT>(read_value(pChartContext, 2));
}

UINT32 ch2_ReadLong(CHARTCONTEXT2* pChartContext) { return read_value(pChartContext, 4); }

// The older cursor goes through a new one; its address advances with it.
template <typename Read>
auto through_cursor(CHART_CONTEXT* pChartContext, Read read) {
  // If the read fails, the jump skips the write-back below and the older cursor keeps its starting
  // address.
  CHARTCONTEXT2 c{pChartContext->ChartId, pChartContext->Address};
  const auto v = read(&c);
  pChartContext->Address = c.Address;
  return v;
}

void ch_ReadBlock(CHART_CONTEXT* pChartContext, UINT NumberOfBytes, UCHAR* Buffer) {
  through_cursor(pChartContext, [&](CHARTCONTEXT2* c) {
    ch2_ReadBlock(Buffer, static_cast<SINT>(NumberOfBytes), c);
    // A dummy result, since through_cursor stores what the reader returns and cannot store void.
    return 0;
  });
}
SINT ch_ReadByte(CHART_CONTEXT* pChartContext) { return through_cursor(pChartContext, ch2_ReadByte); }
SINT ch_ReadWord(CHART_CONTEXT* pChartContext) { return through_cursor(pChartContext, ch2_ReadWord); }
UINT32 ch_GetChUDblWord(CHART_CONTEXT* pChartContext) { return through_cursor(pChartContext, ch2_ReadLong); }
SLONG ch_GetChSDblWord(CHART_CONTEXT* pChartContext) {
  return static_cast<SLONG>(ch_GetChUDblWord(pChartContext));
}

// ---- Readers of tables in memory ----

SINT ch_ReadByteCache(UCHAR** ppUChar) {
  // Byte 0xFF gives -1 here, where ch2_ReadByte gives 255 for the same byte.
  const SINT v = static_cast<S8>((*ppUChar)[0]);
  *ppUChar += 1;
  return v;
}

SINT ch_ReadWordCache(UCHAR** ppUChar) {
  const UCHAR* p = *ppUChar;
  // Only the high byte carries the sign: bytes 34 FF give 52 - 256 = -204.
  const SINT v = static_cast<SINT>(p[0]) + static_cast<S8>(p[1]) * 256;
  *ppUChar += 2;
  return v;
}

UINT32 ch_GetChUDblWordCache(UCHAR** ppUChar) {
  const U32 low = static_cast<U32>(ch_ReadWordCache(ppUChar));
  const U32 high = static_cast<U32>(ch_ReadWordCache(ppUChar));
  // The sum wraps in 32 bits. Bytes 00 80 01 00 give low 0xFFFF8000 and high 1, so the result is
  // 32768, not 98304.
  return low + high * 65536u;
}

SLONG ch_GetChSDblWordCache(UCHAR** ppUChar) { return static_cast<SLONG>(ch_GetChUDblWordCache(ppUChar)); }

// Bytes 00 00 20 41 give exponent 130, so d is 3 and the scale is 8; the mantissa 2097152 adds
// 0.25, and 8 × 1.25 is 10.0.
double ch_ReadFloatCache(UCHAR** ppUChar) {
  const UCHAR* b = *ppUChar;
  *ppUChar += 4;
  double all_ones;
  // As an IEEE double this pattern is a NaN, which compares unequal even to itself, so a caller
  // has to test for it by isnan or by its bytes.
  std::memset(&all_ones, 0xFF, sizeof all_ones);
  const U32 e = ((static_cast<U32>(b[3]) & 0x7F) << 1) | (static_cast<U32>(b[2]) >> 7);
  const U32 d = e <= 126 ? 127 - e : e - 127;
  // Returns before the sign is applied, so negative zero comes back as 0.0, and so does any value
  // with a zero exponent and a nonzero mantissa.
  if (d > 32) return e == 0 ? 0.0 : all_ones;
  // A 32-bit shift: 1 << 32 is 0 there.
  const U32 p = d == 32 ? 0 : (1u << d);
  if (p == 0) return all_ones;
  const double scale = e <= 126 ? 1.0 / static_cast<double>(p) : static_cast<double>(p);
  const U32 m = ((static_cast<U32>(b[2]) & 0x7F) << 16) | (static_cast<U32>(b[1]) << 8) | b[0];
  const double v = scale * (1.0 + static_cast<double>(m) / 8388608.0);
  return (b[3] & 0x80) != 0 ? -v : v;
}

// ---- Jump buffers ----

jmp_buf* U_CHART_CACHE_pJumpBuffer() { return &slot_of_caller().buffer; }

U_CHART_CACHE_JUMP_ARMING::U_CHART_CACHE_JUMP_ARMING() {
  JUMP_SLOT& s = slot_of_caller();
  m_pBuffer = &s.buffer;
  // Until the frame calls setjmp, the buffer still holds its earlier contents although the slot
  // counts as armed, so no read may come between the two. memcpy is used because jmp_buf is an
  // array type and cannot be assigned.
  std::memcpy(m_saved, s.buffer, sizeof(jmp_buf));
  m_savedThread = s.armedBy;
  m_bSavedArmed = s.armed;
  s.armedBy = pthread_self();
  s.armed = true;
}

U_CHART_CACHE_JUMP_ARMING::~U_CHART_CACHE_JUMP_ARMING() {
  // The slot is looked up again by the calling task, so an arming must end in the task that made
  // it. Nested armings restore correctly only in reverse order, which scoped objects ensure.
  JUMP_SLOT& s = slot_of_caller();
  std::memcpy(s.buffer, m_saved, sizeof(jmp_buf));
  s.armedBy = m_savedThread;
  s.armed = m_bSavedArmed;
}

// ---- Aerial photos ----

char* U_CHART_CACHE_pComposeAerialPhotoName(S32 s32ChartId, const char* pFileName) {
  if (!valid_id(s32ChartId) || pFileName == nullptr) return nullptr;
  char* device = U_FILE_psCreateDeviceName("mmc", U_CHART_CACHE_s32GetChartDevice(s32ChartId));
  if (device == nullptr) return nullptr;
  char* folder = U_FILE_psComposeFileName(device, "VENDOR/CHARTS/TOPDOWN/");
  // Each intermediate name is freed before the next result is tested, so no exit leaks it.
  H_MEMORY_vFree(device);
  if (folder == nullptr) return nullptr;
  char* name = U_FILE_psComposeFileName(folder, pFileName);
  H_MEMORY_vFree(folder);
  return name;
}

BOOL ap_CheckFile(SINT iCharID, STRING pFilePath) {
  char* name = U_CHART_CACHE_pComposeAerialPhotoName(iCharID, pFilePath);
  if (name == nullptr) return 0;
  FILE* file = std::fopen(name, "r");
  // Freed before the test, so both outcomes release the name.
  H_MEMORY_vFree(name);
  if (file == nullptr) return 0;
  std::fclose(file);
  return 1;
}

// ---- Looks into the cache ----

BOOLEAN U_CHART_CACHE_bBlockCached(U32 u32ChartIndex, U32 u32Address) {
  if (!valid_id(u32ChartIndex)) return FALSE;
  lock();
  BOOLEAN found = FALSE;
  // A closed entry's chain heads may be stale, so they are followed only while the entry is open.
  if (s_sFileControl[u32ChartIndex].device != DEVICE_NONE) {
    const U32 start = u32Address & kBlockMask;
    for (const CACHE_BLOCK* b = s_sFileControl[u32ChartIndex].pHashEntry[bucket_of(start)]; b != nullptr;
         b = b->pNext) {
      if (b->nearestBlock == start) found = TRUE;
    }
  }
  unlock();
  return found;
}

U32 U_CHART_CACHE_u32ChainLength(U32 u32ChartIndex, U32 u32Bucket) {
  if (!valid_id(u32ChartIndex) || u32Bucket >= U_CHART_CACHE_HASH_BUCKETS) return 0;
  lock();
  U32 n = 0;
  if (s_sFileControl[u32ChartIndex].device != DEVICE_NONE) {
    for (const CACHE_BLOCK* b = s_sFileControl[u32ChartIndex].pHashEntry[u32Bucket]; b != nullptr; b = b->pNext) ++n;
  }
  unlock();
  return n;
}

U32 U_CHART_CACHE_u32FreeBlocks() {
  lock();
  U32 n = 0;
  for (const CACHE_BLOCK* b = s_psBlockPool; b != nullptr; b = b->pNewer) ++n;
  // Fresh blocks are in no list and are added as a count; right after U_CHART_CACHE_vInit they
  // make up the whole 2048.
  n += s_u32FreshBlocks;
  unlock();
  return n;
}
