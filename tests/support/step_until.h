// Repeats a test's own step (its peers' turn and a pump of the unit's pipes)
// until a condition holds.
#pragma once

#include <chrono>
#include <functional>

namespace test_support {

// Runs `step` until `done` holds; false when `limit` passed first.
inline bool step_until(const std::function<void()>& step, const std::function<bool()>& done,
                       std::chrono::milliseconds limit) {
  for (const auto end = std::chrono::steady_clock::now() + limit; !done();) {
    if (std::chrono::steady_clock::now() >= end) return false;
    step();
  }
  return true;
}

}  // namespace test_support
