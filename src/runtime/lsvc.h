// Ids, result codes and counts shared by every call of the service layer.
//
// Every service object (task, mailbox, semaphore, mutex, queue, memory
// partition) is named by a signed 32-bit id into a generated table
// (runtime/lsvc_gen.h holds the ids by name). 0 means "none", and for a task
// "the calling thread".
#pragma once

#include "runtime/types.h"

using TASK = S32;
using MBOX = S32;
using SEMA = S32;
using MUTEX = S32;
using QUEUE = S32;
using MAP = S32;
// Result of a service call: 0, or a negated LINUX_SVC_RETURN_CODES value.
using ERC = S32;
// A task's table priority, or a message's priority (1 to 5, smaller first).
using PRIORITY = U16;

enum LINUX_SVC_RETURN_CODES : S32 {
  lsTIMEOUT = 1,
  lsSEMA_INVALID = 2,
  lsSEMA_OVERRUN = 3,
  lsSEMA_PENDING = 4,
  lsSEMA_DONE = 5,
  lsSEMA_WAIT_CONFLICT = 6,
  lsTASK_INVALID = 7,
  lsTASK_PARAMS = 8,
  lsTASK_MEMORY = 9,
  lsTASK_START = 10,
  lsNO_TIMER = 11,
  lsTIMER_ILLEGAL = 12,
  lsTIMER_UNINIT = 13,
  lsTIMER_INACTIVE = 14,
  // 15 is not used.
  lsQUEUE_INVALID = 16,
  lsQCOND_INVALID = 17,
  lsQUEUE_NO_MEMORY = 18,
  lsQUEUE_FULL = 19,
  lsQUEUE_EMPTY = 20,
  lsMUTEX_INVALID = 21,
  lsMUTEX_BUSY = 22,
  lsMUTEX_NESTED = 23,
  lsMAP_INVALID = 24,
  lsMAP_CROSSED = 25,
  lsMAP_NO_MEMORY = 26,
  lsMAP_NONE_AVAIL = 27,
  lsMBOX_INVALID = 28,
};

// Sizes of the generated tables.
inline constexpr S32 ntasks = 73;
inline constexpr S32 nmboxes = 83;
inline constexpr S32 nsemas = 339;
inline constexpr S32 nres = 119;
inline constexpr S32 nqueues = 13;
inline constexpr S32 ntmrs = 75;
inline constexpr S32 nmaps = 0;   // statically configured memory partitions
inline constexpr S32 dnmaps = 8;  // memory partitions created at run time

// The task id of the main thread and of every other thread that is not a task.
inline constexpr TASK MAINTHREAD = 74;

// One row of the queue table: bytes per element and number of elements.
struct QUEUE_PARAM {
  U32 QParamWidth;
  U32 QParamDepth;
};
