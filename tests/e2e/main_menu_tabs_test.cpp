// End to end: the main menu of the running unit (advanced user mode, the
// sonar on its default transducer). Every tab lists the lines the tasks put
// in it (the log names the lines of the tab shown), the tab row shows each
// tab's icon, the "Setup" tab shows "Depth Offset" on the screen, and the
// "CHIRP Configuration" line opens its sub-menu with the sonar's lines.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "assets/images.h"
#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/solid_pixels.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/text_count.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

using Solid = test_support::SolidPixels;

class MainMenuTabs : public test_support::TextScreenTest {
 protected:
  static Solid icon(const ICON* i) {
    return Solid::of([i](BITMAP* b, const POINT& at) { G_ICON_vPut(b, i, &at); },
                     static_cast<int>(G_ICON_u32GetWidth(i)), static_cast<int>(G_ICON_u32GetHeight(i)));
  }
  // A menu line's text as the main menu draws it: regular 17 in entry 35.
  static Solid line_text(const char* text) {
    const FONT_DEF* f = myriad_pro_size17_font_def_ptr;
    const int w = static_cast<int>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)));
    return Solid::of(
        [f, text](BITMAP* b, const POINT& at) {
          POINT p = at;
          G_STRING_vPut(b, gCOLOR_pcolColorTable[35], &p, f, reinterpret_cast<const BYTE*>(text));
        },
        w, 20);
  }
};

// The lines the log says the tab or sub-menu `name` lists, at its last
// listing.
std::vector<std::string> listed(const std::string& out, const std::string& kind, const std::string& name) {
  const std::string head = "main menu: " + kind + " \"" + name + "\" lists ";
  const size_t at = out.rfind(head);
  std::vector<std::string> lines;
  if (at == std::string::npos) return lines;
  const int n = std::stoi(out.substr(at + head.size()));
  for (int i = 1; i <= n; ++i) {
    const std::string mark = "main menu: " + kind + " \"" + name + "\" line " + std::to_string(i) + " \"";
    const size_t l = out.find(mark, at);
    if (l == std::string::npos) break;
    const size_t b = l + mark.size();
    lines.push_back(out.substr(b, out.find('"', b) - b));
  }
  return lines;
}

bool has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}

// The value of the last "watch ITEM = v" line, or -1.
long long menu_watched(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + key.size());
}

// The tab the main menu showed last, from its log; empty before any.
std::string shown_tab(const std::string& out) {
  const std::string head = "main menu: tab \"";
  const size_t at = out.rfind(head);
  if (at == std::string::npos) return {};
  const size_t b = at + head.size();
  return out.substr(b, out.find('"', b) - b);
}

// The unit in advanced user mode; "CMNU" says which menu is open.
std::vector<TorvexProcess::EnvChange> env(const std::string& png) {
  return {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_NVR_SET", "SUSR=2"}, {"TORVEX_WATCH", "CMNU"}};
}

// Once the sonar pings (its menu lines are registered), MENU opens the 2D
// view's X-Press menu and MENU again the main menu; a view whose X-Press
// menu has no lines yet opens the main menu at once. Each key once the one
// before it was handled.
void open_main_menu(TorvexProcess& unit, torvex_test::UnitWait& wait, torvex_test::KeyPad& pad) {
  constexpr long long kMainMenu = 3;
  ASSERT_TRUE(wait.output("eCurrentView")) << unit.out();
  ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) { return menu_watched(out, "CMNU") > 0; }))
      << unit.out();
  if (menu_watched(unit.out(), "CMNU") != kMainMenu) {
    ASSERT_TRUE(wait.press_taken(pad, "menu")) << unit.out();
  }
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng&) {
    return menu_watched(out, "CMNU") == kMainMenu && !shown_tab(out).empty();
  })) << unit.out();
}

// RIGHT on the tab row, once handled and the next tab listed.
void next_tab(TorvexProcess& unit, torvex_test::UnitWait& wait, torvex_test::KeyPad& pad) {
  const int tabs = test_support::occurrences(unit.out(), "main menu: tab \"");
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  ASSERT_TRUE(wait.until([tabs](const std::string& out, const test_support::DecodedPng&) {
    return test_support::occurrences(out, "main menu: tab \"") > tabs;
  })) << unit.out();
}

TEST_F(MainMenuTabs, EveryTabListsItsLinesAndShowsItsIconAndSetupShowsDepthOffset) {
  const Solid depth_offset = line_text("Depth Offset");
  ASSERT_GT(depth_offset.px.size(), 40u);
  struct TabIcon {
    const char* tab;
    Solid solid;
  };
  const std::vector<TabIcon> icons = {{"Views", icon(&ViewTab_icon)},
                                      {"Alarms", icon(&Alarm_icon)},
                                      {"Accessories", icon(&acc_icon)},
                                      {"Sonar", icon(&SonarTab_icon)}};
  for (const TabIcon& t : icons) ASSERT_GT(t.solid.px.size(), 50u) << t.tab;

  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {}, env(png));
  torvex_test::UnitWait wait(unit, png);
  open_main_menu(unit, wait, pad);
  if (HasFatalFailure()) return;

  const char* const kTabs[] = {"Alarms", "Sonar", "Setup", "Views", "Accessories"};
  const auto all_listed = [&] {
    for (const char* t : kTabs) {
      if (unit.out().find(std::string("main menu: tab \"") + t + "\" lists") == std::string::npos) return false;
    }
    return true;
  };
  // RIGHT on the tab row steps through all five tabs and on to "Setup"
  // again (the main menu opens on its first tab, "Alarms").
  for (int i = 0; i < 12 && !(all_listed() && shown_tab(unit.out()) == "Setup"); ++i) {
    next_tab(unit, wait, pad);
    if (HasFatalFailure()) return;
  }
  const auto shows_everything = [&](const test_support::DecodedPng& img) {
    if (!depth_offset.found_in(img, 150, 650, 130, 420)) return false;
    for (const TabIcon& t : icons) {
      if (!t.solid.found_in(img, 100, 700, 430, 450)) return false;
    }
    return true;
  };
  // The last "Setup" shown: after every tab was.
  const bool shown = all_listed() && wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && shows_everything(s);
  });
  const test_support::DecodedPng last = wait.screen();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  const std::string& out = unit.out();
  EXPECT_TRUE(shown) << out;
  for (const TabIcon& t : icons) {
    EXPECT_TRUE(t.solid.found_in(last, 100, 700, 430, 450)) << "no icon on the tab " << t.tab;
  }
  EXPECT_TRUE(depth_offset.found_in(last, 150, 650, 130, 420)) << "no \"Depth Offset\" in the Setup tab";

  // Each tab's lines, as the tasks register them.
  struct Tab {
    const char* name;
    std::vector<std::string> lines;
  };
  const Tab tabs[] = {
      {"Setup", {"Units - Depth", "User Mode", "Language", "Digital Readouts", "Depth Offset", "Temp. Offset",
                 "Sonar", "CHIRP Configuration", "Demonstration"}},
      {"Views", {"2D View", "Big Digits View", "2D Zoom View", "Split Sonar View", "Snapshot and Recording View"}},
      {"Accessories", {"Screen Snapshot Waypoint"}},
      {"Alarms", {"Depth Alarm", "Fish Detect Alarm", "Low Battery Alarm", "Temp. Alarm", "Timer Setup"}},
      {"Sonar", {"Surface Clutter", "Fish Detect Sensitivity", "Max Depth", "Connected Transducer", "Ice Fishing"}},
  };
  for (const Tab& t : tabs) {
    const std::vector<std::string> got = listed(out, "tab", t.name);
    for (const std::string& line : t.lines) EXPECT_TRUE(has(got, line)) << t.name << " lacks " << line << "\n" << out;
  }
}

TEST_F(MainMenuTabs, ChirpConfigurationOpensTheSonarsLines) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {}, env(png));
  torvex_test::UnitWait wait(unit, png);
  open_main_menu(unit, wait, pad);
  if (HasFatalFailure()) return;
  // RIGHT from "Alarms" to "Setup"; UP on the tab row highlights its last
  // line ("Sound Control"), each UP more the line above, up to "CHIRP
  // Configuration"; RIGHT opens it.
  for (int i = 0; i < 6 && shown_tab(unit.out()) != "Setup"; ++i) {
    next_tab(unit, wait, pad);
    if (HasFatalFailure()) return;
  }
  ASSERT_EQ(shown_tab(unit.out()), "Setup") << unit.out();
  const std::vector<std::string> setup = listed(unit.out(), "tab", "Setup");
  const auto chirp = std::find(setup.begin(), setup.end(), "CHIRP Configuration");
  ASSERT_NE(chirp, setup.end()) << unit.out();
  ASSERT_EQ(setup.back(), "Sound Control") << unit.out();
  for (auto line = setup.end(); line != chirp; --line) {
    ASSERT_TRUE(wait.press_handled(pad, "up", "M_MENU")) << unit.out();
  }
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit.out();
  const bool opened = wait.output("main menu: sub-menu \"CHIRP Configuration\" lists");
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  ASSERT_TRUE(opened) << unit.out();
  const std::vector<std::string> got = listed(unit.out(), "sub-menu", "CHIRP Configuration");
  EXPECT_TRUE(has(got, "2D CHIRP Mode")) << unit.out();
  EXPECT_TRUE(has(got, "Local CHIRP Configuration Reset")) << unit.out();
}

}  // namespace
