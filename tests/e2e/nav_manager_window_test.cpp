// End to end: the navigation manager window. A root seeded by the test files'
// writer with a group tree: "Home" (the root and default group) holding the
// group "Lakes", two routes, a saved track and 16 of the 20 waypoints, the
// other four in "Lakes". The unit started in its simulator; MENU, the "Nav"
// tab, "Waypoints, Routes, Tracks" opens the manager (menu 14). Its screen
// holds the title, "Default Group: Home", the highlighted row's accent frame
// and the first page's names in A to Z order, each where the text engine
// draws it, in the manager's font and colour, over a background of another
// colour; the preview panel holds the chart task's pop-up chart.
#include <gtest/gtest.h>
#include <signal.h>

#include <algorithm>
#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "graphics/canvas.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "runtime/version.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/text_screen_test.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"
#include "nav_manager_env.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace nav_manager_window_e2e {
namespace {

using namespace nav_manager_env;

class NavManagerWindow : public test_support::TextScreenTest {};

TEST_F(NavManagerWindow, OpensFromTheNavTabWithTheDefaultGroupsRows) {
  // The window's texts: title and instruction bold, names regular, all in
  // palette entry 35.
  const NavWinText title = NavWinText::of("Waypoints, Routes, Tracks", true, 35);
  const NavWinText instruction = NavWinText::of("Default Group: Home", true, 35);
  const char* const kRows[] = {"Bay Route", "Cove Route", "Creek Track", "Lakes", "MARINA01", "MARINA02"};
  std::vector<NavWinText> rows;
  for (const char* r : kRows) rows.push_back(NavWinText::of(r, false, 35));

  test_support::TempRoot root{test_support::kFolderOnly};
  navwin_seed(root.path());
  if (HasFatalFailure()) return;

  const std::string nvr = navwin_settings();
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", nvr},
                      {"TORVEX_WATCH", "CLWC,CMNU"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  navwin_start_and_open(wait, pad, unit);
  if (HasFatalFailure()) return;

  // The list panel starts at x 2 without data boxes, at 160 beside them; the
  // window is drawn to the same rule either way.
  int origin = -1;
  std::string missing;
  const auto shown = [&](const std::string&, const test_support::DecodedPng& img) {
    if (img.width != 800) return false;
    missing.clear();
    for (const int x0 : {0, 160}) {
      const int W = 800 - x0, H2 = W / 2, off = x0 < 1 ? 2 : 0, L = x0 + off, w = H2 - 7;
      std::string gone;
      if (!title.near(img, x0 + (W - title.width) / 2, 452, 1)) gone += " title";
      if (!instruction.near(img, L + 10, 13, 1)) gone += " instruction";
      if (!navwin_accent_frame(img, L, 290, w - off, 41)) gone += " frame";
      for (size_t i = 0; i < rows.size(); ++i)
        if (!rows[i].near(img, L + 64, 304 - 41 * static_cast<int>(i), 1)) gone += std::string(" \"") + kRows[i] + "\"";
      if (gone.empty()) {
        origin = x0;
        return true;
      }
      missing += " at x0 " + std::to_string(x0) + ":" + gone + ";";
    }
    return false;
  };
  EXPECT_TRUE(wait.until(shown, 60s)) << "missing:" << missing << "\n" << unit.out();
  EXPECT_TRUE(origin == 0 || origin == 160);

  // The preview panel at the right, (x0 + W / 2 + 21, 278) to (778, 418),
  // holds the pop-up chart around the highlighted route: its grid, range
  // scale, boat and route over the chart's background, where a unit without
  // the pop-up chart leaves the panel in one colour (palette entry 100).
  if (origin >= 0) {
    const int left = origin + (800 - origin) / 2 + 21;
    const std::uint32_t fill = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[100]);
    std::string seen;
    const auto chart = [&](const std::string&, const test_support::DecodedPng& img) {
      if (img.width != 800) return false;
      std::vector<std::uint32_t> colours;
      int other = 0;
      for (int y = 278; y <= 418; ++y)
        for (int x = left; x <= 778; ++x) {
          const std::uint32_t c = img.at(x, 479 - y);
          if (c != fill) ++other;
          if (std::find(colours.begin(), colours.end(), c) == colours.end()) colours.push_back(c);
        }
      seen = std::to_string(other) + " pixels not in the fill, " + std::to_string(colours.size()) + " colours";
      return other >= 1000 && colours.size() >= 12;
    };
    EXPECT_TRUE(wait.until(chart, 30s)) << seen;
  }

  // The manager's keys, MARK among them: manager_keys_test.cpp.
  unit.send_signal(SIGTERM);
  unit.wait_exit(30s);
}

}  // namespace
}  // namespace nav_manager_window_e2e
