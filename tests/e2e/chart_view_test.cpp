// End to end: the chart view around the simulator's boat, north up without
// vessel offset, on a fresh root whose internal flash holds a chart of the
// region made by the chart generator. The pane shows the fast map's
// outlines (a blank pane with a few lines) before the detailed image, and at
// sampled pixels away from the shorelines, the scale bar, the texts and the
// readouts the detailed image's land and water agree with GMT's `gmt select
// -N`. A second run starts across the 180th meridian.
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/png_decode.h"
#include "support/key_pad.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

struct Region {
  const char* name;
  double lat, lon;                    // the boat's start
  std::vector<std::vector<double>> charts;  // bounding boxes: west south east north
};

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

bool have_gmt() {
  int status = 0;
  run("command -v gmt >/dev/null 2>&1", &status);
  return status == 0;
}

// The last value of a watched item at or before `pos` of the log.
bool watched(const std::string& out, const std::string& item, size_t pos, double* value) {
  const std::string key = "watch " + item + " = ";
  const size_t at = out.rfind(key, pos);
  if (at == std::string::npos) return false;
  *value = std::strtod(out.c_str() + at + key.size(), nullptr);
  return true;
}

struct Shot {
  test_support::DecodedPng png;
  size_t logPos = 0;
};

// The samples: a grid over the pane clear of the readouts (left), the
// corner texts (top) and the scale bar (left middle).
std::vector<std::pair<int, int>> samples() {
  std::vector<std::pair<int, int>> out;
  for (int y = 40; y < 470; y += 10) {
    for (int x = 180; x < 790; x += 10) out.emplace_back(x, y);
  }
  return out;
}

// What a run on the chart view showed: the first screen with the fast map's
// outlines and the first with the detailed image (-1: none), and how many
// sampled pixels of the detailed image agree with GMT on land and water.
struct ViewRun {
  int fastAt = -1;
  int detailedAt = -1;
  int agree = 0;
  int sampled = 0;
};

void chart_view_run(const Region& r, ViewRun* result) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string charts = root.path() + "/usr/torvex/VENDOR/CHARTS";
  std::filesystem::create_directories(charts);
  int status = 0;
  int n = 0;
  for (const std::vector<double>& b : r.charts) {
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 '" << test_support::source_dir() << "/tools/charts/make_charts.py' region '" << charts
        << "/TVWH0" << ++n << ".VC2' --bbox " << b[0] << ' ' << b[1] << ' ' << b[2] << ' ' << b[3]
        << " --resolution high 2>&1";
    const std::string made = run(cmd.str(), &status);
    ASSERT_EQ(status, 0) << made;
  }
  POSITION start{r.lat, r.lon};
  POINT mm{};
  ASSERT_EQ(nv_DegrToMeter(&start, &mm), NV_OK);
  const std::string png = root.path() + "/screen.png";
  std::ostringstream nvr;
  // The items take a negative start (west, south) as its 32 bits: a minus
  // sign is refused and the boat would start at the unit's default place.
  nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=0,SVOS=0,SNLT=" << static_cast<U32>(mm.y)
      << ",SNLN=" << static_cast<U32>(mm.x);
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  // quit_sec only ends a unit the test lost.
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      {"TORVEX_NVR_SET", nvr.str()},
                      {"TORVEX_WATCH", "ILAT,ILON,ICPM"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  // In the simulator, once the receiver is set up VIEW steps to the chart
  // view, each key once the one before it was handled.
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  // Every item of the start was taken (a refused one is logged).
  ASSERT_EQ(unit.out().find("TORVEX_NVR_SET item"), std::string::npos) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  // The screens from the chart view on, until one shows the detailed image:
  // the fast map is outlines on the blank pane, the detailed image fills
  // the land. They are looked at from the VIEW press on, which the loop
  // releases after the key pad's hold, as the fast map may stand for a
  // moment only.
  const auto blank = test_support::rgb565_to_rgb888(0xFFFF);
  const auto landFill = test_support::rgb565_to_rgb888(0xFFF5);
  int fastAt = -1, detailedAt = -1;
  std::vector<Shot> shots;
  // A deadline that holds on a loaded machine, counted from the VIEW press
  // (it was 170 s from the start, of which the press took 40).
  const auto pressed = unit.now();
  const auto end = pressed + std::chrono::seconds(170);
  ASSERT_TRUE(pad.write_press("view")) << pad.error();
  for (int i = 0; detailedAt < 0 && unit.now() < end; ++i) {
    unit.pump(100);
    if (unit.out().find("update CVEW to 40") == std::string::npos) continue;
    const std::string copy = root.path() + "/shot.png";
    std::error_code ec;
    std::filesystem::copy_file(png, copy, std::filesystem::copy_options::overwrite_existing, ec);
    Shot s;
    std::string error;
    if (ec || !test_support::decode_png(copy, &s.png, &error)) continue;
    s.logPos = unit.out().size();
    int land = 0, marks = 0;
    for (int y = 40; y < 470; ++y) {
      for (int x = 180; x < 790; ++x) {
        const auto c = s.png.at(x, y);
        land += c == landFill ? 1 : 0;
        marks += c != blank && c != landFill ? 1 : 0;
      }
    }
    if (land == 0 && marks > 50 && fastAt < 0) fastAt = i;
    if (land > 2000) detailedAt = i;
    shots.push_back(std::move(s));
  }
  result->fastAt = fastAt;
  result->detailedAt = detailedAt;
  ASSERT_GE(detailedAt, 0) << "no detailed image in 170 s\n" << unit.out();
  // Land and water of the detailed image against GMT.
  const Shot& d = shots.back();
  double lat = 0, lon = 0, ppm = 0;
  ASSERT_TRUE(watched(unit.out(), "ILAT", d.logPos, &lat));
  ASSERT_TRUE(watched(unit.out(), "ILON", d.logPos, &lon));
  ASSERT_TRUE(watched(unit.out(), "ICPM", d.logPos, &ppm));
  ASSERT_GT(ppm, 0);
  const double metresPerPixel = 1048576.0 / ppm;
  std::ostringstream query;
  query.precision(12);
  std::vector<std::uint32_t> colours;
  for (const auto& [x, y] : samples()) {
    POINT m{static_cast<S32>(lon + (x - 400) * metresPerPixel), static_cast<S32>(lat + (240 - y) * metresPerPixel)};
    if (m.x > 20038300) m.x -= 40076600;
    if (m.x < -20038300) m.x += 40076600;
    POSITION deg{};
    if (nv_MeterToDegr(&m, &deg) != NV_OK) continue;
    query << deg.lon << ' ' << deg.lat << ' ' << colours.size() << '\n';
    const auto c = d.png.at(x, y);
    colours.push_back(c);
  }
  const std::string points = root.path() + "/points.txt";
  std::ofstream(points) << query.str();
  const std::string dry = run("gmt select -Dh -Ns/k -A0 " + points + " 2>/dev/null", &status);
  ASSERT_EQ(status, 0);
  std::vector<int> land(colours.size(), 0);
  std::istringstream ds(dry);
  for (std::string line; std::getline(ds, line);) {
    double x = 0, y = 0, index = -1;
    if (std::istringstream(line) >> x >> y >> index && index >= 0 && index < static_cast<double>(land.size())) {
      land[static_cast<size_t>(index)] = 1;
    }
  }
  const std::uint32_t landColour = landFill;
  for (size_t i = 0; i < colours.size(); ++i) result->agree += (colours[i] == landColour) == (land[i] != 0) ? 1 : 0;
  result->sampled = static_cast<int>(colours.size());
}

// The pane shows the fast map's outlines before the detailed image, whose
// land and water agree with GMT at 95 % of the sampled pixels or more.
void expect_chart_view(const Region& r) {
  ViewRun run;
  chart_view_run(r, &run);
  EXPECT_GE(run.fastAt, 0) << r.name << ": no screen with the fast map's outlines alone";
  EXPECT_LT(run.fastAt, run.detailedAt) << r.name;
  EXPECT_GT(run.sampled, 1000) << r.name;
  EXPECT_GE(run.agree * 100, run.sampled * 95) << run.agree << " of " << run.sampled << " agree in " << r.name;
}

TEST(ChartViewE2e, FastMapThenDetailedImageAgreeingWithGmt) {
  if (!have_gmt()) GTEST_SKIP() << "gmt is not installed (scripts/deps.sh installs it): nothing to compare with";
  expect_chart_view(Region{"Miami", 25.76, -80.17, {{-80.6, 25.4, -79.8, 26.1}}});
}

TEST(ChartViewE2e, AcrossThe180thMeridian) {
  if (!have_gmt()) GTEST_SKIP() << "gmt is not installed (scripts/deps.sh installs it): nothing to compare with";
  expect_chart_view(Region{"Chukotka", 65.0, 179.99, {{179.5, 64.6, 180.0, 65.4}, {-180.0, 64.6, -179.5, 65.4}}});
}

}  // namespace
