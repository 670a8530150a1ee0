// End to end: the bird's-eye view over a 3-D card. The unit started in its
// simulator at its coastal start point with a terrain card of tools/charts
// in slot 0 and 3-D on; VIEW steps on to the bird's-eye view at scale 22,
// where no terrain is drawn: the screens show the highway view (the sky band
// over the perspective chart, `IBP3` 0). ZOOM IN steps the bird's-eye scale
// to 18: the screens show the terrain frame, the ground below the sky in the
// colours of the terrain's colour map, with `IBP3` 1.
#include <chrono>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <set>
#include <sstream>
#include <string>

#include <gtest/gtest.h>

#include "support/key_pad.h"
#include "support/png_decode.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "support/torvex_process.h"
#include "support/unit_wait.h"

using namespace std::chrono_literals;
using torvex_test::TorvexProcess;

namespace {

// The simulator's start point, Mercator metres.
constexpr long kStartX = -8930670;
constexpr long kStartY = 2944465;

std::string birds_eye_run(const std::string& command, int* status) {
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

// Every colour of the terrain's colour map (RGB888 as the PNG holds it): the
// elevation colours interpolated over the heights, each shaded by the three
// shifts.
std::set<std::uint32_t> terrain_colours() {
  struct Entry {
    int r, g, b, h;
  };
  const Entry e[] = {{17, 82, 97, 0},     {46, 115, 135, 42},  {76, 169, 196, 84}, {78, 203, 236, 127},
                     {255, 244, 89, 129}, {255, 244, 89, 255}, {255, 255, 255, 255}};
  std::set<std::uint32_t> out;
  int k = 0;
  for (int h = 0; h < 256; ++h) {
    while (k + 2 < 7 && h >= e[k + 1].h) ++k;
    const int span = e[k + 1].h - e[k].h;
    auto mix = [&](int c0, int c1) { return span == 0 ? c0 : c0 + ((h - e[k].h) * (c1 - c0) + span / 2) / span; };
    const int r = mix(e[k].r, e[k + 1].r), g = mix(e[k].g, e[k + 1].g), b = mix(e[k].b, e[k + 1].b);
    for (int s = 1; s < 256; ++s) {
      const auto c = static_cast<std::uint16_t>((((255 + s * r) >> 11) << 11) | (((255 + s * g) >> 10) << 5) |
                                                ((255 + s * b) >> 11));
      out.insert(test_support::rgb565_to_rgb888(c));
    }
  }
  return out;
}

// Pixels of the ground (below the sky band, the lower part of the screen)
// whose colour is one of `colours`.
int ground_pixels_of(const test_support::DecodedPng& s, const std::set<std::uint32_t>& colours) {
  int n = 0;
  for (int y = 200; y < 470; y += 2) {
    for (int x = 0; x < 800; x += 2) n += colours.count(s.at(x, y)) != 0 ? 1 : 0;
  }
  return n;
}

TEST(BirdsEye3D, HighwayViewThenTerrainFrameOverA3DCard) {
  test_support::TempRoot root{test_support::kFolderOnly};
  const std::string card = root.path() + "/cards/sd0";
  std::filesystem::create_directories(card);
  std::ostringstream cmd;
  cmd << "/usr/bin/python3 '" << test_support::source_dir() << "/tools/charts/make_terrain.py' '" << card
      << "' --mercator " << kStartX << ' ' << kStartY << " --tiles 3 2>&1";
  int status = 0;
  const std::string made = birds_eye_run(cmd.str(), &status);
  ASSERT_EQ(status, 0) << made;

  const std::string png = root.path() + "/screen.png";
  torvex_test::KeyPad pad(root.path());
  ASSERT_TRUE(pad.ok()) << pad.error();
  TorvexProcess unit(root.path(), {"nodisclaimer", "quit_sec", "400"},
                     {{"TORVEX_HEADLESS", "1"},
                      {"TORVEX_SCREEN_PNG", png},
                      // Readouts off: the bird's-eye view's data-box layer
                      // would write its outlined figures over the ground
                      // counted here.
                      {"TORVEX_NVR_SET", "SENU=12345,SQCD=0,SVEW=32,SP3E=1,SNBS=22,SDBO=0"},
                      {"TORVEX_WATCH", "IBP3,SNBS"}},
                     {}, TorvexProcess::Boot::kFresh);
  torvex_test::UnitWait wait(unit, png);
  ASSERT_TRUE(wait.start_in_simulator(pad)) << unit.out();
  ASSERT_TRUE(wait.output("navigation set up for the receiver")) << unit.out();
  // VIEW on, one press at a time, until the bird's-eye view is current.
  for (int press = 0; press < 12 && unit.out().find("update CVEW to 44") == std::string::npos; ++press) {
    ASSERT_TRUE(wait.press_handled(pad, "view", "M_VIEWKEY")) << unit.out();
  }
  ASSERT_NE(unit.out().find("update CVEW to 44"), std::string::npos) << unit.out();
  const size_t birdsEye = unit.out().find("update CVEW to 44");

  // The sky band stands across the top of both pictures.
  const std::uint32_t sky = test_support::rgb565_to_rgb888(0x3B51);
  const std::set<std::uint32_t> terrain = terrain_colours();
  auto sky_shown = [&](const test_support::DecodedPng& s) {
    return s.width == 800 && s.at(400, 20) == sky && s.at(700, 60) == sky && s.at(780, 10) == sky;
  };
  // First the highway view: the pane drawn without a terrain frame.
  int highwayTerrain = -1;
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng& s) {
    if (out.find("watch IBP3 = 0", birdsEye) == std::string::npos || !sky_shown(s)) return false;
    highwayTerrain = ground_pixels_of(s, terrain);
    return true;
  }, 120s)) << unit.out();
  // ZOOM IN to the scale 18, one step at a time.
  for (int scale = 21; scale >= 18; --scale) {
    ASSERT_TRUE(wait.press_taken(pad, "zoom_in")) << unit.out();
    ASSERT_TRUE(wait.output("watch SNBS = " + std::to_string(scale))) << unit.out();
  }
  // Then the terrain: IBP3 1 (the pane shows the 3-D picture) and the ground
  // in the colour map's colours.
  int frameTerrain = 0;
  ASSERT_TRUE(wait.until([&](const std::string& out, const test_support::DecodedPng& s) {
    const size_t last = out.rfind("watch IBP3 = ");
    if (last == std::string::npos || last < birdsEye || out.compare(last, 15, "watch IBP3 = 1 ") != 0 ||
        !sky_shown(s)) {
      return false;
    }
    frameTerrain = ground_pixels_of(s, terrain);
    return frameTerrain > 2000;
  }, 180s)) << "terrain pixels " << frameTerrain << "\n" << unit.out();
  EXPECT_LT(highwayTerrain, frameTerrain / 4);
}

}  // namespace
