// The Mercator-metre operations: the values other parts of the unit and the
// chart vendor's kit rely on, their range checks on and around each bound,
// and their result codes.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "navdata/nv_math.h"

namespace {

// Comparisons with a value that is not a number are false, so a check written as "refuse when
// beyond the bound" would let it through. The tests feed it in as a latitude, a longitude, a
// course and a range.
constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();
// Put into output points before a call. As a number it is 1515870810, far beyond either axis of
// the plane, so finding it afterwards proves that the operation left that axis alone.
constexpr S32 kUntouched = 0x5A5A5A5A;

// The results are compared exactly, so this pins the scale of both axes. x is linear: 20038297 /
// 180 is about 111323.87 metres a degree. y stretches away from the equator: the first degree
// takes 110582 metres, while 45 degrees take 5591388, about 124253 each. Southern and western
// values mirror the northern and eastern ones.
TEST(NvDegrToMeter, KnownLatitudesAndTheMeridianOfChange) {
  struct Case {
    double lat, lon;
    S32 x, y;
  };
  const Case cases[] = {
      {80.0, 0.0, 0, 15496980},  {45.0, 0.0, 0, 5591388},     {1.0, 0.0, 0, 110582}, {-45.0, 0.0, 0, -5591388},
      {0.0, 180.0, 20038297, 0}, {0.0, -180.0, -20038297, 0}, {0.0, 0.0, 0, 0},
  };
  for (const Case& c : cases) {
    POSITION pos{c.lat, c.lon};
    POINT pt{kUntouched, kUntouched};
    EXPECT_EQ(nv_DegrToMeter(&pos, &pt), NV_OK) << c.lat << "," << c.lon;
    EXPECT_EQ(pt.x, c.x) << c.lat << "," << c.lon;
    EXPECT_EQ(pt.y, c.y) << c.lat << "," << c.lon;
  }
}

// Latitude is handled before longitude, and the outputs show how far the call got. A refused
// latitude zeroes y and leaves x as it was; a refused longitude zeroes x when y already holds its
// converted value, so 45 degrees still gives 5591388. A caller must look at the code before using
// either axis.
TEST(NvDegrToMeter, RefusesEachAxisOutsideItsRangeOrNotANumber) {
  struct Case {
    double lat, lon;
    ERRORCODE code;
    S32 x, y;  // kUntouched: the axis is left alone
  };
  const Case cases[] = {
      {80.000001, 10.0, NV_ERR_LATITUDE, kUntouched, 0},
      {-80.000001, 10.0, NV_ERR_LATITUDE, kUntouched, 0},
      {kNaN, 10.0, NV_ERR_LATITUDE, kUntouched, 0},
      {45.0, 180.00003, NV_ERR_LONGITUDE, 0, 5591388},  // y already set
      {45.0, -180.00003, NV_ERR_LONGITUDE, 0, 5591388},
      // A longitude that is not a number is refused, not turned into an x.
      {45.0, kNaN, NV_ERR_LONGITUDE, 0, 5591388},
      {45.0, std::numeric_limits<double>::infinity(), NV_ERR_LONGITUDE, 0, 5591388},
  };
  for (const Case& c : cases) {
    POSITION pos{c.lat, c.lon};
    POINT pt{kUntouched, kUntouched};
    EXPECT_EQ(nv_DegrToMeter(&pos, &pt), c.code) << c.lat << "," << c.lon;
    EXPECT_EQ(pt.x, c.x) << c.lat << "," << c.lon;
    EXPECT_EQ(pt.y, c.y) << c.lat << "," << c.lon;
  }
}

TEST(NvMeterToDegr, InverseLimitsAndTheClampedMeridian) {
  POSITION pos{-1.0, -1.0};
  // This x is half of the 40076600 metre circumference and 3 metres more than the forward
  // conversion gives for 180 degrees. 3 / 111324 is about 0.00003 degree, so without the clamp the
  // longitude would leave the range that nv_DegrToMeter accepts.
  POINT pt{20038300, 0};
  EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_OK);
  EXPECT_EQ(pos.lon, 180.0) << "180.00003 is clamped";
  EXPECT_EQ(pos.lat, 0.0);
  pt = {-20038300, 5591388};
  EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_OK);
  EXPECT_EQ(pos.lon, -180.0);
  // Points hold whole metres, and a metre at the equator is about 0.000009 degree, so 1e-5 leaves
  // room for the rounding and little else.
  EXPECT_NEAR(pos.lat, 45.0, 1e-5);

  // x one beyond: 0x2002 with lon 0.0 and the latitude set.
  pos = {-1.0, -1.0};
  pt = {20038301, 5591388};
  EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_ERR_LONGITUDE);
  EXPECT_EQ(pos.lon, 0.0);
  EXPECT_NEAR(pos.lat, 45.0, 1e-5);

  // The edge of the unit's own plane, just under 79.9, converts.
  pt = {0, 15433198};
  EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_OK);
  EXPECT_GT(pos.lat, 79.89);
  EXPECT_LT(pos.lat, 79.9);
  // y of latitude 80 on the bound converts to 80 (clamped, never beyond),
  // either sign; one beyond fails with lat 0.0 and lon untouched.
  for (const S32 sign : {1, -1}) {
    SCOPED_TRACE(sign);
    pt = {1000, sign * NV_Y_AT_MAX_LATITUDE};
    EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_OK);
    EXPECT_NEAR(pos.lat, sign * 80.0, 1e-6);
    EXPECT_LE(std::fabs(pos.lat), 80.0);
    // One metre inside the bound must come out strictly below 80, so a clamp that also caught
    // neighbouring values would fail here.
    pt = {1000, sign * (NV_Y_AT_MAX_LATITUDE - 1)};
    EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_OK);
    EXPECT_LT(std::fabs(pos.lat), 80.0);
    // Both fields are set again because the calls above succeeded and filled them. Only then does
    // lat 0.0 show a write by the failing call, and lon -1.0 show that it stopped before the
    // longitude.
    pos = {-1.0, -1.0};
    pt = {1000, sign * (NV_Y_AT_MAX_LATITUDE + 1)};
    EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_ERR_LATITUDE);
    EXPECT_EQ(pos.lat, 0.0);
    EXPECT_EQ(pos.lon, -1.0);
  }
  // The extreme integers do not overflow the range test.
  pt = {std::numeric_limits<S32>::min(), std::numeric_limits<S32>::min()};
  // The smallest S32 has no positive counterpart in 32 bits, so negating it or taking its absolute
  // value there would overflow. Both axes are out of range here, and the latitude code is the one
  // reported.
  EXPECT_EQ(nv_MeterToDegr(&pt, &pos), NV_ERR_LATITUDE);
}

// Every latitude the forward conversion accepts comes back: 80 and the band
// between 79.9 and 80, where the positions a waypoint can be given lie.
TEST(NvMeterToDegr, LatitudesUpTo80ComeBack) {
  for (const double lat : {80.0, -80.0, 79.99999, 79.95, 79.9, -79.95}) {
    SCOPED_TRACE(lat);
    const POSITION pos{lat, 12.5};
    POINT pt{};
    ASSERT_EQ(nv_DegrToMeter(&pos, &pt), NV_OK);
    POSITION back{-1.0, -1.0};
    ASSERT_EQ(nv_MeterToDegr(&pt, &back), NV_OK);
    EXPECT_NEAR(back.lat, lat, 1e-5);
    EXPECT_NEAR(back.lon, 12.5, 1e-5);
  }
  const POSITION top{80.0, 0.0};
  POINT pt{};
  ASSERT_EQ(nv_DegrToMeter(&top, &pt), NV_OK);
  // Ties the inverse's bound to the forward conversion: both stop at the same metre, 15496980. If
  // one side's constants change without the other's, positions at 80 degrees no longer come back.
  EXPECT_EQ(pt.y, NV_Y_AT_MAX_LATITUDE);
}

TEST(NvMeterToDegr, RoundTripsThroughTheForwardConversion) {
  // The grid starts inside the limits and ends at 73.5 and 179.0 degrees, 22 latitudes by 16
  // longitudes, so the clamping at the edges plays no part in the result.
  for (double lat = -79.8; lat <= 79.8; lat += 7.3) {
    for (double lon = -179.5; lon <= 179.5; lon += 23.9) {
      POSITION pos{lat, lon};
      POINT pt{};
      ASSERT_EQ(nv_DegrToMeter(&pos, &pt), NV_OK);
      POSITION back{};
      ASSERT_EQ(nv_MeterToDegr(&pt, &back), NV_OK);
      EXPECT_NEAR(back.lat, lat, 1e-5) << lat << "," << lon;
      EXPECT_NEAR(back.lon, lon, 1e-5) << lat << "," << lon;
    }
  }
}

TEST(NvRouteAngle, BearingsInThePlane) {
  struct Case {
    POINT from, to;
    double bearing;
  };
  // Bearings run clockwise from north. In the first row x falls by 40000000, but the way across
  // the meridian is 40076600 - 40000000 = 76600 metres to the east, hence 90 and not 270.
  const Case cases[] = {
      {{20000000, 1000}, {-20000000, 1000}, 90.0},   // east across the 180° meridian
      {{-20000000, 1000}, {20000000, 1000}, 270.0},  // and west back
      {{0, 0}, {1000, 0}, 90.0},
      {{0, 0}, {-1000, 0}, 270.0},
      {{0, 0}, {0, 1000}, 0.0},
      {{0, 0}, {0, -1000}, 180.0},
      {{0, 0}, {1000, 1000}, 45.0},
      {{0, 0}, {1000, -1000}, 135.0},
      {{0, 0}, {-1000, -1000}, 225.0},
      {{0, 0}, {-1000, 1000}, 315.0},
      {{0, 15433199}, {0, -15433199}, 180.0},  // the bearing operations accept 15433199
  };
  for (const Case& c : cases) {
    double bearing = -1.0;
    EXPECT_EQ(nv_RouteAngle(&c.from, &c.to, &bearing), NV_OK) << c.to.x << "," << c.to.y;
    // North is 2π (slightly more than 360° with these constants) brought back.
    const double diff = std::fabs(nv_Coangle(bearing - c.bearing));
    EXPECT_LT(diff, 1e-6) << c.from.x << "," << c.from.y << " -> " << c.to.x << "," << c.to.y << ": " << bearing;
    // The comparison above folds the difference, so it would take 360 for 0. These two bounds are
    // what requires a result from 0 up to but not including 360.
    EXPECT_GE(bearing, 0.0);
    EXPECT_LT(bearing, 360.0);
  }
}

// Two equal points have no direction, so the bearing is set to 0.0 and the code is a warning.
// NV_bSucceeded counts it as a success, whereas a caller comparing with NV_OK would take it for a
// failure.
TEST(NvRouteAngle, EqualPointsAreASuccessWithAWarning) {
  const POINT p{123456, -654321};
  double bearing = -1.0;
  const ERRORCODE code = nv_RouteAngle(&p, &p, &bearing);
  EXPECT_EQ(code, NV_WARN_SAME_POINT);
  EXPECT_TRUE(NV_bSucceeded(code));
  EXPECT_EQ(bearing, 0.0);
}

// The bearing has a tighter y bound than the conversions: 15433199 against 15496980. A position at
// 80 degrees therefore converts to a point, yet that point is refused here. The refusal also
// overwrites the bearing with 0.0, whichever of the two points is the bad one.
TEST(NvRouteAngle, PointsOutsideThePlaneAreRefused) {
  const POINT ok{0, 0};
  const POINT bad[] = {{0, 15433200}, {0, -15433200}, {20038301, 0}, {-20038301, 0}};
  for (const POINT& b : bad) {
    double bearing = -1.0;
    EXPECT_EQ(nv_RouteAngle(&ok, &b, &bearing), NV_ERR_POINT);
    EXPECT_EQ(bearing, 0.0);
    // The first call has left 0.0 behind, so the marker is needed again for the second call to
    // prove that it writes the bearing itself.
    bearing = -1.0;
    EXPECT_EQ(nv_RouteAngle(&b, &ok, &bearing), NV_ERR_POINT);
    EXPECT_EQ(bearing, 0.0);
  }
  const POINT edge{20038300, 15433199};
  double bearing = -1.0;
  EXPECT_TRUE(NV_bSucceeded(nv_RouteAngle(&ok, &edge, &bearing)));
}

TEST(NvGeoRouteAngle, ConvertsThenTakesTheBearing) {
  const POSITION a{10.0, 20.0};
  const POSITION b{10.0, 21.0};
  double bearing = -1.0;
  EXPECT_EQ(nv_GeoRouteAngle(&a, &b, &bearing), NV_OK);
  // Both positions lie on latitude 10, so their y is identical and the bearing can be compared
  // exactly, with no tolerance.
  EXPECT_EQ(bearing, 90.0);
  const POSITION bad{81.0, 0.0};
  bearing = -1.0;
  // The code comes from the conversion of the second position, not from the bearing's own check,
  // which would give NV_ERR_POINT.
  EXPECT_EQ(nv_GeoRouteAngle(&a, &bad, &bearing), NV_ERR_LATITUDE);
  EXPECT_EQ(bearing, 0.0);
}

// The distance comes from one axis and the course. Dividing the latitude difference by the cosine
// breaks down near east and west, where the cosine nears zero, so there the longitude difference
// over the sine takes its place.
TEST(NvCalcDistance, TheFormulaChangesFiveDegreesFromEastAndWest) {
  const POSITION a{10.0, 20.0};
  const POSITION b{10.1, 21.0};
  const double by_latitude_factor = 0.1 * 60.0;
  // The sum of the latitudes times half a degree in radians is the middle latitude, 10.05 degrees.
  // Its cosine shrinks the 60 miles of one degree of longitude to about 59.08.
  const double by_longitude_factor = 1.0 * 60.0 * std::cos((10.0 + 10.1) * NV_HALF_DEG_TO_RAD);
  struct Case {
    double course;
    bool longitude_formula;
  };
  // The course does not fit the two positions, so the formulas disagree and the choice shows: 85.0
  // gives about 59.3 miles by longitude, 84.999 about 68.8 by latitude. The bounds 85, 95, 265 and
  // 275 belong to the longitude formula. The course is taken as given: -87 uses the latitude
  // formula.
  const Case cases[] = {
      {87.0, true},  {84.0, false},  {85.0, true},  {84.999, false}, {95.0, true}, {95.001, false}, {270.0, true},
      {265.0, true}, {264.9, false}, {275.0, true}, {275.1, false},  {0.0, false}, {-87.0, false},  {360.0, false},
  };
  for (const Case& c : cases) {
    double d = -1.0;
    ASSERT_EQ(nv_CalcDistance(&a, &b, c.course, &d), NV_OK) << c.course;
    const double rad = c.course * NV_DEG_TO_RAD;
    // Sine and cosine are negative for half of the courses, such as the sine at 270, so the
    // absolute value keeps the distance positive.
    const double expected = c.longitude_formula ? std::fabs(by_longitude_factor / std::sin(rad))
                                                : std::fabs(by_latitude_factor / std::cos(rad));
    EXPECT_NEAR(d, expected, 1e-9) << c.course;
  }
}

// The plain difference is -359 degrees, or 21540 miles. Folded to the short way it is one degree,
// which is 60 miles on the equator.
TEST(NvCalcDistance, LongitudeFormulaTakesTheShortWayAcrossTheMeridian) {
  const POSITION a{0.0, 179.5};
  const POSITION b{0.0, -179.5};
  double d = -1.0;
  ASSERT_EQ(nv_CalcDistance(&a, &b, 90.0, &d), NV_OK);
  EXPECT_NEAR(d, 60.0, 1e-9);
}

// The limits themselves are accepted: latitude 80, longitude -180 and course 360. Every refusal
// must overwrite the distance with 0.0, so a stale value cannot pass for a result.
TEST(NvCalcDistance, RefusesWithZeroDistance) {
  const POSITION ok{10.0, 20.0};
  struct Case {
    POSITION b;
    double course;
    ERRORCODE code;
  };
  const Case cases[] = {
      {{80.1, 0.0}, 0.0, NV_ERR_LATITUDE}, {{80.0, 0.0}, 0.0, NV_OK},         {{0.0, 180.1}, 0.0, NV_ERR_LONGITUDE},
      {{0.0, -180.0}, 0.0, NV_OK},         {{0.0, 0.0}, 360.1, NV_ERR_ANGLE}, {{0.0, 0.0}, -360.1, NV_ERR_ANGLE},
      {{0.0, 0.0}, 360.0, NV_OK},          {{0.0, 0.0}, kNaN, NV_ERR_ANGLE},
  };
  for (const Case& c : cases) {
    double d = -1.0;
    EXPECT_EQ(nv_CalcDistance(&ok, &c.b, c.course, &d), c.code) << c.b.lat << "," << c.b.lon << " " << c.course;
    if (c.code != NV_OK) {
      EXPECT_EQ(d, 0.0);
    }
  }
}

TEST(NvAllAround, WrapsIntoOneCircumference) {
  struct Case {
    S32 in, out;
  };
  // A negative input gets the circumference added to its remainder: -1 gives 40076599. For a
  // negative multiple the remainder is 0, so the result is 40076600 itself, whereas positive
  // multiples give 0. The range therefore includes both ends. The largest S32 is 53
  // circumferences, 2124059800, plus 23423847.
  const Case cases[] = {
      {-40076600, 40076600},
      {80153200, 0},
      {-1, 40076599},
      {0, 0},
      {1, 1},
      {40076599, 40076599},
      {40076600, 0},
      {80153199, 40076599},
      {-80153200, 40076600},
      {120229800, 0},
      {std::numeric_limits<S32>::max(), 23423847},
      {std::numeric_limits<S32>::min(), 16652752},
  };
  for (const Case& c : cases) EXPECT_EQ(nv_AllAround(c.in), c.out) << c.in;
}

TEST(NvAngles, RoundTo360CoangleMagAndTrueHead) {
  struct Case {
    double in, round360, coangle;
  };
  // nv_RoundTo360 turns 360 into 0, while nv_Coangle keeps 180 and -180 as they are. That one
  // direction thus has two values, and code comparing folded angles has to allow for both.
  const Case cases[] = {
      {0.0, 0.0, 0.0},       {360.0, 0.0, 0.0},       {-10.0, 350.0, -10.0},  {190.0, 190.0, -170.0},
      {180.0, 180.0, 180.0}, {-180.0, 180.0, -180.0}, {-190.0, 170.0, 170.0}, {725.0, 5.0, 5.0},
  };
  for (const Case& c : cases) {
    EXPECT_DOUBLE_EQ(nv_RoundTo360(c.in), c.round360) << c.in;
    EXPECT_DOUBLE_EQ(nv_Coangle(c.in), c.coangle) << c.in;
  }
  // The second argument is subtracted for the magnetic heading and added for the true one, and the
  // result is wrapped: 10 - 15 = -5 becomes 355, and 355 + 15 = 370 becomes 10.
  EXPECT_DOUBLE_EQ(nv_MagHead(10.0, 15.0), 355.0);
  EXPECT_DOUBLE_EQ(nv_TrueHead(355.0, 15.0), 10.0);
}

TEST(NvMiddlePosition, AveragesTheShortWay) {
  struct Case {
    POSITION a, b;
    ERRORCODE code;
    double lat, lon;
  };
  // When the signs differ and the magnitudes add up to more than 180, the western longitude counts
  // as 360 more: for 170 and -170 that is (170 + 190) / 2 = 180, where a plain average would give
  // 0. For -170 and 160 it is (190 + 160) / 2 = 175.
  const Case cases[] = {
      {{10.0, 170.0}, {20.0, -170.0}, NV_OK, 15.0, 180.0},  // across the 180° meridian
      {{10.0, -170.0}, {20.0, 160.0}, NV_OK, 15.0, 175.0},
      {{0.0, 10.0}, {0.0, 20.0}, NV_OK, 0.0, 15.0},
      {{0.0, -10.0}, {0.0, 10.0}, NV_OK, 0.0, 0.0},
      {{0.0, -90.0}, {0.0, 90.0}, NV_OK, 0.0, 0.0},  // sum of magnitudes 180: plain average
      {{80.5, 0.0}, {0.0, 0.0}, NV_ERR_LATITUDE, 0, 0},
      {{0.0, 0.0}, {0.0, -181.0}, NV_ERR_LONGITUDE, 0, 0},
  };
  for (const Case& c : cases) {
    POSITION m{-99.0, -99.0};
    EXPECT_EQ(nv_MiddlePosition(&c.a, &c.b, &m), c.code) << c.a.lon << "," << c.b.lon;
    if (c.code == NV_OK) {
      EXPECT_DOUBLE_EQ(m.lat, c.lat);
      EXPECT_DOUBLE_EQ(m.lon, c.lon) << c.a.lon << "," << c.b.lon;
    } else {
      EXPECT_EQ(m.lat, -99.0);
    }
  }
}

TEST(NvMiddleMMPosition, ConvertsAndLeavesTheResultOnFailure) {
  POSITION pa{10.0, 170.0};
  POSITION pb{20.0, -170.0};
  POINT a{};
  POINT b{};
  ASSERT_EQ(nv_DegrToMeter(&pa, &a), NV_OK);
  ASSERT_EQ(nv_DegrToMeter(&pb, &b), NV_OK);
  POINT m{};
  ASSERT_EQ(nv_MiddleMMPosition(&a, &b, &m), NV_OK);
  POSITION back{};
  ASSERT_EQ(nv_MeterToDegr(&m, &back), NV_OK);
  // The tolerance is wider than for a single round trip because the value is rounded to whole
  // metres on the way in and again for the middle point.
  EXPECT_NEAR(back.lat, 15.0, 1e-4);
  // 180 and -180 are the same meridian, so the sign of the result does not matter.
  EXPECT_NEAR(std::fabs(back.lon), 180.0, 1e-4);

  // The first point is good and the second fails, which shows that neither axis of the result is
  // written until both points have converted.
  const POINT bad{0, NV_Y_AT_MAX_LATITUDE + 1};
  m = {kUntouched, kUntouched};
  EXPECT_EQ(nv_MiddleMMPosition(&a, &bad, &m), NV_ERR_LATITUDE);
  EXPECT_EQ(m.x, kUntouched);
  EXPECT_EQ(m.y, kUntouched);
}

// The split cuts towards zero: -7.25 becomes -7 degrees and -15 minutes, not -8 and 45. Whatever
// is left after the degrees stays in the minutes, and the seconds are 0.
TEST(NvDegreesMinutes, SplitAndJoin) {
  POSITION pos{45.5, -7.25};
  POINT pt{};
  ASSERT_EQ(nv_DegrToMeter(&pos, &pt), NV_OK);
  DEGMINSEC dms{};
  ASSERT_EQ(nv_MetersToGeographic(&pt, &dms), NV_OK);
  EXPECT_EQ(dms.latDegrees, 45.0);
  EXPECT_NEAR(dms.latMinutes, 30.0, 1e-3);
  EXPECT_EQ(dms.latSeconds, 0.0);
  EXPECT_EQ(dms.lonDegrees, -7.0);
  EXPECT_NEAR(dms.lonMinutes, -15.0, 1e-3) << "minutes carry the sign";
  EXPECT_EQ(dms.lonSeconds, 0.0);

  DEGMINSEC failed{1, 2, 3, 4, 5, 6};
  const POINT out_of_range{0, NV_Y_AT_MAX_LATITUDE + 1};
  EXPECT_EQ(nv_MetersToGeographic(&out_of_range, &failed), NV_ERR_LATITUDE);
  EXPECT_EQ(failed.latDegrees, 1.0) << "record untouched";

  // Back: degrees + minutes / 60 + seconds / 3600.
  POINT back{};
  const DEGMINSEC in{45.0, 30.0, 0.0, -7.0, -15.0, 0.0};
  // The result is the first argument here, the reverse of nv_MetersToGeographic. The parts are
  // simply added, so the minutes must carry the sign of the degrees: -7 and -15 give -7.25, while
  // -7 and 15 would give -6.75.
  ASSERT_EQ(nv_GeographicToMeters(&back, &in), NV_OK);
  EXPECT_EQ(back.x, pt.x);
  EXPECT_EQ(back.y, pt.y);

  struct Case {
    DEGMINSEC d;
    ERRORCODE code;
  };
  // Minutes and seconds must stay below 60 in magnitude, either sign, and the code names the axis
  // at fault. A full 60 is refused, not carried into the next unit.
  const Case cases[] = {
      {{10, 60.0, 0, 10, 0, 0}, NV_ERR_LATITUDE},
      {{10, 59.999, 0, 10, 0, 0}, NV_OK},
      {{10, 0, -60.0, 10, 0, 0}, NV_ERR_LATITUDE},
      {{10, 0, 0, 10, 60.0, 0}, NV_ERR_LONGITUDE},
      {{10, 0, 0, 10, 0, 60.0}, NV_ERR_LONGITUDE},
      {{10, 0, 0, 10, 0, 59.99}, NV_OK},
      {{10, 0, 30, 10, 0, 30}, NV_OK},
  };
  for (const Case& c : cases) {
    POINT p{};
    EXPECT_EQ(nv_GeographicToMeters(&p, &c.d), c.code) << c.d.latMinutes << " " << c.d.lonMinutes;
  }
}

// Sixty nautical miles are one degree, so the results match the conversions: 110582 metres north,
// and 111323.87 rounded to 111324 metres east.
TEST(NvPolarToGeographic, CardinalCoursesFromTheOrigin) {
  struct Case {
    double bearing;
    S32 x, y;
  };
  const Case cases[] = {
      {0.0, 0, 110582},  {360.0, 0, 110582},  // 360 goes due north like 0
      {90.0, 111324, 0}, {180.0, 0, -110582}, {270.0, -111324, 0},
  };
  for (const Case& c : cases) {
    POINT out{kUntouched, kUntouched};
    EXPECT_EQ(nv_PolarToGeographic(POINT{0, 0}, POLAR{60.0, c.bearing}, &out), NV_OK) << c.bearing;
    EXPECT_EQ(out.x, c.x) << c.bearing;
    EXPECT_EQ(out.y, c.y) << c.bearing;
  }
}

TEST(NvPolarToGeographic, AgreesWithTheBearingAndDistanceBack) {
  POSITION start_pos{40.0, -70.0};
  POINT start{};
  ASSERT_EQ(nv_DegrToMeter(&start_pos, &start), NV_OK);
  // None of these bearings lies within five degrees of east or west, so the distance check below
  // goes through the latitude formula of nv_CalcDistance.
  for (double bearing : {10.0, 45.0, 100.0, 170.0, 200.0, 260.0, 300.0, 350.0}) {
    POINT end{};
    ASSERT_EQ(nv_PolarToGeographic(start, POLAR{30.0, bearing}, &end), NV_OK) << bearing;
    double back = 0.0;
    ASSERT_EQ(nv_RouteAngle(&start, &end, &back), NV_OK);
    // The polar step sails on the middle latitude, the bearing is taken in
    // the plane of the latitude factor: they agree to a few tenths.
    EXPECT_NEAR(back, bearing, 0.3) << bearing;
    POSITION a{};
    POSITION b{};
    ASSERT_EQ(nv_MeterToDegr(&start, &a), NV_OK);
    ASSERT_EQ(nv_MeterToDegr(&end, &b), NV_OK);
    double d = 0.0;
    // The distance is taken along the measured bearing, not the one asked for, so it depends on
    // the nv_RouteAngle call above having succeeded.
    ASSERT_EQ(nv_CalcDistance(&a, &b, back, &d), NV_OK);
    EXPECT_NEAR(d, 30.0, 0.3) << bearing;
  }
}

TEST(NvPolarToGeographic, RangeChecksInOrder) {
  struct Case {
    POINT start;
    POLAR polar;
    ERRORCODE code;
  };
  // The start has the y bound of the bearing operations, 15433199, and not the wider one of the
  // conversions. A range may go up to 21600 miles, 360 degrees of 60 miles, so a full turn along
  // the equator is accepted, as is standing still with range 0.
  const Case cases[] = {
      {{0, 15433200}, {1.0, 0.0}, NV_ERR_LATITUDE},
      {{0, 15433199}, {1.0, 0.0}, NV_OK},
      {{20038301, 0}, {1.0, 0.0}, NV_ERR_LONGITUDE},
      {{0, 0}, {1.0, 360.1}, NV_ERR_ANGLE},
      {{0, 0}, {1.0, -360.1}, NV_ERR_ANGLE},
      {{0, 0}, {-0.1, 0.0}, NV_ERR_DISTANCE},
      {{0, 0}, {21600.1, 0.0}, NV_ERR_DISTANCE},
      {{0, 0}, {21600.0, 90.0}, NV_OK},
      {{0, 0}, {0.0, 0.0}, NV_OK},
      {{0, 0}, {kNaN, 0.0}, NV_ERR_DISTANCE},
  };
  // (y = 15433199 passes the polar test and the inverse conversion.)
  for (const Case& c : cases) {
    POINT out{kUntouched, kUntouched};
    EXPECT_EQ(nv_PolarToGeographic(c.start, c.polar, &out), c.code)
        << c.start.x << "," << c.start.y << " " << c.polar.Range << "@" << c.polar.Bearing;
  }
}

// The distance reaches from the centre to each side, so 60 miles give a square two degrees wide.
TEST(NvCenteredSquare, CornersAroundTheCentre) {
  POINT sw{};
  POINT ne{};
  ASSERT_EQ(nv_CenteredSquare(POINT{0, 0}, 60.0, &sw, &ne), NV_OK);
  EXPECT_EQ(sw.x, -111324);
  EXPECT_EQ(sw.y, -110582);
  EXPECT_EQ(ne.x, 111324);
  EXPECT_EQ(ne.y, 110582);
  // A south-west corner beyond 80° stops before the north-east one.
  POSITION c{-79.5, 0.0};
  POINT centre{};
  ASSERT_EQ(nv_DegrToMeter(&c, &centre), NV_OK);
  sw = {kUntouched, kUntouched};
  ne = {kUntouched, kUntouched};
  // The south-west corner would lie at -80.5 degrees. Its y of 0 is what the refused conversion
  // leaves, and the north-east corner is not started.
  EXPECT_EQ(nv_CenteredSquare(centre, 60.0, &sw, &ne), NV_ERR_LATITUDE);
  EXPECT_EQ(sw.y, 0);
  EXPECT_EQ(ne.x, kUntouched);
  EXPECT_EQ(ne.y, kUntouched);
  // Beyond 80° in the north-east corner only: the south-west one is made.
  c.lat = 79.5;
  ASSERT_EQ(nv_DegrToMeter(&c, &centre), NV_OK);
  EXPECT_EQ(nv_CenteredSquare(centre, 60.0, &sw, &ne), NV_ERR_LATITUDE);
  // The corners were not reset, and sw.y was 0 after the failure above, so a large value proves
  // that this call wrote it. The code is the same for either corner, so it does not tell a caller
  // which one is usable.
  EXPECT_GT(sw.y, 14000000) << "78.5°";
  EXPECT_EQ(nv_CenteredSquare(POINT{0, 0}, -1.0, &sw, &ne), NV_ERR_DISTANCE);
}

TEST(NvCalcTimeToGo, HoursMinutesSecondsAndWarnings) {
  struct Case {
    double distance, speed;
    ERRORCODE code;
    U32 h;
    U8 m, s;
  };
  // The sign of the speed is dropped and the seconds are cut off: 1 / 7 hour is 8.571 minutes, and
  // 0.571 minutes are 34.28 seconds. The two warnings differ: a speed below 0.1 gives zeros, while
  // a distance above 21600 still gives a usable time.
  const Case cases[] = {
      {10.0, 4.0, NV_OK, 2, 30, 0},
      {10.0, -4.0, NV_OK, 2, 30, 0},
      {1.0, 7.0, NV_OK, 0, 8, 34},  // 0.142857 h
      {10.0, 0.09, NV_WARN_SPEED_TOO_SMALL, 0, 0, 0},
      {10.0, 0.1, NV_OK, 100, 0, 0},
      {-1.0, 4.0, NV_ERR_DISTANCE, 0, 0, 0},
      {0.0, 4.0, NV_OK, 0, 0, 0},
      {21601.0, 1.0, NV_WARN_DISTANCE_TOO_LARGE, 21601, 0, 0},
      {21600.0, 1.0, NV_OK, 21600, 0, 0},
  };
  for (const Case& c : cases) {
    // No expected field is 99, so a field that the call leaves alone shows up, also in the rows
    // that expect zeros.
    TIMETOGO t{99, 99, 99};
    EXPECT_EQ(nv_CalcTimeToGo(&c.distance, c.speed, &t), c.code) << c.distance << "/" << c.speed;
    EXPECT_EQ(t.u32Hours, c.h) << c.distance << "/" << c.speed;
    EXPECT_EQ(t.u8Minutes, c.m) << c.distance << "/" << c.speed;
    EXPECT_EQ(t.u8Seconds, c.s) << c.distance << "/" << c.speed;
  }
}

TEST(NvCalcRngBrg, RangeAndBearingRelativeToTheCourse) {
  const POINT a{0, 0};
  POSITION pb{0.0, 1.0};
  POINT b{};
  ASSERT_EQ(nv_DegrToMeter(&pb, &b), NV_OK);
  POLAR p{-1.0, -1.0};
  ASSERT_EQ(nv_CalcRngBrg(&a, &b, 120.0, &p), NV_OK);
  // A metre is about 0.00054 nautical mile, so the rounding of the point to whole metres stays
  // within this tolerance.
  EXPECT_NEAR(p.Range, 60.0, 1e-3);
  EXPECT_NEAR(p.Bearing, 330.0, 1e-9) << "90 - 120 brought into 0..360";
  EXPECT_EQ(nv_CalcRngBrg(&a, &b, 360.5, &p), NV_ERR_ANGLE);
  // The bearing operations' bound, 15433199, lies inside the inverse's: the
  // point one beyond it fails in the bearing, the one on it converts.
  const POINT beyond{0, 15433200};
  EXPECT_EQ(nv_CalcRngBrg(&a, &beyond, 0.0, &p), NV_ERR_POINT);
  const POINT on{0, 15433199};
  EXPECT_EQ(nv_CalcRngBrg(&a, &on, 0.0, &p), NV_OK);
}

TEST(NvSmallHelpers, ExpOfTwoSessToDecmAndDistCorrection) {
  // The exponent is rounded to the nearest one, not cut off: log2 of 1400 is 10.45 and gives 10,
  // log2 of 1500 is 10.55 and gives 11. Zero and negative input give 0 and still count as a
  // success.
  const std::pair<S32, S32> exps[] = {{-5, 0}, {0, 0}, {1, 0}, {2, 1}, {3, 2}, {1024, 10}, {1400, 10}, {1500, 11}};
  for (auto [n, e] : exps) {
    S32 out = -1;
    EXPECT_EQ(nv_ExpOfTwo(n, &out), NV_OK);
    EXPECT_EQ(out, e) << n;
  }

  struct Sess {
    S32 d, m, s;
    ERRORCODE code;
    double value;
  };
  // A minus on the degrees or on the minutes makes the whole angle negative: 45, -30, 36 is -(45 +
  // 0.5 + 0.01) = -45.51. The limit of 360 holds for the sum, so one second more is refused, and a
  // refusal sets the value to 0.0.
  const Sess sess[] = {
      {45, 30, 0, NV_OK, 45.5},
      {-45, 30, 0, NV_OK, -45.5},
      {45, -30, 36, NV_OK, -45.51},
      {360, 0, 0, NV_OK, 360.0},
      {360, 1, 0, NV_ERR_ANGLE, 0.0},
      {360, 0, 1, NV_ERR_ANGLE, 0.0},
      {361, 0, 0, NV_ERR_ANGLE, 0.0},
      {10, 59, 59, NV_OK, 10.0 + 59.0 / 60 + 59.0 / 3600},
      {10, 60, 0, NV_ERR_ANGLE, 0.0},
      {10, 0, 60, NV_ERR_ANGLE, 0.0},
      {std::numeric_limits<S32>::min(), 0, 0, NV_ERR_ANGLE, 0.0},
  };
  for (const Sess& c : sess) {
    double v = -1.0;
    EXPECT_EQ(nv_SessToDecm(c.d, c.m, c.s, &v), c.code) << c.d << " " << c.m << " " << c.s;
    EXPECT_NEAR(v, c.value, 1e-12) << c.d << " " << c.m << " " << c.s;
  }

  // The latitude is rounded to a whole degree to pick the factor, so 45.4 and 45.5 get
  // neighbouring entries and the result moves in steps.
  const std::pair<double, double> corr[] = {
      {0.0, 1.0015}, {-3.0, 0.9999}, {45.4, 0.7051}, {45.5, 0.6926}, {80.0, 0.1707}};
  for (auto [lat, f] : corr) {
    double out = -1.0;
    EXPECT_EQ(nv_DistCorrection(lat, &out), NV_OK);
    EXPECT_EQ(out, f) << lat;
  }
  double out = -1.0;
  EXPECT_EQ(nv_DistCorrection(80.01, &out), NV_ERR_LATITUDE);
  EXPECT_EQ(out, 0.0);
  // The table goes on past the 80 degrees where the operation stops, so this entry can be checked
  // only by reading the table.
  EXPECT_EQ(g_NV_adDistCorrection[87], 0.0493);
}

TEST(NvSmallHelpers, UnitFactorsPerDirection) {
  EXPECT_DOUBLE_EQ(nv_FeetMeters(10.0, 1), 3.048000000012192);
  EXPECT_DOUBLE_EQ(nv_FeetMeters(10.0, 0), 32.80839895);
  EXPECT_DOUBLE_EQ(nv_FathomsMeters(2.0, 1), 2 * 1.8280867578532185);
  EXPECT_DOUBLE_EQ(nv_FathomsMeters(2.0, 0), 2 * 0.54701999);
  EXPECT_DOUBLE_EQ(nv_NMilesKilometers(3.0, 7), 3 * 0.5398780945933315);
  EXPECT_DOUBLE_EQ(nv_NMilesKilometers(3.0, 0), 3 * 1.8522700032);
  EXPECT_DOUBLE_EQ(nv_NMilesTMiles(3.0, -1), 3 * 0.8686663045037588);
  EXPECT_DOUBLE_EQ(nv_NMilesTMiles(3.0, 0), 3 * 1.1511900425);
  EXPECT_DOUBLE_EQ(nv_LitersGallons(5.0, 1), 5 * 0.26420009458363386);
  EXPECT_DOUBLE_EQ(nv_LitersGallons(5.0, 0), 5 * 3.78501);
}

TEST(NvDieselConsumption, CodesAndValue) {
  struct Case {
    double distance, speed, rate;
    ERRORCODE code;
    double value;
  };
  // The amount is rounded to a whole number. In the last row 0.19 * 21601 / 1000 is 4.104, which
  // gives 4 along with the warning, so that warning does not mean an empty result. A negative
  // speed counts by its magnitude, but a rate of 0 is refused.
  const Case cases[] = {
      {100.0, 10.0, 20.0, NV_OK, 38.0},  // floor(0.5 + 20 * 0.19 * 100 / 10)
      {100.0, -10.0, 20.0, NV_OK, 38.0},
      {-1.0, 10.0, 20.0, NV_ERR_DISTANCE, 0.0},
      {100.0, 10.0, 0.0, NV_ERR_CONSUMPTION_RATE, 0.0},
      {21601.0, 1000.0, 1.0, NV_WARN_DISTANCE_TOO_LARGE, 4.0},
  };
  for (const Case& c : cases) {
    double v = -1.0;
    EXPECT_EQ(nv_DieselConsumption(c.distance, c.speed, c.rate, &v), c.code) << c.distance;
    EXPECT_EQ(v, c.value) << c.distance;
  }
  double v = 0.0;
  EXPECT_EQ(nv_DieselConsumption(10.0, 0.0, 1.0, &v), NV_WARN_SPEED_TOO_SMALL);
}

TEST(NvCalcAppWind, ApparentSpeedAngleAndDirection) {
  struct Case {
    double angle, wind, course, own;
    double speed, app_angle, direction;
  };
  // The wind angle is cut to whole degrees and folded to -180..180. Then x = own + wind * cos and
  // y = wind * sin. For 300.7 that is -60, x = 15 + 5 = 20 and y = -8.66, so the speed is the root
  // of 400 + 75. The angle is cut towards zero to -23 and added to the course, giving 337.
  const Case cases[] = {
      {90.0, 0.0, 30.0, 5.0, 5.0, 0.0, 30.0},                    // no wind: own motion
      {270.0, 8.0, 30.0, 0.0, 8.0, -90.0, 300.0},                // standing: the wind's own angle
      {90.0, 10.0, 30.0, 20.0, std::sqrt(500.0), 26.0, 56.0},    // atan(0.5) = 26.57, truncated
      {300.7, 10.0, 0.0, 15.0, std::sqrt(475.0), -23.0, 337.0},  // e = -60: atan(-0.4330) = -23.41
      {0.0, 4.0, 350.0, 6.0, 10.0, 0.0, 350.0},                  // dead ahead
      {180.0, 20.0, 40.0, 10.0, 10.0, 180.0, 220.0},             // astern (open case): the motion's direction
  };
  for (const Case& c : cases) {
    double speed = -1;
    double angle = -1;
    double direction = -1;
    EXPECT_EQ(nv_CalcAppWind(c.angle, c.wind, c.course, c.own, &speed, &angle, &direction), NV_OK);
    EXPECT_NEAR(speed, c.speed, 1e-6) << c.angle;
    // Folding the difference lets 180 match -180 and 337 match -23, so the test does not depend on
    // which form is returned.
    EXPECT_NEAR(std::fabs(nv_Coangle(angle - c.app_angle)), 0.0, 1e-6) << c.angle << ": " << angle;
    EXPECT_NEAR(std::fabs(nv_Coangle(direction - c.direction)), 0.0, 1e-6) << c.angle << ": " << direction;
  }
}

TEST(NvCalcAppWind, OpenCasesGiveTheDirectionOfTheRelativeMotion) {
  struct Case {
    double angle, wind, own;
  };
  // Abeam or astern (x <= 0), and within a degree of the bow where the
  // truncated angle would say 0 although the motion is not dead ahead.
  const Case cases[] = {{150.0, 20.0, 10.0}, {-150.0 + 360.0, 20.0, 10.0}, {1.0, 1.0, 10.0}, {359.0, 1.0, 10.0}};
  // For 150 degrees x is 10 - 17.32 = -7.32 and y is 10. The angle is then about 126.2, where an
  // arctangent of y / x alone would give -53.8. For 1 degree it is about 0.09, which cutting to
  // whole degrees would turn into 0.
  for (const Case& c : cases) {
    double e = std::trunc(c.angle);
    if (e > 180.0) e -= 360.0;
    const double x = c.own + c.wind * std::cos(e * NV_DEG_TO_RAD);
    const double y = c.wind * std::sin(e * NV_DEG_TO_RAD);
    const double expected = std::atan2(y, x) * NV_RAD_TO_DEG;
    double speed = 0;
    double angle = 0;
    double direction = 0;
    EXPECT_EQ(nv_CalcAppWind(c.angle, c.wind, 100.0, c.own, &speed, &angle, &direction), NV_OK);
    EXPECT_NEAR(speed, std::hypot(x, y), 1e-9) << c.angle;
    EXPECT_NEAR(angle, expected, 1e-9) << c.angle;
    EXPECT_NE(angle, 0.0) << c.angle;
    // fmod keeps the sign of its argument, so 360 is added first: with an angle of -126.2 the sum
    // 100 - 126.2 is negative and has to become 333.8.
    EXPECT_NEAR(direction, std::fmod(100.0 + 360.0 + expected, 360.0), 1e-9) << c.angle;
  }
}

}  // namespace
