// The ports and stations the chart generator writes, read through the kit
// and held against tools/charts/tide_oracle.py, which recomputes each
// station from its constituents with a reader of its own and takes local days
// from Python's datetime: the day series within a millimetre (or a thousandth
// of a knot) and the daily tables' turns within a minute, for local offsets
// of -300, +330 and +765 minutes with and without summer time. The chart's
// own section and its ".BP2" companion answer alike.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "generator.h"
#include "memory_charts.h"
#include "support/temp_root.h"
#include "support/test_paths.h"
#include "vendorkit/bp_ports.h"
#include "vendorkit/tc_tides.h"
#include "vendorkit/ut_time.h"

namespace generated_tides_test {

using memory_charts::guarded;

// Dates are plain yyyymmdd integers, the form the kit's daily calls take and the oracle gets on
// its command line.
constexpr SLONG kDate = 20260316;
// 2026-03-16 00:00:00 UTC.
constexpr UINT32 kMidnight = 1773619200u;

// One line of the oracle's "turns" answer. The kind is "H" for high water, with anything else
// taken as low; for currents it is "F", "E" or "SF", with anything else taken as the slack before
// ebb. The minute counts from local midnight, and the value is a height or a speed.
struct TURN {
  std::string kind;
  int minute;
  double value;
};

// Generates a small chart with its companion for a test and reads the same ports twice: table_
// from the section inside the chart, table2_ from the companion file. The local offset is a field
// of these tables, so a test sets it there before asking for tides or currents.
class GeneratedTides : public ::testing::Test {
 protected:
  // gtest skips the test body after a fatal failure here, so the tests can count on both tables
  // being loaded.
  void SetUp() override {
    chart_ = dir_.path() + "/coast.VC2";
    int status = 0;
    const std::string out = generator::run(std::string("/usr/bin/python3 ") + TORVEX_SOURCE_DIR +
                                               "/tools/charts/make_charts.py region " + chart_ +
                                               " --bbox 18 59 19.5 60 --resolution low --bp2",
                                           &status);
    ASSERT_EQ(status, 0) << out;
    const int chartId = files_.add(generator::bytes(chart_));
    const int bp2Id = files_.add(generator::bytes(dir_.path() + "/coast.BP2"));
    ASSERT_TRUE(guarded([&] {
      BPDIRECTORY2 directory{};
      UINT32 address = 0;
      ASSERT_EQ(ch2_LoadBluePagesDirectory(chartId, &directory), VENDOR_OK);
      ASSERT_EQ(ch2_GetBluePagesAddress(&directory, &address, 1), VENDOR_OK);
      ASSERT_EQ(bp_ResetBPTable(&table_), VENDOR_OK);
      // The section inside the chart starts at the address its directory gives, so that address
      // has to be looked up first. The companion is a file of its own and is read from address 0.
      ASSERT_EQ(bp_SetBluePagesStatus(&table_, BP_STATUS_IN_CHART, address), VENDOR_OK);
      ASSERT_EQ(bp_ReadBPTableAddr(&table_, chartId), VENDOR_OK);
      ASSERT_EQ(bp_ResetBPTable(&table2_), VENDOR_OK);
      ASSERT_EQ(bp_SetBluePagesStatus(&table2_, BP_STATUS_BP2, 0), VENDOR_OK);
      ASSERT_EQ(bp_ReadBPTableAddr(&table2_, bp2Id), VENDOR_OK);
    }));
    ASSERT_GE(table_.iNoOfSites, 9);
    // The tests hand the same site codes to both tables, so the two must hold the same number of
    // sites.
    ASSERT_EQ(table2_.iNoOfSites, table_.iNoOfSites);
  }
  // The oracle's lines.
  std::vector<std::string> oracle(SINT code, SLONG offset, const char* what) {
    // The script gets the chart file the kit's bytes came from, then the site code, the date, the
    // offset in seconds and the kind of answer wanted, "turns" or "series".
    std::ostringstream cmd;
    cmd << "/usr/bin/python3 " << TORVEX_SOURCE_DIR << "/tools/charts/tide_oracle.py " << chart_ << ' ' << code << ' '
        << kDate << ' ' << offset << ' ' << what;
    int status = 0;
    const std::string out = generator::run(cmd.str(), &status);
    // ASSERT needs a function returning void, so a failed run is recorded here and its lines still
    // go back. The callers check the number of lines before they index into them.
    EXPECT_EQ(status, 0) << out;
    std::vector<std::string> lines;
    std::istringstream in(out);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
  }
  // Splits the oracle's lines at white space into kind, minute and value, keeping their order,
  // since the tests match turn i with slot i of the kit's daily table.
  std::vector<TURN> oracle_turns(SINT code, SLONG offset) {
    std::vector<TURN> turns;
    for (const std::string& line : oracle(code, offset, "turns")) {
      std::istringstream in(line);
      TURN t;
      in >> t.kind >> t.minute >> t.value;
      turns.push_back(t);
    }
    return turns;
  }
  // The day series' start as the graph takes it: the local date of a time
  // (here local noon of the day), from its midnight.
  UT_DATETIME day_of(SLONG offset) {
    SLONG date = 0, time = 0;
    // Local noon in UTC is midnight plus 43200 less the offset. For 49500 that is 6300 seconds
    // before UTC midnight, 22:15 on the 15th, and the local date must still come out as the 16th.
    EXPECT_EQ(ut_time2date(offset, &date, &time, static_cast<UINT32>(kMidnight + 43200 - offset)), 0);
    EXPECT_EQ(date, kDate) << offset;
    EXPECT_EQ(time, 120000) << offset;
    UT_DATETIME dt{};
    // Time 0 with the local date gives the day's own midnight, the start of the series.
    EXPECT_EQ(ut_mkdatetime(&dt, date, 0), 0);
    return dt;
  }
  // Turns hhmmss into minutes of the day and drops the seconds: 143000 gives 14 * 60 + 30 = 870.
  static SINT minute_of(SLONG time) { return time / 10000 * 60 + time / 100 % 100; }

  test_support::TempRoot dir_{test_support::TempRoot::Kind::Folder};
  memory_charts::Scope files_;
  std::string chart_;
  BPTABLE table_{};
  BPTABLE table2_{};
};

// Sites come port, tide station, current station in turn: codes 1, 4, 7 are
// tide stations, 2, 5, 8 current stations.
const SLONG kOffsets[] = {-18000, -14400, 19800, 23400, 45900, 49500};

TEST_F(GeneratedTides, TideTablesAndSeriesAgreeWithTheOracle) {
  for (const SINT code : {1, 4, 7}) {
    for (const SLONG offset : kOffsets) {
      if (code != 1 && offset != 19800) continue;  // every offset on one station
      SCOPED_TRACE(testing::Message() << "site " << code << " offset " << offset);
      // The daily call takes no offset, it finds it in the table; both tables need the same one
      // for their days to agree.
      for (BPTABLE* table : {&table_, &table2_}) table->HarmonicInfoTable.LocalTimeOffset = offset;
      DAILY_TIDES daily{}, daily2{};
      ASSERT_TRUE(guarded([&] {
        ASSERT_EQ(tc_DailyTidesByPortCode(&table_, code, kDate, &daily), VENDOR_OK);
        ASSERT_EQ(tc_DailyTidesByPortCode(&table2_, code, kDate, &daily2), VENDOR_OK);
      }));
      const std::vector<TURN> turns = oracle_turns(code, offset);
      // With no turns from the oracle the loop below would check nothing but empty slots.
      ASSERT_GE(turns.size(), 3u);
      for (SINT i = 0; i < TC_DAILY_TIDES; ++i) {
        SCOPED_TRACE(i);
        // Both tables go through the same call, so their times must be equal, without the minute
        // allowed against the oracle.
        EXPECT_EQ(daily.Tide[i].Time, daily2.Tide[i].Time);
        // Slots past the oracle's last turn must be marked empty, so an extra turn found by the
        // kit fails here.
        if (i >= static_cast<SINT>(turns.size())) {
          EXPECT_EQ(daily.Tide[i].Type, TC_NO_TIDE);
          continue;
        }
        const TURN& t = turns[static_cast<size_t>(i)];
        EXPECT_EQ(daily.Tide[i].Type, t.kind == "H" ? TC_HIGH_TIDE : TC_LOW_TIDE);
        // Compared in minutes because hhmmss values don't subtract: 125900 and 130000 are one
        // minute apart but differ by 4100.
        EXPECT_LE(std::abs(minute_of(daily.Tide[i].Time) - t.minute), 1) << daily.Tide[i].Time;
        EXPECT_NEAR(daily.Tide[i].Intensity, t.value, 0.001);
      }
      std::vector<TIDE> series(TC_MAX_SAMPLES);
      // The series starts at the local midnight from day_of, which puts sample k beside line k of
      // the oracle.
      ASSERT_TRUE(guarded([&] { ASSERT_EQ(tc_GetTidesByPortCode(&table_, code, day_of(offset), 25, 5, series.data()), VENDOR_OK); }));
      const std::vector<std::string> heights = oracle(code, offset, "series");
      // The loop below runs to the oracle's count, so the count is pinned first; an empty answer
      // would otherwise pass unchecked.
      ASSERT_EQ(heights.size(), 97u);
      for (size_t k = 0; k < heights.size(); ++k) {
        long long utc = 0;
        double h = 0;
        ASSERT_EQ(std::sscanf(heights[k].c_str(), "%lld %lf", &utc, &h), 2);
        EXPECT_NEAR(series[k].Intensity, h, 0.001) << k;
        // The oracle's UTC time, moved by the offset, is the sample's local time.
        const long long local = ((utc + offset) % 86400 + 86400) % 86400;
        // Seconds of the day become hhmmss with the seconds at zero: 20700 gives 5 * 10000 + 45 *
        // 100 = 54500.
        EXPECT_EQ(series[k].Time, local / 3600 * 10000 + local / 60 % 60 * 100) << k;
      }
    }
  }
}

TEST_F(GeneratedTides, CurrentTablesAndSeriesAgreeWithTheOracle) {
  // Code 11 is station number 12, a multiple of four, and so covers the station without
  // directions.
  for (const SINT code : {2, 5, 11}) {
    for (const SLONG offset : kOffsets) {
      if (code != 2 && offset != -18000) continue;
      SCOPED_TRACE(testing::Message() << "site " << code << " offset " << offset);
      table_.HarmonicInfoTable.LocalTimeOffset = offset;
      // The generator's directions: flood (30 + 37 × number) mod 360, ebb
      // opposite; none at every fourth station (its number is code + 1).
      const SINT number = code + 1;
      const double flood = number % 4 == 0 ? -1 : (30 + 37 * number) % 360;
      // Station number 6 floods towards (30 + 222) mod 360 = 252 and ebbs towards 432 - 360 = 72.
      const double ebb = number % 4 == 0 ? -1 : std::fmod(flood + 180, 360);
      DAILY_CURRENTS daily{};
      ASSERT_TRUE(guarded([&] { ASSERT_EQ(tc_DailyCurrentsByPortCode(&table_, code, kDate, &daily), VENDOR_OK); }));
      const std::vector<TURN> turns = oracle_turns(code, offset);
      ASSERT_GE(turns.size(), 4u);
      for (SINT i = 0; i < TC_DAILY_CURRENTS; ++i) {
        SCOPED_TRACE(i);
        if (i >= static_cast<SINT>(turns.size())) {
          EXPECT_EQ(daily.Curr[i].Type, TC_NO_CURRENT);
          continue;
        }
        const TURN& t = turns[static_cast<size_t>(i)];
        const UCHAR type = t.kind == "F" ? TC_MAX_FLOOD : t.kind == "E" ? TC_MAX_EBB
                                                         : t.kind == "SF" ? TC_SLACK_BEFORE_FLOOD
                                                                          : TC_SLACK_BEFORE_EBB;
        EXPECT_EQ(daily.Curr[i].Type, type);
        EXPECT_LE(std::abs(minute_of(daily.Curr[i].Time) - t.minute), 1) << daily.Curr[i].Time;
        EXPECT_NEAR(daily.Curr[i].Intensity, t.value, 0.001);
        // Slacks carry -1, as do the floods and ebbs of a station without directions. The
        // directions are whole degrees, so they are compared exactly.
        EXPECT_EQ(daily.Curr[i].Direction, type == TC_MAX_FLOOD ? flood : type == TC_MAX_EBB ? ebb : -1.0);
      }
      std::vector<CURRENT> series(TC_MAX_SAMPLES);
      ASSERT_TRUE(guarded([&] { ASSERT_EQ(tc_GetCurrentsByPortCode(&table_, code, day_of(offset), 25, 5, series.data()), VENDOR_OK); }));
      const std::vector<std::string> streams = oracle(code, offset, "series");
      ASSERT_EQ(streams.size(), 97u);
      for (size_t k = 0; k < streams.size(); ++k) {
        long long utc = 0;
        double v = 0;
        ASSERT_EQ(std::sscanf(streams[k].c_str(), "%lld %lf", &utc, &v), 2);
        // The oracle signs the stream, positive for flood; the kit gives a bare speed and puts the
        // sense into the direction.
        EXPECT_NEAR(series[k].Intensity, std::fabs(v), 0.001) << k;
        // Near slack a rounding difference can flip the sign, so the direction is checked only
        // above the tolerance of the speed.
        if (std::fabs(v) > 0.001) {
          EXPECT_EQ(series[k].Direction, v > 0 ? flood : ebb) << k;
        }
      }
    }
  }
}

// A port as the information window reads it: its services from the chart's
// table, its telephone, pilot-book page and photo from the companion.
TEST_F(GeneratedTides, PortsCarryServicesTelephonePilotBookAndPhoto) {
  ASSERT_TRUE(guarded([&] {
    // Codes 0, 3 and 9 are ports 0, 1 and 3. The last one takes the branch for a port without
    // pilot-book page and photo.
    for (const SINT code : {0, 3, 9}) {
      SCOPED_TRACE(code);
      const SINT number = code + 1;
      const SINT port = code / 3;  // ports counted from 0
      BPSERVICETREE tree{};
      BPSERVICELIST principal{};
      ASSERT_EQ(bp_GetPortBPServices(&table_, code, &tree, 100), VENDOR_OK);
      ASSERT_EQ(bp_GetPortPrincipalServices(&tree, &principal, 100), VENDOR_OK);
      std::vector<std::string> texts;
      for (SINT i = 0; i < principal.iNoOfServices; ++i) {
        char text[88];
        // A service without a text answers BP_NO_TEXT and is noted as "-"; the expected list ends
        // with one.
        texts.push_back(bp_GetToken(&table_, principal.aiService[i], text, sizeof text) == BP_NO_TEXT ? "-" : text);
      }
      EXPECT_EQ(texts, (std::vector<std::string>{"Fuel", "Bait & Tackle", "Repairs", "Moorings", "-"}));
      BPOTHERDATA other{};
      ASSERT_EQ(bp_GetOtherDataByName(&table2_, code, "Tel.", &other), VENDOR_OK);
      char tel[32];
      // The number is padded to four digits, so code 9, number 10, expects "+47 2200 0010".
      std::snprintf(tel, sizeof tel, "+47 2200 %04d", number);
      EXPECT_STREQ(other.AttribValue, tel);
      BPEXTFILEINFO file{};
      BPXF2DATA data{};
      if (port < 3) {
        ASSERT_EQ(bp_GetExternFileName(&table2_, code, 1, &file), VENDOR_OK);
        EXPECT_EQ(std::string(file.ExtFileName), "\\" + std::to_string(port + 1) + ".pbp");
        ASSERT_EQ(bp_GetXF2ServiceData(&table2_, code, 215, 1, &data), VENDOR_OK);
        EXPECT_EQ(data.ulUniqueID, static_cast<UINT32>(port + 1));
      } else {
        // The port is there but has neither item, which must come back as BP_NOT_PRESENT and not
        // as an empty success.
        EXPECT_EQ(bp_GetExternFileName(&table2_, code, 1, &file), BP_NOT_PRESENT);
        EXPECT_EQ(bp_GetXF2ServiceData(&table2_, code, 215, 1, &data), BP_NOT_PRESENT);
      }
    }
  }));
  // German pages.
  ASSERT_EQ(bp_SetLanguage(&table_, 4), VENDOR_OK);
  char text[88];
  ASSERT_TRUE(guarded([&] { ASSERT_EQ(bp_GetToken(&table_, 2, text, sizeof text), VENDOR_OK); }));
  // The umlauts are spelled out as "oe", so the text is plain ASCII.
  EXPECT_STREQ(text, "Koeder & Angelzubehoer");
}

}  // namespace generated_tides_test
