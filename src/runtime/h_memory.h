// Message memory: all dynamic memory of the C part, messages first of all.
//
// Eight partitions of fixed-size blocks lie back to back in one static area.
// A request is served by the smallest partition whose usable size fits it;
// when that one is exhausted the next larger ones are tried, and in the end
// the caller waits for a block of the fitting partition. A hidden header in
// front of every block names its partition, so a block is freed from its
// address alone.
//
// The usable sizes are the contract: 60, 340, 1024, 4096, 8796, 16384,
// 131076 and 819896 bytes. The hidden header and the blocks are as large as
// the host needs to hand out addresses aligned for any message struct
// (alignof(std::max_align_t)). A request above 819896 bytes is a fatal error
// ("FATAL.LOG", exit status 10).
#pragma once

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "runtime/l_mbox.h"
#include "runtime/lsvc.h"
#include "runtime/types.h"

struct MsgHeader;

// The usable size of the largest partition: the largest request served.
inline constexpr U32 H_MEMORY_MAX_REQUEST = 819896;
// Every address handed out is aligned to this.
inline constexpr std::size_t H_MEMORY_ALIGNMENT = alignof(std::max_align_t);

// A block of at least `size` bytes; never null (may sleep until one is free).
void* H_MEMORY_pvMalloc(U32 size);
// The same without sleeping: null when no partition from the fitting one
// upward has a free block.
void* H_MEMORY_pvMallocNoWait(U32 size);
// n * size bytes, all zero (through H_MEMORY_pvMalloc).
void* H_MEMORY_pvCalloc(U32 n, U32 size);
// Moves the block to the partition that fits `size`, keeping the smaller of
// the two usable sizes of content. The same address when that partition is
// the block's own; a null address allocates.
void* H_MEMORY_pvRealloc(void* address, U32 size);
// Gives the block back to its partition. A null address does nothing.
void H_MEMORY_vFree(void* address);

// Releases a received message: when its header names an acknowledge
// semaphore, acknowledges it (L_MBOX_AckMessage) and leaves the block to the
// sender; otherwise frees it. Every receiver calls it once per message.
void H_MEMORY_vDumpMail(MsgHeader* message);

// A message of type T from message memory, every byte zeroed (a reused
// block never carries a previous message's bytes, padding included), with
// its command word: T is GENERIC_MESSAGE or a message whose first member
// `header` is one. Never null (may wait, as H_MEMORY_pvMalloc does).
template <class T>
T* H_MEMORY_pNewMessage(CMD_ID cmd) {
  static_assert(std::is_trivially_copyable_v<T>, "messages are plain records");
  auto* msg = static_cast<T*>(H_MEMORY_pvMalloc(sizeof(T)));
  std::memset(static_cast<void*>(msg), 0, sizeof(T));
  if constexpr (std::is_same_v<T, GENERIC_MESSAGE>) {
    msg->Cmd = cmd;
  } else {
    msg->header.Cmd = cmd;
  }
  return msg;
}

// Posts a message of message memory without acknowledgement; when the post
// is refused the block is released, so nothing is lost either way. The
// send's result.
ERC H_MEMORY_eSendMail(MBOX mbox, MsgHeader* message, PRIORITY priority);

// The partition (1 to 8) a block handed out by this facade came from, or 0
// for an address that carries no valid header.
MAP H_MEMORY_GetMap(const void* address);
// The usable size of partition `map` (the contract size), or 0.
U32 H_MEMORY_u32UsableSize(MAP map);
