// The downrigger control profile's database map: the table, the mapping
// functions, the labels, items received from the master, changes of the
// head unit's items sent to it, the iteration and the relaying of items by
// the owner's network.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "support/log_capture.h"
#include "zenlith_env.h"

namespace {

using zenlith_test::db_items;
using zenlith_test::item;

// Reads exactly s[0] to s[3], so the text needs at least four characters; anything after the
// fourth is ignored.
FOURCHARID fc(const char* s) { return MAKE_FOURCHARID(s[0], s[1], s[2], s[3]); }

// Adds to the owner fixture a shortcut to the subscribed state and readers for database items. The
// tests reach the profile by three ways: texts from the master through data(), direct calls, and
// database writes whose notices drain_settings() passes on.
class ZenlithMap : public zenlith_test::Owner {
 protected:
  // Authorized and subscribed: the master's items answer id 1001.
  void subscribed() {
    // Authorization comes first, then the subscription. What both steps sent and raised is dropped
    // afterwards, so a test can compare texts() and raised() with exact counts of its own.
    authorize();
    U_ZENLITH_CONTROL_PROFILE_vRegisterForNotifications();
    texts().clear();
    raised().clear();
  }
  static U32 u32(const char* id) {
    // The fetch result is ignored. If the fetch writes nothing, this odd starting value comes
    // back, so an item that does not exist cannot pass for one that holds 0.
    U32 v = 0xDEADBEEF;
    H_DATABASE_bFetchU32(fc(id), &v, nullptr, nullptr);
    return v;
  }
  static float f32(const char* id) {
    // Starts at -1 for the same reason: the tests expect 0.0 from a freshly created item, and a
    // fetch that wrote nothing must look different.
    float v = -1.0f;
    H_DATABASE_bFetchFloat(fc(id), &v, nullptr, nullptr);
    return v;
  }
  // The master's texts carry a float as the integer with the same 32 bits: 6.0f becomes
  // 0x40C00000, written as 1086324736. The memcpy copies the bits without converting the number,
  // as a cast would.
  static U32 bits(float f) {
    U32 u = 0;
    std::memcpy(&u, &f, sizeof u);
    return u;
  }
};

TEST_F(ZenlithMap, TheTableHas45RowsOfKnownTypesAndNoDuplicateHeadItemsAcrossRows) {
  for (int r = 0; r < ZENLITH_MAP_ROWS; ++r) {
    const ZenlithDatabaseItemMap& row = s_ZenlithDatabaseItemMap[r];
    EXPECT_LE(row.eZenlithDbType, ZenlithDbTypeGlobalSetting) << r;
    EXPECT_NE(U_BLUETOOTH_JSON_eDbItemGroup(row.fcidZenlith), jsonDbItemGroupUnknown) << r;
    // All four head columns of a row are compared with the first column of every earlier row.
    // Repeats inside one row are not compared.
    for (int r2 = 0; r2 < r; ++r2)
      for (int c = 0; c < 4; ++c) EXPECT_NE(row.fcidControlHead[c], s_ZenlithDatabaseItemMap[r2].fcidControlHead[0]);
  }
  // These two pin positions in the table, row and column both counted from 0, so column 2 belongs
  // to downrigger 3. A row inserted or removed before them makes the test fail.
  EXPECT_EQ(s_ZenlithDatabaseItemMap[25].fcidControlHead[2], FOURCC("OP13"));
  EXPECT_EQ(s_ZenlithDatabaseItemMap[44].fcidControlHead[3], FOURCC("OBL4"));
}

TEST_F(ZenlithMap, MappedItemsByNetworkIdAndDevice) {
  // Device 0 shares the first column with device 1, so RDLC gives OLC1 for 0 and OLC3 for 3, while
  // -1 and 5 are outside and give SNUL. IDEP gives the same head item for each device. For SBL3
  // the 3 in the network id decides, not the device: device 2 still gets OBL3.
  const struct {
    const char* network;
    int device;
    const char* head;
  } cases[] = {
      {"RDLC", 3, "OLC3"}, {"RDLC", 0, "OLC1"}, {"RDLC", 4, "OLC4"}, {"RDLC", 5, "SNUL"}, {"RDLC", -1, "SNUL"},
      {"IDEP", 0, "ODEP"}, {"IDEP", 1, "ODEP"}, {"IDEP", 2, "ODEP"}, {"IDEP", 3, "ODEP"}, {"IDEP", 4, "ODEP"},
      {"SLNG", 1, "SNUL"}, {"SBL3", 2, "OBL3"}, {"SD11", 2, "OP12"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.network << " " << c.device);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_fcidGetMappedControlHeadDbItem(
                  fc(c.network), static_cast<jsonDeviceId>(c.device)),
              fc(c.head));
  }
  // The range goes one past each end. Id 2 builds "OBL2"; ids -1, 0 and 5 build texts that are not
  // used, because SNUL is expected there. Device 0, all downriggers, has no label item of its own.
  for (int id = -1; id <= 5; ++id) {
    const char want[5] = {'O', 'B', 'L', static_cast<char>('0' + id), 0};
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_fcidGetDownriggerLabel(static_cast<jsonDeviceId>(id)),
              id >= 1 && id <= 4 ? FOURCC(want) : FOURCC("SNUL"));
  }
}

TEST_F(ZenlithMap, TheStartCreatesTheHeadItemsAndSubscribesTheSettings) {
  start();
  EXPECT_EQ(u32("ORM3"), 0u);
  EXPECT_EQ(f32("OLC4"), 0.0f);
  DB_ATTRIBUTES a{};
  ASSERT_TRUE(H_DATABASE_bFetch(FOURCC("OVL2"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_VOLTAGE);
  ASSERT_TRUE(H_DATABASE_bFetch(FOURCC("OBA2"), nullptr, nullptr, &a));
  EXPECT_EQ(a.DataType, D_UNKNOWN);
  // A setting change reaches M_BTNC; a status change does not.
  H_DATABASE_bUpdateValueU32(FOURCC("OLC2"), 5, P_NORMAL);
  // The zero also shows that the start itself left no notice waiting in M_BTNC, so the two counted
  // below come from the two setting writes alone.
  EXPECT_EQ(drain_settings(), 0);
  H_DATABASE_bUpdateValueU32(FOURCC("OPI3"), 5, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("OBL1"), 49, P_NORMAL);
  EXPECT_EQ(drain_settings(), 2);
}

TEST_F(ZenlithMap, LabelsMapLabelCharactersToDownriggers) {
  subscribed();
  // Two answers must be kept apart: a valid label that no downrigger holds gives All, a character
  // outside '0' to '4' gives Unknown. '/' and '5' are the direct neighbours of that range, and the
  // plain number 1 is not the character '1'.
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('0'), jsonDeviceIdDownriggerAll);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('1'), jsonDeviceIdDownriggerAll);  // none yet
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('5'), jsonDeviceIdUnknown);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('/'), jsonDeviceIdUnknown);
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel(1), jsonDeviceIdUnknown);
  // The downrigger that gets the label is named by the digit in SBL2, while the deviceId is
  // downriggerAll. The value is the character code, so '1' travels as 49 and is stored as 49 in
  // OBL2.
  data(db_items(1001, item("downriggerAll", "SBL2", '1')));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('1'), jsonDeviceIdDownrigger2);
  EXPECT_EQ(u32("OBL2"), 49u);
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0], ZenlithEventLabelChanged);
  // Values outside '1' to '4' land in the item but change no label.
  raised().clear();
  // 48 and 53 are '0' and '5', just outside the label characters. 4294967295 is the largest U32
  // and must arrive in the item without being cut or turned negative.
  for (long long v : {48LL, 53LL, 0LL, 4294967295LL}) {
    data(db_items(1001, item("downriggerAll", "SBL3", v), "notify"));
    EXPECT_EQ(u32("OBL3"), static_cast<U32>(v));
  }
  EXPECT_TRUE(raised().empty());
  for (int l = '1'; l <= '4'; ++l)
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel(l),
              l == '1' ? jsonDeviceIdDownrigger2 : jsonDeviceIdDownriggerAll);
  // The item was written without a notice to M_BTNC (it is not sent back).
  EXPECT_EQ(drain_settings(), 0);
  EXPECT_TRUE(texts().empty());
}

TEST_F(ZenlithMap, ReceivedItemsLandInTheirColumnsAndOnlyModesOf1To4Count) {
  subscribed();
  // Four items in one text, each with a different fate: a depth for column 2, a mode for device 0
  // that is stored in the first column, a depth from an unknown device name that is dropped, and
  // SLNG, which has no head item.
  data(db_items(1001, item("downrigger2", "RDLC", bits(6.0f)) + "," + item("downriggerAll", "RDRM", 5) + "," +
                          item("velmaro", "RDLC", bits(1.0f)) + "," + item("downrigger1", "SLNG", 3)));
  EXPECT_FLOAT_EQ(f32("OLC2"), 6.0f);
  EXPECT_FLOAT_EQ(f32("OLC1"), 0.0f);  // device 5 has no column
  EXPECT_EQ(u32("ORM1"), 5u);
  // ORM1 holds 5 by now, yet downrigger 1 is not in manual down: the mode came for device 0, which
  // only shares the column. The same 5 sent by downrigger3 below does count.
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bManualDown(jsonDeviceIdDownrigger1));
  EXPECT_TRUE(raised().empty());  // a depth and a mode of device 0 raise nothing
  data(db_items(1001, item("downrigger3", "RDRM", 5), "notify"));
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bManualDown(jsonDeviceIdDownrigger3));
  ASSERT_EQ(raised().size(), 1u);
  EXPECT_EQ(raised()[0], ZenlithEventOpMode);
}

TEST_F(ZenlithMap, HeadUnitChangesTravelAsSettingsOnly) {
  subscribed();
  // STXS 1: the downriggers use their own transducer.
  data(db_items(1001, item("downrigger1", "STXS", 1)));
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bUseDromelTransducer());
  texts().clear();
  const struct {
    const char* head;
    U32 value;
    const char* sent;  // null: nothing
    const char* device;
  } cases[] = {
      {"OLC2", 7, nullptr, nullptr},
      {"OPI3", 11, "SD1I", "downrigger3"},
      {"OBL1", 50, "SBL1", "downriggerAll"},
      {"ODEP", 3, nullptr, nullptr},
      {"SLNG", 3, nullptr, nullptr},
      {"IDEP", 3, nullptr, nullptr},  // with the downriggers' own transducer
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    texts().clear();
    U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(fc(c.head), c.value);
    // The rows without a text must leave the loop here: their sent and device are null and may not
    // be joined to a std::string below.
    if (c.sent == nullptr) {
      EXPECT_TRUE(texts().empty());
      continue;
    }
    ASSERT_EQ(texts().size(), 1u);
    // The profile writes a space on both sides of the colon, unlike the hand-written master texts,
    // so the searched parts must have the same spacing.
    EXPECT_TRUE(sent_contains(0, "\"method\" : \"setDbItem\""));
    EXPECT_TRUE(sent_contains(0, std::string("\"fcid\" : \"") + c.sent + "\""));
    EXPECT_TRUE(sent_contains(0, std::string("\"deviceId\" : \"") + c.device + "\""));
    EXPECT_TRUE(sent_contains(0, "\"value\" : " + std::to_string(c.value)));
  }
}

TEST_F(ZenlithMap, WithoutTheirOwnTransducerTheHeadUnitSendsItsDepthAndSonar) {
  // Both values are in the database before the subscription, so they are ready when STXS 0
  // arrives.
  H_DATABASE_bUpdateValueU32(FOURCC("SSTS"), 3, P_NORMAL);
  H_DATABASE_bUpdateValueU32(FOURCC("SSEN"), 17, P_NORMAL);
  subscribed();
  test_support::LogCapture log;
  data(db_items(1001, item("downrigger1", "STXS", 0)));
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bUseDromelTransducer());
  // The STXS 0 item alone triggers both texts, in this order; no setting was changed and no notice
  // handed over.
  ASSERT_EQ(texts().size(), 2u);
  EXPECT_TRUE(sent_contains(0, "\"fcid\" : \"RMSD\""));
  EXPECT_TRUE(sent_contains(0, "\"value\" : 1"));
  EXPECT_TRUE(sent_contains(1, "\"fcid\" : \"SSEN\""));
  EXPECT_TRUE(sent_contains(1, "\"value\" : 17"));
  EXPECT_TRUE(log.contains("Send RMSD = 1"));
  EXPECT_TRUE(log.contains("Send SSEN = 17"));
  texts().clear();
  // The depth is handed over as float bits: 4.5f is 0x40900000, so the text carries 1083179008
  // while the log shows 4.500000. With STXS 1 the same id sends nothing.
  U_ZENLITH_CONTROL_PROFILE_vHandleUpdateDbItem(FOURCC("IDEP"), bits(4.5f));
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_TRUE(sent_contains(0, "\"fcid\" : \"IDEP\""));
  EXPECT_TRUE(sent_contains(0, "\"deviceId\" : \"downrigger1\""));
  EXPECT_TRUE(sent_contains(0, "\"value\" : " + std::to_string(bits(4.5f))));
  EXPECT_TRUE(log.contains("Send IDEP = 4.500000"));
}

TEST_F(ZenlithMap, AChangedSettingReachesTheMasterThroughTheOwnersMailbox) {
  subscribed();
  // Nothing calls the profile directly here. The database write posts a notice to M_BTNC,
  // drain_settings() hands it over, and the profile turns OP24 into SD12 for downrigger4: the last
  // digit is the column.
  H_DATABASE_bUpdateValueU32(FOURCC("OP24"), 12, P_NORMAL);
  EXPECT_EQ(drain_settings(), 1);
  ASSERT_EQ(texts().size(), 1u);
  EXPECT_TRUE(sent_contains(0, "\"fcid\" : \"SD12\""));
  EXPECT_TRUE(sent_contains(0, "\"deviceId\" : \"downrigger4\""));
}

TEST_F(ZenlithMap, TheIterationVisitsFourOfEachPerDownriggerRowAndOneOfTheOthers) {
  // The state holds row and column. Each call returns the item at that position and moves the
  // state on, until SNUL marks the end.
  NetworkDbItemState st{0, 0};
  std::vector<FOURCHARID> seen;
  for (FOURCHARID id = U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(&st); id != FOURCC("SNUL");
       id = U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(&st)) {
    seen.push_back(id);
    // Stops a walk that never reaches SNUL. 45 rows with four columns give at most 180 items, so
    // 200 is out of reach for a correct walk.
    ASSERT_LT(seen.size(), 200u);
  }
  int expected = 0;
  // The expected count is taken from the table itself, so new rows need no change here. The twelve
  // ids below show both kinds: eight rows with one item each, then one row with four.
  for (const ZenlithDatabaseItemMap& r : s_ZenlithDatabaseItemMap)
    expected += (r.eZenlithDbType == ZenlithDbTypeClientStatus || r.eZenlithDbType == ZenlithDbTypeClientSetting) ? 4 : 1;
  ASSERT_EQ(static_cast<int>(seen.size()), expected);
  const std::vector<FOURCHARID> first = {FOURCC("ODEP"), FOURCC("OFPD"), FOURCC("OFPT"), FOURCC("OFPS"),
                                         FOURCC("OFST"), FOURCC("OFSS"), FOURCC("OTXS"), FOURCC("OFBT"),
                                         FOURCC("OLC1"), FOURCC("OLC2"), FOURCC("OLC3"), FOURCC("OLC4")};
  EXPECT_EQ(std::vector<FOURCHARID>(seen.begin(), seen.begin() + 12), first);
  EXPECT_EQ(seen.back(), FOURCC("OBL4"));
  // Out of range positions.
  for (NetworkDbItemState bad : {NetworkDbItemState{45, 0}, NetworkDbItemState{0, 4}, NetworkDbItemState{-1, 0},
                                 NetworkDbItemState{0, -1}}) {
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(&bad), FOURCC("SNUL"));
  }
  NetworkDbItemState last{44, 0};
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(&last), FOURCC("OBL4"));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_fcidGetNextNetworkDatabaseItem(nullptr), FOURCC("SNUL"));
}

TEST_F(ZenlithMap, SendableSettingsForMasterAndClient) {
  // The first flag of the call selects the master's view. A master may send status items and
  // settings, a client just the settings, and an id without a mapping is refused for both.
  const struct {
    const char* head;
    bool master, client;
  } cases[] = {
      {"OLC2", true, false}, {"OPI3", true, true}, {"OBL4", true, true},
      {"ODEP", true, false}, {"SLNG", false, false}, {"OUTE", true, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.head);
    const FOURCHARID id = fc(c.head);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bIsSendableNetworkSetting(TRUE, id) != 0, c.master);
    EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_bIsSendableNetworkSetting(FALSE, id) != 0, c.client);
  }
}

TEST_F(ZenlithMap, ANetworkMasterTakesOnlySettingsAClientTakesAllAndAppliesLabelsAndModes) {
  start();
  const MBOX net = M_NMEA;
  // Master.
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, TRUE, FOURCC("OLC2"), 9));
  EXPECT_EQ(u32("OLC2"), 0u);
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, TRUE, FOURCC("OPI2"), 9));
  EXPECT_EQ(u32("OPI2"), 9u);
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, TRUE, FOURCC("SLNG"), 9));
  // A master does not apply labels.
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, TRUE, FOURCC("OBL3"), '1'));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('1'), jsonDeviceIdDownriggerAll);
  // Client.
  U_ZENLITH_CONTROL_PROFILE_vConnectNetworkClient();
  drain();
  ASSERT_EQ(state(), ZenlithControlStateClient);
  // Drops the events of the start and the connection, so that the list compared below holds only
  // what the network items raised.
  raised().clear();
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, FALSE, FOURCC("OLC2"), 9));
  EXPECT_EQ(u32("OLC2"), 9u);
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, FALSE, FOURCC("OBL3"), '1'));
  EXPECT_EQ(U_ZENLITH_CONTROL_PROFILE_eGetDeviceIdFromLabel('1'), jsonDeviceIdDownrigger3);
  test_support::LogCapture log;
  // The ORM4 item changes the mode of downrigger 4 at once, before the raised event is handed back
  // to the profile.
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, FALSE, FOURCC("ORM4"), 8));
  EXPECT_TRUE(log.contains("Downrigger #4: mode = 8"));
  EXPECT_TRUE(U_ZENLITH_CONTROL_PROFILE_bCycleMode(jsonDeviceIdDownrigger4));
  const std::vector<ZenlithEvent> want = {ZenlithEventLabelChanged, ZenlithEventOpMode};
  EXPECT_EQ(raised(), want);
  // The direct calls above left their events in the queue. Handing them back must not move the
  // client to another state.
  drain();
  EXPECT_EQ(state(), ZenlithControlStateClient);
  EXPECT_FALSE(U_ZENLITH_CONTROL_PROFILE_bHandleUpdateNetworkDbItem(net, FALSE, FOURCC("SLNG"), 1));
}

TEST_F(ZenlithMap, RegisteringTheNetworksItemsSubscribesAndAClientZeroesItsSettings) {
  start();
  const MBOX net = M_NMEA;
  H_DATABASE_bUpdateValueU32(FOURCC("OPI1"), 4, P_NORMAL);
  // The first flag says master or client, the second subscribes or unsubscribes. Subscribing as a
  // client sets OPI1 from 4 to 0.
  U_ZENLITH_CONTROL_PROFILE_vRegisterNetworkDatabaseItems(net, FALSE, TRUE);
  EXPECT_EQ(u32("OPI1"), 0u);
  // Takes every waiting message from the network's mailbox, frees it and returns how many there
  // were, so each call also clears the way for the next count.
  const auto notices = [&]() {
    int n = 0;
    while (MSGHEADER* m = L_MBOX_Receive(net)) {
      H_MEMORY_vDumpMail(m);
      ++n;
    }
    return n;
  };
  // Discards what the writes and the registration have posted so far; without this the counts
  // below would include it.
  notices();
  drain_settings();
  H_DATABASE_bUpdateValueU32(FOURCC("OLC1"), 4, P_NORMAL);  // a status: a client did not subscribe
  EXPECT_EQ(notices(), 0);
  H_DATABASE_bUpdateValueU32(FOURCC("OPI1"), 5, P_NORMAL);
  EXPECT_EQ(notices(), 1);
  U_ZENLITH_CONTROL_PROFILE_vRegisterNetworkDatabaseItems(net, FALSE, FALSE);
  H_DATABASE_bUpdateValueU32(FOURCC("OPI1"), 6, P_NORMAL);
  EXPECT_EQ(notices(), 0);
  U_ZENLITH_CONTROL_PROFILE_vRegisterNetworkDatabaseItems(net, TRUE, TRUE);
  EXPECT_EQ(u32("OPI1"), 6u);  // a master keeps the values
  // As a master the status item is subscribed too. The mailbox was not emptied after registering,
  // so the count of one also requires that registering posts nothing.
  H_DATABASE_bUpdateValueU32(FOURCC("OLC1"), 7, P_NORMAL);
  EXPECT_EQ(notices(), 1);
  U_ZENLITH_CONTROL_PROFILE_vRegisterNetworkDatabaseItems(net, TRUE, FALSE);
  // Frees the notices that the writes above left in M_BTNC.
  drain_settings();
}

}  // namespace
