// The application's own clock: the one source of time for the whole process.
//
// Every time stamp, deadline, timed wait and sleep of the unit goes through
// here, so that
//  - tests can run the clock virtually and advance it by hand: timed waits
//    time out and sleeps end when the virtual time passes their deadlines,
//    and no test waits real seconds for a time-out;
//  - setting the date (from a GPS fix, say) moves an offset of this clock's
//    calendar time and never touches the host's clock.
//
// Monotonic time is absolute nanoseconds on the system's monotonic clock
// (time since boot) or, when virtual, on the virtual clock, which starts at a
// time the test chooses. Calendar time is UTC nanoseconds since 1970.
#pragma once

#include <pthread.h>
#include <ctime>

#include "runtime/types.h"

namespace svc_clock {

// Monotonic time now, in nanoseconds.
U64 mono_ns();
inline U64 mono_ms() { return mono_ns() / 1000000u; }

// Calendar time now (UTC), in nanoseconds since 1970: the host's calendar
// plus the application's offset (or the virtual calendar).
S64 wall_ns();
inline S64 wall_seconds() { return wall_ns() / 1000000000; }
// Makes the calendar time read `utc_seconds` now, without touching the host.
void set_wall_seconds(S64 utc_seconds);
// The same to the nanosecond: the calendar time reads `utc_ns` now.
void set_wall_ns(S64 utc_ns);

// Waits on `cond` (created for CLOCK_MONOTONIC, see cond_init) with `mutex`
// held until woken or until the monotonic time reaches `deadline_ns`.
// Returns false when the deadline has passed. Like any condition wait it may
// also return true without a wake-up: callers re-test their predicate.
bool wait_until(pthread_cond_t* cond, pthread_mutex_t* mutex, U64 deadline_ns);
// Initialises a condition variable that waits on the monotonic clock.
int cond_init(pthread_cond_t* cond);

// Sleeps for the given time on this clock.
void sleep_ns(U64 ns);
inline void sleep_ms(U64 ms) { sleep_ns(ms * 1000000u); }
// The service-layer forms of usleep and sleep that tasks call.
void svc_usleep(U64 microseconds);
void svc_sleep(U32 seconds);

// The origin of the free-running count (runtime/l_clock.h, the tick
// facade): the monotonic time of the count's first reading on the present
// clock. use_virtual() and use_real() forget it: the count's next reading
// fixes it again, so the count starts from 0 on each clock.
U64 origin_ns();

// Converts between this clock's nanoseconds and a timespec.
timespec to_timespec(U64 ns);
U64 from_timespec(const timespec& ts);

// ---- Virtual time (tests) ----
// Switches the process to a virtual clock that stands still at `start_ns`
// (monotonic) and `wall_start_ns` (calendar) until advanced. Call before
// anything reads the clock's relative start, or call reset_for_tests().
void use_virtual(U64 start_ns = 1000ull * 1000000000ull,
                 S64 wall_start_ns = 1767225600ll * 1000000000ll);  // 2026-01-01 UTC
bool is_virtual();
// Moves the virtual clock forward; waits and sleeps whose deadline passed end.
void advance_ns(U64 ns);
inline void advance_ms(U64 ms) { advance_ns(ms * 1000000u); }
// Back to the real clock (tests only).
void use_real();
// The earliest deadline of the threads sleeping now (sleep_ns and the forms
// built on it) on the virtual clock; false when none sleeps. A test that
// drives a thread through a sleep moves the clock exactly to it.
bool next_sleep_deadline(U64* deadline_ns);
// The deadline of `thread`'s virtual sleep, when it is in one.
bool next_sleep_deadline_of(pthread_t thread, U64* deadline_ns);
// The earliest deadline of the threads sleeping or in a timed wait on a
// condition (wait_until) now; false when none. A waiter re-enters its wait
// every millisecond of real time, so a look may miss it for that moment.
bool next_deadline(U64* deadline_ns);
// The deadline of `thread`'s timed wait on a condition, when it is in one.
bool next_wait_deadline_of(pthread_t thread, U64* deadline_ns);

}  // namespace svc_clock
