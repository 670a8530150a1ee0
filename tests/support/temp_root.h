// A temporary TORVEX_ROOT for one test: created empty, set in the
// environment (and the path mapping told), removed with everything in it at
// the end. TORVEX_CWD points at "<root>/usr/torvex".
#pragma once

#include <string>

namespace test_support {

class TempRoot {
 public:
  TempRoot();
  ~TempRoot();
  TempRoot(const TempRoot&) = delete;
  TempRoot& operator=(const TempRoot&) = delete;

  const std::string& path() const { return path_; }
  // Makes this root the one in force again (after another test's root).
  void activate() const;
  // The host path of a unit path under this root.
  std::string host(const std::string& unit_path) const { return path_ + unit_path; }

 private:
  std::string path_;
};

// One root for the whole test program, for what lives as long as the
// process and keeps the root it first saw (the card driver's hot-plug thread
// watches that root's "/dev"). Call activate() before use.
TempRoot& shared_root();

// Creates the service layer's tables once per process (mutexes, semaphores,
// memory, queues).
void init_service_layer();

// Waits (real time, at most `timeout_ms`) until `condition` holds.
template <typename F>
bool wait_for(F condition, int timeout_ms);

}  // namespace test_support

#include <chrono>
#include <thread>

template <typename F>
bool test_support::wait_for(F condition, int timeout_ms) {
  const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  while (!condition()) {
    if (std::chrono::steady_clock::now() > end) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(2));
  }
  return true;
}
