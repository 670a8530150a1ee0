// End to end: the "QV Chart" tab of the unit started in its simulator
// without cards. The chart source is automatic and no card holds charts, so
// the tab lists the non-vector chart lines ("Spot Soundings", "Shallow Water
// Highlight", "Highlight 1") and no vector chart line; the first of them on
// the screen is drawn where the tab shows it. Asked for the in-house vector
// charts ("SCSL" 4) with no such card, the unit sets the source back to
// automatic with a note, and the tab is the same.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "runtime/h_database.h"
#include "support/key_pad.h"
#include "support/menu_log.h"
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

using ChartMenusSolid = test_support::SolidPixels;

class ChartMenusE2e : public test_support::TextScreenTest {
 protected:
  // A menu line's text as the main menu draws it: regular 17 in entry 35.
  static ChartMenusSolid line_text(const char* text) {
    const FONT_DEF* f = myriad_pro_size17_font_def_ptr;
    const int w = static_cast<int>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(text)));
    return ChartMenusSolid::of(
        [f, text](BITMAP* b, const POINT& at) {
          POINT p = at;
          G_STRING_vPut(b, gCOLOR_pcolColorTable[35], &p, f, reinterpret_cast<const BYTE*>(text));
        },
        w, 20);
  }
};

// The lines the log says the tab `name` lists, at its last listing.
std::vector<std::string> chart_menus_listed(const std::string& out, const std::string& name) {
  return test_support::main_menu_tab_lines(out, name);
}
bool chart_menus_has(const std::vector<std::string>& lines, const std::string& line) {
  for (const std::string& l : lines) {
    if (l == line) return true;
  }
  return false;
}
long long chart_menus_watched(const std::string& out, const std::string& item) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key);
  return at == std::string::npos ? -1 : std::atoll(out.c_str() + at + key.size());
}
std::string chart_menus_shown_tab(const std::string& out) {
  const std::string head = "main menu: tab \"";
  const size_t at = out.rfind(head);
  if (at == std::string::npos) return {};
  const size_t b = at + head.size();
  return out.substr(b, out.find('"', b) - b);
}

// The unit in its simulator, advanced user mode, with `nvr` set, MENU to the
// main menu and RIGHT to the "QV Chart" tab; its lines from the log and the
// screen then.
struct QvTab {
  std::vector<std::string> lines;
  bool shown = false;
  std::string out;
  bool reached = false;
};

QvTab open_qv_chart_tab(const std::string& nvr,
                        const std::function<bool(const test_support::DecodedPng&)>& shows = nullptr) {
  QvTab tab;
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  EXPECT_TRUE(pad.ok()) << pad.error();
  if (!pad.ok()) return tab;
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", nvr},
                      {"TORVEX_WATCH", "CMNU,SCSL"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  auto fail = [&](const char* what) {
    ADD_FAILURE() << what << "\n" << unit.out();
    unit.send_signal(SIGTERM);
    unit.wait_exit(30s);
    tab.out = unit.out();
    return tab;
  };
  // The start-up options: MENU, DOWN to the simulator, RIGHT starts it. The
  // release of RIGHT may reach the navigation task, which claims the cursor
  // as the system starts: only the press is waited for.
  if (!wait.output("keyboard: M_STARTUP claims menu")) return fail("no start-up options");
  for (const char* key : {"menu", "down", "right"}) {
    if (!wait.press_taken(pad, key)) return fail("a start-up key was not taken");
  }
  if (!wait.output("system started (state 4)")) return fail("the simulator did not start");
  if (!wait.output("navigation set up for the receiver")) return fail("no receiver set-up");
  // MENU opens the view's X-Press menu or, when it has no lines, the main
  // menu (3 in "CMNU"); MENU again from the X-Press menu the main menu. A
  // note on the screen (a chart source whose card is gone comes back to
  // automatic with one) takes a MENU first.
  constexpr long long kMainMenu = 3;
  for (int i = 0; i < 4 && chart_menus_watched(unit.out(), "CMNU") != kMainMenu; ++i) {
    const size_t from = unit.out().size();
    const int menus = test_support::occurrences(unit.out(), "watch CMNU = ");
    if (!wait.press_taken(pad, "menu")) return fail("MENU not taken");
    if (unit.out().find("menu pressed, to M_ALARM", from) != std::string::npos) continue;
    if (!wait.until([menus](const std::string& out, const test_support::DecodedPng&) {
          return test_support::occurrences(out, "watch CMNU = ") > menus;
        })) {
      return fail("no menu opened");
    }
  }
  if (!wait.until([](const std::string& out, const test_support::DecodedPng&) {
        return chart_menus_watched(out, "CMNU") == kMainMenu && !chart_menus_shown_tab(out).empty();
      })) {
    return fail("no main menu");
  }
  for (int i = 0; i < 14 && chart_menus_shown_tab(unit.out()) != "QV Chart"; ++i) {
    const int tabs = test_support::occurrences(unit.out(), "main menu: tab \"");
    if (!wait.press_taken(pad, "right")) return fail("RIGHT not taken");
    if (!wait.until([tabs](const std::string& out, const test_support::DecodedPng&) {
          return test_support::occurrences(out, "main menu: tab \"") > tabs;
        })) {
      return fail("no next tab");
    }
  }
  tab.reached = chart_menus_shown_tab(unit.out()) == "QV Chart";
  tab.lines = chart_menus_listed(unit.out(), "QV Chart");
  // The screen: the unit redraws it a frame after the tab changed, so the
  // picture asked for is waited for (a screen without it fails the wait).
  if (shows) {
    tab.shown = wait.until([&shows](const std::string&, const test_support::DecodedPng& s) {
      return s.width == 800 && shows(s);
    });
  }
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.err();
  tab.out = unit.out();
  return tab;
}

TEST_F(ChartMenusE2e, QvChartTabWithoutCardsListsTheNonVectorLines) {
  const ChartMenusSolid text = line_text("Spot Soundings");
  ASSERT_GT(text.px.size(), 40u);
  const QvTab tab = open_qv_chart_tab("SENU=12345,SQCD=0,SUSR=2", [&text](const test_support::DecodedPng& s) {
    return text.found_in(s, 10, 780, 10, 460);
  });
  ASSERT_TRUE(tab.reached) << tab.out;
  for (const char* line : {"Spot Soundings", "Shallow Water Highlight", "Highlight 1"}) {
    EXPECT_TRUE(chart_menus_has(tab.lines, line)) << "no " << line << "\n" << tab.out;
  }
  for (const char* line : {"Depth Highlights", "Chart Objects", "Depth/Contours", "Safe Depth", "Chart Preset",
                           "Restore Fishing Preset", "Lake List"}) {
    EXPECT_FALSE(chart_menus_has(tab.lines, line)) << line << "\n" << tab.out;
  }
  // "Spot Soundings" comes second by its priority (after the live map's
  // "MapWeaver"), so within the window's seven lines: it is on the screen.
  size_t at = 0;
  while (at < tab.lines.size() && tab.lines[at] != "Spot Soundings") ++at;
  ASSERT_LT(at, 7u) << tab.out;
  EXPECT_TRUE(tab.shown) << "\"Spot Soundings\" not drawn";
}

TEST_F(ChartMenusE2e, VectorSourceWithoutItsCardFallsBackToTheNonVectorLines) {
  const QvTab tab = open_qv_chart_tab("SENU=12345,SQCD=0,SUSR=2,SCSL=4");
  ASSERT_TRUE(tab.reached) << tab.out;
  EXPECT_EQ(chart_menus_watched(tab.out, "SCSL"), 0) << tab.out;
  EXPECT_TRUE(chart_menus_has(tab.lines, "Spot Soundings")) << tab.out;
  EXPECT_FALSE(chart_menus_has(tab.lines, "Chart Preset")) << tab.out;
}

}  // namespace
