// The kit's chart access on ".VC2" files: directories and their checks, the
// conversions between metres, native pixels and the view, the layer walk
// with its states, and the texts.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <random>

#include "chart_view.h"
#include "memory_charts.h"
#include "vc2_writer.h"
#include "vendorkit/ch2_chart.h"

namespace {

using memory_charts::guarded;

// A feature of one vector through the given points.
vc2::Feature line(std::vector<std::pair<std::int32_t, std::int32_t>> pts, std::uint8_t flags = 2) {
  // The point list arrives by value and is moved into the vector, so callers can pass a braced
  // list of pixel pairs. The feature holds exactly one vector.
  vc2::Feature f;
  f.vectors.push_back(vc2::Vector{flags, std::move(pts)});
  return f;
}

// The map is 4096 x 2048 native pixels of 4 m with its left bottom corner at (1000000, 6000000).
// Several tests compute their expected numbers from these values, so a change here moves them too.
vc2::Chart small_chart() {
  vc2::Chart c;
  vc2::Map m = vc2::map_at(1000000, 6000000, 4096, 2048, 16);
  vc2::Layer land{62, 26, 1, {}};
  land.features.push_back(line({{10, 10}, {100, 10}, {100, 100}, {10, 10}}));
  vc2::Layer shore{61, 27, 2, {}};
  // The line ends on (4096, 2048), the map's full resolution, so its last point lies on the right
  // and top edges, not one pixel inside them.
  shore.features.push_back(line({{0, 0}, {4096, 2048}}));
  m.layers = {land, shore};
  m.name = 0;
  c.maps.push_back(m);
  // Both languages carry three texts, which makes 2 the last valid name index. The refusal test
  // patches the map's name to 3, the first index beyond them.
  c.languages = {{"EN", {"Chart", "Land", "Shore"}}, {"DE", {"Karte", "Land", "Ufer"}}};
  return c;
}

class Charts : public ::testing::Test {
 protected:
  // The add call returns the chart id that the ch2 functions take. gtest builds a new fixture
  // object for each test, so no test sees the charts of another.
  memory_charts::Scope files_;
};

TEST_F(Charts, TheDirectoryGivesEveryMapWithItsRectangleGridAndScale) {
  vc2::Chart c = small_chart();
  c.maps.push_back(vc2::map_at(-20038300, -15433198 + 2, 1000, 1000, 22, 1));
  c.maps.back().layers = {vc2::Layer{62, 26, 1, {}}};
  const int id = files_.add(vc2::write(c));
  SINT count = 0;
  MAPHEADER2 headers[4]{};
  // Zero maps filled so far, room for four, and where the headers go. The load sets iNumOfMaps to
  // the number it wrote, here 2.
  MAPDIRECTORY2 dir{0, 4, headers};
  // A chart read that fails jumps out instead of returning an error. The guarded call gives true
  // when its body ran to the end and false when a read jumped out of it.
  ASSERT_TRUE(guarded([&] {
    EXPECT_EQ(ch2_GetMapDirectoryCount(id, &count), VENDOR_OK);
    EXPECT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK);
  }));
  EXPECT_EQ(count, 2);
  ASSERT_EQ(dir.iNumOfMaps, 2);
  EXPECT_EQ(headers[0].slLeftInMercatorMeters, 1000000);
  EXPECT_EQ(headers[0].slBottomInMercatorMeters, 6000000);
  // 4096 pixels of 4 m make 16384 m, so the right edge is 1016384; 2048 pixels make 8192 m, so the
  // top is 6008192.
  EXPECT_EQ(headers[0].slRightInMercatorMeters, 1000000 + 4096 * 4);
  EXPECT_EQ(headers[0].slTopInMercatorMeters, 6000000 + 2048 * 4);
  EXPECT_EQ(headers[0].slResolutionX, 4096);
  EXPECT_EQ(headers[0].slResolutionY, 2048);
  EXPECT_EQ(headers[0].sEnvLim.iMaxOvz, 2);
  EXPECT_EQ(headers[0].usNoOfLayers, 2);
  EXPECT_EQ(headers[0].iChartId, id);
  EXPECT_EQ(headers[1].sEnvLim.iMaxOvz, 1);
  EXPECT_EQ(headers[1].iMapIndex, 1);
  // From the second map on, into room for one.
  MAPDIRECTORY2 one{0, 1, headers + 2};
  // The last argument is the index of the first map to load. Map 1 lands in headers[2], the first
  // element this directory points at, and its resolution of 1000 tells it from map 0.
  ASSERT_TRUE(guarded([&] { EXPECT_EQ(ch2_LoadMapDirectory(id, &one, 1), VENDOR_OK); }));
  EXPECT_EQ(one.iNumOfMaps, 1);
  EXPECT_EQ(headers[2].slResolutionX, 1000);
  EXPECT_EQ(ch2_ClearMapDirectory(&one), VENDOR_OK);
  EXPECT_EQ(one.iNumOfMaps, 0);
}

TEST_F(Charts, AFileThatBreaksItsFormatIsRefusedAsAWhole) {
  const std::vector<std::uint8_t> good = vc2::write(small_chart());
  // The file header takes 32 bytes, then comes the 16-bit map count and at 36 the first map
  // record. Within the record the patches below use left at 0, bottom 4, right 8, top 12, the
  // pixel counts 16 and 20, the least field 24, overzoom 28, layer count 30, layer table 32 and
  // name 36.
  const std::uint32_t maps = 32, rec = maps + 4;
  // Most patches sit one step past a limit, so they pin the limit itself: 65 maps, left at
  // 20038301, overzoom 9, 33 layers. A check that is off by one would accept them.
  struct Case {
    const char* what;
    std::function<void(std::vector<std::uint8_t>&)> patch;
  } const cases[] = {
      {"magic", [](auto& b) { b[3] = 'D'; }},
      {"version 2", [](auto& b) { vc2::put16(b, 4, 2); }},
      {"header size", [](auto& b) { vc2::put16(b, 6, 31); }},
      {"maps inside the header", [](auto& b) { vc2::put32(b, 12, 31); }},
      {"texts beyond the file", [](auto& b) { vc2::put32(b, 24, static_cast<std::uint32_t>(b.size())); }},
      {"no maps", [maps](auto& b) { vc2::put16(b, maps, 0); }},
      {"65 maps", [maps](auto& b) { vc2::put16(b, maps, 65); }},
      {"left beyond 180", [rec](auto& b) { vc2::put32(b, rec, 20038301); }},
      {"right equal left", [rec](auto& b) { vc2::put32(b, rec + 8, 1000000); }},
      {"top below bottom", [rec](auto& b) { vc2::put32(b, rec + 12, 6000000); }},
      {"bottom beyond the y limit", [rec](auto& b) { vc2::put32(b, rec + 4, static_cast<std::uint32_t>(-15433199)); }},
      {"no pixels", [rec](auto& b) { vc2::put32(b, rec + 16, 0); }},
      {"2^30 + 1 pixels", [rec](auto& b) { vc2::put32(b, rec + 20, (1u << 30) + 1); }},
      {"min field 0", [rec](auto& b) { vc2::put32(b, rec + 24, 0); }},
      {"min field NaN", [rec](auto& b) { vc2::put32(b, rec + 24, 0x7FC00000u); }},
      {"overzoom 9", [rec](auto& b) { vc2::put16(b, rec + 28, 9); }},
      {"33 layers", [rec](auto& b) { vc2::put16(b, rec + 30, 33); }},
      {"layer table beyond the file", [rec](auto& b) { vc2::put32(b, rec + 32, static_cast<std::uint32_t>(b.size()) - 20); }},
      {"name beyond the texts", [rec](auto& b) { vc2::put16(b, rec + 36, 3); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Each case patches its own copy, so the breaks do not add up and a refusal belongs to one
    // field.
    std::vector<std::uint8_t> bad = good;
    c.patch(bad);
    const int id = files_.add(bad);
    MAPHEADER2 headers[2]{};
    MAPDIRECTORY2 dir{0, 2, headers};
    // Starting from VENDOR_OK means a jump out of the call also fails the comparison with
    // VENDOR_ERR_FORMAT, as the assignment is then never reached.
    ERRORCODE code = VENDOR_OK;
    // A broken offset or count has to be found by checking it before it is followed. Following it
    // first would end in a failed read, and guarded would return false.
    EXPECT_TRUE(guarded([&] { code = ch2_LoadMapDirectory(id, &dir, 0); })) << "refused without a failed read";
    EXPECT_EQ(code, VENDOR_ERR_FORMAT);
    EXPECT_EQ(dir.iNumOfMaps, 0);
  }
  // The unchanged file loads: the cases above fail by their patch alone.
  const int id = files_.add(good);
  MAPHEADER2 headers[2]{};
  MAPDIRECTORY2 dir{0, 2, headers};
  ASSERT_TRUE(guarded([&] { EXPECT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
}

TEST_F(Charts, AShortFileJumpsBackFromTheRead) {
  std::vector<std::uint8_t> b = vc2::write(small_chart());
  const std::vector<std::uint8_t> whole = b;
  b.resize(b.size() / 2);  // the header still names the whole size
  const int cut = files_.add(b);
  // The whole chart is loaded after the two failed reads on the cut one, which shows that a jump
  // leaves the kit usable.
  const int id = files_.add(whole);
  MAPHEADER2 headers[1]{};
  MAPDIRECTORY2 dir{0, 1, headers};
  RESOURCECONTEXT2 res{};
  // The language table (which the directory's checks read) lies beyond the cut.
  EXPECT_FALSE(guarded([&] { ch2_LoadMapDirectory(cut, &dir, 0); }));
  EXPECT_FALSE(guarded([&] { ch2_LoadLanguageDirectory(cut, &res, nullptr); }));
  EXPECT_TRUE(guarded([&] { EXPECT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
  EXPECT_FALSE(guarded([&] { ch2_LoadMapDirectory(id + 1, &dir, 0); })) << "no such chart";
}

// Writes the chart, registers it and returns the header of its first map; room for one header
// keeps later maps out. It uses EXPECT because gtest's ASSERT macros need a void function. If the
// load fails before filling the header, the caller gets zeros.
MAPHEADER2 load_first(memory_charts::Scope& files, const vc2::Chart& c) {
  const int id = files.add(vc2::write(c));
  MAPHEADER2 h{};
  MAPDIRECTORY2 dir{0, 1, &h};
  EXPECT_TRUE(guarded([&] { EXPECT_EQ(ch2_LoadMapDirectory(id, &dir, 0), VENDOR_OK); }));
  return h;
}

TEST_F(Charts, MetresToPixelsAndBackStayWithinHalfANativePixel) {
  struct Case {
    const char* what;
    vc2::Map map;
  } const cases[] = {
      {"a high tile", vc2::map_at(-5000000, 2000000, 50000, 30000, 16)},
      {"a map crossing 180", vc2::map_at(19000000, -1000000, 100000, 20000, 18)},
      {"a world map", [] {
         vc2::Map m = vc2::map_at(-20038300, -15433198 + 14, 39137, 30142, 22);
         m.right = 20038300;
         return m;
       }()},
  };
  // The fixed seed gives the same points on each run with the same library, so a failure can be
  // repeated.
  std::mt19937 rng(80);
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    vc2::Chart chart = small_chart();
    chart.maps[0] = c.map;
    // Replacing the map also replaced its layers, so they are put back before the chart is
    // written.
    chart.maps[0].layers = small_chart().maps[0].layers;
    const MAPHEADER2 h = load_first(files_, chart);
    MAPCONTEXT2 m{};
    ASSERT_EQ(ch2_SetMapHeader(&m, &h), VENDOR_OK);
    S64 width = S64{h.slRightInMercatorMeters} - h.slLeftInMercatorMeters;
    // A map that crosses 180 has its right edge numerically below its left, so one full turn of
    // 40076600 m is added. With left 20000000 and right -19996600 the difference -39996600 becomes
    // 80000 m.
    if (width < 0) width += 40076600;
    const double pixelX = static_cast<double>(width) / h.slResolutionX;
    const double pixelY = static_cast<double>(h.slTopInMercatorMeters - h.slBottomInMercatorMeters) / h.slResolutionY;
    std::uniform_real_distribution<double> u(0.0, 1.0);
    for (int i = 0; i < 2000; ++i) {
      S64 x = h.slLeftInMercatorMeters + static_cast<S64>(u(rng) * static_cast<double>(width));
      // Points past the seam are wrapped into the range the kit uses. 20038300 itself stays as it
      // is, because the comparison is strict.
      if (x > 20038300) x -= 40076600;
      const S64 y = h.slBottomInMercatorMeters +
                    static_cast<S64>(u(rng) * (h.slTopInMercatorMeters - h.slBottomInMercatorMeters));
      const POINT p{static_cast<PIXEL>(x), static_cast<PIXEL>(y)};
      POINT px{}, back{};
      ASSERT_EQ(ch2_MeterToPixel(&m, &p, &px), VENDOR_OK);
      ASSERT_EQ(ch2_PixelToMeter(&m, &px, &back), VENDOR_OK);
      S64 dx = S64{back.x} - p.x;
      // The point and its way back may fall on different sides of the seam, where their numbers
      // differ by about a turn. Folding the difference gives the real distance: 20038300 against
      // -20038300 becomes 0.
      if (dx > 20038300) dx -= 40076600;
      if (dx < -20038300) dx += 40076600;
      // Half a pixel, and the half metre of the result's whole metres.
      ASSERT_LE(std::abs(static_cast<double>(dx)), pixelX / 2 + 0.5) << p.x << "," << p.y << " pixel " << px.x;
      ASSERT_LE(std::abs(static_cast<double>(S64{back.y} - p.y)), pixelY / 2 + 0.5) << p.x << "," << p.y;
      ASSERT_GE(px.x, 0);
      // The resolution itself is a valid result: a point less than half a pixel from the right
      // edge rounds up to it.
      ASSERT_LE(px.x, h.slResolutionX);
    }
  }
}

TEST_F(Charts, PointsEitherSideOfTheAntimeridianLandOnOneMap) {
  const MAPHEADER2 h = [&] {
    vc2::Chart chart = small_chart();
    chart.maps[0] = vc2::map_at(20000000, 0, 20000, 1000, 16);  // 4 m pixels, right at -19,996,600
    chart.maps[0].layers = small_chart().maps[0].layers;
    return load_first(files_, chart);
  }();
  ASSERT_LT(h.slRightInMercatorMeters, h.slLeftInMercatorMeters);
  MAPCONTEXT2 m{};
  ASSERT_EQ(ch2_SetMapHeader(&m, &h), VENDOR_OK);
  // Metres and the pixel expected. 20038300 is 38300 m from the left edge, and 38300 / 4 = 9575;
  // -20038300 is the same meridian and gives the same pixel. -20038298 is 38302 m away, 9575.5
  // pixels, and rounds up to 9576. The right edge, 80000 m away, gives 20000.
  struct Case {
    PIXEL x;
    PIXEL pixel;
  } const cases[] = {{20000000, 0}, {20038300, 9575}, {-20038300, 9575}, {-20038298, 9576}, {-19996600, 20000}};
  for (const Case& c : cases) {
    const POINT p{c.x, 100};
    POINT px{};
    ASSERT_EQ(ch2_MeterToPixel(&m, &p, &px), VENDOR_OK);
    EXPECT_EQ(px.x, c.pixel) << c.x;
    EXPECT_EQ(px.y, 25);
  }
  const POINT seam{9575, 0};
  POINT mm{};
  ASSERT_EQ(ch2_PixelToMeter(&m, &seam, &mm), VENDOR_OK);
  EXPECT_EQ(mm.x, 20038300);
  // Pixel 9576 is 38304 m from the left edge: 20038304 lies beyond 20038300, and less a full turn
  // it is -20038296.
  const POINT east{9576, 0};
  ASSERT_EQ(ch2_PixelToMeter(&m, &east, &mm), VENDOR_OK);
  EXPECT_EQ(mm.x, -20038296) << "past the seam the metres wrap";
}

TEST_F(Charts, TheZoomSizesTheViewAndTheChartViewTellsOverzoom) {
  const MAPHEADER2 h = load_first(files_, small_chart());
  MAPCONTEXT2 m{};
  // The zoom needs a map header in the context, so the call before ch2_SetMapHeader is refused.
  EXPECT_EQ(ch2_CalcMapZoom(&m, 0, 1024, 768), VENDOR_ERR_NO_MAP);
  ASSERT_EQ(ch2_SetMapHeader(&m, &h), VENDOR_OK);
  // The view covers the video size times 2^zoom in native pixels: at zoom 3, 1024 x 768 becomes
  // 8192 x 6144, at -2 it becomes 256 x 192. The chart view's scaling is the zoom less the map's
  // overzoom of 2, so zoom 3 gives 1 and zoom 0 gives -2.
  struct Case {
    SINT zoom;
    SLONG gx, gy;
    SINT scaling;
  } const cases[] = {
      {3, 8192, 6144, 1}, {2, 4096, 3072, 0}, {1, 2048, 1536, -1}, {0, 1024, 768, -2}, {-2, 256, 192, -4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.zoom);
    ASSERT_EQ(ch2_CalcMapZoom(&m, c.zoom, 1024, 768), VENDOR_OK);
    EXPECT_EQ(m.slGCSizeX, c.gx);
    EXPECT_EQ(m.slGCSizeY, c.gy);
    EXPECT_FLOAT_EQ(m.fEle, std::ldexp(1.0f, c.zoom));
    ASSERT_EQ(ch2_CalcChartView(&m), VENDOR_OK);
    EXPECT_EQ(m.sChartView.iScaling, c.scaling);
    EXPECT_EQ(m.sChartView.iScaling < 0, c.zoom < h.sEnvLim.iMaxOvz) << "below 0 exactly when finer than best";
  }
  EXPECT_EQ(ch2_CalcMapZoom(&m, 31, 1024, 768), VENDOR_ERR_ARGUMENT);
  EXPECT_EQ(ch2_CalcMapZoom(&m, -17, 1024, 768), VENDOR_ERR_ARGUMENT);
  // Zoom 30 passes the range check, unlike 31, but 1024 * 2^30 = 2^40 does not fit the 32-bit
  // size, so the answer is overflow and not a bad argument.
  EXPECT_EQ(ch2_CalcMapZoom(&m, 30, 1024, 768), VENDOR_ERR_OVERFLOW);
  EXPECT_EQ(ch2_CalcMapZoom(&m, 2, 0, 768), VENDOR_ERR_ARGUMENT);
}

// The caller's conversion of metres into view pixels (the chart view
// geometry's formula), written out here from its description.
POINT caller_rel_pixel(const MAPCONTEXT2& m, POINT mm) {
  const MAPHEADER2& h = m.sMapHeader;
  const SINT s = m.sMapZoom.iScaling;
  S64 dx = S64{mm.x} - m.sMapView.sLeftBottomInMM.x;
  // A point west of the view's corner is taken as nearly a full turn to the east. For that reason
  // the test below starts its points at the corner.
  if (dx < 0) dx += 40076600;
  S64 w = S64{h.slRightInMercatorMeters} - h.slLeftInMercatorMeters;
  if (w < 0) w += 40076600;
  // The product is made before the division and in 64 bits. The division cuts off the fraction,
  // and a map of no width gives 0 instead of dividing by zero.
  S64 x = w == 0 ? 0 : dx * h.slResolutionX / w;
  const S64 dy = S64{mm.y} - m.sMapView.sLeftBottomInMM.y;
  const S64 hh = S64{h.slTopInMercatorMeters} - h.slBottomInMercatorMeters;
  S64 y = hh == 0 ? 0 : dy * h.slResolutionY / hh;
  // Adding half of 2^s before the shift rounds to the nearest view pixel, halves upward. With s =
  // 3, 3 gives (3 + 4) >> 3 = 0 and 4 gives 1. At s of 0 or less the native pixels stay as they
  // are.
  if (s > 0) {
    x = (x + (S64{1} << (s - 1))) >> s;
    y = (y + (S64{1} << (s - 1))) >> s;
  }
  return POINT{static_cast<PIXEL>(x), static_cast<PIXEL>(y)};
}

TEST_F(Charts, ViewCoordinatesAreNativePixelsFromTheViewsCornerOver2PowZoomAsCallersCompute) {
  const MAPHEADER2 h = load_first(files_, small_chart());
  for (SINT zoom : {0, 1, 2, 3}) {
    SCOPED_TRACE(zoom);
    MAPCONTEXT2 m{};
    // The middle of the map, native pixel (2048, 1024), so the view window can lie around it at
    // the smaller zooms without being pushed to an edge.
    const POINT centre{1000000 + 2048 * 4, 6000000 + 1024 * 4};
    ASSERT_TRUE(guarded([&] { ASSERT_EQ(chart_view::on(&m, h, zoom, centre, 400, 300), VENDOR_OK); }));
    // Points of the view (west of it the caller's formula wraps a full turn).
    const POINT lb = m.sMapView.sPointLeftBottom;
    // The offsets lie around the rounding steps: 3, 4 and 5 around half of the 8-pixel step at
    // zoom 3, and 7, 8 and 9 around the whole step.
    for (PIXEL px : {0, 1, 7, 8, 9, 1000, 3000}) {
      for (PIXEL py : {0, 3, 4, 5, 1500}) {
        // At zoom 3 the view is 2400 pixels high but the map only 2048, so the window's bottom
        // comes out at -352. Taking at least 0 keeps the points from starting below the map.
        const POINT native{lb.x + px, std::max(0, lb.y) + py};
        POINT view{}, mm{}, back{};
        ASSERT_EQ(ch2_RelativePixels(&m, &native, &view), VENDOR_OK);
        ASSERT_EQ(ch2_PixelToMeter(&m, &native, &mm), VENDOR_OK);
        const POINT caller = caller_rel_pixel(m, mm);
        EXPECT_EQ(view.x, caller.x) << px << "," << py;
        EXPECT_EQ(view.y, caller.y) << px << "," << py;
        ASSERT_EQ(ch2_AbsolutePixels(&m, &view, &back), VENDOR_OK);
        // Rounding to view pixels loses at most half a step: nothing at zoom 0, 1 native pixel at
        // zoom 1 and 4 at zoom 3.
        EXPECT_LE(std::abs(back.x - native.x), (1 << zoom) / 2) << px;
      }
    }
  }
}

}  // namespace
