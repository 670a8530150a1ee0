// Block partitions: pools of fixed-size blocks carved out of memory the
// caller provides, with or without waiting for a free block.
//
// There are eight partition slots (dnmaps), created empty by MEM_Init and
// filled by L_MEM_Create; the message memory facade (runtime/h_memory.h)
// creates all eight at its first allocation. Allocation never touches the C
// heap: it scans the partition's control array for a block without owner.
//
// Return codes: 0, -lsMAP_INVALID (an id outside 1 to 8, a zero argument),
// -lsMAP_CROSSED (an address that is no block start of the partition),
// -lsMAP_NO_MEMORY, -lsMAP_NONE_AVAIL (all slots used). Pointer results are
// null on any failure.
#pragma once

#include <pthread.h>

#include "runtime/lsvc.h"
#include "runtime/types.h"

struct MAP_PARAM {
  U32 MParamBlockSize;  // bytes per block
  U32 MParamBlockMax;   // number of blocks; 0 = slot still free
};

struct BLOCK_CTRL_INFO {
  TASK BlockOwner;  // 0 when the block is free, else the task that took it
};

// One partition slot. MapCtrlArray and the block owners are guarded by
// MapMutex (recursive); MapCond is signalled when a block is freed.
struct MAP_INFO {
  MAP_PARAM MapParam;
  BLOCK_CTRL_INFO* MapCtrlArray;  // one entry per block, from the C heap
  U8* MapBlockArray;              // block i starts at i * MParamBlockSize
  pthread_mutex_t MapMutex;
  pthread_cond_t MapCond;  // on the application clock (svc_clock)
};

// Creates the eight empty slots with their mutexes and conditions. A second
// call does nothing: the partitions, once created, live as long as the
// process (the message memory facade creates them at its first allocation).
void MEM_Init();

// Takes the first free slot for `u32BlockCount` blocks of `u32BlockSize`
// bytes starting at `u8Body` (the caller keeps the memory alive and aligned
// for what it will hold). Returns the new id (1 to 8), -lsMAP_INVALID when an
// argument is 0, -lsMAP_NO_MEMORY when the control array cannot be allocated
// or before MEM_Init, -lsMAP_NONE_AVAIL when all slots are used.
ERC L_MEM_Create(U8* u8Body, U32 u32BlockSize, U32 u32BlockCount);

// The free block with the lowest index, now owned by the calling task; null
// at once when every block is taken.
void* L_MEM_Allocate(MAP map);
// The same, sleeping until a block is freed.
void* L_MEM_AllocateWait(MAP map);
// The same with a time limit; null when it passes.
void* L_MEM_AllocateWaitTicks(MAP map, TICKS ticks);
void* L_MEM_AllocateWaitSeconds(MAP map, U32 seconds);

// Gives a block back: -lsMAP_CROSSED when `address` is not the start of a
// block of this partition (the block then stays taken), else 0 and one
// waiter is woken. Freeing a block twice is not detected.
ERC L_MEM_Free(MAP map, void* address);

// The block size of the partition, or -lsMAP_INVALID.
ERC L_MEM_GetBlockSize(MAP map);
// The number of free blocks of the partition, or -lsMAP_INVALID.
ERC L_MEM_GetAvailable(MAP map);

// The memory part of the debug dump, through log_me.
void L_MEM_Debug();
