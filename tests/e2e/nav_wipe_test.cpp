// End to end: "Format Nav Directories" of the Setup tab wipes the navigation
// flash: the format notice is on the screen, the unit ends with status 5, and
// the next start finds the navigation folders empty.
#include <gtest/gtest.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "graphics/g_color.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"
#include "support/test_paths.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

namespace fs = std::filesystem;

int files_in(const fs::path& dir) {
  int n = 0;
  if (!fs::is_directory(dir)) return -1;
  for (const auto& e : fs::directory_iterator(dir)) n += e.is_regular_file() ? 1 : 0;
  return n;
}

TEST(NavWipe, FormatNavDirectoriesWipesTheNavigationFlash) {
  test_support::TempRoot root{test_support::kFolderOnly};
  // The unit's data folder of the navigation files exists on the unit.
  const fs::path wpts = fs::path(root.path()) / "usr/torvex/wpts";
  fs::create_directories(wpts);
  // Two waypoints written by the test files' writer.
  const std::string list = root.path() + "/navfiles.json";
  {
    std::ofstream out(list);
    for (int i : {7, 8}) {
      out << (i == 7 ? "[" : ",") << R"({"kind": "item", "path": ")" << (wpts / std::to_string(i)).string()
          << R"(", "version": 3, "index": )" << i
          << R"(, "record": {"type": "waypoint", "status": 1, "icon": 4, "date": 1700000000, "x": 100, "y": 200, "name": "WP00)"
          << i << R"("}})";
    }
    out << "]";
  }
  ASSERT_EQ(std::system(("/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                         "/tools/navfiles/make_navfiles.py " + list)
                            .c_str()),
            0);
  ASSERT_EQ(files_in(wpts), 2);

  const std::string png = root.path() + "/screen.png";
  COLOR_vResetForTests();
  const std::uint32_t grey = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[237]);
  // The format notice: a dialog box in the middle of the screen.
  const auto notice_shown = [&] {
    test_support::DecodedPng shown;
    std::string error;
    return test_support::decode_png(png, &shown, &error) && shown.width == 800 &&
           test_support::count_pixels(shown, 250, 200, 550, 280, grey) > 5000;
  };
  bool notice = false;
  {
    // Without the ping task the Setup tab is short: MENU, down to "User
    // Mode" and right (the advanced lines appear), down past "Language" and
    // "Restore Factory Defaults" to "Format Nav Directories", right, and
    // right again answers the question with yes. Each key once the menu task
    // has handled the one before it and the screen has changed, the first
    // once every task has started
    // (the menus' lines are registered by then).
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {"task_rem", "12"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}});
    torvex_test::UnitWait wait(unit, png);
    EXPECT_TRUE(wait.output("starting task 72 ZENLITHNETWORKTASK")) << unit.out();
    for (const char* key : {"menu", "down", "down", "down", "right", "down", "down", "down", "right"}) {
      EXPECT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << "\n" << unit.out();
    }
    // The question's dialog takes the keys a moment after it shows: the
    // answer goes once it holds them.
    EXPECT_TRUE(wait.output("keyboard: M_MESSAGEBOX claims cursor")) << unit.out();
    EXPECT_TRUE(pad.press("right")) << pad.error();
    // The notice shows while the flash is wiped, until the unit ends: look
    // for it in the screen while the unit runs, and in its last screen.
    const auto until = unit.now() + 90s;
    while (!notice && unit.now() < until &&
           unit.out().find("exit from file") == std::string::npos) {
      notice = notice_shown();
      unit.pump(20);
    }
    ASSERT_EQ(unit.wait_exit(90s), 5) << unit.out() << unit.err();
    EXPECT_NE(unit.out().find("status 5"), std::string::npos) << unit.out();
    EXPECT_NE(unit.out().find("exit from file"), std::string::npos) << unit.out();
  }
  EXPECT_TRUE(notice || notice_shown()) << "the notice's box";
  EXPECT_EQ(files_in(wpts), 0) << "the waypoint files are gone";

  {
    TorvexProcess unit(root.path(), {"task_rem", "12", "quit_sec", "5"}, {{"TORVEX_HEADLESS", "1"}});
    EXPECT_EQ(unit.wait_exit(60s), 4) << unit.out();
  }
  // The next start finds no waypoint of before (the store writes its root
  // group's own slots again).
  EXPECT_FALSE(fs::exists(wpts / "7"));
  EXPECT_FALSE(fs::exists(wpts / "8"));
  EXPECT_EQ(files_in(fs::path(root.path()) / "usr/torvex/routes"), 0);
  EXPECT_EQ(files_in(fs::path(root.path()) / "usr/torvex/tracks"), 0);
}

}  // namespace
