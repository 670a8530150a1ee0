// End to end: a route's legs and its editing inside the manager, on the
// seeded store of the manager window's test. "Info" on "Bay Route" shows its
// three points under "Current Position" with the footer's "3 Waypoints";
// EXIT closes it. "Add/Remove" on the route, two waypoints picked with RIGHT
// and Save on the low bar; started again on the same folder, the opened route
// lists its five points in their order. Each step is waited for on the log's
// key lines and the screen, never for a fixed time.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <string>
#include <vector>

#include "nav_manager_env.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace manager_route_edit_e2e {
namespace {

using namespace nav_manager_env;

class ManagerRouteEdit : public test_support::TextScreenTest {};

TEST_F(ManagerRouteEdit, InfoListsTheLegsAndAddRemoveAddsTwoPointsThatSurviveARestart) {
  test_support::TempRoot root{test_support::kFolderOnly};
  navwin_seed(root.path());
  if (HasFatalFailure()) return;
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  const std::vector<TorvexProcess::EnvChange> env = navwin_env(png);
  auto unit = navwin_launch(root.path(), env);
  auto wait = std::make_unique<torvex_test::UnitWait>(*unit, png);
  navwin_start_and_open(*wait, pad, *unit);
  if (HasFatalFailure()) return;

  const std::vector<NavWinText> first = navwin_first_rows();
  const int origin = navwin_origin(*wait, first);
  ASSERT_GE(origin, 0) << unit->out();
  const MgrKeysLayout g = MgrKeysLayout::at(origin);
  auto press = [&](const char* key, int times) {
    for (int i = 0; i < times; ++i)
      ASSERT_TRUE(wait->press_taken(pad, key)) << key << " " << i << "\n" << unit->out();
  };

  // The route's menu, its ninth item "Info".
  press("right", 1);
  press("down", 8);
  press("right", 1);
  if (HasFatalFailure()) return;
  // Three rows: the window's bottom at 480 - (3 x 39 + 80), its left edge
  // centred for the width 410.
  const int X = origin + (800 - 410 - origin) / 2 - 1;
  const int Y = 480 - (3 * 39 + 80);
  const NavWinText title = NavWinText::of("Route Info: Bay Route", true, 35);
  const NavWinText here = NavWinText::of("Current Position", false, 35);
  const std::vector<NavWinText> names = mgrkeys_texts({"MARINA01", "MARINA02", "MARINA03"});
  const NavWinText count = NavWinText::of("3 Waypoints", false, 35);
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    if (img.width != 800 || !title.near(img, X + 11, 452, 1) || !here.near(img, X + 11, 414, 1)) return false;
    for (size_t i = 0; i < names.size(); ++i)
      if (!names[i].near(img, X + 11, 375 - 39 * static_cast<int>(i), 1)) return false;
    return count.near(img, X + 11, Y - 26, 1) && navwin_accent_frame(img, X + 1, 362, 410, 39);
  })) << unit->out();
  press("exit", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return !title.near(img, X + 11, 452, 1) && mgrkeys_rows(img, g, first, 0);
  })) << unit->out();

  // "Add/Remove" (the third item), then MARINA04 and MARINA05 picked.
  press("right", 1);
  press("down", 2);
  press("right", 1);
  press("down", 7);
  press("right", 1);
  press("down", 1);
  press("right", 1);
  if (HasFatalFailure()) return;
  // EXIT moves to the low bar ("Save Bay Route"); RIGHT saves.
  const NavWinText save = NavWinText::of("Save Bay Route", false, 35);
  press("exit", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && save.near(img, g.L + 10, 363, 1);
  })) << unit->out();
  press("right", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && !save.near(img, g.L + 10, 363, 1);
  })) << unit->out();

  unit->send_signal(SIGTERM);
  unit->wait_exit(30s);
  wait.reset();
  unit.reset();

  // Again on the same folder: "Open" on the route lists its five points.
  unit = navwin_launch(root.path(), env);
  wait = std::make_unique<torvex_test::UnitWait>(*unit, png);
  navwin_start_and_open(*wait, pad, *unit);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, first, 0);
  })) << unit->out();
  press("right", 2);
  if (HasFatalFailure()) return;
  const std::vector<NavWinText> five = mgrkeys_texts({"MARINA01", "MARINA02", "MARINA03", "MARINA04", "MARINA05"});
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, five, 0);
  })) << unit->out();

  unit->send_signal(SIGTERM);
  unit->wait_exit(30s);
}

}  // namespace
}  // namespace manager_route_edit_e2e
