// tidegen's own stations: constituents chosen to give each tide form, a
// low-precision solar almanac (declination and equation of time from the
// day of the year) and a moon that rises about 50 minutes later each day,
// and mean moon phases with a slow wobble. Good test data, not navigation.
#include "tide_source.h"

#include <algorithm>
#include <cmath>
#include <memory>

namespace tidegen {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr Ms kDay = 86400000;
constexpr Ms kRef2025 = 1735689600000;  // 2025-01-01 00:00 UTC

Constituent C(double speed, double amplitude, double phase) { return {speed, amplitude, phase}; }

// Speeds of M2, S2, N2, K1, O1 in degrees per hour.
constexpr double M2 = 28.9841042, S2 = 30.0, N2 = 28.4397295, K1 = 15.0410686, O1 = 13.9430356;

Station Tide(const char* name, double lat, double lon, double datum, std::vector<Constituent> c) {
  Station s;
  s.name = name;
  s.label = std::string("tidegen ") + name;
  s.latitude = lat;
  s.longitude = lon;
  s.datum = datum;
  s.constituents = std::move(c);
  s.reference = kRef2025;
  return s;
}

// The sun's altitude of rising and setting (-0.833 degrees) is crossed at
// hour angle h0 on each side of local noon.
std::optional<double> HourAngle(double lat, double decl) {
  const double phi = lat * kPi / 180;
  const double c = (std::sin(-0.833 * kPi / 180) - std::sin(phi) * std::sin(decl)) / (std::cos(phi) * std::cos(decl));
  if (c < -1 || c > 1) return std::nullopt;
  return std::acos(c) * 180 / kPi;
}

class Builtin : public Source {
 public:
  std::vector<Station> Stations(Ms, Ms) override {
    std::vector<Station> out;
    out.push_back(Tide("semidiurnal", 50.80, -1.11, 2.8,
                       {C(M2, 1.40, 30), C(S2, 0.45, 75), C(N2, 0.27, 10), C(K1, 0.07, 110), C(O1, 0.06, 300)}));
    out.push_back(Tide("mixed", 37.81, -122.47, 1.0,
                       {C(M2, 0.58, 200), C(S2, 0.13, 210), C(K1, 0.37, 105), C(O1, 0.23, 90)}));
    out.push_back(Tide("diurnal", 30.25, -88.07, 0.25, {C(K1, 0.16, 320), C(O1, 0.15, 310), C(M2, 0.02, 10)}));
    out.push_back(Tide("range", 45.30, -64.35, 7.0, {C(M2, 6.20, 55), C(S2, 0.95, 95), C(N2, 1.20, 30), C(K1, 0.20, 0)}));
    out.push_back(Tide("polar", 69.65, 18.96, 1.5, {C(M2, 0.95, 320), C(S2, 0.35, 0), C(K1, 0.06, 150)}));
    Station current = Tide("current", 40.70, -74.01, 0.1, {C(M2, 2.1, 90), C(S2, 0.4, 120), C(K1, 0.3, 45)});
    current.current = true;
    current.floodDirection = 35;
    current.ebbDirection = 215;
    out.push_back(current);
    return out;
  }

  std::vector<RiseSet> RiseAndSet(const Station& s, Body body, Ms from, Ms to) override {
    std::vector<RiseSet> out;
    if (body == Body::Moon) {
      // Rises every 24 h 50.47 min, sets 12 h 25 min after rising.
      const double lunarDay = 1490.47 * 60000;
      const double first = static_cast<double>(kRef2025) + (380 - 4 * s.longitude) * 60000;
      for (long k = static_cast<long>(std::floor((static_cast<double>(from) - first) / lunarDay)) - 1;; ++k) {
        const double rise = first + static_cast<double>(k) * lunarDay;
        if (rise >= static_cast<double>(to)) break;
        Add(out, 0, rise / 60000, true, from, to);
        Add(out, 0, rise / 60000 + 745, false, from, to);
      }
      std::sort(out.begin(), out.end(), [](const RiseSet& a, const RiseSet& b) { return a.at < b.at; });
      return out;
    }
    for (Ms day = from / kDay * kDay; day < to; day += kDay) {
      const double n = static_cast<double>(day - kRef2025) / kDay;
      {
        const double g = 2 * kPi / 365.25 * (n - 2);
        const double decl = 0.006918 - 0.399912 * std::cos(g) + 0.070257 * std::sin(g) - 0.006758 * std::cos(2 * g) +
                            0.000907 * std::sin(2 * g);
        const double eqt = 229.18 * (0.000075 + 0.001868 * std::cos(g) - 0.032077 * std::sin(g) -
                                     0.014615 * std::cos(2 * g) - 0.040849 * std::sin(2 * g));
        const auto h0 = HourAngle(s.latitude, decl);
        if (!h0) continue;
        const double noonMinutes = 720 - 4 * s.longitude - eqt;
        Add(out, day, noonMinutes - 4 * *h0, true, from, to);
        Add(out, day, noonMinutes + 4 * *h0, false, from, to);
      }
    }
    std::sort(out.begin(), out.end(), [](const RiseSet& a, const RiseSet& b) { return a.at < b.at; });
    return out;
  }

  std::vector<Phase> Phases(Ms from, Ms to) override {
    // Mean new moon of 2000-01-06 18:14 UTC and the mean synodic month.
    const double epoch = 947182440000.0;
    const double quarter = 29.530588853 * kDay / 4;
    std::vector<Phase> out;
    const auto first = static_cast<long>(std::ceil((static_cast<double>(from) - epoch) / quarter));
    for (long k = first;; ++k) {
      const double wobble = 0.45 * kDay * std::sin(2 * kPi * static_cast<double>(k) / 55.3);
      const Ms at = static_cast<Ms>(std::llround((epoch + static_cast<double>(k) * quarter + wobble) / 60000)) * 60000;
      if (at >= to) break;
      if (at >= from) out.push_back({at, static_cast<int>(((k % 4) + 4) % 4)});
    }
    return out;
  }

 private:
  // Times are kept to the whole minute, as the series store them.
  static void Add(std::vector<RiseSet>& out, Ms day, double minutes, bool rise, Ms from, Ms to) {
    const Ms at = day + static_cast<Ms>(std::llround(minutes)) * 60000;
    if (at >= from && at < to) out.push_back({at, rise});
  }
};

}  // namespace

std::unique_ptr<Source> BuiltinSource() { return std::make_unique<Builtin>(); }

double Level(const Station& s, Ms t) {
  const double hours = static_cast<double>(t - s.reference) / 3600000.0;
  double h = s.datum;
  for (const Constituent& c : s.constituents) {
    h += c.amplitude * std::cos((std::fmod(c.speed * hours, 360.0) + c.phase) * kPi / 180);
  }
  return h;
}

}  // namespace tidegen
