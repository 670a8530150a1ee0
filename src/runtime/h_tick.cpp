/*
 * Cuts the 64-bit service clock to 32-bit readings that wrap, and stores fine timer settings in
 * atomics without acting on them.
 */
#include "runtime/h_tick.h"

#include <array>
#include <atomic>

#include "runtime/l_clock.h"

namespace {

struct FineTimer {
  std::atomic<U32> u32FineTicks{0};
  std::atomic<FINE_TIMER_FUNCTION> function{nullptr};
};
std::array<FineTimer, 3> s_fineTimers;

}  // namespace

U32 H_TICK_u32ReadFreeRunningTimerInMilliSeconds() { return static_cast<U32>(L_CLOCK_qwGetTimeInMillis()); }

U32 H_TICK_u32ReadFreeRunningTimerInSystemTicks() { return static_cast<U32>(L_CLOCK_qwGetTimeInTicks()); }

U32 H_TICK_u32ReadFreeRunningTimer() { return static_cast<U32>(L_CLOCK_qwGetTimeInMicros()) / 200u; }

// Unsigned subtraction stays right across one wrap: from 0xFFFFFFF0 to 0x10 is 32.
U32 H_TICK_u32ElapsedTime(U32 start, U32 end) { return end - start; }

void H_TICK_vSetFineTimer(U32 number, U32 fineTicks, FINE_TIMER_FUNCTION function) {
  if (number >= s_fineTimers.size()) return;
  s_fineTimers[number].u32FineTicks.store(fineTicks);
  s_fineTimers[number].function.store(function);
}

void H_TICK_vHandleTick() {}
