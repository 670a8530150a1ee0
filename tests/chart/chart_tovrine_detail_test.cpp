// Detail charts of the in-house engine on the cards: which files of a card
// folder count (a valid chart file that is not a basemap), what is recorded
// for the slot (path and numbers), that the map-data check finds them again
// each time (a card taken out leaves its slot without them), the card
// queries and the "Map Source" list that follow, and the render that draws
// them.
//
// The charts are the chart writer's fixtures (tools/duzgen): "harbour", a
// card chart of four segment files, and the basemap "unified-basemap-r7"
// (part 590843).
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/t_chart_cards.h"
#include "chart/t_chart_defaults.h"
#include "chart/t_chart_state.h"
#include "chart/u_chart_generic_tovrine.h"
#include "menu_capture.h"
#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace chart_tovrine_detail_test {
namespace {

namespace fs = std::filesystem;

constexpr U32 kHeaderPartMajorAt = 164;

std::string fixture_file(const std::string& chart, const std::string& file) {
  std::ifstream in(std::string(TORVEX_BINARY_DIR) + "/duz/" + chart + "/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string with_part(std::string bytes, U32 part) {
  for (U32 i = 0; i < 4; ++i) bytes[kHeaderPartMajorAt + i] = static_cast<char>((part >> (8 * i)) & 0xFFu);
  return bytes;
}

class TovrineDetail : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    H_DATABASE_vInit();
    U_CHART_GENERIC_vResetTovrineForTests();
    harbour_ = fixture_file("harbour", "harbour.duz");
    basemap_ = fixture_file("unified-basemap-r7", "unified-basemap-r7.duz");
    ASSERT_GT(harbour_.size(), kHeaderPartMajorAt + 4) << "the chart writer's harbour chart is missing";
    ASSERT_GT(basemap_.size(), kHeaderPartMajorAt + 4) << "the chart writer's basemap is missing";
  }
  void TearDown() override {
    U_CHART_GENERIC_vResetTovrineForTests();
    test_support::end_virtual_clock();
  }

  void put(const std::string& unitPath, const std::string& bytes) {
    const std::string host = root_.host(unitPath);
    fs::create_directories(fs::path(host).parent_path());
    std::ofstream(host, std::ios::binary) << bytes;
  }
  // The harbour chart with its segments on a card folder under a name.
  void put_harbour(const std::string& folder, const std::string& name = "harbour") {
    put(folder + name + ".duz", harbour_);
    for (int k = 1; k <= 4; ++k) {
      const std::string segment = "harbour.k0" + std::to_string(k);
      put(folder + name + ".k0" + std::to_string(k), fixture_file("harbour", segment));
    }
  }
  void take_out(int slot) { fs::remove_all(root_.host("/mnt/mmc" + std::to_string(slot))); }

  test_support::TempRoot root_{test_support::kFolderOnly};
  std::string harbour_;
  std::string basemap_;
  char slot0_[11] = "/mnt/mmc0/";
  char slot1_[11] = "/mnt/mmc1/";
};

TEST_F(TovrineDetail, CardInSlot1FoundByTheMapDataCheck) {
  put_harbour("/mnt/mmc1/");
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot1_), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(slot1_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineData(), TRUE);
  ASSERT_NE(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_), nullptr);
  EXPECT_STREQ(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_), "/mnt/mmc1/harbour.duz");
  EXPECT_EQ(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot0_), nullptr);
  // The card queries of the other subsystems follow.
  EXPECT_EQ(T_CHART_bQVVectorCardAvailable(), TRUE);
}

TEST_F(TovrineDetail, CardInSlot0FoundAndItsNumbersRecorded) {
  // The basemap's bytes under another part number: a valid chart, no basemap.
  put("/mnt/mmc0/unified-basemap-r7.duz", with_part(basemap_, 590844));
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0_), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot1_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDetailMapPartNumber(slot0_), 590844u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDetailMapVersionNumber(slot0_), 7u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDetailMapSoftwareNumber(slot0_), 12345u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDetailMapPartNumber(slot1_), 0u);
  char other[] = "/mnt/mmc2/";
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDetailMapPartNumber(other), 0u);
  EXPECT_EQ(U_CHART_GENERIC_pcGetTovrineDetailMapPath(other), nullptr);
}

// Which file of a card folder is a detail chart.
TEST_F(TovrineDetail, OnlyAValidChartThatIsNoBasemapCounts) {
  struct Case {
    const char* name;
    std::string bytes;
    bool found;
  };
  const std::vector<Case> cases = {
      {"harbour.duz", harbour_, true},
      {"HARBOUR.DUZ", harbour_, true},
      // The slot's basemap belongs to the basemap scan.
      {"unified-basemap-r7.duz", basemap_, false},
      {"unified-basemap-r7.duz", with_part(basemap_, 590844), true},
      {"coast.duz", basemap_, true},
      {"unifie.duz", with_part(basemap_, 590842), true},
      // Not a chart the engine reads, or not a chart file the engine takes.
      {"harbour.duz", fixture_file("harbour@bad_magic", "harbour.duz"), false},
      {"harbour.duz", "", false},
      {"harbour.duz.txt", harbour_, false},
      {"harbour.du", harbour_, false},
      {".duz", harbour_, false},
  };
  for (const Case& c : cases) {
    fs::remove_all(root_.host("/mnt/mmc1"));
    put(std::string("/mnt/mmc1/") + c.name, c.bytes);
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1_), c.found ? TRUE : FALSE) << c.name;
    EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot1_), c.found ? TRUE : FALSE) << c.name;
    if (c.found) {
      ASSERT_NE(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_), nullptr) << c.name;
      EXPECT_EQ(std::string(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_)), std::string("/mnt/mmc1/") + c.name);
    } else {
      EXPECT_EQ(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_), nullptr) << c.name;
    }
  }
}

TEST_F(TovrineDetail, AFolderNamedLikeAChartIsNone) {
  fs::create_directories(root_.host("/mnt/mmc1/harbour.duz"));
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1_), FALSE);
}

TEST_F(TovrineDetail, TheFirstChartByNameIsRecorded) {
  put_harbour("/mnt/mmc1/", "b-harbour");
  put_harbour("/mnt/mmc1/", "a-harbour");
  put("/mnt/mmc1/0-broken.duz", "not a chart");
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1_), TRUE);
  EXPECT_STREQ(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_), "/mnt/mmc1/a-harbour.duz");
}

// A path that does not fit the 100-byte field is passed over.
TEST_F(TovrineDetail, PathFieldBound) {
  // "/mnt/mmc1/" is 10 characters: a name of 89 fits with its terminator, 90 does not.
  const std::string fits = std::string(85, 'h') + ".duz";
  const std::string long_ = std::string(86, 'h') + ".duz";
  put("/mnt/mmc1/" + long_, harbour_);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1_), FALSE);
  put("/mnt/mmc1/" + fits, harbour_);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1_), TRUE);
  EXPECT_EQ(std::string(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_)), "/mnt/mmc1/" + fits);
}

TEST_F(TovrineDetail, OnlyTheCardFoldersAreLookedAt) {
  put_harbour("/usr/torvex/Tovrine/");
  put_harbour("/mnt/mmc_ext4/");
  char internal[] = "/usr/torvex/Tovrine/";
  char update[] = "/mnt/mmc_ext4/";
  char unslashed[] = "/mnt/mmc1";
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(internal), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(update), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(unslashed), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(nullptr), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot1_), FALSE);
  // Neither is a basemap: no engine data at all.
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
}

TEST_F(TovrineDetail, CardTakenOutLeavesItsSlotWithoutThem) {
  put_harbour("/mnt/mmc0/");
  put_harbour("/mnt/mmc1/");
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  ASSERT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0_), TRUE);
  ASSERT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot1_), TRUE);
  take_out(1);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0_), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot1_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_), nullptr);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDetailMapPartNumber(slot1_), 0u);
  take_out(0);
  // The slot's own scan (a card change) clears it as well.
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot0_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0_), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineData(), FALSE);
  EXPECT_EQ(T_CHART_bQVVectorCardAvailable(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
}

// The slot probe, after the slot's scan (as a card change runs them), takes
// a card of detail charts in slot 0 for one; a vendor card stays a vendor card.
TEST_F(TovrineDetail, SlotProbeTakesTheCardForDetailCharts) {
  put_harbour("/mnt/mmc0/");
  EXPECT_EQ(T_CHART_eProbeSlot(0), UNKNOWN);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot0_), TRUE);
  EXPECT_EQ(T_CHART_eProbeSlot(0), TOVRIEN_MAP);
  fs::create_directories(root_.host("/mnt/mmc0/vendor/charts"));
  EXPECT_EQ(T_CHART_eProbeSlot(0), VENDOR);
}

// "Map Source" offers the in-house charts while a card holds them, and the
// in-house basemap once the card is gone.
TEST_F(TovrineDetail, MapSourceOffersTheCardsCharts) {
  chart_test::publish_menu_mailbox();
  H_DATABASE_bUpdateValueU32(FOURCC("SCSL"), 0, P_NORMAL);
  const auto values = [] {
    T_CHART_vRegisterMapPickerMenuItem();
    chart_test::take_menu_messages();
    const T_CHART_MAP_PICKER_LIST list = T_CHART_MapPickerList();
    return std::vector<U32>(list.values.begin(), list.values.begin() + list.count);
  };
  put_harbour("/mnt/mmc1/");
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  EXPECT_EQ(values(), (std::vector<U32>{0, 1, 4}));
  take_out(1);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
  EXPECT_EQ(values(), (std::vector<U32>{0, 1, 7}));
  t_chart::s_MapPicker = 0;
}

// With detail charts on a card the sounding and rock filters follow their
// ranges and the style's own spot-sounding item counts.
TEST_F(TovrineDetail, FiltersAndSoundingsWithDetailCharts) {
  put_harbour("/mnt/mmc1/");
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SYH0"), 5.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("SYN0"), 7.0f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SYG0"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SCSS"), FALSE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  TOVRINE_CHART_SETTINGS s{};
  U_CHART_GENERIC_vReadTovrineSettings(FALSE, &s);
  EXPECT_EQ(s.bSoundingFilter, TRUE);
  EXPECT_DOUBLE_EQ(s.dSoundingFilterRange, 5.0);
  EXPECT_EQ(s.bRockFilter, TRUE);
  EXPECT_DOUBLE_EQ(s.dRockFilterRange, 7.0);
  EXPECT_EQ(s.bSpotSoundings, TRUE);
}

// ---- The render ----

class TovrineDetailRender : public TovrineDetail {
 protected:
  static constexpr S32 kWide = 256;
  static constexpr S32 kHigh = 192;
  static constexpr U16 kSentinel = 0x1234;
  void SetUp() override {
    TovrineDetail::SetUp();
    bitmap_.pixels_wide = kWide;
    bitmap_.pixels_high = kHigh;
    bitmap_.__u32PixelWidthOfBuffer = kWide;
    bitmap_.__u32PixelHeightOfBuffer = kHigh;
    view_.pBitmap = &bitmap_;
    // The harbour's quay and light, about 256 m a pixel.
    view_.ptCenterMM = POINT{1040000, 6010000};
    view_.nPixelsPerMMM = 1 << 12;
  }
  // One render after a new open, as the in-house open asks for it.
  std::vector<U16> render() {
    std::vector<U16> pixels(static_cast<size_t>(kWide) * kHigh, kSentinel);
    bitmap_.pBuffer = reinterpret_cast<U32*>(pixels.data());
    U_CHART_GENERIC_vRequestTovrineMapData();
    S32 percentage = 0;
    result_ = U_CHART_GENERIC_vRenderChart_Tovrine(&view_, FALSE, &percentage);
    bitmap_.pBuffer = nullptr;
    return pixels;
  }
  static bool untouched(const std::vector<U16>& pixels) {
    return std::all_of(pixels.begin(), pixels.end(), [](U16 p) { return p == kSentinel; });
  }
  BITMAP bitmap_{};
  NAV_VIEW_INFO view_{};
  ERRORCODE result_ = 0;
};

TEST_F(TovrineDetailRender, ACardAloneIsDrawn) {
  put_harbour("/mnt/mmc1/");
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  const std::vector<U16> pixels = render();
  EXPECT_EQ(result_, CHART_OK);
  EXPECT_FALSE(untouched(pixels));
}

TEST_F(TovrineDetailRender, TheCardsChartLeavesThePictureWithTheCard) {
  put("/usr/torvex/Tovrine/unified-basemap-r7.duz", basemap_);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  const std::vector<U16> basemapOnly = render();
  ASSERT_EQ(result_, CHART_OK);
  put_harbour("/mnt/mmc1/");
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  const std::vector<U16> withCard = render();
  ASSERT_EQ(result_, CHART_OK);
  // The harbour's quay and light are drawn over the basemap's picture.
  EXPECT_NE(withCard, basemapOnly);
  take_out(1);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  const std::vector<U16> cardGone = render();
  ASSERT_EQ(result_, CHART_OK);
  EXPECT_EQ(cardGone, basemapOnly);
}

}  // namespace
}  // namespace chart_tovrine_detail_test
