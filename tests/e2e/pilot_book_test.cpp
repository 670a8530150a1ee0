// End to end: a card with a pilot book (written by the chart tools) in slot 1
// of a fresh unit. The page task finds the index on the card, publishes that
// a pilot book is there (which adds the chart-and-pilot-book view) and loads
// the index page from the card; taking the card out withdraws it. Every wait
// is bounded and reads the unit's log.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>

#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

TEST(PilotBook, CardWithAPilotBookIsFoundLoadedAndWithdrawnWithTheCard) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string card = root.path() + "/cards/sd1";
  const std::string tool = std::string(TORVEX_SOURCE_DIR) + "/tools/charts/make_pilot_book.py";
  ASSERT_EQ(std::system(("/usr/bin/python3 " + tool + " " + card + " --pages 3").c_str()), 0);
  ASSERT_TRUE(fs::exists(card + "/vendor/charts/pb/index.pbp"));
  TorvexProcess unit(root.path(), {"quit_sec", "120"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "IPPB"}});
  ASSERT_TRUE(unit.wait_for_output("CSD1 to TRUE", 60s)) << unit.out();
  ASSERT_TRUE(unit.wait_for_output("watch IPPB = 1", 60s)) << unit.out();
  ASSERT_TRUE(unit.wait_for_output("pilot book page /mnt/mmc1/vendor/charts/pb/index.pbp loaded", 60s)) << unit.out();
  fs::remove_all(card);
  ASSERT_TRUE(unit.wait_for_output("watch IPPB = 0", 60s)) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

}  // namespace
