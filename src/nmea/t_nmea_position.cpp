/*
 * Turns received latitude and longitude text into database records and projects a Mercator
 * position forward in time. The parser cuts and checks the four fields, then hands signed degrees
 * to the publisher, which converts them to Mercator metres before its first write, so a refused
 * position leaves the database as it was. The publisher also leaves the variation and the
 * datum-shifted position in two file-level variables, one read through a getter and the other
 * through a database pointer. Dead reckoning uses none of this state.
 */
#include "nmea/t_nmea_position.h"

#include <cmath>
#include <cstdlib>
#include <cstring>

#include "navdata/datum.h"
#include "navdata/magvar.h"
#include "navdata/u_nav_geometry.h"
#include "runtime/h_database.h"

namespace {

constexpr U32 kLiveTimeout = 4;  // seconds
// Metres per minute at one knot (1852 / 60).
constexpr double kMetresPerKnotMinute = 30.866666666666667;
// Longer runs than this many metres are held to it: far beyond any chart,
// well inside 64 bits after the scale and the sine are applied.
constexpr double kMaxRunMetres = 1.0e12;

// Outlives the 'IMGV' record, which lapses after kLiveTimeout, so the getter still returns the
// last value then.
float s_fMagVar = 0.f;
// 'IPOS' holds the address of this object, so it must keep static lifetime and is updated in
// place.
POSITION s_CurPos = {0.0, 0.0};

// Cuts the field at *pp at its comma and steps past it; null when the field
// has no comma after it.
char* take_field(char** pp) {
  char* start = *pp;
  char* comma = std::strchr(start, ',');
  if (comma == nullptr) return nullptr;
  *comma = '\0';
  *pp = comma + 1;
  return start;
}

bool is_digit(char c) { return c >= '0' && c <= '9'; }

S32 clamp_s32(S64 v) {
  if (v > 0x7FFFFFFFll) return 0x7FFFFFFF;
  if (v < -0x80000000ll) return static_cast<S32>(-0x80000000ll);
  return static_cast<S32>(v);
}

}  // namespace

BOOLEAN T_NMEA_bPositionField(const char* pcField, int degreeDigits, double* pdDegrees) {
  // The first character that is no digit ends the check, the NUL included, so a short field is not
  // read past its end. For latitude, "4807.038" splits into 48 degrees and 07.038 minutes, which
  // gives 48.1173.
  for (int i = 0; i < degreeDigits + 2; ++i) {
    if (!is_digit(pcField[i])) return FALSE;
  }
  const char* rest = pcField + degreeDigits + 2;
  if (*rest == '.') {
    ++rest;
    while (is_digit(*rest)) ++rest;
  }
  // With trailing text refused here, strtod sees only digits and a point, never a sign or an
  // exponent.
  if (*rest != '\0') return FALSE;
  int degrees = 0;
  for (int i = 0; i < degreeDigits; ++i) degrees = degrees * 10 + (pcField[i] - '0');
  const double minutes = std::strtod(pcField + degreeDigits, nullptr);
  if (!(minutes < 60.0)) return FALSE;
  *pdDegrees = degrees + minutes / 60.0;
  return TRUE;
}

BOOLEAN T_NMEA_bParseLatLon(char** ppSentence, U32 GPSSourceWritePriority, double* pf_ParsedLat,
                            double* pf_ParsedLon) {
  U32 time = 0;
  H_DATABASE_bFetchU32(FOURCC("IDTM"), &time, nullptr, nullptr);
  // The fields are cut before any is checked, so after a failure the caller's text may already
  // hold NULs and its pointer may have moved.
  char* lat_field = take_field(ppSentence);
  if (lat_field == nullptr) return FALSE;
  char* ns = take_field(ppSentence);
  if (ns == nullptr) return FALSE;
  char* lon_field = take_field(ppSentence);
  if (lon_field == nullptr) return FALSE;
  char* ew = take_field(ppSentence);
  if (ew == nullptr) return FALSE;

  POSITION pos{};
  // A hemisphere is its letter alone.
  if (T_NMEA_bPositionField(lat_field, 2, &pos.lat) == FALSE || ns[0] == '\0' || ns[1] != '\0') return FALSE;
  if (ns[0] == 'S') {
    pos.lat = -pos.lat;
  } else if (ns[0] != 'N') {
    return FALSE;
  }
  if (T_NMEA_bPositionField(lon_field, 3, &pos.lon) == FALSE || ew[0] == '\0' || ew[1] != '\0') return FALSE;
  if (ew[0] == 'W') {
    pos.lon = -pos.lon;
  } else if (ew[0] != 'E') {
    return FALSE;
  }
  // Out of the Mercator range: refused before anything is stored.
  POINT probe{};
  // T_NMEA_bUpdateLatLon repeats this conversion; doing it here as well keeps the caller's outputs
  // unwritten when it fails.
  if (!NV_bSucceeded(nv_DegrToMeter(&pos, &probe))) return FALSE;
  if (pf_ParsedLat != nullptr) *pf_ParsedLat = pos.lat;
  if (pf_ParsedLon != nullptr) *pf_ParsedLon = pos.lon;
  return T_NMEA_bUpdateLatLon(&pos, time, GPSSourceWritePriority);
}

BOOLEAN T_NMEA_bUpdateLatLon(const POSITION* NewPos, U32 TimeOfPos, U32 DBWritePriority) {
  POINT mm{};
  if (!NV_bSucceeded(nv_DegrToMeter(NewPos, &mm))) return FALSE;
  // The point's y carries the latitude and its x the longitude, in both the live and the saved
  // pair.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), mm.y, DBWritePriority, D_POSITION_LAT_MM, nullptr, kLiveTimeout);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), mm.x, DBWritePriority, D_POSITION_LON_MM, nullptr, kLiveTimeout);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SLAT"), mm.y, DBWritePriority, D_POSITION_LAT_MM, nullptr,
                                  DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SLON"), mm.x, DBWritePriority, D_POSITION_LON_MM, nullptr,
                                  DB_NEVER_EXPIRES);
  s_fMagVar = static_cast<float>(dMagneticVariation(0.0, NewPos->lat, NewPos->lon, TimeOfPos));
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IMGV"), s_fMagVar, DBWritePriority, D_UNKNOWN, nullptr, kLiveTimeout);
  U32 datum = 0;
  if (H_DATABASE_bFetchU32(FOURCC("SDTM"), &datum, nullptr, nullptr) != FALSE) {
    double lat = 0.0, lon = 0.0;
    // The shift starts from the WGS-84 input, not from the rounded metres. Without a readable
    // 'SDTM' the three datum records are not refreshed.
    WGS84_2_Datum(NewPos->lat, NewPos->lon, &lat, &lon, static_cast<DATUM_PLANE>(datum));
    // A float between 64 and 128 degrees has steps of about 0.0000076 degrees; the unrounded
    // doubles are available through 'IPOS'.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ILTD"), static_cast<float>(lat), DBWritePriority, D_POSITION_LAT,
                                      nullptr, kLiveTimeout);
    H_DATABASE_bUpdateEverythingFloat(FOURCC("ILND"), static_cast<float>(lon), DBWritePriority, D_POSITION_LON,
                                      nullptr, kLiveTimeout);
    s_CurPos.lat = lat;
    s_CurPos.lon = lon;
    H_DATABASE_bUpdateEverythingVoidPointer(FOURCC("IPOS"), &s_CurPos, DBWritePriority, D_POINTER, nullptr,
                                            kLiveTimeout);
  }
  return TRUE;
}

void T_NMEA_vCalFuturePos(const POINT* ptCurPointMM, double speed, double cog, double timeMin,
                          POINT* ptFuturePointMM) {
  // fmod brings a huge course into the range lrint can return. The sine and cosine helpers take
  // whole degrees, and a course that is not finite counts as 0.
  const S32 heading = std::isfinite(cog) ? static_cast<S32>(std::lrint(std::fmod(cog, 360.0))) : 0;
  double run = speed * kMetresPerKnotMinute * timeMin;
  // A NaN run becomes no movement and an infinite one the limit with its sign. This must come
  // before the cast below, because converting an out-of-range double to an integer is undefined.
  if (!std::isfinite(run)) run = std::isnan(run) ? 0.0 : std::copysign(kMaxRunMetres, run);
  if (run > kMaxRunMetres) run = kMaxRunMetres;
  if (run < -kMaxRunMetres) run = -kMaxRunMetres;
  // Fractions of a metre are dropped: 10 knots for 1 minute is 308.67, so 308. A scale factor of
  // 1024 would leave that distance unchanged.
  const S64 metres = static_cast<S64>(run);
  const S64 distance = metres * U_NAV_u16ScalingMMPerKm(ptCurPointMM->y) / 1024;
  // The sine and cosine carry 16 fraction bits, which the shift removes: a sine value of 32768
  // turns 308 into 154.
  const S64 dx = (static_cast<S64>(U_NAV_nIntSin(heading)) * distance) >> 16;
  const S64 dy = (static_cast<S64>(U_NAV_nIntCos(heading)) * distance) >> 16;
  // The sum is formed in 64 bits, so the clamp sees the true value and not one that has already
  // wrapped.
  ptFuturePointMM->x = clamp_s32(ptCurPointMM->x + dx);
  ptFuturePointMM->y = clamp_s32(ptCurPointMM->y + dy);
}

float T_NMEA_fMagVar() { return s_fMagVar; }

void T_NMEA_vResetPositionForTest() {
  s_fMagVar = 0.f;
  s_CurPos = POSITION{0.0, 0.0};
}
