// The target pool: order, merges per message type, removal, the full pool,
// the time-out walked as the navigation task walks it, the accessors and
// the ship-type phrases.
#include <cstring>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ais_env.h"
#include "runtime/l_mutex.h"
#include "runtime/lsvc_gen.h"

namespace {

using ais_test::encode;

// The targets the target-list hook was told about.
struct Deleted {
  ULONG mmsi;
  // The index held at the moment of the call; later removals or insertions may give it to another
  // target.
  int index;
};
// The hook's lambda captures nothing, so it records through this global, and SetUp has to clear it
// between tests.
std::vector<Deleted> g_deleted;

class AisPool : public ais_test::AisFixture {
 protected:
  void SetUp() override {
    AisFixture::SetUp();
    g_deleted.clear();
    hooks_.table.deleteTargetListIndex = [](ULONG mmsi, int index) { g_deleted.push_back({mmsi, index}); };
    hooks_.install();
  }
  // One message into the task's pool at `now`.
  U32 feed(const std::string& fields, U32 now = 1000) {
    // Stays 0 if the encoder gave no sentences; otherwise it ends as the result of the last part,
    // so the result of the first part of a type 5 message is not seen by the caller.
    U32 result = 0;
    for (const std::string& s : encode(fields)) {
      std::vector<char> text(s.begin(), s.end());
      // The decoder gets a bare, writable pointer with no length, hence the copy and its
      // terminator.
      text.push_back('\0');
      // Both start at zero for each sentence, so a two-part message can only be joined from what
      // the decoder itself remembers between calls.
      U32 total = 0, number = 0;
      // The lock covers one decode and is released at the end of the turn, so the pool is guarded
      // without holding it over the whole message.
      MutexGuard guard(RES_AIS_DATA);
      result = T_NMEA_u32AisDecodeVDM(&total, &number, text.data(), &now);
    }
    return result;
  }
  // Returns a pointer into the live pool, not a copy: a test that keeps it sees later merges into
  // that slot. An index outside the targets fails the expectation and gives the null pointer back.
  static ais_DeviceInfo* at(S32 index) {
    ais_DeviceInfo* e = nullptr;
    EXPECT_TRUE(T_NMEA_bScanAisPoints(index, &e)) << index;
    return e;
  }
  // Sets the database time that the time-out check measures silence against. The entry doesn't
  // expire, so it holds until the next call or until a test deletes it.
  static void set_time(U32 now) {
    H_DATABASE_bUpdateEverythingU32(FOURCC("IDTM"), now, P_NORMAL, D_DATETIME, nullptr, DB_NEVER_EXPIRES);
  }
};

// Speed is in tenths, so the default 100 is 10.0 and 1023 means not available. The position is 45
// degrees north and 75 degrees west at 600000 units to the degree.
std::string pos(U32 mmsi, int speed = 100) {
  return "type=1,mmsi=" + std::to_string(mmsi) + ",speed=" + std::to_string(speed) +
         ",lat=27000000,lon=-45000000,course=900,heading=90,second=30,status=0";
}

TEST_F(AisPool, TargetsStayInMmsiOrderAndAnUpdateMergesInPlace) {
  // Fed out of order, with the time derived from the MMSI, so the later checks show that each time
  // stayed with its target: 100 was heard at 1100, 300 at 1300.
  for (U32 m : {300u, 100u, 200u}) EXPECT_EQ(feed(pos(m), 1000 + m), AIS_OK);
  ASSERT_EQ(T_NMEA_u32GetAisNumOfTargets(), 3u);
  EXPECT_EQ(at(0)->aisInfo.MMSI, 100u);
  EXPECT_EQ(at(1)->aisInfo.MMSI, 200u);
  EXPECT_EQ(at(2)->aisInfo.MMSI, 300u);
  EXPECT_EQ(at(0)->ReceiveLastTime, 1100);
  EXPECT_EQ(at(2)->ReceiveLastTime, 1300);
  EXPECT_EQ(feed(pos(200, 55), 2000), AIS_OK);
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 3u);
  EXPECT_NEAR(at(1)->aisInfo.Sog, 5.5, 1e-9);
  EXPECT_EQ(at(1)->ReceiveLastTime, 2000);
  // The slot just past the last target has to read as unused.
  EXPECT_EQ(T_NMEA_pAisPool()->TargetStruct[3].aisInfo.validTarget, FALSE);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(300), 2);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(250), -1);
  ais_DeviceInfo* e = nullptr;
  // Valid indexes run from 0 to the count less one: with three targets -1 and 3 are refused and 2
  // is accepted.
  EXPECT_FALSE(T_NMEA_bScanAisPoints(-1, &e));
  EXPECT_FALSE(T_NMEA_bScanAisPoints(3, &e));
  EXPECT_TRUE(T_NMEA_bScanAisPoints(2, &e));
}

TEST_F(AisPool, EachTypeMergesOnlyItsGroups) {
  feed(pos(500, 123));
  // With a single target the slot doesn't move, so this pointer serves for the whole test.
  ais_DeviceInfo* e = at(0);
  // Type 5: the static fields change; speed, course and position keep value and flag.
  feed("type=5,mmsi=500,shipname=NORDIC,callsign=LA1234,shiptype=70,to_bow=5,to_stern=5,to_port=1,to_starboard=1,"
       "destination=OSLO,imo=7654321,draught=50,month=6,day=1,hour=12,minute=0");
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.Name), "NORDIC");
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.CallSign), "LA1234");
  EXPECT_EQ(e->aisInfo.IMO, 7654321u);
  EXPECT_EQ(e->aisInfo.LastMsg, 5);
  EXPECT_NEAR(e->aisInfo.Sog, 12.3, 1e-9);
  EXPECT_EQ(e->aisInfo.validityFlag[SOG_FLAG_INDEX], TRUE);
  EXPECT_EQ(e->aisInfo.validityFlag[SHIPPOS_FLAG_INDEX], TRUE);
  EXPECT_NEAR(e->aisInfo.Latitude, 45.0, 1e-9);
  // Type 1 with speed not available: the flag falls, the value stays.
  feed(pos(500, 1023));
  // The stored value outlives its flag, so a reader has to test the flag first; the 12.3 below is
  // the old speed, not a current one.
  EXPECT_EQ(e->aisInfo.validityFlag[SOG_FLAG_INDEX], FALSE);
  EXPECT_NEAR(e->aisInfo.Sog, 12.3, 1e-9);
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.Name), "NORDIC");
  // 24 A: only the name.
  feed("type=24,partno=0,mmsi=500,shipname=SOUTHERN");
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.Name), "SOUTHERN");
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.CallSign), "LA1234");
  EXPECT_EQ(e->aisInfo.ShipType, 70);
  // 24 B: call sign, ship type and dimensions only.
  feed("type=24,partno=1,mmsi=500,callsign=LB9,shiptype=36,to_bow=9,to_stern=9,to_port=2,to_starboard=2");
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.CallSign), "LB9");
  EXPECT_EQ(e->aisInfo.ShipType, 36);
  EXPECT_EQ(e->aisInfo.ShipDimension.DimBow_A, 9u);
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.Name), "SOUTHERN");
  EXPECT_STREQ(reinterpret_cast<const char*>(e->aisInfo.Destination), "OSLO");
  // Still the type 5 date, 1 * 10000 + 6 * 100 for 1 June: neither part of type 24 nor the
  // position report touches it.
  EXPECT_EQ(e->aisInfo.Eta.Date, 10600u);
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 1u);
}

TEST_F(AisPool, UpdateDataReportsWhetherAnythingWasTakenOver) {
  ais_manager::AISManager m;
  aisTargetINFO fresh{}, stored{};
  // With no validity flag set in the fresh data there is nothing to take over.
  EXPECT_EQ(m.UpdateData(1, 0, fresh, stored), AIS_ERR_NOTHING_MERGED);
  fresh.validityFlag[SOG_FLAG_INDEX] = TRUE;
  fresh.Sog = 4.0;
  // The same flagged speed is offered under three message types, and the type decides: 5 and 4
  // leave it, 18 takes it.
  EXPECT_EQ(m.UpdateData(5, 0, fresh, stored), AIS_ERR_NOTHING_MERGED);  // type 5 carries no speed
  EXPECT_EQ(stored.Sog, 0.0);
  EXPECT_EQ(m.UpdateData(18, 0, fresh, stored), AIS_OK);
  EXPECT_EQ(stored.Sog, 4.0);
  EXPECT_EQ(m.UpdateData(4, 0, fresh, stored), AIS_ERR_NOTHING_MERGED);
}

TEST_F(AisPool, RemovalMovesTimesAndAlarmFlagsWithTheTargets) {
  AISPOOL* pool = T_NMEA_pAisPool();
  // Each target is heard at a time equal to its MMSI, so a time left behind by the removal would
  // show up at once.
  for (U32 m : {10u, 20u, 30u}) feed(pos(m), m);
  // The flags are set by hand on slots 1 and 2, and after slot 0 is removed they have to be found
  // on slots 0 and 1.
  pool->TargetStruct[1].bAisAlarmActive = TRUE;
  pool->TargetStruct[2].bAisAlarmCleared = TRUE;
  std::strcpy(pool->TargetStruct[0].sAlarmString, "slot 0");
  ASSERT_EQ(ais_RemoveTarget(pool, 0), AIS_OK);
  EXPECT_EQ(pool->NumOfTargets, 2u);
  EXPECT_EQ(pool->TargetStruct[0].aisInfo.MMSI, 20u);
  EXPECT_EQ(pool->TargetStruct[0].ReceiveLastTime, 20);
  EXPECT_EQ(pool->TargetStruct[0].bAisAlarmActive, TRUE);
  EXPECT_EQ(pool->TargetStruct[1].aisInfo.MMSI, 30u);
  EXPECT_EQ(pool->TargetStruct[1].ReceiveLastTime, 30);
  EXPECT_EQ(pool->TargetStruct[1].bAisAlarmCleared, TRUE);
  // Slot 1 held the active alarm before the move, so FALSE here shows that the old flag was
  // overwritten by that of the target moving in.
  EXPECT_EQ(pool->TargetStruct[1].bAisAlarmActive, FALSE);
  EXPECT_EQ(pool->TargetStruct[2].aisInfo.validTarget, FALSE);
  EXPECT_STREQ(pool->TargetStruct[0].sAlarmString, "slot 0");  // the text stays with its slot
  // Index 2 was valid before the removal, but now equals the count.
  EXPECT_EQ(ais_RemoveTarget(pool, 2), AIS_ERR_FIELD);           // past the targets: refused
  EXPECT_EQ(pool->NumOfTargets, 2u);
}

TEST_F(AisPool, AFullPoolGivesUpTheTargetHeardLeastRecently) {
  AISPOOL* pool = T_NMEA_pAisPool();
  for (U32 i = 0; i < AIS_MAX_TARGETS; ++i) {
    // MMSI 1000 + i heard at 5000 - i: the highest MMSI is the oldest, except one older still.
    feed(pos(1000 + i), i == 40 ? 100 : 5000 - i);
  }
  ASSERT_EQ(pool->NumOfTargets, AIS_MAX_TARGETS);
  // 999 is below the MMSIs already stored, so the new target has to enter at slot 0 and the ones
  // before the freed slot move up.
  EXPECT_EQ(feed(pos(999), 6000), AIS_OK);
  EXPECT_EQ(pool->NumOfTargets, AIS_MAX_TARGETS);
  EXPECT_EQ(pool->TargetStruct[0].aisInfo.MMSI, 999u);
  EXPECT_EQ(T_NMEA_s32GetAisIndex(1040), -1);
  ASSERT_EQ(g_deleted.size(), 1u);
  EXPECT_EQ(g_deleted[0].mmsi, 1040u);
  // 1040 sat at index 40 because the pool began at 1000. Had the new target gone in at slot 0
  // first, the hook would have been told 41.
  EXPECT_EQ(g_deleted[0].index, 40);
  for (UINT i = 1; i < AIS_MAX_TARGETS; ++i) {
    // Strictly less: this rules out a duplicate left by the shifting as well as a wrong order.
    EXPECT_LT(pool->TargetStruct[i - 1].aisInfo.MMSI, pool->TargetStruct[i].aisInfo.MMSI);
  }
  // A known MMSI in a full pool is merged, nothing given up.
  EXPECT_EQ(feed(pos(1100, 55), 6001), AIS_OK);
  EXPECT_EQ(g_deleted.size(), 1u);
}

TEST_F(AisPool, SilentTargetsTimeOutAsTheNavigationTaskWalksThePool) {
  // At 1959 targets 2 and 3 have been silent for 959 seconds and at 1960 for 960, where they time
  // out; 1 and 4 have then been silent for only 919.
  for (U32 m : {1u, 2u, 3u, 4u}) feed(pos(m), m == 2 || m == 3 ? 1000 : 1041);
  set_time(1000 + 959);
  // The walk: the same index again after a removal, else the next.
  const auto walk = [] {
    std::vector<ULONG> examined;
    // Held over the whole walk, since the index and the pointer mean something only while nobody
    // else moves the targets.
    MutexGuard guard(RES_AIS_DATA);
    ais_DeviceInfo* e = nullptr;
    for (S32 i = 0; T_NMEA_bScanAisPoints(i, &e);) {
      examined.push_back(e->aisInfo.MMSI);
      // A removal moves the next target into this index, so stepping on would skip it. The scan in
      // the loop condition fetches the entry afresh each turn and ends the loop once the index
      // reaches the shrunken count.
      if (T_NMEA_bAisCheckTimeout(e, static_cast<UINT>(i)) == FALSE) ++i;
    }
    return examined;
  };
  EXPECT_EQ(walk(), (std::vector<ULONG>{1, 2, 3, 4}));
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 4u);
  set_time(1000 + 960);
  EXPECT_EQ(walk(), (std::vector<ULONG>{1, 2, 3, 4}));  // 2 removed, index 1 examined again: 3, removed: 4
  EXPECT_EQ(T_NMEA_u32GetAisNumOfTargets(), 2u);
  EXPECT_EQ(at(0)->aisInfo.MMSI, 1u);
  EXPECT_EQ(at(1)->aisInfo.MMSI, 4u);
  ASSERT_EQ(g_deleted.size(), 2u);
  EXPECT_EQ(g_deleted[0].mmsi, 2u);
  EXPECT_EQ(g_deleted[0].index, 1);
  EXPECT_EQ(g_deleted[1].mmsi, 3u);
  // Target 3 had moved from index 2 to 1 when 2 was removed, so the hook is told 1 twice.
  EXPECT_EQ(g_deleted[1].index, 1);
  // Without a known time nothing times out.
  H_DATABASE_vDeleteEntry(FOURCC("IDTM"));
  EXPECT_EQ(T_NMEA_bAisCheckTimeout(at(0), 0), FALSE);
}

TEST_F(AisPool, InitialisationAndCopies) {
  AISPOOL* pool = T_NMEA_pAisPool();
  feed(pos(77));
  std::strcpy(pool->TargetStruct[0].sAlarmString, "kept");
  // Initialising resets the target records and the count but leaves the alarm text of the slot,
  // just as a removal does.
  ASSERT_EQ(ais_InitStruct(pool), AIS_OK);
  EXPECT_EQ(pool->NumOfTargets, 0u);
  const aisTargetINFO& t = pool->TargetStruct[0].aisInfo;
  EXPECT_EQ(t.validTarget, FALSE);
  EXPECT_EQ(t.MMSI, 0u);
  EXPECT_EQ(t.NavStatus, NAV_STATUS_NOT_DEFINED);
  EXPECT_EQ(t.PosAccuracy, LOWER_TEN_METERS);
  for (BOOL f : t.validityFlag) EXPECT_EQ(f, FALSE);
  EXPECT_STREQ(pool->TargetStruct[0].sAlarmString, "kept");
  feed(pos(78));
  // The three null arguments are accepted, and the call empties the pool as initialising does.
  EXPECT_EQ(ais_ResetABM(pool, nullptr, nullptr, nullptr), AIS_OK);
  EXPECT_EQ(pool->NumOfTargets, 0u);
  // A source that is not a target only clears validTarget.
  aisTargetINFO to{}, from{};
  to.validTarget = TRUE;
  to.MMSI = 5;
  EXPECT_EQ(ais_CopyTarget(&to, &from), AIS_OK);
  EXPECT_EQ(to.validTarget, FALSE);
  EXPECT_EQ(to.MMSI, 5u);
  feed(pos(79));
  // Static storage keeps a whole pool off the stack.
  static AISPOOL copy;
  EXPECT_EQ(ais_CopyData(pool, &copy), AIS_OK);
  // Compares the raw bytes of the whole structure, unused slots and alarm texts included, so
  // copying just the valid targets would not do.
  EXPECT_EQ(std::memcmp(&copy, pool, sizeof copy), 0);
  // The records keep their 32-bit fields.
  static_assert(sizeof(aisTargetINFO::MMSI) == 4 && sizeof(aisTargetINFO::TrueHeading) == 4);
  // Nineteen flags of four bytes each; a narrower flag type or a changed number of flags stops the
  // build here.
  static_assert(sizeof(aisTargetINFO::validityFlag) == 19 * 4);
}

TEST_F(AisPool, ShipTypePhrases) {
  struct Case {
    U32 type;
    const char* text;
  };
  // Takes both ends of the ranges that share a phrase, such as 20 and 29, and numbers outside
  // them. A single blank, not an empty text, is expected where there is no phrase. The spellings
  // are those the unit puts out, so they have to match letter for letter.
  const std::vector<Case> cases = {{0, " "},          {19, " "},        {20, "Wing in ground"}, {29, "Wing in ground"},
                                   {30, "Fishing"},   {31, "Towing"},   {32, "Towing"},        {33, "Dredger"},
                                   {34, "Dive vessel"}, {35, "Millitary"}, {36, "Sailing"},    {37, "Passenger"},
                                   {38, "Reserved"},  {39, "Reserved"}, {40, "High speed craft"}, {49, "High speed craft"},
                                   {50, "Pilot Vessel"}, {51, " "},     {52, "Tugs"},          {53, "Port tenders"},
                                   {54, "Vessel with antipollution"}, {55, "Law enforcement"}, {56, "Spare for assignment"},
                                   {57, "Spare for assignment"}, {58, "Medical transport"}, {59, "RR resolution N18"},
                                   {60, "Passenger"}, {69, "Passenger"}, {70, "Cargo"},       {79, "Cargo"},
                                   {80, "Tanker"},    {89, "Tanker"},   {90, "Unknown"},       {99, "Unknown"},
                                   {100, " "},        {255, " "}};
  for (const Case& c : cases) {
    char out[80] = {};
    T_NMEA_vGetShipTypeStr(c.type, LANGUAGE_ENGLISH, out);
    EXPECT_STREQ(out, c.text) << c.type;
  }
  // A wide-text language: the English text widened.
  char wide[80] = {};
  T_NMEA_vGetShipTypeStr(37, LANGUAGE_ENGLISH_UNICODE, wide);
  // Two bytes a character, high byte first. "Passenger" has nine letters and fills bytes 0 to 17,
  // so its 'r' is at 17 and the two-byte terminator at 18 and 19.
  EXPECT_EQ(wide[0], 0);
  EXPECT_EQ(wide[1], 'P');
  EXPECT_EQ(wide[17], 'r');
  EXPECT_EQ(wide[18], 0);
  EXPECT_EQ(wide[19], 0);
}

}  // namespace
