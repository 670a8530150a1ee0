// The almanac against libnova: sunrise and sunset against its rise and set
// of the sun (VSOP87, the standard horizon), the next phase dates against
// where the Moon's ecliptic longitude runs 0, 90, 180 and 270 degrees ahead
// of the Sun's (ELP 2000-82B). Random positions within 60 degrees of the
// equator and dates from 2001 to 2037, under two host zones.
#include <libnova/julian_day.h>
#include <libnova/lunar.h>
#include <libnova/solar.h>

#include <cmath>
#include <ctime>
#include <algorithm>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "astro/CAstro.h"
#include "support/scoped_zone.h"

namespace {

constexpr double kUnixEpochJd = 2440587.5;

double jd_of(time_t t) { return kUnixEpochJd + static_cast<double>(t) / 86400.0; }

time_t midnight_of(int y, int m, int d) {
  struct tm p {};
  p.tm_year = y - 1900;
  p.tm_mon = m - 1;
  p.tm_mday = d;
  return timegm(&p);
}

// Minutes between two times of day, around the clock.
double clock_apart(double a, double b) {
  double d = std::fmod(std::fabs(a - b), 1440.0);
  return d > 720 ? 1440 - d : d;
}

double minute_of_day(double jd) {
  const double days = jd - kUnixEpochJd;
  const double m = std::fmod(days * 1440.0, 1440.0);
  return m < 0 ? m + 1440 : m;
}

// libnova's rises (or sets) of the days around the date, as minutes of
// the UTC day.
std::vector<double> libnova_events(double lat, double lon, time_t midnight, bool rise) {
  std::vector<double> out;
  ln_lnlat_posn observer{lon, lat};
  for (int k = -1; k <= 1; ++k) {
    ln_rst_time rst{};
    if (ln_get_solar_rst(jd_of(midnight + k * 86400 + 43200), &observer, &rst) != 0) continue;
    out.push_back(minute_of_day(rise ? rst.rise : rst.set));
  }
  return out;
}

double nearest(const std::vector<double>& events, double minute) {
  double best = 1e9;
  for (double e : events) best = std::min(best, clock_apart(e, minute));
  return best;
}

// The Moon's ecliptic longitude minus the Sun's, in [0, 360).
double elongation(double jd) {
  ln_lnlat_posn moon{};
  ln_lnlat_posn sun{};
  ln_get_lunar_ecl_coords(jd, &moon, 0);
  ln_get_solar_ecl_coords(jd, &sun);
  const double e = std::fmod(moon.lng - sun.lng, 360.0);
  return e < 0 ? e + 360 : e;
}

// The days (since 1970) from `from` to `to` at which the elongation passes
// `target` degrees: a day's step (the Moon gains about 12 degrees a day on
// the Sun), then halved down to an hour.
std::vector<double> crossings(double from, double to, double target) {
  std::vector<double> out;
  const auto ahead = [target](double day) {
    double d = std::fmod(elongation(kUnixEpochJd + day) - target, 360.0);
    if (d < -180) d += 360;
    if (d >= 180) d -= 360;
    return d;
  };
  double prev = ahead(from);
  for (double t = from + 1; t <= to; t += 1) {
    const double now = ahead(t);
    if (prev < 0 && now >= 0 && now - prev < 90) {
      double a = t - 1;
      double b = t;
      while (b - a > 1.0 / 24) {
        const double mid = (a + b) / 2;
        (ahead(mid) < 0 ? a : b) = mid;
      }
      out.push_back((a + b) / 2);
    }
    prev = now;
  }
  return out;
}

class AlmanacOracle : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override { ASTRO_vDropCachedInstance(); }
  void TearDown() override { ASTRO_vDropCachedInstance(); }
};

TEST_P(AlmanacOracle, SunriseAndSunsetWithinTwoAndAHalfMinutesOfLibnova) {
  test_support::ScopedZone zone(GetParam());
  std::mt19937 rng(20190814);
  std::uniform_real_distribution<double> lat(-60.0, 60.0);
  std::uniform_real_distribution<double> lon(-180.0, 180.0);
  std::uniform_int_distribution<int> year(2001, 2037);
  std::uniform_int_distribution<int> month(1, 12);
  std::uniform_int_distribution<int> day(1, 28);
  double worst = 0;
  for (int i = 0; i < 600; ++i) {
    const double la = lat(rng);
    const double lo = lon(rng);
    const int y = year(rng);
    const int m = month(rng);
    const int d = day(rng);
    U32 v[6] = {};
    ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(la, lo, static_cast<U32>(y), static_cast<U32>(m), static_cast<U32>(d), 0.0,
                                           &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
              TRUE);
    const time_t midnight = midnight_of(y, m, d);
    const double rise = nearest(libnova_events(la, lo, midnight, true), v[0] * 60.0 + v[1]);
    const double set = nearest(libnova_events(la, lo, midnight, false), v[2] * 60.0 + v[3]);
    const double next = nearest(libnova_events(la, lo, midnight + 86400, true), v[4] * 60.0 + v[5]);
    // Our times are truncated to the minute: up to a minute more apart, and
    // libnova's own interpolated rise and set about a minute from the sky's
    // (almanac_sky_test.cpp holds ours to PyEphem's to the second).
    EXPECT_LE(rise, 2.5) << la << " " << lo << " " << y << "-" << m << "-" << d;
    EXPECT_LE(set, 2.5) << la << " " << lo << " " << y << "-" << m << "-" << d;
    EXPECT_LE(next, 2.5) << la << " " << lo << " " << y << "-" << m << "-" << d;
    worst = std::max({worst, rise, set, next});
  }
  RecordProperty("worst_minutes", std::to_string(worst));
}

TEST_P(AlmanacOracle, NextPhaseDatesNearTheMoonsElongations) {
  test_support::ScopedZone zone(GetParam());
  std::mt19937 rng(1565800200);
  std::uniform_int_distribution<int> year(2001, 2037);
  std::uniform_int_distribution<int> month(1, 12);
  std::uniform_int_distribution<int> day(1, 28);
  for (int i = 0; i < 40; ++i) {
    const int y = year(rng);
    const int m = month(rng);
    const int d = day(rng);
    ASTRO_vDropCachedInstance();
    U32 v[8] = {};
    ASSERT_EQ(ASTRO_bGetMoonPhaseDates(30.0, 10.0, static_cast<U32>(y), static_cast<U32>(m), static_cast<U32>(d), 0.0,
                                       &v[0], &v[1], &v[2], &v[3], &v[4], &v[5], &v[6], &v[7]),
              TRUE);
    const CAstroInfo* a = ASTRO_pCachedInstance();
    ASSERT_NE(a, nullptr);
    const time_t today = midnight_of(y, m, d);
    struct Phase {
      double degrees;
      U32 y, m, d;
    };
    const Phase phases[] = {
        {0, a->m_u32NextNewMoon_u32Year, a->m_u32NextNewMoon_u32Month, a->m_u32NextNewMoon_u32Day},
        {90, a->m_u32NextFirstQuarterMoon_u32Year, a->m_u32NextFirstQuarterMoon_u32Month,
         a->m_u32NextFirstQuarterMoon_u32Day},
        {180, a->m_u32NextFullMoon_u32Year, a->m_u32NextFullMoon_u32Month, a->m_u32NextFullMoon_u32Day},
        {270, a->m_u32NextLastQuarterMoon_u32Year, a->m_u32NextLastQuarterMoon_u32Month,
         a->m_u32NextLastQuarterMoon_u32Day},
    };
    for (const Phase& p : phases) {
      const time_t date = midnight_of(static_cast<int>(p.y), static_cast<int>(p.m), static_cast<int>(p.d));
      // Next: today or later, within a month.
      EXPECT_GE(date, today);
      EXPECT_LE(date, today + 30 * 86400);
      const double ours = static_cast<double>(date) / 86400.0;  // midnight of the date, in days
      const std::vector<double> when = crossings(ours - 3, ours + 3, p.degrees);
      ASSERT_FALSE(when.empty()) << p.degrees;
      double best = 1e9;
      for (double t : when) best = std::min(best, std::fabs(std::floor(t) - ours));
      // The day of the crossing (found to the hour): the same, or the next
      // or last when it lies within the hour of midnight.
      EXPECT_LE(best, 1.0) << p.degrees << " " << y << "-" << m << "-" << d;
    }
  }
}

INSTANTIATE_TEST_SUITE_P(Zones, AlmanacOracle, ::testing::Values("UTC", "Asia/Kolkata"),
                         [](const ::testing::TestParamInfo<const char*>& info) {
                           return std::string(info.param[0] == 'U' ? "Utc" : "Kolkata");
                         });

}  // namespace
