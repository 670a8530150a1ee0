// Drives the application's virtual clock while other threads wait on it (the
// wait for a hand-over is test_support::eventually, svc_fixture.h).
//
// A waiter computes its deadline from the clock when it starts waiting, and
// a test cannot know exactly when that happens. So the clock is moved in
// small steps, with a short real pause after each one for the waiters to
// notice, until the awaited thread reports that it is done.
#pragma once

#include <pthread.h>

#include <atomic>
#include <ctime>

#include "runtime/svc_clock.h"
#include "runtime/types.h"

namespace test_clock {

// How far past its deadline a waiter may be seen to return: the clock keeps
// moving in steps while a loaded machine is slow to run the waiter. A return
// before the deadline is always a fault; one within this much after it is on
// time.
inline constexpr U64 kLateSlackMs = 250;

// Real pause that lets threads polling the virtual clock run.
inline void real_pause_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// Advances the virtual clock by `step_ms` at a time until `done` is set or
// `limit_ms` of virtual time have passed. Returns whether `done` was set.
inline bool advance_until(const std::atomic<bool>& done, U64 step_ms, U64 limit_ms) {
  for (U64 moved = 0; !done.load(); moved += step_ms) {
    if (moved >= limit_ms) {
      // Give a waiter that saw the last step time to finish.
      for (int i = 0; i < 200 && !done.load(); ++i) real_pause_ms(1);
      return done.load();
    }
    real_pause_ms(2);
    svc_clock::advance_ms(step_ms);
  }
  return true;
}

// Whether what a test waits for has come: a flag its thread sets, or a
// condition it checks.
inline bool is_done(const std::atomic<bool>& done) { return done.load(); }
template <typename Check>
bool is_done(const Check& done) {
  return done();
}

// Waits in real time (up to `real_ms`) until a thread sleeps or waits on the
// virtual clock with a deadline at most `within_ms` ahead, or `done` holds,
// and moves the clock exactly to that deadline. Returns the virtual
// milliseconds moved (0 when `done` held or nobody came to wait). A test
// that drives a thread through its time-outs this way sees every one of them
// however slowly the machine runs the thread. `done` is looked at again once
// the waiter is seen: a thread that does what is awaited and then waits
// again is not driven through its next wait.
template <typename Done>
U64 advance_to_next_deadline(const Done& done, U64 within_ms, int real_ms = 10000) {
  for (int i = 0; i < real_ms && !is_done(done); ++i) {
    U64 deadline = 0;
    const U64 now = svc_clock::mono_ns();
    // A deadline already reached belongs to a thread about to wake: wait for it.
    if (svc_clock::next_deadline(&deadline) && deadline > now && deadline <= now + within_ms * 1000000u) {
      if (is_done(done)) return 0;
      const U64 step = deadline - now;
      svc_clock::advance_ns(step);
      return (step + 999999u) / 1000000u;
    }
    real_pause_ms(1);
  }
  return 0;
}

// Moves the virtual clock from one waiter's deadline to the next (each found as
// advance_to_next_deadline finds it) until `done` holds or `limit_ms` of virtual
// time have passed. A waiter then wakes exactly at its deadline however late the
// machine runs it, where a clock moved in fixed steps runs on while it sleeps.
// Returns whether `done` holds.
template <typename Done>
bool advance_through_deadlines(const Done& done, U64 limit_ms) {
  for (U64 moved = 0; !is_done(done) && moved < limit_ms;) {
    const U64 step = advance_to_next_deadline(done, limit_ms - moved, 60000);
    if (step == 0) break;
    moved += step;
  }
  return is_done(done);
}

// Moves the virtual clock to the end of each sleep of `thread` alone until
// `done` holds or `limit_ms` of virtual time have passed. Other threads'
// deadlines (a timer armed for later, a task's timed wait) are never reached on
// the way, so the time `thread` sees pass is its own sleeps and nothing else,
// however late a loaded machine runs it. Gives up after `idle_real_ms` of real
// time with `thread` in no sleep. Returns whether `done` holds.
template <typename Done>
bool advance_through_sleeps_of(pthread_t thread, const Done& done, U64 limit_ms, int idle_real_ms = 60000) {
  const U64 limit_ns = limit_ms * 1000000u;
  U64 moved = 0;
  for (int idle = 0; !is_done(done) && moved < limit_ns && idle < idle_real_ms;) {
    U64 deadline = 0;
    const U64 now = svc_clock::mono_ns();
    if (svc_clock::next_sleep_deadline_of(thread, &deadline) && deadline > now) {
      svc_clock::advance_ns(deadline - now);
      moved += deadline - now;
      idle = 0;
    } else {
      ++idle;
      real_pause_ms(1);
    }
  }
  return is_done(done);
}

}  // namespace test_clock
