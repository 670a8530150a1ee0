// Rhumb-line distance in nautical miles (minutes of arc).
#include <cmath>

#include "navdata/nv_internal.h"
#include "navdata/nv_math.h"

using nv_internal::within;

namespace {

double lon_0_360(double lon) {
  double r = std::fmod(lon, 360.0);
  if (r < 0.0) r += 360.0;
  return r;
}

}  // namespace

double nv_internal::rhumb_distance(const POSITION& a, const POSITION& b, double course) {
  // Away from east and west the latitude difference over the course's
  // cosine is exact; near them the cosine vanishes and the longitude
  // difference scaled to the middle latitude takes over.
  if (std::fabs(std::fabs(course - 180.0) - 90.0) > 5.0) {
    return std::fabs((b.lat - a.lat) * 60.0 / std::cos(course * NV_DEG_TO_RAD));
  }
  double dlon = std::fmod(lon_0_360(b.lon) - lon_0_360(a.lon), 360.0);
  if (dlon > 180.0) dlon -= 360.0;
  if (dlon < -180.0) dlon += 360.0;
  return std::fabs(dlon * 60.0 / std::sin(course * NV_DEG_TO_RAD) * std::cos((a.lat + b.lat) * NV_HALF_DEG_TO_RAD));
}

ERRORCODE nv_CalcDistance(const POSITION* pA, const POSITION* pB, DOUBLE course, DOUBLE* pDistance) {
  ERRORCODE code = NV_OK;
  if (!within(pA->lat, NV_MAX_LATITUDE) || !within(pB->lat, NV_MAX_LATITUDE)) {
    code = NV_ERR_LATITUDE;
  } else if (!within(pA->lon, NV_MAX_LONGITUDE) || !within(pB->lon, NV_MAX_LONGITUDE)) {
    code = NV_ERR_LONGITUDE;
  } else if (!within(course, 360.0)) {
    code = NV_ERR_ANGLE;
  }
  if (code != NV_OK) {
    *pDistance = 0.0;
    return code;
  }
  *pDistance = nv_internal::rhumb_distance(*pA, *pB, course);
  return NV_OK;
}
