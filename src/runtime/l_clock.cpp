#include "runtime/l_clock.h"

#include <atomic>

#include "runtime/l_task.h"
#include "runtime/svc_clock.h"

namespace {

// Monotonic time of the clock's first reading (kept by the application clock,
// which forgets one read on a virtual clock when that clock ends).
U64 start_ns() { return svc_clock::origin_ns(); }

timespec ms_to_timespec(TICKS ms) {
  timespec ts{};
  ts.tv_sec = static_cast<time_t>(ms / 1000u);
  ts.tv_nsec = static_cast<long>(ms % 1000u) * 1000000L;
  return ts;
}

}  // namespace

U64 L_CLOCK_qwGetTimeInNans() {
  const U64 start = start_ns();
  const U64 now = svc_clock::mono_ns();
  return now > start ? now - start : 0u;
}

U64 L_CLOCK_qwGetTimeInMicros() { return L_CLOCK_qwGetTimeInNans() / 1000u; }
U64 L_CLOCK_qwGetTimeInMillis() { return L_CLOCK_qwGetTimeInNans() / 1000000u; }
U64 L_CLOCK_qwGetTimeInTicks() { return L_CLOCK_qwGetTimeInMillis(); }

void CLOCK_internalGetTimespec(timespec* ts) {
  start_ns();
  if (ts != nullptr) *ts = svc_clock::to_timespec(svc_clock::mono_ns());
}

void L_CLOCK_PrepTimeoutTicks(timespec* ts, TICKS ticks) {
  if (ts == nullptr) return;
  *ts = svc_clock::to_timespec(svc_clock::mono_ns() + static_cast<U64>(ticks) * 1000000u);
}

void L_CLOCK_PrepTimeoutSeconds(timespec* ts, U32 seconds) {
  if (ts == nullptr) return;
  *ts = svc_clock::to_timespec(svc_clock::mono_ns() + static_cast<U64>(seconds) * 1000000000u);
}

void L_CLOCK_StoreTimerspec(itimerspec* its, TICKS start, TICKS recur) {
  if (its == nullptr) return;
  its->it_value = ms_to_timespec(start);
  its->it_interval = ms_to_timespec(recur);
}

TICKS L_CLOCK_ScanTimerspec(const itimerspec* its) {
  if (its == nullptr) return 0;
  const U64 ns = svc_clock::from_timespec(its->it_value);
  return static_cast<TICKS>((ns + 500000u) / 1000000u);
}

void L_CLOCK_Sleep(TICKS ticks) {
  svc_clock::sleep_ms(ticks);
  // A task asked to end (L_TASK_Terminate) leaves at the end of its sleep.
  if (TASK_bTerminateRequested()) TASK_vExitSelf();
}
