// The kit's date and time helpers: a UTC time (seconds since 1970) moved by a
// local-time offset into a local date and time of day, and a date and time
// joined into one value for the tide and current calls (tc_tides.h).
//
// Dates are packed as decimal digits YYYYMMDD (20260316), times of day as
// HHMMSS (134500 is 13:45:00). Local times from 1970-01-01 00:00:00 to
// 2106-02-07 06:28:15 (the range of a 32-bit count of seconds) are served.
#pragma once

#include "vendorkit/vendorkit_hooks.h"

// A local date and time of day.
struct UT_DATETIME {
  SLONG slDate;  // YYYYMMDD
  SLONG slTime;  // HHMMSS
};

// The largest offset of local time from UTC taken, in seconds either way.
inline constexpr SLONG UT_MAX_OFFSET = 86400;

// The local date and time of day of UTC time ulUtc moved by slOffset seconds.
// 0 on success; -1 (nothing written) for a null output, an offset beyond
// UT_MAX_OFFSET either way or a local time outside the range served.
SINT ut_time2date(SLONG slOffset, SLONG* pslDate, SLONG* pslTime, UINT32 ulUtc);
// Joins a date and a time of day (0: midnight). 0 on success; -1 (nothing
// written) for a null output, a day that is not in the calendar (month 1 to
// 12, the month's days, leap years of the Gregorian calendar, years 1970 to
// 2106) or a time that is not one (hours 0 to 23, minutes and seconds 0 to 59).
SINT ut_mkdatetime(UT_DATETIME* pDateTime, SLONG slDate, SLONG slTime);

namespace vendor_kit {

// Seconds since 1970 of a valid local date and time (as a UTC count: the
// caller subtracts its offset); false when either is not valid.
bool datetime_seconds(const UT_DATETIME& dt, S64* pSeconds);
// Days since 1970-01-01 of a Gregorian date (proleptic, any year).
S64 days_from_civil(S64 y, unsigned m, unsigned d);

}  // namespace vendor_kit
