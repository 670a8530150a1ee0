// The downrigger protocol's devices: the device table, subscriptions and
// pending descriptions, connect and disconnect (also after a lost link),
// the mirror tables, the head unit's answers and the challenge answer
// (checked against Python's pow).
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "accessory/u_authentication.h"
#include "accessory/u_bluetooth_json.h"
#include "bluetooth_json_env.h"
#include "oracle.h"
#include "support/log_capture.h"

namespace {

using downrigger_test::addr;
using downrigger_test::Owner;
using downrigger_test::same;

// These addresses also appear as text in the JSON of the network tests ("10:00:00:00:00:02" for
// kRigger2, "30:00:00:00:00:0A" for kHead), so a changed byte here must be changed there as well.
const BD_ADDR_t kMaster = addr(0x10, 0x00, 0x00, 0x00, 0x00, 0x01);
const BD_ADDR_t kRigger2 = addr(0x10, 0x00, 0x00, 0x00, 0x00, 0x02);
const BD_ADDR_t kRigger3 = addr(0x10, 0x00, 0x00, 0x00, 0x00, 0x03);
const BD_ADDR_t kPhone = addr(0x20, 0x00, 0x00, 0x00, 0x00, 0x06);
const BD_ADDR_t kHead = addr(0x30, 0x00, 0x00, 0x00, 0x00, 0x0A);
// Stands for a peer that no slot holds. A test that wants it in the table puts it there itself.
const BD_ADDR_t kStranger = addr(0x40, 0x00, 0x00, 0x00, 0x00, 0x99);

// The helpers read the module's own tables directly, so a test sees the effect of a call on the
// stored state and not just its return value. Messages are put in with feed() and the answers are
// collected in sent.
class DownriggerDevices : public Owner {
 protected:
  // Describes a device without making it pending for anyone.
  static void known(const BD_ADDR_t& a, jsonDeviceId id, const char* name) {
    // The version is 100 plus the id, so each described device has its own value to compare:
    // downrigger 1 has 101, the head unit 110. ASSERT_EQ leaves just this helper; a failure is
    // recorded but the calling test goes on. The last two arguments differ here, which makes the
    // description pending for nobody; SetDeviceInfoCases shows the equal pair.
    ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&a, id, name, "SN", 100 + id, TRUE, jsonDeviceIdUnknown,
                                              jsonDeviceIdControlHead),
              0);
  }
  // The index is the device id itself: 0 is "downriggerAll", 1 to 4 the downriggers, 6 the phone,
  // 9 the test device, 10 the head unit. It is not checked, so ids such as -1 and 86 must not be
  // passed. The reference follows later changes of the slot.
  static const jsonDeviceInfo& slot(int i) { return s_jsonDeviceInfoTable[i].sDeviceInfo; }
  // The id matters beyond the answer: later notifications of this subscription carry it again.
  static std::string subscribe(U32 id, bool enable) {
    return "{\"apiver\":3,\"id\":" + std::to_string(id) +
           ",\"type\":\"command\",\"method\":\"notifyDeviceInfo\",\"params\":{\"enable\":" + (enable ? "true" : "false") +
           "}}";
  }
  // An entry is in use when its address is not zero, so this counts entries, not peers: a peer
  // that subscribed twice counts as two.
  static int subscriptions() {
    int n = 0;
    for (const jsonNotificationEntry& e : s_jsonNotificationTable) n += U_BLUETOOTH_JSON_bIsZeroAddress(&e.bdAddress) ? 0 : 1;
    return n;
  }
};

// Follows one subscription from the response through the notifications until nothing is pending.
// The subscriber has a slot of its own, number 6, and that slot gives it a bit in the other slots'
// masks.
TEST_F(DownriggerDevices, APhoneSubscribingGetsOnePendingDescriptionPerTick) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  known(kHead, jsonDeviceIdControlHead, "head");
  known(kPhone, jsonDeviceIdPhone, "phone");
  // The response is sent while the message is handled, before any tick, and already carries the
  // first description.
  ASSERT_EQ(feed(subscribe(70, true), kPhone), 0);
  ASSERT_EQ(sent.size(), 1u);
  // Descriptions go out in slot order: 1, 2, then 10. Four devices are known but three are listed,
  // because the phone is not told about itself.
  const struct {
    jsonMsgType type;
    const BD_ADDR_t* described;
    jsonDeviceId id;
    const char* name;
  } expected[] = {
      {jsonMsgResponse, &kMaster, jsonDeviceIdDownrigger1, "master"},
      {jsonMsgNotify, &kRigger2, jsonDeviceIdDownrigger2, "second"},
      {jsonMsgNotify, &kHead, jsonDeviceIdControlHead, "head"},
  };
  // The first pass checks the response that is already there; each later pass ticks once and
  // expects exactly one more message.
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(i);
    if (i > 0) U_BLUETOOTH_JSON_vTimerTick();
    // This must stop the test, because sent[i] is read next.
    ASSERT_EQ(sent.size(), i + 1);
    const jsonMessage& m = sent[i].message;
    EXPECT_EQ(m.eMsgType, expected[i].type);
    EXPECT_EQ(m.eMethod, jsonMethodNotifyDeviceInfo);
    // Notifications repeat the id of the subscribing command, which lets the peer match them to
    // it.
    EXPECT_EQ(m.u32MsgId, 70u);
    EXPECT_TRUE(same(m.bdAddress, kPhone));
    // Response and notification carry the same set of parameters; they differ in type and in the
    // result.
    EXPECT_EQ(m.sParams.eParamMask, 3718u);
    EXPECT_TRUE(same(m.sParams.bdAddress, *expected[i].described));
    EXPECT_EQ(m.sParams.eDeviceId, expected[i].id);
    EXPECT_STREQ(m.sParams.cName, expected[i].name);
    // The value that known() derived from the id, for example 102 for downrigger 2.
    EXPECT_EQ(m.sParams.nVersion, 100 + expected[i].id);
    EXPECT_EQ(m.sParams.bConnected, TRUE);
  }
  EXPECT_NE(sent[0].text.find("\"result\" : \"ok\""), std::string::npos);
  EXPECT_EQ(sent[1].text.find("\"result\""), std::string::npos);  // a notification has no result
  // A description that was sent is no longer pending, so further ticks are silent. The
  // subscription itself stays, as the count below shows.
  for (int i = 0; i < 5; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(sent.size(), 3u);
  EXPECT_EQ(subscriptions(), 1);
}

// Pending descriptions are kept as one bit per destination slot. A peer without a slot has no bit,
// so nothing can be queued for it, although its subscription is accepted.
TEST_F(DownriggerDevices, ASubscriberInNoSlotGetsTheEmptyDescriptionOnly) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  ASSERT_EQ(feed(subscribe(71, true), kStranger), 0);
  ASSERT_EQ(sent.size(), 1u);
  // The empty description still has all its members, with "downriggerAll" and the zero address,
  // and does not borrow the data of the two known devices.
  EXPECT_NE(sent[0].text.find("\"deviceId\" : \"downriggerAll\",\n      \"address\" : \"00:00:00:00:00:00\",\n"
                              "      \"name\" : \"\",\n      \"serial\" : \"\",\n      \"version\" : 0,\n"
                              "      \"connected\" : false"),
            std::string::npos)
      << sent[0].text;
  // Having nothing to describe is not an error: the subscription was entered, so the result is ok.
  EXPECT_NE(sent[0].text.find("\"result\" : \"ok\""), std::string::npos);
  for (int i = 0; i < 4; ++i) U_BLUETOOTH_JSON_vTimerTick();
  EXPECT_EQ(sent.size(), 1u);
}

// The phone sits in slot 6, so bit 6 of each slot's mask marks a description as pending for it.
TEST_F(DownriggerDevices, TwoSubscriptionsAreBothFreedByEnableFalse) {
  known(kPhone, jsonDeviceIdPhone, "phone");
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  ASSERT_EQ(feed(subscribe(80, true), kPhone), 0);
  ASSERT_EQ(feed(subscribe(81, true), kPhone), 0);
  // A second subscription by the same peer to the same method takes its own entry; it does not
  // replace the first.
  EXPECT_EQ(subscriptions(), 2);
  // The id 82 matches neither 80 nor 81, so the entries are found by the peer and the method and
  // not by message id. One command frees both.
  ASSERT_EQ(feed(subscribe(82, false), kPhone), 0);
  EXPECT_EQ(subscriptions(), 0);
  ASSERT_EQ(sent.size(), 3u);
  EXPECT_EQ(sent[2].message.eResult, jsonResultOk);
  EXPECT_EQ(sent[2].message.u32MsgId, 82u);
  // The answer to an unsubscription carries the empty description, even though the master is
  // known.
  EXPECT_EQ(sent[2].message.sParams.eDeviceId, jsonDeviceIdDownriggerAll);
  // Nothing left to remove: failure. The phone's pending bits were cleared.
  ASSERT_EQ(feed(subscribe(83, false), kPhone), 0);
  // The message itself was handled, so feed() returns 0; the refusal is seen in the answer's
  // result.
  EXPECT_EQ(sent.back().message.eResult, jsonResultFailure);
  // Bit 6 is the phone's. Bits left set would be sent to it as old news after a later
  // subscription.
  for (const jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) EXPECT_EQ(e.u32NotifyMask & (1u << 6), 0u);
}

// The same peer fills the whole table, since repeated subscriptions are not merged. The ids 100 to
// 131 fit; the one with id 200 comes too late.
TEST_F(DownriggerDevices, AFullSubscriptionTableAnswersFailure) {
  for (int i = 0; i < JSON_NOTIFICATION_ENTRIES; ++i) ASSERT_EQ(feed(subscribe(100 + i, true), kStranger), 0);
  EXPECT_EQ(subscriptions(), 32);
  ASSERT_EQ(feed(subscribe(200, true), kStranger), 0);
  // The refused command is still answered under its own id, and the entries already there are left
  // alone.
  EXPECT_EQ(sent.back().message.eResult, jsonResultFailure);
  EXPECT_EQ(sent.back().message.u32MsgId, 200u);
  EXPECT_EQ(subscriptions(), 32);
}

TEST_F(DownriggerDevices, ASubscriberInADeletedSlotSetsAndClearsNoBit) {
  // Id 86 of a deleted slot has no bit: shifting by it would be undefined.
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger3, jsonDeviceIdDownrigger3, "third");
  // Deleting changes the id but keeps the address, so the slot is still found for this peer
  // afterwards. That is how a subscriber can come with an id that is no slot number.
  ASSERT_EQ(U_BLUETOOTH_JSON_nDeleteDeviceInfo(jsonDeviceIdDownrigger3), 0);
  EXPECT_EQ(slot(3).eDeviceId, jsonDeviceIdDeleted);
  ASSERT_EQ(feed(subscribe(90, true), kRigger3), 0);
  // The master is known and would otherwise be pending for this subscriber. Its mask must stay
  // zero as well.
  for (const jsonDeviceInfoEntry& e : s_jsonDeviceInfoTable) EXPECT_EQ(e.u32NotifyMask, 0u);
  EXPECT_EQ(sent.back().message.sParams.eDeviceId, jsonDeviceIdDownriggerAll);
  // The entry was made for notifyDeviceInfo with id 90, yet the unknown method and id 0 match it,
  // so both act as "any". The result is 1 for the one entry removed.
  EXPECT_EQ(U_BLUETOOTH_JSON_nRemoveNotificationEntry(&kRigger3, jsonMethodUnknown, 0), 1);
}

// The cases build on each other: the phone's slot is filled with the long texts first and made to
// forget them later, so their order matters.
TEST_F(DownriggerDevices, SetDeviceInfoCases) {
  const BD_ADDR_t zero{};
  // A zero address marks a free slot. Stored as it is, it would make a described device look
  // absent, so the unknown address, all bytes 0xFF, is stored instead.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&zero, jsonDeviceIdVelmaro, "probe", "P1", 3, TRUE, jsonDeviceIdUnknown,
                                            jsonDeviceIdControlHead),
            0);
  EXPECT_TRUE(same(slot(5).bdAddress, s_bdUnknownAddress));
  EXPECT_TRUE(same(s_bdUnknownAddress, addr(0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF)));
  // A null address is treated like a zero one, and null texts are accepted.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(nullptr, jsonDeviceIdTest, nullptr, nullptr, 0, FALSE, jsonDeviceIdUnknown,
                                            jsonDeviceIdControlHead),
            0);
  EXPECT_TRUE(same(slot(9).bdAddress, s_bdUnknownAddress));
  // A device leaves the "downriggerAll" slot when it gets its own id.
  known(kRigger3, jsonDeviceIdDownriggerAll, "all");
  EXPECT_TRUE(same(slot(0).bdAddress, kRigger3));
  known(kRigger3, jsonDeviceIdDownrigger3, "third");
  // An address is held by one slot at a time: the old slot is freed when the device is entered in
  // slot 3.
  EXPECT_TRUE(U_BLUETOOTH_JSON_bIsZeroAddress(&slot(0).bdAddress));
  EXPECT_TRUE(same(slot(3).bdAddress, kRigger3));
  // Texts are cut at 16 characters.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&kPhone, jsonDeviceIdPhone, "abcdefghijklmnopqrs", "0123456789abcdefXYZ", 1,
                                            TRUE, jsonDeviceIdUnknown, jsonDeviceIdControlHead),
            0);
  // Both texts have 19 characters, so the last three are dropped: "qrs" here and "XYZ" in the
  // serial number. The stored text must still end in a zero byte for this comparison.
  EXPECT_STREQ(slot(6).cName, "abcdefghijklmnop");
  EXPECT_STREQ(slot(6).cSerial, "0123456789abcdef");
  // The head unit described by itself is pending for device 1.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&kHead, jsonDeviceIdControlHead, "head", "H", 7, TRUE,
                                            jsonDeviceIdControlHead, jsonDeviceIdControlHead),
            0);
  // The mask 2 is 1 << 1, the bit of slot 1.
  EXPECT_EQ(s_jsonDeviceInfoTable[10].u32NotifyMask, 2u);
  // 86: the slot holding the address forgets the device.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&kPhone, jsonDeviceIdDeleted, "x", "y", 1, TRUE, jsonDeviceIdUnknown,
                                            jsonDeviceIdControlHead),
            0);
  // The slot is searched by address, since 86 is no index. The id, name and connection go, but the
  // address stays, so the slot does not become free.
  EXPECT_EQ(slot(6).eDeviceId, jsonDeviceIdUnknown);
  EXPECT_STREQ(slot(6).cName, "");
  EXPECT_EQ(slot(6).bConnected, FALSE);
  EXPECT_TRUE(same(slot(6).bdAddress, kPhone));
  // The values lie next to the accepted ones: -1 and 11 on either side of the slots 0 to 10, 85
  // and 87 on either side of the special id 86.
  for (int bad : {-1, 11, 85, 87}) {
    EXPECT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(&kPhone, static_cast<jsonDeviceId>(bad), "", "", 0, TRUE,
                                              jsonDeviceIdUnknown, jsonDeviceIdControlHead),
              -1)
        << bad;
  }
}

// Shows the three ways of emptying slots in growing reach: the other clients, then the master too,
// then the whole table.
TEST_F(DownriggerDevices, LookupsAndClearing) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  known(kPhone, jsonDeviceIdPhone, "phone");
  known(kHead, jsonDeviceIdControlHead, "head");
  known(kStranger, jsonDeviceIdDownriggerAll, "all");
  jsonDeviceInfo d{};
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceIdDownrigger2, &d), 0);
  EXPECT_STREQ(d.cName, "second");
  // The id is a valid index but the slot is free, which is reported as not found.
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceIdDownrigger3, &d), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(static_cast<jsonDeviceId>(11), &d), -1);
  // The id 86 must be refused before it is used as an index. It does not mean "find a deleted
  // device".
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByDeviceId(jsonDeviceIdDeleted, &d), -1);
  d = jsonDeviceInfo{};
  // The address to look for goes in through the same structure that receives the result. It is
  // cleared first so that nothing of the previous lookup can pass for an answer.
  d.bdAddress = kPhone;
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByAddress(&kMaster, &d), 0);  // the first argument is not consulted
  EXPECT_STREQ(d.cName, "phone");
  d.bdAddress = kRigger3;
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoByAddress(nullptr, &d), -1);
  jsonDeviceInfoArray all;
  // The return value is the number of slots in use.
  ASSERT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoArray(&all), 5);
  // The array is packed in slot order without gaps, so the head unit of slot 10 stands at index 4
  // here.
  EXPECT_EQ(all.aDeviceInfo[0].eDeviceId, jsonDeviceIdDownriggerAll);
  EXPECT_EQ(all.aDeviceInfo[4].eDeviceId, jsonDeviceIdControlHead);
  // The master in slot 1 is spared; the second downrigger and the phone are deleted.
  EXPECT_EQ(U_BLUETOOTH_JSON_nDeleteOtherClientDeviceInfo(), 0);
  EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDownrigger1);
  EXPECT_EQ(slot(2).eDeviceId, jsonDeviceIdDeleted);
  EXPECT_EQ(slot(6).eDeviceId, jsonDeviceIdDeleted);
  EXPECT_TRUE(same(slot(6).bdAddress, kPhone));  // still in use
  // This also deletes slot 1, but leaves slot 0 and the head unit in slot 10.
  EXPECT_EQ(U_BLUETOOTH_JSON_nClearOtherDeviceInfo(), 0);
  EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDeleted);
  // Deleting clears the description: the version was 101 before.
  EXPECT_EQ(slot(1).nVersion, 0);
  EXPECT_EQ(slot(0).eDeviceId, jsonDeviceIdDownriggerAll);
  EXPECT_EQ(slot(10).eDeviceId, jsonDeviceIdControlHead);
  // Still five, because deleted slots keep their address and therefore count as in use.
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoArray(&all), 5);
  EXPECT_EQ(U_BLUETOOTH_JSON_nDeleteDeviceInfo(static_cast<jsonDeviceId>(11)), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nDeleteDeviceInfo(jsonDeviceIdDownrigger4), 0);  // not in use: stays free
  EXPECT_TRUE(U_BLUETOOTH_JSON_bIsZeroAddress(&slot(4).bdAddress));
  // In contrast to the two calls above, this frees the slots, including 0 and 10.
  EXPECT_EQ(U_BLUETOOTH_JSON_nClearDeviceInfo(), 0);
  EXPECT_EQ(U_BLUETOOTH_JSON_nGetDeviceInfoArray(&all), 0);
}

// Both calls are looked at together because they share a trait: with the id 86 they return -1 and
// still change the slot that holds the address.
TEST_F(DownriggerDevices, NewAndMovedDevices) {
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetNewDeviceInfo(&kRigger2, jsonDeviceIdDownrigger2), 0);
  EXPECT_TRUE(same(slot(2).bdAddress, kRigger2));
  EXPECT_STREQ(slot(2).cName, "");
  // The return value is -1, but the slot loses its id, as the next line shows. A caller must not
  // take -1 to mean that nothing happened.
  EXPECT_EQ(U_BLUETOOTH_JSON_nSetNewDeviceInfo(&kRigger2, jsonDeviceIdDeleted), -1);
  EXPECT_EQ(slot(2).eDeviceId, jsonDeviceIdUnknown);
  EXPECT_EQ(U_BLUETOOTH_JSON_nSetNewDeviceInfo(&kRigger2, static_cast<jsonDeviceId>(12)), -1);
  // Moving copies the description from the slot where the address is.
  known(kRigger3, jsonDeviceIdDownrigger3, "third");
  ASSERT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(&kRigger3, jsonDeviceIdDownrigger4), 0);
  // The old slot is freed, so that the address is not held twice.
  EXPECT_TRUE(U_BLUETOOTH_JSON_bIsZeroAddress(&slot(3).bdAddress));
  EXPECT_STREQ(slot(4).cName, "third");
  // The copied description must get the new id; a plain copy would leave 3 in slot 4.
  EXPECT_EQ(slot(4).eDeviceId, jsonDeviceIdDownrigger4);
  // A deleted slot (id 86) and one of id -1 are copied from where the address is.
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  U_BLUETOOTH_JSON_nClearOtherDeviceInfo();
  // Slot 1 holds the id 86 by now. The source has to be the slot where the address was found,
  // since the stored id would point far outside the table.
  ASSERT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(&kMaster, jsonDeviceIdDownrigger3), 0);
  EXPECT_TRUE(U_BLUETOOTH_JSON_bIsZeroAddress(&slot(1).bdAddress));
  EXPECT_TRUE(same(slot(3).bdAddress, kMaster));
  EXPECT_EQ(slot(3).eDeviceId, jsonDeviceIdDownrigger3);
  ASSERT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(&kRigger2, jsonDeviceIdPhone), 0);  // slot 2 held id -1
  EXPECT_TRUE(U_BLUETOOTH_JSON_bIsZeroAddress(&slot(2).bdAddress));
  EXPECT_TRUE(same(slot(6).bdAddress, kRigger2));
  // An address in no slot: a fresh slot with the address and the id.
  ASSERT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(&kStranger, jsonDeviceIdTest), 0);
  // Before this call the stranger is in no slot, so there is no description to copy.
  EXPECT_TRUE(same(slot(9).bdAddress, kStranger));
  EXPECT_EQ(slot(9).eDeviceId, jsonDeviceIdTest);
  // No address, or an id outside the table.
  EXPECT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(nullptr, jsonDeviceIdTest), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(&kStranger, static_cast<jsonDeviceId>(11)), -1);
  EXPECT_EQ(U_BLUETOOTH_JSON_nUpdateDeviceId(&kStranger, jsonDeviceIdDeleted), -1);
  // The stranger's slot keeps its address but has lost its id after the refused calls above.
  EXPECT_EQ(slot(9).eDeviceId, jsonDeviceIdUnknown);
}

// Covers the three kinds of caller: an address in no slot, a known device and no address at all.
TEST_F(DownriggerDevices, ConnectAndDisconnect) {
  // An address in no slot becomes downrigger 1.
  U_BLUETOOTH_JSON_vConnect(&kMaster);
  EXPECT_TRUE(same(slot(1).bdAddress, kMaster));
  EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDownrigger1);
  EXPECT_EQ(slot(1).bConnected, TRUE);
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  // For a device that has its own slot, disconnecting and connecting change the connected flag in
  // that slot.
  U_BLUETOOTH_JSON_vDisconnect(&kRigger2);
  EXPECT_EQ(slot(2).bConnected, FALSE);
  U_BLUETOOTH_JSON_vConnect(&kRigger2);
  EXPECT_EQ(slot(2).bConnected, TRUE);
  // No address: the head unit; no peer's subscriptions or commands are touched.
  ASSERT_EQ(feed(subscribe(61, true), kRigger2), 0);
  // One subscription and one unanswered command are set up first, so that the calls without an
  // address have something they could wrongly remove.
  ASSERT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kMaster, jsonDeviceIdDownrigger1, on_result, nullptr), 0);
  U_BLUETOOTH_JSON_vConnect(nullptr);
  // The head unit was never described in this test; its slot 10 takes the flag all the same.
  EXPECT_EQ(slot(10).bConnected, TRUE);
  U_BLUETOOTH_JSON_vDisconnect(nullptr);
  EXPECT_EQ(slot(10).bConnected, FALSE);
  // A null address must not be taken as matching every peer: both entries belong to others and
  // survive.
  EXPECT_EQ(subscriptions(), 1);
  EXPECT_EQ(pending(), 1);
}

TEST_F(DownriggerDevices, DescriptionsPendingForTheHeadUnitAndFailedNotifications) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  // Set by hand, so that slot 2 alone is pending although slot 1 is described too.
  s_jsonDeviceInfoTable[2].u32NotifyMask = 1u << 10;
  // Without an address the destination is the head unit (bit 10).
  ASSERT_EQ(U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(nullptr, 5, FALSE), 0);
  ASSERT_EQ(sent.size(), 1u);
  EXPECT_STREQ(sent[0].message.sParams.cName, "second");
  // Sending clears the bit, so the same description does not go out again.
  EXPECT_EQ(s_jsonDeviceInfoTable[2].u32NotifyMask, 0u);
  // Nothing pending: a notification is not sent, a response carries the empty description.
  EXPECT_EQ(U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(nullptr, 6, TRUE), 0);
  // The count is unchanged although the call returned 0: nothing to send counts as success.
  EXPECT_EQ(sent.size(), 1u);
  ASSERT_EQ(U_BLUETOOTH_JSON_nSendDeviceInfoResponseOrNotification(&kStranger, 7, FALSE), 0);
  ASSERT_EQ(sent.size(), 2u);
  EXPECT_EQ(sent[1].message.sParams.eDeviceId, jsonDeviceIdDownriggerAll);
  // A notification the transport refuses is reported and the loop goes on.
  known(kPhone, jsonDeviceIdPhone, "phone");
  ASSERT_EQ(feed(subscribe(62, true), kPhone), 0);
  // Each of the two responses takes one description. The phone still has slot 2 pending and the
  // master slot 6, so the next tick has one notification for each.
  ASSERT_EQ(feed(subscribe(63, true), kMaster), 0);
  // Set after the subscriptions, so that their responses go through and the notifications of the
  // tick fail.
  tx_result = -1;
  test_support::LogCapture log;
  U_BLUETOOTH_JSON_vTimerTick();
  // Two lines show that the second subscriber was still served after the first one failed.
  EXPECT_EQ(log.count("Device info notification error."), 2);
}

// The sequence is connect, lose the link, delete, reconnect. The checks after each step matter
// because the slot's id is 86 in between and must not be used as an index.
TEST_F(DownriggerDevices, AReconnectAfterALostLinkMakesTheMasterAgain) {
  known(kHead, jsonDeviceIdControlHead, "head");
  U_BLUETOOTH_JSON_vConnect(&kMaster);
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  ASSERT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kMaster, jsonDeviceIdDownrigger1, on_result, nullptr), 0);
  ASSERT_EQ(feed(subscribe(60, true), kMaster), 0);
  // A second peer with its own command is the control: losing the master must not touch it.
  ASSERT_EQ(U_BLUETOOTH_JSON_nAutoUpCommand(&kRigger2, jsonDeviceIdDownrigger2, on_result, nullptr), 0);
  // The lost link: the master's subscriptions and commands go, slots 1 to 9 are deleted.
  U_BLUETOOTH_JSON_vDisconnect(&kMaster);
  EXPECT_EQ(subscriptions(), 0);
  EXPECT_EQ(pending(), 1);  // the other peer's command stays
  EXPECT_EQ(slot(1).bConnected, FALSE);
  U_BLUETOOTH_JSON_nClearOtherDeviceInfo();
  EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDeleted);
  // The address survives the deletion, so the slot still belongs to this peer when it comes back.
  EXPECT_TRUE(same(slot(1).bdAddress, kMaster));
  // Disconnecting again while deleted stays within the table.
  U_BLUETOOTH_JSON_vDisconnect(&kMaster);
  // Disconnecting a deleted master gives its slot the id 1 back, but not the connection.
  EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDownrigger1);
  EXPECT_EQ(slot(1).bConnected, FALSE);
  // Deleted once more, so that the connect below meets a slot with the id 86 and not the one just
  // restored.
  U_BLUETOOTH_JSON_nClearOtherDeviceInfo();
  U_BLUETOOTH_JSON_vConnect(&kMaster);
  EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDownrigger1);
  EXPECT_EQ(slot(1).bConnected, TRUE);
  EXPECT_TRUE(same(slot(1).bdAddress, kMaster));
  EXPECT_EQ(slot(10).eDeviceId, jsonDeviceIdControlHead);
  // A deleted downrigger 3 coming back is taken for the master, in slot 1.
  known(kRigger3, jsonDeviceIdDownrigger3, "third");
  U_BLUETOOTH_JSON_nDeleteDeviceInfo(jsonDeviceIdDownrigger3);
  U_BLUETOOTH_JSON_vConnect(&kRigger3);
  // The former master's address in slot 1 is replaced: whoever is taken for the master gets that
  // slot.
  EXPECT_TRUE(same(slot(1).bdAddress, kRigger3));
  EXPECT_EQ(slot(1).bConnected, TRUE);
}

// ---- Mirrors ----

class DownriggerMirrors : public DownriggerDevices {};

// The client tables are indexed by downrigger number minus one and then by item, so [3][9] is item
// 9 of downrigger 4. The positions checked here are used by the cases below.
TEST_F(DownriggerMirrors, StartValues) {
  EXPECT_EQ(s_jsonMasterStatusTable[0].fcid, FOURCC("IDEP"));
  EXPECT_EQ(s_jsonMasterStatusTable[14].fcid, FOURCC("STXS"));
  EXPECT_EQ(s_jsonClientStatusTable[3][9].fcid, FOURCC("IASR"));
  EXPECT_EQ(s_jsonClientSettingsTable[2][19].fcid, FOURCC("RDTD"));
  EXPECT_EQ(s_jsonSharedSettingsTable[9].fcid, FOURCC("SBL4"));
  EXPECT_EQ(s_jsonMasterSettingsTable[3].fcid, FOURCC("SSDL"));
  // A mirror starts with a marker and not with 0, since 0 is a value an item can really have.
  EXPECT_EQ(s_jsonClientSettingsTable[1][0].u32Value, JSON_NO_DB_VALUE);
  EXPECT_EQ(JSON_NO_DB_VALUE, 2147483647u);
}

// Each group has its own rule for accepting an item, some by who sent it and some by the device
// named in it. The cases pair a source with a device that disagrees, to show which of the two
// counts.
TEST_F(DownriggerMirrors, EachGroupFromItsSources) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  struct Case {
    const char* label;
    const BD_ADDR_t* source;  // null: no address (the head unit)
    jsonDeviceId device;
    FOURCHARID fcid;
    jsonDbItemInfoEntry* entry;  // null: nothing changes
  };
  // Client settings go by the named device: 2 lands in row 1 whoever sends it, while 0 and 5 have
  // no row. Master status goes by the sender: downrigger 1 is accepted even when the item names
  // device 2. Client status needs the master as sender and a client row. Master settings need
  // device 1, from any sender. Shared settings take either as it comes.
  const Case cases[] = {
      {"client setting for all", &kMaster, jsonDeviceIdDownriggerAll, FOURCC("SD1I"), nullptr},
      {"client setting for 2", &kRigger2, jsonDeviceIdDownrigger2, FOURCC("SD1I"), &s_jsonClientSettingsTable[1][0]},
      {"client setting for 4", nullptr, jsonDeviceIdDownrigger4, FOURCC("RDTD"), &s_jsonClientSettingsTable[3][19]},
      {"client setting for 5", &kMaster, jsonDeviceIdVelmaro, FOURCC("SD1I"), nullptr},
      {"master status from 2", &kRigger2, jsonDeviceIdDownrigger1, FOURCC("IDEP"), nullptr},
      {"master status from 1", &kMaster, jsonDeviceIdDownrigger2, FOURCC("IDEP"), &s_jsonMasterStatusTable[0]},
      {"master status from nobody", nullptr, jsonDeviceIdDownrigger1, FOURCC("RMSD"), nullptr},
      {"client status from 2", &kRigger2, jsonDeviceIdDownrigger2, FOURCC("IBAT"), nullptr},
      {"client status from 1 for 3", &kMaster, jsonDeviceIdDownrigger3, FOURCC("IBAT"), &s_jsonClientStatusTable[2][3]},
      {"client status from 1 for 0", &kMaster, jsonDeviceIdDownriggerAll, FOURCC("IBAT"), nullptr},
      {"master setting for 2", &kMaster, jsonDeviceIdDownrigger2, FOURCC("SDPO"), nullptr},
      {"master setting for 1", &kRigger2, jsonDeviceIdDownrigger1, FOURCC("SSDL"), &s_jsonMasterSettingsTable[3]},
      {"shared from a stranger", &kStranger, jsonDeviceIdTest, FOURCC("SBL3"), &s_jsonSharedSettingsTable[8]},
      {"no such item", &kMaster, jsonDeviceIdDownrigger1, FOURCC("XXXX"), nullptr},
  };
  // Raised before each use, so the first case writes 5001. No two cases share a value, and a write
  // always shows as a change.
  U32 value = 5000;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Every mirror value before.
    std::vector<U32> before;
    // Collects the values of all five groups in a fixed order, so that two snapshots can be
    // compared position by position.
    auto all = [&] {
      std::vector<U32> v;
      for (auto& e : s_jsonMasterStatusTable) v.push_back(e.u32Value);
      for (auto& r : s_jsonClientStatusTable)
        for (auto& e : r) v.push_back(e.u32Value);
      for (auto& e : s_jsonMasterSettingsTable) v.push_back(e.u32Value);
      for (auto& r : s_jsonClientSettingsTable)
        for (auto& e : r) v.push_back(e.u32Value);
      for (auto& e : s_jsonSharedSettingsTable) v.push_back(e.u32Value);
      return v;
    };
    before = all();
    const jsonDbItem item{c.device, c.fcid, ++value};
    U_BLUETOOTH_JSON_vUpdateDatabaseItemEx(c.source, &item);
    const std::vector<U32> after = all();
    int changed = 0;
    // Counting over all groups also finds a write that landed in a wrong row or table, which a
    // look at the expected entry would miss.
    for (size_t i = 0; i < after.size(); ++i) changed += after[i] != before[i] ? 1 : 0;
    if (c.entry == nullptr) {
      EXPECT_EQ(changed, 0);
    } else {
      EXPECT_EQ(changed, 1);
      // Checks the case itself: the expected position really belongs to this item.
      EXPECT_EQ(c.entry->fcid, c.fcid);
      EXPECT_EQ(c.entry->u32Value, value);
    }
  }
}

TEST_F(DownriggerMirrors, ItemsOfAnAnswerLandInTheMirrorsBeforeTheCallback) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  // The messages fed below are matched to this command by id: 1001 is its own, 999 belongs to
  // nothing that was sent.
  ASSERT_EQ(U_BLUETOOTH_JSON_nNotifyDbItemsCommand(&kMaster, TRUE, on_items, nullptr), 0);
  ASSERT_EQ(feed("{\"apiver\":3,\"id\":1001,\"type\":\"notify\",\"method\":\"notifyDbItems\",\"params\":{\"dbItemArray\":"
                 "[{\"deviceId\":\"downrigger1\",\"fcid\":\"IDEP\",\"value\":1092616192},"
                 "{\"deviceId\":\"downrigger2\",\"fcid\":\"SD1U\",\"value\":-1}]}}",
                 kMaster),
            0);
  EXPECT_EQ(s_jsonMasterStatusTable[0].u32Value, 1092616192u);
  // The JSON value -1 is kept as its 32-bit pattern in the unsigned field.
  EXPECT_EQ(s_jsonClientSettingsTable[1][1].u32Value, 0xFFFFFFFFu);
  // The callback runs once for the whole message, with both items in it, and not once per item.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].items.nSize, 2);
  // An unmatched notification changes nothing.
  ASSERT_EQ(feed("{\"apiver\":3,\"id\":999,\"type\":\"notify\",\"method\":\"notifyDbItems\",\"params\":{\"dbItemArray\":"
                 "[{\"deviceId\":\"downrigger1\",\"fcid\":\"IDEP\",\"value\":7}]}}",
                 kMaster),
            0);
  // The value 7 did not arrive: without a matching command the items are dropped before they reach
  // the mirrors.
  EXPECT_EQ(s_jsonMasterStatusTable[0].u32Value, 1092616192u);
  EXPECT_EQ(calls().size(), 1u);
}

TEST_F(DownriggerDevices, DescriptionsFromTheNetworkFillTheTable) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  // Described without an address, so slot 10 holds the unknown address. This is the state in which
  // the head unit can still learn its own.
  ASSERT_EQ(U_BLUETOOTH_JSON_nSetDeviceInfo(nullptr, jsonDeviceIdControlHead, "head", "H", 1, TRUE,
                                            jsonDeviceIdControlHead, jsonDeviceIdControlHead),
            0);
  ASSERT_EQ(U_BLUETOOTH_JSON_nNotifyDeviceInfoCommand(&kMaster, TRUE, on_info, nullptr), 0);
  // Builds a description as a peer sends it. A "result" member is added for a response, since
  // notifications have none. The id is fixed at 1001, that of the command above.
  auto describe = [&](const char* type, const char* device, const char* address, const char* name) {
    return std::string("{\"apiver\":3,\"id\":1001,\"type\":\"") + type + "\",\"method\":\"notifyDeviceInfo\"" +
           (std::string(type) == "response" ? ",\"result\":\"ok\"" : "") + ",\"params\":{\"deviceId\":\"" + device +
           "\",\"address\":\"" + address + "\",\"name\":\"" + name +
           "\",\"serial\":\"S\",\"version\":12,\"connected\":true}}";
  };
  ASSERT_EQ(feed(describe("response", "downrigger2", "10:00:00:00:00:02", "second"), kMaster), 0);
  EXPECT_TRUE(same(slot(2).bdAddress, kRigger2));
  EXPECT_STREQ(slot(2).cName, "second");
  EXPECT_EQ(slot(2).nVersion, 12);
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_TRUE(calls()[0].with_data);
  EXPECT_STREQ(calls()[0].info.cName, "second");
  // A response normally settles a command. This one has to stay, because the notifications that
  // follow are matched by the same id.
  EXPECT_EQ(pending(), 1);  // stays for the notifications
  // The head unit learns its own address while it has none.
  ASSERT_EQ(feed(describe("notify", "controlHead", "30:00:00:00:00:0A", "me"), kMaster), 0);
  EXPECT_TRUE(same(slot(10).bdAddress, kHead));
  EXPECT_STREQ(slot(10).cName, "me");
  ASSERT_EQ(feed(describe("notify", "controlHead", "30:00:00:00:00:0B", "other"), kMaster), 0);
  // The address ending in 0B is ignored: once learned, the head unit's address is not replaced by
  // a peer's message.
  EXPECT_TRUE(same(slot(10).bdAddress, kHead));
  // All three messages reached the callback, including the one whose address was not taken over.
  EXPECT_EQ(calls().size(), 3u);
}

// ---- The head unit's answers ----

TEST_F(DownriggerDevices, OperatingCommandsAreAnsweredFailure) {
  // Each command comes with parameters of its own form, so a failure answer here is the handler's
  // decision. Most answers have null parameters; softwareUpdate and notifyDbItems answer with an
  // empty form of their data.
  struct Case {
    const char* method;
    const char* params;
    const char* answer_params;
  };
  const Case cases[] = {
      {"powerOff", "{\"deviceId\":\"downrigger1\"}", "\"params\" : null"},
      {"setDbItem", "{\"deviceId\":\"downrigger1\",\"fcid\":\"SLNG\",\"value\":1}", "\"params\" : null"},
      {"manualUp", "{\"deviceId\":\"downrigger1\",\"enable\":true}", "\"params\" : null"},
      {"inlineTestMode", "null", "\"params\" : null"},
      {"forgetPairing", "{\"address\":\"01:02:03:04:05:06\"}", "\"params\" : null"},
      {"goToDepthPreset", "{\"deviceId\":\"downrigger1\",\"depthPreset\":\"preset2\"}", "\"params\" : null"},
      {"softwareUpdate", "{\"version\":2,\"numBytes\":10}", "\"params\" : {\n      \"numBytes\" : 0\n   }"},
      {"notifyDbItems", "{\"enable\":true}",
       "\"params\" : {\n      \"dbItemArray\" : [\n         {\n            \"deviceId\" : \"downriggerAll\",\n"
       "            \"fcid\" : \"SNUL\",\n            \"value\" : 0\n         }\n      ]\n   }"},
  };
  U32 id = 300;
  for (const Case& c : cases) {
    SCOPED_TRACE(c.method);
    ++id;
    // A value the handler does not return, so the 0 below shows that it was really written.
    S32 executed = 99;
    ASSERT_EQ(feed("{\"apiver\":3,\"id\":" + std::to_string(id) + ",\"type\":\"command\",\"method\":\"" + c.method +
                       "\",\"params\":" + c.params + "}",
                   kPhone, nullptr, &executed),
              0);
    EXPECT_EQ(executed, 0);
    // The whole text is compared, so the order of members, the indentation of three spaces and the
    // final line break are all fixed by this test. The id is that of the command, 301 for the
    // first case.
    const std::string want = "{\n   \"apiver\" : 3,\n   \"id\" : " + std::to_string(id) +
                             ",\n   \"type\" : \"response\",\n   \"method\" : \"" + c.method +
                             "\",\n   \"result\" : \"failure\",\n   " + c.answer_params + "\n}\n";
    EXPECT_EQ(sent.back().text, want);
    EXPECT_TRUE(same(sent.back().message.bdAddress, kPhone));
  }
  // A failing transport is returned by the handler.
  tx_result = -2;
  S32 executed = 99;
  ASSERT_EQ(feed("{\"apiver\":3,\"id\":1,\"type\":\"command\",\"method\":\"autoUp\",\"params\":null}", kPhone, nullptr,
                 &executed),
            0);
  // Two results are kept apart: feed() returned 0 because the message was received and understood,
  // while the failed sending shows up here.
  EXPECT_EQ(executed, -2);
  // A notification of a method that has none is only logged.
  tx_result = 0;
  test_support::LogCapture log;
  // Taken after the failed answer above, so that the comparison covers the notification alone.
  const size_t before = sent.size();
  ASSERT_EQ(feed("{\"apiver\":3,\"id\":44,\"type\":\"notify\",\"method\":\"autoUp\",\"params\":null}", kPhone, nullptr,
                 &executed),
            0);
  // The variable held -2 from the previous message, so the 0 comes from this one.
  EXPECT_EQ(executed, 0);
  EXPECT_TRUE(log.contains("U_BLUETOOTH_JSON_nHandleError: msg id = 44"));
  // A notification is never answered, not even with a failure.
  EXPECT_EQ(sent.size(), before);
}

// ---- The challenge answer ----

std::string python_pow(U64 c, U64 d, U64 n) {
  // Python's three-argument pow computes c to the power d modulo n with integers of any size, so
  // it gives a reference that cannot overflow in 64 bits.
  const accessory_test::Run r = accessory_test::run(accessory_test::python() + "-c 'print(pow(" + std::to_string(c) +
                                                    "," + std::to_string(d) + "," + std::to_string(n) + "))'");
  // The printed number is compared as text, so the line end has to go, also in its two-character
  // form.
  std::string out = r.out;
  while (!out.empty() && (out.back() == '\n' || out.back() == '\r')) out.pop_back();
  return out;
}

TEST_F(DownriggerDevices, TheChallengeIsAnsweredWithPythonsPow) {
  // The first key, one in the middle and the last one; 10 is already outside the table.
  for (int key : {0, 4, 9}) {
    SCOPED_TRACE(key);
    // Each key starts with an empty table, otherwise slot 1 would be taken by the challenger of
    // the previous round. The transport callback is registered again after the reset.
    U_BLUETOOTH_JSON_vReset();
    U_BLUETOOTH_JSON_nSetTxMessageCallback(&Owner::transmit, this);
    sent.clear();
    const U64 n = s_PrivateKeys[key].n;
    // Values close to n make the products in the computation as large as they get. Key 0 uses n -
    // 1 itself, key 4 lies 31676 below it and key 9 lies 71271 below it.
    const U64 c = n - 1 - static_cast<U64>(key) * 7919;
    const std::string text = "{\"apiver\":3,\"id\":42,\"type\":\"command\",\"method\":\"authChallenge\",\"params\":"
                             "{\"version\":3,\"authKey\":" +
                             std::to_string(key) + ",\"deviceId\":\"downrigger1\",\"authData\":" + std::to_string(c) +
                             "}}";
    S32 executed = 99;
    ASSERT_EQ(feed(text, kStranger, nullptr, &executed), 0);
    EXPECT_EQ(executed, 0);
    // The challenger becomes the master.
    EXPECT_TRUE(same(slot(1).bdAddress, kStranger));
    EXPECT_EQ(slot(1).eDeviceId, jsonDeviceIdDownrigger1);
    ASSERT_EQ(sent.size(), 1u);
    const std::string expected = python_pow(c, s_PrivateKeys[key].d, n);
    // If Python could not be run, the test stops here with a clear reason and not with a puzzling
    // difference in the text below.
    ASSERT_FALSE(expected.empty());
    // The answer repeats the version of the challenge and gives the result as a plain decimal
    // number.
    EXPECT_EQ(sent[0].text, "{\n   \"apiver\" : 3,\n   \"id\" : 42,\n   \"type\" : \"response\",\n"
                            "   \"method\" : \"authChallenge\",\n   \"result\" : \"ok\",\n   \"params\" : {\n"
                            "      \"version\" : 3,\n      \"authData\" : " +
                                expected + "\n   }\n}\n");
  }
}

// The challenger already has slot 2, so it must not be made the master as an unknown one would be.
TEST_F(DownriggerDevices, AChallengeFromAKnownDeviceKeepsTheTable) {
  known(kMaster, jsonDeviceIdDownrigger1, "master");
  known(kRigger2, jsonDeviceIdDownrigger2, "second");
  ASSERT_EQ(feed("{\"apiver\":3,\"id\":43,\"type\":\"command\",\"method\":\"authChallenge\",\"params\":"
                 "{\"version\":1,\"authKey\":1,\"deviceId\":\"downrigger2\",\"authData\":5}}",
                 kRigger2),
            0);
  // Slot 1 still holds the old master with its name, so the description was neither replaced nor
  // reset.
  EXPECT_TRUE(same(slot(1).bdAddress, kMaster));
  EXPECT_STREQ(slot(1).cName, "master");
  EXPECT_EQ(sent.back().message.eResult, jsonResultOk);
}

TEST_F(DownriggerDevices, AKeyNumberOutsideTheTableIsAnsweredFailure) {
  // One below the first key, one past the last key, and the largest signed 32-bit number.
  for (int key : {-1, 10, 2147483647}) {
    SCOPED_TRACE(key);
    sent.clear();
    ASSERT_EQ(feed("{\"apiver\":3,\"id\":44,\"type\":\"command\",\"method\":\"authChallenge\",\"params\":"
                   "{\"version\":7,\"authKey\":" +
                       std::to_string(key) + ",\"deviceId\":\"downrigger1\",\"authData\":12345}}",
                   kStranger),
              0);
    ASSERT_EQ(sent.size(), 1u);
    // The failure answer still repeats the version, here 7, but its data is 0 and tells nothing
    // about the challenge.
    EXPECT_EQ(sent[0].text, "{\n   \"apiver\" : 3,\n   \"id\" : 44,\n   \"type\" : \"response\",\n"
                            "   \"method\" : \"authChallenge\",\n   \"result\" : \"failure\",\n   \"params\" : {\n"
                            "      \"version\" : 7,\n      \"authData\" : 0\n   }\n}\n");
    // An unanswered challenger does not become the master.
    EXPECT_TRUE(U_BLUETOOTH_JSON_bIsZeroAddress(&slot(1).bdAddress));
  }
}

}  // namespace
