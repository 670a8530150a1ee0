// Magnetic variation (declination) from the World Magnetic Model 2020: a
// spherical-harmonic model of the Earth's main field, degree and order 12,
// epoch 2020.0, with its secular variation. The working arrays live on each
// call's stack, so the navigation task and the NMEA task may call it at once.
#pragma once

#include "runtime/types.h"

// The model's coefficients in the layout of the standard point calculation:
// g(n, m) at [m][n], h(n, m) at [n][m − 1], each the published value rounded
// to single precision times its Schmidt semi-normalisation factor. `c` is the
// main field (nT), `cd` its change per year. Generated at build time from the
// published coefficients.
struct WMM_TABLES {
  double c[13][13];
  double cd[13][13];
};
extern const WMM_TABLES wmm2020;

// The variation in degrees, east positive, at a geodetic position (degrees)
// and altitude (km) at a time in seconds since 1970-01-01 UTC. Dates before
// 2020 take the 2020.0 field and dates after 2025 the 2025.0 field.
double dMagneticVariation(double altitudeKm, double latitude, double longitude, U32 time);
