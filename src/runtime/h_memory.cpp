#include "runtime/h_memory.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <mutex>

#include "runtime/l_mbox.h"
#include "runtime/l_mem.h"
#include "runtime/l_utils.h"
#include "runtime/u_error.h"
#include "runtime/u_reset.h"

#if defined(__SANITIZE_ADDRESS__)
#define TORVEX_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TORVEX_ASAN 1
#endif
#endif
#ifdef TORVEX_ASAN
#include <sanitizer/asan_interface.h>
#define TORVEX_NO_ASAN __attribute__((no_sanitize("address")))
#else
#define ASAN_POISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define ASAN_UNPOISON_MEMORY_REGION(addr, size) ((void)(addr), (void)(size))
#define TORVEX_NO_ASAN
#endif

namespace {

// The hidden header in front of every block handed out: the partition the
// block came from. It takes a whole alignment unit so that the address
// behind it keeps the block's alignment.
struct alignas(H_MEMORY_ALIGNMENT) P_HDR {
  U32 map;  // MAP, 1 to 8
};
constexpr U32 kHeaderSize = sizeof(P_HDR);
static_assert(kHeaderSize % H_MEMORY_ALIGNMENT == 0);

constexpr U32 round_up(U32 value, U32 unit) { return (value + unit - 1) / unit * unit; }

// The partitions: usable size (the contract) and number of blocks, in
// creation order, so their ids are 1 to 8.
struct PARTITION_ROW {
  U32 usable_size;
  U32 count;
};
constexpr std::array<PARTITION_ROW, 8> kPartitionRows{{
    {60, 4050},
    {340, 1500},
    {1024, 120},
    {4096, 600},
    {8796, 250},
    {16384, 15},
    {131076, 10},
    {819896, 8},
}};
static_assert(kPartitionRows.back().usable_size == H_MEMORY_MAX_REQUEST);

// Where each partition lies in the static area and its block size with the
// header, rounded to the alignment.
struct MAP_CONFIG {
  size_t partition_body;  // offset in s_partitionData
  U32 partition_size;     // bytes per block, header included
  U32 partition_count;
  U32 usable_size;  // the contract size requests are measured against
};

constexpr std::array<MAP_CONFIG, kPartitionRows.size()> make_config() {
  std::array<MAP_CONFIG, kPartitionRows.size()> config{};
  size_t body = 0;
  for (size_t i = 0; i < kPartitionRows.size(); ++i) {
    const U32 size = round_up(kPartitionRows[i].usable_size + kHeaderSize, static_cast<U32>(H_MEMORY_ALIGNMENT));
    config[i] = MAP_CONFIG{body, size, kPartitionRows[i].count, kPartitionRows[i].usable_size};
    body += static_cast<size_t>(size) * kPartitionRows[i].count;
  }
  return config;
}
constexpr auto s_partitionConfig = make_config();
constexpr size_t kAreaSize =
    s_partitionConfig.back().partition_body +
    static_cast<size_t>(s_partitionConfig.back().partition_size) * s_partitionConfig.back().partition_count;

// The one static area the partitions are carved from (zero at start).
alignas(H_MEMORY_ALIGNMENT) U8 s_partitionData[kAreaSize];

// Under AddressSanitizer the area is poisoned except the first `request`
// bytes of each block handed out, so that an overrun of a message, a use
// after free and an underrun into the hidden header are reported as they
// are for the C heap. Headers stay poisoned: only the functions below that
// read or write them (built without the sanitizer's checks) touch them.
// Without the sanitizer these do nothing.
void poison(void* address, size_t size) { ASAN_POISON_MEMORY_REGION(address, size); }
void unpoison(void* address, size_t size) { ASAN_UNPOISON_MEMORY_REGION(address, size); }

TORVEX_NO_ASAN U32 header_map(const void* header) { return static_cast<const volatile P_HDR*>(header)->map; }
TORVEX_NO_ASAN void set_header_map(void* header, U32 map) { static_cast<volatile P_HDR*>(header)->map = map; }

// The created partitions sorted by usable size, smallest first. Written once
// by set_up (under s_setUpOnce), read-only afterwards.
struct MAP_LIST {
  U32 partition_size;  // usable size
  MAP map;
};
std::array<MAP_LIST, kPartitionRows.size()> s_partitions{};
size_t s_partitionCount = 0;
// Config row of each created id (index id - 1), or nullptr.
std::array<const MAP_CONFIG*, kPartitionRows.size()> s_configOfMap{};
std::once_flag s_setUpOnce;

void set_up() {
  poison(s_partitionData, sizeof s_partitionData);
  MEM_Init();  // does nothing when main already made the slots
  for (const MAP_CONFIG& row : s_partitionConfig) {
    const ERC map = L_MEM_Create(s_partitionData + row.partition_body, row.partition_size, row.partition_count);
    if (map < 1 || map > static_cast<ERC>(s_configOfMap.size())) {
      log_me("h_memory: partition of %u bytes not created (%d)", row.usable_size, map);
      continue;
    }
    s_configOfMap[static_cast<size_t>(map - 1)] = &row;
    // Keep the list sorted by usable size, smallest first.
    size_t at = s_partitionCount++;
    while (at > 0 && s_partitions[at - 1].partition_size > row.usable_size) {
      s_partitions[at] = s_partitions[at - 1];
      --at;
    }
    s_partitions[at] = MAP_LIST{row.usable_size, map};
  }
}

void ensure_set_up() { std::call_once(s_setUpOnce, set_up); }

[[noreturn]] void too_large() {
  ERROR_error("./Working/SOURCE/h_memory", 520, "Requesting a partition that is too large");
  U_RESET_vReset(FALSE, FALSE);
}

// Index in s_partitions of the first partition that fits `size`; the
// request is fatal when none does.
size_t fitting_index(U32 size) {
  for (size_t i = 0; i < s_partitionCount; ++i) {
    if (s_partitions[i].partition_size >= size) return i;
  }
  too_large();
}

// Writes the header of a block just taken and opens its first `request`
// bytes to the sanitizer.
void* stamp(void* block, MAP map, U32 request) {
  set_header_map(block, static_cast<U32>(map));
  U8* address = static_cast<U8*>(block) + kHeaderSize;
  unpoison(address, request);
  return address;
}

// Tries the fitting partition and then every larger one, without waiting.
void* try_from(size_t first, U32 request) {
  for (size_t i = first; i < s_partitionCount; ++i) {
    if (void* block = L_MEM_Allocate(s_partitions[i].map)) return stamp(block, s_partitions[i].map, request);
  }
  return nullptr;
}

// Steps of H_MEMORY_pvMalloc after the choice of the partition: larger
// partitions first, then waiting for the fitting one.
void* take_waiting(size_t first, U32 request) {
  if (void* address = try_from(first, request)) return address;
  const MAP map = s_partitions[first].map;
  return stamp(L_MEM_AllocateWait(map), map, request);
}

}  // namespace

MAP H_MEMORY_GetMap(const void* address) {
  if (address == nullptr) return 0;
  const auto* p = static_cast<const U8*>(address);
  if (p < s_partitionData + kHeaderSize || p >= s_partitionData + kAreaSize) return 0;
  // The address must be a block start of some partition plus the header, and
  // that block's header must name the same partition.
  const size_t offset = static_cast<size_t>(p - kHeaderSize - s_partitionData);
  for (size_t i = 0; i < s_configOfMap.size(); ++i) {
    const MAP_CONFIG* row = s_configOfMap[i];
    if (row == nullptr || offset < row->partition_body) continue;
    const size_t inside = offset - row->partition_body;
    if (inside / row->partition_size >= row->partition_count) continue;
    if (inside % row->partition_size != 0) return 0;
    return header_map(p - kHeaderSize) == i + 1 ? static_cast<MAP>(i + 1) : 0;
  }
  return 0;
}

U32 H_MEMORY_u32UsableSize(MAP map) {
  ensure_set_up();
  if (map < 1 || map > static_cast<MAP>(s_configOfMap.size())) return 0;
  const MAP_CONFIG* row = s_configOfMap[static_cast<size_t>(map - 1)];
  return row != nullptr ? row->usable_size : 0;
}

void* H_MEMORY_pvMalloc(U32 size) {
  ensure_set_up();
  return take_waiting(fitting_index(size), size);
}

void* H_MEMORY_pvMallocNoWait(U32 size) {
  ensure_set_up();
  const size_t first = fitting_index(size);
  if (void* address = try_from(first, size)) return address;
  // One last try on the fitting partition: a block may have come back meanwhile.
  const MAP map = s_partitions[first].map;
  void* block = L_MEM_Allocate(map);
  return block != nullptr ? stamp(block, map, size) : nullptr;
}

void* H_MEMORY_pvCalloc(U32 n, U32 size) {
  const U64 total = static_cast<U64>(n) * size;
  // A product beyond 32 bits is as fatal as any request above the largest block.
  const U32 request =
      total > std::numeric_limits<U32>::max() ? std::numeric_limits<U32>::max() : static_cast<U32>(total);
  void* address = H_MEMORY_pvMalloc(request);
  std::memset(address, 0, request);
  return address;
}

void* H_MEMORY_pvRealloc(void* address, U32 size) {
  if (address == nullptr) return H_MEMORY_pvMalloc(size);
  ensure_set_up();
  const size_t first = fitting_index(size);
  const MAP own = H_MEMORY_GetMap(address);
  if (own == 0) {
    log_me("H_MEMORY_pvRealloc: %p is no block of message memory", address);
    return nullptr;
  }
  const U32 ownUsable = H_MEMORY_u32UsableSize(own);
  if (s_partitions[first].map == own) {
    // The block stays; what the sanitizer lets the caller reach is the new request.
    poison(address, ownUsable);
    unpoison(address, size);
    return address;
  }
  void* moved = take_waiting(first, size);
  const U32 movedUsable = s_partitions[first].partition_size;
  const U32 keep = std::min(ownUsable, movedUsable);
  // The usable contents move, whatever part of them the requests covered:
  // both blocks are the caller's, so the copy may see all of them.
  unpoison(address, ownUsable);
  unpoison(moved, movedUsable);
  std::memcpy(moved, address, keep);
  poison(moved, movedUsable);
  unpoison(moved, size);
  H_MEMORY_vFree(address);
  return moved;
}

void H_MEMORY_vFree(void* address) {
  if (address == nullptr) return;
  const MAP map = H_MEMORY_GetMap(address);
  if (map == 0) {
    log_me("H_MEMORY_vFree: %p is no block of message memory", address);
    return;
  }
  // Closed before the partition may hand the block to another task.
  poison(address, H_MEMORY_u32UsableSize(map));
  const ERC rc = L_MEM_Free(map, static_cast<U8*>(address) - kHeaderSize);
  if (rc != 0) log_me("H_MEMORY_vFree: %p refused by partition %d (%d)", address, map, rc);
}

void H_MEMORY_vDumpMail(MsgHeader* message) {
  if (message == nullptr) return;
  if (message->sema != 0) {
    L_MBOX_AckMessage(message);
  } else {
    H_MEMORY_vFree(message);
  }
}

ERC H_MEMORY_eSendMail(MBOX mbox, MsgHeader* message, PRIORITY priority) {
  const ERC rc = L_MBOX_Send(mbox, message, priority, 0);
  if (rc != 0) H_MEMORY_vFree(message);
  return rc;
}
