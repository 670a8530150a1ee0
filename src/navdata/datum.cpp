/*
 * Converts latitude and longitude between WGS-84 and a chosen datum by computing one small shift
 * and adding or subtracting it. Both directions take the same path: datums without a shift return
 * early, otherwise the datum's row is looked up, degrees become radians, datum_Molodensky gives
 * the shift, and the result goes back to degrees with its longitude wrapped. The shift always
 * points from the datum to WGS-84, so the sign is what sets the direction. The only shared state
 * is constant tables, and calls need no order.
 */
#include "navdata/datum.h"

#include <cmath>

namespace {

constexpr double kDegToRad = 0.017453292519943295;
constexpr double kRadToDeg = 57.29577951308232;
// The WGS-84 shape from which a datum's own radius and flattening are recovered by subtracting its
// da and df.
constexpr double kWgs84A = 6378137.0;
constexpr double kWgs84F = 0.00335281066474748;

constexpr ELLIPSOID_SPEC byInverseFlattening(double a, double rf) {
  // The squared eccentricity follows from the flattening as 2f − f². With rf = 297, f is
  // 0.003367003 and the result 0.00672267.
  const double f = 1.0 / rf;
  return ELLIPSOID_SPEC{a, f * (2.0 - f), f};
}

constexpr ELLIPSOID_SPEC bySemiMinorAxis(double a, double b) {
  // For ellipsoids defined by both axes. Clarke 1866 gives 21622.6 / 6378206.4 = 0.00339008, about
  // 1/294.98.
  const double f = (a - b) / a;
  return ELLIPSOID_SPEC{a, f * (2.0 - f), f};
}

// Datums whose shift is none at all, though they have codes of their own.
bool unshifted(DATUM_PLANE datum) {
  // Three of these have no row in GeodeticDatum. Answering here hands the caller's numbers back
  // exactly, without the rounding of a trip through radians.
  return datum == DATUM_WGS_84 || datum == DATUM_Ghana || datum == DATUM_Montjong_Lowe ||
         datum == DATUM_Sierra_Leone_1960;
}

// The datum's row; a datum without one finds the end row and its zero shifts.
const GEODETIC_DATUM& rowOf(DATUM_PLANE datum) {
  // The end row stops the search, so the index can't pass the table. DATUM_AFG, for example, has
  // no row and ends there with zero shifts.
  int i = 0;
  while (GeodeticDatum[i].datum != NO_MORE_DATUMS && GeodeticDatum[i].datum != datum) ++i;
  return GeodeticDatum[i];
}

DATUM_INFO infoOf(DATUM_PLANE datum) {
  const GEODETIC_DATUM& row = rowOf(datum);
  // Indexed directly by the enum value, so the ellipsoid table must keep the order of ELLIPSOID;
  // the Id field isn't checked.
  return DATUM_INFO{row.deltas, ellipsoid[row.ellipsoid].spec};
}

// Into (−180, 180]: one turn as the unit always did, and any size beyond
// (a shift evaluated right at a pole is unbounded).
double wrapLongitude(double lon) {
  // One turn is enough for ordinary results: 180.001 becomes −179.999, and −180 becomes 180, the
  // end that belongs to the range.
  if (lon > 180.0) {
    lon -= 360.0;
  } else if (lon <= -180.0) {
    lon += 360.0;
  }
  // Larger values are reduced by whole turns: 725 is 365 after the first step and 5 after fmod.
  // Infinity and NaN skip this and are returned as they are.
  if (std::isfinite(lon) && (lon > 180.0 || lon <= -180.0)) {
    lon = std::fmod(lon, 360.0);
    // The remainder lies between −360 and 360, so one more turn settles it: −900 becomes −540,
    // then −180, then 180.
    if (lon > 180.0) lon -= 360.0;
    if (lon <= -180.0) lon += 360.0;
  }
  return lon;
}

}  // namespace

// Rows are found by search, so their order is free except that the NO_MORE_DATUMS row must stay
// last. The first two deltas must agree with the row's ellipsoid: for Clarke 1866, da is 6378137 −
// 6378206.4 = −69.4 and df is (0.00335281 − 0.00339008) × 10^4, about −0.3726.
const GEODETIC_DATUM GeodeticDatum[GEODETIC_DATUM_ROWS] = {
    {DATUM_WGS_84, _WGS_84, {0, 0, 0, 0, 0}},
    {DATUM_Chatham_1971, _INTERNATIONAL, {-251, -0.14192702, 175, -38, 113}},
    {DATUM_European_1950_mean, _INTERNATIONAL, {-251, -0.14192702, -87, -98, -121}},
    {DATUM_European_1979_mean, _INTERNATIONAL, {-251, -0.14192702, -86, -98, -119}},
    {DATUM_Ireland_1965, _MODIFIED_AIRY, {796.811, 0.11960023, 506, -122, 611}},
    {DATUM_Ordnance_Survey_of_Great_Britain_36, _AIRY, {573.604, 0.11960023, 375, -111, 431}},
    {DATUM_Rome_1940, _INTERNATIONAL, {-251, -0.14192702, -225, -65, 9}},
    {DATUM_Australian_Geodetic_1966, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -133, -48, 148}},
    {DATUM_Australian_Geodetic_1984, _AUSTRALIAN_NATIONAL, {-23, -0.00081204, -134, -48, 149}},
    {DATUM_Swiss_CH_1903, _BESSEL_1841, {739.845, 0.10037483, 674, 15, 405}},
    {DATUM_Bermuda_1957, _CLARKE_1866, {-69.4, -0.37264639, -73, 213, 296}},
    {DATUM_Cape_Canaveral_Mean, _CLARKE_1866, {-69.4, -0.37264639, -2, 151, 181}},
    {DATUM_Geodetic_Datum_1949, _INTERNATIONAL, {-251, -0.14192702, 84, -22, 209}},
    {DATUM_LC_5_Astro, _CLARKE_1866, {-69.4, -0.37264639, 42, 124, 147}},
    {DATUM_North_American_1927_Alaska, _CLARKE_1866, {-69.4, -0.37264639, -5, 135, 172}},
    {DATUM_North_American_1927_Bahamas, _CLARKE_1866, {-69.4, -0.37264639, -4, 154, 178}},
    {DATUM_North_American_1927_Canada_Mean, _CLARKE_1866, {-69.4, -0.37264639, -10, 158, 187}},
    {DATUM_North_American_1927_Canal_Zone, _CLARKE_1866, {-69.4, -0.37264639, 0, 125, 201}},
    {DATUM_North_American_1927_Carribean, _CLARKE_1866, {-69.4, -0.37264639, -3, 142, 183}},
    {DATUM_North_American_1927_Central_America, _CLARKE_1866, {-69.4, -0.37264639, 0, 125, 194}},
    {DATUM_North_American_1927_Cuba, _CLARKE_1866, {-69.4, -0.37264639, -9, 152, 178}},
    {DATUM_North_American_1927_Greenland, _CLARKE_1866, {-69.4, -0.37264639, 11, 114, 195}},
    {DATUM_North_American_1927_Mean, _CLARKE_1866, {-69.4, -0.37264639, -8, 160, 176}},
    {DATUM_North_American_1927_Mexico, _CLARKE_1866, {-69.4, -0.37264639, -12, 130, 190}},
    {DATUM_North_American_1927_San_Salvador, _CLARKE_1866, {-69.4, -0.37264639, 1, 140, 165}},
    {DATUM_North_American_1983, _GRS_1980, {0, -1.6e-07, 0, 0, 0}},
    {DATUM_Old_Hawaiian_Mean, _CLARKE_1866, {-69.4, -0.37264639, 61, -285, -181}},
    {DATUM_Puerto_Rico, _CLARKE_1866, {-69.4, -0.37264639, 11, 72, -101}},
    {DATUM_South_American_1969_Mean, _SOUTH_AMERICAN_1969, {-23, -0.00081204, -57, 1, -41}},
    {DATUM_Tokyo_Mean, _BESSEL_1841, {739.845, 0.10037483, -148, 507, 685}},
    {NO_MORE_DATUMS, _WGS_84, {0, 0, 0, 0, 0}},
};

// Semi-major axes and flattenings as published (the list of PROJ's
// ellipsoids, for all but Everest (Pakistan)); the eccentricity follows from
// them, except where the published value is quoted as such.
const ELLIPSOID_PARAM ellipsoid[_NO_MORE_ELLIPSOIDS] = {
    {_AIRY, byInverseFlattening(6377563.396, 299.3249646)},
    {_MODIFIED_AIRY, bySemiMinorAxis(6377340.189, 6356034.446)},
    {_AUSTRALIAN_NATIONAL, byInverseFlattening(6378160.0, 298.25)},
    {_BESSEL_1841, byInverseFlattening(6377397.155, 299.1528128)},
    {_BESSEL_1841_NAMBIA, byInverseFlattening(6377483.865, 299.1528128)},
    {_CLARKE_1866, bySemiMinorAxis(6378206.4, 6356583.8)},
    {_CLARKE_1880, byInverseFlattening(6378249.145, 293.4663)},
    {_EVEREST_INDIA_1830, byInverseFlattening(6377276.345, 300.8017)},
    {_EVEREST_INDIA_1956, byInverseFlattening(6377301.243, 300.8017)},
    {_EVEREST_MALAYSIA_1948, byInverseFlattening(6377304.063, 300.8017)},
    {_EVEREST_MALAYSIA_1969, byInverseFlattening(6377295.664, 300.8017)},
    {_EVEREST_BRUNEI, byInverseFlattening(6377298.556, 300.8017)},
    {_EVEREST_PAKISTAN, byInverseFlattening(6377309.613, 300.8017)},
    {_FISCHER_1960, byInverseFlattening(6378166.0, 298.3)},
    {_MODIFIED_FISCHER_1960, byInverseFlattening(6378155.0, 298.3)},
    {_FISCHER_1968, byInverseFlattening(6378150.0, 298.3)},
    {_GRS_1967, byInverseFlattening(6378160.0, 298.2471674270)},
    {_GRS_1980, byInverseFlattening(6378137.0, 298.257222101)},
    {_HELMERT_1906, byInverseFlattening(6378200.0, 298.3)},
    {_HOUGH, byInverseFlattening(6378270.0, 297.0)},
    {_INTERNATIONAL, {6378388.0, 0.00672267, 1.0 / 297.0}},
    {_KRASSOVSKY, byInverseFlattening(6378245.0, 298.3)},
    {_SOUTH_AMERICAN_1969, byInverseFlattening(6378160.0, 298.25)},
    {_WGS_60, byInverseFlattening(6378165.0, 298.3)},
    {_WGS_66, byInverseFlattening(6378145.0, 298.25)},
    {_WGS_72, byInverseFlattening(6378135.0, 298.26)},
    {_WGS_84, {6378137.0, 0.00669437999013, 1.0 / 298.257223563}},
};

void datum_Molodensky(const DATUM_INFO* info, const GEODETIC_POSITION* position, POSITION_DELTAS* deltas) {
  const ELLIPSOID_DELTAS& d = info->deltas;
  // The table holds df multiplied by 10^4; the formulas need the plain difference.
  const double dfScaled = d.df * 1e-4;
  // The ellipsoid's shape is rebuilt from the deltas, not read from info->spec. For Airy, 6378137
  // − 573.604 gives 6377563.396.
  const double a = kWgs84A - d.da;
  const double f = kWgs84F - dfScaled;
  const double e2 = f * (2.0 - f);
  const double bOverA = 1.0 - f;
  const double sinPhi = std::sin(position->lat);
  const double cosPhi = std::cos(position->lat);
  const double sinLambda = std::sin(position->lon);
  const double cosLambda = std::cos(position->lon);
  const double h = position->alt;
  // Stays between 1 − e2 and 1 for an ellipsoid this close to a sphere, so the root and the power
  // below are well defined.
  const double w2 = 1.0 - e2 * sinPhi * sinPhi;
  // Radii of curvature, east–west (rn) and north–south (rm). At the equator they are a and a(1 −
  // e2).
  const double rn = a / std::sqrt(w2);
  const double rm = a * (1.0 - e2) / std::pow(w2, 1.5);
  // The bracket is a northward shift in metres; dividing by the meridian radius turns it into
  // radians. For the European 1950 mean at 0°, 0° only dz remains: −121 / 6335508 is about
  // −0.0000191 rad, or −0.00109°.
  deltas->d_phi = (-d.dx * sinPhi * cosLambda - d.dy * sinPhi * sinLambda + d.dz * cosPhi +
                   d.da * e2 * sinPhi * cosPhi * rn / a + dfScaled * sinPhi * cosPhi * (rm / bOverA + rn * bOverA)) /
                  (rm + h);
  // Parallels shrink with cosPhi, so the same eastward metres make a larger angle towards the
  // poles. At 0°, 0° the European 1950 mean gives −98 / 6378388, about −0.00088°.
  deltas->d_lambda = (-d.dx * sinLambda + d.dy * cosLambda) / ((rn + h) * cosPhi);
  // Height change in metres. On the equator it reduces to dx·cosLambda + dy·sinLambda − da.
  deltas->dh = d.dx * cosPhi * cosLambda + d.dy * cosPhi * sinLambda + d.dz * sinPhi - d.da / rn * a +
               dfScaled * bOverA * rn * sinPhi * sinPhi;
}

void Datum_2_WGS84(DATUM_PLANE datum, double latitude, double longitude, double* pWgsLatitude, double* pWgsLongitude) {
  // Both outputs are required; if either is null, neither is written.
  if (pWgsLatitude == nullptr || pWgsLongitude == nullptr) return;
  if (unshifted(datum)) {
    *pWgsLatitude = latitude;
    *pWgsLongitude = longitude;
    return;
  }
  const DATUM_INFO info = infoOf(datum);
  // Altitude 0 places the point on the ellipsoid's surface.
  const GEODETIC_POSITION position{latitude * kDegToRad, longitude * kDegToRad, 0.0};
  POSITION_DELTAS shift{};
  datum_Molodensky(&info, &position, &shift);
  *pWgsLatitude = (position.lat + shift.d_phi) * kRadToDeg;
  *pWgsLongitude = wrapLongitude((position.lon + shift.d_lambda) * kRadToDeg);
}

void WGS84_2_Datum(double wgsLatitude, double wgsLongitude, double* pLatitude, double* pLongitude, DATUM_PLANE datum) {
  if (pLatitude == nullptr || pLongitude == nullptr) return;
  if (unshifted(datum)) {
    *pLatitude = wgsLatitude;
    *pLongitude = wgsLongitude;
    return;
  }
  // The shift is evaluated at the WGS-84 position here and at the datum position in Datum_2_WGS84,
  // so converting there and back returns very nearly, but not exactly, the starting point.
  const DATUM_INFO info = infoOf(datum);
  const GEODETIC_POSITION position{wgsLatitude * kDegToRad, wgsLongitude * kDegToRad, 0.0};
  POSITION_DELTAS shift{};
  datum_Molodensky(&info, &position, &shift);
  *pLatitude = (position.lat - shift.d_phi) * kRadToDeg;
  *pLongitude = wrapLongitude((position.lon - shift.d_lambda) * kRadToDeg);
}
