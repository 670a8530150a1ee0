// The kit's local dates and its tide and current predictions: stations of
// one constituent whose turns are known to the second, in local days of
// several offsets with and without summer time; the day series; stations
// that are refused.
#include <gtest/gtest.h>

#include <cmath>
#include <numbers>
#include <vector>

#include "memory_charts.h"
#include "support/port_extras.h"
#include "vendorkit/tc_tides.h"
#include "vendorkit/ut_time.h"

namespace tide_table_test {

using test_support::PortConstituent;
using test_support::PortItem;
using test_support::PortSite;

// 2026-03-16 00:00:00 UTC.
constexpr UINT32 kMidnight = 1773619200u;

TEST(UtTime, LocalDateAndTimeOfAUtcTime) {
  struct CASE {
    SLONG offset;
    UINT32 utc;
    SLONG date, time;
  };
  const CASE cases[] = {
      {0, 0, 19700101, 0},
      {0, kMidnight, 20260316, 0},
      {-18000, kMidnight, 20260315, 190000},         // -300 minutes
      {-14400, kMidnight, 20260315, 200000},         // -300 minutes and summer time
      {19800, kMidnight + 86399, 20260317, 52959},   // +330 minutes
      {23400, kMidnight, 20260316, 63000},           // +330 minutes and summer time
      {45900, kMidnight - 45901, 20260315, 235959},  // +765 minutes
      {49500, kMidnight, 20260316, 134500},          // +765 minutes and summer time
      {0, 951782400, 20000229, 0},                   // a leap day of a century year divisible by 400
      {0, 4107542400u - 1, 21000228, 235959},       // 2100 is no leap year: 28 February is followed
      {0, 4107542400u, 21000301, 0},                 // by 1 March
      {UT_MAX_OFFSET, 0, 19700102, 0},
      {0, 0xFFFFFFFFu, 21060207, 62815},
  };
  for (const CASE& c : cases) {
    SLONG date = -1, time = -1;
    ASSERT_EQ(ut_time2date(c.offset, &date, &time, c.utc), 0) << c.offset << " " << c.utc;
    EXPECT_EQ(date, c.date) << c.offset << " " << c.utc;
    EXPECT_EQ(time, c.time) << c.offset << " " << c.utc;
  }
}

TEST(UtTime, TimesOutsideTheRangeOrOffsetsTooLargeAreRefused) {
  struct CASE {
    SLONG offset;
    UINT32 utc;
  };
  for (const CASE c : {CASE{-1, 0}, CASE{1, 0xFFFFFFFFu}, CASE{UT_MAX_OFFSET + 1, kMidnight},
                       CASE{-UT_MAX_OFFSET - 1, kMidnight}}) {
    SLONG date = 7, time = 8;
    EXPECT_EQ(ut_time2date(c.offset, &date, &time, c.utc), -1) << c.offset << " " << c.utc;
    EXPECT_EQ(date, 7);
    EXPECT_EQ(time, 8);
  }
  // On the bounds.
  SLONG date = 0, time = 0;
  EXPECT_EQ(ut_time2date(-UT_MAX_OFFSET, &date, &time, 86400), 0);
  EXPECT_EQ(date, 19700101);
  EXPECT_EQ(ut_time2date(-1, &date, &time, 1), 0);
  EXPECT_EQ(ut_time2date(0, nullptr, &time, 1), -1);
  EXPECT_EQ(ut_time2date(0, &date, nullptr, 1), -1);
}

TEST(UtTime, DatesAndTimesJoinOnlyWhenTheyAreInTheCalendar) {
  struct CASE {
    SLONG date, time;
    bool ok;
  };
  const CASE cases[] = {
      {20260316, 0, true},         {20240229, 0, true},       {20230229, 0, false},     {21000229, 0, false},
      {20000229, 235959, true},    {20261231, 0, true},       {20261232, 0, false},     {20261301, 0, false},
      {20260001, 0, false},        {20260100, 0, false},      {19700101, 0, true},      {19691231, 0, false},
      {21061231, 0, true},         {21070101, 0, false},      {20260316, 240000, false}, {20260316, 6000, false},
      {20260316, 60, false},       {20260316, 235959, true},  {20260316, -1, false},    {-20260316, 0, false},
      {20260430, 0, true},         {20260431, 0, false},
  };
  for (const CASE& c : cases) {
    UT_DATETIME dt{1, 2};
    EXPECT_EQ(ut_mkdatetime(&dt, c.date, c.time), c.ok ? 0 : -1) << c.date << " " << c.time;
    EXPECT_EQ(static_cast<SLONG>(dt.Date), c.ok ? c.date : 1) << c.date;
    EXPECT_EQ(static_cast<SLONG>(dt.Time), c.ok ? c.time : 2) << c.date;
  }
  EXPECT_EQ(ut_mkdatetime(nullptr, 20260316, 0), -1);
}

// A tide of 1.5 m about a datum of 1.0 m, period 12 hours exactly (30 degrees
// an hour), high at 03:00 and 15:00 UTC every day: the angle at 03:00 UTC on
// 2026-03-16 is (kMidnight + 10800) / 120 degrees, 90 modulo 360.
const PortConstituent kHalfDay{1.5, 30.0, 90.0};
// A stream of the same period, flood 2 knots towards 45 degrees at 03:00 and
// 15:00 UTC, ebb towards 225 degrees, slack at 00:00, 06:00, 12:00, 18:00.
const PortConstituent kStream{2.0, 30.0, 90.0};

const std::vector<PortSite> kStations = {{0, 0, 1, TIDE_STATION, "Gauge"},
                                         {100, 0, 2, CURRENT_STATION, "Narrows"},
                                         {200, 0, 3, PORT, "Harbour"},
                                         {300, 0, 4, CURRENT_STATION, "Eddy"},
                                         {400, 0, 5, TIDE_STATION, "Bad gauge"}};

std::vector<std::vector<PortItem>> station_items(double badAmplitude = 1.0, int eddyFlood = -1, int eddyEbb = -1) {
  using namespace test_support;
  return {{tide_item(1.0, {kHalfDay})},
          {current_item(0.0, 45, 225, {kStream})},
          {other_data_item("Tel.", "1")},
          {current_item(0.0, eddyFlood, eddyEbb, {kStream})},
          {tide_item(1.0, {PortConstituent{badAmplitude, 30.0, 0.0}})}};
}

class TideTableTest : public ::testing::Test {
 protected:
  void load(double badAmplitude = 1.0, int eddyFlood = -1, int eddyEbb = -1) {
    const int id =
        charts_.add(test_support::port_section_with(kStations, station_items(badAmplitude, eddyFlood, eddyEbb), {}));
    ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
    ASSERT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_BP2, 0), VENDOR_OK);
    ERRORCODE code = 0;
    ASSERT_TRUE(memory_charts::guarded([&] { code = bp_ReadBPTableAddr(&table_, id); }));
    ASSERT_EQ(code, VENDOR_OK);
  }
  void SetUp() override { load(); }
  memory_charts::Scope charts_;
  BPTABLE table_{};
};

struct EVENT {
  UCHAR type;
  SLONG time;
};

// The day of 2026-03-16 for each local offset: the highs and lows of the
// half-day tide (UTC 03:00, 09:00, 15:00, 21:00) that fall in it.
TEST_F(TideTableTest, DailyTidesAreTheTurnsOfTheLocalDay) {
  struct CASE {
    SLONG offset;
    std::vector<EVENT> events;
  };
  const UCHAR H = TC_HIGH_TIDE, L = TC_LOW_TIDE;
  const CASE cases[] = {
      {0, {{H, 30000}, {L, 90000}, {H, 150000}, {L, 210000}}},
      {-18000, {{L, 40000}, {H, 100000}, {L, 160000}, {H, 220000}}},
      {-14400, {{L, 50000}, {H, 110000}, {L, 170000}, {H, 230000}}},
      {19800, {{L, 23000}, {H, 83000}, {L, 143000}, {H, 203000}}},
      {23400, {{L, 33000}, {H, 93000}, {L, 153000}, {H, 213000}}},
      {45900, {{H, 34500}, {L, 94500}, {H, 154500}, {L, 214500}}},
      {49500, {{H, 44500}, {L, 104500}, {H, 164500}, {L, 224500}}},
  };
  for (const CASE& c : cases) {
    table_.HarmonicInfoTable.LocalTimeOffset = c.offset;
    DAILY_TIDES daily{};
    ERRORCODE code = 0;
    ASSERT_TRUE(memory_charts::guarded([&] { code = tc_DailyTidesByPortCode(&table_, 0, 20260316, &daily); }));
    ASSERT_EQ(code, VENDOR_OK) << c.offset;
    for (SINT i = 0; i < TC_DAILY_TIDES; ++i) {
      SCOPED_TRACE(testing::Message() << c.offset << " entry " << i);
      if (i < static_cast<SINT>(c.events.size())) {
        EXPECT_EQ(daily.Tide[i].Type, c.events[static_cast<size_t>(i)].type);
        EXPECT_EQ(daily.Tide[i].Time, c.events[static_cast<size_t>(i)].time);
        EXPECT_NEAR(daily.Tide[i].Intensity, c.events[static_cast<size_t>(i)].type == H ? 2.5 : -0.5, 1e-6);
      } else {
        EXPECT_EQ(daily.Tide[i].Type, TC_NO_TIDE);
      }
    }
  }
}

TEST_F(TideTableTest, DailyCurrentsAreSlacksAndStrongestStreams) {
  table_.HarmonicInfoTable.LocalTimeOffset = 19800;  // +330 minutes
  DAILY_CURRENTS daily{};
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(tc_DailyCurrentsByPortCode(&table_, 1, 20260316, &daily), VENDOR_OK); }));
  // UTC 18:30 on the 15th to 18:30 on the 16th: slack 00:00 UTC before the
  // flood (local 05:30), flood 03:00 (08:30), slack 06:00 (11:30) before the
  // ebb, ebb 09:00 (14:30), slack 12:00 (17:30), flood 15:00 (20:30), and
  // from the 15th: ebb 21:00 (02:30).
  struct WANT {
    UCHAR type;
    SLONG time;
    double direction, speed;
  };
  const WANT want[] = {{TC_MAX_EBB, 23000, 225, 2.0},           {TC_SLACK_BEFORE_FLOOD, 53000, -1, 0.0},
                       {TC_MAX_FLOOD, 83000, 45, 2.0},          {TC_SLACK_BEFORE_EBB, 113000, -1, 0.0},
                       {TC_MAX_EBB, 143000, 225, 2.0},          {TC_SLACK_BEFORE_FLOOD, 173000, -1, 0.0},
                       {TC_MAX_FLOOD, 203000, 45, 2.0},         {TC_SLACK_BEFORE_EBB, 233000, -1, 0.0}};
  for (SINT i = 0; i < TC_DAILY_CURRENTS; ++i) {
    SCOPED_TRACE(i);
    if (i < 8) {
      EXPECT_EQ(daily.Curr[i].Type, want[i].type);
      EXPECT_EQ(daily.Curr[i].Time, want[i].time);
      EXPECT_EQ(daily.Curr[i].Direction, want[i].direction);
      EXPECT_NEAR(daily.Curr[i].Intensity, want[i].speed, 1e-6);
    } else {
      EXPECT_EQ(daily.Curr[i].Type, TC_NO_CURRENT);
    }
  }
  // A station without directions gives none.
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(tc_DailyCurrentsByPortCode(&table_, 3, 20260316, &daily), VENDOR_OK); }));
  EXPECT_EQ(daily.Curr[0].Type, TC_MAX_EBB);
  EXPECT_EQ(daily.Curr[0].Direction, -1.0);
  EXPECT_NEAR(daily.Curr[0].Intensity, 2.0, 1e-6);
}

// 97 samples of the local day every 15 minutes, the last at the next midnight.
TEST_F(TideTableTest, TheDaySeriesHas97SamplesEvery15Minutes) {
  table_.HarmonicInfoTable.LocalTimeOffset = -18000;
  UT_DATETIME day{};
  ASSERT_EQ(ut_mkdatetime(&day, 20260316, 0), 0);
  std::vector<TIDE> heights(TC_MAX_SAMPLES, TIDE{99, -1, 99.0});
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(tc_GetTidesByPortCode(&table_, 0, day, 25, 5, heights.data()), VENDOR_OK); }));
  for (SINT k = 0; k < 97; ++k) {
    // Local midnight is 05:00 UTC.
    const double t = kMidnight + 18000.0 + 900.0 * k;
    const double angle = (30.0 * t / 3600.0 - 90.0) * std::numbers::pi / 180.0;
    EXPECT_NEAR(heights[static_cast<size_t>(k)].Intensity, 1.0 + 1.5 * std::cos(angle), 1e-6) << k;
    EXPECT_EQ(heights[static_cast<size_t>(k)].Time, (k % 96) / 4 * 10000 + (k % 4) * 1500) << k;
    // At the highs and lows (every 24th sample here) the slope is 0 within rounding.
    if (k % 24 != 16) {
      EXPECT_EQ(heights[static_cast<size_t>(k)].Type, std::sin(angle) <= 0.0 ? TC_RISING_TIDE : TC_FALLING_TIDE) << k;
    }
  }
  EXPECT_EQ(heights[97].Time, -1) << "nothing written past the series";
  std::vector<CURRENT> streams(TC_MAX_SAMPLES, CURRENT{99, -1, 99.0, 99.0});
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(tc_GetCurrentsByPortCode(&table_, 1, day, 25, 5, streams.data()), VENDOR_OK); }));
  for (SINT k = 0; k < 97; ++k) {
    const double t = kMidnight + 18000.0 + 900.0 * k;
    const double v = 2.0 * std::cos((30.0 * t / 3600.0 - 90.0) * std::numbers::pi / 180.0);
    const CURRENT& c = streams[static_cast<size_t>(k)];
    EXPECT_NEAR(c.Intensity, std::fabs(v), 1e-6) << k;
    if (std::fabs(v) > 1e-6) {
      EXPECT_EQ(c.Direction, v > 0 ? 45.0 : 225.0) << k;
      EXPECT_EQ(c.Type, v > 0 ? TC_FLOOD_CURRENT : TC_EBB_CURRENT) << k;
    }
  }
  EXPECT_EQ(streams[97].Time, -1);
}

TEST_F(TideTableTest, SeriesBoundsAndTheirStep) {
  UT_DATETIME day{};
  ASSERT_EQ(ut_mkdatetime(&day, 20260316, 120000), 0);
  std::vector<TIDE> buffer(TC_MAX_SAMPLES + 1, TIDE{99, -1, 0.0});
  struct CASE {
    SINT hours, points;
    ERRORCODE code;
  };
  const CASE cases[] = {
      {25, 5, VENDOR_OK},            // 97 samples
      {34, 4, VENDOR_OK},            // 33 × 3 + 1 = 100 samples: the most
      {12, 10, VENDOR_OK},           // 11 × 9 + 1 = 100
      {2, 101, VENDOR_ERR_ARGUMENT}, // 101 samples
      {26, 5, VENDOR_ERR_ARGUMENT},  // 101 samples
      {1, 5, VENDOR_ERR_ARGUMENT},
      {25, 1, VENDOR_ERR_ARGUMENT},
      {2, 8, VENDOR_ERR_ARGUMENT},   // 3600 / 7 is no whole second
      {2, 61, VENDOR_OK},
  };
  for (const CASE& c : cases) {
    ERRORCODE code = 0;
    ASSERT_TRUE(memory_charts::guarded([&] { code = tc_GetTidesByPortCode(&table_, 0, day, c.hours, c.points, buffer.data()); }));
    EXPECT_EQ(code, c.code) << c.hours << " " << c.points;
  }
  // One point every minute: the second sample a minute after the first.
  ASSERT_TRUE(memory_charts::guarded([&] { ASSERT_EQ(tc_GetTidesByPortCode(&table_, 0, day, 2, 61, buffer.data()), VENDOR_OK); }));
  EXPECT_EQ(buffer[0].Time, 120000);
  EXPECT_EQ(buffer[1].Time, 120100);
  EXPECT_EQ(buffer[60].Time, 130000);
}

TEST_F(TideTableTest, StationsOfAnotherKindOrWithoutConstituentsAreNotPresent) {
  DAILY_TIDES tides{};
  DAILY_CURRENTS currents{};
  UT_DATETIME day{};
  ASSERT_EQ(ut_mkdatetime(&day, 20260316, 0), 0);
  std::vector<TIDE> heights(TC_MAX_SAMPLES);
  ASSERT_TRUE(memory_charts::guarded([&] {
    EXPECT_EQ(tc_DailyTidesByPortCode(&table_, 1, 20260316, &tides), BP_NOT_PRESENT) << "a current station";
    EXPECT_EQ(tc_DailyTidesByPortCode(&table_, 2, 20260316, &tides), BP_NOT_PRESENT) << "a port";
    EXPECT_EQ(tc_DailyCurrentsByPortCode(&table_, 0, 20260316, &currents), BP_NOT_PRESENT);
    EXPECT_EQ(tc_GetTidesByPortCode(&table_, 2, day, 25, 5, heights.data()), BP_NOT_PRESENT);
    EXPECT_EQ(tc_DailyTidesByPortCode(&table_, 5, 20260316, &tides), VENDOR_ERR_ARGUMENT) << "no such site";
    EXPECT_EQ(tc_DailyTidesByPortCode(&table_, 0, 20260230, &tides), VENDOR_ERR_ARGUMENT) << "no such day";
    EXPECT_EQ(tc_DailyTidesByPortCode(&table_, 0, 20260316, nullptr), VENDOR_ERR_ARGUMENT);
    EXPECT_EQ(tc_DailyTidesByPortCode(nullptr, 0, 20260316, &tides), VENDOR_ERR_ARGUMENT);
  }));
  // An offset beyond a day either way is refused; a day either way is not.
  for (const SLONG offset : {UT_MAX_OFFSET, -UT_MAX_OFFSET, UT_MAX_OFFSET + 1, -UT_MAX_OFFSET - 1}) {
    table_.HarmonicInfoTable.LocalTimeOffset = offset;
    ERRORCODE code = 0;
    ASSERT_TRUE(memory_charts::guarded([&] { code = tc_DailyTidesByPortCode(&table_, 0, 20260316, &tides); }));
    EXPECT_EQ(code, std::abs(offset) <= UT_MAX_OFFSET ? VENDOR_OK : VENDOR_ERR_ARGUMENT) << offset;
  }
}

// Constituents out of their bounds make a corrupt station: refused, the
// table and its other stations unharmed.
TEST_F(TideTableTest, ACorruptStationIsRefused) {
  DAILY_TIDES tides{};
  for (const double amplitude : {100.0, 100.5, double{NAN}, double{INFINITY}}) {
    load(amplitude);
    ERRORCODE code = 0;
    ASSERT_TRUE(memory_charts::guarded([&] { code = tc_DailyTidesByPortCode(&table_, 4, 20260316, &tides); }));
    EXPECT_EQ(code, amplitude == 100.0 ? VENDOR_OK : VENDOR_ERR_FORMAT) << amplitude;
    ASSERT_TRUE(memory_charts::guarded([&] { code = tc_DailyTidesByPortCode(&table_, 0, 20260316, &tides); }));
    EXPECT_EQ(code, VENDOR_OK) << amplitude;
  }
}

// A current's flood and ebb directions are degrees 0 to 359, or -1 for none;
// any other value makes the station corrupt.
TEST_F(TideTableTest, CurrentDirectionsOutsideTheCircleAreRefused) {
  const struct {
    int flood, ebb;
    ERRORCODE code;
  } cases[] = {{359, 359, VENDOR_OK}, {0, 0, VENDOR_OK},           {-1, 359, VENDOR_OK},
               {360, 0, VENDOR_ERR_FORMAT}, {0, 360, VENDOR_ERR_FORMAT}, {-2, 0, VENDOR_ERR_FORMAT},
               {0, -2, VENDOR_ERR_FORMAT}};
  for (const auto& c : cases) {
    load(1.0, c.flood, c.ebb);
    DAILY_CURRENTS currents{};
    ERRORCODE code = 0;
    ASSERT_TRUE(memory_charts::guarded([&] { code = tc_DailyCurrentsByPortCode(&table_, 3, 20260316, &currents); }));
    EXPECT_EQ(code, c.code) << c.flood << " " << c.ebb;
  }
}

}  // namespace tide_table_test
