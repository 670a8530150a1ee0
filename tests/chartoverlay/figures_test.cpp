// The alarm figures on a chart pane (drift circle, arrival circle, off-course
// corridor) and the bird's-eye outline: when each is drawn, where its points
// lie, the arcs of a circle cut by the pane's edge, the precision at fine
// scales, and the outline with and without the 3-D renderer.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <limits>
#include <vector>

#include "chartoverlay/t_nav_figures.h"
#include "chartoverlay/t_nav_route_draw.h"
#include "nav/t_nav.h"
#include "nav/t_nav_active.h"
#include "navdata/t_nav_twr.h"
#include "overlay_pane.h"
#include "support/chartoverlay_hook_double.h"
#include "ui/u_view.h"
#include "vendorkit/gr_pen_record.h"

namespace figure_cases {

using overlay_test::kH;
using overlay_test::kW;

constexpr double kPi = 3.14159265358979323846;
// The waypoint slots the tests fill.
constexpr U16 kSlots[] = {10, 11, 12};

// A point the pen went to: a move or the end of a line.
struct PenPoint {
  bool move;
  S32 x, y;
};

std::vector<PenPoint> pen_points(const GR_PEN_RECORD& record) {
  std::vector<PenPoint> out;
  for (const GR_PEN_CALL& c : record.calls()) {
    if (c.op == GR_PEN_OP::PEN_POS) out.push_back({true, static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)});
    if (c.op == GR_PEN_OP::DRAW_LINE) out.push_back({false, static_cast<S32>(c.arg0), static_cast<S32>(c.arg1)});
  }
  return out;
}

class FigureTest : public overlay_test::OverlayPane {
 protected:
  void SetUp() override {
    OverlayPane::SetUp();
    for (size_t i = 0; i < std::size(kSlots); ++i) saved_slots_[i] = T_NAV_pWaypointTable()[kSlots[i]];
    saved_route_ = *T_NAV_pGetCurrentRoute();
    T_NAV_vResetActiveForTests();
    T_NAV_vSetMOBWaypoint(NAV_ITEM_NONE);
    // A route of three waypoints 2000 Mercator metres apart going east,
    // around the pane centre.
    for (size_t i = 0; i < std::size(kSlots); ++i) {
      WAYPOINT w{};
      WAYPOINT_vSetStatus(w, NAV_SLOT_WAYPOINT);
      w.pt = POINT{view_.ptCenterMM.x - 2000 + 2000 * static_cast<S32>(i), view_.ptCenterMM.y};
      T_NAV_pWaypointTable()[kSlots[i]] = w;
    }
    ROUTE* route = T_NAV_pGetCurrentRoute();
    *route = ROUTE{};
    route->u32CountBits = 3;
    for (size_t i = 0; i < std::size(kSlots); ++i) route->anWaypoint[i] = kSlots[i];
    set_u32("INIP", 1);
    set_float("ITRK", 90.0f);
    set_float("SNAO", 0.0f);
    set_float("SNAA", 0.0f);
  }
  void TearDown() override {
    for (size_t i = 0; i < std::size(kSlots); ++i) T_NAV_pWaypointTable()[kSlots[i]] = saved_slots_[i];
    *T_NAV_pGetCurrentRoute() = saved_route_;
    T_NAV_vResetActiveForTests();
    T_NAV_vSetMOBWaypoint(NAV_ITEM_NONE);
    OverlayPane::TearDown();
  }

  // True metres to Mercator metres at the pane centre, as the figures round.
  S32 mercator_metres(float metres) const {
    return static_cast<S32>(metres) * U_NAV_u16ScalingMMPerKm(view_.ptCenterMM.y) / 1024;
  }
  double px_per_mm() const { return view_.nPixelsPerMMM / 1048576.0; }
  // The exact pixel of a Mercator offset from the pane centre.
  std::array<double, 2> exact_pixel(double dx, double dy) const {
    return {view_.CenterOffset.x + dx * px_per_mm(), view_.CenterOffset.y + dy * px_per_mm()};
  }
  POINT waypoint(size_t i) const { return T_NAV_pWaypointTable()[kSlots[i]].pt; }

  // Every pen point lies within `tolerance` pixels of the circle.
  void expect_on_circle(const std::vector<PenPoint>& points, POINT centreMM, double radiusMM, double tolerance) {
    const auto c = exact_pixel(centreMM.x - view_.ptCenterMM.x, centreMM.y - view_.ptCenterMM.y);
    const double r = radiusMM * px_per_mm();
    for (const PenPoint& p : points) {
      EXPECT_NEAR(std::hypot(p.x - c[0], p.y - c[1]), r, tolerance) << p.x << ", " << p.y;
    }
  }

  std::array<WAYPOINT, std::size(kSlots)> saved_slots_{};
  ROUTE saved_route_{};
};

// The drift circle: only with a positive distance and a known anchor.
TEST_F(FigureTest, DriftCircleNeedsAPositiveDistanceAndTheAnchor) {
  struct Case {
    bool distanceSet;
    float distance;
    bool latSet, lonSet;
    bool drawn;
  } const cases[] = {
      {true, 200.0f, true, true, true},  {true, 0.0f, true, true, false},  {true, -5.0f, true, true, false},
      {false, 0.0f, true, true, false},  {true, 200.0f, false, true, false}, {true, 200.0f, true, false, false},
      {true, 1.0f, true, true, true},
  };
  const POINT anchor{view_.ptCenterMM.x + 1000, view_.ptCenterMM.y - 500};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.distance << " set " << c.distanceSet << c.latSet << c.lonSet);
    H_DATABASE_vInit();
    if (c.distanceSet) set_float("CNDA", c.distance);
    if (c.latSet) set_s32("IDLT", anchor.y);
    if (c.lonSet) set_s32("IDLN", anchor.x);
    GR_PEN_RECORD record;
    T_NAV_vRenderDriftCircle(&view_);
    if (!c.drawn) {
      EXPECT_TRUE(record.calls().empty());
      continue;
    }
    const auto points = pen_points(record);
    ASSERT_EQ(points.size(), 73u);  // 0 to 360 degrees in 5-degree steps
    EXPECT_TRUE(points[0].move);
    EXPECT_TRUE(std::none_of(points.begin() + 1, points.end(), [](const PenPoint& p) { return p.move; }));
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
    expect_on_circle(points, anchor, mercator_metres(c.distance), 1.5);
    const auto lines = record.lines();
    EXPECT_EQ(lines.front().color, NAV_FIGURE_KIT_COLOR);
    EXPECT_EQ(lines.front().width, 2);
    EXPECT_EQ(view_.GrContext.tool, 0);
    EXPECT_EQ(view_.GrContext.pixelSize, 1);
  }
  // The circle reaches the pane's pixels in the kit's colour 20.
  EXPECT_GT(pane_.count(overlay_test::kKit20), 100);
}

// Arrival circle and corridor: each alone by its own distance, neither
// while a man-overboard waypoint exists, when not navigating or arrived.
TEST_F(FigureTest, ArrivalCircleAndCorridorEachByItsOwnDistance) {
  struct Case {
    float arrival, offCourse;
    U16 mob;
    U32 target;
    BOOLEAN arrived;
    size_t circleLines, corridorLines;
  } const cases[] = {
      {30.0f, 0.0f, NAV_ITEM_NONE, 1, FALSE, 72, 0},
      {0.0f, 50.0f, NAV_ITEM_NONE, 1, FALSE, 0, 74},
      {30.0f, 50.0f, NAV_ITEM_NONE, 1, FALSE, 72, 74},
      {30.0f, 50.0f, 11, 1, FALSE, 0, 0},
      {30.0f, 50.0f, NAV_ITEM_NONE, 0, FALSE, 0, 0},
      {30.0f, 50.0f, NAV_ITEM_NONE, 1, TRUE, 0, 0},
      {30.0f, 50.0f, NAV_ITEM_NONE, 3, FALSE, 0, 0},  // beyond the route's count: no waypoint
      {30.0f, 50.0f, NAV_ITEM_NONE, 2, FALSE, 72, 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "SNAA " << c.arrival << " SNAO " << c.offCourse << " MOB " << c.mob
                                    << " INIP " << c.target << " CCNC " << int{c.arrived});
    set_float("SNAA", c.arrival);
    set_float("SNAO", c.offCourse);
    set_u32("INIP", c.target);
    set_bool("CCNC", c.arrived);
    T_NAV_vSetMOBWaypoint(c.mob);
    GR_PEN_RECORD record;
    T_NAV_vRenderArrivalAndOffCourse(&view_);
    const auto points = pen_points(record);
    ASSERT_EQ(record.lines().size(), c.circleLines + c.corridorLines);
    if (points.empty()) continue;
    const POINT destination = waypoint(c.target);
    size_t at = 0;
    if (c.circleLines != 0) {
      const std::vector<PenPoint> circle(points.begin(), points.begin() + 73);
      expect_on_circle(circle, destination, mercator_metres(c.arrival), 1.5);
      at = 73;
    }
    if (c.corridorLines == 0) continue;
    // The half circle about the destination, the one about the origin, then
    // the two sides, each a move and lines.
    const std::vector<PenPoint> ahead(points.begin() + static_cast<long>(at), points.begin() + static_cast<long>(at) + 37);
    const std::vector<PenPoint> behind(points.begin() + static_cast<long>(at) + 37,
                                       points.begin() + static_cast<long>(at) + 74);
    const double w = mercator_metres(c.offCourse);
    expect_on_circle(ahead, destination, w, 1.5);
    expect_on_circle(behind, waypoint(c.target - 1), w, 1.5);
    // The leg runs east: the sides lie w north and south of it.
    const auto o = exact_pixel(waypoint(c.target - 1).x - view_.ptCenterMM.x, 0);
    const auto d = exact_pixel(destination.x - view_.ptCenterMM.x, 0);
    const double side = w * px_per_mm();
    std::vector<PenPoint> sides(points.begin() + static_cast<long>(at) + 74, points.end());
    ASSERT_EQ(sides.size(), 4u);
    EXPECT_TRUE(sides[0].move);
    EXPECT_TRUE(sides[2].move);
    for (const PenPoint& p : sides) EXPECT_NEAR(std::abs(p.y - o[1]), side, 1.0);
    EXPECT_NEAR(std::min(sides[0].x, sides[1].x), o[0], 1.0);
    EXPECT_NEAR(std::max(sides[0].x, sides[1].x), d[0], 1.0);
  }
}

// Distances and courses that are not numbers, or too large for 32 bits,
// draw no figure or a sane one, never a crash.
TEST_F(FigureTest, BadDistancesAndCoursesDrawNothingOrASaneFigure) {
  const float nan = std::nanf("");
  const float inf = std::numeric_limits<float>::infinity();
  set_s32("IDLN", view_.ptCenterMM.x);
  set_s32("IDLT", view_.ptCenterMM.y);
  for (const float distance : {nan, inf, -inf, 1e12f, 3e9f}) {
    SCOPED_TRACE(distance);
    set_float("CNDA", distance);
    GR_PEN_RECORD record;
    T_NAV_vRenderDriftCircle(&view_);
    EXPECT_TRUE(record.lines().empty());
  }
  struct Case {
    float arrival, offCourse, course;
    size_t lines;
  } const cases[] = {
      {nan, 50.0f, 90.0f, 74}, {30.0f, nan, 90.0f, 72},   {inf, inf, 90.0f, 0},
      {30.0f, 50.0f, nan, 72 + 74}, {30.0f, 50.0f, 1e30f, 72 + 74}, {30.0f, 50.0f, -inf, 72 + 74},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.arrival << " " << c.offCourse << " " << c.course);
    set_float("SNAA", c.arrival);
    set_float("SNAO", c.offCourse);
    set_float("ITRK", c.course);
    GR_PEN_RECORD record;
    T_NAV_vRenderArrivalAndOffCourse(&view_);
    EXPECT_EQ(record.lines().size(), c.lines);
  }
}

// A route point whose id carries flag bits names the slot of its low 12
// bits; 0xFFFF names none and its figures are not drawn.
TEST_F(FigureTest, RoutePointsAreDecodedAsTheStoreReadsThem) {
  set_float("SNAA", 30.0f);
  set_float("SNAO", 50.0f);
  set_u32("INIP", 1);
  ROUTE* route = T_NAV_pGetCurrentRoute();
  route->anWaypoint[0] = static_cast<U16>(0x1000 | kSlots[0]);
  route->anWaypoint[1] = static_cast<U16>(0x2000 | kSlots[1]);
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderArrivalAndOffCourse(&view_);
    EXPECT_EQ(record.lines().size(), 72u + 74u);
  }
  route->anWaypoint[0] = NAV_ITEM_NONE;  // no origin: the circle alone
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderArrivalAndOffCourse(&view_);
    EXPECT_EQ(record.lines().size(), 72u);
  }
  route->anWaypoint[1] = NAV_ITEM_NONE;  // no destination: nothing
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderArrivalAndOffCourse(&view_);
    EXPECT_TRUE(record.calls().empty());
  }
}

// After a cross-track reset the leg starts at the reset point.
TEST_F(FigureTest, AfterACrossTrackResetTheCorridorStartsAtTheResetPoint) {
  set_float("SNAO", 50.0f);
  set_u32("INIP", 1);
  const POINT reset{view_.ptCenterMM.x - 1000, view_.ptCenterMM.y + 1500};
  H_DATABASE_bUpdateValueS32(FOURCC("ILON"), reset.x, P_NORMAL);
  H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), reset.y, P_NORMAL);
  T_NAV_vRecalculate();
  ASSERT_EQ(T_NAV_bRecalculate(), TRUE);
  GR_PEN_RECORD record;
  T_NAV_vRenderArrivalAndOffCourse(&view_);
  const auto points = pen_points(record);
  ASSERT_EQ(points.size(), 37u + 37u + 4u);
  const double w = mercator_metres(50.0f);
  expect_on_circle(std::vector<PenPoint>(points.begin() + 37, points.begin() + 74), reset, w, 1.5);
  expect_on_circle(std::vector<PenPoint>(points.begin(), points.begin() + 37), waypoint(1), w, 1.5);
}

// A circle cut by the pane's extent draws its visible arcs, each begun by
// a move: no chord across the part outside.
TEST_F(FigureTest, ACircleCutByTheExtentDrawsItsArcsWithoutChords) {
  const S32 L = 0x32000000 / view_.nPixelsPerMMM;
  set_float("CNDA", 400.0f);
  const S32 r = mercator_metres(400.0f);
  struct Case {
    S32 dx, dy;
    size_t arcs;
  } const cases[] = {
      {L - r / 2, 0, 2},   // the east side beyond: the arc wraps round 0 degrees, begun twice
      {0, L - r / 2, 1},   // the north side beyond: one arc from east round south to west
      {L - r, 0, 1},       // touching the extent: every sample inside
      {L + r + 1, 0, 0},   // wholly outside
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.dx << ", " << c.dy);
    set_s32("IDLN", view_.ptCenterMM.x + c.dx);
    set_s32("IDLT", view_.ptCenterMM.y + c.dy);
    GR_PEN_RECORD record;
    T_NAV_vRenderDriftCircle(&view_);
    const auto points = pen_points(record);
    const size_t moves = static_cast<size_t>(std::count_if(points.begin(), points.end(), [](const PenPoint& p) { return p.move; }));
    EXPECT_EQ(moves, c.arcs);
    // Neighbouring samples are 5 degrees apart: no line is longer.
    const double chord = 2 * r * px_per_mm() * std::sin(2.5 * kPi / 180) + 2;
    for (size_t i = 1; i < points.size(); ++i) {
      if (points[i].move) continue;
      EXPECT_LE(std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y), chord) << i;
    }
  }
}

// Above 0xFFFF pixels per Mercator metre the offsets keep more bits: the
// pixels agree with a double-precision circle within a pixel.
TEST_F(FigureTest, AtFineScalesTheCirclesPixelsAgreeWithDoublePrecision) {
  // Scale steps 8 to 16, and the bound of the shift: 0xFFFF pixels per
  // Mercator metre keep the offsets as they are, 0x10000 shifts them by one.
  struct Case {
    S32 pixelsPerMMM;
  } const cases[] = {{1 << 24}, {1 << 22}, {1 << 20}, {1 << 17}, {0x10000}, {0xFFFF}, {0x10001}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.pixelsPerMMM);
    view_.nPixelsPerMMM = c.pixelsPerMMM;
    // About 150 pixels across at every scale.
    const float metres = static_cast<float>(std::max(1.0, std::floor(150.0 / px_per_mm())));
    set_float("CNDA", metres);
    const POINT anchor{view_.ptCenterMM.x + static_cast<S32>(40 / px_per_mm()), view_.ptCenterMM.y};
    set_s32("IDLN", anchor.x);
    set_s32("IDLT", anchor.y);
    GR_PEN_RECORD record;
    T_NAV_vRenderDriftCircle(&view_);
    const auto points = pen_points(record);
    ASSERT_EQ(points.size(), 73u);
    const double r = mercator_metres(metres);
    const auto centre = exact_pixel(anchor.x - view_.ptCenterMM.x, 0);
    for (size_t i = 0; i < points.size(); ++i) {
      const double a = 5.0 * static_cast<double>(i) * kPi / 180;
      EXPECT_NEAR(points[i].x, centre[0] + r * std::sin(a) * px_per_mm(), 1.0) << i;
      EXPECT_NEAR(points[i].y, centre[1] + r * std::cos(a) * px_per_mm(), 1.0) << i;
    }
  }
}

// ---- The bird's-eye outline ----

class OutlineTest : public FigureTest {
 protected:
  void SetUp() override {
    FigureTest::SetUp();
    set_s32("CVEW", CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY);
    set_bool("SPVO", TRUE);
    set_bool("IBP3", FALSE);
    bird_pane();
  }
  // The bird's-eye pane: right edge at column 600, its centre at (550, 62),
  // the eye 1000 Mercator metres behind at 1/16 pixel per Mercator metre.
  static void bird_pane() {
    set_s32("IBCR", 600);
    set_s32("IBCX", 550);
    set_s32("IBCY", 62);
    set_s32("IBEO", 1000);
    set_s32("IBPM", 0x10000);
  }
  void TearDown() override {
    hooks_.uninstall();
    FigureTest::TearDown();
  }
  test_support::ChartoverlayHookDouble hooks_;
};

TEST_F(OutlineTest, OnlyInTheBirdsEyeViewsAndWhenShown) {
  struct Case {
    S32 view;
    bool shownSet;
    BOOLEAN shown;
    bool drawn;
  } const cases[] = {
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, true, TRUE, true},
      {CHART_PLUS_BIRDS_EYE_INSTRUMENT_VIEW_PRIORITY, true, TRUE, true},
      {CHART_PLUS_CHART_VIEW_PRIORITY, true, TRUE, false},
      {CHART_INSTRUMENT_VIEW_PRIORITY, true, TRUE, false},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, true, FALSE, false},
      {CHART_PLUS_BIRDS_EYE_VIEW_PRIORITY, false, FALSE, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "view " << c.view << " SPVO " << c.shownSet << int{c.shown});
    H_DATABASE_vInit();
    set_s32("CVEW", c.view);
    if (c.shownSet) set_bool("SPVO", c.shown);
    bird_pane();
    GR_PEN_RECORD record;
    T_NAV_vRenderBirdsEyeOutline(&view_);
    EXPECT_EQ(!record.lines().empty(), c.drawn);
  }
}

// Without the 3-D renderer: the highway projection of the pane's values.
// The bottom corners are the ground the pane's right edge shows on its
// bottom row; the outline is closed and mirror-symmetric about the heading.
TEST_F(OutlineTest, HighwayOutlineFromTheBottomCornersToTheHorizon) {
  for (const float heading : {0.0f, 90.0f, 225.0f}) {
    SCOPED_TRACE(heading);
    view_.fBoatHeading = heading;
    GR_PEN_RECORD record;
    T_NAV_vRenderBirdsEyeOutline(&view_);
    EXPECT_EQ(NVI_3D.nHorizonMM, 4000);
    EXPECT_EQ(NVI_3D.CenterOffset.x, 550);
    const auto points = pen_points(record);
    ASSERT_GE(points.size(), 6u);
    ASSERT_EQ(points.size() % 2, 0u);  // 2n + 6 points
    EXPECT_TRUE(points.front().move);
    EXPECT_EQ(points.front().x, points.back().x);
    EXPECT_EQ(points.front().y, points.back().y);
    const auto lines = record.lines();
    EXPECT_EQ(lines.front().color, NAV_OUTLINE_KIT_COLOR);
    EXPECT_EQ(lines.front().width, 2);
    // Back into the bird's-eye frame (heading up, about the boat): the first
    // two points mirror each other, and the right corner shows at (600, 0).
    const double h = heading * kPi / 180;
    const auto local = [&](const PenPoint& p) {
      const double x = (p.x - view_.CenterOffset.x) / px_per_mm(), y = (p.y - view_.CenterOffset.y) / px_per_mm();
      return std::array<double, 2>{x * std::cos(h) - y * std::sin(h), x * std::sin(h) + y * std::cos(h)};
    };
    const auto left = local(points[0]), right = local(points[1]);
    EXPECT_NEAR(left[0], -right[0], 40);
    EXPECT_NEAR(left[1], right[1], 40);
    EXPECT_LT(right[1], 0) << "the bottom row shows ground behind the centre";
    POINT corner{static_cast<S32>(std::lround(right[0])), static_cast<S32>(std::lround(right[1]))};
    U_NAV_vConvertMMToHighwayViewPixel(&corner, 0, &NVI_3D.RotContext, NVI_3D.CenterOffset, NVI_3D.nPixelsPerMMM,
                                       NVI_3D.nEyeOffsetMM);
    EXPECT_NEAR(corner.x, 600, 3);
    EXPECT_NEAR(corner.y, 0, 3);
    // The horizon points lie 4 eye offsets from the centre.
    for (size_t i = 2; i + 1 < points.size(); ++i) {
      const auto p = local(points[i]);
      EXPECT_NEAR(std::hypot(p[0], p[1]), 4000, 40) << i;
    }
  }
}

// With the 3-D renderer the outline follows the renderer's projection; while
// the renderer has no frame there is no outline and the other figures are
// drawn as before.
class ThreeD {
 public:
  static BOOLEAN copy(NAV_VIEW_INFO* pNVI, tsDisplay*) {
    if (!ready) return FALSE;
    *pNVI = NAV_VIEW_INFO{};
    pNVI->ptCenterMM = centre;
    pNVI->fHeading = 0.0f;
    pNVI->nEyeOffsetMM = 1000;
    pNVI->nHorizonMM = 4000;
    pNVI->bDirarovaRender = TRUE;
    return TRUE;
  }
  // A plain linear picture: 10 Mercator metres a pixel, the centre at
  // (400, 60).
  static void project(POINT* p, S32, POINT*, POINT*, tsDisplay*) { *p = POINT{400 + p->x / 10, 60 + p->y / 10}; }
  static inline bool ready = false;
  static inline POINT centre{};
};

TEST_F(OutlineTest, TheThreeDOutlineFollowsTheRenderersProjectionAndIsMissingWithoutIt) {
  set_bool("IBP3", TRUE);
  set_s32("IBCR", 480);
  hooks_.table.T_CHART_3D_bGetCopyOfActiveNVIAndDisplay = ThreeD::copy;
  hooks_.table.T_CHART_3D_vProjectPoint = ThreeD::project;
  hooks_.install();
  ThreeD::centre = view_.ptCenterMM;

  ThreeD::ready = false;
  set_float("CNDA", 100.0f);
  set_s32("IDLN", view_.ptCenterMM.x);
  set_s32("IDLT", view_.ptCenterMM.y);
  {
    GR_PEN_RECORD record;
    T_NAV_vRenderBirdsEyeOutline(&view_);
    EXPECT_TRUE(record.calls().empty());
    T_NAV_vRenderDriftCircle(&view_);
    EXPECT_EQ(record.lines().size(), 72u);
  }

  ThreeD::ready = true;
  GR_PEN_RECORD record;
  T_NAV_vRenderBirdsEyeOutline(&view_);
  const auto points = pen_points(record);
  ASSERT_GE(points.size(), 6u);
  // The bottom corners: x where 400 + x/10 = 480, y where 60 + y/10 = 0.
  const auto mm = [&](const PenPoint& p) {
    return std::array<double, 2>{(p.x - view_.CenterOffset.x) / px_per_mm(), (p.y - view_.CenterOffset.y) / px_per_mm()};
  };
  EXPECT_NEAR(mm(points[0])[0], -800, 32);
  EXPECT_NEAR(mm(points[0])[1], -600, 32);
  EXPECT_NEAR(mm(points[1])[0], 800, 32);
  EXPECT_NEAR(mm(points[1])[1], -600, 32);
  // The horizon meets the right edge where 4000 sin a / 10 = 80: the
  // halving search from 32 degrees stops at 11, so n = 1 and 8 points.
  const auto h = mm(points[2]);
  EXPECT_NEAR(h[0], 4000 * std::sin(11 * kPi / 180), 32);
  EXPECT_NEAR(h[1], 4000 * std::cos(11 * kPi / 180), 32);
  ASSERT_EQ(points.size(), 8u);
  const auto last = mm(points[6]);  // the horizon at -a
  EXPECT_NEAR(last[0], -h[0], 32);
}

}  // namespace figure_cases
