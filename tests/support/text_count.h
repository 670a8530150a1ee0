// How often a text occurs in another (overlapping occurrences counted): the
// end-to-end tests count the unit's log lines with it.
#pragma once

#include <string>

namespace test_support {

inline int occurrences(const std::string& text, const std::string& needle) {
  int n = 0;
  for (size_t at = text.find(needle); at != std::string::npos; at = text.find(needle, at + 1)) ++n;
  return n;
}

}  // namespace test_support
