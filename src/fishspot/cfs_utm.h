// The lake grids' UTM conversion: the engine's WGS-84 calls on the unit's one
// transverse Mercator series (lakechart/cl_utm.h: its ellipsoid table, band
// letter, forward series and refined inverse), a forward call that takes the
// hemisphere from the latitude's sign, signed zones (negative: the southern
// hemisphere) and zone 0 for grids laid out in Web Mercator pixels of level 20.
// Angles are degrees.
#pragma once

#include "lakechart/cl_utm.h"

struct Dbl_Point {
  double x;
  double y;
};

// A row of the ellipsoid table `ellipsoid` (index 23 is WGS-84).
using Ellipsoid = ELLIPSOID;

// Projects (Lat, Long) into `ZoneNumber`'s central meridian, the false
// northing added south of the equator; `cUTMZoneActual` (null, or at least 8
// characters) receives the zone the position really belongs to, as "32V".
// A longitude of 180 counts as −180.
void LLtoUTM(int ReferenceEllipsoid, double Lat, double Long, double* pUTMNorthing, double* pUTMEasting, int ZoneNumber,
             char* cUTMZoneActual);

// A UTM position of a signed zone (negative: south, its northings carrying the
// false northing) to degrees on WGS-84. Zone 0: (dUtmX, dUtmY) are Web Mercator
// pixels of level 20 counted from the north-west corner, x wrapping round the world.
void ConvertUTMtoLatLonDouble(double dUtmX, double dUtmY, double* pdLat, double* pdLong, int iUTMZone);

// Degrees to UTM on WGS-84 in the zone |iUTMZone|; the false northing follows
// the latitude's sign. Zone 0 writes nothing.
void ConvertLatLontoUtmDouble(double dLat, double dLong, int iUTMZone, double* pdUtmX, double* pdUtmY);

// ConvertUTMtoLatLonDouble in place: x easting and y northing in, x longitude
// and y latitude out.
void ConvertUTMtoLatLon(Dbl_Point* pPoint, int iUTMZone);

// Web Mercator pixel coordinates of a level (map size 256 × 2^level, y counted
// from the southern edge) to degrees; pixels outside the map are taken at its edge.
void PixelXYToLatLongd(double pixelX, double pixelY, unsigned int levelOfDetail, double* latitude, double* longitude);
