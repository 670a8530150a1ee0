// The Web Mercator functions: exact cases, round trips, and the degrees of
// PROJ's inverse Mercator on the same sphere as the oracle.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

#include "support/command_output.h"
#include "tovrine/WebMercator.h"

using DuzLib::WebMercator;

namespace {

// Half the circumference of the sphere of radius 6378137 divided by 180.
constexpr double kMetresPerDegree = 111319.49079327357;

TEST(WebMercatorTest, ConstantsAreTheSphere) {
  EXPECT_DOUBLE_EQ(WebMercator::halfEC, M_PI * WebMercator::er);
  EXPECT_DOUBLE_EQ(WebMercator::ec, 2.0 * M_PI * WebMercator::er);
  EXPECT_DOUBLE_EQ(WebMercator::degreesToRadians, M_PI / 180.0);
  EXPECT_DOUBLE_EQ(WebMercator::radiansToDegrees, 180.0 / M_PI);
}

TEST(WebMercatorTest, LongitudeIsWrapped) {
  struct Case {
    double lon;
    bool normalize;
    double degrees;
  };
  // With the flag, whole turns are taken off until the value lies within -180 to 180, and both
  // ends stay as they are: 190 - 360 = -170, 540 - 360 = 180. Without it, 190 stays 190, while 370
  // still loses its full turn and gives 10.
  const Case cases[] = {
      {190.0, true, -170.0}, {-170.0, true, -170.0}, {190.0, false, 190.0}, {370.0, false, 10.0},
      {180.0, true, 180.0},  {-180.0, true, -180.0}, {-190.0, true, 170.0}, {540.0, true, 180.0},
      {181.0, true, -179.0}, {179.0, true, 179.0},   {-181.0, true, 179.0},
  };
  for (const Case& c : cases) {
    // The comparison is exact, so the function must round just as this product does; an equal
    // formula with its steps in another order could fail here.
    EXPECT_EQ(WebMercator::LonToX(c.lon, c.normalize), c.degrees * kMetresPerDegree) << c.lon << " " << c.normalize;
  }
  EXPECT_NEAR(WebMercator::LonToX(180.0, true), WebMercator::halfEC, 1e-6);
  // NaN compares unequal even to itself, so the table above cannot hold this case.
  EXPECT_TRUE(std::isnan(WebMercator::LonToX(std::nan(""), true)));
}

TEST(WebMercatorTest, RoundTripsAndRootEdges) {
  // 7.5 is exact in binary, so the loop does reach 180. Both date line ends must come back with
  // their own sign.
  for (double lon = -180.0; lon <= 180.0; lon += 7.5) {
    EXPECT_NEAR(WebMercator::XToLon(WebMercator::LonToX(lon, true)), lon, 1e-9) << lon;
  }
  // Stops short of the poles, where the Mercator northing runs off to infinity.
  for (double lat = -85.0; lat <= 85.0; lat += 5.0) {
    EXPECT_NEAR(WebMercator::YToLat(WebMercator::LatToY(lat)), lat, 1e-9) << lat;
  }
  EXPECT_NEAR(WebMercator::LatToY(0.0), 0.0, 1e-9);
  // Root coordinates run from 0 to 1, eastwards in x but southwards in y, so the north edge is 0
  // and the signs flip between the two pairs of checks.
  EXPECT_NEAR(WebMercator::EastToRootTile(-WebMercator::halfEC), 0.0, 1e-15);
  EXPECT_NEAR(WebMercator::EastToRootTile(WebMercator::halfEC), 1.0, 1e-15);
  EXPECT_NEAR(WebMercator::NorthToRootTile(WebMercator::halfEC), 0.0, 1e-15);
  EXPECT_NEAR(WebMercator::NorthToRootTile(-WebMercator::halfEC), 1.0, 1e-15);
  // Starting from 1 shows that the zeros expected below were really written.
  double x = 1.0;
  double y = 1.0;
  WebMercator::RootToMM(0.5, 0.5, x, y);
  EXPECT_EQ(x, 0.0);
  EXPECT_EQ(y, 0.0);
  WebMercator::RootToMM(0.0, 0.0, x, y);
  EXPECT_DOUBLE_EQ(x, -WebMercator::halfEC);
  EXPECT_DOUBLE_EQ(y, WebMercator::halfEC);
  // The distance from the centre is (0.75 - 0.5) = 0.25 of the circumference; the flag adds one
  // whole turn. Leaving it out is the same as false.
  EXPECT_DOUBLE_EQ(WebMercator::RootTileToEast(0.75, true), 1.25 * WebMercator::ec);
  EXPECT_DOUBLE_EQ(WebMercator::RootTileToEast(0.75, false), 0.25 * WebMercator::ec);
  EXPECT_DOUBLE_EQ(WebMercator::RootTileToEast(0.75), 0.25 * WebMercator::ec);
  EXPECT_DOUBLE_EQ(WebMercator::RootTileToNorth(0.25), 0.25 * WebMercator::ec);
  // The cosine of 60 degrees is one half.
  EXPECT_DOUBLE_EQ(WebMercator::MetersPerMercatorMeter(60.0), 0.5);
  EXPECT_DOUBLE_EQ(WebMercator::RootScaleFactor(1.0, 256), WebMercator::ec / 256.0);
  // Level 2 has 2 * 2 = 4 tiles across the world, so 4 * 256 = 1024 pixels.
  EXPECT_DOUBLE_EQ(WebMercator::TileMMPerPixel(2, 256), WebMercator::ec / 1024.0);
}

TEST(WebMercatorTest, RootToLatLonWrapsTheLongitude) {
  double lat = 1.0;
  double lon = 1.0;
  WebMercator::RootToLatLon(0.5, 0.5, lat, lon);
  EXPECT_NEAR(lat, 0.0, 1e-12);
  EXPECT_NEAR(lon, 0.0, 1e-12);
  WebMercator::RootToLatLon(1.25, 0.5, lat, lon);
  // (1.25 - 0.5) * 360 = 270, which wraps to -90; the next case is its mirror image, -270 to 90.
  EXPECT_DOUBLE_EQ(lon, -90.0);
  WebMercator::RootToLatLon(-0.25, 0.5, lat, lon);
  EXPECT_DOUBLE_EQ(lon, 90.0);
}

TEST(WebMercatorTest, LevelOfAScale) {
  struct Case {
    double mmpp;
    int minTileSize;
    int level;
  };
  // The level is the base-2 logarithm of ec / (scale * tile size), rounded down and held within 0
  // to 30. For scale 1 and tile size 192 the quotient is about 208724, whose logarithm 17.67 gives
  // 17. A scale of zero ends at the cap, while NaN and a negative tile size give 0.
  const Case cases[] = {
      {1.0, 192, 17},
      {0.5, 192, 18},
      {2.0, 192, 16},
      {10.0, 192, 14},
      {1000.0, 192, 7},
      {WebMercator::ec / 191.0, 192, 0},  // negative, clamped
      {WebMercator::ec / 192.0, 192, 0},  // one tile for the world exactly
      {WebMercator::ec / 384.0, 192, 1},
      {1e-6, 192, 30},  // capped
      {0.0, 192, 30},
      {std::nan(""), 192, 0},
      {1.0, -1, 0},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(WebMercator::Level(c.mmpp, c.minTileSize), c.level) << c.mmpp << " " << c.minTileSize;
  }
  // Level 17 covers scales from about 0.796 to 1.592, and the function returns their geometric
  // middle, 1.592 / sqrt(2) = 1.126.
  const double middle = WebMercator::MercatorMetersPerPixel(17, 192);
  EXPECT_NEAR(middle, 1.126, 5e-4);
  EXPECT_EQ(WebMercator::Level(middle, 192), 17);
  // Being half a level away from either border, the middle cannot be tipped into a neighbouring
  // level by rounding, so the two functions invert each other.
  for (int level = 0; level <= 30; ++level) {
    EXPECT_EQ(WebMercator::Level(WebMercator::MercatorMetersPerPixel(level, 192), 192), level);
  }
}

// PROJ's inverse Mercator on the sphere of the same radius gives the degrees.
TEST(WebMercatorTest, AgreesWithProj) {
  std::vector<double> lats;
  std::vector<double> lons;
  for (double lat = -85.0; lat <= 85.0; lat += 8.5) lats.push_back(lat);
  for (double lon = -180.0; lon <= 180.0; lon += 22.5) lons.push_back(lon);
  std::ostringstream input;
  // 17 significant digits carry a double through text unchanged.
  input.precision(17);
  for (double lat : lats) {
    for (double lon : lons) input << WebMercator::LonToX(lon, true) << ' ' << WebMercator::LatToY(lat) << '\n';
  }
  // The whole grid, 21 latitudes by 17 longitudes, goes to a single invproj run. The `-f` format
  // asks for decimal degrees, as the default of degrees, minutes and seconds could not be read
  // back as numbers.
  const std::string command = "printf '%s' '" + input.str() + "' | invproj -f %.15f +proj=merc +R=6378137";
  std::string output;
  ASSERT_EQ(test_support::command_output(command, &output), 0) << "invproj (proj-bin) is needed";
  std::istringstream lines(output);
  // The loops must nest as they did when the input was written, because results are matched to
  // points by order alone.
  for (double lat : lats) {
    for (double lon : lons) {
      double projLon = 0.0;
      double projLat = 0.0;
      // Fatal, as one missing or unreadable value would shift or spoil the pairs after it.
      ASSERT_TRUE(lines >> projLon >> projLat) << lat << " " << lon;
      const double x = WebMercator::LonToX(lon, true);
      const double y = WebMercator::LatToY(lat);
      EXPECT_NEAR(WebMercator::XToLon(x), projLon, 1e-9) << lat << " " << lon;
      EXPECT_NEAR(WebMercator::YToLat(y), projLat, 1e-9) << lat << " " << lon;
      double rootLat = 0.0;
      double rootLon = 0.0;
      // The same point by a second way, through root coordinates. The outputs come latitude first,
      // though the inputs are x before y.
      WebMercator::RootToLatLon(WebMercator::EastToRootTile(x), WebMercator::NorthToRootTile(y), rootLat, rootLon);
      EXPECT_NEAR(rootLat, projLat, 1e-9) << lat << " " << lon;
      // PROJ may name the date line either side.
      const double lonError = std::fabs(rootLon - projLon);
      // At the date line -180 and 180 name the same meridian, so a difference of 360 counts as
      // agreement.
      EXPECT_TRUE(lonError < 1e-9 || std::fabs(lonError - 360.0) < 1e-9) << lat << " " << lon << " " << rootLon;
    }
  }
}

}  // namespace
