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

#include <poll.h>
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
// Waits on `cond` with `mutex` held until woken (no deadline).
void wait(pthread_cond_t* cond, pthread_mutex_t* mutex);
// Wakes every waiter of `cond` (pthread_cond_broadcast). Every wake-up of a
// condition that a service-layer wait waits on goes through here: on
// simulated time it also counts the waiters as running again at once, so
// that the clock cannot move between the wake-up and the waiter's run.
void notify(pthread_cond_t* cond);
// Initialises a condition variable that waits on the monotonic clock.
int cond_init(pthread_cond_t* cond);

// A wait for the outside (a device, a pipe, a pseudo-terminal, a folder's
// events): poll(2) on `fds` until one is ready or the monotonic time reaches
// `deadline_ns` (kNever: no deadline). Returns poll's result: the number of
// ready descriptors, 0 at the deadline, -1 with errno on failure. On
// simulated time the thread counts as blocked until the outside wakes it or
// the clock reaches the deadline.
constexpr U64 kNever = ~0ull;
int poll_until(pollfd* fds, nfds_t count, U64 deadline_ns);
// The same with a timeout in milliseconds from now (negative: none), as
// poll(2) takes it.
int poll_ms(pollfd* fds, nfds_t count, int timeout_ms);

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

// ---- Simulated time (the whole unit, TORVEX_CLOCK=simulated) ----
// Switches the process to simulated time: the clock is virtual, starts at
// `start_ns` (monotonic) and `wall_start_ns` (calendar), and moves by
// itself, only when every thread of the unit (every thread that joined) is
// blocked in one of this layer's waits: it then jumps to the earliest
// deadline among them and wakes the waiters whose deadline it reached. Work
// takes no simulated time. A thread waiting for the outside (poll_until)
// counts as blocked until the outside wakes it. One thread that joined runs
// at a time: a woken thread waits until the one running waits again, in the
// order they were woken (a thread being created first; threads due at one
// time one after another, by name), so the same work runs in the same order
// in every run; a thread of the unit must never spin on another's progress
// outside these waits. The calling thread joins
// unless `join_caller` is false (a test that watches the unit's threads).
// use_real() ends it: every simulated waiter looks again on the real clock.
void use_simulated(U64 start_ns = 1000ull * 1000000000ull, S64 wall_start_ns = 1767225600ll * 1000000000ll,
                   bool join_caller = true);
bool is_simulated();
// The calling thread takes part (a task's, the timer's, a board thread):
// the clock waits for it whenever it is not blocked in a wait here. `name`
// is for the clock's report (sim_report). Nothing when not simulated.
void sim_join(const char* name);
// The calling thread takes part no more (it ends).
void sim_leave();
// A thread about to be created that will join: the clock waits for it from
// now until its sim_join (sim_expected_gone() when it is not created).
void sim_expect();
void sim_expected_gone();
// sim_join() by the thread that a sim_expect() was made for: it takes over
// the expectation's share.
void sim_join_expected(const char* name);
// A thread's start function that joins, runs `start(arg)` and leaves; the
// creator calls sim_expect() before it creates the thread. Made with
// sim_start_args(): freed by the thread.
struct SimStart {
  void* (*start)(void*);
  void* arg;
  char name[16];
};
void* sim_thread_main(void* start);
SimStart* sim_start_args(const char* name, void* (*start)(void*), void* arg);
// ---- The clock gate (a testing aid, TORVEX_CLOCK_GATE=<fd>) ----
// Simulated time that a test steps through: the clock never moves past the
// horizon the test granted (at first the start: the clock stands until the
// first grant). When every thread waits and no deadline lies at or before
// the horizon, the clock moves to the horizon and the unit writes
// "idle <ns>\n" (the clock's time) on `fd`; the test then looks at the unit
// (its output, its screen: everything stands) and writes "until <ns>\n" to
// grant more, perhaps after a key. A grant at the horizon itself makes the
// unit take what the test wrote and report again. Before the clock moves,
// every outside wait is looked at once more: a byte written before a grant is
// taken at the time the clock stood at when the grant came. At the gate's end
// (the test closed it) the clock runs free. `fd`, a connected socket, is the
// gate's from now on: a reader thread closes it at the gate's end.
void use_gate(int fd);
// The horizon granted last (kNever: no gate, or the gate ended).
U64 gate_horizon();
// Reads one line of the gate (without its new-line): "until " and a decimal
// number of nanoseconds that fits 64 bits, nothing else. False for any
// other line (a sign, a space too many, a number too large).
bool gate_grant_of(const char* line, size_t size, U64* until_ns);
// The numbers of joined threads, of those not blocked (running or woken),
// and of the clock's jumps; for tests and the report.
struct SimCounts {
  int joined = 0;
  int running = 0;
  U64 jumps = 0;
};
SimCounts sim_counts();
// One line per joined thread: its name, and what it waits for.
void sim_report(void (*line)(const char* text));

}  // namespace svc_clock
