// The TZ of the process for the life of the object, put back (or removed)
// at its end, for tests of calendar arithmetic in other zones.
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
