// The platform set-up: its order, and what the chart kit's stand-in was given
// through the board's hooks.
#include <array>
#include <filesystem>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "board/board_hooks.h"
#include "board/dd_sd.h"
#include "board/h_platform.h"
#include "board/sim_card.h"
#include "vendorkit/vendor_kit.h"
#include "runtime/path_map.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"

namespace {

// Runs the platform set-up with board hooks that log their calls in s_calls and look at what
// earlier steps have left behind. Afterwards the tests compare that log, the card slots' status
// and the record held by vendor_kit with the expected values. The colours in s_table don't matter,
// since only addresses inside it are compared.
std::array<COLOR, 256> s_table;
std::vector<std::string> s_calls;

COLOR* table() { return s_table.data(); }

class PlatformTest : public ::testing::Test {
 protected:
  void SetUp() override {
    test_support::init_service_tables(nullptr, test_support::Clock::AsIs);
    test_support::shared_root().activate();
    vendor_kit::reset();
    s_calls.clear();
  }
  void TearDown() override {
    // Drops the hooks a test has set, so that the next one starts with none; the test of skipped
    // steps depends on this.
    BOARD_vSetHooks(nullptr);
    sim_card::stop();
  }
};

TEST_F(PlatformTest, StepsRunInTheirOrder) {
  // Static, as are the objects the lambdas touch: a lambda without captures can reach only those.
  static BOARD_HOOKS hooks;
  hooks = BOARD_defaultHooks();
  hooks.pcolColorTable = table;
  hooks.vSetIconPalette = [](COLOR* palette) {
    s_calls.push_back(palette == s_table.data() + 80 ? "icons@80" : "icons@?");
    // Before the card slots are set up.
    if (std::filesystem::exists(path_map::map("/cards"))) s_calls.push_back("cards too early");
  };
  hooks.vChartCacheInit = [] {
    s_calls.push_back("cache");
    if (!std::filesystem::exists(path_map::map("/cards"))) s_calls.push_back("cards missing");
    // The record was reset in SetUp, so a count other than 0 means the kit has already run.
    if (vendor_kit::record().fonts_added != 0) s_calls.push_back("kit too early");
  };
  hooks.vVendorSetup = VENDOR_KIT_vSetup;
  hooks.vInitImageToolkit = [] {
    s_calls.push_back("toolkit");
    if (vendor_kit::record().patterns_installed != 1) s_calls.push_back("kit too late");
  };
  // The root is shared, and a folder left in it would make the icon hook report "cards too early".
  std::filesystem::remove_all(path_map::map("/cards"));
  BOARD_vSetHooks(&hooks);
  H_PLATFORM_vSetup();
  // Complaints go into the same list as the calls, so a step out of order fails here as an extra
  // entry.
  EXPECT_EQ(s_calls, (std::vector<std::string>{"icons@80", "cache", "toolkit"}));
  EXPECT_EQ(DD_SD_eReadCardType(0), NO_CARD_PRESENT);
  EXPECT_STREQ(DD_SD_psStatus(1)->cDeviceName, "mmc2");

  const vendor_kit::RECORD r = vendor_kit::record();
  EXPECT_EQ(r.palette, s_table.data() + 148);
  EXPECT_EQ(r.fonts_added, 6);
  EXPECT_EQ(r.patterns_installed, 1);
  struct Font {
    const char* name;
    U16 w, h;
  };
  const Font fonts[] = {{"Vendor06x09", 6, 9},         {"Vendor06x11", 6, 11},        {"Vendor09x15", 9, 15},
                        {"Vendor12x17_OldEy", 12, 17}, {"Vendor12x21_OldEy", 12, 21}, {"Vendor18x29_OldEy", 18, 29}};
  for (int i = 0; i < 6; ++i) {
    // Stops the test on a missing font, before the next lines read through the pointer.
    ASSERT_NE(r.fonts[i], nullptr) << i;
    EXPECT_STREQ(r.fonts[i]->name, fonts[i].name);
    EXPECT_EQ(r.fonts[i]->cell_width, fonts[i].w);
    EXPECT_EQ(r.fonts[i]->cell_height, fonts[i].h);
  }
}

TEST_F(PlatformTest, StepsOfSubsystemsNotBuiltAreSkipped) {
  H_PLATFORM_vSetup();
  const vendor_kit::RECORD r = vendor_kit::record();
  EXPECT_EQ(r.palette, nullptr) << "no kit wired: nothing handed over";
  EXPECT_EQ(r.fonts_added, 0);
  EXPECT_EQ(r.patterns_installed, 0);
}

// Without a colour table the kit still gets its fonts and patterns, and no palette.
TEST_F(PlatformTest, KitWithoutColourTableGetsNoPalette) {
  static BOARD_HOOKS hooks;
  hooks = BOARD_defaultHooks();
  static const COLOR* s_given;
  // Starts as a non-null pointer, so the null found below proves that the hook ran and was given
  // null.
  s_given = s_table.data();
  hooks.vVendorSetup = [](const COLOR* palette) {
    s_given = palette;
    VENDOR_KIT_vSetup(palette);
  };
  BOARD_vSetHooks(&hooks);
  H_PLATFORM_vVendorSetup();
  EXPECT_EQ(s_given, nullptr);
  const vendor_kit::RECORD r = vendor_kit::record();
  EXPECT_EQ(r.palette, nullptr);
  EXPECT_EQ(r.fonts_added, 6);
  EXPECT_EQ(r.patterns_installed, 1);
}

}  // namespace
