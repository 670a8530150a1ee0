// Conversions between Mercator metres, degrees and degrees-minutes-seconds,
// and the angle, axis and unit helpers.
#include <algorithm>
#include <cmath>
#include <cstdlib>

#include "navdata/nv_internal.h"
#include "navdata/nv_math.h"

using nv_internal::round_even;
using nv_internal::within;

// Converts positions between degrees and whole Mercator metres, and normalises angles, x values
// and units. nv_DegrToMeter and nv_MeterToDegr carry the point-based work: midpoints of points and
// the degree-minute forms go through them and pass their error codes on. Both check latitude
// before longitude, so a latitude error hides a longitude one. No call leaves state behind; the
// table is constant and is indexed by latitude rounded to a whole degree.
const double g_NV_adDistCorrection[NV_DIST_CORRECTION_ENTRIES] = {
    1.0015, 1.0013, 1.0008, 0.9999, 0.9988, 0.9974, 0.9957, 0.9936, 0.9913, 0.9886, 0.9857, 0.9824, 0.9789, 0.975,
    0.9709, 0.9664, 0.9617, 0.9567, 0.9513, 0.9457, 0.9398, 0.9336, 0.9271, 0.9204, 0.9133, 0.906, 0.8984, 0.8905,
    0.8824, 0.8739, 0.8653, 0.8563, 0.8471, 0.8376, 0.8279, 0.8179, 0.8077, 0.7973, 0.7866, 0.7756, 0.7644, 0.753,
    0.7414, 0.7295, 0.7174, 0.7051, 0.6926, 0.6799, 0.6669, 0.6538, 0.6405, 0.6269, 0.6132, 0.5993, 0.5852, 0.571,
    0.5565, 0.542, 0.5272, 0.5123, 0.4972, 0.482, 0.4666, 0.4511, 0.4355, 0.4197, 0.4038, 0.3878, 0.3716, 0.3554, 0.339,
    0.3226, 0.306, 0.2894, 0.2726, 0.2558, 0.2389, 0.222, 0.2049, 0.1878, 0.1707,
    // never read: latitudes above 80 are refused
    0.1535, 0.1362, 0.1189, 0.1016, 0.0842, 0.0668, 0.0493};

ERRORCODE nv_DegrToMeter(const POSITION* pPos, POINT* pPt) {
  if (!within(pPos->lat, NV_MAX_LATITUDE)) {
    pPt->y = 0;
    return NV_ERR_LATITUDE;
  }
  // The latitude factor turns the geodetic latitude into the sphere's.
  const double phi = std::atan(NV_LAT_FACTOR * std::tan(pPos->lat * NV_DEG_TO_RAD));
  // NV_HALF_PI is rounded slightly upwards, so latitude 0 gives about a millimetre here, which the
  // rounding turns into y = 0.
  pPt->y = round_even(NV_RADIUS * std::log(std::tan((phi + NV_HALF_PI) * 0.5)));
  // A longitude that is not a number is refused like one out of range.
  if (!within(pPos->lon, NV_MAX_LONGITUDE)) {
    pPt->x = 0;
    return NV_ERR_LONGITUDE;
  }
  // Longitude 180 gives 20038296.88 and is stored as 20038297, inside the NV_X_LIMIT that
  // nv_MeterToDegr accepts.
  pPt->x = round_even(pPos->lon * NV_METRES_PER_DEGREE_LON);
  return NV_OK;
}

ERRORCODE nv_MeterToDegr(const POINT* pPt, POSITION* pPos) {
  // Widened before taking the magnitude, since that of the smallest S32 does not fit in 32 bits.
  if (std::abs(static_cast<S64>(pPt->y)) > NV_Y_AT_MAX_LATITUDE) {
    pPos->lat = 0.0;
    return NV_ERR_LATITUDE;
  }
  // With the rounded NV_HALF_PI the formula would give about -2e-10 radians for y = 0, so the
  // equator is set to exactly 0.
  if (pPt->y == 0) {
    pPos->lat = 0.0;
  } else {
    const double phi = 2.0 * std::atan(std::exp(pPt->y * NV_RADIUS_INVERSE)) - NV_HALF_PI;
    // The rounded y of latitude 80 comes back a hair beyond it: clamp to the
    // bound the forward conversion accepts.
    const double lat = std::atan(NV_LAT_FACTOR_INVERSE * std::tan(phi)) * NV_RAD_TO_DEG;
    pPos->lat = std::clamp(lat, -NV_MAX_LATITUDE, NV_MAX_LATITUDE);
  }
  if (std::abs(static_cast<S64>(pPt->x)) > NV_X_LIMIT) {
    pPos->lon = 0.0;
    return NV_ERR_LONGITUDE;
  }
  // x = 20038300 gives 180.00003: clamp to the meridian.
  double lon = pPt->x * NV_DEGREES_LON_PER_METRE;
  if (lon > NV_MAX_LONGITUDE) lon = NV_MAX_LONGITUDE;
  if (lon < -NV_MAX_LONGITUDE) lon = -NV_MAX_LONGITUDE;
  pPos->lon = lon;
  return NV_OK;
}

// Nothing is written until both positions pass their checks. Each pair of values is read before
// its mean is stored, so pMiddle may be pA or pB.
ERRORCODE nv_MiddlePosition(const POSITION* pA, const POSITION* pB, POSITION* pMiddle) {
  if (!within(pA->lat, NV_MAX_LATITUDE) || !within(pB->lat, NV_MAX_LATITUDE)) return NV_ERR_LATITUDE;
  if (!within(pA->lon, NV_MAX_LONGITUDE) || !within(pB->lon, NV_MAX_LONGITUDE)) return NV_ERR_LONGITUDE;
  pMiddle->lat = (pA->lat + pB->lat) * 0.5;
  const double la = pA->lon;
  const double lb = pB->lon;
  // A plain mean is right for longitudes on one side of Greenwich, or at most 180 apart across it.
  // Otherwise 170 and -160 become 170 and 200, whose mean 185 nv_Coangle turns into -175; the
  // plain mean would be 5, on the far side of the globe.
  if ((la > NV_EPSILON && lb > NV_EPSILON) || (la < NV_EPSILON && lb < NV_EPSILON) ||
      std::fabs(la) + std::fabs(lb) <= 180.0) {
    pMiddle->lon = (la + lb) * 0.5;
  } else {
    // Opposite signs across the 180° meridian: average on 0..360.
    pMiddle->lon = nv_Coangle((nv_RoundTo360(la) + nv_RoundTo360(lb)) * 0.5);
  }
  return NV_OK;
}

// The mean is taken of latitudes, not of y values, so the resulting y is in general not halfway
// between the two.
ERRORCODE nv_MiddleMMPosition(const POINT* pA, const POINT* pB, POINT* pMiddle) {
  POSITION a{};
  POSITION b{};
  POSITION m{};
  ERRORCODE code = nv_MeterToDegr(pA, &a);
  if (code != NV_OK) return code;
  code = nv_MeterToDegr(pB, &b);
  if (code != NV_OK) return code;
  code = nv_MiddlePosition(&a, &b, &m);
  if (code != NV_OK) return code;
  // nv_DegrToMeter writes y before it checks the longitude, so it works on a copy that is stored
  // after success.
  POINT out = *pMiddle;
  code = nv_DegrToMeter(&m, &out);
  if (code == NV_OK) *pMiddle = out;
  return code;
}

namespace {

// modf cuts towards zero and gives both parts the sign of the value: -12.5 becomes -12 degrees and
// -30 minutes.
void split_axis(double value, double* pDegrees, double* pMinutes, double* pSeconds) {
  double whole = 0.0;
  const double fraction = std::modf(value, &whole);
  double minutes = fraction * 60.0;
  // A fraction a hair under 1 can round up to 60 in the product; it is carried into the degrees so
  // that nv_GeographicToMeters accepts the result.
  if (minutes >= 60.0) {
    minutes = 0.0;
    whole += 1.0;
  } else if (minutes <= -60.0) {
    minutes = 0.0;
    whole -= 1.0;
  }
  *pDegrees = whole;
  *pMinutes = minutes;
  *pSeconds = 0.0;
}

}  // namespace

ERRORCODE nv_MetersToGeographic(const POINT* pPt, DEGMINSEC* pDms) {
  POSITION pos{};
  const ERRORCODE code = nv_MeterToDegr(pPt, &pos);
  if (code != NV_OK) return code;
  split_axis(pos.lat, &pDms->latDegrees, &pDms->latMinutes, &pDms->latSeconds);
  split_axis(pos.lon, &pDms->lonDegrees, &pDms->lonMinutes, &pDms->lonSeconds);
  return NV_OK;
}

// The parts are added with their own signs, so -12 degrees and -30 minutes make -12.5, while -12
// and 30 make -11.5. The degrees are checked as part of the sum, by nv_DegrToMeter.
ERRORCODE nv_GeographicToMeters(POINT* pPt, const DEGMINSEC* pDms) {
  // Written as a negated comparison so that a NaN is refused too.
  if (!(std::fabs(pDms->latMinutes) < 60.0) || !(std::fabs(pDms->latSeconds) < 60.0)) return NV_ERR_LATITUDE;
  if (!(std::fabs(pDms->lonMinutes) < 60.0) || !(std::fabs(pDms->lonSeconds) < 60.0)) return NV_ERR_LONGITUDE;
  POSITION pos{};
  pos.lat = pDms->latDegrees + pDms->latMinutes * 0.016666666666666666 + pDms->latSeconds * 0.0002777777777777778;
  pos.lon = pDms->lonDegrees + pDms->lonMinutes * 0.016666666666666666 + pDms->lonSeconds * 0.0002777777777777778;
  return nv_DegrToMeter(&pos, pPt);
}

// fmod keeps the sign of its argument, so -90 stays -90 and needs the added turn to become 270.
DOUBLE nv_RoundTo360(DOUBLE value) {
  double r = std::fmod(value, 360.0);
  if (r < 0.0) r += 360.0;
  return r;
}

// Brings an angle to -180..180: 270 becomes -90 and -190 becomes 170, while 180 and -180 both stay
// as they are.
DOUBLE nv_Coangle(DOUBLE value) {
  double r = std::fmod(value, 360.0);
  if (r > 180.0) r -= 360.0;
  if (r < -180.0) r += 360.0;
  return r;
}

S32 nv_AllAround(S32 x) {
  // In 64 bits: |INT32_MIN| does not fit 32.
  S64 m = std::llabs(static_cast<S64>(x));
  if (m >= NV_X_WRAP) {
    // Less than two laps out, one subtraction does: 50000000 becomes 9923400. A negative x is then
    // counted back from the full lap, so -100 becomes 40076500.
    if (m <= 2 * static_cast<S64>(NV_X_WRAP) - 1) {
      m -= NV_X_WRAP;
    } else {
      m %= NV_X_WRAP;
    }
  }
  return static_cast<S32>(x >= 0 ? m : NV_X_WRAP - m);
}

// Nearest whole base-2 logarithm, through the natural one: 5 gives 2.32 and so 2, 6 gives 2.58 and
// so 3. Zero and negative n give 0, as 1 does.
ERRORCODE nv_ExpOfTwo(S32 n, S32* pExponent) {
  *pExponent = n <= 0 ? 0 : static_cast<S32>(std::floor(std::log(static_cast<double>(n)) * 1.4426950420544162 + 0.5));
  return NV_OK;
}

// Subtracts and wraps: 5 and 10 give 355, which nv_TrueHead with 10 turns back into 5.
DOUBLE nv_MagHead(DOUBLE a, DOUBLE b) { return nv_RoundTo360(a - b); }
DOUBLE nv_TrueHead(DOUBLE a, DOUBLE b) { return nv_RoundTo360(a + b); }

ERRORCODE nv_SessToDecm(S32 degrees, S32 minutes, S32 seconds, DOUBLE* pDecimal) {
  // One negative part makes the whole angle negative, so 0 degrees and -30 minutes give -0.5.
  // Unlike in nv_GeographicToMeters, -12 and 30 give -12.5.
  const bool negative = degrees < 0 || minutes < 0 || seconds < 0;
  const S64 d = std::llabs(static_cast<S64>(degrees));
  const S64 m = std::llabs(static_cast<S64>(minutes));
  const S64 s = std::llabs(static_cast<S64>(seconds));
  // 360 passes just as a full turn, with no minutes or seconds beyond it.
  if (d > 360 || m > 59 || s > 59 || (d == 360 && (m != 0 || s != 0))) {
    *pDecimal = 0.0;
    return NV_ERR_ANGLE;
  }
  const double value = static_cast<double>(d) + static_cast<double>(m) * 0.016666666666666666 +
                       static_cast<double>(s) * 0.0002777777777777778;
  *pDecimal = negative ? -value : value;
  return NV_OK;
}

// North and south share the table. 45.4 reads entry 45 and 45.5 entry 46; the check keeps the
// index at 80 or below and NaN away from the cast.
ERRORCODE nv_DistCorrection(DOUBLE latitude, DOUBLE* pFactor) {
  if (!within(latitude, NV_MAX_LATITUDE)) {
    *pFactor = 0.0;
    return NV_ERR_LATITUDE;
  }
  *pFactor = g_NV_adDistCorrection[static_cast<int>(std::fabs(latitude) + 0.5)];
  return NV_OK;
}

// In these unit helpers the two factors are reciprocals, so a value converted there and back
// returns within rounding; change both together. The flag's sense follows the parameter name:
// nonzero means the second unit of the name here, but the first in the nautical-mile helpers.
DOUBLE nv_FeetMeters(DOUBLE value, S32 toMetres) { return value * (toMetres != 0 ? 0.3048000000012192 : 3.280839895); }
DOUBLE nv_FathomsMeters(DOUBLE value, S32 toMetres) {
  return value * (toMetres != 0 ? 1.8280867578532185 : 0.54701999);
}
DOUBLE nv_NMilesKilometers(DOUBLE value, S32 toNauticalMiles) {
  return value * (toNauticalMiles != 0 ? 0.5398780945933315 : 1.8522700032);
}
DOUBLE nv_NMilesTMiles(DOUBLE value, S32 toNauticalMiles) {
  return value * (toNauticalMiles != 0 ? 0.8686663045037588 : 1.1511900425);
}
DOUBLE nv_LitersGallons(DOUBLE value, S32 toGallons) {
  return value * (toGallons != 0 ? 0.26420009458363386 : 3.78501);
}
