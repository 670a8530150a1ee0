// The UTM conversion: zone texts and letters, the inverse's start and
// refinement, and both directions against PROJ's cs2cs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include "lakechart/cl_utm.h"
#include "navdata/oracle.h"

namespace {

using navdata_test::run_program;
using navdata_test::split_lines;

TEST(ClUtm, EllipsoidTableEndsWithWgs84) {
  EXPECT_EQ(24, ELLIPSOID_COUNT);
  EXPECT_EQ(-1, ellipsoid[0].id);
  EXPECT_STREQ("WGS-84", ellipsoid[WGS84].name);
  EXPECT_EQ(6378137.0, ellipsoid[WGS84].EquatorialRadius);
  EXPECT_EQ(0.00669438, ellipsoid[WGS84].eccSquared);
  EXPECT_STREQ("Airy", ellipsoid[1].name);
  EXPECT_STREQ("International", ellipsoid[14].name);
  EXPECT_EQ(6378388.0, ellipsoid[14].EquatorialRadius);
  // Entry 0 carries id −1 and is left out. From 1 on the id equals the index, and that is what
  // lets a constant such as WGS84 serve as a direct subscript.
  for (int i = 1; i < ELLIPSOID_COUNT; ++i) EXPECT_EQ(i, ellipsoid[i].id);
}

TEST(ClUtm, LetterBandsOfEightDegrees) {
  const struct {
    double lat;
    char letter;
  } cases[] = {{84, 'X'},    {84.5, 'Z'}, {84.0001, 'Z'}, {-80, 'C'}, {-80.1, 'Z'}, {72, 'X'},
               {71.99, 'W'}, {64, 'W'},   {63.99, 'V'},   {0, 'N'},   {-0.001, 'M'}, {-72, 'D'},
               {-72.001, 'C'}, {8, 'P'},  {-8, 'M'},      {-8.01, 'L'}, {40, 'T'},   {-33.9, 'H'}};
  for (const auto& c : cases) EXPECT_EQ(c.letter, UTMLetterDesignator(c.lat)) << c.lat;
}

TEST(ClUtm, ZoneTextIsThePointsOwnZoneWhileTheEastingFollowsTheGivenOne) {
  // The plain zone is floor((lon + 180) / 6) + 1, which would put 60,5 in 31; the widened 32V
  // takes it, but ends short of latitude 64, hence 64,4 back in 31W. Up to, but without, 84 the
  // odd X zones are widened: 73,8 is 31 and 73,10 is 33, where the plain rule says 32 for both.
  // Longitudes wrap, so 180, −180 and 540 share zone 1.
  const struct {
    double lat, lon;
    const char* text;
  } cases[] = {
      {60, 5, "32V"},     {63.9, 11.9, "32V"}, {55.9, 4, "31U"},   {64, 4, "31W"},    {73, 8, "31X"},
      {73, 10, "33X"},    {73, 22, "35X"},     {73, 35, "37X"},    {73, 42, "38X"},   {84, 8, "32X"},
      {-33.9, 18.4, "34H"}, {0, 0, "31N"},     {-0.1, -0.1, "30M"}, {45, 180, "1T"},  {45, 179.9, "60T"},
      {45, -180, "1T"},   {45, 540, "1T"},
  };
  for (const auto& c : cases) {
    char text[8] = {};
    double north = 0;
    double east = 0;
    // Zone 31 and the northern flag are passed for each point, also for those in the south or at
    // 180°, so the text can only come from latitude and longitude.
    EXPECT_EQ(0, LLtoUTM(WGS84, c.lat, c.lon, &north, &east, 31, text, 1));
    EXPECT_STREQ(c.text, text) << c.lat << "," << c.lon;
  }
  // Longitude 6 lies 3° east of zone 31's meridian and 3° west of zone 32's.
  char text[8];
  double n31 = 0;
  double e31 = 0;
  double n32 = 0;
  double e32 = 0;
  LLtoUTM(WGS84, 60, 6, &n31, &e31, 31, text, 1);
  EXPECT_STREQ("32V", text);
  LLtoUTM(WGS84, 60, 6, &n32, &e32, 32, text, 1);
  EXPECT_GT(e31, 600000);
  EXPECT_LT(e32, 400000);
  EXPECT_NEAR(e31 - 500000, 500000 - e32, 1e-6);  // the same distance either side
  EXPECT_NEAR(n31, n32, 1e-6);
  // The south's northings carry the false northing.
  double south = 0;
  LLtoUTM(WGS84, 60, 6, &south, &e31, 31, text, 0);
  EXPECT_NEAR(n31 + 10000000, south, 1e-6);
  int natural = 0;
  double east = 0;
  double north = 0;
  // The zone passed in steers the projection, while the point's own zone comes back through the
  // pointer. Easting comes before northing here, the reverse of LLtoUTM's order.
  EXPECT_EQ(0, Convert_Geodetic_To_UTM(60, 6, 31, &natural, text, &east, &north, 1));
  EXPECT_EQ(32, natural);
  EXPECT_STREQ("32V", text);
  EXPECT_DOUBLE_EQ(n31, north);
}

TEST(ClUtm, EastingOfTheFalseOriginIsTheCentralMeridian) {
  for (const int zone : {1, 17, 31, 60}) {
    for (const int hemisphere : {0, 1}) {
      for (const double offset : {0.0, 1000000.0, 4000000.0, 8000000.0}) {
        // Southern northings count down from 10,000,000 at the equator, so an offset of 1,000,000
        // becomes 9,000,000 there; the same distances from the equator are tried in both
        // hemispheres.
        const double northing = hemisphere != 0 ? offset : 10000000 - offset;
        double lat = 0;
        double lon = 0;
        UTMtoLL(WGS84, northing, 500000, zone, hemisphere, &lat, &lon);
        EXPECT_NEAR(zone * 6 - 183, lon, 1e-9) << zone << " " << hemisphere << " " << offset;
        // On the hemisphere's own side of the equator.
        if (offset == 0) {
          EXPECT_NEAR(0, lat, 1e-9);
        } else {
          EXPECT_EQ(hemisphere != 0, lat > 0) << zone << " " << offset;
        }
      }
    }
  }
}

// Eighty degrees from the meridian the series is no start: the refinement
// starts from (±60, meridian) and comes back to the point.
TEST(ClUtm, FarFromTheMeridianTheRefinementFindsThePoint) {
  const struct {
    double lat, lon;
    int hemisphere;
  } cases[] = {{60, 83, 1}, {45, 83, 1}, {70, -77, 1}, {-60, 83, 0}, {-45, -77, 0}, {55, -77, 1}};
  for (const auto& c : cases) {
    char text[8];
    double north = 0;
    double east = 0;
    LLtoUTM(WGS84, c.lat, c.lon, &north, &east, 31, text, c.hemisphere);
    double lat = 0;
    double lon = 0;
    UTMtoLL(WGS84, north, east, 31, c.hemisphere, &lat, &lon);
    // Back within the refinement's 5 cm.
    double n2 = 0;
    double e2 = 0;
    // The found point is projected again and compared in metres, since the 5 cm are metres of the
    // projection and not degrees. The degree checks below allow 1e-5, about 1.1 m of latitude.
    LLtoUTM(WGS84, lat, lon, &n2, &e2, 31, text, c.hemisphere);
    EXPECT_LT(std::hypot(n2 - north, e2 - east), 0.05) << c.lat << "," << c.lon;
    EXPECT_NEAR(c.lat, lat, 1e-5) << c.lat << "," << c.lon;
    EXPECT_NEAR(c.lon, lon, 1e-5) << c.lat << "," << c.lon;
  }
}

TEST(ClUtm, WrappersSwapToLongitudeFirst) {
  double point[2] = {5, 60};  // lon, lat
  char text[8];
  EXPECT_EQ(0, ConvertLatLontoUTM(point, 31, text, 1));
  double north = 0;
  double east = 0;
  LLtoUTM(WGS84, 60, 5, &north, &east, 31, text, 1);
  EXPECT_DOUBLE_EQ(east, point[0]);
  EXPECT_DOUBLE_EQ(north, point[1]);
  // The array was overwritten in place and now holds easting and northing, which is just what the
  // inverse expects; it leaves longitude and latitude behind in the same two slots.
  ConvertUTMtoLatLon(point, 31, 1);
  EXPECT_NEAR(5, point[0], 1e-7);
  EXPECT_NEAR(60, point[1], 1e-7);
}

// ---- Against PROJ ----

struct OraclePoint {
  double lat, lon;
};

// The grid of a zone: latitudes −75 … 80, up to 5° either side of the
// meridian, longitudes within ±180.
std::vector<OraclePoint> zone_grid(int zone) {
  std::vector<OraclePoint> out;
  const double meridian = zone * 6 - 183;
  for (double lat = -75; lat <= 80; lat += 5) {
    // 1.25 is exact in binary, so the loop does reach 5 and gives nine columns. In zone 1
    // (meridian −177) the offsets −5 and −3.75 fall below −180 and are dropped, leaving seven.
    for (double offset = -5; offset <= 5; offset += 1.25) {
      const double lon = meridian + offset;
      if (lon >= -180 && lon <= 180) out.push_back({lat, lon});
    }
  }
  return out;
}

std::vector<std::string> proj_args(int zone, int hemisphere, bool forward) {
  std::vector<std::string> args = {"cs2cs", "-f", "%.9f", "+proj=utm", "+zone=" + std::to_string(zone)};
  if (hemisphere < 1) args.push_back("+south");
  args.push_back("+datum=WGS84");
  // The +proj=utm definition is the source side, so cs2cs turns metres into degrees by default; -I
  // reverses that for the forward direction.
  if (forward) args.push_back("-I");
  return args;
}

TEST(ClUtmOracle, BothDirectionsAgreeWithProj) {
  NAVDATA_REQUIRE_PROGRAM("cs2cs", "proj-bin");
  for (const int zone : {1, 17, 31, 32, 45, 60}) {
    for (const int hemisphere : {0, 1}) {
      const auto grid = zone_grid(zone);
      std::string input;
      char line[128];
      for (const auto& p : grid) {
        std::snprintf(line, sizeof line, "%.9f %.9f\n", p.lon, p.lat);
        input += line;
      }
      const auto forward = run_program(proj_args(zone, hemisphere, true), input);
      ASSERT_TRUE(forward.has_value()) << "cs2cs did not run";
      const auto rows = split_lines(*forward);
      ASSERT_EQ(grid.size(), rows.size());
      std::string metres;
      for (size_t i = 0; i < grid.size(); ++i) {
        char text[8];
        double north = 0;
        double east = 0;
        LLtoUTM(WGS84, grid[i].lat, grid[i].lon, &north, &east, zone, text, hemisphere);
        const double wantEast = std::stod(rows[i][0]);
        const double wantNorth = std::stod(rows[i][1]);
        EXPECT_NEAR(wantEast, east, 0.01) << zone << " " << hemisphere << " " << grid[i].lat << "," << grid[i].lon;
        EXPECT_NEAR(wantNorth, north, 0.01) << zone << " " << hemisphere << " " << grid[i].lat << "," << grid[i].lon;
        // PROJ's own metres are fed back, not LLtoUTM's, so an error in the forward direction can
        // neither hide nor cause one in the inverse.
        std::snprintf(line, sizeof line, "%.9f %.9f\n", wantEast, wantNorth);
        metres += line;
      }
      // PROJ's metres back to degrees, by both.
      const auto inverse = run_program(proj_args(zone, hemisphere, false), metres);
      ASSERT_TRUE(inverse.has_value()) << "cs2cs did not run";
      const auto back = split_lines(*inverse);
      ASSERT_EQ(grid.size(), back.size());
      for (size_t i = 0; i < grid.size(); ++i) {
        double lat = 0;
        double lon = 0;
        // UTMtoLL takes northing first and cs2cs prints easting first, hence column 1 before
        // column 0. The 1e-6° allowed below is about 11 cm of latitude.
        UTMtoLL(WGS84, std::stod(rows[i][1]), std::stod(rows[i][0]), zone, hemisphere, &lat, &lon);
        EXPECT_NEAR(std::stod(back[i][0]), lon, 1e-6) << zone << " " << hemisphere << " " << grid[i].lat << "," << grid[i].lon;
        EXPECT_NEAR(std::stod(back[i][1]), lat, 1e-6) << zone << " " << hemisphere << " " << grid[i].lat << "," << grid[i].lon;
      }
    }
  }
}

}  // namespace
