// The kit's tides and currents of the stations of a port services table
// (bp_ports.h): a station's daily table of high and low waters or of slack
// and strongest streams, and its series of heights or streams over a span of
// hours, in the local time of the table's HarmonicInfoTable.LocalTimeOffset.
//
// A station holds a few harmonic constituents (amplitude, speed, phase) and a
// datum (a tide station, heights in metres) or a mean stream with its flood
// and ebb directions (a current station, knots, flood positive): its value at
// time t (seconds since 1970, UTC) is the datum plus, for each constituent,
// amplitude × cos(speed × t / 3600 − phase), speed in degrees an hour and
// phase in degrees. The daily tables are the extremes (and, for streams, the
// turns) the value takes within the local day. The layout of the stations in
// the port section is in tools/charts/README.md ("Port section extras").
#pragma once

#include "vendorkit/bp_ports.h"
#include "vendorkit/ut_time.h"

// A tide: its kind, its local time of day packed HHMM00 in a daily table (to
// the nearest minute, hours = Time / 10000,
// minutes = (Time / 100) % 100) and its height in metres.
struct TIDE {
  UCHAR Type;
  SLONG Time;
  double Intensity;
};
// A stream: its kind, local time as a tide's, its direction in degrees true
// (-1 when the station gives none; -1 at a slack) and its speed in knots (0 at
// a slack).
struct CURRENT {
  UCHAR Type;
  SLONG Time;
  double Direction;
  double Intensity;
};

// Kinds of a tide entry.
enum TIDE_TYPE : UCHAR {
  TC_HIGH_TIDE = 0,
  TC_LOW_TIDE = 1,
  TC_UP_TIDE = 2,
  TC_DOWN_TIDE = 3,
  TC_RISING_TIDE = 4,   // a series sample while the water rises
  TC_FALLING_TIDE = 5,  // a series sample while it falls
  TC_NO_TIDE = 6,       // an unused entry of a daily table
};
// Kinds of a stream entry.
enum CURRENT_TYPE : UCHAR {
  TC_MAX_FLOOD = 0,
  TC_MAX_EBB = 1,
  TC_SLACK_BEFORE_FLOOD = 2,
  TC_SLACK_BEFORE_EBB = 3,
  TC_FLOOD_CURRENT = 4,  // a series sample of a flood stream
  TC_EBB_CURRENT = 5,    // a series sample of an ebb stream
  TC_INDIRECT_CURRENT = 6,
  TC_SLACK = 7,          // a series sample of no stream at all
  TC_NO_CURRENT = 8,     // an unused entry of a daily table
};

inline constexpr SINT TC_DAILY_TIDES = 5;
inline constexpr SINT TC_DAILY_CURRENTS = 11;
// Samples a series call writes at most.
inline constexpr SINT TC_MAX_SAMPLES = 100;

// A day's high and low waters in time order; unused entries TC_NO_TIDE.
struct DAILY_TIDES {
  TIDE Tide[TC_DAILY_TIDES];
};
// A day's strongest floods and ebbs and the slacks between them in time
// order; unused entries TC_NO_CURRENT.
struct DAILY_CURRENTS {
  CURRENT Curr[TC_DAILY_CURRENTS];
};

// The tide table of station iCode (a TIDE_STATION site with its constituents)
// for the local day slDate (YYYYMMDD). VENDOR_ERR_ARGUMENT for a null table or
// output, no such site or a date not in the calendar; BP_NOT_PRESENT when the
// site is no tide station with constituents; VENDOR_ERR_FORMAT when its
// record breaks the format. Extremes past the fifth of a day are left out.
ERRORCODE tc_DailyTidesByPortCode(const BPTABLE* pTable, SINT iCode, SLONG slDate, DAILY_TIDES* pDaily);
// The stream table of station iCode (a CURRENT_STATION site), as the tides.
ERRORCODE tc_DailyCurrentsByPortCode(const BPTABLE* pTable, SINT iCode, SLONG slDate, DAILY_CURRENTS* pDaily);
// The heights of tide station iCode from local date and time dtStart over
// iHours − 1 hours with iPointsPerHour points to each hour counting both of
// its ends: (iHours − 1) × (iPointsPerHour − 1) + 1 samples, one every
// 3600 / (iPointsPerHour − 1) seconds (25 and 5: 97 samples, every 15 minutes
// of a day and its end). Each sample: TC_RISING_TIDE or TC_FALLING_TIDE, its
// local time of day HHMMSS, its height. VENDOR_ERR_ARGUMENT as the daily
// table, and for a count above TC_MAX_SAMPLES, iHours below 2, iPointsPerHour
// below 2 or a step that is not a whole number of seconds.
ERRORCODE tc_GetTidesByPortCode(const BPTABLE* pTable, SINT iCode, UT_DATETIME dtStart, SINT iHours,
                                SINT iPointsPerHour, TIDE* pBuffer);
// The streams of current station iCode, as the heights: TC_FLOOD_CURRENT,
// TC_EBB_CURRENT or TC_SLACK, the local time, the direction of the stream
// (flood or ebb direction; -1 when the station gives none) and its speed.
ERRORCODE tc_GetCurrentsByPortCode(const BPTABLE* pTable, SINT iCode, UT_DATETIME dtStart, SINT iHours,
                                   SINT iPointsPerHour, CURRENT* pBuffer);
