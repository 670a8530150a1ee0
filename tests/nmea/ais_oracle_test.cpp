// The decoder against gpsd's gpsdecode: the sentences of our encoder's
// oracle set (every type the unit decodes, type 5 in two parts, 24 A and B,
// edge values) go to `gpsdecode -u -s` (raw values) and, message by message,
// into a pool of their own; every field the pool keeps agrees after the
// unit's conversions, and a value gpsdecode reports as not available leaves
// the flag FALSE. The rate of turn is compared for raw 0 to 127 only (the
// unit's scale is linear).
#include <cmath>
#include <cstdlib>
#include <fstream>
#include <optional>
#include <string>
#include <vector>

#include <gtest/gtest.h>
#include <unistd.h>

#include "ais_env.h"

namespace {

// Finds the first `"key":` in the line and returns what follows as text: a quoted value without
// its quotes, a bare one as it stands, so `"speed":52,` gives "52". The quotes and colon belong to
// the search, so "lat" can't match the end of a longer name. A missing key gives nullopt, which
// the test also uses to tell the two parts of type 24 apart.
std::optional<std::string> raw_value(const std::string& json, const std::string& key) {
  const std::string k = "\"" + key + "\":";
  const size_t at = json.find(k);
  if (at == std::string::npos) return std::nullopt;
  size_t v = at + k.size();
  if (json[v] == '"') {
    const size_t end = json.find('"', v + 1);
    return json.substr(v + 1, end - v - 1);
  }
  // A bare value may be the last of its object, so a closing brace ends it as well as a comma.
  const size_t end = json.find_first_of(",}", v);
  return json.substr(v, end - v);
}
// A missing key is recorded as a failure and gives NAN, so it can't pass for a real zero.
double num(const std::string& json, const std::string& key) {
  const auto v = raw_value(json, key);
  EXPECT_TRUE(v.has_value()) << key << " in " << json;
  return v ? std::strtod(v->c_str(), nullptr) : NAN;
}
// A missing key gives an empty text. Trailing blanks are cut here and in trimmed(), so padding on
// either side makes no difference to a comparison.
std::string text(const std::string& json, const std::string& key) {
  std::string v = raw_value(json, key).value_or("");
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}
std::string trimmed(const UCHAR* t) {
  std::string v(reinterpret_cast<const char*>(t));
  while (!v.empty() && v.back() == ' ') v.pop_back();
  return v;
}

class AisOracle : public ais_test::AisFixture {};

TEST_F(AisOracle, EveryKeptFieldAgreesWithGpsdecode) {
  const std::vector<std::string> sentences = ais_test::run_lines(ais_test::encoder() + " oracle");
  ASSERT_GE(sentences.size(), 20u);
  // mkdtemp writes the final name over the six X characters, so this has to be a writable array
  // and not a pointer to a literal.
  char dir[] = "/tmp/torvex_ais_oracle_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string file = std::string(dir) + "/in.nmea";
  {
    // The inner block closes the stream, and so flushes the file, before gpsdecode opens it.
    std::ofstream out(file, std::ios::binary);
    for (const std::string& s : sentences) out << "!" << s << "\r\n";
  }
  // If the program can't be started, the shell's message is discarded and no report comes back;
  // the size check below then fails with the hint about the package.
  const std::vector<std::string> reports = ais_test::run_lines("gpsdecode -u -s < " + file + " 2>/dev/null");
  std::remove(file.c_str());
  // rmdir takes only an empty directory, so the input file has to go first.
  rmdir(dir);
  // One report per message: a sentence whose part number equals its total ends one.
  std::vector<std::vector<std::string>> messages(1);
  for (const std::string& s : sentences) {
    messages.back().push_back(s);
    // In "AIVDM,2,1,..." index 6 is the total and index 8 the part number. "2,1" leaves the
    // message open, "2,2" closes it, and a single "1,1" closes at once.
    if (s[6] == s[8]) messages.emplace_back();
  }
  // Closing the last message has already opened another list; that empty one is dropped so that
  // the counts can match.
  messages.pop_back();
  ASSERT_EQ(reports.size(), messages.size()) << "gpsdecode (gpsd-clients) must be installed";

  int compared = 0;
  for (size_t m = 0; m < messages.size(); ++m) {
    const std::string& j = reports[m];
    SCOPED_TRACE(j);
    // Emptying the pool for each message keeps its target at index 0 and stops a field left from
    // an earlier message from passing for this one's.
    ais_InitStruct(&pool_);
    ASSERT_EQ(decode_all(messages[m]), AIS_OK);
    ASSERT_EQ(pool_.NumOfTargets, 1u);
    const aisTargetINFO& t = pool_.TargetStruct[0].aisInfo;
    const int type = static_cast<int>(num(j, "type"));
    const auto flag = [&](enValFlagIndex f) { return t.validityFlag[f] != FALSE; };
    EXPECT_EQ(t.MMSI, static_cast<ULONG>(num(j, "mmsi")));
    EXPECT_EQ(t.LastMsg, type);

    const bool position = type == 1 || type == 2 || type == 3 || type == 9 || type == 18 || type == 19;
    if (position) {
      const double speed = num(j, "speed"), course = num(j, "course");
      const double lat = num(j, "lat"), lon = num(j, "lon");
      EXPECT_EQ(flag(SOG_FLAG_INDEX), speed != 1023);
      if (speed != 1023) {
        // Type 9 sends speed in whole knots, the other position types in tenths: raw 52 is 52
        // there and 5.2 elsewhere.
        EXPECT_NEAR(t.Sog, type == 9 ? speed : speed * 0.1, 1e-9);
      }
      EXPECT_EQ(flag(COG_FLAG_INDEX), course != 3600);
      if (course != 3600) {
        EXPECT_NEAR(t.Cog, course * 0.1, 1e-9);
      }
      // Positions come as 600000 units to the degree, so these two values are 91 and 181 degrees,
      // which stand for "not available".
      const bool available = lat != 54600000 && lon != 108600000;
      // The flag also needs the position to be within 90 and 180 degrees. A value beyond that but
      // not marked unavailable is still stored and compared below, with its flag FALSE.
      EXPECT_EQ(flag(SHIPPOS_FLAG_INDEX), available && std::fabs(lat) <= 54000000 && std::fabs(lon) <= 108000000);
      if (available) {
        EXPECT_NEAR(t.Latitude, lat / 600000.0, 1e-9);
        EXPECT_NEAR(t.Longitude, lon / 600000.0, 1e-9);
      }
      EXPECT_EQ(t.PosAccuracy, raw_value(j, "accuracy") == "true" ? LOWER_TEN_METERS : GREATER_TEN_METERS);
      const double second = num(j, "second");
      // Raw seconds from 60 up are status codes and not a time, so they leave the flag FALSE.
      EXPECT_EQ(flag(UTCSEC_FLAG_INDEX), second < 60);
      if (second < 60) {
        EXPECT_EQ(t.TimeStamp_UTCsec, second);
      }
      ++compared;
    }
    if (type <= 3 || type == 18 || type == 19) {
      const double heading = num(j, "heading");
      EXPECT_EQ(flag(TRUEHEAD_FLAG_INDEX), heading < 360);
      if (heading < 360) {
        EXPECT_EQ(t.TrueHeading, heading);
      }
    }
    if (type <= 3) {
      EXPECT_EQ(t.NavStatus, num(j, "status"));
      const double turn = num(j, "turn");
      // Raw 126 becomes 126 * 708 / 127, about 702.4. Raw 127 is outside the scale and is expected
      // as exactly 5.0; for negative values only the direction is checked.
      if (turn >= 0 && turn <= 126) {
        EXPECT_NEAR(t.Rot.Value, turn * 708.0 / 127.0, 1e-9);
      }
      if (turn == 127) {
        EXPECT_EQ(t.Rot.Value, 5.0);
      }
      EXPECT_EQ(t.Rot.Right, turn >= 0 ? TRUE : FALSE);
    }
    if (type == 9) {
      const double alt = num(j, "alt");
      EXPECT_EQ(flag(ALTITUDE_FLAG_INDEX), alt < 4095);
      if (alt < 4095) {
        EXPECT_EQ(t.Altitude, alt);
      }
    }
    const bool named = type == 5 || type == 19 || (type == 24 && raw_value(j, "part") == "A");
    if (named) {
      EXPECT_EQ(trimmed(t.Name), text(j, "shipname"));
      EXPECT_EQ(flag(NAME_FLAG_INDEX), !text(j, "shipname").empty());
    }
    // Only part B of type 24 reports a ship type, so the key's presence selects it.
    const bool statics = type == 5 || type == 19 || (type == 24 && raw_value(j, "shiptype").has_value());
    if (statics) {
      const double shiptype = num(j, "shiptype");
      EXPECT_EQ(t.ShipType, shiptype);
      // The raw number is kept whatever it is; just the flag depends on the range 1 to 99.
      EXPECT_EQ(flag(SHIPTYPE_FLAG_INDEX), shiptype >= 1 && shiptype <= 99);
      EXPECT_EQ(t.ShipDimension.DimBow_A, num(j, "to_bow"));
      EXPECT_EQ(t.ShipDimension.DimStern_B, num(j, "to_stern"));
      EXPECT_EQ(t.ShipDimension.DimPort_C, num(j, "to_port"));
      EXPECT_EQ(t.ShipDimension.DimStarboard_D, num(j, "to_starboard"));
    }
    if (type == 5 || (type == 24 && raw_value(j, "callsign").has_value())) {
      EXPECT_EQ(trimmed(t.CallSign), text(j, "callsign"));
    }
    if (type == 5) {
      EXPECT_EQ(t.IMO, num(j, "imo"));
      EXPECT_EQ(trimmed(t.Destination), text(j, "destination"));
      const double draught = num(j, "draught");
      EXPECT_EQ(flag(DRAUGHT_FLAG_INDEX), draught != 0);
      if (draught != 0) {
        EXPECT_NEAR(t.Draught, draught * 0.1, 1e-9);
      }
      int month = 0, day = 0, hour = 0, minute = 0;
      ASSERT_EQ(std::sscanf(text(j, "eta").c_str(), "%d-%dT%d:%dZ", &month, &day, &hour, &minute), 4);
      // Either half is enough: month 0 and day 0 with 12:30 still counts as an ETA, and both
      // halves are then stored as received.
      const bool valid = (month >= 1 && month <= 12 && day >= 1 && day <= 31) || (hour <= 23 && minute <= 59);
      EXPECT_EQ(flag(ETA_FLAG_INDEX), valid);
      // Packed as day, month and two zero digits: 1 June is 1 * 10000 + 6 * 100 = 10600. The time
      // follows the same pattern, 12:30 being 123000.
      EXPECT_EQ(t.Eta.Date, valid ? static_cast<UT_DATE>(day * 10000 + month * 100) : 0u);
      EXPECT_EQ(t.Eta.Time, valid ? static_cast<UT_TIME>(hour * 10000 + minute * 100) : 0u);
      ++compared;
    }
  }
  // Counts the position reports and type 5 messages, so a set that hardly reaches the comparisons
  // can't pass unnoticed.
  EXPECT_GE(compared, 15);
}

}  // namespace
