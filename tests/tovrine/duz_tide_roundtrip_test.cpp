// The series our tide chain writer (tools/tidegen) makes, read back: every
// walk the predictors offer finds exactly the writer's events (times in ms,
// heights in 0.1 mm, speeds in record units, kinds).
#include "tovrine/DuzMoonPhasePredictor.h"
#include "tovrine/DuzMoonSunPredictor.h"
#include "tovrine/DuzTideCurrentPredictor.h"
#include "tovrine/DuzTideExtremesPredictor.h"
#include "tovrine/DuzTideIntervalPredictor.h"

#include "tovrine/DuzFileSourceFile.h"

#include "duz_chart_writer.h"
#include "tide_writer_output.h"

#include <QFile>

#include <gtest/gtest.h>

#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <utility>
#include <vector>

namespace {

using namespace DuzLib;

// The common form of one event, filled both from the writer's text and from a predictor's answer,
// so that whole series can be compared with one ==. The time is in ms; the meaning of value
// depends on the series, and it is 0 for sun and moon events.
struct Expected {
  Int64 at = 0;
  Int64 value = 0;
  std::string kind;
  bool operator==(const Expected&) const = default;
};

// GoogleTest uses this operator to print events when a comparison fails.
std::ostream& operator<<(std::ostream& os, const Expected& e) { return os << e.at << ' ' << e.value << ' ' << e.kind; }

// One series as the writer left it: the encoded bytes, the events that a forward walk must give,
// and those marked as lying before the series, which can be reached only by walking back.
struct Written {
  QByteArray blob;
  std::vector<Expected> events;
  std::vector<Expected> before;
};

// Debian's xtide-data: public harmonic constants (the build's writer read them).
constexpr const char* kHarmonics = "/usr/share/xtide/harmonics-dwf-20191229-free.tcd";

// Reads the files in the writer's output folder. The station list is loaded once by the
// constructor, while the series are read from disk on each call of Read.
class TideWriterOutput {
 public:
  // The writer's own stations, or those of xtide-data.
  explicit TideWriterOutput(bool xtide) : folder_(duz_test::TideWriterFolder(xtide)) {
    status_ = duz_test::TideWriterStatus(xtide);
    std::ifstream list(folder_ + "/stations.txt");
    std::string line;
    // A line holds a station name followed by the names of its series. A name with no series after
    // it gets no entry in the map, so it is not counted as a station.
    while (std::getline(list, line)) {
      std::istringstream words(line);
      std::string name, series;
      words >> name;
      while (words >> series) stations_[name].push_back(series);
    }
  }

  int status() const { return status_; }
  const std::map<std::string, std::vector<std::string>>& stations() const { return stations_; }

  // The flood and ebb directions the writer gave a current station.
  std::pair<int, int> Directions(const std::string& name) const {
    // If the file cannot be opened both values stay -1, which the caller must rule out before
    // comparing directions.
    std::ifstream in(folder_ + "/" + name + ".current.directions");
    int flood = -1, ebb = -1;
    in >> flood >> ebb;
    return {flood, ebb};
  }

  // The suffix applies to the encoded file only; the expected events come from the name with .txt.
  // A file that cannot be opened leaves its part empty, so the tests check the number of events
  // first.
  Written Read(const std::string& name, const char* suffix = ".blob") const {
    Written w;
    QFile f(QString::fromStdString(folder_ + "/" + name + suffix));
    if (f.open(QIODevice::ReadOnly)) w.blob = f.readAll();
    std::ifstream text(folder_ + "/" + name + ".txt");
    std::string first;
    // The first word is read as text because it is either the time or the word before. For example
    // "1000 25 H" goes to events as time 1000, value 25, kind H, while "before 1000 25 H" goes to
    // before.
    while (text >> first) {
      Expected e;
      const bool before = first == "before";
      if (before) {
        text >> e.at;
      } else {
        e.at = std::stoll(first);
      }
      text >> e.value >> e.kind;
      (before ? w.before : w.events).push_back(e);
    }
    return w;
  }

 private:
  std::string folder_;
  int status_ = -1;
  std::map<std::string, std::vector<std::string>> stations_;
};

// Runs each test for both outputs: the parameter is false for the writer's own stations and true
// for those of xtide-data.
class DuzTideRoundTrip : public ::testing::TestWithParam<bool> {
 protected:
  // Without libtcd and libnova in the writer's build, or without the
  // harmonics file, the xtide stations are not there to read.
  void SetUp() override {
    // Status 3 means that the harmonics could not be read and skips the test. Another nonzero
    // status is a failure, and the fatal assertion in SetUp keeps the test body from running.
    if (Output().status() == 3) GTEST_SKIP() << "tidegen cannot read " << kHarmonics << " on this machine";
    ASSERT_EQ(Output().status(), 0);
  }

  const TideWriterOutput& Output() const {
    // Function statics load each folder's list once and share it among the tests. Both are built
    // on the first call, whichever one the parameter selects.
    static const TideWriterOutput builtin(false);
    static const TideWriterOutput xtide(true);
    return GetParam() ? xtide : builtin;
  }
};

// The overloads of Of turn each predictor's own prediction type into Expected, which lets the
// walks below be written once as templates.
Expected Of(const DuzTideExtremesPrediction& p) {
  return {p.m_dateTime.MSecsSinceEpoch(), p.m_height.ToInt(), p.m_isHigh ? "H" : "L"};
}
// A sample at a fixed interval is neither high nor low, so its kind is a dash, as in the writer's
// text.
Expected Of(const DuzTideIntervalPrediction& p) { return {p.m_dateTime.MSecsSinceEpoch(), p.m_height.ToInt(), "-"}; }
// A flag that is neither flood nor ebb is shown as S, for slack water.
Expected Of(const DuzTideCurrentPrediction& p) {
  const char* kind = p.m_flags == DuzTideCurrentFlags_Flood ? "F" : p.m_flags == DuzTideCurrentFlags_Ebb ? "E" : "S";
  return {p.m_dateTime.MSecsSinceEpoch(), p.m_speed, kind};
}
// Flags are looked up as a whole value. A combination or an unknown flag becomes "?", which shows
// up as a mismatch against the writer's kinds.
Expected Of(const DuzMoonSunPrediction& p) {
  static const std::map<int, std::string> names{
      {DuzMoonSunEventFlags_Rise, "rise"}, {DuzMoonSunEventFlags_Set, "set"},
      {DuzMoonSunEventFlags_AlwaysUp, "up"}, {DuzMoonSunEventFlags_AlwaysDown, "down"},
      {DuzMoonSunEventFlags_New, "new"}, {DuzMoonSunEventFlags_FirstQuarter, "first"},
      {DuzMoonSunEventFlags_Full, "full"}, {DuzMoonSunEventFlags_ThirdQuarter, "third"},
  };
  const auto it = names.find(p.m_flags);
  return {p.m_dateTime.MSecsSinceEpoch(), 0, it == names.end() ? "?" : it->second};
}

// The predictor keeps the position of the walk itself, so GetFirst has to come before GetNext, and
// a new call starts again from the first event. The walk ends at the first prediction that is not
// valid.
template <typename P>
std::vector<Expected> Forward(P& p) {
  std::vector<Expected> out;
  for (auto e = p.GetFirst(); e.m_isValid; e = p.GetNext()) out.push_back(Of(e));
  return out;
}

// From the last event back as far as the series goes.
template <typename P>
std::vector<Expected> Back(P& p) {
  std::vector<Expected> out;
  p.GetFirst();
  auto e = p.GetFirst();
  // Keeps the last valid event in e, since the end is known only when GetNext fails. That failed
  // step must not move the position: the first GetPrevious has to give the event before the last,
  // or the last would appear twice. With events A, B, C the result starts C, B, A.
  for (auto n = p.GetNext(); n.m_isValid; n = p.GetNext()) e = n;
  out.push_back(Of(e));
  for (auto b = p.GetPrevious(); b.m_isValid; b = p.GetPrevious()) out.push_back(Of(b));
  return out;
}

std::vector<Expected> Reversed(std::vector<Expected> v) { return {v.rbegin(), v.rend()}; }

TEST_P(DuzTideRoundTrip, WriterNamedItsStations) {
  // The xtide output has five stations and the writer's own has six.
  EXPECT_EQ(Output().stations().size(), GetParam() ? 5u : 6u);
  int currents = 0;
  for (const auto& [name, series] : Output().stations()) {
    // The tests below pass over stations that lack their series, so this count makes sure that the
    // current test has exactly one station to work on.
    currents += std::count(series.begin(), series.end(), "current");
  }
  EXPECT_EQ(currents, 1);
}

TEST_P(DuzTideRoundTrip, HighAndLowWaters) {
  for (const auto& [name, series] : Output().stations()) {
    if (std::find(series.begin(), series.end(), "extremes") == series.end()) continue;
    SCOPED_TRACE(name);
    const Written w = Output().Read(name + ".extremes");
    ASSERT_GT(w.events.size(), 20u);
    const auto p = DuzTideExtremesPredictor::Create(w.blob);
    EXPECT_EQ(p->PredictionCount(), static_cast<int>(w.events.size()));
    EXPECT_EQ(Forward(*p), w.events);
    EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(w.events.back().at));
    // Back to extreme 0, then by record 0 to the extreme before the series.
    std::vector<Expected> back = Reversed(w.events);
    // The walk back is one event longer than the series: with A, B, C and an earlier Z it gives C,
    // B, A, Z. Using at() makes a missing earlier event throw.
    back.push_back(w.before.at(0));
    EXPECT_EQ(Back(*p), back);
    // The first at or after each extreme's time is that extreme (but the last).
    for (std::size_t k = 0; k + 1 < w.events.size(); ++k) {
      ASSERT_EQ(Of(p->GetFirstAfter(DuzDateTime(w.events[k].at))), w.events[k]);
      // One millisecond before an extreme the answer is still that extreme. For the first one this
      // also covers a time ahead of the whole series.
      ASSERT_EQ(Of(p->GetFirstAfter(DuzDateTime(w.events[k].at - 1))), w.events[k]);
    }
  }
}

TEST_P(DuzTideRoundTrip, FixedIntervalHeights) {
  for (const auto& [name, series] : Output().stations()) {
    if (std::find(series.begin(), series.end(), "interval") == series.end()) continue;
    SCOPED_TRACE(name);
    const Written w = Output().Read(name + ".interval");
    ASSERT_GT(w.events.size(), 1000u);
    const auto p = DuzTideIntervalPredictor::Create(w.blob);
    EXPECT_EQ(Forward(*p), w.events);
    EXPECT_EQ(Back(*p).front(), w.events.back());
    // Back from the last sample reaches every sample down to 0 (and one
    // step before, by the writer's byte 0 of no change).
    std::vector<Expected> back = Back(*p);
    // Unlike the extremes, the writer's text is not consulted for the extra step back, so it is
    // only counted and then dropped: 1001 samples must walk back as 1002 events.
    ASSERT_EQ(back.size(), w.events.size() + 1);
    back.pop_back();
    EXPECT_EQ(back, Reversed(w.events));
    // Samples 0, 97, 194 and so on are looked up; the last sample is left out, as with the
    // extremes.
    for (std::size_t k = 0; k + 1 < w.events.size(); k += 97) {
      ASSERT_EQ(Of(p->GetFirstAfter(DuzDateTime(w.events[k].at))), w.events[k]);
    }
    // A window in the middle keeps the same heights at the same times.
    const Int64 mid = w.events[w.events.size() / 2].at;
    // The window reaches one day (86,400,000 ms) to each side of the middle sample. Samples six
    // minutes apart would give about 480 in those two days, above the 400 required below.
    const auto win = DuzTideIntervalPredictor::Create(w.blob, DuzDateTime(mid), DuzTimeSpan(86400000), DuzTimeSpan(86400000));
    const auto kept = Forward(*win);
    ASSERT_GT(kept.size(), 400u);
    // Finds where the window starts in the full series by time and height together. The comparison
    // after it takes as many events from there as the window kept, so the window must end inside
    // the series.
    const auto at = std::find(w.events.begin(), w.events.end(), kept.front());
    ASSERT_NE(at, w.events.end());
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), at));
  }
}

TEST_P(DuzTideRoundTrip, Currents) {
  for (const auto& [name, series] : Output().stations()) {
    if (std::find(series.begin(), series.end(), "current") == series.end()) continue;
    SCOPED_TRACE(name);
    const Written w = Output().Read(name + ".current");
    ASSERT_GT(w.events.size(), 100u);
    const auto p = DuzTideCurrentPredictor::Create(w.blob);
    EXPECT_EQ(Forward(*p), w.events);
    EXPECT_EQ(p->PredictionCount(), static_cast<int>(w.events.size()));  // every slack was written
    // Here the walk back ends at the first event, with no extra step before the series as there is
    // for extremes and fixed intervals.
    EXPECT_EQ(Back(*p), Reversed(w.events));
    EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(w.events.back().at));
    const auto [flood, ebb] = Output().Directions(name);
    ASSERT_GE(flood, 0);
    ASSERT_GE(ebb, 0);
    for (auto e = p->GetFirst(); e.m_isValid; e = p->GetNext()) {
      // Slack water has no direction, and the predictor reports 0xFFFF for it.
      const int expect = e.m_flags == DuzTideCurrentFlags_Ebb ? ebb : e.m_flags == DuzTideCurrentFlags_Flood ? flood : 0xFFFF;
      ASSERT_EQ(p->GetDirection(e), expect);
    }
    const Int64 mid = w.events[w.events.size() / 2].at;
    const auto win = DuzTideCurrentPredictor::Create(w.blob, DuzDateTime(mid), DuzTimeSpan(86400000), DuzTimeSpan(86400000));
    const auto kept = Forward(*win);
    const auto at = std::find(w.events.begin(), w.events.end(), kept.front());
    ASSERT_NE(at, w.events.end());
    // The window keeps an event at or before its start and one after its end, so that times close
    // to either edge still lie between two events.
    EXPECT_LE(kept.front().at, mid - 86400000);
    EXPECT_GT(kept.back().at, mid + 86400000);
    EXPECT_TRUE(std::equal(kept.begin(), kept.end(), at));
  }
}

TEST_P(DuzTideRoundTrip, SunAndMoon) {
  int alwaysUpOrDown = 0;
  for (const auto& [name, series] : Output().stations()) {
    // Sun and moon files are read for each station, whatever series the station list names for it.
    for (const char* body : {".sun", ".moon"}) {
      SCOPED_TRACE(name + body);
      const Written w = Output().Read(name + body);
      ASSERT_GT(w.events.size(), 50u);
      const auto p = DuzMoonSunPredictor::Create(w.blob);
      // The count is one less than the number of events the walk gives, unlike the extremes and
      // currents, where the two are equal.
      EXPECT_EQ(p->PredictionCount() + 1, static_cast<int>(w.events.size()));
      EXPECT_EQ(Forward(*p), w.events);
      EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(w.events.back().at));
      // The last event is not excluded here, so a lookup at its exact time must find it too.
      for (std::size_t k = 0; k < w.events.size(); k += 7) {
        ASSERT_EQ(Of(p->GetFirstAfter(DuzDateTime(w.events[k].at))), w.events[k]);
      }
      // Adds one for each event that says the body stays up or down. The xtide run compares the
      // total with -1, which any count exceeds, so the requirement of more than ten binds only the
      // writer's own stations.
      for (const Expected& e : w.events) alwaysUpOrDown += e.kind == "up" || e.kind == "down";
    }
  }
  // The writer's polar station has days without a sunrise.
  EXPECT_GT(alwaysUpOrDown, GetParam() ? -1 : 10);
}

TEST_P(DuzTideRoundTrip, MoonPhasesOfAYear) {
  const Written w = Output().Read("phases", ".block");
  // Four phases in each of about 12.4 lunar months make 49 or so in a year, so 48 is a lower bound
  // for a full year.
  ASSERT_GE(w.events.size(), 48u);
  const auto p = DuzMoonPhasePredictor::Create();
  // Create gives a predictor without data; the block has to be processed before the count or a
  // walk means anything.
  p->ProcessBlock(DuzBlockPtr::create(w.blob, DuzBlockId_MoonPhaseTable, DuzBlockFlags_None, 0), 0, {});
  EXPECT_EQ(p->PredictionCount() + 1, static_cast<int>(w.events.size()));
  EXPECT_EQ(Forward(*p), w.events);
  EXPECT_EQ(p->LastPredictionDateTime(), DuzDateTime(w.events.back().at));
}

TEST_P(DuzTideRoundTrip, MoonPhasesInAChartFile) {
  // The chart writer carries the phase table as the tide chain's block 2307,
  // the block itself compressed too.
  const Written w = Output().Read("phases", ".block");
  duz_test::ChartFolder chart;
  bool ok = false;
  // The table travels inside the script as hex text. The script prints the word tides and the
  // block's offset, and that offset is how the table is looked up in the finished file.
  const auto words = duz_test::Words(chart.Write(
      "c = K.Chart(segment_size=1 << 20)\n"
      "c.add(3, R.dictionary_payload(['x'], 0))\n"
      "b = c.add(2307, bytes.fromhex('" + w.blob.toHex().toStdString() + "'), compress=True)\n"
      "save(c, 'phases.duz')\n"
      "print('tides', b.offset)\n",
      &ok));
  // Stops here if the chart script failed, since there would be no offset or file to use.
  ASSERT_TRUE(ok);
  const auto source = DuzFileSourceFile::Create(duz_test::Q(chart.file("phases.duz")));
  const auto p = source->GetMoonPhases(duz_test::At(words, "tides"));
  // Must hold before the pointer is dereferenced for the walk.
  ASSERT_FALSE(p.isNull());
  EXPECT_EQ(Forward(*p), w.events);
}

// The name generator gives the runs readable endings, Builtin for false and Xtide for true, in
// place of the default index.
INSTANTIATE_TEST_SUITE_P(Writer, DuzTideRoundTrip, ::testing::Values(false, true),
                         [](const ::testing::TestParamInfo<bool>& info) { return info.param ? "Xtide" : "Builtin"; });

}  // namespace
