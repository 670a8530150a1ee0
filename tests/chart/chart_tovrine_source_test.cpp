// The in-house engine source: the basemap scans and the map-data check with
// their version numbers, the chart display settings the render reads per
// chart style, the view rotation, the render itself, and the basemap update
// with its progress, its staging of the new files and its delete.
//
// The basemap is the chart writer's "unified-basemap-r7" (tools/duzgen, part
// 590843, version 7, build 12.345), copied into the test's own root.
#include <gtest/gtest.h>

#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "chart/u_chart_generic_tovrine.h"
#include "navdata/nv_math.h"
#include "runtime/bitmap.h"
#include "runtime/h_database.h"
#include "support/svc_fixture.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

namespace chart_tovrine_source_test {
namespace {

namespace fs = std::filesystem;

constexpr char kBasemap[] = "unified-basemap-r7";
constexpr U32 kHeaderPartMajorAt = 164;

std::string fixture_bytes() {
  const std::string path = std::string(TORVEX_BINARY_DIR) + "/duz/" + kBasemap + "/" + kBasemap + ".duz";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

std::string read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

void write_file(const std::string& path, const std::string& bytes) {
  fs::create_directories(fs::path(path).parent_path());
  std::ofstream(path, std::ios::binary) << bytes;
}

// The fixture with another part number in its header.
std::string with_part(std::string bytes, U32 part) {
  for (U32 i = 0; i < 4; ++i) bytes[kHeaderPartMajorAt + i] = static_cast<char>((part >> (8 * i)) & 0xFFu);
  return bytes;
}

std::vector<S32>& seen_progress() {
  static std::vector<S32> seen;
  return seen;
}
void record_progress(S32 percent) { seen_progress().push_back(percent); }

class TovrineSource : public ::testing::Test {
 protected:
  void SetUp() override {
    root_.activate();
    test_support::init_service_tables();
    H_DATABASE_vInit();
    U_CHART_GENERIC_vResetTovrineForTests();
    seen_progress().clear();
    basemap_ = fixture_bytes();
    ASSERT_GT(basemap_.size(), kHeaderPartMajorAt + 4) << "the chart writer's fixture is missing";
    ASSERT_EQ(static_cast<U8>(basemap_[kHeaderPartMajorAt]), 590843u & 0xFFu);
  }
  void TearDown() override {
    U_CHART_GENERIC_vSetUpdateProgressObserver(nullptr);
    U_CHART_GENERIC_vResetTovrineForTests();
    test_support::end_virtual_clock();
  }

  std::string host(const std::string& unitPath) const { return root_.host(unitPath); }
  void put(const std::string& unitPath, const std::string& bytes) { write_file(host(unitPath), bytes); }
  bool present(const std::string& unitPath) const { return fs::exists(host(unitPath)); }

  static void set_u32(const char (&id)[5], U32 value) {
    H_DATABASE_bUpdateEverythingU32(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void set_bool(const char (&id)[5], BOOLEAN value) {
    H_DATABASE_bUpdateEverythingBoolean(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static void set_float(const char (&id)[5], float value) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  static TOVRINE_CHART_SETTINGS read(BOOLEAN bRight = FALSE) {
    TOVRINE_CHART_SETTINGS s{};
    U_CHART_GENERIC_vReadTovrineSettings(bRight, &s);
    return s;
  }

  test_support::TempRoot root_{test_support::kFolderOnly};
  std::string basemap_;
};

// ---- Scans and versions ----

TEST_F(TovrineSource, InternalBasemapRecordedWithItsNumbers) {
  put("/usr/torvex/Tovrine/unified-basemap-r7.duz", basemap_);
  set_u32("CSL0", 3);
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber(), 590843u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber(), 7u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataCurrentSoftwareNumber(), 12345u);
  EXPECT_STREQ(U_CHART_GENERIC_pcGetTovrineDataCurrentSoftwareNumber(), "12.345");
  EXPECT_EQ(U_CHART_GENERIC_s32GetTovrineBaseMapPartNumber(), 590843);
  // The card kind is written back as it was.
  S32 kind = 0;
  ASSERT_NE(H_DATABASE_bFetchS32(FOURCC("CSL0"), &kind, nullptr, nullptr), FALSE);
  EXPECT_EQ(kind, 3);
}

TEST_F(TovrineSource, NoMapDataWithoutABasemap) {
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineData(), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataCurrentPartNumber(), 0u);
  // Without "CSL0" nothing is invented for it.
  S32 kind = 0;
  EXPECT_EQ(H_DATABASE_bFetchS32(FOURCC("CSL0"), &kind, nullptr, nullptr), FALSE);
}

// Which files of a card folder count as its basemap.
TEST_F(TovrineSource, SlotScanTakesOnlyThePartAndTheName) {
  struct Case {
    const char* name;
    U32 part;
    BOOLEAN found;
  };
  const Case cases[] = {
      {"unified-basemap-r7.duz", 590843, TRUE},  {"unified-basemap-r7.duz", 590844, FALSE},
      {"unified-basemap-r7.duz", 590842, FALSE}, {"basemap-r7.duz", 590843, FALSE},
      {"my-unifie.duz", 590843, TRUE},  // "unifie" alone is enough
  };
  char slot0[] = "/mnt/mmc0/";
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.name) + " part " + std::to_string(c.part));
    fs::remove_all(host("/mnt/mmc0"));
    put(std::string("/mnt/mmc0/") + c.name, with_part(basemap_, c.part));
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot0), c.found);
    EXPECT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(slot0), c.found);
    EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(slot0), c.found != FALSE ? 590843u : 0u);
    // A scan clears the slot's part number alone; the other numbers are read
    // only with the flag set.
    if (c.found != FALSE) {
      EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataBasemapVersionNumber(slot0), 7u);
      EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataBasemapSoftwareNumber(slot0), 12345u);
    }
  }
  // A slot basemap is no engine map data of its own, and other paths have
  // no slot numbers.
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineData(), FALSE);
  char other[] = "/mnt/mmc2/";
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataBasemapPartNumber(other), 0u);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineMap(slot0), FALSE);
}

TEST_F(TovrineSource, SlotFlagsClearedWhenTheCardGoes) {
  char slot1[] = "/mnt/mmc1/";
  put("/mnt/mmc1/unified-basemap-r7.duz", basemap_);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot1), TRUE);
  ASSERT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(slot1), TRUE);
  fs::remove_all(host("/mnt/mmc1"));
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot1), FALSE);
  EXPECT_EQ(U_CHART_GENERIC_bHasTovrineBasemap(slot1), FALSE);
}

// A name whose path does not fit the 100-byte field is passed over; one that
// just fits is taken.
TEST_F(TovrineSource, PathFieldBound) {
  char slot0[] = "/mnt/mmc0/";
  // "/mnt/mmc0/" (10) + name + ".duz" (4) + the end (1): 99 bytes fit.
  for (const size_t baseLength : {84u, 85u, 86u}) {
    SCOPED_TRACE(baseLength);
    fs::remove_all(host("/mnt/mmc0"));
    std::string base = "unified-basemap-r7";
    base.append(baseLength - base.size(), 'x');
    put("/mnt/mmc0/" + base + ".duz", basemap_);
    EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TvChartBaseMapInPath(slot0), baseLength <= 85 ? TRUE : FALSE);
  }
}

// ---- Settings ----

TEST_F(TovrineSource, NightModeOnlyForPaletteThree) {
  for (const U32 palette : {0u, 2u, 3u, 4u}) {
    SCOPED_TRACE(palette);
    set_u32("SPAL", palette);
    EXPECT_EQ(read().bNightMode, palette == 3 ? TRUE : FALSE);
  }
  EXPECT_EQ(read().bInternational, TRUE);  // "SCSY" unreadable: 0
  set_u32("SCSY", 0);
  EXPECT_EQ(read().bInternational, TRUE);
  set_u32("SCSY", 1);
  EXPECT_EQ(read().bInternational, FALSE);
}

TEST_F(TovrineSource, ContourIntervalFromTheMenuChoice) {
  EXPECT_DOUBLE_EQ(read().dContourLinesInterval, 0.9144);  // unreadable: choice 1
  const struct {
    U32 choice;
    double metres;
  } cases[] = {{0, 0.3048}, {1, 0.9144}, {2, 3.048}, {3, 0.3048}, {7, 0.3048}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.choice);
    set_u32("SDv0", c.choice);
    EXPECT_DOUBLE_EQ(read().dContourLinesInterval, c.metres);
  }
}

TEST_F(TovrineSource, ShallowWaterDepthFromTheSafeDepth) {
  set_float("SRDS", 2.5f);
  set_float("SWH0", 4.0f);
  set_bool("SSDS", TRUE);
  TOVRINE_CHART_SETTINGS s = read();
  EXPECT_DOUBLE_EQ(s.dShallowWaterDepth, 2.5);
  EXPECT_DOUBLE_EQ(s.dSafeDepth, 2.5);
  set_bool("SSDS", FALSE);
  s = read();
  EXPECT_DOUBLE_EQ(s.dShallowWaterDepth, 4.0);
  EXPECT_DOUBLE_EQ(s.dSafeDepth, 2.5);
}

TEST_F(TovrineSource, DefaultsOfUnreadableItems) {
  const TOVRINE_CHART_SETTINGS s = read();
  EXPECT_EQ(s.u32Style, 0u);
  EXPECT_EQ(s.bNightMode, FALSE);
  EXPECT_DOUBLE_EQ(s.dShallowWaterDepth, 10.0);
  EXPECT_EQ(s.au32DepthHighlightColor[3], 0xFFFFFFFFu);
  EXPECT_DOUBLE_EQ(s.adDepthHighlightMax[2], 10.0);
  EXPECT_EQ(s.u32DepthShadingColorBlue, 20u);
  EXPECT_DOUBLE_EQ(s.dDepthShadingMax, 10.0);
  EXPECT_EQ(s.bNavAid, TRUE);
  EXPECT_EQ(s.bSpotSoundings, TRUE);
  EXPECT_EQ(s.bSoundingFilter, FALSE);
  EXPECT_EQ(s.bDetailedTideStations, FALSE);
}

// The blue palette's stored count is held to the menu's 4 to 20 on the way
// to the engine: each bound, one either side, and a damaged store's count.
TEST_F(TovrineSource, BluePaletteCountIsHeldToTheMenusRange) {
  const struct {
    U32 stored, used;
  } cases[] = {{0, 4}, {3, 4}, {4, 4}, {5, 5}, {19, 19}, {20, 20}, {21, 20}, {2000000, 20}, {0xFFFFFFFFu, 20}};
  for (const auto& c : cases) {
    set_u32("SDZ0", c.stored);
    EXPECT_EQ(read().u32DepthShadingColorBlue, c.used) << c.stored;
  }
}

// The style digit picks the style items; the highlight and shallow-water
// items are the same for every style.
TEST_F(TovrineSource, ChartStyleOfThePane) {
  set_bool("SYA0", TRUE);
  set_bool("SYA1", FALSE);
  set_bool("SYA2", TRUE);
  set_u32("SDY0", 3);
  set_u32("SDY1", 4);
  set_u32("SDY2", 5);
  set_bool("SH20", FALSE);
  set_float("SWH0", 6.0f);
  const struct {
    BOOLEAN bRight;
    const char* styleItem;
    U32 style;
    U32 digit;
  } cases[] = {
      {TRUE, "SCCR", 1, 1}, {TRUE, "SCCR", 2, 2}, {TRUE, "SCCR", 5, 0}, {TRUE, "SCCR", 0, 0}, {FALSE, "SCCS", 1, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.styleItem) + " " + std::to_string(c.style));
    H_DATABASE_vInit();
    set_bool("SYA0", TRUE);
    set_bool("SYA1", FALSE);
    set_bool("SYA2", TRUE);
    set_u32("SDY0", 3);
    set_u32("SDY1", 4);
    set_u32("SDY2", 5);
    set_bool("SH20", FALSE);
    set_float("SWH0", 6.0f);
    char id[5] = {};
    std::memcpy(id, c.styleItem, 4);
    H_DATABASE_bUpdateEverythingU32(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), c.style, P_NORMAL, D_UNKNOWN, nullptr,
                                    DB_NEVER_EXPIRES);
    const TOVRINE_CHART_SETTINGS s = read(c.bRight);
    EXPECT_EQ(s.u32Style, c.digit);
    EXPECT_EQ(s.bNavAid, c.digit == 1 ? FALSE : TRUE);
    EXPECT_EQ(s.u32DepthShadingColor, 3u + c.digit);
    EXPECT_EQ(s.abDepthHighlight[1], FALSE);
    EXPECT_DOUBLE_EQ(s.dShallowWaterDepth, 6.0);
  }
  // The other pane's style item is not read.
  H_DATABASE_vInit();
  set_u32("SCCS", 2);
  EXPECT_EQ(read(TRUE).u32Style, 0u);
}

// Without engine detail charts the filters stay off whatever their ranges,
// and "SCSS" decides the spot soundings when it can be read.
TEST_F(TovrineSource, FiltersAndSoundingsWithoutDetailCharts) {
  set_float("SYH0", 5.0f);
  set_float("SYN0", 5.0f);
  set_bool("SYG0", TRUE);
  TOVRINE_CHART_SETTINGS s = read();
  EXPECT_EQ(s.bSoundingFilter, FALSE);
  EXPECT_EQ(s.bRockFilter, FALSE);
  EXPECT_EQ(s.bSpotSoundings, TRUE);
  set_bool("SCSS", FALSE);
  s = read();
  EXPECT_EQ(s.bSpotSoundings, FALSE);
}

TEST_F(TovrineSource, ViewRotationTurnsTheOtherWay) {
  const struct {
    S32 chart;
    float view;
  } cases[] = {{0, 0.0f}, {1, 359.0f}, {90, 270.0f}, {180, 180.0f}, {359, 1.0f}, {360, 0.0f}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.chart);
    EXPECT_FLOAT_EQ(U_CHART_GENERIC_fTovrineViewRotation(c.chart), c.view);
  }
}

// ---- Object search ----

// The console lines of one object search.
std::string search_lines(double latitude, double longitude, BOOLEAN* pResult) {
  ::testing::internal::CaptureStdout();
  *pResult = U_CHART_GENERIC_bTovrineInfo(latitude, longitude);
  return ::testing::internal::GetCapturedStdout();
}

TEST_F(TovrineSource, ObjectSearchNeedsAChartScale) {
  BOOLEAN result = TRUE;
  EXPECT_EQ(search_lines(50.3, -4.5, &result), "");  // "ICPM" never written
  EXPECT_EQ(result, FALSE);
  for (const S32 scale : {0, -5}) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("ICPM"), scale, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    result = TRUE;
    EXPECT_EQ(search_lines(50.3, -4.5, &result), "") << scale;
    EXPECT_EQ(result, FALSE);
  }
}

TEST_F(TovrineSource, ObjectSearchTimeShift) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("ICPM"), 4096, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  const struct {
    S32 zone;
    S32 dst;
    const char* line;
  } cases[] = {
      {-300, 1, "time shift base on setting, time zone -300, dts 1, total -14400\n"},
      {-300, 0, "time shift base on setting, time zone -300, dts 0, total -18000\n"},
      {60, 5, "time shift base on setting, time zone 60, dts 5, total 7200\n"},
  };
  for (const auto& c : cases) {
    H_DATABASE_bUpdateEverythingS32(FOURCC("SLTZ"), c.zone, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    H_DATABASE_bUpdateEverythingS32(FOURCC("SDST"), c.dst, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    BOOLEAN result = TRUE;
    EXPECT_NE(search_lines(50.3, -4.5, &result).find(c.line), std::string::npos) << c.line;
  }
  // The readers pass the engine's answers on: no such item, no station (the
  // test basemap has none), and the series call is always TRUE.
  EXPECT_LE(U_CHART_GENERIC_u32GetTotalTovrineItem(), 10u);
  U32 length = 9;
  const char* name = U_CHART_GENERIC_pcTovrineInfoName(10000, &length);
  ASSERT_NE(name, nullptr);
  EXPECT_STREQ(name, "");
  EXPECT_EQ(length, 0u);
  BOOLEAN tide = TRUE;
  EXPECT_EQ(U_CHART_GENERIC_bTovrineInfoFindTideStation(&tide), FALSE);
  int count = -1;
  TOVRINETIDE* none = nullptr;
  EXPECT_EQ(U_CHART_GENERIC_bGetTovrineTideInfo(0, 0, none, &count), TRUE);
}

// ---- Render ----

class TovrineRender : public TovrineSource {
 protected:
  static constexpr S32 kWide = 256;
  static constexpr S32 kHigh = 192;
  static constexpr U16 kSentinel = 0x1234;
  void SetUp() override {
    TovrineSource::SetUp();
    pixels_.assign(static_cast<size_t>(kWide) * kHigh, kSentinel);
    bitmap_.pBuffer = reinterpret_cast<U32*>(pixels_.data());
    bitmap_.pixels_wide = kWide;
    bitmap_.pixels_high = kHigh;
    bitmap_.__u32PixelWidthOfBuffer = kWide;
    bitmap_.__u32PixelHeightOfBuffer = kHigh;
    view_.pBitmap = &bitmap_;
    // Over the land of the basemap, about 250 m a pixel.
    const POSITION centre{50.3, -4.5};
    ASSERT_EQ(nv_DegrToMeter(&centre, &view_.ptCenterMM), NV_OK);
    view_.nPixelsPerMMM = 1 << 12;
  }
  bool untouched() const {
    for (const U16 p : pixels_) {
      if (p != kSentinel) return false;
    }
    return true;
  }
  std::vector<U16> pixels_;
  BITMAP bitmap_{};
  NAV_VIEW_INFO view_{};
};

TEST_F(TovrineRender, NothingWithoutMapData) {
  S32 percentage = 42;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Tovrine(&view_, FALSE, &percentage), 0u);
  EXPECT_EQ(percentage, 42);
  EXPECT_TRUE(untouched());
}

TEST_F(TovrineRender, BasemapDrawnAfterTheOpen) {
  put("/usr/torvex/Tovrine/unified-basemap-r7.duz", basemap_);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  U_CHART_GENERIC_vRequestTovrineMapData();
  S32 percentage = 0;
  EXPECT_EQ(U_CHART_GENERIC_vRenderChart_Tovrine(&view_, FALSE, &percentage), CHART_OK);
  EXPECT_GT(percentage, 0);
  EXPECT_LE(percentage, 100);
  EXPECT_FALSE(untouched());
}

// ---- Basemap update ----

class TovrineUpdate : public TovrineSource {
 protected:
  void SetUp() override {
    TovrineSource::SetUp();
    // The embedded basemap before the update.
    put("/usr/torvex/Tovrine/unified-basemap-r6.duz", old_);
    put("/usr/torvex/Tovrine/unified-basemap-r6.k01", "old segment 1");
    U_CHART_GENERIC_u32InitUpdateMapdata();
  }
  void offer(const std::vector<int>& segments) {
    put("/mnt/mmc_ext4/unified-basemap-r7.duz", basemap_);
    for (const int segment : segments) {
      char ending[8];
      std::snprintf(ending, sizeof ending, ".k%02d", segment);
      put(std::string("/mnt/mmc_ext4/unified-basemap-r7") + ending, "segment " + std::to_string(segment));
    }
  }
  bool old_kept() const {
    return read_file(host("/usr/torvex/Tovrine/unified-basemap-r6.duz")) == old_ &&
           read_file(host("/usr/torvex/Tovrine/unified-basemap-r6.k01")) == "old segment 1" &&
           !present("/usr/torvex/Tovrine/unified-basemap-r7.duz");
  }
  const std::string old_ = with_part(fixture_bytes(), 590843);
};

TEST_F(TovrineUpdate, EveryFileCopiedReplacesTheBasemap) {
  offer({1, 2, 3});
  set_u32("SCSL", 7);
  U_CHART_GENERIC_vSetUpdateProgressObserver(record_progress);
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  EXPECT_EQ(seen_progress(), (std::vector<S32>{25, 50, 75, 100}));
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  EXPECT_EQ(read_file(host("/usr/torvex/Tovrine/unified-basemap-r7.duz")), basemap_);
  EXPECT_EQ(read_file(host("/usr/torvex/Tovrine/unified-basemap-r7.k03")), "segment 3");
  EXPECT_FALSE(present("/usr/torvex/Tovrine/unified-basemap-r6.duz"));
  EXPECT_FALSE(present("/usr/torvex/Tovrine/unified-basemap-r6.k01"));
  EXPECT_FALSE(present("/usr/torvex/Tovrine/unified-basemap-r7.k00"));
  EXPECT_FALSE(present("/usr/torvex/TovrineStaging"));
  // "SCSL" is written again with its value (the chart task reloads on it).
  U32 scsl = 0;
  ASSERT_NE(H_DATABASE_bFetchU32(FOURCC("SCSL"), &scsl, nullptr, nullptr), FALSE);
  EXPECT_EQ(scsl, 7u);
  // The new basemap is the one the map-data check finds.
  EXPECT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  EXPECT_EQ(U_CHART_GENERIC_u32GetTovrineDataCurrentVersionNumber(), 7u);
}

// Segments 01, 02 and 04: four files counted, the copy stops at 03, and the
// old basemap stays.
TEST_F(TovrineUpdate, MissingSegmentKeepsTheOldBasemap) {
  offer({1, 2, 4});
  U_CHART_GENERIC_vSetUpdateProgressObserver(record_progress);
  EXPECT_NE(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  EXPECT_EQ(seen_progress(), (std::vector<S32>{25, 50, 75, 100}));
  EXPECT_TRUE(old_kept());
  EXPECT_FALSE(present("/usr/torvex/Tovrine/unified-basemap-r7.k01"));
  EXPECT_FALSE(present("/usr/torvex/TovrineStaging"));
}

TEST_F(TovrineUpdate, FolderWithoutABasemapKeepsTheOldOne) {
  put("/mnt/mmc_ext4/unified-basemap-r7.duz", with_part(basemap_, 590844));
  EXPECT_NE(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  EXPECT_TRUE(old_kept());
  // Only the update partition is copied from.
  EXPECT_EQ(U_CHART_GENERIC_CopyAllChartFile(const_cast<char*>("/mnt/mmc0/")), 1);
}

// Three files: a step of 33.3…, the progress truncated.
TEST_F(TovrineUpdate, ProgressTruncated) {
  offer({1, 2});
  U_CHART_GENERIC_vSetUpdateProgressObserver(record_progress);
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  EXPECT_EQ(seen_progress(), (std::vector<S32>{33, 66, 100}));
}

// While the update runs the render draws nothing.
TEST_F(TovrineUpdate, RenderSkippedDuringTheUpdate) {
  put("/usr/torvex/Tovrine/unified-basemap-r6.duz", basemap_);
  ASSERT_EQ(U_CHART_GENERIC_bIsChartCardValid_TovrineChartData(), TRUE);
  offer({1});
  static ERRORCODE s_result;
  static S32 s_percentage;
  s_result = 77;
  s_percentage = 9;
  U_CHART_GENERIC_vSetUpdateProgressObserver([](S32 percent) {
    if (percent != 50) return;
    NAV_VIEW_INFO view{};
    BITMAP bitmap{};
    view.pBitmap = &bitmap;
    s_result = U_CHART_GENERIC_vRenderChart_Tovrine(&view, FALSE, &s_percentage);
  });
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  EXPECT_EQ(s_result, 0u);
  EXPECT_EQ(s_percentage, 9);
}

// The card task's child shares no memory with the unit: its progress comes
// across through the shared mapping.
TEST_F(TovrineUpdate, ProgressOfAChildSeenByTheParent) {
  offer({1, 2, 3});
  ASSERT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 0u);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) _exit(static_cast<int>(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/")));
  int status = -1;
  while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
  }
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  EXPECT_EQ(read_file(host("/usr/torvex/Tovrine/unified-basemap-r7.k02")), "segment 2");
}

TEST_F(TovrineUpdate, InitClearsTheProgress) {
  offer({});
  EXPECT_EQ(U_CHART_GENERIC_u32UpdateTovrineEmbeddedData("/mnt/mmc_ext4/"), 0u);
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 100u);
  U_CHART_GENERIC_u32InitUpdateMapdata();
  EXPECT_EQ(U_CHART_GENERIC_u32GetUpdateMapdataPercent(), 0u);
}

// The delete: the engine's files of the embedded folder, and the former
// layout's segments up to the first missing.
TEST_F(TovrineUpdate, DeleteStopsAtTheFirstMissingOldSegment) {
  put("/usr/torvex/Tovrine/notes.txt", "kept");
  for (const char* ending : {".k01", ".k02", ".k03", ".k05"}) put(std::string("/usr/torvex/qvbmwd") + ending, "x");
  put("/usr/torvex/qvbmus.duz", "x");
  EXPECT_EQ(U_CHART_GENERIC_DeleteAllChartFile(), 0);
  EXPECT_FALSE(present("/usr/torvex/Tovrine/unified-basemap-r6.duz"));
  EXPECT_FALSE(present("/usr/torvex/Tovrine/unified-basemap-r6.k01"));
  EXPECT_TRUE(present("/usr/torvex/Tovrine/notes.txt"));
  EXPECT_FALSE(present("/usr/torvex/qvbmwd.k01"));
  EXPECT_FALSE(present("/usr/torvex/qvbmwd.k03"));
  EXPECT_TRUE(present("/usr/torvex/qvbmwd.k05"));
  EXPECT_FALSE(present("/usr/torvex/qvbmus.duz"));
}

}  // namespace
}  // namespace chart_tovrine_source_test
