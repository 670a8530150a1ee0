// PROVISIONAL: the tracer's records until the tracer lands.
#include <cmath>

#include "livemap/u_mapgenerator_ftc.h"

// Defines the two contour-follow records, zero at start, and converts grid coordinates to degrees
// around the stored reference, which cell (507, 507) maps to exactly.
MapGenerator_FTCData_Struct MapGenerator_FTCData;
MWShmFTCResult_Struct MWShmFTCResult;

void U_MAPGENERATOR_vFTCGridToDeg(double dX, double dY, double* pdLat, double* pdLong) {
  const MapGenerator_FTCData_Struct& f = MapGenerator_FTCData;
  *pdLat = f.dFTCRefLat + (507.0 - dY) * 8.99462786704589e-06;
  *pdLong = f.dFTCRefLong + (dX - 507.0) / (std::cos(f.dFTCRefLat * 0.017453292519943295) * 111177.4733520388);
}
