// The main menu walked by keys, each step taken once the log shows the one
// before it: MENU until the main menu shows a tab, RIGHT from tab to tab,
// DOWN to a line and RIGHT into it. The test gives the key press (which
// waits until the key's press and release were dealt out: a press recorded
// while the one before it still reads as held merges into it) and the wait (which pumps the unit, and
// serves its peers where it has any).
#pragma once

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "support/menu_log.h"
#include "support/text_count.h"

namespace test_support {

class MenuWalk {
 public:
  using Press = std::function<bool(const std::string& key)>;
  using Done = std::function<bool(const std::string& out)>;
  using Until = std::function<bool(const Done& done)>;

  MenuWalk(std::function<const std::string&()> out, Press press, Until until)
      : out_(std::move(out)), press_(std::move(press)), until_(std::move(until)) {}

  // MENU until the main menu ("CMNU" 3, through the view's X-Press menu when
  // it has one) shows a tab, then RIGHT until it shows `tab`.
  bool to_tab(const std::string& tab) {
    constexpr long long kMainMenu = 3;
    for (int i = 0; i < 4 && watched_value(out_(), "CMNU") != kMainMenu; ++i) {
      if (!step("menu", "watch CMNU = ")) return false;
    }
    if (!until_([](const std::string& out) { return !main_menu_shown_tab(out).empty(); })) return false;
    for (int i = 0; i < 14 && main_menu_shown_tab(out_()) != tab; ++i) {
      if (!step("right", "main menu: tab \"")) return false;
    }
    return main_menu_shown_tab(out_()) == tab;
  }
  // From the shown tab `tab`: DOWN to its line `line`, RIGHT opens that
  // sub-menu; true once the sub-menu is listed.
  bool into_line(const std::string& tab, const std::string& line) {
    const std::vector<std::string> lines = main_menu_lines(out_(), "tab", tab);
    const auto at = std::find(lines.begin(), lines.end(), line);
    if (at == lines.end()) return false;
    for (auto l = lines.begin(); l <= at; ++l) {
      if (!press_("down")) return false;
    }
    return step("right", "main menu: sub-menu \"" + line + "\" lists");
  }
  // In the open sub-menu `sub`: DOWN to its line `line` and RIGHT on it.
  bool choose(const std::string& sub, const std::string& line) {
    const std::vector<std::string> lines = main_menu_lines(out_(), "sub-menu", sub);
    const auto at = std::find(lines.begin(), lines.end(), line);
    if (at == lines.end()) return false;
    for (auto l = lines.begin(); l != at; ++l) {
      if (!press_("down")) return false;
    }
    return press_("right");
  }

 private:
  // `key`, then the wait until the log holds one more `mark`.
  bool step(const std::string& key, const std::string& mark) {
    const int before = occurrences(out_(), mark);
    return press_(key) && until_([&](const std::string& out) { return occurrences(out, mark) > before; });
  }

  std::function<const std::string&()> out_;
  Press press_;
  Until until_;
};

}  // namespace test_support
