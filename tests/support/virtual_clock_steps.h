// Small helpers for tests that run the application's clock virtually while
// another thread waits on it.
#pragma once

#include <atomic>
#include <ctime>

namespace test_steps {

// A short real pause that lets a polling waiter run.
inline void pause_ms(long ms) {
  timespec ts{ms / 1000, (ms % 1000) * 1000000L};
  nanosleep(&ts, nullptr);
}

// Waits (really) up to limit_ms for a flag another thread sets.
inline bool wait_for(const std::atomic<bool>& flag, long limit_ms) {
  for (long i = 0; i < limit_ms && !flag.load(); ++i) pause_ms(1);
  return flag.load();
}

}  // namespace test_steps
