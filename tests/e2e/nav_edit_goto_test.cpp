// End to end: the edit layer over the running simulator, on the seeded store
// of the manager window's tests. GO TO opens the floating "Go To" menu, RIGHT
// on "Nav Data" the point list titled "Select Point to Go To" (its header
// reads "Go To") with the "Sort By" row and the points by name: the two
// routes, then "LAKE01" ...; DOWN three times and RIGHT on "LAKE01" starts
// the navigation to it ('INIP' watched). Each step waits on the log's key
// lines or the screen, never for a fixed time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "nav_manager_env.h"
#include "support/frame_texts.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace nav_edit_goto_e2e {
namespace {

using namespace nav_manager_env;

class NavEditGoTo : public test_support::TextScreenTest {};

// The lowest anchor height (bottom-up) at which the white text stands
// anywhere on the screen (its ink and the untouched pixels of its box), or -1.
int height_of(const NavWinText& t, const test_support::DecodedPng& img) { return t.lowest(img); }

TEST_F(NavEditGoTo, NavDataListsThePointsAndRightOnAWaypointNavigatesToIt) {
  const NavWinText title = NavWinText::of("Go To", true, 35);
  const NavWinText sortBy = NavWinText::of("Sort By", false, 35);
  const NavWinText cove = NavWinText::of("Cove Route", false, 35);
  const NavWinText lake1 = NavWinText::of("LAKE01", false, 35);
  const NavWinText lake2 = NavWinText::of("LAKE02", false, 35);
  ASSERT_GT(title.ink.size(), 20u);

  test_support::TempRoot root{test_support::kFolderOnly};
  navwin_seed(root.path());
  if (HasFatalFailure()) return;
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  std::vector<TorvexProcess::EnvChange> env = navwin_env(png);
  for (TorvexProcess::EnvChange& e : env)
    if (e.name == "TORVEX_WATCH") e.value = "CMNU,INIP";
  auto unit = navwin_launch(root.path(), env);
  torvex_test::UnitWait wait(*unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit->out();
  EXPECT_EQ(unit->out().find("watch INIP = 1"), std::string::npos);

  // GO TO, once the navigation task holds it: the floating menu, its first
  // line "Nav Data"; RIGHT chooses it.
  ASSERT_TRUE(wait.output("keyboard: M_NAV claims goto", 120s)) << unit->out();
  const size_t beforeGoto = unit->out().size();
  ASSERT_TRUE(wait.press_taken(pad, "goto")) << unit->out();
  // The navigation task asks the menu task for the menu: RIGHT once the
  // menu holds the cursor keys.
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_MENU claims cursor", beforeGoto) != std::string::npos;
  })) << unit->out();
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit->out();
  const bool shown = wait.until(
      [&](const std::string&, const test_support::DecodedPng& s) {
        return s.width == 800 && height_of(title, s) >= 0 && height_of(sortBy, s) >= 0 && height_of(lake2, s) >= 0;
      },
      120s);
  test_support::keep_screen(png, "nav_edit_point_list.png");
  ASSERT_TRUE(shown) << "the point list is not shown\n" << unit->out();
  const test_support::DecodedPng list = wait.screen();
  // Rows by name under "Sort By": the routes first, then the lakes.
  const int ySort = height_of(sortBy, list);
  const int yCove = height_of(cove, list);
  const int yLake1 = height_of(lake1, list);
  const int yLake2 = height_of(lake2, list);
  EXPECT_GT(height_of(title, list), ySort);
  EXPECT_GT(ySort, yCove);
  EXPECT_GT(yCove, yLake1);
  EXPECT_GT(yLake1, yLake2);

  // Down to the third point ("LAKE01") and choose it: navigation starts.
  for (int i = 0; i < 3; ++i) ASSERT_TRUE(wait.press_taken(pad, "down")) << unit->out();
  ASSERT_TRUE(wait.press_taken(pad, "right")) << unit->out();
  ASSERT_TRUE(wait.output("watch INIP = 1 (valid)", 120s)) << unit->out();
  // The list closed: its title is gone from the screen.
  EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& s) {
    return s.width == 800 && height_of(title, s) < 0;
  })) << unit->out();

  unit->send_signal(SIGTERM);
  EXPECT_EQ(2, unit->wait_exit(30s)) << unit->err();
  EXPECT_EQ(std::string::npos, unit->err().find("Sanitizer")) << unit->err();
}

}  // namespace
}  // namespace nav_edit_goto_e2e
