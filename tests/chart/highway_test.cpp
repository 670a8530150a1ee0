// The bird's-eye view: its parameters, the visibility tests and projection,
// the visible intervals of the grid, the sky, the custom colour, the saved
// picture, the land and navigation-aid passes over charts on the card
// (across the date line too), the tile borders and the 3-D overlay.
#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <string>
#include <vector>

#include "chart/chart_hooks.h"
#include "chart/t_chart_highway.h"
#include "chart/t_chart_highway_inner.h"
#include "chart/t_chart_images.h"
#include "chart/t_chart_state.h"
#include "choice_env.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "runtime/h_database.h"
#include "support/chart_hook_double.h"
#include "ui/t_display.h"
#include "unit/t_info.h"
#include "vendorkit/gr_graphics.h"
#include "vendorkit/pl_navaids.h"
#include "vendorkit/vendor_kit.h"

namespace highway_test {
namespace {

constexpr S32 kW = SCREEN_PIXELS_WIDE, kH = SCREEN_PIXELS_HIGH;
constexpr COLOR kBackground = 0x0821;
constexpr COLOR kBlank = 0x1863;
constexpr S32 kScale = 18;
constexpr S32 kE = 1 << (kScale - 6);  // the eye offset at the test scale
// Map pixels of 4 Mercator metres (best step 16), the boat in the middle.
constexpr S32 kPixelMetres = 4;
constexpr S32 kHalfMap = 200000;

std::atomic<int> g_overlays{0};
std::atomic<int> g_compasses{0};
std::atomic<int> g_lines3d{0};

FOURCHARID id_of(const char* id) { return MAKE_FOURCHARID(id[0], id[1], id[2], id[3]); }
void put_u32(const char* id, U32 value, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingU32(id_of(id), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
void put_s32(const char* id, S32 value, DATA_TYPE type = D_UNKNOWN) {
  H_DATABASE_bUpdateEverythingS32(id_of(id), value, P_NORMAL, type, nullptr, DB_NEVER_EXPIRES);
}
S32 item_s32(const char* id) {
  S32 v = -1;
  EXPECT_NE(H_DATABASE_bFetchS32(id_of(id), &v, nullptr, nullptr), FALSE) << id;
  return v;
}

// A rotation context of the heading.
GP_ROTCONTEXT turned(double degrees) {
  GP_ROTCONTEXT rc{};
  gr_ResetRotationContext(&rc);
  gr_SetRotationAngle(&rc, degrees);
  return rc;
}

class Highway : public choice_test::ChoiceTest {
 protected:
  void SetUp() override {
    ChoiceTest::SetUp();
    saved_colours_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + COLOR_TABLE_ENTRIES);
    gCOLOR_pcolColorTable[T_CHART_HIGHWAY_BACKGROUND] = kBackground;
    gCOLOR_pcolColorTable[T_CHART_HIGHWAY_BLANK] = kBlank;
    // Every kit colour its own RGB565 value: the palette is the colour
    // table's entries from 148 on, read live (the custom colour included).
    for (U32 i = 0; i < GR_PALETTE_ENTRIES; ++i) gCOLOR_pcolColorTable[148 + i] = static_cast<COLOR>(0x4000 + 3 * i);
    vendor_kit::reset();
    ASSERT_EQ(gr_SetColorPalette(gCOLOR_pcolColorTable + 148), VENDOR_OK);
    ASSERT_EQ(plt_InstallPatternsAndBitmaps(), VENDOR_OK);
    charts_available_ = t_chart::s_bChartsAvailable.load();
    t_chart::s_bChartsAvailable.store(FALSE);
    T_CHART_vResetHighwayView();
    s_stateMain.bInvalidateSavedBitmap.store(FALSE);
    g_overlays = 0;
    g_compasses = 0;
    g_lines3d = 0;
    hooks_.fresh();
    hooks_.table.T_NAV_vDrawHighwayOverlay = [](NAV_VIEW_INFO*) { ++g_overlays; };
    hooks_.table.T_NAV_vDrawHighwayCompass = [](NAV_VIEW_INFO*) { ++g_compasses; };
    hooks_.install();
    gps(kBoat, 0.0f);
    put_s32("SNBS", kScale);
    pixels_.assign(static_cast<size_t>(kW * kH / 2), 0);
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, pixels_.data());
    spec_ = WINDOW_SPECIFICATION{};
    spec_.currentLayer = BIRDS_EYE_VIEW_PRIORITY;
    spec_.activeWindow = SPLIT_FULL_WINDOW;
    spec_.drawWindowType = SPLIT_FULL_WINDOW;
    spec_.drawWindow = WINDOW_LOCATION{0, kH - 1, kW - 1, 0};
  }
  void TearDown() override {
    hooks_.uninstall();
    T_CHART_vResetHighwayView();
    s_stateMain.bInvalidateSavedBitmap.store(FALSE);
    s_stateMain.eSavedBitmapState = SBS_NONE;
    t_chart::s_bChartsAvailable.store(charts_available_);
    std::copy(saved_colours_.begin(), saved_colours_.end(), gCOLOR_pcolColorTable);
    vendor_kit::reset();
    ChoiceTest::TearDown();
  }

  static void gps(POINT at, float heading) {
    H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), 1, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), at.y, P_NORMAL);
    H_DATABASE_bUpdateValueS32(FOURCC("ILON"), at.x, P_NORMAL);
    H_DATABASE_bUpdateValueFloat(FOURCC("IHDG"), heading, P_NORMAL);
  }
  // The pane's pixel at (x, y), y up.
  COLOR at(S32 x, S32 y) const {
    const COLOR* p = reinterpret_cast<const COLOR*>(bitmap_.pBuffer);
    const S32 row = bitmap_.pixels_high_full_screen - 1 - y;
    return p[static_cast<size_t>(row) * bitmap_.__u32PixelWidthOfBuffer + static_cast<size_t>(x)];
  }
  // A pixel of colour c within 2 pixels of p (a grid line may cross p).
  bool near(POINT p, COLOR c) const {
    for (S32 dy = -2; dy <= 2; ++dy) {
      for (S32 dx = -2; dx <= 2; ++dx) {
        if (at(p.x + dx, p.y + dy) == c) return true;
      }
    }
    return false;
  }
  void clear(COLOR c) {
    COLOR* p = reinterpret_cast<COLOR*>(bitmap_.pBuffer);
    std::fill(p, p + static_cast<size_t>(kW) * kH, c);
  }
  // Pixels of colour c in the whole pane.
  int count(COLOR c) const {
    int n = 0;
    for (S32 y = 0; y < kH; ++y) {
      for (S32 x = 0; x < kW; ++x) n += at(x, y) == c ? 1 : 0;
    }
    return n;
  }
  void draw() {
    run_in(VIEWTASK, [&] { T_CHART_vDrawHighwayView(&bitmap_, &spec_); });
  }
  // A view description of the whole pane at the test scale, heading up.
  NAV_VIEW_INFO view(double heading = 0.0) {
    NAV_VIEW_INFO nvi{};
    nvi.pBitmap = &bitmap_;
    nvi.nChartScale = kScale;
    nvi.ptCenterMM = nvi.ptOffsetCenterMM = nvi.ptBoatMM = kBoat;
    nvi.RotContext = turned(heading);
    gr_InitGC(&nvi.GrContext, kW, kH, reinterpret_cast<COLOR*>(bitmap_.pBuffer));
    gr_SetClipArea(&nvi.GrContext, 0, 0, kW, kH);
    T_CHART_vCalculateHighwayParameters(&nvi, 0, kW - 1, BIRDS_EYE_VIEW_PRIORITY);
    nvi.nHorizonMM = 4 * nvi.nEyeOffsetMM;
    return nvi;
  }
  static COLOR kit(U32 colour) {
    COLOR rgb = 0;
    EXPECT_EQ(gr_ResolveColor(colour, &rgb), VENDOR_OK) << colour;
    return rgb;
  }

  // A chart around the boat: map pixels of 4 m from (boat - 200 km); land
  // (layer 62) a box of rel x in [x0, x1], y in [y0, y1] Mercator metres,
  // its outline (layer 61), and aids (layer 88) at the given places.
  struct AID {
    POINT rel;
    U16 object;
  };
  void chart_around(POINT boat, S32 x0, S32 y0, S32 x1, S32 y1, const std::vector<AID>& aids) {
    auto px = [](S32 rel) { return (rel + kHalfMap) / kPixelMetres; };
    vc2::Vector ring;
    ring.points = {{px(x0), px(y0)}, {px(x1), px(y0)}, {px(x1), px(y1)}, {px(x0), px(y1)}, {px(x0), px(y0)}};
    chart_of_ring(boat, ring, aids);
  }
  void chart_of_ring(POINT boat, const vc2::Vector& ring, const std::vector<AID>& aids,
                     const std::string& name = "HIGHWAY.VC2") {
    vc2::Map m = vc2::map_at(boat.x - kHalfMap, boat.y - kHalfMap, 2 * kHalfMap / kPixelMetres,
                             2 * kHalfMap / kPixelMetres, 16);
    auto px = [](S32 rel) { return (rel + kHalfMap) / kPixelMetres; };
    vc2::Layer land;
    land.code = 62;
    land.colour = 26;
    land.features.push_back(vc2::Feature{{ring}});
    vc2::Layer shore;
    shore.code = 61;
    shore.colour = 27;
    shore.features.push_back(vc2::Feature{{ring}});
    vc2::Layer navaids;
    navaids.code = CH2_LAYER_NAVAIDS;
    navaids.colour = 0;
    for (const AID& a : aids) {
      vc2::Vector point;
      point.points = {{px(a.rel.x), px(a.rel.y)}};
      navaids.features.push_back(vc2::Feature{{point}, a.object});
    }
    m.layers = {land, shore};
    if (!aids.empty()) m.layers.push_back(navaids);
    vc2::Chart chart;
    chart.maps.push_back(m);
    add_chart(name, vc2::write(chart), {16}, true);
    t_chart::s_bChartsAvailable.store(TRUE);
  }

  static constexpr POINT kBoat{1000000, 6000000};
  test_support::ChartHookDouble hooks_;
  std::vector<COLOR> saved_colours_;
  BOOLEAN charts_available_ = FALSE;
  std::vector<U32> pixels_;
  BITMAP bitmap_{};
  WINDOW_SPECIFICATION spec_{};
};

// ---- Parameters ----

// Without a data bar the bird's-eye view's centre is (400, 551) and the
// factor 14, so E·P = 14·2^26 at every scale; the five items are written.
TEST_F(Highway, ParametersWithoutDataBarKeepEyeTimesPixelsAtEveryScale) {
  for (S32 scale = CHART_SCALE_FINEST; scale <= CHART_SCALE_COARSEST; ++scale) {
    NAV_VIEW_INFO nvi{};
    nvi.nChartScale = scale;
    T_CHART_vCalculateHighwayParameters(&nvi, 0, 799, BIRDS_EYE_VIEW_PRIORITY);
    EXPECT_EQ(nvi.CenterOffset.x, 400) << scale;
    EXPECT_EQ(nvi.CenterOffset.y, 551) << scale;
    EXPECT_EQ(nvi.nEyeOffsetMM, 1 << (scale - 6)) << scale;
    EXPECT_EQ(nvi.nPixelsPerMMM, 14 << (32 - scale)) << scale;
    EXPECT_EQ(S64{nvi.nEyeOffsetMM} * nvi.nPixelsPerMMM, S64{14} << 26) << scale;
    EXPECT_EQ(item_s32("IBCX"), 400);
    EXPECT_EQ(item_s32("IBCY"), 551);
    EXPECT_EQ(item_s32("IBEO"), nvi.nEyeOffsetMM);
    EXPECT_EQ(item_s32("IBPM"), nvi.nPixelsPerMMM);
    EXPECT_EQ(item_s32("IBCR"), 799);
  }
  // Another view takes the middle of its clip edges.
  NAV_VIEW_INFO nvi{};
  nvi.nChartScale = kScale;
  T_CHART_vCalculateHighwayParameters(&nvi, 0, 399, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(nvi.CenterOffset.x, 199);
  EXPECT_EQ(item_s32("IBCR"), 399);
}

// With the data bar (W = 160): centre x 496 (other views the middle right of
// 160), y 455, factor 11.
TEST_F(Highway, ParametersWithDataBarMoveTheCentreAndTakeFactorEleven) {
  put_s32("CVEW", 10, D_SIGNED32);
  put_u32("SDBO", DATA_BOXES_ON, D_FCID);
  put_u32("BDEP", FOURCC("IDEP"), D_FCID);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IDEP"), 3.0f, P_NORMAL, D_DEPTH, nullptr, DB_NEVER_EXPIRES);
  put_u32("SIS1", FOURCC("BDEP"), D_FCID);
  ASSERT_EQ(T_INFO_u32XOrigin(), 160u);
  NAV_VIEW_INFO nvi{};
  nvi.nChartScale = kScale;
  T_CHART_vCalculateHighwayParameters(&nvi, 0, 799, BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(nvi.CenterOffset.x, 496);
  EXPECT_EQ(nvi.CenterOffset.y, 455);
  EXPECT_EQ(nvi.nPixelsPerMMM, 11 << (32 - kScale));
  EXPECT_EQ(item_s32("IBCX"), 496);
  EXPECT_EQ(item_s32("IBCY"), 455);
  EXPECT_EQ(item_s32("IBPM"), 11 << (32 - kScale));
  T_CHART_vCalculateHighwayParameters(&nvi, 100, 599, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(nvi.CenterOffset.x, 160 + (599 - 160) / 2);
  T_CHART_vCalculateHighwayParameters(&nvi, 200, 599, CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(nvi.CenterOffset.x, 200 + (599 - 200) / 2);
}

// The two formulas at the ends of their exponents.
TEST_F(Highway, FormulasGiveZeroOutsideTheirShifts) {
  struct Case {
    S32 scale;
    S32 eye;
    S32 pixels;
  };
  const Case cases[] = {
      {5, 0, 14 << 27},  {6, 1, 14 << 26},           {7, 2, 14 << 25},       {25, 1 << 19, 14 << 7},
      {32, 1 << 26, 14}, {33, 1 << 27, 0},           {37, static_cast<S32>(0x80000000u), 0},  {38, 0, 0},
      {0, 0, 0},         {1, 0, static_cast<S32>(14u << 31)},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_nCalculateHighwayEyeOffsetMM(c.scale), c.eye) << c.scale;
    EXPECT_EQ(T_CHART_nCalculateHighwayPixelsPerMMM(c.scale), c.pixels) << c.scale;
  }
}

// ---- Visibility and projection ----

// The four tests on their bounds and one beyond, heading up (no turn).
TEST_F(Highway, VisibleRegionHoldsOnEachBoundAndNotOneBeyond) {
  NAV_VIEW_INFO nvi = view();
  ASSERT_EQ(nvi.nEyeOffsetMM, kE);
  struct Case {
    POINT rel;
    bool visible;
    const char* what;
  };
  const Case cases[] = {
      {{kE / 2, 0}, true, "2x' - y' = E"},
      {{kE / 2 + 1, 0}, false, "right of the right edge"},
      {{kE, kE}, true, "on the right edge ahead"},
      {{-kE / 2, 0}, true, "2x' + y' = -E"},
      {{-kE / 2 - 1, 0}, false, "left of the left edge"},
      {{0, -kE / 2}, true, "2y' = -E"},
      {{0, -kE / 2 - 1}, false, "behind the near plane"},
      {{0, 4 * kE}, true, "on the range circle"},
      {{0, 4 * kE + 1}, false, "beyond the range circle"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_HIGHWAY_bVisible(&nvi, c.rel) != FALSE, c.visible) << c.what;
  }
  // Turned by 90 degrees, ahead is east.
  NAV_VIEW_INFO east = view(90.0);
  EXPECT_NE(T_CHART_HIGHWAY_bVisible(&east, POINT{2 * kE, 0}), FALSE);
  EXPECT_EQ(T_CHART_HIGHWAY_bVisible(&east, POINT{0, 2 * kE}), FALSE);
}

// A point at or behind the eye projects to (0, 0) and a segment there is not
// drawn; the centre lies E/2 x P below the projection centre.
TEST_F(Highway, PointsBehindTheEyeProjectToTheOriginAndAreNotDrawn) {
  NAV_VIEW_INFO nvi = view();
  for (S32 y : {-kE, -kE - 1, -5 * kE}) {
    POINT p{0, y};
    T_CHART_HIGHWAY_vProject(&nvi, &p);
    EXPECT_EQ(p.x, 0) << y;
    EXPECT_EQ(p.y, 0) << y;
  }
  POINT centre{0, 0};
  T_CHART_HIGHWAY_vProject(&nvi, &centre);
  EXPECT_EQ(centre.x, 400);
  EXPECT_EQ(centre.y, 551 - 448);
  clear(0);
  gr_SetColor(&nvi.GrContext, GR_DIRECT_COLOR | 0xFFFF);
  const POINT behind[] = {{0, -kE}, {10, -kE - 50}, {-30, -2 * kE}};
  T_CHART_HIGHWAY_vPolyline(&nvi, behind, 3);
  EXPECT_EQ(count(0xFFFF), 0);
  EXPECT_EQ(at(0, 0), 0);
}

// The polyline walk: a segment wholly beyond one edge draws nothing; one
// from inside to beyond the range circle stops at the circle.
TEST_F(Highway, PolylineWalkDrawsOnlyWhatTheViewShows) {
  NAV_VIEW_INFO nvi = view();
  gr_SetColor(&nvi.GrContext, GR_DIRECT_COLOR | 0xFFFF);
  clear(0);
  const POINT right[] = {{3 * kE, 0}, {4 * kE, 2 * kE}};
  T_CHART_HIGHWAY_vPolyline(&nvi, right, 2);
  EXPECT_EQ(count(0xFFFF), 0);
  const POINT ahead[] = {{0, 0}, {0, 10 * kE}};
  T_CHART_HIGHWAY_vPolyline(&nvi, ahead, 2);
  POINT horizon{0, 4 * kE};
  T_CHART_HIGHWAY_vProject(&nvi, &horizon);
  S32 top = -1;
  for (S32 y = 0; y < kH; ++y) {
    if (at(400, y) == 0xFFFF) top = y;
  }
  EXPECT_GE(top, horizon.y - 1);
  EXPECT_LE(top, horizon.y + 1);
  EXPECT_EQ(at(400, 103), 0xFFFF);  // the centre
}

// ---- Visible intervals ----

// A grid line farther than 4E has no interval; the interval's ends are
// visible a little inside and not a little outside, at many headings.
TEST_F(Highway, VisibleIntervalsMatchTheVisibilityTests) {
  for (double heading : {0.0, 30.0, 45.0, 90.0, 135.0, 180.0, 250.0, 315.0}) {
    NAV_VIEW_INFO nvi = view(heading);
    GP_ROTCONTEXT rc = nvi.RotContext;
    S32 lo = 0, hi = 0;
    EXPECT_EQ(T_CHART_bPerspectiveLimitsX(4 * kE + 1, &lo, &hi, &rc, kE), FALSE) << heading;
    EXPECT_EQ(T_CHART_bPerspectiveLimitsY(-4 * kE - 1, &lo, &hi, &rc, kE), FALSE) << heading;
    EXPECT_EQ(T_CHART_bPerspectiveLimitsX(4 * kE, &lo, &hi, &rc, kE), FALSE) << heading;
    for (S32 q : {-kE / 2, 0, kE, 3 * kE, -3 * kE}) {
      if (T_CHART_bPerspectiveLimitsX(q, &lo, &hi, &rc, kE) != FALSE) {
        EXPECT_NE(T_CHART_HIGHWAY_bVisible(&nvi, POINT{lo + 4, q}), FALSE) << heading << " y " << q;
        EXPECT_NE(T_CHART_HIGHWAY_bVisible(&nvi, POINT{hi - 4, q}), FALSE) << heading << " y " << q;
        EXPECT_EQ(T_CHART_HIGHWAY_bVisible(&nvi, POINT{lo - 4, q}), FALSE) << heading << " y " << q;
        EXPECT_EQ(T_CHART_HIGHWAY_bVisible(&nvi, POINT{hi + 4, q}), FALSE) << heading << " y " << q;
      }
      if (T_CHART_bPerspectiveLimitsY(q, &lo, &hi, &rc, kE) != FALSE) {
        EXPECT_NE(T_CHART_HIGHWAY_bVisible(&nvi, POINT{q, lo + 4}), FALSE) << heading << " x " << q;
        EXPECT_NE(T_CHART_HIGHWAY_bVisible(&nvi, POINT{q, hi - 4}), FALSE) << heading << " x " << q;
        EXPECT_EQ(T_CHART_HIGHWAY_bVisible(&nvi, POINT{q, lo - 4}), FALSE) << heading << " x " << q;
        EXPECT_EQ(T_CHART_HIGHWAY_bVisible(&nvi, POINT{q, hi + 4}), FALSE) << heading << " x " << q;
      }
    }
  }
  // Heading up, the line y = 0 runs between the side edges at +-E/2.
  GP_ROTCONTEXT up = turned(0.0);
  S32 lo = 0, hi = 0;
  ASSERT_NE(T_CHART_bPerspectiveLimitsX(0, &lo, &hi, &up, kE), FALSE);
  EXPECT_EQ(lo, -kE / 2);
  EXPECT_EQ(hi, kE / 2);
  // The line x = 0 from the near plane to the range circle.
  ASSERT_NE(T_CHART_bPerspectiveLimitsY(0, &lo, &hi, &up, kE), FALSE);
  EXPECT_EQ(lo, -kE / 2);
  EXPECT_EQ(hi, 4 * kE);
}

// ---- Grid ----

TEST_F(Highway, GridColourByWholeDegreeWholeMinuteAndOther) {
  struct Case {
    double v;
    U32 highway;
    U32 overlay;
  };
  const Case cases[] = {
      {59.0, 16, 0}, {-59.0, 16, 0}, {59.5, 17, 1}, {-12.25, 17, 1}, {59.5 + 1.0 / 240, 18, 2}, {0.1 / 60, 18, 2},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(T_CHART_LatLonLineColor(c.v, FALSE), c.highway) << c.v;
    EXPECT_EQ(T_CHART_LatLonLineColor(c.v, TRUE), c.overlay) << c.v;
  }
}

// A bird's-eye scale outside 8 to 25 draws no grid; inside it draws lines.
TEST_F(Highway, GridOnlyForScalesOfTheSpacingTable) {
  struct Case {
    S32 scale;
    bool drawn;
  };
  const Case cases[] = {{7, false}, {8, true}, {18, true}, {25, true}, {26, false}};
  for (const Case& c : cases) {
    NAV_VIEW_INFO nvi = view();
    nvi.nChartScale = c.scale;
    T_CHART_vCalculateHighwayParameters(&nvi, 0, kW - 1, BIRDS_EYE_VIEW_PRIORITY);
    clear(0);
    T_CHART_vRenderPerspectiveLatLonLines(&nvi);
    EXPECT_EQ(count(0) < kW * kH, c.drawn) << c.scale;
  }
}

// ---- Sky ----

// Rows 375 to 384 leave an opening of 2w - 2 pixels around the centre; the
// row with half-width 172 (383) opens wider than the row below it; the rows
// from 385 are sky across the pane, row 374 none.
TEST_F(Highway, SkyOpeningFollowsTheStepTable) {
  NAV_VIEW_INFO nvi = view();
  clear(0);
  T_CHART_vDrawHighwaySky(&nvi, &bitmap_, BIRDS_EYE_VIEW_PRIORITY);
  auto opening = [&](S32 y) {
    int n = 0;
    for (S32 x = 0; x < kW; ++x) n += at(x, y) != T_CHART_HIGHWAY_SKY ? 1 : 0;
    return n;
  };
  for (size_t i = 0; i < au32SkyStepX.size(); ++i) {
    const S32 y = 375 + static_cast<S32>(i);
    EXPECT_EQ(opening(y), 2 * static_cast<int>(au32SkyStepX[i]) - 2) << y;
    EXPECT_EQ(at(400 - static_cast<S32>(au32SkyStepX[i]), y), T_CHART_HIGHWAY_SKY) << y;
    EXPECT_EQ(at(400 - static_cast<S32>(au32SkyStepX[i]) + 1, y), 0) << y;
  }
  EXPECT_GT(opening(383), opening(382));
  EXPECT_EQ(opening(374), kW);
  for (S32 y : {385, 430, 479}) EXPECT_EQ(opening(y), 0) << y;
}

// ---- Custom colour ----

// The black table for the black palettes (2 and 3), else the white one; no
// palette item counts as the first.
TEST_F(Highway, CustomColourTakesTheBlackTableForTheBlackPalettes) {
  struct Case {
    int palette;  // -1: no item
    COLOR index4;
    COLOR index6;
  };
  const Case cases[] = {
      {-1, 0xC5F7, 0xFFFF}, {PALETTE1, 0xC5F7, 0xFFFF}, {PALETTE2, 0xFFF5, 0x0000},
      {PALETTE3, 0xFFF5, 0x0000}, {PALETTE4, 0xC5F7, 0xFFFF},
  };
  for (const Case& c : cases) {
    H_DATABASE_vDeleteEntry(FOURCC("SPAL"));
    if (c.palette >= 0) put_u32("SPAL", static_cast<U32>(c.palette));
    T_CHART_vSetDirarovaHighwayViewCustomColor(4);
    EXPECT_EQ(gCOLOR_pcolColorTable[179], c.index4) << c.palette;
    T_CHART_vSetDirarovaHighwayViewCustomColor(6);
    EXPECT_EQ(gCOLOR_pcolColorTable[179], c.index6) << c.palette;
  }
}

// ---- The view and its saved picture ----

// A view that cannot be drawn fills the pane with entry 100 and nothing else.
TEST_F(Highway, ViewWithoutScaleOrFixIsBlank) {
  H_DATABASE_vDeleteEntry(FOURCC("SNBS"));
  clear(0);
  draw();
  EXPECT_EQ(count(kBlank), kW * kH);
  EXPECT_EQ(g_overlays.load(), 0);
}

// The saved picture is reused for a heading change below 0.0001 degree and
// a moved chart offset alone; a larger turn, a new scale or a new view
// render afresh. The overlays are drawn on every call.
TEST_F(Highway, SavedPictureReusedOnlyForTheSameScaleCentreAndHeading) {
  gps(kBoat, 10.0f);
  draw();
  ASSERT_GT(count(kBackground), 0);
  struct Case {
    const char* what;
    float heading;
    S32 scale;
    S32 offset;
    LAYER_ID view;
    bool rendered;
  };
  const Case cases[] = {
      {"same", 10.0f, kScale, 0, BIRDS_EYE_VIEW_PRIORITY, false},
      {"turn 0.00005", 10.00005f, kScale, 0, BIRDS_EYE_VIEW_PRIORITY, false},
      {"chart offset", 10.0f, kScale, 500, BIRDS_EYE_VIEW_PRIORITY, false},
      {"turn 0.001", 10.001f, kScale, 0, BIRDS_EYE_VIEW_PRIORITY, true},
      {"scale", 10.001f, kScale + 1, 0, BIRDS_EYE_VIEW_PRIORITY, true},
      {"view", 10.001f, kScale + 1, 0, NO_INFO_BIRDS_EYE_VIEW_PRIORITY, true},
  };
  COLOR background = kBackground;
  int calls = 1;
  for (const Case& c : cases) {
    background = static_cast<COLOR>(background + 0x0020);
    gCOLOR_pcolColorTable[T_CHART_HIGHWAY_BACKGROUND] = background;
    gps(kBoat, c.heading);
    put_s32("SNBS", c.scale);
    put_s32("SCON", c.offset);
    put_s32("SCOT", 0);
    spec_.currentLayer = c.view;
    clear(0);
    draw();
    ++calls;
    EXPECT_EQ(count(background) > 0, c.rendered) << c.what;
    EXPECT_EQ(count(0), 0) << c.what;
    EXPECT_EQ(g_overlays.load(), calls) << c.what;
    EXPECT_EQ(g_compasses.load(), calls) << c.what;
  }
}

// ---- Chart passes ----

// Land ahead is filled in the land colour with its outline; the ground in
// front of it keeps the background; a red lateral buoy on it gets its
// symbol, a buoy behind the eye none.
TEST_F(Highway, LandAndNavigationAidsAheadAreDrawnInPerspective) {
  chart_around(kBoat, -kE / 2, kE / 4, kE / 2, kE,
               {{{0, 500}, static_cast<U16>(CH2_OBJ_BUOY_LATERAL | (CH2_COLOUR_RED << 8))},
                {{0, -2 * kE}, static_cast<U16>(CH2_OBJ_BUOY_LATERAL | (CH2_COLOUR_RED << 8))}});
  put_u32("SCSN", 1);
  draw();
  POINT mid{0, (kE / 4 + kE) / 2};
  NAV_VIEW_INFO nvi = view();
  T_CHART_HIGHWAY_vProject(&nvi, &mid);
  EXPECT_TRUE(near(mid, kit(26)));
  EXPECT_TRUE(near(POINT{400, 110}, kBackground));  // just ahead of the centre
  // The outline: the near edge's row is drawn in the line colour.
  POINT near{0, kE / 4};
  T_CHART_HIGHWAY_vProject(&nvi, &near);
  bool outline = false;
  for (S32 dy = -1; dy <= 1; ++dy) outline = outline || at(near.x, near.y + dy) == kit(27);
  EXPECT_TRUE(outline);
  // The buoy: the can's body left of its pivot.
  POINT buoy{0, 500};
  T_CHART_HIGHWAY_vProject(&nvi, &buoy);
  EXPECT_EQ(at(buoy.x - 1, buoy.y + 4), kit(3));
  // The one behind the eye would be drawn at (0, 0).
  for (S32 y = 0; y < 16; ++y) {
    for (S32 x = 0; x < 16; ++x) EXPECT_NE(at(x, y), kit(3)) << x << " " << y;
  }
}

// A land ring longer than one vector (the kit hands it out in pieces of 64
// points) fills as one ring: inside in every direction is land, just outside
// is not; also where the ring runs beyond the view's side and is clipped.
TEST_F(Highway, LandRingOfManyPiecesFillsAsOneRing) {
  struct Case {
    POINT centre;
    double r;
    std::vector<POINT> in, out;
  };
  const Case cases[] = {
      {{0, kE}, kE / 2.0, {{0, kE}, {kE / 3, kE}, {-kE / 3, kE}, {0, kE + kE / 3}, {0, kE - kE / 3}},
       {{kE / 3 * 2, kE}, {-kE / 3 * 2, kE}, {0, kE / 3}}},
      {{5 * kE / 2, kE}, 2.0 * kE, {{4 * kE / 5, 3 * kE / 2}, {4 * kE / 5, kE}, {kE, 3 * kE / 2}},
       {{-3 * kE / 10, kE}, {0, kE / 4}, {2 * kE / 5, kE}}},
  };
  int index = 0;
  for (const Case& c : cases) {
    vc2::Vector ring;
    for (int i = 0; i <= 300; ++i) {
      const double a = 2.0 * 3.141592653589793 * (i % 300) / 300.0;
      ring.points.emplace_back((static_cast<S32>(c.centre.x + c.r * std::cos(a)) + kHalfMap) / kPixelMetres,
                               (static_cast<S32>(c.centre.y + c.r * std::sin(a)) + kHalfMap) / kPixelMetres);
    }
    // The previous case's chart leaves the chart choice.
    if (!charts_.empty()) t_chart::s_MapDirectory[charts_.back().id] = nullptr;
    chart_of_ring(kBoat, ring, {}, "RING" + std::to_string(index++) + ".VC2");
    T_CHART_vResetHighwayView();
    s_stateMain.bInvalidateSavedBitmap.store(TRUE);
    draw();
    NAV_VIEW_INFO nvi = view();
    for (POINT p : c.in) {
      ASSERT_NE(T_CHART_HIGHWAY_bVisible(&nvi, p), FALSE);
      T_CHART_HIGHWAY_vProject(&nvi, &p);
      EXPECT_TRUE(near(p, kit(26))) << index << ": " << p.x << " " << p.y;
    }
    for (POINT p : c.out) {
      ASSERT_NE(T_CHART_HIGHWAY_bVisible(&nvi, p), FALSE);
      T_CHART_HIGHWAY_vProject(&nvi, &p);
      EXPECT_FALSE(near(p, kit(26))) << index << ": " << p.x << " " << p.y;
    }
  }
}

// A land polygon across +-180 degrees is wrapped into the centre's frame
// before it is clipped: heading east from just west of the line, the land
// east of it shows.
TEST_F(Highway, LandAcrossTheDateLineIsWrappedBeforeClipping) {
  const POINT boat{MERCATOR_HALF_TURN - 1024, 6000000};
  gps(boat, 90.0f);
  chart_around(boat, kE / 4, -kE / 2, kE, kE / 2, {});
  draw();
  NAV_VIEW_INFO nvi = view(90.0);
  nvi.ptCenterMM = nvi.ptOffsetCenterMM = boat;
  POINT mid{(kE / 4 + kE) / 2, 0};
  T_CHART_HIGHWAY_vProject(&nvi, &mid);
  EXPECT_TRUE(near(mid, kit(26)));
  EXPECT_EQ(T_CHART_HIGHWAY_ptRelative(POINT{-MERCATOR_HALF_TURN + 100, 0}, boat).x, 1124);
}

// ---- 3-D dataset tiles and the 3-D overlay ----

BOX_BOUNDS g_tile{};
void one_tile(BOX_BOUNDS** ppBounds, int* pnCount) {
  *ppBounds = &g_tile;
  *pnCount = 1;
}

// The borders of a tile ahead are walked in the custom colour of index 4.
TEST_F(Highway, TileBordersWalkedInTheCustomColour) {
  hooks_.table.T_CHART_3D_vGetTilesInCurrentDataset = one_tile;
  hooks_.install();
  g_tile = BOX_BOUNDS{kBoat.y + kE / 4, kBoat.x - kE / 4, kBoat.y + kE, kBoat.x + kE / 4};
  put_u32("SPAL", PALETTE1);
  NAV_VIEW_INFO nvi = view();
  clear(0);
  T_CHART_vDrawDirarovaIndicators(&nvi);
  EXPECT_EQ(gCOLOR_pcolColorTable[179], 0xC5F7);
  POINT corner{-kE / 4, kE / 4};
  T_CHART_HIGHWAY_vProject(&nvi, &corner);
  EXPECT_EQ(at(corner.x, corner.y), kit(T_CHART_HIGHWAY_CUSTOM_COLOR));
  EXPECT_GT(count(kit(T_CHART_HIGHWAY_CUSTOM_COLOR)), 100);
}

BOOLEAN count_3d_line(POINT*, S32, POINT*, S32, NAV_VIEW_INFO*) {
  ++g_lines3d;
  return TRUE;
}

// The 3-D overlay draws 17 lines each way through the 3-D renderer, then the
// navigation overlay, the sky and the compass, once each.
TEST_F(Highway, OverlayOfThe3DFrameDrawsGridOverlaySkyAndCompass) {
  hooks_.table.T_CHART_3D_bDrawClippedLine = count_3d_line;
  hooks_.install();
  NAV_VIEW_INFO nvi = view();
  nvi.bDirarovaRender = TRUE;
  clear(0);
  T_CHART_vDrawDirarovaHighwayViewOverlay(&nvi, BIRDS_EYE_VIEW_PRIORITY);
  EXPECT_EQ(g_lines3d.load(), 34);
  EXPECT_EQ(g_overlays.load(), 1);
  EXPECT_EQ(g_compasses.load(), 1);
  EXPECT_EQ(at(10, 479), T_CHART_HIGHWAY_SKY);
}

}  // namespace
}  // namespace highway_test
