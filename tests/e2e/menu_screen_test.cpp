// End to end: the unit started headless opens its main menu on MENU. With
// the ping task left out nothing registers menus (the sonar tab comes with
// the selected transducer, which the ping task enables), so the menu shows
// "No Menus Available"; EXIT closes it again.
#include <gtest/gtest.h>
#include <signal.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <string>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

int menu_count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb);

using Screen = std::function<bool(const test_support::DecodedPng&)>;

// Runs the unit, presses `keys` once every task has started (each key but
// the last once the menu task has handled the one before it and the screen
// has changed; the last, when `before_last` is given, once a screen for which
// it holds was read), reads its screen PNG until `shown` holds for it (at most
// 30 s), then stops the unit. Waiting for the screen instead of a fixed quit
// time keeps the test right on a slow machine. A changed screen alone need not
// be the key's screen (something else on it may have changed), and a last key
// pressed at once could undo that screen before any PNG caught it.
bool screen_reaches(std::initializer_list<const char*> keys, const Screen& shown, test_support::DecodedPng* last,
                    const Screen& before_last = nullptr) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  EXPECT_TRUE(pad.ok()) << pad.error();
  // No ping task: the sonar tab would fill the main menu.
  TorvexProcess unit(root.path(), {"task_rem", "12"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}});
  torvex_test::UnitWait wait(unit, png);
  // The last task of the roster: the menus' lines are registered by then.
  EXPECT_TRUE(wait.output("starting task 72 ZENLITHNETWORKTASK")) << unit.out();
  size_t left = keys.size();
  for (const char* key : keys) {
    if (--left == 0) {
      if (before_last) {
        EXPECT_TRUE(wait.until([&](const std::string&, const test_support::DecodedPng& s) {
          if (s.width != 800) return false;
          static_cast<void>(shown(s));
          return before_last(s);
        }, 30s)) << "no screen to press " << key << " on" << unit.out();
      }
      EXPECT_TRUE(pad.press(key)) << pad.error();
      break;
    }
    EXPECT_TRUE(wait.press_handled(pad, key, "M_MENU")) << key << unit.out();
    // `shown` sees the screens met on the way too (one that waits for a
    // sequence of screens must see the early ones).
    if (wait.screen().width == 800) static_cast<void>(shown(wait.screen()));
  }
  bool reached = false;
  const auto until = unit.now() + 30s;
  while (!reached && unit.now() < until) {
    test_support::DecodedPng img;
    std::string error;
    if (test_support::decode_png(png, &img, &error) && img.width == 800) {
      *last = img;
      reached = shown(img);
    }
    if (!reached) unit.pump(20);
  }
  unit.send_signal(SIGTERM);
  EXPECT_EQ(2, unit.wait_exit(30s)) << unit.out() << unit.err();
  EXPECT_TRUE(reached) << "the last screen was not reached" << unit.out();
  return reached;
}

int menu_count(const test_support::DecodedPng& img, int x0, int y0, int x1, int y1, std::uint32_t rgb) {
  int n = 0;
  for (int y = y0; y <= y1; ++y) {
    for (int x = x0; x <= x1; ++x) n += img.at(x, y) == rgb ? 1 : 0;
  }
  return n;
}

TEST(MenuScreen, MenuOpensTheMainMenuOnTheSetupTabAndExitClosesIt) {
  const auto grey = test_support::rgb565_to_rgb888(0x5ACB);   // menu background
  const auto white = test_support::rgb565_to_rgb888(0xFFFF);  // its text
  // Rows from the top: the tab strip (0..39), then one row of list.
  const auto menu_open = [&](const test_support::DecodedPng& img) {
    return menu_count(img, 250, 45, 550, 90, grey) > 3000 && menu_count(img, 250, 45, 550, 70, white) > 100;
  };
  {
    test_support::DecodedPng img;
    ASSERT_TRUE(screen_reaches({"menu"}, menu_open, &img));
    EXPECT_GT(menu_count(img, 250, 45, 550, 90, grey), 3000);
    EXPECT_GT(menu_count(img, 250, 45, 550, 70, white), 100);  // the first line of the "Setup" tab
    // The start-up task's "Setup" tab, the tab the main menu opens on: six
    // lines ("Units - Depth" of the readouts, "Units - Temp" of the
    // water-temperature task, "User Mode", "Language", "Restore Factory
    // Defaults", "Demonstration") in the column, nothing beside or below them.
    EXPECT_EQ(menu_count(img, 0, 100, 220, 479, grey), 0);
    EXPECT_EQ(menu_count(img, 580, 100, 799, 479, grey), 0);
    EXPECT_GT(menu_count(img, 250, 320, 550, 355, grey), 1000);
    EXPECT_EQ(menu_count(img, 0, 375, 799, 479, grey), 0);
  }
  {
    // The menu opens, then EXIT closes it: no menu grey is left anywhere.
    bool opened = false;
    test_support::DecodedPng img;
    ASSERT_TRUE(screen_reaches(
        {"menu", "exit"},
        [&](const test_support::DecodedPng& shot) {
          opened = opened || menu_open(shot);
          return opened && menu_count(shot, 0, 0, 799, 479, grey) == 0;
        },
        &img, menu_open));
    EXPECT_TRUE(opened);
    EXPECT_EQ(menu_count(img, 0, 0, 799, 479, grey), 0);
  }
}

}  // namespace
