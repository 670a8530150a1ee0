// The sun and moon almanac of one position: sunrise and sunset today and
// tomorrow, civil twilight, the moon's phase, illuminated part and octant,
// and the dates of the next new moon, quarters and full moon.
//
// Closed-form formulas: the sun's mean orbit, taken at each rise and set,
// with the exact half-arc (below 60 degrees of latitude within a quarter
// of a minute of the rise and set of the upper limb on the standard
// horizon, a median of seconds; within a minute up to 70 degrees) and the
// true principal phases of the moon (the mean lunation corrected by the
// periodic terms, within half a minute: the dates are the UTC days of the
// phases). Times are hours of the day in the time zone given; dates are UTC.
#pragma once

#include <cstddef>

#include "runtime/types.h"

class CAstroInfo {
 public:
  enum AstroQuadrum {
    AstroQuadrumNewMoon = 1,
    AstroQuadrumWaxingCrescent = 2,
    AstroQuadrumFirstQuarter = 3,
    AstroQuadrumWaxingGibbous = 4,
    AstroQuadrumFullMoon = 5,
    AstroQuadrumWaningGibbous = 6,
    AstroQuadrumThirdQuarter = 7,
    AstroQuadrumWaningCrescent = 8,
  };

  // What has been computed (m_u32ValidityFlags); bits are only ever set.
  enum : U32 {
    VALID_CONSTRUCTED = 0x1,
    VALID_DATE = 0x2,
    VALID_TOMORROW_DATE = 0x4,
    VALID_SUNRISE = 0x8,
    VALID_SUNSET = 0x10,
    VALID_SUNRISE_TOMORROW = 0x20,
    VALID_SUNSET_TOMORROW = 0x40,
    VALID_MORNING_TWILIGHT = 0x200,
    VALID_EVENING_TWILIGHT = 0x400,
    VALID_NEXT_NEW_MOON = 0x800,
    VALID_NEXT_FIRST_QUARTER = 0x1000,
    VALID_NEXT_FULL_MOON = 0x2000,
    VALID_NEXT_LAST_QUARTER = 0x4000,
    VALID_MOON_PHASE = 0x8000,
  };

  // Position in degrees, north and east positive; fixed for the object's life.
  CAstroInfo(double dLatitude, double dLongitude);

  // Stores the date (month 1..12) and time zone (hours), then computes
  // tomorrow's date, today and tomorrow. False when the sun does not rise
  // or set today, or does not rise tomorrow (polar night): those times
  // stay 0 with their bits clear, everything else is computed.
  bool bCalculateAlmanac(U32 u32Year, U32 u32Month, U32 u32Day, double dTimeZone);
  // Today's rise, set and twilight, the moon; false without a sunrise or sunset.
  bool bCalculateAlmanacToday();
  // Tomorrow's rise and set; false without them.
  bool bCalculateAlmanacTomorrow();
  // The day after the stored date (Gregorian leap years).
  void vSetTomorrowDate();
  // The sun for today's or tomorrow's date: the day count, rise, set and
  // twilight times in hours (not NaN-free: a time that does not exist is
  // NaN). False when the sun neither rises nor sets that day.
  bool bCalculateAlmanc(bool bTomorrow, double* pdDays, double* pdRise, double* pdSet, double* pdMorningTwilight,
                        double* pdEveningTwilight);
  // The sun's ecliptic longitude (radians) on day count dDays; stores the
  // mean longitude and mean anomaly.
  double dGetSunEclipticLongitude(double dDays);
  // Phase, angle, illumination, waxing flag, next phase dates and octant.
  void vCalculateMoonPhase(double dDays);
  // A time in hours (below 0 or past 24 too) on a date as hours, minutes
  // and seconds of the UTC day; false, outputs untouched, when it cannot be
  // represented (NaN or beyond the calendar).
  bool bConvertHoursAndMinutesFromDouble(double dTime, U32 u32Year, U32 u32Month, U32 u32Day, U32* pu32Hours,
                                         U32* pu32Minutes, U32* pu32Seconds);
  // Days since 2000-01-01 00:00 UTC of the date at dHour hours.
  double dConvertDaysToJ2000(U32 u32Year, U32 u32Month, U32 u32Day, double dHour);
  // Reduction to [0, 2 pi).
  double dAngleInRange(double dRadians);
  // Half the day's arc (radians) for the sunrise depression and for civil
  // twilight at a latitude (degrees) and declination (radians); pi when
  // the sun stays above, NaN when it never comes up to it.
  double dHourAngle(double dLatitude, double dDeclination);
  double dTwilightHourAngle(double dLatitude, double dDeclination);
  // Every member to standard output (a debugging aid).
  void vPrint();

 private:
  // One time in hours and the members it is converted into.
  struct SunEvent {
    double dHours;
    U32* pu32Hours;
    U32* pu32Minutes;
    U32* pu32Seconds;
    U32 u32Bit;
  };
  template <std::size_t N>
  void vConvertEvents(const SunEvent (&events)[N], U32 u32Year, U32 u32Month, U32 u32Day);
  // Hours after 00:00 UTC of the date (day count dDays) at which the sun's
  // centre crosses dDepression below the horizon, before its transit
  // (dSign -1) or after it (+1); NaN when it does not.
  double crossing(double dDays, double dSign, double dDepression);

 public:

  double m_dLatitude;
  double m_dLongitude;
  double m_dTimezone;
  U32 m_u32Year;
  U32 m_u32Month;
  U32 m_u32Day;
  U32 m_u32YearTomorrow;
  U32 m_u32MonthTomorrow;
  U32 m_u32DayTomorrow;
  U32 m_u32SunriseHours;
  U32 m_u32SunriseMinutes;
  U32 m_u32SunriseSeconds;
  U32 m_u32SunsetHours;
  U32 m_u32SunsetMinutes;
  U32 m_u32SunsetSeconds;
  U32 m_u32SunriseTomorrowHours;
  U32 m_u32SunriseTomorrowMinutes;
  U32 m_u32SunriseTomorrowSeconds;
  U32 m_u32SunsetTomorrowHours;
  U32 m_u32SunsetTomorrowMinutes;
  U32 m_u32SunsetTomorrowSeconds;
  U32 m_u32MoonriseHours;
  U32 m_u32MoonriseMinutes;
  U32 m_u32MoonriseSeconds;
  U32 m_u32MoonsetHours;
  U32 m_u32MoonsetMinutes;
  U32 m_u32MoonsetSeconds;
  U32 m_u32MorningTwilightHours;
  U32 m_u32MorningTwilightMinutes;
  U32 m_u32MorningTwilightSeconds;
  U32 m_u32EveningTwilightHours;
  U32 m_u32EveningTwilightMinutes;
  U32 m_u32EveningTwilightSeconds;
  U32 m_u32NextNewMoon_u32Year;
  U32 m_u32NextNewMoon_u32Month;
  U32 m_u32NextNewMoon_u32Day;
  U32 m_u32NextFirstQuarterMoon_u32Year;
  U32 m_u32NextFirstQuarterMoon_u32Month;
  U32 m_u32NextFirstQuarterMoon_u32Day;
  U32 m_u32NextFullMoon_u32Year;
  U32 m_u32NextFullMoon_u32Month;
  U32 m_u32NextFullMoon_u32Day;
  U32 m_u32NextLastQuarterMoon_u32Year;
  U32 m_u32NextLastQuarterMoon_u32Month;
  U32 m_u32NextLastQuarterMoon_u32Day;
  double m_dMoonPhase;
  double m_dMoonPhaseAngle;
  double m_dMoonPercentIlluminated;
  bool m_bMoonWaxing;
  AstroQuadrum m_eQuadrum;
  U32 m_u32ValidityFlags;
  double m_dMeanLongitude;
  double m_dMeanAnomaly;
};
