// End to end: the unit headless, VIEW held for a second opens the views
// selector ("Sonar", "Chart", "System") over the screen; "System" lists the
// system views registered with the view task and choosing "System Status"
// shows that view with its "SVST" setting on, the readout column at its left.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>

#include "graphics/g_color.h"
#include "runtime/types.h"
#include "support/frame_texts.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

const std::uint32_t kMenuGrey = test_support::rgb565_to_rgb888(0x5ACB);  // the menu's lines
const std::uint32_t kWhite = test_support::rgb565_to_rgb888(0xFFFF);     // their text

// The views selector as it stands on the screen (y from the top): its three
// family lines, one below the other, at the top centre.
bool selector_shown(const test_support::DecodedPng& img) {
  return test_support::count_pixels(img, 200, 42, 600, 200, kMenuGrey) > 20000 && test_support::count_pixels(img, 200, 42, 400, 70, kWhite) > 60 &&
         test_support::count_pixels(img, 200, 96, 400, 124, kWhite) > 60 && test_support::count_pixels(img, 200, 150, 400, 178, kWhite) > 60;
}

// Reads the screen PNG until `shown` holds (at most 30 s); the last picture
// read is left in *last.
bool screen_reaches(TorvexProcess& unit, const std::string& png,
                    const std::function<bool(const test_support::DecodedPng&)>& shown, test_support::DecodedPng* last) {
  const auto until = unit.now() + 30s;
  while (unit.now() < until) {
    test_support::DecodedPng img;
    std::string error;
    if (test_support::decode_png(png, &img, &error) && img.width == 800) {
      *last = img;
      if (shown(img)) return true;
    }
    unit.pump(20);
  }
  return false;
}

std::vector<TorvexProcess::EnvChange> select_headless(const std::string& png) {
  return {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}};
}

// The view-key task holds VIEW and EXIT once the system has started (the
// start-up task gives its keys back as it starts it): then VIEW is held
// until the view-key task logs the hold. With `settled`, the log line of the
// view the unit moves onto by itself first (a change of view closes the
// selector).
void hold_view_for_the_selector(TorvexProcess& unit, torvex_test::KeyPad& pad, const std::string& settled = {}) {
  torvex_test::UnitWait wait(unit, "");
  ASSERT_TRUE(wait.output("system started")) << unit.out();
  ASSERT_TRUE(wait.output("keyboard: M_VIEWKEY claims exit view")) << unit.out();
  if (!settled.empty()) {
    ASSERT_TRUE(wait.output(settled)) << unit.out();
  }
  ASSERT_TRUE(wait.hold_until(pad, "view", "VIEWKEYTASK view key held: view-select menu")) << unit.out();
}

// In the open selector: down twice to "System", open it, enter it and
// choose its first line, each key once the menu holds the keys, has handled
// the key before and the screen has changed.
void choose_system_status(TorvexProcess& unit, torvex_test::KeyPad& pad, const std::string& png) {
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng& s) {
    return out.find("keyboard: M_MENU claims", out.find("view key held: view-select menu")) != std::string::npos &&
           s.width == 800 && selector_shown(s);
  })) << unit.out();
  for (const char* key : {"down", "down", "right", "right"}) {
    ASSERT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << unit.out();
  }
  ASSERT_TRUE(pad.press("right")) << pad.error();
}

TEST(ViewSelectMenu, HoldingViewOneSecondOpensTheViewsSelector) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // Without the ping task no sonar view is registered: the page of no view.
  TorvexProcess unit(root.path(), {"task_rem", "12"}, select_headless(png));
  hold_view_for_the_selector(unit, pad);
  test_support::DecodedPng img;
  ASSERT_TRUE(screen_reaches(unit, png, selector_shown, &img)) << unit.out();
  test_support::keep_screen(png, "view_select_menu.png");
  // Three lines of text, the first highlighted in the gold frame; the rest
  // of the screen is the page of no view.
  const auto gold = img.at(196, 60);
  EXPECT_NE(gold, kMenuGrey);
  EXPECT_GT(test_support::count_pixels(img, 196, 40, 600, 42, gold), 1000) << "the highlight's top edge";
  EXPECT_EQ(test_support::count_pixels(img, 196, 94, 600, 96, gold), 0) << "no highlight on the second line";
  const auto page = img.at(50, 400);
  EXPECT_EQ(test_support::count_pixels(img, 0, 0, 150, 479, page), 151 * 480);
  EXPECT_EQ(test_support::count_pixels(img, 0, 260, 799, 479, page), 800 * 220);
  // The release of the long press stepped no view.
  EXPECT_EQ(std::string::npos, unit.out().find("T_VIEW_vSetNextBackgroundLayer", unit.out().find("view key held")));
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

TEST(ViewSelectMenu, SystemStatusChosenFromTheSystemFamilyIsShownAndSwitchedOn) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string data = root.path() + "/data";
  const std::string png = root.path() + "/screen.png";
  {
    // Down twice to "System", open it, enter it, choose its first line; then
    // hold the power key until the unit shuts down, so that the settings are
    // saved.
    torvex_test::KeyPad pad(root.path());
    ASSERT_TRUE(pad.ok()) << pad.error();
    TorvexProcess unit(root.path(), {}, select_headless(png));
    hold_view_for_the_selector(unit, pad, "update CVEW to 21");
    ASSERT_TRUE(unit.wait_for_output("view-select menu offers view 151: System Status", 60s)) << unit.out();
    test_support::DecodedPng img;
    ASSERT_TRUE(screen_reaches(unit, png, selector_shown, &img)) << unit.out();
    const auto page_of_no_view = img.at(50, 400);
    choose_system_status(unit, pad, png);
    ASSERT_TRUE(unit.wait_for_output("update CVEW to 151", 60s)) << unit.out();
    ASSERT_TRUE(screen_reaches(
        unit, png,
        [&](const test_support::DecodedPng& shot) {
          return !selector_shown(shot) && test_support::count_pixels(shot, 0, 0, 799, 479, page_of_no_view) < 800 * 480 / 2;
        },
        &img))
        << unit.out();
    test_support::keep_screen(png, "view_151.png");
    EXPECT_EQ(test_support::count_pixels(img, 200, 42, 600, 200, kMenuGrey), 0) << "the menus closed";
    torvex_test::UnitWait wait(unit, "");
    ASSERT_TRUE(wait.hold_until(pad, "power", "KBDTASK keyboard: shutdown of the system")) << unit.out();
    EXPECT_EQ(10, unit.wait_exit(30s)) << unit.out();
  }
  // The saved setting, read back by a second start.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess again(root.path(), {}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_NVR_SHOW", "SVST"}}, data);
  torvex_test::UnitWait again_wait(again, "");
  ASSERT_TRUE(again_wait.output("system started")) << again.out();
  EXPECT_TRUE(again_wait.hold_until(pad, "power", "KBDTASK keyboard: shutdown of the system")) << again.out();
  EXPECT_TRUE(again.wait_for_output("NVRAM test: SVST = 1", 60s)) << again.out();
  EXPECT_EQ(10, again.wait_exit(30s)) << again.out();
}

// With "Boxes" the System Status view keeps the readout column at its left:
// the first slot, the depth, reads the simulated sonar's bottom in its
// 158 x 94 box at the top, the panel starts at x 160.
TEST(ViewSelectMenu, SystemStatusShowsTheDepthOfTheSimulatedSonarInTheReadoutColumn) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_NVR_SET", "SDBO=2"}});
  hold_view_for_the_selector(unit, pad, "update CVEW to 21");
  choose_system_status(unit, pad, png);
  ASSERT_TRUE(unit.wait_for_output("update CVEW to 151", 40s)) << unit.out();
  const std::uint32_t column = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[238]);
  const std::uint32_t white = test_support::rgb565_to_rgb888(0xFFFF);
  // The box spans rows 0..94 from the top; its digits are white on entry 238.
  const auto depth_shown = [&](const test_support::DecodedPng& img) {
    return img.at(2, 60) == column && img.at(157, 60) == column && test_support::count_pixels(img, 0, 20, 157, 94, white) > 400;
  };
  test_support::DecodedPng img;
  ASSERT_TRUE(screen_reaches(unit, png, depth_shown, &img)) << unit.out();
  test_support::keep_screen(png, "system_status_readouts.png");
  EXPECT_GT(test_support::count_pixels(img, 0, 0, 157, 19, white), 50) << "the title \"Depth\"";
  EXPECT_EQ(test_support::count_pixels(img, 158, 0, 159, 94, column), 0) << "the line right of the box";
  EXPECT_EQ(img.at(159, 479), column) << "the column, to x 159";
  EXPECT_EQ(test_support::count_pixels(img, 160, 0, 799, 479, column), 0) << "the panel from x 160";
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

// System Status chosen among the start-up options: the sonar makes no pings
// in that state, so the first slot is given the supply voltage, which the
// battery task reads there; its box stands at the top of the column.
TEST(ViewSelectMenu, SystemStatusFromTheStartUpOptionsShowsAReadoutInTheColumnBesideThePanel) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  const std::string voltage = std::to_string(FOURCC("BVLT"));
  // MENU on the splash once the start-up task holds the keys; down twice to
  // System Status and right to choose it, each once the start-up task has
  // handled the key before and the options screen has changed. quit_sec only
  // ends a unit the test lost.
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"quit_sec", "120"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_SPLASH_MS", "12000"},
                      {"TORVEX_NVR_SET", "SDBO=2,SIS1=" + voltage}});
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.until([](const std::string& out, const test_support::DecodedPng& s) {
    return out.find("keyboard: M_STARTUP claims") != std::string::npos && s.width == 800;
  })) << unit.out();
  for (const char* key : {"menu", "down", "down"}) {
    ASSERT_TRUE(wait.press_handled(pad, key, "M_STARTUP")) << key << unit.out();
  }
  ASSERT_TRUE(pad.press("right")) << pad.error();
  ASSERT_TRUE(unit.wait_for_output("system started (state 7)", 40s)) << unit.out();
  const std::uint32_t column = test_support::rgb565_to_rgb888(gCOLOR_pcolColorTable[238]);
  const std::uint32_t white = test_support::rgb565_to_rgb888(0xFFFF);
  const auto value_shown = [&](const test_support::DecodedPng& img) {
    return img.at(2, 60) == column && test_support::count_pixels(img, 0, 20, 157, 94, white) > 400;
  };
  test_support::DecodedPng img;
  ASSERT_TRUE(screen_reaches(unit, png, value_shown, &img)) << unit.out();
  test_support::keep_screen(png, "system_status_startup_readouts.png");
  EXPECT_EQ(test_support::count_pixels(img, 158, 0, 159, 94, column), 0) << "the line right of the box";
  EXPECT_EQ(img.at(159, 479), column) << "the column, to x 159";
  EXPECT_EQ(test_support::count_pixels(img, 160, 0, 799, 479, column), 0) << "the panel from x 160";
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
}

}  // namespace
