// End to end: the in-house engine's basemap on the internal flash with the
// map source set to it ("SCSL" 7). A chart writer's basemap of a small island
// in deep water lies in <root>/usr/torvex/Tovrine/ (and a kit chart of the
// region, from which the chart task takes its view); in the simulator the chart
// view shows the engine's picture: the island in the chart's land colour,
// inside the island's own box, around it the chart's water colour, and
// "IPCS" reads 4 (the in-house engine source).
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <cstdio>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using torvex_test::TorvexProcess;

namespace chart_tovrine_basemap_test {
namespace {

// The island: a box of ±kHalfLon by ±kHalfLat degrees about the boat's
// start; the water: a box of ±0.5 degrees about it (depth 50 to 100 m, below
// every shading and highlight range).
constexpr double kLat = 50.5;
constexpr double kLon = -4.5;
constexpr double kHalfLon = 0.004;
constexpr double kHalfLat = 0.003;
// The chart's theme colours (RGB) and as the pane's RGB565 shows them.
constexpr int kLand[3] = {180, 120, 40};
constexpr int kWater[3] = {200, 220, 255};

std::uint16_t rgb565(const int (&c)[3]) {
  return static_cast<std::uint16_t>(((c[0] >> 3) << 11) | ((c[1] >> 2) << 5) | (c[2] >> 3));
}

std::string run(const std::string& command, int* status) {
  std::string out;
  FILE* p = popen(command.c_str(), "r");
  if (p == nullptr) {
    *status = -1;
    return out;
  }
  char buf[4096];
  size_t n = 0;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
  *status = pclose(p);
  return out;
}

std::string box(double west, double south, double east, double north) {
  std::ostringstream s;
  s.precision(10);
  s << "[[" << west << ',' << south << "],[" << east << ',' << south << "],[" << east << ',' << north << "],[" << west
    << ',' << north << "],[" << west << ',' << south << "]]";
  return s.str();
}

// The description of the basemap for the chart writer: part 590843, the
// same colours in every theme the engine may pick.
std::string description() {
  std::ostringstream themes;
  std::ostringstream texts;
  bool first = true;
  for (const char* icons : {"Small-Icons", "Large-Icons"}) {
    for (const char* text : {"Small-Text", "Large-Text"}) {
      for (const char* time : {"Day", "Night"}) {
        for (const char* symbols : {"USA", "International"}) {
          const std::string name = std::string(icons) + "_" + text + "_" + time + "_" + symbols;
          themes << (first ? "" : ",") << '"' << name << "\": {\"NODTA\": [90, 90, 90], \"LANDA\": [" << kLand[0]
                 << ", " << kLand[1] << ", " << kLand[2] << "], \"DEPDW\": [" << kWater[0] << ", " << kWater[1] << ", "
                 << kWater[2] << "]}";
          texts << (first ? "" : ",") << '"' << name << "\": [{\"font\": 3, \"colour\": \"LANDA\"}]";
          first = false;
        }
      }
    }
  }
  std::ostringstream d;
  d << R"({"name": "unified-basemap-r9", "family": "basemap", "chart_name": "Basemap", "build_number_text": "9.000",
  "header": {"PartNumberMajor": 590843, "PartNumberMinor": 9, "BuildNumber": 9000},
  "levels": [0, 16], "encoding": "U16",
  "zorders": [{"name": "Base", "zorder": 0.0}],
  "presentation": {"colours": ["NODTA", "LANDA", "DEPDW"], "themes": {)"
    << themes.str() << R"(}, "texts": {)" << texts.str() << R"(},
    "areas": [{"colour": "LANDA", "display_name": "Land"}, {"colour": "DEPDW", "display_name": "Depth area"}],
    "vector_options": {"background": "NODTA", "sounding_text": 0, "default_text": 0}},
  "settings": {"default_theme": "Small-Icons_Small-Text_Day_International"},
  "definitions": [
    {"name": "DepthArea", "type": 2, "area": 1, "zorder": 1.0,
     "attributes": [{"name": "Shallow", "flags": "DuzShallowDepth"}, {"name": "Deep", "flags": "DuzDeepDepth"}]},
    {"name": "Land", "type": 100, "area": 0, "zorder": 2.0}],
  "features": [
    {"definition": "DepthArea", "values": {"Shallow": 50.0, "Deep": 100.0},
     "geometry": {"type": "Polygon", "coordinates": [)"
    << box(kLon - 0.5, kLat - 0.5, kLon + 0.5, kLat + 0.5) << ','
    << box(kLon - kHalfLon, kLat - kHalfLat, kLon + kHalfLon, kLat + kHalfLat) << R"(]}},
    {"definition": "Land", "geometry": {"type": "Polygon", "coordinates": [)"
    << box(kLon - kHalfLon, kLat - kHalfLat, kLon + kHalfLon, kLat + kHalfLat) << R"(]}}]})";
  return d.str();
}

// The last value of a watched item at or before `pos` of the log.
bool watched(const std::string& out, const std::string& item, size_t pos, double* value) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key, pos);
  if (at == std::string::npos) return false;
  *value = std::strtod(out.c_str() + at + key.size(), nullptr);
  return true;
}

TEST(ChartTovrineBasemapE2e, EngineLandAndWaterInThePane) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string folder = root.path() + "/usr/torvex/Tovrine";
  std::filesystem::create_directories(folder);
  const std::string json = root.path() + "/basemap.json";
  std::ofstream(json) << description();
  int status = 0;
  const std::string made = run("/usr/bin/python3 '" + std::string(test_support::source_dir()) +
                                   "/tools/duzgen/duzgen.py' '" + json + "' '" + folder + "' 2>&1",
                               &status);
  ASSERT_EQ(status, 0) << made;
  ASSERT_TRUE(std::filesystem::exists(folder + "/unified-basemap-r9.duz")) << made;
  // The chart task picks its view of the region from the kit's charts: one
  // of the region, made by our vendor chart writer.
  const std::string charts = root.path() + "/usr/torvex/VENDOR/CHARTS";
  std::filesystem::create_directories(charts);
  const std::string region =
      run("/usr/bin/python3 '" + std::string(test_support::source_dir()) + "/tools/charts/make_charts.py' region '" +
              charts + "/TVWH01.VC2' --bbox -5.0 50.0 -4.0 51.0 --resolution high 2>&1",
          &status);
  ASSERT_EQ(status, 0) << region;

  const POSITION start{kLat, kLon};
  POINT mm{};
  ASSERT_EQ(nv_DegrToMeter(&start, &mm), NV_OK);
  const std::string png = root.path() + "/screen.png";
  std::ostringstream nvr;
  // The in-house map source, the chart view north up without vessel offset;
  // no depth shading or highlights over the chart's own water colour. The
  // start point west of Greenwich is negative: "SNLN" takes it with its '-'.
  nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=0,SVOS=0,SCSL=7,SCCS=0,SDS0=0,SDH0=0,SHP0=0,SNLT=" << mm.y
      << ",SNLN=" << mm.x;
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", nvr.str()},
                      {"TORVEX_WATCH", "IPCS,ILAT,ILON,ICPM"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  // Every item of the start was taken (a refused one is logged).
  ASSERT_EQ(unit.out().find("TORVEX_NVR_SET item"), std::string::npos) << unit.out();
  ASSERT_TRUE(wait.output("has valid duz base map /usr/torvex/Tovrine/unified-basemap-r9.duz")) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();

  const std::uint16_t landColour = rgb565(kLand);
  const std::uint16_t waterColour = rgb565(kWater);
  const auto landRgb = test_support::rgb565_to_rgb888(landColour);
  const auto waterRgb = test_support::rgb565_to_rgb888(waterColour);
  // Screens from the VIEW press on, until one of the chart view shows both.
  const auto pressed = unit.now();
  const auto end = pressed + std::chrono::seconds(170);
  ASSERT_TRUE(pad.write_press("view")) << pad.error();
  test_support::DecodedPng shot;
  size_t shotAt = 0;
  int land = 0;
  int water = 0;
  while ((land == 0 || water < 1000) && unit.now() < end) {
    unit.pump(100);
    if (unit.out().find("update CVEW to 40") == std::string::npos) continue;
    const std::string copy = root.path() + "/shot.png";
    std::error_code ec;
    std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
    std::string error;
    if (ec || !test_support::decode_png(copy, &shot, &error)) continue;
    shotAt = unit.out().size();
    land = 0;
    water = 0;
    for (int y = 40; y < 470; ++y) {
      for (int x = 180; x < 790; ++x) {
        land += shot.at(x, y) == landRgb ? 1 : 0;
        water += shot.at(x, y) == waterRgb ? 1 : 0;
      }
    }
  }
  ASSERT_GT(land, 0) << "no land of the engine's chart in 170 s\n" << unit.out();
  ASSERT_GE(water, 1000) << "no water of the engine's chart in 170 s\n" << unit.out();
  double ipcs = -1;
  ASSERT_TRUE(watched(unit.out(), "IPCS", shotAt, &ipcs)) << unit.out();
  EXPECT_EQ(ipcs, 4.0);

  // Every land pixel lies on the island's box as the view places it (the
  // pane's centre is the boat's start), give or take 3 pixels.
  double lat = 0, lon = 0, ppm = 0;
  ASSERT_TRUE(watched(unit.out(), "ILAT", shotAt, &lat));
  ASSERT_TRUE(watched(unit.out(), "ILON", shotAt, &lon));
  ASSERT_TRUE(watched(unit.out(), "ICPM", shotAt, &ppm));
  ASSERT_GT(ppm, 0);
  const double pixelsPerMetre = ppm / 1048576.0;
  const POSITION southWest{kLat - kHalfLat, kLon - kHalfLon};
  const POSITION northEast{kLat + kHalfLat, kLon + kHalfLon};
  POINT sw{};
  POINT ne{};
  ASSERT_EQ(nv_DegrToMeter(&southWest, &sw), NV_OK);
  ASSERT_EQ(nv_DegrToMeter(&northEast, &ne), NV_OK);
  const double left = 400 + (sw.x - lon) * pixelsPerMetre - 3;
  const double right = 400 + (ne.x - lon) * pixelsPerMetre + 3;
  const double top = 240 - (ne.y - lat) * pixelsPerMetre - 3;
  const double bottom = 240 - (sw.y - lat) * pixelsPerMetre + 3;
  int outside = 0;
  for (int y = 40; y < 470; ++y) {
    for (int x = 180; x < 790; ++x) {
      if (shot.at(x, y) != landRgb) continue;
      outside += (x < left || x > right || y < top || y > bottom) ? 1 : 0;
    }
  }
  EXPECT_EQ(outside, 0) << "land outside the island's box " << left << ".." << right << " x " << top << ".." << bottom;
}

}  // namespace
}  // namespace chart_tovrine_basemap_test
