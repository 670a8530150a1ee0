// End to end: a lake-chart card made by the lake-chart library's card builder
// (tools/lakecard) in card slot 0 of the unit started in its simulator, the
// boat's start on the card's lake. The chart view shows the lake drawn by the
// lake-chart source ("IPCS" 1): water of the lake around the boat, the
// card's land beside it, and the ground outside the card's grid.
#include <signal.h>

#include <chrono>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

namespace fs = std::filesystem;

// The builder's lake: UTM zone 15, centre (500000, 5000000), an ellipse of
// 1400 × 900 m half-axes in a grid of 4096 × 3072 m.
constexpr double kLakeLat = 45.15347718;
constexpr double kLakeLon = -93.0;

// The card's land (palette index 0: red 90, green 140, blue 60) in RGB565.
constexpr U16 kLand = ((90 & 0xF8) << 8) | ((140 & 0xFC) << 3) | (60 >> 3);
// The library's ground outside the card (64, 64, 64) in RGB565.
constexpr U16 kGround = ((64 & 0xF8) << 8) | ((64 & 0xFC) << 3) | (64 >> 3);

TEST(ChartLakeCard, TheLakeOfTheCardInSlotZeroIsDrawnAroundTheBoat) {
  test_support::TempRoot root{test_support::kFolderOnly};
  fs::create_directories(root.path() + "/cards/sd0");
  fs::copy(std::string(TORVEX_BINARY_DIR) + "/lakecard/ScMaster", root.path() + "/cards/sd0/ScMaster",
           fs::copy_options::recursive);
  // The flash's chart of the region, from which the chart task takes the
  // views it renders (the chart generator's).
  const std::string chart = root.path() + "/usr/torvex/VENDOR/CHARTS/TVWC.VC2";
  fs::create_directories(fs::path(chart).parent_path());
  const std::string make = "/usr/bin/python3 " + std::string(TORVEX_SOURCE_DIR) +
                           "/tools/charts/make_charts.py region " + chart +
                           " --bbox -93.5 44.9 -92.5 45.4 --resolution high >/dev/null 2>&1";
  ASSERT_EQ(std::system(make.c_str()), 0);
  POSITION start{kLakeLat, kLakeLon};
  POINT mm{};
  ASSERT_EQ(nv_DegrToMeter(&start, &mm), NV_OK);
  const std::string png = root.path() + "/screen.png";
  // North up, no vessel offset, step 17: the pane shows some 16 m of ground
  // a pixel there (the scale bar's statute mile is about 100 pixels), so the
  // lake is some 172 × 110 pixels and the card's grid 254 pixels wide.
  std::ostringstream nvr;
  // The items take their 32 bits as a decimal number: a western longitude
  // goes in as its two's complement.
  nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=0,SVOS=0,SNCS=17,SNLT=" << static_cast<std::uint32_t>(mm.y)
      << ",SNLN=" << static_cast<std::uint32_t>(mm.x);
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", nvr.str()},
                      {"TORVEX_WATCH", "IPCS,CSL0"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("watch CSL0 = 4")) << unit.out();
  ASSERT_TRUE(wait.output("watch IPCS = 1")) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  ASSERT_TRUE(wait.output("update CVEW to 40")) << unit.out();
  // The screens from the chart view on, until the lake's land shows beside
  // the boat (the detailed image is drawn in the background).
  const auto land = test_support::rgb565_to_rgb888(kLand);
  test_support::DecodedPng shot;
  bool drawn = false;
  const auto end = unit.now() + 170s;
  while (!drawn && unit.now() < end) {
    unit.pump(200);
    const std::string copy = root.path() + "/shot.png";
    std::error_code ec;
    fs::copy_file(png, copy, fs::copy_options::overwrite_existing, ec);
    std::string error;
    if (ec || !test_support::decode_png(copy, &shot, &error)) continue;
    // 100 pixels east and west of the centre: beyond the lake's shore
    // (about 86 pixels out), inside the card's grid (127). The simulated boat
    // moves north slowly, which keeps both points on land for minutes.
    drawn = shot.at(500, 240) == land && shot.at(300, 240) == land;
  }
  // What row 240 showed, for a failure's message.
  std::ostringstream row;
  for (int x = 300; x <= 580; x += 20) row << ' ' << x << ':' << std::hex << shot.at(x, 240) << std::dec;
  ASSERT_TRUE(drawn) << "no lake-chart image in 170 s; row 240:" << row.str() << "\n" << unit.out();
  // Water of the lake between the boat and the shores: neither land nor
  // ground, the same depth colour either side of the boat (the bowl is
  // symmetric). Nearer the boat the lake's name is written over the water.
  const auto ground = test_support::rgb565_to_rgb888(kGround);
  for (int dx : {-60, 60}) {
    EXPECT_NE(shot.at(400 + dx, 240), land) << dx;
    EXPECT_NE(shot.at(400 + dx, 240), ground) << dx;
  }
  EXPECT_EQ(shot.at(340, 240), shot.at(460, 240));
  // Outside the card's grid the library's ground.
  EXPECT_EQ(shot.at(560, 240), ground);
  EXPECT_EQ(shot.at(240, 240), ground);
  EXPECT_EQ(unit.out().find("FATAL"), std::string::npos) << unit.out();
  unit.send_signal(SIGTERM);
  EXPECT_GE(unit.wait_exit(30s), 0);
}

}  // namespace
