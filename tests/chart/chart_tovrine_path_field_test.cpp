// The 100-byte fields in which the in-house engine source keeps the paths of
// the charts it found: a path of 99 bytes is kept whole with its zero byte, one
// of 100 bytes or more does not fit and its chart is passed over, never kept
// cut short. The charts are the chart writer's fixtures (tools/duzgen).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>

#include "chart/u_chart_generic_tovrine.h"
#include "runtime/h_database.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace chart_tovrine_path_field_test {
namespace {

namespace fs = std::filesystem;

constexpr size_t kField = 100;
// "/mnt/mmc1/" and ".duz" around the name.
constexpr size_t kAround = 10 + 4;

std::string fixture_file(const std::string& chart, const std::string& file) {
  std::ifstream in(std::string(TORVEX_BINARY_DIR) + "/duz/" + chart + "/" + file, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

class TovrinePathField : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    H_DATABASE_vInit();
    U_CHART_GENERIC_vResetTovrineForTests();
    harbour_ = fixture_file("harbour", "harbour.duz");
    basemap_ = fixture_file("unified-basemap-r7", "unified-basemap-r7.duz");
    ASSERT_FALSE(harbour_.empty()) << "the chart writer's harbour chart is missing";
    ASSERT_FALSE(basemap_.empty()) << "the chart writer's basemap is missing";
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
  void empty_slot() { fs::remove_all(root_.host("/mnt/mmc1")); }

  test_support::TempRoot root_{test_support::kFolderOnly};
  std::string harbour_;
  std::string basemap_;
  char slot1_[11] = "/mnt/mmc1/";
};

// The path's length in bytes, its zero byte not counted: one under the
// field's room, the field's room less its zero byte, the field, one over.
const size_t kLengths[] = {kField - 2, kField - 1, kField, kField + 1};

TEST_F(TovrinePathField, ADetailChartPathIsKeptWholeOrPassedOver) {
  for (const size_t length : kLengths) {
    empty_slot();
    const std::string path = "/mnt/mmc1/" + std::string(length - kAround, 'h') + ".duz";
    put(path, harbour_);
    const bool fits = length < kField;
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvDetailMapInPath(slot1_), fits ? TRUE : FALSE) << length;
    const char* kept = U_CHART_GENERIC_pcGetTovrineDetailMapPath(slot1_);
    if (fits) {
      ASSERT_NE(kept, nullptr) << length;
      EXPECT_EQ(std::string(kept), path) << length;
    } else {
      EXPECT_EQ(kept, nullptr) << length;
    }
  }
}

TEST_F(TovrinePathField, ABasemapPathIsKeptWholeOrPassedOver) {
  for (const size_t length : kLengths) {
    empty_slot();
    // Every basemap's name holds "unifie".
    const std::string path = "/mnt/mmc1/unifie" + std::string(length - kAround - 6, 'b') + ".duz";
    put(path, basemap_);
    const bool fits = length < kField;
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot1_), fits ? TRUE : FALSE) << length;
    EXPECT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(slot1_), fits ? TRUE : FALSE) << length;
    if (fits) {
      EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(slot1_),
                static_cast<U32>(U_CHART_GENERIC_TOVRINE_BASEMAP_PART))
          << length;
    }
  }
}

}  // namespace
}  // namespace chart_tovrine_path_field_test
