// Local dates and times of the kit.
#include "vendorkit/ut_time.h"

namespace {

constexpr S64 kDay = 86400;
// Bounds local time, after the offset is added, to what a 32-bit count of seconds can hold.
constexpr S64 kLastSecond = 0xFFFFFFFFll;

// Civil date of a count of days since 1970-01-01 (proleptic Gregorian).
void civil_from_days(S64 z, S64* y, unsigned* m, unsigned* d) {
  // Moves day zero to 1 March of year 0, so that a leap day falls at the end of a counted year.
  // Day 0 becomes 719468: era 4, day 135080 of the era, year 369 in it, day 306, month index 10,
  // which gives 1 January 1970.
  z += 719468;
  // Division truncates towards zero, so a negative count is lowered first to get the floor.
  const S64 era = (z >= 0 ? z : z - 146096) / 146097;
  const auto doe = static_cast<unsigned>(z - era * 146097);
  const unsigned yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const unsigned doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  // Months count from March as 0; five in a row from there hold 153 days.
  const unsigned mp = (5 * doy + 2) / 153;
  *d = doy - (153 * mp + 2) / 5 + 1;
  *m = mp < 10 ? mp + 3 : mp - 9;
  *y = static_cast<S64>(yoe) + era * 400 + (*m <= 2 ? 1 : 0);
}

bool leap(S64 y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

unsigned days_in(S64 y, unsigned m) {
  static constexpr unsigned kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return m == 2 && leap(y) ? 29 : kDays[m - 1];
}

bool date_ok(SLONG date, S64* y, unsigned* m, unsigned* d) {
  if (date < 0) return false;
  *y = date / 10000;
  *m = static_cast<unsigned>(date / 100 % 100);
  *d = static_cast<unsigned>(date % 100);
  // The month test must come before days_in, which indexes its table with m - 1.
  return *y >= 1970 && *y <= 2106 && *m >= 1 && *m <= 12 && *d >= 1 && *d <= days_in(*y, *m);
}

bool time_ok(SLONG time, S64* seconds) {
  if (time < 0) return false;
  const SLONG h = time / 10000;
  const SLONG mi = time / 100 % 100;
  const SLONG s = time % 100;
  if (h > 23 || mi > 59 || s > 59) return false;
  *seconds = h * 3600 + mi * 60 + s;
  return true;
}

}  // namespace

namespace vendor_kit {

S64 days_from_civil(S64 y, unsigned m, unsigned d) {
  // January and February belong to the year that began the March before, matching civil_from_days.
  y -= m <= 2 ? 1 : 0;
  const S64 era = (y >= 0 ? y : y - 399) / 400;
  const auto yoe = static_cast<unsigned>(y - era * 400);
  const unsigned doy = (153 * (m > 2 ? m - 3 : m + 9) + 2) / 5 + d - 1;
  const unsigned doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + static_cast<S64>(doe) - 719468;
}

bool datetime_seconds(const UT_DATETIME& dt, S64* pSeconds) {
  S64 y = 0;
  unsigned m = 0, d = 0;
  S64 s = 0;
  if (!date_ok(dt.slDate, &y, &m, &d) || !time_ok(dt.slTime, &s)) return false;
  *pSeconds = days_from_civil(y, m, d) * kDay + s;
  return true;
}

}  // namespace vendor_kit

SINT ut_time2date(SLONG slOffset, SLONG* pslDate, SLONG* pslTime, UINT32 ulUtc) {
  if (pslDate == nullptr || pslTime == nullptr || slOffset > UT_MAX_OFFSET || slOffset < -UT_MAX_OFFSET) return -1;
  // Widened to 64 bits so that neither a negative offset nor a late time wraps: ulUtc 0 with
  // offset -3600 gives -3600 and is refused below.
  const S64 local = S64{ulUtc} + slOffset;
  if (local < 0 || local > kLastSecond) return -1;
  S64 y = 0;
  unsigned m = 0, d = 0;
  civil_from_days(local / kDay, &y, &m, &d);
  const S64 s = local % kDay;
  *pslDate = static_cast<SLONG>(y * 10000 + m * 100 + d);
  *pslTime = static_cast<SLONG>(s / 3600 * 10000 + s / 60 % 60 * 100 + s % 60);
  return 0;
}

SINT ut_mkdatetime(UT_DATETIME* pDateTime, SLONG slDate, SLONG slTime) {
  S64 seconds = 0;
  const UT_DATETIME dt{slDate, slTime};
  // The seconds are dropped; the call only validates the pair before it is stored.
  if (pDateTime == nullptr || !vendor_kit::datetime_seconds(dt, &seconds)) return -1;
  *pDateTime = dt;
  return 0;
}
