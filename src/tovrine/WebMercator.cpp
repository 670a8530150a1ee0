/*
 * Converts between degrees, Mercator metres, root coordinates and tile levels, mostly with factors
 * worked out beforehand. The functions keep no state; results in degrees of longitude go through
 * wrapDegrees, and scales of a level through powerOfTwo.
 */
#include "tovrine/WebMercator.h"

#include <cmath>

namespace DuzLib {

namespace {

// a modulo 360 (sign kept), then into -180..180.
double wrapDegrees(double a) {
  a = std::fmod(a, 360.0);
  // fmod leaves less than a full turn, so one correction is enough: 190 becomes -170, while -180
  // and 180 both stay as they are.
  if (a > 180.0) {
    a -= 360.0;
  } else if (a < -180.0) {
    a += 360.0;
  }
  return a;
}

// 2^level; exact for the levels 0 to 30 and defined for any other.
double powerOfTwo(int level) { return std::ldexp(1.0, level); }

}  // namespace

double WebMercator::LonToX(double lon, bool normalize) {
  // Without normalize a longitude of 190 stays 190, and its x lies beyond halfEC.
  const double a = normalize ? wrapDegrees(lon) : std::fmod(lon, 360.0);
  return a * 111319.49079327357;
}

double WebMercator::LatToY(double lat) {
  return std::log(std::tan(0.7853981633974483 + lat * 0.008726646259971648)) * er;
}

double WebMercator::XToLon(double x) { return wrapDegrees(x * 8.983152841195214e-6); }

double WebMercator::YToLat(double y) {
  return (2.0 * std::atan(std::exp(y * 1.567855942887398e-7)) - 1.5707963267948966) * radiansToDegrees;
}

double WebMercator::RootScaleFactor(double mpp, int pixelsPerTile) { return ec / (pixelsPerTile * mpp); }

double WebMercator::MetersPerMercatorMeter(double latDegrees) { return std::cos(latDegrees * degreesToRadians); }

double WebMercator::EastToRootTile(double x) { return 0.5 + x * 2.495320233665337e-8; }

double WebMercator::NorthToRootTile(double y) { return 0.5 - y * 2.495320233665337e-8; }

double WebMercator::RootTileToEast(double x) { return (x - 0.5) * ec; }

double WebMercator::RootTileToEast(double x, bool isCrossingDateLineWtoE) {
  const double east = (x - 0.5) * ec;
  // Root x 0.01 is -0.49 ec, or 0.51 ec after the shift, which keeps an east edge to the right of
  // its west edge.
  return isCrossingDateLineWtoE ? east + ec : east;
}

double WebMercator::RootTileToNorth(double y) { return (0.5 - y) * ec; }

void WebMercator::RootToLatLon(double rootX, double rootY, double& lat, double& lon) {
  lat = (2.0 * std::atan(std::exp((0.5 - rootY) * 6.283185307179586)) - 1.5707963267948966) * radiansToDegrees;
  lon = wrapDegrees((rootX - 0.5) * 360.0);
}

void WebMercator::RootToMM(double rootX, double rootY, double& mmX, double& mmY) {
  mmX = (rootX - 0.5) * ec;
  mmY = (0.5 - rootY) * ec;
}

int WebMercator::Level(double mmpp, int minTileSize) {
  // At 100 metres per pixel and 256 pixels the ratio is about 1565 and its log2 about 10.6, so the
  // level is 10.
  const double level = std::floor(std::log2(ec / minTileSize / mmpp));
  // NaN fails both comparisons and lands on 0 with the negative levels.
  if (!(level > 0.0)) return 0;
  // Tested before the cast, since the infinite level of mmpp 0 has no int value.
  if (level >= maxLevel) return maxLevel;
  return static_cast<int>(level);
}

double WebMercator::TileMMPerPixel(int level, int tileSize) { return ec / (tileSize * powerOfTwo(level)); }

double WebMercator::MercatorMetersPerPixel(int level, int minTileSize) {
  // The constant is ec / sqrt(2). Level 10 with 256 pixels gives about 108.1, which Level turns
  // back into 10.
  return 28337316.054536585 / (powerOfTwo(level) * minTileSize);
}

}  // namespace DuzLib
