// The fast map of a coastal view of a chart made at test time by the basemap
// generator: its lines lie on GMT's shorelines, it stops at the first 64th
// vector past its 100 ms on the virtual clock and, continued, draws the same
// picture as without a pause; a chart that cannot be read counts as drawn.
// The chart borders: by "SCMB", dashed, cut to the view's square.
#include <gtest/gtest.h>

#include <cmath>
#include <sstream>
#include <string>
#include <vector>

#include "chart/t_chart_choice.h"
#include "chart/t_chart_convert.h"
#include "choice_env.h"
#include "generator.h"
#include "navdata/nv_math.h"
#include "runtime/lsvc_gen.h"
#include "runtime/h_tick.h"
#include "runtime/svc_clock.h"
#include "support/temp_root.h"
#include "vendorkit/gr_raster.h"

namespace fast_map_test {
namespace {

constexpr SINT kW = 1024, kH = 768;
constexpr COLOR kBackground = 0x0001;
constexpr COLOR kLine = 0xF800;    // kit colour 0
constexpr COLOR kBorder = 0x07E0;  // kit colour 24

// The outer Stockholm archipelago at GSHHG's high resolution.
constexpr double kWest = 18.35, kSouth = 59.30, kEast = 18.85, kNorth = 59.50;
constexpr double kLon = 18.6, kLat = 59.4;

// The region's chart, written once per process (a few seconds).
const std::vector<std::uint8_t>& stockholm() {
  static std::vector<std::uint8_t> bytes;
  if (bytes.empty()) {
    test_support::TempRoot dir(test_support::kFolderOnly);
    const std::string path = dir.path() + "/region.VC2";
    const std::string failure = generator::region(path, kWest, kSouth, kEast, kNorth, "high");
    EXPECT_EQ(failure, "");
    bytes = generator::bytes(path);
  }
  return bytes;
}

// The best step of a map by the chart loading's formula.
S32 best_step(const MAPHEADER2& h) {
  return h.sEnvLim.iMaxOvz + 15 + static_cast<S32>(std::lrint(std::log2(h.fMinField * 0.00026993904776301513)));
}

// The map context the fast map walks, for the read hooks below.
MAPCONTEXT2* s_pMap = nullptr;

// Read doubles: the cache's reads with the virtual clock moved on.
struct CLOCK_PLAN {
  U16 layerCode = 0;   // the layer in which the jump comes
  U32 fromVector = 0;  // at the first read with at least this many vectors taken
  U32 jumpMs = 0;
  U32 everyReads = 0;  // or: a jump of jumpMs every this many reads
  // What happened.
  bool jumped = false;
  U32 vectorsAtJump = 0;
  U32 reads = 0;
};
CLOCK_PLAN s_plan;

void timed_read(UCHAR* buffer, SINT n, CHARTCONTEXT2* ctx) {
  ::ch2_ReadBlock(buffer, n, ctx);
  ++s_plan.reads;
  if (s_plan.everyReads != 0) {
    if (s_plan.reads % s_plan.everyReads == 0) svc_clock::advance_ms(s_plan.jumpMs);
    return;
  }
  if (!s_plan.jumped && s_pMap != nullptr && s_pMap->sLayer.usLayerCode == s_plan.layerCode &&
      T_CHART_u32FastMapLayerVectors() >= s_plan.fromVector) {
    s_plan.jumped = true;
    s_plan.vectorsAtJump = T_CHART_u32FastMapLayerVectors();
    svc_clock::advance_ms(s_plan.jumpMs);
  }
}

const VENDORKIT_HOOKS& timed_readers() {
  static const VENDORKIT_HOOKS table = [] {
    VENDORKIT_HOOKS t = choice_test::cache_readers();
    t.ch2_ReadBlock = timed_read;
    return t;
  }();
  return table;
}

class FastMap : public choice_test::ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) palette_[i] = static_cast<COLOR>(0x100 + i);
    palette_[0] = kLine;
    palette_[24] = kBorder;
    vendor_kit::reset();
    ASSERT_EQ(gr_SetColorPalette(palette_.data()), VENDOR_OK);
    s_plan = CLOCK_PLAN{};
  }
  void TearDown() override {
    s_pMap = nullptr;
    vendor_kit::reset();
    ChoiceTest::TearDown();
  }

  // The chart loaded and the view chosen around the centre at the chart's
  // best step; the view description over a fresh bitmap.
  void view_stockholm() {
    const std::vector<std::uint8_t>& bytes = stockholm();
    ASSERT_GT(bytes.size(), 32u);
    choice_test::LOADED& c = add_chart("STOCKHLM.VC2", bytes, {0}, true);
    ASSERT_EQ(c.directory.iNumOfMaps, 1);
    c.scales[0] = best_step(c.headers[0]);
    // Two steps coarser than the chart: the view takes in the region.
    step_ = c.scales[0] + 2;
    POSITION deg{kLat, kLon};
    ASSERT_EQ(nv_DegrToMeter(&deg, &centre_), NV_OK);
    map_ = MAPCONTEXT2{};
    ASSERT_EQ(
        T_CHART_eChooseView(CHART_FILETYPE_VC2, step_, &centre_, &map_, &view_.ptCenterRel, 6, nullptr, nullptr, FALSE),
        VENDOR_OK);
    fresh_view();
  }
  // The vectors of a layer that reach the view, walked by the kit alone.
  U32 vectors_in_view(U16 code) {
    MAPCONTEXT2 m = map_;
    U32 n = 0;
    MAPDATA2 data;
    for (ERRORCODE e = ch2_GetLayer(&m, TRUE); e == VENDOR_OK; e = ch2_GetLayer(&m, FALSE)) {
      if (m.sLayer.usLayerCode != code) continue;
      while (ch2_GetFeature(&m, 1) == VENDOR_OK) {
        do {
          if (ch2_GetVector(&m, &data) != VENDOR_OK) return n;
          ++n;
        } while (m.sLayer.iState != LAYERSTATE_ENDOF_RECORD2);
      }
    }
    return n;
  }
  void fresh_view() {
    pixels_.assign(static_cast<size_t>(kW * kH), kBackground);
    ASSERT_EQ(gr_InitGC(&view_.GrContext, kW, kH, pixels_.data()), VENDOR_OK);
    gr_ResetRotationContext(&view_.RotContext);
    view_.CenterOffset = POINT{kW / 2, kH / 2};
  }
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }

  // Runs the fast map in the view task (which owns a chart-cache jump
  // buffer): the first call, then continued calls while it stops, at most
  // `calls` in all. The results in order.
  std::vector<ERRORCODE> draw(int calls, BOOLEAN bContinue = FALSE) {
    std::vector<ERRORCODE> results;
    s_pMap = &map_;
    run_in(VIEWTASK, [&] {
      BOOLEAN more = bContinue;
      for (int i = 0; i < calls; ++i) {
        const ERRORCODE e = T_CHART_eRenderFastMap(&map_, &view_, more);
        results.push_back(e);
        if (e != CHART_STOPPED) break;
        more = TRUE;
      }
    });
    return results;
  }

  std::array<COLOR, GR_PALETTE_ENTRIES> palette_{};
  std::vector<COLOR> pixels_;
  MAPCONTEXT2 map_{};
  NAV_VIEW_INFO view_{};
  POINT centre_{};
  S32 step_ = 0;
};

TEST_F(FastMap, ItsLinesLieOnGmtsShorelines) {
  if (!generator::have_gmt())
    GTEST_SKIP() << "gmt is not installed (scripts/deps.sh installs it): nothing to compare with";
  view_stockholm();
  const std::vector<ERRORCODE> results = draw(1);
  ASSERT_EQ(results, std::vector<ERRORCODE>{VENDOR_OK});

  std::ostringstream coast;
  coast.precision(10);
  // In a folder of the test's: GMT leaves its history file where it runs.
  test_support::TempRoot gmt_dir(test_support::kFolderOnly);
  coast << "cd '" << gmt_dir.path() << "' && gmt coast -R" << kWest << '/' << kEast << '/' << kSouth << '/' << kNorth << " -Dh -W -M";
  int status = 0;
  const std::string lines = generator::run(coast.str(), &status);
  ASSERT_EQ(status, 0) << coast.str();
  int points = 0, near = 0;
  std::istringstream ls(lines);
  for (std::string line; std::getline(ls, line);) {
    if (line.empty() || line[0] == '>') continue;
    POSITION p{};
    if (!(std::istringstream(line) >> p.lon >> p.lat)) continue;
    POINT mm{}, rel{};
    ASSERT_EQ(nv_DegrToMeter(&p, &mm), NV_OK);
    // The fast map's pixel rule: view pixel less the view's centre, plus the
    // pane's centre (no rotation here).
    T_CHART_vConvertMMtoRelPixel(&map_, &mm, &rel);
    const S32 x = rel.x - view_.ptCenterRel.x + view_.CenterOffset.x;
    const S32 y = rel.y - view_.ptCenterRel.y + view_.CenterOffset.y;
    if (x < 2 || x >= kW - 2 || y < 2 || y >= kH - 2) continue;
    ++points;
    bool found = false;
    for (S32 dy = -2; dy <= 2 && !found; ++dy) {
      for (S32 dx = -2; dx <= 2 && !found; ++dx) found = at(x + dx, y + dy) == kLine;
    }
    near += found ? 1 : 0;
  }
  RecordProperty("shore_points", points);
  RecordProperty("shore_points_near", near);
  ASSERT_GT(points, 300) << "a coastal view";
  EXPECT_GE(near * 100, points * 95) << near << " of " << points << " shoreline points have a drawn pixel within 2";
  // And the map is not drawn everywhere: most of the pane is untouched.
  int drawn = 0;
  for (COLOR c : pixels_) drawn += c == kLine ? 1 : 0;
  EXPECT_LT(drawn, kW * kH / 4);
}

// The slice stops at the first check (before every 64th vector of a layer)
// that sees more than 100 ms; exactly 100 ms is not more.
TEST_F(FastMap, ASliceEndsAtTheFirst64thVectorPast100Milliseconds) {
  view_stockholm();
  ASSERT_GE(vectors_in_view(61), 256u) << "shorelines enough for four checks";
  const struct {
    U32 jumpMs;
    U32 fromVector;
    bool stops;
  } cases[] = {{101, 10, true}, {100, 10, false}, {101, 64, true}, {101, 130, true}, {1000, 0, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.jumpMs << " ms from vector " << c.fromVector);
    fresh_view();
    s_plan = CLOCK_PLAN{};
    s_plan.layerCode = 61;  // the shorelines: thousands of vectors here
    s_plan.fromVector = c.fromVector;
    s_plan.jumpMs = c.jumpMs;
    VENDORKIT_vSetHooks(&timed_readers());
    const std::vector<ERRORCODE> results = draw(1);
    VENDORKIT_vSetHooks(&choice_test::cache_readers());
    ASSERT_TRUE(s_plan.jumped);
    ASSERT_EQ(results.size(), 1u);
    if (!c.stops) {
      EXPECT_EQ(results[0], VENDOR_OK);
      continue;
    }
    EXPECT_EQ(results[0], CHART_STOPPED);
    EXPECT_EQ(map_.sLayer.usLayerCode, 61);
    const U32 expected = (s_plan.vectorsAtJump + 64) / 64 * 64 - 1;
    EXPECT_EQ(T_CHART_u32FastMapLayerVectors(), expected) << "jump at " << s_plan.vectorsAtJump;
    EXPECT_EQ(H_TICK_u32ReadFreeRunningTimerInMilliSeconds() - T_CHART_u32FastRenderStartTime(), c.jumpMs);
  }
}

TEST_F(FastMap, AContinuedMapEqualsOneDrawnWithoutPause) {
  view_stockholm();
  ASSERT_EQ(draw(1), std::vector<ERRORCODE>{VENDOR_OK});
  const std::vector<COLOR> whole = pixels_;

  // A jump past the budget at every read: a stop at every check.
  map_.sLayer = LAYERCONTEXT2{};
  fresh_view();
  s_plan = CLOCK_PLAN{};
  s_plan.everyReads = 1;
  s_plan.jumpMs = 101;
  VENDORKIT_vSetHooks(&timed_readers());
  const std::vector<ERRORCODE> results = draw(100000);
  VENDORKIT_vSetHooks(&choice_test::cache_readers());
  ASSERT_FALSE(results.empty());
  EXPECT_EQ(results.back(), VENDOR_OK);
  EXPECT_GE(results.size(), 4u) << "slices";
  size_t differ = 0;
  for (size_t i = 0; i < whole.size(); ++i) differ += whole[i] != pixels_[i] ? 1 : 0;
  EXPECT_EQ(differ, 0u);

  // Continued after its end it starts again at the first layer: the same picture.
  fresh_view();
  ASSERT_EQ(draw(1, TRUE), std::vector<ERRORCODE>{VENDOR_OK});
  EXPECT_TRUE(pixels_ == whole);
}

TEST_F(FastMap, AChartThatCannotBeReadCountsAsDrawn) {
  view_stockholm();
  U_CHART_CACHE_vCloseAllChartFiles();
  ASSERT_EQ(draw(1), std::vector<ERRORCODE>{VENDOR_OK});
  int drawn = 0;
  for (COLOR c : pixels_) drawn += c == kLine ? 1 : 0;
  EXPECT_EQ(drawn, 0);
}

// ---- Borders ----

class Borders : public FastMap {
 protected:
  void SetUp() override {
    FastMap::SetUp();
    // A 4 km card map and a 6 km flash map around the view's centre, and a
    // 200 km flash map whose top edge crosses the view 4 km above it.
    card_ = add_chart("CARD.VC2", chart_of({vc2::map_at(48000, 48000, 4000, 4000, 14)}), {14}, true).id;
    flash_ = add_chart("FLASH.VC2", chart_of({vc2::map_at(47000, 47000, 6000, 6000, 14)}), {14}, false).id;
    wide_ = add_chart("WIDE.VC2", chart_of({vc2::map_at(-50000, -146000, 200000, 200000, 14)}), {14}, false).id;
    fresh_view();
    view_.ptOffsetCenterMM = POINT{50000, 50000};
    view_.nPixelsPerMMM = 1 << 16;  // 16 Mercator metres a pixel
    bitmap_.pixels_wide = kW;
    bitmap_.pixels_high = kH;
    view_.pBitmap = &bitmap_;
  }
  static void scmb(U32 v) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("SCMB"), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  // Border pixels on row y from x0 to x1, or on column x from y0 to y1.
  int row(S32 y, S32 x0, S32 x1) const {
    int n = 0;
    for (S32 x = x0; x <= x1; ++x) n += at(x, y) == kBorder ? 1 : 0;
    return n;
  }
  int column(S32 x, S32 y0, S32 y1) const {
    int n = 0;
    for (S32 y = y0; y <= y1; ++y) n += at(x, y) == kBorder ? 1 : 0;
    return n;
  }
  int all() const {
    int n = 0;
    for (COLOR c : pixels_) n += c == kBorder ? 1 : 0;
    return n;
  }
  BITMAP bitmap_{};
  U32 card_ = 0, flash_ = 0, wide_ = 0;
};

TEST_F(Borders, ScmbChoosesWhichMapsAreOutlined) {
  U_CHART_GENERIC_vSetChartSourceVendor();
  // Card map: x 387 to 637, y 259 to 509; flash map: x 325 to 700, y 197 to 572.
  const struct {
    U32 scmb;
    bool card, flash;
  } cases[] = {{0, false, false}, {1, true, false}, {2, true, true}, {3, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "SCMB " << c.scmb);
    fresh_view();
    scmb(c.scmb);
    T_CHART_vRenderMapBorders(&view_);
    EXPECT_EQ(row(509, 395, 629) > 0, c.card) << "card map's top";
    EXPECT_EQ(column(387, 267, 501) > 0, c.card) << "card map's left";
    EXPECT_EQ(row(572, 333, 692) > 0, c.flash) << "flash map's top";
    EXPECT_EQ(column(700, 205, 564) > 0, c.flash) << "flash map's right";
    EXPECT_EQ(row(634, 0, 300) > 0, c.flash) << "the wide map's top, 4 km up, across the view";
  }
}

// Only the charts the user's chart choice lets the unit use are outlined:
// the card's fishing chip and the flash's own charts by "SCSL" and "SNSC".
TEST_F(Borders, TheUsersChartChoiceDecidesWhichChartsAreOutlined) {
  U_CHART_GENERIC_vSetChartSourceVendor();
  scmb(2);
  t_chart::s_eMapPickerFileType[card_] = CHART_SELECT_FISHINGCHIP;
  t_chart::s_eMapPickerFileType[flash_] = CHART_SELECT_INTERNAL;
  t_chart::s_eMapPickerFileType[wide_] = CHART_SELECT_INTERNAL;
  const struct {
    const char* what;
    U32 picker;
    BOOLEAN fishingOnly;
    bool card, flash;
  } cases[] = {
      {"automatic", CHART_SELECT_AUTO, FALSE, true, true},
      {"the unit's own charts", CHART_SELECT_INTERNAL, FALSE, false, true},
      {"vendor charts without fishing chips", CHART_SELECT_VENDOR, FALSE, false, true},
      {"fishing chips only", CHART_SELECT_VENDOR, TRUE, true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    fresh_view();
    t_chart::s_MapPicker = c.picker;
    H_DATABASE_bUpdateEverythingBoolean(FOURCC("SNSC"), c.fishingOnly, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
    T_CHART_vRenderMapBorders(&view_);
    EXPECT_EQ(row(509, 395, 629) > 0, c.card) << "card map's top";
    EXPECT_EQ(row(572, 333, 692) > 0, c.flash) << "flash map's top";
    EXPECT_EQ(row(634, 0, 300) > 0, c.flash) << "the wide map's top";
  }
}

TEST_F(Borders, EdgesAreDashedAndCutToTheViewsSquare) {
  U_CHART_GENERIC_vSetChartSourceVendor();
  scmb(2);
  T_CHART_vRenderMapBorders(&view_);
  // The card map's top edge: 251 pixels long, dashed.
  const int top = row(509, 387, 637);
  EXPECT_GT(top, 60);
  EXPECT_LT(top, 240) << "gaps between the dashes";
  // The wide map's top edge runs across the whole pane (cut to +-lim, then
  // to the bitmap); its other edges lie beyond the square and are not drawn.
  EXPECT_GT(row(634, 0, 300), 100);
  EXPECT_GT(row(634, 723, 1023), 100);
  EXPECT_EQ(column(0, 0, 600), 0) << "the wide map's left edge is 6250 pixels to the left";
  EXPECT_EQ(row(0, 0, kW - 1), 0) << "and its bottom 12250 pixels down";
}

TEST_F(Borders, NothingForOtherSourcesOrWithoutScale) {
  scmb(2);
  T_CHART_vRenderMapBorders(&view_);
  EXPECT_EQ(all(), 0) << "in-house source";
  U_CHART_GENERIC_vSetChartSourceVendor();
  view_.nPixelsPerMMM = 0;
  T_CHART_vRenderMapBorders(&view_);
  EXPECT_EQ(all(), 0);
  view_.nPixelsPerMMM = 1 << 16;
  T_CHART_vRenderMapBorders(&view_);
  EXPECT_GT(all(), 0);
}

}  // namespace
}  // namespace fast_map_test
