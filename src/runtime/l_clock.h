// The service clock: monotonic, counted from its first reading, in
// nanoseconds down to ticks (1 tick = 1 ms). It stands on the application
// clock (runtime/svc_clock.h), so it runs virtually in tests.
#pragma once

#include <ctime>

#include "runtime/h_tick.h"
#include "runtime/types.h"

U64 L_CLOCK_qwGetTimeInNans();
U64 L_CLOCK_qwGetTimeInMicros();
U64 L_CLOCK_qwGetTimeInMillis();
U64 L_CLOCK_qwGetTimeInTicks();
// The monotonic time now (absolute); the first call sets the clock's start.
void CLOCK_internalGetTimespec(timespec* ts);
// Absolute monotonic deadlines: now + ticks, now + whole seconds.
void L_CLOCK_PrepTimeoutTicks(timespec* ts, TICKS ticks);
void L_CLOCK_PrepTimeoutSeconds(timespec* ts, U32 seconds);
void L_CLOCK_StoreTimerspec(itimerspec* its, TICKS start, TICKS recur);
// Time to the next expiry, rounded to the nearest millisecond (.5 up).
TICKS L_CLOCK_ScanTimerspec(const itimerspec* its);
// Sleeps; a task asked to end by L_TASK_Terminate ends when the sleep is over.
void L_CLOCK_Sleep(TICKS ticks);
