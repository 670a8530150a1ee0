// The VDM decoder: the field checks, the reassembly of several sentences,
// the conversions with their validity flags at the bounds, the payload
// length, the raw-sentence checks, the helpers and the country table.
#include <cmath>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ais_env.h"
#include "nmea/ais/ais_regtbl.h"

namespace {

using ais_manager::AISManager;
using ais_test::decode;
using ais_test::encode;

// Adds two helpers to the shared fixture: one() turns a field string into the decoded target, and
// replace_field() edits a finished sentence so that tests can feed the decoder values the encoder
// would not write.
class AisDecode : public ais_test::AisFixture {
 protected:
  // The one target a message yields in a fresh pool.
  const aisTargetINFO& one(const std::string& fields) {
    // Several cases use the same MMSI, so without this reset a target or flag left by an earlier
    // case could be mistaken for the result of this one. The returned reference points into pool_,
    // so it describes the new message only until the next reset or decode.
    ais_InitStruct(&pool_);
    const std::vector<std::string> s = encode(fields);
    // These checks do not stop the function, because the fatal ASSERT forms need a void return
    // type. After a failure slot 0 is still returned, and the caller's own checks then run on
    // whatever it holds.
    EXPECT_FALSE(s.empty()) << "encoder not run for " << fields;
    EXPECT_EQ(decode_all(s), AIS_OK) << fields;
    EXPECT_EQ(pool_.NumOfTargets, 1u) << fields;
    return pool_.TargetStruct[0].aisInfo;
  }
  // Swaps the text of one comma-separated field and copies everything else as it is, including the
  // checksum after the '*', which is not recomputed.
  static std::string replace_field(const std::string& sentence, int field, const std::string& value) {
    // Fields counted after the formatter: 0 total, 1 number, 2 sequence, 3 channel, 4 payload, 5 fill bits.
    size_t start = sentence.find(',') + 1;
    // Each pass steps over one more comma. In "AIVDM,1,1,,A" field 0 starts at index 6, and for
    // field 2 two passes move the start to 8 and then 10.
    for (int f = 0; f < field; ++f) start = sentence.find(',', start) + 1;
    // The '*' is needed for field 5, the last one, which has no comma after it. For an empty field
    // the end equals the start, so the value is simply inserted.
    size_t end = sentence.find_first_of(",*", start);
    return sentence.substr(0, start) + value + sentence.substr(end);
  }
};

// A type 1 message fits in 28 payload characters, so encoding it gives a single sentence and its
// users can take element 0.
constexpr const char* kType1 = "type=1,mmsi=366123456,status=3,turn=0,speed=100,accuracy=1,lat=27000000,lon=-45000000,"
                               "course=900,heading=90,second=30";

// One row of the conversion table: the message to encode, the validity flag it is about, the state
// expected of that flag, and further checks on the decoded values. Rows where the flag alone
// matters pass an empty lambda.
struct Conversion {
  std::string fields;
  enValFlagIndex flag;
  bool valid;
  std::function<void(const aisTargetINFO&)> check;
};

// Tries the decoded quantities on both sides of their limits. A speed of 1022 gives 102.2 with the
// flag set, while 1023 gives 0.0 with the flag clear. The zero alone does not tell a reader of the
// target that a value is missing; the flag does.
TEST_F(AisDecode, ConversionsAndValidityAtTheirBounds) {
  // Leaves the speed out on purpose, so that rows can append their own and differ in nothing else.
  const std::string a = "type=1,mmsi=366123456,status=3,accuracy=1,lat=27000000,lon=-45000000,course=900,heading=90,second=30";
  // Fills the static fields of a type 5 message, so one decode can check them together.
  // Underscores in the text fields come back as spaces in the decoded strings.
  const std::string b = "type=5,mmsi=351759000,imo=9134270,callsign=3FOF8,shipname=EVER_DIADEM__,shiptype=70,"
                        "to_bow=225,to_stern=70,to_port=1,to_starboard=31,month=5,day=15,hour=14,minute=0,draught=122,"
                        "destination=NEW_YORK";
  // Builds a type 5 message with only an arrival time. The decoder packs the date as day, month
  // and a zero year, and the time as hour, minute and zero seconds: month 6, day 15, 24:60 becomes
  // 150600 and 246000.
  const auto eta = [&](int m, int d, int h, int mi) {
    return "type=5,mmsi=1,month=" + std::to_string(m) + ",day=" + std::to_string(d) + ",hour=" + std::to_string(h) +
           ",minute=" + std::to_string(mi);
  };
  // Positions arrive in 1/600000 degree: 54000000 is exactly 90 degrees and still valid, and
  // 54000001 is not. Latitude and longitude share one flag, so a latitude of 91 degrees (54600000)
  // also zeroes a good longitude of 1 degree, and a longitude of 181 degrees (108600000) zeroes a
  // good latitude. The unit of speed depends on the type: 100 in type 9 is 100 knots, whereas
  // types 1 and 18 count tenths, so 55 in type 18 is 5.5.
  const std::vector<Conversion> cases = {
      {a + ",speed=1022", SOG_FLAG_INDEX, true, [](auto& t) { EXPECT_NEAR(t.Sog, 102.2, 1e-9); }},
      {a + ",speed=1023", SOG_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Sog, 0.0); }},
      {"type=9,mmsi=111232511,speed=100,alt=1500,lat=21660000,lon=-3300000", SOG_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Sog, 100.0); }},
      {"type=9,mmsi=111232511,speed=1022,alt=4094", ALTITUDE_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Altitude, 4094u); EXPECT_EQ(t.Sog, 1022.0); }},
      {"type=9,mmsi=111232511,alt=4095", ALTITUDE_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Altitude, 0u); }},
      {"type=18,mmsi=338123456,speed=55,lat=24900000,lon=-42150000,course=2705,heading=270,second=10",
       SOG_FLAG_INDEX, true, [](auto& t) { EXPECT_NEAR(t.Sog, 5.5, 1e-9); EXPECT_NEAR(t.Cog, 270.5, 1e-9); }},
      {"type=1,mmsi=1,course=3599", COG_FLAG_INDEX, true, [](auto& t) { EXPECT_NEAR(t.Cog, 359.9, 1e-9); }},
      {"type=1,mmsi=1,course=3600", COG_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Cog, 0.0); }},
      {"type=1,mmsi=1,lat=54600000,lon=600000", SHIPPOS_FLAG_INDEX, false,
       [](auto& t) { EXPECT_EQ(t.Latitude, 0.0); EXPECT_EQ(t.Longitude, 0.0); }},
      {"type=1,mmsi=1,lat=600000,lon=108600000", SHIPPOS_FLAG_INDEX, false,
       [](auto& t) { EXPECT_EQ(t.Latitude, 0.0); EXPECT_EQ(t.Longitude, 0.0); }},
      {"type=1,mmsi=1,lat=54000000,lon=-108000000", SHIPPOS_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Latitude, 90.0); EXPECT_EQ(t.Longitude, -180.0); }},
      {"type=1,mmsi=1,lat=54000001,lon=0", SHIPPOS_FLAG_INDEX, false, [](auto&) {}},
      {"type=1,mmsi=1,lat=-31136850,lon=2627571", SHIPPOS_FLAG_INDEX, true,
       [](auto& t) { EXPECT_NEAR(t.Latitude, -51.894750, 1e-9); EXPECT_NEAR(t.Longitude, 4.379285, 1e-6); }},
      {"type=1,mmsi=1,heading=359", TRUEHEAD_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.TrueHeading, 359u); }},
      {"type=1,mmsi=1,heading=360", TRUEHEAD_FLAG_INDEX, false, [](auto&) {}},
      {"type=1,mmsi=1,heading=511", TRUEHEAD_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.TrueHeading, 0u); }},
      {"type=1,mmsi=1,second=59", UTCSEC_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.TimeStamp_UTCsec, 59); }},
      {"type=1,mmsi=1,second=60", UTCSEC_FLAG_INDEX, false, [](auto&) {}},
      {"type=1,mmsi=1,status=15", NAVSTATUS_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.NavStatus, NAV_STATUS_NOT_DEFINED); }},
      {"type=1,mmsi=1,turn=127", ROT_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Rot.Right, TRUE); EXPECT_EQ(t.Rot.Value, 5.0); }},
      {"type=1,mmsi=1,turn=10", ROT_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Rot.Right, TRUE); EXPECT_NEAR(t.Rot.Value, 55.748031496, 1e-8); }},
      {"type=1,mmsi=1,turn=126", ROT_FLAG_INDEX, true, [](auto& t) { EXPECT_NEAR(t.Rot.Value, 702.425, 1e-3); }},
      {"type=1,mmsi=1,turn=128", ROT_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Rot.Right, FALSE); EXPECT_EQ(t.Rot.Value, 0.0); }},
      {"type=1,mmsi=1,accuracy=0", POSACC_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.PosAccuracy, GREATER_TEN_METERS); }},
      {b, NAME_FLAG_INDEX, true, [](auto& t) {
         EXPECT_STREQ(reinterpret_cast<const char*>(t.Name), "EVER DIADEM  ");  // trailing spaces kept
         EXPECT_STREQ(reinterpret_cast<const char*>(t.CallSign), "3FOF8");
         EXPECT_STREQ(reinterpret_cast<const char*>(t.Destination), "NEW YORK");
         EXPECT_EQ(t.IMO, 9134270u);
         // The draught is sent in tenths of a metre, so 122 becomes 12.2.
         EXPECT_NEAR(t.Draught, 12.2, 1e-9);
         EXPECT_EQ(t.ShipType, 70);
         EXPECT_EQ(t.ShipDimension.DimBow_A, 225u);
         EXPECT_EQ(t.ShipDimension.DimStern_B, 70u);
         EXPECT_EQ(t.ShipDimension.DimPort_C, 1u);
         EXPECT_EQ(t.ShipDimension.DimStarboard_D, 31u);
         // Day 15, month 5, and 00 in the place of the year, which the message does not carry.
         EXPECT_EQ(t.Eta.Date, 150500u);
         EXPECT_EQ(t.Eta.Time, 140000u);
         // A single type 5 message has to set all of these flags, not just the one named in the
         // row.
         for (int f : {SHIPTYPE_FLAG_INDEX, SHIPDIM_FLAG_INDEX, CALLSIGN_FLAG_INDEX, DEST_FLAG_INDEX, IMO_FLAG_INDEX,
                       ETA_FLAG_INDEX, DRAUGHT_FLAG_INDEX}) {
           EXPECT_EQ(t.validityFlag[f], TRUE) << f;
         }
         // Type 5 carries no speed, so in a fresh pool this flag has to stay clear.
         EXPECT_EQ(t.validityFlag[SOG_FLAG_INDEX], FALSE);
       }},
      {"type=5,mmsi=1,shipname=", NAME_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Name[0], 0); }},
      {"type=24,partno=0,mmsi=1,shipname=", NAME_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Name[0], 0); }},
      {"type=5,mmsi=1,shiptype=0", SHIPTYPE_FLAG_INDEX, false, [](auto&) {}},
      {"type=5,mmsi=1,shiptype=1", SHIPTYPE_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.ShipType, 1); }},
      {"type=5,mmsi=1,shiptype=99", SHIPTYPE_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.ShipType, 99); }},
      {"type=5,mmsi=1,shiptype=100", SHIPTYPE_FLAG_INDEX, false, [](auto&) {}},
      {"type=5,mmsi=1,to_bow=0,to_stern=0,to_port=3,to_starboard=3", SHIPDIM_FLAG_INDEX, false, [](auto&) {}},
      {"type=5,mmsi=1,to_bow=0,to_stern=1,to_port=0,to_starboard=1", SHIPDIM_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.ShipDimension.DimStern_B, 1u); }},
      {"type=5,mmsi=1,to_bow=4,to_stern=1,to_port=0,to_starboard=0", SHIPDIM_FLAG_INDEX, false, [](auto&) {}},
      {"type=5,mmsi=1,imo=0", IMO_FLAG_INDEX, false, [](auto&) {}},
      {"type=5,mmsi=1,imo=1", IMO_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.IMO, 1u); }},
      {"type=5,mmsi=1,imo=999999999", IMO_FLAG_INDEX, true, [](auto&) {}},
      {"type=5,mmsi=1,imo=1000000000", IMO_FLAG_INDEX, false, [](auto&) {}},
      {"type=5,mmsi=1,draught=0", DRAUGHT_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Draught, 0.0); }},
      {"type=5,mmsi=1,draught=1", DRAUGHT_FLAG_INDEX, true, [](auto& t) { EXPECT_NEAR(t.Draught, 0.1, 1e-12); }},
      {eta(0, 0, 24, 60), ETA_FLAG_INDEX, false, [](auto& t) { EXPECT_EQ(t.Eta.Date, 0u); EXPECT_EQ(t.Eta.Time, 0u); }},
      {eta(6, 15, 24, 60), ETA_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Eta.Date, 150600u); EXPECT_EQ(t.Eta.Time, 246000u); }},
      {eta(13, 0, 23, 59), ETA_FLAG_INDEX, true,
       [](auto& t) { EXPECT_EQ(t.Eta.Date, 1300u); EXPECT_EQ(t.Eta.Time, 235900u); }},
      {eta(12, 31, 24, 0), ETA_FLAG_INDEX, true, [](auto& t) { EXPECT_EQ(t.Eta.Date, 311200u); }},
      {eta(12, 0, 24, 0), ETA_FLAG_INDEX, false, [](auto&) {}},
      {"type=19,mmsi=211222333,speed=87,lat=32130000,lon=5994000,course=1234,heading=123,second=45,"
       "shipname=SEA_BREEZE,shiptype=37,to_bow=10,to_stern=5,to_port=2,to_starboard=3",
       NAME_FLAG_INDEX, true, [](auto& t) {
         // Type 19 carries position and static data together, so the name, ship type, latitude and
         // heading all come from the one message.
         EXPECT_STREQ(reinterpret_cast<const char*>(t.Name), "SEA BREEZE");
         EXPECT_EQ(t.ShipType, 37);
         EXPECT_NEAR(t.Latitude, 53.55, 1e-9);
         EXPECT_EQ(t.TrueHeading, 123u);
         EXPECT_EQ(t.LastMsg, 19);
       }},
      {"type=24,partno=1,mmsi=367001234,shiptype=36,callsign=WDX1234,to_bow=8,to_stern=4,to_port=2,to_starboard=2",
       CALLSIGN_FLAG_INDEX, true, [](auto& t) {
         EXPECT_STREQ(reinterpret_cast<const char*>(t.CallSign), "WDX1234");
         EXPECT_EQ(t.ShipType, 36);
         // Part 1 of a type 24 message has the call sign but no name. The name comes with part 0,
         // so here its flag stays clear.
         EXPECT_EQ(t.validityFlag[NAME_FLAG_INDEX], FALSE);
       }},
  };
  // The same steps serve every row: decode into an empty pool, check the target as a whole, then
  // the flag of the row, then its values.
  for (const Conversion& c : cases) {
    const aisTargetINFO& t = one(c.fields);
    SCOPED_TRACE(c.fields);
    // Checked in the rows with invalid fields too: one unusable field clears its own flag but does
    // not discard the target or its MMSI.
    EXPECT_EQ(t.validTarget, TRUE);
    EXPECT_EQ(t.validityFlag[MMSI_FLAG_INDEX], TRUE);
    EXPECT_EQ(t.validityFlag[c.flag], c.valid ? TRUE : FALSE);
    c.check(t);
  }
}

// Calls ais_DecodeVDM directly, because the total, the part number and the pool must be inspected
// between the two parts.
TEST_F(AisDecode, ATwoPartMessageUpdatesThePoolOnceAfterTheLastPart) {
  const std::vector<std::string> s = encode(
      "type=5,mmsi=351759000,shipname=EVER_DIADEM,destination=NEW_YORK,shiptype=70");
  // Fatal, since s[1] is read next. A type 5 message needs 71 characters, more than the 63 that
  // one payload field holds.
  ASSERT_EQ(s.size(), 2u);
  // The decoder writes the total and part number through the pointers. The time is an input, and
  // ends up as the receive time of the target.
  U32 total = 0, number = 0, now = 500;
  // Vectors give writable text, but copying from a string's iterators leaves out the terminator,
  // which is why it is appended below.
  std::vector<char> p1(s[0].begin(), s[0].end()), p2(s[1].begin(), s[1].end());
  p1.push_back('\0');
  p2.push_back('\0');
  EXPECT_EQ(ais_DecodeVDM(&pool_, &total, &number, p1.data(), &now), AIS_OK);
  EXPECT_EQ(total, 2u);
  EXPECT_EQ(number, 1u);
  // The first part is accepted and only buffered. A target appears once the last part completes
  // the message.
  EXPECT_EQ(pool_.NumOfTargets, 0u);
  EXPECT_EQ(ais_DecodeVDM(&pool_, &total, &number, p2.data(), &now), AIS_OK);
  EXPECT_EQ(number, 2u);
  ASSERT_EQ(pool_.NumOfTargets, 1u);
  EXPECT_EQ(pool_.TargetStruct[0].aisInfo.MMSI, 351759000u);
  EXPECT_STREQ(reinterpret_cast<const char*>(pool_.TargetStruct[0].aisInfo.Destination), "NEW YORK");
  EXPECT_EQ(pool_.TargetStruct[0].ReceiveLastTime, 500);
}

// The decoder does not compare the parts of a message with each other. A part 1 restarts the
// buffer, and a later part is added to its end if there is room.
TEST_F(AisDecode, ALaterPartIsAppendedToWhatTheBufferHolds) {
  // At most 40 payload characters go into a sentence, so the 71 characters split into 40 and 31.
  // The MMSI lies in the first part and the destination in the second, which shows below which
  // part supplied which value.
  const std::vector<std::string> a = encode("type=5,mmsi=111111111,destination=ALPHA", 40);
  const std::vector<std::string> b = encode("type=5,mmsi=222222222,destination=BRAVO", 40);
  ASSERT_EQ(a.size(), 2u);
  ASSERT_EQ(b.size(), 2u);
  // Part 1 of one message, part 2 of another: joined in arrival order.
  EXPECT_EQ(decode_all({a[0], b[1]}), AIS_OK);
  ASSERT_EQ(pool_.NumOfTargets, 1u);
  // The MMSI comes from the first message and the destination from the second, so the result mixes
  // both.
  EXPECT_EQ(pool_.TargetStruct[0].aisInfo.MMSI, 111111111u);
  EXPECT_STREQ(reinterpret_cast<const char*>(pool_.TargetStruct[0].aisInfo.Destination), "BRAVO");
  // The buffer now holds 71 characters: another part 2 overflows it.
  EXPECT_EQ(decode(&pool_, b[1]), AIS_ERR_FIELD);
  // A part 1 starts over; 40 characters buffered take a further part.
  EXPECT_EQ(decode_all({b[0], b[1]}), AIS_OK);
  // The repeated pair carries the other MMSI, so it adds a target instead of updating the first.
  EXPECT_EQ(pool_.NumOfTargets, 2u);
  // 63 characters buffered still take a part; 64 do not.
  const std::vector<std::string> c63 = encode("type=5,mmsi=333333333", 63);
  // The parts hold 64 and 7 characters. After the cut, 63 and 7 make 70, one short of the 71 that
  // type 5 needs; the split of 63 and 8 above loses nothing.
  const std::vector<std::string> c64 = encode("type=5,mmsi=444444444", 64);
  ASSERT_EQ(c63.size(), 2u);
  EXPECT_EQ(decode_all(c63), AIS_OK);
  EXPECT_EQ(pool_.NumOfTargets, 3u);
  // A 64-character part is cut to 63 by the field split: the rest is lost and
  // the message too short, so the last part fails.
  ASSERT_EQ(c64.size(), 2u);
  EXPECT_EQ(decode_all(c64), AIS_ERR_FIELD);
  EXPECT_EQ(pool_.NumOfTargets, 3u);
}

// Changes one field of a good sentence at a time, so a refusal can be put down to that field.
TEST_F(AisDecode, FieldChecks) {
  const std::string good = encode(kType1)[0];
  struct Case {
    int field;
    std::string value;
    U32 result;
  };
  // The sequence and the channel may be empty, but the total and the fill bits may not. Numbers
  // must be a single digit in range: fill bits stop at 5, and a total of 0 or 10 is refused.
  const std::vector<Case> cases = {
      {2, "", AIS_OK},     {2, "9", AIS_OK},   {2, "10", AIS_ERR_FIELD}, {2, "x", AIS_ERR_FIELD},
      {3, "", AIS_OK},     {3, "B", AIS_OK},   {3, "1", AIS_OK},         {3, "2", AIS_OK},
      {3, "C", AIS_ERR_FIELD}, {3, "3", AIS_ERR_FIELD}, {3, "AB", AIS_ERR_FIELD},
      {5, "0", AIS_OK},    {5, "5", AIS_OK},   {5, "6", AIS_ERR_FIELD},  {5, "", AIS_ERR_FIELD},
      {5, "-1", AIS_ERR_FIELD},
      {0, "0", AIS_ERR_FIELD}, {0, "10", AIS_ERR_FIELD}, {0, "", AIS_ERR_FIELD}, {0, "1.0", AIS_ERR_FIELD},
      {1, "0", AIS_ERR_FIELD},
  };
  for (const Case& c : cases) {
    ais_InitStruct(&pool_);
    const std::string s = replace_field(good, c.field, c.value);
    EXPECT_EQ(decode(&pool_, s), c.result) << s;
    // A refused sentence must leave the pool empty as well as return the error.
    EXPECT_EQ(pool_.NumOfTargets, c.result == AIS_OK ? 1u : 0u) << s;
  }
  // Total 1 with another part number: decoded, then discarded.
  ais_InitStruct(&pool_);
  EXPECT_EQ(decode(&pool_, replace_field(good, 1, "2")), AIS_OK);
  EXPECT_EQ(pool_.NumOfTargets, 0u);
  // A text that still ends in CR LF is accepted; one shorter than its formatter is refused.
  EXPECT_EQ(decode(&pool_, good + "\r\n"), AIS_OK);
  // The pool is not reset after the discarded sentence above, so this one target comes from the
  // sentence with CR LF.
  EXPECT_EQ(pool_.NumOfTargets, 1u);
  EXPECT_EQ(decode(&pool_, "AIV"), AIS_ERR_FIELD);
  EXPECT_EQ(decode(&pool_, ""), AIS_ERR_FIELD);
  U32 total = 0, number = 0, now = 0;
  // Called directly because the decode() helper is given a string here and so cannot pass a null
  // text.
  EXPECT_EQ(ais_DecodeVDM(&pool_, &total, &number, nullptr, &now), AIS_ERR_NULL);
}

// A single sentence of an unsupported type counts as success, so AIS_OK does not mean that a
// target was stored. Callers that need to know must look at the pool.
TEST_F(AisDecode, UnsupportedTypesChangeNothing) {
  for (const char* fields : {"type=4,mmsi=2573105,year=2025,month=6,day=15", "type=21,mmsi=992351000,name=BUOY"}) {
    EXPECT_EQ(decode_all(encode(fields)), AIS_OK) << fields;
    EXPECT_EQ(pool_.NumOfTargets, 0u) << fields;
  }
  // As the last part of several: an error.
  const std::vector<std::string> s = encode("type=21,mmsi=992351000,name=BUOY", 20);
  // The limit of 20 characters forces a split, so the message reaches the decoder as several
  // parts.
  ASSERT_GE(s.size(), 2u);
  EXPECT_EQ(decode_all(s), AIS_ERR_FIELD);
  EXPECT_EQ(pool_.NumOfTargets, 0u);
}

// Finds the shortest payload each type accepts by cutting a full one. Each cut is tried as a
// single sentence, if it fits, and as two parts, because the two paths report a short message
// differently.
TEST_F(AisDecode, APayloadShorterThanItsTypeYieldsNoMessage) {
  struct Case {
    std::string fields;
    size_t keep;  // payload characters kept
    bool decoded;
  };
  // Types 1, 5 and 19 are tried on both sides of their limits of 28, 71 and 52 characters. Type 1
  // has 168 bits at 6 bits a character, hence 28; type 5 has 424, which rounds up to 71. Both
  // parts of type 24 are accepted at 27, a length at which types 9 and 18 are refused.
  const std::vector<Case> cases = {
      {"type=1,mmsi=1", 28, true},  {"type=1,mmsi=1", 27, false},   {"type=5,mmsi=1", 71, true},
      {"type=5,mmsi=1", 70, false}, {"type=5,mmsi=1", 63, false},   {"type=19,mmsi=1", 52, true},
      {"type=19,mmsi=1", 51, false}, {"type=24,partno=0,mmsi=1", 27, true}, {"type=24,partno=0,mmsi=1", 26, false},
      {"type=24,partno=1,mmsi=1", 27, true}, {"type=9,mmsi=1", 27, false}, {"type=18,mmsi=1", 27, false},
  };
  for (const Case& c : cases) {
    ais_InitStruct(&pool_);
    // The limit of 200 is larger than any payload used here, so the message stays in one sentence
    // and can be cut at will.
    const std::vector<std::string> s = encode(c.fields, 200);
    ASSERT_EQ(s.size(), 1u);
    size_t at = 0;
    // Five commas precede the payload: those after the formatter, the total, the number, the
    // sequence and the channel.
    for (int f = 0; f < 5; ++f) at = s[0].find(',', at) + 1;
    const std::string payload = s[0].substr(at, s[0].find(',', at) - at);
    // Without this check substr() would quietly return a shorter payload than the row asks for,
    // and the case would test the wrong length.
    ASSERT_GE(payload.size(), c.keep);
    const std::string cut = replace_field(s[0], 4, payload.substr(0, c.keep));
    // Single sentence: success either way, a target only when long enough
    // (a sentence runs to character 83 at most: no room for 71 characters).
    if (c.keep <= 63) {
      EXPECT_EQ(decode(&pool_, cut), AIS_OK) << cut;
      EXPECT_EQ(pool_.NumOfTargets, c.decoded ? 1u : 0u) << cut;
    }
    // The same payload as the last of two parts: too short is an error.
    ais_InitStruct(&pool_);
    // The first part keeps the part number 1 and takes 10 characters; the rest goes into the
    // second. For 71 that is 10 and 61, both within the 63 a field holds, so this path can test
    // the full type 5 length.
    std::string part1 = replace_field(replace_field(cut, 0, "2"), 4, payload.substr(0, 10));
    std::string part2 = replace_field(replace_field(replace_field(cut, 0, "2"), 1, "2"), 4, payload.substr(10, c.keep - 10));
    EXPECT_EQ(decode_all({part1, part2}), c.decoded ? AIS_OK : AIS_ERR_FIELD) << cut;
  }
}

// The split writes into a fixed grid, so it has to cope with fields that are too long, too many
// fields, and the end of the data at '*'.
TEST_F(AisDecode, TheFieldSplit) {
  AISManager m;
  char fields[ais_manager::AIS_FIELD_COUNT][ais_manager::AIS_FIELD_BYTES];
  const std::string payload64(64, '0');
  const std::string s = "AIVDM,1,1,,A," + payload64 + "X,0*00";
  m.ais_MsgBreak(s.c_str(), fields);
  EXPECT_EQ(std::string(fields[4]), std::string(63, '0'));  // the 64th character dropped
  EXPECT_STREQ(fields[5], "X");                              // the rest starts the next field
  // Ten fields follow the formatter. The grid has room for "a" to "h", and "i" and "j" are
  // dropped.
  m.ais_MsgBreak("AIVDM,a,b,c,d,e,f,g,h,i,j", fields);
  EXPECT_STREQ(fields[0], "a");
  EXPECT_STREQ(fields[7], "h");  // eight fields kept
  // Splitting stops at the '*', so neither "3" nor "4" is stored. Field 2 held "c" from the call
  // before, so its being empty shows that old contents are cleared.
  m.ais_MsgBreak("AIVDM,1,2*3,4", fields);
  EXPECT_STREQ(fields[1], "2");
  EXPECT_STREQ(fields[2], "");
}

// ---- raw sentences ----

std::string raw(const std::string& body, const std::string& sum) { return "!" + body + "*" + sum + "\r\n"; }
// The NMEA checksum: the XOR of the characters between '!' and '*', as two upper-case hex digits.
// For "AB" it is 0x41 ^ 0x42 = 0x03, written "03".
std::string sum_of(const std::string& body) {
  unsigned s = 0;
  // Read as unsigned char so that a byte above 0x7F is not sign-extended, which would give more
  // than two digits.
  for (unsigned char c : body) s ^= c;
  char out[3];
  std::snprintf(out, sizeof out, "%02X", s);
  return out;
}

TEST_F(AisDecode, RawSentenceChecks) {
  const std::string body = "AIVDM,1,1,,A,13aEOK?P00PD2wVMdLDRhgvL289?,0";
  const std::string withLt = "AIVDM,1,1,,A,13aEOK<P00PD2wVMdLDRhgvL289<,0";
  const std::string lower = [&] {
    std::string s = sum_of(body);
    for (char& c : s) c = static_cast<char>(std::tolower(c));
    return s;
  }();
  // One raw text with the result expected of ais_MsgCheck and the sentence code it reports.
  // Refused texts are expected to leave the code at AIS_CODE_NONE.
  struct Case {
    std::string text;
    U32 result;
    ais_manager::enCode_ais code;
  };
  // A correct checksum is not enough: the XYZ formatter is refused as malformed although its sum
  // matches. "G0" fails as a checksum because G is no hex digit.
  const std::vector<Case> cases = {
      {raw(body, sum_of(body)), AIS_OK, ais_manager::AIS_CODE_VDM},
      {raw(body, lower), AIS_OK, ais_manager::AIS_CODE_VDM},
      {raw(body, "00"), AIS_ERR_CHECKSUM, ais_manager::AIS_CODE_NONE},
      {raw(body, "G0"), AIS_ERR_CHECKSUM, ais_manager::AIS_CODE_NONE},
      // The '?' of the payload sent for a '<' the checksum counted: passes on the retry.
      {raw(body, sum_of(withLt)), AIS_OK, ais_manager::AIS_CODE_VDM},
      {"!" + body + "\r\n", AIS_OK, ais_manager::AIS_CODE_VDM},  // no checksum: accepted
      {raw("AIVDO,1,1,,A,13aEOK,0", sum_of("AIVDO,1,1,,A,13aEOK,0")), AIS_OK, ais_manager::AIS_CODE_VDO},
      {raw("AIABM,1", sum_of("AIABM,1")), AIS_OK, ais_manager::AIS_CODE_ABM},
      {raw("AIXYZ,1", sum_of("AIXYZ,1")), AIS_ERR_MALFORMED, ais_manager::AIS_CODE_NONE},
      {"AIVDM,1,1,,A,0*00\r\n", AIS_ERR_MALFORMED, ais_manager::AIS_CODE_NONE},  // no '!'
      {"!" + body + "*" + sum_of(body), AIS_ERR_MALFORMED, ais_manager::AIS_CODE_NONE},  // no CR LF
  };
  for (const Case& c : cases) {
    std::vector<char> text(c.text.begin(), c.text.end());
    text.push_back('\0');
    ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
    EXPECT_EQ(ais_MsgCheck(text.data(), &code), c.result) << c.text;
    EXPECT_EQ(code, c.code) << c.text;
  }
  EXPECT_EQ(ais_MsgCheck(nullptr, nullptr), AIS_ERR_NULL);
  AISManager m;
  EXPECT_EQ(m.ais_ApprovedSentence(nullptr), AIS_ERR_NULL);
  // Here a missing checksum is a warning of its own, whereas ais_MsgCheck accepts the same
  // sentence with AIS_OK. Code that calls this method directly has to handle both values.
  EXPECT_EQ(m.ais_ApprovedSentence(("!" + body + "\r\n").c_str()), AIS_WARN_NO_CHECKSUM);
  EXPECT_EQ(m.ais_ApprovedSentence(raw(body, "00").c_str()), AIS_ERR_CHECKSUM);
  // '*' at most 79 characters after '!'.
  const std::string b79(79, 'A'), b80(80, 'A');
  EXPECT_EQ(m.ais_ApprovedSentence(raw(b79, sum_of(b79)).c_str()), AIS_OK);
  EXPECT_EQ(m.ais_ApprovedSentence(raw(b80, sum_of(b80)).c_str()), AIS_ERR_MALFORMED);
  // A CR within 82 characters.
  EXPECT_EQ(m.ais_ApprovedSentence(("!" + std::string(82, 'A') + "\r\n").c_str()), AIS_WARN_NO_CHECKSUM);
  EXPECT_EQ(m.ais_ApprovedSentence(("!" + std::string(83, 'A') + "\r\n").c_str()), AIS_ERR_MALFORMED);
  // The payload field of a raw sentence, per formatter.
  char vdm[] = "!AIVDM,1,1,,A,PAYLOAD,0*00\r\n";
  char* payload = nullptr;
  // Fatal, because the comparison below would otherwise read through a null pointer. The payload
  // starts after five commas in VDM, six in BBM and seven in ABM.
  ASSERT_EQ(m.ais_GetEncaplsulatedString(vdm, payload), AIS_OK);
  // The result points into the sentence and is not terminated at the end of the payload, so the
  // comparison includes the comma that follows.
  EXPECT_EQ(std::strncmp(payload, "PAYLOAD,", 8), 0);
  char bbm[] = "!AIBBM,1,1,0,2,8,PAYLOAD,0*00\r\n";
  ASSERT_EQ(m.ais_GetEncaplsulatedString(bbm, payload), AIS_OK);
  EXPECT_EQ(std::strncmp(payload, "PAYLOAD,", 8), 0);
  char abm[] = "!AIABM,1,1,0,123456789,2,8,PAYLOAD,0*00\r\n";
  ASSERT_EQ(m.ais_GetEncaplsulatedString(abm, payload), AIS_OK);
  EXPECT_EQ(std::strncmp(payload, "PAYLOAD,", 8), 0);
  // This text ends before the payload field, so there is nothing to point to.
  char shortVdm[] = "!AIVDM,1,1\r\n";
  EXPECT_EQ(m.ais_GetEncaplsulatedString(shortVdm, payload), AIS_ERR_MALFORMED);
  ais_manager::enCode_ais code = ais_manager::AIS_CODE_NONE;
  EXPECT_EQ(m.findStringCode(" !AIVDO,1", code), 8);
  EXPECT_EQ(code, ais_manager::AIS_CODE_VDO);
  EXPECT_EQ(m.findStringCode("    !AIVDO,1", code), -1);
}

TEST_F(AisDecode, TheBinaryMessageSentencesYieldNothing) {
  char abm[] = "AIABM,1,1,0,123456789,2,8,PAYLOAD,0*00";
  // Preset to 9 so that the zero total checked at the end must have been written by the decoders.
  U32 total = 9, number = 9, now = 0;
  EXPECT_EQ(ais_DecodeABM(&pool_, &total, &number, abm, &now), AIS_OK);
  char bbm[] = "AIBBM,1,1,0,2,8,PAYLOAD,0*00";
  EXPECT_EQ(ais_DecodeBBM(&pool_, &total, &number, bbm, &now), AIS_OK);
  EXPECT_EQ(pool_.NumOfTargets, 0u);
  EXPECT_EQ(total, 0u);
}

// ---- helpers ----

TEST_F(AisDecode, Helpers) {
  // One text goes through both the validity check and the conversion, with the result expected of
  // each.
  struct Num {
    const char* text;
    BOOLEAN valid;
    int value;
  };
  // The two functions do not always agree: "3.5" is a valid number but converts to 0, and "+7" is
  // not valid but converts to 7. Unlike the standard atoi, "1a" gives 0 and not the leading 1, so
  // a zero does not prove that the text was "0".
  for (const Num& n : std::vector<Num>{{"0", TRUE, 0},   {"-12", TRUE, -12}, {"3.5", TRUE, 0},  {"3.", FALSE, 0},
                                       {"", FALSE, 0},   {"-", FALSE, 0},    {"1a", FALSE, 0},  {".5", FALSE, 0},
                                       {"+7", FALSE, 7}, {"-+7", FALSE, -7}, {"007", TRUE, 7}}) {
    EXPECT_EQ(AISManager::ut_NMEAValidNum(n.text), n.valid) << n.text;
    EXPECT_EQ(AISManager::ut_atoi(n.text), n.value) << n.text;
  }
  EXPECT_EQ(AISManager::ut_NMEAValidChannel("A"), TRUE);
  EXPECT_EQ(AISManager::ut_NMEAValidChannel("B"), TRUE);
  EXPECT_EQ(AISManager::ut_NMEAValidChannel("a"), FALSE);
  EXPECT_EQ(AISManager::ut_NMEAValidChannel("AB"), FALSE);
  EXPECT_EQ(AISManager::ut_strcmp("A", "A"), 0);
  char to[80];
  // The return value is the number of characters copied. Text of 70 is cut to 63 and still
  // terminated, as strlen confirms.
  EXPECT_EQ(AISManager::ais_CopyPartialSentence(std::string(70, 'x').c_str(), to), 63u);
  EXPECT_EQ(std::strlen(to), 63u);
  unsigned char text[80];
  EXPECT_STREQ(reinterpret_cast<char*>(ut_ltoa(-1234, text, 10)), "-1234");
  EXPECT_STREQ(reinterpret_cast<char*>(ut_ltoa(255, text, 16)), "ff");
  EXPECT_STREQ(reinterpret_cast<char*>(ut_ltoa(5, text, 2)), "101");
  EXPECT_STREQ(reinterpret_cast<char*>(ut_ltoa(0, text, 10)), "0");
  // Bases 2, 10 and 16 work, but 8 is refused with a null pointer, so the result has to be checked
  // before use when the base can vary.
  EXPECT_EQ(ut_ltoa(5, text, 8), nullptr);
  const unsigned char digits[] = "366";
  EXPECT_EQ(ut_atoi(digits), 366);
  // Armouring: '0' to 'W' are 0 to 39, '`' to 'w' 40 to 63.
  EXPECT_EQ(AISReader::_8Bit_2_6Bit('0'), 0u);
  // 'W' is 87, and 87 - 48 = 39. The eight characters from 'X' to '_' are not used, so from '`' on
  // another 8 is subtracted: 96 - 48 - 8 = 40.
  EXPECT_EQ(AISReader::_8Bit_2_6Bit('W'), 39u);
  EXPECT_EQ(AISReader::_8Bit_2_6Bit('`'), 40u);
  EXPECT_EQ(AISReader::_8Bit_2_6Bit('w'), 63u);
}

// The country follows from the first three of the nine MMSI digits, so 366123456 is looked up as
// 366. Values with fewer digits, such as 2000000, find no country and get the fallback name.
TEST_F(AisDecode, CountriesOfMmsis) {
  struct Case {
    ULONG mmsi;
    const char* name;
  };
  for (const Case& c : std::vector<Case>{{366123456, "USA"}, {209000001, "Cyprus"}, {210999999, "Cyprus"},
                                         {201000000, "Albania"}, {775123456, "Venezuela"}, {232001234, "United Kingdom"},
                                         {999000000, "UnKnown"}, {5, "UnKnown"}, {36, "UnKnown"}, {2000000, "UnKnown"}}) {
    EXPECT_STREQ(GetRegInfoFromMMSI(c.mmsi), c.name) << c.mmsi;
  }
  // The table's shape: 201 first, 208 to 210 twice, 775 before the fallback.
  ASSERT_GT(regTableRows, 10);
  EXPECT_EQ(regTable[0].MID, 201);
  EXPECT_EQ(regTable[regTableRows - 2].MID, 775);
  // The fallback row has a number above any three-digit code, so it cannot be taken for a real
  // country.
  EXPECT_EQ(regTable[regTableRows - 1].MID, 1000);
  EXPECT_STREQ(regTable[regTableRows - 1].Name, "UnKnown");
  int twice = 0;
  for (int i = 1; i < regTableRows; ++i) {
    // The rows rise except at one place, where the codes 208 to 210 start again. Only a step down
    // is counted, so the total must be exactly 1, and a row inserted out of order makes the test
    // fail.
    if (regTable[i].MID < regTable[i - 1].MID) {
      EXPECT_EQ(regTable[i].MID, 208);
      ++twice;
    }
  }
  EXPECT_EQ(twice, 1);
}

}  // namespace
