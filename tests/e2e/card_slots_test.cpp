// End to end: the simulated board's card slots seen by the real unit. A card
// folder created and deleted shows as a mount and an unmount in the log; a
// chart-vendor card in a wide-text language shows its notice on the screen
// for six seconds; the power-key shutdown unmounts the card. Every wait is
// bounded and measured on the unit's own log times, so a loaded machine only
// makes the test slower; each test stops the unit once it has seen its last
// condition (quit_sec only ends a unit the test lost).
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

// The monotonic seconds of the first log line that contains `text`, -1 when none.
double time_of(const std::string& out, const std::string& text) {
  size_t pos = 0;
  while (pos < out.size()) {
    const size_t end = std::min(out.find('\n', pos), out.size());
    const std::string line = out.substr(pos, end - pos);
    if (line.find(text) != std::string::npos) {
      // "<since previous> <since start> <task id> <task name> <text>"
      std::istringstream fields(line);
      double since_previous = 0, since_start = -1;
      if (fields >> since_previous >> since_start) return since_start;
    }
    pos = end + 1;
  }
  return -1;
}

// Rows around the middle of the screen that hold a white run of 300 pixels
// or more: the notice's block (colour-table entry 196) above and below its text.
int notice_rows(const std::string& png) {
  const std::string copy = png + ".copy.png";
  std::error_code ec;
  fs::copy_file(png, copy, fs::copy_options::overwrite_existing, ec);
  if (ec) return -1;
  test_support::DecodedPng img;
  std::string error;
  if (!test_support::decode_png(copy, &img, &error) || img.width != 800) return -1;
  int rows = 0;
  for (int y = 180; y < 300; ++y) {
    int run = 0, best = 0;
    for (int x = 0; x < img.width; ++x) {
      run = img.at(x, y) == 0xFFFFFFu ? run + 1 : 0;
      best = std::max(best, run);
    }
    rows += best >= 300 ? 1 : 0;
  }
  return rows;
}

// Polls the screen until `want` holds, for at most `limit`.
bool screen_until(TorvexProcess& unit, const std::string& png, bool shown, std::chrono::milliseconds limit) {
  const auto end = unit.now() + limit;
  while (unit.now() < end) {
    const int rows = notice_rows(png);
    if (rows >= 0 && (shown ? rows > 0 : rows == 0)) return true;
    unit.pump(100);
  }
  return false;
}

TEST(CardSlots, CardFolderCreatedAndDeletedIsMountedAndUnmounted) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}});
  ASSERT_TRUE(unit.wait_for_output("system started", 40s)) << unit.out();
  fs::create_directories(root.path() + "/cards/sd1");
  ASSERT_TRUE(unit.wait_for_output("CBMI to 0, CSD1 to TRUE", 40s)) << unit.out();
  EXPECT_NE(unit.out().find("card remounted as MSDOS"), std::string::npos);
  EXPECT_TRUE(fs::is_symlink(root.path() + "/mnt/mmc1"));
  fs::remove_all(root.path() + "/cards/sd1");
  ASSERT_TRUE(unit.wait_for_output("klv Unmounting /mnt/mmc1, retry = 5, result = 0", 40s)) << unit.out();
  const double mounted = time_of(unit.out(), "CBMI to 0, CSD1 to TRUE");
  const double removed = time_of(unit.out(), "KLV DD_SD removing MMC 2");
  const double unmounted = time_of(unit.out(), "klv Unmounting /mnt/mmc1");
  ASSERT_GE(removed, mounted) << unit.out();
  // The card task waits 1 s after it noticed the removal before it unmounts
  // (the driver's 2 s settling may already have passed: a poll signal of the
  // insertion can be the one that finds the card gone).
  EXPECT_GE(unmounted - removed, 0.99) << unit.out();
  EXPECT_FALSE(fs::is_symlink(root.path() + "/mnt/mmc1"));
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

TEST(CardSlots, PowerKeyShutdownUnmountsTheCard) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd1");
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // The power key held once the card is mounted, until the unit shuts down.
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}});
  torvex_test::UnitWait wait(unit, "");
  ASSERT_TRUE(unit.wait_for_output("CBMI to 0, CSD1 to TRUE", 40s)) << unit.out();
  EXPECT_TRUE(wait.hold_until(pad, "power", "KBDTASK keyboard: shutdown of the system")) << unit.out();
  EXPECT_EQ(unit.wait_exit(60s), 10) << unit.out();
  const double shutdown = time_of(unit.out(), "keyboard: shutdown of the system");
  const double unmounted = time_of(unit.out(), "klv Unmounting /mnt/mmc1, retry = 5, result = 0");
  ASSERT_GT(shutdown, 0) << unit.out();
  EXPECT_GE(unmounted, shutdown) << unit.out();
  EXPECT_GE(time_of(unit.out(), "CBMI to 0, CSD1 to TRUE"), 0);
  EXPECT_FALSE(fs::is_symlink(root.path() + "/mnt/mmc1"));
}

TEST(CardSlots, VendorNoticeInAWideTextLanguageForSixSeconds) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd1/VENDOR");
  const std::string png = root.path() + "/screen.png";
  // The default model is an international one; language 26 is wide text.
  // Without the ping task no sonar view is shown, so the page behind the
  // notice has no white of its own.
  TorvexProcess unit(root.path(), {"quit_sec", "400", "task_rem", "12"},
                     {{"TORVEX_HEADLESS", "1"}, {"TORVEX_SCREEN_PNG", png}, {"TORVEX_NVR_SET", "SLNG=26"}});
  ASSERT_TRUE(unit.wait_for_output("vendor card notice shown", 40s)) << unit.out();
  EXPECT_TRUE(unit.wait_for_output("CBMI to 0, CSD1 to TRUE", 60s)) << unit.out();
  EXPECT_TRUE(screen_until(unit, png, true, 5s)) << "the notice on the screen\n" << unit.out();
  ASSERT_TRUE(unit.wait_for_output("vendor card notice ended", 40s)) << unit.out();
  const double shown = time_of(unit.out(), "vendor card notice shown");
  const double ended = time_of(unit.out(), "vendor card notice ended");
  EXPECT_GE(ended - shown, 5.99) << unit.out();
  EXPECT_LT(ended - shown, 20.0) << unit.out();
  EXPECT_TRUE(screen_until(unit, png, false, 5s)) << "the notice gone from the screen\n" << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

TEST(CardSlots, VendorCardInEnglishShowsNoNotice) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd0/VENDOR");
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}});
  ASSERT_TRUE(unit.wait_for_output("CBMI to 0, CSD0 to TRUE", 40s)) << unit.out();
  unit.pump(1000);
  EXPECT_EQ(unit.out().find("vendor card notice shown"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

// A card with a pilot book (written by the chart tools) in slot 1: the page
// task finds the index on the card, publishes that a pilot book is there
// (which adds the chart-and-pilot-book view) and loads the index page from
// the card; taking the card out withdraws it.
TEST(PilotBook, CardWithAPilotBookIsFoundLoadedAndWithdrawnWithTheCard) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string card = root.path() + "/cards/sd1";
  const std::string tool = std::string(TORVEX_SOURCE_DIR) + "/tools/charts/make_pilot_book.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + tool + " " + card + " --pages 3").c_str()), 0);
  ASSERT_TRUE(fs::exists(card + "/vendor/charts/pb/index.pbp"));
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "IPPB"}});
  ASSERT_TRUE(unit.wait_for_output("CSD1 to TRUE", 60s)) << unit.out();
  ASSERT_TRUE(unit.wait_for_output("watch IPPB = 1", 60s)) << unit.out();
  ASSERT_TRUE(unit.wait_for_output("pilot book page /mnt/mmc1/vendor/charts/pb/index.pbp loaded", 60s)) << unit.out();
  fs::remove_all(card);
  ASSERT_TRUE(unit.wait_for_output("watch IPPB = 0", 60s)) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

}  // namespace
