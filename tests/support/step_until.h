// Repeats a test's own step (its peers' turn and a pump of the unit's pipes)
// until a condition holds.
#pragma once

#include <chrono>
#include <functional>

namespace test_support {

// Runs `step` until `done` holds; false when `limit` passed first. The limit
// counts on `now` (the unit's clock, TorvexProcess::now) when given, else on
// the real clock.
inline bool step_until(const std::function<void()>& step, const std::function<bool()>& done,
                       std::chrono::milliseconds limit,
                       const std::function<std::chrono::steady_clock::time_point()>& now = {}) {
  const auto clock = [&now] { return now ? now() : std::chrono::steady_clock::now(); };
  for (const auto end = clock() + limit; !done();) {
    if (clock() >= end) return false;
    step();
  }
  return true;
}

}  // namespace test_support
