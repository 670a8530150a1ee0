// What the tests of the image and chart choice, the fast map and the borders
// share: chart files on card slot 1 opened through the chart-file cache and
// loaded into the chart task's tables as the chart loading does, the kit's
// reads served by the cache, and the tables, borders and source put back
// afterwards.
#pragma once

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <deque>
#include <fstream>
#include <string>
#include <vector>

#include "chart/t_chart_state.h"
#include "chart/u_chart_cache.h"
#include "chart/u_chart_generic.h"
#include "chart_env.h"
#include "runtime/h_database.h"
#include "vc2_writer.h"
#include "vendorkit/ch2_chart.h"
#include "vendorkit/vendorkit_hooks.h"

namespace choice_test {

// The kit's reads through the cache, as the wiring connects them.
inline const VENDORKIT_HOOKS& cache_readers() {
  static const VENDORKIT_HOOKS table = [] {
    VENDORKIT_HOOKS t = VENDORKIT_defaultHooks();
    t.ch2_ReadBlock = ::ch2_ReadBlock;
    t.ch2_ReadByte = ::ch2_ReadByte;
    t.ch2_ReadWord = ::ch2_ReadWord;
    t.ch2_ReadLong = ::ch2_ReadLong;
    return t;
  }();
  return table;
}

// One chart loaded into the tables.
struct LOADED {
  U32 id = U_CHART_CACHE_NO_FILE;
  std::array<MAPHEADER2, CH2_MAX_MAPS> headers{};
  MAPDIRECTORY2 directory{};
  std::vector<S32> scales;
};

class ChoiceTest : public chart_test::ChartCacheTest {
 protected:
  void SetUp() override {
    ChartCacheTest::SetUp();
    H_DATABASE_vInit();
    VENDORKIT_vSetHooks(&cache_readers());
    borders(400, 400, 240, 240);
  }
  void TearDown() override {
    t_chart::s_nNumCharts = 0;
    t_chart::s_MapDirectory.fill(nullptr);
    t_chart::s_nBestChartScale.fill(nullptr);
    t_chart::s_bChartDeviceIsRemovable.fill(FALSE);
    t_chart::s_eMapPickerFileType.fill(CHART_SELECT_AUTO);
    t_chart::s_MapPicker = CHART_SELECT_AUTO;
    t_chart::s_s32AutoSetting = 0;
    borders(0, 0, 0, 0);
    U_CHART_GENERIC_vResetForTests();
    VENDORKIT_vSetHooks(nullptr);
    charts_.clear();
    ChartCacheTest::TearDown();
  }

  static void borders(S32 left, S32 right, S32 bottom, S32 top) {
    t_chart::s_nBorderPixelsLeft = left;
    t_chart::s_nBorderPixelsRight = right;
    t_chart::s_nBorderPixelsBottom = bottom;
    t_chart::s_nBorderPixelsTop = top;
  }

  // Writes the chart into card slot 1, opens it and loads it into the
  // tables with the maps' best scale steps; its entry.
  LOADED& add_chart(const std::string& name, const std::vector<std::uint8_t>& bytes, std::vector<S32> scales,
                    bool removable, CHART_FILETYPE type = CHART_FILETYPE_VC2) {
    const std::string path = card_file(name);
    std::filesystem::create_directories(std::filesystem::path(path).parent_path());
    std::ofstream(path, std::ios::binary)
        .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    LOADED& c = charts_.emplace_back();
    c.id = U_CHART_CACHE_u32OpenChartFile(DEVICE_MMC, path.c_str(), type);
    EXPECT_NE(c.id, U_CHART_CACHE_NO_FILE);
    if (c.id == U_CHART_CACHE_NO_FILE) return c;
    c.directory = MAPDIRECTORY2{0, CH2_MAX_MAPS, c.headers.data()};
    EXPECT_EQ(ch2_LoadMapDirectory(static_cast<SINT>(c.id), &c.directory, 0), VENDOR_OK);
    c.scales = std::move(scales);
    t_chart::s_MapDirectory[c.id] = &c.directory;
    t_chart::s_nBestChartScale[c.id] = c.scales.data();
    t_chart::s_bChartDeviceIsRemovable[c.id] = removable ? TRUE : FALSE;
    t_chart::s_nNumCharts = std::max<S32>(t_chart::s_nNumCharts, static_cast<S32>(c.id) + 1);
    return c;
  }

  // A chart of maps with a shoreline layer of one short line each.
  static std::vector<std::uint8_t> chart_of(std::vector<vc2::Map> maps) {
    vc2::Chart chart;
    for (vc2::Map& m : maps) {
      vc2::Layer shore;
      shore.code = 61;
      shore.colour = 27;
      vc2::Vector line;
      line.points = {{0, 0}, {1, 1}};
      shore.features.push_back(vc2::Feature{{line}});
      m.layers.push_back(shore);
      chart.maps.push_back(m);
    }
    return vc2::write(chart);
  }

  std::deque<LOADED> charts_;
};

}  // namespace choice_test
