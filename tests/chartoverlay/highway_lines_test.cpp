// Line work in the perspective views: the polyline's segment rule at the
// view's edges, tracks with gaps, the boat and breadcrumbs, the palette's
// recolouring, the 3-D view's tests and projection, and the legs of a stored
// route that the route being navigated leaves out.
#include <memory>

#include "chartoverlay/t_nav_route_draw.h"
#include "highway_lines_env.h"
#include "support/log_capture.h"

namespace perspective_test {
namespace {

class Perspective : public PerspectiveTest {
 protected:
  void SetUp() override {
    PerspectiveTest::SetUp();
    track_ = std::make_unique<TRACK>();
  }
  struct TRACK_POINT {
    S32 dx, dy;
    bool gap;
  };
  TRACK* track(const std::vector<TRACK_POINT>& points) {
    U_NAV_vClearTrack(&track_->header);
    for (const TRACK_POINT& p : points) U_NAV_vAddTrackPoint(track_.get(), at(p.dx, p.dy), 0, p.gap ? TRUE : FALSE);
    return track_.get();
  }
  // The pixel of a centre-relative point as the highway projection makes it.
  POINT projected(S32 dx, S32 dy) const {
    POINT p{dx, dy};
    U_NAV_vConvertMMToHighwayViewPixel(&p, 0, &view_.RotContext, view_.CenterOffset, view_.nPixelsPerMMM,
                                       view_.nEyeOffsetMM);
    return p;
  }
  static std::vector<GR_PEN_CALL> calls_of(const GR_PEN_RECORD& r, GR_PEN_OP op) {
    std::vector<GR_PEN_CALL> out;
    for (const GR_PEN_CALL& c : r.calls())
      if (c.op == op) out.push_back(c);
    return out;
  }
  std::unique_ptr<TRACK> track_;
};

// One point draws nothing; two points behind the eye (or one behind and one
// beyond the range on the same side) draw nothing; two points inside draw
// one 2-pixel line between their projections, and the pen is left at tool 1,
// size 2.
TEST_F(Perspective, PolylineNeedsTwoPointsAndSomethingInView) {
  const S32 e = static_cast<S32>(E());
  const struct {
    std::vector<POINT> points;
    size_t lines;
  } cases[] = {
      {{{0, 1000}}, 0},
      {{{0, -2 * e}, {100, -3 * e}}, 0},        // both behind the eye
      {{{0, -e / 2 - 10}, {500, -e}}, 0},       // both nearer than E/2
      {{{3 * e, 0}, {4 * e, e}}, 0},            // both right of the view
      {{{0, 5 * e}, {100, 6 * e}}, 0},          // both between the sides, beyond the range
      {{{-1000, 1000}, {1000, 3000}}, 1},       // both inside
  };
  for (const auto& c : cases) {
    GR_PEN_RECORD record;
    std::vector<POINT> pts = c.points;
    T_NAV_vRenderPerspectivePolyLineMM(pts.data(), static_cast<S32>(pts.size()), &view_);
    const std::vector<LINE> lines = lines_of(record);
    ASSERT_EQ(lines.size(), c.lines) << c.points.size() << " points from (" << c.points[0].x << "," << c.points[0].y
                                     << ")";
    if (c.lines == 1) {
      EXPECT_EQ(lines[0], route_draw_test::line(projected(-1000, 1000), projected(1000, 3000), 0, 2));
      EXPECT_EQ(calls_of(record, GR_PEN_OP::DRAWING_TOOL).back().arg0, 1);
      EXPECT_EQ(calls_of(record, GR_PEN_OP::PIXEL_SIZE).back().arg0, 2);
    }
  }
  GR_PEN_RECORD none;
  T_NAV_vRenderPerspectivePolyLineMM(nullptr, 2, &view_);
  EXPECT_TRUE(none.calls().empty());
}

// A segment leaving the view ends on its edge and lifts the pen; the next one
// entering starts on the edge at a new pen position; inside points are then
// joined again. The right side lies at x 400 + 448 (E/2 at the pixel scale),
// the near edge (E/2 in front of the eye) at y 551 - 896.
TEST_F(Perspective, SegmentsEnterAndLeaveAtTheViewEdges) {
  const S32 e = static_cast<S32>(E());
  for (const double heading : {0.0, 30.0}) {
    highway(16, heading);
    // Right side: inside, far to the right, inside, inside; the points given
    // in the turned frame and turned back to offsets.
    auto offset = [&](double xr, double yr) {
      const double c = view_.RotContext.IntCosAngle / 1024.0;
      const double s = view_.RotContext.IntSinAngle / 1024.0;
      return POINT{static_cast<S32>(std::lround(xr * c + yr * s)), static_cast<S32>(std::lround(yr * c - xr * s))};
    };
    std::vector<POINT> pts = {offset(0, e / 2), offset(2 * e, e / 2), offset(0, e), offset(-e / 4, 2 * e)};
    GR_PEN_RECORD record;
    T_NAV_vRenderPerspectivePolyLineMM(pts.data(), 4, &view_);
    const std::vector<LINE> lines = lines_of(record);
    ASSERT_EQ(lines.size(), 3u) << heading;
    EXPECT_TRUE(near(lines[0].from, formula(pts[0].x, pts[0].y))) << lines[0];
    EXPECT_NEAR(lines[0].to.x, 848, 2) << "leaves at the right side: " << lines[0];
    EXPECT_NEAR(lines[1].from.x, 848, 2) << "enters at the right side: " << lines[1];
    EXPECT_NE(lines[1].from.y, lines[0].to.y) << "a new pen position";
    EXPECT_TRUE(near(lines[1].to, formula(pts[2].x, pts[2].y))) << lines[1];
    EXPECT_TRUE(same(lines[2].from, lines[1].to));
    EXPECT_TRUE(near(lines[2].to, formula(pts[3].x, pts[3].y))) << lines[2];
    const std::vector<GR_PEN_CALL> moves = calls_of(record, GR_PEN_OP::PEN_POS);
    ASSERT_EQ(moves.size(), 3u) << "the first point, the clipped end of each crossing segment";

    // Near edge: from behind the near edge to inside and back.
    std::vector<POINT> near_pts = {offset(0, -e * 3 / 4), offset(0, e), offset(e / 8, -e * 3 / 4)};
    GR_PEN_RECORD near_record;
    T_NAV_vRenderPerspectivePolyLineMM(near_pts.data(), 3, &view_);
    const std::vector<LINE> near_lines = lines_of(near_record);
    ASSERT_EQ(near_lines.size(), 2u) << heading;
    EXPECT_NEAR(near_lines[0].from.y, 551 - 896, 2) << near_lines[0];
    EXPECT_NEAR(near_lines[1].to.y, 551 - 896, 2) << near_lines[1];
  }
}

// In the bird's-eye view the four flags are the 3-D view's clip planes 8, 4,
// 18 and the horizon (0), a breadcrumb's visibility all planes (127), and
// points project through the 3-D view's projection from the view's offset
// centre and data origin.
TEST_F(Perspective, BirdsEyeViewTestsAndProjectsThroughThe3DView) {
  linear_3d();
  std::vector<POINT> pts = {{-1600, 800}, {1600, 1600}};
  GR_PEN_RECORD record;
  T_NAV_vRenderPerspectivePolyLineMM(pts.data(), 2, &view_);
  EXPECT_EQ(LINEAR_3D::masks, (std::vector<U32>{8, 4, 18, 0, 8, 4, 18, 0}));
  ASSERT_EQ(LINEAR_3D::projectOrigins.size(), 2u);
  EXPECT_EQ(LINEAR_3D::projectOrigins[0].first, &view_.ptOffsetCenterMM);
  EXPECT_EQ(LINEAR_3D::projectOrigins[0].second, &view_.ptDataOrigin);
  const std::vector<LINE> lines = lines_of(record);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0], route_draw_test::line(POINT{300, 290}, POINT{500, 340}, 0, 2));

  // Beyond the horizon on both ends, between the sides: dropped untried.
  LINEAR_3D::reach = 1000;
  std::vector<POINT> far = {{0, 2000}, {0, 3000}};
  GR_PEN_RECORD dropped;
  T_NAV_vRenderPerspectivePolyLineMM(far.data(), 2, &view_);
  EXPECT_TRUE(dropped.lines().empty());

  LINEAR_3D::reach = 4000 * 16;
  LINEAR_3D::masks.clear();
  set_u32("SCTV", TRUE);
  TRACK* t = track({{0, 0, false}, {800, 800, false}});
  T_NAV_vRenderPerspectiveTrack(t, &view_, TRUE, TRACK_STYLE_BREADCRUMBS, 3);
  EXPECT_EQ(LINEAR_3D::masks, (std::vector<U32>{127, 127}));
}

// No line runs into or out of a point reached across a gap: the pen only
// moves to it and on to the next. Points are all inside.
TEST_F(Perspective, TrackLinesSkipTheGap) {
  TRACK* t = track({{0, 1000, false}, {200, 1200, false}, {400, 1400, true}, {600, 1600, false}, {800, 1800, false}});
  for (const U32 style : {TRACK_STYLE_SHORT_DASHED_LINE, TRACK_STYLE_THIN_LINE, TRACK_STYLE_WIDE_LINE}) {
    GR_PEN_RECORD record;
    T_NAV_vRenderPerspectiveTrack(t, &view_, FALSE, style, 9);
    const std::vector<LINE> lines = lines_of(record);
    const SINT width = style == TRACK_STYLE_WIDE_LINE ? 2 : 1;
    const bool dashed = style == TRACK_STYLE_SHORT_DASHED_LINE;
    ASSERT_EQ(lines.size(), 2u) << style;
    EXPECT_EQ(lines[0], route_draw_test::line(projected(0, 1000), projected(200, 1200), 9, width, dashed));
    EXPECT_EQ(lines[1], route_draw_test::line(projected(600, 1600), projected(800, 1800), 9, width, dashed));
    // The pen went to the gap point and on to the next without a line.
    const std::vector<GR_PEN_CALL> moves = calls_of(record, GR_PEN_OP::PEN_POS);
    ASSERT_EQ(moves.size(), 3u);
    EXPECT_TRUE(same(POINT{static_cast<S32>(moves[1].arg0), static_cast<S32>(moves[1].arg1)}, projected(400, 1400)));
    EXPECT_TRUE(same(POINT{static_cast<S32>(moves[2].arg0), static_cast<S32>(moves[2].arg1)}, projected(600, 1600)));
    EXPECT_EQ(calls_of(record, GR_PEN_OP::PATTERN_STATUS).back().arg0, 0) << "dashes off at the end";
    EXPECT_EQ(calls_of(record, GR_PEN_OP::DRAWING_TOOL).back().arg0, 0);
    EXPECT_EQ(calls_of(record, GR_PEN_OP::PIXEL_SIZE).back().arg0, 1);
  }
}

// The track being recorded runs on to the boat when its last point is
// normal; a saved track of one point draws no line, a current track of one
// point its line to the boat; "SCTV" FALSE hides the current track only.
TEST_F(Perspective, CurrentTrackEndsAtTheBoat) {
  view_.ptBoatMM = at(300, 2500);
  const POINT boat = projected(300, 2500);
  const struct {
    std::vector<TRACK_POINT> points;
    BOOLEAN current;
    BOOLEAN shown;
    size_t lines;
    bool toBoat;
  } cases[] = {
      {{{0, 1000, false}, {100, 2000, false}}, TRUE, TRUE, 2, true},
      {{{0, 1000, false}, {100, 2000, false}}, FALSE, TRUE, 1, false},
      {{{0, 1000, false}, {100, 2000, true}}, TRUE, TRUE, 0, false},  // the last point after a gap
      {{{0, 1000, false}}, TRUE, TRUE, 1, true},
      {{{0, 1000, false}}, FALSE, TRUE, 0, false},
      {{{0, 1000, false}, {100, 2000, false}}, TRUE, FALSE, 0, false},
      {{{0, 1000, false}, {100, 2000, false}}, FALSE, FALSE, 1, false},
  };
  for (const auto& c : cases) {
    set_bool("SCTV", c.shown);
    for (const U32 style : {TRACK_STYLE_SHORT_DASHED_LINE, TRACK_STYLE_THIN_LINE, TRACK_STYLE_WIDE_LINE}) {
      GR_PEN_RECORD record;
      T_NAV_vRenderPerspectiveTrack(track(c.points), &view_, c.current, style, 9);
      const std::vector<LINE> lines = lines_of(record);
      ASSERT_EQ(lines.size(), c.lines) << c.points.size() << " current " << int{c.current} << " shown "
                                       << int{c.shown} << " style " << style;
      if (!lines.empty()) {
        EXPECT_EQ(same(lines.back().to, boat), c.toBoat) << lines.back();
      }
      if (c.lines == 0 && c.points.size() == 1 && c.current == FALSE) {
        EXPECT_TRUE(record.calls().empty());
      }
    }
  }
}

// The palette recolours a track colour that would vanish on its background:
// 15 under palette 1 becomes 0, 12 under 2 becomes 15, 0 under 3 becomes 15.
TEST_F(Perspective, PaletteRecoloursTrackColours) {
  const struct {
    U32 palette, colour, drawn;
  } cases[] = {{1, 15, 0}, {1, 12, 12}, {1, 0, 0},  {2, 12, 15}, {2, 15, 15},
               {2, 0, 0},  {3, 0, 15},  {3, 15, 15}, {3, 12, 12}, {0, 15, 15}};
  TRACK* t = track({{0, 1000, false}, {100, 2000, false}});
  for (const auto& c : cases) {
    set_u32("SPAL", c.palette);
    GR_PEN_RECORD record;
    T_NAV_vRenderPerspectiveTrack(t, &view_, FALSE, TRACK_STYLE_THIN_LINE, c.colour);
    const std::vector<LINE> lines = lines_of(record);
    ASSERT_EQ(lines.size(), 1u);
    EXPECT_EQ(lines[0].colour, c.drawn) << "palette " << c.palette << " colour " << c.colour;
  }
}

// Breadcrumbs: a point within 3 pixels of the last drawn one in both x and y
// is drawn once; a gap point makes no crumb but becomes the reference; each
// crumb is the icon of its height, (y x 11) / 551 kept within 0 to 10, put
// at (x - 1, y - 1): the current track's icons or the saved tracks'.
TEST_F(Perspective, BreadcrumbsByHeightAndApart) {
  // Ahead at 1000 MM the scale is about 0.06 pixels per metre at scale 16:
  // the crumbs' offsets are chosen in pixels through the projection.
  const S32 e = static_cast<S32>(E());
  const std::vector<TRACK_POINT> pts = {
      {0, -e / 4, false},
      {16, -e / 4, false},     // one pixel or so right of it: skipped
      {80, -e / 4, false},     // well apart: a crumb
      {0, 0, true},            // a gap point: no crumb, the reference
      {16, 0, false},          // near the gap point: skipped
      {0, 2 * e, false},       // far up the screen: a crumb
      {-e / 2, 3 * e, false},  // farther: a crumb
  };
  for (const BOOLEAN current : {TRUE, FALSE}) {
    clear_screens();
    T_NAV_vRenderPerspectiveTrack(track(pts), &view_, current, TRACK_STYLE_BREADCRUMBS, 9);
    POINT last{-1000, -1000};
    int crumbs = 0;
    for (const TRACK_POINT& p : pts) {
      const POINT px = projected(p.dx, p.dy);
      if (std::abs(px.x - last.x) <= 3 && std::abs(px.y - last.y) <= 3) continue;
      last = px;
      if (p.gap) continue;
      const S32 k = std::clamp(px.y * 11 / kVanishing.y, 0, 10);
      const ICON* icon = (current ? s_pCurrentTrackpointIcons : s_pSavedTrackpointIcons)[k];
      const POINT anchor{px.x - 1, px.y - 1};
      G_ICON_vPut(&expectedBitmap_, icon, &anchor);
      ++crumbs;
    }
    EXPECT_EQ(crumbs, 4);
    EXPECT_EQ(screen_differences(), 0) << "current " << int{current};
    EXPECT_FALSE(screen_blank());
  }
  // The icons: 11 of each, 6 x 6, and the two tables differ.
  for (U32 k = 0; k < T_NAV_BREADCRUMB_SIZES; ++k) {
    EXPECT_EQ(G_ICON_u32GetWidth(s_pCurrentTrackpointIcons[k]), 6u);
    EXPECT_EQ(G_ICON_u32GetHeight(s_pSavedTrackpointIcons[k]), 6u);
    EXPECT_NE(s_pCurrentTrackpointIcons[k], s_pSavedTrackpointIcons[k]);
  }
}

// The icon of a crumb at the bounds of its index: the bottom row and below
// take the first, the vanishing point's row and above the last.
TEST_F(Perspective, BreadcrumbIndexStaysWithinItsTable) {
  // A point at exactly a pixel row: the 3-D double maps y offset 16 k to row
  // 240 + k; the vanishing point's row sets the divisor.
  linear_3d();
  view_.CenterOffset = POINT{400, 440};
  const struct {
    S32 row;
    U32 index;
  } cases[] = {{-2, 0}, {0, 0}, {39, 0}, {40, 1}, {399, 9}, {400, 10}, {440, 10}, {470, 10}};
  for (const auto& c : cases) {
    clear_screens();
    set_u32("SCTV", TRUE);
    T_NAV_vRenderPerspectiveTrack(track({{0, (c.row - 240) * 16, false}}), &view_, TRUE, TRACK_STYLE_BREADCRUMBS, 9);
    const POINT anchor{399, c.row - 1};
    G_ICON_vPut(&expectedBitmap_, s_pCurrentTrackpointIcons[c.index], &anchor);
    EXPECT_EQ(screen_differences(), 0) << "row " << c.row;
  }
}

// The legs of the stored route to and from a waypoint that the route being
// navigated leaves out are drawn in colour 7, 2 pixels wide; its other legs
// are not. Ids carrying the store's flag bits name the same waypoints.
TEST_F(Perspective, SkippedLegsOfTheStoredRoute) {
  for (U16 i = 1; i <= 5; ++i) put_waypoint(i, 400 * i - 1200, 1000 + 500 * i);
  const POINT wp[6] = {{}, projected(-800, 1500), projected(-400, 2000), projected(0, 2500), projected(400, 3000),
                       projected(800, 3500)};
  navigate(1, {3, 4});  // the route being navigated: 1, 3, 4
  const struct {
    std::vector<U16> stored;
    std::vector<std::pair<int, int>> legs;
  } cases[] = {
      {{1, 2, 3, 4}, {{1, 2}, {2, 3}}},
      {{0x1001, 0x1002, 0x2003, 4}, {{1, 2}, {2, 3}}},  // flag bits in the ids
      {{2, 3, 4}, {{1, 2}, {2, 3}}},                     // the first entry skipped: from the route's start
      {{1, 3, 4}, {}},
      {{1, 3, 5, 4}, {{3, 5}, {5, 4}}},
  };
  for (const auto& c : cases) {
    ROUTE stored = route_of(c.stored);
    GR_PEN_RECORD record;
    T_NAV_vRenderPerspectiveSkipedLeg(&stored, &view_);
    const std::vector<LINE> lines = lines_of(record);
    ASSERT_EQ(lines.size(), c.legs.size()) << c.stored.size() << " entries, first " << c.stored[0];
    for (size_t i = 0; i < lines.size(); ++i) {
      EXPECT_EQ(lines[i], route_draw_test::line(wp[c.legs[i].first], wp[c.legs[i].second], T_NAV_PERSPECTIVE_SKIPPED_COLOR,
                                               2))
          << i;
    }
    EXPECT_EQ(calls_of(record, GR_PEN_OP::DRAWING_TOOL).back().arg0, 0);
    EXPECT_EQ(calls_of(record, GR_PEN_OP::PIXEL_SIZE).back().arg0, 1);
  }
}

// A stored route is read only as far as a route holds: a count beyond 50
// points (a damaged record) draws nothing and is said once; a deleted
// waypoint breaks the legs it ends.
TEST_F(Perspective, SkippedLegsOfADamagedOrThinnedRoute) {
  for (U16 i = 1; i <= 4; ++i) put_waypoint(i, 400 * i - 1200, 1000 + 500 * i);
  navigate(1, {4});
  ROUTE stored = route_of({1, 2, 3, 4});
  ROUTE_vSetCount(stored, NAV_ROUTE_POINTS + 1);
  T_NAV_vResetPerspectiveForTests();
  {
    test_support::LogCapture log;
    for (int round = 0; round < 2; ++round) {
      GR_PEN_RECORD record;
      T_NAV_vRenderPerspectiveSkipedLeg(&stored, &view_);
      EXPECT_TRUE(record.lines().empty());
    }
    EXPECT_EQ(log.count("route of 51 points skipped"), 1);
  }
  T_NAV_vResetPerspectiveForTests();

  ROUTE_vSetCount(stored, 4);
  T_NAV_pWaypointTable()[2] = WAYPOINT{};  // waypoint 2 deleted
  GR_PEN_RECORD record;
  T_NAV_vRenderPerspectiveSkipedLeg(&stored, &view_);
  const std::vector<LINE> lines = lines_of(record);
  ASSERT_EQ(lines.size(), 1u) << "only the leg 3-4";
  EXPECT_EQ(lines[0], route_draw_test::line(projected(0, 2500), projected(400, 3000), T_NAV_PERSPECTIVE_SKIPPED_COLOR, 2));
}

}  // namespace
}  // namespace perspective_test
