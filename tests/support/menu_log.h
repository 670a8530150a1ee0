// What the main menu's log lines say of a tab: "main menu: tab "<name>"
// lists <n>" followed by one line "... line <i> "<text>"" per menu line.
#pragma once

#include <cstdlib>
#include <string>
#include <vector>

namespace test_support {

// The lines the log `out` says the main menu's tab `name` lists, at its last
// listing (none when it was never listed).
inline std::vector<std::string> main_menu_tab_lines(const std::string& out, const std::string& name) {
  const std::string head = "main menu: tab \"" + name + "\" lists ";
  const size_t at = out.rfind(head);
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  const int n = std::atoi(out.c_str() + at + head.size());
  for (int i = 1; i <= n; ++i) {
    const std::string mark = "main menu: tab \"" + name + "\" line " + std::to_string(i) + " \"";
    const size_t l = out.find(mark, at);
    if (l == std::string::npos) break;
    const size_t b = l + mark.size();
    lines.push_back(out.substr(b, out.find('"', b) - b));
  }
  return lines;
}

}  // namespace test_support
