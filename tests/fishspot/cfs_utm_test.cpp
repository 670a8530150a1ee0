// The lake grids' UTM calls: signed zones, zone 0's Web Mercator pixels, the
// band letters, the zone text, and both directions against GeoConvert and
// cs2cs over random points near each zone's central meridian.
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <random>
#include <string>
#include <vector>

#include "fishspot/cfs_utm.h"
#include "navdata/oracle.h"

namespace {

using navdata_test::run_program;
using navdata_test::split_lines;

TEST(CfsUtm, EquatorOnTheCentralMeridianInBothHemispheres) {
  // Both outputs start at 99, a value no expected result comes near, so a call that wrote nothing
  // would fail the checks. Zone 15's central meridian is 15 * 6 - 183 = -93, and an easting of
  // 500000 lies on it.
  double lat = 99;
  double lon = 99;
  ConvertUTMtoLatLonDouble(500000, 0, &lat, &lon, 15);
  EXPECT_NEAR(0, lat, 1e-12);
  EXPECT_NEAR(-93, lon, 1e-12);
  lat = lon = 99;
  // A negative zone takes the southern false northing of 10000000 off first, so this northing is
  // the equator again.
  ConvertUTMtoLatLonDouble(500000, 10000000, &lat, &lon, -15);
  EXPECT_NEAR(0, lat, 1e-12);
  EXPECT_NEAR(-93, lon, 1e-12);
  // The zone's sign, not the northing, picks the hemisphere.
  ConvertUTMtoLatLonDouble(500000, 10000000, &lat, &lon, 15);
  // Read as northern, 10000000 m is slightly more than the scaled distance from equator to pole
  // (about 9998 km), so the result lands within a fraction of a degree of the pole rather than at
  // 0.
  EXPECT_GT(lat, 89);
}

TEST(CfsUtm, BandLettersAtTheirBounds) {
  // A band owns its lower bound: 72 is already X while 71.9 is still W, and 0 is N. X also owns
  // its upper bound, 84. Latitudes beyond -80 to 84 give Z.
  const struct {
    double lat;
    char letter;
  } cases[] = {{84, 'X'}, {84.5, 'Z'}, {72, 'X'}, {71.9, 'W'}, {-80, 'C'}, {-80.5, 'Z'}, {0, 'N'}, {-0.5, 'M'}};
  for (const auto& c : cases) EXPECT_EQ(c.letter, UTMLetterDesignator(c.lat)) << c.lat;
}

TEST(CfsUtm, ZoneTextIsThePointsOwnWhileTheGivenZoneProjects) {
  char text[8] = {};
  double n31 = 0;
  double e31 = 0;
  // By plain six-degree steps longitude 5 falls in zone 31, but band V widens zone 32 westward to
  // 3° off Norway, so the text reads 32V. The coordinates must still be those of the zone passed
  // in, 31.
  LLtoUTM(WGS84, 60, 5, &n31, &e31, 31, text);
  EXPECT_STREQ("32V", text);
  double n32 = 0;
  double e32 = 0;
  LLtoUTM(WGS84, 60, 5, &n32, &e32, 32, text);
  // 5° lies 2° east of zone 31's meridian and 4° west of zone 32's.
  EXPECT_GT(e31, 500000);
  EXPECT_LT(e32, 500000);
  // The hemisphere comes from the latitude's sign.
  double north = 0;
  double east = 0;
  LLtoUTM(WGS84, -0.0001, -93, &north, &east, 15, text);
  // 0.0001° of latitude is about 11.06 m on the ground and 11.05 m after the 0.9996 scale, which
  // the 0.01 tolerance admits.
  EXPECT_NEAR(10000000 - 11.06, north, 0.01);
  EXPECT_STREQ("15M", text);
  // Latitude 0 counts as north, so no false northing is added. The text argument may be null when
  // only the coordinates are wanted.
  LLtoUTM(WGS84, 0, -93, &north, &east, 15, nullptr);
  EXPECT_NEAR(0, north, 1e-6);
}

TEST(CfsUtm, LongitudeOneEightyCountsAsMinusOneEighty) {
  char text[8] = {};
  double n1 = 0;
  double e1 = 0;
  double n2 = 0;
  double e2 = 0;
  // Taken as it stands, 180 would give zone 61 by the six-degree formula and lie 357° from zone
  // 1's meridian. As -180 it lies 3° west of it.
  LLtoUTM(WGS84, 45, 180, &n1, &e1, 1, text);
  EXPECT_STREQ("1T", text);
  LLtoUTM(WGS84, 45, -180, &n2, &e2, 1, nullptr);
  EXPECT_DOUBLE_EQ(n2, n1);
  EXPECT_DOUBLE_EQ(e2, e1);
  EXPECT_LT(e1, 500000);  // west of zone 1's meridian at −177
}

TEST(CfsUtm, ZoneZeroLeavesTheOutputsAndSignedZonesProjectTheSame) {
  double x = 1234.5;
  double y = -77.25;
  // The starting values are arbitrary but recognisable, so the exact comparisons show that neither
  // output was written.
  ConvertLatLontoUtmDouble(45, -93, 0, &x, &y);
  EXPECT_EQ(1234.5, x);
  EXPECT_EQ(-77.25, y);
  double xs = 0;
  double ys = 0;
  // In this direction the latitude decides the hemisphere, so -15 and 15 must agree. The inverse
  // is different: there the sign of the zone is the only thing that tells south from north.
  ConvertLatLontoUtmDouble(-33.5, -93.7, -15, &xs, &ys);
  ConvertLatLontoUtmDouble(-33.5, -93.7, 15, &x, &y);
  EXPECT_DOUBLE_EQ(xs, x);
  EXPECT_DOUBLE_EQ(ys, y);
  EXPECT_GT(y, 6000000);  // the southern false northing
}

TEST(CfsUtm, WebMercatorPixelsOfLevelTwenty) {
  // At level 20 the map is 256 * 2^20 = 2^28 pixels wide, so 2^27 is its middle.
  constexpr double k27 = 134217728.0;
  constexpr double k28 = 268435456.0;
  const struct {
    double x, y, lat, lon;
  } cases[] = {
      {k27, k27 - 1, 0, 0},
      {0, k28 - 1, 85.0511288, -180},
      {0, -5, -85.0511287, -180},  // beyond the map: its last row, at the south
      {k28 - 1, 0, -85.0511287, 180 - 360 / k28},
      {k28 + 10, k28 * 2, 85.0511288, 180 - 360 / k28},
  };
  // In this call y grows northward: row 2^28 - 1 is the northern edge and 2^27 - 1 the equator.
  // Coordinates outside the map are held at its border, so x = 2^28 + 10 gives the last column. A
  // row at the equator is 360 / 2^28 = 1.34e-6°, so being one row off there fails the 1e-6
  // tolerance.
  for (const auto& c : cases) {
    double lat = 0;
    double lon = 0;
    PixelXYToLatLongd(c.x, c.y, 20, &lat, &lon);
    EXPECT_NEAR(c.lat, lat, 1e-6) << c.x << "," << c.y;
    EXPECT_NEAR(c.lon, lon, 1e-9) << c.x << "," << c.y;
  }
  // Zone 0: x wraps round the world, y counts from the northern edge.
  double lat = 0;
  double lon = 0;
  ConvertUTMtoLatLonDouble(k27, k27, &lat, &lon, 0);
  EXPECT_NEAR(0, lat, 1e-5);
  EXPECT_NEAR(0, lon, 1e-9);
  double lat2 = 0;
  double lon2 = 0;
  // One world to the left, and below three worlds to the right, must give the same longitude,
  // where the pixel call above would stop at the border.
  ConvertUTMtoLatLonDouble(k27 - k28, k27, &lat2, &lon2, 0);
  EXPECT_DOUBLE_EQ(lon, lon2);
  ConvertUTMtoLatLonDouble(k27 + 3 * k28, k27, &lat2, &lon2, 0);
  EXPECT_DOUBLE_EQ(lon, lon2);
  ConvertUTMtoLatLonDouble(0, 0, &lat, &lon, 0);
  EXPECT_NEAR(85.0511288, lat, 1e-7);
  // One row below the northern edge moves the latitude by only about 1.2e-7°, well inside the
  // tolerance.
  Dbl_Point p{k27, 1};
  ConvertUTMtoLatLon(&p, 0);
  EXPECT_NEAR(0, p.x, 1e-9);
  EXPECT_NEAR(85.0511288, p.y, 1e-6);
}

TEST(CfsUtm, InPlaceConversionSwapsToLongitudeAndLatitude) {
  Dbl_Point p{500000, 0};
  // The point goes in as easting and northing and comes back with longitude in x and latitude in
  // y, the reverse of the latitude-first order of the two-pointer calls.
  ConvertUTMtoLatLon(&p, 15);
  EXPECT_NEAR(-93, p.x, 1e-12);
  EXPECT_NEAR(0, p.y, 1e-12);
}

struct OraclePoint {
  double lat, lon;
  int zone;  // signed: negative south
};

std::vector<OraclePoint> random_points() {
  // The fixed seed makes each call return the same points, so both comparison tests see one set
  // and a failure can be repeated.
  std::mt19937 rng(140);
  std::uniform_real_distribution<double> lat(-80.0, 84.0);
  std::uniform_real_distribution<double> offset(-3.0, 3.0);
  std::vector<OraclePoint> out;
  for (int zone : {1, 15, 31, 33, 60}) {
    for (int i = 0; i < 12; ++i) {
      // Braces evaluate left to right, so the latitude is always drawn before the offset. The
      // offset keeps the point within 3° of the meridian, inside the zone's nominal width.
      OraclePoint p{lat(rng), zone * 6.0 - 183 + offset(rng), zone};
      if (i == 0) p.lat = 84;
      if (i == 1) p.lat = -80;
      // This must follow the two forced latitudes, since they can change the hemisphere. Those
      // latitudes, 84 and -80, also ensure that every zone has at least one point on each side.
      if (p.lat < 0) p.zone = -zone;
      out.push_back(p);
    }
  }
  return out;
}

double metres_apart(double lat1, double lon1, double lat2, double lon2) {
  // A flat approximation, good for points close together. Longitudes are not wrapped, so both must
  // lie on the same side of the 180° meridian.
  const double dy = (lat1 - lat2) * 111320.0;
  const double dx = (lon1 - lon2) * 111320.0 * std::cos(lat1 * 3.141592653589793 / 180);
  return std::hypot(dx, dy);
}

// One run of a program over the points of one zone and hemisphere, a line each.
std::vector<std::vector<std::string>> run_lines(const std::vector<std::string>& args, const std::string& input,
                                                std::size_t count) {
  const auto out = run_program(args, input);
  if (!out.has_value()) return {};
  auto lines = split_lines(*out);
  // A failed run and a wrong number of lines both come back empty, which the callers' size checks
  // catch because no group is empty.
  return lines.size() == count ? lines : std::vector<std::vector<std::string>>{};
}

std::vector<std::vector<OraclePoint>> groups() {
  std::vector<OraclePoint> points = random_points();
  // Sorting by signed zone puts the points of one zone and hemisphere side by side, which the
  // single pass below relies on. The five zones yield ten groups.
  std::stable_sort(points.begin(), points.end(), [](const OraclePoint& a, const OraclePoint& b) { return a.zone < b.zone; });
  std::vector<std::vector<OraclePoint>> out;
  for (const OraclePoint& p : points) {
    if (out.empty() || out.back().front().zone != p.zone) out.emplace_back();
    out.back().push_back(p);
  }
  return out;
}

TEST(CfsUtm, ForwardAndInverseAgreeWithGeoConvertWithinOneCentimetre) {
  NAVDATA_REQUIRE_PROGRAM("GeoConvert", "geographiclib-tools");
  for (const auto& group : groups()) {
    const int zone = group.front().zone;
    std::string in;
    for (const OraclePoint& p : group) {
      char line[96];
      std::snprintf(line, sizeof line, "%.12f %.12f\n", p.lat, p.lon);
      in += line;
    }
    // The zone is forced with -z; otherwise GeoConvert would choose the standard one, which
    // differs from the nominal zone around Norway and Svalbard.
    const auto f = run_lines({"GeoConvert", "-u", "-z", std::to_string(std::abs(zone)), "-p", "4"}, in, group.size());
    ASSERT_EQ(group.size(), f.size()) << "zone " << zone;
    std::string back;
    for (std::size_t i = 0; i < group.size(); ++i) {
      const OraclePoint& p = group[i];
      ASSERT_EQ(3u, f[i].size());
      // The hemisphere follows the latitude's sign, as the zone's sign does here.
      EXPECT_EQ(std::abs(zone), std::stoi(f[i][0]));
      // The first field is like 15n: stoi stops at the letter, and the letter is compared here.
      EXPECT_EQ(zone < 0 ? 's' : 'n', f[i][0].back());
      double x = 0;
      double y = 0;
      ConvertLatLontoUtmDouble(p.lat, p.lon, zone, &x, &y);
      EXPECT_NEAR(std::stod(f[i][1]), x, 0.01) << p.lat << "," << p.lon;
      EXPECT_NEAR(std::stod(f[i][2]), y, 0.01) << p.lat << "," << p.lon;
      // The inverse starts from GeoConvert's own printed coordinates, so an error in our forward
      // result cannot carry over into the second half.
      back += f[i][0] + " " + f[i][1] + " " + f[i][2] + "\n";
    }
    const auto g = run_lines({"GeoConvert", "-p", "4"}, back, group.size());
    ASSERT_EQ(group.size(), g.size()) << "zone " << zone;
    for (std::size_t i = 0; i < group.size(); ++i) {
      ASSERT_EQ(2u, g[i].size());
      double lat = 0;
      double lon = 0;
      ConvertUTMtoLatLonDouble(std::stod(f[i][1]), std::stod(f[i][2]), &lat, &lon, zone);
      EXPECT_LT(metres_apart(std::stod(g[i][0]), std::stod(g[i][1]), lat, lon), 0.01) << group[i].lat << "," << group[i].lon;
    }
  }
}

TEST(CfsUtm, ForwardAndInverseAgreeWithCs2csWithinOneCentimetre) {
  NAVDATA_REQUIRE_PROGRAM("cs2cs", "proj-bin");
  for (const auto& group : groups()) {
    const int zone = group.front().zone;
    std::vector<std::string> utm = {"+proj=utm", "+zone=" + std::to_string(std::abs(zone)), "+ellps=WGS84"};
    // This adds PROJ's false northing of 10000000, matching what a negative zone means here.
    if (zone < 0) utm.push_back("+south");
    std::vector<std::string> fwd = {"cs2cs", "-f", "%.5f", "+proj=longlat", "+ellps=WGS84", "+to"};
    fwd.insert(fwd.end(), utm.begin(), utm.end());
    std::string in;
    for (const OraclePoint& p : group) {
      char line[96];
      // Longitude goes first for cs2cs, unlike the GeoConvert input.
      std::snprintf(line, sizeof line, "%.12f %.12f\n", p.lon, p.lat);
      in += line;
    }
    const auto f = run_lines(fwd, in, group.size());
    ASSERT_EQ(group.size(), f.size()) << "zone " << zone;
    std::string back;
    for (std::size_t i = 0; i < group.size(); ++i) {
      const OraclePoint& p = group[i];
      // At least two fields, not exactly two, because cs2cs also prints a height.
      ASSERT_GE(f[i].size(), 2u);
      double x = 0;
      double y = 0;
      ConvertLatLontoUtmDouble(p.lat, p.lon, zone, &x, &y);
      EXPECT_NEAR(std::stod(f[i][0]), x, 0.01) << p.lat << "," << p.lon;
      EXPECT_NEAR(std::stod(f[i][1]), y, 0.01) << p.lat << "," << p.lon;
      back += f[i][0] + " " + f[i][1] + "\n";
    }
    std::vector<std::string> inv = {"cs2cs", "-f", "%.10f"};
    inv.insert(inv.end(), utm.begin(), utm.end());
    inv.insert(inv.end(), {"+to", "+proj=longlat", "+ellps=WGS84"});
    const auto g = run_lines(inv, back, group.size());
    ASSERT_EQ(group.size(), g.size()) << "zone " << zone;
    for (std::size_t i = 0; i < group.size(); ++i) {
      ASSERT_GE(g[i].size(), 2u);
      double lat = 0;
      double lon = 0;
      ConvertUTMtoLatLonDouble(std::stod(f[i][0]), std::stod(f[i][1]), &lat, &lon, zone);
      // The fields are swapped because cs2cs prints longitude before latitude.
      EXPECT_LT(metres_apart(std::stod(g[i][1]), std::stod(g[i][0]), lat, lon), 0.01) << group[i].lat << "," << group[i].lon;
    }
  }
}

// Every ellipsoid of the table projects as PROJ projects on its radius and
// eccentricity, and no index beside the table's rows does so (an index
// without a row is WGS-84).
TEST(CfsUtmOracle, EveryEllipsoidProjectsAsProjOnItsRadiusAndEccentricity) {
  NAVDATA_REQUIRE_PROGRAM("cs2cs", "proj-bin");
  const struct {
    int index;
    const char* name;
    const char* a;
    const char* es;
  } rows[] = {
      {1, "Airy", "6377563", "0.00667054"},
      {2, "Australian National", "6378160", "0.006694542"},
      {3, "Bessel 1841", "6377397", "0.006674372"},
      {4, "Bessel 1841 (Nambia) ", "6377484", "0.006674372"},
      {5, "Clarke 1866", "6378206", "0.006768658"},
      {6, "Clarke 1880", "6378249", "0.006803511"},
      {7, "Everest", "6377276", "0.006637847"},
      {8, "Fischer 1960 (Mercury) ", "6378166", "0.006693422"},
      {9, "Fischer 1968", "6378150", "0.006693422"},
      {10, "GRS 1967", "6378160", "0.006694605"},
      {11, "GRS 1980", "6378137", "0.00669438"},
      {12, "Helmert 1906", "6378200", "0.006693422"},
      {13, "Hough", "6378270", "0.00672267"},
      {14, "International", "6378388", "0.00672267"},
      {15, "Krassovsky", "6378245", "0.006693422"},
      {16, "Modified Airy", "6377340", "0.00667054"},
      {17, "Modified Everest", "6377304", "0.006637847"},
      {18, "Modified Fischer 1960", "6378155", "0.006693422"},
      {19, "South American 1969", "6378160", "0.006694542"},
      {20, "WGS 60", "6378165", "0.006693422"},
      {21, "WGS 66", "6378145", "0.006694542"},
      {22, "WGS-72", "6378135", "0.006694318"},
      {23, "WGS-84", "6378137", "0.00669438"},
      {0, "the placeholder: WGS-84", "6378137", "0.00669438"},
      {24, "past the table: WGS-84", "6378137", "0.00669438"},
  };
  // Latitude, then longitude: 1.5° west of zone 15's meridian, on it, and 1.75° east.
  const double points[][2] = {{10.0, -94.5}, {45.0, -93.0}, {65.0, -91.25}};
  for (const auto& r : rows) {
    SCOPED_TRACE(r.name);
    // Rows 0 and 24 carry descriptions rather than table names, and 24 must not be used to index
    // the table. Names are compared exactly, trailing spaces included.
    if (r.index >= 1 && r.index < ELLIPSOID_COUNT) {
      EXPECT_STREQ(lakechart::ellipsoid[r.index].name, r.name);
    }
    std::string input;
    for (const auto& p : points) input += std::to_string(p[1]) + " " + std::to_string(p[0]) + "\n";
    // With a single definition cs2cs pairs it with geographic coordinates on the same ellipsoid,
    // so no datum shift enters. -I reverses the direction: degrees in, metres out.
    const auto out = run_program({"cs2cs", "-f", "%.6f", "+proj=utm", "+zone=15", std::string("+a=") + r.a,
                                  std::string("+es=") + r.es, "-I"},
                                 input);
    ASSERT_TRUE(out.has_value()) << "cs2cs did not run";
    const auto lines = split_lines(*out);
    ASSERT_EQ(lines.size(), std::size(points));
    for (std::size_t i = 0; i < std::size(points); ++i) {
      double north = 0;
      double east = 0;
      // Northing is returned before easting, while cs2cs prints easting first, hence the crossed
      // indices below.
      LLtoUTM(r.index, points[i][0], points[i][1], &north, &east, 15, nullptr);
      EXPECT_NEAR(std::stod(lines[i][0]), east, 0.01) << points[i][0];
      EXPECT_NEAR(std::stod(lines[i][1]), north, 0.01) << points[i][0];
    }
  }
}

}  // namespace
