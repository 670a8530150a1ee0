// Land and water of a coastal view drawn by the kit from a chart made at test
// time by the basemap generator (tools/charts) agree with GMT's own answer
// (`gmt select`) on the same GSHHG resolution, except within a native pixel
// of a shoreline (GMT's, from `gmt coast`).
#include <gtest/gtest.h>

#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "chart_view.h"
#include "generator.h"
#include "memory_charts.h"
#include "navdata/nv_math.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "vendorkit/pltr_draw.h"

namespace {

using memory_charts::guarded;

using generator::run;

// One coast to compare: the box handed to the generator and to gmt, in degrees, and the point the
// view is centred on.
struct Region {
  const char* name;
  double west, south, east, north;
  double lon, lat;  // the view's centre
};

// gtest finds this by argument-dependent lookup and prints the name in place of the struct's raw
// bytes.
void PrintTo(const Region& r, std::ostream* os) { *os << r.name; }

constexpr SINT kGmtW = 1024, kGmtH = 768;
// The bitmap is filled with this before drawing. It lies outside the palette's range, so a pixel
// no layer touched counts as water.
constexpr COLOR kGmtWater = 0x0001;

class GmtLand : public ::testing::TestWithParam<Region> {};

// Draws the chart with the kit, samples its pixels away from the shoreline, asks gmt about the
// same positions and compares the two answers point by point.
TEST_P(GmtLand, LandAndWaterMatchGmtSelectAwayFromTheShore) {
  if (!generator::have_gmt()) GTEST_SKIP() << "gmt is not installed (scripts/deps.sh installs it): nothing to compare with";
  const Region& r = GetParam();
  test_support::TempRoot dir(test_support::TempRoot::Kind::Folder);
  const std::string chart = dir.path() + "/region.VC2";
  // "high" has to match the -Dh of both gmt commands below; at another resolution the two sides
  // would follow different shorelines.
  ASSERT_EQ(generator::region(chart, r.west, r.south, r.east, r.north, "high"), "");
  const std::vector<std::uint8_t> bytes = generator::bytes(chart);
  int status = 0;
  ASSERT_GT(bytes.size(), 32u);

  // The chart, viewed at its native pixels around the centre, every layer on.
  memory_charts::Scope files;
  const int id = files.add(bytes);
  MAPHEADER2 header{};
  MAPDIRECTORY2 directory{0, 1, &header};
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_LoadMapDirectory(id, &directory, 0), VENDOR_OK); }));
  const SINT zoom = header.sEnvLim.iMaxOvz - 2;  // two steps finer than best: native pixels
  ASSERT_EQ(zoom, 0);
  // POSITION starts with the latitude, while Region and gmt's text lines put the longitude first.
  POSITION centreDeg{r.lat, r.lon};
  POINT centre{};
  ASSERT_EQ(nv_DegrToMeter(&centreDeg, &centre), NV_OK);
  MAPCONTEXT2 map{};
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&map, header, zoom, centre, kGmtW, kGmtH), VENDOR_OK); }));
  POINT centreRel{};
  POINT centrePixel{};
  // The centre goes from metres to absolute pixels and then to pixels of the view; pltr_InitWL
  // ties that point to the middle of the bitmap.
  ASSERT_EQ(ch2_MeterToPixel(&map, &centre, &centrePixel), VENDOR_OK);
  ASSERT_EQ(ch2_RelativePixels(&map, &centrePixel, &centreRel), VENDOR_OK);

  static std::vector<COLOR> pixels;
  // The buffer is static and is used again for the next region, so it is refilled with water
  // before drawing.
  pixels.assign(static_cast<size_t>(kGmtW * kGmtH), kGmtWater);
  static std::array<COLOR, GR_PALETTE_ENTRIES> palette;
  // Kit colour i becomes 0x100 + i, which lets a pixel be traced back to its colour index; land,
  // colour 26, reads 0x11A.
  for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette[i] = static_cast<COLOR>(0x100 + i);
  // A reset drops the palette, so it has to come before the palette is set.
  vendor_kit::reset();
  ASSERT_EQ(gr_SetColorPalette(palette.data()), VENDOR_OK);
  GR_CONTEXT gc{};
  ASSERT_EQ(gr_InitGC(&gc, kGmtW, kGmtH, pixels.data()), VENDOR_OK);
  GP_ROTCONTEXT rot{};
  gr_ResetRotationContext(&rot);
  PLTK_WINDOWINFO win{};
  const POINT offset{kGmtW / 2, kGmtH / 2};
  ASSERT_EQ(pltr_InitWL(&win, &gc, &rot, &centreRel, &offset), VENDOR_OK);
  ASSERT_EQ(plt_SetLayerOnOff(&win, &map, 2, nullptr, nullptr), VENDOR_OK);
  int layers = 0;
  ERRORCODE code = VENDOR_OK;
  ASSERT_TRUE(guarded([&] {
    PL_DRAW_FLAGS flags{};
    code = pltr_DrawLayer(&win, &map, nullptr, nullptr, TRUE, &flags);
    // layers counts the calls, including the one that answers VENDOR_END, so six calls leave it at
    // 6. The limit of ten ends the loop if that answer doesn't come.
    for (layers = 1; code == VENDOR_OK && layers < 10; ++layers) code = pltr_DrawLayer(&win, &map, nullptr, nullptr, FALSE, &flags);
  }));
  vendor_kit::reset();
  EXPECT_EQ(code, VENDOR_END);
  EXPECT_EQ(layers, 6) << "land, lakes, shorelines, islets, navigation aids, the object table (nothing drawn)";

  // GMT's shorelines near the view, in Mercator metres.
  std::ostringstream coast;
  coast.precision(10);
  // In the test's folder: GMT leaves its history file where it runs.
  coast << "cd '" << dir.path() << "' && gmt coast -R" << r.west << '/' << r.east << '/' << r.south << '/' << r.north << " -Dh -W -M";
  const std::string lines = run(coast.str(), &status);
  ASSERT_EQ(status, 0) << coast.str();
  // Starts with one empty line, and a '>' opens another only when the last one holds points. The
  // first is therefore empty only if gmt gave no coordinates at all.
  std::vector<std::vector<POINT>> shores(1);
  std::istringstream ls(lines);
  for (std::string line; std::getline(ls, line);) {
    if (line.empty()) continue;
    if (line[0] == '>') {
      if (!shores.back().empty()) shores.emplace_back();
      continue;
    }
    POSITION p{};
    // Lines that don't start with two numbers are passed over.
    if (!(std::istringstream(line) >> p.lon >> p.lat)) continue;
    POINT m{};
    ASSERT_EQ(nv_DegrToMeter(&p, &m), NV_OK);
    shores.back().push_back(m);
  }
  ASSERT_FALSE(shores.front().empty()) << "a coastal region";

  // Samples: a grid over the bitmap, and points 1 to 8 native pixels off the
  // shorelines inside the view.
  const auto metres_of = [&](int px, int py) {
    // Undoes the placing of the view: bitmap pixel (512, 384), y up, is centreRel again. From
    // there the way leads through absolute pixels to metres.
    const POINT view{px - offset.x + centreRel.x, py - offset.y + centreRel.y};
    POINT native{}, mm{};
    ch2_AbsolutePixels(&map, &view, &native);
    ch2_PixelToMeter(&map, &native, &mm);
    return mm;
  };
  std::vector<std::pair<int, int>> samples;
  // Steps of 16 give 64 columns and 48 rows, 3072 grid points before those near a shore are
  // dropped.
  for (int y = 5; y < kGmtH; y += 16) {
    for (int x = 5; x < kGmtW; x += 16) samples.emplace_back(x, y);
  }
  // The metres of the bitmap's bottom-left pixel, the origin from which shore points are turned
  // back into pixels.
  const POINT lb = metres_of(0, 0);
  // Metres covered by one native pixel: the map's height in metres over its rows.
  const double pixel = static_cast<double>(header.slTopInMercatorMeters - header.slBottomInMercatorMeters) /
                       header.slResolutionY;
  // A fixed seed repeats the same samples from run to run, so a failing pixel can be looked at
  // again.
  std::mt19937 rng(80);
  std::uniform_real_distribution<double> angle(0.0, 2 * M_PI), away(1.0, 8.0);
  for (const auto& shore : shores) {
    for (const POINT& p : shore) {
      const double a = angle(rng), d = away(rng);
      // The shore point in bitmap pixels, moved by d pixels in the direction a. Points that land
      // outside the bitmap are dropped below.
      const int x = static_cast<int>(std::lround((p.x - lb.x) / pixel + d * std::cos(a)));
      const int y = static_cast<int>(std::lround((p.y - lb.y) / pixel + d * std::sin(a)));
      if (x >= 0 && x < kGmtW && y >= 0 && y < kGmtH) samples.emplace_back(x, y);
    }
  }
  // Away from every shoreline by more than a native pixel.
  const auto near_shore = [&](POINT m) {
    for (const auto& shore : shores) {
      // Written as i + 1 < size because size() - 1 would wrap round for an empty line.
      for (size_t i = 0; i + 1 < shore.size(); ++i) {
        const double ax = shore[i].x, ay = shore[i].y, bx = shore[i + 1].x, by = shore[i + 1].y;
        const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
        // How far along the segment the nearest point lies, then held to 0..1 so that it stays
        // between the ends. A segment of no length uses its first point.
        double t = len2 == 0 ? 0 : ((m.x - ax) * dx + (m.y - ay) * dy) / len2;
        t = std::clamp(t, 0.0, 1.0);
        const double ex = ax + t * dx - m.x, ey = ay + t * dy - m.y;
        if (ex * ex + ey * ey <= pixel * pixel) return true;
      }
    }
    return false;
  };
  std::ostringstream query;
  query.precision(12);
  std::vector<int> ours;
  std::vector<std::pair<int, int>> kept;
  for (const auto& [x, y] : samples) {
    const POINT m = metres_of(x, y);
    // Beside the shore a pixel's rounding can put it on either side, so those points prove
    // nothing.
    if (near_shore(m)) continue;
    POSITION deg{};
    ASSERT_EQ(nv_MeterToDegr(&m, &deg), NV_OK);
    // The third column is the point's index in ours and kept. It must be written before kept
    // grows, since it is how gmt's answers find their way back.
    query << deg.lon << ' ' << deg.lat << ' ' << kept.size() << '\n';
    // The buffer's first row is the top one, so y = 0 is read from row 767.
    const COLOR c = pixels[static_cast<size_t>((kGmtH - 1 - y) * kGmtW + x)];
    ours.push_back(c == 0x100 + 26 ? 1 : 0);  // land or islet; water and lakes are wet
    kept.emplace_back(x, y);
  }
  ASSERT_GT(kept.size(), 2000u) << "a few thousand points";
  const std::string points = dir.path() + "/points.txt";
  std::ofstream(points) << query.str();
  // -Ns/k drops wet points and keeps dry ones, and -A0 leaves out no feature for its size. A point
  // that comes back is land; the others keep their 0.
  const std::string dry = run("gmt select -Dh -Ns/k -A0 " + points, &status);
  ASSERT_EQ(status, 0);
  std::vector<int> gmt(kept.size(), 0);
  std::istringstream ds(dry);
  for (std::string line; std::getline(ds, line);) {
    double lon = 0, lat = 0, index = -1;
    if (std::istringstream(line) >> lon >> lat >> index && index >= 0 && index < static_cast<double>(gmt.size())) {
      gmt[static_cast<size_t>(index)] = 1;
    }
  }
  int land = 0, wrong = 0;
  for (size_t i = 0; i < kept.size(); ++i) {
    land += gmt[i];
    if (ours[i] != gmt[i]) {
      ++wrong;
      // Only the first ten differences are printed, but wrong counts them all.
      if (wrong <= 10) ADD_FAILURE() << "pixel " << kept[i].first << "," << kept[i].second << ": ours " << ours[i]
                                     << ", gmt " << gmt[i];
    }
  }
  EXPECT_EQ(wrong, 0) << "of " << kept.size();
  // A view of nothing but land or water would agree too easily, so both must make up more than a
  // tenth of the points.
  EXPECT_GT(land, static_cast<int>(kept.size()) / 10) << "the view holds land";
  EXPECT_LT(land, static_cast<int>(kept.size()) * 9 / 10) << "and water";
}

// The region's name becomes the end of the test's name, so it has to stay alphanumeric.
INSTANTIATE_TEST_SUITE_P(Coasts, GmtLand,
                         ::testing::Values(Region{"Stockholm", 18.05, 59.25, 18.45, 59.42, 18.16, 59.33},
                                           Region{"Bosporus", 28.85, 40.95, 29.20, 41.20, 29.03, 41.06}),
                         [](const auto& info) { return std::string(info.param.name); });

}  // namespace
