// End to end: the manager's item dialogs by keys, on the seeded store of the
// manager window's test. From the low bar "New", "New Waypoint" opens
// "Create New Waypoint" with its "Created" footer; RIGHT puts the cursor on
// the name's first character in the character editor, UP steps it ("WP001"
// becomes "XP001"), EXIT leaves the editor and Save lists the waypoint,
// highlighted. "Edit" renames it ("YP001"), "Save As" copies it ("ZP001").
// Started again on the same folder the list holds both, and the counters
// "SWID" and "SGID" are logged as loaded. Each step is waited for on the
// log's key lines and the screen, never for a fixed time.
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

namespace manager_item_dialogs_e2e {
namespace {

using namespace nav_manager_env;

class ManagerItemDialogs : public test_support::TextScreenTest {};

// The left edge of a centred dialog of width w at the view origin x0.
int dialog_left(int x0, int w) { return x0 + (800 - w - x0) / 2; }

TEST_F(ManagerItemDialogs, NewWaypointRenamedEditedAndCopiedSurvivesARestart) {
  test_support::TempRoot root{test_support::kFolderOnly};
  navwin_seed(root.path());
  if (HasFatalFailure()) return;
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  std::vector<TorvexProcess::EnvChange> env = navwin_env(png);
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
  auto editor_on = [&](const char* letter) { return navwin_editor_on(*wait, letter); };
  // Name changed in the editor: RIGHT, the first letter stepped by UP,
  // EXIT back to the rows, then down to the action and RIGHT.
  auto rename = [&](const char* from, const char* to, int rowsToAction) {
    press("right", 1);
    ASSERT_TRUE(editor_on(from)) << unit->out();
    press("up", 1);
    ASSERT_TRUE(editor_on(to)) << unit->out();
    press("exit", 1);
    press("down", rowsToAction);
    press("right", 1);
  };

  // Low bar, "New", "New Waypoint".
  press("up", 1);
  press("right", 2);
  press("down", 1);
  press("right", 1);
  if (HasFatalFailure()) return;
  const int ax = dialog_left(origin, 410);
  const NavWinText created = NavWinText::of("Create New Waypoint", true, 35);
  const NavWinText footer = NavWinText::of("Created: ", false, 35);
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && created.near(img, ax + 10, 11 + 457 - 27, 1) && footer.near(img, ax + 10, 11 + 12, 1);
  })) << unit->out();
  rename("W", "X", 6);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, mgrkeys_texts({"MARINA15", "MARINA16", "XP001"}), 2);
  })) << unit->out();

  // "Edit" (the waypoint menu's first item) renames it.
  press("right", 2);
  if (HasFatalFailure()) return;
  const NavWinText edit = NavWinText::of("Edit Waypoint", true, 35);
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && edit.near(img, ax + 10, 11 + 457 - 27, 1);
  })) << unit->out();
  rename("X", "Y", 6);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, mgrkeys_texts({"MARINA15", "MARINA16", "YP001"}), 2);
  })) << unit->out();

  // "Save As" (its fourth item) copies it under a new name.
  press("right", 1);
  press("down", 3);
  press("right", 1);
  if (HasFatalFailure()) return;
  const NavWinText saveAs = NavWinText::of("Save as Waypoint", true, 35);
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && saveAs.near(img, ax + 10, 166 + 148 - 27, 1);
  })) << unit->out();
  rename("Y", "Z", 1);
  if (HasFatalFailure()) return;
  const std::vector<NavWinText> both = mgrkeys_texts({"MARINA15", "MARINA16", "YP001", "ZP001"});
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, both, 3);
  })) << unit->out();

  unit->send_signal(SIGTERM);
  unit->wait_exit(30s);
  wait.reset();
  unit.reset();

  // Again on the same folder: both listed, the counters logged as loaded.
  env.push_back({"TORVEX_NVR_SHOW", "SWID,SGID"});
  unit = navwin_launch(root.path(), env);
  wait = std::make_unique<torvex_test::UnitWait>(*unit, png);
  ASSERT_TRUE(wait->output("NVRAM test: SWID = 1")) << unit->out();
  ASSERT_TRUE(wait->output("NVRAM test: SGID")) << unit->out();
  navwin_start_and_open(*wait, pad, *unit);
  if (HasFatalFailure()) return;
  // DOWN to the last row, the copy: the list scrolled to keep it on the
  // page's bottom row.
  press("down", 21);
  if (HasFatalFailure()) return;
  const std::vector<NavWinText> last =
      mgrkeys_texts({"MARINA13", "MARINA14", "MARINA15", "MARINA16", "YP001", "ZP001"});
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return mgrkeys_rows(img, g, last, 5);
  })) << unit->out();

  unit->send_signal(SIGTERM);
  unit->wait_exit(30s);
}

}  // namespace
}  // namespace manager_item_dialogs_e2e
