// Web Mercator metres of geographic degrees, on the sphere of radius
// 6378137 m. The view geometry builds the rest of the projection around these.
#pragma once

namespace DuzLib {

class WebMercator {
 public:
  // x in metres of a longitude in degrees: the longitude is taken modulo 360
  // and, with normalize, brought into -180..180. NaN gives NaN.
  static double LonToX(double lon, bool normalize);
  // y in metres of a latitude in degrees, unclamped (±90 gives infinities).
  static double LatToY(double lat);
};

}  // namespace DuzLib
