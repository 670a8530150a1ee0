// Map datum conversion: the table, the unshifted datums, round trips, the
// longitude wrap, and PROJ's Molodensky transformation (cct) as an oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <utility>
#include <vector>

#include "navdata/datum.h"
#include "oracle.h"

namespace {

using navdata_test::run_program;
using navdata_test::split_lines;

// The flattening of WGS-84, 1 / 298.257223563. The datum rows hold differences from it, so the
// tests need it to get back to each ellipsoid's own flattening.
constexpr double kWgs84F = 0.00335281066474748;

TEST(Datum, TableRowsAreInCodeOrderAndEndWithTheMarker) {
  // The row index must equal the datum code, as the tests and the table's users pick rows by code;
  // a row put in out of order would give a neighbour's shift.
  for (int i = 0; i < 30; ++i) EXPECT_EQ(GeodeticDatum[i].datum, static_cast<DATUM_PLANE>(i)) << i;
  EXPECT_EQ(GeodeticDatum[30].datum, NO_MORE_DATUMS);
  EXPECT_EQ(GeodeticDatum[30].deltas.dx, 0.0);
  EXPECT_EQ(GeodeticDatum[DATUM_Tokyo_Mean].ellipsoid, _BESSEL_1841);
  EXPECT_EQ(GeodeticDatum[DATUM_North_American_1983].deltas.df, -1.6e-07);
  for (int i = 0; i < _NO_MORE_ELLIPSOIDS; ++i) {
    EXPECT_EQ(ellipsoid[i].Id, static_cast<ELLIPSOID>(i)) << i;
    const ELLIPSOID_SPEC& s = ellipsoid[i].spec;
    EXPECT_GT(s.EquatorialRadius, 6377000.0) << i;
    EXPECT_LT(s.EquatorialRadius, 6378400.0) << i;
    // The table stores the flattening f and the squared eccentricity separately, so they are tied
    // together by f(2 - f). For f = 1/297 that is 0.00672267, the value checked below.
    EXPECT_NEAR(s.eccentricitySquared, s.flattening * (2 - s.flattening), 1e-8) << i;
  }
  EXPECT_EQ(ellipsoid[_WGS_84].spec.eccentricitySquared, 0.00669437999013);
  EXPECT_EQ(ellipsoid[_INTERNATIONAL].spec.eccentricitySquared, 0.00672267);
  EXPECT_DOUBLE_EQ(ellipsoid[_INTERNATIONAL].spec.flattening, 1.0 / 297);
  // Each datum's da and df are its ellipsoid's differences from WGS-84.
  for (int i = 1; i < 30; ++i) {
    const GEODETIC_DATUM& row = GeodeticDatum[i];
    const ELLIPSOID_SPEC& s = ellipsoid[row.ellipsoid].spec;
    // The sign is WGS-84 minus the datum's ellipsoid, so a larger ellipsoid has a negative da.
    EXPECT_NEAR(row.deltas.da, 6378137.0 - s.EquatorialRadius, 1e-3) << i;
    // df is stored in units of 1e-4. For an ellipsoid with f = 1/297 the difference is
    // -0.0000141927, which stands in the row as about -0.1419.
    EXPECT_NEAR(row.deltas.df * 1e-4, kWgs84F - s.flattening, 1e-9) << i;
  }
}

TEST(Datum, UnshiftedDatumsReturnTheExactInput) {
  for (const DATUM_PLANE d : {DATUM_WGS_84, DATUM_Ghana, DATUM_Montjong_Lowe, DATUM_Sierra_Leone_1960}) {
    // One ordinary position, and one close to both the pole and the date line.
    for (const auto& [lat, lon] : {std::pair{12.3456789012, -98.7654321098}, std::pair{-89.9, 179.99999}}) {
      double outLat = 0;
      double outLon = 0;
      // The argument order differs between the two directions: the datum comes last here and first
      // in Datum_2_WGS84. The comparison is exact, so these datums must hand the input back
      // without rounding it on the way.
      WGS84_2_Datum(lat, lon, &outLat, &outLon, d);
      EXPECT_EQ(outLat, lat) << d;
      EXPECT_EQ(outLon, lon) << d;
      Datum_2_WGS84(d, lat, lon, &outLat, &outLon);
      EXPECT_EQ(outLat, lat) << d;
      EXPECT_EQ(outLon, lon) << d;
    }
  }
}

TEST(Datum, DatumWithoutRowIsShiftedByNothing) {
  // Unlike the unshifted datums above, these need only come back within 1e-12 degrees, which
  // leaves room for rounding in the conversion.
  for (const DATUM_PLANE d : {DATUM_Zanderij, DATUM_Custom_Datum, DATUM_WGS_72}) {
    double outLat = 0;
    double outLon = 0;
    Datum_2_WGS84(d, 51.4778, -0.0014, &outLat, &outLon);
    EXPECT_NEAR(outLat, 51.4778, 1e-12) << d;
    EXPECT_NEAR(outLon, -0.0014, 1e-12) << d;
    WGS84_2_Datum(-33.5, 151.25, &outLat, &outLon, d);
    EXPECT_NEAR(outLat, -33.5, 1e-12) << d;
    EXPECT_NEAR(outLon, 151.25, 1e-12) << d;
  }
}

TEST(Datum, RoundTripThroughNad27ComesBackWithinMillimetres) {
  // The two directions evaluate the shift at points tens of metres apart, so
  // the trip back misses by the shift's change over that distance: a few
  // millimetres (4e-8 degrees) over the conterminous United States.
  for (double lat = 25; lat <= 50; lat += 5) {
    for (double lon = -125; lon <= -65; lon += 10) {
      double dLat = 0;
      double dLon = 0;
      WGS84_2_Datum(lat, lon, &dLat, &dLon, DATUM_North_American_1927_Mean);
      double backLat = 0;
      double backLon = 0;
      Datum_2_WGS84(DATUM_North_American_1927_Mean, dLat, dLon, &backLat, &backLon);
      // 4e-8 degrees of latitude are about 4.4 mm.
      EXPECT_NEAR(backLat, lat, 4e-8) << lat << "," << lon;
      EXPECT_NEAR(backLon, lon, 4e-8) << lat << "," << lon;
    }
  }
  // Where the shift is a metre, the trip back is within a millimetre.
  double dLat = 0;
  double dLon = 0;
  WGS84_2_Datum(40.0, -80.0, &dLat, &dLon, DATUM_North_American_1927_Mean);
  // Without this lower bound, about a metre, a conversion that did nothing would pass the round
  // trip.
  EXPECT_GT(std::hypot(dLat - 40.0, dLon + 80.0), 1e-5);  // the shift itself is tens of metres in longitude
  double backLat = 0;
  double backLon = 0;
  Datum_2_WGS84(DATUM_North_American_1927_Mean, dLat, dLon, &backLat, &backLon);
  EXPECT_NEAR(backLat, 40.0, 9e-9);
  // A degree of longitude is shorter by the cosine of the latitude, so the same millimetre is more
  // degrees: 9e-9 / 0.766 is about 1.17e-8 at 40°.
  EXPECT_NEAR(backLon, -80.0, 9e-9 / std::cos(40.0 * M_PI / 180));
}

TEST(Datum, LongitudeWrapsAcrossTheDateLine) {
  // Tokyo's shift at 180° moves WGS-84 positions east on the way to the
  // datum: 179.9999 comes out just above −180.
  const DATUM_INFO info{GeodeticDatum[DATUM_Tokyo_Mean].deltas, ellipsoid[_BESSEL_1841].spec};
  const double rad = 0.017453292519943295;
  const GEODETIC_POSITION at{35.0 * rad, 179.9999 * rad, 0.0};
  POSITION_DELTAS shift{};
  // The expected longitude is worked out from the bare shift, without any wrap. The shift is the
  // one from the datum to WGS-84, so the way to the datum subtracts it.
  datum_Molodensky(&info, &at, &shift);
  const double raw = (at.lon - shift.d_lambda) * 57.29577951308232;
  // Makes sure that the position really crosses 180°; otherwise the wrap would not be tested.
  ASSERT_GT(raw, 180.0);
  double lat = 0;
  double lon = 0;
  WGS84_2_Datum(35.0, 179.9999, &lat, &lon, DATUM_Tokyo_Mean);
  EXPECT_DOUBLE_EQ(lon, raw - 360.0);
  EXPECT_LT(lon, -179.99);
  // And back west across it (a shift of 700 m comes back within decimetres).
  double wLat = 0;
  double wLon = 0;
  Datum_2_WGS84(DATUM_Tokyo_Mean, lat, lon, &wLat, &wLon);
  // 2e-6 degrees are about 0.2 m.
  EXPECT_NEAR(wLon, 179.9999, 2e-6);
  EXPECT_NEAR(wLat, 35.0, 2e-6);
  // Exactly 180 is kept, −180 becomes 180.
  Datum_2_WGS84(DATUM_Zanderij, 0.0, 180.0, &wLat, &wLon);
  EXPECT_NEAR(wLon, 180.0, 1e-12);
  Datum_2_WGS84(DATUM_Zanderij, 0.0, -180.0, &wLat, &wLon);
  // The longitude range is open at -180 and closed at 180, so the date line has a single value.
  EXPECT_NEAR(wLon, 180.0, 1e-12);
}

TEST(Datum, PoleGivesAFiniteLongitude) {
  for (const double lat : {90.0, -90.0}) {
    double outLat = 0;
    double outLon = 0;
    // The Molodensky longitude shift is divided by the cosine of the latitude, which in doubles is
    // about 6e-17 at 90° rather than zero. The quotient can be huge, and the result must still be
    // finite and within the range.
    Datum_2_WGS84(DATUM_European_1950_mean, lat, 10.0, &outLat, &outLon);
    EXPECT_TRUE(std::isfinite(outLat));
    EXPECT_TRUE(std::isfinite(outLon));
    EXPECT_GT(outLon, -180.0);
    EXPECT_LE(outLon, 180.0);
  }
}

TEST(Datum, AgreesWithProjMolodensky) {
  NAVDATA_REQUIRE_PROGRAM("cct", "proj-bin");
  std::vector<std::pair<double, double>> grid;  // latitude, longitude
  // Nine latitudes by eleven longitudes give 99 points. They stop at 80°, short of the poles where
  // the longitude shift grows without bound.
  for (double lat = -80; lat <= 80; lat += 20) {
    for (double lon = -175; lon <= 175; lon += 35) grid.push_back({lat, lon});
  }
  std::string input;
  char line[96];
  for (const auto& [lat, lon] : grid) {
    // cct reads the longitude first, while the grid holds the latitude first.
    std::snprintf(line, sizeof line, "%.12f %.12f 0 0\n", lon, lat);
    input += line;
  }
  for (int d = 1; d < 30; ++d) {
    const ELLIPSOID_DELTAS& k = GeodeticDatum[d].deltas;
    char a[40], rf[40], da[40], df[40], dx[24], dy[24], dz[24];
    // The source ellipsoid is rebuilt from the row's own differences, so PROJ gets the same
    // parameters as the conversion. Seventeen digits carry a double over without loss.
    std::snprintf(a, sizeof a, "+a=%.17g", 6378137.0 - k.da);
    std::snprintf(rf, sizeof rf, "+rf=%.17g", 1.0 / (kWgs84F - k.df * 1e-4));
    std::snprintf(da, sizeof da, "+da=%.17g", k.da);
    std::snprintf(df, sizeof df, "+df=%.17g", k.df * 1e-4);
    std::snprintf(dx, sizeof dx, "+dx=%g", k.dx);
    std::snprintf(dy, sizeof dy, "+dy=%g", k.dy);
    std::snprintf(dz, sizeof dz, "+dz=%g", k.dz);
    const auto out = run_program({"cct", "-d", "12", "+proj=molodensky", a, rf, da, df, dx, dy, dz}, input);
    ASSERT_TRUE(out.has_value()) << "cct did not run for datum " << d;
    const auto rows = split_lines(*out);
    // There must be one row of output for each point, as the results are matched to the grid by
    // index alone.
    ASSERT_EQ(rows.size(), grid.size()) << d;
    for (size_t i = 0; i < grid.size(); ++i) {
      ASSERT_GE(rows[i].size(), 2u);
      double lat = 0;
      double lon = 0;
      Datum_2_WGS84(static_cast<DATUM_PLANE>(d), grid[i].first, grid[i].second, &lat, &lon);
      // Column 0 is the longitude and column 1 the latitude. 1e-8 degrees are about a millimetre
      // on the ground.
      EXPECT_NEAR(lon, std::stod(rows[i][0]), 1e-8) << d << " " << grid[i].first << "," << grid[i].second;
      EXPECT_NEAR(lat, std::stod(rows[i][1]), 1e-8) << d << " " << grid[i].first << "," << grid[i].second;
    }
  }
}

}  // namespace
