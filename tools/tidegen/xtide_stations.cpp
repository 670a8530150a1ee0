// Stations from Debian's xtide-data: the public harmonic constants read with
// libtcd (the node factors and equilibrium arguments of the period's year
// folded into each constituent), and the sun and moon from libnova.
//
// Five reference stations are taken, the first in the file's order of each
// kind: semidiurnal (form number below 0.25), mixed (0.25 to 1.5), diurnal
// (above 3), the largest M2 of all, and a current station of at least one
// knot of M2. Their names in the file become the stations' labels.
#include "tide_source.h"

#include <tcd.h>

#include <libnova/julian_day.h>
#include <libnova/lunar.h>
#include <libnova/precession.h>
#include <libnova/rise_set.h>
#include <libnova/solar.h>
#include <libnova/transform.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

namespace tidegen {

namespace {

constexpr Ms kDay = 86400000;
// Rises (or sets) of one body closer than this are one event found twice.
constexpr Ms kSameEvent = 3 * 3600000;
constexpr double kUnixJd = 2440587.5;

double JdOf(Ms t) { return kUnixJd + static_cast<double>(t) / kDay; }
Ms MinuteOf(double jd) { return static_cast<Ms>(std::llround((jd - kUnixJd) * 1440.0)) * 60000; }

int YearOf(Ms t) {
  const std::time_t s = static_cast<std::time_t>(t / 1000);
  std::tm tm{};
  gmtime_r(&s, &tm);
  return tm.tm_year + 1900;
}

Ms StartOfYear(int year) {
  std::tm tm{};
  tm.tm_year = year - 1900;
  tm.tm_mday = 1;
  return static_cast<Ms>(timegm(&tm)) * 1000;
}

double Metres(const char* units) {
  const std::string u = units == nullptr ? "" : units;
  if (u == "feet") return 0.3048;
  if (u == "meters") return 1.0;
  if (u == "knots") return 1.0;
  return 0.0;  // knots^2 and anything else: not used
}

// libtcd's zone offset (hours x 100 + minutes, -500 for -05:00, -330 for
// -03:30) in hours.
double Meridian(NV_INT32 zoneOffset) { return zoneOffset / 100 + (zoneOffset % 100) / 60.0; }

class Xtide : public Source {
 public:
  Xtide(std::string file, std::string station) : file_(std::move(file)), station_(std::move(station)) {}

  bool Open() { return open_tide_db(file_.data()) != 0; }
  ~Xtide() override { close_tide_db(); }

  std::vector<Station> Stations(Ms from, Ms) override {
    const DB_HEADER_PUBLIC db = get_tide_db_header();
    const int year = YearOf(from);
    // Node factors and equilibrium arguments exist for the file's years only.
    if (year < db.start_year || year - db.start_year >= static_cast<int>(db.number_of_years)) return {};
    // libtcd takes its names as writable strings.
    char nameM2[] = "M2", nameS2[] = "S2", nameK1[] = "K1", nameO1[] = "O1";
    const NV_INT32 m2 = find_constituent(nameM2), s2 = find_constituent(nameS2), k1 = find_constituent(nameK1),
                   o1 = find_constituent(nameO1);
    const char* kinds[] = {"semidiurnal", "mixed", "diurnal", "range", "current"};
    std::vector<Station> chosen(5);
    std::vector<bool> found(5, false);
    double largestM2 = 0;
    for (NV_U_INT32 i = 0; i < db.number_of_records; ++i) {
      TIDE_RECORD rec;
      if (read_tide_record(static_cast<NV_INT32>(i), &rec) < 0 || rec.header.record_type != 1) continue;
      const std::string units = get_level_units(rec.level_units);
      const double scale = Metres(units.c_str());
      if (scale == 0) continue;
      if (!station_.empty()) {
        if (station_ == rec.header.name) return {Make(rec, scale, year - db.start_year, db.constituents, "station")};
        continue;
      }
      const bool current = units == "knots";
      const double form = (rec.amplitude[k1] + rec.amplitude[o1]) / std::max(1e-6f, rec.amplitude[m2] + rec.amplitude[s2]);
      int kind = -1;
      if (current) {
        if (rec.amplitude[m2] >= 1.0f) kind = 4;
      } else if (rec.amplitude[m2] * scale > largestM2) {
        largestM2 = rec.amplitude[m2] * scale;
        chosen[3] = Make(rec, scale, year - db.start_year, db.constituents, kinds[3]);
        found[3] = true;
      }
      if (!current) {
        if (form < 0.25) kind = 0;
        else if (form >= 0.25 && form <= 1.5) kind = 1;
        else if (form > 3) kind = 2;
      }
      if (kind >= 0 && !found[kind]) {
        chosen[kind] = Make(rec, scale, year - db.start_year, db.constituents, kinds[kind]);
        found[kind] = true;
      }
    }
    std::vector<Station> out;
    for (int k = 0; k < 5; ++k) {
      if (found[k]) out.push_back(chosen[k]);
    }
    return out;
  }

  // libnova answers for the 24 hours after the instant it is asked at: asked
  // at each local midnight (the longitude's mean time), every rise and set of
  // the local day lies well inside, where asked at 00:00 UTC a sunset near
  // midnight UTC fell out of both days. A day above or below the horizon
  // throughout is kept as such, at its local noon.
  std::vector<RiseSet> RiseAndSet(const Station& s, Body body, Ms from, Ms to) override {
    std::vector<RiseSet> all;
    ln_lnlat_posn observer{s.longitude, s.latitude};
    const Ms localMidnight = static_cast<Ms>(std::llround(-s.longitude / 360.0 * kDay));
    for (Ms day = from / kDay * kDay - kDay; day < to + kDay; day += kDay) {
      const Ms asked = day + localMidnight;
      ln_rst_time rst{};
      const int r = body == Body::Sun
                        ? ln_get_body_rst_horizon(JdOf(asked), &observer, SunOfDate, LN_SOLAR_STANDART_HORIZON, &rst)
                        : ln_get_body_rst_horizon(JdOf(asked), &observer, MoonOfDate, LN_LUNAR_STANDART_HORIZON, &rst);
      if (r != 0) {
        all.push_back({asked + kDay / 2, r > 0, true});
        continue;
      }
      all.push_back({MinuteOf(rst.rise), true});
      all.push_back({MinuteOf(rst.set), false});
    }
    std::sort(all.begin(), all.end(), [](const RiseSet& a, const RiseSet& b) { return a.at < b.at; });
    std::vector<RiseSet> out;
    for (const RiseSet& e : all) {
      if (e.at < from || e.at >= to) continue;
      // One event found from two neighbouring days (a moonrise that a local
      // day lacks is answered with the next day's) is kept once: the same
      // kind within a few hours is the same event.
      bool again = false;
      for (std::size_t k = out.size(); k-- > 0 && e.at - out[k].at < kSameEvent;) {
        again = again || (!e.allDay && !out[k].allDay && out[k].rise == e.rise);
      }
      if (!again) out.push_back(e);
    }
    return Reconciled(s, body, out);
  }

  std::vector<Phase> Phases(Ms from, Ms to) override {
    std::vector<Phase> out;
    constexpr Ms kStep = 6 * 3600000;
    double last = Elongation(from);
    for (Ms t = from; t < to; t += kStep) {
      const double next = Elongation(t + kStep);
      for (int q = 0; q < 4; ++q) {
        if (Crosses(last, next, 90.0 * q)) out.push_back({Bisect(t, t + kStep, 90.0 * q), q});
      }
      last = next;
    }
    return out;
  }

 private:
  // libnova's places of the sun and moon are on the equator and equinox of
  // J2000; its hour angles are of the date. Precessed to the date, or a rise
  // comes a minute or two off and a grazing sun near the polar day is put a
  // twentieth of a degree too high or low.
  static void SunOfDate(double jd, ln_equ_posn* out) {
    ln_equ_posn mean{};
    ln_get_solar_equ_coords(jd, &mean);
    ln_get_equ_prec(&mean, jd, out);
  }
  // The moon's series to 1e-5 degrees: some 50 times quicker than all of it,
  // and still far inside a second of its rise.
  static void MoonOfDate(double jd, ln_equ_posn* out) {
    ln_equ_posn mean{};
    ln_get_lunar_equ_coords_prec(jd, &mean, 1e-5);
    ln_get_equ_prec(&mean, jd, out);
  }

  // Whether the body's centre is above its standard horizon (libnova's, as
  // its rise and set take it) at `t`.
  static bool Above(const Station& s, Body body, Ms t) {
    ln_lnlat_posn observer{s.longitude, s.latitude};
    ln_equ_posn equ{};
    if (body == Body::Sun) SunOfDate(JdOf(t), &equ);
    else MoonOfDate(JdOf(t), &equ);
    ln_hrz_posn hrz{};
    ln_get_hrz_from_equ(&equ, &observer, JdOf(t), &hrz);
    return hrz.alt > (body == Body::Sun ? LN_SOLAR_STANDART_HORIZON : LN_LUNAR_STANDART_HORIZON);
  }

  // Every crossing of the horizon in [lo, hi): ten-minute steps, each
  // change halved down to the second, taken to the minute.
  static std::vector<RiseSet> Crossings(const Station& s, Body body, Ms lo, Ms hi) {
    constexpr Ms kStep = 600000;
    std::vector<RiseSet> out;
    bool was = Above(s, body, lo);
    for (Ms t = lo; t < hi; t += kStep) {
      const Ms end = std::min(hi, t + kStep);
      const bool now = Above(s, body, end);
      if (now == was) continue;
      Ms a = t, b = end;
      while (b - a > 1000) {
        const Ms mid = a + (b - a) / 2;
        (Above(s, body, mid) == was ? a : b) = mid;
      }
      out.push_back({MinuteOf(JdOf(b)), now});
      was = now;
    }
    return out;
  }

  // Near the days without a rise or set libnova's answers stray: a day it
  // calls above the horizon throughout can hold a set and a rise, its day
  // before one ends with a set that is not there. The body's height is
  // walked over each such day: its crossings replace the answer. Each rise
  // and set is placed by the height around it. Then wherever an answer
  // contradicts the one before it (a rise or an up day while the body is
  // up, a set or a down day while it is down) the height between the two
  // decides: an event before it that the sky does not show goes, a crossing
  // missed between them is found, or the answer itself goes.
  static std::vector<RiseSet> Reconciled(const Station& s, Body body, const std::vector<RiseSet>& in) {
    std::vector<RiseSet> items;
    for (const RiseSet& e : in) {
      if (e.allDay) {
        const std::vector<RiseSet> found = Crossings(s, body, e.at - kDay / 2, e.at + kDay / 2);
        if (found.empty()) items.push_back({e.at, Above(s, body, e.at), true});
        items.insert(items.end(), found.begin(), found.end());
      } else {
        // libnova's crossing, interpolated between positions a day apart, is
        // minutes off at high latitude (the moon's more): the height within
        // the 40 minutes around it places it (or shows it is not there).
        constexpr Ms kNear = 40 * 60000;
        Ms best = -1;
        for (const RiseSet& c : Crossings(s, body, e.at - kNear, e.at + kNear)) {
          if (c.rise == e.rise && (best < 0 || std::llabs(c.at - e.at) < std::llabs(best - e.at))) best = c.at;
        }
        if (best >= 0) items.push_back({best, e.rise});
      }
    }
    std::stable_sort(items.begin(), items.end(), [](const RiseSet& a, const RiseSet& b) { return a.at < b.at; });
    std::vector<RiseSet> out;
    for (const RiseSet& e : items) {
      bool keep = true;
      for (int guard = 0; guard < 8 && !out.empty(); ++guard) {
        const RiseSet last = out.back();
        const bool up = last.rise;  // after a rise or an up day
        if (!e.allDay && !last.allDay && e.rise == last.rise && e.at - last.at < kSameEvent) {
          keep = false;  // the same event again
          break;
        }
        if (e.allDay ? e.rise == up : e.rise != up) break;  // no contradiction
        constexpr Ms kAround = 20 * 60000;
        if (!last.allDay && Above(s, body, last.at - kAround) == Above(s, body, last.at + kAround)) {
          out.pop_back();
          continue;
        }
        Ms change = -1;
        for (const RiseSet& c : Crossings(s, body, last.at + 60000, e.at)) {
          if (c.rise != up) {
            change = c.at;
            break;
          }
        }
        if (change > last.at && change < e.at) {
          out.push_back({change, !up});
          continue;
        }
        keep = false;
        break;
      }
      if (keep) out.push_back(e);
    }
    return out;
  }

  // `yearIndex`: the period's year counted from the file's first year, as
  // libtcd indexes its node factors and equilibrium arguments.
  static Station Make(const TIDE_RECORD& rec, double scale, int yearIndex, NV_U_INT32 constituents, const char* name) {
    Station s;
    s.name = name;
    s.label = rec.header.name;
    s.current = std::string(get_level_units(rec.level_units)) == "knots";
    s.latitude = rec.header.latitude;
    s.longitude = rec.header.longitude;
    s.datum = rec.datum_offset * scale;
    s.reference = StartOfYear(yearIndex + static_cast<int>(get_tide_db_header().start_year));
    s.floodDirection = rec.max_direction >= 0 && rec.max_direction < 360 ? rec.max_direction : 0;
    s.ebbDirection = rec.min_direction >= 0 && rec.min_direction < 360 ? rec.min_direction : 180;
    // The epochs are phase lags on the station's time meridian (kappa'); the
    // equilibrium arguments are Greenwich's: the lag on Greenwich is
    // kappa' - speed x meridian (meridian in hours, east positive).
    const double meridian = Meridian(rec.zone_offset);
    for (NV_U_INT32 c = 0; c < constituents; ++c) {
      const auto n = static_cast<NV_INT32>(c);
      if (rec.amplitude[c] == 0) continue;
      const double speed = get_speed(n);
      s.constituents.push_back({speed, rec.amplitude[c] * get_node_factor(n, yearIndex) * scale,
                                get_equilibrium(n, yearIndex) - (rec.epoch[c] - speed * meridian)});
    }
    return s;
  }

  // The moon's ecliptic longitude less the sun's, 0 to 360 degrees.
  static double Elongation(Ms t) {
    ln_lnlat_posn moon{}, sun{};
    ln_get_lunar_ecl_coords(JdOf(t), &moon, 1e-5);  // the series to 1e-5 degrees: fifty times quicker
    ln_get_solar_ecl_coords(JdOf(t), &sun);
    double e = std::fmod(moon.lng - sun.lng, 360.0);
    return e < 0 ? e + 360 : e;
  }

  static double Offset(double e, double target) {
    double d = std::fmod(e - target + 540.0, 360.0) - 180.0;
    return d;
  }

  static bool Crosses(double a, double b, double target) {
    return Offset(a, target) < 0 && Offset(b, target) >= 0;
  }

  static Ms Bisect(Ms lo, Ms hi, double target) {
    while (hi - lo > 1000) {
      const Ms mid = lo + (hi - lo) / 2;
      (Offset(Elongation(mid), target) < 0 ? lo : hi) = mid;
    }
    return (hi + 30000) / 60000 * 60000;
  }

  std::string file_;
  std::string station_;
};

}  // namespace

std::unique_ptr<Source> XtideSource(const std::string& harmonicsFile, const std::string& station) {
  auto x = std::make_unique<Xtide>(harmonicsFile, station);
  if (!x->Open()) return nullptr;
  return x;
}

}  // namespace tidegen
