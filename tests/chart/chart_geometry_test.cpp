// Chart view geometry: orientation, vessel offset angle and distance, auto
// range, speed ranges, auto zoom and its crossing test, Mercator metres to
// pixels of a kit map view, and the map context reset.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "chart/t_chart_geometry.h"
#include "chart/t_chart_state.h"
#include "navdata/nv_math.h"
#include "navdata/u_convert.h"
#include "runtime/h_database.h"
#include "runtime/svc_clock.h"
#include "support/svc_fixture.h"

namespace chart_geometry_cases {

void set_u32(const char (&item)[5], U32 value) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void set_s32(const char (&item)[5], S32 value) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void set_float(const char (&item)[5], float value) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void set_bool(const char (&item)[5], BOOLEAN value) {
  H_DATABASE_bUpdateEverythingBoolean(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// A float that is there but out of date: written with a 1 s time-out, then
// the clock moves 2 s on.
void set_stale_float(const char (&item)[5], float value) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(item), value, P_NORMAL, D_UNKNOWN, nullptr, 1);
  svc_clock::advance_ms(2000);
}
S32 get_s32(const char (&item)[5], S32 absent = -12345) {
  S32 v = absent;
  H_DATABASE_bFetchS32(FOURCC(item), &v, nullptr, nullptr);
  return v;
}
// The speed over ground in metres per second for a speed in miles per hour.
void speed_mph(double mph) { set_float("ISOG", static_cast<float>(mph * 0.44704)); }

class ChartGeometryTest : public SvcFixture {
 protected:
  void SetUp() override {
    SvcFixture::SetUp();
    H_DATABASE_vInit();
    U_CONVERT_vInitialiseConversionUtility();
    T_CHART_vResetGeometry();
  }
  void TearDown() override {
    T_CHART_vResetGeometry();
    t_chart::s_bGrabInstaneousHeading.store(FALSE);
    t_chart::s_fGrabInstaneousHeading.store(0.0f);
    H_DATABASE_vInit();
    SvcFixture::TearDown();
  }
};

// ---- Speed ranges and auto zoom ----

TEST(ChartSpeedRange, BoundsFallInTheLowerRange) {
  const struct {
    float mph;
    S32 range;
  } cases[] = {
      {0.0f, 0},  {5.999f, 0},  {6.0f, 1},  {6.001f, 1}, {19.999f, 1}, {20.0f, 1},
      {20.001f, 2}, {48.999f, 2}, {49.0f, 2}, {49.001f, 3}, {120.0f, 3},
  };
  for (const auto& c : cases) EXPECT_EQ(T_CHART_s32GetSpeedRange(c.mph), c.range) << c.mph << " mph";
}

TEST_F(ChartGeometryTest, AutoZoomScaleFollowsTheSpeedOverGround) {
  const struct {
    double mph;
    S32 scale;
  } cases[] = {{0.0, 0}, {5.8, 0}, {6.2, 13}, {19.8, 13}, {20.2, 14}, {48.8, 14}, {49.2, 15}, {80.0, 15}};
  for (const auto& c : cases) {
    speed_mph(c.mph);
    EXPECT_EQ(T_CHART_s32GetAutoZoomScale(), c.scale) << c.mph << " mph";
  }
}

TEST_F(ChartGeometryTest, AutoZoomScaleIgnoresAMissingOrStaleSpeed) {
  EXPECT_EQ(T_CHART_s32GetAutoZoomScale(), 0);
  set_stale_float("ISOG", static_cast<float>(30.0 * 0.44704));
  EXPECT_EQ(T_CHART_s32GetAutoZoomScale(), 0);
}

// Runs the auto-zoom check once per speed (in the middle of its range) and
// gives the checks that reported a crossing (1-based).
std::vector<int> crossings(const std::vector<S32>& ranges) {
  static constexpr double kMiddle[] = {3.0, 13.0, 35.0, 60.0};
  std::vector<int> at;
  for (size_t i = 0; i < ranges.size(); ++i) {
    speed_mph(kMiddle[ranges[i]]);
    if (T_CHART_bCrossSpeedRange() != FALSE) at.push_back(static_cast<int>(i) + 1);
  }
  return at;
}

TEST_F(ChartGeometryTest, ACrossingIsReportedOnTheThirdCheckInTheNextRange) {
  const struct {
    std::vector<S32> ranges;
    std::vector<int> reported;
  } cases[] = {
      {{1, 1, 2, 2, 2}, {5}},
      {{1, 3, 3, 3}, {}},
      {{1, 1, 1}, {3}},           // already moving at start
      {{1, 1, 1, 1, 1}, {3}},     // once, not again while the range holds
      {{2, 2, 2, 1, 1, 1}, {6}},  // 0 -> 2 is a jump; 2 -> 1 is adjacent
      {{0, 0, 0, 0}, {}},
      {{1, 2, 1, 2, 2, 2}, {6}},  // a change back starts over
  };
  for (const auto& c : cases) {
    T_CHART_vResetGeometry();
    set_bool("SAZM", TRUE);
    EXPECT_EQ(crossings(c.ranges), c.reported) << "sequence of " << c.ranges.size();
  }
}

TEST_F(ChartGeometryTest, NoCrossingWithAutoZoomOffAndTheHistoryStandsStill) {
  EXPECT_EQ(crossings({1, 1, 1}), std::vector<int>{}) << "SAZM missing";
  set_bool("SAZM", FALSE);
  EXPECT_EQ(crossings({1, 1, 1}), std::vector<int>{});
  // The history still holds its start values: two more checks in range 1
  // are not enough.
  set_bool("SAZM", TRUE);
  EXPECT_EQ(crossings({1, 1, 1}), std::vector<int>{3});
}

// ---- Auto range ----

TEST(ChartAutoRange, ScaleFitsBoatAndWaypoint) {
  const POINT boat{1000000, 5000000};
  const struct {
    S32 dx, dy;
    U32 w, h;
    S32 scale;
  } cases[] = {
      {1000, 0, 800, 480, 14},  // q = 838,860: axis 13, one step of margin
      {0, 0, 800, 480, 10},     // at the boat: axes 3 and 4, limited to 8
      {100, 0, 800, 480, 10},   // axis 9
      {101, 0, 800, 480, 11},   // axis 10
      {-101, 0, 800, 480, 11},  // either side
      {51200, 0, 800, 480, 19}, // axis 18
      {51201, 0, 800, 480, 19}, // axis 19
      {102400, 0, 800, 480, 19},
      {102401, 0, 800, 480, 20},
      {0, 1000, 800, 480, 15},  // the y axis and its own size
      {0, -491520, 800, 480, 22},
      {0, -491521, 800, 480, 23},
      {0, 1966081, 800, 480, 25},
      {5242881, 0, 10, 10, 25},  // beyond size x 2^19: 32, limited to 25
      {0, 5242881, 10, 10, 25},
  };
  for (const auto& c : cases) {
    const POINT waypoint{boat.x + c.dx, boat.y + c.dy};
    EXPECT_EQ(T_CHART_sGetAutoRangeScale(&boat, &waypoint, c.w, c.h), c.scale) << c.dx << ", " << c.dy;
  }
}

TEST(ChartAutoRange, AWaypointJustAcrossTheDateLineIsNear) {
  // 900 Mercator metres apart the short way round.
  const POINT east{20038000, 0};
  const POINT west{-20037700, 0};
  const POINT near{east.x + 900, 0};
  const S32 expected = T_CHART_sGetAutoRangeScale(&east, &near, 800, 480);
  EXPECT_EQ(expected, 14);
  EXPECT_EQ(T_CHART_sGetAutoRangeScale(&east, &west, 800, 480), expected);
  EXPECT_EQ(T_CHART_sGetAutoRangeScale(&west, &east, 800, 480), expected);
}

// ---- Orientation ----

TEST_F(ChartGeometryTest, NorthUpAndAnUnreadableSettingGiveNoRotation) {
  set_float("IHDG", 123.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0) << "SCOR missing";
  set_u32("SCOR", 0);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);
  set_u32("SCOR", 7);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0);
}

TEST_F(ChartGeometryTest, HeadingUpTakesTheCompassOverTheHeading) {
  set_u32("SCOR", 1);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0) << "no heading at all";
  set_float("IHDG", 200.4f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 200);
  set_float("IHDC", 31.6f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 32);
  set_stale_float("IHDC", 31.6f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 200) << "a stale compass gives way";
  set_stale_float("IHDG", 200.4f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0) << "both stale";
}

TEST_F(ChartGeometryTest, TheCursorTurnsTheChartToItsHeading) {
  set_u32("SCOR", 1);
  set_float("IHDG", 200.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(TRUE), 200) << "no cursor heading yet";
  set_float("ICHH", 77.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(TRUE), 77);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 200);
}

TEST_F(ChartGeometryTest, CourseUpFollowsTheTrackAndKeepsItAfterTheNavigation) {
  set_u32("SCOR", 2);
  set_float("IHDG", 10.0f);
  set_float("ITRK", 145.0f);
  set_u32("INIP", 1);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 145);
  set_float("ITRK", 150.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 150);
  set_u32("INIP", 0);
  speed_mph(20.0);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 150) << "the last track stays";
}

TEST_F(ChartGeometryTest, CourseUpWithoutNavigationTakesTheHeadingOnlyWhenMoving) {
  set_u32("SCOR", 2);
  // 2.1598 km/h is 0.59995 m/s.
  set_float("ISOG", 0.5f);
  set_float("IHDG", 0.01f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 0) << "too small to be captured";
  set_float("IHDG", 40.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 40) << "first heading captured";
  set_float("IHDG", 90.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 40) << "slow: the captured heading";
  set_float("ISOG", 0.6f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 90) << "moving: the heading";
  set_float("ISOG", 0.5999f);
  t_chart::s_fGrabInstaneousHeading.store(300.0f);
  t_chart::s_bGrabInstaneousHeading.store(TRUE);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 300) << "the heading frozen by the chart task wins";
}

TEST_F(ChartGeometryTest, TheCompassIsCapturedWhenThereIsOne) {
  set_u32("SCOR", 2);
  set_float("ISOG", 0.0f);
  set_float("IHDC", 222.0f);
  set_float("IHDG", 5.0f);
  EXPECT_EQ(T_CHART_s32GetChartOrientationAngle(FALSE), 222);
}

// ---- Vessel offset angle ----

struct OffsetState {
  float angle;      // OMLC / OLLC
  float previous;   // OMPC / OLPC
  S32 count;        // OMCC / OLCC
};
void offset_state(bool left, OffsetState s) {
  set_float(left ? "OLLC" : "OMLC", s.angle);
  set_float(left ? "OLPC" : "OMPC", s.previous);
  set_s32(left ? "OLCC" : "OMCC", s.count);
}

TEST_F(ChartGeometryTest, OffsetAngleIsKeptWithinFifteenDegrees) {
  const struct {
    OffsetState state;
    float heading;
    float angle;
    S32 count;
  } cases[] = {
      {{100.0f, 100.0f, 0}, 114.9f, 100.0f, 1},    // 14 degrees in whole degrees
      {{100.0f, 100.0f, 7}, 115.0f, 115.0f, 0},    // 15: a new angle
      {{100.0f, 108.0f, 7}, 95.0f, 100.0f, 8},     // 13 from the last draw, 5 from the angle
      {{100.0f, 116.0f, 7}, 101.0f, 101.0f, 0},    // the last draw 15 away
      {{100.0f, 113.0f, 7}, 115.0f, 115.0f, 0},    // the angle 15 away
      {{355.0f, 355.0f, 3}, 8.0f, 355.0f, 4},      // folded across north: 13
      {{355.0f, 355.0f, 3}, 10.0f, 10.0f, 0},      // 15
      {{-380.0f, 100.0f, 3}, 100.0f, 100.0f, 0},   // no offset in use
      {{-360.0f, 100.0f, 3}, 100.0f, 100.0f, 0},
  };
  for (bool left : {false, true}) {
    for (const auto& c : cases) {
      offset_state(left, c.state);
      float angle = -1.0f;
      ASSERT_EQ(T_CHART_bGetVesselOffsetAngle(FALSE, c.heading, left ? TRUE : FALSE, &angle), TRUE);
      EXPECT_EQ(angle, c.angle) << c.state.angle << " at " << c.heading << (left ? " left" : " main");
      EXPECT_EQ(get_s32(left ? "OLCC" : "OMCC"), c.count) << c.state.angle << " at " << c.heading;
      EXPECT_EQ(get_s32(left ? "OMCC" : "OLCC"), -12345) << "the other pane's count untouched";
    }
    H_DATABASE_vInit();
  }
}

TEST_F(ChartGeometryTest, OffsetAngleSnapsToTheHeadingAfterTenThousandDraws) {
  offset_state(false, {100.0f, 101.0f, 9998});
  float angle = 0.0f;
  EXPECT_EQ(T_CHART_bGetVesselOffsetAngle(FALSE, 101.0f, FALSE, &angle), TRUE);
  EXPECT_EQ(angle, 100.0f) << "draw 9,999";
  EXPECT_EQ(T_CHART_bGetVesselOffsetAngle(FALSE, 101.0f, FALSE, &angle), TRUE);
  EXPECT_EQ(angle, 101.0f) << "draw 10,000";
  EXPECT_EQ(get_s32("OMCC"), 0);

  // An angle equal to the heading in whole degrees stays however long.
  offset_state(false, {100.2f, 100.0f, 20000});
  EXPECT_EQ(T_CHART_bGetVesselOffsetAngle(FALSE, 100.9f, FALSE, &angle), TRUE);
  EXPECT_EQ(angle, 100.2f);
  EXPECT_EQ(get_s32("OMCC"), 20001);
}

TEST_F(ChartGeometryTest, NoOffsetAngleInCourseOrHeadingUp) {
  offset_state(false, {100.0f, 100.0f, 5});
  float angle = -7.0f;
  EXPECT_EQ(T_CHART_bGetVesselOffsetAngle(TRUE, 100.0f, FALSE, &angle), FALSE);
  EXPECT_EQ(angle, -7.0f);
  EXPECT_EQ(get_s32("OMCC"), 5);
}

// ---- Vessel offset distance ----

NAV_VIEW_INFO view(S32 w, S32 h, S32 rotation, float heading) {
  NAV_VIEW_INFO v{};
  v.nWindowWidth = w;
  v.nWindowHeight = h;
  v.nChartRotation = rotation;
  v.fBoatHeading = heading;
  return v;
}

void offset_on(float fromMps, float speedMps) {
  set_u32("SVOS", 1);
  set_float("SNOS", fromMps);
  set_float("ISOG", speedMps);
}

TEST_F(ChartGeometryTest, OffsetIsWhereTheRayMeetsAThirdOfTheWindow) {
  offset_on(1.0f, 5.0f);
  // alpha = atan(480 / 800) = 30.96 degrees.
  const double X = 266.0, Y = 160.0;
  const auto tand = [](double d) { return std::tan(d * M_PI / 180.0); };
  const auto sind = [](double d) { return std::sin(d * M_PI / 180.0); };
  const auto cosd = [](double d) { return std::cos(d * M_PI / 180.0); };
  const struct {
    S32 rotation;
    float heading;
    double x, y;
  } cases[] = {
      {0, 0.0f, 0.0, Y},                                    // theta 90: straight up
      {0, 90.0f, X, 0.0},                                   // theta 0
      {0, 180.0f, 0.0, -Y},                                 // theta 270
      {0, 270.0f, -X, 0.0},                                 // theta 180
      {0, 45.0f, Y * tand(45.0), Y},                        // above alpha: the top edge
      {0, 80.0f, X, X * tand(10.0)},                        // below alpha: the right edge
      {0, 120.0f, X, -X * tand(30.0)},                      // theta 330
      {0, 225.0f, -Y * tand(45.0), -Y},                     // theta 225
      {0, 320.0f, -Y * tand(40.0), Y},                      // theta 130
      {0, 260.0f, -X, -X * tand(10.0)},                     // theta 190
      {0, 300.0f, -X, X * tand(30.0)},                      // theta 150: past 180 - alpha, the left edge
      {0, 310.0f, -Y * tand(50.0), Y},                      // theta 140: still the top edge
      {90, 90.0f, 160.0, 0.0},                              // turned back by the rotation
      // Course up, track 350 and heading 10: theta 430 is 70, the top edge,
      // then turned back 10 degrees by the rotation.
      {350, 10.0f, Y * tand(20.0) * cosd(10.0) - Y * sind(10.0), Y * tand(20.0) * sind(10.0) + Y * cosd(10.0)},
  };
  for (const auto& c : cases) {
    NAV_VIEW_INFO v = view(800, 480, c.rotation, c.heading);
    float fx = 1e9f, fy = 1e9f;
    ASSERT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, FALSE), TRUE);
    EXPECT_NEAR(fx, c.x, 1e-3) << c.rotation << " / " << c.heading;
    EXPECT_NEAR(fy, c.y, 1e-3) << c.rotation << " / " << c.heading;
  }
}

TEST_F(ChartGeometryTest, OffsetStaysOneMilePerHourBelowTheSetSpeed) {
  const float from = 5.0f;
  const struct {
    double mphBelow;
    bool inUse;
    bool offset;
  } cases[] = {
      {0.0, false, true},  {0.5, true, true},   {0.99, true, true},
      {1.01, true, false}, {1.5, true, false},  {0.5, false, false},
  };
  for (bool left : {false, true}) {
    for (const auto& c : cases) {
      H_DATABASE_vInit();
      offset_on(from, static_cast<float>(from - c.mphBelow / 2.2369363));
      if (c.inUse) set_float(left ? "OSYL" : "OSXS", 12.0f);
      NAV_VIEW_INFO v = view(800, 480, 0, 90.0f);
      float fx = -1.0f, fy = -1.0f;
      ASSERT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, left ? TRUE : FALSE), TRUE);
      EXPECT_EQ(fx, c.offset ? 266.0f : 0.0f) << c.mphBelow << " mph below" << (left ? " left" : "");
      EXPECT_EQ(fy, 0.0f);
    }
  }
}

TEST_F(ChartGeometryTest, NoOffsetWithoutItsSettingsOrASpeed) {
  NAV_VIEW_INFO v = view(800, 480, 0, 0.0f);
  float fx = 0.0f, fy = 0.0f;
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, FALSE), FALSE) << "nothing set";
  offset_on(1.0f, 5.0f);
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, FALSE), TRUE);
  set_u32("SVOS", 0);
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, FALSE), FALSE) << "off";
  set_u32("SVOS", 2);
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, FALSE), FALSE) << "not 1";
  set_u32("SVOS", 1);
  NAV_VIEW_INFO flat = view(800, 0, 0, 0.0f);
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&flat, &fx, &fy, FALSE), FALSE) << "no height";
  NAV_VIEW_INFO narrow = view(-1, 480, 0, 0.0f);
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&narrow, &fx, &fy, FALSE), FALSE) << "no width";
  set_stale_float("ISOG", 5.0f);
  EXPECT_EQ(T_CHART_bGetVesselOffsetPixelDistance(&v, &fx, &fy, FALSE), FALSE) << "stale speed";
}

// ---- Mercator metres to view pixels ----

MAPCONTEXT2 context(S32 left, S32 bottom, S32 right, S32 top, S32 resX, S32 resY, S32 viewLeft, S32 viewBottom,
                    SINT scaling) {
  MAPCONTEXT2 m{};
  m.sMapHeader.slLeftInMercatorMeters = left;
  m.sMapHeader.slBottomInMercatorMeters = bottom;
  m.sMapHeader.slRightInMercatorMeters = right;
  m.sMapHeader.slTopInMercatorMeters = top;
  m.sMapHeader.slResolutionX = resX;
  m.sMapHeader.slResolutionY = resY;
  m.sMapView.sLeftBottomInMM = POINT{viewLeft, viewBottom};
  m.sMapZoom.iScaling = scaling;
  return m;
}

TEST(ChartRelPixel, MetresBecomePixelsOfTheView) {
  const struct {
    MAPCONTEXT2 m;
    POINT mm;
    POINT px;
  } cases[] = {
      // 1 native pixel a metre, no zoom.
      {context(0, 0, 1000, 1000, 1000, 1000, 100, 200, 0), {350, 260}, {250, 60}},
      // 4 native pixels a metre, zoom 2: a view pixel a metre, rounded.
      {context(0, 0, 1000, 1000, 4000, 4000, 0, 0, 2), {7, 9}, {7, 9}},
      // half a view pixel rounds up: native 6 >> 2 with +2
      {context(0, 0, 1000, 2000, 3000, 4000, 0, 0, 2), {2, 1}, {2, 1}},
      // zoom below 0: the view is finer than the native grid
      {context(0, 0, 1000, 1000, 1000, 1000, 0, 0, -1), {10, -3}, {20, -6}},
      // a map across the date line: right < left, x wraps east
      {context(20000000, 0, -20000000, 1000, 76600, 1000, 20000000, 0, 0), {-20000000, 500}, {76600, 500}},
      {context(20000000, 0, -20000000, 1000, 76600, 1000, 20000000, 0, 0), {20038300, 500}, {38300, 500}},
      // no width or height: 0
      {context(5, 5, 5, 5, 100, 100, 0, 0, 0), {50, 50}, {0, 0}},
  };
  for (const auto& c : cases) {
    POINT px{-99, -99};
    T_CHART_vConvertMMtoRelPixel(&c.m, &c.mm, &px);
    EXPECT_EQ(px.x, c.px.x) << c.mm.x << ", " << c.mm.y;
    EXPECT_EQ(px.y, c.px.y) << c.mm.x << ", " << c.mm.y;
  }
}

TEST(ChartRelPixel, RoundingIsOnTheHalfPixel) {
  // 4 native pixels a metre, zoom 3 (8 native pixels a view pixel): a metre
  // is half a view pixel, which rounds up, on both sides of 0 (y does not
  // wrap; an x west of the view wraps east).
  const MAPCONTEXT2 m = context(0, 0, 2000, 2000, 8000, 8000, 0, 0, 3);
  const S32 cases[][2] = {{0, 0}, {1, 1}, {2, 1}, {3, 2}, {-1, 0}, {-2, -1}, {-3, -1}, {-4, -2}};
  for (const auto& c : cases) {
    POINT px{};
    const POINT mm{c[0] >= 0 ? c[0] : 0, c[0]};
    T_CHART_vConvertMMtoRelPixel(&m, &mm, &px);
    EXPECT_EQ(px.y, c[1]) << c[0];
    if (c[0] >= 0) {
      EXPECT_EQ(px.x, c[1]) << c[0];
    }
  }
  // A point a metre west of the view's left edge lies a whole turn east.
  const MAPCONTEXT2 world = context(-20038300, 0, 20038300, 1000, 40076600, 1000, 0, 0, 0);
  POINT px{};
  const POINT west{-1, 0};
  T_CHART_vConvertMMtoRelPixel(&world, &west, &px);
  EXPECT_EQ(px.x, 40076599);
}

// ---- Map context ----

TEST(ChartMapContext, InitialisingClearsEverythingButTheVideoSize) {
  auto m = std::make_unique<MAPCONTEXT2>();
  std::memset(m.get(), 0x5A, sizeof *m);
  T_CHART_vInitializeMapContext(m.get(), 1024, 768);
  EXPECT_EQ(m->bHeaderSet, FALSE);
  EXPECT_EQ(m->bZoomSet, FALSE);
  EXPECT_EQ(m->sMapHeader.slResolutionX, 0);
  EXPECT_EQ(m->sMapZoom.iScaling, 0);
  EXPECT_EQ(m->sMapView.sLeftBottomInMM.x, 0);
  EXPECT_EQ(m->sMapView.sPointRightTop.y, 0);
  EXPECT_EQ(m->sChartView.iScaling, 0);
  EXPECT_EQ(m->sChartView.sRightTop.x, 0);
  for (SINT code = 0; code < CH2_LAYER_CODES; ++code) ASSERT_EQ(ch2_IsLayerOn(m.get(), code), FALSE) << code;
  EXPECT_EQ(m->sVideoSize.iWidth, 1024);
  EXPECT_EQ(m->sVideoSize.iHeight, 768);
}

}  // namespace chart_geometry_cases
