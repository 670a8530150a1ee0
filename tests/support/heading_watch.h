// Reads the heading the unit publishes through its watch of "IHDG"
// (TORVEX_WATCH=IHDG logs "watch IHDG = 12.34 (valid)" at each change), for
// the end-to-end tests that wait until the boat has settled on a course.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <optional>
#include <string>
#include <vector>

namespace torvex_test {

// The heading the unit last published after `from`, when the last `count`
// values lie within `spread` degrees of it (across north too).
inline std::optional<double> steady_heading(const std::string& out, size_t from, int count, double spread) {
  std::vector<double> seen;
  const std::string key = "watch IHDG = ";
  for (size_t at = out.find(key, from); at != std::string::npos; at = out.find(key, at + 1)) {
    seen.push_back(std::strtod(out.c_str() + at + key.size(), nullptr));
  }
  if (static_cast<int>(seen.size()) < count) return std::nullopt;
  const double last = seen.back();
  for (size_t i = seen.size() - static_cast<size_t>(count); i < seen.size(); ++i) {
    double d = std::fabs(seen[i] - last);
    d = std::min(d, 360.0 - d);
    if (d > spread) return std::nullopt;
  }
  return last;
}

}  // namespace torvex_test
