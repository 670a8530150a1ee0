#include "tovrine/WebMercator.h"

#include <cmath>

namespace DuzLib {

double WebMercator::LonToX(double lon, bool normalize) {
  double a = std::fmod(lon, 360.0);
  if (normalize) {
    if (a > 180.0) {
      a -= 360.0;
    } else if (a < -180.0) {
      a += 360.0;
    }
  }
  return a * 111319.49079327357;
}

double WebMercator::LatToY(double lat) {
  return std::log(std::tan(0.7853981633974483 + lat * 0.008726646259971648)) * 6378137.0;
}

}  // namespace DuzLib
