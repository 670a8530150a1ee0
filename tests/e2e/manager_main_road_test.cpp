// End to end: the manager's main road by keys, on the seeded store of the
// manager window's test with a card in the first slot. "Z to A" sorts the
// list; "New Waypoint" makes "XP001" (named in the character editor) and
// "Edit" renames it "YP001"; "Move" takes it and "Paste here" in "Lakes"
// puts it there with its note; "Delete", "Selected"
// on "LAKE04" asks "Delete Waypoint?" and "Yes" lists "Lakes" without it;
// "Select Multiple and . . .", "Export" with two waypoints selected and
// "Yes" writes them to the card's "TORVEX" folder, read back by the
// exchange records' reader. Started again on the same folder, each name is
// where it was put. Each step is waited for on the log's key lines, the
// screen or the card's file, never for a fixed time.
#include <gtest/gtest.h>
#include <signal.h>

#include <array>
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "nav_manager_env.h"
#include "support/temp_root.h"
#include "support/text_screen_test.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace manager_main_road_e2e {
namespace {

using namespace nav_manager_env;

class ManagerMainRoad : public test_support::TextScreenTest {};

// The left edge of a centred dialog of width w at the view origin x0.
int dialog_left(int x0, int w) { return x0 + (800 - w - x0) / 2; }

// The name as the exchange records' reader prints it: its bytes in hex.
std::string hex_name(const std::string& name) {
  std::string out;
  char two[3];
  for (unsigned char c : name) {
    std::snprintf(two, sizeof two, "%02x", c);
    out += two;
  }
  return out;
}

// What the reader prints for a file, or "" when it cannot run.
std::string read_records(const fs::path& file) {
  const std::string command = "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                              "/tools/navfiles/read_navstream.py '" + file.string() + "'";
  std::unique_ptr<FILE, int (*)(FILE*)> pipe(::popen(command.c_str(), "r"), ::pclose);
  if (!pipe) return "";
  std::string out;
  std::array<char, 512> chunk{};
  while (std::fgets(chunk.data(), chunk.size(), pipe.get()) != nullptr) out += chunk.data();
  return out;
}

TEST_F(ManagerMainRoad, ItemsAreMadeMovedDeletedAndExportedByKeysAndStayAfterARestart) {
  test_support::TempRoot root{test_support::kFolderOnly};
  navwin_seed(root.path());
  if (HasFatalFailure()) return;
  const fs::path card = fs::path(root.path()) / "cards/sd0";
  fs::create_directories(card);
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  std::vector<TorvexProcess::EnvChange> env = navwin_env(png);
  auto unit = navwin_launch(root.path(), env);
  auto wait = std::make_unique<torvex_test::UnitWait>(*unit, png);
  navwin_start_and_open(*wait, pad, *unit);
  if (HasFatalFailure()) return;

  const int origin = navwin_origin(*wait, navwin_first_rows());
  ASSERT_GE(origin, 0) << unit->out();
  const MgrKeysLayout g = MgrKeysLayout::at(origin);
  auto press = [&](const char* key, int times) {
    for (int i = 0; i < times; ++i)
      ASSERT_TRUE(wait->press_taken(pad, key)) << key << " " << i << "\n" << unit->out();
  };
  auto rows = [&](std::initializer_list<const char*> names, int framed) {
    const std::vector<NavWinText> texts = mgrkeys_texts(names);
    return wait->until([&](const std::string&, const test_support::DecodedPng& img) {
      return mgrkeys_rows(img, g, texts, framed);
    });
  };
  // The framed row once the rows stand, -1 when none is framed (the focus on
  // a bar).
  auto framed_row = [&](std::initializer_list<const char*> names) {
    const std::vector<NavWinText> texts = mgrkeys_texts(names);
    int framed = -2;
    wait->until([&](const std::string&, const test_support::DecodedPng& img) {
      if (!mgrkeys_rows(img, g, texts, -1)) return false;
      framed = -1;
      for (int i = 0; i < static_cast<int>(texts.size()); ++i)
        if (mgrkeys_rows(img, g, texts, i)) framed = i;
      return true;
    });
    return framed;
  };
  // A text of a dialog or box somewhere around the screen's middle.
  auto shown = [&](const char* text, bool bold, U32 entry) {
    const NavWinText t = NavWinText::of(text, bold, entry);
    return wait->until([&](const std::string&, const test_support::DecodedPng& img) {
      return img.width == 800 && t.near(img, 400 - t.width / 2, 240, 240);
    });
  };
  auto editor_on = [&](const char* letter) { return navwin_editor_on(*wait, letter); };
  // The name's first letter stepped by UP in the character editor, then
  // down to the window's action and RIGHT.
  auto rename = [&](const char* from, const char* to, int rowsToAction) {
    press("right", 1);
    ASSERT_TRUE(editor_on(from)) << unit->out();
    press("up", 1);
    ASSERT_TRUE(editor_on(to)) << unit->out();
    press("exit", 1);
    press("down", rowsToAction);
    press("right", 1);
  };

  // UP to the low bar, UP to the high bar, RIGHT: "Z to A".
  press("up", 2);
  press("right", 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(rows({"MARINA16", "MARINA15", "MARINA14", "MARINA13", "MARINA12", "MARINA11"}, -1)) << unit->out();

  // DOWN to the low bar, its menu, "New", "New Waypoint": "XP001", listed
  // first and framed.
  press("down", 1);
  press("right", 2);
  press("down", 1);
  press("right", 1);
  if (HasFatalFailure()) return;
  const int ax = dialog_left(origin, 410);
  const NavWinText created = NavWinText::of("Create New Waypoint", true, 35);
  ASSERT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng& img) {
    return img.width == 800 && created.near(img, ax + 10, 11 + 457 - 27, 1);
  })) << unit->out();
  rename("W", "X", 6);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(rows({"XP001", "MARINA16", "MARINA15"}, 0)) << unit->out();

  // "Edit" renames it "YP001".
  press("right", 2);
  if (HasFatalFailure()) return;
  rename("X", "Y", 6);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(rows({"YP001", "MARINA16", "MARINA15"}, 0)) << unit->out();

  // "Move" (its menu's fifth item); DOWN to "Lakes" (after the sixteen
  // marinas), RIGHT opens it; UP to the low bar "Paste here", RIGHT.
  press("right", 1);
  press("down", 4);
  press("right", 1);
  press("down", 17);
  press("right", 1);
  if (HasFatalFailure()) return;
  ASSERT_TRUE(rows({"LAKE04", "LAKE03", "LAKE02", "LAKE01"}, -1)) << unit->out();
  const size_t pasting = unit->out().size();
  press("up", 1);
  press("right", 1);
  if (HasFatalFailure()) return;
  // The note ("Total 1 items moved.", two seconds on its banner) takes the
  // keys; EXIT acknowledges it, or after the note moves the focus to the
  // low bar: the frame is looked for again below.
  ASSERT_TRUE(wait->until([pasting](const std::string& out, const test_support::DecodedPng&) {
    return out.find("keyboard: M_ALARM claims", pasting) != std::string::npos;
  })) << unit->out();
  press("exit", 1);
  if (HasFatalFailure()) return;
  const int afterPaste = framed_row({"YP001", "LAKE04", "LAKE03", "LAKE02", "LAKE01"});
  ASSERT_GE(afterPaste, -1) << unit->out();

  // "LAKE04": its menu, "Delete", "Selected": the box, then "Yes".
  if (afterPaste < 0) {
    press("down", 2);
  } else if (afterPaste <= 1) {
    press("down", 1 - afterPaste);
  } else {
    press("up", afterPaste - 1);
  }
  press("right", 1);
  press("down", 1);
  press("right", 2);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(shown("Delete Waypoint?", false, 0)) << unit->out();
  press("right", 1);
  if (HasFatalFailure()) return;
  const int afterDelete = framed_row({"YP001", "LAKE03", "LAKE02", "LAKE01"});
  ASSERT_GE(afterDelete, -1) << unit->out();

  // "Select Multiple and . . .", "Export": RIGHT selects "YP001" and
  // "LAKE03"; the low bar "Export Selected" asks, "Yes" writes the card.
  press("up", afterDelete + 1);
  press("right", 1);
  press("down", 1);
  press("right", 1);
  press("down", 1);
  press("right", 1);
  press("right", 1);
  press("down", 1);
  press("right", 1);
  press("up", 2);
  press("right", 1);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(shown("Save tracks, waypoints and", false, 0)) << unit->out();
  press("right", 1);
  if (HasFatalFailure()) return;
  const fs::path records = card / "TORVEX/DATA.QWR";
  std::string read;
  EXPECT_TRUE(wait->until([&](const std::string&, const test_support::DecodedPng&) {
    if (!fs::exists(records)) return false;
    read = read_records(records);
    return read.find("name=" + hex_name("YP001")) != std::string::npos &&
           read.find("name=" + hex_name("LAKE03")) != std::string::npos;
  })) << read << "\n" << unit->out();
  EXPECT_EQ(read.find("name=" + hex_name("LAKE02")), std::string::npos) << read;

  unit->send_signal(SIGTERM);
  unit->wait_exit(30s);
  wait.reset();
  unit.reset();

  // Again on the same folder: "Home" ends with the marinas, "Lakes" holds
  // the moved waypoint and no "LAKE04".
  unit = navwin_launch(root.path(), env);
  wait = std::make_unique<torvex_test::UnitWait>(*unit, png);
  navwin_start_and_open(*wait, pad, *unit);
  if (HasFatalFailure()) return;
  ASSERT_GE(navwin_origin(*wait, navwin_first_rows()), 0) << unit->out();
  press("down", 19);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(rows({"MARINA11", "MARINA12", "MARINA13", "MARINA14", "MARINA15", "MARINA16"}, 5)) << unit->out();
  press("up", 16);
  press("right", 2);
  if (HasFatalFailure()) return;
  EXPECT_TRUE(rows({"LAKE01", "LAKE02", "LAKE03", "YP001"}, -1)) << unit->out();

  unit->send_signal(SIGTERM);
  unit->wait_exit(30s);
}

}  // namespace
}  // namespace manager_main_road_e2e
