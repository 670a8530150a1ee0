// Test helper: the process's time zone ("TZ") for one scope, put back (or
// unset, as it was) when the scope ends, with tzset after each change.
#pragma once

#include <cstdlib>
#include <ctime>
#include <string>

namespace test_support {

class ScopedZone {
 public:
  explicit ScopedZone(const char* zone) {
    if (const char* was = std::getenv("TZ"); was != nullptr) saved_ = was, had_ = true;
    ::setenv("TZ", zone, 1);
    ::tzset();
  }
  ~ScopedZone() {
    if (had_) {
      ::setenv("TZ", saved_.c_str(), 1);
    } else {
      ::unsetenv("TZ");
    }
    ::tzset();
  }
  ScopedZone(const ScopedZone&) = delete;
  ScopedZone& operator=(const ScopedZone&) = delete;

 private:
  std::string saved_;
  bool had_ = false;
};

}  // namespace test_support
