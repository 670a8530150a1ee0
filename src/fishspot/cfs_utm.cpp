/*
 * Converts between grid positions and degrees by choosing a path from the zone. Nonzero zones are
 * split into a magnitude and a hemisphere for the transverse Mercator series; zone 0 goes through
 * PixelXYToLatLongd, and only in the direction from grid to degrees.
 */
#include "fishspot/cfs_utm.h"

#include <climits>
#include <cmath>
#include <numbers>

namespace {

// Zone 0's grids: Web Mercator pixels of this level.
constexpr unsigned kPixelLevel = 20;
constexpr double kPixelWorld = 268435456.0;  // 2^28 = 256 × 2^20

// The hemisphere value of the series: below 1 is the south.
int hemisphere_of_latitude(double lat) { return lat < 0 ? 0 : 1; }

// Negating INT_MIN would overflow, so that one value becomes INT_MAX.
int zone_magnitude(int zone) { return zone < -INT_MAX ? INT_MAX : (zone < 0 ? -zone : zone); }

double clamp_to_map(double v, double size) {
  if (v < 0) return 0;
  if (v > size - 1) return size - 1;
  return v;
}

}  // namespace

void LLtoUTM(int ReferenceEllipsoid, double Lat, double Long, double* pUTMNorthing, double* pUTMEasting, int ZoneNumber,
             char* cUTMZoneActual) {
  LLtoUTM(ReferenceEllipsoid, Lat, Long, pUTMNorthing, pUTMEasting, ZoneNumber, cUTMZoneActual,
          hemisphere_of_latitude(Lat));
}

void ConvertUTMtoLatLonDouble(double dUtmX, double dUtmY, double* pdLat, double* pdLong, int iUTMZone) {
  if (iUTMZone != 0) {
    UTMtoLL(WGS84, dUtmY, dUtmX, zone_magnitude(iUTMZone), iUTMZone > 0 ? 1 : 0, pdLat, pdLong);
    return;
  }
  double px = dUtmX < 0 ? dUtmX + kPixelWorld : dUtmX;
  px = std::fmod(px, kPixelWorld);
  // PixelXYToLatLongd counts y from the southern edge, so the northern count is flipped here.
  const double py = kPixelWorld - dUtmY;
  PixelXYToLatLongd(px, py, kPixelLevel, pdLat, pdLong);
}

void ConvertLatLontoUtmDouble(double dLat, double dLong, int iUTMZone, double* pdUtmX, double* pdUtmY) {
  // Callers must set the outputs beforehand if zone 0 can occur.
  if (iUTMZone == 0) return;
  LLtoUTM(WGS84, dLat, dLong, pdUtmY, pdUtmX, zone_magnitude(iUTMZone), nullptr, hemisphere_of_latitude(dLat));
}

void ConvertUTMtoLatLon(Dbl_Point* pPoint, int iUTMZone) {
  double lat = 0;
  double lon = 0;
  ConvertUTMtoLatLonDouble(pPoint->x, pPoint->y, &lat, &lon, iUTMZone);
  pPoint->x = lon;
  pPoint->y = lat;
}

void PixelXYToLatLongd(double pixelX, double pixelY, unsigned int levelOfDetail, double* latitude, double* longitude) {
  // The cap keeps the size finite: 256 × 2^1000 is 2^1008, still within a double's range.
  const double size = std::ldexp(256.0, static_cast<int>(levelOfDetail > 1000 ? 1000 : levelOfDetail));
  const double y = clamp_to_map(size - pixelY - 1, size);
  const double x = clamp_to_map(pixelX, size);
  *latitude = 90 - (360 / std::numbers::pi) * std::atan(std::exp((y / size - 0.5) * 2 * std::numbers::pi));
  *longitude = (x / size - 0.5) * 360;
}
