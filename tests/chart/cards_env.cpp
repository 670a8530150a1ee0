#include "cards_env.h"

#include <algorithm>
#include <cstring>

#include "chart/t_chart_images.h"
#include "runtime/l_mutex.h"

using namespace t_chart;

namespace cards_test {

std::vector<std::uint8_t> port_section(const std::vector<Site>& sites, std::uint16_t languages) {
  std::vector<std::uint8_t> b(16, 0);
  std::memcpy(b.data(), "TVKP", 4);
  vc2::put16(b, 4, 1);
  vc2::put16(b, 6, static_cast<std::uint16_t>(sites.size()));
  vc2::put16(b, 8, languages);
  for (const Site& s : sites) {
    const std::size_t at = b.size();
    b.resize(at + 40, 0);
    vc2::put32(b, at, static_cast<std::uint32_t>(s.x));
    vc2::put32(b, at + 4, static_cast<std::uint32_t>(s.y));
    vc2::put16(b, at + 8, s.code);
    b[at + 10] = s.kind;
    std::memcpy(b.data() + at + 12, s.name, std::min<std::size_t>(std::strlen(s.name), 27));
  }
  return b;
}

std::vector<std::uint8_t> chart_bytes(int bestStep, const std::vector<std::string>& languages,
                                      const std::vector<std::uint8_t>& ports, std::int32_t left) {
  vc2::Chart chart;
  chart.maps.push_back(vc2::map_at(left, 0, 4, 4, bestStep));
  chart.maps.back().layers.push_back(vc2::Layer{62, 26, 0, {}});
  chart.languages.clear();
  for (const std::string& code : languages) chart.languages.push_back({code, {"chart " + code}});
  std::vector<std::uint8_t> b = vc2::write(chart);
  if (!ports.empty()) {
    const auto at = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), ports.begin(), ports.end());
    vc2::put32(b, 8, static_cast<std::uint32_t>(b.size()));
    vc2::put32(b, 28, at);
  }
  return b;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  std::filesystem::create_directories(std::filesystem::path(path).parent_path());
  std::ofstream(path, std::ios::binary)
      .write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

void write_empty(const std::string& path, std::size_t size) { write_file(path, std::vector<std::uint8_t>(size, 0)); }

bool CALLS::has(const std::string& call) const { return std::find(log.begin(), log.end(), call) != log.end(); }

CALLS& calls() {
  static CALLS c;
  return c;
}

namespace {

void reset_calls() { calls() = CALLS{}; }

void install_doubles(CHART_HOOKS& t) {
  t.layerRecords = [] { return calls().records; };
  t.cardTypeFromIndex = [](U32) { return calls().kind; };
  t.chartCacheID = [](U32) { return calls().cacheId; };
  t.firstLayerOfType = [](S32) { return calls().firstOfType; };
  t.groupingFromIndex = [](U32 i) { return i + 100; };
  t.mapPickerGroups = [] { return calls().groups; };
  t.findClosestLake = [](U32* base, S32* overlay) {
    calls().log.push_back("lake");
    *base = calls().lakeBase;
    *overlay = calls().lakeOverlay;
  };
  t.hasTovrineBasemap = [](char* path) {
    calls().probedPath = path;
    return calls().tovrineBasemap;
  };
  t.hasTovrineMap = [](char* path) {
    calls().probedPath = path;
    return std::strcmp(path, "/mnt/mmc0/") == 0 ? calls().tovrineMap : FALSE;
  };
  t.hasTovrineData = [] { return calls().tovrineData; };
  t.chartCardClose = [] { calls().log.push_back("close"); };
  t.chartCardOpenTovrine = [](U32 i, U32, U32, BOOLEAN) { calls().log.push_back("tovrine " + std::to_string(i)); };
  t.chartCardOpenShoalcraft = [](U32 i, U32, U32, BOOLEAN) {
    calls().log.push_back("shoalcraft " + std::to_string(i));
  };
  t.setChartSourceVendor = [] { calls().log.push_back("vendor"); };
  t.chartSourceMode = [] { return calls().mode; };
  t.registerMapPickerMenuItem = [] { calls().log.push_back("register"); };
  t.resetLayerIndices = [] { calls().log.push_back("reset"); };
  t.setSatelliteLayer = [](U32 b, S32 o, BOOLEAN r) {
    calls().log.push_back("satellite " + std::to_string(b) + " " + std::to_string(o) + " " + std::to_string(r));
  };
  t.chooseView = [](CHART_FILETYPE, S32 scale, const POINT*, MAPCONTEXT2* context, POINT*, S32 overzoom, S32*, BOOLEAN*,
                    BOOLEAN) {
    calls().scaleAsked = scale;
    calls().overzoomAsked = overzoom;
    context->sMapHeader.iChartId = calls().viewChartId;
    return calls().view;
  };
}

}  // namespace

void reset_chart_state() {
  s_eSlotType = {UNKNOWN, UNKNOWN};
  s_MapPicker = CHART_SELECT_AUTO;
  s_u32BaseLayerIndex = 0;
  s_s32OverlayLayerIndex = -1;
  s_u32BaseLayerIndexR = 0;
  s_s32OverlayLayerIndexR = -1;
  s_pBaseCacheID = s_pOverlayCacheID = s_pBaseCacheIDR = s_pOverlayCacheIDR = nullptr;
  s_bMovinandBathorix = FALSE;
  s_bChartsAvailable = FALSE;
  s_nNumCharts = 0;
  s_pResourceContext.fill(nullptr);
  s_MapDirectory.fill(nullptr);
  s_nBestChartScale.fill(nullptr);
  g_pBluePagesTable.fill(nullptr);
  g_pBluePagesTable2.fill(nullptr);
  s_eMapPickerFileType.fill(CHART_SELECT_AUTO);
  s_bChartDeviceIsRemovable.fill(FALSE);
  s_aChartDeviceType = {};
  s_bVendorDataFromSdCard = FALSE;
  std::memset(cFirstChartName, 0, sizeof cFirstChartName);
  s_s32AutoSetting = 0;
  T_CHART_vResetChartMemory();
}

void CardsTest::SetUp() {
  ChartCacheTest::SetUp();
  H_DATABASE_vInit();
  reset_calls();
  reset_chart_state();
  install_doubles(hooks_.table);
  hooks_.install();
  kit_.table.ch2_ReadBlock = ch2_ReadBlock;
  kit_.table.ch2_ReadByte = ch2_ReadByte;
  kit_.table.ch2_ReadWord = ch2_ReadWord;
  kit_.table.ch2_ReadLong = ch2_ReadLong;
  kit_.table.T_CHART_pvMalloc = T_CHART_pvMalloc;
  kit_.install();
}

void CardsTest::TearDown() {
  hooks_.uninstall();
  kit_.uninstall();
  U_CHART_CACHE_vCloseAllChartFiles();
  reset_chart_state();
  ChartCacheTest::TearDown();
}

void CardsTest::card_present(U32 slot, BOOLEAN present) {
  H_DATABASE_bUpdateEverythingBoolean(slot == 0 ? FOURCC("CSD0") : FOURCC("CSD1"), present, P_NORMAL, D_UNKNOWN,
                                      nullptr, DB_NEVER_EXPIRES);
}

}  // namespace cards_test
