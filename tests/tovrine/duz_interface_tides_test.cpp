// The tide and current lines of the engine interface and its 24-hour series:
// the five formatters (local "hh:mm AP" at the hour bounds, the user's
// units), the start of today against python's datetime, the high and low
// waters and the current events of the day at the 24-hour bound, the series
// of 241 values against the station's own predictors (past 2038 too), the
// station kept after the chart set was rebuilt, and the series beside
// searches in another thread.
//
// The stations live in charts of our chart writer; their series are built
// by the tide tests' blob makers at times relative to one UTC midnight.
#include <gtest/gtest.h>

#include <tuple>

#include <QByteArray>
#include <QDateTime>
#include <QString>

#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <fstream>
#include <iterator>
#include <mutex>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/tovrine/duz_chart_writer.h"
#include "tests/tovrine/duz_interface_support.h"
#include "tests/tovrine/duz_style_blocks.h"
#include "support/test_paths.h"
#include "tests/tovrine/duz_tide_station_fixtures.h"
#include "tovrine/DuzFile.h"
#include "tovrine/DuzFileSourceFile.h"
#include "tovrine/DuzFileWithBackground.h"
#include "tovrine/DuzOrvantaInterface.h"
#include "tovrine/DuzOrvantaInterfaceState.h"
#include "tovrine/DuzQueryItem.h"
#include "tovrine/DuzTideStation.h"
#include "tovrine/WebMercator.h"

using namespace DuzLib;
using namespace duz_tide_test;

namespace duz_interface_tides_test {
namespace {

constexpr Int64 kHour = kTideHour;
constexpr Int64 kMinute = 60000;
// The midnight the stations' days are laid out from: 2025-11-10 00:00 UTC.
constexpr Int64 kD = kTideMidnight;
// 2040-01-01 00:00 UTC: past the reach of signed 32-bit seconds.
constexpr Int64 k2040 = 2208988800000;

// Station indices of the tide chart (station 0 is never a station of an item).
enum Station : int {
  kDummy = 0,
  kWaters = 1,       // high and low waters at D+1h, 7h, 13h, 19h, 24h, 30h
  kTideLastLow = 2,  // three waters ending at 0.5 m, with 1.0 m now
  kTideLastHigh = 3, // three waters ending at 1.5 m, with 1.0 m now
  kTideMany = 4,     // ten waters every 3 hours
  kCurrent = 5,      // slack, flood, slack, ebb at D+24h, ...
  kHeights = 6,      // heights every 6 minutes from D-1 day, no waters
  kHeights2040 = 7,  // the same from 2040-01-01
  kTideCurrent = 8,  // heights and currents (a tide-and-current station)
  kStationCount = 9,
};

// Heights every 6 minutes from `start` for `days`: a 12.4-hour wave of
// `amplitude` (0.1 mm) around `mean`, in steps of the blob's factor.
QByteArray Heights(Int64 start, int days, int amplitude, int mean = 0) {
  std::vector<std::int32_t> h(static_cast<size_t>(days) * 240 + 1);
  for (size_t k = 0; k < h.size(); ++k) {
    const double wave = std::sin(2.0 * M_PI * static_cast<double>(k) / 124.0);
    h[k] = 10 * static_cast<std::int32_t>(std::lround((mean + amplitude * wave) / 10.0));
  }
  return StationIntervalBlob(start, kTideSixMinutes, h);
}

QByteArray Extremes(const std::vector<std::pair<Int64, std::int32_t>>& waters) {
  std::vector<std::pair<std::int64_t, std::int32_t>> at;
  for (const auto& [t, h] : waters) at.emplace_back(kD + t, h);
  return StationExtremesBlob(at);
}

// Events from D-3h: flood 2.0, slack D+1h, flood 2.5 D+7h, slack D+13h,
// ebb 3.0 at exactly D+24h, slack D+27h, flood 2.0 D+30h.
QByteArray Currents() {
  return StationCurrentBlob(kD - 3 * kHour, {{0, 20}, {240, 0}, {360, 25}, {360, 0}, {660, -30}, {180, 0}, {180, 20}});
}

// Python: the station records and dictionaries of one chart's tide chain.
std::string TideChain(const std::vector<QByteArray>& blobs, const std::vector<std::string>& series) {
  std::ostringstream py;
  py << "def station(ident, name, iv=0xFFFFFFFF, ex=0xFFFFFFFF, cu=0xFFFFFFFF):\n"
        "    return struct.pack('<iIIIddHHIIIIII4x', 64, ident, name, 0xFFFFFFFF, 25.5, -80.25, 0, 0, 0xFFFFFFFF,"
        " iv, ex, cu, 0xFFFFFFFF, 0xFFFFFFFF)\n"
        "blobs = [b''";
  for (const QByteArray& b : blobs) py << ", bytes.fromhex('" << b.toHex().toStdString() << "')";
  py << "]\nstations = b''.join([" ;
  for (const std::string& s : series) py << s << ", ";
  py << "])\n";
  return py.str();
}

// A chart holding `chain` (python defining stations and blobs) in its tide chain.
std::string TideChart(const std::string& chain, const std::string& name) {
  return chain +
         "texts = R.dictionary_payload(['S%d' % k for k in range(20)], language=0)\n"
         "c = K.Chart(segment_size=1 << 20, header_fields={'Version': 12})\n"
         "c.add(3, R.dictionary_payload(['w']))\n"
         "c.add(2305, stations)\n"
         "c.add(2304, texts)\n"
         "c.add(2306, R.dictionary_payload(blobs, language=0))\n"
         "save(c, '" + name + "')\n";
}

// The charts of every test: "tides.duz" with the stations above and
// "other.duz" whose station kHeights has the wave upside down.
class Charts {
 public:
  Charts() {
    const std::vector<QByteArray> blobs = {
        Extremes({{1 * kHour, 10000}, {7 * kHour, 30000}, {13 * kHour, 5000}, {19 * kHour, 25000},
                  {24 * kHour, 2000}, {30 * kHour, 20000}}),                                        // 1
        Extremes({{1 * kHour, 10000}, {7 * kHour, 30000}, {13 * kHour, 5000}}),                    // 2
        Extremes({{1 * kHour, 10000}, {7 * kHour, 30000}, {13 * kHour, 15000}}),                   // 3
        Extremes({{1 * kHour, 10000}, {4 * kHour, 20000}, {7 * kHour, 10000}, {10 * kHour, 20000},
                  {13 * kHour, 10000}, {16 * kHour, 20000}, {19 * kHour, 10000}, {22 * kHour, 20000},
                  {25 * kHour, 10000}, {28 * kHour, 20000}}),                                       // 4
        Currents(),                                                                                 // 5
        Heights(kD - kTideDay, 3, 10000, 12000),                                                    // 6
        Heights(k2040 - kTideDay, 3, 8000, 9000),                                                   // 7
        Heights(kD - kTideDay, 3, -10000, 12000),                                                   // 8
    };
    const std::vector<std::string> stations = {
        "station(0, 0)",          "station(1, 1, ex=1)", "station(2, 2, ex=2)",
        "station(3, 3, ex=3)",    "station(4, 4, ex=4)", "station(5, 5, cu=5)",
        "station(6, 6, iv=6)",    "station(7, 7, iv=7)", "station(8, 8, iv=6, cu=5)",
    };
    std::vector<std::string> other = stations;
    other[kHeights] = "station(6, 6, iv=8)";
    bool ok = false;
    folder_.Write(TideChart(TideChain(blobs, stations), "tides.duz") +
                      TideChart(TideChain(blobs, other), "other.duz"),
                  &ok);
    ok_ = ok;
  }
  bool ok() const { return ok_; }
  DuzFilePtr Open(const std::string& name) const {
    return DuzFile::Create(DuzFileSourceFile::Create(duz_test::Q(folder_.file(name))));
  }

 private:
  duz_test::ChartFolder folder_;
  bool ok_ = false;
};

const Charts& TheCharts() {
  static const Charts charts;
  return charts;
}

// The heights of a fresh station of `chart` for the day from `start`.
std::vector<float> Expected(const DuzFilePtr& chart, int index, Int64 start) {
  std::vector<float> out;
  for (const DuzHeight& h : chart->GetTideStation(index)->GetTidePredictionRange(
           DuzDateTime(start), DuzDateTime(start + kTideDay), DuzTimeSpan(kTideSixMinutes))) {
    out.push_back(static_cast<float>(h.Meters()));
  }
  return out;
}

class InterfaceTides : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(TheCharts().ok());
    set_ = DuzFileWithBackground::Create();
    tides_ = TheCharts().Open("tides.duz");
    ASSERT_FALSE(tides_.isNull());
    ASSERT_EQ(tides_->GetTideStationCount(), kStationCount);
    set_->AddFile(tides_);
    m_pDuzFileWithBackground = set_;
    m_eDepthUnit = Duz_Meter;
    m_eSpeedUnit = Duz_Knots;
    m_s32TimeZoneShiftinSeconds = 0;
    m_s64GpsTimeInMSec.store(kD + 30 * kMinute);
  }

  // The result list of a search: one item per (type, object index).
  static void Items(const std::vector<std::pair<DuzFeatureTypes, int>>& items) {
    auto list = DuzQueryItemsPtr::create();
    for (const auto& [type, index] : items) {
      DuzQueryItem item;
      item.featureType = type;
      item.objectIndex = index;
      list->push_back(item);
    }
    m_QueryResult = list;
  }

  // Keeps station `index` of the set's chart `file` as a search does.
  void Keep(int index, DuzFeatureTypes type, int file = 0) {
    std::lock_guard<std::mutex> lock(m_tideStationMutex);
    currentTideStation = set_->GetFile(file)->GetTideStation(index);
    eTideStationType = type;
    m_s32CurrentTideStationFileIndex = file;
    m_s32CurrentTideStationIndex = index;
    m_currentTideStationSet = set_;
  }

  static std::vector<float> Series(int start, int end, BOOLEAN* ok) {
    std::vector<TOVRINETIDE> tides(500);
    int size = -7;
    *ok = bGetTovrineTideInfo(start, end, tides.data(), &size);
    std::vector<float> out;
    for (int i = 0; i < size; ++i) out.push_back(tides[static_cast<size_t>(i)].fTideHight);
    return out;
  }

  // Keeps every variable of the interface, the search's and the kept station's too.
  duz_interface_support::InterfaceGuard guard_;
  DuzFileWithBackgroundPtr set_;
  DuzFilePtr tides_;
};

std::string Text(const TOVRINEINFO& info) { return std::string(info.cTemp); }

// ---- Formatters --------------------------------------------------------------------

TEST_F(InterfaceTides, FormattersWriteTheLocalClockAtTheHourBounds) {
  struct Case {
    Int64 utc;
    int shift;
    const char* clock;
  };
  const Case cases[] = {
      {0, 0, "12:00 AM"},
      {kMinute, 0, "12:01 AM"},
      {11 * kHour + 59 * kMinute, 0, "11:59 AM"},
      {12 * kHour, 0, "12:00 PM"},
      {12 * kHour + kMinute, 0, "12:01 PM"},
      {12 * kHour + 59 * kMinute, 0, "12:59 PM"},
      {13 * kHour, 0, "01:00 PM"},
      {23 * kHour + 59 * kMinute, 0, "11:59 PM"},
      {24 * kHour, 0, "12:00 AM"},
      // 2020-06-01 03:30 UTC at UTC-5 is 22:30 the day before.
      {3 * kHour + 30 * kMinute, -18000, "10:30 PM"},
      {11 * kHour + 59 * kMinute, 60, "12:00 PM"},
      {12 * kHour, -60, "11:59 AM"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.clock);
    m_s32TimeZoneShiftinSeconds = c.shift;
    char text[256] = {};
    const int length = s32FormatCurrentSlack(text, DuzDateTime(kD + c.utc));
    EXPECT_EQ(std::string(text), std::string("Slack:  ") + c.clock);
    EXPECT_EQ(length, static_cast<int>(std::strlen(text)));
  }
}

TEST_F(InterfaceTides, HeightsAndSpeedsInTheUsersUnits) {
  const DuzDateTime at(kD + 9 * kHour + 5 * kMinute);
  const DuzHeight height(12340);  // 1.234 m
  struct HeightCase {
    Duz_Unit unit;
    const char* text;
  };
  for (const HeightCase& c : {HeightCase{Duz_Meter, " 1.23m"}, HeightCase{Duz_Feet, " 4.05ft"},
                              HeightCase{Duz_Fathom, " 0.67fa"}}) {
    SCOPED_TRACE(c.text);
    m_eDepthUnit = c.unit;
    char now[256] = {};
    const int length = s32FormatTidenow(now, at, height);
    EXPECT_EQ(length, static_cast<int>(std::strlen(now)));
    EXPECT_EQ(std::string(now), std::string("Now: 09:05 AM") + c.text);
    char low[256] = {};
    s32FormatTideExtreme(low, at, height, TRUE);
    EXPECT_EQ(std::string(low), std::string("Low Tide: 09:05 AM") + c.text);
    char high[256] = {};
    s32FormatTideExtreme(high, at, height, FALSE);
    EXPECT_EQ(std::string(high), std::string("High Tide: 09:05 AM") + c.text);
  }
  struct SpeedCase {
    Duz_Speed_Unit unit;
    const char* text;
  };
  // The products are taken in double precision: 7 kn is 8.05 mph a hair
  // below, which prints 8.0 (in single precision a hair above: 8.1).
  for (const auto& [knots, unit, text] : std::vector<std::tuple<float, Duz_Speed_Unit, const char*>>{
           {7.0f, Duz_MilesPerHour, " 8.0mph 10 T"}, {19.0f, Duz_MilesPerHour, " 21.8mph 10 T"},
           {12.5f, Duz_KilometersPerHour, " 23.2kph 10 T"}}) {
    m_eSpeedUnit = unit;
    char now[256] = {};
    s32FormatCurrentnow(now, at, knots, 10);
    EXPECT_EQ(std::string(now), std::string("Now: 09:05 AM") + text);
  }
  for (const SpeedCase& c : {SpeedCase{Duz_Knots, " 2.0kts"}, SpeedCase{Duz_MilesPerHour, " 2.3mph"},
                             SpeedCase{Duz_KilometersPerHour, " 3.7kph"}}) {
    SCOPED_TRACE(c.text);
    m_eSpeedUnit = c.unit;
    char now[256] = {};
    const int length = s32FormatCurrentnow(now, at, 2.0f, 90);
    EXPECT_EQ(length, static_cast<int>(std::strlen(now)));
    EXPECT_EQ(std::string(now), std::string("Now: 09:05 AM") + c.text + " 90 T");
    char ebb[256] = {};
    s32FormatCurrentEbbFlood(ebb, at, 2.0f, 270, TRUE);
    EXPECT_EQ(std::string(ebb), std::string("Ebb Max: 09:05 AM") + c.text + " 270 T");
    char flood[256] = {};
    s32FormatCurrentEbbFlood(flood, at, 2.0f, 65535, FALSE);
    EXPECT_EQ(std::string(flood), std::string("Flood Max: 09:05 AM") + c.text + " 65535 T");
  }
}

TEST_F(InterfaceTides, FormattersAppendAndRefuseANullLine) {
  const DuzDateTime at(kD + kHour);
  EXPECT_EQ(s32FormatTidenow(nullptr, at, DuzHeight(1)), 0);
  EXPECT_EQ(s32FormatTideExtreme(nullptr, at, DuzHeight(1), TRUE), 0);
  EXPECT_EQ(s32FormatCurrentnow(nullptr, at, 1.0f, 1), 0);
  EXPECT_EQ(s32FormatCurrentEbbFlood(nullptr, at, 1.0f, 1, TRUE), 0);
  EXPECT_EQ(s32FormatCurrentSlack(nullptr, at), 0);
  // Two slacks: the label once, then two blank-led times.
  char slack[256] = {};
  s32FormatCurrentSlack(slack, at);
  EXPECT_EQ(s32FormatCurrentSlack(slack, DuzDateTime(kD + 13 * kHour + 25 * kMinute)), 25);
  EXPECT_EQ(std::string(slack), "Slack:  01:00 AM 01:25 PM");
  // Appended to what the line holds already; the invalid height is not a number.
  char line[256] = "x";
  m_eDepthUnit = Duz_Meter;
  const int length = s32FormatTidenow(line, at, DuzHeight::InvalidHeight());
  EXPECT_EQ(std::string(line).substr(0, 15), "xNow: 01:00 AM ");
  EXPECT_NE(std::string(line).find("nan"), std::string::npos) << line;
  EXPECT_EQ(length, static_cast<int>(std::strlen(line)));
}

TEST_F(InterfaceTides, ALineStaysWithinItsBuffer) {
  // The slack line grows by one time per call; a line never passes 254 characters.
  char line[256];
  std::memset(line, 'a', 250);
  line[250] = '\0';
  line[255] = 'z';
  EXPECT_EQ(s32FormatCurrentSlack(line, DuzDateTime(kD)), 254);
  EXPECT_EQ(std::string(line + 250), " 12:");
  EXPECT_EQ(s32FormatCurrentnow(line, DuzDateTime(kD), 3.0e38f, 1), 254);
  EXPECT_EQ(line[255], 'z');
}

// ---- The start of today and the local clock against python ----------------------

TEST_F(InterfaceTides, StartOfTodayAtFiveHoursWestOfGreenwich) {
  Items({{DuzFeatureTypes_TideStation, kWaters}});
  m_s64GpsTimeInMSec.store(1590982200000);  // 2020-06-01 03:30 UTC
  m_s32TimeZoneShiftinSeconds = -18000;
  TOVRINEINFO now{}, lines[6]{};
  U32 count = 9;
  testing::internal::CaptureStdout();
  bGetTovrineInfoTide(0, &now, lines, &count);
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_NE(out.find("current tide time 2020-06-01 03:30:00 \n"), std::string::npos) << out;
  EXPECT_NE(out.find("DuzTimeToday tide time 2020-05-31 05:00:00 \n"), std::string::npos) << out;
  EXPECT_EQ(Text(now).substr(0, 13), "Now: 10:30 PM");
}

// What python's datetime gives for each (GPS ms, shift s): the start of the
// local day in UTC, and the local "hh:mm AP".
std::vector<std::pair<std::string, std::string>> PythonDays(const std::vector<std::pair<Int64, int>>& cases) {
  duz_test::ChartFolder folder;
  std::ostringstream py;
  py << "from datetime import datetime, timedelta\n"
        "cases = [";
  for (const auto& [g, s] : cases) py << "(" << g << ", " << s << "), ";
  py << "]\n"
        "for g, s in cases:\n"
        "    local = datetime(1970, 1, 1) + timedelta(milliseconds=g) + timedelta(seconds=s)\n"
        "    midnight = datetime(local.year, local.month, local.day) - timedelta(seconds=s)\n"
        "    print(midnight.strftime('%Y-%m-%d_%H:%M:%S'), local.strftime('%I:%M_%p'))\n";
  bool ok = false;
  std::istringstream in(folder.Write(py.str(), &ok));
  EXPECT_TRUE(ok);
  std::vector<std::pair<std::string, std::string>> out;
  std::string day, clock;
  while (in >> day >> clock) {
    day[10] = ' ';
    clock[5] = ' ';
    out.emplace_back(day, clock);
  }
  return out;
}

TEST_F(InterfaceTides, StartOfTodayAndClockAgreeWithPython) {
  std::mt19937_64 random(20201);
  std::uniform_int_distribution<Int64> gps(978307200000, 4102444799999);  // 2001 .. 2099
  std::uniform_int_distribution<int> shift(-12 * 3600, 14 * 3600);
  std::vector<std::pair<Int64, int>> cases = {{1590982200000, -18000}, {kD, 0}, {kD - 1, 0}, {kD, -1}, {kD, 1}};
  for (int i = 0; i < 150; ++i) cases.emplace_back(gps(random), shift(random));
  const auto expected = PythonDays(cases);
  ASSERT_EQ(expected.size(), cases.size());

  Items({{DuzFeatureTypes_TideStation, kWaters}});
  const char* const zones[] = {"UTC", "America/St_Johns"};
  const char* const saved = std::getenv("TZ");
  const std::string savedZone = saved != nullptr ? saved : "";
  for (const char* zone : zones) {
    SCOPED_TRACE(zone);
    setenv("TZ", zone, 1);
    tzset();
    for (size_t i = 0; i < cases.size(); ++i) {
      m_s64GpsTimeInMSec.store(cases[i].first);
      m_s32TimeZoneShiftinSeconds = cases[i].second;
      TOVRINEINFO now{}, lines[6]{};
      U32 count = 0;
      testing::internal::CaptureStdout();
      bGetTovrineInfoTide(0, &now, lines, &count);
      std::fflush(stdout);
      const std::string out = testing::internal::GetCapturedStdout();
      ASSERT_NE(out.find("DuzTimeToday tide time " + expected[i].first + " \n"), std::string::npos)
          << cases[i].first << " " << cases[i].second << "\n" << out;
      ASSERT_EQ(Text(now).substr(0, 13), "Now: " + expected[i].second) << cases[i].first << " " << cases[i].second;
    }
  }
  if (saved != nullptr) {
    setenv("TZ", savedZone.c_str(), 1);
  } else {
    unsetenv("TZ");
  }
  tzset();
}

// ---- Tide lines ----------------------------------------------------------------------

struct TideLines {
  BOOLEAN ok = FALSE;
  TOVRINEINFO now{};
  TOVRINEINFO lines[8]{};
  U32 count = 99;
  std::string out;
  std::vector<std::string> Lines() const {
    std::vector<std::string> v;
    for (U32 i = 0; i < count && i < 8; ++i) {
      EXPECT_EQ(lines[i].s32InfoLength, static_cast<int>(std::strlen(lines[i].cTemp)));
      v.emplace_back(lines[i].cTemp);
    }
    return v;
  }
};

TideLines TideOf(U32 index) {
  TideLines t;
  testing::internal::CaptureStdout();
  t.ok = bGetTovrineInfoTide(index, &t.now, t.lines, &t.count);
  std::fflush(stdout);
  t.out = testing::internal::GetCapturedStdout();
  return t;
}

TEST_F(InterfaceTides, TodaysWatersUpToTheOneExactlyADayAhead) {
  Items({{DuzFeatureTypes_TideStation, kWaters}});
  // Today begins at D-1min, D and D+1min: the water at D+24h lies a day and
  // a minute ahead, a day, and a day less a minute.
  struct Case {
    int shift;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      {60, {"Low Tide: 01:01 AM 1.00m", "High Tide: 07:01 AM 3.00m", "Low Tide: 01:01 PM 0.50m",
            "High Tide: 07:01 PM 2.50m"}},
      {0, {"Low Tide: 01:00 AM 1.00m", "High Tide: 07:00 AM 3.00m", "Low Tide: 01:00 PM 0.50m",
           "High Tide: 07:00 PM 2.50m", "Low Tide: 12:00 AM 0.20m"}},
      {-60, {"Low Tide: 12:59 AM 1.00m", "High Tide: 06:59 AM 3.00m", "Low Tide: 12:59 PM 0.50m",
             "High Tide: 06:59 PM 2.50m", "Low Tide: 11:59 PM 0.20m"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    m_s32TimeZoneShiftinSeconds = c.shift;
    const TideLines t = TideOf(0);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.Lines(), c.lines);
    // The height now, from the station's own prediction.
    DuzHeight hd(0), h, l;
    DuzDateTime td(0);
    const DuzHeight hnow =
        tides_->GetTideStation(kWaters)->GetTidePredictionValues(DuzDateTime(kD + 30 * kMinute), hd, td, h, l);
    char expectedNow[256] = {};
    std::snprintf(expectedNow, sizeof expectedNow, "Now: %s %.2fm",
                  c.shift == 60 ? "12:31 AM" : c.shift == 0 ? "12:30 AM" : "12:29 AM", hnow.Meters());
    EXPECT_EQ(Text(t.now), expectedNow);
    EXPECT_EQ(t.now.s32InfoLength, static_cast<int>(std::strlen(expectedNow)));
  }
}

TEST_F(InterfaceTides, AFirstWaterADayAheadIsRefused) {
  Items({{DuzFeatureTypes_TideStation, kWaters}});
  m_s64GpsTimeInMSec.store(kD);
  // Local midnight at D+61min, D+60min, D+59min UTC: the first water (D+1h)
  // lies 23h59, 24h00 and 24h01 after the start of today.
  struct Case {
    int shift;
    bool listed;
  };
  for (const Case c : {Case{-3660, true}, Case{-3600, false}, Case{-3540, false}}) {
    SCOPED_TRACE(c.shift);
    m_s32TimeZoneShiftinSeconds = c.shift;
    const TideLines t = TideOf(0);
    EXPECT_EQ(t.ok, c.listed ? TRUE : FALSE);
    EXPECT_GT(t.now.s32InfoLength, 0);  // the now-line is written either way
    if (c.listed) {
      ASSERT_GE(t.count, 1u);
      EXPECT_EQ(Text(t.lines[0]).substr(0, 10), "Low Tide: ");
    } else {
      EXPECT_EQ(t.count, 0u);
      EXPECT_NE(t.out.find("no valid extreme tide for now\n"), std::string::npos) << t.out;
    }
  }
}

TEST_F(InterfaceTides, TheLastWaterIsComparedWithTheHeightNow) {
  // The two stations' waters end at 0.5 m and 1.5 m; the height now, an
  // hour after the first water of 1.0 m, lies between.
  Items({{DuzFeatureTypes_TideStation, kTideLastLow}, {DuzFeatureTypes_TideStation, kTideLastHigh}});
  m_s64GpsTimeInMSec.store(kD + 2 * kHour);
  DuzHeight hd(0), h, l;
  DuzDateTime td(0);
  const DuzHeight hnow =
      tides_->GetTideStation(kTideLastLow)->GetTidePredictionValues(DuzDateTime(kD + 2 * kHour), hd, td, h, l);
  ASSERT_GT(hnow.Meters(), 0.5);
  ASSERT_LT(hnow.Meters(), 1.5);
  const TideLines low = TideOf(0);
  EXPECT_TRUE(low.ok);
  EXPECT_EQ(low.Lines(), (std::vector<std::string>{"Low Tide: 01:00 AM 1.00m", "High Tide: 07:00 AM 3.00m",
                                                   "Low Tide: 01:00 PM 0.50m"}));
  const TideLines high = TideOf(1);
  EXPECT_TRUE(high.ok);
  EXPECT_EQ(high.Lines(), (std::vector<std::string>{"Low Tide: 01:00 AM 1.00m", "High Tide: 07:00 AM 3.00m",
                                                    "High Tide: 01:00 PM 1.50m"}));
}

TEST_F(InterfaceTides, AtMostSixWatersInFeet) {
  Items({{DuzFeatureTypes_TideStation, kTideMany}});
  m_eDepthUnit = Duz_Feet;
  const TideLines t = TideOf(0);
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(t.Lines(), (std::vector<std::string>{"Low Tide: 01:00 AM 3.28ft", "High Tide: 04:00 AM 6.56ft",
                                                 "Low Tide: 07:00 AM 3.28ft", "High Tide: 10:00 AM 6.56ft",
                                                 "Low Tide: 01:00 PM 3.28ft", "High Tide: 04:00 PM 6.56ft"}));
}

TEST_F(InterfaceTides, ItemsThatGiveNoTideLines) {
  // A current, a tide-and-current station and a plain object: TRUE, nothing
  // written; an index past the list the same; object index 0 is no station.
  Items({{DuzFeatureTypes_CurrentStation, kCurrent},
         {DuzFeatureTypes_TideCurrentStation, kTideCurrent},
         {DuzFeatureTypes_Unknown, kWaters},
         {DuzFeatureTypes_TideStation, 0},
         {DuzFeatureTypes_TideStation, kHeights},
         {DuzFeatureTypes_TideStation, kStationCount}});
  for (const U32 index : {0u, 1u, 2u, 6u, 0xFFFFFFFFu}) {
    SCOPED_TRACE(index);
    TideLines t;
    std::memset(t.now.cTemp, 'q', 4);
    t.now.s32InfoLength = 5;
    t.ok = bGetTovrineInfoTide(index, &t.now, t.lines, &t.count);
    EXPECT_TRUE(t.ok);
    EXPECT_EQ(t.count, 0u);
    EXPECT_EQ(t.now.s32InfoLength, 0);
  }
  // No such station: FALSE before any line.
  for (const U32 index : {3u, 5u}) {
    SCOPED_TRACE(index);
    const TideLines t = TideOf(index);
    EXPECT_FALSE(t.ok);
    EXPECT_EQ(t.now.s32InfoLength, 0);
    EXPECT_NE(t.out.find("current tide time "), std::string::npos);
  }
  // Heights but no high and low waters: the now-line, then FALSE.
  const TideLines heights = TideOf(4);
  EXPECT_FALSE(heights.ok);
  EXPECT_EQ(Text(heights.now).substr(0, 13), "Now: 12:30 AM");
  EXPECT_NE(heights.out.find("no valid tide extreme predictor\n"), std::string::npos);
  // Without a result list.
  m_QueryResult.reset();
  const TideLines none = TideOf(0);
  EXPECT_TRUE(none.ok);
  EXPECT_EQ(none.count, 0u);
}

// ---- Current lines -------------------------------------------------------------------

struct CurrentLines {
  BOOLEAN ok = FALSE;
  TOVRINEINFO now{}, slack{};
  TOVRINEINFO lines[8]{};
  U32 count = 99;
  std::string out;
};

CurrentLines CurrentOf(U32 index) {
  CurrentLines c;
  testing::internal::CaptureStdout();
  c.ok = bGetTovrineInfoCurrent(index, &c.now, &c.slack, c.lines, &c.count);
  std::fflush(stdout);
  c.out = testing::internal::GetCapturedStdout();
  return c;
}

TEST_F(InterfaceTides, TodaysCurrentEventsUpToADayAhead) {
  Items({{DuzFeatureTypes_CurrentStation, kCurrent}});
  struct Case {
    int shift;
    const char* slack;
    std::vector<std::string> lines;
  };
  const Case cases[] = {
      // The ebb at D+24h: a day and a minute ahead, a day, a day less a minute.
      {60, "Slack:  01:01 AM 01:01 PM", {"Flood Max: 07:01 AM 2.5kts 90 T"}},
      {0, "Slack:  01:00 AM 01:00 PM", {"Flood Max: 07:00 AM 2.5kts 90 T"}},
      {-60, "Slack:  12:59 AM 12:59 PM", {"Flood Max: 06:59 AM 2.5kts 90 T", "Ebb Max: 11:59 PM 3.0kts 270 T"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.shift);
    m_s32TimeZoneShiftinSeconds = c.shift;
    const CurrentLines r = CurrentOf(0);
    EXPECT_TRUE(r.ok);
    EXPECT_EQ(Text(r.slack), c.slack);
    EXPECT_EQ(r.slack.s32InfoLength, static_cast<int>(std::strlen(c.slack)));
    std::vector<std::string> lines;
    for (U32 i = 0; i < r.count; ++i) lines.emplace_back(r.lines[i].cTemp);
    EXPECT_EQ(lines, c.lines);
    // The current now from the station's own prediction.
    float knots = 0, knotsHigh = 0;
    UInt16 direction = 0;
    tides_->GetTideStation(kCurrent)->GetCurrentPredictionValues(DuzDateTime(kD + 30 * kMinute), knots, knotsHigh,
                                                                  direction);
    char expected[256] = {};
    std::snprintf(expected, sizeof expected, "Now: %s %.1fkts %d T",
                  c.shift == 60 ? "12:31 AM" : c.shift == 0 ? "12:30 AM" : "12:29 AM", static_cast<double>(knots),
                  static_cast<int>(direction));
    EXPECT_EQ(Text(r.now), expected);
  }
}

TEST_F(InterfaceTides, ItemsThatGiveNoCurrentLines) {
  Items({{DuzFeatureTypes_TideStation, kWaters},
         {DuzFeatureTypes_TideCurrentStation, kTideCurrent},
         {DuzFeatureTypes_CurrentStation, 0},
         {DuzFeatureTypes_CurrentStation, kWaters}});
  for (const U32 index : {0u, 1u, 4u}) {
    SCOPED_TRACE(index);
    const CurrentLines c = CurrentOf(index);
    EXPECT_TRUE(c.ok);
    EXPECT_EQ(c.count, 0u);
    EXPECT_EQ(c.now.s32InfoLength, 0);
    EXPECT_EQ(c.slack.s32InfoLength, 0);
  }
  const CurrentLines noStation = CurrentOf(2);
  EXPECT_FALSE(noStation.ok);
  EXPECT_NE(noStation.out.find("current current time "), std::string::npos);
  // A station without currents: the now-line, then FALSE.
  const CurrentLines noCurrents = CurrentOf(3);
  EXPECT_FALSE(noCurrents.ok);
  EXPECT_GT(noCurrents.now.s32InfoLength, 0);
  EXPECT_NE(noCurrents.out.find("no valid current predictor\n"), std::string::npos);
  // Before the first event of the series: no event of today.
  Items({{DuzFeatureTypes_CurrentStation, kCurrent}});
  m_s64GpsTimeInMSec.store(kD - 10 * kHour);
  const CurrentLines early = CurrentOf(0);
  EXPECT_FALSE(early.ok);
  EXPECT_NE(early.out.find("no valid currentor now\n"), std::string::npos);
}

// ---- 24-hour series -------------------------------------------------------------------

TEST_F(InterfaceTides, NoSeriesWithoutAStation) {
  std::vector<TOVRINETIDE> tides(500);
  std::vector<TOVRINECURRENT> currents(500);
  int size = 17;
  testing::internal::CaptureStdout();
  EXPECT_FALSE(bGetTovrineTideInfo(static_cast<int>(kD / 1000), 0, tides.data(), &size));
  EXPECT_FALSE(bGetTovrineCurrentInfo(static_cast<int>(kD / 1000), 0, currents.data(), &size));
  std::fflush(stdout);
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(size, 17);
  EXPECT_EQ(out, "invalid tide station pointer\ninvalid tide station pointer\n");
}

TEST_F(InterfaceTides, ADayOfHeightsWhateverTheEnd) {
  Keep(kHeights, DuzFeatureTypes_TideStation);
  const int start = static_cast<int>((kD + 7 * kMinute) / 1000);
  const std::vector<float> expected = Expected(tides_, kHeights, kD + 7 * kMinute);
  ASSERT_EQ(expected.size(), 241u);
  for (const int end : {start + 86400, 0, start, -1}) {
    SCOPED_TRACE(end);
    BOOLEAN ok = FALSE;
    testing::internal::CaptureStdout();
    const std::vector<float> values = Series(start, end, &ok);
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(ok);
    EXPECT_EQ(values, expected);
    EXPECT_NE(out.find("bGetTovrineTideInfo tide time 2025-11-10 00:07:00 , height "), std::string::npos);
    EXPECT_NE(out.find("bGetTovrineTideInfo tide time 2025-11-11 00:07:00 , height "), std::string::npos);
  }
}

TEST_F(InterfaceTides, StartsPast2038AreReadAsUnsignedSeconds) {
  Keep(kHeights2040, DuzFeatureTypes_TideStation);
  const Int64 start = k2040 + 3 * kHour;
  const int s32Start = static_cast<int>(static_cast<U32>(start / 1000));
  ASSERT_LT(s32Start, 0);
  const std::vector<float> expected = Expected(tides_, kHeights2040, start);
  ASSERT_EQ(expected.size(), 241u);
  BOOLEAN ok = FALSE;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Series(s32Start, s32Start + 86400, &ok), expected);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
}

TEST_F(InterfaceTides, ADayOfCurrents) {
  Keep(kCurrent, DuzFeatureTypes_CurrentStation);
  const Int64 start = kD;
  std::vector<UInt16> directions;
  const std::vector<float> speeds = tides_->GetTideStation(kCurrent)->GetCurrentPredictionRange(
      DuzDateTime(start), DuzDateTime(start + kTideDay), DuzTimeSpan(kTideSixMinutes), directions);
  ASSERT_EQ(speeds.size(), 241u);
  std::vector<TOVRINECURRENT> currents(500);
  int size = 0;
  testing::internal::CaptureStdout();
  EXPECT_TRUE(bGetTovrineCurrentInfo(static_cast<int>(start / 1000), 0, currents.data(), &size));
  const std::string out = testing::internal::GetCapturedStdout();
  ASSERT_EQ(size, 241);
  for (size_t i = 0; i < speeds.size(); ++i) {
    ASSERT_EQ(currents[i].fCurrentSpeed, speeds[i]) << i;
    ASSERT_EQ(currents[i].fCurrentDirection, static_cast<float>(directions[i])) << i;
  }
  EXPECT_NE(out.find("bGetTovrineCurrentInfo current time 2025-11-10 00:00:00 , speed "), std::string::npos);
}

TEST_F(InterfaceTides, ATideAndCurrentStationHasSeriesButNoLines) {
  Items({{DuzFeatureTypes_TideCurrentStation, kTideCurrent}});
  Keep(kTideCurrent, DuzFeatureTypes_TideCurrentStation);
  BOOLEAN bTide = FALSE;
  EXPECT_TRUE(bFindTideStation(&bTide));
  EXPECT_TRUE(bTide);
  EXPECT_TRUE(TideOf(0).ok);
  EXPECT_EQ(TideOf(0).count, 0u);
  EXPECT_EQ(CurrentOf(0).count, 0u);
  BOOLEAN ok = FALSE;
  testing::internal::CaptureStdout();
  const std::vector<float> heights = Series(static_cast<int>(kD / 1000), 0, &ok);
  std::vector<TOVRINECURRENT> currents(500);
  int size = 0;
  const BOOLEAN currentOk = bGetTovrineCurrentInfo(static_cast<int>(kD / 1000), 0, currents.data(), &size);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(heights, Expected(tides_, kTideCurrent, kD));
  EXPECT_TRUE(currentOk);
  EXPECT_EQ(size, 241);
}

TEST_F(InterfaceTides, TheSearchsStationIsKeptWhenTheSetWasRebuilt) {
  Keep(kHeights, DuzFeatureTypes_TideStation);
  const DuzTideStationPtr searched = currentTideStation;
  // The set rebuilt: its first chart holds, at the same index, a station
  // whose wave is upside down.
  const DuzFilePtr other = TheCharts().Open("other.duz");
  const DuzFileWithBackgroundPtr rebuilt = DuzFileWithBackground::Create();
  rebuilt->AddFile(other);
  m_pDuzFileWithBackground = rebuilt;
  const std::vector<float> original = Expected(tides_, kHeights, kD);
  const std::vector<float> replaced = Expected(other, kHeights, kD);
  ASSERT_NE(original, replaced);
  BOOLEAN ok = FALSE;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Series(static_cast<int>(kD / 1000), 0, &ok), original);
  testing::internal::GetCapturedStdout();
  EXPECT_TRUE(ok);
  EXPECT_EQ(currentTideStation, searched);
  // The set of the search back in use: the station is read again for the day.
  m_pDuzFileWithBackground = set_;
  testing::internal::CaptureStdout();
  EXPECT_EQ(Series(static_cast<int>(kD / 1000), 0, &ok), original);
  testing::internal::GetCapturedStdout();
  ASSERT_FALSE(currentTideStation.isNull());
  ASSERT_FALSE(currentTideStation->m_tideIntervalPredictor.isNull());
  // A windowed station covers the day from the start.
  EXPECT_LE(currentTideStation->m_tideIntervalPredictor->FirstPredictionDateTime().MSecsSinceEpoch(), kD);
}

// The series in a second thread while the chart-information task's texts and
// the kept station change in this one: each works on a station it holds.
TEST_F(InterfaceTides, SeriesBesideTheInformationTask) {
  Items({{DuzFeatureTypes_TideStation, kWaters}, {DuzFeatureTypes_CurrentStation, kCurrent}});
  Keep(kHeights, DuzFeatureTypes_TideStation);
  const std::vector<float> expected = Expected(tides_, kHeights, kD);
  std::atomic<bool> stop{false};
  std::atomic<int> wrong{0};
  std::atomic<int> rounds{0};
  testing::internal::CaptureStdout();
  std::thread navigation([&] {
    std::vector<TOVRINETIDE> tides(500);
    while (!stop.load()) {
      int size = 0;
      if (bGetTovrineTideInfo(static_cast<int>(kD / 1000), 0, tides.data(), &size)) {
        // Heights of station kHeights, or none of the current station.
        if (size != 0 && size != 241) ++wrong;
        if (size == 241 && tides[120].fTideHight != expected[120]) ++wrong;
      }
      ++rounds;
    }
  });
  for (int i = 0; i < 40; ++i) {
    TOVRINEINFO now{}, slack{}, lines[8]{};
    U32 count = 0;
    bGetTovrineInfoTide(0, &now, lines, &count);
    bGetTovrineInfoCurrent(1, &now, &slack, lines, &count);
    Keep(i % 2 == 0 ? kCurrent : kHeights, i % 2 == 0 ? DuzFeatureTypes_CurrentStation : DuzFeatureTypes_TideStation);
  }
  // The other thread has run at least once before it stops.
  while (rounds.load() == 0) std::this_thread::yield();
  stop = true;
  navigation.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(wrong.load(), 0);
}


// ---- Through the search, on a chart with our tide writer's stations ---------------

// The chart "harbour" at 60 N, 10 E: a tide station item (object index 1,
// the writer's semidiurnal station with heights and waters) 20 Mercator
// metres east of the centre and a current station item (index 2, the
// writer's current station) 300 m east. Station 0 has no series.
const char* const kSearchChart = R"PY(
import duzgen, math
R_EARTH = 6378137.0
CX = R_EARTH * math.radians(10.0)
CY = R_EARTH * math.log(math.tan(math.pi / 4 + math.radians(60.0) / 2))
def blob(name):
    with open(os.path.join(TIDES, name), 'rb') as f: return f.read()
def station(ident, name, iv=0xFFFFFFFF, ex=0xFFFFFFFF, cu=0xFFFFFFFF):
    return struct.pack('<iIIIddHHIIIIII4x', 64, ident, name, 0xFFFFFFFF, 60.0, 10.0, 0, 0, 0xFFFFFFFF,
                       iv, ex, cu, 0xFFFFFFFF, 0xFFFFFFFF)
blobs = [b'', blob('semidiurnal.interval.blob'), blob('semidiurnal.extremes.blob'), blob('current.current.blob')]
records = station(0, 0) + station(1, 1, iv=1, ex=2) + station(2, 2, cu=3)
chain = [{'id': 2305, 'hex': records.hex()},
         {'id': 2304, 'hex': R.dictionary_payload(['none', 'Semidiurnal', 'Current'], language=0).hex()},
         {'id': 2306, 'hex': R.dictionary_payload(blobs, language=0).hex()}]
NAME = {'name': 'Name', 'flags': 'Name'}
INDEX = {'name': 'ObjIdx', 'flags': 'ObjectIndex'}
def at(east):
    return {'type': 'Point', 'crs': 'm', 'coordinates': [CX + east, CY]}
definitions = [{'name': 'Tide', 'type': 7, 'point': -1, 'attributes': [NAME, INDEX]},
               {'name': 'Current', 'type': 8, 'point': -1, 'attributes': [NAME, INDEX]}]
features = [{'definition': 'Tide', 'values': {'Name': 'Semidiurnal', 'ObjIdx': 1}, 'geometry': at(20)},
            {'definition': 'Current', 'values': {'Name': 'Current', 'ObjIdx': 2}, 'geometry': at(300)}]
os.makedirs(os.path.join(out, 'charts'), exist_ok=True)
duzgen.write_files(duzgen.build({'name': 'harbour', 'family': 'card', 'levels': [0, 0], 'encoding': 'U32',
                                 'zorders': [{'name': 'Base', 'zorder': 0.0}], 'definitions': definitions,
                                 'features': features, 'extra_blocks': chain}), os.path.join(out, 'charts'))
print('written')
)PY";

constexpr double kLat = 60.0;
constexpr double kLon = 10.0;

double LonEast(double east) { return WebMercator::XToLon(WebMercator::LonToX(kLon, false) + east); }

// One event of the writer's listing: ms, value, kind.
struct Listed {
  Int64 at = 0;
  Int64 value = 0;
  std::string kind;
};

class InterfaceTidesSearch : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    duz_test::EnsureGuiApplication();
    folder_ = new duz_test::ChartFolder();
    const std::string tides = folder_->path() + "/tides";
    const std::string command = "mkdir -p '" + tides + "' && ASAN_OPTIONS=detect_leaks=0 '" +
                                std::string(TIDEGEN_PROGRAM) + "' '" + tides + "' > /dev/null";
    bool ok = std::system(command.c_str()) == 0;
    bool written = false;
    folder_->Write("TIDES = '" + tides + "'\n" + kSearchChart, &written);
    ok_ = ok && written;
  }
  static void TearDownTestSuite() {
    delete folder_;
    folder_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(ok_);
    vInitQt();
    vInitDuzChart();
    vAddMapFilePath(folder_->file("charts").c_str(), nullptr);
    vUpdateDuzChartSource();
    ASSERT_TRUE(m_pDuzFileWithBackground);
    ASSERT_EQ(m_pDuzFileWithBackground->GetFileCount(), 1);
    chart_ = m_pDuzFileWithBackground->GetFile(0);
    ASSERT_EQ(chart_->GetTideStationCount(), 3);
    vSetDepthUnit(Duz_Meter);
    vSetSpeedUnit(Duz_Knots);
    // Five days and ten hours into the writer's forty days.
    m_s64GpsTimeInMSec.store(kD + 5 * kTideDay + 10 * kHour + 17 * kMinute);
  }

  static std::vector<Listed> Listing(const std::string& name) {
    std::ifstream in(folder_->path() + "/tides/" + name);
    std::vector<Listed> out;
    std::string first;
    while (in >> first) {
      Listed e;
      if (first == "before") {
        in >> e.at >> e.value >> e.kind;
        continue;
      }
      e.at = std::stoll(first);
      in >> e.value >> e.kind;
      out.push_back(e);
    }
    return out;
  }
  static std::string File(const std::string& name) {
    std::ifstream in(folder_->path() + "/tides/" + name, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
  }

  // The start of the local day and a local clock, from Qt's own calendar.
  static Int64 Today(int shift) {
    const QDateTime local = QDateTime::fromMSecsSinceEpoch(m_s64GpsTimeInMSec.load() + shift * 1000LL, Qt::UTC);
    return QDateTime(local.date(), QTime(0, 0), Qt::UTC).toMSecsSinceEpoch() - shift * 1000LL;
  }
  static std::string Clock(Int64 at, int shift) {
    return QDateTime::fromMSecsSinceEpoch(at + shift * 1000LL, Qt::UTC).toString("hh:mm AP").toStdString();
  }

  static BOOLEAN SearchAt(double east, double radius, int shift) {
    return bProximitySearch(kLat, LonEast(east), radius, 1.0, shift);
  }

  duz_interface_support::InterfaceGuard guard_;
  DuzFilePtr chart_;
  inline static duz_test::ChartFolder* folder_ = nullptr;
  inline static bool ok_ = false;
};

TEST_F(InterfaceTidesSearch, TheTideStationOfASearchGivesItsLinesAndItsDay) {
  const int shift = -18000;
  testing::internal::CaptureStdout();
  ASSERT_EQ(SearchAt(0.0, 100.0, shift), TRUE);
  ASSERT_EQ(u32GetQueryResultCount(), 1u);
  BOOLEAN bTide = FALSE;
  EXPECT_TRUE(bFindTideStation(&bTide));
  EXPECT_TRUE(bTide);

  TideLines t;
  t.ok = bGetTovrineInfoTide(0, &t.now, t.lines, &t.count);
  CurrentLines c;
  c.ok = bGetTovrineInfoCurrent(0, &c.now, &c.slack, c.lines, &c.count);
  const Int64 today = Today(shift);
  const std::vector<float> expected = Expected(chart_, 1, today);
  std::vector<TOVRINETIDE> tides(500);
  int size = 0;
  const BOOLEAN series = bGetTovrineTideInfo(static_cast<int>(today / 1000), 0, tides.data(), &size);
  testing::internal::GetCapturedStdout();

  // Today's waters from the writer's own listing: the first at or after the
  // start of today, then each within a day of it, six at most; low when
  // lower than the next.
  const std::vector<Listed> waters = Listing("semidiurnal.extremes.txt");
  size_t i = 0;
  while (i < waters.size() && waters[i].at < today) ++i;
  ASSERT_LT(i + 7, waters.size());
  std::vector<std::string> lines;
  for (size_t k = i; k < waters.size() && lines.size() < 6; ++k) {
    if (k > i && std::llabs(waters[k].at - today) > kTideDay) break;
    const bool low = waters[k].value < waters[k + 1].value;
    char line[256];
    std::snprintf(line, sizeof line, "%s%s %.2fm", low ? "Low Tide: " : "High Tide: ",
                  Clock(waters[k].at, shift).c_str(), static_cast<double>(waters[k].value) / 10000.0);
    lines.emplace_back(line);
  }
  EXPECT_TRUE(t.ok);
  EXPECT_GE(lines.size(), 3u);
  EXPECT_EQ(t.Lines(), lines);
  EXPECT_EQ(Text(t.now).substr(0, 13), "Now: " + Clock(m_s64GpsTimeInMSec.load(), shift));
  // A tide station has no current lines.
  EXPECT_TRUE(c.ok);
  EXPECT_EQ(c.count, 0u);
  EXPECT_EQ(c.now.s32InfoLength, 0);

  EXPECT_TRUE(series);
  ASSERT_EQ(expected.size(), 241u);
  ASSERT_EQ(size, 241);
  for (size_t k = 0; k < expected.size(); ++k) ASSERT_EQ(tides[k].fTideHight, expected[k]) << k;
}

TEST_F(InterfaceTidesSearch, TheCurrentStationOfASearchGivesItsLinesAndItsDay) {
  const int shift = 3600;
  testing::internal::CaptureStdout();
  ASSERT_EQ(SearchAt(300.0, 10.0, shift), TRUE);
  ASSERT_EQ(u32GetQueryResultCount(), 1u);
  BOOLEAN bTide = TRUE;
  EXPECT_TRUE(bFindTideStation(&bTide));
  EXPECT_FALSE(bTide);
  CurrentLines c;
  c.ok = bGetTovrineInfoCurrent(0, &c.now, &c.slack, c.lines, &c.count);
  TideLines t;
  t.ok = bGetTovrineInfoTide(0, &t.now, t.lines, &t.count);
  const Int64 today = Today(shift);
  std::vector<UInt16> directions;
  const std::vector<float> speeds = chart_->GetTideStation(2)->GetCurrentPredictionRange(
      DuzDateTime(today), DuzDateTime(today + kTideDay), DuzTimeSpan(kTideSixMinutes), directions);
  std::vector<TOVRINECURRENT> currents(500);
  int size = 0;
  const BOOLEAN series = bGetTovrineCurrentInfo(static_cast<int>(today / 1000), 0, currents.data(), &size);
  testing::internal::GetCapturedStdout();

  // The writer's events: the first after the start of today, then the next
  // five while within a day.
  const std::string blob = File("current.current.blob");
  ASSERT_GE(blob.size(), 24u);
  const int speedFactor = static_cast<unsigned char>(blob[20]) | static_cast<unsigned char>(blob[21]) << 8;
  ASSERT_GT(speedFactor, 0);
  int flood = -1, ebb = -1;
  std::istringstream(File("current.current.directions")) >> flood >> ebb;
  const std::vector<Listed> events = Listing("current.current.txt");
  size_t i = 0;
  while (i < events.size() && events[i].at <= today) ++i;
  ASSERT_LT(i + 6, events.size());
  std::string slack;
  std::vector<std::string> lines;
  for (size_t k = i; k < i + 6 && events[k].at - today < kTideDay; ++k) {
    if (events[k].kind == "S") {
      slack += (slack.empty() ? "Slack:  " : " ") + Clock(events[k].at, shift);
      continue;
    }
    const bool isEbb = events[k].kind == "E";
    char line[256];
    std::snprintf(line, sizeof line, "%s%s %.1fkts %d T", isEbb ? "Ebb Max: " : "Flood Max: ",
                  Clock(events[k].at, shift).c_str(),
                  static_cast<double>(static_cast<float>(events[k].value) / static_cast<float>(speedFactor)),
                  isEbb ? ebb : flood);
    lines.emplace_back(line);
  }
  EXPECT_TRUE(c.ok);
  EXPECT_FALSE(slack.empty());
  EXPECT_EQ(Text(c.slack), slack);
  std::vector<std::string> got;
  for (U32 k = 0; k < c.count; ++k) got.emplace_back(c.lines[k].cTemp);
  EXPECT_EQ(got, lines);
  EXPECT_EQ(Text(c.now).substr(0, 13), "Now: " + Clock(m_s64GpsTimeInMSec.load(), shift));
  EXPECT_TRUE(t.ok);
  EXPECT_EQ(t.count, 0u);

  EXPECT_TRUE(series);
  ASSERT_EQ(speeds.size(), 241u);
  ASSERT_EQ(size, 241);
  for (size_t k = 0; k < speeds.size(); ++k) {
    ASSERT_EQ(currents[k].fCurrentSpeed, speeds[k]) << k;
    ASSERT_EQ(currents[k].fCurrentDirection, static_cast<float>(directions[k])) << k;
  }
}

TEST_F(InterfaceTidesSearch, ASearchFindingNothingLeavesNoSeries) {
  testing::internal::CaptureStdout();
  ASSERT_EQ(SearchAt(0.0, 100.0, 0), TRUE);
  EXPECT_EQ(SearchAt(5000.0, 10.0, 0), FALSE);
  std::vector<TOVRINETIDE> tides(500);
  int size = 3;
  EXPECT_FALSE(bGetTovrineTideInfo(static_cast<int>(kD / 1000), 0, tides.data(), &size));
  const std::string out = testing::internal::GetCapturedStdout();
  EXPECT_EQ(size, 3);
  EXPECT_NE(out.find("invalid tide station pointer\n"), std::string::npos);
}

// The navigation task steps the graph's day while the chart-information
// task searches, alternately finding the tide and the current station.
TEST_F(InterfaceTidesSearch, SeriesInTheNavigationTaskWhileSearchesRun) {
  testing::internal::CaptureStdout();
  std::atomic<bool> stop{false};
  std::atomic<int> rounds{0};
  std::atomic<int> wrong{0};
  std::thread navigation([&] {
    std::vector<TOVRINETIDE> tides(500);
    std::vector<TOVRINECURRENT> currents(500);
    for (int day = 0; !stop.load(); day = (day + 1) % 4) {
      const int start = static_cast<int>((kD + (3 + day) * kTideDay) / 1000);
      int size = -1;
      // A tide series (241) from the tide station, none from the current one.
      if (bGetTovrineTideInfo(start, start + 86400, tides.data(), &size) && size != 0 && size != 241) ++wrong;
      size = -1;
      if (bGetTovrineCurrentInfo(start, start + 86400, currents.data(), &size) && size != 0 && size != 241) {
        ++wrong;
      }
      ++rounds;
    }
  });
  for (int i = 0; i < 30 || rounds.load() == 0; ++i) {
    const bool tide = i % 2 == 0;
    EXPECT_EQ(SearchAt(tide ? 0.0 : 300.0, tide ? 100.0 : 10.0, 0), TRUE);
    TideLines t;
    bGetTovrineInfoTide(0, &t.now, t.lines, &t.count);
    CurrentLines c;
    bGetTovrineInfoCurrent(0, &c.now, &c.slack, c.lines, &c.count);
    // The lines of the station just found, whatever the other task does.
    if (tide) {
      EXPECT_GT(t.count, 0u);
    } else {
      EXPECT_GT(c.slack.s32InfoLength, 0);
    }
  }
  stop = true;
  navigation.join();
  testing::internal::GetCapturedStdout();
  EXPECT_EQ(wrong.load(), 0);
}
}  // namespace
}  // namespace duz_interface_tides_test
