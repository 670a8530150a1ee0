// Received position publication: the one place where the boat's position
// enters the system database (Mercator metres for the chart and navigation
// code, the last known position that survives a restart, the magnetic
// variation there and then, the position in the user's map datum), and the
// dead reckoning of a Mercator-metre position by speed, course and time.
//
// Runs in the NMEA task. 'IPOS' points to a static record that the next
// position overwrites; readers in other tasks copy its two doubles.
#pragma once

#include "navdata/nv_math.h"
#include "runtime/types.h"

// Parses the four fields at *ppSentence (latitude ddmm.mmmm, N/S, longitude
// dddmm.mmmm, E/W), each ended by a comma that is cut and stepped over, and
// publishes the position (T_NMEA_bUpdateLatLon, with 'IDTM' as its time).
// The degrees go to the outputs that are given. FALSE, nothing published and
// no output written, when a field or its comma is missing, a hemisphere is
// not one of its two letters alone, a field lacks its two (latitude) or three
// (longitude) degree digits and two minute digits, the minutes are 60 or
// more, or the position cannot be published.
BOOLEAN T_NMEA_bParseLatLon(char** ppSentence, U32 GPSSourceWritePriority, double* pf_ParsedLat,
                            double* pf_ParsedLon);

// The checks of one position field alone: the text holds `degreeDigits`
// digits, two minute digits, optionally a point and more digits, and the
// minutes are below 60. TRUE with the value in degrees (unsigned).
BOOLEAN T_NMEA_bPositionField(const char* pcField, int degreeDigits, double* pdDegrees);

// Publishes a WGS-84 position: 'ILAT', 'ILON' (4 s), 'SLAT', 'SLON' (never
// expire), 'IMGV' (variation at TimeOfPos), and, when 'SDTM' can be read,
// 'ILTD', 'ILND' and 'IPOS' in that datum. FALSE, nothing written, when the
// position has no Mercator metres (beyond 80 degrees of latitude or 180 of
// longitude).
BOOLEAN T_NMEA_bUpdateLatLon(const POSITION* NewPos, U32 TimeOfPos, U32 DBWritePriority);

// Dead reckoning: the point reached from ptCurPointMM at `speed` knots on
// course `cog` (degrees) after `timeMin` minutes, in Mercator metres. The
// distance is computed in 64 bits and the result held within the S32 range.
void T_NMEA_vCalFuturePos(const POINT* ptCurPointMM, double speed, double cog, double timeMin,
                          POINT* ptFuturePointMM);

// The last variation published (degrees, west negative).
float T_NMEA_fMagVar();

// Tests: the state as at load.
void T_NMEA_vResetPositionForTest();
