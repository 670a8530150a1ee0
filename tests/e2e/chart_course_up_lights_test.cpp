// End to end: the lights of a converted IHO S-58 harbour cell (AA500015,
// made by tools/enc onto a card in slot 1) turn with the chart. The unit
// starts headless on a fresh root in the simulator, the boat south-west of
// the cell's first light, once north up ("SCOR" 0) and once course up ("SCOR"
// 2), where the chart turns so that the boat's heading points up. A light's
// flare (the yellow S-52 flare a white light stands on, drawn at 135 degrees
// from the chart's north) is found in the pane both times and its long axis
// measured: course up, on a go-to east, it lies turned by the heading from
// where it lies north up. Skipped without the S-58 cells beside the checkout.
#include <chrono>
#include <cmath>
#include <cstdio>
#include <filesystem>
#include <csignal>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "support/keyed_screen_test.h"
#include "support/menu_log.h"
#include "support/command_output.h"
#include "support/heading_watch.h"
#include "support/png_decode.h"
#include "support/test_paths.h"

namespace chart_course_up_lights_e2e {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

// The chart pane of the chart view (the boat in its middle, at 400, 240).
constexpr int kPaneLeft = 180, kPaneRight = 790, kPaneTop = 40, kPaneBottom = 470;
// The boat starts this far south and west of the light (metres of
// Mercator), which stays in the pane while the boat runs north, then east.
constexpr double kSouthOfTheLight = 500.0;
constexpr double kWestOfTheLight = 500.0;
// RIGHT presses that put the cursor east of the boat for a go-to.
constexpr int kCursorPresses = 60;

// Converts the cell onto the card and prints its first light as GDAL reads it.
const char* const kCard = R"PY(
import os, subprocess, sys
from osgeo import gdal, ogr
source, card, cell = sys.argv[1], sys.argv[2], sys.argv[3]
made = subprocess.run(["/usr/bin/python3", os.path.join(source, "tools", "enc", "enc2duz.py"), "--name", "harbour",
                       card, cell], capture_output=True, text=True)
if made.returncode != 0:
    sys.exit("enc2duz: " + made.stdout + made.stderr)
gdal.SetConfigOption("OGR_S57_OPTIONS", "RETURN_PRIMITIVES=OFF,LNAM_REFS=ON,SPLIT_MULTIPOINT=ON,UPDATES=APPLY")
name = os.path.basename(cell.rstrip("/"))
ds = ogr.Open(os.path.join(cell, name + ".000"))
for f in ds.GetLayerByName("LIGHTS"):
    g = f.GetGeometryRef()
    print("light %.7f %.7f" % (g.GetX(), g.GetY()))
    break
)PY";

// The flare's yellow (LITYW) as the pane's RGB565 shows it, loosely.
bool flare_yellow(std::uint32_t c) {
  const int r = static_cast<int>(c >> 16) & 0xFF, g = static_cast<int>(c >> 8) & 0xFF, b = static_cast<int>(c) & 0xFF;
  return r >= 225 && g >= 195 && g <= 235 && b >= 40 && b <= 110;
}

// One blob of flare pixels: its size and the direction of its long axis on
// the screen, in degrees clockwise from up, folded into [0, 180).
struct Flare {
  int pixels = 0;
  double axis = 0;
};

// The flares in the pane: 8-connected groups of flare pixels of 12 or more.
std::vector<Flare> flares(const test_support::DecodedPng& img) {
  std::vector<Flare> out;
  const int w = kPaneRight - kPaneLeft + 1, h = kPaneBottom - kPaneTop + 1;
  std::vector<bool> seen(static_cast<size_t>(w) * h, false);
  for (int y0 = 0; y0 < h; ++y0) {
    for (int x0 = 0; x0 < w; ++x0) {
      if (seen[static_cast<size_t>(y0) * w + x0] || !flare_yellow(img.at(kPaneLeft + x0, kPaneTop + y0))) continue;
      std::vector<std::pair<int, int>> blob, stack{{x0, y0}};
      seen[static_cast<size_t>(y0) * w + x0] = true;
      while (!stack.empty()) {
        const auto [x, y] = stack.back();
        stack.pop_back();
        blob.push_back({x, y});
        for (int dy = -1; dy <= 1; ++dy) {
          for (int dx = -1; dx <= 1; ++dx) {
            const int nx = x + dx, ny = y + dy;
            if (nx < 0 || ny < 0 || nx >= w || ny >= h || seen[static_cast<size_t>(ny) * w + nx]) continue;
            if (!flare_yellow(img.at(kPaneLeft + nx, kPaneTop + ny))) continue;
            seen[static_cast<size_t>(ny) * w + nx] = true;
            stack.push_back({nx, ny});
          }
        }
      }
      if (blob.size() < 12) continue;
      double mx = 0, my = 0;
      for (const auto& [x, y] : blob) mx += x, my += y;
      mx /= static_cast<double>(blob.size());
      my /= static_cast<double>(blob.size());
      double sxx = 0, syy = 0, sxy = 0;
      for (const auto& [x, y] : blob) {
        sxx += (x - mx) * (x - mx);
        syy += (y - my) * (y - my);
        sxy += (x - mx) * (y - my);
      }
      // The long axis from the second moments, as a screen angle with y
      // down; then as degrees clockwise from up.
      const double theta = 0.5 * std::atan2(2 * sxy, sxx - syy);
      double axis = 90.0 + theta * 180.0 / 3.14159265358979;
      axis = std::fmod(axis + 360.0, 180.0);
      out.push_back({static_cast<int>(blob.size()), axis});
    }
  }
  return out;
}

// The difference of two axes (each modulo 180), 0 to 90.
double axis_difference(double a, double b) {
  const double d = std::fmod(std::fabs(a - b), 180.0);
  return std::min(d, 180.0 - d);
}

class ChartCourseUpLights : public test_support::KeyedScreenTest {
 protected:
  // The S-58 cells in shared/enc/s58 beside the checkout or beside a folder
  // above it (a work tree); empty when they are not there.
  static std::string s58_folder() {
    std::error_code ec;
    for (fs::path up = fs::path(test_support::source_dir()).parent_path(); !up.empty(); up = up.parent_path()) {
      const fs::path folder = up / "shared" / "enc" / "s58";
      if (fs::is_directory(folder / "AA500015", ec)) return folder.string();
      if (up == up.root_path()) break;
    }
    return {};
  }

  // The card in slot 1 and the light's place in Mercator metres.
  bool write_card(std::string* error) {
    const std::string card = root_.path() + "/cards/sd1";
    fs::create_directories(card);
    const std::string script = root_.path() + "/card.py";
    std::ofstream(script) << kCard;
    std::string made;
    const int status = test_support::command_output("/usr/bin/python3 '" + script + "' '" + test_support::source_dir() +
                                                        "' '" + card + "' '" + s58_folder() + "/AA500015' 2>&1",
                                                    &made);
    std::istringstream lines(made);
    std::string kind;
    double lon = 0, lat = 0;
    while (lines >> kind) {
      if (kind == "light") lines >> lon >> lat;
    }
    const POSITION at{lat, lon};
    if (status != 0 || lat == 0 || nv_DegrToMeter(&at, &light_) != NV_OK) {
      *error = "card: " + made;
      return false;
    }
    return true;
  }

  // Starts the unit south-west of the light at the harbour scale with the chart
  // `orientation` ("SCOR"), the chart view shown with the card's chart.
  bool start_south_west_of_the_light(int orientation) {
    std::ostringstream nvr;
    nvr << "SENU=12345,SQCD=0,SVEW=32,SCOR=" << orientation
        << ",SVOS=0,SCSL=0,SCCS=0,SDS0=0,SDH0=0,SHP0=0,SNCS=15,SNLT="
        << static_cast<long long>(std::lround(light_.y - kSouthOfTheLight))
        << ",SNLN=" << static_cast<long long>(std::lround(light_.x - kWestOfTheLight));
    if (!start_unit(nvr.str(), "IHDG,INIP,ICPM,CSD1,CVEW")) return false;
    bool ok = wait_->output("has valid duz detail chart /mnt/mmc1/harbour.duz");
    ok = ok && wait_->output("navigation set up for the receiver");
    ok = ok && wait_->press_handled(*pad_, "view", "M_VIEWKEY");
    ok = ok && wait_->output("update CVEW to 40");
    ok = ok && wait_->output("add map 1 /mnt/mmc1/harbour.duz");
    if (!ok) ADD_FAILURE() << "not started with the card's chart\n" << unit_->out();
    return ok;
  }

  // A chart-view screen on a steady heading whose pane holds a flare: the
  // flare's axis and the heading then. False after `limit`.
  bool steady_flare(double* axis, double* heading, const char* shot, std::chrono::seconds limit = 120s) {
    const size_t from = unit_->out().size();
    const bool found = wait_->until(
        [&](const std::string& out, const test_support::DecodedPng& img) {
          const std::optional<double> h = torvex_test::steady_heading(out, from, 6, 1.5);
          if (!h || img.width != 800) return false;
          const std::vector<Flare> seen = flares(img);
          if (seen.empty()) return false;
          *axis = seen.front().axis;
          *heading = *h;
          return true;
        },
        limit);
    test_support::keep_screen(png_, shot);
    return found;
  }

  // A go-to east of the boat: the cursor moved east, then GO-TO twice (the
  // "Go To" menu, then the go-to to the cursor); the note it leaves is
  // acknowledged with VIEW and the cursor put away.
  bool go_east() {
    TorvexProcess& unit = *unit_;
    for (int press = 0; press < kCursorPresses; ++press) {
      if (!wait_->press_taken(*pad_, "right")) return false;
    }
    const size_t beforeMenu = unit.out().size();
    if (!wait_->press_taken(*pad_, "goto")) return false;
    if (!wait_->until([&](const std::string& out, const test_support::DecodedPng&) {
          return out.find("keyboard: M_MENU claims cursor", beforeMenu) != std::string::npos;
        })) {
      return false;
    }
    const size_t menuOpen = unit.out().size();
    if (!wait_->press_taken(*pad_, "goto") || !wait_->output("watch INIP = 1 (valid)")) return false;
    if (!wait_->until([&](const std::string& out, const test_support::DecodedPng&) {
          return out.find("M_ALARM claims", menuOpen) != std::string::npos;
        })) {
      return false;
    }
    if (!wait_->press_taken(*pad_, "view") || !wait_->output("alarm 13 acknowledged")) return false;
    // EXIT puts the cursor away: while it is out the chart keeps the
    // heading it had when the cursor came.
    return wait_->press_taken(*pad_, "exit");
  }

  POINT light_{};
};

// North up the flare's axis lies at 135 degrees (south-east); course up on
// a heading h it lies at 135 - h: turned with the chart, by the heading.
TEST_F(ChartCourseUpLights, TheLightsFlareTurnsWithTheChart) {
  if (s58_folder().empty()) GTEST_SKIP() << "no IHO S-58 cells in ../shared/enc/s58 beside the checkout";
  std::string error;
  ASSERT_TRUE(write_card(&error)) << error;

  ASSERT_TRUE(start_south_west_of_the_light(0));
  double northUp = 0, heading = 0;
  ASSERT_TRUE(steady_flare(&northUp, &heading, "chart_course_up_lights_north.png")) << unit_->out();
  EXPECT_LT(axis_difference(northUp, 135.0), 15.0) << northUp;
  unit_->send_signal(SIGTERM);
  unit_->wait_exit(30s);

  ASSERT_TRUE(start_south_west_of_the_light(2));
  ASSERT_TRUE(go_east()) << unit_->out();
  double courseUp = 0;
  // Steady on the way east: a heading that turns the axis by 20 degrees or
  // more (modulo 180), so that a flare left unturned cannot pass.
  bool turned = false;
  for (int tries = 0; tries < 4 && !turned; ++tries) {
    ASSERT_TRUE(steady_flare(&courseUp, &heading, "chart_course_up_lights_course.png")) << unit_->out();
    turned = axis_difference(heading, 0.0) >= 20.0;
  }
  ASSERT_TRUE(turned) << "no heading away from north and south; last " << heading;
  const double expected = std::fmod(northUp - heading + 720.0, 180.0);
  EXPECT_LT(axis_difference(courseUp, expected), 12.0)
      << "heading " << heading << ": north up " << northUp << ", course up " << courseUp << ", expected " << expected;
}

}  // namespace
}  // namespace chart_course_up_lights_e2e
