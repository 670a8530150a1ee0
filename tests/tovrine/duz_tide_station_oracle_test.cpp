// The tide station against the harmonic sum of xtide-data's stations: our
// writer (tools/tidegen) writes the series of five xtide-data stations, and
// a python oracle sums the same stations' constants from the text dump
// Debian's restore_tide_db makes of the file, sharing nothing with the
// writer. The station's heights, highs and lows, slacks and maxima must
// agree with the sum.
#include <gtest/gtest.h>

#include "tovrine/DuzTideStation.h"

#include "duz_tide_station_fixtures.h"
#include "tide_writer_output.h"
#include "support/temp_root.h"
#include "support/test_paths.h"

#include <QFile>

#include <sys/wait.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <vector>

using namespace DuzLib;
using namespace duz_tide_test;

namespace {

constexpr const char* kOracleHarmonics = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

struct OracleEvent {
  Int64 at;
  double value;
};

// What the oracle said of one station over a period.
struct OracleAnswer {
  bool knots = false;
  double meridian = 0;  // the station's time meridian, hours east
  std::map<Int64, double> levels;
  std::vector<OracleEvent> highs;
  std::vector<OracleEvent> lows;
  std::vector<Int64> slacks;
};

class OracleWorld {
 public:
  // The writer's series are the build's (tide_writer_output.h); the dump is made here.
  OracleWorld() : written_(duz_test::TideWriterFolder(true)), folder_(test_support::kFolderOnly) {
    tidegen_ = duz_test::TideWriterStatus(true);
    const int dumped = std::system(
        ("cd '" + folder_.path() + "' && restore_tide_db '" + kOracleHarmonics + "' dump >/dev/null").c_str());
    dumped_ = WIFEXITED(dumped) && WEXITSTATUS(dumped) == 0;
    std::ifstream names(written_ + "/names.txt");
    std::string line;
    while (std::getline(names, line)) {
      const auto space = line.find(' ');
      if (space != std::string::npos) labels_[line.substr(0, space)] = line.substr(space + 1);
    }
  }

  int tidegen() const { return tidegen_; }
  bool dumped() const { return dumped_; }
  const std::map<std::string, std::string>& labels() const { return labels_; }

  QByteArray Blob(const std::string& name) const {
    QFile f(QString::fromStdString(written_ + "/" + name));
    return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray();
  }

  OracleAnswer Ask(const std::string& label, Int64 from, Int64 to, Int64 step) const {
    OracleAnswer a;
    const std::string command = "/usr/bin/python3 '" + std::string(TORVEX_SOURCE_DIR) +
                                "/tests/tovrine/tide_harmonics_oracle.py' '" + folder_.path() + "/dump.txt' '" +
                                label + "' " + std::to_string(from) + " " + std::to_string(to) + " " +
                                std::to_string(step);
    FILE* p = ::popen(command.c_str(), "r");
    if (p == nullptr) return a;
    std::string text;
    char buf[65536];
    size_t n = 0;
    while ((n = std::fread(buf, 1, sizeof buf, p)) > 0) text.append(buf, n);
    ::pclose(p);
    std::istringstream in(text);
    std::string kind;
    while (in >> kind) {
      if (kind == "units") {
        std::string u;
        in >> u;
        a.knots = u == "knots";
        continue;
      }
      if (kind == "meridian") {
        in >> a.meridian;
        continue;
      }
      Int64 at = 0;
      in >> at;
      if (kind == "slack") {
        a.slacks.push_back(at);
        continue;
      }
      double v = 0;
      in >> v;
      if (kind == "level") a.levels[at] = v;
      if (kind == "high") a.highs.push_back({at, v});
      if (kind == "low") a.lows.push_back({at, v});
    }
    return a;
  }

 private:
  std::string written_;
  test_support::TempRoot folder_;
  int tidegen_ = -1;
  bool dumped_ = false;
  std::map<std::string, std::string> labels_;
};

const OracleWorld& World() {
  static const OracleWorld world;
  return world;
}

// The oracle's event nearest `at`.
const OracleEvent* Nearest(const std::vector<OracleEvent>& events, Int64 at) {
  const OracleEvent* best = nullptr;
  for (const auto& e : events) {
    if (best == nullptr || std::llabs(e.at - at) < std::llabs(best->at - at)) best = &e;
  }
  return best;
}

class DuzTideStationOracle : public ::testing::TestWithParam<const char*> {
 protected:
  void SetUp() override {
    if (World().tidegen() == 3) GTEST_SKIP() << "tidegen cannot read " << kOracleHarmonics << " on this machine";
    ASSERT_EQ(World().tidegen(), 0);
    ASSERT_TRUE(World().dumped()) << "restore_tide_db (tcd-utils) did not dump " << kOracleHarmonics;
    ASSERT_EQ(World().labels().count(GetParam()), 1u);
  }
};

}  // namespace

TEST_P(DuzTideStationOracle, HeightsHighsAndLowsFollowTheHarmonicSum) {
  const std::string name = GetParam();
  auto blobs = QSharedPointer<BlobDictionary>::create();
  DuzTideStationStruct record = StationRecord();
  record.IntervalPredictionsIndex = blobs->Add(World().Blob(name + ".interval.blob"));
  record.ExtremePredictionsIndex = blobs->Add(World().Blob(name + ".extremes.blob"));
  DuzTideStation station(record, {}, blobs);
  ASSERT_FALSE(station.m_tideIntervalPredictor.isNull());
  ASSERT_FALSE(station.m_tideExtremesPredictor.isNull());
  const Int64 first = station.m_tideIntervalPredictor->FirstPredictionDateTime().MSecsSinceEpoch();
  const Int64 from = first + kTideDay;
  const Int64 to = first + 30 * kTideDay;
  const Int64 half = kTideSixMinutes / 2;
  const OracleAnswer oracle = World().Ask(World().labels().at(name), from, to + half, half);
  ASSERT_FALSE(oracle.knots);
  // These stations keep their times on Greenwich: the writer's phases are the
  // file's epochs unchanged.
  EXPECT_EQ(oracle.meridian, 0.0) << name;
  ASSERT_GT(oracle.levels.size(), 10000u);
  double lowest = 1e9, highest = -1e9;
  for (const auto& [at, v] : oracle.levels) {
    lowest = std::min(lowest, v);
    highest = std::max(highest, v);
  }
  // 3 cm between the samples for a range up to 4 m, in proportion above.
  const double between = 0.03 * std::max(1.0, (highest - lowest) / 4.0);

  const std::vector<DuzHeight> onSamples =
      station.GetTidePredictionRange(DuzDateTime(from), DuzDateTime(to), DuzTimeSpan(kTideSixMinutes));
  ASSERT_EQ(onSamples.size(), static_cast<std::size_t>((to - from) / kTideSixMinutes + 1));
  double worst = 0;
  for (std::size_t i = 0; i < onSamples.size(); ++i) {
    const Int64 at = from + static_cast<Int64>(i) * kTideSixMinutes;
    worst = std::max(worst, std::fabs(onSamples[i].Meters() - oracle.levels.at(at)));
  }
  // 2 mm for a range up to 4 m. The writer steps a larger range in coarser
  // units (HeightFactor) and lets their rounding add up: there, four steps.
  const double factor = station.m_tideIntervalPredictor->Header().HeightFactor * 1e-4;
  EXPECT_LE(worst, highest - lowest <= 4.0 ? 0.002 : 4 * factor) << name << " range " << highest - lowest;
  const std::vector<DuzHeight> midway =
      station.GetTidePredictionRange(DuzDateTime(from + half), DuzDateTime(to + half), DuzTimeSpan(kTideSixMinutes));
  ASSERT_EQ(midway.size(), onSamples.size());
  worst = 0;
  for (std::size_t i = 0; i < midway.size(); ++i) {
    const Int64 at = from + half + static_cast<Int64>(i) * kTideSixMinutes;
    worst = std::max(worst, std::fabs(midway[i].Meters() - oracle.levels.at(at)));
  }
  EXPECT_LE(worst, between) << name << " range " << highest - lowest;

  // Every high and low water of the period, within a minute and a centimetre.
  DuzTideExtremesPredictor& extremes = *station.m_tideExtremesPredictor;
  std::vector<DuzTideExtremesPrediction> events;
  for (DuzTideExtremesPrediction e = extremes.GetFirst(); e.m_isValid; e = extremes.GetNext()) events.push_back(e);
  int compared = 0;
  for (const DuzTideExtremesPrediction& e : events) {
    const Int64 at = e.m_dateTime.MSecsSinceEpoch();
    if (at < from + kTideHour || at > to - kTideHour) continue;
    const OracleEvent* o = Nearest(e.m_isHigh ? oracle.highs : oracle.lows, at);
    ASSERT_NE(o, nullptr);
    EXPECT_LE(std::llabs(o->at - at), 60000) << name << (e.m_isHigh ? " high at " : " low at ") << at;
    EXPECT_LE(std::fabs(o->value - e.m_height.Meters()), 0.01) << name << " at " << at;
    ++compared;
  }
  std::size_t expected = 0;
  for (const auto* list : {&oracle.highs, &oracle.lows}) {
    for (const auto& o : *list) expected += (o.at >= from + kTideHour && o.at <= to - kTideHour) ? 1 : 0;
  }
  EXPECT_EQ(static_cast<std::size_t>(compared), expected) << name;
  EXPECT_GT(compared, 25);

  // The station's own height at an oracle high water.
  const OracleEvent& h = oracle.highs.at(oracle.highs.size() / 2);
  DuzHeight delta(0), high, low;
  DuzDateTime until(0);
  const DuzHeight at = station.GetTidePredictionValues(DuzDateTime(h.at), delta, until, high, low);
  EXPECT_NEAR(at.Meters(), h.value, 0.002);
  EXPECT_GE(high.Meters() + 0.002, h.value);
}

INSTANTIATE_TEST_SUITE_P(XtideStations, DuzTideStationOracle,
                         ::testing::Values("semidiurnal", "mixed", "diurnal", "range"));

TEST(DuzTideStationOracleCurrent, SlacksAndMaximaFollowTheHarmonicSum) {
  if (World().tidegen() == 3) GTEST_SKIP() << "tidegen cannot read " << kOracleHarmonics << " on this machine";
  ASSERT_EQ(World().tidegen(), 0);
  ASSERT_TRUE(World().dumped());
  ASSERT_EQ(World().labels().count("current"), 1u);
  auto blobs = QSharedPointer<BlobDictionary>::create();
  DuzTideStationStruct record = StationRecord();
  record.CurrentPredictionsIndex = blobs->Add(World().Blob("current.current.blob"));
  DuzTideStation station(record, {}, blobs);
  ASSERT_FALSE(station.m_tideCurrentPredictor.isNull());
  DuzTideCurrentPredictor& series = *station.m_tideCurrentPredictor;
  const Int64 first = series.FirstPredictionDateTime().MSecsSinceEpoch();
  const Int64 from = first + kTideDay;
  const Int64 to = first + 30 * kTideDay;
  const OracleAnswer oracle = World().Ask(World().labels().at("current"), from, to, kTideHour);
  ASSERT_TRUE(oracle.knots);
  // Its epochs are counted on Eastern Standard Time: the writer turns them to
  // Greenwich as the oracle does, or every event comes five hours early.
  EXPECT_EQ(oracle.meridian, -5.0);
  ASSERT_GT(oracle.slacks.size(), 50u);
  // The events first: every query of the station moves the walk.
  std::vector<DuzTideCurrentPrediction> events;
  for (DuzTideCurrentPrediction e = series.GetFirst(); e.m_isValid; e = series.GetNext()) events.push_back(e);
  int slacks = 0, maxima = 0;
  for (const DuzTideCurrentPrediction& e : events) {
    const Int64 at = e.m_dateTime.MSecsSinceEpoch();
    if (at < from + kTideHour || at > to - kTideHour) continue;
    if (e.m_flags == DuzTideCurrentFlags_Slack) {
      Int64 nearest = INT64_MAX;
      for (const Int64 s : oracle.slacks) nearest = std::min<Int64>(nearest, std::llabs(s - at));
      EXPECT_LE(nearest, 120000) << "slack at " << at;
      ++slacks;
      continue;
    }
    const bool flood = e.m_flags == DuzTideCurrentFlags_Flood;
    const OracleEvent* o = Nearest(flood ? oracle.highs : oracle.lows, at);
    ASSERT_NE(o, nullptr);
    EXPECT_LE(std::llabs(o->at - at), 120000) << (flood ? "flood" : "ebb") << " at " << at;
    EXPECT_LE(std::fabs(std::fabs(o->value) - e.m_knots), 0.1) << (flood ? "flood" : "ebb") << " at " << at;
    // The station's interpolated speed at the oracle's maximum.
    float knots = 0, strongest = 0;
    UInt16 direction = 0;
    station.GetCurrentPredictionValues(DuzDateTime(o->at), knots, strongest, direction);
    EXPECT_NEAR(knots, std::fabs(o->value), 0.1) << "at " << o->at;
    ++maxima;
  }
  std::size_t expectedSlacks = 0;
  for (const Int64 s : oracle.slacks) expectedSlacks += (s >= from + kTideHour && s <= to - kTideHour) ? 1 : 0;
  EXPECT_EQ(static_cast<std::size_t>(slacks), expectedSlacks);
  // Every flood maximum (a high of the speed while flooding) and ebb maximum.
  std::size_t expectedMaxima = 0;
  for (const auto& h : oracle.highs) expectedMaxima += (h.at >= from + kTideHour && h.at <= to - kTideHour && h.value > 0);
  for (const auto& l : oracle.lows) expectedMaxima += (l.at >= from + kTideHour && l.at <= to - kTideHour && l.value < 0);
  EXPECT_EQ(static_cast<std::size_t>(maxima), expectedMaxima);
  EXPECT_GT(maxima, 50);
}
