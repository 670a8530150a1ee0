// End to end: the navigation manager window. A root seeded with 20
// waypoints, 2 routes and a saved track by the test files' writer, the
// simulator started; MENU, the "Nav" tab, "Waypoints, Routes, Tracks" opens
// the manager (menu 14) with its title, "Default Group: Home" and the first
// rows' names where the text engine puts them; MARK then lists the new
// waypoint highlighted with its "Created" line in the information panel.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/solid_pixels.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace nav_manager_e2e {
namespace {

namespace fs = std::filesystem;
using Solid = test_support::SolidPixels;

// A text as the manager draws it (white, 17 pixels), regular or bold.
Solid text_of(const char* text, bool bold) {
  const FONT_DEF* f = bold ? myriad_pro_bold_size17_font_def_ptr : myriad_pro_size17_font_def_ptr;
  const int w = static_cast<int>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)));
  return Solid::of(
      [f, text](BITMAP* b, const POINT& at) {
        POINT p = at;
        G_STRING_vPut(b, gCOLOR_pcolColorTable[35], &p, f, reinterpret_cast<const BYTE*>(text));
      },
      w, 20);
}

// The value of the last "watch ITEM = v" line, or -1.
long long watched(const std::string& out, const std::string& item) {
  const size_t at = out.rfind("watch " + item + " = ");
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + item.size() + 9);
}

// The tab the main menu named last, and the lines it listed for the tab.
std::string last_tab(const std::string& out) {
  const std::string mark = "main menu: tab \"";
  const size_t at = out.rfind(mark);
  if (at == std::string::npos) return "";
  const size_t from = at + mark.size();
  return out.substr(from, out.find('"', from) - from);
}
std::vector<std::string> tab_lines(const std::string& out, const std::string& tab) {
  const std::string head = "main menu: tab \"" + tab + "\" lists ";
  const size_t at = out.rfind(head);
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  const int count = std::atoi(out.c_str() + at + head.size());
  for (int i = 1; i <= count; ++i) {
    const std::string line = "main menu: tab \"" + tab + "\" line " + std::to_string(i) + " \"";
    const size_t l = out.find(line, at);
    if (l == std::string::npos) break;
    lines.push_back(out.substr(l + line.size(), out.find('"', l + line.size()) - l - line.size()));
  }
  return lines;
}

class NavManager : public test_support::TextScreenTest {};

TEST_F(NavManager, OpensFromTheNavTabAndListsTheNewMarkHighlighted) {
  const Solid title = text_of("Waypoints, Routes, Tracks", true);
  const Solid instruction = text_of("Default Group: Home", true);
  const Solid first = text_of("LAKE01", false);
  const Solid second = text_of("LAKE02", false);
  const Solid created = text_of("Created: ", false);
  const Solid marked = text_of("WP001", false);

  test_support::TempRoot root{test_support::kFolderOnly};
  const fs::path data = fs::path(root.path()) / "usr/torvex";
  for (const char* d : {"wpts", "routes", "tracks"}) fs::create_directories(data / d);
  const std::string list = root.path() + "/navfiles.json";
  {
    std::ofstream out(list);
    out << "[";
    for (int i = 0; i < 20; ++i) {
      out << (i == 0 ? "" : ",") << R"({"kind": "item", "version": 3, "index": )" << i << R"(, "path": ")"
          << (data / "wpts" / std::to_string(i)).string()
          << R"(", "record": {"type": "waypoint", "status": 1, "icon": )" << (i % 7) << R"(, "date": )"
          << 1565800000 + i << R"(, "x": )" << -8930670 + 300 * i << R"(, "y": )" << 2944465 + 200 * i
          << R"(, "name": "LAKE)" << (i < 9 ? "0" : "") << i + 1 << R"("}})";
    }
    for (int r = 0; r < 2; ++r) {
      out << R"(,{"kind": "item", "version": 3, "index": )" << r << R"(, "path": ")"
          << (data / "routes" / std::to_string(r)).string()
          << R"(", "record": {"type": "route", "date": 1565800100, "name": "ROUTE )" << static_cast<char>('A' + r)
          << R"(", "points": )" << (r == 0 ? "[0, 1, 2]" : "[3, 4, 5, 6]") << "}}";
    }
    out << R"(,{"kind": "item", "version": 3, "index": 0, "path": ")" << (data / "tracks" / "0").string()
        << R"(", "record": {"type": "track", "count": 1, "date": 1565800200, "first_pt": [-8930670, 2944465],)"
        << R"( "last_pt": [-8930670, 2944465], "name": "TRACK 1"}})";
    out << "]";
  }
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) + "/tools/navfiles/make_navfiles.py " +
                         list)
                            .c_str()),
            0);

  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32"},
                      {"TORVEX_WATCH", "CLWC,CMNU"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();

  // MENU until the main menu (3) is open, then RIGHT to the "Nav" tab.
  for (int i = 0; i < 3 && watched(unit.out(), "CMNU") != 3; ++i) {
    ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
    wait.until([](const std::string& out, const test_support::DecodedPng&) { return watched(out, "CMNU") > 0; }, 20s);
  }
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return watched(out, "CMNU") == 3 && !last_tab(out).empty();
  })) << unit.out();
  for (int i = 0; i < 10 && last_tab(unit.out()) != "Nav"; ++i) {
    const std::string before = last_tab(unit.out());
    const size_t seen = unit.out().size();
    ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
    ASSERT_TRUE(wait.until([seen](const std::string& out, const test_support::DecodedPng&) {
      return out.find("main menu: tab \"", seen) != std::string::npos;
    })) << unit.out();
  }
  ASSERT_EQ(last_tab(unit.out()), "Nav") << unit.out();
  const std::vector<std::string> lines = tab_lines(unit.out(), "Nav");
  size_t index = lines.size();
  for (size_t i = 0; i < lines.size(); ++i)
    if (lines[i] == "Waypoints, Routes, Tracks") index = i;
  ASSERT_LT(index, lines.size()) << unit.out();
  // UP on the tab row highlights the last line, each UP more the one above.
  for (size_t n = lines.size() - index; n > 0; --n) {
    ASSERT_TRUE(wait.press_handled(pad, "up", "M_MENU")) << unit.out();
  }
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  ASSERT_TRUE(wait.output("watch CMNU = 14")) << unit.out();

  // The window: its title, the default group and the first two rows. The
  // list panel starts at 2 (no data boxes) or at the origin 160.
  const auto window_shown = [&](const std::string&, const test_support::DecodedPng& img) {
    return title.found_in(img, 200, 500, 448, 456) && instruction.found_in(img, 10, 175, 11, 15) &&
           first.found_in(img, 64, 226, 302, 306) && second.found_in(img, 64, 226, 261, 265);
  };
  EXPECT_TRUE(wait.until(window_shown, 60s)) << unit.out();

  // MARK: the new waypoint listed, highlighted, with its "Created" line.
  ASSERT_TRUE(wait.press_handled(pad, "mark", "M_NAV")) << unit.out();
  ASSERT_TRUE(wait.output("watch CLWC = ")) << unit.out();
  const auto mark_shown = [&](const std::string&, const test_support::DecodedPng& img) {
    return marked.found_in(img, 64, 226, 90, 306) && created.found_in(img, 410, 580, 80, 84);
  };
  EXPECT_TRUE(wait.until(mark_shown, 60s)) << unit.out();
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
}  // namespace nav_manager_e2e
