/*
 * Hands out fixed-size blocks by marking an owner in a control array kept apart from the caller's
 * memory, so a block comes back with whatever its last user left in it. MEM_Init has to run first,
 * then L_MEM_Create fills a slot and returns the id that the other calls take. The allocate calls
 * share one routine, which can sleep on the partition's condition until L_MEM_Free clears an owner
 * and signals it. Each partition has its own mutex, so work on one does not hold up another.
 */
#include "runtime/l_mem.h"

#include <array>
#include <atomic>
#include <cstdlib>
#include <mutex>

#include "runtime/l_task.h"
#include "runtime/l_utils.h"
#include "runtime/svc_clock.h"

namespace {

// The slots; each one's fields are guarded by its MapMutex, except that
// MapParam.MParamBlockMax, MapCtrlArray and MapBlockArray are written once by
// L_MEM_Create (under s_createMutex and MapMutex) before the id is handed out.
std::array<MAP_INFO, dnmaps> s_maps{};
std::atomic<bool> s_bMemInitialized{false};
// Serialises the claim of a free slot.
std::mutex s_createMutex;

// Ids start at 1, so id 1 is s_maps[0]. The acquire load pairs with the release store in MEM_Init:
// whoever gets a slot here finds its mutex and condition initialised. A slot that was never
// created is returned too, so callers must cope with a block count of 0.
MAP_INFO* map_info(MAP map) {
  if (!s_bMemInitialized.load(std::memory_order_acquire)) return nullptr;
  if (map < 1 || map > static_cast<MAP>(dnmaps)) return nullptr;
  return &s_maps[static_cast<size_t>(map - 1)];
}

// The owner recorded for a block: 0 means free, so a caller without a
// positive id is recorded as the main thread.
TASK calling_owner() {
  const TASK id = L_TASK_GetID(0);
  return id > 0 ? id : MAINTHREAD;
}

// Takes the lowest free block; MapMutex held. Null when all are taken.
void* take_block(MAP_INFO& info) {
  const U32 count = info.MapParam.MParamBlockMax;
  for (U32 i = 0; i < count; ++i) {
    if (info.MapCtrlArray[i].BlockOwner == 0) {
      info.MapCtrlArray[i].BlockOwner = calling_owner();
      // The index is widened before the multiplication, so on a 64-bit host the offset is not cut
      // to 32 bits. With 64-byte blocks, index 3 starts at byte 192.
      return info.MapBlockArray + static_cast<size_t>(i) * info.MapParam.MParamBlockSize;
    }
  }
  return nullptr;
}

// Allocation with an optional absolute deadline (none: wait for ever).
void* allocate(MAP map, bool wait, bool timed, U64 deadline_ns) {
  MAP_INFO* info = map_info(map);
  if (info == nullptr) return nullptr;
  pthread_mutex_lock(&info->MapMutex);
  void* block = nullptr;
  // A slot that was never created has no blocks: nothing to wait for.
  while (info->MapParam.MParamBlockMax != 0) {
    // Scanned again after every wake, because another task may have taken the freed block before
    // this one got the mutex back.
    block = take_block(*info);
    if (block != nullptr || !wait) break;
    if (!timed) {
      svc_clock::wait(&info->MapCond, &info->MapMutex);
    } else if (!svc_clock::wait_until(&info->MapCond, &info->MapMutex, deadline_ns)) {
      // A block may have been freed just as the time ran out, so one last scan is made before
      // giving up with null.
      block = take_block(*info);
      break;
    }
  }
  pthread_mutex_unlock(&info->MapMutex);
  return block;
}

int lock_word(const pthread_mutex_t& m) { return m.__data.__lock; }

}  // namespace

void MEM_Init() {
  std::lock_guard<std::mutex> guard(s_createMutex);
  // Initialising a mutex a second time while tasks may be using it is undefined, so a repeated
  // call must leave here.
  if (s_bMemInitialized.load(std::memory_order_acquire)) return;
  for (MAP_INFO& info : s_maps) {
    info.MapParam = MAP_PARAM{0, 0};
    info.MapCtrlArray = nullptr;
    info.MapBlockArray = nullptr;
    pthread_mutexattr_t attr;
    pthread_mutexattr_init(&attr);
    // Recursive because L_MEM_Debug calls L_MEM_GetAvailable while it already holds this mutex; a
    // plain one would deadlock there.
    pthread_mutexattr_settype(&attr, PTHREAD_MUTEX_RECURSIVE);
    pthread_mutex_init(&info.MapMutex, &attr);
    pthread_mutexattr_destroy(&attr);
    svc_clock::cond_init(&info.MapCond);
  }
  s_bMemInitialized.store(true, std::memory_order_release);
}

ERC L_MEM_Create(U8* u8Body, U32 u32BlockSize, U32 u32BlockCount) {
  if (u8Body == nullptr || u32BlockSize == 0 || u32BlockCount == 0) return -lsMAP_INVALID;
  if (!s_bMemInitialized.load(std::memory_order_acquire)) return -lsMAP_NO_MEMORY;
  std::lock_guard<std::mutex> guard(s_createMutex);
  for (size_t slot = 0; slot < s_maps.size(); ++slot) {
    MAP_INFO& info = s_maps[slot];
    // A non-zero block count marks the slot as used. s_createMutex stays held until the return, so
    // two callers cannot claim the same slot.
    if (info.MapParam.MParamBlockMax != 0) continue;
    // Zeroed memory means owner 0, so all blocks start free. This comes before the slot is
    // touched: when it fails, the slot is still free for a later call.
    auto* ctrl = static_cast<BLOCK_CTRL_INFO*>(std::calloc(u32BlockCount, sizeof(BLOCK_CTRL_INFO)));
    if (ctrl == nullptr) return -lsMAP_NO_MEMORY;
    pthread_mutex_lock(&info.MapMutex);
    info.MapCtrlArray = ctrl;
    info.MapBlockArray = u8Body;
    info.MapParam.MParamBlockSize = u32BlockSize;
    info.MapParam.MParamBlockMax = u32BlockCount;
    pthread_mutex_unlock(&info.MapMutex);
    return static_cast<ERC>(slot + 1);
  }
  return -lsMAP_NONE_AVAIL;
}

void* L_MEM_Allocate(MAP map) { return allocate(map, false, false, 0); }

void* L_MEM_AllocateWait(MAP map) { return allocate(map, true, false, 0); }

void* L_MEM_AllocateWaitTicks(MAP map, TICKS ticks) {
  // A tick counts as one millisecond: 250 ticks add 250,000,000 ns. The deadline is absolute and
  // fixed before the mutex is taken, so neither lock contention nor repeated wakes extend the
  // wait.
  return allocate(map, true, true, svc_clock::mono_ns() + static_cast<U64>(ticks) * 1000000u);
}

void* L_MEM_AllocateWaitSeconds(MAP map, U32 seconds) {
  return allocate(map, true, true, svc_clock::mono_ns() + static_cast<U64>(seconds) * 1000000000u);
}

ERC L_MEM_Free(MAP map, void* address) {
  MAP_INFO* info = map_info(map);
  if (info == nullptr) return -lsMAP_INVALID;
  pthread_mutex_lock(&info->MapMutex);
  const U32 size = info->MapParam.MParamBlockSize;
  const U32 count = info->MapParam.MParamBlockMax;
  const auto* base = info->MapBlockArray;
  const auto* block = static_cast<const U8*>(address);
  ERC rc = -lsMAP_CROSSED;
  // The count test also keeps a slot that was never created, whose block size is 0, away from the
  // division below. A null address lies below the base and ends as -lsMAP_CROSSED.
  if (count != 0 && block >= base) {
    const size_t offset = static_cast<size_t>(block - base);
    const size_t index = offset / size;
    // With ten 64-byte blocks, offset 128 is block index 2, offset 130 leaves a remainder of 2 and
    // is refused, and offset 640 gives index 10, just past the end.
    if (offset % size == 0 && index < count) {
      // The recorded owner is not compared with the caller, so a task may free a block that
      // another one took.
      info->MapCtrlArray[index].BlockOwner = 0;
      svc_clock::notify(&info->MapCond);
      rc = 0;
    }
  }
  pthread_mutex_unlock(&info->MapMutex);
  return rc;
}

ERC L_MEM_GetBlockSize(MAP map) {
  MAP_INFO* info = map_info(map);
  if (info == nullptr) return -lsMAP_INVALID;
  pthread_mutex_lock(&info->MapMutex);
  const ERC size = static_cast<ERC>(info->MapParam.MParamBlockSize);
  pthread_mutex_unlock(&info->MapMutex);
  return size;
}

ERC L_MEM_GetAvailable(MAP map) {
  MAP_INFO* info = map_info(map);
  if (info == nullptr) return -lsMAP_INVALID;
  pthread_mutex_lock(&info->MapMutex);
  ERC available = 0;
  for (U32 i = 0; i < info->MapParam.MParamBlockMax; ++i) {
    if (info->MapCtrlArray[i].BlockOwner == 0) ++available;
  }
  pthread_mutex_unlock(&info->MapMutex);
  return available;
}

void L_MEM_Debug() {
  log_me("memory block information (%d static %d dynamic)", static_cast<int>(nmaps), static_cast<int>(dnmaps));
  if (!s_bMemInitialized.load(std::memory_order_acquire)) return;
  for (size_t slot = 0; slot < s_maps.size(); ++slot) {
    MAP_INFO& info = s_maps[slot];
    const MAP map = static_cast<MAP>(slot + 1);
    const int lock = lock_word(info.MapMutex);  // as found, before the dump takes it
    pthread_mutex_lock(&info.MapMutex);
    log_me("  %02d %s: available %d size %d max %d mutex.lock %d", map, get_memory_name(map), L_MEM_GetAvailable(map),
           static_cast<int>(info.MapParam.MParamBlockSize), static_cast<int>(info.MapParam.MParamBlockMax), lock);
    for (U32 i = 0; i < info.MapParam.MParamBlockMax; ++i) {
      const TASK owner = info.MapCtrlArray[i].BlockOwner;
      if (owner != 0) {
        log_me("    blk #%d owned by task #%d (%s)", static_cast<int>(i + 1), owner,
               get_task_name(static_cast<U32>(owner)));
      }
    }
    pthread_mutex_unlock(&info.MapMutex);
  }
}
