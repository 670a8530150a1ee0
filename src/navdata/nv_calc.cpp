// Bearings, range and bearing, positions reached by a course and a distance,
// the square around a point, time to go and consumption.
#include <cmath>
#include <cstdlib>

#include "navdata/nv_internal.h"
#include "navdata/nv_math.h"

using nv_internal::within;

namespace {

// Widened to 64 bits first, because the absolute value of the most negative S32 does not fit an
// S32.
bool point_in_bearing_range(const POINT& p) {
  return std::abs(static_cast<S64>(p.y)) <= NV_Y_LIMIT_BEARING && std::abs(static_cast<S64>(p.x)) <= NV_X_LIMIT;
}

}  // namespace

ERRORCODE nv_RouteAngle(const POINT* pFrom, const POINT* pTo, DOUBLE* pBearing) {
  if (!point_in_bearing_range(*pFrom) || !point_in_bearing_range(*pTo)) {
    *pBearing = 0.0;
    return NV_ERR_POINT;
  }
  // Both x lie within the half circumference, so the difference fits 32 bits.
  S32 dx = pTo->x - pFrom->x;
  // A difference over half the circumference is taken the other way round, so the bearing follows
  // the shorter way across the 180 degree meridian.
  if (std::abs(dx) > NV_X_LIMIT) dx = dx > 0 ? dx - NV_X_WRAP : dx + NV_X_WRAP;
  const S32 dy = pTo->y - pFrom->y;
  // Handled apart because the slope below divides by dy.
  if (dy == 0) {
    if (dx == 0) {
      *pBearing = 0.0;
      return NV_WARN_SAME_POINT;
    }
    *pBearing = dx > 0 ? 90.0 : 270.0;
    return NV_OK;
  }
  // The angle is measured from north, hence dx over dy. atan cannot tell opposite directions
  // apart, so the sign of dy settles it: dx = 100, dy = -100 gives -45 degrees, plus 180 is 135.
  double a = std::atan(static_cast<double>(dx) / static_cast<double>(dy));
  if (dy < 0) {
    a += NV_PI;
  } else if (a < NV_EPSILON) {
    // Brings the north-west quadrant to positive angles: dx = -100, dy = 100 gives -45, plus 360
    // is 315.
    a += NV_TWO_PI;
  }
  *pBearing = nv_RoundTo360(a * NV_RAD_TO_DEG);
  return NV_OK;
}

ERRORCODE nv_GeoRouteAngle(const POSITION* pFrom, const POSITION* pTo, DOUBLE* pBearing) {
  POINT from{};
  POINT to{};
  // The second point is converted only if the first succeeded, so the code returned belongs to the
  // first failure.
  ERRORCODE code = nv_DegrToMeter(pFrom, &from);
  if (code == NV_OK) code = nv_DegrToMeter(pTo, &to);
  if (code != NV_OK) {
    *pBearing = 0.0;
    return code;
  }
  return nv_RouteAngle(&from, &to, pBearing);
}

// The result is a bearing relative to the course, not to north. pPolar is written only on success.
ERRORCODE nv_CalcRngBrg(const POINT* pA, const POINT* pB, DOUBLE course, POLAR* pPolar) {
  if (!within(course, 360.0)) return NV_ERR_ANGLE;
  double bearing = 0.0;
  ERRORCODE code = nv_RouteAngle(pA, pB, &bearing);
  // Not compared with NV_OK as the conversions below are, since nv_RouteAngle can also return the
  // warning NV_WARN_SAME_POINT.
  if (!NV_bSucceeded(code)) return code;
  POSITION a{};
  POSITION b{};
  code = nv_MeterToDegr(pA, &a);
  if (code != NV_OK) return code;
  code = nv_MeterToDegr(pB, &b);
  if (code != NV_OK) return code;
  const double range = nv_internal::rhumb_distance(a, b, bearing);
  // fmod keeps the sign of its dividend, so a negative result needs a full turn added: bearing 10
  // on course 350 gives -340, then 20.
  double relative = std::fmod(bearing - course, 360.0);
  if (relative < 0.0) relative += 360.0;
  pPolar->Bearing = relative;
  pPolar->Range = std::fabs(range);
  return NV_OK;
}

namespace {

// The checks of a start point, a course (when one is given) and a distance,
// in the order their codes are reported.
ERRORCODE check_start(const POINT& start, const double* course, double range) {
  if (std::abs(static_cast<S64>(start.y)) > NV_Y_LIMIT_BEARING) return NV_ERR_LATITUDE;
  if (std::abs(static_cast<S64>(start.x)) > NV_X_LIMIT) return NV_ERR_LONGITUDE;
  if (course != nullptr && !within(*course, 360.0)) return NV_ERR_ANGLE;
  // Written as a negated range test so that a NaN distance is refused too.
  if (!(range >= 0.0 && range <= NV_MAX_DISTANCE_NM)) return NV_ERR_DISTANCE;
  return NV_OK;
}

}  // namespace

ERRORCODE nv_PolarToGeographic(POINT start, POLAR polar, POINT* pOut) {
  ERRORCODE code = check_start(start, &polar.Bearing, polar.Range);
  if (code != NV_OK) return code;
  POSITION from{};
  code = nv_MeterToDegr(&start, &from);
  if (code != NV_OK) return code;

  // One degree of latitude is 60 nautical miles.
  const double d = polar.Range / 60.0;
  // Angle between the course and the east-west line.
  const double alpha = std::fabs(std::fabs(polar.Bearing - 180.0) - 90.0) * NV_DEG_TO_RAD;
  // alpha is unsigned, so both offsets are magnitudes and the quadrant gives their signs. Course
  // 135 gives |135 - 180| = 45, then |45 - 90| = 45 degrees; quadrant 1 makes that south and east.
  const double dlat = d * std::sin(alpha);
  int quadrant = static_cast<int>(std::fabs(polar.Bearing) / 90.0);
  if (quadrant == 4) quadrant = 0;  // exactly 360 is north
  const bool north = quadrant == 0 || quadrant == 3;
  const bool east = quadrant == 0 || quadrant == 1;
  const double lat = north ? from.lat + dlat : from.lat - dlat;
  // East-west degrees shrink with latitude, so the offset is divided by the cosine of the mean of
  // the start and end latitudes. This is why lat is worked out first.
  const double dlon = d * std::cos(alpha) / std::cos((from.lat + lat) * NV_HALF_DEG_TO_RAD);
  const double lon = east ? from.lon + dlon : from.lon - dlon;
  POSITION to{lat, nv_Coangle(lon)};
  return nv_DegrToMeter(&to, pOut);
}

ERRORCODE nv_CenteredSquare(POINT centre, DOUBLE halfSide, POINT* pSouthWest, POINT* pNorthEast) {
  // There is no course to check here, so null skips that test.
  ERRORCODE code = check_start(centre, nullptr, halfSide);
  if (code != NV_OK) return code;
  POSITION c{};
  code = nv_MeterToDegr(&centre, &c);
  if (code != NV_OK) return code;
  const double d = halfSide / 60.0;
  POSITION sw{c.lat - d, nv_Coangle(c.lon - d)};
  POSITION ne{c.lat + d, nv_Coangle(c.lon + d)};
  code = nv_DegrToMeter(&sw, pSouthWest);
  // Only a code with one of its top four bits set stops here; otherwise the caller gets the code
  // of the north-east corner.
  if ((code & 0xF0000000u) != NV_OK) return code;
  return nv_DegrToMeter(&ne, pNorthEast);
}

// The time is zeroed first, so early returns leave 0:00:00. The sign of the speed is ignored.
// Distance 17 at speed 8 is 2.125 hours: 2 hours, then 0.125 * 60 = 7.5 minutes, giving 7 minutes
// 30 seconds.
ERRORCODE nv_CalcTimeToGo(const DOUBLE* pDistance, DOUBLE speed, TIMETOGO* pTime) {
  *pTime = TIMETOGO{};
  const double distance = *pDistance;
  // The negated comparison also catches a NaN speed.
  if (!(std::fabs(speed) >= 0.1)) return NV_WARN_SPEED_TOO_SMALL;
  if (!(distance >= 0.0)) return NV_ERR_DISTANCE;
  if (distance <= NV_EPSILON) return NV_OK;
  const double hours = distance / std::fabs(speed);
  double whole_hours = 0.0;
  const double fraction = std::modf(hours, &whole_hours);
  double whole_minutes = 0.0;
  const double minute_fraction = std::modf(fraction * 60.0, &whole_minutes);
  U32 minutes = static_cast<U32>(whole_minutes);
  U32 seconds = static_cast<U32>(minute_fraction * 60.0);
  if (seconds > 59) {
    seconds = 0;
    minutes += 1;
  }
  // A time beyond the counter is held at its largest value.
  pTime->u32Hours = whole_hours >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<U32>(whole_hours);
  pTime->u8Minutes = static_cast<U8>(minutes);
  pTime->u8Seconds = static_cast<U8>(seconds);
  // The time is already filled in, so this warning comes with a usable result.
  return distance > NV_MAX_DISTANCE_NM ? NV_WARN_DISTANCE_TOO_LARGE : NV_OK;
}

ERRORCODE nv_DieselConsumption(DOUBLE distance, DOUBLE speed, DOUBLE rate, DOUBLE* pConsumption) {
  if (!(distance >= 0.0)) {
    *pConsumption = 0.0;
    return NV_ERR_DISTANCE;
  }
  const double s = std::fabs(speed);
  // A missing rate is an error only when the boat is moving; the rounding below gives whole units,
  // so rate 20, distance 10 and speed 5 make 7.6, stored as 8.
  if (s >= NV_EPSILON && rate < NV_EPSILON) {
    *pConsumption = 0.0;
    return NV_ERR_CONSUMPTION_RATE;
  }
  *pConsumption = std::floor(0.5 + rate * 0.19 * distance / s);
  // With both conditions present, the distance warning wins over the speed warning.
  if (distance > NV_MAX_DISTANCE_NM) return NV_WARN_DISTANCE_TOO_LARGE;
  if (s < NV_EPSILON) return NV_WARN_SPEED_TOO_SMALL;
  return NV_OK;
}
