// End to end: a fishing-data card made by the lake-package generator,
// created in a card slot of the real unit. The navigation task recognises it
// and loads its lake list, whose folders all agree with their grids; a card
// with the list but without the marker is refused for its slot.
#include <gtest/gtest.h>

#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;
namespace fs = std::filesystem;

namespace {

// The generator's card of two lakes in `folder`/lakes; TRUE when it ran.
bool make_card(const std::string& folder) {
  const std::string desc = folder + ".json";
  std::ofstream(desc) << R"({"lakes": [{"name": "Mille", "rows": 250, "cols": 300, "cell_size": 30, "xll": 433015,
      "yll": 5105015, "zone": 15, "cells": [{"pos": 7, "depth": 20}]}, {"name": "Ada", "display": "Ada (Cass) ",
      "rows": 30, "cols": 40, "cell_size": 30, "xll": 376015, "yll": 5210015, "zone": 15,
      "cells": [{"pos": 3, "depth": 9}]}]})";
  const std::string tool = std::string(TORVEX_SOURCE_DIR) + "/tools/fishspot/make_lake_package.py";
  return std::system(("/usr/bin/python3 '" + tool + "' card '" + desc + "' '" + folder + "'").c_str()) == 0;
}

// The navigation task writes 'CSLR' once it has subscribed to the card
// slots: a card created afterwards reaches it.
bool navigation_ready(TorvexProcess& unit) { return unit.wait_for_output("watch CSLR = 0", 60s); }

TEST(FishingDataCard, ACardInSlotZeroHasItsLakeListLoadedWithEveryFolderMatching) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string staged = root.path() + "/staged";
  ASSERT_TRUE(make_card(staged));
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "CSLR"}});
  ASSERT_TRUE(navigation_ready(unit)) << unit.out();
  // The card appears whole.
  fs::create_directories(root.path() + "/cards");
  fs::rename(staged, root.path() + "/cards/sd0");
  ASSERT_TRUE(unit.wait_for_output("[728]U_CFS_bLoadLakeList: number of mismatches 0", 60s)) << unit.out();
  EXPECT_EQ(unit.out().find("is a not a CatchSignal card"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

TEST(FishingDataCard, ACardWithoutTheMarkerIsRefusedForItsSlot) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string staged = root.path() + "/staged";
  ASSERT_TRUE(make_card(staged));
  ASSERT_TRUE(fs::remove(staged + "/lakes/scqvcg.bin"));
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "CSLR"}});
  ASSERT_TRUE(navigation_ready(unit)) << unit.out();
  fs::create_directories(root.path() + "/cards");
  fs::rename(staged, root.path() + "/cards/sd0");
  ASSERT_TRUE(unit.wait_for_output("[190]U_CFS_bIsCatchSignalCard: card in slot 0 is a not a CatchSignal card", 60s))
      << unit.out();
  EXPECT_EQ(unit.out().find("U_CFS_bLoadLakeList"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}

}  // namespace

// The fishing-spot task runs in the unit: it publishes its mailbox at start.
TEST(FishingSpotTask, StartsWithTheUnitAndPublishesItsMailbox) {
  test_support::TempRoot root{test_support::kFolderOnly};
  TorvexProcess unit(root.path(), {"quit_sec", "400"}, {{"TORVEX_HEADLESS", "1"}, {"TORVEX_WATCH", "TCGN"}});
  ASSERT_TRUE(unit.wait_for_output("watch TCGN = 74 (valid)", 60s)) << unit.out();
  EXPECT_NE(unit.out().find("starting task 66 CATCHSIGNALTASK"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_EQ(unit.wait_exit(30s), 2) << unit.out();
}
