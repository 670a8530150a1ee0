// The tick facade: the service clock in the forms older modules read it.
#pragma once

#include "runtime/types.h"

// Low 32 bits of the clock in milliseconds.
U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds();
U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks();
// Low 32 bits of the clock in microseconds, divided by 200.
U32 H_TICK_u32ReadFreeRunningTimer();
// end - start, modulo 2^32.
U32 H_TICK_u32ElapsedTime(U32 start, U32 end);

using FINE_TIMER_FUNCTION = void (*)();
// Records the value and function of fine timer 0, 1 or 2 (others ignored).
// The fine timers never fire in this system.
void H_TICK_vSetFineTimer(U32 number, U32 fineTicks, FINE_TIMER_FUNCTION function);
void H_TICK_vHandleTick();
