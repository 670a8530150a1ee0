// The sentence parser and the received position: sentences built with their
// fields, through T_NMEA_vParseSentence on port records of the task, read
// back from the database.
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <regex>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "navdata/magvar.h"
#include "navdata/u_convert.h"
#include "navdata/u_nav_geometry.h"
#include "nmea/t_nmea_parse.h"
#include "nmea/t_nmea_position.h"
#include "nmea_env.h"
#include "nmea/ais/t_nmea_ais.h"
#include "navdata/nv_math.h"
#include "runtime/h_memory.h"
#include "runtime/l_sema.h"
#include "runtime/lsvc_gen.h"
#include "runtime/svc_clock.h"
#include "support/scoped_zone.h"

namespace {

using nmea_test::g_seen;

constexpr double kKnot = 1852.0 / 3600.0;  // metres per second

// XORs the bytes as unsigned char, so the sum stays within 0xFF and two upper-case hex digits plus
// the NUL just fill out[3]. An empty body gives "00".
std::string xor_sum(const std::string& body) {
  unsigned s = 0;
  for (unsigned char c : body) s ^= c;
  char out[3];
  std::snprintf(out, sizeof out, "%02X", s);
  return out;
}

// Asks for presence only: the value, unit and time pointers are null. The parameter is an array of
// five chars, so a four-letter literal fits, while a plain const char* does not compile; loops
// over ids call the database directly.
bool has(const char (&id)[5]) { return H_DATABASE_bFetch(FOURCC(id), nullptr, nullptr, nullptr) != FALSE; }
// A missing item is reported through EXPECT, because ASSERT cannot be used in a function that
// returns a value. The caller therefore goes on with whatever v holds, and the odd start value
// makes that easy to spot in the failure text.
float f32(const char (&id)[5]) {
  float v = -12345.f;
  EXPECT_TRUE(H_DATABASE_bFetchFloat(FOURCC(id), &v, nullptr, nullptr)) << id;
  return v;
}
U32 u32(const char (&id)[5]) {
  U32 v = 0xDEADBEEF;
  EXPECT_TRUE(H_DATABASE_bFetchU32(FOURCC(id), &v, nullptr, nullptr)) << id;
  return v;
}
// The start value -1 could also be a real coordinate, so the EXPECT with the item's id is what
// tells a missing item from a stored one.
S32 s32(const char (&id)[5]) {
  S32 v = -1;
  EXPECT_TRUE(H_DATABASE_bFetchS32(FOURCC(id), &v, nullptr, nullptr)) << id;
  return v;
}
// Expected points go through the same nv_DegrToMeter conversion and come out as integers, which is
// why the tests can compare ILAT and ILON with EXPECT_EQ rather than with a tolerance. Latitude
// lands in y, longitude in x.
POINT mercator(double lat, double lon) {
  POSITION p{lat, lon};
  POINT pt{};
  EXPECT_TRUE(NV_bSucceeded(nv_DegrToMeter(&p, &pt)));
  return pt;
}
// Speed in knots that arrives as `internal` metres per second.
std::string knots_for(double internal) {
  // Six decimals keep the rounding below 3e-7 m/s, far under the tolerances used on ISOG. Example:
  // 0.26 m/s is 0.26 * 3600 / 1852, written as "0.505400".
  char s[32];
  std::snprintf(s, sizeof s, "%.6f", internal / kKnot);
  return s;
}

// Seen through the seams of the parser.
struct Calls {
  int menus = 0, dongle = 0, satellites = 0;
  BOOLEAN chart_view = FALSE;
};
// Global because the hook lambdas capture nothing and can reach the counts only this way. It
// outlives each test, so SetUp resets it.
Calls g_calls;

// Gives each test one internal and one external GPS port record. The external one has the higher
// write priority by default, which the tests of competing sources rely on. Tests call parse() for
// sentences and notice() for setting changes, then read the results from the database, the port
// record or g_seen.
class Parser : public nmea_test::NmeaFixture {
 protected:
  void SetUp() override {
    NmeaFixture::SetUp();
    U_CONVERT_vInitialiseConversionUtility();
    g_calls = Calls{};
    hooks_.table.setupAISMenuItems = [] { ++g_calls.menus; };
    hooks_.table.parseDongleSentence = [](char*, NMEA_PORT_INFO*) { ++g_calls.dongle; };
    hooks_.table.isMyChartView = [](LAYER_ID) { return g_calls.chart_view; };
    // Puts the edited table into force. A test that replaces a further entry afterwards has to
    // call install() again, as the GSV tests do.
    hooks_.install();
    in_ = T_NMEA_pInitPortInfo(ID_INTERNAL_GPS);
    ext_ = T_NMEA_pInitPortInfo(ID_EXTERNAL_GPS);
    // A fatal failure here keeps the test body from running, so the tests can use both ports
    // without checking them.
    ASSERT_NE(in_, nullptr);
    ASSERT_NE(ext_, nullptr);
  }
  // One sentence through the parser, with its checksum as the framing hands it.
  void parse(const std::string& body, NMEA_PORT_INFO* port, bool with_sum = true) {
    // Without the sum the text has no '*' at all, so the last field ends at the NUL instead.
    std::string text = with_sum ? body + "*" + xor_sum(body) : body;
    // The parser takes a char* it may move through or write to, so it gets a private, terminated
    // copy and the caller's string stays as it was.
    std::vector<char> buf(text.begin(), text.end());
    buf.push_back('\0');
    T_NMEA_vParseSentence(buf.data(), port);
  }
  // Plays the part of the database reporting a changed setting: the item's id and new value go
  // straight to the task's message handler, without a queue between. The message comes from
  // H_MEMORY_pvCalloc and is not freed here after the handler has had it.
  void notice(const char (&id)[5], U32 value) {
    auto* m = static_cast<MESSAGE_NEW_DATA*>(H_MEMORY_pvCalloc(1, sizeof(MESSAGE_NEW_DATA)));
    m->Header.Cmd = CMD_ID_NEW_DATA;
    m->FourCharId = FOURCC(id);
    m->dbValue.u32Val = value;
    T_NMEA_vHandleMessage(&m->Header);
  }
  NMEA_PORT_INFO* in_ = nullptr;
  NMEA_PORT_INFO* ext_ = nullptr;
};

// ---- Position fields ----

struct FieldCase {
  const char* what;
  // Starts at the latitude, as the cursor stands once the caller has stepped over the earlier
  // fields of a sentence.
  const char* fields;
  bool ok;
  // Decimal degrees, south and west negative. Not looked at when ok is false.
  double lat, lon;
};

// A position is accepted whole or not at all: one bad field among the four leaves the outputs and
// the database untouched. Both limits are inclusive, 80 degrees of latitude and 180 of longitude,
// and each field, the last one too, needs its comma.
TEST_F(Parser, PositionFieldsByTheirDigitsHemispheresAndBounds) {
  // Latitude is two degree digits then minutes, longitude three then minutes. 4916.4500,N is 49 +
  // 16.45 / 60 = 49.274167, and 12311.1200,W is -(123 + 11.12 / 60) = -123.185333. Just past the
  // limit, 8000.006 is 80 + 0.006 / 60 = 80.0001 and is refused.
  const FieldCase cases[] = {
      {"the worked example", "4916.4500,N,12311.1200,W,", true, 49.274166666666666, -123.18533333333333},
      {"south and east", "3351.000,S,15112.000,E,", true, -33.85, 151.2},
      {"whole minutes, no fraction", "4916,N,12311,W,", true, 49 + 16 / 60.0, -(123 + 11 / 60.0)},
      {"hemisphere X", "4916.4500,X,12311.1200,W,", false, 0, 0},
      {"hemisphere with more", "4916.4500,N,12311.1200,E.1,", false, 0, 0},
      {"hemisphere empty", "4916.4500,,12311.1200,E,", false, 0, 0},
      {"hemisphere of the longitude", "4916.4500,N,12311.1200,N,", false, 0, 0},
      {"a latitude of one digit", "4,N,12311.1200,W,", false, 0, 0},
      {"degrees without minutes", "49,N,12311.1200,W,", false, 0, 0},
      {"one minute digit", "491,N,12311.1200,W,", false, 0, 0},
      {"empty latitude", ",N,12311.1200,W,", false, 0, 0},
      {"empty longitude", "4916.45,N,,W,", false, 0, 0},
      {"two longitude degree digits", "4916.45,N,1231.12,W,", false, 0, 0},
      {"minutes 60", "4960.000,N,12311.1200,W,", false, 0, 0},
      {"minutes 59.999", "4959.999,N,12311.1200,W,", true, 49 + 59.999 / 60, -(123 + 11.12 / 60)},
      {"longitude minutes 60", "4916.45,N,12360.0,W,", false, 0, 0},
      {"a sign", "+4916.45,N,12311.1200,W,", false, 0, 0},
      {"a letter inside", "49a6.45,N,12311.1200,W,", false, 0, 0},
      {"trailing text", "4916.45x,N,12311.1200,W,", false, 0, 0},
      {"latitude 80 exactly", "8000.000,N,00000.000,E,", true, 80.0, 0.0},
      {"latitude 80.0001", "8000.006,N,00000.000,E,", false, 0, 0},
      {"latitude 79.9999", "7959.994,S,00000.000,E,", true, -(79 + 59.994 / 60), 0.0},
      {"latitude 80.5", "8030.000,N,00000.000,E,", false, 0, 0},
      {"longitude 180 exactly", "0000.000,N,18000.000,W,", true, 0.0, -180.0},
      {"longitude 180.0001", "0000.000,N,18000.006,W,", false, 0, 0},
      {"no comma after the last field", "4916.4500,N,12311.1200,W", false, 0, 0},
  };
  for (const FieldCase& c : cases) {
    // Emptied for each case, otherwise items of an accepted position would still be there when a
    // refused one is checked.
    H_DATABASE_vInit();
    std::vector<char> buf(c.fields, c.fields + std::strlen(c.fields) + 1);
    char* cur = buf.data();
    // 1234 is no possible latitude or longitude, so an output the parser left alone can be
    // recognised.
    double lat = 1234.0, lon = 1234.0;
    const BOOLEAN ok = T_NMEA_bParseLatLon(&cur, P_EXTERNAL_GPS, &lat, &lon);
    EXPECT_EQ(ok != FALSE, c.ok) << c.what;
    if (c.ok) {
      EXPECT_NEAR(lat, c.lat, 1e-9) << c.what;
      EXPECT_NEAR(lon, c.lon, 1e-9) << c.what;
      const POINT pt = mercator(c.lat, c.lon);
      EXPECT_EQ(s32("ILAT"), pt.y) << c.what;
      EXPECT_EQ(s32("ILON"), pt.x) << c.what;
      EXPECT_EQ(s32("SLAT"), pt.y) << c.what;
      EXPECT_EQ(s32("SLON"), pt.x) << c.what;
      // The cursor has passed all four fields and the final comma, which is where the caller goes
      // on reading.
      EXPECT_EQ(*cur, '\0') << c.what;
    } else {
      EXPECT_EQ(lat, 1234.0) << c.what;
      EXPECT_EQ(lon, 1234.0) << c.what;
      // Includes the items that depend on a date or a datum setting, so a refused position may not
      // leave even a derived value behind.
      for (const char* id : {"ILAT", "ILON", "SLAT", "SLON", "IMGV", "ILTD", "ILND", "IPOS"}) {
        EXPECT_FALSE(H_DATABASE_bFetch(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), nullptr, nullptr, nullptr))
            << c.what << " wrote " << id;
      }
    }
  }
}

// The magnetic variation IMGV needs a date but no datum setting. ILTD, ILND and IPOS appear only
// once SDTM exists, and its value 0 here shows that being present is enough.
TEST_F(Parser, DatumItemsOnlyWithADatumSetting) {
  const U32 when = 1749988800;  // 2025-06-15 12:00 UTC
  H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), when, P_NORMAL, D_DATETIME, nullptr, 4);
  char fields[] = "4916.4500,N,12311.1200,W,";
  char* cur = fields;
  // Null outputs are allowed: the caller may want only the database items.
  ASSERT_TRUE(T_NMEA_bParseLatLon(&cur, P_EXTERNAL_GPS, nullptr, nullptr));
  EXPECT_TRUE(has("ILAT"));
  EXPECT_NEAR(f32("IMGV"), dMagneticVariation(0.0, 49.274166666666666, -123.18533333333333, when), 1e-4);
  EXPECT_FALSE(has("ILTD"));
  EXPECT_FALSE(has("ILND"));
  EXPECT_FALSE(has("IPOS"));

  H_DATABASE_bUpdateEverythingU32(FOURCC("SDTM"), 0, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // A new buffer, because the first call left its cursor at the end of the old one.
  char again[] = "4916.4500,N,12311.1200,W,";
  cur = again;
  ASSERT_TRUE(T_NMEA_bParseLatLon(&cur, P_EXTERNAL_GPS, nullptr, nullptr));
  // These items are floats. Near 123 their spacing is about 7.6e-6, so 1e-5 is about as tight as
  // the check can be. IPOS holds doubles and is compared as such below.
  EXPECT_NEAR(f32("ILTD"), 49.274166666666666, 1e-5);
  EXPECT_NEAR(f32("ILND"), -123.18533333333333, 1e-5);
  void* p = nullptr;
  ASSERT_TRUE(H_DATABASE_bFetchVoidPointer(FOURCC("IPOS"), &p, nullptr, nullptr));
  const auto* pos = static_cast<const POSITION*>(p);
  EXPECT_DOUBLE_EQ(pos->lat, 49.274166666666666);
  EXPECT_DOUBLE_EQ(pos->lon, -123.18533333333333);
}

// ---- GGA ----

const std::string kGga = "GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4,M,46.9,M,2.5,0120";

// Follows one complete GGA through each item it feeds. The quality is kept twice, as IPFI and in
// the port's u32PFI, and the two have to agree.
TEST_F(Parser, GgaPublishesFixSatellitesAndAltitude) {
  parse(kGga, ext_);
  // 4807.038 is 48 degrees and 7.038 minutes; 01131.000 is 11 degrees and 31 minutes.
  const POINT pt = mercator(48 + 7.038 / 60, 11 + 31.0 / 60);
  EXPECT_EQ(s32("ILAT"), pt.y);
  EXPECT_EQ(s32("ILON"), pt.x);
  EXPECT_EQ(u32("IPFI"), 1u);
  EXPECT_EQ(ext_->u32PFI, 1u);
  EXPECT_EQ(u32("ISAN"), 8u);
  EXPECT_FLOAT_EQ(f32("IHDP"), 0.9f);
  EXPECT_FLOAT_EQ(f32("IALT"), static_cast<float>(dConvertToInternal(545.4, D_DEPTH, U_METRES)));
  EXPECT_FLOAT_EQ(f32("IDGA"), 2.5f);
  // The field "0120" is read as decimal 120; its leading zero does not make it octal, which would
  // give 80.
  EXPECT_EQ(u32("IDGS"), 120u);
  // A port of the type set by T_NMEA_pInitPortInfo gets no position error;
  // GgaOfALegacyReceiverGivesThePositionError shows the type that does.
  EXPECT_FALSE(has("IEPE"));
  EXPECT_EQ(g_seen.detected, 1);
  // Written with the port's priority: a weaker source is refused while it lasts.
  EXPECT_TRUE(H_DATABASE_bUpdateValueU32(FOURCC("IPFI"), 5, P_INTERNAL_GPS));
  // Without '*' the station id reads 0.
  parse(kGga, ext_, false);
  EXPECT_EQ(u32("IDGS"), 0u);
}

// UGPS is a flag rather than the quality: it reads 1 both for the first position fix and for the
// change to quality 2.
TEST_F(Parser, GgaChangeNoticeOnlyWhenTheQualityChanges) {
  parse(kGga, ext_);
  EXPECT_EQ(u32("UGPS"), 1u);
  // Removed so that its absence after an identical sentence proves that no second notice was
  // written.
  H_DATABASE_vDeleteEntry(FOURCC("UGPS"));
  parse(kGga, ext_);
  EXPECT_FALSE(has("UGPS"));
  std::string dgps = kGga;
  dgps.replace(dgps.find(",1,08,"), 6, ",2,08,");
  parse(dgps, ext_);
  EXPECT_EQ(u32("UGPS"), 1u);
  EXPECT_EQ(u32("IPFI"), 2u);
}

// A count of 0 is replaced by 12 only when the quality says there is a fix. With quality 0 the
// zero stands, and a real count such as 5 passes through unchanged.
TEST_F(Parser, GgaSatellitesZeroWithAFixReadsTwelve) {
  struct {
    const char* quality_and_count;
    U32 expect;
  } cases[] = {{",1,00,", 12}, {",1,0,", 12}, {",0,00,", 0}, {",1,05,", 5}};
  for (const auto& c : cases) {
    std::string s = kGga;
    // The six characters ",1,08," cover quality and count together; the replacement may be
    // shorter, since the fields are found by their commas.
    s.replace(s.find(",1,08,"), 6, c.quality_and_count);
    parse(s, ext_);
    EXPECT_EQ(u32("ISAN"), c.expect) << c.quality_and_count;
  }
}

// When the position cannot be read, the quality becomes 0 and ILAT and ILON are filled from the
// saved SLAT and SLON. The saved pair itself must survive.
TEST_F(Parser, GgaWithoutAPositionFallsBackToTheSavedOne) {
  const POINT saved = mercator(10.0, 20.0);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SLAT"), saved.y, P_NORMAL, D_POSITION_LAT_MM, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("SLON"), saved.x, P_NORMAL, D_POSITION_LON_MM, nullptr, DB_NEVER_EXPIRES);
  // Values that are neither the saved position nor one from a sentence, written without an owner
  // so that the port is free to replace them.
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), 5, P_UNOWNED, D_POSITION_LAT_MM, nullptr, 4);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), 6, P_UNOWNED, D_POSITION_LON_MM, nullptr, 4);
  ext_->u32PFI = 1;
  // The first body has no position fields; the second has one of 81 degrees, past the limit of 80.
  // Its quality field says 1, yet IPFI must read 0, so a bad position overrules the quality sent.
  for (const char* body : {"GPGGA,123519,,,,,0,00,99.9,,,,,,", "GPGGA,123519,8100.000,N,01131.000,E,1,08,0.9,5,M,4,M,,"}) {
    // The port owns the items after the first body. Without giving them up, the write of 5 at the
    // lowest priority could be refused, and the second body would be checked against a latitude
    // that was already right.
    H_DATABASE_vRelinquishOwnership(FOURCC("ILAT"));
    H_DATABASE_vRelinquishOwnership(FOURCC("ILON"));
    H_DATABASE_bUpdateValueS32(FOURCC("ILAT"), 5, P_UNOWNED);
    parse(body, ext_);
    EXPECT_EQ(u32("IPFI"), 0u) << body;
    EXPECT_EQ(ext_->u32PFI, 0u) << body;
    EXPECT_EQ(s32("ILAT"), saved.y) << body;
    EXPECT_EQ(s32("ILON"), saved.x) << body;
    EXPECT_EQ(s32("SLAT"), saved.y) << body;
    // Decoding ends at the bad position, so the satellite count after it is not published, not
    // even the 08 of the second body.
    EXPECT_FALSE(has("ISAN")) << body;
  }
  // Both sentences still count as data from the port although neither gave a position.
  EXPECT_EQ(g_seen.detected, 2);
}

TEST_F(Parser, GgaMissingCommaEndsDecodingEarlierItemsStay) {
  // The count 08 is followed by '*' instead of a comma, so it is not taken, while the quality
  // before it already is. In the second sentence the same happens one step later: 0.9 has its
  // comma, 545.4 does not.
  parse("GPGGA,123519,4807.038,N,01131.000,E,1,08", ext_);
  EXPECT_EQ(u32("IPFI"), 1u);
  EXPECT_FALSE(has("ISAN"));
  EXPECT_FALSE(has("IHDP"));
  EXPECT_EQ(g_seen.detected, 1);
  parse("GPGGA,123519,4807.038,N,01131.000,E,1,08,0.9,545.4", ext_);
  EXPECT_EQ(u32("ISAN"), 8u);
  EXPECT_FLOAT_EQ(f32("IHDP"), 0.9f);
  EXPECT_FALSE(has("IALT"));
}

// For this receiver type the error is the HDOP times 5.3, here 0.9 * 5.3 = 4.77, written to IEPE
// and kept on the port.
TEST_F(Parser, GgaOfALegacyReceiverGivesThePositionError) {
  ext_->eGPSType = GPS_TYPE_LEGACY;
  parse(kGga, ext_);
  EXPECT_FLOAT_EQ(f32("IEPE"), 0.9f * 5.3f);
  EXPECT_FLOAT_EQ(ext_->fPositionError, 0.9f * 5.3f);
}

// ---- RMC ----

std::string rmc(const std::string& time, char status, const std::string& pos, const std::string& knots,
                const std::string& course, const std::string& date) {
  // pos brings its four fields with the commas between them but none at the end. An empty course
  // leaves an empty field, not a missing one, so the date stays in its place.
  return "GPRMC," + time + "," + status + "," + pos + "," + knots + "," + course + "," + date + ",003.1,W";
}
// kPosA and kPosB lie 0.1 minute of latitude apart, roughly 185 m. Alternating them makes each
// sentence look like movement; repeating one looks like a boat at rest.
const std::string kPosA = "4807.038,N,01131.000,E";
const std::string kPosB = "4807.138,N,01131.000,E";

// Status V stops decoding before speed, course, time and position, although all fields are filled
// in. The sentence still marks the port as alive.
TEST_F(Parser, RmcVoidWritesNothingButCountsAsData) {
  parse(rmc("123519", 'V', kPosA, "022.4", "084.4", "150625"), ext_);
  for (const char* id : {"ISOG", "IHDG", "IDTM", "ITME", "ILAT"}) {
    EXPECT_FALSE(H_DATABASE_bFetch(MAKE_FOURCHARID(id[0], id[1], id[2], id[3]), nullptr, nullptr, nullptr)) << id;
  }
  EXPECT_EQ(g_seen.detected, 1);
  EXPECT_TRUE(ext_->bSentenceReceived);
}

// With no course in the sentence, the internal port turns on bCalculateCOG and stores SCCG as
// TRUE, provided the speed is high enough. The limit lies between 0.24 and 0.26 m/s.
TEST_F(Parser, RmcEmptyCourseOnTheInternalPortSwitchesToVelocityCourse) {
  struct {
    double internal;
    bool switches;
  } cases[] = {{0.24, false}, {0.26, true}, {0.5, true}};
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    // The flag lives on the port record, which H_DATABASE_vInit does not touch, so it is cleared
    // separately for each case.
    in_->bCalculateCOG = FALSE;
    parse(rmc("123519", 'A', kPosA, knots_for(c.internal), "", "150625"), in_);
    EXPECT_EQ(in_->bCalculateCOG != FALSE, c.switches) << c.internal;
    BOOLEAN sccg = FALSE;
    // A missing SCCG and one stored as FALSE both count as not switched.
    EXPECT_EQ(H_DATABASE_bFetchBoolean(FOURCC("SCCG"), &sccg, nullptr, nullptr) != FALSE && sccg != FALSE, c.switches)
        << c.internal;
  }
  // Not on the external port.
  H_DATABASE_vInit();
  ext_->bCalculateCOG = FALSE;
  parse(rmc("123519", 'A', kPosA, knots_for(0.5), "", "150625"), ext_);
  EXPECT_FALSE(ext_->bCalculateCOG);
  EXPECT_FALSE(has("SCCG"));
}

TEST_F(Parser, RmcSpeedRisesOverTheFirstTenSamples) {
  const double v = 10 * kKnot;
  for (int k = 1; k <= 12; ++k) {
    parse(rmc("123519", 'A', k % 2 ? kPosA : kPosB, "10.0", "45.0", "150625"), ext_);
    EXPECT_NEAR(f32("ISOG"), v * std::min(k, 10) / 10.0, 1e-4) << k;
  }
}

TEST_F(Parser, RmcAtOnePositionGivesAZeroSampleAndThePreviousCourse) {
  parse(rmc("123519", 'A', kPosA, "10.0", "45.0", "150625"), ext_);
  EXPECT_FLOAT_EQ(f32("IHDG"), 45.f);
  // Same position, 0.05 m/s and another course: a 0 sample, the course kept.
  parse(rmc("123520", 'A', kPosA, knots_for(0.05), "90.0", "150625"), ext_);
  // Still 5.144 / 10 = 0.5144. Had 0.05 gone in as a sample, the result would be 0.5194, well
  // outside the tolerance.
  EXPECT_NEAR(f32("ISOG"), 10 * kKnot / 10, 1e-5);
  EXPECT_FLOAT_EQ(f32("IHDG"), 45.f);
  // At one position a speed above 0.09 stays a sample.
  parse(rmc("123521", 'A', kPosA, knots_for(0.5), "90.0", "150625"), ext_);
  EXPECT_NEAR(f32("ISOG"), (10 * kKnot + 0.5) / 10, 1e-5);
  // A new position takes the new course.
  parse(rmc("123522", 'A', kPosB, "10.0", "90.0", "150625"), ext_);
  EXPECT_FLOAT_EQ(f32("IHDG"), 90.f);
}

// The course replaces the heading only above a minimum speed, so that the chart does not turn at
// rest. The limit lies between 0.115 and 0.125 m/s on the internal port and between 0.085 and
// 0.095 on the external one.
TEST_F(Parser, RmcHeadingThresholdsKeepTheHeadingAtRest) {
  // u-blox receivers are not averaged: the thresholds meet the speed as sent.
  struct {
    bool internal_port;
    double internal;
    bool follows;
  } cases[] = {{true, 0.115, false}, {true, 0.125, true}, {false, 0.085, false}, {false, 0.095, true}};
  for (const auto& c : cases) {
    H_DATABASE_vInit();
    NMEA_PORT_INFO* port = c.internal_port ? in_ : ext_;
    port->eGPSType = GPS_TYPE_UBLOX;
    // A heading from before the sentence, written without an owner so that either port could
    // replace it. If it is still 123 afterwards, the course was held back and not merely refused.
    H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 123.f, P_UNOWNED, D_HEADING, nullptr, 4);
    parse(rmc("123519", 'A', kPosA, knots_for(c.internal), "200.0", "150625"), port);
    EXPECT_FLOAT_EQ(f32("IHDG"), c.follows ? 200.f : 123.f) << port->eSourceID << " " << c.internal;
    EXPECT_NEAR(f32("ISOG"), c.internal, 1e-5);
  }
  // Averaged: a boat at rest on the internal port keeps the heading as well.
  H_DATABASE_vInit();
  // 1.0 m/s as sent is far above the limit, so the kept heading shows that the averaged speed, 0.1
  // m/s, is what gets compared here.
  in_->eGPSType = GPS_TYPE_LEGACY;
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 77.f, P_UNOWNED, D_HEADING, nullptr, 4);
  parse(rmc("123519", 'A', kPosA, knots_for(1.0), "200.0", "150625"), in_);
  EXPECT_FLOAT_EQ(f32("IHDG"), 77.f);  // the first sample averages to 0.1
}

// IDTM and ITME follow each valid sentence, but the application clock moves only when it is at
// least 3600 s off. The distance is taken from the clock itself, which still stands at 12:00:00
// after the 12:59:59 sentence, so 13:00:00 is exactly one hour away and sets it.
TEST_F(Parser, RmcDateSetsTheApplicationClockOnlyBeyondAnHour) {
  const S64 t = 1749988800;  // 2025-06-15 12:00:00 UTC
  parse(rmc("120000", 'A', kPosA, "1.0", "10.0", "150625"), ext_);
  EXPECT_EQ(u32("IDTM"), static_cast<U32>(t));
  EXPECT_EQ(u32("ITME"), static_cast<U32>(t));
  EXPECT_EQ(svc_clock::wall_seconds(), t);
  // 59 min 59 s later: not set.
  parse(rmc("125959", 'A', kPosA, "1.0", "10.0", "150625"), ext_);
  EXPECT_EQ(u32("IDTM"), static_cast<U32>(t + 3599));
  EXPECT_EQ(svc_clock::wall_seconds(), t);
  // One hour: set.
  parse(rmc("130000", 'A', kPosA, "1.0", "10.0", "150625"), ext_);
  EXPECT_EQ(svc_clock::wall_seconds(), t + 3600);
  // Malformed times and dates write nothing.
  for (const auto& [time, date] : std::vector<std::pair<std::string, std::string>>{
           {"12000", "150625"}, {"120000", "15062"}, {"12a000", "150625"}, {"120000", "320625"},
           {"120000", "151325"}, {"250000", "150625"}}) {
    // Cleared so that the time of an earlier valid sentence cannot pass for a result. The cases
    // are a time and a date one digit short, a letter in the time, day 32, month 13 and hour 25.
    H_DATABASE_vDeleteEntry(FOURCC("IDTM"));
    parse(rmc(time, 'A', kPosA, "1.0", "10.0", date), ext_);
    EXPECT_FALSE(has("IDTM")) << time << " " << date;
  }
}

// Kathmandu is 5 h 45 min ahead of UTC. If the fields were converted as local time, the result
// would be 20700 s too small, 1749968100 instead of 1749988800.
TEST_F(Parser, RmcTimeIsUtcWhateverTheHostZone) {
  for (const char* zone : {"UTC", "Asia/Kathmandu"}) {
    // Holds the zone for one pass of the loop, so it has to be a named object that lives until the
    // end of the body.
    const test_support::ScopedZone host(zone);
    H_DATABASE_vDeleteEntry(FOURCC("IDTM"));
    parse(rmc("120000", 'A', kPosA, "1.0", "10.0", "150625"), ext_);
    EXPECT_EQ(u32("IDTM"), 1749988800u) << zone;
  }
}

TEST_F(Parser, RmcDateWakesTheChartView) {
  parse(rmc("120000", 'A', kPosA, "1.0", "10.0", "150625"), ext_);
  // Zero ticks means the semaphore is only polled. This wait also takes the signal, so the poll
  // further down sees only what the second sentence did.
  EXPECT_NE(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0), 0);
  // With the seam answering TRUE for the chart view, the date no longer signals SEMA_VIEW_UPDATE.
  g_calls.chart_view = TRUE;
  parse(rmc("120001", 'A', kPosA, "1.0", "10.0", "150625"), ext_);
  EXPECT_EQ(L_SEMA_WaitTicks(SEMA_VIEW_UPDATE, 0), 0);
}

// The sources send positions almost a degree of latitude apart, so ILAT alone tells whose value is
// stored.
TEST_F(Parser, CompetingSourcesTheStrongerHoldsTheWeakerTakesOverAfterFourSeconds) {
  const std::string ext_pos = "4807.038,N,01131.000,E";
  const std::string in_pos = "4900.000,N,01200.000,E";
  const POINT ext_pt = mercator(48 + 7.038 / 60, 11 + 31.0 / 60);
  const POINT in_pt = mercator(49.0, 12.0);
  parse(rmc("120000", 'A', ext_pos, "1.0", "10.0", "150625"), ext_);
  parse(rmc("120000", 'A', in_pos, "1.0", "10.0", "150625"), in_);
  EXPECT_EQ(s32("ILAT"), ext_pt.y);
  EXPECT_EQ(s32("ILON"), ext_pt.x);
  // 3.9 s after the external position the internal one is still refused; 200 ms later, at 4.1 s,
  // it is accepted. The refused attempts in between do not prolong the hold.
  svc_clock::advance_ms(3900);
  parse(rmc("120004", 'A', in_pos, "1.0", "10.0", "150625"), in_);
  EXPECT_EQ(s32("ILAT"), ext_pt.y);
  svc_clock::advance_ms(200);
  parse(rmc("120004", 'A', in_pos, "1.0", "10.0", "150625"), in_);
  EXPECT_EQ(s32("ILAT"), in_pt.y);
  EXPECT_EQ(s32("ILON"), in_pt.x);
  // The user's choice of the internal receiver lets it win at once.
  parse(rmc("120005", 'A', ext_pos, "1.0", "10.0", "150625"), ext_);
  EXPECT_EQ(s32("ILAT"), ext_pt.y);
  // SGPP changes the priority the port writes with. The clock is not advanced before the next
  // sentence, so the internal position wins through that priority and not because the external one
  // has run out.
  notice("SGPP", ID_INTERNAL_GPS);
  EXPECT_EQ(in_->GPSWritePriority, static_cast<U32>(P_SELECTED_GPS_OVERRIDE));
  parse(rmc("120005", 'A', in_pos, "1.0", "10.0", "150625"), in_);
  EXPECT_EQ(s32("ILAT"), in_pt.y);
}

// CGPS names the port as the current source. Its averaged speed is then published with the second,
// fourth and so on of its sentences.
TEST_F(Parser, RmcSpeedOfTheCurrentSourceEverySecondSample) {
  H_DATABASE_bUpdateEverythingU32(FOURCC("CGPS"), ID_EXTERNAL_GPS, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  std::vector<bool> written;
  for (int k = 1; k <= 4; ++k) {
    // Deleted before each sentence, since otherwise the item left by the previous one would look
    // like a new write.
    H_DATABASE_vDeleteEntry(FOURCC("ISOG"));
    parse(rmc("120000", 'A', k % 2 ? kPosA : kPosB, "10.0", "10.0", "150625"), ext_);
    written.push_back(has("ISOG"));
  }
  EXPECT_EQ(written, (std::vector<bool>{false, true, false, true}));
  // A u-blox port writes every sample.
  ext_->eGPSType = GPS_TYPE_UBLOX;
  // This is the fifth sentence, which the alternation would leave out, so finding ISOG shows that
  // the u-blox type bypasses it.
  H_DATABASE_vDeleteEntry(FOURCC("ISOG"));
  parse(rmc("120000", 'A', kPosA, "10.0", "10.0", "150625"), ext_);
  EXPECT_TRUE(has("ISOG"));
}

// ---- Heading sensor ----

std::string hdg(double heading) {
  // One decimal and zero deviation and variation, so the headings alone decide what IHDC shows.
  char s[64];
  std::snprintf(s, sizeof s, "HCHDG,%.1f,0.0,E,0.0,E", heading);
  return s;
}
// Shortest way round between two headings, from 0 to 180 degrees. For 350 and 10: 340 + 540 = 880,
// modulo 360 is 160, minus 180 is -20, so 20. Adding 540 keeps the remainder from going negative
// for headings within 0 to 360.
double circle_distance(double a, double b) {
  const double d = std::fabs(std::fmod(a - b + 540.0, 360.0) - 180.0);
  return d;
}

// The offset SCHO is added first and wrapped: 350 + 20 = 370, which is 10. The variation then
// gives IHDC, west subtracted. The deviation is only recorded: 10 - 3 = 7 leaves its 1.5 out.
TEST_F(Parser, HdgOffsetVariationAndEverySecondSmoothedValue) {
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCHO"), 20, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  parse("HCHDG,350.0,1.5,W,3.0,W", ext_);
  EXPECT_FLOAT_EQ(f32("IHDM"), 10.f);
  EXPECT_FLOAT_EQ(T_NMEA_fMagDeviation(), 1.5f);
  EXPECT_EQ(T_NMEA_cMagDevDirection(), 'W');
  EXPECT_FLOAT_EQ(f32("IHDC"), 7.f);  // 10 − 3 west
  H_DATABASE_vDeleteEntry(FOURCC("IHDC"));
  parse("HCHDG,350.0,1.5,W,3.0,E", ext_);
  EXPECT_FALSE(has("IHDC"));  // the second: not published
  parse("HCHDG,350.0,1.5,W,3.0,E", ext_);
  EXPECT_TRUE(has("IHDC"));
  // A wrong direction stops after the magnetic heading.
  H_DATABASE_vDeleteEntry(FOURCC("IHDC"));
  H_DATABASE_vDeleteEntry(FOURCC("IHDM"));
  // Two bad sentences in a row, one for each direction field, so the missing IHDC cannot be put
  // down to every second value being left out. IHDM is still written, 100 + 20 = 120.
  parse("HCHDG,100.0,1.5,X,3.0,E", ext_);
  parse("HCHDG,100.0,1.5,E,3.0,X", ext_);
  EXPECT_FLOAT_EQ(f32("IHDM"), 120.f);
  EXPECT_FALSE(has("IHDC"));
}

// Guards against averaging headings as plain numbers: 358, 359, 1 and 2 would give 720 / 4 = 180,
// due south for a boat heading north.
TEST_F(Parser, HeadingsCrossingNorthAverageNearNorth) {
  // From the start: 358, 359, 1, 2, ...
  std::vector<double> seq = {358, 359, 1, 2, 3, 4, 5, 6, 7, 8, 9};
  for (double h : seq) {
    H_DATABASE_vDeleteEntry(FOURCC("IHDC"));
    parse(hdg(h), ext_);
    if (has("IHDC")) {
      EXPECT_LT(circle_distance(f32("IHDC"), 0.0), 12.0) << h;
    }
  }
  // After the slots are full: 350 → 10 → 350, every published value follows.
  T_NMEA_vResetParserForTest();
  // Fills the smoothing slots with one heading, so that the sweep starts from a settled average
  // and not from a partly filled one.
  for (int i = 0; i < 5; ++i) parse(hdg(340), ext_);
  std::vector<double> sweep;
  // Climbs in steps of 2 from 340 through north to 20, then falls back to 330. Counting to 380 and
  // taking the remainder keeps the loop simple while the sentences carry 0 to 358.
  for (int h = 340; h <= 380; h += 2) sweep.push_back(h % 360);
  for (int h = 380; h >= 330; h -= 2) sweep.push_back(h % 360);
  for (double h : sweep) {
    H_DATABASE_vDeleteEntry(FOURCC("IHDC"));
    parse(hdg(h), ext_);
    if (has("IHDC")) {
      // Smoothing lags behind the turn, so within 10 degrees is accepted. The next check rules out
      // a mean that has flipped towards south.
      EXPECT_LT(circle_distance(f32("IHDC"), h), 10.0) << h;
      EXPECT_GT(circle_distance(f32("IHDC"), 180.0), 150.0) << h;
    }
  }
}

TEST_F(Parser, HdtHdmAndRateOfTurn) {
  // Set so that an offset wrongly applied to HDM would show, as 120.5 instead of 100.5.
  H_DATABASE_bUpdateEverythingS32(FOURCC("SCHO"), 20, P_NORMAL, D_SIGNED32, nullptr, DB_NEVER_EXPIRES);
  parse("HEHDT,274.1,T", ext_);
  EXPECT_FLOAT_EQ(f32("IHDT"), 274.1f);
  parse("HCHDM,100.5,M", ext_);
  EXPECT_FLOAT_EQ(f32("IHDM"), 100.5f);  // no offset
  parse("HEHDT,11.0", ext_);             // no comma after the field
  EXPECT_FLOAT_EQ(f32("IHDT"), 274.1f);
  parse("TIROT,-3.5,A", ext_);
  EXPECT_FLOAT_EQ(f32("IROT"), -3.5f);
  // Status V marks the rate as not valid, so the value from the sentence before remains.
  parse("TIROT,7.0,V", ext_);
  EXPECT_FLOAT_EQ(f32("IROT"), -3.5f);
}

// ---- Satellites ----

TEST_F(Parser, GsaFillsTheSatellitesInUse) {
  // In a GPGSA each of the twelve fields keeps its own slot, and an empty one is stored as 0 in
  // the middle of the list.
  parse("GPGSA,A,3,04,05,,09,12,,,24,,,,,2.5,1.3,2.1", ext_);
  EXPECT_EQ(u32("IGSM"), 3u);
  ASSERT_NE(ext_->pnSatsInUse, nullptr);
  const std::vector<int> want = {4, 5, 0, 9, 12, 0, 0, 24, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<int>(ext_->pnSatsInUse, ext_->pnSatsInUse + 12), want);
}

// Unlike GPGSA, the numbers of successive GNGSA sentences are packed without gaps: 3 from the
// first and 2 from the second fill slots 0 to 4. Only the sentence that starts a list publishes
// IGSM.
TEST_F(Parser, GngsaListsFollowOneAnotherAndRestartWithTheNextFix) {
  parse("GNGSA,A,3,01,02,03,,,,,,,,,,1.5,0.9,1.2", ext_);
  EXPECT_EQ(u32("IGSM"), 3u);
  H_DATABASE_vDeleteEntry(FOURCC("IGSM"));
  parse("GNGSA,A,2,65,66,,,,,,,,,,,1.5,0.9,1.2", ext_);
  EXPECT_FALSE(has("IGSM"));
  std::vector<int> want = {1, 2, 3, 65, 66, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<int>(ext_->pnSatsInUse, ext_->pnSatsInUse + 12), want);
  // A full list: a further GNGSA writes nothing.
  parse("GNGSA,A,3,10,11,12,13,14,15,16,,,,,,1.5,0.9,1.2", ext_);
  parse("GNGSA,A,3,99,98,,,,,,,,,,,1.5,0.9,1.2", ext_);
  want = {1, 2, 3, 65, 66, 10, 11, 12, 13, 14, 15, 16};
  EXPECT_EQ(std::vector<int>(ext_->pnSatsInUse, ext_->pnSatsInUse + 12), want);
  // The next fix's position restarts the list at slot 0 and publishes the mode.
  parse(kGga, ext_);
  parse("GNGSA,A,2,07,,,,,,,,,,,,1.5,0.9,1.2", ext_);
  EXPECT_EQ(u32("IGSM"), 2u);
  want = {7, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<int>(ext_->pnSatsInUse, ext_->pnSatsInUse + 12), want);
}

struct SatCall {
  int channel;
  BOOLEAN glonass;
  // The text the default hook stepped over, which shows where each satellite block began and
  // ended.
  std::string fields;
};
std::vector<SatCall> g_sat_calls;

TEST_F(Parser, GsvHandsBlocksOnAndClearsUnusedSlots) {
  g_sat_calls.clear();
  hooks_.table.parseSatelliteDetails = [](char** pp, int channel, NMEA_PORT_INFO* port, BOOLEAN glonass) {
    char* before = *pp;
    // The default must still run, because it moves the cursor to the next block and the parser
    // reads on from there.
    NMEA_defaultHooks().parseSatelliteDetails(pp, channel, port, glonass);
    g_sat_calls.push_back({channel, glonass, std::string(before, static_cast<size_t>(*pp - before))});
  };
  hooks_.install();
  // 77 in all twenty slots makes a later 0 a sure sign of clearing. The default hook stores
  // nothing, so slots that received a block keep 77 as well.
  for (int slot = 1; slot <= 20; ++slot) {
    H_DATABASE_bUpdateEverythingU32(T_NMEA_fcidSatelliteItem(FALSE, slot), 77, P_UNOWNED, D_SAT_DATA, nullptr, 4);
  }
  parse("GPGSV,2,1,07,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45", ext_);
  ASSERT_EQ(g_sat_calls.size(), 4u);
  EXPECT_EQ(g_sat_calls[0].channel, 1);
  EXPECT_EQ(g_sat_calls[0].fields, "01,40,083,46,");
  EXPECT_EQ(g_sat_calls[3].channel, 4);
  EXPECT_EQ(g_sat_calls[3].fields, "14,22,228,45");
  U32 v = 0;
  ASSERT_TRUE(H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteItem(FALSE, 9), &v, nullptr, nullptr));
  EXPECT_EQ(v, 77u);  // not the last sentence: nothing cleared
  // The channel number goes on from the sentence number: sentence 2 starts at 5. Its three blocks
  // bring the total to seven calls.
  parse("GPGSV,2,2,07,15,10,111,30,16,05,222,20,17,50,010,44", ext_);
  ASSERT_EQ(g_sat_calls.size(), 7u);
  EXPECT_EQ(g_sat_calls[4].channel, 5);
  EXPECT_EQ(g_sat_calls[6].channel, 7);
  for (int slot = 1; slot <= 20; ++slot) {
    ASSERT_TRUE(H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteItem(FALSE, slot), &v, nullptr, nullptr));
    // Being the last sentence, it clears what lies beyond the slots of its two sentences, 2 * 4 =
    // 8. Slot 8 had no satellite but belongs to that range and is not cleared.
    EXPECT_EQ(v, slot <= 8 ? 77u : 0u) << slot;
  }
  // GLONASS uses its own set.
  parse("GLGSV,1,1,01,65,40,083,46", ext_);
  EXPECT_EQ(g_sat_calls.back().glonass, TRUE);
  ASSERT_TRUE(H_DATABASE_bFetchU32(T_NMEA_fcidSatelliteItem(TRUE, 5), &v, nullptr, nullptr));
  EXPECT_EQ(v, 0u);
  // The third letter selects the set, A or B. The last one is the slot: 1 is '1' and 20 is 'K',
  // which fits digits up to 9 followed by letters from A for 10.
  EXPECT_EQ(T_NMEA_fcidSatelliteItem(FALSE, 1), FOURCC("ISA1"));
  EXPECT_EQ(T_NMEA_fcidSatelliteItem(TRUE, 20), FOURCC("ISBK"));
}

TEST_F(Parser, GsvOfAWeakerSourceWaitsThreeSeconds) {
  // Static so that the lambda can count without a capture; set to 0 separately because it keeps
  // its value if the test is run again in one process.
  static int calls = 0;
  calls = 0;
  hooks_.table.parseSatelliteDetails = [](char** pp, int c, NMEA_PORT_INFO* p, BOOLEAN g) {
    ++calls;
    NMEA_defaultHooks().parseSatelliteDetails(pp, c, p, g);
  };
  hooks_.install();
  // Sentence 1 of 3, so no slots are cleared and one block means one call of the hook.
  const std::string gsv = "GPGSV,3,1,09,01,40,083,46";
  parse(gsv, ext_);
  EXPECT_EQ(calls, 1);
  svc_clock::advance_ms(3000);
  parse(gsv, in_);
  EXPECT_EQ(calls, 1);  // ignored at 3000 ms ...
  EXPECT_EQ(g_seen.detected, 2);  // ... yet data from the port
  svc_clock::advance_ms(1);
  parse(gsv, in_);
  EXPECT_EQ(calls, 2);  // taken after 3000 ms
  // No time passes before this sentence: the wait applies only to a source weaker than the last
  // one.
  parse(gsv, ext_);     // a stronger source at once
  EXPECT_EQ(calls, 3);
}

// ---- Dispatch ----

TEST_F(Parser, AisSentencesSetUpTheMenusOnceAndGoToTheDecoder) {
  // A class A position report of MMSI 244670316 at 51.8948 N, 4.3793 E.
  const std::string vdm = "AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0";
  // The first AIS sentence of the session sets up the menus and marks its port as an AIS channel.
  // Both happen once, which is why the same sentence on the other port later changes neither.
  parse(vdm, ext_);
  EXPECT_EQ(g_calls.menus, 1);
  EXPECT_TRUE(ext_->bChannelIsAIS);
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 0u);  // tracking off
  EXPECT_EQ(g_seen.detected, 0);                  // an AIS channel
  // On a port not marked as AIS a VDM counts as data.
  parse(vdm, in_);
  EXPECT_EQ(g_calls.menus, 1);
  EXPECT_FALSE(in_->bChannelIsAIS);
  EXPECT_EQ(g_seen.detected, 1);
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 0u);
  // Tracking on: decoded into the pool with the time, and the collision
  // values computed (own speed 0: TCPA 0, CPA the present distance).
  H_DATABASE_bUpdateEverythingBoolean(FOURCC("SAIS"), TRUE, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), 1749988800u, P_NORMAL, D_DATETIME, nullptr, 4);
  const POSITION own{51.9, 4.38};
  POINT mm{};
  // The database keeps the own position in chart metres, so the degrees have to be converted
  // before they are stored.
  ASSERT_EQ(nv_DegrToMeter(&own, &mm), NV_OK);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILAT"), mm.y, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingS32(FOURCC("ILON"), mm.x, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("ISOG"), 0.f, P_NORMAL, D_SPEED, nullptr, DB_NEVER_EXPIRES);
  H_DATABASE_bUpdateEverythingFloat(FOURCC("IHDG"), 0.f, P_NORMAL, D_UNKNOWN, nullptr, DB_NEVER_EXPIRES);
  // The same sentence as before; only the SAIS setting makes it create a target now.
  parse(vdm, in_);
  ASSERT_EQ(T_NMEA_u32GetAisNumOfTargets(), 1u);
  ais_DeviceInfo* entry = nullptr;
  ASSERT_TRUE(T_NMEA_bScanAisPoints(0, &entry));
  EXPECT_EQ(entry->aisInfo.MMSI, 244670316u);
  EXPECT_EQ(entry->ReceiveLastTime, 1749988800);
  EXPECT_NEAR(entry->aisInfo.CPA, 0.32, 0.02);  // 0.3 minute of latitude and 0.04 of longitude away
  EXPECT_EQ(entry->aisInfo.TCPA, 0.0);
  // Still the 1 from the VDM sent while tracking was off; the decoded one adds nothing.
  EXPECT_EQ(g_seen.detected, 1);
}

// A VDO coming first does the one-time setup and marks its port, but is not decoded. From then on
// the port's GGA is ignored, unlike on a port that is not marked.
TEST_F(Parser, TheFirstAisSentenceOtherThanVdmStops) {
  parse("AIVDO,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0", in_);
  EXPECT_EQ(g_calls.menus, 1);
  EXPECT_TRUE(in_->bChannelIsAIS);
  // The channel is AIS now: its position sentences are not decoded.
  parse(kGga, in_);
  EXPECT_FALSE(has("ILAT"));
  EXPECT_EQ(g_seen.detected, 0);
}

TEST_F(Parser, DongleDeviceSimulationAndPlayback) {
  parse("PTSI100,3A,01", ext_);
  // A dongle sentence goes to its own hook and neither marks the port as having received a
  // sentence nor counts as data.
  EXPECT_EQ(g_calls.dongle, 1);
  EXPECT_FALSE(ext_->bSentenceReceived);
  EXPECT_EQ(g_seen.detected, 0);
  parse("PTSI105,1", ext_);  // neither dongle nor a standard sentence
  EXPECT_EQ(g_calls.dongle, 1);
  EXPECT_TRUE(ext_->bSentenceReceived);
  ASSERT_EQ(g_seen.sentences.size(), 1u);
  EXPECT_EQ(g_seen.sentences[0], "PTSI105,1*" + xor_sum("PTSI105,1"));
  // A sentence without a comma, or of another name, still a sentence.
  ext_->bSentenceReceived = FALSE;
  parse("GPXYZ", ext_);
  EXPECT_TRUE(ext_->bSentenceReceived);
  EXPECT_EQ(g_seen.detected, 0);
  parse("GPZDA,120000,15,06,2025,00,00", ext_);
  EXPECT_EQ(g_seen.detected, 1);
  // Simulation: counted, nothing decoded; playback: not even counted.
  notice("CCST", 4);
  ext_->bSentenceReceived = FALSE;
  parse(kGga, ext_);
  EXPECT_TRUE(ext_->bSentenceReceived);
  EXPECT_FALSE(has("ILAT"));
  notice("CCST", 11);
  ext_->bSentenceReceived = FALSE;
  parse(kGga, ext_);
  EXPECT_FALSE(ext_->bSentenceReceived);
  EXPECT_FALSE(has("ILAT"));
}

// Checks the table a port uses when nothing replaces its entries. The hooks must leave the cursor
// where the parser can go on, even though they decode nothing.
TEST_F(Parser, TheDefaultsOfTheSeamsDoTheLeast) {
  const NMEA_HOOKS& d = NMEA_defaultHooks();
  char fields[] = "1*00";
  EXPECT_EQ(d.parseDeviceSentence("GPTXT", fields, ext_), TRUE);
  EXPECT_EQ(d.parseDeviceSentence("PUBX", fields, ext_), TRUE);
  EXPECT_EQ(d.parseDeviceSentence("PTSI151", fields, ext_), FALSE);
  // A satellite block is stepped over: four fields, or up to the '*'.
  char gsv[] = "01,40,083,46,02,17,308,41*7F";
  char* cur = gsv;
  d.parseSatelliteDetails(&cur, 1, ext_, FALSE);
  EXPECT_STREQ(cur, "02,17,308,41*7F");
  d.parseSatelliteDetails(&cur, 2, ext_, FALSE);
  EXPECT_STREQ(cur, "*7F");
  // At the '*' the cursor stays put, so further calls cannot run into the checksum or past the
  // end.
  d.parseSatelliteDetails(&cur, 3, ext_, FALSE);
  EXPECT_STREQ(cur, "*7F");
  EXPECT_FALSE(has("ISA1"));
  EXPECT_EQ(d.isMyChartView(UNKNOWN_VIEW), FALSE);
  EXPECT_EQ(d.isMyBirdsEyeView(UNKNOWN_VIEW), FALSE);
}

// Floats near 360 are about 3e-5 apart, so 359.99999999 becomes exactly 360 when stored. The wrap
// to 0 therefore has to hold for the float, not just for the double before it.
TEST_F(Parser, HeadingsJustBelowNorthReadAsNorthNeverAsAFullTurn) {
  parse("HEHDG,359.99999999,0.0,E,0.0,E", ext_);
  const float v = f32("IHDC");
  EXPECT_GE(v, 0.f);
  EXPECT_LT(v, 360.f);
}

// ---- Dead reckoning ----

TEST_F(Parser, DeadReckoningByCourseSpeedAndTime) {
  // Distances follow from the nautical mile: 10 knots for 6 minutes is 1852 m, 20 knots for an
  // hour 37040 m. The courses 270.4 and 89.6 expect no north component, so the course is rounded
  // to whole degrees: 0.4 degrees over 37040 m would otherwise give about 259 m.
  struct {
    const char* what;
    double lat, knots, course, minutes;
    double east, north;  // true metres
  } cases[] = {
      {"10 kn east 6 min at the equator", 0, 10, 90, 6, 1852, 0},
      {"10 kn east 6 min at 49 N", 49, 10, 90, 6, 1852, 0},
      {"10 kn north 6 min", 49, 10, 0, 6, 0, 1852},
      {"10 kn west 6 min", 49, 10, 270.4, 6, -1852, 0},
      {"20 kn south 60 min", 30, 20, 180, 60, 0, -37040},
      {"20 kn east 60 min", 60, 20, 89.6, 60, 37040, 0},
  };
  for (const auto& c : cases) {
    const POINT start = mercator(c.lat, 10.0);
    POINT end{};
    T_NMEA_vCalFuturePos(&start, c.knots, c.course, c.minutes, &end);
    // Chart metres are stretched with latitude, so the true distances are scaled at the start
    // point before comparing. At 60 N the factor is about 2, which turns 37040 m into some 74000
    // chart metres.
    const double scale = U_NAV_u16ScalingMMPerKm(start.y) / 1024.0;
    EXPECT_NEAR(end.x - start.x, c.east * scale, 2.0) << c.what;
    EXPECT_NEAR(end.y - start.y, c.north * scale, 2.0) << c.what;
  }
  // Beyond any range: held, never wrapped.
  const POINT start = mercator(0, 0);
  POINT end{};
  T_NMEA_vCalFuturePos(&start, 1e9, 90, 1e9, &end);
  EXPECT_EQ(end.x, 0x7FFFFFFF);
  T_NMEA_vCalFuturePos(&start, 1e9, 270, 1e9, &end);
  EXPECT_EQ(end.x, static_cast<S32>(-0x80000000ll));
  // A speed that is not a number leaves the position where it started.
  T_NMEA_vCalFuturePos(&start, std::nan(""), 90, 6, &end);
  EXPECT_EQ(end.x, start.x);
}

// ---- Cut and changed sentences ----

// The position fields of a GGA (after the time) or RMC (after time and
// status), checked by the rules of the format, independently of the parser.
bool well_formed_position(const std::string& text, double* lat, double* lon) {
  // Both patterns number their groups alike: degrees, minutes, hemisphere for latitude, then for
  // longitude. The code below can thus read m whichever one matched. The closing comma is part of
  // the pattern, as the parser demands it too.
  static const std::regex gga(R"(^..GGA,[^,]*,(\d\d)(\d\d(?:\.\d*)?),([NS]),(\d\d\d)(\d\d(?:\.\d*)?),([EW]),)");
  static const std::regex rmc(R"(^..RMC,[^,]*,A,(\d\d)(\d\d(?:\.\d*)?),([NS]),(\d\d\d)(\d\d(?:\.\d*)?),([EW]),)");
  std::smatch m;
  if (!std::regex_search(text, m, gga) && !std::regex_search(text, m, rmc)) return false;
  const double lat_min = std::stod(m[2]), lon_min = std::stod(m[5]);
  if (lat_min >= 60 || lon_min >= 60) return false;
  *lat = (std::stoi(m[1]) + lat_min / 60) * (m[3] == "S" ? -1 : 1);
  *lon = (std::stoi(m[4]) + lon_min / 60) * (m[6] == "W" ? -1 : 1);
  // The same inclusive limits the parser is held to in
  // PositionFieldsByTheirDigitsHemispheresAndBounds.
  return std::fabs(*lat) <= 80 && std::fabs(*lon) <= 180;
}

TEST_F(Parser, CutAndChangedSentencesNeverPublishAMalformedPosition) {
  const std::vector<std::string> bodies = {
      kGga,
      rmc("123519", 'A', "4916.4500,N,12311.1200,W", "022.4", "084.4", "230394"),
      "HCHDG,350.0,1.5,W,3.0,E",
      "GNGSA,A,3,01,02,03,,,,,,,,,,1.5,0.9,1.2",
      "GPGSV,2,1,07,01,40,083,46,02,17,308,41,12,07,344,39,14,22,228,45",
      "TIROT,-3.5,A",
  };
  std::vector<std::string> variants;
  for (const std::string& b : bodies) {
    const std::string whole = b + "*" + xor_sum(b);
    // Cuts at every length, from the empty text up to and including the whole sentence.
    for (size_t cut = 0; cut <= whole.size(); ++cut) variants.push_back(whole.substr(0, cut));
    for (size_t i = 0; i < whole.size(); ++i) {
      // Replaces each character in turn with separators, a sign, a digit and letters that do or do
      // not name a hemisphere. The sum is taken before the change, so it no longer fits a changed
      // body.
      for (char c : {',', '.', '*', 'X', '7', '-', 'N', 'W'}) {
        std::string v = whole;
        v[i] = c;
        variants.push_back(v);
      }
    }
  }
  int published = 0;
  for (const std::string& v : variants) {
    // SLAT is the witness that this variant gave a position. Deleting it also leaves a GGA without
    // a readable position nothing to fall back on, so old values cannot come back.
    H_DATABASE_vDeleteEntry(FOURCC("ILAT"));
    H_DATABASE_vDeleteEntry(FOURCC("ILON"));
    H_DATABASE_vDeleteEntry(FOURCC("SLAT"));
    // Exactly as long as the text, so that a read past its end is caught.
    std::vector<char> buf(v.begin(), v.end());
    buf.push_back('\0');
    T_NMEA_vParseSentence(buf.data(), ext_);
    if (!has("SLAT")) continue;
    ++published;
    double lat = 0, lon = 0;
    // Checks one direction only: what is published must be well formed. A well-formed text that is
    // not published goes unnoticed here.
    ASSERT_TRUE(well_formed_position(v, &lat, &lon)) << v;
    const POINT pt = mercator(lat, lon);
    EXPECT_EQ(s32("SLAT"), pt.y) << v;
    EXPECT_EQ(s32("SLON"), pt.x) << v;
  }
  // Keeps the test from passing with nothing published, in which case none of the checks in the
  // loop would have run.
  EXPECT_GT(published, 100);
}

}  // namespace
