// Software timers: a task takes a timer, starts it for a first delay and an
// optional period, and the timer signals the task's semaphore on expiry.
//
// The "timer" thread keeps the armed timers' deadlines on the service clock
// and sleeps until the earliest one (so the timers run on the virtual clock
// in tests). An expiry is first counted and queued (u8TimerSignal), then
// delivered to the semaphore; several expiries of one timer that meet in
// the queue are delivered as one, and a stop or release that comes between
// the queueing and the delivery drops the expiry.
#pragma once

#include <atomic>

#include "runtime/lsvc.h"
#include "runtime/types.h"

inline constexpr U8 TMRST_IDLE = 0;
inline constexpr U8 TMRST_RUNNING = 1;  // one expiry to come
inline constexpr U8 TMRST_CYCLING = 2;  // periodic

// Fields are guarded by the timers' mutex (one for all timers), except where
// marked atomic for the dump and for tests.
struct TIMER_INFO {
  std::atomic<U8> u8TimerState{TMRST_IDLE};
  // Expiries since the last delivery; not 0 while one is queued.
  std::atomic<U8> u8TimerSignal{0};
  TASK OwningTaskID = 0;  // owner identity (TASK_tOwnerId), 0 when free
  SEMA Semaphore = 0;     // signalled on expiry; 0 = none
  // The arming: next expiry and period on the service clock (ns).
  bool bArmed = false;
  U64 u64Deadline = 0;
  U64 u64Period = 0;
  std::atomic<U32> timer_fired_count{0};
  std::atomic<U32> timer_queue_count{0};
};

void TIMER_Init();
TIMER_INFO* L_TIMER_Allocate();
// `timer` null takes a free timer; `sema` negative keeps the timer's semaphore.
TIMER_INFO* L_TIMER_Start(TIMER_INFO* timer, TICKS tStart, TICKS tRecur, SEMA sema);
ERC L_TIMER_Stop(TIMER_INFO* timer);
ERC L_TIMER_Release(TIMER_INFO* timer);
TICKS L_TIMER_GetRemaining(TIMER_INFO* timer);
TICKS L_TIMER_GetElapsed(TICKS* ptrTicks);
// Prepares a record kept outside the table (free, idle, owned by `owner`;
// 0 = the calling thread). The record must outlive its arming.
ERC L_TIMER_InitTimer(TIMER_INFO* timer, TASK owner);
void L_TIMER_Debug();

// Test aid: TRUE when the timer thread has delivered every expiry due at
// `now_ns` (the virtual clock's time after an advance) and waits for a later
// deadline or for none, so a test knows every semaphore due is signalled.
BOOLEAN TIMER_bSettledAt(U64 now_ns);
// Test aid: while held, expiries are counted and queued but not delivered,
// as when the timer thread has not yet run after an expiry.
void TIMER_vHoldDeliveries(bool hold);
