// The perspective views' overlay and heading scale: projected rings and pins
// against the projection's formula on both sides of the precision limit,
// rings refined at the view's side, the heading scale's labels, circle and
// edge, the boat arrow's picture and packing, the route's pins and lines,
// the alarm figures and the AIS targets' states.
#include <cstdio>
#include <cstring>
#include <functional>
#include <map>
#include <string>

#include "assets/images.h"
#include "chartoverlay/t_nav_boat.h"
#include "chartoverlay/t_nav_highway_overlay.h"
#include "graphics/g_fonts.h"
#include "graphics/g_image32.h"
#include "navdata/nv_math.h"
#include "nmea/ais/t_nmea_ais.h"
#include "highway_lines_env.h"
#include "ui/u_view.h"
#include "unit/t_info.h"

namespace perspective_test {
namespace {

class HighwayOverlay : public PerspectiveTest {
 protected:
  void SetUp() override {
    PerspectiveTest::SetUp();
    T_NAV_vResetBirdeyeEdgeForTests();
    T_NMEA_vAisResetForTest();
    // The boat far behind the eye unless a test places it.
    view_.ptBoatMM = at(0, -40 * static_cast<S32>(E()));
  }
  void TearDown() override {
    T_NAV_vResetBirdeyeEdgeForTests();
    T_NMEA_vAisResetForTest();
    PerspectiveTest::TearDown();
  }
  static void set_float(const char (&id)[5], float v) {
    H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  }
  POINT projected(S64 dx, S64 dy) const {
    POINT p{static_cast<S32>(dx), static_cast<S32>(dy)};
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &view_.RotContext, view_.CenterOffset, view_.nPixelsPerMMM,
                                       view_.nEyeOffsetMM);
    return p;
  }
  // The target rings' spacing at the view's scale.
  S64 ring_spacing() const {
    const SCALE_BAR_LENGTHS* row = T_NAV_pGetScaleBarLengths(view_.nChartScale - 2);
    EXPECT_NE(row, nullptr);
    return row == nullptr ? 0 : (S64{row->nMeters} * U_NAV_u16ScalingMMPerKm(kCentreMM.y)) >> 10;
  }
  // A ring point at bearing b as the integer sine table places it.
  static POINT ring_point(POINT c, S64 r, S32 b) {
    return POINT{static_cast<S32>(c.x + ((r * U_NAV_nIntSin(b)) >> 16)),
                 static_cast<S32>(c.y + ((r * U_NAV_nIntCos(b)) >> 16))};
  }
  // The vertices the pen visited, in order, each marking whether it started
  // a run (a pen move) and with its colour.
  struct VERTEX {
    POINT p;
    bool start;
    U32 colour;
  };
  static std::vector<VERTEX> vertices(const GR_PEN_RECORD& r, U32 colour) {
    std::vector<VERTEX> out;
    bool pending = false;
    POINT at{};
    for (const GR_PEN_CALL& c : r.calls()) {
      if (c.op == GR_PEN_OP::PEN_POS) {
        pending = true;
        at = POINT{static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)};
      } else if (c.op == GR_PEN_OP::DRAW_LINE && c.color == colour) {
        if (pending) out.push_back(VERTEX{at, true, c.color});
        pending = false;
        out.push_back(VERTEX{POINT{static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)}, false, c.color});
      }
    }
    return out;
  }
  static int lines_in(const GR_PEN_RECORD& r, U32 colour) {
    int n = 0;
    for (const GR_PEN_CALL& c : r.lines()) n += c.color == colour ? 1 : 0;
    return n;
  }
  // A target of the AIS pool at a Mercator point, heard at `heard`.
  static ais_DeviceInfo& add_target(POINT mm, U32 heard, U8 shipType) {
    POSITION pos{};
    nv_MeterToDegr(&mm, &pos);
    AISPOOL* pool = T_NMEA_pAisPool();
    ais_DeviceInfo& t = pool->TargetStruct[pool->NumOfTargets++];
    t = ais_DeviceInfo{};
    t.aisInfo.validTarget = TRUE;
    t.aisInfo.MMSI = 366000000u + pool->NumOfTargets;
    t.aisInfo.Latitude = pos.lat;
    t.aisInfo.Longitude = pos.lon;
    t.aisInfo.ShipType = shipType;
    t.aisInfo.validityFlag[SHIPPOS_FLAG_INDEX] = TRUE;
    t.ReceiveLastTime = static_cast<UT_TIMEOFS>(heard);
    return t;
  }
  // Text put as the overlay puts it: centred on x, in the 14-point face.
  void expect_text(const char* text, S32 centreX, S32 y, COLOR colour) {
    const FONT_DEF* font = myriad_pro_bold_size14_font_def_ptr;
    const S32 w = static_cast<S32>(G_STRING_u32GetWidth(font, reinterpret_cast<const BYTE*>(text)));
    POINT at{centreX - w / 2, y};
    G_STRING_vPut(&expectedBitmap_, colour, &at, font, reinterpret_cast<const BYTE*>(text));
  }
};

// Ring and pin points agree within one pixel with the vanishing point plus
// (E x' / (E + y'), -E^2 / (2 (E + y'))) times the pixel scale, below, at and
// above 0xFFFF pixels per Mercator metre (scales 17, 16, 15; the rings are
// then drawn rescaled), for a heading of 0 and of 25 degrees. A ring wholly
// in view starts at bearing 356 and closes at 360 on bearing 0.
TEST_F(HighwayOverlay, RingsAndPinsFollowTheProjection) {
  for (const S32 scale : {17, 16, 15}) {
    for (const double heading : {0.0, 25.0}) {
      highway(scale, heading);
      const S64 r = ring_spacing();
      ASSERT_GT(r, 0);
      const POINT c{0, static_cast<S32>(E())};
      put_waypoint(7, c.x, c.y, "PIN");
      set_u32("ITWP", 7);
      for (S64 k = 1; k <= 3; ++k) {
        for (S32 b = 0; b < 360; ++b) ASSERT_TRUE(inside(c.x + k * r * std::sin(b * M_PI / 180), c.y + k * r * std::cos(b * M_PI / 180))) << scale << " ring " << k << " bearing " << b << " out of view";
      }
      route_draw_test::g_names.clear();
      GR_PEN_RECORD record;
      T_NAV_vDrawHighwayOverlay(&view_);
      const std::vector<VERTEX> v = vertices(record, T_NAV_HIGHWAY_PATTERN_COLOR);
      // Per ring: the pen at 356, lines to 357 .. 360, then 5 .. 360.
      std::vector<std::pair<S64, S32>> expected;
      for (S64 k = 1; k <= 3; ++k) {
        for (S32 b = 356; b <= 360; ++b) expected.emplace_back(k, b);
        for (S32 b = 5; b <= 360; b += 5) expected.emplace_back(k, b);
      }
      ASSERT_EQ(v.size(), expected.size()) << "scale " << scale << " heading " << heading;
      for (size_t i = 0; i < v.size(); ++i) {
        const auto [k, b] = expected[i];
        const double x = c.x + k * r * std::sin(b * M_PI / 180.0);
        const double y = c.y + k * r * std::cos(b * M_PI / 180.0);
        EXPECT_TRUE(near(v[i].p, formula(x, y))) << "scale " << scale << " heading " << heading << " ring " << k
                                                 << " bearing " << b << ": (" << v[i].p.x << "," << v[i].p.y << ")";
        EXPECT_EQ(v[i].start, b == 356) << i;
      }
      EXPECT_TRUE(same(v[5 + 71].p, v[4].p)) << "bearing 360 closes on bearing 0";
      // The pin stands on its point: the name's anchor is 1 + 20 (half the
      // name's 40 pixels) left of it and 1 + the pin's height above it.
      ASSERT_EQ(route_draw_test::g_names.size(), 1u);
      const POINT anchor = route_draw_test::g_names[0].anchor;
      const POINT pin{anchor.x - 1 + 20, anchor.y - 1 - static_cast<S32>(G_ICON_u32GetHeight(&Wpt_pin_icon))};
      EXPECT_TRUE(near(pin, formula(c.x, c.y))) << "scale " << scale << " pin (" << pin.x << "," << pin.y << ")";
    }
  }
}

// A ring crossing the view's side shows arcs whose ends lie within one
// degree of the edge: each run of the pen starts at a visible bearing whose
// predecessor is not visible and ends at one whose successor is not (or at
// the ring's closing bearing). The bird's-eye view halves the spacing.
TEST_F(HighwayOverlay, RingsCrossingTheSideEndWithinOneDegreeOfIt) {
  highway(16);
  const S64 r = ring_spacing();
  ASSERT_GT(r, 0);
  // Ring 2 reaches the right side; put the centre so that it crosses.
  const S64 e = E();
  const POINT c{static_cast<S32>((e + 2 * e) / 2 - r), static_cast<S32>(2 * e)};
  put_waypoint(7, c.x, c.y);
  set_u32("ITWP", 7);
  GR_PEN_RECORD record;
  T_NAV_vDrawHighwayOverlay(&view_);
  const std::vector<VERTEX> v = vertices(record, T_NAV_HIGHWAY_PATTERN_COLOR);
  ASSERT_FALSE(v.empty());
  auto visible = [&](S64 k, S32 b) {
    const POINT p = ring_point(c, k * r, b);
    return inside(p.x, p.y);
  };
  // Each run of the pen starts at a ring point at a whole bearing that is
  // visible while the bearing before it is not (or at 356, a ring wholly in
  // view), and ends at one whose next bearing is not visible (or at 360).
  auto pixel_of = [&](S64 k, S32 b) {
    const POINT p = ring_point(c, k * r, b);
    return projected(p.x, p.y);
  };
  auto some_bearing = [&](POINT px, const std::function<bool(S64, S32)>& ok) {
    for (S64 k = 1; k <= 3; ++k) {
      for (S32 b = -4; b <= 364; ++b) {
        if (same(pixel_of(k, b), px) && visible(k, b) && ok(k, b)) return true;
      }
    }
    return false;
  };
  int crossings = 0;
  for (size_t i = 0; i < v.size(); ++i) {
    const bool runEnd = i + 1 == v.size() || v[i + 1].start;
    EXPECT_TRUE(some_bearing(v[i].p, [](S64, S32) { return true; })) << "(" << v[i].p.x << "," << v[i].p.y << ")";
    if (v[i].start) {
      const bool edge = some_bearing(v[i].p, [&](S64 k, S32 b) { return !visible(k, b - 1); });
      EXPECT_TRUE(edge || some_bearing(v[i].p, [](S64, S32 b) { return b == -4 || b == 356; }))
          << "run " << i << " starts at (" << v[i].p.x << "," << v[i].p.y << ")";
      crossings += edge ? 1 : 0;
    }
    if (runEnd) {
      const bool edge = some_bearing(v[i].p, [&](S64 k, S32 b) { return !visible(k, b + 1); });
      EXPECT_TRUE(edge || some_bearing(v[i].p, [](S64, S32 b) { return b == 0 || b == 360; }))
          << "run " << i << " ends at (" << v[i].p.x << "," << v[i].p.y << ")";
      crossings += edge ? 1 : 0;
    }
  }
  EXPECT_GE(crossings, 2) << "a ring crosses the side";
}

// The heading scale at heading 2 with a magnetic variation of 10 ("SUHD" 31,
// the heading minus the offset -8): posts from 315 to 035, labels 315, 330,
// 345, "N", 015, 030; each post at the true bearing on the circle, moved
// left by one and lowered by 79 pixels when no data-box column is shown (not
// lowered beside one); the large post and its label at multiples of 15.
TEST_F(HighwayOverlay, CompassLabelsAroundTheHeading) {
  highway(16, 2.0);
  view_.fHeading = 2.0f;
  set_u32("SUHD", 31);
  set_float("IMGV", 10.0f);
  const std::map<S32, std::string> labels = {{315, "315"}, {330, "330"}, {345, "345"},
                                             {0, "N"},     {15, "015"},  {30, "030"}};
  const S32 radius = T_NAV_nCompassRadiusMM(16);
  ASSERT_EQ(radius, 4096);
  const struct {
    S32 view;
    U32 xOrigin;
    S32 drop;
  } cases[] = {{BIRDS_EYE_VIEW_PRIORITY, 0, 79}, {VEXA_DIGIT_VIEW_PRIORITY, 300, 0}};
  for (const auto& c : cases) {
    set_s32("CVEW", c.view);
    ASSERT_EQ(T_INFO_u32XOrigin(), c.xOrigin);
    clear_screens();
    T_NAV_vResetBirdeyeEdgeForTests();
    T_NAV_vDrawHighwayCompass(&view_);
    U32 lowest = T_NAV_BIRDEYE_EDGE_START;
    for (S32 k = 0; k < 17; ++k) {
      const S32 b = (315 + 5 * k) % 360;
      const S32 a = b + 10;
      const POINT ground = projected((S64{radius} * U_NAV_nIntSin(a)) >> 16, (S64{radius} * U_NAV_nIntCos(a)) >> 16);
      EXPECT_TRUE(near(ground, formula(radius * std::sin(a * M_PI / 180), radius * std::cos(a * M_PI / 180))));
      lowest = std::min(lowest, static_cast<U32>(ground.y));
      const POINT at{ground.x - 1, ground.y - c.drop};
      const auto label = labels.find(b);
      G_ICON_vPut(&expectedBitmap_, label != labels.end() ? &PostLrg_icon : &PostSm_icon, &at);
      if (label != labels.end()) expect_text(label->second.c_str(), at.x + 5, at.y + 21 + 4, entry_colour(35));
    }
    EXPECT_EQ(screen_differences(), 0) << "view " << c.view;
    EXPECT_EQ(T_NAV_u32BirdeyeEdge(), lowest) << "the lowest post's ground row";
  }
}

// The first label: the heading less the magnetic offset, rounded toward zero
// to 5 degrees, less 40, modulo 360.
TEST_F(HighwayOverlay, CompassFirstBearing) {
  const struct {
    S32 heading, magnetic, first;
  } cases[] = {{2, 10, 315}, {0, 0, 320},  {4, 0, 320},  {5, 0, 325},    {359, 0, 315},
               {40, 0, 0},   {39, 0, 355}, {0, -10, 330}, {3, 5, 320}, {180, -180, 320}};
  for (const auto& c : cases) {
    EXPECT_EQ(T_NAV_nCompassFirstBearing(c.heading, c.magnetic), c.first) << c.heading << " " << c.magnetic;
  }
}

// The heading scale's circle is 2^(scale - 4) Mercator metres: 262144 at
// scale 22, 1024 at 14; its posts go through the 3-D view's side tests (8
// and 4) only, and stand at that radius.
TEST_F(HighwayOverlay, CompassCircleByScale) {
  const struct {
    S32 scale, radius;
  } cases[] = {{14, 1024}, {21, 131072}, {22, 262144}, {23, 524288}};
  linear_3d();
  LINEAR_3D::reach = 1 << 20;
  for (const auto& c : cases) {
    EXPECT_EQ(T_NAV_nCompassRadiusMM(c.scale), c.radius);
    view_.nChartScale = c.scale;
    LINEAR_3D::masks.clear();
    clear_screens();
    T_NAV_vDrawHighwayCompass(&view_);
    EXPECT_EQ(LINEAR_3D::masks.size(), 34u);
    for (size_t i = 0; i < LINEAR_3D::masks.size(); ++i) EXPECT_EQ(LINEAR_3D::masks[i], i % 2 == 0 ? 8u : 4u);
    // The post at bearing 0 (heading 0: the ninth): its ground point 1024 /
    // 16 pixels ahead of the double's centre, lowered by 90 in the 3-D view.
    clear_screens();
    T_NAV_vDrawHighwayCompass(&view_);
    const POINT at{400 - 1, 240 + c.radius / 16 - 90};
    if (at.y >= 0 && at.y + 21 < kScreenH) {
      G_ICON_vPut(&expectedBitmap_, &PostLrg_icon, &at);
      EXPECT_EQ(screen_at(at.x + 5, at.y + 10), expected_[static_cast<size_t>((kScreenH - 1 - at.y - 10) * kScreenW + at.x + 5)]);
      EXPECT_NE(screen_at(at.x + 5, at.y + 10), kBackground) << "scale " << c.scale;
    }
  }
}

// s_u32BirdeyeEdge only falls: the lowest post row seen; a scale whose posts
// stand higher leaves it; the boat arrow is drawn with its anchor on it and
// not one row above.
TEST_F(HighwayOverlay, EdgeOnlyFallsAndHidesTheArrowAboveIt) {
  linear_3d();
  view_.nChartScale = 14;  // radius 1024: posts from row 240 + 784 / 16 up to 304
  T_NAV_vDrawHighwayCompass(&view_);
  const U32 edge = T_NAV_u32BirdeyeEdge();
  EXPECT_EQ(edge, static_cast<U32>(240 + ((S64{1024} * U_NAV_nIntCos(40)) >> 16) / 16));
  view_.nChartScale = 18;  // posts higher up the screen
  T_NAV_vDrawHighwayCompass(&view_);
  EXPECT_EQ(T_NAV_u32BirdeyeEdge(), edge);
  // The boat arrow (picture 0) with its anchor 26 rows below the boat.
  for (const S32 anchorY : {static_cast<S32>(edge) - 1, static_cast<S32>(edge), static_cast<S32>(edge) + 1}) {
    clear_screens();
    view_.ptBoatMM = at(0, (anchorY + 26 - 240) * 16);
    T_NAV_vDrawHighwayOverlay(&view_);
    const bool drawn = anchorY <= static_cast<S32>(edge);
    EXPECT_EQ(!screen_blank(), drawn) << "anchor row " << anchorY << ", edge " << edge;
  }
}

// The boat arrow: picture 0 unless the bird's-eye view (or its left pane in
// the chart-plus-bird's-eye views) shows with a cursor heading, then the
// boat's heading relative to it in tens of degrees (rounded); its rows
// packed by 0.7071 when anchored below row 241, else by 0.4226, later rows
// over earlier ones, centred on the boat and 26 rows below it.
TEST_F(HighwayOverlay, BoatArrowPictureAndPacking) {
  linear_3d();
  view_.fBoatHeading = 100.0f;
  const struct {
    S32 view;
    S32 split;
    float cursor;
    S32 anchorY;
    U32 picture;
    float pack;
  } cases[] = {
      {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 30.0f, 240, 7, 0.70710677f},
      {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 30.0f, 241, 7, 0.42261824f},
      {BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 0.0f, 100, 0, 0.70710677f},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, 30.0f, 100, 7, 0.70710677f},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, SPLIT_LEFT_WINDOW, 130.0f, 300, 33, 0.42261824f},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, SPLIT_RIGHT_WINDOW, 30.0f, 100, 0, 0.70710677f},
      {NO_INFO_BIRDS_EYE_VIEW_PRIORITY, SPLIT_FULL_WINDOW, 30.0f, 100, 0, 0.70710677f},
  };
  for (const auto& c : cases) {
    set_s32("CVEW", c.view);
    set_s32("CVAS", c.split);
    set_float("ICHD", c.cursor);
    clear_screens();
    view_.ptBoatMM = at(-16 * 3, (c.anchorY + 26 - 240) * 16);
    T_NAV_vDrawHighwayOverlay(&view_);
    const IMAGE32* image = s_apBirdeyeArrows[c.picture];
    std::vector<U8> packed(75 * 75 * 4, 0);
    for (S32 r = 0; r < 75; ++r) {
      std::memcpy(&packed[static_cast<size_t>(static_cast<S32>(static_cast<float>(r) * c.pack)) * 300],
                  static_cast<const U8*>(image->data) + r * 300, 300);
    }
    const IMAGE32 expected{packed.data(), nullptr, 75, 75, 0};
    const POINT anchor{400 - 3 - 37, c.anchorY};
    G_IMAGE32_vPut(&expectedBitmap_, &expected, &anchor);
    EXPECT_EQ(screen_differences(), 0) << "view " << c.view << " anchor " << c.anchorY;
    EXPECT_FALSE(screen_blank());
  }
}

// The picture index at its bounds: the relative heading rounded to tens.
TEST_F(HighwayOverlay, BoatArrowIndexRounds) {
  const struct {
    float boat, cursor;
    U32 index;
  } cases[] = {{0, 0, 0},       {4.9f, 0, 0},  {5.0f, 0, 1},    {14.9f, 0, 1},  {15.0f, 0, 2},
               {354.9f, 0, 35}, {355.0f, 0, 0}, {10.0f, 20.0f, 35}, {200.0f, 20.0f, 18}, {-90.0f, 0, 27}};
  for (const auto& c : cases) EXPECT_EQ(T_NAV_u32BirdeyeArrowIndex(c.boat, c.cursor), c.index) << c.boat << " " << c.cursor;
  for (U32 i = 0; i < T_NAV_BIRDEYE_ARROWS; ++i) {
    EXPECT_EQ(s_apBirdeyeArrows[i]->s32Width, 75);
    EXPECT_EQ(s_apBirdeyeArrows[i]->s32Height, 75);
  }
}

// Pins: a route being navigated of at least two points marks its first and
// last waypoints (the first winning), one of one point marks none; the
// default palette has its own pins and name colour. Each name is centred on
// its pin just above it, at most its first 10 bytes.
TEST_F(HighwayOverlay, WaypointPinsMarkTheRoutesEnds) {
  linear_3d();
  put_waypoint(5, -1600, 800, "FIVE");
  put_waypoint(6, 0, 1600, "SIXSIXSIXSIX");
  put_waypoint(8, 1600, 800, "EIGHT");
  const struct {
    std::vector<U16> route;
    U32 palette;
    const ICON* pins[3];
    U32 nameEntry;
  } cases[] = {
      {{}, 2, {&Wpt_pin_icon, &Wpt_pin_icon, &Wpt_pin_icon}, 35},
      {{5}, 2, {&Wpt_pin_icon, &Wpt_pin_icon, &Wpt_pin_icon}, 35},
      {{5}, 1, {&Wpt_pin_blk_icon, &Wpt_pin_blk_icon, &Wpt_pin_blk_icon}, 32},
      {{5, 6}, 2, {&Wpt_pin_end_wht_icon, &Wpt_pin_start_wht_icon, &Wpt_pin_icon}, 35},
      {{5, 6}, 1, {&Wpt_pin_start_icon, &Wpt_pin_end_icon, &Wpt_pin_blk_icon}, 32},
      {{5, 8, 5}, 1, {&Wpt_pin_start_icon, &Wpt_pin_blk_icon, &Wpt_pin_blk_icon}, 32},
      {{0x1008, 6}, 1, {&Wpt_pin_blk_icon, &Wpt_pin_end_icon, &Wpt_pin_start_icon}, 32},
  };
  const POINT px[3] = {{300, 290}, {400, 340}, {500, 290}};
  for (const auto& c : cases) {
    *T_NAV_pGetCurrentRoute() = route_of(c.route);
    set_u32("SPAL", c.palette);
    clear_screens();
    route_draw_test::g_names.clear();
    T_NAV_vDrawHighwayOverlay(&view_);
    for (int i = 0; i < 3; ++i) {
      const POINT at{px[i].x - 7, px[i].y};
      G_ICON_vPut(&expectedBitmap_, c.pins[i], &at);
    }
    EXPECT_EQ(screen_differences(), 0) << c.route.size() << " points, palette " << c.palette;
    ASSERT_EQ(route_draw_test::g_names.size(), 3u);
    EXPECT_EQ(route_draw_test::g_names[1].text, "SIXSIXSIXS") << "ten bytes of the name";
    for (int i = 0; i < 3; ++i) {
      EXPECT_EQ(route_draw_test::g_names[static_cast<size_t>(i)].colour, entry_colour(c.nameEntry));
      EXPECT_TRUE(same(route_draw_test::g_names[static_cast<size_t>(i)].anchor, POINT{px[i].x + 1 - 20, px[i].y + 28}));
    }
  }
  *T_NAV_pGetCurrentRoute() = ROUTE{};
}

// The route being navigated: legs behind in colour 7, the active leg in 24
// (0 on the default palette), legs ahead in colour-table entry 238; once the
// final waypoint is passed in continuous mode only the thin line from the
// boat to it, and no arrival circle or corridor.
TEST_F(HighwayOverlay, RouteLinesAndTheLineAfterTheFinalWaypoint) {
  linear_3d();
  put_waypoint(1, 0, -800);
  put_waypoint(2, 0, 800);
  put_waypoint(3, 800, 1600);
  put_waypoint(4, 1600, 1600);
  navigate(1, {2, 3, 4});
  T_NAV_vSetRoutePointTarget(2);
  set_u32("INIP", 2);
  set_float("SNAO", 300.0f);
  set_float("SNAA", 200.0f);
  set_float("ITRK", 45.0f);
  view_.ptBoatMM = at(400, 1200);
  for (const U32 palette : {1u, 2u}) {
    set_u32("SPAL", palette);
    set_bool("CCNC", FALSE);
    GR_PEN_RECORD record;
    T_NAV_vDrawHighwayOverlay(&view_);
    const std::vector<LINE> lines = lines_of(record);
    auto has = [&](POINT from, POINT to, U32 colour) {
      return std::any_of(lines.begin(), lines.end(), [&](const LINE& l) {
        return same(l.from, from) && same(l.to, to) && l.colour == colour && l.width == 2;
      });
    };
    EXPECT_TRUE(has(POINT{400, 190}, POINT{400, 290}, T_NAV_HIGHWAY_BEHIND_COLOR));
    EXPECT_TRUE(has(POINT{400, 290}, POINT{450, 340}, palette == 1 ? 0u : T_NAV_HIGHWAY_ACTIVE_LEG_COLOR));
    EXPECT_TRUE(has(POINT{450, 340}, POINT{500, 340}, GR_DIRECT_COLOR | entry_colour(238)));
    EXPECT_GT(lines_in(record, T_NAV_HIGHWAY_FIGURE_COLOR), 10) << "arrival circle and corridor";

    set_bool("CCNC", TRUE);
    GR_PEN_RECORD arrived;
    T_NAV_vDrawHighwayOverlay(&view_);
    const std::vector<LINE> after = lines_of(arrived);
    ASSERT_EQ(after.size(), 1u) << "palette " << palette;
    EXPECT_EQ(after[0], route_draw_test::line(POINT{425, 315}, POINT{500, 340}, T_NAV_HIGHWAY_FIGURE_COLOR, 1));
  }
}

// The arrival circle and the corridor, told apart by their distances: the
// circle's points lie the arrival distance from the waypoint steered to, the
// corridor's the off-course distance from the leg's ends. An arrival
// distance of 0 still draws the corridor; an active man-overboard waypoint,
// no navigation ("INIP" 0) or a missing distance draw neither.
TEST_F(HighwayOverlay, ArrivalCircleAndCorridor) {
  linear_3d();
  put_waypoint(1, 0, -8000);
  put_waypoint(2, 0, 8000);
  navigate(1, {2});
  set_float("ITRK", 0.0f);
  const S64 F = U_NAV_u16ScalingMMPerKm(kCentreMM.y);
  const struct {
    float arrival, offCourse;
    U32 inip;
    bool mob;
    bool circle, corridor;
  } cases[] = {
      {3000, 1500, 1, false, true, true}, {0, 1500, 1, false, false, true}, {3000, 0, 1, false, true, false},
      {3000, 1500, 0, false, false, false}, {3000, 1500, 1, true, false, false},
  };
  for (const auto& c : cases) {
    set_float("SNAA", c.arrival);
    set_float("SNAO", c.offCourse);
    set_u32("INIP", c.inip);
    T_NAV_vSetMOBWaypoint(c.mob ? 1 : 0xFFFF);
    const double Ra = static_cast<double>(static_cast<S64>(c.arrival) * F / 1024);
    const double Ro = static_cast<double>(static_cast<S64>(c.offCourse) * F / 1024);
    GR_PEN_RECORD record;
    T_NAV_vDrawHighwayOverlay(&view_);
    int circle = 0, corridor = 0, other = 0;
    for (const VERTEX& v : vertices(record, T_NAV_HIGHWAY_FIGURE_COLOR)) {
      const POINT m = LINEAR_3D::metres(v.p);
      const double toD = std::hypot(m.x, m.y - 8000.0);
      const double toO = std::hypot(m.x, m.y + 8000.0);
      if (Ra > 0 && std::fabs(toD - Ra) <= 40) {
        ++circle;
      } else if (Ro > 0 && (std::fabs(toD - Ro) <= 40 || std::fabs(toO - Ro) <= 40)) {
        ++corridor;
      } else {
        ++other;
      }
    }
    EXPECT_EQ(circle > 0, c.circle) << c.arrival << " " << c.offCourse << " INIP " << c.inip << " MOB " << c.mob;
    EXPECT_EQ(corridor > 0, c.corridor) << c.arrival << " " << c.offCourse;
    EXPECT_EQ(other, 0);
  }
  T_NAV_vSetMOBWaypoint(0xFFFF);
}

// AIS targets heard 659 seconds before "IDTM" are drawn normal, 660 grey; an
// alarmed target red whatever its age; each with its MMSI centred above the
// symbol in colour-table entry 101. None while "SAIS" is FALSE.
TEST_F(HighwayOverlay, AisTargetsByAge) {
  linear_3d();
  constexpr U32 kNow = 1750000000u;
  set_u32("IDTM", kNow);
  const struct {
    U32 age;
    bool alarm;
    const ICON* icon;
  } cases[] = {{0, false, &cargo_boat_birds_eye},
               {659, false, &cargo_boat_birds_eye},
               {660, false, &cargo_boat_birds_eye_grey},
               {0, true, &cargo_boat_birds_eye_red},
               {5000, true, &cargo_boat_birds_eye_red}};
  for (const auto& c : cases) {
    for (const BOOLEAN shown : {TRUE, FALSE}) {
      T_NMEA_vAisResetForTest();
      ais_DeviceInfo& t = add_target(at(0, 1600), kNow - c.age, 70);
      t.bAisAlarmActive = c.alarm ? TRUE : FALSE;
      set_bool("SAIS", shown);
      clear_screens();
      T_NAV_vDrawHighwayOverlay(&view_);
      if (shown == FALSE) {
        EXPECT_TRUE(screen_blank());
        continue;
      }
      // The target's Mercator point goes through degrees and back.
      const POSITION pos{t.aisInfo.Latitude, t.aisInfo.Longitude};
      POINT mm{};
      ASSERT_TRUE(NV_bSucceeded(nv_DegrToMeter(&pos, &mm)));
      const POINT p{400 + (mm.x - kCentreMM.x) / 16, 240 + (mm.y - kCentreMM.y) / 16};
      const POINT iconAt{p.x - (22 - 1) / 2, p.y};
      G_ICON_vPut(&expectedBitmap_, c.icon, &iconAt);
      char mmsi[16];
      std::snprintf(mmsi, sizeof mmsi, "%ld", static_cast<long>(t.aisInfo.MMSI));
      expect_text(mmsi, iconAt.x + 1 + 10, p.y + 1 + 18, entry_colour(T_NAV_HIGHWAY_AIS_LABEL_ENTRY));
      EXPECT_EQ(screen_differences(), 0) << "age " << c.age << " alarm " << c.alarm;
    }
  }
}

// The AIS symbols by ship family: the same families as the chart's.
TEST_F(HighwayOverlay, AisSymbolsByFamily) {
  linear_3d();
  set_bool("SAIS", TRUE);
  const struct {
    U8 type;
    const ICON* icon;
  } cases[] = {{20, &dredge_boat_birds_eye}, {45, &cargo_boat_birds_eye}, {60, &passenger_boat_birds_eye},
               {52, &tug_boat_birds_eye},    {35, &law_boat_birds_eye},   {31, &tow_boat_birds_eye},
               {36, &sail_boat_birds_eye},   {0, &unknown_boat_birds_eye}, {99, &unknown_boat_birds_eye}};
  for (const auto& c : cases) {
    T_NMEA_vAisResetForTest();
    ais_DeviceInfo& t = add_target(at(0, 1600), 0, c.type);
    std::memcpy(t.aisInfo.CallSign, "CALLSIGN", 8);
    clear_screens();
    T_NAV_vDrawHighwayOverlay(&view_);
    const POSITION pos{t.aisInfo.Latitude, t.aisInfo.Longitude};
    POINT mm{};
    ASSERT_TRUE(NV_bSucceeded(nv_DegrToMeter(&pos, &mm)));
    const POINT p{400 + (mm.x - kCentreMM.x) / 16, 240 + (mm.y - kCentreMM.y) / 16};
    const POINT iconAt{p.x - 10, p.y};
    G_ICON_vPut(&expectedBitmap_, c.icon, &iconAt);
    expect_text("CALLSIGN", iconAt.x + 11, p.y + 19, entry_colour(T_NAV_HIGHWAY_AIS_LABEL_ENTRY));
    EXPECT_EQ(screen_differences(), 0) << "type " << int{c.type};
  }
}

}  // namespace
}  // namespace perspective_test
