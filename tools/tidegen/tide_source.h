// Where tidegen's stations come from: harmonic constants and an almanac.
// The built-in source carries a few stations of its own (four constituents
// each, a simple solar formula, mean moon phases); the xtide source reads the
// public constants of Debian's xtide-data with libtcd and asks libnova for
// the sun and moon.
#pragma once

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace tidegen {

// Milliseconds since 1970-01-01 00:00 UTC.
using Ms = std::int64_t;

struct Constituent {
  double speed;      // degrees per hour
  double amplitude;  // metres (knots for a current station)
  double phase;      // degrees: equilibrium argument minus epoch, node factor folded into amplitude
};

struct Station {
  std::string name;   // the station's files are named after it
  std::string label;  // the station's own name, in names.txt
  bool current = false;  // a current station: its level is a speed in knots, flood positive
  double latitude = 0;
  double longitude = 0;
  double datum = 0;  // metres (knots): the mean level
  std::vector<Constituent> constituents;
  Ms reference = 0;  // the instant the phases are counted from
  int floodDirection = 0;
  int ebbDirection = 0;
};

// What rose or set: the sun or the moon.
enum class Body { Sun, Moon };

// A rise or a set at `at`; or, with allDay, a day (around `at`) that the
// body spends above (rise true) or below (rise false) the horizon.
struct RiseSet {
  Ms at;
  bool rise;
  bool allDay = false;
};

// A moon phase: 0 new, 1 first quarter, 2 full, 3 third quarter.
struct Phase {
  Ms at;
  int quarter;
};

class Source {
 public:
  virtual ~Source() = default;
  // The stations to write, for the period [from, to).
  virtual std::vector<Station> Stations(Ms from, Ms to) = 0;
  // Rise and set times of the body at the station in [from, to), in order;
  // a source that knows them adds its days without either (allDay).
  virtual std::vector<RiseSet> RiseAndSet(const Station& station, Body body, Ms from, Ms to) = 0;
  // The moon's phases in [from, to), in order.
  virtual std::vector<Phase> Phases(Ms from, Ms to) = 0;
};

std::unique_ptr<Source> BuiltinSource();
// Null when this build has no libtcd and libnova, or the file cannot be opened.
// With a `station` name, that station of the file alone (named "station").
std::unique_ptr<Source> XtideSource(const std::string& harmonicsFile, const std::string& station = "");

// The level of the harmonic sum at `t`.
double Level(const Station& s, Ms t);

}  // namespace tidegen
