// The spherical (Web) Mercator projection on radius 6378137 m: geographic
// degrees, Web Mercator metres ("MM"), root coordinates (one world copy as
// the unit square, y southward) and tile levels. Pure functions of values.
#pragma once

namespace DuzLib {

class WebMercator {
 public:
  static constexpr double er = 6378137.0;                       // earth radius, metres
  static constexpr double halfEC = 20037508.342789244;          // pi * er
  static constexpr double ec = 40075016.68557849;               // 2 pi * er
  static constexpr double degreesToRadians = 0.017453292519943295;
  static constexpr double radiansToDegrees = 57.29577951308232;
  // Levels run from 0 to this, so 2^level is an int shift.
  static constexpr int maxLevel = 30;

  // x in metres of a longitude in degrees: the longitude is taken modulo 360
  // and, with normalize, brought into -180..180. NaN gives NaN.
  static double LonToX(double lon, bool normalize);
  // y in metres of a latitude in degrees, unclamped (±90 gives infinities).
  static double LatToY(double lat);
  // Longitude of x, wrapped into -180..180.
  static double XToLon(double x);
  static double YToLat(double y);
  // How many tiles of pixelsPerTile pixels span the world at mpp metres per pixel.
  static double RootScaleFactor(double mpp, int pixelsPerTile);
  // Ground metres per Web Mercator metre at a latitude.
  static double MetersPerMercatorMeter(double latDegrees);
  static double EastToRootTile(double x);
  static double NorthToRootTile(double y);
  static double RootTileToEast(double x);
  // One world further east when the area crosses the date line west to east.
  static double RootTileToEast(double x, bool isCrossingDateLineWtoE);
  static double RootTileToNorth(double y);
  // Longitude wrapped into -180..180.
  static void RootToLatLon(double rootX, double rootY, double& lat, double& lon);
  static void RootToMM(double rootX, double rootY, double& mmX, double& mmY);
  // The deepest level whose tiles still span minTileSize pixels at mmpp
  // metres per pixel: 0 for coarser scales, at most maxLevel; a scale or
  // size that makes no sense (NaN ratio) gives 0.
  static int Level(double mmpp, int minTileSize);
  // Metres per pixel of a tileSize image of a tile of the level.
  static double TileMMPerPixel(int level, int tileSize);
  // The scale in the middle of a level's range (logarithmically): a tile of
  // the level then spans sqrt(2) * minTileSize pixels.
  static double MercatorMetersPerPixel(int level, int minTileSize);
};

}  // namespace DuzLib
