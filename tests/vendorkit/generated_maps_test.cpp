// Every map the chart generator makes (regions of each GSHHG resolution, on
// both sides of 180 degrees and across it, and the crude world) read through
// the kit: a whole best-scale step by the callers' formula, 2^(32 - step)
// pixels per 2^20 Mercator metres at that step, metres to pixels and back
// within half a native pixel, every feature walks without a format error, and
// the port section's sites lie inside the map.
#include <gtest/gtest.h>

#include <cmath>
#include <random>
#include <string>

#include "generator.h"
#include "memory_charts.h"
#include "support/temp_root.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/ch2_objects.h"

namespace {

using memory_charts::guarded;

struct Made {
  const char* name;
  const char* resolution;  // a region's, or nullptr for a world file by name
  double west, south, east, north;
};

void PrintTo(const Made& m, std::ostream* os) { *os << m.name; }

class GeneratedMaps : public ::testing::TestWithParam<Made> {};

TEST_P(GeneratedMaps, StepScaleConversionsAndFeaturesHoldForEveryMap) {
  const Made& made = GetParam();
  test_support::TempRoot dir(test_support::TempRoot::Kind::Folder);
  std::string path;
  if (made.resolution != nullptr) {
    path = dir.path() + "/region.VC2";
    ASSERT_EQ(generator::region(path, made.west, made.south, made.east, made.north, made.resolution), "");
  } else {
    path = dir.path() + "/" + made.name;
    ASSERT_EQ(generator::world(dir.path(), made.name), "");
  }
  memory_charts::Scope files;
  const int id = files.add(generator::bytes(path));
  SINT count = 0;
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_GetMapDirectoryCount(id, &count), VENDOR_OK); }));
  ASSERT_GE(count, 1);
  std::vector<MAPHEADER2> headers(static_cast<size_t>(count));
  MAPDIRECTORY2 directory{0, count, headers.data()};
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(ch2_LoadMapDirectory(id, &directory, 0), VENDOR_OK); }));
  ASSERT_EQ(directory.iNumOfMaps, count);
  std::mt19937 rng(80);
  for (const MAPHEADER2& h : headers) {
    SCOPED_TRACE(h.iMapIndex);
    // The callers' best step: iMaxOvz + 15 + the nearest integer of the
    // base-2 logarithm, which must be whole.
    const double log2 = std::log(h.fMinField * 0.00026993904776301513) * 1.4426950420544162;
    EXPECT_NEAR(log2, std::nearbyint(log2), 1e-4) << "a whole best-scale step";
    const long step = h.sEnvLim.iMaxOvz + 15 + std::lrint(log2);
    // At the best step the zoom is iMaxOvz: pixels per 2^20 metres as the
    // render computes them, on both axes.
    MAPCONTEXT2 m{};
    ASSERT_EQ(ch2_SetMapHeader(&m, &h), VENDOR_OK);
    ASSERT_EQ(ch2_CalcMapZoom(&m, h.sEnvLim.iMaxOvz, 1024, 768), VENDOR_OK);
    ASSERT_EQ(ch2_CalcChartView(&m), VENDOR_OK);
    EXPECT_EQ(m.sChartView.iScaling, 0);
    const S64 d = S64{h.slTopInMercatorMeters} - h.slBottomInMercatorMeters;
    const S64 perMMM = ((S64{h.slResolutionY} << 20) + d / 2) / d >> m.sMapZoom.iScaling;
    const double want = std::ldexp(1.0, static_cast<int>(32 - step));
    EXPECT_NEAR(static_cast<double>(perMMM), want, want * 0.005) << "step " << step;
    S64 w = S64{h.slRightInMercatorMeters} - h.slLeftInMercatorMeters;
    if (w < 0) w += 40076600;
    const double perMMMx = std::ldexp(static_cast<double>(h.slResolutionX) / static_cast<double>(w), 20 - h.sEnvLim.iMaxOvz);
    EXPECT_NEAR(perMMMx, want, want * 0.005) << "across";
    // Metres to native pixels and back.
    std::uniform_real_distribution<double> u(0.0, 1.0);
    const double pixelX = static_cast<double>(w) / h.slResolutionX;
    const double pixelY = static_cast<double>(d) / h.slResolutionY;
    for (int i = 0; i < 1000; ++i) {
      S64 x = h.slLeftInMercatorMeters + static_cast<S64>(u(rng) * static_cast<double>(w));
      if (x > 20038300) x -= 40076600;
      const POINT p{static_cast<PIXEL>(x), static_cast<PIXEL>(h.slBottomInMercatorMeters + u(rng) * static_cast<double>(d))};
      POINT px{}, back{};
      ASSERT_EQ(ch2_MeterToPixel(&m, &p, &px), VENDOR_OK);
      ASSERT_EQ(ch2_PixelToMeter(&m, &px, &back), VENDOR_OK);
      S64 dx = S64{back.x} - p.x;
      if (dx > 20038300) dx -= 40076600;
      if (dx < -20038300) dx += 40076600;
      ASSERT_LE(std::fabs(static_cast<double>(dx)), pixelX / 2 + 0.5) << p.x << "," << p.y;
      ASSERT_LE(std::fabs(static_cast<double>(S64{back.y} - p.y)), pixelY / 2 + 0.5) << p.x << "," << p.y;
    }
    // Every feature of every layer walks to its end.
    ERRORCODE code = VENDOR_OK;
    long features = 0;
    bool shore = false;
    bool aids = false;
    ASSERT_TRUE(guarded([&] {
      code = ch2_CountLayers(&m);
      for (SINT first = TRUE; code == VENDOR_OK; first = FALSE) {
        code = ch2_GetLayer(&m, first);
        if (code != VENDOR_OK) break;
        MAPDATA2 data{};
        while ((code = ch2_GetFeature(&m, 0)) == VENDOR_OK) {
          ++features;
          shore = shore || m.sLayer.usLayerCode == 61;
          aids = aids || m.sLayer.usLayerCode == 88;
          while ((m.sLayer.usLayerCode & 3) != 0 && code == VENDOR_OK && m.sLayer.iState != LAYERSTATE_ENDOF_RECORD2) {
            code = ch2_GetVector(&m, &data);
          }
          if (code != VENDOR_OK) break;
        }
        if (code == VENDOR_END) code = VENDOR_OK;
      }
    }));
    EXPECT_EQ(code, VENDOR_END);
    // The four basemap layers, the navigation aids along a shoreline and,
    // in a region's chart, the object table last.
    EXPECT_EQ(aids, shore);
    const bool region = made.resolution != nullptr;
    EXPECT_EQ(m.iNoOfLayers, (aids ? 5 : 4) + (region ? 1 : 0));
    EXPECT_EQ(m.sLayers[m.iNoOfLayers - 1].usLayerCode == CH2_OBJECT_LAYER, region);
    EXPECT_GT(features, 0);
  }
  // The chart's port section: ports, tide and current stations in turn, each
  // inside the (one) map, walked through the kit as the port symbols are.
  ASSERT_EQ(count, 1);
  const MAPHEADER2& h = headers[0];
  BPDIRECTORY2 ports{};
  UINT32 address = 0;
  BPTABLE table{};
  ASSERT_TRUE(guarded([&] {
    ASSERT_EQ(ch2_LoadBluePagesDirectory(id, &ports), VENDOR_OK);
    ASSERT_EQ(ch2_GetBluePagesAddress(&ports, &address, 1), VENDOR_OK);
    ASSERT_EQ(bp_ResetBPTable(&table), VENDOR_OK);
    ASSERT_EQ(bp_SetBluePagesStatus(&table, BP_STATUS_IN_CHART, address), VENDOR_OK);
    ASSERT_EQ(bp_ReadBPTableAddr(&table, id), VENDOR_OK);
  }));
  EXPECT_EQ(bp_SetLanguage(&table, 4), VENDOR_OK) << "German pages";
  ASSERT_EQ(bp_SetSiteFilters(&table, GENERIC_SITE, ALL_SITES, nullptr), VENDOR_OK);
  const SINT sites = bp_GetNumberOfSites(&table);
  EXPECT_GE(sites, 1);
  EXPECT_LE(sites, BP_MAX_SITES);
  const SINT kinds[] = {PORT, TIDE_STATION, CURRENT_STATION};
  S64 width = S64{h.slRightInMercatorMeters} - h.slLeftInMercatorMeters;
  if (width < 0) width += 40076600;
  ASSERT_TRUE(guarded([&] {
    for (SINT j = 0; j < sites; ++j) {
      SINT kind = 0;
      POINT pt{};
      ASSERT_EQ(bp_GetSiteQualifier(&table, j, &kind), VENDOR_OK) << j;
      ASSERT_EQ(bp_GetPortCoord(&table, j, &pt), VENDOR_OK) << j;
      EXPECT_EQ(kind, kinds[j % 3]) << j;
      S64 east = S64{pt.x} - h.slLeftInMercatorMeters;
      if (east < 0) east += 40076600;
      EXPECT_LE(east, width) << j;
      EXPECT_GE(pt.y, h.slBottomInMercatorMeters) << j;
      EXPECT_LE(pt.y, h.slTopInMercatorMeters) << j;
    }
  }));
  ASSERT_EQ(bp_SetSiteFilters(&table, PORT, ALL_SITES, nullptr), VENDOR_OK);
  EXPECT_EQ(bp_GetNumberOfSites(&table), (sites + 2) / 3) << "every third site a port";
}

INSTANTIATE_TEST_SUITE_P(
    Generator, GeneratedMaps,
    ::testing::Values(Made{"crude_Iceland", "crude", -25.0, 62.0, -12.0, 67.0},
                      Made{"low_Aegean", "low", 22.0, 36.0, 28.0, 41.0},
                      Made{"intermediate_Fiji_across_180", "intermediate", 179.0, -17.5, -179.5, -16.0},
                      Made{"high_Stockholm", "high", 18.05, 59.25, 18.45, 59.42},
                      Made{"high_Chukotka_across_180", "high", 179.6, 64.8, -179.6, 65.2},
                      Made{"TVWC.VC2", nullptr, 0, 0, 0, 0}),
    [](const auto& info) {
      std::string n = info.param.name;
      for (char& c : n) c = (c == '.') ? '_' : c;
      return n;
    });

}  // namespace
