// The almanac against PyEphem, asked at test time (tests/astro/sky_oracle.py):
// sunrise and sunset of the local day within a quarter of a minute below 60
// degrees of latitude (a median under six seconds), the midnight sun and
// the polar night where PyEphem has them, and the next phase dates equal to
// the UTC days of the true phases of 2026 to 2030.
#include <algorithm>
#include <cmath>
#include <ctime>
#include <random>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "astro/CAstro.h"
#include "astro/CAstroInfo.h"
#include "astro/lunar_phase.h"
#include "astro/sky_oracle.h"
#include "support/scoped_zone.h"

namespace almanac_sky {

constexpr long long kDayMs = 86400000;

time_t utc_midnight(int y, int m, int d) {
  struct tm p {};
  p.tm_year = y - 1900;
  p.tm_mon = m - 1;
  p.tm_mday = d;
  return timegm(&p);
}

// Minutes between a time of day (seconds into the UTC day) and an instant
// (ms), around the clock.
double clock_minutes(double seconds, long long ms) {
  const double other = std::fmod(static_cast<double>(ms % kDayMs) / 1000.0, 86400.0);
  double d = std::fmod(std::fabs(seconds - other), 86400.0);
  if (d > 43200) d = 86400 - d;
  return d / 60.0;
}

struct Place {
  double lat, lon;
  int y, m, d;
};

std::string day_request(const Place& p) {
  return "day " + std::to_string(p.lat) + " " + std::to_string(p.lon) + " " + std::to_string(p.y) + " " +
         std::to_string(p.m) + " " + std::to_string(p.d);
}

// The oracle's answer of one kind ("rise", "set", "next"): its instant, or
// "up" / "down" for the day without it.
std::string label_of(const sky_oracle::Answer& a, std::size_t index) {
  return index < a.size() && !a[index].empty() ? a[index][0] : "";
}
long long instant_of(const sky_oracle::Answer& a, std::size_t index) {
  return index < a.size() && a[index].size() == 2 ? std::stoll(a[index][1]) : 0;
}

class AlmanacSky : public ::testing::Test {
 protected:
  void SetUp() override { ASTRO_vDropCachedInstance(); }
  void TearDown() override { ASTRO_vDropCachedInstance(); }
};

TEST_F(AlmanacSky, SunriseAndSunsetWithinAQuarterMinuteBelowSixtyDegrees) {
  std::mt19937 rng(20261219);
  std::uniform_real_distribution<double> lat(-60.0, 60.0);
  std::uniform_real_distribution<double> lon(-180.0, 180.0);
  std::uniform_int_distribution<int> year(2001, 2037);
  std::uniform_int_distribution<int> month(1, 12);
  std::uniform_int_distribution<int> day(1, 28);
  std::vector<Place> places;
  // The equator, and the edge of the range, at the solstices and equinoxes.
  for (const double la : {0.0, 59.9, -59.9}) {
    for (const int m : {3, 6, 9, 12}) places.push_back({la, 10.0, 2027, m, 21});
  }
  while (places.size() < 400) places.push_back({lat(rng), lon(rng), year(rng), month(rng), day(rng)});
  std::vector<std::string> requests;
  for (const Place& p : places) requests.push_back(day_request(p));
  const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask(requests);
  ASSERT_EQ(sky.size(), places.size()) << "PyEphem (python3-ephem) did not answer";

  for (const char* zone : {"UTC", "Asia/Kolkata"}) {
    test_support::ScopedZone scoped(zone);
    std::vector<double> apart;
    for (std::size_t i = 0; i < places.size(); ++i) {
      const Place& p = places[i];
      ASSERT_EQ(label_of(sky[i], 0), "rise");
      ASSERT_EQ(label_of(sky[i], 1), "set");
      ASSERT_EQ(label_of(sky[i], 2), "next");
      U32 v[6] = {};
      ASSERT_EQ(ASTRO_bGetSunriseSunsetTimes(p.lat, p.lon, static_cast<U32>(p.y), static_cast<U32>(p.m),
                                             static_cast<U32>(p.d), 0.0, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]),
                TRUE);
      const CAstroInfo* a = ASTRO_pCachedInstance();
      ASSERT_NE(a, nullptr);
      const double ours[] = {
          a->m_u32SunriseHours * 3600.0 + a->m_u32SunriseMinutes * 60.0 + a->m_u32SunriseSeconds,
          a->m_u32SunsetHours * 3600.0 + a->m_u32SunsetMinutes * 60.0 + a->m_u32SunsetSeconds,
          a->m_u32SunriseTomorrowHours * 3600.0 + a->m_u32SunriseTomorrowMinutes * 60.0 +
              a->m_u32SunriseTomorrowSeconds,
      };
      for (std::size_t k = 0; k < 3; ++k) {
        const double minutes = clock_minutes(ours[k], instant_of(sky[i], k));
        EXPECT_LE(minutes, 0.25) << label_of(sky[i], k) << " at " << p.lat << " " << p.lon << " " << p.y << "-" << p.m
                                 << "-" << p.d << " in " << zone;
        apart.push_back(minutes);
      }
      // The entry's hours and minutes are those of the instance.
      EXPECT_EQ(v[0], a->m_u32SunriseHours);
      EXPECT_EQ(v[3], a->m_u32SunsetMinutes);
    }
    std::sort(apart.begin(), apart.end());
    const double median = apart[apart.size() / 2];
    EXPECT_LT(median, 0.1) << zone;
    RecordProperty(std::string("median_minutes_") + zone, std::to_string(median));
    RecordProperty(std::string("worst_minutes_") + zone, std::to_string(apart.back()));
  }
}

// Above the polar circles: where PyEphem has the sun above the horizon all
// the local day, the almanac's day is 24 hours (rise and set at the same
// time); where it has it below, the almanac has no times; where it has a
// rise and a set, the almanac has both, within a minute (the sun's
// declination changes the arc fast there). Days within two of a change of
// PyEphem's answer are left out: there a minute of declination decides.
TEST_F(AlmanacSky, MidnightSunAndPolarNightWherePyEphemHasThem) {
  struct Station {
    double lat, lon;
  };
  const Station stations[] = {{69.65, 18.96}, {68.97, 33.08}, {70.0, -148.5}, {-68.6, 77.97}};
  std::vector<Place> places;
  for (const Station& s : stations) {
    for (int day = 0; day < 365; day += 2) {
      const time_t t = utc_midnight(2028, 1, 1) + static_cast<time_t>(day) * 86400;
      struct tm p {};
      gmtime_r(&t, &p);
      places.push_back({s.lat, s.lon, p.tm_year + 1900, p.tm_mon + 1, p.tm_mday});
    }
  }
  std::vector<std::string> requests;
  for (const Place& p : places) requests.push_back(day_request(p));
  const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask(requests);
  ASSERT_EQ(sky.size(), places.size()) << "PyEphem (python3-ephem) did not answer";
  const auto kind = [&sky](std::size_t i) {
    const std::string r = label_of(sky[i], 0);
    const std::string s = label_of(sky[i], 1);
    if (r == "up" || s == "up") return std::string("up");
    if (r == "down" || s == "down") return std::string("down");
    return std::string("day");
  };
  int up = 0, down = 0, days = 0;
  double worst = 0;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const Place& p = places[i];
    const std::size_t first = i - std::min<std::size_t>(i, 1);
    bool settled = true;
    for (std::size_t j = first; j <= i + 1 && j < places.size(); ++j) {
      settled = settled && places[j].lat == p.lat && kind(j) == kind(i);
    }
    if (!settled) continue;
    CAstroInfo a(p.lat, p.lon);
    a.m_u32Year = static_cast<U32>(p.y);
    a.m_u32Month = static_cast<U32>(p.m);
    a.m_u32Day = static_cast<U32>(p.d);
    double d = 0, rise = 0, set = 0, morning = 0, evening = 0;
    const bool sun = a.bCalculateAlmanc(false, &d, &rise, &set, &morning, &evening);
    const std::string where =
        std::to_string(p.lat) + " " + std::to_string(p.y) + "-" + std::to_string(p.m) + "-" + std::to_string(p.d);
    if (kind(i) == "down") {
      EXPECT_FALSE(sun) << where;
      ++down;
    } else if (kind(i) == "up") {
      ASSERT_TRUE(sun) << where;
      EXPECT_NEAR(std::fmod(set - rise + 48.0, 24.0), 0.0, 1e-9) << where;
      ++up;
    } else {
      ASSERT_TRUE(sun) << where;
      EXPECT_GT(std::fabs(std::remainder(set - rise, 24.0)), 1e-6) << "a night at " << where;
      const double r = std::fmod(rise + 48.0, 24.0) * 3600.0;
      const double s = std::fmod(set + 48.0, 24.0) * 3600.0;
      const double ra = clock_minutes(r, instant_of(sky[i], 0));
      const double sa = clock_minutes(s, instant_of(sky[i], 1));
      EXPECT_LE(ra, 1.0) << "rise at " << where;
      EXPECT_LE(sa, 1.0) << "set at " << where;
      worst = std::max({worst, ra, sa});
      ++days;
    }
  }
  RecordProperty("worst_minutes", std::to_string(worst));
  EXPECT_GT(up, 50);
  EXPECT_GT(down, 30);
  EXPECT_GT(days, 200);
}

struct OraclePhase {
  LUNAR_PHASE phase;
  long long ms;
};

std::vector<OraclePhase> oracle_phases(long long from, long long to) {
  const std::vector<sky_oracle::Answer> sky =
      sky_oracle::Ask({"phases " + std::to_string(from) + " " + std::to_string(to)});
  std::vector<OraclePhase> out;
  if (sky.size() != 1) return out;
  for (const sky_oracle::Line& l : sky[0]) {
    if (l.size() != 2) continue;
    const LUNAR_PHASE p = l[0] == "new"     ? LUNAR_PHASE_NEW
                          : l[0] == "first" ? LUNAR_PHASE_FIRST_QUARTER
                          : l[0] == "full"  ? LUNAR_PHASE_FULL
                                            : LUNAR_PHASE_LAST_QUARTER;
    out.push_back({p, std::stoll(l[1])});
  }
  return out;
}

// The instants themselves: every principal phase of 2026 to 2030 within
// half a minute of PyEphem's.
TEST(LunarPhase, TruePhasesWithinHalfAMinuteOfPyEphem) {
  const long long from = static_cast<long long>(utc_midnight(2026, 1, 1)) * 1000;
  const long long to = static_cast<long long>(utc_midnight(2031, 1, 1)) * 1000;
  const std::vector<OraclePhase> sky = oracle_phases(from, to);
  ASSERT_GT(sky.size(), 240u) << "PyEphem (python3-ephem) did not answer";
  double worst = 0;
  for (const OraclePhase& o : sky) {
    const double jd = 2440587.5 + static_cast<double>(o.ms) / kDayMs;
    // The next one from a day before PyEphem's.
    const double ours = LUNAR_dNextPhaseJd(jd - 1, o.phase);
    const double minutes = std::fabs(ours - jd) * 1440.0;
    EXPECT_LE(minutes, 0.5) << o.phase << " at " << o.ms;
    worst = std::max(worst, minutes);
  }
  RecordProperty("worst_minutes", std::to_string(worst));
  // The lunation around an instant: the last phase at or before it.
  LUNAR_PHASE p = LUNAR_PHASE_NEW;
  double a = 0, b = 0;
  const double mid = 2440587.5 + static_cast<double>(sky[10].ms + sky[11].ms) / 2.0 / kDayMs;
  LUNAR_vPhaseAround(mid, &p, &a, &b);
  EXPECT_EQ(p, sky[10].phase);
  EXPECT_NEAR(a, 2440587.5 + static_cast<double>(sky[10].ms) / kDayMs, 0.5 / 1440);
  EXPECT_NEAR(b, 2440587.5 + static_cast<double>(sky[11].ms) / kDayMs, 0.5 / 1440);
}

// What the ice view and the info box show: asked on each day from three
// days before a phase to its day, the almanac names PyEphem's UTC day of
// the phase (a phase within a minute of midnight may fall either side),
// and on that day the octant is the phase's own.
TEST_F(AlmanacSky, NextPhaseDatesAreTheDaysOfTheTruePhases) {
  const long long from = static_cast<long long>(utc_midnight(2026, 1, 1)) * 1000;
  const long long to = static_cast<long long>(utc_midnight(2031, 1, 1)) * 1000;
  const std::vector<OraclePhase> sky = oracle_phases(from, to);
  ASSERT_GT(sky.size(), 240u) << "PyEphem (python3-ephem) did not answer";
  test_support::ScopedZone scoped("America/Los_Angeles");
  int same = 0, total = 0;
  for (const OraclePhase& o : sky) {
    const long long dayMs = o.ms - o.ms % kDayMs;
    const long long fromMidnight = std::min(o.ms - dayMs, dayMs + kDayMs - o.ms);
    for (int before = 3; before >= 0; --before) {
      const time_t t = static_cast<time_t>((dayMs - before * kDayMs) / 1000);
      struct tm p {};
      gmtime_r(&t, &p);
      if (p.tm_year + 1900 < 2026) continue;
      CAstroInfo a(45.0, -120.0);
      a.bCalculateAlmanac(static_cast<U32>(p.tm_year + 1900), static_cast<U32>(p.tm_mon + 1),
                          static_cast<U32>(p.tm_mday), 0.0);
      const U32* date = o.phase == LUNAR_PHASE_NEW             ? &a.m_u32NextNewMoon_u32Year
                        : o.phase == LUNAR_PHASE_FIRST_QUARTER ? &a.m_u32NextFirstQuarterMoon_u32Year
                        : o.phase == LUNAR_PHASE_FULL          ? &a.m_u32NextFullMoon_u32Year
                                                               : &a.m_u32NextLastQuarterMoon_u32Year;
      const long long named = static_cast<long long>(utc_midnight(static_cast<int>(date[0]), static_cast<int>(date[1]),
                                                                  static_cast<int>(date[2]))) *
                              1000;
      ++total;
      if (named == dayMs) {
        ++same;
      } else {
        EXPECT_LE(fromMidnight, 60000) << o.phase << " at " << o.ms << " named " << named;
        EXPECT_LE(std::llabs(named - dayMs), kDayMs) << o.phase << " at " << o.ms;
      }
      if (before == 0 && named == dayMs) {
        const CAstroInfo::AstroQuadrum own[] = {CAstroInfo::AstroQuadrumNewMoon, CAstroInfo::AstroQuadrumFirstQuarter,
                                                CAstroInfo::AstroQuadrumFullMoon, CAstroInfo::AstroQuadrumThirdQuarter};
        EXPECT_EQ(a.m_eQuadrum, own[o.phase]) << o.phase << " at " << o.ms;
      }
    }
  }
  EXPECT_GE(same, total * 99 / 100);
  RecordProperty("same_day", std::to_string(same) + " of " + std::to_string(total));
}

}  // namespace almanac_sky
