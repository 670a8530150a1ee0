#include "astro/CAstroInfo.h"

#include <cmath>
#include <cstdio>
#include <ctime>

#include "astro/gtime.h"
#include "astro/lunar_phase.h"

namespace {

constexpr double kPi = 3.141592653589793;
constexpr double kTwoPi = 6.283185307179586;
constexpr double kRadiansPerDegree = 0.017453292519943295;
// 12 / pi: radians of hour angle to hours.
constexpr double kHoursPerRadian = 3.819718634205488;
// 1 / 15: hours per degree of longitude.
constexpr double kHoursPerDegree = 0.06666666666666667;
// The sun's centre 0.8316667 degrees below the horizon at rise and set
// (refraction and the half disc), 6 degrees at the end of civil twilight.
constexpr double kRiseDepression = 0.014515321612419507;
constexpr double kTwilightDepression = 0.10471975511965978;
// The mean synodic month in days.
constexpr double kSynodicMonthDays = 29.530588861;
// Julian days of 1970-01-01 00:00 UTC and of the mean new moon of
// 2000-01-06 14:20 TT that the lunations are counted from.
constexpr double kUnixEpochJd = 2440587.5;
constexpr double kLunationEpochJd = 2451550.09766;
// Hours beyond this are no time of any day the calendar holds.
constexpr double kMaxHours = 1e6;

// Days since 2000-01-01 of the date, whole days (no time of day).
S64 day_number(U32 year, U32 month, U32 day) {
  const S64 y = static_cast<S32>(year);
  const S64 m = static_cast<S32>(month);
  const S64 d = static_cast<S32>(day);
  return 367 * y - 7 * (y + (m + 9) / 12) / 4 + 275 * m / 9 + d;
}

bool leap_year(U32 year) { return (year % 4 == 0 && year % 100 != 0) || year % 400 == 0; }

// The sun's mean longitude, right ascension and declination (radians) on
// day count n (0 at 2000-01-01 12:00).
struct SunPlace {
  double meanLongitude;
  double rightAscension;
  double declination;
};

SunPlace sun_place(CAstroInfo& a, double n) {
  const double lambda = a.dGetSunEclipticLongitude(n);
  const double obliquity = (23.439 - 0.0000004 * n) * kRadiansPerDegree;
  return {a.m_dMeanLongitude, std::atan2(std::cos(obliquity) * std::sin(lambda), std::cos(lambda)),
          std::asin(std::sin(obliquity) * std::sin(lambda))};
}

// Half the day's arc (radians) of the sun's centre `depression` below the
// horizon at a latitude (degrees) and declination (radians), from
// cos H = (-sin h - sin lat sin dec) / (cos lat cos dec): pi when the sun
// stays above that depression all day, NaN when it never comes up to it.
double half_arc(double latitude, double declination, double depression) {
  const double phi = latitude * kRadiansPerDegree;
  const double c = (-std::sin(depression) - std::sin(phi) * std::sin(declination)) /
                   (std::cos(phi) * std::cos(declination));
  if (c <= -1) return kPi;
  if (c > 1) return std::nan("");
  return std::acos(c);  // NaN stays NaN
}

// Hours after 00:00 UTC of the date of the sun's transit over the
// longitude (degrees), for the sun's place of that day.
double true_transit(const SunPlace& p, double longitude) {
  return 12 - longitude * kHoursPerDegree - std::remainder(p.meanLongitude - p.rightAscension, kTwoPi) * kHoursPerRadian;
}

// The date (UTC) of an instant given in seconds since 1970.
bool phase_date(double seconds, U32* year, U32* month, U32* day) {
  if (!std::isfinite(seconds) || std::fabs(seconds) > 1e15) return false;
  const time_t t = static_cast<time_t>(std::floor(seconds));
  struct tm parts {};
  if (gmtime_r(&t, &parts) == nullptr) return false;
  *year = static_cast<U32>(parts.tm_year + 1900);
  *month = static_cast<U32>(parts.tm_mon + 1);
  *day = static_cast<U32>(parts.tm_mday);
  return true;
}

// One day's sun as bCalculateAlmanc gives it.
struct SunDay {
  double days = 0;
  double rise = 0;
  double set = 0;
  double morning = 0;
  double evening = 0;
  bool sun = false;
};

SunDay sun_day(CAstroInfo& a, bool tomorrow) {
  SunDay t;
  t.sun = a.bCalculateAlmanc(tomorrow, &t.days, &t.rise, &t.set, &t.morning, &t.evening);
  return t;
}

}  // namespace

CAstroInfo::CAstroInfo(double dLatitude, double dLongitude)
    : m_dLatitude(dLatitude),
      m_dLongitude(dLongitude),
      m_dTimezone(0),
      m_u32Year(0),
      m_u32Month(0),
      m_u32Day(0),
      m_u32YearTomorrow(0),
      m_u32MonthTomorrow(0),
      m_u32DayTomorrow(0),
      m_u32SunriseHours(0),
      m_u32SunriseMinutes(0),
      m_u32SunriseSeconds(0),
      m_u32SunsetHours(0),
      m_u32SunsetMinutes(0),
      m_u32SunsetSeconds(0),
      m_u32SunriseTomorrowHours(0),
      m_u32SunriseTomorrowMinutes(0),
      m_u32SunriseTomorrowSeconds(0),
      m_u32SunsetTomorrowHours(0),
      m_u32SunsetTomorrowMinutes(0),
      m_u32SunsetTomorrowSeconds(0),
      m_u32MoonriseHours(0),
      m_u32MoonriseMinutes(0),
      m_u32MoonriseSeconds(0),
      m_u32MoonsetHours(0),
      m_u32MoonsetMinutes(0),
      m_u32MoonsetSeconds(0),
      m_u32MorningTwilightHours(0),
      m_u32MorningTwilightMinutes(0),
      m_u32MorningTwilightSeconds(0),
      m_u32EveningTwilightHours(0),
      m_u32EveningTwilightMinutes(0),
      m_u32EveningTwilightSeconds(0),
      m_u32NextNewMoon_u32Year(0),
      m_u32NextNewMoon_u32Month(0),
      m_u32NextNewMoon_u32Day(0),
      m_u32NextFirstQuarterMoon_u32Year(0),
      m_u32NextFirstQuarterMoon_u32Month(0),
      m_u32NextFirstQuarterMoon_u32Day(0),
      m_u32NextFullMoon_u32Year(0),
      m_u32NextFullMoon_u32Month(0),
      m_u32NextFullMoon_u32Day(0),
      m_u32NextLastQuarterMoon_u32Year(0),
      m_u32NextLastQuarterMoon_u32Month(0),
      m_u32NextLastQuarterMoon_u32Day(0),
      m_dMoonPhase(0),
      m_dMoonPhaseAngle(0),
      m_dMoonPercentIlluminated(0),
      m_bMoonWaxing(false),
      m_eQuadrum(AstroQuadrumNewMoon),
      m_u32ValidityFlags(VALID_CONSTRUCTED),
      m_dMeanLongitude(0),
      m_dMeanAnomaly(0) {}

bool CAstroInfo::bCalculateAlmanac(U32 u32Year, U32 u32Month, U32 u32Day, double dTimeZone) {
  m_u32Year = u32Year;
  m_u32Month = u32Month;
  m_u32Day = u32Day;
  m_dTimezone = dTimeZone;
  m_u32ValidityFlags |= VALID_DATE;
  vSetTomorrowDate();
  const bool today = bCalculateAlmanacToday();
  const bool tomorrow = bCalculateAlmanacTomorrow();
  return today && tomorrow;
}

bool CAstroInfo::bCalculateAlmanacToday() {
  const SunDay t = sun_day(*this, false);
  const SunEvent events[] = {
      {t.rise, &m_u32SunriseHours, &m_u32SunriseMinutes, &m_u32SunriseSeconds, VALID_SUNRISE},
      {t.set, &m_u32SunsetHours, &m_u32SunsetMinutes, &m_u32SunsetSeconds, VALID_SUNSET},
      {t.morning, &m_u32MorningTwilightHours, &m_u32MorningTwilightMinutes, &m_u32MorningTwilightSeconds,
       VALID_MORNING_TWILIGHT},
      {t.evening, &m_u32EveningTwilightHours, &m_u32EveningTwilightMinutes, &m_u32EveningTwilightSeconds,
       VALID_EVENING_TWILIGHT},
  };
  vConvertEvents(events, m_u32Year, m_u32Month, m_u32Day);
  vCalculateMoonPhase(t.days);
  m_u32MoonriseHours = m_u32MoonriseMinutes = m_u32MoonriseSeconds = 0;
  m_u32MoonsetHours = m_u32MoonsetMinutes = m_u32MoonsetSeconds = 0;
  return t.sun;
}

bool CAstroInfo::bCalculateAlmanacTomorrow() {
  const SunDay t = sun_day(*this, true);
  const SunEvent events[] = {
      {t.rise, &m_u32SunriseTomorrowHours, &m_u32SunriseTomorrowMinutes, &m_u32SunriseTomorrowSeconds,
       VALID_SUNRISE_TOMORROW},
      {t.set, &m_u32SunsetTomorrowHours, &m_u32SunsetTomorrowMinutes, &m_u32SunsetTomorrowSeconds,
       VALID_SUNSET_TOMORROW},
  };
  vConvertEvents(events, m_u32YearTomorrow, m_u32MonthTomorrow, m_u32DayTomorrow);
  return t.sun;
}

// A time that does not exist (polar night) or that the calendar cannot hold
// stays 0 with its bit clear.
template <std::size_t N>
void CAstroInfo::vConvertEvents(const SunEvent (&events)[N], U32 u32Year, U32 u32Month, U32 u32Day) {
  for (const SunEvent& e : events) {
    *e.pu32Hours = *e.pu32Minutes = *e.pu32Seconds = 0;
    if (bConvertHoursAndMinutesFromDouble(e.dHours, u32Year, u32Month, u32Day, e.pu32Hours, e.pu32Minutes,
                                          e.pu32Seconds)) {
      m_u32ValidityFlags |= e.u32Bit;
    }
  }
}

void CAstroInfo::vSetTomorrowDate() {
  U32 year = m_u32Year;
  U32 month = m_u32Month;
  U32 day = m_u32Day + 1;
  if (month > 12) {
    year += 1;
    month = 1;
  } else if (month != 0) {
    U32 length = 31;
    if (month == 4 || month == 6 || month == 9 || month == 11) {
      length = 30;
    } else if (month == 2) {
      length = leap_year(year) ? 29 : 28;
    }
    if (day > length) {
      day = 1;
      if (month == 12) {
        month = 1;
        year += 1;
      } else {
        month += 1;
      }
    }
  }
  m_u32YearTomorrow = year;
  m_u32MonthTomorrow = month;
  m_u32DayTomorrow = day;
  m_u32ValidityFlags |= VALID_TOMORROW_DATE;
}

bool CAstroInfo::bCalculateAlmanc(bool bTomorrow, double* pdDays, double* pdRise, double* pdSet,
                                  double* pdMorningTwilight, double* pdEveningTwilight) {
  const U32 year = bTomorrow ? m_u32YearTomorrow : m_u32Year;
  const U32 month = bTomorrow ? m_u32MonthTomorrow : m_u32Month;
  const U32 day = bTomorrow ? m_u32DayTomorrow : m_u32Day;
  const double d = static_cast<double>(static_cast<S32>(day_number(year, month, day) - 730531));

  const SunPlace noon = sun_place(*this, d);
  // The sun's transit: where its mean longitude runs ahead of its right
  // ascension (the equation of time).
  const double L = noon.meanLongitude;
  const double alpha = noon.rightAscension;
  const double m = L >= kPi ? 1 - (L - alpha) / kTwoPi : 1 - (L - alpha + kTwoPi) / kTwoPi;
  const double transit = m_dTimezone + 12 - m_dLongitude * kHoursPerDegree + 24 * m;
  const double halfArc = half_arc(m_dLatitude, noon.declination, kRiseDepression) * kHoursPerRadian;

  // The crossings are hours after 00:00 UTC of the date; the transit above
  // carries the time zone and may lie a day later.
  const double shift = m_dTimezone + 24 * std::round((transit - m_dTimezone - true_transit(noon, m_dLongitude)) / 24);
  double rise = shift + crossing(d, -1, kRiseDepression);
  double set = shift + crossing(d, 1, kRiseDepression);
  *pdMorningTwilight = shift + crossing(d, -1, kTwilightDepression);
  *pdEveningTwilight = shift + crossing(d, 1, kTwilightDepression);
  if (rise > 24) rise -= 24;
  if (set > 24) set -= 24;
  *pdRise = rise;
  *pdSet = set;
  *pdDays = d;
  // The members of the sun's mean orbit are those of the day.
  sun_place(*this, d);
  // Without a crossing (the sun stays below all day) there is no rise or
  // set; nor at a position or time zone that is no number of hours.
  return std::isfinite(halfArc) && std::isfinite(transit) && std::fabs(transit) < kMaxHours;
}

// The sun's place at the crossing itself, not at noon: near the polar
// circles a day's change of declination moves the rise by minutes.
double CAstroInfo::crossing(double dDays, double dSign, double dDepression) {
  const auto at = [&](const SunPlace& p) {
    return true_transit(p, m_dLongitude) + dSign * half_arc(m_dLatitude, p.declination, dDepression) * kHoursPerRadian;
  };
  const SunPlace noon = sun_place(*this, dDays);
  double t = at(noon);
  // Above that depression all day: the day's transit less and plus 12 hours.
  if (half_arc(m_dLatitude, noon.declination, dDepression) == kPi) return t;
  for (int i = 0; i < 3 && std::isfinite(t); ++i) {
    const double next = at(sun_place(*this, dDays + (t - 12) / 24));
    if (!std::isfinite(next)) break;
    t = next;
  }
  return t;
}

double CAstroInfo::dGetSunEclipticLongitude(double dDays) {
  m_dMeanLongitude = dAngleInRange(4.894967873435816 + 0.017202792393721557 * dDays);
  m_dMeanAnomaly = dAngleInRange(6.240040768070287 + 0.017201970343643867 * dDays);
  const double g = m_dMeanAnomaly;
  return dAngleInRange(m_dMeanLongitude + 0.03342305517569141 * std::sin(g) +
                       0.00034906585039886593 * std::sin(2 * g));
}

void CAstroInfo::vCalculateMoonPhase(double dDays) {
  // The start of the day (the day count is 0 at 2000-01-01 00:00 UTC): its
  // place in the lunation, counted between the true principal phases around
  // it so that a quarter is half lit and the phase dates and octants agree.
  const double jd = 2451544.5 + dDays;
  double f = 0;
  if (std::isfinite(jd) && std::fabs(dDays) < 1e7) {
    LUNAR_PHASE phase = LUNAR_PHASE_NEW;
    double from = 0, to = 0;
    LUNAR_vPhaseAround(jd, &phase, &from, &to);
    f = (static_cast<double>(phase) + (jd - from) / (to - from)) / 4;
  } else {
    f = std::fmod((jd - kLunationEpochJd) / kSynodicMonthDays, 1.0);
    if (f < 0) f += 1;
  }
  m_dMoonPhase = 2 * f - 1;
  m_dMoonPhaseAngle = 180 * m_dMoonPhase;
  m_dMoonPercentIlluminated = 50 + 50 * std::cos(m_dMoonPhaseAngle * kRadiansPerDegree);
  m_bMoonWaxing = m_dMoonPhaseAngle < 0;
  m_u32ValidityFlags |= VALID_MOON_PHASE;

  // The next of each principal phase from the start of today (UTC): a phase
  // at any time today is today's.
  GTIME t0{};
  if (GTIME_bMakeDate(&t0, static_cast<S32>(m_u32Year), static_cast<S32>(m_u32Month), static_cast<S32>(m_u32Day),
                      TRUE) != FALSE) {
    const double start = kUnixEpochJd + static_cast<double>(t0.tv_sec) / 86400.0;
    const auto next = [start](LUNAR_PHASE phase) {
      return (LUNAR_dNextPhaseJd(start, phase) - kUnixEpochJd) * 86400.0;
    };
    if (phase_date(next(LUNAR_PHASE_NEW), &m_u32NextNewMoon_u32Year, &m_u32NextNewMoon_u32Month,
                   &m_u32NextNewMoon_u32Day)) {
      m_u32ValidityFlags |= VALID_NEXT_NEW_MOON;
    }
    if (phase_date(next(LUNAR_PHASE_FIRST_QUARTER), &m_u32NextFirstQuarterMoon_u32Year,
                   &m_u32NextFirstQuarterMoon_u32Month, &m_u32NextFirstQuarterMoon_u32Day)) {
      m_u32ValidityFlags |= VALID_NEXT_FIRST_QUARTER;
    }
    if (phase_date(next(LUNAR_PHASE_FULL), &m_u32NextFullMoon_u32Year, &m_u32NextFullMoon_u32Month,
                   &m_u32NextFullMoon_u32Day)) {
      m_u32ValidityFlags |= VALID_NEXT_FULL_MOON;
    }
    if (phase_date(next(LUNAR_PHASE_LAST_QUARTER), &m_u32NextLastQuarterMoon_u32Year,
                   &m_u32NextLastQuarterMoon_u32Month, &m_u32NextLastQuarterMoon_u32Day)) {
      m_u32ValidityFlags |= VALID_NEXT_LAST_QUARTER;
    }
  }

  if (m_bMoonWaxing) {
    m_eQuadrum = m_dMoonPercentIlluminated > 50 ? AstroQuadrumWaxingGibbous : AstroQuadrumWaxingCrescent;
  } else {
    m_eQuadrum = m_dMoonPercentIlluminated > 50 ? AstroQuadrumWaningGibbous : AstroQuadrumWaningCrescent;
  }
  // On the day of a principal phase its own octant (month and day only).
  const auto today = [this](U32 month, U32 day) { return month == m_u32Month && day == m_u32Day; };
  if (today(m_u32NextNewMoon_u32Month, m_u32NextNewMoon_u32Day)) {
    m_eQuadrum = AstroQuadrumNewMoon;
  } else if (today(m_u32NextFirstQuarterMoon_u32Month, m_u32NextFirstQuarterMoon_u32Day)) {
    m_eQuadrum = AstroQuadrumFirstQuarter;
  } else if (today(m_u32NextFullMoon_u32Month, m_u32NextFullMoon_u32Day)) {
    m_eQuadrum = AstroQuadrumFullMoon;
  } else if (today(m_u32NextLastQuarterMoon_u32Month, m_u32NextLastQuarterMoon_u32Day)) {
    m_eQuadrum = AstroQuadrumThirdQuarter;
  }
}

bool CAstroInfo::bConvertHoursAndMinutesFromDouble(double dTime, U32 u32Year, U32 u32Month, U32 u32Day,
                                                   U32* pu32Hours, U32* pu32Minutes, U32* pu32Seconds) {
  if (!std::isfinite(dTime) || std::fabs(dTime) > kMaxHours) return false;
  const int hour = static_cast<int>(dTime);
  const double fraction = dTime - hour;
  const int minute = static_cast<int>(fraction * 60);
  const int second = static_cast<int>((fraction * 60 - minute) * 60);
  // A year or month beyond the broken-down time's fields cannot be held.
  if (u32Year > 2000000000u || u32Month > 2000000000u) return false;
  struct tm parts {};
  parts.tm_year = static_cast<int>(u32Year) - 1900;
  parts.tm_mon = static_cast<int>(u32Month) - 1;
  parts.tm_mday = static_cast<int>(u32Day);
  parts.tm_hour = hour;
  parts.tm_min = minute;
  parts.tm_sec = second;
  const time_t t = timegm(&parts);
  if (t == static_cast<time_t>(-1)) return false;
  // The unit's zone is UTC: read back as UTC whatever the host's zone.
  struct tm back {};
  if (gmtime_r(&t, &back) == nullptr) return false;
  *pu32Hours = static_cast<U32>(back.tm_hour);
  *pu32Minutes = static_cast<U32>(back.tm_min);
  *pu32Seconds = static_cast<U32>(back.tm_sec);
  return true;
}

double CAstroInfo::dConvertDaysToJ2000(U32 u32Year, U32 u32Month, U32 u32Day, double dHour) {
  return static_cast<double>(day_number(u32Year, u32Month, u32Day)) - 730531.5 + dHour / 24.0;
}

double CAstroInfo::dAngleInRange(double dRadians) {
  const double turns = dRadians / kTwoPi;
  double r = (turns - std::trunc(turns)) * kTwoPi;
  if (r < 0) r += kTwoPi;
  return r;
}

double CAstroInfo::dHourAngle(double dLatitude, double dDeclination) {
  return half_arc(dLatitude, dDeclination, kRiseDepression);
}

double CAstroInfo::dTwilightHourAngle(double dLatitude, double dDeclination) {
  return half_arc(dLatitude, dDeclination, kTwilightDepression);
}

void CAstroInfo::vPrint() {
  std::printf("Position: %.6f %.6f, time zone %.2f h\n", m_dLatitude, m_dLongitude, m_dTimezone);
  std::printf("Date: %04u-%02u-%02u, tomorrow %04u-%02u-%02u\n", m_u32Year, m_u32Month, m_u32Day, m_u32YearTomorrow,
              m_u32MonthTomorrow, m_u32DayTomorrow);
  std::printf("Sunrise: %02u:%02u:%02u, sunset %02u:%02u:%02u\n", m_u32SunriseHours, m_u32SunriseMinutes,
              m_u32SunriseSeconds, m_u32SunsetHours, m_u32SunsetMinutes, m_u32SunsetSeconds);
  std::printf("Tomorrow's sunrise: %02u:%02u:%02u, sunset %02u:%02u:%02u\n", m_u32SunriseTomorrowHours,
              m_u32SunriseTomorrowMinutes, m_u32SunriseTomorrowSeconds, m_u32SunsetTomorrowHours,
              m_u32SunsetTomorrowMinutes, m_u32SunsetTomorrowSeconds);
  std::printf("Moonrise: %02u:%02u:%02u, moonset %02u:%02u:%02u\n", m_u32MoonriseHours, m_u32MoonriseMinutes,
              m_u32MoonriseSeconds, m_u32MoonsetHours, m_u32MoonsetMinutes, m_u32MoonsetSeconds);
  std::printf("Twilight: %02u:%02u:%02u to %02u:%02u:%02u\n", m_u32MorningTwilightHours, m_u32MorningTwilightMinutes,
              m_u32MorningTwilightSeconds, m_u32EveningTwilightHours, m_u32EveningTwilightMinutes,
              m_u32EveningTwilightSeconds);
  std::printf("Next new moon %04u-%02u-%02u, first quarter %04u-%02u-%02u\n", m_u32NextNewMoon_u32Year,
              m_u32NextNewMoon_u32Month, m_u32NextNewMoon_u32Day, m_u32NextFirstQuarterMoon_u32Year,
              m_u32NextFirstQuarterMoon_u32Month, m_u32NextFirstQuarterMoon_u32Day);
  std::printf("Next full moon %04u-%02u-%02u, last quarter %04u-%02u-%02u\n", m_u32NextFullMoon_u32Year,
              m_u32NextFullMoon_u32Month, m_u32NextFullMoon_u32Day, m_u32NextLastQuarterMoon_u32Year,
              m_u32NextLastQuarterMoon_u32Month, m_u32NextLastQuarterMoon_u32Day);
  std::printf("Moon phase %.6f, angle %.3f, %.1f %% lit, %s, octant %d\n", m_dMoonPhase, m_dMoonPhaseAngle,
              m_dMoonPercentIlluminated, m_bMoonWaxing ? "waxing" : "waning", static_cast<int>(m_eQuadrum));
  std::printf("Mean longitude %.6f, mean anomaly %.6f, flags 0x%X\n", m_dMeanLongitude, m_dMeanAnomaly,
              m_u32ValidityFlags);
}
