// The NMEA 0183 output: the rounds and their rotating groups, the fields of
// every sentence, the bounds of the sentence and its names, and the bytes
// read back by gpsd and by pynmea2.
#include <atomic>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <algorithm>
#include <unistd.h>
#include <fstream>
#include <map>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/nv_math.h"
#include "navdata/nav_records.h"
#include "navdata/t_nav_twr.h"
#include "navdata/t_nav_wpt.h"
#include "navdata/u_convert.h"
#include "nmea/t_nmea_out.h"
#include "nmea/t_nmea_parse.h"
#include "nmea_env.h"
#include "runtime/lsvc_gen.h"
#include "runtime/language.h"
#include "support/gpsd_oracle.h"
#include "support/language_env.h"
#include "support/scoped_zone.h"

namespace {

// 2026-06-15 12:34:56 UTC
constexpr U32 kUtc = 1781526896u;

// Written at normal priority with no expiry, so an input stays valid until a test overwrites or
// drops it, however far the clock moves. The array reference accepts only names of exactly four
// letters; a literal of another length does not compile.
void put_u32(const char (&id)[5], U32 v) {
  H_DATABASE_bUpdateEverythingU32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
// An input the round cannot use.
void drop(const char (&id)[5]) { H_DATABASE_vDeleteEntry(FOURCC(id)); }
// The signed form is needed for the zone offset and the Mercator coordinates, which are negative
// west of Greenwich.
void put_s32(const char (&id)[5], S32 v) {
  H_DATABASE_bUpdateEverythingS32(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}
void put_float(const char (&id)[5], float v) {
  H_DATABASE_bUpdateEverythingFloat(FOURCC(id), v, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
}

// Cuts at each CR LF and drops the pair. A tail without CR LF is kept as the last entry, so a
// cut-off sentence reaches the checks instead of vanishing: "A\r\nB" gives "A" and "B", "A\r\n"
// gives only "A".
std::vector<std::string> split_lines(const std::string& bytes) {
  std::vector<std::string> out;
  size_t at = 0;
  while (at < bytes.size()) {
    const size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) {
      out.push_back(bytes.substr(at));
      break;
    }
    out.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return out;
}

// A position as the unit holds it (whole Mercator metres) and its text.
POSITION held(double lat, double lon) {
  const POSITION p{lat, lon};
  POINT pt{};
  // The fraction of a metre is lost here. The expected text has to be built from the position that
  // comes back, not from the degrees put in, or the last decimal of a minute could differ.
  nv_DegrToMeter(&p, &pt);
  POSITION back{};
  nv_MeterToDegr(&pt, &back);
  return back;
}
// Builds the four position fields. The digits come from the absolute value and the sign only picks
// the letter: 50.508333 is 50 degrees and 0.508333 * 60 = 30.5 minutes, so "5030.5000,N", and
// -4.254167 gives "00415.2500,W". The width of 7 keeps the leading zero of minutes below ten.
std::string text_of(const POSITION& p) {
  const double alat = std::fabs(p.lat), alon = std::fabs(p.lon);
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d%07.4f,%c,%03d%07.4f,%c", static_cast<int>(alat),
                (alat - static_cast<int>(alat)) * 60.0, p.lat < 0 ? 'S' : 'N', static_cast<int>(alon),
                (alon - static_cast<int>(alon)) * 60.0, p.lon < 0 ? 'W' : 'E');
  return buf;
}
// The same coordinates as fix() writes, and kDest the same as waypoint 1 of navigation(). Change
// them together, or the expected position text no longer matches what is sent.
const POSITION kOwn = held(50.508333333, -4.254166667);
const POSITION kDest = held(50.55, -4.2);

// Skips the dollar sign and the two talker letters, so "$INGLL" and "$GPGLL" both give "GLL". A
// string too short for that is returned whole and so shows up in a failed comparison instead of
// making substr throw.
std::string kind(const std::string& s) { return s.size() >= 6 ? s.substr(3, 3) : s; }

// Entry 0 is the address without its dollar sign, such as "INAPB", so the index of an entry equals
// the number of the field in the sentence.
std::vector<std::string> fields(const std::string& s) {
  std::vector<std::string> out;
  const std::string body = s.substr(1, s.find('*') - 1);
  std::stringstream ss(body);
  std::string f;
  while (std::getline(ss, f, ',')) out.push_back(f);
  // getline yields nothing after a final comma, so the empty last field is added by hand. "A,B,"
  // then counts three fields, and the size checks see the real number.
  if (!body.empty() && body.back() == ',') out.emplace_back();
  return out;
}

// Adds waypoints, rounds and the database inputs to the common fixture. The tests write waypoints
// straight into the navigation table, so its first slots are copied before each test and written
// back afterwards.
class NmeaOut : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    // Has to come before fix() and navigation(), which convert knots and nautical miles with
    // dConvertToInternal.
    U_CONVERT_vInitialiseConversionUtility();
    for (size_t i = 0; i < kSlots; ++i) saved_[i] = T_NAV_pWaypointTable()[i];
  }
  void TearDown() override {
    for (size_t i = 0; i < kSlots; ++i) T_NAV_pWaypointTable()[i] = saved_[i];
    NmeaFixture::TearDown();
  }
  // Slots 0 to 2 are saved and restored. A test that fills a higher slot must raise this number,
  // or its waypoint stays in the table for the tests that follow.
  static constexpr size_t kSlots = 3;
  WAYPOINT saved_[kSlots] = {};
  static void slot(U32 i, const char* name, double lat, double lon) {
    WAYPOINT w{};
    w.u8StatusBits = NAV_SLOT_u8MakeByte0(NAV_SLOT_WAYPOINT, FALSE, FALSE);
    // strncpy pads a shorter name with zeros, but a name that fills sName completely gets no
    // terminator.
    std::strncpy(w.sName, name, sizeof w.sName);
    const POSITION p{lat, lon};
    ASSERT_EQ(nv_DegrToMeter(&p, &w.pt), NV_OK);
    // Reached only when the conversion succeeded, because ASSERT_EQ returns from this function. A
    // failure leaves the slot as it was, and the calling test still runs on.
    T_NAV_pWaypointTable()[i] = w;
  }

  // One round's bytes on channel 2; the round runs beside a reader that
  // empties the channel's queue, as the serial-port task does.
  static std::string round() {
    std::string out;
    std::atomic<bool> done{false};
    std::thread t([&] {
      T_NMEA_vHandleTransmit();
      done.store(true);
    });
    U8 b = 0;
    for (;;) {
      // The flag is read before the queue is emptied, not after. Once it reads true all bytes of
      // the round are already queued, so the drain that follows takes the last of them; with the
      // order reversed, bytes queued between the drain and the read would be lost.
      const bool finished = done.load();
      while (L_QUEUE_Get(Q_TRANSMIT_UART2, &b) == 0) out.push_back(static_cast<char>(b));
      if (finished) break;
      std::this_thread::yield();
    }
    t.join();
    return out;
  }
  static std::vector<std::string> round_lines() { return split_lines(round()); }
  // Returns the first sentence of the kind, or an empty string when the round has none. Callers
  // may take substr(0, n) of the empty result without an exception.
  static std::string find(const std::vector<std::string>& lines, const std::string& k) {
    for (const std::string& l : lines) {
      if (kind(l) == k) return l;
    }
    return "";
  }
  // Rounds until one holds the sentence (at most the four groups).
  static std::string next(const std::string& k) {
    // Each pass sends a real round and moves the rotating group on by one. Four passes cover the
    // whole cycle from whichever group the output stands at, so an empty result means the sentence
    // is not sent at all.
    for (int i = 0; i < 4; ++i) {
      const std::string s = find(round_lines(), k);
      if (!s.empty()) return s;
    }
    return "";
  }

  // The switches depend on each other: with out at 0 nothing is sent, with gps at 0 only DPT and
  // MTW remain, and nav adds APB, BWR and RMB only while gps is on.
  static void switches(U32 out, U32 gps, U32 nav) {
    put_u32("SNOE", out);
    put_u32("SNGE", gps);
    put_u32("SNNE", nav);
  }
  // A fix at 50°30.5'N 4°15.25'W, 6 kn over 84.5°, depth and temperature.
  static void fix() {
    // Zone and daylight saving are set to zero, and the fix type to 1 below. A test that needs
    // other values has to write them after this call, or they are overwritten.
    put_u32("SDST", 0);
    put_s32("SLTZ", 0);
    put_u32("IPFI", 1);
    const POSITION pos{50.508333333, -4.254166667};
    POINT pt{};
    ASSERT_EQ(nv_DegrToMeter(&pos, &pt), NV_OK);
    // The northing goes in as latitude and the easting as longitude, both in metres.
    put_s32("ILAT", pt.y);
    put_s32("ILON", pt.x);
    put_u32("IDTM", kUtc);
    put_float("IHDG", 84.5f);
    // The database holds speeds and distances in internal units, so 6 knots are converted on the
    // way in and must come out again as 6.0.
    put_float("ISPD", static_cast<float>(dConvertToInternal(6.0, D_SPEED, U_KNOTS)));
    // Negative variation is west. The magnetic course is the true course minus it: 84.5 - (-2.5) =
    // 87.0, the value expected in VTG.
    put_float("IMGV", -2.5f);
    put_float("IHDC", 86.0f);
    put_float("IHDM", 88.5f);
    put_u32("ISAN", 7);
    put_float("IHDP", 1.2f);
    put_float("IALT", 12.5f);
    // DPT carries the depth less the offset that follows: 12.0 - 0.5 = 11.5, sent as "11.5,0.5".
    put_float("IDEP", 12.0f);
    put_float("SDPO", 0.5f);
    put_float("ITMP", 17.25f);
  }
  // Navigation from waypoint 0 ("HOME") to waypoint 1 ("BUOY 7").
  static void navigation(float xteNm = 0.25f, float dtgNm = 3.5f) {
    put_u32("INIP", 1);
    slot(0, "HOME", 50.5, -4.25);
    slot(1, "BUOY 7", 50.55, -4.2);
    put_u32("IOWP", 0);
    put_u32("IDWP", 1);
    put_float("ITRK", 30.0f);
    put_float("IBRG", 32.5f);
    put_float("IXTE", static_cast<float>(dConvertToInternal(xteNm, D_DISTANCE, U_NAUT_MILES)));
    put_float("IDTG", static_cast<float>(dConvertToInternal(dtgNm, D_DISTANCE, U_NAUT_MILES)));
    put_float("IDCV", static_cast<float>(dConvertToInternal(5.0, D_SPEED, U_KNOTS)));
    // This 0 and the 1 below come out as V and A in fields 6 and 7 of APB. The arrival field that
    // ends RMB is A although only the second of them is set.
    put_u32("IACE", 0);
    put_u32("IPPD", 1);
  }
};

// Computes the sum separately from the product code, so both must agree. It covers the characters
// between the dollar sign and the star. The XOR of bytes stays below 256, so it takes two digits
// and fits hex with its terminator.
std::string checked(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  char hex[4];
  std::snprintf(hex, sizeof hex, "%02X", s);
  return "$" + body + "*" + hex;
}

TEST(NmeaChecksum, AppendsTheXorAndCrLfOrEmptiesWhatCannotTakeIt) {
  char ok[100] = "$INGLL,,,,,,V*";
  T_NMEA_vAppendChecksum(ok, sizeof ok);
  EXPECT_STREQ(ok, "$INGLL,,,,,,V*16\r\n");
  // Exactly the room of the two digits, CR, LF and the end.
  char tight[19] = "$INGLL,,,,,,V*";
  // The text up to the star has 14 characters; two digits, CR, LF and the terminator make 19.
  T_NMEA_vAppendChecksum(tight, sizeof tight);
  EXPECT_STREQ(tight, "$INGLL,,,,,,V*16\r\n");
  // With one byte less the sentence is emptied, not shortened, so no sentence goes out without its
  // full ending.
  char short_by_one[18] = "$INGLL,,,,,,V*";
  T_NMEA_vAppendChecksum(short_by_one, sizeof short_by_one);
  EXPECT_STREQ(short_by_one, "");
  // The sum runs from the dollar sign to the star. With either one absent the text is emptied as
  // well.
  char no_star[100] = "$INGLL,,,,,,V";
  T_NMEA_vAppendChecksum(no_star, sizeof no_star);
  EXPECT_STREQ(no_star, "");
  char no_dollar[100] = "INGLL*";
  T_NMEA_vAppendChecksum(no_dollar, sizeof no_dollar);
  EXPECT_STREQ(no_dollar, "");
}

TEST_F(NmeaOut, RoundsSendTheirGroupsInOrder) {
  struct Case {
    U32 out, gps, nav;
    std::vector<std::string> rounds[4];
  };
  // DPT goes out in each round and MTW in every second one. With both further switches on, APB and
  // BWR alternate with RMB and RMC, while GLL with VTG and GGA with ZDA each come once in four
  // rounds. The order inside a round is checked too.
  const Case cases[] = {
      {0, 1, 1, {{}, {}, {}, {}}},
      {0, 0, 0, {{}, {}, {}, {}}},
      {1, 0, 1, {{"DPT", "MTW"}, {"DPT"}, {"DPT", "MTW"}, {"DPT"}}},
      {1,
       1,
       1,
       {{"DPT", "HDG", "HDT", "APB", "BWR", "GLL", "VTG", "MTW"},
        {"DPT", "HDG", "HDT", "RMB", "RMC"},
        {"DPT", "HDG", "HDT", "APB", "BWR", "GGA", "ZDA", "MTW"},
        {"DPT", "HDG", "HDT", "RMB", "RMC"}}},
      {1,
       1,
       0,
       {{"DPT", "HDG", "HDT", "GLL", "VTG", "MTW"},
        {"DPT", "HDG", "HDT", "RMC"},
        {"DPT", "HDG", "HDT", "GGA", "ZDA", "MTW"},
        {"DPT", "HDG", "HDT", "RMC"}}},
  };
  for (const Case& c : cases) {
    // Puts the group back to the first, so that round 0 of each case meets the first list of its
    // row.
    T_NMEA_vResetOutputForTest();
    fix();
    navigation();
    switches(c.out, c.gps, c.nav);
    for (int r = 0; r < 8; ++r) {
      std::vector<std::string> kinds;
      for (const std::string& l : round_lines()) {
        kinds.push_back(kind(l));
        EXPECT_EQ(l, checked(l.substr(1, l.find('*') - 1))) << "checksum of " << l;
        // split_lines removed only CR LF pairs, so this catches a lone CR or LF left inside a
        // sentence.
        EXPECT_EQ(l.find_first_of("\r\n"), std::string::npos);
      }
      EXPECT_EQ(kinds, c.rounds[r % 4]) << c.out << c.gps << c.nav << " round " << r;
    }
    // Eight rounds are two full cycles of four, so the state has to be back where the reset put
    // it.
    EXPECT_EQ(T_NMEA_nOutputState(), 0) << "the group advances on every round";
  }
}

TEST_F(NmeaOut, ValuesOfEverySentence) {
  fix();
  navigation();
  switches(1, 1, 1);
  std::map<std::string, std::string> got;
  // Four rounds bring all twelve kinds. Those sent more than once overwrite their earlier copy,
  // which is harmless because the inputs do not change between rounds.
  for (int r = 0; r < 4; ++r) {
    for (const std::string& l : round_lines()) got[kind(l)] = l.substr(0, l.find('*'));
  }
  EXPECT_EQ(got["DPT"], "$INDPT,11.5,0.5");
  EXPECT_EQ(got["HDG"], "$INHDG,88.5,0.0,,2.5,W");
  EXPECT_EQ(got["HDT"], "$INHDT,86.0,T");
  const std::string own = text_of(kOwn), dest = text_of(kDest);
  EXPECT_EQ(got["GLL"], "$INGLL," + own + ",123456,A");
  // 6.0 knots * 1.852 = 11.112 km/h, sent as 11.1.
  EXPECT_EQ(got["VTG"], "$INVTG,84.5,T,87.0,M,6.0,N,11.1,K");
  EXPECT_EQ(got["MTW"], "$INMTW,17.2,C");
  EXPECT_EQ(got["RMC"], "$INRMC,123456,A," + own + ",6.0,84.5,150626,2.5,W");
  EXPECT_EQ(got["GGA"], "$INGGA,123456," + own + ",1,07,1.2,12.5,M,,,,");
  EXPECT_EQ(got["ZDA"], "$INZDA,123456,15,06,2026,00,00");
  // The magnetic bearing is worked out like the magnetic course: 32.5 + 2.5 = 35.0 with the
  // variation 2.5 west.
  EXPECT_EQ(got["BWR"], "$INBWR,123456," + dest + ",32.5,T,35.0,M,3.500,N,BUOY 7");
  EXPECT_EQ(got["APB"], "$INAPB,A,A,0.250,L,N,V,A,30.0,T,BUOY 7,32.5,T,32.5,T");
  EXPECT_EQ(got["RMB"], "$INRMB,A,0.250,L,HOME,BUOY 7," + dest + ",3.500,32.5,5.0,A");
}

TEST_F(NmeaOut, TalkerGp) {
  fix();
  navigation();
  switches(1, 1, 1);
  T_NMEA_vSetTalkerIdForTest(NMEA_TALKER_ID_GP);
  const std::string rmb = next("RMB");
  EXPECT_EQ(rmb.substr(0, 28), "$GPRMB,A,0.250,L,HOME,BUOY 7");
  T_NMEA_vSetTalkerIdForTest(NMEA_TALKER_ID_IN);
}

TEST_F(NmeaOut, WideTextLanguagesSendFixedNames) {
  fix();
  navigation();
  switches(1, 1, 1);
  language_env::set_language(LANGUAGE_JAPANESE);
  std::map<std::string, std::string> got;
  // Two rounds are enough: the first holds APB and BWR, the second RMB.
  for (int r = 0; r < 2; ++r) {
    for (const std::string& l : round_lines()) got[kind(l)] = l.substr(0, l.find('*'));
  }
  // Set back before the checks, so that English is in force again whatever they find.
  language_env::set_language(LANGUAGE_ENGLISH);
  EXPECT_EQ(got["RMB"].substr(0, 35), "$INRMB,A,0.250,L,PREV_WPT,NEXT_WPT,");
  EXPECT_NE(got["APB"].find(",T,NEXT_WPT,"), std::string::npos) << got["APB"];
  EXPECT_NE(got["BWR"].find(",N,NEXT_WPT"), std::string::npos) << got["BWR"];
}

TEST_F(NmeaOut, ZoneFieldsOfZda) {
  struct Case {
    S32 zone;
    U32 dst;
    const char* tail;
  };
  // Daylight saving adds 60 minutes before the split into hours and minutes: -300 + 60 = -240
  // gives "-04,00", and -60 + 60 = 0 gives "00,00" without a sign. For -301 only the hours carry
  // the sign, hence "-05,01".
  const Case cases[] = {
      {330, 0, ",05,30"}, {-300, 1, ",-04,00"}, {-301, 0, ",-05,01"}, {0, 1, ",01,00"}, {-60, 1, ",00,00"}};
  for (const Case& c : cases) {
    T_NMEA_vResetOutputForTest();
    fix();
    switches(1, 1, 0);
    put_s32("SLTZ", c.zone);
    put_u32("SDST", c.dst);
    const std::string zda = next("ZDA");
    ASSERT_FALSE(zda.empty());
    const std::string body = zda.substr(0, zda.find('*'));
    EXPECT_EQ(body.substr(body.size() - std::string(c.tail).size()), c.tail) << zda;
  }
}

TEST_F(NmeaOut, CrossTrackAndDistanceLimitsOfRmb) {
  struct Case {
    float xte, dtg;
    const char *apb_xte, *rmb_xte, *bwr_dtg, *rmb_dtg;
    char dir;
  };
  // RMB limits the cross-track error to 9.99 and the distance to 999.9, while APB and BWR send the
  // full values: 25 miles off track read 25.000 in APB and 9.990 in RMB. The last two rows lie on
  // the limits and just below them.
  const Case cases[] = {
      {25.f, 1234.5f, "25.000", "9.990", "1234.500", "999.900", 'L'},
      {-25.f, 3.5f, "25.000", "9.990", "3.500", "3.500", 'R'},
      {9.99f, 999.9f, "9.990", "9.990", "999.900", "999.900", 'L'},
      {-9.98f, 999.8f, "9.980", "9.980", "999.800", "999.800", 'R'},
  };
  for (const Case& c : cases) {
    T_NMEA_vResetOutputForTest();
    fix();
    navigation(c.xte, c.dtg);
    switches(1, 1, 1);
    std::map<std::string, std::vector<std::string>> got;
    for (int r = 0; r < 2; ++r) {
      for (const std::string& l : round_lines()) got[kind(l)] = fields(l);
    }
    // The sizes count the address as a field. They are asserted because the indexes below would
    // otherwise read past the end of a short sentence.
    ASSERT_EQ(got["APB"].size(), 15u);
    ASSERT_EQ(got["RMB"].size(), 14u);
    ASSERT_EQ(got["BWR"].size(), 13u);
    EXPECT_EQ(got["APB"][3], c.apb_xte);
    EXPECT_EQ(got["APB"][4], std::string(1, c.dir));
    EXPECT_EQ(got["RMB"][2], c.rmb_xte);
    EXPECT_EQ(got["RMB"][3], std::string(1, c.dir));
    EXPECT_EQ(got["BWR"][10], c.bwr_dtg);
    EXPECT_EQ(got["RMB"][10], c.rmb_dtg);
  }
}

TEST_F(NmeaOut, DifferentialFieldsOfGgaOnlyForADifferentialFix) {
  struct Case {
    U32 fix;
    bool ageValid, stationValid;
    const char* tail;
  };
  // Age and station go out only together and only for fix type 2. With type 1 they stay empty
  // although both inputs are valid, and with type 2 one missing input empties both. Station 42 is
  // padded to "0042".
  const Case cases[] = {{1, true, true, ",M,,,,"},
                        {2, true, true, ",M,,,3.5,0042"},
                        {2, false, true, ",M,,,,"},
                        {2, true, false, ",M,,,,"}};
  for (const Case& c : cases) {
    T_NMEA_vResetOutputForTest();
    fix();
    switches(1, 1, 0);
    put_u32("IPFI", c.fix);
    put_float("IDGA", 3.5f);
    if (!c.ageValid) drop("IDGA");
    put_u32("IDGS", 42);
    if (!c.stationValid) drop("IDGS");
    const std::string gga = next("GGA");
    const std::string body = gga.substr(0, gga.find('*'));
    EXPECT_EQ(body.substr(body.size() - std::string(c.tail).size()), c.tail) << gga;
  }
  // Satellites, HDOP and altitude not valid: their fields are empty.
  T_NMEA_vResetOutputForTest();
  fix();
  drop("ISAN");
  drop("IHDP");
  drop("IALT");
  const std::string gga = next("GGA");
  // The altitude's unit letter M stays in place even though the altitude before it is empty.
  EXPECT_NE(gga.find(",W,1,,,,M,,,,*"), std::string::npos) << gga;
}

TEST_F(NmeaOut, HeadingDeviationFromTheLastReceivedHdg) {
  fix();
  switches(1, 1, 0);
  EXPECT_EQ(find(round_lines(), "HDG").substr(0, 23), "$INHDG,88.5,0.0,,2.5,W*");
  // A heading sensor's HDG on a port sets the deviation that goes out.
  NMEA_PORT_INFO* ext = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
  ASSERT_NE(ext, nullptr);
  // The parser is given the text without its dollar sign, zero-terminated and in a buffer it may
  // write to, hence the copy into a vector below.
  std::string text = checked("HCHDG,101.5,3.2,E,1.5,W").substr(1);
  std::vector<char> hdg(text.begin(), text.end());
  hdg.push_back('\0');
  T_NMEA_vParseSentence(hdg.data(), ext);
  // Heading and variation are written again after the parse, with values other than the sentence's
  // 101.5 and 1.5 west. The output must take those two from the database and only the deviation,
  // 3.2 east, from the sentence.
  put_float("IHDM", 88.5f);
  put_float("IMGV", 1.5f);
  EXPECT_EQ(find(round_lines(), "HDG").substr(0, 24), "$INHDG,88.5,3.2,E,1.5,E*");
}

TEST_F(NmeaOut, MissingInputsGiveTheEmptyForms) {
  const std::vector<std::string> emptied = {"$INHDG,,,V,,V*",        "$INHDT,,T*",          "$INGLL,,,,,,V*",
                                            "$INVTG,,T,,M,,N,,K*",   "$INRMC,,V,,,,,,,,,*", "$INGGA,,,,,,0,,,,,,,,*",
                                            "$INZDA,,,,,,*",         "$INBWR,,,,,,,,,,,,*", "$INAPB,A,V,,,,V,V,,,,,,,*",
                                            "$INRMB,V,,,,,,,,,,,,V*"};
  struct Case {
    const char* what;
    void (*spoil)();
  };
  // Each row spoils a single input, and that alone must empty all ten sentences above. The two
  // times are the last second of 1999 and the first of 2100.
  const Case cases[] = {
      {"speed not valid", [] { drop("ISPD"); }},
      {"no fix", [] { put_u32("IPFI", 0); }},
      {"no time", [] { drop("IDTM"); }},
      {"year 1999", [] { put_u32("IDTM", 946684799u); }},
      {"year 2100", [] { put_u32("IDTM", 4102444800u); }},
      {"latitude off the chart", [] { put_s32("ILAT", 0x7FFFFFFF); }},
  };
  for (const Case& c : cases) {
    T_NMEA_vResetOutputForTest();
    fix();
    navigation();
    switches(1, 1, 1);
    // Runs after fix() and navigation(), which would otherwise write the good value back.
    c.spoil();
    std::vector<std::string> seen;
    for (int r = 0; r < 4; ++r) {
      for (const std::string& l : round_lines()) seen.push_back(l.substr(0, l.find('*') + 1));
    }
    for (const std::string& e : emptied) {
      EXPECT_NE(std::find(seen.begin(), seen.end(), e), seen.end()) << c.what << ": " << e;
    }
    EXPECT_NE(std::find(seen.begin(), seen.end(), "$INDPT,11.5,0.5*"), seen.end()) << c.what;
    EXPECT_NE(std::find(seen.begin(), seen.end(), "$INMTW,17.2,C*"), seen.end()) << c.what;
  }
  // The year bounds themselves are sent.
  for (const U32 t : {946684800u, 4102444799u}) {
    T_NMEA_vResetOutputForTest();
    fix();
    switches(1, 1, 0);
    put_u32("IDTM", t);
    const std::string gll = find(round_lines(), "GLL");
    EXPECT_NE(gll.find(",A*"), std::string::npos) << gll;
  }
  // Depth and temperature have their own validity.
  T_NMEA_vResetOutputForTest();
  switches(1, 0, 0);
  drop("IDEP");
  drop("ITMP");
  const std::vector<std::string> lines = round_lines();
  ASSERT_EQ(lines.size(), 2u);
  // Here the sum is written out. The two commas cancel, and I ^ N = 07 with D ^ P ^ T = 40 gives
  // 47.
  EXPECT_EQ(lines[0], "$INDPT,,*47");
  EXPECT_EQ(lines[1], checked("INMTW,,"));
}

TEST_F(NmeaOut, NoFixGll) {
  switches(1, 1, 0);
  EXPECT_EQ(find(round_lines(), "GLL"), "$INGLL,,,,,,V*16");
}

TEST_F(NmeaOut, NamesThatWouldBreakTheFieldsAreMended) {
  fix();
  navigation();
  switches(1, 1, 1);
  // Each comma, star, dollar sign, exclamation mark and non-ASCII byte is replaced by one space,
  // so the ten characters go out as ten: "A B C D E ".
  slot(2, "A,B*C$D!E\xE9", 50.55, -4.2);
  put_u32("IDWP", 2);
  const std::string rmb = next("RMB");
  ASSERT_FALSE(rmb.empty());
  EXPECT_NE(rmb.find(",HOME,A B C D E ,"), std::string::npos) << rmb;
  // The count shows that the comma in the name did not open an additional field.
  EXPECT_EQ(fields(rmb).size(), 14u);
}

TEST_F(NmeaOut, ASentenceThatDoesNotFitGoesOutEmpty) {
  fix();
  navigation();
  switches(1, 1, 1);
  // Numbers of this size print with dozens of digits, and two of them overflow the sentence. APB
  // must then go out in its empty form and not cut off in the middle of a field.
  put_float("IXTE", 3.0e38f);
  put_float("ITRK", 3.0e38f);
  const std::vector<std::string> lines = round_lines();
  const std::string apb = find(lines, "APB");
  EXPECT_EQ(apb.substr(0, apb.find('*') + 1), "$INAPB,A,V,,,,V,V,,,,,,,*");
  // The 2 stands for the CR LF that split_lines removed, the 1 for the terminator in the buffer.
  for (const std::string& l : lines) EXPECT_LE(l.size() + 2, NMEA_OUT_SENTENCE_BYTES - 1);
}

TEST_F(NmeaOut, TheBytesDoNotDependOnTheHostZone) {
  auto run = [&](const char* zone) {
    const test_support::ScopedZone host(zone);
    T_NMEA_vResetOutputForTest();
    fix();
    switches(1, 1, 0);
    std::string all;
    for (int r = 0; r < 4; ++r) all += round();
    return all;
  };
  const std::string utc = run("UTC");
  // Newfoundland is two and a half hours behind UTC in June, so a use of local time would change
  // both hour and minute: 12:34:56 would become 10:04:56.
  const std::string newfoundland = run("America/St_Johns");
  EXPECT_EQ(utc, newfoundland);
  // Equality alone would also hold for two outputs that are wrong in the same way, so the UTC time
  // is checked as well.
  EXPECT_NE(utc.find("$INGLL," + text_of(kOwn) + ",123456,A*"), std::string::npos);
}

// ---- Oracles: gpsd and pynmea2 read what the unit sends ----

bool have(const char* command) { return std::system(command) == 0; }

TEST_F(NmeaOut, GpsdReadsTheOutput) {
  if (!have("command -v gpsd >/dev/null 2>&1")) GTEST_SKIP() << "gpsd is not installed";
  fix();
  switches(1, 1, 0);
  std::vector<std::string> epochs;
  for (int s = 0; s < 8; ++s) {
    // Each round is one epoch, a second after the last, so the eight rounds go through the
    // rotating groups twice.
    put_u32("IDTM", kUtc + static_cast<U32>(s));
    epochs.push_back(round());
  }
  std::vector<test_support::GPSD_FIX> fixes;
  std::string why;
  ASSERT_TRUE(test_support::run_gpsd(epochs, &fixes, &why)) << why;
  // gpsd may report an epoch in pieces (a pseudo-terminal hands it over in
  // parts on a busy machine): the position sentences alone, without the date
  // (no time) or with the date of the epoch before (a time), with no course
  // and a speed of gpsd's own reckoning from the positions. Every report gives
  // the position; a report with a course holds the epoch's RMC and gives its
  // time, course and speed as well.
  int compared = 0;
  int whole = 0;
  for (const test_support::GPSD_FIX& f : fixes) {
    if (f.mode < 2 || std::isnan(f.lat)) continue;
    // Four decimals of a minute: within 1e-4 / 60 degrees.
    EXPECT_NEAR(f.lat, kOwn.lat, 1.7e-6);
    EXPECT_NEAR(f.lon, kOwn.lon, 1.7e-6);
    ++compared;
    if (f.time.empty() || std::isnan(f.track)) continue;
    const long long t = test_support::gpsd_time_seconds(f.time);
    EXPECT_GE(t, kUtc) << f.time;
    EXPECT_LT(t, kUtc + 8) << f.time;
    EXPECT_NEAR(f.track, 84.5, 0.05);
    // Speed goes out in knots with one decimal, so the tolerance is half of that last digit, both
    // turned into metres per second: 3.087 within 0.026.
    EXPECT_NEAR(f.speed, 6.0 * 1852.0 / 3600.0, 0.05 * 1852.0 / 3600.0);
    ++whole;
  }
  // Without these two counts the test would pass when the loop compared nothing.
  EXPECT_GT(compared, 0) << "gpsd reported no fix of the output";
  EXPECT_GT(whole, 0) << "gpsd reported no whole epoch of the output";
}

TEST_F(NmeaOut, Pynmea2ParsesEverySentence) {
  if (!have("/usr/bin/python3 -c 'import pynmea2' >/dev/null 2>&1")) GTEST_SKIP() << "python3-nmea2 is not installed";
  fix();
  navigation();
  switches(1, 1, 1);
  // A differential fix fills the age and station fields of GGA, which the script expects as 3.5
  // and 0042.
  put_u32("IPFI", 2);
  put_float("IDGA", 3.5f);
  put_u32("IDGS", 42);
  std::string all;
  for (int r = 0; r < 4; ++r) all += round();
  // mkdtemp writes the chosen name over the X characters, so this must be a writable array and not
  // a pointer to a literal.
  char dir[] = "/tmp/nmea_out_XXXXXX";
  ASSERT_NE(mkdtemp(dir), nullptr);
  const std::string in = std::string(dir) + "/out.nmea";
  const std::string script = std::string(dir) + "/check.py";
  // The unnamed stream closes at the end of the statement, so the file is complete before Python
  // opens it. Binary mode keeps the CR LF pairs that the script splits on.
  std::ofstream(in, std::ios::binary) << all;
  std::ofstream(script) << R"PY(
import sys, pynmea2
seen = {}
for line in open(sys.argv[1], newline='').read().split('\r\n'):
    if not line:
        continue
    m = pynmea2.parse(line, check=True)
    seen[m.sentence_type] = m
assert sorted(seen) == sorted(['APB','BWR','DPT','GGA','GLL','HDG','HDT','MTW','RMB','RMC','VTG','ZDA']), sorted(seen)
g = seen['GGA']
lat, lon = float(sys.argv[2]), float(sys.argv[3])
assert abs(g.latitude - lat) < 1.7e-6 and abs(g.longitude - lon) < 1.7e-6, (g.latitude, g.longitude)
assert g.gps_qual == 2 and g.num_sats == '07' and g.age_gps_data == '3.5' and g.ref_station_id == '0042', g
r = seen['RMC']
assert r.status == 'A' and float(r.spd_over_grnd) == 6.0 and float(r.true_course) == 84.5, r
assert r.datestamp.isoformat() == '2026-06-15' and r.timestamp.isoformat() == '12:34:56', r
z = seen['ZDA']
assert (z.day, z.month, z.year, z.local_zone, z.local_zone_minutes) == (15, 6, 2026, 0, 0), z
d = seen['DPT']
assert float(d.depth) == 11.5 and float(d.offset) == 0.5, d
assert float(seen['MTW'].temperature) == 17.2 and seen['MTW'].units == 'C'
a = seen['APB']
assert float(a.cross_track_err_mag) == 0.25 and a.dir_steer == 'L' and a.dest_waypoint_id == 'BUOY 7', a
b = seen['BWR']
assert float(b.range_next) == 3.5 and b.waypoint_name == 'BUOY 7' and float(b.true_track) == 32.5, b
m = seen['RMB']
assert m.status == 'A' and m.origin_waypoint_id == 'HOME' and m.dest_waypoint_id == 'BUOY 7', m
assert float(m.dest_range) == 3.5 and float(m.dest_velocity) == 5.0 and m.arrival_alarm == 'A', m
print('ok')
)PY";
  char where[64];
  std::snprintf(where, sizeof where, " %.9f %.9f", kOwn.lat, kOwn.lon);
  const std::string cmd = "/usr/bin/python3 " + script + " " + in + where + " > " + dir + "/result.txt 2>&1";
  const int rc = std::system(cmd.c_str());
  std::ifstream res(std::string(dir) + "/result.txt");
  const std::string text((std::istreambuf_iterator<char>(res)), std::istreambuf_iterator<char>());
  // EXPECT and not ASSERT, so the clean-up below runs after a failure too. The files go first
  // because rmdir removes only an empty directory.
  EXPECT_EQ(rc, 0) << text;
  std::remove(in.c_str());
  std::remove(script.c_str());
  std::remove((std::string(dir) + "/result.txt").c_str());
  rmdir(dir);
}

}  // namespace
