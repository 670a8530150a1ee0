// The sun and moon series our writer (tools/tidegen) makes of xtide-data's
// stations, read back by the engine's predictor, against PyEphem asked at
// test time (tests/astro/sky_oracle.py): a year at Eastport, whose sunsets
// fall either side of 00:00 UTC, a year at Prudhoe Bay (70 degrees north)
// with its polar days and nights, and the build's five stations.
#include <gtest/gtest.h>

#include "tovrine/DuzMoonSunPredictor.h"

#include "astro/sky_oracle.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "tide_writer_output.h"

#include <QFile>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace DuzLib;

namespace duz_tide_sky {

constexpr Int64 kDayMs = 86400000;
constexpr Int64 kMinuteMs = 60000;

// One event of a series or of the oracle: rise, set, up or down (a day
// without either, at its noon).
struct SkyEvent {
  Int64 at;
  std::string kind;
};

struct Written {
  double lat = 0, lon = 0;
  Int64 from = 0, to = 0;
  std::vector<SkyEvent> events;
};

// The station's series as the engine reads it from the writer's blob.
Written Read(const std::string& kind, const std::string& station, const std::string& body) {
  Written w;
  std::ifstream sky(duz_test::TideWriterFolder(kind) + "/sky.txt");
  std::string name;
  while (sky >> name >> w.lat >> w.lon >> w.from >> w.to) {
    if (name == station) break;
  }
  QFile f(QString::fromStdString(duz_test::TideWriterFolder(kind) + "/" + station + "." + body + ".blob"));
  if (!f.open(QIODevice::ReadOnly)) return w;
  const DuzMoonSunPredictorPtr p = DuzMoonSunPredictor::Create(f.readAll());
  if (p.isNull()) return w;
  for (DuzMoonSunPrediction e = p->GetFirst(); e.m_isValid; e = p->GetNext()) {
    const char* k = e.m_flags == DuzMoonSunEventFlags_Rise       ? "rise"
                    : e.m_flags == DuzMoonSunEventFlags_Set      ? "set"
                    : e.m_flags == DuzMoonSunEventFlags_AlwaysUp ? "up"
                                                                 : "down";
    w.events.push_back({e.m_dateTime.MSecsSinceEpoch(), k});
  }
  return w;
}

std::string Request(const std::string& body, const Written& w, Int64 from, Int64 to) {
  std::ostringstream r;
  r.precision(10);
  r << "events " << body << ' ' << w.lat << ' ' << w.lon << ' ' << from << ' ' << to;
  return r.str();
}

std::vector<SkyEvent> Events(const sky_oracle::Answer& a) {
  std::vector<SkyEvent> out;
  for (const sky_oracle::Line& l : a) {
    if (l.size() == 2) out.push_back({std::stoll(l[1]), l[0]});
  }
  return out;
}

bool Crossing(const SkyEvent& e) { return e.kind == "rise" || e.kind == "set"; }

// How the series and the oracle agree over [from, to).
struct Agreement {
  int crossings = 0;    // the oracle's rises and sets
  int unmatched = 0;    // of them without one of ours within the tolerance
  int extra = 0;        // of ours without one of the oracle's
  int days = 0;         // the oracle's up and down days
  int wrongDays = 0;    // of ours labelled otherwise than the oracle's day
  int missingDays = 0;  // of the oracle's without our up or down day
  Int64 worst = 0;      // the farthest matched crossing, ms
  std::vector<std::string> notes;
};

Agreement Compare(const std::vector<SkyEvent>& ours, const std::vector<SkyEvent>& sky, Int64 from, Int64 to,
                  Int64 tolerance) {
  Agreement a;
  const auto nearest = [](const std::vector<SkyEvent>& list, const SkyEvent& e) {
    Int64 best = INT64_MAX;
    for (const SkyEvent& o : list) {
      if (o.kind == e.kind) best = std::min<Int64>(best, std::llabs(o.at - e.at));
    }
    return best;
  };
  std::map<Int64, std::string> skyDays, ourDays;
  for (const SkyEvent& e : sky) {
    if (!Crossing(e)) {
      skyDays[e.at / kDayMs] = e.kind;
      continue;
    }
    ++a.crossings;
    const Int64 d = nearest(ours, e);
    if (d > tolerance) {
      ++a.unmatched;
      a.notes.push_back("oracle " + e.kind + " at " + std::to_string(e.at) + " unmatched");
    } else {
      a.worst = std::max(a.worst, d);
    }
  }
  for (const SkyEvent& e : ours) {
    if (e.at < from || e.at >= to) continue;
    if (!Crossing(e)) {
      ourDays[e.at / kDayMs] = e.kind;
      continue;
    }
    if (nearest(sky, e) > tolerance) {
      ++a.extra;
      a.notes.push_back("our " + e.kind + " at " + std::to_string(e.at) + " not in the sky");
    }
  }
  for (const auto& [day, kind] : skyDays) {
    ++a.days;
    const auto o = ourDays.find(day);
    if (o == ourDays.end()) {
      ++a.missingDays;
      a.notes.push_back("no day of ours at " + std::to_string(day * kDayMs) + ", the oracle's " + kind);
    }
  }
  for (const auto& [day, kind] : ourDays) {
    const auto s = skyDays.find(day);
    if (s == skyDays.end() || s->second != kind) {
      ++a.wrongDays;
      a.notes.push_back("our " + kind + " day at " + std::to_string(day * kDayMs) + ", the oracle's " +
                        (s == skyDays.end() ? std::string("has a rise or set") : s->second));
    }
  }
  return a;
}

std::string Notes(const Agreement& a) {
  std::string out;
  for (std::size_t i = 0; i < a.notes.size() && i < 12; ++i) out += a.notes[i] + "\n";
  return out;
}

class DuzTideSky : public ::testing::Test {
 protected:
  void SetUp() override {
    for (const char* kind : {"xtide", "eastport", "prudhoe"}) {
      if (duz_test::TideWriterStatus(kind) == 3) GTEST_SKIP() << "tidegen cannot read xtide-data on this machine";
      ASSERT_EQ(duz_test::TideWriterStatus(kind), 0) << kind;
    }
  }
};

// Every sunrise and sunset of a year within 3 minutes of PyEphem's, none
// missing and none more: the writer asked libnova per UTC day and dropped
// an event of the kind of the one before, which lost a sunset just after
// 00:00 UTC and the sunrise after it.
TEST_F(DuzTideSky, EastportHasEverySunriseAndSunsetOfAYear) {
  const Written w = Read("eastport", "station", "sun");
  ASSERT_GT(w.events.size(), 700u);
  const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask({Request("sun", w, w.from, w.to)});
  ASSERT_EQ(sky.size(), 1u) << "PyEphem (python3-ephem) did not answer";
  const std::vector<SkyEvent> oracle = Events(sky[0]);
  // The year's sunsets fall either side of midnight UTC.
  int before = 0, after = 0;
  for (const SkyEvent& e : oracle) {
    if (e.kind != "set") continue;
    const Int64 of = e.at % kDayMs;
    before += of >= kDayMs - 3600000;
    after += of < 3600000;
  }
  EXPECT_GT(before, 20);
  EXPECT_GT(after, 20);
  const Agreement a = Compare(w.events, oracle, w.from, w.to, 3 * kMinuteMs);
  EXPECT_GT(a.crossings, 720);
  EXPECT_EQ(a.unmatched, 0) << Notes(a);
  EXPECT_EQ(a.extra, 0) << Notes(a);
  EXPECT_EQ(a.days, 0);
  EXPECT_EQ(a.wrongDays, 0) << Notes(a);
  RecordProperty("worst_ms", std::to_string(a.worst));
}

// At 70 degrees north: every day without a sunrise or sunset labelled up or
// down as PyEphem has it, and the rises and sets of the other days.
TEST_F(DuzTideSky, PrudhoeBayPolarDaysAndNightsAsPyEphemHasThem) {
  const Written w = Read("prudhoe", "station", "sun");
  ASSERT_GT(w.events.size(), 300u);
  ASSERT_GT(w.lat, 70.0);
  const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask({Request("sun", w, w.from, w.to)});
  ASSERT_EQ(sky.size(), 1u) << "PyEphem (python3-ephem) did not answer";
  const std::vector<SkyEvent> oracle = Events(sky[0]);
  const Agreement a = Compare(w.events, oracle, w.from, w.to, 3 * kMinuteMs);
  int up = 0, down = 0;
  for (const SkyEvent& e : oracle) {
    up += e.kind == "up";
    down += e.kind == "down";
  }
  EXPECT_GT(up, 60);
  EXPECT_GT(down, 40);
  EXPECT_EQ(a.missingDays, 0) << Notes(a);
  EXPECT_EQ(a.wrongDays, 0) << Notes(a);
  EXPECT_EQ(a.unmatched, 0) << Notes(a);
  EXPECT_EQ(a.extra, 0) << Notes(a);
  // The year opens in the polar night: the series starts with a down day.
  ASSERT_FALSE(w.events.empty());
  EXPECT_EQ(w.events.front().kind, "down");
  EXPECT_EQ(w.events.front().at, w.from + kDayMs / 2);
  RecordProperty("worst_ms", std::to_string(a.worst));
}

// The moon at 70 degrees north in the spring of 2026, when it stays below
// or above the horizon for days (it was labelled up for days while 14 to 25
// degrees below): every day without a moonrise or moonset labelled as
// PyEphem has it, every rise and set within 5 minutes (they graze the
// horizon there), a brief appearance in a day libnova calls below included.
TEST_F(DuzTideSky, PrudhoeBayMoonAsPyEphemHasIt) {
  const Written w = Read("prudhoe", "station", "moon");
  ASSERT_GT(w.events.size(), 300u);
  const Int64 from = w.from + 59 * kDayMs;  // 2026-03-01
  const Int64 to = from + 60 * kDayMs;
  const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask({Request("moon", w, from, to)});
  ASSERT_EQ(sky.size(), 1u) << "PyEphem (python3-ephem) did not answer";
  const Agreement a = Compare(w.events, Events(sky[0]), from, to, 5 * kMinuteMs);
  EXPECT_GT(a.crossings, 50);
  EXPECT_GT(a.days, 15);
  EXPECT_EQ(a.unmatched, 0) << Notes(a);
  EXPECT_EQ(a.extra, 0) << Notes(a);
  EXPECT_EQ(a.wrongDays, 0) << Notes(a);
  EXPECT_EQ(a.missingDays, 0) << Notes(a);
  RecordProperty("worst_ms", std::to_string(a.worst));
}

// A period in which the sun neither rises nor sets (the midnight sun of
// June, the polar night of December at Prudhoe Bay): the writer stopped
// there ("no rise or set in the period"); it writes a run of up or down
// days from the period's first noon, as PyEphem has them.
TEST_F(DuzTideSky, APeriodWithoutSunriseOrSunsetIsARunOfUpOrDownDays) {
  struct Case {
    const char* from;  // ms
    const char* kind;
  };
  for (const Case& c : {Case{"1780617600000", "up"}, Case{"1796169600000", "down"}}) {  // 2026-06-05, 2026-12-02
    test_support::TempRoot folder(test_support::kFolderOnly);
    const std::string command = std::string("'") + TIDEGEN_PROGRAM + "' '" + folder.path() +
                                "' --xtide /usr/share/xtide/harmonics-dwf-20191229-free.tcd --station 'Prudhoe Bay, "
                                "Alaska' --from " +
                                c.from + " --days 20 >/dev/null 2>&1";
    ASSERT_EQ(std::system(command.c_str()), 0) << c.kind;
    QFile f(QString::fromStdString(folder.path() + "/station.sun.blob"));
    ASSERT_TRUE(f.open(QIODevice::ReadOnly)) << c.kind;
    const DuzMoonSunPredictorPtr p = DuzMoonSunPredictor::Create(f.readAll());
    ASSERT_FALSE(p.isNull());
    std::vector<SkyEvent> ours;
    for (DuzMoonSunPrediction e = p->GetFirst(); e.m_isValid; e = p->GetNext()) {
      ours.push_back({e.m_dateTime.MSecsSinceEpoch(), e.m_flags == DuzMoonSunEventFlags_AlwaysUp     ? "up"
                                                      : e.m_flags == DuzMoonSunEventFlags_AlwaysDown ? "down"
                                                                                                     : "crossing"});
    }
    const Int64 from = std::stoll(c.from);
    ASSERT_EQ(ours.size(), 20u) << c.kind;  // every noon of the period
    for (std::size_t i = 0; i < ours.size(); ++i) {
      EXPECT_EQ(ours[i].kind, c.kind) << i;
      EXPECT_EQ(ours[i].at, from + static_cast<Int64>(i) * kDayMs + kDayMs / 2) << i;
    }
    Written w;
    w.lat = 70.4114;
    w.lon = -148.5318;
    const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask({Request("sun", w, from, from + 20 * kDayMs)});
    ASSERT_EQ(sky.size(), 1u) << "PyEphem (python3-ephem) did not answer";
    const Agreement a = Compare(ours, Events(sky[0]), from, from + 20 * kDayMs, 3 * kMinuteMs);
    EXPECT_EQ(a.crossings, 0) << c.kind;
    EXPECT_EQ(a.days, 20) << c.kind;
    EXPECT_EQ(a.wrongDays, 0) << c.kind << "\n" << Notes(a);
  }
}

// The build's five stations, 14 to 61 degrees from the equator: every
// sunrise, sunset, moonrise and moonset within 3 minutes, none missing, none
// more.
TEST_F(DuzTideSky, TheBuildsStationsHaveEveryRiseAndSet) {
  std::ifstream names(duz_test::TideWriterFolder("xtide") + "/names.txt");
  std::vector<std::string> stations;
  for (std::string line; std::getline(names, line);) stations.push_back(line.substr(0, line.find(' ')));
  ASSERT_EQ(stations.size(), 5u);
  std::vector<std::string> requests;
  std::vector<Written> written;
  for (const std::string& s : stations) {
    for (const char* body : {"sun", "moon"}) {
      written.push_back(Read("xtide", s, body));
      requests.push_back(Request(body, written.back(), written.back().from, written.back().to));
    }
  }
  const std::vector<sky_oracle::Answer> sky = sky_oracle::Ask(requests);
  ASSERT_EQ(sky.size(), requests.size()) << "PyEphem (python3-ephem) did not answer";
  for (std::size_t i = 0; i < written.size(); ++i) {
    const bool sun = i % 2 == 0;
    const Written& w = written[i];
    ASSERT_GT(w.events.size(), 60u) << stations[i / 2];
    const Agreement a = Compare(w.events, Events(sky[i]), w.from, w.to, 3 * kMinuteMs);
    const std::string what = stations[i / 2] + (sun ? " sun" : " moon");
    EXPECT_GT(a.crossings, 70) << what;
    EXPECT_EQ(a.unmatched, 0) << what << "\n" << Notes(a);
    EXPECT_EQ(a.extra, 0) << what << "\n" << Notes(a);
    EXPECT_EQ(a.wrongDays, 0) << what << "\n" << Notes(a);
    EXPECT_EQ(a.missingDays, 0) << what << "\n" << Notes(a);
    RecordProperty("worst_ms_" + what.substr(0, what.find(' ')) + (sun ? "_sun" : "_moon"), std::to_string(a.worst));
  }
}

}  // namespace duz_tide_sky
