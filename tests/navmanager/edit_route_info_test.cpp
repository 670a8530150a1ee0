// The edit layer's route information: opening through its setup, the boat row
// and the eight visible rows with their scroll mark, the leg figures in the
// user's units (magnetic with the variation taken off), the legs against
// GeographicLib's RhumbSolve, a missing waypoint, a stored count beyond the
// record's 50 places, and the page drawn (written as PNG beside the build).
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

#include "../navdata/oracle.h"
#include "assets/images.h"
#include "graphics/g_fonts.h"
#include "graphics/g_icon.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "navmanager/t_nav_edit_text.h"
#include "edit_route_env.h"
#include "unit/t_info.h"

namespace edit_route_info_test {
namespace {

using pick_lists_env::kBlank;
using pick_lists_env::kH;
using pick_lists_env::kW;

const ARRAY_OF_STRING_PTRS kTitle = {"Route Info"};
constexpr U16 kSlot = 7;

using edit_route_env::mm;
using edit_route_env::no_fix;
using edit_route_env::set_fix;

class EditRouteInfo : public edit_route_env::RouteDialogTest {
 protected:
  void SetUp() override {
    RouteDialogTest::SetUp();
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_NAUT_MILES, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SUHD"), U_DEG_TRUE, P_NORMAL);
    no_fix();
  }
  void TearDown() override {
    no_fix();
    H_DATABASE_vDeleteEntry(FOURCC("IMGV"));
    RouteDialogTest::TearDown();
  }
  // A route of waypoints P1, P2, ... at the positions, opened.
  std::vector<U16> open_route(const std::vector<POINT>& at) {
    std::vector<U16> ids;
    ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "TOUR", {});
    for (size_t i = 0; i < at.size(); ++i) {
      ids.push_back(wp(("P" + std::to_string(i + 1)).c_str(), at[i].x, at[i].y));
      r.anWaypoint[i] = ids.back();
    }
    ROUTE_vSetCount(r, static_cast<U32>(at.size()));
    T_NAV_pRouteTable()[kSlot] = r;
    open_info();
    return ids;
  }
  static void open_info() {
    T_NAV_EDIT_vRouteInfoSetup(kSlot, &kTitle);
    drain(M_KEYB);
    drain(M_VIEW);
    clear_signals();
  }
  // Eight points a few miles apart in a line to the north-east.
  static std::vector<POINT> line_of(int n) {
    std::vector<POINT> v;
    for (int i = 0; i < n; ++i) v.push_back(mm(47.0 + 0.05 * i, -122.0 + 0.04 * i + 0.01 * (i % 3)));
    return v;
  }
  // The pixels of a band equal what `draw` gives on a page filled with the
  // list's face (entry 129) there.
  template <class Draw>
  bool band_is(S32 x0, S32 x1, S32 y0, S32 y1, Draw draw) const {
    std::vector<COLOR> ref(static_cast<size_t>(kW * kH), entry(129));
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(ref.data()));
    draw(&b);
    // The list's face starts above its frame at y 112.
    for (S32 y = std::max<S32>(y0, 112); y <= y1; ++y)
      for (S32 x = x0; x <= x1; ++x)
        if (ref[static_cast<size_t>((kH - 1 - y) * kW + x)] != at(x, y)) return false;
    return true;
  }
  // A point's name at (296, y) alone in the row's band left of the figures
  // (names are drawn 3 pixels above their anchor).
  bool row_text(S32 y, const std::string& text, S32 raise = 3) const {
    return band_is(293, 420, y - 6, y + 14, [&](BITMAP* b) {
      POINT a{296, y + raise};
      G_STRING_vPut(b, entry(131), &a, myriad_pro_bold_size17_font_def_ptr,
                    reinterpret_cast<const BYTE*>(text.c_str()));
    });
  }
  // Figures: distance and unit ending at x 595, bearing and unit at x 665.
  bool figures(S32 y, double bearing, double distance) const {
    UNIT_TYPE u = U_NAUT_MILES;
    char v[64] = {};
    T_INFO_vFormatDistance(distance, &u, v);
    const std::string d = std::string(v) + H_DATABASE_pcUnitsString(u, LANGUAGE_ENGLISH);
    char deg[16];
    std::snprintf(deg, sizeof deg, "%03.0f", bearing);
    const std::string brg = std::string(deg) + H_DATABASE_pcUnitsString(H_DATABASE_CurrentUnits(D_HEADING), 0);
    const FONT_DEF* f = myriad_pro_bold_size17_font_def_ptr;
    return band_is(505, 667, y - 6, y + 14, [&](BITMAP* b) {
      POINT a{595 - static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(d.c_str()))), y};
      G_STRING_vPut(b, entry(131), &a, f, reinterpret_cast<const BYTE*>(d.c_str()));
      POINT c{665 - static_cast<S32>(G_STRING_u32GetWidth(f, reinterpret_cast<const BYTE*>(brg.c_str()))), y};
      G_STRING_vPut(b, entry(131), &c, f, reinterpret_cast<const BYTE*>(brg.c_str()));
    });
  }
  // Between the list and the footer nothing is drawn left of the scroll mark:
  // the eighth row's leg would fall there.
  bool nothing_below_list() const {
    for (S32 y = 86; y <= 108; ++y)
      for (S32 x = 289; x <= 667; ++x)
        if (at(x, y) != kBlank) return false;
    return true;
  }
  bool no_figures(S32 y) const {
    return band_is(505, 667, y - 6, y + 14, [](BITMAP*) {});
  }
  // The scroll mark as the shared helper draws it under x 669 to 709.
  bool mark(BOOLEAN up, BOOLEAN down) const {
    std::vector<COLOR> ref(static_cast<size_t>(kW * kH), kBlank);
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(ref.data()));
    const POINT anchor{669, 110};
    T_NAV_vDrawScrollTab(&b, &anchor, 40, up, down);
    for (S32 y = 90; y <= 110; ++y)
      for (S32 x = 669; x <= 709; ++x) {
        const COLOR r = ref[static_cast<size_t>((kH - 1 - y) * kW + x)];
        if (r != kBlank && r != at(x, y)) return false;
      }
    return true;
  }
};

TEST_F(EditRouteInfo, SetupCopiesTheRouteInTheUsersUnitsAndClaimsKeysAndLayer) {
  H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_STAT_MILES, P_NORMAL);
  const std::vector<POINT> at = line_of(3);
  T_NAV_EDIT_vRouteInfoSetup(kSlot, &kTitle);  // a free slot: an empty route
  EXPECT_EQ(drain(M_KEYB).size(), 2u);
  EXPECT_EQ(drain(M_VIEW).size(), 1u);
  EXPECT_EQ(ROUTE_nCount(s_RteInfo.Route), 0u);
  open_route(at);
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_ROUTE_INFO);
  EXPECT_EQ(s_RteInfo.nRteTop, -1);
  EXPECT_EQ(s_RteInfo.nIndex, kSlot);
  EXPECT_EQ(s_RteInfo.unitsDTG, U_STAT_MILES);
  EXPECT_EQ(s_RteInfo.unitsBRG, U_DEG_TRUE);
  EXPECT_STREQ(s_RteInfo.Route.sName, "TOUR");
  // Two legs; the arrays beyond them hold no figures.
  EXPECT_FALSE(std::isnan(s_RteInfo.fBRG[1]));
  EXPECT_TRUE(std::isnan(s_RteInfo.fBRG[2]));
  // The window is closed by EXIT and never writes to the store.
  const ROUTE before = T_NAV_pRouteTable()[kSlot];
  EXPECT_TRUE(good(edit_key(KEY_BIT_EXIT)));
  EXPECT_EQ(T_NAV_EDIT_eState(), NAV_EDIT_NONE);
  EXPECT_EQ(std::memcmp(&before, &T_NAV_pRouteTable()[kSlot], sizeof before), 0);
}

TEST_F(EditRouteInfo, EightPointsShowTheBoatRowAndSevenThenAllEightAfterOneDown) {
  const std::vector<POINT> at = line_of(8);
  open_route(at);
  page("route_info_top.png");
  EXPECT_TRUE(row_text(340, "Current Position", 0));
  for (int r = 1; r < 8; ++r) EXPECT_TRUE(row_text(340 - 32 * r, "P" + std::to_string(r))) << r;
  EXPECT_TRUE(mark(FALSE, TRUE));
  EXPECT_FALSE(mark(TRUE, FALSE));
  // Legs 0 to 5 under their points; the seventh row (P7) is the last shown.
  for (int r = 1; r < 7; ++r) {
    EXPECT_TRUE(figures(340 - 32 * r - 16, s_RteInfo.fBRG[r - 1], s_RteInfo.fDTG[r - 1])) << r;
  }
  EXPECT_TRUE(nothing_below_list());
  EXPECT_TRUE(good(s()));
  EXPECT_TRUE(bad(s()));
  EXPECT_EQ(s_RteInfo.nRteTop, 0);
  page("route_info_down.png");
  for (int r = 0; r < 8; ++r) EXPECT_TRUE(row_text(340 - 32 * r, "P" + std::to_string(r + 1))) << r;
  EXPECT_TRUE(mark(TRUE, FALSE));
  EXPECT_FALSE(mark(FALSE, TRUE));
  EXPECT_TRUE(nothing_below_list());  // the last point
  EXPECT_TRUE(good(n()));
  EXPECT_TRUE(bad(n()));
}

TEST_F(EditRouteInfo, TheBoatRowShowsTheLegToTheFirstPointWithAFixOnly) {
  const std::vector<POINT> at = line_of(2);
  open_route(at);
  render();
  EXPECT_TRUE(no_figures(340));
  const POINT boat = mm(46.9, -122.1);
  set_fix(boat);
  render();
  double bearing = 0.0;
  nv_RouteAngle(&boat, &at[0], &bearing);
  float lat = 0.0f;
  float lon = 0.0f;
  H_DATABASE_bFetchFloat(FOURCC("ILTD"), &lat, nullptr, nullptr);
  H_DATABASE_bFetchFloat(FOURCC("ILND"), &lon, nullptr, nullptr);
  POSITION from{lat, lon};
  POSITION to{};
  nv_MeterToDegr(&at[0], &to);
  double nm = 0.0;
  nv_CalcDistance(&from, &to, bearing, &nm);
  EXPECT_TRUE(figures(340, bearing, dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES)));
  // Each of the four items is needed.
  H_DATABASE_vDeleteEntry(FOURCC("ILND"));
  render();
  EXPECT_TRUE(no_figures(340));
}

TEST_F(EditRouteInfo, MagneticHeadingWithVariationTenShowsATrueFiveAsThreeFiftyFive) {
  H_DATABASE_bUpdateValueU32(FOURCC("SUHD"), U_DEG_MAGNETIC, P_NORMAL);
  H_DATABASE_bUpdateValueFloat(FOURCC("IMGV"), 10.0f, P_NORMAL);
  // A rhumb line of true bearing 5 degrees in the Mercator plane.
  const POINT a = mm(40.0, 10.0);
  const S32 dy = 100000;
  const POINT b{a.x + static_cast<S32>(std::lround(dy * std::tan(5.0 * M_PI / 180.0))), a.y + dy};
  double trueBearing = 0.0;
  nv_RouteAngle(&a, &b, &trueBearing);
  ASSERT_NEAR(trueBearing, 5.0, 0.01);
  open_route({a, b});
  EXPECT_NEAR(s_RteInfo.fBRG[0], 355.0, 0.01);
  render();
  EXPECT_TRUE(figures(340 - 32 - 16, 355.0, s_RteInfo.fDTG[0]));
  // Without a variation the bearing stays true.
  H_DATABASE_vDeleteEntry(FOURCC("IMGV"));
  open_info();
  EXPECT_NEAR(s_RteInfo.fBRG[0], 5.0, 0.01);
}

TEST_F(EditRouteInfo, LegsAgreeWithRhumbSolve) {
  std::vector<POINT> at;
  for (int i = 0; i < 6; ++i) at.push_back(mm(47.0 + 0.3 * i * (i % 2 == 0 ? 1 : -0.5), -122.0 + 0.45 * i));
  at.push_back(mm(-33.9, 151.2));  // a long leg across the Pacific
  open_route(at);
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  const std::vector<edit_route_env::RHUMB> legs = edit_route_env::rhumb_legs(at);
  ASSERT_EQ(legs.size(), at.size() - 1);
  for (size_t k = 0; k < legs.size(); ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(s_RteInfo.fBRG[k], legs[k].azimuth, 0.01);
    EXPECT_NEAR(dConvertFromInternal(s_RteInfo.fDTG[k], D_DISTANCE, U_NAUT_MILES), legs[k].nm, legs[k].nm * 0.01);
  }
}

TEST_F(EditRouteInfo, AMissingWaypointHasNoNameAndItsLegsNoFigures) {
  const std::vector<POINT> at = line_of(3);
  std::vector<U16> ids;
  ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "GAP", {});
  for (size_t i = 0; i < at.size(); ++i) {
    ids.push_back(wp(("P" + std::to_string(i + 1)).c_str(), at[i].x, at[i].y));
    r.anWaypoint[i] = ids.back();
  }
  ROUTE_vSetCount(r, 3);
  T_NAV_pRouteTable()[kSlot] = r;
  WAYPOINT_vSetStatus(T_NAV_pWaypointTable()[ids[1]], NAV_SLOT_FREE);
  open_info();
  EXPECT_TRUE(std::isnan(s_RteInfo.fBRG[0]));
  EXPECT_TRUE(std::isnan(s_RteInfo.fBRG[1]));
  page("route_info_gap.png");
  EXPECT_TRUE(row_text(340 - 32, "P1"));
  EXPECT_TRUE(no_figures(340 - 32 - 16));
  EXPECT_TRUE(row_text(340 - 64, ""));
  EXPECT_TRUE(row_text(340 - 96, "P3"));
}

// A stored count beyond the record's 50 places: 49 legs at most and the list
// scrolls to the 50th point only.
TEST_F(EditRouteInfo, AStoredCountAboveFiftyShowsFiftyPoints) {
  const std::vector<POINT> at = line_of(2);
  const U16 a = wp("A", at[0].x, at[0].y);
  const U16 b = wp("B", at[1].x, at[1].y);
  ROUTE r = nav_tables::make_route(false, nav_tables::kNow, "BIG", {});
  for (U32 i = 0; i < NAV_ROUTE_POINTS; ++i) r.anWaypoint[i] = i % 2 == 0 ? a : b;
  r.u32CountBits = 0x3FFFFFFF;
  T_NAV_pRouteTable()[kSlot] = r;
  open_info();
  EXPECT_EQ(ROUTE_nCount(s_RteInfo.Route), 50u);
  for (U32 k = 0; k < 49; ++k) ASSERT_FALSE(std::isnan(s_RteInfo.fDTG[k])) << k;
  EXPECT_TRUE(std::isnan(s_RteInfo.fDTG[49]));
  for (int i = 0; i < 43; ++i) ASSERT_TRUE(good(s())) << i;
  EXPECT_TRUE(bad(s()));
  EXPECT_EQ(s_RteInfo.nRteTop, 42);
  page("route_info_fifty.png");
  EXPECT_TRUE(row_text(340 - 32 * 7, "B"));  // the 50th point
}

}  // namespace
}  // namespace edit_route_info_test
