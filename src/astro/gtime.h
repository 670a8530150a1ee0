// Wall-clock helpers on GTIME (the C library's seconds and nanoseconds
// record, tv_sec and tv_nsec): making a time from
// milliseconds, from hours or from a calendar date, reading and setting the
// application's calendar, and comparing, adding, subtracting and taking the
// absolute value of times.
//
// A normalized time has 0 <= tv_nsec < 1000000000; a negative difference
// (GTIME_bSubTime) has both fields at or below zero. Every function returns
// TRUE or FALSE unless stated and works only on the records it is given,
// apart from the two setters, which move the application clock (never the
// host's).
#pragma once

#include <cstddef>
#include <ctime>

#include "runtime/types.h"

using GTIME = timespec;

// tv_sec = ms / 1000, tv_nsec = (ms % 1000) * 1000000, both truncating
// toward zero (-1500 ms gives -1 s and -500000000 ns).
BOOLEAN GTIME_bInitTime(GTIME* pTime, S32 nMilliseconds);
// tv_sec = 3600 h + 60 m + s + ms / 1000, tv_nsec = (ms % 1000) * 1000000.
BOOLEAN GTIME_bMakeTime(GTIME* pTime, S32 nHours, S32 nMinutes, S32 nSeconds, S32 nMilliseconds);
// 00:00:00 of the date (month 1..12), as UTC when bFromUTC, as local time
// otherwise; FALSE and pTime untouched when it cannot be represented.
BOOLEAN GTIME_bMakeDate(GTIME* pTime, S32 nYear, S32 nMonth, S32 nDay, BOOLEAN bFromUTC);
// The application clock's calendar time (UTC).
BOOLEAN GTIME_bGetTime(GTIME* pTime);
// Moves the application clock by the offset that "ntpdate -q" reports for
// the named server. The name (at most 223 characters of letters, digits,
// '.', '-' and ':', not starting with '-') goes to ntpdate as one argument,
// without a shell. TRUE when ntpdate ended with status 0 and gave an offset.
BOOLEAN GTIME_bSetTimeWithNtpServer(const char* pNtpServer);
// Makes the application clock's calendar read pTime now.
BOOLEAN GTIME_bSetTime(const GTIME* pTime);
// 1 when A is later, -1 when earlier, 0 when equal (seconds, then nanoseconds).
int GTIME_nCompareTime(const GTIME* pTimeA, const GTIME* pTimeB);
// A + B with one second carried when the nanoseconds reach a second.
BOOLEAN GTIME_bAddTime(const GTIME* pTimeA, const GTIME* pTimeB, GTIME* pTimeSum);
// A - B; both fields of a negative difference are at or below zero.
BOOLEAN GTIME_bSubTime(const GTIME* pTimeA, const GTIME* pTimeB, GTIME* pTimeDiff);
// Both fields replaced by their absolute values.
BOOLEAN GTIME_bAbsTime(GTIME* pTime);

// The clock offset in seconds that ntpdate's query output reports: the last
// line that gives one, in the classic form ("... offset 0.001234 sec") or
// ntpsec's ("2026-12-14 19:30:00.1 (+0000) +0.001234 +/- 0.0123 host ...").
// FALSE when no line gives a finite offset within 10^9 seconds.
BOOLEAN GTIME_bParseNtpdateOffset(const char* pText, std::size_t uLength, double* pdOffset);
