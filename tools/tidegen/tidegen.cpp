// tidegen: writes the tide, current, sun and moon series of a few stations,
// and a moon phase table, as the prediction blobs and the 2307 block payload
// of a chart's tide chain. Beside every blob goes the list of events a reader
// must find in it ("<ms> <value> <kind>" a line: heights in 0.1 mm, current
// speeds in record units).
//
//   tidegen OUTDIR [--xtide HARMONICS.tcd [--station NAME]] [--from MS] [--days N]
//
// Files: <station>.<series>.blob and .txt for the series interval, extremes,
// current, sun and moon; <station>.current.directions the current's flood
// and ebb directions in degrees; phases.block and phases.txt; stations.txt naming
// each station and its series, names.txt each station's own name, sky.txt
// each station's latitude, longitude and period (ms) for the sky's oracles. The built-in stations are used unless --xtide
// names Debian's xtide-data harmonics (a build with libtcd and libnova).
#include "tide_source.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <stdexcept>
#include <string>
#include <vector>

namespace tidegen {
namespace {

constexpr Ms kMinute = 60000;
constexpr Ms kDay = 86400000;
constexpr Ms kSix = 360000;
constexpr std::int32_t kNoHeight = INT32_MIN;

// Format constants of the tide chain.
enum : std::uint16_t { kInterval001 = 1, kExtremes001 = 2, kRiseSet001 = 4, kMoonPhase001 = 5, kCurrent001 = 6 };
constexpr std::uint32_t kNone = 0, kCompressed = 1, kFirstHigh = 2, kFirstRise = 8, kFirstSet = 16, kFirstUp = 32,
                        kFirstDown = 64, kFirstNew = 128,
                        kFirstFirstQuarter = 256, kFirstFull = 512, kFirstThirdQuarter = 1024;

[[noreturn]] void Fail(const std::string& why) { throw std::runtime_error(why); }

class Le {
 public:
  Le& put(std::uint64_t v, int n) {
    for (int i = 0; i < n; ++i) bytes_.push_back(static_cast<char>((v >> (8 * i)) & 0xFF));
    return *this;
  }
  Le& u16(std::uint16_t v) { return put(v, 2); }
  Le& i16(std::int64_t v) {
    if (v < INT16_MIN || v > INT16_MAX) Fail("value " + std::to_string(v) + " does not fit 16 bits");
    return put(static_cast<std::uint16_t>(v), 2);
  }
  Le& i8(std::int64_t v) {
    if (v < INT8_MIN || v > INT8_MAX) Fail("value " + std::to_string(v) + " does not fit 8 bits");
    return put(static_cast<std::uint8_t>(v), 1);
  }
  Le& u32(std::uint32_t v) { return put(v, 4); }
  Le& i32(std::int64_t v) {
    if (v < INT32_MIN || v > INT32_MAX) Fail("value " + std::to_string(v) + " does not fit 32 bits");
    return put(static_cast<std::uint32_t>(v), 4);
  }
  Le& i64(std::int64_t v) { return put(static_cast<std::uint64_t>(v), 8); }
  Le& zeros(int n) {
    bytes_.append(static_cast<std::size_t>(n), '\0');
    return *this;
  }
  Le& raw(const std::string& s) {
    bytes_ += s;
    return *this;
  }
  const std::string& str() const { return bytes_; }
  int size() const { return static_cast<int>(bytes_.size()); }

 private:
  std::string bytes_;
};

// The payload framed as the readers expand it: its length as 4 big-endian
// bytes, then a zlib stream.
std::string Compress(const std::string& payload) {
  uLongf room = compressBound(payload.size());
  std::string z(room, '\0');
  if (compress2(reinterpret_cast<Bytef*>(z.data()), &room, reinterpret_cast<const Bytef*>(payload.data()),
                payload.size(), 9) != Z_OK) {
    Fail("zlib refused the payload");
  }
  z.resize(room);
  const auto n = static_cast<std::uint32_t>(payload.size());
  std::string out{static_cast<char>(n >> 24), static_cast<char>((n >> 16) & 0xFF), static_cast<char>((n >> 8) & 0xFF),
                  static_cast<char>(n & 0xFF)};
  return out + z;
}

struct Event {
  Ms at;
  std::int64_t value;
  std::string kind;
};

struct Series {
  std::string blob;
  std::vector<Event> events;
  std::vector<Event> before;  // where a walk back from event 0 leads, when the series says
};

std::int64_t Tenths(double metres) { return std::llround(metres * 10000); }

// ---- Fixed-interval heights ----------------------------------------------------------

Series IntervalSeries(const Station& s, Ms from, Ms to, std::int32_t mllw, bool compress, int headerSize) {
  std::vector<std::int64_t> h;
  for (Ms t = from; t < to; t += kSix) h.push_back(Tenths(Level(s, t)));
  std::int64_t biggest = 1;
  for (std::size_t k = 1; k < h.size(); ++k) biggest = std::max<std::int64_t>(biggest, std::llabs(h[k] - h[k - 1]));
  const std::int64_t factor = (biggest + 126) / 127 + 1;  // room for the error carried
  Series out;
  std::string steps(1, '\0');  // byte 0: no step is applied into sample 0
  std::int64_t held = h[0];
  out.events.push_back({from, held, "-"});
  for (std::size_t k = 1; k < h.size(); ++k) {
    const std::int64_t d = std::llround(static_cast<double>(h[k] - held) / static_cast<double>(factor));
    Le b;
    b.i8(d);
    steps += b.str();
    held += d * factor;
    out.events.push_back({from + static_cast<Ms>(k) * kSix, held, "-"});
  }
  steps.push_back('\0');  // the last byte is not applied going forward
  const std::int64_t start = mllw == kNoHeight ? h[0] : h[0] - mllw;
  Le b;
  b.u16(static_cast<std::uint16_t>(headerSize)).u16(kInterval001).u32(compress ? kCompressed : kNone).i64(from);
  b.i32(start).i32(factor).i32(0).zeros(4).i64(kSix).i32(0).i32(mllw).zeros(headerSize - 48);
  out.blob = b.raw(compress ? Compress(steps) : steps).str();
  return out;
}

// ---- High and low waters ------------------------------------------------------------

Series ExtremesSeries(const Station& s, Ms from, Ms to, std::int32_t mllw, bool compress) {
  std::vector<Event> all;
  const Ms begin = from - kDay;
  double previous = Level(s, begin - kMinute);
  double here = Level(s, begin);
  for (Ms t = begin; t < to; t += kMinute) {
    const double next = Level(s, t + kMinute);
    const bool high = here >= previous && here > next;
    const bool low = here <= previous && here < next;
    if (high || low) all.push_back({t, std::llround(here * 1000) * 10, high ? "H" : "L"});
    previous = here;
    here = next;
  }
  std::size_t first = 0;
  while (first < all.size() && all[first].at < from) ++first;
  if (first == 0 || first >= all.size()) Fail(s.name + ": no extremes in the period");
  Series out;
  out.before.push_back(all[first - 1]);
  out.events.assign(all.begin() + static_cast<long>(first), all.end());
  Le records;
  for (std::size_t k = first; k < all.size(); ++k) {
    if (all[k].kind == all[k - 1].kind) Fail(s.name + ": extremes do not alternate");
    records.i16((all[k].at - all[k - 1].at) / kMinute).i16((all[k].value - all[k - 1].value) / 10);
  }
  const Event& e0 = out.events.front();
  const std::int64_t start = mllw == kNoHeight ? e0.value : e0.value - mllw;
  Le b;
  b.u16(48).u16(kExtremes001).u32((compress ? kCompressed : kNone) | (e0.kind == "H" ? kFirstHigh : kNone)).i64(e0.at);
  b.i32(start).i32(10).i32(0).zeros(4).i64(0).i32(kMinute).i32(mllw);
  out.blob = b.raw(compress ? Compress(records.str()) : records.str()).str();
  return out;
}

// ---- Currents --------------------------------------------------------------------------

std::int64_t SpeedUnits(double knots) {
  std::int64_t u = std::llround(std::fabs(knots) * 10);
  u = std::clamp<std::int64_t>(u, 1, 127);
  if (u == 63) u = 64;  // 63 is the slack's code
  return knots < 0 ? -u : u;
}

Series CurrentSeries(const Station& s, Ms from, Ms to, bool compress) {
  Series out;
  double previous = Level(s, from - kMinute);
  double here = Level(s, from);
  for (Ms t = from; t < to; t += kMinute) {
    const double next = Level(s, t + kMinute);
    if ((here >= 0) != (next >= 0)) {
      // The turn lies in this minute: the nearer end is the slack.
      out.events.push_back({std::fabs(here) <= std::fabs(next) ? t : t + kMinute, 0, "S"});
    } else if (here > 0 && here >= previous && here > next) {
      out.events.push_back({t, SpeedUnits(here), "F"});
    } else if (here < 0 && here <= previous && here < next) {
      out.events.push_back({t, -SpeedUnits(here), "E"});
    }
    previous = here;
    here = next;
  }
  // A slack taken at the minute after a turn can meet the next event's minute.
  for (std::size_t k = 1; k < out.events.size(); ++k) {
    if (out.events[k].at <= out.events[k - 1].at) Fail(s.name + ": current events share a minute");
  }
  Le records;
  Ms last = out.events.front().at;
  for (const Event& e : out.events) {
    const std::int64_t code = e.kind == "S" ? 0 : (e.kind == "F" ? e.value : -e.value);
    records.i16((e.at - last) / kMinute).i8(code).zeros(1);
    last = e.at;
  }
  const Event& e0 = out.events.front();
  Le b;
  b.u16(48).u16(kCurrent001).u32(compress ? kCompressed : kNone).i64(e0.at).i32(52000).i32(10).i32(kMinute);
  b.u16(static_cast<std::uint16_t>(s.floodDirection)).u16(static_cast<std::uint16_t>(s.ebbDirection)).i64(0);
  b.i16(e0.kind == "E" ? -e0.value : e0.value).zeros(6);
  out.blob = b.raw(compress ? Compress(records.str()) : records.str()).str();
  return out;
}

// ---- Running-interval series: rise and set, moon phases ---------------------------------

// The coding of the gaps between events: step = factor x record - bias, in
// milliseconds, with the product inside 32 signed bits.
constexpr std::int32_t kDeltaFactor = kMinute;
constexpr std::int64_t kBias = 17895 * kMinute;
constexpr std::int64_t kLargestRecord = 35791;  // 35791 x 60000 < 2^31

std::uint16_t GapRecord(std::int64_t change, const std::string& what) {
  if (change % kDeltaFactor != 0) Fail(what + ": a gap of part of a minute");
  const std::int64_t r = (change + kBias) / kDeltaFactor;
  if (r < 0 || r > kLargestRecord) Fail(what + ": a change of gap beyond the coding's reach");
  return static_cast<std::uint16_t>(r);
}

Ms NoonOfNextDay(Ms t) {
  const Ms day = t / kDay - (t % kDay < 0 ? 1 : 0);
  return day * kDay + kDay + kDay / 2;
}

Ms DateOf(Ms t) { return t / kDay - (t % kDay < 0 ? 1 : 0); }

// `given`: the rises and sets of the period, and the source's days without
// either (allDay), when it tells them. A period that opens with such days
// starts with an up or down day at the first noon; one without any rise or
// set is a run of them.
Series RiseSetSeries(const std::vector<RiseSet>& given, Ms from, Ms to, bool compress, const std::string& what) {
  std::vector<RiseSet> real;
  std::vector<RiseSet> days;
  for (const RiseSet& e : given) (e.allDay ? days : real).push_back(e);
  auto up = [](const std::string& k) { return k == "rise" || k == "up"; };
  // Before a rise the body was down, before a set up.
  int startUp = -1;
  if (!days.empty()) {
    if (real.empty()) startUp = days.front().rise ? 1 : 0;
    else if (DateOf(real[0].at) > DateOf(from)) startUp = real[0].rise ? 0 : 1;
  }
  if (real.empty() && startUp < 0) Fail(what + ": no rise or set in the period");
  Series out;
  Le records;
  std::size_t next = 0;
  if (startUp >= 0) {
    out.events.push_back({DateOf(from) * kDay + kDay / 2, 0, startUp == 1 ? "up" : "down"});
  } else {
    out.events.push_back({real[0].at, 0, real[0].rise ? "rise" : "set"});
    next = 1;
  }
  const Event first = out.events.front();
  std::int64_t gap = 0;
  for (;;) {
    const Event cur = out.events.back();
    const bool more = next < real.size();
    const Ms noon = NoonOfNextDay(cur.at);
    // A following day without the event (the whole day inside the period):
    // always up or down, at its noon.
    if ((more && DateOf(real[next].at) > DateOf(cur.at) + 1) || (!more && DateOf(cur.at) + 2 <= DateOf(to))) {
      records.u16(0xFFFF);
      gap = noon - cur.at;
      out.events.push_back({noon, 0, up(cur.kind) ? "up" : "down"});
      continue;
    }
    if (!more) break;
    const RiseSet& e = real[next++];
    if (e.rise == up(cur.kind)) Fail(what + ": rise and set do not alternate at " + std::to_string(e.at));
    const std::int64_t g = e.at - cur.at;
    records.u16(GapRecord(g - gap, what));
    gap = g;
    out.events.push_back({e.at, 0, e.rise ? "rise" : "set"});
  }
  // The source's whole days must agree with what the series makes of them.
  for (const RiseSet& d : days) {
    const Event* before = nullptr;
    for (const Event& e : out.events) {
      if (e.at <= d.at) before = &e;
    }
    if (before != nullptr && up(before->kind) != d.rise) {
      Fail(what + ": a day " + (d.rise ? "above" : "below") + " the horizon at " + std::to_string(d.at) +
           " follows a " + before->kind);
    }
  }
  const std::uint32_t flag = first.kind == "rise" ? kFirstRise
                             : first.kind == "set" ? kFirstSet
                             : first.kind == "up"  ? kFirstUp
                                                   : kFirstDown;
  Le b;
  b.u16(32).u16(kRiseSet001).u32(flag | (compress ? kCompressed : kNone)).i64(first.at).i64(kBias).i32(kDeltaFactor);
  b.zeros(4);
  out.blob = b.raw(compress ? Compress(records.str()) : records.str()).str();
  return out;
}

Series PhaseSeries(const std::vector<Phase>& phases, bool compress) {
  static const char* const names[] = {"new", "first", "full", "third"};
  static const std::uint32_t flags[] = {kFirstNew, kFirstFirstQuarter, kFirstFull, kFirstThirdQuarter};
  if (phases.empty()) Fail("no moon phases in the period");
  Series out;
  Le records;
  std::int64_t gap = 0;
  for (std::size_t k = 0; k < phases.size(); ++k) {
    if (k > 0) {
      if (phases[k].quarter != (phases[k - 1].quarter + 1) % 4) Fail("moon phases out of turn");
      const std::int64_t g = phases[k].at - phases[k - 1].at;
      records.u16(GapRecord(g - gap, "moon phases"));
      gap = g;
    }
    out.events.push_back({phases[k].at, 0, names[phases[k].quarter]});
  }
  Le b;
  b.u16(32).u16(kMoonPhase001).u32(flags[phases[0].quarter] | (compress ? kCompressed : kNone)).i64(phases[0].at);
  b.i64(kBias).i32(kDeltaFactor).zeros(4);
  out.blob = b.raw(compress ? Compress(records.str()) : records.str()).str();
  return out;
}

// ---- Output --------------------------------------------------------------------------------

void Save(const std::string& dir, const std::string& name, const Series& s, const char* blobSuffix = ".blob") {
  std::ofstream(dir + "/" + name + blobSuffix, std::ios::binary) << s.blob;
  std::ofstream text(dir + "/" + name + ".txt");
  for (const Event& e : s.before) text << "before " << e.at << ' ' << e.value << ' ' << e.kind << '\n';
  for (const Event& e : s.events) text << e.at << ' ' << e.value << ' ' << e.kind << '\n';
}

int Run(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: tidegen OUTDIR [--xtide HARMONICS.tcd [--station NAME]] [--from MS] [--days N]\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::string harmonics;
  std::string station;
  Ms from = 1762732800000;  // 2025-11-10 00:00 UTC: the polar station's sun stops rising within the period
  int days = 40;
  for (int i = 2; i + 1 < argc; i += 2) {
    const std::string opt = argv[i];
    if (opt == "--xtide") harmonics = argv[i + 1];
    else if (opt == "--station") station = argv[i + 1];
    else if (opt == "--from") from = std::stoll(argv[i + 1]);
    else if (opt == "--days") days = std::stoi(argv[i + 1]);
    else Fail("unknown option " + opt);
  }
  from = from / kDay * kDay;
  const Ms to = from + days * kDay;
  if (!station.empty() && harmonics.empty()) Fail("--station names a station of the --xtide file");
  std::unique_ptr<Source> source = harmonics.empty() ? BuiltinSource() : XtideSource(harmonics, station);
  if (!source) {
    std::fprintf(stderr, "tidegen: cannot read %s (built without libtcd and libnova, or no such file)\n",
                 harmonics.c_str());
    return 3;
  }

  std::ofstream list(dir + "/stations.txt");
  std::ofstream labels(dir + "/names.txt");
  std::ofstream sky(dir + "/sky.txt");
  int n = 0;
  const std::vector<Station> stations = source->Stations(from, to);
  if (!station.empty() && stations.empty()) Fail("no station \"" + station + "\" in " + harmonics);
  for (const Station& s : stations) {
    const bool odd = (n++ % 2) == 1;
    list << s.name;
    labels << s.name << ' ' << s.label << '\n';
    sky << s.name << ' ' << s.latitude << ' ' << s.longitude << ' ' << from << ' ' << to << '\n';
    if (s.current) {
      Save(dir, s.name + ".current", CurrentSeries(s, from, to, !odd));
      std::ofstream(dir + "/" + s.name + ".current.directions") << s.floodDirection << ' ' << s.ebbDirection << '\n';
      list << " current";
    } else {
      // Every other station states its datum apart (MLLW offset) and has its
      // heights compressed; one has a header longer than the format's.
      const std::int32_t mllw = odd ? static_cast<std::int32_t>(Tenths(s.datum)) : kNoHeight;
      Save(dir, s.name + ".interval", IntervalSeries(s, from, to, mllw, odd, n == 3 ? 64 : 48));
      Save(dir, s.name + ".extremes", ExtremesSeries(s, from, to, mllw, !odd));
      list << " interval extremes";
    }
    Save(dir, s.name + ".sun",
         RiseSetSeries(source->RiseAndSet(s, Body::Sun, from, to), from, to, odd, s.name + " sun"));
    Save(dir, s.name + ".moon",
         RiseSetSeries(source->RiseAndSet(s, Body::Moon, from, to), from, to, !odd, s.name + " moon"));
    list << " sun moon\n";
  }
  const Ms year = 365 * kDay;
  Save(dir, "phases", PhaseSeries(source->Phases(from, from + year), true), ".block");
  return 0;
}

}  // namespace
}  // namespace tidegen

int main(int argc, char** argv) {
  try {
    return tidegen::Run(argc, argv);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "tidegen: %s\n", e.what());
    return 1;
  }
}
