// Waypoint proximity flags: the comparators, the distance texts, the four
// placements of a flag, and the flag step's choice of the ten nearest (from
// the boat, or from the pane centre while the cursor is active), checked
// against GeographicLib's RhumbSolve as well.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>
#include <random>
#include <string>
#include <vector>

#include "../navdata/oracle.h"
#include "chartoverlay/t_nav_proximity.h"
#include "graphics/g_fonts.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "overlay_pane.h"
#include "runtime/u_wstring.h"

namespace {

using overlay_test::kBack;
using overlay_test::kH;
using overlay_test::kW;
using overlay_test::OverlayPane;
using overlay_test::Surface;

// Distinct colours of the flag pieces (the icon palette, entries 80 to 95)
// and of the two text entries.
constexpr COLOR kText35 = 0xFFFF;
constexpr COLOR kText40 = 0x07FF;

struct BOX {
  S32 minX = kW, minY = kH, maxX = -1, maxY = -1;
  bool empty() const { return maxX < 0; }
};

BOX painted(const Surface& s) {
  BOX b;
  for (S32 y = 0; y < kH; ++y) {
    for (S32 x = 0; x < kW; ++x) {
      if (s.at(x, y) == kBack) continue;
      b.minX = std::min(b.minX, x);
      b.maxX = std::max(b.maxX, x);
      b.minY = std::min(b.minY, y);
      b.maxY = std::max(b.maxY, y);
    }
  }
  return b;
}

class ProximityTest : public OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    for (U32 i = 80; i < 96; ++i) gCOLOR_pcolColorTable[i] = static_cast<COLOR>(0x8000 | (i << 4));
    gCOLOR_pcolColorTable[35] = kText35;
    gCOLOR_pcolColorTable[40] = kText40;
    set_u32("SUDS", U_KM);
    clear_store();
    T_NAV_vClearProximityList();
  }
  void TearDown() override {
    T_NAV_vClearProximityList();
    clear_store();
    OverlayPane::TearDown();
  }
  static void clear_store() {
    std::memset(static_cast<void*>(T_NAV_pWaypointTable()), 0, sizeof(WAYPOINT) * NAV_WAYPOINT_SLOTS);
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  // A waypoint of the store at a pixel offset from the pane centre.
  POINT put(U16 index, S32 dxPx, S32 dyPx) {
    const POINT mm = mm_at(view_.CenterOffset.x + dxPx, view_.CenterOffset.y + dyPx);
    put_mm(index, mm);
    return mm;
  }
  static void put_mm(U16 index, POINT mm) {
    WAYPOINT& w = T_NAV_pWaypointTable()[index];
    w = WAYPOINT{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    w.pt = mm;
    std::snprintf(w.sName, sizeof w.sName, "W%u", static_cast<unsigned>(index));
    T_NAV_TWR_vRecountMaxUsedWaypointIndex();
  }
  // The flags of the given waypoints drawn, in that order, on a surface, each
  // with its distance from `from`.
  void draw_flags(Surface& s, const std::vector<POINT>& mms, POINT from) {
    NAV_VIEW_INFO v = view_;
    v.pBitmap = &s.bitmap;
    for (const POINT& mm : mms) {
      POINT p = pixel_of(mm);
      T_NAV_vDrawProximityFlag(&v, &p, T_NAV_fProximityDistance(from, mm));
    }
  }
  S32 differences_from(const Surface& s) const {
    S32 n = 0;
    for (size_t i = 0; i < pane_.pixels.size(); ++i) n += pane_.pixels[i] != s.pixels[i] ? 1 : 0;
    return n;
  }
  // The flag's total width T for a distance.
  static S32 total_width(float metres) {
    char text[64] = {};
    T_NAV_vFormatProximityDistance(metres, text, sizeof text);
    const S32 tw = static_cast<S32>(G_STRING_u32GetWidth(myriad_pro_bold_size14_font_def_ptr,
                                                         reinterpret_cast<const BYTE*>(text)));
    return static_cast<S32>(G_ICON_u32GetWidth(&PBox_R) + G_ICON_u32GetWidth(&PBox_End_R)) + tw - 15;
  }
  static S32 rh() { return static_cast<S32>(G_ICON_u32GetHeight(&PBox_R)); }
  void flag(S32 x, S32 y, float metres = 500.0f) {
    POINT p{x, y};
    T_NAV_vDrawProximityFlag(&view_, &p, metres);
  }
};

TEST_F(ProximityTest, ComparatorsOrderNearestFirstAndTreatNotANumberAsLess) {
  const float nan = std::numeric_limits<float>::quiet_NaN();
  struct Case {
    float x, y;
    int result;
  } cases[] = {{1.0f, 2.0f, -1}, {2.0f, 1.0f, 1}, {2.0f, 2.0f, 0}, {nan, 1.0f, -1}, {1.0f, nan, -1}, {nan, nan, -1}};
  for (const Case& c : cases) {
    // Each comparator reads its own field only.
    const WP_NODE bx{c.x, 100.0f, {}}, by{c.y, -100.0f, {}};
    const WP_NODE cx{-100.0f, c.x, {}}, cy{100.0f, c.y, {}};
    EXPECT_EQ(T_NAV_iProximitySortBoat(&bx, &by), c.result) << c.x << " " << c.y;
    EXPECT_EQ(T_NAV_iProximitySortCenter(&cx, &cy), c.result) << c.x << " " << c.y;
  }
}

TEST_F(ProximityTest, DistanceTextsFollowTheDistanceUnit) {
  struct Case {
    U32 unit;
    float metres;
    const char* text;
  } cases[] = {
      {U_STAT_MILES, 300.0f, "984ft"},   {U_STAT_MILES, 305.0f, "0.19sm"},  {U_NAUT_MILES_FT, 260.0f, "853ft"},
      {U_NAUT_MILES_FT, 264.0f, "866ft"}, {U_NAUT_MILES_FT, 266.0f, "0.14nm"}, {U_NAUT_MILES_FT, 270.0f, "0.15nm"},
      {U_KM, 999.0f, "999m"},            {U_KM, 1000.0f, "1.00km"},         {U_KM, 12.0f, " 12m"},
      {U_NAUT_MILES_M, 999.0f, "999m"},  {U_NAUT_MILES_M, 1000.0f, "0.54nm"}, {U_NAUT_MILES, 500.0f, "0.50km"},
      {U_MPS, 12345.0f, "12.35km"},
  };
  for (const Case& c : cases) {
    set_u32("SUDS", c.unit);
    char text[64] = {};
    T_NAV_vFormatProximityDistance(c.metres, text, sizeof text);
    EXPECT_STREQ(text, c.text) << c.unit << " " << c.metres;
  }
}

TEST_F(ProximityTest, FlagRunsUpAndRightInOpenWater) {
  flag(200, 200);
  const BOX b = painted(pane_);
  ASSERT_FALSE(b.empty());
  EXPECT_GE(b.minX, 200);
  EXPECT_GE(b.minY, 200);
  EXPECT_LE(b.maxY, 200 + rh() - 1);
  EXPECT_LE(b.maxX, 200 + total_width(500.0f) + 4);
  EXPECT_GT(pane_.count(kText35), 0);
}

struct PLACEMENT {
  const char* what;
  S32 x, y;
  bool cursor;
  bool below, left;
};

TEST_F(ProximityTest, FlagFlipsDownAndLeftWhereItWouldLeaveThePane) {
  const S32 T = total_width(500.0f);
  const S32 right = kW - 1;
  const S32 top = kH - 1;
  const PLACEMENT cases[] = {
      {"open water", 300, 100, false, false, false},
      {"at the top bound", 300, top - rh(), false, false, false},
      {"one over the top", 300, top - rh() + 1, false, true, false},
      {"near the top edge", 300, top - 5, false, true, false},
      {"near the top-right corner", right - 5, top - 5, false, true, true},
      {"at the right bound", right - T, 100, false, false, false},
      {"one over the right", right - T + 1, 100, false, false, true},
      {"cursor: at its top bound", 300, T_NAV_PROXIMITY_CURSOR_TOP - rh(), true, false, false},
      {"cursor: one over its top", 300, T_NAV_PROXIMITY_CURSOR_TOP - rh() + 1, true, true, false},
      {"no cursor: the same place", 300, T_NAV_PROXIMITY_CURSOR_TOP - rh() + 1, false, false, false},
  };
  for (const PLACEMENT& c : cases) {
    pane_.clear();
    set_bool("ICAC", c.cursor ? TRUE : FALSE);
    flag(c.x, c.y);
    const BOX b = painted(pane_);
    ASSERT_FALSE(b.empty()) << c.what;
    if (c.below) {
      EXPECT_LE(b.maxY, c.y) << c.what;
      EXPECT_GE(b.minY, c.y - rh() + 1) << c.what;
    } else {
      EXPECT_GE(b.minY, c.y) << c.what;
      EXPECT_LE(b.maxY, c.y + rh() - 1) << c.what;
    }
    if (c.left) {
      EXPECT_LE(b.maxX, c.x + 1) << c.what;
      EXPECT_GE(b.minX, c.x - T - 2) << c.what;
    } else {
      EXPECT_GE(b.minX, c.x) << c.what;
      EXPECT_LE(b.maxX, c.x + T + 4) << c.what;
    }
    EXPECT_GT(pane_.count(kText35), 0) << c.what;
  }
}

TEST_F(ProximityTest, NoFlagWhenEvenTheFlippedFlagDoesNotFit) {
  // A low clip top: every flag here is over it and must hang down, which
  // fits only while y - rh stays on or above the clip's bottom row 0.
  struct Case {
    const char* what;
    S32 x, y;
    bool drawn;
  } cases[] = {
      {"hanging down fits", 300, rh(), true},
      {"one lower", 300, rh() - 1, false},
      {"corner, hanging down and left does not fit", kW - 5, rh() - 1, false},
      {"corner, hanging down and left fits", kW - 5, rh(), true},
  };
  for (const Case& c : cases) {
    pane_.clear();
    pane_.bitmap.s32ClipTop = rh() + 10;
    flag(c.x, c.y);
    pane_.bitmap.s32ClipTop = kH - 1;
    EXPECT_EQ(!pane_.blank(), c.drawn) << c.what;
  }
  pane_.clear();
  flag(-3, 100);
  EXPECT_TRUE(pane_.blank()) << "left of the clip";
}

TEST_F(ProximityTest, TextColourIsEntry40UnderPalette2) {
  for (U32 pal : {0u, 1u, 2u, 3u}) {
    pane_.clear();
    set_u32("SPAL", pal);
    flag(200, 200);
    EXPECT_EQ(pane_.count(kText40) > 0, pal == 2) << pal;
    EXPECT_EQ(pane_.count(kText35) > 0, pal != 2) << pal;
  }
}

// Twelve candidates around the boat: the ten nearest get flags, drawn from
// the farthest to the nearest (the two nearest overlap); the count is left
// at 10.
TEST_F(ProximityTest, TenNearestToTheBoatGetFlagsTheNearestOnTop) {
  const S32 offsets[12][2] = {{20, 5},    {23, 7},     {-60, 30},  {50, -70},   {-90, -40},  {100, 60},
                              {-120, 10}, {0, -130},   {140, -20}, {-150, -60}, {160, 90},   {-170, -100}};
  std::vector<POINT> mms;
  for (U16 i = 0; i < 12; ++i) mms.push_back(put(static_cast<U16>(100 + i), offsets[i][0], offsets[i][1]));
  // Listed in another order than their distances.
  for (U16 i : {11, 3, 0, 7, 5, 1, 9, 2, 10, 4, 8, 6}) ASSERT_TRUE(T_NAV_bAddProximityCandidate(100 + i));
  T_NAV_vRenderProximityFlags(&view_);
  EXPECT_EQ(T_NAV_u32GetProximityCount(), 10u);

  std::vector<POINT> farthestFirst(mms.rbegin() + 2, mms.rend());
  draw_flags(expected_, farthestFirst, view_.ptBoatMM);
  EXPECT_EQ(differences(), 0);
  Surface reversed;
  std::vector<POINT> nearestFirst(mms.begin(), mms.begin() + 10);
  draw_flags(reversed, nearestFirst, view_.ptBoatMM);
  EXPECT_GT(differences_from(reversed), 0) << "the nearest flag is not on top";
  // The two farthest would have drawn somewhere.
  Surface farthest;
  draw_flags(farthest, {mms[10], mms[11]}, view_.ptBoatMM);
  EXPECT_FALSE(farthest.blank());
}

// Two waypoints as far from the boat, east and west of it, share the tenth
// place: the one listed first keeps it, as a stable sort leaves them.
TEST_F(ProximityTest, OfTwoAsFarForTheTenthPlaceTheOneListedFirstGetsTheFlag) {
  view_.ptBoatMM = view_.ptCenterMM;
  std::vector<POINT> nearer;
  for (U16 i = 0; i < 9; ++i) nearer.push_back(put(static_cast<U16>(300 + i), 3 + 2 * i, -40 - 9 * i));
  const POINT east = mm_at(view_.CenterOffset.x + 150, view_.CenterOffset.y);
  const POINT west{2 * view_.ptCenterMM.x - east.x, east.y};
  put_mm(320, east);
  put_mm(321, west);
  ASSERT_EQ(T_NAV_fProximityDistance(view_.ptBoatMM, east), T_NAV_fProximityDistance(view_.ptBoatMM, west));
  ASSERT_GT(T_NAV_fProximityDistance(view_.ptBoatMM, east), T_NAV_fProximityDistance(view_.ptBoatMM, nearer.back()));
  for (const U16 first : {U16{320}, U16{321}}) {
    T_NAV_vClearProximityList();
    pane_.clear();
    expected_.clear();
    ASSERT_TRUE(T_NAV_bAddProximityCandidate(first));
    for (U16 i = 0; i < 9; ++i) ASSERT_TRUE(T_NAV_bAddProximityCandidate(static_cast<U16>(308 - i)));
    ASSERT_TRUE(T_NAV_bAddProximityCandidate(first == 320 ? 321 : 320));
    T_NAV_vRenderProximityFlags(&view_);
    EXPECT_EQ(T_NAV_u32GetProximityCount(), 10u);
    std::vector<POINT> farthestFirst{first == 320 ? east : west};
    farthestFirst.insert(farthestFirst.end(), nearer.rbegin(), nearer.rend());
    draw_flags(expected_, farthestFirst, view_.ptBoatMM);
    EXPECT_EQ(differences(), 0) << first;
  }
}

TEST_F(ProximityTest, WithTheCursorActiveTheChoiceAndTheDistancesFollowThePaneCentre) {
  set_bool("ICAC", TRUE);
  // The boat far to the right: by the boat the right-hand waypoints are nearest.
  view_.ptBoatMM = mm_at(view_.CenterOffset.x + 380, view_.CenterOffset.y);
  const S32 offsets[12][2] = {{10, 3},   {-15, 12},  {25, -20}, {-35, -30}, {45, 10},  {-55, 40},
                              {70, -10}, {-85, 5},   {100, 20}, {-120, -5}, {170, 30}, {190, -40}};
  std::vector<POINT> mms;
  for (U16 i = 0; i < 12; ++i) mms.push_back(put(static_cast<U16>(200 + i), offsets[i][0], offsets[i][1]));
  for (U16 i = 0; i < 12; ++i) ASSERT_TRUE(T_NAV_bAddProximityCandidate(static_cast<U16>(211 - i)));
  T_NAV_vRenderProximityFlags(&view_);
  EXPECT_EQ(T_NAV_u32GetProximityCount(), 10u);
  std::vector<POINT> farthestFirst(mms.rbegin() + 2, mms.rend());
  draw_flags(expected_, farthestFirst, view_.ptCenterMM);
  EXPECT_EQ(differences(), 0);
  // The same flags with the boat's distances look otherwise.
  Surface byBoat;
  draw_flags(byBoat, farthestFirst, view_.ptBoatMM);
  EXPECT_GT(differences_from(byBoat), 0);
}

TEST_F(ProximityTest, FewerThanTenCandidatesAllGetFlagsAndNoneLeavesTheListAlone) {
  T_NAV_vRenderProximityFlags(&view_);
  EXPECT_TRUE(pane_.blank());
  EXPECT_EQ(T_NAV_u32GetProximityCount(), 0u);
  const POINT a = put(5, 30, 30);
  const POINT b = put(6, -40, -20);
  ASSERT_TRUE(T_NAV_bAddProximityCandidate(5));
  ASSERT_TRUE(T_NAV_bAddProximityCandidate(6));
  T_NAV_vRenderProximityFlags(&view_);
  EXPECT_EQ(T_NAV_u32GetProximityCount(), 2u);
  draw_flags(expected_, {b, a}, view_.ptBoatMM);
  EXPECT_EQ(differences(), 0);
}

// A waypoint just across the date line from the pane centre is flagged at
// its pixel east of the centre, at its short distance.
TEST_F(ProximityTest, FlagOfAWaypointAcrossTheDateLineIsPlacedEastOfTheCentre) {
  view_.ptCenterMM = overlay_test::mercator(10.0, 179.99);
  view_.ptBoatMM = view_.ptCenterMM;
  const POINT across = overlay_test::mercator(10.0, -179.99);
  ASSERT_LT(across.x, 0);
  put_mm(9, across);
  ASSERT_TRUE(T_NAV_bAddProximityCandidate(9));
  T_NAV_vRenderProximityFlags(&view_);
  const S64 eastMM = S64{across.x} + NV_X_WRAP - view_.ptCenterMM.x;
  ASSERT_GT(eastMM, 0);
  const float metres = T_NAV_fProximityDistance(view_.ptBoatMM, across);
  EXPECT_NEAR(metres, 0.02 * 60 * 1852 * std::cos(10.0 * 3.14159265358979 / 180), 25.0);
  POINT p{view_.CenterOffset.x + static_cast<S32>((eastMM * view_.nPixelsPerMMM + 0x80000) >> 20),
          view_.CenterOffset.y};
  NAV_VIEW_INFO v = view_;
  v.pBitmap = &expected_.bitmap;
  T_NAV_vDrawProximityFlag(&v, &p, metres);
  EXPECT_FALSE(expected_.blank());
  EXPECT_EQ(differences(), 0);
}

// Many candidates: the flags are those of every candidate measured and the
// ten nearest taken by a stable sort, from the equator to the latitude
// limit, across the date line, with candidates in rows and columns through
// the boat (the directions where the distance turns to the longitude) and
// spread over twenty panes around it.
TEST_F(ProximityTest, ManyCandidatesGetTheFlagsOfTheTenNearestOfAllMeasured) {
  struct Case {
    const char* what;
    double lat, lon;
    S32 spread;  // pixels (Mercator metres) either side of the boat
  } const cases[] = {{"mid latitude", 41.0, 9.0, 400},  {"equator", 0.0, -30.0, 380},
                     {"south", -55.0, 120.0, 300},       {"high north", 79.99, 20.0, 400},
                     {"date line", 12.0, 179.9999, 390}, {"wide", 60.0, -5.0, 4000}};
  scale(12);
  for (const Case& k : cases) {
    for (const unsigned seed : {77u, 78u, 79u, 80u}) {
      SCOPED_TRACE(std::string(k.what) + " seed " + std::to_string(seed));
      clear_store();
      T_NAV_vClearProximityList();
      pane_.clear();
      expected_.clear();
      view_.ptCenterMM = overlay_test::mercator(k.lat, k.lon);
      view_.ptBoatMM = view_.ptCenterMM;
      std::mt19937 rng(seed);
      std::uniform_int_distribution<S32> d(-k.spread, k.spread), near(-25, 25);
      std::vector<POINT> mms;
      for (U16 i = 0; i < 200; ++i) {
        S32 dx = d(rng), dy = d(rng);
        if (i % 20 == 1) dy = near(rng) / 8;             // a row through the boat
        if (i % 20 == 2) dx = near(rng) / 8;             // a column through the boat
        if (i % 20 == 3) dy = dx / 11 + near(rng) / 12;  // about five degrees off east and west
        POINT mm{view_.ptBoatMM.x + dx, view_.ptBoatMM.y + dy};
        if (mm.x > NV_X_LIMIT) mm.x -= NV_X_WRAP;
        put_mm(static_cast<U16>(i), mm);
        mms.push_back(mm);
        ASSERT_TRUE(T_NAV_bAddProximityCandidate(i));
      }
      T_NAV_vRenderProximityFlags(&view_);
      ASSERT_EQ(T_NAV_u32GetProximityCount(), 10u);
      std::vector<std::pair<float, size_t>> all;
      for (size_t i = 0; i < mms.size(); ++i) all.emplace_back(T_NAV_fProximityDistance(view_.ptBoatMM, mms[i]), i);
      std::stable_sort(all.begin(), all.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
      // Drawn at their pixels east or west of the centre, the short way.
      NAV_VIEW_INFO v = view_;
      v.pBitmap = &expected_.bitmap;
      for (size_t j = 10; j-- > 0;) {
        const POINT mm = mms[all[j].second];
        S64 dx = S64{mm.x} - view_.ptCenterMM.x;
        if (dx > NV_X_LIMIT) dx -= NV_X_WRAP;
        if (dx < -NV_X_LIMIT) dx += NV_X_WRAP;
        POINT p{static_cast<S32>(dx), mm.y - view_.ptCenterMM.y};
        U_NAV_vConvertMMToPixel(&p, &view_.RotContext, view_.CenterOffset, view_.nPixelsPerMMM);
        T_NAV_vDrawProximityFlag(&v, &p, all[j].first);
      }
      EXPECT_FALSE(expected_.blank());
      EXPECT_EQ(differences(), 0);
    }
  }
}

// GeographicLib's rhumb-line solution picks the same ten (candidates at
// least 2 % apart) and agrees with each flag's distance within 1 %.
TEST_F(ProximityTest, ChoiceAndDistancesAgreeWithRhumbSolve) {
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  view_.ptCenterMM = overlay_test::mercator(47.5, -122.3);
  view_.ptBoatMM = mm_at(view_.CenterOffset.x - 30, view_.CenterOffset.y + 20);
  std::mt19937 rng(8509);
  std::uniform_int_distribution<S32> dx(-380, 380), dy(-220, 180);
  std::vector<POINT> mms;
  std::vector<double> planar;
  while (mms.size() < 12) {
    const POINT mm = mm_at(view_.CenterOffset.x + dx(rng), view_.CenterOffset.y + dy(rng));
    const double d = std::hypot(double(mm.x) - view_.ptBoatMM.x, double(mm.y) - view_.ptBoatMM.y);
    bool apart = d > 200.0;
    for (double o : planar) apart = apart && std::fabs(d - o) > 0.02 * std::max(d, o);
    if (!apart) continue;
    planar.push_back(d);
    mms.push_back(mm);
  }
  POSITION boat{};
  ASSERT_EQ(nv_MeterToDegr(&view_.ptBoatMM, &boat), NV_OK);
  std::string input;
  for (const POINT& mm : mms) {
    POSITION p{};
    ASSERT_EQ(nv_MeterToDegr(&mm, &p), NV_OK);
    char line[128];
    std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", boat.lat, boat.lon, p.lat, p.lon);
    input += line;
  }
  const auto out = navdata_test::run_program({"RhumbSolve", "-i", "-p", "6"}, input);
  ASSERT_TRUE(out.has_value()) << "RhumbSolve did not run";
  const auto rows = navdata_test::split_lines(*out);
  ASSERT_EQ(rows.size(), mms.size());
  std::vector<std::pair<double, size_t>> byOracle;
  for (size_t i = 0; i < mms.size(); ++i) {
    ASSERT_GE(rows[i].size(), 2u);
    const double metres = std::stod(rows[i][1]);
    EXPECT_NEAR(T_NAV_fProximityDistance(view_.ptBoatMM, mms[i]), metres, metres * 0.01) << i;
    byOracle.emplace_back(metres, i);
    put_mm(static_cast<U16>(300 + i), mms[i]);
    ASSERT_TRUE(T_NAV_bAddProximityCandidate(static_cast<U16>(300 + i)));
  }
  std::sort(byOracle.begin(), byOracle.end());
  T_NAV_vRenderProximityFlags(&view_);
  EXPECT_EQ(T_NAV_u32GetProximityCount(), 10u);
  std::vector<POINT> farthestFirst;
  for (size_t k = 10; k-- > 0;) farthestFirst.push_back(mms[byOracle[k].second]);
  draw_flags(expected_, farthestFirst, view_.ptBoatMM);
  EXPECT_EQ(differences(), 0);
}

}  // namespace
