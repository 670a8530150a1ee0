// Apparent wind; the AIS closing values use it for a target's motion
// relative to the boat.
#include <cmath>

#include "navdata/nv_math.h"

ERRORCODE nv_CalcAppWind(DOUBLE windAngle, DOUBLE windSpeed, DOUBLE course, DOUBLE ownSpeed, DOUBLE* pAppSpeed,
                         DOUBLE* pAppAngle, DOUBLE* pAppDirection) {
  // Whole degrees, brought into -179..180.
  double e = std::trunc(windAngle);
  if (e > 180.0) e -= 360.0;

  if (windSpeed < NV_EPSILON) {
    *pAppSpeed = ownSpeed;
    *pAppAngle = 0.0;
    *pAppDirection = course;
    return NV_OK;
  }
  if (ownSpeed <= NV_EPSILON) {
    *pAppSpeed = windSpeed;
    *pAppAngle = e;
    *pAppDirection = std::fmod(course + 360.0 + e, 360.0);
    return NV_OK;
  }
  const double x = ownSpeed + windSpeed * std::cos(e * NV_DEG_TO_RAD);
  const double y = windSpeed * std::sin(e * NV_DEG_TO_RAD);
  *pAppSpeed = std::sqrt(x * x + y * y);
  double angle = 0.0;
  const double truncated = x > NV_EPSILON ? std::trunc(std::atan(y / x) * NV_RAD_TO_DEG) : 0.0;
  if (x > NV_EPSILON && truncated != 0.0) {
    angle = truncated;
  } else {
    // Abeam, astern or within a degree of the bow: the direction of the
    // relative-motion vector itself (0 when it points dead ahead).
    angle = std::atan2(y, x) * NV_RAD_TO_DEG;
  }
  *pAppAngle = angle;
  *pAppDirection = std::fmod(course + 360.0 + angle, 360.0);
  return NV_OK;
}
