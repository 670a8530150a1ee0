// Mercator-metre math: the plane every stored navigation position lives in
// (a POINT of signed 32-bit metres on a sphere of radius 6378388 m), its
// conversions to and from latitude and longitude, angle and x-axis
// normalisation, bearings, rhumb-line distances and positions reached by a
// course and a distance.
//
// The chart vendor's kit calls these operations by their names, with these
// arguments in this order, and reads their result codes: they have C linkage
// and the kit's ERRORCODE. A code is a success when any of its top four bits
// is set (NV_bSucceeded). No state, no lock, no allocation: any thread may
// call any of them.
#pragma once

#include "vendorkit/vendor_kit.h"
#include "runtime/types.h"

// The kit's floating types: both are doubles.
using DOUBLE = double;
using FLOAT = double;

// Latitude and longitude in WGS-84 degrees, north and east positive.
typedef struct tag_position {
  DOUBLE lat;
  DOUBLE lon;
} POSITION;

// A range in nautical miles and a bearing in degrees true.
typedef struct tag_polar {
  FLOAT Range;
  FLOAT Bearing;
} POLAR;

// Degrees, minutes and seconds of a latitude and a longitude. Degrees are
// whole (signed), minutes carry the fraction and the sign of the degrees,
// seconds are produced as 0.
typedef struct tag_degminsec {
  DOUBLE latDegrees;
  DOUBLE latMinutes;
  DOUBLE latSeconds;
  DOUBLE lonDegrees;
  DOUBLE lonMinutes;
  DOUBLE lonSeconds;
} DEGMINSEC;

// Time to go.
typedef struct tag_timetogo {
  U32 u32Hours;
  U8 u8Minutes;
  U8 u8Seconds;
} TIMETOGO;

// ---- Result codes ----
inline constexpr ERRORCODE NV_OK = 0x80000000u;
inline constexpr ERRORCODE NV_WARN_SPEED_TOO_SMALL = 0x10002001u;
inline constexpr ERRORCODE NV_WARN_DISTANCE_TOO_LARGE = 0x10002002u;
inline constexpr ERRORCODE NV_WARN_SAME_POINT = 0x10002007u;
inline constexpr ERRORCODE NV_ERR_LATITUDE = 0x2001u;
inline constexpr ERRORCODE NV_ERR_LONGITUDE = 0x2002u;
inline constexpr ERRORCODE NV_ERR_POINT = 0x2003u;
inline constexpr ERRORCODE NV_ERR_DISTANCE = 0x2004u;
inline constexpr ERRORCODE NV_ERR_ANGLE = 0x2005u;
inline constexpr ERRORCODE NV_ERR_CONSUMPTION_RATE = 0x2006u;

static_assert(NV_OK == VENDOR_OK, "one success code for the kit and the math");

constexpr bool NV_bSucceeded(ERRORCODE code) { return (code & 0xF0000000u) != 0; }

// ---- Constants (stored positions depend on these exact values) ----
inline constexpr double NV_RADIUS = 6378388.0;
inline constexpr double NV_DEG_TO_RAD = 0.017453292519944003;
inline constexpr double NV_HALF_DEG_TO_RAD = 0.008726646259972002;
inline constexpr double NV_RAD_TO_DEG = 57.29577951308;
inline constexpr double NV_HALF_PI = 1.570796327;
inline constexpr double NV_PI = 3.141592654;
inline constexpr double NV_TWO_PI = 6.283185308;
inline constexpr double NV_LAT_FACTOR = 0.9932811555305968;
inline constexpr double NV_LAT_FACTOR_INVERSE = 1.0067642927;
inline constexpr double NV_METRES_PER_DEGREE_LON = 111323.8715697006;
inline constexpr double NV_DEGREES_LON_PER_METRE = 8.982799339438115e-06;
inline constexpr double NV_RADIUS_INVERSE = 1.5677942451917318e-07;
inline constexpr S32 NV_X_LIMIT = 20038300;
inline constexpr S32 NV_X_WRAP = 40076600;
// The plane the unit moves its own points in (the cursor, tracks, the boat):
// just under latitude 79.9.
inline constexpr S32 NV_Y_LIMIT = 15433198;
inline constexpr S32 NV_Y_LIMIT_BEARING = 15433199;  // of the bearing and polar operations
// The forward conversion's y at latitude 80, the inverse's bound: every
// position the forward conversion accepts converts back (a waypoint entered
// at 80 degrees reads back as 80, not as 0).
inline constexpr S32 NV_Y_AT_MAX_LATITUDE = 15496980;
inline constexpr double NV_EPSILON = 2.220446049250313e-16;
inline constexpr double NV_MAX_LATITUDE = 80.0;
inline constexpr double NV_MAX_LONGITUDE = 180.0;
inline constexpr double NV_MAX_DISTANCE_NM = 21600.0;

extern "C" {

// Latitude/longitude to Mercator metres. |lat| > 80 (or not a number): y = 0,
// 0x2001, x untouched. |lon| > 180 (or not a number): x = 0, 0x2002, y set.
ERRORCODE nv_DegrToMeter(const POSITION* pPos, POINT* pPt);
// Mercator metres to latitude/longitude. |y| > 15496980 (latitude 80):
// lat = 0.0, 0x2001; |x| > 20038300: lon = 0.0, 0x2002 (lat set).
ERRORCODE nv_MeterToDegr(const POINT* pPt, POSITION* pPos);
// The middle of two positions, across the 180° meridian the short way.
ERRORCODE nv_MiddlePosition(const POSITION* pA, const POSITION* pB, POSITION* pMiddle);
// The same for two points; the result is untouched when a step fails.
ERRORCODE nv_MiddleMMPosition(const POINT* pA, const POINT* pB, POINT* pMiddle);
// Rhumb-line bearing (0..360) from one point to another, the short way round.
ERRORCODE nv_RouteAngle(const POINT* pFrom, const POINT* pTo, DOUBLE* pBearing);
ERRORCODE nv_GeoRouteAngle(const POSITION* pFrom, const POSITION* pTo, DOUBLE* pBearing);
ERRORCODE nv_MetersToGeographic(const POINT* pPt, DEGMINSEC* pDms);
ERRORCODE nv_GeographicToMeters(POINT* pPt, const DEGMINSEC* pDms);
DOUBLE nv_RoundTo360(DOUBLE value);
DOUBLE nv_Coangle(DOUBLE value);
S32 nv_AllAround(S32 x);
// Rhumb-line distance in nautical miles along the given course.
ERRORCODE nv_CalcDistance(const POSITION* pA, const POSITION* pB, DOUBLE course, DOUBLE* pDistance);
ERRORCODE nv_CalcTimeToGo(const DOUBLE* pDistance, DOUBLE speed, TIMETOGO* pTime);
ERRORCODE nv_CalcRngBrg(const POINT* pA, const POINT* pB, DOUBLE course, POLAR* pPolar);
ERRORCODE nv_PolarToGeographic(POINT start, POLAR polar, POINT* pOut);
ERRORCODE nv_CenteredSquare(POINT centre, DOUBLE halfSide, POINT* pSouthWest, POINT* pNorthEast);
ERRORCODE nv_ExpOfTwo(S32 n, S32* pExponent);
DOUBLE nv_MagHead(DOUBLE a, DOUBLE b);
DOUBLE nv_TrueHead(DOUBLE a, DOUBLE b);
ERRORCODE nv_SessToDecm(S32 degrees, S32 minutes, S32 seconds, DOUBLE* pDecimal);
ERRORCODE nv_DistCorrection(DOUBLE latitude, DOUBLE* pFactor);
// Unit helpers: one factor per direction (flag nonzero / zero).
DOUBLE nv_FeetMeters(DOUBLE value, S32 toMetres);
DOUBLE nv_FathomsMeters(DOUBLE value, S32 toMetres);
DOUBLE nv_NMilesKilometers(DOUBLE value, S32 toNauticalMiles);
DOUBLE nv_NMilesTMiles(DOUBLE value, S32 toNauticalMiles);
DOUBLE nv_LitersGallons(DOUBLE value, S32 toGallons);
ERRORCODE nv_DieselConsumption(DOUBLE distance, DOUBLE speed, DOUBLE rate, DOUBLE* pConsumption);
// Apparent wind (and the relative motion of an AIS target): the apparent
// speed, the apparent angle relative to the bow and the apparent direction.
ERRORCODE nv_CalcAppWind(DOUBLE windAngle, DOUBLE windSpeed, DOUBLE course, DOUBLE ownSpeed, DOUBLE* pAppSpeed,
                         DOUBLE* pAppAngle, DOUBLE* pAppDirection);

}  // extern "C"

// The 81 read entries of the distance-correction table (88 stored).
inline constexpr int NV_DIST_CORRECTION_ENTRIES = 88;
extern const double g_NV_adDistCorrection[NV_DIST_CORRECTION_ENTRIES];
