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
#include <libnova/rise_set.h>
#include <libnova/solar.h>

#include <algorithm>
#include <cmath>
#include <ctime>
#include <string>

namespace tidegen {

namespace {

constexpr Ms kDay = 86400000;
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

class Xtide : public Source {
 public:
  explicit Xtide(std::string file) : file_(std::move(file)) {}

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

  std::vector<RiseSet> RiseAndSet(const Station& s, Body body, Ms from, Ms to) override {
    std::vector<RiseSet> all;
    ln_lnlat_posn observer{s.longitude, s.latitude};
    for (Ms day = from - kDay; day < to + kDay; day += kDay) {
      ln_rst_time rst{};
      const int r = body == Body::Sun ? ln_get_solar_rst(JdOf(day), &observer, &rst)
                                      : ln_get_lunar_rst(JdOf(day), &observer, &rst);
      if (r != 0) continue;  // above or below the horizon all day
      all.push_back({MinuteOf(rst.rise), true});
      all.push_back({MinuteOf(rst.set), false});
    }
    std::sort(all.begin(), all.end(), [](const RiseSet& a, const RiseSet& b) { return a.at < b.at; });
    std::vector<RiseSet> out;
    for (const RiseSet& e : all) {
      if (e.at < from || e.at >= to) continue;
      // The same event found from two neighbouring days is kept once.
      if (!out.empty() && (out.back().rise == e.rise)) continue;
      out.push_back(e);
    }
    return out;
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
    for (NV_U_INT32 c = 0; c < constituents; ++c) {
      const auto n = static_cast<NV_INT32>(c);
      if (rec.amplitude[c] == 0) continue;
      s.constituents.push_back({get_speed(n), rec.amplitude[c] * get_node_factor(n, yearIndex) * scale,
                                get_equilibrium(n, yearIndex) - rec.epoch[c]});
    }
    return s;
  }

  // The moon's ecliptic longitude less the sun's, 0 to 360 degrees.
  static double Elongation(Ms t) {
    ln_lnlat_posn moon{}, sun{};
    ln_get_lunar_ecl_coords(JdOf(t), &moon, 0);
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
};

}  // namespace

std::unique_ptr<Source> XtideSource(const std::string& harmonicsFile) {
  auto x = std::make_unique<Xtide>(harmonicsFile);
  if (!x->Open()) return nullptr;
  return x;
}

}  // namespace tidegen
