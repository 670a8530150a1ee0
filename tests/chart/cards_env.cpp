/*
 * Gives the chart card tests their files, their probes and a clean start. The file writers put
 * charts, basemaps and lake cards under the test's own root, and CardsTest turns them into layer
 * entries through the real chart sources. The probes read the outcome back from chart statics, the
 * "IPCS" item, menu messages or drawn pixels. Several of them work by planting a marker value
 * first and later checking whether it was replaced, so source_mode() has to come before
 * vendor_chosen(), and release_engine() before engine_asked().
 */
#include "cards_env.h"

#include <algorithm>
#include <cstring>

#include "chart/t_chart_defaults.h"
#include "chart/t_chart_images.h"
#include "chart/u_chart_generic.h"
#include "chart/u_chart_generic_layers.h"
#include "chart/u_chart_generic_shoalcraft.h"
#include "chart/u_chart_generic_tovrine.h"
#include "layer_folders.h"
#include "navdata/nv_math.h"
#include "support/test_paths.h"
#include "menu_capture.h"
#include "text/phrases.h"
#include "runtime/l_mutex.h"

using namespace t_chart;

namespace cards_test {

std::vector<std::uint8_t> chart_bytes(int bestStep, const std::vector<std::string>& languages,
                                      const std::vector<std::uint8_t>& ports, std::int32_t left) {
  vc2::Chart chart;
  chart.maps.push_back(vc2::map_at(left, 0, 4, 4, bestStep));
  chart.maps.back().layers.push_back(vc2::Layer{62, 26, 0, {}});
  chart.languages.clear();
  for (const std::string& code : languages) chart.languages.push_back({code, {"chart " + code}});
  std::vector<std::uint8_t> b = vc2::write(chart);
  // The section is appended behind the finished chart, so its offset is the size before the
  // insert, and the size field at byte 8 must then be rewritten. For a 1000-byte chart and a
  // 40-byte section, byte 8 gets 1040 and byte 28 gets 1000. Without ports both fields stay as the
  // writer left them.
  if (!ports.empty()) {
    const auto at = static_cast<std::uint32_t>(b.size());
    b.insert(b.end(), ports.begin(), ports.end());
    vc2::put32(b, 8, static_cast<std::uint32_t>(b.size()));
    vc2::put32(b, 28, at);
  }
  return b;
}

void write_file(const std::string& path, const std::vector<std::uint8_t>& bytes) {
  // An ofstream does not create missing folders, so they are made first.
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

// The pane alpha reset_seen() leaves.
constexpr U8 kClosedAlpha = 7;
// An "IPCS" value no source mode has.
constexpr U32 kNoMode = 99;

void reset_calls() { calls() = CALLS{}; }

}  // namespace

void flash_basemap(const test_support::TempRoot& root) {
  const std::string name = "unified-basemap-r7";
  const std::string to = root.host("/usr/torvex/Tovrine/" + name + ".duz");
  std::filesystem::create_directories(std::filesystem::path(to).parent_path());
  std::filesystem::copy_file(std::string(TORVEX_BINARY_DIR) + "/duz/" + name + "/" + name + ".duz", to,
                             std::filesystem::copy_options::overwrite_existing);
}

void release_engine() {
  // Closing goes through the source switch, so the mode is turned to the basemap source for the
  // close and then put back. The "IPCS" item is read before the first switch and restored last,
  // which keeps a marker planted by source_mode() intact for vendor_chosen(). If the item was
  // absent, nothing is written back.
  const U_CHART_GENERIC_CHART_SOURCE_MODE mode = U_CHART_GENERIC_eGetChartSourceMode();
  U32 ipcs = kNoMode;
  const bool written = H_DATABASE_bFetchU32(FOURCC("IPCS"), &ipcs, nullptr, nullptr) != FALSE;
  U_CHART_GENERIC_vSetChartSourceMode(CSM_TOVRINEBASEMAP);
  U_CHART_GENERIC_vChartCardClose();
  U_CHART_GENERIC_vSetChartSourceMode(mode);
  if (written) H_DATABASE_bUpdateValueU32(FOURCC("IPCS"), ipcs, P_NORMAL);
}

bool engine_asked() {
  // Each pixel starts at 0x1234, and a single changed pixel counts as drawn. The renderer is
  // called directly, so the answer does not depend on the current source mode.
  std::vector<U16> pixels(32u * 24u, 0x1234);
  BITMAP bitmap{};
  bitmap.pBuffer = reinterpret_cast<U32*>(pixels.data());
  bitmap.pixels_wide = 32;
  bitmap.pixels_high = 24;
  bitmap.__u32PixelWidthOfBuffer = 32;
  bitmap.__u32PixelHeightOfBuffer = 24;
  NAV_VIEW_INFO view{};
  view.pBitmap = &bitmap;
  const POSITION land{50.3, -4.5};
  nv_DegrToMeter(&land, &view.ptCenterMM);
  view.nPixelsPerMMM = 1 << 12;
  S32 percentage = 0;
  U_CHART_GENERIC_vRenderChart_Tovrine(&view, FALSE, &percentage);
  return std::any_of(pixels.begin(), pixels.end(), [](U16 p) { return p != 0x1234; });
}

bool lake_open_on(U32 index) {
  if (U_CHART_GENERIC_bShoalcraftInstanceOpen() == FALSE) return false;
  const char* id = U_CHART_GENERIC_pGetChartCacheID(index);
  char path[9] = {};
  U_CHART_GENERIC_vGetCurrentPathName(path);
  return id != nullptr && std::strcmp(path, id) == 0;
}

void copy_lake_card(const std::string& folder) {
  std::filesystem::create_directories(folder);
  std::filesystem::copy(std::string(TORVEX_BINARY_DIR) + "/lakecard/ScMaster", folder,
                        std::filesystem::copy_options::recursive | std::filesystem::copy_options::overwrite_existing);
}

// Looking uses up the finding: the alpha goes from 255 to 7, so a second call returns false until
// the layer choice is reset again.
bool reset_seen() {
  if (s_u8MapWeaverUserDataAlpha != 255) return false;
  calls().log.push_back("reset");
  s_u8MapWeaverUserDataAlpha = kClosedAlpha;
  return true;
}

bool satellite_set(BOOLEAN bRight) { return T_CHART_u32SatelliteMapOption(bRight) == 1; }

bool map_source_registered() {
  bool registered = false;
  // Taking the messages empties the mailbox, so a second call sees only newer ones. The title and
  // tab are compared by address, not by text.
  for (const chart_test::MenuMessage& m : chart_test::take_menu_messages()) {
    registered = registered || (m.cmd == CMD_ID_REGISTER_MENU_ITEM && m.title == &Map_Source && m.tab == &Chart &&
                                m.fcid == FOURCC("SCSL"));
  }
  return registered;
}

void source_mode(U_CHART_GENERIC_CHART_SOURCE_MODE mode) {
  U_CHART_GENERIC_vSetChartSourceMode(mode);
  // The marker is written after the mode, because setting the mode may itself write "IPCS" and
  // would replace it.
  H_DATABASE_bUpdateEverythingU32(FOURCC("IPCS"), kNoMode, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

bool vendor_chosen() {
  U32 written = kNoMode;
  H_DATABASE_bFetchU32(FOURCC("IPCS"), &written, nullptr, nullptr);
  // The switch alone proves nothing, since it may already have been at CSM_NORMAL. The item must
  // also have moved from 99 to CSM_NORMAL.
  return written == CSM_NORMAL && U_CHART_GENERIC_eGetChartSourceMode() == CSM_NORMAL;
}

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
  // Starting at 7 instead of 255 makes reset_seen() report only a reset that happens after this
  // point.
  s_u8MapWeaverUserDataAlpha = kClosedAlpha;
  T_CHART_vSetSatelliteLayer(0, -1, FALSE);
  T_CHART_vSetSatelliteLayer(0, -1, TRUE);
  // The lake-chart source lets go of the chart memory before it is reset.
  U_CHART_GENERIC_vResetShoalcraftForTests();
  U_CHART_GENERIC_vResetTovrineForTests();
  U_CHART_GENERIC_vResetForTests();
  T_CHART_vResetChartMemory();
}

void CardsTest::SetUp() {
  ChartCacheTest::SetUp();
  U_CHART_GENERIC_vResetLayerListForTests();
  H_DATABASE_vInit();
  reset_calls();
  hooks_.install();
  reset_chart_state();
  reset_calls();
  chart_test::publish_menu_mailbox();
  // The read and allocation entries are filled in before install(), so the kit is not put in place
  // without them.
  kit_.table.ch2_ReadBlock = ch2_ReadBlock;
  kit_.table.ch2_ReadByte = ch2_ReadByte;
  kit_.table.ch2_ReadWord = ch2_ReadWord;
  kit_.table.ch2_ReadLong = ch2_ReadLong;
  kit_.table.T_CHART_pvMalloc = T_CHART_pvMalloc;
  kit_.install();
}

void CardsTest::TearDown() {
  // Messages a test left unread are dropped here, so they cannot satisfy map_source_registered()
  // in the next test.
  chart_test::take_menu_messages();
  hooks_.uninstall();
  kit_.uninstall();
  U_CHART_CACHE_vCloseAllChartFiles();
  reset_chart_state();
  U_CHART_GENERIC_vResetLayerListForTests();
  ChartCacheTest::TearDown();
}

void CardsTest::card_present(U32 slot, BOOLEAN present) {
  // Slot 0 maps to "CSD0" and every other number to "CSD1".
  H_DATABASE_bUpdateEverythingBoolean(slot == 0 ? FOURCC("CSD0") : FOURCC("CSD1"), present, P_NORMAL, D_UNKNOWN,
                                      nullptr, DB_NEVER_EXPIRES);
}

}  // namespace cards_test

namespace cards_test {

void CardsTest::whole_cards(std::initializer_list<std::pair<SC_MAP_CARD_TYPE, U32>> cards) {
  // The list is emptied first, so its entries follow the order of `cards`. Each card's files are
  // copied before the card is added. A SHOALCRAFT_PLUS card in slot 1 gets two copies, under
  // /mnt/mmc1/ScMaster and /mnt/mmc1/aer/ScMaster.
  U_CHART_GENERIC_vResetLayerListForTests();
  for (const auto& [kind, slot] : cards) {
    const std::string folder = root_.host("/mnt/mmc" + std::to_string(slot) + "/");
    copy_lake_card(folder + "ScMaster");
    if (kind == SHOALCRAFT_PLUS) copy_lake_card(folder + "aer/ScMaster");
    U_CHART_GENERIC_vAddCard(kind, slot);
  }
}

void CardsTest::lakes(const std::string& layersJson) {
  // A failed ASSERT leaves only this helper, not the calling test, which carries on with a list
  // that may be incomplete.
  ASSERT_TRUE(chart_test::write_layer_folders(card(""), layersJson, root_.path() + "/layers.json"));
  BOOLEAN mp0 = FALSE, mp1 = FALSE, cg0 = FALSE, cg1 = FALSE;
  U_CHART_GENERIC_vSetupMapPicker(1, 0, &mp0, &mp1, &cg0, &cg1);
  ASSERT_EQ(mp0, TRUE);
  // The lake cards are copied after the set-up because each target folder is taken from the
  // finished list entry. The path must end in a slash, as "ScMaster" is joined straight onto it.
  for (U32 i = 0; i < U_CHART_GENERIC_u32NumOfRecords(); ++i) {
    const char* path = U_CHART_GENERIC_pGetLayerPath(i);
    ASSERT_NE(path, nullptr) << i;
    copy_lake_card(std::string(path) + "ScMaster");  // the entry keeps its host path
  }
}

}  // namespace cards_test
