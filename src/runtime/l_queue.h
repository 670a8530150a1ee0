// Queues: ring buffers of fixed-width elements passed between tasks by copy
// (serial bytes, ping descriptor pointers, sound requests, message pointers).
//
// There are nqueues queues, numbered 1 up, with the width and depth of the
// generated configuration (QueueParams) until redefined. Each queue can bind
// an event semaphore to each of four conditions, signalled on the matching
// transitions, so a task can wait for queue events in its ordinary semaphore
// wait; blocking puts and gets are offered too.
//
// Return codes: 0, -lsQUEUE_INVALID (bad id, before QUEUE_Init, or no buffer
// could be made), -lsQCOND_INVALID, -lsQUEUE_NO_MEMORY, -lsQUEUE_FULL,
// -lsQUEUE_EMPTY, -lsSEMA_INVALID.
#pragma once

#include <pthread.h>

#include "runtime/lsvc.h"
#include "runtime/types.h"

// The conditions a queue signals.
enum QUEUE_CONDITION : U32 {
  QNE = 0,  // not empty: every put
  QNF = 1,  // not full: a get or purge of a full queue
  QF = 2,   // full: the put that fills it
  QE = 3,   // empty: the get that empties it, and a purge
};
inline constexpr U32 QCOND_COUNT = 4;

// One queue. Every field is guarded by QueueMutex (recursive); QueueCond
// (application clock) is signalled on every put, get and purge.
struct QUEUE_INFO {
  QUEUE_PARAM QueueParam;        // width and depth in force
  U8* ptrQueueBase;              // the ring's first byte; null = no buffer yet
  U8* ptrQueueEnd;               // the byte after its last element
  U32 QueueCount;                // elements held
  U8* ptrQueuePut;               // where the next element is written
  U8* ptrQueueGet;               // where the next element is read
  U8* ptrQueueCreated;           // the buffer the queue allocated itself (null: the caller's or none)
  U32 sizQueueCreated;           // its size in bytes
  SEMA QueueSemas[QCOND_COUNT];  // semaphore per condition, 0 = none
  pthread_mutex_t QueueMutex;
  pthread_cond_t QueueCond;
};

// Creates the queue records with the configured width and depth, no buffer
// and no semaphores. A second call (tests) puts every queue back so.
void QUEUE_Init();

// Sets the geometry and the buffer. With a caller's buffer (which the queue
// never frees) the ring is width * depth bytes of it, already holding
// `QueueCount` elements (read from the start). Without one, the queue's own
// buffer is reused when it is large enough, otherwise replaced by a new one
// from the C heap, and the queue starts empty. -lsQUEUE_NO_MEMORY when the
// allocation fails (the queue is then left without buffer); -lsQUEUE_INVALID
// for a zero width or depth or a count above the depth.
ERC L_QUEUE_Define(QUEUE queue, U32 QueueWidth, U32 QueueDepth, U8* QueueBuffer, U32 QueueCount);

// Copies one element in; -lsQUEUE_FULL when full.
ERC L_QUEUE_Put(QUEUE queue, const void* element);
// Waits while full, then puts.
ERC L_QUEUE_PutWait(QUEUE queue, const void* element);
// The same with a time limit; -lsQUEUE_FULL when it passed while full.
ERC L_QUEUE_PutWaitTicks(QUEUE queue, const void* element, TICKS ticks);
ERC L_QUEUE_PutWaitSeconds(QUEUE queue, const void* element, U32 seconds);

// Copies one element out; -lsQUEUE_EMPTY when empty.
ERC L_QUEUE_Get(QUEUE queue, void* element);
ERC L_QUEUE_GetWait(QUEUE queue, void* element);
// -lsQUEUE_EMPTY when the time passed while empty.
ERC L_QUEUE_GetWaitTicks(QUEUE queue, void* element, TICKS ticks);
ERC L_QUEUE_GetWaitSeconds(QUEUE queue, void* element, U32 seconds);

// Empties the queue; 0.
ERC L_QUEUE_Purge(QUEUE queue);

// Binds a semaphore to a condition (0 unbinds); -lsQCOND_INVALID for a
// condition above QE, -lsSEMA_INVALID for a semaphore outside 0 to nsemas.
ERC L_QUEUE_DefineSema(QUEUE queue, SEMA sema, QUEUE_CONDITION condition);

// The number of elements held, or -lsQUEUE_INVALID.
ERC L_QUEUE_Inquire(QUEUE queue);

// The queue part of the debug dump, through log_me.
void L_QUEUE_Debug();
