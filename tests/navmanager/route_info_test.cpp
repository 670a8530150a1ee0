// The route information window: opening on a route's row, the rows with
// "Current Position" and the boat's figures, the scroll strip's marker, the
// footer, a title that widens the window, the magnetic correction, the legs
// against GeographicLib's RhumbSolve, the 50-point bound of a damaged count,
// and the window's keys through the manager's dispatch.
#include <cmath>
#include <string>
#include <vector>

#include "../navdata/oracle.h"
#include "assets/images.h"
#include "graphics/g_buffers.h"
#include "graphics/g_color.h"
#include "graphics/g_fonts.h"
#include "graphics/g_truetype.h"
#include "edit_route_env.h"
#include "keys_env.h"
#include "navdata/nv_math.h"
#include "navdata/t_nav_route.h"
#include "navdata/u_convert.h"
#include "runtime/l_utils.h"
#include "unit/t_info.h"

namespace route_info_test {
namespace {

using keys_env::KeysTest;
using keys_env::Pressed;
namespace g = t_nav_group;

// These match the 800 and 480 written out in geometry(), so a change of size has to be made in
// both places.
constexpr S32 kW = 800;
constexpr S32 kH = 480;
// Any value that entry() cannot give will do: its results run from 0x8000 to 0x80FF, so a pixel
// still at 0x1234 was not painted from the colour table.
constexpr COLOR kBlank = 0x1234;

using edit_route_env::mm;
using edit_route_env::no_fix;
using edit_route_env::set_fix;

// Draws the window into a bitmap in memory and checks it by drawing the expected text or icon with
// the program's own routines into a copy, then comparing pixels. Checks of single pixels name the
// colour table entry they expect.
class RouteInfo : public KeysTest {
 protected:
  void SetUp() override {
    KeysTest::SetUp();
    ASSERT_TRUE(G_TRUETYPE_bInit());
    // The real table has to be saved before the loop below overwrites it. Should the font start-up
    // fail first, saved_ is empty and TearDown copies nothing.
    saved_.assign(gCOLOR_pcolColorTable, gCOLOR_pcolColorTable + 256);
    // After this a pixel tells which entry painted it: 237 is 0xED, so it shows as 0x80ED. With
    // the real colours two entries could look alike.
    for (U32 i = 0; i < 256; ++i) gCOLOR_pcolColorTable[i] = entry(i);
    pixels_.assign(static_cast<size_t>(kW * kH), kBlank);
    // The bitmap draws straight into the storage of pixels_, so that vector must keep its size
    // from here on; draw() refills it in place.
    G_BUFFERS_pCreateBitmap(kW, kH, &bitmap_, reinterpret_cast<const U32*>(pixels_.data()));
    // Both units are set for each test, because expected figures are worked out in nautical miles
    // and true degrees and the magnetic test changes the heading unit.
    H_DATABASE_bUpdateValueU32(FOURCC("SUDS"), U_NAUT_MILES, P_NORMAL);
    H_DATABASE_bUpdateValueU32(FOURCC("SUHD"), U_DEG_TRUE, P_NORMAL);
  }
  void TearDown() override {
    // The colour table is global, so later tests would draw with the marker values if it were not
    // put back.
    std::copy(saved_.begin(), saved_.end(), gCOLOR_pcolColorTable);
    KeysTest::TearDown();
  }
  static COLOR entry(U32 i) { return static_cast<COLOR>(0x8000 | i); }
  // Rows are stored from the top down while y counts from the bottom: (0, 479) is element 0 and
  // (0, 0) is element 479 * 800 = 383200.
  COLOR at(S32 x, S32 y) const { return pixels_[static_cast<size_t>((kH - 1 - y) * kW + x)]; }


  // A route of the points in a group of the root, opened with the route's row
  // highlighted, and "Info" run on it.
  U16 open_info(const char* name, const std::vector<U16>& points) {
    ROUTE r = nav_tables::make_route(false, nav_tables::kNow, name, {});
    // The copy has no bound of its own, so callers must pass no more points than the record's 50
    // places.
    for (size_t i = 0; i < points.size(); ++i) r.anWaypoint[i] = points[i];
    ROUTE_vSetCount(r, static_cast<U32>(points.size()));
    const U16 index = T_NAV_nAddRoute(&r);
    // EXPECT is used because ASSERT needs a function returning void. An index of 0xFFFF means that
    // the route was not stored.
    EXPECT_NE(index, 0xFFFF);
    const U16 id = NAV_ITEM_uidRoute(index);
    // The counter gives a second route opened in the same test a group name of its own, "G2" after
    // "G1".
    const std::string group = "G" + std::to_string(++groups_);
    open_group(group.c_str(), {id});
    g::s_InputState = STATE_ITEM_LIST;
    g::s_u16HighlightIndex = 0;
    EXPECT_EQ(g::u16HighlightedId(), id);
    // The action works on the highlighted row, so the group must be open and its row 0 highlighted
    // before this call.
    T_NAV_GROUP_vRouteInfo(0);
    return id;
  }
  void draw() {
    // Wiping first keeps the pixels of an earlier draw from satisfying, or spoiling, the checks on
    // this one.
    std::fill(pixels_.begin(), pixels_.end(), kBlank);
    ASSERT_NE(g::s_pPopupWindow, nullptr);
    g::s_pPopupWindow->pDrawFunc(g::s_pPopupWindow, &bitmap_);
  }
  bool drawn_nothing() const {
    return std::all_of(pixels_.begin(), pixels_.end(), [](COLOR c) { return c == kBlank; });
  }
  // The window's geometry by its rules.
  struct Geometry {
    S32 X, Y, w, h;
  };
  // Reads the row count at the time of the call, so call it after the window has been opened. One
  // row gives h = 39 + 80 = 119 and Y = 361; six rows with the strip give 234 + 80 + 24 = 338 and
  // Y = 142. The top edge stays at 480.
  static Geometry geometry(S32 w, bool strip) {
    const S32 s = g::s_u16ShowItemsCountForRouteInfo;
    const S32 h = std::min(s, 6) * 39 + 80 + (strip ? 24 : 0);
    const S32 x0 = static_cast<S32>(T_INFO_u32XOrigin());
    return Geometry{x0 + (800 - w - x0) / 2 - 1, 480 - h, w, h};
  }
  // True when the band (y - 6 .. y + 16, x .. x1) holds exactly the text drawn
  // in the colour at (tx, y) over the background entry.
  bool text_in_band(S32 x, S32 x1, S32 tx, S32 y, const std::string& text, U32 colourEntry, U32 background,
                    const FONT_DEF* font = myriad_pro_size17_font_def_ptr) const {
    // The expected picture starts as a copy of the drawn one; the band is then wiped to the
    // background and the text put on it. Stray pixels in the band therefore fail the comparison,
    // while text running outside it goes unnoticed. The band must lie inside the bitmap, as
    // nothing here clips it.
    std::vector<COLOR> copy = pixels_;
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(copy.data()));
    for (S32 yy = y - 6; yy <= y + 16; ++yy)
      for (S32 xx = x; xx < x1; ++xx) copy[static_cast<size_t>((kH - 1 - yy) * kW + xx)] = entry(background);
    // An empty text asks for a plain background band; tx is then unused and callers pass 0.
    if (!text.empty()) {
      POINT a{tx, y};
      G_STRING_vPut(&b, entry(colourEntry), &a, font, reinterpret_cast<const BYTE*>(text.c_str()));
    }
    for (S32 yy = y - 6; yy <= y + 16; ++yy)
      for (S32 xx = x; xx < x1; ++xx)
        if (copy[static_cast<size_t>((kH - 1 - yy) * kW + xx)] != at(xx, yy)) return false;
    return true;
  }
  static S32 width(const std::string& text, const FONT_DEF* font = myriad_pro_size17_font_def_ptr) {
    return static_cast<S32>(g::u32TextWidth(font, text.c_str()));
  }
  // Right-aligned figures of a row: the distance ending at X + w - 80, the
  // bearing at X + w - 10.
  bool figures_at(const Geometry& G, S32 baseline, const std::string& distance, const std::string& bearing) const {
    const S32 dEnd = G.X + G.w - 80;
    const S32 bEnd = G.X + G.w - 10;
    // The two bands meet at dEnd, so together they cover X + 150 to X + w - 10 without a gap, and
    // a figure spilling out of its column is caught.
    return text_in_band(G.X + 150, dEnd, dEnd - width(distance), baseline, distance, 241, 237) &&
           text_in_band(dEnd, bEnd + 1, bEnd - width(bearing), baseline, bearing, 241, 237);
  }
  static std::string unit_text(UNIT_TYPE u) { return H_DATABASE_pcUnitsString(u, nCurrentLanguage()); }
  static std::string distance_text(double internal) {
    UNIT_TYPE u = H_DATABASE_CurrentUnits(D_DISTANCE);
    char v[64] = {};
    // The unit is passed by address and its text looked up afterwards, so the suffix follows if
    // formatting changes the unit.
    T_INFO_vFormatDistance(internal, &u, v);
    return std::string(v) + unit_text(u);
  }
  static std::string bearing_text(double degrees) {
    char v[16];
    // Whole degrees padded to three digits: 5.0 gives "005" and 359.6 gives "360". No variation is
    // applied, so this fits the window only while headings are shown as true.
    std::snprintf(v, sizeof v, "%03.0f", degrees);
    return std::string(v) + unit_text(H_DATABASE_CurrentUnits(D_HEADING));
  }
  // The marker over a blank strip equals what was drawn.
  bool marker_at(const ICON* icon, const Geometry& G) const {
    // The icon's rectangle is wiped to entry 237 before the icon is drawn on the copy. Without
    // that, pixels the icon leaves untouched would be compared with themselves and a wrong marker
    // could pass.
    std::vector<COLOR> copy = pixels_;
    BITMAP b{};
    G_BUFFERS_pCreateBitmap(kW, kH, &b, reinterpret_cast<const U32*>(copy.data()));
    const S32 iw = static_cast<S32>(G_ICON_u32GetWidth(icon));
    const S32 ih = static_cast<S32>(G_ICON_u32GetHeight(icon));
    const S32 x = G.X + 1 + (G.w - iw) / 2;
    const S32 y = G.Y + 1 + (24 - ih) / 2;
    for (S32 yy = y; yy < y + ih; ++yy)
      for (S32 xx = x; xx < x + iw; ++xx) copy[static_cast<size_t>((kH - 1 - yy) * kW + xx)] = entry(237);
    g::vIcon(&b, icon, x, y);
    for (S32 yy = y; yy < y + ih; ++yy)
      for (S32 xx = x; xx < x + iw; ++xx)
        if (copy[static_cast<size_t>((kH - 1 - yy) * kW + xx)] != at(xx, yy)) return false;
    return true;
  }

  // The 256 colours found at SetUp, put back by TearDown.
  std::vector<COLOR> saved_;
  std::vector<COLOR> pixels_;
  BITMAP bitmap_{};
  int groups_ = 0;
};

TEST_F(RouteInfo, OnePointGivesOneRowUnderCurrentPositionWithTheBoatsFigures) {
  const POINT boat = mm(47.0, -122.0);
  const POINT p = mm(47.2, -121.9);
  set_fix(boat);
  const U16 a = wp("P1", p.x, p.y);
  open_info("R1", {a});
  // The list count includes the boat's position ahead of the points, 1 + 1 = 2, while the rows
  // shown count points alone.
  EXPECT_EQ(g::s_u16ListCountForRouteInfo, 2);
  EXPECT_EQ(g::s_u16ShowItemsCountForRouteInfo, 1);
  ASSERT_EQ(g::s_pPopupWindow, &g::RouteEditWin.parent);
  EXPECT_EQ(g::RouteEditWin.parent.nWidth, 410);
  EXPECT_EQ(g::RouteEditWin.parent.nHeight, 460);
  EXPECT_STREQ(g::pcPhrase(g::RouteEditWin.parent.strTitle), "Show Route Information");
  EXPECT_EQ(g::RouteEditWin.u32Index, 0xFFFF);
  draw();
  const Geometry G = geometry(410, false);
  EXPECT_EQ(G.h, 119);
  // The outline's corners; the one row's highlight frame on the window's bottom.
  EXPECT_EQ(at(G.X, G.Y), entry(32));
  EXPECT_EQ(at(G.X + G.w + 1, 479), entry(32));
  EXPECT_EQ(at(G.X - 1, G.Y + 10), kBlank);
  // Y is 480 - 119 = 361, so the row's bottom line at 362 lies 39 below the separator at 401.
  EXPECT_EQ(G.Y + 1, 401 - 39);
  for (S32 x = G.X + 1; x <= G.X + G.w; ++x) ASSERT_EQ(at(x, G.Y + 1), entry(241)) << x;
  // The separator stops short of the left edge: X + 20 has the line's entry 236 and X + 5 still
  // has the background.
  EXPECT_EQ(at(G.X + 20, 401), entry(236));
  EXPECT_EQ(at(G.X + 5, 401), entry(237));
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 200, G.X + 11, 401 + 13, "Current Position", 35, 237));
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 100, G.X + 11, 401 - 26, "P1", 35, 237));
  // The boat's figures by GeographicLib's rhumb line.
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  POSITION from{};
  POSITION to{};
  // The degrees are taken back from the stored points, so both sides of the comparison start from
  // the same rounded positions.
  nv_MeterToDegr(&boat, &from);
  nv_MeterToDegr(&p, &to);
  char line[160];
  std::snprintf(line, sizeof line, "%.12f %.12f %.12f %.12f\n", from.lat, from.lon, to.lat, to.lon);
  // With -i the tool solves the inverse problem, printing the azimuth in degrees and then the
  // distance in metres, hence the division by 1852 below.
  const auto out = navdata_test::run_program({"RhumbSolve", "-i", "-p", "9"}, line);
  ASSERT_TRUE(out.has_value());
  const auto rows = navdata_test::split_lines(*out);
  ASSERT_EQ(rows.size(), 1u);
  const double bearing = std::stod(rows[0][0]);
  const double nm = std::stod(rows[0][1]) / 1852.0;
  EXPECT_TRUE(figures_at(G, 401 - 26, distance_text(dConvertToInternal(nm, D_DISTANCE, U_NAUT_MILES)),
                         bearing_text(bearing)));
  // No legs were computed.
  EXPECT_EQ(g::s_fBRGArray[0], 0.0);
  EXPECT_EQ(g::s_fDTGArray[0], 0.0);
}

TEST_F(RouteInfo, WithoutAFixTheFirstRowHasNoFiguresButTheLegsStay) {
  no_fix();
  const U16 a = wp("P1", 0, 0);
  // The offsets are 100000 times the sine and cosine of 5 degrees, from a start at (0, 0).
  const U16 b = wp("P2", 8716, 99619);  // 5 degrees east of north
  open_info("R1", {a, b});
  draw();
  const Geometry G = geometry(410, false);
  // Row 0: the name and an empty figures' band; row 1: leg 0.
  EXPECT_TRUE(text_in_band(G.X + 150, G.X + G.w - 9, 0, 401 - 26, "", 35, 237));
  // With the list unscrolled, row k shows leg k - 1, and each row lies 39 lower than the one
  // before.
  EXPECT_TRUE(figures_at(G, 401 - 39 - 26, distance_text(g::s_fDTGArray[0]), bearing_text(5.0)));
  EXPECT_NEAR(g::s_fBRGArray[0], 5.0, 0.01);
  // With a fix the first row gets its figures.
  set_fix(mm(0.5, 0.5));
  // The window is not opened again: the boat's figures are worked out while drawing, so a fix that
  // arrives later shows up at the next draw.
  draw();
  EXPECT_FALSE(text_in_band(G.X + 150, G.X + G.w - 9, 0, 401 - 26, "", 35, 237));
}

TEST_F(RouteInfo, MagneticHeadingShowsTheVariationTakenOff) {
  no_fix();
  const U16 a = wp("P1", 0, 0);
  const U16 b = wp("P2", 8716, 99619);
  struct Case {
    UNIT_TYPE heading;
    const char* shown;
  };
  // The leg runs at 5 degrees and the variation is 10, so magnetic gives 5 - 10 = -5, shown
  // wrapped as 355. The true case keeps the same variation set and must ignore it.
  for (const Case& c : {Case{U_DEG_MAGNETIC, "355"}, Case{U_DEG_TRUE, "005"}}) {
    SCOPED_TRACE(c.shown);
    g::vResetForTests();
    H_DATABASE_bUpdateValueU32(FOURCC("SUHD"), c.heading, P_NORMAL);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IMGV"), 10.0f, P_NORMAL, D_HEADING, nullptr, DB_NEVER_EXPIRES);
    open_info("R1", {a, b});
    draw();
    const Geometry G = geometry(410, false);
    // Built from the literal, since bearing_text() knows nothing of the variation.
    const std::string shown = std::string(c.shown) + unit_text(c.heading);
    const S32 bEnd = G.X + G.w - 10;
    EXPECT_TRUE(text_in_band(G.X + G.w - 80, bEnd + 1, bEnd - width(shown), 401 - 39 - 26, shown, 241, 237));
  }
}

TEST_F(RouteInfo, SevenPointsScrollWithTheStripMarkersAndLegsAgreeWithRhumbSolve) {
  no_fix();
  std::vector<U16> points;
  std::vector<POINT> at_mm;
  for (int i = 0; i < 7; ++i) {
    // The uneven steps give the legs different bearings and lengths, and the fourth even turns
    // south (47.225 to 47.2), so a leg shown in the wrong row would be noticed.
    const POINT p = mm(47.0 + 0.05 * i * (i % 2 == 0 ? 1 : 1.5), -122.0 + 0.07 * i - 0.02 * (i % 3));
    at_mm.push_back(p);
    points.push_back(wp(("P" + std::to_string(i + 1)).c_str(), p.x, p.y));
  }
  open_info("Seven", points);
  EXPECT_EQ(g::s_u16ListCountForRouteInfo, 8);
  EXPECT_EQ(g::s_u16ShowItemsCountForRouteInfo, 6);
  draw();
  Geometry G = geometry(410, true);
  EXPECT_EQ(G.h, 6 * 39 + 80 + 24);
  EXPECT_TRUE(marker_at(&QV_Druve_Footer_Down, G));
  EXPECT_FALSE(marker_at(&QV_Druve_Footer_Up, G));
  // Y + 25 is 142 + 25 = 167, which is also 401 - 6 * 39: the sixth row's bottom line sits right
  // above the 24-pixel strip.
  EXPECT_EQ(at(G.X + 11, G.Y + 25), entry(236));
  EXPECT_EQ(at(G.X + 5, G.Y + 1), entry(239));  // the dark line of a listed point
  // Five steps down move the highlight; the sixth scrolls one point.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(good(down())) << i;
  EXPECT_EQ(g::s_u16HighlightIndexForRouteInfo, 5);
  ASSERT_TRUE(good(down()));
  EXPECT_EQ(g::s_u16FirstShowItemIndexInListForRouteInfo, 1);
  EXPECT_EQ(g::s_u16ShowItemsCountForRouteInfo, 6);
  // Seven points less six rows leave 1 as the last scroll position, so a further step is refused.
  EXPECT_TRUE(bad(down()));
  draw();
  G = geometry(410, true);
  EXPECT_TRUE(marker_at(&QV_Druve_Footer_Up, G));
  EXPECT_FALSE(marker_at(&QV_Druve_Footer_Down, G));
  // The first row is the second point with the leg from the first, and no label.
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 100, G.X + 11, 401 - 26, "P2", 35, 237));
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 250, 0, 401 + 13, "", 35, 237));
  EXPECT_TRUE(figures_at(G, 401 - 26, distance_text(g::s_fDTGArray[0]), bearing_text(g::s_fBRGArray[0])));
  // Row n shows leg first + n - 1. With the list scrolled by one, row 0 has leg 0 and row 5 has
  // leg 5.
  EXPECT_TRUE(figures_at(G, 401 - 5 * 39 - 26, distance_text(g::s_fDTGArray[5]), bearing_text(g::s_fBRGArray[5])));
  // Every leg against the rhumb line.
  NAVDATA_REQUIRE_PROGRAM("RhumbSolve", "geographiclib-tools");
  const std::vector<edit_route_env::RHUMB> legs = edit_route_env::rhumb_legs(at_mm);
  ASSERT_EQ(legs.size(), 6u);
  for (size_t k = 0; k < 6; ++k) {
    SCOPED_TRACE(k);
    EXPECT_NEAR(g::s_fBRGArray[k], legs[k].azimuth, 0.01);
    // Stored distances are in the internal unit and need converting before the comparison, which
    // allows one percent of the leg's length.
    EXPECT_NEAR(dConvertFromInternal(g::s_fDTGArray[k], D_DISTANCE, U_NAUT_MILES), legs[k].nm, legs[k].nm * 0.01);
  }
  // Up walks the highlight back, then scrolls, then stops.
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(good(up())) << i;
  ASSERT_TRUE(good(up()));
  EXPECT_EQ(g::s_u16FirstShowItemIndexInListForRouteInfo, 0);
  EXPECT_TRUE(bad(up()));
}

TEST_F(RouteInfo, NoPointGivesNoRowsAndZeroWaypointsInTheFooter) {
  open_info("Empty", {});
  EXPECT_EQ(g::s_u16ListCountForRouteInfo, 1);
  EXPECT_EQ(g::s_u16ShowItemsCountForRouteInfo, 0);
  draw();
  const Geometry G = geometry(410, false);
  EXPECT_EQ(G.h, 80);
  EXPECT_EQ(at(G.X + 50, G.Y + 1), entry(237));  // no dark line without a point
  EXPECT_EQ(at(G.X + 20, 401), entry(237));      // no row separator
  // The footer below: outline, bevel, fill and the count line.
  EXPECT_EQ(at(G.X, G.Y - 101), entry(32));
  EXPECT_EQ(at(G.X + 1, G.Y - 50), entry(236));
  EXPECT_EQ(at(G.X + 50, G.Y - 100), entry(239));
  EXPECT_EQ(at(G.X + 50, G.Y - 5), entry(238));
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 300, G.X + 11, G.Y - 26, "0 Waypoints", 35, 238));
  EXPECT_TRUE(bad(down()));
  EXPECT_TRUE(bad(up()));
}

TEST_F(RouteInfo, ATitleWiderThan385PixelsWidensWindowAndFooter) {
  const char* longName = "WWWWWWWWWWWWWWWWWWWW";
  struct Case {
    const char* name;
    bool wide;
  };
  for (const Case& c : {Case{"R1", false}, Case{longName, true}}) {
    SCOPED_TRACE(c.name);
    g::vResetForTests();
    // Both cases follow a reset, so the width of one opening cannot carry over into the next.
    open_info(c.name, {wp("P1")});
    draw();
    const std::string title = std::string("Route Info: ") + c.name;
    const S32 tw = width(title, myriad_pro_bold_size17_font_def_ptr);
    // Stops the test if the font no longer puts the name on the intended side of the limit, as the
    // checks below would then prove nothing.
    ASSERT_EQ(tw > 385, c.wide);
    // The 25 pixels join the two widths without a jump: 385 + 25 is the standard 410, and a title
    // of 386 gives 411.
    const S32 w = c.wide ? tw + 25 : 410;
    EXPECT_EQ(g::s_u32RouteInfoWidth, static_cast<U32>(w));
    EXPECT_EQ(g::ptFooterSize.x, w);
    const Geometry G = geometry(w, false);
    // Both outlines end at X + w + 1.
    EXPECT_EQ(at(G.X + w + 1, 470), entry(32));
    EXPECT_EQ(at(G.X + w + 1, G.Y - 50), entry(32));
    EXPECT_EQ(at(G.X + w + 2, G.Y - 50), kBlank);
    EXPECT_TRUE(text_in_band(G.X + 11, G.X + w - 2, G.X + 11, 452, title, 35, 238,
                             myriad_pro_bold_size17_font_def_ptr));
  }
}

// A stored count above the route's 50 places lists 50 points: nothing past
// the leg arrays is written or read.
TEST_F(RouteInfo, AStoredCountAbove50ListsFiftyPoints) {
  std::vector<U16> points;
  // The points lie on one straight line, so the legs share one bearing, about 63.4 degrees.
  for (int i = 0; i < 50; ++i) points.push_back(wp(("Q" + std::to_string(i)).c_str(), 1000 * i, 500 * i));
  // Opened empty and then altered in place, because open_info() sets the count to the number of
  // points it copies and so cannot store 60 over 50 places.
  const U16 id = open_info("Big", {});
  ROUTE* r = T_NAV_pGetRoute(NAV_ITEM_u16RouteIndex(id));
  ASSERT_NE(r, nullptr);
  for (int i = 0; i < 50; ++i) r->anWaypoint[i] = points[static_cast<size_t>(i)];
  ROUTE_vSetCount(*r, 60);
  T_NAV_GROUP_vRouteInfo(0);
  EXPECT_EQ(g::s_u16ListCountForRouteInfo, 51);
  // Fifty points make 49 legs, so 48 is the last index. This is read before any drawing: the legs
  // are already computed when the window opens.
  EXPECT_NEAR(g::s_fBRGArray[48], std::atan2(1000.0, 500.0) * 180.0 / M_PI, 0.01);
  int steps = 0;
  while (good(down()) && steps < 100) ++steps;
  // Five steps move the highlight to the bottom row and 44 scroll, as 50 - 6 = 44. The limit of
  // 100 in the loop ends it even if the steps are not refused.
  EXPECT_EQ(steps, 49);
  EXPECT_EQ(g::s_u16FirstShowItemIndexInListForRouteInfo, 44);
  draw();
  const Geometry G = geometry(410, true);
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 300, G.X + 11, G.Y - 26, "50 Waypoints", 35, 238));
  // The bottom row is point 44 + 5 = 49.
  EXPECT_TRUE(text_in_band(G.X + 11, G.X + 100, G.X + 11, 401 - 5 * 39 - 26, "Q49", 35, 237));
}

TEST_F(RouteInfo, TheWindowTakesEveryKeyAndExitCloses) {
  open_info("R1", {wp("P1"), wp("P2")});
  struct Case {
    U32 key;
    CURSOR_POSITION cursor;
    bool good;
    bool bad;
  };
  // The north-east and CURSOR_UP cases make no click at all, yet they count as used like the rest,
  // so the manager's list behind the window does not react to them.
  const Case cases[] = {
      {KEY_BIT_CURSOR, CURSOR_EAST, false, true},      {KEY_BIT_CURSOR, CURSOR_WEST, false, true},
      {KEY_BIT_CURSOR, CURSOR_NORTH_EAST, false, false}, {KEY_BIT_CURSOR, CURSOR_UP, false, false},
      {KEY_BIT_ZOOM_IN, CURSOR_UP, false, true},       {KEY_BIT_MARK, CURSOR_UP, false, true},
      {KEY_BIT_GOTO, CURSOR_UP, false, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.key << " " << c.cursor);
    const Pressed p = key(c.key, c.cursor);
    EXPECT_EQ(p.used, TRUE);
    EXPECT_EQ(p.good, c.good);
    EXPECT_EQ(p.bad, c.bad);
    EXPECT_EQ(g::s_pPopupWindow, &g::RouteEditWin.parent);
  }
  // Put in another state first, so that the check below proves that closing sets the item list
  // state.
  g::s_InputState = STATE_OPTIONS_MENU;
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_pPopupWindow, nullptr);
  EXPECT_EQ(g::s_InputState, STATE_ITEM_LIST);
}

TEST_F(RouteInfo, ARowThatIsNotARouteOrADeletedRouteDrawsNothingAndExitCloses) {
  // A route shown before: a later opening on another row does not show it again.
  open_info("Before", {wp("P0")});
  draw();
  EXPECT_FALSE(drawn_nothing());
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  const U16 w1 = wp("W1");
  open_group("Lakes", {w1});
  g::s_InputState = STATE_ITEM_LIST;
  g::s_u16HighlightIndex = 0;
  T_NAV_GROUP_vRouteInfo(0);
  ASSERT_EQ(g::s_pPopupWindow, &g::RouteEditWin.parent);
  // The window opens even on a waypoint's row, but with 0xFFFF in place of a route, which also
  // clears the route shown before.
  EXPECT_EQ(g::s_u16CurrentGroupIDForRouteInfo, 0xFFFF);
  draw();
  EXPECT_TRUE(drawn_nothing());
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_pPopupWindow, nullptr);
  // A route deleted while its window is open.
  const U16 id = open_info("Gone", {wp("P1")});
  draw();
  EXPECT_FALSE(drawn_nothing());
  ASSERT_TRUE(T_NAV_bDeleteRoute(NAV_ITEM_u16RouteIndex(id), FALSE));
  // Drawing has to look the route up afresh, since the window stays open after its record has been
  // freed.
  draw();
  EXPECT_TRUE(drawn_nothing());
  EXPECT_TRUE(good(key(KEY_BIT_EXIT)));
  EXPECT_EQ(g::s_pPopupWindow, nullptr);
}

TEST_F(RouteInfo, TheRouteMenuOpensTheWindow) {
  const U16 a = wp("P1");
  const U16 r = route("R1", false, {a});
  open_group("Routes", {r});
  ASSERT_TRUE(good(right()));  // the route's menu
  // "Info" is the ninth entry of the route's menu, so adding or moving an entry above it changes
  // this count. The text is checked before right is pressed, to avoid running a different action.
  for (int i = 0; i < 8; ++i) ASSERT_TRUE(good(down()));
  ASSERT_EQ(current_menu_text(), "Info");
  ASSERT_TRUE(good(right()));
  EXPECT_EQ(g::s_pPopupWindow, &g::RouteEditWin.parent);
  EXPECT_EQ(g::s_u16CurrentGroupIDForRouteInfo, r);
}

}  // namespace
}  // namespace route_info_test
