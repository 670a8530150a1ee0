// The almanac: its day count, tomorrow's date, the sun's arcs at the
// equator and above the polar circle, the conversion of hours past the
// day's ends, the moon's octants and next phases, the cached instance, and
// polar night.
#include <cmath>
#include <cstring>
#include <ctime>

#include <gtest/gtest.h>

#include "astro/CAstro.h"
#include "astro/CAstroInfo.h"
#include "astro/gtime.h"
#include "support/scoped_zone.h"

namespace {

// Every test starts and ends without a cached instance.
class Almanac : public ::testing::Test {
 protected:
  // The ASTRO_ entries share one cached instance, and the moon entries answer from it whatever
  // they are asked. One left by an earlier test would therefore decide the results of the next.
  void SetUp() override { ASTRO_vDropCachedInstance(); }
  void TearDown() override { ASTRO_vDropCachedInstance(); }
};

// Results of one raw computation. The times are hours that have not been brought into 0 to 24, so
// a rise may be negative or a set may pass 24, and they mean something only when ok is true.
struct Sun {
  double days = 0, rise = 0, set = 0, morning = 0, evening = 0;
  bool ok = false;
};

// Computes on a local instance, away from the cached one. bCalculateAlmanc takes no date, so the
// date fields have to be filled in before the call.
Sun sun_of(double lat, double lon, U32 y, U32 m, U32 d) {
  CAstroInfo a(lat, lon);
  a.m_u32Year = y;
  a.m_u32Month = m;
  a.m_u32Day = d;
  Sun s;
  s.ok = a.bCalculateAlmanc(false, &s.days, &s.rise, &s.set, &s.morning, &s.evening);
  return s;
}

TEST_F(Almanac, ConstructedEmpty) {
  const CAstroInfo a(12.5, -80.25);
  EXPECT_EQ(a.m_dLatitude, 12.5);
  EXPECT_EQ(a.m_dLongitude, -80.25);
  EXPECT_EQ(a.m_dTimezone, 0.0);
  EXPECT_EQ(a.m_u32Year, 0u);
  EXPECT_EQ(a.m_u32SunriseHours, 0u);
  EXPECT_EQ(a.m_u32NextFullMoon_u32Day, 0u);
  EXPECT_EQ(a.m_dMoonPhase, 0.0);
  EXPECT_FALSE(a.m_bMoonWaxing);
  EXPECT_EQ(a.m_eQuadrum, CAstroInfo::AstroQuadrumNewMoon);
  // Construction alone already sets bit 0x1; the other bits wait for a computation.
  EXPECT_EQ(a.m_u32ValidityFlags, 0x1u);
}

TEST_F(Almanac, DayCount) {
  struct Case {
    U32 y, m, d;
    double days;
  };
  // Days are counted from noon of 2000-01-01. For 2024-01-01 that is 24 * 365 = 8760 plus the 6
  // leap days of 2000 to 2020, 8766; for 2000-03-01 it is 31 + 29 = 60.
  const Case cases[] = {{2000, 1, 1, 0}, {2024, 1, 1, 8766}, {1999, 12, 31, -1}, {2000, 3, 1, 60}, {2019, 8, 14, 7165}};
  for (const Case& c : cases) {
    EXPECT_EQ(sun_of(10, 10, c.y, c.m, c.d).days, c.days) << c.y << "-" << c.m << "-" << c.d;
    CAstroInfo a(0, 0);
    EXPECT_EQ(a.dConvertDaysToJ2000(c.y, c.m, c.d, 12.0), c.days);
    // The count starts at noon, so hour 0 of the same date lies half a day earlier: -0.5 for
    // 2000-01-01.
    EXPECT_EQ(a.dConvertDaysToJ2000(c.y, c.m, c.d, 0.0), c.days - 0.5);
  }
}

TEST_F(Almanac, TomorrowTable) {
  struct Case {
    U32 y, m, d, ty, tm, td;
  };
  // 2000 is a leap year by the rule of 400 and 2100 is none by the rule of 100. The last two rows
  // fix what happens to months that do not exist: month 0 has no last day, so 40 becomes 41, and
  // month 13 turns into January of the next year while the day still counts up from 5 to 6.
  const Case cases[] = {
      {2000, 2, 28, 2000, 2, 29}, {2100, 2, 28, 2100, 3, 1},  {2024, 2, 28, 2024, 2, 29}, {2024, 2, 29, 2024, 3, 1},
      {2023, 2, 28, 2023, 3, 1},  {2023, 12, 31, 2024, 1, 1}, {2023, 4, 30, 2023, 5, 1},  {2023, 4, 29, 2023, 4, 30},
      {2023, 1, 31, 2023, 2, 1},  {2023, 7, 31, 2023, 8, 1},  {2023, 8, 31, 2023, 9, 1},  {2023, 11, 30, 2023, 12, 1},
      {2023, 12, 30, 2023, 12, 31}, {2023, 0, 40, 2023, 0, 41}, {2023, 13, 5, 2024, 1, 6},
  };
  for (const Case& c : cases) {
    CAstroInfo a(0, 0);
    a.m_u32Year = c.y;
    a.m_u32Month = c.m;
    a.m_u32Day = c.d;
    a.vSetTomorrowDate();
    EXPECT_EQ(a.m_u32YearTomorrow, c.ty) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(a.m_u32MonthTomorrow, c.tm) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(a.m_u32DayTomorrow, c.td) << c.y << "-" << c.m << "-" << c.d;
    EXPECT_EQ(a.m_u32ValidityFlags & 0x4u, 0x4u);
  }
}

// At the equator the sun's centre is above the horizon for half the day and
// the time it takes to sink 0.83 degrees more at each end: 0.83 / 15 hours
// and a little more with the declination (1 / cos dec), about 6.6 to 7.3
// minutes a day. Civil twilight adds about 21 to 23 minutes at each end.
TEST_F(Almanac, EquatorHasTwelveHoursAndSevenMinutesOfDayAllYear) {
  for (U32 month = 1; month <= 12; ++month) {
    const Sun s = sun_of(0.0, 30.0, 2021, month, 15);
    ASSERT_TRUE(s.ok);
    double day = s.set - s.rise;
    // Rise and set can fall on either side of a day's end, which makes the difference negative by
    // a whole day.
    if (day < 0) day += 24;
    EXPECT_GT(day, 12.0 + 6.4 / 60) << month;
    EXPECT_LT(day, 12.0 + 7.5 / 60) << month;
    EXPECT_GT(s.rise - s.morning, 20.5 / 60) << month;
    EXPECT_LT(s.rise - s.morning, 23.5 / 60) << month;
    // The remainder by 24 removes a whole day that one pair of times may carry and the other not.
    // What is left must agree to 0.3 of a minute.
    EXPECT_NEAR(std::remainder(s.evening - s.set - (s.rise - s.morning), 24.0), 0.0, 0.3 / 60) << month;
  }
  // Away from it twilight lasts longer, about the same at each end.
  const Sun s = sun_of(45.0, 30.0, 2021, 3, 20);
  ASSERT_TRUE(s.ok);
  // In hours: between 27 and 36 minutes, against the 20.5 to 23.5 allowed at the equator.
  EXPECT_GT(s.rise - s.morning, 0.45);
  EXPECT_LT(s.rise - s.morning, 0.6);
  EXPECT_NEAR(std::remainder(s.evening - s.set - (s.rise - s.morning), 24.0), 0.0, 0.3 / 60);
}

TEST_F(Almanac, MidnightSunAtSeventyNorthInJune) {
  // With the sun about 23.4 degrees north, its lowest point at latitude 70 is 70 + 23.4 - 90 = 3.4
  // degrees above the horizon, so it does not set.
  const Sun s = sun_of(70.0, 20.0, 2022, 6, 21);
  ASSERT_TRUE(s.ok);
  // rise = T - 12 and set = T + 12: the same time of day.
  EXPECT_NEAR(std::remainder(s.set - s.rise, 24.0), 0.0, 1e-9);
  // The twilight times equal them and are not reduced.
  EXPECT_EQ(s.morning, s.rise);
  EXPECT_NEAR(s.evening - s.morning, 24.0, 1e-9);
  CAstroInfo a(70.0, 20.0);
  // The two arguments differ in unit: latitude goes in as degrees, declination as radians.
  const double decl = 23.44 * 0.017453292519943295;
  // Here the cosine of the hour angle would be about (-0.0145 - 0.940 * 0.398) / (0.342 * 0.917) =
  // -1.24, for which acos has no answer. The result is held at a half turn, which is 12 hours each
  // side of noon.
  EXPECT_EQ(a.dHourAngle(70.0, decl), 3.141592653589793);
  EXPECT_EQ(a.dTwilightHourAngle(70.0, decl), 3.141592653589793);
  // At the equator the arc is a quarter turn and the depression's part:
  // cos H = -sin h / cos dec.
  EXPECT_NEAR(a.dHourAngle(0.0, 0.1), std::acos(-std::sin(0.014515321612419507) / std::cos(0.1)), 1e-12);
  EXPECT_GT(a.dHourAngle(0.0, 0.1), 1.5707963267948966);
  EXPECT_GT(a.dHourAngle(45.0, 0.1), a.dHourAngle(0.0, 0.1));
  // A northern sun shortens the southern day: the cosine is about (-0.0145 + 0.707 * 0.0998) /
  // (0.707 * 0.995) = 0.08, an angle just under a quarter turn.
  EXPECT_LT(a.dHourAngle(-45.0, 0.1), 1.5707963267948966);
  // Twilight ends with the sun further below the horizon than at sunset, so its arc is the longer
  // one.
  EXPECT_GT(a.dTwilightHourAngle(45.0, 0.1), a.dHourAngle(45.0, 0.1));
}

TEST_F(Almanac, HoursPastTheDaysEndsAreTimesOfTheDay) {
  struct Case {
    double hours;
    U32 h, m, s;
  };
  // Whole days are added or taken away: -1.5 becomes 22.5, that is 22:30. Fractions of a second
  // are dropped: 23.999 hours is 23:59:56.4 and gives 56.
  const Case cases[] = {{24.5, 0, 30, 0}, {0.5, 0, 30, 0},    {-1.5, 22, 30, 0}, {10.25, 10, 15, 0},
                        {23.999, 23, 59, 56}, {36.0, 12, 0, 0}, {-0.25, 23, 45, 0}};
  // Kolkata is five and a half hours from UTC, so an offset of the host's zone slipping into the
  // result would show in the minutes as well as the hours.
  for (const char* zone : {"UTC", "Asia/Kolkata", "America/New_York"}) {
    test_support::ScopedZone z(zone);
    for (const Case& c : cases) {
      CAstroInfo a(0, 0);
      // 99 is no valid hour, minute or second, so an output that was not written cannot pass for a
      // result.
      U32 h = 99, m = 99, s = 99;
      ASSERT_TRUE(a.bConvertHoursAndMinutesFromDouble(c.hours, 2021, 3, 1, &h, &m, &s)) << c.hours;
      EXPECT_EQ(h, c.h) << zone << " " << c.hours;
      EXPECT_EQ(m, c.m) << zone << " " << c.hours;
      EXPECT_EQ(s, c.s) << zone << " " << c.hours;
    }
  }
  CAstroInfo a(0, 0);
  U32 h = 99, m = 99, s = 99;
  EXPECT_FALSE(a.bConvertHoursAndMinutesFromDouble(std::nan(""), 2021, 3, 1, &h, &m, &s));
  EXPECT_FALSE(a.bConvertHoursAndMinutesFromDouble(INFINITY, 2021, 3, 1, &h, &m, &s));
  // 1e300 is finite, so a test for NaN and infinity alone would let it through, yet its seconds
  // fit no integer type.
  EXPECT_FALSE(a.bConvertHoursAndMinutesFromDouble(1e300, 2021, 3, 1, &h, &m, &s));
  EXPECT_EQ(h, 99u);
  EXPECT_EQ(m, 99u);
  EXPECT_EQ(s, 99u);
}

TEST_F(Almanac, AngleInRange) {
  CAstroInfo a(0, 0);
  const double twoPi = 6.283185307179586;
  EXPECT_EQ(a.dAngleInRange(0.0), 0.0);
  EXPECT_NEAR(a.dAngleInRange(-1.0), twoPi - 1.0, 1e-12);
  EXPECT_NEAR(a.dAngleInRange(7.0), 7.0 - twoPi, 1e-12);
  // More than one turn has to be added: 16 turns are 100.531, which leaves 0.531.
  EXPECT_NEAR(a.dAngleInRange(-100.0), -100.0 + 16 * twoPi, 1e-12);
  // Nearly eight turns each way. Zero belongs to the range and a full turn does not.
  for (double x = -50; x < 50; x += 0.37) {
    const double r = a.dAngleInRange(x);
    EXPECT_GE(r, 0.0);
    EXPECT_LT(r, twoPi);
  }
}

// The same sun at the same UTC times whatever the host's zone.
TEST_F(Almanac, TimesDoNotShiftWithTheHostsZone) {
  U32 ref[6] = {};
  {
    test_support::ScopedZone z("UTC");
    ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(25.55, -80.23, 2019, 8, 14, 0.0, &ref[0], &ref[1], &ref[2], &ref[3], &ref[4],
                                           &ref[5]),
              TRUE);
  }
  // Miami: sunrise near 10:50 UTC, sunset near 23:55 UTC.
  EXPECT_EQ(ref[0], 10u);
  EXPECT_EQ(ref[2], 23u);
  for (const char* zone : {"Asia/Kolkata", "America/New_York"}) {
    test_support::ScopedZone z(zone);
    U32 v[6] = {};
    ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(25.55, -80.23, 2019, 8, 14, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
              TRUE);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(v[i], ref[i]) << zone << " " << i;
  }
}

TEST_F(Almanac, ComputationSetsItsFlagsAndZeroesTheMoonsRiseAndSet) {
  CAstroInfo a(40.0, -74.0);
  // A new instance holds zeros here already, so other values are planted first to show that the
  // computation itself clears them.
  a.m_u32MoonriseHours = 5;
  a.m_u32MoonsetSeconds = 7;
  EXPECT_TRUE(a.bCalculateAlmanac(2021, 3, 14, -5.0));
  // The bits add up to 0xFE7F, the value looked for in the printed dump below. The whole word is
  // compared, so 0x80 and 0x100 must stay clear.
  EXPECT_EQ(a.m_u32ValidityFlags, 0x1u | 0x2u | 0x4u | 0x8u | 0x10u | 0x20u | 0x40u | 0x200u | 0x400u | 0x800u |
                                      0x1000u | 0x2000u | 0x4000u | 0x8000u);
  EXPECT_EQ(a.m_u32MoonriseHours, 0u);
  EXPECT_EQ(a.m_u32MoonsetSeconds, 0u);
  EXPECT_EQ(a.m_dTimezone, -5.0);
  // New York in March, in its standard time: sunrise after 6, sunset after 18.
  EXPECT_EQ(a.m_u32SunriseHours, 6u);
  EXPECT_EQ(a.m_u32SunsetHours, 18u);
  EXPECT_LT(a.m_u32MorningTwilightHours * 60 + a.m_u32MorningTwilightMinutes,
            a.m_u32SunriseHours * 60 + a.m_u32SunriseMinutes);
  EXPECT_GT(a.m_u32EveningTwilightHours * 60 + a.m_u32EveningTwilightMinutes,
            a.m_u32SunsetHours * 60 + a.m_u32SunsetMinutes);
  EXPECT_GE(a.m_dMeanLongitude, 0.0);
  EXPECT_LT(a.m_dMeanLongitude, 6.283185307179586);
  // The phase is a signed share of a half turn: -0.5 gives -90 degrees. Negative means waxing, as
  // the next check holds.
  EXPECT_EQ(a.m_dMoonPhaseAngle, 180 * a.m_dMoonPhase);
  EXPECT_EQ(a.m_bMoonWaxing, a.m_dMoonPhaseAngle < 0);
  // vPrint writes to standard output. GetCapturedStdout returns the text and also ends the
  // capture, so the two calls must stay paired.
  testing::internal::CaptureStdout();
  a.vPrint();
  const std::string dump = testing::internal::GetCapturedStdout();
  EXPECT_NE(dump.find("Date: 2021-03-14, tomorrow 2021-03-15"), std::string::npos) << dump;
  EXPECT_NE(dump.find("flags 0xFE7F"), std::string::npos) << dump;
}

// Scans the days from a start for the first whose computed instance
// satisfies `want`; the date found is left in the instance.
template <typename Want>
bool find_day(CAstroInfo* a, Want want) {
  time_t t = 1546300800;  // 2019-01-01
  for (int i = 0; i < 400; ++i, t += 86400) {
    struct tm p {};
    gmtime_r(&t, &p);
    a->bCalculateAlmanac(static_cast<U32>(p.tm_year + 1900), static_cast<U32>(p.tm_mon + 1),
                         static_cast<U32>(p.tm_mday), 0.0);
    if (want(*a)) return true;
  }
  return false;
}

TEST_F(Almanac, FullMoonDayIsOctantFiveWithTheNextFullMoonToday) {
  CAstroInfo a(0, 0);
  // A next phase date may be today's, which is how the day of the full moon itself is recognised.
  ASSERT_TRUE(find_day(&a, [](const CAstroInfo& x) {
    return x.m_u32NextFullMoon_u32Month == x.m_u32Month && x.m_u32NextFullMoon_u32Day == x.m_u32Day;
  }));
  EXPECT_EQ(a.m_eQuadrum, CAstroInfo::AstroQuadrumFullMoon);
  EXPECT_NEAR(a.m_dMoonPercentIlluminated, 100.0, 1.0);
  // The day before was waxing gibbous.
  CAstroInfo b(0, 0);
  time_t t = 0;
  GTIME g{};
  ASSERT_TRUE(GTIME_bMakeDate(&g, static_cast<S32>(a.m_u32Year), static_cast<S32>(a.m_u32Month),
                              static_cast<S32>(a.m_u32Day), TRUE));
  // Stepping back in seconds crosses the start of a month or year correctly, where taking one from
  // the day field could give day 0.
  t = g.tv_sec - 86400;
  struct tm p {};
  gmtime_r(&t, &p);
  b.bCalculateAlmanac(static_cast<U32>(p.tm_year + 1900), static_cast<U32>(p.tm_mon + 1), static_cast<U32>(p.tm_mday),
                      0.0);
  EXPECT_EQ(b.m_eQuadrum, CAstroInfo::AstroQuadrumWaxingGibbous);
}

// Off the principal phase days the octant is gibbous above 50 % lit and a
// crescent at 50 % and below, waxing or waning.
TEST_F(Almanac, CrescentUpToHalfLitGibbousAbove) {
  // Both ends of a range count as inside, so the gibbous rows start just above 50 to leave exactly
  // half lit to the crescent.
  const struct {
    bool waxing;
    double from, to;  // per cent lit
    CAstroInfo::AstroQuadrum octant;
  } cases[] = {
      {true, 25.0, 50.0, CAstroInfo::AstroQuadrumWaxingCrescent},
      {true, 50.0001, 75.0, CAstroInfo::AstroQuadrumWaxingGibbous},
      {false, 25.0, 50.0, CAstroInfo::AstroQuadrumWaningCrescent},
      {false, 50.0001, 75.0, CAstroInfo::AstroQuadrumWaningGibbous},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << (c.waxing ? "waxing " : "waning ") << c.from << " to " << c.to);
    CAstroInfo a(0, 0);
    ASSERT_TRUE(find_day(&a, [&c](const CAstroInfo& x) {
      // A day named after a principal phase keeps that name whatever its light. A quarter day can
      // be close to half lit and would otherwise match these ranges.
      const bool principal = x.m_eQuadrum == CAstroInfo::AstroQuadrumNewMoon ||
                             x.m_eQuadrum == CAstroInfo::AstroQuadrumFirstQuarter ||
                             x.m_eQuadrum == CAstroInfo::AstroQuadrumFullMoon ||
                             x.m_eQuadrum == CAstroInfo::AstroQuadrumThirdQuarter;
      return !principal && x.m_bMoonWaxing == c.waxing && x.m_dMoonPercentIlluminated >= c.from &&
             x.m_dMoonPercentIlluminated <= c.to;
    }));
    EXPECT_EQ(a.m_eQuadrum, c.octant) << a.m_dMoonPercentIlluminated;
  }
}

TEST_F(Almanac, NextPhaseAfterEachOctant) {
  struct Case {
    CAstroInfo::AstroQuadrum octant;
    U32 next;
  };
  // The codes are 1 new, 3 first quarter, 5 full and 7 last quarter. On the day of a full or new
  // moon the answer is the phase after it, 7 or 3, although the stored date of the phase itself is
  // still today's.
  const Case cases[] = {
      {CAstroInfo::AstroQuadrumWaxingCrescent, 3}, {CAstroInfo::AstroQuadrumWaxingGibbous, 5},
      {CAstroInfo::AstroQuadrumWaningGibbous, 7},  {CAstroInfo::AstroQuadrumWaningCrescent, 1},
      {CAstroInfo::AstroQuadrumFullMoon, 7},       {CAstroInfo::AstroQuadrumNewMoon, 3},
  };
  for (const Case& c : cases) {
    CAstroInfo a(0, 0);
    ASSERT_TRUE(find_day(&a, [&c](const CAstroInfo& x) { return x.m_eQuadrum == c.octant; })) << c.octant;
    ASTRO_vDropCachedInstance();
    U32 rise[6] = {};
    // This call puts the found date into the cached instance. At the equator the sun rises and
    // sets every day, so TRUE can be expected whatever date the scan stopped at.
    ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(0, 0, a.m_u32Year, a.m_u32Month, a.m_u32Day, 0.0, &rise[0], &rise[1],
                                           &rise[2], &rise[3], &rise[4], &rise[5]),
              TRUE);
    U32 phase = 0, month = 0, day = 0;
    // The date of 1990 is a decoy: the answer has to come from the instance made just above.
    EXPECT_EQ(ASTRO_bGetNextMoonPhase(0, 0, 1990, 1, 1, 0.0, &phase, &month, &day), TRUE);
    EXPECT_EQ(phase, c.next) << c.octant;
    // Indexed by phase code, so the even slots are only filler.
    const U32 wantMonth[] = {0, a.m_u32NextNewMoon_u32Month, 0, a.m_u32NextFirstQuarterMoon_u32Month, 0,
                             a.m_u32NextFullMoon_u32Month, 0, a.m_u32NextLastQuarterMoon_u32Month};
    const U32 wantDay[] = {0, a.m_u32NextNewMoon_u32Day, 0, a.m_u32NextFirstQuarterMoon_u32Day, 0,
                           a.m_u32NextFullMoon_u32Day, 0, a.m_u32NextLastQuarterMoon_u32Day};
    EXPECT_EQ(month, wantMonth[c.next]) << c.octant;
    EXPECT_EQ(day, wantDay[c.next]) << c.octant;
  }
}

TEST_F(Almanac, PhaseDatesComeInOrderWithinAMonth) {
  CAstroInfo a(0, 0);
  a.bCalculateAlmanac(2019, 8, 14, 0.0);
  // 2019-08-15 was a full moon; the last quarter, new moon and first
  // quarter follow about a week apart.
  EXPECT_EQ(a.m_u32NextFullMoon_u32Month, 8u);
  EXPECT_NEAR(static_cast<int>(a.m_u32NextFullMoon_u32Day), 15, 1);
  EXPECT_EQ(a.m_eQuadrum, CAstroInfo::AstroQuadrumWaxingGibbous);
  EXPECT_TRUE(a.m_bMoonWaxing);
  EXPECT_GT(a.m_dMoonPercentIlluminated, 90.0);
  U32 v[8] = {};
  // The outputs are pairs of month and day in the order new, full, first quarter, last quarter,
  // which is not the order of the phases in the sky. The position differs from that of the
  // instance above, yet the dates must agree.
  ASTRO_bGetMoonPhaseDates(1, 2, 2019, 8, 14, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]);
  EXPECT_EQ(v[0], a.m_u32NextNewMoon_u32Month);
  EXPECT_EQ(v[1], a.m_u32NextNewMoon_u32Day);
  EXPECT_EQ(v[2], a.m_u32NextFullMoon_u32Month);
  EXPECT_EQ(v[3], a.m_u32NextFullMoon_u32Day);
  EXPECT_EQ(v[4], a.m_u32NextFirstQuarterMoon_u32Month);
  EXPECT_EQ(v[5], a.m_u32NextFirstQuarterMoon_u32Day);
  EXPECT_EQ(v[6], a.m_u32NextLastQuarterMoon_u32Month);
  EXPECT_EQ(v[7], a.m_u32NextLastQuarterMoon_u32Day);
  // The phase-dates entry made the instance; the next reads it whatever
  // its arguments.
  ASSERT_NE(ASTRO_pCachedInstance(), nullptr);
  U32 w[8] = {};
  ASTRO_bGetMoonPhaseDates(50, 60, 2020, 1, 1, 3.0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5], &w[6], &w[7]);
  for (int i = 0; i < 8; ++i) EXPECT_EQ(w[i], v[i]) << i;
  // The latitude of the first call is still there, so the second call did not rebuild the
  // instance.
  EXPECT_EQ(ASTRO_pCachedInstance()->m_dLatitude, 1.0);
}

// Unlike the moon entries, the sunrise entry looks at its arguments: a new date is recomputed in
// the same instance, and a new position replaces what was cached.
TEST_F(Almanac, InstanceReusedForTheSamePositionAndRebuiltForABitOff) {
  U32 v[6] = {};
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(45.0, -93.0, 2021, 6, 1, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), TRUE);
  const CAstroInfo* first = ASTRO_pCachedInstance();
  ASSERT_NE(first, nullptr);
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(45.0, -93.0, 2021, 6, 2, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), TRUE);
  EXPECT_EQ(ASTRO_pCachedInstance(), first);
  EXPECT_EQ(first->m_u32Day, 2u);  // recomputed for the new date
  // The neighbouring double, about 1.4e-14 degrees away. Positions are compared exactly, with no
  // tolerance.
  const double off = std::nextafter(-93.0, 0.0);
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(45.0, off, 2021, 6, 2, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), TRUE);
  // The pointer is fetched anew because the old instance may be gone after a change of position;
  // first is not read from here on.
  ASSERT_NE(ASTRO_pCachedInstance(), nullptr);
  EXPECT_EQ(ASTRO_pCachedInstance()->m_dLongitude, off);
  EXPECT_EQ(ASTRO_pCachedInstance()->m_u32ValidityFlags & 0x1u, 0x1u);
  const double offLat = std::nextafter(45.0, 90.0);
  ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(offLat, off, 2021, 6, 2, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]), TRUE);
  EXPECT_EQ(ASTRO_pCachedInstance()->m_dLatitude, offLat);
}

TEST_F(Almanac, TomorrowNeedsAnInstance) {
  // The outputs run day, month, year, the reverse of the order in which the other entries take a
  // date. Without an instance they keep these values.
  U32 d = 7, m = 8, y = 9;
  EXPECT_EQ(ASTRO_bGetDateTomorrow(&d, &m, &y), FALSE);
  EXPECT_EQ(d, 7u);
  EXPECT_EQ(m, 8u);
  EXPECT_EQ(y, 9u);
  U32 v[6] = {};
  ASTRO_bGetSunriseSunsetTimes(45.0, -93.0, 2023, 12, 31, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
  EXPECT_EQ(ASTRO_bGetDateTomorrow(&d, &m, &y), TRUE);
  EXPECT_EQ(d, 1u);
  EXPECT_EQ(m, 1u);
  EXPECT_EQ(y, 2024u);
}

TEST_F(Almanac, NextMoonPhaseMakesTheInstanceWhenThereIsNone) {
  U32 phase = 0, month = 0, day = 0;
  // With nothing cached the arguments do count. The full moon of 2019-08-15 is a day ahead, hence
  // code 5 in month 8.
  EXPECT_EQ(ASTRO_bGetNextMoonPhase(10.0, 20.0, 2019, 8, 14, 0.0, &phase, &month, &day), TRUE);
  ASSERT_NE(ASTRO_pCachedInstance(), nullptr);
  EXPECT_EQ(ASTRO_pCachedInstance()->m_u32Day, 14u);
  EXPECT_EQ(phase, 5u);
  EXPECT_EQ(month, 8u);
}

// Polar night: no sunrise, no sunset; FALSE with the outputs untouched,
// and no time made of a NaN.
TEST_F(Almanac, PolarNightGivesNoTimes) {
  // At 78 degrees in midwinter the noon sun stands at 90 - 78 - 23.4 = -11.4 degrees, well below
  // the horizon.
  for (const double lat : {78.0, -78.0}) {
    const U32 month = lat > 0 ? 12 : 6;
    // Six different values, so that an output overwritten or swapped on failure would be noticed.
    U32 v[6] = {11, 12, 13, 14, 15, 16};
    EXPECT_EQ(ASTRO_bGetSunriseSunsetTimes(lat, 15.0, 2021, month, 20, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
              FALSE);
    for (U32 i = 0; i < 6; ++i) EXPECT_EQ(v[i], 11 + i);
    const CAstroInfo* a = ASTRO_pCachedInstance();
    ASSERT_NE(a, nullptr);
    // These bits are the way to tell a missing time from midnight, since the fields below read 0
    // in both cases.
    EXPECT_EQ(a->m_u32ValidityFlags & (0x8u | 0x10u | 0x20u | 0x40u), 0u);
    EXPECT_EQ(a->m_u32SunriseHours, 0u);
    EXPECT_EQ(a->m_u32SunsetMinutes, 0u);
    // The moon is still computed.
    EXPECT_EQ(a->m_u32ValidityFlags & 0x8000u, 0x8000u);
    const Sun s = sun_of(lat, 15.0, 2021, month, 20);
    EXPECT_FALSE(s.ok);
    // The raw computation reports the missing sunrise as NaN, so ok must be tested before the
    // times are used.
    EXPECT_TRUE(std::isnan(s.rise));
  }
  // A position or zone that is no number gives no times either.
  for (const double lon : {std::nan(""), static_cast<double>(INFINITY), 1e300}) {
    U32 w[6] = {21, 22, 23, 24, 25, 26};
    EXPECT_EQ(ASTRO_bGetSunriseSunsetTimes(10.0, lon, 2021, 3, 1, 0.0, &w[0], &w[1], &w[2], &w[3], &w[4], &w[5]), FALSE);
    EXPECT_EQ(w[0], 21u);
    EXPECT_EQ(w[5], 26u);
  }
  U32 z[6] = {};
  // A zone that is NaN must fail in the same way, even at a place and date with an ordinary
  // sunrise.
  EXPECT_EQ(ASTRO_bGetSunriseSunsetTimes(10.0, 10.0, 2021, 3, 1, std::nan(""), &z[0], &z[1], &z[2], &z[3], &z[4], &z[5]),
            FALSE);
  // South of the polar circle the sun rises on the shortest day.
  U32 v[6] = {};
  // At 66 degrees the noon sun still reaches 90 - 66 - 23.44 = 0.56 degrees, so there is a short
  // day.
  EXPECT_EQ(ASTRO_bGetSunriseSunsetTimes(66.0, 15.0, 2021, 12, 21, 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
            TRUE);
}

}  // namespace
