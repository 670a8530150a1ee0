// What the unit's log says of its menus and watched items: "main menu: tab
// "<name>" lists <n>" (or "sub-menu") followed by one line "... line <i>
// "<text>"" per menu line; "main menu: tab "<name>"" as a tab is shown;
// "watch <item> = <value>" as a watched database item changes.
#pragma once

#include <algorithm>
#include <cstdlib>
#include <regex>
#include <string>
#include <vector>

namespace test_support {

// The lines the log `out` says the main menu's `kind` ("tab", "sub-menu")
// `name` lists, at its last listing (none when it was never listed).
inline std::vector<std::string> main_menu_lines(const std::string& out, const std::string& kind,
                                                const std::string& name) {
  const std::string head = "main menu: " + kind + " \"" + name + "\" lists ";
  const size_t at = out.rfind(head);
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  const int n = std::atoi(out.c_str() + at + head.size());
  for (int i = 1; i <= n; ++i) {
    const std::string mark = "main menu: " + kind + " \"" + name + "\" line " + std::to_string(i) + " \"";
    const size_t l = out.find(mark, at);
    if (l == std::string::npos) break;
    const size_t b = l + mark.size();
    lines.push_back(out.substr(b, out.find('"', b) - b));
  }
  return lines;
}

inline std::vector<std::string> main_menu_tab_lines(const std::string& out, const std::string& name) {
  return main_menu_lines(out, "tab", name);
}

// The tab the main menu showed last (empty before any).
inline std::string main_menu_shown_tab(const std::string& out) {
  const std::string head = "main menu: tab \"";
  const size_t at = out.rfind(head);
  if (at == std::string::npos) return {};
  const size_t b = at + head.size();
  return out.substr(b, out.find('"', b) - b);
}

// The log clock of the line holding `pos` of the log `out`, in ms (the
// line's second column, as a frame's drawing log gives its times); -1 when
// the line has no such column.
inline long long log_line_ms(const std::string& out, size_t pos) {
  static const std::regex kLine(R"(^\s*[\d.]+\s+(\d+)\.(\d{3})\s)");
  const size_t begin = pos == 0 ? std::string::npos : out.rfind('\n', pos - 1);
  const size_t from = begin == std::string::npos ? 0 : begin + 1;
  const std::string line = out.substr(from, std::min<size_t>(80, out.size() - from));
  std::smatch m;
  if (!std::regex_search(line, m, kLine)) return -1;
  return std::stoll(m[1].str()) * 1000 + std::stoll(m[2].str());
}

// The last value the log gives the watched item (−1 before any).
inline long long watched_value(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + key.size());
}

}  // namespace test_support
